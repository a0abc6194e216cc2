// The dataset-bound tree list following its dataset over a small engine
// table of groups: the focus moving the dataset with one locate, the dataset
// moving the focus, changes made through the dataset, a refused locate, the
// selection by bookmark and by node address, OnChangeNodeEx, and closing and
// reopening the dataset.
#include <gtest/gtest.h>
#include <windows.h>
// (after windows.h, which it needs)
#include <psapi.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DBGroupsFixture.h"
#include "DibSurface.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "ktDBTreeList.h"

namespace {

using namespace kt;
using db_groups_fixture::DBGroupsTest;
using db_groups_fixture::GroupRow;

// Two levels under two roots, children read before their parents.
const std::vector<GroupRow> kFollowRows = {
    {1, "Mail", 5, 2020, 1, 1, ""},    {2, "Cards", 5, 2020, 1, 2, ""},
    {3, "Flights", 6, 2020, 1, 3, ""}, {4, "Hotels", 6, 2020, 1, 4, ""},
    {5, "Banking", 0, 2020, 1, 5, ""}, {6, "Travel", 0, 2020, 1, 6, ""},
    {7, "Loans", 5, 2020, 1, 7, ""},
};

// Counts the dataset's moves (one per Locate, First, Next ...) and the
// notifications a second data-aware object on the same dataset receives.
class TFollowCounter : public TObject {
  KL_CLASS(TFollowCounter, TObject)
 public:
  void Scrolled(TDataSet*) { ++scrolls; }
  void Refuse(TDataSet*) { throw Exception("cannot be posted"); }
  void ChangeNodeEx(TObject*) { ++changes; }
  void DragOver(TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; }
  void DragDrop(TObject*, TObject*, int, int) { dropped = Current ? Current() : AnsiString(); }
  std::function<AnsiString()> Current;
  AnsiString dropped;
  int scrolls = 0;
  int changes = 0;
};

class TDeletionCounter : public TObject {
  KL_CLASS(TDeletionCounter, TObject)
 public:
  void Deleted(TObject*, TktTreeListNode*) { ++count; }
  int count = 0;
};

class TFollowObserverLink : public TDataLink {
  KL_CLASS(TFollowObserverLink, TDataLink)
 public:
  int changed = 0, scrolled = 0;

 protected:
  void DataSetChanged() override { ++changed; }
  void DataSetScrolled(int) override { ++scrolled; }
};

class DBTreeListFollowTest : public DBGroupsTest {
 protected:
  void SetUp() override {
    DBGroupsTest::SetUp();
    OpenGroups(kFollowRows);
    tree = Create<TktDBTreeList>(form);
    tree->SetName("Groups");
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 260);
    tree->Bands()->Add();
    auto* c = static_cast<TktDBTreeListColumn*>(
        tree->CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), form));
    c->SetFieldName("Name");
    tree->SetKeyField("Id");
    tree->SetParentField("Parent");
    tree->SetDataSource(src_);
    other = Create<TEdit>(form);
    other->SetParent(form);
    other->SetBounds(0, 270, 100, 24);
    form->Show();
    Application->ProcessMessages();
    query_->AfterScroll = TDataSetNotifyEvent(&counter, &TFollowCounter::Scrolled);
  }
  void TearDown() override {
    if (query_) query_->AfterScroll = nullptr;
    if (query_) query_->BeforePost = nullptr;
    DBGroupsTest::TearDown();
  }

  std::vector<TktTreeListNode*> AllNodes() const {
    std::vector<TktTreeListNode*> out;
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext()) out.push_back(n);
    return out;
  }
  AnsiString Text(TktTreeListNode* N) const { return tree->GetNodeString(N, 0); }
  TktTreeListNode* Find(const AnsiString& Text) const {
    for (TktTreeListNode* n : AllNodes())
      if (this->Text(n) == Text) return n;
    return nullptr;
  }
  AnsiString Current() const { return query_->FieldByName("Name")->AsString(); }
  AnsiString FocusedText() const {
    return tree->FocusedNode() ? Text(tree->FocusedNode()) : AnsiString("<none>");
  }
  std::set<AnsiString> SelectedTexts() const {
    std::set<AnsiString> out;
    for (int i = 0; i < tree->GetSelectedCount(); ++i) out.insert(Text(tree->GetSelectedItem(i)));
    return out;
  }
  void Locate(int Id) { ASSERT_TRUE(query_->Locate("Id", Variant(Id), TLocateOptions())); }
  void SetDBOption(TktDBTreeListOptionDB Option, bool On) {
    TktDBTreeListOptionsDB db = tree->OptionsDB();
    if (On)
      db.Include(Option);
    else
      db.Exclude(Option);
    tree->SetOptionsDB(db);
  }
  void SetMultiSelect(bool On) {
    TktDBTreeListOptionsBehavior b = tree->GetOptionsBehavior();
    if (On)
      b.Include(etoMultiSelect);
    else
      b.Exclude(etoMultiSelect);
    tree->SetOptionsBehavior(b);
  }

  TktDBTreeList* tree = nullptr;
  TEdit* other = nullptr;
  TFollowCounter counter;
};

// --- the focus moves the dataset ---------------------------------------------------------------

TEST_F(DBTreeListFollowTest, FocusingANodeMovesTheDatasetWithOneLocateAndNoReload) {
  ASSERT_EQ(AllNodes().size(), 7u);
  tree->FullExpand();
  const std::vector<TktTreeListNode*> before = AllNodes();
  for (const char* name : {"Hotels", "Banking", "Loans", "Travel", "Mail"}) {
    SCOPED_TRACE(name);
    counter.scrolls = 0;
    TktTreeListNode* node = Find(name);
    ASSERT_NE(node, nullptr);
    node->SetFocused(true);
    EXPECT_EQ(Current(), name);
    EXPECT_EQ(counter.scrolls, 1) << "exactly one move of the dataset";
    EXPECT_EQ(FocusedText(), name);
    EXPECT_EQ(AllNodes(), before) << "the change the locate causes does not reload the tree";
    EXPECT_FALSE(tree->Locating());
    EXPECT_FALSE(tree->DataLoading());
  }
  // Focusing the node the dataset already stands on does not move it.
  counter.scrolls = 0;
  tree->SetFocusedNode(tree->FocusedNode(), 0, false);
  EXPECT_EQ(counter.scrolls, 0);
}

