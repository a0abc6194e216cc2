// A progress bar drawn by itself: solid, blocks, gradient, gradient blocks or
// a tiled picture, horizontal or vertical, with bevels around the control and
// around each block and an optional centred text (the position or a
// percentage). Position is not kept within Min and Max.
#pragma once

#include <windows.h>

#include "Controls.h"
#include "Graphics.h"
#include "TypInfo.h"

// The bevel names are those of the framework's TBevelCut, so they live in
// the type's own scope: TktfBevelOuter::bvLowered.
enum class TktfBevelOuter { bvNone, bvLowered, bvRaised };
KL_ENUM_INFO(TktfBevelOuter, "bvNone", "bvLowered", "bvRaised")

enum TktfPBOrientation { orVertical, orHorizontal };
KL_ENUM_INFO(TktfPBOrientation, "orVertical", "orHorizontal")

enum TktfShowTextStyle { stsPercent, stsPosition };
KL_ENUM_INFO(TktfShowTextStyle, "stsPercent", "stsPosition")

enum TktfPBStyle { sSolid, sRectangles, sExSolid, sExRectangles, sPictures };
KL_ENUM_INFO(TktfPBStyle, "sSolid", "sRectangles", "sExSolid", "sExRectangles", "sPictures")

// The colour i steps of n from C1 towards C2, each channel truncated (C1 for
// n = 0). System colours are taken at their present values.
TColor BlendColor(TColor C1, TColor C2, int i, int n);

class TktfProgressBar : public TCustomControl {
  KL_CLASS_META_EXTERN(TktfProgressBar, TCustomControl, TPublishedMeta<TCustomControl::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TktfProgressBar(TComponent* AOwner);
  ~TktfProgressBar() override;
  void Loaded() override;

  TktfBevelOuter BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TktfBevelOuter Value);
  TktfBevelOuter BarBevelOuter() const { return barBevelOuter_; }
  void SetBarBevelOuter(TktfBevelOuter Value);
  TktfPBOrientation Orientation() const { return orientation_; }
  void SetOrientation(TktfPBOrientation Value);
  // Max is taken when it is not below Min, Min when it is not above Max.
  int Max() const { return max_; }
  void SetMax(int Value);
  int Min() const { return min_; }
  void SetMin(int Value);
  int Position() const { return position_; }
  void SetPosition(int Value);
  bool ShowText() const { return showText_; }
  void SetShowText(bool Value);
  TktfShowTextStyle ShowTextStyle() const { return showTextStyle_; }
  void SetShowTextStyle(TktfShowTextStyle Value);
  TColor BeginColor() const { return beginColor_; }
  void SetBeginColor(TColor Value);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor Value);
  TktfPBStyle Style() const { return style_; }
  void SetStyle(TktfPBStyle Value);
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* Value);
  // Kept for the stored form only.
  int Step() const { return step_; }
  void SetStep(int Value) { step_ = Value; }
  bool TransparentGlyph() const { return transparentGlyph_; }
  void SetTransparentGlyph(bool Value);

  // The text the bar shows: the position, or the percentage rounded half
  // to even followed by " %" (0 while Max equals Min).
  AnsiString DisplayText() const;

 protected:
  void Paint() override;
  // Invalidates the strip between the old and the new end of the bar and
  // updates the control at once.
  virtual void InvalidateBarChange(int OldPosition);
  // Invalidates the box the widest text takes.
  virtual void InvalidateText();

 private:
  // Where the bar of Position ends within R: the right edge (horizontal) or
  // the top (vertical), kept within R; false while Max equals Min.
  bool BarEnd(int Position, const TRect& R, int& End) const;
  int BlockSize(const TRect& R) const;
  void DrawBevel(TCanvas* Canvas, const TRect& R, TktfBevelOuter Bevel);
  void DrawBarBevel(TCanvas* Canvas, const TRect& R) { DrawBevel(Canvas, R, barBevelOuter_); }
  void PaintBar(TCanvas* Canvas, const TRect& Inner);
  void PaintBlocks(TCanvas* Canvas, const TRect& Inner, const TRect& Bar, bool Blend);
  void PaintPictures(TCanvas* Canvas, const TRect& Bar);
  void PaintText(TCanvas* Canvas);

  TktfBevelOuter bevelOuter_ = TktfBevelOuter::bvLowered;
  TktfBevelOuter barBevelOuter_ = TktfBevelOuter::bvNone;
  TktfPBOrientation orientation_ = orVertical;
  int max_ = 100;
  int min_ = 0;
  int position_ = 0;
  bool showText_ = false;
  TktfShowTextStyle showTextStyle_ = stsPercent;
  TColor beginColor_ = clNavy;
  TColor endColor_ = clWhite;
  TktfPBStyle style_ = sRectangles;
  TOwnedPtr<TBitmap> glyph_;
  int step_ = 10;
  bool transparentGlyph_ = true;
};
