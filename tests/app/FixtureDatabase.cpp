/*
 * Builds the encrypted test database through the store's own data module and tells whether a given
 * password opens such a file. Both functions work in a scratch folder of their own, point the
 * store's global database path at the file, let a TFixtureDM open it, and put the former path back
 * at the end. The path must be set before OpenDatabase, which is given only the module and the
 * password.
 */
#include "FixtureDatabase.h"

#include <stdexcept>

#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "DateUtils.h"
#include "ScratchFolder.h"
#include "StoreState.h"

// Raising turns a report into an exception; in MakeFixtureDatabase it reaches the catch block,
// which cleans up and passes it on.
void TQuietNotify::ShowInfo(const AnsiString& Text) {
  throw std::runtime_error(("the store reported: " + Text).c_str());
}

TFixtureDM::TFixtureDM(TComponent* AOwner, TStoreState& State, IStoreNotify& Notify)
    : TDM(AOwner, State, Notify) {}

void MakeFixtureDatabase(const std::string& Path) {
  ScratchFolder work;
  TStoreState state;
  state.ProgramDir = (work.Path() + "\\").c_str();
  state.IniFileName = (work / "qx.ini").c_str();
  TQuietNotify notify;
  DeleteFileA(Path.c_str());
  CreateNewDatabase(Path.c_str(), kFixturePassword, false);
  AnsiString savedPath = GetDatabasePath();
  SetDatabasePath(Path.c_str());
  TDM* dm = Create<TFixtureDM>(nullptr, state, notify);
  try {
    OpenDatabase(*dm, kFixturePassword);
    if (!dm->DB->Connected()) throw std::runtime_error("the fixture database did not open");
    // Parent 0 puts a group at the top. GroupID is not set here but read back after Post, so it
    // can serve as the parent of a later group.
    auto group = [&](const char* name, int parent) {
      dm->qryGroups->Append();
      dm->qryGroupsName->SetAsString(name);
      dm->qryGroupsParent->SetAsInteger(parent);
      dm->qryGroups->Post();
      return dm->qryGroupsGroupID->AsInteger();
    };
    auto account = [&](const char* description, const char* id, const char* password,
                       const char* url) {
      dm->qryPasswords->Append();
      dm->qryPasswordsDescription->SetAsString(description);
      dm->qryPasswordsID->SetAsString(id);
      dm->qryPasswordsPassword->SetAsString(password);
      dm->qryPasswordsURL->SetAsString(url);
      dm->qryPasswordsAssignDate->SetAsDateTime(EncodeDate(2026, 1, 15));
      dm->qryPasswords->Post();
      // A change of password afterwards leaves its history rows.
      dm->qryPasswords->Edit();
      // "m41l" is thus stored as "m41l!" in the end, which is the value tests must expect.
      dm->qryPasswordsPassword->SetAsString(AnsiString(password) + "!");
      dm->qryPasswords->Post();
    };
    int home = group("Home", 0);
    // account() sets no group field, so the group must be the current row before its accounts are
    // appended.
    dm->qryGroups->Locate("GroupID", Variant(home), TLocateOptions());
    account("Mail", "anna", "m41l", "https://mail.example.com");
    account("Router", "admin", "r0uter", "http://192.168.0.1");
    int work = group("Work", 0);
    dm->qryGroups->Locate("GroupID", Variant(work), TLocateOptions());
    account("Intranet", "a.smith", "intr4", "https://intra.example.com");
    int bank = group("Bank", work);
    dm->qryGroups->Locate("GroupID", Variant(bank), TLocateOptions());
    account("Online banking", "12345678", "b4nk", "https://bank.example.com");
    account("Card", "4111", "c4rd", "");
    // No row is looked up here: the edit falls on the row the query stands on after the last Post,
    // that of "Card".
    dm->qryPasswords->Edit();
    dm->qryPasswordsExpireDate->SetAsDateTime(Date() + 365);
    dm->qryPasswords->Post();
    CloseDatabase(*dm);
  } catch (...) {
    CloseDatabase(*dm);
    dm->Free();
    SetDatabasePath(savedPath);
    throw;
  }
  dm->Free();
  SetDatabasePath(savedPath);
}

bool DatabaseOpensWith(const std::string& Path, const char* Password) {
  AnsiString savedPath = GetDatabasePath();
  SetDatabasePath(Path.c_str());
  ScratchFolder work;
  TStoreState state;
  state.ProgramDir = (work.Path() + "\\").c_str();
  state.IniFileName = (work / "qx.ini").c_str();
  // Unlike TQuietNotify, this does not raise on a refused password, so the refusal comes back as
  // false.
  TQuietStoreNotify notify;
  TDM* dm = Create<TFixtureDM>(nullptr, state, notify);
  OpenDatabase(*dm, Password);
  const bool connected = dm->DB->Connected();
  if (connected) CloseDatabase(*dm);
  dm->Free();
  SetDatabasePath(savedPath);
  return connected;
}
