/*
 * Implements a scroll bar that computes its own geometry, follows the mouse and paints through the
 * current look-and-feel painter. Bounds, kind and scroll values feed one chain, CalcButtonRects to
 * CalcThumbRect to CalcPageRects, whose rectangles serve both hit testing and painting. Mouse,
 * timer and scroll messages go through Scroll, which lets OnScroll adjust the new position before
 * it is stored. During a thumb drag positions are stored without OnChange, which follows when
 * StopScrolling ends the drag. Handlers may destroy the bar, so methods that go on after calling
 * them check a TLiveToken.
 */
#include "kxScrollBar.h"

#include <algorithm>

#include "kxClasses.h"
#include "kxUxTheme.h"
#include "kxWinXPPainter.h"

namespace {

// The theme's gripper parts of a horizontal and a vertical thumb.
constexpr int kThemeGripperHorz = 8;
constexpr int kThemeGripperVert = 9;

bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

}  // namespace

TSize GetSystemScrollBarSize() {
  return TSize(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
}

// ---------------------------------------------------------------------------
// Construction

TkxScrollBar::TkxScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(TControlStyle{csCaptureMouse, csFramed, csOpaque});
  // The look and feel does not exist yet, so this SetBounds leaves the rectangles alone; they are
  // computed at the end of the constructor, after the minimum thumb size they depend on.
  SetBounds(Left(), Top(), 121, GetSystemMetrics(SM_CYHSCROLL));
  bitmap_ = Create<TBitmap>();
  bitmap_->SetPixelFormat(pfDevice);
  bitmapCanvas_ = Create<TkxCanvas>(bitmap_->Canvas());
  lookAndFeel_ = Create<TkxLookAndFeel>(this);
  lookAndFeel_->OnChanged = TkxLookAndFeelChangedEvent(this, &TkxScrollBar::LookAndFeelChanged);
  themeReceiver_ = Create<TktThemeChangedNotificator>();
  themeReceiver_->OnThemeChanged = TEvent<void()>(this, &TkxScrollBar::ThemeChanged);
  CalcMinThumbSize();
  CalcButtonRects();
}

TTimer* TkxScrollBar::Timer() const {
  // Made at the first press: most bars are never pressed, and each timer
  // costs a window of its own.
  if (!timer_) {
    timer_ = Create<TTimer>(nullptr);
    timer_->SetEnabled(false);
    timer_->SetInterval(kxScrollBarInitialDelay);
    timer_->OnTimer = TNotifyEvent(const_cast<TkxScrollBar*>(this), &TkxScrollBar::TimerTick);
  }
  return timer_;
}

TkxScrollBar::~TkxScrollBar() {
  // The timer goes first because its tick calls back into the bar, and bitmapCanvas_ goes before
  // bitmap_, whose canvas it was made from.
  FreeAndNil(timer_);
  FreeAndNil(themeReceiver_);
  FreeAndNil(lookAndFeel_);
  FreeAndNil(bitmapCanvas_);
  FreeAndNil(bitmap_);
}

const TPropTable& TkxScrollBar::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxScrollBar::Kind, &TkxScrollBar::SetKind>("Kind").Default(sbHorizontal),
      Published<&TkxScrollBar::LargeChange, &TkxScrollBar::SetLargeChange>("LargeChange")
          .Default(1),
      Published<&TkxScrollBar::LookAndFeel, &TkxScrollBar::SetLookAndFeel>("LookAndFeel"),
      Published<&TkxScrollBar::Max, &TkxScrollBar::SetMax>("Max").Default(100),
      Published<&TkxScrollBar::Min, &TkxScrollBar::SetMin>("Min").Default(0),
      Published<&TkxScrollBar::PageSize, &TkxScrollBar::SetPageSize>("PageSize").Default(0),
      Published<&TkxScrollBar::Position, &TkxScrollBar::SetPosition>("Position").Default(0),
      Published<&TkxScrollBar::SmallChange, &TkxScrollBar::SetSmallChange>("SmallChange")
          .Default(1),
      Published<&TkxScrollBar::UnlimitedTracking, &TkxScrollBar::SetUnlimitedTracking>(
          "UnlimitedTracking")
          .Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Values

