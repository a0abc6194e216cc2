// The table controller over a view of twenty in-memory rows with five shown:
// its keys (deleting with confirmation, inserting, selecting all, Esc on a
// new record, Tab and Enter), an empty view, the top record index with the
// data controller's grid mode, the scroll bar, the grid-mode buffer timer,
// the multi-selection rules, incremental search, and a view destroyed by an
// event handler in the middle of a key.
#include <gtest/gtest.h>

#include "TableViewFixture.h"
#include "kxGridSite.h"

namespace grid_table_controller_tests {

using namespace table_view_fixture;

// Frees the view from its events, counting what it saw before.
class TViewKiller : public TObject {
  KL_CLASS(TViewKiller, TObject)
 public:
  // The three arguments go unused. They are there so that the method fits the key event, which
  // lets the view die while the code that raised the event is still running.
  void KeyDown(TObject*, uint16_t&, TShiftState) { Kill(); }
  void ItemChanged(TkxCustomGridTableView*, TkxCustomGridTableItem*, TkxCustomGridTableItem*) {
    Kill();
  }
  // Counts without freeing. The tests of the top record index and selection events use the object
  // this way, with its view left null.
  void Count(TObject*) { ++count; }
  // Each call counts, but only the first one with a view set frees it. The pointer is cleared
  // before Free, so an event raised during the destruction finds null and adds to the count
  // instead of freeing the view a second time.
  void Kill() {
    ++count;
    if (view) {
      TkxCustomGridView* v = view;
      view = nullptr;
      v->Free();
    }
  }
  // Set by the test that wants its view destroyed. Null means that Kill only counts, and it is
  // null again once the view has been freed.
  TkxCustomGridView* view = nullptr;
  int count = 0;
};

class GridTableControllerTest : public TableViewTest {
 protected:
  void TearDown() override {
    if (killer) killer->Free();
    TableViewTest::TearDown();
  }
  // Made on the first call and kept for the rest of the test, so repeated calls share one count
  // and one view. A test that never asks for it leaves the field null, which TearDown checks for.
  TViewKiller* Killer() {
    if (!killer) killer = Create<TViewKiller>();
    return killer;
  }
  // The message boxes asked since the last call, answered with AAnswer.
  void AnswerBoxes(int AAnswer) {
    ui.Clear();
    ui.Answer(TScriptedUIService::ukMessageBox, AAnswer);
  }
  // Counts from the log that AnswerBoxes empties, so a loop over cases has to call AnswerBoxes in
  // each pass. Otherwise the boxes of earlier cases would add up.
  size_t BoxesAsked() { return ui.RequestsOf(TScriptedUIService::ukMessageBox).size(); }
  // Takes a row index and reads the display text of item 0, the column that the tests fill with
  // RowName. After a deletion the rows behind it move up, so the result shows which record now
  // stands at ARow.
  AnsiString NameAt(int ARow) {
    int item = 0;
    return dc->GetRowDisplayText(dc->GetRowInfo(ARow), item);
  }

