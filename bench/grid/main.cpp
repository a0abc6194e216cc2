// The accounts grid as the program shows it: a dataset-bound table view over
// an SQLite table of 100,000 accounts, made through the engine's entries in a
// temporary folder and read through a TQuery, with the data controller's grid
// mode off (its default) so that every record is loaded. The columns are the
// accounts grid's: description, user name, password, web address, group (50
// distinct values), the two dates and the notes. Timed: loading (opening the
// query up to the first complete layout, painted once), sorting by the
// description column (its SortOrder, as a header click sets it), grouping by
// the group column with every group expanded, collapsing and expanding every
// group through the view's data (as the grid's expand-all and collapse-all
// do; collapsed, only the 50 group rows may be left), and paging from the top to the end with the
// controller's Page Down, each page laid out and painted with the grid's PaintTo into a 1024 x 768
// 32-bit memory bitmap; a page that shows no new rows fails the run. The last
// line is the average milliseconds per page.
#include <windows.h>

#include <cstdio>
#include <string>

#include "Bde.h"
#include "BenchControlUnits.h"
#include "BenchEngineAlias.h"
#include "BenchGridPaging.h"
#include "BenchMain.h"
#include "ClassRegistry.h"
#include "DBTables.h"
#include "Forms.h"
#include "Math.h"
#include "ResStrings.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxDateEdit.h"
#include "kxEdit.h"
#include "kxEditDBRegItems.h"
#include "kxEditDrawUtils.h"
#include "kxEditRegisteredItems.h"
#include "kxEditRepository.h"
#include "kxEditRepositoryItems.h"
#include "kxFilterValueContainer.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxPopupWindow.h"
#include "kxStyles.h"
#include "kxTextEditProperties.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"
#include "kxValueTypes.h"

