// The database file as it rests between uses: one plain file after every
// close, journals left by a crash merged only into their own file, reading
// that writes nothing, and write-protected files.
#include <functional>

#include "StoreFixture.h"

namespace {

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's bytes and its last-write time.
struct FileState {
  std::string bytes;
  FILETIME written{};
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && CompareFileTime(&written, &o.written) == 0;
  }
};

FileState StateOf(const std::string& path) {
  FileState state{ReadFileBytes(path)};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    state.written = data.ftLastWriteTime;
  return state;
}

// Write-protects a file for its lifetime (a failed test must not leave a file
// that its folder cannot lose).
class WriteProtected {
 public:
  explicit WriteProtected(const std::string& path, bool on = true) : path_(path) {
    SetFileAttributesA(path_.c_str(), on ? FILE_ATTRIBUTE_READONLY : 0);
  }
  ~WriteProtected() { SetFileAttributesA(path_.c_str(), 0); }

 private:
  std::string path_;
};

std::string CountOf(hOdaDb db, const std::string& table) {
  return Query(db, "select count(*) AS n from " + table).rows.at(0).at(0);
}

// Bytes 18 and 19 of the header: 1 for a plain file, 2 in write-ahead format.
std::pair<int, int> FormatBytes(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  return {bytes.at(18), bytes.at(19)};
}

TEST_F(StoreTest, CloseRollsBackAnOpenTransactionAndLeavesOnePlainFile) {
  Exec(db_.get(), "Delete * from Passwords where PasswordID = 2");
  ASSERT_EQ(Oda().OdaBeginTransaction(db_.get()), ODA_OK) << LastError();
  Exec(db_.get(), "Delete * from Passwords where PasswordID = 1");
  Exec(db_.get(), "Insert into Groups (Name, Parent) values ('Uncommitted', 0)");
  // The handle belongs to the close now, whatever it answers.
  hOdaDb db = db_.Release();
  EXPECT_EQ(Oda().OdaCloseDatabase(db), ODA_OK) << LastError();
  EXPECT_EQ(FormatBytes(path_), std::make_pair(1, 1));
  EXPECT_FALSE(Exists(path_ + "-wal"));
  EXPECT_FALSE(Exists(path_ + "-shm"));
  ASSERT_EQ(OpenDb(path_, "master", db_), ODA_OK) << LastError();
  EXPECT_EQ(Query(db_.get(), "select PasswordID from Passwords order by PasswordID").rows,
            (Rows{{"1"}, {"3"}, {"4"}, {"5"}}));
  EXPECT_EQ(CountOf(db_.get(), "Groups where Name = 'Uncommitted'"), "0");
}

// The open database read through its connection holds every commit, the
// journal's too, and opens as a file of its own; nothing uncommitted is read.
TEST_F(StoreTest, TheOpenDatabaseIsReadWholeThroughItsConnection) {
  Exec(db_.get(), "Delete * from Passwords where PasswordID = 1");
  ASSERT_TRUE(Exists(path_ + "-wal"));
  uint32_t size = 0;
  ASSERT_EQ(Oda().OdaReadImage(db_.get(), nullptr, 0, &size), ODA_OK) << LastError();
  ASSERT_GT(size, 100u);
  // Too small a buffer gets the length alone.
  std::string image(size, '\x55');
  uint32_t again = 0;
  ASSERT_EQ(
      Oda().OdaReadImage(db_.get(), reinterpret_cast<uint8_t*>(image.data()), size - 1, &again),
      ODA_OK);
  EXPECT_EQ(again, size);
  EXPECT_EQ(image, std::string(size, '\x55'));
  ASSERT_EQ(Oda().OdaReadImage(db_.get(), reinterpret_cast<uint8_t*>(image.data()), size, &again),
            ODA_OK);
  ASSERT_EQ(Oda().OdaBeginTransaction(db_.get()), ODA_OK) << LastError();
  Exec(db_.get(), "Delete * from Passwords where PasswordID = 2");
  EXPECT_EQ(Oda().OdaReadImage(db_.get(), nullptr, 0, &again), ODA_ERR_TRANSACTION);
  ASSERT_EQ(Oda().OdaRollback(db_.get()), ODA_OK) << LastError();
  const std::string copy = folder_.File("copy.qxdb");
  image[18] = image[19] = 1;
  WriteFileBytes(copy, image);
  TestDb read;
  ASSERT_EQ(OpenDb(copy, "master", read), ODA_OK) << LastError();
  EXPECT_EQ(Query(read.get(), "select PasswordID from Passwords order by PasswordID").rows,
            (Rows{{"2"}, {"3"}, {"4"}, {"5"}}));
}

