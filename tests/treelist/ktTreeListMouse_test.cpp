// The mouse state machine of the tree list: what each press starts, the
// click and drag thresholds of headers and nodes, the sizing limits and
// their releases, the double clicks on edges, and the clicks on rows.
#include <algorithm>
#include <functional>

#include "TreeListMouseFixture.h"

namespace {

using namespace kt;
using namespace treelist_mouse_fixture;

// One row of the press table. The point is a function because its coordinates exist only once the
// tree of that case has been built, given its options and laid out.
struct PressCase {
  const char* name;
  bool threeBands;
  bool indicator;
  uint32_t optionsEx;
  // The point to press at, from the layout.
  std::function<TPoint(const TktTreeListDrawInfo&, TCustomktTreeList*)> at;
  TktTreeListHitCode code;
  TktTreeListState state;
};

TEST_F(MouseTest, EachPressStartsTheOperationOfItsPlaceAndTheReleaseEndsIt) {
  // Each row names both the hit code and the state, so a failure tells whether the hit test or the
  // start of the operation went wrong. The edge points lie 2 pixels inside the border, the others
  // well away from it.
  const PressCase cases[] = {
      {"band edge", true, false, 0,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         return TPoint(d.bands[0].header.Right - 2, d.bandPanel.Top + 4);
       },
       htBandEdge, tsBandSizing},
      {"band", true, false, 0,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         return TPoint(d.bands[1].header.Left + 50, d.bandPanel.Top + 4);
       },
       htBand, tsBandDown},
      {"column edge", false, false, 0,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         return TPoint(d.cells[0].rect.Right - 2, d.cells[0].rect.Top + 5);
       },
       htColumnEdge, tsColumnSizing},
      {"column header", false, false, 0,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         return TPoint(d.cells[1].rect.Left + 50, d.cells[1].rect.Top + 5);
       },
       htColumnHeader, tsColumnDown},
      {"cell", false, false, 0,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) { return TPoint(200, d.rows.Top + 5); },
       htCell, tsNodeDown},
      {"band panel edge", true, false, ktxBandPanelSizing,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         return TPoint(d.bands[1].header.Left + 50, d.bandPanel.Bottom - 2);
       },
       htBandPanelEdge, tsBandPanelSizing},
      {"header panel edge", false, false, ktxHeaderPanelSizing,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         return TPoint(200, d.headerPanel.Bottom - 2);
       },
       htHeaderPanelEdge, tsHeaderPanelSizing},
      {"row edge", false, true, ktxRowSizing,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         return TPoint(d.rowIndicator.Left + 3, d.rows.Top + d.rowEntries[0].height - 2);
       },
       htRowEdge, tsRowSizing},
      {"band corner", true, true, ktxBandButtonClicking,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         return TPoint(d.bandIndicator.Left + 3, d.bandIndicator.Top + 4);
       },
       htBandIndicator, tsBandIndicatorDown},
      {"header corner", false, true, ktxHeaderButtonClicking,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         return TPoint(d.headerIndicator.Left + 3, d.headerIndicator.Top + 4);
       },
       htHeaderIndicator, tsHeaderIndicatorDown},
      {"corner without its option", false, true, 0,
       [](const TktTreeListDrawInfo& d, TCustomktTreeList*) {
         // This is the same point as in the case before, but without ktxHeaderButtonClicking. The
         // corner is still hit, yet the press must start nothing.
         return TPoint(d.headerIndicator.Left + 3, d.headerIndicator.Top + 4);
       },
       htHeaderIndicator, tsNone},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh tree, so bands and options of one case cannot leak into the next. The
    // framework's own SetUp came before the loop and its TearDown follows it, so the calls stay
    // paired.
    TearDown();
    SetUp();
    if (c.threeBands) MakeThreeBands();
    tree->SetShowIndicator(c.indicator);
    // The case's flags are added to those already set, so the fixture's defaults stay in force.
    tree->SetOptionsEx(tree->OptionsEx() | c.optionsEx);
    Pump();
    const TPoint p = c.at(Layout(), tree);
    TktTreeListHitInfo hit;
    tree->GetHitInfo(p, hit);
    // A wrong hit code ends the test here, because the state after a press on another place would
    // say nothing about this case.
    ASSERT_EQ(hit.Code, c.code);
    Press(p.X, p.Y);
    EXPECT_EQ(tree->State(), c.state);
    Release(p.X, p.Y);
    EXPECT_EQ(tree->State(), tsNone);
  }
}

