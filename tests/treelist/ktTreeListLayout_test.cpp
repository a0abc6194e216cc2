// The layout: node indents, band widths with and without AutoWidth, the
// header cell distribution under minimum widths, row heights with previews,
// cell and row rectangles, sizing limits and the width redistribution.
#include <gtest/gtest.h>

#include "ImgList.h"
#include "TreeListColumnsFixture.h"

using namespace treelist_columns_fixture;

namespace layout_tests {

// Sets up plain pixel arithmetic: with no border style the frame adds nothing to the expected
// positions, and with ktxBandHeaderWidth off a band keeps the width given to AddBands instead of
// following its columns. ColumnSizingLimits turns that option on again for one of its cases.
class LayoutTest : public ColumnsTest {
 protected:
  void SetUp() override {
    ColumnsTest::SetUp();
    tree->SetBorderStyle(bsNone);
    tree->SetOptionsEx(tree->OptionsEx() & ~ktxBandHeaderWidth);
  }
  // Adds whatever the control currently takes beyond its client, such as a scroll bar, to get the
  // outer width. The assertion catches a resize that itself changes this difference, which would
  // falsify the pixel numbers that follow. A failure leaves this helper but does not stop the
  // calling test.
  void SetClientWidth(int Width) {
    tree->SetBounds(0, 0, Width + tree->Width() - tree->ClientWidth(), 150);
    ASSERT_EQ(tree->ClientWidth(), Width);
  }
  // Changes one option bit and keeps the rest, so it can be combined with options a test has set
  // before.
  void AutoWidth(bool On) {
    tree->SetOptions(On ? tree->Options() | ktoAutoWidth : tree->Options() & ~ktoAutoWidth);
  }
  // The widths follow the order of the cell entries across the bands, so one vector checks the
  // whole header.
  std::vector<int> CellWidths(const TktTreeListDrawInfo& d) {
    std::vector<int> widths;
    for (const auto& c : d.cells) widths.push_back(c.rect.Width());
    return widths;
  }
};

TEST_F(LayoutTest, NodeIndents) {
  TktTreeListNode* a = tree->AddNode();
  TktTreeListNode* b = a->AddChild();
  TktTreeListNode* parent = b->AddChild();  // level 2 with a child
  parent->AddChild();
  TktTreeListNode* leaf = b->AddChild();  // level 2 without children
  // One step is 16 pixels. A level 2 node has three steps with the root shown (48) and two without
  // it (32). In psOutlook a node without children loses one step, so the leaf gets 32 where the
  // parent gets 48. The last case gives the same 32 with the root switched off, which shows that
  // the flag has no effect there.
  const struct {
    TktTreeListPaintStyle style;
    bool showRoot;
    TktTreeListNode* node;
    int indent;
  } cases[] = {
      {psStandard, true, parent, 48},  {psStandard, true, leaf, 48},
      {psOutlook, true, parent, 48},   {psOutlook, true, leaf, 32},
      {psStandard, false, parent, 32}, {psStandard, false, leaf, 32},
      {psOutlook, false, leaf, 32},  // psOutlook always shows the root
  };
  for (const auto& k : cases) {
    tree->SetPaintStyle(k.style);
    tree->SetShowRoot(k.showRoot);
    int indent = 0, text = 0;
    tree->GetNodeIndent(k.node, indent, text);
    EXPECT_EQ(indent, k.indent) << k.style << k.showRoot << (k.node == leaf);
    // No image lists are assigned, so the text starts exactly where the indent ends.
    EXPECT_EQ(text, indent);
  }
}

TEST_F(LayoutTest, TheTextIndentAddsTheImages) {
  TktTreeListNode* n = tree->AddNode();
  TImageList* images = TImageList::CreateSize(20, 20);
  TImageList* states = TImageList::CreateSize(12, 12);
  tree->SetImages(images);
  tree->SetStateImages(states);
  int indent = 0, text = 0;
  tree->GetNodeIndent(n, indent, text);
  EXPECT_EQ(indent, 16);
  EXPECT_EQ(text, 16 + 20);  // no state index: no state image
  // Marks the node as having a state index in the fixture's tree. From here on the 12 pixels of
  // the state image count as well, between the indent and the text, giving 48 in all.
  tree->stateIndexed.insert(n);
  tree->GetNodeIndent(n, indent, text);
  EXPECT_EQ(text, 16 + 12 + 20);
  // The tree outlives both lists in this test, so they are detached before they are freed;
  // otherwise it would keep pointers to deleted objects.
  tree->SetImages(nullptr);
  tree->SetStateImages(nullptr);
  FreeObj(images);
  FreeObj(states);
}

TEST_F(LayoutTest, WithoutAutoWidthTheBandsKeepTheirWidthsAndScroll) {
  SetClientWidth(250);
  // The bands need 300 pixels in a client of 250, so the third one runs from 200 to 300 and is
  // visible up to 250. Its header rectangle keeps the full width and the cut is carried separately
  // in clipRight.
  AddBands({100, 100, 100});
  EXPECT_EQ(tree->GetBandsTotalWidth(), 300);
  EXPECT_GT(tree->GetScrollingWidth(), tree->ClientWidth());
  TktTreeListDrawInfo d;
  tree->CalcDrawInfo(d);
  ASSERT_EQ(d.bands.size(), 3u);
  EXPECT_EQ(d.bands[2].header.Left, 200);
  EXPECT_EQ(d.bands[2].header.Right, 300);  // cut by the clip range only
  EXPECT_EQ(d.bands[2].clipRight, 250);
  EXPECT_TRUE(d.emptyRight.IsEmpty());
}

TEST_F(LayoutTest, AutoWidthSharesTheClientInProportion) {
  AddBands({100, 300});
  AutoWidth(true);
  // The widths 100 and 300 give a ratio of 1 to 3. At a client of 250 the first share is 250 * 100
  // / 400 = 62.5, shown as 63, and the second band gets the remaining 187, so that the sum still
  // fills the client exactly.
  const struct {
    int client, first, second;
  } cases[] = {{400, 100, 300}, {200, 50, 150}, {800, 200, 600}, {250, 63, 187}};
  for (const auto& k : cases) {
    SetClientWidth(k.client);
    EXPECT_EQ(tree->GetBandsTotalWidth(), k.client);
    EXPECT_EQ(tree->GetBandDisplayWidth(0), k.first) << k.client;
    EXPECT_EQ(tree->GetBandDisplayWidth(1), k.second) << k.client;
  }
}

TEST_F(LayoutTest, AutoWidthGivesAMinimumBandItsMinimum) {
  AddBands({100, 300});
  tree->Bands()->Items(0)->SetMinWidth(80);
  AutoWidth(true);
  // The plain shares would be 50 and 150. Raising the first band to its minimum of 80 leaves 120
  // for the second, so the total stays at 200.
  SetClientWidth(200);
  // The first band's share (50) is below its minimum.
  EXPECT_EQ(tree->GetBandDisplayWidth(0), 80);
  EXPECT_EQ(tree->GetBandDisplayWidth(1), 120);
  // Below the sum of the minimums the total is the minimums.
  tree->Bands()->Items(1)->SetMinWidth(150);
  // The minimums 80 + 150 exceed the client of 200, so the total stops shrinking there and the
  // bands become wider than the client.
  EXPECT_EQ(tree->GetBandsTotalWidth(), 230);
}

TEST_F(LayoutTest, HeaderCellsAreFixedAtTheirMinimumsUntilStable) {
  SetClientWidth(400);
  AddBands({100});
  // The third argument is the minimum width. Equal shares of the 100 pixel band would be 50 each;
  // the first column is below its 80 and is fixed there, and the second is left with 20, exactly
  // its own minimum.
  AddColumn(0, 100, 80);
  AddColumn(0, 100, 20);
  TktTreeListDrawInfo d;
  tree->CalcDrawInfo(d);
  EXPECT_EQ(CellWidths(d), (std::vector<int>{80, 20}));
  // Without minimums the shares follow the widths, truncated; the last
  // takes the rest.
  tree->Columns(0)->SetMinWidth(0);
  tree->Columns(0)->SetWidth(100);
  // The second column still has its minimum of 20, but its share is above that and so it does not
  // matter. The first gets 100 * 100 / 150 = 66.67, cut to 66, and the last one the remaining 34.
  tree->Columns(1)->SetWidth(50);
  // Starts from an empty structure, so that entries of the first calculation cannot mix with those
  // of the second.
  d = TktTreeListDrawInfo();
  tree->CalcDrawInfo(d);
  EXPECT_EQ(CellWidths(d), (std::vector<int>{66, 34}));
}

TEST_F(LayoutTest, AColumnThatMayNotBeSizedKeepsItsWidth) {
  SetClientWidth(400);
  AddBands({200});
  // The column that may not be sized takes its 150 off the band first. The remaining 50 is shared
  // by two equal columns, 25 each, which is still above their minimum of 20.
  AddColumn(0, 150, 20)->SetSizing(false);
  AddColumn(0, 100, 20);
  AddColumn(0, 100, 20);
  TktTreeListDrawInfo d;
  tree->CalcDrawInfo(d);
  EXPECT_EQ(CellWidths(d), (std::vector<int>{150, 25, 25}));
}

TEST_F(LayoutTest, TheFirstCellTakesTheBandIndent) {
  SetClientWidth(400);
  // The indent is added to the first cell and widens its band, rather than being taken from the
  // columns: the first band shows 60 + 50 = 110 pixels, and so the second band starts at 110
  // instead of 100.
  tree->bandIndent = 10;
  AddBands({100, 100});
  AddColumn(0, 50, 0);
  AddColumn(0, 50, 0);
  AddColumn(1, 100, 0);
  TktTreeListDrawInfo d;
  tree->CalcDrawInfo(d);
  EXPECT_EQ(CellWidths(d), (std::vector<int>{60, 50, 100}));
  EXPECT_EQ(d.cells[2].rect.Left, 110);
  EXPECT_TRUE(d.cells[0].firstOfFirstBand);
  EXPECT_TRUE(d.cells[2].lastOfLastBand);
}

TEST_F(LayoutTest, FixedBandsStayWhileTheOthersScroll) {
  SetClientWidth(250);
  AddBands({100, 100, 100, 60});
  // The fixed band was added last but now comes first in the display order, so its entry has
  // position 0. The scrolling bands start behind it and its separator line, at 60, 160 and 260
  // plus the line width; the last of these is past the client of 250.
  tree->Bands()->Items(3)->SetFixed(bfLeft);
  TktTreeListDrawInfo d;
  tree->CalcDrawInfo(d);
  const int line = tree->FixedBandLineWidth();
  EXPECT_EQ(d.fixedLeft.Right, 60 + line);
  ASSERT_FALSE(d.bands.empty());
  EXPECT_EQ(d.bands[0].position, 0);
  EXPECT_EQ(d.bands[0].header.Right, 60);
  EXPECT_EQ(d.bands[1].header.Left, 60 + line);
  // The last scrolling band starts beyond the client: no entry.
  EXPECT_EQ(d.bands.size(), 3u);
}

TEST_F(LayoutTest, RowHeightWithPreview) {
  TktTreeListNode* n = tree->AddNode();
  tree->SetOptions(tree->Options() | ktoPreview);
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxAutoCalcPreviewLines);  // a fixed line count
  tree->SetPreviewLines(2);
  // The first expectation has no grid pixels in it, so it holds just while the grid is off. The
  // height is then the row, two preview lines and 2 extra pixels.
  ASSERT_FALSE(tree->ShowGrid());
  const int preview = tree->Metrics().previewLineHeight;
  EXPECT_EQ(tree->CalcRowHeight(n, tree->DefaultRowHeight(), true),
            tree->DefaultRowHeight() + 2 * preview + 2);
  tree->SetShowGrid(true);  // the separator line, less the shared grid pixel, plus one
  EXPECT_EQ(tree->CalcRowHeight(n, tree->DefaultRowHeight(), true),
            tree->DefaultRowHeight() + 2 * preview + 2 + 1 + 1 - 1);
  // With the preview off the height falls back to the default row height, although the preview
  // line count is still 2.
  tree->SetOptions(tree->Options() & ~ktoPreview);
  tree->SetShowGrid(false);
  EXPECT_EQ(tree->CalcRowHeight(n, tree->DefaultRowHeight(), true), tree->DefaultRowHeight());
}

