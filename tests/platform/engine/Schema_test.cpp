// Tables made with the DAO type codes, read back, and the rules they keep:
// sizes, zero-length texts, required fields, keys, relations with cascades.
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace {

// The rows of a list cursor that open() makes.
template <class Open>
Result List(Open open) {
  // The cursor starts null, and the lambda passed in fills it through the pointer, so one helper
  // serves the field, index, relation and table lists.
  hOdaCur cursor = nullptr;
  // EXPECT is used here because the ASSERT macros return without a value and so compile only in
  // functions returning void.
  EXPECT_EQ(open(&cursor), ODA_OK) << LastError();
  Result result = ReadCursor(cursor);
  // The rows are in result by now, so the cursor can be closed before they are returned.
  Oda().OdaCloseCursor(cursor);
  return result;
}

// The table name is found without regard to case: the tests ask for both "passwords" and
// "Passwords" and get the same table.
Result Fields(hOdaDb db, const char* table) {
  return List([&](hOdaCur* c) { return Oda().OdaOpenFieldList(db, table, c); });
}

TEST_F(StoreTest, ReadsTheFieldsBack) {
  Result fields = Fields(db_.get(), "passwords");
  EXPECT_EQ(fields.names, (std::vector<std::string>{"Name", "Type", "Size", "Attributes",
                                                    "Required", "AllowZeroLength"}));
  // The schema gives size 0 for longs, dates and the memo, and they read back as 4, 8 and 0.
  // PasswordID is the one auto-increment field of the table, which is why it alone has 16 under
  // Attributes. Rows come in the order in which the fields were declared.
  EXPECT_EQ(fields.rows, (Rows{{"GroupID", "4", "4", "0", "False", "False"},
                               {"PasswordID", "4", "4", "16", "False", "False"},
                               {"Description", "10", "255", "0", "False", "False"},
                               {"ID", "10", "255", "0", "False", "True"},
                               {"Password", "10", "255", "0", "False", "True"},
                               {"ExpireDate", "8", "8", "0", "False", "False"},
                               {"AssignDate", "8", "8", "0", "False", "False"},
                               {"URL", "10", "255", "0", "False", "True"},
                               {"Notes", "12", "0", "0", "False", "True"},
                               {"Email", "10", "255", "0", "False", "True"},
                               {"Url2", "10", "255", "0", "False", "True"},
                               {"ID2", "10", "255", "0", "False", "True"}}));
  // The nine types in declared order: 10 is ODA_TEXT, 1 is ODA_BOOLEAN and 4 is ODA_LONG.
  EXPECT_EQ(Fields(db_.get(), "Options").Column("Type"),
            (std::vector<std::string>{"10", "10", "1", "4", "4", "4", "4", "1", "4"}));
}

TEST_F(StoreTest, ReadsTheIndexesAndRelationsBack) {
  Result indexes =
      List([&](hOdaCur* c) { return Oda().OdaOpenIndexList(db_.get(), "Passwords", c); });
  // PrimaryKey is created with the primary and required flags only, yet it must list as unique
  // too, since a primary key implies it. The other two indexes carry just the required flag. The
  // last column stays False because the key fields are numbers; a text key reads True there.
  EXPECT_EQ(
      indexes.rows,
      (Rows{{"PrimaryKey", "GroupID;PasswordID", "True", "True", "True", "False", "False", "False"},
            {"GroupKey", "GroupID", "False", "False", "True", "False", "False", "False"},
            {"PasswordKey", "PasswordID", "False", "False", "True", "False", "False", "False"}}));
  Result relations = List([&](hOdaCur* c) { return Oda().OdaOpenRelationList(db_.get(), c); });
  EXPECT_EQ(relations.names, (std::vector<std::string>{"Name", "Table", "ForeignTable", "Fields",
                                                       "ForeignFields", "Attributes"}));
  // Both relations are created with the update and delete cascade flags, and 4352 is how that pair
  // reads back. A two-field key is one text with the names joined by a semicolon, in the same
  // order on both sides.
  EXPECT_EQ(relations.rows,
            (Rows{{"GroupsPassword", "Groups", "Passwords", "GroupID", "GroupID", "4352"},
                  {"PasswordHistory", "Passwords", "History", "GroupID;PasswordID",
                   "GroupID;PasswordID", "4352"}}));
}

TEST_F(StoreTest, ListsUserTablesOnlyUnlessAsked) {
  // The list comes back sorted by name, not in creation order: Options is created first but stands
  // third.
  EXPECT_EQ(
      List([&](hOdaCur* c) { return Oda().OdaOpenTableList(db_.get(), 0, c); }).Column("Name"),
      (std::vector<std::string>{"Groups", "History", "Options", "Passwords"}));
  // The flag adds system tables to the list instead of replacing the user tables, hence more than
  // four names.
  std::vector<std::string> all = List([&](hOdaCur* c) {
                                   return Oda().OdaOpenTableList(db_.get(), ODA_TL_SYSTEM, c);
                                 }).Column("Name");
  EXPECT_NE(std::find(all.begin(), all.end(), "__oda_meta"), all.end());
  EXPECT_GT(all.size(), 4u);
}

// One statement and the result code it must give. The name becomes part of the test's name, so it
// must be unique among the cases and use only letters, digits and underscores.
struct RuleCase {
  const char* name;
  std::string sql;
  OdaResult code;
};

// googletest finds this overload through the type's namespace and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// Each case is a test of its own and so gets its own copy of the database. Statements that
// succeed, such as the inserts expecting ODA_OK, can't disturb the other cases.
class Rules : public StoreTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Rules, AreEnforced) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(TryExec(db_.get(), c.sql), c.code) << c.sql << "\n" << LastError();
}

