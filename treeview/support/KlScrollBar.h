// A scroll bar written as an ordinary child window, so that it can be drawn
// flat, themed or by its owner, with optional second buttons at each end, a
// thumb that follows the page or keeps a fixed size, hot tracking, colours of
// its own, a background lent by an image form and a hint that follows the
// thumb while it is dragged. It keeps a range, a page and a position, turns
// presses, drags, auto-repeat, keys and the wheel into scroll steps and
// reports each step through OnScroll (which may veto it) before moving. It
// answers SBM_SETSCROLLINFO and SBM_GETSCROLLINFO, so code written for the
// platform's scroll bars can drive it.
//
// The arithmetic (geometry, hit test, steps, usable arrows, wheel steps and
// the owner-draw arguments) lives in pure functions over a small model
// record; the window class only feeds them.
#pragma once

#include <windows.h>

#include "Bitmaps.h"
#include "ExtCtrls.h"
#include "HTMLRender.h"
#include "KlHintWnd.h"
#include "KlImgFrm.h"
#include "KlXPThemedControl.h"
#include "StartupTable.h"
#include "TypInfo.h"

namespace kl {

enum TKlSecButtonsKind { sbkOpposite, sbkPage, sbkCustom };
KL_ENUM_INFO(TKlSecButtonsKind, "sbkOpposite", "sbkPage", "sbkCustom")

enum TKlScrollThumbMode { etmFixed, etmAuto };
KL_ENUM_INFO(TKlScrollThumbMode, "etmFixed", "etmAuto")

// Left also means the top end of a vertical bar, right the bottom end.
enum TKlScrollBarPart {
  spNone,
  spLeftArrow,
  spRightSecondary,
  spRightArrow,
  spLeftSecondary,
  spThumb,
  spLeftPage,   // the track before the thumb
  spRightPage,  // the track after the thumb
};

// The platform's scroll notification codes 0..8, then the second buttons'.
enum TKlScrollCode {
  sbcLineUp,
  sbcLineDown,
  sbcPageUp,
  sbcPageDown,
  sbcPosition,
  sbcTrack,
  sbcTop,
  sbcBottom,
  sbcEndScroll,
  sbcSecondaryRight,
  sbcSecondaryLeft,
};
static_assert(sbcLineUp == SB_LINEUP && sbcPageDown == SB_PAGEDOWN &&
              sbcPosition == SB_THUMBPOSITION && sbcTrack == SB_THUMBTRACK && sbcTop == SB_TOP &&
              sbcEndScroll == SB_ENDSCROLL);

using TKlScrollEvent =
    TEvent<void(TObject* Sender, TKlScrollCode ScrollCode, int& ScrollPos, bool& DoChange)>;
using TKlScrollHintNeededEvent = TEvent<void(TObject* Sender, int TrackPosition, TKlFString& Hint)>;
using TKlScrollHitTestEvent =
    TEvent<void(TObject* Sender, int X, int Y, TKlScrollBarPart& Part, bool& DefaultTest)>;
using TKlScrollDrawPartEvent =
    TEvent<void(TObject* Sender, TCanvas* Canvas, const TRect& R, TKlScrollBarPart Part,
                bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw)>;

// The theme's "SCROLLBAR" parts and the colour property the bar asks for.
inline constexpr int SBP_ARROWBTN = 1, SBP_THUMBBTNHORZ = 2, SBP_THUMBBTNVERT = 3,
                     SBP_LOWERTRACKHORZ = 4, SBP_UPPERTRACKHORZ = 5, SBP_LOWERTRACKVERT = 6,
                     SBP_UPPERTRACKVERT = 7, SBP_GRIPPERHORZ = 8, SBP_GRIPPERVERT = 9;
inline constexpr int TMT_SCROLLBAR = 1601;

// --- the model and its pure functions

// What the arithmetic needs of a bar. Length runs along the bar, Thickness
// across it; ButtonSize is the wanted size before buttons share a short bar.
struct TKlScrollBarModel {
  bool Vertical = false;
  int Length = 0;
  int Thickness = 0;
  int ButtonSize = 0;
  bool ShowLeftArrows = true;
  bool ShowRightArrows = true;
  bool SecondaryButtons = false;
  TKlSecButtonsKind SecondBtnKind = sbkOpposite;
  int Min = 0;
  int Max = 100;
  int Page = 14;
  int Position = 0;
  TKlScrollThumbMode ThumbMode = etmAuto;
  int ThumbSize = 0;  // the fixed mode's size
  int MinThumbSize = 4;
  int SystemThumbSize = 0;
  bool AltDisablingArrows = false;
  bool NoDisableButtons = false;
};

// Buttons B pixels long (LeftCount at the left end, RightCount at the right),
// a Track between them, a thumb of Thumb pixels (0: none) whose first pixel
// is ThumbPos, and Span positions the thumb can take besides the first.
struct TKlScrollBarGeometry {
  int ButtonSize = 0;
  int LeftCount = 0;
  int RightCount = 0;
  int Track = 0;
  int Thumb = 0;
  int Span = 0;
  int ThumbPos = 0;
};

TKlScrollBarGeometry ScrollBarGeometry(const TKlScrollBarModel& M);
// The position a thumb starting at ThumbPos stands for; Min when the thumb
// cannot move.
int ScrollBarPositionAt(const TKlScrollBarModel& M, int ThumbPos);
// The part under (X, Y) in client coordinates with the thumb at ThumbPos.
TKlScrollBarPart ScrollBarHitTest(const TKlScrollBarModel& M, int ThumbPos, int X, int Y);
bool ScrollBarLeftUsable(const TKlScrollBarModel& M);
bool ScrollBarRightUsable(const TKlScrollBarModel& M);

// What a press on a part asks for; Valid is false for the thumb and spNone.
struct TKlScrollStep {
  bool Valid = false;
  TKlScrollCode Code = sbcEndScroll;
  int Position = 0;
};
TKlScrollStep ScrollBarStepOf(const TKlScrollBarModel& M, TKlScrollBarPart Part, int Page);
// Left-going steps need the left arrow usable, right-going ones the right
// arrow; the custom second buttons' steps always are.
bool ScrollBarStepUsable(const TKlScrollBarModel& M, const TKlScrollStep& Step);

// The steps of a wheel turn: Count lines (or pages), positive towards Min.
struct TKlWheelSteps {
  int Count = 0;
  bool Pages = false;
};
// Lines is the wheel setting: 0 counts as 1, WHEEL_PAGESCROLL turns a notch
// into a page, more than 120 counts as 120.
TKlWheelSteps ScrollBarWheelSteps(int WheelDelta, UINT Lines);

// What painting knows of the bar's state.
struct TKlScrollPaintState {
  TKlScrollBarPart PressedPart = spNone;
  TKlScrollBarPart HotPart = spNone;
  bool MouseInside = false;
  bool Scrolling = false;
  bool Flat = true;
  bool ActiveFlat = false;
  bool ControlEnabled = true;
  bool Focused = false;
  bool LeftUsable = false;
  bool RightUsable = false;
  bool NoDisableButtons = false;
  TKlSecButtonsKind SecondBtnKind = sbkOpposite;
  int Min = 0;
  int Max = 100;
  int Page = 14;
};
struct TKlDrawPartArgs {
  bool Enabled = false;
  bool Focused = false;
  bool Pressed = false;
};
// The pressed part is Part and the mouse is still on it.
bool ScrollPartPressed(const TKlScrollPaintState& S, TKlScrollBarPart Part);
// No operation runs and the mouse rests on Part.
bool ScrollPartHot(const TKlScrollPaintState& S, TKlScrollBarPart Part);
bool ScrollSecondButtonEnabled(const TKlScrollPaintState& S, bool Left);
// The raised look of a button part (arrows, second buttons).
bool ScrollButtonRaised(const TKlScrollPaintState& S, TKlScrollBarPart Part, bool Enabled);
bool ScrollThumbRaised(const TKlScrollPaintState& S);
// OnDrawPart's Enabled, Focused and Pressed for the part (spNone: the empty
// track).
TKlDrawPartArgs ScrollBarDrawPartArgs(const TKlScrollPaintState& S, TKlScrollBarPart Part);
// The light or dark shade of a colour: the button highlight and shadow for
// clBtnFace, else the lightness moved by a quarter.
TColor ScrollBarShade(TColor Color, bool Light);

// --- the bar

class TCustomKlScrollBar : public TKlXPThemedControl {
  KL_CLASS_EXTERN(TCustomKlScrollBar, TKlXPThemedControl)
 public:
  explicit TCustomKlScrollBar(TComponent* AOwner);
  ~TCustomKlScrollBar() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Dispatch(TMessage& Message) override;

