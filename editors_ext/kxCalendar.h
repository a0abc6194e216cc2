// The calendar: one month as six weeks of days under a header with the month
// and year between two arrows, and optionally "Today" and "Clear" buttons
// below. Every size follows from the font, so the control answers every
// resize with its own size. TkxPopupCalendar is the variant a date editor
// drops down; TMonthListBox is the list of seven months that drops over the
// header caption for a quick jump.
#pragma once

#include <windows.h>

#include "ExtCtrls.h"
#include "kxButtons.h"
#include "kxControls.h"
#include "kxEdit.h"
#include "kxPopupWindow.h"

class TkxCustomCalendar;

enum TDateButton { btnClear, btnToday };
using TDateButtons = TSet<TDateButton, 8>;

// The one character a day name is shown as: its last for the GB2312, Big5
// and Arabic character sets, else its first; the default set stands for the
// system's.
AnsiString CalendarDayLetter(const AnsiString& AName, UINT ACharset);

// ---------------------------------------------------------------------------
// TMonthListBox

class TMonthListBox : public TkxCustomPopupWindow {
  KL_CLASS_EXTERN(TMonthListBox, TkxCustomPopupWindow)
 public:
  explicit TMonthListBox(TkxCustomCalendar* ACalendar);
  void BeforeDestruction() override;

  TkxCustomCalendar* Calendar() const;
  TPoint PopupPos() const { return popupPos_; }
  TDateTime TopDate() const { return topDate_; }
  int ItemHeight() const { return itemHeight_; }
  // The highlighted row 0..6; -1 for none.
  int ItemIndex() const { return itemIndex_; }
  TTimer* RepeatTimer() const { return repeatTimer_; }
  int ScrollDirection() const { return scrollDirection_; }

  // Drops the list over the calendar's caption, on the shown month.
  void PopupOverCaption();
  // One tick of the scrolling timer: TopDate moves by ScrollDirection months.
  void RepeatTimerTick(TObject* Sender);

  void CalculatePosition(TPoint& P) override;
  void CalculateSize() override;
  void DoAfterClose() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void SetItemIndex(int Value);
  void InvalidateRow(int ARow);

  TPoint popupPos_;
  TDateTime topDate_;
  int itemHeight_ = 0;
  int itemIndex_ = 3;
  TTimer* repeatTimer_ = nullptr;
  int scrollDirection_ = 1;
  int width_ = 0;
  int height_ = 0;
};

// ---------------------------------------------------------------------------
// TkxCustomCalendar

class TkxCustomCalendar : public TkxControl, public IkxMouseTrackingCaller {
  KL_CLASS_EXTERN(TkxCustomCalendar, TkxControl)
  KL_INTERFACES(TkxControl, IkxMouseTrackingCaller)
 public:
  explicit TkxCustomCalendar(TComponent* AOwner);
  ~TkxCustomCalendar() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The metrics of the last layout.
  int ButtonHeight() const { return buttonHeight_; }
  int ButtonsOffset() const { return buttonsOffset_; }
  int ButtonWidth() const { return buttonWidth_; }
  int ButtonsRegionHeight() const { return buttonsRegionHeight_; }
  int ColWidth() const { return colWidth_; }
  int DayNamesHeight() const { return dayNamesHeight_; }
  int CalendarWidth() const { return calendarWidth_; }
  int HeaderHeight() const { return headerHeight_; }
  int RowHeight() const { return rowHeight_; }
  int SideWidth() const { return sideWidth_; }

  TDateButtons DateButtons() const { return dateButtons_; }
  void SetDateButtons(TDateButtons Value);
  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  // The first day of the shown month.
  TDateTime FirstDate() const { return firstDate_; }
  // NullDate for none.
  TDateTime SelectDate() const { return selectDate_; }
  // 0 none, 1 the header caption.
  int HotArea() const { return hotArea_; }
  TkxButton* TodayButton() const { return todayButton_; }
  TkxButton* ClearButton() const { return clearButton_; }
  TMonthListBox* MonthListBox() const { return monthListBox_; }
  TTimer* RepeatTimer() const { return repeatTimer_; }
  // 0 the previous-month arrow, 1 the next-month arrow.
  TRect ArrowRect(int AIndex) const { return arrowRects_[AIndex]; }
  TRect DaysRect() const { return daysRect_; }
  TRect HeaderRect() const { return headerRect_; }
  TRect CaptionRect() const { return captionRect_; }
  // The six weeks below the day names.
  TRect GridRect() const;
  // The column 0..6 of a date under the format controller's first weekday.
  int ColumnOf(TDateTime ADate) const;

