// Cursors: field descriptions, positioning, reading with conversions, and
// the live results that insert, post and delete through to their table.
#include <gtest/gtest.h>

#include <limits>

#include "StoreFixture.h"

namespace {

// Holds at most one statement and one cursor for a test. Both start as null and are released in
// TearDown, so a test that opens further handles has to release those itself.
class CursorTest : public StoreTest {
 protected:
  // The null checks matter because a test may fill only one handle: a table opened through
  // OdaOpenTable has a cursor but no statement.
  void TearDown() override {
    if (cursor_) Oda().OdaCloseCursor(cursor_);
    if (stmt_) Oda().OdaFreeStatement(stmt_);
  }

  // Opens sql (live when asked) as the test's cursor.
  void Open(const std::string& sql, bool live, const Params& params = {}) {
    // Call Open once per test: a second call would overwrite both handles, and TearDown releases
    // only the last pair. The ASSERT macros need a void function, so the handles come back through
    // the fields.
    ASSERT_EQ(Oda().OdaPrepare(db_.get(), sql.c_str(), &stmt_), ODA_OK) << LastError();
    BindParams(stmt_, params);
    // The flag only asks for a live result. Whether the cursor got one shows in Info().live, which
    // is 0 for a join even when live was requested.
    ASSERT_EQ(Oda().OdaExecute(stmt_, live ? ODA_EXEC_LIVE : 0, &cursor_, nullptr), ODA_OK)
        << LastError();
  }

  // Takes a new snapshot at each call, so tests call it again after a step that moves or changes
  // records. A failure is reported with EXPECT, since ASSERT cannot be used in a function that
  // returns a value.
  OdaCursorInfo Info() {
    OdaCursorInfo info{};
    EXPECT_EQ(Oda().OdaGetCursorInfo(cursor_, &info), ODA_OK);
    return info;
  }

  uint16_t Field(const char* name) {
    uint16_t index = 0;
    EXPECT_EQ(Oda().OdaGetFieldIndex(cursor_, name, &index), ODA_OK) << name;
    return index;
  }

  // The length travels with the text, so no terminator is counted. The result is handed back
  // unchecked so that tests can expect refusals too, such as a type mismatch.
  OdaResult SetText(const char* field, const std::string& text) {
    return Oda().OdaSetField(cursor_, Field(field), ODA_VAL_TEXT, text.data(),
                             static_cast<uint32_t>(text.size()));
  }

  OdaResult SetInt(const char* field, int64_t value) {
    return Oda().OdaSetField(cursor_, Field(field), ODA_VAL_INT, &value, sizeof value);
  }

  // A null field reads as "<null>" and a failed read as "<error ...>", so a comparison that fails
  // shows the reason in its output.
  std::string Text(const char* field) { return CellText(cursor_, Field(field)); }