namespace {

constexpr int kAccounts = 100000;
constexpr int kGroups = 50;
constexpr int kWidth = TBenchPageBitmap::kWidth;
constexpr int kHeight = TBenchPageBitmap::kHeight;
const char kPassword[] = "bench";

void Require(bool AOk, const char* AWhat) {
  if (!AOk) throw Exception(AnsiString("benchmark failed: ") + AWhat);
}

std::string RandomText(TRandom& ARandom, int AMin, int AMax) {
  const int length = AMin + ARandom.Random(AMax - AMin + 1);
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>('a' + ARandom.Random(26));
  return text;
}

// The accounts table with its 100,000 rows, in one transaction.
void WriteAccounts(const std::string& APath) {
  Require(Bde::OdaCreateDatabase(APath.c_str(), kPassword) == 0, "create the database");
  hOdaDb db = nullptr;
  Require(Bde::OdaOpenDatabase(APath.c_str(), kPassword, &db) == 0, "open the database");
  const OdaFieldDef fields[] = {
      {"PasswordID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT},
      {"Description", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 60, 0},
      {"ID", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
      {"Password", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
      {"URL", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 80, 0},
      {"GroupName", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 30, 0},
      {"AssignDate", ODA_DATE, 0, 0, 0},
      {"ExpireDate", ODA_DATE, 0, 0, 0},
      {"Notes", ODA_MEMO, ODA_FF_ALLOWZEROLENGTH, 0, 0},
  };
  Require(Bde::OdaCreateTable(db, "Passwords", 9, fields) == 0, "create the table");
  hOdaCur cursor = nullptr;
  Require(Bde::OdaOpenTable(db, "Passwords", &cursor) == 0, "open the table");
  Require(Bde::OdaBeginTransaction(db) == 0, "begin the transaction");
  TRandom random(160);
  std::string groups[kGroups];
  for (std::string& group : groups) group = RandomText(random, 6, 14);
  auto text = [&](uint16_t AField, const std::string& AText) {
    return Bde::OdaSetField(cursor, AField, ODA_VAL_TEXT, AText.c_str(),
                            static_cast<uint32_t>(AText.size())) == 0;
  };
  const double base = 46023;  // 1 January 2026
  for (int i = 0; i < kAccounts; ++i) {
    const double assigned = base - random.Random(2000);
    const double expires = assigned + 30 + random.Random(700);
    const bool ok =
        Bde::OdaBeginInsert(cursor, ODA_APPEND) == 0 && text(1, RandomText(random, 8, 24)) &&
        text(2, RandomText(random, 5, 16)) && text(3, RandomText(random, 8, 20)) &&
        text(4, "www." + RandomText(random, 5, 15) + ".example") &&
        text(5, groups[random.Random(kGroups)]) &&
        Bde::OdaSetField(cursor, 6, ODA_VAL_DATE, &assigned, sizeof assigned) == 0 &&
        Bde::OdaSetField(cursor, 7, ODA_VAL_DATE, &expires, sizeof expires) == 0 &&
        (i % 4 != 0 || text(8, RandomText(random, 10, 60))) && Bde::OdaPost(cursor) == 0;
    Require(ok, "insert an account");
  }
  Require(Bde::OdaCommit(db) == 0, "commit");
  Bde::OdaCloseCursor(cursor);
  Bde::OdaCloseDatabase(db);
}

// The accounts grid's columns with widths of its form.
TkxGridDBTableView* MakeView(TkxGrid* AGrid, TDataSource* ASource) {
  auto* view =
      static_cast<TkxGridDBTableView*>(TkxGridDBTableView::StaticClass().CreateForControl(AGrid));
  view->SetName("tvPasswords");
  AGrid->RootLevel()->Add(AGrid->Owner())->SetGridView(view);
  view->GetOptionsView()->SetDataRowHeight(18);
  const struct {
    const char* field;
    const char* caption;
    int width;
  } columns[] = {{"Description", "Description", 170}, {"ID", "User Name", 120},
                 {"Password", "Password", 110},       {"URL", "Web Address", 170},
                 {"GroupName", "Group", 110},         {"AssignDate", "Assigned", 90},
                 {"ExpireDate", "Expires", 90},       {"Notes", "Notes", 140}};
  for (const auto& c : columns) {
    TkxGridDBColumn* column = view->CreateColumn();
    column->GetDataBinding()->SetFieldName(c.field);
    column->SetCaption(c.caption);
    column->SetWidth(c.width);
  }
  TkxGridDBDataController* dc = view->GetDataController();
  dc->SetKeyFieldNames("PasswordID");
  dc->SetDataSource(ASource);
  return view;
}

// The database file and its alias, removed on every path.
struct TBenchDatabase {
  static std::string TempPath() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "kl_grid_db_bench_" + std::to_string(GetCurrentProcessId()) +
           ".qxdb";
  }
  TBenchDatabase() { DeleteFileA(path.c_str()); }
  ~TBenchDatabase() { DeleteFileA(path.c_str()); }

  const std::string path = TempPath();
  const std::string alias = "qxgriddbbench" + std::to_string(GetCurrentProcessId());
  const TBenchEngineAlias registered{alias, path};
};

int Run() {
  TBenchDatabase file;
  double start = BenchSeconds();
  WriteAccounts(file.path);
  const double write = BenchSeconds() - start;

  Session()->Open();
  TForm* form = Create<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, kWidth, kHeight);
  TDatabase* db = Create<TDatabase>(form);
  db->SetDatabaseName(file.alias);
  db->SetLoginPrompt(false);
  db->Params()->Add(std::string("PWD=") + kPassword);
  db->Open();
  TQuery* query = Create<TQuery>(form);
  query->SetDatabaseName(file.alias);
  query->SQL()->SetText("SELECT * FROM Passwords");
  TDataSource* source = Create<TDataSource>(form);
  source->SetDataSet(query);
  TkxGrid* grid = Create<TkxGrid>(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, kWidth, kHeight);
  TkxGridDBTableView* view = MakeView(grid, source);
  form->Show();

  TBenchPageBitmap first;
  start = BenchSeconds();
  query->Open();
  Application->ProcessMessages();
  // Up to the first layout: the paint lays the view out if nothing did yet.
  grid->PaintTo(first.DC(), 0, 0);
  const double load = BenchSeconds() - start;
  TkxGridDBDataController* dc = view->GetDataController();
  auto* info = static_cast<TkxGridTableViewInfo*>(view->ViewInfo());
  const int rowsOnPage = info->RowsViewInfo() ? info->RowsViewInfo()->VisibleCount : 0;
  const int records = dc->GetRecordCount();

  start = BenchSeconds();
  view->GetColumn(0)->SetSortOrder(soAscending);
  const double sort = BenchSeconds() - start;

  start = BenchSeconds();
  view->GetColumn(4)->SetGroupIndex(0);
  dc->FullExpand();
  const double group = BenchSeconds() - start;

  // Through the view's data, as the grid's own commands do it.
  TkxGridViewData* data = view->GetViewData();
  start = BenchSeconds();
  data->Collapse(true);
  const double collapseAll = BenchSeconds() - start;
  const int collapsedRows = dc->GetRowCount();
  start = BenchSeconds();
  data->Expand(true);
  const double expandAll = BenchSeconds() - start;

  const TBenchPaging paging = PageThrough(grid, view);
  const int rowCount = dc->GetRowCount();
  // The grid goes before the connection it shows.
  grid->Free();
  query->Close();
  db->Close();
  form->Free();

  std::printf("accounts written through the engine: %d in %.1f ms\n", kAccounts, write * 1000);
  std::printf("records loaded: %d, rows shown with groups: %d, rows on the first page: %d\n",
              records, rowCount, rowsOnPage);
  std::printf("load (opening the query to the first complete layout): %.1f ms\n", load * 1000);
  std::printf("sort by the description column: %.1f ms\n", sort * 1000);
  std::printf("group by the column of %d values, every group expanded: %.1f ms\n", kGroups,
              group * 1000);
  std::printf("collapse all (%d rows left): %.1f ms\n", collapsedRows, collapseAll * 1000);
  std::printf("expand all at %d rows: %.1f ms\n", rowCount, expandAll * 1000);
  std::printf("paging: %d pages in %.1f ms, %d of them without new rows\n", paging.pages,
              paging.seconds * 1000, paging.stalePages);
  // Collapsed, the view shows the group rows alone: none is opened again to
  // show the focused account.
  if (collapsedRows != kGroups) {
    std::printf("collapse all left %d rows, not the %d group rows\n", collapsedRows, kGroups);
    return 1;
  }
  if (records != kAccounts || rowsOnPage == 0 || paging.pages == 0 || paging.stalePages > 0) {
    std::printf("the view did not show every account on its pages\n");
    return 1;
  }
  std::printf("average per page (Page Down, layout, paint): %.3f ms\n",
              paging.seconds * 1000 / paging.pages);
  return 0;
}

}  // namespace

int main() {
  return RunBenchmark(
      BenchControlUnits({DBTablesUnit, ValueTypesUnit, kxEditDrawUtilsUnit, kxEditUnit,
                         kxEditRepositoryUnit, kxTextEditPropertiesUnit, kxMaskEditUnit, kxMemoUnit,
                         kxDateEditUnit, kxEditRepositoryItemsUnit, kxEditDataRegisteredItemsUnit,
                         kxEditDBRegisteredItemsUnit, kxGridUnit, kxGridTableViewUnit,
                         kxGridDBTableViewUnit, kxFilterValueContainerUnit}),
      Run);
}
