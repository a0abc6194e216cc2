// Drawing primitives the editors share: arrows, the border offset of a
// painted border style, the hot-track text colour and marker characters.
#pragma once

#include <windows.h>

#include <string>

#include "Graphics.h"
#include "StartupTable.h"
#include "Types.h"
#include "kxEditStyles.h"
#include "kxLookAndFeelPainters.h"

class TBitmap;
class TCustomImageList;
class TkxCanvas;
class TkxCustomEditViewData;
class TkxCustomEditViewInfo;
class TkxEditButtonViewInfo;
class TkxLookAndFeel;
struct TkxEditSizeProperties;

// The border width a painted border style takes on every side.
int GetEditBorderOffset(TkxEditBorderStyle APaintedBorderStyle);

// The arrow fitting into ASize: cx is the base across the arrow's axis and cy
// its depth along it for up and down arrows; left and right exchange them.
TSize CalculateArrowSize(const TSize& ASize, TkxArrowDirection ADirection);

// One arrow (or two one after the other along the axis when ADouble) of
// ASize lines, from a one-pixel apex to a base of 2 * ASize - 1 pixels,
// centred in ARect and moved one pixel right and down when APressed.
void DrawArrow(TkxCanvas* ACanvas, int ASize, const TRect& ARect, TColor AColor, bool APressed,
               bool ADouble, TkxArrowDirection ADirection);

// Fills ARect with the cached brush of AColor.
void FillRectWithBrush(TkxCanvas* ACanvas, const TRect& ARect, TColor AColor);
// Fills ARect except AInner (clipped to ARect) with AColor.
void FillRectOutside(TkxCanvas* ACanvas, const TRect& ARect, const TRect& AInner, TColor AColor);

// The three dots of an ellipsis button centred in AContent: squares of side 2
// when the content is wider than 11 pixels, else 1, two pixels apart, moved
// one pixel right and down when APressed. Disabled dots are drawn embossed.
void DrawEllipsisDots(TkxCanvas* ACanvas, const TRect& AContent, TColor AColor, bool APressed,
                      bool AEnabled);

// Whether the system offers the hot-light colour, by its version.
bool EditHotLightForVersion(DWORD APlatformId, DWORD AMajor, DWORD AMinor);
// The colour of hot-tracked text: the system hot-light colour where the
// running system offers it, else clBlue.
TColor GetHotTrackTextColor();

// The text without its marker ampersands: each "&" is dropped and the
// character after it kept literally; a final "&" becomes "_".
std::string EscapeMarkerChars(const std::string& AText);

// ---------------------------------------------------------------------------
// Fixed tables

// The frame width of a drop-down window by its popup border style.
int GetEditPopupBorderWidth(TkxEditPopupBorderStyle AStyle);
// The text offsets (left, top, right, bottom) of text editors by alignment,
// standalone or in place, and of memos.
TRect GetEditTextOffsets(TAlignment AAlignment, bool AIsInplace);
TRect GetMemoTextOffsets(TAlignment AAlignment);
// The face of a btsHotFlat button by state (disabled, normal, pressed, hot).
TColor GetEditHotFlatButtonColor(int AState);
// The theme push-button state of a button state.
int GetEditButtonThemeState(int AState);

// ---------------------------------------------------------------------------
// Painter and theme

// The painter class of a look-and-feel kind (flat, standard, ultra-flat).
TkxCustomLookAndFeelPainterClass GetEditPainterClass(int ALookAndFeelKind);
// Whether the look and feel asks for the native theme and the theme of
// AThemeClassIndex (totEdit, totButton, ...) is available.
bool IsNativeThemeUsed(TkxLookAndFeel* ALookAndFeel, int AThemeClassIndex);

// ---------------------------------------------------------------------------
// Editor geometry, frame and buttons

