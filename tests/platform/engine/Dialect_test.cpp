// Every SQL text the program sends, verbatim, on the store fixture: the
// queries give the expected rows, the changes change the expected rows.
#include <algorithm>

#include "StoreFixture.h"

namespace {

// Joins the store fixture with one query case, so googletest builds a new fixture object for each
// case.
class Queries : public StoreTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(Queries, GiveTheExpectedRows) {
  const QueryCase& c = GetParam();
  Result result = Query(db_.get(), c.sql, c.params);
  Rows actual;
  // The result is read by column but compared by row, so one empty row is made per record and the
  // columns append to them: after column A the rows are {a1}, {a2}, after B {a1, b1}, {a2, b2}.
  // Only the columns named in the case are compared.
  for (size_t r = 0; r < result.rows.size(); ++r) actual.emplace_back();
  for (const std::string& column : c.columns) {
    std::vector<std::string> values = result.Column(column);
    for (size_t r = 0; r < values.size(); ++r) actual[r].push_back(values[r]);
  }
  Rows expected = c.rows;
  // Sorting both sides drops the order but still counts duplicates.
  if (c.anyOrder) {
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
  }
  EXPECT_EQ(actual, expected) << c.sql;
}

INSTANTIATE_TEST_SUITE_P(Texts, Queries, ::testing::ValuesIn(StoreQueries(Today())),
                         [](const auto& info) { return std::string(info.param.name); });

class Changes : public StoreTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(Changes, ChangeTheExpectedRows) {
  const ChangeCase& c = GetParam();
  // The setup runs first because the number of changed rows and the check query both depend on its
  // records.
  if (!c.setup.empty()) Exec(db_.get(), c.setup);
  EXPECT_EQ(Exec(db_.get(), c.sql, c.params), c.changed) << c.sql;
  EXPECT_EQ(Query(db_.get(), c.check).rows, c.rows) << c.sql;
}

INSTANTIATE_TEST_SUITE_P(Texts, Changes, ::testing::ValuesIn(StoreChanges(Today())),
                         [](const auto& info) { return std::string(info.param.name); });

// Operators of the dialect that SQLite would read with another meaning are
// refused instead of computing a plausible wrong value.
TEST_F(StoreTest, OperatorsOfAnotherMeaningAreNotSupported) {
  // SQLite treats & as a bit operation and + as addition of numbers, so 'x' + Name would give 0
  // and not a joined text.
  const char* refused[] = {
      "select Name & ' group' AS n from Groups",
      "select Name + ' group' AS n from Groups",
      "select GroupID from Groups where 'x' + Name = 'xBanking'",
      "select Description from Passwords where (ID) + [Password] <> ''",
      "update Groups set Name = Groups.Name + '!' where GroupID = 1",
      "select Description from Passwords where Passwords.ID + :suffix = 'alice1'",
      "select Format(ExpireDate, 'yyyy') AS y from Passwords",
      "select format (Description) AS y from Passwords",
  };
  for (const char* sql : refused) {
    Params params;
    // BindParams fails on a name the statement lacks, so the value is passed only where the text
    // mentions it.
    if (std::string(sql).find(":suffix") != std::string::npos)
      params = {{"suffix", std::string("1")}};
    EXPECT_EQ(TryExec(db_.get(), sql, params), ODA_ERR_NOT_SUPPORTED) << sql;
    EXPECT_NE(LastError().find("not supported"), std::string::npos) << LastError();
  }
  // The refused update must have left the name as it was.
  EXPECT_EQ(Query(db_.get(), "select Name from Groups where GroupID = 1").rows[0][0],
            "Email Accounts");
  // Adding numbers, dates and parameters goes on as before.
  struct Case {
    const char* sql;
    std::string value;
  } cases[] = {
      {"select GroupID + 1 AS n from Groups where GroupID = 2", "3"},
      {"select (GroupID*2) + Parent + :one AS n from Groups where GroupID = 3", "9"},
      {"select -GroupID + +4 AS n from Groups where GroupID = 1", "3"},
      {"select count(*) AS n from Passwords where ExpireDate <= Now()+ 1227", "3"},
      {"select count(*) AS n from Passwords where Passwords.[ExpireDate] + 1 > Date()", "3"},
      {"select sum(GroupID) + max(Parent) AS n from Groups", "8"},
  };
  for (const Case& c : cases) {
    Params params;
    if (std::string(c.sql).find(":one") != std::string::npos) params = {{"one", int64_t(1)}};
    // Values are compared as text. For group 3, whose parent is 2, the second case gives 3*2 + 2 +
    // 1 = "9".
    EXPECT_EQ(Query(db_.get(), c.sql, params).rows.at(0).at(0), c.value) << c.sql;
  }
}

}  // namespace
