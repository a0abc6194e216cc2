// The engine against the bare SQLite API on a database of realistic size:
// 10,000 accounts in 20 groups with field lengths as users fill them, and
// 5,000 history rows. Three figures, each the engine's time divided by the bare
// API's:
//   (a) inserting the accounts through a live TQuery (the bare API runs the
//       insert and the read-back the engine runs, one commit per row);
//   (b) reading them all through the accounts query;
//   (c) the eleven queries that opening the database runs.
// The bare API works on the same file (for (a) a copy of the empty database,
// for (b) and (c) a byte copy of the one the engine filled, which the engine
// holds exclusively) and runs the engine's own translation of each text, with
// SQLite's NOCASE comparison standing in for the engine's text comparison.
// The two take turns, and (b) and (c) count the best of five runs, so that a
// busy machine weighs on both alike. The last line prints the largest of the
// three ratios.
#include <sqlite3.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Bde.h"
#include "DBTables.h"
#include "JetSql.h"
#include "OleDate.h"

namespace {

// Puts the same work through EngineSide and BareSide and compares the times. CreateTemplate builds
// an empty database, main copies it for each side, and both insert the same accounts in
// alternating chunks; MakeAccount derives an account from its index alone, so no data has to pass
// between them. The engine then adds the history and closes its file for a moment so that a full
// copy can be made for the bare side. Reads and opening queries follow in turn, with Read before
// Opening because it finds the account the history query asks for. Figures gathers the times, and
// Require ends the program at a failed step.
constexpr int kAccounts = 10000, kGroups = 20, kRuns = 5, kChunks = 10;
const char kAlias[] = "qxbench";
const char kAliases[] = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";

// Wall-clock time, so waiting for the disk counts too. The starting point is arbitrary: only
// differences between two calls mean anything.
double Seconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Ends the process at once, since a ratio from a half-done run would mean nothing. The checks also
// prove that both sides really did the work being timed.
void Require(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark failed: %s\n", what.c_str());
    std::exit(1);
  }
}

// ---------------------------------------------------------------------------
// The data: fixed pseudo-random accounts of realistic lengths, a few with
// hyphens, apostrophes and accented letters as users type them.

class Random {
 public:
  explicit Random(unsigned seed) : state_(seed) {}
  // A linear congruential step, modulo 2^32 through unsigned wrap-around. The low bits of such a
  // generator repeat quickly, so eight are dropped before the remainder is taken. From state 1 the
  // next state is 1103527590, shifted 4310654, and Next(100) gives 54. The result lies in 0 to n -
  // 1; n must not be 0.
  unsigned Next(unsigned n) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) % n;
  }
  // Chance(20) holds for the draws 0 to 19. It uses up one number of the sequence whatever the
  // answer.
  bool Chance(unsigned percent) { return Next(100) < percent; }

 private:
  unsigned state_;
};

// CreateTemplate inserts these in order into a table that numbers its own rows, and the accounts
// refer to them as groups 1 to kGroups. The names go into SQL between single quotes, so none may
// contain an apostrophe.
const char* const kGroupNames[kGroups] = {"Email Accounts", "Web Discussion Boards",
                                          "Misc Accounts",  "Banking / Investing",
                                          "Shareware",      "Shopping",
                                          "Work",           "Travel",
                                          "Insurance",      "Utilities",
                                          "Games",          "News Sites",
                                          "Social",         "Streaming",
                                          "Government",     "Health",
                                          "School",         "Hosting",
                                          "Family",         "Old Accounts"};

// The accented letters are single Windows-1252 bytes, not UTF-8. A hex escape swallows hex digits
// that follow it; here a space and an l end it. MakeAccount draws from this list with a literal
// 20, to be changed together with it.
const char* const kNames[] = {"amazon",
                              "Bank of Springfield",
                              "GMail",
                              "work VPN",
                              "netflix",
                              "City Library",
                              "Caf\xE9 Central",
                              "E-Bay",
                              "PayPal",
                              "Electric Company",
                              "water board",
                              "Mike's Forum",
                              "M\xFCller Shop",
                              "Airline Miles",
                              "Tax Office",
                              "health portal",
                              "school portal",
                              "web hosting",
                              "Domain Registrar",
                              "photo site"};

// MakeAccount draws from these with a literal 10.
const char* const kWords[] = {"account", "login",  "Main", "old",      "Backup",
                              "family",  "shared", "test", "Personal", "business"};

