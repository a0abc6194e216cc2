#include "Database.h"

#include <windows.h>
// after windows.h, which it needs
#include <bcrypt.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "EngineError.h"
#include "ReadAheadVfs.h"
#include "SqlFunctions.h"
#include "TextCodec.h"

namespace oda {

namespace {

const char kHeader[] = ODA_FILE_HEADER;

std::string Hex(const unsigned char* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}

// The hash of the parts one after the other: the password is never copied
// beside the salt into a buffer of its own.
std::string Sha256Hex(std::initializer_list<std::string_view> parts) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  bool ok = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
  // The hash keeps the last block of its input in memory that it frees
  // unwiped, and takes no buffer of the caller's for it: a reusable one is
  // given zeros after the result, one byte short of a block (a whole block is
  // hashed where it lies), which overwrite that block.
  bool reusable = ok && BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0,
                                                        BCRYPT_HASH_REUSABLE_FLAG));
  ok = ok && (reusable || BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0)));
  for (std::string_view part : parts)
    ok = ok && BCRYPT_SUCCESS(
                   BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(part.data())),
                                  static_cast<ULONG>(part.size()), 0));
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (reusable) {
    unsigned char zeros[63] = {};
    BCryptHashData(hash, zeros, sizeof zeros, 0);
  }
  if (hash) BCryptDestroyHash(hash);
  if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  if (!ok) Fail(ODA_ERR_IO, "The password verifier could not be computed.");
  return Hex(digest, sizeof digest);
}

std::string RandomSalt() {
  unsigned char salt[16];
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt, sizeof salt, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    Fail(ODA_ERR_IO, "No random numbers are available.");
  return Hex(salt, sizeof salt);
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Configure(sqlite3* db, const DateSettings* settings) {
  sqlite3_extended_result_codes(db, 1);
  // "name" is always a name here, never a string.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // Sorts and temporary tables hold the database's values (passwords among
  // them): they stay in memory, never in plain files of the temporary folder.
  sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
  RegisterSqlFunctions(db, settings);
}

// Reads the salt and verifier with the connection; both empty when the
// database has no password. False when the file has no table of the engine's
// own: another program's.
bool ReadVerifier(sqlite3* db, std::string& salt, std::string& verifier) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(
      db, "SELECT name, value FROM __oda_meta WHERE name IN ('salt', 'verifier')", -1, &stmt,
      nullptr);
  if (rc != SQLITE_OK) {
    std::string message = sqlite3_errmsg(db);
    if (rc == SQLITE_ERROR && message.find("no such table") != std::string::npos) return false;
    FailSqlite(db, rc);
  }
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const unsigned char* value = sqlite3_column_text(stmt, 1);
    (name == "salt" ? salt : verifier) = value ? reinterpret_cast<const char*>(value) : "";
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) FailSqlite(db, rc);
  return true;
}

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Reads up to size bytes from the start of a file; the count read, -1 when the
// file cannot be opened.
long ReadHead(const std::string& path, unsigned char* data, DWORD size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  DWORD read = 0;
  BOOL ok = ReadFile(file, data, size, &read, nullptr);
  CloseHandle(file);
  return ok ? static_cast<long>(read) : -1;
}

// The checksum of the write-ahead journal over 8-byte steps, its words read in
// the byte order the journal's magic number names.
void JournalChecksum(const unsigned char* data, size_t size, bool bigEndian, uint32_t sum[2],
                     bool chained = false) {
  uint32_t s0 = chained ? sum[0] : 0, s1 = chained ? sum[1] : 0;
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint32_t a = BigEndian32(data + i), b = BigEndian32(data + i + 4);
    if (!bigEndian) {
      a = __builtin_bswap32(a);
      b = __builtin_bswap32(b);
    }
    s0 += a + s1;
    s1 += b + s0;
  }
  sum[0] = s0;
  sum[1] = s1;
}

std::string ReadWhole(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string data;
  if (file == INVALID_HANDLE_VALUE) return data;
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(file, &size) && size.QuadPart < (int64_t(1) << 31)) {
    data.resize(size_t(size.QuadPart));
    DWORD read = 0;
    if (!data.empty() &&
        (!ReadFile(file, data.data(), DWORD(data.size()), &read, nullptr) || read != data.size()))
      data.clear();
  }
  CloseHandle(file);
  return data;
}

