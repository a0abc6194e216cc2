// What the open and the close do with files that are damaged, held by another
// program or read-only, with journals and work files left beside the database,
// and with the master password afterwards.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "Backup.h"
#include "DAOFixture.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "FormatSettings.h"
#include "ImportRedirect.h"
#include "NoLinks.h"
#include "OutsideFiles.h"
#include "PlainDatabaseFile.h"
#include "SessionRecord.h"
#include "StoreFileFixture.h"
#include "StoreHelpers.h"

namespace {

class OpenCloseSafetyTest : public StoreFileTest {
 protected:
  // The fixture's database, encrypted as a closed database is.
  void Encrypt() { EncryptDatabaseFile("master", path_, state_.ProgramDir); }
  std::vector<std::string> Shown() const { return notify_.Named("ShowInfo"); }
  // In place of the fixture's database, "Home.qxdb" in the new folder Folder,
  // encrypted, then opened with a group "Typed" added; its path.
  std::string OpenInAFolder(const std::string& Folder) {
    DeleteFileA(path_.c_str());
    const std::string db = Folder + "\\Home.qxdb";
    EXPECT_TRUE(CreateDirectoryA(Folder.c_str(), nullptr));
    CreateStoreDatabase(db);
    EncryptDatabaseFile("master", db, state_.ProgramDir);
    SetDatabasePath(db);
    Open();
    if (Connected()) AddGroup("Typed");
    return db;
  }
  // A database of another program, as SQLite writes it (journal mode wal:
  // as it stays once closed).
  static TBytes ForeignDatabase(bool Wal) {
    ScratchFolder scratch;
    const std::string name = scratch / "notes.sqlite";
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(name.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db,
                                      Wal ? "PRAGMA journal_mode = WAL; CREATE TABLE notes(t TEXT);"
                                            "INSERT INTO notes VALUES ('one note')"
                                          : "CREATE TABLE notes(t TEXT);"
                                            "INSERT INTO notes VALUES ('one note')",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return ReadBytes(name);
  }
  static bool Contains(const std::vector<std::string>& Texts, const std::string& Part) {
    for (const std::string& t : Texts)
      if (t.find(Part) != std::string::npos) return true;
    return false;
  }
  // One ordinary save of an account with a page of notes (the engine's old
  // automatic checkpoint came after about 200 such saves).
  void SaveAccount(const std::string& Description) {
    dm_->qryPasswords->Append();
    dm_->qryPasswordsDescription->SetAsString(Description.c_str());
    dm_->qryPasswordsNotes->SetAsString(std::string(3000, 'n').c_str());
    dm_->qryPasswords->Post();
  }
  // The files of Folder that hold plain database content or a journal.
  static std::vector<std::string> PlainFiles(const std::string& Folder) {
    std::vector<std::string> plain;
    for (const std::string& name : FileNames(Folder))
      if (IsPlainDatabaseFile(Folder + "\\" + name) || name.find("-wal") != std::string::npos)
        plain.push_back(name);
    return plain;
  }
  bool ReadOnlyMark(const std::string& Name) {
    DWORD attr = GetFileAttributesA(Name.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY);
  }
};

// Every refusal keeps the file byte for byte; the wrong password says nothing,
// every other one its reason.
TEST_F(OpenCloseSafetyTest, RefusalsSayWhyExceptTheWrongPassword) {
  Encrypt();
  const TBytes good = ReadBytes(path_);
  struct Case {
    const char* what;
    std::function<TBytes()> content;
    const char* password;
    bool lock;
    const char* reason;  // null: nothing is shown
  } cases[] = {
      {"cut inside a block", [&] { return TBytes(good.begin(), good.end() - 5); }, "master", false,
       "is damaged"},
      {"cut at a block", [&] { return TBytes(good.begin(), good.end() - 16); }, "master", false,
       "is damaged"},
      {"empty", [] { return TBytes(); }, "master", false, "is damaged"},
      {"another kind of file", [] { return Pattern(5000); }, "master", false,
       "is not a database file"},
      {"locked by another program", [&] { return good; }, "master", true, "already in use"},
      {"wrong password", [&] { return good; }, "wrong", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBytes content = c.content();
    WriteBytes(path_, content);
    HANDLE held =
        c.lock ? CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
               : INVALID_HANDLE_VALUE;
    notify_.calls.clear();
    Open(c.password);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_FALSE(Connected());
    EXPECT_EQ(content, ReadBytes(path_));
    EXPECT_EQ(notify_.Named("WriteAccessLog"), std::vector<std::string>{"WriteAccessLog(failed)"});
    if (c.reason) {
      EXPECT_TRUE(Contains(Shown(), c.reason)) << ::testing::PrintToString(Shown());
    } else {
      EXPECT_EQ(Shown(), std::vector<std::string>{});
    }
    EXPECT_FALSE(Exists(Work("db.dec")));
    EXPECT_FALSE(Exists(KeptEncryptedName(path_)));
  }
}

TEST_F(OpenCloseSafetyTest, AReadOnlyEncryptedDatabaseIsLeftAloneAtEveryOpen) {
  Encrypt();
  const TBytes encrypted = ReadBytes(path_);
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    notify_.calls.clear();
    Open();
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(Contains(Shown(), "is read-only")) << ::testing::PrintToString(Shown());
    EXPECT_EQ(encrypted, ReadBytes(path_));
    EXPECT_TRUE(ReadOnlyMark(path_));
    EXPECT_EQ(std::vector<std::string>({"qx.ini", ExtractFileName(path_)}),
              FileNames(folder_.Path()));
  }
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(OpenCloseSafetyTest, AReadOnlyPlainDatabaseOpensForReadingAndStaysAsItIs) {
  const TBytes plain = ReadBytes(path_);
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    notify_.calls.clear();
    Open();
    ASSERT_TRUE(Connected());
    EXPECT_TRUE(Contains(Shown(), "open for reading")) << ::testing::PrintToString(Shown());
    notify_.calls.clear();
    EXPECT_NO_THROW(Close());
    // The close says that the file stays unencrypted, and the mend.
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "ShowInfo(The database " + path_ +
                           " is read-only, so it stays unencrypted. To encrypt it, clear its "
                           "read-only attribute, then open it and close it again.)"});
    EXPECT_EQ(plain, ReadBytes(path_));
    EXPECT_TRUE(ReadOnlyMark(path_));
  }
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program holds the journal open (without letting it be deleted) while
// the database closes.
TEST_F(OpenCloseSafetyTest, AJournalHeldAtTheCloseLeavesThePlainDatabaseAndOpensAgain) {
  Encrypt();
  Open();
  ASSERT_TRUE(Connected());
  AddGroup("Kept");
  const std::string journal = path_ + "-wal";
  HANDLE held = CreateFileA(journal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_THROW(Close(), Exception);
  CloseHandle(held);
  EXPECT_FALSE(Connected());
  // No encrypted file beside a plain journal: the database stays plain.
  EXPECT_TRUE(IsWholePlainDatabaseFile(path_));

  notify_.calls.clear();
  Open();
  ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Kept'"));
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(path_));
  EXPECT_FALSE(Exists(journal));
}

// A session writes nothing into the database's file before the close: 300
// saves leave every byte as the open left it; the journal holds them all.
TEST_F(OpenCloseSafetyTest, NoSaveOfASessionIsWrittenIntoTheFileBeforeTheClose) {
  Encrypt();
  Open();
  ASSERT_TRUE(Connected());
  const TBytes opened = ReadBytes(path_);
  AddGroup("Home");
  for (int i = 0; i < 300; ++i) SaveAccount("Saved " + std::to_string(i));
  const TBytes now = ReadBytes(path_);
  ASSERT_EQ(opened.size(), now.size());
  size_t differing = 0;
  for (size_t i = 0; i < now.size(); ++i) differing += opened[i] != now[i];
  EXPECT_EQ(0u, differing) << "session pages were written into the file";
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(path_));
  Open();
  EXPECT_EQ(300, Count("select count(*) as n from Passwords where Description like 'Saved *'"));
  Close();
}