TEST_F(MouseTest, ARightPressCancelsTheRunningOperation) {
  MakeThreeBands();
  const TktTreeListDrawInfo d = Layout();
  const TPoint band(d.bands[1].header.Left + 50, d.bandPanel.Top + 4);
  Press(band.X, band.Y);
  ASSERT_EQ(tree->State(), tsBandDown);
  // The left button is still held when the right one goes down, so the message carries both flags.
  Send(WM_RBUTTONDOWN, band.X, band.Y, MK_RBUTTON | MK_LBUTTON);
  EXPECT_EQ(tree->State(), tsNone);
  Release(band.X, band.Y);
  EXPECT_TRUE(tree->bandClicks.empty());  // the cancelled press clicks nothing

  const TPoint edge(d.bands[0].header.Right - 2, d.bandPanel.Top + 4);
  // The width is taken before the press. The edge then travels 40 pixels, and the cancelled sizing
  // must leave this width in place and fire no width event.
  const int width = tree->GetBandDisplayWidth(0);
  Press(edge.X, edge.Y);
  Move(edge.X + 40, edge.Y);
  ASSERT_EQ(tree->State(), tsBandSizing);
  Send(WM_RBUTTONDOWN, edge.X + 40, edge.Y, MK_RBUTTON | MK_LBUTTON);
  EXPECT_EQ(tree->State(), tsNone);
  // The left button still comes up after the cancel. This late release must not apply the 40
  // pixels.
  Release(edge.X + 40, edge.Y);
  EXPECT_EQ(tree->GetBandDisplayWidth(0), width);
  EXPECT_EQ(tree->widthEvents, 0);
}

// A move relative to the press point and whether it must start a drag. The limit counts on each
// axis and in both directions: 5 pixels stay a click, while 6 to the right or 6 up become a drag.
struct ThresholdCase {
  const char* name;
  int dx, dy;
  bool drags;
};

TEST_F(MouseTest, AHeaderPressClicksOnReleaseAndSixPixelsStartADrag) {
  MakeThreeBands();
  const ThresholdCase moves[] = {
      {"no move", 0, 0, false}, {"5 right", 5, 0, false}, {"5 down", 0, 5, false},
      {"6 right", 6, 0, true},  {"6 up", 0, -6, true},
  };
  for (const ThresholdCase& m : moves) {
    SCOPED_TRACE(m.name);
    for (bool isBand : {true, false}) {
      SCOPED_TRACE(isBand ? "band" : "column");
      // All passes run on the same tree, so the click logs are emptied first. Otherwise the click
      // of an earlier pass would be counted again for this one.
      tree->bandClicks.clear();
      tree->columnClicks.clear();
      const TktTreeListDrawInfo d = Layout();
      const TPoint p = isBand ? TPoint(d.bands[1].header.Left + 60, d.bandPanel.Top + 6)
                              : TPoint(CellOf(d, 1)->rect.Left + 60, CellOf(d, 1)->rect.Top + 6);
      Press(p.X, p.Y);
      Move(p.X + m.dx, p.Y + m.dy);
      if (m.drags) {
        EXPECT_EQ(tree->State(), isBand ? tsBandDragging : tsColumnDragging);
        EXPECT_EQ(isBand ? tree->DraggedBand() : tree->DraggedColumn(), 1);
        // The drag images exist only while a header is dragged: they are checked here and must be
        // gone after the release. The assertion stops the test if the drag never really began.
        ASSERT_NE(tree->HeaderDragImages(), nullptr);
      } else {
        EXPECT_EQ(tree->State(), isBand ? tsBandDown : tsColumnDown);
      }
      PutCursor(p.X, p.Y);
      Release(p.X + m.dx, p.Y + m.dy);
      EXPECT_EQ(tree->State(), tsNone);
      EXPECT_EQ(tree->HeaderDragImages(), nullptr);
      // A click only without a drag; a drop on its own place moves nothing.
      const std::vector<int> clicked = m.drags ? std::vector<int>{} : std::vector<int>{1};
      // A press on header 1 that stays below the limit logs {1}. A press that turned into a drag
      // logs nothing, so a drop can never also count as a click.
      EXPECT_EQ(isBand ? tree->bandClicks : tree->columnClicks, clicked);
      EXPECT_EQ(BandOrder(), "ABC");
    }
  }
}

TEST_F(MouseTest, ANodePressStartsTheNodeDragOnlyPastFivePixels) {
  // With automatic drag mode the tree starts the drag by itself once the pointer has moved far
  // enough.
  tree->SetDragMode(dmAutomatic);
  for (int distance : {5, 6}) {
    SCOPED_TRACE(distance);
    const TPoint p = CellPoint(nodes[2], 1);
    PutCursor(p.X, p.Y);
    Press(p.X, p.Y);
    ASSERT_EQ(tree->State(), tsNodeDown);
    Move(p.X + distance, p.Y);
    // At 5 pixels the press is still a plain tsNodeDown and ends with a release. At 6 it is a drag
    // of the pressed node, which has also become the focused one.
    EXPECT_EQ(tree->Dragging(), distance == 6);
    EXPECT_EQ(tree->State(), distance == 6 ? tsNodeDragging : tsNodeDown);
    if (distance == 6) {
      EXPECT_EQ(tree->DragNode(), nodes[2]);
      EXPECT_EQ(tree->FocusedNode(), nodes[2]);
      // The drag is ended by a cancel rather than a release, so nothing is dropped. Both the state
      // and the drag node must be reset by it.
      CancelDrag();
      EXPECT_EQ(tree->State(), tsNone);
      EXPECT_EQ(tree->DragNode(), nullptr);
    } else {
      Release(p.X + distance, p.Y);
    }
  }
}

