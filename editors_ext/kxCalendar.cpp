/*
 * Draws and runs a one-month calendar, its pop-up variant for an editor, and a seven-row month
 * list that opens over the caption. Two dates hold the state: firstDate_, the first day of the
 * shown month, from which painting and hit testing derive the 42 cells, and selectDate_, which may
 * be NullDate. Cell sizes come from the font in CalculateLayout, which needs a window handle and
 * so first takes effect from CreateWnd. Moving the selection and announcing it are separate steps:
 * SetSelectDate raises no event, DoDateTimeChanged does. Event handlers may destroy the control,
 * so a TLiveToken is tested before members are used again.
 */
#include "kxCalendar.h"

#include <algorithm>
#include <cmath>

#include "DateUtils.h"
#include "FormatSettings.h"
#include "Forms.h"
#include "Variants.h"
#include "kxClasses.h"
#include "kxDateUtils.h"
#include "kxEditConsts.h"
#include "kxEditDrawUtils.h"
#include "kxFormatController.h"
#include "kxStandardPainters.h"
#include "kxThemeManager.h"

namespace {

constexpr int kTextCentred = kxAlignHorzCenter | kxAlignVertCenter | kxSingleLine;
constexpr int kTextRight = kxAlignRight | kxAlignVertCenter | kxSingleLine;

// The month and year a date falls in.
void YearMonthOf(TDateTime ADate, int& AYear, int& AMonth) {
  int day;
  DecodeDate(ADate, AYear, AMonth, day);
}

// Months count from 1 but the name array counts from 0, hence the index month - 1.
AnsiString MonthCaption(TDateTime ADate) {
  int year, month;
  YearMonthOf(ADate, year, month);
  return FormatSettings().LongMonthNames[month - 1] + " " + std::to_string(year);
}

void Line(TkxCanvas* ACanvas, int X1, int Y1, int X2, int Y2, TColor AColor) {
  ACanvas->Pen()->SetColor(AColor);
  ACanvas->MoveTo(X1, Y1);
  ACanvas->LineTo(X2, Y2);
}

// A date or NullDate when the year and month fall outside the dates.
TDateTime DateOrNull(int AYear, int AMonth, int ADay) {
  TDateTime date;
  return TryEncodeDate(AYear, AMonth, ADay, date) ? date : NullDate;
}

}  // namespace

// Picks the one-letter column heading for a weekday name. An empty name comes back unchanged,
// because front() and back() need at least one character.
AnsiString CalendarDayLetter(const AnsiString& AName, UINT ACharset) {
  if (AName.empty()) return AName;
  if (ACharset == DEFAULT_CHARSET) {
    CHARSETINFO info{};
    // With TCI_SRCCODEPAGE the API takes the code page number itself in the pointer argument, not
    // the address of a variable, hence the double cast. If the lookup fails, ANSI_CHARSET stands
    // in.
    ACharset = TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(GetACP())),
                                    &info, TCI_SRCCODEPAGE)
                   ? info.ciCharset
                   : ANSI_CHARSET;
  }
  // Chinese weekday names open alike and differ at the end, so their first character could not
  // tell the columns apart.
  const bool last =
      ACharset == GB2312_CHARSET || ACharset == CHINESEBIG5_CHARSET || ACharset == ARABIC_CHARSET;
  return AnsiString(1, last ? AName.back() : AName.front());
}

// ---------------------------------------------------------------------------
// TMonthListBox

TMonthListBox::TMonthListBox(TkxCustomCalendar* ACalendar) : TkxCustomPopupWindow(ACalendar) {
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque});
  SetSizeToChildren(false);
  SetFrameStyle(2);
  topDate_ = NullDate;
  // Starts disabled. MouseMove sets an interval by distance before it enables the timer, so the
  // 200 set here is only a starting value.
  repeatTimer_ = Create<TTimer>(this);
  repeatTimer_->SetEnabled(false);
  repeatTimer_->SetInterval(200);
  repeatTimer_->OnTimer = TNotifyEvent(this, &TMonthListBox::RepeatTimerTick);
  // It takes neither the focus nor the keys: the calendar keeps both.
  SetCaptureFocus(false);
  SetTopMost(true);
  SetModalLoop(false);
}

void TMonthListBox::BeforeDestruction() {
  // The timer goes before the base class tears down, so no tick can reach a half-destroyed list.
  if (repeatTimer_) {
    repeatTimer_->Free();
    repeatTimer_ = nullptr;
  }
  TkxCustomPopupWindow::BeforeDestruction();
}

TkxCustomCalendar* TMonthListBox::Calendar() const {
  // The unchecked cast rests on the constructor, which accepts only a TkxCustomCalendar as owner.
  return static_cast<TkxCustomCalendar*>(OwnerControl());
}

void TMonthListBox::CreateParams(TCreateParams& Params) {
  TkxCustomPopupWindow::CreateParams(Params);
  // CS_SAVEBITS lets Windows keep the screen image under this short-lived window and restore it on
  // closing, which spares the calendar below a repaint.
  Params.WindowClass.style |= CS_SAVEBITS;
}

