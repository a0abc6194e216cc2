/*
 * Tests the lookup edit, its properties and its lookup data against a small list held in memory,
 * without a data set or a real grid. The test properties own the list controller and its columns
 * and answer the base class's questions about them; the edit reaches them through its properties
 * class, and its lookup data searches, filters, moves and opens the list through them. Most tests
 * start from five rows of two texts, where the key of a row is its record index. Several tests
 * check that the locks taken by an operation are released. A list window exists where a test
 * supplies one.
 */
#include <windows.h>

#include "../framework/FormsFixture.h"
#include "ExtCtrls.h"
#include "ExtTestEnvironment.h"
#include "kxComboBox.h"
#include "kxDBDataController.h"
#include "kxLookupEdit.h"
#include "kxValueTypes.h"

namespace {

// Has no data or behaviour; it gives the controller a distinct object to hold for each column.
class TTestListColumn : public TObject {
  KL_CLASS(TTestListColumn, TObject)
};

// An in-memory list controller whose items are plain objects.
class TTestListController : public TkxDataController {
  KL_CLASS(TTestListController, TkxDataController)
 public:
  using TkxDataController::TkxDataController;
  // The range check comes first, so a bad index is caught before the field list is used.
  TObject* GetItem(int AItemIndex) override {
    CheckItemRange(AItemIndex);
    return Fields()->Items(AItemIndex)->Item();
  }
};

// The smallest list the lookup base can work with: text columns in an
// in-memory controller, a key that is the record index, rows 10 pixels high.
class TTestLookupProperties : public TkxCustomLookupEditProperties {
  KL_CLASS(TTestLookupProperties, TkxCustomLookupEditProperties)
 public:
  // The controller is created without an owner, so the destructor has to free it.
  explicit TTestLookupProperties(TPersistent* AOwner) : TkxCustomLookupEditProperties(AOwner) {
    dc_ = Create<TTestListController>(nullptr);
  }
  // The order matters: the handler is removed while the controller still exists, and the
  // controller is freed before the columns whose pointers it was given.
  ~TTestLookupProperties() override {
    RemoveListDataChangedHandler();
    dc_->Free();
    for (TTestListColumn* c : columns_) c->Free();
  }
  // The handler is added here and not in the constructor, because virtual calls made while the
  // base class is being constructed would not reach the overrides below, and dc_ would still be
  // null.
  void AfterConstruction() override {
    TkxCustomLookupEditProperties::AfterConstruction();
    AddListDataChangedHandler();
  }

  // Grows the list and does not shrink it; a smaller count leaves the columns as they are. The
  // item index of a column is its position in columns_, so the third column added becomes item 2.
  void SetColumns(int ACount) {
    while (static_cast<int>(columns_.size()) < ACount) {
      columns_.push_back(Create<TTestListColumn>());
      dc_->AddItem(columns_.back());
      dc_->ChangeValueTypeClass(static_cast<int>(columns_.size()) - 1,
                                &TkxStringValueType::StaticClass());
    }
    // The stored field index has to be checked against the new number of columns.
    CheckListFieldIndex();
  }
  // Rows of one text per column.
  void Fill(const std::vector<std::vector<const char*>>& ARows) {
    // The whole fill is one update. The records are created before their values are set, and the
    // columns must already exist, since c is used as the item index. An empty argument leaves no
    // records.
    dc_->BeginUpdate();
    dc_->SetRecordCount(static_cast<int>(ARows.size()));
    for (int r = 0; r < static_cast<int>(ARows.size()); ++r)
      for (int c = 0; c < static_cast<int>(ARows[r].size()); ++c)
        dc_->SetValue(r, c, AnsiString(ARows[r][c]));
    dc_->EndUpdate();
  }

