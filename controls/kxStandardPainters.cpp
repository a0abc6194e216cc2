/*
 * Draws the borders, buttons, glyphs, header and footer cells, tabs and scroll bar parts of the
 * standard, flat and ultra-flat styles on a canvas the caller hands in. No state is kept between
 * calls: rectangle, button state and border set come in as arguments, and the class whose method
 * is called decides the style. Drawing shared by styles sits in helpers at the top; some of these
 * call back through the painter they are given, so arrows and border widths come from that style.
 * The usual path runs from the outside in: draw a one-pixel ring, shrink a local copy of the
 * rectangle, then draw the next ring or fill what is left. The widths from ButtonBorderWidth must
 * therefore agree with the rings that PaintButtonBorder draws.
 */
#include "kxStandardPainters.h"

namespace {

// Leaves the canvas with a solid brush of this colour; later drawing that relies on the brush must
// set its own.
void StyleFill(TkxCanvas* ACanvas, const TRect& R, TColor AColor) {
  ACanvas->SetBrushColor(AColor);
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->FillRect(R);
}

// Changes R in place and takes D pixels off each side, so a 10 by 10 rectangle shrunk by 1 becomes
// 8 by 8. Callers pass a local copy, as the original is often needed again.
void StyleShrink(TRect& R, int D) { InflateRect(R, -D, -D); }

// Draws a ring one pixel wide just inside R, on the named sides only. A following StyleShrink by 1
// steps past it.
void StyleFrame(TkxCanvas* ACanvas, const TRect& R, TColor AColor,
                TkxBorders ABorders = kxAllBorders) {
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->FrameRect(R, AColor, 1, ABorders);
}

// Standard and flat headers: a raised edge, with the corners where cells
// meet opened so that neighbouring cells read as one strip.
void PaintRaisedHeaderBorder(TkxCanvas* ACanvas, const TRect& R, TkxBorders ANeighbours) {
  // The whole edge is drawn first and single pixels are then overwritten, so this call must stay
  // ahead of the SetPixel calls. For a cell (0,0,50,20) with a left neighbour, pixels (0,1) and
  // (0,18) turn to the face colour; with a right neighbour, (49,1) and (49,18) do, and (49,0)
  // becomes highlight so that the top line runs on into the next cell.
  ACanvas->Draw3DEdge(R, false, true);
  if (ANeighbours.Contains(bLeft)) {
    ACanvas->SetPixel(R.Left, R.Top + 1, clBtnFace);
    ACanvas->SetPixel(R.Left, R.Bottom - 2, clBtnFace);
  }
  if (ANeighbours.Contains(bRight)) {
    ACanvas->SetPixel(R.Right - 1, R.Top, clBtnHighlight);
    ACanvas->SetPixel(R.Right - 1, R.Top + 1, clBtnFace);
    ACanvas->SetPixel(R.Right - 1, R.Bottom - 2, clBtnFace);
  }
}

// Standard and flat drop-down buttons of the grid's filter.
void PaintClassicFilterDropDown(const TkxCustomLookAndFeelPainterMeta& APainter, TkxCanvas* ACanvas,
                                const TRect& ARect, bool AActive, TkxButtonState AState) {
  // Only the pressed state changes the edge; hot and disabled buttons look like normal ones here.
  // The fill stays inside the one-pixel edge and must come before the arrow, which it would
  // otherwise cover. A blue arrow marks an active filter.
  TRect R = ARect;
  if (AState == kxbsPressed)
    ACanvas->Draw3DEdge(R, true, false);
  else
    ACanvas->Draw3DEdge(R, false, true);
  StyleShrink(R, 1);
  StyleFill(ACanvas, R, clBtnFace);
  APainter.PaintDownArrow(ACanvas, R, AActive ? clBlue : clBtnText);
}

// One side line of a standard or flat level tab.
void PaintClassicTabFrame(TkxCanvas* ACanvas, const TRect& ARect, bool AVertical,
                          TkxBorders ABorders, int ASide) {
  // ASide selects the line that ARect stands for. The line is shortened or moved first and filled
  // last, while single pixels beyond its ends round off the corners. The side that gets the shadow
  // colour is 3 for vertical tabs and 2 for horizontal ones; the others are highlighted.
  TRect R = ARect;
  TColor color = clBtnHighlight;
  if (AVertical) {
    if (ASide == 0) {
      // The two pixels sit one column to the right of the line, just past its shortened ends. With
      // ARect (0,0,1,20) and both the top and bottom borders present, the fill covers rows 2 to 17
      // and the pixels land on (1,1) and (1,18).
      R.Top += ABorders.Contains(bTop) ? 2 : 1;
      R.Bottom -= ABorders.Contains(bBottom) ? 2 : 1;
      ACanvas->SetPixel(R.Left + 1, R.Top - 1, clBtnHighlight);
      ACanvas->SetPixel(R.Left + 1, R.Bottom, clBtnHighlight);
    } else if ((ASide == 1 || ASide == 3) && ABorders.Contains(bLeft)) {
      ++R.Left;
    }
    if (ASide == 3) color = clBtnShadow;
  } else {
    if (ASide == 0 || ASide == 2) {
      if (ABorders.Contains(bTop)) R.Top += 2;
      if (ABorders.Contains(bBottom)) --R.Bottom;
    } else if (ASide == 1) {
      // Here the line loses one pixel at each end, and the pixels go one row lower in the columns
      // it gave up. For ARect (0,0,40,1) the fill covers columns 1 to 38 and the pixels are (0,1)
      // and (39,1).
      ++R.Left;
      --R.Right;
      ACanvas->SetPixel(R.Left - 1, R.Top + 1, clBtnHighlight);
      ACanvas->SetPixel(R.Right, R.Top + 1, clBtnHighlight);
    }
    if (ASide == 2) color = clBtnShadow;
  }
  StyleFill(ACanvas, R, color);
}

bool IsArrowPart(TkxScrollBarPart APart) { return APart == sbpLineUp || APart == sbpLineDown; }

bool IsPagePart(TkxScrollBarPart APart) { return APart == sbpPageUp || APart == sbpPageDown; }

// What every style does alike: nothing for an empty part or a disabled
// thumb, the page areas tiled with their pattern. True when that was all.
bool PaintCommonScrollBarPart(TkxCanvas* ACanvas, TkxButtonState AState, TkxScrollBarPart APart,
                              const TRect& R) {
  // An empty rectangle is how the scroll bar reports a part it does not have. A disabled thumb is
  // left undrawn, and returning true makes the caller stop before it paints a button there.
  if (APart == sbpNone || R.IsEmpty() || (APart == sbpThumbnail && AState == kxbsDisabled))
    return true;
  // False hands the arrow buttons and the enabled thumb back to the style, which draws them in its
  // own way.
  if (!IsPagePart(APart)) return false;
  // The pattern brush has a pressed and an unpressed form; hot and disabled page areas use the
  // unpressed one.
  ACanvas->FillRect(R, PagePattern(AState == kxbsPressed));
  return true;
}

// Flat and ultra-flat scroll bar buttons and thumbs: a captionless button,
// the arrow inside the border (flat) or over the whole button (ultra-flat).
void PaintFlatScrollBarPart(const TkxCustomLookAndFeelPainterMeta& APainter, TkxCanvas* ACanvas,
                            bool AHorizontal, TkxButtonState AState, TkxScrollBarPart APart,
                            const TRect& ARect, bool AArrowInBorder) {
  // The button supplies the border and face for thumb and arrow buttons alike, so a thumb is
  // finished after this call. It has to precede the arrow, which is drawn on top of the face.
  APainter.PaintButton(ACanvas, ARect, clDefault, clDefault, true, AState);
  if (!IsArrowPart(APart)) return;
  TRect R = ARect;
  // The width is taken for the normal state whatever AState is, so the arrow's area keeps its size
  // when the button is pressed. With the flat style's width of 1, a 16 by 16 button leaves 14 by
  // 14 for the arrow.
  if (AArrowInBorder) StyleShrink(R, APainter.ButtonBorderWidth(kxbsNormal));
  APainter.PaintButtonArrow(ACanvas, R, ScrollBarArrowDirection(AHorizontal, APart), AState);
}

}  // namespace

