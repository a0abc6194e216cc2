// Records, the table view data, the record changes in the grid's queue, the
// grid data controller with its two interfaces, and the item binding: over a
// small table view whose records, view data and editing controller are test
// classes (the concrete rows come with the table view itself).
#include "kxGridCustomTableView.h"

#include <gtest/gtest.h>

#include "../editors/FreedMemoryPoison.h"
#include "GridFixture.h"
#include "StartupTable.h"
#include "kxCheckBox.h"
#include "kxCurrencyEdit.h"
#include "kxDateEdit.h"
#include "kxEditRegisteredItems.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_record_tests {

// One count for the whole process, raised by the record constructor and lowered by the destructor.
// Tests compare it with a figure read beforehand and never with a fixed number, since other
// records may be alive at that moment.
int& LiveRecords() {
  static int live = 0;
  return live;
}

// A record whose kind is set by the test: a data row has cells, a group
// row has none and keeps the key press after an expansion key.
class TTestRecord : public TkxCustomGridRecord {
  KL_CLASS(TTestRecord, TkxCustomGridRecord)
 public:
  TTestRecord(TkxCustomGridTableViewData* AViewData, const TkxRowInfo& AInfo, int AIndex)
      : TkxCustomGridRecord(AViewData, AInfo, AIndex) {
    ++LiveRecords();
  }
  ~TTestRecord() override { --LiveRecords(); }
  // The flag changes together with the log entry, so a key test sees both the request and whether
  // it was recursive: the star key on a collapsed group leaves "expand recurse", the plus key just
  // "expand".
  void DoCollapse(bool ARecurse) override {
    expanded = false;
    GridLog().push_back(ARecurse ? "collapse recurse" : "collapse");
  }
  void DoExpand(bool ARecurse) override {
    expanded = true;
    GridLog().push_back(ARecurse ? "expand recurse" : "expand");
  }
  // Only a group row lets the character that follows an expansion key through. For a data row the
  // same character is swallowed, or it would open the editor with a plus sign in it.
  bool KeepsKeyPressAfterKey() override { return group; }
  bool GetExpandable() override { return expandable; }
  bool GetExpanded() override { return expanded; }
  bool GetHasCells() override { return !group; }
  bool GetIsData() override { return !group; }
  // There is no view info class because these tests never lay records out; they work on records
  // and keys alone.
  TClass GetViewInfoClass() override { return nullptr; }

  bool group = false;
  bool expandable = false;
  bool expanded = false;
};

// Both record classes are TTestRecord, so LiveRecords counts ordinary rows and the new item record
// alike. Changing hasNewItemRecord does nothing by itself: the view data reads it in
// CheckNewItemRecord and when it rebuilds after a data change.
class TTestViewData : public TkxCustomGridTableViewData {
  KL_CLASS(TTestViewData, TkxCustomGridTableViewData)
 public:
  using TkxCustomGridTableViewData::TkxCustomGridTableViewData;
  TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo&) override {
    return &TTestRecord::StaticClass();
  }
  TkxCustomGridRecordClass GetNewItemRecordClass() override { return &TTestRecord::StaticClass(); }
  bool HasNewItemRecord() override { return hasNewItemRecord; }
  bool hasNewItemRecord = false;
};

// Logs what the records ask of it instead of showing an editor.
class TTestEditingController : public TkxGridEditingController {
  KL_CLASS(TTestEditingController, TkxGridEditingController)
 public:
  using TkxGridEditingController::TkxGridEditingController;
  // A null item stands for the focused one and has to be resolved before its caption is read. The
  // entry is written before refuse is looked at, so a refused request still shows in the log. A
  // key is appended after a space: 'k' on Name gives "show Name k", and key 0 adds nothing.
  void ShowEdit(TkxCustomGridTableItem* AItem, char AKey) override {
    if (!AItem) AItem = Controller()->FocusedItem();
    GridLog().push_back("show " + AItem->Caption() + (AKey ? std::string(" ") + AKey : ""));
    if (!refuse) TkxGridEditingController::ShowEdit(AItem, AKey);
  }
  void UpdateValue() override { GridLog().push_back("update value"); }
  bool refuse = false;
};

class TTestTableController : public TkxCustomGridTableController {
  KL_CLASS(TTestTableController, TkxCustomGridTableController)
 public:
  using TkxCustomGridTableController::TkxCustomGridTableController;
  // This override is what makes the static_cast of EditingController() to TTestEditingController
  // valid in the tests that set refuse.
  TkxGridEditingController* CreateEditingController() override {
    return Create<TTestEditingController>(this);
  }
  bool IsRecordsScrollHorizontal() override { return false; }
  void MakeItemVisible(TkxCustomGridTableItem*) override {}
};

// No records are laid out here: an item may edit whenever it may take the
// focus. No editor opens either (the grid has no focused site), so the
// records' requests show in the log and their keys pass on.
class TTestItem : public TkxCustomGridTableItem {
  KL_CLASS(TTestItem, TkxCustomGridTableItem)
 public:
  using TkxCustomGridTableItem::TkxCustomGridTableItem;
  bool CanEdit() override { return CanFocus(); }
};

class TTestTableView : public TkxCustomGridTableView {
  KL_CLASS(TTestTableView, TkxCustomGridTableView)
 public:
  using TkxCustomGridTableView::TkxCustomGridTableView;
  TClass GetItemClass() override { return &TTestItem::StaticClass(); }
  // Returning true means the text has been supplied here and the usual lookup is skipped. With
  // hookedItem at -1 no item index matches, so the hook is off until a test names an item.
  bool DoGetDisplayText(int ARecordIndex, int AItemIndex, AnsiString& AText) override {
    if (AItemIndex != hookedItem) return false;
    AText = "hook " + std::to_string(ARecordIndex);
    return true;
  }
  int hookedItem = -1;

 protected:
  TkxGridViewHandlerClass GetControllerClass() override {
    return &TTestTableController::StaticClass();
  }
  TkxGridViewHandlerClass GetViewDataClass() override { return &TTestViewData::StaticClass(); }
};

