/*
 * Paints the classic Windows look with plain GDI: button shades, gradients, arrows, masked
 * bitmaps, frames, flat borders and scroll bars, with a few text and component helpers beside
 * them. Geometry and colour are mostly worked out first by functions that return plain values,
 * such as GradientBands, ArrowLines, ButtonShadesOf and FlatScrollBarLayout, and the Draw
 * functions then paint what those return. The frame functions build on each other, down to
 * one-pixel lines made by Draw3dRect or DrawFrameLines. Rectangles are half-open, so Right and
 * Bottom lie one past the last pixel, and much of the arithmetic by one follows from that. A brush
 * or pen created here is deselected before it is deleted.
 */
#include "KlVCLUtils.h"

#include <algorithm>

#include "KlTools.h"
#include "KlWideText.h"

namespace kl {

namespace {

// Resolves symbolic system colours to real RGB values; taking the red, green or blue byte of an
// unresolved TColor would read parts of a colour index instead.
COLORREF RGBOf(TColor Color) { return static_cast<COLORREF>(ColorToRGB(Color)); }

// A solid brush for the duration of one fill.
void PaintSolid(HDC DC, const TRect& R, COLORREF Color) {
  // Gradients with more steps than pixels produce empty bands, which end here before a brush is
  // created.
  if (R.IsEmpty()) return;
  HBRUSH brush = CreateSolidBrush(Color);
  HGDIOBJ old = SelectObject(DC, brush);
  PatBlt(DC, R.Left, R.Top, R.Width(), R.Height(), PATCOPY);
  // The old brush goes back first, because a brush must not be deleted while it is selected into a
  // DC.
  SelectObject(DC, old);
  DeleteObject(brush);
}

// Fills the pixels X0..X1, Y0..Y1 (inclusive) with a system colour brush,
// which the system owns.
void FillInclusive(HDC DC, HBRUSH Brush, int X0, int Y0, int X1, int Y1) {
  // FillRect leaves out the right column and bottom row, so one is added to each to include X1 and
  // Y1.
  RECT r{X0, Y0, X1 + 1, Y1 + 1};
  FillRect(DC, &r, Brush);
}

}  // namespace

// ---------------------------------------------------------------------------
// Colours

int ColorRed(TColor Color) { return GetRValue(RGBOf(Color)); }
int ColorGreen(TColor Color) { return GetGValue(RGBOf(Color)); }
int ColorBlue(TColor Color) { return GetBValue(RGBOf(Color)); }

// Converts to hue, lightness and saturation on a scale of 252, where a sixth of the hue circle is
// 42. Red (255,0,0) gives lightness 64515 / 510 = 126, saturation 252 and hue 0; pure green has
// hue 84 and pure blue 168.
uint32_t RGBToHLS(TColor Color) {
  COLORREF c = RGBOf(Color);
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  int l = ((mx + mn) * 252 + 255) / 510;
  // Greys have no hue. Saturation 0 marks them, and leaving here also keeps the divisions by
  // range, mx + mn and 510 - mx - mn below away from zero.
  if (mx == mn) return PackHLS(168, l, 0);
  int s = l <= 126 ? ((mx - mn) * 252 + (mx + mn) / 2) / (mx + mn)
                   : ((mx - mn) * 252 + (510 - mx - mn) / 2) / (510 - mx - mn);
  int range = mx - mn;
  // Each value is the channel's distance from the maximum, scaled to 0..42 and rounded; for the
  // largest channel it is 0.
  int rd = ((mx - r) * 42 + range / 2) / range;
  int gd = ((mx - g) * 42 + range / 2) / range;
  int bd = ((mx - b) * 42 + range / 2) / range;
  int h = r == mx ? bd - gd : g == mx ? 84 + rd - bd : 168 + gd - rd;
  // Reds leaning towards blue come out negative: (255,0,255) gives 0 - 42 = -42, which wraps to
  // 210.
  if (h < 0) h += 252;
  if (h > 252) h -= 252;
  return PackHLS(h, l, s);
}

namespace {

// Value of one colour channel at hue H: it rises from M1 to M2 over the first 42, stays at M2 up
// to 126, falls back by 168 and then rests at M1. Callers shift the hue by 84 for red and blue, so
// H may lie one turn outside the circle and is wrapped first. With M1 = 0, M2 = 252 and H = 21 the
// result is 5313 / 42 = 126.
int HueToRGB(int M1, int M2, int H) {
  if (H < 0) H += 252;
  if (H > 252) H -= 252;
  if (H < 42) return M1 + ((M2 - M1) * H + 21) / 42;
  if (H < 126) return M2;
  if (H < 168) return M1 + ((M2 - M1) * (168 - H) + 21) / 42;
  return M1;
}

// Rescales 0..252 to 0..255 with rounding, so 126 becomes 128; the clamp catches values that
// rounding in the earlier steps pushed out of range.
int Channel(int Value) { return std::clamp((Value * 255 + 126) / 252, 0, 255); }

}  // namespace

// Reverse of RGBToHLS, within rounding: a grey of 128 has lightness 126 and comes back as 127.
TColor HLSToRGB(uint32_t HLS) {
  int h = HLSHue(HLS), l = HLSLightness(HLS), s = HLSSaturation(HLS);
  if (s == 0) {
    int v = l * 255 / 252;
    return static_cast<TColor>(RGB(v, v, v));
  }
  // m2 and m1 are the highest and lowest channel values. For pure red (hue 0, lightness 126,
  // saturation 252) they are 252 and 0, and the three hues 84, 0 and -84 give red 252 and green
  // and blue 0, which Channel turns into (255,0,0).
  int m2 = l <= 126 ? (l * (252 + s) + 126) / 252 : l + s - (l * s + 126) / 252;
  int m1 = 2 * l - m2;
  return static_cast<TColor>(RGB(Channel(HueToRGB(m1, m2, h + 84)), Channel(HueToRGB(m1, m2, h)),
                                 Channel(HueToRGB(m1, m2, h - 84))));
}

// Starts from the system's button colours and replaces them with shades derived from Base when
// Base is a colour of its own.
TKlButtonShades ButtonShadesOf(TColor Base) {
  TKlButtonShades s;
  s.Highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  s.Dark = GetSysColor(COLOR_3DDKSHADOW);
  s.Shadow = GetSysColor(COLOR_BTNSHADOW);
  // Compares the symbolic value: a plain RGB colour that happens to equal the system's button face
  // still takes the derived path below.
  if (Base == clBtnFace) {
    s.Face = GetSysColor(COLOR_BTNFACE);
    return s;
  }
  COLORREF c = RGBOf(Base);
  s.Face = c;
  uint32_t hls = RGBToHLS(static_cast<TColor>(c));
  int l = HLSLightness(hls);
  // Black has no lighter or darker shade of its own.
  if (l == 0) return s;
  // Changes only the lightness and keeps hue and saturation. The cap of 239 holds light shades
  // below white's 252: a base lightness of 180 asks for 240 and gets 239.
  auto withLightness = [&](int L) {
    return static_cast<COLORREF>(
        HLSToRGB(PackHLS(HLSHue(hls), std::min(239, L), HLSSaturation(hls))));
  };
  // A base lightness of 120 gives 160 for the highlight, 60 for the dark shade and 80 for the
  // shadow.
  s.Highlight = withLightness(l + l / 3);
  s.Dark = withLightness(l - l / 2);
  s.Shadow = withLightness(l - l / 3);
  return s;
}

// A pressed button uses the raised colours with each light and dark pair swapped, which turns the
// bevel inward. A hot button uses the stronger Dark where a normal one uses Shadow, and puts
// Shadow into its inner ring.
TKlFrameColors ButtonFrameColorsOf(const TKlButtonShades& S, bool Hot, bool Down) {
  if (!Down)
    return Hot ? TKlFrameColors{S.Highlight, S.Dark, S.Face, S.Shadow}
               : TKlFrameColors{S.Highlight, S.Shadow, S.Face, S.Face};
  return Hot ? TKlFrameColors{S.Dark, S.Highlight, S.Shadow, S.Face}
             : TKlFrameColors{S.Shadow, S.Highlight, S.Face, S.Face};
}

// ---------------------------------------------------------------------------
// Keyboard

int KeyboardTimingOf(UINT Action, int Raw) {
  // Turns the system's setting into milliseconds. Adding one keeps a raw speed of 0 from dividing
  // by zero: speed 31 gives 1000 / 32 = 31 ms, and delay 3 gives 4 * 250 = 1000 ms.
  if (Action == SPI_GETKEYBOARDSPEED) return 1000 / (Raw + 1);
  if (Action == SPI_GETKEYBOARDDELAY) return (Raw + 1) * 250;
  return Raw;
}

int GetKeyboardTiming(UINT Action) {
  // Action must be a query that writes no more than a DWORD. Raw starts at 0, so a call that
  // writes nothing is converted as setting 0.
  DWORD raw = 0;
  SystemParametersInfoA(Action, 0, &raw, 0);
  return KeyboardTimingOf(Action, static_cast<int>(raw));
}

// ---------------------------------------------------------------------------
// Gradients

std::vector<TKlGradientBand> GradientBands(const TRect& R, TColor Start, TColor End, int Steps,
                                           bool Vertical) {
  std::vector<TKlGradientBand> bands;
  // Equal colours need one band, whatever Steps is, even 0 or less.
  if (Start == End) {
    bands.push_back({R, RGBOf(Start)});
    return bands;
  }
  if (Steps <= 0) return bands;
  COLORREF c0 = RGBOf(Start), c1 = RGBOf(End);
  int r0 = GetRValue(c0), g0 = GetGValue(c0), b0 = GetBValue(c0);
  // The differences are signed, so a channel may fall as well as rise from Start to End.
  int dr = GetRValue(c1) - r0, dg = GetGValue(c1) - g0, db = GetBValue(c1) - b0;
  int origin = Vertical ? R.Top : R.Left;
  int extent = Vertical ? R.Height() : R.Width();
  for (int i = 0; i < Steps; ++i) {
    TRect band = R;
    // Each band ends at the value the next one starts from, so rounding leaves neither gaps nor
    // overlaps. An extent of 10 in 4 steps gives the edges 0, 3, 5, 8 and 10.
    int from = origin + MulDiv(i, extent, Steps), to = origin + MulDiv(i + 1, extent, Steps);
    if (Vertical) {
      band.Top = from;
      band.Bottom = to;
    } else {
      band.Left = from;
      band.Right = to;
    }
    // A single band has the start colour.
    auto shade = [&](int c, int d) {
      // Dividing by Steps - 1 makes the last band reach the end colour exactly: 0 to 255 in 4
      // steps gives 0, 85, 170 and 255. With one step the divisor would be 0, hence the test.
      return (c + (Steps > 1 ? MulDiv(i, d, Steps - 1) : 0)) & 0xFF;
    };
    bands.push_back({band, RGB(shade(r0, dr), shade(g0, dg), shade(b0, db))});
  }
  return bands;
}

void DrawGradient(HDC DC, const TRect& R, TColor Start, TColor End, int Steps, bool Vertical) {
  for (const TKlGradientBand& b : GradientBands(R, Start, End, Steps, Vertical))
    PaintSolid(DC, b.Rect, b.Color);
}

void DrawGradientSection(HDC DC, const TRect& PaintRect, const TRect& GradientRect,
                         const TPoint& Origin, TColor Start, TColor End, int Steps, bool Vertical) {
  if (Start == End) {
    PaintSolid(DC, GradientRect, RGBOf(Start));
    return;
  }
  // Moves the paint rectangle into the gradient's coordinates. With Origin.X = 5, a PaintRect of
  // 10..20 becomes 15..25; a band at 20..30 then overlaps it in 20..25, which is moved back and
  // painted at 15..20.
  TRect shifted(PaintRect.Left + Origin.X, PaintRect.Top + Origin.Y, PaintRect.Right + Origin.X,
                PaintRect.Bottom + Origin.Y);
  // Bands are computed for the whole gradient and then cut, so sections painted separately show
  // matching colours.
  for (const TKlGradientBand& b : GradientBands(GradientRect, Start, End, Steps, Vertical)) {
    RECT part;
    RECT band = b.Rect, paint = shifted;
    if (!IntersectRect(&part, &band, &paint)) continue;
    OffsetRect(&part, -Origin.X, -Origin.Y);
    PaintSolid(DC, part, b.Color);
  }
}

// ---------------------------------------------------------------------------
// Arrows

bool ArrowBoxOrigin(TArrowDirection Direction, const TRect& R, bool Enabled, TPoint& Origin) {
  // Left and right arrows have their base upright, so their box is 4 wide and 7 high; up and down
  // arrows use 7 by 4. The accepted minimum is one pixel less each way, so in the tightest
  // rectangles the arrow reaches one pixel outside R. Origin is left unset when the answer is
  // false.
  bool across = Direction == adLeft || Direction == adRight;
  if (across ? (R.Width() < 3 || R.Height() < 6) : (R.Width() < 6 || R.Height() < 3)) return false;
  int w = across ? 4 : 7, h = across ? 7 : 4;
  TRect box;
  GetCenteredRect(w, R.Width(), h, R.Height(), box);
  Origin = TPoint(R.Left + box.Left, R.Top + box.Top);
  // A disabled arrow is drawn twice; this is the place of the lower right, highlight copy, and
  // DrawArrow steps back by one for the shadow copy.
  if (!Enabled) Origin = TPoint(Origin.X + 1, Origin.Y + 1);
  return true;
}

// Returns four one-pixel-thick rectangles, from the 7-pixel base to the 1-pixel tip. For adLeft at
// x = 0, y = 0 the base is column 3, rows 0..6, and the tip is the single pixel at column 0, row
// 3.
std::vector<TRect> ArrowLines(TArrowDirection Direction, const TPoint& Origin) {
  int x = Origin.X, y = Origin.Y;
  // Line k of the arrow is 7 - 2k pixels long, k pixels in from the base.
  std::vector<TRect> lines;
  for (int k = 0; k < 4; ++k) {
    int from = k, to = 6 - k;  // along the base, inclusive
    switch (Direction) {
      case adLeft:
        lines.emplace_back(x + 3 - k, y + from, x + 4 - k, y + to + 1);
        break;
      case adRight:
        lines.emplace_back(x + k, y + from, x + k + 1, y + to + 1);
        break;
      case adUp:
        lines.emplace_back(x + from, y + 3 - k, x + to + 1, y + 4 - k);
        break;
      case adDown:
        lines.emplace_back(x + from, y + k, x + to + 1, y + k + 1);
        break;
    }
  }
  return lines;
}

void DrawArrow(TCanvas* Canvas, TArrowDirection Direction, const TRect& R, TColor Color,
               bool Enabled) {
  // Restores the pen colour on each way out, including the early return for a rectangle that is
  // too small. Only the colour is set here, so the canvas pen's width and style shape the lines.
  struct PenColorKeeper {
    TCanvas* canvas;
    TColor saved;
    ~PenColorKeeper() { canvas->Pen()->SetColor(saved); }
  } keeper{Canvas, Canvas->Pen()->Color()};
  Canvas->Pen()->SetColor(Enabled ? Color : clBtnHighlight);
  TPoint origin;
  if (!ArrowBoxOrigin(Direction, R, Enabled, origin)) return;
  auto draw = [&](const TPoint& o) {
    for (const TRect& line : ArrowLines(Direction, o)) {
      Canvas->MoveTo(line.Left, line.Top);
      // LineTo leaves out its end point, which fits the half-open rectangles. The tip is one pixel
      // in both directions and takes the horizontal branch, where it still moves by one and so
      // draws that pixel.
      if (line.Height() == 1)
        Canvas->LineTo(line.Right, line.Top);
      else
        Canvas->LineTo(line.Left, line.Bottom);
    }
  };
  draw(origin);
  if (!Enabled) {
    // Embossed: the shadow arrow at the plain place over the highlight one.
    Canvas->Pen()->SetColor(clBtnShadow);
    // Drawn second on purpose: in the other order the highlight would cover the shadow where the
    // two copies overlap.
    draw(TPoint(origin.X - 1, origin.Y - 1));
  }
}

// ---------------------------------------------------------------------------
// Bitmaps and solid fills

void DrawTransparentBitmapRect(HDC DC, HBITMAP Bitmap, int X, int Y, const TRect& Source,
                               TColor Transparent) {
  int sx = Source.Left, sy = Source.Top, w = Source.Width(), h = Source.Height();
  // The work bitmaps below are as large as what is copied: only the part of
  // the source inside the bitmap, landing inside the destination's clip box,
  // is worth them. A rectangle asked by a caller can be far larger than both.
  if (GetMapMode(DC) == MM_TEXT) {
    BITMAP info{};
    if (GetObjectA(Bitmap, sizeof(info), &info) == sizeof(info)) {
      const TRect shown(std::max(sx, 0), std::max(sy, 0), std::min(sx + w, int(info.bmWidth)),
                        std::min(sy + h, int(info.bmHeight)));
      // Cutting the source's left or top moves the destination by the same amount: a source
      // starting at -5 with X = 10 starts at 0 and lands at 15.
      X += shown.Left - sx;
      Y += shown.Top - sy;
      sx = shown.Left;
      sy = shown.Top;
      w = shown.Width();
      h = shown.Height();
    }
    RECT clip;
    if (w > 0 && h > 0 && GetClipBox(DC, &clip) != ERROR) {
      // Cuts to the clip box and moves the source start along. With X = 10, w = 100, sx = 0 and a
      // clip of 20..50, the copy becomes X = 20, w = 30, sx = 10.
      const int left = std::max(X, int(clip.left)), top = std::max(Y, int(clip.top));
      w = std::min(X + w, int(clip.right)) - left;
      h = std::min(Y + h, int(clip.bottom)) - top;
      sx += left - X;
      sy += top - Y;
      X = left;
      Y = top;
    }
  }
  // Also catches a source or clip that left nothing over, before any DC or bitmap is created.
  if (w <= 0 || h <= 0) return;
  HDC bitmapDC = CreateCompatibleDC(DC);
  // A bitmap can be selected into only one DC at a time, so the caller must not have this one
  // selected elsewhere.
  HGDIOBJ oldBitmap = SelectObject(bitmapDC, Bitmap);
  SetMapMode(bitmapDC, GetMapMode(DC));
  HDC maskDC = CreateCompatibleDC(DC), inverseDC = CreateCompatibleDC(DC);
  HDC workDC = CreateCompatibleDC(DC), saveDC = CreateCompatibleDC(DC);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr), inverse = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP work = CreateCompatibleBitmap(DC, w, h), save = CreateCompatibleBitmap(DC, w, h);
  HGDIOBJ oldMask = SelectObject(maskDC, mask), oldInverse = SelectObject(inverseDC, inverse);
  HGDIOBJ oldWork = SelectObject(workDC, work), oldSave = SelectObject(saveDC, save);