  hOdaStmt stmt_ = nullptr;
  hOdaCur cursor_ = nullptr;
};

// Field indexes are looked up by name, so the expected table need not follow the column order.
// Only six of the twelve fields are compared.
TEST_F(CursorTest, DescribesTheFieldsOfALiveResult) {
  Open("select * from passwords order by Description asc", true);
  OdaCursorInfo info = Info();
  EXPECT_EQ(info.live, 1);
  EXPECT_EQ(info.fieldCount, 12);
  EXPECT_EQ(info.recordCount, 5u);
  // A result with records opens already positioned on the first one.
  EXPECT_EQ(info.recordIndex, 0);
  // The query says "passwords"; the description gives the table's own spelling.
  EXPECT_STREQ(info.tableName, "Passwords");
  struct Expected {
    const char* name;
    uint16_t type;
    uint32_t size;
    uint16_t flags;
  } expected[] = {{"GroupID", ODA_LONG, 4, 0},
                  {"PasswordID", ODA_LONG, 4, ODA_FF_AUTOINCREMENT | ODA_FF_READONLY},
                  {"Description", ODA_TEXT, 255, 0},
                  {"ID", ODA_TEXT, 255, ODA_FF_ALLOWZEROLENGTH},
                  {"ExpireDate", ODA_DATE, 8, 0},
                  {"Notes", ODA_MEMO, 0, ODA_FF_ALLOWZEROLENGTH}};
  for (const Expected& e : expected) {
    OdaFieldDesc desc{};
    ASSERT_EQ(Oda().OdaGetFieldDesc(cursor_, Field(e.name), &desc), ODA_OK);
    EXPECT_STREQ(desc.name, e.name);
    EXPECT_STREQ(desc.tableName, "Passwords");
    EXPECT_EQ(desc.type, e.type) << e.name;
    EXPECT_EQ(desc.size, e.size) << e.name;
    // Flags are compared whole, so an extra flag fails as surely as a missing one.
    EXPECT_EQ(desc.flags, e.flags) << e.name;
  }
  OdaFieldDesc desc;
  // With 12 fields the valid indexes run from 0 to 11, so 12 is the first one outside.
  EXPECT_EQ(Oda().OdaGetFieldDesc(cursor_, 12, &desc), ODA_ERR_INVALID_PARAMETER);
  uint16_t index;
  EXPECT_EQ(Oda().OdaGetFieldIndex(cursor_, "Nothing", &index), ODA_ERR_NO_SUCH_OBJECT);
}

// The WHERE clause matches no record, so names and types have to be right without a single row to
// derive them from. Both GroupID columns keep their table prefix to stay distinct, and the two
// unnamed expressions are numbered in order of appearance, Expr1000 and Expr1001.
TEST_F(CursorTest, ResultsOfJoinsAndExpressionsAreReadOnlyWithTypes) {
  Open(
      "SELECT Groups.GroupID, Passwords.GroupID, DateDiff('D',Now(),[ExpireDate]) AS Remaining, "
      "count(*), Now() FROM Groups INNER JOIN Passwords ON Groups.GroupID = Passwords.GroupID "
      "WHERE Passwords.PasswordID = 0 GROUP BY Groups.GroupID, Passwords.GroupID, ExpireDate",
      true);
  OdaCursorInfo info = Info();
  EXPECT_EQ(info.live, 0);
  EXPECT_EQ(info.recordCount, 0u);
  // An empty result has no current record, which is shown as index -1. For the same reason the
  // read at the end of this test answers with ODA_ERR_EOF.
  EXPECT_EQ(info.recordIndex, -1);
  const char* names[] = {"Groups.GroupID", "Passwords.GroupID", "Remaining", "Expr1000",
                         "Expr1001"};
  uint16_t types[] = {ODA_LONG, ODA_LONG, ODA_LONG, ODA_LONG, ODA_DATE};
  for (uint16_t i = 0; i < 5; ++i) {
    OdaFieldDesc desc{};
    ASSERT_EQ(Oda().OdaGetFieldDesc(cursor_, i, &desc), ODA_OK);
    EXPECT_STREQ(desc.name, names[i]);
    EXPECT_EQ(desc.type, types[i]) << names[i];
    EXPECT_TRUE(desc.flags & ODA_FF_READONLY);
  }
  EXPECT_EQ(Oda().OdaBeginInsert(cursor_, ODA_APPEND), ODA_ERR_READ_ONLY);
  char value[8];
  EXPECT_EQ(Oda().OdaGetField(cursor_, 0, ODA_VAL_TEXT, value, sizeof value, nullptr, nullptr),
            ODA_ERR_EOF);
}

// This join does return rows (Gmail belongs to Email Accounts), so the refused edit comes from the
// result being read-only and not from a lack of records.
TEST_F(CursorTest, ARequestedLiveResultOfAJoinIsReadOnly) {
  Open(
      "SELECT Groups.Name, Passwords.Description FROM Groups INNER JOIN Passwords ON "
      "Groups.GroupID = Passwords.GroupID",
      true);
  EXPECT_EQ(Info().live, 0);
  EXPECT_EQ(Oda().OdaBeginEdit(cursor_), ODA_ERR_READ_ONLY);
}

TEST_F(CursorTest, AppendsThroughALiveResult) {
  // No group has the number -1, so the query gives an empty but live result to append to. The
  // filter is not applied again at post: the new record has GroupID 2 and still counts as the
  // cursor's one record.
  Open("Select * from Passwords where GroupID = -1", true);
  ASSERT_EQ(Info().recordCount, 0u);
  ASSERT_EQ(Oda().OdaBeginInsert(cursor_, ODA_APPEND), ODA_OK) << LastError();
  // editState is 2 during an insert, 1 during an edit and 0 when neither is open.
  EXPECT_EQ(Info().editState, 2);
  ASSERT_EQ(SetInt("GroupID", 2), ODA_OK) << LastError();
  ASSERT_EQ(SetText("Description", "Savings"), ODA_OK);
  // The text is converted to a date when it is set, month first: "03/05/2025" is 5 March, as the
  // comparison with MakeDate(2025, 3, 5) confirms.
  ASSERT_EQ(SetText("AssignDate", "03/05/2025"), ODA_OK) << LastError();
  EXPECT_EQ(Text("AssignDate"), "03/05/2025");  // the edit buffer holds the date
  // The two refused values do not end the insert; the post that follows still stores the fields
  // set before them.
  EXPECT_EQ(SetInt("PasswordID", 77), ODA_ERR_READ_ONLY);
  EXPECT_EQ(SetText("ExpireDate", "someday"), ODA_ERR_TYPE_MISMATCH);
  ASSERT_EQ(Oda().OdaPost(cursor_), ODA_OK) << LastError();
  OdaCursorInfo info = Info();
  EXPECT_EQ(info.editState, 0);
  EXPECT_EQ(info.recordCount, 1u);
  EXPECT_EQ(info.recordIndex, 0);
  // The store already has five passwords, so the automatic number is 6. After the post the cursor
  // can read it without a refresh.
  EXPECT_EQ(Text("PasswordID"), "6");
  // A separate query reads the table itself, which shows that the post reached it and not just the
  // cursor's own records.
  EXPECT_EQ(Query(db_.get(),
                  "select GroupID, Description, AssignDate from Passwords where PasswordID = 6")
                .rows,
            (Rows{{"2", "Savings", "03/05/2025"}}));
  double date = 0;
  uint32_t length = 0;
  ASSERT_EQ(Oda().OdaGetField(cursor_, Field("AssignDate"), ODA_VAL_DATE, &date, sizeof date,
                              &length, nullptr),
            ODA_OK);
  EXPECT_EQ(date, MakeDate(2025, 3, 5));
}

// The new record stays at the position it was inserted at, index 1, although "Archive" sorts
// before "Banking": posting does not apply the ORDER BY again.
TEST_F(CursorTest, InsertsAtAPositionAndEditsInPlace) {
  Open("select * from groups order by Name", true);
  ASSERT_EQ(Oda().OdaBeginInsert(cursor_, 1), ODA_OK);
  ASSERT_EQ(SetText("Name", "Archive"), ODA_OK);
  ASSERT_EQ(SetInt("Parent", 0), ODA_OK);
  ASSERT_EQ(Oda().OdaPost(cursor_), ODA_OK) << LastError();
  EXPECT_EQ(Info().recordIndex, 1);
  EXPECT_EQ(ReadCursor(cursor_).Column("Name"),
            (std::vector<std::string>{"Banking", "Archive", "Email Accounts", "Online Banking"}));
  // ReadCursor has left the cursor on the last record, so it must be positioned before the edit.
  // Index 2 is now "Email Accounts", pushed down one place by the insert.
  ASSERT_EQ(Oda().OdaSetRecord(cursor_, 2), ODA_OK);
  ASSERT_EQ(Oda().OdaBeginEdit(cursor_), ODA_OK);
  ASSERT_EQ(SetText("Name", "Mail"), ODA_OK);
  // The refused move leaves the edit open, so the post that follows still stores "Mail".
  EXPECT_EQ(Oda().OdaSetRecord(cursor_, 0), ODA_ERR_INVALID_PARAMETER);  // post or cancel first
  ASSERT_EQ(Oda().OdaPost(cursor_), ODA_OK) << LastError();
  EXPECT_EQ(Query(db_.get(), "select Name, Parent from Groups where GroupID = 1").rows,
            (Rows{{"Mail", "0"}}));
  // Three groups and the inserted one make four records, so index 3 is the last valid one.
  EXPECT_EQ(Oda().OdaSetRecord(cursor_, 4), ODA_ERR_EOF);
  EXPECT_EQ(Oda().OdaPost(cursor_), ODA_ERR_NOT_EDITING);
}

TEST_F(CursorTest, AFailedPostKeepsTheEditAndCancelDropsIt) {
  Open("select * from groups order by Name", true);
  ASSERT_EQ(Oda().OdaBeginEdit(cursor_), ODA_OK);
  // Setting 51 characters succeeds, because the length is checked only at the post. The edit then
  // stays open with state 1, leaving the choice to correct the value or cancel.
  ASSERT_EQ(SetText("Name", std::string(51, 'x')), ODA_OK);
  EXPECT_EQ(Oda().OdaPost(cursor_), ODA_ERR_TOO_LONG);
  EXPECT_EQ(Info().editState, 1);
  ASSERT_EQ(Oda().OdaCancel(cursor_), ODA_OK);
  // Cancelling brings back the stored value, and the record can be edited again at once.
  EXPECT_EQ(Text("Name"), "Banking");
  ASSERT_EQ(Oda().OdaBeginEdit(cursor_), ODA_OK);
  ASSERT_EQ(Oda().OdaSetField(cursor_, Field("Name"), ODA_VAL_NULL, nullptr, 0), ODA_OK);
  EXPECT_EQ(Oda().OdaPost(cursor_), ODA_OK);  // Name is not required
  EXPECT_EQ(Text("Name"), "<null>");
}

TEST_F(CursorTest, DeletesThroughALiveResult) {
  Open("select * from passwords order by Description asc", true);
  ASSERT_EQ(Oda().OdaSetRecord(cursor_, 3), ODA_OK);
  ASSERT_EQ(Text("Description"), "Gmail");
  ASSERT_EQ(Oda().OdaDelete(cursor_), ODA_OK) << LastError();
  // The record after the deleted one moves into its place: index 3 was "Gmail" and is now "Work
  // mail".
  EXPECT_EQ(Info().recordCount, 4u);
  EXPECT_EQ(Text("Description"), "Work mail");
  // Password 1 had three History records; deleting it through the cursor removes them as well.
  EXPECT_EQ(Query(db_.get(), "select count(*) AS n from History where PasswordID = 1").rows,
            (Rows{{"0"}}));
  // A record that went away meanwhile: a not-found code, and it leaves the cursor.
  Exec(db_.get(), "delete from Passwords where PasswordID = 2");
  OdaResult rc = Oda().OdaDelete(cursor_);
  EXPECT_EQ(rc, ODA_ERR_RECORD_NOT_FOUND);
  // Dropping the low byte leaves 0x22, so the test fixes the range of the code as well as the
  // named constant.
  EXPECT_EQ(rc >> 8, 0x22);
  EXPECT_EQ(Info().recordCount, 3u);
  // The record that went away was the last of four, so the cursor falls back to the new last one,
  // index 2.
  EXPECT_EQ(Info().recordIndex, 2);
}

// A bookmark belongs to a record, not to a position. "Credit Union" is marked at index 2, the
// insert at 0 pushes it to 3, and the mark still finds it there.
TEST_F(CursorTest, BookmarksFindTheirRecordsUntilDeleted) {
  Open("select * from passwords order by Description asc", true);
  ASSERT_EQ(Oda().OdaSetRecord(cursor_, 2), ODA_OK);
  int64_t mark = 0, other = 0;
  ASSERT_EQ(Oda().OdaGetBookmark(cursor_, &mark), ODA_OK);
  ASSERT_EQ(Oda().OdaSetRecord(cursor_, 0), ODA_OK);
  ASSERT_EQ(Oda().OdaGetBookmark(cursor_, &other), ODA_OK);
  EXPECT_NE(mark, other);
  ASSERT_EQ(Oda().OdaBeginInsert(cursor_, 0), ODA_OK);
  ASSERT_EQ(SetInt("GroupID", 1), ODA_OK);
  ASSERT_EQ(SetText("Description", "Aardvark"), ODA_OK);
  ASSERT_EQ(Oda().OdaPost(cursor_), ODA_OK);
  ASSERT_EQ(Oda().OdaGotoBookmark(cursor_, mark), ODA_OK);
  EXPECT_EQ(Info().recordIndex, 3);
  EXPECT_EQ(Text("Description"), "Credit Union");
  ASSERT_EQ(Oda().OdaDelete(cursor_), ODA_OK);
  EXPECT_EQ(Oda().OdaGotoBookmark(cursor_, mark), ODA_ERR_RECORD_NOT_FOUND);
  // Refreshing keeps the current record by its bookmark.
  ASSERT_EQ(Oda().OdaGotoBookmark(cursor_, other), ODA_OK);
  // The refresh runs the query again. "Aardvark" sorts first, so "Bank of Example", marked at
  // index 0, is current at index 1 afterwards.
  ASSERT_EQ(Oda().OdaRefresh(cursor_), ODA_OK);
  EXPECT_EQ(Text("Description"), "Bank of Example");
  EXPECT_EQ(Info().recordIndex, 1);
}

// The variables start with values the reads must not return, such as -1 for the flags, so a call
// that reports success but writes nothing is noticed.
TEST_F(CursorTest, ReadsFieldsInTheAskedType) {
  Open("select * from passwords where PasswordID = 1", false);
  int64_t n = 0;
  double d = 0;
  int32_t b = -1, isNull = -1;
  uint32_t length = 0;
  ASSERT_EQ(
      Oda().OdaGetField(cursor_, Field("GroupID"), ODA_VAL_INT, &n, sizeof n, &length, &isNull),
      ODA_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(isNull, 0);
  ASSERT_EQ(
      Oda().OdaGetField(cursor_, Field("AssignDate"), ODA_VAL_DATE, &d, sizeof d, nullptr, nullptr),
      ODA_OK);
  EXPECT_EQ(d, MakeDate(2024, 1, 15));
  ASSERT_EQ(
      Oda().OdaGetField(cursor_, Field("GroupID"), ODA_VAL_BOOL, &b, sizeof b, nullptr, nullptr),
      ODA_OK);
  // A number reads as a boolean of 0 or 1.
  EXPECT_EQ(b, 1);
  EXPECT_EQ(Oda().OdaGetField(cursor_, Field("ID"), ODA_VAL_INT, &n, sizeof n, nullptr, nullptr),
            ODA_ERR_TYPE_MISMATCH);
  // A null buffer of size 0 is accepted here, which lets a caller ask only whether the field is
  // null.
  ASSERT_EQ(Oda().OdaGetField(cursor_, Field("Url2"), ODA_VAL_TEXT, nullptr, 0, &length, &isNull),
            ODA_OK);
  EXPECT_EQ(isNull, 1);
  char small[4];
  // Four bytes hold three characters and the terminator, so "Gmail" arrives as "Gma". The length
  // still reports the full 5, which tells the caller how large a buffer to bring.
  EXPECT_EQ(Oda().OdaGetField(cursor_, Field("Description"), ODA_VAL_TEXT, small, sizeof small,
                              &length, nullptr),
            ODA_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 5u);
  EXPECT_STREQ(small, "Gma");
}

TEST_F(CursorTest, ReadsAndWritesBlobs) {
  Open("select * from passwords where PasswordID = 1", true);
  uint16_t notes = Field("Notes");
  char part[5] = {};
  uint32_t read = 0;
  // Offsets count from zero and the piece is not relied on to be terminated: the string is built
  // from the count in read.
  ASSERT_EQ(Oda().OdaGetBlob(cursor_, notes, 9, 4, part, &read), ODA_OK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(part, read), "mail");
  // Reading beyond the end is no error; it succeeds with zero bytes, which can end a loop that
  // reads in pieces.
  ASSERT_EQ(Oda().OdaGetBlob(cursor_, notes, 100, 4, part, &read), ODA_OK);
  EXPECT_EQ(read, 0u);
  ASSERT_EQ(Oda().OdaBeginEdit(cursor_), ODA_OK);
  ASSERT_EQ(Oda().OdaTruncateBlob(cursor_, notes, 0), ODA_OK);
  std::string text = "line one\r\nline two";
  // The first 10 bytes are "line one" and its line break; the second piece starts at offset 10
  // with the remaining 8. Both go into the open edit and reach the table at the post.
  ASSERT_EQ(Oda().OdaPutBlob(cursor_, notes, 0, 10, text.data()), ODA_OK);
  ASSERT_EQ(Oda().OdaPutBlob(cursor_, notes, 10, static_cast<uint32_t>(text.size() - 10),
                             text.data() + 10),
            ODA_OK);
  ASSERT_EQ(Oda().OdaPost(cursor_), ODA_OK) << LastError();
  EXPECT_EQ(Query(db_.get(), "select Notes from Passwords where PasswordID = 1").rows,
            (Rows{{text}}));
  ASSERT_EQ(Oda().OdaBeginEdit(cursor_), ODA_OK);
  // Truncating to a length other than zero keeps the beginning, here the first four bytes.
  ASSERT_EQ(Oda().OdaTruncateBlob(cursor_, notes, 4), ODA_OK);
  ASSERT_EQ(Oda().OdaPost(cursor_), ODA_OK);
  EXPECT_EQ(Text("Notes"), "line");
}

// Only Picture is set, as Key numbers itself. The table is opened by name without a statement, and
// "pictures" finds "Pictures" whatever the case.
TEST_F(CursorTest, BinaryFieldsKeepTheirBytes) {
  OdaFieldDef fields[] = {{"Key", ODA_LONG, 0, 0, ODA_ATTR_AUTOINCREMENT},
                          {"Picture", ODA_LONGBINARY, 0, 0, 0}};
  ASSERT_EQ(Oda().OdaCreateTable(db_.get(), "Pictures", 2, fields), ODA_OK) << LastError();
  ASSERT_EQ(Oda().OdaOpenTable(db_.get(), "pictures", &cursor_), ODA_OK) << LastError();
  EXPECT_EQ(Info().live, 1);
  // The explicit length 6 is needed because the first byte is zero, which would end an ordinary C
  // string at once.
  std::string bytes("\x00\x01\xFF\x80zz", 6);
  ASSERT_EQ(Oda().OdaBeginInsert(cursor_, ODA_APPEND), ODA_OK);
  ASSERT_EQ(Oda().OdaPutBlob(cursor_, Field("Picture"), 0, 6, bytes.data()), ODA_OK);
  ASSERT_EQ(Oda().OdaPost(cursor_), ODA_OK) << LastError();
  char back[8];
  uint32_t length = 0;
  ASSERT_EQ(Oda().OdaGetField(cursor_, Field("Picture"), ODA_VAL_BYTES, back, sizeof back, &length,
                              nullptr),
            ODA_OK);
  EXPECT_EQ(std::string(back, length), bytes);
  hOdaCur missing = nullptr;
  EXPECT_EQ(Oda().OdaOpenTable(db_.get(), "Nothing", &missing), ODA_ERR_NO_SUCH_OBJECT);
}

TEST_F(CursorTest, ADetailQueryFollowsItsParameter) {
  Open("select * from History where PasswordID = :PasswordID \r\norder by DateChange desc", true,
       {{"PasswordID", int64_t{1}}});
  EXPECT_EQ(Info().recordCount, 3u);
  int64_t three = 3;
  // The cursor stays tied to its statement: binding a new value to the only parameter, index 0,
  // changes nothing until the refresh runs the query with it. Three records for password 1 become
  // one for password 3.
  ASSERT_EQ(Oda().OdaBindParam(stmt_, 0, ODA_VAL_INT, &three, sizeof three), ODA_OK);
  ASSERT_EQ(Oda().OdaRefresh(cursor_), ODA_OK) << LastError();
  EXPECT_EQ(Info().recordCount, 1u);
  EXPECT_EQ(Text("FieldName"), "Description");
  EXPECT_EQ(Info().live, 1);
}

TEST_F(CursorTest, ParametersAreNamedOnceWhateverTheirCase) {
  ASSERT_EQ(
      Oda().OdaPrepare(db_.get(),
                       "select * from Passwords where ID like :Key or Notes like :KEY or URL = "
                       "':notaparam' or Description = :other",
                       &stmt_),
      ODA_OK);
  uint16_t count = 0;
  ASSERT_EQ(Oda().OdaGetParamCount(stmt_, &count), ODA_OK);
  // :Key and :KEY count as one parameter, and the colon inside the quoted text starts none. That
  // leaves index 0 for Key and index 1 for other.
  EXPECT_EQ(count, 2);
  char name[16];
  ASSERT_EQ(Oda().OdaGetParamName(stmt_, 1, name, sizeof name), ODA_OK);
  EXPECT_STREQ(name, "other");
  EXPECT_EQ(Oda().OdaGetParamName(stmt_, 2, name, sizeof name), ODA_ERR_INVALID_PARAMETER);
  // Nothing was bound, and a missing value is refused instead of being taken as null.
  EXPECT_EQ(Oda().OdaExecute(stmt_, 0, &cursor_, nullptr), ODA_ERR_PARAM_NOT_SET);
}

TEST_F(CursorTest, TextKeepsCharactersOfTheCodePage) {
  std::string name = "Caf\xE9 \xC6gir";  // in the Western code page
  Exec(db_.get(), "insert into Groups (Name, Parent) values (:n, 0)", {{"n", name}});
  // The pattern has the capital accented letter while the stored name has the small one, so a
  // comparison that folds only A to Z would find nothing.
  Open("select Name from Groups where Name Like '*\xC9*'", false);  // case-insensitive beyond ASCII
  EXPECT_EQ(ReadCursor(cursor_).rows, (Rows{{name}}));
}

}  // namespace

namespace {

// Adds a second cursor handle, closed before the base class closes the source cursor and the
// statement.
class CloneCursorTest : public CursorTest {
 protected:
  void TearDown() override {
    if (clone_) Oda().OdaCloseCursor(clone_);
    CursorTest::TearDown();
  }
  hOdaCur clone_ = nullptr;
};

TEST_F(CloneCursorTest, AClonePositionsOnItsOwnAndFollowsAnotherCursor) {
  Open("select * from groups order by Name", true);
  uint32_t last = Info().recordCount - 1;
  // Index 1 must not be the last record, or moving the clone to the end would not show that the
  // source stays behind.
  ASSERT_GE(last, 2u);
  ASSERT_EQ(Oda().OdaSetRecord(cursor_, 1), ODA_OK);
  // The second argument chooses between a clone that may change records (0) and a read-only one
  // (1). The clone starts on the source's current record.
  ASSERT_EQ(Oda().OdaCloneCursor(cursor_, 0, &clone_), ODA_OK) << LastError();
  OdaCursorInfo info{};
  ASSERT_EQ(Oda().OdaGetCursorInfo(clone_, &info), ODA_OK);
  EXPECT_EQ(info.recordCount, Info().recordCount);
  EXPECT_EQ(info.recordIndex, 1);
  EXPECT_EQ(info.live, 1);
  ASSERT_EQ(Oda().OdaSetRecord(clone_, last), ODA_OK);
  EXPECT_EQ(Info().recordIndex, 1);  // the source stays
  std::string name = CellText(clone_, Field("Name"));
  // The first cursor moves to the record on which the second one stands.
  ASSERT_EQ(Oda().OdaSetToCursor(cursor_, clone_), ODA_OK) << LastError();
  EXPECT_EQ(Info().recordIndex, static_cast<int32_t>(last));
  EXPECT_EQ(Text("Name"), name);
}

TEST_F(CloneCursorTest, AReadOnlyCloneRefusesChanges) {
  Open("select * from groups order by Name", true);
  // Being read-only belongs to the clone alone, so the last check expects the source to accept an
  // edit.
  ASSERT_EQ(Oda().OdaCloneCursor(cursor_, 1, &clone_), ODA_OK) << LastError();
  OdaCursorInfo info{};
  ASSERT_EQ(Oda().OdaGetCursorInfo(clone_, &info), ODA_OK);
  EXPECT_EQ(info.live, 0);
  EXPECT_EQ(Oda().OdaBeginEdit(clone_), ODA_ERR_READ_ONLY);
  EXPECT_EQ(Oda().OdaDelete(clone_), ODA_ERR_READ_ONLY);
  EXPECT_EQ(Oda().OdaBeginEdit(cursor_), ODA_OK);  // the source still may
}

TEST_F(CloneCursorTest, SettingToACursorOfOtherRecordsFails) {
  Open("select * from groups order by Name", true);
  hOdaStmt other = nullptr;
  hOdaCur passwords = nullptr;
  ASSERT_EQ(Oda().OdaPrepare(db_.get(), "select * from passwords", &other), ODA_OK);
  ASSERT_EQ(Oda().OdaExecute(other, ODA_EXEC_LIVE, &passwords, nullptr), ODA_OK);
  // The cursors come from different tables, so there is no common record to move to; a null cursor
  // is told apart by a code of its own.
  EXPECT_EQ(Oda().OdaSetToCursor(cursor_, passwords), ODA_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Oda().OdaSetToCursor(cursor_, nullptr), ODA_ERR_INVALID_HANDLE);
  Oda().OdaCloseCursor(passwords);
  Oda().OdaFreeStatement(other);
}

TEST_F(CloneCursorTest, TheNextRecordProbeAnswersTheEndWithoutMoving) {
  Open("select * from groups order by Name", true);
  uint32_t count = Info().recordCount;
  ASSERT_GT(count, 1u);
  EXPECT_EQ(Oda().OdaGetNextRecord(cursor_), ODA_OK);
  EXPECT_EQ(Info().recordIndex, 0);
  ASSERT_EQ(Oda().OdaSetRecord(cursor_, count - 1), ODA_OK);
  // On the last record the probe gives its own code and the position stays. The numeric value is
  // checked as well, so renumbering the constant fails here.
  EXPECT_EQ(Oda().OdaGetNextRecord(cursor_), ODA_NEXT_AT_END);
  EXPECT_EQ(ODA_NEXT_AT_END, 10051u);
  EXPECT_EQ(Info().recordIndex, static_cast<int32_t>(count - 1));
}

TEST(FloatToBcd, PacksDigitsSignAndScale) {
  struct Case {
    double value;
    uint16_t precision, scale;
    const char* digits;  // the expected digits, one per nibble
    bool negative;
  } cases[] = {
      {12.5, 32, 2, "00000000000000000000000000001250", false},
      {-0.126, 4, 2, "0013", true},  // rounded to the scale
      {0.0, 3, 1, "000", false},
      {-0.001, 3, 1, "000", false},  // rounds to zero: no sign
      {98765, 5, 0, "98765", false},
  };
  for (const Case& c : cases) {
    OdaBcd bcd{};
    ASSERT_EQ(Oda().OdaFloatToBcd(c.value, c.precision, c.scale, &bcd), ODA_OK) << c.value;
    static_assert(sizeof(OdaBcd) == 34);
    EXPECT_EQ(bcd.precision, c.precision);
    // The low six bits hold the scale and the top bit the sign.
    EXPECT_EQ(bcd.signScale & 0x3F, c.scale);
    EXPECT_EQ((bcd.signScale & 0x80) != 0, c.negative) << c.value;
    std::string digits;
    for (int i = 0; i < 64; ++i) {
      // Two digits share a byte, the earlier one in the high half: digit 3 is the low half of byte
      // 1. Nibbles beyond the precision must be zero.
      int nibble = (bcd.digits[i / 2] >> (i % 2 ? 0 : 4)) & 15;
      if (i < c.precision)
        digits += static_cast<char>('0' + nibble);
      else
        EXPECT_EQ(nibble, 0) << c.value;
    }
    EXPECT_EQ(digits, c.digits) << c.value;
  }
}

TEST(FloatToBcd, RefusesWhatDoesNotFit) {
  OdaBcd bcd{};
  // 123 with two decimals needs the five digits 12300, one more than the precision allows. The
  // next cases exceed the 64 digits the structure can hold and ask for more decimals than digits.
  EXPECT_EQ(Oda().OdaFloatToBcd(123.0, 4, 2, &bcd), ODA_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Oda().OdaFloatToBcd(1.0, 65, 0, &bcd), ODA_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Oda().OdaFloatToBcd(1.0, 4, 5, &bcd), ODA_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Oda().OdaFloatToBcd(std::numeric_limits<double>::quiet_NaN(), 4, 0, &bcd),
            ODA_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Oda().OdaFloatToBcd(1.0, 4, 0, nullptr), ODA_ERR_INVALID_PARAMETER);
}

}  // namespace
