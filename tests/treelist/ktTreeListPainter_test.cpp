// The painting of whole tree lists, checked on memory bitmaps: the control
// is painted with PaintTo into a DIB, a clipped device context standing for
// an update region.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Bitmaps.h"
#include "DibSurface.h"
#include "GdiCounter.h"
#include "ImgList.h"
#include "ImportRedirect.h"
#include "TreeListColumnsFixture.h"
#include "ktTreeListPaint.h"
#include "ktUtils.h"

namespace {

using namespace kt;

using gdi_counter::GdiCounter;

// A column tree list that keeps texts, images and a selection of its own and
// paints the view data of a cell: its brush, then its text.
class TPaintedTreeList : public treelist_columns_fixture::TColumnTreeList {
  KL_CLASS(TPaintedTreeList, treelist_columns_fixture::TColumnTreeList)
 public:
  explicit TPaintedTreeList(TComponent* AOwner) : TColumnTreeList(AOwner) {}

  AnsiString GetCellText(TktTreeListNode* Node, int Column) override {
    auto found = texts.find({Node, Column});
    return found == texts.end() ? AnsiString() : found->second;
  }
  int GetNodeImageIndex(TktTreeListNode* Node) override { return imaged.count(Node) ? 0 : -1; }
  int GetNodeSelectedIndex(TktTreeListNode* Node) override { return GetNodeImageIndex(Node); }
  TColor GetColumnColor(int Column) override {
    auto found = columnColors.find(Column);
    return found == columnColors.end() ? Color() : found->second;
  }
  bool IsNodeSelected(TktTreeListNode* Node) override { return selected.count(Node) != 0; }
  AnsiString GetNewItemRowText(int Column) override { return "new" + std::to_string(Column); }
  int GetRowIndicatorKind(TktTreeListNode* Node, bool) override {
    return Node == FocusedNode() ? 1 : 0;
  }
  bool IsExistFooterCell(int) override { return true; }
  AnsiString GetFooterText(TktTreeListNode*, int, int) override { return "WWW"; }
  bool HasCustomDrawColumnHeader(int) override { return true; }
  void DoCustomDrawColumnHeader(int Column, TCanvas*, const TRect&, AnsiString& Text,
                                TColor& Colour, TFont*, TAlignment&, TktTreeListColumnSort&,
                                bool&) override {
    Text.clear();
    if (Column == 1) Colour = clYellow;
  }
  bool IsControlFocused() override { return controlFocused; }
  bool HasCustomDrawCell(TktTreeListNode*, int) override { return raiseInCustomDraw; }
  void DoCustomDrawCell(TCanvas*, const TRect&, bool&, TAlignment&, TFont*, TColor&, AnsiString&,
                        TBrush* Brush, int, int, bool, bool, bool, int, TktTreeListNode*) override {
    brushes.push_back(Brush->Handle());
    throw Exception("custom drawing failed");
  }
  void DrawColumnCell(HDC DC, const TRect& Rect, TktTreeListCellViewData& View,
                      int Column) override {
    views.push_back(
        {Column, View.Selected, View.BackColor, View.Brush, View.RowBrush, View.Text, Rect});
    SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(View.BackColor)));
    SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(View.TextColor)));
    DrawCellText(DC, Rect, View.Brush->Handle(), false, View.InvertedFrame, false, View.Alignment,
                 View.EndEllipsis, View.MultiLine, static_cast<int>(View.Text.size()), View.Text,
                 nullptr, View.BackColor);
  }
  using TCustomktTreeList::Paint;

  struct View {
    int column;
    bool selected;
    TColor back;
    TBrush* brush;
    TBrush* rowBrush;
    AnsiString text;
    TRect rect;
  };
  std::map<std::pair<TktTreeListNode*, int>, AnsiString> texts;
  std::map<int, TColor> columnColors;
  std::set<TktTreeListNode*> selected;
  std::set<TktTreeListNode*> imaged;
  std::vector<View> views;
  bool controlFocused = true;
  bool raiseInCustomDraw = false;
  std::vector<HBRUSH> brushes;  // handed to the custom-draw hook
};