// Event handlers of the tests, as closures.
class THandlers : public TObject {
  KL_CLASS(THandlers, TObject)
 public:
  // There is one slot for each kind of event, shared by all items of a test. Setting a second
  // display text closure also changes what an item hooked up earlier will call.
  std::function<void(TkxCustomGridTableItem*, TkxCustomGridRecord*, AnsiString&)> displayText;
  std::function<void(TkxCustomGridTableItem*, const Variant&, AnsiString&)> filterText;
  std::function<void(TkxCustomGridTableView*, TkxCustomGridRecord*, bool&)> canSelect;
  // The closure must be set before the event is assigned, because calling an empty std::function
  // throws. The fixture's setters and the selection test keep that order.
  void DisplayText(TkxCustomGridTableItem* S, TkxCustomGridRecord* R, AnsiString& T) {
    displayText(S, R, T);
  }
  void FilterText(TkxCustomGridTableItem* S, const Variant& V, AnsiString& T) {
    filterText(S, V, T);
  }
  void CanSelect(TkxCustomGridTableView* S, TkxCustomGridRecord* R, bool& A) { canSelect(S, R, A); }
};

// Changes that log their run under a tag; the queue's rules are their bases'.
#define KL_LOGGING_CHANGE(Name, Base)                                    \
  class Name : public Base {                                             \
    KL_CLASS(Name, Base)                                                 \
   public:                                                               \
    template <class... Args>                                             \
    Name(const char* ATag, Args... AArgs) : Base(AArgs...), tag(ATag) {} \
    void ExecuteChange() override { GridLog().push_back(tag); }          \
    bool CanBeQueued() override { return true; }                         \
    const char* tag;                                                     \
  };

// One logging class for each kind of change the queue tells apart. Executing one only records its
// tag, so the log after EndUpdate shows which changes survived merging and dropping, and in what
// order they ran.
KL_LOGGING_CHANGE(TLogRecord, TkxGridRecordChange)
KL_LOGGING_CHANGE(TLogLayout, TkxGridLayoutChange)
KL_LOGGING_CHANGE(TLogSize, TkxGridSizeChange)
KL_LOGGING_CHANGE(TLogData, TkxGridDataChange)

class GridRecordTest : public GridTest {
 protected:
  // The order matters: the view needs the grid, the data controller comes from the view, and the
  // items with their value types must exist before the values are stored by item index.
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
    view = MakeTableView("View1");
    AddLevel(grid->RootLevel(), "Level1", view);
    for (const char* caption : {"Name", "Login", "Url"}) view->CreateItem()->SetCaption(caption);
    dc = static_cast<TkxGridDataController*>(view->DataController());
    for (int i = 0; i < 3; ++i)
      view->Items(i)->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    dc->SetRecordCount(10);
    // All three cells of a row hold the same text, made from the row number modulo 3: row 4 gives
    // "v1", row 5 "v2" and row 9 "v0". Ten rows therefore hold just three distinct values, which
    // the filter tests rely on.
    for (int r = 0; r < 10; ++r)
      for (int i = 0; i < 3; ++i) dc->SetValue(r, i, AnsiString("v") + std::to_string(r % 3));
    data = static_cast<TTestViewData*>(view->TableViewData());
    controller = view->TableController();
    handlers = Create<THandlers>();
    // Throws away whatever building the view has logged, so that a test compares only its own
    // entries.
    TakeGridLog();
  }
  void TearDown() override {
    // The fixture made the handler object, so the fixture frees it; the grid and its view are left
    // to the base class.
    handlers->Free();
    GridTest::TearDown();
  }
  // The closure goes into the shared handler object and the item's event then points at that
  // object. Merely having a handler already changes some answers, such as sorting by display text,
  // even when the closure does nothing.
  void SetDisplayText(TkxCustomGridTableItem* AItem, decltype(THandlers::displayText) AHandler) {
    handlers->displayText = AHandler;
    AItem->OnGetDisplayText = TkxGridGetDisplayTextEvent(handlers, &THandlers::DisplayText);
  }
  void SetFilterText(TkxCustomGridTableItem* AItem, decltype(THandlers::filterText) AHandler) {
    handlers->filterText = AHandler;
    AItem->OnGetFilterDisplayText =
        TkxGridGetFilterDisplayTextEvent(handlers, &THandlers::FilterText);
  }

  TTestTableView* MakeTableView(const AnsiString& AName) {
    auto* v = static_cast<TTestTableView*>(TTestTableView::StaticClass().CreateForControl(grid));
    v->SetName(AName);
    return v;
  }
  // The record is made directly and not through Records(), so the view data does not hold it and
  // the caller must free it. Its flags are set after construction, which lets one class play
  // group, data, expanded and collapsed rows.
  TTestRecord* MakeRecord(bool AGroup, bool AExpandable, bool AExpanded) {
    TkxRowInfo info;
    info.RecordIndex = 0;
    auto* r = Create<TTestRecord>(data, info, 0);
    r->group = AGroup;
    r->expandable = AExpandable;
    r->expanded = AExpanded;
    return r;
  }

 public:
  // Only handlers is owned by the fixture. The data controller, view data and table controller
  // belong to the view and are kept here just to save the lookups and casts in every test.
  TkxGrid* grid = nullptr;
  TTestTableView* view = nullptr;
  TkxGridDataController* dc = nullptr;
  TTestViewData* data = nullptr;
  TkxCustomGridTableController* controller = nullptr;
  THandlers* handlers = nullptr;
};

