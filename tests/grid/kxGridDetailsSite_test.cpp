// The details site: frame, tab strips, tab hit tests and painting.
#include "kxGridDetailsSite.h"

#include <gtest/gtest.h>

#include "../common/DibSurface.h"
#include "GridFixture.h"
#include "kxStandardPainters.h"

namespace {

// A site over a level with fixed room, drawn by the standard painter on a
// memory bitmap.
class TTestSite : public TkxCustomGridDetailsSiteViewInfo {
  KL_CLASS(TTestSite, TkxCustomGridDetailsSiteViewInfo)
 public:
  TTestSite(TkxGridLevel* ALevel, TkxCanvas* ACanvas, TkxGridLevel* AActive)
      : TkxCustomGridDetailsSiteViewInfo(ALevel), canvas(ACanvas), active(AActive) {}
  TkxCanvas* GetSiteCanvas() override { return canvas; }
  TkxCustomLookAndFeelPainterClass GetSiteLookAndFeelPainter() override {
    return &TkxStandardLookAndFeelPainter::StaticClass();
  }
  // CalculateSite takes its room from these two overrides, so a test may change maxWidth and
  // maxHeight after making the site, as long as it does so before the layout.
  int GetMaxSiteHeight() override { return maxHeight; }
  int GetMaxSiteWidth() override { return maxWidth; }
  // With no active level there is no view to measure, and the site is laid out as an empty one.
  TkxCustomGridView* FindActiveGridView() override { return active ? active->GridView() : nullptr; }
  TkxGridLevel* GetActiveLevel() override { return active; }
  void InitTabHitTest(TkxGridDetailsSiteTabHitTest* AHitTest) override { AHitTest->Owner = grid; }
  // Only records the level. The tab strip of this site stays as it was built, so a test that wants
  // the strip for the new level makes another site.
  void ChangeActiveLevel(TkxGridLevel* ALevel) override { active = ALevel; }

  // Borrowed from the fixture, which frees it in TearDown; a site must be freed before that.
  TkxCanvas* canvas;
  TkxGridLevel* active;
  // Set by MakeSite after construction; InitTabHitTest hands it out as the owner of a tab hit.
  TkxCustomGrid* grid = nullptr;
  int maxWidth = 400;
  int maxHeight = 300;
};

class GridDetailsSiteTest : public GridTest {
 protected:
  // The grid and the canvas are made anew for every test; the canvas draws on the memory bitmap of
  // surface, which as a member outlives it.
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
    canvas = Create<TkxCanvas>(&surface.canvas);
  }
  void TearDown() override {
    canvas->Free();
    GridTest::TearDown();
  }
  // The caller frees the site. Tab options and levels must be set up beforehand, because the tests
  // read the strip straight after this call, before any layout.
  TTestSite* MakeSite(TkxGridLevel* AActive = nullptr) {
    auto* site = Create<TTestSite>(grid->RootLevel(), canvas, AActive);
    site->grid = grid;
    return site;
  }
  // Adds to the levels already there, so a second call extends the strip. The caption is set apart
  // from the name because the tab widths are checked against the caption's text.
  void AddTabs(std::initializer_list<const char*> ACaptions) {
    for (const char* caption : ACaptions) {
      TkxGridLevel* level = AddLevel(grid->RootLevel(), AnsiString("L") + caption, nullptr);
      level->SetCaption(caption);
    }
  }
  TkxGridLevelOptions* Options() { return grid->RootLevelOptions(); }

  DibSurface surface{200, 160};
  TkxCanvas* canvas = nullptr;
  TkxCustomGrid* grid = nullptr;
};

TEST_F(GridDetailsSiteTest, WithoutTabsTheClientIsBoundsLessTheFrame) {
  AddTabs({"One", "Two"});
  // Two levels exist, yet with this position no strip is built at all, which is why TabsViewInfo
  // is null below.
  Options()->SetDetailTabsPosition(dtpNone);
  Options()->SetDetailFrameWidth(3);
  TTestSite* site = MakeSite();
  EXPECT_EQ(site->TabsViewInfo(), nullptr);
  site->CalculateSite(10, 20);
  TRect client;
  site->GetSiteClientBounds(client);
  const TRect& b = site->Bounds();
  // The expected rectangle is derived from the site's own bounds, so the check holds whatever size
  // the layout chose.
  EXPECT_EQ(client, TRect(b.Left + 3, b.Top + 3, b.Right - 3, b.Bottom - 3));
  TRect frame;
  site->GetSiteFrameBounds(frame);
  EXPECT_EQ(frame, b);
  site->Free();
}