  TViewKiller* killer = nullptr;
};

// ---------------------------------------------------------------------------
// Deleting

TEST_F(GridTableControllerTest, DeleteKeysAskAndDeleteByTheirShiftState) {
  // keyAfter tells who got the key: 0 means that the controller consumed it, VK_DELETE that it was
  // left alone. Cancelling the box still consumes the key, though all twenty rows stay.
  struct Case {
    const char* name;
    TShiftState shift;
    bool confirmation;
    int answer;
    size_t boxes;
    int rowsAfter;
    WORD keyAfter;
  };
  const TShiftState none, shift{ssShift}, ctrl{ssCtrl}, alt{ssAlt};
  for (const Case& c : {
           Case{"plain, OK", none, true, IDOK, 1, kRows - 1, 0},
           Case{"plain, Cancel", none, true, IDCANCEL, 1, kRows, 0},
           Case{"Ctrl deletes too", ctrl, true, IDOK, 1, kRows - 1, 0},
           Case{"Shift does nothing", shift, true, IDOK, 0, kRows, VK_DELETE},
           Case{"Alt does nothing", alt, true, IDOK, 0, kRows, VK_DELETE},
           Case{"no confirmation", none, false, IDCANCEL, 0, kRows - 1, 0},
       }) {
    // A case that deletes leaves 19 rows, so the count goes back to 20 before the next one. The
    // names don't matter here because only the counts are compared.
    dc->SetRecordCount(kRows);
    // In the last case the scripted answer is Cancel and yet a row goes: with the confirmation off
    // no box is asked, so the answer is never used.
    view->OptionsData()->SetDeletingConfirmation(c.confirmation);
    Focus(6);
    AnswerBoxes(c.answer);
    EXPECT_EQ(Key(VK_DELETE, c.shift), c.keyAfter) << c.name;
    EXPECT_EQ(BoxesAsked(), c.boxes) << c.name;
    EXPECT_EQ(dc->GetRowCount(), c.rowsAfter) << c.name;
  }
}

TEST_F(GridTableControllerTest, DeleteAsksForTheSelectionOnlyWhenItIsMoreThanTheFocusedRecord) {
  // The focus is on row 6 in each case. With nothing selected, or only row 6, the text speaks of
  // one record. A selection of {2} is also a single record, but not the focused one, so it gets
  // the text for the selection, and row 2 goes while row 6 stays.
  struct Case {
    bool multiSelect;
    std::vector<int> selected;
    const char* text;
    std::vector<int> gone;
  };
  for (const Case& c : {
           Case{true, {}, "Delete record?", {6}},
           Case{true, {6}, "Delete record?", {6}},
           Case{true, {2}, "Delete all selected records?", {2}},
           Case{true, {6, 9}, "Delete all selected records?", {6, 9}},
           Case{false, {}, "Delete record?", {6}},
       }) {
    dc->SetRecordCount(kRows);
    // The names are written again for each case because a deletion shifts them: once row 6 is
    // gone, row 6 holds the name of the former row 7. The check of the remaining rows needs
    // RowName(r) at row r to begin with.
    for (int r = 0; r < kRows; ++r) dc->SetValue(r, 0, AnsiString(RowName(r)));
    view->GetOptionsSelection()->SetMultiSelect(c.multiSelect);
    Focus(6);
    Select(c.selected);
    AnswerBoxes(IDOK);
    Key(VK_DELETE);
    auto asked = ui.RequestsOf(TScriptedUIService::ukMessageBox);
    // Fatal on purpose, since the lines below read asked[0], which does not exist when no box was
    // asked.
    ASSERT_EQ(asked.size(), 1u) << c.text;
    EXPECT_EQ(asked[0].Text, c.text);
    EXPECT_EQ(asked[0].Caption, "Confirm");
    EXPECT_EQ(asked[0].Flags, static_cast<unsigned>(MB_ICONQUESTION | MB_OKCANCEL));
    // The rows left are the others, in order.
    ASSERT_EQ(dc->GetRowCount(), kRows - static_cast<int>(c.gone.size())) << c.text;
    // r walks the original rows and row the remaining ones, so they drift apart by one at each
    // deleted record. With {6, 9} gone, the name of 7 is expected at row 6 and the name of 10 at
    // row 8.
    int row = 0;
    for (int r = 0; r < kRows; ++r) {
      if (std::find(c.gone.begin(), c.gone.end(), r) != c.gone.end()) continue;
      EXPECT_EQ(NameAt(row++), RowName(r)) << c.text;
    }
  }
}

TEST_F(GridTableControllerTest, NothingIsDeletedWhereTheViewOrTheDataRefuse) {
  Focus(6);
  view->OptionsData()->SetDeleting(false);
  // The refused key asks nothing and so does not use this OK up. It is still there to answer the
  // box that the direct call to DeleteSelection brings up further down.
  AnswerBoxes(IDOK);
  EXPECT_EQ(Key(VK_DELETE), VK_DELETE);
  EXPECT_EQ(BoxesAsked(), 0u);
  EXPECT_EQ(dc->GetRowCount(), kRows);
  // The option is the key's only: the operation itself still deletes.
  controller->DeleteSelection();
  EXPECT_EQ(BoxesAsked(), 1u);
  EXPECT_EQ(dc->GetRowCount(), kRows - 1);
}

// ---------------------------------------------------------------------------
// Other keys

TEST_F(GridTableControllerTest, InsertMakesARecordThatEscCancelsAndReselects) {
  MultiSelect();
  Focus(4);
  Select({});
  // The key comes back unchanged although it started an insert: unlike Delete, Insert is acted on
  // without being consumed.
  EXPECT_EQ(Key(VK_INSERT), VK_INSERT);
  ASSERT_TRUE(dc->IsEditing());
  // Masked, because the edit state is a set of flags and the test only requires that the insert
  // flag is among them.
  EXPECT_EQ(dc->GetEditState() & dceInsert, dceInsert);
  EXPECT_EQ(dc->GetRowCount(), kRows + 1);
  // The new record is selected while it is being inserted.
  EXPECT_EQ(Selected(), std::vector<int>{Focused()});
  ASSERT_TRUE(controller->IsCancelOnExit());

  Key(VK_ESCAPE);
  EXPECT_FALSE(dc->IsEditing());
  EXPECT_EQ(dc->GetRowCount(), kRows);
  // Guards the next comparison, which would otherwise expect a selection of {-1} when no record is
  // focused after the cancel.
  ASSERT_NE(Focused(), -1);
  EXPECT_EQ(Selected(), std::vector<int>{Focused()});
}

TEST_F(GridTableControllerTest, InsertIsRefusedWithShiftKeysOrWithoutTheOption) {
  Focus(4);
  Key(VK_INSERT, TShiftState{ssShift});
  EXPECT_FALSE(dc->IsEditing());
  view->OptionsData()->SetInserting(false);
  Key(VK_INSERT);
  EXPECT_FALSE(dc->IsEditing());
  // Checked once for both refusals, by the Shift key and by the option: a record inserted by
  // either would make this 21.
  EXPECT_EQ(dc->GetRowCount(), kRows);
}

TEST_F(GridTableControllerTest, CtrlASelectsEveryRow) {
  MultiSelect();
  Focus(2);
  // The plain key goes first and must leave the selection empty, so the twenty rows counted
  // afterwards come from Ctrl+A alone.
  Key('A');
  EXPECT_EQ(Selected().size(), 0u);
  Key('A', TShiftState{ssCtrl});
  EXPECT_EQ(Selected().size(), static_cast<size_t>(kRows));
}

TEST_F(GridTableControllerTest,
       TabAndEnterMoveBetweenCellsOnlyWhereTheOptionsSayAndCellsTakeFocus) {
  // The cases start on item 1 when cells can be selected, so Tab gives 2 and Shift+Tab gives 0.
  // Without cell selection the key is still consumed (keyAfter 0) as long as its option is on, but
  // no item receives the focus, hence -1.
  struct Case {
    const char* name;
    bool cellSelect, focusCellOnTab, nextCellOnEnter;
    WORD key;
    TShiftState shift;
    WORD keyAfter;
    int itemAfter;  // index of the focused item, -1 for none
  };
  const TShiftState none, shift{ssShift}, ctrl{ssCtrl};
  for (const Case& c : {
           Case{"Tab, option off", true, false, false, VK_TAB, none, VK_TAB, 1},
           Case{"Tab", true, true, false, VK_TAB, none, 0, 2},
           Case{"Shift+Tab", true, true, false, VK_TAB, shift, 0, 0},
           Case{"Ctrl+Tab", true, true, false, VK_TAB, ctrl, VK_TAB, 1},
           Case{"Tab without cell select", false, true, false, VK_TAB, none, 0, -1},
           Case{"Enter without cell select", false, false, true, VK_RETURN, none, 0, -1},
       }) {
    // The order matters. Cell selection is switched on first, since the case before may have left
    // it off, so that item 1 can be focused. Then the value of the case is set, and without cell
    // selection the focused item is cleared by hand, so that -1 later means the key focused
    // nothing.
    view->GetOptionsSelection()->SetCellSelect(true);
    Focus(3);
    controller->SetFocusedItem(view->Items(1));
    view->GetOptionsSelection()->SetCellSelect(c.cellSelect);
    if (!c.cellSelect) controller->SetFocusedItem(nullptr);
    view->OptionsBehavior()->SetFocusCellOnTab(c.focusCellOnTab);
    view->OptionsBehavior()->SetGoToNextCellOnEnter(c.nextCellOnEnter);
    EXPECT_EQ(Key(c.key, c.shift), c.keyAfter) << c.name;
    EXPECT_EQ(controller->FocusedItemIndex(), c.itemAfter) << c.name;
    EXPECT_EQ(Focused(), 3) << c.name;  // no record moves
    // A move between cells may have opened an editor. It is hidden here so that the next case
    // changes the options with none open.
    controller->EditingController()->HideEdit(false);
  }
}

TEST_F(GridTableControllerTest, KeysLeftForTheEditorToPass) {
  // The two flags are the answers expected with AlwaysShowEditor off and on. Only Left and Right
  // differ: they belong to the controller once the editor is always shown. Home, Delete and
  // letters stay with the editor either way.
  struct Case {
    WORD key;
    bool plain, alwaysShowEditor;
  };
  for (const Case& c :
       {Case{VK_TAB, true, true}, Case{VK_ESCAPE, true, true}, Case{VK_PRIOR, true, true},
        Case{VK_NEXT, true, true}, Case{VK_UP, true, true}, Case{VK_DOWN, true, true},
        Case{VK_INSERT, true, true}, Case{VK_LEFT, false, true}, Case{VK_RIGHT, false, true},
        Case{VK_HOME, false, false}, Case{VK_DELETE, false, false}, Case{'A', false, false}}) {
    // Set explicitly in each pass, because the pass before ends with the option on.
    view->OptionsBehavior()->SetAlwaysShowEditor(false);
    EXPECT_EQ(controller->IsKeyForController(c.key), c.plain) << c.key;
    view->OptionsBehavior()->SetAlwaysShowEditor(true);
    EXPECT_EQ(controller->IsKeyForController(c.key), c.alwaysShowEditor) << c.key;
  }
}

TEST_F(GridTableControllerTest, ANewRecordTakesTheFirstCellWhenTheOptionSaysSo) {
  view->GetOptionsSelection()->SetCellSelect(true);
  Focus(4);
  // Item 2 is chosen because it is not the first one: staying on it and moving to item 0 can then
  // be told apart.
  controller->SetFocusedItem(view->Items(2));
  Key(VK_INSERT);
  ASSERT_TRUE(dc->IsEditing());
  EXPECT_EQ(controller->FocusedItem(), view->Items(2));
  // The first new record is cancelled, so that the second Insert begins without an open edit and
  // with item 2 still focused. The option is then the only difference between the two inserts.
  dc->Cancel();
  view->OptionsBehavior()->SetFocusFirstCellOnNewRecord(true);
  Key(VK_INSERT);
  ASSERT_TRUE(dc->IsEditing());
  EXPECT_EQ(controller->FocusedItem(), view->Items(0));
}

TEST_F(GridTableControllerTest, MovingPastTheLastRowAppendsOnlyWithTheOption) {
  Focus(kRows - 1);
  // The first argument says whether to enter the details of a master record, the second whether
  // the selection follows the focus. Both are off here, so only the option for appending decides
  // what happens past row 19.
  controller->GoToNext(false, false);
  EXPECT_FALSE(dc->IsEditing());
  EXPECT_EQ(Focused(), kRows - 1);
  view->OptionsData()->SetAppending(true);
  controller->GoToNext(false, false);
  ASSERT_TRUE(dc->IsEditing());
  EXPECT_EQ(dc->GetRowCount(), kRows + 1);
  // The appended record is the twenty-first, so its index equals the old row count, 20.
  EXPECT_EQ(Focused(), kRows);
  // An untouched appended record stays while moving on; moving back drops it.
  controller->GoToNext(false, false);
  EXPECT_EQ(dc->GetRowCount(), kRows + 1);
  controller->GoToPrev(false, false);
  EXPECT_FALSE(dc->IsEditing());
  EXPECT_EQ(dc->GetRowCount(), kRows);
}

TEST_F(GridTableControllerTest, RecordNavigationEntersDetailsOnlyWhenAsked) {
  // Row 2 stands for a master record whose detail starts with row 12; row 3
  // for one whose detail ends with row 14.
  Row(2)->detailFirst = data->Records(12);
  // Both details point at records of this same view, so the outcome can be read as a row number.
  // Rows 12 and 14 cannot be reached by a plain step from row 2 or 4, which shows that the detail
  // was entered.
  Row(3)->detailLast = data->Records(14);
  Focus(2);
  controller->GoToNext(true, false);  // the view shows no details yet
  EXPECT_EQ(Focused(), 3);
  // A level below the one that shows the view makes it a master view. Before this, the request to
  // go into details had no effect and the step from row 2 ended on row 3.
  AddLevel(grid->RootLevel()->Items(0), "Details", nullptr);
  ASSERT_TRUE(view->IsMaster());
  // The rows were made anew with the level.
  Row(2)->detailFirst = data->Records(12);
  Row(3)->detailLast = data->Records(14);
  Focus(2);
  controller->GoToNext(false, false);
  EXPECT_EQ(Focused(), 3);
  Focus(2);
  controller->GoToNext(true, false);
  EXPECT_EQ(Focused(), 12);
  // Backwards onto a master record: the end of its detail, when asked.
  Focus(4);
  controller->GoToPrev(false, false);
  EXPECT_EQ(Focused(), 3);
  Focus(4);
  controller->GoToPrev(true, false);
  EXPECT_EQ(Focused(), 14);
}

TEST_F(GridTableControllerTest, NavigationIntoAnotherViewMovesTheSelectionWithTheFocus) {
  auto* other = static_cast<TFixtureView*>(TFixtureView::StaticClass().CreateForControl(grid));
  other->SetName("Other");
  AddLevel(grid->RootLevel(), "Level2", other);
  // Six records, so that row 4, which the navigation is to reach, exists in the other view.
  static_cast<TkxGridDataController*>(other->DataController())->SetRecordCount(6);
  other->GetOptionsSelection()->SetMultiSelect(true);
  AddLevel(grid->RootLevel()->Items(0), "Details", nullptr);
  MultiSelect();
  view->GetOptionsSelection()->SetUnselectFocusedRecordOnExit(true);
  Focus(2);
  // Leaves record 2 as the one selected record and the focused one, the state in which
  // UnselectFocusedRecordOnExit drops the selection.
  controller->SelectFocusedRecordOnly();
  // Row 1 is selected beforehand so that entering the view has something to replace. Afterwards
  // the selection must be row 4 alone and no longer contain row 1.
  static_cast<TkxGridDataController*>(other->DataController())->ChangeRowSelection(1, true);
  Row(2)->detailFirst = other->TableViewData()->Records(4);

  // The second argument is false, so the selection changes checked below happen on leaving one
  // view and entering the other without the call having asked for them.
  controller->GoToNext(true, false);
  EXPECT_EQ(grid->FocusedView(), other);
  EXPECT_EQ(static_cast<TkxGridDataController*>(other->DataController())->GetFocusedRowIndex(), 4);
  // The view left drops its only selected record; the view entered selects
  // its focused record alone, anchored there.
  EXPECT_EQ(Selected(), std::vector<int>{});
  EXPECT_EQ(static_cast<TkxGridDataController*>(other->DataController())->GetSelectedCount(), 1);
  EXPECT_EQ(static_cast<TkxGridDataController*>(other->DataController())->GetSelectedRowIndex(0),
            4);
  EXPECT_EQ(
      static_cast<TkxGridDataController*>(other->DataController())->GetSelectionAnchorRowIndex(),
      4);
}

TEST_F(GridTableControllerTest, GridModeNavigationMovesTheBufferAtItsEnds) {
  TFixtureProvider* p = Provider();
  // With bof and eof both false there is data beyond both ends of the buffer. From row 19 forward
  // the buffer moves by 1 and the answer stays 19, because the next record then lies at the same
  // index. Inside the buffer, as from 5 to 6, nothing scrolls.
  p->gridMode = true;
  p->bof = false;
  p->eof = false;
  struct Case {
    int from;
    bool forward;
    std::vector<int> scrolls;
    int found;
  };
  for (const Case& c : {Case{kRows - 1, true, {1}, kRows - 1}, Case{0, false, {-1}, 0},
                        Case{5, true, {}, 6}, Case{5, false, {}, 4}}) {
    // The provider adds to this list with each scroll, so it is emptied for each case.
    p->scrolls.clear();
    bool cycled = false;
    EXPECT_EQ(controller->FindNextRecord(c.from, c.forward, false, cycled, false), c.found)
        << c.from << c.forward;
    EXPECT_EQ(p->scrolls, c.scrolls) << c.from << c.forward;
  }
  // From outside the buffer the data goes to its first or last record first.
  TakeGridLog();
  controller->GoToFirst();
  controller->GoToLast(false);
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"first", "last"}));
  p->gridMode = false;
}