// Another program puts another file at the database's path while the
// database is open (a synced folder bringing another machine's copy): moved
// over it, written into it in place (then 300 saves), or the file removed.
// The close leaves what it finds there byte for byte, makes no backup, and
// saves the database as the session left it, encrypted with the master
// password, under a name of its own that the message names; no plain file
// stays.
TEST_F(OpenCloseSafetyTest, AnotherProgramsFileIsLeftAsItCameAndTheSessionIsSavedEncrypted) {
  if (UnixNameOf(path_).empty()) GTEST_SKIP() << "no system outside Wine to move files with";
  SetIni("Backup", "mode", "1");
  // Another machine's database, closed (encrypted under its own password) and
  // open (plain).
  const std::string other = folder_ / "Other.qxdb";
  CreateStoreDatabase(other);
  const TBytes otherPlain = ReadBytes(other);
  EncryptDatabaseFile("other", other, state_.ProgramDir);
  const TBytes otherEncrypted = ReadBytes(other);
  DeleteFileA(other.c_str());
  Encrypt();
  const TBytes ownEncrypted = ReadBytes(path_);
  enum TWay { MovedOver, WrittenIn, Removed };
  struct Case {
    const char* what;
    TWay way;
    TBytes content;
  } cases[] = {
      {"another machine's closed file moved over it", MovedOver, otherEncrypted},
      {"another machine's open database moved over it", MovedOver, otherPlain},
      {"its own closed file moved back over it", MovedOver, ownEncrypted},
      {"another machine's closed file written into it", WrittenIn, otherEncrypted},
      {"another machine's open database written into it", WrittenIn, otherPlain},
      {"its own closed file written back into it", WrittenIn, ownEncrypted},
      {"removed", Removed, {}},
  };
  const std::string stem = ChangeFileExt(ExtractFileName(path_), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDatabasePath(path_);
    WriteBytes(path_, ownEncrypted);
    Open();
    ASSERT_TRUE(Connected());
    AddGroup("Typed");
    AddAccount("Typed");
    const std::string incoming = folder_ / "incoming.qxdb";
    switch (c.way) {
      case MovedOver:
        WriteBytes(incoming, c.content);
        ASSERT_TRUE(RenameOverFromOutside(incoming, path_));
        break;
      case WrittenIn:
        ASSERT_TRUE(WriteInPlace(path_, c.content));
        // More than the engine's old automatic checkpoint needed.
        for (int i = 0; i < 300; ++i) SaveAccount("Later " + std::to_string(i));
        break;
      case Removed:
        ASSERT_TRUE(RemoveFromOutside(path_));
        break;
    }
    notify_.calls.clear();
    EXPECT_NO_THROW(Close());
    EXPECT_FALSE(Connected());
    if (c.way == Removed) {
      EXPECT_FALSE(Exists(path_));
    } else {
      EXPECT_EQ(c.content, ReadBytes(path_));
    }
    EXPECT_EQ(FileNames(Work("Backup")), std::vector<std::string>{});
    EXPECT_TRUE(notify_.Called("DisableDatabaseUI"));
    EXPECT_EQ(state_.MasterPassword, "");
    // Beside it, only the saved copy: no journal, no work file.
    std::vector<std::string> saved;
    for (const std::string& name : FileNames(folder_.Path()))
      if (name != "qx.ini" && name != ExtractFileName(path_) && name != "Backup")
        saved.push_back(name);
    ASSERT_EQ(1u, saved.size()) << ::testing::PrintToString(FileNames(folder_.Path()));
    const std::string copy = folder_ / saved[0];
    EXPECT_EQ(0u, saved[0].find(stem + " (saved ")) << saved[0];
    EXPECT_TRUE(IsWholeEncryptedFile(copy));
    const std::string first =
        c.way == Removed ? "Another program removed the database " + path_ + " while it was open."
        : c.way == WrittenIn ? "Another program wrote into the open database " + path_ +
                                   ". The file was left as that program wrote it, and no backup "
                                   "was made of it."
                             : "Another program replaced the database " + path_ +
                                   " while it was open. The file there now was left as it came, "
                                   "and no backup was made of it.";
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].find("ShowInfo(" + first)) << shown[0];
    EXPECT_TRUE(Contains(shown,
                         " The database, with the changes made since it was opened, was "
                         "saved encrypted with the master password as " +
                             copy + "."))
        << shown[0];
    // The saved copy is the session's database.
    SetDatabasePath(copy);
    Open();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
    EXPECT_EQ(1, Count("select count(*) as n from Passwords where Description = 'Typed'"));
    EXPECT_EQ(c.way == WrittenIn ? 300 : 0,
              Count("select count(*) as n from Passwords where Description like 'Later *'"));
    SetIni("Backup", "mode", "0");
    Close();
    SetIni("Backup", "mode", "1");
    DeleteFileA(copy.c_str());
  }
  // The database's own file, back in its place, opens and closes as ever.
  SetDatabasePath(path_);
  WriteBytes(path_, ownEncrypted);
  notify_.calls.clear();
  Open();
  ASSERT_TRUE(Connected());
  Close();
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  EXPECT_TRUE(IsWholeEncryptedFile(path_));
  EXPECT_EQ(FileNames(Work("Backup")).size(), 1u);
}

// The open database moved alone to another folder of its disk (a file
// manager, the recycle bin), its journal left beside its old name: the close
// follows it by its identity, folds the session into it and encrypts it
// there, which becomes the database's path, and says so.
TEST_F(OpenCloseSafetyTest, ADatabaseMovedAloneToAnotherFolderOfItsDiskIsEncryptedThere) {
  if (UnixNameOf(path_).empty()) GTEST_SKIP() << "no system outside Wine to move files with";
  SetIni("Backup", "mode", "1");
  Encrypt();
  TTempFolder away;
  const std::string movedTo = away.Path() + "\\" + ExtractFileName(path_).c_str();
  Open();
  ASSERT_TRUE(Connected());
  AddGroup("Typed");
  ASSERT_TRUE(RenameOverFromOutside(path_, movedTo));
  notify_.calls.clear();
  EXPECT_NO_THROW(Close());
  EXPECT_EQ(Shown(),
            std::vector<std::string>{"ShowInfo(Another program renamed the open database " + path_ +
                                     " to " + movedTo +
                                     ". The database was closed and encrypted under its "
                                     "new name, " +
                                     movedTo + ".)"});
  EXPECT_TRUE(IsWholeEncryptedFile(movedTo));
  EXPECT_EQ(movedTo, std::string(GetDatabasePath()));
  EXPECT_EQ(1u, FileNames(Work("Backup")).size());
  // Nothing of the session left at the old name, or beside the new one.
  EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));
  EXPECT_EQ(std::vector<std::string>{ExtractFileName(path_).c_str()}, FileNames(away.Path()));
  for (const std::string& name : FileNames(folder_.Path()))
    EXPECT_EQ(name.find(".~kl"), std::string::npos) << name;
  notify_.calls.clear();
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
  SetIni("Backup", "mode", "0");
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(movedTo));
}

