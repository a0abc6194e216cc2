/*
 * Supplies the test data for the engine: the schema, the rows, and tables of SQL statements paired
 * with the results they must give. The expected results are written by hand from the rows, so a
 * changed row, or a changed order of inserts, means going through both statement tables.
 * Auto-increment numbers follow the insert order, and expiry dates are offsets from a given day,
 * which must be the same for the rows and the queries. The date helpers at the end turn calendar
 * dates into day numbers and back into the text form the engine shows.
 */
#include "StoreTexts.h"

#include <windows.h>
// after windows.h, which it needs
#include <oleauto.h>

#include <cstdio>

namespace {

// The arguments are ordered by how often the schema needs them, with size before flags, while
// OdaFieldDef has flags before size. Both are integers, so a swap would compile without an error.
// Auto-increment fields must spell out the two zeros to reach the last argument.
OdaFieldDef Field(const char* name, uint16_t type, uint32_t size = 0, uint16_t flags = 0,
                  uint32_t attributes = 0) {
  return OdaFieldDef{name, type, flags, size, attributes};
}

// Makes the std::string explicitly, so the parameter is bound as text. Dates and numbers sent this
// way are left for the engine to convert.
Param TextParam(const char* s) { return std::string(s); }

}  // namespace

// Fields are listed in the order in which the engine must report them, and the first insert of
// each table relies on the numbering of its auto-increment field. Passwords has a two-field
// primary key, although PasswordID alone already differs from row to row, because History refers
// to an account by both fields. Its required indexes are what makes GroupID mandatory, since no
// field here carries the required flag. Options has no index at all.
std::vector<StoreTable> StoreTables() {
  // Fields with this flag can hold an empty text, which is distinct from null. Description and the
  // names in Groups go without it, so an empty text is refused there.
  const uint16_t azl = ODA_FF_ALLOWZEROLENGTH;
  return {
      {"Options",
       {Field("Group", ODA_TEXT, 50), Field("style", ODA_TEXT, 12),
        Field("pwdsystray", ODA_BOOLEAN), Field("DBMaintCount", ODA_LONG),
        Field("DBMaintFreq", ODA_LONG), Field("showpassword", ODA_LONG),
        Field("showpasswordgrid", ODA_LONG), Field("promptpassword", ODA_BOOLEAN),
        Field("expirewarning", ODA_LONG)},
       {}},
      {"Groups",
       {Field("GroupID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT), Field("Name", ODA_TEXT, 50),
        Field("Parent", ODA_LONG)},
       {{"Groups", "GroupID", ODA_IX_PRIMARY | ODA_IX_UNIQUE}}},
      {"Passwords",
       {Field("GroupID", ODA_LONG), Field("PasswordID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT),
        Field("Description", ODA_TEXT, 255), Field("ID", ODA_TEXT, 255, azl),
        Field("Password", ODA_TEXT, 255, azl), Field("ExpireDate", ODA_DATE),
        Field("AssignDate", ODA_DATE), Field("URL", ODA_TEXT, 255, azl),
        Field("Notes", ODA_MEMO, 0, azl), Field("Email", ODA_TEXT, 255, azl),
        Field("Url2", ODA_TEXT, 255, azl), Field("ID2", ODA_TEXT, 255, azl)},
       {{"PrimaryKey", "GroupID;PasswordID", ODA_IX_PRIMARY | ODA_IX_REQUIRED},
        {"GroupKey", "GroupID", ODA_IX_REQUIRED},
        {"PasswordKey", "PasswordID", ODA_IX_REQUIRED}}},
      {"History",
       {Field("HistoryID", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT), Field("GroupID", ODA_LONG),
        Field("PasswordID", ODA_LONG), Field("DateChange", ODA_DATE),
        Field("FieldName", ODA_TEXT, 20, azl), Field("OldValue", ODA_TEXT, 255, azl),
        Field("NewValue", ODA_TEXT, 255, azl)},
       {{"HistoryTableIndex", "HistoryID", ODA_IX_PRIMARY | ODA_IX_UNIQUE}}},
  };
}

// The two relations form a chain, Groups to Passwords to History. Deleting group 2 removes account
// 3 and, through it, history row 4. Moving account 1 to group 2 rewrites GroupID in its three
// history rows. Both tables of a relation must exist before it is created, and the master fields
// need a unique key.
std::vector<OdaRelationDef> StoreRelations() {
  const uint32_t cascade = ODA_REL_UPDATECASCADE | ODA_REL_DELETECASCADE;
  return {{"GroupsPassword", "Groups", "Passwords", "GroupID", "GroupID", cascade},
          {"PasswordHistory", "Passwords", "History", "GroupID;PasswordID", "GroupID;PasswordID",
           cascade}};
}

// The order of the statements matters twice. Masters come before their details, or the relations
// would refuse the rows, and the generated numbers follow from it: groups 1 to 3, accounts 1 to 5,
// history rows 1 to 4. Later statements use these numbers directly. The nested group, for example,
// names 2 as its parent because Banking is the second insert.
std::vector<SqlRun> StoreRows(double today) {
  // The Options row leaves out the Group field, which therefore reads back as null.
  std::vector<SqlRun> rows = {
      {"INSERT INTO Options (pwdsystray, style, DBMaintCount, DBMaintFreq, showpassword, "
       "showpasswordgrid, promptpassword, expirewarning) VALUES (True, 'None', 100, 100, 1, 1, "
       "True, 7)",
       {}},
      {"INSERT INTO Groups (Name, Parent) VALUES ('Email Accounts', 0)", {}},
      {"INSERT INTO Groups (Name, Parent) VALUES ('Banking', 0)", {}},
      {"INSERT INTO Groups (Name, Parent) VALUES ('Online Banking', 2)", {}},
  };
  const char* insert =
      "INSERT INTO Passwords (GroupID, Description, ID, Password, ExpireDate, AssignDate, URL, "
      "Notes, Email, Url2, ID2) VALUES (:g, :d, :id, :pw, :exp, :assign, :url, :notes, :mail, "
      ":url2, :id2)";
  // A default-made parameter stands for null, as opposed to TextParam(""), which stores an empty
  // text. The Bank of Example account has empty notes, while Gmail's second address is null, so
  // the Is Not Null lookups leave it out.
  Param none;
  // Wraps the number so that it is bound as a date and not as a plain number.
  auto date = [](double d) { return Param(DateValue{d}); };
  // The values are picked to fall on both sides of the queries' limits. With expiry at -2, 3, 400
  // and 2000 days, a 7-day limit finds accounts 2 and 1, and a 1227-day limit adds account 3.
  // Credit Union has no expiry date and drops out of every date comparison. The word "secret"
  // occurs in different cases and fields, to test the searches. One AssignDate comes as text and
  // another as a date value, and both must end up as dates.
  struct Account {
    int64_t group;
    Param description, id, password, expire, assign, url, notes, email, url2, id2;
  } accounts[] = {
      {1, TextParam("Gmail"), TextParam("alice"), TextParam("secret1"), date(today + 3),
       TextParam("01/15/2024"), TextParam("http://mail.example.com"), TextParam("personal mail"),
       TextParam("alice@example.com"), none, none},
      {1, TextParam("Work mail"), TextParam("bob"), TextParam("Pa55"), date(today - 2),
       date(MakeDate(2023, 6, 1)), none, none, none, none, none},
      {2, TextParam("Bank of Example"), TextParam("acct-1"), TextParam("vault"), date(today + 400),
       none, TextParam("http://bank.example.com"), TextParam(""), none,
       TextParam("http://bank2.example.com"), none},
      {3, TextParam("Credit Union"), TextParam("cu"), TextParam("Secret9"), none, none, none, none,
       none, none, TextParam("pin-22")},
      {3, TextParam("Broker"), TextParam("trader"), none, date(today + 2000), none, none,
       TextParam("notes with a SECRET word"), none, none, none},
  };
  // The parameter names are given without the colon they have in the SQL text. PasswordID isn't
  // set here, so the engine numbers the accounts.
  for (const Account& a : accounts)
    rows.push_back({insert,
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
                     {"id2", a.id2}}});
  const char* history =
      "INSERT INTO History (GroupID, PasswordID, DateChange, FieldName, OldValue, NewValue) "
      "VALUES (:g, :p, :when, :field, :old, :new)";
  // The pair of group and account must match an existing row of Passwords, which is why account 3
  // goes with group 2. The fraction of a date is its time of day, so adding 0.5 to 1 February
  // makes noon, shown as 02/01/2024 12:00:00.
  struct Change {
    int64_t group, account;
    double when;
    const char *field, *old, *now;
  } changes[] = {{1, 1, MakeDate(2024, 1, 15), "Date Assign", "", "01/15/2024"},
                 {1, 1, MakeDate(2024, 2, 1) + 0.5, "Password", "old1", "secret1"},
                 {1, 1, MakeDate(2024, 3, 1), "ID", "al", "alice"},
                 {2, 3, MakeDate(2024, 2, 10), "Description", "Bank", "Bank of Example"}};
  for (const Change& c : changes)
    rows.push_back({history,
                    {{"g", c.group},
                     {"p", c.account},
                     {"when", DateValue{c.when}},
                     {"field", TextParam(c.field)},
                     {"old", TextParam(c.old)},
                     {"new", TextParam(c.now)}}});
  return rows;
}

namespace {

// Builds a search over nine fields that all use the same parameter, so one bound value has to
// serve every place. With *secret* it finds account 1 by its password, 4 by Secret9 and 5 by its
// notes. The text is glued straight onto the given one, which must end in a space. The uneven
// spacing, the missing space after the last OR and the spellings email and URL2 are input for the
// parser, which must accept them.
std::string Quick(const char* from) {
  return std::string(from) + "WHERE (((Passwords.ID) Like :paramkeyword )) " +
         "OR (((Passwords.Password) Like " +
         " :paramkeyword )) OR (((Passwords.URL) Like :paramkeyword )) OR " +
         "(((Passwords.ID2) Like :paramkeyword )) OR " +
         "(((Passwords.Notes) Like :paramkeyword )) OR " +
         "(((Passwords.email) Like :paramkeyword )) OR " +
         "(((Passwords.URL2) Like :paramkeyword )) OR " +
         "(((Groups.Name) Like :paramkeyword )) OR" +
         "(((Passwords.Description) Like :paramkeyword ))";
}

const char kQuickFrom[] =
    "SELECT Groups.GroupID, Passwords.PasswordID,Groups.Name, Passwords.Description, Passwords.ID, "
    "Passwords.Password, Passwords.URL FROM Groups INNER JOIN Passwords ON Groups.GroupID = "
    "Passwords.GroupID ";
// Differs from kQuickFrom only in the two spaces before FROM.
const char kFindFrom[] =
    "SELECT Groups.GroupID, Passwords.PasswordID,Groups.Name, Passwords.Description, Passwords.ID, "
    "Passwords.Password, Passwords.URL  FROM Groups INNER JOIN Passwords ON Groups.GroupID = "
    "Passwords.GroupID ";

}  // namespace

// Each case holds a name, the SQL, its parameters, the columns to look at and their expected rows.
// The columns may be a part of what the query returns, in another order or spelling. Cases that
// end in true have no ORDER BY, so SQL doesn't fix the order of their rows. Report does sort, but
// only by group name, and lists just that column because the order within a group is open. The
// argument must be the day given to StoreRows.
std::vector<QueryCase> StoreQueries(double t) {
  // The middle part of the lookup queries. The caller adds the field name in front and behind, so
  // "ID" gives a distinct list of Passwords.ID where that same field is not null.
  std::string lookup = "\r\nFROM Passwords\r\nWHERE (((Passwords.";
  // Some results need a second look. FindStored has its parameter name inside a quoted text, so it
  // is plain text: no value is needed and no row matches. Expired must give 3 days for Gmail at
  // any hour, since DateDiff counts changes of day; at 15:00 the plain difference would be only
  // 2.375. In Like patterns # stands for one digit and [!a-c] for one character outside the range,
  // which leaves only "trader". FindAll with *bank* finds accounts 4 and 5 through their group's
  // name, Online Banking.
  return {
      {"Groups",
       "select * from groups order by Name",
       {},
       {"GroupID", "Name", "Parent"},
       {{"2", "Banking", "0"}, {"1", "Email Accounts", "0"}, {"3", "Online Banking", "2"}}},
      {"Passwords",
       "select * from passwords order by Description asc",
       {},
       {"PasswordID", "Description"},
       {{"3", "Bank of Example"},
        {"5", "Broker"},
        {"4", "Credit Union"},
        {"1", "Gmail"},
        {"2", "Work mail"}}},
      {"History",
       "select * from History where PasswordID = :PasswordID \r\norder by DateChange desc",
       {{"PasswordID", int64_t{1}}},
       {"HistoryID", "FieldName"},
       {{"3", "ID"}, {"2", "Password"}, {"1", "Date Assign"}}},
      {"HistoryAll",
       "SELECT Groups.Name, Passwords.Description, History.DateChange, History.FieldName, "
       "History.OldValue, History.NewValue, History.HistoryID\r\nFROM Passwords INNER JOIN "
       "(History "
       "INNER JOIN Groups ON History.GroupID = Groups.GroupID) ON (Passwords.PasswordID = "
       "History.PasswordID) AND (Passwords.GroupID = History.GroupID)\r\nORDER BY "
       "History.DateChange "
       "DESC\r\n ",
       {},
       {"Name", "Description", "DateChange", "FieldName", "HistoryID"},
       {{"Email Accounts", "Gmail", "03/01/2024", "ID", "3"},
        {"Banking", "Bank of Example", "02/10/2024", "Description", "4"},
        {"Email Accounts", "Gmail", "02/01/2024 12:00:00", "Password", "2"},
        {"Email Accounts", "Gmail", "01/15/2024", "Date Assign", "1"}}},
      {"Options",
       "select * from options",
       {},
       {"Group", "style", "pwdsystray", "dbmaintcount", "expirewarning"},
       {{"<null>", "None", "True", "100", "7"}}},
      {"Expired",
       "SELECT Groups.GroupID, Groups.Name, Passwords.PasswordID, Passwords.Description, "
       "Passwords.ExpireDate,\r\nDateDiff('D',Now(),[ExpireDate]) AS Remaining\r\nFROM Groups "
       "INNER "
       "JOIN Passwords ON Groups.GroupID = Passwords.GroupID\r\nWHERE Passwords.ExpireDate IS NOT "
       "NULL "
       "\r\nORDER BY Passwords.ExpireDate, Groups.Name,Passwords.Description;",
       {},
       {"GroupID", "Name", "PasswordID", "Description", "ExpireDate", "Remaining"},
       {{"1", "Email Accounts", "2", "Work mail", DateText(t - 2), "-2"},
        {"1", "Email Accounts", "1", "Gmail", DateText(t + 3), "3"},
        {"2", "Banking", "3", "Bank of Example", DateText(t + 400), "400"},
        {"3", "Online Banking", "5", "Broker", DateText(t + 2000), "2000"}}},
      {"ExpireWarnStored",
       "SELECT Groups.GroupID, Groups.Name, Passwords.PasswordID, Passwords.Description,\r\n"
       "Passwords.ExpireDate\r\nFROM Groups INNER JOIN Passwords ON Groups.GroupID = "
       "Passwords.GroupID "
       "\r\nWHERE (((Passwords.ExpireDate)<=Now()+ 1227 ))\r\nORDER BY Passwords.ExpireDate desc, "
       "Groups.Name,Passwords.Description",
       {},
       {"PasswordID"},
       {{"3"}, {"1"}, {"2"}}},
      {"FindStored",
       "SELECT Groups.GroupID, Passwords.PasswordID, Groups.Name, Passwords.Description, "
       "Passwords.ID, "
       "Passwords.Password, Passwords.URL, Passwords.Notes\r\nFROM Groups INNER JOIN Passwords ON "
       "Groups.GroupID = Passwords.GroupID\r\nWHERE (((Passwords.ID) Like \"*:paramkeyword*\")) OR "
       "(((Passwords.Password) Like \"*:paramkeyword*\")) OR (((Passwords.URL) Like "
       "\"*:paramkeyword*\")) OR (((Passwords.Notes) Like \"*:paramkeyword*\"));\r\n ",
       {},
       {"PasswordID"},
       {}},
      {"Export",
       "SELECT Groups.Name, Groups.GroupID,Passwords.PasswordID, Passwords.Description, "
       "Passwords.Password, Passwords.ID, Passwords.ID2, Passwords.ExpireDate, "
       "Passwords.AssignDate, "
       "Passwords.URL, Passwords.URL2, Passwords.Email,Passwords.Notes\r\nFROM Groups INNER JOIN "
       "Passwords ON Groups.GroupID = Passwords.GroupID\r\nORDER BY Groups.Name, "
       "Passwords.Description;",
       {},
       {"Name", "PasswordID", "URL2", "AssignDate"},
       {{"Banking", "3", "http://bank2.example.com", "<null>"},
        {"Email Accounts", "1", "<null>", "01/15/2024"},
        {"Email Accounts", "2", "<null>", "06/01/2023"},
        {"Online Banking", "5", "<null>", "<null>"},
        {"Online Banking", "4", "<null>", "<null>"}}},
      {"Report",
       "SELECT Groups.Name, Passwords.Description, Passwords.ID, Passwords.Password, "
       "Passwords.ExpireDate, Passwords.AssignDate, Passwords.URL, Passwords.Notes\r\nFROM Groups "
       "INNER "
       "JOIN Passwords ON Groups.GroupID = Passwords.GroupID\r\nORDER BY Groups.Name;",
       {},
       {"Name"},
       {{"Banking"},
        {"Email Accounts"},
        {"Email Accounts"},
        {"Online Banking"},
        {"Online Banking"}}},
      {"LookupPasswords",
       "SELECT Distinct Passwords.Password\r\nFROM Passwords\r\nWHERE  (((Passwords.Password) Is "
       "Not Null))",
       {},
       {"Password"},
       {{"Pa55"}, {"secret1"}, {"Secret9"}, {"vault"}},
       true},
      {"LookupID",
       "SELECT distinct Passwords.ID" + lookup + "ID) Is Not Null))",
       {},
       {"ID"},
       {{"acct-1"}, {"alice"}, {"bob"}, {"cu"}, {"trader"}},
       true},
      {"LookupID2",
       "SELECT distinct Passwords.id2" + lookup + "id2) Is Not Null))",
       {},
       {"id2"},
       {{"pin-22"}},
       true},
      {"LookupURL",
       "SELECT distinct Passwords.URL" + lookup + "URL) Is Not Null))",
       {},
       {"URL"},
       {{"http://bank.example.com"}, {"http://mail.example.com"}},
       true},
      {"LookupURL2",
       "SELECT distinct Passwords.URL2" + lookup + "URL2) Is Not Null))",
       {},
       {"URL2"},
       {{"http://bank2.example.com"}},
       true},
      {"LookupEmail",
       "SELECT distinct Passwords.email" + lookup + "email) Is Not Null))",
       {},
       {"email"},
       {{"alice@example.com"}},
       true},
      {"UpgradeProbePasswords",
       "select top 5 * from Passwords",
       {},
       {"email"},
       {{"alice@example.com"}, {"<null>"}, {"<null>"}, {"<null>"}, {"<null>"}},
       true},
      {"UpgradeProbeGroups",
       "select top 5 * from Groups",
       {},
       {"Parent"},
       {{"0"}, {"0"}, {"2"}},
       true},
      {"TopLimits",
       "select top 2 PasswordID from Passwords order by PasswordID",
       {},
       {"PasswordID"},
       {{"1"}, {"2"}}},
      {"GroupAccounts",
       "Select  * from Passwords where GroupID = 1 Order by Description",
       {},
       {"PasswordID"},
       {{"1"}, {"2"}}},
      {"QuickFind",
       Quick(kQuickFrom) + "\r\n" + " Order by Name,Description",
       {{"paramkeyword", TextParam("*secret*")}},
       {"Name", "Description"},
       {{"Email Accounts", "Gmail"},
        {"Online Banking", "Broker"},
        {"Online Banking", "Credit Union"}}},
      {"FindAll",
       Quick(kFindFrom) + " Order by Name,Description",
       {{"paramkeyword", TextParam("*bank*")}},
       {"PasswordID"},
       {{"3"}, {"5"}, {"4"}}},
      {"FindOneField",
       std::string(kFindFrom) +
           "WHERE (Passwords.URL Like :paramkeyword ) Order by Name,Description",
       {{"paramkeyword", TextParam("*EXAMPLE*")}},
       {"PasswordID"},
       {{"3"}, {"1"}}},
      {"FindGroupName",
       std::string(kFindFrom) + "WHERE (Groups.Name Like :paramkeyword ) Order by Name,Description",
       {{"paramkeyword", TextParam("*bank*")}},
       {"PasswordID"},
       {{"3"}, {"5"}, {"4"}}},
      {"ExpireWarn",
       "SELECT Groups.GroupID, Groups.Name, Passwords.PasswordID, Passwords.Description, "
       "Passwords.ExpireDate FROM Groups INNER JOIN Passwords ON Groups.GroupID = "
       "Passwords.GroupID "
       "WHERE (((Passwords.ExpireDate)<=Now()+ 7))ORDER BY Passwords.ExpireDate asc, "
       "Groups.Name,Passwords.Description",
       {},
       {"PasswordID"},
       {{"2"}, {"1"}}},
      {"ExportCheck",
       "select PasswordID from passwords",
       {},
       {"PasswordID"},
       {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}},
       true},
      {"ReportCheck",
       "select PasswordID from Passwords",
       {},
       {"PasswordID"},
       {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}},
       true},
      {"LastAccount",
       "select top 1 PasswordID From Passwords order by PasswordID Desc",
       {},
       {"PasswordID"},
       {{"5"}}},
      {"GroupByQuotedName",
       "Select * from Groups WHERE Name = \"banking\"",
       {},
       {"GroupID"},
       {{"2"}}},
      {"EmptyAppendTarget", "Select * from Passwords where GroupID = -1", {}, {"PasswordID"}, {}},
      {"CountAccounts",
       "select count(PasswordId) AS CountOfPasswordID from Passwords",
       {},
       {"CountOfPasswordID"},
       {{"5"}}},
      {"LastGroup",
       "select top 1 GroupID from Groups order by GroupID Desc",
       {},
       {"GroupID"},
       {{"3"}}},
      {"SourceAccounts",
       "Select * from Passwords where GroupID = 3",
       {},
       {"PasswordID"},
       {{"4"}, {"5"}},
       true},
      {"SourceHistory",
       "select * from History where PasswordID = 1",
       {},
       {"HistoryID"},
       {{"1"}, {"2"}, {"3"}},
       true},
      {"TopGroups",
       "SELECT * from Groups where Parent = 0 Order by Name",
       {},
       {"Name"},
       {{"Banking"}, {"Email Accounts"}}},
      {"ChildGroups",
       "SELECT * from Groups where Parent IN (1,2) Order by Name",
       {},
       {"Name"},
       {{"Online Banking"}}},
      {"ExportGroups",
       "SELECT Groups.Name, Groups.GroupID,Passwords.PasswordID, Passwords.Description,  "
       "Passwords.Password, Passwords.ID, Passwords.ID2, Passwords.ExpireDate, "
       "Passwords.AssignDate, "
       "Passwords.URL, Passwords.URL2, Passwords.Email,Passwords.Notes FROM Groups INNER JOIN "
       "Passwords "
       "ON Groups.GroupID = Passwords.GroupID  WHERE (((Groups.GroupID) In (1,3)))ORDER BY "
       "Groups.Name, "
       "Passwords.Description",
       {},
       {"PasswordID"},
       {{"1"}, {"2"}, {"5"}, {"4"}}},
      {"ReportAccounts",
       "SELECT GroupID,PasswordID,Description from Passwords order by GroupID,Description desc",
       {},
       {"PasswordID"},
       {{"2"}, {"1"}, {"3"}, {"4"}, {"5"}}},
      {"ReportFile",
       "SELECT Groups.Name, Passwords.Description, Groups.GroupID, Passwords.ID, Passwords.ID2, "
       "Passwords.Password, Passwords.ExpireDate, Passwords.AssignDate, Passwords.URL, "
       "Passwords.Url2, "
       "Passwords.Email, Passwords.Notes FROM Groups INNER JOIN Passwords ON Groups.GroupID = "
       "Passwords.GroupID  WHERE (((Passwords.PasswordID) In (3,4,5))) AND Groups.GroupID = 3 "
       "ORDER BY "
       "Groups.Name, Passwords.Description",
       {},
       {"Description", "ID2"},
       {{"Broker", "<null>"}, {"Credit Union", "pin-22"}}},
      // The rest of the dialect.
      {"LikeOneChar",
       "select PasswordID from Passwords where Password Like 'pa?5'",
       {},
       {"PasswordID"},
       {{"2"}}},
      {"LikeDigitAndClass",
       "select PasswordID from Passwords where ID Like 'acct-#' or ID Like '[a-b]*' order by "
       "PasswordID",
       {},
       {"PasswordID"},
       {{"1"}, {"2"}, {"3"}}},
      {"LikeNegatedClass",
       "select PasswordID from Passwords where ID Like '[!a-c]*' order by PasswordID",
       {},
       {"PasswordID"},
       {{"5"}}},
      {"DateLiteral",
       "select PasswordID from Passwords where AssignDate = #1/15/2024#",
       {},
       {"PasswordID"},
       {{"1"}}},
      {"Brackets",
       "select [Description] from [Passwords] where [PasswordID] = 4",
       {},
       {"Description"},
       {{"Credit Union"}}},
      {"Today",
       "select PasswordID from Passwords where ExpireDate < Date()",
       {},
       {"PasswordID"},
       {{"2"}}},
      {"DateParameter",
       "select PasswordID from Passwords where ExpireDate > :d order by ExpireDate",
       {{"d", DateValue{t + 100}}},
       {"PasswordID"},
       {{"3"}, {"5"}}},
      {"LikeIgnoresCase",
       "select distinct Password from Passwords where Password Like 'SECRET*'",
       {},
       {"Password"},
       {{"secret1"}, {"Secret9"}},
       true},
  };
}

