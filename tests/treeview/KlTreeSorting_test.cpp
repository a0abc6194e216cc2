// The tree's sorting (extra sort sections, click sorting, failures inside a
// sort), whole-tree expand and collapse, the text export and the header
// lookup.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DateUtils.h"
#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_sorting_test {

using kl::TKlHeaderSection;

// Gives "nil" for a null item, so a lookup that found nothing can still be compared and logged as
// text.
std::string Name(TKlTreeItem* Item) {
  return Item ? WideStringToString(Item->GetText()) : std::string("nil");
}

// Receives the tree's events in one object. The handlers append to a shared log, so a test can
// check the order across different events as well as their arguments. Compare is the exception: it
// logs nothing.
class TSink : public TObject {
  KL_CLASS(TSink, TObject)
 public:
  std::vector<std::string> log;
  // Makes Compare throw while it is set. A test can clear it again to go on with the same tree
  // after the failure.
  bool throwOnCompare = false;
  void SortBegin(TObject*) { log.push_back("sort begin"); }
  void SortEnd(TObject*) { log.push_back("sort end"); }
  void ColumnClick(TObject*, int Index) { log.push_back("click " + std::to_string(Index)); }
  // Without the flag the result parameter stays as it came in. Nothing is logged, so a test with a
  // failing comparison sees only the sort events in the log.
  void Compare(TObject*, TKlTreeItem*, TKlTreeItem*, int&) {
    if (throwOnCompare) throw Exception("compare failed");
  }
  void Expanded(TObject*, TKlTreeItem* Item) { log.push_back("expand " + Name(Item)); }
  void Collapsed(TObject*, TKlTreeItem* Item) { log.push_back("collapse " + Name(Item)); }
  // Logs the text as typed before replacing it. Text is a reference, so for "?" the caller goes on
  // with "al".
  void Lookup(TObject*, TKlHeaderSection*, AnsiString& Text) {
    log.push_back("lookup " + Text);
    if (Text == "?") Text = "al";
  }
};

// Holds Ctrl down in the thread's keyboard state for the scope.
class TCtrlDown {
 public:
  // Copies all 256 key states and changes only Ctrl, so the other keys keep the state they had.
  TCtrlDown() {
    GetKeyboardState(saved_);
    BYTE keys[256];
    memcpy(keys, saved_, sizeof keys);
    // The high bit of a key's byte means the key is down.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
  }
  // Restoring in the destructor also covers a test that leaves early through a failed ASSERT or an
  // exception; otherwise later tests would run with Ctrl held.
  ~TCtrlDown() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

// Gives each test a fresh form, an empty tree owned by that form, and a sink. Clicks and lookups
// go straight to the header's events, so no mouse or keyboard messages are needed.
class TreeSortingTest : public ::testing::Test {
 public:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    NewTree();
    sink = Create<TSink>();
  }
  // Also called inside loops that need a clean tree per case: sections, items, sort settings and
  // handlers of the previous tree go with it. Pointers to its items or sections must not be used
  // afterwards.
  void NewTree() {
    // The first call comes from SetUp, when there is no tree yet.
    if (tree) tree->Free();
    tree = Create<TKlTree>(form);
    tree->SetParent(form);
  }
  void TearDown() override {
    // The form takes the tree it owns with it. The sink goes last because the tree's events may
    // still point to it until then.
    form->Free();
    sink->Free();
  }
  // Sections: 0 the main text, then one per given field type.
  void Sections(std::vector<TKlFieldType> Types) {
    // This section keeps its default field type and stands for the main text, so the type at
    // Types[i] belongs to section i + 1. With {sftNumber, sftText}, section 1 holds numbers and
    // section 2 texts.
    tree->HeaderSections()->AddSection();
    for (TKlFieldType t : Types) tree->HeaderSections()->AddSection()->SetFieldType(t);
  }
  // A null Parent makes a top-level item. Columns[0] is shown under section 1, Columns[1] under
  // section 2, because section 0 is the item's own text.
  TKlTreeItem* Add(TKlTreeItem* Parent, const char* Text, std::vector<std::string> Columns = {}) {
    TKlTreeItem* item = tree->Items()->AddChild(Parent, StringToWideString(Text));
    for (const std::string& c : Columns) item->ColumnText()->Add(StringToWideString(c));
    return item;
  }
  // The top-level items in their order, with a column's text.
  std::string Order(int Column = -1) {
    std::string r;
    // Only the root's direct children are listed; nested items do not appear.
    TKlTreeItem* root = tree->Items()->Root();
    for (int i = 0; i < root->GetChildrenCount(); ++i) {
      TKlTreeItem* item = root->GetChildren(i);
      r += (r.empty() ? "" : " ") + Name(item);
      // Column counts the column texts from 0, so Order(0) shows the texts of section 1, as in
      // "x:3 y:9". The default of -1 gives the names alone.
      if (Column >= 0) r += ":" + WideStringToString(item->ColumnText()->Get(Column));
    }
    return r;
  }
  TKlHeaderSection* Section(int Index) { return tree->HeaderSections()->Item(Index); }
  // Calls the handler attached to the header directly, which runs the tree's reaction to a click
  // synchronously. Whether it counts as a Ctrl click depends on the keyboard state at that moment,
  // see TCtrlDown.
  void Click(int Index) { tree->Header()->OnSectionClick(tree->Header(), Section(Index)); }

