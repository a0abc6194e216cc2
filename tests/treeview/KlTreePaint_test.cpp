// The paint pass and the row painter: the colour and fill rules by table,
// then rows painted into a memory bitmap and read back pixel by pixel, with
// the part painters' settings off and the classic look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibSurface.h"
#include "Forms.h"
#include "KlTreeControl.h"
#include "KlTreeStartup.h"

namespace tree_paint_test {

using kl::TKlHeaderSection;

// --- rules

TEST(TreePaintRules, RowColours) {
  // The colours differ from each other, so a result also tells which input it was taken from.
  const TColor bk = RGB(250, 250, 250), text = RGB(10, 10, 10), own = RGB(1, 100, 1);
  TKlSelectionColors active;
  active.FocusedBk = RGB(0, 0, 200);
  active.FocusedText = RGB(255, 255, 0);
  active.HideBk = RGB(0, 150, 0);
  active.HideText = RGB(0, 0, 1);
  // Same colours as active with Active off, so a difference between the two selected rows comes
  // from that flag alone.
  TKlSelectionColors hidden = active;
  hidden.Active = false;
  // The fields up to accepted are inputs, the others expected results. Brush and font are what
  // painting starts with, curBk and curText the current row colours; rowSet tells that a rule
  // coloured the row, ownSet that the row's own colour was used.
  struct TCase {
    const char* name;
    bool ownColors, selected, showsSelection, rowSelect;
    TKlSelectionColors sel;
    bool striped;
    int index;
    bool drop;
    TDragTargetDraw mode;
    bool accepted;
    TColor brush, font, curBk, curText;
    bool rowSet, ownSet;
  };
  // Rules are listed from weak to strong: own colour, stripes, selection. Stripes replace an own
  // colour in curBk but leave it in brush, as in the odd case with index 3. Drop colours need row
  // select, and ColorFrame sets none. The loop sets no stripe colours, so clBtnHighlight and
  // clBtnShadow are what applies without them.
  const TCase cases[] = {
      {"plain", false, false, true, true, active, false, 0, false, SelColorRect, false, bk, text,
       bk, text, false, false},
      {"own row colour", true, false, true, true, active, false, 0, false, SelColorRect, false, own,
       text, own, text, true, true},
      {"selected row, active", false, true, true, true, active, false, 0, false, SelColorRect,
       false, RGB(0, 0, 200), RGB(255, 255, 0), RGB(0, 0, 200), clHighlightText, true, false},
      {"selected row, hidden", false, true, true, true, hidden, false, 0, false, SelColorRect,
       false, RGB(0, 150, 0), RGB(0, 0, 1), RGB(0, 150, 0), RGB(0, 0, 1), true, false},
      {"selected without row select", false, true, true, false, active, false, 0, false,
       SelColorRect, false, bk, text, bk, text, false, false},
      {"selected in a bar: no selection look", false, true, false, true, active, false, 0, false,
       SelColorRect, false, bk, text, bk, text, false, false},
      {"stripe even", false, false, true, true, active, true, 4, false, SelColorRect, false, bk,
       text, clBtnHighlight, text, true, false},
      {"stripe odd replaces own colour", true, false, true, true, active, true, 3, false,
       SelColorRect, false, own, text, clBtnShadow, text, true, true},
      {"selection wins over stripes", false, true, true, true, active, true, 3, false, SelColorRect,
       false, RGB(0, 0, 200), RGB(255, 255, 0), RGB(0, 0, 200), clHighlightText, true, false},
      {"drop target, colour rect accepted", false, false, true, true, active, false, 0, true,
       ColorRect, true, clGreen, clBtnText, clGreen, clBtnText, true, false},
      {"drop target, colour rect denied", false, false, true, true, active, false, 0, true,
       ColorRect, false, clRed, clBtnText, clRed, clBtnText, true, false},
      {"drop target, selection colour", false, false, true, true, active, false, 0, true,
       SelColorRect, false, clHighlight, clHighlightText, clHighlight, clHighlightText, true,
       false},
      {"drop target frame: no colours", false, false, true, true, active, false, 0, true,
       ColorFrame, true, bk, text, bk, text, false, false},
      {"drop target without row select", false, false, true, false, active, false, 0, true,
       ColorRect, true, bk, text, bk, text, false, false},
  };
  for (const TCase& c : cases) {
    // A fresh input per case keeps a field from carrying over into the next one.
    TKlRowColorInput in;
    in.OwnColors = c.ownColors;
    in.RowBkColor = own;
    in.Selected = c.selected;
    in.ShowsSelection = c.showsSelection;
    in.RowSelect = c.rowSelect;
    in.Selection = c.sel;
    in.Striped = c.striped;
    in.VisibleIndex = c.index;
    in.Drop.Target = c.drop;
    in.Drop.Mode = c.mode;
    in.Drop.Accepted = c.accepted;
    // These are the colours the painter would have without any rule; the plain case must return
    // them unchanged.
    in.Brush = bk;
    in.Font = text;
    in.TextColor = text;
    TKlRowColors r = KlRowColors(in);
    EXPECT_EQ(r.Brush, c.brush) << c.name;
    EXPECT_EQ(r.Font, c.font) << c.name;
    EXPECT_EQ(r.CurRowBkColor, c.curBk) << c.name;
    EXPECT_EQ(r.CurRowTextColor, c.curText) << c.name;
    EXPECT_EQ(r.RowColorSet, c.rowSet) << c.name;
    EXPECT_EQ(r.OwnRowColor, c.ownSet) << c.name;
  }
}

TEST(TreePaintRules, CellFill) {
  const TColor cur = RGB(5, 5, 5), cell = RGB(7, 7, 7), sel = clHighlight;
  // fill tells whether the cell is painted with brush, transparent whether the text is drawn
  // without a background. The brush is compared even where fill is false, so an unfilled cell
  // still has a defined colour.
  struct TCase {
    const char* name;
    bool style, inherit, useTextBack, rowSet, selected, main;
    bool fill, transparent;
    TColor brush;
  };
  // The selection wins over the style, and a row colour wins over the style's cell colour: "style
  // under a row colour" fills with cur, not cell. A style without a back colour makes the text
  // transparent in an ordinary column but not in the main column.
  const TCase cases[] = {
      {"no style", false, false, false, false, false, false, false, false, cur},
      {"no style, row colour", false, false, false, true, false, false, true, false, cur},
      {"style with back colour", true, false, true, false, false, false, true, false, cell},
      {"style without back colour: transparent", true, false, false, false, false, false, false,
       true, cell},
      {"style inheriting", true, true, false, false, false, false, false, false, cur},
      {"style under a row colour", true, false, false, true, false, false, true, false, cur},
      {"selected cell over a transparent style", true, false, false, false, true, false, true,
       false, sel},
      {"selected cell without style", false, false, false, false, true, false, true, false, sel},
      {"main column style without back colour", true, false, false, false, false, true, false,
       false, cell},
      {"main column style with back colour", true, false, true, false, false, true, true, false,
       cell},
  };
  for (const TCase& c : cases) {
    TKlCellFillInput in;
    in.HasStyle = c.style;
    in.InheritProps = c.inherit;
    in.CellColor = cell;
    in.UseTextBackColor = c.useTextBack;
    in.RowColorSet = c.rowSet;
    in.CurRowBkColor = cur;
    in.ShowsSelection = c.selected;
    in.Selection.FocusedBk = sel;
    in.MainColumn = c.main;
    TKlCellFill f = KlCellFill(in);
    EXPECT_EQ(f.Fill, c.fill) << c.name;
    EXPECT_EQ(f.Transparent, c.transparent) << c.name;
    EXPECT_EQ(f.Brush, c.brush) << c.name;
  }
}

TEST(TreePaintRules, TextRectanglesAndAlignment) {
  // A cell from 11 to 109; ItemIndent 17 (div 3 = 5, div 5 = 3); text 20 wide.
  const TRect cell(11, 0, 109, 17);
  // The text starts 3 pixels inside the cell, 11 + 3 = 14, and gets 2 spare pixels, 14 + 20 + 2 =
  // 36. Right alignment mirrors this from the other edge: 109 - 3 = 106 and 106 - 22 = 84.
  EXPECT_EQ(KlColumnTextRect(cell, kl::hsaLeft, 17, 20), TRect(14, 0, 36, 17));
  EXPECT_EQ(KlColumnTextRect(cell, kl::hsaRight, 17, 20), TRect(84, 0, 106, 17));
  EXPECT_EQ(KlColumnTextRect(cell, kl::hsaCenter, 17, 20), TRect(49, 0, 72, 17));
  // Unclipped, the text would end at 36; the cell ends at 20.
  EXPECT_EQ(KlColumnTextRect(TRect(11, 0, 20, 17), kl::hsaLeft, 17, 20), TRect(14, 0, 20, 17))
      << "clipped to the cell";
  // The second argument swaps left and right for drawing and leaves centred text alone.
  EXPECT_EQ(KlDrawnAlignment(kl::hsaLeft, true), kl::hsaRight);
  EXPECT_EQ(KlDrawnAlignment(kl::hsaRight, true), kl::hsaLeft);
  EXPECT_EQ(KlDrawnAlignment(kl::hsaCenter, true), kl::hsaCenter);
  EXPECT_EQ(KlDrawnAlignment(kl::hsaLeft, false), kl::hsaLeft);
  // Starts one pixel before the given left edge, 30 - 1 = 29, and ends at 30 + 40 + 3 = 73 unless
  // the limit comes first, as 60 does in the next call. With the last argument true the text is
  // set against the right limit: 200 - 40 - 2 = 158 to 202.
  EXPECT_EQ(KlMainTextRect(30, 200, 0, 17, 40, false), TRect(29, 0, 73, 17));
  EXPECT_EQ(KlMainTextRect(30, 60, 0, 17, 40, false), TRect(29, 0, 60, 17));
  EXPECT_EQ(KlMainTextRect(30, 200, 0, 17, 40, true), TRect(158, 0, 202, 17));
}

TEST(TreePaintRules, FocusRectangleExtent) {
  // One input is changed step by step, so each expectation also depends on the fields set before
  // it.
  TKlFocusRectInput in;
  in.RTop = 17;
  in.RBottom = 33;
  in.RLeft = 0;
  in.RRight = 400;
  in.TextLeft = 40;
  in.TextRight = 90;
  in.LeftPosition = 10;
  in.RowSelect = false;
  // The text edges are shifted by the scroll position and drawn in by one pixel: 40 - 10 + 1 = 31
  // and 90 - 10 - 1 = 79.
  EXPECT_EQ(KlFocusRect(in), TRect(31, 17, 79, 33)) << "around the main text";
  in.SelectSection = true;
  in.SelectLeft = 100;
  in.SelectWidth = 50;
  in.VerticalLines = true;
  // The column runs from 100 to 150 and loses one pixel to its vertical line. The scroll position
  // is not subtracted from SelectLeft.
  EXPECT_EQ(KlFocusRect(in), TRect(100, 17, 149, 33)) << "the selected column";
  in.RowSelect = true;
  in.ShowColumns = true;
  in.SectionsWidth = 300;
  in.VL = 1;
  // Row select takes precedence over the column still set in the input. The row starts at 0 - 10
  // and ends at 300 - 10 - 1 = 289, the last pixel being the line given by VL.
  EXPECT_EQ(KlFocusRect(in), TRect(-10, 17, 289, 33)) << "the whole row";
  in.Locked = true;
  in.Bar = true;
  // Locked keeps the left edge from scrolling, and the bar takes a pixel from each side: 0 + 1 = 1
  // and 289 - 1 = 288.
  EXPECT_EQ(KlFocusRect(in), TRect(1, 17, 288, 33)) << "locked, with bars";
  in.ShowColumns = false;
  in.Locked = false;
  // Without columns the right edge is RRight itself. Bar is still set here but no longer narrows
  // the rectangle.
  EXPECT_EQ(KlFocusRect(in), TRect(-10, 17, 400, 33)) << "without columns";
}

TEST(TreePaintRules, LongDividersAndRedrawChoice) {
  // Locked first section 0..80, then 80..180 and 180..380, scrolled by 30.
  std::vector<TKlSectionSpan> s = {{80, 80, true, true},
                                   {180, 100, true, false},
                                   {380, 200, true, false},
                                   {400, 20, false, false},
                                   {400, 0, true, false}};
  // A divider is the last pixel of its section. The locked one does not scroll, 80 - 1 = 79; the
  // others do, 180 - 30 - 1 = 149 and 380 - 30 - 1 = 349. The last two spans give no line: one has
  // its first flag off, the other has no width.
  EXPECT_EQ(KlLongDividerXs(s, 30, 80), (std::vector<int>{79, 149, 349}));
  // Scrolled by 110, the second divider would be at 180 - 110 - 1 = 69, inside the 80 locked
  // pixels, and is left out.
  EXPECT_EQ(KlLongDividerXs(s, 110, 80), (std::vector<int>{79, 269}))
      << "the second section lies under the locked one";
  // The first argument forces a full redraw whatever the others are. Otherwise the second must be
  // set for anything to be redrawn, and the fourth then turns a redraw of rows into one of
  // everything.
  EXPECT_EQ(KlRedrawChoice(true, false, false, false), krcAll);
  EXPECT_EQ(KlRedrawChoice(false, true, true, true), krcAll);
  EXPECT_EQ(KlRedrawChoice(false, true, true, false), krcRows);
  EXPECT_EQ(KlRedrawChoice(false, false, true, true), krcNothing);
}

// --- painting

class TSink : public TObject {
  KL_CLASS(TSink, TObject)
 public:
  // Leaves a trace of which rows a pass painted, and in which order.
  void PostDraw(TObject*, TCanvas*, TKlTreeItem* Item, const TRect&, bool&) {
    drawn.push_back(Item->GetText());
  }
  // Supplies the same texts the password test stores in its item, so the virtual picture can be
  // compared with the stored one.
  void VirtualText(TObject*, TKlTreeItem*, int SectionIndex, WideString& Text) {
    Text = SectionIndex == 1 ? L"secret" : L"main";
  }
  std::vector<WideString> drawn;
};

// Records what the paint pass copies to the window.
class TRecView : public TKlTreeView {
  KL_CLASS(TRecView, TKlTreeView)
 public:
  using TKlTreeView::TKlTreeView;
  // Gains one entry per copy, in step with bufferSizes and probed: the same index in all three
  // belongs to the same pass.
  std::vector<TRect> copied;
  // The buffer's size and, for each probe point, its pixel at each copy.
  std::vector<POINT> probes;
  std::vector<SIZE> bufferSizes;
  std::vector<std::vector<COLORREF>> probed;

