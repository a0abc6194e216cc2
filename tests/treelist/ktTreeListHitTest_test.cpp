// The hit test: header cells and their sizing edges with and without bands,
// the band panel, row edges, and the parts of a node's indent.
#include <gtest/gtest.h>

#include "ImgList.h"
#include "TreeListNavigationFixture.h"

using namespace treelist_navigation_fixture;

namespace hittest_tests {

// The tests take their y coordinates from the current layout and give x as fixed pixels. A point
// therefore stays in the middle of its part whatever heights the layout gives, while the column
// and indent limits are checked to the pixel.
class HitTest : public NavigationTest {
 protected:
  // Reads the layout anew on each call, so call it after the options that show or hide panels have
  // been set; a value taken earlier would point at the old place.
  int HeaderMiddle() {
    const TktTreeListDrawInfo d = DrawInfo();
    return (d.headerPanel.Top + d.headerPanel.Bottom) / 2;
  }
  // Row counts the laid-out rows from the top, not the roots: with root 0 expanded, row 1 is its
  // first child. A row that is not laid out makes at() throw.
  int RowMiddle(int Row) {
    const TktTreeListDrawInfo d = DrawInfo();
    const auto& r = d.rowEntries.at(static_cast<size_t>(Row));
    return r.top + r.height / 2;
  }
};

// One point with the part it must hit; -1 stands for no band or no column.
struct EdgeCase {
  const char* name;
  int x;
  TktTreeListHitCode code;
  // The band and column that a drag there would size, not always the ones under the point: 152
  // lies in column 2, yet the edge belongs to column 1.
  int band, column;
};

// An edge reaches a few pixels to both sides of its boundary and belongs to the column on its
// left. So 72 and 78, around the boundary at 75, both give column 0, and 302, already past the
// columns, still gives column 3.
TEST_F(HitTest, HeaderCellsAndTheirEdgesWithBandsHidden) {
  // Columns 0 to 3 span [0,75) [75,150) | [150,225) [225,300); the bands
  // take their width from the columns and are not shown.
  const EdgeCase cases[] = {
      {"inside the first column", 40, htColumnHeader, 0, 0},
      {"3 left of the column boundary", 72, htColumnEdge, 0, 0},
      {"3 right of the column boundary", 78, htColumnEdge, 0, 0},
      {"last column of band 0, right edge", 148, htColumnEdge, 0, 1},
      {"first column of band 1, left edge", 152, htColumnEdge, 0, 1},
      {"last column's right edge", 298, htColumnEdge, 1, 3},
      {"just right of the last column", 302, htColumnEdge, 1, 3},
      {"far right of the columns", 330, htNone, -1, -1},
  };
  const int y = HeaderMiddle();
  for (const EdgeCase& k : cases) {
    const TktTreeListHitInfo hit = Hit(k.x, y);
    EXPECT_EQ(hit.Code, k.code) << k.name;
    EXPECT_EQ(hit.Column, k.column) << k.name;
    // The band is compared only where a part was hit.
    if (k.code != htNone) {
      EXPECT_EQ(hit.Band, k.band) << k.name;
    }
  }
}

// With the bands shown, a column boundary that is also a band boundary sizes the band and names no
// column, even in the header. The boundary at 75 lies inside band 0 and stays a column edge.
TEST_F(HitTest, WithBandsShownTheBandEdgesSizeTheBands) {
  tree->SetShowBands(true);
  const EdgeCase header[] = {
      {"3 left of the column boundary", 72, htColumnEdge, 0, 0},
      {"last column of band 0, right edge", 148, htBandEdge, 0, -1},
      {"first column of band 1, left edge", 152, htBandEdge, 0, -1},
      {"last column's right edge", 298, htBandEdge, 1, -1},
      {"just right of the last column", 302, htBandEdge, 1, -1},
  };
  // Taken after the bands are shown, since the header's place is read from the layout.
  const int y = HeaderMiddle();
  for (const EdgeCase& k : header) {
    const TktTreeListHitInfo hit = Hit(k.x, y);
    EXPECT_EQ(hit.Code, k.code) << k.name;
    EXPECT_EQ(hit.Band, k.band) << k.name;
    EXPECT_EQ(hit.Column, k.column) << k.name;
  }
  const TktTreeListDrawInfo d = DrawInfo();
  // The middle of an empty rectangle would be no point of the band panel, so the table below needs
  // the panel to be there.
  ASSERT_FALSE(d.bandPanel.IsEmpty());
  const int by = (d.bandPanel.Top + d.bandPanel.Bottom) / 2;
  const EdgeCase bands[] = {
      {"inside band 0", 40, htBand, 0, -1},
      {"band 0's right edge", 148, htBandEdge, 0, -1},
      {"band 1's left edge sizes band 0", 152, htBandEdge, 0, -1},
      {"inside band 1", 200, htBand, 1, -1},
      {"band 1's right edge", 298, htBandEdge, 1, -1},
      {"just right of the last band", 302, htBandEdge, 1, -1},
      {"far right of the bands", 330, htNone, -1, -1},
  };
  for (const EdgeCase& k : bands) {
    const TktTreeListHitInfo hit = Hit(k.x, by);
    EXPECT_EQ(hit.Code, k.code) << k.name;
    EXPECT_EQ(hit.Band, k.band) << k.name;
  }
  // A band that may not be sized keeps its header.
  tree->Bands()->Items(0)->SetSizing(false);
  // At 148 both rows gave a band edge above. With sizing off, the hit falls back to the part under
  // the point: the band in the panel, the column header in the header row.
  EXPECT_EQ(Hit(148, by).Code, htBand);
  EXPECT_EQ(Hit(148, y).Code, htColumnHeader);
}

// Both points belong to the edge of column 0, although 78 lies in column 1; with that column
// fixed, each becomes the header under it. Clearing ktoColumnSizing then takes the edge from
// column 1 too, which may itself still be sized.
TEST_F(HitTest, AColumnThatMayNotBeSizedHasNoEdge) {
  tree->Columns(0)->SetSizing(false);
  const int y = HeaderMiddle();
  EXPECT_EQ(Hit(72, y).Code, htColumnHeader);
  EXPECT_EQ(Hit(78, y).Code, htColumnHeader);
  tree->SetOptions(tree->Options() & ~ktoColumnSizing);
  EXPECT_EQ(Hit(148, y).Code, htColumnHeader);
}

// Outside the client area is a different answer from inside but on no part: y 300 gives htOutside,
// y 290 gives htNone with no node and row -1.
TEST_F(HitTest, OutsideTheClientAndPlacesWithoutParts) {
  EXPECT_EQ(Hit(-1, 5).Code, htOutside);
  EXPECT_EQ(Hit(400, 5).Code, htOutside);
  EXPECT_EQ(Hit(5, 300).Code, htOutside);
  // Below the last of the five collapsed roots.
  const TktTreeListHitInfo below = Hit(100, 290);
  EXPECT_EQ(below.Code, htNone);
  EXPECT_EQ(below.Node, nullptr);
  EXPECT_EQ(below.Row, -1);
}

// 200 lies in column 2, [150,225), which belongs to band 1. 350 is past the last column at 300,
// yet the hit still names the row's node.
TEST_F(HitTest, CellsAndTheRowRight) {
  const int y = RowMiddle(2);
  const TktTreeListHitInfo cell = Hit(200, y);
  EXPECT_EQ(cell.Code, htCell);
  EXPECT_EQ(cell.Node, roots[2]);
  EXPECT_EQ(cell.Row, 2);
  EXPECT_EQ(cell.Band, 1);
  EXPECT_EQ(cell.Column, 2);
  const TktTreeListHitInfo right = Hit(350, y);
  EXPECT_EQ(right.Code, htRowRight);
  EXPECT_EQ(right.Node, roots[2]);
  EXPECT_EQ(tree->GetNodeAt(200, y), roots[2]);
  EXPECT_EQ(tree->GetNodeAt(200, 290), nullptr);
}

struct IndentCase {
  const char* name;
  int x;
  TktTreeListHitCode code;
};

// The parts follow one another from the left: 16 for the button, 12 for the state image and 16 for
// the image put the text at 44. Only nodes entered in the imaged and stateIndexed sets have the
// pictures.
TEST_F(HitTest, TheIndentPartsOfARoot) {
  TImageList* images = TImageList::CreateSize(16, 16);
  TImageList* states = TImageList::CreateSize(12, 12);
  tree->SetImages(images);
  tree->SetStateImages(states);
  tree->imaged.insert(roots[0]);
  tree->stateIndexed.insert(roots[0]);
  // Root 0: button [0,16), state image [16,28), image [28,44), text after.
  const IndentCase withImages[] = {
      {"button", 8, htButton},
      {"state image", 20, htStateImage},
      {"image", 30, htImage},
      {"text", 50, htCell},
  };
  for (const IndentCase& k : withImages) EXPECT_EQ(Hit(k.x, RowMiddle(0)).Code, k.code) << k.name;
  // Root 1 has neither: its image cell is no part at all.
  const IndentCase without[] = {
      {"button", 8, htButton},
      {"empty image cell", 20, htNone},
      {"text", 40, htCell},
  };
  // The text is already hit at 40, so a node without pictures does not keep room for both: 16 + 12
  // + 16 would reach 44.
  for (const IndentCase& k : without) EXPECT_EQ(Hit(k.x, RowMiddle(1)).Code, k.code) << k.name;
  // The lists are taken off the tree before they are freed, so that it refers to neither of them
  // afterwards.
  tree->SetImages(nullptr);
  tree->SetStateImages(nullptr);
  FreeObj(images);
  FreeObj(states);
}

// Each level takes 16 pixels, and the root level counts only while the root is shown. At 20 the
// child therefore changes from indent to text when ShowRoot goes off.
TEST_F(HitTest, TheIndentOfALeafAndWithoutShowRoot) {
  roots[0]->Expand(false);
  // Row 1 is R0.0 on level 1 without children: indent [0,32).
  EXPECT_EQ(Hit(5, RowMiddle(1)).Code, htIndent);
  EXPECT_EQ(Hit(20, RowMiddle(1)).Code, htIndent);
  EXPECT_EQ(Hit(40, RowMiddle(1)).Code, htCell);
  tree->SetShowRoot(false);
  // The root loses its indent: the text starts at the left edge.
  EXPECT_EQ(Hit(5, RowMiddle(0)).Code, htCell);
  // The child keeps one level: indent [0,16).
  EXPECT_EQ(Hit(5, RowMiddle(1)).Code, htIndent);
  EXPECT_EQ(Hit(20, RowMiddle(1)).Code, htCell);
  // Without buttons the button cell of a parent counts as indent.
  tree->SetShowRoot(true);
  tree->SetShowButtons(false);
  EXPECT_EQ(Hit(8, RowMiddle(0)).Code, htIndent);
}

// The edge zone lies on both sides of a row's bottom and names the upper row: 2 below the top of
// row 1 still sizes row 0. Below the last row the zone ends between 2 and 8 pixels.
TEST_F(HitTest, RowEdges) {
  tree->SetOptionsEx(tree->OptionsEx() | ktxRowSizing);
  const TktTreeListDrawInfo d = DrawInfo();
  const auto& r0 = d.rowEntries.at(0);
  const auto& r1 = d.rowEntries.at(1);
  const auto& last = d.rowEntries.back();
  struct Case {
    const char* name;
    int y;
    TktTreeListHitCode code;
    int row;
  } cases[] = {
      {"2 above row 0's bottom", r0.top + r0.height - 2, htRowEdge, 0},
      {"2 below row 1's top", r1.top + 2, htRowEdge, 0},
      {"row 1's middle", r1.top + r1.height / 2, htButton, 1},
      {"just below the last row", d.rowsBottom + 2, htRowEdge, 4},
      {"well below the last row", d.rowsBottom + 8, htNone, -1},
  };
  // Makes sure that row 4, expected just below the rows, is the last root.
  ASSERT_EQ(last.node, roots[4]);
  for (const auto& k : cases) {
    const TktTreeListHitInfo hit = Hit(1, k.y);
    EXPECT_EQ(hit.Code, k.code) << k.name;
    EXPECT_EQ(hit.Row, k.row) << k.name;
  }
  // Without row sizing the same points are parts of the rows.
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxRowSizing);
  // x 1 lies in the button cell, so without row sizing the point hits the button.
  EXPECT_EQ(Hit(1, r1.top + 2).Code, htButton);
  // The indicator column answers itself, and sizes rows at their edges.
  tree->SetShowIndicator(true);
  // The layout is read again because the indicator column has been added since d was taken.
  const TktTreeListDrawInfo withIndicator = DrawInfo();
  ASSERT_FALSE(withIndicator.rowIndicator.IsEmpty());
  const auto& i1 = withIndicator.rowEntries.at(1);
  TktTreeListHitInfo hit = Hit(2, i1.top + i1.height / 2);
  EXPECT_EQ(hit.Code, htRowIndicator);
  EXPECT_EQ(hit.Node, roots[1]);
  tree->SetOptionsEx(tree->OptionsEx() | ktxRowSizing);
  // One pixel above its bottom, row 1 is the upper row of the edge and is itself the one to be
  // sized.
  hit = Hit(2, i1.top + i1.height - 1);
  EXPECT_EQ(hit.Code, htRowEdge);
  EXPECT_EQ(hit.Node, roots[1]);
}