  TForm* form = nullptr;
  TKlTree* tree = nullptr;
  TSink* sink = nullptr;
};

// ---------------------------------------------------------------- extra sections

TEST_F(TreeSortingTest, ExtraSectionsBreakTiesInListOrder) {
  Sections({sftNumber, sftText});
  Add(nullptr, "y", {"9", "a"});
  Add(nullptr, "x", {"1", "b"});
  Add(nullptr, "x", {"3", "a"});
  Add(nullptr, "x", {"2", "a"});
  // Section 2 is added before section 1, so the expected order shows that the position in the
  // extra list decides, not the section's index.
  tree->AddSortSection(2, false);
  tree->AddSortSection(1, false);
  Section(1)->SetSortMode(hsmAscend);
  tree->Sort(true);
  // The main text first, then column 2 ascending, then the numbers with
  // hsmAscend larger first.
  EXPECT_EQ(Order(0), "x:3 x:2 x:1 y:9");
  // Only the mode changes here; the section stays in the list and the next sort picks up the new
  // direction. The tie between 3 and 2, both with "a", turns round, while 1 with "b" stays behind
  // them.
  Section(1)->SetSortMode(hsmDescend);
  tree->Sort(true);
  EXPECT_EQ(Order(0), "x:2 x:3 x:1 y:9");
  // With column 2 gone only the numbers break the ties among the three "x" items, and hsmDescend
  // puts the smaller first: 1, 2, 3.
  tree->RemoveSortSection(2, true);  // sorts at once
  EXPECT_EQ(Order(0), "x:1 x:2 x:3 y:9");
  tree->AddSortSection(7, true);  // no such section
  ASSERT_EQ(tree->ExtraSortSections()->Count(), 1);
  // The tree already sorts by section 0 here, so the list is emptied even when the value written
  // is the current one.
  tree->SetSortSection(0);
  EXPECT_EQ(tree->ExtraSortSections()->Count(), 0) << "writing SortSection empties the list";
}

// Inside a bracket the header reports a deletion without the section.
TEST_F(TreeSortingTest, ASectionDeletedInsideABracketLeavesTheExtraSections) {
  Sections({sftNumber, sftText});
  Add(nullptr, "x", {"1", "a"});
  Add(nullptr, "x", {"2", "a"});
  tree->AddSortSection(1, false);
  tree->AddSortSection(2, false);
  tree->Items()->BeginUpdate();
  tree->HeaderSections()->DeleteSection(Section(1));
  // Sorting while the bracket is still open walks the extra list, which must no longer lead to the
  // deleted section at this point.
  tree->Sort(true);
  tree->Items()->EndUpdate();
  ASSERT_EQ(tree->ExtraSortSections()->Count(), 1);
  // The former section 2 has moved up to index 1, so the remaining entry is that section.
  EXPECT_EQ(tree->ExtraSortSections()->Get(0), Section(1));
}

TEST_F(TreeSortingTest, InsideABracketAddingASortSectionSortsAtTheEnd) {
  Sections({sftNumber});
  Add(nullptr, "x", {"1"});
  Add(nullptr, "x", {"2"});
  tree->Items()->BeginUpdate();
  // The second argument asks for a sort at once. Inside the bracket the request is only
  // remembered, which is why the order below is still the order of insertion.
  tree->AddSortSection(1, true);
  EXPECT_TRUE(tree->SortPending());
  EXPECT_EQ(Order(0), "x:1 x:2");
  tree->Items()->EndUpdate();
  EXPECT_FALSE(tree->SortPending());
  // Both main texts are equal, so the number decides. A section without a sort mode of its own
  // puts the larger number first.
  EXPECT_EQ(Order(0), "x:2 x:1");
}