// A copy of the open file with its journal is what a crash leaves behind.
class CrashTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Exec(db_.get(), "Delete * from Passwords where PasswordID = 1");
    crashed_ = folder_.File("crashed.qxdb");
    WriteFileBytes(crashed_, ReadFileBytes(path_));
    WriteFileBytes(crashed_ + "-wal", ReadFileBytes(path_ + "-wal"));
    db_.Close();
  }
  std::string crashed_;
};

TEST_F(CrashTest, RecoveryMergesTheJournalAndLeavesOnePlainFile) {
  ASSERT_EQ(FormatBytes(crashed_), std::make_pair(2, 2));
  TestDb db;
  ASSERT_EQ(OpenDb(crashed_, "master", db), ODA_OK) << LastError();
  EXPECT_EQ(CountOf(db.get(), "Passwords"), "4");
  EXPECT_FALSE(Exists(crashed_ + "-shm"));
  db.Close();
  EXPECT_EQ(FormatBytes(crashed_), std::make_pair(1, 1));
  EXPECT_FALSE(Exists(crashed_ + "-wal"));
  EXPECT_FALSE(Exists(crashed_ + "-shm"));
}

// The integrity check and compaction read a file that a crash left with its
// journal, commits of the journal included, and change neither. Write-protected,
// such a file is refused: its journal could not be read without leaving a file
// behind.
TEST_F(CrashTest, OnlyReadingLeavesAFileAndItsJournalAsTheyWere) {
  std::string file = ReadFileBytes(crashed_), journal = ReadFileBytes(crashed_ + "-wal");
  EXPECT_EQ(Oda().OdaCheckDatabase(crashed_.c_str(), "master"), ODA_OK) << LastError();
  std::string copy = folder_.File("copy.qxdb");
  ASSERT_EQ(Oda().OdaCompactDatabase(crashed_.c_str(), copy.c_str(), "master"), ODA_OK)
      << LastError();
  TestDb compacted;
  ASSERT_EQ(OpenDb(copy, "master", compacted), ODA_OK) << LastError();
  EXPECT_EQ(CountOf(compacted.get(), "Passwords"), "4");
  {
    WriteProtected protect(crashed_);
    TestDb db;
    EXPECT_EQ(OpenDb(crashed_, "master", db), ODA_ERR_READ_ONLY);
    EXPECT_NE(LastError().find("'" + crashed_ + "' is read-only"), std::string::npos)
        << LastError();
  }
  EXPECT_EQ(ReadFileBytes(crashed_), file);
  EXPECT_EQ(ReadFileBytes(crashed_ + "-wal"), journal);
  EXPECT_FALSE(Exists(crashed_ + "-shm"));
}

