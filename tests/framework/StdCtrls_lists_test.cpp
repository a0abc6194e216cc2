// List boxes, check list boxes and combo boxes: owner draw through the
// reflected messages, hit tests, selections, items that live in the window
// and survive its recreation, and the combo box's notifications.
#include <vector>

#include "CheckLst.h"
#include "FormsFixture.h"
#include "GraphicsSurface.h"
#include "StdCtrls.h"

namespace {

class StdLists : public FormControlsTest {};

class TEvents : public TObject {
  KL_CLASS(TEvents, TObject)
 public:
  void KeyDown(TObject*, WORD& Key, TShiftState) {
    keys.push_back(Key);
    if (Key == VK_F2) Key = 0;  // taken: the field does not see it
  }
  void Exited(TObject*) { ++exits; }
  std::vector<WORD> keys;
  int exits = 0;
  void Changed(TObject*) { ++changes; }
  void ClosedUp(TObject*) { ++closeUps; }
  void DroppedDown(TObject*) { ++dropDowns; }
  void Checked(TObject*) { ++checks; }
  int changes = 0, closeUps = 0, dropDowns = 0, checks = 0;
};

// Records which items it was asked to measure and draw.
class TVariableList : public TListBox {
  KL_CLASS(TVariableList, TListBox)
 public:
  using TListBox::TListBox;
  std::vector<int> measured;
  std::vector<std::pair<int, int>> drawn;  // index, height of its rectangle
  void MeasureItem(int Index, int& Height) override {
    measured.push_back(Index);
    Height = 10 + 5 * Index;
  }
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override {
    drawn.emplace_back(Index, static_cast<int>(Rect.Height()));
    TListBox::DrawItem(Index, Rect, State);
  }
};

TEST_F(StdLists, OwnerDrawVariableItemsAreMeasuredAndDrawnByIndex) {
  auto* list = Make<TVariableList>();
  list->SetStyle(lbOwnerDrawVariable);
  list->SetBounds(0, 0, 100, 120);
  // An item kept before the window exists is measured when the window takes it.
  list->Items()->Add("a");
  EXPECT_TRUE(list->measured.empty());
  list->HandleNeeded();
  EXPECT_EQ(list->measured, (std::vector<int>{0}));
  list->Items()->Add("b");
  list->Items()->Insert(2, "c");
  EXPECT_EQ(list->measured, (std::vector<int>{0, 1, 2}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->ItemRect(i).Height(), 10 + 5 * i) << i;
  EXPECT_EQ(list->ItemRect(1).Top, 10);

  DibSurface s(120, 140);
  list->PaintTo(s.DC(), 0, 0);
  std::vector<std::pair<int, int>> expected{{0, 10}, {1, 15}, {2, 20}};
  EXPECT_EQ(list->drawn, expected);
}

class TDrawer : public TObject {
  KL_CLASS(TDrawer, TObject)
 public:
  std::vector<int>* drawn = nullptr;
  void Draw(TWinControl* c, int Index, TRect Rect, TOwnerDrawState) {
    drawn->push_back(Index);
    auto* lb = static_cast<TListBox*>(c);
    lb->Canvas()->Brush()->SetColor(Index == 0 ? clRed : clBlue);
    lb->Canvas()->FillRect(Rect);
  }
};

TEST_F(StdLists, OwnerDrawEventsServeAPlainListBox) {
  auto* list = Make<TListBox>();
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(12);
  list->SetBounds(0, 0, 60, 60);
  list->Items()->Add("x");
  list->Items()->Add("y");
  std::vector<int> drawn;
  TDrawer drawer;
  drawer.drawn = &drawn;
  list->OnDrawItem = TDrawItemEvent(&drawer, &TDrawer::Draw);
  EXPECT_EQ(list->ItemHeight(), 12);
  DibSurface s(60, 60);
  list->PaintTo(s.DC(), 0, 0);
  EXPECT_EQ(drawn, (std::vector<int>{0, 1}));
  // Inside the client edge: the first item red, the second blue.
  EXPECT_EQ(s.At(20, 2 + 6), RGB(255, 0, 0));
  EXPECT_EQ(s.At(20, 2 + 18), RGB(0, 0, 255));
}

TEST_F(StdLists, ItemAtPosTable) {
  auto* list = Make<TListBox>();
  list->SetBounds(0, 0, 100, 100);
  for (const char* s : {"one", "two", "three"}) list->Items()->Add(s);
  int h = list->ItemHeight();
  ASSERT_GT(h, 0);
  EXPECT_EQ(list->ItemRect(0).Height(), h);
  int w = list->ClientWidth(), ch = list->ClientHeight();
  struct Case {
    int x, y;
    int existing, anywhere;
  } cases[] = {
      {5, 0, 0, 0},       {5, h - 1, 0, 0}, {5, h, 1, 1}, {w - 1, 3 * h - 1, 2, 2},
      {5, 3 * h, -1, 3},   // below the last item
      {5, ch - 1, -1, 3},  // still inside
      {-1, 5, -1, -1},     // outside the client area
      {5, ch, -1, -1},    {w, 5, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(list->ItemAtPos(TPoint(c.x, c.y), true), c.existing);
    EXPECT_EQ(list->ItemAtPos(TPoint(c.x, c.y), false), c.anywhere);
  }
  // After scrolling, the top of the client area is the top item.
  for (int i = 0; i < 30; ++i) list->Items()->Add("more");
  list->SetTopIndex(10);
  EXPECT_EQ(list->ItemAtPos(TPoint(5, 1), true), 10);
  // The place after the last item, and nothing beyond it.
  TRect last = list->ItemRect(32);
  TRect after = list->ItemRect(33);
  EXPECT_EQ(after.Top, last.Bottom);
  EXPECT_EQ(list->ItemRect(40), TRect());
}

TEST_F(StdLists, SelectedInBothSelectionModes) {
  auto* list = Make<TListBox>();
  for (const char* s : {"a", "b", "c", "d", "e"}) list->Items()->Add(s);
  // One selection: Selected follows ItemIndex.
  list->SetSelected(2, true);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_TRUE(list->Selected(2));
  list->SetSelected(3, false);
  EXPECT_EQ(list->ItemIndex(), 2);
  list->SetSelected(2, false);
  EXPECT_EQ(list->ItemIndex(), -1);

  list->SetMultiSelect(true);
  EXPECT_TRUE(GetWindowLongPtrA(list->Handle(), GWL_STYLE) & LBS_EXTENDEDSEL);
  list->SetSelected(1, true);
  list->SetSelected(3, true);
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(list->Selected(1));
  EXPECT_FALSE(list->Selected(2));
  EXPECT_TRUE(list->Selected(3));
  EXPECT_EQ(SendMessageA(list->Handle(), LB_GETSEL, 3, 0), 1);
  list->SetSelected(1, false);
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_THROW(list->Selected(9), EStringListError);
  EXPECT_THROW(list->SetSelected(-2, true), EStringListError);
}

TEST_F(StdLists, ItemsSelectionAndTopIndexSurviveRecreation) {
  auto* list = Make<TListBox>();
  list->SetBounds(0, 0, 100, 80);
  TObject marker;
  for (int i = 0; i < 30; ++i) list->Items()->Add("item " + std::to_string(100 + i));
  list->Items()->SetObjects(12, &marker);
  list->SetItemIndex(12);
  list->SetTopIndex(10);
  HWND before = list->Handle();
  list->SetBorderStyle(bsNone);
  EXPECT_NE(list->Handle(), before);
  EXPECT_EQ(list->Count(), 30);
  EXPECT_EQ(list->Items()->Strings(29), "item 129");
  EXPECT_EQ(list->Items()->Objects(12), &marker);
  EXPECT_EQ(list->ItemIndex(), 12);
  EXPECT_EQ(list->TopIndex(), 10);

  list->SetMultiSelect(true);
  list->SetSelected(3, true);
  list->SetSelected(5, true);
  list->SetExtendedSelect(false);
  EXPECT_TRUE(GetWindowLongPtrA(list->Handle(), GWL_STYLE) & LBS_MULTIPLESEL);
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(list->Selected(3));
  EXPECT_TRUE(list->Selected(5));
}

TEST_F(StdLists, ItemsBeforeTheWindowAndSorting) {
  auto* list = Create<TListBox>(form);  // no parent: no window yet
  list->SetSorted(true);
  for (const char* s : {"pear", "Apple", "fig"}) list->Items()->Add(s);
  EXPECT_EQ(list->Items()->Strings(0), "Apple");
  EXPECT_EQ(list->Items()->IndexOf("fig"), 1);
  list->SetItemIndex(2);
  list->SetParent(form);
  EXPECT_EQ(SendMessageA(list->Handle(), LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(list->Items()->Strings(2), "pear");
  EXPECT_EQ(list->ItemIndex(), 2);
  list->Items()->Add("banana");
  EXPECT_EQ(list->Items()->Strings(1), "banana");
  // The list's own messages reach its window.
  EXPECT_EQ(list->Perform(LB_GETCOUNT, 0, 0), 4);
  list->Items()->Delete(0);
  list->Items()->SetStrings(0, "BANANA");
  EXPECT_EQ(list->Items()->Strings(0), "BANANA");
  EXPECT_EQ(list->Count(), 3);
}

TEST_F(StdLists, CheckListBoxStatesTravelWithTheirItems) {
  auto* list = Make<TCheckListBox>();
  list->SetBounds(0, 0, 120, 100);
  TObject tag;
  for (const char* s : {"a", "b", "c", "d"}) list->Items()->Add(s);
  list->SetChecked(1, true);
  list->SetState(2, cbGrayed);
  list->Items()->SetObjects(3, &tag);
  list->SetChecked(3, true);
  EXPECT_EQ(list->Items()->Objects(3), &tag);
  // An item deleted before them moves the states along.
  list->Items()->Delete(0);
  EXPECT_TRUE(list->Checked(0));
  EXPECT_EQ(list->State(1), cbGrayed);
  EXPECT_TRUE(list->Checked(2));
  EXPECT_EQ(list->Items()->Objects(2), &tag);
  // A recreated window keeps them.
  list->SetBorderStyle(bsNone);
  EXPECT_TRUE(list->Checked(0));
  EXPECT_EQ(list->State(1), cbGrayed);
  EXPECT_TRUE(list->Checked(2));
  EXPECT_EQ(list->Items()->Objects(2), &tag);
  // A new item starts unchecked; a click on its box checks it, on its text does not.
  list->Items()->Add("e");
  EXPECT_FALSE(list->Checked(3));
  TEvents events;
  list->OnClickCheck = TNotifyEvent(&events, &TEvents::Checked);
  TRect r = list->ItemRect(3);
  HWND wnd = list->Handle();
  PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.Left + 4, r.Top + 2));
  PostMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(r.Left + 4, r.Top + 2));
  PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.Left + 60, r.Top + 2));
  PostMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(r.Left + 60, r.Top + 2));
  Pump();
  EXPECT_TRUE(list->Checked(3));
  EXPECT_EQ(events.checks, 1);
  EXPECT_EQ(list->ItemIndex(), 3);
  // A disabled item does not toggle.
  list->SetItemEnabled(3, false);
  PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.Left + 4, r.Top + 2));
  PostMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(r.Left + 4, r.Top + 2));
  Pump();
  EXPECT_TRUE(list->Checked(3));
  list->Items()->Clear();
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(StdLists, ComboBoxInBothStyles) {
  struct Case {
    TComboBoxStyle style;
    bool editable;
  } cases[] = {{csDropDown, true}, {csDropDownList, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    auto* combo = Make<TComboBox>();
    combo->SetStyle(c.style);
    for (const char* s : {"red", "green", "blue"}) combo->Items()->Add(s);
    TEvents events;
    combo->OnChange = TNotifyEvent(&events, &TEvents::Changed);
    EXPECT_EQ(combo->EditHandle() != nullptr, c.editable);
    EXPECT_EQ(combo->ItemIndex(), -1);

    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "green");
    EXPECT_EQ(events.changes, 0);  // a change in code is no change by the user
    combo->SetText("blue");
    EXPECT_EQ(combo->Text(), "blue");
    if (!c.editable) {
      EXPECT_EQ(combo->ItemIndex(), 2);
    }

    // The user picks an item with the keyboard: one change.
    combo->SetItemIndex(0);
    events.changes = 0;
    SendMessageA(combo->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "green");
    EXPECT_EQ(events.changes, 1);

    if (c.editable) {
      // Typing into the field: one change per character.
      events.changes = 0;
      SendMessageA(combo->EditHandle(), WM_CHAR, 'x', 0);
      SendMessageA(combo->EditHandle(), WM_CHAR, 'y', 0);
      EXPECT_EQ(events.changes, 2);
      EXPECT_NE(combo->Text().find("xy"), AnsiString::npos);
    }

    // Items, index and text survive a recreated window.
    combo->SetItemIndex(2);
    combo->SetSorted(true);
    EXPECT_EQ(combo->Items()->Count(), 3);
    EXPECT_EQ(combo->Items()->Strings(0), "blue");
    EXPECT_EQ(combo->Text(), "blue");
    combo->Free();
  }
}