// Records are made lazily: knowing the row count creates nothing, and asking for row 5 creates
// that one record. A second request must return the same object, because callers compare records
// by pointer.
TEST_F(GridRecordTest, RecordsAreMadeOnFirstAccessOnly) {
  ASSERT_EQ(data->RecordCount(), 10);
  int before = LiveRecords();
  TkxCustomGridRecord* fifth = data->Records(5);
  EXPECT_EQ(LiveRecords(), before + 1);
  // IsRecordCreated only looks and does not create, otherwise this loop would fill every row and
  // the count check below would fail.
  for (int i = 0; i < data->RecordCount(); ++i) EXPECT_EQ(data->IsRecordCreated(i), i == 5) << i;
  EXPECT_EQ(data->Records(5), fifth);
  EXPECT_EQ(LiveRecords(), before + 1);
  EXPECT_EQ(fifth->Index(), 5);
  EXPECT_EQ(fifth->RecordIndex(), 5);
  EXPECT_EQ(fifth->Level(), 0);
  // Both ends just outside the range, -1 and 10, answer null instead of failing. The lookup by
  // record index does the same for 10.
  EXPECT_EQ(data->GetRecordByIndex(-1), nullptr);
  EXPECT_EQ(data->GetRecordByIndex(data->RecordCount()), nullptr);
  EXPECT_EQ(data->GetRecordByRecordIndex(7), data->Records(7));
  EXPECT_EQ(data->GetRecordByRecordIndex(10), nullptr);
}

// Exactly the two records that had been created are freed, hence before - 2. Any record pointer
// taken before a data change is dangling after it and must be fetched again.
TEST_F(GridRecordTest, ADataChangeFreesTheRecordsAndSetsTheNewCount) {
  data->Records(2);
  data->Records(8);
  int before = LiveRecords();
  dc->SetRecordCount(4);
  EXPECT_EQ(data->RecordCount(), 4);
  EXPECT_EQ(LiveRecords(), before - 2);
  // The four remaining rows start without records even where one existed before, as for row 2;
  // they come back on the next access.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(data->IsRecordCreated(i)) << i;
  dc->SetRecordCount(6);
  EXPECT_EQ(data->RecordCount(), 6);
}

TEST_F(GridRecordTest, TheNewItemRecordLivesExactlyWhileTheViewHasOne) {
  EXPECT_EQ(data->NewItemRecord(), nullptr);
  // The flag is only the view's answer; the record appears once CheckNewItemRecord compares that
  // answer with what exists.
  data->hasNewItemRecord = true;
  data->CheckNewItemRecord();
  TkxCustomGridRecord* record = data->NewItemRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->IsNewItemRecord());
  // The new item record is outside the numbered rows, so its index is -1, yet it has a real record
  // index in the data controller and can be found by it.
  EXPECT_EQ(record->Index(), -1);
  EXPECT_EQ(record->RecordIndex(), dc->GetNewItemRecordIndex());
  EXPECT_EQ(data->GetRecordByRecordIndex(dc->GetNewItemRecordIndex()), record);
  EXPECT_TRUE(record->GetFullyVisible());
  // A data change makes it anew while the view has one.
  int before = LiveRecords();
  // The old record is freed and a new one made, so the live count stays equal although the object
  // is another one. The pointer in record must not be used from here on.
  dc->SetRecordCount(3);
  ASSERT_NE(data->NewItemRecord(), nullptr);
  EXPECT_EQ(LiveRecords(), before);
  // The reverse step also needs CheckNewItemRecord, which frees the record, and the later data
  // change must not bring it back.
  data->hasNewItemRecord = false;
  data->CheckNewItemRecord();
  EXPECT_EQ(data->NewItemRecord(), nullptr);
  EXPECT_EQ(LiveRecords(), before - 1);
  dc->SetRecordCount(5);
  EXPECT_EQ(data->NewItemRecord(), nullptr);
}

TEST_F(GridRecordTest, RecordQueries) {
  TkxCustomGridRecord* first = data->Records(0);
  TkxCustomGridRecord* last = data->Records(9);
  EXPECT_TRUE(first->GetIsFirst());
  EXPECT_FALSE(first->GetIsLast());
  EXPECT_TRUE(last->GetIsLast());
  EXPECT_TRUE(first->IsValid());
  EXPECT_EQ(first->GetValueCount(), 3);
  // Row 4 holds "v1", as 4 % 3 is 1. The display text below is taken from row 5, where 5 % 3 gives
  // "v2".
  EXPECT_EQ(VarToStr(data->Records(4)->GetValue(1)), "v1");
  AnsiString text;
  data->Records(5)->GetDisplayText(2, text);
  EXPECT_EQ(text, "v2");
  // The handler receives the text already worked out and edits it in place, so "v2" in row 5
  // becomes "v2@5" and is not replaced.
  SetDisplayText(view->Items(2), [](TkxCustomGridTableItem*, TkxCustomGridRecord* r,
                                    AnsiString& t) { t += "@" + std::to_string(r->Index()); });
  data->Records(5)->GetDisplayText(2, text);
  EXPECT_EQ(text, "v2@5");
  // Focus goes through the controller and the data controller.
  data->Records(3)->SetFocused(true);
  EXPECT_EQ(dc->GetFocusedRowIndex(), 3);
  EXPECT_TRUE(data->Records(3)->IsFocused());
  EXPECT_EQ(controller->FocusedRecord(), data->Records(3));
  // Taking the focus away from the focused record leaves no focused record at all; it does not
  // pass to a neighbour.
  data->Records(3)->SetFocused(false);
  EXPECT_EQ(controller->FocusedRecord(), nullptr);
  // Selecting one of several rows needs multi-selection.
  data->Records(6)->SetSelected(true);
  EXPECT_FALSE(data->Records(6)->GetSelected());
  dc->SetMultiSelect(true);
  data->Records(6)->SetSelected(true);
  EXPECT_TRUE(data->Records(6)->GetSelected());
}

