#include "EncryptedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Classes.h"
#include "FileTransfer.h"
#include "PlainDatabaseFile.h"
#include "TempFolder.h"

namespace {

uint32_t StoredLength(const TBytes& file) {
  uint32_t n = 0;
  std::memcpy(&n, file.data(), 4);
  return n;
}

TEST(DatabaseKey, PasswordBytesZeroPaddedAndCutAt32) {
  TAESKey256 key;
  DatabaseKey("A", key);
  EXPECT_EQ('A', key[0]);
  for (int i = 1; i < 32; ++i) EXPECT_EQ(0, key[i]);

  std::string forty(40, 'x');
  for (int i = 0; i < 40; ++i) forty[i] = char('0' + i % 75);
  TAESKey256 k32, k40;
  DatabaseKey(forty.substr(0, 32), k32);
  DatabaseKey(forty, k40);
  EXPECT_EQ(0, std::memcmp(k32, k40, 32));
  EXPECT_EQ(0, std::memcmp(k40, forty.data(), 32));
}

TEST(EncryptedFile, RoundTripsKeepExactlyThePlainBytes) {
  TTempFolder dir;
  TAESKey256 key;
  DatabaseKey("secret", key);
  for (size_t n : {0, 1, 15, 16, 17, 100000}) {
    TBytes plain = Pattern(n);
    WriteBytes(dir / "plain", plain);
    EncryptFileTo(key, dir / "plain", dir / "enc");
    TBytes enc = ReadBytes(dir / "enc");
    ASSERT_EQ(4 + (n + 15) / 16 * 16, enc.size()) << n;
    EXPECT_EQ(n, StoredLength(enc));
    EXPECT_EQ(n, DecryptFileTo(key, dir / "enc", dir / "back"));
    EXPECT_EQ(plain, ReadBytes(dir / "back")) << n;
  }
}

TEST(EncryptedFile, BlocksAreTheCipherOfThePlainFileFromItsFirstByte) {
  // Large enough to be cut into pieces: every block must land in its place.
  TTempFolder dir;
  TAESKey256 key;
  DatabaseKey("pieces", key);
  TBytes plain = Pattern(3 * 262144 + 21);
  WriteBytes(dir / "plain", plain);
  EncryptFileTo(key, dir / "plain", dir / "enc");
  TBytes enc = ReadBytes(dir / "enc");
  TAESExpandedKey256 ek;
  AesExpandKey(key, ek);
  plain.resize((plain.size() + 15) / 16 * 16, 0);
  for (size_t i = 0; i < plain.size(); i += 16) {
    TAESBuffer out;
    AesEncryptBlock(*reinterpret_cast<const TAESBuffer*>(&plain[i]), ek, out);
    ASSERT_EQ(0, std::memcmp(out, &enc[4 + i], 16)) << "block at " << i;
  }
}

TEST(EncryptedFile, PasswordsAgreeingInTheFirst32CharactersGiveTheSameFile) {
  TTempFolder dir;
  std::string p32(32, 'k'), p40 = p32 + "whatever";
  WriteBytes(dir / "a.qxdb", Pattern(1000, true));
  WriteBytes(dir / "b.qxdb", Pattern(1000, true));
  EncryptDatabaseFile(p32, dir / "a.qxdb", dir.Dir());
  EncryptDatabaseFile(p40, dir / "b.qxdb", dir.Dir());
  EXPECT_EQ(ReadBytes(dir / "a.qxdb"), ReadBytes(dir / "b.qxdb"));
}

class DatabaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = dir / "Home.qxdb";
    plain = Pattern(100003, true);
    WriteBytes(db, plain);
    EncryptDatabaseFile("master", db, work.Dir());
    encrypted = ReadBytes(db);
  }

  // Decryption that fails leaves the database byte for byte as it was and no plain
  // work file; the encrypted file kept is there for the caller to put back.
  void ExpectRefused(const std::string& password, const char* message) {
    TKeptEncryptedFile kept;
    try {
      DecryptDatabaseFile(password, db, work.Dir(), &kept);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      if (message) {
        EXPECT_EQ(AnsiString(message), e.Message());
      }
    }
    EXPECT_EQ(encrypted, ReadBytes(db));
    EXPECT_FALSE(Exists(DecryptedWorkName(db)));
    EXPECT_EQ(encrypted, ReadBytes(KeptEncryptedName(db)));
    // The caller's failure path: afterwards there is the original file and
    // nothing else, even where the kept file is a second name of it.
    EXPECT_FALSE(kept.PutBack());
    EXPECT_EQ(encrypted, ReadBytes(db));
    EXPECT_EQ(std::vector<std::string>{}, FileNames(work.Path()));
    EXPECT_EQ(std::vector<std::string>{"Home.qxdb"}, FileNames(dir.Path()));
  }

  TTempFolder dir, work;
  std::string db;
  TBytes plain, encrypted;
};