  int GetListColumnCount() override { return static_cast<int>(columns_.size()); }
  TkxCustomDataController* GetListDataController() override { return dc_; }
  int GetListHeightForRows(int ARowCount) override { return ARowCount * 10; }
  int GetListContentWidth() override { return 70; }
  // Turns a key into a text by using it as a record index. With the first column as list field,
  // key 3 gives "Blueberry"; with the second it gives "b2". A null or empty key, a missing column
  // and a key outside the records all give an empty text.
  void GetDisplayTextForKey(const Variant& AKey, AnsiString& AText) override {
    AText.clear();
    const int item = GetListFieldItemIndex();
    if (AKey.IsNull() || AKey.IsEmpty() || item == -1) return;
    const int record = static_cast<int>(AKey.AsInteger());
    if (record >= 0 && record < dc_->GetRecordCount()) AText = dc_->GetDisplayText(record, item);
  }
  // Counts the notifications, so a test can compare the number before and after a step.
  void Changed() override {
    ++changes;
    TkxCustomLookupEditProperties::Changed();
  }

  TWinControl* GetListGrid() override { return grid; }
  // Keeps the point, so a test can see which coordinates it was asked with. The rows are counted
  // after filtering: five rows cover Y from 0 to 49, two rows 0 to 19. X plays no part.
  bool IsPointOverListRow(const TPoint& APoint) override {
    lastListPoint = APoint;
    return APoint.Y >= 0 && APoint.Y < 10 * dc_->GetRowCount();
  }
  // There is no scrolling in this list, so the call is just counted.
  void MakeListFocusedRowVisible() override { ++madeVisible; }

  TTestListController* List() const { return dc_; }
  int changes = 0;
  // A stand-in list window; none unless a test gives one.
  TWinControl* grid = nullptr;
  TPoint lastListPoint{-1, -1};
  int madeVisible = 0;

 private:
  TTestListController* dc_ = nullptr;
  std::vector<TTestListColumn*> columns_;
};

class TTestLookupEdit : public TkxCustomLookupEdit {
  KL_CLASS(TTestLookupEdit, TkxCustomLookupEdit)
 public:
  using TkxCustomLookupEdit::TkxCustomLookupEdit;
  // Makes the edit create the test properties, which is what makes the cast in Props valid.
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TTestLookupProperties::StaticClass();
  }
  TTestLookupProperties* Props() { return static_cast<TTestLookupProperties*>(Properties()); }
};

// A list window that records the keys it receives.
class TKeyList : public TPanel {
  KL_CLASS(TKeyList, TPanel)
 public:
  using TPanel::TPanel;
  std::vector<WORD> keys;

 protected:
  // The key is noted before the panel handles the message, and the message is still passed on.
  // Keys pressed with Alt arrive as WM_SYSKEYDOWN and are not recorded.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_KEYDOWN) keys.push_back(static_cast<WORD>(Message.WParam));
    TPanel::WndProc(Message);
  }
};

// The order fixes the keys: Apple is 0 and Cherry 4. Two rows begin with "Ap" and two with "B", so
// a prefix can match several rows, and the second column gives each row another text to search by.
const std::vector<std::vector<const char*>> kRows = {
    {"Apple", "a1"}, {"Apricot", "a2"}, {"Banana", "b1"}, {"Blueberry", "b2"}, {"Cherry", "c1"}};

class LookupEditTest : public FormControlsTest {
 protected:
  // The columns are set before the rows, because Fill addresses them by index.
  void SetUp() override {
    FormControlsTest::SetUp();
    edit = Make<TTestLookupEdit>();
    edit->SetBounds(10, 10, 150, 24);
    edit->HandleNeeded();
    props = edit->Props();
    props->SetColumns(2);
    props->Fill(kRows);
    data = edit->LookupEditData();
  }
  TTestListController* dc() { return props->List(); }
  // The list as the edit's list shows it: the field texts of the filtered rows.
  std::vector<std::string> RowsLeft() {
    std::vector<std::string> rows;
    // A row index is not a record index once a filter is active: with the rows beginning with "b"
    // left, row 0 is record 2. The text therefore has to be read through the row's record index.
    for (int i = 0; i < dc()->GetRowCount(); ++i)
      rows.push_back(std::string(dc()->GetDisplayText(dc()->GetRowInfo(i).RecordIndex, 0).c_str()));
    return rows;
  }
  std::string Text() { return std::string(AnsiString(edit->Text()).c_str()); }