 protected:
  void CopyToScreen(HDC DC, HDC Buffer, const TRect& Area) override {
    copied.push_back(Area);
    // Measures the bitmap selected into the buffer's DC instead of trusting Area, because a buffer
    // kept from another client size can show only there.
    BITMAP bm{};
    GetObjectW(GetCurrentObject(Buffer, OBJ_BITMAP), sizeof(bm), &bm);
    bufferSizes.push_back(SIZE{bm.bmWidth, bm.bmHeight});
    std::vector<COLORREF> pixels;
    // GetPixel returns CLR_INVALID for a point outside the bitmap, so a probe also reveals a
    // buffer that is too small.
    for (POINT p : probes) pixels.push_back(GetPixel(Buffer, p.x, p.y));
    probed.push_back(pixels);
    // The real copy still runs, so recording does not change what reaches the window.
    TKlTreeView::CopyToScreen(DC, Buffer, Area);
  }
};

class TRecTree : public TKlTree {
  KL_CLASS(TRecTree, TKlTree)
 public:
  using TKlTree::TKlTree;
  // The cast holds because CreateView below makes a TRecView.
  TRecView* RecView() { return static_cast<TRecView*>(View()); }

 protected:
  TKlTreeView* CreateView() override { return Create<TRecView>(this); }
};

// Far apart from each other, so that one pixel is enough to tell background, selection and hidden
// selection from one another.
const TColor kBk = RGB(250, 250, 250);
const TColor kSel = RGB(0, 0, 200);
const TColor kSelText = RGB(255, 255, 0);
const TColor kHide = RGB(0, 150, 0);

class TreePaintTest : public ::testing::Test {
 protected:
  // Buttons, lines, images and check boxes are off, so rows consist of background and text. Tests
  // turn on the part they need.
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    tree = Create<TRecTree>(form);
    tree->SetUseXPThemes(false);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 120);
    tree->SetShowButtons(false);
    tree->SetShowLines(false);
    tree->SetShowImages(false);
    tree->SetShowCheckboxes(false);
    tree->SetBkColor(kBk);
    tree->SetFocusedSelectColor(kSel);
    tree->SetFocusedSelectTextColor(kSelText);
    tree->SetHideSelectColor(kHide);
    tree->HandleNeeded();
  }
  void TearDown() override { form->Free(); }

  TKlTreeItem* Add(const wchar_t* Text) { return tree->Items()->AddChild(nullptr, Text); }
  // Adds the sections from left to right. Widths 80 and 100 cover x 0 to 79 and 80 to 179, which
  // is how the tests choose their probe points.
  void Columns(std::initializer_list<int> Widths) {
    for (int w : Widths) tree->HeaderSections()->AddSection()->SetWidth(w);
    tree->SetShowColumns(true);
  }
  // The whole view painted into a fresh surface.
  void Paint(DibSurface& S) {
    // Paints straight into the surface given, so these tests need no visible window.
    TKlTreeView* v = tree->View();
    v->PaintPass(S.DC(), TRect(0, 0, v->ClientWidth(), v->ClientHeight()));
  }
  int RowTop(int Row) { return tree->View()->GetItemRect(Row).Top; }
  // Bottom is the last pixel row that belongs to the row, so loops run up to and including it, and
  // a Windows RECT needs one more.
  int RowBottom(int Row) { return tree->View()->GetItemRect(Row).Bottom; }
  int Width() { return tree->View()->ClientWidth(); }
  int Height() { return tree->View()->ClientHeight(); }
  // The rightmost column with a pixel other than Bk in row Row.
  int LastInk(DibSurface& S, int Row, TColor Bk) {
    // Stays -1 if the whole row has the background colour.
    int last = -1;
    for (int y = RowTop(Row); y <= RowBottom(Row); ++y)
      for (int x = 0; x < S.Width(); ++x)
        if (S.At(x, y) != static_cast<COLORREF>(Bk)) last = std::max(last, x);
    return last;
  }
  int FirstInk(DibSurface& S, int Row, TColor Bk) {
    // Stays at the surface width if the row is empty, one past the last valid column.
    int first = S.Width();
    for (int y = RowTop(Row); y <= RowBottom(Row); ++y)
      for (int x = 0; x < S.Width(); ++x)
        if (S.At(x, y) != static_cast<COLORREF>(Bk)) first = std::min(first, x);
    return first;
  }

  TForm* form = nullptr;
  TRecTree* tree = nullptr;
  TSink sink;
};

