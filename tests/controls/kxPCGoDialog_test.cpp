// The go dialog of the tab control: its list, its size and placement, the
// keys and the mouse that choose a tab, closing, and its border.
#include "kxPCGoDialog.h"

#include <gtest/gtest.h>

#include "../common/DibSurface.h"
#include "kxPCFixture.h"
#include "kxPCTabsPainter.h"

namespace pc_tests {

// Drives the tab control's go dialog through a control in style 1 with tabs 60 wide and the
// pcoGoDialog option set. The tests reach the dialog through D() and its list box through L().
// They open it as a user would, with a press and a release on the go button. SetUp registers the
// painter class before it chooses the style, and TearDown frees the form before it unregisters the
// class, because the control's painter may not outlive its class.
class GoDialogTest : public TabControlTest {
 protected:
  void SetUp() override {
    TabControlTest::SetUp();
    RegisterPainterClass(&TkxPCTabsPainter::StaticClass());
    pc->SetStyle(1);
    pc->SetTabWidth(60);
    pc->SetOptions(TkxPCOptions({pcoGoDialog}));
    // The tests use D() without a null check. A fatal failure here keeps the test body from
    // running.
    ASSERT_NE(pc->GoDialog(), nullptr);
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    UnregisterPainterClass(&TkxPCTabsPainter::StaticClass());
    TabControlTest::TearDown();
  }
  TkxPCGoDialog* D() const { return pc->GoDialog(); }
  TkxPCGoDialogListBox* L() const { return D()->ListBox(); }
  void AddNamed(int Count) {
    for (int i = 0; i < Count; ++i) pc->Tabs()->Add(AnsiString("Tab") + std::to_string(i));
  }
  // Joins the list's captions with single spaces, so one string compare covers the number of
  // items, their texts and their order. It suits captions that are not empty and hold no spaces.
  std::string Items() const {
    std::string s;
    for (int i = 0; i < L()->Items()->Count(); ++i)
      s += (s.empty() ? "" : " ") + L()->Items()->Strings(i);
    return s;
  }
  TRect GoButton() const {
    TRect r;
    pc->Painter()->GetGoButtonBounds(r);
    return r;
  }
  // Needs a go button on screen, so the tests that call it add 12 tabs: 12 * 60 = 720 is more than
  // the control's line holds. The bounds are read at each call, because the button moves with the
  // tab and navigator positions.
  void OpenByGoButton() {
    const TPoint p = Center(GoButton());
    Press(p);
    Release(p);
  }
};

// Charlie is hidden and echo disabled, so delta, alpha and bravo remain. With tab 3 active and no
// sorting, bravo is item 2. With pcoSort and tab 0 active, delta moves to the end and is item 2 as
// well. An active tab that is itself hidden or disabled is not listed, so nothing is selected and
// the index is -1.
TEST_F(GoDialogTest, ListsEnabledVisibleTabsAndPreselectsTheActiveOne) {
  AddTabs({"delta", "&alpha", "charlie", "bravo", "echo"});
  pc->Tabs()->Tabs(2)->SetVisible(false);
  pc->Tabs()->Tabs(4)->SetEnabled(false);
  struct Case {
    bool Sort;
    int Active;
    bool HideActive, DisableActive;
    const char* Items;
    int Selected;
  } cases[] = {{false, 3, false, false, "delta alpha bravo", 2},
               {true, 0, false, false, "alpha bravo delta", 2},
               {false, 1, true, false, "delta bravo", -1},
               {false, 1, false, true, "delta bravo", -1}};
  for (const Case& k : cases) {
    pc->SetOptions(k.Sort ? TkxPCOptions({pcoGoDialog, pcoSort}) : TkxPCOptions({pcoGoDialog}));
    // The last two rows hide or disable tab 1. Both flags are put back before the tab is made
    // active, so no row depends on the one before it.
    pc->Tabs()->Tabs(1)->SetVisible(true);
    pc->Tabs()->Tabs(1)->SetEnabled(true);
    pc->SetTabIndex(k.Active);
    if (k.HideActive) pc->Tabs()->Tabs(k.Active)->SetVisible(false);
    if (k.DisableActive) pc->Tabs()->Tabs(k.Active)->SetEnabled(false);
    // Gives the chosen tab a value other than -1 while a tab is active, so the check after
    // FillList shows that filling the list resets it.
    D()->SetChosenTab(pc->TabIndex());
    D()->FillList();
    EXPECT_EQ(Items(), k.Items) << k.Sort << k.Active;
    EXPECT_EQ(L()->ItemIndex(), k.Selected) << k.Sort << k.Active;
    EXPECT_EQ(D()->ChosenTab(), -1);
    // Each item knows its tab.
    for (int i = 0; i < L()->Items()->Count(); ++i) {
      // The item's position is not the tab's index once the list is sorted or tabs are left out:
      // in the sorted row, item 0 is alpha, which is tab 1. The object stored with the item leads
      // back to the tab.
      const int tab = static_cast<TkxTabIndex*>(L()->Items()->Objects(i))->Index;
      EXPECT_EQ(pc->Tabs()->Tabs(tab)->DisplayCaption(), L()->Items()->Strings(i));
    }
  }
}

// The list shows as many rows as there are tabs, up to seven: 3 tabs give 3 rows and 10 give 7.
// Its width stays 125 whatever the captions are, so a wide caption brings a horizontal scroll bar
// instead of a wider list.
TEST_F(GoDialogTest, SizeShowsSevenRowsAndRoomForTheScrollBars) {
  struct Case {
    int Tabs;
    bool WideCaption;
    int Rows;
    bool HorizontalBar;
  } cases[] = {
      {3, false, 3, false}, {10, false, 7, false}, {3, true, 3, true}, {10, true, 7, true}};
  for (const Case& k : cases) {
    pc->Tabs()->Clear();
    AddNamed(k.Tabs);
    if (k.WideCaption) pc->Tabs()->Tabs(0)->SetCaption("A caption far wider than the list is");
    D()->CalculateSize();
    const int item = L()->ItemHeight();
    // The bar's height is added to the rows, so all of them stay visible above it. The 4 in the
    // checks below is the border, 2 pixels on each side.
    const int height = k.Rows * item + (k.HorizontalBar ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    EXPECT_EQ(D()->ClientWidth(), 125 + 4) << k.Tabs << k.WideCaption;
    EXPECT_EQ(D()->ClientHeight(), height + 4) << k.Tabs << k.WideCaption;
    EXPECT_EQ(L()->BoundsRect(), TRect(2, 2, 127, height + 2));
    EXPECT_EQ(D()->ViewInfo()->ClientRect, TRect(2, 2, 127, height + 2));
  }
}

// In the table, Horz is 2 for the right navigator positions and 0 for the left ones, while Vert is
// 2 for the top positions and 0 for the bottom ones.
TEST_F(GoDialogTest, AlignmentByTabAndNavigatorPosition) {
  AddNamed(12);
  struct Case {
    TkxTabPosition Tp;
    TkxPCNavigatorPosition Np;
    int Horz, Vert;
  } cases[] = {{tpTop, npRightTop, 2, 2},       {tpTop, npLeftTop, 0, 2},
               {tpBottom, npRightBottom, 2, 0}, {tpBottom, npLeftBottom, 0, 0},
               {tpLeft, npLeftTop, 0, 2},       {tpLeft, npLeftBottom, 0, 0},
               {tpRight, npRightTop, 2, 2},     {tpRight, npRightBottom, 2, 0}};
  for (const Case& k : cases) {
    pc->SetTabPosition(k.Tp);
    pc->SetNavigatorPosition(k.Np);
    pc->Update();
    OpenByGoButton();
    ASSERT_TRUE(D()->IsPopupShown()) << int(k.Tp) << int(k.Np);
    EXPECT_EQ(D()->AlignHorz(), k.Horz) << int(k.Tp) << int(k.Np);
    EXPECT_EQ(D()->AlignVert(), k.Vert) << int(k.Tp) << int(k.Np);
    EXPECT_EQ(D()->OwnerBounds(), GoButton());
    EXPECT_EQ(D()->OwnerBoundsControl(), pc);
    // Each row has to start with the dialog closed, since the next one opens it with a fresh
    // click.
    D()->ClosePopup(false);
    EXPECT_FALSE(pc->GoDialogShowing());
  }
}

TEST_F(GoDialogTest, KeysAndMouseChooseATab) {
  AddNamed(12);
  pc->SetTabIndex(2);
  struct Case {
    const char* Action;
    int Expected;
  } cases[] = {{"esc", 2}, {"enter", 4}, {"release", 6}};
  for (const Case& k : cases) {
    pc->SetTabIndex(2);
    OpenByGoButton();
    ASSERT_TRUE(pc->GoDialogShowing()) << k.Action;
    ASSERT_EQ(pc->NavigatorButtonState(nbGoDialog), nbsPressed);
    EXPECT_EQ(L()->ItemIndex(), 2);
    const std::string a = k.Action;
    if (a == "esc" || a == "enter") {
      // Moves the selection off the active tab. Escape must then leave tab 2 active, while Enter
      // must activate tab 4.
      L()->SetItemIndex(4);
      WORD key = a == "esc" ? VK_ESCAPE : VK_RETURN;
      L()->KeyDown(key, TShiftState());
    } else {
      // The current item follows the pointer; releasing over it chooses it.
      const TRect r = L()->ItemRect(6);
      const int x = r.Left + 5, y = (r.Top + r.Bottom) / 2;
      L()->MouseMove(TShiftState(), x, y);
      EXPECT_EQ(L()->ItemIndex(), 6);
      L()->MouseUp(mbLeft, TShiftState(), x, y);
    }
    EXPECT_FALSE(pc->GoDialogShowing()) << k.Action;
    EXPECT_FALSE(D()->IsPopupShown()) << k.Action;
    EXPECT_EQ(pc->NavigatorButtonState(nbGoDialog), nbsNormal) << k.Action;
    EXPECT_EQ(pc->TabIndex(), k.Expected) << k.Action;
  }
}

// A press on the go button while the dialog is open does two things: the popup's watch closes the
// dialog, then the control receives the same press. The OwnerClicked mark tells the control to
// ignore that press. Without it the dialog would open again at once.
TEST_F(GoDialogTest, TheClickThatClosedTheDialogDoesNotReopenIt) {
  AddNamed(12);
  OpenByGoButton();
  ASSERT_TRUE(D()->IsPopupShown());
  // The popup's mouse watch closes it and marks the click on its owner.
  const TPoint p = Center(GoButton());
  PopupHookMouse(WM_LBUTTONDOWN, pc->Handle(), pc->ClientToScreen(p));
  EXPECT_FALSE(D()->IsPopupShown());
  EXPECT_FALSE(pc->GoDialogShowing());
  EXPECT_TRUE(D()->OwnerClicked());
  // This is the press that the hook has already seen. It uses up the mark, which is why
  // OwnerClicked is false afterwards and the following click opens the dialog.
  Press(p);
  Release(p);
  EXPECT_FALSE(D()->IsPopupShown());
  EXPECT_FALSE(D()->OwnerClicked());
  // The next click opens it again.
  OpenByGoButton();
  EXPECT_TRUE(D()->IsPopupShown());
  D()->ClosePopup(false);
}

// Two nested one-pixel edges make up the 2-pixel margin around the list. The outer one is
// cl3DLight at the left and top and cl3DDkShadow at the right and bottom, the inner one
// clBtnHighlight and clBtnShadow. The pixel at (w - 1, h - 1) belongs to the dark outer edge.
TEST_F(GoDialogTest, BorderIsTwoRaisedEdges) {
  AddNamed(4);
  // Sets the client size without showing the popup, so the border can be painted straight onto a
  // surface of that size.
  D()->CalculateSize();
  const int w = D()->ClientWidth(), h = D()->ClientHeight();
  DibSurface d(w, h, RGB(255, 0, 255));
  TCanvas* c = Create<TCanvas>();
  c->SetHandle(d.DC());
  TkxCanvas* kc = Create<TkxCanvas>(c);
  D()->ViewInfo()->Paint(kc);
  struct Pixel {
    int X, Y;
    TColor Color;
  } pixels[] = {{0, 5, cl3DLight},        {5, 0, cl3DLight},       {w - 1, 5, cl3DDkShadow},
                {5, h - 1, cl3DDkShadow}, {1, 5, clBtnHighlight},  {5, 1, clBtnHighlight},
                {w - 2, 5, clBtnShadow},  {5, h - 2, clBtnShadow}, {w - 1, h - 1, cl3DDkShadow}};
  for (const Pixel& p : pixels) EXPECT_EQ(d.At(p.X, p.Y), RGBOf(p.Color)) << p.X << "," << p.Y;
  // The inside is the list's.
  EXPECT_EQ(d.At(w / 2, h / 2), RGB(255, 0, 255));
  // The wrapper goes before the canvas it draws on. The canvas then lets go of the device context,
  // which belongs to the surface.
  kc->Free();
  c->SetHandle(nullptr);
  c->Free();
}

}  // namespace pc_tests
