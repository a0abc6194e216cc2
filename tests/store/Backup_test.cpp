#include "Backup.h"

#include "DatabasePath.h"
#include "EncryptedFile.h"
#include "FormatSettings.h"
#include "StoreFileFixture.h"

namespace {

// Sets the last-write time to Day at Hour (local time).
void SetModified(const std::string& name, TDateTime day, int hour) {
  int y, m, d;
  DecodeDate(day, y, m, d);
  SYSTEMTIME st{};
  st.wYear = WORD(y);
  st.wMonth = WORD(m);
  st.wDay = WORD(d);
  st.wHour = WORD(hour);
  FILETIME local, utc;
  SystemTimeToFileTime(&st, &local);
  LocalFileTimeToFileTime(&local, &utc);
  HANDLE h = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, nullptr, &utc);
  CloseHandle(h);
}

TEST(BackupName, DateDigitsFollowTheSystemDateOrder) {
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"M/d/yyyy", "C:\\bk\\Home_qxbak_030525.qxdb"},
      {"mm/dd/yy", "C:\\bk\\Home_qxbak_030525.qxdb"},
      {"dd.MM.yyyy", "C:\\bk\\Home_qxbak_050325.qxdb"},
      {"yyyy-MM-dd", "C:\\bk\\Home_qxbak_050325.qxdb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BackupFileName("C:\\bk", "D:\\data\\Home.qxdb", EncodeDate(2025, 3, 5), c.format),
              c.expected)
        << c.format;
  EXPECT_EQ(BackupFileName("C:\\bk\\", "Home.old.qxdb", EncodeDate(2031, 12, 1), "d/M/yyyy"),
            "C:\\bk\\Home.old_qxbak_011231.qxdb");
}

class BackupTest : public StoreFileTest {
 protected:
  void SetUp() override {
    StoreFileTest::SetUp();
    SetIni("Backup", "mode", "1");
    // The close backs up the database once it is encrypted again.
    EncryptDatabaseFile("master", path_, state_.ProgramDir);
  }
  std::string Today(const std::string& Folder) {
    return BackupFileName(Folder, path_, Date(), FormatSettings().ShortDateFormat);
  }
};

TEST_F(BackupTest, OnePerDayInTheDefaultFolderCreatedOnFirstUse) {
  SetIni("Backup", "Confirmation", "1");
  std::string folder = Work("Backup");
  ASSERT_FALSE(Exists(folder));
  BackupDatabase(state_, notify_);
  std::string backup = Today(folder);
  TBytes first = ReadBytes(path_);
  EXPECT_EQ(ReadBytes(backup), first);
  EXPECT_EQ(notify_.Named("ShowInfo"),
            std::vector<std::string>{"ShowInfo(File Backed Up successfully!)"});
  EXPECT_EQ(notify_.Named("PruneBackups"),
            std::vector<std::string>{"PruneBackups(" + folder + ")"});
  // The first close of the day wins.
  WriteBytes(path_, Pattern(4096, true));
  BackupDatabase(state_, notify_);
  EXPECT_EQ(ReadBytes(backup), first);
}

TEST_F(BackupTest, PruningByAgeKeepsFilesWithoutTheBackupMark) {
  std::string folder = folder_ / "bk";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  SetIni("Backup", "dir", folder);
  const std::string own = folder + "\\" + ChangeFileExt(ExtractFileName(path_), "").c_str();
  // Six newer copies and today's: the old ones are not among the newest seven.
  for (int day = 1; day <= 6; ++day) {
    std::string newer = own + "_qxbak_1001" + std::to_string(10 + day) + ".qxdb";
    WriteBytes(newer, Pattern(10));
    SetModified(newer, Date() - day, 12);
  }
  for (const char* days : {"7", "-3", "0"}) {
    SCOPED_TRACE(days);
    SetIni("Backup", "Days", days);
    std::string old = own + "_qxbak_010101.qxdb";
    std::string recent = own + "_qxbak_020202.qxdb";
    std::string other = folder + "\\Other.qxdb";
    std::string othersCopy = folder + "\\Home_qxbak_010101.qxdb";
    for (const std::string& f : {old, recent, other, othersCopy}) WriteBytes(f, Pattern(10));
    SetModified(old, Date() - 8, 12);
    SetModified(recent, Date() - 7, 12);
    SetModified(other, Date() - 30, 12);
    SetModified(othersCopy, Date() - 30, 12);
    BackupDatabase(state_, notify_);
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(recent));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(Exists(othersCopy));
    EXPECT_TRUE(Exists(Today(folder)));
  }
  EXPECT_FALSE(notify_.Called("ShowInfo"));
}

