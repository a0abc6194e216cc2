/*
 * Checks the pointer list through its public calls: growth and shrinking, index errors, searching,
 * moving, clearing and assigning. Many tests fill a list with letters, make a call, then compare
 * the list's text, its capacity and the log of OnDelete events. Letters are mere pointer values,
 * so tests of ownership use probes instead, real objects whose destruction goes into the same log
 * and can be ordered against the events. The log and recorder are declared before the list,
 * because a list being freed clears itself and still calls its handler.
 */
#include "KlList.h"

#include <gtest/gtest.h>

#include <functional>

#include "SupportFixtures.h"

using namespace fixtures;

namespace {

using ListPtr = Owned<TKlList>;
// Gives one entry per character, in string order. Without an argument nothing is allocated yet:
// the capacity is 0 until the first entry goes in. Such lists must not be freed with
// AutoClearObjects on.
ListPtr NewList(const std::string& letters = "") {
  ListPtr list = Make<TKlList>();
  Fill(list.get(), letters);
  return list;
}

// Turns the outcome into text, so a call that raises nothing shows up as a mismatch. Only
// EKlListError is caught; another exception passes through and fails the test.
std::string IndexMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKlListError& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// The rows fit one rule: a deletion gives back 256 slots once more than 256 are free. From 257
// entries (capacity 512), one deletion leaves exactly 256 free and changes nothing; the second
// leaves 257 free and drops the capacity to 256.
TEST(KlList, CapacityMovesInStepsOf256AndShrinksOneStepPerCall) {
  struct Row {
    int adds, deletes, capacity;
  } rows[] = {
      {1, 0, 256},     {256, 0, 256},   {257, 0, 512},
      {257, 1, 512},   {257, 2, 256},    // count 255: one step back
      {257, 100, 256}, {257, 257, 256},  // never below 256 by deleting
      {513, 0, 768},   {513, 1, 768},   {513, 2, 512},
  };
  for (const Row& r : rows) {
    ListPtr list = NewList();
    for (int i = 0; i < r.adds; ++i) list->Add(Letter('A'));
    for (int i = 0; i < r.deletes; ++i) list->Delete(list->Count() - 1);
    EXPECT_EQ(list->Capacity(), r.capacity) << r.adds << " added, " << r.deletes << " deleted";
  }

  // Many entries removed in one call still give back one step only.
  ListPtr list = NewList();
  for (int i = 0; i < 700; ++i) list->Add(Letter('B'));
  ASSERT_EQ(list->Capacity(), 768);
  // Both ends are included, so 691 of the 700 entries go and 9 stay. 759 slots are then free, yet
  // the capacity falls only from 768 to 512; the next removal takes the second step.
  list->DeleteRange(0, 690);
  EXPECT_EQ(list->Count(), 9);
  EXPECT_EQ(list->Capacity(), 512);
  list->Remove(Letter('B'));
  EXPECT_EQ(list->Capacity(), 256);
  list->Clear();
  EXPECT_EQ(list->Capacity(), 0);
  EXPECT_EQ(list->Count(), 0);
}

TEST(KlList, FailedCallsRaiseTheIndexErrorAndChangeNothing) {
  struct Row {
    const char* what;
    std::function<void(TKlList*)> call;
    // The number the message must carry: the offending argument itself, not the valid limit.
    // DeleteRange(2, 1) therefore reports its end, 1, and MoveRange(5, 5, 0) its start, 5.
    int value;
  } rows[] = {
      {"Get(Count)", [](TKlList* l) { l->Get(4); }, 4},
      {"Put(-1)", [](TKlList* l) { l->Put(-1, Letter('X')); }, -1},
      {"Insert(Count+1)", [](TKlList* l) { l->Insert(5, Letter('X')); }, 5},
      {"Delete(Count)", [](TKlList* l) { l->Delete(4); }, 4},
      {"DeleteRange end before start", [](TKlList* l) { l->DeleteRange(2, 1); }, 1},
      {"DeleteRange end beyond", [](TKlList* l) { l->DeleteRange(1, 4); }, 4},
      {"IndexOfFrom(-1)", [](TKlList* l) { l->IndexOfFrom(-1, Letter('A')); }, -1},
      {"IndexOfBack(Count)", [](TKlList* l) { l->IndexOfBack(4, Letter('A')); }, 4},
      {"ExtractAt(Count)", [](TKlList* l) { l->ExtractAt(4); }, 4},
      {"Move to Count", [](TKlList* l) { l->Move(0, 4); }, 4},
      {"Move from -1", [](TKlList* l) { l->Move(-1, 2); }, -1},
      {"MoveRange target inside block", [](TKlList* l) { l->MoveRange(0, 2, 1); }, 1},
      {"MoveRange target beyond", [](TKlList* l) { l->MoveRange(0, 1, 4); }, 4},
      {"MoveRange end beyond", [](TKlList* l) { l->MoveRange(2, 4, 0); }, 4},
      {"MoveRange start beyond", [](TKlList* l) { l->MoveRange(5, 5, 0); }, 5},
      {"SetCount too large", [](TKlList* l) { l->SetCount(134217728); }, 134217728},
      {"SetCount negative", [](TKlList* l) { l->SetCount(-1); }, -1},
      {"SetCapacity below Count", [](TKlList* l) { l->SetCapacity(3); }, 3},
  };
  for (const Row& r : rows) {
    Log log;
    TDeleteRecorder recorder(&log);
    ListPtr list = NewList("ABCD");
    // With a handler attached, the empty log proves that the arguments are checked before any
    // entry is announced.
    list->OnDelete = TKlListDeleteEvent(&recorder, &TDeleteRecorder::Deleted);
    EXPECT_EQ(IndexMessage([&] { r.call(list.get()); }),
              "List index [" + std::to_string(r.value) + "] out of bounds...")
        << r.what;
    EXPECT_EQ(Text(list.get()), "ABCD") << r.what;
    EXPECT_EQ(list->Capacity(), 256) << r.what;
    EXPECT_TRUE(log.empty()) << r.what;
  }

  ListPtr empty = NewList();
  EXPECT_EQ(IndexMessage([&] { empty->Delete(0); }), "List index [0] out of bounds...");
  EXPECT_EQ(empty->Capacity(), 0);
}

TEST(KlList, InsertAtCountAppendsAndSetCountFillsWithNil) {
  ListPtr list = NewList("AB");
  list->Insert(2, Letter('C'));
  list->Insert(0, Letter('Z'));
  EXPECT_EQ(Text(list.get()), "ZABC");

  ListPtr sized = NewList();
  sized->SetCount(5);
  EXPECT_EQ(Text(sized.get()), "-----");
  // SetCount allocates exactly what it needs, here 5 slots; the steps of 256 apply when entries
  // are added one by one.
  EXPECT_EQ(sized->Capacity(), 5);
  sized->Put(1, Letter('Q'));
  sized->SetCount(2);  // drops silently
  EXPECT_EQ(Text(sized.get()), "-Q");
  sized->SetCount(4);  // the freed slots come back as nil, not as old entries
  EXPECT_EQ(Text(sized.get()), "-Q--");
}

TEST(KlList, SearchesFindEntriesByIdentityInTheirDirection) {
  ListPtr list = NewList("ABCAB");
  EXPECT_EQ(list->IndexOf(Letter('B')), 1);
  EXPECT_EQ(list->IndexOf(Letter('Z')), -1);
  // The start index is itself searched, in both directions: from 2, 'C' is found at 2, while 'B'
  // is found at 4 going forward and at 1 going back.
  EXPECT_EQ(list->IndexOfFrom(2, Letter('B')), 4);
  EXPECT_EQ(list->IndexOfFrom(2, Letter('C')), 2);
  EXPECT_EQ(list->IndexOfBack(2, Letter('A')), 0);
  EXPECT_EQ(list->IndexOfBack(2, Letter('B')), 1);

  ListPtr other = NewList("ABCD");
  EXPECT_EQ(other->IndexOfBack(2, Letter('D')), -1);  // only at index 3
}

TEST(KlList, DeleteRangeNotifiesEachEntryInOrderAndNeverFrees) {
  Log log;
  TDeleteRecorder recorder(&log);
  ListPtr list = NewList("ABCDEF");
  list->SetAutoClearObjects(true);  // letters are no objects: freeing them would crash
  list->OnDelete = TKlListDeleteEvent(&recorder, &TDeleteRecorder::Deleted);
  list->DeleteRange(2, 3);
  EXPECT_EQ(Text(list.get()), "ABEF");
  EXPECT_EQ(log, (Log{"delete C", "delete D"}));
  EXPECT_EQ(recorder.Senders, (std::vector<TObject*>{list.get(), list.get()}));
  // The letters still in the list would be freed as objects when the list clears itself at the end
  // of its life, so ownership has to be switched off first.
  list->SetAutoClearObjects(false);
}

TEST(KlList, RemoveAndExtractAt) {
  Log log;
  TDeleteRecorder recorder(&log);
  ListPtr list = NewList("ABCB");
  list->OnDelete = TKlListDeleteEvent(&recorder, &TDeleteRecorder::Deleted);
  // Remove returns the index where the entry stood, or -1, and takes out the first match only: the
  // second B stays.
  EXPECT_EQ(list->Remove(Letter('B')), 1);
  EXPECT_EQ(list->Remove(Letter('Z')), -1);
  EXPECT_EQ(Text(list.get()), "ACB");
  list->ExtractAt(0);
  EXPECT_EQ(Text(list.get()), "CB");
  EXPECT_EQ(log, (Log{"delete B"}));  // the extraction is silent
}

// NewIndex counts in the old numbering. Moving 0..1 of ABCDE to 3 puts AB before D, the old entry
// 3, and gives CABDE.
TEST(KlList, MoveAndMoveRangePlaceEntriesBeforeTheTarget) {
  struct Row {
    const char* before;
    int curStart, curEnd, newIndex;
    const char* after;
  } rows[] = {
      {"ABCDE", 0, 1, 3, "CABDE"}, {"ABCDE", 3, 4, 0, "DEABC"}, {"ABCDE", 1, 1, 4, "ACDBE"},
      {"ABCDE", 2, 4, 1, "ACDEB"}, {"ABCDE", 2, 3, 2, "ABCDE"},  // CurStart = NewIndex
  };
  for (const Row& r : rows) {
    ListPtr list = NewList(r.before);
    list->MoveRange(r.curStart, r.curEnd, r.newIndex);
    EXPECT_EQ(Text(list.get()), r.after) << r.curStart << ".." << r.curEnd << " -> " << r.newIndex;
  }

  ListPtr list = NewList("ABC");
  // Move differs from MoveRange: its second argument is the final index. A lands at 2 here,
  // whereas a one-entry block moved to 2 would stop before C and give BAC.
  list->Move(0, 2);
  EXPECT_EQ(Text(list.get()), "BCA");
  list->Move(2, 0);
  EXPECT_EQ(Text(list.get()), "ABC");
}

TEST(KlList, PutAnnouncesTheReplacedEntryWithoutFreeingIt) {
  Log log;
  TDeleteRecorder recorder(&log);
  auto* old = Create<TProbe>(&log, 'P');
  recorder.Probes = {old};
  ListPtr list = NewList();
  list->SetAutoClearObjects(true);
  list->OnDelete = TKlListDeleteEvent(&recorder, &TDeleteRecorder::Deleted);
  list->Add(old);
  list->Add(nullptr);
  list->Put(0, nullptr);
  list->Put(1, nullptr);  // over nil: nothing to announce
  EXPECT_EQ(log, (Log{"delete P"}));
  EXPECT_EQ(old->Frees, 0);
  // Put hands the replaced object back to the caller's care, so the test has to free it.
  old->Free();
}

TEST(KlList, ClearNotifiesEveryEntryBeforeTheFirstIsDestroyed) {
  Log log;
  TDeleteRecorder recorder(&log);
  auto* a = Create<TProbe>(&log, 'A');
  auto* b = Create<TProbe>(&log, 'B', true);  // its destruction fails: Clear goes on
  auto* c = Create<TProbe>(&log, 'C');
  recorder.Probes = {a, b, c};
  ListPtr list = NewList();
  list->SetAutoClearObjects(true);
  list->OnDelete = TKlListDeleteEvent(&recorder, &TDeleteRecorder::Deleted);
  list->Add(a);
  list->Add(nullptr);
  list->Add(b);
  list->Add(c);
  list->Clear();
  // Clear works in two passes, all events first and then the destruction. The nil entry is
  // announced as "-", unlike in Put, but has nothing to destroy.
  EXPECT_EQ(log,
            (Log{"delete A", "delete -", "delete B", "delete C", "free A", "free B", "free C"}));
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Capacity(), 0);
  // B refused to be destroyed and is still alive outside the list, so it is freed by hand once it
  // no longer refuses.
  b->Refuse = false;
  b->Free();
}