class TreeListPaintingTest : public FormsTest {
 protected:
  static constexpr int kWidth = 200, kHeight = 140;

  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    tree = Create<TPaintedTreeList>(form);
    tree->SetParent(form);
    tree->SetBorderStyle(bsNone);
    tree->SetBounds(0, 0, kWidth, kHeight);
    tree->SetOptions(tree->Options() & ~ktoRowSelect);
    tree->SetOptionsEx(tree->OptionsEx() & ~ktxUseBitmap);
    // The control starts with one band; this fixture makes its own.
    tree->Bands()->Clear();
    TktTreeListBand* band = tree->Bands()->Add();
    band->SetMinWidth(0);
    band->SetWidth(180);
    for (int i = 0; i < 2; ++i) {
      TktTreeListColumn* c = tree->CreateColumn();
      c->SetMinWidth(10);
      c->SetWidth(90);
      c->SetBandIndex(0);
    }
    tree->RecalcLayout();
  }
  void TearDown() override {
    FreeObj(form);
    FormsTest::TearDown();
  }
  TktTreeListNode* Node(TktTreeListNode* parent = nullptr) {
    TktTreeListNode* n = parent ? parent->AddChild() : tree->AddNode();
    tree->texts[{n, 0}] = "a";
    tree->texts[{n, 1}] = "b";
    return n;
  }
  void Paint(DibSurface& s) { tree->PaintTo(s.DC(), 0, 0); }
  TktTreeListDrawInfo Info() {
    TktTreeListDrawInfo d;
    tree->CalcDrawInfo(d);
    return d;
  }
  const TktTreeListDrawInfo::Row& RowOf(const TktTreeListDrawInfo& d, TktTreeListNode* n) {
    for (const auto& r : d.rowEntries)
      if (r.node == n) return r;
    throw Exception("row not shown");
  }
  // The cell of a row: the row entry's height, the header cell's columns.
  TRect CellOf(const TktTreeListDrawInfo& d, TktTreeListNode* n, int column) {
    const auto& r = RowOf(d, n);
    for (const auto& c : d.cells)
      if (c.column == column) return TRect(c.rect.Left, r.top, c.rect.Right, r.top + r.height);
    throw Exception("column not shown");
  }
  TForm* form = nullptr;
  TPaintedTreeList* tree = nullptr;
};

// --- selection --------------------------------------------------------------------------------

TEST_F(TreeListPaintingTest, OnlyTheFocusedCellIsHighlightedUnlessTheRowIsInverted) {
  TktTreeListNode* first = Node();
  TktTreeListNode* second = Node();
  Node();
  tree->SetFocusedNode(second, 1, false);
  tree->selected = {second};
  const COLORREF window = RGBOf(clWindow), highlight = RGBOf(clHighlight);
  struct Case {
    bool invert;
    COLORREF column0, column1;
    bool cellMark, rowMark;
  } cases[] = {{false, window, highlight, true, false}, {true, highlight, window, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invert ? "inverted" : "plain");
    tree->SetOptionsEx(c.invert ? tree->OptionsEx() | ktxInvertSelect
                                : tree->OptionsEx() & ~ktxInvertSelect);
    tree->RecalcLayout();
    DibSurface s(kWidth, kHeight);
    Paint(s);
    const TktTreeListDrawInfo d = Info();
    const TRect cell0 = CellOf(d, second, 0), cell1 = CellOf(d, second, 1);
    const int y = cell0.Top + cell0.Height() / 2;
    EXPECT_EQ(s.At(cell0.Right - 6, y), c.column0);
    EXPECT_EQ(s.At(cell1.Right - 6, y), c.column1);
    // Rows that are not selected keep the window colour.
    const TRect other = CellOf(d, first, 1);
    EXPECT_EQ(s.At(other.Right - 6, other.Top + other.Height() / 2), window);
    // The focus rectangle around the focused cell, or around the whole row.
    int cellMarks = 0;
    for (int yy = cell1.Top + 1; yy < cell1.Bottom - 1; ++yy)
      cellMarks += s.At(cell1.Left, yy) != c.column1;
    EXPECT_EQ(cellMarks > 0, c.cellMark);
    const auto& row = RowOf(d, second);
    int indent = 0, textIndent = 0;
    tree->GetNodeIndent(second, indent, textIndent);
    const int rowLeft = d.rows.Left + textIndent;
    int marks = 0;
    for (int yy = row.top; yy < row.top + row.height; ++yy)
      marks += s.At(rowLeft, yy) != s.At(rowLeft + 1, yy);
    EXPECT_EQ(marks > 0, c.rowMark);
  }
}