TEST_F(GridTableControllerTest, FocusingAnotherItemEndsTheSearchAndTellsTheView) {
  // A local class derived from TObject, so that one of its methods can be bound to the event. It
  // keeps the previous and the new item of each call in order.
  struct TLog : TObject {
    void Changed(TkxCustomGridTableView*, TkxCustomGridTableItem* APrev,
                 TkxCustomGridTableItem* ANew) {
      calls.push_back({APrev, ANew});
    }
    std::vector<std::pair<TkxCustomGridTableItem*, TkxCustomGridTableItem*>> calls;
  } log;
  view->GetOptionsSelection()->SetCellSelect(true);
  view->OptionsBehavior()->SetIncSearch(true);
  // Focused before the handler is attached, so that this first change is not logged and the single
  // call expected later is the move from item 0 to item 1.
  controller->SetFocusedItem(view->Items(0));
  view->OnFocusedItemChanged = TkxGridFocusedItemChangedEvent(&log, &TLog::Changed);
  Focus(0);
  Press('b');
  ASSERT_TRUE(controller->IsIncSearching());
  // Throws away what the set-up and the search wrote to the log, so that the next read holds only
  // the calls made by SetFocusedItem.
  TakeGridLog();
  controller->SetFocusedItem(view->Items(1));
  EXPECT_FALSE(controller->IsIncSearching());
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"item visible Login"});
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].first, view->Items(0));
  EXPECT_EQ(log.calls[0].second, view->Items(1));
  // The same item again only shows it.
  controller->SetFocusedItem(view->Items(1));
  EXPECT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"item visible Login"});
  // The log object is local to the test while the view lives on until TearDown, so the event is
  // taken off before its target goes out of scope.
  view->OnFocusedItemChanged = {};
}