// The file with a byte changed in the first page its journal commits.
std::string OtherPagesThanTheJournal(std::string file, const std::string& journal) {
  auto be32 = [&](size_t at) {
    auto* p = reinterpret_cast<const unsigned char*>(journal.data() + at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  size_t at = size_t(be32(32) - 1) * be32(8) + 150;
  if (at < file.size()) file[at] = static_cast<char>(file[at] ^ 0x55);
  return file;
}

// The journal of a close whose delete failed (another program held it) stays
// beside the plain file that already holds its pages: the open removes it.
TEST_F(CrashTest, AJournalWhosePagesAreInThePlainFileIsRemoved) {
  const std::string file = ReadFileBytes(path_);
  ASSERT_EQ(FormatBytes(path_), std::make_pair(1, 1));
  WriteFileBytes(path_ + "-wal", ReadFileBytes(crashed_ + "-wal"));
  ASSERT_EQ(OpenDb(path_, "master", db_), ODA_OK) << LastError();
  EXPECT_FALSE(Exists(path_ + "-wal"));
  EXPECT_EQ(CountOf(db_.get(), "Passwords"), "4");
  db_.Close();
  EXPECT_EQ(ReadFileBytes(path_), file);
}

// A journal beside a file it does not belong to would damage the file when
// merged: the open refuses and changes neither.
TEST_F(CrashTest, AForeignJournalIsRefusedAndBothStayAsTheyWere) {
  std::string journal = ReadFileBytes(crashed_ + "-wal");
  ASSERT_GT(journal.size(), 64u);
  struct Case {
    const char* what;
    std::string file;
    std::function<void(std::string&)> change;
  } cases[] = {
      // A plain file that holds other pages than the journal commits.
      {"beside a plain file", OtherPagesThanTheJournal(ReadFileBytes(path_), journal),
       [](std::string&) {}},
      {"frames of another journal", ReadFileBytes(crashed_),
       [](std::string& j) { j[32 + 8] = static_cast<char>(j[32 + 8] ^ 1); }},
      {"a damaged header", ReadFileBytes(crashed_),
       [](std::string& j) { j[17] = static_cast<char>(j[17] ^ 1); }},
      {"another page size", ReadFileBytes(crashed_), [](std::string& j) { j[10] = 0x20; }},
  };
  std::string target = folder_.File("target.qxdb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string wal = journal;
    c.change(wal);
    WriteFileBytes(target, c.file);
    WriteFileBytes(target + "-wal", wal);
    TestDb db;
    EXPECT_EQ(OpenDb(target, "master", db), ODA_ERR_DAMAGED);
    EXPECT_NE(LastError().find("damaged journal"), std::string::npos) << LastError();
    EXPECT_EQ(Oda().OdaCheckDatabase(target.c_str(), "master"), ODA_ERR_DAMAGED);
    EXPECT_EQ(ReadFileBytes(target), c.file);
    EXPECT_EQ(ReadFileBytes(target + "-wal"), wal);
    EXPECT_FALSE(Exists(target + "-shm"));
  }
}

// Opens that only read, the integrity check and the source of a compaction
// leave the file byte for byte as it was, its time stamp too.
TEST_F(StoreTest, ReadingLeavesTheFileAsItWas) {
  db_.Close();
  int copies = 0;
  struct Case {
    const char* what;
    std::function<void()> read;
  } cases[] = {
      {"an open that reads",
       [&] {
         TestDb db;
         ASSERT_EQ(OpenDb(path_, "master", db), ODA_OK) << LastError();
         Query(db.get(), "select * from Passwords order by Description");
         Query(db.get(), "SELECT distinct Passwords.URL FROM Passwords");
         hOdaCur cursor = nullptr;
         ASSERT_EQ(Oda().OdaOpenFieldList(db.get(), "Passwords", &cursor), ODA_OK);
         Oda().OdaCloseCursor(cursor);
       }},
      {"a refused open",
       [&] {
         TestDb db;
         EXPECT_EQ(OpenDb(path_, "wrong", db), ODA_ERR_PASSWORD);
       }},
      {"the integrity check",
       [&] { EXPECT_EQ(Oda().OdaCheckDatabase(path_.c_str(), "master"), ODA_OK) << LastError(); }},
      {"compaction",
       [&] {
         std::string copy = folder_.File("copy" + std::to_string(++copies) + ".qxdb");
         EXPECT_EQ(Oda().OdaCompactDatabase(path_.c_str(), copy.c_str(), "master"), ODA_OK)
             << LastError();
       }},
  };
  for (bool writeProtected : {false, true}) {
    WriteProtected protect(path_, writeProtected);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (writeProtected ? ", write-protected" : ""));
      FileState before = StateOf(path_);
      Sleep(20);  // a later time stamp would show
      c.read();
      EXPECT_TRUE(StateOf(path_) == before);
      EXPECT_FALSE(Exists(path_ + "-wal"));
      EXPECT_FALSE(Exists(path_ + "-journal"));
    }
  }
}

