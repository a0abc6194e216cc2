/*
 * Checks that thread hooks are installed on demand, shared between registrations and removed with
 * the last one. The hook procedures are plain functions, so they record into the file-level
 * vectors, which the fixture clears before each test. A test registers procedures, provokes
 * messages through a real window and compares the records. Registrations are counted, so a test
 * removes a procedure as often as it added it; the shutdown test instead lets finalization drop
 * them.
 */
#include "BarHooks.h"

#include <algorithm>

#include "BarFixture.h"

namespace {

struct TCall {
  // Tells who recorded the call: 1 is First, 2 is Second, 3 is Failing.
  int proc;
  THookPoint code;
  HWND wnd;
  WPARAM wParam;
  // Kept as a raw value. Where it is a pointer, the structure behind it may be gone once the hook
  // returns, so tests must not read through it later.
  LPARAM lParam;
  bool operator==(const TCall& o) const {
    return proc == o.proc && code == o.code && wnd == o.wnd && wParam == o.wParam &&
           lParam == o.lParam;
  }
};
// All procedures append to this one list, so it also shows the order in which they ran.
std::vector<TCall> calls;
// The messages the first procedure saw being fetched: whether removed, the
// message and its parameters.
struct TFetched {
  WPARAM removed;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const TFetched&) const = default;
};
std::vector<TFetched> fetched;

void First(THookPoint Code, HWND Wnd, WPARAM WParam, LPARAM LParam) {
  calls.push_back({1, Code, Wnd, WParam, LParam});
  if (Code == hpMessageFetched) {
    // The MSG is valid only during the call, so its fields are copied here.
    const auto* msg = reinterpret_cast<const MSG*>(LParam);
    fetched.push_back({WParam, msg->message, msg->wParam, msg->lParam});
  }
}
void Second(THookPoint Code, HWND Wnd, WPARAM WParam, LPARAM LParam) {
  calls.push_back({2, Code, Wnd, WParam, LParam});
}
void Failing(THookPoint Code, HWND Wnd, WPARAM WParam, LPARAM LParam) {
  // Recorded before the throw, so the test can see that the procedure was reached.
  calls.push_back({3, Code, Wnd, WParam, LParam});
  throw Exception("hook failed");
}

class BarHooksTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    calls.clear();
    fetched.clear();
  }
  // The calls of one point, in order.
  static std::vector<TCall> CallsOf(THookPoint Code) {
    std::vector<TCall> found;
    for (const TCall& c : calls)
      if (c.code == Code) found.push_back(c);
    return found;
  }
};

TEST_F(BarHooksTest, OneHookForTwoRegistrationsUntilBothAreGone) {
  AddHookHandler(First, {hpMessageFetched});
  // The handle serves as identity: the second registration must reuse this hook, and the first
  // removal must leave it in place.
  HHOOK hook = ThreadHookHandle(htGetMessage);
  ASSERT_NE(hook, nullptr);
  AddHookHandler(First, {hpMessageFetched});
  EXPECT_EQ(ThreadHookHandle(htGetMessage), hook);
  EXPECT_EQ(ThreadHookHandle(htCbt), nullptr);
  EXPECT_EQ(ThreadHookHandle(htCallWndProc), nullptr);
  RemoveHookHandler(First);
  EXPECT_EQ(ThreadHookHandle(htGetMessage), hook);
  TTestWindow w(0, 0, 10, 10);
  PostMessageA(w.wnd, WM_USER + 3, 1, 2);
  Pump();
  EXPECT_FALSE(CallsOf(hpMessageFetched).empty());
  RemoveHookHandler(First);
  EXPECT_EQ(ThreadHookHandle(htGetMessage), nullptr);
  calls.clear();
  PostMessageA(w.wnd, WM_USER + 3, 1, 2);
  Pump();
  EXPECT_TRUE(calls.empty());
  RemoveHookHandler(First);  // no longer registered: nothing happens
}

TEST_F(BarHooksTest, ASecondRegistrationKeepsTheFirstPoints) {
  AddHookHandler(First, {hpWindowDestroy});
  AddHookHandler(First, {hpMessageFetched});
  // The message hook went in for the second call, but First wants only destruction.
  EXPECT_NE(ThreadHookHandle(htGetMessage), nullptr);
  TTestWindow w(0, 0, 10, 10);
  PostMessageA(w.wnd, WM_USER + 3, 1, 2);
  Pump();
  EXPECT_TRUE(CallsOf(hpMessageFetched).empty());
  // The second call added no point but still counted, so two removals are needed.
  RemoveHookHandler(First);
  RemoveHookHandler(First);
  EXPECT_EQ(ThreadHookHandle(htCbt), nullptr);
}

