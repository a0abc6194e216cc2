// A recording stand-in for the theme library's function table: handles of
// its own, its own answer to IsThemeActive, classes that fail to open, and
// a log of every call with the class, part and state it concerns. While one
// exists the wrappers call it instead of the library; the theme manager
// must be started (its receiver re-reads the active state from the fake).
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kxThemeManager.h"
#include "kxUxTheme.h"

class FakeThemes {
 public:
  FakeThemes() {
    // Handles of the real library go back to it before the fake takes over.
    CloseAllThemeHandles();
    saved_ = ThemeFunctions();
    Current() = this;
    TkxThemeFunctionTable& t = ThemeFunctions();
    t = TkxThemeFunctionTable();
    Set(teOpenThemeData, &Open);
    Set(teCloseThemeData, &Close);
    Set(teIsThemeActive, &IsActive);
    Set(teDrawThemeBackground, &DrawBackground);
    Set(teDrawThemeText, &DrawText);
    Set(teDrawThemeEdge, &DrawEdge);
    Set(teDrawThemeParentBackground, &DrawParentBackground);
    Set(teGetThemeBackgroundContentRect, &ContentRect);
    Set(teGetThemeBackgroundRegion, &BackgroundRegion);
    Set(teGetThemePartSize, &PartSize);
    Set(teGetThemeColor, &Color);
    Set(teIsThemeBackgroundPartiallyTransparent, &PartiallyTransparent);
    SetActive(true);
  }
  ~FakeThemes() {
    CloseAllThemeHandles();
    // After the units' shut-down the library is gone and its entries with it.
    if (IsUxThemeLoaded()) ThemeFunctions() = saved_;
    if (ThemeChangedEventReceiver()) SendThemeChanged();  // the real library's state again
    Current() = nullptr;
  }
  FakeThemes(const FakeThemes&) = delete;
  FakeThemes& operator=(const FakeThemes&) = delete;

  // Switches themes on or off as the system would, and forgets the log.
  void SetActive(bool Value) {
    active = Value;
    SendThemeChanged();
    log.clear();
  }
  static LRESULT SendThemeChanged() {
    return SendMessageA(ThemeChangedEventReceiver()->WindowHandle(), WM_THEMECHANGED, 0, 0);
  }
  // The class a handle of the fake was opened with.
  std::string ClassOf(HTHEME h) const {
    auto it = classes.find(h);
    return it == classes.end() ? "?" : it->second;
  }
  void Remove(TkxThemeEntry E) { ThemeFunctions().Entries[E] = nullptr; }

  bool active = true;
  std::set<std::wstring> failing;  // class lists that do not open
  std::vector<std::string> log;
  std::map<HTHEME, std::string> classes;
  SIZE partSize{13, 17};
  COLORREF color = RGB(1, 2, 3);

 private:
  static FakeThemes*& Current() {
    static FakeThemes* current = nullptr;
    return current;
  }
  template <class F>
  static void Set(TkxThemeEntry E, F f) {
    ThemeFunctions().Entries[E] = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
  }
  static std::string Narrow(LPCWSTR s) {
    std::string r;
    for (; s && *s; ++s) r += static_cast<char>(*s);
    return r;
  }
  static void Log(const std::string& What, HTHEME h, int Part, int State) {
    FakeThemes* f = Current();
    f->log.push_back(What + " " + f->ClassOf(h) + " " + std::to_string(Part) + " " +
                     std::to_string(State));
  }

  static HTHEME WINAPI Open(HWND, LPCWSTR ClassList) {
    FakeThemes* f = Current();
    f->log.push_back("OpenThemeData " + Narrow(ClassList));
    if (f->failing.count(ClassList)) return nullptr;
    HTHEME h = reinterpret_cast<HTHEME>(static_cast<intptr_t>(++f->next_));
    f->classes[h] = Narrow(ClassList);
    return h;
  }
  static HRESULT WINAPI Close(HTHEME h) {
    Current()->log.push_back("CloseThemeData " + Current()->ClassOf(h));
    return S_OK;
  }
  static BOOL WINAPI IsActive() {
    Current()->log.push_back("IsThemeActive");
    return Current()->active;
  }
  static HRESULT WINAPI DrawBackground(HTHEME h, HDC, int Part, int State, const RECT*,
                                       const RECT*) {
    Log("DrawThemeBackground", h, Part, State);
    return S_OK;
  }
  static HRESULT WINAPI DrawText(HTHEME h, HDC, int Part, int State, LPCWSTR, int, DWORD, DWORD,
                                 const RECT*) {
    Log("DrawThemeText", h, Part, State);
    return S_OK;
  }
  static HRESULT WINAPI DrawEdge(HTHEME h, HDC, int Part, int State, const RECT*, UINT, UINT,
                                 RECT*) {
    Log("DrawThemeEdge", h, Part, State);
    return S_OK;
  }
  static HRESULT WINAPI DrawParentBackground(HWND, HDC, const RECT*) {
    Current()->log.push_back("DrawThemeParentBackground");
    return S_OK;
  }
  static HRESULT WINAPI ContentRect(HTHEME h, HDC, int Part, int State, const RECT* Bounds,
                                    RECT* Content) {
    Log("GetThemeBackgroundContentRect", h, Part, State);
    *Content = *Bounds;
    InflateRect(Content, -1, -1);
    return S_OK;
  }
  static HRESULT WINAPI BackgroundRegion(HTHEME h, HDC, int Part, int State, const RECT* R,
                                         HRGN* Region) {
    Log("GetThemeBackgroundRegion", h, Part, State);
    *Region = CreateRectRgnIndirect(R);
    return S_OK;
  }
  static HRESULT WINAPI PartSize(HTHEME h, HDC, int Part, int State, const RECT*, int, SIZE* Size) {
    Log("GetThemePartSize", h, Part, State);
    *Size = Current()->partSize;
    return S_OK;
  }
  static HRESULT WINAPI Color(HTHEME h, int Part, int State, int, COLORREF* Result) {
    Log("GetThemeColor", h, Part, State);
    *Result = Current()->color;
    return S_OK;
  }
  static BOOL WINAPI PartiallyTransparent(HTHEME h, int Part, int State) {
    Log("IsThemeBackgroundPartiallyTransparent", h, Part, State);
    return FALSE;
  }

  TkxThemeFunctionTable saved_;
  int next_ = 0x100;
};
