// The record views' own rules: option defaults and limits, which cells draw
// selected, the navigator's actions, the data controller's notifications,
// the filtering dialog entry, copying with group rows and the stored filter.
// The controller, data controller and editing controller are test classes
// that log what the view asks of them; rows are 20 pixels high.
#include <gtest/gtest.h>

#include <algorithm>

#include "Clipbrd.h"
#include "GridFixture.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridFilterDialogEntry.h"
#include "kxGridSite.h"
#include "kxNavigator.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

// Pointers to this class are all that is used here, so a declaration is enough. It has to stand
// outside the namespace, or it would declare a different class.
class TkxCustomNavigatorButtons;

namespace grid_custom_view_rules_tests {

class TRuleRowViewInfo : public TkxCustomGridRecordViewInfo {
  KL_CLASS(TRuleRowViewInfo, TkxCustomGridRecordViewInfo)
 public:
  using TkxCustomGridRecordViewInfo::TkxCustomGridRecordViewInfo;
  // The height must match the 20-pixel steps in TRuleRowsViewInfo; changing one alone makes rows
  // overlap or leaves gaps.
  int CalculateHeight() override { return 20; }
  int CalculateWidth() override { return RecordsViewInfo()->Bounds.Width(); }
  void GetExpandButtonAreaBounds(TRect& R) override { R = ExpandButtonBounds; }
};

class TRuleRow : public TkxCustomGridRecord {
  KL_CLASS(TRuleRow, TkxCustomGridRecord)
 public:
  using TkxCustomGridRecord::TkxCustomGridRecord;
  void DoCollapse(bool) override {}
  void DoExpand(bool) override {}
  bool GetExpandable() override { return false; }
  bool GetExpanded() override { return false; }
  bool GetHasCells() override { return true; }
  TClass GetViewInfoClass() override { return &TRuleRowViewInfo::StaticClass(); }
};

class TRuleViewData : public TkxCustomGridTableViewData {
  KL_CLASS(TRuleViewData, TkxCustomGridTableViewData)
 public:
  using TkxCustomGridTableViewData::TkxCustomGridTableViewData;
  // The row info is ignored, so a group row gets the same record class as a data row. The copying
  // test therefore asks the data controller, not the records, whether the rows are grouped.
  TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo&) override {
    return &TRuleRow::StaticClass();
  }
  TkxCustomGridRecordClass GetNewItemRecordClass() override { return &TRuleRow::StaticClass(); }
};

class TRuleRowsViewInfo : public TkxCustomGridRecordsViewInfo {
  KL_CLASS(TRuleRowsViewInfo, TkxCustomGridRecordsViewInfo)
 public:
  using TkxCustomGridRecordsViewInfo::TkxCustomGridRecordsViewInfo;
  int GetItemLeftBound(int) override { return Bounds.Left; }
  int GetItemPixelScrollSize(int ADelta) override { return ADelta * 20; }
  // Row AIndex starts 20 * AIndex pixels below the top of the area, so row 2 starts at 40.
  int GetItemTopBound(int AIndex) override { return Bounds.Top + AIndex * 20; }
  void OffsetItem(int, int) override {}
};

class TRuleTableViewInfo : public TkxCustomGridTableViewInfo {
  KL_CLASS(TRuleTableViewInfo, TkxCustomGridTableViewInfo)
 public:
  using TkxCustomGridTableViewInfo::TkxCustomGridTableViewInfo;
  TClass GetRecordsViewInfoClass() override { return &TRuleRowsViewInfo::StaticClass(); }
};

class TRuleEditingController : public TkxGridEditingController {
  KL_CLASS(TRuleEditingController, TkxGridEditingController)
 public:
  using TkxGridEditingController::TkxGridEditingController;
  void ShowEdit(TkxCustomGridTableItem* AItem, char AKey) override {
    // A null item stands for the focused one. It is resolved before Caption is read, and the
    // inherited call receives the resolved item.
    if (!AItem) AItem = Controller()->FocusedItem();
    GridLog().push_back("show " + AItem->Caption());
    TkxGridEditingController::ShowEdit(AItem, AKey);
  }
  // Logs and does nothing more, so a test sees that the value was asked for, and in which order,
  // without anything being posted.
  void UpdateValue() override { GridLog().push_back("post editor value"); }
  void UpdateEditValue() override { GridLog().push_back("editor reads value"); }
};

class TRuleController : public TkxCustomGridTableController {
  KL_CLASS(TRuleController, TkxCustomGridTableController)
 public:
  using TkxCustomGridTableController::TkxCustomGridTableController;
  TkxGridEditingController* CreateEditingController() override {
    return Create<TRuleEditingController>(this);
  }
  bool IsRecordsScrollHorizontal() override { return false; }
  void MakeItemVisible(TkxCustomGridTableItem*) override {}
  // This and the next three commands log without acting. In the navigator test the focus therefore
  // stays on row 1 while they are tried.
  void FocusNextPage(bool) override { GridLog().push_back("next page"); }
  void FocusPrevPage(bool) override { GridLog().push_back("previous page"); }
  void CreateNewRecord(bool) override { GridLog().push_back("new record"); }
  void DeleteSelection() override { GridLog().push_back("delete selection"); }
};

class TRuleDataController : public TkxGridDataController {
  KL_CLASS(TRuleDataController, TkxGridDataController)
 public:
  using TkxGridDataController::TkxGridDataController;
  void Edit() override {
    GridLog().push_back("edit");
    // Edit goes on to the inherited code, while Post, Cancel and RefreshDataSource stop at the log
    // entry.
    TkxGridDataController::Edit();
  }
  void Post() override { GridLog().push_back("post"); }
  void Cancel() override { GridLog().push_back("cancel"); }
  void RefreshDataSource() override { GridLog().push_back("refresh"); }
};

// Logs the data controller's notifications as the view reacts to them.
class TRuleView : public TkxCustomGridTableView {
  KL_CLASS(TRuleView, TkxCustomGridTableView)
 public:
  using TkxCustomGridTableView::TkxCustomGridTableView;
  TClass GetItemClass() override { return &TkxCustomGridTableItem::StaticClass(); }
  // Focus is a plain flag here and starts as false; a test whose result depends on the focused
  // control sets it itself.
  bool IsControlFocused() override { return controlFocused; }
  void DataChanged() override {
    // The entry is written before the inherited reaction runs, here and in the overrides below, so
    // whatever the reaction logs comes after its cause.
    GridLog().push_back("data changed");
    TkxCustomGridTableView::DataChanged();
  }
  void DataLayoutChanged() override {
    GridLog().push_back("layout changed");
    TkxCustomGridTableView::DataLayoutChanged();
  }
  void FocusedRecordChanged(int APrev, int ARow, bool AFlag) override {
    GridLog().push_back("focused " + std::to_string(APrev) + ">" + std::to_string(ARow));
    TkxCustomGridTableView::FocusedRecordChanged(APrev, ARow, AFlag);
  }
  void SelectionChanged(TkxSelectionChangedInfo* AInfo) override {
    GridLog().push_back("selection " + std::to_string(AInfo->GetCount()));
    TkxCustomGridTableView::SelectionChanged(AInfo);
  }
  void SearchChanged() override {
    GridLog().push_back("search changed");
    TkxCustomGridTableView::SearchChanged();
  }
  void RecordChanged(int ARecordIndex) override {
    GridLog().push_back("record " + std::to_string(ARecordIndex));
    TkxCustomGridTableView::RecordChanged(ARecordIndex);
  }
  // Hands a notification made by a test straight to the view, without a change in the data
  // controller behind it.
  void Notify(TkxUpdateControlInfo* AInfo) { DataControllerNotify(AInfo); }
  bool controlFocused = false;