TEST_F(LayoutTest, RectanglesOfHiddenColumnsAndRowsBelowTheView) {
  SetClientWidth(300);
  AddBands({200});
  AddColumn(0, 100, 0);
  AddColumn(0, 100, 0);
  std::vector<TktTreeListNode*> nodes;
  // More rows than fit into the control's height of 150, so that the last node lies below the
  // view.
  for (int i = 0; i < 30; ++i) nodes.push_back(tree->AddNode());
  TRect r;
  // There is no column 5. A cell or node that is not on display yields a rectangle of four times
  // -1, which callers can tell from a real position.
  tree->GetCellRect(nodes[0], 5, r);
  EXPECT_EQ(r, TRect(-1, -1, -1, -1));
  tree->GetNodeRect(nodes[29], r);
  EXPECT_EQ(r, TRect(-1, -1, -1, -1));
  TktTreeListDrawInfo d;
  tree->CalcAreas(d);
  const int h = tree->DefaultRowHeight();
  tree->GetNodeRect(nodes[1], r);
  EXPECT_EQ(r, TRect(d.rows.Left, d.rows.Top + h, d.rows.Right, d.rows.Top + 2 * h));
  // Keeps the top of the node's row but extends the rectangle to the end of the rows area, as is
  // needed when everything below a node has moved.
  tree->GetNodeRectToBottom(nodes[1], r);
  EXPECT_EQ(r.Bottom, d.rows.Bottom);
  tree->GetCellRect(nodes[1], 1, r);
  EXPECT_EQ(r, TRect(100, d.rows.Top + h, 200, d.rows.Top + 2 * h));
  // The first cell starts at the node's text indent.
  tree->GetCellRect(nodes[1], 0, r);
  EXPECT_EQ(r.Left, 16);
}

