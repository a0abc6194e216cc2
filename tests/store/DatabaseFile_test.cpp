/*
 * Runs whole open and close cycles on real files in a test folder and checks what they leave
 * behind. A test first points the database path at a file, since Open works on that path, then
 * compares the bytes on disk, the connection and the list of calls recorded in notify_. The file
 * is plain while open and encrypted once closed, so many tests take its bytes after a close and
 * expect a failed open to leave the same bytes. The recorded calls pile up across steps, so a test
 * clears them before a step it wants to judge alone.
 */
#include "DatabaseFile.h"

#include "Backup.h"
#include "DAOFixture.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "EncryptedFile.h"
#include "FileUtils.h"
#include "FormatSettings.h"
#include "PlainDatabaseFile.h"
#include "StoreFileFixture.h"

namespace {

using Calls = std::vector<std::string>;

class OpenCloseTest : public StoreFileTest {
 protected:
  // A new database (no samples) under Name, named by the alias.
  std::string NewDatabase(const std::string& Name) {
    // The new file is still plain here. It is encrypted by the first close that follows a
    // successful open.
    std::string path = folder_ / Name;
    CreateNewDatabase(path, "master", false);
    SetDatabasePath(path);
    return path;
  }
  int Accounts(const std::string& Description) {
    // Description goes into the SQL text as it is, so it must not hold a single quote. Comparing
    // the count with 1 catches a doubled row as well as a lost one.
    return Count("select count(*) as n from Passwords where Description = '" + Description + "'");
  }
};

TEST_F(OpenCloseTest, AWholeCycleWithAWrongPasswordBetween) {
  // With backups on, the close also leaves the dated copy that is compared below.
  SetIni("Backup", "mode", "1");
  std::string path = NewDatabase("Home.qxdb");
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(state_.MasterPassword, "master");
  EXPECT_TRUE(notify_.Called("EnableDatabaseUI"));
  EXPECT_EQ(notify_.Named("AddRecentFile"), Calls{"AddRecentFile(" + path + ")"});
  AddGroup("Bank");
  AddAccount("Savings");
  Close();
  EXPECT_FALSE(Connected());
  EXPECT_FALSE(IsPlainDatabaseFile(path));
  EXPECT_FALSE(Exists(path + "-wal"));
  std::string backup =
      BackupFileName(Work("Backup"), path, Date(), FormatSettings().ShortDateFormat);
  // Equal bytes mean that the backup is a copy of the encrypted file, not of the plain one.
  EXPECT_EQ(ReadBytes(backup), ReadBytes(path));
  EXPECT_EQ(notify_.Named("WriteAccessLog"), Calls{"WriteAccessLog(success)"});
  EXPECT_TRUE(notify_.Called("DisableDatabaseUI"));
  EXPECT_FALSE(state_.DatabaseModified);

  TBytes encrypted = ReadBytes(path);
  // Without this the success line of the first open would still be listed and the comparison with
  // a single failed line could not hold.
  notify_.calls.clear();
  Open("wrong");
  EXPECT_FALSE(Connected());
  EXPECT_EQ(ReadBytes(path), encrypted);
  EXPECT_FALSE(Exists(KeptEncryptedName(path)));
  EXPECT_EQ(notify_.Named("WriteAccessLog"), Calls{"WriteAccessLog(failed)"});
  EXPECT_TRUE(notify_.Called("PlayDeniedSound"));
  EXPECT_TRUE(notify_.Called("ClearLoginPassword"));
  EXPECT_TRUE(notify_.Called("ResetTrayIconTag"));
  // A wrong password is answered by the sound and the cleared login field. A message box is kept
  // for cases such as a taken file name.
  EXPECT_FALSE(notify_.Called("ShowInfo"));

  notify_.calls.clear();
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Accounts("Savings"), 1);
  EXPECT_EQ(Count("select count(*) as n from Groups where Name = 'Bank'"), 1);
  EXPECT_FALSE(Exists(KeptEncryptedName(path)));
}