// An empty text means that the account lacks the field: both sides then leave it out of the
// insert, and it stays Null.
struct Account {
  std::string description, id, password, url, url2, email, id2, notes;
  double assigned = 0, expires = 0;  // 0: none
};

// The seed depends on the index only, so both sides get equal accounts in whatever chunks they ask
// for them. The draws come from one sequence: adding or moving one changes the values after it,
// and with them the data being measured.
Account MakeAccount(int i) {
  Random r(static_cast<unsigned>(i) * 7919u + 17u);
  Account a;
  a.description = std::string(kNames[r.Next(20)]) + " " + kWords[r.Next(10)] + " " +
                  std::to_string(r.Next(100000));
  a.id = "user." + std::string(kWords[r.Next(10)]) + std::to_string(i);
  static const char chars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&*-_=+";
  // The length is drawn once, in the loop's start, and lies between 12 and 16. The size less one
  // keeps the array's terminating null out of the draw.
  for (unsigned n = 12 + r.Next(5); n > 0; --n) a.password += chars[r.Next(sizeof chars - 1)];
  a.url =
      "https://www." + std::string(kWords[r.Next(10)]) + std::to_string(i) + ".example.com/login";
  if (r.Chance(20)) a.url2 = "https://help.example.org/" + std::to_string(i);
  if (r.Chance(70)) a.email = "first.last" + std::to_string(r.Next(5000)) + "@example.com";
  if (r.Chance(15)) a.id2 = "PIN " + std::to_string(r.Next(10000));
  if (r.Chance(40)) {
    // One to eight sentences, so the memo's length varies from row to row.
    for (unsigned n = 1 + r.Next(8); n > 0; --n)
      a.notes += std::string(kWords[r.Next(10)]) + " question: what is the name " +
                 std::to_string(r.Next(100)) + "? ";
  }
  a.assigned = 44000 + r.Next(1500);
  // About three accounts in ten get an expiry date. Some must, because the run requires qryExpired
  // to return rows.
  if (r.Chance(30)) a.expires = 45000 + r.Next(1200);
  return a;
}

// ---------------------------------------------------------------------------
// The schema and the queries of the program.

