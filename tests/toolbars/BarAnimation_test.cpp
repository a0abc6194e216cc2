#include "BarAnimation.h"

#include <atomic>

#include "BarFixture.h"

namespace {

constexpr COLORREF kTop = RGB(255, 0, 0), kBottom = RGB(0, 0, 255);

// A popup whose image is red above and blue below, and which takes the
// animation's steps as the family's popups do. It stays on top, so that the
// windows of test programs running beside this one never cover what it shows.
class TPopup {
 public:
  TPopup(int X, int Y)
      : window(
            X, Y, 100, 80, nullptr,
            [this](HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
              return Handle(Wnd, Msg, WParam, LParam, Result);
            },
            WS_EX_TOPMOST) {}

  bool Handle(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
    switch (Msg) {
      case WM_BAR_ANIMATIONSTEP:
        ++steps;
        PopupAnimationStep(LParam);
        return true;
      case WM_BAR_ANIMATIONENDED:
        ++ended;
        return true;
      case WM_ERASEBKGND:
        Result = 1;
        return true;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(Wnd, &ps);
        EndPaint(Wnd, &ps);
        return true;
      }
      case WM_PRINTCLIENT: {
        HDC dc = reinterpret_cast<HDC>(WParam);
        HBRUSH top = CreateSolidBrush(kTop), bottom = CreateSolidBrush(kBottom);
        RECT r{0, 0, 100, 40};
        FillRect(dc, &r, top);
        r = RECT{0, 40, 100, 80};
        FillRect(dc, &r, bottom);
        DeleteObject(top);
        DeleteObject(bottom);
        return true;
      }
    }
    (void)LParam;
    return false;
  }

  // The box of the window region; false when the window has none.
  bool Region(RECT& Box) const {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    bool has = GetWindowRgn(window.wnd, rgn) != ERROR;
    GetRgnBox(rgn, &Box);
    DeleteObject(rgn);
    return has;
  }
  bool Layered() const { return GetWindowLongPtrA(window.wnd, GWL_EXSTYLE) & WS_EX_LAYERED; }
  COLORREF Shown(int X, int Y) const {
    HDC dc = GetWindowDC(window.wnd);
    COLORREF c = GetPixel(dc, X, Y);
    ReleaseDC(window.wnd, dc);
    return c;
  }

  TTestWindow window;
  int steps = 0;
  int ended = 0;
};

// The mouse as the animation sees it: the real cursor is shared with the
// test programs running beside this one.
std::atomic<LONG> cursorX{-5000}, cursorY{-5000};
BOOL WINAPI FakeAnimationCursorPos(LPPOINT Point) {
  Point->x = cursorX;
  Point->y = cursorY;
  return TRUE;
}
void MoveCursor(LONG X, LONG Y) {
  cursorY = Y;
  cursorX = X;
}

FARPROC NoLayeredWindows(const char* Name) {
  if (std::string(Name) == "UpdateLayeredWindow") return nullptr;
  return GetProcAddress(GetModuleHandleA("user32.dll"), Name);
}

class BarAnimationTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    MoveCursor(-5000, -5000);
    TBarSystemQueries queries = DefaultBarSystemQueries();
    queries.GetCursorPos = FakeAnimationCursorPos;
    SetBarSystemQueries(queries);
  }
  void TearDown() override {
    EndPopupAnimation();
    BarTest::TearDown();
  }
};

TEST(BarAnimationLevel, TargetsAreMultiplesOf16UntilTheEnd) {
  struct Case {
    int elapsed, time;
    bool goOn;
    int target;
  } cases[] = {
      {0, 160, true, 0},     {5, 160, true, 0},     {10, 160, true, 16},   {21, 160, true, 32},
      {150, 160, true, 224}, {152, 160, true, 240}, {159, 160, true, 240}, {160, 160, false, -1},
      {500, 160, false, -1}, {-5, 160, false, -1},  {10, 0, false, -1},    {1000, 2000, true, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.elapsed << " of " << c.time);
    int target = -1;
    EXPECT_EQ(AnimationTarget(c.elapsed, c.time, target), c.goOn);
    if (c.goOn) {
      EXPECT_EQ(target, c.target);
    }
  }
}

TEST_F(BarAnimationTest, SlideRunsToTheEndAndShowsTheWholeImage) {
  TPopup popup(300, 200);
  BeginPopupAnimation(popup.window.wnd, 400, false, adDownward);
  EXPECT_EQ(AnimatedWindow(), popup.window.wnd);
  EXPECT_TRUE(IsWindowVisible(popup.window.wnd));
  RECT box;
  ASSERT_TRUE(popup.Region(box));
  EXPECT_TRUE(IsRectEmpty(&box));
  ASSERT_TRUE(PumpUntil([&] { return popup.ended > 0; }));
  EXPECT_GT(popup.steps, 1);
  EXPECT_EQ(AnimatedWindow(), nullptr);
  EXPECT_FALSE(popup.Region(box));
  EXPECT_EQ(popup.Shown(10, 10), kTop);
  EXPECT_EQ(popup.Shown(90, 70), kBottom);
}