TEST_F(DBTreeListFollowTest, TheDownKeyMovesTheDatasetToTheNextRecord) {
  tree->FullExpand();
  Find("Banking")->SetFocused(true);
  tree->SetFocus();
  Application->ProcessMessages();
  counter.scrolls = 0;
  SendMessageA(tree->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  TktTreeListNode* next = Find("Banking")->GetNextVisible();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(FocusedText(), Text(next));
  EXPECT_EQ(Current(), Text(next));
  EXPECT_EQ(counter.scrolls, 1);
}

TEST_F(DBTreeListFollowTest, ALocateThePendingEditCannotSurviveKeepsTheFocusAndResetsTheFlags) {
  tree->FullExpand();
  TktTreeListNode* cards = Find("Cards");
  cards->SetFocused(true);
  query_->BeforePost = TDataSetNotifyEvent(&counter, &TFollowCounter::Refuse);
  query_->Edit();
  query_->FieldByName("Name")->SetAsString("Debit cards");
  EXPECT_EQ(Text(cards), "Debit cards") << "the written field reached the focused node";
  EXPECT_THROW(Find("Travel")->SetFocused(true), Exception);
  EXPECT_EQ(tree->FocusedNode(), cards) << "the focus stays on the old node";
  EXPECT_FALSE(tree->Locating());
  EXPECT_FALSE(tree->DataLoading());
  EXPECT_EQ(query_->State(), dsEdit);
  query_->BeforePost = nullptr;
  query_->Cancel();
  // The tree still follows afterwards.
  Find("Travel")->SetFocused(true);
  EXPECT_EQ(Current(), "Travel");
}

TEST_F(DBTreeListFollowTest, APendingEditIsPostedWhenTheFocusMoves) {
  tree->FullExpand();
  Find("Cards")->SetFocused(true);
  query_->Edit();
  query_->FieldByName("Name")->SetAsString("Debit cards");
  Find("Travel")->SetFocused(true);
  EXPECT_EQ(query_->State(), dsBrowse);
  EXPECT_EQ(Current(), "Travel");
  EXPECT_EQ(FocusedText(), "Travel");
  EXPECT_NE(Find("Debit cards"), nullptr) << "the posted name reached the tree";
  EXPECT_FALSE(tree->Locating());
  EXPECT_FALSE(tree->DataLoading());
}

// --- the dataset moves the focus ---------------------------------------------------------------

TEST_F(DBTreeListFollowTest, MovingTheDatasetElsewhereFocusesTheRecordsNode) {
  struct Move {
    int id;
    const char* name;
  };
  const Move moves[] = {{4, "Hotels"}, {5, "Banking"}, {1, "Mail"}, {7, "Loans"}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    Locate(m.id);
    EXPECT_EQ(FocusedText(), m.name);
    EXPECT_TRUE(tree->FocusedNode()->IsVisible()) << "its parents were expanded";
  }
  // Next and Prior arrive as scrolls.
  query_->First();
  query_->Next();
  EXPECT_EQ(FocusedText(), Current());
  query_->Prior();
  EXPECT_EQ(FocusedText(), Current());
}

// The dataset's moves change no record: the tree follows each without
// reading its nodes again; a refresh reads them once.
TEST_F(DBTreeListFollowTest, TheDatasetsMovesReadNoNodeAgainARefreshReadsThemOnce) {
  tree->FullExpand();
  const std::vector<TktTreeListNode*> before = AllNodes();
  const long long visits = tree->LoadWalkVisits();
  struct Move {
    const char* what;
    std::function<void()> move;
  } moves[] = {
      {"Locate", [&] { Locate(4); }},
      {"First", [&] { query_->First(); }},
      {"Last", [&] { query_->Last(); }},
      {"RecNo", [&] { query_->SetRecNo(3); }},
      {"a bookmark",
       [&] {
         Locate(7);
         const AnsiString loans = query_->Bookmark();
         Locate(1);
         query_->GotoBookmark(loans);
       }},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    m.move();
    EXPECT_EQ(FocusedText(), Current());
    EXPECT_EQ(tree->LoadWalkVisits(), visits);
    EXPECT_EQ(AllNodes(), before);
  }
  query_->Refresh();
  EXPECT_EQ(tree->LoadWalkVisits() - visits, static_cast<long long>(before.size()));
  EXPECT_EQ(AllNodes(), before);
  EXPECT_EQ(FocusedText(), Current());
}

// Records that only went, by the dataset's Delete or by a statement and a
// refresh, take just their nodes: no node is set aside to be matched
// again, and every other node stays the same object in the same place.
// Any other change in the same refresh (a record's parent gone, a new,
// moved or renamed record) still gives the tree the records show.
TEST_F(DBTreeListFollowTest, RecordsThatOnlyWentTakeJustTheirNodes) {
  // The tree as rows of its display order: the level, then the text.
  auto shape = [&] {
    AnsiString out;
    for (TktTreeListNode* n : AllNodes())
      out += (out.empty() ? "" : " ") + std::to_string(n->Level()) + Text(n);
    return out;
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* shape;
    bool removalsOnly;
  } cases[] = {
      {"the dataset's Delete of one record",
       [&] {
         Locate(3);
         query_->Delete();
       },
       "0Banking 1Loans 1Cards 1Mail 0Travel 1Hotels", true},
      {"a statement's delete of two records and a refresh",
       [&] {
         Run("DELETE FROM Groups WHERE Id IN (2, 4)");
         query_->Refresh();
       },
       "0Banking 1Loans 1Mail 0Travel 1Flights", true},
      {"a parent gone whose children stay",
       [&] {
         Run("DELETE FROM Groups WHERE Id = 5");
         query_->Refresh();
       },
       "0Travel 1Hotels 1Flights 0Loans 0Cards 0Mail", false},
      {"one gone and another renamed",
       [&] {
         Run("DELETE FROM Groups WHERE Id = 2");
         Run("UPDATE Groups SET Name = 'Post' WHERE Id = 1");
         query_->Refresh();
       },
       "0Banking 1Loans 1Post 0Travel 1Hotels 1Flights", true},
      {"one gone and another new",
       [&] {
         Run("DELETE FROM Groups WHERE Id = 2");
         Run("INSERT INTO Groups (Id, Name, Parent) VALUES (8, 'Cruises', 6)");
         query_->Refresh();
       },
       "0Banking 1Loans 1Mail 0Travel 1Hotels 1Flights 1Cruises", false},
      {"one gone and another moved",
       [&] {
         Run("DELETE FROM Groups WHERE Id = 2");
         Run("UPDATE Groups SET Parent = 6 WHERE Id = 7");
         query_->Refresh();
       },
       "0Banking 1Mail 0Travel 1Hotels 1Flights 1Loans", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run("DELETE FROM Groups");
    for (const GroupRow& row : kFollowRows)
      Run(("INSERT INTO Groups (Id, Name, Parent) VALUES (" + std::to_string(row.id) + ", '" +
           row.name + "', " + std::to_string(row.parent) + ")"));
    query_->Close();
    query_->Open();
    tree->FullExpand();
    // (Children read before their parent come under it last first.)
    ASSERT_EQ(shape(), "0Banking 1Loans 1Cards 1Mail 0Travel 1Hotels 1Flights");
    const std::vector<TktTreeListNode*> before = AllNodes();
    const long long setAside = tree->SetAsideNodes();
    c.change();
    EXPECT_EQ(shape(), c.shape);
    if (!c.removalsOnly) continue;
    EXPECT_EQ(tree->SetAsideNodes(), setAside) << "no node was set aside to be matched again";
    for (TktTreeListNode* n : AllNodes())
      EXPECT_NE(std::find(before.begin(), before.end(), n), before.end()) << Text(n);
    EXPECT_EQ(FocusedText(), Current());
  }
}

TEST_F(DBTreeListFollowTest, WithSyncSelectionTheFollowedNodeIsTheOnlySelectedOneUnlessFocused) {
  SetMultiSelect(true);
  SetDBOption(etoSyncSelection, true);
  tree->FullExpand();
  Find("Mail")->SetSelected(true);
  Find("Hotels")->SetSelected(true);
  other->SetFocus();
  Application->ProcessMessages();
  // A navigator's step (a scroll of the dataset), read in key order:
  // Banking (5), then Travel (6).
  Locate(5);
  query_->Next();
  EXPECT_EQ(FocusedText(), "Travel");
  EXPECT_EQ(SelectedTexts(), std::set<AnsiString>{"Travel"});

  // While the tree has the focus the user's selection stays.
  Find("Mail")->SetSelected(true);
  tree->SetFocus();
  Application->ProcessMessages();
  ASSERT_TRUE(tree->Focused());
  Locate(1);
  query_->Next();
  EXPECT_EQ(FocusedText(), "Cards");
  EXPECT_EQ(SelectedTexts(), (std::set<AnsiString>{"Mail", "Travel"}));

  // Without the option nothing collapses.
  SetDBOption(etoSyncSelection, false);
  other->SetFocus();
  Application->ProcessMessages();
  query_->Next();
  EXPECT_EQ(FocusedText(), "Flights");
  EXPECT_EQ(SelectedTexts(), (std::set<AnsiString>{"Mail", "Travel"}));
}

TEST_F(DBTreeListFollowTest, ASecondTreeOnTheDatasetFollowsTheFirstWithoutReloading) {
  TktDBTreeList* second = Create<TktDBTreeList>(form);
  second->SetParent(form);
  second->SetBounds(300, 0, 100, 260);
  second->Bands()->Add();
  static_cast<TktDBTreeListColumn*>(
      second->CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), form))
      ->SetFieldName("Name");
  second->SetKeyField("Id");
  second->SetParentField("Parent");
  second->SetDataSource(src_);
  std::vector<TktTreeListNode*> before;
  for (TktTreeListNode* n = second->GetFirstNode(); n; n = n->GetNext()) before.push_back(n);
  ASSERT_EQ(before.size(), 7u);
  tree->FullExpand();
  TDeletionCounter deletions;
  second->OnDeletion = TTLExpandedEvent(&deletions, &TDeletionCounter::Deleted);
  for (const char* name : {"Hotels", "Cards", "Banking"}) {
    SCOPED_TRACE(name);
    counter.scrolls = 0;
    Find(name)->SetFocused(true);
    EXPECT_EQ(Current(), name);
    EXPECT_EQ(counter.scrolls, 1) << "one locate, no reading of the records by the second tree";
    ASSERT_NE(second->FocusedNode(), nullptr);
    EXPECT_EQ(second->GetNodeString(second->FocusedNode(), 0), name);
  }
  EXPECT_EQ(deletions.count, 0) << "the second tree was not reloaded";
  second->OnDeletion = nullptr;
}