// Checks which part wins where areas meet. The edge of a panel goes before the parts on both sides
// of it, the corner included: 2 below the band panel is already the header, yet gives
// htBandPanelEdge.
TEST_F(HitTest, TheAreasFromTopToBottom) {
  tree->SetShowBands(true);
  tree->SetShowIndicator(true);
  tree->SetShowNewItemRow(true);
  tree->SetShowFooter(true);
  tree->SetOptionsEx(tree->OptionsEx() | ktxBandPanelSizing | ktxHeaderPanelSizing);
  const TktTreeListDrawInfo d = DrawInfo();
  // The points below are middles of these rectangles, so none of them may be empty.
  ASSERT_FALSE(d.bandIndicator.IsEmpty());
  ASSERT_FALSE(d.newItemRow.IsEmpty());
  ASSERT_FALSE(d.footer.IsEmpty());
  auto middle = [](const TRect& r) { return (r.Top + r.Bottom) / 2; };
  const struct {
    const char* name;
    int x, y;
    TktTreeListHitCode code;
    int column;
  } cases[] = {
      {"band corner", 2, middle(d.bandIndicator), htBandIndicator, -1},
      {"band panel", 200, middle(d.bandPanel), htBand, -1},
      {"band panel's lower edge", 200, d.bandPanel.Bottom - 2, htBandPanelEdge, -1},
      {"just below the band panel", 200, d.bandPanel.Bottom + 2, htBandPanelEdge, -1},
      {"the edge zone over the corner", 2, d.bandPanel.Bottom - 2, htBandPanelEdge, -1},
      {"header corner", 2, middle(d.headerIndicator), htHeaderIndicator, -1},
      {"header", 200, middle(d.headerPanel), htColumnHeader, 2},
      {"header panel's lower edge", 200, d.headerPanel.Bottom - 2, htHeaderPanelEdge, -1},
      {"new-item row", 200, middle(d.newItemRow), htNewItemRow, 2},
      {"row indicator", 2, middle(d.rowIndicator), htRowIndicator, -1},
      {"footer", 200, middle(d.footer), htFooter, 2},
  };
  for (const auto& k : cases) {
    const TktTreeListHitInfo hit = Hit(k.x, k.y);
    EXPECT_EQ(hit.Code, k.code) << k.name;
    EXPECT_EQ(hit.Column, k.column) << k.name;
  }
  // Without the panel sizing options the edges belong to the panels.
  tree->SetOptionsEx(tree->OptionsEx() & ~(ktxBandPanelSizing | ktxHeaderPanelSizing));
  // The same points, 2 above each panel's bottom, gave the panel edges in the table.
  EXPECT_EQ(Hit(200, d.bandPanel.Bottom - 2).Code, htBand);
  EXPECT_EQ(Hit(200, d.headerPanel.Bottom - 2).Code, htColumnHeader);
}