TEST_F(TreeSortingTest, ExtraSectionsCompareEveryFieldTypeInItsDirection) {
  struct TCase {
    TKlFieldType type;
    const char *low, *high;
    // True where the extra section puts the larger value first while its sort mode is unset. That
    // holds for numbers, floating values and dates, but not for texts, booleans and currency.
    bool largerFirst;
  };
  // These strings must outlive the table, which keeps only their c_str() pointers. DateToStr
  // writes the dates in the format that the tree's conversion is expected to read.
  const AnsiString day1 = DateToStr(EncodeDate(2021, 3, 4));
  const AnsiString day2 = DateToStr(EncodeDate(2022, 1, 2));
  const std::vector<TCase> cases = {
      {sftText, "abc", "abd", false},    {sftNumber, "9", "10", true},
      {sftFloating, "1.5", "2.5", true}, {sftDate, day1.c_str(), day2.c_str(), true},
      {sftBool, "", "x", false},         {sftCurrency, "1", "2", false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.type);
    NewTree();
    Sections({k.type});
    Add(nullptr, "x", {k.low});
    Add(nullptr, "x", {k.high});
    // The main texts are both "x", so only the extra section can decide the order.
    tree->AddSortSection(1, true);
    EXPECT_EQ(Order(0), k.largerFirst ? std::string("x:") + k.high + " x:" + k.low
                                      : std::string("x:") + k.low + " x:" + k.high);
  }
}

TEST_F(TreeSortingTest, AnUnreadableDateInAnExtraSectionSortsWithoutAnError) {
  Sections({sftDate});
  tree->SetSortMode(smClick);
  const AnsiString day = DateToStr(EncodeDate(2021, 3, 4));
  // Added first, so the sort has to move it behind the readable date.
  Add(nullptr, "x", {"31/02/x"});
  Add(nullptr, "x", {day.c_str()});
  {
    // With Ctrl the click makes section 1 an extra sort section; without it, the click would make
    // it the main one.
    TCtrlDown ctrl;
    EXPECT_NO_THROW(Click(1));
  }
  EXPECT_EQ(tree->UpdateCount(), 0);
  EXPECT_EQ(tree->SortLockCount(), 0);
  // The first Ctrl click sets hsmAscend, which puts the larger date first, so a date counted as 0
  // comes last.
  EXPECT_EQ(Order(0), "x:" + day + " x:31/02/x") << "the unreadable date counts as 0";
}

TEST_F(TreeSortingTest, AFailingComparisonLeavesNoBracketOpen) {
  Sections({sftCustom});
  tree->SetSortMode(smClick);
  Add(nullptr, "b", {"1"});
  Add(nullptr, "a", {"2"});
  tree->OnCompareItems = TOnCompareItems(sink, &TSink::Compare);
  tree->OnSortEnd = TNotifyEvent(sink, &TSink::SortEnd);
  sink->throwOnCompare = true;
  // stCustom sends the comparisons to OnCompareItems, where the sink throws.
  tree->SetSortType(stCustom);
  // The exception has to reach the caller, but only after the sort lock and the update bracket are
  // closed. A count left above zero would hold back later sorts and layouts.
  EXPECT_THROW(tree->Sort(true), Exception);
  EXPECT_EQ(tree->SortLockCount(), 0);
  EXPECT_EQ(tree->UpdateCount(), 0);
  // OnSortEnd fires although the sort failed. OnSortBegin has no handler here, so it leaves no
  // line.
  EXPECT_EQ(sink->log, std::vector<std::string>{"sort end"});
  // The same failure through a header click: the clicked section is sftCustom, so the click
  // selects stCustom and calls the throwing handler again.
  EXPECT_THROW(Click(1), Exception);
  EXPECT_EQ(tree->UpdateCount(), 0);
  EXPECT_EQ(tree->SortLockCount(), 0);
  // A failed click has to leave MultiSort on, just as a successful one does.
  EXPECT_TRUE(tree->Header()->MultiSort());
  sink->throwOnCompare = false;
  Add(nullptr, "c");
  EXPECT_EQ(tree->UpdateCount(), 0) << "the tree lays out again";
}

// ---------------------------------------------------------------- click sorting