TEST_F(StoreTest, AWriteProtectedFileOpensForReadingAndRefusesChanges) {
  db_.Close();
  WriteProtected protect(path_);
  std::string before = ReadFileBytes(path_);
  ASSERT_EQ(OpenDb(path_, "master", db_), ODA_OK) << LastError();
  EXPECT_EQ(CountOf(db_.get(), "Passwords"), "5");
  hOdaDb db = db_.get();
  OdaFieldDef field{"Extra", ODA_TEXT, 0, 20, 0};
  struct Case {
    const char* what;
    std::function<OdaResult()> change;
  } cases[] = {
      {"update", [&] { return TryExec(db, "update Groups set Name = 'x'"); }},
      {"insert", [&] { return TryExec(db, "Insert into Groups (Name, Parent) values ('x', 0)"); }},
      {"transaction", [&] { return Oda().OdaBeginTransaction(db); }},
      {"password", [&] { return Oda().OdaChangePassword(db, "master", "other"); }},
      {"schema", [&] { return Oda().OdaAddField(db, "Groups", &field); }},
      {"live cursor",
       [&] {
         hOdaStmt stmt = nullptr;
         hOdaCur cursor = nullptr;
         Oda().OdaPrepare(db, "select * from Groups", &stmt);
         Oda().OdaExecute(stmt, ODA_EXEC_LIVE, &cursor, nullptr);
         Oda().OdaBeginEdit(cursor);
         Oda().OdaSetField(cursor, 1, ODA_VAL_TEXT, "x", 1);
         OdaResult rc = Oda().OdaPost(cursor);
         Oda().OdaCloseCursor(cursor);
         Oda().OdaFreeStatement(stmt);
         return rc;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.change(), ODA_ERR_READ_ONLY);
    std::string message = LastError();
    EXPECT_NE(message.find("'" + path_ + "' is read-only"), std::string::npos) << message;
  }
  EXPECT_EQ(CountOf(db, "Groups where Name = 'x'"), "0");
  db_.Close();
  EXPECT_EQ(ReadFileBytes(path_), before);
}

}  // namespace

// A file of many times what the engine reads of it at once: every account
// reads back as it was written, from the file and from the journal, before
// and after a close folds the journal in.
TEST_F(StoreTest, AFileOfManyReadsReadsBackAsWritten) {
  const int accounts = 800;
  auto description = [](int i) { return "Account " + std::to_string(i); };
  auto note = [](int i, char c) { return std::string(1500 + i % 700, c) + std::to_string(i); };
  ASSERT_EQ(Oda().OdaBeginTransaction(db_.get()), ODA_OK) << LastError();
  for (int i = 0; i < accounts; ++i)
    Exec(db_.get(), "insert into Passwords (GroupID, Description, Notes) values (1, '" +
                        description(i) + "', '" + note(i, 'a') + "')");
  ASSERT_EQ(Oda().OdaCommit(db_.get()), ODA_OK) << LastError();
  // The accounts below Changed have notes of 'b' (the set-up's five come
  // first); the number that differ.
  auto wrong = [&](int Changed) {
    const Rows rows =
        Query(db_.get(),
              "select Description, Notes from Passwords where PasswordID > 5 order by PasswordID")
            .rows;
    if (rows.size() != size_t(accounts)) return -1;
    int n = 0;
    for (int i = 0; i < accounts; ++i)
      n += rows[i].at(0) != description(i) || rows[i].at(1) != note(i, i < Changed ? 'b' : 'a');
    return n;
  };
  db_.Close();
  ASSERT_GT(ReadFileBytes(path_).size(), 1u << 20);
  ASSERT_EQ(OpenDb(path_, "master", db_), ODA_OK) << LastError();
  EXPECT_EQ(0, wrong(0));
  for (int i = 0; i < accounts / 2; ++i)
    Exec(db_.get(), "update Passwords set Notes = '" + note(i, 'b') + "' where Description = '" +
                        description(i) + "'");
  EXPECT_EQ(0, wrong(accounts / 2));
  db_.Close();
  ASSERT_EQ(OpenDb(path_, "master", db_), ODA_OK) << LastError();
  EXPECT_EQ(0, wrong(accounts / 2));
}
