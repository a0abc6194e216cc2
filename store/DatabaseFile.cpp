#include "DatabaseFile.h"

#include <exception>
#include <memory>
#include <vector>

#include "Backup.h"
#include "DAO.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "PlainDatabaseFile.h"
#include "StoreHelpers.h"
#include "engine/Bde.h"

namespace {

// A failure of the open that the user is told about.
KL_EXCEPTION(EOpenRefused, Exception)

const char kUpgradeTail[] = " before proceeding.";

const AnsiString kAsk121 =
    AnsiString(
        "You are about to upgrade your 1.21 or earlier version database. Make sure you have "
        "made a backup copy of your database ") +
    kUpgradeTail + " Are you sure you wish to upgrade now?";
const AnsiString kAsk15 = AnsiString(
                              "You are about to upgrade your 1.5 database. Make sure you have "
                              "made a backup copy of your database ") +
                          kUpgradeTail + "  Are you sure you wish to upgrade now?";
const AnsiString kAsk2x = AnsiString(
                              "You are about to upgrade your 2.x database. Make sure you have "
                              "made a backup copy of your database ") +
                          kUpgradeTail + " Are you sure you wish to upgrade now?";

// The engine's code for its last failure.
OdaResult LastEngineError() {
  uint16_t code = 0;
  char message[16];
  return Bde::OdaGetErrorInfo(&code, message, sizeof message) == 0 ? code : 0;
}

AnsiString NotADatabaseOfOurs(const AnsiString& FileName) {
  return "The file " + FileName +
         " is not a Keyloom database or it is damaged; it was not changed.";
}

// The engine opens any file of its kind: another program's is known by the
// tables that every version of this program's databases has.
void CheckOwnTables(const AnsiString& FileName) {
  auto tables = CreateOwned<TStringList>();
  Session()->GetTableNames(DatabaseAlias(), "*.*", false, false, tables.get());
  for (const char* name : {"Options", "Groups", "Passwords"})
    if (tables->IndexOf(name) < 0) throw EOpenRefused(NotADatabaseOfOurs(FileName));
}

// True when the engine's last failure, the one that raised Error, found the
// file damaged or no database of its kind.
bool FoundDamaged(const Exception& Error) {
  uint16_t code = 0;
  char message[512] = {};
  Bde::OdaGetErrorInfo(&code, message, sizeof message);
  return (code == ODA_ERR_DAMAGED || code == ODA_ERR_NOT_A_DATABASE) && message[0] &&
         Error.Message().find(message) != AnsiString::npos;
}

// The connection with the user's password. The engine's wrong-password verdict
// is the one refusal the log-in box answers without a word; every other failure
// keeps its reason.
void ConnectWithPassword(TDatabase* DB, const AnsiString& Password) {
  try {
    ConnectWith(DB, Password);
  } catch (const Exception&) {
    if (LastEngineError() == ODA_ERR_PASSWORD) throw EAbort("");
    throw;
  }
  CheckOwnTables(GetDatabasePath());
}

bool IsReadOnlyFile(const AnsiString& FileName) {
  DWORD attr = GetFileAttributesA(FileName.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY);
}

// What the open can say about the file before it is touched: held by another
// program, read-only, or not an encrypted file of this program at all.
void CheckOpenable(const AnsiString& FileName, bool Plain) {
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
      throw EOpenRefused("The database " + FileName + " is already in use by another program.");
    throw EOpenRefused("The database " + FileName + " cannot be read: " + SysErrorMessage(code));
  }
  CloseHandle(h);
  // A read-only file cannot be replaced by its decrypted form, nor encrypted
  // again: it is left alone, mark and all, on every system alike.
  if (!Plain && IsReadOnlyFile(FileName))
    throw EOpenRefused("The database " + FileName +
                       " is read-only. It was not changed; remove its read-only mark to open it.");
  if (!Plain && SameText(ExtractFileExt(FileName), ".qxdb") && !IsWholeEncryptedFile(FileName))
    throw EOpenRefused("The encrypted file " + FileName +
                       " is damaged or is not a database file; it was not changed.");
}

