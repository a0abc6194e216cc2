// The drawing layer of the control family: a region object, the canvas
// wrapper every painter draws through (frames with chosen sides, 3D edges,
// bitmap tiling, glyphs, text with one set of alignment flags, clipping),
// a canvas on the screen, and the blend colours of flat button faces.
#pragma once

#include <windows.h>

#include "Graphics.h"
#include "TypInfo.h"
#include "Types.h"

// ---------------------------------------------------------------------------
// Small types

enum TkxBorder { bLeft, bTop, bRight, bBottom };
KL_ENUM_INFO(TkxBorder, "bLeft", "bTop", "bRight", "bBottom")
using TkxBorders = TSet<TkxBorder, 8>;
inline constexpr TkxBorders kxAllBorders{bLeft, bTop, bRight, bBottom};

enum TkxGridLines { glBoth, glNone, glVertical, glHorizontal };

using RegionCombineMode = BYTE;
inline constexpr RegionCombineMode rcmReplace = 0;
inline constexpr RegionCombineMode rcmUnion = 1;
inline constexpr RegionCombineMode rcmDifference = 2;
inline constexpr RegionCombineMode rcmIntersect = 3;
// The platform's combine mode of each RegionCombineMode.
inline constexpr int RegionCombineModeMap[4] = {RGN_COPY, RGN_OR, RGN_DIFF, RGN_AND};

// Text flags of TkxCanvas::DrawText and CalcTextBounds.
inline constexpr int kxAlignLeft = 0x1;
inline constexpr int kxAlignRight = 0x2;
inline constexpr int kxAlignHorzCenter = 0x4;
inline constexpr int kxAlignTop = 0x8;
inline constexpr int kxAlignBottom = 0x10;
inline constexpr int kxAlignVertCenter = 0x20;
inline constexpr int kxSingleLine = 0x40;
inline constexpr int kxDontClip = 0x80;
inline constexpr int kxExpandTabs = 0x100;
inline constexpr int kxShowPrefix = 0x200;
inline constexpr int kxWordBreak = 0x400;
inline constexpr int kxShowEndEllipsis = 0x800;
inline constexpr int kxCalcRect = 0x1000;
inline constexpr int kxShowPathEllipsis = 0x2000;

// The platform's DrawText flags of a set of text flags (DT_NOPREFIX unless
// the prefix is to be shown).
UINT ToDrawTextFlags(int Flags);

// ---------------------------------------------------------------------------
// TkxRegion

class TkxRegion;

// Class references of regions: the virtual constructor taking a handle.
class TkxRegionMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxRegion* CreateFromHandle(HRGN AHandle) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxRegion* CreateFromHandle(HRGN AHandle) const override;
  };
};

// Owns a region handle.
class TkxRegion : public TObject {
  KL_CLASS_META_EXTERN(TkxRegion, TObject, TkxRegionMeta)
 public:
  // The empty rectangle (0, 0, 0, 0).
  TkxRegion();
  // Takes over the handle.
  explicit TkxRegion(HRGN AHandle) : handle_(AHandle) {}
  explicit TkxRegion(const TRect& R);
  TkxRegion(int Left, int Top, int Right, int Bottom);
  ~TkxRegion() override;

  HRGN Handle() const { return handle_; }
  bool HasNoArea() const;
  // Combines ARegion into this region; ARegion is freed afterwards when ADestroyRegion.
  void Combine(TkxRegion* ARegion, RegionCombineMode AOperation, bool ADestroyRegion = true);
  void Offset(int DX, int DY) { OffsetRgn(handle_, DX, DY); }

 private:
  HRGN handle_;
};

template <class Base, class C>
TkxRegion* TkxRegionMeta::Ctor<Base, C>::CreateFromHandle(HRGN AHandle) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, HRGN>) {
    return Base::CreateFromHandle(AHandle);
  } else {
    return ::Create<C>(AHandle);
  }
}

// ---------------------------------------------------------------------------
// TkxCanvas