  // Ends a running scroll operation as a release would; without one it only
  // gives the mouse capture back.
  void EndScroll();

  // --- the model
  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind Value);
  int Position() const { return position_; }
  void SetPosition(int Value);
  int Min() const { return min_; }
  void SetMin(int Value);
  int Max() const { return max_; }
  void SetMax(int Value);
  int Page() const { return page_; }
  void SetPage(int Value);

  // --- sizes
  TKlScrollThumbMode ThumbMode() const { return thumbMode_; }
  void SetThumbMode(TKlScrollThumbMode Value);
  int ThumbSize() const;
  void SetThumbSize(int Value);
  int MinThumbSize() const { return minThumbSize_; }
  void SetMinThumbSize(int Value);
  // The effective button size.
  int ButtonSize();
  void SetButtonSize(int Value);
  bool UseSystemMetrics() const { return useSystemMetrics_; }
  void SetUseSystemMetrics(bool Value);

  // --- buttons
  bool SecondaryButtons() const { return secondaryButtons_; }
  void SetSecondaryButtons(bool Value);
  TKlSecButtonsKind SecondBtnKind() const { return secondBtnKind_; }
  void SetSecondBtnKind(TKlSecButtonsKind Value);
  bool ShowLeftArrows() const { return showLeftArrows_; }
  void SetShowLeftArrows(bool Value);
  bool ShowRightArrows() const { return showRightArrows_; }
  void SetShowRightArrows(bool Value);
  bool NoDisableButtons() const { return noDisableButtons_; }
  void SetNoDisableButtons(bool Value);
  bool AltDisablingArrows() const { return altDisablingArrows_; }
  void SetAltDisablingArrows(bool Value);

