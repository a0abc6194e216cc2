/*
 * Binds four editors to one record of a database made for the form. The constructor creates the
 * file, registers an alias for it, opens a connection through that alias, inserts a record and
 * selects it back for the editors. The order is fixed, since each step relies on the one before.
 * The destructor undoes it in reverse: components first, then the alias, then the file.
 */
#include <string>

#include "Bde.h"
#include "DBTables.h"
#include "DateUtils.h"
#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxDBDateEdit.h"
#include "kxDBEdit.h"

namespace {

// The process id keeps programs running side by side from sharing an alias or a file. Within one
// process the name is the same on each call.
std::string DemoAlias() { return "kxdbeditors" + std::to_string(GetCurrentProcessId()); }

// A database in the temporary folder with one table of one account.
std::string MakeDatabase() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + DemoAlias() + ".qxdb";
  // Removes a file left behind by an earlier process with the same id.
  DeleteFileA(path.c_str());
  // Zero means success here. On failure the empty path tells the caller that there is no database.
  if (Bde::OdaCreateDatabase(path.c_str(), "demo") != 0) return std::string();
  hOdaDb db = nullptr;
  if (Bde::OdaOpenDatabase(path.c_str(), "demo", &db) != 0) return std::string();
  const OdaFieldDef fields[] = {{"Password", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
                                {"promptpassword", ODA_BOOLEAN, 0, 0, 0},
                                {"dbmaintfreq", ODA_LONG, 0, 0, 0},
                                {"ExpireDate", ODA_DATE, 0, 0, 0}};
  // The count must match the entries in fields.
  Bde::OdaCreateTable(db, "Account", 4, fields);
  Bde::OdaCloseDatabase(db);
  return path;
}

}  // namespace

TDBEditorsForm::TDBEditorsForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("DBEditorsForm");
  SetBounds(20, 20, 420, 220);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();

  path_ = MakeDatabase();
  alias_ = DemoAlias();
  // Must come before Open, which finds the file through the alias.
  SetDemoAliasPath(alias_, path_);
  auto* db = Create<TDatabase>(this);
  db->SetName("DemoDB");
  db->SetDatabaseName(alias_);
  db->SetLoginPrompt(false);
  db->Params()->Add("CONNECT=;PWD=demo");
  db->Open();
  auto* insert = Create<TQuery>(this);
  insert->SetDatabaseName(alias_);
  insert->SQL()->SetText(
      "INSERT INTO Account (Password, promptpassword, dbmaintfreq, ExpireDate) "
      "VALUES ('Secret9', True, 30, :expire)");
  // Passed as a parameter, so the date does not depend on any text format in the SQL.
  insert->ParamByName("expire")->SetAsDateTime(EncodeDate(2026, 12, 31));
  insert->ExecSQL();
  auto* query = Create<TQuery>(this);
  query->SetDatabaseName(alias_);
  query->SQL()->SetText("select Password, promptpassword, dbmaintfreq, ExpireDate from Account");
  // Asks for an editable result, so that the editors can write to the record.
  query->SetRequestLive(true);
  query->Open();
  auto* source = Create<TDataSource>(this);
  source->SetDataSet(query);

  struct Row {
    const char* label;
    TkxCustomEdit* edit;
    const char* field;
  };
  auto* password = Create<TkxDBTextEdit>(this);
  auto* prompt = Create<TkxDBCheckBox>(this);
  prompt->Properties()->SetCaption("Ask for the master password");
  auto* frequency = Create<TkxDBSpinEdit>(this);
  auto* expires = Create<TkxDBDateEdit>(this);
  expires->Properties()->SetSaveTime(false);
  expires->Properties()->SetShowTime(false);
  const Row rows[] = {{"Password", password, "Password"},
                      {"", prompt, "promptpassword"},
                      {"Maintenance", frequency, "dbmaintfreq"},
                      {"Expires", expires, "ExpireDate"}};
  int top = 20;
  for (const Row& row : rows) {
    auto* label = Create<TLabel>(this);
    label->SetParent(this);
    label->SetBounds(16, top + 3, 90, 16);
    label->SetCaption(row.label);
    row.edit->SetParent(this);
    row.edit->SetBounds(110, top, 240, 21);
    // The cast is unchecked, so each editor in rows must be a dataset-bound one with this kind of
    // binding.
    auto* binding = static_cast<TkxDBEditDataBinding*>(row.edit->DataBinding());
    binding->SetDataSource(source);
    binding->SetDataField(row.field);
    top += 32;
  }
}

TDBEditorsForm::~TDBEditorsForm() {
  // The queries and the connection go before their database file.
  DestroyComponents();
  DeleteDemoAlias(alias_);
  // An empty path means MakeDatabase made no usable file.
  if (!path_.empty()) DeleteFileA(path_.c_str());
}

namespace {
constexpr char kDemoAliasesKey[] = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";
}  // namespace

// Creates the alias's key under the current user, or opens it if it exists, and stores the path
// there. If the key can't be opened it returns without a word to the caller.
void SetDemoAliasPath(const std::string& AAlias, const std::string& APath) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, (kDemoAliasesKey + AAlias).c_str(), 0, nullptr, 0,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  // The size of a REG_SZ value includes the closing null, hence the extra one.
  RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(APath.c_str()),
                 static_cast<DWORD>(APath.size() + 1));
  RegCloseKey(key);
}

// Removes the whole key, not just its path value. A key that is already gone is no problem, as the
// result is not used.
void DeleteDemoAlias(const std::string& AAlias) {
  RegDeleteKeyA(HKEY_CURRENT_USER, (kDemoAliasesKey + AAlias).c_str());
}
