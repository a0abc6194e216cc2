// A lookup combo box over a list table of 100,000 distinct texts, set up as
// the program uses it (the key is the only list column, free text allowed,
// typing filters the open list). The list is opened, then five characters are
// typed as key messages to the editor's inner window, each timed until the
// list shows its filtered rows; this is repeated with different prefixes,
// then followed by a Backspace and a character no row has. The same prefixes
// are also typed with the list closed. The list is loaded also from the first
// 10,000 rows (best of five), to compare how the load grows with the rows.
// Prints the times to load and to open the list and the median keystroke; the
// last line is the slowest keystroke in milliseconds.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Bde.h"
#include "ClassRegistry.h"
#include "DBTables.h"
#include "Forms.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "kxContainer.h"
#include "kxDBLookupGrid.h"
#include "kxEdit.h"
#include "kxEditDrawUtils.h"
#include "kxEditRepository.h"
#include "kxFormatController.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxLookupComboBox.h"
#include "kxPopupWindow.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
constexpr char kAliases[] = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "failed: %s\n", what.c_str());
  std::exit(1);
}

// Five letters from a fixed sequence, then the row number: distinct texts
// whose beginnings spread over the alphabet.
std::string RowText(int i, unsigned& seed) {
  std::string s;
  for (int k = 0; k < 5; ++k) {
    seed = seed * 1103515245u + 12345u;
    s += static_cast<char>('a' + (seed >> 16) % 26);
  }
  return s + std::to_string(i);
}

void BuildFile(const std::string& path) {
  DeleteFileA(path.c_str());
  Require(Bde::OdaCreateDatabase(path.c_str(), "bench") == 0, "create database");
  hOdaDb db = nullptr;
  Require(Bde::OdaOpenDatabase(path.c_str(), "bench", &db) == 0, "open database");
  const OdaFieldDef fields[] = {{"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 30, 0}};
  Require(Bde::OdaCreateTable(db, "Words", 1, fields) == 0, "create table");
  Require(Bde::OdaBeginTransaction(db) == 0, "transaction");
  unsigned seed = 7;
  for (int i = 0; i < kRows; ++i) {
    const std::string sql = "insert into Words (Name) values ('" + RowText(i, seed) + "')";
    hOdaStmt stmt = nullptr;
    Require(Bde::OdaPrepare(db, sql.c_str(), &stmt) == 0 &&
                Bde::OdaExecute(stmt, 0, nullptr, nullptr) == 0,
            sql);
    Bde::OdaFreeStatement(stmt);
  }
  Require(Bde::OdaCommit(db) == 0, "commit");
  Require(Bde::OdaCloseDatabase(db) == 0, "close");
}

void SetAlias(const std::string& alias, const std::string& path) {
  HKEY key;
  Require(RegCreateKeyExA(HKEY_CURRENT_USER, (kAliases + alias).c_str(), 0, nullptr, 0, KEY_WRITE,
                          nullptr, &key, nullptr) == ERROR_SUCCESS,
          "alias");
  RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size() + 1));
  RegCloseKey(key);
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) Application->ProcessMessages();
}

}  // namespace