  // --- hint and behaviour
  bool ShowTrackHint() const { return showTrackHint_; }
  void SetShowTrackHint(bool Value) { showTrackHint_ = Value; }
  bool IsHTML() const { return isHTML_; }
  void SetIsHTML(bool Value) { isHTML_ = Value; }
  bool ChangeColorsOnScroll() const { return changeColorsOnScroll_; }
  void SetChangeColorsOnScroll(bool Value) { changeColorsOnScroll_ = Value; }
  bool NoScrollMessages() const { return noScrollMessages_; }
  void SetNoScrollMessages(bool Value) { noScrollMessages_ = Value; }
  TColor HintColor() const { return hintColor_; }
  void SetHintColor(TColor Value) { hintColor_ = Value; }
  TColor HintTextColor() const { return hintTextColor_; }
  void SetHintTextColor(TColor Value) { hintTextColor_ = Value; }

  // --- look
  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  bool ActiveFlat() const { return activeFlat_; }
  void SetActiveFlat(bool Value);
  bool NoSunkenThumb() const { return noSunkenThumb_; }
  void SetNoSunkenThumb(bool Value);
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool Value);
  bool DrawFrames() const { return drawFrames_; }
  void SetDrawFrames(bool Value);
  bool ThinFrames() const { return thinFrames_; }
  void SetThinFrames(bool Value);
  bool DrawArrowFrames() const { return drawArrowFrames_; }
  void SetDrawArrowFrames(bool Value);
  bool DrawBars() const { return drawBars_; }
  void SetDrawBars(bool Value);
  unsigned BarOffset() const { return barOffset_; }
  void SetBarOffset(unsigned Value);
  TColor BarColor() const { return barColor_; }
  void SetBarColor(TColor Value);
  TColor ArrowColor() const { return arrowColor_; }
  void SetArrowColor(TColor Value);
  TColor ArrowHotTrackColor() const { return arrowHotTrackColor_; }
  void SetArrowHotTrackColor(TColor Value);
  bool SystemBkColor() const { return systemBkColor_; }
  void SetSystemBkColor(bool Value);
  bool BlendBackground() const { return blendBackground_; }
  void SetBlendBackground(bool Value);
  TKlImageForm* ImageForm() const { return imageForm_; }
  virtual void SetImageForm(TKlImageForm* Value);

  // --- state, for the owner and for tests
  TKlScrollBarPart PressedPart() const { return pressedPart_; }
  TKlScrollBarPart HotPart() const { return hotPart_; }
  bool Scrolling() const { return scrolling_; }
  bool MouseInside() const { return mouseInside_; }
  // The first pixel of the thumb along the bar.
  int ThumbPos() const { return thumbPos_; }
  TTimer* RepeatTimer() const { return timer_; }
  TBitmap* PatternBitmap() const { return pattern_.get(); }
  TKlHintWindow* TrackHintWindow() const { return hintWindow_; }
  // The model of the bar as it is now (thumb position not included).
  TKlScrollBarModel Model();
  TKlScrollBarGeometry Geometry() { return ScrollBarGeometry(Model()); }
  TKlScrollBarPart HitTest(int X, int Y);

  TNotifyEvent OnChange;
  TKlScrollEvent OnScroll;
  TKlScrollDrawPartEvent OnDrawPart;
  TKlScrollHintNeededEvent OnScrollHintNeeded;
  TKlScrollHitTestEvent OnHitTest;

 protected:
  virtual void DoChange();
  virtual void DoScroll(TKlScrollCode Code, int& Pos, bool& DoChange);
  virtual void DoScrollHintNeeded(int TrackPosition, TKlFString& Hint);
  virtual void DoHitTest(int X, int Y, TKlScrollBarPart& Part, bool& DefaultTest);

  // The platform settings the bar reads, one function each so that they can
  // be chosen: the keyboard's repeat setting (SPI_GETKEYBOARDDELAY 0..3 or
  // SPI_GETKEYBOARDSPEED 0..31) and the wheel's lines per notch.
  virtual int KeyboardSetting(UINT Action);
  virtual UINT WheelScrollLines();
  // A system colour (GetSysColor), read where the track compares the
  // scroll-bar colour with the button face.
  virtual COLORREF SysColor(int Index);

  WideString GetThemedClassName() override { return L"SCROLLBAR"; }
  void CreateWnd() override;
  void Resize() override;
  void Paint() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void WMLButtonDown(TWMLButtonDown& Message) override;
  void WMLButtonUp(TWMLButtonUp& Message) override;
  void WMMouseMove(TWMMouseMove& Message) override;
  void WMMouseWheel(TWMMouseWheel& Message) override;
  void WMPaint(TWMPaint& Message) override;
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMSysColorChange(TMessage& Message) override;
  void WMWindowPosChanged(TWMWindowPosChanged& Message) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMEnter(TMessage& Message) override;
  void CMExit(TMessage& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;

 private:
  bool Loading() const { return ComponentState().Contains(csLoading); }
  bool CanRedraw() const { return !Loading() && HandleAllocated(); }
  // Recomputes the thumb position from Position and repaints, unless loading
  // and only with a window.
  void RecalcAndRepaint();
  void UpdateThumbPos();
  void RangeChanged();
  void RepaintTrack();
  TRect TrackRect();
  int AlongOf(int X, int Y) const { return kind_ == sbVertical ? Y : X; }
  int LengthOf();
  int SystemButtonSize() const;
  int SystemThumbSize() const;
  void ApplySystemMetrics();
  void RebuildPattern();
  void TimerTick(TObject* Sender);
  void StartTimer(unsigned Interval);
  // Gives the remembered capture back (or releases the bar's own).
  void RestoreCapture();
  void FinishScroll();
  void ShowTrackHintAt(int TrackPosition);
  void HideTrackHint();
  void SendThumbMessage(int Pos);
  void WMGetDlgCode(TMessage& Message);
  void SBMSetScrollInfo(TMessage& Message);
  void SBMGetScrollInfo(TMessage& Message);
  void IMGFormRepaint(TMessage& Message);
  void ImageFormChanged(TObject* Sender);

  // --- painting
  TKlScrollPaintState PaintState();
  bool Transparent() const;
  // Fires OnDrawPart when owner-drawn; true when the bar should draw the part.
  bool DrawPart(const TRect& R, TKlScrollBarPart Part, const TKlDrawPartArgs& A);
  void PaintTrackBackground(const TRect& R);
  void PaintPressedTrack(const TRect& R);
  void PaintButtonBackground(const TRect& R);
  void PaintMainArrow(const TRect& R, bool Left, const TKlScrollPaintState& S);
  void PaintSecondButton(const TRect& R, bool Left, const TKlScrollPaintState& S);
  void PaintTrackPart(const TRect& R, bool Before, const TKlScrollPaintState& S);
  void PaintThumb(const TRect& R, const TKlScrollPaintState& S);
  void PaintEmptyTrack(const TRect& R, const TKlScrollPaintState& S);
  void PaintImageFormBackground(const TRect& R);
  int ThemeStateOf(const TKlScrollPaintState& S, TKlScrollBarPart Part, bool Enabled);

  bool thinFrames_ = false;
  bool drawFrames_ = true;
  bool drawArrowFrames_ = true;
  bool drawBars_ = true;
  unsigned barOffset_ = 2;
  TColor barColor_ = clBtnShadow;
  TColor arrowColor_ = clBtnText;
  TColor arrowHotTrackColor_ = clHighlight;
  TOwnedPtr<TImgFormChangeLink> imgFormLink_;
  TKlImageForm* imageForm_ = nullptr;
  bool useSystemMetrics_ = false;  // switched on by the constructor's start-up
  bool noSunkenThumb_ = false;
  bool showLeftArrows_ = true;
  bool showRightArrows_ = true;
  bool changeColorsOnScroll_ = true;
  TOwnedPtr<TBitmap> pattern_;
  bool blendBackground_ = true;
  bool showTrackHint_ = false;
  bool noDisableButtons_ = false;
  bool ownerDraw_ = false;
  bool secondaryButtons_ = false;
  TKlSecButtonsKind secondBtnKind_ = sbkOpposite;
  int page_ = 14;
  int minThumbSize_ = 4;
  TKlScrollThumbMode thumbMode_ = etmAuto;
  int thumbSize_ = 0;
  int buttonSize_ = 0;
  TScrollBarKind kind_ = sbHorizontal;
  int position_ = 0;
  int max_ = 100;
  int min_ = 0;
  bool flat_ = true;
  bool activeFlat_ = false;
  bool mouseInside_ = false;
  bool isHTML_ = false;
  TTimer* timer_ = nullptr;  // owned (a component of the bar)
  int thumbOffset_ = 0;
  int dragStart_ = 0;
  HWND savedCapture_ = nullptr;
  int thumbPos_ = 0;
  TKlScrollBarPart pressedPart_ = spNone;
  TKlScrollBarPart hotPart_ = spNone;
  TKlHintWindow* hintWindow_ = nullptr;  // owned, made on first use
  bool scrolling_ = false;
  bool noScrollMessages_ = false;
  bool altDisablingArrows_ = false;
  TColor hintColor_ = clInfoBk;
  TColor hintTextColor_ = clInfoText;
  bool systemBkColor_ = true;
};

