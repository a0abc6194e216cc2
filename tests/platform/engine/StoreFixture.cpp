#include "StoreFixture.h"

namespace {

void CheckOk(OdaResult rc) { ASSERT_EQ(rc, ODA_OK) << LastError(); }

OdaFieldDef Field(const char* name, uint16_t type, uint32_t size = 0, uint16_t flags = 0,
                  uint32_t attributes = 0) {
  return OdaFieldDef{name, type, flags, size, attributes};
}

}  // namespace

void CreateStoreSchema(hOdaDb db) {
  const uint16_t azl = ODA_FF_ALLOWZEROLENGTH;
  OdaFieldDef options[] = {
      Field("Group", ODA_TEXT, 50),        Field("style", ODA_TEXT, 12),
      Field("pwdsystray", ODA_BOOLEAN),    Field("DBMaintCount", ODA_LONG),
      Field("DBMaintFreq", ODA_LONG),      Field("showpassword", ODA_LONG),
      Field("showpasswordgrid", ODA_LONG), Field("promptpassword", ODA_BOOLEAN),
      Field("expirewarning", ODA_LONG)};
  CheckOk(Oda().OdaCreateTable(db, "Options", 9, options));
  OdaFieldDef groups[] = {Field("GroupID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT),
                          Field("Name", ODA_TEXT, 50), Field("Parent", ODA_LONG)};
  CheckOk(Oda().OdaCreateTable(db, "Groups", 3, groups));
  OdaIndexDef groupsIndex{"Groups", "GroupID", ODA_IX_PRIMARY | ODA_IX_UNIQUE};
  CheckOk(Oda().OdaCreateIndex(db, "Groups", &groupsIndex));
  OdaFieldDef passwords[] = {Field("GroupID", ODA_LONG),
                             Field("PasswordID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT),
                             Field("Description", ODA_TEXT, 255),
                             Field("ID", ODA_TEXT, 255, azl),
                             Field("Password", ODA_TEXT, 255, azl),
                             Field("ExpireDate", ODA_DATE),
                             Field("AssignDate", ODA_DATE),
                             Field("URL", ODA_TEXT, 255, azl),
                             Field("Notes", ODA_MEMO, 0, azl),
                             Field("Email", ODA_TEXT, 255, azl),
                             Field("Url2", ODA_TEXT, 255, azl),
                             Field("ID2", ODA_TEXT, 255, azl)};
  CheckOk(Oda().OdaCreateTable(db, "Passwords", 12, passwords));
  OdaIndexDef primary{"PrimaryKey", "GroupID;PasswordID", ODA_IX_PRIMARY | ODA_IX_REQUIRED};
  OdaIndexDef groupKey{"GroupKey", "GroupID", ODA_IX_REQUIRED};
  OdaIndexDef passwordKey{"PasswordKey", "PasswordID", ODA_IX_REQUIRED};
  CheckOk(Oda().OdaCreateIndex(db, "Passwords", &primary));
  CheckOk(Oda().OdaCreateIndex(db, "Passwords", &groupKey));
  CheckOk(Oda().OdaCreateIndex(db, "Passwords", &passwordKey));
  OdaFieldDef history[] = {Field("HistoryID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT),
                           Field("GroupID", ODA_LONG),
                           Field("PasswordID", ODA_LONG),
                           Field("DateChange", ODA_DATE),
                           Field("FieldName", ODA_TEXT, 20, azl),
                           Field("OldValue", ODA_TEXT, 255, azl),
                           Field("NewValue", ODA_TEXT, 255, azl)};
  CheckOk(Oda().OdaCreateTable(db, "History", 7, history));
  OdaIndexDef historyIndex{"HistoryTableIndex", "HistoryID", ODA_IX_PRIMARY | ODA_IX_UNIQUE};
  CheckOk(Oda().OdaCreateIndex(db, "History", &historyIndex));
  const uint32_t cascade = ODA_REL_UPDATECASCADE | ODA_REL_DELETECASCADE;
  OdaRelationDef groupsPassword{"GroupsPassword", "Groups",  "Passwords",
                                "GroupID",        "GroupID", cascade};
  OdaRelationDef passwordHistory{"PasswordHistory",    "Passwords",          "History",
                                 "GroupID;PasswordID", "GroupID;PasswordID", cascade};
  CheckOk(Oda().OdaCreateRelation(db, &groupsPassword));
  CheckOk(Oda().OdaCreateRelation(db, &passwordHistory));
}

void FillStoreData(hOdaDb db) {
  double today = Today();
  Exec(db,
       "INSERT INTO Options (pwdsystray, style, DBMaintCount, DBMaintFreq, showpassword, "
       "showpasswordgrid, promptpassword, expirewarning) VALUES (True, 'None', 100, 100, 1, 1, "
       "True, 7)");
  Exec(db, "INSERT INTO Groups (Name, Parent) VALUES ('Email Accounts', 0)");
  Exec(db, "INSERT INTO Groups (Name, Parent) VALUES ('Banking', 0)");
  Exec(db, "INSERT INTO Groups (Name, Parent) VALUES ('Online Banking', 2)");
  const char* insert =
      "INSERT INTO Passwords (GroupID, Description, ID, Password, ExpireDate, AssignDate, URL, "
      "Notes, Email, Url2, ID2) VALUES (:g, :d, :id, :pw, :exp, :assign, :url, :notes, :mail, "
      ":url2, :id2)";
  Param none;
  auto text = [](const char* s) { return Param(std::string(s)); };
  auto date = [](double d) { return Param(Date{d}); };
  struct Account {
    int64_t group;
    Param description, id, password, expire, assign, url, notes, email, url2, id2;
  } accounts[] = {
      {1, text("Gmail"), text("alice"), text("secret1"), date(today + 3), text("01/15/2024"),
       text("http://mail.example.com"), text("personal mail"), text("alice@example.com"), none,
       none},
      {1, text("Work mail"), text("bob"), text("Pa55"), date(today - 2), date(MakeDate(2023, 6, 1)),
       none, none, none, none, none},
      {2, text("Bank of Example"), text("acct-1"), text("vault"), date(today + 400), none,
       text("http://bank.example.com"), text(""), none, text("http://bank2.example.com"), none},
      {3, text("Credit Union"), text("cu"), text("Secret9"), none, none, none, none, none, none,
       text("pin-22")},
      {3, text("Broker"), text("trader"), none, date(today + 2000), none, none,
       text("notes with a SECRET word"), none, none, none},
  };
  for (const Account& a : accounts)
    Exec(db, insert,
         {{"g", a.group},
          {"d", a.description},
          {"id", a.id},
          {"pw", a.password},
          {"exp", a.expire},
          {"assign", a.assign},
          {"url", a.url},
          {"notes", a.notes},
          {"mail", a.email},
          {"url2", a.url2},
          {"id2", a.id2}});
  const char* history =
      "INSERT INTO History (GroupID, PasswordID, DateChange, FieldName, OldValue, NewValue) "
      "VALUES (:g, :p, :when, :field, :old, :new)";
  Exec(db, history,
       {{"g", int64_t{1}},
        {"p", int64_t{1}},
        {"when", Date{MakeDate(2024, 1, 15)}},
        {"field", std::string("Date Assign")},
        {"old", std::string("")},
        {"new", std::string("01/15/2024")}});
  Exec(db, history,
       {{"g", int64_t{1}},
        {"p", int64_t{1}},
        {"when", Date{MakeDate(2024, 2, 1) + 0.5}},
        {"field", std::string("Password")},
        {"old", std::string("old1")},
        {"new", std::string("secret1")}});
  Exec(db, history,
       {{"g", int64_t{1}},
        {"p", int64_t{1}},
        {"when", Date{MakeDate(2024, 3, 1)}},
        {"field", std::string("ID")},
        {"old", std::string("al")},
        {"new", std::string("alice")}});
  Exec(db, history,
       {{"g", int64_t{2}},
        {"p", int64_t{3}},
        {"when", Date{MakeDate(2024, 2, 10)}},
        {"field", std::string("Description")},
        {"old", std::string("Bank")},
        {"new", std::string("Bank of Example")}});
}

void StoreTest::SetUp() {
  today_ = Today();
  path_ = folder_.File("store.qxdb");
  ASSERT_EQ(Oda().OdaCreateDatabase(path_.c_str(), "master"), ODA_OK) << LastError();
  ASSERT_EQ(OpenDb(path_, "master", db_), ODA_OK) << LastError();
  ASSERT_NO_FATAL_FAILURE(CreateStoreSchema(db_.get()));
  FillStoreData(db_.get());
}
