// Inserts 10,000 accounts through a live TQuery and reads them all back
// through the accounts query of the data module, then does the same work on
// the SQLite API directly (the same table, a commit per row, the same
// pragmas, a case-insensitive sort). Prints the time per row of each; the
// last line is the ratio of the totals.
#include <sqlite3.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "Bde.h"
#include "DBTables.h"

namespace {

constexpr int kRows = 10000;
const char kAlias[] = "qxbench";
const char kAliases[] = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";

double Seconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string Description(int i) { return "Account " + std::to_string(i * 7919 % kRows); }

struct Times {
  double insert = 0, read = 0;
};

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark failed: %s\n", what);
    std::exit(1);
  }
}

void CreateSchema(const std::string& path) {
  Require(Bde::OdaCreateDatabase(path.c_str(), "bench") == 0, "create database");
  hOdaDb db = nullptr;
  Require(Bde::OdaOpenDatabase(path.c_str(), "bench", &db) == 0, "open database");
  const uint16_t azl = ODA_FF_ALLOWZEROLENGTH;
  OdaFieldDef groups[] = {{"GroupID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT},
                          {"Name", ODA_TEXT, 0, 50, 0},
                          {"Parent", ODA_LONG, 0, 0, 0}};
  Require(Bde::OdaCreateTable(db, "Groups", 3, groups) == 0, "Groups");
  OdaIndexDef groupsKey{"Groups", "GroupID", ODA_IX_PRIMARY | ODA_IX_UNIQUE};
  Require(Bde::OdaCreateIndex(db, "Groups", &groupsKey) == 0, "Groups index");
  OdaFieldDef passwords[] = {
      {"GroupID", ODA_LONG, 0, 0, 0},       {"PasswordID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT},
      {"Description", ODA_TEXT, 0, 255, 0}, {"ID", ODA_TEXT, azl, 255, 0},
      {"Password", ODA_TEXT, azl, 255, 0},  {"ExpireDate", ODA_DATE, 0, 0, 0},
      {"AssignDate", ODA_DATE, 0, 0, 0},    {"URL", ODA_TEXT, azl, 255, 0},
      {"Notes", ODA_MEMO, azl, 0, 0},       {"Email", ODA_TEXT, azl, 255, 0},
      {"Url2", ODA_TEXT, azl, 255, 0},      {"ID2", ODA_TEXT, azl, 255, 0}};
  Require(Bde::OdaCreateTable(db, "Passwords", 12, passwords) == 0, "Passwords");
  OdaIndexDef indexes[] = {{"PrimaryKey", "GroupID;PasswordID", ODA_IX_PRIMARY | ODA_IX_REQUIRED},
                           {"GroupKey", "GroupID", ODA_IX_REQUIRED},
                           {"PasswordKey", "PasswordID", ODA_IX_REQUIRED}};
  for (const OdaIndexDef& index : indexes)
    Require(Bde::OdaCreateIndex(db, "Passwords", &index) == 0, "Passwords index");
  OdaRelationDef relation{"GroupsPassword", "Groups",
                          "Passwords",      "GroupID",
                          "GroupID",        ODA_REL_UPDATECASCADE | ODA_REL_DELETECASCADE};
  Require(Bde::OdaCreateRelation(db, &relation) == 0, "relation");
  Require(Bde::OdaCloseDatabase(db) == 0, "close");
}

Times ThroughTQuery(const std::string& path) {
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kAliases) + kAlias).c_str(), 0, nullptr, 0,
                  KEY_WRITE, nullptr, &key, nullptr);
  RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size() + 1));
  RegCloseKey(key);
  Session()->Open();
  CreateSchema(path);
  TDatabase* db = Create<TDatabase>(nullptr);
  db->SetDatabaseName(kAlias);
  db->SetLoginPrompt(false);
  db->Params()->Add("CONNECT=;PWD=bench");
  db->Open();
  TQuery* groups = Create<TQuery>(db);
  groups->SetDatabaseName(kAlias);
  groups->SQL()->SetText("Insert into Groups (Name,Parent) VALUES (:paramName,0)");
  groups->ParamByName("paramName")->SetAsString("Benchmark");
  groups->ExecSQL();
  TQuery* accounts = Create<TQuery>(db);
  accounts->SetDatabaseName(kAlias);
  accounts->SetRequestLive(true);
  accounts->SQL()->SetText("select * from passwords order by Description asc");
  accounts->Open();
  TField* group = accounts->FieldByName("GroupID");
  TField* description = accounts->FieldByName("Description");
  TField* id = accounts->FieldByName("ID");
  TField* password = accounts->FieldByName("Password");
  TField* assigned = accounts->FieldByName("AssignDate");
  TField* url = accounts->FieldByName("URL");
  Times times;
  double start = Seconds();
  for (int i = 0; i < kRows; ++i) {
    accounts->Append();
    group->SetAsInteger(1);
    description->SetAsString(Description(i));
    id->SetAsString("user" + std::to_string(i));
    password->SetAsString("pw" + std::to_string(i * 31));
    assigned->SetAsDateTime(45000 + i % 365);
    url->SetAsString("http://example.com/" + std::to_string(i));
    accounts->Post();
  }
  times.insert = Seconds() - start;
  start = Seconds();
  accounts->Close();
  accounts->Open();
  size_t bytes = 0;
  int rows = 0;
  for (accounts->First(); !accounts->Eof(); accounts->Next(), ++rows)
    for (int f = 0; f < accounts->FieldCount(); ++f)
      bytes += accounts->Fields()->Fields(f)->AsString().size();
  times.read = Seconds() - start;
  Require(rows == kRows && bytes > 0, "read back through the query");
  db->Free();
  Session()->Close();
  RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kAliases) + kAlias).c_str());
  return times;
}