  TNotifyEvent OnDateTimeChanged;

  // The table of virtual operations, in order.
  virtual void CalculateLayout();
  virtual int GetButtonsOffset();
  virtual TDateTime GetLastDate();
  // Horizontal and vertical.
  virtual TPoint GetButtonsMargins();
  virtual TDateTime GetFirstVisibleDate();
  virtual TDateTime GetLastVisibleDate();
  virtual TSize GetSize();
  virtual void HidePopup();
  virtual TDateTime GetDateFromPoint(const TPoint& P);
  virtual void SetFirstDate(TDateTime ADate);
  virtual void SetSelectDate(TDateTime ADate);

  // The Today and Clear buttons.
  void ButtonClick(TObject* Sender);
  void DoDateTimeChanged();
  // One month back (-1) or forward (+1).
  void Navigate(int ADirection);
  // One tick of the arrow repeat: a step for each arrow under the cursor.
  void RepeatTimerTick(TObject* Sender);
  // Pops the month list up over the caption.
  void PopupMonthList();

  // IkxMouseTrackingCaller: the pointer left the control.
  void MouseLeave() override;

 protected:
  bool UsesOwnScrollBars() override { return false; }
  bool NeedsBackgroundErase() override;
  bool CanResize(int& NewWidth, int& NewHeight) override;
  void CreateWnd() override;
  void FontChanged() override;
  void Paint() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;

  // The caption as mouse presses see it: one pixel less at the bottom, and
  // one less at the top when not flat.
  TRect CaptionHitRect() const;
  void RefreshHotArea();
  void InvalidateGrid();
  // The selection without moving the shown month and without repainting.
  void SetSelectDateDirect(TDateTime ADate) { selectDate_ = ADate; }
  bool AnyButtonShown() const { return !dateButtons_.Empty(); }

 private:
  void LayoutButtons();
  void PaintArrows(TkxCanvas* ACanvas);
  void PaintHeader(TkxCanvas* ACanvas);
  void PaintDayNames(TkxCanvas* ACanvas);
  void PaintDays(TkxCanvas* ACanvas);

  int buttonHeight_ = 0;
  int buttonsOffset_ = 0;
  int buttonWidth_ = 0;
  int buttonsRegionHeight_ = 0;
  TDateButtons dateButtons_;
  TkxButton* clearButton_ = nullptr;
  int colWidth_ = 0;
  int dayNamesHeight_ = 0;
  int calendarWidth_ = 0;
  TDateTime firstDate_ = 0;
  bool flat_ = false;
  int headerHeight_ = 0;
  int hotArea_ = 0;
  TMonthListBox* monthListBox_ = nullptr;
  int rowHeight_ = 0;
  TDateTime selectDate_ = 0;
  int sideWidth_ = 0;
  TTimer* repeatTimer_ = nullptr;
  TkxButton* todayButton_ = nullptr;
  TRect arrowRects_[2];
  TRect daysRect_;
  TRect headerRect_;
  TRect captionRect_;
  bool laidOut_ = false;
};

// ---------------------------------------------------------------------------
// TkxPopupCalendar

// The calendar in a date editor's drop-down window.
class TkxPopupCalendar : public TkxCustomCalendar {
  KL_CLASS_EXTERN(TkxPopupCalendar, TkxCustomCalendar)
 public:
  explicit TkxPopupCalendar(TComponent* AOwner);

  // The date editor that owns the calendar.
  TkxCustomEdit* OwnerEdit() const { return ownerEdit_; }
  void SetOwnerEdit(TkxCustomEdit* Value) { ownerEdit_ = Value; }
  // The editor's date: its edit value as a date, NullDate when it has none.
  virtual TDateTime GetEditDate();

  void HidePopup() override;

  TNotifyEvent OnHidePopup;

 protected:
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;

 private:
  TkxCustomEdit* ownerEdit_ = nullptr;
};