TColor HotHighlightColor() { return GetHotBlendColor(); }

TColor PressedHighlightColor() { return GetPressedBlendColor(); }

// Any part other than sbpLineUp yields right or down, so callers check IsArrowPart first.
TkxArrowDirection ScrollBarArrowDirection(bool AHorizontal, TkxScrollBarPart APart) {
  if (AHorizontal) return APart == sbpLineUp ? adLeft : adRight;
  return APart == sbpLineUp ? adUp : adDown;
}

// ---------------------------------------------------------------------------
// Standard

void TkxStandardLookAndFeelPainterMeta::PaintBorder(TkxCanvas* ACanvas, const TRect& ARect) const {
  TRect R = ARect;
  ACanvas->DrawSideFrame(R, clBtnShadow, clBtnHighlight);
  StyleShrink(R, 1);
  ACanvas->DrawSideFrame(R, cl3DDkShadow, cl3DLight);
}

// Counts the rings PaintButtonBorder draws: two for a usual button, and a third for the black ring
// around the default one. The thumb in PaintScrollBarPart also relies on the normal width of 2 to
// find its face.
int TkxStandardLookAndFeelPainterMeta::ButtonBorderWidth(TkxButtonState AState) const {
  return AState == kxbsDefault ? 3 : 2;
}