TEST_F(LayoutTest, BandSizingLimits) {
  SetClientWidth(300);
  AddBands({100, 100});
  tree->Bands()->Items(1)->SetMinWidth(40);
  int min = 0, max = 0;
  // The limits are positions of the dragged right edge, not widths. The second band starts at 100,
  // so its minimum of 40 puts the lowest edge at 140; the highest is 2 pixels inside the client of
  // 300.
  tree->GetBandSizingLimits(1, min, max);
  EXPECT_EQ(min, 140);
  EXPECT_EQ(max, 298);
  // With ktxFullSizing the edge may leave the client, so the upper limit no longer depends on the
  // client width.
  tree->SetOptionsEx(tree->OptionsEx() | ktxFullSizing);
  tree->GetBandSizingLimits(1, min, max);
  EXPECT_EQ(max, 100000);
}

TEST_F(LayoutTest, SizingABandUnderAutoWidthMovesTheDifferenceToTheNext) {
  AddBands({100, 100, 200});
  AutoWidth(true);
  SetClientWidth(400);
  // The client stays at 400, so the other two bands must fit into the 200 left over. They share it
  // in their old ratio of 100 to 200: 66.67 and 133.33, stored as 67 and 133.
  tree->ResizeBandAutoWidth(0, 200);
  EXPECT_EQ(tree->GetBandDisplayWidth(0), 200);
  EXPECT_EQ(tree->GetBandDisplayWidth(1) + tree->GetBandDisplayWidth(2), 200);
  EXPECT_EQ(tree->Bands()->Items(1)->Width(), 67);
  EXPECT_EQ(tree->Bands()->Items(2)->Width(), 133);
}

