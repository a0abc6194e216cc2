// Timers and method-bound windows: a timer may stop or free itself inside its
// own event; a method-bound window gets no message after it is deallocated.
#include "ExtCtrls.h"
#include "FormsFixture.h"

namespace {

class Timers : public FormsTest {};

class TTicks : public TObject {
 public:
  void Count(TObject*) { ++ticks; }
  // Runs while the timer is still delivering this event, so the timer's own code has to cope with
  // being gone when the handler returns. Nothing here may touch t after Free.
  void FreeIt(TObject* Sender) {
    ++ticks;
    auto* t = static_cast<TTimer*>(Sender);
    t->SetEnabled(false);
    t->Free();
  }
  void Fail(TObject*) {
    // Counted before the throw, so the test can see that a second tick came after the first
    // failure.
    ++ticks;
    throw Exception("tick failed");
  }
  int ticks = 0;
};

// A timer whose Timer override frees the timer and returns into the base.
class TSelfFreeing : public TTimer {
  KL_CLASS(TSelfFreeing, TTimer)
 public:
  using TTimer::TTimer;
  // Points to a counter outside the timer, so the count can still be read once the timer is freed.
  int* fired = nullptr;

 protected:
  void Timer() override {
    ++*fired;
    TTimer::Timer();
    // Must stay last, because no member may be used after it.
    Free();
  }
};

TEST_F(Timers, TicksWhileEnabled) {
  TTicks t;
  Owned<TTimer> timer(Create<TTimer>(nullptr));
  timer->SetInterval(10);
  timer->OnTimer = TNotifyEvent(&t, &TTicks::Count);
  ASSERT_TRUE(PumpUntil([&] { return t.ticks >= 3; }));
  timer->SetEnabled(false);
  int ticks = t.ticks;
  // Sixty milliseconds is six intervals of 10, enough for a timer that is still running to show
  // itself.
  Pump(60);
  EXPECT_EQ(t.ticks, ticks);
  timer->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return t.ticks > ticks; }));
  // An interval of 0 silences the timer although it was enabled just before.
  timer->SetInterval(0);
  ticks = t.ticks;
  Pump(60);
  EXPECT_EQ(t.ticks, ticks);
}

TEST_F(Timers, ATimerMayStopAndFreeItselfInItsOwnEvent) {
  TTicks t;
  auto* timer = Create<TTimer>(nullptr);
  TLiveToken alive(timer);
  timer->SetInterval(5);
  timer->OnTimer = TNotifyEvent(&t, &TTicks::FreeIt);
  ASSERT_TRUE(PumpUntil([&] { return !alive; }));
  Pump(60);
  // The count stays at 1 after another 60 ms, so no late tick reached the freed timer.
  EXPECT_EQ(t.ticks, 1);

  int fired = 0;
  auto* self = Create<TSelfFreeing>(nullptr);
  TLiveToken selfAlive(self);
  self->fired = &fired;
  self->SetInterval(5);
  ASSERT_TRUE(PumpUntil([&] { return !selfAlive; }));
  Pump(60);
  EXPECT_EQ(fired, 1);
}

TEST_F(Timers, AFailingEventIsReportedAndTheTimerGoesOn) {
  TTicks t;
  Owned<TTimer> timer(Create<TTimer>(nullptr));
  timer->SetInterval(5);
  timer->OnTimer = TNotifyEvent(&t, &TTicks::Fail);
  ASSERT_TRUE(PumpUntil([&] { return t.ticks >= 2; }));
  timer->SetEnabled(false);
  ASSERT_GE(errors.messages.size(), 2u);
  EXPECT_EQ(errors.messages[0], "tick failed");
}

class TMessageSink : public TObject {
 public:
  void Proc(TMessage& Message) {
    if (Message.Msg == WM_APP + 5) {
      got.push_back(Message.WParam);
      Message.Result = 99;
    } else {
      Message.Result = DefWindowProcA(wnd, Message.Msg, Message.WParam, Message.LParam);
    }
  }
  HWND wnd = nullptr;
  std::vector<WPARAM> got;
};

TEST_F(Timers, MethodBoundWindowGetsNothingAfterDeallocation) {
  TMessageSink sink;
  sink.wnd = AllocateHWnd(TWndMethod(&sink, &TMessageSink::Proc));
  ASSERT_TRUE(IsWindow(sink.wnd));
  EXPECT_EQ(SendMessageA(sink.wnd, WM_APP + 5, 1, 0), 99);
  PostMessageA(sink.wnd, WM_APP + 5, 2, 0);
  Pump();
  // Posted but not pumped before the window goes, so value 3 must never reach Proc and got ends as
  // 1, 2.
  PostMessageA(sink.wnd, WM_APP + 5, 3, 0);
  DeallocateHWnd(sink.wnd);
  Pump(20);
  EXPECT_FALSE(IsWindow(sink.wnd));
  EXPECT_EQ(sink.got, (std::vector<WPARAM>{1, 2}));
}

}  // namespace
