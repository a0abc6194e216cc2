// A 32-bit top-down DIB section in a memory device context, with a canvas
// on it, for tests that check drawn pixels one by one.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Graphics.h"

namespace fixtures {

class PixelSurface {
 public:
  explicit PixelSurface(int width, int height, COLORREF fill = RGB(1, 2, 3))
      : width_(width), height_(height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bmp_);
    Fill(fill);
    canvas.SetHandle(dc_);
  }
  ~PixelSurface() {
    canvas.SetHandle(nullptr);
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  PixelSurface(const PixelSurface&) = delete;
  PixelSurface& operator=(const PixelSurface&) = delete;

  void Fill(COLORREF c) {
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = ToPixel(c);
  }
  void Set(int x, int y, COLORREF c) {
    GdiFlush();
    bits_[y * width_ + x] = ToPixel(c);
  }
  COLORREF At(int x, int y) const {
    GdiFlush();
    uint32_t p = bits_[y * width_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  HDC DC() const { return dc_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  TCanvas canvas;

 private:
  static uint32_t ToPixel(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  int width_, height_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

}  // namespace fixtures
