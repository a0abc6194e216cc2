// The combo box: its properties, what clicks, keys and code do to its text,
// item and popup, the size of its list, the rows the application measures,
// sizing the popup by its grip, and the highlight under a resting pointer.
#include <gtest/gtest.h>

#include <functional>

#include "kxComboBoxFixture.h"
#include "kxScrollBar.h"

using namespace combo_fixture;

namespace {

// ---------------------------------------------------------------------------
// Properties

TEST(ComboBoxProperties, DefaultsStylesAndRows) {
  // The properties have no owner here, so the test frees them itself at its end. These first
  // checks must run before any setter, because the cases below change the style and the row count.
  auto* p = Create<TkxComboBoxProperties>(nullptr);
  EXPECT_EQ(lsEditList, p->DropDownListStyle());
  EXPECT_EQ(8, p->DropDownRows());
  EXPECT_EQ(8, p->GetLookupPageSize());
  EXPECT_EQ(0, p->ItemHeight());
  EXPECT_FALSE(p->Revertable());
  EXPECT_TRUE(p->UsesLookupData());
  EXPECT_EQ(&TkxComboBox::StaticClass(), p->GetContainerClass());
  EXPECT_EQ(&TkxComboBoxLookupData::StaticClass(), p->GetLookupDataClass());
  EXPECT_EQ(&TkxComboBoxPopupWindow::StaticClass(), p->GetPopupWindowClass());

  struct StyleCase {
    TkxEditDropDownListStyle style;
    TkxEditEditingStyle editing;
    bool dropsOnClick;
  } styles[] = {
      {lsEditList, esEdit, false},
      {lsEditFixedList, esEditList, false},
      {lsFixedList, esFixedList, true},
  };
  // One object goes through the styles in turn. Editing style and drop on click both follow from
  // the list style: among these three, only lsFixedList, which takes no typing, drops its list on
  // a click.
  for (const StyleCase& c : styles) {
    SCOPED_TRACE(static_cast<int>(c.style));
    p->SetDropDownListStyle(c.style);
    EXPECT_EQ(c.editing, p->GetEditingStyle());
    EXPECT_EQ(c.dropsOnClick, p->DropsDownOnClick());
  }

  // The order of these cases matters. After 5 is set, 0 and -3 are refused and the count stays 5.
  // It does not return to the default of 8, so a case moved to the front would expect something
  // else.
  struct RowsCase {
    int value, expected;
  } rows[] = {{5, 5}, {0, 5}, {-3, 5}, {1, 1}, {12, 12}};
  for (const RowsCase& c : rows) {
    SCOPED_TRACE(c.value);
    p->SetDropDownRows(c.value);
    EXPECT_EQ(c.expected, p->DropDownRows());
    EXPECT_EQ(c.expected, p->GetLookupPageSize());
  }
  p->Free();
}

// The DropDown names write the same values that the Popup names read, and Items is the very object
// LookupItems returns. That is why "b" and "a", added through one name, come out sorted through
// the other, with "a" at index 0.
TEST(ComboBoxProperties, AliasesItemsAndAssign) {
  auto* p = Create<TkxComboBoxProperties>(nullptr);
  p->SetDropDownSizeable(true);
  p->SetDropDownWidth(180);
  p->SetDropDownAutoWidth(false);
  EXPECT_TRUE(p->PopupSizeable());
  EXPECT_EQ(180, p->PopupWidth());
  EXPECT_FALSE(p->PopupAutoSize());
  p->Items()->Add("b");
  p->Items()->Add("a");
  EXPECT_EQ(p->LookupItems(), p->Items());
  p->SetSorted(true);
  EXPECT_TRUE(p->LookupItemsSorted());
  EXPECT_EQ("a", p->LookupItems()->Get(0));

  p->SetDropDownListStyle(lsFixedList);
  p->SetDropDownRows(3);
  p->SetItemHeight(21);
  p->SetRevertable(true);
  auto* q = Create<TkxComboBoxProperties>(nullptr);
  TPopupLog counter;
  // The handler is attached before Assign, so it would count a separate notice for each copied
  // value. The copy carries style, rows, item height and more, yet the count must end at 1.
  q->OnPropertiesChanged = TNotifyEvent(&counter, &TPopupLog::Change);
  q->Assign(p);
  EXPECT_EQ(lsFixedList, q->DropDownListStyle());
  EXPECT_EQ(3, q->DropDownRows());
  EXPECT_EQ(21, q->ItemHeight());
  EXPECT_TRUE(q->Revertable());
  EXPECT_TRUE(q->PopupSizeable());
  EXPECT_EQ(180, q->PopupWidth());
  // One change for the whole copy.
  EXPECT_EQ(1, counter.changes);
  q->Free();
  p->Free();
}

TEST(ComboBoxProperties, RegisteredWithTheirDescriptions) {
  TkxRegisteredClasses* reg = GetRegisteredEditProperties();
  struct Case {
    TClass cls;
    const char* description;
  } cases[] = {
      {&TkxComboBoxProperties::StaticClass(), "ComboBox|Represents the combo box editor"},
      {&TkxPopupEditProperties::StaticClass(),
       "PopupEdit|Represents an edit control with a dropdown list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const int index = reg->GetIndexByClass(c.cls);
    // A class that is not registered gives a negative index. The assertion stops the test there,
    // before that index is used to read a description.
    ASSERT_GE(index, 0);
    EXPECT_EQ(c.description, reg->Descriptions(index));
  }
}

// ---------------------------------------------------------------------------
// Clicks, keys and code

class ComboBoxTest : public ComboTest {};

// Each row of the table builds a fresh combo box, sets style, Revertable and a starting item, runs
// one action and then compares the outcome. An action gets the combo box as its argument and uses
// the fixture's helpers for focus and messages. To add a behaviour, add a row and, if needed, a
// new action.
TEST_F(ComboBoxTest, StyleItemsAndActionGiveTextItemPopupAndClicks) {
  struct Case {
    const char* name;
    TkxEditDropDownListStyle style;
    std::vector<AnsiString> items;
    int startIndex;  // set from code before the action; -1 leaves none
    bool revertable;
    std::function<void(ComboBoxTest*, TkxComboBox*)> action;
    const char* text;
    int itemIndex;
    bool popupOpen;
    int clicks;    // counted from the action on; -1: not asked
    // The false in the table rows converts to 0, which asks for an unmodified editor; 1 would ask
    // for a modified one.
    int modified;  // -1: not asked
  };
  // The click goes to the combo box's own window, inside the client rectangle of its view info.
  // The wait's result is dropped on purpose: if no popup comes, the popupOpen column of the row
  // reports it.
  auto clickTextArea = [this](ComboBoxTest*, TkxComboBox* c) {
    Enter(c);
    const TRect client = c->EditViewInfo()->ClientRect;
    PostMouse(c, WM_LBUTTONDOWN, client.Left + 4, client.Top + 4, MK_LBUTTON);
    PostMouse(c, WM_LBUTTONUP, client.Left + 4, client.Top + 4);
    PumpUntil([c] { return c->HasPopupWindow(); }, 30000);
  };
  // This click goes to the inner edit, 2 pixels from its right end and so well past a short text
  // like "alpha". The caret then lands behind the text, which the SelStart check further down
  // relies on.
  auto clickInnerEditEnd = [this](ComboBoxTest*, TkxComboBox* c) {
    Enter(c);
    TWinControl* inner = c->InnerControl();
    PostMouse(inner, WM_LBUTTONDOWN, inner->ClientWidth() - 2, 4, MK_LBUTTON);
    PostMouse(inner, WM_LBUTTONUP, inner->ClientWidth() - 2, 4);
    Pump(30);
  };
  // The key handler is called directly, without a keyboard message. Messages are pumped afterwards
  // because the popup is shown through a posted message and would not be visible right after the
  // call.
  auto pressF4 = [this](ComboBoxTest*, TkxComboBox* c) {
    Enter(c);
    WORD key = VK_F4;
    c->DoEditKeyDown(key, TShiftState());
    Pump(30);
  };
  // Returns an action for one index. The index is captured by value because the action runs later,
  // when the parameter of this lambda is gone.
  auto setIndex = [](int AIndex) {
    return [AIndex](ComboBoxTest*, TkxComboBox* c) { c->SetItemIndex(AIndex); };
  };
  // With Revertable on, a double click steps to the next item and wraps at the end: from index 2
  // of three items it goes to 0. With it off, the item stays at 2.
  auto doubleClick = [this](ComboBoxTest*, TkxComboBox* c) {
    Enter(c);
    TWinControl* inner = c->InnerControl();
    PostMouse(inner, WM_LBUTTONDBLCLK, 4, 4, MK_LBUTTON);
    PostMouse(inner, WM_LBUTTONUP, 4, 4);
    Pump(30);
  };
  // The flag is set first so that the index change has something to clear. The row starts at index
  // 2, which makes the move to 0 a real change that also counts one click.
  auto modifiedThenIndex = [](ComboBoxTest*, TkxComboBox* c) {
    c->SetModified(true);
    c->SetItemIndex(0);
  };
  const std::vector<AnsiString> abc{"alpha", "beta", "gamma"};
  const Case cases[] = {
      {"fixed list: a click in the text area opens the list", lsFixedList, abc, 0, false,
       clickTextArea, "alpha", 0, true, 0, false},
      {"edit list: a click in the text places the caret", lsEditList, abc, 0, false,
       clickInnerEditEnd, "alpha", 0, false, 0, false},
      {"no items: F4 opens nothing", lsEditList, {}, -1, false, pressF4, "", -1, false, 0, false},
      {"items: F4 opens the list", lsEditList, abc, -1, false, pressF4, "", -1, true, 0, false},
      {"ItemIndex from code", lsEditList, abc, 0, false, setIndex(2), "gamma", 2, false, 1, false},
      {"ItemIndex out of range", lsFixedList, abc, 1, false, setIndex(3), "beta", 1, false, 0,
       false},
      {"ItemIndex below -1", lsFixedList, abc, 1, false, setIndex(-2), "beta", 1, false, 0, false},
      {"ItemIndex unchanged", lsEditList, abc, 1, false, setIndex(1), "beta", 1, false, 0, false},
      {"ItemIndex from code clears Modified", lsEditList, abc, 2, false, modifiedThenIndex, "alpha",
       0, false, 1, false},
      {"revertable double click on the last item", lsEditList, abc, 2, true, doubleClick, "alpha",
       0, false, -1, -1},
      {"double click without Revertable", lsEditList, abc, 2, false, doubleClick, "gamma", 2, false,
       0, false},
  };
  int top = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxComboBox* combo = NewCombo(c.items, top);
    combo->Properties()->SetDropDownListStyle(c.style);
    combo->Properties()->SetRevertable(c.revertable);
    // Choosing the starting item from code counts as a click too, as the "ItemIndex from code" row
    // shows. The counter is therefore reset after this line and before the action.
    if (c.startIndex >= 0) combo->SetItemIndex(c.startIndex);
    EXPECT_FALSE(combo->Modified());
    clickLog.clicks = 0;
    c.action(this, combo);
    EXPECT_EQ(AnsiString(c.text), combo->Text());
    EXPECT_EQ(c.itemIndex, combo->ItemIndex());
    EXPECT_EQ(c.popupOpen, combo->HasPopupWindow());
    if (c.clicks >= 0) {
      EXPECT_EQ(c.clicks, clickLog.clicks);
    }
    if (c.modified >= 0) {
      EXPECT_EQ(c.modified == 1, combo->Modified());
    }
    // The row's name switches these extra checks on. A renamed caret row must keep the word
    // "caret", or the checks are skipped without a failure.
    if (std::string(c.name).find("caret") != std::string::npos) {
      // The click collapsed the selection the entry made.
      EXPECT_EQ(0, combo->SelLength());
      EXPECT_GT(combo->SelStart(), 0);
    }
    // The popup is closed without accepting and the messages this leaves are handled before the
    // combo box is freed, so the next row starts with no popup open.
    combo->CloseUp(false);
    Pump();
    combo->Free();
    top = 10;
  }
}

TEST_F(ComboBoxTest, AChosenRowClosesTheListWithItsTextAndOneClick) {
  TkxComboBox* c = NewCombo({"alpha", "beta", "gamma"});
  Enter(c);
  ASSERT_TRUE(OpenCombo(c));
  TkxComboBoxListBox* list = ListOf(c);
  // Row 1 is "beta". Its rectangle is in the list's client coordinates, and the mouse messages are
  // posted to the list window, so no conversion is needed.
  const TRect row = list->ItemRect(1);
  clickLog.clicks = 0;
  PostMouse(list, WM_LBUTTONDOWN, row.Left + 3, row.Top + 2, MK_LBUTTON);
  PostMouse(list, WM_LBUTTONUP, row.Left + 3, row.Top + 2);
  ASSERT_TRUE(PumpUntil([c] { return !c->HasPopupWindow(); }, 30000));
  EXPECT_EQ("beta", c->Text());
  EXPECT_EQ(1, c->ItemIndex());
  EXPECT_EQ(1, clickLog.clicks);
  // A release below the last row chooses nothing.
  ASSERT_TRUE(OpenCombo(c));
  list = ListOf(c);
  // Three items fill the list exactly, so it is made 40 pixels higher to get an empty strip under
  // the last row. The click falls 10 pixels into that strip, still inside the window.
  list->SetBounds(list->Left(), list->Top(), list->Width(), list->Height() + 40);
  const int below = list->ItemRect(2).Bottom + 10;
  PostMouse(list, WM_LBUTTONDOWN, 3, below, MK_LBUTTON);
  PostMouse(list, WM_LBUTTONUP, 3, below);
  Pump(30);
  EXPECT_TRUE(c->HasPopupWindow());
  EXPECT_EQ(1, c->ItemIndex());
  c->CloseUp(false);
}

// A press on the drop-down button keeps the mouse captured by the combo box. When the pointer
// reaches the list, the capture passes to the list, which then handles the release as a normal
// choice. PostMouse posts straight to a window and does not follow the capture, so the test has to
// name the window that would get each message.
TEST_F(ComboBoxTest, APressOnTheButtonDraggedIntoTheListChoosesTheRowReleasedOn) {
  TkxComboBox* c = NewCombo({"alpha", "beta", "gamma", "delta"});
  Enter(c);
  const TRect button = c->EditViewInfo()->ButtonsInfo[0]->Bounds;
  const TPoint press(button.Left + button.Width() / 2, button.Top + button.Height() / 2);
  PostMouse(c, WM_LBUTTONDOWN, press.X, press.Y, MK_LBUTTON);
  ASSERT_TRUE(PumpUntil([c] { return c->HasPopupWindow(); }, 30000));
  ASSERT_EQ(c->Handle(), ::GetCapture());
  TkxComboBoxListBox* list = ListOf(c);
  const TRect row = list->ItemRect(2);
  const TPoint inRow(row.Left + 6, row.Top + row.Height() / 2);
  // While the combo box holds the capture, moves arrive in its own coordinates, even over the
  // list. The point in row 2 is therefore taken to the screen and back into the combo box.
  const TPoint onCombo = c->ScreenToClient(list->ClientToScreen(inRow));
  clickLog.clicks = 0;
  // Moves over the editor itself hand nothing on.
  PostMouse(c, WM_MOUSEMOVE, press.X - 3, press.Y, MK_LBUTTON);
  EXPECT_EQ(c->Handle(), ::GetCapture());
  PostMouse(c, WM_MOUSEMOVE, onCombo.X, onCombo.Y, MK_LBUTTON);
  EXPECT_EQ(list->Handle(), ::GetCapture());
  // The list holds the capture now, so the release uses the list's coordinates, unlike the move
  // before it. Row 2 is "gamma".
  PostMouse(list, WM_LBUTTONUP, inRow.X, inRow.Y);
  ASSERT_TRUE(PumpUntil([c] { return !c->HasPopupWindow(); }, 30000));
  EXPECT_EQ(AnsiString("gamma"), c->Text());
  EXPECT_EQ(2, c->ItemIndex());
  EXPECT_EQ(1, clickLog.clicks);
}

TEST_F(ComboBoxTest, TypingAFullItemMovesTheItemAndClicksOnce) {
  TkxComboBox* c = NewCombo({"alpha", "beta", "gamma"});
  c->Properties()->SetDropDownListStyle(lsEditFixedList);
  // Keeps the typed text from opening the list, so the item and the click come from matching the
  // text alone.
  c->Properties()->SetImmediateDropDown(false);
  Enter(c);
  clickLog.clicks = 0;
  // Stands in for typing. No item was chosen before, so the match moves ItemIndex from -1 to 2 and
  // counts one click.
  c->SetEditingText("gamma");
  Pump();
  EXPECT_EQ(2, c->ItemIndex());
  EXPECT_EQ(1, clickLog.clicks);
  // The same text again: the item stays, no click.
  c->SetEditingText("gamma");
  EXPECT_EQ(1, clickLog.clicks);
}

TEST_F(ComboBoxTest, ActivationInPlaceFindsTheItemOfTheValue) {
  auto* c = static_cast<TkxComboBox*>(TkxComboBox::StaticClass().CreateInplace(form));
  c->SetParent(form);
  c->SetBounds(10, 10, 150, 20);
  c->HandleNeeded();
  for (const char* s : {"alpha", "beta", "gamma"}) c->Properties()->Items()->Add(s);
  // Free text: only the activation looks the value up among the items.
  c->Properties()->SetDropDownListStyle(lsEditList);
  c->SetEditValue(Variant(AnsiString("gamma")));
  // Activate fills this pointer with the edit data. The test owns that data and frees it after the
  // editor has been deactivated.
  TkxCustomEditData* data = nullptr;
  c->Activate(data);
  EXPECT_EQ(2, c->ItemIndex());
  EXPECT_FALSE(c->HasPopupWindow());
  c->Deactivate();
  data->Free();
  c->Free();
}

// Clicks both the inner edit and the combo box's own window, because the two handle the mouse
// separately. Neither may count, since no item was chosen.
TEST_F(ComboBoxTest, ReleasingTheMouseOnTheEditorFiresNoClick) {
  TkxComboBox* c = NewCombo({"alpha", "beta"});
  Enter(c);
  clickLog.clicks = 0;
  TWinControl* inner = c->InnerControl();
  PostMouse(inner, WM_LBUTTONDOWN, 4, 4, MK_LBUTTON);
  PostMouse(inner, WM_LBUTTONUP, 4, 4);
  const TRect client = c->EditViewInfo()->ClientRect;
  PostMouse(c, WM_LBUTTONDOWN, client.Left + 2, client.Top + 2, MK_LBUTTON);
  PostMouse(c, WM_LBUTTONUP, client.Left + 2, client.Top + 2);
  Pump(30);
  EXPECT_EQ(0, clickLog.clicks);
}

// ---------------------------------------------------------------------------
// The list's size and rows

TEST_F(ComboBoxTest, TwentyItemsInEightRowsScrollAndWidenByTheBar) {
  // Twenty items exceed the default of 8 rows and need a scroll bar, while five fit without one.
  // Both lists use the same font, so the row height read from the first also serves for the
  // second.
  TkxComboBox* many = NewCombo(Numbered(20));
  TkxComboBox* few = NewCombo(Numbered(5), 50);
  Enter(many);
  ASSERT_TRUE(OpenCombo(many));
  TkxComboBoxListBox* list = ListOf(many);
  const int row = list->GetItemHeight(0);
  EXPECT_EQ(8 * row, list->ClientHeight());
  EXPECT_TRUE(HasVerticalBar(list));
  TSize manySize, fewSize;
  many->GetLookupDataObject()->CalculateListSize(1000, 0, manySize);
  many->CloseUp(false);
  Enter(few);
  ASSERT_TRUE(OpenCombo(few));
  EXPECT_FALSE(HasVerticalBar(ListOf(few)));
  EXPECT_EQ(5 * row, ListOf(few)->ClientHeight());
  few->GetLookupDataObject()->CalculateListSize(1000, 0, fewSize);
  few->CloseUp(false);
  // The same widest text in both lists: only the bar differs.
  few->Properties()->Items()->Put(4, "item 19");
  // Measures again now that the short list holds "item 19" as well. The earlier result came from
  // one-digit items and would have mixed the difference in text width into that of the bar.
  few->GetLookupDataObject()->CalculateListSize(1000, 0, fewSize);
  EXPECT_EQ(GetSystemScrollBarSize().cx, manySize.cx - fewSize.cx);
  EXPECT_EQ(8 * row, manySize.cy);
  // A width limit that cuts the items adds the horizontal bar's height.
  TSize cut;
  many->GetLookupDataObject()->CalculateListSize(1000, 10, cut);
  EXPECT_EQ(8 * row + GetSystemScrollBarSize().cy, cut.cy);
}

class TMeasureLog : public TObject {
  KL_CLASS(TMeasureLog, TObject)
 public:
  // Gives each row a height of its own: 14, 17, 20 and 23 for rows 0 to 3. If the list used one
  // height for all rows or mixed up the indexes, the comparison would fail.
  void Measure(TkxCustomComboBox*, int AIndex, TkxCanvas* ACanvas, int& AHeight) {
    EXPECT_NE(nullptr, ACanvas);
    measured.push_back(AIndex);
    AHeight = 14 + 3 * AIndex;
  }
  void Draw(TkxCustomComboBox*, TkxCanvas*, int AIndex, const TRect&, TOwnerDrawState) {
    drawn.push_back(AIndex);
  }
  std::vector<int> measured, drawn;
};

// Three sources of a row's height, in order of precedence. The measure event wins even over an
// item height of 30, then a positive ItemHeight applies, and 0 falls back to the font's height.
// For the measured case the list must be 14 + 17 + 20 + 23 = 74 pixels high.
TEST_F(ComboBoxTest, RowHeightsComeFromTheMeasureEventOrFromItemHeight) {
  TMeasureLog log;
  struct Case {
    const char* name;
    bool measure;
    int itemHeight;
  } cases[] = {{"measured", true, 30}, {"item height", false, 23}, {"font height", false, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TkxComboBox* c = NewCombo({"a", "b", "c", "d"});
    c->Properties()->SetItemHeight(k.itemHeight);
    if (k.measure) {
      c->Properties()->OnMeasureItem = TkxEditMeasureItemEvent(&log, &TMeasureLog::Measure);
      c->Properties()->OnDrawItem = TkxEditDrawItemEvent(&log, &TMeasureLog::Draw);
    }
    Enter(c);
    ASSERT_TRUE(OpenCombo(c));
    TkxComboBoxListBox* list = ListOf(c);
    const int fontHeight = list->GetDefaultItemHeight();
    int total = 0;
    for (int i = 0; i < 4; ++i) {
      const int expected = k.measure ? 14 + 3 * i : (k.itemHeight > 0 ? k.itemHeight : fontHeight);
      // Asks the list window itself rather than the combo box, which proves that the heights
      // reached the Windows control.
      EXPECT_EQ(expected, RowHeight(list, i)) << "row " << i;
      total += expected;
    }
    EXPECT_EQ(total, list->ClientHeight());
    if (k.measure) {
      for (int i = 0; i < 4; ++i)
        EXPECT_NE(std::find(log.measured.begin(), log.measured.end(), i), log.measured.end());
      // Makes a waiting paint happen now, so that the draw event has been called before its log is
      // checked.
      UpdateWindow(list->Handle());
      Pump(30);
      EXPECT_FALSE(log.drawn.empty());
    }
    c->CloseUp(false);
    Pump();
    c->Free();
  }
}

// The steps build on each other: the item height of 27 set in the second step stays for the rest.
// An assigned measure event costs a recreation at each refresh, even with nothing else changed,
// because it may return other heights. Removing it costs one more, to return to the fixed height.
TEST_F(ComboBoxTest, TheListIsRecreatedOnlyWhenRowHeightsMayHaveChanged) {
  TMeasureLog log;
  TkxComboBox* c = NewCombo({"a", "b"});
  Enter(c);
  ASSERT_TRUE(OpenCombo(c));
  TkxComboBoxListBox* list = ListOf(c);
  c->CloseUp(false);
  struct Step {
    const char* name;
    std::function<void()> change;
    int recreations;  // added by the next refresh
  } steps[] = {
      {"nothing changed", [] {}, 0},
      {"item height", [c] { c->Properties()->SetItemHeight(27); }, 1},
      {"same item height", [] {}, 0},
      {"measure event assigned",
       [c, &log] {
         c->Properties()->OnMeasureItem = TkxEditMeasureItemEvent(&log, &TMeasureLog::Measure);
       },
       1},
      {"measure event still assigned", [] {}, 1},
      {"measure event removed", [c] { c->Properties()->OnMeasureItem = {}; }, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    // The counter runs on over the whole test, so each step is judged by the difference its own
    // refresh makes.
    const int before = list->HeightRecreations();
    list->RefreshItemHeights();
    EXPECT_EQ(s.recreations, list->HeightRecreations() - before);
  }
  EXPECT_FALSE(list->FirstHeightRefresh());
}

TEST_F(ComboBoxTest, ThePopupTakesTheListsSizeTheSetSizeOrTheSizeTheUserGave) {
  struct Case {
    const char* name;
    bool autoSize, sizeable;
    int popupWidth, popupHeight;
    bool userSized;
    // Width -1: the editor's anchor; height -2: the rows shown.
    int width, height;
  } cases[] = {
      {"auto size: at least the editor's width, rows high", true, false, 0, 0, false, -1, -2},
      {"set width without auto size", false, false, 260, 0, false, 260, -2},
      {"sizeable with a set height, fitted to rows", true, true, 0, 150, false, -1, 150},
      {"a size the user gave stays", true, true, 0, 0, true, 301, 133},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TkxComboBox* c = NewCombo(Numbered(20));
    TkxComboBoxProperties* p = c->Properties();
    p->SetPopupAutoSize(k.autoSize);
    p->SetPopupSizeable(k.sizeable);
    p->SetPopupWidth(k.popupWidth);
    p->SetPopupHeight(k.popupHeight);
    Enter(c);
    ASSERT_TRUE(OpenCombo(c));
    TkxCustomEditPopupWindow* popup = c->PopupWindow();
    // Imitates a user's sizing without the mouse: new bounds, a new layout, then the flag that
    // tells the popup to keep its size. Without the flag, CalculateSize below would be free to
    // choose a size of its own.
    if (k.userSized) {
      popup->SetBounds(popup->Left(), popup->Top(), k.width, k.height);
      popup->RecalculateLayout();
      c->SetPopupSizeChanged(true);
    }
    // Read after the layout, which may already have fitted the height to whole rows. The check is
    // that CalculateSize changes nothing from here on, not that the height is exactly 133.
    const int widthBefore = popup->Width(), heightBefore = popup->Height();
    popup->CalculateSize();
    if (k.userSized) {
      EXPECT_EQ(widthBefore, popup->Width());
      EXPECT_EQ(heightBefore, popup->Height());
    }
    TRect E;
    popup->GetViewInfo()->GetClientExtent(E);
    const int row = ListOf(c)->GetItemHeight(0);
    // Takes the popup's borders and other edges off its height, leaving the part that holds rows.
    // With the default of 8 rows and 20 items, that part is 8 rows high when no height is set.
    const int rowsArea = popup->Height() - E.Top - E.Bottom;
    if (k.width == -1)
      EXPECT_EQ(c->GetPopupAnchorRect().Width(), popup->Width());
    else
      EXPECT_EQ(k.width, popup->Width());
    if (k.height == -2) {
      EXPECT_EQ(8 * row, rowsArea);
    } else {
      // Whole rows, within a row of the height asked for.
      EXPECT_EQ(0, rowsArea % row) << rowsArea;
      EXPECT_LT(std::abs(popup->Height() - k.height), row);
    }
    c->CloseUp(false);
    Pump();
    c->Free();
  }
}

TEST_F(ComboBoxTest, DraggingTheGripLeavesWholeRows) {
  TkxComboBox* c = NewCombo(Numbered(20), 10);
  c->Properties()->SetDropDownSizeable(true);
  Enter(c);
  ASSERT_TRUE(OpenCombo(c));
  TkxCustomEditPopupWindow* popup = c->PopupWindow();
  TkxComboBoxListBox* list = ListOf(c);
  const int row = list->GetItemHeight(0);
  EXPECT_TRUE(popup->SysPanelStyle());
  const TRect grip = popup->GetViewInfo()->SizeGripRect;
  ASSERT_FALSE(grip.IsEmpty());
  const TPoint start(grip.Left + grip.Width() / 2, grip.Top + grip.Height() / 2);
  for (int dy : {-37, 23, 5, -3}) {
    SCOPED_TRACE(dy);
    // The grip moves with the popup's corner, so its place is read anew for each drag. A point
    // kept from the first round would miss it.
    const TRect g = popup->GetViewInfo()->SizeGripRect;
    const TPoint from(g.Left + g.Width() / 2, g.Top + g.Height() / 2);
    // The drag passes through a halfway point and ends dy pixels from its start. None of the
    // distances is tied to the row height, so the list has to round: -37 and -3 shrink it, 23 and
    // 5 enlarge it.
    Drag(popup, {from, TPoint(from.X + 4, from.Y + dy / 2), TPoint(from.X + 7, from.Y + dy)});
    Pump(30);
    ASSERT_TRUE(c->HasPopupWindow());
    const int height = list->ClientHeight();
    // A horizontal bar takes its height from the list without showing rows. It appears when the
    // text is wider than the client area and must be left out before testing for whole rows.
    const int bar =
        list->HorizontalExtent() > list->ClientWidth() ? GetSystemScrollBarSize().cy : 0;
    EXPECT_EQ(0, (list->Height() - bar) % row) << "list height " << list->Height();
    EXPECT_GT(height, 0);
  }
  (void)start;
  EXPECT_TRUE(c->PopupSizeChanged());
  c->CloseUp(false);
}

// Rounding depends on the direction. If a row were 13 pixels high, the list would start at 104:
// asking for 123 gives 117, the nine rows that fit, while asking for 85 gives 91, since the
// seventh row, cut by the edge, is kept whole.
TEST_F(ComboBoxTest, SetListSizeTakesWholeRowsGrowingAndShrinking) {
  TkxComboBox* c = NewCombo(Numbered(20));
  c->Properties()->SetDropDownSizeable(true);
  Enter(c);
  ASSERT_TRUE(OpenCombo(c));
  TkxComboBoxListBox* list = ListOf(c);
  const int row = list->GetItemHeight(0);
  const int width = list->Width();
  const int current = list->Height();
  ASSERT_EQ(8 * row, current);
  struct Case {
    const char* name;
    int askedHeight, expectedHeight;
  } cases[] = {
      {"enlarging to a part row keeps the rows that fit", current + row + row / 2, current + row},
      {"shrinking to a part row takes the cut row", current - row - row / 2, current - row},
      {"an exact number of rows stays", current - 2 * row, current - 2 * row},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TSize size(width, k.askedHeight);
    // The size is passed by reference, and the fitted height comes back in it.
    EXPECT_TRUE(c->GetLookupDataObject()->SetListSize(size));
    EXPECT_EQ(k.expectedHeight, size.cy);
    EXPECT_GE(size.cx, GetSystemScrollBarSize().cx);
  }
  c->CloseUp(false);
}

// The list is opened once just to learn where row 3 lands on the screen. The pointer is then put
// there with the list closed, so the second opening brings the window up under a mouse that has
// not moved.
TEST_F(ComboBoxTest, APopupUnderTheRestingPointerKeepsItsHighlightUntilTheMouseMoves) {
  TkxComboBox* c = NewCombo(Numbered(10));
  c->SetItemIndex(0);
  Enter(c);
  ASSERT_TRUE(OpenCombo(c));
  TkxComboBoxListBox* list = ListOf(c);
  const TRect row3 = list->ItemRect(3);
  const TPoint inRow3(row3.Left + 5, row3.Top + row3.Height() / 2);
  const TPoint onScreen = list->ClientToScreen(inRow3);
  c->CloseUp(false);
  Pump(30);
  SetCursorPos(onScreen.X, onScreen.Y);
  ASSERT_TRUE(OpenCombo(c));
  Pump(30);
  // Whatever move the appearing window made under the resting pointer was
  // not taken for the user's.
  EXPECT_EQ(0, list->ItemIndex());
  // Windows may or may not have sent a move when the window appeared. If one came, it has used up
  // the flag; if not, the block below posts a move at the resting point and checks that it is
  // swallowed once.
  const bool stillSkipping = c->SkipListMouseMove();
  const TRect row5 = list->ItemRect(5);
  const TPoint inRow5(row5.Left + 5, row5.Top + row5.Height() / 2);
  if (stillSkipping) {
    PostMouse(list, WM_MOUSEMOVE, inRow3.X, inRow3.Y);
    EXPECT_EQ(0, list->ItemIndex());
    EXPECT_FALSE(c->SkipListMouseMove());
  }
  // The mouse moves: the highlight follows.
  PostMouse(list, WM_MOUSEMOVE, inRow5.X, inRow5.Y);
  EXPECT_EQ(5, list->ItemIndex());
  c->CloseUp(false);
  // Takes the pointer away so that popups of later tests do not open under it.
  SetCursorPos(0, 0);
}

// The reset falls back to the minimum height: 150 was set, and 40 is what remains.
TEST_F(ComboBoxTest, ResetPopupHeightForgetsTheSetHeight) {
  TkxComboBox* c = NewCombo({"a"});
  c->Properties()->SetPopupMinHeight(40);
  c->Properties()->SetPopupHeight(150);
  c->ResetPopupHeight();
  EXPECT_EQ(40, c->Properties()->PopupHeight());
}

}  // namespace
