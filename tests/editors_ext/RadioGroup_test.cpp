// The radio group's value mapping, its buttons' focus, clicks and keys, the
// private focusing message, and the radio button's popup menu.
#include <gtest/gtest.h>

#include "Menus.h"
#include "RadioGroupFixture.h"
#include "StdCtrls.h"

using namespace radio_group_fixture;

namespace {

// One item: its caption and value (Null: none).
struct Item {
  const char* caption;
  Variant value;
};

// One row of the mapping table: the items, the value given to the group, and the index (-1 for no
// match) and display text expected from it.
struct MappingCase {
  const char* name;
  std::vector<Item> items;
  Variant editValue;
  int index;
  const char* text;
};

TEST_F(RadioGroupTest, EditValueChecksTheFirstMatchingItem) {
  const MappingCase cases[] = {
      {"caption B", {{"A", Null()}, {"B", Null()}}, Variant("B"), 1, "B"},
      {"captions are case-sensitive", {{"A", Null()}, {"B", Null()}}, Variant("b"), -1, "none"},
      {"value before caption", {{"x", Variant(1)}, {"1", Null()}}, Variant(1), 0, "x"},
      {"caption after a value", {{"x", Variant(2)}, {"1", Null()}}, Variant("1"), 1, "1"},
      {"no match", {{"x", Variant(1)}, {"y", Variant(2)}}, Variant(3), -1, "none"},
      {"Null matches nothing", {{"", Null()}, {"y", Variant(2)}}, Null(), -1, "none"},
  };
  for (const MappingCase& c : cases) {
    // Starts empty, as each case adds its own items, some with values.
    auto* g = NewGroup({});
    // The text shown when no item matches the value.
    g->Properties()->SetDefaultCaption(L"none");
    for (const Item& it : c.items) {
      TkxRadioGroupItem* item = g->Properties()->Items()->Add();
      item->SetCaption(it.caption);
      item->SetValue(it.value);
    }
    // An item's own value counts, and its caption only where it has none. For "1" with items x = 2
    // and a valueless "1", the first fails on its value and the second matches by caption, giving
    // index 1. Null doesn't match even a valueless item with an empty caption.
    g->SetEditValue(c.editValue);
    EXPECT_EQ(c.index, g->ItemIndex()) << c.name;
    // With an expected index of -1 this demands that every button is unchecked.
    for (int i = 0; i < g->ButtonCount(); ++i)
      EXPECT_EQ(i == c.index, g->Buttons(i)->Checked()) << c.name << " " << i;
    // Asked of the properties with the value alone, so the text must follow the same matching
    // rules as the checked button.
    EXPECT_EQ(StringToWideString(c.text), g->Properties()->GetDisplayText(c.editValue, false))
        << c.name;
    g->Free();
  }
}

TEST_F(RadioGroupTest, ItemIndexSetsTheEditValueAndIsClamped) {
  auto* g = NewGroup({"A", "B"});
  g->Properties()->Items()->Items(1)->SetValue(Variant(20));
  // The value the group takes when no item is selected.
  g->Properties()->SetDefaultValue(Variant(7));

  g->SetItemIndex(0);
  EXPECT_EQ(Variant("A"), g->EditValue());  // the caption of an item without value
  EXPECT_TRUE(g->Buttons(0)->Checked());
  g->SetItemIndex(1);
  EXPECT_EQ(Variant(20), g->EditValue());
  EXPECT_FALSE(g->Buttons(0)->Checked());
  EXPECT_TRUE(g->Buttons(1)->Checked());
  // Selecting nothing is allowed: it stores the default value 7, which matches no item, and
  // unchecks the button.
  g->SetItemIndex(-1);
  EXPECT_EQ(Variant(7), g->EditValue());
  EXPECT_FALSE(g->Buttons(1)->Checked());
  // Too large an index ends at the last item, here 1, with that item's value.
  g->SetItemIndex(9);
  EXPECT_EQ(1, g->ItemIndex());
  EXPECT_EQ(Variant(20), g->EditValue());
  // Anything below -1 is raised to -1, not to the first item.
  g->SetItemIndex(-5);
  EXPECT_EQ(-1, g->ItemIndex());
}

TEST_F(RadioGroupTest, ColumnCountIsNotRebalanced) {
  auto* g = NewGroup({"a", "b", "c", "d"}, 3);
  EXPECT_EQ(3, g->Properties()->GetColumnCount());
  g->Properties()->SetColumns(9);
  // Nine columns asked for, but four items fill only four.
  EXPECT_EQ(4, g->Properties()->GetColumnCount());
  g->Properties()->Items()->Clear();
  // Without items the count stops at 1 instead of falling to 0.
  EXPECT_EQ(1, g->Properties()->GetColumnCount());
}

TEST_F(RadioGroupTest, FocusingAFreeRadioButtonChecksItAndClicksOnce) {
  auto* a = Make<TkxRadioButton>();
  auto* b = Make<TkxRadioButton>();
  a->SetBounds(10, 10, 100, 20);
  b->SetBounds(10, 40, 100, 20);
  b->OnClick = TNotifyEvent(&log, &TRadioLog::Click);
  ShowOnTop(form);
  // Puts the focus elsewhere first, so that b really gains it below.
  a->SetFocus();
  ASSERT_FALSE(b->Checked());
  b->SetFocus();
  // Lets messages posted by the focus change run before the result is read.
  Pump();
  EXPECT_TRUE(b->Checked());
  EXPECT_EQ(1, log.clicks);
  // Entering an already checked button does not click again.
  auto* edit = Make<TEdit>();
  edit->SetBounds(10, 80, 50, 20);
  // The focus goes to a control that is not a radio button, so b stays checked while it is away.
  edit->SetFocus();
  b->SetFocus();
  Pump();
  EXPECT_EQ(1, log.clicks);
}

TEST_F(RadioGroupTest, FocusingAGroupButtonChecksItAndClicksTheGroupOnce) {
  auto* g = NewGroup({"A", "B", "C"});
  g->Properties()->OnChange = TNotifyEvent(&log, &TRadioLog::Change);
  // No mouse or key is involved: gaining the focus is enough to select the item.
  g->Buttons(1)->SetFocus();
  Pump();
  EXPECT_EQ(1, g->ItemIndex());
  EXPECT_TRUE(g->Buttons(1)->Checked());
  EXPECT_EQ(Variant("B"), g->EditValue());
  // Checking the button and storing the value both follow from one focus change, yet each event
  // may reach the program only once.
  EXPECT_EQ(1, log.clicks);
  EXPECT_EQ(1, log.changes);
  EXPECT_TRUE(g->ModifiedAfterEnter());
}

TEST_F(RadioGroupTest, ClickOnAReadOnlyGroupKeepsTheSelection) {
  auto* g = NewGroup({"A", "B"});
  g->SetItemIndex(0);
  g->Properties()->SetReadOnly(true);
  HWND h = g->Buttons(1)->Handle();
  // Sent straight to the button's window, so the real cursor plays no part; the point (5, 5) is in
  // the button's own coordinates.
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(0, g->ItemIndex());
  EXPECT_TRUE(g->Buttons(0)->Checked());
  EXPECT_FALSE(g->Buttons(1)->Checked());

  // The same click on a group that can be modified moves the selection.
  g->Properties()->SetReadOnly(false);
  // The refused click may have left the focus on button 1, so the second click starts again from
  // button 0.
  g->Buttons(0)->SetFocus();
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(1, g->ItemIndex());
  EXPECT_TRUE(g->Buttons(1)->Checked());
}

TEST_F(RadioGroupTest, SpaceAndBackspaceAreSwallowedWhenTheGroupCannotBeModified) {
  for (bool readOnly : {false, true}) {
    auto* g = NewGroup({"A", "B"});
    g->OnKeyPress = TKeyPressEvent(&log, &TRadioLog::KeyPress);
    g->OnKeyDown = TKeyEvent(&log, &TRadioLog::KeyDown);
    // Focused while the group can still be modified; the logs are cleared afterwards, so they hold
    // just the keys sent below.
    g->Buttons(0)->SetFocus();
    g->Properties()->SetReadOnly(readOnly);
    log.chars.clear();
    log.keys.clear();
    HWND h = g->Buttons(0)->Handle();
    for (WORD key : {WORD(VK_SPACE), WORD(VK_BACK), WORD('X')}) {
      SendMessageA(h, WM_KEYDOWN, key, 0);
      // For space and backspace the key code equals the character code, while the X key produces a
      // small x.
      SendMessageA(h, WM_CHAR, key == 'X' ? 'x' : key, 0);
      SendMessageA(h, WM_KEYUP, key, 0);
    }
    // When read-only, the two keys are withheld from OnKeyDown as well as from OnKeyPress; other
    // keys still pass.
    const std::vector<WORD> keys =
        readOnly ? std::vector<WORD>{'X'} : std::vector<WORD>{VK_SPACE, VK_BACK, 'X'};
    const std::vector<char> chars =
        readOnly ? std::vector<char>{'x'} : std::vector<char>{' ', '\b', 'x'};
    EXPECT_EQ(keys, log.keys) << readOnly;
    EXPECT_EQ(chars, log.chars) << readOnly;
    // The next round builds its own group on the same form.
    g->Free();
  }
}

TEST_F(RadioGroupTest, FocusMessageTakesAnIndexInRangeOnly) {
  auto* g = NewGroup({"A", "B", "C"});
  auto* other = Make<TkxRadioButton>();
  other->SetBounds(10, 200, 50, 20);
  struct FocusCase {
    WPARAM index;
    int focused;
  };
  // With three buttons the valid indexes are 0 to 2. Cast to WPARAM, -1 becomes a huge number, and
  // 3 is the first index past the end.
  const FocusCase cases[] = {
      {1, 1},
      {2, 2},
      {static_cast<WPARAM>(-1), -1},
      {3, -1},
      {(WPARAM(1) << 32) + 1, -1},  // would be 1 if cut to 32 bits
  };
  for (const FocusCase& c : cases) {
    // Takes the focus out of the group before each message, so a refused index leaves the focused
    // index at -1.
    other->SetFocus();
    SendMessageA(g->Handle(), KXM_RADIOGROUPFOCUSBUTTON, c.index, 0);
    EXPECT_EQ(c.focused, FocusedIndex(g)) << c.index;
  }
}

TEST_F(RadioGroupTest, GroupButtonsEnterTheTabOrderInItemOrder) {
  auto* g = NewGroup({"A", "B", "C"});
  std::vector<TWinControl*> list;
  g->GetTabOrderList(list);
  // Just the three buttons are listed; the group itself is not a stop. The assertion also guards
  // the indexing below.
  ASSERT_EQ(3u, list.size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g->ButtonControls(i), list[i]);
  list.clear();
  // The group's own TabStop decides for all its buttons.
  g->SetTabStop(false);
  g->GetTabOrderList(list);
  EXPECT_TRUE(list.empty());
}

TEST_F(RadioGroupTest, PopupMenuAcceptsOnlyMenusAndForgetsAFreedOne) {
  auto* b = Make<TkxRadioButton>();
  auto* menu = Create<TPopupMenu>(form);
  auto* notAMenu = Create<TComponent>(form);
  // A component that isn't a menu is ignored without an error, and the property stays empty.
  b->SetPopupMenu(notAMenu);
  EXPECT_EQ(nullptr, b->PopupMenu());
  b->SetPopupMenu(menu);
  EXPECT_EQ(menu, b->PopupMenu());
  // The button must drop its pointer when the menu dies, or it would go on handing out a freed
  // object.
  menu->Free();
  EXPECT_EQ(nullptr, b->PopupMenu());
}

TEST_F(RadioGroupTest, PropertiesAreRegisteredWithTheirDescription) {
  TkxRegisteredClasses* reg = GetRegisteredEditProperties();
  // The registration was made by InitializeRadioGroup, which the fixture runs once before its
  // tests.
  const int index = reg->GetIndexByClass(&TkxRadioGroupProperties::StaticClass());
  ASSERT_GE(index, 0);
  // Name and description share one string, parted by a bar.
  EXPECT_EQ("RadioGroup|Represents a group of radio buttons", reg->GetDescription(index));
}

TEST_F(RadioGroupTest, GlyphSizeIsMeasuredFromTheSystemMask) {
  const TSize s = RadioButtonGlyphSize();
  const TSize cell = EditCheckBoxCellSize();
  EXPECT_GT(s.cx, 0);
  EXPECT_GT(s.cy, 0);
  // The glyph's exact size depends on the system, so it is only held between 0 and the check box
  // cell.
  EXPECT_LE(s.cx, cell.cx);
  EXPECT_LE(s.cy, cell.cy);
}

}  // namespace

