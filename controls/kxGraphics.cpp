/*
 * Draws frames, tiled bitmaps, glyphs and text through a canvas the wrapper points to, and manages
 * regions, clipping and button face colours. Painting methods set brush, font or copy mode on the
 * shared canvas, and several leave their colour behind, so callers set what they need before each
 * call. Text calls turn the control flags into platform flags, measure, place the rectangle and
 * then output through two overridable routines. Clip changes build a region object, combine it in
 * device coordinates and select the result.
 */
#include "kxGraphics.h"

#include <algorithm>

#include "Bitmaps.h"
#include "ImgList.h"

// Starts from DT_NOPREFIX and adds the platform bits of each flag set. Left and top alignment need
// no entry because DT_LEFT and DT_TOP are zero. For example, kxSingleLine | kxAlignVertCenter
// gives DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER.
UINT ToDrawTextFlags(int Flags) {
  static constexpr struct {
    int bit;
    UINT flags;
  } kMap[] = {
      {kxAlignRight, DT_RIGHT},
      {kxAlignHorzCenter, DT_CENTER},
      {kxAlignBottom, DT_BOTTOM},
      {kxAlignVertCenter, DT_VCENTER},
      {kxSingleLine, DT_SINGLELINE},
      {kxDontClip, DT_NOCLIP},
      {kxExpandTabs, DT_EXPANDTABS},
      {kxWordBreak, DT_WORDBREAK | DT_EDITCONTROL},
      {kxShowEndEllipsis, DT_END_ELLIPSIS},
      {kxCalcRect, DT_CALCRECT},
      {kxShowPathEllipsis, DT_PATH_ELLIPSIS},
  };
  UINT result = DT_NOPREFIX;
  for (const auto& m : kMap)
    if (Flags & m.bit) result |= m.flags;
  if (Flags & kxShowPrefix) result &= ~static_cast<UINT>(DT_NOPREFIX);
  return result;
}

// ---------------------------------------------------------------------------
// TkxRegion

TkxRegion* TkxRegionMeta::CreateFromHandle(HRGN AHandle) const {
  return ::Create<TkxRegion>(AHandle);
}

// Creates a real region handle without area, so Combine and Offset can work on it at once.
TkxRegion::TkxRegion() : TkxRegion(0, 0, 0, 0) {}

TkxRegion::TkxRegion(const TRect& R) {
  RECT r = R;
  handle_ = CreateRectRgnIndirect(&r);
}

TkxRegion::TkxRegion(int Left, int Top, int Right, int Bottom)
    : TkxRegion(TRect(Left, Top, Right, Bottom)) {}

// The region is the sole owner of its handle; a handle passed to the constructor must not be
// deleted elsewhere.
TkxRegion::~TkxRegion() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
}

bool TkxRegion::HasNoArea() const {
  RECT r;
  return GetRgnBox(handle_, &r) == NULLREGION;
}

void TkxRegion::Combine(TkxRegion* ARegion, RegionCombineMode AOperation, bool ADestroyRegion) {
  int mode = RegionCombineModeMap[AOperation & 3];
  // RGN_COPY copies the first source and ignores the second, so replacing has to name ARegion
  // first. The other modes take this region first, which matters for rcmDifference: it subtracts
  // ARegion from this one.
  if (AOperation == rcmReplace)
    CombineRgn(handle_, ARegion->Handle(), nullptr, mode);
  else
    CombineRgn(handle_, handle_, ARegion->Handle(), mode);
  if (ADestroyRegion) ARegion->Free();
}

// ---------------------------------------------------------------------------
// TkxCanvas

TkxCanvas* TkxCanvasMeta::Create(TCanvas* ACanvas) const { return ::Create<TkxCanvas>(ACanvas); }

TPoint TkxCanvas::WindowOrg() const {
  POINT p{};
  GetWindowOrgEx(Handle(), &p);
  return TPoint(p.x, p.y);
}

void TkxCanvas::SetBrushColor(TColor Value) {
  if (Brush()->Color() != Value) Brush()->SetColor(Value);
}

