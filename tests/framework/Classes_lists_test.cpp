/*
 * Exercises the containers: TList and TObjectList, the string lists, and TCollection with its
 * items, plus the events that pass parameters by reference. The tests change a container and
 * compare its content with a literal, while small descendants record the notices that arrive
 * through virtual methods such as Notify, Update and SetUpdateState. Much of it concerns what a
 * refused or failing call leaves behind, and how update brackets merge many changes into one
 * notice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Contnrs.h"
#include "ExceptionMessage.h"

namespace {

// ---------------------------------------------------------------------------
// TList, TObjectList

class TRecordingList : public TList {
  KL_CLASS(TRecordingList, TList)
 public:
  // Clears here, while Notify still resolves to this class and log still exists. During the base
  // destructor a virtual call would reach the base version instead.
  ~TRecordingList() override { Clear(); }
  std::vector<std::pair<intptr_t, TListNotification>> log;

 protected:
  void Notify(void* Ptr, TListNotification Action) override {
    log.emplace_back(reinterpret_cast<intptr_t>(Ptr), Action);
  }
};

// Makes a pointer out of a small number. The lists store and compare these values and must not
// dereference them, so they cannot go into an owning list.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

TEST(List, IndexErrorsNameTheIndex) {
  TList list;
  list.Add(P(1));
  list.Add(P(2));
  EXPECT_EQ(MessageOf<EListError>([&] { list.Items(2); }), "List index out of bounds (2)");
  EXPECT_EQ(MessageOf<EListError>([&] { list.Delete(-1); }), "List index out of bounds (-1)");
  // Insert accepts 0 up to Count, so with two items 2 is valid and 3 is the first index refused.
  EXPECT_EQ(MessageOf<EListError>([&] { list.Insert(3, nullptr); }),
            "List index out of bounds (3)");
  EXPECT_EQ(MessageOf<EListError>([&] { list.Move(0, 2); }), "List index out of bounds (2)");
  list.Insert(2, P(3));  // at Count appends
  EXPECT_EQ(list.Last(), P(3));
  TList empty;
  // First on an empty list is reported as a failed access to index 0.
  EXPECT_EQ(MessageOf<EListError>([&] { empty.First(); }), "List index out of bounds (0)");
}

TEST(List, NotifiesAdditionsDeletionsAndExtractionsOfNonNilItems) {
  TRecordingList list;
  list.Add(P(1));
  list.Add(nullptr);
  list.Insert(0, P(2));
  // The list is 2, 1, nil before this line and 2, 1, 3 after it. Extracting 1, removing 2 and
  // clearing then take out one item each, which gives the last three entries of the log.
  list.SetItems(2, P(3));  // nil replaced: only the addition
  list.Extract(P(1));
  list.Remove(P(2));
  list.Clear();
  std::vector<std::pair<intptr_t, TListNotification>> expected{
      {1, lnAdded}, {2, lnAdded}, {3, lnAdded}, {1, lnExtracted}, {2, lnDeleted}, {3, lnDeleted}};
  EXPECT_EQ(list.log, expected);
  EXPECT_EQ(list.Count(), 0);
  // Clear gives up the storage as well as the items.
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(List, MoveExchangePackAndGrowth) {
  TList list;
  std::vector<int> capacities;
  for (intptr_t i = 1; i <= 9; ++i) {
    list.Add(P(i));
    capacities.push_back(list.Capacity());
  }
  // Capacity grows by four at these sizes: the fifth item takes it from 4 to 8 and the ninth from
  // 8 to 12.
  EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 8, 8, 8, 8, 12}));
  list.Move(0, 8);
  EXPECT_EQ(list.Items(8), P(1));
  EXPECT_EQ(list.First(), P(2));
  // After the move the list runs 2 to 9 and then 1; exchanging the ends brings 1 back to the front
  // and puts 2 last.
  list.Exchange(0, 8);
  EXPECT_EQ(list.First(), P(1));
  list.SetItems(3, nullptr);
  list.SetItems(4, nullptr);
  // Closes the gaps of the two nil items, leaving 9 - 2 = 7.
  list.Pack();
  EXPECT_EQ(list.Count(), 7);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  // Raising the count from 7 to 9 fills the new places with nil.
  list.SetCount(9);
  EXPECT_EQ(list.Items(8), nullptr);
  // Capacity may not fall below Count, which is 9 here.
  EXPECT_THROW(list.SetCapacity(3), EListError);
}

// Negative, zero or positive, as the sort expects. The difference is narrowed to int, which suits
// the small numbers used here but not arbitrary pointers.
int CompareInts(void* a, void* b) {
  return static_cast<int>(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b));
}

TEST(List, SortOrdersByTheCompareFunction) {
  TList list;
  for (intptr_t v : {5, 3, 9, 1, 5, 7, 2, 8, 0, 4}) list.Add(P(v));
  list.Sort(CompareInts);
  std::vector<intptr_t> got;
  for (int i = 0; i < list.Count(); ++i) got.push_back(reinterpret_cast<intptr_t>(list.Items(i)));
  EXPECT_EQ(got, (std::vector<intptr_t>{0, 1, 2, 3, 4, 5, 5, 7, 8, 9}));
  // Swapping the arguments reverses the order.
  list.SortBy([](void* a, void* b) { return CompareInts(b, a); });
  EXPECT_EQ(list.First(), P(9));
  TList empty;
  empty.Sort(CompareInts);
}

// Counts living instances in a variable of the test, which must outlive the objects.
class TCountedObject : public TObject {
  KL_CLASS(TCountedObject, TObject)
 public:
  explicit TCountedObject(int* live) : live_(live) { ++*live_; }
  ~TCountedObject() override { --*live_; }
  int* live_;
};

TEST(ObjectList, OwnsItsObjectsUnlessExtracted) {
  int live = 0;
  auto* list = Create<TObjectList>();
  auto* a = new TCountedObject(&live);
  auto* b = new TCountedObject(&live);
  list->Add(a);
  list->Add(b);
  list->Add(new TCountedObject(&live));
  list->SetItems(2, new TCountedObject(&live));  // the replaced one is freed
  // Four objects were made, and storing the last at index 2 freed the one it replaced.
  EXPECT_EQ(live, 3);
  // Extract hands the object back without freeing it, so the test deletes a itself later. Remove
  // frees b, which leaves a and the replacement.
  EXPECT_EQ(list->Extract(a), a);
  list->Remove(b);
  EXPECT_EQ(live, 2);
  // By default just the exact class matches. With false, descendants count too, and the remaining
  // TCountedObject is found as a TObject.
  EXPECT_EQ(list->FindInstanceOf(&TObject::StaticClass()), -1);
  EXPECT_EQ(list->FindInstanceOf(&TObject::StaticClass(), false), 0);
  list->Free();
  EXPECT_EQ(live, 1);
  delete a;

  TObjectList notOwning(false);
  // A stack object, so the list must leave it alone; the final count of 1 is this object, still
  // alive after Clear.
  TCountedObject c(&live);
  notOwning.Add(&c);
  notOwning.Clear();
  EXPECT_EQ(live, 1);
}

// ---------------------------------------------------------------------------
// TStrings, TStringList

std::vector<std::string> Lines(TStrings& s) {
  std::vector<std::string> r;
  for (int i = 0; i < s.Count(); ++i) r.push_back(s.Strings(i));
  return r;
}

class TChangeCounter : public TObject {
 public:
  void Change(TObject*) { ++changes; }
  void Changing(TObject*) { ++changings; }
  int changes = 0, changings = 0;
};

TEST(StringList, TextSplitsOnCrLfAndCrLfAndJoinsWithCrLf) {
  struct Row {
    const char* text;
    std::vector<std::string> lines;
  };
  // A CR followed by LF is one break, a lone CR or LF is one too. A break at the very end adds no
  // empty line, so the third row gives two lines, while breaks at the start or in the middle do
  // add one.
  const Row rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n\nx", {"", "", "x"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two breaks
  };
  for (const Row& r : rows) {
    TStringList list;
    list.SetText(r.text);
    EXPECT_EQ(Lines(list), r.lines) << r.text;
  }
  TStringList list;
  list.Add("a");
  list.Add("");
  list.Add("b");
  // The last line gets its CR LF too: three lines, three breaks.
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
  list.Clear();
  EXPECT_EQ(list.Text(), "");
}

TEST(StringList, IndexOfIgnoresCaseUnlessCaseSensitive) {
  TStringList list;
  list.Add("Alpha");
  list.Add("beta");
  EXPECT_EQ(list.IndexOf("ALPHA"), 0);
  EXPECT_EQ(list.IndexOf("Beta"), 1);
  EXPECT_EQ(list.IndexOf("gamma"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
  EXPECT_EQ(list.IndexOf("Alpha"), 0);
}

TEST(StringList, SortedFindGivesTheMatchOrTheInsertionIndex) {
  TStringList list;
  list.SetSorted(true);
  // APPLE equals Apple when case is ignored and is silently dropped under the default duplicates
  // setting, so four lines remain.
  for (const char* s : {"pear", "Apple", "fig", "banana", "APPLE"}) list.Add(s);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Apple", "banana", "fig", "pear"}));
  struct Row {
    const char* key;
    bool found;
    int index;
  };
  // For a missing key the index tells where it would go: cherry falls between banana at 1 and fig
  // at 2, giving 2, and zzz goes behind the last line, giving 4, the same as Count.
  const Row rows[] = {{"apple", true, 0},   {"FIG", true, 2},  {"aaa", false, 0},
                      {"cherry", false, 2}, {"zzz", false, 4}, {"Pear", true, 3}};
  for (const Row& r : rows) {
    int index = -1;
    EXPECT_EQ(list.Find(r.key, index), r.found) << r.key;
    EXPECT_EQ(index, r.index) << r.key;
  }
  EXPECT_EQ(list.IndexOf("BANANA"), 1);
  // Insert and SetStrings name a position, which could break the order, so a sorted list refuses
  // both.
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Insert(0, "x"); }),
            "Operation not allowed on sorted string list");
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.SetStrings(0, "x"); }),
            "Operation not allowed on sorted string list");
  list.SetDuplicates(dupError);
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Add("PEAR"); }),
            "String list does not allow duplicates");
  list.SetDuplicates(dupAccept);
  list.Add("FIG");
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Strings(2), "FIG");  // before the equal one already present
}

TEST(StringList, IgnoredDuplicateKeepsItsObject) {
  TStringList list;
  list.SetSorted(true);
  TObject a, b;
  list.AddObject("x", &a);
  // The result is the index of the line already there, and the object passed with the duplicate is
  // not stored.
  EXPECT_EQ(list.AddObject("X", &b), 0);
  EXPECT_EQ(list.Objects(0), &a);
}

TEST(StringList, SortAndCaseSensitivityReorder) {
  TStringList list;
  for (const char* s : {"b", "C", "a", "B"}) list.Add(s);
  list.Sort();
  // b and B compare equal here, so their order is left open and just the two ends are checked.
  EXPECT_EQ(list.IndexOf("a"), 0);
  EXPECT_EQ(list.Strings(3), "C");
  list.SetSorted(true);
  // Find depends on the order of the lines agreeing with the comparison in use, so changing the
  // comparison has to sort again.
  list.SetCaseSensitive(true);  // the sorted order follows the new comparison
  int index;
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(list.Strings(index), "B");
}

TEST(StringList, OneChangePerUpdateBracket) {
  TChangeCounter counter;
  TStringList list;
  list.OnChange = TNotifyEvent(&counter, &TChangeCounter::Change);
  list.OnChanging = TNotifyEvent(&counter, &TChangeCounter::Changing);
  list.Add("x");
  EXPECT_EQ(counter.changes, 1);
  EXPECT_EQ(counter.changings, 1);
  list.BeginUpdate();
  list.BeginUpdate();
  for (int i = 0; i < 5; ++i) list.Add("y");
  list.Delete(0);
  // Closes the inner bracket, which must fire nothing; the six changes are reported once, when the
  // outer one closes.
  list.EndUpdate();
  EXPECT_EQ(counter.changes, 1);
  list.EndUpdate();
  EXPECT_EQ(counter.changes, 2);
  EXPECT_EQ(counter.changings, 2);
  // Replaces the content and adds three lines, yet the count of changes goes up by one.
  list.SetText("a\r\nb\r\nc");  // one bracket of its own
  EXPECT_EQ(counter.changes, 3);
  TStringList empty;
  empty.OnChange = TNotifyEvent(&counter, &TChangeCounter::Change);
  // Clearing a list that is already empty is no change, so no event comes.
  empty.Clear();
  EXPECT_EQ(counter.changes, 3);
  // A failed call changes nothing and fires nothing.
  EXPECT_THROW(list.Delete(7), EStringListError);
  EXPECT_EQ(counter.changes, 3);
}

TEST(StringList, IndexOutOfBoundsIsAListError) {
  TStringList list;
  list.SetText("a\nb\nc");
  EXPECT_EQ(MessageOf<EListError>([&] { list.Strings(5); }), "List index out of bounds (5)");
  EXPECT_EQ(MessageOf<EListError>([&] { list.Objects(-1); }), "List index out of bounds (-1)");
  // With three lines an insertion is valid up to index 3, which would append, so 4 is the first
  // one refused.
  EXPECT_EQ(MessageOf<EListError>([&] { list.Insert(4, "x"); }), "List index out of bounds (4)");
  EXPECT_EQ(MessageOf<EListError>([&] { list.Exchange(0, 3); }), "List index out of bounds (3)");
}

TEST(StringList, MoveExchangeObjectsAndAssign) {
  TStringList list;
  TObject o1, o2;
  list.AddObject("one", &o1);
  list.AddObject("two", &o2);
  list.Add("three");
  // The object travels with its line: one and o1 end up together at index 2.
  list.Move(0, 2);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"two", "three", "one"}));
  EXPECT_EQ(list.Objects(2), &o1);
  EXPECT_EQ(list.IndexOfObject(&o2), 0);
  // Turns two, three, one into three, two, one, again with the objects.
  list.Exchange(0, 1);
  EXPECT_EQ(list.Objects(1), &o2);
  TStringList copy;
  // Must be gone after Assign, which replaces the content instead of adding to it.
  copy.Add("old");
  copy.Assign(&list);
  EXPECT_TRUE(copy.Equals(&list));
  EXPECT_EQ(copy.Objects(2), &o1);
  TCollection notStrings(nullptr);
  EXPECT_THROW(copy.Assign(&notStrings), EConvertError);
}

TEST(StringList, ARefusedMoveLeavesTheListAsItWas) {
  struct Case {
    const char* what;
    bool sorted;
    int from, to;
    const char* message;
  } cases[] = {
      {"sorted", true, 0, 2, "Operation not allowed on sorted string list"},
      {"target past the end", false, 0, 3, "List index out of bounds (3)"},
      {"negative target", false, 1, -1, "List index out of bounds (-1)"},
      {"source past the end", false, 3, 0, "List index out of bounds (3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStringList list;
    TObject o;
    list.AddObject("a", &o);
    list.Add("b");
    list.Add("c");
    // a, b, c is already in order, so sorting changes nothing and the same expected lines serve
    // all four cases.
    list.SetSorted(c.sorted);
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Move(c.from, c.to); }), c.message);
    // The target has to be checked before the line is taken out; otherwise a failed insertion
    // would lose the line and its object.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.Objects(0), &o);
  }
  TStringList sorted;
  sorted.Add("x");
  sorted.SetSorted(true);
  sorted.Move(0, 0);  // no move at all is allowed
  EXPECT_EQ(sorted.Count(), 1);
}

TEST(StringList, NamesAndValues) {
  TStringList list;
  list.SetText("a=1\nB=2=3\nnovalue\n=x");
  // The line is split at its first equals sign, so the rest of B=2=3 keeps the second one.
  EXPECT_EQ(list.Values("b"), "2=3");
  EXPECT_EQ(list.Values("c"), "");
  EXPECT_EQ(list.Names(1), "B");
  // A line without an equals sign has no name, hence the empty result.
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(0), "1");
  EXPECT_EQ(list.IndexOfName("A"), 0);
  list.SetValues("a", "9");
  list.SetValues("new", "v");
  // An empty value deletes the line. A known name is changed in place, as a=9 shows, and an
  // unknown one is appended.
  list.SetValues("B", "");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a=9", "novalue", "=x", "new=v"}));
}

// A descendant that keeps its strings elsewhere, as a control's item list does.
class TVectorStrings : public TStrings {
  KL_CLASS(TVectorStrings, TStrings)
 public:
  AnsiString Get(int Index) override { return v.at(Index); }
  int GetCount() override { return static_cast<int>(v.size()); }
  void Insert(int Index, const AnsiString& S) override { v.insert(v.begin() + Index, S); }
  void Delete(int Index) override { v.erase(v.begin() + Index); }
  void Clear() override { v.clear(); }
  void SetUpdateState(bool Updating) override { updates.push_back(Updating); }
  std::vector<std::string> v;
  std::vector<bool> updates;
};

TEST(Strings, TheBaseWorksThroughTheDescendantsMembers) {
  TVectorStrings s;
  s.SetText("x\ny\nz");
  EXPECT_EQ(s.v, (std::vector<std::string>{"x", "y", "z"}));
  // SetUpdateState hears true when the bracket opens and false when it closes, not once for each
  // line.
  EXPECT_EQ(s.updates, (std::vector<bool>{true, false}));
  s.SetStrings(1, "Y");  // Put = Delete + Insert
  // The content goes from x, Y, z to Y, z, x and, after the exchange, to z, Y, x.
  s.Move(0, 2);
  s.Exchange(0, 1);
  EXPECT_EQ(s.v, (std::vector<std::string>{"z", "Y", "x"}));
  EXPECT_EQ(s.IndexOf("y"), 1);
  EXPECT_EQ(s.Objects(0), nullptr);
  TStringList list;
  list.Assign(&s);
  EXPECT_EQ(list.Text(), "z\r\nY\r\nx\r\n");
}

class TBrokenStrings : public TVectorStrings {
  KL_CLASS(TBrokenStrings, TVectorStrings)
 public:
  AnsiString Get(int Index) override {
    // Index 0 still works, so a copy from this list fails after one line has been taken over.
    if (Index == 1) Error(SListIndexError, Index);
    return TVectorStrings::Get(Index);
  }
};

TEST(Strings, AFailureInsideAnUpdateBracketClosesIt) {
  TBrokenStrings broken;
  broken.v = {"a", "b", "c"};
  TChangeCounter counter;
  TStringList list;
  list.OnChange = TNotifyEvent(&counter, &TChangeCounter::Change);
  EXPECT_THROW(list.Assign(&broken), EStringListError);
  // The bracket opened by Assign has to be closed on the way out of the exception; left open, it
  // would hold back later change events.
  EXPECT_EQ(list.UpdateCount(), 0);
  // The change event comes despite the failure, since the content did change.
  EXPECT_EQ(counter.changes, 1);
  EXPECT_EQ(list.Text(), "a\r\n");  // what was copied before the failure
}

class TKeyHandler : public TObject {
 public:
  void KeyPress(TObject*, char& Key) {
    if (Key == '\r') Key = '\0';
  }
  void KeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
    if (Shift.Contains(ssCtrl)) Key = 0;
  }
};

TEST(Events, HandlersChangeTheirVarParameters) {
  TKeyHandler h;
  TKeyPressEvent press(&h, &TKeyHandler::KeyPress);
  char key = '\r';
  // The event has to hand the reference through to the handler. With a copy on the way, key would
  // keep its old value.
  press(nullptr, key);
  EXPECT_EQ(key, '\0');
  TKeyEvent down(&h, &TKeyHandler::KeyDown);
  uint16_t vk = VK_RETURN;
  down(nullptr, vk, TShiftState{ssShift});
  EXPECT_EQ(vk, VK_RETURN);
  down(nullptr, vk, TShiftState{ssCtrl});
  EXPECT_EQ(vk, 0);
}

// ---------------------------------------------------------------------------
// TCollection

class TBand : public TCollectionItem {
  KL_CLASS(TBand, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  // Copies from another band and leaves other sources to the base, which raises EConvertError.
  // Width is set directly, without reporting a change.
  void Assign(TPersistent* Source) override {
    if (auto* b = dynamic_cast<TBand*>(Source)) {
      width = b->width;
      return;
    }
    inherited::Assign(Source);
  }
  void SetWidth(int w) {
    width = w;
    // False reports a change of this item alone, so outside a bracket Update receives the item
    // itself.
    Changed(false);
  }
  int width = 0;
};

class TBands : public TOwnedCollection {
  KL_CLASS(TBands, TOwnedCollection)
 public:
  explicit TBands(TPersistent* AOwner) : TOwnedCollection(AOwner, &TBand::StaticClass()) {}
  // A null item stands for the whole collection.
  void Update(TCollectionItem* Item) override { updates.push_back(Item); }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    // The item is whole when the collection hears of it.
    notes.push_back(std::to_string(Action) + ":" + Item->ClassName());
  }
  // The unchecked cast rests on the collection refusing items of another class than TBand.
  TBand* Band(int i) { return static_cast<TBand*>(Items(i)); }
  std::vector<TCollectionItem*> updates;
  std::vector<std::string> notes;
};

TEST(Collection, TenChangesInAnUpdateBracketGiveOneUpdate) {
  TBands bands(nullptr);
  for (int i = 0; i < 3; ++i) bands.Add();
  // Drops the updates caused by the three additions.
  bands.updates.clear();
  bands.BeginUpdate();
  for (int i = 0; i < 10; ++i) bands.Band(i % 3)->SetWidth(i);
  bands.EndUpdate();
  // Changes to three different items merge into a single update, which names no item and so passes
  // null.
  EXPECT_EQ(bands.updates, (std::vector<TCollectionItem*>{nullptr}));
  bands.Band(1)->SetWidth(5);
  EXPECT_EQ(bands.updates.back(), bands.Band(1));
}

TEST(Collection, FreeingAnItemRemovesIt) {
  TBands bands(nullptr);
  TCollectionItem* a = bands.Add();
  TCollectionItem* b = bands.Add();
  bands.notes.clear();
  a->Free();
  EXPECT_EQ(bands.Count(), 1);
  EXPECT_EQ(bands.Items(0), b);
  EXPECT_EQ(b->Index(), 0);
  bands.Delete(0);
  EXPECT_EQ(bands.Count(), 0);
  // Freeing an item directly gives one note, 1. Delete gives two: 2 is announced first, then 1 as
  // the item leaves.
  EXPECT_EQ(bands.notes, (std::vector<std::string>{"1:TBand", "2:TBand", "1:TBand"}));
  EXPECT_THROW(bands.Delete(0), EListError);
}

TEST(Collection, SettingIndexMovesTheItem) {
  TBands bands(nullptr);
  TCollectionItem* items[4];
  for (auto& it : items) it = bands.Add();
  // The others move up one place, so the former second item is now first. With four items 3 is the
  // highest valid index.
  items[0]->SetIndex(3);
  EXPECT_EQ(bands.Items(3), items[0]);
  EXPECT_EQ(bands.Items(0), items[1]);
  EXPECT_EQ(items[0]->Index(), 3);
  EXPECT_THROW(items[0]->SetIndex(4), EListError);
  TCollectionItem* inserted = bands.Insert(1);
  EXPECT_EQ(bands.Items(1), inserted);
}

TEST(Collection, IDsStayUniqueAfterDeletions) {
  TBands bands(nullptr);
  for (int i = 0; i < 3; ++i) bands.Add();
  bands.Delete(2);
  bands.Delete(0);
  // IDs 0 and 2 were deleted, yet the new item gets 3: numbers are not reused, and Clear does not
  // reset them either, so the next one is 4.
  TCollectionItem* fresh = bands.Add();
  EXPECT_EQ(bands.Items(0)->ID(), 1);
  EXPECT_EQ(fresh->ID(), 3);
  EXPECT_EQ(bands.FindItemID(1), bands.Items(0));
  EXPECT_EQ(bands.FindItemID(0), nullptr);
  bands.Clear();
  EXPECT_EQ(bands.Add()->ID(), 4);
}

TEST(Collection, AssignCopiesItemWiseAndItemsMoveBetweenCollections) {
  TBands a(nullptr), b(nullptr);
  a.Add();
  static_cast<TBand*>(a.Add())->width = 7;
  b.Add();
  b.Assign(&a);
  // b held one item of its own, which Assign replaced, so there are two and not three.
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(b.Band(1)->width, 7);
  TCollectionItem* moving = a.Items(0);
  // Moves the same object across, so it leaves a and counts in b without a copy being made.
  moving->SetCollection(&b);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(b.Count(), 3);
  EXPECT_EQ(moving->Collection(), &b);
  TCollection plain(&TCollectionItem::StaticClass());
  // The source is a plain TCollectionItem, so the dynamic_cast in TBand gives null and the base
  // refuses.
  EXPECT_THROW(b.Band(0)->Assign(plain.Add()), EConvertError);
}

TEST(Collection, OwnerAndNamePath) {
  class TOwnerThing : public TPersistent {
   public:
    AnsiString GetNamePath() override { return "Grid1"; }
  } owner;
  TBands bands(&owner);
  // Supplies the middle part of the path, between the owner's Grid1 and the item's index in
  // brackets.
  bands.SetPropName("Bands");
  bands.Add();
  EXPECT_EQ(bands.Owner(), &owner);
  EXPECT_EQ(bands.Items(0)->GetOwner(), &bands);
  EXPECT_EQ(bands.Items(0)->GetNamePath(), "Grid1.Bands[0]");
}

TEST(Collection, ItemOfAnotherClassIsRefused) {
  TBands bands(nullptr);
  // TCollectionItem is the base of TBand, not a TBand, so it does not fit the item class given to
  // the collection. The refused item must leave no entry behind.
  EXPECT_THROW(Create<TCollectionItem>(&bands), EListError);
  EXPECT_EQ(bands.Count(), 0);
}

}  // namespace
