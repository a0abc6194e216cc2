// Counts the GDI objects the test program makes and deletes while a counter
// lives, by routing the program's imports of the creating and deleting calls
// through counting wrappers (the process-wide object count of the platform is
// not kept under every system the tests run on).
#pragma once

#include <windows.h>

#include <set>
#include <vector>

#include "ImportRedirect.h"

namespace gdi_counter {

struct CounterState {
  bool active = false;
  std::set<HGDIOBJ> live;  // made while counting and not deleted yet
  int brushesMade = 0;
};

inline CounterState& State() {
  static CounterState state;
  return state;
}

template <class R>
R Track(R Handle) {
  if (Handle && State().active) State().live.insert(reinterpret_cast<HGDIOBJ>(Handle));
  return Handle;
}

inline decltype(&CreateSolidBrush) realCreateSolidBrush = nullptr;
inline decltype(&CreateBrushIndirect) realCreateBrushIndirect = nullptr;
inline decltype(&CreatePatternBrush) realCreatePatternBrush = nullptr;
inline decltype(&CreatePen) realCreatePen = nullptr;
inline decltype(&CreateRectRgn) realCreateRectRgn = nullptr;
inline decltype(&CreateCompatibleBitmap) realCreateCompatibleBitmap = nullptr;
inline decltype(&CreateDIBSection) realCreateDIBSection = nullptr;
inline decltype(&CreateCompatibleDC) realCreateCompatibleDC = nullptr;
inline decltype(&CreateFontIndirectA) realCreateFontIndirectA = nullptr;
inline decltype(&DeleteObject) realDeleteObject = nullptr;
inline decltype(&DeleteDC) realDeleteDC = nullptr;

inline HBRUSH WINAPI CountedCreateSolidBrush(COLORREF c) {
  if (State().active) ++State().brushesMade;
  return Track(realCreateSolidBrush(c));
}
inline HBRUSH WINAPI CountedCreateBrushIndirect(const LOGBRUSH* b) {
  if (State().active) ++State().brushesMade;
  return Track(realCreateBrushIndirect(b));
}
inline HBRUSH WINAPI CountedCreatePatternBrush(HBITMAP b) {
  if (State().active) ++State().brushesMade;
  return Track(realCreatePatternBrush(b));
}
inline HPEN WINAPI CountedCreatePen(int s, int w, COLORREF c) {
  return Track(realCreatePen(s, w, c));
}
inline HRGN WINAPI CountedCreateRectRgn(int l, int t, int r, int b) {
  return Track(realCreateRectRgn(l, t, r, b));
}
inline HBITMAP WINAPI CountedCreateCompatibleBitmap(HDC dc, int w, int h) {
  return Track(realCreateCompatibleBitmap(dc, w, h));
}
inline HBITMAP WINAPI CountedCreateDIBSection(HDC dc, const BITMAPINFO* bi, UINT u, void** bits,
                                              HANDLE s, DWORD o) {
  return Track(realCreateDIBSection(dc, bi, u, bits, s, o));
}
inline HDC WINAPI CountedCreateCompatibleDC(HDC dc) { return Track(realCreateCompatibleDC(dc)); }
inline HFONT WINAPI CountedCreateFontIndirectA(const LOGFONTA* f) {
  return Track(realCreateFontIndirectA(f));
}
inline BOOL WINAPI CountedDeleteObject(HGDIOBJ o) {
  State().live.erase(o);
  return realDeleteObject(o);
}
inline BOOL WINAPI CountedDeleteDC(HDC dc) {
  State().live.erase(reinterpret_cast<HGDIOBJ>(dc));
  return realDeleteDC(dc);
}

// Points the import slot of the program that calls gdi32's Name at Hook;
// answers the function it called before.
inline void* Redirect(const char* Name, void* Hook) {
  return RedirectImport("gdi32.dll", Name, Hook);
}

// While it lives, Live() is the number of objects made and not deleted, and
// BrushesMade() the number of brushes made.
class GdiCounter {
 public:
  GdiCounter() {
    Install();
    State().live.clear();
    State().brushesMade = 0;
    State().active = true;
  }
  ~GdiCounter() { State().active = false; }
  GdiCounter(const GdiCounter&) = delete;
  GdiCounter& operator=(const GdiCounter&) = delete;
  size_t Live() const { return State().live.size(); }
  int BrushesMade() const { return State().brushesMade; }
  bool IsLive(HGDIOBJ Object) const { return State().live.count(Object) != 0; }
  void Reset() {
    State().live.clear();
    State().brushesMade = 0;
  }

 private:
  template <class F>
  static void Hook(const char* name, F& real, F counted) {
    real = reinterpret_cast<F>(Redirect(name, reinterpret_cast<void*>(counted)));
  }
  static void Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Hook("CreateSolidBrush", realCreateSolidBrush, &CountedCreateSolidBrush);
    Hook("CreateBrushIndirect", realCreateBrushIndirect, &CountedCreateBrushIndirect);
    Hook("CreatePatternBrush", realCreatePatternBrush, &CountedCreatePatternBrush);
    Hook("CreatePen", realCreatePen, &CountedCreatePen);
    Hook("CreateRectRgn", realCreateRectRgn, &CountedCreateRectRgn);
    Hook("CreateCompatibleBitmap", realCreateCompatibleBitmap, &CountedCreateCompatibleBitmap);
    Hook("CreateDIBSection", realCreateDIBSection, &CountedCreateDIBSection);
    Hook("CreateCompatibleDC", realCreateCompatibleDC, &CountedCreateCompatibleDC);
    Hook("CreateFontIndirectA", realCreateFontIndirectA, &CountedCreateFontIndirectA);
    Hook("DeleteObject", realDeleteObject, &CountedDeleteObject);
    Hook("DeleteDC", realDeleteDC, &CountedDeleteDC);
  }
};

}  // namespace gdi_counter
