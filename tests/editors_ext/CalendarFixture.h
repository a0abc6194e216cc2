// A shown calendar with "today" and the first weekday fixed, and helpers to
// read its grid.
#pragma once

#include <windows.h>

#include <memory>

#include "../framework/FormsFixture.h"
#include "DateUtils.h"
#include "ExtTestEnvironment.h"
#include "FormatSettings.h"
#include "kxCalendar.h"
#include "kxDateUtils.h"
#include "kxFormatController.h"

namespace calendar_fixture {

// Opens the protected handlers to the tests.
template <class Base>
class TOpen : public Base {
 public:
  using Base::Base;
  using Base::KeyDown;
};
using TTestCalendar = TOpen<TkxCustomCalendar>;
using TTestPopupCalendar = TOpen<TkxPopupCalendar>;

class TCalendarLog : public TObject {
  KL_CLASS(TCalendarLog, TObject)
 public:
  void Changed(TObject*) { ++changes; }
  void Hide(TObject*) { ++hides; }
  int changes = 0;
  int hides = 0;
};

class CalendarTest : public FormControlsTest {
 protected:
  // Today is Wednesday 15 May 2024, 10:30.
  static TDateTime Today() { return EncodeDate(2024, 5, 15); }

  void SetUp() override {
    FormControlsTest::SetUp();
    // Keeps the real pointer in the screen corner, so that a calendar does not start with a hot
    // area under it.
    SetCursorPos(0, 0);
    SetFirstWeekDay(0);
  }
  void TearDown() override {
    FormControlsTest::TearDown();
    // The override has to go first: the controller rereads the settings in the next call, and
    // would otherwise carry this test's weekday into the next test.
    settings_.reset();
    GetFormatController()->UpdateFormats();
  }
  // 0 Sunday .. 6 Saturday, as the format controller counts.
  void SetFirstWeekDay(int ADay) {
    TFormatSettings fs;
    // The setting counts from Monday as 0, so Sunday 0 becomes 6, Monday 1 becomes 0 and Saturday
    // 6 becomes 5.
    fs.FirstDayOfWeek = (ADay + 6) % 7;
    // Ends the old override before the new one is built; a plain assignment would build the new
    // one first and let the two overlap.
    settings_.reset();
    settings_ = std::make_unique<TScopedFormatSettings>(fs);
    GetFormatController()->UpdateFormats();
  }
  template <class T = TTestCalendar>
  T* NewCalendar() {
    T* c = Create<T>(form);
    c->SetParent(form);
    c->SetLeft(10);
    c->SetTop(10);
    ShowOnTop(form);
    c->HandleNeeded();
    // Attached last, so nothing that happens during the set-up is counted.
    c->OnDateTimeChanged = TNotifyEvent(&log, &TCalendarLog::Changed);
    return c;
  }
  static TPoint Centre(const TRect& R) {
    return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  // The cell of week row W and column K.
  static TRect Cell(TkxCustomCalendar* C, int W, int K) {
    // W and K count from 0, and the grid starts below the day names.
    const TRect g = C->GridRect();
    return TRect(g.Left + K * C->ColWidth(), g.Top + W * C->RowHeight(),
                 g.Left + (K + 1) * C->ColWidth(), g.Top + (W + 1) * C->RowHeight());
  }
  static void Send(TWinControl* C, UINT Msg, const TPoint& P, WPARAM Keys = 0) {
    SendMessageA(C->Handle(), Msg, Keys, MAKELPARAM(P.X, P.Y));
  }
  static void MoveCursorTo(TControl* C, const TPoint& P) {
    // Moves the real pointer, which Send() does not. Handlers that get no coordinates, such as a
    // timer tick, look there.
    const TPoint s = C->ClientToScreen(P);
    SetCursorPos(s.X, s.Y);
  }

  // The time of day is there on purpose: a date taken from the clock without dropping it would not
  // equal Today().
  TScopedClock clock_{[] { return EncodeDate(2024, 5, 15) + EncodeTime(10, 30, 0, 0); }};
  std::unique_ptr<TScopedFormatSettings> settings_;
  TCalendarLog log;
};

}  // namespace calendar_fixture
