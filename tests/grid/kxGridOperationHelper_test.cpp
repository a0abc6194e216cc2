// The numbered grid operations: which helper serves which view class, what
// the operations answer and do on the grid's focused view (navigation,
// insert, delete, the switches and their translations), and the helper
// component's binding to its grid.
#include "kxGridOperationHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "GridFixture.h"
#include "kxGridBandedTableView.h"
#include "kxGridCardView.h"
#include "kxGridDBTableView.h"
#include "kxGridPopupMenu.h"
#include "kxGridTableView.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_operation_helper_tests {

// A record view of its own class, served by the record views' helper.
class TPlainRecordView : public TkxGridCardView {
  KL_CLASS(TPlainRecordView, TkxGridCardView)
 public:
  using TkxGridCardView::TkxGridCardView;
};

// Serves as the target of the component's notify events. Each handler appends one word, so a test
// can check both how often and in which order the events came.
class TEventLog : public TObject {
  KL_CLASS(TEventLog, TObject)
 public:
  void Updated(TObject*) { entries.push_back("update"); }
  void RecordChanged(TObject*) { entries.push_back("record"); }
  void Customized(TObject*) { entries.push_back("customization"); }
  std::vector<std::string> entries;
};

// Each test starts with one table view of two string columns and four records, "a" to "d" in
// column 0. Column 1 stays empty. The helper is bound to the grid and the table is the focused
// view, so operations act on it unless a test moves the focus.
class GridOperationHelperTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // The startup table is initialized before the grid and the helper exist, and TearDown
    // finalizes it after the form has gone. Keep the two mirrored, so that nothing built here
    // outlives the unit it depends on.
    popupUnits_.Initialize();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 400, 300);
    table = AddView<TkxGridTableView>("Table");
    for (int i = 0; i < 2; ++i) {
      TkxGridColumn* column = table->CreateColumn();
      column->SetCaption(AnsiString("C") + std::to_string(i));
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    }
    Fill({"a", "b", "c", "d"});
    helper = Create<TkxGridOperationHelper>(form);
    helper->SetGrid(grid);
    form->Show();
    // The focus is set last, when the view has its columns and records and the form is shown.
    // Navigation and deletion in the tests refer to this view.
    grid->SetFocusedView(table);
  }
  void TearDown() override {
    form->Free();
    // The form owns the helper, so freeing it ends the component too. The pointer is cleared
    // because the base TearDown still runs after this.
    form = nullptr;
    popupUnits_.Finalize();
    GridTest::TearDown();
  }
  // Creates the view through its class object and hangs it on a level of its own under the root
  // level. The cast holds because the class object asked is V's own. The focus is left to the
  // caller.
  template <class V>
  V* AddView(const AnsiString& AName) {
    auto* view = static_cast<V*>(V::StaticClass().CreateForControl(grid));
    view->SetName(AName);
    AddLevel(grid->RootLevel(), "Level" + AName, view);
    return view;
  }
  void Fill(const std::vector<const char*>& AValues) {
    TkxCustomDataController* dc = table->DataController();
    // The record count comes first, since the loop then writes into records that must already
    // exist. It also drops any records beyond the new count.
    dc->SetRecordCount(static_cast<int>(AValues.size()));
    for (int r = 0; r < static_cast<int>(AValues.size()); ++r)
      dc->SetValue(r, 0, Variant(AnsiString(AValues[r])));
  }
  // Joins column 0 in record order. With one letter per record the result shows both which records
  // remain and their order: "abcd" without "c" reads "abd".
  std::string Values() {
    std::string result;
    TkxCustomDataController* dc = table->DataController();
    for (int r = 0; r < dc->GetRecordCount(); ++r) result += VarToStr(dc->GetValue(r, 0)).c_str();
    return result;
  }
  // This is a row index, while Values goes by record. The fixture sets no sorting or grouping, so
  // the tests can treat row 2 and record 2 as the same "c".
  int FocusedRow() { return table->DataController()->GetFocusedRowIndex(); }

  TFakePainterGrid* grid = nullptr;
  TkxGridTableView* table = nullptr;
  TkxGridOperationHelper* helper = nullptr;

 private:
  TStartupTable popupUnits_{{kxGridPopupMenuUnit}};
};

// ---------------------------------------------------------------------------
// Lookup