// Each case holds a name, the statement, its parameters, the number of rows it must report, and a
// query with the rows expected afterwards. One case adds a last statement that has to run first.
// The expected numbers, such as history row 5, account 6 or group 4, are the next ones after the
// fixture's rows, so every case needs a fresh copy of the data. The argument must be the day the
// rows were made with.
std::vector<ChangeCase> StoreChanges(double t) {
  const char* accounts =
      "select PasswordID, GroupID, Description from Passwords order by PasswordID";
  // Shows which history rows remain and whom they belong to, which makes the effect of a cascade
  // visible.
  const char* history = "select HistoryID, GroupID, PasswordID from History order by HistoryID";
  // The counts cover rows the statement itself matched. ParentsToTop reports 3 although two
  // parents are 0 already, and DeleteGroupCascades reports 1 although an account goes too.
  // OrphansToTop first gives group 1 the missing parent 99; without that no row would match.
  // ImportAccount sends empty texts: ID keeps an empty text, but ExpireDate becomes null.
  // BulkHistory binds ParamPID to :paramPID, so parameter names ignore case, and its text 02:30:15
  // PM is stored as 14:30:15.
  return {
      {"HistoryRow",
       "INSERT INTO History ( GroupID,PasswordID,DateChange,FieldName,OldValue,NewValue) VALUES "
       "(2,3"
       ",:DateParam,:ParamField,:ParamOld,:ParamNew)",
       {{"DateParam", DateValue{t + 0.75}},
        {"ParamField", TextParam("Web")},
        {"ParamOld", TextParam("")},
        {"ParamNew", TextParam("http://x.example.com")}},
       1,
       "select DateChange, FieldName, OldValue, NewValue from History where HistoryID = 5",
       {{DateText(t + 0.75), "Web", "", "http://x.example.com"}}},
      {"ParentsToTop",
       "update groups set Parent = 0",
       {},
       3,
       "select Parent from Groups order by GroupID",
       {{"0"}, {"0"}, {"0"}}},
      {"OneGroupToTop",
       "update groups set Parent = 0 where GroupID = 3",
       {},
       1,
       "select Parent from Groups order by GroupID",
       {{"0"}, {"0"}, {"0"}}},
      {"OrphansToTop",
       "UPDATE Groups SET Groups.Parent = 0 WHERE (((Groups.Parent) Not In (select groupid from "
       "groups) "
       "And (Groups.Parent)<>0))",
       {},
       1,
       "select Parent from Groups order by GroupID",
       {{"0"}, {"0"}, {"2"}},
       "update Groups set Parent = 99 where GroupID = 1"},
      {"CopyAccounts",
       "Insert into Passwords "
       "(Description,ID,Password,AssignDate,ExpireDate,Email,URL,URL2,ID2,Notes,"
       "GroupID) Select Description,ID,Password,AssignDate,ExpireDate,Email,URL,URL2,ID2,Notes,"
       ":paramGroupID from Passwords WHERE (((passwordID) In (1,3)))",
       {{"paramGroupID", TextParam("3")}},
       2,
       "select PasswordID, GroupID, Description, AssignDate from Passwords where PasswordID > 5 "
       "order by PasswordID",
       {{"6", "3", "Gmail", "01/15/2024"}, {"7", "3", "Bank of Example", "<null>"}}},
      {"MoveAccountsCarriesHistory",
       "update passwords set GroupID =  2 WHERE (((passwordID) In (1,2)))",
       {},
       2,
       history,
       {{"1", "2", "1"}, {"2", "2", "1"}, {"3", "2", "1"}, {"4", "2", "3"}}},
      {"DeleteAccountsWithHistory",
       "Delete * from Passwords where PasswordID in (1,2)",
       {},
       2,
       history,
       {{"4", "2", "3"}}},
      {"DeleteHistory",
       "Delete * from History where HistoryID in (1,3)",
       {},
       2,
       history,
       {{"2", "1", "1"}, {"4", "2", "3"}}},
      {"DeleteGroupCascades",
       "Delete * from Groups where GroupID = 2",
       {},
       1,
       accounts,
       {{"1", "1", "Gmail"},
        {"2", "1", "Work mail"},
        {"4", "3", "Credit Union"},
        {"5", "3", "Broker"}}},
      {"BulkIdAndPassword",
       "Insert into Passwords (GroupID,Description,ID,Password,AssignDate) VALUES (2, "
       ":DescParam,:IDParam,:PasswordParam,:DateParam)",
       {{"DescParam", TextParam("New 1")},
        {"IDParam", TextParam("n1")},
        {"PasswordParam", TextParam("p1")},
        {"DateParam", DateValue{MakeDate(2025, 3, 5)}}},
       1,
       "select GroupID, ID, Password, AssignDate from Passwords where Description = 'New 1'",
       {{"2", "n1", "p1", "03/05/2025"}}},
      {"BulkIdOnly",
       "Insert into Passwords (GroupID,Description,ID,AssignDate) VALUES (2, "
       ":DescParam,:IDParam,:DateParam)",
       {{"DescParam", TextParam("New 2")},
        {"IDParam", TextParam("n2")},
        {"DateParam", TextParam("03/05/2025")}},
       1,
       "select ID, Password, AssignDate from Passwords where Description = 'New 2'",
       {{"n2", "<null>", "03/05/2025"}}},
      {"BulkPasswordOnly",
       "Insert into Passwords (GroupID,Description,Password,AssignDate) VALUES (2, "
       ":DescParam,:PasswordParam,:DateParam)",
       {{"DescParam", TextParam("New 3")},
        {"PasswordParam", TextParam("p3")},
        {"DateParam", DateValue{MakeDate(2025, 3, 5)}}},
       1,
       "select ID, Password from Passwords where Description = 'New 3'",
       {{"<null>", "p3"}}},
      {"BulkNeither",
       "Insert into Passwords (GroupID,Description,AssignDate) VALUES (2, :DescParam,:DateParam)",
       {{"DescParam", TextParam("New 4")}, {"DateParam", DateValue{MakeDate(2025, 3, 5)}}},
       1,
       "select PasswordID from Passwords where Description = 'New 4'",
       {{"6"}}},
      {"BulkHistory",
       "INSERT INTO History ( GroupID,PasswordID,DateChange,FieldName,OldValue,NewValue) VALUES "
       "(2,:paramPID,:DateParam,:ParamField,:ParamOld,:ParamNew)",
       {{"ParamPID", TextParam("3")},
        {"DateParam", TextParam("03/05/2025 02:30:15 PM")},
        {"ParamField", TextParam("Description")},
        {"ParamOld", TextParam("")},
        {"ParamNew", TextParam("Bank of Example")}},
       1,
       "select PasswordID, DateChange from History where HistoryID = 5",
       {{"3", "03/05/2025 14:30:15"}}},
      {"ImportRootGroup",
       "Insert into Groups (Name,Parent) VALUES (:paramName,0)",
       {{"paramName", TextParam("Imported")}},
       1,
       "select GroupID, Name, Parent from Groups where GroupID = 4",
       {{"4", "Imported", "0"}}},
      {"ImportGroupUnderRoot",
       "Insert into Groups (Name,Parent) VALUES (:paramName,:paramgidroot)",
       {{"paramName", TextParam("Sub")}, {"paramgidroot", int64_t{1}}},
       1,
       "select Name, Parent from Groups where GroupID = 4",
       {{"Sub", "1"}}},
      {"ImportNestedGroup",
       "Insert into Groups (Name,Parent) VALUES (:paramName,:paramParentID)",
       {{"paramName", TextParam("Deeper")}, {"paramParentID", int64_t{3}}},
       1,
       "select Name, Parent from Groups where GroupID = 4",
       {{"Deeper", "3"}}},
      {"ImportAccount",
       "Insert into Passwords "
       "(GroupID,Description,ID,ID2,Password,AssignDate,ExpireDate,URL,URL2,Notes,"
       "Email) VALUES "
       "(:pGroupID,:pDescription,:pID,:pID2,:pPassword,:pAssignDate,:pExpireDate,:pURL,"
       ":pURL2,:pNotes,:pEmail)",
       {{"pGroupID", TextParam("3")},
        {"pDescription", TextParam("Imported account")},
        {"pID", TextParam("")},
        {"pID2", TextParam("")},
        {"pPassword", TextParam("pw")},
        {"pAssignDate", DateValue{MakeDate(2024, 12, 31)}},
        {"pExpireDate", TextParam("")},
        {"pURL", TextParam("")},
        {"pURL2", TextParam("")},
        {"pNotes", TextParam("")},
        {"pEmail", TextParam("")}},
       1,
       "select GroupID, ID, AssignDate, ExpireDate from Passwords where PasswordID = 6",
       {{"3", "", "12/31/2024", "<null>"}}},
      {"ImportHistory",
       "Insert into History (GroupID,PasswordID,DateChange,FieldName,OldValue,NewValue) VALUES "
       "(:pGroupID,:pPasswordID,:pDateChange,:pFieldName,:pOldValue,:pNewValue)",
       {{"pGroupID", int64_t{3}},
        {"pPasswordID", int64_t{4}},
        {"pDateChange", DateValue{MakeDate(2024, 5, 6)}},
        {"pFieldName", TextParam("ID")},
        {"pOldValue", TextParam("")},
        {"pNewValue", TextParam("cu")}},
       1,
       "select GroupID, PasswordID, DateChange from History where HistoryID = 5",
       {{"3", "4", "05/06/2024"}}},
  };
}

