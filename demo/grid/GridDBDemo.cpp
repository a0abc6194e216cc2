// The dataset-bound table view's form of the grid demo: an accounts table
// made in a temporary folder through the engine's entries, shown in a
// dataset-bound table view that sorts by a header click and edits its cells
// in place, each posted value going to the database file.
#include "GridDBDemo.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "Bde.h"
#include "DBTables.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalcEdit.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxCurrencyEdit.h"
#include "kxDateEdit.h"
#include "kxEdit.h"
#include "kxEditDBRegItems.h"
#include "kxEditDrawUtils.h"
#include "kxEditRegisteredItems.h"
#include "kxEditRepositoryItems.h"
#include "kxEditRepositoryLookupItem.h"
#include "kxHyperLinkEdit.h"
#include "kxImage.h"
#include "kxImageComboBox.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"
#include "kxTextEditProperties.h"
#include "kxTimeEdit.h"
#include "kxValueTypes.h"

namespace {

// Ends in a backslash so that an alias name can be appended directly. The constructor creates the
// resulting key under HKEY_CURRENT_USER and the destructor deletes it, so both must build the same
// path.
const std::string kAliases = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";

struct TDemoAccount {
  const char* description;
  const char* user;
  const char* password;
  const char* url;
  const char* group;
  // An expires of 0 means that the account has no expiry date, not that it expires on 1 January.
  double assigned, expires;  // days from 1 January 2026
};

const TDemoAccount kAccounts[] = {
    {"Gmail", "jane.doe", "k8#pQ2!m", "mail.example.com", "Email", 10, 190},
    {"Work mail", "jdoe", "Winter2026", "owa.example.org", "Email", 35, 125},
    {"Bank of Example", "janedoe77", "S4fe&Sound", "bank.example.com", "Banking", 2, 367},
    {"Credit Union", "member0042", "cu-42-xyz", "cu.example.net", "Banking", 61, 0},
    {"Broker", "jdoe.trade", "Bull$Bear9", "broker.example.com", "Banking", 80, 450},
    {"Photo sharing", "jane_pics", "sunset!23", "photos.example.com", "Social", 15, 200},
    {"Forum", "janed", "f0rum-pass", "forum.example.org", "Social", 40, 220},
    {"Video club", "jane.d", "popcorn99", "video.example.com", "Social", 95, 275},
    {"Electricity", "cust-118844", "Volt4ge!", "power.example.com", "Household", 20, 385},
    {"Water", "acct-5521", "h2o-H2O", "water.example.org", "Household", 22, 0},
    {"Insurance", "policy-77", "Cover#2026", "insure.example.com", "Household", 5, 370},
    {"Router", "admin", "r0uter-Adm", "192.168.1.1", "Devices", 1, 0},
    {"NAS", "jane", "n4s-backup", "nas.local", "Devices", 47, 230},
};

// The engine's entries return 0 for success; any other result counts as failure.
bool Check(OdaResult AResult) { return AResult == 0; }

// The accounts table, written through the engine's entries.
bool WriteAccounts(const std::string& APath) {
  if (!Check(Bde::OdaCreateDatabase(APath.c_str(), "demo"))) return false;
  hOdaDb db = nullptr;
  if (!Check(Bde::OdaOpenDatabase(APath.c_str(), "demo", &db))) return false;
  // OdaSetField addresses these fields by their position from 0, so the order here is tied to the
  // numbers 1 to 7 in the insert loop. Field 0, PasswordID, is left to the autoincrement. The
  // count of 8 given to OdaCreateTable must match this list.
  const OdaFieldDef fields[] = {
      {"PasswordID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT},
      {"Description", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 60, 0},
      {"ID", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
      {"Password", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
      {"URL", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 80, 0},
      {"GroupName", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 20, 0},
      {"AssignDate", ODA_DATE, 0, 0, 0},
      {"ExpireDate", ODA_DATE, 0, 0, 0},
  };
  // From here on a failure only clears ok: later steps are skipped, and control still reaches the
  // closing calls at the end.
  bool ok = Check(Bde::OdaCreateTable(db, "Passwords", 8, fields));
  hOdaCur cursor = nullptr;
  ok = ok && Check(Bde::OdaOpenTable(db, "Passwords", &cursor));
  // Day numbers count from this base. Gmail's 10 and 190 become 46033 and 46213, which are 11
  // January and 10 July 2026.
  const double base = 46023;  // 1 January 2026
  for (const TDemoAccount& a : kAccounts) {
    if (!ok) break;
    // The length passed is that of the text without its terminating zero.
    auto text = [&](uint16_t AField, const char* AText) {
      return Check(Bde::OdaSetField(cursor, AField, ODA_VAL_TEXT, AText,
                                    static_cast<uint32_t>(strlen(AText))));
    };
    const double assigned = base + a.assigned, expires = base + a.expires;
    // The chain stops at the first failing call, so a record with a failed field is never posted,
    // and the next pass leaves the loop. For "Credit Union" expires is 0, so field 7 is not
    // written and the record is posted without an expiry date.
    ok = Check(Bde::OdaBeginInsert(cursor, ODA_APPEND)) && text(1, a.description) &&
         text(2, a.user) && text(3, a.password) && text(4, a.url) && text(5, a.group) &&
         Check(Bde::OdaSetField(cursor, 6, ODA_VAL_DATE, &assigned, sizeof assigned)) &&
         (a.expires == 0 ||
          Check(Bde::OdaSetField(cursor, 7, ODA_VAL_DATE, &expires, sizeof expires))) &&
         Check(Bde::OdaPost(cursor));
  }
  // The cursor belongs to the open database, so it is closed first. It is still null when the
  // table could not be created or opened.
  if (cursor) Bde::OdaCloseCursor(cursor);
  Bde::OdaCloseDatabase(db);
  return ok;
}

class TDBAccountsForm : public TForm {
  KL_CLASS(TDBAccountsForm, TForm)
 public:
  // The order of the steps matters: the alias and the file must exist before the database opens,
  // the database before the query, and the query before the grid is bound to it. BeforeDestruction
  // and the destructor undo this from the grid back to the file.
  explicit TDBAccountsForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(60, 60, 720, 420);
    SetColor(clBtnFace);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps two running copies of the demo apart, in the file name here and in the
    // alias below. GetTempPathA returns a path that already ends in a backslash.
    path_ = std::string(temp) + "kl_grid_demo_" + std::to_string(GetCurrentProcessId()) + ".qxdb";
    alias_ = "qxgriddemo" + std::to_string(GetCurrentProcessId());
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, (kAliases + alias_).c_str(), 0, nullptr, 0, KEY_WRITE,
                    nullptr, &key, nullptr);
    // The size includes the terminating zero, as a REG_SZ value requires.
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path_.c_str()),
                   static_cast<DWORD>(path_.size() + 1));
    RegCloseKey(key);
    // Clears a file left by an earlier process that had the same id, so that the accounts table
    // starts from a new database. The result is ignored because usually there is nothing to
    // delete.
    DeleteFileA(path_.c_str());
    if (!WriteAccounts(path_)) throw Exception("The demo's accounts table could not be made");
    Session()->Open();
    db_ = Create<TDatabase>(this);
    // The database component is given the alias alone; the file's path reaches it through the
    // registry value written above.
    db_->SetDatabaseName(alias_);
    db_->SetLoginPrompt(false);
    // With the login prompt off, the password has to come from here. It must match the string
    // WriteAccounts passes when it creates and opens the file.
    db_->Params()->Add("PWD=demo");
    db_->Open();
    query_ = Create<TQuery>(this);
    query_->SetDatabaseName(alias_);
    query_->SQL()->SetText("SELECT * FROM Passwords");
    // Asks for an updatable result, which editing in the grid depends on; it is set before Open
    // because that is when the query is prepared.
    query_->SetRequestLive(true);
    query_->Open();
    TDataSource* source = Create<TDataSource>(this);
    source->SetDataSet(query_);

    grid_ = Create<TkxGrid>(this);
    grid_->SetName("Grid");
    grid_->SetParent(this);
    grid_->SetBounds(12, 12, 688, 360);
    auto* view = static_cast<TkxGridDBTableView*>(
        TkxGridDBTableView::StaticClass().CreateForControl(grid_));
    view->SetName("tvAccounts");
    grid_->RootLevel()->Add(this)->SetGridView(view);
    struct {
      const char* field;
      const char* caption;
      int width;
    } columns[] = {{"Description", "Description", 130}, {"ID", "User Name", 100},
                   {"Password", "Password", 90},        {"URL", "Web Address", 130},
                   {"GroupName", "Group", 80},          {"ExpireDate", "Expires", 80}};
    // Columns are bound by field name, so their order is free of the table's. The "ID" field holds
    // the user name, while PasswordID and AssignDate get no column.
    for (const auto& c : columns) {
      TkxGridDBColumn* column = view->CreateColumn();
      column->GetDataBinding()->SetFieldName(c.field);
      column->SetCaption(c.caption);
      column->SetWidth(c.width);
    }
    view->GetOptionsView()->SetGroupByBox(false);
    view->GetOptionsView()->SetIndicator(true);
    view->GetOptionsSelection()->SetCellSelect(true);
    TkxGridDBDataController* dc = view->GetDataController();
    // The autoincrement field identifies each record, even where descriptions or user names
    // repeat; it needs no column of its own.
    dc->SetKeyFieldNames("PasswordID");
    dc->SetDataSource(source);
    // Column 0 is "Description", the first entry of the array above.
    view->GetColumn(0)->SetSortOrder(soAscending);
  }