void TkxCanvas::FillRect(const TRect& R, TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Empty()) {
    canvas_->FillRect(R);
    return;
  }
  // The tile grid is anchored at the origin and goes on left of and above
  // it: cells are found by division rounding down, also for negative
  // coordinates (the last cell is the one holding Right - 1, Bottom - 1).
  auto floorDiv = [](int A, int B) { return A / B - (A % B != 0 && A < 0 ? 1 : 0); };
  int w = Bitmap->Width(), h = Bitmap->Height();
  // Right and Bottom are exclusive, hence the -1. With w = 8, Left = -3 and Right = 16, the
  // columns run from -1 to 1: -3 / 8 truncates to 0 and is lowered to -1, and 15 / 8 is 1.
  int firstCol = floorDiv(R.Left, w), lastCol = floorDiv(R.Right - 1, w);
  int firstRow = floorDiv(R.Top, h), lastRow = floorDiv(R.Bottom - 1, h);
  if (lastRow < firstRow) return;
  TCanvas* source = Bitmap->Canvas();
  for (int row = firstRow; row <= lastRow; ++row)
    for (int col = firstCol; col <= lastCol; ++col) {
      TRect dest;
      // Edge cells are cut to R, so nothing is painted outside it.
      IntersectRect(dest, Bounds(col * w, row * h, w, h), R);
      TRect src = dest;
      // Moves the cut cell back into bitmap coordinates, so a partly covered tile shows the
      // matching part of the bitmap.
      OffsetRect(src, -col * w, -row * h);
      canvas_->CopyRect(dest, source, src);
    }
}

void TkxCanvas::FrameRect(const TRect& R, TColor Color, int LineWidth, TkxBorders Borders) {
  // The colour stays in the brush after the call.
  if (Color != clDefault) SetBrushColor(Color);
  if (Borders.Contains(bLeft)) FillRect(TRect(R.Left, R.Top, R.Left + LineWidth, R.Bottom));
  if (Borders.Contains(bRight)) FillRect(TRect(R.Right - LineWidth, R.Top, R.Right, R.Bottom));
  if (Borders.Contains(bTop)) FillRect(TRect(R.Left, R.Top, R.Right, R.Top + LineWidth));
  if (Borders.Contains(bBottom)) FillRect(TRect(R.Left, R.Bottom - LineWidth, R.Right, R.Bottom));
}

void TkxCanvas::DrawSideFrame(const TRect& R, TColor LeftTopColor, TColor RightBottomColor,
                              TkxBorders Borders, int Width) {
  // Right and bottom come last, so they own the top-right and bottom-left corners.
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    if (!Borders.Contains(side)) continue;
    // Each band starts from the full rectangle and has one edge moved, so bands overlap at the
    // corners and the later one wins.
    TRect band = R;
    switch (side) {
      case bLeft:
        band.Right = band.Left + Width;
        break;
      case bTop:
        band.Bottom = band.Top + Width;
        break;
      case bRight:
        band.Left = band.Right - Width;
        break;
      case bBottom:
        band.Top = band.Bottom - Width;
        break;
    }
    SetBrushColor(side == bLeft || side == bTop ? LeftTopColor : RightBottomColor);
    FillRect(band);
  }
}

void TkxCanvas::Draw3DEdge(const TRect& R, bool Sunken, bool Outer, TkxBorders Borders) {
  static constexpr TColor kColors[2][2][2] = {
      // raised: inner, outer
      {{clBtnHighlight, clBtnShadow}, {cl3DLight, cl3DDkShadow}},
      // sunken: inner, outer
      {{cl3DDkShadow, cl3DLight}, {clBtnShadow, clBtnHighlight}},
  };
  // Each pair holds the left/top colour, then the right/bottom one. A raised outer edge picks
  // cl3DLight and cl3DDkShadow. A two-pixel edge takes two calls, the inner one on a rectangle
  // shrunk by a pixel.
  const TColor* c = kColors[Sunken][Outer];
  DrawSideFrame(R, c[0], c[1], Borders, 1);
}

// The platform draws the focus rectangle by XOR, so a second call with the same rectangle removes
// it. The colours are set before the handle is requested, because that request selects them.
void TkxCanvas::DrawFocusRect(const TRect& R) {
  SetBrushColor(clWhite);
  Font()->SetColor(clBlack);
  canvas_->Handle();  // selects the font
  canvas_->DrawFocusRect(R);
}

void TkxCanvas::InvertRect(const TRect& R) {
  // Destination inversion ignores the source pixels, so the canvas can serve as its own source.
  // Afterwards the copy mode is cmSrcCopy, whatever it was before.
  canvas_->SetCopyMode(cmDstInvert);
  canvas_->CopyRect(R, canvas_, R);
  canvas_->SetCopyMode(cmSrcCopy);
}