TEST(KlList, FreeingTheListClearsItWithItsOwnRules) {
  Log log;
  TDeleteRecorder recorder(&log);
  auto* a = Create<TProbe>(&log, 'A');
  recorder.Probes = {a};
  TKlList* list = Create<TKlList>();
  list->SetAutoClearObjects(true);
  list->OnDelete = TKlListDeleteEvent(&recorder, &TDeleteRecorder::Deleted);
  list->Add(a);
  list->Free();
  EXPECT_EQ(log, (Log{"delete A", "free A"}));
}

// A destructor that raises inside Delete: the entry is out of the list
// already, so a later Clear does not free it a second time.
TEST(KlList, DeleteTakesTheEntryOutBeforeDestroyingIt) {
  Log log;
  auto* a = Create<TProbe>(&log, 'A', true);
  auto* b = Create<TProbe>(&log, 'B');
  ListPtr list = NewList();
  list->SetAutoClearObjects(true);
  list->Add(a);
  list->Add(b);
  // Unlike Clear, Delete lets the destructor's exception reach the caller.
  EXPECT_THROW(list->Delete(0), Exception);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Get(0), b);
  list->Clear();
  EXPECT_EQ(a->Frees, 1);
  EXPECT_EQ(log, (Log{"free A", "free B"}));
  a->Refuse = false;
  a->Free();
}