// ---------------------------------------------------------------------------
// An empty view

TEST_F(GridTableControllerTest, AnEmptyViewFocusesNothingWhateverTheKey) {
  dc->SetRecordCount(0);
  // Changing the record count alone is not enough for this test: the view is told of the change
  // and laid out again, so the keys below meet a view that has no rows either.
  view->DataChanged();
  Layout();
  EXPECT_EQ(controller->GetFocusedRecord(), nullptr);
  for (WORD k : {VK_NEXT, VK_PRIOR, VK_DELETE}) {
    AnswerBoxes(IDOK);
    Key(k);
    EXPECT_EQ(Focused(), -1) << k;
    EXPECT_EQ(BoxesAsked(), 0u) << k;
  }
  controller->GoToFirst();
  controller->GoToLast(false);
  EXPECT_EQ(Focused(), -1);
  EXPECT_TRUE(controller->IsBof());
  EXPECT_TRUE(controller->IsEof());
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  // Starts as true so that the check at the end proves the call writes false into it, and does not
  // just leave it untouched.
  bool cycled = true;
  EXPECT_EQ(controller->FindNextRecord(-1, true, true, cycled, false), -1);
  EXPECT_FALSE(cycled);
}

TEST_F(GridTableControllerTest, FocusedRecordFollowsTheDataControllerRow) {
  // Row -1 means that nothing is focused and must give a null record. The first and the last row
  // are the limits at which a record has to exist.
  struct Case {
    int row;
    bool hasRecord;
  };
  for (const Case& c : {Case{-1, false}, Case{0, true}, Case{kRows - 1, true}}) {
    Focus(c.row);
    TkxCustomGridRecord* r = controller->GetFocusedRecord();
    EXPECT_EQ(r != nullptr, c.hasRecord) << c.row;
    if (r) {
      EXPECT_EQ(r->Index(), c.row);
    }
  }
}

// ---------------------------------------------------------------------------
// Top record index, page sizes and scrolling

TEST_F(GridTableControllerTest, PageRecordCountsWithAndWithoutALayoutPass) {
  // The count includes the starting record and runs down or up from it. From 17 down there are 17,
  // 18 and 19, so 3; from 2 up there are 2, 1 and 0, so 3 as well; from 0 up only the record
  // itself is left.
  struct Case {
    int index;
    bool down;
    int expected;
  };
  // Five shown: fewer only near the ends.
  for (bool fast : {true, false}) {
    // The same expectations run with the switch on and off, so the two ways of counting have to
    // agree, also on the highest top index: 20 - 5 = 15.
    view->FastCount = fast;
    for (const Case& c : {Case{0, true, 5}, Case{17, true, 3}, Case{19, true, 1},
                          Case{19, false, 5}, Case{2, false, 3}, Case{0, false, 1}})
      EXPECT_EQ(controller->GetPageRecordCount(c.index, c.down), c.expected)
          << c.index << (c.down ? " down" : " up") << (fast ? " fast" : " laid out");
    EXPECT_EQ(controller->GetMaxTopRecordIndex(), kRows - kShown) << fast;
  }
}

TEST_F(GridTableControllerTest, PageDownOnTheLastShownRowScrollsAPage) {
  // The top index is 0, so rows 0 to 4 are shown. The first Page Down only moves the focus to row
  // 4. The second starts there, moves the top to 5 and puts the focus on row 9, the last row of
  // the new page.
  Focus(2);
  Key(VK_NEXT);  // inside the page: to its last row
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  EXPECT_EQ(Focused(), 4);
  Key(VK_NEXT);
  EXPECT_EQ(controller->TopRecordIndex(), 5);
  EXPECT_EQ(Focused(), 9);
  Key(VK_PRIOR);  // inside the page: to its top row
  EXPECT_EQ(controller->TopRecordIndex(), 5);
  EXPECT_EQ(Focused(), 5);
  Key(VK_PRIOR);
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  EXPECT_EQ(Focused(), 0);
  // At the end the page stops at the last full one.
  Focus(kRows - 2);
  // A whole page further on does not exist from row 18, so the top stays at 15, the highest index
  // that still fills five rows, and the focus goes to row 19.
  Key(VK_NEXT);
  EXPECT_EQ(controller->TopRecordIndex(), kRows - kShown);
  EXPECT_EQ(Focused(), kRows - 1);
}

TEST_F(GridTableControllerTest, MakingTheLastRecordVisibleShowsTheLastFullPage) {
  for (bool fast : {true, false}) {
    view->FastCount = fast;
    controller->SetTopRecordIndex(0);
    controller->MakeRecordVisible(data->Records(kRows - 1));
    EXPECT_EQ(controller->TopRecordIndex(), kRows - kShown) << fast;
    // Record 3 lies above the current top of 15. The view scrolls back only until it appears, so
    // it becomes the top row.
    controller->MakeRecordVisible(data->Records(3));
    EXPECT_EQ(controller->TopRecordIndex(), 3) << fast;
  }
}

