/*
 * Draws the parts of controls, such as buttons, arrows, check marks, header and footer cells and
 * glyphs, with plain canvas calls. The painter's larger methods are built from its smaller ones:
 * PaintHeaderCell, for instance, paints the border, asks for the bounds inside it and hands these
 * to PaintTextContent. Several border and tab methods draw nothing here. Header glyphs, page
 * patterns and radio images live in one shared state. InitializeLookAndFeelPainters has to run
 * before header glyphs can be drawn, and FinalizeLookAndFeelPainters frees the shared objects.
 */
#include "kxLookAndFeelPainters.h"

#include <memory>

#include "Bitmaps.h"
#include "kxRadioButtonImageList.h"
#include "kxSystemPalette.h"

// Throughout, n / 2 on ints halves toward zero; MulDiv(n, 1, 2) halves
// with halves rounded away from zero.

namespace {

// DrawHeaderGlyph counts from 1 in this order, so index 1 is KX_ARROWBITMAP and 5 is
// KX_MULTIARROWBITMAP; reordering the names changes what callers get.
const char* const kHeaderGlyphNames[] = {"KX_ARROWBITMAP", "KX_EDITBITMAP", "KX_INSERTBITMAP",
                                         "KX_MULTIDOTBITMAP", "KX_MULTIARROWBITMAP"};
constexpr int kHeaderGlyphCount = 5;
// An even size lets the one-pixel checkerboard join up when tiled: column 7 and column 0 of the
// next tile differ in colour.
constexpr int kPagePatternSize = 8;

// The unit's shared resources, set up and torn down by its start-up entry
// (the radio images and page patterns also on first use).
struct TPainterState {
  TImageList* headerGlyphs = nullptr;
  TBitmap* pagePatterns[2] = {};  // normal, pressed
  TkxRadioButtonImageList* radioButtons = nullptr;
  TkxSystemPaletteChangedNotifier* paletteNotifier = nullptr;
};

TPainterState& State() {
  static TPainterState state;
  return state;
}

// The primary notifier: the radio images carry system colours, so a change
// of them throws the images away before any control repaints.
class TSystemPaletteChangedNotifier : public TkxSystemPaletteChangedNotifier {
  KL_CLASS(TSystemPaletteChangedNotifier, TkxSystemPaletteChangedNotifier)
 public:
  explicit TSystemPaletteChangedNotifier(bool AIsPrimary)
      : TkxSystemPaletteChangedNotifier(AIsPrimary) {}
  void FireChanged() override {
    // Reads the state directly, since RadioButtonImageList() would make a list only to empty it.
    if (TkxRadioButtonImageList* list = State().radioButtons) list->Clear();
    TkxSystemPaletteChangedNotifier::FireChanged();
  }
};

void SetSolidPen(TkxCanvas* ACanvas, TColor AColor) {
  TPen* pen = ACanvas->Pen();
  pen->SetColor(AColor);
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
}

void FillSolid(TkxCanvas* ACanvas, const TRect& R, TColor AColor) {
  ACanvas->SetBrushColor(AColor);
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->FillRect(R);
}

void Shrink(TRect& R, int D) { InflateRect(R, -D, -D); }

void DrawPolyline(TkxCanvas* ACanvas, std::initializer_list<TPoint> Points) {
  ACanvas->Polyline(Points.begin(), static_cast<int>(Points.size()));
}

}  // namespace

int TextAlignmentFlags(const TkxTextAlignment& AAlignment) {
  // Indexed by the alignment's own values, so the order here (left, right, centre) must follow
  // that of the enumerations. Horz 2 with Vert 0 gives kxAlignHorzCenter and kxAlignTop.
  static constexpr int kHorz[] = {kxAlignLeft, kxAlignRight, kxAlignHorzCenter};
  static constexpr int kVert[] = {kxAlignTop, kxAlignBottom, kxAlignVertCenter};
  int flags = kHorz[AAlignment.Horz] | kVert[AAlignment.Vert];
  flags |= AAlignment.MultiLine ? kxWordBreak : kxSingleLine;
  if (AAlignment.ShowEndEllipsis) flags |= kxShowEndEllipsis;
  return flags;
}

// ---------------------------------------------------------------------------
// Shared drawing routines

