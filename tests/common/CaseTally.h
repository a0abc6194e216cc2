// The counts of a generated table of cases: its cases, those that its path
// reached and those that passed, printed with the names of the cases not
// reached and of those that failed once the program's cases ran.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace case_tally {

struct TTally {
  std::string title;
  int cases = 0, reached = 0, passed = 0;
  std::vector<std::string> notReached, failed;

  // Counts the case now running once everything it checks was checked: a
  // case not reached is only listed.
  void Count(const std::string& AName, bool AReached) {
    ++cases;
    if (!AReached) {
      notReached.push_back(AName);
      return;
    }
    ++reached;
    if (::testing::Test::HasFailure())
      failed.push_back(AName);
    else
      ++passed;
  }
};

class TTallyPrinter : public ::testing::Environment {
 public:
  explicit TTallyPrinter(TTally* ATally) : tally_(ATally) {}
  void TearDown() override {
    if (!tally_->cases) return;
    std::printf("%s: %d cases, %d reached, %d passed\n", tally_->title.c_str(), tally_->cases,
                tally_->reached, tally_->passed);
    for (const std::string& n : tally_->notReached) std::printf("  not reached: %s\n", n.c_str());
    for (const std::string& n : tally_->failed) std::printf("  failed: %s\n", n.c_str());
    std::fflush(stdout);
  }

 private:
  TTally* tally_;
};

// A table's counts, printed once the program's cases ran.
inline TTally& NewTally(const std::string& ATitle) {
  auto* tally = new TTally;
  tally->title = ATitle;
  ::testing::AddGlobalTestEnvironment(new TTallyPrinter(tally));
  return *tally;
}

}  // namespace case_tally
