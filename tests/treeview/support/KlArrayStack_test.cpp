/*
 * Checks a growable array and a stack of object pointers, mostly through their counts, their
 * capacities and a log of what was deleted. Writing past the end of the array extends it with nil
 * entries, and both containers grow by the same steps and halve their storage once less than half
 * is used. The array can also announce or destroy the entries it drops, and the order in the log
 * is part of what is expected. Calls that fail must leave contents and capacity as they were.
 */
#include <gtest/gtest.h>

#include "KlArray.h"
#include "KlStack.h"
#include "SupportFixtures.h"

using namespace fixtures;

namespace {

TEST(KlArray, ReadsBeyondTheEndYieldNilAndNegativeIndicesRaise) {
  auto array = Make<TKlArray>();
  for (char c : std::string("ABC")) array->Put(c - 'A', Letter(c));
  // Reading past the end neither raises nor extends the array, so the count stays 3.
  EXPECT_EQ(array->Get(100), nullptr);
  EXPECT_EQ(array->Count(), 3);
  try {
    array->Get(-1);
    FAIL() << "nothing raised";
  } catch (const EKlArrayError& e) {
    EXPECT_EQ(e.Message(), "List index [-1] out of bounds...");
  }
  EXPECT_THROW(array->Put(-2, Letter('X')), EKlArrayError);
  // With three entries, index 3 is already outside for Delete, although Put would accept it. A
  // capacity of 2 is refused because it is below the count. The text check at the end shows that
  // none of the failed calls changed an entry.
  EXPECT_THROW(array->Delete(3), EKlArrayError);
  EXPECT_THROW(array->SetCount(134217728), EKlArrayError);
  EXPECT_THROW(array->SetCapacity(2), EKlArrayError);
  EXPECT_EQ(Text(array.get()), "ABC");
}

TEST(KlArray, PutBeyondTheEndGrowsToExactlyThatIndex) {
  auto array = Make<TKlArray>();
  // The capacity becomes index + 1 = 6 and is not rounded up to a growth step. The five skipped
  // entries are nil and print as dashes.
  array->Put(5, Letter('X'));
  EXPECT_EQ(array->Count(), 6);
  EXPECT_EQ(array->Capacity(), 6);
  EXPECT_EQ(Text(array.get()), "-----X");
}

TEST(KlArray, NotificationsOfDeleteAndClear) {
  Log log;
  TDeleteRecorder recorder(&log);
  auto array = Make<TKlArray>();
  array->OnDelete = TKlListDeleteEvent(&recorder, &TDeleteRecorder::Deleted);
  array->Put(0, Letter('A'));
  array->Put(2, Letter('C'));
  array->Put(0, Letter('B'));  // replaces A: announced
  array->Put(1, Letter('D'));  // over nil: not announced
  // Overwriting D with nil announces D; the second nil finds nothing there and stays silent. The
  // array is then B, nil, C.
  array->Put(1, nullptr);
  array->Put(1, nullptr);
  EXPECT_EQ(log, (Log{"delete A", "delete D"}));

  log.clear();
  array->Delete(1);  // a nil entry is announced by Delete ...
  EXPECT_EQ(log, (Log{"delete -"}));
  EXPECT_EQ(Text(array.get()), "BC");

  log.clear();
  array->Put(3, nullptr);
  array->Clear();  // ... but not by Clear
  EXPECT_EQ(log, (Log{"delete B", "delete C"}));
  EXPECT_EQ(array->Count(), 0);
  EXPECT_EQ(array->Capacity(), 0);
}

TEST(KlArray, DeleteHalvesTheCapacityWhenLessThanHalfIsUsed) {
  auto array = Make<TKlArray>();
  array->Put(7, Letter('H'));
  ASSERT_EQ(array->Capacity(), 8);
  // The counts after the deletes are 7 down to 0. At 4 of 8 nothing happens because 4 is exactly
  // half; at 3 the capacity drops to 4, at 1 to 2, and at 0 to 1.
  const int capacities[] = {8, 8, 8, 8, 4, 4, 2, 1};  // after each Delete(0)
  for (int expected : capacities) {
    array->Delete(0);
    EXPECT_EQ(array->Capacity(), expected) << "count " << array->Count();
  }
}

TEST(KlArray, GrowFollowsTheFourSixteenQuarterRule) {
  auto array = Make<TKlArray>();
  std::vector<int> seen;
  for (int i = 0; i < 10; ++i) {
    array->Grow();
    seen.push_back(array->Capacity());
  }
  // Steps of 4 take it to 12, steps of 16 to 76, then a quarter is added and rounded down: 76 + 19
  // = 95, 95 + 23 = 118, 118 + 29 = 147.
  EXPECT_EQ(seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
}

TEST(KlArray, OwningArrayDestroysEntriesOnceAndSurvivesRaisingDestructors) {
  Log log;
  TProbe* a = Create<TProbe>(&log, 'A', true);
  TProbe* b = Create<TProbe>(&log, 'B');
  TProbe* c = Create<TProbe>(&log, 'C', true);
  TProbe* d = Create<TProbe>(&log, 'D');
  auto array = Make<TKlArray>();
  array->SetAutoClearObjects(true);
  array->Put(0, a);
  array->Put(1, b);
  array->Put(3, c);
  array->Put(4, d);
  EXPECT_THROW(array->Delete(0), Exception);  // out of the array before it dies
  EXPECT_EQ(array->Count(), 4);
  EXPECT_EQ(array->Get(0), b);
  // B, nil, C and D are left. C raises while being destroyed, yet D must still be reached and
  // nothing may escape from here.
  array.reset();
  EXPECT_EQ(log, (Log{"free A", "free B", "free C", "free D"}));
  EXPECT_EQ(a->Frees, 1);
  // The two objects that refused to die still exist, so they are told to give in and are freed by
  // hand, after the log has been compared.
  for (TProbe* p : {a, c}) {
    p->Refuse = false;
    p->Free();
  }
}

TEST(KlStack, GrowsByTheRuleAndHalvesWhenPopped) {
  auto stack = Make<TKlStack>();
  std::vector<int> capacities;
  for (char c : std::string("ABCDEFGHI")) {
    stack->Push(Letter(c));
    capacities.push_back(stack->Capacity());
  }
  // Storage grows on the first, fifth and ninth push, when the previous slots are full.
  EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 8, 8, 8, 8, 12}));
  EXPECT_EQ(NameOf(stack->GetItem(stack->Count() - 1)), 'I');
  EXPECT_EQ(NameOf(stack->GetItem(0)), 'A');

  // 12 slots: popping down to 6 entries keeps them, down to 5 halves.
  std::string popped;
  while (stack->Count() > 6) popped += NameOf(stack->Pop());
  EXPECT_EQ(popped, "IHG");
  EXPECT_EQ(stack->Capacity(), 12);
  EXPECT_EQ(NameOf(stack->Pop()), 'F');
  EXPECT_EQ(stack->Capacity(), 6);
}

TEST(KlStack, ErrorsLeaveTheStackAsItWas) {
  auto stack = Make<TKlStack>();
  try {
    stack->Pop();
    FAIL() << "nothing raised";
  } catch (const EKlStackError& e) {
    EXPECT_EQ(e.Message(), "KlStack is empty.");
  }
  EXPECT_EQ(stack->Count(), 0);
  stack->Push(Letter('A'));
  stack->Push(Letter('B'));
  // 1 is below the count of two, the other value is too large; both give the same message and
  // leave the capacity at 4.
  for (int bad : {1, 134217728}) {
    try {
      stack->SetCapacity(bad);
      FAIL() << "nothing raised for " << bad;
    } catch (const EKlStackError& e) {
      EXPECT_EQ(e.Message(), "Invalid KlStack capacity.");
    }
  }
  EXPECT_EQ(stack->Capacity(), 4);
  EXPECT_EQ(NameOf(stack->Pop()), 'B');
  EXPECT_EQ(NameOf(stack->Pop()), 'A');
}

}  // namespace
