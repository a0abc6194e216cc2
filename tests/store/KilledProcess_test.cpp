// The process killed between the steps of opening, closing, compaction, backup
// and an account's post: a child run of this program stops itself at a named
// point, as a kill at that moment would. Afterwards the database opens with the
// right password and holds the old or the new data, whole, and no plain copy of
// it is left in the folders.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>

#include "Backup.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "FormatSettings.h"
#include "FullDisk.h"
#include "NoLinks.h"
#include "OutsideFiles.h"
#include "PlainDatabaseFile.h"
#include "StoreFileFixture.h"
#include "StoreHelpers.h"

namespace {

std::string Env(const char* Name) {
  char value[MAX_PATH] = {};
  GetEnvironmentVariableA(Name, value, MAX_PATH);
  return value;
}

void ExecSql(const AnsiString& Sql) {
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql);
  q->ExecSQL();
  q->Free();
}

// A folder on another volume than the test's: under Wine the root of the
// machine's memory file system, reached through the drive that maps the root.
class TOtherVolumeFolder {
 public:
  TOtherVolumeFolder() {
    const char* base = "Z:\\dev\\shm";
    DWORD attr = GetFileAttributesA(base);
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return;
    path_ = std::string(base) + "\\kl_store_" + std::to_string(GetCurrentProcessId());
    if (!CreateDirectoryA(path_.c_str(), nullptr)) path_.clear();
  }
  ~TOtherVolumeFolder() {
    if (path_.empty()) return;
    for (const std::string& name : FileNames(path_)) {
      std::string full = path_ + "\\" + name;
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(full.c_str());
    }
    RemoveDirectoryA(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A line of what the child did, for its parent to name when the child did
// not do what the case needs: the seams it passed, the messages it showed.
void ChildLog(const std::string& Line) {
  const std::string log = Env("KEYLOOM_CHILD_LOG");
  if (log.empty()) return;
  HANDLE h =
      CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const std::string text = Line + "\n";
  DWORD put = 0;
  WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr);
  CloseHandle(h);
}

}  // namespace

// The child's part: opens the database its parent names, changes it, and closes
// it; KEYLOOM_STORE_SEAM stops it on the way.
TEST(StoreChild, DISABLED_Run) {
  // The disk filled at the point its parent names, where it would be killed
  // otherwise: the step after it ends as on a full disk.
  StoreSeamAction = [](const char* Name) {
    ChildLog(std::string("seam ") + Name);
    if (Env("KEYLOOM_CHILD_FULL_AT") == Name)
      ChildLog(full_disk::FillLeaving(Env("KEYLOOM_CHILD_FULL_DISK"), 0)
                   ? "the disk filled"
                   : "the filler could not be made: error " + std::to_string(GetLastError()));
  };
  TNoLinks noLinks(Env("KEYLOOM_CHILD_NO_LINKS") == "1");
  TStoreState state;
  state.ProgramDir = Env("KEYLOOM_CHILD_PROGRAM");
  state.IniFileName = state.ProgramDir + "qx.ini";
  state.AccessSounds = false;
  TRecordingNotify notify;
  TTestDM* dm = Create<TTestDM>(nullptr, state, notify, "", 96);
  SetDatabasePath(Env("KEYLOOM_CHILD_DB"));
  OpenDatabase(*dm, "master");
  ASSERT_TRUE(dm->DB->Connected());
  ExecSql("insert into Groups (Name, Parent) values ('New', 0)");
  dm->qryGroups->Close();
  dm->qryGroups->Open();
  // A new account: its row and history rows are one post.
  dm->qryPasswords->Append();
  dm->qryPasswordsDescription->SetAsString("Killed");
  dm->qryPasswords->Post();
  // Due for compaction at this close.
  ExecSql("update Options set DBMaintCount = 0");
  dm->qryOptions->Close();
  dm->qryOptions->Open();
  // Another program writes its own file into the open database in place.
  const std::string foreign = Env("KEYLOOM_CHILD_FOREIGN");
  if (!foreign.empty()) {
    ASSERT_TRUE(WriteInPlace(Env("KEYLOOM_CHILD_DB"), outside_files::Content(foreign)));
  }
  // Another program renames the database's whole folder on its volume.
  const std::string folderRename = Env("KEYLOOM_CHILD_RENAME_FOLDER");
  if (const size_t bar = folderRename.find('|'); bar != std::string::npos) {
    ASSERT_TRUE(RenameOverFromOutside(folderRename.substr(0, bar), folderRename.substr(bar + 1)));
  }
  CloseDatabase(*dm);
  for (const std::string& call : notify.calls)
    if (call.rfind("Show", 0) == 0 || call.rfind("Confirm", 0) == 0) ChildLog(call);
  dm->Free();
  RegDeleteKeyA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
  ChildLog("ended");
}

namespace {

class KilledProcessTest : public StoreFileTest {
 protected:
  // The folder holds no work file of the program, no journal and nothing plain.
  void ExpectNoWorkFileNorPlainFileLeft() {
    std::vector<std::string> left;
    for (const std::string& name : FileNames(folder_.Path()))
      if (name.find(".~kl") != std::string::npos || name.find("-wal") != std::string::npos)
        left.push_back(name);
    EXPECT_EQ(std::vector<std::string>{}, left);
    EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));
  }
  // Runs the child until it stops at Seam; its exit code. With FullAt, the
  // disk of the database's folder is filled at that point instead.
  DWORD RunChild(const std::string& Database, const std::string& Seam,
                 const std::string& FullAt = "") {
    SetEnvironmentVariableA("KEYLOOM_CHILD_PROGRAM", state_.ProgramDir.c_str());
    SetEnvironmentVariableA("KEYLOOM_CHILD_DB", Database.c_str());
    SetEnvironmentVariableA("KEYLOOM_STORE_SEAM", Seam.c_str());
    SetEnvironmentVariableA("KEYLOOM_CHILD_FULL_AT", FullAt.empty() ? nullptr : FullAt.c_str());
    SetEnvironmentVariableA("KEYLOOM_CHILD_FULL_DISK", ExtractFilePath(Database).c_str());
    DeleteFileA(ChildLogName().c_str());
    SetEnvironmentVariableA("KEYLOOM_CHILD_LOG", ChildLogName().c_str());
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command =
        std::string("\"") + self +
        "\" --gtest_also_run_disabled_tests --gtest_filter=StoreChild.DISABLED_Run";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    DWORD code = DWORD(-1);
    // Detached: under Wine a child without a window gets a console host process
    // of its own otherwise.
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                       nullptr, &si, &pi)) {
      WaitForSingleObject(pi.hProcess, 120000);
      GetExitCodeProcess(pi.hProcess, &code);
      // The child's own alias, left by the kill.
      RegDeleteKeyA(HKEY_CURRENT_USER,
                    ("Software\\Opus\\DirectAccess\\Configuration\\Aliases\\qxstore" +
                     std::to_string(pi.dwProcessId))
                        .c_str());
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    SetEnvironmentVariableA("KEYLOOM_STORE_SEAM", nullptr);
    return code;
  }
  ~KilledProcessTest() override { DeleteFileA(ChildLogName().c_str()); }
  // What the last child wrote of what it did (its seams, its messages); out of
  // the folder, whose every file a case checks.
  std::string ChildLogName() const {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "kl_child_" + std::to_string(GetCurrentProcessId()) + ".log";
  }
  std::string ChildLogText() const {
    const TBytes bytes = ReadBytes(ChildLogName());
    return std::string(bytes.begin(), bytes.end());
  }

  // Another machine's database Name, under the same master password, with a
  // group "Theirs", encrypted.
  void MakeTheirs(const std::string& Name) {
    CreateStoreDatabase(Name);
    SetDatabasePath(Name);
    Open();
    ASSERT_TRUE(Connected());
    AddGroup("Theirs");
    Close();
  }

  // The copies saved under a name of their own, "Home (saved ...)".
  std::vector<std::string> SavedCopies() {
    std::vector<std::string> saved;
    for (const std::string& name : FileNames(folder_.Path()))
      if (name.find("Home (saved ") == 0) saved.push_back(folder_ / name);
    return saved;
  }

  // The database Name opens with the session's password and holds the
  // child's group and account.
  void ExpectTheSessionIn(const std::string& Name) {
    SetDatabasePath(Name);
    Open();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'New'"));
    EXPECT_EQ(1, Count("select count(*) as n from Passwords where Description = 'Killed'"));
    Close();
  }

  // The files of a folder that hold plain database content.
  static std::vector<std::string> PlainFiles(const std::string& Folder) {
    std::vector<std::string> plain;
    for (const std::string& name : FileNames(Folder)) {
      std::string full = Folder + "\\" + name;
      if (IsPlainDatabaseFile(full) || name.find("-wal") != std::string::npos ||
          name.find("-journal") != std::string::npos ||
          name.find(".~kl-fold") != std::string::npos || name == "~f8njid.fee")
        plain.push_back(name);
    }
    return plain;
  }
};