void TkxScrollBar::SetKind(TScrollBarKind Value) {
  if (kind_ == Value) return;
  kind_ = Value;
  if (ComponentState().Contains(csLoading)) {
    CalcButtonRects();
    Invalidate();
    return;
  }
  RunStep(this, [&] {
    // The bounds do not change, but SetBounds recomputes the rectangles for the new direction.
    MoveOwn(this, [&] { SetBounds(Left(), Top(), Width(), Height()); });
    Invalidate();
  });
}

int TkxScrollBar::Clamp(int APosition) const {
  return std::clamp(APosition, min_, std::max(min_, max_));
}

// Changes range, page and position together. Bad limits throw before any field is touched, for
// example a page of 101 with a maximum of 100; a position out of range is just clamped. OnChange
// fires only if the position differs from the stored one.
void TkxScrollBar::SetScrollParams(int AMin, int AMax, int APageSize, int APosition, bool ARedraw) {
  if (AMax < AMin || AMax < APageSize)
    throw EInvalidOperation(LoadResourceStringText(&SkxScrollBarOutOfRange));
  bool redraw = ARedraw && HandleAllocated();
  APosition = std::clamp(APosition, AMin, AMax);
  if (min_ == AMin && max_ == AMax && pageSize_ == APageSize && position_ == APosition)
    redraw = false;
  else {
    min_ = AMin;
    max_ = AMax;
    pageSize_ = APageSize;
  }
  if (position_ == APosition) {
    CalcThumbRect();
    if (redraw) Redraw();
    return;
  }
  // A new position also enables a disabled bar.
  SetEnabled(true);
  position_ = APosition;
  CalcThumbRect();
  if (redraw) Redraw();
  // Recorded before DoChange, so a Scroll call from the handler does not announce the same
  // position again. DoChange comes last because the handler may destroy the bar.
  announcedPosition_ = position_;
  DoChange();
}

// Leaves thumbRect_ alone and raises no event, so a dragged thumb stays under the pointer.
void TkxScrollBar::StorePosition(int APosition) { position_ = Clamp(APosition); }

void TkxScrollBar::DoChange() {
  Changed();
  if (OnChange) OnChange(this);
}

void TkxScrollBar::DoScroll(TScrollCode AScrollCode, int& AScrollPos) {
  if (OnScroll) OnScroll(this, AScrollCode, AScrollPos);
}

void TkxScrollBar::Scroll(TScrollCode AScrollCode) {
  int pos = position_;
  // The codes scTrack, scPosition and scEndScroll fall to the default and offer the current
  // position to OnScroll. The others are clamped after the step: at 95 with a large change of 10
  // and a maximum of 100, a page down offers 100.
  switch (AScrollCode) {
    case scLineUp:
      pos = position_ - smallChange_;
      break;
    case scLineDown:
      pos = position_ + smallChange_;
      break;
    case scPageUp:
      pos = position_ - largeChange_;
      break;
    case scPageDown:
      pos = position_ + largeChange_;
      break;
    case scTop:
      pos = min_;
      break;
    case scBottom:
      pos = max_;
      break;
    default:
      break;
  }
  pos = Clamp(pos);
  TLiveToken alive(this);
  DoScroll(AScrollCode, pos);
  if (!alive) return;
  pos = Clamp(pos);
  if (pos == position_) {
    // Positions stored while tracking are announced once the drag ends.
    if (AScrollCode != scTrack && AScrollCode != scEndScroll && position_ != announcedPosition_) {
      announcedPosition_ = position_;
      DoChange();
    }
    return;
  }
  if (AScrollCode == scTrack) {
    StorePosition(pos);
    Redraw();
  } else {
    SetScrollParams(min_, max_, pageSize_, pos, true);
  }
}