 protected:
  // This and the three overrides below name the classes of the view's parts. SetUp casts nothing
  // to the rule classes, so the tests reach them through the base types.
  TkxGridViewHandlerClass GetControllerClass() override { return &TRuleController::StaticClass(); }
  TkxGridViewDataControllerClass GetDataControllerClass() override {
    return &TRuleDataController::StaticClass();
  }
  TkxGridViewHandlerClass GetViewDataClass() override { return &TRuleViewData::StaticClass(); }
  TkxGridViewHandlerClass GetViewInfoClass() override { return &TRuleTableViewInfo::StaticClass(); }
};

// A navigator listening to the view's notifier: it logs the refreshes. The
// rest of what a navigator's owner answers is empty; none of it carries
// "override" so that the class fits a listener that asks for less as well.
class TNavigatorListener : public TkxNavigatorControlNotifier::IListener {
 public:
  void RefreshNavigatorButtons() { GridLog().push_back("navigators"); }
  long __stdcall QueryInterface(const TGUID&, void** AObj) {
    // The comma expression clears the out pointer before the failure is returned, as COM requires
    // of a refused QueryInterface.
    return *AObj = nullptr, E_NOINTERFACE;
  }
  // The count is constant because the listener is a local variable of its test: a last Release
  // must not delete it. It has to leave the notifier's list before it goes out of scope.
  unsigned long __stdcall _AddRef() { return 1; }
  unsigned long __stdcall _Release() { return 1; }
  void GetNavigatorRect(TRect& R) { R = TRect(); }
  TkxCustomNavigatorButtons* GetNavigatorButtonSet() { return nullptr; }
  TCanvas* GetNavigatorPaintCanvas() { return nullptr; }
  TWinControl* GetNavigatorHostControl() { return nullptr; }
  bool IsNavigatorFocused() { return false; }
  TkxLookAndFeel* GetNavigatorLookAndFeel() { return nullptr; }
  TComponent* GetNavigatorOwnerComponent() { return nullptr; }
  bool ShowsNavigatorHints() { return false; }
  bool ShowsNavigatorFocusRect() { return false; }
  void NavigatorButtonsChanged() {}
};

// Reaches the listeners a navigator adds to the view's notifier.
struct TNotifierAccess : TkxNavigatorControlNotifier {
  static std::vector<IListener*>& Listeners(TkxNavigatorControlNotifier* ANotifier) {
    // Naming the member through the derived class satisfies the access check, and the result is
    // still a pointer to a member of the base. It can thus be applied to a notifier that is not a
    // TNotifierAccess, with no cast.
    return ANotifier->*(&TNotifierAccess::listeners_);
  }
};

// A cell whose selection answers the test sets.
class TRuleCell : public TkxCustomGridCellViewInfo {
  KL_CLASS(TRuleCell, TkxCustomGridCellViewInfo)
 public:
  // The sizes are 0 and the canvas is null because this cell is asked about selection and is not
  // laid out or painted.
  int CalculateHeight() override { return 0; }
  int CalculateWidth() override { return 0; }
  TColor GetBorderColor(TkxBorder) override { return clNone; }
  int GetBorderWidth(TkxBorder) override { return 0; }
  TkxCanvas* GetCanvas() override { return nullptr; }
  TClass GetHitTestClass() override { return nullptr; }
  bool CanDrawSelected() override { return canDrawSelected; }
  bool AlwaysSelected() override { return alwaysSelected; }
  // With these defaults the cell leaves the answer to the view's own rule. A refusal here outranks
  // alwaysSelected, which in turn outranks the rule about the focused cell.
  bool canDrawSelected = true;
  bool alwaysSelected = false;
};

// Editor settings that hold the value and format it for display.
class TFormattingProperties : public TkxTextEditProperties {
  KL_CLASS(TFormattingProperties, TkxTextEditProperties)
 public:
  using TkxTextEditProperties::TkxTextEditProperties;
  int GetEditValueSource(bool) override { return 0; }
  WideString GetDisplayText(const Variant& AValue, bool) override {
    // The brackets tell a text made here from the stored one: a1 is shown as <a1>.
    return L"<" + StringToWideString(VarToStr(AValue)) + L">";
  }
};

class GridCustomViewRulesTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
    // The view is made through its class object, which returns a more general type; the cast holds
    // because the class named is TRuleView itself.
    view = static_cast<TRuleView*>(TRuleView::StaticClass().CreateForControl(grid));
    view->SetName("View1");
    AddLevel(grid->RootLevel(), "Level1", view);
    dc = static_cast<TkxGridDataController*>(view->DataController());
    controller = view->TableController();
    // Drops what creating the view and the level has logged, so a test starts with an empty log.
    TakeGridLog();
  }
  void TearDown() override {
    // The dialog hooks are shared by the whole process. They are cleared after each test, or a
    // later one would call lambdas that write to another test's variables.
    SetShowFilterControlDialogProc(nullptr);
    SetShowItemFilterDialogProc(nullptr);
    GridTest::TearDown();
  }

  // Items captioned as given over rows whose values AValue(row, item) gives.
  void Fill(std::initializer_list<const char*> ACaptions, int ARows,
            std::function<AnsiString(int, int)> AValue) {
    // The items come first, then the record count, then the values, since SetValue needs both the
    // row and the item to exist. The value loop runs over the view's items, not the captions, so a
    // second Fill would also write the items of the first.
    for (const char* caption : ACaptions) {
      TkxCustomGridTableItem* item = view->CreateItem();
      item->SetCaption(caption);
      // The values are given as strings, so each item must hold the string type before one is
      // stored.
      item->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    }
    dc->SetRecordCount(ARows);
    for (int r = 0; r < ARows; ++r)
      for (int i = 0; i < view->GetItemCount(); ++i) dc->SetValue(r, i, AValue(r, i));
  }

  TkxGrid* grid = nullptr;
  TRuleView* view = nullptr;
  TkxGridDataController* dc = nullptr;
  TkxCustomGridTableController* controller = nullptr;
};