int main() {
  TStartupTable units{{ResStringsUnit, ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit,
                       kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit,
                       kxControlsUnit, kxPopupWindowUnit, kxContainerUnit, kxEditDrawUtilsUnit,
                       kxEditUnit, kxEditRepositoryUnit, kxFormatControllerUnit,
                       kxLookupComboBoxUnit}};
  units.Initialize();
  InitializeForms();

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "lookup_bench.qxdb";
  const std::string alias = "qxlookupbench" + std::to_string(GetCurrentProcessId());
  auto start = Clock::now();
  BuildFile(path);
  const double buildMs = Ms(start);
  SetAlias(alias, path);
  Session()->Open();
  TDatabase* db = Create<TDatabase>(nullptr);
  db->SetDatabaseName(alias);
  db->SetLoginPrompt(false);
  db->Params()->Add("PWD=bench");
  db->Open();
  TQuery* list = Create<TQuery>(db);
  list->SetDatabaseName(alias);
  list->SQL()->SetText("Select Name From Words");
  list->Open();
  TDataSource* source = Create<TDataSource>(db);
  source->SetDataSet(list);

  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 300);
  form->Show();
  // The list of the first 10,000 rows, loaded into an editor of its own;
  // best of five, as one short load is at the mercy of a busy machine.
  double smallLoadMs = 1e9;
  for (int round = 0; round < 5; ++round) {
    TQuery* small = Create<TQuery>(db);
    small->SetDatabaseName(alias);
    small->SQL()->SetText("Select Top 10000 Name From Words");
    small->Open();
    TDataSource* smallSource = Create<TDataSource>(db);
    smallSource->SetDataSet(small);
    auto* smallEdit = Create<TkxLookupComboBox>(form);
    smallEdit->SetParent(form);
    smallEdit->SetBounds(10, 40, 200, 24);
    TkxLookupComboBoxProperties* smallProps = smallEdit->Properties();
    start = Clock::now();
    smallProps->SetListSource(smallSource);
    smallProps->SetKeyFieldNames("Name");
    smallProps->SetListFieldNames("Name");
    smallLoadMs = std::min(smallLoadMs, Ms(start));
    Require(smallProps->GetListDataController()->GetRowCount() == kRows / 10, "10,000 rows");
    smallEdit->Free();
    smallSource->Free();
    small->Free();
  }
  auto* edit = Create<TkxLookupComboBox>(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 200, 24);
  TkxLookupComboBoxProperties* props = edit->Properties();
  start = Clock::now();
  props->SetListSource(source);
  props->SetKeyFieldNames("Name");
  props->SetListFieldNames("Name");
  const double loadMs = Ms(start);
  Require(props->GetListDataController()->GetRowCount() == kRows, "100,000 rows");
  props->SetDropDownListStyle(lsEditList);
  props->ListOptions()->SetShowHeader(false);
  props->ListOptions()->SetGridLines(glNone);
  props->SetDropDownSizeable(true);
  edit->HandleNeeded();
  edit->SetFocus();
  Pump();

  // Five characters that begin a listed text, from rows spread over the table.
  std::vector<std::string> prefixes;
  {
    unsigned seed = 7;
    for (int i = 0; i < kRows; ++i) {
      const std::string text = RowText(i, seed);
      if (i % (kRows / 8) == kRows / 16) prefixes.push_back(text.substr(0, 5));
    }
  }
  // The texts the list's index reads: once at the load, again only when the
  // stored values change.
  auto* listController =
      dynamic_cast<TkxLookupGridDBDataController*>(props->GetListDataController());
  Require(listController, "the list's controller");
  auto textsRead = [&] { return listController->TextIndex().TextsRead(); };
  const uint64_t textsBefore = textsRead();
  std::vector<double> keystrokes;
  double openMs = 0, backspaceMs = 0, noRowMs = 0, closedMs = 0;
  int rowsShown = 0;
  for (const std::string& typed : prefixes) {
    edit->SetEditValue(Variant(AnsiString()));
    Pump();
    start = Clock::now();
    edit->DropDown();
    Pump();
    openMs = std::max(openMs, Ms(start));
    Require(edit->HasPopupWindow(), "popup");
    HWND inner = edit->InnerControl()->Handle();
    for (char c : typed) {
      start = Clock::now();
      SendMessageA(inner, WM_CHAR, static_cast<unsigned char>(c), 1);
      Pump();
      keystrokes.push_back(Ms(start));
    }
    rowsShown += props->ListGrid()->DataController()->GetRowCount();
    // A Backspace, then a character that no row has after the prefix.
    start = Clock::now();
    SendMessageA(inner, WM_KEYDOWN, VK_BACK, 1);
    SendMessageA(inner, WM_CHAR, 8, 1);
    Pump();
    backspaceMs = std::max(backspaceMs, Ms(start));
    keystrokes.push_back(Ms(start));
    start = Clock::now();
    SendMessageA(inner, WM_CHAR, '#', 1);
    Pump();
    noRowMs = std::max(noRowMs, Ms(start));
    keystrokes.push_back(Ms(start));
    edit->CloseUp(false);
    Pump();
  }
  // The same prefixes typed with the list closed.
  for (const std::string& typed : prefixes) {
    edit->SetEditValue(Variant(AnsiString()));
    Pump();
    Require(!edit->HasPopupWindow(), "closed list");
    HWND inner = edit->InnerControl()->Handle();
    for (char c : typed) {
      start = Clock::now();
      SendMessageA(inner, WM_CHAR, static_cast<unsigned char>(c), 1);
      Pump();
      closedMs = std::max(closedMs, Ms(start));
      keystrokes.push_back(Ms(start));
    }
    if (edit->HasPopupWindow()) edit->CloseUp(false);
    Pump();
  }

  const uint64_t textsTyping = textsRead() - textsBefore;
  std::vector<double> sorted = keystrokes;
  std::sort(sorted.begin(), sorted.end());
  std::printf("list rows: %d\n", kRows);
  std::printf("table built in %.0f ms\n", buildMs);
  std::printf("list load, 10,000 rows: %.0f ms\n", smallLoadMs);
  std::printf("list load, 100,000 rows: %.0f ms\n", loadMs);
  std::printf("load ratio (100,000 / 10,000 rows): %.1f\n", loadMs / smallLoadMs);
  std::printf("keystrokes: %zu, rows left after the last ones: %d\n", keystrokes.size(), rowsShown);
  std::printf("texts read by the list's index while typing: %llu\n",
              static_cast<unsigned long long>(textsTyping));
  std::printf("open list (slowest of %zu): %.1f ms\n", prefixes.size(), openMs);
  std::printf("slowest keystroke with the list closed: %.2f ms\n", closedMs);
  std::printf("slowest Backspace: %.2f ms\n", backspaceMs);
  std::printf("slowest character no row has: %.2f ms\n", noRowMs);
  std::printf("median keystroke: %.2f ms\n", sorted[sorted.size() / 2]);
  std::printf("slowest keystroke: %.2f ms\n", sorted.back());

  form->Free();
  db->Free();
  RegDeleteKeyA(HKEY_CURRENT_USER, (kAliases + alias).c_str());
  DeleteFileA(path.c_str());
  units.Finalize();
  return 0;
}