TkxArrowPoints CalcArrowPoints(const TRect& ARect, TkxArrowDirection ADirection, bool ASquare) {
  // For a down arrow in (0, 0, 16, 16), X is 7 and Y is 4, giving a base from (4, 6) to (10, 6)
  // and the tip at (7, 9). The points are pixels of the triangle, both ends included.
  TRect R = ARect;
  // A 30 by 16 rectangle loses 7 columns on each side and becomes 16 by 16. An odd difference
  // leaves one pixel over: 31 by 16 becomes 17 by 16.
  if (ASquare) {
    if (R.Width() > R.Height()) {
      int d = (R.Width() - R.Height()) / 2;
      R.Left += d;
      R.Right -= d;
    } else if (R.Height() > R.Width()) {
      int d = (R.Height() - R.Width()) / 2;
      R.Top += d;
      R.Bottom -= d;
    }
  }
  const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  int X, Y;
  if (ADirection == adUp || ADirection == adDown) {
    X = (Rt - L - 1) / 2;
    // An odd base has a middle pixel for the tip, and a depth of half the base plus one lets each
    // slanted side move one pixel per row.
    if (X % 2 == 0) ++X;
    Y = X / 2 + 1;
  } else {
    Y = (B - T - 1) / 2;
    if (Y % 2 == 0) ++Y;
    X = Y / 2 + 1;
  }
  // Vertical halves round up so that a sideways arrow stays symmetric. For a left arrow in (0, 0,
  // 16, 16), Y is 7 and M is 4.5 rounded to 5: rows 5 to 11 centre on 8, which is (T + B) / 2.
  // Rounding down would centre them on 7, one row off the tip.
  const int M = MulDiv(T + B - Y, 1, 2), N = (L + Rt - X) / 2;
  switch (ADirection) {
    case adUp:
      return {{{(L + Rt - 1) / 2, M}, {N, M + Y - 1}, {N + X - 1, M + Y - 1}}};
    case adDown:
      return {{{N, M}, {N + X - 1, M}, {(L + Rt - 1) / 2, M + Y - 1}}};
    case adLeft:
      return {{{N, (T + B) / 2}, {N + X - 1, M}, {N + X - 1, M + Y - 1}}};
    default:
      return {{{N, M}, {N + X - 1, (T + B) / 2}, {N, M + Y - 1}}};
  }
}

namespace {

void DrawTriangle(TkxCanvas* ACanvas, const TkxArrowPoints& APoints, TColor AColor) {
  ACanvas->SetBrushColor(AColor);
  ACanvas->Brush()->SetStyle(bsSolid);
  SetSolidPen(ACanvas, AColor);
  ACanvas->Polygon(APoints.P, 3);
}

}  // namespace

void DrawArrowTriangle(TkxCanvas* ACanvas, const TRect& R, TkxArrowDirection ADirection,
                       TColor AColor, bool ASquare) {
  DrawTriangle(ACanvas, CalcArrowPoints(R, ADirection, ASquare), AColor);
}

// In a 9 by 9 box at the origin h is 2 and the centre is 4, so the bar covers columns 2 to 6 of
// row 4. The + 1 is there because FillRect leaves out the right and bottom edges. The upright bar
// makes the minus a plus when collapsed.
void DrawExpandSign(TkxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor) {
  const int h = (R.Right - R.Left - 4) / 2;
  const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  FillSolid(ACanvas, TRect(cx - h, cy, cx + h + 1, cy + 1), AColor);
  if (!AExpanded) FillSolid(ACanvas, TRect(cx, cy - h, cx + 1, cy + h + 1), AColor);
}

// Each chevron is two lines one row apart for thickness, and the second chevron sits 4 rows lower.
// Lines do not paint their end point, so the last point lies one step beyond. With x0 and y0 at 0,
// the first expanded line goes from (0, 3) over the tip (3, 0) towards (7, 4) and stops at (6, 3).
// Expanded chevrons point up, collapsed ones down.
void DrawDoubleChevron(TkxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor) {
  const int x0 = (R.Left + R.Right - 7) / 2, y0 = (R.Top + R.Bottom - 8) / 2;
  SetSolidPen(ACanvas, AColor);
  const int rows[] = {y0, y0 + 1, y0 + 4, y0 + 5};
  for (int i = 0; i < 4; ++i) {
    const bool first = i % 2 == 0;  // the first row of a chevron
    if (AExpanded) {
      const int y = rows[i] + 3;
      if (first)
        DrawPolyline(ACanvas, {{x0, y}, {x0 + 3, y - 3}, {x0 + 7, y + 1}});
      else
        DrawPolyline(ACanvas, {{x0 + 1, y - 1}, {x0 + 3, y - 3}, {x0 + 6, y}});
    } else {
      const int y = rows[i];
      if (first)
        DrawPolyline(ACanvas, {{x0 + 1, y + 1}, {x0 + 3, y + 3}, {x0 + 6, y}});
      else
        DrawPolyline(ACanvas, {{x0, y}, {x0 + 3, y + 3}, {x0 + 7, y - 1}});
    }
  }
}

