// What the grid export tests share: a recording provider (it logs every call
// and keeps the table it was given when committed), one with the text
// parameters, an exporter that logs its output lines, and the dataset-bound
// accounts view of the grid tests with the export library started as the
// program starts it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FileUtils.h"
#include "kxExportGrid4Link.h"
#include "kxGridDBFixture.h"
#include "kxHtmlXmlTxtExport.h"
#include "kxXLSExport.h"

namespace grid_export_fixture {

// Lets a test run a grid export and inspect it in memory. The fixture registers two recording
// providers under their own type numbers, and MakeExporter asks for one by that number. As the
// export runs, the provider's calls go to Log and the cell cache, and Commit copies the finished
// cache to LastSheet. Log, LastSheet and RaiseOnCommit are shared by the whole program, so SetUp
// resets them before each test.
inline constexpr int kRecordingType = 7;
inline constexpr int kRecordingTextType = 8;

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// The table a recording provider held when it was committed.
struct Sheet {
  bool committed = false;
  int cols = 0, rows = 0;
  std::vector<int> widths;
  std::vector<std::vector<std::string>> text;  // [row][col]
  std::vector<std::vector<int>> span;  // the merged width at a block's start, else 1 or 0 inside
  std::vector<std::vector<TkxExportCellStyle>> style;
  // Takes the column first, as the provider's methods do, while the tables are indexed by row
  // first.
  const TkxExportCellStyle& At(int ACol, int ARow) const { return style[ARow][ACol]; }
};

inline Sheet& LastSheet() {
  static Sheet sheet;
  return sheet;
}

// Set to true, it makes the next commits throw, for tests of a failing export; it stays set until
// SetUp or the test clears it.
inline bool& RaiseOnCommit() {
  static bool raise = false;
  return raise;
}

inline std::string Join(std::initializer_list<std::string> AParts) {
  std::string s;
  // No space is added while the result is still empty. An empty last part leaves a trailing space,
  // so an empty text in cell 0, 1 is logged as "SetCellDataString 0 1 ".
  for (const std::string& p : AParts) s += (s.empty() ? "" : " ") + p;
  return s;
}

class TRecordingProviderMeta : public TkxCustomExportProviderMeta {
 public:
  using TkxCustomExportProviderMeta::TkxCustomExportProviderMeta;
  int ExportType() const override { return kRecordingType; }
};

// Logs the calls and passes them to the cell cache underneath.
class TRecordingProvider : public TkxCustomExportProviderSupportedCellInternalChache {
  KL_CLASS_META(TRecordingProvider, TkxCustomExportProviderSupportedCellInternalChache,
                TRecordingProviderMeta)
 public:
  using TkxCustomExportProviderSupportedCellInternalChache::
      TkxCustomExportProviderSupportedCellInternalChache;
  using B = TkxCustomExportProviderSupportedCellInternalChache;