// True when every page the write-ahead journal commits is already in the file
// as it stands: the journal of a close whose delete failed. Page 1 differs in
// what leaving write-ahead format rewrote (the format bytes and the change
// counters).
bool JournalAlreadyInFile(const std::string& path, const std::string& journal, uint32_t pageSize) {
  std::string walText = ReadWhole(journal), fileText = ReadWhole(path);
  auto* wal = reinterpret_cast<const unsigned char*>(walText.data());
  auto* file = reinterpret_cast<const unsigned char*>(fileText.data());
  if (walText.size() < 32 || !pageSize) return false;
  uint32_t magic = BigEndian32(wal), sum[2];
  if ((magic & 0xFFFFFFFEu) != 0x377F0682u || BigEndian32(wal + 8) != pageSize) return false;
  JournalChecksum(wal, 24, magic & 1, sum);
  if (sum[0] != BigEndian32(wal + 24) || sum[1] != BigEndian32(wal + 28)) return false;
  std::map<uint32_t, size_t> committed, pending;  // page number -> offset of its data
  for (size_t at = 32; at + 24 + pageSize <= walText.size(); at += 24 + pageSize) {
    const unsigned char* frame = wal + at;
    if (!std::equal(wal + 16, wal + 24, frame + 8)) break;
    JournalChecksum(frame, 8, magic & 1, sum, true);
    JournalChecksum(frame + 24, pageSize, magic & 1, sum, true);
    if (sum[0] != BigEndian32(frame + 16) || sum[1] != BigEndian32(frame + 20)) break;
    pending[BigEndian32(frame)] = at + 24;
    if (BigEndian32(frame + 4)) {  // a commit
      for (const auto& p : pending) committed[p.first] = p.second;
      pending.clear();
    }
  }
  for (const auto& [page, offset] : committed) {
    size_t start = size_t(page - 1) * pageSize;
    if (!page || start + pageSize > fileText.size()) return false;
    for (uint32_t i = 0; i < pageSize; ++i) {
      bool rewritten =
          page == 1 && (i == 18 || i == 19 || (i >= 24 && i < 28) || i >= 92) && i < 100;
      if (!rewritten && wal[offset + i] != file[start + i]) return false;
    }
  }
  return true;
}

// A write-ahead journal left beside the file by a crash is merged when the file
// is opened. One that does not belong to the file would be merged into it all
// the same and damage it: the file must be in write-ahead format, and the
// journal's header must be sound, of the file's page size, and carry the salts
// of its first frame. True when there is one to merge.
bool CheckJournal(const std::string& path) {
  std::string journal = path + "-wal";
  unsigned char wal[56] = {};
  long walSize = ReadHead(journal, wal, sizeof wal);
  if (walSize <= 0) return false;  // none, or empty: nothing to merge
  unsigned char header[100] = {};
  long headerSize = ReadHead(path, header, sizeof header);
  // Leaving write-ahead format merges the journal before the file's header
  // changes: a journal beside a file in rollback format whose pages are all in
  // the file already is one whose delete failed at a close (another program
  // held it). It is removed, not merged again nor taken for damage.
  uint32_t filePageSize = headerSize == 100 ? (uint32_t(header[16]) << 8 | header[17]) : 0;
  if (filePageSize == 1) filePageSize = 65536;
  if (headerSize == 100 && header[18] == 1 && header[19] == 1 &&
      JournalAlreadyInFile(path, journal, filePageSize)) {
    for (int i = 0; i < 5 && !DeleteFileA(journal.c_str()) && FileExists(journal); ++i) Sleep(20);
    if (FileExists(journal))
      Fail(ODA_ERR_LOCKED, "The journal '" + journal + "' of the database '" + path +
                               "' is in use by another program.");
    return false;
  }
  uint32_t pageSize = headerSize == 100 ? (uint32_t(header[16]) << 8 | header[17]) : 0;
  if (pageSize == 1) pageSize = 65536;
  uint32_t magic = BigEndian32(wal), sum[2];
  bool belongs = headerSize == 100 && header[18] == 2 && header[19] == 2 && walSize >= 32 &&
                 (magic & 0xFFFFFFFEu) == 0x377F0682u && BigEndian32(wal + 4) == 3007000 &&
                 BigEndian32(wal + 8) == pageSize;
  if (belongs) {
    JournalChecksum(wal, 24, magic & 1, sum);
    belongs = sum[0] == BigEndian32(wal + 24) && sum[1] == BigEndian32(wal + 28);
  }
  if (belongs && walSize >= 56) belongs = std::equal(wal + 16, wal + 24, wal + 32 + 8);
  if (!belongs)
    Fail(ODA_ERR_DAMAGED, "The database '" + path + "' has a damaged journal beside it ('" +
                              journal + "' does not belong to it); neither was changed.");
  return true;
}