void CreateTemplate(const std::string& path) {
  // The engine's calls return 0 for success, which is what each check here compares with.
  Require(Bde::OdaCreateDatabase(path.c_str(), "bench") == 0, "create database");
  hOdaDb db = nullptr;
  Require(Bde::OdaOpenDatabase(path.c_str(), "bench", &db) == 0, "open database");
  const uint16_t azl = ODA_FF_ALLOWZEROLENGTH;
  // The field count given to OdaCreateTable is a literal and must follow the array: 9 here, then
  // 3, 12 and 7 for the other tables.
  OdaFieldDef options[] = {
      {"Group", ODA_TEXT, 0, 50, 0},           {"style", ODA_TEXT, 0, 12, 0},
      {"pwdsystray", ODA_BOOLEAN, 0, 0, 0},    {"DBMaintCount", ODA_LONG, 0, 0, 0},
      {"DBMaintFreq", ODA_LONG, 0, 0, 0},      {"showpassword", ODA_LONG, 0, 0, 0},
      {"showpasswordgrid", ODA_LONG, 0, 0, 0}, {"promptpassword", ODA_BOOLEAN, 0, 0, 0},
      {"expirewarning", ODA_LONG, 0, 0, 0}};
  Require(Bde::OdaCreateTable(db, "Options", 9, options) == 0, "Options");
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
  // The primary key spans both columns, and the PasswordHistory relation below refers to exactly
  // this pair.
  OdaIndexDef indexes[] = {{"PrimaryKey", "GroupID;PasswordID", ODA_IX_PRIMARY | ODA_IX_REQUIRED},
                           {"GroupKey", "GroupID", ODA_IX_REQUIRED},
                           {"PasswordKey", "PasswordID", ODA_IX_REQUIRED}};
  for (const OdaIndexDef& index : indexes)
    Require(Bde::OdaCreateIndex(db, "Passwords", &index) == 0, "Passwords index");
  OdaFieldDef history[] = {{"HistoryID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT},
                           {"GroupID", ODA_LONG, 0, 0, 0},
                           {"PasswordID", ODA_LONG, 0, 0, 0},
                           {"DateChange", ODA_DATE, 0, 0, 0},
                           {"FieldName", ODA_TEXT, azl, 20, 0},
                           {"OldValue", ODA_TEXT, azl, 255, 0},
                           {"NewValue", ODA_TEXT, azl, 255, 0}};
  Require(Bde::OdaCreateTable(db, "History", 7, history) == 0, "History");
  OdaIndexDef historyKey{"HistoryTableIndex", "HistoryID", ODA_IX_PRIMARY | ODA_IX_UNIQUE};
  Require(Bde::OdaCreateIndex(db, "History", &historyKey) == 0, "History index");
  const uint32_t cascade = ODA_REL_UPDATECASCADE | ODA_REL_DELETECASCADE;
  // Made once the tables and the keys they refer to exist. PasswordHistory joins on two columns,
  // so a history row must carry both the group and the number of its account, as kHistorySql
  // copies them.
  OdaRelationDef relations[] = {
      {"GroupsPassword", "Groups", "Passwords", "GroupID", "GroupID", cascade},
      {"PasswordHistory", "Passwords", "History", "GroupID;PasswordID", "GroupID;PasswordID",
       cascade}};
  for (const OdaRelationDef& relation : relations)
    Require(Bde::OdaCreateRelation(db, &relation) == 0, "relation");
  // For statements without parameters or result. A statement that fails to prepare isn't executed,
  // and the SQL text itself serves as the failure message.
  auto exec = [&](const std::string& sql) {
    hOdaStmt stmt = nullptr;
    Require(Bde::OdaPrepare(db, sql.c_str(), &stmt) == 0 &&
                Bde::OdaExecute(stmt, 0, nullptr, nullptr) == 0,
            sql);
    Bde::OdaFreeStatement(stmt);
  };
  exec(
      "insert into Options (style, pwdsystray, DBMaintCount, DBMaintFreq, showpassword, "
      "showpasswordgrid, promptpassword, expirewarning) values ('None', 1, 100, 100, 1, 1, 1, 7)");
  for (const char* name : kGroupNames)
    exec(std::string("insert into Groups (Name, Parent) values ('") + name + "', 0)");
  // The database must be closed here: main copies the file next and needs it complete.
  Require(Bde::OdaCloseDatabase(db) == 0, "close");
}

// The live flag acts on both sides: the engine's query requests a live result, and the bare side
// takes the translation meant for one.
struct OpeningQuery {
  const char* name;
  bool live;
  const char* sql;
};

// The order counts. Insert and Read use entry 1 as the accounts query, on the engine's side for
// both and on the bare side for reading. Only qryHistory has a parameter, which both sides
// recognise by its presence rather than by the entry's place. Each query must return at least one
// row, or the run fails.
const OpeningQuery kOpening[] = {
    {"qryGroups", true, "select * from groups order by Name"},
    {"qryPasswords", true, "select * from passwords order by Description asc"},
    {"qryHistory", true,
     "select * from History where PasswordID = :PasswordID \r\norder by DateChange desc"},
    {"qryOptions", true, "select * from options"},
    {"qryLookupPasswords", false,
     "SELECT Distinct Passwords.Password\r\nFROM Passwords\r\nWHERE  (((Passwords.Password) Is Not "
     "Null))"},
    {"qryLookupID", false,
     "SELECT distinct Passwords.ID\r\nFROM Passwords\r\nWHERE (((Passwords.ID) Is Not Null))"},
    {"qryLookupURL", false,
     "SELECT distinct Passwords.URL\r\nFROM Passwords\r\nWHERE (((Passwords.URL) Is Not Null))"},
    {"qryLookupURL2", false,
     "SELECT distinct Passwords.URL2\r\nFROM Passwords\r\nWHERE (((Passwords.URL2) Is Not Null))"},
    {"qryLookupEmail", false,
     "SELECT distinct Passwords.email\r\nFROM Passwords\r\nWHERE (((Passwords.email) Is Not "
     "Null))"},
    {"qryLookupID2", false,
     "SELECT distinct Passwords.id2\r\nFROM Passwords\r\nWHERE (((Passwords.id2) Is Not Null))"},
    {"qryExpired", false,
     "SELECT Groups.GroupID, Groups.Name, Passwords.PasswordID, Passwords.Description, "
     "Passwords.ExpireDate,\r\nDateDiff('D',Now(),[ExpireDate]) AS Remaining\r\nFROM Groups INNER "
     "JOIN Passwords ON Groups.GroupID = Passwords.GroupID\r\nWHERE Passwords.ExpireDate IS NOT "
     "NULL "
     "\r\nORDER BY Passwords.ExpireDate, Groups.Name,Passwords.Description;"},
};
constexpr int kOpeningCount = sizeof kOpening / sizeof kOpening[0];

// One row for each account numbered up to 5000, with the password as the old value and the ID as
// the new one. The account that comes first by description must be among them, since qryHistory is
// run for it and has to find a row.
const char kHistorySql[] =
    "Insert into History (GroupID, PasswordID, DateChange, FieldName, OldValue, NewValue) "
    "select GroupID, PasswordID, AssignDate, 'Password', Password, ID from Passwords "
    "where PasswordID <= 5000";

// ---------------------------------------------------------------------------
// Through the engine: the framework's datasets over the engine binding.

const char* const kAccountFields[11] = {"GroupID",    "Description", "ID",  "Password",
                                        "ExpireDate", "AssignDate",  "URL", "Notes",
                                        "Email",      "Url2",        "ID2"};

// Expects its calls in the order Insert, AddHistory, Reconnect, then Read before Opening. The
// alias in the registry lives as long as the object.
class EngineSide {
 public:
  // The alias has to be in the registry before the database opens, because the database is named
  // by it and not by its path.
  explicit EngineSide(const std::string& path) {
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kAliases) + kAlias).c_str(), 0, nullptr, 0,
                    KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
    Session()->Open();
    db_ = Create<TDatabase>(nullptr);
    db_->SetDatabaseName(kAlias);
    db_->SetLoginPrompt(false);
    // Must match the password CreateTemplate gave the file; the login prompt is off, so the run
    // can't stop to ask for it.
    db_->Params()->Add("CONNECT=;PWD=bench");
    db_->Open();
  }
  ~EngineSide() {
    // Undone in the reverse order of the constructor: the database, the session, then the alias
    // they were opened through.
    db_->Free();
    Session()->Close();
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kAliases) + kAlias).c_str());
  }

  // Appends the accounts [from, to) through the live accounts query.
  void Insert(int from, int to) {
    // Opened at the first chunk and kept for the later ones, so the cost of opening falls once
    // into the insert time. The bare side likewise prepares its read-back statement inside its
    // first Insert.
    if (!accounts_) {
      accounts_ = NewQuery(kOpening[1].sql, true);
      accounts_->Open();
      for (int i = 0; i < 11; ++i) fields_[i] = accounts_->FieldByName(kAccountFields[i]);
    }
    // The indexes follow kAccountFields. PasswordID isn't in that list, as the table numbers it
    // itself.
    TField** f = fields_;
    for (int i = from; i < to; ++i) {
      Account a = MakeAccount(i);
      accounts_->Append();
      // Deals the accounts round the groups: index 0 goes to group 1, 19 to group 20 and 20 to
      // group 1 again, which makes 500 accounts in each.
      f[0]->SetAsInteger(1 + i % kGroups);
      f[1]->SetAsString(a.description);
      f[2]->SetAsString(a.id);
      f[3]->SetAsString(a.password);
      // Fields that aren't set are left as Append made them, so an absent value costs neither side
      // a binding.
      if (a.expires) f[4]->SetAsDateTime(a.expires);
      f[5]->SetAsDateTime(a.assigned);
      f[6]->SetAsString(a.url);
      if (!a.notes.empty()) f[7]->SetAsString(a.notes);
      if (!a.email.empty()) f[8]->SetAsString(a.email);
      if (!a.url2.empty()) f[9]->SetAsString(a.url2);
      if (!a.id2.empty()) f[10]->SetAsString(a.id2);
      accounts_->Post();
    }
  }

  void AddHistory() {
    // The live query has done its work and is closed before the history is written and the
    // database reconnected. With the pointer back at nil, a later Insert would open a new query
    // and fetch its fields again.
    FreeAndNil(accounts_);
    TQuery* history = NewQuery(kHistorySql, false);
    history->ExecSQL();
    history->Free();
  }

  // Closes the file (one plain file afterwards) and opens it again.
  void Reconnect(const std::function<void()>& meanwhile) {
    // The callback runs while the database is closed, the only moment in the measuring part when
    // the engine doesn't hold the file.
    db_->Close();
    meanwhile();
    db_->Open();
  }

  // Opens the accounts query and reads every field of every record.
  double Read() {
    // Creating and opening the query belong to the measured time, as translating and preparing do
    // on the bare side.
    double start = Seconds();
    TQuery* q = NewQuery(kOpening[1].sql, true);
    q->Open();
    // Counting the values that aren't Null makes use of each one read, and shows that the rows
    // weren't blank.
    int rows = 0, values = 0;
    for (q->First(); !q->Eof(); q->Next(), ++rows)
      for (int i = 0; i < q->FieldCount(); ++i)
        values += !q->Fields()->Fields(i)->AsVariant().IsNull();
    double took = Seconds() - start;
    Require(rows == kAccounts && values > 0, "read through the query");
    // The loop left the query at its end. Going back to the first record gives the account for
    // qryHistory, outside the measured time.
    q->First();
    firstAccount_ = q->FieldByName("PasswordID")->AsInteger();
    q->Free();
    return took;
  }

  // Opens the eleven queries in the order of the open; the time of each.
  void Opening(double* times) {
    // The queries stay open together until the last has been opened; freeing them isn't timed.
    std::vector<TQuery*> queries;
    for (int i = 0; i < kOpeningCount; ++i) {
      TQuery* q = NewQuery(kOpening[i].sql, kOpening[i].live);
      // Only qryHistory gets here with a parameter. Its account comes from Read, which must have
      // run before.
      if (q->ParamCount()) q->ParamByName("PasswordID")->SetAsInteger(firstAccount_);
      // Only Open is timed; creating the query and setting its parameter are done by now.
      double start = Seconds();
      q->Open();
      times[i] = Seconds() - start;
      Require(!q->Eof(), std::string(kOpening[i].name) + " has rows");
      queries.push_back(q);
    }
    for (TQuery* q : queries) q->Free();
  }

  int FirstAccount() const { return firstAccount_; }

 private:
  // The caller frees the query. Opening or executing it is left to the caller too, since a
  // parameter may have to be set first.
  TQuery* NewQuery(const char* sql, bool live) {
    TQuery* q = Create<TQuery>(db_);
    q->SetDatabaseName(kAlias);
    q->SetRequestLive(live);
    q->SQL()->SetText(sql);
    return q;
  }

  TDatabase* db_ = nullptr;
  TQuery* accounts_ = nullptr;
  // These belong to the accounts query and hold only as long as it does.
  TField* fields_[11] = {};
  int firstAccount_ = 0;  // PasswordID of the first account in Description order
};