// The border widths (left, top, right, bottom) of the view data's style.
TRect GetEditBorderExtent(TkxCustomEditViewData* AViewData);
// The inner margins of the client area.
TRect GetEditClientOffsets(TkxCanvas* ACanvas, TkxCustomEditViewData* AViewData);
// ABounds less the border extent, the border kept on the edges of Edges.
TRect GetEditVisibleBounds(TkxCustomEditViewInfo* AViewInfo, const TRect& ABounds);
// The native state, border, colours step of the view data's Calculate.
void CalculateEditViewInfoFrame(TkxCustomEditViewData* AViewData, TkxCustomEditViewInfo* AViewInfo);
// The theme part and state of a button (0 and 0 without the theme).
void CalculateButtonNativeState(TkxCustomEditViewData* AViewData,
                                TkxEditButtonViewInfo* AButtonViewInfo);
// The width of a button: declared (not below the content reserve), the
// glyph's plus the reserve, else the system scroll-bar arrow height.
int GetButtonWidth(TkxCanvas* ACanvas, TkxEditButtonViewInfo* AButtonViewInfo);
// The horizontal and vertical space a button's frame takes from its content.
TSize GetButtonContentReserve(TkxEditButtonViewInfo* AButtonViewInfo);
// Background, border and buttons of an editor. Hosts that paint their own
// background pass AFillClient False.
void DrawEditButtons(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo, bool AFillClient = true);
// The editor window's region for the shadow, less the inner border.
void UpdateEditWindowRegion(TkxCustomEditViewInfo* AViewInfo, HWND AWindow);

// ---------------------------------------------------------------------------
// Primitives

// Horizontal and vertical segments as one-pixel rectangles with a cached
// brush (AFast) or through the pen; the last point is drawn too.
void DrawEditPolyline(TkxCanvas* ACanvas, const TPoint* APoints, int ACount, TColor AColor,
                      bool AFast = true);
// An image of the list through a temporary bitmap filled with
// ABackgroundColor (or into ABitmap when given), copied to (X, Y); greyed
// unless AEnabled.
void DrawEditGlyph(TkxCanvas* ACanvas, TCustomImageList* AImages, int AIndex, int X, int Y,
                   TColor ABackgroundColor, TBitmap* ABitmap = nullptr, bool AEnabled = true);
// AGlyph at (X, Y) without its transparent colour, over ABackgroundColor
// (clNone keeps what is below); disabled glyphs embossed.
void DrawTransparentGlyph(TkxCanvas* ACanvas, TBitmap* AGlyph, int X, int Y, bool AEnabled = true,
                          TColor ABackgroundColor = clNone);
// The bitmap exists and has a positive size.
bool IsGlyphAssigned(TBitmap* AGlyph);

// The margins of text editor content: horizontal 3; vertical 4
// standalone, 3 in place with the native theme, 2 in place otherwise.
TSize GetTextEditContentMargins(TkxCustomEditViewData* AViewData);
// The size a text takes in an editor (text layout flags). AOnePixelAllowance
// is set by text editors in the fixed-list or no-cursor editing style.
void CalculateEditTextSize(TkxCanvas* ACanvas, TkxCustomEditViewData* AViewData,
                           const AnsiString& AText, TSize& ASize, bool AAddMargins,
                           const TkxEditSizeProperties& ASizeRequest, unsigned AFlags,
                           bool AOnePixelAllowance = false);

// The system check box's cell size (its bitmap holds 4 by 3 cells), used when
// no themed size is available; empty when the system has no such bitmap.
TSize EditCheckBoxCellSize();
// One cell of 32 bits: white where the system check box's first cell equals
// the cell to its right, black where they differ, which isolates the check
// mark. Null when the system has no check-box bitmap.
TBitmap* EditCheckMarkMask();

// The drawing unit: the brush cache and the stock brushes, the check-mark
// mask and the version read once.
void InitializeEditDrawUtils();
void FinalizeEditDrawUtils();
inline constexpr TUnitEntry kxEditDrawUtilsUnit{"kxEditDrawUtils", InitializeEditDrawUtils,
                                                FinalizeEditDrawUtils};