// The generated table: the child stopped at each step of the open and the
// close (as a kill there would), or run to its end, times each change another
// program makes before the next start, one case a process. The next start and
// its close then leave: every account of the session in the database or in a
// copy that opens with the session's password, every file another program
// wrote byte for byte as it came, no plain file that no message names, and
// each copy a message names as saved a whole encrypted one.
struct TCycleSeam {
  const char* name;            // empty: no stop, the child ends
  int groups, accounts;        // the child's group and account afterwards
  const char* told = nullptr;  // with nothing changed, the next open's one message
  bool linkless = false;       // passed only where the disk takes no links
};
const TCycleSeam kCycleSeams[] = {
    {"decrypted", 0, 0},
    {"open-kept", 0, 0},  // the encrypted file kept beside it
    {"open-replaced", 0, 0},
    // The session's bytes written, encrypted, under their work name.
    {"open-base-written", 0, 0,
     "was cut off earlier and left work files beside it; the database itself is whole. They "
     "were removed (wiped first when they were not encrypted): "},
    {"open-connected", 0, 0},
    {"account-posted", 1, 0},  // the group was committed before
    {"close-checked", 1, 1},
    // The journal copied under its second name's (the disk took no link).
    {"close-fold-copy-written", 1, 1, nullptr, true},
    {"close-folding", 1, 1},
    {"close-disconnected", 1, 1},
    {"close-folded", 1, 1},        // what the fold left, in the record
    {"close-base-removed", 1, 1},  // the file encrypted, the base and the journal gone
    {"compacted", 1, 1},
    {"encrypted", 1, 1},
    {"copy:backup", 1, 1},  // the day's backup
    {"", 1, 1},
};

enum class TOutside {
  None,
  TheirsEncryptedWrittenIn,
  TheirsPlainWrittenIn,
  PartialWrite,
  RenamedInTheFolder,
  RenamedWithoutTheExtension,
  MovedIntoASubfolder,
  Removed,
  StaleKept,
  DamagedBase,
  ForeignRecord,
  StaleSavedRecord,
  StaleJournalAside,
  ForeignJournal,
  // The partial write leaving the file shorter or longer: rows of the
  // full-disk column.
  PartialWriteShorter,
  PartialWriteLonger,
  Count
};
const char* const kOutsideNames[] = {"Nothing",
                                     "TheirsEncryptedWrittenIn",
                                     "TheirsPlainWrittenIn",
                                     "PartialWrite",
                                     "RenamedInTheFolder",
                                     "RenamedWithoutTheExtension",
                                     "MovedIntoASubfolder",
                                     "Removed",
                                     "StaleKept",
                                     "DamagedBase",
                                     "ForeignRecord",
                                     "StaleSavedRecord",
                                     "StaleJournalAside",
                                     "ForeignJournal",
                                     "PartialWriteShorter",
                                     "PartialWriteLonger"};
static_assert(std::size(kOutsideNames) == size_t(TOutside::Count));

struct TCycleCase {
  size_t seam;
  TOutside outside;
  bool otherVolume;
  // The disk full at the seam instead of a kill there (the step after it ends
  // on a full disk, and the process goes on to its end).
  bool fullDisk = false;
  // The disk takes no second name of a file (the child's and the next start's
  // links refused).
  bool noLinks = false;
};

// Every seam with every change on the test's volume (the partial write of the
// same size); on another volume the seams with nothing changed.
std::vector<TCycleCase> AllCycleCases() {
  std::vector<TCycleCase> cases;
  for (size_t seam = 0; seam < std::size(kCycleSeams); ++seam) {
    if (kCycleSeams[seam].linkless) continue;
    for (int outside = 0; outside < int(TOutside::PartialWriteShorter); ++outside)
      cases.push_back({seam, TOutside(outside), false});
    cases.push_back({seam, TOutside::None, true});
  }
  return cases;
}

// The full-disk column: each seam at which a step can find the disk full, with
// each change another program makes before the next start.
std::vector<TCycleCase> FullDiskCycleCases() {
  std::vector<TCycleCase> cases;
  for (size_t seam = 0; seam < std::size(kCycleSeams); ++seam)
    if (*kCycleSeams[seam].name && !kCycleSeams[seam].linkless)
      for (int outside = 0; outside < int(TOutside::Count); ++outside)
        cases.push_back({seam, TOutside(outside), false, true});
  return cases;
}

// On a disk that takes no links: each seam of the close from the journal's
// second name to the encryption, with nothing changed and with each change
// that leaves only the journal's second name and the base holding the session.
std::vector<TCycleCase> NoLinkCycleCases() {
  std::vector<TCycleCase> cases;
  const std::string from = "close-checked", to = "encrypted";
  bool in = false;
  for (size_t seam = 0; seam < std::size(kCycleSeams); ++seam) {
    in = in || kCycleSeams[seam].name == from;
    if (!in) continue;
    for (TOutside outside :
         {TOutside::None, TOutside::TheirsEncryptedWrittenIn, TOutside::TheirsPlainWrittenIn,
          TOutside::PartialWrite, TOutside::RenamedInTheFolder, TOutside::Removed})
      cases.push_back({seam, outside, false, false, true});
    if (kCycleSeams[seam].name == to) break;
  }
  return cases;
}

std::string CycleCaseName(const ::testing::TestParamInfo<TCycleCase>& Info) {
  std::string seam = *kCycleSeams[Info.param.seam].name ? kCycleSeams[Info.param.seam].name : "end";
  for (char& c : seam)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return seam + "_" + kOutsideNames[int(Info.param.outside)] +
         (Info.param.otherVolume ? "_OtherVolume" : "") + (Info.param.fullDisk ? "_FullDisk" : "") +
         (Info.param.noLinks ? "_NoLinks" : "");
}