TEST_F(BarHooksTest, EachPointSeesItsMessage) {
  AddHookHandler(First, {hpMessageFetched, hpWindowDestroy, hpAppActivation, hpPositionChanged});
  AddHookHandler(Second, {hpAppActivation});
  TTestWindow w(0, 0, 10, 10);
  PostMessageA(w.wnd, WM_USER + 7, 1234, 5678);
  Pump();
  // Pumping may fetch other messages too, so the posted one is searched for instead of comparing
  // the whole list.
  EXPECT_NE(std::find(fetched.begin(), fetched.end(), TFetched{PM_REMOVE, WM_USER + 7, 1234, 5678}),
            fetched.end());

  calls.clear();
  // A sent message goes straight to the window procedure without being fetched from the queue.
  // Both procedures get it in registration order, with TRUE arriving as 1.
  SendMessageA(w.wnd, WM_ACTIVATEAPP, TRUE, 42);
  EXPECT_EQ(CallsOf(hpAppActivation), (std::vector<TCall>{{1, hpAppActivation, w.wnd, 1, 42},
                                                          {2, hpAppActivation, w.wnd, 1, 42}}));

  calls.clear();
  SetWindowPos(w.wnd, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  auto moved = CallsOf(hpPositionChanged);
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved[0].wnd, w.wnd);
  // Only the pointer is tested, since the WINDOWPOS it referred to belonged to the finished call.
  EXPECT_EQ(reinterpret_cast<WINDOWPOS*>(moved[0].lParam) != nullptr, true);

  calls.clear();
  // Saved first so that the comparison does not depend on what w.wnd holds after destruction.
  HWND destroyed = w.wnd;
  DestroyWindow(w.wnd);
  EXPECT_EQ(CallsOf(hpWindowDestroy), (std::vector<TCall>{{1, hpWindowDestroy, destroyed, 0, 0}}));
  RemoveHookHandler(First);
  RemoveHookHandler(Second);
  EXPECT_EQ(ThreadHookHandle(htCallWndProc), nullptr);
  EXPECT_EQ(ThreadHookHandle(htCbt), nullptr);
  EXPECT_EQ(ThreadHookHandle(htGetMessage), nullptr);
}

TEST_F(BarHooksTest, AFailingProcedureIsSwallowedAndTheNextRuns) {
  AddHookHandler(Failing, {hpAppActivation});
  AddHookHandler(Second, {hpAppActivation});
  TTestWindow w(0, 0, 10, 10);
  SendMessageA(w.wnd, WM_ACTIVATEAPP, FALSE, 0);
  auto seen = CallsOf(hpAppActivation);
  // The exception neither stops the second procedure nor reaches the sender, and the fixture's
  // error list stays empty.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].proc, 3);
  EXPECT_EQ(seen[1].proc, 2);
  EXPECT_TRUE(errors.messages.empty());
  RemoveHookHandler(Failing);
  RemoveHookHandler(Second);
}

TEST_F(BarHooksTest, CountOnlyRegistrationInstallsNothing) {
  // The third argument registers the procedure without installing the hook its point needs.
  AddHookHandler(First, {hpAppActivation}, true);
  EXPECT_EQ(ThreadHookHandle(htCallWndProc), nullptr);
  TTestWindow w(0, 0, 10, 10);
  SendMessageA(w.wnd, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(calls.empty());
  AddHookHandler(Second, {hpAppActivation});
  EXPECT_NE(ThreadHookHandle(htCallWndProc), nullptr);
  SendMessageA(w.wnd, WM_ACTIVATEAPP, TRUE, 0);
  // The hook installed for Second serves First as well, so a single message yields two records.
  EXPECT_EQ(calls.size(), 2u);
  RemoveHookHandler(First);
  RemoveHookHandler(Second);
  EXPECT_EQ(ThreadHookHandle(htCallWndProc), nullptr);
}

TEST_F(BarHooksTest, ShutdownUnhooksEverything) {
  AddHookHandler(First, {hpWindowDestroy, hpMessageFetched});
  ASSERT_NE(ThreadHookHandle(htCbt), nullptr);
  // Finalizing replaces the matching removals: both hooks go although First is still registered.
  ToolbarsUnit.Finalize();
  calls.clear();
  EXPECT_EQ(ThreadHookHandle(htCbt), nullptr);
  EXPECT_EQ(ThreadHookHandle(htGetMessage), nullptr);
  EXPECT_THROW(AddHookHandler(First, {hpWindowDestroy}), EInvalidOperation);
  { TTestWindow w(0, 0, 10, 10); }
  EXPECT_TRUE(calls.empty());
  // Registration throws while the unit is finalized, so it is initialized again for the tests that
  // follow.
  ToolbarsUnit.Initialize();
}

}  // namespace