// Takes font and sizes from the calendar, fixes the position, then pops up. All of it must be set
// before Popup, since CalculatePosition and CalculateSize only hand over the stored values. The
// calendar must already be laid out.
void TMonthListBox::PopupOverCaption() {
  TkxCustomCalendar* calendar = Calendar();
  Font()->Assign(calendar->Font());
  itemHeight_ = calendar->HeaderHeight() - 2;
  width_ = 6 * calendar->ColWidth() + 2;
  height_ = 7 * itemHeight_ + 2;
  int year, month;
  YearMonthOf(calendar->FirstDate(), year, month);
  // Three months back puts the shown month in row 3, the middle one of seven. If that date does
  // not exist, the list starts at the shown month instead.
  ShiftYearMonth(year, month, -3);
  topDate_ = DateOrNull(year, month, 1);
  if (topDate_ == NullDate) topDate_ = calendar->FirstDate();
  const TRect caption = calendar->CaptionRect();
  const TPoint topLeft = calendar->ClientToScreen(TPoint(caption.Left, caption.Top));
  // Centring both ways lays the middle row over the caption. With a header height of 18 a row is
  // 16 and the list 114 high, so its top is (18 - 114) / 2 = -48 from the caption's; row 3 starts
  // at 49 in the list, one pixel below the caption's top.
  popupPos_ = TPoint(topLeft.X + (caption.Width() - width_) / 2,
                     topLeft.Y + (caption.Height() - height_) / 2);
  itemIndex_ = 3;
  Popup(nullptr);
  // The list opens while the button is still down. Capture brings it the moves and the release
  // even outside its window, which the scrolling and the choice depend on.
  if (HandleAllocated() && IsPopupShown()) SetCapture(Handle());
}

void TMonthListBox::CalculatePosition(TPoint& P) { P = popupPos_; }

void TMonthListBox::CalculateSize() {
  SetWidth(width_);
  SetHeight(height_);
}

void TMonthListBox::InvalidateRow(int ARow) {
  // Row -1 stands for no highlighted row and needs no repaint.
  if (ARow < 0 || !HandleAllocated()) return;
  // Rows are painted one pixel lower than ARow * itemHeight_ because of the frame, so two extra
  // pixels are needed to cover them. With a height of 16, row 2 is painted from 33 to 49 and 32 to
  // 50 is invalidated.
  RECT r{0, ARow * itemHeight_, ClientWidth(), (ARow + 1) * itemHeight_ + 2};
  ::InvalidateRect(Handle(), &r, FALSE);
}

void TMonthListBox::SetItemIndex(int Value) {
  if (itemIndex_ == Value) return;
  InvalidateRow(itemIndex_);
  itemIndex_ = Value;
  InvalidateRow(itemIndex_);
}

void TMonthListBox::Paint() {
  TkxCanvas* canvas = KxCanvas();
  const TRect client = ClientRect();
  canvas->FrameRect(client, clBlack);
  canvas->SetFont(Font());
  for (int i = 0; i < 7; ++i) {
    const TRect row(1, 1 + i * itemHeight_, client.Right - 1, 1 + (i + 1) * itemHeight_);
    const bool highlighted = i == itemIndex_;
    canvas->SetBrushColor(highlighted ? clWindowText : clWindow);
    canvas->FillRect(row);
    canvas->Font()->SetColor(highlighted ? clWindow : clWindowText);
    // A clear brush keeps the text from painting its own background; the solid style is restored
    // for the next row's fill.
    canvas->Brush()->SetStyle(bsClear);
    canvas->DrawText(MonthCaption(IncMonth(topDate_, i)), row, kTextCentred);
    canvas->Brush()->SetStyle(bsSolid);
  }
}

void TMonthListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TkxCustomPopupWindow::MouseMove(Shift, X, Y);
  const TRect client = ClientRect();
  if (PtInRect(client, TPoint(X, Y))) {
    repeatTimer_->SetEnabled(false);
    // The window is two pixels higher than its seven rows, so the bottom edge would give row 7:
    // with a height of 16, Y = 113 gives 7 and is cut to 6. The inner max avoids a division by
    // zero.
    SetItemIndex(std::min(Y / std::max(itemHeight_, 1), 6));
    return;
  }
  // Outside the list nothing is highlighted, so a release there leaves the calendar's month as it
  // is.
  SetItemIndex(-1);
  // Level with the list but to its left or right: no scrolling.
  if (Y >= 0 && Y < client.Bottom) {
    repeatTimer_->SetEnabled(false);
    return;
  }
  // Above or below: the farther away, the faster it scrolls.
  const int d = Y < 0 ? Y : Y + 1 - client.Bottom;
  scrollDirection_ = d < 0 ? -1 : 1;
  static const unsigned intervals[4] = {500, 250, 100, 50};
  // Each row height of distance moves one step along the table, up to the last. With rows of 16, Y
  // = -40 gives 40 / 16 = 2, so the list scrolls back one month every 100 ms.
  const unsigned interval = intervals[std::min(std::abs(d) / std::max(itemHeight_, 1), 3)];
  // Restarted only when the speed changes. Restarting on each move would begin the wait again and
  // hold back the ticks while the mouse keeps moving.
  if (!repeatTimer_->Enabled() || repeatTimer_->Interval() != interval) {
    repeatTimer_->SetEnabled(false);
    repeatTimer_->SetInterval(interval);
    repeatTimer_->SetEnabled(true);
  }
}

void TMonthListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomPopupWindow::MouseUp(Button, Shift, X, Y);
  // Closing is all that happens here; DoAfterClose applies the highlighted month.
  if (alive) ClosePopup(false);
}

void TMonthListBox::DoAfterClose() {
  // Released only if this window still holds the capture, so that another window's capture is left
  // alone.
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  repeatTimer_->SetEnabled(false);
  TLiveToken alive(this);
  TkxCustomPopupWindow::DoAfterClose();
  // Applies the highlighted row whichever way the list was closed. With no row highlighted the
  // calendar keeps its month.
  if (alive && itemIndex_ >= 0 && topDate_ != NullDate)
    Calendar()->SetFirstDate(IncMonth(topDate_, itemIndex_));
}

void TMonthListBox::RepeatTimerTick(TObject*) {
  // Shifts the whole list by one month. MouseMove has cleared the highlight by then, so no row
  // index needs adjusting.
  topDate_ = IncMonth(topDate_, scrollDirection_);
  Invalidate();
}

// ---------------------------------------------------------------------------
// TkxCustomCalendar

TkxCustomCalendar::TkxCustomCalendar(TComponent* AOwner) : TkxControl(AOwner) {
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque});
  hotArea_ = 0;
  selectDate_ = Date();
  // Steps back to the first of the month: on the 17th, 17 days back and one forward.
  firstDate_ = selectDate_ - GetDatePart(2, selectDate_) + 1;
  // A provisional size; CalculateLayout replaces it once there is a window to measure the font
  // with.
  SetWidth(20);
  SetHeight(20);
  repeatTimer_ = Create<TTimer>(this);
  repeatTimer_->SetEnabled(false);
  repeatTimer_->SetInterval(200);
  repeatTimer_->OnTimer = TNotifyEvent(this, &TkxCustomCalendar::RepeatTimerTick);
  SetWantedKeys(TkxWantedKeys{kxwkAll, kxwkArrows, kxwkChars, kxwkTab});
}

void TkxCustomCalendar::AfterConstruction() {
  TkxControl::AfterConstruction();
  // The list and both buttons must exist before SetDateButtons and SetFlat run below, as
  // SetDateButtons uses the buttons at once and a layout touches them too.
  monthListBox_ = Create<TMonthListBox>(this);
  todayButton_ = Create<TkxButton>(this);
  todayButton_->SetCaption(LoadResourceStringText(&SkxDatePopupToday));
  todayButton_->SetTabOrder(1);
  todayButton_->SetUseSystemPaint(false);
  todayButton_->OnClick = TNotifyEvent(this, &TkxCustomCalendar::ButtonClick);
  clearButton_ = Create<TkxButton>(this);
  clearButton_->SetCaption(LoadResourceStringText(&SkxDatePopupClear));
  clearButton_->SetTabOrder(3);
  clearButton_->SetUseSystemPaint(false);
  clearButton_->OnClick = TNotifyEvent(this, &TkxCustomCalendar::ButtonClick);
  SetDateButtons(TDateButtons{btnClear, btnToday});
  SetFlat(true);
}

void TkxCustomCalendar::BeforeDestruction() {
  if (repeatTimer_) {
    repeatTimer_->Free();
    repeatTimer_ = nullptr;
  }
  TkxControl::BeforeDestruction();
}

TkxCustomCalendar::~TkxCustomCalendar() {
  // Tracking was started with this object as its target, so it must end before the object is gone.
  StopMouseTracking(this);
  if (monthListBox_) {
    monthListBox_->Free();
    monthListBox_ = nullptr;
  }
}

void TkxCustomCalendar::SetDateButtons(TDateButtons Value) {
  if (dateButtons_ == Value) return;
  dateButtons_ = Value;
  clearButton_->SetVisible(Value.Contains(btnClear));
  todayButton_->SetVisible(Value.Contains(btnToday));
  // The buttons decide whether the height includes a button region, so a change needs a new
  // layout.
  RunStep(this, [&] { CalculateLayout(); });
}

void TkxCustomCalendar::SetFlat(bool Value) {
  if (flat_ == Value) return;
  flat_ = Value;
  RunStep(this, [&] { CalculateLayout(); });
}

// Column 0 to 6 of a date, counted from the configured first day of the week. DayOfWeek gives 1
// for Sunday. With Monday as first day (1), a Sunday gives 1 - 1 - 1 = -1; adding 7 before the
// second remainder turns it into 6, where a plain % would stay negative.
int TkxCustomCalendar::ColumnOf(TDateTime ADate) const {
  const int firstWeekDay = GetFormatController()->FirstDayOfWeek();
  return ((DayOfWeek(ADate) - firstWeekDay - 1) % 7 + 7) % 7;
}

// The 42 day cells alone, without the name row and the side margins. Its width is exactly seven
// columns, so GetDateFromPoint never gets a column above 6.
TRect TkxCustomCalendar::GridRect() const {
  const int top = daysRect_.Top + dayNamesHeight_;
  return TRect(daysRect_.Left + sideWidth_, top, daysRect_.Right - sideWidth_,
               top + 6 * rowHeight_);
}

