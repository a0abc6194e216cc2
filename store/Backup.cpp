#include "Backup.h"

#include <memory>

#include "DAO.h"
#include "DatabasePath.h"
#include "DateUtils.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "FileUtils.h"
#include "FormatSettings.h"
#include "Forms.h"
#include "IniFiles.h"
#include "StoreHelpers.h"

namespace {

constexpr int dbCompactOptions = 6;  // encrypt (2) plus decrypt (4)

AnsiString TwoDigits(int Value) {
  AnsiString s = IntToStr(Value % 100);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

void CompactDatabaseFile(const AnsiString& FileName, const AnsiString& Password,
                         IStoreNotify& Notify) {
  AnsiString work = IncludeTrailingBackslash(ExtractFileDir(FileName)) + "~f8njid.fee";
  Notify.ShowHourglassCursor();
  try {
    {
      TOwned<DAODBEngine> engine(CreateDBEngine());
      TOwned<DAOWorkspace> workspace(engine->GetWorkspaces()->GetItem(0));
      engine->RepairDatabase(FileName);
      if (FileExists(work)) DeleteFile(work);
      engine->CompactDatabase(FileName, work, ";pwd=" + Password, dbCompactOptions);
      // Only a sound copy may take the database's place.
      engine->RepairDatabase(work);
    }
    StoreSeam("compacted");
    Application->ProcessMessages();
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
  AnsiString name = ExtractFileName(DatabaseFile);
  name = name.substr(0, name.size() - ExtractFileExt(name).size());
  return IncludeTrailingBackslash(Folder) + name + "_qxbak_" + digits + ".qxdb";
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
  // The finder includes the whole day of a date bound: the day before the
  // first day kept removes what was written before midnight of that day. Old
  // backups go only once today's is whole: after a long absence they are the
  // only ones, and a failed copy must not leave none.
  auto prune = [&] {
    Notify.PruneBackups(ExcludeTrailingBackslash(dir), today - settings.Days - 1);
  };

  AnsiString database = GetDatabasePath();
  AnsiString target = BackupFileName(dir, database, today, FormatSettings().ShortDateFormat);
  // The first close of the day wins; a file under today's name that is not a
  // whole encrypted file (a copy cut off by an older version) is no backup.
  if (IsWholeEncryptedFile(target)) {
    prune();
    return;
  }
  Application->ProcessMessages();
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