class TkxCanvas;

// Class references of canvas wrappers: the virtual constructor taking the canvas.
class TkxCanvasMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCanvas* Create(TCanvas* ACanvas) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCanvas* Create(TCanvas* ACanvas) const override;
  };
};

// Draws on a framework canvas it does not own. It keeps no state of its
// own: brush, font, pen, copy mode and clip region all live in the canvas
// and its device context. There is no clip stack: save the clip with
// GetClipRegion and put it back with SetClipRegion.
class TkxCanvas : public TObject {
  KL_CLASS_META_EXTERN(TkxCanvas, TObject, TkxCanvasMeta)
 public:
  explicit TkxCanvas(TCanvas* ACanvas) : canvas_(ACanvas) {}

  TCanvas* Canvas() const { return canvas_; }
  TBrush* Brush() const { return canvas_->Brush(); }
  TFont* Font() const { return canvas_->Font(); }
  void SetFont(TFont* Value) { canvas_->SetFont(Value); }
  TPen* Pen() const { return canvas_->Pen(); }
  HDC Handle() const { return canvas_->Handle(); }
  TPoint WindowOrg() const;
  void SetPixels(int X, int Y, TColor Value) { canvas_->SetPixels(X, Y, Value); }

  // Drawing
  void SetBrushColor(TColor Value);
  // Fills with the brush, or tiles the bitmap on a grid anchored at the
  // canvas origin; a nil or empty bitmap (zero width or height) fills.
  void FillRect(const TRect& R, TBitmap* Bitmap = nullptr);
  // Bands of LineWidth along the chosen sides in Color (clDefault: the brush colour).
  void FrameRect(const TRect& R, TColor Color = clDefault, int LineWidth = 1,
                 TkxBorders Borders = kxAllBorders);
  // Left and top in LeftTopColor, then right and bottom over them in RightBottomColor.
  void DrawSideFrame(const TRect& R, TColor LeftTopColor, TColor RightBottomColor,
                     TkxBorders Borders = kxAllBorders, int Width = 1);
  // A one-pixel edge of the system's 3D colours.
  void Draw3DEdge(const TRect& R, bool Sunken, bool Outer, TkxBorders Borders = kxAllBorders);
  void DrawFocusRect(const TRect& R);
  void InvertRect(const TRect& R);
  // The glyph at (X, Y), its transparent colour showing BackgroundColor
  // (clNone: what is below); greyed when not Enabled.
  void DrawGlyph(int X, int Y, TBitmap* Glyph, bool Enabled = true,
                 TColor BackgroundColor = clNone);
  // Text in R (left unchanged) aligned by the text flags; embossed when not Enabled.
  void DrawText(const AnsiString& Text, const TRect& R, int Flags, bool Enabled = true);
  // R becomes the text's extent, aligned within R's former size by Flags.
  void CalcTextBounds(const AnsiString& Text, TRect& R, int Flags);
  SIZE MeasureText(const AnsiString& Text);
  int TextWidth(const AnsiString& Text) { return MeasureText(Text).cx; }
  int TextHeight(const AnsiString& Text) { return MeasureText(Text).cy; }
  // The canvas takes the font; the height of "Qq" in it.
  int MeasureFontHeight(TFont* AFont);

  void CopyRect(const TRect& Dest, TCanvas* ACanvas, const TRect& Source) {
    canvas_->CopyRect(Dest, ACanvas, Source);
  }
  void Draw(int X, int Y, TGraphic* Graphic) { canvas_->Draw(X, Y, Graphic); }
  void MoveTo(int X, int Y) { canvas_->MoveTo(X, Y); }
  void LineTo(int X, int Y) { canvas_->LineTo(X, Y); }
  void Polygon(const TPoint* Points, int Count) { canvas_->Polygon(Points, Count); }
  void Polyline(const TPoint* Points, int Count) { canvas_->Polyline(Points, Count); }
  void SetPixel(int X, int Y, TColor Color) { canvas_->SetPixels(X, Y, Color); }

