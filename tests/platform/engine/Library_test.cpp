// The library itself and its database files: exports, errors, opening with a password, exclusivity,
// aliases, compaction, checks.
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace {

// Loading itself is half of the test: Oda() looks the table's entries up by ordinal, and the three
// named entries are then checked for null one by one.
TEST(Library, ExportsThreeNamesAndTheRestByOrdinalOnly) {
  const EngineApi& api = Oda();  // every ordinal of the table resolves
  EXPECT_NE(api.DbiInitFn, nullptr);
  EXPECT_NE(api.DbiExit, nullptr);
  EXPECT_NE(api.DllInit, nullptr);
  // These two lookups go by name, so they must come back null although the same entries were found
  // by ordinal. Exporting the names as well would fail here.
  EXPECT_EQ(GetProcAddress(api.module, "OdaOpenDatabase"), nullptr);
  EXPECT_EQ(GetProcAddress(api.module, "OdaResolveAlias"), nullptr);
  // MAKEINTRESOURCEA packs the number into the pointer argument, which GetProcAddress then takes
  // as an ordinal instead of a name. No export may sit at ODA_ORD_END itself.
  EXPECT_EQ(GetProcAddress(api.module, MAKEINTRESOURCEA(ODA_ORD_END)), nullptr);
}

TEST(Library, StartsStopsAndAcceptsTheLoaderRecord) {
  char environment[588] = {};
  EXPECT_EQ(Oda().DbiInitFn(500, environment), ODA_OK);
  EXPECT_EQ(Oda().DbiExit(), ODA_OK);
  OdaLoaderCallback callback{{'C', 'J', 'H', 0}, 1, nullptr};
  OdaDllInitRecord record{1, ODA_LIBRARY_NAME, &callback};
  EXPECT_EQ(Oda().DllInit(&record), ODA_OK);
  // Only the version differs from the record that was just accepted, so the refusal can come from
  // nothing else.
  record.version = 7;
  EXPECT_EQ(Oda().DllInit(&record), ODA_ERR_INVALID_PARAMETER);
}

TEST(Library, KeepsTheLastErrorOfTheThread) {
  TempFolder folder;
  hOdaDb db = nullptr;
  std::string missing = folder.File("missing.qxdb");
  EXPECT_EQ(Oda().OdaOpenDatabase(missing.c_str(), "", &db), ODA_ERR_FILE_NOT_FOUND);
  // The handle started as null and must still be null: a failed open hands nothing out that would
  // need closing.
  EXPECT_EQ(db, nullptr);
  uint16_t code = 0;
  char message[256];
  ASSERT_EQ(Oda().OdaGetErrorInfo(&code, message, sizeof message), ODA_OK);
  EXPECT_EQ(code, ODA_ERR_FILE_NOT_FOUND);
  EXPECT_NE(std::string(message).find("missing.qxdb"), std::string::npos) << message;
  // Six bytes hold five characters and the terminator, so the call reports the short buffer yet
  // still fills it with the start of the message. Comparing with the earlier text also shows that
  // reading the error once does not clear it.
  char small[6];
  EXPECT_EQ(Oda().OdaGetErrorInfo(&code, small, sizeof small), ODA_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::string(small), std::string(message).substr(0, 5));
  EXPECT_EQ(Oda().OdaCloseDatabase(nullptr), ODA_ERR_INVALID_HANDLE);
}

TEST(Library, CreatingOverAnExistingFileFails) {
  TempFolder folder;
  std::string path = folder.File("x.qxdb");
  // The content is no database, so the refusal has to rest on the file's existence alone, and the
  // text read back shows that nothing was truncated first.
  WriteFileBytes(path, "keep me");
  EXPECT_EQ(Oda().OdaCreateDatabase(path.c_str(), "pw"), ODA_ERR_FILE_EXISTS);
  EXPECT_EQ(ReadFileBytes(path), "keep me");
}

// A refused open leaves the file byte for byte as it was.
TEST(Library, RefusedOpensLeaveTheFileUntouched) {
  TempFolder folder;
  std::string good = folder.File("good.qxdb");
  ASSERT_EQ(Oda().OdaCreateDatabase(good.c_str(), "Secret"), ODA_OK) << LastError();
  {
    // The block ends the connection before the bytes are read below. While the database is open,
    // commits may still sit in the journal and the file alone would be incomplete.
    TestDb db;
    ASSERT_EQ(OpenDb(good, "Secret", db), ODA_OK) << LastError();
    CreateStoreSchema(db.get());
    FillStoreData(db.get());
  }
  std::string bytes = ReadFileBytes(good);
  std::string damaged = folder.File("damaged.qxdb"), garbage = folder.File("garbage.qxdb"),
              empty = folder.File("empty.qxdb");
  // The first 100 bytes stay genuine and the rest becomes filler of the same length, so neither
  // the file's beginning nor its size gives the damage away.
  WriteFileBytes(damaged, bytes.substr(0, 100) + std::string(bytes.size() - 100, '\x5A'));
  std::string noise(4096, '\x17');
  // Twelve more bytes make 4108, so the size is no multiple of 4096 either.
  noise += "random bytes";
  WriteFileBytes(garbage, noise);
  WriteFileBytes(empty, "");
  struct Case {
    std::string path, password;
    OdaResult code;
  } cases[] = {{good, "secret", ODA_ERR_PASSWORD},  // passwords are case-sensitive
               {good, "", ODA_ERR_PASSWORD},
               {damaged, "Secret", ODA_ERR_NOT_A_DATABASE},
               {garbage, "Secret", ODA_ERR_NOT_A_DATABASE},
               {empty, "", ODA_ERR_NOT_A_DATABASE}};
  for (const Case& c : cases) {
    // Read anew for each case, because the good file is tried twice and each refusal is to be
    // judged by itself.
    std::string before = ReadFileBytes(c.path);
    TestDb db;
    OdaResult rc = OpenDb(c.path, c.password, db);
    // A case that expects ODA_ERR_NOT_A_DATABASE also passes with ODA_ERR_DAMAGED, while the
    // password cases need their exact code: the good file answering ODA_ERR_DAMAGED to "secret"
    // would fail.
    EXPECT_TRUE(rc == c.code || (c.code == ODA_ERR_NOT_A_DATABASE && rc == ODA_ERR_DAMAGED))
        << c.path << " " << LastError();
    EXPECT_EQ(db.get(), nullptr);
    EXPECT_EQ(ReadFileBytes(c.path), before) << c.path;
    EXPECT_EQ(GetFileAttributesA((c.path + "-journal").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  // After two refused passwords the good file must still open with the right one and hold its five
  // accounts.
  TestDb db;
  ASSERT_EQ(OpenDb(good, "Secret", db), ODA_OK) << LastError();
  EXPECT_EQ(Query(db.get(), "select count(*) AS n from Passwords").rows[0][0], "5");
}

TEST(Library, ADatabaseWithoutPasswordOpensWithAnyPassword) {
  TempFolder folder;
  std::string path = folder.File("open.qxdb");
  ASSERT_EQ(Oda().OdaCreateDatabase(path.c_str(), ""), ODA_OK);
  TestDb db;
  EXPECT_EQ(OpenDb(path, "anything", db), ODA_OK) << LastError();
}

TEST(Library, OpensExclusively) {
  TempFolder folder;
  std::string path = folder.File("x.qxdb");
  ASSERT_EQ(Oda().OdaCreateDatabase(path.c_str(), "pw"), ODA_OK);
  TestDb first, second;
  ASSERT_EQ(OpenDb(path, "pw", first), ODA_OK) << LastError();
  EXPECT_EQ(OpenDb(path, "pw", second), ODA_ERR_LOCKED) << LastError();
  // Closing the first handle is what frees the file. The same TestDb that was just refused then
  // opens it, so a refusal leaves nothing behind that blocks a retry.
  first.Close();
  EXPECT_EQ(OpenDb(path, "pw", second), ODA_OK) << LastError();
  char reported[MAX_PATH];
  ASSERT_EQ(Oda().OdaGetDatabasePath(second.get(), reported, sizeof reported), ODA_OK);
  EXPECT_EQ(std::string(reported), path);
}

TEST(Library, ChangesThePassword) {
  TempFolder folder;
  std::string path = folder.File("x.qxdb");
  ASSERT_EQ(Oda().OdaCreateDatabase(path.c_str(), "old"), ODA_OK);
  {
    TestDb db;
    ASSERT_EQ(OpenDb(path, "old", db), ODA_OK);
    // The failed change comes first on purpose: the same connection must then still accept the
    // right old password.
    EXPECT_EQ(Oda().OdaChangePassword(db.get(), "wrong", "new"), ODA_ERR_PASSWORD);
    EXPECT_EQ(Oda().OdaChangePassword(db.get(), "old", "new"), ODA_OK) << LastError();
  }
  TestDb db;
  // The block above has closed its handle by now. Otherwise the exclusive open would answer
  // ODA_ERR_LOCKED and the password would not be tested.
  EXPECT_EQ(OpenDb(path, "old", db), ODA_ERR_PASSWORD);
  EXPECT_EQ(OpenDb(path, "new", db), ODA_OK) << LastError();
}

TEST(Library, ResolvesAliasesOfTheCurrentUser) {
  const char* key = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\engine-test";
  HKEY hkey;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &hkey, nullptr),
      ERROR_SUCCESS);
  const char path[] = "C:\\data\\mine.qxdb";
  // For an array, sizeof counts the terminating zero, which the stored length of a REG_SZ value
  // should include.
  RegSetValueExA(hkey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
  RegCloseKey(hkey);
  char resolved[MAX_PATH] = {};
  EXPECT_EQ(Oda().OdaResolveAlias("engine-test", resolved, sizeof resolved), ODA_OK) << LastError();
  EXPECT_EQ(std::string(resolved), path);
  // The path has 17 characters and needs 18 bytes with its terminator, so five cannot hold it.
  EXPECT_EQ(Oda().OdaResolveAlias("engine-test", resolved, 5), ODA_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(Oda().OdaResolveAlias("no-such-alias", resolved, sizeof resolved),
            ODA_ERR_NO_SUCH_OBJECT);
  // The checks since the key was made are EXPECTs, which carry on after a failure, so this
  // clean-up in the user's real registry is still reached. An ASSERT in between would return early
  // and leave the key.
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

TEST_F(StoreTest, CompactsIntoANewFileThatKeepsDataAndPassword) {
  db_.Close();
  std::string copy = folder_.File("compact.qxdb");
  ASSERT_EQ(Oda().OdaCompactDatabase(path_.c_str(), copy.c_str(), "master"), ODA_OK) << LastError();
  // The target now exists from the call before, so the identical call must fail.
  EXPECT_EQ(Oda().OdaCompactDatabase(path_.c_str(), copy.c_str(), "master"), ODA_ERR_FILE_EXISTS);
  // A new target name keeps the existing-file refusal from hiding the password error.
  EXPECT_EQ(Oda().OdaCompactDatabase(path_.c_str(), folder_.File("c2").c_str(), "wrong"),
            ODA_ERR_PASSWORD);
  TestDb db;
  // A copy that had lost its password would open with any text, so this refusal shows that the
  // protection was carried over.
  EXPECT_EQ(OpenDb(copy, "other", db), ODA_ERR_PASSWORD);
  ASSERT_EQ(OpenDb(copy, "master", db), ODA_OK) << LastError();
  EXPECT_EQ(Query(db.get(), "select Description from Passwords where PasswordID = 4").rows[0][0],
            "Credit Union");
  // The schema's rules came along: the relation still cascades.
  Exec(db.get(), "Delete * from Groups where GroupID = 1");
  EXPECT_EQ(Query(db.get(), "select count(*) AS n from History").rows[0][0], "1");
}

TEST_F(StoreTest, AClosedDatabaseIsOnePlainFileHoldingEveryChange) {
  Exec(db_.get(), "Delete * from Passwords where PasswordID = 1");
  db_.Close();
  EXPECT_EQ(GetFileAttributesA((path_ + "-wal").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((path_ + "-journal").c_str()), INVALID_FILE_ATTRIBUTES);
  // A byte copy of the file alone (what encryption and backups take) has the change.
  std::string copy = folder_.File("copy.qxdb");
  // The copy gets a new name with no journal beside it, so the deleted row can be missing only if
  // the close wrote the change into the main file.
  WriteFileBytes(copy, ReadFileBytes(path_));
  TestDb db;
  ASSERT_EQ(OpenDb(copy, "master", db), ODA_OK) << LastError();
  EXPECT_EQ(Query(db.get(), "select count(*) AS n from Passwords").rows[0][0], "4");
}

TEST_F(StoreTest, ChecksTheIntegrityOfAFile) {
  db_.Close();
  EXPECT_EQ(Oda().OdaCheckDatabase(path_.c_str(), "master"), ODA_OK) << LastError();
  std::string bytes = ReadFileBytes(path_);
  // Damage the pages after the first (the schema stays readable).
  for (size_t i = 4096 + 200; i < bytes.size(); i += 7)
    bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  // By now every seventh byte from offset 4296 on differs, since XOR with a nonzero value cannot
  // give the same byte back. Bytes 0 to 4295 are as the engine wrote them.
  WriteFileBytes(path_, bytes);
  OdaResult rc = Oda().OdaCheckDatabase(path_.c_str(), "master");
  EXPECT_TRUE(rc == ODA_ERR_DAMAGED || rc == ODA_ERR_NOT_A_DATABASE) << LastError();
}

TEST_F(StoreTest, TransactionsCommitAndRollBack) {
  hOdaDb db = db_.get();
  ASSERT_EQ(Oda().OdaBeginTransaction(db), ODA_OK);
  // Transactions do not nest. The refused second begin must leave the first one open, because the
  // rollback below still has to find it.
  EXPECT_EQ(Oda().OdaBeginTransaction(db), ODA_ERR_TRANSACTION);
  Exec(db, "Delete * from Passwords");
  ASSERT_EQ(Oda().OdaRollback(db), ODA_OK) << LastError();
  EXPECT_EQ(Query(db, "select count(*) AS n from Passwords").rows[0][0], "5");
  ASSERT_EQ(Oda().OdaBeginTransaction(db), ODA_OK);
  Exec(db, "Delete * from Passwords where PasswordID = 1");
  ASSERT_EQ(Oda().OdaCommit(db), ODA_OK);
  EXPECT_EQ(Query(db, "select count(*) AS n from Passwords").rows[0][0], "4");
  // The commit above ended the transaction, so a second one has nothing to commit and is an error,
  // not a silent success.
  EXPECT_EQ(Oda().OdaCommit(db), ODA_ERR_TRANSACTION);
}

TEST_F(StoreTest, ClosingTheDatabaseInvalidatesItsCursorsAndStatements) {
  hOdaStmt stmt = nullptr;
  hOdaCur cursor = nullptr;
  ASSERT_EQ(Oda().OdaPrepare(db_.get(), "select * from Groups", &stmt), ODA_OK);
  ASSERT_EQ(Oda().OdaExecute(stmt, ODA_EXEC_LIVE, &cursor, nullptr), ODA_OK);
  // The statement and the cursor are deliberately still open here. Closing the database cuts them
  // off, but the caller goes on owning both handles and must free them, as the last two calls do.
  db_.Close();
  OdaCursorInfo info;
  EXPECT_EQ(Oda().OdaSetRecord(cursor, 0), ODA_ERR_INVALID_HANDLE);
  EXPECT_EQ(Oda().OdaRefresh(cursor), ODA_ERR_INVALID_HANDLE);
  EXPECT_EQ(Oda().OdaExecute(stmt, 0, nullptr, nullptr), ODA_ERR_INVALID_HANDLE);
  // Unlike moving, refreshing or executing, asking for the cursor's description still succeeds
  // after the close.
  EXPECT_EQ(Oda().OdaGetCursorInfo(cursor, &info), ODA_OK);
  EXPECT_EQ(Oda().OdaCloseCursor(cursor), ODA_OK);
  EXPECT_EQ(Oda().OdaFreeStatement(stmt), ODA_OK);
}

}  // namespace

TEST_F(StoreTest, ChecksAClosedFileWithoutItsPasswordAndLeavesItUntouched) {
  db_.Close();
  std::string sound = ReadFileBytes(path_);
  EXPECT_EQ(Oda().OdaCheckDatabase(path_.c_str(), nullptr), ODA_OK) << LastError();
  EXPECT_EQ(ReadFileBytes(path_), sound);

  // One damaged page past the schema: the header still says "database".
  std::string damaged = sound;
  // The loop below writes up to offset 12287, so a shorter file would be overrun; the ASSERT stops
  // the test first.
  ASSERT_GT(damaged.size(), 3u * 4096);
  // Every third byte from offset 8200 to the end of the third page is overwritten, and the two
  // pages before it stay whole.
  for (size_t i = 2 * 4096 + 8; i < 3 * 4096; i += 3) damaged[i] = static_cast<char>(0xA5);
  std::string copy = folder_.File("damaged.qxdb");
  // The damage goes into a copy because the sound original is opened again below.
  WriteFileBytes(copy, damaged);
  OdaResult rc = Oda().OdaCheckDatabase(copy.c_str(), nullptr);
  EXPECT_TRUE(rc == ODA_ERR_DAMAGED || rc == ODA_ERR_NOT_A_DATABASE) << LastError();
  EXPECT_EQ(ReadFileBytes(copy), damaged);

  // An open database stays its connection's alone, also for the check.
  TestDb db;
  ASSERT_EQ(OpenDb(path_, "master", db), ODA_OK) << LastError();
  EXPECT_NE(Oda().OdaCheckDatabase(path_.c_str(), nullptr), ODA_OK);
}