TEST_F(GridTableControllerTest, TopRecordIndexChangedFiresOnlyOnAChange) {
  TViewKiller* counter = Killer();
  view->OnTopRecordIndexChanged = TNotifyEvent(counter, &TViewKiller::Count);
  controller->SetTopRecordIndex(controller->TopRecordIndex());
  EXPECT_EQ(counter->count, 0);
  // 40 is far past the end and is brought down to 20 - 5 = 15. The event fires once for the move
  // from 0 to 15.
  controller->SetTopRecordIndexChecked(40);
  EXPECT_EQ(controller->TopRecordIndex(), kRows - kShown);
  EXPECT_EQ(counter->count, 1);
  controller->SetTopRecordIndexChecked(40);  // validated to the same value
  EXPECT_EQ(counter->count, 1);
  controller->ScrollRecords(false, 3);
  EXPECT_EQ(controller->TopRecordIndex(), kRows - kShown - 3);
  // From here the top goes 12, 7 and 12. Together with the step to 15 and the scroll by 3 that
  // makes four changes, the total checked at the end.
  controller->ScrollPage(false);
  EXPECT_EQ(controller->TopRecordIndex(), kRows - 2 * kShown - 3);
  controller->ScrollPage(true);
  EXPECT_EQ(controller->TopRecordIndex(), kRows - kShown - 3);
  EXPECT_EQ(counter->count, 4);
}

TEST_F(GridTableControllerTest, GridModeValidationScrollsTheBufferWhereDataLiesBeyondIt) {
  // scrolls lists the moves asked of the data and expected the index left over. For 21 the index
  // is first 2 past the last row, 19, and then 19 is 4 past the last full page, 15, which gives
  // {2, 4}. For 17 only the second excess is left, 17 - 15 = 2. Where bof or eof says that no data
  // lies on that side, the index is corrected without a scroll.
  struct Case {
    const char* name;
    int index;
    bool bof, eof, inserting, suppressed;
    std::vector<int> scrolls;
    int expected;
  };
  for (const Case& c : {
           Case{"before, data before", -2, false, false, false, false, {-2}, 0},
           Case{"before, at the beginning", -2, true, false, false, false, {}, 0},
           Case{"beyond the rows", kRows + 1, false, false, false, false, {2, 4}, 15},
           Case{"beyond the rows at the end", kRows + 1, false, true, false, false, {}, 15},
           Case{"beyond the last page", 17, false, false, false, false, {2}, 15},
           // The inserted record is one more row.
           Case{"beyond the last page, inserting", 18, false, false, true, false, {}, 16},
           Case{"beyond the last page, suppressed", 17, false, false, false, true, {}, 15},
           Case{"inside", 7, false, false, false, false, {}, 7},
       }) {
    if (c.inserting) {
      // The record is inserted before grid mode goes on and cancelled after it goes off, so the
      // log holds only the scrolls of the validation. With 21 rows the highest top index is 16,
      // which is what 18 is reduced to.
      Focus(3);
      dc->Insert();
    }
    TFixtureProvider* p = Provider();
    p->gridMode = true;
    p->bof = c.bof;
    p->eof = c.eof;
    p->scrolls.clear();
    int index = c.index;
    if (c.suppressed) {
      // The suppressing check has no index argument. It works on the top index stored in the
      // controller, so the value is put there first and read back afterwards.
      controller->SetTopRecordIndex(index);
      controller->CheckTopRecordIndexSuppressingGridMode();
      index = controller->TopRecordIndex();
    } else {
      // The index is passed by reference: the call corrects the variable in place, and the
      // expectation below reads the result from it.
      controller->ValidateTopRecordIndex(index);
    }
    EXPECT_EQ(p->scrolls, c.scrolls) << c.name;
    EXPECT_EQ(index, c.expected) << c.name;
    p->gridMode = false;
    if (c.inserting) dc->Cancel();
  }
}

TEST_F(GridTableControllerTest, ScrollBarCountsTheGridModeBufferEnds) {
  // In grid mode each end with more data behind it adds one to the count, and data before the
  // buffer also shifts the position by one. So a top index of 4 becomes position 5 of 22 when both
  // ends are open. Outside grid mode the two flags are ignored.
  struct Case {
    bool gridMode, bof, eof;
    int position, count;
  };
  controller->SetTopRecordIndex(4);
  for (const Case& c :
       {Case{false, false, false, 4, kRows}, Case{true, true, true, 4, kRows},
        Case{true, false, true, 5, kRows + 1}, Case{true, true, false, 4, kRows + 1},
        Case{true, false, false, 5, kRows + 2}}) {
    Provider()->gridMode = c.gridMode;
    Provider()->bof = c.bof;
    Provider()->eof = c.eof;
    EXPECT_EQ(controller->GetScrollBarPosition(), c.position) << c.gridMode << c.bof << c.eof;
    EXPECT_EQ(controller->GetScrollBarRecordCount(), c.count) << c.gridMode << c.bof << c.eof;
  }
  // Setting the position takes the buffer's offset off and validates.
  Provider()->scrolls.clear();
  // The last case of the loop left grid mode on with both ends open, so the offset is 1. Position
  // 3 becomes index 2. Position 0 becomes -1, which the validation turns into a scroll by -1 and a
  // top index of 0.
  controller->SetScrollBarPosition(3);
  EXPECT_EQ(controller->TopRecordIndex(), 2);
  controller->SetScrollBarPosition(0);
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  EXPECT_EQ(Provider()->scrolls, std::vector<int>{-1});
  // Outside grid mode the position is the index itself.
  Provider()->gridMode = false;
  controller->SetScrollBarPosition(6);
  EXPECT_EQ(controller->TopRecordIndex(), 6);
}

TEST_F(GridTableControllerTest, TheGridModeBufferIsSizedOnceAfterOneMillisecond) {
  controller->RequestGridModeBufferReload();
  EXPECT_EQ(controller->GridModeTimer(), nullptr);  // not in grid mode
  Provider()->gridMode = true;
  controller->RequestGridModeBufferReload();
  TTimer* timer = controller->GridModeTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), 1u);
  // A second request while the first is waiting keeps the same timer, so several requests end in a
  // single update of the buffer count.
  controller->RequestGridModeBufferReload();
  EXPECT_EQ(controller->GridModeTimer(), timer);
  // The handler is called by hand to test it without waiting. It makes the controller give up its
  // timer, so the local pointer is not used after this line.
  timer->OnTimer(timer);
  EXPECT_EQ(dc->bufferCountUpdates, 1);
  EXPECT_EQ(controller->GridModeTimer(), nullptr);
  // A real tick does the same.
  controller->RequestGridModeBufferReload();
  // The tick only arrives while messages are being processed, hence the pumping. The timer
  // disappearing is the sign that the handler has run.
  EXPECT_TRUE(PumpUntil([&] { return controller->GridModeTimer() == nullptr; }));
  EXPECT_EQ(dc->bufferCountUpdates, 2);
  Provider()->gridMode = false;
}

// ---------------------------------------------------------------------------
// Multi-selection

TEST_F(GridTableControllerTest, WhichKeysReachTheSelectionRules) {
  // Space and the page keys reach the rules whether or not the focus moved. An arrow key does so
  // only when it did move it, so Down on the last row changes no selection.
  struct Case {
    WORD key;
    bool focusMoved, expected;
  };
  MultiSelect();
  for (const Case& c :
       {Case{VK_SPACE, false, true}, Case{VK_PRIOR, false, true}, Case{VK_NEXT, false, true},
        Case{VK_DOWN, true, true}, Case{VK_DOWN, false, false}, Case{'X', false, false}})
    EXPECT_EQ(controller->IsSelectionKey(c.key, {}, c.focusMoved), c.expected) << c.key;
  // Only with multi-selection.
  view->GetOptionsSelection()->SetMultiSelect(false);
  EXPECT_FALSE(controller->IsSelectionKey(VK_SPACE, {}, true));
}