// Three copies, each one row lower, give the stroke its thickness. In a 9 by 9 rectangle at the
// origin W is 7 and H is 5; the first copy runs from (1, 3) to (3, 5) and up towards (8, 0), whose
// pixel is not painted. The mark thus keeps one pixel free on each side.
void DrawCheckMark(TkxCanvas* ACanvas, const TRect& R, TColor AColor) {
  const int W = R.Right - R.Left - 2, H = R.Bottom - R.Top - 4;
  const int cx = (R.Left + R.Right) / 2 - 1;
  SetSolidPen(ACanvas, AColor);
  for (int k = 0; k < 3; ++k) {
    const int y = (R.Top + R.Bottom + H) / 2 - 2 + k;
    DrawPolyline(ACanvas, {{cx + 1 - W / 2, y - H / 2}, {cx, y}, {cx + W / 2 + 2, y - H}});
  }
}

void DrawHeaderGlyph(TkxCanvas* ACanvas, const TRect& R, int AIndex) {
  TCustomImageList* glyphs = HeaderGlyphImageList();
  // AIndex is one more than the image's place in the list, so 0 means no glyph. Values out of
  // range draw nothing, and neither does a call made before start-up has created the list.
  if (!glyphs || AIndex < 1 || AIndex > glyphs->Count()) return;
  glyphs->Draw(ACanvas->Canvas(), R.Left + (R.Right - R.Left - glyphs->Width()) / 2,
               R.Top + (R.Bottom - R.Top - glyphs->Height()) / 2, AIndex - 1);
}

// ---------------------------------------------------------------------------
// TkxCustomLookAndFeelPainterMeta: basic drawing and footer geometry

void TkxCustomLookAndFeelPainterMeta::PaintDownArrow(TkxCanvas* ACanvas, const TRect& R,
                                                     TColor AColor) const {
  // Unlike CalcArrowPoints this takes no pixel off the width first, so a width of 16 gives a base
  // of 9 here and of 7 there. In 17 by 17 at the origin the base runs from (4, 6) to (12, 6) with
  // the tip at (8, 10).
  int X = (R.Right - R.Left) / 2;
  if (X % 2 == 0) ++X;
  const int Y = X / 2 + 1;
  const int N = (R.Left + R.Right - X) / 2, M = MulDiv(R.Top + R.Bottom - Y, 1, 2);
  DrawTriangle(ACanvas, {{{N, M}, {N + X - 1, M}, {(R.Left + R.Right) / 2, M + Y - 1}}}, AColor);
}

void TkxCustomLookAndFeelPainterMeta::PaintTextContent(
    TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect, TColor ABkColor, TColor ATextColor,
    TFont* AFont, const AnsiString& AText, const TkxTextAlignment& AAlignment,
    TkxCustomDrawEvent AOnCustomDraw, void* AData) const {
  // A handler that returns true has taken over the background; the text is still drawn over it.
  if (!(AOnCustomDraw && AOnCustomDraw(ACanvas, AData))) FillSolid(ACanvas, R, ABkColor);
  if (AText.empty()) return;
  // The colour is set after the font, so that ATextColor wins over the font's own colour.
  if (AFont) ACanvas->SetFont(AFont);
  ACanvas->Font()->SetColor(ATextColor);
  // With a clear brush the text leaves the background alone, which matters over custom drawing.
  // The solid style is put back for the drawing that follows.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->DrawText(AText, ATextRect, TextAlignmentFlags(AAlignment));
  ACanvas->Brush()->SetStyle(bsSolid);
}

TRect TkxCustomLookAndFeelPainterMeta::GetFooterCellContentBounds(const TRect& R) const {
  TRect result = R;
  Shrink(result, FooterCellBorderWidth());
  return result;
}

// With a border of 1, a cell of 100 by 20 has a content area of 98 by 18, which gets the
// background, and a text area of 94 by 14.
TRect TkxCustomLookAndFeelPainterMeta::GetFooterCellTextBounds(const TRect& R) const {
  TRect result = GetFooterCellContentBounds(R);
  Shrink(result, 2);
  return result;
}

// ---------------------------------------------------------------------------
// Arrows and buttons

void TkxCustomLookAndFeelPainterMeta::PaintArrowButton(TkxCanvas* ACanvas, const TRect& R,
                                                       bool APaintFace,
                                                       TkxArrowDirection ADirection,
                                                       TkxButtonState AState) const {
  // Without the face the rectangle is still filled, only no border is drawn. The arrow is fitted
  // to the full rectangle and does not move when pressed, unlike that of PaintButtonArrow.
  if (APaintFace)
    PaintButtonFace(ACanvas, R, AState);
  else
    FillSolid(ACanvas, R, ButtonFaceColor(AState));
  DrawArrowTriangle(ACanvas, R, ADirection, ButtonTextColor(AState), false);
}