// One row of the limits table. The move goes to a fixed point far beyond the limit, and line
// computes where the sizing line must stop, from the layout taken before the press.
struct LimitCase {
  const char* name;
  bool bands;
  bool indicator;
  uint32_t optionsEx;
  TktTreeListHitCode code;
  // Where to press, where to move, and the line position expected there.
  std::function<TPoint(MouseTest*, const TktTreeListDrawInfo&)> press;
  TPoint move;
  std::function<int(MouseTest*, const TktTreeListDrawInfo&)> line;
};

// The table's lambdas receive the test as a pointer, so these public accessors hand them the tree
// and the measures they need from the fixture.
class MouseLimitsTest : public MouseTest {
 public:
  TMouseTreeList* Tree() { return tree; }
  int RowHeight() { return rowHeight; }
  const TktTreeListDrawInfo::Cell* Cell(const TktTreeListDrawInfo& D, int Column) {
    return CellOf(D, Column);
  }
};

TEST_F(MouseLimitsTest, TheSizingLineStopsAtTheLimitsOfEachEdge) {
  auto bandEdge = [](MouseTest*, const TktTreeListDrawInfo& d) {
    return TPoint(d.bands[0].header.Right - 2, d.bandPanel.Top + 4);
  };
  auto columnEdge = [](MouseTest*, const TktTreeListDrawInfo& d) {
    return TPoint(d.cells[0].rect.Right - 2, d.cells[0].rect.Top + 5);
  };
  auto rowEdge = [](MouseTest*, const TktTreeListDrawInfo& d) {
    return TPoint(d.rowIndicator.Left + 3, d.rows.Top + d.rowEntries[0].height - 2);
  };
  // The cast down is valid because the loop below passes its own this, which is a MouseLimitsTest.
  auto t = [](MouseTest* m) { return static_cast<MouseLimitsTest*>(m)->Tree(); };
  // Without full sizing the line stops inside the client area: 2 pixels before its end for a band,
  // 1 pixel for a column or a row. With ktxFullSizing it follows the pointer out to 5000.
  const LimitCase cases[] = {
      {"band, far right", true, false, 0, htBandEdge, bandEdge, TPoint(5000, 4),
       [&](MouseTest* m, const TktTreeListDrawInfo&) { return t(m)->ClientWidth() - 2; }},
      {"band, far right, full sizing", true, false, ktxFullSizing, htBandEdge, bandEdge,
       TPoint(5000, 4), [](MouseTest*, const TktTreeListDrawInfo&) { return 5000; }},
      {"band, far left", true, false, 0, htBandEdge, bandEdge, TPoint(0, 4),
       [&](MouseTest* m, const TktTreeListDrawInfo& d) {
         // To the left the band's minimum width is the limit, counted from the band's own left
         // border.
         return d.bands[0].header.Left + t(m)->GetBandMinWidth(0);
       }},
      {"column, far right, sized by column", false, false, 0, htColumnEdge, columnEdge,
       TPoint(5000, 5),
       [&](MouseTest* m, const TktTreeListDrawInfo&) { return t(m)->ClientWidth() - 1; }},
      {"column, far right, full sizing", false, false, ktxFullSizing, htColumnEdge, columnEdge,
       TPoint(5000, 5), [](MouseTest*, const TktTreeListDrawInfo&) { return 5000; }},
      {"column, far left", false, false, 0, htColumnEdge, columnEdge, TPoint(0, 5),
       [](MouseTest*, const TktTreeListDrawInfo& d) { return d.cells[0].rect.Left + 20; }},
      {"row, far down", false, true, ktxRowSizing, htRowEdge, rowEdge, TPoint(5, 3000),
       [&](MouseTest* m, const TktTreeListDrawInfo&) { return t(m)->ClientHeight() - 1; }},
      {"row, far up", false, true, ktxRowSizing, htRowEdge, rowEdge, TPoint(5, 0),
       [&](MouseTest* m, const TktTreeListDrawInfo& d) {
         // Upwards one row height must remain below the top of the rows, so a row cannot be
         // dragged shut.
         return d.rows.Top + static_cast<MouseLimitsTest*>(m)->RowHeight();
       }},
      {"band panel, far down", true, false, ktxBandPanelSizing, htBandPanelEdge,
       [](MouseTest*, const TktTreeListDrawInfo& d) {
         return TPoint(d.bands[1].header.Left + 50, d.bandPanel.Bottom - 2);
       },
       TPoint(150, 3000),
       [&](MouseTest* m, const TktTreeListDrawInfo& d) {
         const TktTreeListMetrics& k = t(m)->Metrics();
         // The panel may grow to its largest number of rows plus a border, which is one pixel
         // thicker when the look is not flat. With 3 rows of 16 that is 48 + 5 + 1 = 54 below the
         // panel's top, or 53 when flat.
         return d.bandPanel.Top + t(m)->GetBandMaxRowCount() * k.bandTextHeight + 5 +
                (k.flat ? 0 : 1);
       }},
      {"band panel, far up", true, false, ktxBandPanelSizing, htBandPanelEdge,
       [](MouseTest*, const TktTreeListDrawInfo& d) {
         return TPoint(d.bands[1].header.Left + 50, d.bandPanel.Bottom - 2);
       },
       TPoint(150, 0), [](MouseTest*, const TktTreeListDrawInfo& d) { return d.bandPanel.Bottom; }},
      {"header panel, far down", false, false, ktxHeaderPanelSizing, htHeaderPanelEdge,
       [](MouseTest*, const TktTreeListDrawInfo& d) {
         return TPoint(200, d.headerPanel.Bottom - 2);
       },
       TPoint(200, 3000),
       [&](MouseTest* m, const TktTreeListDrawInfo& d) {
         // The header panel has no extra border in its limit: it is simply the largest row count
         // times the height of one header row.
         return d.headerPanel.Top +
                t(m)->GetHeaderPanelMaxRowCount() * t(m)->Metrics().headerRowHeight;
       }},
      {"header panel, far up", false, false, ktxHeaderPanelSizing, htHeaderPanelEdge,
       [](MouseTest*, const TktTreeListDrawInfo& d) {
         return TPoint(200, d.headerPanel.Bottom - 2);
       },
       TPoint(200, 0),
       [&](MouseTest* m, const TktTreeListDrawInfo& d) {
         // Upwards one header row must remain. The band panel case above instead expects the line
         // at the panel's present bottom.
         return d.headerPanel.Top + t(m)->Metrics().headerRowHeight;
       }},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.bands) MakeThreeBands();
    tree->SetShowIndicator(c.indicator);
    tree->SetOptionsEx(tree->OptionsEx() | c.optionsEx);
    // Bands, indicator and options all change the layout, so it is read only after the pending
    // messages have been handled.
    Pump();
    const TktTreeListDrawInfo d = Layout();
    const TPoint p = c.press(this, d);
    TktTreeListHitInfo hit;
    tree->GetHitInfo(p, hit);
    ASSERT_EQ(hit.Code, c.code);
    Press(p.X, p.Y);
    Move(c.move.X, c.move.Y);
    // The line is checked while the button is still down, because the position belongs to the
    // running drag.
    EXPECT_EQ(tree->SizingLinePosition(), c.line(this, d));
    // Back where it started: the release changes nothing.
    const int band0 = tree->GetBandDisplayWidth(0);
    const int column0 = tree->GetColumnDisplayWidth(0);
    const int rowHeightBefore = tree->DefaultRowHeight();
    // Going back to the press point makes the net distance zero, so even a drag that reached its
    // limit must apply nothing and fire no event.
    Move(p.X, p.Y);
    Release(p.X, p.Y);
    EXPECT_EQ(tree->State(), tsNone);
    EXPECT_EQ(tree->GetBandDisplayWidth(0), band0);
    EXPECT_EQ(tree->GetColumnDisplayWidth(0), column0);
    EXPECT_EQ(tree->DefaultRowHeight(), rowHeightBefore);
    EXPECT_EQ(tree->widthEvents, 0);
  }
}