TEST_F(StdLists, ComboBoxCloseUpReachesTheControl) {
  auto* combo = Make<TComboBox>();
  combo->SetStyle(csDropDownList);
  combo->Items()->Add("one");
  TEvents events;
  combo->OnCloseUp = TNotifyEvent(&events, &TEvents::ClosedUp);
  combo->OnDropDown = TNotifyEvent(&events, &TEvents::DroppedDown);
  // The notification the parent gets is reflected to the combo box.
  SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP),
               reinterpret_cast<LPARAM>(combo->Handle()));
  EXPECT_EQ(events.closeUps, 1);
  // And the window's own.
  combo->SetDroppedDown(true);
  EXPECT_EQ(events.dropDowns, 1);
  EXPECT_TRUE(combo->DroppedDown());
  combo->SetDroppedDown(false);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(events.closeUps, 2);
}

}  // namespace

namespace {

TEST_F(StdLists, ComboBoxFieldKeysAndFocusPassThroughTheControl) {
  auto* combo = Make<TComboBox>();
  auto* other = Make<TListBox>();
  combo->Items()->Add("one");
  TEvents events;
  combo->OnKeyDown = TKeyEvent(&events, &TEvents::KeyDown);
  combo->OnExit = TNotifyEvent(&events, &TEvents::Exited);
  combo->OnChange = TNotifyEvent(&events, &TEvents::Changed);
  form->Show();
  HWND field = combo->EditHandle();
  ASSERT_NE(field, nullptr);
  // The field's focus is the combo box's.
  SetFocus(field);
  EXPECT_EQ(form->ActiveControl(), combo);
  SendMessageA(field, WM_KEYDOWN, 'A', 0);
  SendMessageA(field, WM_KEYDOWN, VK_F2, 0);
  EXPECT_EQ(events.keys, (std::vector<WORD>{'A', VK_F2}));
  // Moving on leaves the combo box once.
  other->SetFocus();
  EXPECT_EQ(events.exits, 1);
  // The field's typing and the field survive a recreated window.
  combo->SetText("typed");
  combo->SetSorted(true);
  EXPECT_EQ(combo->Text(), "typed");
  ASSERT_NE(combo->EditHandle(), nullptr);
  events.keys.clear();
  SendMessageA(combo->EditHandle(), WM_KEYDOWN, 'B', 0);
  EXPECT_EQ(events.keys, (std::vector<WORD>{'B'}));
}

}  // namespace

namespace {

// With automatic dragging a press picks the item first; moving on drags it.
TEST_F(StdLists, AutomaticDragSelectsThenDrags) {
  auto* list = Make<TListBox>();
  list->SetBounds(0, 0, 100, 100);
  for (const char* s : {"a", "b", "c"}) list->Items()->Add(s);
  list->SetDragMode(dmAutomatic);
  TRect r = list->ItemRect(1);
  HWND wnd = list->Handle();
  PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.Left + 5, r.Top + 2));
  Pump();
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_TRUE(list->Dragging());
  // The drag's own window holds the mouse until the button goes up.
  HWND capture = GetCapture();
  ASSERT_NE(capture, nullptr);
  PostMessageA(capture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.Left + 40, r.Top + 30));
  PostMessageA(capture, WM_LBUTTONUP, 0, MAKELPARAM(r.Left + 40, r.Top + 30));
  Pump();
  EXPECT_FALSE(list->Dragging());
  EXPECT_EQ(list->ItemIndex(), 1);
}

}  // namespace
