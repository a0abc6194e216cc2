// The toolbar family's tests: the application and a scripted user-interface
// service as for any control, the family's unit started around each test,
// and small windows of the tests' own class.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "BarCommon.h"

// The cursor position a bar asks for through its replaceable queries; the
// real cursor is shared with the test programs running beside this one.
inline POINT fakeCursor{-5000, -5000};
inline BOOL WINAPI FakeCursorPos(LPPOINT Point) {
  *Point = fakeCursor;
  return TRUE;
}

// Records the closing of a window and refuses it when told.
class TCloseLog : public TObject {
  KL_CLASS(TCloseLog, TObject)
 public:
  void Query(TObject*, bool& CanClose) {
    events.push_back("query");
    CanClose = allow;
  }
  void Closed(TObject*) { events.push_back("close"); }
  std::vector<std::string> events;
  bool allow = true;
};

class BarTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    ToolbarsUnit.Initialize();
  }
  void TearDown() override {
    ToolbarsUnit.Finalize();
    FormsTest::TearDown();
  }
};

// A popup window whose messages go to a function of the test (DefWindowProc
// for what it leaves alone: it answers false).
class TTestWindow {
 public:
  using THandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
  TTestWindow(int X, int Y, int W, int H, HWND Parent = nullptr, THandler Handler = nullptr,
              DWORD ExStyle = 0)
      : handler(std::move(Handler)) {
    Register();
    DWORD style = Parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    wnd = CreateWindowExA(ExStyle, "KeyloomBarTestWindow", "", style, X, Y, W, H, Parent, nullptr,
                          GetModuleHandleA(nullptr), this);
  }
  ~TTestWindow() {
    if (IsWindow(wnd)) DestroyWindow(wnd);
  }
  TTestWindow(const TTestWindow&) = delete;
  TTestWindow& operator=(const TTestWindow&) = delete;

  HWND wnd = nullptr;
  THandler handler;
  std::vector<UINT> messages;

 private:
  static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(LParam);
      SetWindowLongPtrA(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<TTestWindow*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    if (self) {
      self->messages.push_back(Msg);
      LRESULT result = 0;
      if (self->handler && self->handler(Wnd, Msg, WParam, LParam, result)) return result;
      if (Msg == WM_NCDESTROY) SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
    }
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
  }
  static void Register() {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), "KeyloomBarTestWindow", &wc)) return;
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KeyloomBarTestWindow";
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    RegisterClassA(&wc);
  }
};

// A 32-bit top-down DIB section to draw into and read back.
class TPixels {
 public:
  TPixels(int W, int H, COLORREF Fill = RGB(255, 255, 255)) : width(W), height(H) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(Fill);
    RECT r{0, 0, W, H};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  ~TPixels() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  TPixels(const TPixels&) = delete;
  TPixels& operator=(const TPixels&) = delete;

  COLORREF At(int X, int Y) const {
    GdiFlush();
    DWORD p = bits[Y * width + X];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  int width, height;
  HDC dc = nullptr;

 private:
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* bits = nullptr;
};