TEST_F(TreePaintTest, ASelectedRowShowsTheSelectionColours) {
  tree->SetShowButtons(true);  // the recorded text left then starts at the text
  Add(L"alpha");
  TKlTreeItem* b = Add(L"beta");
  Add(L"gamma");
  b->SetSelected(true);
  DibSurface s(Width(), Height());
  Paint(s);
  // A column near the right edge, away from the short captions, so the pixel shows the row's fill
  // and not a letter.
  int right = Width() - 3;
  EXPECT_EQ(s.At(right, RowTop(0) + 2), kBk);
  EXPECT_EQ(s.At(right, RowTop(1) + 2), kSel) << "row select fills the whole row";
  EXPECT_EQ(s.At(right, RowTop(2) + 2), kBk);
  EXPECT_EQ(s.At(right, Height() - 2), kBk) << "below the rows: the background";

  tree->SetRowSelect(false);
  Paint(s);
  EXPECT_EQ(s.At(right, RowTop(1) + 2), kBk) << "without row select only the text";
  // TextLeft and TextRight are recorded while painting and must be read after Paint. The probes
  // stay 2 pixels inside, clear of the edge of the text's rectangle.
  EXPECT_EQ(s.At(b->TextLeft + 2, RowTop(1) + 1), kSel);
  EXPECT_EQ(s.At(b->TextRight - 2, RowTop(1) + 1), kSel);
}