TEST_F(LayoutTest, SizingAColumnInABandGrowsTheBand) {
  SetClientWidth(400);
  AddBands({200});
  TktTreeListColumn* a = AddColumn(0, 100, 0);
  TktTreeListColumn* b = AddColumn(0, 100, 0);
  // Without AutoWidth the neighbour gives nothing: the column gains 50 and the band grows by the
  // same 50, from 200 to 250.
  tree->ResizeColumnInBand(0, 0, 150);
  EXPECT_EQ(a->Width(), 150);
  EXPECT_EQ(b->Width(), 100);
  EXPECT_EQ(tree->Bands()->Items(0)->Width(), 250);
}

}  // namespace layout_tests

namespace layout_tests {

TEST_F(LayoutTest, PreviewLinesCountedFromTheWrappedText) {
  SetClientWidth(400);
  AddBands({300});
  TktTreeListNode* n = tree->AddNode();
  tree->SetOptions(tree->Options() | ktoPreview);
  tree->SetOptionsEx(tree->OptionsEx() | ktxAutoCalcPreviewLines);
  // A value of -1 sets no limit, so the count comes from the wrapped text alone. A positive value
  // caps that count, as the expectation with 3 lines shows.
  tree->SetPreviewLines(-1);
  EXPECT_EQ(tree->GetPreviewLineCount(n), 0);  // no text
  tree->previews[n] = "word";
  EXPECT_EQ(tree->GetPreviewLineCount(n), 1);
  AnsiString many;
  for (int i = 0; i < 200; ++i) many += "word ";
  tree->previews[n] = many;
  const int unlimited = tree->GetPreviewLineCount(n);
  EXPECT_GT(unlimited, 3);
  tree->SetPreviewLines(3);
  EXPECT_EQ(tree->GetPreviewLineCount(n), 3);
  // A narrower band wraps into more lines.
  tree->SetPreviewLines(-1);
  // Half the band width for the same text. The count must follow the current band width and not a
  // result kept from the earlier call.
  tree->Bands()->Items(0)->SetWidth(150);
  EXPECT_GT(tree->GetPreviewLineCount(n), unlimited);
}

}  // namespace layout_tests