TRect TkxCustomCalendar::CaptionHitRect() const {
  TRect r = captionRect_;
  if (!flat_) ++r.Top;
  --r.Bottom;
  return r;
}

// ---------------------------------------------------------------------------
// Virtual operations

void TkxCustomCalendar::CalculateLayout() {
  // Measuring text needs a window. Calls made earlier are made good by CreateWnd, which ends in
  // FontChanged.
  if (!HandleAllocated()) return;
  todayButton_->SetTabStop(false);
  clearButton_->SetTabStop(false);
  todayButton_->SetTabOrder(1);
  clearButton_->SetTabOrder(3);
  TkxCanvas* canvas = KxCanvas();
  canvas->SetFont(Font());
  const int zeroWidth = canvas->TextWidth("0");
  const int zeroHeight = canvas->TextHeight("0");
  const int wgHeight = canvas->TextHeight("Wg");
  const int fontSize = Font()->Size();
  // All cell sizes grow from the digit 0. If it measures 6 by 13, columns are 18 wide, margins 12,
  // rows 15, the header 18 and the name row 16 high.
  colWidth_ = 3 * zeroWidth;
  sideWidth_ = 2 * zeroWidth;
  rowHeight_ = zeroHeight + 2;
  headerHeight_ = zeroHeight + 5;
  dayNamesHeight_ = rowHeight_ + 1;
  buttonWidth_ = std::max(canvas->TextWidth(todayButton_->Caption()),
                          canvas->TextWidth(clearButton_->Caption())) +
                 colWidth_;
  buttonsOffset_ = GetButtonsOffset();
  buttonHeight_ = MulDiv(wgHeight, 20, 13) + 1;
  // Margin, button and offset together. With font size 8 and a text height of 13 that is 6 + 20 +
  // 4 = 30; LayoutButtons puts the 21-pixel button 4 below the region's top, which leaves 5 under
  // it.
  buttonsRegionHeight_ = MulDiv(fontSize, 3, 4) + MulDiv(wgHeight, 20, 13) + buttonsOffset_;
  // Set before SetBounds, because CanResize imposes the computed size only once this flag is on.
  laidOut_ = true;
  // GetSize also stores calendarWidth_, which LayoutButtons and the rectangles below read, so it
  // has to run first.
  const TSize size = GetSize();
  MoveOwn(this, [&] { SetBounds(Left(), Top(), size.cx, size.cy); });
  LayoutButtons();
  const int a = flat_ ? 0 : 1;
  const int w = calendarWidth_;
  // The arrows fill the two ends and the caption takes what lies between. Flat, with columns of 18
  // and a width of 150, the arrows span 0 to 16 and 134 to 150, the caption 16 to 134. Without the
  // flat look everything moves in by one pixel for the 3D edge.
  arrowRects_[0] = TRect(a, a, colWidth_ + a - 2, headerHeight_ - 1);
  arrowRects_[1] = TRect(w - a - colWidth_ + 2, a, w - a, headerHeight_ - 1);
  captionRect_ = TRect(arrowRects_[0].Right, 0, arrowRects_[1].Left, headerHeight_);
  headerRect_ = TRect(0, 0, w, headerHeight_);
  daysRect_ =
      TRect(0, headerHeight_ + 1, w, headerHeight_ + 1 + dayNamesHeight_ + 6 * rowHeight_ + 1);
  Invalidate();
}

void TkxCustomCalendar::LayoutButtons() {
  if (!HandleAllocated()) return;
  const int top = ClientHeight() - buttonsRegionHeight_ + buttonsOffset_;
  const int w = calendarWidth_;
  if (dateButtons_.Contains(btnToday) && dateButtons_.Contains(btnClear)) {
    // Equal gaps left, between and right. With a width of 150 and buttons of 50 the gap is 16, so
    // Today starts at 16 and Clear at 84.
    const int gap = (w - 2 * buttonWidth_) / 3;
    todayButton_->SetBounds(gap, top, buttonWidth_ + 1, buttonHeight_);
    clearButton_->SetBounds(w - buttonWidth_ - gap, top, buttonWidth_ + 1, buttonHeight_);
  } else {
    TkxButton* shown = dateButtons_.Contains(btnToday) ? todayButton_ : clearButton_;
    shown->SetBounds((w - buttonWidth_) / 2, top, buttonWidth_ + 1, buttonHeight_);
  }
}

int TkxCustomCalendar::GetButtonsOffset() { return Font()->Size() / 2; }

TDateTime TkxCustomCalendar::GetLastDate() {
  int year, month;
  YearMonthOf(firstDate_, year, month);
  return firstDate_ + MonthDayCount(year, month) - 1;
}

TPoint TkxCustomCalendar::GetButtonsMargins() {
  const int margin = MulDiv(Font()->Size(), 3, 4);
  return TPoint(margin, margin);
}

TDateTime TkxCustomCalendar::GetFirstVisibleDate() {
  const int column = ColumnOf(firstDate_);
  // A month that begins in column 0 gets a full week of the month before, so the first row always
  // shows some earlier days. With weeks from Sunday, December 2023 (a Friday, column 5) starts at
  // 26 November, and October 2023 (column 0) at 24 September.
  return firstDate_ - (column == 0 ? 7 : column);
}

