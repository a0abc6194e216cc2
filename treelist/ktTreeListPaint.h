// The tree list's painting: the colour and selection decisions of a row's
// parts, kept as pure functions over small records so that they can be
// checked without painting, and the primitive drawing routines the painters
// and the column-aware descendant share.
#pragma once

#include <windows.h>

#include "ktTreeList.h"

namespace kt {

// What decides whether a cell or another part of a row is selected.
struct TktSelectionFacts {
  bool rowSelected = false;
  bool newItemRowActive = false;
  bool multiSelect = false;
  bool rowSelect = false;
  bool invertSelect = false;
  bool nodeFocused = false;     // the row is the focused node's
  bool focusedColumn = false;   // the cell is in the focused column
  bool controlFocused = false;  // the control has the input focus
  bool hideSelection = false;
};

// A cell of a row: without MultiSelect and RowSelect only the focused cell is
// selected, with InvertSelect every cell of the focused row but that one.
bool ktIsCellSelected(const TktSelectionFacts& Facts);
// Gaps and previews of a row: selected only with RowSelect, InvertSelect or
// MultiSelect.
bool ktIsRowPartSelected(const TktSelectionFacts& Facts);

// Which colours a part gets, and where they come from (the painter picks the
// brush it made for that source).
enum TktPartColorSource : uint8_t { pcsNormal, pcsGroup, pcsHighlight, pcsHideSelection };

struct TktPartColorFacts {
  bool selected = false;
  bool controlFocused = false;
  bool hideSelection = false;
  bool dragOver = false;            // an outside drag is over the control
  bool nodeFocused = false;         // the part belongs to the focused node
  bool groupLook = false;           // Outlook style, and a parent or single-text row
  TColor fontColor = clWindowText;  // the column's font colour, or the control's
  TColor backColor = clWindow;      // the column's colour, or the control's
  TColor groupColor = clBtnFace;    // GroupNodeColor or the level's colour
  TColor groupTextColor = clNone;   // clNone: the font colour
  TColor highlightColor = clHighlight;
  TColor highlightTextColor = clHighlightText;
  TColor hideSelectionColor = clBtnFace;
  TColor hideSelectionTextColor = clBtnText;
};

struct TktPartColors {
  TColor text;
  TColor back;
  TktPartColorSource source;
};

TktPartColors ktPartColors(const TktPartColorFacts& Facts);

// The focus mark of a row or cell.
enum TktFocusMark : uint8_t { fmNone, fmFocusRect, fmInvertedFrame };

// HideFocusRectOption is the control's option (it hides the mark while the
// control has the focus); HideFocusRect the property (it hides the mark while
// the control does not).
TktFocusMark ktFocusMarkKind(bool ControlFocused, bool HideFocusRectOption, bool HideFocusRect,
                             bool DragOver);

// --- primitive drawing routines ------------------------------------------------------------

// The standard expand button: a 9 x 9 frame in the grey-text colour centred
// horizontally in Rect with its middle row at MidY, a 5 x 1 bar and, for Plus,
// a 1 x 5 bar in the window-text colour.
void DrawTreeButton(TCanvas* Canvas, const TRect& Rect, int MidY, bool Plus);
// A bitmap centred in Rect.
void DrawBitmapCentred(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap);
// The pre-built plus or minus button bitmap centred in Rect.
void DrawTreeButtonBitmap(TCanvas* Canvas, const TRect& Rect, bool Plus);
// An 8 x 7 triangle centred in Rect, apex up for Up and down otherwise.
void DrawSortMark(HDC DC, const TRect& Rect, bool Up);
// The system focus rectangle, visible on any background.
void DrawFocusRectangle(HDC DC, const TRect& Rect);
// A one-pixel inverted frame: the focus mark of an unfocused control.
void DrawInvertedFrame(HDC DC, const TRect& Rect);
// The text of a cell. The vertical offset is 2 with LowerText, else 1. A
// single-line cell on a background the device shows exactly takes one
// ExtTextOut (filling the cell with the current background colour, the 2-pixel
// margins with Brush); a TextOnly pass paints only the glyph cells, in the
// current colours, over the first Length characters. Other cells are filled
// with Brush and the text wrapped or ellipsed by DrawText, through Buffer when
// UseBuffer.
void DrawCellText(HDC DC, const TRect& Rect, HBRUSH Brush, bool TextOnly, bool LowerText,
                  bool UseBuffer, TAlignment Alignment, bool EndEllipsis, bool MultiLine,
                  int Length, const AnsiString& Text, TBitmap* Buffer, TColor BackgroundColour);
// A row's preview: Rect filled with Brush, the text word-wrapped with an end
// ellipsis in Colour and Font, Indent further right and one pixel inside;
// through Buffer when UseBuffer.
void DrawPreviewText(HDC DC, const TRect& Rect, HBRUSH Brush, int Indent, const AnsiString& Text,
                     TColor Colour, HFONT Font, bool UseBuffer, TBitmap* Buffer);
// Draws one of the 12 x 12 expand-button bitmaps into Bitmap.
void DrawButtonBitmap(TBitmap* Bitmap, bool Plus);

// Rect filled with Brush; nothing for an empty rectangle.
void ktFillRect(HDC DC, const TRect& Rect, HBRUSH Brush);
// Limits drawing to a rectangle and gives back the clipping it found, without
// touching the objects selected into the device context.
class TktClipGuard {
 public:
  TktClipGuard(HDC DC, const TRect& Rect);
  ~TktClipGuard();
  TktClipGuard(const TktClipGuard&) = delete;
  TktClipGuard& operator=(const TktClipGuard&) = delete;