TEST_F(TreeListPaintingTest, HideSelectionDecidesHowAnUnfocusedControlShowsItsSelection) {
  tree->SetOptions(tree->Options() | ktoRowSelect);
  Node();
  TktTreeListNode* chosen = Node();
  tree->SetFocusedNode(chosen, 0, false);
  tree->selected = {chosen};
  tree->controlFocused = false;
  tree->SetHideSelectionColor(clYellow);
  const COLORREF yellow = RGB(255, 255, 0), window = RGBOf(clWindow);
  struct Case {
    bool hide;
    COLORREF fill;
  } cases[] = {{true, window}, {false, yellow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hide ? "hidden" : "shown");
    tree->SetHideSelection(c.hide);
    tree->views.clear();
    DibSurface s(kWidth, kHeight);
    Paint(s);
    const TRect cell = CellOf(Info(), chosen, 1);
    EXPECT_EQ(s.At(cell.Right - 6, cell.Top + cell.Height() / 2), c.fill);
    int shownSelected = 0;
    for (const auto& v : tree->views) shownSelected += v.selected;
    EXPECT_EQ(shownSelected, c.hide ? 0 : 2);
  }
}

TEST_F(TreeListPaintingTest, AnUnfocusedControlMarksTheFocusedRowWithAnInvertedFrame) {
  tree->SetOptions(tree->Options() | ktoRowSelect);
  TktTreeListNode* chosen = Node();
  Node();
  tree->SetFocusedNode(chosen, 0, false);
  tree->controlFocused = false;
  const COLORREF window = RGBOf(clWindow), inverse = window ^ 0xFFFFFF;
  for (bool hideFocusRect : {true, false}) {
    SCOPED_TRACE(hideFocusRect ? "hidden" : "shown");
    tree->SetHideFocusRect(hideFocusRect);
    DibSurface s(kWidth, kHeight);
    Paint(s);
    const TktTreeListDrawInfo d = Info();
    const auto& row = RowOf(d, chosen);
    const TRect cell = CellOf(d, chosen, 1);
    const int right = d.cellsRight;  // the frame's last column
    EXPECT_EQ(s.At(right, row.top + 3), hideFocusRect ? window : inverse);
    EXPECT_EQ(s.At(cell.Left + 5, row.top), hideFocusRect ? window : inverse);
    EXPECT_EQ(s.At(cell.Left + 5, row.top + 1), window);  // one pixel wide
  }
}

// --- tree lines -------------------------------------------------------------------------------

TEST_F(TreeListPaintingTest, DottedLinesKeepTheirDotsWhenTheRowsScrollByOne) {
  tree->SetTreeLineColor(clRed);
  tree->SetDefaultRowHeight(17);  // odd: a row's parity flips with each row
  TktTreeListNode* root = Node();
  for (int i = 0; i < 8; ++i) Node(root);
  Node();
  root->Expand(false);
  const COLORREF red = RGB(255, 0, 0), window = RGBOf(clWindow);
  for (int scroll = 0; scroll < 2; ++scroll) {
    SCOPED_TRACE(scroll);
    if (scroll) tree->ChangeTopVisibleNode(tree->TopVisibleNode()->GetNextVisible());
    DibSurface s(kWidth, kHeight);
    Paint(s);
    const TktTreeListDrawInfo d = Info();
    // The root's line runs through its children's rows at the root cell's middle.
    const int x = d.rows.Left + 7;
    int checked = 0;
    for (const auto& r : d.rowEntries) {
      if (r.node->Parent() != root) continue;
      for (int y = r.top; y < std::min<int>(r.top + r.height, d.rows.Bottom); ++y, ++checked) {
        const bool dot = ((x - d.rows.Left) + (y - d.rows.Top)) % 2 == 0;
        ASSERT_EQ(s.At(x, y), dot ? red : window) << y;
      }
    }
    EXPECT_GT(checked, 60);
  }
}