  // The masking below writes into the caller's bitmap, so its pixels are kept here and copied back
  // at the end.
  BitBlt(saveDC, 0, 0, w, h, bitmapDC, sx, sy, SRCCOPY);
  // Colour to monochrome: 1 where the pixel has the DC's background colour.
  COLORREF oldBk = SetBkColor(bitmapDC, RGBOf(Transparent));
  BitBlt(maskDC, 0, 0, w, h, bitmapDC, sx, sy, SRCCOPY);
  // Must come before the mask is used on this DC: a monochrome source is expanded with the target
  // DC's text and background colours, and the transparent colour would spoil the AND that follows.
  SetBkColor(bitmapDC, oldBk);
  // The inverse mask is 1 where the source is to be shown.
  BitBlt(inverseDC, 0, 0, w, h, maskDC, 0, 0, NOTSRCCOPY);
  // The destination where transparent, the source elsewhere.
  BitBlt(workDC, 0, 0, w, h, DC, X, Y, SRCCOPY);
  // For a transparent pixel the work bitmap keeps the destination and the source is cleared to 0,
  // so the OR below yields the destination. For an opaque pixel it is the other way round, and the
  // OR yields the source. Composing off screen means the destination is written just once.
  BitBlt(workDC, 0, 0, w, h, maskDC, 0, 0, SRCAND);
  BitBlt(bitmapDC, sx, sy, w, h, inverseDC, 0, 0, SRCAND);
  BitBlt(workDC, 0, 0, w, h, bitmapDC, sx, sy, SRCPAINT);
  BitBlt(DC, X, Y, w, h, workDC, 0, 0, SRCCOPY);
  // The bitmap as it was.
  BitBlt(bitmapDC, sx, sy, w, h, saveDC, 0, 0, SRCCOPY);