// Each refused statement is meant to break one rule only, so that the code names the rule.
// DuplicatePrimaryIndex, for example, uses the existing account (1, 1), which leaves the taken
// HistoryID 1 as the sole reason to fail. Keep this in mind when the fixture's rows change.
std::vector<RuleCase> RuleCases() {
  // Groups.Name holds 50 characters, so these two texts sit on either side of the limit.
  std::string name50(50, 'n'), name51(51, 'n');
  // Some cases depend on the stored rows. HistoryOfNoAccount fails because account 3 belongs to
  // group 2, so the pair (1, 3) has no match although both numbers exist. RequiredIndexField
  // leaves out GroupID, whose field isn't marked required; its indexes are. An impossible date is
  // a type mismatch when it comes as text, but a syntax error when it is a # literal.
  return {
      {"TextAtItsSize", "insert into Groups (Name, Parent) values ('" + name50 + "', 0)", ODA_OK},
      {"TextOverItsSize", "insert into Groups (Name, Parent) values ('" + name51 + "', 0)",
       ODA_ERR_TOO_LONG},
      {"TextOverItsSizeByUpdate", "update Groups set Name = '" + name51 + "' where GroupID = 1",
       ODA_ERR_TOO_LONG},
      {"ZeroLengthRefused", "insert into Passwords (GroupID, Description) values (1, '')",
       ODA_ERR_ZERO_LENGTH},
      {"ZeroLengthAllowed", "insert into Passwords (GroupID, Description, ID) values (1, 'x', '')",
       ODA_OK},
      {"RequiredIndexField", "insert into Passwords (Description) values ('x')", ODA_ERR_REQUIRED},
      {"RelatedRecordMissing", "insert into Passwords (GroupID, Description) values (99, 'x')",
       ODA_ERR_MASTER_MISSING},
      {"RelatedRecordMissingByUpdate", "update Passwords set GroupID = 99 where PasswordID = 1",
       ODA_ERR_MASTER_MISSING},
      {"HistoryOfNoAccount",
       "insert into History (GroupID, PasswordID, FieldName) values (1, 3, 'ID')",
       ODA_ERR_MASTER_MISSING},
      {"TextInALongField", "update Groups set Parent = 'top' where GroupID = 1",
       ODA_ERR_TYPE_MISMATCH},
      {"NumberTextInALongField", "update Groups set Parent = '1' where GroupID = 3", ODA_OK},
      {"NotADate", "update Passwords set ExpireDate = 'soon' where PasswordID = 1",
       ODA_ERR_TYPE_MISMATCH},
      {"AnImpossibleDate", "update Passwords set ExpireDate = '02/30/2024' where PasswordID = 1",
       ODA_ERR_TYPE_MISMATCH},
      {"DuplicateKey", "insert into Groups (GroupID, Name, Parent) values (1, 'again', 0)",
       ODA_ERR_KEY_VIOLATION},
      {"DuplicatePrimaryIndex",
       "insert into History (HistoryID, GroupID, PasswordID) values (1, 1, 1)",
       ODA_ERR_KEY_VIOLATION},
      {"UnknownTable", "select * from Nothing", ODA_ERR_SQL},
      {"TwoStatements", "delete from History; delete from Groups", ODA_ERR_SQL},
      {"NotAQuery", "create table t (a int)", ODA_ERR_NOT_SUPPORTED},
      {"UnterminatedText", "select * from Groups where Name = 'x", ODA_ERR_SQL},
      {"BadDateLiteral", "select * from Passwords where ExpireDate = #13/45/2024#", ODA_ERR_SQL},
      {"MissingParameter", "select * from Groups where GroupID = :id", ODA_ERR_PARAM_NOT_SET},
  };
}