TEST_F(GridRecordTest, ParentRecordIsTheNearestLowerLevelBefore) {
  // Builds a record with a chosen level that stands outside the view data's list, since the rows
  // read from the data controller here are all at level 0.
  auto make = [this](int AIndex, int ALevel) {
    TkxRowInfo info;
    info.Level = ALevel;
    info.RecordIndex = AIndex;
    return Create<TTestRecord>(data, info, AIndex);
  };
  // A level-0 record of a top view has no parent.
  EXPECT_EQ(data->Records(0)->GetParentRecord(), nullptr);
  // From index 4 the search goes backwards and stops at the first record whose level is below 2.
  // That is row 3 at level 0: the parent need not be exactly one level up.
  TTestRecord* deep = make(4, 2);
  // Rows 0..3 read from the data controller are all at level 0.
  EXPECT_EQ(deep->GetParentRecord(), data->Records(3));
  deep->Free();
}

// Each row gives the state of a record, a key, and what must remain. A keyAfter of 0 means the
// record consumed the key; the unchanged code means it is passed on, even if an editor was asked
// for, because consuming depends on the editor really opening.
TEST_F(GridRecordTest, RecordKeys) {
  TkxCustomGridTableItem* name = view->Items(0);
  struct Case {
    const char* what;
    WORD key;
    TShiftState shift;
    bool group, expandable, expanded, focusedItem;
    WORD keyAfter;
    std::vector<std::string> log;
  } cases[] = {
      {"Right on an expanded record", VK_RIGHT, {}, false, true, true, true, VK_RIGHT, {}},
      {"Left on a collapsed record", VK_LEFT, {}, false, true, false, true, VK_LEFT, {}},
      {"Right on a collapsed record", VK_RIGHT, {}, true, true, false, true, 0, {"expand"}},
      {"Left on an expanded record", VK_LEFT, {}, true, true, true, true, 0, {"collapse"}},
      {"Right on a record that cannot expand",
       VK_RIGHT,
       {},
       false,
       false,
       false,
       true,
       VK_RIGHT,
       {}},
      // Asked for, but no editor opens here (see TTestItem): the key passes on.
      {"Enter on a row with cells",
       VK_RETURN,
       {},
       false,
       false,
       false,
       true,
       VK_RETURN,
       {"show Name"}},
      {"F2 on a row with cells", VK_F2, {}, false, false, false, true, VK_F2, {"show Name"}},
      {"Shift+Enter too",
       VK_RETURN,
       {ssShift},
       false,
       false,
       false,
       true,
       VK_RETURN,
       {"show Name"}},
      {"Ctrl+Enter not", VK_RETURN, {ssCtrl}, false, false, false, true, VK_RETURN, {}},
      {"Shift+F2 not", VK_F2, {ssShift}, false, false, false, true, VK_F2, {}},
      {"Enter without a focused item", VK_RETURN, {}, false, false, false, false, VK_RETURN, {}},
      {"Enter on a group row", VK_RETURN, {}, true, true, false, true, VK_RETURN, {}},
      {"the input-method key edits but passes on",
       VK_PROCESSKEY,
       {},
       false,
       false,
       false,
       true,
       VK_PROCESSKEY,
       {"show Name"}},
      {"numpad plus expands", VK_ADD, {}, true, true, false, true, 0, {"expand"}},
      {"numpad star expands all", VK_MULTIPLY, {}, true, true, false, true, 0, {"expand recurse"}},
      {"numpad minus collapses", VK_SUBTRACT, {}, true, true, true, true, 0, {"collapse"}},
      {"numpad plus on a record that cannot expand",
       VK_ADD,
       {},
       false,
       false,
       false,
       true,
       VK_ADD,
       {}},
  };
  for (const Case& c : cases) {
    // Focus and editing are reset for every case so that none inherits an editing state from the
    // one before. The log is compared whole, so an entry made by these two calls would fail the
    // case as well.
    controller->SetFocusedItem(c.focusedItem ? name : nullptr);
    controller->EditingController()->HideEdit(false);
    TTestRecord* record = MakeRecord(c.group, c.expandable, c.expanded);
    WORD key = c.key;
    // The key is passed by reference and set to 0 by the record when it is used up, hence the
    // local copy of the table's value.
    record->KeyDown(key, c.shift);
    EXPECT_EQ(key, c.keyAfter) << c.what;
    EXPECT_EQ(TakeGridLog(), c.log) << c.what;
    record->Free();
  }
}

TEST_F(GridRecordTest, EnterStaysUnconsumedWhenTheEditorDoesNotOpen) {
  controller->SetFocusedItem(view->Items(1));
  // With refuse set, the request is logged but the base class is never reached. Enter must then
  // stay available, so that a row whose editor will not open does not silently swallow it.
  static_cast<TTestEditingController*>(controller->EditingController())->refuse = true;
  TTestRecord* record = MakeRecord(false, false, false);
  WORD key = VK_RETURN;
  record->KeyDown(key, {});
  EXPECT_EQ(key, VK_RETURN);
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"show Login"});
  record->Free();
}

// A character that asks for the editor is taken at once and becomes 0, unlike Enter or F2 in
// KeyDown, which stay when no editor opens. The character itself is handed to ShowEdit and appears
// in the log after a space, so a typed space leaves two.
TEST_F(GridRecordTest, TypedCharacters) {
  struct Case {
    const char* what;
    char ch;
    bool group, focusedItem;
    char after;
    std::vector<std::string> log;
  } cases[] = {
      {"a letter on a data row opens the editor with it", 'k', false, true, 0, {"show Name k"}},
      {"a space too", ' ', false, true, 0, {"show Name  "}},
      {"Backspace too", 8, false, true, 0, {"show Name \b"}},
      {"Ctrl+V too", 22, false, true, 0, {"show Name \x16"}},
      {"a letter on a group row does nothing", 'k', true, true, 'k', {}},
      {"a letter without a focused item does nothing", 'k', false, false, 'k', {}},
      {"Enter's character does nothing", 13, false, true, 13, {}},
  };
  for (const Case& c : cases) {
    controller->SetFocusedItem(c.focusedItem ? view->Items(0) : nullptr);
    TakeGridLog();  // leaving the previous case's editor posts its value
    TTestRecord* record = MakeRecord(c.group, false, false);
    char ch = c.ch;
    record->KeyPress(ch);
    EXPECT_EQ(ch, c.after) << c.what;
    EXPECT_EQ(TakeGridLog(), c.log) << c.what;
    record->Free();
  }
}