// Positions are counted along the first header row through all bands, then along the next one.
// Column 1, moved to the second row, thus goes from position 1 to 3, and columns 2 and 3 move up
// to 1 and 2.
TEST_F(HitTest, ColumnPositionsRunAcrossTheBandsRowByRow) {
  // A second header row in band 0: column 1 moves below column 0.
  tree->headerRows = 2;
  tree->Columns(1)->SetRowIndex(1);
  // Row 0: columns 0, 2, 3; row 1: column 1.
  const int expected[] = {0, 3, 1, 2};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(tree->GetColumnVisibleIndex(c), expected[c]) << c;
    // The absolute index is the inverse: it turns a position back into its column. Positions
    // outside 0 to 3 give -1.
    EXPECT_EQ(tree->GetColumnAbsoluteIndex(expected[c]), c) << c;
  }
  EXPECT_EQ(tree->GetColumnAbsoluteIndex(4), -1);
  EXPECT_EQ(tree->GetColumnAbsoluteIndex(-1), -1);
  tree->Columns(2)->SetVisible(false);
  // A hidden column answers 0, the same as the column in the first position, so the result alone
  // does not tell that it is hidden.
  EXPECT_EQ(tree->GetColumnVisibleIndex(2), 0);  // hidden
  EXPECT_EQ(tree->GetVisibleColumnCount(), 3);
}

}  // namespace hittest_tests