TDateTime TkxCustomCalendar::GetLastVisibleDate() {
  int year, month;
  YearMonthOf(firstDate_, year, month);
  const int column = ColumnOf(firstDate_);
  // The month length cancels out, leaving the first visible date plus 41. For December 2023 with
  // weeks from Sunday: the 31st + 42 - 31 - 5 gives 6 January.
  return GetLastDate() + 42 - MonthDayCount(year, month) - column - (column == 0 ? 7 : 0);
}

// Not a pure getter: it refreshes calendarWidth_ from the current column sizes. With the sizes 18,
// 15 and 16 and a button region of 30, the height is 18 + 90 + 16 + 1 + 30 + 1 = 156.
TSize TkxCustomCalendar::GetSize() {
  calendarWidth_ = 2 * sideWidth_ + 7 * colWidth_;
  return TSize(calendarWidth_, headerHeight_ + 6 * rowHeight_ + dayNamesHeight_ + 1 +
                                   (AnyButtonShown() ? buttonsRegionHeight_ : 0) + 1);
}

void TkxCustomCalendar::HidePopup() {
  repeatTimer_->SetEnabled(false);
  monthListBox_->RepeatTimer()->SetEnabled(false);
  if (monthListBox_->IsPopupShown()) monthListBox_->ClosePopup(false);
}

TDateTime TkxCustomCalendar::GetDateFromPoint(const TPoint& P) {
  if (!PtInRect(ClientRect(), P)) return NullDate;
  const TRect grid = GridRect();
  if (!PtInRect(grid, P) || colWidth_ <= 0 || rowHeight_ <= 0) return NullDate;
  const int column = (P.X - grid.Left) / colWidth_;
  const int row = (P.Y - grid.Top) / rowHeight_;
  const int first = ColumnOf(firstDate_);
  // Must count from the same first cell as GetFirstVisibleDate, which PaintDays uses, or a click
  // would select another day than the one drawn under it.
  return firstDate_ - first + 7 * row + column - (first == 0 ? 7 : 0);
}

void TkxCustomCalendar::SetFirstDate(TDateTime ADate) {
  // Any day of a month leads to its first day, with the time cut off, so the comparison below sees
  // a change only when the month differs.
  const TDateTime date = std::trunc(ADate) - GetDatePart(2, ADate) + 1;
  if (date == firstDate_) return;
  firstDate_ = date;
  Invalidate();
}

// Stores the date and scrolls the grid only if the date lies outside it. It raises no event;
// callers that want one call DoDateTimeChanged themselves.
void TkxCustomCalendar::SetSelectDate(TDateTime ADate) {
  if (ADate == selectDate_) return;
  selectDate_ = ADate;
  if (ADate == NullDate) return;
  // For an earlier date the month before it is tried first and kept if its grid already contains
  // the date. With weeks from Sunday, 5 January 2024 stays in the grid of December 2023, which
  // ends on 6 January; 10 January does not, so the test further down moves on to January.
  if (GetFirstVisibleDate() > ADate) {
    int year, month, day;
    DecodeDate(ADate, year, month, day);
    DecrementYearMonth(year, month);
    const TDateTime before = DateOrNull(year, month, ClampDay(year, month, day));
    if (before != NullDate) SetFirstDate(before);
  }
  if (GetLastVisibleDate() < ADate) SetFirstDate(TruncDateTimeValue(ADate));
  Invalidate();
}

// ---------------------------------------------------------------------------
// Actions

void TkxCustomCalendar::ButtonClick(TObject* Sender) {
  TLiveToken alive(this);
  // Clear selects NullDate, which means no date.
  SetSelectDate(Sender == todayButton_ ? Date() : NullDate);
  DoDateTimeChanged();
  if (alive) HidePopup();
}

void TkxCustomCalendar::DoDateTimeChanged() {
  if (OnDateTimeChanged) OnDateTimeChanged(this);
}

// Moves the shown month and leaves the selection alone. At either end of the supported dates it
// does nothing.
void TkxCustomCalendar::Navigate(int ADirection) {
  int year, month;
  YearMonthOf(firstDate_, year, month);
  if (ADirection < 0) {
    DecrementYearMonth(year, month);
  } else {
    if (year == 9999 && month == 12) return;
    IncrementYearMonth(year, month);
  }
  const TDateTime first = DateOrNull(year, month, 1);
  if (first == NullDate || first == firstDate_) return;
  SetFirstDate(first);
  Invalidate();
}

void TkxCustomCalendar::RepeatTimerTick(TObject*) {
  const TPoint p = ScreenToClient(GetMouseCursorPos());
  TLiveToken alive(this);
  // The pointer is tested on every tick, so sliding off the arrow pauses the scrolling and coming
  // back resumes it; MouseUp stops the timer.
  for (int i = 0; i < 2 && alive; ++i)
    if (PtInRect(arrowRects_[i], p)) Navigate(i == 0 ? -1 : 1);
}

void TkxCustomCalendar::PopupMonthList() { monthListBox_->PopupOverCaption(); }

// ---------------------------------------------------------------------------
// Window, font and size

bool TkxCustomCalendar::NeedsBackgroundErase() {
  return todayButton_ && todayButton_->LookAndFeel()->NativeStyle() &&
         IsThemingAvailable(ThemeClassBit(totButton));
}