// The file at Path is still the one the open made plain (Opened), and still a
// plain database (Whole: a whole one, as the engine leaves it once closed).
bool IsOpenedFile(const TFileIdentity& Opened, const AnsiString& Path, bool Whole) {
  return SameFile(Opened, FileIdentityOf(Path)) &&
         (Whole ? IsWholePlainDatabaseFile(Path) : IsPlainDatabaseFile(Path));
}

bool HasColumn(TQuery* Query, const char* Sql, const char* Column) {
  Query->Close();
  Query->SQL()->SetText(Sql);
  Query->Open();
  bool has = Query->FindField(Column) != nullptr;
  Query->Close();
  return has;
}

void ExecTemp(TQuery* Query, const char* Sql) {
  Query->Close();
  Query->SQL()->SetText(Sql);
  Query->ExecSQL();
}

// One accepted upgrade: all its steps or none.
template <class Steps>
void RunUpgrade(TDM& DM, Steps steps) {
  DM.DB->StartTransaction();
  try {
    auto dao = CreateOwned<DAODatabase>(DM.DB->Handle(), nullptr);
    steps(dao.get());
    dao.reset();
    DM.DB->Commit();
  } catch (...) {
    if (DM.DB->InTransaction()) {
      try {
        DM.DB->Rollback();
      } catch (...) {
        // The upgrade's own error is the one to report.
      }
    }
    throw;
  }
}

// The upgrades the database needs, each after the user agreed. False when the
// user declined one. Upgraded is set once one starts writing.
bool UpgradeAsNeeded(TDM& DM, bool& Upgraded) {
  IStoreNotify& notify = DM.Notify();
  TQuery* temp = DM.qryTemp;
  if (!HasColumn(temp, "select top 5 * from Passwords", "email")) {
    if (!notify.ConfirmYesCancel(kAsk121)) return false;
    notify.SetLoginTag(0);
    Upgraded = true;
    RunUpgrade(DM, [&](DAODatabase* db) {
      UpgradeAccountFields(db);
      ExecTemp(temp, "update groups set Parent = 0");
      CreateHistoryTable(db);
      UpgradePasswordColumns(db);
    });
  }
  if (!HasColumn(temp, "select top 5 * from Groups", "Parent")) {
    if (!notify.ConfirmYesCancel(kAsk15)) return false;
    notify.SetLoginTag(0);
    Upgraded = true;
    RunUpgrade(DM, [&](DAODatabase* db) {
      UpgradeGroupsTree(db);
      CreateHistoryTable(db);
      UpgradePasswordColumns(db);
      ExecTemp(temp, "update groups set Parent = 0");
    });
  }
  auto tables = CreateOwned<TStringList>();
  Session()->GetTableNames(DatabaseAlias(), "*.*", false, false, tables.get());
  if (tables->IndexOf("History") < 0) {
    if (!notify.ConfirmYesCancel(kAsk2x)) return false;
    notify.SetLoginTag(0);
    Upgraded = true;
    RunUpgrade(DM, [&](DAODatabase* db) {
      CreateHistoryTable(db);
      UpgradePasswordColumns(db);
    });
  }
  return true;
}

TPasswordPanelLayout ReadPanelLayout(const AnsiString& IniFileName) {
  auto ini = CreateOwned<TIniFile>(IniFileName);
  // The settings file's own defaults: every panel shows, the notes zoom aside.
  auto flag = [&](const char* key) { return ini->ReadBool("Options", key, true); };
  TPasswordPanelLayout l;
  l.Notes = ini->ReadBool("Options", "zoomnotes", false);
  l.ID2 = flag("zoomid2");
  l.URL2 = flag("zoomurl2");
  l.URL = flag("zoomurl");
  l.ID = flag("zoomid");
  l.Password = flag("zoompassword");
  l.Email = flag("zoomemail");
  l.DateAssign = flag("zoomdateassign");
  l.DateExpire = flag("zoomdateexpire");
  l.Zoom = flag("zoom");
  return l;
}