TEST_F(GridTableControllerTest, CtrlSpaceTogglesAndItsSpaceReachesNoSearch) {
  MultiSelect();
  view->OptionsBehavior()->SetIncSearch(true);
  Focus(3);
  Select({7});
  Key(VK_SPACE, TShiftState{ssCtrl});
  EXPECT_EQ(Selected(), (std::vector<int>{3, 7}));
  // A key press is followed by its character. With incremental search on, this space would start a
  // search, so after Ctrl+Space it has to be swallowed. The same is checked below for the toggle
  // that takes the selection away.
  EXPECT_EQ(Press(' '), 0);
  EXPECT_FALSE(controller->IsIncSearching());
  Key(VK_SPACE, TShiftState{ssCtrl});
  EXPECT_EQ(Selected(), std::vector<int>{7});
  EXPECT_EQ(Press(' '), 0);
  EXPECT_FALSE(controller->IsIncSearching());
}

TEST_F(GridTableControllerTest, SelectionKeysFromTheAnchor) {
  struct Case {
    const char* name;
    WORD key;
    TShiftState shift;
    std::vector<int> expected;
    int anchorAfter;
  };
  const TShiftState none, shift{ssShift}, ctrl{ssCtrl};
  // Anchor on 3, focus moved to 4, rows 0 and 8 selected before.
  for (const Case& c : {
           Case{"Shift+Down", VK_DOWN, shift, {3, 4}, 3},
           Case{"Down", VK_DOWN, none, {4}, 4},
           Case{"Ctrl+Down keeps the selection", VK_DOWN, ctrl, {0, 8}, 4},
       }) {
    MultiSelect();
    Select({0, 8});
    Focus(3);
    // DoSelectionKey applies only the selection rule and expects the focus to have moved already,
    // so anchor and focus are set by hand. Shift takes the range from 3 to 4 and leaves the
    // anchor, the plain key takes 4 alone, and Ctrl keeps {0, 8}. The last two move the anchor to
    // 4.
    controller->SetSelectionAnchor(3);
    Focus(4);
    controller->DoSelectionKey(c.key, c.shift);
    EXPECT_EQ(Selected(), c.expected) << c.name;
    EXPECT_EQ(dc->GetSelectionAnchorRowIndex(), c.anchorAfter) << c.name;
  }
}

TEST_F(GridTableControllerTest, NavigationWithSyncSelectsTheNewRecordAlone) {
  MultiSelect();
  Select({1, 2});
  Focus(5);
  controller->GoToNext(false, false);
  EXPECT_EQ(Focused(), 6);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
  controller->GoToNext(false, true);
  EXPECT_EQ(Focused(), 7);
  EXPECT_EQ(Selected(), std::vector<int>{7});
  EXPECT_EQ(dc->GetSelectionAnchorRowIndex(), 7);
  // The argument of GoToLast is not the switch for following the selection: even with false the
  // last record ends up selected alone, as the first one does after GoToFirst.
  controller->GoToLast(false);
  EXPECT_EQ(Selected(), std::vector<int>{kRows - 1});
  controller->GoToFirst();
  EXPECT_EQ(Selected(), std::vector<int>{0});
  EXPECT_TRUE(controller->FocusRecord(9, false));
  EXPECT_EQ(Selected(), std::vector<int>{0});
  EXPECT_TRUE(controller->FocusRecord(10, true));
  EXPECT_EQ(Selected(), std::vector<int>{10});
}

TEST_F(GridTableControllerTest, MouseSelectionThroughRecordHitTests) {
  // The selection is compared twice, after the press and after the release. The two differ only
  // for a click on a record that is already selected: it waits for the release, and then Ctrl
  // takes record 3 out of {1, 3} while a plain click leaves 3 alone.
  struct Step {
    int row;
    TShiftState shift;
    std::vector<int> afterDown, afterUp;
  };
  struct Case {
    const char* name;
    std::vector<int> preselected;
    int anchor;
    Step step;
  };
  const TShiftState none, ctrl{ssCtrl}, shift{ssShift}, both{ssShift, ssCtrl}, alt{ssAlt};
  for (const Case& c : {
           Case{"ctrl click adds at once", {1}, 1, {3, ctrl, {1, 3}, {1, 3}}},
           Case{"ctrl click on a selected one removes on release",
                {1, 3},
                1,
                {3, ctrl, {1, 3}, {1}}},
           Case{"plain click on a selected one waits for release",
                {1, 3},
                1,
                {3, none, {1, 3}, {3}}},
           Case{"shift click selects from the anchor", {0}, 1, {3, shift, {1, 2, 3}, {1, 2, 3}}},
           Case{"shift+ctrl click keeps the rest", {0}, 1, {3, both, {0, 1, 2, 3}, {0, 1, 2, 3}}},
           Case{"alt click on an unselected one selects it alone", {1}, 1, {3, alt, {3}, {3}}},
       }) {
    MultiSelect();
    Select(c.preselected);
    controller->SetSelectionAnchor(c.anchor);
    // The selection methods are called directly, past the rest of the mouse handling, so the focus
    // is put on the clicked row by hand.
    Focus(c.step.row);
    TkxGridRecordHitTest* hit = HitAt(c.step.row);
    ASSERT_NE(hit, nullptr) << c.name;
    ASSERT_TRUE(controller->IsSelectionHit(hit)) << c.name;
    controller->DoSelectionMouseDown(hit, c.step.shift);
    EXPECT_EQ(Selected(), c.step.afterDown) << c.name;
    controller->DoSelectionMouseUp(HitAt(c.step.row), c.step.shift);
    EXPECT_EQ(Selected(), c.step.afterUp) << c.name;
    EXPECT_FALSE(controller->PendingSelection()) << c.name;
  }
}

TEST_F(GridTableControllerTest, APendingSelectionWaitsForTheSameRecordAndOnlyTheLeftButton) {
  MultiSelect();
  Select({1, 3});
  Focus(3);
  controller->DoSelectionMouseDown(HitAt(3), {});
  EXPECT_TRUE(controller->PendingSelection());
  // Released over another record: the selection stays.
  controller->DoSelectionMouseUp(HitAt(4), {});
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
  EXPECT_FALSE(controller->PendingSelection());
  // A right-button release through the mouse path leaves it too.
  controller->DoSelectionMouseDown(HitAt(3), {});
  TRect R = Rows()->Items(3)->Bounds;
  // The point lies inside row 3, the record that was pressed, so the button is the only thing that
  // differs from a release that would select row 3 alone.
  controller->MouseUp(mbRight, {}, R.Left + 50, R.Top + 5);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
  EXPECT_FALSE(controller->PendingSelection());
}