TEST(KlList, AnOnDeleteThatRaisesLeavesTheEntriesInTheList) {
  struct Raiser : TObject {
    void Deleted(TObject*, void* Item) {
      // D is the third entry of the range 1..4, so B and C have already been announced when this
      // raises. They stay in the list too, because removal starts only after the last
      // announcement.
      if (Item == Letter('D')) throw Exception("refused");
    }
  } raiser;
  ListPtr list = NewList("ABCDE");
  list->OnDelete = TKlListDeleteEvent(&raiser, &Raiser::Deleted);
  EXPECT_THROW(list->DeleteRange(1, 4), Exception);
  EXPECT_EQ(Text(list.get()), "ABCDE");
  EXPECT_THROW(list->Clear(), Exception);
  EXPECT_EQ(Text(list.get()), "ABCDE");
  // Without this, freeing the list would clear it and call the handler, which would raise on D
  // again.
  list->OnDelete = nullptr;
}

TEST(KlList, AssignCopiesEntriesAndCapacityButNotOwnershipOrEvent) {
  Log log;
  TDeleteRecorder recorder(&log);
  ListPtr source = NewList("XYZ");
  source->SetCapacity(300);
  ListPtr target = NewList("AB");
  target->OnDelete = TKlListDeleteEvent(&recorder, &TDeleteRecorder::Deleted);
  target->Assign(source.get());
  EXPECT_EQ(Text(target.get()), "XYZ");
  EXPECT_EQ(target->Capacity(), 300);
  EXPECT_EQ(log, (Log{"delete A", "delete B"}));  // the old entries were cleared
  EXPECT_FALSE(target->AutoClearObjects());
  EXPECT_TRUE(target->OnDelete == TKlListDeleteEvent(&recorder, &TDeleteRecorder::Deleted));

  // Assigning a list to itself keeps its entries.
  log.clear();
  // Clearing the target first, as for another source, would lose XYZ before it could be copied;
  // the empty log shows that no clearing took place.
  target->Assign(target.get());
  EXPECT_EQ(Text(target.get()), "XYZ");
  EXPECT_TRUE(log.empty());

  TStringList strings;
  // The source's type is checked before the old entries are cleared, so a refused Assign leaves
  // the target as it was.
  EXPECT_THROW(target->Assign(&strings), EConvertError);
  EXPECT_EQ(Text(target.get()), "XYZ");
}

}  // namespace
