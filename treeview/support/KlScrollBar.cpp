/*
 * Implements a scroll bar that draws itself and handles its own mouse, keyboard and wheel input.
 * The free functions at the top do the arithmetic on a plain snapshot of the settings: layout, hit
 * test, scroll steps and the look of each part. The control fills that snapshot through Model,
 * keeps the position and the thumb's pixel place as its state, and turns input into scroll events
 * whose handlers may change or refuse the new position. Handlers may also free the bar, so the
 * input methods check a live token after calling out. A second class offers the bar's settings as
 * a styles object.
 */
#include "KlScrollBar.h"

#include <algorithm>

#include "ClassRegistry.h"
#include "Forms.h"
#include "KlVCLUtils.h"

namespace kl {

// ---------------------------------------------------------------------------
// The model's arithmetic

namespace {

// Both ends count: 0..100 holds 101 positions.
int RangeOf(const TKlScrollBarModel& M) { return M.Max - M.Min + 1; }

bool IsPagePart(TKlScrollBarPart Part) { return Part == spLeftPage || Part == spRightPage; }

}  // namespace

// Lays the bar out along its length: buttons, track, thumb and the thumb's place. For a length of
// 121, buttons of 17, range 0..100 and page 14, the track is 87, the automatic thumb is 14 * 87 /
// 101 = 12 and the span is 87. Position 43 then puts the thumb at 17 + 37 = 54, provided
// MinThumbSize is not above 12.
TKlScrollBarGeometry ScrollBarGeometry(const TKlScrollBarModel& M) {
  TKlScrollBarGeometry G;
  // Secondary buttons double the buttons of an end that shows arrows; an end without arrows gets
  // none.
  G.LeftCount = M.ShowLeftArrows ? (M.SecondaryButtons ? 2 : 1) : 0;
  G.RightCount = M.ShowRightArrows ? (M.SecondaryButtons ? 2 : 1) : 0;
  const int buttons = G.LeftCount + G.RightCount;
  G.ButtonSize = M.ButtonSize;
  // A bar too short for its buttons shares its length among them.
  if (buttons > 0 && M.Length < G.ButtonSize * buttons) G.ButtonSize = M.Length / buttons;
  // The rounding remainder of a shared length stays here: a length of 31 with two buttons of 17
  // gives buttons of 15 and a track of 1.
  G.Track = M.Length - G.ButtonSize * buttons;
  const int range = RangeOf(M);
  int T;
  if (M.ThumbMode == etmFixed) {
    T = M.ThumbSize;
  } else {
    // Page 0 has no proportion to show and takes the system thumb size. A range larger than the
    // page gets a proportional thumb, and a range that fits into the page gets one filling the
    // whole track.
    if (G.Track < 0)
      T = 0;
    else if (M.Page == 0 && M.Max >= M.Min + 1)
      T = M.SystemThumbSize;
    else if (M.Max >= M.Min + 1 && M.Max - M.Min >= M.Page)
      T = MulDiv(std::min(M.Page, range), G.Track, range);
    else
      T = G.Track;
    T = std::max(T, M.MinThumbSize);
  }
  // A thumb longer than the track is dropped, not cut. Size 0 is what makes Paint draw an empty
  // track.
  if (T > G.Track) T = 0;
  G.Thumb = T;
  // The number of steps the first visible position can take. Limiting the page to the range keeps
  // this from going negative when the page is larger than the range.
  G.Span = range - std::min(M.Page, range);
  G.ThumbPos = G.ButtonSize * G.LeftCount;
  // Positions beyond the span all put the thumb at the end, so with range 0..100 and page 14 both
  // 87 and 100 look the same. The outer max turns MulDiv's -1 for a zero span, or a position below
  // Min, into the start of the track.
  if (T + G.ButtonSize * buttons < M.Length && M.Max >= M.Min)
    G.ThumbPos += std::max(0, MulDiv(G.Track - T, std::min(M.Position - M.Min, G.Span), G.Span));
  return G;
}

// The inverse of the thumb placement in ScrollBarGeometry, used while dragging and on release.
// With the numbers given there the room is 87 - 12 = 75, and a thumb at 54 gives 37 * 87 / 75 =
// 43. The far end of the track answers Min plus the span, here 87 and not Max.
int ScrollBarPositionAt(const TKlScrollBarModel& M, int ThumbPos) {
  const TKlScrollBarGeometry G = ScrollBarGeometry(M);
  const int room = G.Track - G.Thumb;
  // MulDiv answers -1 for a zero divisor: a thumb that cannot move stands
  // for the first position, not for the one before it.
  if (room <= 0) return M.Min;
  return M.Min + MulDiv(ThumbPos - G.ButtonSize * G.LeftCount, G.Span, room);
}

// ThumbPos is passed in and not taken from the geometry, because during a drag the thumb stands
// where the mouse put it and no longer where the position would. The order of the tests settles
// shared edges: the pixel at exactly one button size belongs to the left arrow and not to the
// secondary button next to it.
TKlScrollBarPart ScrollBarHitTest(const TKlScrollBarModel& M, int ThumbPos, int X, int Y) {
  const int across = M.Vertical ? X : Y;
  if (across < 0 || across > M.Thickness) return spNone;
  const TKlScrollBarGeometry G = ScrollBarGeometry(M);
  const int Q = M.Vertical ? Y : X, L = M.Length, B = G.ButtonSize;
  if (M.ShowLeftArrows && Q >= 0 && Q <= B) return spLeftArrow;
  // Measured from the far end: with length 121 and buttons of 17 the arrow begins at pixel 105.
  if (M.ShowRightArrows && L - Q < B) return spRightArrow;
  if (M.SecondaryButtons) {
    if (M.ShowLeftArrows && Q >= B && Q <= 2 * B) return spLeftSecondary;
    if (M.ShowRightArrows && Q >= L - 2 * B && Q <= L - B) return spRightSecondary;
  }
  if (Q < ThumbPos) return spLeftPage;
  if (Q < ThumbPos + G.Thumb) return spThumb;
  return spRightPage;
}

bool ScrollBarLeftUsable(const TKlScrollBarModel& M) {
  // The second condition means that the range holds more positions than the page; without it there
  // is nothing to scroll.
  return M.Position > M.Min && M.Max - M.Min >= M.Page;
}

bool ScrollBarRightUsable(const TKlScrollBarModel& M) {
  // With 0..100 and page 14 the alternative limit is 87, where the thumb reaches the end of its
  // track. Otherwise the arrow stays usable up to position 100, although the thumb no longer moves
  // over the last 13 steps.
  const int last = M.AltDisablingArrows ? M.Max - M.Page + 1 : M.Max;
  return M.Position < last && M.Max - M.Min >= M.Page;
}

// Translates a part into a scroll code and a target already limited to Min..Max, without changing
// anything. The page is a parameter of its own because the repeat timer replaces a page of 0 by 1.
TKlScrollStep ScrollBarStepOf(const TKlScrollBarModel& M, TKlScrollBarPart Part, int Page) {
  const int pos = M.Position;
  const TKlScrollStep lineUp{true, sbcLineUp, std::max(M.Min, pos - 1)};
  const TKlScrollStep lineDown{true, sbcLineDown, std::min(M.Max, pos + 1)};
  const TKlScrollStep pageUp{true, sbcPageUp, std::max(M.Min, pos - Page)};
  const TKlScrollStep pageDown{true, sbcPageDown, std::min(M.Max, pos + Page)};
  switch (Part) {
    case spLeftArrow:
      return lineUp;
    case spRightArrow:
      return lineDown;
    case spLeftSecondary:
      if (M.SecondBtnKind == sbkOpposite) return lineDown;
      if (M.SecondBtnKind == sbkPage) return pageUp;
      // A custom button proposes no movement: the event carries the current position, and a
      // handler decides what it means.
      return {true, sbcSecondaryLeft, pos};
    case spRightSecondary:
      if (M.SecondBtnKind == sbkOpposite) return lineUp;
      if (M.SecondBtnKind == sbkPage) return pageDown;
      return {true, sbcSecondaryRight, pos};
    case spLeftPage:
      return pageUp;
    case spRightPage:
      return pageDown;
    // The thumb and spNone have no step; callers look at Valid before using the result.
    default:
      return {};
  }
}

// Judged by the scroll code and not by the part, so a left secondary button of the opposite kind,
// which steps down, depends on the room at the right. Custom codes are usable at all times.
bool ScrollBarStepUsable(const TKlScrollBarModel& M, const TKlScrollStep& Step) {
  if (!Step.Valid) return false;
  switch (Step.Code) {
    case sbcLineUp:
    case sbcPageUp:
      return ScrollBarLeftUsable(M);
    case sbcLineDown:
    case sbcPageDown:
      return ScrollBarRightUsable(M);
    default:
      return true;
  }
}

TKlWheelSteps ScrollBarWheelSteps(int WheelDelta, UINT Lines) {
  // The page-at-a-time setting is all ones: read as a line count it would
  // turn the direction round, so a notch is one page instead.
  if (Lines == WHEEL_PAGESCROLL) return {WheelDelta / WHEEL_DELTA, true};
  // The lower limit prevents a division by zero and the upper one keeps the divisor below at 1 or
  // more.
  const int lines = static_cast<int>(std::clamp<UINT>(Lines, 1, WHEEL_DELTA));
  // With 3 lines the divisor is 120 / 3 = 40, so a full notch of 120 gives 3 steps. A delta
  // smaller than 40 gives none, and the sign of the delta stays in the count.
  return {WheelDelta / (WHEEL_DELTA / lines), false};
}

bool ScrollPartPressed(const TKlScrollPaintState& S, TKlScrollBarPart Part) {
  // The pointer must still be over the part: a button held while the pointer slides off it is
  // drawn as released.
  return S.PressedPart == Part && S.HotPart == Part;
}

bool ScrollPartHot(const TKlScrollPaintState& S, TKlScrollBarPart Part) {
  // No hover look during a scroll, when only the pressed part should stand out.
  return !S.Scrolling && S.MouseInside && S.HotPart == Part;
}

bool ScrollSecondButtonEnabled(const TKlScrollPaintState& S, bool Left) {
  if (S.NoDisableButtons) return true;
  switch (S.SecondBtnKind) {
    case sbkCustom:
      return true;
    case sbkPage:
      return Left ? S.LeftUsable : S.RightUsable;
    default:
      // The opposite kind scrolls towards the other end, so the left button needs room at the
      // right and the right button needs room at the left.
      return Left ? S.RightUsable : S.LeftUsable;
  }
}

// A bar that is not flat has its buttons raised at all times. A flat one raises a button only
// under the pointer, outside a scroll, and when the button can be used.
bool ScrollButtonRaised(const TKlScrollPaintState& S, TKlScrollBarPart Part, bool Enabled) {
  return !S.Flat || (!S.Scrolling && S.MouseInside && !S.ActiveFlat && S.HotPart == Part &&
                     (Enabled || S.NoDisableButtons));
}

bool ScrollThumbRaised(const TKlScrollPaintState& S) {
  // Unlike the buttons, the thumb of a flat bar is also raised by the focus. Hovering counts only
  // when there is something to scroll.
  return (S.Focused && !S.ActiveFlat) || !S.Flat ||
         (S.MouseInside && !S.ActiveFlat && S.HotPart == spThumb && S.Max >= S.Min + 1 &&
          S.Page < S.Max - S.Min);
}

// The triple holds enabled, focused and pressed, but for the buttons and the thumb the second
// value carries the raised state, and the frame drawing reads it as such. Only the page areas and
// the empty track pass on the real focus.
TKlDrawPartArgs ScrollBarDrawPartArgs(const TKlScrollPaintState& S, TKlScrollBarPart Part) {
  switch (Part) {
    case spLeftArrow:
    case spRightArrow: {
      const bool usable = Part == spLeftArrow ? S.LeftUsable : S.RightUsable;
      return {usable, ScrollButtonRaised(S, Part, usable), ScrollPartPressed(S, Part)};
    }
    case spLeftSecondary:
    case spRightSecondary: {
      const bool enabled = ScrollSecondButtonEnabled(S, Part == spLeftSecondary);
      return {enabled, ScrollButtonRaised(S, Part, enabled), ScrollPartPressed(S, Part)};
    }
    case spLeftPage:
    case spRightPage:
      return {S.ControlEnabled, S.Focused, ScrollPartPressed(S, Part)};
    case spThumb:
      // No test of the pointer here: during a drag the thumb stays pressed even when the mouse
      // leaves it.
      return {S.ControlEnabled, ScrollThumbRaised(S), S.PressedPart == spThumb};
    default:
      return {S.ControlEnabled, S.Focused, false};
  }
}

TColor ScrollBarShade(TColor Color, bool Light) {
  // The button face has matching system colours for its light and dark side; other colours are
  // shaded by computation.
  if (Color == clBtnFace) return Light ? clBtnHighlight : clBtnShadow;
  const uint32_t hls = RGBToHLS(Color);
  const int L = HLSLightness(hls);
  // A quarter up or down: lightness 200 becomes 250 or 150. The limit matters for bright colours,
  // where 240 would become 300.
  const int shaded = std::min(255, Light ? L + L / 4 : L - L / 4);
  return HLSToRGB(PackHLS(HLSHue(hls), shaded, HLSSaturation(hls)));
}

// ---------------------------------------------------------------------------
// Construction

TCustomKlScrollBar::TCustomKlScrollBar(TComponent* AOwner) : TKlXPThemedControl(AOwner) {
  imgFormLink_ = MakeOwned<TImgFormChangeLink>();
  imgFormLink_->OnChange = TNotifyEvent(this, &TCustomKlScrollBar::ImageFormChanged);
  pattern_ = MakeOwned<TBitmap>();
}

TCustomKlScrollBar::~TCustomKlScrollBar() = default;

// Setting up here instead of in the constructor lets the setters reach the overrides of a derived
// class, which C++ does not do while a base constructor runs.
void TCustomKlScrollBar::AfterConstruction() {
  TKlXPThemedControl::AfterConstruction();
  SetParentColor(false);
  SetColor(clBtnFace);
  timer_ = Create<TTimer>(this);
  timer_->SetEnabled(false);
  timer_->OnTimer = TNotifyEvent(this, &TCustomKlScrollBar::TimerTick);
  SetControlStyle(TControlStyle{csFramed});
  SetBounds(Left(), Top(), 121, GetSystemMetrics(SM_CYHSCROLL));
  SetTabStop(true);
  SetCtl3D(false);
  SetUseSystemMetrics(true);
  // Needs the colour set above, since the pattern is computed from it.
  RebuildPattern();
}

// The order matters: the timer stops first so that no tick reaches a bar being taken apart, then
// the mouse capture goes back. The hint window was created without an owner, so it has to be freed
// here. The image form is detached while the change link still exists.
void TCustomKlScrollBar::BeforeDestruction() {
  if (timer_) timer_->SetEnabled(false);
  if (scrolling_ || savedCapture_) RestoreCapture();
  FreeAndNil(hintWindow_);
  SetImageForm(nullptr);
  TKlXPThemedControl::BeforeDestruction();
}

void TCustomKlScrollBar::Loaded() {
  TKlXPThemedControl::Loaded();
  // During loading the setters store values unchecked, because properties arrive one by one: a
  // position of 150 may be read before the Max of 200 that allows it. Here they are brought into
  // line together, Max first, then the page, then the position, each relying on the one before.
  if (min_ >= max_) max_ = min_;
  page_ = std::min(page_, max_ - min_ + 1);
  position_ = std::clamp(position_, min_, max_);
  if (useSystemMetrics_) ApplySystemMetrics();
  UpdateThumbPos();
  if (HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::Notification(TComponent* AComponent, TOperation Operation) {
  TKlXPThemedControl::Notification(AComponent, Operation);
  // The form is being destroyed, so the bar lets go of it before the pointer becomes stale.
  if (Operation == opRemove && imageForm_ && AComponent == imageForm_) {
    SetImageForm(nullptr);
    if (HandleAllocated()) Invalidate();
  }
}

void TCustomKlScrollBar::CreateWnd() {
  TKlXPThemedControl::CreateWnd();
  UpdateThumbPos();
}

void TCustomKlScrollBar::Resize() {
  TKlXPThemedControl::Resize();
  UpdateThumbPos();
  if (HandleAllocated()) Invalidate();
}

// ---------------------------------------------------------------------------
// The model

TKlScrollBarModel TCustomKlScrollBar::Model() {
  // Takes one snapshot of the settings for the free functions, so that layout, hit test and
  // painting work from the same numbers. The sizes are resolved here: with system metrics on, the
  // system's button size takes the place of the stored one.
  TKlScrollBarModel M;
  M.Vertical = kind_ == sbVertical;
  const TRect r = ClientRect();
  M.Length = M.Vertical ? r.Height() : r.Width();
  M.Thickness = M.Vertical ? r.Width() : r.Height();
  M.ButtonSize = useSystemMetrics_ ? SystemButtonSize() : buttonSize_;
  M.ShowLeftArrows = showLeftArrows_;
  M.ShowRightArrows = showRightArrows_;
  M.SecondaryButtons = secondaryButtons_;
  M.SecondBtnKind = secondBtnKind_;
  M.Min = min_;
  M.Max = max_;
  M.Page = page_;
  M.Position = position_;
  M.ThumbMode = thumbMode_;
  M.ThumbSize = ThumbSize();
  M.MinThumbSize = minThumbSize_;
  M.SystemThumbSize = SystemThumbSize();
  M.AltDisablingArrows = altDisablingArrows_;
  M.NoDisableButtons = noDisableButtons_;
  return M;
}

TKlScrollBarPart TCustomKlScrollBar::HitTest(int X, int Y) {
  TKlScrollBarPart part = spNone;
  bool defaultTest = true;
  // OnHitTest comes first. When the handler clears the default flag its answer is taken as it is,
  // even spNone.
  DoHitTest(X, Y, part, defaultTest);
  if (!defaultTest) return part;
  return ScrollBarHitTest(Model(), thumbPos_, X, Y);
}

int TCustomKlScrollBar::LengthOf() {
  const TRect r = ClientRect();
  return kind_ == sbVertical ? r.Height() : r.Width();
}

int TCustomKlScrollBar::SystemButtonSize() const {
  return GetSystemMetrics(kind_ == sbVertical ? SM_CYVSCROLL : SM_CXHSCROLL);
}

int TCustomKlScrollBar::SystemThumbSize() const {
  return GetSystemMetrics(kind_ == sbVertical ? SM_CYVTHUMB : SM_CXHTHUMB);
}

// The thumb's pixel place normally follows from the position. WMMouseMove writes it directly
// during a drag, so calling this in the middle of one would put the thumb back to the position
// that was last set.
void TCustomKlScrollBar::UpdateThumbPos() { thumbPos_ = ScrollBarGeometry(Model()).ThumbPos; }

void TCustomKlScrollBar::RecalcAndRepaint() {
  // Skipping the calculation loses nothing when there is no window or loading is under way,
  // because Loaded and CreateWnd both compute the thumb again.
  if (!CanRedraw()) return;
  UpdateThumbPos();
  Invalidate();
}

TRect TCustomKlScrollBar::TrackRect() {
  const TKlScrollBarGeometry G = Geometry();
  TRect r = ClientRect();
  // With length 121 and one button of 17 at each end the track runs from 17 to 104.
  const int from = G.ButtonSize * G.LeftCount, to = LengthOf() - G.ButtonSize * G.RightCount;
  if (kind_ == sbVertical) {
    r.Top = from;
    r.Bottom = to;
  } else {
    r.Left = from;
    r.Right = to;
  }
  return r;
}

void TCustomKlScrollBar::RepaintTrack() {
  if (!HandleAllocated()) return;
  RECT r = TrackRect();
  InvalidateRect(WindowHandle(), &r, FALSE);
  // Paints at once. Windows delivers paint messages after other input, so without this call the
  // thumb would lag behind a fast drag.
  UpdateWindow(WindowHandle());
}

// ---------------------------------------------------------------------------
// Writers

void TCustomKlScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == kind_) return;
  kind_ = Value;
  // Streamed bounds already fit the new orientation, so they must not be swapped while loading.
  if (Loading()) return;
  RunStep(this, [&] {
    // Width and height change places, so the bar keeps its length and thickness in the new
    // direction.
    MoveOwn(this, [&] { SetBounds(Left(), Top(), Height(), Width()); });
    if (!HandleAllocated()) return;
    if (useSystemMetrics_) {
      // The setter ignores an unchanged value. Switching off and on again is what makes it apply
      // the system sizes for the new orientation.
      SetUseSystemMetrics(false);
      SetUseSystemMetrics(true);
    } else {
      RecalcAndRepaint();
    }
  });
}

void TCustomKlScrollBar::SetPosition(int Value) {
  if (Value == position_) return;
  // The look of the arrows before the change is kept, to decide below whether repainting the track
  // is enough.
  const bool redraw = CanRedraw();
  const int old = position_;
  bool leftUsable = false, rightUsable = false;
  if (redraw) {
    const TKlScrollBarModel M = Model();
    leftUsable = ScrollBarLeftUsable(M);
    rightUsable = ScrollBarRightUsable(M);
  }
  if (Loading()) {
    // Min and Max may not have been read yet; Loaded limits the value later.
    position_ = Value;
  } else {
    // std::clamp needs a lower bound that is not above the upper one, which the inner max ensures.
    position_ = std::clamp(Value, min_, std::max(min_, max_));
    UpdateThumbPos();
  }
  if (redraw && position_ != old) {
    // Only the track changes unless an arrow's enabled look does. (Judging
    // by the inner range alone missed a jump from one end to the other.)
    const TKlScrollBarModel M = Model();
    if (noDisableButtons_ ||
        (ScrollBarLeftUsable(M) == leftUsable && ScrollBarRightUsable(M) == rightUsable))
      RepaintTrack();
    else
      Invalidate();
  }
  // A notification only: the position is already set, and what a handler writes into these two
  // locals has no effect. OnChange is not raised here; the input methods call DoChange themselves
  // after setting the position.
  int pos = Value;
  bool doChange = true;
  DoScroll(sbcPosition, pos, doChange);
}

// After Min or Max changed: Max stays at or above Min and the page inside the range.
void TCustomKlScrollBar::RangeChanged() {
  if (min_ >= max_) max_ = min_;
  // Raising Min to 95 with Max 100 cuts a page of 14 to 6. The old page is not remembered, so
  // widening the range again does not bring it back.
  page_ = std::min(page_, max_ - min_ + 1);
  UpdateThumbPos();
  if (HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::SetMin(int Value) {
  if (Value == min_) return;
  min_ = Value;
  if (Loading()) return;
  RangeChanged();
  // Runs after RangeChanged because SetPosition limits to the new range. It also raises the scroll
  // event, so a change of Min can reach the OnScroll handler.
  if (position_ < min_) SetPosition(min_);
}

void TCustomKlScrollBar::SetMax(int Value) {
  if (Value == max_) return;
  // A value below Min does not pull Min down: RangeChanged lifts Max back up, so with Min 0 a Max
  // of -10 ends as 0.
  max_ = Value;
  if (Loading()) return;
  RangeChanged();
  if (position_ > max_) SetPosition(max_);
}

void TCustomKlScrollBar::SetPage(int Value) {
  // Negative pages are ignored. A page larger than the range is accepted, and the geometry limits
  // it when it computes the thumb.
  if (Value == page_ || Value < 0) return;
  page_ = Value;
  RecalcAndRepaint();
}

void TCustomKlScrollBar::SetThumbMode(TKlScrollThumbMode Value) {
  if (Value == thumbMode_) return;
  thumbMode_ = Value;
  // Copies the system size into the stored field, so the thumb keeps it when system metrics are
  // switched off later.
  if (useSystemMetrics_ && thumbMode_ == etmFixed) SetThumbSize(SystemThumbSize());
  RecalcAndRepaint();
}

int TCustomKlScrollBar::ThumbSize() const {
  // The stored size counts only when the system metrics do not dictate a fixed thumb.
  if (useSystemMetrics_ && thumbMode_ == etmFixed) return SystemThumbSize();
  return thumbSize_;
}

void TCustomKlScrollBar::SetThumbSize(int Value) {
  if (Value == thumbSize_ || Value < 1) return;
  thumbSize_ = Value;
  RecalcAndRepaint();
}

void TCustomKlScrollBar::SetMinThumbSize(int Value) {
  if (Value == minThumbSize_ || Value < 1) return;
  minThumbSize_ = Value;
  // The fixed mode does not look at the minimum, so nothing visible changes there.
  if (thumbMode_ == etmAuto) RecalcAndRepaint();
}

// The size in use, which can be smaller than the stored one: on a bar of length 30, two buttons of
// 17 are shown as 15 each.
int TCustomKlScrollBar::ButtonSize() { return Geometry().ButtonSize; }

void TCustomKlScrollBar::SetButtonSize(int Value) {
  if (Value == buttonSize_ || Value < 1) return;
  // With a window, a size at which two buttons would not fit is refused. For length 121 the
  // largest accepted value is 60.
  if (HandleAllocated() && LengthOf() < 2 * Value) return;
  buttonSize_ = Value;
  RecalcAndRepaint();
}

void TCustomKlScrollBar::SetUseSystemMetrics(bool Value) {
  if (Value == useSystemMetrics_) return;
  useSystemMetrics_ = Value;
  // While the bar or its owner is loading only the flag is stored. Switching the flag off later
  // changes no size: the values last applied stay in buttonSize_ and in the bounds.
  if (Loading() || (Owner() && Owner()->ComponentState().Contains(csLoading))) return;
  if (Value) RunStep(this, [&] { ApplySystemMetrics(); });
}

void TCustomKlScrollBar::ApplySystemMetrics() {
  // Measures the system's arrow button, from the theme where one applies and from the system
  // metrics otherwise. One dimension becomes the button length along the bar, the other the bar's
  // thickness. The field is written directly, because SetButtonSize could refuse the value for a
  // short bar.
  SIZE part{};
  const bool themed =
      IsThemeApplied() && SUCCEEDED(GetThemePartSize(Theme(), nullptr, SBP_ARROWBTN, 9, nullptr,
                                                     1 /* the true size */, &part));
  if (kind_ == sbHorizontal) {
    buttonSize_ = themed ? part.cx : GetSystemMetrics(SM_CXHSCROLL);
    MoveOwn(this, [&] { SetHeight(themed ? part.cy : GetSystemMetrics(SM_CXVSCROLL)); });
  } else {
    buttonSize_ = themed ? part.cy : GetSystemMetrics(SM_CYVSCROLL);
    MoveOwn(this, [&] { SetWidth(themed ? part.cx : GetSystemMetrics(SM_CYHSCROLL)); });
  }
  if (HandleAllocated()) {
    UpdateThumbPos();
    Invalidate();
  }
}

void TCustomKlScrollBar::SetSecondaryButtons(bool Value) {
  if (Value == secondaryButtons_) return;
  secondaryButtons_ = Value;
  RecalcAndRepaint();
}

void TCustomKlScrollBar::SetSecondBtnKind(TKlSecButtonsKind Value) {
  if (Value == secondBtnKind_) return;
  secondBtnKind_ = Value;
  // The kind changes the arrows and their action but not the layout, so the thumb needs no new
  // calculation.
  if (secondaryButtons_ && HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::SetShowLeftArrows(bool Value) {
  if (Value == showLeftArrows_) return;
  showLeftArrows_ = Value;
  RecalcAndRepaint();
}

void TCustomKlScrollBar::SetShowRightArrows(bool Value) {
  if (Value == showRightArrows_) return;
  showRightArrows_ = Value;
  RecalcAndRepaint();
}

// The writers of the look store and repaint.
#define KL_LOOK_WRITER(Type, Name, field)          \
  void TCustomKlScrollBar::Set##Name(Type Value) { \
    if (Value == field) return;                    \
    field = Value;                                 \
    if (CanRedraw()) Invalidate();                 \
  }
// None of these settings enters the thumb's geometry, so a repaint is enough. A setting that
// changes sizes belongs to a writer that calls RecalcAndRepaint.
KL_LOOK_WRITER(bool, NoDisableButtons, noDisableButtons_)
KL_LOOK_WRITER(bool, AltDisablingArrows, altDisablingArrows_)
KL_LOOK_WRITER(bool, Flat, flat_)
KL_LOOK_WRITER(bool, OwnerDraw, ownerDraw_)
KL_LOOK_WRITER(bool, ThinFrames, thinFrames_)
KL_LOOK_WRITER(bool, DrawArrowFrames, drawArrowFrames_)
KL_LOOK_WRITER(bool, DrawBars, drawBars_)
KL_LOOK_WRITER(unsigned, BarOffset, barOffset_)
KL_LOOK_WRITER(TColor, BarColor, barColor_)
KL_LOOK_WRITER(TColor, ArrowColor, arrowColor_)
KL_LOOK_WRITER(TColor, ArrowHotTrackColor, arrowHotTrackColor_)
KL_LOOK_WRITER(bool, SystemBkColor, systemBkColor_)
KL_LOOK_WRITER(bool, BlendBackground, blendBackground_)
#undef KL_LOOK_WRITER

void TCustomKlScrollBar::SetActiveFlat(bool Value) {
  if (Value == activeFlat_) return;
  activeFlat_ = Value;
  // The setting shows only on a bar that is hovered or focused; in other states the picture stays
  // the same.
  if ((mouseInside_ || Focused()) && HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::SetNoSunkenThumb(bool Value) {
  if (Value == noSunkenThumb_) return;
  noSunkenThumb_ = Value;
  if (pressedPart_ == spThumb && HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::SetDrawFrames(bool Value) {
  if (Value == drawFrames_) return;
  drawFrames_ = Value;
  // Arrow frames do not outlive the general frames. Switching the frames on again does not bring
  // them back; they have to be set separately.
  if (!Value) drawArrowFrames_ = false;
  if (CanRedraw()) Invalidate();
}

// Registration for changes and the free notification go in pairs. The old form is detached
// completely before the new one is stored, so at no time do two forms report to the same link.
void TCustomKlScrollBar::SetImageForm(TKlImageForm* Value) {
  if (Value == imageForm_) return;
  if (imageForm_) {
    imageForm_->RemoveFreeNotification(this);
    imageForm_->UnregisterChanges(imgFormLink_.get());
  }
  imageForm_ = Value;
  if (imageForm_) {
    imageForm_->RegisterChanges(imgFormLink_.get());
    imageForm_->FreeNotification(this);
  }
  if (HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::ImageFormChanged(TObject*) {
  if (HandleAllocated()) Invalidate();
}

// Fills an 8 by 8 bitmap with a checkerboard of the bar's colour and its light shade, used as a
// brush for the track. It must be rebuilt when one of the two colours changes.
void TCustomKlScrollBar::RebuildPattern() {
  const TColor face = Color(), light = ScrollBarShade(face, true);
  pattern_->SetWidth(8);
  pattern_->SetHeight(8);
  TCanvas* c = pattern_->Canvas();
  // Neighbouring pixels differ in the lowest bit of x ^ y, so the two colours alternate in both
  // directions and the tiles join without a seam.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) c->SetPixels(x, y, ((x ^ y) & 1) ? face : light);
}

// ---------------------------------------------------------------------------
// Dispatchers and settings

void TCustomKlScrollBar::DoChange() {
  if (OnChange) OnChange(this);
}

void TCustomKlScrollBar::DoScroll(TKlScrollCode Code, int& Pos, bool& DoChange) {
  // Set before the call, so without a handler the change goes ahead, and a handler has to refuse
  // it explicitly. Pos is a reference, which lets the handler replace the target.
  DoChange = true;
  if (OnScroll) OnScroll(this, Code, Pos, DoChange);
}

void TCustomKlScrollBar::DoScrollHintNeeded(int TrackPosition, TKlFString& Hint) {
  if (OnScrollHintNeeded) OnScrollHintNeeded(this, TrackPosition, Hint);
}

void TCustomKlScrollBar::DoHitTest(int X, int Y, TKlScrollBarPart& Part, bool& DefaultTest) {
  DefaultTest = true;
  if (OnHitTest) OnHitTest(this, X, Y, Part, DefaultTest);
}

int TCustomKlScrollBar::KeyboardSetting(UINT Action) {
  // Stays 0 when the system call fails, so the caller still receives a defined value.
  DWORD raw = 0;
  SystemParametersInfoA(Action, 0, &raw, 0);
  return static_cast<int>(raw);
}

UINT TCustomKlScrollBar::WheelScrollLines() {
  UINT lines = 3;
  // The value is set again on failure, because the call may have touched the variable.
  if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
  return lines;
}

COLORREF TCustomKlScrollBar::SysColor(int Index) { return GetSysColor(Index); }

// ---------------------------------------------------------------------------
// Messages

void TCustomKlScrollBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      return WMGetDlgCode(Message);
    case SBM_SETSCROLLINFO:
      return SBMSetScrollInfo(Message);
    case SBM_GETSCROLLINFO:
      return SBMGetScrollInfo(Message);
    case IMGFORM_REPAINT:
      return IMGFormRepaint(Message);
    default:
      TKlXPThemedControl::Dispatch(Message);
  }
}

void TCustomKlScrollBar::WMGetDlgCode(TMessage& Message) {
  DefaultHandler(Message);
  // Asks for the arrow keys, which a dialog would otherwise use to move the focus. The default
  // answer is replaced, not extended.
  Message.Result = DLGC_WANTARROWS;
}

// Reports the background as erased without drawing it. Painting covers the whole bar through a
// memory bitmap, so a separate erase would only flicker.
void TCustomKlScrollBar::WMEraseBkgnd(TWMEraseBkgnd& Message) { Message.Result = 1; }

void TCustomKlScrollBar::WMSysColorChange(TMessage& Message) {
  TKlXPThemedControl::WMSysColorChange(Message);
  // The pattern holds computed pixels, which do not follow a new system colour by themselves.
  RebuildPattern();
}

void TCustomKlScrollBar::WMWindowPosChanged(TWMWindowPosChanged& Message) {
  TKlXPThemedControl::WMWindowPosChanged(Message);
  // An image form's background depends on where the bar stands over it, so a move needs a repaint
  // as well as a resize.
  if (HandleAllocated()) Perform(IMGFORM_REPAINT, 0, 0);
}

void TCustomKlScrollBar::IMGFormRepaint(TMessage& Message) {
  DefaultHandler(Message);
  Invalidate();
  for (int i = 0; i < ControlCount(); ++i) {
    // Children receive the values from a copy, and the message itself keeps the result of the
    // default handler.
    TMessage m = Message;
    Controls(i)->Perform(m.Msg, m.WParam, m.LParam);
  }
}

void TCustomKlScrollBar::CMMouseEnter(TMessage& Message) {
  TKlXPThemedControl::CMMouseEnter(Message);
  mouseInside_ = true;
  // Hovering changes the picture only for a flat or themed bar; others are spared the repaint.
  if (((flat_ && !activeFlat_) || IsThemeApplied()) && HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::CMMouseLeave(TMessage& Message) {
  TKlXPThemedControl::CMMouseLeave(Message);
  mouseInside_ = false;
  const TKlScrollBarPart old = hotPart_;
  // Clearing the part makes the next mouse move count as a change even when the pointer comes back
  // to the same place.
  hotPart_ = spNone;
  const bool button = old == spLeftArrow || old == spRightArrow || old == spLeftSecondary ||
                      old == spRightSecondary;
  // A button also counts on a bar that is neither flat nor themed, because its arrow was drawn in
  // the hot colour and must go back to the normal one.
  if (((flat_ && !activeFlat_) || IsThemeApplied() || button) && HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::CMEnter(TMessage& Message) {
  TKlXPThemedControl::CMEnter(Message);
  if (((flat_ && !activeFlat_) || IsThemeApplied()) && HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::CMExit(TMessage& Message) {
  TKlXPThemedControl::CMExit(Message);
  if (((flat_ && !activeFlat_) || IsThemeApplied()) && HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::CMColorChanged(TMessage& Message) {
  TKlXPThemedControl::CMColorChanged(Message);
  if (blendBackground_) RebuildPattern();
  if (HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::CMEnabledChanged(TMessage& Message) {
  TKlXPThemedControl::CMEnabledChanged(Message);
  if (IsThemeApplied()) Invalidate();
}

// --- SBM_SETSCROLLINFO and SBM_GETSCROLLINFO

void TCustomKlScrollBar::SBMSetScrollInfo(TMessage& Message) {
  // Stores straight into the fields: no events, and the page is not limited.
  auto* info = reinterpret_cast<const SCROLLINFO*>(Message.LParam);
  const bool redraw = Message.WParam != 0;
  const int oldMin = min_, oldMax = max_, oldPage = page_, oldPosition = position_,
            oldThumb = thumbPos_;
  bool changed = false;
  if (info && info->cbSize >= sizeof(SCROLLINFO)) {
    const UINT mask = info->fMask;
    const int page = static_cast<int>(info->nPage);
    if (mask & SIF_RANGE) {
      // A reversed range is ignored as a whole, together with any position and page sent with it.
      if (info->nMin <= info->nMax) {
        if (mask & SIF_POS) {
          // A position outside the new range goes to its upper end: 80 in 0..50 is stored as 50.
          position_ =
              info->nPos >= info->nMin && info->nPos <= info->nMax ? info->nPos : info->nMax;
          changed = true;
        } else {
          // Without a new position the range is taken only if the current position lies inside it;
          // otherwise nothing changes.
          changed = position_ >= info->nMin && position_ <= info->nMax;
        }
        if (changed) {
          min_ = info->nMin;
          max_ = info->nMax;
          if (mask & SIF_PAGE) page_ = page;
        }
      }
    } else if (mask & SIF_POS) {
      // Here the position is checked against the current range, and an unsuitable one also
      // discards the page that came with it.
      if (info->nPos >= min_ && info->nPos <= max_) {
        if (mask & SIF_PAGE) page_ = page;
        position_ = info->nPos;
        changed = true;
      }
    } else if (mask & SIF_PAGE) {
      page_ = page;
      changed = true;
    }
  }
  if (changed) {
    UpdateThumbPos();
    // Owners resend the same values on every layout pass; repainting the bar
    // for them is a round trip to the window system per pass.
    const bool moved = min_ != oldMin || max_ != oldMax || page_ != oldPage ||
                       position_ != oldPosition || thumbPos_ != oldThumb;
    if (redraw && moved && HandleAllocated()) Invalidate();
  }
  Message.Result = position_;
}

void TCustomKlScrollBar::SBMGetScrollInfo(TMessage& Message) {
  auto* info = reinterpret_cast<SCROLLINFO*>(Message.LParam);
  // The structure size is checked before a field is written, so a smaller structure is not
  // overrun; the result 0 reports the failure.
  if (!info || info->cbSize < sizeof(SCROLLINFO)) {
    Message.Result = 0;
    return;
  }
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(page_);
  if (info->fMask & SIF_POS) info->nPos = position_;
  // Computed from the thumb's pixels and not from position_. During a drag the two differ: nPos is
  // the last position set, nTrackPos the one under the thumb.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = ScrollBarPositionAt(Model(), thumbPos_);
  if (info->fMask & SIF_RANGE) {
    info->nMin = min_;
    info->nMax = max_;
  }
  Message.Result = -1;
}

// ---------------------------------------------------------------------------
// Mouse

void TCustomKlScrollBar::StartTimer(unsigned Interval) {
  // Switching off and on makes the interval count from now, even if the timer was already running.
  timer_->SetEnabled(false);
  timer_->SetInterval(Interval);
  timer_->SetEnabled(true);
}

void TCustomKlScrollBar::WMLButtonDown(TWMLButtonDown& Message) {
  // The inherited handler and the events below can run user code that frees the bar. The token
  // tells so, and no member may be touched after it has turned false.
  TLiveToken alive(this);
  TKlXPThemedControl::WMLButtonDown(Message);
  if (!alive) return;
  const int X = Message.XPos(), Y = Message.YPos();
  const TKlScrollBarPart part = HitTest(X, Y);
  pressedPart_ = part;
  // A press during a running scroll starts nothing new; only the pressed part is updated and
  // drawn.
  if (scrolling_) {
    Invalidate();
    return;
  }
  hotPart_ = part;
  bool run = false;
  TKlScrollStep step;
  if (part == spThumb) {
    // A thumb is draggable only when the range is larger than the page.
    if (page_ < max_ - min_ + 1 && max_ != min_) {
      run = true;
      dragStart_ = AlongOf(X, Y);
      // Remembers where inside the thumb it was gripped. Pressing at 60 on a thumb at 54 gives 6,
      // so a mouse at 70 puts the thumb at 64 and it does not jump to the pointer.
      thumbOffset_ = dragStart_ - thumbPos_;
      const bool designing = Parent() && Parent()->ComponentState().Contains(csDesigning);
      if (showTrackHint_ && !designing) ShowTrackHintAt(position_);
    }
  } else if (part != spNone) {
    const TKlScrollBarModel M = Model();
    step = ScrollBarStepOf(M, part, page_);
    // With NoDisableButtons even an arrow at its limit runs its step, so the events fire although
    // the limited position does not change.
    run = step.Valid && (ScrollBarStepUsable(M, step) || noDisableButtons_);
  }
  if (run) {
    scrolling_ = true;
    HWND capture = GetCapture();
    // Only another window's capture is remembered, since RestoreCapture would otherwise hand the
    // mouse back to the bar itself.
    savedCapture_ = capture == WindowHandle() ? nullptr : capture;
    SetCapture(WindowHandle());
    if (part == spThumb) {
      RepaintTrack();
    } else {
      // The first repeat waits for the keyboard delay; TimerTick then changes to the faster repeat
      // speed. The first step itself follows at once below.
      StartTimer(KeyboardTimingOf(SPI_GETKEYBOARDDELAY, KeyboardSetting(SPI_GETKEYBOARDDELAY)));
      int pos = step.Position;
      bool doChange = true;
      DoScroll(step.Code, pos, doChange);
      if (!alive) return;
      if (doChange) {
        SetPosition(pos);
        DoChange();
        if (!alive) return;
      }
    }
  } else {
    // The press led to nothing, so no part may be left looking pressed.
    pressedPart_ = spNone;
  }
  Invalidate();
}

void TCustomKlScrollBar::WMMouseMove(TWMMouseMove& Message) {
  TLiveToken alive(this);
  TKlXPThemedControl::WMMouseMove(Message);
  if (!alive) return;
  const int X = Message.XPos(), Y = Message.YPos();
  // Without a thumb drag, moving only updates the hovered part, and it ends early when the part
  // stays the same. This saves a repaint for each mouse message.
  if (!scrolling_ || pressedPart_ != spThumb) {
    const TKlScrollBarPart part = HitTest(X, Y);
    if (part == hotPart_) return;
    hotPart_ = part;
    if (scrolling_) {
      // A held button pauses while the pointer is off it and goes on repeating when the pointer
      // returns.
      if (part != pressedPart_)
        timer_->SetEnabled(false);
      else
        timer_->SetEnabled(true);
    }
    Invalidate();
    return;
  }
  // Dragging the thumb.
  const TKlScrollBarModel M = Model();
  const TKlScrollBarGeometry G = ScrollBarGeometry(M);
  const int Q = AlongOf(X, Y), L = M.Length;
  int pos;
  // More than half the bar's length away along the bar: for length 121 that is from -61 downwards
  // or from 182 upwards.
  if ((Q < 0 && -Q > L / 2) || (Q > L && Q - L > L / 2)) {
    // Far off the bar the thumb goes back to where the drag started.
    thumbPos_ = dragStart_ - thumbOffset_;
    pos = ScrollBarPositionAt(M, thumbPos_);
    RepaintTrack();
  } else {
    const int lo = G.ButtonSize * G.LeftCount;
    const int hi = L - G.ButtonSize * G.RightCount - G.Thumb;
    // Keeps the thumb inside the track, from 17 to 121 - 17 - 12 = 92 for a thumb of 12. The lower
    // limit is applied last and wins if the two ever cross.
    const int P = std::max(lo, std::min(hi, Q - thumbOffset_));
    pos = ScrollBarPositionAt(M, P);
    const bool moved = P != thumbPos_;
    // Stored before the parent is told, so that a parent asking back with SBM_GETSCROLLINFO
    // receives the new track position.
    thumbPos_ = P;
    SendThumbMessage(pos);
    if (!alive) return;
    // The handler gets copies: neither a changed position nor a refusal has an effect during the
    // drag. position_ itself stays as it was until FinishScroll.
    int reported = pos;
    bool doChange = true;
    DoScroll(sbcTrack, reported, doChange);
    if (!alive) return;
    if (moved) RepaintTrack();
  }
  if (showTrackHint_) ShowTrackHintAt(pos);
}

void TCustomKlScrollBar::SendThumbMessage(int Pos) {
  // The message goes to the parent as from a standard scroll bar. Its wParam has only 16 bits for
  // the position, so 70000 arrives as 4464; the full value is available through nTrackPos.
  if (noScrollMessages_ || !Parent() || !Parent()->HandleAllocated()) return;
  SendMessageW(Parent()->Handle(), kind_ == sbHorizontal ? WM_HSCROLL : WM_VSCROLL,
               MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(Pos)),
               reinterpret_cast<LPARAM>(WindowHandle()));
}

void TCustomKlScrollBar::WMLButtonUp(TWMLButtonUp& Message) {
  TLiveToken alive(this);
  TKlXPThemedControl::WMLButtonUp(Message);
  if (!alive) return;
  if (!scrolling_) {
    // No scroll was started, but the bar may still hold the mouse, and RestoreCapture releases it
    // only in that case.
    RestoreCapture();
    return;
  }
  FinishScroll();
}

void TCustomKlScrollBar::EndScroll() { FinishScroll(); }

void TCustomKlScrollBar::RestoreCapture() {
  HWND own = HandleAllocated() ? WindowHandle() : nullptr;
  // The earlier window may have been destroyed during the scroll, hence the test before the mouse
  // goes back to it.
  if (savedCapture_ && IsWindow(savedCapture_))
    SetCapture(savedCapture_);
  else if (own && GetCapture() == own)
    ReleaseCapture();
  savedCapture_ = nullptr;
}

// Ends a scroll for good: timer off, mouse returned, then the closing event. scrolling_ is cleared
// before the handlers run, so they see a bar that is no longer scrolling, while pressedPart_ is
// kept to choose the branch and cleared at the end.
void TCustomKlScrollBar::FinishScroll() {
  TLiveToken alive(this);
  timer_->SetEnabled(false);
  RestoreCapture();
  scrolling_ = false;
  bool doChange = true;
  if (pressedPart_ == spThumb) {
    HideTrackHint();
    // Only now does the dragged place become a position, and a handler can still change or refuse
    // it.
    int pos = ScrollBarPositionAt(Model(), thumbPos_);
    DoScroll(sbcPosition, pos, doChange);
    if (!alive) return;
    if (doChange) {
      SetPosition(pos);
      DoChange();
      if (!alive) return;
    }
    // Puts the thumb on the exact pixel of the final position. After a refusal this moves it back
    // to where the old position belongs.
    UpdateThumbPos();
  } else if (pressedPart_ != spNone) {
    // The steps have already been carried out, so the closing event carries the current position;
    // a handler may still adjust it.
    int pos = position_;
    DoScroll(sbcEndScroll, pos, doChange);
    if (!alive) return;
    if (doChange) {
      SetPosition(pos);
      DoChange();
      if (!alive) return;
    }
    UpdateThumbPos();
  }
  pressedPart_ = spNone;
  if (HandleAllocated()) Invalidate();
}

void TCustomKlScrollBar::TimerTick(TObject*) {
  TLiveToken alive(this);
  // Set on each tick: the first one came after the longer keyboard delay, and those that follow
  // use the repeat speed.
  timer_->SetInterval(
      KeyboardTimingOf(SPI_GETKEYBOARDSPEED, KeyboardSetting(SPI_GETKEYBOARDSPEED)));
  const TKlScrollBarModel M = Model();
  // A page of 0 would repeat without moving, so the timer steps by 1 instead.
  TKlScrollStep step = ScrollBarStepOf(M, pressedPart_, page_ ? page_ : 1);
  if (!step.Valid) return;
  if (IsPagePart(pressedPart_)) {
    // A page area repeats only while the pointer stays on it.
    const TPoint p = CalcCursorPos();
    // Once the thumb has arrived under the pointer the hit test answers spThumb and the target
    // becomes the current position. The event still fires, but the bar stops there and does not
    // run past the pointer.
    if (HitTest(p.X, p.Y) != pressedPart_) step.Position = position_;
  }
  int pos = step.Position;
  bool doChange = true;
  DoScroll(step.Code, pos, doChange);
  // Repeats do not raise OnChange; FinishScroll does so once when the button is released, unless a
  // handler refuses the change.
  if (alive && doChange) SetPosition(pos);
}

// ---------------------------------------------------------------------------
// Track hint

void TCustomKlScrollBar::ShowTrackHintAt(int TrackPosition) {
  // A point beside the start of the thumb, in client coordinates. The hint is placed with its
  // lower right corner just above and to the left of it.
  TPoint anchor = kind_ == sbHorizontal ? TPoint(thumbPos_ - 2, -5) : TPoint(-2, thumbPos_ - 2);
  anchor = ClientToScreen(anchor);
  TKlFString hint;
  DoScrollHintNeeded(TrackPosition, hint);
  // Created at the first use and kept for later drags. It has no owner, which is why
  // BeforeDestruction frees it.
  if (!hintWindow_) hintWindow_ = Create<TKlHintWindow>(nullptr);
  hintWindow_->SetIsHTML(isHTML_);
  hintWindow_->Font()->SetCharset(Font()->Charset());
  const int deskLeft = Screen->DesktopLeft(), deskTop = Screen->DesktopTop();
  const int right = deskLeft + Screen->DesktopWidth(), bottom = deskTop + Screen->DesktopHeight();
  TRect R = hintWindow_->CalcHintRectW(right, hint);
  OffsetRect(R, anchor.X - 1 - R.Right, anchor.Y - 1 - R.Bottom);
  // Pushes the hint back onto the desktop, which may begin at negative coordinates when there are
  // several monitors. The right and bottom edges come last, so for a hint larger than the desktop
  // they are the ones that stay visible.
  if (R.Left < deskLeft) OffsetRect(R, deskLeft - R.Left, 0);
  if (R.Top < deskTop) OffsetRect(R, 0, deskTop - R.Top);
  if (R.Right > right) OffsetRect(R, right - R.Right, 0);
  if (R.Bottom > bottom) OffsetRect(R, 0, bottom - R.Bottom);
  hintWindow_->SetColor(Application->HintColor());
  hintWindow_->ActivateHintW(R, hint);
}

void TCustomKlScrollBar::HideTrackHint() {
  // Only the window handle goes; the object stays ready for the next drag.
  if (hintWindow_) hintWindow_->ReleaseHandle();
}

// ---------------------------------------------------------------------------
// Keys and wheel

void TCustomKlScrollBar::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TKlXPThemedControl::KeyDown(Key, Shift);
  // Key 0 means that the inherited handler has used the key. Combinations with Shift, Ctrl or Alt
  // are left alone too.
  if (!alive || Key == 0 || !Shift.Empty()) return;
  TKlScrollCode code;
  int pos;
  switch (Key) {
    case VK_PRIOR:
      code = sbcPageUp;
      pos = std::max(min_, position_ - page_);
      break;
    case VK_NEXT:
      code = sbcPageDown;
      pos = std::min(max_, position_ + page_);
      break;
    case VK_END:
      code = sbcBottom;
      // Goes to Max itself, 100 for the range 0..100, although with page 14 the thumb is already
      // at its end from 87 on.
      pos = max_;
      break;
    case VK_HOME:
      code = sbcTop;
      pos = min_;
      break;
    case VK_LEFT:
    case VK_UP:
      code = sbcLineUp;
      pos = std::max(min_, position_ - 1);
      break;
    case VK_RIGHT:
    case VK_DOWN:
      code = sbcLineDown;
      pos = std::min(max_, position_ + 1);
      break;
    default:
      return;
  }
  // Marks the key as used, even if the scroll handler refuses the movement below.
  Key = 0;
  bool doChange = true;
  DoScroll(code, pos, doChange);
  if (alive && doChange) {
    SetPosition(pos);
    DoChange();
  }
}

void TCustomKlScrollBar::WMMouseWheel(TWMMouseWheel& Message) {
  TLiveToken alive(this);
  TKlXPThemedControl::WMMouseWheel(Message);
  if (!alive) return;
  // A small delta can come out as no step at all, and then neither an event nor a result is
  // produced.
  const TKlWheelSteps steps = ScrollBarWheelSteps(Message.WheelDelta(), WheelScrollLines());
  if (steps.Count == 0) return;
  const bool up = steps.Count > 0;
  bool doChange = true;
  // Each line or page is a step with its own event, starting from the position the last one left.
  // A handler can therefore stop the movement half way by refusing a step.
  for (int i = 0; i < std::abs(steps.Count); ++i) {
    TKlScrollCode code;
    int pos;
    if (steps.Pages) {
      code = up ? sbcPageUp : sbcPageDown;
      pos = up ? std::max(min_, position_ - page_) : std::min(max_, position_ + page_);
    } else {
      code = up ? sbcLineUp : sbcLineDown;
      // Not limited here, so a handler may see a target one beyond the range; SetPosition limits
      // it.
      pos = position_ - (up ? 1 : -1);
    }
    DoScroll(code, pos, doChange);
    if (!alive) return;
    if (!doChange) break;
    SetPosition(pos);
    if (!alive) return;
  }
  int pos = position_;
  // Reported once for the whole turn, also after a refused step. DoScroll sets doChange to true
  // again, so the earlier refusal does not carry over.
  DoScroll(sbcEndScroll, pos, doChange);
  if (alive && doChange) SetPosition(pos);
  if (alive) Message.Result = 1;
}

// ---------------------------------------------------------------------------
// Painting

namespace {

// R limited along the bar to [From, To).
TRect Along(TRect R, bool Vertical, int From, int To) {
  if (Vertical) {
    R.Top = From;
    R.Bottom = To;
  } else {
    R.Left = From;
    R.Right = To;
  }
  return R;
}

TRect ShiftAlong(TRect R, bool Vertical, int By) {
  if (Vertical)
    OffsetRect(R, 0, By);
  else
    OffsetRect(R, By, 0);
  return R;
}

// The first state of each arrow's group of four (normal, hot, pressed,
// disabled).
int ArrowStateBase(TArrowDirection Direction) {
  switch (Direction) {
    case adUp:
      return 1;
    case adDown:
      return 5;
    case adLeft:
      return 9;
    default:
      return 13;
  }
}

}  // namespace

void TCustomKlScrollBar::WMPaint(TWMPaint& Message) {
  // A message that brings its own DC is painted straight into it. This is also how the buffered
  // path below gets its picture, as it fills in the memory DC and calls the inherited handler.
  if (Message.DC()) {
    TKlXPThemedControl::WMPaint(Message);
    return;
  }
  HWND wnd = WindowHandle();
  RECT client;
  ::GetClientRect(wnd, &client);
  HDC screen = GetDC(nullptr);
  // Made for the screen because a fresh memory DC holds a monochrome bitmap, and one made to match
  // it would lose the colours. The size is at least 1 by 1 so that an empty window also gets a
  // usable bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max<LONG>(1, client.right),
                                          std::max<LONG>(1, client.bottom));
  ReleaseDC(nullptr, screen);
  HDC memDC = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memDC, bitmap);
  PAINTSTRUCT ps{};
  HDC dc = nullptr;
  // Releases everything on each way out, also when a paint handler throws. dc is held by reference
  // because BeginPaint fills it in only after this object exists. The old bitmap is selected back
  // first, since a bitmap still selected into a DC cannot be deleted.
  struct Release {
    HWND wnd;
    HDC& dc;
    PAINTSTRUCT& ps;
    HDC memDC;
    HGDIOBJ old;
    HBITMAP bitmap;
    ~Release() {
      if (dc) EndPaint(wnd, &ps);
      SelectObject(memDC, old);
      DeleteDC(memDC);
      DeleteObject(bitmap);
    }
  } release{wnd, dc, ps, memDC, old, bitmap};
  dc = BeginPaint(wnd, &ps);
  RECT clip;
  // Without a usable clip area the whole client area is copied.
  if (GetClipBox(dc, &clip) == NULLREGION || IsRectEmpty(&clip)) clip = client;
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memDC), reinterpret_cast<LPARAM>(memDC));
  Message.SetDC(memDC);
  TKlXPThemedControl::WMPaint(Message);
  // Taken out again, because the memory DC is deleted at the end of this method while the message
  // goes back to the caller.
  Message.SetDC(nullptr);
  BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, memDC, clip.left,
         clip.top, SRCCOPY);
}

TKlScrollPaintState TCustomKlScrollBar::PaintState() {
  const TKlScrollBarModel M = Model();
  TKlScrollPaintState S;
  S.PressedPart = pressedPart_;
  S.HotPart = hotPart_;
  S.MouseInside = mouseInside_;
  S.Scrolling = scrolling_;
  S.Flat = flat_;
  S.ActiveFlat = activeFlat_;
  S.ControlEnabled = Enabled();
  S.Focused = Focused();
  S.LeftUsable = ScrollBarLeftUsable(M);
  S.RightUsable = ScrollBarRightUsable(M);
  S.NoDisableButtons = noDisableButtons_;
  S.SecondBtnKind = secondBtnKind_;
  S.Min = min_;
  S.Max = max_;
  S.Page = page_;
  return S;
}

bool TCustomKlScrollBar::Transparent() const {
  // With an image form at run time its picture shows through, so the painting methods leave out
  // their fills. In the designer the bar is painted as usual.
  return imageForm_ && !imageForm_->ComponentState().Contains(csDesigning);
}

// The result says whether the default drawing should follow. It is true without owner drawing or
// without a handler, and a handler has to clear it to take the part over.
bool TCustomKlScrollBar::DrawPart(const TRect& R, TKlScrollBarPart Part, const TKlDrawPartArgs& A) {
  bool defaultDraw = true;
  if (ownerDraw_ && OnDrawPart)
    OnDrawPart(this, Canvas(), R, Part, A.Enabled, A.Focused, A.Pressed, defaultDraw);
  return defaultDraw;
}

int TCustomKlScrollBar::ThemeStateOf(const TKlScrollPaintState& S, TKlScrollBarPart Part,
                                     bool Enabled) {
  // The order decides between states that hold together: disabled beats pressed, and pressed beats
  // hot.
  if (!Enabled || !S.ControlEnabled) return 4;
  if (ScrollPartPressed(S, Part)) return 3;
  if (ScrollPartHot(S, Part)) return 2;
  return 1;
}

void TCustomKlScrollBar::PaintImageFormBackground(const TRect& R) {
  TWinControl* host = imageForm_->GetRealControl();
  if (!host || !host->HandleAllocated()) return;
  const TPoint clientOrigin = ClientToScreen(TPoint(0, 0));
  RECT window;
  GetWindowRect(WindowHandle(), &window);
  TPoint origin = host->ScreenToClient(clientOrigin);
  // R counts from the client area but the origin is meant for the window's corner. With the client
  // area starting at 102 and the window at 100, the origin moves back by 2.
  origin.X -= clientOrigin.X - window.left;
  origin.Y -= clientOrigin.Y - window.top;
  imageForm_->PaintBkgnd(Canvas()->Handle(), R, origin, false);
}

void TCustomKlScrollBar::PaintTrackBackground(const TRect& R) {
  if (Transparent()) return;
  TCanvas* c = Canvas();
  // The checkerboard is used when blending is asked for without the system colour, or when the
  // system's scroll bar colour equals the button face and a plain track could not be told from the
  // buttons.
  const bool checker = (blendBackground_ && !systemBkColor_) ||
                       (systemBkColor_ && SysColor(COLOR_SCROLLBAR) == SysColor(COLOR_BTNFACE));
  if (checker) {
    c->Brush()->SetBitmap(pattern_.get());
    c->FillRect(R);
    // The brush must not go on pointing to the bitmap, which belongs to the bar and is rebuilt on
    // colour changes.
    c->Brush()->SetBitmap(nullptr);
  } else {
    COLORREF themed = 0;
    TColor fill = Color();
    // The theme's colour comes first, then the system's if asked for, and the bar's own colour is
    // the last resort.
    if (IsThemeApplied() && SUCCEEDED(GetThemeColor(Theme(), 0, 0, TMT_SCROLLBAR, &themed)))
      fill = static_cast<TColor>(themed);
    else if (systemBkColor_)
      fill = clScrollBar;
    c->Brush()->SetColor(fill);
    c->FillRect(R);
  }
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
}

void TCustomKlScrollBar::PaintPressedTrack(const TRect& R) {
  if (IsThemeApplied() || Transparent()) return;
  TCanvas* c = Canvas();
  c->Brush()->SetColor(ScrollBarShade(Color(), false));
  c->FillRect(R);
  c->Brush()->SetColor(Color());
}

void TCustomKlScrollBar::PaintButtonBackground(const TRect& R) {
  if (IsThemeApplied()) {
    RECT r = R;
    DrawThemeBackground(Theme(), Canvas()->Handle(),
                        kind_ == sbVertical ? SBP_THUMBBTNVERT : SBP_THUMBBTNHORZ, 0, &r, nullptr);
    return;
  }
  if (Transparent()) return;
  // Without a frame the arrow stands directly on the track's background, so the button takes on
  // the same pattern or colour.
  if (drawArrowFrames_) {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(R);
  } else {
    PaintTrackBackground(R);
  }
}

void TCustomKlScrollBar::PaintMainArrow(const TRect& R, bool Left, const TKlScrollPaintState& S) {
  const bool vertical = kind_ == sbVertical;
  const TKlScrollBarPart part = Left ? spLeftArrow : spRightArrow;
  const TArrowDirection dir = Left ? (vertical ? adUp : adLeft) : (vertical ? adDown : adRight);
  const bool usable = Left ? S.LeftUsable : S.RightUsable;
  if (IsThemeApplied()) {
    // Groups of four states per arrow: a pressed down arrow is 5 - 1 + 3 = 7.
    const int state = ArrowStateBase(dir) - 1 + ThemeStateOf(S, part, usable || noDisableButtons_);
    RECT r = R;
    const TRect clip = Canvas()->ClipRect();
    RECT c = clip;
    DrawThemeBackground(Theme(), Canvas()->Handle(), SBP_ARROWBTN, state, &r, &c);
    return;
  }
  PaintButtonBackground(R);
  const TKlDrawPartArgs A = ScrollBarDrawPartArgs(S, part);
  // A handler that draws the arrow itself ends the work here, after the background but before the
  // frame and the arrow.
  if (!DrawPart(R, part, A)) return;
  if (drawArrowFrames_)
    DrawButtonFrameEx(Canvas()->Handle(), R, A.Focused, A.Pressed, Color(), thinFrames_);
  DrawArrow(Canvas(), dir, R, hotPart_ == part ? arrowHotTrackColor_ : arrowColor_,
            usable || noDisableButtons_);
}

void TCustomKlScrollBar::PaintSecondButton(const TRect& R, bool Left,
                                           const TKlScrollPaintState& S) {
  const bool vertical = kind_ == sbVertical;
  const TKlScrollBarPart part = Left ? spLeftSecondary : spRightSecondary;
  const bool enabled = ScrollSecondButtonEnabled(S, Left);
  const TColor arrow = hotPart_ == part ? arrowHotTrackColor_ : arrowColor_;
  // Only the horizontal opposite kind can borrow a themed arrow as it is. The other cases are
  // built below from a themed button face with the arrows drawn on top.
  if (IsThemeApplied() && !vertical && secondBtnKind_ == sbkOpposite) {
    // Drawn as the arrow of the other end, which is what it does.
    const bool usable = Left ? S.RightUsable : S.LeftUsable;
    const int state = ArrowStateBase(Left ? adRight : adLeft) - 1 +
                      ThemeStateOf(S, part, usable || noDisableButtons_);
    RECT r = R;
    DrawThemeBackground(Theme(), Canvas()->Handle(), SBP_ARROWBTN, state, &r, nullptr);
    return;
  }
  PaintButtonBackground(R);
  const TKlDrawPartArgs A = ScrollBarDrawPartArgs(S, part);
  if (!DrawPart(R, part, A)) return;
  if (IsThemeApplied()) {
    RECT r = R;
    DrawThemeBackground(Theme(), Canvas()->Handle(), SBP_THUMBBTNHORZ,
                        ThemeStateOf(S, part, enabled), &r, nullptr);
  } else if (drawArrowFrames_) {
    DrawButtonFrameEx(Canvas()->Handle(), R, A.Focused, A.Pressed, Color(), thinFrames_);
  }
  if (secondBtnKind_ == sbkPage) {
    // Two arrows towards the button's own end, three pixels apart.
    const TArrowDirection dir = Left ? (vertical ? adUp : adLeft) : (vertical ? adDown : adRight);
    const int first = Left ? 1 : 2, second = Left ? -2 : -1;
    DrawArrow(Canvas(), dir, ShiftAlong(R, vertical, first), arrow, enabled);
    DrawArrow(Canvas(), dir, ShiftAlong(R, vertical, second), arrow, enabled);
  } else {
    // Both the opposite and the custom kind show one arrow pointing away from the button's own
    // end.
    const TArrowDirection dir = Left ? (vertical ? adDown : adRight) : (vertical ? adUp : adLeft);
    DrawArrow(Canvas(), dir, R, arrow, enabled);
  }
}

void TCustomKlScrollBar::PaintTrackPart(const TRect& R, bool Before, const TKlScrollPaintState& S) {
  const TKlScrollBarPart part = Before ? spLeftPage : spRightPage;
  // The owner is asked before the theme is considered, so a handler can replace themed track parts
  // as well.
  if (!DrawPart(R, part, ScrollBarDrawPartArgs(S, part))) return;
  if (IsThemeApplied()) {
    const bool vertical = kind_ == sbVertical;
    const int themePart = Before ? (vertical ? SBP_UPPERTRACKVERT : SBP_UPPERTRACKHORZ)
                                 : (vertical ? SBP_LOWERTRACKVERT : SBP_LOWERTRACKHORZ);
    RECT r = R;
    DrawThemeBackground(Theme(), Canvas()->Handle(), themePart, ThemeStateOf(S, part, true), &r,
                        nullptr);
  } else if (ScrollPartPressed(S, part) && changeColorsOnScroll_) {
    PaintPressedTrack(R);
  } else {
    PaintTrackBackground(R);
  }
}

void TCustomKlScrollBar::PaintThumb(const TRect& R, const TKlScrollPaintState& S) {
  const bool vertical = kind_ == sbVertical;
  const TKlDrawPartArgs A = ScrollBarDrawPartArgs(S, spThumb);
  if (!DrawPart(R, spThumb, A)) return;
  // Taken without a look at the pointer, so a dragged thumb keeps its pressed look wherever the
  // mouse goes.
  const bool pressed = pressedPart_ == spThumb;
  TCanvas* c = Canvas();
  if (IsThemeApplied()) {
    int state = 1;
    if (!S.ControlEnabled)
      state = 4;
    else if (pressed)
      state = 3;
    else if (ScrollPartHot(S, spThumb))
      state = 2;
    RECT r = R;
    DrawThemeBackground(Theme(), c->Handle(), vertical ? SBP_THUMBBTNVERT : SBP_THUMBBTNHORZ, state,
                        &r, nullptr);
    if (drawBars_) {
      RECT content = r;
      GetThemeBackgroundContentRect(Theme(), c->Handle(), SBP_THUMBBTNHORZ, state, &r, &content);
      DrawThemeBackground(Theme(), c->Handle(), vertical ? SBP_GRIPPERVERT : SBP_GRIPPERHORZ, state,
                          &content, nullptr);
    }
    return;
  }
  c->Brush()->SetColor(Color());
  if (!Transparent()) c->FillRect(R);
  if (drawFrames_)
    DrawButtonFrameEx(c->Handle(), R, A.Focused, pressed && !noSunkenThumb_, Color(), thinFrames_);
  const int T = vertical ? R.Height() : R.Width();
  // The four grip lines take up seven pixels in the middle, so a thumb of 14 pixels or less goes
  // without them.
  if (!drawBars_ || T <= 14) return;
  // Distance of the lines from the thumb's edges, one pixel more when a frame takes up the edge.
  const int O = static_cast<int>(barOffset_) + (drawFrames_ ? 1 : 0);
  // A sunken thumb moves its lines by one pixel, so that they seem to be pressed down with it.
  const int shift = A.Focused && pressed && !noSunkenThumb_ ? 1 : 0;
  const int across = vertical ? R.Width() : R.Height();
  // At least three pixels of line must remain: with the default offset of 2 and a frame, O is 3
  // and the thumb has to be 9 pixels wide.
  if (across < 2 * O + 3) return;
  const TColor savedPen = c->Pen()->Color();
  c->Pen()->SetColor(barColor_);
  if (vertical) {
    // A thumb from 40 to 60 has its middle at 50, so the lines are at 47, 49, 51 and 53, with a
    // gap between each two.
    const int M = (R.Top + R.Bottom) / 2 + shift;
    for (int y : {M - 1, M - 3, M + 1, M + 3}) {
      c->MoveTo(R.Left + O + shift, y);
      c->LineTo(R.Right + shift - O, y);
    }
  } else {
    const int M = (R.Left + R.Right) / 2 + shift;
    for (int x : {M - 1, M - 3, M + 1, M + 3}) {
      c->MoveTo(x, R.Top + O + shift);
      c->LineTo(x, R.Bottom + shift - O);
    }
  }
  c->Pen()->SetColor(savedPen);
}

// Stands in for both page areas and the thumb when the bar is disabled or the thumb does not fit.
// Themed bars use state 4, the disabled one in ThemeStateOf.
void TCustomKlScrollBar::PaintEmptyTrack(const TRect& R, const TKlScrollPaintState& S) {
  if (!DrawPart(R, spNone, ScrollBarDrawPartArgs(S, spNone))) return;
  const bool vertical = kind_ == sbVertical;
  if (IsThemeApplied()) {
    RECT r = R;
    DrawThemeBackground(Theme(), Canvas()->Handle(),
                        vertical ? SBP_LOWERTRACKVERT : SBP_LOWERTRACKHORZ, 4, &r, nullptr);
  } else if (vertical) {
    PaintTrackBackground(R);
  } else if (!Transparent()) {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(R);
  }
}

void TCustomKlScrollBar::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  TRect R = ClientRect();
  const TRect client = R;
  if (Transparent()) {
    c->Brush()->SetStyle(bsClear);
    // A form whose control is this bar would have to paint itself into itself, so the step is left
    // out for it.
    if (imageForm_->Control() != this) PaintImageFormBackground(client);
  } else {
    c->Brush()->SetStyle(bsSolid);
  }
  const bool vertical = kind_ == sbVertical;
  const TKlScrollBarGeometry G = Geometry();
  const TKlScrollPaintState S = PaintState();
  const int B = G.ButtonSize, L = LengthOf();
  // These two close in from both ends as the buttons are painted, and what is left between them is
  // the track. With two buttons of 17 on a length of 121 they end at 17 and 104.
  int from = 0, to = L;
  if (showLeftArrows_) {
    PaintMainArrow(Along(client, vertical, 0, B), true, S);
    from += B;
  }
  if (showRightArrows_) {
    PaintMainArrow(Along(client, vertical, L - B, L), false, S);
    to -= B;
  }
  if (secondaryButtons_) {
    if (showLeftArrows_) {
      PaintSecondButton(Along(client, vertical, B, 2 * B), true, S);
      from += B;
    }
    if (showRightArrows_) {
      PaintSecondButton(Along(client, vertical, L - 2 * B, L - B), false, S);
      to -= B;
    }
  }
  if (G.Thumb > 0 && S.ControlEnabled) {
    // Uses thumbPos_ and not the position in G, because during a drag only thumbPos_ follows the
    // mouse. With a thumb of 12 at 54 the parts are 17..54, 54..66 and 66..104, which join without
    // gaps or overlap.
    PaintTrackPart(Along(client, vertical, from, thumbPos_), true, S);
    PaintThumb(Along(client, vertical, thumbPos_, thumbPos_ + G.Thumb), S);
    PaintTrackPart(Along(client, vertical, thumbPos_ + G.Thumb, to), false, S);
  } else {
    PaintEmptyTrack(Along(client, vertical, from, to), S);
  }
}

// ---------------------------------------------------------------------------
// TKlScrollBar

const TPropTable& TKlScrollBar::PublishedProperties() {
  using B = TKlScrollBar;
  // As in the VCL, a default only tells the streaming which value may be left out; it sets
  // nothing. It has to agree with what a new bar really holds, such as the Ctl3D, TabStop and
  // Color values set in AfterConstruction. ButtonSize has none, as it depends on the system.
  static const TPropInfo props[] = {
      Published<&TControl::Align, &TControl::SetAlign>("Align").Default(alNone),
      Published<&TControl::Ctl3D, &TControl::SetCtl3D>("Ctl3D").Default(false),
      Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true),
      Published<&TControl::ParentColor, &TControl::SetParentColor>("ParentColor").Default(false),
      Published<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint")
          .Default(true),
      Published<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint"),
      Published<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder"),
      Published<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop").Default(true),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true),
      Published<&TControl::Color, &TControl::SetColor>("Color").Default(clBtnFace),
      Published<&B::Kind, &B::SetKind>("Kind").Default(sbHorizontal),
      Published<&B::Position, &B::SetPosition>("Position").Default(0),
      Published<&B::Min, &B::SetMin>("Min").Default(0),
      Published<&B::Max, &B::SetMax>("Max").Default(100),
      Published<&B::Page, &B::SetPage>("Page").Default(14),
      Published<&B::Flat, &B::SetFlat>("Flat").Default(true),
      Published<&B::ActiveFlat, &B::SetActiveFlat>("ActiveFlat").Default(false),
      Published<&B::ThumbMode, &B::SetThumbMode>("ThumbMode").Default(etmAuto),
      Published<&B::ThumbSize, &B::SetThumbSize>("ThumbSize").Default(0),
      Published<&B::MinThumbSize, &B::SetMinThumbSize>("MinThumbSize").Default(4),
      Published<&B::ButtonSize, &B::SetButtonSize>("ButtonSize"),
      Published<&B::UseSystemMetrics, &B::SetUseSystemMetrics>("UseSystemMetrics").Default(true),
      Published<&B::SecondaryButtons, &B::SetSecondaryButtons>("SecondaryButtons").Default(false),
      Published<&B::SecondBtnKind, &B::SetSecondBtnKind>("SecondBtnKind").Default(sbkOpposite),
      Published<&B::ShowLeftArrows, &B::SetShowLeftArrows>("ShowLeftArrows").Default(true),
      Published<&B::ShowRightArrows, &B::SetShowRightArrows>("ShowRightArrows").Default(true),
      Published<&B::NoDisableButtons, &B::SetNoDisableButtons>("NoDisableButtons").Default(false),
      Published<&B::AltDisablingArrows, &B::SetAltDisablingArrows>("AltDisablingArrows")
          .Default(false),
      Published<&B::ShowTrackHint, &B::SetShowTrackHint>("ShowTrackHint").Default(false),
      Published<&B::IsHTML, &B::SetIsHTML>("IsHTML").Default(false),
      Published<&B::ChangeColorsOnScroll, &B::SetChangeColorsOnScroll>("ChangeColorsOnScroll")
          .Default(true),
      Published<&B::NoSunkenThumb, &B::SetNoSunkenThumb>("NoSunkenThumb").Default(false),
      Published<&B::OwnerDraw, &B::SetOwnerDraw>("OwnerDraw").Default(false),
      Published<&B::DrawFrames, &B::SetDrawFrames>("DrawFrames").Default(true),
      Published<&B::ThinFrames, &B::SetThinFrames>("ThinFrames").Default(false),
      Published<&B::DrawArrowFrames, &B::SetDrawArrowFrames>("DrawArrowFrames").Default(true),
      Published<&B::DrawBars, &B::SetDrawBars>("DrawBars").Default(true),
      Published<&B::BarOffset, &B::SetBarOffset>("BarOffset").Default(2),
      Published<&B::BarColor, &B::SetBarColor>("BarColor").Default(clBtnShadow),
      Published<&B::ArrowColor, &B::SetArrowColor>("ArrowColor").Default(clBtnText),
      Published<&B::ArrowHotTrackColor, &B::SetArrowHotTrackColor>("ArrowHotTrackColor")
          .Default(clHighlight),
      Published<&B::SystemBkColor, &B::SetSystemBkColor>("SystemBkColor").Default(true),
      Published<&B::BlendBackground, &B::SetBlendBackground>("BlendBackground").Default(true),
      Published<&B::ImageForm, &B::SetImageForm>("ImageForm"),
      Published<&B::UseXPThemes, &B::SetUseXPThemes>("UseXPThemes").Default(true),
      Published<&B::OnChange, &B::OnChange>("OnChange"),
      Published<&B::OnScroll, &B::OnScroll>("OnScroll"),
      Published<&B::OnScrollHintNeeded, &B::OnScrollHintNeeded>("OnScrollHintNeeded"),
      Published<&B::OnDrawPart, &B::OnDrawPart>("OnDrawPart"),
      Published<&B::OnHitTest, &B::OnHitTest>("OnHitTest"),
      Published<&TControl::OnStartDock, &TControl::OnStartDock>("OnStartDock"),
      Published<&TControl::OnEndDock, &TControl::OnEndDock>("OnEndDock"),
      Published<&TControl::OnContextPopup, &TControl::OnContextPopup>("OnContextPopup"),
      Published<&TControl::OnDragDrop, &TControl::OnDragDrop>("OnDragDrop"),
      Published<&TControl::OnDragOver, &TControl::OnDragOver>("OnDragOver"),
      Published<&TControl::OnEndDrag, &TControl::OnEndDrag>("OnEndDrag"),
      Published<&TWinControl::OnEnter, &TWinControl::OnEnter>("OnEnter"),
      Published<&TWinControl::OnExit, &TWinControl::OnExit>("OnExit"),
      Published<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown"),
      Published<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp"),
      Published<&TControl::OnMouseMove, &TControl::OnMouseMove>("OnMouseMove"),
      Published<&TWinControl::OnKeyDown, &TWinControl::OnKeyDown>("OnKeyDown"),
      Published<&TWinControl::OnKeyPress, &TWinControl::OnKeyPress>("OnKeyPress"),
      Published<&TWinControl::OnKeyUp, &TWinControl::OnKeyUp>("OnKeyUp"),
      Published<&TControl::OnStartDrag, &TControl::OnStartDrag>("OnStartDrag"),
  };
  // Built once at the first call and joined with the table of the base class.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TKlScrollBarStyles

TKlScrollBarStyles::TKlScrollBarStyles(TKlScrollBar* ScrollBar) : bar_(ScrollBar) {
  // The styles work on an existing bar and have no meaning without one, so a null pointer is
  // refused before it is used.
  if (!ScrollBar) throw Exception(SNoScrollBarForStyles);
  bar_->SetUseSystemMetrics(true);
}

void TKlScrollBarStyles::Assign(TPersistent* Source) {
  // Copies a selection of the settings only. Those not listed, such as ButtonSize, the arrow
  // colours and ImageForm, keep their values in the target.
  auto* other = dynamic_cast<TKlScrollBarStyles*>(Source);
  if (!other) return TPersistent::Assign(Source);
  SetActiveFlat(other->ActiveFlat());
  SetBlendBackground(other->BlendBackground());
  SetColor(other->Color());
  SetFlat(other->Flat());
  SetMinThumbSize(other->MinThumbSize());
  SetOwnerDraw(other->OwnerDraw());
  SetSecondaryButtons(other->SecondaryButtons());
  SetSecondBtnKind(other->SecondBtnKind());
  SetShowTrackHint(other->ShowTrackHint());
  SetThumbMode(other->ThumbMode());
  SetThumbSize(other->ThumbSize());
}

// Means the thickness of the bar, whatever its direction: a horizontal bar answers with its
// height.
int TKlScrollBarStyles::Width() const {
  return bar_->Kind() == sbHorizontal ? bar_->Height() : bar_->Width();
}

void TKlScrollBarStyles::SetWidth(int Value) {
  // Sizing the bar reaches its resize handlers: a step of the bar, which ends
  // there when one freed it (and with it the control holding these styles).
  RunStep(bar_, [&] {
    MoveOwn(bar_, [&] {
      // With system metrics on, Value is not used. Switching them off and on applies the system's
      // thickness again.
      if (bar_->UseSystemMetrics()) {
        bar_->SetUseSystemMetrics(false);
        bar_->SetUseSystemMetrics(true);
      } else if (bar_->Kind() == sbVertical) {
        bar_->SetWidth(Value);
      } else {
        bar_->SetHeight(Value);
      }
    });
    // Inside the step, so the event is not raised when the resize has freed the bar and these
    // styles.
    if (OnChange) OnChange(this);
  });
}

void TKlScrollBarStyles::SetUseSystemMetrics(bool Value) {
  if (Value == bar_->UseSystemMetrics()) return;
  bar_->SetUseSystemMetrics(Value);
  // Raised only for a real change, and after the bar has taken the new setting.
  if (OnChange) OnChange(this);
}

const TPropTable& TKlScrollBarStyles::PublishedProperties() {
  using S = TKlScrollBarStyles;
  // Repeats the defaults of the bar's own table for the settings both publish, so a change to one
  // has to be made in the other as well. Width has no default because the thickness comes from the
  // system.
  static const TPropInfo props[] = {
      Published<&S::ActiveFlat, &S::SetActiveFlat>("ActiveFlat").Default(false),
      Published<&S::BlendBackground, &S::SetBlendBackground>("BlendBackground").Default(true),
      Published<&S::Color, &S::SetColor>("Color").Default(clBtnFace),
      Published<&S::Flat, &S::SetFlat>("Flat").Default(true),
      Published<&S::MinThumbSize, &S::SetMinThumbSize>("MinThumbSize").Default(4),
      Published<&S::NoDisableButtons, &S::SetNoDisableButtons>("NoDisableButtons").Default(false),
      Published<&S::NoSunkenThumb, &S::SetNoSunkenThumb>("NoSunkenThumb").Default(false),
      Published<&S::OwnerDraw, &S::SetOwnerDraw>("OwnerDraw").Default(false),
      Published<&S::SecondaryButtons, &S::SetSecondaryButtons>("SecondaryButtons").Default(false),
      Published<&S::SecondBtnKind, &S::SetSecondBtnKind>("SecondBtnKind").Default(sbkOpposite),
      Published<&S::ShowLeftArrows, &S::SetShowLeftArrows>("ShowLeftArrows").Default(true),
      Published<&S::ShowRightArrows, &S::SetShowRightArrows>("ShowRightArrows").Default(true),
      Published<&S::ThumbMode, &S::SetThumbMode>("ThumbMode").Default(etmAuto),
      Published<&S::ThumbSize, &S::SetThumbSize>("ThumbSize").Default(0),
      Published<&S::ButtonSize, &S::SetButtonSize>("ButtonSize"),
      Published<&S::ArrowColor, &S::SetArrowColor>("ArrowColor").Default(clBtnText),
      Published<&S::ArrowHotTrackColor, &S::SetArrowHotTrackColor>("ArrowHotTrackColor")
          .Default(clHighlight),
      Published<&S::DrawFrames, &S::SetDrawFrames>("DrawFrames").Default(true),
      Published<&S::DrawArrowFrames, &S::SetDrawArrowFrames>("DrawArrowFrames").Default(true),
      Published<&S::DrawBars, &S::SetDrawBars>("DrawBars").Default(true),
      Published<&S::BarOffset, &S::SetBarOffset>("BarOffset").Default(2),
      Published<&S::BarColor, &S::SetBarColor>("BarColor").Default(clBtnShadow),
      Published<&S::ThinFrames, &S::SetThinFrames>("ThinFrames").Default(false),
      Published<&S::SystemBkColor, &S::SetSystemBkColor>("SystemBkColor").Default(true),
      Published<&S::ImageForm, &S::SetImageForm>("ImageForm"),
      Published<&S::UseXPThemes, &S::SetUseXPThemes>("UseXPThemes").Default(true),
      Published<&S::ShowTrackHint, &S::SetShowTrackHint>("ShowTrackHint").Default(false),
      Published<&S::HintColor, &S::SetHintColor>("HintColor").Default(clInfoBk),
      Published<&S::HintTextColor, &S::SetHintTextColor>("HintTextColor").Default(clInfoText),
      Published<&S::Width, &S::SetWidth>("Width"),
      Published<&S::UseSystemMetrics, &S::SetUseSystemMetrics>("UseSystemMetrics").Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Start-up

void KlScrollBarInitialize() {
  // Registered classes can be found by name when a form is loaded. KlScrollBarFinalize must list
  // the same classes.
  RegisterClasses({&TKlScrollBarStyles::StaticClass(), &TKlScrollBar::StaticClass()});
}

void KlScrollBarFinalize() {
  UnRegisterClasses({&TKlScrollBarStyles::StaticClass(), &TKlScrollBar::StaticClass()});
}

}  // namespace kl

KL_CLASS_IMPL(kl::TCustomKlScrollBar)
KL_CLASS_IMPL(kl::TKlScrollBar)
KL_CLASS_IMPL(kl::TKlScrollBarStyles)
