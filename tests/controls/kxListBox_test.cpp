// The list box: construction, the integral height, list messages handed to
// the inner list box, the overlay bars after a selection change, item
// positions, and the data binding (value exchange, refused editing, Escape,
// leaving). Real windows under the null driver.
#include "kxListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "ClassRegistry.h"
#include "Pictures.h"
#include "kxLookAndFeelPainters.h"

namespace list_box_tests {

// A binding with a value of its own and switches for what it allows.
class TTestBinding : public TkxDataBinding {
  KL_CLASS(TTestBinding, TkxDataBinding)
 public:
  using TkxDataBinding::TkxDataBinding;
  Variant GetStoredValue() override { return value; }
  bool IsDataAvailable() override { return available; }
  bool Modify() override { return modify; }
  void Reset() override { ++resets; }
  void StoreValue(const Variant& AValue) override { stored.push_back(VarToStr(AValue)); }
  void UpdateDataSource() override {
    // The count goes up before the throw, so a refused update is counted like an accepted one. The
    // exception leaves through whoever asked for the update.
    ++updates;
    if (failUpdate) throw Exception("Value not accepted");
  }
  Variant value;
  bool available = true, modify = true, failUpdate = false;
  int resets = 0, updates = 0;
  std::vector<AnsiString> stored;
};

class TTestListBox : public TkxListBox {
  KL_CLASS(TTestListBox, TkxListBox)
 public:
  explicit TTestListBox(TComponent* AOwner) : TkxListBox(AOwner) {
    OnMouseDown = TMouseEvent(this, &TTestListBox::Pressed);
  }
  TkxCustomDataBindingClass GetDataBindingClass() override { return &TTestBinding::StaticClass(); }
  // The unchecked cast relies on GetDataBindingClass above: the list box makes its binding from
  // that class reference, and the construction test checks the resulting class.
  TTestBinding* Binding() const { return static_cast<TTestBinding*>(DataBinding()); }
  void Pressed(TObject*, TMouseButton, TShiftState, int, int) { ++presses; }
  // An index past the end of heights leaves AHeight as it came in. An empty vector therefore
  // changes nothing, and with four entries later rows keep the height the caller proposed.
  void Measure(TkxListBox*, int AIndex, int& AHeight) {
    AHeight = AIndex < static_cast<int>(heights.size()) ? heights[AIndex] : AHeight;
  }
  int presses = 0;
  std::vector<int> heights;
};

class ListBoxTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    units_.Initialize();
    // The cursor waits at the screen's corner, outside the form that starts at (60, 60), so it
    // does not hover over the controls under test.
    SetCursorPos(0, 0);
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 420, 320);
    ShowOnTop(form);
    lb = Create<TTestListBox>(form);
    lb->SetParent(form);
    lb->SetBounds(10, 10, 200, 120);
    lb->HandleNeeded();
    other = Create<TEdit>(form);
    other->SetParent(form);
    other->SetBounds(250, 10, 100, 22);
    for (const char* s : {"Alpha", "Beta", "Gamma", "Delta"}) lb->Items()->Add(s);
  }
  void TearDown() override {
    // Freeing the form takes the list box and the edit with it, as it owns both. That comes before
    // the units are finalized, so the controls go while the units are still set up.
    form->Free();
    units_.Finalize();
    FormsTest::TearDown();
  }
  HWND Inner() { return lb->InnerListBox()->Handle(); }

  TForm* form = nullptr;
  TTestListBox* lb = nullptr;
  TEdit* other = nullptr;

 private:
  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, kxUxThemeUnit, kxThemeManagerUnit,
                        kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit,
                        kxContainerUnit}};
};

TEST_F(ListBoxTest, Construction) {
  Owned<TkxListBox> plain(Create<TkxListBox>(nullptr));
  EXPECT_EQ(121, plain->Width());
  EXPECT_EQ(97, plain->Height());
  TkxInnerListBox* inner = plain->InnerListBox();
  EXPECT_EQ(plain.get(), inner->Container());
  EXPECT_EQ(plain.get(), inner->Parent());
  EXPECT_EQ(inner, plain->InnerControl());
  EXPECT_FALSE(inner->TabStop());
  EXPECT_EQ(bsNone, inner->BorderStyle());
  ASSERT_TRUE(plain->DataBinding());
  EXPECT_EQ(&TkxDataBinding::StaticClass(), plain->DataBinding()->ClassType());
  EXPECT_EQ(plain.get(), plain->DataBinding()->Control());
  EXPECT_EQ(plain.get(), plain->DataBinding()->GetOwner());
  // The test class's binding, made through its class reference.
  EXPECT_EQ(&TTestBinding::StaticClass(), lb->DataBinding()->ClassType());
}

