/*
 * Checks the order in which a table of start and stop functions runs, and what it does when one
 * throws. Each function appends its sign and letter to a shared log, which every test clears first
 * and then compares as one string.
 */
#include "StartupTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// The table runs plain functions; they report into this log.
std::string g_log;

void InitA() { g_log += "+A"; }
void DoneA() { g_log += "-A"; }
void InitB() { g_log += "+B"; }
void DoneB() {
  g_log += "-B";
  throw std::runtime_error("B failed to shut down");
}
void InitC() { g_log += "+C"; }
void DoneC() { g_log += "-C"; }
void InitFails() { throw std::runtime_error("no start"); }

TEST(StartupTable, StartsInOrderAndShutsDownInReverse) {
  g_log.clear();
  {
    TStartupTable table({{"A", InitA, DoneA}, {"none", nullptr, nullptr}, {"C", InitC, DoneC}});
    table.Initialize();
    // The entry with two null functions counts as started, though it leaves nothing in the log.
    EXPECT_EQ(table.Started(), 3);
    EXPECT_EQ(g_log, "+A+C");
    table.Finalize();
    table.Finalize();  // once only
  }
  EXPECT_EQ(g_log, "+A+C-C-A");
}

TEST(StartupTable, AFailedStartShutsDownWhatStarted) {
  g_log.clear();
  TStartupTable table({{"A", InitA, DoneA}, {"C", InitC, DoneC}, {"X", InitFails, nullptr}});
  EXPECT_THROW(table.Initialize(), std::runtime_error);
  // X never started, so only C and A are shut down, in reverse, before the exception leaves
  // Initialize.
  EXPECT_EQ(g_log, "+A+C-C-A");
  EXPECT_EQ(table.Started(), 0);
}

TEST(StartupTable, AFailedShutDownStopsNoOtherUnit) {
  g_log.clear();
  {
    TStartupTable table({{"A", InitA, DoneA}, {"B", InitB, DoneB}, {"C", InitC, DoneC}});
    table.Initialize();
    EXPECT_THROW(table.Finalize(), std::runtime_error);
    // A is still shut down after B throws; the exception comes out only afterwards.
    EXPECT_EQ(g_log, "+A+B+C-C-B-A");
  }
  g_log.clear();
  {
    TStartupTable table({{"A", InitA, DoneA}, {"B", InitB, DoneB}});
    table.Initialize();
  }  // the destructor shuts down without throwing
  EXPECT_EQ(g_log, "+A+B-B-A");
}

}  // namespace
