// Popup tests: a screen of 800 x 600 without multi-monitor support, the drop
// alignment, menu animation, flat menus and the NotifyWinEvent calls under
// the test's control, and item trees of fixed-size items under toolbar views
// placed at known screen points.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "BarAccessibility.h"
#include "BarAnimation.h"
#include "BarLayoutFixture.h"
#include "BarPopupWindow.h"

// What the fake system answers.
struct TPopupFakeSystem {
  int dropAlignment = 0;
  BOOL menuAnimation = FALSE;
  BOOL menuFade = FALSE;
  BOOL flatMenus = FALSE;
  // Where the mouse was for the message being handled: far off by default.
  POINT messagePos{-10000, -10000};
  struct TEvent {
    DWORD event;
    HWND wnd;
    LONG object, child;
    bool operator==(const TEvent&) const = default;
  };
  std::vector<TEvent> events;
};

inline TPopupFakeSystem& PopupFake() {
  static TPopupFakeSystem fake;
  return fake;
}

inline int WINAPI PopupFakeMetrics(int Index) {
  switch (Index) {
    case SM_CXSCREEN:
      return 800;
    case SM_CYSCREEN:
      return 600;
    case SM_MENUDROPALIGNMENT:
      return PopupFake().dropAlignment;
  }
  return GetSystemMetrics(Index);
}

inline BOOL WINAPI PopupFakeParameters(UINT Action, UINT Param, PVOID Value, UINT WinIni) {
  auto answer = [Value](BOOL On) {
    *static_cast<BOOL*>(Value) = On;
    return TRUE;
  };
  switch (Action) {
    case SPI_GETMENUANIMATION:
      return answer(PopupFake().menuAnimation);
    case SPI_GETMENUFADE:
      return answer(PopupFake().menuFade);
    case SPI_GETFLATMENU:
      return answer(PopupFake().flatMenus);
  }
  return SystemParametersInfoA(Action, Param, Value, WinIni);
}

inline DWORD WINAPI PopupFakeMessagePos() {
  const POINT p = PopupFake().messagePos;
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

inline void WINAPI PopupFakeNotifyWinEvent(DWORD Event, HWND Wnd, LONG Object, LONG Child) {
  PopupFake().events.push_back({Event, Wnd, Object, Child});
}

// No monitor functions: the screen is the one monitor.
inline FARPROC PopupFakeUser32Proc(const char* Name) {
  const std::string name = Name;
  if (name == "NotifyWinEvent")
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(PopupFakeNotifyWinEvent));
  if (name.rfind("Monitor", 0) == 0 || name == "GetMonitorInfoA") return nullptr;
  return GetProcAddress(GetModuleHandleA("user32.dll"), Name);
}

// The steps a loop test runs while the loop runs, one per tick of a thread
// timer; once they are done the timer lets go of the capture after a while,
// so that no loop outlives its test.
struct TLoopScript {
  std::deque<std::function<void()>> steps;
  int idleTicks = 0;
  bool timedOut = false;
};

inline TLoopScript& Script() {
  static TLoopScript script;
  return script;
}

inline void CALLBACK ScriptTick(HWND, UINT, UINT_PTR, DWORD) {
  TLoopScript& s = Script();
  if (!s.steps.empty()) {
    auto step = std::move(s.steps.front());
    s.steps.pop_front();
    step();
  } else if (++s.idleTicks > 150) {
    s.timedOut = true;
    ReleaseCapture();
  }
}

// Records the system commands the form gets and keeps them from opening
// the system menu.
class TSysCommandLog : public TObject {
  KL_CLASS(TSysCommandLog, TObject)
 public:
  void Hook(TWinControl* Control) {
    control = Control;
    old = Control->WindowProc();
    Control->SetWindowProc(TWndMethod(this, &TSysCommandLog::Proc));
  }
  void Unhook() {
    if (control) control->SetWindowProc(old);
    control = nullptr;
  }
  void Proc(TMessage& Message) {
    if (Message.Msg == WM_SYSCOMMAND) {
      commands.push_back({Message.WParam, Message.LParam});
      return;
    }
    old(Message);
  }
  TWinControl* control = nullptr;
  TWndMethod old;
  std::vector<std::pair<WPARAM, LPARAM>> commands;
};