TEST_F(ListBoxTest, IntegralHeight) {
  TRect extent;
  lb->GetBorderExtent(extent);
  // The expected heights in the table are built on 4 pixels of border, top and bottom together.
  // With another border they would be off, so the test stops here.
  ASSERT_EQ(4, extent.Top + extent.Bottom);
  const int hbar = GetSystemScrollBarSize().cy;
  lb->OnMeasureItem = TkxListBoxMeasureItemEvent(lb, &TTestListBox::Measure);
  struct Case {
    const char* what;
    TListBoxStyle style;
    int itemHeight, scrollWidth;
    std::vector<int> measured;
    int requested, expected;
  };
  // Each height is the border of 4 plus whole items. For 100 requested, 96 remain: 7 * 13 = 91
  // gives 95, while 8 * 12 fits exactly. For 10 requested not one item fits, yet one is kept: 4 +
  // 13 = 17. Measured items add up to 10 + 20 + 30 = 60, and 40 more would pass 96, giving 64. For
  // 140 requested the four make 100 and two of 13 follow: 4 + 126 = 130.
  const Case cases[] = {
      {"fixed 13-pixel items", lbOwnerDrawFixed, 13, 0, {}, 100, 95},
      {"an exact fit", lbOwnerDrawFixed, 12, 0, {}, 100, 100},
      {"not even one item fits", lbOwnerDrawFixed, 13, 0, {}, 10, 17},
      {"with a horizontal extent",
       lbOwnerDrawFixed,
       13,
       1000,
       {},
       100,
       4 + hbar + 13 * ((96 - hbar) / 13)},
      {"variable items measured", lbOwnerDrawVariable, 13, 0, {10, 20, 30, 40}, 100, 64},
      {"variable items beyond the list take ItemHeight",
       lbOwnerDrawVariable,
       13,
       0,
       {10, 20, 30, 40},
       140,
       130},
      {"measured heights of 0 count as 1", lbOwnerDrawVariable, 13, 0, {0, 0, 0, 0}, 7, 7},
  };
  for (const Case& c : cases) {
    // Integral height is off while the style and sizes change, so GetIntegralHeight is asked on
    // its own first. Switching it on before SetHeight then checks that setting the height goes
    // through the same rounding.
    lb->SetIntegralHeight(false);
    lb->SetListStyle(c.style);
    lb->SetItemHeight(c.itemHeight);
    lb->SetScrollWidth(c.scrollWidth);
    lb->heights = c.measured;
    EXPECT_EQ(c.expected, lb->GetIntegralHeight(c.requested)) << c.what;
    lb->SetIntegralHeight(true);
    lb->SetHeight(c.requested);
    EXPECT_EQ(c.expected, lb->Height()) << c.what;
  }
  // Aligned to fill its parent it keeps the size it is given.
  lb->SetAlign(alClient);
  EXPECT_EQ(form->ClientHeight(), lb->Height());
}