  TTestLookupEdit* edit = nullptr;
  TTestLookupProperties* props = nullptr;
  TkxCustomLookupEditLookupData* data = nullptr;
};

TEST_F(LookupEditTest, DefaultsDifferFromTheComboBox) {
  EXPECT_EQ(lsEditFixedList, props->DropDownListStyle());
  EXPECT_TRUE(props->IncrementalFiltering());
  EXPECT_TRUE(props->FixedListIncrementalSearch());
  EXPECT_FALSE(props->DropDownAutoSize());
  EXPECT_FALSE(props->DropDownSizeable());
  EXPECT_EQ(0, props->DropDownWidth());
  // A fresh edit is needed for the width, since SetUp gave its own edit a width of 150.
  EXPECT_EQ(145, Create<TkxCustomLookupEdit>(form)->Width());
  EXPECT_TRUE(Is<TkxCustomLookupEditLookupData>(edit->LookupData()));
  // The key is not the text, so hosts sort by the display text.
  EXPECT_TRUE(props->GetSupportedOperations() & esoSortingByDisplayText);
  EXPECT_EQ(0, props->GetDisplayFormatOptions());
}

// Locate changes its arguments. The text comes back in the letter case of the row found and the
// tail receives the rest of that row's text, so "BL" returns as "Bl" with the tail "ueberry".
TEST_F(LookupEditTest, LocateTable) {
  struct Case {
    TkxEditDropDownListStyle style;
    bool filtering;
    bool shown;
    // A first text typed before (nullptr: none), then the text searched.
    const char* before;
    const char* typed;
    bool found;
    const char* text;
    const char* tail;
    Variant key;
    std::vector<std::string> rows;
  };
  const std::vector<std::string> all = {"Apple", "Apricot", "Banana", "Blueberry", "Cherry"};
  const Case cases[] = {
      // Hidden list: a plain prefix search; the row's own case replaces the typed one.
      {lsEditFixedList, true, false, nullptr, "ap", true, "Ap", "ple", 0, all},
      {lsEditFixedList, true, false, nullptr, "BL", true, "Bl", "ueberry", 3, all},
      {lsEditFixedList, true, false, nullptr, "x", false, "x", "", Null(), all},
      // Shown list with filtering: the list keeps the matching rows.
      {lsEditFixedList, true, true, nullptr, "b", true, "B", "anana", 2, {"Banana", "Blueberry"}},
      {lsEditList, true, true, nullptr, "apr", true, "Apr", "icot", 1, {"Apricot"}},
      // A prefix no row has: the fixed styles keep the previous filter ...
      {lsEditFixedList, true, true, "b", "bx", false, "bx", "", 2, {"Banana", "Blueberry"}},
      {lsFixedList, true, true, "b", "bx", false, "bx", "", 2, {"Banana", "Blueberry"}},
      // ... and with no previous filter the whole list stays.
      {lsFixedList, true, true, nullptr, "x", false, "x", "", Null(), all},
      // ... the free style shows the empty list.
      {lsEditList, true, true, "b", "bx", false, "bx", "", 2, {}},
      // Shown without filtering: searched, not filtered.
      {lsEditList, false, true, nullptr, "c", true, "C", "herry", 4, all},
      // An empty text removes the filter and finds the first row.
      {lsEditFixedList, true, true, "b", "", true, "", "Apple", 0, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before ? c.before : "-") + " / " + c.typed);
    // Closing removes the filter of the case before, and the null key keeps its result from
    // passing for one found now.
    data->CloseUp();
    data->SetCurrentKey(Null());
    props->SetDropDownListStyle(c.style);
    props->SetIncrementalFiltering(c.filtering);
    if (c.shown) data->DropDown();
    ASSERT_EQ(c.shown, data->ListShown());
    AnsiString text, tail;
    // The first search leaves its own key behind. After "b" the key is 2, and the failed search
    // for "bx" does not change it, which is why those cases expect 2 and not null.
    if (c.before) {
      text = c.before;
      ASSERT_TRUE(data->Locate(text, tail, false));
    }
    text = c.typed;
    tail = "unchanged";
    EXPECT_EQ(c.found, data->Locate(text, tail, false));
    EXPECT_EQ(c.text, std::string(text.c_str()));
    // The tail is compared after a successful search only; a failed one is not held to a result
    // here.
    if (c.found) {
      EXPECT_EQ(c.tail, std::string(tail.c_str()));
    }
    // Null is compared first, so that the number is read just where a key is expected.
    EXPECT_EQ(c.key.IsNull(), data->GetCurrentKey().IsNull());
    if (!c.key.IsNull()) {
      EXPECT_EQ(c.key.AsInteger(), data->GetCurrentKey().AsInteger());
    }
    // After a failed search the focused row is not selected, even where the current key is still
    // that of the earlier match.
    EXPECT_EQ(c.found, data->IsFocusedRowSelected());
    EXPECT_EQ(c.rows, RowsLeft());
  }
  data->CloseUp();
  EXPECT_EQ(all, RowsLeft());  // closing removes the filter
}