// --- changes made through the dataset ----------------------------------------------------------

TEST_F(DBTreeListFollowTest, PostCancelAndDeleteThroughTheDatasetReloadAndRefocus) {
  tree->FullExpand();
  Locate(4);  // Hotels
  // A rename: the tree shows the new name and keeps the focus on the record.
  query_->Edit();
  query_->FieldByName("Name")->SetAsString("Hostels");
  query_->Post();
  EXPECT_EQ(FocusedText(), "Hostels");
  EXPECT_EQ(Find("Hotels"), nullptr);

  // A cancelled edit leaves the name.
  query_->Edit();
  query_->FieldByName("Name")->SetAsString("Inns");
  query_->Cancel();
  EXPECT_NE(Find("Hostels"), nullptr);
  EXPECT_EQ(Find("Inns"), nullptr);

  // A new record under Banking gets its node there, focused.
  query_->Append();
  query_->FieldByName("Id")->SetAsInteger(20);
  query_->FieldByName("Name")->SetAsString("Savings");
  query_->FieldByName("Parent")->SetAsInteger(5);
  query_->Post();
  TktTreeListNode* savings = Find("Savings");
  ASSERT_NE(savings, nullptr);
  ASSERT_NE(savings->Parent(), nullptr);
  EXPECT_EQ(Text(savings->Parent()), "Banking");
  EXPECT_EQ(Current(), "Savings");
  EXPECT_EQ(FocusedText(), "Savings");

  // A delete: the node goes, the focus follows the dataset's new record.
  Locate(3);  // Flights
  TktTreeListNode* travel = Find("Travel");
  query_->Delete();
  EXPECT_EQ(Find("Flights"), nullptr);
  EXPECT_EQ(Find("Travel"), travel) << "the other nodes are kept";
  EXPECT_EQ(FocusedText(), Current());
  EXPECT_EQ(AllNodes().size(), 7u);
}

TEST_F(DBTreeListFollowTest, ClosingTheDatasetEmptiesTheTreeAndReopeningRebuildsIt) {
  Locate(7);
  query_->Close();
  EXPECT_EQ(tree->Count(), 0);
  EXPECT_EQ(tree->FocusedNode(), nullptr);
  query_->Open();
  EXPECT_EQ(AllNodes().size(), 7u);
  EXPECT_EQ(FocusedText(), Current()) << "the dataset's current record is focused";
  Locate(3);
  query_->Close();
  query_->Open();
  Locate(7);
  EXPECT_EQ(FocusedText(), "Loans");
}

TEST_F(DBTreeListFollowTest, ASecondDataAwareObjectSeesTheTreesMovesOnce) {
  TFollowObserverLink observer;
  TFollowObserverLink* link = &observer;
  link->SetDataSource(src_);
  tree->FullExpand();
  link->changed = link->scrolled = 0;
  Find("Loans")->SetFocused(true);
  EXPECT_EQ(link->changed + link->scrolled, 1) << "one move of the dataset";
  EXPECT_EQ(Current(), "Loans");
  link->SetDataSource(nullptr);
}

// --- selection storage -------------------------------------------------------------------------

