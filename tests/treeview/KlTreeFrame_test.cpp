// The tree's frame: the client rectangle its border sides leave, the hit
// test over scroll-bar areas, the flat border by focus and pointer, the
// themed frame, and the corner square between the custom bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibSurface.h"
#include "Forms.h"
#include "KlTreeControl.h"
#include "StdCtrls.h"
#include "support/FakeThemeLibrary.h"

namespace tree_frame_test {

using kl::TKlBorderSides;

// Checks the frame of a real tree window, mostly by painting it on off-screen surfaces and reading
// single pixels back. The fixture puts a 200 x 100 tree with the classic frame on a form; each
// test then sets properties, and those that need the window ask for its handle before they send
// messages or draw. The hit code and the border type come from free functions, so their tables run
// without a window. The last test follows the keyboard focus from the tree to its view and back.
class TreeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    tree = Create<TKlTree>(form);
    tree->SetUseXPThemes(false);  // the classic frame; the theme has a test of its own
    tree->SetParent(form);
    tree->SetBounds(10, 10, 200, 100);
  }
  // The tree was created with the form as its owner, so freeing the form is enough.
  void TearDown() override { form->Free(); }
  // The client rectangle the window gives a window rectangle of 200 x 100.
  RECT CalcSize() {
    // With FALSE in wParam the message takes one RECT, the window rectangle going in and the
    // client rectangle coming out. Starting at 0,0 lets the result be read as insets: two-pixel
    // edges on all sides give 2,2,198,98.
    RECT r{0, 0, 200, 100};
    SendMessageA(tree->Handle(), WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  TForm* form = nullptr;
  TKlTree* tree = nullptr;
};

TEST_F(TreeFrameTest, MissingBorderSidesGiveTheirBorderBack) {
  struct TCase {
    const char* name;
    TKlBorderSides sides;
  };
  const TCase cases[] = {
      {"all", kl::AllBorderSides},
      {"none", TKlBorderSides{}},
      {"left and top", TKlBorderSides{kl::ebsLeft, kl::ebsTop}},
      {"right only", TKlBorderSides{kl::ebsRight}},
      {"bottom only", TKlBorderSides{kl::ebsBottom}},
  };
  // The same tree goes through all 2 x 2 x 5 combinations, so each case also has to undo the
  // borders and bars of the one before.
  for (bool ctl3d : {true, false}) {
    for (bool custom : {true, false}) {
      for (const TCase& c : cases) {
        tree->SetCtl3D(ctl3d);
        tree->SetUseCustomScrollBars(custom);
        tree->SetBorderSides(c.sides);
        tree->HandleNeeded();
        // One width serves all four sides. With an edge of 2, "left and top" expects 2,2,200,100
        // and "right only" expects 0,0,198,100.
        int edge = GetSystemMetrics(ctl3d ? SM_CXEDGE : SM_CXBORDER);
        RECT expected{c.sides.Contains(kl::ebsLeft) ? edge : 0,
                      c.sides.Contains(kl::ebsTop) ? edge : 0,
                      200 - (c.sides.Contains(kl::ebsRight) ? edge : 0),
                      100 - (c.sides.Contains(kl::ebsBottom) ? edge : 0)};
        // The window's own bars take their room only without custom bars.
        LONG style = GetWindowLongA(tree->Handle(), GWL_STYLE);
        // The style is read from the live window, so the expectation follows the bars it really
        // has instead of assuming any.
        if (!custom && (style & WS_VSCROLL)) expected.right -= GetSystemMetrics(SM_CXVSCROLL);
        if (!custom && (style & WS_HSCROLL)) expected.bottom -= GetSystemMetrics(SM_CYHSCROLL);
        RECT r = CalcSize();
        std::string what = std::string(c.name) + (ctl3d ? " 3D" : " flat") +
                           (custom ? " custom bars" : " own bars");
        EXPECT_EQ(fixtures::RectText(&r), fixtures::RectText(&expected)) << what;
      }
    }
  }
}

TEST(TreeFrameHitTest, ScrollBarAreasAreBorderWithCustomBars) {
  struct TCase {
    LRESULT framework;
    bool custom;
    LRESULT expected;
  };
  // Only the two scroll-bar codes change, and only with custom bars; client and sizing-edge codes
  // pass through as they came.
  const TCase cases[] = {
      {HTHSCROLL, true, HTBORDER},   {HTVSCROLL, true, HTBORDER},   {HTCLIENT, true, HTCLIENT},
      {HTHSCROLL, false, HTHSCROLL}, {HTVSCROLL, false, HTVSCROLL}, {HTLEFT, true, HTLEFT},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(KlTreeNCHitTest(c.framework, c.custom), c.expected) << c.framework << c.custom;
}

TEST(TreeFrameBorderType, ActiveOrInactiveWithTheFlatRules) {
  struct TCase {
    bool active, custom, flat;
    kl::TKlFlatBorderType activeType, inactiveType, expected;
  };
  // The flat rows return the type chosen by Active. The third row, custom bars without Flat, gives
  // fbtSunken although neither given type is that, and the last turns fbtRaised into
  // fbtRaisedOuter.
  const TCase cases[] = {
      {true, false, true, kl::fbtBump, kl::fbtEtched, kl::fbtBump},
      {false, false, true, kl::fbtBump, kl::fbtEtched, kl::fbtEtched},
      {true, true, false, kl::fbtBump, kl::fbtEtched, kl::fbtSunken},
      {false, true, true, kl::fbtBump, kl::fbtEtched, kl::fbtEtched},
      {true, false, false, kl::fbtRaised, kl::fbtEtched, kl::fbtRaisedOuter},
  };
  for (const TCase& c : cases) {
    TKlTreeBorderInput in;
    in.Active = c.active;
    in.CustomBars = c.custom;
    in.Flat = c.flat;
    in.ActiveType = c.activeType;
    in.InactiveType = c.inactiveType;
    EXPECT_EQ(KlTreeBorderType(in), c.expected);
  }
}

// A raised frame lights its top-left edge, a sunken one shades it.
TEST_F(TreeFrameTest, TheFlatBorderFollowsThePointerAndTheFocus) {
  tree->SetFlat(true);
  tree->SetUseCustomScrollBars(false);
  tree->SetActiveBorderType(kl::fbtRaised);
  tree->SetInactiveBorderType(kl::fbtSunken);
  tree->HandleNeeded();
  // The odd fill colour stays on every pixel the frame does not paint, so a border that was never
  // drawn does not pass for one.
  DibSurface s(200, 100, RGB(1, 2, 3));
  // The left edge each frame type paints.
  auto edgeOf = [&](kl::TKlFlatBorderType Type) {
    // The reference is drawn by the same routine on a surface of its own, so the test holds
    // whatever colours the system uses.
    DibSurface r(200, 100, RGB(1, 2, 3));
    kl::DrawFlatBorder(r.DC(), TRect(0, 0, 200, 100), tree->BkColor(), kl::AllBorderSides, Type);
    // Half way down the left edge, well away from the corners where two sides meet.
    return r.At(0, 50);
  };
  // fbtRaised is drawn as its outer edge only.
  const COLORREF light = edgeOf(kl::fbtRaisedOuter);
  const COLORREF shade = edgeOf(kl::fbtSunken);
  // If both edges had one colour, the checks below could not tell the states apart.
  ASSERT_NE(light, shade);
  tree->DrawBorderOnDC(s.DC());
  EXPECT_EQ(s.At(0, 50), shade) << "inactive";

  // The message is sent by hand; the real pointer plays no part.
  tree->Perform(CM_MOUSEENTER, 0, 0);
  ASSERT_TRUE(tree->MouseInside());
  tree->DrawBorderOnDC(s.DC());
  EXPECT_EQ(s.At(0, 50), light) << "hovered";

  tree->Perform(CM_MOUSELEAVE, 0, 0);
  // All states are drawn over the same surface, so this draw has to replace the light edge left by
  // the hovered one.
  tree->DrawBorderOnDC(s.DC());
  EXPECT_EQ(s.At(0, 50), shade) << "left again";

  form->Show();
  tree->View()->SetFocus();
  // A session may refuse the focus to the window; the focused look is checked only where it was
  // granted.
  if (tree->Focused()) {
    tree->DrawBorderOnDC(s.DC());
    EXPECT_EQ(s.At(0, 50), light) << "focused";
  }
  form->Hide();
}

TEST_F(TreeFrameTest, TheThemedFrameIsTheEditFrameAroundTheClientArea) {
  // The fake is bound before themes are switched on, so the tree's theme calls reach it.
  fixtures::FakeThemeLibrary fake;
  fake.Bind();
  tree->SetUseXPThemes(true);
  tree->HandleNeeded();
  ASSERT_TRUE(tree->IsThemeApplied());
  // Whatever was logged while the theme was being applied is dropped; only the calls of the one
  // border draw remain.
  fake.log.clear();
  DibSurface s(200, 100);
  tree->DrawBorderOnDC(s.DC());
  std::vector<std::string> expected = {"OpenThemeData EDIT",
                                       "DrawThemeBackground EDIT 0 0 (0,0,200,100) nil",
                                       "CloseThemeData EDIT"};
  // The whole log is compared, so a second background or a theme handle left open fails too.
  EXPECT_EQ(fake.log, expected);
  // The fake ends with this body while the tree lives until TearDown, so theming is switched off
  // first.
  tree->SetUseXPThemes(false);
}

TEST_F(TreeFrameTest, TheCornerSquareTakesTheVerticalBarsColour) {
  tree->SetUseCustomScrollBars(true);
  tree->HandleNeeded();
  tree->SetUpdating(true);
  // Thirty rows are too tall for 100 pixels and the text is too wide for 200, which brings up both
  // bars and so the corner between them.
  for (int i = 0; i < 30; ++i)
    tree->Items()->AddChild(nullptr, WideString(L"a long item text that runs far beyond the right "
                                                L"edge of the tree, item ") +
                                         std::to_wstring(i));
  tree->SetUpdating(false);
  ASSERT_TRUE(tree->HorzBarShown());
  ASSERT_TRUE(tree->VertBarShown());
  DibSurface s(200, 100, RGB(1, 2, 3));
  tree->Perform(WM_PAINT, reinterpret_cast<WPARAM>(s.DC()), 0);
  kl::TKlScrollBar* v = tree->VertScrollBar();
  kl::TKlScrollBar* h = tree->HorzScrollBar();
  // The middle of the vertical bar across and the middle of the horizontal bar down meet in the
  // corner, outside both bars.
  int x = v->Left() + v->Width() / 2, y = h->Top() + h->Height() / 2;
  // The bar's colour may be a system colour constant, so it is resolved to RGB before it is
  // compared with a pixel.
  EXPECT_EQ(s.At(x, y), static_cast<COLORREF>(ColorToRGB(v->Color())));
}

}  // namespace tree_frame_test

namespace tree_frame_test {

// The tree hands the focus to its view, and back to the control before it
// when the view gives it away (a backward tab out of the view).
TEST_F(TreeFrameTest, TheFocusGoesOnToTheView) {
  TEdit* before = Create<TEdit>(form);
  before->SetParent(form);
  // The edit comes before the tree in the tab order, which makes it the control a backward move
  // reaches.
  before->SetTabOrder(0);
  tree->SetTabOrder(1);
  form->Show();
  tree->SetFocus();
  // Without a focus the rest would prove nothing. The form is still freed by TearDown.
  if (GetFocus() == nullptr) GTEST_SKIP() << "no keyboard focus in this session";
  EXPECT_EQ(GetFocus(), tree->View()->Handle());
  // The tree counts as focused although the window with the focus is its view's.
  EXPECT_TRUE(tree->Focused());
  ::SetFocus(tree->Handle());  // from the view: passed back
  // Had the tree simply passed the focus on again, it would be back in the view and a backward tab
  // could never leave.
  EXPECT_EQ(GetFocus(), before->Handle());
  EXPECT_FALSE(tree->Focused());
  form->Hide();
}

}  // namespace tree_frame_test
