// Tooltips as speech balloons: a rounded box with a pointer towards the
// cursor, a dotted shadow over the screen behind it, the text wrapped to a
// chosen width, placed on a side of the cursor where it stays on screen.
#pragma once

#include <windows.h>

#include "Controls.h"
#include "Graphics.h"
#include "StartupTable.h"
#include "TypInfo.h"

enum THintDirection { hdUpRight, hdUpLeft, hdDownRight, hdDownLeft };
KL_ENUM_INFO(THintDirection, "hdUpRight", "hdUpLeft", "hdDownRight", "hdDownLeft")

using TOnSelectHintDirection = TEvent<void(TControl* HintControl, THintDirection& HintDirection)>;

// The font-changed notification the balloon settings listen to.
inline constexpr UINT CM_BALLOONFONTCHANGED = 45070;

inline constexpr int kMaxHintWidth = 300;

// The balloon unit's shared settings (the last write of any settings
// component wins), started and ended with the application.
void BalloonHintInitialize();
void BalloonHintFinalize();
inline constexpr TUnitEntry BalloonHintUnit{"BalloonHint", BalloonHintInitialize,
                                            BalloonHintFinalize};
int BalloonHintWidth();
int BalloonHintRadius();
bool BalloonHintActive();

class TBalloonHint : public TComponent {
  KL_CLASS_META_EXTERN(TBalloonHint, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TBalloonHint(TComponent* AOwner);
  ~TBalloonHint() override;

  THintDirection HintDirection() const { return direction_; }
  void SetHintDirection(THintDirection Value) { direction_ = Value; }
  TColor HintColor() const { return color_; }
  void SetHintColor(TColor Value) { color_ = Value; }
  TColor HintShadowColor() const { return shadowColor_; }
  void SetHintShadowColor(TColor Value) { shadowColor_ = Value; }
  TFont* HintFont() const { return font_; }
  void SetHintFont(TFont* Value);
  int HintPauseTime() const { return pauseTime_; }
  void SetHintPauseTime(int Value);
  int HintRadius() const { return radius_; }
  void SetHintRadius(int Value);
  bool HintActive() const { return active_; }
  void SetHintActive(bool Value);
  int HintWidth() const { return width_; }
  void SetHintWidth(int Value);

  TOnSelectHintDirection OnSelectHintDirection;

  // Makes the application show its hints in balloons (or plain again) from
  // its next hint on.
  void ApplyHintClass(bool Active);

  // The font-changed notification (CM_BALLOONFONTCHANGED) makes the hint
  // window take the font again.
  void Dispatch(TMessage& Message);
  // The side for a hint over Control: HintDirection, or this hint only what
  // OnSelectHintDirection answers.
  THintDirection SelectHintDirection(TControl* Control);

 protected:
  void Loaded() override;

 private:
  THintDirection direction_ = hdUpRight;
  TColor color_ = TColor(65535);
  TColor shadowColor_ = TColor(8388736);
  TFont* font_ = nullptr;
  int pauseTime_ = 1000;
  int radius_ = 18;
  bool active_ = false;
  int width_ = 250;
};

// The settings component: the first balloon-hint component of the main form.
TBalloonHint* FindBalloonHint();

// Where a balloon of text rectangle Rect goes for the cursor at P on a
// screen of ScreenSize, preferring Preferred; Chosen is the side it takes.
// Each side is tried once; when none fits, the preferred side's position is
// moved into the screen.
TPoint PlaceBalloon(const TPoint& P, const TPoint& ScreenSize, const TRect& Rect,
                    THintDirection Preferred, THintDirection& Chosen);

// Rewraps Hint on Canvas to WrapWidth when Rect is wider than it: answers
// the caption (lines joined by carriage returns) and widens or grows Rect.
AnsiString WrapBalloonText(TCanvas* Canvas, const AnsiString& Hint, TRect& Rect, int WrapWidth);

// What one balloon looks like.
struct TBalloonLook {
  THintDirection Direction = hdUpRight;
  int Radius = 18;
  TColor Color = TColor(65535);
  TColor ShadowColor = TColor(8388736);
};

// Draws the balloon of W x H over what Canvas already holds (the screen
// behind it): shadow dots, body, pointer and text.
void PaintBalloon(TCanvas* Canvas, int W, int H, const TBalloonLook& Look, TFont* Font,
                  const AnsiString& Text);

class TNewHint : public THintWindow {
  KL_CLASS_EXTERN(TNewHint, THintWindow)
 public:
  explicit TNewHint(TComponent* AOwner);
  ~TNewHint() override;

  void ActivateHint(TRect Rect, const AnsiString& AHint) override;
  THintDirection Direction() const { return direction_; }
  // The captured screen and the composed picture (nil while hidden).
  TBitmap* Background() const { return background_; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;

 private:
  void ReleasePictures();

  THintDirection direction_ = hdUpRight;
  TBitmap* background_ = nullptr;
};