TEST_F(ListBoxTest, ListMessagesAnswerFromTheInnerListBox) {
  HWND wnd = lb->Handle();
  EXPECT_EQ(4, SendMessageA(wnd, LB_GETCOUNT, 0, 0));
  EXPECT_EQ(4, SendMessageA(wnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Epsilon")));
  EXPECT_EQ(5, lb->Items()->Count());
  EXPECT_NE(LB_ERR, SendMessageA(wnd, LB_SETCURSEL, 2, 0));
  EXPECT_EQ(2, lb->ItemIndex());
  char text[32] = {};
  SendMessageA(wnd, LB_GETTEXT, 4, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ("Epsilon", text);
  EXPECT_EQ(SendMessageA(Inner(), LB_GETITEMHEIGHT, 0, 0),
            SendMessageA(wnd, LB_GETITEMHEIGHT, 0, 0));
}

TEST_F(ListBoxTest, TheOverlayBarsFollowASelectionChange) {
  for (int i = 0; i < 40; ++i) lb->Items()->Add("More " + IntToStr(i));
  TkxScrollBar* bar = lb->InnerListBox()->VScrollBar();
  ASSERT_TRUE(bar->Visible());
  SendMessageA(Inner(), LB_SETTOPINDEX, 6, 0);
  ASSERT_EQ(6, bar->Position());
  // The list stays at top index 6 while the bar is put at 0. The 6 expected below then shows that
  // the bar read the list box again when the notification arrived.
  bar->SetPosition(0);  // out of step
  SendMessageA(lb->Handle(), WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Inner()));
  EXPECT_EQ(6, bar->Position());
}

TEST_F(ListBoxTest, ItemAtPosInTheListBoxsCoordinates) {
  TkxInnerListBox* inner = lb->InnerListBox();
  // Without an offset the two coordinate systems would coincide, and the test could not notice a
  // missing conversion.
  ASSERT_GT(inner->Left(), 0);
  const TRect second = inner->ItemRect(1);
  const TPoint inSecond(inner->Left() + second.Left + 3, inner->Top() + second.Top + 2);
  EXPECT_EQ(1, lb->ItemAtPos(inSecond, true));
  // The border area lies outside the inner list box.
  for (bool existing : {true, false}) EXPECT_EQ(-1, lb->ItemAtPos(TPoint(1, 1), existing));
  // Below the items.
  const TPoint below(inner->Left() + 3, inner->Top() + inner->ClientHeight() - 2);
  EXPECT_EQ(-1, lb->ItemAtPos(below, true));
  // Without the demand for an existing item, a point below the last one gives the count, the place
  // after the last index.
  EXPECT_EQ(4, lb->ItemAtPos(below, false));
}

TEST_F(ListBoxTest, DataChangeSelectsTheStoredValue) {
  struct Case {
    const char* what;
    Variant value;
    bool available;
    int expected;
  };
  const Case cases[] = {
      {"a listed value", Variant("Gamma"), true, 2},
      {"a value not in the list", Variant("Omega"), true, -1},
      {"another listed value", Variant("Alpha"), true, 0},
      {"no data", Variant("Beta"), false, -1},
      {"Null", Null(), true, -1},
  };
  for (const Case& c : cases) {
    lb->Binding()->value = c.value;
    lb->Binding()->available = c.available;
    // Setting the fields of the test binding tells nobody, so the change is announced by hand.
    // Beta is in the list, but without available data the selection is cleared all the same.
    lb->DataBinding()->DataChanged();
    EXPECT_EQ(c.expected, lb->ItemIndex()) << c.what;
  }
  // Writing the items tells the binding too.
  lb->Binding()->value = Variant("Zeta");
  lb->Binding()->available = true;
  Owned<TStringList> items(Create<TStringList>());
  items->Add("Eta");
  items->Add("Zeta");
  // DataChanged is not called here, so finding Zeta at index 1 depends on SetItems alone.
  lb->SetItems(items.get());
  EXPECT_EQ(1, lb->ItemIndex());
}

TEST_F(ListBoxTest, UpdateDataStoresTheSelectedText) {
  lb->SetItemIndex(1);
  lb->DataBinding()->UpdateData();
  lb->SetItemIndex(-1);
  lb->DataBinding()->UpdateData();
  EXPECT_EQ((std::vector<AnsiString>{"Beta", ""}), lb->Binding()->stored);
}

TEST_F(ListBoxTest, ARefusingBindingBlocksKeysCharactersAndClicks) {
  lb->SetFocus();
  // Index 1 lies inside the list of four, so each of the keys below would move the selection if it
  // got through.
  lb->SetItemIndex(1);
  lb->Binding()->modify = false;
  for (WORD key : {VK_DOWN, VK_UP, VK_HOME, VK_END, VK_NEXT, VK_PRIOR}) {
    PostKey(key);
    Pump();
    EXPECT_EQ(1, lb->ItemIndex()) << key;
  }
  SendMessageA(Inner(), WM_CHAR, 'D', 1);
  EXPECT_EQ(1, lb->ItemIndex());
  // The focus goes elsewhere first, so the click has to bring it back. A refused click still
  // focuses the inner list box and reaches OnMouseDown once; just the selection of item 2 is held
  // back.
  other->SetFocus();
  const TRect third = lb->InnerListBox()->ItemRect(2);
  SendMessageA(Inner(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(third.Left + 3, third.Top + 2));
  SendMessageA(Inner(), WM_LBUTTONUP, 0, MAKELPARAM(third.Left + 3, third.Top + 2));
  EXPECT_EQ(1, lb->ItemIndex());
  EXPECT_EQ(Inner(), GetFocus());
  EXPECT_EQ(1, lb->presses);

  // Allowed again, the same keys and clicks work.
  lb->Binding()->modify = true;
  PostKey(VK_DOWN);
  Pump();
  EXPECT_EQ(2, lb->ItemIndex());
  SendMessageA(Inner(), WM_CHAR, 'A', 1);
  EXPECT_EQ(0, lb->ItemIndex());
}

TEST_F(ListBoxTest, EscapeResetsTheBinding) {
  lb->SetFocus();
  lb->SetItemIndex(2);
  // Reset of the test binding just counts, and the list box does not touch the selection itself,
  // so it stays at 2.
  SendMessageA(Inner(), WM_CHAR, VK_ESCAPE, 1);
  EXPECT_EQ(1, lb->Binding()->resets);
  EXPECT_EQ(2, lb->ItemIndex());
}

TEST_F(ListBoxTest, LeavingUpdatesTheDataSource) {
  lb->SetFocus();
  other->SetFocus();
  EXPECT_EQ(1, lb->Binding()->updates);
  EXPECT_EQ(other->Handle(), GetFocus());

  // A value the data refuses keeps the user in the list; the error goes on.
  lb->SetFocus();
  lb->Binding()->failUpdate = true;
  bool raised = false;
  // The refusal can surface in two ways: thrown out of SetFocus, or reported in the fixture's
  // error list. Either is accepted, and Pump runs first so that pending messages are handled
  // before the focus is checked.
  try {
    other->SetFocus();
  } catch (const Exception& e) {
    raised = e.Message() == "Value not accepted";
  }
  Pump();
  EXPECT_TRUE(raised ||
              (!errors.messages.empty() && errors.messages.back() == "Value not accepted"));
  EXPECT_EQ(Inner(), GetFocus());
}

}  // namespace list_box_tests