// ---------------------------------------------------------------------------
// The bare SQLite API. The engine's file calls a few functions of the engine
// in its checks and the queries; they get plain stand-ins here.

int NoCase(void*, int n1, const void* s1, int n2, const void* s2) {
  // SQLite passes the lengths because the texts needn't end in a null. The common length is
  // compared first, and on a tie the shorter text comes first: "Main" against "main old" gives 4 -
  // 8 = -4. Only the letters A to Z are folded, so accented letters compare by their bytes.
  int r = sqlite3_strnicmp(static_cast<const char*>(s1), static_cast<const char*>(s2),
                           std::min(n1, n2));
  return r ? r : n1 - n2;
}

// Accepts anything but a blob, which is enough for the values this program writes.
void IsDate(sqlite3_context* c, int, sqlite3_value** v) {
  sqlite3_result_int(c, sqlite3_value_type(v[0]) != SQLITE_BLOB);
}

// Hands its argument back unchanged; it stands in for two of the engine's conversions.
void Same(sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_value(c, v[0]); }

// Takes the engine's own clock, so that the day differences on both sides start from the same kind
// of value.
void Now(sqlite3_context* c, int, sqlite3_value**) {
  sqlite3_result_double(c, oda::CurrentDateTime());
}

// Ignores the unit in the first argument, as the only query that calls it asks for days. Null on
// either side gives Null. It counts changes of the whole day, not spans of 24 hours: from 10.9 to
// 11.1 is 1.
void DayDiff(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[1]) == SQLITE_NULL || sqlite3_value_type(v[2]) == SQLITE_NULL)
    return sqlite3_result_null(c);
  sqlite3_result_int64(c, static_cast<int64_t>(std::floor(sqlite3_value_double(v[2])) -
                                               std::floor(sqlite3_value_double(v[1]))));
}