void TkxStandardLookAndFeelPainterMeta::PaintButtonBorder(TkxCanvas* ACanvas, const TRect& ARect,
                                                          TkxButtonState AState) const {
  TRect R = ARect;
  // A pressed button gets a black ring and one in a single shadow colour on all sides, which takes
  // away the raised look. It still takes two pixels, so the face does not change size.
  if (AState == kxbsPressed) {
    StyleFrame(ACanvas, R, clBlack);
    StyleShrink(R, 1);
    ACanvas->DrawSideFrame(R, clBtnShadow, clBtnShadow);
    return;
  }
  // The extra black ring pushes the ordinary pair of rings one pixel inwards, which makes the
  // border three pixels thick in this state.
  if (AState == kxbsDefault) {
    StyleFrame(ACanvas, R, clBlack);
    StyleShrink(R, 1);
  }
  ACanvas->DrawSideFrame(R, clBtnHighlight, cl3DDkShadow);
  StyleShrink(R, 1);
  ACanvas->DrawSideFrame(R, cl3DLight, clBtnShadow);
}

void TkxStandardLookAndFeelPainterMeta::PaintExpandGlyph(TkxCanvas* ACanvas, const TRect& ARect,
                                                         TColor AFillColor, bool AExpanded) const {
  TRect R = ARect;
  ACanvas->Draw3DEdge(R, false, true, {bLeft, bTop});
  ACanvas->Draw3DEdge(R, false, false, {bRight, bBottom});
  StyleShrink(R, 1);
  ACanvas->Draw3DEdge(R, false, true, {bRight, bBottom});
  // The inner edge was drawn on the right and bottom only, so only those sides give up another
  // pixel before the fill. An ARect of (0,0,12,12) shrinks to (1,1,11,11) and is then filled as
  // (1,1,10,10); without this step the fill would wipe out the inner edge.
  --R.Right;
  --R.Bottom;
  StyleFill(ACanvas, R, AFillColor == clDefault ? clBtnFace : AFillColor);
  DrawExpandSign(ACanvas, R, AExpanded, clBtnText);
  // Takes the finished glyph out of the clipping region, so that a background painted afterwards
  // does not cover it. The exclusion stays in force on the canvas after the return, so this must
  // be the last step.
  ACanvas->ExcludeClipRect(ARect);
}

void TkxStandardLookAndFeelPainterMeta::PaintGroupExpandButton(TkxCanvas* ACanvas, const TRect& R,
                                                               TkxButtonState AState,
                                                               bool AExpanded) const {
  // The base routine, but with the flat button around the chevrons.
  TkxFlatLookAndFeelPainter::StaticClass().PaintGroupExpandButton(ACanvas, R, AState, AExpanded);
}

// The frame is two pixels thick and looks the same in every state. The flat and ultra-flat
// versions also use up two pixels, but draw the inner ring in the fill colour of the state, so the
// inside of the box begins at the same inset in all three styles.
void TkxStandardLookAndFeelPainterMeta::PaintCheckFrame(TkxCanvas* ACanvas, const TRect& ARect,
                                                        TkxButtonState) const {
  TRect R = ARect;
  ACanvas->Draw3DEdge(R, true, true);
  StyleShrink(R, 1);
  ACanvas->Draw3DEdge(R, true, false);
}