TEST_F(OpenCloseTest, AWorkFileLeftFromAnotherTimeIsNeverPutBack) {
  std::string path = NewDatabase("Home.qxdb");
  Open();
  Close();
  // The encrypted file an earlier open kept (each close counts down the
  // maintenance counter, so the file differs).
  const TBytes older = ReadBytes(path);
  Open();
  Close();
  TBytes encrypted = ReadBytes(path);
  // If both files were equal, the comparison after the failed open could not tell a restored old
  // file from the untouched current one.
  ASSERT_NE(older, encrypted);
  // The leftover is a real earlier state of this database, so putting it back would silently undo
  // the later close.
  WriteBytes(KeptEncryptedName(path), older);
  Open("wrong");
  EXPECT_FALSE(Connected());
  EXPECT_EQ(ReadBytes(path), encrypted);
  EXPECT_FALSE(Exists(KeptEncryptedName(path)));
}

TEST_F(OpenCloseTest, AMissingFileFailsWithNothingRestored) {
  std::string path = folder_ / "gone.qxdb";
  SetDatabasePath(path);
  WriteBytes(KeptEncryptedName(path), Pattern(64));  // left from another time
  Open();
  EXPECT_FALSE(Connected());
  // Had the failed open put the leftover back, a file would now stand under this name.
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(notify_.Named("WriteAccessLog"), Calls{"WriteAccessLog(failed)"});
  EXPECT_TRUE(notify_.Called("ClearLoginPassword"));
}

TEST_F(OpenCloseTest, OpenSettingsShowThePasswordPanel) {
  NewDatabase("Home.qxdb");
  SetIni("Options", "zoom", "1");
  SetIni("Options", "zoomnotes", "1");
  SetIni("Options", "zoomdateexpire", "1");
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_TRUE(notify_.layout.Zoom);
  EXPECT_TRUE(notify_.layout.Notes);
  // Keys the settings file does not hold show their panels.
  EXPECT_TRUE(notify_.layout.ID);
  EXPECT_TRUE(notify_.layout.Date());
  // The log line comes before the queries open, the password mode after.
  auto at = [&](const std::string& call) {
    // Gives the index of the first matching call. A call that was not recorded gets the size of
    // the list, which is past every recorded index.
    return std::find(notify_.calls.begin(), notify_.calls.end(), call) - notify_.calls.begin();
  };
  EXPECT_LT(at("WriteAccessLog(success)"), at("ApplyShowPasswordMode"));
  EXPECT_TRUE(dm_->qryExpired->Active());
}

TEST_F(OpenCloseTest, ACrashImageOpensWithItsJournalFoldedIn) {
  std::string path = NewDatabase("Home.qxdb");
  Open();
  ASSERT_TRUE(Connected());
  AddGroup("Bank");
  AddAccount("Journal");
  // The file and its journal as a crash would leave them.
  ASSERT_TRUE(Exists(path + "-wal"));
  // The copies are taken while the database is open, because the close folds the journal in and
  // removes it.
  ASSERT_TRUE(CopyFileA(path.c_str(), (path + ".crash").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((path + "-wal").c_str(), (path + ".crash-wal").c_str(), FALSE));
  Close();
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  ASSERT_TRUE(MoveFileA((path + ".crash").c_str(), path.c_str()));
  // The journal is found by the database's name plus "-wal", so both copies must be renamed as a
  // pair.
  ASSERT_TRUE(MoveFileA((path + ".crash-wal").c_str(), (path + "-wal").c_str()));

  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Accounts("Journal"), 1);
  Close();
  EXPECT_FALSE(IsPlainDatabaseFile(path));
  EXPECT_FALSE(Exists(path + "-wal"));
  // The second open has no journal to draw on, so the row must have reached the main file.
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Accounts("Journal"), 1);
}