TEST_F(GridOperationHelperTest, EachViewClassGetsTheHelperOfItsNearestRegisteredClass) {
  // The eight view classes below share five different helper classes, which is the number
  // registered. A new registration has to change this count along with the table.
  EXPECT_EQ(ViewOperationHelperCount(), 5);
  const std::vector<std::pair<TClass, TClass>> cases = {
      {&TkxCustomGridView::StaticClass(), &TkxCustomGridViewOperationHelper::StaticClass()},
      {&TTestView::StaticClass(), &TkxCustomGridViewOperationHelper::StaticClass()},
      {&TkxCustomGridTableView::StaticClass(),
       &TkxGridCustomTableViewOperationHelper::StaticClass()},
      {&TkxGridTableView::StaticClass(), &TkxGridTableViewOperationHelper::StaticClass()},
      // A dataset-bound table view has no helper of its own.
      {&TkxGridDBTableView::StaticClass(), &TkxGridTableViewOperationHelper::StaticClass()},
      {&TkxGridBandedTableView::StaticClass(),
       &TkxGridBandedTableViewOperationHelper::StaticClass()},
      {&TkxGridCardView::StaticClass(), &TkxGridCardViewOperationHelper::StaticClass()},
      {&TPlainRecordView::StaticClass(), &TkxGridCardViewOperationHelper::StaticClass()},
  };
  // The lookup takes a class, not a view, so no view has to be created for it. Classes without a
  // helper of their own, such as TTestView, expect the one of an ancestor.
  for (auto [viewClass, helperClass] : cases) {
    SCOPED_TRACE(viewClass->ClassName().c_str());
    TkxCustomGridViewOperationHelper* found = FindViewOperationHelper(viewClass);
    ASSERT_NE(found, nullptr);
    // Exact classes are compared, so a helper of a related view class does not pass for the
    // expected one.
    EXPECT_EQ(found->ClassType(), helperClass);
  }
  // TObject lies above the view classes, so climbing its ancestors meets no registered class. A
  // null class is a valid question too and gets null as its answer.
  EXPECT_EQ(FindViewOperationHelper(&TObject::StaticClass()), nullptr);
  EXPECT_EQ(FindViewOperationHelper(nullptr), nullptr);
}

TEST_F(GridOperationHelperTest, EachHelperAppendsItsKeysAfterItsParents) {
  // Reads the keys by position, so the comparisons below cover the order as well as the set of
  // keys. The class passed in must have a helper, because the result is used unchecked.
  auto keys = [](TClass AViewClass) {
    std::vector<int> result;
    TkxCustomGridViewOperationHelper* found = FindViewOperationHelper(AViewClass);
    for (int i = 0; i < found->OperationCount(); ++i) result.push_back(found->OperationKey(i));
    return result;
  };
  // The keys are written as plain numbers, so renumbering a constant fails here. The order is not
  // numeric: 3 stands before 2.
  const std::vector<int> base = {0, 1, 3, 2, 4, 5};
  std::vector<int> custom = base;
  custom.insert(custom.end(), {110, 6});
  std::vector<int> tableKeys = custom;
  // Nine keys follow the eight inherited ones, giving 17 in all, and the banded list then ends
  // with an eighteenth.
  tableKeys.insert(tableKeys.end(), {100, 101, 105, 107, 108, 109, 104, 103, 102});
  std::vector<int> banded = tableKeys;
  banded.push_back(106);
  // The card list starts from the custom table view's keys and not from those of the grid table
  // view. It has 8 + 1 = 9 keys and none of the nine table switches.
  std::vector<int> card = custom;
  card.push_back(111);
  EXPECT_EQ(keys(&TkxCustomGridView::StaticClass()), base);
  EXPECT_EQ(keys(&TkxCustomGridTableView::StaticClass()), custom);
  EXPECT_EQ(keys(&TkxGridTableView::StaticClass()), tableKeys);
  EXPECT_EQ(keys(&TkxGridBandedTableView::StaticClass()), banded);
  EXPECT_EQ(keys(&TkxGridCardView::StaticClass()), card);
}