// The unnamed border set is ignored: the raised edge always runs round the whole cell, and only
// the neighbours decide which corners are opened.
void TkxStandardLookAndFeelPainterMeta::PaintHeaderBorder(TkxCanvas* ACanvas, const TRect& R,
                                                          TkxBorders ANeighbours,
                                                          TkxBorders) const {
  PaintRaisedHeaderBorder(ACanvas, R, ANeighbours);
}

void TkxStandardLookAndFeelPainterMeta::PaintSortMark(TkxCanvas* ACanvas, const TRect& R,
                                                      bool AAscending) const {
  DrawSortMark(ACanvas, R, AAscending, clBtnHighlight, clBtnShadow);
}

void TkxStandardLookAndFeelPainterMeta::PaintFooterBorder(TkxCanvas* ACanvas,
                                                          const TRect& R) const {
  ACanvas->Draw3DEdge(R, false, true);
}

void TkxStandardLookAndFeelPainterMeta::PaintFooterCellBorder(TkxCanvas* ACanvas,
                                                              const TRect& R) const {
  ACanvas->Draw3DEdge(R, true, false);
}

void TkxStandardLookAndFeelPainterMeta::PaintFilterDropDownButton(TkxCanvas* ACanvas,
                                                                  const TRect& R, bool AActive,
                                                                  TkxButtonState AState) const {
  PaintClassicFilterDropDown(*this, ACanvas, R, AActive, AState);
}

void TkxStandardLookAndFeelPainterMeta::PaintTabFrame(TkxCanvas* ACanvas, const TRect& R,
                                                      bool AVertical, TkxBorders ABorders,
                                                      int ASide) const {
  PaintClassicTabFrame(ACanvas, R, AVertical, ABorders, ASide);
}

void TkxStandardLookAndFeelPainterMeta::PaintTabArea(TkxCanvas* ACanvas, const TRect& R, bool,
                                                     TkxBorders ABorders) const {
  ACanvas->Draw3DEdge(R, false, true, ABorders);
}

int TkxStandardLookAndFeelPainterMeta::TabFrameWidth(bool) const { return 1; }

void TkxStandardLookAndFeelPainterMeta::PaintScrollBarPart(TkxCanvas* ACanvas, bool AHorizontal,
                                                           TkxButtonState AState,
                                                           TkxScrollBarPart APart,
                                                           const TRect& ARect) const {
  if (PaintCommonScrollBarPart(ACanvas, AState, APart, ARect)) return;
  if (AState == kxbsHot) AState = kxbsNormal;
  const bool pressed = AState == kxbsPressed;
  TRect R = ARect;
  if (IsArrowPart(APart)) {
    // The table is indexed by the TkxArrowDirection value, so its order of up, down, left, right
    // must follow that of the enumerators. On a horizontal bar sbpLineUp gives adLeft and so
    // DFCS_SCROLLLEFT.
    static constexpr UINT kArrows[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT,
                                       DFCS_SCROLLRIGHT};
    UINT flags = kArrows[ScrollBarArrowDirection(AHorizontal, APart)];
    if (AState == kxbsDisabled) flags |= DFCS_INACTIVE;
    if (pressed) flags |= DFCS_FLAT;
    TRect arrow = R;
    // Moving the arrow one pixel right and down makes the button seem pushed in.
    if (pressed) OffsetRect(arrow, 1, 1);
    // The moved arrow stays inside its own button.
    HDC dc = ACanvas->Handle();
    // The saved state brings the old clipping region back after the call; without it, parts
    // painted later on the same canvas would be cut off at this button. For a pressed button at
    // (0,0,16,16) the arrow goes to (1,1,17,17), and the clip keeps column 16 and row 16
    // untouched.
    const int saved = SaveDC(dc);
    ::IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
    RECT rc = arrow;
    DrawFrameControl(dc, &rc, DFC_SCROLL, flags);
    RestoreDC(dc, saved);
  }
  // The rings come after DrawFrameControl because that call paints a whole button with edges of
  // its own, which they replace. When pressed, the outer ring also covers the left column and top
  // row that the moved arrow left bare. A pressed thumb takes the other branch and keeps its
  // raised look.
  if (pressed && IsArrowPart(APart)) {
    ACanvas->DrawSideFrame(R, clBtnShadow, clBtnShadow);
    StyleShrink(R, 1);
    ACanvas->DrawSideFrame(R, clBtnFace, clBtnFace);
  } else {
    ACanvas->DrawSideFrame(R, clBtnFace, cl3DDkShadow);
    StyleShrink(R, 1);
    ACanvas->DrawSideFrame(R, clBtnHighlight, clBtnShadow);
  }
  // Nothing has filled the thumb's face yet, as DrawFrameControl runs for arrows only. R has
  // already been shrunk once for the rings, so the face is measured afresh from ARect: a thumb of
  // 16 by 30 is filled as 12 by 26, just inside both rings.
  if (APart == sbpThumbnail) {
    R = ARect;
    StyleShrink(R, ButtonBorderWidth(kxbsNormal));
    StyleFill(ACanvas, R, clBtnFace);
  }
}