TEST_F(TreePaintTest, TheSelectColumnShowsTheSelectionInsteadOfTheMainText) {
  tree->SetShowButtons(true);
  Columns({100, 100});
  tree->SetRowSelect(false);
  TKlTreeItem* a = Add(L"alpha");
  a->ColumnText()->Add(L"one");
  a->SetSelected(true);
  tree->SetSelectColumn(1);
  DibSurface s(Width(), Height());
  Paint(s);
  // The columns cover 0 to 99 and 100 to 199. 103 and 195 lie near both ends of the second one,
  // which shows that the whole cell is filled; 250 is beyond the columns.
  EXPECT_EQ(s.At(a->TextLeft + 2, RowTop(0) + 1), kBk) << "the main text is not selected";
  EXPECT_EQ(s.At(103, RowTop(0) + 1), kSel) << "the select column's cell is";
  EXPECT_EQ(s.At(195, RowTop(0) + 1), kSel);
  EXPECT_EQ(s.At(250, RowTop(0) + 1), kBk);
}

TEST_F(TreePaintTest, AnUnfocusedViewWithHideSelectionUsesTheHideColours) {
  TKlTreeItem* a = Add(L"alpha");
  a->SetSelected(true);
  // The form is not shown, so the view has no focus. The option is what switches to the hide
  // colour: the other tests are unfocused as well and get kSel.
  tree->SetHideSelection(true);
  DibSurface s(Width(), Height());
  Paint(s);
  EXPECT_EQ(s.At(Width() - 3, RowTop(0) + 2), kHide);
}

