// Stateless painting routines the tree view family shares: banded colour
// gradients, small arrows, transparent bitmap output, one-pixel 3D frames,
// button frames shaded from any base colour through the 0..252 HLS model,
// flat borders of fourteen styles, flat repainting of standard scroll bars,
// wide-text drawing, the owner-form lookup and the keyboard repeat timing. Each routine paints
// at once; every GDI object it creates is selected out and deleted before it
// returns. The arithmetic lives in pure functions the painters call.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "Forms.h"
#include "Graphics.h"
#include "KlWideText.h"
#include "Types.h"

namespace kl {

enum TKlFlatBorderType : uint8_t {
  fbtFlat,
  fbtSunken,
  fbtSunkenInner,
  fbtSunkenOuter,
  fbtRaised,
  fbtRaisedInner,
  fbtRaisedOuter,
  fbtBump,
  fbtBigBump,
  fbtEtched,
  fbtFramed,
  fbtLine,
  fbtLineBorder,
  fbtNone
};

enum TKlBorderSide { ebsLeft, ebsRight, ebsTop, ebsBottom };
using TKlBorderSides = TSet<TKlBorderSide, 8>;
inline constexpr TKlBorderSides AllBorderSides{ebsLeft, ebsRight, ebsTop, ebsBottom};

enum TArrowDirection { adLeft, adUp, adRight, adDown };

// --- colours

// The channel (0..255) of the colour's RGB value (system colours resolved).
int ColorRed(TColor Color);
int ColorGreen(TColor Color);
int ColorBlue(TColor Color);

// A packed HLS value: hue in the low byte, lightness in the second,
// saturation in the third, each 0..252; greys have hue 168.
uint32_t RGBToHLS(TColor Color);
TColor HLSToRGB(uint32_t HLS);
inline int HLSHue(uint32_t HLS) { return HLS & 0xFF; }
inline int HLSLightness(uint32_t HLS) { return (HLS >> 8) & 0xFF; }
inline int HLSSaturation(uint32_t HLS) { return (HLS >> 16) & 0xFF; }
inline uint32_t PackHLS(int H, int L, int S) {
  return (H & 0xFF) | ((L & 0xFF) << 8) | ((S & 0xFF) << 16);
}

// The four shades of a button frame made from a base colour (RGB values).
struct TKlButtonShades {
  COLORREF Highlight = 0;
  COLORREF Dark = 0;
  COLORREF Face = 0;
  COLORREF Shadow = 0;
};
TKlButtonShades ButtonShadesOf(TColor Base);
// Outer top-left, outer bottom-right, inner top-left, inner bottom-right.
struct TKlFrameColors {
  COLORREF OuterTopLeft, OuterBottomRight, InnerTopLeft, InnerBottomRight;
};
TKlFrameColors ButtonFrameColorsOf(const TKlButtonShades& Shades, bool Hot, bool Down);

// --- keyboard

// Action SPI_GETKEYBOARDSPEED (speed 0..31) answers 1000 div (speed + 1) ms,
// SPI_GETKEYBOARDDELAY (0..3) answers (delay + 1) * 250 ms; other actions
// the raw value.
int KeyboardTimingOf(UINT Action, int Raw);
// The same for the value the system has now.
int GetKeyboardTiming(UINT Action);

// --- gradients

struct TKlGradientBand {
  TRect Rect;
  COLORREF Color;
};
// The bands of a gradient over R: Steps bands along the axis (vertical: top
// to bottom), edges by MulDiv, colours from Start to End. Equal colour values
// give one band over R in Start; a step count of 0 or less gives none.
std::vector<TKlGradientBand> GradientBands(const TRect& R, TColor Start, TColor End, int Steps,
                                           bool Vertical);
void DrawGradient(HDC DC, const TRect& R, TColor Start, TColor End, int Steps, bool Vertical);
// The part of a gradient over GradientRect that falls in PaintRect (DC
// coordinates); PaintRect shifted by Origin lies in the gradient's coordinates.
void DrawGradientSection(HDC DC, const TRect& PaintRect, const TRect& GradientRect,
                         const TPoint& Origin, TColor Start, TColor End, int Steps, bool Vertical);

// --- arrows

// The arrow's box origin in R (4 x 7 for left and right, 7 x 4 for up and
// down, centred), moved by (1, 1) when disabled; false when R is too small.
bool ArrowBoxOrigin(TArrowDirection Direction, const TRect& R, bool Enabled, TPoint& Origin);
// The pixel lines of an arrow whose box starts at Origin: each line as the
// rectangle of pixels it covers.
std::vector<TRect> ArrowLines(TArrowDirection Direction, const TPoint& Origin);
// A small triangle in Color, or embossed in the button highlight and shadow
// colours when disabled. The canvas pen's colour is kept.
void DrawArrow(TCanvas* Canvas, TArrowDirection Direction, const TRect& R, TColor Color,
               bool Enabled);

// --- bitmaps and solid fills

// Copies the source rectangle of Bitmap to (X, Y), leaving the destination
// where the bitmap has the transparent colour. Bitmap must not be selected
// into another device context; it is unchanged afterwards.
void DrawTransparentBitmapRect(HDC DC, HBITMAP Bitmap, int X, int Y, const TRect& Source,
                               TColor Transparent);
// Raw colours (RGB values used as they are).
void FillSolidRect(HDC DC, const TRect& R, COLORREF Color);
// A negative extent reaches back from X or Y.
void FillSolidExtent(HDC DC, int X, int Y, int CX, int CY, COLORREF Color);
void Draw3dRect(HDC DC, int X, int Y, int CX, int CY, COLORREF TopLeft, COLORREF BottomRight);

// --- frames

// Two Draw3dRect frames in the current RGB values of four system colour
// indices (COLOR_xxx).
void DrawDoubleFrame(HDC DC, const TRect& R, int OuterTopLeft, int OuterBottomRight,
                     int InnerTopLeft, int InnerBottomRight);
void DrawButtonFrame(HDC DC, const TRect& R, bool Raised);
void DrawButtonFrameColors(HDC DC, const TRect& R, COLORREF OuterTopLeft, COLORREF OuterBottomRight,
                           COLORREF InnerTopLeft, COLORREF InnerBottomRight, bool Thin);
void DrawButtonFrameEx(HDC DC, const TRect& R, bool Hot, bool Down, TColor Base, bool Thin);
// One-pixel lines on the requested sides: left and top in TopLeft, right and
// bottom in BottomRight. Inner is R less one pixel on each side drawn.
void DrawFrameLines(HDC DC, const TRect& R, TColor TopLeft, TColor BottomRight,
                    TKlBorderSides Sides, TRect& Inner);
void DrawFlatFrame(HDC DC, const TRect& R, TColor Color, TKlBorderSides Sides);
void DrawFlatBorder(HDC DC, const TRect& R, TColor Color, TKlBorderSides Sides,
                    TKlFlatBorderType Type);

// --- wide text (laid out by KlWideText)

// Draws or measures Count code units of UTF-16 text (-1: up to the
// terminator) in R with the platform's text-drawing flags; the height laid
// out, 0 for an empty text or on failure. DT_CALCRECT answers the measured
// rectangle in R. With DT_MODIFYSTRING the text must be writable.
int DrawTextWide(HDC DC, const wchar_t* Text, int Count, TRect& R, UINT Flags);
// The same with the metrics and character widths kept in Widths (may be nil).
int DrawTextWide(HDC DC, const wchar_t* Text, int Count, TRect& R, UINT Flags,
                 TKlCharWidths* Widths);
// The same with the platform's parameter record (tab length, margins, the
// count of code units drawn), which may be nil.
int DrawTextWideEx(HDC DC, wchar_t* Text, int Count, TRect& R, UINT Flags, DRAWTEXTPARAMS* Params);
// The next line of Text measured on the DC; see LayoutNextTextLine.
const wchar_t* NextTextLineWide(HDC DC, const wchar_t* Text, int& Count, int Overhang,
                                int& PrefixPos, int SpaceWidth, int TabWidth, UINT Flags, int Width,
                                int& Length, wchar_t* Line);

// --- components

// The first form in the chain Component, its owner, the owner's owner...
TCustomForm* GetOwnerForm(TComponent* Component);

// --- flat scroll bars

// What a flat scroll bar paints, in the coordinates of the bar rectangle.
struct TKlScrollBarLayout {
  TRect FirstButton;
  TRect SecondButton;
  bool HasThumb = false;
  TRect Thumb;
};
// The inputs of the layout besides the bar rectangle.
struct TKlScrollBarMetrics {
  int ArrowSize = 0;    // the system width of a horizontal scroll arrow
  int MinThumb = 8;     // the smallest thumb
  int SystemThumb = 0;  // the thumb of a bar without a page
};
// Vertical: the bar runs top to bottom. Info holds Min, Max, Page, Pos and
// TrackPos; Enabled is false for a disabled scroll-bar control.
TKlScrollBarLayout FlatScrollBarLayout(const TRect& Bar, bool Vertical, bool IsScrollBarControl,
                                       bool Enabled, bool Tracking, const SCROLLINFO& Info,
                                       const TKlScrollBarMetrics& Metrics);
// Repaints the button and thumb frames of one bar of the window (Bar 0
// horizontal, 1 vertical; IsScrollBarControl: the window is a scroll bar).
void DrawFlatScrollBar(HWND Wnd, HDC DC, const TRect& BarRect, int Bar, bool IsScrollBarControl,
                       bool Tracking, bool Raised);
// Both bars of a window (Kind: 0 none, 1 horizontal, 2 vertical, 3 both),
// WindowRect in window coordinates. The size-box corner is not painted.
void DrawFlatScrollBars(HWND Wnd, HDC DC, const TRect& WindowRect, bool Raised, int Kind,
                        bool HTracking, bool VTracking, bool IsScrollBarControl);

}  // namespace kl