INSTANTIATE_TEST_SUITE_P(Store, Rules, ::testing::ValuesIn(RuleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ChangedKeysCascadeToRelatedRecords) {
  // The count covers the one Groups row named by the statement, not the related rows that changed
  // with it.
  EXPECT_EQ(Exec(db_.get(), "update Groups set GroupID = 10 where GroupID = 1"), 1u);
  EXPECT_EQ(
      Query(db_.get(), "select PasswordID from Passwords where GroupID = 10 order by PasswordID")
          .rows,
      (Rows{{"1"}, {"2"}}));
  // History has no relation to Groups. Its three rows follow in a second step: the group's new
  // number changes Passwords.GroupID, which is part of the key that History refers to.
  EXPECT_EQ(Query(db_.get(), "select count(*) AS n from History where GroupID = 10").rows,
            (Rows{{"3"}}));
}

TEST_F(StoreTest, RelationsWithoutCascadeRestrict) {
  // The members run name, type, flags, size, attributes, so Code is a text of 10 characters
  // without flags.
  OdaFieldDef fields[] = {{"Code", ODA_TEXT, 0, 10, 0}, {"GroupID", ODA_LONG, 0, 0, 0}};
  ASSERT_EQ(Oda().OdaCreateTable(db_.get(), "Tags", 2, fields), ODA_OK) << LastError();
  // The attributes are 0, so neither cascade flag is set and a group in use by a tag can be
  // neither deleted nor renumbered.
  OdaRelationDef relation{"GroupTags", "Groups", "Tags", "GroupID", "GroupID", 0};
  ASSERT_EQ(Oda().OdaCreateRelation(db_.get(), &relation), ODA_OK) << LastError();
  Exec(db_.get(), "insert into Tags (Code, GroupID) values ('t', 2)");
  EXPECT_EQ(TryExec(db_.get(), "delete from Groups where GroupID = 2"), ODA_ERR_DETAIL_EXISTS);
  EXPECT_EQ(TryExec(db_.get(), "update Groups set GroupID = 20 where GroupID = 2"),
            ODA_ERR_DETAIL_EXISTS);
  // No tag refers to group 1. Its two accounts don't stop the delete either, because the relation
  // to Passwords cascades.
  EXPECT_EQ(TryExec(db_.get(), "delete from Groups where GroupID = 1"), ODA_OK);
  OdaRelationDef again{"GroupTags", "Groups", "Tags", "GroupID", "GroupID", 0};
  EXPECT_EQ(Oda().OdaCreateRelation(db_.get(), &again), ODA_ERR_ALREADY_EXISTS);
  // Groups.Name has no unique index, and the master side of a relation must identify a single row.
  OdaRelationDef notUnique{"ByName", "Groups", "Tags", "Name", "Code", 0};
  EXPECT_EQ(Oda().OdaCreateRelation(db_.get(), &notUnique), ODA_ERR_INVALID_PARAMETER);
}

// The retyping of older databases: add a temporary field, copy, delete the
// old one, give the new one the old name; then drop an index and its field.
TEST_F(StoreTest, FieldsCanBeAddedDeletedAndRenamed) {
  hOdaDb db = db_.get();
  OdaFieldDef legacy{"KeySequence", ODA_LONG, 0, 0, 0};
  ASSERT_EQ(Oda().OdaAddField(db, "Passwords", &legacy), ODA_OK) << LastError();
  OdaIndexDef sequence{"KeySequence", "KeySequence", 0};
  ASSERT_EQ(Oda().OdaCreateIndex(db, "Passwords", &sequence), ODA_OK) << LastError();
  OdaFieldDef temp{"URLTemp", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 255, 0};
  ASSERT_EQ(Oda().OdaAddField(db, "Passwords", &temp), ODA_OK) << LastError();
  // The copy has to come before the delete, which takes the old field's texts with it.
  Exec(db, "update Passwords set URLTemp = URL");
  ASSERT_EQ(Oda().OdaDeleteField(db, "Passwords", "URL"), ODA_OK) << LastError();
  ASSERT_EQ(Oda().OdaRenameField(db, "Passwords", "URLTemp", "URL"), ODA_OK) << LastError();
  // The index of the same name still uses the field, so the delete is refused until that index is
  // gone.
  EXPECT_EQ(Oda().OdaDeleteField(db, "Passwords", "KeySequence"), ODA_ERR_INVALID_PARAMETER);
  ASSERT_EQ(Oda().OdaDeleteIndex(db, "Passwords", "KeySequence"), ODA_OK) << LastError();
  ASSERT_EQ(Oda().OdaDeleteField(db, "Passwords", "KeySequence"), ODA_OK) << LastError();
  Result fields = Fields(db, "Passwords");
  // Two fields were added and two deleted, so the count is back at 12. The new URL stands last, as
  // added fields go to the end of the table.
  ASSERT_EQ(fields.rows.size(), 12u);
  EXPECT_EQ(fields.rows.back(),
            (std::vector<std::string>{"URL", "10", "255", "0", "False", "True"}));
  EXPECT_EQ(Query(db, "select URL from Passwords where PasswordID = 1").rows,
            (Rows{{"http://mail.example.com"}}));
  // The rules follow the renamed field and the others survive the changes.
  EXPECT_EQ(TryExec(db, "update Passwords set URL = '" + std::string(256, 'u') + "'"),
            ODA_ERR_TOO_LONG);
  // Group 99 doesn't exist; the refusal shows that the relation to Groups outlived the field
  // changes.
  EXPECT_EQ(TryExec(db, "insert into Passwords (GroupID, Description) values (99, 'x')"),
            ODA_ERR_MASTER_MISSING);
  // GroupID is part of indexes and of both relations, so it can't be dropped.
  EXPECT_EQ(Oda().OdaDeleteField(db, "Passwords", "GroupID"), ODA_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Oda().OdaRenameField(db, "Passwords", "ID", "Email"), ODA_ERR_ALREADY_EXISTS);
  EXPECT_EQ(Oda().OdaDeleteIndex(db, "Passwords", "Nothing"), ODA_ERR_NO_SUCH_OBJECT);
  // An auto-increment field is accepted when a table is created, but not when added to an existing
  // one.
  OdaFieldDef counter{"Counter", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT};
  EXPECT_EQ(Oda().OdaAddField(db, "Passwords", &counter), ODA_ERR_NOT_SUPPORTED);
}

TEST_F(StoreTest, CreatingTablesAndIndexesChecksTheirDefinitions) {
  hOdaDb db = db_.get();
  OdaFieldDef one{"A", ODA_LONG, 0, 0, 0};
  // Table names are compared without regard to case, so "groups" collides with Groups.
  EXPECT_EQ(Oda().OdaCreateTable(db, "groups", 1, &one), ODA_ERR_ALREADY_EXISTS);
  OdaFieldDef twoAuto[] = {{"A", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT},
                           {"B", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT}};
  EXPECT_EQ(Oda().OdaCreateTable(db, "T", 2, twoAuto), ODA_ERR_INVALID_PARAMETER);
  // The 300 is the size; the schema's longest texts are 255.
  OdaFieldDef longText{"A", ODA_TEXT, 0, 300, 0};
  EXPECT_EQ(Oda().OdaCreateTable(db, "T", 1, &longText), ODA_ERR_INVALID_PARAMETER);
  OdaFieldDef badType{"A", 99, 0, 0, 0};
  EXPECT_EQ(Oda().OdaCreateTable(db, "T", 1, &badType), ODA_ERR_INVALID_PARAMETER);
  OdaFieldDef required{"A", ODA_TEXT, ODA_FF_REQUIRED, 0, 0};
  // This also shows that the three refused definitions left no table T behind, or the name would
  // be taken.
  ASSERT_EQ(Oda().OdaCreateTable(db, "T", 1, &required), ODA_OK) << LastError();
  // A text field given size 0 gets 50 characters.
  EXPECT_EQ(Fields(db, "T").rows, (Rows{{"A", "10", "50", "0", "True", "False"}}));
  EXPECT_EQ(TryExec(db, "insert into T (A) values (null)"), ODA_ERR_REQUIRED);
  Exec(db, "insert into T (A) values ('dup')");
  Exec(db, "insert into T (A) values ('DUP')");
  OdaIndexDef unique{"ByA", "A", ODA_IX_UNIQUE};
  EXPECT_EQ(Oda().OdaCreateIndex(db, "T", &unique),
            ODA_ERR_KEY_VIOLATION);  // case-insensitive keys
  OdaIndexDef missing{"ByB", "B", 0};
  EXPECT_EQ(Oda().OdaCreateIndex(db, "T", &missing), ODA_ERR_NO_SUCH_OBJECT);
  // Groups already has its primary index, and a table takes only one.
  OdaIndexDef second{"Second", "Name", ODA_IX_PRIMARY};
  EXPECT_EQ(Oda().OdaCreateIndex(db, "Groups", &second), ODA_ERR_ALREADY_EXISTS);
}

TEST_F(StoreTest, ADescendingIndexIsKeptAndListed) {
  hOdaDb db = db_.get();
  OdaIndexDef byName{"ByNameDown", "Name", ODA_IX_DESCENDING | ODA_IX_UNIQUE};
  ASSERT_EQ(Oda().OdaCreateIndex(db, "Groups", &byName), ODA_OK) << LastError();
  OdaIndexDef byParent{"ByParent", "Parent", 0};
  ASSERT_EQ(Oda().OdaCreateIndex(db, "Groups", &byParent), ODA_OK) << LastError();
  Result indexes = List([&](hOdaCur* c) { return Oda().OdaOpenIndexList(db, "Groups", c); });
  EXPECT_EQ(indexes.names.at(6), "Descending");
  EXPECT_EQ(indexes.names.at(7), "CaseInsensitive");
  // Row 0 is the primary index from the schema; the two new ones follow in creation order.
  ASSERT_EQ(indexes.rows.size(), 3u);
  // Name, Fields, Primary, Unique, Required, IgnoreNulls, Descending, CaseInsensitive.
  EXPECT_EQ(indexes.rows[1], (std::vector<std::string>{"ByNameDown", "Name", "False", "True",
                                                       "False", "False", "True", "True"}));
  EXPECT_EQ(indexes.rows[2], (std::vector<std::string>{"ByParent", "Parent", "False", "False",
                                                       "False", "False", "False", "False"}));
  // The statement would give all three groups the same name.
  EXPECT_EQ(TryExec(db, "update Groups set Name = 'x'"), ODA_ERR_KEY_VIOLATION);  // still unique
}

TEST_F(StoreTest, DateTextsFollowTheDateSettings) {
  hOdaDb db = db_.get();
  const char* update = "update Passwords set ExpireDate = :d where PasswordID = 1";
  const char* read = "select ExpireDate from Passwords where PasswordID = 1";
  // Under day-month-year the text means 3 May. The value is stored as a date, so the next setting
  // shows the same day as 05/03/2025.
  ASSERT_EQ(Oda().OdaSetDateSettings(db, ODA_DATE_DMY, '.'), ODA_OK);
  Exec(db, update, {{"d", std::string("03.05.2025")}});
  EXPECT_EQ(Query(db, read).rows, (Rows{{"03.05.2025"}}));
  ASSERT_EQ(Oda().OdaSetDateSettings(db, ODA_DATE_MDY, '/'), ODA_OK);
  EXPECT_EQ(Query(db, read).rows, (Rows{{"05/03/2025"}}));
  // A year-first text with dashes is read even while the setting is month-day-year, and 6:05 pm
  // becomes 18:05.
  Exec(db, update, {{"d", std::string("2025-12-24 6:05 pm")}});
  EXPECT_EQ(Query(db, read).rows, (Rows{{"12/24/2025 18:05:00"}}));
  ASSERT_EQ(Oda().OdaSetDateSettings(db, ODA_DATE_YMD, '/'), ODA_OK);
  // Two-digit years and single digits are accepted on input: 25/1/2 is 2 January 2025.
  Exec(db, update, {{"d", std::string("25/1/2")}});
  EXPECT_EQ(Query(db, read).rows, (Rows{{"2025/01/02"}}));
  // An empty text clears a date field to null rather than failing as a mismatch.
  Exec(db, update, {{"d", std::string("")}});
  EXPECT_EQ(Query(db, read).rows, (Rows{{"<null>"}}));
  EXPECT_EQ(Oda().OdaSetDateSettings(db, 5, '/'), ODA_ERR_INVALID_PARAMETER);
}

TEST_F(StoreTest, DatesCompareAndSortAsDates) {
  // Texts of another order were turned into dates when stored.
  Exec(db_.get(), "update Passwords set ExpireDate = '12/31/1999' where PasswordID = 4");
  // As texts, 01/02/2000 would sort before 12/31/1999; as dates account 4 comes first.
  Exec(db_.get(), "update Passwords set ExpireDate = '1/2/2000' where PasswordID = 2");
  EXPECT_EQ(
      Query(db_.get(),
            "select PasswordID from Passwords where ExpireDate < #1/1/2001# order by ExpireDate")
          .rows,
      (Rows{{"4"}, {"2"}}));
  // DateDiff counts the boundaries crossed, not full periods: two days after 12/31/1999 already
  // give one month and one year.
  EXPECT_EQ(Query(db_.get(),
                  "select DateDiff('d', #12/31/1999#, ExpireDate) AS d, DateDiff('m', "
                  "#12/31/1999#, ExpireDate) AS m, DateDiff('yyyy', #12/31/1999#, ExpireDate) AS y "
                  "from Passwords where PasswordID = 2")
                .rows,
            (Rows{{"2", "1", "1"}}));
}

}  // namespace