TEST_F(DBTreeListFollowTest, SelectionByBookmarkAndByAddressSelectTheSameRecordsAlsoAfterAReload) {
  for (bool bookmarks : {false, true}) {
    SCOPED_TRACE(bookmarks ? "bookmarks" : "node addresses");
    SetMultiSelect(true);
    SetDBOption(etoUseBookmarks, bookmarks);
    tree->FullExpand();
    tree->ClearSelection();
    for (const char* name : {"Loans", "Flights", "Banking"}) {
      TktTreeListNode* node = Find(name);
      node->SetFocused(true);  // the dataset stands on the node's record
      node->SetSelected(true);
    }
    const std::set<AnsiString> chosen{"Loans", "Flights", "Banking"};
    EXPECT_EQ(SelectedTexts(), chosen);
    EXPECT_TRUE(Find("Flights")->Selected());
    EXPECT_FALSE(Find("Travel")->Selected());
    if (bookmarks) {
      // The entries are the records' bookmarks, in the dataset's order.
      std::set<AnsiString> marked;
      for (int i = 0; i < tree->SelectedList()->Count(); ++i) {
        query_->SetBookmark(tree->SelectedList()->Strings(i));
        marked.insert(Current());
      }
      EXPECT_EQ(marked, chosen);
    }
    // A change of another record reloads the tree; the selection stays.
    Locate(6);
    query_->Edit();
    query_->FieldByName("Notes")->SetAsString("changed");
    query_->Post();
    EXPECT_EQ(SelectedTexts(), chosen);
    // Unselecting and selecting twice.
    Find("Flights")->SetSelected(false);
    Find("Flights")->SetSelected(false);
    EXPECT_EQ(SelectedTexts(), (std::set<AnsiString>{"Loans", "Banking"}));
  }
}

TEST_F(DBTreeListFollowTest, SelectionNeedsMultiSelectAndAnActiveLink) {
  tree->FullExpand();
  Find("Mail")->SetSelected(true);
  EXPECT_EQ(tree->GetSelectedCount(), 0) << "without multi-select";
  SetMultiSelect(true);
  query_->Close();
  query_->Open();
  tree->FullExpand();
  Find("Mail")->SetSelected(true);
  EXPECT_EQ(SelectedTexts(), std::set<AnsiString>{"Mail"});
}

TEST_F(DBTreeListFollowTest, ChangingUseBookmarksOrTheDataSourceClearsTheSelection) {
  SetMultiSelect(true);
  tree->FullExpand();
  Find("Mail")->SetSelected(true);
  Find("Travel")->SetSelected(true);
  ASSERT_EQ(tree->GetSelectedCount(), 2);
  SetDBOption(etoUseBookmarks, true);
  EXPECT_EQ(tree->GetSelectedCount(), 0);
  tree->FullExpand();
  Find("Travel")->SetFocused(true);
  Find("Travel")->SetSelected(true);
  ASSERT_EQ(tree->GetSelectedCount(), 1);
  TDataSource* second = Create<TDataSource>(nullptr);
  second->SetDataSet(query_);
  tree->SetDataSource(second);
  EXPECT_EQ(tree->GetSelectedCount(), 0);
  tree->SetDataSource(src_);
  FreeAndNil(second);
}

// --- OnChangeNodeEx ----------------------------------------------------------------------------