void TkxCanvas::DrawGlyph(int X, int Y, TBitmap* Glyph, bool Enabled, TColor BackgroundColor) {
  int w = Glyph->Width(), h = Glyph->Height();
  if (Enabled) {
    // Only the brush style is put back at the end; a given BackgroundColor stays in the brush.
    TBrushStyle style = Brush()->Style();
    if (BackgroundColor == clNone)
      Brush()->SetStyle(bsClear);
    else
      Brush()->SetColor(BackgroundColor);
    canvas_->BrushCopy(Bounds(X, Y, w, h), Glyph, TRect(0, 0, w, h), Glyph->TransparentColor());
    Brush()->SetStyle(style);
    return;
  }
  // The disabled look comes from the image list's drawing with its enabled argument false. With a
  // background colour the glyph is composed on a temporary bitmap first and reaches the canvas in
  // one step.
  TImageList* images = ::Create<TImageList>(nullptr);
  TBitmap* background = nullptr;
  try {
    images->SetSize(w, h);
    if (BackgroundColor != clNone) {
      background = ::Create<TBitmap>();
      background->SetSize(w, h);
      background->Canvas()->Brush()->SetColor(BackgroundColor);
      background->Canvas()->FillRect(TRect(0, 0, w, h));
    }
    images->AddMasked(Glyph,
                      Glyph->TransparentMode() == tmFixed ? Glyph->TransparentColor() : clDefault);
    if (background) {
      images->Draw(background->Canvas(), 0, 0, 0, false);
      canvas_->Draw(X, Y, background);
    } else {
      images->Draw(canvas_, X, Y, 0, false);
    }
  } catch (...) {
    // Both temporary objects are freed here and on the normal path, so an exception from drawing
    // leaks neither.
    FreeObj(background);
    images->Free();
    throw;
  }
  FreeObj(background);
  images->Free();
}

// Measures the text as one line, without wrapping. The size stays zero if the platform call fails.
SIZE TkxCanvas::MeasureText(const AnsiString& Text) {
  SIZE size{};
  GetTextExtentPoint32A(canvas_->Handle(), Text.c_str(), static_cast<int>(Text.size()), &size);
  return size;
}

int TkxCanvas::MeasureFontHeight(TFont* AFont) {
  SetFont(AFont);
  return TextHeight("Qq");
}

