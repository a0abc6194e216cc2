// The popup calendar's keys and mouse, the arrow repeat timer and the month
// list with its scrolling timer (the timer handlers are called directly).
#include <gtest/gtest.h>

#include "CalendarFixture.h"

namespace calendar_popup_tests {

using namespace calendar_fixture;

class PopupCalendarTest : public CalendarTest {
 protected:
  TTestPopupCalendar* NewPopup() {
    TTestPopupCalendar* c = NewCalendar<TTestPopupCalendar>();
    c->OnHidePopup = TNotifyEvent(&log, &TCalendarLog::Hide);
    return c;
  }
};

TEST_F(PopupCalendarTest, KeysThatClose) {
  // Enter is the one key here that confirms, so it alone raises the change event. The other
  // closing keys leave without it, Alt+F4 is not taken as F4, and a plain Up moves the selection a
  // week back without an event.
  struct Row {
    WORD key;
    TShiftState shift;
    int hides, changes;
    TDateTime select;
  } rows[] = {
      {VK_RETURN, {}, 1, 1, EncodeDate(2024, 5, 15)},
      {VK_ESCAPE, {}, 1, 0, EncodeDate(2024, 5, 15)},
      {VK_UP, {ssAlt}, 1, 0, EncodeDate(2024, 5, 15)},
      {VK_DOWN, {ssAlt}, 1, 0, EncodeDate(2024, 5, 15)},
      {VK_F4, {}, 1, 0, EncodeDate(2024, 5, 15)},
      {VK_F4, {ssAlt}, 0, 0, EncodeDate(2024, 5, 15)},
      {VK_UP, {}, 0, 0, EncodeDate(2024, 5, 8)},
  };
  for (const Row& r : rows) {
    log.hides = log.changes = 0;
    // Each row gets a new calendar, so its selection starts from today whatever the row before
    // did.
    TTestPopupCalendar* c = NewPopup();
    WORD key = r.key;
    c->KeyDown(key, r.shift);
    EXPECT_EQ(log.hides, r.hides) << r.key;
    EXPECT_EQ(log.changes, r.changes) << r.key;
    EXPECT_EQ(c->SelectDate(), r.select) << r.key;
    c->Free();
  }
}

TEST_F(PopupCalendarTest, HeldArrowStepsEveryTickUntilReleased) {
  TTestPopupCalendar* c = NewPopup();
  const TPoint right = Centre(c->ArrowRect(1));
  // The tick handler takes no point and looks at the real pointer, so it has to be over the arrow
  // as well as the message.
  MoveCursorTo(c, right);
  Send(c, WM_LBUTTONDOWN, right, MK_LBUTTON);
  // The press itself makes the first step, from May to June, without waiting for the timer. The
  // two ticks below add July and August.
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 6, 1));
  EXPECT_TRUE(c->RepeatTimer()->Enabled());
  EXPECT_EQ(c->RepeatTimer()->Interval(), 200u);
  c->RepeatTimerTick(c->RepeatTimer());
  c->RepeatTimerTick(c->RepeatTimer());
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 8, 1));
  // A tick with the pointer off the arrows steps nothing.
  MoveCursorTo(c, Centre(c->GridRect()));
  c->RepeatTimerTick(c->RepeatTimer());
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 8, 1));
  MoveCursorTo(c, Centre(c->ArrowRect(0)));
  c->RepeatTimerTick(c->RepeatTimer());
  // The direction comes from the arrow now under the pointer, not from the one that was pressed:
  // the right arrow started this, yet the tick steps back from August to July.
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 7, 1));
  // The release stops it and neither closes nor chooses.
  Send(c, WM_LBUTTONUP, right);
  EXPECT_FALSE(c->RepeatTimer()->Enabled());
  EXPECT_EQ(log.hides, 0);
  EXPECT_EQ(log.changes, 0);
  EXPECT_EQ(c->SelectDate(), Today());
}

TEST_F(PopupCalendarTest, DraggedOutsideTheSelectionReturnsToTheEditorsDate) {
  auto* edit = Create<TkxCustomEdit>(form);
  // Made by hand because NewPopup() would make the form the owner, and the calendar finds its
  // editor through its owner.
  TTestPopupCalendar* c = Create<TTestPopupCalendar>(edit);
  EXPECT_EQ(c->OwnerEdit(), edit);
  c->SetParent(form);
  ShowOnTop(form);
  c->HandleNeeded();
  Send(c, WM_LBUTTONDOWN, Centre(Cell(c, 1, 1)), MK_LBUTTON);
  // The May grid starts on 28 April, so week 1, column 1 is 8 days later, 6 May.
  EXPECT_EQ(c->SelectDate(), EncodeDate(2024, 5, 6));
  // The editor holds no date.
  Send(c, WM_MOUSEMOVE, TPoint(-5, -5), MK_LBUTTON);
  EXPECT_EQ(c->SelectDate(), NullDate);
}