// A numpad key arrives twice, first as a key and then as a character. KeyDown uses the key to
// expand and, on a data row, also marks the coming '+' to be dropped; a group row keeps it.
TEST_F(GridRecordTest, ANumpadKeyEatsItsCharacterUnlessTheRecordKeepsIt) {
  controller->SetFocusedItem(view->Items(0));
  for (bool group : {true, false}) {
    TTestRecord* record = MakeRecord(group, true, false);
    WORD key = VK_ADD;
    record->KeyDown(key, {});
    EXPECT_EQ(key, 0);
    char ch = '+';
    record->KeyPress(ch);
    if (group) {
      // Delivered: a group row has no cells, so nothing takes it either.
      EXPECT_EQ(ch, '+');
      EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"expand"});
    } else {
      // The '+' is gone and the log holds the expansion alone, so no editor was asked for with it.
      EXPECT_EQ(ch, 0);
      EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"expand"});
      // Only the one character is eaten.
      ch = 'x';
      // The mark lasts for one character. The next one, 'x', is also set to 0, but this time
      // because the editor request took it, as the log entry shows.
      record->KeyPress(ch);
      EXPECT_EQ(ch, 0);
      EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"show Name x"});
    }
    record->Free();
  }
}

// The controller does not handle F2 itself: it passes the key to the focused record, which asks
// for the editor of the focused item, Url. Both a focused record and a focused item are therefore
// set first.
TEST_F(GridRecordTest, TheControllerHandsKeysToTheFocusedRecord) {
  controller->SetFocusedItem(view->Items(2));
  data->Records(4)->SetFocused(true);
  WORD key = VK_F2;
  controller->KeyDown(key, {});
  // No editor opens here (see TTestItem): the request is all there is.
  EXPECT_EQ(key, VK_F2);
  EXPECT_FALSE(view->Items(2)->Editing());
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"show Url"});
}

TEST_F(GridRecordTest, ControllerBaseAnswers) {
  for (int key : {VK_TAB, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN, VK_INSERT})
    EXPECT_TRUE(controller->IsKeyForController(key)) << key;
  for (WORD key : {WORD(VK_LEFT), WORD(VK_RIGHT), WORD(VK_RETURN), WORD(VK_HOME), WORD(65)})
    EXPECT_FALSE(controller->IsKeyForController(key)) << key;
  // Space and Page Down change the selection with the last argument false, while the Down arrow
  // does so only when it is true.
  EXPECT_TRUE(controller->KeyChangesSelection(VK_SPACE, {}, false));
  EXPECT_TRUE(controller->KeyChangesSelection(VK_NEXT, {}, false));
  EXPECT_FALSE(controller->KeyChangesSelection(VK_DOWN, {}, false));
  EXPECT_TRUE(controller->KeyChangesSelection(VK_DOWN, {}, true));
  // Next items over the visible ones, with and without cycling.
  view->Items(1)->SetVisible(false);
  struct Case {
    int from;
    bool forward, cycle;
    int found;
    bool cycled;
  } cases[] = {{0, true, false, 1, false}, {1, true, false, -1, false},
               {1, true, true, 0, true},   {0, false, false, -1, false},
               {0, false, true, 1, true},  {-1, true, false, 0, false}};
  for (const Case& c : cases) {
    // Starts with the opposite of the expected answer, so a call that forgot to write cycled would
    // fail.
    bool cycled = !c.cycled;
    EXPECT_EQ(controller->FindNextItem(c.from, c.forward, c.cycle, cycled), c.found) << c.from;
    EXPECT_EQ(cycled, c.cycled) << c.from;
  }
  // Selected records are those of the selected rows.
  dc->SetMultiSelect(true);
  data->Records(2)->SetSelected(true);
  data->Records(7)->SetSelected(true);
  ASSERT_EQ(controller->SelectedRecordCount(), 2);
  EXPECT_EQ(controller->SelectedRecords(0), data->Records(2));
  EXPECT_EQ(controller->SelectedRecords(1), data->Records(7));
}

TEST_F(GridRecordTest, EditingControllerBase) {
  TkxGridEditingController* editing = controller->EditingController();
  EXPECT_TRUE(editing->CanRemoveEditFocus());
  EXPECT_TRUE(editing->CanHideEditOnExit());
  // Without a focused grid no editor opens: the item asked for does not stay
  // the editing item (the editing tests show the takeover with editors).
  view->Items(0)->SetEditing(true);
  EXPECT_FALSE(view->Items(0)->Editing());
  view->Items(2)->SetEditing(true);
  EXPECT_FALSE(view->Items(2)->Editing());
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"show Name", "show Url"}));
  EXPECT_FALSE(editing->PrepareEdit(nullptr, false));
  controller->SetFocusedItem(view->Items(1));
  data->Records(1)->SetFocused(true);
  // Moving the focus may log entries of its own; they are dropped here so that the last check
  // covers only the calls below.
  TakeGridLog();
  EXPECT_FALSE(editing->IsEditing());
  WORD key = 'A';
  // With no item given and no editor open the key is left alone, and HideEdit afterwards has
  // nothing to close. Neither may log anything, which the empty log at the end confirms.
  editing->EditAfterKeyDown(nullptr, key, {});
  EXPECT_EQ(key, 'A');
  editing->HideEdit(false);
  EXPECT_FALSE(editing->IsEditing());
  EXPECT_TRUE(TakeGridLog().empty());
}

