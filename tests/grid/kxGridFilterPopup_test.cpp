// The column filter drop-down over a table view of four columns: its entries
// and size, what choosing an entry does to the filter, the keys and the
// mouse on the list, and closing when the view is laid out again.
#include "kxGridFilterPopup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FilterDialogFixture.h"
#include "kxContainer.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableViewInfo.h"
#include "kxScrollBar.h"

namespace grid_filter_popup_tests {

using filter_dialog_fixture::FilterDialogTest;

// The table controller makes the drop-down through its class reference; here
// the class makes a drop-down for the view being set up.
TkxCustomGridTableView* popupView = nullptr;

class TTestFilterPopup : public TkxGridFilterPopup {
  KL_CLASS(TTestFilterPopup, TkxGridFilterPopup)
 public:
  // The component passed in is ignored and the view comes from popupView, which must therefore be
  // set before the controller is first asked for its drop-down.
  explicit TTestFilterPopup(TComponent*) : TkxGridFilterPopup(popupView) {}
};

// The middle link of the chain: TPopupView names this class as its controller, and this class
// names TTestFilterPopup as its drop-down.
class TPopupController : public TkxGridTableController {
  KL_CLASS(TPopupController, TkxGridTableController)
 public:
  using TkxGridTableController::TkxGridTableController;
  TClass GetFilterPopupClass() override { return &TTestFilterPopup::StaticClass(); }
};

class TPopupView : public TkxGridTableView {
  KL_CLASS(TPopupView, TkxGridTableView)
 public:
  using TkxGridTableView::TkxGridTableView;

 protected:
  TkxGridViewHandlerClass GetControllerClass() override { return &TPopupController::StaticClass(); }
};

class GridFilterPopupTest : public FilterDialogTest {
 protected:
  void SetUp() override {
    FilterDialogTest::SetUp();
    // Four columns of 110 take 440, so they fit into the 480 that Layout gives the view.
    for (TkxGridColumn* column : {name, count, date, login}) column->SetWidth(110);
    // The rows give the name column a repeated value and a null, which the entry list must fold
    // together or leave to the blank entries.
    Fill({{Variant(AnsiString("beta")), Variant(2), Null(), Variant(AnsiString("x"))},
          {Variant(AnsiString("alpha")), Variant(1), Null(), Variant(AnsiString("y"))},
          {Null(), Variant(3), Null(), Variant(AnsiString("x"))},
          {Variant(AnsiString("beta")), Variant(2), Null(), Variant(AnsiString("z"))}});
    form->Show();
    // Set before GetFilterPopup, since the constructor of the drop-down reads it.
    popupView = view;
    popup = static_cast<TkxGridFilterPopup*>(view->GetController()->GetFilterPopup());
  }
  TkxGridTableView* MakeTableView() override {
    return static_cast<TkxGridTableView*>(TPopupView::StaticClass().CreateForControl(grid));
  }

  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  void Layout() { Info()->MainCalculate(TRect(0, 0, 480, 300)); }
  TkxGridColumnHeaderFilterButtonViewInfo* Button(int AColumn) {
    return FilterButton(Info(), AColumn);
  }
  // Fills the list for a column without showing it.
  void Prepare(int AColumn) {
    // Buttons come from the header's view info, so the layout runs before the button is looked up,
    // and the button is set before InitPopup fills the list for its column.
    Layout();
    popup->SetFilterButton(Button(AColumn));
    popup->InitPopup();
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < popup->DisplayTexts()->Count(); ++i)
      texts.push_back(popup->DisplayTexts()->Strings(i));
    return texts;
  }
  int IndexOf(const char* AText) { return popup->DisplayTexts()->IndexOf(AText); }
  // Measures with the list box's own font, as the expected list width is built from these numbers.
  int TextWidth(const AnsiString& AText) {
    TkxScreenCanvas* canvas = GetScreenCanvas();
    canvas->SetFont(popup->ListBox()->Font());
    return canvas->TextWidth(AText);
  }
  // Shows the list for a column; the test drives it from outside.
  // Shows the list for a column as a press on its filter button does; the
  // test drives it from outside.
  void Show(int AColumn) {
    // A layout closes a shown list and drops its button, so it has to come before the button is
    // pressed.
    Layout();
    // Without its own message loop, showing the list returns control to the test, which can then
    // send keys and mouse messages.
    popup->SetModalLoop(false);
    TkxGridColumnHeaderFilterButtonViewInfo* button = Button(AColumn);
    button->SetState(gcsPressed);
    // A failed assertion here leaves Show but not the calling test, which goes on to its next
    // line.
    ASSERT_TRUE(PumpUntil([&] { return popup->IsPopupShown(); }));
    ASSERT_EQ(popup->FilterButton(), button);
  }
  // Messages go to the inner list window, the one that receives real keys and mouse moves, and not
  // to the control around it.
  HWND ListWindow() { return popup->ListBox()->InnerListBox()->Handle(); }
  void SendKey(WORD AKey) {
    SendMessageA(ListWindow(), WM_KEYDOWN, AKey, 1);
    // The key itself is handled before SendMessageA returns; pumping then runs whatever it posted,
    // such as a delayed close.
    Pump();
  }