TEST_F(GridOperationHelperTest, TheFocusedViewDecidesWhichOperationsAreSupported) {
  auto* banded = AddView<TkxGridBandedTableView>("Banded");
  auto* card = AddView<TkxGridCardView>("Card");
  struct Case {
    TkxCustomGridView* view;
    int key;
    bool supported;
  };
  // The last two keys sit in the gap of the numbering: 7 follows the highest low key, 6, and 99
  // comes just before 100. A check by range instead of by list would be caught there.
  const std::vector<Case> cases = {
      {table, gopFirst, true},
      {table, gopCopyToClipboard, true},
      {table, gopGridLines, true},
      {table, gopBandHeaders, false},
      {table, gopCardLayoutVertical, false},
      {banded, gopBandHeaders, true},
      {banded, gopPreview, true},
      {banded, gopCardLayoutVertical, false},
      {card, gopCardLayoutVertical, true},
      {card, gopShowEditButtons, true},
      {card, gopGroupByBox, false},
      {card, gopDelete, true},
      {table, 7, false},
      {table, 99, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view->Name() + " " + std::to_string(c.key));
    // Only the grid's focus changes between the cases. The helper is not bound again, so its
    // answers must follow the grid's present view and not one remembered from SetGrid.
    grid->SetFocusedView(c.view);
    ASSERT_EQ(helper->FocusedView(), c.view);
    EXPECT_EQ(helper->FocusedViewClass(), c.view->ClassType());
    EXPECT_EQ(helper->IsOperationSupported(c.key), c.supported);
  }
}

TEST_F(GridOperationHelperTest, WithNoFocusedViewNothingAnswersAndNothingRuns) {
  // Gives the fixture's table a known state, footer off and row 1 focused, so the checks at the
  // end can show whether a call reached the wrong grid.
  table->GetOptionsView()->SetFooter(false);
  table->DataController()->ChangeFocusedRowIndex(1);
  // A grid without views, and a helper without a grid.
  auto* other = Create<TkxGridOperationHelper>(form);
  other->SetGrid(MakeGrid<TFakePainterGrid>("Empty"));
  auto* unbound = Create<TkxGridOperationHelper>(form);
  // Both helpers reach the same state by different ways: one has a grid that has no view, the
  // other has no grid at all. Each query must answer false and each command must return quietly.
  for (TkxGridOperationHelper* h : {other, unbound}) {
    ASSERT_EQ(h->FocusedView(), nullptr);
    EXPECT_EQ(h->FocusedViewClass(), nullptr);
    for (int key : {gopFirst, gopNext, gopDelete, gopCopyToClipboard, gopFooter, gopGridLines}) {
      SCOPED_TRACE(key);
      EXPECT_FALSE(h->IsOperationSupported(key));
      EXPECT_FALSE(h->IsOperationEnabled(key));
      EXPECT_FALSE(h->GetShowing(key));
      // The write passes true on purpose. Had it reached the table, the footer that was switched
      // off above would be on at the end.
      h->SetShowing(key, true);
      h->PerformOperation(key);
    }
  }
  EXPECT_FALSE(table->GetOptionsView()->Footer());
  EXPECT_EQ(Values(), "abcd");
  EXPECT_EQ(FocusedRow(), 1);
}

// ---------------------------------------------------------------------------
// Actions

