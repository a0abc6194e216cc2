/*
 * Writes a temporary database file with one account and 320 folders, and binds a lookup combo box
 * to it. The steps depend on each other: the file is built and closed, the alias is pointed at it,
 * the session and the database are opened, and then two queries feed the combo. The accounts query
 * supplies the field being edited, the folders query the rows of the list. The destructor takes
 * this down again, from database to alias to file.
 */
#include <windows.h>

#include <string>

#include "Bde.h"
#include "DBTables.h"
#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxLookupComboBox.h"

namespace {

// Runs one statement without parameters. The text is used as it stands, so the caller does the
// quoting. When preparing fails the execution is skipped, and the statement is released on both
// paths.
void Exec(hOdaDb db, const std::string& sql) {
  hOdaStmt stmt = nullptr;
  if (Bde::OdaPrepare(db, sql.c_str(), &stmt) == 0) Bde::OdaExecute(stmt, 0, nullptr, nullptr);
  Bde::OdaFreeStatement(stmt);
}

// A database file of its own: the accounts with their folder, and the
// folders, a few hundred of them.
void BuildFile(const std::string& path) {
  // Removes a file left by an earlier run, so that the tables start empty.
  DeleteFileA(path.c_str());
  Bde::OdaCreateDatabase(path.c_str(), "demo");
  hOdaDb db = nullptr;
  if (Bde::OdaOpenDatabase(path.c_str(), "demo", &db) != 0) return;
  const OdaFieldDef accounts[] = {{"ID", ODA_LONG, 0, 0, 0},
                                  {"Title", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
                                  {"Folder", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0}};
  Bde::OdaCreateTable(db, "Accounts", 3, accounts);
  const OdaFieldDef folders[] = {{"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0}};
  Bde::OdaCreateTable(db, "Folders", 1, folders);
  // One transaction spans all 321 inserts, so they are committed together and not one at a time.
  Bde::OdaBeginTransaction(db);
  const char* const words[] = {"Archive", "Bank",   "Cloud", "Family", "Finance",  "Games",
                               "Health",  "Home",   "Mail",  "Office", "Personal", "Shop",
                               "Social",  "Travel", "Work",  "Forum"};
  // The remainder picks the word and the quotient the number, giving 16 words with the numbers 1
  // to 20 and no duplicates. For i = 36 that is words[4] and 1 + 2, "Finance 3", the folder the
  // account below refers to.
  for (int i = 0; i < 320; ++i)
    Exec(db, std::string("insert into Folders (Name) values ('") + words[i % 16] + " " +
                 std::to_string(1 + i / 16) + "')");
  Exec(db, "insert into Accounts (ID, Title, Folder) values (1, 'Mail', 'Finance 3')");
  Bde::OdaCommit(db);
  Bde::OdaCloseDatabase(db);
}

}  // namespace

TLookupComboForm::TLookupComboForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("LookupComboForm");
  SetBounds(20, 20, 420, 300);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // GetTempPathA returns a path ending in a backslash, so the file name is appended directly.
  path_ = std::string(temp) + "lookupcombo_demo.qxdb";
  alias_ = "qxlookupdemo" + std::to_string(GetCurrentProcessId());
  BuildFile(path_);
  SetDemoAliasPath(alias_, path_);
  Session()->Open();
  // Created without an owner, so that the destructor can free it before it removes the alias and
  // the file.
  db_ = Create<TDatabase>(nullptr);
  db_->SetDatabaseName(alias_);
  // With the prompt off the password has to come from Params, and it must match the one BuildFile
  // used.
  db_->SetLoginPrompt(false);
  db_->Params()->Add("PWD=demo");
  db_->Open();
  // Opens a query and wraps it in a data source. Both are owned by db_, so freeing the database
  // frees them too.
  auto query = [this](const char* sql, bool live) {
    TQuery* q = Create<TQuery>(db_);
    q->SetDatabaseName(alias_);
    q->SQL()->SetText(sql);
    q->SetRequestLive(live);
    q->Open();
    TDataSource* source = Create<TDataSource>(db_);
    source->SetDataSet(q);
    return source;
  };
  TDataSource* accounts = query("Select ID, Title, Folder From Accounts", true);
  TDataSource* folders = query("Select Name From Folders Order By Name", false);

  auto* label = Create<TLabel>(this);
  label->SetParent(this);
  label->SetBounds(16, 23, 100, 16);
  label->SetCaption("Folder");
  combo_ = Create<TkxDBLookupComboBox>(this);
  combo_->SetParent(this);
  combo_->SetBounds(100, 20, 200, 21);
  TkxLookupComboBoxProperties* props = combo_->Properties();
  props->SetListSource(folders);
  // Key and list field are the same column, so the account's Folder holds the very text that the
  // list shows.
  props->SetKeyFieldNames("Name");
  props->SetListFieldNames("Name");
  props->SetDropDownListStyle(lsEditList);
  props->SetDropDownSizeable(true);
  props->ListOptions()->SetShowHeader(false);
  props->ListOptions()->SetGridLines(glNone);
  combo_->DataBinding()->SetDataSource(accounts);
  combo_->DataBinding()->SetDataField("Folder");
  // Opened once the form shows.
  opener_ = Create<TTimer>(this);
  opener_->SetInterval(300);
  opener_->OnTimer = TNotifyEvent(this, &TLookupComboForm::OpenPopup);
}

// The database goes first: it uses the alias, and Windows does not normally delete a file that is
// still open.
TLookupComboForm::~TLookupComboForm() {
  FreeAndNil(db_);
  DeleteDemoAlias(alias_);
  DeleteFileA(path_.c_str());
}

void TLookupComboForm::OpenPopup(TObject*) {
  opener_->SetEnabled(false);
  if (combo_->CanFocus()) combo_->SetFocus();
  combo_->DropDown();
}