class KilledCycleTest : public KilledProcessTest, public ::testing::WithParamInterface<TCycleCase> {
 protected:
  void RunCycle(const TCycleCase& c);
  // The files of Folder and of the folders in it.
  static std::vector<std::string> FilesBelow(const std::string& Folder) {
    std::vector<std::string> files;
    for (const std::string& name : FileNames(Folder)) files.push_back(Folder + "\\" + name);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((Folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return files;
    do
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && entry.cFileName[0] != '.')
        for (const std::string& name : FileNames(Folder + "\\" + entry.cFileName))
          files.push_back(Folder + "\\" + entry.cFileName + "\\" + name);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    return files;
  }
};

// A case of the table: the child stopped at the seam, or the disk full there;
// the outside change; the next start and its close; the four checks.
void KilledCycleTest::RunCycle(const TCycleCase& c) {
  const TCycleSeam& s = kCycleSeams[c.seam];
  TNoLinks noLinks(c.noLinks);
  SetEnvironmentVariableA("KEYLOOM_CHILD_NO_LINKS", c.noLinks ? "1" : nullptr);
  TOtherVolumeFolder other;
  if (c.otherVolume && other.Path().empty()) {
    // Only under Wine is the root of another file system at hand.
    std::printf("no folder on another volume here: this case is not run\n");
    return;
  }
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const std::string folder = c.fullDisk      ? full_disk::Folder()
                             : c.otherVolume ? other.Path()
                                             : folder_.Path();
  ASSERT_FALSE(folder.empty()) << "KEYLOOM_FULL_DISK names no folder";
  if (c.fullDisk) {
    // What the case before left on the small disk.
    for (const std::string& name : FilesBelow(folder)) {
      SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(name.c_str());
    }
    RemoveDirectoryA((folder + "\\Moved").c_str());
  }
  const std::string db = folder + "\\Home.qxdb", base = db + ".~kl-base";
  // Another machine's database under the same master password, closed and
  // open: made once a process, the same for every case.
  static TBytes theirsEncrypted, theirsPlain;
  if (theirsEncrypted.empty()) {
    const std::string theirsName = folder_ / "Theirs.qxdb";
    MakeTheirs(theirsName);
    theirsEncrypted = ReadBytes(theirsName);
    DecryptDatabaseFile("master", theirsName, state_.ProgramDir);
    theirsPlain = ReadBytes(theirsName);
    ASSERT_TRUE(DeleteFileA(theirsName.c_str()));
  }
  SetIni("Backup", "mode", "1");
  const std::string backups = Work("Backup");
  for (const std::string& name : FileNames(backups)) DeleteFileA((backups + "\\" + name).c_str());
  const std::string today = ExtractFileName(
      BackupFileName(backups, "Home.qxdb", ::Date(), FormatSettings().ShortDateFormat));
  CreateStoreDatabase(db);
  EncryptDatabaseFile("master", db, state_.ProgramDir);
  const std::string older = folder + "\\Home (older).qxdb";
  ASSERT_TRUE(CopyFileA(db.c_str(), older.c_str(), FALSE));

  const std::string seam = std::string(s.name) == "copy:backup" ? "copy:" + today : s.name;
  if (c.fullDisk) {
    // The child goes on to its end, whatever the full disk stopped; then
    // there is room again.
    const DWORD code = RunChild(db, "", seam);
    const std::string filler = full_disk::FillerIn(folder);
    EXPECT_TRUE(Exists(filler)) << "the disk was not filled there; the child ended with " << code
                                << " after:\n"
                                << ChildLogText();
    ASSERT_TRUE(DeleteFileA(filler.c_str()) || !Exists(filler));
  } else {
    EXPECT_EQ(seam.empty() ? 0u : 3u, RunChild(db, seam)) << "the child did not stop there";
  }
  // Whatever the kill left: the database is whole, in one of its two forms.
  EXPECT_TRUE(IsWholeEncryptedFile(db) || IsWholePlainDatabaseFile(db));
  for (const std::string& name : FileNames(backups))
    EXPECT_TRUE(IsWholeEncryptedFile(backups + "\\" + name)) << name;

  // What another program does now; the files it writes, as they came.
  std::map<std::string, TBytes> came = {{older, ReadBytes(older)}};
  auto write = [&](const std::string& Name, const TBytes& Bytes) {
    WriteBytes(Name, Bytes);
    came[Name] = Bytes;
  };
  bool sessionLost = false;  // the change itself destroyed the session's changes
  // Once the journal is folded, the close's compacted or encrypted copy holds
  // the session beside the file until it takes the file's place, and the base
  // with the journal's second name until the file is encrypted. After a kill
  // only the file the close encrypted holds it alone; on a full disk the close
  // may have made room by removing the base.
  const bool workCopy = Exists(db + ".~kl-compact") || Exists(db + ".~kl-enc");
  const std::string seamName = s.name;
  const bool aloneInTheFile =
      c.fullDisk
          ? !((Exists(db + "-wal") || Exists(db + ".~kl-fold")) && Exists(base)) && !workCopy
          : seamName == "close-base-removed" || seamName == "copy:backup" || seamName.empty();
  switch (c.outside) {
    case TOutside::None:
    case TOutside::Count:
      break;
    case TOutside::TheirsEncryptedWrittenIn:
    case TOutside::TheirsPlainWrittenIn: {
      sessionLost = aloneInTheFile;
      const TBytes& theirs =
          c.outside == TOutside::TheirsPlainWrittenIn ? theirsPlain : theirsEncrypted;
      ASSERT_TRUE(WriteInPlace(db, theirs));
      came[db] = theirs;
      break;
    }
    case TOutside::PartialWrite:
    case TOutside::PartialWriteShorter:
    case TOutside::PartialWriteLonger: {
      sessionLost = aloneInTheFile;
      TBytes bytes = ReadBytes(db);
      const size_t written = std::min<size_t>(8192, bytes.size() / 2);
      const TBytes pattern = Pattern(written);
      std::copy(pattern.begin(), pattern.end(), bytes.begin());
      // The rest of the file cut short, or grown by what that program added.
      if (c.outside == TOutside::PartialWriteShorter)
        bytes.resize(written + (bytes.size() - written) / 2);
      if (c.outside == TOutside::PartialWriteLonger) {
        const TBytes added = Pattern(16384, false, 5);
        bytes.insert(bytes.end(), added.begin(), added.end());
      }
      ASSERT_TRUE(WriteInPlace(db, bytes));
      came[db] = bytes;
      break;
    }
    case TOutside::RenamedInTheFolder:
      ASSERT_TRUE(MoveFileA(db.c_str(), (folder + "\\Home (conflicted copy).qxdb").c_str()));
      break;
    case TOutside::RenamedWithoutTheExtension:
      ASSERT_TRUE(MoveFileA(db.c_str(), (db + ".sync-conflict-20261216").c_str()));
      break;
    case TOutside::MovedIntoASubfolder:
      ASSERT_TRUE(CreateDirectoryA((folder + "\\Moved").c_str(), nullptr));
      ASSERT_TRUE(MoveFileA(db.c_str(), (folder + "\\Moved\\Home.qxdb").c_str()));
      break;
    case TOutside::Removed:
      sessionLost = aloneInTheFile;
      ASSERT_TRUE(DeleteFileA(db.c_str()));
      break;
    case TOutside::StaleKept:
      write(db + ".~kl-kept", theirsEncrypted);
      break;
    case TOutside::DamagedBase:
      if (Exists(base)) {
        TBytes bytes = ReadBytes(base);
        for (size_t i = 4 + 4096; i < 4 + 4096 + 64 && i < bytes.size(); ++i) bytes[i] ^= 0x5a;
        WriteBytes(base, bytes);
      } else {
        // Nothing of the session's: another program's file under the name.
        write(base, Pattern(4100));
      }
      break;
    case TOutside::ForeignRecord:
      write(db + ".~kl-open", Pattern(300));
      break;
    case TOutside::StaleSavedRecord:
      write(db + ".~kl-saved", TBytes(older.begin(), older.end()));
      break;
    case TOutside::StaleJournalAside:
      write(db + ".~kl-wal", Pattern(4096));
      break;
    case TOutside::ForeignJournal:
      sessionLost = Exists(db + "-wal");
      write(db + "-wal", Pattern(4096));
      break;
  }

  // The next start, and its close. Whatever a step left beside the path
  // makes the start ask for the master password, not for a new database.
  SetDatabasePath(db);
  if (!Exists(db) && (Exists(db + ".~kl-orig") || Exists(db + ".~kl-open"))) {
    EXPECT_TRUE(DatabasePathExists());
  }
  notify_.calls.clear();
  Open();
  const bool connected = Connected();
  if (c.outside == TOutside::None) {
    ASSERT_TRUE(connected) << ::testing::PrintToString(notify_.calls);
  }
  // How far the child got on a full disk, its own messages tell: only the
  // session's changes count below.
  if (c.outside == TOutside::None && !c.fullDisk) {
    if (s.told) {
      const std::vector<std::string> shown = notify_.Named("ShowInfo");
      ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
      EXPECT_NE(shown[0].find(s.told), std::string::npos) << shown[0];
    }
    EXPECT_EQ(s.groups, Count("select count(*) as n from Groups where Name = 'New'"));
    // An account is there with its history, or neither.
    const int accounts = Count("select count(*) as n from Passwords where Description = 'Killed'");
    EXPECT_EQ(s.accounts, accounts);
    EXPECT_EQ(accounts * 2, Count("select count(*) as n from History"));
  }
  if (connected && came.count(GetDatabasePath().c_str())) {
    // Theirs, opened: judged by its content, nothing of the session in it.
    EXPECT_EQ(0, Count("select count(*) as n from Groups where Name = 'New'"));
    EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Theirs'"));
    came.erase(GetDatabasePath().c_str());
  }
  if (connected) Close();
  std::string told;
  for (const std::string& text : notify_.Named("ShowInfo")) told += text + "\n";

  // Every file another program wrote, as it came.
  for (const auto& [name, bytes] : came)
    EXPECT_TRUE(Exists(name) && ReadBytes(name) == bytes) << name << " changed\n" << told;
  // No plain file that no message names.
  std::vector<std::string> everywhere = FilesBelow(folder);
  if (c.otherVolume) {
    const std::vector<std::string> here = FilesBelow(folder_.Path());
    everywhere.insert(everywhere.end(), here.begin(), here.end());
  }
  for (const std::string& name : everywhere)
    if (!came.count(name) &&
        (IsPlainDatabaseFile(name) || name.find("-wal") != std::string::npos ||
         name.find("-journal") != std::string::npos || name.find(".~kl-wal") != std::string::npos ||
         name.find(".~kl-fold") != std::string::npos)) {
      EXPECT_NE(told.find(name), std::string::npos) << name << " left plain, unnamed\n" << told;
    }
  // Each copy said to be saved is whole and encrypted.
  const std::string savedAs = "saved encrypted with the master password as ";
  for (size_t at = told.find(savedAs); at != std::string::npos; at = told.find(savedAs, at + 1)) {
    const size_t end = told.find(".qxdb", at);
    ASSERT_NE(end, std::string::npos) << told;
    const std::string copy = told.substr(at + savedAs.size(), end + 5 - at - savedAs.size());
    EXPECT_TRUE(IsWholeEncryptedFile(copy)) << copy << "\n" << told;
  }
  if (c.outside == TOutside::None) {
    EXPECT_TRUE(IsWholeEncryptedFile(db));
    EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder));
    EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));
  }
  if (c.outside == TOutside::None && !c.fullDisk) {
    std::vector<std::string> beside;
    for (const std::string& name : FileNames(folder))
      if (name != "qx.ini" && name != "Home (older).qxdb") beside.push_back(name);
    EXPECT_EQ(std::vector<std::string>{"Home.qxdb"}, beside);
    // The close after the kill made the day's whole backup.
    EXPECT_EQ(std::vector<std::string>{today}, FileNames(backups));
    EXPECT_TRUE(IsWholeEncryptedFile(backups + "\\" + today));
  }
  // Opened to look into them, the files are not backed up.
  SetIni("Backup", "mode", "0");
  // The session's group is in a database that opens with its password (a
  // start that opened nothing keeps the session's files, named).
  if (!connected) {
    for (const std::string& name : {base, db + ".~kl-wal", db + "-wal"})
      if (Exists(name)) {
        EXPECT_NE(told.find(name), std::string::npos) << name << " kept, unnamed\n" << told;
      }
    // Silent only where there is nothing to open and nothing left.
    if (Exists(db) || Exists(base) || Exists(db + "-wal")) {
      EXPECT_FALSE(told.empty()) << "refused without a word";
    }
  } else if (s.groups && !sessionLost) {
    int found = 0;
    for (const std::string& name : FilesBelow(folder)) {
      if (came.count(name) || !(IsWholeEncryptedFile(name) || IsWholePlainDatabaseFile(name)))
        continue;
      SetDatabasePath(name);
      Open();
      if (Connected()) {
        found += Count("select count(*) as n from Groups where Name = 'New'");
        Close();
      }
    }
    EXPECT_GE(found, 1) << "the session is in no database\n" << told;
  }
}

