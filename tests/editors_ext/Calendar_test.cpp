// The calendar: its grid of 42 days under the first weekday, the hit test,
// selecting and month navigation, keys, the mouse, the metrics and buttons
// from the font, and what it paints.
#include <gtest/gtest.h>

#include "CalendarFixture.h"
#include "DibSurface.h"
#include "kxEditDrawUtils.h"

namespace calendar_tests {

using namespace calendar_fixture;

TEST_F(CalendarTest, GridOfAMonthUnderTheFirstWeekday) {
  // firstWeekDay counts from Sunday as 0. The date and its column check the same grid from the
  // other side: with Monday first, Sunday 1 September 2024 falls in column 6.
  struct Row {
    int year, month, firstWeekDay;
    TDateTime firstVisible, lastVisible;
    TDateTime date;
    int column;
  } rows[] = {
      // 1 September 2024 is a Sunday: in column 0 a whole week of August comes first.
      {2024, 9, 0, EncodeDate(2024, 8, 25), EncodeDate(2024, 10, 5), EncodeDate(2024, 9, 1), 0},
      {2024, 9, 1, EncodeDate(2024, 8, 26), EncodeDate(2024, 10, 6), EncodeDate(2024, 9, 1), 6},
      {2024, 9, 1, EncodeDate(2024, 8, 26), EncodeDate(2024, 10, 6), EncodeDate(2024, 9, 7), 5},
      // February 2026 fills four weeks exactly.
      {2026, 2, 0, EncodeDate(2026, 1, 25), EncodeDate(2026, 3, 7), EncodeDate(2026, 2, 28), 6},
      {2024, 5, 1, EncodeDate(2024, 4, 29), EncodeDate(2024, 6, 9), EncodeDate(2024, 5, 15), 2},
      {2024, 5, 6, EncodeDate(2024, 4, 27), EncodeDate(2024, 6, 7), EncodeDate(2024, 5, 15), 4},
  };
  for (const Row& r : rows) {
    // Set before the calendar is created, so it is built under this row's weekday.
    SetFirstWeekDay(r.firstWeekDay);
    TTestCalendar* c = NewCalendar();
    // Any day of the month will do: the 17th is brought back to the 1st.
    c->SetFirstDate(EncodeDate(r.year, r.month, 17));
    EXPECT_EQ(c->FirstDate(), EncodeDate(r.year, r.month, 1));
    EXPECT_EQ(c->GetFirstVisibleDate(), r.firstVisible) << r.year << "-" << r.month;
    EXPECT_EQ(c->GetLastVisibleDate(), r.lastVisible) << r.year << "-" << r.month;
    // 42 days from first to last give a difference of 41.
    EXPECT_EQ(c->GetLastVisibleDate() - c->GetFirstVisibleDate(), 41);
    // Strictly before: at least one day of the previous month is visible, even when the 1st falls
    // on the first weekday.
    EXPECT_LT(c->GetFirstVisibleDate(), c->FirstDate());
    EXPECT_GE(c->GetLastVisibleDate(), c->GetLastDate());
    EXPECT_EQ(c->ColumnOf(r.date), r.column) << r.year << "-" << r.month;
    c->Free();
  }
}

TEST_F(CalendarTest, HitTest) {
  TTestCalendar* c = NewCalendar();
  c->SetFirstDate(EncodeDate(2024, 9, 1));
  // The date in the top left cell. Week 2, column 3 is then 17 days later, 11 September, and the
  // last cell is 41 days later, 5 October.
  const TDateTime first = EncodeDate(2024, 8, 25);
  for (int w : {0, 2, 5})
    for (int k : {0, 3, 6})
      EXPECT_EQ(c->GetDateFromPoint(Centre(Cell(c, w, k))), first + 7 * w + k) << w << k;
  const TRect g = c->GridRect();
  // Right and Bottom are exclusive, so g.Right and g.Bottom are already outside, while on the
  // other two sides the first outside pixel is one less than the edge.
  const TPoint outside[] = {TPoint(g.Left - 1, g.Top + 1),
                            TPoint(g.Right, g.Top + 1),
                            TPoint(g.Left + 1, g.Top - 1),
                            TPoint(g.Left + 1, g.Bottom),
                            TPoint(-1, -1),
                            TPoint(c->Width() + 5, g.Top + 1)};
  for (const TPoint& p : outside) EXPECT_EQ(c->GetDateFromPoint(p), NullDate) << p.X << "," << p.Y;
}

TEST_F(CalendarTest, AClickOnTheNeighbouringMonthSelectsAndKeepsTheMonth) {
  TTestCalendar* c = NewCalendar();
  c->SetFirstDate(EncodeDate(2024, 9, 1));
  // Row 0, column 2 of a grid that starts on 25 August is the 27th.
  const TPoint p = Centre(Cell(c, 0, 2));
  Send(c, WM_LBUTTONDOWN, p, MK_LBUTTON);
  Send(c, WM_LBUTTONUP, p);
  EXPECT_EQ(c->SelectDate(), EncodeDate(2024, 8, 27));
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 9, 1));
  EXPECT_EQ(log.changes, 1);
  // Dragging follows the pointer without an event.
  Send(c, WM_LBUTTONDOWN, Centre(Cell(c, 1, 1)), MK_LBUTTON);
  Send(c, WM_MOUSEMOVE, Centre(Cell(c, 2, 4)), MK_LBUTTON);
  // Week 2, column 4 is 18 days after the first cell, 12 September. The selection has moved
  // already, but the change event waits for the release.
  EXPECT_EQ(c->SelectDate(), EncodeDate(2024, 8, 25) + 18);
  EXPECT_EQ(log.changes, 1);
  Send(c, WM_LBUTTONUP, Centre(Cell(c, 2, 4)));
  EXPECT_EQ(log.changes, 2);
}