TEST_F(DBTreeListFollowTest, ChangeNodeExFiresForANewKeyOrSelectionOnly) {
  SetMultiSelect(true);
  tree->FullExpand();
  Find("Banking")->SetFocused(true);
  tree->OnChangeNodeEx = TNotifyEvent(&counter, &TFollowCounter::ChangeNodeEx);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool fires;
  };
  const Step steps[] = {
      {"focus another node", [&] { Find("Travel")->SetFocused(true); }, true},
      {"the dataset moves", [&] { Locate(1); }, true},
      {"the focused node is selected", [&] { Find("Mail")->SetSelected(true); }, true},
      {"an edit of the same record",
       [&] {
         query_->Edit();
         query_->FieldByName("Notes")->SetAsString("x");
         query_->Post();
       },
       false},
      {"another node is selected", [&] { Find("Hotels")->SetSelected(true); }, false},
      {"the focused node is unselected", [&] { Find("Mail")->SetSelected(false); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    counter.changes = 0;
    s.act();
    if (s.fires)
      EXPECT_GE(counter.changes, 1);
    else
      EXPECT_EQ(counter.changes, 0);
  }
}

TEST_F(DBTreeListFollowTest, ChangeNodeExWaitsForTheEndOfASelectionBracket) {
  SetMultiSelect(true);
  tree->FullExpand();
  Find("Banking")->SetFocused(true);
  tree->OnChangeNodeEx = TNotifyEvent(&counter, &TFollowCounter::ChangeNodeEx);
  counter.changes = 0;
  tree->BeginSelection();
  Find("Banking")->SetSelected(true);
  Find("Travel")->SetSelected(true);
  EXPECT_EQ(counter.changes, 0) << "nothing inside the bracket";
  tree->EndSelection();
  EXPECT_EQ(counter.changes, 1) << "once when it closes";
  // A bracket that changes nothing under the focus fires nothing.
  counter.changes = 0;
  tree->BeginSelection();
  Find("Hotels")->SetSelected(true);
  tree->EndSelection();
  EXPECT_EQ(counter.changes, 0);
}

// --- the dataset asks for a field's control ----------------------------------------------------

TEST_F(DBTreeListFollowTest, FocusControlFocusesTheFieldsColumnAndOpensItsEditor) {
  TktDBTreeListOptionsView view = tree->OptionsView();
  view.Exclude(etoRowSelect);
  tree->SetOptionsView(view);
  tree->FullExpand();
  Find("Travel")->SetFocused(true);
  TField* field = query_->FieldByName("Name");
  query_->FieldByName("Name")->FocusControl();
  EXPECT_TRUE(tree->Focused() || (tree->InplaceEditor() && tree->InplaceEditor()->Focused()));
  EXPECT_EQ(tree->GetFocusedField(), field);
  EXPECT_TRUE(tree->IsEditorActive()) << "the editor is open for the field";
  tree->CloseEditor();

  // With row select the request is left to other controls.
  other->SetFocus();
  Application->ProcessMessages();
  view.Include(etoRowSelect);
  tree->SetOptionsView(view);
  TField* asked = field;
  static_cast<TktDBTreeListDataLink*>(tree->GetDataLink())->Tree()->FocusControl(asked);
  EXPECT_EQ(asked, field);
  TField* none = nullptr;
  tree->FocusControl(none);
  EXPECT_EQ(none, nullptr);
}

// --- a drag from another control ---------------------------------------------------------------

TEST_F(DBTreeListFollowTest, ADropFromAnotherControlLeavesTheDatasetOnTheTargetGroup) {
  ShowOnTop(form);
  tree->FullExpand();
  Find("Banking")->SetFocused(true);
  TPanel* source = Create<TPanel>(form);
  source->SetParent(form);
  source->SetBounds(310, 10, 80, 40);
  source->SetDragMode(dmAutomatic);
  counter.Current = [this] { return Current(); };
  tree->OnDragOver = TDragOverEvent(&counter, &TFollowCounter::DragOver);
  tree->OnDragDrop = TDragDropEvent(&counter, &TFollowCounter::DragDrop);
  Application->ProcessMessages();
  auto post = [&](UINT Msg, TControl* Control, int X, int Y) {
    const TPoint p = Control->ClientToScreen(TPoint(X, Y));
    SetCursorPos(p.X, p.Y);
    HWND capture = GetCapture();
    ASSERT_NE(capture, nullptr);
    POINT pt = p;
    ::ScreenToClient(capture, &pt);
    PostMessageA(capture, Msg, Msg == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                 SmallPointToLParam(pt.x, pt.y));
    Application->ProcessMessages();
  };
  auto middle = [&](const char* Name) {
    TRect row;
    tree->GetNodeRect(Find(Name), row);
    return TPoint(row.Left + 60, (row.Top + row.Bottom) / 2);
  };
  source->BeginDrag(true);
  ASSERT_TRUE(source->Dragging());
  // Passing over two groups, dropped on the second.
  for (const char* name : {"Mail", "Hotels"}) {
    const TPoint p = middle(name);
    post(WM_MOUSEMOVE, tree, p.X, p.Y);
    post(WM_MOUSEMOVE, tree, p.X + 1, p.Y);
    EXPECT_EQ(FocusedText(), name);
    EXPECT_EQ(Current(), name) << "the dataset follows the group under the pointer";
  }
  const TPoint p = middle("Hotels");
  post(WM_LBUTTONUP, tree, p.X + 1, p.Y);
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(counter.dropped, "Hotels") << "the drop handler finds the target as the current record";
  EXPECT_EQ(Current(), "Hotels");
  tree->OnDragOver = nullptr;
  tree->OnDragDrop = nullptr;
}

// --- the application's two trees -----------------------------------------------------------

namespace app_trees {

using B = TktDBTreeListOptionBehavior;

void SetFonts(TCustomktTreeList* Tree) {
  for (TFont* f : {Tree->Font(), Tree->BandFont(), Tree->HeaderFont(), Tree->PreviewFont()}) {
    f->SetName("MS Sans Serif");
    f->SetHeight(-11);
  }
  Tree->PreviewFont()->SetColor(clBlue);
}

// The main window's group tree, its settings made as the form reader makes
// them (between BeginLoading and EndLoading, which runs Loaded).
TktDBTreeList* MakeTreekx(TForm* Form, TDataSource* Source) {
  Form->BeginLoading();
  auto* tree = Create<TktDBTreeList>(Form);
  tree->SetName("Treekx");
  tree->SetParent(Form);
  tree->Bands()->Add();
  tree->SetDefaultLayout(true);
  tree->SetHeaderPanelRowCount(1);
  tree->SetKeyField("GroupID");
  tree->SetParentField("Parent");
  tree->SetDataSource(Source);
  tree->SetAlign(alClient);
  tree->SetBorderStyle(bsNone);
  tree->SetDragMode(dmAutomatic);
  tree->SetLookAndFeel(lfFlat);
  tree->SetShowHeader(false);
  TktDBTreeListOptionsBehavior behavior;
  for (B b : {etoAnsiSort, etoAutoDragDrop, etoAutoSearch, etoAutoSort, etoBandButtonClicking,
              etoCaseInsensitive, etoDragExpand, etoDragScroll, etoEditing, etoEnterShowEditor,
              etoMultiSelect, etoTabThrough})
    behavior.Include(b);
  tree->SetOptionsBehavior(behavior);
  TktDBTreeListOptionsCustomize customize;
  for (auto c : {etoBandMoving, etoBandSizing, etoColumnMoving, etoColumnSizing})
    customize.Include(c);
  tree->SetOptionsCustomize(customize);
  TktDBTreeListOptionsDB db;
  for (auto d : {etoAutoCalcKeyValue, etoCancelOnExit, etoCanNavigation, etoCheckHasChildren,
                 etoLoadAllRecords, etoSyncSelection})
    db.Include(d);
  tree->SetOptionsDB(db);
  TktDBTreeListOptionsView view;
  for (auto v : {etoAutoWidth, etoBandHeaderWidth, etoUseBitmap, etoUseImageIndexForSelected})
    view.Include(v);
  tree->SetOptionsView(view);
  tree->SetRootValue("(null)");
  tree->SetSelectedIndex(1);
  tree->SetHideFocusRect(true);
  tree->SetHideSelectionColor(clHighlight);
  tree->SetHideSelectionTextColor(clHighlightText);
  tree->SetShowPreviewGrid(false);
  tree->SetTreeLineColor(clGrayText);
  tree->SetWaitForExpandNodeTime(100);
  SetFonts(tree);
  auto* name = static_cast<TktDBTreeListMaskColumn*>(
      tree->CreateNamedColumn(&TktDBTreeListMaskColumn::StaticClass(), Form));
  name->SetName("TreekxName");
  name->SetFieldName("Name");
  name->SetSorted(csUp);
  name->SetVertAlignment(tlCenter);
  name->SetWidth(176);
  name->SetBandIndex(0);
  name->SetRowIndex(0);
  Form->EndLoading();
  return tree;
}

// The import form's invisible tree that reads the source file's groups.
TktDBTreeList* MakeImportTree(TForm* Form, TDataSource* Source) {
  Form->BeginLoading();
  auto* tree = Create<TktDBTreeList>(Form);
  tree->SetName("Tree");
  tree->SetVisible(false);
  tree->SetParent(Form);
  tree->Bands()->Add();
  tree->SetDefaultLayout(true);
  tree->SetHeaderPanelRowCount(1);
  tree->SetKeyField("GroupID");
  tree->SetParentField("Parent");
  tree->SetDataSource(Source);
  tree->SetScrollBars(ssVertical);
  tree->SetLookAndFeel(lfUltraFlat);
  tree->SetShowHeader(false);
  tree->SetTreeLineColor(clGrayText);
  auto* name = static_cast<TktDBTreeListColumn*>(
      tree->CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), Form));
  name->SetName("TreeName");
  name->SetFieldName("Name");
  name->SetSorted(csDown);
  name->SetBandIndex(0);
  name->SetRowIndex(0);
  Form->EndLoading();
  return tree;
}

}  // namespace app_trees

class DBTreeListAppTreesTest : public DBGroupsTest {
 protected:
  // The groups under the application's field names, read by Query (by a
  // query of its own when none is given).
  void OpenAppGroups(const std::vector<GroupRow>& Rows, TQuery* Query = nullptr) {
    OpenGroups(Rows);
    TQuery* q = Query ? Query : Create<TQuery>(db_);
    q->SetDatabaseName(alias_);
    q->SQL()->Add("SELECT Id AS GroupID, Name, Parent FROM Groups ORDER BY Id");
    q->SetRequestLive(true);
    q->Open();
    src_->SetDataSet(q);
    query_ = q;
  }
  // Top-level groups of these names, keyed 1, 2, ... in their order.
  static std::vector<GroupRow> TopLevelRows(const std::vector<std::string>& Names) {
    std::vector<GroupRow> rows;
    for (size_t i = 0; i < Names.size(); ++i)
      rows.push_back({static_cast<int>(i) + 1, Names[i].c_str(), 0, 2020, 1, 1, ""});
    return rows;
  }
  // The memory the process has touched.
  static long long TouchedMemory() {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return static_cast<long long>(c.WorkingSetSize);
  }
  // "Group 000001", "Group 000002", ...: their order by key is their order
  // by name.
  static std::vector<std::string> NamesInOrder(int Count) {
    std::vector<std::string> names;
    for (int i = 1; i <= Count; ++i) {
      char name[32];
      snprintf(name, sizeof name, "Group %06d", i);
      names.push_back(name);
    }
    return names;
  }
  // The roots out of the locale's order with their next.
  static int OutOfOrder(TktDBTreeList* Tree) {
    int wrong = 0;
    for (int i = 0; i + 1 < Tree->Count(); ++i)
      if (AnsiCompareText(Tree->GetNodeString(Tree->Items(i), 0),
                          Tree->GetNodeString(Tree->Items(i + 1), 0)) > 0)
        ++wrong;
    return wrong;
  }
  std::vector<AnsiString> Walk(TktDBTreeList* Tree) const {
    std::vector<AnsiString> out;
    for (TktTreeListNode* n = Tree->GetFirstNode(); n; n = n->GetNext())
      out.push_back(Tree->GetNodeString(n, 0));
    return out;
  }
};