TEST_F(DatabaseFileTest, EncryptsInPlaceAndDecryptsBack) {
  EXPECT_EQ(4u + 100016u, encrypted.size());
  EXPECT_EQ(100003u, StoredLength(encrypted));
  EXPECT_FALSE(IsPlainDatabaseFile(db));
  EXPECT_FALSE(Exists(EncryptedWorkName(db)));

  TKeptEncryptedFile kept;
  DecryptDatabaseFile("master", db, work.Dir(), &kept);
  EXPECT_EQ(plain, ReadBytes(db));
  EXPECT_TRUE(IsPlainDatabaseFile(db));
  EXPECT_EQ(encrypted, ReadBytes(KeptEncryptedName(db)));
  EXPECT_FALSE(Exists(DecryptedWorkName(db)));
  // Nothing is written in the program folder.
  EXPECT_EQ(std::vector<std::string>{}, FileNames(work.Path()));
  // Put back, the encrypted file is the database again, as it was.
  EXPECT_TRUE(kept.PutBack());
  EXPECT_EQ(encrypted, ReadBytes(db));
  EXPECT_EQ(std::vector<std::string>{"Home.qxdb"}, FileNames(dir.Path()));
  // Without a caller to put it back, nothing is kept.
  DecryptDatabaseFile("master", db, work.Dir());
  EXPECT_EQ(plain, ReadBytes(db));
  EXPECT_EQ(std::vector<std::string>{"Home.qxdb"}, FileNames(dir.Path()));
}

// A kept file an earlier run left beside the whole database is what a cut-off
// open left: it goes, and the new one is made in its place.
TEST_F(DatabaseFileTest, AStaleKeptFileIsReplaced) {
  WriteBytes(KeptEncryptedName(db), Pattern(50));
  TKeptEncryptedFile kept;
  DecryptDatabaseFile("master", db, work.Dir(), &kept);
  EXPECT_EQ(encrypted, ReadBytes(KeptEncryptedName(db)));
  EXPECT_EQ(plain, ReadBytes(db));
  kept.Remove();
  EXPECT_EQ(std::vector<std::string>{"Home.qxdb"}, FileNames(dir.Path()));
}

// The file kept is known by what this run made: one that took its name
// meanwhile is neither put back over the database nor removed.
TEST_F(DatabaseFileTest, OnlyTheFileThisRunKeptIsPutBackOrRemoved) {
  const TBytes theirs = Pattern(4096, true, 3);
  for (const bool putBack : {true, false}) {
    SCOPED_TRACE(putBack ? "put back" : "removed");
    WriteBytes(db, encrypted);
    TKeptEncryptedFile kept;
    DecryptDatabaseFile("master", db, work.Dir(), &kept);
    ASSERT_TRUE(DeleteFileA(KeptEncryptedName(db).c_str()));
    WriteBytes(KeptEncryptedName(db), theirs);
    if (putBack) {
      EXPECT_FALSE(kept.PutBack());
    } else {
      kept.Remove();
    }
    EXPECT_EQ(plain, ReadBytes(db));
    EXPECT_EQ(theirs, ReadBytes(KeptEncryptedName(db)));
    DeleteFileA(KeptEncryptedName(db).c_str());
  }
}

TEST_F(DatabaseFileTest, NoDecryptionWithoutAnEncryptedCopy) {
  // A file under the kept file's name that the program cannot remove (held
  // by another program, beside a damaged database... here a folder): the
  // encrypted file cannot be kept, and nothing is decrypted.
  ASSERT_TRUE(CreateDirectoryA(KeptEncryptedName(db).c_str(), nullptr));
  TKeptEncryptedFile kept;
  EXPECT_THROW(DecryptDatabaseFile("master", db, work.Dir(), &kept), Exception);
  EXPECT_FALSE(kept.Made());
  EXPECT_EQ(encrypted, ReadBytes(db));
  EXPECT_FALSE(Exists(DecryptedWorkName(db)));
  RemoveDirectoryA(KeptEncryptedName(db).c_str());
}

TEST_F(DatabaseFileTest, WrongPasswordLeavesTheDatabaseAsItWas) {
  ExpectRefused("masters", "Wrong password or damaged database file");
  ExpectRefused("", "Wrong password or damaged database file");
}