  TkxGridFilterPopup* popup = nullptr;
};

TEST_F(GridFilterPopupTest, TheListHoldsTheFixedEntriesAndTheColumnsValues) {
  Prepare(0);
  // Four fixed entries come first, then the values in order. The two rows with beta give one
  // entry, and the null row gives none of its own.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)",
                                               "alpha", "beta"}));
  EXPECT_EQ(popup->ListBox()->Items()->Count(), 6);
  EXPECT_EQ(popup->ListBox()->ListStyle(), lbOwnerDrawFixed);
  // The column has no condition yet, so no entry is current.
  EXPECT_EQ(popup->ListBox()->ItemIndex(), -1);
  // The column's condition is the current entry.
  name->DataBinding()->AddFilterItem(nullptr, foEqual, Variant(AnsiString("beta")), "beta", true);
  Prepare(0);
  EXPECT_EQ(popup->ListBox()->ItemIndex(), IndexOf("beta"));
}

TEST_F(GridFilterPopupTest, SizeFollowsTheRowLimitTheTextsAndTheHeaderCell) {
  const int scrollBar = GetSystemScrollBarSize().cx;
  struct Case {
    const char* name;
    int maxCount;
    int dropDownWidth;
    const char* longValue;
    int rows;
    bool scrollBar;
  } cases[] = {
      {"no limit", 0, 0, nullptr, 6, false},
      {"a limit below the count", 3, 0, nullptr, 3, true},
      {"a limit at the count", 6, 0, nullptr, 6, false},
      {"a long value", 0, 0, "a value far wider than the header cell of the column", 7, false},
      {"a set width", 0, 300, nullptr, 7, false},
  };
  for (const Case& c : cases) {
    // The value stays for the cases after it, which is why the last case also counts 7 rows: four
    // fixed entries, alpha, beta and the long text.
    if (c.longValue) view->DataController()->SetValue(3, 0, Variant(AnsiString(c.longValue)));
    view->Filtering()->SetMaxDropDownCount(c.maxCount);
    view->Filtering()->SetDropDownWidth(c.dropDownWidth);
    Prepare(0);
    TkxListBox* list = popup->ListBox();
    const int itemHeight = list->ItemHeight();
    // The limit cuts the list only when it is below the count: 3 of 6 entries gives three rows,
    // while a limit of 6 gives six and no scroll bar.
    EXPECT_EQ(list->Height(), c.rows * itemHeight) << c.name;
    int width = c.dropDownWidth;
    if (!width) {
      for (const std::string& text : Texts()) width = std::max(width, TextWidth(text));
      width += 4;
    }
    if (c.scrollBar) width += scrollBar;
    const int cell = Info()->Header()->Items(0)->Bounds.Width();
    // The list is at least as wide as the header cell less the popup's frame. With a cell of 110
    // and a frame of 2, a widest text of 70 gives 74, which is raised to 108; a set width of 300
    // stays 300.
    width = std::max(width, cell - popup->GetHorzFrameWidth());
    EXPECT_EQ(list->Width(), width) << c.name;
    EXPECT_EQ(popup->Width(), width + popup->GetHorzFrameWidth()) << c.name;
  }
  // The list opens with the frame of every painter, and stays inside it.
  EXPECT_EQ(popup->FrameStyle(), 1);
  EXPECT_EQ(popup->ListBox()->Left(), 1);
  Prepare(0);
  // Filling the list again must not push it further in by another frame.
  EXPECT_EQ(popup->ListBox()->Left(), 1);
}