TEST_F(PopupCalendarTest, MonthListDropsOverTheCaption) {
  TTestPopupCalendar* c = NewPopup();
  Send(c, WM_LBUTTONDOWN, Centre(c->CaptionRect()), MK_LBUTTON);
  TMonthListBox* list = c->MonthListBox();
  ASSERT_TRUE(list->IsPopupShown());
  EXPECT_EQ(list->ItemHeight(), c->HeaderHeight() - 2);
  EXPECT_EQ(list->Width(), 6 * c->ColWidth() + 2);
  EXPECT_EQ(list->Height(), 7 * list->ItemHeight() + 2);
  // The seven rows are centred on the shown month: February to August, with May at index 3.
  EXPECT_EQ(list->TopDate(), EncodeDate(2024, 2, 1));
  EXPECT_EQ(list->ItemIndex(), 3);
  const TRect caption = c->CaptionRect();
  const TPoint origin = c->ClientToScreen(TPoint(caption.Left, caption.Top));
  // The list is placed in screen coordinates, hence the conversion of the caption's corner before
  // centring on it.
  EXPECT_EQ(list->Left(), origin.X + (caption.Width() - list->Width()) / 2);
  EXPECT_EQ(list->Top(), origin.Y + (caption.Height() - list->Height()) / 2);
  // The button is still down from the press on the caption, and the capture lets the list follow
  // the drag outside its own window.
  EXPECT_EQ(GetCapture(), list->Handle());
  // Dragged below and above: the farther, the faster.
  const int h = list->ClientHeight(), ih = list->ItemHeight();
  // The distance is counted in row heights from the nearest edge pixel: less than one row gives
  // 500 ms, one row 250, two 100, three or more 50. At h the pointer is one pixel past the last
  // row, so the slowest step applies.
  struct Row {
    int y;
    unsigned interval;
    int direction;
  } rows[] = {
      {h, 500, 1},          {h - 1 + ih, 250, 1}, {h - 1 + 2 * ih, 100, 1}, {h - 1 + 3 * ih, 50, 1},
      {h + 20 * ih, 50, 1}, {-1, 500, -1},        {-2 * ih, 100, -1},
  };
  for (const Row& r : rows) {
    Send(list, WM_MOUSEMOVE, TPoint(5, r.y), MK_LBUTTON);
    EXPECT_TRUE(list->RepeatTimer()->Enabled()) << r.y;
    EXPECT_EQ(list->RepeatTimer()->Interval(), r.interval) << r.y;
    EXPECT_EQ(list->ScrollDirection(), r.direction) << r.y;
    EXPECT_EQ(list->ItemIndex(), -1);
  }
  // The last row of the table left the direction at -1, so two ticks move the top from February
  // 2024 to December 2023.
  list->RepeatTimerTick(list->RepeatTimer());
  list->RepeatTimerTick(list->RepeatTimer());
  EXPECT_EQ(list->TopDate(), EncodeDate(2023, 12, 1));
  // Beside the list it stops; inside a row is highlighted.
  Send(list, WM_MOUSEMOVE, TPoint(-10, 5), MK_LBUTTON);
  EXPECT_FALSE(list->RepeatTimer()->Enabled());
  Send(list, WM_MOUSEMOVE, TPoint(5, 2 * ih + 2), MK_LBUTTON);
  // With December 2023 on top, index 2 is February 2024, the month the release below chooses. That
  // changes the month shown and not the selected date, so no change event follows.
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_FALSE(list->RepeatTimer()->Enabled());
  Send(list, WM_LBUTTONUP, TPoint(5, 2 * ih + 2));
  EXPECT_FALSE(list->IsPopupShown());
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 2, 1));
  EXPECT_EQ(log.changes, 0);
  EXPECT_NE(GetCapture(), list->HandleAllocated() ? list->Handle() : nullptr);
}

TEST_F(PopupCalendarTest, HidePopupStopsTimersAndClosesTheMonthList) {
  TTestPopupCalendar* c = NewPopup();
  c->PopupMonthList();
  TMonthListBox* list = c->MonthListBox();
  // Three pixels above the list starts its scrolling timer and clears the highlighted row.
  Send(list, WM_MOUSEMOVE, TPoint(5, -3), MK_LBUTTON);
  ASSERT_TRUE(list->RepeatTimer()->Enabled());
  // Switched on by hand, so that closing has both timers to stop.
  c->RepeatTimer()->SetEnabled(true);
  // Enter while the list shows does not choose.
  WORD key = VK_RETURN;
  c->KeyDown(key, {});
  EXPECT_EQ(log.changes, 0);
  c->HidePopup();
  EXPECT_FALSE(list->IsPopupShown());
  EXPECT_FALSE(list->RepeatTimer()->Enabled());
  EXPECT_FALSE(c->RepeatTimer()->Enabled());
  // Closed without a highlighted row: the shown month stays.
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 5, 1));
}

}  // namespace calendar_popup_tests