void TkxCustomLookAndFeelPainterMeta::PaintArrow(TkxCanvas* ACanvas, const TRect& R, TColor AColor,
                                                 TkxArrowDirection ADirection) const {
  DrawArrowTriangle(ACanvas, R, ADirection, AColor, true);
}

void TkxCustomLookAndFeelPainterMeta::PaintButtonFace(TkxCanvas* ACanvas, const TRect& R,
                                                      TkxButtonState AState) const {
  FillSolid(ACanvas, R, ButtonFaceColor(AState));
  PaintButtonBorder(ACanvas, R, AState);
}

void TkxCustomLookAndFeelPainterMeta::PaintButtonArrow(TkxCanvas* ACanvas, const TRect& ARect,
                                                       TkxArrowDirection ADirection,
                                                       TkxButtonState AState) const {
  TRect R = ARect;
  if (AState == kxbsPressed) OffsetRect(R, PressedContentShift(), PressedContentShift());
  // A disabled arrow looks engraved: the highlight copy goes one pixel down and right and is drawn
  // first, so that the shadow-coloured arrow lies on top.
  if (AState == kxbsDisabled) {
    TRect shadow = R;
    OffsetRect(shadow, 1, 1);
    DrawArrowTriangle(ACanvas, shadow, ADirection, clBtnHighlight, true);
    DrawArrowTriangle(ACanvas, R, ADirection, clBtnShadow, true);
  } else {
    DrawArrowTriangle(ACanvas, R, ADirection, ButtonTextColor(AState), true);
  }
}

void TkxCustomLookAndFeelPainterMeta::PaintBorder(TkxCanvas*, const TRect&) const {}

// Goes together with PaintButtonBorder, which draws nothing here. PaintButton fills what lies
// inside this width, so a border wider than the value returned would be painted over.
int TkxCustomLookAndFeelPainterMeta::ButtonBorderWidth(TkxButtonState) const { return 0; }

TColor TkxCustomLookAndFeelPainterMeta::ButtonFaceColor(TkxButtonState) const { return clBtnFace; }

TRect TkxCustomLookAndFeelPainterMeta::GetButtonContentBounds(TkxCanvas*, const TRect& R) const {
  TRect result = R;
  Shrink(result, 4);
  // A side of 8 or less has nothing left after losing 4 at each end, so the full rectangle is
  // returned instead. A 10 by 10 button keeps 2 by 2.
  return result.IsEmpty() ? R : result;
}

TRect TkxCustomLookAndFeelPainterMeta::GetButtonContentMargins(int, int) const {
  const int w = ButtonBorderWidth(kxbsNormal);
  return TRect(w, w, w, w);
}

TColor TkxCustomLookAndFeelPainterMeta::ButtonTextColor(TkxButtonState AState) const {
  return AState == kxbsDisabled ? clBtnShadow : clBtnText;
}

void TkxCustomLookAndFeelPainterMeta::PaintButton(TkxCanvas* ACanvas, const TRect& ARect,
                                                  TColor ATextColor, TColor AFaceColor,
                                                  bool ABorder, TkxButtonState AState,
                                                  const AnsiString& ACaption) const {
  TRect R = ARect;
  if (ABorder) {
    PaintButtonBorder(ACanvas, R, AState);
    Shrink(R, ButtonBorderWidth(AState));
  }
  FillSolid(ACanvas, R, AFaceColor == clDefault ? ButtonFaceColor(AState) : AFaceColor);
  ACanvas->Font()->SetColor(ATextColor == clDefault ? ButtonTextColor(AState) : ATextColor);
  ACanvas->Brush()->SetStyle(bsClear);
  // From here only the caption's rectangle is altered, as the face is already filled. A height of
  // 21 becomes 20; 17 becomes 16 and then, being below 18, gets a row on top and is 17 again.
  if (R.Height() % 2 != 0) --R.Bottom;
  if (R.Height() < 18) --R.Top;
  if (AState == kxbsPressed) OffsetRect(R, PressedContentShift(), PressedContentShift());
  if (!ACaption.empty())
    ACanvas->DrawText(ACaption, R,
                      kxAlignHorzCenter | kxAlignVertCenter | kxSingleLine | kxShowPrefix,
                      AState != kxbsDisabled);
  ACanvas->Brush()->SetStyle(bsSolid);
}

void TkxCustomLookAndFeelPainterMeta::PaintEmptyButton(TkxCanvas* ACanvas, const TRect& R, TColor,
                                                       int, int, TkxButtonState AState) const {
  PaintButton(ACanvas, R, clDefault, clDefault, true, AState);
}

void TkxCustomLookAndFeelPainterMeta::PaintButtonBorder(TkxCanvas*, const TRect&,
                                                        TkxButtonState) const {}

