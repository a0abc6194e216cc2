/*
 * Binds uxtheme.dll at start-up and lets the rest of the program call its functions through
 * wrappers that also work where the library is absent. BindThemeLibrary asks the loader for the
 * system version, the module and one address per name, and keeps the results in globals that the
 * other functions read. Each wrapper casts its slot to a typed function pointer and calls it, or
 * answers FALSE, null or E_NOTIMPL when the slot is empty. The globals start out empty and have no
 * locking, so calls made before binding simply fail, and binding or unbinding must not overlap
 * with drawing on another thread.
 */
#include "KlUxTheme.h"

namespace kl {

// A name's position is its only link to TKlThemeEntry, so both lists must change together. Two
// swapped names would still compile, but a wrapper would then call a function through the wrong
// signature.
const char* const KlThemeEntryNames[KlThemeEntryCount] = {
    "IsThemeActive",
    "EnableTheming",
    "OpenThemeData",
    "CloseThemeData",
    "DrawThemeParentBackground",
    "DrawThemeBackground",
    "DrawThemeText",
    "GetThemeBackgroundContentRect",
    "GetThemeBackgroundExtent",
    "GetThemePartSize",
    "GetThemeTextExtent",
    "GetThemeTextMetrics",
    "GetThemeBackgroundRegion",
    "HitTestThemeBackground",
    "DrawThemeEdge",
    "DrawThemeIcon",
    "IsThemePartDefined",
    "IsThemeBackgroundPartiallyTransparent",
    "GetThemeColor",
    "GetThemeMetric",
    "GetThemeString",
    "GetThemeBool",
    "GetThemeInt",
    "GetThemeEnumValue",
    "GetThemeFileName",
    "GetThemePosition",
    "GetThemeFont",
    "GetThemeRect",
    "GetThemeMargins",
    "GetThemeIntList",
    "GetThemePropertyOrigin",
    "SetWindowTheme",
    "GetThemeSysColor",
    "GetThemeSysColorBrush",
    "GetThemeSysSize",
    "GetThemeSysBool",
    "GetThemeSysFont",
    "GetThemeSysString",
    "GetThemeSysInt",
    "IsAppThemed",
    "GetWindowTheme",
    "EnableThemeDialogTexture",
    "IsThemeDialogTextureEnabled",
    "GetThemeAppProperties",
    "SetThemeAppProperties",
    "GetThemeDocumentationProperty",
    "GetCurrentThemeName",
};

OSVERSIONINFOA TKlThemeLibraryLoader::SystemVersion() {
  OSVERSIONINFOA info{};
  // GetVersionExA needs the structure size filled in before the call.
  info.dwOSVersionInfoSize = sizeof info;
  // On failure the zeroed result carries platform 0, which is not VER_PLATFORM_WIN32_NT, so
  // BindThemeLibrary stops early.
  if (!GetVersionExA(&info)) info = OSVERSIONINFOA{};
  return info;
}

HMODULE TKlThemeLibraryLoader::LoadModule(const char* FileName) { return LoadLibraryA(FileName); }

FARPROC TKlThemeLibraryLoader::FindEntry(HMODULE Module, const char* Name) {
  return GetProcAddress(Module, Name);
}

namespace {

// The unit's state: written by its start-up and shut-down only (and the
// loader by whoever prepares the start-up).
TKlThemeLibraryLoader g_systemLoader;
TKlThemeLibraryLoader* g_loader = nullptr;
HMODULE g_library = nullptr;
FARPROC g_entries[KlThemeEntryCount] = {};
bool g_themesAvailable = false;

// The entry as a function of type F; nil when missing.
template <class F>
F Entry(TKlThemeEntry E) {
  // Through the generic function type, which converts to any other.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(g_entries[E]));
}

}  // namespace

// Takes effect at the next BindThemeLibrary; entries already bound stay as they are.
// UnbindThemeLibrary does not reset this choice.
void SetThemeLibraryLoader(TKlThemeLibraryLoader* Loader) { g_loader = Loader; }

void BindThemeLibrary() {
  TKlThemeLibraryLoader* loader = g_loader ? g_loader : &g_systemLoader;
  OSVERSIONINFOA v = loader->SystemVersion();
  // The minor version counts only for major 5: 5.0 is refused, 5.1 passes, and 6.0 passes through
  // the first comparison.
  bool xpUp = v.dwPlatformId == VER_PLATFORM_WIN32_NT &&
              (v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion >= 1));
  // This return and the next leave the globals untouched, so they are empty afterwards only if
  // nothing was bound before.
  if (!xpUp) return;
  HMODULE library = loader->LoadModule("uxtheme.dll");
  if (!library) return;
  g_library = library;
  for (int i = 0; i < KlThemeEntryCount; ++i)
    g_entries[i] = loader->FindEntry(library, KlThemeEntryNames[i]);
  // Says that the module was loaded, not that a given entry exists; the wrappers still test their
  // own slot.
  g_themesAvailable = true;
}