// The folder of the open database moved away with the database and its
// journal (a stick pulled and put back under another letter, a folder moved):
// the close writes nothing there, says that the database is there in plain
// text with its changes in its journal beside it and how to encrypt it, and
// saves the session, read through the open connection, encrypted, in the
// program folder; opened from where it went, the database has the session's
// changes and is encrypted at its close.
TEST_F(OpenCloseSafetyTest, ADatabaseMovedAwayWithItsFolderIsNamedWithWhereItsChangesAre) {
  if (UnixNameOf(path_).empty()) GTEST_SKIP() << "no system outside Wine to move files with";
  const std::string stick = folder_ / "Stick", moved = folder_ / "Stick again";
  const std::string db = OpenInAFolder(stick), there = moved + "\\Home.qxdb";
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(RenameOverFromOutside(stick, moved));
  notify_.calls.clear();
  EXPECT_NO_THROW(Close());
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
  EXPECT_EQ(0u, shown[0].find("ShowInfo(The database " + db +
                              " was moved while it was open to where Keyloom does not find it "
                              "(another folder, or a disk that was removed). There it is "
                              "unencrypted, with any changes made since it was opened in its "
                              "journal beside it. To encrypt it, open it from there and close it "
                              "again. The database, with the changes made since it was opened, "
                              "was saved encrypted with the master password as " +
                              state_.ProgramDir + "Home (saved "))
      << shown[0];
  const std::string saved = GetDatabasePath();
  EXPECT_EQ(0u, saved.find(state_.ProgramDir + "Home (saved ")) << saved;
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
  Close();
  DeleteFileA(saved.c_str());
  EXPECT_TRUE(IsWholePlainDatabaseFile(there));
  EXPECT_TRUE(Exists(there + "-wal"));
  EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));
  // Where it went, it opens with the session's changes, and closes encrypted.
  SetDatabasePath(there);
  notify_.calls.clear();
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(there));
  EXPECT_EQ(std::vector<std::string>{"Home.qxdb"}, FileNames(moved));
}

// The folder of the open database moved to another disk, as a file manager
// does it: copied there, then removed here. The journal's name leads nowhere,
// and the engine still holds it: the session is saved from the open
// connection, with every change, and the message says where the database may
// lie unencrypted and how to encrypt it there.
TEST_F(OpenCloseSafetyTest, AFolderMovedToAnotherDiskLeavesTheSessionSavedFromTheConnection) {
  if (UnixNameOf(path_).empty()) GTEST_SKIP() << "no system outside Wine to move files with";
  const std::string stick = folder_ / "Stick", db = OpenInAFolder(stick);
  TTempFolder disk;
  const std::string there = disk.Path() + "\\Stick\\Home.qxdb";
  ASSERT_TRUE(Connected());
  AddAccount("Typed");
  ASSERT_TRUE(RunOutside("/bin/cp", {"-a", UnixNameOf(stick), UnixNameOf(disk.Path())}));
  for (int i = 0; i < 1000 && !Exists(there + "-wal"); ++i) Sleep(10);
  ASSERT_TRUE(Exists(there + "-wal"));
  ASSERT_TRUE(RunOutside("/bin/rm", {"-r", UnixNameOf(stick)}));
  for (int i = 0; i < 1000 && Exists(stick); ++i) Sleep(10);
  ASSERT_FALSE(Exists(stick));
  notify_.calls.clear();
  EXPECT_NO_THROW(Close());
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
  EXPECT_EQ(0u, shown[0].find("ShowInfo(The database " + db +
                              " was removed while it was open, with its folder. If another "
                              "program moved that folder elsewhere (to another disk), the "
                              "database is there unencrypted, as it was when it was opened, with "
                              "the changes made since in its journal beside it: to encrypt it, "
                              "open it from there and close it again. The database, with the "
                              "changes made since it was opened, was saved encrypted with the "
                              "master password as " +
                              state_.ProgramDir + "Home (saved "))
      << shown[0];
  // The saved copy is the database from now on, with the session's changes.
  const std::string saved = GetDatabasePath();
  EXPECT_EQ(0u, saved.find(state_.ProgramDir + "Home (saved ")) << saved;
  EXPECT_TRUE(IsWholeEncryptedFile(saved));
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
  EXPECT_EQ(1, Count("select count(*) as n from Passwords where Description = 'Typed'"));
  Close();
  DeleteFileA(saved.c_str());
  EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));
  // Where it went, it is as the message says, and opens with the session's
  // changes.
  EXPECT_TRUE(IsWholePlainDatabaseFile(there));
  SetDatabasePath(there);
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(there));
}

// A sync client or a file manager renames the open database aside, with or
// without moving another file into its place: the close encrypts the database
// under its new name, backs it up under that name, and says so; the file moved
// in is left as it came.
TEST_F(OpenCloseSafetyTest, ARenamedDatabaseIsEncryptedUnderItsNewName) {
  if (UnixNameOf(path_).empty()) GTEST_SKIP() << "no system outside Wine to move files with";
  SetIni("Backup", "mode", "1");
  Encrypt();
  const TBytes ownEncrypted = ReadBytes(path_);
  const std::string aside = folder_ / "Home (conflicted copy).qxdb";
  const TBytes theirs = Pattern(4096);
  for (bool movedIn : {false, true}) {
    SCOPED_TRACE(movedIn ? "another file moved in" : "alone");
    SetDatabasePath(path_);
    WriteBytes(path_, ownEncrypted);
    DeleteFileA(aside.c_str());
    for (const std::string& name : FileNames(Work("Backup")))
      DeleteFileA((Work("Backup") + "\\" + name).c_str());
    Open();
    ASSERT_TRUE(Connected());
    AddGroup("Typed");
    ASSERT_TRUE(RenameOverFromOutside(path_, aside));
    if (movedIn) {
      const std::string incoming = folder_ / "incoming.qxdb";
      WriteBytes(incoming, theirs);
      ASSERT_TRUE(RenameOverFromOutside(incoming, path_));
    }
    notify_.calls.clear();
    EXPECT_NO_THROW(Close());
    EXPECT_TRUE(IsWholeEncryptedFile(aside));
    if (movedIn) {
      EXPECT_EQ(theirs, ReadBytes(path_));
      EXPECT_EQ(path_, std::string(GetDatabasePath()));
    } else {
      EXPECT_FALSE(Exists(path_));
      EXPECT_EQ(aside, std::string(GetDatabasePath()));
    }
    EXPECT_EQ(Shown(),
              std::vector<std::string>{
                  "ShowInfo(Another program renamed the open database " + path_ + " to " + aside +
                  (movedIn ? " and put another file in its place. That file was left as "
                             "it came, and no backup was made of it. The database"
                           : ". The database") +
                  " was closed and encrypted under its new name, " + aside + ".)"});
    const std::vector<std::string> backups = FileNames(Work("Backup"));
    ASSERT_EQ(1u, backups.size());
    EXPECT_EQ(0u, backups[0].find("Home (conflicted copy)_qxbak_")) << backups[0];
    SetDatabasePath(aside);
    Open();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
    Close();
  }
}

// A close that cannot encrypt says that the database stays plain, names it,
// and says how to encrypt it: a folder made read-only while it was open (made
// so from outside Wine: nothing may be made in it, not even by its owner), a
// file in the way of the encryption's work file.
TEST_F(OpenCloseSafetyTest, AFailedEncryptionSaysTheDatabaseStaysPlainAndHowToMendIt) {
  const std::string unixFolder = UnixNameOf(folder_.Path());
  // Until a new file can (or cannot) be made in the folder. Each try has a
  // name of its own: one made just before the folder turned read-only stays
  // there, its removal refused.
  auto waitForFolder = [&](bool Writable) {
    for (int i = 0; i < 6000; ++i, Sleep(10)) {
      const std::string probe = folder_ / ("probe" + std::to_string(i));
      HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      DeleteFileA(probe.c_str());
      if ((h != INVALID_HANDLE_VALUE) == Writable) {
        if (Writable)  // what the refused removals left
          for (const std::string& name : FileNames(folder_.Path()))
            if (name.rfind("probe", 0) == 0) DeleteFileA((folder_ / name).c_str());
        return true;
      }
    }
    return false;
  };
  Encrypt();
  // Until the file is encrypted, the session stays also in its base, and in
  // the journal's second name where the fold could make one.
  const std::string base = path_ + ".~kl-base", fold = path_ + ".~kl-fold";
  const std::string keptWithFold = " Until then the session is kept also in " + base +
                                   " (encrypted) and " + fold +
                                   " (the changes made in it, in plain text) beside it.";
  struct Case {
    const char* what;
    std::function<bool()> cause, mend;
    std::string expected, kept;
  } cases[] = {
      {"a folder in the way of the work file",
       [&] { return CreateDirectoryA(EncryptedWorkName(path_).c_str(), nullptr) != 0; },
       [&] { return RemoveDirectoryA(EncryptedWorkName(path_).c_str()) != 0; },
       "the file " + std::string(EncryptedWorkName(path_)) +
           " is in the way of its work file. To encrypt it, move " +
           std::string(EncryptedWorkName(path_)) + " elsewhere",
       keptWithFold},
      {"the folder made read-only",
       [&] {
         return !unixFolder.empty() && RunOutside("/usr/bin/chattr", {"+i", unixFolder}) &&
                // The program outside is started, not waited for: its effect
                // is, for as long as a busy machine needs.
                waitForFolder(false);
       },
       [&] {
         return RunOutside("/usr/bin/chattr", {"-i", unixFolder}) && waitForFolder(true);
       },
       "Keyloom may not write in its folder. To encrypt it, allow writing there",
       // Nothing new can be made there: the journal gets neither a second
       // name nor a copy, and stays.
       " The changes made since it was opened stay in its journal " + path_ +
           "-wal beside it, in plain text. Until then the session is kept also in " + base +
           " (encrypted) beside it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    ASSERT_TRUE(Connected());
    AddGroup("Typed");
    if (!c.cause()) {
      std::printf("%s: cannot be made here\n", c.what);
      Close();
      continue;
    }
    notify_.calls.clear();
    const std::string raised = CloseRaising();
    ASSERT_TRUE(c.mend());
    EXPECT_EQ("The database " + path_ + " could not be encrypted, so it stays unencrypted: " +
                  c.expected + ", then open it and close it again." + c.kept,
              raised);
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(IsWholePlainDatabaseFile(path_));
    // The mend done, the next open and close encrypt it, the change kept;
    // nothing left beside it is taken for another program's doing.
    notify_.calls.clear();
    Open();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
    Exec("delete from Groups where Name = 'Typed'");
    Close();
    EXPECT_TRUE(IsWholeEncryptedFile(path_));
  }
}

// A close whose encryption fails leaves the session in the plain file, and
// also in the base and the journal's second name, which it names: another
// program's database written over the file, or the file removed, before the
// next start loses nothing; with nothing changed, the next close encrypts it
// and nothing of the session is left beside it.
TEST_F(OpenCloseSafetyTest, AFailedEncryptionKeepsTheSessionBesideThePlainFileUntilItIsEncrypted) {
  const std::string base = path_ + ".~kl-base", fold = path_ + ".~kl-fold";
  const std::string theirsName = folder_ / "Theirs.qxdb";
  CreateStoreDatabase(theirsName);
  const TBytes theirsPlain = ReadBytes(theirsName);
  EncryptDatabaseFile("master", theirsName, state_.ProgramDir);
  const TBytes theirsEncrypted = ReadBytes(theirsName);
  ASSERT_TRUE(DeleteFileA(theirsName.c_str()));
  Encrypt();
  const TBytes ownEncrypted = ReadBytes(path_);
  enum TChange { Nothing, TheirsEncryptedWrittenIn, TheirsPlainWrittenIn, Removed };
  for (TChange change : {Nothing, TheirsEncryptedWrittenIn, TheirsPlainWrittenIn, Removed}) {
    SCOPED_TRACE(int(change));
    SetDatabasePath(path_);
    WriteBytes(path_, ownEncrypted);
    Open();
    ASSERT_TRUE(Connected());
    AddGroup("Typed");
    // A folder in the way of the encryption's work file.
    ASSERT_TRUE(CreateDirectoryA(EncryptedWorkName(path_).c_str(), nullptr));
    const std::string raised = CloseRaising();
    ASSERT_TRUE(RemoveDirectoryA(EncryptedWorkName(path_).c_str()));
    EXPECT_NE(raised.find(" Until then the session is kept also in " + base + " (encrypted) and " +
                          fold + " (the changes made in it, in plain text) beside it."),
              std::string::npos)
        << raised;
    ASSERT_TRUE(IsWholePlainDatabaseFile(path_));
    EXPECT_TRUE(Exists(base));
    EXPECT_TRUE(Exists(fold));

    if (change == TheirsEncryptedWrittenIn || change == TheirsPlainWrittenIn) {
      ASSERT_TRUE(
          WriteInPlace(path_, change == TheirsPlainWrittenIn ? theirsPlain : theirsEncrypted));
    } else if (change == Removed) {
      ASSERT_TRUE(DeleteFileA(path_.c_str()));
    }
    notify_.calls.clear();
    Open();
    ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
    const std::vector<std::string> shown = Shown();
    if (change == Nothing) {
      EXPECT_EQ(shown, std::vector<std::string>{});
      EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
      Exec("delete from Groups where Name = 'Typed'");
      Close();
      EXPECT_TRUE(IsWholeEncryptedFile(path_));
    } else {
      // The session saved from its base and journal, under a name of its
      // own, which the message names; their file as it came.
      ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
      const std::string savedAs = "saved encrypted with the master password as ";
      const size_t at = shown[0].find(savedAs);
      ASSERT_NE(at, std::string::npos) << shown[0];
      const size_t end = shown[0].find(".qxdb", at);
      ASSERT_NE(end, std::string::npos) << shown[0];
      const std::string copy = shown[0].substr(at + savedAs.size(), end + 5 - at - savedAs.size());
      // Opened now: their database, judged by its content, or the copy,
      // which took the removed file's place.
      EXPECT_EQ(change == Removed ? copy : path_, std::string(GetDatabasePath()));
      EXPECT_EQ(change == Removed ? 1 : 0,
                Count("select count(*) as n from Groups where Name = 'Typed'"));
      Close();
      SetDatabasePath(copy);
      Open();
      ASSERT_TRUE(Connected());
      EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
      Close();
      DeleteFileA(copy.c_str());
    }
    // Nothing of the session left beside the database.
    for (const std::string& name : FileNames(folder_.Path())) {
      EXPECT_EQ(name.find(".~kl"), std::string::npos) << name;
      EXPECT_EQ(name.find("-wal"), std::string::npos) << name;
    }
  }
}

// Files of the user's beside the database that carry the names older versions
// gave their work files stay as they are through an open and a close, even
// when they hold a database.
TEST_F(OpenCloseSafetyTest, TheUsersFilesBesideTheDatabaseOutliveAnOpenAndAClose) {
  const TBytes plain = ReadBytes(path_);
  Encrypt();
  const std::vector<std::pair<std::string, TBytes>> users = {
      {Work("db.dec"), plain},
      {Work("db.enc"), ReadBytes(path_)},
      {path_ + ".tmp", Pattern(300)},
  };
  for (const auto& [name, bytes] : users) WriteBytes(name, bytes);
  Open();
  ASSERT_TRUE(Connected());
  for (const auto& [name, bytes] : users) EXPECT_EQ(bytes, ReadBytes(name)) << name;
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(path_));
  for (const auto& [name, bytes] : users) EXPECT_EQ(bytes, ReadBytes(name)) << name;
}

// What a step cut off by a power cut leaves under the database's own name with
// the program's mark (an encryption's, a decryption's or a conversion's output,
// cut short) does not block the steps that need the name: beside the whole
// database the open removes it, wiped when plain, says so by name, and the
// close encrypts as ever.
TEST_F(OpenCloseSafetyTest, AWorkFileCutShortBesideAWholeDatabaseGoesAtTheOpenAndIsNamed) {
  const TBytes plain = ReadBytes(path_);
  const TBytes cutPlain(plain.begin(), plain.begin() + plain.size() / 2 + 100);
  Encrypt();
  const TBytes encrypted = ReadBytes(path_);
  const TBytes cutEncrypted(encrypted.begin(), encrypted.begin() + encrypted.size() / 2 + 7);
  struct Case {
    const char* what;
    std::string name;
    TBytes content;
    bool databasePlain;  // the database itself, whole, as a close cut off left it
  } cases[] = {
      {"an encryption cut short", EncryptedWorkName(path_).c_str(), cutEncrypted, true},
      {"an encryption cut short, nothing written yet", EncryptedWorkName(path_).c_str(), {}, true},
      {"a decryption cut short", DecryptedWorkName(path_).c_str(), cutPlain, false},
      {"a conversion cut short", ConvertedWorkName(path_).c_str(), cutPlain, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path_, c.databasePlain ? plain : encrypted);
    WriteBytes(c.name, c.content);
    notify_.calls.clear();
    Open();
    ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
    EXPECT_FALSE(Exists(c.name));
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "ShowInfo(A step on the database " + path_ +
                           " was cut off earlier and left work files beside it; the database "
                           "itself is whole. They were removed (wiped first when they were not "
                           "encrypted): " +
                           c.name + ".)"});
    AddGroup("Typed");
    notify_.calls.clear();
    EXPECT_NO_THROW(Close());
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    EXPECT_TRUE(IsWholeEncryptedFile(path_));
    EXPECT_EQ(std::vector<std::string>({"qx.ini", ExtractFileName(path_)}),
              FileNames(folder_.Path()));
    Open();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
    Exec("delete from Groups where Name = 'Typed'");
    Close();
  }
}

// Another program's file that a close of an older version kept aside as
// "<name>.~kl-kept" while it wrote the database's pages into it: the next open
// puts it back by a rename where nothing is at the path; beside any file there
// (nothing proves it the mixture of the two: the database is plain after
// every kill) both are named and neither is changed. Nothing is lost and the
// user is told.
TEST_F(OpenCloseSafetyTest, AFileKeptAsideByACutOffCloseIsPutBackOrNamed) {
  const std::string kept = path_ + ".~kl-kept";
  const TBytes theirs = Pattern(8192, false, 7);
  const TBytes mixture = Pattern(4096, true, 3);  // the database's pages in their file
  Encrypt();
  const TBytes own = ReadBytes(path_);
  struct Case {
    const char* what;
    bool present;
    TBytes at;  // what is at the path
    bool back;  // the kept file goes back in its place
  } cases[] = {
      {"the plain mixture at the path", true, mixture, false},
      {"nothing at the path", false, {}, true},
      {"the database at the path", true, own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(kept, theirs);
    if (c.present) {
      WriteBytes(path_, c.at);
    } else {
      DeleteFileA(path_.c_str());
    }
    const TFileIdentity keptFile = FileIdentityOf(kept.c_str());
    notify_.calls.clear();
    Open();
    const std::vector<std::string> shown = Shown();
    ASSERT_FALSE(shown.empty());
    if (c.back) {
      EXPECT_NE(shown[0].find("that file is back as it came"), std::string::npos) << shown[0];
      EXPECT_FALSE(Exists(kept));
      EXPECT_EQ(theirs, ReadBytes(path_));
      // Put back by a rename: the very file, not a copy.
      EXPECT_TRUE(SameFile(keptFile, FileIdentityOf(path_.c_str())));
      EXPECT_FALSE(Connected());
    } else {
      EXPECT_NE(shown[0].find("is kept as " + kept + ". Neither was changed."), std::string::npos)
          << shown[0];
      EXPECT_EQ(theirs, ReadBytes(kept));
      if (c.at == own) {
        ASSERT_TRUE(Connected());
        Close();
      } else {
        // Left byte for byte: not taken for a database of this program.
        EXPECT_FALSE(Connected());
        EXPECT_EQ(c.at, ReadBytes(path_));
      }
      EXPECT_EQ(theirs, ReadBytes(kept));
      DeleteFileA(kept.c_str());
    }
    EXPECT_FALSE(Exists(path_ + "-wal"));
  }
}

// This version's compaction work file and that of older versions.
TEST_F(OpenCloseSafetyTest, CompactionLeftoversGoAtTheOpen) {
  const std::string plain = folder_ / "plain.qxdb";
  ASSERT_TRUE(CopyFileA(path_.c_str(), plain.c_str(), FALSE));  // a plain copy of everything
  Encrypt();
  for (const std::string& work : {CompactedWorkName(path_), folder_ / "~f8njid.fee"}) {
    SCOPED_TRACE(work);
    ASSERT_TRUE(CopyFileA(plain.c_str(), work.c_str(), FALSE));
    WriteBytes(work + "-journal", Pattern(512));
    Open();
    ASSERT_TRUE(Connected());
    EXPECT_FALSE(Exists(work));
    EXPECT_FALSE(Exists(work + "-journal"));
    Close();
  }
  DeleteFileA(plain.c_str());
}

// Older versions kept the encrypted copy as "db.temp" in the program folder
// and compacted into "~f8njid.fee" beside the database; every work file is
// now named after the database under the program's mark. A file of the
// user's under an older fixed name stops nothing and stays as it was; one the
// program writes (an encrypted copy, a plain compacted copy) goes, plain or
// not, only beside the database.
TEST_F(OpenCloseSafetyTest, TheUsersFilesUnderTheOlderFixedWorkNamesStopNothing) {
  const TBytes notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  const std::string temp = Work("db.temp"), compaction = folder_ / "~f8njid.fee";
  Encrypt();
  const TBytes encrypted = ReadBytes(path_);
  for (const TBytes& users : {notes, encrypted}) {
    SCOPED_TRACE(users == notes ? "notes" : "an encrypted file");
    WriteBytes(temp, users);
    WriteBytes(compaction, notes);
    notify_.calls.clear();
    Open();
    ASSERT_TRUE(Connected()) << ::testing::PrintToString(Shown());
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    EXPECT_EQ(users, ReadBytes(temp));
    // The close that compacts takes neither.
    Exec("update Options set DBMaintCount = 0");
    dm_->qryOptions->Close();
    dm_->qryOptions->Open();
    EXPECT_NO_THROW(Close());
    EXPECT_TRUE(IsWholeEncryptedFile(path_));
    EXPECT_EQ(users, ReadBytes(temp));
    EXPECT_EQ(notes, ReadBytes(compaction));
  }
  // A plain compacted copy an older version left goes (wiped) at the open.
  WriteBytes(compaction, Pattern(4096, true));
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_FALSE(Exists(compaction));
  EXPECT_TRUE(Exists(temp));
  Close();
}

// A whole encrypted file under the kept file's name beside a database that is
// not whole may be the only good copy: the open refuses the database and
// leaves both as they are.
TEST_F(OpenCloseSafetyTest, AKeptFileBesideADamagedDatabaseStays) {
  Encrypt();
  TBytes cut = ReadBytes(path_);
  const TBytes whole = cut;
  cut.resize(cut.size() / 2);
  WriteBytes(path_, cut);
  WriteBytes(KeptEncryptedName(path_), whole);
  Open();
  EXPECT_FALSE(Connected());
  EXPECT_TRUE(Contains(Shown(), "The encrypted file " + path_ + " is damaged"))
      << ::testing::PrintToString(Shown());
  EXPECT_EQ(cut, ReadBytes(path_));
  EXPECT_EQ(whole, ReadBytes(KeptEncryptedName(path_)));
}

// Another program's database, or one of the program's with a damaged record,
// is refused with the file's name; it stays byte for byte as it was, under its
// own name, and nothing is left beside it.
TEST_F(OpenCloseSafetyTest, AnotherProgramsDatabaseOrADamagedOneIsRefusedUnchanged) {
  // A damaged record: the page of the one account's row made no table page.
  Open();
  ASSERT_TRUE(Connected());
  AddGroup("Bank");
  AddAccount("Savings at the corner bank");
  Close();
  DecryptDatabaseFile("master", path_, state_.ProgramDir);
  TBytes damaged = ReadBytes(path_);
  const std::string row = "Savings at the corner bank";
  auto at = std::search(damaged.begin(), damaged.end(), row.begin(), row.end());
  ASSERT_NE(at, damaged.end());
  const size_t pageSize = size_t(damaged[16]) << 8 | damaged[17];
  const size_t page = size_t(at - damaged.begin()) / pageSize * pageSize;
  ASSERT_GT(page, 0u);
  damaged[page] = 0x55;  // no kind of page

  struct Case {
    const char* what;
    TBytes plain;
    bool encrypted;
    const char* name;  // the file's name in the folder
  } cases[] = {
      {"another program's database", ForeignDatabase(false), false, "store255.qxdb"},
      {"another program's database, journal mode wal", ForeignDatabase(true), false,
       "store255.qxdb"},
      {"another program's database of its own name", ForeignDatabase(false), false, "notes.db"},
      {"another program's database, encrypted", ForeignDatabase(false), true, "store255.qxdb"},
      {"a damaged record", damaged, false, "store255.qxdb"},
      {"a damaged record, encrypted", damaged, true, "store255.qxdb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : FileNames(folder_.Path()))
      if (name != "qx.ini") DeleteFileA((folder_ / name).c_str());
    const std::string file = folder_ / c.name;
    WriteBytes(file, c.plain);
    if (c.encrypted) EncryptDatabaseFile("master", file, state_.ProgramDir);
    SetDatabasePath(file);
    const TBytes before = ReadBytes(file);
    const std::vector<std::string> names = FileNames(folder_.Path());
    notify_.calls.clear();
    Open();
    EXPECT_FALSE(Connected());
    EXPECT_EQ(Shown(), std::vector<std::string>{"ShowInfo(The file " + file +
                                                " is not a Keyloom database or it is damaged; it "
                                                "was not changed.)"});
    EXPECT_EQ(before, ReadBytes(file));
    EXPECT_EQ(names, FileNames(folder_.Path()));
    EXPECT_EQ(file, std::string(GetDatabasePath()));
    EXPECT_EQ(notify_.Named("WriteAccessLog"), std::vector<std::string>{"WriteAccessLog(failed)"});
  }
}

TEST_F(OpenCloseSafetyTest, TheMasterPasswordIsGoneAfterTheClose) {
  Encrypt();
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(state_.MasterPassword, "master");
  Close();
  EXPECT_EQ(state_.MasterPassword, "");
  EXPECT_EQ(dm_->DB->Params()->Text().find("master"), AnsiString::npos);
  // The next open works as before.
  Open();
  EXPECT_TRUE(Connected());
  Close();
}

TEST_F(OpenCloseSafetyTest, PanelsDefaultToShownExceptTheNotesZoom) {
  Open();
  ASSERT_TRUE(Connected());
  const TPasswordPanelLayout& l = notify_.layout;
  EXPECT_TRUE(l.Zoom);
  EXPECT_TRUE(l.ID && l.ID2 && l.URL && l.URL2 && l.Password && l.Email && l.DateAssign &&
              l.DateExpire);
  EXPECT_FALSE(l.Notes);
  Close();
  // Written settings still hold.
  SetIni("Options", "zoom", "0");
  SetIni("Options", "zoomnotes", "1");
  SetIni("Options", "zoomemail", "0");
  Open();
  EXPECT_FALSE(notify_.layout.Zoom);
  EXPECT_TRUE(notify_.layout.Notes);
  EXPECT_FALSE(notify_.layout.Email);
  Close();
}

TEST_F(OpenCloseSafetyTest, AnEmptyMasterPasswordIsNeverSet) {
  const std::string fresh = folder_ / "Fresh.qxdb";
  const char* message = "The master password cannot be empty. Please enter a password.";
  try {
    CreateNewDatabase(fresh, "", false);
    ADD_FAILURE() << "a new database with an empty password";
  } catch (const EEmptyPassword& e) {
    EXPECT_EQ(AnsiString(message), e.Message());
  }
  EXPECT_FALSE(Exists(fresh));
  EXPECT_FALSE(Exists(fresh + ".new"));
  notify_.newPassword = "";
  EXPECT_THROW(CreateNewDatabase(fresh, notify_), EEmptyPassword);
  EXPECT_FALSE(Exists(fresh));

  Open();
  ASSERT_TRUE(Connected());
  auto dao = CreateOwned<DAODatabase>(dm_->DB->Handle(), nullptr);
  EXPECT_THROW(dao->NewPassword("master", ""), EEmptyPassword);
  dao.reset();
  Close();
  // The password is unchanged.
  Open();
  EXPECT_TRUE(Connected());
  Close();
}

// Sorting an opening's queries on many accounts with long notes needs more
// room than the cache: it stays in memory instead of plain temporary files.
TEST_F(OpenCloseSafetyTest, AnOpeningOnManyAccountsWritesNoTemporaryFile) {
  Connect();
  AddGroup("Many");
  dm_->DB->StartTransaction();
  {
    auto q = CreateOwned<TQuery>(nullptr);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(
        "insert into Passwords (GroupID, Description, Password, Notes) values (1, :d, :p, :n)");
    const std::string notes(4096, 'n');
    for (int i = 0; i < 8000; ++i) {
      q->ParamByName("d")->SetAsString("Account " + std::to_string((i * 7919) % 8000));
      q->ParamByName("p")->SetAsString("secret" + std::to_string(i));
      q->ParamByName("n")->SetAsString(notes);
      q->ExecSQL();
    }
  }
  dm_->DB->Commit();
  dm_->DB->Close();
  Encrypt();

  TTempFolder temp;
  char tmp[MAX_PATH] = {}, temp2[MAX_PATH] = {};
  GetEnvironmentVariableA("TMP", tmp, MAX_PATH);
  GetEnvironmentVariableA("TEMP", temp2, MAX_PATH);
  SetEnvironmentVariableA("TMP", temp.Path().c_str());
  SetEnvironmentVariableA("TEMP", temp.Path().c_str());
  // Temporary files are deleted when closed: the folder is watched meanwhile.
  HANDLE watch = FindFirstChangeNotificationA(
      temp.Path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
  ASSERT_NE(INVALID_HANDLE_VALUE, watch);
  Open();
  const bool connected = Connected();
  const int accounts = connected ? dm_->qryPasswords->RecordCount() : 0;
  const bool changed = WaitForSingleObject(watch, 500) == WAIT_OBJECT_0;
  FindCloseChangeNotification(watch);
  const std::vector<std::string> written = FileNames(temp.Path());
  SetEnvironmentVariableA("TMP", tmp);
  SetEnvironmentVariableA("TEMP", temp2);
  ASSERT_TRUE(connected);
  EXPECT_EQ(8000, accounts);
  EXPECT_FALSE(changed) << "a file was made in the temporary folder";
  EXPECT_EQ(std::vector<std::string>{}, written);
  Close();
}

}  // namespace

// A second program (another machine, on a shared folder) that tries the
// database while this one has it open is refused, and removes nothing of the
// session here: the open's record and the session's bytes beside the file
// stay as this open wrote them, and this close encrypts the file as ever.
TEST_F(OpenCloseSafetyTest, AFailedOpenLeavesTheFilesOfTheSessionThatHasTheDatabaseOpen) {
  Encrypt();
  Open();
  ASSERT_TRUE(Connected());
  AddGroup("First");
  const std::string mark = path_ + ".~kl-open", base = path_ + ".~kl-base";
  const TBytes marked = ReadBytes(mark), kept = ReadBytes(base);
  ASSERT_FALSE(marked.empty());
  EXPECT_TRUE(IsWholeEncryptedFile(base));

  ScratchFolder otherProgram;
  TStoreState other;
  other.ProgramDir = otherProgram.Path() + "\\";
  other.IniFileName = otherProgram / "qx.ini";
  other.AccessSounds = false;
  TRecordingNotify told;
  TTestDM* second = Create<TTestDM>(nullptr, other, told, "", 96);
  OpenDatabase(*second, "master");
  EXPECT_FALSE(second->DB->Connected());
  EXPECT_TRUE(told.Called("WriteAccessLog(failed)")) << ::testing::PrintToString(told.calls);
  second->Free();
  EXPECT_EQ(marked, ReadBytes(mark));
  EXPECT_EQ(kept, ReadBytes(base));

  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(path_));
  EXPECT_FALSE(Exists(mark));
  EXPECT_FALSE(Exists(base));
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'First'"));
  Close();
}

// The open writes no second copy of the database: the encrypted file it found
// becomes the session's base, with the header blocks the engine's open
// changed named in the record, and read with them it is the bytes the open
// left. The close removes it with the record.
TEST_F(OpenCloseSafetyTest, TheOpenKeepsTheEncryptedFileItFoundAsTheSessionsBase) {
  Encrypt();
  const TFileIdentity found = FileIdentityOf(path_);
  ASSERT_TRUE(found.Known);
  Open();
  ASSERT_TRUE(Connected());
  const std::string base = path_ + ".~kl-base";
  EXPECT_TRUE(SameFile(found, FileIdentityOf(base)));
  EXPECT_FALSE(Exists(path_ + ".~kl-orig"));
  TSessionRecord record;
  ASSERT_TRUE(ReadSessionRecord(path_, record));
  EXPECT_EQ(PasswordCheckValue("master"), record.BlocksCheck);
  EXPECT_FALSE(record.BaseBlocks.empty()) << "the engine's open changed no header block";
  // Without the blocks the base is the file as found, not as the open left it.
  std::vector<uint8_t> bytes = DecryptImageFrom("master", base, record.BaseBlocks);
  EXPECT_TRUE(bytes == dm_->OpenedFile.Image());
  bytes = DecryptImageFrom("master", base);
  EXPECT_FALSE(bytes == dm_->OpenedFile.Image());
  AddGroup("First");
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(path_));
  EXPECT_FALSE(Exists(base));
  EXPECT_FALSE(Exists(path_ + ".~kl-open"));
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'First'"));
  Close();
}

// Each question of a file's identity costs the volume's serial number, which
// the system may take long to tell. The open asks it of the encrypted file it
// keeps, once it is linked and again before it moves it (the name, opened
// anew, must still lead to it), and once of the file it holds; the close asks
// the held file's name before the fold and again after it. No more.
namespace identity_count {
using TQueryFn = BOOL(WINAPI*)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);
TQueryFn real = nullptr;
int asked = 0;
BOOL WINAPI Counting(HANDLE File, LPBY_HANDLE_FILE_INFORMATION Info) {
  ++asked;
  return real(File, Info);
}
}  // namespace identity_count

TEST_F(OpenCloseSafetyTest, AnOpenAndACloseAskAFilesIdentityOnlyWhereANameMustBeProven) {
  using namespace identity_count;
  Encrypt();
  real = reinterpret_cast<TQueryFn>(RedirectImport("kernel32.dll", "GetFileInformationByHandle",
                                                   reinterpret_cast<void*>(&Counting)));
  asked = 0;
  Open();
  const int atOpen = asked;
  asked = 0;
  const bool connected = Connected();
  if (connected) AddGroup("First");
  Close();
  const int atClose = asked;
  RedirectImport("kernel32.dll", "GetFileInformationByHandle", reinterpret_cast<void*>(real));
  ASSERT_TRUE(connected);
  EXPECT_TRUE(IsWholeEncryptedFile(path_));
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  EXPECT_EQ(3, atOpen);
  EXPECT_EQ(2, atClose);
}

// On a disk that takes no second name of a file, where the journal cannot be
// copied under that name either (a folder in the way here, no room on a
// stick), the engine does not fold: the database stays plain with its
// journal, which the message names, and the next open and close encrypt it
// with the session's changes.
TEST_F(OpenCloseSafetyTest, WithoutALinkOrACopyOfTheJournalTheCloseKeepsTheJournalAndSaysSo) {
  TNoLinks noLinks(true);
  Encrypt();
  Open();
  ASSERT_TRUE(Connected());
  AddGroup("Typed");
  const std::string fold = path_ + ".~kl-fold";
  ASSERT_TRUE(CreateDirectoryA(fold.c_str(), nullptr));
  const std::string error = CloseRaising();
  EXPECT_EQ(0u, error.find("The database " + path_ +
                           " could not be encrypted, so it stays "
                           "unencrypted: "))
      << error;
  EXPECT_NE(std::string::npos,
            error.find(", then open it and close it again. The changes made since it was opened "
                       "stay in its journal " +
                       path_ +
                       "-wal beside it, in plain text. Until then the session is kept "
                       "also in " +
                       path_ + ".~kl-base (encrypted) beside it."))
      << error;
  EXPECT_EQ(std::string::npos, error.find("held by another program")) << error;
  EXPECT_TRUE(IsWholePlainDatabaseFile(path_));
  EXPECT_TRUE(Exists(path_ + "-wal"));
  ASSERT_TRUE(RemoveDirectoryA(fold.c_str()));
  notify_.calls.clear();
  Open();
  ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(path_));
  EXPECT_EQ(std::vector<std::string>{}, PlainFiles(folder_.Path()));
}

// Where the open found no encrypted file (a plain database) it has nothing to
// keep: the base is written whole, and read as it is.
TEST_F(OpenCloseSafetyTest, AnOpenOfAPlainFileWritesTheSessionsBaseWhole) {
  Open();
  ASSERT_TRUE(Connected());
  const std::string base = path_ + ".~kl-base";
  EXPECT_TRUE(IsWholeEncryptedFile(base));
  TSessionRecord record;
  ASSERT_TRUE(ReadSessionRecord(path_, record));
  EXPECT_TRUE(record.BlocksCheck.empty());
  EXPECT_TRUE(record.BaseBlocks.empty());
  EXPECT_TRUE(DecryptImageFrom("master", base) == dm_->OpenedFile.Image());
  Close();
  EXPECT_FALSE(Exists(base));
}

// The session's bytes kept beside the open file follow a change of the master
// password: encrypted with the new one from then on, so that a start after a
// kill, given the password the session ended with, can save them.
TEST_F(OpenCloseSafetyTest, TheSessionsBytesBesideTheFileFollowAChangeOfTheMasterPassword) {
  Encrypt();
  Open();
  ASSERT_TRUE(Connected());
  const std::string base = path_ + ".~kl-base";
  // Read as the next start reads it: with the header blocks its record names
  // for a base under that password.
  auto readBase = [&](const char* Password) {
    TSessionRecord record;
    EXPECT_TRUE(ReadSessionRecord(path_, record));
    return DecryptImageFrom(Password, base, record.BlocksFor(PasswordCheckValue(Password)));
  };
  std::vector<uint8_t> kept = readBase("master");
  EXPECT_TRUE(kept == dm_->OpenedFile.Image());
  {
    auto dao = CreateOwned<DAODatabase>(dm_->DB->Handle(), nullptr);
    dao->NewPassword("master", "fresh");
  }
  SetMasterPassword(*dm_, "fresh");
  // The base holds the session so far, the change of password with it: the
  // check of the new password, which the bytes the open left do not pass.
  kept = readBase("fresh");
  EXPECT_TRUE(kept == dm_->OpenedFile.Base());
  EXPECT_FALSE(kept == dm_->OpenedFile.Image());
  EXPECT_THROW(readBase("master"), EWrongKey);
  Close();
  EXPECT_FALSE(Exists(base));
  Open("fresh");
  EXPECT_TRUE(Connected());
  Close();
}

// The master password changed, then the database gone with its folder (a
// pulled stick), the journal with it: the copy the close saves from the open
// connection opens with the new password, with every change of the session.
TEST_F(OpenCloseSafetyTest, ACopySavedAfterAChangeOfTheMasterPasswordOpensWithTheNewOne) {
  if (UnixNameOf(path_).empty()) GTEST_SKIP() << "no system outside Wine to move files with";
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const std::string stick = folder_ / "Stick", moved = folder_ / "Stick again";
  const std::string db = stick + "\\Home.qxdb";
  ASSERT_TRUE(CreateDirectoryA(stick.c_str(), nullptr));
  CreateStoreDatabase(db);
  EncryptDatabaseFile("master", db, state_.ProgramDir);
  SetDatabasePath(db);
  Open();
  ASSERT_TRUE(Connected());
  AddGroup("Before");
  {
    auto dao = CreateOwned<DAODatabase>(dm_->DB->Handle(), nullptr);
    dao->NewPassword("master", "fresh");
  }
  SetMasterPassword(*dm_, "fresh");
  AddGroup("After");
  ASSERT_TRUE(RenameOverFromOutside(stick, moved));
  notify_.calls.clear();
  EXPECT_NO_THROW(Close());
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
  // Read through the open connection: every change, the password's too.
  const std::string tag =
      " The database, with the changes made since it was opened, was saved encrypted with the "
      "master password as ";
  const size_t at = shown[0].find(tag);
  ASSERT_NE(at, std::string::npos) << shown[0];
  const std::string copy = shown[0].substr(at + tag.size(), shown[0].size() - at - tag.size() - 2);
  ASSERT_TRUE(IsWholeEncryptedFile(copy)) << copy;
  EXPECT_EQ(copy, std::string(GetDatabasePath()));
  notify_.calls.clear();
  Open("master");
  EXPECT_FALSE(Connected());
  Open("fresh");
  ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Before'"));
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'After'"));
  Close();
  DeleteFileA(copy.c_str());
}

// Another program writes the first pages of its own database (a database of
// the same size, its header counting every page) into the open one, in place,
// and leaves the file at the same size, shorter or longer. The file stays as
// that program wrote it, and the message says how many pages of this database
// stay in it in plain text: exactly those it did not write over.
TEST_F(OpenCloseSafetyTest, APartialWriteInPlaceSaysWherePlainPagesStay) {
  const TBytes plain = ReadBytes(path_);
  const size_t page = size_t(plain[16]) << 8 | plain[17], written = 3;
  struct Case {
    const char* what;
    int more;  // pages more (or fewer) in the file afterwards than in the database
  } cases[] = {{"the same size", 0}, {"shorter", -2}, {"longer", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path_, plain);
    Encrypt();
    Open();
    ASSERT_TRUE(Connected());
    AddGroup("Typed");
    // Nothing of the session is in the file before the close.
    const TBytes image = ReadBytes(path_);
    const size_t pages = image.size() / page, after = pages + size_t(c.more);
    ASSERT_GT(pages, written + 2);
    TBytes theirs(image.begin(), image.begin() + written * page);
    theirs[24] ^= 0x11;  // another change counter, valid for the page count
    theirs[92] ^= 0x11;
    for (size_t at = page; at < theirs.size(); ++at) theirs[at] ^= 0x5a;
    HANDLE h = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, theirs.data(), DWORD(theirs.size()), &done, nullptr));
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(after * page);
    ASSERT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
    const TBytes left = ReadBytes(path_);
    size_t stay = 0;
    for (size_t p = written; p < std::min(pages, after); ++p)
      if (std::any_of(image.begin() + p * page, image.begin() + (p + 1) * page,
                      [](uint8_t b) { return b != 0; }))
        ++stay;
    ASSERT_GT(stay, 0u);
    notify_.calls.clear();
    EXPECT_NO_THROW(Close());
    EXPECT_EQ(left, ReadBytes(path_));
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
    EXPECT_EQ(0u, shown[0].find("ShowInfo(Another program wrote into the open database " + path_ +
                                ". The file was left as that program wrote it, and no backup "
                                "was made of it. " +
                                std::to_string(stay) +
                                " pages of this database as it was opened stay in it in plain "
                                "text, where that program did not write over them; delete it "
                                "once you no longer need it."))
        << shown[0];
    for (const std::string& name : FileNames(folder_.Path()))
      if (name.find(" (saved ") != std::string::npos) DeleteFileA((folder_ / name).c_str());
  }
}

// A file manager moves the open database into a subfolder (or the recycle
// bin's folder) of its volume: the close follows it through the handle,
// encrypts it there under its new name, which is the database's from now on,
// and says so; nothing plain stays.
TEST_F(OpenCloseSafetyTest, ADatabaseMovedToAnotherFolderOfItsVolumeIsEncryptedThere) {
  if (UnixNameOf(path_).empty()) GTEST_SKIP() << "no system outside Wine to move files with";
  Encrypt();
  const std::string sub = folder_ / "Moved";
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  const std::string there = sub + "\\" + std::string(ExtractFileName(path_));
  Open();
  ASSERT_TRUE(Connected());
  AddGroup("Typed");
  ASSERT_TRUE(RenameOverFromOutside(path_, there));
  notify_.calls.clear();
  EXPECT_NO_THROW(Close());
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(notify_.calls);
  EXPECT_EQ("ShowInfo(Another program renamed the open database " + path_ + " to " + there +
                ". The database was closed and encrypted under its new name, " + there + ".)",
            shown[0]);
  EXPECT_TRUE(IsWholeEncryptedFile(there));
  EXPECT_EQ(there, std::string(GetDatabasePath()));
  EXPECT_EQ(std::vector<std::string>{ExtractFileName(path_).c_str()}, FileNames(sub));
  for (const std::string& name : FileNames(folder_.Path())) {
    EXPECT_FALSE(IsPlainDatabaseFile(folder_ / name)) << name;
    EXPECT_EQ(std::string::npos, name.find("~kl")) << name;
    EXPECT_EQ(std::string::npos, name.find("-wal")) << name;
  }
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
  Close();
  EXPECT_TRUE(IsWholeEncryptedFile(there));
}