namespace layout_tests {

TEST_F(LayoutTest, SizingAColumnUnderAutoWidthMovesTheDifferenceWithinTheRow) {
  AddBands({200});
  AutoWidth(true);
  SetClientWidth(200);
  TktTreeListColumn* a = AddColumn(0, 100, 0);
  TktTreeListColumn* b = AddColumn(0, 100, 0);
  TktTreeListColumn* c = AddColumn(0, 100, 0);
  // Three equal columns of 100 share a band of 200, so each would get 66.67. The stored widths
  // differ from the displayed ones until a column is sized.
  ASSERT_EQ(tree->GetColumnDisplayWidth(0), 67);
  // After the call the stored widths add up to the 200 pixels of the band: the sized column has
  // 100 and the two after it share the rest.
  tree->ResizeColumnAutoWidth(0, 0, 100);
  EXPECT_EQ(a->Width(), 100);
  EXPECT_EQ(b->Width() + c->Width(), 100);
  // The last column gives to the ones before it.
  tree->ResizeColumnAutoWidth(0, 2, 20);
  EXPECT_EQ(c->Width(), 20);
  EXPECT_EQ(a->Width() + b->Width(), 180);
}

TEST_F(LayoutTest, InvalidatingANodeRepaintsItsRowOrDownToTheBottom) {
  SetClientWidth(300);
  AddBands({200});
  AddColumn(0, 200, 0);
  TktTreeListNode* first = tree->AddNode();
  TktTreeListNode* second = tree->AddNode();
  form->Show();
  HWND h = tree->Handle();
  // Paints what showing the form has left pending. GetUpdateRect returns the bounds of everything
  // still invalid, so leftovers would enlarge the rectangle compared below.
  UpdateWindow(h);
  TRect row;
  tree->GetNodeRect(second, row);
  RECT update{};
  tree->InvalidateNode(second, false);
  ASSERT_TRUE(GetUpdateRect(h, &update, FALSE));
  EXPECT_EQ(TRect(update.left, update.top, update.right, update.bottom), row);
  // Empties the update region again, so that the next check sees just the second InvalidateNode
  // call.
  ValidateRect(h, nullptr);
  tree->GetNodeRectToBottom(first, row);
  tree->InvalidateNode(first, true);
  ASSERT_TRUE(GetUpdateRect(h, &update, FALSE));
  EXPECT_EQ(TRect(update.left, update.top, update.right, update.bottom), row);
  ValidateRect(h, nullptr);
  // A collapsed child is not displayed: nothing to repaint.
  TktTreeListNode* hidden = first->AddChild();
  // Adding a child may invalidate parts of the tree by itself; this clears them, so that a region
  // found afterwards can come just from InvalidateNode.
  ValidateRect(h, nullptr);
  tree->InvalidateNode(hidden, false);
  EXPECT_FALSE(GetUpdateRect(h, &update, FALSE));
}

}  // namespace layout_tests