TEST_F(GridOperationHelperTest, NavigationIsEnabledAwayFromTheEndsItMovesTowards) {
  struct Case {
    int from;
    int key;
    bool enabled;
    int to;
  };
  // Each case gives the starting row, the key, whether it is enabled there and the row it leads
  // to. From row 2, gopPrev leads to 1 and gopFirst to 0.
  const std::vector<Case> cases = {
      {0, gopFirst, false, 0}, {0, gopPrev, false, 0}, {0, gopNext, true, 1},
      {0, gopLast, true, 3},   {2, gopPrev, true, 1},  {2, gopFirst, true, 0},
      {3, gopNext, false, 3},  {3, gopLast, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
    // Every case sets its own starting row, so the cases do not depend on where the one before
    // ended.
    table->DataController()->ChangeFocusedRowIndex(c.from);
    EXPECT_EQ(helper->IsOperationEnabled(c.key), c.enabled);
    // The operation is performed even where it is disabled. At row 0 gopPrev stays at 0 and at row
    // 3 gopNext stays at 3, so moving never wraps round.
    helper->PerformOperation(c.key);
    EXPECT_EQ(FocusedRow(), c.to);
  }
}

TEST_F(GridOperationHelperTest, InsertAndDeleteFollowTheViewsDataOptions) {
  TkxCustomGridTableOptionsData* data = table->OptionsData();
  EXPECT_TRUE(helper->IsOperationEnabled(gopInsert));
  EXPECT_TRUE(helper->IsOperationEnabled(gopDelete));
  data->SetInserting(false);
  data->SetDeleting(false);
  EXPECT_FALSE(helper->IsOperationEnabled(gopInsert));
  EXPECT_FALSE(helper->IsOperationEnabled(gopDelete));
  // A record is focused, so the delete that follows has a target, "b". Its survival is therefore
  // due to the option and not to an empty focus.
  table->DataController()->ChangeFocusedRowIndex(1);
  // Performing the operation respects the option by itself. A caller that did not ask
  // IsOperationEnabled first still deletes nothing.
  helper->PerformOperation(gopDelete);
  EXPECT_EQ(Values(), "abcd");
  data->SetDeleting(true);
  data->SetDeletingConfirmation(false);
  // The answer is read afresh from the view's options, so it turns back to true with no call to
  // refresh the helper.
  EXPECT_TRUE(helper->IsOperationEnabled(gopDelete));
}

TEST_F(GridOperationHelperTest, DeleteTakesTheSelectionWhenThereIsOneElseTheFocusedRecord) {
  // Confirmation is off so that the deletions run straight through, without waiting for an answer.
  table->OptionsData()->SetDeletingConfirmation(false);
  // Multiple selection lets the selected row differ from the focused one, which the first half of
  // the test needs.
  table->GetOptionsSelection()->SetMultiSelect(true);
  TkxCustomDataController* dc = table->DataController();
  // One record selected away from the focus: the selection goes.
  dc->ChangeFocusedRowIndex(0);
  // The selection is cleared after the focus has moved, so a row selected by the move itself does
  // not count. Only row 2 is then selected, while row 0 has the focus.
  dc->ClearSelection();
  dc->ChangeRowSelection(2, true);
  ASSERT_EQ(dc->GetSelectedCount(), 1);
  helper->PerformOperation(gopDelete);
  // Row 2 held "c", and it is gone while the focused "a" remains.
  EXPECT_EQ(Values(), "abd");
  // Nothing selected: the focused record goes.
  dc->ChangeFocusedRowIndex(1);
  dc->ClearSelection();
  // An empty selection is the condition for the second half. The focus is on row 1 of "abd", so
  // "b" is the record that goes and "ad" is left.
  ASSERT_EQ(dc->GetSelectedCount(), 0);
  helper->PerformOperation(gopDelete);
  EXPECT_EQ(Values(), "ad");
}

TEST_F(GridOperationHelperTest, CopyPutsTheSelectedRecordsOnTheClipboard) {
  TkxCustomDataController* dc = table->DataController();
  dc->ChangeFocusedRowIndex(2);
  EXPECT_TRUE(helper->IsOperationEnabled(gopCopyToClipboard));
  helper->PerformOperation(gopCopyToClipboard);
  // The text starts with a line of column captions, then one line per record. Record "c" has
  // nothing in column 1, so its line is "c", a tab and the line end. Focusing the row was enough
  // to have it copied.
  EXPECT_EQ(table->ClipboardText(), "C0\tC1\r\nc\t\r\n");
}

// ---------------------------------------------------------------------------
// Switches

TEST_F(GridOperationHelperTest, PlainSwitchesReadAndWriteTheirOption) {
  TkxGridTableOptionsView* options = table->GetOptionsView();
  struct Case {
    int key;
    std::function<bool()> read;
  };
  // Each reader goes to the option itself and not through the helper, so a helper that merely
  // remembered the last write would fail. Customizing is the odd one: its state lives in the
  // view's controller.
  const std::vector<Case> cases = {
      {gopGroupByBox, [&] { return options->GroupByBox(); }},
      {gopIndicator, [&] { return options->Indicator(); }},
      {gopInvertSelect, [&] { return table->GetOptionsSelection()->InvertSelect(); }},
      {gopHeader, [&] { return options->Header(); }},
      {gopFooter, [&] { return options->Footer(); }},
      {gopColumnAutoWidth, [&] { return options->ColumnAutoWidth(); }},
      {gopColumnsCustomizing, [&] { return table->GetController()->Customization(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(helper->IsOperationEnabled(c.key));
    // The sequence covers both changes whatever the switch's state was at first. It also ends with
    // false, so all seven switches are off when the wrappers are tried.
    for (bool value : {true, false, true, false}) {
      helper->SetShowing(c.key, value);
      EXPECT_EQ(c.read(), value);
      EXPECT_EQ(helper->GetShowing(c.key), value);
    }
  }
  // The named wrappers.
  helper->SetGroupByBoxVisible(true);
  helper->SetFooterVisible(true);
  EXPECT_TRUE(options->GroupByBox());
  EXPECT_TRUE(helper->FooterVisible());
  // Customizing was left off by the last pass of the loop, and neither wrapper call above may turn
  // it on.
  EXPECT_FALSE(helper->ColumnsCustomizing());
}

TEST_F(GridOperationHelperTest, TranslatedSwitchesReadOnlyTheirFullValueAsOn) {
  TkxGridTableOptionsView* options = table->GetOptionsView();
  struct Case {
    const char* name;
    std::function<void()> set;
    int key;
    bool read;
    bool write;
    std::function<bool()> written;
  };
  // Each case sets an option value, reads the switch and then writes it. Vertical lines alone read
  // as off, writing false clears them to glNone, and writing true to a partial value gives glBoth.
  // The partial values can be left through the switch but not reached.
  const std::vector<Case> cases = {
      {"both lines", [&] { options->SetGridLines(glBoth); }, gopGridLines, true, false,
       [&] { return options->GridLines() == glNone; }},
      {"vertical lines", [&] { options->SetGridLines(glVertical); }, gopGridLines, false, false,
       [&] { return options->GridLines() == glNone; }},
      {"horizontal lines", [&] { options->SetGridLines(glHorizontal); }, gopGridLines, false, true,
       [&] { return options->GridLines() == glBoth; }},
      {"no lines", [&] { options->SetGridLines(glNone); }, gopGridLines, false, true,
       [&] { return options->GridLines() == glBoth; }},
      {"buttons always", [&] { options->SetShowEditButtons(gsebAlways); }, gopShowEditButtons, true,
       false, [&] { return options->ShowEditButtons() == gsebNever; }},
      {"buttons on focus", [&] { options->SetShowEditButtons(gsebForFocusedRecord); },
       gopShowEditButtons, false, true, [&] { return options->ShowEditButtons() == gsebAlways; }},
      {"buttons never", [&] { options->SetShowEditButtons(gsebNever); }, gopShowEditButtons, false,
       false, [&] { return options->ShowEditButtons() == gsebNever; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The option is set anew for each case, because the write of the case before has already
    // changed it.
    c.set();
    EXPECT_EQ(helper->GetShowing(c.key), c.read);
    helper->SetShowing(c.key, c.write);
    EXPECT_TRUE(c.written());
  }
}

TEST_F(GridOperationHelperTest, ThePreviewSwitchWorksOnlyWithAPreviewColumn) {
  TkxGridPreview* preview = table->Preview();
  // The preview is made visible before it has a column. This separates the stored option from what
  // the switch reports.
  preview->SetVisible(true);
  EXPECT_TRUE(helper->IsOperationSupported(gopPreview));
  EXPECT_FALSE(helper->IsOperationEnabled(gopPreview));
  EXPECT_FALSE(helper->GetShowing(gopPreview));
  // Without a column the write is dropped, so Visible keeps its true. A caller cannot use the
  // switch to prepare the option in advance.
  helper->SetShowing(gopPreview, false);
  EXPECT_TRUE(preview->Visible());

  // Nothing but the column changes here. The true stored earlier now shows through, and the switch
  // is enabled and accepts writes.
  preview->SetColumn(table->GetColumn(1));
  EXPECT_TRUE(helper->IsOperationEnabled(gopPreview));
  EXPECT_TRUE(helper->GetShowing(gopPreview));
  helper->SetShowing(gopPreview, false);
  EXPECT_FALSE(preview->Visible());
  EXPECT_FALSE(helper->GetShowing(gopPreview));
}

TEST_F(GridOperationHelperTest, BandedAndCardViewsSwitchTheirOwnOptions) {
  auto* banded = AddView<TkxGridBandedTableView>("Banded");
  auto* card = AddView<TkxGridCardView>("Card");
  grid->SetFocusedView(banded);
  // The starting value is read from the view, so the test holds with either default. What matters
  // is that the write inverts it.
  const bool headers = banded->GetOptionsView()->BandHeaders();
  EXPECT_EQ(helper->GetShowing(gopBandHeaders), headers);
  helper->SetShowing(gopBandHeaders, !headers);
  EXPECT_EQ(banded->GetOptionsView()->BandHeaders(), !headers);
  // The table switches work on the banded view too.
  helper->SetShowing(gopFooter, true);
  EXPECT_TRUE(banded->GetOptionsView()->Footer());

  grid->SetFocusedView(card);
  // The layout direction has two values and the switch maps on to ldVertical and off to
  // ldHorizontal. Starting from horizontal makes the first write a real change.
  ASSERT_EQ(card->LayoutDirection(), ldHorizontal);
  EXPECT_FALSE(helper->GetShowing(gopCardLayoutVertical));
  helper->SetShowing(gopCardLayoutVertical, true);
  EXPECT_EQ(card->LayoutDirection(), ldVertical);
  EXPECT_TRUE(helper->GetShowing(gopCardLayoutVertical));
  helper->SetShowing(gopCardLayoutVertical, false);
  EXPECT_EQ(card->LayoutDirection(), ldHorizontal);
  // A table switch is no card switch.
  helper->SetShowing(gopFooter, false);
  // The banded view's footer was turned on before the focus moved to the card view. The write of
  // false must neither act on the card view nor fall through to the view focused earlier.
  EXPECT_TRUE(banded->GetOptionsView()->Footer());
}

TEST_F(GridOperationHelperTest, ParametersWithoutAStateReadAsOffAndChangeNothing) {
  TkxCustomGridViewOperationHelper* found = FindViewOperationHelper(table->ClassType());
  table->GetOptionsView()->SetFooter(true);
  // These are parameters of the base class, which carry no state for a switch. The pair covers
  // both values of the flag, and the helper is called directly because the component does not take
  // such objects from outside in this test.
  auto* read = Create<TkxCustomGridOperationHelperParameters>(table, false);
  auto* write = Create<TkxCustomGridOperationHelperParameters>(table, true);
  found->PerformOperation(gopFooter, read);
  found->PerformOperation(gopFooter, write);
  // The footer was on beforehand, so taking a missing state for false and writing it would show
  // here.
  EXPECT_TRUE(table->GetOptionsView()->Footer());
  read->Free();
  write->Free();
  // Through the component, a plain perform of a switch is the same.
  helper->PerformOperation(gopFooter);
  EXPECT_TRUE(table->GetOptionsView()->Footer());
}

// ---------------------------------------------------------------------------
// The component and its grid

TEST_F(GridOperationHelperTest, TheGridsNotificationsBecomeTheHelpersEvents) {
  TEventLog log;
  helper->OnUpdateOperations = TNotifyEvent(&log, &TEventLog::Updated);
  helper->OnFocusedRecordChanged = TNotifyEvent(&log, &TEventLog::RecordChanged);
  helper->OnCustomizationChanged = TNotifyEvent(&log, &TEventLog::Customized);
  auto* card = AddView<TkxGridCardView>("Card");
  grid->SetFocusedView(card);
  // Counted over both adding the view and focusing it, there is exactly one update. Other events
  // may come before it, so besides the count only the last entry is fixed.
  EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "update"), 1);
  EXPECT_EQ(log.entries.back(), "update");
  log.entries.clear();
  grid->SendNotifications(gnkFocusedRecordChanged, nullptr);
  grid->SendNotifications(gnkDataChanged, nullptr);
  grid->SendNotifications(gnkCustomization, nullptr);
  grid->SendNotifications(gnkContextPopup, nullptr);
  // Four notifications give three entries. A data change is reported as a change of the focused
  // record, and the context popup raises none of the three events.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"record", "record", "customization"}));
  // Another grid: the first one is no longer heard.
  auto* other = MakeGrid<TFakePainterGrid>("Other");
  helper->SetGrid(other);
  // The log is cleared after the helper has moved to the other grid, so events raised by the move
  // itself are not mistaken for ones from the old grid.
  log.entries.clear();
  grid->SendNotifications(gnkCustomization, nullptr);
  EXPECT_TRUE(log.entries.empty());
  other->SendNotifications(gnkCustomization, nullptr);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"customization"}));
}

TEST_F(GridOperationHelperTest, AFreedGridLeavesTheHelperWithoutOne) {
  // A grid of another owner: only the free notification tells the helper.
  TForm* other = Create<TForm>(nullptr);
  auto* foreign = Create<TFakePainterGrid>(other);
  foreign->SetParent(other);
  helper->SetGrid(foreign);
  // The form owns the foreign grid and takes it along. The helper belongs to another form, so its
  // pointer has to be cleared by the notification.
  other->Free();
  EXPECT_EQ(helper->Grid(), nullptr);
  EXPECT_FALSE(helper->IsOperationSupported(gopFirst));
  // Freeing the helper first leaves the grid without its listener.
  helper->SetGrid(grid);
  helper->Free();
  // The member is cleared because the object has gone; the form no longer has it to free in
  // TearDown.
  helper = nullptr;
  // Both the bare notification and a real change of focus are sent, since either would call a
  // listener that was still registered.
  grid->SendNotifications(gnkFocusedViewChanged, nullptr);
  grid->SetFocusedView(nullptr);
}

}  // namespace grid_operation_helper_tests
