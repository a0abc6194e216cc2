/*
 * Paints a gallery of control elements, one column for each of four look-and-feel painters. Paint
 * wraps the form's canvas in a TkxCanvas, pairs titles with painter classes, and calls Label and
 * PaintColumn for each pair. PaintColumn moves a running y downwards, so a group's place depends
 * on the heights of the groups above it. The columns share one canvas, so brush style and clip
 * region are put back after use.
 */
#include <string>

#include "DemoForms.h"
#include "kxLookAndFeel.h"
#include "kxStandardPainters.h"
#include "kxWinXPPainter.h"

namespace {

constexpr int kColumnWidth = 220;
constexpr int kLeft = 16;
constexpr int kTop = 12;

// The order matters twice: kStateNames matches it index by index, and the check box and radio
// loops start at 1 to leave out the default state.
const TkxButtonState kStates[] = {kxbsDefault, kxbsNormal, kxbsHot, kxbsPressed, kxbsDisabled};
const char* const kStateNames[] = {"Default", "Normal", "Hot", "Pressed", "Disabled"};

// The painter is held as a class reference, so no painter object has to be created or freed.
struct Column {
  const char* title;
  TkxCustomLookAndFeelPainterClass painter;
};

void Label(TkxCanvas* ACanvas, int X, int Y, const AnsiString& AText, bool ABold = false) {
  ACanvas->Font()->SetColor(clWindowText);
  ACanvas->Font()->SetStyle(ABold ? TFontStyles{fsBold} : TFontStyles{});
  // A clear brush keeps TextOut from filling a box behind the text. It goes back to solid below,
  // because later elements fill with the same brush.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Canvas()->TextOut(X, Y, AText);
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Font()->SetStyle({});
}

// One painter's column of elements, from top to bottom.
void PaintColumn(TkxCanvas* C, TkxCustomLookAndFeelPainterClass P, int X, TFont* AFont) {
  // Leaves 24 pixels for the column title that Label draws at kTop.
  int y = kTop + 24;
  // Buttons in the five states.
  for (int i = 0; i < 5; ++i) {
    P->PaintButton(C, Bounds(X, y, 96, 23), clDefault, clDefault, true, kStates[i], kStateNames[i]);
    // A 23 pixel button and a 4 pixel gap.
    y += 27;
  }
  y += 4;
  // Arrow buttons in the four directions, then plain arrows.
  for (int d = 0; d < 4; ++d)
    P->PaintArrowButton(C, Bounds(X + d * 22, y, 18, 18), true, static_cast<TkxArrowDirection>(d),
                        d == 3 ? kxbsHot : kxbsNormal);
  for (int d = 0; d < 4; ++d)
    P->PaintButtonArrow(C, Bounds(X + 100 + d * 22, y, 16, 16), static_cast<TkxArrowDirection>(d),
                        d == 3 ? kxbsDisabled : kxbsNormal);
  y += 28;
  // Check boxes: unchecked and checked, normal, hot, pressed, disabled.
  const TSize box = P->CheckBoxSize();
  for (int i = 1; i < 5; ++i) {
    // Unchecked boxes start at X and checked ones at X + 100, both 22 pixels apart. The disabled
    // pair, i = 4, lands at X + 66 and X + 166.
    P->PaintCheckBox(C, Bounds(X + (i - 1) * 22, y, box.cx, box.cy), false, kStates[i]);
    P->PaintCheckBox(C, Bounds(X + 100 + (i - 1) * 22, y, box.cx, box.cy), true, kStates[i]);
  }
  y += 24;
  // Radio buttons, the same way.
  for (int i = 1; i < 5; ++i) {
    P->PaintRadioButton(C, X + (i - 1) * 22, y, clDefault, false, kStates[i]);
    P->PaintRadioButton(C, X + 100 + (i - 1) * 22, y, clDefault, true, kStates[i]);
  }
  y += 26;
  // Expand buttons and group expand buttons.
  const int e = P->ExpandButtonSize() > 0 ? P->ExpandButtonSize() : 11;
  // Here e is the painter's own size, or 11 if it reports none.
  P->PaintExpandGlyph(C, Bounds(X, y, e, e), clDefault, false);
  P->PaintExpandGlyph(C, Bounds(X + 22, y, e, e), clDefault, true);
  const int g = P->GroupExpandButtonSize();
  P->PaintGroupExpandButton(C, Bounds(X + 50, y, g, g), kxbsNormal, false);
  P->PaintGroupExpandButton(C, Bounds(X + 72, y, g, g), kxbsHot, true);
  P->PaintCloseButton(C, Bounds(X + 100, y, P->CloseButtonSize().cx, P->CloseButtonSize().cy),
                      kxbsNormal);
  P->PaintFilterDropDownButton(C, Bounds(X + 124, y, 15, 18), true, kxbsNormal);
  y += 26;
  // Three adjoining header cells, the middle one pressed, with sort marks.
  static const char* const kHeaders[] = {"Name", "Login", "Site"};
  TkxTextAlignment align;
  align.Vert = vaCenter;
  const int h = P->CalcHeaderHeight(13);
  for (int i = 0; i < 3; ++i) {
    // Tells the painter which sides touch another cell: the first cell has a neighbour on the
    // right, the middle one on both sides, the last one on the left.
    TkxBorders neighbours;
    if (i > 0) neighbours.Include(bLeft);
    if (i < 2) neighbours.Include(bRight);
    const TRect cell = Bounds(X + i * 64, y, 64, h);
    TRect text = P->GetHeaderTextBounds(cell, P->HeaderEdgeSet(neighbours));
    InflateRect(text, -2, 0);
    P->PaintHeaderCell(C, cell, text, neighbours, P->HeaderEdgeSet(neighbours),
                       i == 1 ? kxbsPressed : kxbsNormal, align, kHeaders[i], AFont,
                       P->HeaderTextColor(), P->HeaderColor());
    if (i < 2) {
      const TSize m = P->SortMarkDimensions();
      // The mark starts 14 pixels before the cell's right edge and is centred vertically: a mark 8
      // high in a cell 20 high starts 6 below the top.
      const int mx = cell.Right - 14, my = cell.Top + (h - m.cy) / 2;
      // The flag is true for the first cell and false for the second, so both forms of the mark
      // are seen.
      P->PaintSortMark(C, Bounds(mx, my, m.cx, m.cy), i == 0);
    }
  }
  y += h + 8;
  // A footer with two cells.
  const int fh = 22;
  C->SetBrushColor(P->FooterColor());
  C->FillRect(Bounds(X, y, 192, fh));
  P->PaintFooterBorder(C, Bounds(X, y, 192, fh));
  for (int i = 0; i < 2; ++i)
    P->PaintFooterCell(C, Bounds(X + 4 + i * 94, y + 3, 90, fh - 6), align,
                       i ? "Sum 12" : "Count 3", AFont, P->FooterTextColor(), P->FooterColor());
  y += fh + 10;
  // Scroll bars: a horizontal one in the normal state, a vertical one with
  // its thumb hot and the page-down area pressed.
  const int s = 17;
  // The lengths add up to 170 pixels for the horizontal bar. The vertical bar reuses the same
  // table with halved lengths.
  struct Part {
    TkxScrollBarPart part;
    int length;
  } parts[] = {
      {sbpLineUp, s}, {sbpPageUp, 40}, {sbpThumbnail, 36}, {sbpPageDown, 60}, {sbpLineDown, s}};
  int x = X;
  for (const Part& part : parts) {
    P->PaintScrollBarPart(C, true, kxbsNormal, part.part, Bounds(x, y, part.length, s));
    x += part.length;
  }
  int top = y + s + 6;
  // Matched by index with parts, so both arrays must keep the same order and length.
  const TkxButtonState vstates[] = {kxbsNormal, kxbsNormal, kxbsHot, kxbsPressed, kxbsPressed};
  for (int i = 0; i < 5; ++i) {
    // Halving 17 gives 8, too short for an end button, so the first and last parts get 8 more. The
    // parts are then 16, 20, 18, 30 and 16 high, 100 in all. The step below must use the same
    // expression, or the parts would overlap or leave gaps.
    P->PaintScrollBarPart(C, false, vstates[i], parts[i].part,
                          Bounds(X, top, s, parts[i].length / 2 + (i % 4 == 0 ? 8 : 0)));
    top += parts[i].length / 2 + (i % 4 == 0 ? 8 : 0);
  }
  // A border and a level-tab strip beside the vertical bar.
  P->PaintBorder(C, Bounds(X + 30, y + s + 6, 80, 50));
  P->PaintTabArea(C, Bounds(X + 120, y + s + 30, 80, 26), false, {bLeft, bTop, bRight});
  // The tab is 22 high and starts 22 above the tab area, so its bottom edge meets the strip.
  P->PaintTab(C, Bounds(X + 124, y + s + 8, 36, 22), "Tab", AFont, clBtnText, false,
              {bLeft, bTop, bRight}, kxbsPressed);
  // Each pass cuts the tab's rectangle down to a line one pixel wide: left, top, then right. The
  // bottom is left open towards the strip.
  for (int side = 0; side < 3; ++side) {
    const TRect tab = Bounds(X + 124, y + s + 8, 36, 22);
    TRect line = tab;
    if (side == 0) line.Right = line.Left + 1;
    if (side == 1) line.Bottom = line.Top + 1;
    if (side == 2) line.Left = line.Right - 1;
    P->PaintTabFrame(C, line, false, {bLeft, bTop, bRight}, side);
  }
  // With a frame offset of zero the caption is drawn here, after the frame. The clear brush leaves
  // the tab's face visible behind the text.
  if (P->TabFrameOffset(false) == 0) {
    C->Font()->SetColor(clBtnText);
    C->Brush()->SetStyle(bsClear);
    C->DrawText("Tab", Bounds(X + 124, y + s + 9, 36, 21),
                kxAlignHorzCenter | kxAlignVertCenter | kxSingleLine);
    C->Brush()->SetStyle(bsSolid);
  }
}

}  // namespace

