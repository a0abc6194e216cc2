// Drag and sizing loop tests: a screen and work area of 800 x 600, a mouse
// whose position the test sets, docks on a form whose client area starts at
// (100, 100), toolbars of 23 x 22 buttons, and a script of messages posted
// before a loop starts: mouse moves, keys, checks run while the loop runs,
// each script ending with a release or Escape.
#pragma once

#include <deque>
#include <functional>

#include "BarDock.h"
#include "BarDragLoop.h"
#include "BarPopupFixture.h"
#include "BarToolbar.h"

struct TDragFakeSystem {
  POINT cursor{0, 0};
  std::deque<std::function<void()>> steps;
  bool timedOut = false;
};

inline TDragFakeSystem& DragFake() {
  static TDragFakeSystem fake;
  return fake;
}

inline BOOL WINAPI DragFakeCursorPos(LPPOINT Point) {
  *Point = DragFake().cursor;
  return TRUE;
}

inline DWORD WINAPI DragFakeMessagePos() {
  const POINT p = DragFake().cursor;
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

inline BOOL WINAPI DragFakeParameters(UINT Action, UINT Param, PVOID Value, UINT WinIni) {
  if (Action == SPI_GETWORKAREA) {
    *static_cast<RECT*>(Value) = RECT{0, 0, 800, 600};
    return TRUE;
  }
  return PopupFakeParameters(Action, Param, Value, WinIni);
}

// No loop outlives its test: the capture goes after a while.
inline void CALLBACK DragWatchdog(HWND, UINT, UINT_PTR, DWORD) {
  DragFake().timedOut = true;
  ReleaseCapture();
}

class BarDragTest : public BarPopupTest {
 protected:
  void SetUp() override {
    BarPopupTest::SetUp();
    DragFake() = TDragFakeSystem{};
    TBarSystemQueries queries = BarSystemQueries();
    queries.GetCursorPos = DragFakeCursorPos;
    queries.GetMessagePos = DragFakeMessagePos;
    queries.SystemParametersInfo = DragFakeParameters;
    SetBarSystemQueries(queries);
    probe = std::make_unique<TTestWindow>(0, 0, 10, 10, nullptr,
                                          [](HWND, UINT Msg, WPARAM, LPARAM, LRESULT& Result) {
                                            if (Msg != WM_APP) return false;
                                            if (!DragFake().steps.empty()) {
                                              auto step = std::move(DragFake().steps.front());
                                              DragFake().steps.pop_front();
                                              step();
                                            }
                                            Result = 0;
                                            return true;
                                          });
    form->SetBounds(0, 0, 500, 400);
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    PlaceClientAt(form, 100, 100);
    ShowOnTop(form);
  }
  void TearDown() override {
    DrainQueue();
    probe.reset();
    BarPopupTest::TearDown();
  }

  TBarDock* Dock(TBarDockPosition Position, TWinControl* Parent = nullptr) {
    auto* dock = Create<TBarDock>(form);
    dock->SetPosition(Position);
    dock->SetParent(Parent ? Parent : form);
    return dock;
  }
  // A toolbar of Buttons 23 x 22 buttons in Dock's Row at Pos.
  TBarToolbar* Toolbar(const char* Name, TBarDock* Dock, int Row, int Pos, int Buttons) {
    auto* tb = Create<TBarToolbar>(form);
    tb->SetName(Name);
    for (int i = 0; i < Buttons; ++i) {
      auto* item = Make<TFixedItem>(AnsiString(Name) + std::to_string(i).c_str());
      item->width = 23;
      item->height = 22;
      tb->Items()->Add(item);
    }
    tb->SetDockRow(Row);
    tb->SetDockPos(Pos);
    if (Dock) tb->SetParent(Dock);
    return tb;
  }

  // --- the script: everything is posted before the loop starts

  // Runs Step while the loop runs, in the order of the script.
  void Probe(std::function<void()> Step) {
    DragFake().steps.push_back(std::move(Step));
    PostMessageA(probe->wnd, WM_APP, 0, 0);
  }
  // The mouse goes to the screen point (X, Y).
  void MoveTo(HWND Wnd, int X, int Y) {
    Probe([X, Y] { DragFake().cursor = POINT{X, Y}; });
    PostMessageA(Wnd, WM_MOUSEMOVE, MK_LBUTTON, 0);
  }
  void Key(HWND Wnd, UINT Msg, WPARAM VK) { PostMessageA(Wnd, Msg, VK, 0); }
  void Release(HWND Wnd) { PostMessageA(Wnd, WM_LBUTTONUP, 0, 0); }
  void Escape(HWND Wnd) { Key(Wnd, WM_KEYDOWN, VK_ESCAPE); }

  // Drags W from its client point (X, Y), with the mouse there, through the
  // posted script.
  void Drag(TBarCustomDockableWindow* W, int X, int Y) {
    const TPoint at = W->ClientToScreen(TPoint(X, Y));
    DragFake().cursor = POINT{at.X, at.Y};
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 3000, DragWatchdog);
    W->DragLoop(X, Y);
    KillTimer(nullptr, watchdog);
    EXPECT_FALSE(DragFake().timedOut);
    EXPECT_TRUE(DragFake().steps.empty()) << "the loop ended before the script";
    EXPECT_EQ(GetCapture(), nullptr);
  }
  static TRect ScreenRect(TWinControl* C) {
    RECT r{};
    GetWindowRect(C->WindowHandle(), &r);
    return r;
  }
  static HCURSOR Cursor(LPCSTR Id) { return LoadCursorA(nullptr, Id); }

  std::unique_ptr<TTestWindow> probe;
};