TEST_F(GridCustomViewRulesTest, OptionDefaultsAndLimits) {
  TkxCustomGridTableFiltering* f = view->Filtering();
  TkxCustomGridTableOptionsBehavior* b = view->OptionsBehavior();
  TkxCustomGridTableOptionsCustomize* c = view->OptionsCustomize();
  TkxCustomGridTableOptionsData* d = view->OptionsData();
  TkxCustomGridTableOptionsSelection* s = view->GetOptionsSelection();
  TkxCustomGridTableOptionsView* v = view->GetOptionsView();
  // Booleans, enumerations and counts are all held as int so that one table can take them. They
  // are read while the table is built, before the limits below change some of them.
  struct Default {
    const char* name;
    int value, expected;
  } defaults[] = {
      {"Filtering.CustomizeDialog", f->CustomizeDialog(), true},
      {"Filtering.DropDownWidth", f->DropDownWidth(), 0},
      {"Filtering.MaxDropDownCount", f->MaxDropDownCount(), 15},
      {"Filtering.Visible", f->Visible(), fvNonEmpty},
      {"AlwaysShowEditor", b->AlwaysShowEditor(), false},
      {"BestFitMaxRecordCount", b->BestFitMaxRecordCount(), 0},
      {"CellHints", b->CellHints(), false},
      {"DragFocusing", b->DragFocusing(), dfNone},
      {"DragHighlighting", b->DragHighlighting(), true},
      {"DragOpening", b->DragOpening(), true},
      {"DragScrolling", b->DragScrolling(), true},
      {"FocusCellOnCycle", b->FocusCellOnCycle(), false},
      {"FocusCellOnTab", b->FocusCellOnTab(), false},
      {"FocusFirstCellOnNewRecord", b->FocusFirstCellOnNewRecord(), false},
      {"GoToNextCellOnEnter", b->GoToNextCellOnEnter(), false},
      {"ImmediateEditor", b->ImmediateEditor(), true},
      {"IncSearch", b->IncSearch(), false},
      {"IncSearchItem", b->IncSearchItem() != nullptr, false},
      {"NavigatorHints", b->NavigatorHints(), false},
      {"PullFocusing", b->PullFocusing(), false},
      {"ItemGrouping", c->ItemGrouping(), true},
      {"ItemMoving", c->ItemMoving(), true},
      {"ItemSorting", c->ItemSorting(), true},
      {"Appending", d->Appending(), false},
      {"CancelOnExit", d->CancelOnExit(), true},
      {"Deleting", d->Deleting(), true},
      {"DeletingConfirmation", d->DeletingConfirmation(), true},
      {"Editing", d->Editing(), true},
      {"Inserting", d->Inserting(), true},
      {"CellSelect", s->CellSelect(), true},
      {"HideFocusRect", s->HideFocusRect(), true},
      {"HideSelection", s->HideSelection(), false},
      {"InvertSelect", s->InvertSelect(), true},
      {"MultiSelect", s->MultiSelect(), false},
      {"UnselectFocusedRecordOnExit", s->UnselectFocusedRecordOnExit(), true},
      {"CellAutoHeight", v->CellAutoHeight(), false},
      {"CellEndEllipsis", v->CellEndEllipsis(), false},
      {"CellTextMaxLineCount", v->CellTextMaxLineCount(), 0},
      {"ItemCaptionAutoHeight", v->ItemCaptionAutoHeight(), false},
      {"ItemCaptionEndEllipsis", v->ItemCaptionEndEllipsis(), false},
      {"Navigator", v->Navigator(), false},
      {"NavigatorOffset", v->NavigatorOffset(), 50},
      {"ShowEditButtons", v->ShowEditButtons(), gsebNever},
  };
  for (const Default& k : defaults) EXPECT_EQ(k.value, k.expected) << k.name;

  // Negative counts and sizes are stored as 0; others as given.
  struct Limit {
    const char* name;
    // Setter and getter are called in the row's own turn, so two rows may share an option:
    // MaxDropDownCount first goes to 0 by way of -15, then to 40.
    std::function<void(int)> set;
    std::function<int()> get;
    int value, stored;
  } limits[] = {
      {"DropDownWidth", [f](int x) { f->SetDropDownWidth(x); }, [f] { return f->DropDownWidth(); },
       -1, 0},
      {"MaxDropDownCount", [f](int x) { f->SetMaxDropDownCount(x); },
       [f] { return f->MaxDropDownCount(); }, -15, 0},
      {"MaxDropDownCount kept", [f](int x) { f->SetMaxDropDownCount(x); },
       [f] { return f->MaxDropDownCount(); }, 40, 40},
      {"BestFitMaxRecordCount", [b](int x) { b->SetBestFitMaxRecordCount(x); },
       [b] { return b->BestFitMaxRecordCount(); }, -2, 0},
      {"CellTextMaxLineCount", [v](int x) { v->SetCellTextMaxLineCount(x); },
       [v] { return v->CellTextMaxLineCount(); }, -3, 0},
      {"NavigatorOffset", [v](int x) { v->SetNavigatorOffset(x); },
       [v] { return v->NavigatorOffset(); }, -50, 0},
      {"NavigatorOffset kept", [v](int x) { v->SetNavigatorOffset(x); },
       [v] { return v->NavigatorOffset(); }, 7, 7},
  };
  for (const Limit& k : limits) {
    k.set(k.value);
    EXPECT_EQ(k.get(), k.stored) << k.name;
  }

  // MultiSelect lives in the data controller.
  s->SetMultiSelect(true);
  // Checked in both directions, from the option to the data controller and back, so the option
  // cannot be keeping a copy that falls out of step.
  EXPECT_TRUE(dc->MultiSelect());
  dc->SetMultiSelect(false);
  EXPECT_FALSE(s->MultiSelect());
}

TEST_F(GridCustomViewRulesTest, FocusCellOnTabMakesTabAKeyOfTheSite) {
  auto* viewInfo = dynamic_cast<TkxCustomGridViewInfo*>(view->ViewInfo());
  ASSERT_NE(viewInfo, nullptr);
  TkxGridSite* site = viewInfo->Site();
  // Stops here when the view has no site, as the checks below use the pointer.
  ASSERT_NE(site, nullptr);
  TkxCustomGridTableOptionsBehavior* b = view->OptionsBehavior();
  b->SetFocusCellOnTab(true);
  // The same site object shows both changes, so the option acts on the existing site and needs no
  // new layout.
  EXPECT_TRUE(site->WantedKeys().Contains(kxwkTab));
  b->SetFocusCellOnTab(false);
  EXPECT_FALSE(site->WantedKeys().Contains(kxwkTab));
}