TEST_P(KilledCycleTest, TheNextStartKeepsTheSessionAndWhatOthersWrote) { RunCycle(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Generated, KilledCycleTest, ::testing::ValuesIn(AllCycleCases()),
                         CycleCaseName);
INSTANTIATE_TEST_SUITE_P(NoLinks, KilledCycleTest, ::testing::ValuesIn(NoLinkCycleCases()),
                         CycleCaseName);

// The full-disk column, on the small disk full-disk.sh mounts.
class FullDiskCycleTest : public KilledCycleTest {};

TEST_P(FullDiskCycleTest, DISABLED_TheNextStartWithRoomKeepsTheSessionAndWhatOthersWrote) {
  RunCycle(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Generated, FullDiskCycleTest, ::testing::ValuesIn(FullDiskCycleCases()),
                         CycleCaseName);

// Another program wrote its own file (another machine's copy of the database,
// under the same master password) into the open database, and the close that
// saves the session under a name of its own is killed at each of its steps:
// the other program's file is as it came, and the next open finishes what the
// close began, says so, and leaves the session in one encrypted file of its
// own and nothing plain or under the program's mark.
// The database's whole folder renamed on its volume while it is open, then
// the process killed in its close: the record, the base and the journal went
// with the folder, and nothing at the old path tells where. The next start
// finds no database at the path (the program then asks for one, as at its
// first start) and touches nothing in the renamed folder; opened from there,
// the database has the session's changes and closes encrypted.
TEST_F(KilledProcessTest, AFolderRenamedWhileOpenThenAKillLeavesItsFilesAsTheyAre) {
  if (UnixNameOf(folder_.Path()).empty())
    GTEST_SKIP() << "no system outside Wine to move files with";
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const std::string stick = folder_ / "Stick", moved = folder_ / "Stick again";
  const std::string db = stick + "\\Home.qxdb", there = moved + "\\Home.qxdb";
  ASSERT_TRUE(CreateDirectoryA(stick.c_str(), nullptr));
  CreateStoreDatabase(db);
  EncryptDatabaseFile("master", db, state_.ProgramDir);
  SetEnvironmentVariableA("KEYLOOM_CHILD_RENAME_FOLDER", (stick + "|" + moved).c_str());
  const DWORD code = RunChild(db, "close-checked");
  SetEnvironmentVariableA("KEYLOOM_CHILD_RENAME_FOLDER", nullptr);
  ASSERT_EQ(3u, code) << ChildLogText();
  ASSERT_FALSE(Exists(stick));
  std::map<std::string, TBytes> left;
  for (const std::string& name : FileNames(moved)) left[name] = ReadBytes(moved + "\\" + name);
  EXPECT_TRUE(IsWholePlainDatabaseFile(there));
  EXPECT_TRUE(left.count("Home.qxdb-wal") && left.count("Home.qxdb.~kl-open"))
      << ::testing::PrintToString(FileNames(moved));

  SetDatabasePath(db);
  EXPECT_FALSE(DatabasePathExists());
  notify_.calls.clear();
  Open();
  EXPECT_FALSE(Connected());
  std::string told;
  for (const std::string& call : notify_.calls) told += call + "\n";
  for (const auto& [name, bytes] : left)
    EXPECT_TRUE(Exists(moved + "\\" + name) && ReadBytes(moved + "\\" + name) == bytes)
        << name << " changed\n"
        << told;
  EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));

  SetDatabasePath(there);
  notify_.calls.clear();
  Open();
  ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'New'"));
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(there));
  EXPECT_EQ(std::vector<std::string>{"Home.qxdb"}, FileNames(moved)) << told;
}

