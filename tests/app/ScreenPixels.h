// The screen's pixels in an area, as the display shows them. Plain GDI, no
// framework canvas: watcher threads and timers of the tests call it.
#pragma once

#include <windows.h>

#include <vector>

// The pixels of W x H at X, Y of a device context.
inline std::vector<DWORD> DcPixels(HDC Source, int X, int Y, int W, int H) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC memory = CreateCompatibleDC(Source);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, W, H, Source, X, Y, SRCCOPY);
  std::vector<DWORD> pixels(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + W * H);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return pixels;
}

inline std::vector<DWORD> ScreenPixels(const RECT& Area) {
  HDC screen = GetDC(nullptr);
  std::vector<DWORD> pixels =
      DcPixels(screen, Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// What a window has drawn of its client area, whether or not the display
// shows it yet.
inline std::vector<DWORD> DrawnPixels(HWND Wnd) {
  RECT client;
  GetClientRect(Wnd, &client);
  HDC dc = GetDC(Wnd);
  std::vector<DWORD> pixels = DcPixels(dc, 0, 0, client.right, client.bottom);
  ReleaseDC(Wnd, dc);
  return pixels;
}