// Each case queues changes inside one update and lists the tags that may run. A wider change of
// the same view makes an earlier record change pointless, but a record change queued after it
// still runs, and changes of another view do not count.
TEST_F(GridRecordTest, QueueTable) {
  TkxGrid* g = grid;
  TTestTableView* other = MakeTableView("View2");
  AddLevel(grid->RootLevel(), "Level2", other);
  TkxCustomGridTableItem* name = view->Items(0);
  TkxCustomGridTableItem* login = view->Items(1);
  TkxCustomGridRecord* record = data->Records(2);
  using Make = std::function<TkxCustomGridChange*()>;
  auto rec = [&](const char* tag, TkxCustomGridTableItem* item) -> Make {
    // Returns a maker and not a change, so each change is created only when its case queues it. A
    // null item stands for the whole record, which is why it does not merge with a change for one
    // item.
    return [=, this] { return Create<TLogRecord>(tag, view, item, 2, record); };
  };
  struct Case {
    const char* what;
    std::vector<Make> changes;
    std::vector<std::string> ran;
  } cases[] = {
      {"a size change of the view drops the record change",
       {rec("r", name), [&] { return Create<TLogSize>("s", view, false, false); }},
       {"s"}},
      {"so does a layout change",
       {rec("r", name), [&] { return Create<TLogLayout>("l", view); }},
       {"l"}},
      {"and a data change", {rec("r", name), [&] { return Create<TLogData>("d", view); }}, {"d"}},
      {"a size change of another view does not",
       {rec("r", name), [&] { return Create<TLogSize>("s", other, false, false); }},
       {"r", "s"}},
      {"a size change before the record change does not",
       {[&] { return Create<TLogSize>("s", view, false, false); }, rec("r", name)},
       {"s", "r"}},
      {"two of one record and item merge", {rec("r1", name), rec("r2", name)}, {"r1"}},
      {"two of different items both run", {rec("r1", name), rec("r2", login)}, {"r1", "r2"}},
      {"the whole record and one item both run",
       {rec("r1", nullptr), rec("r2", name)},
       {"r1", "r2"}},
  };
  for (const Case& c : cases) {
    g->BeginUpdate();
    // Between BeginUpdate and EndUpdate the changes wait in the queue, where merging happens. Of
    // two equal record changes the first is kept: "r1" runs and "r2" is dropped. The test frees
    // none of them after handing them over.
    for (const Make& make : c.changes) g->AddChange(make());
    g->EndUpdate();
    EXPECT_EQ(TakeGridLog(), c.ran) << c.what;
  }
}

TEST_F(GridRecordTest, AQueuedRepaintOfARecordGoneWithADataChangeIsHarmless) {
  grid->BeginUpdate();
  // The queued repaint refers to record 5 by pointer. Once the count drops to 3 that record is
  // freed, so EndUpdate must empty the queue without touching it.
  data->Records(5)->Invalidate(view->Items(0));
  EXPECT_EQ(grid->QueuedChangeCount(), 1);
  // The data change runs at once and frees the record the repaint names.
  dc->SetRecordCount(3);
  grid->EndUpdate();
  EXPECT_EQ(grid->QueuedChangeCount(), 0);
  EXPECT_EQ(data->RecordCount(), 3);
}

TEST_F(GridRecordTest, DataControllerAnswersForTheView) {
  auto* item = view->Items(1);
  EXPECT_EQ(dc->GetItemID(item), item->ID());
  EXPECT_NE(dc->GetItemID(view->Items(0)), dc->GetItemID(item));
  // An object that is not an item, here the view itself, gets the ID -1 and causes no failure.
  EXPECT_EQ(dc->GetItemID(view), -1);
  EXPECT_EQ(dc->GetItemDisplayName(1), "Login");
  EXPECT_EQ(dc->GetItem(2), view->Items(2));
  EXPECT_EQ(dc->GetItemValueSource(0), 0);
  EXPECT_EQ(dc->GetDefaultActiveRelationIndex(), -1);
  EXPECT_FALSE(dc->GetItemSortByDisplayText(0, true));
  // The handler is empty on purpose: its presence alone makes item 0 sort by display text, since
  // the shown text may then differ from the value. Item 1 has no handler and keeps sorting by
  // value.
  SetDisplayText(view->Items(0), [](TkxCustomGridTableItem*, TkxCustomGridRecord*, AnsiString&) {});
  EXPECT_TRUE(dc->GetItemSortByDisplayText(0, false));
  EXPECT_FALSE(dc->GetItemSortByDisplayText(1, false));
  // The view's display-text hook comes first.
  EXPECT_EQ(dc->GetDisplayText(4, 2), "v1");
  // Only item 2 is hooked, so its text in row 4 becomes "hook 4" while item 1 in the same row
  // still shows "v1".
  view->hookedItem = 2;
  EXPECT_EQ(dc->GetDisplayText(4, 2), "hook 4");
  EXPECT_EQ(dc->GetDisplayText(4, 1), "v1");
}

TEST_F(GridRecordTest, CanSelectRowAsksTheView) {
  // Without a handler every row may be selected. This first query is made before the handler
  // exists, so it does not appear in the list of asked rows.
  EXPECT_TRUE(dc->CanSelectRow(3));
  std::vector<int> asked;
  handlers->canSelect = [&](TkxCustomGridTableView* Sender, TkxCustomGridRecord* r, bool& allow) {
    EXPECT_EQ(Sender, view);
    asked.push_back(r->Index());
    allow = r->Index() != 3;
  };
  view->OnCanSelectRecord = TkxGridCanSelectRecordEvent(handlers, &THandlers::CanSelect);
  EXPECT_FALSE(dc->CanSelectRow(3));
  EXPECT_TRUE(dc->CanSelectRow(2));
  // Each query asks the handler exactly once, in the order of the calls, and passes the record of
  // the row in question.
  EXPECT_EQ(asked, (std::vector<int>{3, 2}));
}

TEST_F(GridRecordTest, FocusItemPutsTheItemIntoEditing) {
  // The item is asked into editing; no editor opens here (see TTestItem).
  bool done = true;
  dc->FocusItem(1, done);
  EXPECT_FALSE(done);
  EXPECT_FALSE(view->Items(1)->Editing());
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"show Login"});
  // Updating the data reaches the editing controller, which gets the chance to post the value
  // being edited first.
  dc->DoUpdateData();
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"update value"});
  static_cast<TTestEditingController*>(controller->EditingController())->refuse = true;
  done = true;
  dc->FocusItem(2, done);
  EXPECT_FALSE(done);
}

