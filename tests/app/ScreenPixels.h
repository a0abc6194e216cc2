// The screen's pixels in an area, as the display shows them. Plain GDI, no
// framework canvas: watcher threads and timers of the tests call it.
#pragma once

#include <windows.h>

#include <vector>

inline std::vector<DWORD> ScreenPixels(const RECT& Area) {
  const int w = Area.right - Area.left, h = Area.bottom - Area.top;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, Area.left, Area.top, SRCCOPY);
  std::vector<DWORD> pixels(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + w * h);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}