TEST_F(GridCustomViewRulesTest, WhichDataCellsDrawSelected) {
  Fill({"A", "B"}, 3, [](int, int) { return AnsiString("x"); });
  TkxCustomGridTableViewData* data = view->TableViewData();
  // Row 1 with item A stays the focused cell through the whole table; the cases change the
  // settings, the selection and the record asked about.
  controller->SetFocusedRowIndex(1);
  controller->SetFocusedItem(view->GetItem(0));
  TkxCustomGridTableOptionsSelection* s = view->GetOptionsSelection();
  s->SetMultiSelect(true);
  dc->ChangeRowSelection(1, true);
  dc->ChangeRowSelection(2, true);
  // The focused record's focused item A and its other item B; record 2 is
  // selected but not focused, record 0 not selected.
  struct Case {
    // The first row reads: InvertSelect and MultiSelect on, HideSelection off, control focused,
    // record 1. Its focused item A is left out (false) and B is drawn selected (true). With the
    // same settings record 2 has no focused cell, so both are true.
    bool invert, multi, hide, focusedControl;
    int record;
    bool a, b;
  } cases[] = {
      {true, true, false, true, 1, false, true},    // inverted: all but the focused cell
      {true, true, false, true, 2, true, true},     // another selected record: every cell
      {true, true, false, true, 0, false, false},   // an unselected record: none
      {false, true, false, true, 1, true, true},    // not inverted, multi-select: every cell
      {false, false, false, true, 1, true, false},  // single select: the focused cell only
      {false, false, false, true, 2, false, false},
      {true, true, true, false, 2, false, false},  // hidden selection, control not focused
      {true, true, true, true, 2, true, true},     // hidden selection, control focused
      {true, true, false, false, 2, true, true},   // shown selection, control not focused
  };
  for (const Case& k : cases) {
    s->SetInvertSelect(k.invert);
    s->SetHideSelection(k.hide);
    view->controlFocused = k.focusedControl;
    // Multi-select off forgets the selection: it is made again each time.
    dc->SetMultiSelect(k.multi);
    // With multi-select, rows 1 and 2 are marked again so that all such cases start from the same
    // selection. Without it just the row asked about is passed, which is 1 or 2 in this table.
    if (k.multi)
      for (int row : {1, 2}) dc->ChangeRowSelection(row, true);
    else
      dc->ChangeRowSelection(k.record, k.record != 0);
    // Fetched anew in each turn, after the settings have changed, so no record pointer is carried
    // over a change that might rebuild the records.
    TkxCustomGridRecord* record = data->GetRecordByIndex(k.record);
    // No cell is passed, so the view's rule decides alone. The expected values are for item A here
    // and for item B in the next check.
    EXPECT_EQ(view->DrawDataCellSelected(record, view->GetItem(0), nullptr, false), k.a)
        << k.invert << k.multi << k.hide << k.focusedControl << " record " << k.record;
    EXPECT_EQ(view->DrawDataCellSelected(record, view->GetItem(1), nullptr, false), k.b)
        << k.invert << k.multi << k.hide << k.focusedControl << " record " << k.record;
  }
  // A cell may refuse the selection colours, or show them whatever is focused.
  s->SetInvertSelect(true);
  s->SetHideSelection(false);
  // The last case may have left another selection, so multi-select and row 1 are set once more
  // before the cell is tried.
  dc->SetMultiSelect(true);
  dc->ChangeRowSelection(1, true);
  TRuleCell* cell = Create<TRuleCell>();
  TkxCustomGridRecord* focused = data->GetRecordByIndex(1);
  // The focused cell with InvertSelect on: the cell allows selection, but the view's rule says no.
  // This is the answer that alwaysSelected turns round next.
  EXPECT_FALSE(view->DrawDataCellSelected(focused, view->GetItem(0), cell, false));
  cell->alwaysSelected = true;
  EXPECT_TRUE(view->DrawDataCellSelected(focused, view->GetItem(0), cell, false));
  // alwaysSelected is still true, and B would be drawn selected by the view's rule as well, so the
  // false comes from the refusal alone.
  cell->canDrawSelected = false;
  EXPECT_FALSE(view->DrawDataCellSelected(focused, view->GetItem(1), cell, false));
  // Without a record there is nothing selected, and the answer is false even with no cell to ask.
  EXPECT_FALSE(view->DrawDataCellSelected(nullptr, view->GetItem(1), nullptr, false));
  cell->Free();
}

// A laid-out data cell answers by its own item: in the focused record with
// InvertSelect on, the focused item's cell is not drawn selected.
TEST_F(GridCustomViewRulesTest, ADataCellIsSelectedByItsOwnItem) {
  Fill({"A", "B"}, 3, [](int, int) { return AnsiString("x"); });
  form->Show();
  auto* info = static_cast<TkxCustomGridTableViewInfo*>(view->ViewInfo());
  // An area of 200 x 100 has room for the three 20-pixel rows, so the first row has a view info to
  // fetch below.
  info->MainCalculate(TRect(0, 0, 200, 100));
  controller->SetFocusedRowIndex(0);
  controller->SetFocusedItem(view->GetItem(0));
  view->controlFocused = true;
  view->GetOptionsSelection()->SetMultiSelect(true);
  dc->ChangeRowSelection(0, true);
  TkxCustomGridRecordViewInfo* row = info->RecordsViewInfo()->Items(0);
  ASSERT_NE(row, nullptr);
  TkxCustomGridRecord* record = row->GridRecord();
  // The row and the view data must share one record object, or the selection would be read from a
  // different record than the one laid out.
  ASSERT_EQ(record, view->TableViewData()->GetRecordByIndex(0));
  // The two cells differ in their item alone: same row, same record. A difference in their answers
  // therefore comes from the item.
  auto* a = Create<TkxGridTableDataCellViewInfo>(row, view->GetItem(0));
  auto* b = Create<TkxGridTableDataCellViewInfo>(row, view->GetItem(1));
  EXPECT_FALSE(a->GetSelected());
  EXPECT_TRUE(b->GetSelected());
  // The cell parameters follow the cell's own answer.
  TkxCustomGridTableViewStyles* styles = view->GetStyles();
  TkxViewParams selection, content, pa, pb;
  styles->ResolveViewParams(TkxCustomGridTableViewStyles::Selection, record, nullptr, selection);
  styles->GetContentParams(record, nullptr, content);
  // If both colours were equal, the two checks at the end would pass whatever the cells answered.
  ASSERT_NE(selection.Color, content.Color);
  styles->GetCellParams(record, view->GetItem(0), a, true, pa);
  styles->GetCellParams(record, view->GetItem(1), b, true, pb);
  // The record is selected, yet its focused cell gets the content colour, so the style follows
  // GetSelected of the cell and not the state of the record.
  EXPECT_EQ(pa.Color, content.Color);
  EXPECT_EQ(pb.Color, selection.Color);
  b->Free();
  a->Free();
}