// Published: every property of the bar's table, the framework's Ctl3D, Enabled, ParentColor,
// ParentShowHint, ShowHint, TabOrder, TabStop, Visible and Color, and the events.
class TKlScrollBar : public TCustomKlScrollBar {
  KL_CLASS_META_EXTERN(TKlScrollBar, TCustomKlScrollBar, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  using TCustomKlScrollBar::TCustomKlScrollBar;
};

inline constexpr const char* SNoScrollBarForStyles =
    "No scrollbar specified when attempting to create TKlScrollBarStyles instance";

// A bar's look as one published object: each property reads and writes the
// bound bar's own (through its writers).
class TKlScrollBarStyles : public TPersistent {
  KL_CLASS_META_EXTERN(TKlScrollBarStyles, TPersistent, TPublishedMeta<TMetaClass>)
  KL_PUBLISHED()
 public:
  // Raises Exception SNoScrollBarForStyles without a bar; switches the bar's
  // UseSystemMetrics on.
  explicit TKlScrollBarStyles(TKlScrollBar* ScrollBar);
  void Assign(TPersistent* Source) override;

  TKlScrollBar* ScrollBar() const { return bar_; }

  // The bar's thickness. With UseSystemMetrics the value is ignored and the
  // system sizes are applied again; then OnChange.
  int Width() const;
  void SetWidth(int Value);
  bool UseSystemMetrics() const { return bar_->UseSystemMetrics(); }
  void SetUseSystemMetrics(bool Value);
  bool ShowTrackHint() const { return bar_->ShowTrackHint(); }
  void SetShowTrackHint(bool Value) { bar_->SetShowTrackHint(Value); }
  TColor HintColor() const { return bar_->HintColor(); }
  void SetHintColor(TColor Value) { bar_->SetHintColor(Value); }
  TColor HintTextColor() const { return bar_->HintTextColor(); }
  void SetHintTextColor(TColor Value) { bar_->SetHintTextColor(Value); }

#define KL_STYLE_PROP(Type, Name)            \
  Type Name() const { return bar_->Name(); } \
  void Set##Name(Type Value) { bar_->Set##Name(Value); }
  KL_STYLE_PROP(bool, ActiveFlat)
  KL_STYLE_PROP(bool, BlendBackground)
  KL_STYLE_PROP(bool, Flat)
  KL_STYLE_PROP(int, MinThumbSize)
  KL_STYLE_PROP(bool, NoDisableButtons)
  KL_STYLE_PROP(bool, NoSunkenThumb)
  KL_STYLE_PROP(bool, OwnerDraw)
  KL_STYLE_PROP(bool, SecondaryButtons)
  KL_STYLE_PROP(TKlSecButtonsKind, SecondBtnKind)
  KL_STYLE_PROP(bool, ShowLeftArrows)
  KL_STYLE_PROP(bool, ShowRightArrows)
  KL_STYLE_PROP(TKlScrollThumbMode, ThumbMode)
  KL_STYLE_PROP(int, ThumbSize)
  KL_STYLE_PROP(TColor, ArrowColor)
  KL_STYLE_PROP(TColor, ArrowHotTrackColor)
  KL_STYLE_PROP(bool, DrawFrames)
  KL_STYLE_PROP(bool, DrawArrowFrames)
  KL_STYLE_PROP(bool, DrawBars)
  KL_STYLE_PROP(unsigned, BarOffset)
  KL_STYLE_PROP(TColor, BarColor)
  KL_STYLE_PROP(bool, ThinFrames)
  KL_STYLE_PROP(bool, SystemBkColor)
  KL_STYLE_PROP(TKlImageForm*, ImageForm)
  KL_STYLE_PROP(bool, UseXPThemes)
#undef KL_STYLE_PROP
  TColor Color() const { return bar_->Color(); }
  void SetColor(TColor Value) { bar_->SetColor(Value); }
  int ButtonSize() const { return bar_->ButtonSize(); }
  void SetButtonSize(int Value) { bar_->SetButtonSize(Value); }

  TNotifyEvent OnChange;

 private:
  TKlScrollBar* bar_;
};

// Registers TKlScrollBarStyles and TKlScrollBar with the class registry;
// starts after the registry's unit.
void KlScrollBarInitialize();
void KlScrollBarFinalize();
inline constexpr TUnitEntry KlScrollBarUnit{"KlScrollBar", KlScrollBarInitialize,
                                            KlScrollBarFinalize};

}  // namespace kl