TEST_F(TreeListPaintingTest, AFirstChildsLineReachesUpToItsParentsImage) {
  TOwnedPtr<TImageList> images(TImageList::CreateSize(16, 16));
  TOwnedPtr<TBitmap> picture = MakeOwned<TBitmap>();
  picture->SetSize(16, 16);
  picture->Canvas()->Brush()->SetColor(clBlue);
  picture->Canvas()->FillRect(TRect(0, 0, 16, 16));
  images->Add(picture.get(), nullptr);
  tree->SetImages(images.get());
  tree->SetTreeLineStyle(tlSolid);
  tree->SetTreeLineColor(clRed);
  tree->SetDefaultRowHeight(24);
  TktTreeListNode* parent = Node();
  TktTreeListNode* child = Node(parent);
  tree->imaged = {parent, child};
  parent->Expand(false);
  DibSurface s(kWidth, kHeight);
  Paint(s);
  const TktTreeListDrawInfo d = Info();
  const auto& up = RowOf(d, parent);
  const auto& down = RowOf(d, child);
  const int x = d.rows.Left + 16 + 7;  // the child's level cell
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  // The parent's image fills rows 4 to 19 of its row; the line goes on below it.
  EXPECT_EQ(s.At(x, up.top + 10), blue);
  EXPECT_EQ(s.At(x, up.top + 19), blue);
  for (int y = up.top + 20; y < up.top + up.height; ++y) EXPECT_EQ(s.At(x, y), red) << y;
  EXPECT_EQ(s.At(x, down.top + 2), red);
  // A root has no parent image to reach: its first row starts at the middle.
  EXPECT_NE(s.At(d.rows.Left + 7, up.top + 2), red);
}

TEST_F(TreeListPaintingTest,
       OutlookStyleGivesALeafRootNoIndentAndSeparatesLevelsInTheControlColour) {
  tree->SetPaintStyle(psOutlook);
  tree->SetGroupNodeColor(clYellow);
  TktTreeListNode* group = Node();
  TktTreeListNode* member = Node(group);
  TktTreeListNode* leaf = Node();
  group->Expand(false);
  DibSurface s(kWidth, kHeight);
  Paint(s);
  const TktTreeListDrawInfo d = Info();
  const COLORREF yellow = RGB(255, 255, 0), window = RGBOf(clWindow);
  const auto& g = RowOf(d, group);
  const auto& m = RowOf(d, member);
  const auto& l = RowOf(d, leaf);
  EXPECT_EQ(s.At(d.rows.Left, g.top + g.height / 2), yellow);  // the group's level cell
  EXPECT_EQ(s.At(d.rows.Left + 7, m.top + m.height / 2), yellow);
  EXPECT_EQ(s.At(d.rows.Left + 15, m.top + m.height / 2), window);  // the line between levels
  EXPECT_EQ(s.At(d.rows.Left + 17, m.top + m.height / 2), window);  // the member's cell
  // No indent cell: the leaf's cell and its text start at the left edge.
  int firstInk = -1;
  for (int x = d.rows.Left; x < d.rows.Left + 16; ++x) {
    for (int y = l.top; y < l.top + l.height; ++y) {
      EXPECT_NE(s.At(x, y), yellow) << x << "," << y;
      if (firstInk < 0 && s.At(x, y) != window) firstInk = x;
    }
  }
  EXPECT_GE(firstInk, d.rows.Left + 1);
  EXPECT_LE(firstInk, d.rows.Left + 4);
}

