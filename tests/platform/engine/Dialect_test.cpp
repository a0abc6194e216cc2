// Every SQL text the program sends, verbatim, on the store fixture: the
// queries give the expected rows, the changes change the expected rows.
#include <algorithm>

#include "StoreFixture.h"

namespace {

class Queries : public StoreTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(Queries, GiveTheExpectedRows) {
  const QueryCase& c = GetParam();
  Result result = Query(db_.get(), c.sql, c.params);
  Rows actual;
  for (size_t r = 0; r < result.rows.size(); ++r) actual.emplace_back();
  for (const std::string& column : c.columns) {
    std::vector<std::string> values = result.Column(column);
    for (size_t r = 0; r < values.size(); ++r) actual[r].push_back(values[r]);
  }
  Rows expected = c.rows;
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
  if (!c.setup.empty()) Exec(db_.get(), c.setup);
  EXPECT_EQ(Exec(db_.get(), c.sql, c.params), c.changed) << c.sql;
  EXPECT_EQ(Query(db_.get(), c.check).rows, c.rows) << c.sql;
}

INSTANTIATE_TEST_SUITE_P(Texts, Changes, ::testing::ValuesIn(StoreChanges(Today())),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