// ---------------------------------------------------------------------------
// Flat

void TkxFlatLookAndFeelPainterMeta::PaintBorder(TkxCanvas* ACanvas, const TRect& R) const {
  ACanvas->Draw3DEdge(R, true, false);
}

// One pixel for the single ring of PaintButtonBorder, and one more for the black ring of a default
// button.
int TkxFlatLookAndFeelPainterMeta::ButtonBorderWidth(TkxButtonState AState) const {
  return AState == kxbsDefault ? 2 : 1;
}

void TkxFlatLookAndFeelPainterMeta::PaintButtonBorder(TkxCanvas* ACanvas, const TRect& ARect,
                                                      TkxButtonState AState) const {
  TRect R = ARect;
  // The pressed button keeps its single ring but swaps the two colours, so light and shadow change
  // sides and the button looks sunken without changing size.
  if (AState == kxbsPressed) {
    ACanvas->DrawSideFrame(R, clBtnShadow, clBtnHighlight);
    return;
  }
  if (AState == kxbsDefault) {
    StyleFrame(ACanvas, R, clBlack);
    StyleShrink(R, 1);
  }
  ACanvas->DrawSideFrame(R, clBtnHighlight, clBtnShadow);
}

void TkxFlatLookAndFeelPainterMeta::PaintExpandGlyph(TkxCanvas* ACanvas, const TRect& ARect,
                                                     TColor AFillColor, bool AExpanded) const {
  // The glyph is an ordinary captionless button with the expand sign on top. AFillColor is passed
  // on as it is, even when it is clDefault, so that case is left to PaintButton.
  PaintButton(ACanvas, ARect, clDefault, AFillColor, true, kxbsNormal);
  TRect R = ARect;
  // One pixel is the width of the normal flat border, so the sign is placed within the button's
  // face.
  StyleShrink(R, 1);
  DrawExpandSign(ACanvas, R, AExpanded, clBtnText);
  ACanvas->ExcludeClipRect(ARect);
}

void TkxFlatLookAndFeelPainterMeta::PaintCheckFrame(TkxCanvas* ACanvas, const TRect& ARect,
                                                    TkxButtonState AState) const {
  TRect R = ARect;
  ACanvas->Draw3DEdge(R, true, false);
  StyleShrink(R, 1);
  StyleFrame(ACanvas, R, CheckBoxFillColor(AState));
}

void TkxFlatLookAndFeelPainterMeta::PaintHeaderBorder(TkxCanvas* ACanvas, const TRect& R,
                                                      TkxBorders ANeighbours, TkxBorders) const {
  PaintRaisedHeaderBorder(ACanvas, R, ANeighbours);
}

void TkxFlatLookAndFeelPainterMeta::PaintSortMark(TkxCanvas* ACanvas, const TRect& R,
                                                  bool AAscending) const {
  DrawSortMark(ACanvas, R, AAscending, clBtnHighlight, clBtnShadow);
}

void TkxFlatLookAndFeelPainterMeta::PaintFooterBorder(TkxCanvas* ACanvas, const TRect& R) const {
  ACanvas->Draw3DEdge(R, false, true);
}