TEST_F(KilledProcessTest, AKillWhileTheSessionIsSavedAsideLosesNothing) {
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const std::string db = folder_ / "Home.qxdb";
  const std::string theirs = folder_ / "Theirs.qxdb";
  const char* const cutOff =
      "was cut off after another program changed, replaced or removed the file. The database, "
      "with the changes made since it was opened, is now saved encrypted with the master "
      "password as ";
  enum TWhen {
    AtTheClose,      // their file written in before the close, killed at the close
    AfterTheKill,    // written in after the session was killed
    JournalTooGone,  // the same, and the session's journal gone with the old file
    AtTheNextStart,  // written in after the kill, and the start that saves it killed
  };
  struct Seam {
    const char* name;
    const char* told;    // what the next open says
    bool saved;          // the session is kept
    bool plain = false;  // the other machine's database is open there (plain)
    TWhen when = AtTheClose;
    int groups = 1, accounts = 1;  // the session's group and account in the copy saved
  } table[] = {
      // The close knew the file changed, nothing of the saving was written
      // yet: the session is on the disk since the open, and is saved from it;
      // nothing of it is mixed into the other program's file.
      {"close-checked", cutOff, true},
      {"close-checked", cutOff, true, true},
      {"close-base-kept", cutOff, true},
      {"close-disconnected", cutOff, true},
      {"close-journal-aside",
       "was cut off while it saved the database under a name of its own (another program had "
       "changed the file). The database, with the changes made since it was opened, is now "
       "saved encrypted with the master password as ",
       true},
      // The copy whole, nothing removed yet: that copy is the one.
      {"close-copy-saved",
       "was cut off while it saved the database under a name of its own (another program had "
       "changed the file). The database, with the changes made since it was opened, is now "
       "saved encrypted with the master password as ",
       true},
      {"close-saved",
       "was cut off while it saved the database under a name of its own (another program had "
       "changed the file). The journal it left, ",
       true},
      // Killed as the engine was about to fold the journal into the file, and
      // another machine's database copied over it before the next start: the
      // journal is the session's, never folded into theirs.
      {"close-folding", cutOff, true, false, AfterTheKill},
      {"close-folding", cutOff, true, true, AfterTheKill},
      // Killed during the session; another program wrote into the file
      // before the next start.
      {"account-posted", cutOff, true, false, AfterTheKill, 1, 0},
      {"account-posted", cutOff, true, true, AfterTheKill, 1, 0},
      // The journal went too: the database as the open left it is saved.
      {"account-posted",
       "was cut off after another program changed, replaced or removed the file. No journal of "
       "it was left: the database as it was when it was opened is now saved encrypted with the "
       "master password as ",
       true, false, JournalTooGone, 0, 0},
      // The start that saves the session cut off at each of its steps: the
      // next start says that start was cut off, not a close.
      {"open-journal-aside",
       "An attempt to open the database {db} was cut off while it saved under a name of its own "
       "the session that had been cut off before (another program had changed, replaced or "
       "removed the file). The database, with the changes made since it was opened, is now "
       "saved encrypted with the master password as ",
       true, false, AtTheNextStart, 1, 0},
      {"open-session-saved",
       "An attempt to open the database {db} was cut off while it saved under a name of its own "
       "the session that had been cut off before (another program had changed, replaced or "
       "removed the file). The database, with the changes made since it was opened, is now "
       "saved encrypted with the master password as ",
       true, false, AtTheNextStart, 1, 0},
      {"open-saved",
       "An attempt to open the database {db} was cut off while it saved under a name of its own "
       "the session that had been cut off before (another program had changed, replaced or "
       "removed the file). The journal it left, ",
       true, false, AtTheNextStart, 1, 0},
  };
  for (const Seam& s : table) {
    SCOPED_TRACE(std::string(s.name) + (s.plain ? ", their database plain" : "") +
                 (s.when == AtTheClose ? "" : ", their file written in after the kill"));
    for (const std::string& name : FileNames(folder_.Path()))
      if (name != "qx.ini") DeleteFileA((folder_ / name).c_str());
    CreateStoreDatabase(db);
    MakeTheirs(theirs);
    if (s.plain) {
      DecryptDatabaseFile("master", theirs, state_.ProgramDir);
    }
    const TBytes brought = ReadBytes(theirs);
    EncryptDatabaseFile("master", db, state_.ProgramDir);
    if (s.when == AtTheClose) SetEnvironmentVariableA("KEYLOOM_CHILD_FOREIGN", theirs.c_str());
    EXPECT_EQ(3u, RunChild(db, s.when == AtTheNextStart ? "account-posted" : s.name))
        << "the child did not stop there";
    SetEnvironmentVariableA("KEYLOOM_CHILD_FOREIGN", nullptr);
    if (s.when != AtTheClose) {
      ASSERT_TRUE(WriteInPlace(db, brought));
      if (s.when == JournalTooGone) {
        ASSERT_TRUE(DeleteFileA((db + "-wal").c_str()));
      }
    }
    if (s.when == AtTheNextStart) {
      EXPECT_EQ(3u, RunChild(db, s.name)) << "the start did not stop there";
    }
    EXPECT_EQ(brought, ReadBytes(db));
    DeleteFileA(theirs.c_str());  // what the other program copied from
    // Once moved aside, the journal is under the program's mark until the
    // next start.
    const std::string seam = s.name;
    if (seam == "close-journal-aside" || seam == "close-copy-saved" || seam == "close-saved") {
      EXPECT_TRUE(Exists(db + ".~kl-wal"));
    }

    // The next start finishes the saving, or wipes what is no more needed,
    // and says which.
    SetDatabasePath(db);
    notify_.calls.clear();
    Open();
    ASSERT_TRUE(Connected());
    const std::vector<std::string> shown = notify_.Named("ShowInfo");
    ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
    std::string told = s.told;
    if (const size_t at = told.find("{db}"); at != std::string::npos) told.replace(at, 4, db);
    EXPECT_NE(shown[0].find(told), std::string::npos) << shown[0];
    EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Theirs'"));
    // Nothing of the session mixed into their file.
    EXPECT_EQ(0, Count("select count(*) as n from Groups where Name = 'New'"));
    Close();
    std::vector<std::string> saved, left;
    for (const std::string& name : FileNames(folder_.Path()))
      if (name.find("Home (saved ") == 0)
        saved.push_back(folder_ / name);
      else if (name.find(".~kl") != std::string::npos || name.find("-wal") != std::string::npos)
        left.push_back(name);
    EXPECT_EQ(std::vector<std::string>{}, left);
    EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));
    if (!s.saved) {
      EXPECT_EQ(std::vector<std::string>{}, saved);
      continue;
    }
    ASSERT_EQ(1u, saved.size()) << ::testing::PrintToString(FileNames(folder_.Path()));
    if (std::string(s.told).find("is now saved") != std::string::npos) {
      EXPECT_NE(shown[0].find(saved[0]), std::string::npos) << shown[0];
    }
    EXPECT_TRUE(IsWholeEncryptedFile(saved[0]));
    // The session is in the saved copy.
    SetDatabasePath(saved[0]);
    Open();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(s.groups, Count("select count(*) as n from Groups where Name = 'New'"));
    EXPECT_EQ(s.accounts,
              Count("select count(*) as n from Passwords where Description = 'Killed'"));
    EXPECT_EQ(0, Count("select count(*) as n from Groups where Name = 'Theirs'"));
    Close();
    EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));
  }
}

