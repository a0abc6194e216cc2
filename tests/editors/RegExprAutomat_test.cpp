// The regular-expression automaton: stepping, refusing, stepping back and the
// automatic insertion and removal of the characters a mask forces.
#include <algorithm>

#include "RegExprTestHelpers.h"

namespace regexpr_automat_tests {

using namespace regexpr_test_helpers;

// Steps compiled masks one character at a time and checks what each step leaves behind: the
// history, the current states and the characters inserted or removed without being typed. A test
// compiles a mask into R, feeds it through Type, then compares the automaton behind R with what
// the recorder gathered. The recorder is attached before a test body runs, because with
// auto-completion on, compiling can already insert characters. Inserted text adds up from step to
// step, so later expectations are totals.
class RegExprAutomatTest : public ::testing::Test {
 protected:
  // Declared before R and the recorder, so the separators are in force before either exists and
  // are given back only after both are gone.
  TScopedFormatSettings settings_{WithSeparators('/', ':')};
  TkxRegExpr R;
  TOwnedPtr<TAutoRecorder> Rec = MakeOwned<TAutoRecorder>();

  void SetUp() override { Rec->Attach(R); }
  // Next may rewrite the character it is given; taking Ch by value drops that change.
  bool Type(char Ch) { return R.Next(Ch); }
};

TEST_F(RegExprAutomatTest, StartsAtTheStartWithNothingToStepBack) {
  CompileMask(R, "ab");
  EXPECT_TRUE(R.IsAtStart());
  EXPECT_FALSE(R.Prev());
  EXPECT_TRUE(R.IsAtStart());
  EXPECT_TRUE(Type('a'));
  EXPECT_FALSE(R.IsAtStart());
  EXPECT_TRUE(R.Prev());
  EXPECT_TRUE(R.IsAtStart());
  EXPECT_TRUE(Type('a'));
  EXPECT_TRUE(Type('b'));
  R.Reset();
  EXPECT_TRUE(R.IsAtStart());
  EXPECT_EQ(0, R.Automat()->HistoryCount());
}

TEST_F(RegExprAutomatTest, RefusedCharacterChangesNothing) {
  CompileMask(R, "a(b|c)");
  ASSERT_TRUE(Type('a'));
  TkxRegExprAutomat* A = R.Automat();
  // The state pointers are copied out first, because the automaton's own set is what a refused
  // step could alter.
  const std::vector<const TkxRegExprState*> Before = [&] {
    std::vector<const TkxRegExprState*> V;
    for (int I = 0; I < A->CurrentStates().Count(); ++I) V.push_back(A->CurrentStates().Items(I));
    return V;
  }();
  EXPECT_FALSE(Type('x'));
  ASSERT_EQ(static_cast<int>(Before.size()), A->CurrentStates().Count());
  for (size_t I = 0; I < Before.size(); ++I)
    EXPECT_EQ(Before[I], A->CurrentStates().Items(static_cast<int>(I)));
  // The one entry belongs to 'a'; the refused 'x' must not add a step that Prev would then undo.
  EXPECT_EQ(1, A->HistoryCount());
  EXPECT_TRUE(Type('c'));
  EXPECT_TRUE(R.IsComplete());
}

TEST_F(RegExprAutomatTest, ForcedLeadingLiteralIsInsertedOnCompiling) {
  R.SetAutoComplete(true);
  CompileMask(R, "'('\\d");
  EXPECT_EQ("(", Rec->Inserted);
  EXPECT_FALSE(R.IsAtStart());
  EXPECT_TRUE(Type('5'));
  EXPECT_TRUE(R.IsComplete());
}

TEST_F(RegExprAutomatTest, SwitchingAutoCompleteOnInsertsAtOnce) {
  CompileMask(R, "ab\\d");
  EXPECT_EQ("", Rec->Inserted);
  R.SetAutoComplete(true);
  // The run ends after "ab" because \d leaves the next character open.
  EXPECT_EQ("ab", Rec->Inserted);
  R.SetAutoComplete(true);
  EXPECT_EQ("ab", Rec->Inserted);
}

TEST_F(RegExprAutomatTest, SeparatorIsInsertedAndRemovedWithTheDigitBeforeIt) {
  R.SetAutoComplete(true);
  CompileMask(R, "\\d\\d/\\d\\d");
  EXPECT_TRUE(Type('1'));
  EXPECT_EQ("", Rec->Inserted);
  EXPECT_TRUE(Type('2'));
  EXPECT_EQ("/", Rec->Inserted);
  EXPECT_EQ(3, R.Automat()->HistoryCount());
  // One Prev undoes two steps, the inserted "/" and the '2' before it, so the history falls from 3
  // to 1. Removed counts the separator only.
  EXPECT_TRUE(R.Prev());
  EXPECT_EQ(1, Rec->Removed);
  EXPECT_EQ(1, R.Automat()->HistoryCount());  // only the first digit is left
  EXPECT_FALSE(Type('/'));
  EXPECT_TRUE(Type('3'));
  // Typing the second digit again forces the separator again, and the recorder now holds both
  // insertions.
  EXPECT_EQ("//", Rec->Inserted);
  EXPECT_TRUE(Type('4'));
  EXPECT_TRUE(Type('5'));
  EXPECT_TRUE(R.IsComplete());
}

TEST_F(RegExprAutomatTest, NothingIsInsertedWhereTheNextCharacterIsOpen) {
  R.SetAutoComplete(true);
  CompileMask(R, "[a](b|c)");
  EXPECT_TRUE(Type('a'));
  // After 'a' either b or c may follow, so no single character is forced.
  EXPECT_EQ("", Rec->Inserted);
  // A forced run stops where the text could already end.
  CompileMask(R, "a(bc)?");
  EXPECT_EQ("a", Rec->Inserted);
  EXPECT_TRUE(R.IsComplete());
}

TEST_F(RegExprAutomatTest, RollbackStopsWhereTheTextCouldEnd) {
  R.SetAutoComplete(true);
  CompileMask(R, "\\d(xy)?");
  EXPECT_TRUE(Type('1'));
  EXPECT_TRUE(Type('x'));
  EXPECT_EQ("y", Rec->Inserted);
  // The three steps 1, x and y shrink to one, yet the recorder counts a single removal.
  EXPECT_TRUE(R.Prev());
  EXPECT_EQ(1, Rec->Removed);
  EXPECT_TRUE(R.IsComplete());  // back after the digit
  EXPECT_EQ(1, R.Automat()->HistoryCount());
}

TEST_F(RegExprAutomatTest, ChangedSeparatorAppliesToACompiledMask) {
  CompileMask(R, "\\d/\\d:\\d");
  EXPECT_TRUE(Type('1'));
  {
    // The compiled mask keeps "/" and ":" as separators and looks up their characters while
    // matching, so the '1' typed before the change stays valid.
    TScopedFormatSettings Dots(WithSeparators('.', '-'));
    EXPECT_FALSE(Type('/'));
    EXPECT_TRUE(Type('.'));
    EXPECT_TRUE(Type('2'));
    EXPECT_FALSE(Type(':'));
    char Ch;
    ASSERT_TRUE(R.Automat()->GetPossibleStates()->IsSingleLiteral(Ch));
    EXPECT_EQ('-', Ch);
    EXPECT_TRUE(Type('-'));
  }
  // The inner settings ended with their block, so the same compiled mask takes "/" and ":" again.
  R.Reset();
  AnsiString Accepted;
  R.AcceptText("1/2:3", Accepted);
  EXPECT_EQ("1/2:3", Accepted);
}

TEST_F(RegExprAutomatTest, SingleLiteralNeedsOneCharacterOfLiteralStates) {
  const struct {
    const char* Mask;
    bool Single;
    char Ch;
  } kCases[] = {{"a", true, 'a'}, {"(a|a)", true, 'a'},   {"(a|b)", false, 0},   {"[a]", false, 0},
                {"/", true, '/'}, {"(/|'/')", true, '/'}, {"(a|\\d)", false, 0}, {"a?b", false, 0}};
  for (const auto& C : kCases) {
    SCOPED_TRACE(C.Mask);
    CompileMask(R, C.Mask);
    char Ch = 0;
    auto Possible = R.Automat()->GetPossibleStates();
    // Two states still count as single when they stand for the same character, as in (a|a). A set
    // such as [a] does not count, though it holds one character.
    EXPECT_EQ(C.Single, Possible->IsSingleLiteral(Ch));
    if (C.Single) {
      EXPECT_EQ(C.Ch, Ch);
    }
    EXPECT_FALSE(HasDuplicates(*Possible));
  }
  // The start state itself is no literal.
  char Ch = 0;
  EXPECT_FALSE(R.Automat()->CurrentStates().IsSingleLiteral(Ch));
}

TEST_F(RegExprAutomatTest, StatesAcceptThroughBlockStates) {
  CompileMask(R, "((a)?b)");
  TkxRegExprState* First = R.Automat()->StartState()->Nexts(0);  // the outer group's entry
  ASSERT_FALSE(First->IsSimple());
  // The group around a is optional, so both a and b can be reached from the entry.
  EXPECT_EQ(2, First->GetSimpleStates()->Count());
  char Ch = 'b';
  auto Accepted = First->Accept(Ch, false);
  ASSERT_EQ(1, Accepted->Count());
  EXPECT_TRUE(Accepted->Items(0)->IsSimple());
  Ch = 'c';
  // A refused character gives an empty set, not a null one.
  EXPECT_EQ(0, First->Accept(Ch, false)->Count());
}

TEST_F(RegExprAutomatTest, AStepThroughARunOfOptionalItemsCostsInProportionToTheMask) {
  // 150 optional characters, then 150 counted ones: every optional item may
  // be skipped, so a step may reach any later one of them.
  AnsiString Mask;
  for (int I = 0; I < 150; ++I) Mask += "a?";
  Mask += "a{150}";
  CompileMask(R, Mask);
  TkxRegExprAutomat* A = R.Automat();
  uint64_t MostVisits = 0;
  // Three hundred characters use up the 150 optional items and the 150 counted ones, so the next
  // 'a' must be refused.
  for (int I = 0; I < 300; ++I) {
    const uint64_t Before = A->WalkVisits();
    ASSERT_TRUE(Type('a')) << I;
    MostVisits = std::max(MostVisits, A->WalkVisits() - Before);
  }
  EXPECT_TRUE(R.IsComplete());
  char Ch = 'a';
  EXPECT_FALSE(R.Next(Ch));
  // Each state and its few successors once, not every later item of the run
  // from every state that can be current.
  EXPECT_LE(MostVisits, uint64_t(4) * A->StateCount());
  // The text is complete from 150 characters on, and not before.
  R.Reset();
  for (int I = 0; I < 149; ++I) Type('a');
  EXPECT_FALSE(R.IsComplete());
  Type('a');
  EXPECT_TRUE(R.IsComplete());
}

}  // namespace regexpr_automat_tests