 private:
  HDC dc_;
  HRGN saved_;
  bool hadClip_;
};
// Image Index of the list centred in Rect; nothing without a list or for an
// index out of range.
void DrawImageCentred(TCanvas* Canvas, const TRect& Rect, TCustomImageList* Images, int Index);
// The flat look's expand button: an 11 x 11 box centred in Rect with a soft
// edge shifted by one pixel, a window-frame frame, a 5 x 1 bar and, for Plus,
// a 1 x 5 bar.
void DrawFlatTreeButton(HDC DC, const TRect& Rect, bool Plus);
// The frame and background of a header-like cell in Brush. EdgeKind 0 is a
// cell on its own; in a band row 1 is the last cell, 2 the first, 3 one in
// between. Rect shrinks to the inner area.
void DrawHeaderEdge(HDC DC, TRect& Rect, HBRUSH Brush, TktLookAndFeel LookAndFeel, int EdgeKind,
                    bool Pressed);
// DrawHeaderEdge, then a pressed cell of a flat look inverted.
void DrawHeaderEdgeInverted(HDC DC, TRect& Rect, HBRUSH Brush, TktLookAndFeel LookAndFeel,
                            int EdgeKind, bool Pressed);
// Flags of a column header's drop-down button state.
inline constexpr int ktHeaderButtonShown = 1;
inline constexpr int ktHeaderButtonHot = 2;
inline constexpr int ktHeaderButtonPressed = 4;
// The drop-down button of a column header in State.
void DrawDropDownButton(HDC DC, const TRect& Rect, int State);
// A whole band or column header, drawn into Buffer and copied to the part of
// Rect inside Clip. The DC's font and text colour draw the text.
void DrawHeaderCell(HDC DC, const TRect& Rect, const TRect& Clip, int DropDownState,
                    TktLookAndFeel LookAndFeel, int EdgeKind, TBitmap* Glyph,
                    TktTreeListColumnSort SortMark, TAlignment Alignment, bool MultiLine,
                    bool Pressed, const AnsiString& Text, TBitmap* Buffer, HBRUSH Brush);
// An indicator cell; Kind 1 to 5 shows indicator image Kind - 1.
void DrawIndicatorCell(HDC DC, const TRect& Rect, const TRect& Clip, TktLookAndFeel LookAndFeel,
                       int Kind, TCustomImageList* Images, TBitmap* Buffer, HBRUSH Brush);
// The bottom panel's cross button: pressed (Flag2) on the window frame
// colour, hot (Flag1) on the window colour, else on the button face.
void DrawBottomButton(HDC DC, const TRect& Rect, bool Flag1, bool Flag2);
// The search colour of a part: Colour itself, or the inverse of Base for clNone.
TColor ktSearchColor(TColor Colour, TColor Base);
// Overdraws the first Length characters of a cell's text in the search
// colours and frames the cell one pixel inside with the focus rectangle,
// which reaches one pixel further at the sides given by WidenLeft and
// WidenRight.
void DrawSearchMatch(HDC DC, const TRect& Rect, const AnsiString& Text, int Length,
                     TAlignment Alignment, bool LowerText, TColor BackColor, TColor TextColor,
                     bool WidenLeft, bool WidenRight);

}  // namespace kt
