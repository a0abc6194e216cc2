// Resizing floating windows: the toolbar's sizes for each line count, its
// snapping with given values, and the loop driven by posted messages.
#include "BarSizingLoop.h"

#include "BarDragFixture.h"

namespace {

TEST(BarSizingRules, Tolerance) {
  struct Case {
    const char* name;
    std::vector<TPoint> sizes;
    TPoint current;
    bool vertical;
    int tolerance;
  } cases[] = {
      {"12 pixels when the neighbours are far",
       {{200, 40}, {120, 70}, {80, 100}},
       {120, 70},
       false,
       12},
      {"less when a neighbour is closer", {{130, 40}, {120, 50}, {110, 60}}, {120, 50}, false, 9},
      {"measured in the dimension being sized",
       {{130, 40}, {120, 50}, {110, 60}},
       {120, 50},
       true,
       9},
      {"the first size has only a next one", {{125, 40}, {120, 50}}, {125, 40}, false, 4},
      {"never below 0", {{121, 40}, {121, 50}, {120, 60}}, {121, 50}, false, 0},
      {"a size not in the list keeps 12", {{200, 40}, {120, 70}}, {150, 60}, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TBarCustomToolbar::SizingTolerance(c.sizes, c.current, c.vertical), c.tolerance);
  }
}

// Steps of one resizing: where the cursor goes and what the bounds become.
struct TTrackStep {
  int cursor;  // X for the left and right edges, Y for the top and bottom
  TRect bounds;
  int floatingWidth;
  bool changed;
};

void RunTrack(int Edge, const std::vector<TPoint>& Sizes, const std::vector<TTrackStep>& Steps) {
  const bool vertical = Edge == 2 || Edge == 5;
  TBarToolbarSizing sizing;
  sizing.Edge = Edge;
  sizing.Sizes = Sizes;
  sizing.Left = 100;
  sizing.Top = 100;
  sizing.Width = 200;
  sizing.Height = 40;
  sizing.FrameWidth = 4;
  sizing.Tolerance = 12;
  const TRect start = Bounds(100, 100, 200, 40);
  for (const TTrackStep& s : Steps) {
    SCOPED_TRACE(testing::Message() << "edge " << Edge << ", cursor at " << s.cursor);
    const TPoint cursor = vertical ? TPoint(150, s.cursor) : TPoint(s.cursor, 120);
    TRect bounds(1, 2, 3, 4);
    TBarCustomToolbar::TrackSizing(sizing, cursor, bounds, start);
    EXPECT_EQ(bounds, s.bounds);
    EXPECT_EQ(sizing.ChosenFloatingWidth, s.floatingWidth);
    EXPECT_EQ(sizing.Changed, s.changed);
  }
}

const TRect kStart = Bounds(100, 100, 200, 40);

TEST(BarSizingRules, TheRightEdgeJumpsBetweenTheLineSizes) {
  // Widest first: one line of 200 x 40, then two, three and four lines.
  const std::vector<TPoint> sizes{{200, 40}, {120, 70}, {80, 100}, {40, 160}};
  RunTrack(1, sizes,
           {
               {300, kStart, 0, false},
               {289, kStart, 0, false},  // within the tolerance
               {287, Bounds(100, 100, 120, 70), 112, true},
               {295, Bounds(100, 100, 120, 70), 112, true},  // no width between steps
               {190, Bounds(100, 100, 80, 100), 72, true},
               {100, Bounds(100, 100, 40, 160), 32, true},  // the smallest at most
               {301, kStart, 0, false},                     // the other side snaps again
               {320, kStart, 0, false},                     // nothing is wider than one line
           });
}

TEST(BarSizingRules, TheLeftEdgeMovesTheLeftSide) {
  const std::vector<TPoint> sizes{{200, 40}, {120, 70}, {80, 100}, {40, 160}};
  RunTrack(0, sizes,
           {
               {111, kStart, 0, false},
               {113, TRect(180, 100, 300, 170), 112, true},
               {190, TRect(220, 100, 300, 200), 72, true},
           });
}

TEST(BarSizingRules, TheBottomEdgeGrowsInWholeLinesEachNarrower) {
  // Tallest first; one line is the lowest.
  const std::vector<TPoint> sizes{{40, 160}, {80, 100}, {120, 70}, {200, 40}};
  RunTrack(5, sizes,
           {
               {151, kStart, 0, false},  // within the tolerance below 52
               {152, Bounds(100, 100, 120, 70), 112, true},
               {175, Bounds(100, 100, 80, 100), 72, true},
               {400, Bounds(100, 100, 40, 160), 32, true},
               {139, kStart, 0, false},
           });
}

TEST(BarSizingRules, TheTopEdgeMovesTheTop) {
  const std::vector<TPoint> sizes{{40, 160}, {80, 100}, {120, 70}, {200, 40}};
  RunTrack(2, sizes,
           {
               {89, kStart, 0, false},
               {87, TRect(100, 70, 220, 140), 112, true},
           });
}

class BarSizingTest : public BarDragTest {};

TEST_F(BarSizingTest, BuildFloatingSizesGivesTheNarrowestLayoutOfEachLineCount) {
  TBarToolbar* tb = Toolbar("T", nullptr, 0, 0, 5);
  tb->SetParent(form);
  tb->SetFloatingWidth(77);
  std::vector<TPoint> sizes;
  tb->BuildFloatingSizes(sizes);
  // Margins of 4 + 4 across and 2 + 1 along the lines around the buttons.
  EXPECT_EQ(sizes, (std::vector<TPoint>{{123, 25}, {77, 47}, {54, 69}, {31, 113}}));
  EXPECT_EQ(tb->FloatingWidth(), 77);
}

}  // namespace