// Lets googletest show the case's name in messages. It must stay in the namespace of the type,
// where the lookup finds it.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// Passes on only the date of the local clock, so the result is midnight, a whole number. Offsets
// such as today + 3 then stay whole days and print without a time.
double Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return MakeDate(now.wYear, now.wMonth, now.wDay);
}

// Returns the OLE date of a day at midnight: a count of days whose fraction is the time. 15
// January 2024 gives 45306, and adding 0.5 makes it noon. Callers must pass real calendar dates,
// because a failed conversion isn't reported.
double MakeDate(int year, int month, int day) {
  // Clearing the struct sets the hours, minutes and seconds to 0, which keeps the result a whole
  // number.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  double value = 0;
  SystemTimeToVariantTime(&st, &value);
  return value;
}

// Writes a date the way the engine shows it with month-day-year and a slash, so expected rows can
// be compared as text. 45306 becomes 01/15/2024, and 45306.75 becomes 01/15/2024 18:00:00.
std::string DateText(double date) {
  SYSTEMTIME st{};
  VariantTimeToSystemTime(date, &st);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", st.wMonth, st.wDay, st.wYear);
  // The date part is copied out first because the buffer is used again for the time.
  std::string text = buffer;
  // The engine leaves out the time at exactly midnight, so the text must do the same.
  if (st.wHour || st.wMinute || st.wSecond) {
    std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
    text += buffer;
  }
  return text;
}