bool TkxCustomCalendar::CanResize(int& NewWidth, int& NewHeight) {
  // No free size: every request gets the size the font gives.
  if (laidOut_) {
    const TSize size = GetSize();
    NewWidth = size.cx;
    NewHeight = size.cy;
  }
  return TkxControl::CanResize(NewWidth, NewHeight);
}

void TkxCustomCalendar::CreateWnd() {
  TkxControl::CreateWnd();
  // The buttons join only when this window exists. FontChanged then makes the first layout that
  // can measure text.
  todayButton_->SetParent(this);
  clearButton_->SetParent(this);
  FontChanged();
}

void TkxCustomCalendar::FontChanged() {
  TLiveToken alive(this);
  TkxControl::FontChanged();
  if (alive) CalculateLayout();
}

// ---------------------------------------------------------------------------
// Painting

void TkxCustomCalendar::PaintArrows(TkxCanvas* ACanvas) {
  TkxCustomLookAndFeelPainterClass painter = &TkxUltraFlatLookAndFeelPainter::StaticClass();
  for (int i = 0; i < 2; ++i) {
    TRect r = arrowRects_[i];
    if (flat_) Line(ACanvas, r.Left, r.Top, r.Right, r.Top, clBtnFace);
    Line(ACanvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, clBtnFace);
    if (flat_) ++r.Top;
    --r.Bottom;
    painter->PaintArrowButton(ACanvas, r, true, i == 0 ? adLeft : adRight, kxbsNormal);
    // Finished areas are cut out of the clip region, so the closing fill in Paint cannot draw over
    // them.
    ACanvas->ExcludeClipRect(r);
  }
}

void TkxCustomCalendar::PaintHeader(TkxCanvas* ACanvas) {
  TRect caption = captionRect_;
  if (!flat_) ++caption.Top;
  --caption.Bottom;
  ACanvas->SetBrushColor(clBtnFace);
  ACanvas->FillRect(caption);
  // Area 1 is the caption with the pointer on it, as set by RefreshHotArea.
  ACanvas->Font()->SetColor(hotArea_ == 1 ? GetHotTrackTextColor() : clBtnText);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->DrawText(MonthCaption(firstDate_), caption, kTextCentred);
  ACanvas->Brush()->SetStyle(bsSolid);
  if (flat_)
    Line(ACanvas, headerRect_.Left, headerRect_.Bottom - 1, headerRect_.Right,
         headerRect_.Bottom - 1, clBtnText);
  else
    ACanvas->Draw3DEdge(headerRect_, false, true);
  ACanvas->ExcludeClipRect(headerRect_);
}

void TkxCustomCalendar::PaintDayNames(TkxCanvas* ACanvas) {
  const int x1 = daysRect_.Left + sideWidth_, x2 = daysRect_.Right - sideWidth_;
  // The last two pixel rows of the name row are kept for the double line drawn at y2 and y2 + 1.
  const int y1 = daysRect_.Top, y2 = y1 + dayNamesHeight_ - 2;
  ACanvas->SetBrushColor(Color());
  ACanvas->FillRect(TRect(x1 - 8, y1, x1, y2));
  ACanvas->FillRect(TRect(x2, y1, x2 + 8, y2));
  // The names' own row, so that no old pixels stay between them.
  ACanvas->FillRect(TRect(x1, y1, x2, y2));
  Line(ACanvas, x1, y2, x2, y2, clBtnShadow);
  Line(ACanvas, x1, y2 + 1, x2, y2 + 1, clWindow);
  if (AnyButtonShown()) {
    // Paint works out the same y to keep this line out of its closing fill, so the two must change
    // together.
    const int y = ClientHeight() - buttonsRegionHeight_ - 1;
    Line(ACanvas, x1, y, x2, y, clBtnShadow);
  }
  const UINT charset = ACanvas->Font()->Charset();
  const int firstWeekDay = GetFormatController()->FirstDayOfWeek();
  ACanvas->Font()->SetColor(clBtnText);
  ACanvas->Brush()->SetStyle(bsClear);
  for (int i = 0; i < 7; ++i) {
    // The names start with Sunday at index 0. The rotation by firstWeekDay has to match ColumnOf,
    // or headings and days would drift apart.
    const AnsiString letter =
        CalendarDayLetter(FormatSettings().ShortDayNames[(firstWeekDay + i) % 7], charset);
    const TRect r(x1 + i * colWidth_, y1, x1 + (i + 1) * colWidth_ - 3, y2);
    ACanvas->DrawText(letter, r, kTextRight);
  }
  ACanvas->Brush()->SetStyle(bsSolid);
}