TEST_F(CalendarTest, SelectingMovesTheShownMonth) {
  TTestCalendar* c = NewCalendar();
  EXPECT_EQ(c->SelectDate(), Today());
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 5, 1));
  // The rows build on each other: whether the month moves depends on the grid left by the row
  // before. The May grid ends on 8 June, so 3 June keeps May on display and 20 June does not.
  struct Row {
    TDateTime select, firstDate;
  } rows[] = {
      {EncodeDate(2024, 6, 3), EncodeDate(2024, 5, 1)},  // in May's trailing days
      {EncodeDate(2024, 6, 20), EncodeDate(2024, 6, 1)},
      {EncodeDate(2025, 1, 31), EncodeDate(2025, 1, 1)},
      {EncodeDate(2024, 12, 30), EncodeDate(2025, 1, 1)},  // in January's leading days
      {EncodeDate(2024, 12, 20), EncodeDate(2024, 12, 1)},
      // Back before the grid into the trailing days of the month before: that month shows.
      {EncodeDate(2024, 2, 10), EncodeDate(2024, 1, 1)},
      {EncodeDate(2023, 3, 20), EncodeDate(2023, 3, 1)},
  };
  // The case of 10 February 2024 rests on January's grid, which runs from 31 December to 10
  // February: the date is its very last cell, so January is shown.
  for (const Row& r : rows) {
    c->SetSelectDate(r.select);
    EXPECT_EQ(c->SelectDate(), r.select);
    EXPECT_EQ(c->FirstDate(), r.firstDate) << r.select;
  }
  // No date leaves the shown month alone.
  c->SetSelectDate(NullDate);
  EXPECT_EQ(c->SelectDate(), NullDate);
  EXPECT_EQ(c->FirstDate(), EncodeDate(2023, 3, 1));
}

TEST_F(CalendarTest, Navigation) {
  TTestCalendar* c = NewCalendar();
  // The day is dropped, so the steps below go from 1 January to December 2023, and then by two
  // months to February 2024.
  c->SetFirstDate(EncodeDate(2024, 1, 9));
  c->Navigate(-1);
  EXPECT_EQ(c->FirstDate(), EncodeDate(2023, 12, 1));
  c->Navigate(1);
  c->Navigate(1);
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 2, 1));
  // December 9999 is the last month a date can have, so a step forward must leave it as it is
  // instead of failing.
  c->SetFirstDate(EncodeDate(9999, 12, 5));
  c->Navigate(1);
  EXPECT_EQ(c->FirstDate(), EncodeDate(9999, 12, 1));
  // The wheel over the caption steps back when turned forward.
  c->SetFirstDate(EncodeDate(2024, 5, 1));
  // The wheel message carries screen coordinates, unlike the other mouse messages here, so the
  // point is converted first.
  const TPoint caption = c->ClientToScreen(Centre(c->CaptionRect()));
  SendMessageA(c->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
               MAKELPARAM(caption.X, caption.Y));
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 4, 1));
  // The negative turn undoes the step before, which brings April back to May.
  SendMessageA(c->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA),
               MAKELPARAM(caption.X, caption.Y));
  EXPECT_EQ(c->FirstDate(), EncodeDate(2024, 5, 1));
}