void TkxScrollBar::ScrollByPart(TkxScrollBarPart APart) {
  switch (APart) {
    case sbpLineUp:
      Scroll(scLineUp);
      break;
    case sbpLineDown:
      Scroll(scLineDown);
      break;
    case sbpThumbnail:
      Scroll(scTrack);
      break;
    case sbpPageUp:
      Scroll(scPageUp);
      break;
    case sbpPageDown:
      Scroll(scPageDown);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Geometry

void TkxScrollBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TLiveToken alive(this);
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (alive && lookAndFeel_) CalcButtonRects();
}

// The constant kxScrollBarMinThumb holds unless the painter is the XP one and the theme answers;
// each early return keeps it. With theme sizes 6 and 9 along the bar the result is max(6, 9 + 4) =
// 13, or the constant if that is larger.
void TkxScrollBar::CalcMinThumbSize() {
  minThumbSize_ = kxScrollBarMinThumb;
  if (Painter() != &TkxWinXPLookAndFeelPainter::StaticClass()) return;
  HTHEME theme = GetThemeHandle(totScrollBar);
  if (!theme) return;
  const int part = IsHorizontal() ? kThemeGripperHorz : kThemeGripperVert;
  SIZE a{}, b{};
  if (FAILED(GetThemePartSize(theme, nullptr, part, 1, nullptr, 0, &a))) return;
  const int alongA = static_cast<int>(IsHorizontal() ? a.cx : a.cy);
  int size = alongA;
  if (SUCCEEDED(GetThemePartSize(theme, nullptr, part, 1, nullptr, 1, &b)))
    size = std::max(alongA, static_cast<int>(IsHorizontal() ? b.cx : b.cy) + 4);
  minThumbSize_ = std::max(size, kxScrollBarMinThumb);
}

void TkxScrollBar::CalcButtonRects() {
  const int w = Width(), h = Height();
  if (IsHorizontal()) {
    // Half the length at most, so the buttons never overlap: a bar 20 wide with a 17 pixel metric
    // gets two buttons of 10 and a track of 0.
    const int len = std::min(GetSystemMetrics(SM_CYHSCROLL), w / 2);
    lineUpRect_ = TRect(0, 0, len, h);
    lineDownRect_ = TRect(w - len, 0, w, h);
  } else {
    const int len = std::min(GetSystemMetrics(SM_CXVSCROLL), h / 2);
    lineUpRect_ = TRect(0, 0, w, len);
    lineDownRect_ = TRect(0, h - len, w, h);
  }
  CalcThumbRect();
}

int TkxScrollBar::TrackLength() const {
  return IsHorizontal() ? lineDownRect_.Left - lineUpRect_.Right
                        : lineDownRect_.Top - lineUpRect_.Bottom;
}

void TkxScrollBar::CalcThumbRect() {
  // Emptied first: each early return then leaves no thumb and no page areas, which GetPartAt and
  // Paint treat as a bar with just its two buttons.
  thumbRect_ = TRect();
  CalcPageRects();
  if (!Enabled()) return;
  const int track = TrackLength();
  int length = 0, offset = 0;
  if (pageSize_ != 0) {
    // The thumb takes the page's share of the range. Min 0, max 99, page 10 and a track of 200
    // give MulDiv(10, 200, 100) = 20. If the minimum size is no larger, d is 90 and position 45
    // gets the offset 180 * 45 / 90 = 90.
    length = std::min(track, MulDiv(pageSize_, track, max_ - min_ + 1));
    if (track < minThumbSize_ || max_ == min_) return;
    length = std::max(length, minThumbSize_);
    // A page covering the whole range leaves the thumb nowhere to go: the
    // divisor is 0 and the division would answer -1.
    const int d = max_ - min_ - pageSize_ + 1;
    // Positions past the start of the last full page, 91 to 99 in that example, are cut to d, so
    // the thumb stops at the track's end.
    offset = d <= 0 ? 0 : MulDiv(track - length, std::min(position_ - min_, d), d);
  } else {
    length = GetSystemMetrics(IsHorizontal() ? SM_CXHTHUMB : SM_CYVTHUMB);
    if (track < length) return;
    if (track - length >= 1 && max_ != min_)
      offset = MulDiv(track - length, position_ - min_, max_ - min_);
  }
  if (IsHorizontal()) {
    const int left = lineUpRect_.Right + offset;
    thumbRect_ = TRect(left, 0, left + length, Height());
  } else {
    const int top = lineUpRect_.Bottom + offset;
    thumbRect_ = TRect(0, top, Width(), top + length);
  }
  CalcPageRects();
}

void TkxScrollBar::CalcPageRects() {
  if (IsEmptyRect(thumbRect_)) {
    pageUpRect_ = TRect();
    pageDownRect_ = TRect();
    return;
  }
  if (IsHorizontal()) {
    pageUpRect_ = TRect(lineUpRect_.Right, 0, thumbRect_.Left, Height());
    pageDownRect_ = TRect(thumbRect_.Right, 0, lineDownRect_.Left, Height());
  } else {
    pageUpRect_ = TRect(0, lineUpRect_.Bottom, Width(), thumbRect_.Top);
    pageDownRect_ = TRect(0, thumbRect_.Bottom, Width(), lineDownRect_.Top);
  }
}

// The reverse of CalcThumbRect, with its divisor as the range here. For min 0, max 99 and page 10
// the range is 90, and a thumb of 20 moved 90 along a track of 200 gives 90 * 90 / 180 = 45.
int TkxScrollBar::PositionFromThumb() {
  const int thumbLength =
      IsHorizontal() ? thumbRect_.Right - thumbRect_.Left : thumbRect_.Bottom - thumbRect_.Top;
  const int room = TrackLength() - thumbLength;
  // A thumb that fills the track cannot move: it still stands where the press found it.
  if (room <= 0) return pressPosition_;
  int range = max_ - min_;
  if (pageSize_ > 0) range += 1 - pageSize_;
  const int moved =
      IsHorizontal() ? thumbRect_.Left - lineUpRect_.Right : thumbRect_.Top - lineUpRect_.Bottom;
  return Clamp(min_ + MulDiv(range, moved, room));
}

TkxScrollBarPart TkxScrollBar::GetPartAt(int X, int Y) {
  const TPoint p(X, Y);
  if (!ClientRect().Contains(p)) return sbpNone;
  if (lineUpRect_.Contains(p)) return sbpLineUp;
  if (lineDownRect_.Contains(p)) return sbpLineDown;
  if (IsEmptyRect(thumbRect_)) return sbpNone;
  if (thumbRect_.Contains(p)) return sbpThumbnail;
  if (pageUpRect_.Contains(p)) return sbpPageUp;
  if (pageDownRect_.Contains(p)) return sbpPageDown;
  return sbpNone;
}

// ---------------------------------------------------------------------------
// Mouse

bool TkxScrollBar::IsRepeatPart(TkxScrollBarPart APart) {
  return APart == sbpLineUp || APart == sbpLineDown || APart == sbpPageUp || APart == sbpPageDown;
}

TPoint TkxScrollBar::CursorClientPos() {
  POINT p;
  GetCursorPos(&p);
  return ScreenToClient(TPoint(p));
}

void TkxScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!alive || Button != mbLeft) return;
  const TkxScrollBarPart part = GetPartAt(X, Y);
  if (part == sbpNone) return;
  if (part == sbpThumbnail) {
    // A drag is measured from these three values, not from the previous move, so rounding does not
    // add up.
    pressPoint_ = TPoint(X, Y);
    pressPosition_ = position_;
    pressThumbOrigin_ = TPoint(thumbRect_.Left, thumbRect_.Top);
    pressedPart_ = hotPart_ = part;
    Scroll(scTrack);
  } else {
    pressedPart_ = hotPart_ = part;
    ScrollByPart(part);
    if (!alive) return;
    // An earlier press may have left the repeat delay set, so the initial one is restored.
    Timer()->SetInterval(kxScrollBarInitialDelay);
    Timer()->SetEnabled(true);
  }
  if (alive) Redraw();
}

void TkxScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (!alive) return;
  if (!IsThumbDragging()) {
    const TkxScrollBarPart part = GetPartAt(X, Y);
    if (pressedPart_ != sbpNone) Timer()->SetEnabled(part == pressedPart_);
    if (part != hotPart_) {
      hotPart_ = part;
      if (HotTracking()) Redraw();
    }
    return;
  }
  // The band is the bar plus a margin; leaving it puts the bar back to pressPosition_ unless
  // tracking is unlimited.
  TRect band = ClientRect();
  if (IsHorizontal())
    InflateRect(band, kxScrollBarTrackAlong, kxScrollBarTrackAcross);
  else
    InflateRect(band, kxScrollBarTrackAcross, kxScrollBarTrackAlong);
  if (unlimitedTracking_ || band.Contains(TPoint(X, Y))) {
    int delta = IsHorizontal() ? X - pressPoint_.X : Y - pressPoint_.Y;
    if (delta == 0) return;
    const int origin = IsHorizontal() ? pressThumbOrigin_.X : pressThumbOrigin_.Y;
    const int length =
        IsHorizontal() ? thumbRect_.Right - thumbRect_.Left : thumbRect_.Bottom - thumbRect_.Top;
    const int first = IsHorizontal() ? lineUpRect_.Right : lineUpRect_.Bottom;
    const int last = (IsHorizontal() ? lineDownRect_.Left : lineDownRect_.Top) - length;
    // Keeps the thumb between the buttons: with buttons of 17 on a 120 pixel bar and a thumb of
    // 17, last is 86, so from 40 a move of 70 is cut to 46.
    delta = std::max(std::min(delta, last - origin), first - origin);
    if (IsHorizontal())
      thumbRect_ = TRect(origin + delta, 0, origin + delta + length, Height());
    else
      thumbRect_ = TRect(0, origin + delta, Width(), origin + delta + length);
    CalcPageRects();
    Redraw();
    const int pos = PositionFromThumb();
    if (pos != position_) {
      // This does not update announcedPosition_. After a drag from an announced 10 to 40, the
      // scPosition at the end finds 40 already stored, sees that it differs from 10 and raises
      // OnChange once.
      StorePosition(pos);
      Scroll(scTrack);
    }
  } else {
    SetScrollParams(min_, max_, pageSize_, pressPosition_, true);
    if (alive) Scroll(scTrack);
  }
}

void TkxScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  if (Button == mbLeft) {
    StopScrolling();
    if (!alive) return;
    hotPart_ = GetPartAt(X, Y);
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Ends a press, whichever event notices it first: mouse up, cancel mode, hiding, disabling or a
// tick without capture. A drag first sends scPosition, for the OnChange held back while tracking;
// scEndScroll then closes either kind of press.
void TkxScrollBar::StopScrolling() {
  if (pressedPart_ == sbpNone) return;
  TLiveToken alive(this);
  if (pressedPart_ == sbpThumbnail) {
    StorePosition(PositionFromThumb());
    Scroll(scPosition);
    if (!alive) return;
  }
  if (timer_) timer_->SetEnabled(false);
  pressedPart_ = sbpNone;
  hotPart_ = sbpNone;
  Scroll(scEndScroll);
  if (!alive) return;
  // While dragged, the thumb stood at the pointer; now it moves to where the stored position
  // belongs.
  CalcThumbRect();
  Invalidate();
}

void TkxScrollBar::TimerTick(TObject*) {
  if (MouseCapture() && IsRepeatPart(pressedPart_)) {
    Timer()->SetInterval(kxScrollBarRepeatDelay);
    TLiveToken alive(this);
    ScrollByPart(pressedPart_);
    if (!alive) return;
    // Paging moves the thumb towards the pointer. Once it gets there, the part under the pointer
    // is no longer the pressed one, and the repeat stops.
    const TPoint p = CursorClientPos();
    Timer()->SetEnabled(GetPartAt(p.X, p.Y) == pressedPart_);
  } else {
    StopScrolling();
  }
}

// ---------------------------------------------------------------------------
// Painting

TkxButtonState TkxScrollBar::GetPartState(TkxScrollBarPart APart) {
  if (!Enabled()) return kxbsDisabled;
  if (APart == sbpThumbnail && !HotTracking()) return kxbsNormal;
  // Only the pressed part can look pressed, and only while the pointer is on it; the others stay
  // normal, not hot, until release.
  if (pressedPart_ != sbpNone)
    return APart == pressedPart_ && APart == hotPart_ ? kxbsPressed : kxbsNormal;
  if (APart == hotPart_ && !ComponentState().Contains(csDesigning)) return kxbsHot;
  return kxbsNormal;
}

void TkxScrollBar::Paint() {
  if (!bitmap_ || Width() <= 0 || Height() <= 0) return;
  // Sized when painted: many bars (those of the views' measuring copies
  // among them) are made and resized without ever being painted.
  if (bitmap_->Width() != Width() || bitmap_->Height() != Height())
    bitmap_->SetSize(Width(), Height());
  TkxCustomLookAndFeelPainterClass painter = Painter();
  const bool horz = IsHorizontal();
  // With no thumb the whole client area is painted as one page area, and the buttons drawn next
  // cover its ends.
  if (IsEmptyRect(thumbRect_))
    painter->PaintScrollBarPart(bitmapCanvas_, horz, kxbsNormal, sbpPageUp, ClientRect());
  else
    painter->PaintScrollBarPart(bitmapCanvas_, horz, GetPartState(sbpThumbnail), sbpThumbnail,
                                thumbRect_);
  painter->PaintScrollBarPart(bitmapCanvas_, horz, GetPartState(sbpLineUp), sbpLineUp, lineUpRect_);
  painter->PaintScrollBarPart(bitmapCanvas_, horz, GetPartState(sbpLineDown), sbpLineDown,
                              lineDownRect_);
  if (!IsEmptyRect(pageUpRect_))
    painter->PaintScrollBarPart(bitmapCanvas_, horz, GetPartState(sbpPageUp), sbpPageUp,
                                pageUpRect_);
  if (!IsEmptyRect(pageDownRect_))
    painter->PaintScrollBarPart(bitmapCanvas_, horz, GetPartState(sbpPageDown), sbpPageDown,
                                pageDownRect_);
  BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), bitmap_->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TkxScrollBar::Redraw() {
  if (HandleAllocated()) Invalidate();
}

// ---------------------------------------------------------------------------
// Messages

void TkxScrollBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Scroll messages take the same path as the mouse, so OnScroll and clamping apply to them too.
    case CN_HSCROLL:
    case CN_VSCROLL:
      Scroll(static_cast<TScrollCode>(Message.As<TWMScroll>().ScrollCode()));
      return;
    case CN_CTLCOLORSCROLLBAR:
      RebuildPagePatterns();
      DefWndProc(Message);
      return;
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}