TEST_F(GridCustomViewRulesTest, NavigatorButtonsReachTheirOperations) {
  Fill({"A", "B"}, 4, [](int r, int) { return AnsiString("v") + char('0' + r); });
  SetShowFilterControlDialogProc([](IkxFilterControl*, TkxLookAndFeel*, TColor, TFont*,
                                    TNotifyEvent,
                                    TNotifyEvent) { GridLog().push_back("filter builder"); });
  controller->SetFocusedItem(view->GetItem(1));
  IkxNavigator* navigator = view;
  // Moves are checked by the focused row (the data controller posts as the
  // focus leaves a record, its own rule); the rest by what was asked.
  const std::vector<std::string> move = {"(move)"};
  // The steps build on each other. Button 5 goes to the last row 3, 0 to the first, 3 forward to
  // row 1, where 12 sets the bookmark. 3 and 2 go to row 2 and back, 5 to row 3 again, and 13
  // returns to the bookmark in row 1. The remaining steps expect to stay there, so a step moved or
  // left out changes the rows after it.
  struct Step {
    int button;
    int row;
    std::vector<std::string> log;
  } steps[] = {
      {5, 3, move},
      {0, 0, move},
      {3, 1, move},
      {12, 1, {}},
      {3, 2, move},
      {2, 1, move},
      {5, 3, move},
      {13, 1, move},
      {1, 1, {"previous page"}},
      {4, 1, {"next page"}},
      {6, 1, {"new record"}},
      {7, 1, {"delete selection"}},
      // The editor itself opens only over a laid-out cell (the editing
      // controller's tests show that); here the record goes into editing.
      {8, 1, {"edit"}},
      {9, 1, {"post editor value", "post"}},
      {10, 1, {"cancel"}},
      {11, 1, {"refresh"}},
      {14, 1, {"filter builder"}},
  };
  for (const Step& step : steps) {
    // Empties the log first, so entries left by the step before are not counted for this one.
    TakeGridLog();
    navigator->NavigatorDoAction(step.button);
    std::vector<std::string> log = TakeGridLog();
    EXPECT_EQ(controller->FocusedRowIndex(), step.row) << "button " << step.button;
    if (step.log == move) continue;
    // Only the operations asked for: leave out the view's own reactions.
    std::vector<std::string> asked;
    // find(...) != 0 means that the entry does not begin with the word. This keeps "delete
    // selection" and "new record", which have the word later on, and drops reactions such as
    // "selection 1", "focused 0>3" and "record 1".
    for (const std::string& entry : log)
      if (entry.find("focused") != 0 && entry != "editor reads value" && entry != "navigators" &&
          entry.find("selection") != 0 && entry.find("record ") != 0)
        asked.push_back(entry);
    EXPECT_EQ(asked, step.log) << "button " << step.button;
  }
  // Step 12 set the bookmark and step 13 went to it. It is still there, so going to a bookmark
  // does not use it up; clearing it does.
  EXPECT_TRUE(navigator->NavigatorIsBookmarkAvailable());
  navigator->NavigatorClearBookmark();
  EXPECT_FALSE(navigator->NavigatorIsBookmarkAvailable());
  EXPECT_EQ(navigator->GetNavigatorNotifier(), view->NavigatorNotifier());
  EXPECT_TRUE(navigator->IsNavigationActive());
}

// The view owns a button set that works on the view itself, without a
// delete confirmation of its own (the view's deleting asks).
TEST_F(GridCustomViewRulesTest, TheViewsButtonSetWorksOnTheView) {
  Fill({"A"}, 3, [](int r, int) { return AnsiString("v") + char('0' + r); });
  auto* buttons = dynamic_cast<TkxNavigatorControlButtons*>(view->NavigatorButtons());
  ASSERT_NE(buttons, nullptr);
  EXPECT_FALSE(buttons->ConfirmDelete());
  // The view is compared through each interface separately, since the two bases of one object can
  // have different addresses. Both pointers must lead to this view.
  EXPECT_EQ(buttons->GetNavigator(), static_cast<IkxNavigator*>(view));
  EXPECT_EQ(buttons->NavigatorOwner(), static_cast<IkxNavigatorOwner*>(view));
  EXPECT_EQ(view->GetNavigatorOwnerComponent(), view);
  EXPECT_EQ(view->GetNavigatorButtonSet(), buttons);
  // Stops the test when the set is of another size, because buttons are fetched by index below.
  // The indexes 0 to 14 are the numbers NavigatorDoAction takes.
  ASSERT_EQ(buttons->ButtonCount(), 15);
  // A click on a button runs the view's action for it.
  controller->SetFocusedRowIndex(0);
  // Button 5 goes to the last record: from row 0 to row 2 of three.
  buttons->Buttons(5)->Click();
  EXPECT_EQ(controller->FocusedRowIndex(), 2);
  TakeGridLog();
  buttons->Buttons(7)->Click();
  // The whole log is compared, unfiltered. The test controller logs the request without deleting,
  // so no reaction of the view follows.
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"delete selection"});
  // Assigning the view copies its buttons.
  buttons->Buttons(3)->SetVisible(false);
  buttons->Buttons(3)->SetHint("Onwards");
  auto* copy = static_cast<TRuleView*>(TRuleView::StaticClass().CreateForControl(grid));
  copy->Assign(view);
  auto* copied = static_cast<TkxNavigatorControlButtons*>(copy->NavigatorButtons());
  EXPECT_FALSE(copied->Buttons(3)->Visible());
  EXPECT_EQ(copied->Buttons(3)->Hint(), "Onwards");
  // Visibility and hint are taken over, but the copied buttons still work on their own view. If
  // the navigator were copied too, a click in the copy would move the focus in the source.
  EXPECT_EQ(copied->GetNavigator(), static_cast<IkxNavigator*>(copy));
  copy->Free();
}

TEST_F(GridCustomViewRulesTest, EachNotificationGetsItsReactionThenTheNavigators) {
  Fill({"A"}, 3, [](int r, int) { return AnsiString("v") + char('0' + r); });
  controller->SetFocusedRowIndex(0);
  controller->SetFocusedItem(view->GetItem(0));
  // An item in editing is needed for the entry "editor reads value" to appear at all.
  controller->EditingController()->SetEditingItem(view->GetItem(0));
  TNavigatorListener listener;
  std::vector<TkxNavigatorControlNotifier::IListener*>& listeners =
      TNotifierAccess::Listeners(view->NavigatorNotifier());
  // The address of a local variable goes into the view's own list, so it has to be taken out again
  // before the test returns.
  listeners.push_back(&listener);
  struct Case {
    TkxUpdateControlInfo* info;
    // The entries are expected in this order: the view's reaction, the editor, the navigators. The
    // editor reads its value again after changes of data, layout, focused record and a single
    // record, but not after selection, search or bookmark changes. A bookmark change has no
    // reaction besides the navigators.
    std::vector<std::string> log;
  } cases[] = {
      {Create<TkxDataChangedInfo>(0, -1, -1), {"data changed", "editor reads value", "navigators"}},
      {Create<TkxLayoutChangedInfo>(), {"layout changed", "editor reads value", "navigators"}},
      {Create<TkxFocusedRecordChangedInfo>(0, false, 2, 0, 2),
       {"focused 0>2", "editor reads value", "navigators"}},
      {Create<TkxSelectionChangedInfo>(1, 2), {"selection 2", "navigators"}},
      {Create<TkxSearchChangedInfo>(), {"search changed", "navigators"}},
      {Create<TkxUpdateRecordInfo>(1), {"record 1", "editor reads value", "navigators"}},
      {Create<TkxBookmarkChangedInfo>(), {"navigators"}},
  };
  for (Case& k : cases) {
    // An open editor is closed by a focus change; it opens again each time.
    controller->EditingController()->SetEditingItem(view->GetItem(0));
    TakeGridLog();
    view->Notify(k.info);
    std::vector<std::string> log = TakeGridLog();
    // Removes what closing and reopening the editor adds. remove_if keeps the other entries in
    // their order, so the sequence can still be compared.
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const std::string& s) {
                               return s == "post editor value" || s.find("show") == 0;
                             }),
              log.end());
    EXPECT_EQ(log, k.log) << k.info->ClassName();
    // The notifications were created with the table, one for each case, and each is freed after
    // its use.
    k.info->Free();
  }
  // The listener was added above, so find has an entry to return; erase would not accept the end
  // of the list.
  listeners.erase(std::find(listeners.begin(), listeners.end(), &listener));
}