namespace layout_tests {

TEST_F(LayoutTest, ColumnSizingLimits) {
  SetClientWidth(300);
  AddBands({200});
  AddColumn(0, 100, 30);
  AddColumn(0, 100, 30);
  // The limits are edge positions. The second column starts at 100 and has a minimum of 30, hence
  // 130 in each case. The upper limit is the band's edge at 200, one pixel inside the client of
  // 300 when the band follows its columns, or 100000 when sizing is free.
  const struct {
    uint32_t optionsEx;
    bool autoWidth;
    int max;
  } cases[] = {
      {ktxFullSizing, false, 100000},  // free beyond the band
      {ktxFullSizing, true, 200},      // AutoWidth: within the band
      {0, false, 200},
      {ktxBandHeaderWidth, false, 299},  // the band follows its columns
  };
  // Clears both options under test, so that each case runs with exactly the bits it names and
  // nothing from the case before.
  const uint32_t base = tree->OptionsEx() & ~(ktxFullSizing | ktxBandHeaderWidth);
  for (const auto& k : cases) {
    tree->SetOptionsEx(base | k.optionsEx);
    AutoWidth(k.autoWidth);
    // AutoWidth would stretch the 200 pixel band to a client of 300 and move the column edges.
    // With the client at 200 the displayed widths equal the stored ones.
    if (k.autoWidth) SetClientWidth(200);
    int min = 0, max = 0;
    tree->GetColumnSizingLimits(0, 0, 1, min, max);
    EXPECT_EQ(min, 130) << k.optionsEx << k.autoWidth;
    EXPECT_EQ(max, k.max) << k.optionsEx << k.autoWidth;
    if (k.autoWidth) SetClientWidth(300);
  }
}

TEST_F(LayoutTest, HeaderPanelSizingSnapsToWholeRows) {
  tree->SetHeaderPanelMaxRowCount(4);
  const int h = tree->Metrics().headerRowHeight;
  ASSERT_GT(h, 4);
  // The edge snaps to the nearest whole row within 1 to 4 rows. For a row height of 20, position
  // 29 gives one row and 31 gives two; position 0 is raised to one row and 200 is held at four.
  const struct {
    int position, rows;
  } cases[] = {{0, 1}, {h + h / 2 - 1, 1}, {h + h / 2 + 1, 2}, {3 * h, 3}, {10 * h, 4}};
  for (const auto& k : cases) {
    int rows = 0;
    EXPECT_EQ(tree->SnapHeaderPanelEdge(k.position, &rows), k.rows * h) << k.position;
    EXPECT_EQ(rows, k.rows) << k.position;
  }
}

TEST_F(LayoutTest, RowSizingFindsTheLineHeightThatFits) {
  TktTreeListNode* n = tree->AddNode();
  int min = 0, max = 0;
  // These limits are positions of the row's lower edge in the client: at least one normal row
  // below its top, at most the last pixel line of the client.
  tree->GetRowSizingLimits(n, min, max);
  TRect row;
  tree->GetNodeRect(n, row);
  ASSERT_EQ(row.Top, tree->Metrics().headerPanelHeight);
  EXPECT_EQ(min, row.Top + tree->Metrics().rowHeight);
  EXPECT_EQ(max, tree->ClientHeight() - 1);
  EXPECT_EQ(tree->RowLineHeightForSize(n, 40), 40);
  tree->SetOptions(tree->Options() | ktoPreview);
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxAutoCalcPreviewLines);
  tree->SetPreviewLines(2);
  const int preview = tree->Metrics().previewLineHeight;
  // The reverse of CalcRowHeight without a grid: the two preview lines and the 2 extra pixels come
  // off the wanted height, and the rest is the height for the row's own line.
  EXPECT_EQ(tree->RowLineHeightForSize(n, 80), 80 - 2 * preview - 2);
}

}  // namespace layout_tests