// A file under the name the close sets the session's journal aside with, which
// no record proves (another program's, or one a start named and left), and
// another program writes into the open database: the close that saves the
// session aside, run to its end or killed at each of its steps, never takes
// that file for the session's journal nor writes over it. The session ends in
// one saved copy; the file stays as it came, named.
TEST_F(KilledProcessTest, AFileUnderTheJournalsAsideNameIsNeitherTakenNorReplaced) {
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const std::string db = folder_ / "Home.qxdb";
  const std::string theirs = folder_ / "Theirs.qxdb";
  const std::string aside = db + ".~kl-wal";
  const TBytes stale = Pattern(4096);
  for (const char* seam : {"", "close-journal-aside", "close-copy-saved", "close-saved"}) {
    SCOPED_TRACE(*seam ? seam : "the close run to its end");
    for (const std::string& name : FileNames(folder_.Path()))
      if (name != "qx.ini") DeleteFileA((folder_ / name).c_str());
    MakeTheirs(theirs);
    CreateStoreDatabase(db);
    EncryptDatabaseFile("master", db, state_.ProgramDir);
    WriteBytes(aside, stale);
    SetEnvironmentVariableA("KEYLOOM_CHILD_FOREIGN", theirs.c_str());
    EXPECT_EQ(*seam ? 3u : 0u, RunChild(db, seam)) << "the child did not stop there";
    SetEnvironmentVariableA("KEYLOOM_CHILD_FOREIGN", nullptr);
    const TBytes brought = ReadBytes(theirs);
    EXPECT_EQ(brought, ReadBytes(db));
    EXPECT_EQ(stale, ReadBytes(aside));

    SetDatabasePath(db);
    notify_.calls.clear();
    Open();
    ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
    EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Theirs'"));
    Close();
    std::string told;
    for (const std::string& text : notify_.Named("ShowInfo")) told += text + "\n";
    EXPECT_EQ(stale, ReadBytes(aside)) << told;
    EXPECT_NE(told.find("The file " + aside + " beside the database " + db), std::string::npos)
        << told;
    const std::vector<std::string> saved = SavedCopies();
    ASSERT_EQ(1u, saved.size()) << ::testing::PrintToString(FileNames(folder_.Path())) << told;
    ExpectTheSessionIn(saved[0]);
    EXPECT_FALSE(Exists(db + "-wal"));
    EXPECT_FALSE(Exists(db + ".~kl-base"));
    EXPECT_FALSE(Exists(db + ".~kl-open"));
  }
}

// A session killed, and another machine's database, under another master
// password, written into the file before the next start: a start with that
// other password cannot save the session, keeps what it left, says so and
// opens nothing (an open would write its own session's files over them); the
// start with the session's password saves it; the other machine's database
// then opens with its own password as ever.
TEST_F(KilledProcessTest, ASessionIsKeptUntilItsOwnPasswordIsGiven) {
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const std::string db = folder_ / "Home.qxdb";
  const std::string theirs = folder_ / "Theirs.qxdb";
  CreateStoreDatabase(db);
  EncryptDatabaseFile("master", db, state_.ProgramDir);
  CreateNewDatabase(theirs, "other", false);
  EncryptDatabaseFile("other", theirs, state_.ProgramDir);
  const TBytes brought = ReadBytes(theirs);
  DeleteFileA(theirs.c_str());
  EXPECT_EQ(3u, RunChild(db, "account-posted")) << "the child did not stop there";
  ASSERT_TRUE(WriteInPlace(db, brought));

  SetDatabasePath(db);
  notify_.calls.clear();
  Open("other");
  EXPECT_FALSE(Connected());
  std::vector<std::string> shown = notify_.Named("ShowInfo");
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
  // Nothing is moved for an open that cannot save the session.
  EXPECT_NE(shown[0].find("What it left is kept: " + db + ".~kl-base (encrypted) and " + db +
                          "-wal (the changes made in the session, in plain text). To save "
                          "it, open " +
                          db +
                          " with the master password of that session; until then it is "
                          "not opened."),
            std::string::npos)
      << shown[0];
  EXPECT_EQ(brought, ReadBytes(db));
  EXPECT_TRUE(IsWholeEncryptedFile(db + ".~kl-base"));

  notify_.calls.clear();
  Open("master");
  EXPECT_FALSE(Connected());  // the file there is not the session's password's
  shown = notify_.Named("ShowInfo");
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
  // The session's start, not a close, was cut off.
  EXPECT_EQ(0u, shown[0].find("ShowInfo(A session of the database " + db +
                              " was cut off after another program changed, replaced or removed "
                              "the file. The database, with the changes made since it was "
                              "opened, is now saved"))
      << shown[0];
  const std::string tag = "is now saved encrypted with the master password as ";
  const size_t at = shown[0].find(tag), end = shown[0].find(".qxdb;", at);
  ASSERT_NE(end, std::string::npos) << shown[0];
  const std::string saved = shown[0].substr(at + tag.size(), end + 5 - at - tag.size());
  EXPECT_EQ(brought, ReadBytes(db));

  notify_.calls.clear();
  Open("other");
  ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
  EXPECT_EQ(std::vector<std::string>{}, notify_.Named("ShowInfo"));
  EXPECT_EQ(0, Count("select count(*) as n from Groups where Name = 'New'"));
  Close();
  SetDatabasePath(saved);
  Open("master");
  ASSERT_TRUE(Connected());
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'New'"));
  Close();
  ExpectNoWorkFileNorPlainFileLeft();
}

