// Tree lines: the dot pattern, and the segments of every row of a fixture
//   A (B (D, E), S, C), F (G, T)   S and T suppress their lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "KlTreePainters.h"
#include "RecordingTree.h"
#include "support/PixelSurface.h"

namespace tree_tests {
namespace {

using fixtures::PixelSurface;

// --- the dot pattern

std::set<std::pair<int, int>> Drawn(const PixelSurface& S, COLORREF Color) {
  std::set<std::pair<int, int>> r;
  for (int y = 0; y < S.Height(); ++y)
    for (int x = 0; x < S.Width(); ++x)
      if (S.At(x, y) == Color) r.insert({x, y});
  return r;
}

TEST(TreeLineTest, DotsLieWhereXPlusYIsEven) {
  PixelSurface s(16, 16);
  s.canvas.Pen()->SetColor(clRed);
  DrawTreeLine(&s.canvas, 3, 0, 3, 6, true);  // odd x: starts one lower
  DrawTreeLine(&s.canvas, 4, 0, 4, 6, true);
  const std::set<std::pair<int, int>> expected = {{3, 1}, {3, 3}, {3, 5}, {4, 0}, {4, 2}, {4, 4}};
  EXPECT_EQ(Drawn(s, RGB(255, 0, 0)), expected);
}

TEST(TreeLineTest, ACornerSharesTheDotPattern) {
  PixelSurface s(16, 16);
  s.canvas.Pen()->SetColor(clRed);
  DrawTreeLine(&s.canvas, 5, 2, 5, 9, true);   // down from the corner
  DrawTreeLine(&s.canvas, 5, 2, 12, 2, true);  // right from the corner
  DrawTreeLine(&s.canvas, 6, 9, 6, 12, true);  // a line starting off the pattern
  const std::set<std::pair<int, int>> expected = {{5, 3}, {5, 5},  {5, 7}, {6, 2},
                                                  {8, 2}, {10, 2}, {6, 10}};
  EXPECT_EQ(Drawn(s, RGB(255, 0, 0)), expected);
}

TEST(TreeLineTest, ShortSegmentsAndAnyRasterModeKeepTheDots) {
  // Every length from none to five at both parities, down and across, drawn
  // in one call, copying the pen and inverting; the pen position is kept.
  std::vector<TKlLineSegment> segments;
  std::set<std::pair<int, int>> expected;
  for (int length = 0; length <= 5; ++length)
    for (int start = 0; start <= 1; ++start) {
      const int row = 2 + 4 * (2 * length + start), column = 2 + 9 * start;
      segments.push_back({column + length, row, column + length, row + length});  // down
      segments.push_back({column, row, column + length, row});                    // across
    }
  for (const TKlLineSegment& g : segments)
    for (int x = g.X1, y = g.Y1; (g.X1 == g.X2 ? y < g.Y2 : x < g.X2); (g.X1 == g.X2 ? ++y : ++x))
      if ((x + y) % 2 == 0) expected.insert({x, y});
  for (int mode : {R2_COPYPEN, R2_NOT}) {
    SCOPED_TRACE(mode);
    PixelSurface s(24, 56);
    s.canvas.Pen()->SetColor(clRed);
    SetROP2(s.canvas.Handle(), mode);
    DrawTreeLines(&s.canvas, segments.data(), segments.size(), true);
    // Inverting turns the surface's RGB(1, 2, 3) into this.
    EXPECT_EQ(Drawn(s, mode == R2_COPYPEN ? RGB(255, 0, 0) : RGB(254, 253, 252)), expected);
    POINT at{};
    GetCurrentPositionEx(s.canvas.Handle(), &at);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
  }
}

TEST(TreeLineTest, OtherStylesDrawAPlainLineWithoutItsEnd) {
  PixelSurface s(16, 16);
  s.canvas.Pen()->SetColor(clRed);
  DrawTreeLine(&s.canvas, 2, 4, 7, 4, false);
  std::set<std::pair<int, int>> expected;
  for (int x = 2; x < 7; ++x) expected.insert({x, 4});
  EXPECT_EQ(Drawn(s, RGB(255, 0, 0)), expected);
}

// --- segments of the rows

std::string Text(const std::vector<TKlLineSegment>& Segments) {
  std::string r;
  for (const TKlLineSegment& s : Segments) {
    if (!r.empty()) r += " ";
    r += std::to_string(s.X1) + "," + std::to_string(s.Y1) + "-" + std::to_string(s.X2) + "," +
         std::to_string(s.Y2);
  }
  return r;
}

class TreeLinesTest : public TreeTest {
 protected:
  void BuildFixture() {
    TKlTreeItem* a = Add(nullptr, "A");
    TKlTreeItem* b = Add(a, "B");
    Add(b, "D");
    Add(b, "E");
    Add(a, "S")->SetSuppressLines(true);
    Add(a, "C");
    TKlTreeItem* f = Add(nullptr, "F");
    Add(f, "G");
    Add(f, "T")->SetSuppressLines(true);
  }
  // The segments of a row 17 pixels high at the top, its cell after the
  // indentation of 17; and where the cell's edge ends.
  std::string Segments(const char* Name, bool ShowRoot, int& Edge, bool RightAligned = false) {
    const TRect r(0, 0, 200, 16);
    TRect c = RightAligned ? TRect(0, 0, 183, 17) : TRect(17, 0, 200, 17);
    const TKlLinesGeometry g{c, r.Bottom, 17, ShowRoot, RightAligned};
    const TKlRowRelations rel = KlRowLineRelations(Item(Name), tree->filteredVisibility, cursor);
    const std::string text = Text(KlRowLineSegments(rel, g, c));
    Edge = RightAligned ? c.Right : c.Left;
    return text;
  }
  TKlSiblingCursor cursor;
};

TEST_F(TreeLinesTest, EveryRowDrawsItsConnectorsAndItsAncestorsColumns) {
  BuildFixture();
  // Columns: the root column's line at x 8, level 1's at 25, level 2's at
  // 42; the row's middle is 9, the cell reaches down to 17 and the row to 16.
  struct Case {
    const char* item;
    bool showRoot;
    const char* segments;
    int edge;
  } cases[] = {
      // A top-level item: no line above without a previous sibling, none
      // below without a next one.
      {"A", true, "8,9-17,9 8,9-8,18", 0},
      {"F", true, "8,9-17,9 8,0-8,9", 0},
      {"A", false, "", 0},
      {"F", false, "", 0},
      // A middle child the full height, a last child only the upper half;
      // the root column continues while A has a next sibling.
      {"B", true, "8,0-8,18 25,0-25,9 25,9-34,9 25,9-25,18", 17},
      {"C", true, "8,0-8,18 25,0-25,9 25,9-34,9", 17},
      {"B", false, "25,0-25,9 25,9-34,9 25,9-25,18", 17},
      // Below B, whose line continues to C: B's column down to the row's end.
      {"D", true, "8,0-8,18 25,0-25,17 42,0-42,9 42,9-51,9 42,9-42,18", 34},
      {"E", false, "25,0-25,17 42,0-42,9 42,9-51,9", 34},
      // S suppresses its lines, but C after it draws: the vertical line
      // passes through S's row without a connector.
      {"S", true, "8,0-8,18 25,0-25,9 25,9-25,18", 17},
      // G's next sibling T suppresses and none after it draws: G ends there.
      {"G", true, "25,0-25,9 25,9-34,9", 17},
      {"T", true, "", 17},
  };
  for (const Case& c : cases) {
    int edge = -1;
    EXPECT_EQ(Segments(c.item, c.showRoot, edge), c.segments)
        << c.item << (c.showRoot ? " with root" : "");
    EXPECT_EQ(edge, c.edge) << c.item;
  }
}

TEST_F(TreeLinesTest, ATopLevelItemWithoutSiblingsDrawsOnlyItsConnector) {
  Add(nullptr, "A");
  int edge = -1;
  EXPECT_EQ(Segments("A", true, edge), "8,9-17,9");
}

TEST_F(TreeLinesTest, ItemsHiddenByTheFilterAreNotSiblingsToReach) {
  BuildFixture();
  tree->filteredVisibility = true;
  Item("C")->SetHidden(true);
  Item("F")->SetHidden(true);
  int edge = -1;
  // S's line no longer goes on to C, and A's no longer to F.
  EXPECT_EQ(Segments("S", true, edge), "25,0-25,9");
  EXPECT_EQ(Segments("A", true, edge), "8,9-17,9");
  EXPECT_EQ(Segments("D", true, edge), "25,0-25,17 42,0-42,9 42,9-51,9 42,9-42,18");
}

TEST_F(TreeLinesTest, ARightAlignedTreeMirrorsTheLinesInTheCell) {
  BuildFixture();
  int edge = -1;
  // The cell (0, 183) is worked out from its left and mirrored: x becomes
  // 182 - x, so the root column lies right of the cell; the edge moves left.
  EXPECT_EQ(Segments("D", true, edge, true),
            "191,0-191,18 174,0-174,17 157,0-157,9 149,9-158,9 157,9-157,18");
  EXPECT_EQ(edge, 183 - 17);
  // The upper half is drawn whatever the item suppresses.
  EXPECT_EQ(Segments("T", true, edge, true), "174,0-174,9");
  EXPECT_EQ(edge, 183);
}

TEST_F(TreeLinesTest, NothingIsDrawnAtOrRightOfTheCellsRightEdge) {
  BuildFixture();
  const TRect r(0, 0, 30, 16);
  TRect c(17, 0, 30, 17);
  const TKlLinesGeometry g{c, r.Bottom, 17, true, false};
  // D's own column (x 42) lies outside; B's (25) and the root's are kept, the
  // connector of B is cut at the edge.
  EXPECT_EQ(Text(KlRowLineSegments(KlRowLineRelations(Item("D"), false, cursor), g, c)),
            "8,0-8,18 25,0-25,17");
  c = TRect(17, 0, 30, 17);
  EXPECT_EQ(Text(KlRowLineSegments(KlRowLineRelations(Item("B"), false, cursor), g, c)),
            "8,0-8,18 25,0-25,9 25,9-30,9 25,9-25,18");
}

TEST_F(TreeLinesTest, TheCursorFollowsChangesOfTheTree) {
  BuildFixture();
  // Rows in display order leave hints behind; a moved item must not be
  // found at its old place.
  for (const char* name : {"A", "B", "D", "E", "S", "C"})
    (void)KlRowLineRelations(Item(name), false, cursor);
  Item("C")->MoveToIns(Item("A"), 0);  // A (C, B (D, E), S)
  EXPECT_EQ(cursor.IndexOf(Item("C")), 0);
  EXPECT_EQ(cursor.IndexOf(Item("S")), 2);
  Item("E")->Delete();
  EXPECT_EQ(cursor.IndexOf(Item("D")), 0);
  // S is now the last child: none after it draws, so no upper half either.
  int edge = -1;
  EXPECT_EQ(Segments("S", true, edge), "8,0-8,18");
}

}  // namespace
}  // namespace tree_tests