TEST_F(GridDetailsSiteTest, OneLeftTabAddsNoInactiveOffset) {
  AddTabs({"Orders"});
  Options()->SetDetailTabsPosition(dtpLeft);
  TTestSite* site = MakeSite();
  ASSERT_NE(site->TabsViewInfo(), nullptr);
  ASSERT_EQ(site->TabsViewInfo()->Count(), 1);
  TkxCustomGridDetailsSiteTabViewInfo* tab = site->TabsViewInfo()->Items(0);
  const int frame = TkxStandardLookAndFeelPainter::StaticClass().TabFrameWidth(true);
  // A caption 40 pixels wide with a tab frame of 1 gives a tab of 40 + 14 + 2 = 56, and the strip
  // below is then 56 + 5 = 61.
  EXPECT_EQ(tab->Width(), canvas->TextWidth("Orders") + 14 + 2 * frame);
  EXPECT_EQ(site->TabsViewInfo()->Width(), tab->Width() + 5);
  site->Free();

  AddTabs({"Lines"});  // a second tab adds the inactive offset
  // The strip belongs to the site it was built with, so the added level needs a new site to show
  // up.
  site = MakeSite();
  int widest = 0;
  for (int i = 0; i < 2; ++i) widest = std::max(widest, site->TabsViewInfo()->Items(i)->Width());
  // The widest tab sets the strip's width. If it measures 56, the strip is 56 + 5 + 3 = 64.
  EXPECT_EQ(site->TabsViewInfo()->Width(), widest + 5 + 3);
  site->Free();
}

TEST_F(GridDetailsSiteTest, ClickingTheSecondLeftTabMakesItActive) {
  AddTabs({"One", "Two", "Three"});
  Options()->SetDetailTabsPosition(dtpLeft);
  TkxGridLevel* first = grid->RootLevel()->Items(0);
  TkxGridLevel* second = grid->RootLevel()->Items(1);
  TTestSite* site = MakeSite(first);
  // Tab bounds and hit tests rest on this layout, so it comes before both.
  site->CalculateSite(0, 0);
  TkxCustomGridDetailsSiteTabViewInfo* tab2 = site->TabsViewInfo()->Items(1);
  const TRect r = tab2->Bounds();
  TkxCustomGridHitTest* test =
      site->GetSiteHitTest(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  ASSERT_NE(test, nullptr);
  // The casts below hold only for a tab hit, which is what this code stands for here.
  EXPECT_EQ(test->HitTestCode(), 50);
  EXPECT_EQ(static_cast<TkxGridDetailsSiteTabHitTest*>(test)->Level, second);
  EXPECT_EQ(static_cast<TkxGridDetailsSiteTabHitTest*>(test)->Owner, grid);
  // The press is reported as handled and ends in ChangeActiveLevel, which moves the site's active
  // level.
  EXPECT_TRUE(tab2->MouseDown(mbLeft, {}));
  EXPECT_EQ(site->GetActiveLevel(), second);
  site->Free();

  site = MakeSite(second);  // the strip is rebuilt for the new active tab
  site->CalculateSite(0, 0);
  TkxCustomGridDetailsSiteTabsViewInfo* tabs = site->TabsViewInfo();
  const int bw = TkxStandardLookAndFeelPainter::StaticClass().TabFrameWidth(true);
  TkxCustomGridDetailsSiteTabViewInfo* t1 = tabs->Items(0);
  TkxCustomGridDetailsSiteTabViewInfo* t2 = tabs->Items(1);
  TkxCustomGridDetailsSiteTabViewInfo* t3 = tabs->Items(2);
  // What is left for the tabs, the inactive offset included. With a widest tab of 56 the strip is
  // 64 and size is 59: the active tab runs from 2 to 61 and the inactive ones from 5 to 61, so
  // their right edges line up.
  const int size = tabs->Width() - 5;
  EXPECT_EQ(t2->Bounds().Left, site->Bounds().Left + 2);
  EXPECT_EQ(t2->Bounds().Right - t2->Bounds().Left, size);  // the full strip
  EXPECT_EQ(t1->Bounds().Left, site->Bounds().Left + 2 + 3);
  EXPECT_EQ(t1->Bounds().Right - t1->Bounds().Left, size - 3);
  // The active tab is taller than its content by four tab frames: content of 16 with a frame of 1
  // gives 20.
  EXPECT_EQ(t2->Bounds().Bottom - t2->Bounds().Top, t2->ContentHeight() + 4 * bw);
  // The active tab has no right border, the side that faces the client area.
  EXPECT_EQ(t2->Borders(), (TkxBorders{bLeft, bTop, bBottom}));
  EXPECT_EQ(t1->Borders(), (TkxBorders{bLeft, bTop, bRight}));     // lost its bottom
  EXPECT_EQ(t3->Borders(), (TkxBorders{bLeft, bRight, bBottom}));  // lost its top
  // The tabs touch without a gap. The neighbours gave up the border they would share with the
  // active tab, so the seam is drawn once.
  EXPECT_EQ(t2->Bounds().Top, t1->Bounds().Bottom);
  EXPECT_EQ(tabs->Bounds().Right, site->Bounds().Left + tabs->Width());
  EXPECT_EQ(tabs->Height(), 4 + t1->Height() + t2->Height() + t3->Height());
  site->Free();
}

TEST_F(GridDetailsSiteTest, AnEmptySiteIsAHundredHighPlusOverheadAndFullWidth) {
  AddTabs({"One", "Two"});
  Options()->SetDetailTabsPosition(dtpTop);
  Options()->SetDetailFrameWidth(2);
  struct Case {
    int maxHeight, expected;  // expected < 0: 100 plus the overhead
  };
  // The first case leaves room to spare and the second is too low, so the cap decides. With a
  // strip 20 high the overhead is 2 * 2 + 20 = 24, which gives a height of 124 and then 60.
  for (const Case& c : {Case{400, -1}, Case{60, 60}}) {
    SCOPED_TRACE(c.maxHeight);
    TTestSite* site = MakeSite();
    site->maxHeight = c.maxHeight;
    const int overhead = 2 * 2 + site->TabsViewInfo()->Height();
    site->CalculateSite(0, 0);
    EXPECT_EQ(site->Bounds().Bottom - site->Bounds().Top,
              c.expected < 0 ? 100 + overhead : c.expected);
    EXPECT_EQ(site->Bounds().Right - site->Bounds().Left, site->maxWidth);
    // The normal height ignores the cap, so it is the same in both cases, 124 in the example
    // above.
    EXPECT_EQ(site->NormalHeight(), 100 + overhead);
    site->Free();
  }
}

TEST_F(GridDetailsSiteTest, AFrameIsDrawnOnlyWhenItHasAWidth) {
  AddTabs({"One"});
  Options()->SetDetailTabsPosition(dtpNone);
  grid->SetColor(clWhite);
  const COLORREF frameColor =
      RGBOf(TkxStandardLookAndFeelPainter::StaticClass().DetailFrameColor());
  for (int width : {0, 2}) {
    SCOPED_TRACE(width);
    Options()->SetDetailFrameWidth(width);
    // A colour other than white, so a pixel the site failed to paint does not pass for background.
    surface.Fill(RGB(1, 2, 3));
    SelectClipRgn(surface.DC(), nullptr);  // the last paint left its bounds excluded
    TTestSite* site = MakeSite();
    // The empty site takes the full width of 100 and is capped at 80 high, so its last pixel is
    // (99, 79), well inside the 200 by 160 bitmap.
    site->maxWidth = 100;
    site->maxHeight = 80;
    site->CalculateSite(0, 0);
    site->PaintDetailsSite(canvas);
    EXPECT_EQ(surface.At(0, 0), width ? frameColor : RGBOf(clWhite));
    EXPECT_EQ(surface.At(99, 79), width ? frameColor : RGBOf(clWhite));
    // The first pixel inside the frame: (2, 2) for a width of 2, and the corner itself when there
    // is no frame.
    EXPECT_EQ(surface.At(width, width), RGBOf(clWhite));
    site->Free();
  }
}

}  // namespace