TEST_F(CalendarTest, KeysTable) {
  // Page keys keep the day where they can and otherwise take the month's last day: 31 January goes
  // to 29 February in 2024 and to 28 February in 2023. Home and End go to the ends of the week, so
  // they depend on the first weekday; with Ctrl they go to the ends of the month. Alt alone blocks
  // Up and Down, but Alt with Shift does not.
  struct Row {
    TDateTime from;
    WORD key;
    TShiftState shift;
    int firstWeekDay;
    TDateTime to;
  } rows[] = {
      {EncodeDate(2024, 1, 31), VK_NEXT, {}, 0, EncodeDate(2024, 2, 29)},
      {EncodeDate(2023, 1, 31), VK_NEXT, {}, 0, EncodeDate(2023, 2, 28)},
      {EncodeDate(2024, 3, 31), VK_PRIOR, {}, 0, EncodeDate(2024, 2, 29)},
      {EncodeDate(2024, 1, 15), VK_PRIOR, {}, 0, EncodeDate(2023, 12, 15)},
      {EncodeDate(2024, 5, 15), VK_HOME, {}, 0, EncodeDate(2024, 5, 12)},
      {EncodeDate(2024, 5, 15), VK_HOME, {}, 1, EncodeDate(2024, 5, 13)},
      {EncodeDate(2024, 5, 15), VK_HOME, {ssShift}, 0, EncodeDate(2024, 5, 12)},
      {EncodeDate(2024, 5, 15), VK_END, {}, 0, EncodeDate(2024, 5, 18)},
      {EncodeDate(2024, 5, 15), VK_END, {}, 1, EncodeDate(2024, 5, 19)},
      {EncodeDate(2024, 5, 15), VK_HOME, {ssCtrl}, 0, EncodeDate(2024, 5, 1)},
      {EncodeDate(2024, 2, 15), VK_END, {ssCtrl}, 0, EncodeDate(2024, 2, 29)},
      {EncodeDate(2024, 5, 15), VK_LEFT, {}, 0, EncodeDate(2024, 5, 14)},
      {EncodeDate(2024, 5, 31), VK_RIGHT, {}, 0, EncodeDate(2024, 6, 1)},
      {EncodeDate(2024, 5, 15), VK_UP, {}, 0, EncodeDate(2024, 5, 8)},
      {EncodeDate(2024, 5, 15), VK_DOWN, {}, 0, EncodeDate(2024, 5, 22)},
      {EncodeDate(2024, 5, 15), VK_UP, {ssAlt}, 0, EncodeDate(2024, 5, 15)},
      {EncodeDate(2024, 5, 15), VK_DOWN, {ssAlt}, 0, EncodeDate(2024, 5, 15)},
      {EncodeDate(2024, 5, 15), VK_UP, {ssAlt, ssShift}, 0, EncodeDate(2024, 5, 8)},
      {EncodeDate(2024, 5, 15), 'A', {}, 0, EncodeDate(2024, 5, 15)},
  };
  for (const Row& r : rows) {
    // Comes before the calendar is created: Home on Wednesday 15 May goes to Sunday the 12th with
    // 0, but to Monday the 13th with 1.
    SetFirstWeekDay(r.firstWeekDay);
    TTestCalendar* c = NewCalendar();
    c->SetSelectDate(r.from);
    WORD key = r.key;
    c->KeyDown(key, r.shift);
    EXPECT_EQ(c->SelectDate(), r.to) << r.from << " key " << r.key;
    // Wherever the key leads, the new date must be inside the grid, so the shown month has to
    // follow when needed.
    EXPECT_LE(c->GetFirstVisibleDate(), r.to);
    EXPECT_GE(c->GetLastVisibleDate(), r.to);
    c->Free();
  }
  // Without a selection the keys start from today.
  TTestCalendar* c = NewCalendar();
  c->SetSelectDate(NullDate);
  WORD key = VK_RIGHT;
  c->KeyDown(key, {});
  EXPECT_EQ(c->SelectDate(), Today() + 1);
}