void Run(sqlite3* db, const char* sql) {
  Require(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
}

Times OnSqlite(const std::string& path) {
  sqlite3* db = nullptr;
  Require(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
  Run(db,
      "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
  Run(db,
      "CREATE TABLE Groups (GroupID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT COLLATE NOCASE, "
      "Parent INTEGER);"
      "CREATE TABLE Passwords (GroupID INTEGER NOT NULL REFERENCES Groups, PasswordID INTEGER "
      "PRIMARY KEY AUTOINCREMENT, Description TEXT COLLATE NOCASE, ID TEXT COLLATE NOCASE, "
      "Password "
      "TEXT COLLATE NOCASE, ExpireDate REAL, AssignDate REAL, URL TEXT COLLATE NOCASE, Notes TEXT "
      "COLLATE NOCASE, Email TEXT COLLATE NOCASE, Url2 TEXT COLLATE NOCASE, ID2 TEXT COLLATE "
      "NOCASE);"
      "CREATE UNIQUE INDEX PrimaryKey ON Passwords (GroupID, PasswordID);"
      "CREATE INDEX GroupKey ON Passwords (GroupID);"
      "INSERT INTO Groups (Name, Parent) VALUES ('Benchmark', 0)");
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* reread = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Passwords (GroupID, Description, ID, Password, AssignDate, URL) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     -1, &insert, nullptr);
  sqlite3_prepare_v2(db, "SELECT * FROM Passwords WHERE rowid = ?", -1, &reread, nullptr);
  Times times;
  double start = Seconds();
  for (int i = 0; i < kRows; ++i) {
    std::string d = Description(i), id = "user" + std::to_string(i),
                pw = "pw" + std::to_string(i * 31), url = "http://example.com/" + std::to_string(i);
    sqlite3_bind_int(insert, 1, 1);
    sqlite3_bind_text(insert, 2, d.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, pw.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 5, 45000 + i % 365);
    sqlite3_bind_text(insert, 6, url.c_str(), -1, SQLITE_TRANSIENT);
    Require(sqlite3_step(insert) == SQLITE_DONE, "sqlite insert");
    sqlite3_reset(insert);
    // The new record is read back, as a live result shows it.
    sqlite3_bind_int64(reread, 1, sqlite3_last_insert_rowid(db));
    Require(sqlite3_step(reread) == SQLITE_ROW, "sqlite read back");
    sqlite3_reset(reread);
  }
  times.insert = Seconds() - start;
  start = Seconds();
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "select * from passwords order by Description asc", -1, &select, nullptr);
  size_t bytes = 0;
  int rows = 0;
  for (; sqlite3_step(select) == SQLITE_ROW; ++rows)
    for (int f = 0; f < sqlite3_column_count(select); ++f) {
      sqlite3_column_text(select, f);
      bytes += sqlite3_column_bytes(select, f);
    }
  times.read = Seconds() - start;
  Require(rows == kRows && bytes > 0, "sqlite read");
  sqlite3_finalize(select);
  sqlite3_finalize(insert);
  sqlite3_finalize(reread);
  sqlite3_close(db);
  return times;
}

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder =
      std::string(temp) + "keyloom-engine-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string engineFile = folder + "\\bench.qxdb", sqliteFile = folder + "\\plain.db";
  Times query = ThroughTQuery(engineFile);
  Times plain = OnSqlite(sqliteFile);
  DeleteFileA(engineFile.c_str());
  DeleteFileA(sqliteFile.c_str());
  RemoveDirectoryA(folder.c_str());
  auto perRow = [](double seconds) { return seconds / kRows * 1e6; };
  std::printf("%d accounts\n", kRows);
  std::printf("insert: %8.1f us/row through a live TQuery, %8.1f us/row on SQLite\n",
              perRow(query.insert), perRow(plain.insert));
  std::printf("read:   %8.1f us/row through qryPasswords,  %8.1f us/row on SQLite\n",
              perRow(query.read), perRow(plain.read));
  std::printf("ratio (TQuery / SQLite, insert and read): %.2f\n",
              (query.insert + query.read) / (plain.insert + plain.read));
  return 0;
}
