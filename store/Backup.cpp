#include "Backup.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "DAO.h"
#include "DatabasePath.h"
#include "DateUtils.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "FileUtils.h"
#include "FormatSettings.h"
#include "IniFiles.h"
#include "StoreHelpers.h"

namespace {

constexpr int dbCompactOptions = 6;  // encrypt (2) plus decrypt (4)

AnsiString TwoDigits(int Value) {
  AnsiString s = IntToStr(Value % 100);
  return s.size() < 2 ? "0" + s : s;
}

uint64_t LastWritten(const WIN32_FIND_DATAA& Entry) {
  return (uint64_t(Entry.ftLastWriteTime.dwHighDateTime) << 32) |
         Entry.ftLastWriteTime.dwLowDateTime;
}

// What a backup's name begins with: the database's file name without its
// extension, then the mark.
AnsiString BackupNameHead(const AnsiString& DatabaseFile) {
  AnsiString name = ExtractFileName(DatabaseFile);
  return name.substr(0, name.size() - ExtractFileExt(name).size()) + "_qxbak_";
}

}  // namespace

void CompactDatabaseFile(const AnsiString& FileName, const AnsiString& Password,
                         IStoreNotify& Notify,
                         const std::function<void(const AnsiString&)>& Checked) {
  const AnsiString work = CompactedWorkName(FileName);
  // What a cut-off compaction left went with the close's other work files.
  CheckWorkNameFree(work);
  Notify.ShowHourglassCursor();
  try {
    {
      TOwned<DAODBEngine> engine(CreateDBEngine());
      TOwned<DAOWorkspace> workspace(engine->GetWorkspaces()->GetItem(0));
      engine->RepairDatabase(FileName);
      engine->CompactDatabase(FileName, work, ";pwd=" + Password, dbCompactOptions);
      // Only a sound copy may take the database's place.
      engine->RepairDatabase(work);
    }
    if (Checked) Checked(work);
    StoreSeam("compacted");
    ReplaceFileWith(work, FileName);
    DeleteJournal(FileName);
  } catch (...) {
    DeleteWorkFile(work);
    DeleteJournal(work);
    Notify.RestoreDefaultCursor();
    throw;
  }
  Notify.RestoreDefaultCursor();
}

AnsiString BackupFileName(const AnsiString& Folder, const AnsiString& DatabaseFile, TDateTime Day,
                          const AnsiString& ShortDateFormat) {
  int year = 0, month = 0, day = 0;
  DecodeDate(Day, year, month, day);
  bool monthFirst =
      !ShortDateFormat.empty() && (ShortDateFormat[0] == 'm' || ShortDateFormat[0] == 'M');
  AnsiString digits = monthFirst ? TwoDigits(month) + TwoDigits(day) + TwoDigits(year)
                                 : TwoDigits(day) + TwoDigits(month) + TwoDigits(year);
  return IncludeTrailingBackslash(Folder) + BackupNameHead(DatabaseFile) + digits + ".qxdb";
}

bool IsBackupOf(const AnsiString& Name, const AnsiString& DatabaseFile) {
  const AnsiString head = BackupNameHead(DatabaseFile), tail = ".qxdb";
  constexpr size_t digits = 6;
  if (Name.size() != head.size() + digits + tail.size() ||
      !SameText(Name.substr(0, head.size()), head) ||
      !SameText(Name.substr(head.size() + digits), tail))
    return false;
  for (size_t i = head.size(); i < head.size() + digits; ++i)
    if (Name[i] < '0' || Name[i] > '9') return false;
  return true;
}

std::vector<AnsiString> NewestBackups(const AnsiString& Folder, const AnsiString& DatabaseFile,
                                      int Count) {
  struct TCopy {
    AnsiString name;
    uint64_t written;
  };
  std::vector<TCopy> copies;
  WIN32_FIND_DATAA entry;
  HANDLE search =
      FindFirstFileA((IncludeTrailingBackslash(Folder) + "*_qxbak_*.qxdb").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (IsBackupOf(entry.cFileName, DatabaseFile))
        copies.push_back({entry.cFileName, LastWritten(entry)});
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  std::sort(copies.begin(), copies.end(), [](const TCopy& a, const TCopy& b) {
    if (a.written != b.written) return a.written > b.written;
    return a.name > b.name;
  });
  std::vector<AnsiString> newest;
  for (size_t i = 0; i < copies.size() && int(i) < Count; ++i) newest.push_back(copies[i].name);
  return newest;
}

TBackupSettings ReadBackupSettings(const AnsiString& IniFileName) {
  auto ini = CreateOwned<TIniFile>(IniFileName);
  TBackupSettings s;
  s.Mode = ini->ReadBool("Backup", "mode", true);
  s.Days = ini->ReadInteger("Backup", "Days", 7);
  if (s.Days <= 0) s.Days = 7;
  s.Dir = ini->ReadString("Backup", "dir", "");
  s.Confirmation = ini->ReadBool("Backup", "Confirmation", false);
  return s;
}

void BackupDatabase(const TStoreState& State, IStoreNotify& Notify) {
  BackupDatabase(State, Notify, GetDatabasePath());
}

void BackupDatabase(const TStoreState& State, IStoreNotify& Notify, const AnsiString& Database) {
  TBackupSettings settings = ReadBackupSettings(State.IniFileName);
  if (!settings.Mode) return;
  AnsiString dir = settings.Dir;
  if (dir.empty()) {
    dir = State.ProgramDir + "Backup";
    if (!DirectoryExists(dir)) CreateDir(dir);
  }
  if (!DirectoryExists(dir)) {
    Notify.ShowInfo(
        "The backup directory path is invalid. Please specify a valid directory path in "
        "File..Backup Database...");
    return;
  }
  TDateTime today = Date();
  const AnsiString& database = Database;
  // The finder includes the whole day of a date bound: the day before the
  // first day kept removes what was written before midnight of that day. Old
  // backups go only once today's is whole, so that a failed copy does not
  // take them, and never the newest ones: after a long absence they are all
  // old, and with a damaged database today's copy is damaged too. Only this
  // database's own copies go: what else the folder holds is the user's.
  auto prune = [&] {
    Notify.PruneBackups(ExcludeTrailingBackslash(dir), database, today - settings.Days - 1,
                        NewestBackups(dir, database, settings.Days));
  };

  AnsiString target = BackupFileName(dir, database, today, FormatSettings().ShortDateFormat);
  // The first close of the day wins; a file under today's name that is not a
  // whole encrypted file (a copy cut off by an older version) is no backup.
  if (IsWholeEncryptedFile(target)) {
    prune();
    return;
  }
  // No messages run here: the database is closed, and a timer or posted work
  // of the window would meet its queries closed.
  Notify.ShowHourglassCursor();
  AnsiString result;
  try {
    result = CopyFileChecked(database, target);
  } catch (...) {
    Notify.RestoreDefaultCursor();
    throw;
  }
  Notify.RestoreDefaultCursor();
  if (result.compare(0, 5, "Error") == 0) {
    Notify.ShowInfo(result);
    return;
  }
  prune();
  if (settings.Confirmation) Notify.ShowInfo("File Backed Up successfully!");
}