TEST_F(DBTreeListAppTreesTest, TheGroupTreesSettingsReadBackAfterLoading) {
  OpenAppGroups(kFollowRows);
  TktDBTreeList* t = app_trees::MakeTreekx(form, src_);
  EXPECT_EQ(t->KeyField(), "GroupID");
  EXPECT_EQ(t->ParentField(), "Parent");
  EXPECT_EQ(t->DataSource(), src_);
  EXPECT_EQ(t->Bands()->Count(), 1);
  EXPECT_TRUE(t->DefaultLayout());
  EXPECT_EQ(t->HeaderPanelRowCount(), 1);
  EXPECT_EQ(t->Align(), alClient);
  EXPECT_EQ(t->LookAndFeel(), lfFlat);
  EXPECT_FALSE(t->ShowHeader());
  EXPECT_EQ(t->GetOptionsBehavior().ToInt(), 0x1083CF5u);
  EXPECT_EQ(t->OptionsCustomize().ToInt(), 0x1Du);
  EXPECT_EQ(t->OptionsDB().ToInt(), 0x2B3u);
  EXPECT_EQ(t->OptionsView().ToInt(), 0x600Cu);
  EXPECT_TRUE(t->IsMultiSelect());
  EXPECT_TRUE(t->IsAutoSort());
  EXPECT_EQ(t->RootValue(), "(null)");
  EXPECT_EQ(t->SelectedIndex(), 1);
  EXPECT_TRUE(t->HideFocusRect());
  EXPECT_EQ(t->TreeLineColor(), clGrayText);
  EXPECT_EQ(t->WaitForExpandNodeTime(), 100u);
  EXPECT_EQ(t->HeaderFont()->Name(), "MS Sans Serif");
  EXPECT_EQ(t->HeaderFont()->Height(), -11);
  EXPECT_EQ(t->PreviewFont()->Color(), clBlue);
  ASSERT_EQ(t->ColumnCount(), 1);
  auto* c = dynamic_cast<TktDBTreeListMaskColumn*>(t->Columns(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->FieldName(), "Name");
  EXPECT_EQ(c->Sorted(), csUp);
  EXPECT_EQ(c->VertAlignment(), tlCenter);
  EXPECT_EQ(c->BandIndex(), 0);
  ASSERT_NE(t->KeyFieldObject(), nullptr) << "bound after Loaded";
  // Every group, each level in name order.
  EXPECT_EQ(Walk(t), (std::vector<AnsiString>{"Banking", "Cards", "Loans", "Mail", "Travel",
                                              "Flights", "Hotels"}));
}

TEST_F(DBTreeListAppTreesTest, TheUnfocusedGroupTreePaintsItsSelectionInTheInactiveColours) {
  OpenAppGroups(kFollowRows);
  TktDBTreeList* t = app_trees::MakeTreekx(form, src_);
  TEdit* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(0, 300, 100, 24);
  form->SetBounds(0, 0, 260, 360);
  form->Show();
  Application->ProcessMessages();
  t->FullExpand();
  std::map<AnsiString, TktTreeListNode*> byName;
  for (TktTreeListNode* n = t->GetFirstNode(); n; n = n->GetNext())
    byName[t->GetNodeString(n, 0)] = n;
  byName["Cards"]->SetFocused(true);
  byName["Cards"]->SetSelected(true);
  byName["Travel"]->SetSelected(true);
  other->SetFocus();
  Application->ProcessMessages();
  ASSERT_FALSE(t->IsControlFocused());
  ASSERT_TRUE(byName["Cards"]->Selected());
  const COLORREF window = RGBOf(t->Color()), black = RGB(0, 0, 0), unpainted = RGB(255, 0, 255);
  const struct {
    const char* what;
    bool hideSelection;
    TColor color;  // of selected cells while the tree does not have the focus
  } cases[] = {
      {"the group tree's colours", false, clHighlight},
      {"the default inactive colour", false, clBtnFace},
      {"the selection hidden", true, clNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t->SetHideSelection(c.hideSelection);
    t->SetHideSelectionColor(c.color == clNone ? clBtnFace : c.color);
    DibSurface s(t->Width(), t->Height(), unpainted);
    t->PaintTo(s.DC(), 0, 0);
    for (const auto& [name, node] : byName) {
      SCOPED_TRACE(name.c_str());
      TRect cell;
      t->GetCellRect(node, 0, cell);
      ASSERT_GT(cell.Width(), 80);
      const bool selected = node->Selected() && !c.hideSelection;
      const COLORREF expected = selected ? RGBOf(c.color) : window;
      const int y = (cell.Top + cell.Bottom) / 2;
      // Right of the short texts up to the cell's end the row shows its
      // background: no dark band and nothing left unpainted.
      int blacks = 0, others = 0;
      for (int x = cell.Left + 60; x < cell.Right - 1; ++x) {
        blacks += s.At(x, y) == black;
        others += s.At(x, y) != expected;
      }
      EXPECT_EQ(blacks, 0);
      EXPECT_EQ(others, 0);
    }
  }
}

TEST_F(DBTreeListAppTreesTest, TheGroupTreeSelectsTheFocusedGroupAloneAsTheApplicationDoes) {
  OpenAppGroups(kFollowRows);
  TktDBTreeList* t = app_trees::MakeTreekx(form, src_);
  form->Show();
  Application->ProcessMessages();
  t->FullExpand();
  std::map<AnsiString, TktTreeListNode*> byName;
  for (TktTreeListNode* n = t->GetFirstNode(); n; n = n->GetNext())
    byName[t->GetNodeString(n, 0)] = n;
  byName["Mail"]->SetFocused(true);
  byName["Mail"]->SetSelected(true);
  byName["Flights"]->SetFocused(true);
  byName["Flights"]->SetSelected(true);
  byName["Travel"]->SetFocused(true);
  ASSERT_GE(t->GetSelectedCount(), 2);
  TktDBTreeListOptionsBehavior b = t->GetOptionsBehavior();
  b.Exclude(etoMultiSelect);
  t->SetOptionsBehavior(b);
  t->FocusedNode()->SetSelected(true);
  b.Include(etoMultiSelect);
  t->SetOptionsBehavior(b);
  ASSERT_EQ(t->GetSelectedCount(), 1);
  EXPECT_EQ(t->GetSelectedItem(0), byName["Travel"]);
  EXPECT_TRUE(byName["Travel"]->Selected());
  EXPECT_FALSE(byName["Mail"]->Selected());
  EXPECT_EQ(query_->FieldByName("Name")->AsString(), "Travel");
}

TEST_F(DBTreeListAppTreesTest, TheImportTreeGivesEveryGroupOnceParentsFirstWithoutBeingShown) {
  OpenAppGroups(kFollowRows);  // children before their parents in key order
  TktDBTreeList* t = app_trees::MakeImportTree(form, src_);
  EXPECT_FALSE(t->Visible());
  EXPECT_FALSE(t->HandleAllocated());
  EXPECT_EQ(t->ScrollBars(), ssVertical);
  EXPECT_EQ(t->LookAndFeel(), lfUltraFlat);
  EXPECT_EQ(t->OptionsDB().ToInt(), 0xF7u);
  ASSERT_EQ(t->ColumnCount(), 1);
  EXPECT_EQ(t->Columns(0)->Sorted(), csDown);
  std::vector<AnsiString> seen;
  std::map<AnsiString, int> at;
  for (TktTreeListNode* n = t->GetFirstNode(); n; n = n->GetNext()) {
    const AnsiString name = t->GetNodeString(n, 0);
    EXPECT_EQ(at.count(name), 0u) << name << " twice";
    at[name] = static_cast<int>(seen.size());
    seen.push_back(name);
    if (n->Parent()) {
      const AnsiString parent = t->GetNodeString(n->Parent(), 0);
      ASSERT_EQ(at.count(parent), 1u) << name << " before its parent " << parent;
    }
  }
  EXPECT_EQ(seen.size(), kFollowRows.size());
  // Sorted down: Travel first, its children Hotels, Flights.
  EXPECT_EQ(seen, (std::vector<AnsiString>{"Travel", "Hotels", "Flights", "Banking", "Mail",
                                           "Loans", "Cards"}));
}

TEST_F(DBTreeListAppTreesTest, RenamingAGroupInPlacePostsTheNewNameWhenTheFocusMoves) {
  OpenAppGroups(kFollowRows);
  TktDBTreeList* t = app_trees::MakeTreekx(form, src_);
  form->Show();
  t->SetFocus();
  Application->ProcessMessages();
  t->FullExpand();
  auto find = [&](const AnsiString& Name) -> TktTreeListNode* {
    for (TktTreeListNode* n = t->GetFirstNode(); n; n = n->GetNext())
      if (t->GetNodeString(n, 0) == Name) return n;
    return nullptr;
  };
  find("Hotels")->SetFocused(true);
  t->ShowEditor();
  TktInplaceEdit* editor = t->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(t->CanEditModify());
  editor->SetText("Hostels");
  editor->SetModified(true);
  find("Banking")->SetFocused(true);
  EXPECT_EQ(query_->State(), dsBrowse) << "the edit was posted";
  EXPECT_EQ(query_->FieldByName("Name")->AsString(), "Banking");
  EXPECT_NE(find("Hostels"), nullptr);
  EXPECT_EQ(find("Hotels"), nullptr);
  ASSERT_TRUE(query_->Locate("GroupID", Variant(4), TLocateOptions()));
  EXPECT_EQ(query_->FieldByName("Name")->AsString(), "Hostels");
  EXPECT_EQ(t->GetNodeString(t->FocusedNode(), 0), "Hostels");
}

// The memory a process touches first costs the most of a large load: the
// group tree's load of 20,000 groups, sorted by the locale, takes no more
// new memory a node than the node needs (the kept sort key one small block,
// the sort's values made only where a node has no key).
TEST_F(DBTreeListAppTreesTest, ALargeLoadTakesLittleNewMemoryANode) {
  const int count = 20000;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("Group " + std::to_string(i * 7919 % count + 1));
  OpenAppGroups(TopLevelRows(names));
  const long long before = TouchedMemory();
  TktDBTreeList* t = app_trees::MakeTreekx(form, src_);
  const long long perNode = (TouchedMemory() - before) / count;
  ASSERT_EQ(t->Count(), count);
  EXPECT_EQ(OutOfOrder(t), 0) << "the order is the locale's";
  // 590 before the key went into one block and the values were made only
  // where needed; 503 before the node's texts went into one block of their
  // size and the nodes into slabs; 407 after.
  EXPECT_LE(perNode, 450) << "bytes of new memory a node";
}

// The program reads its groups ordered by name: a first load that comes in
// the order it sorts to is checked by one comparison per neighbour and keeps
// no sort key, nor any other per-node memory for the sort. Keys are kept
// from the next sort on, and made again only for a text that changed.
TEST_F(DBTreeListAppTreesTest, ALoadReadInItsSortOrderMakesNoSortKeys) {
  const int count = 20000;
  const std::vector<std::string> names = NamesInOrder(count);
  OpenAppGroups(TopLevelRows(names));
  const long long before = TouchedMemory();
  TktDBTreeList* t = app_trees::MakeTreekx(form, src_);
  const long long perNode = (TouchedMemory() - before) / count;
  ASSERT_EQ(t->Count(), count);
  for (int i = 0; i < count; i += 997) EXPECT_EQ(t->GetNodeString(t->Items(i), 0), names[i]);
  EXPECT_EQ(t->LocaleKeysMade(), 0) << "sort keys made for a list in order";
  EXPECT_LE(t->LocaleSortCalls(), count) << "one comparison per neighbour";
  // 407 bytes with a key each.
  EXPECT_LE(perNode, 370) << "bytes of new memory a node";
  // Sorts come again after each reload: from the second on the nodes keep
  // their keys, and the next asks the locale nothing.
  t->ReloadNodes();
  EXPECT_EQ(t->LocaleKeysMade(), count);
  const long long calls = t->LocaleSortCalls();
  t->ReloadNodes();
  EXPECT_EQ(t->LocaleSortCalls(), calls) << "calls of the locale at a third load";

  // The first group renamed to sort last: the reload sorts, with keys.
  ASSERT_TRUE(query_->Locate("GroupID", Variant(1), TLocateOptions()));
  query_->Edit();
  query_->FieldByName("Name")->SetAsString("Zoo");
  query_->Post();
  ASSERT_EQ(t->Count(), count);
  EXPECT_EQ(t->GetNodeString(t->Items(count - 1), 0), "Zoo");
  EXPECT_EQ(t->GetNodeString(t->Items(0), 0), names[1]);
  EXPECT_EQ(t->LocaleKeysMade(), count + 1) << "the renamed node's key alone made again";
  EXPECT_EQ(OutOfOrder(t), 0) << "the order is the locale's";
}

// A group deleted after the log-in: taking nodes away keeps the lists in the
// order the log-in's sort left, so the refresh asks the locale nothing and
// writes no text of a node that stayed. A node that stayed and reads another
// text is sorted to its place as before.
TEST_F(DBTreeListAppTreesTest, ARemovalKeepsTheSortedOrderAndAsksTheLocaleNothing) {
  const int count = 20000;
  const std::vector<std::string> names = NamesInOrder(count);
  OpenAppGroups(TopLevelRows(names));
  TktDBTreeList* t = app_trees::MakeTreekx(form, src_);
  ASSERT_EQ(t->Count(), count);
  const long long calls = t->LocaleSortCalls();
  const long long keys = t->LocaleKeysMade();
  const long long writes = t->NodeTextWrites();
  TktTreeListNode* stays = t->Items(count / 2 + 1);
  Run("DELETE FROM Groups WHERE Id = " + std::to_string(count / 2 + 1));
  query_->Refresh();
  ASSERT_EQ(t->Count(), count - 1);
  EXPECT_EQ(t->Items(count / 2), stays) << "the node after the deleted one stays itself";
  EXPECT_EQ(t->GetNodeString(t->Items(count / 2), 0), names[count / 2 + 1]);
  EXPECT_EQ(t->LocaleKeysMade() - keys, 0) << "sort keys made at the removal";
  EXPECT_EQ(t->LocaleSortCalls() - calls, 0) << "calls of the locale at the removal";
  EXPECT_EQ(t->NodeTextWrites() - writes, 0) << "texts written into nodes that stayed";

  // One more gone and the first renamed to sort last: the rename is sorted.
  Run("DELETE FROM Groups WHERE Id = 7");
  Run("UPDATE Groups SET Name = 'Zoo' WHERE Id = 1");
  query_->Refresh();
  ASSERT_EQ(t->Count(), count - 2);
  EXPECT_EQ(t->GetNodeString(t->Items(count - 3), 0), "Zoo");
  EXPECT_EQ(t->GetNodeString(t->Items(0), 0), names[1]);
  EXPECT_EQ(OutOfOrder(t), 0) << "the order is the locale's";
  // And a removal after that sort asks the locale nothing again.
  const long long callsAfter = t->LocaleSortCalls();
  Run("DELETE FROM Groups WHERE Id = 3");
  query_->Refresh();
  ASSERT_EQ(t->Count(), count - 3);
  EXPECT_EQ(t->LocaleSortCalls(), callsAfter);
  EXPECT_EQ(OutOfOrder(t), 0);
}

// The dataset's every move looks for its record's node: after a load of
// 20,000 groups, moves to records spread over the tree look at a few nodes
// each (and the tree once, for its table), and after a delete, an added
// group and a renamed one each move still focuses its record's node.
TEST_F(DBTreeListAppTreesTest, TheDatasetsMovesFindTheirNodesWithoutAWalkOverTheTree) {
  const int count = 20000;
  const std::vector<std::string> names = NamesInOrder(count);
  OpenAppGroups(TopLevelRows(names));
  TktDBTreeList* t = app_trees::MakeTreekx(form, src_);
  ASSERT_EQ(t->Count(), count);
  auto focusedKey = [&] {
    auto* n = dynamic_cast<TktDBTreeListNode*>(t->FocusedNode());
    return n ? VarToStr(n->KeyValue) : AnsiString("none");
  };
  auto moveTo = [&](int Id) {
    ASSERT_TRUE(query_->Locate("GroupID", Variant(Id), TLocateOptions()));
    EXPECT_EQ(focusedKey(), std::to_string(Id));
  };
  const int moves = 40;
  long long steps = t->KeySearchSteps();
  for (int i = 0; i < moves; ++i) moveTo(count - i * (count / moves));
  EXPECT_LE(t->KeySearchSteps() - steps, count + 8 * moves) << "nodes looked at for the moves";

  Run("DELETE FROM Groups WHERE Id = " + std::to_string(count / 2));
  query_->Refresh();
  ASSERT_EQ(t->Count(), count - 1);
  EXPECT_EQ(t->FindNodeByKey(Variant(count / 2)), nullptr);
  Run("INSERT INTO Groups (Id, Name, Parent) VALUES (" + std::to_string(count + 1) +
      ", 'Added', 0)");
  Run("UPDATE Groups SET Name = 'Zoo' WHERE Id = 3");
  query_->Refresh();
  ASSERT_EQ(t->Count(), count);
  steps = t->KeySearchSteps();
  for (int id : {count + 1, 3, 1, count, count / 2 + 1}) moveTo(id);
  EXPECT_EQ(t->GetNodeString(t->FindNodeByKey(Variant(count + 1)), 0), "Added");
  EXPECT_EQ(t->GetNodeString(t->FindNodeByKey(Variant(3)), 0), "Zoo");
  EXPECT_LE(t->KeySearchSteps() - steps, count + 8 * 8);
}

// A search by bookmark may read every record: a load, which reads and moves
// only, goes back to the record it started on by its number.
class TBookmarkCountingQuery : public TQuery {
  KL_CLASS(TBookmarkCountingQuery, TQuery)
 public:
  explicit TBookmarkCountingQuery(TComponent* AOwner) : TQuery(AOwner) {}
  long long searches = 0;

 protected:
  int InternalFindBookmark(const AnsiString& Bookmark) override {
    ++searches;
    return TQuery::InternalFindBookmark(Bookmark);
  }
};

TEST_F(DBTreeListAppTreesTest, ALoadGoesBackToItsRecordWithoutASearchByBookmark) {
  const int count = 3000;
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("Group " + std::to_string(i));
  auto* q = Create<TBookmarkCountingQuery>(db_);
  OpenAppGroups(TopLevelRows(names), q);
  q->SetRecNo(1234);
  TktDBTreeList* t = app_trees::MakeTreekx(form, src_);
  ASSERT_EQ(t->Count(), count);
  EXPECT_EQ(q->RecNo(), 1234);
  EXPECT_EQ(q->FieldByName("Name")->AsString(), "Group 1234");
  t->ReloadNodes();
  EXPECT_EQ(q->RecNo(), 1234);
  t->ReloadNodes();
  EXPECT_EQ(q->FieldByName("Name")->AsString(), "Group 1234");
  EXPECT_EQ(q->searches, 0) << "searches by bookmark";
  // A record that moved is still found by its bookmark.
  ASSERT_TRUE(q->Locate("GroupID", Variant(10), TLocateOptions()));
  q->Edit();
  q->FieldByName("GroupID")->SetAsInteger(count + 10);
  q->Post();
  EXPECT_EQ(q->FieldByName("Name")->AsString(), "Group 10");
  EXPECT_EQ(t->Count(), count);
  EXPECT_EQ(t->GetNodeString(t->FocusedNode(), 0), "Group 10");
}

}  // namespace