[[noreturn]] void FailOpen(sqlite3* db, int rc, const std::string& path) {
  try {
    FailSqlite(db, rc);
  } catch (const EngineError& e) {
    sqlite3_close(db);
    if (e.Code() == ODA_ERR_LOCKED)
      Fail(e.Code(), "The database '" + path + "' is already in use.");
    if (e.Code() == ODA_ERR_NOT_A_DATABASE || e.Code() == ODA_ERR_DAMAGED)
      Fail(e.Code(), "'" + path + "' is not a database file or it is damaged.");
    throw;
  }
}

}  // namespace

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    Reset();
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

void SqliteStatement::Reset() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

Database::~Database() { Release(); }

bool Database::IsPlainFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    Fail(ODA_ERR_FILE_NOT_FOUND, "Could not find file '" + path + "'.");
  char header[sizeof kHeader] = {};
  DWORD read = 0;
  BOOL ok = ReadFile(file, header, sizeof header, &read, nullptr);
  CloseHandle(file);
  return ok && read == sizeof header && std::equal(header, header + sizeof header, kHeader);
}

void Database::Create(const std::string& path, const std::string& password) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    Fail(ODA_ERR_FILE_EXISTS, "The file '" + path + "' already exists.");
  std::shared_ptr<Database> created(new Database);
  created->path_ = path;
  created->settings_ = SystemDateSettings();
  int rc = sqlite3_open_v2(AnsiToUtf8(path).c_str(), &created->db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(created->db_);
    created->db_ = nullptr;
    Fail(ODA_ERR_IO, "The database '" + path + "' could not be created.");
  }
  Configure(created->db_, &created->settings_);
  try {
    created->Exec("BEGIN");
    created->Exec(
        "CREATE TABLE __oda_meta (name TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE __oda_fields (tbl TEXT COLLATE NOCASE, fld TEXT COLLATE NOCASE,"
        " type INTEGER, size INTEGER, attributes INTEGER, flags INTEGER, PRIMARY KEY (tbl, fld));"
        "CREATE TABLE __oda_indexes (tbl TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE,"
        " fields TEXT, flags INTEGER, PRIMARY KEY (tbl, name));"
        "CREATE TABLE __oda_relations (name TEXT COLLATE NOCASE PRIMARY KEY, tbl TEXT,"
        " ftbl TEXT, fields TEXT, ffields TEXT, attributes INTEGER);"
        "INSERT INTO __oda_meta VALUES ('format', '1');");
    created->WritePassword(password);
    created->Exec("COMMIT");
  } catch (...) {
    created->Close();
    DeleteFileA(path.c_str());
    throw;
  }
  created->Close();
}

std::shared_ptr<Database> Database::Open(const std::string& path, const std::string& password,
                                         bool readOnly) {
  return OpenFile(path, &password, readOnly);
}

std::shared_ptr<Database> Database::OpenReadOnly(const std::string& path) {
  return OpenFile(path, nullptr, true);
}

namespace {

// The page cache for the file at Path, in KiB: its size and a quarter more,
// within 64 MB and 1 GB.
long long CacheKiB(const std::string& Path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  long long kib = 0;
  if (GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &data))
    kib = ((static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) / 1024;
  return std::clamp(kib + kib / 4, 64LL * 1024, 1024LL * 1024);
}

}  // namespace