TEST_F(TreePaintTest, StripesGoByAbsoluteVisibleIndex) {
  tree->SetStripedItems(true);
  tree->SetStripedEvenColor(RGB(200, 0, 0));
  tree->SetStripedOddColor(RGB(0, 200, 0));
  // More rows than the view can hold, so that it can be scrolled by one below.
  for (int i = 0; i < 20; ++i) Add(L"x");
  DibSurface s(Width(), Height());
  Paint(s);
  EXPECT_EQ(s.At(Width() - 20, RowTop(0) + 2), RGB(200, 0, 0));
  EXPECT_EQ(s.At(Width() - 20, RowTop(1) + 2), RGB(0, 200, 0));
  // After scrolling, the top row on screen has visible index 1. Counted by place on screen it
  // would still be even and get the other colour.
  tree->SetVPosition(1);
  ASSERT_EQ(tree->TopIndex(), 1);
  Paint(s);
  EXPECT_EQ(s.At(Width() - 20, RowTop(0) + 2), RGB(0, 200, 0)) << "visible index 1 is odd";
}

TEST_F(TreePaintTest, APasswordColumnShowsSixAsterisksAlsoInVirtualMode) {
  Columns({100, 100});
  TKlTreeItem* a = Add(L"main");
  // Column texts are numbered from 0 for the first column after the main one, so text 0 belongs to
  // header section 1.
  a->ColumnText()->Add(L"secret");
  tree->HeaderSections()->Item(1)->SetPassword(true);
  DibSurface hidden(Width(), Height());
  Paint(hidden);
  tree->HeaderSections()->Item(1)->SetPassword(false);
  // The reference picture: six real asterisks with password off. The masked cell has to match it
  // pixel by pixel, so neither the text nor its length can show.
  a->ColumnText()->Put(0, L"******");
  DibSurface stars(Width(), Height());
  Paint(stars);
  tree->HeaderSections()->Item(1)->SetPassword(true);
  // The third picture takes its text from the event, to show that masking also applies to text the
  // item does not hold.
  tree->OnVirtualTextNeeded = TVirtualTextNeededEvent(&sink, &TSink::VirtualText);
  tree->SetVirtualityLevel(vlTextAndStyles);
  DibSurface virt(Width(), Height());
  Paint(virt);
  for (int x = 100; x < 200; ++x)
    for (int y = RowTop(0); y <= RowBottom(0); ++y) {
      ASSERT_EQ(hidden.At(x, y), stars.At(x, y)) << x << "," << y;
      ASSERT_EQ(virt.At(x, y), stars.At(x, y)) << "virtual " << x << "," << y;
    }
  // The main column, left of 100, must contain text; blank surfaces would otherwise compare as
  // equal.
  EXPECT_LT(FirstInk(stars, 0, kBk), 100) << "something was drawn";
  tree->SetVirtualityLevel(vlNone);
}