void TkxCustomLookAndFeelPainterMeta::PaintButtonFrame(TkxCanvas*, const TRect&, bool, bool) const {
}

// ---------------------------------------------------------------------------
// Expand buttons

void TkxCustomLookAndFeelPainterMeta::PaintExpandGlyph(TkxCanvas*, const TRect&, TColor,
                                                       bool) const {}

// PaintButton fills the face, so the chevrons have to be drawn after it. They stay in place when
// the button is pressed.
void TkxCustomLookAndFeelPainterMeta::PaintGroupExpandButton(TkxCanvas* ACanvas, const TRect& R,
                                                             TkxButtonState AState,
                                                             bool AExpanded) const {
  PaintButton(ACanvas, R, clDefault, clDefault, true, AState);
  DrawDoubleChevron(ACanvas, R, AExpanded, ButtonTextColor(AState));
}

void TkxCustomLookAndFeelPainterMeta::PaintExpandButton(TkxCanvas* ACanvas, const TRect& R,
                                                        TColor AFillColor, TColor AFrameColor,
                                                        bool AExpanded) const {
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->FrameRect(R, AFrameColor);
  // With clDefault the inside is left as it is, and only the frame and the sign are drawn.
  if (AFillColor != clDefault) {
    TRect inside = R;
    Shrink(inside, 1);
    FillSolid(ACanvas, inside, AFillColor);
  }
  DrawExpandSign(ACanvas, R, AExpanded, clBtnText);
}

bool TkxCustomLookAndFeelPainterMeta::IsPointInGroupExpandButton(const TRect& R,
                                                                 const TPoint& P) const {
  return R.Contains(P);
}

// ---------------------------------------------------------------------------
// Check boxes and radio buttons

TColor TkxCustomLookAndFeelPainterMeta::CheckBoxFillColor(TkxButtonState AState) const {
  return AState == kxbsPressed || AState == kxbsDisabled ? clBtnFace : clWindow;
}

void TkxCustomLookAndFeelPainterMeta::PaintCheckGlyph(TkxCanvas* ACanvas, const TRect& R,
                                                      TColor AMarkColor, bool AChecked,
                                                      TkxButtonState AState) const {
  FillSolid(ACanvas, R, CheckBoxFillColor(AState));
  if (AChecked) DrawCheckMark(ACanvas, R, AMarkColor);
}

void TkxCustomLookAndFeelPainterMeta::PaintCheckFrame(TkxCanvas*, const TRect&,
                                                      TkxButtonState) const {}

void TkxCustomLookAndFeelPainterMeta::PaintCheckBox(TkxCanvas* ACanvas, const TRect& ARect,
                                                    bool AChecked, TkxButtonState AState) const {
  // The glyph fills just the part inside the frame. With a border of 2, a 13 by 13 box leaves 9 by
  // 9 for the mark.
  PaintCheckFrame(ACanvas, ARect, AState);
  TRect R = ARect;
  Shrink(R, CheckBorderWidth());
  PaintCheckGlyph(ACanvas, R, AState == kxbsDisabled ? clGrayText : clBtnText, AChecked, AState);
}

void TkxCustomLookAndFeelPainterMeta::PaintRadioButton(TkxCanvas* ACanvas, int ALeft, int ATop,
                                                       TColor ABkColor, bool AChecked,
                                                       TkxButtonState AState, bool AHighlighted,
                                                       bool AHighlightedWhenEnabled) const {
  int kind = PainterKind();
  // The list holds the three look-and-feel kinds only; any other painter
  // gets the standard images rather than those of another highlight.
  if (kind < pkFlat || kind > pkUltraFlat) kind = pkStandard;
  TkxRadioButtonImageList* list = RadioButtonImageList();
  list->DrawImage(ACanvas, ALeft, ATop, ABkColor,
                  TkxRadioButtonImageList::ImageIndex(AHighlighted, AHighlightedWhenEnabled, kind,
                                                      AChecked, AState));
}

// ---------------------------------------------------------------------------
// Header cells

void TkxCustomLookAndFeelPainterMeta::PaintHeaderCell(
    TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect, TkxBorders ANeighbours,
    TkxBorders ABorders, TkxButtonState, const TkxTextAlignment& AAlignment,
    const AnsiString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
    TkxCustomDrawEvent AOnCustomDraw, void* AData) const {
  // The background goes inside the edges named in ABorders, so it does not cover them. The text
  // has its own rectangle and can be placed apart from the fill.
  PaintHeaderBorder(ACanvas, R, ANeighbours, ABorders);
  PaintTextContent(ACanvas, GetHeaderTextBounds(R, ABorders), ATextRect, ABkColor, ATextColor,
                   AFont, AText, AAlignment, AOnCustomDraw, AData);
}