void UnbindThemeLibrary() {
  g_themesAvailable = false;
  // The library stays loaded; only what was bound is forgotten, so that a
  // later binding (a test's own library) starts from nothing.
  for (FARPROC& e : g_entries) e = nullptr;
  g_library = nullptr;
}

bool ThemesAvailable() { return g_themesAvailable; }

HMODULE ThemeLibrary() { return g_library; }

// E indexes the table unchecked and must be below KlThemeEntryCount.
FARPROC ThemeEntry(TKlThemeEntry E) { return g_entries[E]; }

BOOL IsThemeActive() {
  // The cast is unchecked: the signature and calling convention written here must match the
  // exported function exactly.
  auto f = Entry<BOOL(WINAPI*)()>(kteIsThemeActive);
  return f ? f() : FALSE;
}

// Null stands both for a missing entry and for a class list without a theme. A handle that is
// returned has to go to CloseThemeData.
HTHEME OpenThemeData(HWND Wnd, LPCWSTR ClassList) {
  auto f = Entry<HTHEME(WINAPI*)(HWND, LPCWSTR)>(kteOpenThemeData);
  return f ? f(Wnd, ClassList) : nullptr;
}

HRESULT CloseThemeData(HTHEME Theme) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME)>(kteCloseThemeData);
  return f ? f(Theme) : E_NOTIMPL;
}

HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect,
                            const RECT* ClipRect) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>(
      kteDrawThemeBackground);
  return f ? f(Theme, DC, PartId, StateId, Rect, ClipRect) : E_NOTIMPL;
}

HRESULT DrawThemeText(HTHEME Theme, HDC DC, int PartId, int StateId, LPCWSTR Text, int CharCount,
                      DWORD TextFlags, DWORD TextFlags2, const RECT* Rect) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*)>(
      kteDrawThemeText);
  return f ? f(Theme, DC, PartId, StateId, Text, CharCount, TextFlags, TextFlags2, Rect)
           : E_NOTIMPL;
}

HRESULT GetThemeBackgroundContentRect(HTHEME Theme, HDC DC, int PartId, int StateId,
                                      const RECT* BoundingRect, RECT* ContentRect) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, RECT*)>(
      kteGetThemeBackgroundContentRect);
  return f ? f(Theme, DC, PartId, StateId, BoundingRect, ContentRect) : E_NOTIMPL;
}

HRESULT GetThemePartSize(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect, int Size,
                         SIZE* Result) {
  auto f =
      Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, int, SIZE*)>(kteGetThemePartSize);
  return f ? f(Theme, DC, PartId, StateId, Rect, Size, Result) : E_NOTIMPL;
}

HRESULT DrawThemeEdge(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* DestRect,
                      UINT Edge, UINT Flags, RECT* ContentRect) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*)>(
      kteDrawThemeEdge);
  return f ? f(Theme, DC, PartId, StateId, DestRect, Edge, Flags, ContentRect) : E_NOTIMPL;
}

HRESULT GetThemeColor(HTHEME Theme, int PartId, int StateId, int PropId, COLORREF* Color) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*)>(kteGetThemeColor);
  return f ? f(Theme, PartId, StateId, PropId, Color) : E_NOTIMPL;
}

HRESULT DrawThemeBackgroundByClass(LPCWSTR ClassList, HDC DC, int PartId, int StateId,
                                   const TRect& Rect, const TRect* ClipRect) {
  HTHEME theme = OpenThemeData(nullptr, ClassList);
  if (!theme) return E_NOTIMPL;
  // The destructor runs after the return expression is evaluated, so the handle is still open
  // while DrawThemeBackground uses it.
  struct Closer {
    HTHEME theme;
    ~Closer() { CloseThemeData(theme); }
  } closer{theme};
  return DrawThemeBackground(theme, DC, PartId, StateId, Rect.Ptr(),
                             ClipRect ? ClipRect->Ptr() : nullptr);
}

}  // namespace kl