TEST_F(MouseTest, ASizingDragAppliesTheWidthAtTheReleaseAndFiresTheWidthEvent) {
  // A column edge moved 30 pixels right: the column is 30 wider.
  const TktTreeListDrawInfo d = Layout();
  // The press is 1 pixel inside the border and the release 29 pixels beyond it. The column still
  // grows by 30, since the distance moved counts and not the place of the pointer.
  const TPoint p(d.cells[0].rect.Right - 1, d.cells[0].rect.Top + 5);
  const int before = tree->GetColumnDisplayWidth(0);
  Press(p.X, p.Y);
  Move(p.X + 30, p.Y);
  Release(p.X + 30, p.Y);
  EXPECT_EQ(tree->GetColumnDisplayWidth(0), before + 30);
  EXPECT_EQ(tree->widthEvents, 1);

  // A row edge moved down by a row: the rows get taller.
  tree->SetShowIndicator(true);
  tree->SetOptionsEx(tree->OptionsEx() | ktxRowSizing);
  Pump();
  // The indicator has been switched on since the first layout, so the row edge must be looked up
  // in a new one.
  const TktTreeListDrawInfo e = Layout();
  const TPoint r(e.rowIndicator.Left + 3, e.rows.Top + e.rowEntries[0].height - 2);
  Press(r.X, r.Y);
  Move(r.X, r.Y + 20);
  Release(r.X, r.Y + 20);
  // The press lies 2 pixels above the row's bottom. The bounds accept a height counted from that
  // bottom, 20 - 2 = 18 more, as well as one counted from the press, 20 more.
  EXPECT_GE(tree->DefaultRowHeight(), rowHeight + 18);
  EXPECT_LE(tree->DefaultRowHeight(), rowHeight + 20);
}

