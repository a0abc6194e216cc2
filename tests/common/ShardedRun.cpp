// A test program run as one of several shares of its cases reads its share from
// GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX. The programs it starts itself (a
// test that runs one case of its own program as a child process) must run the
// case they are asked for, not a share of it: once the share is chosen, the
// variables are taken out of the environment that children inherit.
//
// The runner (scripts/run-gtest) names a file in KEYLOOM_TEST_LIST: before the
// first test starts, the program writes there the tests it is to run, one per
// line, so that the runner can tell which of them never ran without starting
// the program once more only to list them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Unset(const char* AName) {
  SetEnvironmentVariableA(AName, nullptr);
  _putenv((std::string(AName) + "=").c_str());
}

class TShardedRun : public testing::Environment {
 public:
  void SetUp() override {
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"}) Unset(name);
  }
};

testing::Environment* const kShardedRun = testing::AddGlobalTestEnvironment(new TShardedRun);

class TListWriter : public testing::EmptyTestEventListener {
 public:
  // Called once the filter and the share have chosen the tests, before any runs.
  void OnTestIterationStart(const testing::UnitTest& AUnit, int AIteration) override {
    const char* path = std::getenv("KEYLOOM_TEST_LIST");
    if (AIteration != 0 || !path || !*path) return;
    std::string text;
    for (int s = 0; s < AUnit.total_test_suite_count(); ++s) {
      const testing::TestSuite& suite = *AUnit.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const testing::TestInfo& test = *suite.GetTestInfo(t);
        if (test.should_run())
          text += std::string(suite.name()) + "." + test.name() + "\n";
      }
    }
    // Written whole under another name and then renamed: a program that ends
    // while writing leaves no list that looks complete.
    const std::string part = std::string(path) + ".part";
    FILE* file = std::fopen(part.c_str(), "wb");
    bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file) written = std::fclose(file) == 0 && written;
    if (written) MoveFileExA(part.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    // A case that runs its own program as a child must not write over the list.
    Unset("KEYLOOM_TEST_LIST");
  }
};

const bool kListWriter = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new TListWriter);
  return true;
}();

}  // namespace