// What a killed session left, changed or damaged from outside before the next
// start: each file is acted on only where the session's record proves it.
// Whatever the next start does, the session's group is in the database or in
// a copy that opens with its password, every file another program wrote is as
// it came, and the message claims only what was done.
TEST_F(KilledProcessTest, LeftOversAreActedOnOnlyWhereTheRecordProvesThem) {
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const std::string db = folder_ / "Home.qxdb";
  const std::string theirs = folder_ / "Theirs.qxdb";
  const std::string older = folder_ / "Home (older).qxdb";
  const std::string base = db + ".~kl-base", journal = db + ".~kl-wal";
  enum TWhere { InTheDatabase, InASavedCopy, Nowhere };
  struct Row {
    const char* what;
    const char* seam;
    bool theirsAtTheClose;  // their file written in before the close
    std::function<void()> change;
    bool connected;                          // the next open opens a database
    TWhere session;                          // where the session's group is afterwards
    std::vector<std::string> told, notTold;  // in the one message
    // Files left byte for byte (one the open opens is judged by its content).
    std::vector<std::string> asTheyCame;
    std::vector<std::string> gone = {};  // files the start removed
  } table[] = {
      {"an older version's kept file beside the database after a kill",
       "account-posted",
       false,
       [&] { CopyFileA(theirs.c_str(), (db + ".~kl-kept").c_str(), FALSE); },
       true,
       InTheDatabase,
       {"is kept as " + db + ".~kl-kept. Neither was changed"},
       {},
       {db + ".~kl-kept"}},
      {"a damaged base",
       "account-posted",
       false,
       [&] {
         ASSERT_TRUE(WriteInPlace(db, ReadBytes(theirs)));
         TBytes bytes = ReadBytes(base);
         for (size_t i = 4 + 4096; i < 4 + 4096 + 64; ++i) bytes[i] ^= 0x5a;
         WriteBytes(base, bytes);
       },
       false,
       Nowhere,
       // The journal stays where the session left it.
       {base + " does not hold the database as that session had it", db + "-wal (the changes",
        "move them elsewhere"},
       {"is now saved"},
       {db, base}},
      {"a base of random bytes",
       "account-posted",
       false,
       [&] {
         ASSERT_TRUE(WriteInPlace(db, ReadBytes(theirs)));
         WriteBytes(base, Pattern(ReadBytes(base).size()));
       },
       false,
       Nowhere,
       {base + " does not hold the database as that session had it"},
       {"the master password of that session", "is now saved"},
       {db, base}},
      {"an older version's record of a saved copy naming an older file",
       "account-posted",
       false,
       [&] {
         ASSERT_TRUE(WriteInPlace(db, ReadBytes(theirs)));
         WriteBytes(db + ".~kl-saved", TBytes(older.begin(), older.end()));
       },
       true,
       InASavedCopy,
       {"is now saved encrypted with the master password as " + db.substr(0, db.size() - 5) +
            " (saved ",
        "The file " + db +
            ".~kl-saved beside it, where an older version of Keyloom named a "
            "saved copy, does not name one that is there as it says; it was left"},
       {older},
       {older, db + ".~kl-saved"}},
      // What it names is there, a whole encrypted copy saved under the
      // database's name: it goes with the session's files.
      {"an older version's record naming a saved copy that is there",
       "account-posted",
       false,
       [&] {
         ASSERT_TRUE(WriteInPlace(db, ReadBytes(theirs)));
         CreateDirectoryA((folder_ / "copies").c_str(), nullptr);
         const std::string copy = folder_ / "copies\\Home (saved 2020-01-02 03.04.05).qxdb";
         ASSERT_TRUE(CopyFileA(older.c_str(), copy.c_str(), FALSE));
         WriteBytes(db + ".~kl-saved", TBytes(copy.begin(), copy.end()));
       },
       true,
       InASavedCopy,
       {"is now saved encrypted with the master password as " + db.substr(0, db.size() - 5) +
        " (saved "},
       {".~kl-saved"},
       {older, folder_ / "copies\\Home (saved 2020-01-02 03.04.05).qxdb"},
       {db + ".~kl-saved"}},
      {"a record naming a saved copy with other bytes",
       "account-posted",
       false,
       [&] {
         ASSERT_TRUE(WriteInPlace(db, ReadBytes(theirs)));
         TBytes record = ReadBytes(db + ".~kl-open");
         const std::string line = "saved 0123456789abcdef " + older + "\n";
         record.insert(record.end(), line.begin(), line.end());
         WriteBytes(db + ".~kl-open", record);
       },
       true,
       InASavedCopy,
       {"is now saved encrypted with the master password as " + db.substr(0, db.size() - 5) +
        " (saved "},
       {older},
       {older}},
      // Without a record nothing proves the base: the engine refuses the
      // journal for their file, and the message names both.
      {"a damaged record beside another machine's database",
       "account-posted",
       false,
       [&] {
         ASSERT_TRUE(WriteInPlace(db, ReadBytes(theirs)));
         WriteBytes(db + ".~kl-open", Pattern(300));
       },
       false,
       Nowhere,
       {"nothing proves what " + base, "Move " + base + " elsewhere"},
       {"was cut off", "is now saved"},
       {db, base, db + "-wal", db + ".~kl-open"}},
      {"a missing record beside another machine's database",
       "account-posted",
       false,
       [&] {
         ASSERT_TRUE(WriteInPlace(db, ReadBytes(theirs)));
         ASSERT_TRUE(DeleteFileA((db + ".~kl-open").c_str()));
       },
       false,
       Nowhere,
       {"nothing proves what " + base, "Move " + base + " elsewhere"},
       {"was cut off", "is now saved"},
       {db, base, db + "-wal"}},
      // The close's compacted copy replaced by a file the record does not
      // prove, and another machine's database written over the file: the
      // copy is neither saved as the session nor removed as a left-over.
      {"a compacted copy the record does not prove beside another machine's database",
       "compacted",
       false,
       [&] {
         ASSERT_TRUE(WriteInPlace(db, ReadBytes(theirs)));
         WriteBytes(db + ".~kl-compact", ReadBytes(theirs));
       },
       false,
       Nowhere,
       {"nothing proves what " + db + ".~kl-compact beside it holds", base},
       {"is now saved", "were removed"},
       {db, db + ".~kl-compact", base}},
      {"a close cut off after the journal went aside, with no base",
       "close-journal-aside",
       true,
       [&] { ASSERT_TRUE(DeleteFileA(base.c_str())); },
       true,
       Nowhere,
       {"No copy of it is known to be whole", journal + ", held them in plain text and was wiped"},
       {"holds what was saved"},
       {}},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.what);
    for (const std::string& name : FileNames(folder_.Path()))
      if (name != "qx.ini") DeleteFileA((folder_ / name).c_str());
    MakeTheirs(theirs);
    CreateStoreDatabase(db);
    EncryptDatabaseFile("master", db, state_.ProgramDir);
    ASSERT_TRUE(CopyFileA(db.c_str(), older.c_str(), FALSE));
    if (r.theirsAtTheClose) SetEnvironmentVariableA("KEYLOOM_CHILD_FOREIGN", theirs.c_str());
    EXPECT_EQ(3u, RunChild(db, r.seam)) << "the child did not stop there";
    SetEnvironmentVariableA("KEYLOOM_CHILD_FOREIGN", nullptr);
    r.change();
    std::vector<TBytes> came;
    for (const std::string& name : r.asTheyCame) came.push_back(ReadBytes(name));

    SetDatabasePath(db);
    notify_.calls.clear();
    Open();
    EXPECT_EQ(r.connected, Connected()) << ::testing::PrintToString(notify_.calls);
    const std::vector<std::string> shown = notify_.Named("ShowInfo");
    ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
    for (const std::string& text : r.told)
      EXPECT_NE(shown[0].find(text), std::string::npos) << text << "\n in: " << shown[0];
    for (const std::string& text : r.notTold)
      EXPECT_EQ(shown[0].find(text), std::string::npos) << text << "\n in: " << shown[0];
    for (size_t i = 0; i < r.asTheyCame.size(); ++i)
      EXPECT_TRUE(came[i] == ReadBytes(r.asTheyCame[i])) << r.asTheyCame[i] << " changed";
    for (const std::string& name : r.gone) EXPECT_FALSE(Exists(name)) << name;
    if (Connected()) {
      // The session's database, or theirs as it came (opened, so no longer
      // byte for byte).
      EXPECT_EQ(r.session == InTheDatabase ? 1 : 0,
                Count("select count(*) as n from Groups where Name = 'New'"));
      EXPECT_EQ(r.session == InTheDatabase ? 0 : 1,
                Count("select count(*) as n from Groups where Name = 'Theirs'"));
      Close();
    }
    std::vector<std::string> saved;
    for (const std::string& name : FileNames(folder_.Path()))
      if (name.find("Home (saved ") == 0) saved.push_back(folder_ / name);
    ASSERT_EQ(r.session == InASavedCopy ? 1u : 0u, saved.size())
        << ::testing::PrintToString(FileNames(folder_.Path()));
    if (r.session == InASavedCopy) {
      EXPECT_NE(shown[0].find(saved[0]), std::string::npos) << shown[0];
      SetDatabasePath(saved[0]);
      Open();
      ASSERT_TRUE(Connected());
      EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'New'"));
      Close();
    }
    if (!r.connected) {
      // Moved elsewhere as the message says, the files no longer keep the
      // database from opening.
      const std::string away = folder_ / "away";
      CreateDirectoryA(away.c_str(), nullptr);
      for (const std::string& name :
           {base, journal, db + "-wal", db + ".~kl-open", db + ".~kl-compact", db + ".~kl-fold"})
        MoveFileA(name.c_str(), (away + "\\" + ExtractFileName(name)).c_str());
      SetDatabasePath(db);
      notify_.calls.clear();
      Open();
      ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
      EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Theirs'"));
      Close();
      for (const std::string& name : FileNames(away)) DeleteFileA((away + "\\" + name).c_str());
      RemoveDirectoryA(away.c_str());
    }
    // Nothing plain is left but what the message named.
    for (const std::string& name : PlainFiles(folder_.Path()))
      EXPECT_NE(shown[0].find(name), std::string::npos) << name << " left plain, unnamed";
  }
}