TPainterGalleryForm::TPainterGalleryForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("PainterGalleryForm");
  // Four columns and a margin on each side: 4 * 220 + 2 * 16 = 912 pixels.
  SetBounds(20, 20, 4 * kColumnWidth + 2 * kLeft, 540);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  EndLoading();
}

void TPainterGalleryForm::Paint() {
  TkxCanvas* c = Create<TkxCanvas>(Canvas());
  try {
    c->SetFont(Font());
    // This only changes the last column's title; the painter class is the same either way.
    const bool themed = IsThemingAvailable(0);
    const Column columns[] = {
        {"Standard", &TkxStandardLookAndFeelPainter::StaticClass()},
        {"Flat", &TkxFlatLookAndFeelPainter::StaticClass()},
        {"Ultra-flat", &TkxUltraFlatLookAndFeelPainter::StaticClass()},
        {themed ? "Themed" : "Themed (no theme: standard)",
         &TkxWinXPLookAndFeelPainter::StaticClass()},
    };
    for (int i = 0; i < 4; ++i) {
      const int x = kLeft + i * kColumnWidth;
      Label(c, x, kTop, columns[i].title, true);
      PaintColumn(c, columns[i].painter, x, Font());
      // Elements that exclude themselves from the clip leave it narrowed.
      SelectClipRgn(Canvas()->Handle(), nullptr);
    }
  } catch (...) {
    // Frees the wrapper on the failure path too, then passes the exception on.
    c->Free();
    throw;
  }
  c->Free();
}