// After an absence longer than the days set every copy is old: the newest of
// the database stay, as many as the days, whatever their age. Another
// database's copies are its own close's to prune.
TEST_F(BackupTest, AnAbsenceKeepsTheNewestCopiesOfEachDatabase) {
  std::string folder = Work("Backup");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  SetIni("Backup", "Days", "3");
  const std::string name = ChangeFileExt(ExtractFileName(path_), "");
  const std::string upper = UpperCase(name);
  struct Copy {
    std::string name;
    int age;  // days
    bool stays;
  } copies[] = {
      {name + "_qxbak_010101.qxdb", 20, false},
      {name + "_qxbak_020101.qxdb", 19, false},
      {upper + "_qxbak_030101.qxdb", 18, true},
      {name + "_qxbak_040101.qxdb", 17, true},
      {"Work_qxbak_010101.qxdb", 30, true},
      {"Work_qxbak_020101.qxdb", 29, true},
      {"Work.qxdb", 40, true},
  };
  for (const Copy& c : copies) {
    WriteBytes(folder + "\\" + c.name, Pattern(10));
    SetModified(folder + "\\" + c.name, Date() - c.age, 12);
  }
  BackupDatabase(state_, notify_);
  ASSERT_TRUE(Exists(Today(folder)));
  for (const Copy& c : copies) EXPECT_EQ(Exists(folder + "\\" + c.name), c.stays) << c.name;

  // The newest are the database's own, newest first, in any letter case.
  EXPECT_EQ(NewestBackups(folder, path_, 2),
            (std::vector<AnsiString>{ExtractFileName(Today(folder)), copies[3].name}));
  EXPECT_EQ(NewestBackups(folder, folder_ / "Work.qxdb", 1),
            std::vector<AnsiString>{"Work_qxbak_020101.qxdb"});
}

// Only the names the backup writes for the database are its backups.
TEST(BackupName, OnlyTheDatabasesOwnDatedNamesAreItsBackups) {
  const struct Case {
    const char* name;
    bool backup;
  } cases[] = {
      {"Home_qxbak_030525.qxdb", true},      {"HOME_QXBAK_030525.QXDB", true},
      {"Home_qxbak_keep.qxdb", false},       {"Home_qxbak_03052.qxdb", false},
      {"Home_qxbak_0305255.qxdb", false},    {"Home_qxbak_03052x.qxdb", false},
      {"Home_qxbak_030525.qxdb.txt", false}, {"Home_qxbak_030525.pdb", false},
      {"x_qxbak_123456.qxdb", false},        {"My Home_qxbak_030525.qxdb", false},
      {"Home2_qxbak_030525.qxdb", false},    {"Home.qxdb", false},
      {"Home_qxbak_.qxdb", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsBackupOf(c.name, "D:\\data\\Home.qxdb"), c.backup) << c.name;
  EXPECT_TRUE(IsBackupOf("Home.old_qxbak_011231.qxdb", "Home.old.qxdb"));
  EXPECT_FALSE(IsBackupOf("Home_qxbak_011231.qxdb", "Home.old.qxdb"));
}

// A copy cut off under today's name (by a kill, in an older version) is no
// backup: the next close writes a whole one.
TEST_F(BackupTest, ACutOffFileUnderTodaysNameIsReplaced) {
  std::string folder = Work("Backup");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  TBytes whole = ReadBytes(path_);
  WriteBytes(Today(folder), TBytes(whole.begin(), whole.begin() + whole.size() / 2));
  BackupDatabase(state_, notify_);
  EXPECT_EQ(whole, ReadBytes(Today(folder)));
  EXPECT_EQ(std::vector<std::string>{ExtractFileName(Today(folder))}, FileNames(folder));
}

// Old backups go only once today's copy is whole: a failed copy leaves them.
TEST_F(BackupTest, AFailedCopyPrunesNothing) {
  // The old copy is of this database and not its newest one once today's is made.
  SetIni("Backup", "Days", "1");
  std::string folder = Work("Backup");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  std::string old =
      folder + "\\" + ChangeFileExt(ExtractFileName(path_), "").c_str() + "_qxbak_010101.qxdb";
  WriteBytes(old, Pattern(10));
  SetModified(old, Date() - 30, 12);
  HANDLE held = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  BackupDatabase(state_, notify_);
  CloseHandle(held);
  EXPECT_EQ(
      notify_.Named("ShowInfo"),
      std::vector<std::string>{"ShowInfo(Error - Source file is in use. It cannot be opened)"});
  EXPECT_FALSE(notify_.Called("PruneBackups"));
  EXPECT_TRUE(Exists(old));
  EXPECT_FALSE(Exists(Today(folder)));

  BackupDatabase(state_, notify_);
  EXPECT_FALSE(Exists(old));
  EXPECT_EQ(ReadBytes(path_), ReadBytes(Today(folder)));
}

TEST_F(BackupTest, AnInvalidFolderIsReportedAndNothingCopied) {
  SetIni("Backup", "dir", folder_ / "missing\\deeper");
  BackupDatabase(state_, notify_);
  EXPECT_EQ(notify_.Named("ShowInfo"),
            std::vector<std::string>{
                "ShowInfo(The backup directory path is invalid. Please specify a valid directory "
                "path in File..Backup Database...)"});
  EXPECT_FALSE(notify_.Called("PruneBackups"));
  EXPECT_FALSE(Exists(folder_ / "missing"));
}

TEST_F(BackupTest, OffMeansNothing) {
  SetIni("Backup", "mode", "0");
  BackupDatabase(state_, notify_);
  EXPECT_TRUE(notify_.calls.empty());
  EXPECT_FALSE(Exists(Work("Backup")));
}

}  // namespace