TEST_F(GridRecordTest, TheTwoInterfaces) {
  IkxGridDataController* grids = nullptr;
  ASSERT_TRUE(dc->GetInterface(IIDOf<IkxGridDataController>(), reinterpret_cast<void**>(&grids)));
  EXPECT_EQ(grids->GetItemDataBindingClass(), &TkxGridItemDataBinding::StaticClass());
  EXPECT_EQ(grids->GetDefaultValuesProviderClass(), &TkxGridDefaultValuesProvider::StaticClass());
  EXPECT_EQ(grids->GetScrollBarPosition(), -1);
  EXPECT_EQ(grids->GetScrollBarRecordCount(), -1);
  EXPECT_FALSE(grids->DoScroll(true));
  EXPECT_FALSE(grids->DoScrollPage(false));
  EXPECT_FALSE(grids->SetScrollBarPosition(3));
  // Navigation ends follow the focused record.
  data->Records(0)->SetFocused(true);
  EXPECT_TRUE(grids->GetNavigatorIsBof());
  EXPECT_FALSE(grids->GetNavigatorIsEof());
  data->Records(9)->SetFocused(true);
  EXPECT_FALSE(grids->GetNavigatorIsBof());
  EXPECT_TRUE(grids->GetNavigatorIsEof());
  IkxGridDataControllerOwner* owner = nullptr;
  ASSERT_TRUE(
      dc->GetInterface(IIDOf<IkxGridDataControllerOwner>(), reinterpret_cast<void**>(&owner)));
  EXPECT_EQ(owner->GetOwnerView(), view);
  // Counting references never frees the data controller.
  grids->_AddRef();
  grids->_Release();
  // One release more than was added: if the count governed the lifetime, the data controller would
  // be destroyed here and the call below would fail.
  grids->_Release();
  EXPECT_EQ(dc->GetItemDisplayName(0), "Name");
}

TEST_F(GridRecordTest, BindingDefaultsAndTheProvider) {
  TkxGridItemDataBinding* binding = view->Items(0)->DataBinding();
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(binding->ClassType(), &TkxGridItemDataBinding::StaticClass());
  EXPECT_EQ(binding->GetDefaultWidth(), 64);
  AnsiString caption = "x";
  binding->GetDefaultCaption(caption);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(binding->GetDefaultRepositoryItem(), nullptr);
  EXPECT_EQ(binding->DataController(), dc);
  EXPECT_EQ(binding->ValueTypeClass(), &TkxStringValueType::StaticClass());
  // Assign copies the value type of the other item.
  view->Items(2)->DataBinding()->SetValueTypeClass(&TkxIntegerValueType::StaticClass());
  binding->Assign(view->Items(2)->DataBinding());
  EXPECT_EQ(dc->GetItemValueTypeClass(0), &TkxIntegerValueType::StaticClass());
  IkxEditDefaultValuesProvider* provider = binding->GetDefaultValuesProviderInterface();
  // The provider looks at its item at the moment of the question: the same pointer answers false
  // now and true as soon as the item has a display text handler. Item 1 is asked last to show that
  // the answer belongs to each item.
  EXPECT_FALSE(provider->IsDisplayFormatDefined(false));
  SetDisplayText(view->Items(0), [](TkxCustomGridTableItem*, TkxCustomGridRecord*, AnsiString&) {});
  EXPECT_TRUE(provider->IsDisplayFormatDefined(false));
  EXPECT_FALSE(
      view->Items(1)->DataBinding()->GetDefaultValuesProviderInterface()->IsDisplayFormatDefined(
          false));
}

TEST_F(GridRecordTest, SetFilteredFalseRemovesOnlyThisItemsConditions) {
  TkxGridItemDataBinding* name = view->Items(0)->DataBinding();
  TkxGridItemDataBinding* login = view->Items(1)->DataBinding();
  TkxFilterCriteriaItemList* root = dc->Filter()->Root();
  name->AddFilterItem(root, foEqual, AnsiString("v0"), "", false);
  name->AddFilterItem(root, foEqual, AnsiString("v1"), "", false);
  TkxFilterCriteriaItem* kept = login->AddFilterItem(root, foEqual, AnsiString("v2"), "", false);
  EXPECT_TRUE(name->Filtered());
  EXPECT_TRUE(login->Filtered());
  EXPECT_EQ(login->FilterCriteriaItem(), kept);
  // Turning the filter on for an item that already has conditions leaves it filtered; only
  // SetFiltered(false) removes something, here both conditions of Name at once.
  name->SetFiltered(true);
  EXPECT_TRUE(name->Filtered());
  name->SetFiltered(false);
  EXPECT_FALSE(name->Filtered());
  EXPECT_TRUE(login->Filtered());
  // The Login condition is still the same object, so it was left in place and not removed and
  // built again.
  EXPECT_EQ(login->FilterCriteriaItem(), kept);
}

TEST_F(GridRecordTest, AddFilterItemTextsAndReplacing) {
  TkxCustomGridTableItem* item = view->Items(0);
  TkxGridItemDataBinding* binding = item->DataBinding();
  TkxFilterCriteriaItemList* root = dc->Filter()->Root();
  TkxFilterCriteriaItem* a = binding->AddFilterItem(root, foEqual, AnsiString("v0"), "", false);
  EXPECT_EQ(a->DisplayValue(), "v0");
  SetFilterText(item,
                [](TkxCustomGridTableItem*, const Variant&, AnsiString& t) { t = "<" + t + ">"; });
  // The filter text handler works on the text passed in, so "one" is stored as "<one>". The last
  // argument asks for replacement: the "v0" condition is removed first and the root list holds one
  // condition, not two.
  TkxFilterCriteriaItem* b = binding->AddFilterItem(root, foEqual, AnsiString("v1"), "one", true);
  EXPECT_EQ(b->DisplayValue(), "<one>");
  // Replacing removed the first condition.
  EXPECT_EQ(binding->FilterCriteriaItem(), b);
  EXPECT_EQ(root->Count(), 1);
}