TEST_F(CalendarTest, MetricsFromTheFont) {
  TTestCalendar* c = NewCalendar();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(12);
  // The expected sizes are measured on a separate bitmap with the same font, so they do not rely
  // on the calendar's own canvas.
  TBitmap* measure = Create<TBitmap>();
  measure->SetSize(1, 1);
  measure->Canvas()->Font()->Assign(c->Font());
  TkxCanvas canvas(measure->Canvas());
  const int zeroWidth = canvas.TextWidth("0"), zeroHeight = canvas.TextHeight("0");
  const int wg = canvas.TextHeight("Wg");
  // The basic units come from the width and height of a "0": a column is three digits wide, a side
  // margin two, and a row is a digit's height plus 2.
  const int col = 3 * zeroWidth, side = 2 * zeroWidth, row = zeroHeight + 2;
  const int buttonWidth = std::max(canvas.TextWidth("Today"), canvas.TextWidth("Clear")) + col;
  // The button row is three quarters of the font size (9 at size 12), plus the scaled text height,
  // plus the 6 pixels above the buttons.
  const int region = MulDiv(12, 3, 4) + MulDiv(wg, 20, 13) + 6;
  measure->Free();
  EXPECT_EQ(c->ColWidth(), col);
  EXPECT_EQ(c->SideWidth(), side);
  EXPECT_EQ(c->RowHeight(), row);
  EXPECT_EQ(c->HeaderHeight(), zeroHeight + 5);
  EXPECT_EQ(c->DayNamesHeight(), row + 1);
  EXPECT_EQ(c->ButtonWidth(), buttonWidth);
  EXPECT_EQ(c->ButtonsOffset(), 6);
  // MulDiv rounds to the nearest whole number, so the test has to use it too; a plain integer
  // division could be one pixel lower.
  EXPECT_EQ(c->ButtonHeight(), MulDiv(wg, 20, 13) + 1);
  EXPECT_EQ(c->ButtonsRegionHeight(), region);
  const int w = 2 * side + 7 * col;
  // The header, six weeks and the day names (a row plus 1), and two more single pixels.
  const int withoutButtons = zeroHeight + 5 + 6 * row + row + 1 + 1 + 1;
  EXPECT_EQ(c->Width(), w);
  EXPECT_EQ(c->Height(), withoutButtons + region);
  // Three equal gaps around the two buttons.
  const int gap = (w - 2 * buttonWidth) / 3;
  const int top = c->Height() - region + 6;
  EXPECT_EQ(c->TodayButton()->BoundsRect(),
            TRect(gap, top, gap + buttonWidth + 1, top + c->ButtonHeight()));
  EXPECT_EQ(c->ClearButton()->BoundsRect(),
            TRect(w - buttonWidth - gap, top, w - gap + 1, top + c->ButtonHeight()));
  // The size does not follow a resize request.
  c->SetBounds(0, 0, 600, 500);
  EXPECT_EQ(c->Width(), w);
  EXPECT_EQ(c->Height(), withoutButtons + region);
  // One button is centred; none leaves no button row.
  c->SetDateButtons(TDateButtons{btnToday});
  EXPECT_FALSE(c->ClearButton()->Visible());
  // The width is still w, so the remaining button is centred in the full width and no longer uses
  // the three gaps.
  EXPECT_EQ(c->TodayButton()->Left(), (w - buttonWidth) / 2);
  c->SetDateButtons(TDateButtons{});
  // The whole region goes, including the space around the buttons, not just the buttons' own
  // height.
  EXPECT_EQ(c->Height(), withoutButtons);
  EXPECT_FALSE(c->TodayButton()->Visible());
}

TEST_F(CalendarTest, TodayAndClearButtons) {
  TTestPopupCalendar* c = NewCalendar<TTestPopupCalendar>();
  c->OnHidePopup = TNotifyEvent(&log, &TCalendarLog::Hide);
  // A date other than today, so that the button really changes something.
  c->SetSelectDate(EncodeDate(2020, 2, 2));
  c->TodayButton()->Click();
  EXPECT_EQ(c->SelectDate(), Today());  // the date without the time
  EXPECT_EQ(log.changes, 1);
  EXPECT_EQ(log.hides, 1);
  c->ClearButton()->Click();
  // Clearing counts as a choice like any other: it raises the change event and closes the popup.
  EXPECT_EQ(c->SelectDate(), NullDate);
  EXPECT_EQ(log.changes, 2);
  EXPECT_EQ(log.hides, 2);
}

class CalendarPaintTest : public CalendarTest {
 protected:
  // Counts the pixels of R in the colour.
  static int Count(const DibSurface& S, const TRect& R, TColor Color) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += S.At(x, y) == RGBOf(Color);
    return n;
  }
  // The caption above the header's bottom line.
  static TRect CaptionText(TkxCustomCalendar* C) {
    TRect r = C->CaptionRect();
    // Without this the header line's own pixels could enter the counts, one of which must be
    // exactly 0 while the caption is hot.
    r.Bottom -= 1;
    return r;
  }
};