TEST_F(MouseTest, ADoubleClickOnABandOrColumnEdgeAppliesBestFit) {
  const TktTreeListDrawInfo d = Layout();
  DoubleClick(d.cells[0].rect.Right - 2, d.cells[0].rect.Top + 5);
  // The log must hold exactly one entry, so the first press of the double click may not cause a
  // best fit of its own.
  EXPECT_EQ(tree->bestFits, std::vector<std::string>{"column 0"});
  EXPECT_EQ(tree->State(), tsNone);
  // The widest text decides: the column fits "N29" and the tree's indent.
  EXPECT_LT(tree->GetColumnDisplayWidth(0), 150);

  tree->bestFits.clear();
  MakeThreeBands();
  // Three bands give a new layout, and the points of d no longer apply.
  const TktTreeListDrawInfo e = Layout();
  DoubleClick(e.bands[1].header.Right - 2, e.bandPanel.Top + 4);
  EXPECT_EQ(tree->bestFits, std::vector<std::string>{"band 1"});
  EXPECT_EQ(tree->State(), tsNone);
}

// Writes the selection as text in tree order, so the expected strings do not depend on the order
// of the clicks. It sorts a copy and leaves the tree's own list alone; an empty selection gives an
// empty string.
std::string Names(TMouseTreeList* Tree) {
  std::vector<TktTreeListNode*> nodes = Tree->selected;
  std::sort(nodes.begin(), nodes.end(), [](TktTreeListNode* a, TktTreeListNode* b) {
    return TktTreeListNodeCompare(a, b) < 0;
  });
  std::string s;
  for (TktTreeListNode* n : nodes)
    s += (s.empty() ? "" : " ") + std::string(Tree->GetNodeString(n, 0));
  return s;
}

TEST_F(MouseTest, CtrlAndShiftClicksOnRowsGiveTheClickSelection) {
  tree->SetOptions(tree->Options() | ktoMultiSelect);
  tree->ClearSelection();
  struct Step {
    int node;
    WPARAM keys;
    const char* selection;
  };
  // The steps build on each other. Click 1 sets the anchor and Shift 4 selects 1 to 4 from it.
  // Ctrl 3 takes N3 out and moves the anchor there. Ctrl+Shift 6 then adds 3 to 6 to what is
  // selected, while Shift 2 replaces everything with 2 to 3. The last plain click leaves N5 alone.
  const Step steps[] = {
      {1, 0, "N1"},
      {4, MK_SHIFT, "N1 N2 N3 N4"},
      {3, MK_CONTROL, "N1 N2 N4"},
      {6, MK_CONTROL | MK_SHIFT, "N1 N2 N3 N4 N5 N6"},
      {2, MK_SHIFT, "N2 N3"},
      {5, 0, "N5"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.selection);
    const TPoint p = CellPoint(nodes[static_cast<size_t>(step.node)], 1);
    Press(p.X, p.Y, step.keys);
    Release(p.X, p.Y, step.keys);
    EXPECT_EQ(Names(tree), step.selection);
    // The focus follows the click even where the selection does not: after the Ctrl click N3 is
    // focused but no longer selected.
    EXPECT_EQ(tree->FocusedNode(), nodes[static_cast<size_t>(step.node)]);
    EXPECT_EQ(tree->State(), tsNone);
  }
}

TEST_F(MouseTest, ClickingAnotherCellWhileEditingPostsTheOldValueAndReopensTheSameEditor) {
  // With this flag the editor opens with the press itself, so the test needs no wait for the
  // double click time.
  tree->editorOnMouseDown = true;
  tree->SetFocus();
  const TPoint first = CellPoint(nodes[1], 1);
  Press(first.X, first.Y);
  Release(first.X, first.Y);
  ASSERT_EQ(tree->State(), tsEditing);
  TktInplaceEdit* editor = tree->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Text(), "c1");
  editor->SetText("typed");
  // The text is set by code and not by keys, so the modified mark is set explicitly, as typing
  // would leave it.
  editor->SetModified(true);

  const TPoint second = CellPoint(nodes[3], 1);
  Press(second.X, second.Y);
  Release(second.X, second.Y);
  // An entry reads node, column, value. The value must go to N1, the row being left, although the
  // press was already on N3.
  EXPECT_EQ(tree->posted, std::vector<std::string>{"N1 1 typed"});
  EXPECT_EQ(tree->State(), tsEditing);
  // The same editor object is used again for the new cell. It must then show that cell's text, c3,
  // and not the typed one.
  EXPECT_EQ(tree->InplaceEditor(), editor);
  EXPECT_EQ(tree->FocusedNode(), nodes[3]);
  EXPECT_EQ(editor->Text(), "c3");
}