// Puts the plain database FileName under its ".qxdb" name and records it.
// A journal left beside it by a crash is folded in first, through the engine
// with the password (a wrong one fails here, the file untouched).
void AdoptPlainFile(TDM& DM, const AnsiString& FileName, const AnsiString& Password) {
  AnsiString target = ChangeFileExt(FileName, ".qxdb");
  if (IsSameFile(target, FileName)) return;
  if (FileExists(target))
    throw EOpenRefused("The database " + FileName + " cannot be renamed to " + target +
                       ": a file of that name already exists.");
  ConnectWithPassword(DM.DB, Password);
  DM.DB->Close();
  // A journal under the new name would be read into the renamed file.
  DeleteJournal(target);
  if (!RenameFile(FileName, target))
    throw EOpenRefused("The database " + FileName + " could not be renamed to " + target + ".");
  SetDatabasePath(target);
}

// A database of the oldest format: unscrambled beside it into the ".qxdb"
// name; the scrambled file goes only once the plain one is complete.
void AdoptLegacyFile(const AnsiString& FileName, const AnsiString& Password) {
  AnsiString target = ChangeFileExt(FileName, ".qxdb");
  if (FileExists(target))
    throw EOpenRefused("The database " + FileName + " cannot be converted to " + target +
                       ": a file of that name already exists.");
  AnsiString work = ConvertedWorkName(FileName);
  CheckWorkNameFree(work);
  // A wrong password leaves the scrambled file as it was; the open fails.
  if (!ConvertLegacyDatabase(Password, FileName, work)) throw EAbort("");
  try {
    DeleteJournal(target);
    ReplaceFileWith(work, target);
  } catch (...) {
    DeleteFile(work);
    throw;
  }
  SetDatabasePath(target);
  DeleteFile(FileName);
}

}  // namespace

void ConnectWith(TDatabase* DB, const AnsiString& Password) {
  DB->Close();
  DB->Params()->Clear();
  const AnsiString head = "CONNECT=;PWD=";
  AnsiString line;
  line.reserve(head.size() + Password.size());  // one buffer, wiped below
  line.append(head).append(Password);
  DB->Params()->Add(line);
  WipeText(line);
  // The line is needed only to connect: overwritten where it lies (a text of
  // the same length takes the same buffer), then removed.
  auto wipeParams = [&] {
    DB->Params()->SetStrings(0, AnsiString(head.size() + Password.size(), ' '));
    DB->Params()->Clear();
  };
  try {
    DB->Open();
  } catch (...) {
    wipeParams();
    throw;
  }
  wipeParams();
}

bool DatabasePathExists() { return FileExists(GetDatabasePath()); }