  // The grid and its connection go before the database file.
  void BeforeDestruction() override {
    // The grid is freed while the query and the database are still open, so it never sees its
    // dataset close. Being owned by the form, it drops out of the owner's list here and isn't
    // freed a second time.
    FreeAndNil(grid_);
    query_->Close();
    db_->Close();
    TForm::BeforeDestruction();
  }
  // Runs after BeforeDestruction has closed the query and the database, so they no longer hold the
  // file when it is deleted.
  ~TDBAccountsForm() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, (kAliases + alias_).c_str());
    DeleteFileA(path_.c_str());
  }

 private:
  // Built once in the constructor and kept so that the destructor removes exactly the same key and
  // file.
  std::string path_, alias_;
  TDatabase* db_ = nullptr;
  TQuery* query_ = nullptr;
  TkxGrid* grid_ = nullptr;
};

}  // namespace

TCustomForm* CreateDBAccountsForm() { return CreateMainForm<TDBAccountsForm>(); }

// WinMain appends these after its base units and before kxGridUnit, keeping the order given here.
std::vector<TUnitEntry> DBDemoEditorUnits() {
  return {ValueTypesUnit,           kxEditDrawUtilsUnit,   kxEditUnit,
          kxEditRepositoryUnit,     kxTextEditPropertiesUnit, kxCheckBoxUnit,
          kxRadioGroupUnit,         kxSpinEditUnit,        kxMaskEditUnit,
          kxMemoUnit,               kxTimeEditUnit,        kxCurrencyEditUnit,
          kxComboBoxUnit,           kxDateEditUnit,        kxCalcEditUnit,
          kxHyperLinkEditUnit,      kxImageUnit,           kxButtonEditUnit,
          kxBlobEditUnit,           kxLookupComboBoxUnit,  kxImageComboBoxUnit,
          kxMRUEditUnit,            kxEditRepositoryItemsUnit, kxEditRepositoryLookupItemUnit,
          kxEditDataRegisteredItemsUnit, kxEditDBRegisteredItemsUnit};
}
