// The three classic painters: standard (sunken and raised 3D edges), flat
// (one-pixel 3D edges) and ultra-flat (one-pixel frames, blended hot and
// pressed faces, hot tracking). Each overrides only what it draws
// differently from the base painter.
#pragma once

#include "kxLookAndFeelPainters.h"

// The faces of hot and pressed ultra-flat elements: clBtnFace, clHighlight
// and clWindow blended, as the screen shows it; clHighlight itself when the
// face is pure black or white.
TColor HotHighlightColor();
// Both functions return a colour ready for filling a face. The blend starts from system colours,
// so a kept result goes stale when the user changes the colour scheme.
TColor PressedHighlightColor();

// The arrow a scroll bar's line button shows: left and right on horizontal
// bars, up and down on vertical ones.
TkxArrowDirection ScrollBarArrowDirection(bool AHorizontal, TkxScrollBarPart APart);

// ---------------------------------------------------------------------------
// Standard

class TkxStandardLookAndFeelPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;

  // The kind is answered by an override, not stored in a field, so a class derived from this one
  // reports pkStandard until it overrides this method as well.
  TkxPainterKind PainterKind() const override { return pkStandard; }

  // Two pixels hold the two nested lines of a full 3D edge. A control 100 pixels wide with this
  // border left and right keeps 96 for its content, against 98 with the flat or ultra-flat
  // painter.
  int BorderWidth() const override { return 2; }
  void PaintBorder(TkxCanvas* ACanvas, const TRect& R) const override;
  // C++ takes a default argument from the static type of the caller's pointer, not from the
  // override that runs. Keep kxbsNormal the same in every class, or the result would depend on how
  // the painter is referred to.
  int ButtonBorderWidth(TkxButtonState AState = kxbsNormal) const override;
  int ButtonContentOffset() const override { return 1; }
  // Here a press is shown by moving the content one pixel, as in the flat painter. The ultra-flat
  // painter returns 0 and relies on colour instead.
  int PressedContentShift() const override { return 1; }
  void PaintButtonBorder(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const override;

  void PaintExpandGlyph(TkxCanvas* ACanvas, const TRect& R, TColor AFillColor,
                        bool AExpanded) const override;
  void PaintGroupExpandButton(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState,
                              bool AExpanded) const override;
  // An even size has no single middle pixel: 12 splits into 6 and 6, while the 11 of the other two
  // painters splits into 5, 1 and 5. Glyph drawing that centres a line cannot be copied between
  // them unchanged.
  int ExpandButtonSize() const override { return 12; }

  void PaintCheckFrame(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const override;

  void PaintHeaderBorder(TkxCanvas* ACanvas, const TRect& R, TkxBorders ANeighbours,
                         TkxBorders ABorders) const override;
  void PaintSortMark(TkxCanvas* ACanvas, const TRect& R, bool AAscending) const override;
  int HeaderEdgeWidth() const override { return 1; }
  // Width first, then height. Layout reserves this box and PaintSortMark draws the mark, so a
  // change to the shape of the mark has to be made in both.
  TSize SortMarkDimensions() const override { return TSize(8, 7); }

  int FooterBorderWidth() const override { return 1; }
  int FooterCellBorderWidth() const override { return 1; }
  int FooterCellSpacing() const override { return 1; }
  void PaintFooterBorder(TkxCanvas* ACanvas, const TRect& R) const override;
  void PaintFooterCellBorder(TkxCanvas* ACanvas, const TRect& R) const override;

  void PaintFilterDropDownButton(TkxCanvas* ACanvas, const TRect& R, bool AActive,
                                 TkxButtonState AState) const override;

  void PaintTabFrame(TkxCanvas* ACanvas, const TRect& R, bool AVertical, TkxBorders ABorders,
                     int ASide) const override;
  void PaintTabArea(TkxCanvas* ACanvas, const TRect& R, bool AVertical,
                    TkxBorders ABorders) const override;
  // The answer may differ between vertical and horizontal tabs, so ask again with the right
  // orientation rather than reuse one value for both.
  int TabFrameWidth(bool AVertical) const override;

  void PaintScrollBarPart(TkxCanvas* ACanvas, bool AHorizontal, TkxButtonState AState,
                          TkxScrollBarPart APart, const TRect& R) const override;
};
KX_PAINTER_CLASS(TkxStandardLookAndFeelPainter, TkxCustomLookAndFeelPainter)

// ---------------------------------------------------------------------------
// Flat

class TkxFlatLookAndFeelPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;

  TkxPainterKind PainterKind() const override { return pkFlat; }

  // One pixel, as the edge is a single line. PaintBorder and this width have to agree, or the
  // border would overlap the content or leave a gap beside it.
  int BorderWidth() const override { return 1; }
  void PaintBorder(TkxCanvas* ACanvas, const TRect& R) const override;
  int ButtonBorderWidth(TkxButtonState AState = kxbsNormal) const override;
  int ButtonContentOffset() const override { return 1; }
  int PressedContentShift() const override { return 1; }
  void PaintButtonBorder(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const override;

  void PaintExpandGlyph(TkxCanvas* ACanvas, const TRect& R, TColor AFillColor,
                        bool AExpanded) const override;
  // An odd size leaves a true middle pixel, with five on either side.
  int ExpandButtonSize() const override { return 11; }

  void PaintCheckFrame(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const override;

  void PaintHeaderBorder(TkxCanvas* ACanvas, const TRect& R, TkxBorders ANeighbours,
                         TkxBorders ABorders) const override;
  void PaintSortMark(TkxCanvas* ACanvas, const TRect& R, bool AAscending) const override;
  int HeaderEdgeWidth() const override { return 1; }
  // The same 8 by 7 box as in the standard painter, although PaintSortMark is overridden
  // separately, so switching between these two kinds does not change the space a header needs for
  // the mark.
  TSize SortMarkDimensions() const override { return TSize(8, 7); }

  int FooterBorderWidth() const override { return 1; }
  int FooterCellBorderWidth() const override { return 1; }
  int FooterCellSpacing() const override { return 1; }
  void PaintFooterBorder(TkxCanvas* ACanvas, const TRect& R) const override;
  void PaintFooterCellBorder(TkxCanvas* ACanvas, const TRect& R) const override;

  void PaintFilterDropDownButton(TkxCanvas* ACanvas, const TRect& R, bool AActive,
                                 TkxButtonState AState) const override;

  void PaintTabFrame(TkxCanvas* ACanvas, const TRect& R, bool AVertical, TkxBorders ABorders,
                     int ASide) const override;
  void PaintTabArea(TkxCanvas* ACanvas, const TRect& R, bool AVertical,
                    TkxBorders ABorders) const override;
  int TabFrameWidth(bool AVertical) const override;

  void PaintScrollBarPart(TkxCanvas* ACanvas, bool AHorizontal, TkxButtonState AState,
                          TkxScrollBarPart APart, const TRect& R) const override;
};
KX_PAINTER_CLASS(TkxFlatLookAndFeelPainter, TkxCustomLookAndFeelPainter)

// ---------------------------------------------------------------------------
// Ultra-flat

class TkxUltraFlatLookAndFeelPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;

  TkxPainterKind PainterKind() const override { return pkUltraFlat; }

  int BorderWidth() const override { return 1; }
  void PaintBorder(TkxCanvas* ACanvas, const TRect& R) const override;
  int ButtonBorderWidth(TkxButtonState AState = kxbsNormal) const override;
  // Of the three painters only this one overrides the face and text colours by state. With
  // PressedContentShift at 0, these colours and the frame are what tell a hot or pressed button
  // from a normal one.
  TColor ButtonFaceColor(TkxButtonState AState = kxbsNormal) const override;
  // R less 3 on every side; R itself when that leaves nothing.
  TRect GetButtonContentBounds(TkxCanvas* ACanvas, const TRect& R) const override;
  // The margins take the button's place in its row because PaintEmptyButton shares separator
  // columns between neighbours: an inner side and an outer side need not take the same room.
  TRect GetButtonContentMargins(int ACount, int AIndex) const override;
  int ButtonContentOffset() const override { return 2; }
  // Nothing moves on a press, so the content rectangle stays the same in every state and a change
  // of state needs new colours but no new layout.
  int PressedContentShift() const override { return 0; }
  TColor ButtonTextColor(TkxButtonState AState = kxbsNormal) const override;
  // The argument is ignored: the glyph is drawn as for a normal button in every state, and only
  // the face, text and frame around it change.
  TkxButtonState ButtonGlyphState(TkxButtonState) const override { return kxbsNormal; }
  void PaintButtonBorder(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const override;
  // Neighbouring buttons share a separator column in the hot frame colour
  // instead of each drawing a frame.
  void PaintEmptyButton(TkxCanvas* ACanvas, const TRect& R, TColor ABorderColor, int AIndex,
                        int ACount, TkxButtonState AState) const override;
  void PaintButtonFrame(TkxCanvas* ACanvas, const TRect& R, bool AHighlighted,
                        bool ASelected) const override;
  // The other two painters leave this to the base class. Here hot faces and frames differ from
  // normal ones, so a control has to follow the mouse and repaint when it enters or leaves an
  // element.
  bool HotTrackEnabled() const override { return true; }

  void PaintExpandGlyph(TkxCanvas* ACanvas, const TRect& R, TColor AFillColor,
                        bool AExpanded) const override;
  int ExpandButtonSize() const override { return 11; }

  void PaintCheckFrame(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const override;

  // An empty AOnCustomDraw stands for no custom drawing, and AData matters only together with a
  // handler. As these are default arguments on a virtual method, they have to match those the base
  // class declares.
  void PaintFramedHeaderCell(TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect,
                             TkxBorders ANeighbours, TkxBorders ABorders, TkxButtonState AState,
                             const TkxTextAlignment& AAlignment, const AnsiString& AText,
                             TFont* AFont, TColor ATextColor, TColor ABkColor,
                             TkxCustomDrawEvent AOnCustomDraw = {},
                             void* AData = nullptr) const override;
  void PaintHeaderBorder(TkxCanvas* ACanvas, const TRect& R, TkxBorders ANeighbours,
                         TkxBorders ABorders) const override;
  void PaintSortMark(TkxCanvas* ACanvas, const TRect& R, bool AAscending) const override;
  // A cell does not draw the sides where another cell adjoins on the left or above.
  TkxBorders HeaderEdgeSet(TkxBorders ANeighbours) const override;
  int HeaderEdgeWidth() const override { return 1; }
  // Taller than wide, the reverse of the 8 by 7 of the other painters, so header layout must ask
  // for the size instead of assuming it.
  TSize SortMarkDimensions() const override { return TSize(7, 8); }

  // Left and top are left out. With a border width of 1, a cell of 50 by 20 gives up one column
  // and one row and keeps 49 by 19, not 48 by 18.
  TkxBorders FooterCellBorderSides() const override { return {bRight, bBottom}; }
  int FooterBorderWidth() const override { return 1; }
  int FooterCellBorderWidth() const override { return 1; }
  int FooterCellSpacing() const override { return 2; }
  void PaintFooterBorder(TkxCanvas* ACanvas, const TRect& R) const override;
  void PaintFooterCellBorder(TkxCanvas* ACanvas, const TRect& R) const override;

  TSize CloseButtonSize() const override { return TSize(16, 15); }
  void PaintFilterDropDownButton(TkxCanvas* ACanvas, const TRect& R, bool AActive,
                                 TkxButtonState AState) const override;

  void PaintTabFrame(TkxCanvas* ACanvas, const TRect& R, bool AVertical, TkxBorders ABorders,
                     int ASide) const override;
  void PaintTabArea(TkxCanvas* ACanvas, const TRect& R, bool AVertical,
                    TkxBorders ABorders) const override;
  int TabFrameWidth(bool AVertical) const override;

  void PaintScrollBarPart(TkxCanvas* ACanvas, bool AHorizontal, TkxButtonState AState,
                          TkxScrollBarPart APart, const TRect& R) const override;

  // The ultra-flat painter's own operations.
  // clBtnShadow for the normal state, clHighlight for every other.
  virtual TColor StateBorderColor(TkxButtonState AState) const;
  // These are system colour identifiers, not RGB values. They follow the user's colour scheme when
  // drawn, but have to be resolved before any arithmetic such as blending. Being virtual, they let
  // a derived painter change a colour without replacing the drawing that asks for it.
  virtual TColor FlatShadowColor() const { return clBtnShadow; }
  virtual TColor FlatTextBorderColor() const { return clBtnText; }
  // By default the same colour StateBorderColor gives for every state but normal. A derived
  // painter that changes one should look at the other, or hot frames and state borders would no
  // longer match.
  virtual TColor HotFrameColor() const { return clHighlight; }
};
KX_PAINTER_CLASS(TkxUltraFlatLookAndFeelPainter, TkxCustomLookAndFeelPainter)