TEST_F(GridCustomViewRulesTest, CopyingTakesOneTextOfAGroupRow) {
  Fill({"A", "B"}, 3, [](int r, int i) {
    // The values are q0, q1, p2 for item A and y0, y1, y2 for item B. The row digit makes each
    // value differ, which matters for the number of groups.
    return AnsiString(i == 0 ? (r == 2 ? "p" : "q") : "y") + char('0' + r);
  });
  view->CopyToClipboard(true);
  // The captions form the first line, a tab separates the items and each line, the last one too,
  // ends with CR LF.
  EXPECT_EQ(Clipboard()->AsText(), "A\tB\r\nq0\ty0\r\nq1\ty1\r\np2\ty2\r\n");
  // Grouped by A, collapsed: one row per group, with its first text only.
  dc->ChangeGroupIndex(0, 0);
  // q0, q1 and p2 are three different values, so collapsing leaves three group rows, as many as
  // there were records. The level checked next is what tells them from data rows.
  ASSERT_EQ(dc->GetRowCount(), 3);
  ASSERT_EQ(dc->GetRowInfo(0).Level, 0);
  view->CopyToClipboard(true);
  AnsiString text = view->ClipboardText();
  EXPECT_EQ(text.substr(0, 5), "A\tB\r\n");
  // The single tab is the one in the caption line, so none of the three group rows has a second
  // text.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 1) << text;
  // One line for each of the three groups and one for the captions, 4 in all.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), dc->GetRowCount() + 1) << text;
}

// Editor settings that hold the value give the data controller's texts;
// settings that hold the field's text leave them to the data controller.
TEST_F(GridCustomViewRulesTest, DisplayTextsComeFromEditorSettingsThatFormatValues) {
  // The letter tells the item and the digit the row: item 0 in row 1 holds a1.
  Fill({"A", "B", "C"}, 2,
       [](int r, int i) { return AnsiString(1, char('a' + i)) + char('0' + r); });
  view->GetItem(0)->SetPropertiesClass(&TFormattingProperties::StaticClass());
  view->GetItem(1)->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
  struct Case {
    // Item 0 has settings that format, item 1 plain text settings and item 2 none. Items 1 and 2
    // answer alike: the stored text, not custom. Row 1 is the one asked for, hence a1, b1 and c1.
    int item;
    const char* text;
    bool custom;
  } cases[] = {{0, "<a1>", true}, {1, "b1", false}, {2, "c1", false}};
  for (const Case& k : cases) {
    EXPECT_EQ(dc->GetDisplayText(1, k.item), k.text) << k.item;
    EXPECT_EQ(view->HasItemCustomDisplayText(k.item), k.custom) << k.item;
  }
  // An item's display text handler makes its text custom as well.
  struct THandler : TObject {
    // The body is empty: an assigned handler is enough for the text to count as custom, whether or
    // not it changes anything.
    void Text(TkxCustomGridTableItem*, TkxCustomGridRecord*, AnsiString&) {}
  };
  THandler* handler = Create<THandler>();
  view->GetItem(2)->OnGetDisplayText = TkxGridGetDisplayTextEvent(handler, &THandler::Text);
  EXPECT_TRUE(view->HasItemCustomDisplayText(2));
  // Detached before the handler is freed, or the item would keep a pointer to a freed object.
  view->GetItem(2)->OnGetDisplayText = {};
  handler->Free();
}

// A data cell takes its item's own style over the view's content styles;
// what the item's style leaves open comes from the view.
TEST_F(GridCustomViewRulesTest, ItemStylesGoOverTheViewsContent) {
  Fill({"A", "B"}, 4, [](int, int) { return AnsiString("x"); });
  TkxCustomGridTableViewData* data = view->TableViewData();
  TkxStyle* own = Create<TkxStyle>(form);
  // This style sets the background and leaves the text colour open; the style for even rows sets
  // both. The difference lets the loop show where each colour comes from.
  own->SetColor(static_cast<TColor>(0x00010203));
  TkxStyle* even = Create<TkxStyle>(form);
  even->SetColor(static_cast<TColor>(0x00040506));
  even->SetTextColor(static_cast<TColor>(0x00070809));
  view->GetItem(0)->Styles()->SetContent(own);
  TkxCustomGridTableViewStyles* styles = view->GetStyles();
  styles->SetValue(TkxCustomGridTableViewStyles::ContentEven, even);
  for (int r = 0; r < 4; ++r) {
    TkxCustomGridRecord* record = data->GetRecordByIndex(r);
    TkxViewParams content, a, b;
    styles->GetContentParams(record, nullptr, content);
    styles->GetCellParams(record, view->GetItem(0), nullptr, false, a);
    styles->GetCellParams(record, view->GetItem(1), nullptr, false, b);
    // Rows 0 and 2 take the even style and rows 1 and 3 do not. Comparing the two truth values
    // checks both directions in one line.
    EXPECT_EQ(content.Color == even->Color(), r % 2 == 0) << r;
    EXPECT_EQ(a.Color, own->Color()) << r;
    // The open text colour falls through to the content: 0x00070809 from the even style in rows 0
    // and 2, the view's ordinary one in rows 1 and 3. The background is the item's own in all four
    // rows.
    EXPECT_EQ(a.TextColor, content.TextColor) << r;
    EXPECT_EQ(b.Color, content.Color) << r;
    EXPECT_EQ(b.TextColor, content.TextColor) << r;
  }
  // The form owns both styles and frees them in its own time, so the item and the view let go of
  // them here.
  view->GetItem(0)->Styles()->SetContent(nullptr);
  styles->SetValue(TkxCustomGridTableViewStyles::ContentEven, nullptr);
}

TEST_F(GridCustomViewRulesTest, AssigningBackgroundPicturesCopiesTheContentOne) {
  TkxCustomGridTableBackgroundBitmaps* source = view->GetBackgroundBitmaps();
  source->Values(0)->SetSize(4, 4);
  // The sizes 4 x 4 and 8 x 6 differ, so a copy that mixed up the two pictures would be noticed.
  source->ContentBitmap()->SetSize(8, 6);
  auto* copy = Create<TkxCustomGridTableBackgroundBitmaps>(view);
  copy->Assign(source);
  EXPECT_EQ(copy->Values(0)->Width(), 4);
  EXPECT_EQ(copy->ContentBitmap()->Width(), 8);
  EXPECT_EQ(copy->ContentBitmap()->Height(), 6);
  copy->Free();
}