// Reports the background as erased; Paint copies a full-size bitmap over it, and erasing first
// would flicker.
void TkxScrollBar::WMEraseBkgnd(TWMEraseBkgnd& Message) { Message.Result = 1; }

void TkxScrollBar::WMCancelMode(TWMCancelMode& Message) {
  TLiveToken alive(this);
  StopScrolling();
  if (alive) TCustomControl::WMCancelMode(Message);
}

void TkxScrollBar::CMVisibleChanged(TMessage& Message) {
  TLiveToken alive(this);
  if (!Visible()) StopScrolling();
  if (alive) TCustomControl::CMVisibleChanged(Message);
}

void TkxScrollBar::CMEnabledChanged(TMessage& Message) {
  TLiveToken alive(this);
  TCustomControl::CMEnabledChanged(Message);
  if (!alive) return;
  // This has to precede CalcButtonRects, which empties the thumb of a disabled bar: StopScrolling
  // still reads the dragged position from thumbRect_.
  if (!Enabled()) StopScrolling();
  if (!alive) return;
  CalcButtonRects();
  Invalidate();
}

void TkxScrollBar::CMMouseEnter(TMessage& Message) {
  TCustomControl::CMMouseEnter(Message);
  if (HotTracking() || IsRepeatPart(pressedPart_)) Redraw();
}

void TkxScrollBar::CMMouseLeave(TMessage& Message) {
  TCustomControl::CMMouseLeave(Message);
  // During a drag hotPart_ has to stay on the thumb, or GetPartState would no longer show it
  // pressed.
  if (!IsThumbDragging()) hotPart_ = sbpNone;
  if (HotTracking() || IsRepeatPart(pressedPart_)) Redraw();
}

void TkxScrollBar::CMSysColorChange(TMessage& Message) {
  RebuildPagePatterns();
  TCustomControl::CMSysColorChange(Message);
}

void TkxScrollBar::LookAndFeelChanged(TkxLookAndFeel*, TkxLookAndFeelValues) {
  // The thumb size comes first, since CalcButtonRects goes on to CalcThumbRect, which uses it.
  CalcMinThumbSize();
  CalcButtonRects();
  Invalidate();
}

void TkxScrollBar::ThemeChanged() {
  CalcMinThumbSize();
  CalcButtonRects();
  RebuildPagePatterns();
  Invalidate();
  if (Parent()) Parent()->Realign();
}

KL_CLASS_IMPL(TkxScrollBar)