TEST_F(TreePaintTest, TheStrikeOutLineStartsTwoPixelsLeftOfTheText) {
  tree->SetShowButtons(true);
  TKlTreeItem* a = Add(L"alpha");
  a->SetStrikedOutLine(true);
  a->SetStrikedLineColor(RGB(200, 0, 0));
  DibSurface s(Width(), Height());
  Paint(s);
  // The line runs one pixel below the middle of the row.
  int y = (RowTop(0) + RowBottom(0)) / 2 + 1;
  // Two pixels left of the text has the line's colour and three does not, which fixes the start
  // exactly.
  EXPECT_EQ(s.At(a->TextLeft - 2, y), RGB(200, 0, 0));
  EXPECT_NE(s.At(a->TextLeft - 3, y), RGB(200, 0, 0));
  EXPECT_EQ(s.At(a->TextRight - 2, y), RGB(200, 0, 0));
}

TEST_F(TreePaintTest, ADisabledItemIsPaintedLikeAnEnabledOne) {
  TKlTreeItem* a = Add(L"alpha");
  // Selecting the item brings the selection colours into the comparison too, not just the plain
  // text.
  a->SetSelected(true);
  DibSurface enabled(Width(), Height());
  Paint(enabled);
  a->SetEnabled(false);
  DibSurface disabled(Width(), Height());
  Paint(disabled);
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x) ASSERT_EQ(enabled.At(x, y), disabled.At(x, y));
}

TEST_F(TreePaintTest, OnlyAnHTMLItemsLowerCaseCaptionGoesThroughTheRenderer) {
  TKlTreeItem* html = Add(L"<html><b>ab</b>");
  html->SetIsHTML(true);
  TKlTreeItem* upper = Add(L"<HTML><b>ab</b>");
  upper->SetIsHTML(true);
  Add(L"<html><b>ab</b>");  // plain
  DibSurface s(Width(), Height());
  Paint(s);
  // Where the drawing ends in each row tells whether the tags were printed: a rendered caption is
  // just "ab", a plain one includes the markup.
  int rendered = LastInk(s, 0, kBk), upperEnd = LastInk(s, 1, kBk), plainEnd = LastInk(s, 2, kBk);
  EXPECT_LT(rendered, plainEnd - 40) << "the tags are not shown";
  EXPECT_GT(rendered, FirstInk(s, 0, kBk)) << "the caption is";
  // The two captions differ in the case of one tag, and capitals have other widths, hence the
  // tolerance of 8 pixels.
  EXPECT_NEAR(upperEnd, plainEnd, 8) << "upper-case tags are text";
}

TEST_F(TreePaintTest, WithoutPartsTheTextLeftReachesItemIndentDiv3Further) {
  TKlTreeItem* a = Add(L"Wide");
  DibSurface s(Width(), Height());
  Paint(s);
  // Measured from the recorded TextLeft, so the shift caused by the button itself cancels out. The
  // blank space in front of the first letter is the same in both measurements and cancels as well.
  int offNoParts = FirstInk(s, 0, kBk) - a->TextLeft;
  tree->SetShowButtons(true);
  Paint(s);
  int offButtons = FirstInk(s, 0, kBk) - a->TextLeft;
  EXPECT_EQ(offNoParts - offButtons, tree->ItemIndent() / 3);
}

TEST_F(TreePaintTest, ALockedSectionStaysAndHidesWhatScrollsUnderIt) {
  // 380 pixels of columns in a tree 300 wide leave room to scroll by 30.
  Columns({80, 100, 200});
  tree->Header()->SetLockedSection(tree->HeaderSections()->Item(0));
  TKlTreeItem* a = Add(L"main");
  // A wide text, so that scrolling by 30 pushes ink from the second column under the locked one,
  // where it would show if it were not covered.
  a->ColumnText()->Add(L"WWWWWWWW");
  a->ColumnText()->Add(L"x");
  DibSurface before(Width(), Height());
  Paint(before);
  tree->SetLeftPosition(30);
  ASSERT_EQ(tree->LeftPosition(), 30);
  DibSurface after(Width(), Height());
  Paint(after);
  // The locked column must look the same before and after scrolling. The comparison stops before x
  // 79, its last pixel.
  for (int x = 0; x < 79; ++x)
    for (int y = RowTop(0); y <= RowBottom(0); ++y)
      ASSERT_EQ(before.At(x, y), after.At(x, y)) << x << "," << y;
  EXPECT_NE(LastInk(after, 0, kBk), -1);
}

