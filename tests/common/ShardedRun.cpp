// A test program run as one of several shares of its cases reads its share from
// GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX. The programs it starts itself (a
// test that runs one case of its own program as a child process) must run the
// case they are asked for, not a share of it: once the share is chosen, the
// variables are taken out of the environment that children inherit.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

class TShardedRun : public testing::Environment {
 public:
  void SetUp() override {
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"}) {
      SetEnvironmentVariableA(name, nullptr);
      _putenv((std::string(name) + "=").c_str());
    }
  }
};

testing::Environment* const kShardedRun = testing::AddGlobalTestEnvironment(new TShardedRun);

}  // namespace