TEST_F(TreeListPaintingTest, EachStyleDrawsItsOwnExpandButton) {
  TktTreeListNode* parent = Node();
  Node(parent);  // collapsed: every button shows a plus
  struct Probe {
    int dx, dy;  // from the button box's corner
    TColor colour;
  };
  struct Case {
    const char* name;
    TktTreeListPaintStyle style;
    TktLookAndFeel look;
    int size;  // the box, centred in the 16-pixel level cell
    std::vector<Probe> probes;
  } cases[] = {
      {"standard", psStandard, lfStandard, 9, {{0, 4, clGrayText}, {4, 2, clWindowText}}},
      {"bitmap", psOutlook, lfStandard, 12, {{2, 2, clBtnFace}, {5, 3, clBtnText}}},
      {"flat",
       psOutlook,
       lfUltraFlat,
       11,
       {{0, 5, clWindowFrame}, {1, 1, clWindow}, {5, 3, clWindowText}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree->SetPaintStyle(c.style);
    tree->SetLookAndFeel(c.look);
    DibSurface s(kWidth, kHeight);
    Paint(s);
    const TktTreeListDrawInfo d = Info();
    const auto& r = RowOf(d, parent);
    const int left = d.rows.Left + (16 - c.size) / 2;
    // The standard button's middle row is the row's middle; the others are
    // centred in the cell.
    const int top =
        c.style == psStandard ? r.top + r.height / 2 - 4 : r.top + (r.height - c.size) / 2;
    for (const Probe& p : c.probes)
      EXPECT_EQ(s.At(left + p.dx, top + p.dy), RGBOf(p.colour)) << p.dx << "," << p.dy;
  }
}

// --- grid lines and brushes -------------------------------------------------------------------

TEST_F(TreeListPaintingTest, TheCellGridFollowsShowPreviewGrid) {
  tree->SetGridLineColor(clRed);
  tree->SetShowGrid(true);
  TktTreeListNode* first = Node();
  Node();
  const COLORREF red = RGB(255, 0, 0);
  for (bool cellGrid : {false, true}) {
    SCOPED_TRACE(cellGrid ? "cells" : "rows only");
    tree->SetShowPreviewGrid(cellGrid);
    DibSurface s(kWidth, kHeight);
    Paint(s);
    const TktTreeListDrawInfo d = Info();
    const auto& r = RowOf(d, first);
    const TRect cell0 = CellOf(d, first, 0);
    const int y = r.top + r.height / 2;
    // The row separator under the row, across both cells.
    EXPECT_EQ(s.At(cell0.Right - 10, r.top + r.height - 1), red);
    EXPECT_EQ(s.At(cell0.Right + 10, r.top + r.height - 1), red);
    // The line between the cells only with the cell grid.
    EXPECT_EQ(s.At(cell0.Right - 1, y) == red, cellGrid);
    EXPECT_NE(s.At(cell0.Right - 2, y), red);
  }
}

TEST_F(TreeListPaintingTest, AColumnInTheControlColourSharesTheControlBrush) {
  Node();
  DibSurface warm(kWidth, kHeight);
  Paint(warm);  // the canvas's own objects are made here
  int brushes[2] = {0, 0};
  for (int yellow = 0; yellow < 2; ++yellow) {
    SCOPED_TRACE(yellow);
    tree->columnColors[1] = yellow ? clYellow : clWindow;
    tree->views.clear();
    GdiCounter counter;
    DibSurface s(kWidth, kHeight);
    Paint(s);
    brushes[yellow] = counter.BrushesMade();
    ASSERT_EQ(tree->views.size(), 2u);
    // An unselected row: the row's brush is the control's.
    EXPECT_EQ(tree->views[0].brush, tree->views[0].rowBrush);
    EXPECT_EQ(tree->views[1].brush == tree->views[1].rowBrush, !yellow);
  }
  EXPECT_EQ(brushes[1], brushes[0] + 1);
}

// --- the areas around the rows -----------------------------------------------------------------

TEST_F(TreeListPaintingTest, HeadersIndicatorAndFooterShowWhatTheControlAnswers) {
  tree->SetShowIndicator(true);
  tree->SetShowFooter(true);
  TktTreeListNode* first = Node();
  TktTreeListNode* second = Node();
  tree->SetFocusedNode(second, 0, false);
  DibSurface s(kWidth, kHeight);
  Paint(s);
  const TktTreeListDrawInfo d = Info();
  ASSERT_EQ(d.cells.size(), 2u);
  // The custom-drawn header colour.
  const TRect h0 = d.cells[0].rect, h1 = d.cells[1].rect;
  const int hy = h0.Top + h0.Height() / 2;
  EXPECT_EQ(s.At(h0.Left + h0.Width() / 2, hy), RGBOf(clBtnFace));
  EXPECT_EQ(s.At(h1.Left + h1.Width() / 2, hy), RGB(255, 255, 0));
  // The indicator image only in the focused row's cell.
  auto ink = [&](const TRect& r) {
    int n = 0;
    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (int x = r.Left + 2; x < r.Right - 2; ++x) n += s.At(x, y) != RGBOf(clBtnFace);
    return n;
  };
  const auto& r1 = RowOf(d, first);
  const auto& r2 = RowOf(d, second);
  EXPECT_EQ(ink(TRect(d.rowIndicator.Left, r1.top, d.rowIndicator.Right, r1.top + r1.height)), 0);
  EXPECT_GT(ink(TRect(d.rowIndicator.Left, r2.top, d.rowIndicator.Right, r2.top + r2.height)), 3);
  // The footer's cells carry their texts.
  ASSERT_FALSE(d.footer.IsEmpty());
  EXPECT_GT(ink(TRect(h0.Left, d.footer.Top, h0.Right, d.footer.Bottom)), 10);
  EXPECT_GT(ink(TRect(h1.Left, d.footer.Top, h1.Right, d.footer.Bottom)), 10);
}

TEST_F(TreeListPaintingTest, TheNewItemRowShowsItsTextsAboveItsSeparator) {
  tree->SetShowNewItemRow(true);
  Node();
  DibSurface s(kWidth, kHeight);
  Paint(s);
  const TktTreeListDrawInfo d = Info();
  ASSERT_FALSE(d.newItemRow.IsEmpty());
  int shown = 0;
  for (const auto& v : tree->views) {
    if (v.rect.Top != d.newItemRow.Top) continue;
    EXPECT_EQ(v.text, "new" + std::to_string(v.column));
    EXPECT_EQ(v.rect.Bottom, d.newItemRow.Top + tree->DefaultRowHeight());
    ++shown;
  }
  EXPECT_EQ(shown, 2);
  // The separator strip below it is a header-like cell.
  const int y = d.newItemRow.Bottom - 3;
  EXPECT_EQ(s.At(kWidth / 2, y), RGBOf(clBtnFace));
}

TEST_F(TreeListPaintingTest, FixedBandsAreSeparatedByLinesThroughHeaderAndRows) {
  tree->Bands()->Items(0)->SetWidth(90);
  TktTreeListBand* second = tree->Bands()->Add();
  second->SetMinWidth(0);
  second->SetWidth(90);
  tree->Columns(1)->SetBandIndex(1);
  tree->Bands()->Items(0)->SetFixed(bfLeft);
  tree->SetFixedBandLineColor(clRed);
  tree->RecalcLayout();
  TktTreeListNode* n = Node();
  DibSurface s(kWidth, kHeight);
  Paint(s);
  const TktTreeListDrawInfo d = Info();
  ASSERT_FALSE(d.fixedLeft.IsEmpty());
  const auto& r = RowOf(d, n);
  const int x = d.fixedLeft.Right - 1;
  const COLORREF red = RGB(255, 0, 0);
  for (int y : {static_cast<int>(d.headerPanel.Top) + 3, r.top + r.height / 2}) {
    EXPECT_EQ(s.At(x, y), red) << y;
    EXPECT_EQ(s.At(x - tree->FixedBandLineWidth() + 1, y), red) << y;
    EXPECT_NE(s.At(x - tree->FixedBandLineWidth(), y), red) << y;
  }
}

// --- update regions and failures --------------------------------------------------------------

TEST_F(TreeListPaintingTest, ABandWithoutColumnsShowsEachRowsColourDownThePage) {
  tree->SetOptions(tree->Options() | ktoRowSelect);
  tree->Bands()->Items(0)->SetWidth(120);
  for (int c = 0; c < 2; ++c) tree->Columns(c)->SetWidth(60);
  TktTreeListBand* empty = tree->Bands()->Add();
  empty->SetMinWidth(0);
  empty->SetWidth(50);
  std::vector<TktTreeListNode*> nodes;
  for (int i = 0; i < 6; ++i) nodes.push_back(Node());
  // Selected rows in the middle and at the end: the rows' colours change down the page.
  tree->SetFocusedNode(nodes[2], 0, false);
  tree->selected = {nodes[2], nodes[3], nodes[5]};
  tree->RecalcLayout();
  const TktTreeListDrawInfo d = Info();
  ASSERT_EQ(d.emptyBands.size(), 1u);
  const TRect band = d.emptyBands[0].rect;
  ASSERT_GT(band.Width(), 10);
  const COLORREF window = RGBOf(clWindow), highlight = RGBOf(clHighlight);
  DibSurface s(kWidth, kHeight, RGB(255, 0, 255));
  Paint(s);
  for (TktTreeListNode* n : nodes) {
    const auto& r = RowOf(d, n);
    const bool chosen = tree->selected.count(n) != 0;
    for (int y = r.top; y < r.top + r.height - d.rowSeparatorWidth; ++y)
      for (int x = band.Left; x < band.Right; ++x)
        ASSERT_EQ(s.At(x, y), chosen ? highlight : window)
            << "row " << r.top << ": " << x << "," << y;
  }
}

// Counts the program's fill requests (FillRect, FillRgn) made with the tree
// lines' brush: the halftone brush of dotted lines, or a solid red one.
struct TLineFills {
  static inline int requests = 0;
  static inline decltype(&FillRect) realFillRect = nullptr;
  static inline decltype(&FillRgn) realFillRgn = nullptr;
  static bool LineBrush(HBRUSH Brush) {
    if (Brush == HalftoneBrush()) return true;
    LOGBRUSH b{};
    return GetObjectA(Brush, sizeof b, &b) == sizeof b && b.lbStyle == BS_SOLID &&
           b.lbColor == RGB(255, 0, 0);
  }
  static int WINAPI CountedFillRect(HDC DC, const RECT* Rect, HBRUSH Brush) {
    if (LineBrush(Brush)) ++requests;
    return realFillRect(DC, Rect, Brush);
  }
  static BOOL WINAPI CountedFillRgn(HDC DC, HRGN Region, HBRUSH Brush) {
    if (LineBrush(Brush)) ++requests;
    return realFillRgn(DC, Region, Brush);
  }
  TLineFills() {
    static const bool installed = [] {
      realFillRect = reinterpret_cast<decltype(&FillRect)>(
          RedirectImport("user32.dll", "FillRect", reinterpret_cast<void*>(&CountedFillRect)));
      realFillRgn = reinterpret_cast<decltype(&FillRgn)>(
          RedirectImport("gdi32.dll", "FillRgn", reinterpret_cast<void*>(&CountedFillRgn)));
      return true;
    }();
    (void)installed;
    requests = 0;
  }
};

// A page's tree lines, a horizontal one a row and the vertical ones through
// the rows, go out in a request or two, not in one a row: each request costs
// the display driver more than the line it draws.
TEST_F(TreeListPaintingTest, ThePagesTreeLinesGoOutInAFewRequests) {
  tree->SetTreeLineColor(clRed);
  tree->SetDefaultRowHeight(16);
  TktTreeListNode* root = Node();
  for (int i = 0; i < 5; ++i) Node(root);
  Node();
  root->Expand(false);
  const TktTreeListDrawInfo d = Info();
  ASSERT_EQ(d.rowEntries.size(), 7u);
  for (const TktTreeLineStyle style : {tlSolid, tlDot}) {
    SCOPED_TRACE(style == tlSolid ? "solid" : "dotted");
    tree->SetTreeLineStyle(style);
    DibSurface s(kWidth, kHeight);
    TLineFills fills;
    Paint(s);
    EXPECT_GE(TLineFills::requests, 1);
    EXPECT_LE(TLineFills::requests, 2);
    if (style == tlDot) continue;
    // Every child's line from the root's line to its cell, the root's line
    // down to the last child, where it ends at the middle.
    const COLORREF red = RGB(255, 0, 0);
    for (const auto& r : d.rowEntries) {
      if (r.node->Parent() != root) continue;
      const int middle = r.top + r.height / 2;
      const int x = d.rows.Left + 16;
      for (int dx = 7; dx < 15; ++dx) EXPECT_EQ(s.At(x + dx, middle), red) << r.top << "," << dx;
      EXPECT_EQ(s.At(d.rows.Left + 7, r.top), red) << r.top;
    }
  }
}

// The expand buttons are drawn with the system's brushes: a page of parent
// rows makes no more brushes than a page of leaves.
TEST_F(TreeListPaintingTest, ExpandButtonsMakeNoBrushes) {
  std::vector<TktTreeListNode*> roots;
  for (int i = 0; i < 6; ++i) roots.push_back(Node());
  DibSurface warm(kWidth, kHeight);
  Paint(warm);  // the canvas's own objects are made here
  int brushes[2] = {0, 0};
  for (int parents = 0; parents < 2; ++parents) {
    SCOPED_TRACE(parents);
    if (parents)
      for (TktTreeListNode* root : roots) Node(root);
    DibSurface s(kWidth, kHeight);
    GdiCounter counter;
    Paint(s);
    brushes[parents] = counter.BrushesMade();
    EXPECT_EQ(counter.Live(), 0u);
  }
  EXPECT_GT(brushes[0], 0);
  EXPECT_EQ(brushes[1], brushes[0]);
}

TEST_F(TreeListPaintingTest, AnUpdateRegionOfOneRowTouchesOnlyThatRow) {
  Node();
  TktTreeListNode* middle = Node();
  Node();
  tree->SetFocusedNode(middle, 0, false);
  DibSurface whole(kWidth, kHeight);
  Paint(whole);
  const auto& r = RowOf(Info(), middle);
  const TRect row(0, r.top, kWidth, r.top + r.height);
  const COLORREF sentinel = RGB(255, 0, 255);
  DibSurface part(kWidth, kHeight, sentinel);
  IntersectClipRect(part.DC(), row.Left, row.Top, row.Right, row.Bottom);
  Paint(part);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (row.Contains(TPoint(x, y)))
        ASSERT_EQ(part.At(x, y), whole.At(x, y)) << x << "," << y;
      else
        ASSERT_EQ(part.At(x, y), sentinel) << x << "," << y;
    }
}

TEST_F(TreeListPaintingTest, PaintingGivesBackEveryObjectAlsoWhenCustomDrawingFails) {
  tree->SetShowGrid(true);
  tree->SetShowIndicator(true);
  tree->SetShowBands(true);
  TktTreeListNode* root = Node();
  Node(root);
  root->Expand(false);
  tree->columnColors[0] = clYellow;  // a column brush of its own
  DibSurface warm(kWidth, kHeight);
  Paint(warm);  // the canvas's own objects are made here
  DibSurface s(kWidth, kHeight), failed(kWidth, kHeight);
  {
    GdiCounter counter;
    Paint(s);
    EXPECT_EQ(counter.Live(), 0u);
    EXPECT_GT(counter.BrushesMade(), 5);  // the counter sees the painter's brushes
  }
  tree->raiseInCustomDraw = true;
  GdiCounter counter;
  EXPECT_THROW(Paint(failed), Exception);
  EXPECT_EQ(counter.Live(), 0u);
  ASSERT_FALSE(tree->brushes.empty());
  for (HBRUSH brush : tree->brushes) EXPECT_EQ(GetObjectType(brush), 0u);  // deleted
  EXPECT_EQ(tree->PaintLockCount(), 0);
}

// --- header cells, expand buttons and invalidation ----------------------------------------------

TEST(TreeListHeaderCell, ASortMarkNeedsMoreThanFifteenPixels) {
  // The standard look's frame takes 1 pixel at the left and 2 at the right,
  // the flat looks' 2 at each side, the content one more on each side: a
  // 20-pixel standard cell has 15 inside.
  struct Case {
    TktLookAndFeel look;
    int narrow;  // the widest cell without a mark
  } cases[] = {{lfStandard, 20}, {lfFlat, 21}, {lfUltraFlat, 21}};
  TOwnedPtr<TBitmap> buffer = MakeOwned<TBitmap>();
  HBRUSH brush = CreateSolidBrush(RGB(200, 200, 200));
  for (const Case& c : cases) {
    for (int width : {c.narrow, c.narrow + 1}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(c.look) << " " << width);
      DibSurface plain(30, 20), marked(30, 20);
      const TRect cell(0, 0, width, 20);
      DrawHeaderCell(plain.DC(), cell, cell, 0, c.look, 0, nullptr, csNone, taLeftJustify, false,
                     false, "", buffer.get(), brush);
      DrawHeaderCell(marked.DC(), cell, cell, 0, c.look, 0, nullptr, csUp, taLeftJustify, false,
                     false, "", buffer.get(), brush);
      int differing = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) differing += plain.At(x, y) != marked.At(x, y);
      EXPECT_EQ(differing > 0, width > c.narrow);
    }
  }
  DeleteObject(brush);
}