std::shared_ptr<Database> Database::OpenFile(const std::string& path, const std::string* password,
                                             bool readOnly) {
  if (!FileExists(path)) Fail(ODA_ERR_FILE_NOT_FOUND, "Could not find file '" + path + "'.");
  if (!IsPlainFile(path))
    Fail(ODA_ERR_NOT_A_DATABASE, "'" + path + "' is not a database file or it is damaged.");
  bool journal = CheckJournal(path);
  std::shared_ptr<Database> opened(new Database);
  opened->path_ = path;
  opened->settings_ = SystemDateSettings();

  // A write-protected file opens read-only even when writing is allowed (asked
  // here, since a user with the right to override the attribute could write).
  // Its journal could be read only through an index file beside it, which
  // reading must not leave behind.
  bool writeProtected = GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY;
  if (writeProtected && journal)
    Fail(ODA_ERR_READ_ONLY, "The database '" + path +
                                "' is read-only, and its journal holds changes that are not in "
                                "it yet; it can be opened once it may be written.");
  // A caller that only reads gets the file without its changes ever being
  // written: a journal is read but not merged.
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(AnsiToUtf8(path).c_str(), &db,
                           writeProtected ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                           ReadAheadVfsName());
  if (rc != SQLITE_OK) FailOpen(db, rc, path);
  Configure(db, &opened->settings_);
  // Exclusive: the lock is taken now and kept until the database closes. It
  // also keeps the index of a write-ahead journal in memory, so no "-shm" file
  // is made. Commits go to the write-ahead journal once something is written
  // (BeginWriting); it is synced at checkpoints: a crash or power loss can lose
  // the last commits but never damages the file. No checkpoint runs before the
  // close: until then the file stays as the open found it, so that the close
  // can tell whether another program wrote into it, and write nothing into a
  // file that is no longer the database's.
  const char* setup =
      "PRAGMA locking_mode = EXCLUSIVE; PRAGMA synchronous = NORMAL; "
      "PRAGMA wal_autocheckpoint = 0";
  rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) FailOpen(db, sqlite3_extended_errcode(db), path);
  bool writable = sqlite3_db_readonly(db, "main") == 0;
  opened->readOnly_ = readOnly || !writable;
  // The first read takes the lock (shared, or exclusive where writing is
  // possible); neither writes anything.
  rc = sqlite3_exec(db,
                    !writable ? "BEGIN; SELECT count(*) FROM sqlite_master; COMMIT"
                              : "BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master; COMMIT",
                    nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) FailOpen(db, sqlite3_extended_errcode(db), path);
  // The open and every save run lists that scan all the records (the
  // accounts, the lookups, the expiry list): a cache smaller than the file
  // reads it from the disk again at each of them, and the open of a file of
  // long notes then spent most of its time reading. So the cache holds the
  // whole file and its journal's growth (64 MB at least, 1 GB at most);
  // pages are taken into it only as they are read, so a small file never
  // uses more than its size. (Set once the lock is held: the setting reads
  // the schema.)
  const std::string cache = "PRAGMA cache_size = -" + std::to_string(CacheKiB(path));
  sqlite3_exec(db, cache.c_str(), nullptr, nullptr, nullptr);
  std::string salt, verifier;
  bool own = false;
  try {
    own = ReadVerifier(db, salt, verifier);
  } catch (const EngineError& e) {
    FailOpen(db, sqlite3_extended_errcode(db), path);
  }
  if (password && !verifier.empty() && opened->PasswordVerifier(salt, *password) != verifier) {
    // A refused open writes nothing: a recovered journal stays as it was.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    Fail(ODA_ERR_PASSWORD, "Not a valid password.");
  }
  opened->db_ = db;
  // Another program's file in write-ahead format stays so unless something is
  // written: only a file read is left as it came.
  opened->wal_ = own && opened->JournalMode() == "wal";
  return opened;
}

std::string Database::JournalMode() {
  sqlite3_stmt* stmt = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  return mode;
}

void Database::BeginWriting() {
  if (wal_) return;
  if (readOnly_) FailReadOnly();
  // Inside a transaction the journal mode cannot change; its writes go to the
  // rollback journal instead.
  if (!sqlite3_get_autocommit(Handle())) return;
  int rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) FailSqlite(db_, rc);
  wal_ = JournalMode() == "wal";
}

void Database::FailReadOnly() const {
  Fail(ODA_ERR_READ_ONLY, "The database '" + path_ + "' is read-only; it cannot be changed.");
}

void Database::Close() {
  if (!db_) return;
  std::string failure = Release();
  if (!failure.empty())
    Fail(ODA_ERR_IO, "The database '" + path_ + "' could not be closed into one file: " + failure);
}