namespace {

// A program's click handler that fails, used to see where its exception ends up.
class TThrowingClick : public TObject {
  KL_CLASS(TThrowingClick, TObject)
 public:
  void Click(TObject*) { throw Exception("click failed"); }
};

TEST_F(RadioGroupTest, ButtonCommandExceptionsGoToTheApplication) {
  auto* g = NewGroup({"A", "B"});
  TThrowingClick thrower;
  g->OnClick = TNotifyEvent(&thrower, &TThrowingClick::Click);
  HWND h = g->Buttons(1)->Handle();
  // The notification a button's parent passes back to it on a click, sent here directly with no
  // mouse.
  SendMessageA(h, CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(h));
  // The exception must not come out of SendMessageA into the caller; it is reported once through
  // the application's error handling.
  ASSERT_EQ(1u, errors.messages.size());
  EXPECT_EQ("click failed", errors.messages[0]);
  // The failing handler doesn't undo the selection.
  EXPECT_EQ(1, g->ItemIndex());
}

TEST_F(RadioGroupTest, CaptionAcceleratorFocusesAndChecksTheFirstButton) {
  auto* g = NewGroup({"A", "B"});
  // The ampersand makes F the group's accelerator.
  g->SetCaption("&Format");
  auto* outside = Make<TEdit>();
  outside->SetBounds(250, 200, 60, 20);
  outside->SetFocus();
  // 0 tells the sender that the key was not for this group, so others may still be asked.
  EXPECT_EQ(0, SendMessageA(g->Handle(), CM_DIALOGCHAR, 'x', 0));
  // The small f matches the capital F, and 1 reports the key as handled.
  EXPECT_EQ(1, SendMessageA(g->Handle(), CM_DIALOGCHAR, 'f', 0));
  EXPECT_EQ(0, FocusedIndex(g));
  // No item was selected before, so the accelerator goes to the first button, and focusing it
  // checks it.
  EXPECT_EQ(0, g->ItemIndex());
}

}  // namespace

namespace {

TEST_F(RadioGroupTest, ItemsPublishCaptionTagAndAValueStoredOnlyWhenSet) {
  auto* g = NewGroup({"A"});
  TkxRadioGroupItem* item = g->Properties()->Items()->Items(0);
  for (const char* name : {"Caption", "Enabled", "Tag", "Value"})
    EXPECT_NE(nullptr, GetPropInfo(item, name)) << name;
  // An item without a value must not write one when the form is saved.
  EXPECT_FALSE(IsStoredProp(item, GetPropInfo(item, "Value")));
  // Sets the value by its published name, the way a form loader does, instead of calling SetValue.
  SetVariantProp(item, "Value", Variant(5));
  EXPECT_EQ(Variant(5), item->Value());
  EXPECT_TRUE(IsStoredProp(item, GetPropInfo(item, "Value")));
  // The item reports the change: the display follows the new value.
  g->SetEditValue(Variant(5));
  // The item is now found by its value 5; its caption "A" would not match.
  EXPECT_EQ(0, g->ItemIndex());
}

}  // namespace