TEST_F(TreeListPaintingTest, ASystemColourChangeRedrawsTheExpandButtons) {
  TBitmap* plus = TCustomktTreeList::PlusButtonBitmap();
  PatBlt(plus->Canvas()->Handle(), 0, 0, 12, 12, BLACKNESS);
  tree->HandleNeeded();
  tree->Perform(WM_SYSCOLORCHANGE, 0, 0);
  DibSurface s(12, 12);
  BitBlt(s.DC(), 0, 0, 12, 12, plus->Canvas()->Handle(), 0, 0, SRCCOPY);
  EXPECT_EQ(s.At(5, 3), RGBOf(clBtnText));
  EXPECT_EQ(s.At(2, 2), RGBOf(clBtnFace));
}

TEST_F(TreeListPaintingTest, InvalidatingAnAreaMarksExactlyThatArea) {
  tree->SetShowNewItemRow(true);
  tree->SetShowIndicator(true);
  ShowOnTop(form);
  Node();
  TktTreeListDrawInfo d;
  tree->CalcAreas(d);
  ASSERT_FALSE(d.newItemRow.IsEmpty());
  HWND wnd = tree->Handle();
  ValidateRect(wnd, nullptr);
  tree->InvalidateNewItemRow();
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(wnd, &update, FALSE));
  EXPECT_EQ(TRect(update), d.newItemRow);
  // The header parts are painted at once.
  using Operation = void (TCustomktTreeList::*)();
  for (Operation op :
       {&TCustomktTreeList::InvalidateHeaderPanel, &TCustomktTreeList::InvalidateHeaderIndicator}) {
    ValidateRect(wnd, nullptr);
    (tree->*op)();
    EXPECT_FALSE(GetUpdateRect(wnd, &update, FALSE));
  }
}

}  // namespace