TEST_F(MouseTest, ASecondClickOnTheFocusedCellOpensTheEditorAfterTheDoubleClickTime) {
  tree->SetFocus();
  const TPoint p = CellPoint(nodes[2], 1);
  // The wait is a timer shared by all trees, and it is running as long as the timer has an owner.
  auto editorWaiting = [] {
    return TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow) != nullptr;
  };
  Press(p.X, p.Y);
  Release(p.X, p.Y);
  EXPECT_FALSE(editorWaiting()) << "the first click only focuses";
  // Waiting past the double click time does two things: it shows that the first click opens
  // nothing later, and it makes the next press a click of its own.
  Pump(GetDoubleClickTime() + 150);
  EXPECT_EQ(tree->State(), tsNone);
  Press(p.X, p.Y);
  Release(p.X, p.Y);
  // The second click only starts the wait. The state stays tsNone until the timer opens the
  // editor.
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_TRUE(editorWaiting());
  EXPECT_TRUE(PumpUntil([&] { return tree->State() == tsEditing; }));

  // A double click in between: the node toggles and no editor opens.
  tree->HideEditor();
  Pump();
  // The node must start collapsed, or the toggle below would prove the opposite.
  ASSERT_FALSE(nodes[2]->Expanded());
  Press(p.X, p.Y);
  Release(p.X, p.Y);
  // This is the order in which the system reports a double click: press, release, double click
  // message, release. The first press has already started the wait, which the double click then
  // has to stop.
  Send(WM_LBUTTONDBLCLK, p.X, p.Y, MK_LBUTTON);
  Release(p.X, p.Y);
  EXPECT_TRUE(nodes[2]->Expanded());
  EXPECT_FALSE(editorWaiting()) << "the double click stops the wait";
  // This outlasts the wait, so an editor that was still due would have opened by now.
  Pump(GetDoubleClickTime() + 150);
  EXPECT_EQ(tree->State(), tsNone);
  // Without DblClkExpanding the double click leaves the node as it is.
  tree->SetDblClkExpanding(false);
  Send(WM_LBUTTONDBLCLK, p.X, p.Y, MK_LBUTTON);
  Release(p.X, p.Y);
  EXPECT_TRUE(nodes[2]->Expanded());
}

// The wait of a second click ends at the user's next step: a key (any, even
// Shift alone) or a press anywhere in the thread, a move of the focus (also
// one that comes back), the keys going to another window. The editor then
// never opens; it opens only on the cell the click hit while it keeps the
// focus.
TEST_F(MouseTest, TheWaitOfASecondClickEndsAtTheNextKeyPressOrFocusMove) {
  tree->SetFocus();
  const TPoint p = CellPoint(nodes[2], 1);
  // This click puts the focus on the cell, so each click in the loop below counts as a second one.
  Press(p.X, p.Y);
  Release(p.X, p.Y);
  Pump(GetDoubleClickTime() + 150);
  // Each step is one way to end the wait. The key and the press are posted rather than sent, so
  // they pass through the thread's message queue, and the press goes to the form instead of the
  // tree.
  const struct {
    const char* what;
    std::function<void()> step;
  } cases[] = {
      {"a key", [&] { PostMessageA(tree->Handle(), WM_KEYDOWN, VK_SHIFT, 0); }},
      {"a press elsewhere",
       [&] { PostMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 400)); }},
      {"a focus move and back",
       [&] {
         // The focus ends where it began, so the move itself must stop the wait; comparing the
         // focused node at the end would miss it. It also leaves nodes[2] focused for the next
         // case.
         nodes[4]->SetFocused(true);
         nodes[2]->SetFocused(true);
       }},
      {"the keys elsewhere",
       [&] {
         ::SetFocus(form->Handle());
         tree->SetFocus();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(tree->FocusedNode(), nodes[2]);
    Pump(GetDoubleClickTime() + 150);  // the next press is a click of its own
    Press(p.X, p.Y);
    Release(p.X, p.Y);
    // The wait must really be running before the step, or finding no owner afterwards would prove
    // nothing.
    ASSERT_EQ(TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow), tree);
    c.step();
    Pump();
    EXPECT_EQ(TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stEditorShow), nullptr);
    // The owner is already gone; this further wait makes sure that no editor comes late by another
    // way.
    Pump(GetDoubleClickTime() + 150);
    EXPECT_EQ(tree->State(), tsNone);
    EXPECT_FALSE(tree->IsEditorActive());
  }
  // Left alone, the wait opens the editor on that cell.
  Pump(GetDoubleClickTime() + 150);
  Press(p.X, p.Y);
  Release(p.X, p.Y);
  EXPECT_TRUE(PumpUntil([&] { return tree->State() == tsEditing; }));
  EXPECT_EQ(tree->FocusedNode(), nodes[2]);
}

TEST_F(MouseTest, APressOnTheExpandButtonTogglesTheNode) {
  TktTreeListNode* node = nodes[1];
  TktTreeListDrawInfo d = Layout();
  // The button lies in the node's indent; find it along the row.
  TRect row;
  tree->GetNodeRect(node, row);
  // -1 stands for not found. The scan runs along the middle of the row and stops at the first
  // pixel that hits this node's button.
  int x = -1;
  for (int i = row.Left; i < row.Left + 40 && x < 0; ++i) {
    TktTreeListHitInfo hit;
    tree->GetHitInfo(TPoint(i, (row.Top + row.Bottom) / 2), hit);
    if (hit.Code == htButton && hit.Node == node) x = i;
  }
  // Without a button the presses below would land outside the row and fail for a misleading
  // reason.
  ASSERT_GE(x, 0);
  const int y = (row.Top + row.Bottom) / 2;
  Press(x, y);
  Release(x, y);
  EXPECT_TRUE(node->Expanded());
  // Expanding adds rows only below the node, so the button is still at the same point and the
  // second press collapses it.
  Press(x, y);
  Release(x, y);
  EXPECT_FALSE(node->Expanded());
  (void)d;
}