// The one-item dialog opens for an item whose filter it can show; anything
// else takes the filter builder. The filter goes active when either applies.
TEST_F(GridCustomViewRulesTest, TheFilteringDialogFollowsTheFilter) {
  Fill({"A", "B"}, 2, [](int r, int) { return AnsiString("v") + char('0' + r); });
  // These are static because the hooks are lambdas without captures, which is what lets them turn
  // into plain function pointers. Statics keep their values when the test is repeated, so the list
  // is cleared before use.
  static bool confirm = false;
  static std::vector<std::string> opened;
  static TNotifyEvent apply;
  static IkxFilterControl* shown = nullptr;
  opened.clear();
  SetShowFilterControlDialogProc([](IkxFilterControl* AControl, TkxLookAndFeel*, TColor, TFont*,
                                    TNotifyEvent, TNotifyEvent AOnApply) {
    opened.push_back("builder");
    shown = AControl;
    // The builder hook returns without applying anything and keeps the callback, so the test can
    // choose the moment when the filter is applied.
    apply = AOnApply;
  });
  SetShowItemFilterDialogProc([](TkxFilterCriteria*, TObject* AItem, TkxCustomEditProperties*,
                                 TkxLookAndFeel*, TkxValueTypeClass AType,
                                 const AnsiString& ACaption) {
    // The entry joins caption and value type, so "item A string" proves at once which dialog
    // opened, for which item and with which type.
    opened.push_back("item " + ACaption +
                     (AType == &TkxStringValueType::StaticClass() ? " string" : " ?"));
    (void)AItem;
    return confirm;
  });
  TkxDataFilterCriteria* filter = dc->Filter();
  TkxCustomGridTableItem* a = view->GetItem(0);
  TkxCustomGridTableItem* b = view->GetItem(1);
  // Adds one condition under AParent, or directly under the root when it is null. The value is the
  // same each time; the item, the operator and the place in the tree decide whether the filter is
  // complex.
  auto condition = [&](TkxFilterCriteriaItemList* AParent, TkxCustomGridTableItem* AItem,
                       TkxFilterOperatorKind AKind) {
    filter->AddItem(AParent, AItem, AKind, Variant(AnsiString("v1")), "v1");
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    bool complex;
  } cases[] = {
      {"empty", [] {}, false},
      {"one condition", [&] { condition(nullptr, a, foEqual); }, false},
      {"two items", [&] { condition(nullptr, a, foLike), condition(nullptr, b, foNotLike); },
       false},
      {"a pair on one item",
       [&] {
         // Both conditions stand in a list of their own, so the root has a single entry for item
         // A. The same item twice directly under the root is a different shape and counts as
         // complex.
         TkxFilterCriteriaItemList* list = filter->Root()->AddItemList(fboOr);
         condition(list, a, foLess), condition(list, a, foGreater);
       },
       false},
      {"root joined by OR", [&] { filter->Root()->SetBoolOperatorKind(fboOr); }, true},
      {"an item named twice",
       [&] { condition(nullptr, a, foEqual), condition(nullptr, a, foLess); }, true},
      {"an operator the dialog lacks", [&] { condition(nullptr, a, foNull); }, true},
      {"a pair on two items",
       [&] {
         TkxFilterCriteriaItemList* list = filter->Root()->AddItemList(fboAnd);
         // The shape is that of the simple pair, but the conditions name A and B, and a one-item
         // dialog could not show both.
         condition(list, a, foLess), condition(list, b, foGreater);
       },
       true},
      {"a list of three",
       [&] {
         TkxFilterCriteriaItemList* list = filter->Root()->AddItemList(fboOr);
         // The operators are all ones a simple filter may use and the item is the same, so the
         // third condition alone makes this list complex.
         for (TkxFilterOperatorKind k : {foLess, foEqual, foGreater}) condition(list, a, k);
       },
       true},
  };
  for (const Case& k : cases) {
    // Each case starts from an empty filter; conditions left from the case before would change its
    // shape.
    filter->Clear();
    k.make();
    EXPECT_EQ(IsComplexFilter(filter), k.complex) << k.name;
    opened.clear();
    // confirm is still false here, so the dialog for one item opens and is turned down in the
    // simple cases.
    view->Filtering()->RunCustomizeDialog(a);
    EXPECT_EQ(opened, std::vector<std::string>{k.complex ? "builder" : "item A string"}) << k.name;
  }
  // Without an item the builder opens; applying it activates the filter.
  filter->Clear();
  condition(nullptr, a, foEqual);
  filter->SetActive(false);
  opened.clear();
  view->Filtering()->RunCustomizeDialog(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{"builder"});
  EXPECT_EQ(shown, static_cast<IkxFilterControl*>(view));
  // Opening the builder does not activate the filter; that happens in the callback called next.
  EXPECT_FALSE(filter->Active());
  apply(nullptr);
  EXPECT_TRUE(filter->Active());
  // The one-item dialog activates the filter only when confirmed.
  filter->SetActive(false);
  confirm = false;
  view->Filtering()->RunCustomizeDialog(a);
  EXPECT_FALSE(filter->Active());
  confirm = true;
  view->Filtering()->RunCustomizeDialog(a);
  EXPECT_TRUE(filter->Active());
  // Without the dialogs nothing opens.
  SetShowFilterControlDialogProc(nullptr);
  opened.clear();
  // The hook for the one-item dialog is still set, but with no item it is not used in the
  // builder's place.
  view->Filtering()->RunCustomizeDialog(nullptr);
  EXPECT_TRUE(opened.empty());
}

class GridCustomViewStorageTest : public GridCustomViewRulesTest {
 protected:
  void SetUp() override {
    GridCustomViewRulesTest::SetUp();
    // The process number keeps test programs that run at the same time out of each other's keys.
    key = "Software\\KeyloomTests\\GridCustomViews-" + std::to_string(GetCurrentProcessId());
    // Removes what an earlier process of the same number may have left. When the key does not
    // exist the call returns an error code, which does not matter here.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    GridCustomViewRulesTest::TearDown();
  }
  std::string key;
};