sqlite3* OpenBare(const std::string& path) {
  sqlite3* db = nullptr;
  Require(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
  // Registered before anything is prepared: SQLite looks up collations and functions by name while
  // preparing, and a statement that touches an unknown one fails.
  sqlite3_create_collation(db, "ODATEXT", SQLITE_UTF8, nullptr, NoCase);
  sqlite3_create_function(db, "oda_isdate", 1, SQLITE_UTF8, nullptr, IsDate, nullptr, nullptr);
  sqlite3_create_function(db, "oda_cvdate", 1, SQLITE_UTF8, nullptr, Same, nullptr, nullptr);
  sqlite3_create_function(db, "oda_num", 1, SQLITE_UTF8, nullptr, Same, nullptr, nullptr);
  sqlite3_create_function(db, "now", 0, SQLITE_UTF8, nullptr, Now, nullptr, nullptr);
  sqlite3_create_function(db, "datediff", 3, SQLITE_UTF8, nullptr, DayDiff, nullptr, nullptr);
  // Exclusive locking is set before the first access in WAL mode, so SQLite keeps the log's index
  // in its own memory and makes no -shm file; main therefore clears away only the -wal file beside
  // each database. With synchronous at NORMAL, a commit in WAL mode doesn't wait for the disk to
  // sync.
  Require(sqlite3_exec(db,
                       "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL;"
                       " PRAGMA synchronous = NORMAL",
                       nullptr, nullptr, nullptr) == SQLITE_OK,
          "sqlite pragmas");
  return db;
}

// The caller finalizes the statement. On failure the message shows the SQL with SQLite's own
// explanation.
sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  Require(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK,
          sql + ": " + sqlite3_errmsg(db));
  return stmt;
}