// The incoming width is the wrapping limit for kxWordBreak, and the incoming size is the space to
// align in. DT_CALCRECT is added here, so nothing is drawn.
void TkxCanvas::CalcTextBounds(const AnsiString& Text, TRect& R, int Flags) {
  int w0 = R.Width(), h0 = R.Height();
  UINT flags = ToDrawTextFlags(Flags);
  RECT r = R;
  // Measured from the top: some platforms move a bottom-aligned single line
  // down even while only measuring it.
  ::DrawTextA(canvas_->Handle(), Text.c_str(), static_cast<int>(Text.size()), &r,
              (flags & ~static_cast<UINT>(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
  R = r;
  int w1 = R.Width(), h1 = R.Height();
  // Alignment is applied by hand to the measured rectangle. With a former width of 100 and a text
  // width of 40, centring moves it right by 30 and right alignment by 60.
  if (flags & DT_CENTER)
    OffsetRect(R, (w0 - w1) / 2, 0);
  else if (flags & DT_RIGHT)
    OffsetRect(R, w0 - w1, 0);
  if (flags & DT_VCENTER)
    OffsetRect(R, 0, (h0 - h1) / 2);
  else if (flags & DT_BOTTOM)
    OffsetRect(R, 0, h0 - h1);
}

// Plain single lines are placed here and go to ExtTextOut; text needing wrapping, prefixes or
// ellipses goes to the platform's DrawText. The canvas's brush style and font colour are restored
// on both the normal and the exception path.
void TkxCanvas::DrawText(const AnsiString& Text, const TRect& ARect, int Flags, bool Enabled) {
  if (Text.empty()) return;
  TRect R = ARect;
  bool extTextOut =
      (Flags & kxSingleLine) && !(Flags & (kxShowPrefix | kxShowEndEllipsis | kxShowPathEllipsis));
  SIZE size = MeasureText(Text);
  // Text strictly smaller than the rectangle in both directions is drawn without clipping.
  if (size.cx < R.Width() && size.cy < R.Height()) Flags |= kxDontClip;
  int d = Enabled ? 0 : 1;  // the embossed copy takes one more pixel
  UINT format = 0, options = 0;
  if (!extTextOut) {
    // The platform aligns only single lines vertically.
    int vert = Flags & (kxAlignBottom | kxAlignVertCenter);
    if (!(Flags & kxSingleLine) && vert) {
      // The width is reduced by d so that wrapping leaves room for the shifted copy. Only the
      // block's height is used, so its zero starting height does no harm. With Bottom = 50, a
      // block of 30 and d = 1, bottom alignment gives Top = 19.
      TRect block(0, 0, R.Width() - d, 0);
      CalcTextBounds(Text, block, Flags);
      if (vert == kxAlignBottom)
        R.Top = R.Bottom - (block.Height() + d);
      else if (vert == kxAlignVertCenter)
        R.Top = (R.Top + R.Bottom - block.Height()) / 2;
    }
    format = ToDrawTextFlags(Flags);
  } else {
    // Text that does not fit keeps its left edge, so its beginning stays visible. For Left = 10,
    // Right = 110 and a width of 40, centring starts at 40. Left and right flags set together
    // match neither case and also start at the left.
    if (size.cx < R.Width()) {
      int horz = Flags & (kxAlignLeft | kxAlignRight | kxAlignHorzCenter);
      if (horz == kxAlignRight)
        R.Left = R.Right - size.cx - d;
      else if (horz == kxAlignHorzCenter)
        R.Left = (R.Left + R.Right - size.cx) / 2;
    }
    if (size.cy < R.Height()) {
      int vert = Flags & (kxAlignTop | kxAlignBottom | kxAlignVertCenter);
      if (vert == kxAlignBottom)
        R.Top = R.Bottom - size.cy - d;
      else if (vert == kxAlignVertCenter)
        R.Top = (R.Top + R.Bottom - size.cy) / 2;
    }
    options = (Flags & kxDontClip) ? 0 : ETO_CLIPPED;
  }
  // Captures R by reference, so each call draws at its current position. The handle is fetched on
  // every call to select the font colour set just before.
  auto output = [&] {
    HDC dc = canvas_->Handle();
    if (extTextOut) {
      OutputExtTextOut(dc, R.Left, R.Top, options, R, Text);
    } else {
      // DrawText may change the rectangle it is given, so it gets a copy and R stays valid for the
      // second pass.
      TRect r = R;
      OutputDrawText(dc, Text, r, format);
    }
  };
  TBrushStyle style = Brush()->Style();
  TColor color = Font()->Color();
  try {
    if (!Enabled) {
      // The highlight copy is drawn one pixel right and down, then the shadow copy over it at the
      // original place. The clear brush keeps the second pass from filling over the first.
      ++R.Left;
      ++R.Top;
      Brush()->SetStyle(bsClear);
      Font()->SetColor(clBtnHighlight);
      output();
      OffsetRect(R, -1, -1);
      Font()->SetColor(clBtnShadow);
    }
    output();
  } catch (...) {
    if (Brush()->Style() != style) Brush()->SetStyle(style);
    Font()->SetColor(color);
    throw;
  }
  if (Brush()->Style() != style) Brush()->SetStyle(style);
  Font()->SetColor(color);
}

void TkxCanvas::OutputDrawText(HDC DC, const AnsiString& Text, TRect& R, UINT Format) {
  ::DrawTextA(DC, Text.c_str(), static_cast<int>(Text.size()), R.Ptr(), Format);
}

void TkxCanvas::OutputExtTextOut(HDC DC, int X, int Y, UINT Options, const TRect& R,
                                 const AnsiString& Text) {
  ExtTextOutA(DC, X, Y, Options, R.Ptr(), Text.c_str(), static_cast<UINT>(Text.size()), nullptr);
}

void TkxCanvas::ExcludeClipRect(const TRect& R) {
  ::ExcludeClipRect(Handle(), R.Left, R.Top, R.Right, R.Bottom);
}

void TkxCanvas::IntersectClipRect(const TRect& R) {
  ::IntersectClipRect(Handle(), R.Left, R.Top, R.Right, R.Bottom);
}

TkxRegion* TkxCanvas::GetClipRegion() {
  // GetClipRgn copies into an existing region, so one has to be created first. A result other than
  // 1 means no region was copied, and the huge rectangle stands in for it.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(Handle(), rgn) != 1) SetRectRgn(rgn, 0, 0, kHugeClip, kHugeClip);
  return TkxRegion::StaticClass().CreateFromHandle(rgn);
}

void TkxCanvas::SetClipRegion(TkxRegion* ARegion, RegionCombineMode AOperation,
                              bool ADestroyRegion) {
  if (AOperation == rcmReplace) {
    // The platform selects a copy, so ARegion can be freed or reused afterwards.
    SelectClipRgn(Handle(), ARegion->Handle());
  } else {
    TPoint org = WindowOrg();
    // With a window origin of (10, 0), logical x = 10 is device x = 0, hence the negative offset.
    ARegion->Offset(-org.X, -org.Y);
    TkxRegion* clip = GetClipRegion();
    clip->Combine(ARegion, AOperation, false);
    // Runs the replace branch above and frees the temporary clip; ARegion is still governed by its
    // own flag below.
    SetClipRegion(clip, rcmReplace, true);
  }
  if (ADestroyRegion) ARegion->Free();
}

// True if any part of R, in logical coordinates, lies within the clip region.
bool TkxCanvas::RectVisible(const TRect& R) {
  RECT r = R;
  return ::RectVisible(Handle(), &r) != 0;
}

// ---------------------------------------------------------------------------
// Screen canvases

TScreenCanvas::~TScreenCanvas() {
  if (dc_) {
    // Detached first, so the canvas no longer refers to the device context when it is released. If
    // no handle was ever needed, dc_ is null and there is nothing to release.
    SetHandle(nullptr);
    ReleaseDC(nullptr, dc_);
    dc_ = nullptr;
  }
}

void TScreenCanvas::CreateHandle() {
  dc_ = GetDC(nullptr);
  SetHandle(dc_);
}

TkxScreenCanvas* TkxScreenCanvasMeta::Create() const { return ::Create<TkxScreenCanvas>(); }

// The base starts with no canvas, so its drawing methods can be used only after SetCanvas.
TkxScreenCanvas::TkxScreenCanvas() : TkxCanvas(nullptr) { SetCanvas(::Create<TScreenCanvas>()); }

TkxScreenCanvas::~TkxScreenCanvas() {
  TCanvas* canvas = Canvas();
  SetCanvas(nullptr);
  canvas->Free();
}

// ---------------------------------------------------------------------------
// Colours

TColor BlendButtonColors(TColor Face, TColor Highlight, TColor Window, int A, int B, int C) {
  if (Face == 0 || Face == 0xFFFFFF) return Highlight;
  auto channel = [&](int shift) {
    auto c = [shift](TColor v) { return (v >> shift) & 0xFF; };
    // Each share is rounded on its own. With the hot weights -2, 30, 72 and channel values 200,
    // 100, 255 this gives -4 + 30 + 184 = 210. The negative weight can push a dark sum below zero,
    // which the clamp catches before the shift would spill into other channels.
    int v = MulDiv(c(Face), A, 100) + MulDiv(c(Highlight), B, 100) + MulDiv(c(Window), C, 100);
    return std::clamp(v, 0, 255) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

namespace {

TColor BlendSystemColors(const int (&Weights)[3]) {
  // System colours are resolved to RGB first, because the blend works on single channels. They are
  // read on every call, so a changed colour scheme takes effect at once.
  TColor face = ColorToRGB(clBtnFace), highlight = ColorToRGB(clHighlight);
  // A black or white face has nothing to blend with.
  if (face == 0 || face == 0xFFFFFF) return highlight;
  return GetNearestScreenColor(
      BlendButtonColors(face, highlight, ColorToRGB(clWindow), Weights[0], Weights[1], Weights[2]));
}

}  // namespace

TColor GetHotBlendColor() { return BlendSystemColors(kxHotBlend); }

TColor GetPressedBlendColor() { return BlendSystemColors(kxPressedBlend); }

TColor GetNearestScreenColor(TColor Color) {
  HDC dc = GetDC(nullptr);
  // On a true-colour screen the colour comes back unchanged; on a palette display it is the
  // closest available entry.
  COLORREF result = GetNearestColor(dc, static_cast<COLORREF>(ColorToRGB(Color)));
  ReleaseDC(nullptr, dc);
  return static_cast<TColor>(result);
}

KL_CLASS_IMPL(TkxRegion)
KL_CLASS_IMPL(TkxCanvas)
KL_CLASS_IMPL(TScreenCanvas)
KL_CLASS_IMPL(TkxScreenCanvas)