void TkxCustomCalendar::PaintDays(TkxCanvas* ACanvas) {
  const int x1 = daysRect_.Left + sideWidth_;
  const int y1 = daysRect_.Top + dayNamesHeight_;
  const TDateTime first = GetFirstVisibleDate();
  const TDateTime today = Date();
  int shownYear, shownMonth;
  YearMonthOf(firstDate_, shownYear, shownMonth);
  for (int w = 0; w < 6; ++w)
    for (int k = 0; k < 7; ++k) {
      TRect r(x1 + k * colWidth_, y1 + w * rowHeight_, x1 + (k + 1) * colWidth_,
              y1 + (w + 1) * rowHeight_);
      const TDateTime date = first + 7 * w + k;
      // Without a selection today is highlighted, which is also the day KeyDown starts from.
      const bool selected = date == selectDate_ || (selectDate_ == NullDate && date == today);
      if (date == today) {
        ACanvas->FrameRect(r, static_cast<TColor>(128));
        // Shrinks the cell so that the fill below leaves today's frame standing.
        InflateRect(r, -1, -1);
      }
      ACanvas->SetBrushColor(selected ? clHighlight : Color());
      ACanvas->FillRect(r);
      int year, month, day;
      DecodeDate(date, year, month, day);
      // Selection wins over the month test; days of the neighbouring months stay grey.
      TColor textColor = clGrayText;
      if (selected)
        textColor = clHighlightText;
      else if (year == shownYear && month == shownMonth)
        textColor = clWindowText;
      ACanvas->Font()->SetColor(textColor);
      ACanvas->Brush()->SetStyle(bsClear);
      TRect text = r;
      text.Right -= 3;
      ACanvas->DrawText(std::to_string(day), text, kTextRight);
      ACanvas->Brush()->SetStyle(bsSolid);
    }
}

void TkxCustomCalendar::Paint() {
  TkxCanvas* canvas = KxCanvas();
  canvas->SetFont(Font());
  // Parts are painted first and excluded from clipping, and the background comes last. Each pixel
  // is then drawn mostly once, which keeps flicker down; filling first would show through on every
  // repaint.
  PaintArrows(canvas);
  PaintHeader(canvas);
  PaintDayNames(canvas);
  PaintDays(canvas);
  const int x1 = daysRect_.Left + sideWidth_, x2 = daysRect_.Right - sideWidth_;
  canvas->ExcludeClipRect(TRect(x1, daysRect_.Top, x2, daysRect_.Bottom - 1));
  if (AnyButtonShown()) {
    const int y = ClientHeight() - buttonsRegionHeight_ - 1;
    canvas->ExcludeClipRect(TRect(x1, y, x2, y + 1));
  }
  canvas->SetBrushColor(Color());
  canvas->FillRect(ClientRect());
}

void TkxCustomCalendar::InvalidateGrid() { InvalidateRect(GridRect(), false); }

// ---------------------------------------------------------------------------
// Keys

void TkxCustomCalendar::KeyDown(WORD& Key, TShiftState Shift) {
  // True for Ctrl alone; with Shift or Alt added, Home and End keep to the week.
  const bool ctrl = Shift == TShiftState{ssCtrl};
  // Without a selection the keys move from today.
  const TDateTime from = selectDate_ == NullDate ? Date() : std::trunc(selectDate_);
  TDateTime to = NullDate;
  int year, month, day;
  DecodeDate(from, year, month, day);
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
      if (Key == VK_PRIOR)
        DecrementYearMonth(year, month);
      else
        IncrementYearMonth(year, month);
      // The day is clamped to the new month's length: Page Down on 31 January 2024 gives 29
      // February. Past the supported dates the result is NullDate and the selection stays.
      to = DateOrNull(year, month, ClampDay(year, month, day));
      break;
    case VK_HOME:
      // Home goes to the start of the week, or of the month with Ctrl. With weeks from Sunday,
      // Friday 1 December 2023 has column 5, so Home gives 26 November and End 2 December.
      to = ctrl ? from - day + 1 : from - ColumnOf(from);
      break;
    case VK_END:
      to = ctrl ? from - day + MonthDayCount(year, month) : from + 6 - ColumnOf(from);
      break;
    case VK_LEFT:
      to = from - 1;
      break;
    case VK_RIGHT:
      to = from + 1;
      break;
    case VK_UP:
    case VK_DOWN:
      // Alt with Up or Down is left out because TkxPopupCalendar uses it to close.
      if (Shift != TShiftState{ssAlt}) to = from + (Key == VK_UP ? -7 : 7);
      break;
    default:
      break;
  }
  TLiveToken alive(this);
  if (to != NullDate) SetSelectDate(to);
  // The base class comes last, so its key handling already sees the moved selection.
  if (alive) TkxControl::KeyDown(Key, Shift);
}

// ---------------------------------------------------------------------------
// Mouse

void TkxCustomCalendar::RefreshHotArea() {
  int area = 0;
  // No hot caption while any control holds the mouse, as during a drag.
  if (!GetCaptureControl() && HandleAllocated() &&
      PtInRect(captionRect_, ScreenToClient(GetMouseCursorPos())))
    area = 1;
  if (area == hotArea_) return;
  hotArea_ = area;
  InvalidateRect(captionRect_, false);
}

void TkxCustomCalendar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseDown(Button, Shift, X, Y);
  if (!alive) return;
  RefreshHotArea();
  if (Button != mbLeft) return;
  const TPoint p(X, Y);
  const TDateTime date = GetDateFromPoint(p);
  if (date != NullDate) {
    SetSelectDate(date);
    return;
  }
  for (int i = 0; i < 2; ++i)
    if (PtInRect(arrowRects_[i], p)) {
      // One step at once; the timer repeats it for as long as the button stays down.
      Navigate(i == 0 ? -1 : 1);
      if (alive) repeatTimer_->SetEnabled(true);
      return;
    }
  if (PtInRect(CaptionHitRect(), p)) PopupMonthList();
}