TEST_F(GridFilterPopupTest, ChoosingAnEntryFiltersTheColumn) {
  // The name column starts with a condition on alpha, which the chosen entry replaces or, for
  // (All), removes. The login condition has to survive in every case. (All) leaves the active
  // state as it was, and the other entries switch the filter on.
  struct Case {
    const char* entry;
    bool activeBefore;
    const char* filter;
    bool activeAfter;
  } cases[] = {
      {"(All)", false, "Login 0 x 'x'", false},
      {"(All)", true, "Login 0 x 'x'", true},
      {"beta", false, "Login 0 x 'x' and Name 0 beta 'beta'", true},
      {"(Blanks)", false, "Login 0 x 'x' and Name 0 null 'blank'", true},
      {"(NonBlanks)", false, "Login 0 x 'x' and Name 1 null 'blank'", true},
  };
  for (const Case& c : cases) {
    // The filter is rebuilt for each case, since applying an entry changes both its conditions and
    // its active state.
    Filter()->Clear();
    name->DataBinding()->AddFilterItem(nullptr, foEqual, Variant(AnsiString("alpha")), "", false);
    login->DataBinding()->AddFilterItem(nullptr, foEqual, Variant(AnsiString("x")), "", false);
    Filter()->SetActive(c.activeBefore);
    Prepare(0);
    // Takes an index into the display texts, and works on a list that was filled but not shown.
    popup->ApplyValue(IndexOf(c.entry));
    EXPECT_EQ(Describe(), c.filter) << c.entry;
    EXPECT_EQ(Filter()->Active(), c.activeAfter) << c.entry;
  }
}

TEST_F(GridFilterPopupTest, EscAndEnterWithoutACurrentItemCloseWithoutAChange) {
  for (WORD key : {VK_ESCAPE, VK_RETURN}) {
    Show(0);
    // Esc is sent with an entry current, to show that it is not taken; Enter is sent with none, so
    // there is nothing to apply.
    popup->ListBox()->SetItemIndex(key == VK_ESCAPE ? 2 : -1);
    SendKey(key);
    EXPECT_FALSE(popup->IsPopupShown()) << key;
    EXPECT_TRUE(Filter()->IsEmpty()) << key;
    // Closing empties the list box, so each showing has to fill it again.
    EXPECT_EQ(popup->ListBox()->Items()->Count(), 0) << key;
  }
  // Enter takes the current item.
  Show(0);
  popup->ListBox()->SetItemIndex(IndexOf("alpha"));
  SendKey(VK_RETURN);
  EXPECT_FALSE(popup->IsPopupShown());
  EXPECT_EQ(Describe(), "Name 0 alpha 'alpha'");
}

TEST_F(GridFilterPopupTest, TheListOpensUnderTheHeaderCellAndFollowsTheMouse) {
  Show(1);
  TkxGridColumnHeaderViewInfo* cell = Info()->Header()->Items(1);
  // The list's right edge meets the right edge of the header cell, and its top meets the bottom of
  // the filter button.
  TPoint corner(cell->Bounds.Right, Button(1)->Bounds.Bottom);
  // The popup is placed in screen coordinates, while the header's bounds are relative to the site.
  ClientToScreen(view->GetSite()->Handle(), corner.Ptr());
  EXPECT_EQ(popup->Left() + popup->Width(), corner.X);
  EXPECT_EQ(popup->Top(), corner.Y);
  const int item = IndexOf("2");
  ASSERT_GE(item, 0);
  RECT r;
  SendMessageA(ListWindow(), LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
  // A point just inside the entry's rectangle, in the list window's own coordinates, as the two
  // mouse messages expect.
  const LPARAM at = MAKELPARAM(r.left + 3, r.top + 2);
  // Moving the mouse with no button down is enough to make the entry current; the release below
  // then chooses it, without a press in the list.
  SendMessageA(ListWindow(), WM_MOUSEMOVE, 0, at);
  EXPECT_EQ(popup->ListBox()->ItemIndex(), item);
  SendMessageA(ListWindow(), WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_FALSE(popup->IsPopupShown());
  EXPECT_EQ(Describe(), "Count 0 2 '2'");
}

TEST_F(GridFilterPopupTest, ALayoutOfTheViewClosesTheList) {
  Show(0);
  // The list hangs on a button of the laid-out header, so a new layout closes it, forgets the
  // button and leaves the filter untouched.
  Layout();
  EXPECT_FALSE(popup->IsPopupShown());
  EXPECT_EQ(popup->FilterButton(), nullptr);
  EXPECT_TRUE(Filter()->IsEmpty());
}

// A plain table view's controller makes the drop-down for that view, once.
using GridFilterPopupOfTheViewTest = FilterDialogTest;

TEST_F(GridFilterPopupOfTheViewTest, TheTableControllerMakesTheDropDownForItsView) {
  auto* popup = dynamic_cast<TkxGridFilterPopup*>(view->GetController()->GetFilterPopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GridView(), view);
  // The second call returns the same object, so the controller makes its drop-down once and keeps
  // it.
  EXPECT_EQ(view->GetController()->GetFilterPopup(), popup);
}

}  // namespace grid_filter_popup_tests