  // Unlike the other overrides, this passes nothing on to the base class; the copy in LastSheet is
  // its whole result.
  void Commit() override {
    Log().push_back("Commit");
    // Thrown after the call is logged but before LastSheet is touched, so a refused commit leaves
    // the earlier sheet in place.
    if (RaiseOnCommit()) throw EkxExportData("refused");
    Sheet& s = LastSheet();
    // Starting from an empty sheet keeps a second commit from adding its widths after those of the
    // first.
    s = Sheet();
    s.committed = true;
    s.cols = ColCount();
    s.rows = RowCount();
    for (int c = 0; c < s.cols; ++c) s.widths.push_back(ColumnWidth(c));
    s.text.assign(s.rows, std::vector<std::string>(s.cols));
    s.span.assign(s.rows, std::vector<int>(s.cols, 1));
    s.style.assign(s.rows, std::vector<TkxExportCellStyle>(s.cols));
    for (int r = 0; r < s.rows; ++r)
      for (int c = 0; c < s.cols; ++c) {
        const TkxCacheItem& item = Cell(c, r);
        s.text[r][c] = ValueText(item);
        // A block merged over two columns gives 2 and then 0; a cell outside a block gives 1.
        s.span[r][c] = item.UnionStart ? item.UnionColSpan : item.CoveredByUnion ? 0 : 1;
        // The style is copied by value, so the sheet doesn't depend on the provider once
        // committed.
        s.style[r][c] = *GetCellStyle(c, r);
      }
  }
  void SetDefaultStyle(const TkxExportCellStyle& AStyle) override {
    Log().push_back("SetDefaultStyle");
    B::SetDefaultStyle(AStyle);
  }
  int RegisterStyle(const TkxExportCellStyle& AStyle) override {
    // The base call comes first because the log line needs the index it returns. The other
    // overrides log first, so their call is on record even if the base throws.
    const int index = B::RegisterStyle(AStyle);
    Log().push_back("RegisterStyle " + std::to_string(index));
    return index;
  }
  void SetRange(int AColCount, int ARowCount, bool IsVisible) override {
    // The flag is logged as a number: a visible range of 3 columns and 2 rows reads "SetRange 3 2
    // 1".
    Log().push_back(Join({"SetRange", std::to_string(AColCount), std::to_string(ARowCount),
                          std::to_string(IsVisible)}));
    B::SetRange(AColCount, ARowCount, IsVisible);
  }
  void SetColumnWidth(int ACol, int AWidth) override {
    Log().push_back(Join({"SetColumnWidth", std::to_string(ACol), std::to_string(AWidth)}));
    B::SetColumnWidth(ACol, AWidth);
  }
  void SetCellStyle(int ACol, int ARow, int AStyleIndex) override {
    Log().push_back(Join(
        {"SetCellStyle", std::to_string(ACol), std::to_string(ARow), std::to_string(AStyleIndex)}));
    B::SetCellStyle(ACol, ARow, AStyleIndex);
  }
  void SetCellUnionAndStyle(int ACol, int ARow, int H, int W, int AStyleIndex) override {
    // The height is logged before the width, so a block one row high and two columns wide at 0, 1
    // starts "SetCellUnionAndStyle 0 1 1 2".
    Log().push_back(Join({"SetCellUnionAndStyle", std::to_string(ACol), std::to_string(ARow),
                          std::to_string(H), std::to_string(W), std::to_string(AStyleIndex)}));
    B::SetCellUnionAndStyle(ACol, ARow, H, W, AStyleIndex);
  }
  void SetCellDataString(int ACol, int ARow, const AnsiString& AText) override {
    Log().push_back(Join({"SetCellDataString", std::to_string(ACol), std::to_string(ARow), AText}));
    B::SetCellDataString(ACol, ARow, AText);
  }
  void SetCellValue(int ACol, int ARow, const Variant& AValue) override {
    // Logs the variant's type code, not its value; the value can be checked as text in LastSheet
    // after the commit.
    Log().push_back(Join({"SetCellValue", std::to_string(ACol), std::to_string(ARow),
                          std::to_string(VarType(AValue))}));
    B::SetCellValue(ACol, ARow, AValue);
  }
};

class TRecordingTextProviderMeta : public TRecordingProviderMeta {
 public:
  using TRecordingProviderMeta::TRecordingProviderMeta;
  // A number of its own lets both recording providers be registered side by side.
  int ExportType() const override { return kRecordingTextType; }
};

// The same with the text provider's parameters.
class TRecordingTextProvider : public TRecordingProvider, public IkxExportTextParams {
  KL_CLASS_META(TRecordingTextProvider, TRecordingProvider, TRecordingTextProviderMeta)
  KL_INTERFACES(TRecordingProvider, IkxExportTextParams)
 public:
  using TRecordingProvider::TRecordingProvider;
  // The brackets make empty or blank parameters visible: an empty one is logged as "AddParam []".
  void AddParam(const AnsiString& AText) override { Log().push_back("AddParam [" + AText + "]"); }
};

struct Line {
  int row, kind, level, index;
};

// Logs the lines the exporter writes.
class TLineLoggingExport : public TkxGridTableViewExport {
  KL_CLASS(TLineLoggingExport, TkxGridTableViewExport)
 public:
  using TkxGridTableViewExport::TkxGridTableViewExport;
  void ExportLine(int ARow, int AIndex, int AKind, int ALevel) override {
    // The fields of Line are in another order than the arguments: ExportLine(4, 2, 0, 1) is stored
    // as row 4, kind 0, level 1, index 2. Storing comes before the base call, so a line whose
    // writing throws is still listed.
    lines.push_back({ARow, AKind, ALevel, AIndex});
    TkxGridTableViewExport::ExportLine(ARow, AIndex, AKind, ALevel);
  }
  std::vector<Line> lines;
};

// Returns an empty text both for an empty file and for one that can't be opened, which includes a
// file some other handle still has open for writing.
inline std::string ReadFileText(const std::string& APath) {
  std::string text;
  HANDLE h =
      CreateFileA(APath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return text;
  text.resize(GetFileSize(h, nullptr));
  DWORD read = 0;
  if (!text.empty()) ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
  CloseHandle(h);
  return text;
}

// Replaces an existing file. The folder must exist already; if the file can't be created, nothing
// is written and nothing is reported.
inline void WriteFileText(const std::string& APath, const std::string& AText) {
  HANDLE h = CreateFileA(APath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, AText.data(), static_cast<DWORD>(AText.size()), &written, nullptr);
  CloseHandle(h);
}

// The files in a folder.
inline int FileCount(const std::string& AFolder) {
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((AFolder + "\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  // FindFirstFileA has already delivered an entry, so it is counted before asking for the next.
  // Skipping directories also leaves out "." and "..", and subfolders are not searched.
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return count;
}

class GridExportTest : public grid_db_fixture::GridDBTest {
 protected:
  void SetUp() override {
    GridDBTest::SetUp();
    units_.Initialize();
    // Registered after the export units are initialized, so that the library is started when it
    // receives the two classes.
    TkxExport::RegisterProvider(&TRecordingProvider::StaticClass());
    TkxExport::RegisterProvider(&TRecordingTextProvider::StaticClass());
    CreateDirectoryA("export_output", nullptr);
    Log().clear();
    LastSheet() = Sheet();
    RaiseOnCommit() = false;
  }
  void TearDown() override {
    // The grid and data side is torn down first, while the export units are still initialized.
    GridDBTest::TearDown();
    units_.Finalize();
  }

  // The accounts whose ids are listed, in id order.
  void SelectAccounts(const std::string& AWhere) {
    query->Close();
    // The condition is put in as written, so it must bring its own "where"; an empty one selects
    // all the accounts.
    query->SQL()->SetText("select * from Passwords " + AWhere + " order by PasswordID");
    query->Open();
  }
  void Execute(const std::string& ASql) {
    // A separate query without an owner, so the one feeding the view is left alone and this one
    // has to be freed here.
    TQuery* q = Create<TQuery>(nullptr);
    q->SetDatabaseName(alias_);
    q->SQL()->SetText(ASql);
    q->ExecSQL();
    q->Free();
  }
  // The columns (of the accounts fields) with widths, the view shown and laid out.
  void Show(const std::vector<std::pair<const char*, int>>& AColumns) {
    // Widths are later set by position from 0, so the view must have no columns before this call.
    for (const auto& column : AColumns) AddColumn(column.first);
    view->GetDataController()->SetKeyFieldNames("PasswordID");
    view->GetDataController()->SetDataSource(source);
    // After the binding, which gives the columns their fields' widths.
    for (size_t i = 0; i < AColumns.size(); ++i)
      view->GetColumn(static_cast<int>(i))->SetWidth(AColumns[i].second);
    view->GetOptionsView()->SetGroupByBox(false);
    form->Show();
    Paint();
  }
  // An exporter of the view through the class, for a recording provider.
  template <class E = TLineLoggingExport>
  E* MakeExporter(int AType = kRecordingType) {
    // The fixture keeps no pointer to the exporter and does not free it. E must match the class
    // created, as the cast is unchecked.
    return static_cast<E*>(
        E::StaticClass().Create("export_output\\view.rec", AType, view, nullptr));
  }

 private:
  TStartupTable units_{
      {kxExportUnit, kxXLSExportUnit, kxHtmlXmlTxtExportUnit, kxExportGrid4LinkUnit}};
};

}  // namespace grid_export_fixture
