// A scroll bar window that behaves like the system's but draws every part
// through the painter of its own look and feel, so that it matches the flat,
// standard, ultra-flat or themed look of the control that owns it. All
// parts are painted into an off-screen bitmap that is copied to the window
// in one block.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Controls.h"
#include "ExtCtrls.h"
#include "ResStrings.h"
#include "TypInfo.h"
#include "kxGraphics.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxThemeManager.h"

// The step of the arrow buttons and the page areas.
using TScrollBarInc = int16_t;

using TScrollEvent = TEvent<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// "Scrollbar property out of range"
inline constexpr TResStringRec SkxScrollBarOutOfRange{nullptr, 63616};

// The delay before the first repeat of a held button or page area, and the
// delay between the repeats after it.
inline constexpr unsigned kxScrollBarInitialDelay = 400;
inline constexpr unsigned kxScrollBarRepeatDelay = 60;
// How far the mouse may stray from the bar while it drags the thumb: along
// the bar's axis and across it. Beyond, the thumb snaps back.
inline constexpr int kxScrollBarTrackAlong = 34;
inline constexpr int kxScrollBarTrackAcross = 136;
// The shortest thumb, unless the theme asks for a longer one.
inline constexpr int kxScrollBarMinThumb = 8;

// Width: the system width of a vertical bar; height: the system height of a
// horizontal bar.
TSize GetSystemScrollBarSize();

class TkxScrollBar : public TCustomControl {
  KL_CLASS_META_EXTERN(TkxScrollBar, TCustomControl, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxScrollBar(TComponent* AOwner);
  ~TkxScrollBar() override;

  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind Value);
  int Min() const { return min_; }
  void SetMin(int Value) { SetScrollParams(Value, max_, pageSize_, position_); }
  int Max() const { return max_; }
  void SetMax(int Value) { SetScrollParams(min_, Value, pageSize_, position_); }
  int PageSize() const { return pageSize_; }
  void SetPageSize(int Value) { SetScrollParams(min_, max_, Value, position_); }
  int Position() const { return position_; }
  void SetPosition(int Value) { SetScrollParams(min_, max_, pageSize_, Value); }
  TScrollBarInc SmallChange() const { return smallChange_; }
  void SetSmallChange(TScrollBarInc Value) { smallChange_ = Value; }
  TScrollBarInc LargeChange() const { return largeChange_; }
  void SetLargeChange(TScrollBarInc Value) { largeChange_ = Value; }
  bool UnlimitedTracking() const { return unlimitedTracking_; }
  void SetUnlimitedTracking(bool Value) { unlimitedTracking_ = Value; }
  TkxLookAndFeel* LookAndFeel() const { return lookAndFeel_; }
  // Copies the given look and feel.
  void SetLookAndFeel(TkxLookAndFeel* Value) { lookAndFeel_->Assign(Value); }

  // The one writer behind Min, Max, PageSize and Position. Max below Min or
  // below APageSize raises EInvalidOperation and changes nothing.
  void SetScrollParams(int AMin, int AMax, int APageSize, int APosition, bool ARedraw = true);
  // Applies one scroll code (scLineUp ... scEndScroll).
  void Scroll(TScrollCode AScrollCode);
  // The scroll code of a part, applied.
  void ScrollByPart(TkxScrollBarPart APart);
  // The part under a client point.
  TkxScrollBarPart GetPartAt(int X, int Y);
  // Ends a press or a thumb drag.
  void StopScrolling();

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // The geometry, in client coordinates; an empty rectangle: no such part.
  TRect LineUpButtonRect() const { return lineUpRect_; }
  TRect LineDownButtonRect() const { return lineDownRect_; }
  TRect ThumbRect() const { return thumbRect_; }
  TRect PageUpRect() const { return pageUpRect_; }
  TRect PageDownRect() const { return pageDownRect_; }
  int MinThumbSize() const { return minThumbSize_; }
  TkxScrollBarPart PressedPart() const { return pressedPart_; }
  TkxScrollBarPart HotPart() const { return hotPart_; }
  // The state a part is painted in.
  TkxButtonState GetPartState(TkxScrollBarPart APart);
  // The repeat timer (disabled until a press; made when first asked for).
  TTimer* Timer() const;

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  virtual void DoChange();
  virtual void DoScroll(TScrollCode AScrollCode, int& AScrollPos);

  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMCancelMode(TWMCancelMode& Message) override;
  void CMVisibleChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMSysColorChange(TMessage& Message) override;

  // The handler of the repeat timer.
  void TimerTick(TObject* Sender);
  void LookAndFeelChanged(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChangedValues);
  void ThemeChanged();

  void CalcButtonRects();
  void CalcMinThumbSize();
  void CalcThumbRect();
  void CalcPageRects();
  // The position the thumb's place stands for, within Min..Max.
  int PositionFromThumb();
  TkxCustomLookAndFeelPainterClass Painter() const { return lookAndFeel_->GetPainterClass(); }
  bool IsHorizontal() const { return kind_ == sbHorizontal; }

 private:
  // The gap between the two buttons along the axis.
  int TrackLength() const;
  // Whether the part repeats while held.
  static bool IsRepeatPart(TkxScrollBarPart APart);
  bool IsThumbDragging() const { return pressedPart_ == sbpThumbnail; }
  // Hot parts are drawn: the painter tracks them.
  bool HotTracking() const { return Painter()->HotTrackEnabled(); }
  TPoint CursorClientPos();
  // Stores a position without announcing it (thumb tracking).
  void StorePosition(int APosition);
  int Clamp(int APosition) const;
  void Redraw();

  TScrollBarKind kind_ = sbHorizontal;
  int min_ = 0;
  int max_ = 100;
  int pageSize_ = 0;
  int position_ = 0;
  // The position OnChange last stood for; tracking leaves the two apart until
  // the drag ends.
  int announcedPosition_ = 0;
  TScrollBarInc smallChange_ = 1;
  TScrollBarInc largeChange_ = 1;
  bool unlimitedTracking_ = false;

  TRect lineUpRect_;
  TRect lineDownRect_;
  TRect thumbRect_;
  TRect pageUpRect_;
  TRect pageDownRect_;
  TkxScrollBarPart pressedPart_ = sbpNone;
  TkxScrollBarPart hotPart_ = sbpNone;
  int minThumbSize_ = kxScrollBarMinThumb;
  TPoint pressPoint_;
  int pressPosition_ = 0;
  TPoint pressThumbOrigin_;

  mutable TTimer* timer_ = nullptr;
  TBitmap* bitmap_ = nullptr;
  TkxCanvas* bitmapCanvas_ = nullptr;
  TktThemeChangedNotificator* themeReceiver_ = nullptr;
  TkxLookAndFeel* lookAndFeel_ = nullptr;
};