void TkxFlatLookAndFeelPainterMeta::PaintFooterCellBorder(TkxCanvas* ACanvas,
                                                          const TRect& R) const {
  ACanvas->Draw3DEdge(R, true, false);
}

void TkxFlatLookAndFeelPainterMeta::PaintFilterDropDownButton(TkxCanvas* ACanvas, const TRect& R,
                                                              bool AActive,
                                                              TkxButtonState AState) const {
  PaintClassicFilterDropDown(*this, ACanvas, R, AActive, AState);
}

void TkxFlatLookAndFeelPainterMeta::PaintTabFrame(TkxCanvas* ACanvas, const TRect& R,
                                                  bool AVertical, TkxBorders ABorders,
                                                  int ASide) const {
  PaintClassicTabFrame(ACanvas, R, AVertical, ABorders, ASide);
}

void TkxFlatLookAndFeelPainterMeta::PaintTabArea(TkxCanvas* ACanvas, const TRect& R, bool,
                                                 TkxBorders ABorders) const {
  ACanvas->Draw3DEdge(R, false, true, ABorders);
}

int TkxFlatLookAndFeelPainterMeta::TabFrameWidth(bool) const { return 1; }

void TkxFlatLookAndFeelPainterMeta::PaintScrollBarPart(TkxCanvas* ACanvas, bool AHorizontal,
                                                       TkxButtonState AState,
                                                       TkxScrollBarPart APart,
                                                       const TRect& R) const {
  if (PaintCommonScrollBarPart(ACanvas, AState, APart, R)) return;
  // PaintButton would otherwise receive the hot state; mapping it to normal means that flat bars
  // do not react to the mouse hovering over them.
  if (AState == kxbsHot) AState = kxbsNormal;
  PaintFlatScrollBarPart(*this, ACanvas, AHorizontal, AState, APart, R, true);
}

// ---------------------------------------------------------------------------
// Ultra-flat

void TkxUltraFlatLookAndFeelPainterMeta::PaintBorder(TkxCanvas* ACanvas, const TRect& R) const {
  StyleFrame(ACanvas, R, clBtnShadow);
}

int TkxUltraFlatLookAndFeelPainterMeta::ButtonBorderWidth(TkxButtonState AState) const {
  return AState == kxbsDefault ? 2 : 1;
}

// Only hot and pressed buttons get a blended highlight; the default and disabled states share the
// plain face. PaintEmptyButton and the filter button take their fill from here too, which keeps
// the button kinds alike.
TColor TkxUltraFlatLookAndFeelPainterMeta::ButtonFaceColor(TkxButtonState AState) const {
  switch (AState) {
    case kxbsHot:
      return HotHighlightColor();
    case kxbsPressed:
      return PressedHighlightColor();
    default:
      return clBtnFace;
  }
}

TRect TkxUltraFlatLookAndFeelPainterMeta::GetButtonContentBounds(TkxCanvas*, const TRect& R) const {
  TRect result = R;
  StyleShrink(result, 3);
  // A button too small for the inset hands back its full rectangle instead of an empty one. A 20
  // by 20 button gives 14 by 14, while one 6 pixels wide would shrink to nothing and so returns R.
  return result.IsEmpty() ? R : result;
}

// Buttons in a row get one pixel more on the outer side of the row than between each other. With
// three buttons the margins are (2,2,1,2), (1,2,1,2) and (1,2,2,2).
TRect TkxUltraFlatLookAndFeelPainterMeta::GetButtonContentMargins(int ACount, int AIndex) const {
  TRect margins(1, 2, 1, 2);
  if (AIndex == 0)
    margins.Left = 2;
  else if (AIndex == ACount - 1)
    margins.Right = 2;
  return margins;
}