TEST_F(GridRecordTest, FilterStringsAreTheDistinctValuesWithTheirTexts) {
  TkxCustomGridTableItem* item = view->Items(1);
  // Row 9 loses its "v0" for a null. "v0" remains in rows 0, 3 and 6, and the null adds no entry,
  // so three strings are still expected.
  dc->SetValue(9, 1, Null());
  SetFilterText(item, [](TkxCustomGridTableItem*, const Variant& v, AnsiString& t) {
    t = t + "=" + VarToStr(v);
  });
  auto* valueList = static_cast<TkxDataFilterValueList*>(dc->Filter()->CreateValueList());
  auto* strings = Create<TStringList>();
  // An old entry that GetFilterStrings has to clear; if it only appended, the count would be 4.
  strings->Add("stale");
  item->DataBinding()->GetFilterStrings(strings, valueList);
  ASSERT_EQ(strings->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    AnsiString v = "v" + std::to_string(i);
    EXPECT_EQ(strings->Strings(i), v + "=" + v) << i;
    // Each string carries its value list entry as its object, so a chosen text leads back to the
    // real value even when a handler has changed the text.
    auto* entry = reinterpret_cast<TkxFilterValueListEntry*>(strings->Objects(i));
    EXPECT_EQ(VarToStr(entry->Value), v) << i;
  }
  strings->Free();
  valueList->Free();
}

TEST_F(GridRecordTest, AnItemLeavingTheViewTakesItsBindingAndDataItem) {
  TkxCustomGridTableItem* login = view->Items(1);
  // Freeing the item also removes its data item, and the later ones move down: Url goes from index
  // 2 to 1. Indexes kept from before are no longer valid.
  login->Free();
  EXPECT_EQ(view->ItemCount(), 2);
  EXPECT_EQ(dc->GetItemCount(), 2);
  EXPECT_EQ(dc->GetItemDisplayName(1), "Url");
  EXPECT_EQ(VarToStr(dc->GetValue(4, 1)), "v1");
}

// Everything a grid with a table view over ten rows makes is freed with it:
// memory blocks, GDI and USER objects are back at their starting figures.
class GridRecordLeakTest : public GridTest {};

TEST_F(GridRecordLeakTest, NothingIsLeftAfterTheGridGoes) {
  // A full life of a grid in one call, so the same work can be run once to warm up and once to be
  // measured.
  auto round = [this] {
    TkxGrid* grid = MakeGrid();
    form->Show();
    auto* view = static_cast<TTestTableView*>(TTestTableView::StaticClass().CreateForControl(grid));
    view->SetName("View1");
    TkxGridLevel* level = AddLevel(grid->RootLevel(), "Level1", view);
    for (int i = 0; i < 3; ++i) view->CreateItem();
    // The integer type is set before the row numbers are stored as values in this item.
    view->Items(0)->DataBinding()->SetValueTypeClass(&TkxIntegerValueType::StaticClass());
    view->DataController()->SetRecordCount(10);
    for (int r = 0; r < 10; ++r) view->DataController()->SetValue(r, 0, r);
    TkxCustomGridTableViewData* data = view->TableViewData();
    // Creates the records of rows 0, 2, 4, 6 and 8 only, so that the view is freed with created
    // and uncreated rows side by side.
    for (int r = 0; r < 10; r += 2) data->Records(r);
    grid->Repaint();
    // Taken down from the inside out: the view leaves its level, the level leaves the grid, and
    // the grid goes last while the form is still shown.
    view->Free();
    level->Free();
    grid->Free();
    form->Hide();
  };
  round();  // what is made once per program (caches, class tables) is made now
  HANDLE process = GetCurrentProcess();
  // The starting figures are read after the warm-up round, so objects that are kept for the rest
  // of the program do not count as left over.
  DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  long blocks = LiveAllocations();
  round();
  EXPECT_EQ(LiveAllocations(), blocks);
  EXPECT_EQ(GetGuiResources(process, GR_GDIOBJECTS), gdi);
  EXPECT_EQ(GetGuiResources(process, GR_USEROBJECTS), user);
}

TEST_F(GridRecordTest, ItemsWithoutPropertiesEditWithTheDefaultEditorOfTheirValueType) {
  // The default editors are found through registrations that this unit makes at start-up, so it
  // must be initialized before the first lookup.
  TStartupTable units({kxEditDataRegisteredItemsUnit});
  units.Initialize();
  const std::pair<TkxValueTypeClass, TClass> cases[] = {
      {&TkxBooleanValueType::StaticClass(), &TkxCheckBoxProperties::StaticClass()},
      {&TkxCurrencyValueType::StaticClass(), &TkxCurrencyEditProperties::StaticClass()},
      {&TkxDateTimeValueType::StaticClass(), &TkxDateEditProperties::StaticClass()},
      {&TkxIntegerValueType::StaticClass(), &TkxTextEditProperties::StaticClass()},
  };
  TkxCustomGridTableItem* item = view->Items(0);
  for (const auto& [valueType, propertiesClass] : cases) {
    SCOPED_TRACE(valueType->ClassName());
    // The same item is given each type in turn, so every pass also shows that the default editor
    // follows a change of value type and is not kept from the previous one.
    item->DataBinding()->SetValueTypeClass(valueType);
    TkxEditRepositoryItem* expected =
        GetEditDataRegisteredRepositoryItems()->GetItemByValueType(valueType);
    EXPECT_EQ(item->DataBinding()->GetDefaultRepositoryItem(), expected);
    ASSERT_NE(item->EffectiveProperties(), nullptr);
    EXPECT_EQ(item->EffectiveProperties()->ClassType(), propertiesClass);
  }
}

}  // namespace grid_record_tests