void TkxCustomLookAndFeelPainterMeta::PaintFramedHeaderCell(
    TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect, TkxBorders ANeighbours,
    TkxBorders ABorders, TkxButtonState AState, const TkxTextAlignment& AAlignment,
    const AnsiString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
    TkxCustomDrawEvent AOnCustomDraw, void* AData) const {
  PaintHeaderCell(ACanvas, R, ATextRect, ANeighbours, ABorders, AState, AAlignment, AText, AFont,
                  ATextColor, ABkColor, AOnCustomDraw, AData);
}

void TkxCustomLookAndFeelPainterMeta::PaintHeaderBorder(TkxCanvas*, const TRect&, TkxBorders,
                                                        TkxBorders) const {}

void TkxCustomLookAndFeelPainterMeta::PaintHeaderPressedOverlay(TkxCanvas* ACanvas,
                                                                const TRect& R) const {
  // Inverting twice restores the pixels, so this has to be called once for each painting of the
  // cell.
  ACanvas->InvertRect(R);
}

void TkxCustomLookAndFeelPainterMeta::PaintSortMark(TkxCanvas*, const TRect&, bool) const {}

TkxBorders TkxCustomLookAndFeelPainterMeta::HeaderEdgeSet(TkxBorders) const { return kxAllBorders; }

// Only the sides in ABorders lose the edge width: with a width of 2 and left and top set, (0, 0,
// 50, 20) becomes (2, 2, 50, 20).
TRect TkxCustomLookAndFeelPainterMeta::GetHeaderTextBounds(const TRect& R,
                                                           TkxBorders ABorders) const {
  const int w = HeaderEdgeWidth();
  TRect result = R;
  if (ABorders.Contains(bLeft)) result.Left += w;
  if (ABorders.Contains(bTop)) result.Top += w;
  if (ABorders.Contains(bRight)) result.Right -= w;
  if (ABorders.Contains(bBottom)) result.Bottom -= w;
  return result;
}

// Counts both edges whichever borders a cell has, so cells with the same font height come out
// equally high. An edge of 2 and a font height of 13 give 21.
int TkxCustomLookAndFeelPainterMeta::CalcHeaderHeight(int AFontHeight) const {
  return 2 * HeaderEdgeWidth() + AFontHeight + 4;
}

int TkxCustomLookAndFeelPainterMeta::CalcHeaderWidth(TkxCanvas* ACanvas, TkxBorders ABorders,
                                                     TFont* AFont, const AnsiString& AText) const {
  if (AFont) ACanvas->SetFont(AFont);
  int result = ACanvas->TextWidth(AText) + 4;
  if (ABorders.Contains(bLeft)) result += HeaderEdgeWidth();
  if (ABorders.Contains(bRight)) result -= HeaderEdgeWidth();
  return result;
}

TSize TkxCustomLookAndFeelPainterMeta::SortMarkAreaSize() const {
  return TSize(16, SortMarkDimensions().cy);
}

void TkxCustomLookAndFeelPainterMeta::DrawSortMark(TkxCanvas* ACanvas, const TRect& R,
                                                   bool AAscending, TColor AColor1,
                                                   TColor AColor2) const {
  const TSize size = SortMarkDimensions();
  const int W = size.cx, H = size.cy;
  // An even width has a tip of two pixels, d and d + 1, an odd one a single pixel. For a width of
  // 8, h is 4 and k is 3, so the base runs from d - 3 to d + 4.
  const bool even = W % 2 == 0;
  const int d = (R.Left + R.Right) / 2 - (even ? 1 : 0);
  const int h = W / 2, k = h - (even ? 1 : 0);
  const int s = AAscending ? 1 : -1;
  // The tip's row is e, and s is the direction from tip to base. With R from row 0 to 20 and a
  // height of 7, ascending starts at 6 and goes down to 12, while descending starts at 12 and goes
  // up to 6, so both marks fill the same rows.
  const int e = AAscending ? (R.Top + R.Bottom - H) / 2 : (R.Top + R.Bottom + H) / 2 - 1;
  SetSolidPen(ACanvas, AColor1);
  // The right side is drawn to the tip and back again, one row apart at the base, to thicken it.
  // The pen position carries over from line to line, so these calls cannot be reordered.
  ACanvas->MoveTo(d + h, e + (H - 2) * s);
  ACanvas->LineTo(d + h - k, e);
  ACanvas->LineTo(d + h, e + (H - 1) * s);
  SetSolidPen(ACanvas, AAscending ? AColor1 : AColor2);
  ACanvas->LineTo(d - k, e + (H - 1) * s);
  SetSolidPen(ACanvas, AColor2);
  ACanvas->LineTo(d, e);
  ACanvas->LineTo(d - k, e + (H - W % 2) * s);
}

