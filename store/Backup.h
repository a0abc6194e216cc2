// Maintenance while the database closes: compaction of the plain file and a
// dated backup copy of the encrypted one.
#pragma once

#include <functional>
#include <vector>

#include "StoreNotify.h"
#include "StoreState.h"

// Compacts the plain, disconnected database FileName (password Password):
// checks it, compacts it into "<name>.~kl-compact" beside it, checks the copy and puts
// it in the file's place in one step. On any error the database stays as it
// was, the work file is removed and the error is raised. The hourglass shows
// meanwhile. Checked, given the copy's name before it takes the file's place
// (a close records what proves it), may stop the compaction by raising.
void CompactDatabaseFile(const AnsiString& FileName, const AnsiString& Password,
                         IStoreNotify& Notify,
                         const std::function<void(const AnsiString&)>& Checked = {});

// The backup copy of DatabaseFile made on Day in Folder:
// "<Folder>\<name without extension>_qxbak_<six date digits>.qxdb", the digits
// "mmddyy" when ShortDateFormat begins with "m" (any case), else "ddmmyy".
AnsiString BackupFileName(const AnsiString& Folder, const AnsiString& DatabaseFile, TDateTime Day,
                          const AnsiString& ShortDateFormat);

// The [Backup] settings of the settings file, read by the backup.
struct TBackupSettings {
  bool Mode = true;
  int Days = 7;  // 0 or less counts as 7
  AnsiString Dir;
  bool Confirmation = false;
};
TBackupSettings ReadBackupSettings(const AnsiString& IniFileName);

// Whether the file name Name (without a folder) is one the backup writes for
// DatabaseFile: "<name without extension>_qxbak_<six digits>.qxdb", in any
// letter case, and nothing else.
bool IsBackupOf(const AnsiString& Name, const AnsiString& DatabaseFile);

// The names of DatabaseFile's Count newest backups in Folder itself (those
// IsBackupOf names), last written first.
std::vector<AnsiString> NewestBackups(const AnsiString& Folder, const AnsiString& DatabaseFile,
                                      int Count);

// Copies the (encrypted) database file named by the alias into the backup
// folder, at most once per database name and day; then the application's
// backup finder removes this database's backups in the folder itself older
// than the settings' days, except its newest, as many as the days: an absence
// longer than the days must not leave a single copy.
void BackupDatabase(const TStoreState& State, IStoreNotify& Notify);
// The same for the encrypted database Database (a name another program gave
// the database while it was open).
void BackupDatabase(const TStoreState& State, IStoreNotify& Notify, const AnsiString& Database);