TColor TkxUltraFlatLookAndFeelPainterMeta::ButtonTextColor(TkxButtonState AState) const {
  return AState == kxbsPressed ? clHighlightText
                               : TkxCustomLookAndFeelPainterMeta::ButtonTextColor(AState);
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintButtonBorder(TkxCanvas* ACanvas, const TRect& ARect,
                                                           TkxButtonState AState) const {
  TRect R = ARect;
  // A default button has two rings and the others one, in step with ButtonBorderWidth. The states
  // not listed, hot and pressed among them, differ from normal by the highlight colour alone.
  switch (AState) {
    case kxbsDefault:
      StyleFrame(ACanvas, R, clWindowFrame);
      StyleShrink(R, 1);
      StyleFrame(ACanvas, R, clWindowFrame);
      break;
    case kxbsNormal:
      StyleFrame(ACanvas, R, clBtnText);
      break;
    default:
      StyleFrame(ACanvas, R, clHighlight);
  }
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintEmptyButton(TkxCanvas* ACanvas, const TRect& ARect,
                                                          TColor ABorderColor, int AIndex,
                                                          int ACount, TkxButtonState AState) const {
  // One pixel is kept free above and below, and also at the outer side of the first and last
  // button. A button that is both first and last is inset on all four sides.
  TRect R = ARect;
  ++R.Top;
  --R.Bottom;
  const bool first = AIndex == 0, last = AIndex == ACount - 1;
  if (first) ++R.Left;
  if (last) --R.Right;
  // A normal button has a full ring, whereas a hot or pressed one has upright lines only, and only
  // on sides where another button adjoins. For the first of two buttons in (0,0,16,20), R becomes
  // (1,1,16,19); normal then fills (2,2,15,18), while hot draws a line in column 15 and fills
  // (1,1,15,19).
  if (AState == kxbsNormal || AState == kxbsDisabled) {
    StyleFrame(ACanvas, R, ABorderColor);
    StyleShrink(R, 1);
  } else {
    if (!first) {
      StyleFill(ACanvas, TRect(R.Left, R.Top, R.Left + 1, R.Bottom), HotFrameColor());
      ++R.Left;
    }
    if (!last) {
      StyleFill(ACanvas, TRect(R.Right - 1, R.Top, R.Right, R.Bottom), HotFrameColor());
      --R.Right;
    }
  }
  StyleFill(ACanvas, R, ButtonFaceColor(AState));
}

// Selection wins over highlighting when both are set.
void TkxUltraFlatLookAndFeelPainterMeta::PaintButtonFrame(TkxCanvas* ACanvas, const TRect& R,
                                                          bool AHighlighted, bool ASelected) const {
  StyleFrame(ACanvas, R, ASelected ? clBtnText : AHighlighted ? HotFrameColor() : clBtnShadow);
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintExpandGlyph(TkxCanvas* ACanvas, const TRect& ARect,
                                                          TColor AFillColor, bool AExpanded) const {
  TRect R = ARect;
  StyleFrame(ACanvas, R, clBtnShadow);
  StyleShrink(R, 1);
  StyleFill(ACanvas, R, AFillColor == clDefault ? clBtnFace : AFillColor);
  DrawExpandSign(ACanvas, R, AExpanded, clBtnText);
  ACanvas->ExcludeClipRect(ARect);
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintCheckFrame(TkxCanvas* ACanvas, const TRect& ARect,
                                                         TkxButtonState AState) const {
  TRect R = ARect;
  StyleFrame(ACanvas, R, clBtnText);
  StyleShrink(R, 1);
  StyleFrame(ACanvas, R, CheckBoxFillColor(AState));
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintFramedHeaderCell(
    TkxCanvas* ACanvas, const TRect& ARect, const TRect& ATextRect, TkxBorders ANeighbours,
    TkxBorders ABorders, TkxButtonState, const TkxTextAlignment& AAlignment,
    const AnsiString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
    TkxCustomDrawEvent AOnCustomDraw, void* AData) const {
  TRect R = ARect, textRect = ATextRect;
  // Content and text are both moved in by one pixel, so the background does not run under the
  // border lines. The border is drawn last and on the full cell rectangle.
  StyleShrink(R, 1);
  StyleShrink(textRect, 1);
  PaintTextContent(ACanvas, R, textRect, ABkColor, ATextColor, AFont, AText, AAlignment,
                   AOnCustomDraw, AData);
  PaintHeaderBorder(ACanvas, R, ANeighbours, ABorders);
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintHeaderBorder(TkxCanvas* ACanvas, const TRect& R,
                                                           TkxBorders, TkxBorders ABorders) const {
  // Right and bottom lines are always drawn, left and top ones only on request. Adjoining cells
  // can then share one line instead of showing a double one.
  TkxBorders sides{bRight, bBottom};
  if (ABorders.Contains(bLeft)) sides.Include(bLeft);
  if (ABorders.Contains(bTop)) sides.Include(bTop);
  StyleFrame(ACanvas, R, clBtnText, sides);
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintSortMark(TkxCanvas* ACanvas, const TRect& R,
                                                       bool AAscending) const {
  // Using one colour for both tones gives a flat mark in place of the two-toned one of the other
  // styles.
  DrawSortMark(ACanvas, R, AAscending, clBtnShadow, clBtnShadow);
}

// A side with a neighbour on the left or above is dropped, because that cell's own right or bottom
// line already separates the two. With only a left neighbour, the top, right and bottom remain.
TkxBorders TkxUltraFlatLookAndFeelPainterMeta::HeaderEdgeSet(TkxBorders ANeighbours) const {
  TkxBorders result = kxAllBorders;
  if (ANeighbours.Contains(bLeft)) result.Exclude(bLeft);
  if (ANeighbours.Contains(bTop)) result.Exclude(bTop);
  return result;
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintFooterBorder(TkxCanvas* ACanvas,
                                                           const TRect& R) const {
  StyleFrame(ACanvas, R, FooterLineColor(), {bRight, bBottom});
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintFooterCellBorder(TkxCanvas* ACanvas,
                                                               const TRect& R) const {
  StyleFrame(ACanvas, R, FooterLineColor());
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintFilterDropDownButton(TkxCanvas* ACanvas,
                                                                   const TRect& ARect, bool AActive,
                                                                   TkxButtonState AState) const {
  TRect R = ARect;
  StyleFrame(ACanvas, R, StateBorderColor(AState));
  StyleShrink(R, 1);
  StyleFill(ACanvas, R, ButtonFaceColor(AState));
  // An active filter shows blue in every state; otherwise the arrow follows the text colour, which
  // changes when the button is pressed so that it stands out from the pressed face.
  PaintDownArrow(ACanvas, R, AActive ? clBlue : ButtonTextColor(AState));
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintTabFrame(TkxCanvas* ACanvas, const TRect& ARect,
                                                       bool AVertical, TkxBorders,
                                                       int ASide) const {
  TRect R = ARect;
  const bool away = AVertical ? ASide == 3 : ASide == 2;
  // The side 2 line of a horizontal tab stops short of the bottom by the frame width: a line of 20
  // rows is filled in rows 0 to 18.
  if (away && !AVertical) R.Bottom -= TabFrameWidth(AVertical);
  StyleFill(ACanvas, R, away ? FlatTextBorderColor() : FlatShadowColor());
}

void TkxUltraFlatLookAndFeelPainterMeta::PaintTabArea(TkxCanvas* ACanvas, const TRect& R,
                                                      bool AVertical, TkxBorders ABorders) const {
  ACanvas->DrawSideFrame(R, FlatShadowColor(), FlatShadowColor(), ABorders,
                         TabFrameWidth(AVertical));
}

// PaintTabFrame and PaintTabArea both take their thickness from here, so a new width reaches both.
int TkxUltraFlatLookAndFeelPainterMeta::TabFrameWidth(bool) const { return 1; }

void TkxUltraFlatLookAndFeelPainterMeta::PaintScrollBarPart(TkxCanvas* ACanvas, bool AHorizontal,
                                                            TkxButtonState AState,
                                                            TkxScrollBarPart APart,
                                                            const TRect& R) const {
  // Unlike the other two styles, this one passes the hot state on, so arrow buttons and the thumb
  // light up under the mouse through ButtonFaceColor and PaintButtonBorder.
  if (PaintCommonScrollBarPart(ACanvas, AState, APart, R)) return;
  PaintFlatScrollBarPart(*this, ACanvas, AHorizontal, AState, APart, R, false);
}

// The ring of the filter button is fainter at rest than that of an ordinary button: shadow colour
// here, text colour in PaintButtonBorder.
TColor TkxUltraFlatLookAndFeelPainterMeta::StateBorderColor(TkxButtonState AState) const {
  return AState == kxbsNormal ? clBtnShadow : clHighlight;
}
