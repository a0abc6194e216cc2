// What a mask may cost: counts, nesting, states and tree depth are bounded,
// back references copy groups as written, and each step's sets stay free of
// repeats; a mutation run checks the bounds on thousands of damaged masks.
#include <algorithm>
#include <random>

#include "RegExprTestHelpers.h"

namespace regexpr_limits_tests {

using namespace regexpr_test_helpers;

// The edges of the automaton's graph reachable from its start: a matching
// step takes each of them at most once.
uint64_t EdgeCount(const TkxRegExprAutomat* A) {
  std::unordered_set<const TkxRegExprState*> Seen{A->StartState()};
  std::vector<const TkxRegExprState*> Stack{A->StartState()};
  uint64_t Edges = 0;
  while (!Stack.empty()) {
    const TkxRegExprState* S = Stack.back();
    Stack.pop_back();
    Edges += static_cast<uint64_t>(S->NextCount());
    for (int I = 0; I < S->NextCount(); ++I)
      if (Seen.insert(S->Nexts(I)).second) Stack.push_back(S->Nexts(I));
  }
  return Edges;
}

AnsiString Repeat(const AnsiString& S, int Times) {
  AnsiString Result;
  for (int I = 0; I < Times; ++I) Result += S;
  return Result;
}

TEST(RegExprLimitsTest, OversizedCountsAndCopiesAreRefusedQuickly) {
  const struct {
    AnsiString Mask;
    const char* Error;
  } kCases[] = {
      {"a{1,100000}", "Line1, Char5: Incorrect parameter quantifier"},
      {"a{256}", "Line1, Char3: Incorrect parameter quantifier"},
      {"a{0000256}", "Line1, Char3: Incorrect parameter quantifier"},
      {"(a{200}){200}", "Line1, Char9: Incorrect parameter quantifier"},
      {"(a{100}b{99})\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1"
       "\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1",
       "Line1, Char108: Incorrect parameter quantifier"},
  };
  for (const auto& C : kCases) {
    SCOPED_TRACE(C.Mask);
    TkxRegExpr R;
    // Refused before the copies are made: a compiler that copied first and
    // checked afterwards builds tens of thousands of states here.
    const uint64_t Before = TkxRegExprState::CreatedCount();
    const auto Errors = CompileErrors(R, C.Mask);
    EXPECT_LE(TkxRegExprState::CreatedCount() - Before, uint64_t{kxRegExprMaxStates});
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(C.Error, Errors[0]);
  }
}

TEST(RegExprLimitsTest, LargestCountCompilesAndMatches) {
  TkxRegExpr R;
  CompileMask(R, "a{255}");
  AnsiString Accepted;
  R.AcceptText(Repeat("a", 256), Accepted);
  EXPECT_EQ(Repeat("a", 255), Accepted);
  EXPECT_TRUE(R.IsComplete());
  EXPECT_LE(R.Automat()->StateCount(), kxRegExprMaxStates);
  // The optional tail of a wide range nests as deep as its count.
  CompileMask(R, "a{0,255}b");
  R.AcceptText(Repeat("a", 255) + "b", Accepted);
  EXPECT_EQ(Repeat("a", 255) + "b", Accepted);
  EXPECT_TRUE(R.IsComplete());
}

TEST(RegExprLimitsTest, NestingIsBoundedAtTheFirstParenthesisTooDeep) {
  TkxRegExpr R;
  EXPECT_EQ(std::vector<std::string>{"Line1, Char256: Illegal '('"},
            CompileErrors(R, Repeat("(", 256) + "a" + Repeat(")", 256)));
  EXPECT_EQ(std::vector<std::string>{"Line1, Char256: Illegal '('"},
            CompileErrors(R, Repeat("(", 3000) + "a" + Repeat(")", 3000)));
  EXPECT_TRUE(CompileErrors(R, Repeat("(", 255) + "a" + Repeat(")", 255)).empty());
  AnsiString Accepted;
  R.AcceptText("aa", Accepted);
  EXPECT_EQ("a", Accepted);
  EXPECT_TRUE(R.IsComplete());
}

TEST(RegExprLimitsTest, DeepestTreeStaysWithinTheStack) {
  TkxRegExpr R;
  // Each "?" on a quantified item wraps it in one more group.
  EXPECT_TRUE(CompileErrors(R, "a+" + Repeat("?", kxRegExprMaxTreeDepth)).empty());
  AnsiString Accepted;
  R.AcceptText("aaa", Accepted);
  EXPECT_EQ("aaa", Accepted);
  EXPECT_EQ(std::vector<std::string>{"Line1, Char1003: Illegal quantifier '?'"},
            CompileErrors(R, "a+" + Repeat("?", kxRegExprMaxTreeDepth + 1)));
  // Written groups, a deep optional tail and a copy of them all.
  const AnsiString Deep = Repeat("(", 255) + "a{0,254}b" + Repeat(")", 255);
  EXPECT_TRUE(CompileErrors(R, Deep + "{2}").empty());
  R.AcceptText("aab" + Repeat("a", 254) + "b", Accepted);
  EXPECT_EQ("aab" + Repeat("a", 254) + "b", Accepted);
  EXPECT_TRUE(R.IsComplete());
}

TEST(RegExprLimitsTest, BackReferenceCopiesTheGroupAsWritten) {
  const struct {
    const char* Mask;
    const char* Text;
    const char* Accepted;
    bool Complete;
  } kCases[] = {
      {"(ab){2}\\1", "abababab", "ababab", true}, {"(ab){2,}\\1", "ababab", "ababab", true},
      {"(ab){0}\\1", "abab", "ab", true},         {"(ab){0,}\\1", "ab", "ab", true},
      {"((a)b){2}\\2", "ababaa", "ababa", true},  {"((a)b){0}\\2\\1", "aab", "aab", true},
      {"(a+){2}\\1", "aaaa", "aaaa", true},
  };
  for (const auto& C : kCases) {
    SCOPED_TRACE(C.Mask);
    TkxRegExpr R;
    ASSERT_TRUE(CompileErrors(R, C.Mask).empty());
    AnsiString Accepted;
    R.AcceptText(C.Text, Accepted);
    EXPECT_EQ(C.Accepted, Accepted);
    EXPECT_EQ(C.Complete, R.IsComplete());
  }
}

// Rejoining alternatives and nested optional groups: each step visits every
// state once, so the sets and the work stay small.
TEST(RegExprLimitsTest, RejoiningPathsKeepSetsSmall) {
  const struct {
    AnsiString Mask;
    AnsiString Text;
  } kCases[] = {
      {"(a|a){20}", Repeat("a", 20)},
      {"(a|a|a|a){60}", Repeat("a", 60)},
      {Repeat("(", 200) + "a" + Repeat(")?", 200) + "b", "ab"},
      {"(" + Repeat("(a?)?", 100) + "c){3}b", Repeat("a", 100) + "c" + Repeat("a", 50) + "ccb"},
  };
  for (const auto& C : kCases) {
    SCOPED_TRACE(C.Mask);
    TkxRegExpr R;
    ASSERT_TRUE(CompileErrors(R, C.Mask).empty());
    const TkxRegExprAutomat* A = R.Automat();
    const uint64_t Edges = EdgeCount(A);
    for (int Round = 0; Round < 2; ++Round) {
      R.Reset();
      const uint64_t Walks = A->WalkCount(), Visits = A->WalkVisits();
      AnsiString Accepted;
      R.AcceptText(C.Text, Accepted);
      EXPECT_EQ(C.Text, Accepted);
      EXPECT_TRUE(R.IsComplete());
      // One walk a character, each taking every edge at most once: paths
      // that rejoin are not followed again (that made the work exponential).
      EXPECT_EQ(C.Text.size(), A->WalkCount() - Walks);
      EXPECT_LE(A->WalkVisits() - Visits, C.Text.size() * Edges);
    }
    EXPECT_FALSE(HasDuplicates(A->CurrentStates()));
    for (int I = 0; I < A->HistoryCount(); ++I) {
      EXPECT_FALSE(HasDuplicates(A->History(I)));
      EXPECT_LE(A->History(I).Count(), A->StateCount());
    }
  }
  TkxRegExpr R;
  CompileMask(R, "(a|a){20}");
  AnsiString Accepted;
  R.AcceptText(Repeat("a", 20), Accepted);
  EXPECT_EQ(2, R.Automat()->CurrentStates().Count());
}

// ---------------------------------------------------------------------------
// Mutation run

const char* const kSeedMasks[] = {
    "a b",    "'a b'",      "\\d\\d/\\d\\d", "[-a]",     "[a-]",   "[^0-9]",
    "(a*)?",  "a+?",        "(ab)\\1",       "(a|b)\\1", "a{2,4}", "\\x41",
    "[a-z]",  "(a?)+",      "(a?)*",         "(a?){2,}", "a**",    "[a-a]",
    "[]",     "\\1(a)",     "a{3,1}",        "a|",       "|a",     "'ab",
    "ab)(c",  "(ab){2}\\1", "(a|a){20}",     "'('\\d",   "a(b|c)", "\\d:\\d\\d",
    "a{255}", "[a-c-e]",    "a\\ b",         "\\x4g",    "{2}",    "((a)b){2}\\2",
};

const char kPool[] = "ab()|*+?{},[]^-\\'./:dDwWsSx0123456789 ";

AnsiString Mutate(AnsiString M, std::mt19937& Rng) {
  auto Pick = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
  const int Steps = 1 + Pick(4);
  for (int S = 0; S < Steps; ++S) {
    const int Pos = M.empty() ? 0 : Pick(static_cast<int>(M.size()) + 1);
    switch (Pick(8)) {
      case 0:
        M.insert(M.begin() + Pos, kPool[Pick(sizeof(kPool) - 1)]);
        break;
      case 1:
        if (!M.empty())
          M.erase(static_cast<size_t>(std::min(Pos, static_cast<int>(M.size()) - 1)), 1);
        break;
      case 2: {  // a piece repeated
        if (M.empty()) break;
        const int From = Pick(static_cast<int>(M.size()));
        const int Len = 1 + Pick(static_cast<int>(M.size()) - From);
        const AnsiString Piece = M.substr(From, Len);
        for (int K = Pick(4); K >= 0; --K) M.insert(From, Piece);
        break;
      }
      case 3: {  // a count up to 300
        const int N = Pick(301);
        AnsiString Count = "{" + std::to_string(N);
        if (Pick(2))
          Count += "," + (Pick(3) ? std::to_string(N + Pick(300 - std::min(N, 299))) : "");
        M.insert(Pos, Count + "}");
        break;
      }
      case 4: {  // nesting
        const int Depth = 1 + Pick(Pick(10) == 0 ? 300 : 5);
        M = Repeat("(", Depth) + M + Repeat(")", Depth);
        break;
      }
      case 5:
        M.insert(Pos, "\\" + std::to_string(1 + Pick(9)));
        break;
      case 6:
        M = M.substr(0, Pos);
        break;  // quotes, escapes and sets cut off
      default:
        M.insert(Pos, AnsiString(1, "?*+"[Pick(3)]));
        break;
    }
  }
  return M;
}

// What one mask cost: the states its compilation made and, when it
// compiled, the states the walks of its steps took off their stacks.
struct TMaskWork {
  bool Compiled = false;
  uint64_t Made = 0;
  uint64_t Visits = 0;
};

// Compiles Mask and, when it compiles, feeds it 200 random steps drawn from
// Seed; each step's walks take every edge of the graph at most once.
void RunMask(const AnsiString& Mask, uint32_t Seed, TMaskWork& Work) {
  std::mt19937 Rng(Seed);
  TkxRegExpr R;
  TOwnedPtr<TAutoRecorder> Rec = MakeOwned<TAutoRecorder>();
  Rec->Attach(R);
  R.SetAutoComplete(Rng() % 2 == 0);
  R.SetCaseInsensitive(Rng() % 4 == 0);
  Work = TMaskWork{};
  const uint64_t Before = TkxRegExprState::CreatedCount();
  try {
    CompileMask(R, Mask);
  } catch (const EkxRegExprError& E) {
    ASSERT_NE(nullptr, E.Errors()) << Mask;
    ASSERT_GT(E.Errors()->Count(), 0) << Mask;
    Work.Made = TkxRegExprState::CreatedCount() - Before;
    return;
  } catch (...) {
    FAIL() << "another exception for the mask " << Mask;
  }
  Work.Made = TkxRegExprState::CreatedCount() - Before;
  Work.Compiled = true;
  TkxRegExprAutomat* A = R.Automat();
  ASSERT_LE(A->StateCount(), kxRegExprMaxStates) << Mask;
  const uint64_t Edges = EdgeCount(A);
  const uint64_t FirstVisits = A->WalkVisits();
  try {
    for (int Step = 0; Step < 200; ++Step) {
      const unsigned Dice = Rng() % 10;
      char Ch = Dice < 6 ? kPool[Rng() % (sizeof(kPool) - 1)] : static_cast<char>(Rng() % 256);
      const uint64_t Walks = A->WalkCount(), Visits = A->WalkVisits();
      if (Dice == 0) {
        R.Prev();
      } else if (Dice == 1) {
        R.SetAutoComplete(!R.AutoComplete());
      } else {
        R.Next(Ch);
      }
      ASSERT_LE(A->WalkVisits() - Visits, (A->WalkCount() - Walks) * Edges) << Mask;
      ASSERT_FALSE(HasDuplicates(A->CurrentStates())) << Mask;
    }
    for (int I = 0; I < A->HistoryCount(); ++I) ASSERT_FALSE(HasDuplicates(A->History(I))) << Mask;
  } catch (...) {
    FAIL() << "an exception while matching the mask " << Mask;
  }
  Work.Visits = A->WalkVisits() - FirstVisits;
}

TEST(RegExprMutationTest, DamagedMasksCompileOrFailCleanlyWithinTheBounds) {
  std::mt19937 Rng(20261212);
  int Compiled = 0;
  TMaskWork Most;
  for (int Case = 0; Case < 5000 && !HasFatalFailure(); ++Case) {
    const AnsiString Mask = Mutate(kSeedMasks[Case % std::size(kSeedMasks)], Rng);
    TMaskWork Work;
    RunMask(Mask, Rng(), Work);
    Compiled += Work.Compiled;
    // The copies a count makes replace the item they copy, and only the
    // tree is held to the limit, so a compilation makes a small multiple of
    // it at most; copies made before the check, or that multiply unchecked,
    // make many times more.
    EXPECT_LE(Work.Made, uint64_t{4 * kxRegExprMaxStates}) << Mask;
    Most.Made = std::max(Most.Made, Work.Made);
    Most.Visits = std::max(Most.Visits, Work.Visits);
  }
  RecordProperty("most_states_made", std::to_string(Most.Made));
  RecordProperty("most_walk_visits", std::to_string(Most.Visits));
  // The run is worth its time only when a fair share of the masks compiles.
  EXPECT_GT(Compiled, 1000);
}

}  // namespace regexpr_limits_tests