// The real button and cursor: the system's own moves must see the button down.
void RealButton(bool Down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = Down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof(input));
}

TEST_F(MouseTest, APressHeldAboveOrBelowTheRowsMovesTheFocusRowByRow) {
  tree->SetOptions(tree->Options() | ktoRowSelect);
  tree->SetOptionsEx(tree->OptionsEx() | ktxMouseScroll);
  // The view starts five rows down, which leaves rows above it to scroll to.
  tree->SetTopVisibleNumber(5);
  Pump();
  const TktTreeListDrawInfo d = Layout();
  const TPoint p = CellPoint(nodes[8], 1);
  auto scrolling = [] {
    return TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stNodeScroll) != nullptr;
  };
  // The system turns the cursor's moves into mouse messages: each move is
  // pumped until the control saw it.
  auto moveTo = [&](int Y, const std::function<bool()>& Seen) {
    PutCursor(p.X, Y);
    // The wait is for the effect of the move, not for a fixed time, so a slow machine does not
    // fail the test.
    EXPECT_TRUE(PumpUntil(Seen)) << "the move to " << Y;
  };
  PutCursor(p.X, p.Y);
  Pump();
  RealButton(true);
  // An assertion that fails returns from the test at once. This guard still releases the real
  // button then, and down is cleared after the normal release so that it is not released twice.
  struct Up {
    bool down = true;
    ~Up() {
      if (down) RealButton(false);
    }
  } up;
  ASSERT_TRUE(PumpUntil([&] { return tree->State() == tsNodeDown; }));
  // Inside the rows the focus follows the pointer at once.
  moveTo(CellPoint(nodes[9], 1).Y, [&] { return tree->FocusedNode() == nodes[9]; });
  EXPECT_FALSE(scrolling());
  // Above the rows: first the top row shown, then one row up per tick.
  const DWORD start = GetTickCount();
  moveTo(d.headerPanel.Top + 2, [&] { return tree->FocusedNode() == nodes[0]; });
  // The lower bound shows that the focus went up tick by tick and did not jump to the first node.
  // It stays below the nominal time because GetTickCount advances in coarse steps.
  EXPECT_GE(GetTickCount() - start, 250u);  // six ticks of 60 ms
  EXPECT_EQ(tree->GetTopVisibleNumber(), 0);
  // Back inside: the timer stops and the node under the pointer is focused.
  moveTo(CellPoint(nodes[3], 1).Y, [&] { return tree->FocusedNode() == nodes[3]; });
  EXPECT_FALSE(scrolling());
  // 200 ms cover three ticks of 60 ms, so a timer still running would have moved the focus on.
  Pump(200);
  EXPECT_EQ(tree->FocusedNode(), nodes[3]);
  // Below the rows it runs down; the release stops it.
  moveTo(tree->ClientHeight() + 20, [&] { return tree->GetNodeNumber(tree->FocusedNode()) >= 12; });
  RealButton(false);
  up.down = false;
  ASSERT_TRUE(PumpUntil([&] { return tree->State() == tsNone; }));
  EXPECT_FALSE(scrolling());
  // Where the focus stops depends on timing, so the node is remembered and only has to stay the
  // same.
  TktTreeListNode* stopped = tree->FocusedNode();
  Pump(200);
  EXPECT_EQ(tree->FocusedNode(), stopped);
}

// Records the hot-tracked spots and answers a cursor for node cells.
class THotLog : public TObject {
  KL_CLASS(THotLog, TObject)
 public:
  void Hot(TObject*, const TktTreeListHotTrackInfo& Info, TCursor& Cursor) {
    spots.push_back(Info.Node ? std::to_string(Info.Column) : std::string("none"));
    if (Info.Node) Cursor = crHandPoint;
  }
  std::vector<std::string> spots;
};

TEST_F(MouseTest, HotTrackingReportsEachNewCellAndSetsItsCursorForAWhile) {
  THotLog log;
  tree->OnHotTrackNode = TktTLHotTrackNode(&log, &THotLog::Hot);
  // Only column 1 is to be hot, so column 0 of the same node must be reported as no spot at all.
  tree->hotColumn = 1;
  const TPoint hot = CellPoint(nodes[3], 1), cold = CellPoint(nodes[3], 0);
  // Without the option nothing tracks.
  Move(hot.X, hot.Y, 0);
  EXPECT_TRUE(log.spots.empty());
  tree->SetOptionsEx(tree->OptionsEx() | ktxHotTrack);
  Move(hot.X, hot.Y, 0);
  Move(hot.X + 3, hot.Y, 0);  // the same cell: no new report
  EXPECT_EQ(log.spots, std::vector<std::string>{"1"});
  EXPECT_EQ(tree->HotTrackInfo().Node, nodes[3]);
  EXPECT_EQ(tree->Cursor(), crHandPoint);
  Move(cold.X, cold.Y, 0);
  // Leaving the hot cell is reported once too, and the cursor it had set goes with it.
  EXPECT_EQ(log.spots, (std::vector<std::string>{"1", "none"}));
  EXPECT_EQ(tree->Cursor(), crDefault);
  // The log is a local object and the tree outlives this function, so the handler is taken off
  // before the log is destroyed.
  tree->OnHotTrackNode = TktTLHotTrackNode();
}