TEST_F(TreeSortingTest, ClickSortingStartsInTheSortDirectionThenAlternates) {
  for (TSortDirs dir : {sdAscend, sdDescend}) {
    SCOPED_TRACE(dir);
    NewTree();
    Sections({sftNumber, sftText});
    tree->SetSortMode(smClick);
    tree->SetSortDir(dir);
    // As texts "10" and "11" would come before "9", so the expected order needs a comparison by
    // number.
    Add(nullptr, "b", {"10", "q"});
    Add(nullptr, "a", {"9", "p"});
    Add(nullptr, "c", {"11", "r"});
    // Gives the click on section 1 another section's mark to remove.
    Section(2)->SetSortMode(hsmAscend);
    Click(1);
    EXPECT_EQ(tree->SortSection(), 1);
    EXPECT_EQ(tree->SortType(), stNumber);
    EXPECT_EQ(Section(2)->SortMode(), hsmNone) << "one sort column without Ctrl";
    EXPECT_TRUE(tree->Header()->MultiSort());
    const bool ascending = dir == sdAscend;
    EXPECT_EQ(Section(1)->SortMode(), ascending ? hsmAscend : hsmDescend);
    // As the main sort section, hsmAscend puts the smaller number first. This is the reverse of an
    // extra sort section, where hsmAscend puts the larger number first.
    EXPECT_EQ(Order(0), ascending ? "a:9 b:10 c:11" : "c:11 b:10 a:9");
    Click(1);
    EXPECT_EQ(Order(0), ascending ? "c:11 b:10 a:9" : "a:9 b:10 c:11");
    // A third plain click returns to the first direction; there is no unsorted step in between,
    // unlike with Ctrl.
    Click(1);
    EXPECT_EQ(Order(0), ascending ? "a:9 b:10 c:11" : "c:11 b:10 a:9");
  }
}

TEST_F(TreeSortingTest, SortTypeFollowsTheClickedSectionsFieldType) {
  const std::vector<std::pair<TKlFieldType, TSortTypes>> table = {
      {sftText, stText},         {sftNumber, stNumber},     {sftFloating, stFloating},
      {sftDateTime, stDateTime}, {sftDate, stDate},         {sftTime, stTime},
      {sftBool, stBoolean},      {sftCurrency, stCurrency}, {sftCustom, stCustom},
      {sftPicture, stCustom},    {sftEnum, stCustom},       {sftBLOB, stCustom},
      {sftUndef, stCustom},      {sftMemo, stCustom},
  };
  Sections({sftText});
  tree->SetSortMode(smAddClick);
  for (const auto& [field, sort] : table) {
    Section(1)->SetFieldType(field);
    // Starts from a sort type other than the expected one, so the match below can only come from
    // the click.
    tree->SetSortType(sort == stText ? stNumber : stText);
    Click(1);
    EXPECT_EQ(tree->SortType(), sort) << field;
  }
}

TEST_F(TreeSortingTest, CtrlClicksAddASectionAscendingThenDescendingThenRemoveIt) {
  Sections({sftNumber, sftText});
  tree->SetSortMode(smClick);
  tree->OnSortBegin = TNotifyEvent(sink, &TSink::SortBegin);
  tree->OnSortEnd = TNotifyEvent(sink, &TSink::SortEnd);
  tree->OnHeaderColumnClick = TColumnNotifyEvent(sink, &TSink::ColumnClick);
  Add(nullptr, "x", {"1"});
  Add(nullptr, "x", {"2"});
  // Holds Ctrl down to the end of the test, so all four clicks below are Ctrl clicks.
  TCtrlDown ctrl;
  Click(1);
  EXPECT_EQ(Section(1)->SortMode(), hsmAscend);
  ASSERT_EQ(tree->ExtraSortSections()->Count(), 1);
  EXPECT_EQ(tree->ExtraSortSections()->Get(0), Section(1));
  EXPECT_EQ(Order(0), "x:2 x:1");
  Click(1);
  EXPECT_EQ(Section(1)->SortMode(), hsmDescend);
  // The second click turns the direction of the entry already in the list and does not add it
  // twice.
  EXPECT_EQ(tree->ExtraSortSections()->Count(), 1);
  EXPECT_EQ(Order(0), "x:1 x:2");
  Click(2);
  EXPECT_EQ(Section(1)->SortMode(), hsmDescend) << "Ctrl keeps the other sections";
  EXPECT_EQ(tree->ExtraSortSections()->Count(), 2);
  // The third click on section 1 takes it out of the list, and section 2 moves up to the first
  // place.
  Click(1);
  EXPECT_EQ(Section(1)->SortMode(), hsmNone);
  ASSERT_EQ(tree->ExtraSortSections()->Count(), 1);
  EXPECT_EQ(tree->ExtraSortSections()->Get(0), Section(2));
  // The sort is finished before the click event fires, so a handler sees the new order.
  EXPECT_EQ(std::vector<std::string>(sink->log.begin(), sink->log.begin() + 3),
            (std::vector<std::string>{"sort begin", "sort end", "click 1"}));
  // Four clicks with three lines each: the click that removes a section sorts too.
  EXPECT_EQ(sink->log.size(), 12u);
}