TEST_F(TreePaintTest, HorizontalLinesShortenTheRowsAndMarkOnlyDrawHLineItems) {
  tree->SetHorizontalLines(true);
  tree->SetHorzDivLinesColor(RGB(0, 160, 160));
  Add(L"a");
  TKlTreeItem* b = Add(L"b");
  b->SetDrawHLine(false);
  // The selection fill makes the end of b's row visible: it reaches the pixel above the bottom,
  // and the bottom pixel keeps the background.
  b->SetSelected(true);
  Add(L"c");
  DibSurface s(Width(), Height());
  Paint(s);
  int x = Width() - 5;
  EXPECT_EQ(s.At(x, RowBottom(0)), RGB(0, 160, 160)) << "a's last pixel row is its line";
  EXPECT_EQ(s.At(x, RowBottom(1) - 1), kSel);
  EXPECT_EQ(s.At(x, RowBottom(1)), kBk) << "b is one pixel shorter and has no line";
}

TEST_F(TreePaintTest, LongVerticalLinesContinueBelowTheRows) {
  Columns({80, 100, 60});
  tree->SetVerticalLines(true);
  tree->SetVertDivLinesColor(RGB(0, 160, 160));
  Add(L"a");
  DibSurface s(Width(), Height());
  Paint(s);
  // Near the bottom of the view, far under the single row, where only the long lines can reach.
  int below = Height() - 3;
  // Each line takes the last pixel of its column: 80 - 1, 180 - 1 and 240 - 1.
  EXPECT_EQ(s.At(79, below), RGB(0, 160, 160));
  EXPECT_EQ(s.At(179, below), RGB(0, 160, 160));
  EXPECT_EQ(s.At(239, below), RGB(0, 160, 160));
  EXPECT_EQ(s.At(120, below), kBk);
  // Only the part below the rows goes away.
  tree->SetVerticalLinesLong(false);
  Paint(s);
  EXPECT_EQ(s.At(79, below), kBk);
  EXPECT_EQ(s.At(79, RowTop(0) + 2), RGB(0, 160, 160)) << "inside the rows the painter draws";
}

TEST_F(TreePaintTest, BarsGetRaisedSunkenAndFlatEdges) {
  tree->SetBarStyle(true);
  TKlTreeItem* a = Add(L"a");
  TKlTreeItem* b = Add(L"b");
  b->SetSelected(true);
  DibSurface s(Width(), Height());
  Paint(s);
  // Draws the expected edge with Windows itself, so the test holds under any system colours. The
  // odd background would show if DrawEdge left a corner untouched.
  auto edge = [&](int Row, UINT Edge, UINT Flags) {
    DibSurface r(Width(), Height(), RGB(1, 2, 3));
    RECT e{0, RowTop(Row), Width(), RowBottom(Row) + 1};
    DrawEdge(r.DC(), &e, Edge, Flags | BF_RECT);
    // The top left and bottom right corners are enough, because raised and sunken edges swap light
    // and dark between them.
    return std::make_pair(r.At(0, RowTop(Row)), r.At(Width() - 1, RowBottom(Row)));
  };
  auto at = [&](int Row) {
    return std::make_pair(s.At(0, RowTop(Row)), s.At(Width() - 1, RowBottom(Row)));
  };
  EXPECT_EQ(at(0), edge(0, BDR_RAISEDINNER, 0)) << "raised";
  EXPECT_EQ(at(1), edge(1, BDR_SUNKENOUTER, 0)) << "selected: sunken";
  tree->SetBarStyle(false);
  // A border on a single item, without the bar style of the whole tree.
  a->SetBorderStyle(2);
  Paint(s);
  EXPECT_EQ(at(0), edge(0, BDR_SUNKENOUTER, BF_FLAT)) << "flat sunken";
}

TEST_F(TreePaintTest, APaintOfASmallAreaCopiesItWithAMarginAndPaintsItsRows) {
  for (const wchar_t* t : {L"a", L"b", L"c", L"d"}) Add(t);
  tree->OnItemPostDraw = TItemPostDrawEvent(&sink, &TSink::PostDraw);
  // Windows sends no paint messages to a hidden window, so the form has to be visible here.
  form->Show();
  // Finishes the first full paint before the records are cleared, so that only the small one below
  // is counted.
  UpdateWindow(tree->View()->Handle());
  tree->RecView()->copied.clear();
  sink.drawn.clear();
  RECT r{5, RowTop(2) + 2, 15, RowTop(2) + 4};
  InvalidateRect(tree->View()->Handle(), &r, FALSE);
  UpdateWindow(tree->View()->Handle());
  ASSERT_EQ(tree->RecView()->copied.size(), 1u);
  // One pixel is added on each side: 5 to 15 becomes 4 to 16, and top + 2 to top + 4 becomes top +
  // 1 to top + 5.
  EXPECT_EQ(tree->RecView()->copied[0], TRect(4, RowTop(2) + 1, 16, RowTop(2) + 5));
  // The area lies inside the third row, and no other row is drawn for it.
  EXPECT_EQ(sink.drawn, std::vector<WideString>{L"c"});
  form->Hide();
}