TEST_F(CalendarPaintTest, TodayNeighboursAndSelection) {
  TTestCalendar* c = NewCalendar();
  c->TodayButton()->LookAndFeel()->SetNativeStyle(false);
  c->ClearButton()->LookAndFeel()->SetNativeStyle(false);
  // With no date selected, today is the cell that gets the highlight fill, which is what the first
  // half checks.
  c->SetSelectDate(NullDate);
  DibSurface s(c->Width(), c->Height());
  c->PaintTo(s.DC(), 0, 0);
  // May 2024 under Sunday first: 28 April in the first cell, today (15 May) in week 2, column 3.
  TRect today = Cell(c, 2, 3);
  // The outline is one pixel wide: the corners have its colour, and one pixel further in the fill
  // begins.
  EXPECT_EQ(s.At(today.Left, today.Top), RGB(128, 0, 0));
  EXPECT_EQ(s.At(today.Right - 1, today.Bottom - 1), RGB(128, 0, 0));
  EXPECT_EQ(s.At(today.Left + 1, today.Top + 1), RGBOf(clHighlight));
  EXPECT_GT(Count(s, today, clHighlightText), 0);
  const TRect april = Cell(c, 0, 0);
  // 28 April belongs to the month before, so its number is gray with no pixel of the normal text
  // colour. The cell below it is 5 May and has the normal one.
  EXPECT_GT(Count(s, april, clGrayText), 0);
  EXPECT_EQ(Count(s, april, clWindowText), 0);
  EXPECT_GT(Count(s, Cell(c, 1, 0), clWindowText), 0);
  EXPECT_EQ(s.At(april.Left, april.Top), RGBOf(c->Color()));
  // A selected day other than today: filled, today keeps only its outline.
  c->SetSelectDate(EncodeDate(2024, 5, 20));
  c->PaintTo(s.DC(), 0, 0);
  // 20 May is 22 days after 28 April, so it is in week 3, column 1. Its corner already shows the
  // fill, as only today has an outline.
  const TRect selected = Cell(c, 3, 1);
  EXPECT_EQ(s.At(selected.Left, selected.Top), RGBOf(clHighlight));
  EXPECT_EQ(s.At(today.Left, today.Top), RGB(128, 0, 0));
  // Painted over the first picture without a fill between, so this also shows that the old
  // highlight is overwritten.
  EXPECT_EQ(s.At(today.Left + 1, today.Top + 1), RGBOf(c->Color()));
  // The caption: hot-track colour only while the pointer is over it.
  EXPECT_EQ(c->HotArea(), 0);
  EXPECT_GT(Count(s, CaptionText(c), clBtnText), 0);
}

TEST_F(CalendarPaintTest, DayNamesOneCharacterEach) {
  TTestCalendar* c = NewCalendar();
  // A full name ("Wed") would reach across most of the column.
  DibSurface s(c->Width(), c->Height());
  c->PaintTo(s.DC(), 0, 0);
  const TRect g = c->GridRect();
  // Ends 2 pixels above the grid, so that the strip holds the letters and not what is drawn
  // between them and the days.
  const TRect names(g.Left, c->DaysRect().Top, g.Right, g.Top - 2);
  EXPECT_GT(Count(s, names, clBtnText), 0);
  TkxCanvas* canvas = c->GetPaintCanvas();
  canvas->SetFont(c->Font());
  // "W" serves as the widest letter, so the limit holds for the other initials too.
  const int widest = canvas->TextWidth("W");
  for (int k = 0; k < 7; ++k) {
    // The letter's pixels span at most one wide letter, right-aligned 3 pixels in.
    const int left = g.Left + k * c->ColWidth(), right = left + c->ColWidth();
    // Both start outside the column on the opposite side, so the first matching pixel sets the two
    // of them.
    int minX = right, maxX = left - 1;
    for (int y = names.Top; y < names.Bottom - 1; ++y)
      for (int x = left; x < right; ++x)
        if (s.At(x, y) == RGBOf(clBtnText)) minX = std::min(minX, x), maxX = std::max(maxX, x);
    // The right edge is exclusive: in a column from 0 to 30 the pixels 27, 28 and 29 stay empty,
    // so the letter ends at 26 at the latest, which is right - 4.
    EXPECT_LE(maxX, right - 4) << k;
    EXPECT_GE(minX, right - 4 - widest) << k;
  }
}