namespace {

// The grid's own site fills the grid, and its tabs open the grid's levels.
TEST_F(GridDetailsSiteTest, TheGridsSiteOpensTheGridsLevels) {
  AddTabs({"One", "Two", "Three"});
  Options()->SetDetailTabsPosition(dtpLeft);
  Options()->SetDetailFrameWidth(2);
  // The first level is made active so that the press on the second tab is a real change.
  grid->SetActiveLevel(grid->RootLevel()->Items(0));
  grid->ViewInfo()->Calculate();
  TkxGridTopDetailsSiteViewInfo* site = grid->ViewInfo()->DetailsSiteViewInfo();
  ASSERT_NE(site->TabsViewInfo(), nullptr);
  EXPECT_EQ(site->Bounds(), grid->ClientRect());
  TkxCustomGridDetailsSiteTabViewInfo* tab2 = site->TabsViewInfo()->Items(1);
  const TRect r = tab2->Bounds();
  // The hit goes in through the grid's view info here, not through the site, so this also covers
  // the grid passing the point on to its site.
  TkxCustomGridHitTest* test =
      grid->ViewInfo()->GetHitTest((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  ASSERT_EQ(test->HitTestCode(), 50);
  EXPECT_EQ(static_cast<TkxGridDetailsSiteTabHitTest*>(test)->Owner, grid);
  tab2->MouseDown(mbLeft, {});
  // Unlike TTestSite, the grid's own site carries the change through to the grid.
  EXPECT_EQ(grid->ActiveLevel(), grid->RootLevel()->Items(1));
}

}  // namespace