// Work files that an earlier run left behind are gone before a conversion starts,
// even one that then fails at once, in the work folder and beside the database.
TEST_F(DatabaseFileTest, StaleWorkFilesAreRemovedBeforeAConversion) {
  const std::string missing = dir / "missing.qxdb";
  struct Case {
    const char* what;
    std::string file;  // the database converted
    std::function<void()> convert;
  } cases[] = {
      {"decryption", db, [&] { DecryptDatabaseFile("wrong", db, work.Dir()); }},
      {"encryption", missing, [&] { EncryptDatabaseFile("master", missing, work.Dir()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Beside the database under its own work names, and what older versions
    // left in the program folder.
    for (const std::string& name :
         {DecryptedWorkName(c.file), WorkNameBeside(c.file), ConvertedWorkName(c.file),
          dir / "~f8njid.fee", work / "db.dec"})
      WriteBytes(name, plain);
    for (const std::string& name : {EncryptedWorkName(c.file), work / "db.enc"})
      WriteBytes(name, encrypted);
    WriteBytes(DecryptedWorkName(c.file) + "-wal", Pattern(512));
    EXPECT_THROW(c.convert(), Exception);
    EXPECT_EQ(encrypted, ReadBytes(db));
    EXPECT_FALSE(Exists(work / "db.dec"));
    EXPECT_FALSE(Exists(work / "db.enc"));
    EXPECT_EQ(std::vector<std::string>{"Home.qxdb"}, FileNames(dir.Path()));
  }
}

// Files that carry the names older versions gave their work files are the
// user's beside the database, whatever they hold, and in the program folder
// unless they hold a database: both conversions leave them as they are.
TEST_F(DatabaseFileTest, FilesThatAreNotTheProgramsOwnAreNeverTouched) {
  const std::vector<std::pair<std::string, TBytes>> users = {
      {dir / "db.dec", plain},        {dir / "db.enc", encrypted},
      {dir / "Home.qxdb.tmp", plain}, {dir / "db.dec-wal", Pattern(512)},
      {work / "db.dec", Pattern(64)}, {work / "db.enc", Pattern(70)},
  };
  for (const auto& [name, bytes] : users) WriteBytes(name, bytes);
  auto decrypt = [&] { DecryptDatabaseFile("master", db, work.Dir()); };
  decrypt();
  EXPECT_EQ(plain, ReadBytes(db));
  EncryptDatabaseFile("master", db, work.Dir());
  EXPECT_EQ(encrypted, ReadBytes(db));
  for (const auto& [name, bytes] : users) EXPECT_EQ(bytes, ReadBytes(name)) << name;

  decrypt();
  // Under the program's own mark, a file that the program did not write is
  // not overwritten while the database is not whole (this plain one is cut
  // off): the conversion is refused and names it.
  const TBytes notes = {'n', 'o', 't', 'e', 's'};
  const std::string encryptedWork = EncryptedWorkName(db);
  WriteBytes(encryptedWork, notes);
  try {
    EncryptDatabaseFile("master", db, work.Dir());
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find(encryptedWork), AnsiString::npos) << e.Message();
  }
  EXPECT_EQ(notes, ReadBytes(encryptedWork));
  EXPECT_EQ(plain, ReadBytes(db));
  DeleteFileA(encryptedWork.c_str());
  EncryptDatabaseFile("master", db, work.Dir());
  // Beside a whole database, it is what a cut-off step left (a power cut
  // during a conversion): it goes, and the conversion runs.
  WriteBytes(DecryptedWorkName(db), notes);
  decrypt();
  EXPECT_FALSE(Exists(DecryptedWorkName(db)));
  EXPECT_EQ(plain, ReadBytes(db));
  for (const auto& [name, bytes] : users) EXPECT_EQ(bytes, ReadBytes(name)) << name;
}

// While the database itself is not whole, a whole work copy may be the only good
// one: it stays, and the error says where it is.
TEST_F(DatabaseFileTest, AWholeWorkCopyStaysWhileTheDatabaseIsNotWhole) {
  const std::string copy = EncryptedWorkName(db);
  WriteBytes(copy, encrypted);
  TBytes cut = encrypted;
  cut.resize(cut.size() / 2);
  WriteBytes(db, cut);
  try {
    DecryptDatabaseFile("master", db, work.Dir());
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find(copy), AnsiString::npos) << e.Message();
  }
  EXPECT_EQ(encrypted, ReadBytes(copy));
  EXPECT_EQ(cut, ReadBytes(db));
  // A cut file under a work name is none that the program leaves (its
  // outputs are whole, or gone with the process): it stays as it is.
  WriteBytes(copy, cut);
  EXPECT_THROW(DecryptDatabaseFile("master", db, work.Dir()), Exception);
  EXPECT_EQ(cut, ReadBytes(copy));
}

TEST_F(DatabaseFileTest, DamagedFilesAreRefusedWithoutGrowingAnything) {
  struct Case {
    const char* what;
    std::function<void(TBytes&)> damage;
    const char* message;
  } cases[] = {
      {"cut inside a block", [](TBytes& f) { f.resize(f.size() - 5); },
       "Invalid buffer size for decryption"},
      {"length beyond the data", [](TBytes& f) { f[2] = 0x7F; }, "The encrypted file is damaged"},
      {"length a block short", [](TBytes& f) { f[0] = uint8_t(f[0] - 16); },
       "The encrypted file is damaged"},
      {"a changed first block", [](TBytes& f) { f[9] ^= 1; },
       "Wrong password or damaged database file"},
      {"shorter than the length field", [](TBytes& f) { f.resize(3); }, "Stream read error"},
  };
  const TBytes good = encrypted;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    encrypted = good;
    c.damage(encrypted);
    WriteBytes(db, encrypted);
    ExpectRefused("master", c.message);
  }
}

