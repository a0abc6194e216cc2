// The Tabs style: class answers, active tab geometry, the classic shape,
// page rectangles and the theme parts of a tab.
#include "kxPCTabsPainter.h"

#include <gtest/gtest.h>

#include "../common/DibSurface.h"
#include "kxPCFixture.h"

namespace pc_tests {

// Paints a tab control in style 1 onto a memory surface and compares tab rectangles, single pixels
// and theme part numbers with fixed expectations. The fixture registers the painter class and then
// selects the style, so T() can treat the control's painter as a TkxPCTabsPainter in each test.
// Painting tests fill the surface with magenta first, so HasMarker can tell whether a pixel was
// left unpainted. Pixel positions are derived from GetTabFullRect, whose Right and Bottom are
// exclusive: the last column of a tab is Right - 1.
bool HasMarker(const DibSurface& D, COLORREF Marker);

class TabsStyleTest : public TabControlTest {
 protected:
  void SetUp() override {
    TabControlTest::SetUp();
    RegisterPainterClass(&TkxPCTabsPainter::StaticClass());
    // Style 1 is the ID this painter class answers to, so the class has to be registered before
    // the style is chosen.
    pc->SetStyle(1);
  }
  void TearDown() override {
    // The form goes while the painter class is still registered, and the pointer is cleared so
    // that the base TearDown meets no freed form.
    if (form) form->Free();
    form = nullptr;
    UnregisterPainterClass(&TkxPCTabsPainter::StaticClass());
    TabControlTest::TearDown();
  }
  // The cast is unchecked: it holds only while the control keeps style 1.
  TkxPCTabsPainter* T() const { return static_cast<TkxPCTabsPainter*>(pc->Painter()); }
};

TEST_F(TabsStyleTest, ClassAnswers) {
  const TkxPCPainterMeta& m = TkxPCTabsPainter::StaticClass();
  EXPECT_EQ(m.GetStyleID(), 1);
  EXPECT_EQ(m.GetStyleName(), "Tabs");
  EXPECT_EQ(m.GetStandardStyle(), 0);
  TkxLookAndFeel* lf = Create<TkxLookAndFeel>(nullptr);
  lf->SetNativeStyle(false);
  lf->SetKind(lfStandard);
  EXPECT_TRUE(m.HasLookAndFeel(lf));
  EXPECT_FALSE(m.IsDefault(lf));
  lf->SetKind(lfFlat);
  EXPECT_FALSE(m.HasLookAndFeel(lf));
  // The kind is still lfFlat here, so native style alone is enough to make IsDefault true.
  lf->SetNativeStyle(true);
  EXPECT_TRUE(m.IsDefault(lf));
  lf->Free();
  EXPECT_TRUE(m.IsActiveRowAdjacentToPage());
  EXPECT_FALSE(m.AllowMultiSelection());
  EXPECT_FALSE(m.IsTabPressable());
  EXPECT_EQ(pc->Painter()->ClassType(), &m);
}

TEST_F(TabsStyleTest, ExpansionOnlyForTheActiveTabByPositionKind) {
  AddTabs({"Info", "Notes"});
  struct Case {
    TkxTabPosition Pos;
    // Offsets added to the sides of the tab, so a negative Left or Top grows it. The page side
    // gets 1 and the other three sides get 2: for tpTop, 2 left, 2 up, 2 right and 1 down.
    TRect Expected;
  } cases[] = {{tpTop, TRect(-2, -2, 2, 1)},
               {tpBottom, TRect(-2, -1, 2, 2)},
               {tpLeft, TRect(-2, -2, 1, 2)},
               {tpRight, TRect(-1, -2, 2, 2)}};
  for (const Case& k : cases) {
    pc->SetTabPosition(k.Pos);
    TRect r;
    T()->GetTabExpansion(0, r);
    EXPECT_EQ(r, k.Expected) << int(k.Pos);
    T()->GetTabExpansion(1, r);
    EXPECT_EQ(r, TRect(0, 0, 0, 0)) << int(k.Pos);
  }
}

TEST_F(TabsStyleTest, TopActiveTabStandsOutAndOpensIntoThePage) {
  pc->SetTabWidth(60);
  AddTabs({"a", "b", "c"});
  pc->SetTabIndex(1);
  const COLORREF marker = RGB(255, 0, 255);
  DibSurface d(300, 200, marker);
  pc->Update();
  pc->PaintTo(d.DC(), 0, 0);
  // With tab 1 active the unexpanded tabs 0 and 1 would span 2..62 and 62..122; the expansion
  // makes the active one 60..124.
  const TRect a = pc->GetTabFullRect(1), l = pc->GetTabFullRect(0), r = pc->GetTabFullRect(2);
  EXPECT_EQ(a.Height(), l.Height() + 3);  // 2 above, 1 into the page frame
  EXPECT_EQ(a.Top, l.Top - 2);
  EXPECT_EQ(a.Left, l.Right - 2);  // overlaps both neighbours by 2
  EXPECT_EQ(a.Right, r.Left + 2);
  // The classic edges of an inactive tab.
  EXPECT_EQ(d.At(l.Left, l.Bottom - 1), RGBOf(clBtnHighlight));
  EXPECT_EQ(d.At(l.Left + 2, l.Top), RGBOf(clBtnHighlight));
  EXPECT_EQ(d.At(l.Left + 1, l.Top + 2), RGBOf(cl3DLight));
  // The right edge is two columns wide, the darker colour outermost.
  EXPECT_EQ(d.At(r.Right - 1, r.Top + 5), RGBOf(cl3DDkShadow));
  EXPECT_EQ(d.At(r.Right - 2, r.Top + 5), RGBOf(clBtnShadow));
  // The rounded corners in clBtnFace.
  for (TPoint p :
       {TPoint(a.Left, a.Top), TPoint(a.Left, a.Top + 1), TPoint(a.Left + 1, a.Top),
        TPoint(a.Right - 1, a.Top), TPoint(a.Right - 2, a.Top), TPoint(a.Right - 1, a.Top + 1)})
    EXPECT_EQ(d.At(p.X, p.Y), RGBOf(clBtnFace)) << p.X << "," << p.Y;
  // Row B: the light start, then the face across the opening.
  const int B = a.Bottom;
  // Bottom is exclusive, so B is the first row below the tab. With the tab at 60..124, columns 60
  // and 61 are light and 62 to 123 are face.
  EXPECT_EQ(d.At(a.Left, B), RGBOf(cl3DLight));
  EXPECT_EQ(d.At(a.Left + 1, B), RGBOf(cl3DLight));
  for (int x = a.Left + 2; x < a.Right; ++x) EXPECT_EQ(d.At(x, B), RGBOf(clBtnFace)) << x;
  // Inactive tabs stand on the control's colour strip.
  EXPECT_EQ(d.At(l.Left + 5, l.Bottom - 1), RGBOf(pc->Color()));
  // Each clip region pushed while painting must have been popped again.
  EXPECT_EQ(T()->ClipStackDepth(), 0);
  EXPECT_FALSE(HasMarker(d, marker));
}

TEST_F(TabsStyleTest, ActiveTabAtBothControlEdgesOpensWithItsCorners) {
  pc->SetTabWidth(60);
  AddTabs({"a"});
  // One tab of 60 starts at 2 and grows by 2 on both sides, giving 0..64, so a control 64 wide is
  // touched at both edges.
  pc->SetBounds(10, 10, 64, 100);
  DibSurface d(64, 100, RGB(255, 0, 255));
  pc->Update();
  pc->PaintTo(d.DC(), 0, 0);
  const TRect a = pc->GetTabFullRect(0);
  ASSERT_EQ(a.Left, 0);
  ASSERT_EQ(a.Right, 64);
  EXPECT_EQ(d.At(0, a.Bottom), RGBOf(clBtnHighlight));
  EXPECT_EQ(d.At(1, a.Bottom), RGBOf(cl3DLight));
  // Columns 61, 62 and 63: the face ends three pixels before the edge, and the last two carry the
  // shadow colours of the page frame.
  EXPECT_EQ(d.At(a.Right - 3, a.Bottom), RGBOf(clBtnFace));
  EXPECT_EQ(d.At(a.Right - 2, a.Bottom), RGBOf(clBtnShadow));
  EXPECT_EQ(d.At(a.Right - 1, a.Bottom), RGBOf(cl3DDkShadow));
}

TEST_F(TabsStyleTest, MirroredShapesKeepTheirOpenSideTowardThePage) {
  pc->SetTabWidth(60);
  AddTabs({"a", "b"});
  struct Case {
    TkxTabPosition Pos;
    int dx, dy;  // one step from the active tab's page side into the page
  } cases[] = {{tpBottom, 0, -1}, {tpLeft, 1, 0}, {tpRight, -1, 0}};
  for (const Case& k : cases) {
    pc->SetTabPosition(k.Pos);
    DibSurface d(300, 200, RGB(255, 0, 255));
    pc->Update();
    pc->PaintTo(d.DC(), 0, 0);
    const TRect a = pc->GetTabFullRect(0);
    const int cx = (a.Left + a.Right) / 2, cy = (a.Top + a.Bottom) / 2;
    // The opening line just outside the tab on the page side is face coloured.
    const int ox = k.dx > 0 ? a.Right : k.dx < 0 ? a.Left - 1 : cx;
    // For tpBottom the row just above the tab is Top - 1; side tabs are probed at half their
    // height.
    const int oy = k.dy < 0 ? a.Top - 1 : cy;
    EXPECT_EQ(d.At(ox, oy), RGBOf(clBtnFace)) << int(k.Pos);
    // The outer corner pixel is face coloured, the outer edge light or dark.
    const int outerX = k.dx > 0 ? a.Left : k.dx < 0 ? a.Right - 1 : a.Left;
    // The corner probed lies away from the page: bottom left for tpBottom, top left for tpLeft,
    // top right for tpRight.
    const int outerY = k.dy < 0 ? a.Bottom - 1 : a.Top;
    EXPECT_EQ(d.At(outerX, outerY), RGBOf(clBtnFace)) << int(k.Pos);
    EXPECT_EQ(T()->ClipStackDepth(), 0);
    EXPECT_FALSE(HasMarker(d, RGB(255, 0, 255))) << int(k.Pos);
  }
}

TEST_F(TabsStyleTest, HighlightedTabFilledAndPageFrameFollowsTheRows) {
  pc->SetTabWidth(60);
  AddTabs({"a", "b"});
  pc->Tabs()->Tabs(1)->SetHighlighted(true);
  DibSurface d(300, 200, RGB(255, 0, 255));
  pc->Update();
  pc->PaintTo(d.DC(), 0, 0);
  const TRect b = pc->GetTabFullRect(1);
  EXPECT_EQ(d.At(b.Left + 4, b.Top + 4), RGBOf(clHighlight));
  TRect page;
  T()->GetPageFrameRect(page);
  // The frame keeps 2 pixels from the 300 by 200 control, and begins 1 below the tab row, where
  // the active tab reaches into it.
  EXPECT_EQ(page, TRect(2, pc->TopOrLeftPartRect().Bottom + 1, 298, 198));
  pc->SetTabPosition(tpBottom);
  T()->GetPageFrameRect(page);
  EXPECT_EQ(page, TRect(2, 2, 298, pc->BottomOrRightPartRect().Top - 1));
  pc->SetHideTabs(true);
  T()->GetPageFrameRect(page);
  EXPECT_EQ(page, TRect(2, 2, 298, 198));
}

TEST_F(TabsStyleTest, RowsStartTwoPixelsInFromTheEdge) {
  pc->SetTabWidth(60);
  AddTabs({"a", "b"});
  // The active first tab grows by 2 toward the start, so it reaches the edge.
  EXPECT_EQ(pc->GetTabFullRect(1).Left, 62);
  EXPECT_EQ(pc->GetTabFullRect(0).Left, 0);
  // The 2 pixels above an inactive tab are the room the active one grows into.
  EXPECT_EQ(pc->GetTabFullRect(1).Top, 2);
}

TEST_F(TabsStyleTest, ThemePartsByPlaceInRow) {
  pc->SetTabWidth(60);
  AddTabs({"a", "b", "c"});
  struct Case {
    // The active tab has state 3 and the others 1. An active tab gets part 6 when first and 5
    // otherwise; an inactive one gets 2 when first, 3 when last and 1 between.
    int Active, Index, Part, State;
  } cases[] = {
      {0, 0, 6, 3}, {0, 1, 1, 1}, {0, 2, 3, 1},  // active first
      {1, 1, 5, 3}, {1, 0, 2, 1},                // active middle
      {2, 2, 5, 3},                              // active last in a single line
  };
  for (const Case& k : cases) {
    pc->SetTabIndex(k.Active);
    int part = 0, state = 0;
    T()->GetTabThemeParts(k.Index, part, state);
    EXPECT_EQ(part, k.Part) << k.Active << "/" << k.Index;
    EXPECT_EQ(state, k.State) << k.Active << "/" << k.Index;
  }
  // Stretched rows: the active last tab takes the right edge part.
  pc->SetBounds(10, 10, 150, 200);
  pc->SetMultiLine(true);
  pc->Tabs()->Add("d");
  // Three tabs of 60 need 180 and do not fit into 150, so four tabs make two rows.
  ASSERT_EQ(pc->RowCount(), 2);
  pc->SetTabIndex(0);
  int part = 0, state = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == pc->MainTabVisibleIndex()) continue;
    // The test for i == 3 comes first and keeps GetTab(i + 1) inside the list.
    const bool rowLast = i == 3 || pc->VisibleTabList()->GetTab(i + 1)->DisplayedRow !=
                                       pc->VisibleTabList()->GetTab(i)->DisplayedRow;
    const bool rowFirst = i == 0 || pc->VisibleTabList()->GetTab(i - 1)->DisplayedRow !=
                                        pc->VisibleTabList()->GetTab(i)->DisplayedRow;
    T()->GetTabThemeParts(i, part, state);
    // First in the row wins over last, so a tab that is both would expect part 2.
    EXPECT_EQ(part, rowFirst ? 2 : rowLast ? 3 : 1) << i;
  }
}

}  // namespace pc_tests