TEST_F(CalendarPaintTest, HotCaptionWhileThePointerIsOverIt) {
  TTestCalendar* c = NewCalendar();
  auto tracked = [c] {
    // The timers of all tracked controls are in one list, so the search is for the one that
    // belongs to this calendar.
    for (TMouseTrackingTimer* t : MouseTrackingTimerList())
      if (t->Control() == c) return true;
    return false;
  };
  const TPoint caption = Centre(c->CaptionRect());
  // The real pointer goes along with the message, so that a check of its position agrees with the
  // point sent.
  MoveCursorTo(c, caption);
  Send(c, WM_MOUSEMOVE, caption);
  EXPECT_EQ(c->HotArea(), 1);
  EXPECT_TRUE(tracked());
  DibSurface s(c->Width(), c->Height());
  c->PaintTo(s.DC(), 0, 0);
  // Where the system uses one colour for both states, the counts could not tell them apart, so
  // they are left out.
  if (GetHotTrackTextColor() != clBtnText) {
    EXPECT_GT(Count(s, CaptionText(c), GetHotTrackTextColor()), 0);
    EXPECT_EQ(Count(s, CaptionText(c), clBtnText), 0);
  }
  MoveCursorTo(c, Centre(c->GridRect()));
  Send(c, WM_MOUSEMOVE, Centre(c->GridRect()));
  EXPECT_EQ(c->HotArea(), 0);
  MoveCursorTo(c, caption);
  Send(c, WM_MOUSEMOVE, caption);
  // Mouse tracking reports the pointer gone.
  SetCursorPos(0, 0);
  // Called directly, so the test does not wait for the tracking timer to notice that the pointer
  // has gone. The timer must also be off the list afterwards.
  c->MouseLeave();
  EXPECT_EQ(c->HotArea(), 0);
  EXPECT_FALSE(tracked());
}

TEST_F(CalendarTest, RectanglesFlatAndRaised) {
  TTestCalendar* c = NewCalendar();
  const int col = c->ColWidth(), header = c->HeaderHeight(), w = c->CalendarWidth();
  // The arrows are 2 pixels narrower than a column, and the caption fills the space between them.
  // With col = 30 and w = 240 they cover 0 to 28 and 212 to 240, and the caption 28 to 212.
  EXPECT_EQ(c->ArrowRect(0), TRect(0, 0, col - 2, header - 1));
  EXPECT_EQ(c->ArrowRect(1), TRect(w - col + 2, 0, w, header - 1));
  EXPECT_EQ(c->CaptionRect(), TRect(col - 2, 0, w - col + 2, header));
  EXPECT_EQ(c->HeaderRect(), TRect(0, 0, w, header));
  EXPECT_EQ(c->DaysRect(),
            TRect(0, header + 1, w, header + 1 + c->DayNamesHeight() + 6 * c->RowHeight() + 1));
  c->SetFlat(false);
  // The raised border moves the arrows in by one pixel from the sides and the top. The bottom edge
  // stays where it was, so they become one pixel lower in height.
  EXPECT_EQ(c->ArrowRect(0), TRect(1, 1, col - 1, header - 1));
  EXPECT_EQ(c->ArrowRect(1), TRect(w - 1 - col + 2, 1, w - 1, header - 1));
}

TEST(CalendarDayLetter, ByCharacterSet) {
  // The Chinese and Arabic sets take the last character of the name and the others the first.
  // Chinese day names begin alike and differ at the end, so their first character would not tell
  // the days apart. An empty name gives an empty letter.
  struct Row {
    const char* name;
    UINT charset;
    const char* letter;
  } rows[] = {
      {"Wed", ANSI_CHARSET, "W"},        {"Wed", GB2312_CHARSET, "d"},
      {"Wed", CHINESEBIG5_CHARSET, "d"}, {"Wed", ARABIC_CHARSET, "d"},
      {"Wed", SHIFTJIS_CHARSET, "W"},    {"Wed", RUSSIAN_CHARSET, "W"},
      {"", GB2312_CHARSET, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(CalendarDayLetter(r.name, r.charset), r.letter) << r.charset;
  // The default set is the system's, which is none of the three here.
  CHARSETINFO info{};
  // With this flag the function takes the code page number itself in place of a pointer, hence the
  // cast of a plain number.
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(GetACP())),
                                   &info, TCI_SRCCODEPAGE));
  EXPECT_EQ(CalendarDayLetter("Wed", DEFAULT_CHARSET), CalendarDayLetter("Wed", info.ciCharset));
}

}  // namespace calendar_tests