// A close on a disk too full for the session's base (it went before the fold)
// killed once its compacted or encrypted copy was whole, then another
// program wrote its database over the file or removed it: the next start
// reads the copy whole once, to prove it the session's, and saves the session
// from what it read, not from a second read of the copy.
TEST_F(KilledProcessTest, ACloseCopyIsReadOnceToProveItAndSaveTheSession) {
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const std::string db = folder_ / "Home.qxdb", theirs = folder_ / "Theirs.qxdb";
  static int reads;
  StoreSeamAction = [](const char* Name) {
    if (std::strcmp(Name, "folded-session-read") == 0) ++reads;
  };
  struct Row {
    const char* seam;
    bool removed;  // else their plain database written over the file
  } table[] = {
      {"compacted", false}, {"compacted", true}, {"encrypted", false}, {"encrypted", true}};
  for (const Row& r : table) {
    SCOPED_TRACE(std::string(r.seam) + (r.removed ? ", the file removed" : ", theirs written in"));
    for (const std::string& name : FileNames(folder_.Path()))
      if (name != "qx.ini") DeleteFileA((folder_ / name).c_str());
    MakeTheirs(theirs);
    DecryptDatabaseFile("master", theirs, state_.ProgramDir);
    const TBytes brought = ReadBytes(theirs);
    ASSERT_TRUE(DeleteFileA(theirs.c_str()));
    CreateStoreDatabase(db);
    EncryptDatabaseFile("master", db, state_.ProgramDir);
    EXPECT_EQ(3u, RunChild(db, r.seam)) << "the child did not stop there";
    const std::string copy =
        db + (std::string(r.seam) == "compacted" ? ".~kl-compact" : ".~kl-enc");
    ASSERT_TRUE(Exists(copy));
    // What a close that had no room for them leaves.
    ASSERT_TRUE(DeleteFileA((db + ".~kl-base").c_str()));
    DeleteFileA((db + ".~kl-fold").c_str());
    if (r.removed) {
      ASSERT_TRUE(DeleteFileA(db.c_str()));
    } else {
      ASSERT_TRUE(WriteInPlace(db, brought));
    }

    SetDatabasePath(db);
    notify_.calls.clear();
    reads = 0;
    Open();
    EXPECT_EQ(1, reads) << "the close's copy read whole";
    ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
    // Theirs, or the saved copy where the file is gone; nothing of the
    // session mixed into theirs.
    EXPECT_EQ(r.removed ? 0 : 1, Count("select count(*) as n from Groups where Name = 'Theirs'"));
    EXPECT_EQ(r.removed ? 1 : 0, Count("select count(*) as n from Groups where Name = 'New'"));
    Close();
    const std::vector<std::string> shown = notify_.Named("ShowInfo");
    ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
    EXPECT_NE(shown[0].find("The database as that close left it, with those changes, is now "
                            "saved encrypted with the master password as "),
              std::string::npos)
        << shown[0];
    const std::vector<std::string> saved = SavedCopies();
    ASSERT_EQ(1u, saved.size()) << ::testing::PrintToString(FileNames(folder_.Path()));
    EXPECT_NE(shown[0].find(saved[0]), std::string::npos) << shown[0];
    EXPECT_FALSE(Exists(copy));
    EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));
    ExpectTheSessionIn(saved[0]);
  }
  StoreSeamAction = nullptr;
}

// Another program renamed the open database aside, to a name that is not a
// database's, or moved it out of its folder to another folder of its volume,
// and the session was killed: the remembered path is missing, but the
// session's record beside it makes the start ask for the master password (not
// greet with the first-time box); the session is saved from its base and
// journal, the file is known by the record's identity (wherever it went on
// the volume) and bytes and encrypted where it is, and opens there by its
// content.
TEST_F(KilledProcessTest, ADatabaseRenamedOrMovedAsideBeforeAKillIsFoundAndItsSessionSaved) {
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  TTempFolder elsewhere;
  const std::string db = folder_ / "Home.qxdb";
  for (const std::string& aside : {db + ".sync-conflict-20261216", elsewhere.Dir() + "Home.qxdb"}) {
    SCOPED_TRACE(aside);
    for (const std::string& name : FileNames(folder_.Path()))
      if (name != "qx.ini") DeleteFileA((folder_ / name).c_str());
    CreateStoreDatabase(db);
    EncryptDatabaseFile("master", db, state_.ProgramDir);
    EXPECT_EQ(3u, RunChild(db, "account-posted")) << "the child did not stop there";
    ASSERT_TRUE(MoveFileA(db.c_str(), aside.c_str()));

    SetDatabasePath(db);
    EXPECT_TRUE(DatabasePathExists());
    notify_.calls.clear();
    Open();
    ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
    const std::vector<std::string> shown = notify_.Named("ShowInfo");
    ASSERT_EQ(2u, shown.size()) << ::testing::PrintToString(shown);
    const std::string copy = GetDatabasePath();
    EXPECT_EQ(0u, copy.find(folder_ / "Home (saved ")) << copy;
    EXPECT_NE(shown[0].find("is now saved encrypted with the master password as " + copy +
                            "; the work files the session left were removed. That copy is the "
                            "database from now on."),
              std::string::npos)
        << shown[0];
    EXPECT_NE(shown[1].find("Another program had renamed the database " + db + " to " + aside +
                            " while it was open. That file held the database as it was opened, "
                            "in plain text; it was encrypted there with the master password."),
              std::string::npos)
        << shown[1];
    EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'New'"));
    Close();
    EXPECT_TRUE(IsWholeEncryptedFile(aside));
    // The file opens where it is, by its content.
    SetDatabasePath(aside);
    notify_.calls.clear();
    Open();
    ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
    EXPECT_EQ(0, Count("select count(*) as n from Groups where Name = 'New'"));
    Close();
    EXPECT_TRUE(IsWholeEncryptedFile(aside));
    ExpectNoWorkFileNorPlainFileLeft();
    DeleteFileA(aside.c_str());
  }
}

// A killed session's journal beside another machine's database copied over
// the file, with no record of the session left to tell them apart: the open
// is refused for the journal, which the message names, not for a database it
// calls damaged; with the journal moved away, the database opens as it came.
TEST_F(KilledProcessTest, AStaleJournalBesideAnotherCopyIsNamedNotTheDatabase) {
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const std::string db = folder_ / "Home.qxdb";
  const std::string theirs = folder_ / "Theirs.qxdb";
  MakeTheirs(theirs);
  CreateStoreDatabase(db);
  EncryptDatabaseFile("master", db, state_.ProgramDir);
  EXPECT_EQ(3u, RunChild(db, "account-posted")) << "the child did not stop there";
  ASSERT_TRUE(DeleteFileA((db + ".~kl-open").c_str()));
  ASSERT_TRUE(DeleteFileA((db + ".~kl-base").c_str()));
  ASSERT_TRUE(CopyFileA(theirs.c_str(), db.c_str(), FALSE));
  const TBytes brought = ReadBytes(db), journal = ReadBytes(db + "-wal");

  SetDatabasePath(db);
  notify_.calls.clear();
  Open();
  EXPECT_FALSE(Connected());
  const std::vector<std::string> shown = notify_.Named("ShowInfo");
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
  EXPECT_NE(shown[0].find("The journal " + db + "-wal beside the database " + db +
                          " does not belong to it"),
            std::string::npos)
      << shown[0];
  EXPECT_EQ(std::string::npos, shown[0].find("is not a Keyloom database")) << shown[0];
  EXPECT_EQ(brought, ReadBytes(db));
  EXPECT_EQ(journal, ReadBytes(db + "-wal"));
  ASSERT_TRUE(DeleteFileA((db + "-wal").c_str()));
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Theirs'"));
  Close();
}

}  // namespace
