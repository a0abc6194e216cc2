// Look-and-feel painters: every element the control family draws in more
// than one style, and every size and default colour that differs between
// styles, is asked of a painter. A painter is a class, never an object: its
// operations are class-level virtual operations of its metaclass, a look and
// feel hands out the class reference, and a style's painter overrides what
// it draws differently. TkxCustomLookAndFeelPainter gives the base behaviour.
//
// The unit also keeps what all painters share: the header glyph images, the
// two page patterns of scroll bar tracks and the radio button images, which
// a system colour change throws away so that they are drawn anew.
#pragma once

#include <windows.h>

#include "Alignment.h"
#include "Graphics.h"
#include "ImgList.h"
#include "StartupTable.h"
#include "kxClasses.h"
#include "kxGraphics.h"

enum TkxButtonState { kxbsDefault, kxbsNormal, kxbsHot, kxbsPressed, kxbsDisabled };

// What PainterKind answers; the first three are the look-and-feel kinds.
enum TkxPainterKind { pkFlat, pkStandard, pkUltraFlat, pkNative };

enum TkxArrowDirection { adUp, adDown, adLeft, adRight };

// The parts of a scroll bar.
enum TkxScrollBarPart { sbpNone, sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown };

// How the text operations place their text.
struct TkxTextAlignment {
  TAlignment Horz = taLeftJustify;
  TkxAlignmentVert Vert = vaTop;
  bool MultiLine = false;
  bool ShowEndEllipsis = false;
};

// The text flags of TkxCanvas::DrawText for an alignment: single line unless
// multi-line, which breaks words instead.
int TextAlignmentFlags(const TkxTextAlignment& AAlignment);

// A custom-draw callback of the text operations, with the data its caller
// passed; true when it has drawn the background itself.
using TkxCustomDrawEvent = TEvent<bool(TkxCanvas* ACanvas, void* AData)>;

// ---------------------------------------------------------------------------
// Shared drawing routines

// The three points of an arrow triangle in R. Square geometry first makes R
// square about its centre; full-rectangle geometry takes R whole.
struct TkxArrowPoints {
  TPoint P[3];
};
TkxArrowPoints CalcArrowPoints(const TRect& R, TkxArrowDirection ADirection, bool ASquare);
// The triangle as a polygon whose brush and pen are both AColor.
void DrawArrowTriangle(TkxCanvas* ACanvas, const TRect& R, TkxArrowDirection ADirection,
                       TColor AColor, bool ASquare);
// The plus sign of a collapsed expand button, the minus sign of an expanded one.
void DrawExpandSign(TkxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor);
// Two chevrons, each two pixels thick, pointing up when expanded.
void DrawDoubleChevron(TkxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor);
// The check mark filling R (a check box less its border), three pixels thick.
void DrawCheckMark(TkxCanvas* ACanvas, const TRect& R, TColor AColor);
// Header glyph AIndex (1..5) centred in R; any other index draws nothing.
void DrawHeaderGlyph(TkxCanvas* ACanvas, const TRect& R, int AIndex);

// ---------------------------------------------------------------------------
// The painter interface

class TkxCustomLookAndFeelPainterMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;

  // Identity
  virtual TkxPainterKind PainterKind() const { return pkStandard; }

  // Basic drawing and footer geometry
  virtual void PaintDownArrow(TkxCanvas* ACanvas, const TRect& R, TColor AColor) const;
  // Fills R with ABkColor unless AOnCustomDraw answers true, then writes the
  // text, transparently, in ATextRect.
  virtual void PaintTextContent(TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect,
                                TColor ABkColor, TColor ATextColor, TFont* AFont,
                                const AnsiString& AText, const TkxTextAlignment& AAlignment,
                                TkxCustomDrawEvent AOnCustomDraw = {}, void* AData = nullptr) const;
  virtual TRect GetFooterCellContentBounds(const TRect& R) const;
  virtual TRect GetFooterCellTextBounds(const TRect& R) const;

  // Default colours
  virtual TColor ContentColor() const { return clWindow; }
  virtual TColor ContentTextColor() const { return clWindowText; }
  virtual TColor FilterBoxColor() const { return clBtnShadow; }
  virtual TColor FilterBoxTextColor() const { return clBtnHighlight; }
  virtual TColor DetailFrameColor() const { return clBtnText; }
  virtual TColor FooterColor() const { return clBtnFace; }
  virtual TColor FooterTextColor() const { return clBtnText; }
  virtual TColor GridLineColor() const { return clBtnShadow; }
  virtual TColor GroupColor() const { return clBtnFace; }
  virtual TColor GroupTextColor() const { return clBtnText; }
  virtual TColor GroupByBoxColor() const { return clBtnShadow; }
  virtual TColor GroupByBoxTextColor() const { return clBtnFace; }
  virtual TColor HeaderColor() const { return clBtnFace; }
  virtual TColor HeaderTextColor() const { return clBtnText; }
  virtual TColor BandBackgroundColor() const { return clBtnShadow; }
  virtual TColor BandBackgroundTextColor() const { return clBtnFace; }
  virtual TColor InactiveColor() const { return clBtnFace; }
  virtual TColor InactiveTextColor() const { return clBtnText; }
  virtual TColor PreviewTextColor() const { return clBlue; }
  virtual TColor RowSeparatorColor() const { return GridLineColor(); }
  virtual TColor SelectionColor() const { return clHighlight; }
  virtual TColor SelectionTextColor() const { return clHighlightText; }
  virtual TColor CardSeparatorColor() const { return clBtnFace; }
  virtual TColor TabColor() const { return clBtnFace; }
  virtual TColor TabTextColor() const { return clBtnText; }
  virtual TColor TabsBackgroundColor() const { return clBtnFace; }

  // Arrows and buttons
  virtual void PaintArrowButton(TkxCanvas* ACanvas, const TRect& R, bool APaintFace,
                                TkxArrowDirection ADirection, TkxButtonState AState) const;
  // The same in every painter: the editors' drop-down arrows call it directly.
  virtual void PaintArrow(TkxCanvas* ACanvas, const TRect& R, TColor AColor,
                          TkxArrowDirection ADirection) const;
  virtual void PaintButtonFace(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const;
  virtual void PaintButtonArrow(TkxCanvas* ACanvas, const TRect& R, TkxArrowDirection ADirection,
                                TkxButtonState AState) const;
  // The width of a control's border.
  virtual int BorderWidth() const { return 0; }
  virtual void PaintBorder(TkxCanvas* ACanvas, const TRect& R) const;
  virtual int ButtonBorderWidth(TkxButtonState AState = kxbsNormal) const;
  virtual TColor ButtonFaceColor(TkxButtonState AState = kxbsNormal) const;
  // R less a margin of 4; R itself when that leaves nothing.
  virtual TRect GetButtonContentBounds(TkxCanvas* ACanvas, const TRect& R) const;
  // The margins (as a rectangle of widths) of button AIndex of ACount side by side.
  virtual TRect GetButtonContentMargins(int ACount, int AIndex) const;
  virtual int ButtonContentOffset() const { return 0; }
  // How far pressed content moves right and down.
  virtual int PressedContentShift() const { return 0; }
  virtual TColor ButtonTextColor(TkxButtonState AState = kxbsNormal) const;
  // The state a button's glyph is drawn in.
  virtual TkxButtonState ButtonGlyphState(TkxButtonState AState) const { return AState; }
  // Border, face and caption; clDefault colours are the painter's for AState.
  virtual void PaintButton(TkxCanvas* ACanvas, const TRect& R, TColor ATextColor, TColor AFaceColor,
                           bool ABorder, TkxButtonState AState,
                           const AnsiString& ACaption = "") const;
  // A button of a row of ACount buttons inside an editor; the border colour,
  // index and count serve styles that join neighbouring buttons.
  virtual void PaintEmptyButton(TkxCanvas* ACanvas, const TRect& R, TColor ABorderColor, int AIndex,
                                int ACount, TkxButtonState AState) const;
  virtual void PaintButtonBorder(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const;
  // The frame around a group of buttons: hot when AHighlighted, selected when ASelected.
  virtual void PaintButtonFrame(TkxCanvas* ACanvas, const TRect& R, bool AHighlighted,
                                bool ASelected) const;

  // Expand buttons
  virtual void PaintExpandGlyph(TkxCanvas* ACanvas, const TRect& R, TColor AFillColor,
                                bool AExpanded) const;
  virtual void PaintGroupExpandButton(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState,
                                      bool AExpanded) const;
  // A frame in AFrameColor, the inside in AFillColor (clDefault: left as it
  // is), then the plus or minus sign.
  virtual void PaintExpandButton(TkxCanvas* ACanvas, const TRect& R, TColor AFillColor,
                                 TColor AFrameColor, bool AExpanded) const;
  virtual int ExpandButtonSize() const { return 0; }
  virtual int GroupExpandButtonSize() const { return 15; }
  // Whether elements follow the mouse with a hot state.
  virtual bool HotTrackEnabled() const { return false; }
  virtual bool IsPointInGroupExpandButton(const TRect& R, const TPoint& P) const;
  virtual int SmallExpandButtonSize() const { return 9; }

  // Check boxes and radio buttons
  virtual int CheckBorderWidth() const { return 2; }
  virtual TColor CheckBoxFillColor(TkxButtonState AState) const;
  // Fills R and, when checked, draws the check mark in AMarkColor.
  virtual void PaintCheckGlyph(TkxCanvas* ACanvas, const TRect& R, TColor AMarkColor, bool AChecked,
                               TkxButtonState AState) const;
  virtual void PaintCheckFrame(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const;
  virtual void PaintCheckBox(TkxCanvas* ACanvas, const TRect& R, bool AChecked,
                             TkxButtonState AState) const;
  // A radio button image of this painter's kind at (ALeft, ATop): masked
  // onto the canvas when ABkColor is clDefault, else on ABkColor. An
  // ultra-flat ring is highlighted when AHighlighted, or, unless disabled,
  // when AHighlightedWhenEnabled.
  virtual void PaintRadioButton(TkxCanvas* ACanvas, int ALeft, int ATop, TColor ABkColor,
                                bool AChecked, TkxButtonState AState, bool AHighlighted = false,
                                bool AHighlightedWhenEnabled = false) const;

  // Header cells. ANeighbours says on which sides other cells adjoin,
  // ABorders which sides have a border.
  virtual void PaintHeaderCell(TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect,
                               TkxBorders ANeighbours, TkxBorders ABorders, TkxButtonState AState,
                               const TkxTextAlignment& AAlignment, const AnsiString& AText,
                               TFont* AFont, TColor ATextColor, TColor ABkColor,
                               TkxCustomDrawEvent AOnCustomDraw = {}, void* AData = nullptr) const;
  virtual void PaintFramedHeaderCell(TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect,
                                     TkxBorders ANeighbours, TkxBorders ABorders,
                                     TkxButtonState AState, const TkxTextAlignment& AAlignment,
                                     const AnsiString& AText, TFont* AFont, TColor ATextColor,
                                     TColor ABkColor, TkxCustomDrawEvent AOnCustomDraw = {},
                                     void* AData = nullptr) const;
  virtual void PaintHeaderBorder(TkxCanvas* ACanvas, const TRect& R, TkxBorders ANeighbours,
                                 TkxBorders ABorders) const;
  virtual void PaintHeaderPressedOverlay(TkxCanvas* ACanvas, const TRect& R) const;
  virtual void PaintSortMark(TkxCanvas* ACanvas, const TRect& R, bool AAscending) const;
  // The sides of a header cell the painter draws an edge on.
  virtual TkxBorders HeaderEdgeSet(TkxBorders ANeighbours) const;
  virtual int HeaderEdgeWidth() const { return 0; }
  // R with every side in ABorders moved inward by HeaderEdgeWidth.
  virtual TRect GetHeaderTextBounds(const TRect& R, TkxBorders ABorders) const;
  // Whether a grid draws header cells before the header panel's background.
  virtual bool HeaderDrawItemsFirst() const { return true; }
  virtual int CalcHeaderHeight(int AFontHeight) const;
  virtual int CalcHeaderWidth(TkxCanvas* ACanvas, TkxBorders ABorders, TFont* AFont,
                              const AnsiString& AText) const;
  virtual bool IsHeaderHotTrack() const { return false; }
  virtual TSize SortMarkAreaSize() const;
  virtual TSize SortMarkDimensions() const { return TSize(0, 0); }

  // Footer
  // The border, then the content bounds filled and the text bounds written.
  virtual void PaintFooterCell(TkxCanvas* ACanvas, const TRect& R,
                               const TkxTextAlignment& AAlignment, const AnsiString& AText,
                               TFont* AFont, TColor ATextColor, TColor ABkColor,
                               TkxCustomDrawEvent AOnCustomDraw = {}, void* AData = nullptr) const;
  virtual TkxBorders FooterCellBorderSides() const { return kxAllBorders; }
  virtual int FooterBorderWidth() const { return 0; }
  virtual int FooterCellBorderWidth() const { return 0; }
  virtual int FooterCellSpacing() const { return 0; }
  virtual bool FooterDrawItemsFirst() const { return true; }
  virtual TColor FooterLineColor() const { return clBtnShadow; }
  virtual int FooterSeparatorWidth() const { return 1; }
  virtual void PaintFooterBorder(TkxCanvas* ACanvas, const TRect& R) const;
  virtual void PaintFooterCellBorder(TkxCanvas* ACanvas, const TRect& R) const;
  virtual void PaintFooterSeparator(TkxCanvas* ACanvas, const TRect& R) const;

  // Small buttons of the grid and panels
  virtual void PaintFilterActivateButton(TkxCanvas* ACanvas, const TRect& R, bool AChecked,
                                         TkxButtonState AState) const;
  virtual void PaintCloseButton(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const;
  virtual void PaintFilterDropDownButton(TkxCanvas* ACanvas, const TRect& R, bool AActive,
                                         TkxButtonState AState) const;
  virtual TSize CheckBoxSize() const { return TSize(13, 13); }
  virtual TSize CloseButtonSize() const { return TSize(16, 14); }
  // A height of 0 means the height of the cell it sits in.
  virtual TSize FilterDropDownButtonSize() const { return TSize(15, 0); }
  // The frame style of the grid's filter popup window.
  virtual int FilterPopupFrameStyle() const { return 1; }

  // Tabs (level tabs of the grid). ASide counts left, top, right, bottom.
  virtual void PaintTab(TkxCanvas* ACanvas, const TRect& R, const AnsiString& AText, TFont* AFont,
                        TColor ATextColor, bool AVertical, TkxBorders ABorders,
                        TkxButtonState AState) const;
  virtual void PaintTabFrame(TkxCanvas* ACanvas, const TRect& R, bool AVertical,
                             TkxBorders ABorders, int ASide) const;
  virtual void PaintTabArea(TkxCanvas* ACanvas, const TRect& R, bool AVertical,
                            TkxBorders ABorders) const;
  // Not 0 when the painter draws whole tabs itself.
  virtual int TabFrameOffset(bool AVertical) const;
  // Not 0 when tabs follow the hot state.
  virtual int TabAreaOffset(bool AVertical) const;
  virtual int TabFrameWidth(bool AVertical) const;

  // Grid indicator and the rest
  // A header cell with neighbours above and below, then glyph AGlyphIndex
  // (1..5; 0: none) centred. The cell is filled with ABkColor (clDefault:
  // HeaderColor) unless AOnCustomDraw answers that it drew the background.
  virtual void PaintHeaderGlyphButton(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState,
                                      int AGlyphIndex, TColor ABkColor = clDefault,
                                      TkxCustomDrawEvent AOnCustomDraw = {},
                                      void* AData = nullptr) const;
  virtual void PaintFramedHeaderGlyphButton(TkxCanvas* ACanvas, const TRect& R,
                                            TkxButtonState AState, int AGlyphIndex) const;
  virtual bool IndicatorDrawItemsFirst() const { return true; }
  virtual void PaintScrollBarPart(TkxCanvas* ACanvas, bool AHorizontal, TkxButtonState AState,
                                  TkxScrollBarPart APart, const TRect& R) const;
  virtual void PaintBorderRect(TkxCanvas* ACanvas, const TRect& R) const;

  // The outline triangle of a sort mark of SortMarkDimensions, its right
  // edge in AColor1 and its left edge in AColor2; the base line takes
  // AColor1 when ascending, AColor2 when descending. The styles' PaintSortMark.
  void DrawSortMark(TkxCanvas* ACanvas, const TRect& R, bool AAscending, TColor AColor1,
                    TColor AColor2) const;
  // The cross of a close button, the size of CloseButtonSize, in ButtonTextColor.
  void DrawCloseCross(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState) const;
};
using TkxCustomLookAndFeelPainterClass = const TkxCustomLookAndFeelPainterMeta*;

// Painters have no instances: only their class references are used.
class TkxCustomLookAndFeelPainter : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomLookAndFeelPainter, TObject, TkxCustomLookAndFeelPainterMeta)
 public:
  TkxCustomLookAndFeelPainter() = delete;
};

// Declares a painter class whose operations are those of its metaclass Cls##Meta.
#define KX_PAINTER_CLASS(Cls, Parent)     \
  class Cls : public Parent {             \
    KL_CLASS_META(Cls, Parent, Cls##Meta) \
   public:                                \
    Cls() = delete;                       \
  };

// ---------------------------------------------------------------------------
// Shared resources

// The header glyphs "KX_ARROWBITMAP", "KX_EDITBITMAP", "KX_INSERTBITMAP",
// "KX_MULTIDOTBITMAP" and "KX_MULTIARROWBITMAP"; nil before start-up.
TCustomImageList* HeaderGlyphImageList();
// The 8 x 8 patterns scroll bar tracks are tiled with, made when first asked for.
TBitmap* PagePattern(bool APressed);
// Repaints both page patterns in the present system colours.
void RebuildPagePatterns();

class TkxRadioButtonImageList;
// The radio button images, made when first asked for.
TkxRadioButtonImageList* RadioButtonImageList();

// Start-up, after the theme units': the header glyphs, the page patterns
// and the primary palette notifier that throws the radio images away on a
// system colour change. Shut-down frees them and the radio images.
void InitializeLookAndFeelPainters();
void FinalizeLookAndFeelPainters();
inline constexpr TUnitEntry kxLookAndFeelPaintersUnit{
    "kxLookAndFeelPainters", InitializeLookAndFeelPainters, FinalizeLookAndFeelPainters};