TEST_F(OpenCloseTest, TheMaintenanceCounter) {
  // A count above zero drops by one and a count of zero compacts, then restarts from freq. So 3
  // with freq 5 leaves 2, 0 with freq 5 compacts and leaves 5, and 0 with freq 0 compacts at every
  // close.
  struct Case {
    int count, freq;
    bool compacts;
    const char* after;
  } cases[] = {{3, 5, false, "2"}, {0, 5, true, "5"}, {1, 0, false, "0"}, {0, 0, true, "0"}};
  std::string path = NewDatabase("Home.qxdb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Open();
    ASSERT_TRUE(Connected());
    Exec("update Options set DBMaintCount = " + std::to_string(c.count) +
         ", DBMaintFreq = " + std::to_string(c.freq));
    // The update goes past this query, so it is reopened to read the new counter before the close
    // uses it.
    dm_->qryOptions->Close();
    dm_->qryOptions->Open();
    // Compaction shows the hourglass (backups are off); a compaction work file
    // (a plain database) left from another time goes at every close,
    // compacting or not.
    // The compaction's work name of older versions too.
    for (const std::string& name : {CompactedWorkName(path), folder_ / "~f8njid.fee"})
      WriteBytes(name, Pattern(4096, true));
    // The second case compacts, and its hourglass call would otherwise still be listed when the
    // third case expects none.
    notify_.calls.clear();
    Close();
    EXPECT_EQ(notify_.Called("ShowHourglassCursor"), c.compacts);
    EXPECT_FALSE(Exists(CompactedWorkName(path)));
    EXPECT_FALSE(Exists(folder_ / "~f8njid.fee"));
    EXPECT_FALSE(IsPlainDatabaseFile(path));
    Open();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(Select("select DBMaintCount from Options", {"DBMaintCount"}), (TextRows{{c.after}}));
    // This close counts down too, but the next round overwrites both values.
    Close();
  }
}

TEST_F(OpenCloseTest, AFailedCompactionStillEncryptsAndReportsTheError) {
  std::string path = NewDatabase("Home.qxdb");
  Open();
  ASSERT_TRUE(Connected());
  Exec("update Options set DBMaintCount = 0");
  dm_->qryOptions->Close();
  dm_->qryOptions->Open();
  AddGroup("Bank");
  // A folder where the compacted copy must go.
  ASSERT_TRUE(CreateDirectoryA(CompactedWorkName(path).c_str(), nullptr));
  // Set by hand so that the check for false below shows the close cleared it even though it threw.
  state_.DatabaseModified = true;
  // The error comes out only after the rest of the close is done: the checks below find the file
  // encrypted and the UI shut down.
  EXPECT_ANY_THROW(Close());
  EXPECT_FALSE(Connected());
  EXPECT_FALSE(IsPlainDatabaseFile(path));
  EXPECT_TRUE(notify_.Called("DisableDatabaseUI"));
  EXPECT_TRUE(notify_.Called("HideAccountsView"));
  EXPECT_FALSE(state_.DatabaseModified);
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Count("select count(*) as n from Groups where Name = 'Bank'"), 1);
}

TEST_F(OpenCloseTest, APendingEditIsPostedAndThePositionsAreWritten) {
  NewDatabase("Home.qxdb");
  Open();
  ASSERT_TRUE(Connected());
  int group = AddGroup("Bank");
  int account = AddAccount("Savings");
  EditAccount(account);
  // The edit is left unposted on purpose. The value can reach the file only if the close posts it.
  dm_->qryPasswordsPassword->SetAsString("pending");
  notify_.focusedGroup = group;
  notify_.focusedExpanded = true;
  Close();
  EXPECT_EQ(Ini("Options", "lastnode"), std::to_string(group));
  EXPECT_EQ(Ini("Options", "lastnodestate"), "1");
  EXPECT_EQ(Ini("Options", "lastgridrow"), std::to_string(account));
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Select("select Password from Passwords", {"Password"}), (TextRows{{"pending"}}));
  // lastnode reads False: nothing is written.
  SetIni("Options", "lastnode", "0");
  // Setting lastnode to 0 switches off the grid row as well. 77 is a marker that a written row
  // number would replace.
  SetIni("Options", "lastgridrow", "77");
  Close();
  EXPECT_EQ(Ini("Options", "lastgridrow"), "77");
}