void OpenDatabase(TDM& DM, const AnsiString& Password) {
  TStoreState& state = DM.State();
  IStoreNotify& notify = DM.Notify();
  const AnsiString keep = state.WorkFolder() + "db.temp";
  AnsiString decryptedPath;  // set when this attempt made "db.temp"
  DM.OpenedFile = {};
  bool granted = false, uiEnabled = false, declined = false, upgraded = false;
  try {
    AnsiString path = GetDatabasePath();
    // Nothing to open and nothing to restore.
    if (!FileExists(path)) throw EAbort("");
    const bool plain = IsPlainDatabaseFile(path);
    CheckOpenable(path, plain);
    // What a killed conversion or compaction left (a plain copy among it),
    // unless it is the only whole copy.
    RemoveStaleWorkFiles(path, state.WorkFolder());
    if (plain) {
      AdoptPlainFile(DM, path, Password);
    } else if (SameText(ExtractFileExt(path), ".qxdb")) {
      // A "db.temp" left from another time must not be taken for this file's.
      RemoveLeftWorkFile(keep, true);
      decryptedPath = path;
      DecryptDatabaseFile(Password, path, state.WorkFolder());
      StoreSeam("open-replaced");
    } else if (SameText(ExtractFileExt(path), ".pdb")) {
      AdoptLegacyFile(path, Password);
    }

    // The trial without a password may fail; only the real one counts.
    try {
      ConnectWith(DM.DB, "");
    } catch (...) {
    }
    ConnectWithPassword(DM.DB, Password);
    DM.OpenedFile = FileIdentityOf(GetDatabasePath());
    StoreSeam("open-connected");

    notify.AddRecentFile(GetDatabasePath());
    if (!UpgradeAsNeeded(DM, upgraded)) {
      notify.SetLoginTag(-1);
      declined = true;
      throw EAbort("");
    }

    notify.EnableDatabaseUI();
    uiEnabled = true;
    notify.EnableAccountEditors(true);
    if (state.AccessSounds) notify.PlayGrantSound();
    notify.WriteAccessLog(true);
    granted = true;

    std::vector<TQuery*> queries{DM.qryGroups, DM.qryPasswords, DM.qryHistory, DM.qryOptions};
    if (DM.LookupListsInUse()) {
      const std::vector<TQuery*> lookups = DM.LookupQueries();
      queries.insert(queries.end(), lookups.begin(), lookups.end());
    }
    queries.push_back(DM.qryExpired);
    for (TQuery* q : queries) q->Open();
    DM.LookupListsRead();
    // Now the encrypted copy is no longer needed.
    if (FileExists(keep)) DeleteWorkFile(keep);
    state.MasterPassword = Password;
    notify.ApplyShowPasswordMode();
    state.DatabaseModified = false;
    notify.ShowAccountsView(ReadPanelLayout(state.IniFileName));
    if (IsReadOnlyFile(GetDatabasePath()))
      notify.ShowInfo("The database " + GetDatabasePath() +
                      " is read-only: it is open for reading, and changes cannot be saved.");
  } catch (...) {
    // Every refusal says why, except the wrong password (the engine's verdict,
    // or a whole decryption that gave no database) and a declined upgrade.
    AnsiString message;
    try {
      throw;
    } catch (const EAbort&) {
    } catch (const EWrongKey&) {
    } catch (const Exception& e) {
      message = e.Message();
      // Read, never written: the encrypted file is put back below, a plain
      // one was not changed unless an upgrade began.
      if (FoundDamaged(e) && (!decryptedPath.empty() || !upgraded))
        message = NotADatabaseOfOurs(GetDatabasePath());
    } catch (...) {
    }
    if (!declined) notify.ShowMainWindow();
    if (uiEnabled) {
      notify.EnableAccountEditors(false);
      notify.DisableDatabaseUI();
    }
    try {
      DM.DB->Close();
      // The encrypted file returns as it was.
      if (!decryptedPath.empty() && FileExists(keep)) {
        if (IsSameFile(keep, decryptedPath)) {
          DeleteWorkFile(keep);
        } else {
          ReplaceFileWith(keep, decryptedPath);
          DeleteJournal(decryptedPath);
        }
      }
    } catch (const Exception& e) {
      if (message.empty()) message = e.Message();
    }
    if (!message.empty()) notify.ShowInfo(message);
    if (!granted) notify.WriteAccessLog(false);
    if (!declined) {
      notify.ResetTrayIconTag();
      if (state.AccessSounds) notify.PlayDeniedSound();
      notify.ClearLoginPassword();
    }
  }
}