// PrepareEditValue turns a typed text into a key, and PrepareDisplayValue turns the key back into
// the row's text. "cherry" gives 4, and 4 shows "Cherry"; a text that is no row's whole text gives
// null and shows nothing.
TEST_F(LookupEditTest, TypedTextBecomesTheKeyOrTheNullKey) {
  struct Case {
    const char* text;
    int key;  // -1: the null key
    const char* shown;
  } cases[] = {
      {"Banana", 2, "Banana"}, {"cherry", 4, "Cherry"},  // whole text, letter case ignored
      {"Ban", -1, ""},                                   // a prefix is no row
      {"Kiwi", -1, ""},        {"", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts on Apple, so an unmatched text that left the old value in place would show up as key
    // 0 and not as null.
    edit->SetEditValue(Variant(0));
    Variant value;
    edit->PrepareEditValue(Variant(AnsiString(c.text)), value, true);
    if (c.key == -1) {
      EXPECT_TRUE(value.IsNull());
    } else {
      ASSERT_FALSE(value.IsNull());
      EXPECT_EQ(c.key, value.AsInteger());
    }
    Variant display;
    props->PrepareDisplayValue(value, display, false);
    EXPECT_EQ(c.shown, std::string(VarToStr(display).c_str()));
  }
  // The current key's own text gives the current key without a search.
  data->SetCurrentKey(Variant(3));
  Variant value;
  edit->PrepareEditValue(Variant(AnsiString("Blueberry")), value, true);
  EXPECT_EQ(3, value.AsInteger());
  EXPECT_TRUE(props->IsLookupItemText("apricot"));
  EXPECT_FALSE(props->IsLookupItemText("apri"));
}

TEST_F(LookupEditTest, ListFieldIndexFollowsTheColumns) {
  // Stored beyond the columns: the search runs on the last column.
  props->SetListFieldIndex(5);
  // With two columns the last index is 1, so 5 becomes 1.
  EXPECT_EQ(1, props->ListFieldIndex());  // clamped when set
  TTestLookupEdit* other = Make<TTestLookupEdit>();
  TTestLookupProperties* p = other->Props();
  p->SetListFieldIndex(3);  // no columns yet: stays 0
  EXPECT_EQ(0, p->ListFieldIndex());
  // The value -1 says that there is no item to search; GetDisplayTextForKey relies on it as well.
  EXPECT_EQ(-1, p->GetListFieldItemIndex());
  // Without columns nothing is searched, the list is empty and the key null.
  AnsiString text = "a", tail;
  EXPECT_FALSE(other->LookupEditData()->Locate(text, tail, false));
  EXPECT_FALSE(other->LookupEditData()->LocateText("a"));
  EXPECT_TRUE(other->LookupEditData()->IsEmpty());
  EXPECT_FALSE(p->IsLookupItemText(""));
  // Starts with a number, so the null read afterwards must have been written by the call.
  Variant value = 7;
  other->PrepareEditValue(Variant(AnsiString("a")), value, true);
  EXPECT_TRUE(value.IsNull());

  props->SetListFieldIndex(1);
  // The second column is searched now: "B2" finds Blueberry's row by "b2" and takes over its
  // letter case.
  text = "B2";
  ASSERT_TRUE(data->Locate(text, tail, false));
  EXPECT_EQ("b2", std::string(text.c_str()));
  EXPECT_EQ(3, data->GetCurrentKey().AsInteger());
  const int before = props->changes;
  props->SetListFieldIndexValue(1);  // unchanged: no Changed
  EXPECT_EQ(before, props->changes);
  props->SetListFieldIndexValue(0);
  EXPECT_EQ(before + 1, props->changes);
}

// Moves from a given key and checks where the key, the focused record and the selection end up.
// Circular moves wrap at both ends, while the others stop there.
TEST_F(LookupEditTest, GoMovesThroughTheListWithWrapAround) {
  // Two rows make a page, so a page down from 1 reaches 3 and a page up from 3 reaches 1. A
  // circular page down from the last row goes to the first one, not one row further on.
  props->SetDropDownRows(2);
  struct Case {
    int from;
    TkxEditLookupDirection direction;
    bool circular;
    int to;
  } cases[] = {
      {4, eldNext, true, 0},     {4, eldPageDown, true, 0}, {0, eldPrev, true, 4},
      {0, eldPageUp, true, 4},   {4, eldNext, false, 4},    {0, eldPrev, false, 0},
      {1, eldPageDown, true, 3}, {3, eldPageUp, false, 1},  {2, eldFirst, true, 0},
      {2, eldLast, false, 4},    {2, eldNext, true, 3},     {2, eldPrev, true, 1},
  };
  int selects = 0;
  // A small object to carry the handler, since the event is bound to an object and a method.
  struct TSelectCount : TObject {
    int* count;
    void Select(TObject*) { ++*count; }
  } counter;
  counter.count = &selects;
  data->SetOnSelectItem(TNotifyEvent(&counter, &TSelectCount::Select));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " dir " + std::to_string(c.direction));
    data->SetCurrentKey(Variant(c.from));
    const int before = selects;
    data->Go(c.direction, c.circular);
    EXPECT_EQ(c.to, data->GetCurrentKey().AsInteger());
    EXPECT_EQ(c.to, dc()->GetFocusedRecordIndex());
    EXPECT_TRUE(data->IsFocusedRowSelected());
    // Each move reports once, even one that has nowhere to go, such as eldNext from 4 without
    // wrapping.
    EXPECT_EQ(before + 1, selects);
    // Go has to give back any lock it took, or later data changes would raise no Changed.
    EXPECT_FALSE(dc()->HasLookupLock());
    EXPECT_EQ(0, props->LookupLockCount());
  }
  // An empty list: nothing moves and nothing is reported.
  props->Fill({});
  // The key can be set although no record stands behind it, and Go leaves it alone.
  data->SetCurrentKey(Variant(2));
  const int before = selects;
  data->Go(eldNext, true);
  EXPECT_EQ(2, data->GetCurrentKey().AsInteger());
  EXPECT_EQ(before, selects);
}

