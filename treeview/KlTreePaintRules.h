// The decisions of the row painter, kept apart from the drawing: the row's
// colours, each cell's fill, where texts and the focus rectangle go, where
// the long divider lines run and what the end of a bracket repaints. Each is
// a function of a small record, so the rules are checked without painting.
#pragma once

#include <vector>

#include "Graphics.h"
#include "KlHeader.h"
#include "Types.h"

enum TDragTargetDraw {
  ColorFrame,
  ColorRect,
  SelColorRect,
  dtdNone,
  dtdUpColorLine,
  dtdDownColorLine,
  dtdUpSelColorLine,
  dtdDownSelColorLine
};

// The selection colours of the tree and whether its selection is active.
struct TKlSelectionColors {
  bool Active = true;  // the view is its form's active control, or HideSelection is off
  TColor FocusedBk = clHighlight, FocusedText = clHighlightText;
  TColor HideBk = clBtnFace, HideText = clBtnShadow;
  TColor Bk() const { return Active ? FocusedBk : HideBk; }
  TColor Text() const { return Active ? FocusedText : HideText; }
};

// The drop-target state of a row.
struct TKlDropLook {
  bool Target = false;  // the row's item is the drop target
  TDragTargetDraw Mode = SelColorRect;
  bool Accepted = false;  // the last drag-over was accepted
  TColor AcceptColor = clGreen, DenyColor = clRed;
  TColor MarkColor() const { return Accepted ? AcceptColor : DenyColor; }
  // The cell is coloured as a drop target (ColorRect or SelColorRect).
  bool Colours() const { return Target && (Mode == ColorRect || Mode == SelColorRect); }
  TColor Bk() const { return Mode == ColorRect ? MarkColor() : clHighlight; }
  TColor Text() const { return Mode == ColorRect ? clBtnText : clHighlightText; }
};

struct TKlRowColorInput {
  bool OwnColors = false;  // ParentColors off and UseBkColor on
  TColor RowBkColor = clWindow;
  bool Selected = false;
  bool ShowsSelection = true;  // BarStyle off and no item border
  bool RowSelect = true;
  TKlSelectionColors Selection;
  bool Striped = false;
  int VisibleIndex = 0;  // position in the rows + TopIndex
  TColor StripedEven = clBtnHighlight, StripedOdd = clBtnShadow;
  TKlDropLook Drop;
  TColor Brush = clWindow;     // the canvas brush before the row
  TColor Font = clWindowText;  // the canvas font colour before the row
  TColor TextColor = clWindowText;
};

struct TKlRowColors {
  TColor Brush = clWindow, Font = clWindowText;
  TColor CurRowBkColor = clWindow, CurRowTextColor = clWindowText;
  bool RowColorSet = false, OwnRowColor = false;
};

TKlRowColors KlRowColors(const TKlRowColorInput& In);

// What a cell fills its background with.
struct TKlCellFillInput {
  bool HasStyle = false;
  bool InheritProps = false;
  TColor CellColor = clWindow;
  bool UseTextBackColor = false;
  bool RowColorSet = false;
  TColor CurRowBkColor = clWindow;
  bool ShowsSelection = false;  // selected, shows selection and in the selection's column
  TKlSelectionColors Selection;
  bool DropColours = false;  // drop-target colours in the selection's column
  TKlDropLook Drop;
  bool MainColumn = false;  // the main column's rule: no transparency from the style
};

struct TKlCellFill {
  bool Fill = false, Transparent = false;
  TColor Brush = clWindow;
};

TKlCellFill KlCellFill(const TKlCellFillInput& In);

// The text rectangle of a column cell: T starts as the cell less one pixel on
// each side (and the divider); W is the measured width + 2.
TRect KlColumnTextRect(const TRect& T, kl::TKlSAlignment Alignment, int ItemIndent, int W);
// Alignment as drawn: mirrored with right-aligned text.
kl::TKlSAlignment KlDrawnAlignment(kl::TKlSAlignment Alignment, bool RightAlignedText);
// The text rectangle of the main cell from the cell's left and right after
// the parts before the text; W is the measured width.
TRect KlMainTextRect(int Left, int Right, int Top, int Bottom, int W, bool RightAlignedTree);

// The horizontal extent of the focus rectangle.
struct TKlFocusRectInput {
  bool RowSelect = true;
  bool SelectSection = false;  // SelectColumn not -1, columns shown and its section exists
  int SelectLeft = 0, SelectWidth = 0;
  bool VerticalLines = false;
  int TextLeft = 0, TextRight = 0;  // absolute x recorded on the item
  int LeftPosition = 0, MainL = 0;  // MainL: -LeftPosition for a locked main section
  bool ShowColumns = false;
  bool Locked = false;  // the header has a locked section
  int SectionsWidth = 0;
  int VL = 0;
  bool Bar = false;  // BarStyle or an item border
  int RLeft = 0, RRight = 0, RTop = 0, RBottom = 0;
};

TRect KlFocusRect(const TKlFocusRectInput& In);

// The x of each long vertical divider below the rows: one per visible
// section of positive width, at its right edge - 1 (less LeftPosition unless
// it is the locked section); none for a section hidden under the locked one.
struct TKlSectionSpan {
  int Right = 0, Width = 0;
  bool Visible = true, Locked = false;
};
std::vector<int> KlLongDividerXs(const std::vector<TKlSectionSpan>& Sections, int LeftPosition,
                                 int LockedWidth);

// What the end of a bracket invalidates.
enum TKlRedrawChoice { krcNothing, krcAll, krcRows };
TKlRedrawChoice KlRedrawChoice(bool RepaintAll, bool RepaintRows, bool VerticalLines,
                               bool ShowColumns);