TEST_F(DatabaseFileTest, EncryptionFailureKeepsThePlainFile) {
  DecryptDatabaseFile("master", db, work.Dir());
  // Another program holds the database: it cannot be replaced.
  HANDLE h =
      CreateFileA(db.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_THROW(EncryptDatabaseFile("master", db, work.Dir()), Exception);
  CloseHandle(h);
  EXPECT_EQ(plain, ReadBytes(db));

  EXPECT_FALSE(Exists(EncryptedWorkName(db)));
  EXPECT_THROW(EncryptDatabaseFile("master", dir / "missing.qxdb", work.Dir()), EFOpenError);
  EXPECT_FALSE(Exists(EncryptedWorkName(dir / "missing.qxdb")));
}

// The child's part of the next test: decrypts the database its parent names.
TEST(DecryptionChild, DISABLED_Decrypts) {
  char db[MAX_PATH] = {}, work[MAX_PATH] = {};
  GetEnvironmentVariableA("KEYLOOM_CHILD_DB", db, MAX_PATH);
  GetEnvironmentVariableA("KEYLOOM_CHILD_WORK", work, MAX_PATH);
  DecryptDatabaseFile("master", db, work);
}

// A program killed while it decrypts leaves no readable plain database behind.
TEST(EncryptedFile, ADecryptionKilledPartWayLeavesNoPlainDatabase) {
  TTempFolder dir, work;
  std::string db = dir / "Big.qxdb";
  const TBytes plain = Pattern(64 << 20, true);
  WriteBytes(db, plain);
  EncryptDatabaseFile("master", db, work.Dir());
  const TBytes encrypted = ReadBytes(db);

  SetEnvironmentVariableA("KEYLOOM_CHILD_DB", db.c_str());
  SetEnvironmentVariableA("KEYLOOM_CHILD_WORK", work.Dir().c_str());
  // The child stops itself, as a kill would, once its first plain piece is on the disk.
  SetEnvironmentVariableA("KEYLOOM_STORE_SEAM", "decrypting");
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string command = std::string("\"") + self +
                        "\" --gtest_also_run_disabled_tests"
                        " --gtest_filter=DecryptionChild.DISABLED_Decrypts";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // Detached: under Wine a child without a window gets a console host process
  // of its own otherwise; its output is not read.
  const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE,
                                      DETACHED_PROCESS, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA("KEYLOOM_STORE_SEAM", nullptr);
  ASSERT_TRUE(started);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_EQ(code, 3u) << "the decryption did not stop part-way";
  // The system deletes the work file once the dead process's handle is closed.
  std::string dec = DecryptedWorkName(db);
  for (int i = 0; i < 3000 && Exists(dec); ++i) Sleep(10);
  EXPECT_FALSE(Exists(dec));
  EXPECT_FALSE(IsPlainDatabaseFile(dec));
  EXPECT_EQ(encrypted, ReadBytes(db));

  DecryptDatabaseFile("master", db, work.Dir());
  EXPECT_TRUE(plain == ReadBytes(db));
  EXPECT_FALSE(Exists(dec));
}

}  // namespace