TEST_F(LookupEditTest, PopupKeys) {
  const TShiftState none, alt{ssAlt}, ctrl{ssCtrl}, shift{ssShift};
  // Up, Down, Page Up and Page Down belong to the list unless Alt is held. Home and End go to it
  // with Ctrl and otherwise stay with the text, as do Left and Return.
  struct Case {
    WORD key;
    TShiftState shift;
    bool toList;
  } cases[] = {
      {VK_UP, none, true},    {VK_DOWN, none, true},    {VK_PRIOR, none, true},
      {VK_NEXT, shift, true}, {VK_UP, alt, false},      {VK_DOWN, alt, false},
      {VK_PRIOR, alt, false}, {VK_NEXT, alt, false},    {VK_HOME, none, false},
      {VK_END, shift, false}, {VK_HOME, ctrl, true},    {VK_END, ctrl, true},
      {VK_LEFT, none, false}, {VK_RETURN, none, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.toList, props->IsPopupKey(c.key, c.shift)) << c.key;
}

// Writes a cell of the list in four states. Changed is raised when nothing holds the lookup lock,
// and not while the edit posts, the list is open or the properties are locked.
TEST_F(LookupEditTest, DataChangesUnderTheLookupLockRaiseNoChanged) {
  struct Case {
    const char* name;
    std::function<void()> lock, unlock;
    bool changed;
  } cases[] = {
      {"free", [] {}, [] {}, true},
      {"posting", [&] { edit->BeginPostEditValue(); }, [&] { edit->EndPostEditValue(); }, false},
      {"list open", [&] { data->DropDown(); }, [&] { data->CloseUp(); }, false},
      {"properties lock", [&] { props->LockLookupData(); }, [&] { props->UnlockLookupData(); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.lock();
    // Taken after the lock, so a notification raised by locking or opening is not counted.
    const int before = props->changes;
    // Each case writes its own name, so the cell's text really changes each time.
    dc()->SetValue(1, 0, AnsiString(c.name));
    EXPECT_EQ(c.changed, props->changes > before);
    c.unlock();
    // Every way of locking must be undone by its counterpart, or the next case would start locked.
    EXPECT_EQ(0, props->LookupLockCount());
    EXPECT_FALSE(dc()->HasLookupLock());
  }
}

TEST_F(LookupEditTest, DropDownSynchronisesTheListWithTheText) {
  edit->SetEditValue(Variant(2));
  EXPECT_EQ("Banana", Text());
  // The list is opened through the lookup data here and not through the edit, so the test sets the
  // key itself.
  data->SetCurrentKey(edit->EditValue());
  data->DropDown();
  EXPECT_TRUE(data->ListShown());
  EXPECT_TRUE(dc()->HasLookupLock());  // the open list holds the controller
  EXPECT_EQ(2, dc()->GetFocusedRecordIndex());
  EXPECT_TRUE(data->IsFocusedRowSelected());
  TSize size{};
  data->CalculateListSize(1000, 50, size);
  // The width is the one from GetListContentWidth; the height is five rows of 10 pixels.
  EXPECT_EQ(70, size.cx);
  EXPECT_EQ(50, size.cy);  // five rows under DropDownRows
  data->CloseUp();
  EXPECT_FALSE(data->ListShown());
  EXPECT_FALSE(dc()->HasLookupLock());
  // An empty list still asks for one row.
  props->Fill({});
  data->CalculateListSize(1000, 50, size);
  EXPECT_EQ(10, size.cy);
  EXPECT_TRUE(data->IsEmpty());
}

// Synchronizing selects a row when the edit holds its whole text. A prefix selects nothing, but
// with a filter active it still narrows the rows: after "a", the text "Ap" leaves Apple and
// Apricot with the first focused and not selected.
TEST_F(LookupEditTest, SynchronizingWithTheTextFollowsTheWholeRowText) {
  const std::vector<std::string> all = {"Apple", "Apricot", "Banana", "Blueberry", "Cherry"};
  struct Case {
    bool shown;
    const char* filter;  // typed first while shown (nullptr: none)
    const char* text;
    int focused;
    bool selected;
    std::vector<std::string> rows;
  } cases[] = {
      {false, nullptr, "banana", 2, true, all},
      {false, nullptr, "Ban", -1, false, all},
      {true, nullptr, "Cherry", 4, true, all},
      // With a filter active the list follows the text.
      {true, "b", "Blueberry", 3, true, {"Blueberry"}},
      {true, "a", "Ap", 0, false, {"Apple", "Apricot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    data->CloseUp();
    // Clears the focus left by the case before, so it cannot pass for a match.
    dc()->ChangeFocusedRecordIndex(-1);
    if (c.shown) data->DropDown();
    if (c.filter) {
      AnsiString text = c.filter, tail;
      ASSERT_TRUE(data->Locate(text, tail, false));
    }
    // Sets the text without a search, which leaves the whole work to SynchronizeItemIndex.
    edit->InnerTextEdit()->SetEditValue(Variant(AnsiString(c.text)));
    data->SynchronizeItemIndex();
    // In this table -1 means that the focused record is not checked.
    if (c.focused != -1) {
      EXPECT_EQ(c.focused, dc()->GetFocusedRecordIndex());
    }
    EXPECT_EQ(c.selected, data->IsFocusedRowSelected());
    EXPECT_EQ(c.rows, RowsLeft());
    EXPECT_EQ(0, props->LookupLockCount());
  }
}

TEST_F(LookupEditTest, OpeningThePopupTakesTheEditValueAsKeyAndClosingUnwires) {
  ShowOnTop(form);
  edit->SetEditValue(Variant(3));
  EXPECT_EQ("Blueberry", Text());
  edit->SetFocus();
  // No key is set by hand in this test, so the 3 found below was taken from the edit value on
  // opening.
  edit->DropDown();
  ASSERT_TRUE(PumpUntil([&] { return edit->HasPopupWindow(); }, 30000));
  EXPECT_TRUE(data->ListShown());
  EXPECT_EQ(3, data->GetCurrentKey().AsInteger());
  EXPECT_EQ(3, dc()->GetFocusedRecordIndex());
  EXPECT_TRUE(dc()->HasLookupLock());
  edit->CloseUp(false);
  // Lets the pending messages run before the closed state is checked.
  Pump();
  EXPECT_FALSE(edit->HasPopupWindow());
  EXPECT_FALSE(data->ListShown());
  EXPECT_FALSE(dc()->HasLookupLock());
  EXPECT_EQ(0, props->LookupLockCount());
}

TEST_F(LookupEditTest, TheListWindowIsPlacedAskedAndDetached) {
  // Without a list window the window operations do nothing.
  data->CreateList(form);
  data->SetListBounds(TRect(0, 0, 10, 10));
  EXPECT_FALSE(data->IsMouseOverList(TPoint(0, 0)));
  EXPECT_EQ(nullptr, data->GetList());

  auto* grid = Create<TPanel>(form);
  props->grid = grid;
  EXPECT_EQ(grid, data->GetList());
  data->CreateList(form);
  // CreateList gives the existing window a new parent; it does not make another window.
  EXPECT_EQ(form, grid->Parent());
  const int visibleBefore = props->madeVisible;
  data->SetListBounds(TRect(20, 30, 120, 80));
  EXPECT_EQ(TRect(20, 30, 120, 80), grid->BoundsRect());
  EXPECT_TRUE(grid->HandleAllocated());
  // Placing the list also asks once for its focused row to be brought into view.
  EXPECT_EQ(visibleBefore + 1, props->madeVisible);
  // Screen points are asked in the list's client coordinates.
  const TPoint origin = grid->ClientToScreen(TPoint(0, 0));
  // With five rows of 10 pixels, Y 45 lies on the last row and Y 55 below it.
  EXPECT_TRUE(data->IsMouseOverList(TPoint(origin.X + 5, origin.Y + 45)));
  EXPECT_EQ(TPoint(5, 45), props->lastListPoint);
  EXPECT_FALSE(data->IsMouseOverList(TPoint(origin.X + 5, origin.Y + 55)));
  // The list can be shared: a repository change takes it off its parent.
  edit->RepositoryItemChanging();
  EXPECT_EQ(nullptr, grid->Parent());
  data->CreateList(form);
  data->DetachList();
  EXPECT_EQ(nullptr, grid->Parent());
  // The pointer is cleared before the panel is freed, because GetListGrid would otherwise go on
  // returning a destroyed window.
  props->grid = nullptr;
  grid->Free();
}

TEST_F(LookupEditTest, ThePopupFollowsTheFilteredRowCount) {
  ShowOnTop(form);
  auto* grid = Create<TPanel>(form);
  props->grid = grid;
  edit->SetFocus();
  edit->DropDown();
  ASSERT_TRUE(PumpUntil([&] { return edit->HasPopupWindow(); }, 30000));
  ASSERT_EQ(edit->PopupWindow(), grid->Parent());
  // The full height is measured and used as the base, so the test depends on the difference
  // between the two heights and not on a fixed size.
  const int allRows = grid->ClientHeight();
  AnsiString text = "b", tail;
  ASSERT_TRUE(data->Locate(text, tail, false));
  // The new height is checked after the pending messages have been handled.
  Pump();
  EXPECT_EQ(allRows - 30, grid->ClientHeight());  // five rows of 10 down to two
  text = "";
  // The empty text removes the filter, and the popup has to grow back to its first height.
  ASSERT_TRUE(data->Locate(text, tail, false));
  Pump();
  EXPECT_EQ(allRows, grid->ClientHeight());
  edit->CloseUp(false);
  Pump();
  props->grid = nullptr;
  grid->Free();
}

TEST_F(LookupEditTest, WhileDroppedDownRowKeysGoToTheList) {
  ShowOnTop(form);
  auto* list = Create<TKeyList>(form);
  props->grid = list;
  edit->SetFocus();
  edit->DropDown();
  ASSERT_TRUE(PumpUntil([&] { return edit->HasPopupWindow(); }, 30000));
  // The keys go to the inner edit's window, so the list can receive them just by being passed on.
  const HWND inner = edit->InnerEdit()->GetControl()->Handle();
  for (WORD key : {VK_DOWN, VK_HOME, VK_NEXT, VK_END, VK_UP, VK_LEFT})
    SendMessageA(inner, WM_KEYDOWN, key, 0);
  // The order is kept. Home, End and Left come without Ctrl and stay with the edit, in line with
  // IsPopupKey.
  EXPECT_EQ((std::vector<WORD>{VK_DOWN, VK_NEXT, VK_UP}), list->keys);
  edit->CloseUp(false);
  Pump();
  props->grid = nullptr;
  list->Free();
}

TEST_F(LookupEditTest, AssignCopiesTheListFieldIndexAndFiltering) {
  props->SetListFieldIndex(1);
  props->SetIncrementalFiltering(false);
  props->SetDropDownListStyle(lsEditList);
  TTestLookupEdit* other = Make<TTestLookupEdit>();
  // The columns must be there before the copy, since an index set without columns stays 0. With
  // three of them, 1 is neither the first nor the last index, so a default or a clamped value
  // could not pass for the copied one.
  other->Props()->SetColumns(3);
  other->Props()->Assign(props);
  EXPECT_EQ(1, other->Props()->ListFieldIndex());
  EXPECT_FALSE(other->Props()->IncrementalFiltering());
  EXPECT_EQ(lsEditList, other->Props()->DropDownListStyle());
}

}  // namespace