TEST_F(GridTableControllerTest, SelectFocusedRecordOnlyLeavesASingleFocusedSelectionAsItIs) {
  MultiSelect();
  TViewKiller* counter = Killer();
  view->OnSelectionChanged = TNotifyEvent(counter, &TViewKiller::Count);
  Focus(2);
  Select({2});
  // Read after the set-up, because the handler is already attached while the rows are being
  // selected. Only changes made by SelectFocusedRecordOnly count against it.
  int before = counter->count;
  controller->SelectFocusedRecordOnly();
  EXPECT_EQ(counter->count, before);
  Select({2, 6});
  before = counter->count;
  controller->SelectFocusedRecordOnly();
  EXPECT_EQ(Selected(), std::vector<int>{2});
  // Only an increase is required, since replacing a selection may raise the event more than once.
  EXPECT_GT(counter->count, before);
}

TEST_F(GridTableControllerTest, UnselectOnExitDropsOnlyASingleFocusedSelection) {
  // Row 2 is focused in each case. {2, 5} stays because it is more than one record, {5} because it
  // is not the focused one, and the last case because the option is off.
  struct Case {
    bool option;
    std::vector<int> selected, after;
  };
  for (const Case& c : {Case{true, {2}, {}}, Case{true, {2, 5}, {2, 5}}, Case{true, {5}, {5}},
                        Case{false, {2}, {2}}}) {
    MultiSelect();
    view->GetOptionsSelection()->SetUnselectFocusedRecordOnExit(c.option);
    Focus(2);
    Select(c.selected);
    controller->DoExit();
    EXPECT_EQ(Selected(), c.after) << c.selected.size() << c.option;
  }
}

TEST_F(GridTableControllerTest, DeactivatingTheViewEndsPendingMouseStateAndASingleSelection) {
  MultiSelect();
  view->GetOptionsSelection()->SetUnselectFocusedRecordOnExit(true);
  Focus(3);
  Select({3});
  // A plain press on a record that is already selected changes nothing until the release, which
  // leaves the pending state that the deactivation has to end.
  controller->DoSelectionMouseDown(HitAt(3), {});
  ASSERT_TRUE(controller->PendingSelection());
  controller->ViewDeactivated();
  EXPECT_FALSE(controller->PendingSelection());
  EXPECT_EQ(Selected(), std::vector<int>{});
}

TEST_F(GridTableControllerTest, CellsTakeTheFocusOnlyWithCellSelect) {
  Focus(-1);
  EXPECT_FALSE(controller->CanFocusCells(false));
  Focus(3);
  view->GetOptionsSelection()->SetCellSelect(false);
  // The argument decides whether the CellSelect option counts. With false a focused record is
  // enough, with true the option must be on too.
  EXPECT_TRUE(controller->CanFocusCells(false));
  EXPECT_FALSE(controller->CanFocusCells(true));
  view->GetOptionsSelection()->SetCellSelect(true);
  EXPECT_TRUE(controller->CanFocusCells(true));
  // The focused record scrolled away comes back into view.
  Focus(17);
  controller->SetTopRecordIndex(0);
  controller->MakeFocusedRecordVisible();
  // The view scrolls just far enough to make row 17 the last of the five shown: 17 - 5 + 1 = 13.
  EXPECT_EQ(controller->TopRecordIndex(), 17 - kShown + 1);
}

// ---------------------------------------------------------------------------
// Incremental search

TEST_F(GridTableControllerTest, TypingSearchesAndTheSearchKeysAreConsumed) {
  view->OptionsBehavior()->SetIncSearch(true);
  Focus(0);
  EXPECT_EQ(Press('a'), 0);
  EXPECT_EQ(Focused(), 1);  // "alpha"
  // The text is now "ab", which "alpha" in row 1 no longer matches, so the focus goes on to row 3.
  // Ctrl with Down and Up then steps between the matches in rows 3 and 5.
  EXPECT_EQ(Press('b'), 0);
  EXPECT_EQ(controller->IncSearchingText(), "ab");
  EXPECT_EQ(controller->IncSearchingItem(), view->Items(0));
  EXPECT_EQ(Focused(), 3);  // "abacus"
  EXPECT_EQ(Key(VK_DOWN, TShiftState{ssCtrl}), 0);
  EXPECT_EQ(Focused(), 5);  // "able"
  EXPECT_EQ(Key(VK_UP, TShiftState{ssCtrl}), 0);
  EXPECT_EQ(Focused(), 3);
  EXPECT_EQ(Key(VK_BACK), 0);
  EXPECT_EQ(controller->IncSearchingText(), "a");
  // Several names start with "a", so the test accepts any of them after the text has been
  // shortened and does not fix the row.
  EXPECT_EQ(RowName(Focused())[0], 'a');
  EXPECT_EQ(Key(VK_ESCAPE), 0);
  EXPECT_FALSE(controller->IsIncSearching());
  EXPECT_EQ(controller->IncSearchingText(), "");
  // Esc with no search running is the view's again: nothing to cancel, not consumed.
  EXPECT_EQ(Key(VK_ESCAPE), VK_ESCAPE);
}

TEST_F(GridTableControllerTest, TheSearchItemByTheOptions) {
  view->GetOptionsSelection()->SetCellSelect(false);
  EXPECT_EQ(controller->GetItemForIncSearching(), view->Items(0));
  view->OptionsBehavior()->SetIncSearchItem(view->Items(1));
  EXPECT_EQ(controller->GetItemForIncSearching(), view->Items(1));
  // With cell selection on, the focused item wins over the IncSearchItem option, which is still
  // set to item 1 here. Without it the option decides, and item 0 is used when the option is
  // empty.
  view->GetOptionsSelection()->SetCellSelect(true);
  controller->SetFocusedItem(view->Items(2));
  EXPECT_EQ(controller->GetItemForIncSearching(), view->Items(2));
  // The search runs on that item.
  view->OptionsBehavior()->SetIncSearch(true);
  view->OptionsBehavior()->SetIncSearchItem(nullptr);
  controller->SetFocusedItem(view->Items(1));
  Focus(0);
  // "login1" is text of item 1, so reaching row 1 shows that the search looked in the focused item
  // and not in item 0. Setting an empty text afterwards ends the search.
  controller->SetIncSearchingText("login1");
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(controller->IncSearchingItem(), view->Items(1));
  controller->SetIncSearchingText("");
  EXPECT_FALSE(controller->IsIncSearching());
}

// ---------------------------------------------------------------------------
// A view destroyed in the middle of a key

