// A 32-bit DIB in a memory device context with a canvas on it, for tests
// that check drawn pixels.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Graphics.h"

class DibSurface {
 public:
  explicit DibSurface(int width = 32, int height = 32, COLORREF fill = RGB(255, 255, 255))
      : width_(width), height_(height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down: row 0 first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bmp_);
    Fill(fill);
    canvas.SetHandle(dc_);
  }
  ~DibSurface() {
    canvas.SetHandle(nullptr);
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  void Fill(COLORREF c) {
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = ToPixel(c);
  }
  void Set(int x, int y, COLORREF c) {
    GdiFlush();
    bits_[y * width_ + x] = ToPixel(c);
  }
  // The pixel as a colour value (0x00BBGGRR), read from the bits.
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

// The RGB value a colour (system colours included) is drawn in.
inline COLORREF RGBOf(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }
