// The close on a full disk: a small memory file system (made by full-disk.sh
// and named by KEYLOOM_FULL_DISK) holds the database, and the room left on it
// stops one step of the close at a time. Afterwards nothing is lost, the user
// is told where the database is and whether it stays plain, nothing plain
// stays that the next close does not encrypt, and another program's file
// written into the open database is left as it came.
#include "FullDisk.h"

#include <algorithm>
#include <functional>

#include "DatabasePath.h"
#include "EncryptedFile.h"
#include "OutsideFiles.h"
#include "PlainDatabaseFile.h"
#include "StoreFileFixture.h"

namespace {

class FullDiskTest : public StoreFileTest {
 protected:
  void FillLeaving(const std::string& Folder, uint64_t Leave) {
    ASSERT_TRUE(full_disk::FillLeaving(Folder, Leave));
  }
  // Saves of accounts with long notes: pages the engine's journal holds until
  // the close puts them into the file.
  void SaveAccounts(int Count, size_t NotesSize) {
    for (int i = 0; i < Count; ++i) {
      dm_->qryPasswords->Append();
      dm_->qryPasswordsDescription->SetAsString(("Typed " + std::to_string(i)).c_str());
      dm_->qryPasswordsNotes->SetAsString(std::string(NotesSize, 'n').c_str());
      dm_->qryPasswords->Post();
    }
  }
  // The files of Folder that hold plain database content, a journal or a
  // work file.
  static std::vector<std::string> PlainOrWork(const std::string& Folder) {
    std::vector<std::string> found;
    for (const std::string& name : FileNames(Folder))
      if (IsPlainDatabaseFile(Folder + "\\" + name) || name.find("-wal") != std::string::npos ||
          name.find(".~kl") != std::string::npos)
        found.push_back(name);
    return found;
  }
};

// Run by full-disk.sh with the memory file system mounted.
TEST_F(FullDiskTest, DISABLED_EveryStepOfTheCloseThatTheDiskCanStop) {
  const std::string disk = full_disk::Folder();
  ASSERT_FALSE(disk.empty()) << "KEYLOOM_FULL_DISK names no folder";
  const std::string db = disk + "\\Home.qxdb";
  const std::string filler = full_disk::FillerIn(disk);
  enum TStop {
    Checkpoint,  // no room for the session's pages in the file
    Encryption,  // no room for the encrypted file beside the plain one
    KeptBytes,   // another program wrote into it: no room for anything
    SavedCopy,   // no room for the saved copy beside
  };
  struct Case {
    const char* what;
    TStop stop;
    int accounts;         // saved in the session
    size_t notes = 3000;  // the size of each one's notes
  } cases[] = {
      // Many pages for the file to grow by: more than the room the close
      // frees when it removes the session's bytes kept since the open.
      {"the session's pages put into the file", Checkpoint, 40, 12000},
      // One account that grows the file by less than the room the close
      // frees (the session's bytes kept since the open, the journal), and
      // by more than the encryption then finds.
      {"the encryption", Encryption, 1, 50000},
      {"the bytes the open left, kept aside", KeptBytes, 3},
      {"the saved copy beside the database", SavedCopy, 3},
  };
  DeleteFileA(path_.c_str());  // the fixture's plain database is not used here
  const TBytes theirs = Pattern(64 * 1024, true, 9);  // another program's plain database
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : FileNames(disk)) DeleteFileA((disk + "\\" + name).c_str());
    for (const std::string& name : FileNames(folder_.Path()))
      if (name.find(" (saved ") != std::string::npos) DeleteFileA((folder_ / name).c_str());
    CreateStoreDatabase(db);
    EncryptDatabaseFile("master", db, state_.ProgramDir);
    SetDatabasePath(db);
    Open();
    ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
    AddGroup("Typed");
    SaveAccounts(c.accounts, c.notes);
    const bool foreign = c.stop == KeptBytes || c.stop == SavedCopy;
    if (foreign) {
      ASSERT_TRUE(WriteInPlace(db, theirs));
    }
    switch (c.stop) {
      case Checkpoint:
      case Encryption:
      case KeptBytes:
        FillLeaving(disk, 0);
        break;
      case SavedCopy:
        // Room for a file the size of the one the open left, not for the
        // session's copy, which is larger.
        FillLeaving(disk, uint64_t(dm_->OpenedFile.Image().size()) + 4096 + 4096);
        break;
    }
    notify_.calls.clear();
    const std::string raised = CloseRaising();
    EXPECT_FALSE(Connected());
    const std::vector<std::string> shown = notify_.Named("ShowInfo");
    DeleteFileA(filler.c_str());
    if (!foreign) {
      // The database stays plain where it is, and the user reads so, with
      // the mend; the session is in it (or in its journal beside it).
      EXPECT_EQ("The database " + db +
                    " could not be encrypted, so it stays unencrypted: there is not enough free "
                    "space on its disk. To encrypt it, free space there, then open it and close "
                    "it again.",
                raised);
      EXPECT_TRUE(IsPlainDatabaseFile(db));
      // Stopped where the case says: the session's pages still in the
      // journal, or all in the file.
      EXPECT_EQ(c.stop == Checkpoint, Exists(db + "-wal"));
      notify_.calls.clear();
      Open();
      ASSERT_TRUE(Connected()) << ::testing::PrintToString(notify_.calls);
      EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
      EXPECT_EQ(c.accounts,
                Count("select count(*) as n from Passwords where Description like 'Typed *'"));
      Close();
      EXPECT_TRUE(IsWholeEncryptedFile(db));
    } else {
      // The other program's file as it came; the session encrypted in the
      // program folder, which the message names.
      EXPECT_EQ("", raised);
      EXPECT_EQ(theirs, ReadBytes(db));
      ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
      EXPECT_EQ(0u, shown[0].find("ShowInfo(Another program wrote into the open database " + db))
          << shown[0];
      std::string saved;
      for (const std::string& name : FileNames(folder_.Path()))
        if (name.find("Home (saved ") == 0) saved = folder_ / name;
      ASSERT_FALSE(saved.empty()) << shown[0];
      EXPECT_NE(shown[0].find("was saved encrypted with the master password as " + saved + ".)"),
                std::string::npos)
          << shown[0];
      EXPECT_TRUE(IsWholeEncryptedFile(saved));
      SetDatabasePath(saved);
      Open();
      ASSERT_TRUE(Connected());
      EXPECT_EQ(1, Count("select count(*) as n from Groups where Name = 'Typed'"));
      EXPECT_EQ(c.accounts,
                Count("select count(*) as n from Passwords where Description like 'Typed *'"));
      Close();
      DeleteFileA(saved.c_str());
    }
    // Nothing plain and no work file left, on the full disk or in the
    // program folder (the other program's file aside).
    std::vector<std::string> left = PlainOrWork(disk);
    if (foreign) std::erase(left, std::string("Home.qxdb"));
    EXPECT_EQ(std::vector<std::string>{}, left);
    EXPECT_EQ(std::vector<std::string>{}, PlainOrWork(folder_.Path()));
  }
}

}  // namespace