// The popup windows of this thread that are visible.
inline int VisiblePopups() {
  int count = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND Wnd, LPARAM Data) -> BOOL {
        char name[64] = {};
        GetClassNameA(Wnd, name, sizeof(name));
        if (std::string(name).rfind("TBarPopupWindow", 0) == 0 && IsWindowVisible(Wnd))
          ++*reinterpret_cast<int*>(Data);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

// An item of fixed size that opens a submenu.
inline TFixedItem* AsSubmenu(TFixedItem* Item) {
  Item->AddTrait(itOpensSubmenu);
  return Item;
}

class BarPopupTest : public BarLayoutTest {
 protected:
  void SetUp() override {
    BarLayoutTest::SetUp();
    PopupFake() = TPopupFakeSystem{};
    scratch = "Software\\KeyloomTests\\BarPopup" + std::to_string(GetCurrentProcessId());
    RegDeleteTreeA(HKEY_CURRENT_USER, scratch.c_str());
    RegCreateKeyExA(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &user, nullptr);
    TBarSystemQueries queries = DefaultBarSystemQueries();
    queries.GetSystemMetrics = PopupFakeMetrics;
    queries.SystemParametersInfo = PopupFakeParameters;
    queries.GetUser32Proc = PopupFakeUser32Proc;
    queries.UserKey = user;
    queries.GetMessagePos = PopupFakeMessagePos;
    SetBarSystemQueries(queries);
  }
  void TearDown() override {
    BarLayoutTest::TearDown();
    RegCloseKey(user);
    RegDeleteTreeA(HKEY_CURRENT_USER, scratch.c_str());
  }

  // Gives the "MenuPopup" sound event a sound.
  void AssignPopupSound() {
    HKEY key;
    const std::string path = "AppEvents\\Schemes\\Apps\\.Default\\MenuPopup\\.Current";
    RegCreateKeyExA(user, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const char wave[] = "ding.wav";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(wave), sizeof(wave));
    RegCloseKey(key);
  }

  // A toolbar view of Parent's children whose window's client area starts at
  // the screen point (X, Y).
  TLayoutView* ToolbarAt(int X, int Y, TBarCustomItem* Parent = nullptr,
                         TViewAxis Orientation = axHorizontal) {
    PlaceClientAt(form, X, Y);
    TLayoutView* view = MakeLayoutView(true, Parent, Orientation);
    Relayout(view);
    return view;
  }
  static void PlaceClientAt(TForm* Form, int X, int Y) {
    const TPoint origin = Form->ClientToScreen(TPoint(0, 0));
    Form->SetBounds(Form->Left() + X - origin.X, Form->Top() + Y - origin.Y, Form->Width(),
                    Form->Height());
  }
  // Nothing a test left queued reaches the next case (paints are handled,
  // since they stay queued until they are).
  static void DrainQueue() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
      if (msg.message == WM_PAINT) DispatchMessageA(&msg);
  }
  // The popup of the item shown for it in View.
  static TBarPopupWindow* Open(TBarView* View, TBarCustomItem* Item, bool AsSubmenu = false,
                               bool SelectFirst = false) {
    return Item->CreatePopup(View, ViewerOf(View, Item), AsSubmenu, SelectFirst, false,
                             TPoint(0, 0), 0);
  }
  static TBarPopupWindow* OpenAt(TBarCustomItem* Item, int X, int Y, int Alignment) {
    return Item->CreatePopup(nullptr, nullptr, false, false, false, TPoint(X, Y), Alignment);
  }
  static TRect ScreenBounds(TWinControl* Window) {
    RECT r;
    GetWindowRect(Window->Handle(), &r);
    return TRect(r);
  }
  // The screen rectangle of Item's viewer in View.
  static TRect ScreenRectOf(TBarView* View, TBarCustomItem* Item) {
    TRect r = BoundsOf(View, Item);
    const TPoint origin = View->Window()->ClientToScreen(TPoint(0, 0));
    OffsetRect(r.Ptr(), origin.X, origin.Y);
    return r;
  }
  // Items Count of W x H under Parent.
  void Rows(TBarCustomItem* Parent, int Count, int W = 100, int H = 20,
            const std::string& Prefix = "Row") {
    for (int i = 0; i < Count; ++i) Fixed((Prefix + std::to_string(i)).c_str(), Parent, W, H);
  }
  std::string scratch;
  HKEY user = nullptr;
};