TEST_F(OpenCloseTest, APlainFileOfAnotherNameBecomesQxdbUnlessTheNameIsTaken) {
  std::string plain = NewDatabase("Old.mdb");
  std::string target = folder_ / "Old.qxdb";
  // Taken: refused with a message, both files as they were.
  WriteBytes(target, Pattern(300));
  TBytes before = ReadBytes(plain);
  Open();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(ReadBytes(plain), before);
  EXPECT_EQ(ReadBytes(target), Pattern(300));
  // A refused rename must leave the path on the old file, so that the next open tries the same one
  // again.
  EXPECT_EQ(std::string(GetDatabasePath()), plain);
  EXPECT_EQ(notify_.Named("ShowInfo").size(), 1u);
  EXPECT_EQ(notify_.Named("WriteAccessLog"), Calls{"WriteAccessLog(failed)"});

  ASSERT_TRUE(DeleteFileA(target.c_str()));
  notify_.calls.clear();
  Open();
  ASSERT_TRUE(Connected());
  // After the rename the path follows the file, and the close below encrypts it under the new
  // name.
  EXPECT_EQ(std::string(GetDatabasePath()), target);
  EXPECT_FALSE(Exists(plain));
  Close();
  EXPECT_FALSE(IsPlainDatabaseFile(target));
  EXPECT_TRUE(DatabasePathExists());
}

TEST_F(OpenCloseTest, AWrongPasswordOnAPlainFileLeavesItUntouched) {
  std::string plain = NewDatabase("Old.mdb");
  TBytes before = ReadBytes(plain);
  Open("wrong");
  EXPECT_FALSE(Connected());
  EXPECT_EQ(ReadBytes(plain), before);
  // The password has to be accepted before the file gets its new name.
  EXPECT_FALSE(Exists(folder_ / "Old.qxdb"));
  EXPECT_EQ(notify_.Named("WriteAccessLog"), Calls{"WriteAccessLog(failed)"});
}

TEST_F(OpenCloseTest, AnErrorWhileOpeningTheQueriesPutsTheEncryptedFileBack) {
  std::string path = NewDatabase("Home.qxdb");
  Open();
  ASSERT_TRUE(Connected());
  {
    // A column the options query needs is gone.
    dm_->qryOptions->Close();
    // The inner block releases these DAO objects before Close runs. The table definition goes
    // first, then the database it came from.
    Owned<DAODatabase> db(Create<DAODatabase>(dm_->DB->Handle(), nullptr));
    Owned<DAOTableDef> options(db->GetTableDefs()->GetItem("Options"));
    options->GetFields()->Delete("promptpassword");
  }
  Close();
  TBytes encrypted = ReadBytes(path);
  ASSERT_FALSE(IsPlainDatabaseFile(path));
  notify_.calls.clear();
  Open();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(ReadBytes(path), encrypted);
  EXPECT_FALSE(Exists(KeptEncryptedName(path)));
  // The password was right, so the log says success even though the open fails later, at the
  // queries.
  EXPECT_EQ(notify_.Named("WriteAccessLog"), Calls{"WriteAccessLog(success)"});
  EXPECT_TRUE(notify_.Called("DisableDatabaseUI"));
  // The editors were already enabled when the query failed, so the open has to disable them again.
  EXPECT_EQ(notify_.Named("EnableAccountEditors"),
            (Calls{"EnableAccountEditors(true)", "EnableAccountEditors(false)"}));
}

TEST_F(OpenCloseTest, CloseWithoutAnOpenDatabaseDoesNothing) {
  std::string path = NewDatabase("Home.qxdb");
  TBytes plain = ReadBytes(path);
  // Close gets a data module with no open database, and the file must stay plain.
  MakeModule();
  notify_.calls.clear();
  Close();
  EXPECT_EQ(ReadBytes(path), plain);
  EXPECT_TRUE(notify_.calls.empty());
}

}  // namespace