std::string Database::Release() noexcept {
  if (!db_) return {};
  for (DatabaseChild* child : std::set<DatabaseChild*>(children_)) child->ReleaseSqlite();
  children_.clear();
  tables_.clear();
  std::string failure;
  // What is not committed is dropped; leaving write-ahead mode then folds the
  // journal into the file and removes it, so a closed database is one plain
  // file, ready to be encrypted or copied.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (wal_ && !readOnly_ && !keepJournal_) {
    int rc = sqlite3_exec(db_, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
      failure = sqlite3_errmsg(db_);
    else if (JournalMode() != "delete")
      failure = "the journal is still in use";
  }
  if (!failure.empty() || readOnly_ || keepJournal_)
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  bool merged = wal_ && !readOnly_ && !keepJournal_ && failure.empty();
  sqlite3_close_v2(db_);
  db_ = nullptr;
  // The journal's delete fails quietly when another program holds it (a virus
  // scanner, an indexer): its content is in the file, but a file with a journal
  // beside it is not one plain file. Tried again for a while, then reported.
  if (merged) {
    std::string journal = path_ + "-wal";
    for (int i = 0; i < 10 && FileExists(journal); ++i) {
      if (i) Sleep(50);
      DeleteFileA(journal.c_str());
    }
    if (FileExists(journal)) failure = "its journal '" + journal + "' is held by another program";
  }
  return failure;
}

sqlite3* Database::Handle() const {
  if (!db_) Fail(ODA_ERR_INVALID_HANDLE, "The database is closed.");
  return db_;
}

void Database::Exec(const std::string& sql) {
  int rc = sqlite3_exec(Handle(), sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) FailSqlite(db_, rc);
}

SqliteStatement Database::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(Handle(), sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) FailSqlite(db_, rc);
  SqliteStatement result(stmt);
  for (; tail && tail < sql.data() + sql.size(); ++tail)
    if (!std::isspace(static_cast<unsigned char>(*tail)))
      Fail(ODA_ERR_SQL, "Characters found after the end of the SQL statement.");
  if (!stmt) Fail(ODA_ERR_SQL, "The SQL statement is empty.");
  return result;
}

void Database::Step(sqlite3_stmt* stmt) {
  if (!sqlite3_stmt_readonly(stmt)) BeginWriting();
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    sqlite3_reset(stmt);
    FailSqlite(db_, rc);
  }
  sqlite3_reset(stmt);
}

std::string Database::PasswordVerifier(const std::string& salt, const std::string& password) {
  std::string utf8 = AnsiToUtf8(password);
  std::string verifier = Sha256Hex({salt, utf8});
  SecureZeroMemory(utf8.data(), utf8.size());
  return verifier;
}

void Database::WritePassword(const std::string& password) {
  Exec("DELETE FROM __oda_meta WHERE name IN ('salt', 'verifier')");
  if (password.empty()) return;
  std::string salt = RandomSalt();
  Exec("INSERT INTO __oda_meta VALUES ('salt', '" + salt + "'), ('verifier', '" +
       PasswordVerifier(salt, password) + "')");
}

void Database::ChangePassword(const std::string& oldPassword, const std::string& newPassword) {
  BeginWriting();
  std::string salt, verifier;
  ReadVerifier(Handle(), salt, verifier);
  if (!verifier.empty() && PasswordVerifier(salt, oldPassword) != verifier)
    Fail(ODA_ERR_PASSWORD, "Not a valid password.");
  Exec(
      "CREATE TABLE IF NOT EXISTS __oda_meta (name TEXT PRIMARY KEY, value TEXT);"
      "SAVEPOINT oda_password");
  try {
    WritePassword(newPassword);
  } catch (...) {
    Exec("ROLLBACK TO oda_password; RELEASE oda_password");
    throw;
  }
  Exec("RELEASE oda_password");
}

void Database::BeginTransaction() {
  if (!sqlite3_get_autocommit(Handle()))
    Fail(ODA_ERR_TRANSACTION, "A transaction is already active.");
  BeginWriting();
  Exec("BEGIN");
}

void Database::Commit() {
  if (sqlite3_get_autocommit(Handle())) Fail(ODA_ERR_TRANSACTION, "No transaction is active.");
  Exec("COMMIT");
}

void Database::Rollback() {
  if (sqlite3_get_autocommit(Handle())) Fail(ODA_ERR_TRANSACTION, "No transaction is active.");
  Exec("ROLLBACK");
  tables_.clear();
}

std::vector<std::string> SplitNames(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view name = list.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ";") + name;
  return list;
}

std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower;
}

}  // namespace oda