TEST_F(MouseTest, APanelEdgeReleasedLowerGivesThePanelMoreRows) {
  struct PanelCase {
    const char* name;
    bool band;
    int rowsDown;  // how far the edge is moved, in rows of the panel
    int rows;
  };
  const PanelCase cases[] = {
      {"band panel one row lower", true, 1, 2},     {"band panel three rows lower", true, 3, 4},
      {"band panel far up", true, -5, 1},           {"header panel one row lower", false, 1, 2},
      {"header panel two rows lower", false, 2, 3}, {"header panel far up", false, -5, 1},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    MakeThreeBands();
    // Three header rows are the most a case asks for, so a limit of 4 does not cut the result
    // short.
    tree->SetHeaderPanelMaxRowCount(4);
    tree->SetOptionsEx(tree->OptionsEx() | ktxBandPanelSizing | ktxHeaderPanelSizing);
    Pump();
    const TktTreeListDrawInfo d = Layout();
    const TRect& panel = c.band ? d.bandPanel : d.headerPanel;
    // One step is the height that one more row adds: a band text line for the band panel, a header
    // row for the header panel.
    const int step = c.band ? tree->Metrics().bandTextHeight : tree->Metrics().headerRowHeight;
    const TPoint p(d.bands[1].header.Left + 50, panel.Bottom - 2);
    TktTreeListHitInfo hit;
    tree->GetHitInfo(p, hit);
    ASSERT_EQ(hit.Code, c.band ? htBandPanelEdge : htHeaderPanelEdge);
    Press(p.X, p.Y);
    // The 2 makes up for pressing 2 pixels above the bottom, so the edge lands on whole rows. With
    // a step of 20 and two rows down, the release is 40 below the old bottom and gives 3 rows.
    // Five rows up ends at the minimum of one.
    Move(p.X, p.Y + 2 + c.rowsDown * step);
    Release(p.X, p.Y + 2 + c.rowsDown * step);
    EXPECT_EQ(c.band ? tree->BandRowCount() : tree->HeaderPanelRowCount(), c.rows);
  }
}

TEST_F(MouseTest, AColumnDraggedNearTheRightSideScrollsTheHeaderUntilItsEnd) {
  // Both columns and their band are made wide so that the content no longer fits and the header
  // has something to scroll.
  columns[0]->SetWidth(300);
  columns[1]->SetWidth(300);
  tree->Bands()->Items(0)->SetWidth(600);
  Pump();
  // This is the largest left coordinate, reached when the end of the content meets the right side.
  // It must exceed 64, two ticks of 32, or the timing below would mean little.
  const int most = tree->GetScrollingWidth() - tree->GetScrollingRect().Width();
  ASSERT_GT(most, 64);
  const TktTreeListDrawInfo d = Layout();
  const TPoint press(d.cells[0].rect.Left + 100, d.cells[0].rect.Top + 5);
  Press(press.X, press.Y);
  // 10 pixels are past the drag limit of 6, so the press has become a drag before it nears the
  // side.
  Move(press.X + 10, press.Y);
  ASSERT_EQ(tree->State(), tsColumnDragging);
  // The clock starts before the move that sets the timer going. With 200 pixels to scroll, 200 /
  // 32 gives 6 whole ticks, so at least 600 - 50 = 550 ms must pass; the 50 allows for the coarse
  // clock.
  const DWORD start = GetTickCount();
  Move(tree->GetScrollingRect().Right - 5, press.Y);
  // The move itself scrolls nothing; only the timer's ticks do.
  EXPECT_EQ(tree->LeftCoord(), 0);
  ASSERT_TRUE(PumpUntil([&] { return tree->LeftCoord() == most; }));
  // 32 pixels a tick of 100 ms.
  EXPECT_GE(GetTickCount() - start, static_cast<DWORD>((most / 32) * 100 - 50));
  // The tick that finds nothing more to scroll stops the timer.
  ASSERT_TRUE(PumpUntil([&] {
    return TCustomktTreeList::SharedTimerOwner(TCustomktTreeList::stHeaderScroll) == nullptr;
  }));
  EXPECT_EQ(tree->LeftCoord(), most);
  // Back to the left side it scrolls back.
  Move(tree->GetScrollingRect().Left + 5, press.Y);
  ASSERT_TRUE(PumpUntil([&] { return tree->LeftCoord() == 0; }));
  // The drag is cancelled, not dropped, so the column keeps its place and no drag is left running
  // at the end of the test.
  Send(WM_RBUTTONDOWN, tree->GetScrollingRect().Left + 5, press.Y, MK_RBUTTON | MK_LBUTTON);
  EXPECT_EQ(tree->State(), tsNone);
}

}  // namespace