TEST_F(BarAnimationTest, EndRemovesTheRegionOrTheLayeredStyle) {
  for (bool fade : {false, true}) {
    SCOPED_TRACE(fade ? "fade" : "slide");
    TPopup popup(300, 200);
    BeginPopupAnimation(popup.window.wnd, 1000000, fade, adUpward | adRightward);
    RECT box;
    EXPECT_EQ(popup.Layered(), fade);
    EXPECT_EQ(popup.Region(box), !fade);
    EndPopupAnimation(GetDesktopWindow());  // another window: nothing happens
    EXPECT_EQ(AnimatedWindow(), popup.window.wnd);
    EndPopupAnimation(popup.window.wnd);
    EXPECT_EQ(AnimatedWindow(), nullptr);
    EXPECT_FALSE(popup.Layered());
    EXPECT_FALSE(popup.Region(box));
    EXPECT_EQ(popup.Shown(10, 10), kTop);
    EXPECT_EQ(popup.Shown(90, 70), kBottom);
    ASSERT_TRUE(PumpUntil([&] { return popup.ended == 1; }));
    Pump(30);
    EXPECT_EQ(popup.ended, 1);
  }
}

TEST_F(BarAnimationTest, WithoutLayeredWindowsAFadeSlides) {
  TBarSystemQueries queries = BarSystemQueries();
  queries.GetUser32Proc = NoLayeredWindows;
  SetBarSystemQueries(queries);
  TPopup popup(300, 200);
  BeginPopupAnimation(popup.window.wnd, 1000000, true, adDownward);
  RECT box;
  EXPECT_FALSE(popup.Layered());
  EXPECT_TRUE(popup.Region(box));
}

TEST_F(BarAnimationTest, AStepOfAnEarlierAnimationChangesNothing) {
  TPopup popup(300, 200);
  BeginPopupAnimation(popup.window.wnd, 200, false, adDownward);
  EndPopupAnimation();
  LPARAM earlier = PopupAnimationSequence();
  // Ten seconds: long enough that the animation is still running when its
  // step is taken, however slowly this thread gets there.
  BeginPopupAnimation(popup.window.wnd, 10000, false, adDownward);
  EXPECT_EQ(PopupAnimationSequence(), earlier + 1);
  // Let the worker get ahead without handling its messages.
  for (DWORD waited = 0; PopupAnimationLevel() < 16 && waited < 30000; waited += 5) Sleep(5);
  ASSERT_GE(PopupAnimationLevel(), 16);
  RECT box;
  PopupAnimationStep(earlier);
  ASSERT_TRUE(popup.Region(box));
  EXPECT_TRUE(IsRectEmpty(&box));
  PopupAnimationStep(earlier + 1);
  ASSERT_TRUE(popup.Region(box));
  EXPECT_FALSE(IsRectEmpty(&box));
  // Sliding down: the bottom of the image shows first, at the window's top.
  EXPECT_EQ(box.top, 0);
  EXPECT_LT(box.bottom, 80);
  EXPECT_EQ(popup.Shown(10, 1), kBottom);
}

TEST_F(BarAnimationTest, CursorInTheClientAreaEndsTheAnimationAtOnce) {
  TPopup popup(300, 200);
  // Eight seconds: the worker looks at the cursor before each step, every
  // 16/255 of it.
  BeginPopupAnimation(popup.window.wnd, 8000, false, adDownward);
  MoveCursor(350, 20);  // above the window: the animation goes on
  // By the second step the worker has looked at the moved cursor.
  ASSERT_TRUE(PumpUntil([&] { return PopupAnimationLevel() >= 32; }));
  EXPECT_EQ(popup.ended, 0);
  const int level = PopupAnimationLevel();
  MoveCursor(350, 240);
  ASSERT_TRUE(PumpUntil([&] { return popup.ended > 0; }));
  // It ended where the cursor came, at most a step or two later (a step may
  // be under way), not when its time was up.
  EXPECT_LE(PopupAnimationLevel(), level + 32);
  EXPECT_EQ(AnimatedWindow(), nullptr);
  RECT box;
  EXPECT_FALSE(popup.Region(box));
}

TEST_F(BarAnimationTest, ANewAnimationFinishesTheRunningOne) {
  TPopup first(300, 200), second(500, 200);
  BeginPopupAnimation(first.window.wnd, 1000000, false, adDownward);
  BeginPopupAnimation(second.window.wnd, 1000000, false, adUpward);
  EXPECT_EQ(AnimatedWindow(), second.window.wnd);
  BeginPopupAnimation(nullptr, 1000, false, adDownward);
  EXPECT_EQ(AnimatedWindow(), nullptr);
  EXPECT_EQ(second.ended, 1);
  RECT box;
  EXPECT_FALSE(second.Region(box));
  EXPECT_FALSE(first.Region(box));
  ASSERT_TRUE(PumpUntil([&] { return first.ended == 1; }));
}

TEST_F(BarAnimationTest, ShutdownFinishesTheAnimation) {
  TPopup popup(300, 200);
  BeginPopupAnimation(popup.window.wnd, 1000000, false, adDownward);
  ToolbarsUnit.Finalize();
  RECT box;
  EXPECT_FALSE(popup.Region(box));
  EXPECT_THROW(BeginPopupAnimation(popup.window.wnd, 100, false, adDownward), EInvalidOperation);
  ToolbarsUnit.Initialize();
  EXPECT_EQ(AnimatedWindow(), nullptr);
}

}  // namespace