  // The old bitmaps go back first, since a bitmap cannot be deleted while it is selected.
  SelectObject(maskDC, oldMask);
  SelectObject(inverseDC, oldInverse);
  SelectObject(workDC, oldWork);
  SelectObject(saveDC, oldSave);
  SelectObject(bitmapDC, oldBitmap);
  DeleteObject(mask);
  DeleteObject(inverse);
  DeleteObject(work);
  DeleteObject(save);
  DeleteDC(maskDC);
  DeleteDC(inverseDC);
  DeleteDC(workDC);
  DeleteDC(saveDC);
  DeleteDC(bitmapDC);
}

void FillSolidRect(HDC DC, const TRect& R, COLORREF Color) {
  COLORREF old = SetBkColor(DC, Color);
  RECT r = R;
  // An opaque text output without characters fills the rectangle with the background colour, so no
  // brush has to be created.
  ExtTextOutA(DC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(DC, old);
}

// Extents may be negative and then run left or up from the start: X = 20 with CX = -1 covers
// column 19. Draw3dRect uses this for its right and bottom lines.
void FillSolidExtent(HDC DC, int X, int Y, int CX, int CY, COLORREF Color) {
  TRect r(std::min(X, X + CX), std::min(Y, Y + CY), std::max(X, X + CX), std::max(Y, Y + CY));
  FillSolidRect(DC, r, Color);
}

void Draw3dRect(HDC DC, int X, int Y, int CX, int CY, COLORREF TopLeft, COLORREF BottomRight) {
  // The top and left lines stop one pixel short, which leaves the top right and bottom left
  // corners to BottomRight. In a 10 by 10 frame at 0,0 the top line covers columns 0..8 and the
  // right line column 9 in full.
  FillSolidExtent(DC, X, Y, CX - 1, 1, TopLeft);
  FillSolidExtent(DC, X, Y, 1, CY - 1, TopLeft);
  FillSolidExtent(DC, X + CX, Y, -1, CY, BottomRight);
  FillSolidExtent(DC, X, Y + CY, CX, -1, BottomRight);
}

// ---------------------------------------------------------------------------
// Frames

void DrawDoubleFrame(HDC DC, const TRect& R, int OuterTopLeft, int OuterBottomRight,
                     int InnerTopLeft, int InnerBottomRight) {
  // The four colour arguments are system colour indexes such as COLOR_BTNFACE, not RGB values.
  Draw3dRect(DC, R.Left, R.Top, R.Width(), R.Height(), GetSysColor(OuterTopLeft),
             GetSysColor(OuterBottomRight));
  Draw3dRect(DC, R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 2, GetSysColor(InnerTopLeft),
             GetSysColor(InnerBottomRight));
}

void DrawButtonFrame(HDC DC, const TRect& R, bool Raised) {
  if (Raised)
    DrawDoubleFrame(DC, R, COLOR_BTNFACE, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
  else
    DrawDoubleFrame(DC, R, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE);
}

void DrawButtonFrameColors(HDC DC, const TRect& R, COLORREF OuterTopLeft, COLORREF OuterBottomRight,
                           COLORREF InnerTopLeft, COLORREF InnerBottomRight, bool Thin) {
  Draw3dRect(DC, R.Left, R.Top, R.Width(), R.Height(), OuterTopLeft, OuterBottomRight);
  // A thin frame is the outer ring alone; the inner colours are then ignored.
  if (!Thin)
    Draw3dRect(DC, R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 2, InnerTopLeft,
               InnerBottomRight);
}

void DrawButtonFrameEx(HDC DC, const TRect& R, bool Hot, bool Down, TColor Base, bool Thin) {
  TKlFrameColors c = ButtonFrameColorsOf(ButtonShadesOf(Base), Hot, Down);
  DrawButtonFrameColors(DC, R, c.OuterTopLeft, c.OuterBottomRight, c.InnerTopLeft,
                        c.InnerBottomRight, Thin);
}

// Draws one-pixel lines on the chosen sides and returns in Inner what remains inside them, so
// rings can be nested by passing Inner on. Sides that are not chosen are neither drawn nor taken
// off.
void DrawFrameLines(HDC DC, const TRect& R, TColor TopLeft, TColor BottomRight,
                    TKlBorderSides Sides, TRect& Inner) {
  Inner = R;
  auto lines = [&](TColor Color, auto Draw) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGBOf(Color));
    HGDIOBJ old = SelectObject(DC, pen);
    Draw();
    SelectObject(DC, old);
    DeleteObject(pen);
  };
  auto line = [&](int X0, int Y0, int X1, int Y1) {
    MoveToEx(DC, X0, Y0, nullptr);
    LineTo(DC, X1, Y1);
  };
  // The lines move the DC's current position, which is put back after drawing.
  POINT oldPos;
  GetCurrentPositionEx(DC, &oldPos);
  lines(TopLeft, [&] {
    if (Sides.Contains(ebsLeft)) line(R.Left, R.Top, R.Left, R.Bottom);
    if (Sides.Contains(ebsTop)) line(R.Left, R.Top, R.Right, R.Top);
  });
  // Drawn after the other pair, so the top right and bottom left corners take the BottomRight
  // colour where the sides meet.
  lines(BottomRight, [&] {
    if (Sides.Contains(ebsRight)) line(R.Right - 1, R.Top, R.Right - 1, R.Bottom);
    if (Sides.Contains(ebsBottom)) line(R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
  });
  MoveToEx(DC, oldPos.x, oldPos.y, nullptr);
  if (Sides.Contains(ebsLeft)) ++Inner.Left;
  if (Sides.Contains(ebsTop)) ++Inner.Top;
  if (Sides.Contains(ebsRight)) --Inner.Right;
  if (Sides.Contains(ebsBottom)) --Inner.Bottom;
}

void DrawFlatFrame(HDC DC, const TRect& R, TColor Color, TKlBorderSides Sides) {
  TRect inner, unused;
  // Three passes leave two rings: this one is needed for the inner rectangle, the second paints
  // the inner ring in Color, and the third covers the outer ring with shadow and highlight.
  DrawFrameLines(DC, R, Color, Color, Sides, inner);
  DrawFrameLines(DC, inner, Color, Color, Sides, unused);
  DrawFrameLines(DC, R, clBtnShadow, clBtnHighlight, Sides, unused);
}

void DrawFlatBorder(HDC DC, const TRect& R, TColor Color, TKlBorderSides Sides,
                    TKlFlatBorderType Type) {
  if (Type == fbtFlat) {
    DrawFlatFrame(DC, R, Color, Sides);
    return;
  }
  // System brushes: owned by the system, never deleted.
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
  bool left = Sides.Contains(ebsLeft), top = Sides.Contains(ebsTop);
  bool right = Sides.Contains(ebsRight), bottom = Sides.Contains(ebsBottom);
  RECT rc = R;
  if (Type <= fbtFramed) {
    // Indexed by the type's number, so this table has to stay in the order of the enum up to
    // fbtFramed.
    static const UINT edges[] = {0,           EDGE_SUNKEN,     BDR_SUNKENINNER, BDR_SUNKENOUTER,
                                 EDGE_RAISED, BDR_RAISEDINNER, BDR_RAISEDOUTER, EDGE_BUMP,
                                 EDGE_BUMP,   EDGE_ETCHED,     EDGE_BUMP};
    // BF_ADJUST makes DrawEdge shrink rc to the area inside the edge, and only on the sides that
    // are drawn.
    UINT flags = (left ? BF_LEFT : 0) | (top ? BF_TOP : 0) | (right ? BF_RIGHT : 0) |
                 (bottom ? BF_BOTTOM : 0) | BF_ADJUST;
    DrawEdge(DC, &rc, edges[Type], flags);
  }
  // Coordinates inside the edge; types without an edge keep those of R. With R = 0..100 and a
  // two-pixel edge on all sides, l is 2 and r is 98, so l - 2 and l - 1 are the edge's left
  // columns, and r and r + 1 its right ones.
  int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  // The four face lines just inside the edge.
  auto faceLines = [&] {
    if (left) FillInclusive(DC, face, l, t, l, b - 1);
    if (top) FillInclusive(DC, face, l, t, r - 1, t);
    if (right) FillInclusive(DC, face, r - 1, t, r - 1, b - 1);
    if (bottom) FillInclusive(DC, face, l, b - 1, r - 1, b - 1);
  };
  auto bumpShadow = [&] {
    if (left) FillInclusive(DC, shadow, l - 1, t - 1, l - 1, b - 1);
    if (top) FillInclusive(DC, shadow, l, t - 1, r - 1, t - 1);
    // Given as the columns r + 2 to r + 1: as a rectangle that is the
    // column r + 1, the outer one of the edge, like the bottom row b + 1.
    if (right) FillInclusive(DC, shadow, r + 1, t - 2, r + 1, b + 1);
    if (bottom) FillInclusive(DC, shadow, l - 2, b + 1, r + 1, b + 1);
  };
  auto colouredLines = [&] {
    TRect inner, unused;
    DrawFrameLines(DC, R, Color, Color, Sides, inner);
    DrawFrameLines(DC, inner, Color, Color, Sides, unused);
  };
  TRect unused;
  switch (Type) {
    case fbtSunkenInner:
      faceLines();
      // Column r and row b lie just outside the adjusted rectangle, so this paints over part of
      // the edge DrawEdge has just drawn.
      if (right) FillInclusive(DC, face, r, t - 1, r, b);
      if (bottom) FillInclusive(DC, face, l - 1, b, r, b);
      break;
    case fbtSunkenOuter:
      if (left) FillInclusive(DC, face, l, t, l, b - 2);
      if (top) FillInclusive(DC, face, l, t, r - 2, t);
      if (right) FillInclusive(DC, face, r - 1, t, r - 1, b - 1);
      if (bottom) FillInclusive(DC, face, l, b - 1, r - 1, b - 1);
      if (right) FillInclusive(DC, window, r, t - 1, r, b);
      if (bottom) FillInclusive(DC, window, l - 1, b, r, b);
      break;
    case fbtRaised: {
      // The passes of DrawFlatFrame again, here inside the raised edge rather than on R.
      TRect edgeRect(rc), inner;
      DrawFrameLines(DC, edgeRect, Color, Color, Sides, inner);
      DrawFrameLines(DC, inner, Color, Color, Sides, unused);
      DrawFrameLines(DC, edgeRect, clBtnShadow, clBtnHighlight, Sides, unused);
      break;
    }
    case fbtRaisedInner:
      faceLines();
      break;
    case fbtRaisedOuter:
      faceLines();
      if (right) FillInclusive(DC, shadow, r, t - 1, r, b);
      if (bottom) FillInclusive(DC, shadow, l - 1, b, r, b);
      break;
    case fbtBump:
      bumpShadow();
      break;
    case fbtBigBump:
      bumpShadow();
      // Window colour goes on the outer left and top lines and the inner right and bottom ones,
      // the places bumpShadow leaves free. For R = 0..100 that is window at columns 0 and 98,
      // shadow at columns 1 and 99.
      if (left) FillInclusive(DC, window, l - 2, t - 2, l - 2, b);
      if (top) FillInclusive(DC, window, l - 2, t - 2, r, t - 2);
      // Given as the columns r + 1 to r: the column r.
      if (right) FillInclusive(DC, window, r, t - 2, r, b);
      if (bottom) FillInclusive(DC, window, l - 2, b, r, b);
      break;
    case fbtEtched:
      // Starts one pixel further left when a left edge exists, so that the line also covers that
      // edge's inner column.
      if (top) FillInclusive(DC, face, left ? l - 1 : l, t - 1, r - 1, t - 1);
      break;
    case fbtFramed:
      if (left) FillInclusive(DC, face, l - 1, t, l - 1, b - 1);
      if (top) FillInclusive(DC, face, l - 2, t - 1, r, t - 1);
      if (right) FillInclusive(DC, shadow, r + 1, t - 2, r + 1, b + 1);
      if (bottom) FillInclusive(DC, shadow, l - 2, b + 1, r + 1, b + 1);
      break;
    case fbtLine: {
      colouredLines();
      HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
      // This bottom line is drawn whatever Sides contains.
      FillInclusive(DC, frame, R.Left, R.Bottom - 1, R.Right - 1, R.Bottom - 1);
      break;
    }
    case fbtLineBorder:
      colouredLines();
      // Covers the outer of the two coloured rings; the inner one keeps Color.
      DrawFrameLines(DC, R, clWindowFrame, clWindowFrame, Sides, unused);
      break;
    case fbtNone:
      colouredLines();
      break;
    default:  // fbtSunken: the edge alone
      break;
  }
}

// ---------------------------------------------------------------------------
// Wide text

int DrawTextWide(HDC DC, const wchar_t* Text, int Count, TRect& R, UINT Flags) {
  // Written to only with DT_MODIFYSTRING, which asks for a writable text.
  return DrawTextWideEx(DC, const_cast<wchar_t*>(Text), Count, R, Flags, nullptr);
}

int DrawTextWide(HDC DC, const wchar_t* Text, int Count, TRect& R, UINT Flags,
                 TKlCharWidths* Widths) {
  // Text is passed on as writable here as well, so with DT_MODIFYSTRING the caller must supply a
  // buffer that can be changed.
  TKlDCText device(DC, Widths);
  return LayoutTextWide(device, &device, const_cast<wchar_t*>(Text), Count, R, Flags, nullptr);
}

int DrawTextWideEx(HDC DC, wchar_t* Text, int Count, TRect& R, UINT Flags, DRAWTEXTPARAMS* Params) {
  TKlDCText device(DC);
  return LayoutTextWide(device, &device, Text, Count, R, Flags, Params);
}

const wchar_t* NextTextLineWide(HDC DC, const wchar_t* Text, int& Count, int Overhang,
                                int& PrefixPos, int SpaceWidth, int TabWidth, UINT Flags, int Width,
                                int& Length, wchar_t* Line) {
  TKlDCText device(DC);
  return LayoutNextTextLine(device, Text, Count, Overhang, PrefixPos, SpaceWidth, TabWidth, Flags,
                            Width, Length, Line);
}

// ---------------------------------------------------------------------------
// Components

TCustomForm* GetOwnerForm(TComponent* Component) {
  // The search starts at the component itself, so a form returns itself. A null component, or an
  // owner chain without a form, gives null.
  for (TComponent* c = Component; c; c = c->Owner())
    if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Flat scroll bars

TKlScrollBarLayout FlatScrollBarLayout(const TRect& Bar, bool Vertical, bool IsScrollBarControl,
                                       bool Enabled, bool Tracking, const SCROLLINFO& Info,
                                       const TKlScrollBarMetrics& Metrics) {
  TKlScrollBarLayout layout;
  int a = Metrics.ArrowSize;
  int length = Vertical ? Bar.Height() : Bar.Width();
  if (length < 2 * a) {
    // Two arrows share a short bar; across, half a pixel rounds to even.
    int half = length / 2;
    // A horizontal bar of 15 has 7.5 per arrow and gets 8, one of 13 has 6.5 and gets 6; a
    // vertical bar rounds down.
    a = Vertical ? half : half + ((length % 2 != 0 && half % 2 != 0) ? 1 : 0);
  }
  if (Vertical) {
    layout.FirstButton = TRect(Bar.Left, Bar.Top, Bar.Right, Bar.Top + a);
    layout.SecondButton = TRect(Bar.Left, Bar.Bottom - a, Bar.Right, Bar.Bottom);
  } else {
    layout.FirstButton = TRect(Bar.Left, Bar.Top, Bar.Left + a, Bar.Bottom);
    layout.SecondButton = TRect(Bar.Right - a, Bar.Top, Bar.Right, Bar.Bottom);
  }
  // A disabled scroll bar control shows its buttons but no thumb.
  if (IsScrollBarControl && !Enabled) return layout;
  int range = Info.nMax - Info.nMin + 1;
  // The range is a divisor below.
  if (range == 0) return layout;
  int page = static_cast<int>(Info.nPage);
  int track = length - 2 * a;
  int thumb =
      page == 0 ? Metrics.SystemThumb : std::max(MulDiv(page, track, range), Metrics.MinThumb);
  if (thumb >= track) {
    thumb = track;
    // When the thumb would fill the track, a window's own bar leaves it out, while a control keeps
    // one as long as the track.
    if (!IsScrollBarControl) return layout;
  }
  int offset;
  // With the whole range on one page, range - page is 0 and cannot be divided by; the thumb then
  // sits at the start, one pixel shorter than the track.
  if (page == range) {
    offset = 0;
    --thumb;
  } else {
    // During a drag the thumb follows nTrackPos, the live position, rather than nPos.
    offset =
        MulDiv((Tracking ? Info.nTrackPos : Info.nPos) - Info.nMin, track - thumb, range - page);
  }
  int start = (Vertical ? Bar.Top : Bar.Left) + a + offset;
  layout.Thumb = Vertical ? TRect(Bar.Left, start, Bar.Right, start + thumb)
                          : TRect(start, Bar.Top, start + thumb, Bar.Bottom);
  layout.HasThumb = thumb <= track;
  return layout;
}

// Bar is 0 for the horizontal bar and 1 for the vertical one.
void DrawFlatScrollBar(HWND Wnd, HDC DC, const TRect& BarRect, int Bar, bool IsScrollBarControl,
                       bool Tracking, bool Raised) {
  TKlScrollBarMetrics m;
  m.ArrowSize = GetSystemMetrics(SM_CXHSCROLL);
  m.MinThumb = IsWin98Up() ? m.ArrowSize / 2 : 8;
  m.SystemThumb = GetSystemMetrics(Bar == 0 ? SM_CXHTHUMB : SM_CYVTHUMB);
  SCROLLINFO info{};
  // GetScrollInfo requires the size and mask to be set before the call.
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(Wnd, IsScrollBarControl ? SB_CTL : Bar == 0 ? SB_HORZ : SB_VERT, &info);
  TKlScrollBarLayout layout = FlatScrollBarLayout(BarRect, Bar == 1, IsScrollBarControl,
                                                  IsWindowEnabled(Wnd) != FALSE, Tracking, info, m);
  // While the thumb is being dragged only the thumb frame is redrawn; the buttons stay as painted.
  if (!Tracking) {
    DrawButtonFrame(DC, layout.FirstButton, Raised);
    DrawButtonFrame(DC, layout.SecondButton, Raised);
  }
  if (layout.HasThumb) DrawButtonFrame(DC, layout.Thumb, Raised);
}

// Bit 1 of Kind asks for the horizontal bar and bit 2 for the vertical one. Each is drawn only if
// the window really leaves room for it.
void DrawFlatScrollBars(HWND Wnd, HDC DC, const TRect& WindowRect, bool Raised, int Kind,
                        bool HTracking, bool VTracking, bool IsScrollBarControl) {
  if (Kind == 0) return;
  LONG_PTR style = GetWindowLongPtrA(Wnd, GWL_STYLE);
  LONG_PTR exStyle = GetWindowLongPtrA(Wnd, GWL_EXSTYLE);
  int border = (style & WS_BORDER)            ? GetSystemMetrics(SM_CXBORDER)
               : (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE)
                                              : 0;
  int vw = GetSystemMetrics(SM_CXHSCROLL), hh = GetSystemMetrics(SM_CYVSCROLL);
  RECT client, window;
  ::GetClientRect(Wnd, &client);
  GetWindowRect(Wnd, &window);
  // Moved to 0,0, the window's right and bottom become its width and height, which can be compared
  // with the client size.
  OffsetRect(&window, -window.left, -window.top);
  // A bar counts as present when the client area is smaller by at least border plus bar. With a
  // border of 1 and a bar of 17, a window 200 wide has a vertical bar if its client width is 182
  // or less.
  bool vertical = (Kind & 2) && window.right - client.right >= border + vw;
  bool horizontal = (Kind & 1) && window.bottom - client.bottom >= border + hh;
  const TRect& r = WindowRect;
  // With both bars present each stops short of the shared corner, which stays unpainted; a single
  // bar runs the full length between the borders.
  if (vertical && horizontal) {
    DrawFlatScrollBar(
        Wnd, DC,
        TRect(r.Left + border, r.Bottom - border - hh, r.Right - border - vw, r.Bottom - border), 0,
        IsScrollBarControl, HTracking, Raised);
    DrawFlatScrollBar(
        Wnd, DC,
        TRect(r.Right - border - vw, r.Top + border, r.Right - border, r.Bottom - border - hh), 1,
        IsScrollBarControl, VTracking, Raised);
  } else if (vertical) {
    DrawFlatScrollBar(
        Wnd, DC, TRect(r.Right - border - vw, r.Top + border, r.Right - border, r.Bottom - border),
        1, IsScrollBarControl, VTracking, Raised);
  } else if (horizontal) {
    DrawFlatScrollBar(
        Wnd, DC,
        TRect(r.Left + border, r.Bottom - border - hh, r.Right - border, r.Bottom - border), 0,
        IsScrollBarControl, HTracking, Raised);
  }
}

}  // namespace kl