namespace layout_tests {

TEST_F(LayoutTest, EditorRectangles) {
  SetClientWidth(300);
  AddBands({200});
  AddColumn(0, 100, 0);
  AddColumn(0, 100, 0);
  TktTreeListNode* n = tree->AddNode();
  const int top = tree->Metrics().headerPanelHeight;
  int h = tree->DefaultRowHeight();
  TRect r;
  tree->GetEditorRect(n, 0, r);
  EXPECT_EQ(r, TRect(16, top, 100, top + h));  // from the text indent
  tree->GetEditorRect(n, 1, r);
  EXPECT_EQ(r, TRect(100, top, 199, top + h));  // the last cell keeps off the edge
  tree->SetOptions(tree->Options() & ~ktoRowSelect);
  tree->SetOptionsEx(tree->OptionsEx() | ktxInvertSelect);
  // Applies the changed options to the measurements before the row height is read again; the value
  // from before the change may no longer hold.
  tree->RecalcLayout();
  h = tree->DefaultRowHeight();
  tree->GetEditorRect(n, 0, r);
  // The selection setting insets the editor by one pixel at the top and bottom, and in the first
  // cell also at the left (17 instead of 16). The right edges stay at 100 and 199.
  EXPECT_EQ(r, TRect(17, top + 1, 100, top + h - 1));
  tree->GetEditorRect(n, 1, r);
  EXPECT_EQ(r, TRect(100, top + 1, 199, top + h - 1));
  // Column 2 does not exist, so the answer is the same -1 rectangle that GetCellRect gives.
  tree->GetEditorRect(n, 2, r);
  EXPECT_EQ(r, TRect(-1, -1, -1, -1));
}

}  // namespace layout_tests

namespace layout_tests {

TEST_F(LayoutTest, RowEntriesFillTheRowsAreaAndLeaveTheRestEmpty) {
  SetClientWidth(250);
  // The bands end at 180 in a client of 250, which leaves a strip of 70 pixels at the right. The
  // second band gets no column, so it yields an entry in emptyBands and no cell.
  AddBands({100, 80});
  AddColumn(0, 100, 0);
  for (int i = 0; i < 3; ++i) tree->AddNode();
  TktTreeListDrawInfo d;
  tree->CalcDrawInfo(d);
  const int h = tree->DefaultRowHeight();
  ASSERT_EQ(d.rowEntries.size(), 3u);
  EXPECT_EQ(d.rowEntries[2].top, d.rows.Top + 2 * h);
  EXPECT_EQ(d.rowsBottom, d.rows.Top + 3 * h);
  EXPECT_EQ(d.emptyBottom, TRect(0, d.rows.Top + 3 * h, 180, d.rows.Bottom));
  EXPECT_EQ(d.emptyRight, TRect(180, d.headerPanel.Top, 250, d.rows.Bottom));
  EXPECT_EQ(d.headerPanel.Right, 180);
  // The band without header rows is an empty band over the header panel.
  ASSERT_EQ(d.emptyBands.size(), 1u);
  EXPECT_EQ(d.emptyBands[0].rect,
            TRect(100, d.headerPanel.Top, 180, d.headerPanel.Top + d.headerPanel.Height()));
  ASSERT_EQ(d.cells.size(), 1u);
  // Many nodes: only the rows that start inside the rows area.
  for (int i = 0; i < 40; ++i) tree->AddNode();
  d = TktTreeListDrawInfo();
  tree->CalcDrawInfo(d);
  // Division rounded up, so a last row that is cut off still counts. With an area of 100 and rows
  // of 17, (100 + 16) / 17 gives 6 entries: five whole rows and one partly visible.
  EXPECT_EQ(static_cast<int>(d.rowEntries.size()), (d.rows.Height() + h - 1) / h);
  EXPECT_TRUE(d.emptyBottom.IsEmpty());
}

TEST_F(LayoutTest, ARightFixedBandStaysAtTheRightEdge) {
  SetClientWidth(250);
  AddBands({100, 100, 100, 60});
  tree->Bands()->Items(3)->SetFixed(bfRight);
  TktTreeListDrawInfo d;
  tree->CalcDrawInfo(d);
  const int line = tree->FixedBandLineWidth();
  // The fixed area includes its separator line on the left, so the scrolling bands are clipped at
  // 190 less the line width. The third band would start at 200, behind that edge, while the
  // second, from 100 to 200, is just cut.
  EXPECT_EQ(d.fixedRight.Left, 250 - 60 - line);
  EXPECT_EQ(d.fixedRight.Right, 250);
  std::vector<int> placed;
  for (const auto& b : d.bands) placed.push_back(b.position);
  // The third band lies wholly behind the fixed band: no entry.
  EXPECT_EQ(placed, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(d.bands[2].header.Left, 250 - 60);
  EXPECT_EQ(d.bands[1].clipRight, 250 - 60 - line);
}

}  // namespace layout_tests