void TkxCustomCalendar::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseMove(Shift, X, Y);
  if (!alive) return;
  RefreshHotArea();
  StartMouseTracking(this, ClientRect(), this);
  // The timer runs only during an arrow press, and sliding from an arrow onto the days must not
  // select.
  if (repeatTimer_->Enabled()) return;
  if (!Shift.Contains(ssLeft)) return;
  const TDateTime date = GetDateFromPoint(TPoint(X, Y));
  if (date != NullDate && date != selectDate_) {
    // Dragging over the days follows without an event.
    SetSelectDateDirect(date);
    // The date under the pointer is already visible, so no scrolling is needed and repainting the
    // cells is enough.
    InvalidateGrid();
  }
}

void TkxCustomCalendar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseUp(Button, Shift, X, Y);
  if (!alive) return;
  RefreshHotArea();
  // This release ends an arrow press. Returning here keeps the calendar open.
  if (repeatTimer_->Enabled()) {
    repeatTimer_->SetEnabled(false);
    return;
  }
  const TPoint p(X, Y);
  // A release on the caption or outside neither closes the calendar nor reports a date.
  if (PtInRect(CaptionHitRect(), p) || !PtInRect(ClientRect(), p)) return;
  HidePopup();
  // HidePopup can run a handler that destroys the calendar. The release of a double click closes
  // but reports nothing.
  if (!alive || Shift.Contains(ssDouble)) return;
  if (GetDateFromPoint(p) != NullDate) DoDateTimeChanged();
}

bool TkxCustomCalendar::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TkxControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // The wheel changes months only over the caption; elsewhere false reports it as unhandled.
  if (!HandleAllocated() || !PtInRect(captionRect_, ScreenToClient(MousePos))) return false;
  Navigate(WheelDelta > 0 ? -1 : 1);
  return true;
}

void TkxCustomCalendar::MouseEnter(TControl* AControl) {
  TkxControl::MouseEnter(AControl);
  RefreshHotArea();
  StartMouseTracking(this, ClientRect(), this);
}

void TkxCustomCalendar::MouseLeave(TControl* AControl) {
  TkxControl::MouseLeave(AControl);
  RefreshHotArea();
  StopMouseTracking(this);
}

void TkxCustomCalendar::MouseLeave() {
  RefreshHotArea();
  StopMouseTracking(this);
}

// ---------------------------------------------------------------------------
// TkxPopupCalendar

TkxPopupCalendar::TkxPopupCalendar(TComponent* AOwner) : TkxCustomCalendar(AOwner) {
  // Null when the owner is not an editor; GetEditDate then answers NullDate.
  ownerEdit_ = dynamic_cast<TkxCustomEdit*>(AOwner);
}

TDateTime TkxPopupCalendar::GetEditDate() {
  if (!ownerEdit_) return NullDate;
  const Variant value = ownerEdit_->EditValue();
  if (value.IsNull() || value.IsEmpty()) return NullDate;
  // A value that cannot be converted to a number counts as no date.
  try {
    return static_cast<double>(value);
  } catch (const Exception&) {
    return NullDate;
  }
}

void TkxPopupCalendar::HidePopup() {
  TLiveToken alive(this);
  TkxCustomCalendar::HidePopup();
  if (alive && OnHidePopup) OnHidePopup(this);
}

void TkxPopupCalendar::KeyDown(WORD& Key, TShiftState Shift) {
  // The base call takes Key by reference and may change it, so the switch below works on a copy.
  const WORD key = Key;
  TLiveToken alive(this);
  TkxCustomCalendar::KeyDown(Key, Shift);
  if (!alive) return;
  switch (key) {
    case VK_RETURN:
      // With the month list open, Enter neither closes the calendar nor reports a date.
      if (MonthListBox()->IsPopupShown()) break;
      HidePopup();
      if (alive) DoDateTimeChanged();
      break;
    case VK_ESCAPE:
      HidePopup();
      break;
    case VK_UP:
    case VK_DOWN:
      if (Shift == TShiftState{ssAlt}) HidePopup();
      break;
    case VK_F4:
      // Alt+F4 is the system's key for closing a window, so only F4 without Alt closes the
      // calendar.
      if (!Shift.Contains(ssAlt)) HidePopup();
      break;
    default:
      break;
  }
}

void TkxPopupCalendar::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomCalendar::MouseMove(Shift, X, Y);
  // Only a drag over the days counts; while an arrow is held the selection stays.
  if (!alive || !Shift.Contains(ssLeft) || RepeatTimer()->Enabled()) return;
  if (PtInRect(ClientRect(), TPoint(X, Y))) return;
  // Dragged out of the calendar: the selection goes back to the editor's date.
  const TDateTime date = GetEditDate();
  if (date == SelectDate()) return;
  SetSelectDateDirect(date);
  InvalidateGrid();
}

KL_CLASS_IMPL(TMonthListBox)
KL_CLASS_IMPL(TkxCustomCalendar)
KL_CLASS_IMPL(TkxPopupCalendar)