TEST_F(TreeSortingTest, WithoutClickSortingAClickOnlyFiresTheEvent) {
  Sections({sftNumber});
  // A sort started by mistake would show up in the log as "sort begin".
  tree->OnSortBegin = TNotifyEvent(sink, &TSink::SortBegin);
  tree->OnHeaderColumnClick = TColumnNotifyEvent(sink, &TSink::ColumnClick);
  Add(nullptr, "x", {"1"});
  Add(nullptr, "x", {"2"});
  Click(1);
  EXPECT_EQ(sink->log, std::vector<std::string>{"click 1"});
  EXPECT_EQ(Section(1)->SortMode(), hsmNone);
  EXPECT_EQ(tree->SortSection(), 0);
}

// ---------------------------------------------------------------- whole tree

TEST_F(TreeSortingTest, FullExpandAndCollapseReachEveryItem) {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* b = Add(a, "B");
  Add(b, "C");
  Add(nullptr, "D");
  tree->OnItemExpand = TOnItemEvent(sink, &TSink::Expanded);
  tree->OnItemCollapse = TOnItemEvent(sink, &TSink::Collapsed);
  tree->FullExpand();
  // Parents come before their children, and items without children, such as C and D, get the event
  // too.
  EXPECT_EQ(sink->log, (std::vector<std::string>{"expand A", "expand B", "expand C", "expand D"}));
  EXPECT_TRUE(b->GetExpanded());
  sink->log.clear();
  tree->FullCollapse();
  EXPECT_EQ(sink->log,
            (std::vector<std::string>{"collapse A", "collapse B", "collapse C", "collapse D"}));
  EXPECT_FALSE(a->GetExpanded());
  EXPECT_EQ(tree->UpdateCount(), 0);
}

TEST_F(TreeSortingTest, SaveStringsToStreamWritesOneIndentedLinePerItem) {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* b = Add(a, "B");
  Add(b, "C");
  Add(nullptr, "D");
  TMemoryStream* stream = Create<TMemoryStream>();
  tree->SaveStringsToStream(stream);
  // The length comes from the stream, because its memory need not end with a zero character.
  const std::string text(static_cast<const char*>(stream->Memory()),
                         static_cast<size_t>(stream->Size()));
  // Indentation starts at the third level: A and B stand at the margin and C has one space. Each
  // line ends with CR LF, the last one too.
  EXPECT_EQ(text, "A\r\nB\r\n C\r\nD\r\n") << "collapsed branches included";
  stream->Free();
}

// ---------------------------------------------------------------- header lookup

TEST_F(TreeSortingTest, AutoLookupFocusesTheFirstItemStartingWithTheText) {
  Sections({sftText});
  tree->SetAutoLookup(true);
  tree->OnHeaderLookup = THeaderLookupEvent(sink, &TSink::Lookup);
  Add(nullptr, "alpha", {"one"});
  TKlTreeItem* beta = Add(nullptr, "Beta", {"two"});
  TKlTreeItem* parent = Add(nullptr, "group");
  TKlTreeItem* bravo = Add(parent, "bravo", {"Three"});
  // Types a text over a section and returns the item focused afterwards. The text is copied into a
  // local first, because the event takes it by reference and a handler may change it.
  auto lookup = [&](int Index, const char* Typed) {
    AnsiString text = Typed;
    tree->Header()->OnHeaderLookup(tree->Header(), Section(Index), text);
    return tree->GetItemFocused();
  };
  // Upper and lower case are treated alike, and "Beta" comes before the nested "bravo".
  EXPECT_EQ(lookup(0, "b"), beta);
  EXPECT_EQ(lookup(0, "bR"), bravo);
  EXPECT_TRUE(parent->GetExpanded()) << "the found item is made visible";
  // Over section 1 the column text is searched instead of the main text, so "TH" finds "Three".
  EXPECT_EQ(lookup(1, "TH"), bravo);
  // The search starts at the top and not at the focused item: "two" on Beta is found although
  // bravo, with "Three", has the focus.
  EXPECT_EQ(Name(lookup(1, "t")), "Beta");
  EXPECT_EQ(Name(lookup(0, "?")), "alpha") << "the handler's text is looked up";
  EXPECT_EQ(Name(lookup(0, "")), "alpha") << "an empty text matches nothing";
  // Without a match the focus stays where it was.
  EXPECT_EQ(Name(lookup(0, "zz")), "alpha");
  tree->SetAutoLookup(false);
  // With AutoLookup on, "b" would have moved the focus to Beta.
  EXPECT_EQ(Name(lookup(0, "b")), "alpha");
  EXPECT_EQ(sink->log.back(), "lookup b") << "the event fires also without AutoLookup";
}

}  // namespace tree_sorting_test