  // Clipping
  void ExcludeClipRect(const TRect& R);
  void IntersectClipRect(const TRect& R);
  // A copy of the clip region, in device coordinates, for the caller to
  // free; without a clip region the whole surface (a huge rectangle).
  TkxRegion* GetClipRegion();
  // rcmReplace selects ARegion as it is (device coordinates); the other
  // operations move ARegion from logical to device coordinates (changing
  // it) and combine it into the current clip. ARegion is freed afterwards
  // when ADestroyRegion.
  void SetClipRegion(TkxRegion* ARegion, RegionCombineMode AOperation, bool ADestroyRegion = true);
  bool RectVisible(const TRect& R);

  // The side of the clip rectangle meaning "no clip region".
  static constexpr int kHugeClip = 107374182;

 protected:
  // The two text routines DrawText chooses between.
  virtual void OutputDrawText(HDC DC, const AnsiString& Text, TRect& R, UINT Format);
  virtual void OutputExtTextOut(HDC DC, int X, int Y, UINT Options, const TRect& R,
                                const AnsiString& Text);

  // Set by TkxScreenCanvas, which owns its canvas.
  void SetCanvas(TCanvas* ACanvas) { canvas_ = ACanvas; }

 private:
  TCanvas* canvas_;
};

template <class Base, class C>
TkxCanvas* TkxCanvasMeta::Ctor<Base, C>::Create(TCanvas* ACanvas) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TCanvas*>) {
    return Base::Create(ACanvas);
  } else {
    return ::Create<C>(ACanvas);
  }
}

// ---------------------------------------------------------------------------
// Screen canvases

// A canvas on the screen's device context, taken when first needed and
// released when the canvas is freed.
class TScreenCanvas : public TCanvas {
  KL_CLASS_EXTERN(TScreenCanvas, TCanvas)
 public:
  TScreenCanvas() = default;
  ~TScreenCanvas() override;

 protected:
  void CreateHandle() override;

 private:
  HDC dc_ = nullptr;
};

class TkxScreenCanvas;

class TkxScreenCanvasMeta : public TkxCanvasMeta {
 public:
  using TkxCanvasMeta::TkxCanvasMeta;
  virtual TkxScreenCanvas* Create() const;
  using TkxCanvasMeta::Create;

  template <class Base, class C>
  class Ctor : public TkxCanvasMeta::Ctor<Base, C> {
   public:
    using TkxCanvasMeta::Ctor<Base, C>::Ctor;
    using TkxCanvasMeta::Ctor<Base, C>::Create;
    TkxScreenCanvas* Create() const override;
  };
};

// A canvas wrapper for measuring and drawing where no window canvas is at
// hand; it owns its screen canvas.
class TkxScreenCanvas : public TkxCanvas {
  KL_CLASS_META_EXTERN(TkxScreenCanvas, TkxCanvas, TkxScreenCanvasMeta)
 public:
  TkxScreenCanvas();
  ~TkxScreenCanvas() override;
};

template <class Base, class C>
TkxScreenCanvas* TkxScreenCanvasMeta::Ctor<Base, C>::Create() const {
  if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) {
    return Base::Create();
  } else {
    return ::Create<C>();
  }
}

// ---------------------------------------------------------------------------
// Colours

// The face of a hot (mouse-over) flat button.
TColor GetHotBlendColor();
// The face of a pressed flat button.
TColor GetPressedBlendColor();
// The blend of the three colours (RGB values) with the weights in percent,
// each channel kept within 0..255; a black or white face gives Highlight.
// Not yet mapped to a screen colour.
TColor BlendButtonColors(TColor Face, TColor Highlight, TColor Window, int A, int B, int C);
inline constexpr int kxHotBlend[3] = {-2, 30, 72};
inline constexpr int kxPressedBlend[3] = {14, 44, 40};
// The screen's nearest colour.
TColor GetNearestScreenColor(TColor Color);