TEST_F(GridTableControllerTest, AnOnKeyDownHandlerThatFreesTheViewEndsTheKey) {
  TkxGridSite* site = info->Site();
  ASSERT_NE(site, nullptr);
  // The key is sent as a window message, which needs an existing window handle.
  ASSERT_TRUE(site->HandleAllocated());
  Killer()->view = view;
  view->OnKeyDown = TKeyEvent(killer, &TViewKiller::KeyDown);
  site->OnKeyDown = view->OnKeyDown;
  Focus(2);
  // SendMessage returns only after the message has been handled, so the view is already gone on
  // the next line. From here on neither view nor controller may be touched; the checks go through
  // the killer and the grid, whose level remains without a view.
  SendMessage(site->Handle(), WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(killer->count, 1);
  EXPECT_EQ(killer->view, nullptr);
  EXPECT_EQ(grid->RootLevel()->Items(0)->GridView(), nullptr);
}

TEST_F(GridTableControllerTest, AFocusedItemHandlerThatFreesTheViewEndsTheKey) {
  view->GetOptionsSelection()->SetCellSelect(true);
  view->OptionsBehavior()->SetFocusCellOnTab(true);
  view->OptionsBehavior()->SetAlwaysShowEditor(true);
  Focus(2);
  controller->SetFocusedItem(view->Items(0));
  Killer()->view = view;
  view->OnFocusedItemChanged = TkxGridFocusedItemChangedEvent(killer, &TViewKiller::ItemChanged);
  // A variable of the test's own, passed by reference. It outlives the controller, which goes
  // together with its view during the call, so the result can still be read afterwards.
  WORD key = VK_TAB;
  controller->KeyDown(key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(killer->count, 1);
  EXPECT_EQ(grid->RootLevel()->Items(0)->GridView(), nullptr);
}

// ---------------------------------------------------------------------------
// Ending the edit

TEST_F(GridTableControllerTest, LeavingTheViewPostsTheEdit) {
  view->GetOptionsSelection()->SetCellSelect(true);
  Focus(2);
  controller->SetFocusedItem(view->Items(0));
  dc->Edit();
  dc->SetEditValue(0, Variant(AnsiString("zeta")), 0);
  ASSERT_TRUE(dc->IsEditing());
  controller->DoExit();
  EXPECT_FALSE(dc->IsEditing());
  // Read back as row text after the edit has ended, so the new value must have been posted: a
  // cancelled edit would show the old name.
  EXPECT_EQ(NameAt(2), "zeta");
}

TEST_F(GridTableControllerTest, PendingDataEndsByTheLeavingHooks) {
  // UpdateDataOnLeave cancels only a new record that was not touched, and only with CancelOnExit.
  // PostOrCancelData ends the edit in both of its cases, posting a modified record and cancelling
  // an untouched one. "mu" is the name row 8 has at the start, so seeing it again means that the
  // insert left no trace.
  struct Case {
    const char* name;
    bool insert, modify, cancelOnExit, postOrCancel;
    bool editingAfter;
    int rowsAfter;
    const char* nameAfter;  // of the edited row
  };
  for (const Case& c : {
           Case{"untouched new record, cancel on exit", true, false, true, false, false, kRows,
                "mu"},
           Case{"untouched new record, kept", true, false, false, false, true, kRows + 1, ""},
           Case{"modified new record is kept", true, true, true, false, true, kRows + 1, "zeta"},
           Case{"post or cancel: modified is posted", false, true, false, true, false, kRows,
                "zeta"},
           Case{"post or cancel: untouched is cancelled", true, false, false, true, false, kRows,
                "mu"},
       }) {
    view->OptionsData()->SetCancelOnExit(c.cancelOnExit);
    Focus(8);
    if (c.insert)
      dc->Insert();
    else
      dc->Edit();
    if (c.modify) dc->SetEditValue(0, Variant(AnsiString("zeta")), 0);
    if (c.postOrCancel)
      controller->PostOrCancelData();
    else
      controller->UpdateDataOnLeave();
    EXPECT_EQ(dc->IsEditing(), c.editingAfter) << c.name;
    EXPECT_EQ(dc->GetRowCount(), c.rowsAfter) << c.name;
    // The name is compared only once the edit has ended, when row 8 holds its final content.
    if (!c.editingAfter) {
      EXPECT_EQ(NameAt(8), c.nameAfter) << c.name;
    }
    // Some cases leave the edit open and one posts "zeta" into row 8, so the edit is ended first
    // and then the row count and the names are put back for the next case.
    dc->Cancel();
    dc->SetRecordCount(kRows);
    for (int r = 0; r < kRows; ++r) dc->SetValue(r, 0, AnsiString(RowName(r)));
  }
}

TEST_F(GridTableControllerTest, LosingTheFocusClosesTheEditor) {
  ShowOnTop(form);
  view->GetSite()->SetFocus();  // editors open only in a focused grid
  view->GetOptionsSelection()->SetCellSelect(true);
  Focus(2);
  controller->SetFocusedItem(view->Items(0));
  EXPECT_TRUE(controller->MayLoseFocus());  // nothing edited
  controller->EditingController()->ShowEdit(nullptr);
  ASSERT_TRUE(controller->IsEditing());
  controller->BeforeKillFocus();
  EXPECT_FALSE(controller->IsEditing());
  EXPECT_TRUE(controller->MayLoseFocus());
}

TEST_F(GridTableControllerTest, AnAlwaysShownEditorKeepsTheFocusInTheFocusedView) {
  ShowOnTop(form);
  TkxGridSite* site = info->Site();
  ASSERT_NE(site, nullptr);
  site->SetFocus();
  // Both the view's controller and the grid must have the focus for the last check, so this is
  // asserted before an editor is opened.
  ASSERT_TRUE(controller->IsFocusedControl());
  ASSERT_TRUE(grid->IsFocusedControl());
  view->GetOptionsSelection()->SetCellSelect(true);
  Focus(2);
  controller->SetFocusedItem(view->Items(0));
  EXPECT_TRUE(controller->MayLoseFocus());  // nothing edited
  controller->EditingController()->ShowEdit(nullptr);
  ASSERT_TRUE(controller->IsEditing());
  EXPECT_TRUE(controller->MayLoseFocus());  // the editor has no value to refuse
  // The editor is already open and nothing else changes, so the different answer comes from this
  // option alone.
  view->OptionsBehavior()->SetAlwaysShowEditor(true);
  EXPECT_FALSE(controller->MayLoseFocus());
}

TEST_F(GridTableControllerTest, ANewLayoutSendsTheGridAMouseMoveAtTheCursor) {
  MSG msg;
  // Mouse moves already waiting in the queue are removed first, so that the one found below was
  // sent by the new layout.
  while (PeekMessage(&msg, grid->Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
  }
  controller->AfterViewInfoCalculate();
  ASSERT_TRUE(PeekMessage(&msg, grid->Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  ScreenToClient(grid->Handle(), &p);
  // The message packs each coordinate into 16 bits with a sign. When the cursor is left of or
  // above the grid the values are negative, and without the cast -5 would be read as 65531.
  EXPECT_EQ(static_cast<short>(LOWORD(msg.lParam)), p.x);
  EXPECT_EQ(static_cast<short>(HIWORD(msg.lParam)), p.y);
  // The queue must be empty again: one layout sends exactly one move.
  EXPECT_FALSE(PeekMessage(&msg, grid->Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
}

TEST_F(GridTableControllerTest, AllRecordsVisibleOnlyWhenTheyFit) {
  EXPECT_FALSE(controller->IsDataFullyVisible());
  // Four records fit into the five rows shown, while the twenty of the fixture do not.
  dc->SetRecordCount(4);
  view->DataChanged();
  Layout();
  EXPECT_TRUE(controller->IsDataFullyVisible());
}

}  // namespace grid_table_controller_tests