void CloseDatabase(TDM& DM) {
  if (!DM.DB->Connected()) return;
  TStoreState& state = DM.State();
  IStoreNotify& notify = DM.Notify();
  std::exception_ptr error;
  auto step = [&](auto action) {
    try {
      action();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  };
  auto cancelOnError = [](TDataSet* DataSet, auto action) {
    try {
      action();
    } catch (...) {
      if (DataSet->State() == dsEdit || DataSet->State() == dsInsert) DataSet->Cancel();
      throw;
    }
  };

  const AnsiString path = GetDatabasePath();
  // Another program may have put another file at the path while the database
  // was open (a synced folder bringing another machine's copy): moved over it,
  // or written into it. That file is left as it is, and the database's changes
  // are not in it. Seen before anything is written, because the engine writes
  // the database's pages into the file it holds, at the latest at its close.
  bool replaced = !IsOpenedFile(DM.OpenedFile, path, false);
  bool compact = false;
  if (!replaced)
    step([&] {
      TQuery* options = DM.qryOptions;
      if (!options->Active() || options->IsEmpty() || IsReadOnlyFile(path)) return;
      cancelOnError(options, [&] {
        options->Edit();
        TField* count = options->FieldByName("dbmaintcount");
        if (count->AsInteger() == 0) {
          compact = true;
          count->SetAsInteger(options->FieldByName("dbmaintfreq")->AsInteger());
        } else {
          count->SetAsInteger(count->AsInteger() - 1);
        }
        options->Post();
      });
    });
  if (!replaced)
    step([&] {
      TQuery* accounts = DM.qryPasswords;
      if (accounts->Active() && !accounts->IsEmpty() && accounts->State() == dsEdit)
        cancelOnError(accounts, [&] { accounts->Post(); });
    });
  step([&] {
    auto ini = CreateOwned<TIniFile>(state.IniFileName);
    int group = 0;
    bool expanded = false;
    if (ini->ReadBool("Options", "lastnode", true) && notify.FocusedGroup(group, expanded))
      notify.WriteSettings([&] {
        ini->WriteInteger("Options", "lastnode", group);
        ini->WriteBool("Options", "lastnodestate", expanded);
        if (DM.qryPasswords->Active() && !DM.qryPasswords->IsEmpty())
          ini->WriteInteger("Options", "lastgridrow", DM.qryPasswordsPasswordID->AsInteger());
      });
  });
  notify.RestoreDefaultCursor();
  // Written into: the other program's file is kept aside and put back after
  // the engine's close.
  AnsiString setAside;
  if (replaced && SameFile(DM.OpenedFile, FileIdentityOf(path)))
    step([&] {
      const AnsiString aside = WorkNameBeside(path, "kept");
      AnsiString result = CopyFileChecked(path, aside);
      if (result.compare(0, 5, "Error") == 0) throw EInOutError(result);
      setAside = aside;
    });
  bool closedWhole = false;
  step([&] {
    try {
      DM.DB->Close();
      closedWhole = true;
    } catch (...) {
      // The engine cannot fold its journal into a file that is no longer the
      // database: the user is told about the replacement itself.
      if (!replaced) throw;
    }
  });
  StoreSeam("close-disconnected");
  // Nothing touches the file while a connection may still hold it, nor when a
  // journal stayed beside it: encrypting the file would leave the journal in
  // plain text beside it, and the next open would fail.
  const bool closed = !DM.DB->Connected();
  if (closed && closedWhole && !replaced)
    step([&] {
      for (int i = 0; i < 10 && HasJournal(path); ++i) {
        if (i) Sleep(50);
        DeleteJournal(path);
      }
      if (HasJournal(path)) {
        closedWhole = false;
        throw EInOutError("The journal beside the database " + path +
                          " is held by another program. The database was left unencrypted; "
                          "it is encrypted at the next close.");
      }
    });
  // Only the file the open made plain is encrypted, whole as the engine left it.
  if (closed && closedWhole && !replaced) replaced = !IsOpenedFile(DM.OpenedFile, path, true);
  if (replaced && closed && !setAside.empty()) step([&] { ReplaceFileWith(setAside, path); });
  // A read-only database is left as it is.
  const bool writable = closed && closedWhole && !replaced && !IsReadOnlyFile(path);
  if (writable) step([&] { RemoveStaleWorkFiles(path, state.WorkFolder()); });
  if (compact && writable) step([&] { CompactDatabaseFile(path, state.MasterPassword, notify); });
  step([&] {
    notify.HideAccountsView();
    notify.EnableAccountEditors(false);
    notify.DisableDatabaseUI();
  });
  bool encrypted = false;
  if (writable)
    step([&] {
      EncryptDatabaseFile(state.MasterPassword, path, state.WorkFolder());
      encrypted = true;
    });
  else if (replaced)
    step([&] {
      notify.ShowInfo(
          FileExists(path)
              ? "Another program replaced the database " + path +
                    " while it was open. The file there now was left unchanged, and no backup "
                    "was made of it. The changes made since the database was opened are not "
                    "in it."
              : "Another program removed the database " + path +
                    " while it was open. The changes made since the database was opened are "
                    "not in any file.");
    });
  else if (closed && closedWhole && IsPlainDatabaseFile(path))
    // Read-only: left readable to anyone, which the user must know, with the mend.
    step([&] {
      notify.ShowInfo("The database " + path +
                      " is read-only, so it stays unencrypted. To encrypt it, clear its "
                      "read-only attribute, then open it and close it again.");
    });
  // A backup of a plain file would put the data unencrypted into the folder.
  if (encrypted) step([&] { BackupDatabase(state, notify); });
  state.DatabaseModified = false;
  notify.RepaintStatusBar();
  // The password is not kept beyond the open database.
  WipeText(state.MasterPassword);
  DM.DB->Params()->Clear();
  DM.OpenedFile = {};
  if (error) std::rethrow_exception(error);
}