// Steps through all rows reading every column, as a result is read.
int ReadAll(sqlite3_stmt* stmt) {
  int rows = 0;
  size_t bytes = 0;
  // The loop ends at the last row and equally at an error, so the callers check the number of
  // rows.
  for (; sqlite3_step(stmt) == SQLITE_ROW; ++rows)
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      // The text is asked for before its length, because the conversion to text can change the
      // number of bytes.
      sqlite3_column_text(stmt, c);
      bytes += sqlite3_column_bytes(stmt, c);
    }
  sqlite3_reset(stmt);
  // Rows that hold nothing but Null or empty values count as none, which makes the callers' checks
  // fail.
  return bytes ? rows : 0;
}

// An empty text is bound as Null. SQLite is told to copy the bytes, because a binding outlasts the
// account it came from: the statement is kept while the account goes at the end of its turn.
void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  if (text.empty())
    sqlite3_bind_null(stmt, index);
  else
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Falls back to the ordinary translation when the translator gives no live text.
std::string Translated(const OpeningQuery& q) {
  oda::TranslatedSql t = oda::TranslateSql(q.sql);
  return q.live && !t.liveSql.empty() ? t.liveSql : t.sql;
}

// Keeps its insert and read-back statements prepared between calls; reading and the opening
// queries prepare theirs anew each time, so that this cost is measured.
class BareSide {
 public:
  explicit BareSide(const std::string& path) : db_(OpenBare(path)) {}
  // The statements are finalized first, because sqlite3_close_v2 puts off the real closing while
  // some remain, and main wants to delete the file afterwards.
  ~BareSide() {
    if (reread_) sqlite3_finalize(reread_);
    for (auto& entry : inserts_) sqlite3_finalize(entry.second);
    sqlite3_close_v2(db_);
  }

  // The insert and the read-back that a live result's append runs: only the
  // fields given are named, and the statement of each set of fields is kept.
  void Insert(int from, int to) {
    // Names the 12 columns of the table: the two keys, then the fields 1 to 10 of kAccountFields.
    std::string all = "\"GroupID\", \"PasswordID\"";
    for (int i = 1; i < 11; ++i) all += std::string(", \"") + kAccountFields[i] + "\"";
    if (!reread_) reread_ = Prepare(db_, "SELECT " + all + " FROM \"Passwords\" WHERE rowid = ?1");
    for (int i = from; i < to; ++i) {
      Account a = MakeAccount(i);
      // Pairs a field's index with the action that binds its value. The actions refer to this
      // turn's account and index and are used up before the turn ends.
      std::vector<std::pair<int, std::function<void(sqlite3_stmt*, int)>>> given = {
          {0, [&](sqlite3_stmt* s, int n) { sqlite3_bind_int(s, n, 1 + i % kGroups); }},
          {1, [&](sqlite3_stmt* s, int n) { BindText(s, n, a.description); }},
          {2, [&](sqlite3_stmt* s, int n) { BindText(s, n, a.id); }},
          {3, [&](sqlite3_stmt* s, int n) { BindText(s, n, a.password); }}};
      // Adds a field only if it has a value. The reference captured leads to the account's own
      // string, so it still holds when the binding is done further down.
      auto text = [&](int field, const std::string& value) {
        if (!value.empty())
          given.push_back({field, [&value](sqlite3_stmt* s, int n) { BindText(s, n, value); }});
      };
      // Fields are always added in the same order, so equal sets of fields give equal SQL. Five of
      // them can be missing, which allows at most 32 different statements.
      if (a.expires)
        given.push_back({4, [&](sqlite3_stmt* s, int n) { sqlite3_bind_double(s, n, a.expires); }});
      given.push_back({5, [&](sqlite3_stmt* s, int n) { sqlite3_bind_double(s, n, a.assigned); }});
      text(6, a.url);
      text(7, a.notes);
      text(8, a.email);
      text(9, a.url2);
      text(10, a.id2);
      std::string names, marks;
      for (size_t n = 0; n < given.size(); ++n) {
        // With group and description as the first two fields, the names begin "GroupID",
        // "Description" and the marks ?1, ?2.
        names += (n ? ", \"" : "\"") + std::string(kAccountFields[given[n].first]) + "\"";
        marks += (n ? ", ?" : "?") + std::to_string(n + 1);
      }
      std::string sql = "INSERT INTO \"Passwords\" (" + names + ") VALUES (" + marks + ")";
      sqlite3_stmt* insert = nullptr;
      // A plain search by text will do for so short a list; a new set of fields is prepared once
      // and kept.
      for (auto& [known, stmt] : inserts_)
        if (known == sql) insert = stmt;
      if (!insert) inserts_.push_back({sql, insert = Prepare(db_, sql)});
      // SQLite numbers parameters from 1. The text names exactly the fields given, so each value
      // left from the statement's last use is replaced.
      for (size_t n = 0; n < given.size(); ++n) given[n].second(insert, static_cast<int>(n + 1));
      Require(sqlite3_step(insert) == SQLITE_DONE,
              std::string("sqlite insert: ") + sqlite3_errmsg(db_));
      // A statement must be reset before it can be bound again for a later row.
      sqlite3_reset(insert);
      // Must be asked before the next insert on this connection changes it.
      sqlite3_bind_int64(reread_, 1, sqlite3_last_insert_rowid(db_));
      Require(sqlite3_step(reread_) == SQLITE_ROW, "sqlite read back");
      for (int c = 0; c < sqlite3_column_count(reread_); ++c) sqlite3_column_text(reread_, c);
      sqlite3_reset(reread_);
    }
  }

  double Read() {
    // The time covers translating, preparing, reading and finalizing; the exact row count shows
    // that the copy holds the accounts the engine inserted.
    double start = Seconds();
    sqlite3_stmt* stmt = Prepare(db_, Translated(kOpening[1]));
    Require(ReadAll(stmt) == kAccounts, "sqlite read");
    sqlite3_finalize(stmt);
    return Seconds() - start;
  }

