// The themed painter: draws through the visual-theme service, one theme
// class per operation, and whenever that class cannot be opened draws and
// answers exactly as the standard painter does.
#pragma once

#include "kxStandardPainters.h"
#include "kxThemeManager.h"

// The push-button theme state of a button state: default 5, normal 1, hot
// 2, pressed 3, disabled 4.
int ButtonStateToThemeState(TkxButtonState AState);

// A painter is a meta class here: the operations are const virtuals on it and no fields are
// declared, so a caller picks a look by choosing a class, and nothing is remembered between calls.
// An operation that is not overridden keeps the standard painter's behaviour. The answers written
// inline below are constants and stay the same whether or not a theme class can be opened.
class TkxWinXPLookAndFeelPainterMeta : public TkxStandardLookAndFeelPainterMeta {
 public:
  using TkxStandardLookAndFeelPainterMeta::TkxStandardLookAndFeelPainterMeta;

  TkxPainterKind PainterKind() const override { return pkNative; }

  // Must agree with what PaintBorder draws: a caller that insets its content by this width would
  // otherwise paint over the border or leave a gap.
  int BorderWidth() const override;
  void PaintBorder(TkxCanvas* ACanvas, const TRect& R) const override;

  // Buttons
  int ButtonBorderWidth(TkxButtonState AState = kxbsNormal) const override;
  // C++ takes a default argument from the static type of the expression, not from the override
  // that runs. Keep the default equal to the ancestor's, or the same call would pass different
  // states through the two types.
  TColor ButtonFaceColor(TkxButtonState AState = kxbsNormal) const override;
  TRect GetButtonContentBounds(TkxCanvas* ACanvas, const TRect& R) const override;
  TRect GetButtonContentMargins(int ACount, int AIndex) const override;
  int ButtonContentOffset() const override { return 2; }
  // Zero keeps the content in place while the button is down, so the pressed look has to come from
  // the face.
  int PressedContentShift() const override { return 0; }
  TColor ButtonTextColor(TkxButtonState AState = kxbsNormal) const override;
  void PaintButtonFace(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const override;
  void PaintButton(TkxCanvas* ACanvas, const TRect& R, TColor ATextColor, TColor AFaceColor,
                   bool ABorder, TkxButtonState AState,
                   const AnsiString& ACaption = "") const override;
  void PaintArrowButton(TkxCanvas* ACanvas, const TRect& R, bool APaintFace,
                        TkxArrowDirection ADirection, TkxButtonState AState) const override;
  bool HotTrackEnabled() const override { return true; }

  // Expand buttons
  void PaintExpandGlyph(TkxCanvas* ACanvas, const TRect& R, TColor AFillColor,
                        bool AExpanded) const override;
  // Takes a button state, so the button can look hot or pressed; PaintExpandButton gets only
  // colours and the expanded flag.
  void PaintGroupExpandButton(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState,
                              bool AExpanded) const override;
  void PaintExpandButton(TkxCanvas* ACanvas, const TRect& R, TColor AFillColor, TColor AFrameColor,
                         bool AExpanded) const override;
  // The size queries get no canvas, so an implementation that needs a device context must obtain
  // one itself.
  int ExpandButtonSize() const override;
  int GroupExpandButtonSize() const override;
  // P and R must be in the same coordinates, and R should be the rectangle given to
  // PaintGroupExpandButton, so that the hit area matches the drawing.
  bool IsPointInGroupExpandButton(const TRect& R, const TPoint& P) const override;
  int SmallExpandButtonSize() const override;

  // Check boxes and radio buttons
  int CheckBorderWidth() const override;
  // The frame is not told whether the box is checked; only PaintCheckGlyph receives AChecked.
  void PaintCheckFrame(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const override;
  void PaintCheckGlyph(TkxCanvas* ACanvas, const TRect& R, TColor AMarkColor, bool AChecked,
                       TkxButtonState AState) const override;
  // Takes a corner instead of a rectangle, so the size of the button is the painter's choice and
  // not the caller's.
  void PaintRadioButton(TkxCanvas* ACanvas, int ALeft, int ATop, TColor ABkColor, bool AChecked,
                        TkxButtonState AState, bool AHighlighted = false,
                        bool AHighlightedWhenEnabled = false) const override;
  TSize CheckBoxSize() const override;

  // Header cells
  void PaintHeaderCell(TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect,
                       TkxBorders ANeighbours, TkxBorders ABorders, TkxButtonState AState,
                       const TkxTextAlignment& AAlignment, const AnsiString& AText, TFont* AFont,
                       TColor ATextColor, TColor ABkColor, TkxCustomDrawEvent AOnCustomDraw = {},
                       void* AData = nullptr) const override;
  // Deliberately empty: without this override the inherited overlay would run on top of the header
  // cell.
  void PaintHeaderPressedOverlay(TkxCanvas*, const TRect&) const override {}
  void PaintSortMark(TkxCanvas* ACanvas, const TRect& R, bool AAscending) const override;
  int HeaderEdgeWidth() const override;
  bool HeaderDrawItemsFirst() const override { return false; }
  bool IsHeaderHotTrack() const override { return true; }
  // 7 wide and 8 high, fixed, with no theme lookup.
  TSize SortMarkDimensions() const override { return TSize(7, 8); }
  void PaintHeaderGlyphButton(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState,
                              int AGlyphIndex, TColor ABkColor = clDefault,
                              TkxCustomDrawEvent AOnCustomDraw = {},
                              void* AData = nullptr) const override;

  // Footer
  void PaintFooterCell(TkxCanvas* ACanvas, const TRect& R, const TkxTextAlignment& AAlignment,
                       const AnsiString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                       TkxCustomDrawEvent AOnCustomDraw = {}, void* AData = nullptr) const override;
  int FooterCellBorderWidth() const override;
  bool FooterDrawItemsFirst() const override { return false; }
  void PaintFooterBorder(TkxCanvas* ACanvas, const TRect& R) const override;

  // Small buttons
  void PaintCloseButton(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const override;
  TSize CloseButtonSize() const override;
  void PaintFilterDropDownButton(TkxCanvas* ACanvas, const TRect& R, bool AActive,
                                 TkxButtonState AState) const override;

  // Tabs
  void PaintTab(TkxCanvas* ACanvas, const TRect& R, const AnsiString& AText, TFont* AFont,
                TColor ATextColor, bool AVertical, TkxBorders ABorders,
                TkxButtonState AState) const override;
  void PaintTabFrame(TkxCanvas* ACanvas, const TRect& R, bool AVertical, TkxBorders ABorders,
                     int ASide) const override;
  void PaintTabArea(TkxCanvas* ACanvas, const TRect& R, bool AVertical,
                    TkxBorders ABorders) const override;
  int TabFrameOffset(bool AVertical) const override;
  int TabAreaOffset(bool AVertical) const override;

  // Draws one part per call, so a caller builds a scroll bar from several calls, each with its own
  // state and rectangle.
  void PaintScrollBarPart(TkxCanvas* ACanvas, bool AHorizontal, TkxButtonState AState,
                          TkxScrollBarPart APart, const TRect& R) const override;

  // The themed painter's own operation: AText in AFont and ATextColor,
  // written by the theme for APart in AState with the alignment's flags.
  virtual void PaintThemedText(TkxCanvas* ACanvas, HTHEME ATheme, TColor ATextColor, TFont* AFont,
                               const AnsiString& AText, const TkxTextAlignment& AAlignment,
                               const TRect& R, int APart, int AState) const;
  // The theme's text flags of an alignment (no prefix processing, edit
  // control line breaking always).
  static DWORD ThemedTextFlags(const TkxTextAlignment& AAlignment);
};
// The two names are those of the meta class and its ancestor without the Meta suffix; a change of
// ancestor has to be made in both places.
KX_PAINTER_CLASS(TkxWinXPLookAndFeelPainter, TkxStandardLookAndFeelPainter)