// ---------------------------------------------------------------------------
// Footer

void TkxCustomLookAndFeelPainterMeta::PaintFooterCell(TkxCanvas* ACanvas, const TRect& R,
                                                      const TkxTextAlignment& AAlignment,
                                                      const AnsiString& AText, TFont* AFont,
                                                      TColor ATextColor, TColor ABkColor,
                                                      TkxCustomDrawEvent AOnCustomDraw,
                                                      void* AData) const {
  PaintFooterCellBorder(ACanvas, R);
  PaintTextContent(ACanvas, GetFooterCellContentBounds(R), GetFooterCellTextBounds(R), ABkColor,
                   ATextColor, AFont, AText, AAlignment, AOnCustomDraw, AData);
}

void TkxCustomLookAndFeelPainterMeta::PaintFooterBorder(TkxCanvas*, const TRect&) const {}

void TkxCustomLookAndFeelPainterMeta::PaintFooterCellBorder(TkxCanvas*, const TRect&) const {}

void TkxCustomLookAndFeelPainterMeta::PaintFooterSeparator(TkxCanvas* ACanvas,
                                                           const TRect& R) const {
  FillSolid(ACanvas, R, FooterLineColor());
}

// ---------------------------------------------------------------------------
// Small buttons of the grid and panels

void TkxCustomLookAndFeelPainterMeta::PaintFilterActivateButton(TkxCanvas* ACanvas, const TRect& R,
                                                                bool AChecked,
                                                                TkxButtonState AState) const {
  PaintCheckBox(ACanvas, R, AChecked, AState);
}

void TkxCustomLookAndFeelPainterMeta::PaintCloseButton(TkxCanvas* ACanvas, const TRect& ARect,
                                                       TkxButtonState AState) const {
  PaintButtonBorder(ACanvas, ARect, AState);
  TRect R = ARect;
  Shrink(R, ButtonBorderWidth(kxbsNormal));
  FillSolid(ACanvas, R, ButtonFaceColor(AState));
  DrawCloseCross(ACanvas, R, AState);
}

void TkxCustomLookAndFeelPainterMeta::DrawCloseCross(TkxCanvas* ACanvas, const TRect& R,
                                                     TkxButtonState AState) const {
  // The cross is sized by CloseButtonSize, not by R, which only centres it. A width of 16 gives 8,
  // made odd as 7.
  int S = CloseButtonSize().cx / 2;
  if (S % 2 == 0) --S;
  int x0 = (R.Left + R.Right - S) / 2, y0 = (R.Top + R.Bottom - S) / 2;
  if (ButtonGlyphState(AState) == kxbsPressed) {
    ++x0;
    ++y0;
  }
  SetSolidPen(ACanvas, ButtonTextColor(AState));
  // The second pass, one column to the right, doubles the stroke. LineTo leaves out its end point,
  // so each line aims one step past the corner: with S at 7 it paints rows y0 to y0 + 6.
  for (int k = 0; k < 2; ++k) {
    ACanvas->MoveTo(x0 + k, y0);
    ACanvas->LineTo(x0 + k + S, y0 + S);
    ACanvas->MoveTo(x0 + k, y0 + S - 1);
    ACanvas->LineTo(x0 + k + S, y0 - 1);
  }
}

void TkxCustomLookAndFeelPainterMeta::PaintFilterDropDownButton(TkxCanvas*, const TRect&, bool,
                                                                TkxButtonState) const {}

// ---------------------------------------------------------------------------
// Tabs

void TkxCustomLookAndFeelPainterMeta::PaintTab(TkxCanvas*, const TRect&, const AnsiString&, TFont*,
                                               TColor, bool, TkxBorders, TkxButtonState) const {}

void TkxCustomLookAndFeelPainterMeta::PaintTabFrame(TkxCanvas*, const TRect&, bool, TkxBorders,
                                                    int) const {}

void TkxCustomLookAndFeelPainterMeta::PaintTabArea(TkxCanvas*, const TRect&, bool,
                                                   TkxBorders) const {}

int TkxCustomLookAndFeelPainterMeta::TabFrameOffset(bool) const { return 0; }

int TkxCustomLookAndFeelPainterMeta::TabAreaOffset(bool) const { return 0; }

int TkxCustomLookAndFeelPainterMeta::TabFrameWidth(bool) const { return 0; }

// ---------------------------------------------------------------------------
// Grid indicator and the rest