TEST_F(GridCustomViewStorageTest, ADamagedStoredFilterLeavesTheFilterAsItWas) {
  Fill({"Name"}, 3, [](int r, int) { return AnsiString("v") + char('0' + r); });
  view->StoreToRegistry(key, true, {gsoUseFilter});  // sets the storage options
  TkxDataFilterCriteria* filter = dc->Filter();
  // Of the rows v0, v1 and v2 one matches, so a filtered count of 1 shows below that this very
  // filter is still at work.
  filter->AddItem(nullptr, view->GetItem(0), foEqual, Variant(AnsiString("v1")), "v1");
  filter->SetActive(true);
  Variant stored;
  view->GetStoredPropertyValue("Filter", stored);
  AnsiString good = VarToStr(stored);
  // The prefix takes four characters. The texts cut and lower-cased below are built on that
  // length, so the test stops if it differs.
  ASSERT_EQ(good.substr(0, 4), "Hex:");
  ASSERT_GT(good.size(), 4u);
  ASSERT_EQ(dc->GetFilteredRecordCount(), 1);
  // The stream cut short: every digit is right, the criteria are not.
  AnsiString cut = good.substr(0, good.size() - 4);
  // The rows fail at different stages: a letter that is no digit, an odd number of digits, no
  // prefix, a prefix without its colon, a misspelt prefix. The last two have well-formed digits
  // and fail while the criteria are read, the stage at which a half-read filter could most easily
  // be left behind.
  for (const AnsiString& text :
       {AnsiString("Hex:12Z4"), AnsiString("Hex:123"), AnsiString("12AB"), AnsiString("Hex"),
        AnsiString("Hez:12AB"), AnsiString("Hex:FFFFFFFF07"), cut}) {
    EXPECT_THROW(view->SetStoredPropertyValue("Filter", Variant(text)), EPropertyConvertError)
        << text;
    // Stops here when the count is wrong, since the next line takes the first entry. The old
    // condition must be untouched, so a text has to be read completely before it replaces
    // anything.
    ASSERT_EQ(filter->Root()->Count(), 1) << text;
    auto* condition = static_cast<TkxFilterCriteriaItem*>(filter->Root()->Items(0));
    EXPECT_EQ(condition->OperatorKind(), foEqual) << text;
    EXPECT_EQ(dc->GetFilteredRecordCount(), 1) << text;
  }
  // A good text replaces the filter; lower-case digits read as well.
  filter->Clear();
  AnsiString lower = good;
  // Starts after the four characters of the prefix, so the digits change their case and "Hex:"
  // stays as written.
  std::transform(lower.begin() + 4, lower.end(), lower.begin() + 4,
                 [](char ch) { return static_cast<char>(tolower(ch)); });
  TakeGridLog();
  view->SetStoredPropertyValue("Filter", Variant(lower));
  std::vector<std::string> log = TakeGridLog();
  // The data controller hears of the new filter once, from the view's filter.
  EXPECT_EQ(std::count(log.begin(), log.end(), "data changed"), 1);
  ASSERT_EQ(filter->Root()->Count(), 1);
  EXPECT_EQ(dc->GetFilteredRecordCount(), 1);
  // "Hex:" alone is a filter without conditions.
  view->SetStoredPropertyValue("Filter", Variant(AnsiString("Hex:")));
  EXPECT_EQ(filter->Root()->Count(), 0);
  // A Boolean that is neither TRUE nor FALSE is refused.
  EXPECT_THROW(view->SetStoredPropertyValue("FilterActive", Variant(AnsiString("yes"))),
               EPropertyConvertError);
  // The refused text has not altered the setting, although the filter has no conditions left by
  // now.
  EXPECT_TRUE(filter->Active());
}

TEST_F(GridCustomViewStorageTest, SummaryChildrenByName) {
  Fill({"Name"}, 1, [](int, int) { return AnsiString("v"); });
  TkxDataSummary* summary = dc->Summary();
  summary->FooterSummaryItems()->Add();
  summary->DefaultGroupSummaryItems()->Add();
  summary->DefaultGroupSummaryItems()->Add();
  for (int g = 0; g < 2; ++g) summary->SummaryGroups()->Add();
  // The second group gets an item and a link while the first stays empty, so the group number
  // within a name such as SummaryGroup1_Item0 has something to prove.
  summary->SummaryGroups()->Items(1)->SummaryItems()->Add();
  summary->SummaryGroups()->Items(1)->Links()->Add();
  // Without the summary option only the items are children.
  view->StoreToRegistry(key, true, {});
  // The name is well formed and the footer item exists, so the null comes from the missing option.
  EXPECT_EQ(view->CreateStoredChild("FooterSummaryItem0", "TkxDataFooterSummaryItem"), nullptr);
  auto names = [this] {
    TStringList* children = Create<TStringList>();
    view->GetStoredChildren(children);
    std::vector<std::string> list;
    for (int i = 0; i < children->Count(); ++i) list.push_back(children->Strings(i));
    children->Free();
    return list;
  };
  // Fill gives the item a caption but no component name, hence a single empty string for the one
  // item.
  EXPECT_EQ(names(), std::vector<std::string>{""});
  view->StoreToRegistry(key, true, {gsoUseSummary});
  // The order is part of the result: items, footer, default group items, then the groups
  // themselves, and after them what the groups hold. A group is listed before its own items and
  // links.
  EXPECT_EQ(names(),
            (std::vector<std::string>{"", "FooterSummaryItem0", "DefaultGroupSummaryItem0",
                                      "DefaultGroupSummaryItem1", "SummaryGroup0", "SummaryGroup1",
                                      "SummaryGroup1_Item0", "SummaryGroup1_Link0"}));
  // Each name makes its kind of object again; names of nothing make nil.
  auto count = [this, summary](int AWhat) {
    // The numbers 0 to 5 are the same as those in the grows column of the table below, where 5
    // stands for the view's items.
    TkxDataSummaryGroups* groups = summary->SummaryGroups();
    switch (AWhat) {
      case 0:
        return summary->FooterSummaryItems()->Count();
      case 1:
        return summary->DefaultGroupSummaryItems()->Count();
      case 2:
        return groups->Count();
      case 3:
        return groups->Items(1)->SummaryItems()->Count();
      case 4:
        return groups->Items(1)->Links()->Count();
      default:
        return view->GetItemCount();
    }
  };
  // The last number of a name is not a position: FooterSummaryItem4 is made although one footer
  // item exists, and the list grows by one. The number of the group in a name with _Item or _Link
  // does count: group 1 exists, group 9 does not, and X is no number, so the latter two make
  // nothing.
  struct Case {
    const char* name;
    const char* className;
    int grows;  // what grows by one; -1: nothing is made
  } cases[] = {
      {"FooterSummaryItem4", "TkxDataFooterSummaryItem", 0},
      {"DefaultGroupSummaryItem7", "TkxDataGroupSummaryItem", 1},
      {"SummaryGroup1_Item3", "TkxDataGroupSummaryItem", 3},
      {"SummaryGroup1_Link0", "TkxDataSummaryGroupItemLink", 4},
      {"SummaryGroup5", "TkxDataSummaryGroup", 2},
      {"SummaryGroup9_Link0", "TkxDataSummaryGroupItemLink", -1},
      {"SummaryGroupX_Item0", "TkxDataGroupSummaryItem", -1},
      {"Other", "TkxDataGroupSummaryItem", -1},
      {"View1Item", "TkxCustomGridTableItem", 5},
  };
  for (const Case& k : cases) {
    // All six counts are taken before the call, so an object that landed in the wrong list shows
    // up as well as one that is missing.
    int before[6];
    for (int i = 0; i < 6; ++i) before[i] = count(i);
    TObject* made = view->CreateStoredChild(k.name, k.className);
    EXPECT_EQ(made != nullptr, k.grows != -1) << k.name;
    // The comparison adds 1 for the list that should grow and 0 for the others; with -1 it adds 0
    // throughout.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(count(i), before[i] + (i == k.grows)) << k.name << i;
  }
  // An item made from a stored child takes the child's name.
  EXPECT_EQ(view->GetItem(view->GetItemCount() - 1)->Name(), "View1Item");
}

TEST_F(GridCustomViewStorageTest, RestoringDefaultsRestoresTheItems) {
  Fill({"Name"}, 1, [](int, int) { return AnsiString("v"); });
  TkxCustomGridTableItem* item = view->GetItem(0);
  // Makes sure that the caption was really changed beforehand, or the last check would say nothing
  // about the restoring.
  ASSERT_EQ(item->Caption(), "Name");
  view->RestoreDefaults();
  // Checks that the caption given is gone, without fixing the text that the item shows by default.
  EXPECT_NE(item->Caption(), "Name");
}

}  // namespace grid_custom_view_rules_tests