  // Takes the account from the engine's side so that both run the history query for the same one.
  // The time of a query includes its translation and the reading of its rows.
  void Opening(double* times, int firstAccount) {
    for (int i = 0; i < kOpeningCount; ++i) {
      double start = Seconds();
      sqlite3_stmt* stmt = Prepare(db_, Translated(kOpening[i]));
      if (sqlite3_bind_parameter_count(stmt)) sqlite3_bind_int(stmt, 1, firstAccount);
      Require(ReadAll(stmt) > 0, std::string(kOpening[i].name) + " on sqlite");
      sqlite3_finalize(stmt);
      times[i] = Seconds() - start;
    }
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* reread_ = nullptr;
  std::vector<std::pair<std::string, sqlite3_stmt*>> inserts_;
};

struct Figures {
  // Inserts are summed over the chunks and start from 0. The other times keep a minimum and start
  // so high that the first run replaces them.
  double insert = 0, read = 1e9;
  double opening[kOpeningCount];
  Figures() { std::fill(opening, opening + kOpeningCount, 1e9); }
  double OpeningTotal() const {
    double total = 0;
    for (double t : opening) total += t;
    return total;
  }
  // The best is kept for each query by itself, so the total may combine several runs: with 2 and 5
  // ms in one run and 3 and 4 ms in the next, it is 6 ms, less than either run's 7.
  void KeepBest(const double* times) {
    for (int i = 0; i < kOpeningCount; ++i) opening[i] = std::min(opening[i], times[i]);
  }
};

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder =
      std::string(temp) + "keyloom-engine-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string empty = folder + "\\empty.qxdb", filled = folder + "\\filled.qxdb",
                    bare = folder + "\\bare.qxdb", copy = folder + "\\copy.qxdb";
  // Deleting a file that isn't there just fails, so this serves both before and after the run.
  auto remove = [&] {
    for (const std::string& f : {empty, filled, bare, copy}) {
      DeleteFileA(f.c_str());
      DeleteFileA((f + "-wal").c_str());
    }
  };
  // A run stopped by Require doesn't reach the clean-up at the end, and the copies below refuse to
  // overwrite a file.
  remove();  // what a run of the same process number left
  CreateTemplate(empty);
  Require(CopyFileA(empty.c_str(), filled.c_str(), TRUE) &&
              CopyFileA(empty.c_str(), bare.c_str(), TRUE),
          "copies of the empty database");

  // The machine may be busy: the two sides take turns, so that both meet the
  // same load, and the best of several runs counts where a run can repeat.
  Figures engine, sqlite;
  {
    // The block closes both sides before the files are removed; Windows won't delete a file that
    // is held open without sharing for deletion.
    EngineSide side(filled);
    {
      BareSide other(bare);
      for (int chunk = 0; chunk < kChunks; ++chunk) {
        // Multiplying before dividing leaves no gap between chunks: chunk 3 runs from 3000 up to,
        // but not including, 4000.
        int from = chunk * kAccounts / kChunks, to = (chunk + 1) * kAccounts / kChunks;
        double start = Seconds();
        side.Insert(from, to);
        engine.insert += Seconds() - start;
        start = Seconds();
        other.Insert(from, to);
        sqlite.insert += Seconds() - start;
      }
    }
    // Written after both sides have inserted and outside their times; the bare side gets the rows
    // with the copy.
    side.AddHistory();
    // The bare API reads a byte copy of the filled file: the engine holds the
    // file itself exclusively.
    side.Reconnect([&] {
      Require(CopyFileA(filled.c_str(), copy.c_str(), FALSE), "copy of the filled database");
    });
    BareSide other(copy);
    double times[kOpeningCount];
    for (int run = 0; run < kRuns; ++run) {
      // Read comes first in each run because it sets the account that both Opening calls use.
      engine.read = std::min(engine.read, side.Read());
      sqlite.read = std::min(sqlite.read, other.Read());
      side.Opening(times);
      engine.KeepBest(times);
      other.Opening(times, side.FirstAccount());
      sqlite.KeepBest(times);
    }
  }
  // The folder can be removed only once it is empty.
  remove();
  RemoveDirectoryA(folder.c_str());

  // Microseconds per account: half a second for the 10,000 comes out as 50.
  auto perRow = [](double seconds) { return seconds / kAccounts * 1e6; };
  double a = engine.insert / sqlite.insert, b = engine.read / sqlite.read,
         c = engine.OpeningTotal() / sqlite.OpeningTotal();
  std::printf("%d accounts in %d groups, 5000 history rows; engine / bare SQLite API\n", kAccounts,
              kGroups);
  for (int i = 0; i < kOpeningCount; ++i)
    std::printf("  %-20s %8.2f ms %8.2f ms\n", kOpening[i].name, engine.opening[i] * 1e3,
                sqlite.opening[i] * 1e3);
  std::printf(
      "(a) insert through a live TQuery: %7.1f us/row, bare %7.1f us/row: %.2f (target 1.5)\n",
      perRow(engine.insert), perRow(sqlite.insert), a);
  std::printf(
      "(b) read through qryPasswords:    %7.2f us/row, bare %7.2f us/row: %.2f (target 2)\n",
      perRow(engine.read), perRow(sqlite.read), b);
  std::printf(
      "(c) the eleven opening queries:   %7.1f ms,     bare %7.1f ms:     %.2f (target 3)\n",
      engine.OpeningTotal() * 1e3, sqlite.OpeningTotal() * 1e3, c);
  std::printf("largest ratio: %.2f\n", std::max({a, b, c}));
  return 0;
}