void TkxCustomLookAndFeelPainterMeta::PaintHeaderGlyphButton(
    TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState, int AGlyphIndex, TColor ABkColor,
    TkxCustomDrawEvent AOnCustomDraw, void* AData) const {
  // The cell counts as one in a column, with neighbours above and below. The empty text leaves
  // only border and background to paint, and the glyph goes on last, even over custom drawing.
  const TkxBorders neighbours{bTop, bBottom};
  PaintHeaderCell(ACanvas, R, R, neighbours, HeaderEdgeSet(neighbours), AState, {}, "", nullptr,
                  HeaderTextColor(), ABkColor == clDefault ? HeaderColor() : ABkColor,
                  AOnCustomDraw, AData);
  DrawHeaderGlyph(ACanvas, R, AGlyphIndex);
}

void TkxCustomLookAndFeelPainterMeta::PaintFramedHeaderGlyphButton(TkxCanvas* ACanvas,
                                                                   const TRect& R,
                                                                   TkxButtonState AState,
                                                                   int AGlyphIndex) const {
  PaintFramedHeaderCell(ACanvas, R, R, {}, kxAllBorders, AState, {}, "", nullptr, HeaderTextColor(),
                        HeaderColor());
  DrawHeaderGlyph(ACanvas, R, AGlyphIndex);
}

void TkxCustomLookAndFeelPainterMeta::PaintScrollBarPart(TkxCanvas*, bool, TkxButtonState,
                                                         TkxScrollBarPart, const TRect&) const {}

void TkxCustomLookAndFeelPainterMeta::PaintBorderRect(TkxCanvas* ACanvas, const TRect& R) const {
  const TRect copy = R;
  PaintBorder(ACanvas, copy);
}

// ---------------------------------------------------------------------------
// Shared resources

TCustomImageList* HeaderGlyphImageList() { return State().headerGlyphs; }

void RebuildPagePatterns() {
  TPainterState& s = State();
  // Normal: highlight and face; pressed: dark shadow and black.
  static constexpr TColor kColors[2][2] = {{clBtnFace, clBtnHighlight}, {clBlack, cl3DDkShadow}};
  for (int pressed = 0; pressed < 2; ++pressed) {
    // An existing bitmap is repainted rather than replaced, so pointers handed out by PagePattern
    // stay valid.
    TBitmap*& pattern = s.pagePatterns[pressed];
    if (!pattern) {
      pattern = ::Create<TBitmap>();
      pattern->SetSize(kPagePatternSize, kPagePatternSize);
    }
    TCanvas* c = pattern->Canvas();
    // ColorToRGB fixes the system colours at the moment of the call, so the pattern shows later
    // changes only after another rebuild. Pixel (0, 0) takes the first colour of its row in
    // kColors, (1, 0) the second.
    for (int y = 0; y < kPagePatternSize; ++y)
      for (int x = 0; x < kPagePatternSize; ++x)
        c->SetPixels(x, y, ColorToRGB(kColors[pressed][(x + y) % 2]));
  }
}

TBitmap* PagePattern(bool APressed) {
  // One missing pattern rebuilds both. The state keeps ownership, so callers must not free the
  // bitmap.
  if (!State().pagePatterns[APressed]) RebuildPagePatterns();
  return State().pagePatterns[APressed];
}

TkxRadioButtonImageList* RadioButtonImageList() {
  TPainterState& s = State();
  if (!s.radioButtons) s.radioButtons = ::Create<TkxRadioButtonImageList>();
  return s.radioButtons;
}

namespace {

// The notifier goes first, because its FireChanged reaches for the radio images. Pointers still
// null are skipped, so this also clears up after a start-up that stopped half-way, and a second
// call does nothing.
void FreeState() {
  TPainterState& s = State();
  FreeAndNil(s.paletteNotifier);
  for (TBitmap*& pattern : s.pagePatterns) FreeAndNil(pattern);
  FreeAndNil(s.headerGlyphs);
  FreeAndNil(s.radioButtons);
}

}  // namespace

void InitializeLookAndFeelPainters() {
  TPainterState& s = State();
  try {
    s.headerGlyphs = ::Create<TImageList>(nullptr);
    for (int i = 0; i < kHeaderGlyphCount; ++i) {
      auto glyph = std::make_unique<TBitmap>();
      glyph->LoadFromResourceName(HInstance(), kHeaderGlyphNames[i]);
      // The first glyph sets the size of the list, so the others are expected to match it. White
      // pixels serve as the mask and become transparent.
      if (i == 0) s.headerGlyphs->SetSize(glyph->Width(), glyph->Height());
      s.headerGlyphs->AddMasked(glyph.get(), clWhite);
    }
    RebuildPagePatterns();
    s.paletteNotifier = ::Create<TSystemPaletteChangedNotifier>(true);
  } catch (...) {
    FreeState();
    throw;
  }
}

void FinalizeLookAndFeelPainters() { FreeState(); }

KL_CLASS_IMPL(TkxCustomLookAndFeelPainter)