// The window paint keeps its buffer between passes: a pass after the view
// was resized paints into a buffer of the new client size (a kept buffer of
// the old size would leave the new area unpainted), and every pass starts
// from the same DC state, so the same view gives the same pixels.
TEST_F(TreePaintTest, TheWindowPaintsBufferFollowsTheClientSize) {
  for (int i = 0; i < 12; ++i) Add(L"row");
  tree->Items()->GetItem(0)->SetSelected(true);
  form->Show();
  TRecView* v = tree->RecView();
  struct TCase {
    const char* name;
    int width, height;
  };
  // The sizes grow, repeat, shrink in one direction at a time and grow again, so a buffer that is
  // kept, too large or too small is met at least once. Two passes per size also cover reuse
  // without a resize.
  const TCase cases[] = {
      {"as created", 300, 120},
      {"wider and taller", 360, 200},
      {"same size again", 360, 200},
      {"narrower", 200, 150},
      {"lower", 200, 60},
      {"larger again", 380, 260},
  };
  for (const TCase& c : cases) {
    tree->SetBounds(0, 0, c.width, c.height);
    const int w = v->ClientWidth(), h = v->ClientHeight();
    // The bottom-right corner (background or a row), and the selected row.
    v->probes = {POINT{w - 1, h - 1}, POINT{w - 2, RowTop(0) + 1}};
    std::vector<COLORREF> first;
    for (int pass = 0; pass < 2; ++pass) {
      v->copied.clear();
      v->bufferSizes.clear();
      v->probed.clear();
      // The whole client area is invalidated, and UpdateWindow paints it before returning, so
      // exactly one copy is recorded.
      InvalidateRect(v->Handle(), nullptr, TRUE);
      UpdateWindow(v->Handle());
      ASSERT_EQ(v->copied.size(), 1u) << c.name;
      EXPECT_EQ(v->bufferSizes[0].cx, w) << c.name;
      EXPECT_EQ(v->bufferSizes[0].cy, h) << c.name;
      const std::vector<COLORREF>& px = v->probed[0];
      // An invalid colour at the last corner would mean that the buffer does not reach it.
      EXPECT_NE(px[0], CLR_INVALID) << c.name;
      EXPECT_EQ(px[1], static_cast<COLORREF>(kSel)) << c.name;
      if (pass == 0)
        first = px;
      else
        EXPECT_EQ(px, first) << c.name << ": a second pass paints the same";
    }
  }
  form->Hide();
}

TEST_F(TreePaintTest, GetRowsHeightSumsTheOnScreenRows) {
  for (int i = 0; i < 3; ++i) Add(L"x");
  // Three short rows fit into the view, so all of them count.
  EXPECT_EQ(tree->View()->GetRowsHeight(), 3 * tree->LineHeight());
}

TEST(TreeStartup, CursorsAndButtonPictures) {
  KlTreeInitialize();
  // An unregistered cursor number gives the default cursor, as the last check of this test shows,
  // so being different from it means being registered.
  for (TCursor c : {crKlTreeNoDrop, crKlTreeMove, crKlTreeCopy})
    EXPECT_NE(Screen->Cursors(c), Screen->Cursors(crDefault)) << c;
  struct TProbe {
    TKlTreeButtonPicture which;
    int x, y;
    COLORREF colour;
  };
  // The points tell the shapes apart. (4, 2) lies on the upright stroke, which the plus has and
  // the minus lacks; (4, 1) is beyond the stroke's end. The corners show the frame that plus and
  // minus have and the leaf lacks.
  const TProbe probes[] = {
      {kbpPlus, 0, 0, RGB(0, 0, 0)},       {kbpPlus, 8, 8, RGB(0, 0, 0)},
      {kbpPlus, 1, 1, RGB(255, 255, 255)}, {kbpPlus, 4, 4, RGB(255, 0, 0)},
      {kbpPlus, 4, 2, RGB(255, 0, 0)},     {kbpPlus, 2, 4, RGB(255, 0, 0)},
      {kbpPlus, 4, 1, RGB(255, 255, 255)}, {kbpMinus, 4, 4, RGB(0, 128, 128)},
      {kbpMinus, 2, 4, RGB(0, 128, 128)},  {kbpMinus, 4, 2, RGB(255, 255, 255)},
      {kbpMinus, 0, 4, RGB(0, 0, 0)},      {kbpLeaf, 4, 4, RGB(0, 0, 0)},
      {kbpLeaf, 0, 0, RGB(255, 255, 255)}, {kbpLeaf, 3, 4, RGB(255, 255, 255)},
  };
  for (const TProbe& p : probes) {
    TBitmap* b = KlTreeButtonPicture(p.which);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Width(), 9);
    ASSERT_EQ(b->Height(), 9);
    EXPECT_EQ(GetPixel(b->Canvas()->Handle(), p.x, p.y), p.colour)
        << p.which << " at " << p.x << "," << p.y;
  }
  // Finalizing takes back both kinds of resource: the pictures are gone and the cursor numbers
  // fall back to the default. A picture pointer from before must not be used after this.
  KlTreeFinalize();
  EXPECT_EQ(KlTreeButtonPicture(kbpPlus), nullptr);
  EXPECT_EQ(Screen->Cursors(crKlTreeMove), Screen->Cursors(crDefault));
}

}  // namespace tree_paint_test
