/*
 * Loads the visual-theme library at run time and routes calls to it through a table of function
 * pointers. InitializeUxTheme tests the Windows version, loads the module and resolves the names
 * into the table by index. The wrappers look up their entry with Entry, cast it to its real
 * signature and call it. A null entry makes a wrapper return a fixed fallback value, so callers
 * can run without the library. FinalizeUxTheme empties the table before it frees the module.
 */
#include "kxUxTheme.h"

#include <commctrl.h>

// The position of a name decides its slot: GetThemeColor, at position 13, is stored in
// Entries[13], which teGetThemeColor reads. A name out of order would make a wrapper call another
// function through the wrong signature.
const char* const kxThemeEntryNames[kxThemeEntryCount] = {
    "CloseThemeData",
    "DrawThemeBackground",
    "DrawThemeEdge",
    "DrawThemeIcon",
    "DrawThemeParentBackground",
    "DrawThemeText",
    "EnableThemeDialogTexture",
    "GetCurrentThemeName",
    "GetThemeAppProperties",
    "GetThemeBackgroundContentRect",
    "GetThemeBackgroundRegion",
    "GetThemeBackgroundExtent",
    "GetThemeBool",
    "GetThemeColor",
    "GetThemeDocumentationProperty",
    "GetThemeEnumValue",
    "GetThemeFilename",
    "GetThemeFont",
    "GetThemeInt",
    "GetThemeIntList",
    "GetThemeMargins",
    "GetThemeMetric",
    "GetThemePartSize",
    "GetThemePosition",
    "GetThemePropertyOrigin",
    "GetThemeRect",
    "GetThemeString",
    "GetThemeSysBool",
    "GetThemeSysColor",
    "GetThemeSysColorBrush",
    "GetThemeSysFont",
    "GetThemeSysInt",
    "GetThemeSysSize",
    "GetThemeSysString",
    "GetThemeTextExtent",
    "GetThemeTextMetrics",
    "GetWindowTheme",
    "HitTestThemeBackground",
    "IsAppThemed",
    "IsThemeActive",
    "IsThemePartDefined",
    "IsThemeBackgroundPartiallyTransparent",
    "IsThemeDialogTextureEnabled",
    "OpenThemeData",
    "SetThemeAppProperties",
    "SetWindowTheme",
};

namespace {

// The unit's state, set by its start-up entry.
struct TUxThemeState {
  bool osIsXPOrLater = false;
  // Null means not loaded, which is what IsUxThemeLoaded tests.
  HMODULE library = nullptr;
  TkxThemeFunctionTable table;
};

TUxThemeState& UxState() {
  // Built on first use, so the state exists whichever unit asks for it first.
  static TUxThemeState state;
  return state;
}

// The entry as a function of type F; nil when the library lacks it.
template <class F>
F Entry(TkxThemeEntry E) {
  // Through the generic function type, which converts to any other.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(UxState().table.Entries[E]));
}

}  // namespace

// Handed out by reference, and the wrappers read it afresh when called, so a replaced entry takes
// effect at the next call.
TkxThemeFunctionTable& ThemeFunctions() { return UxState().table; }

bool OSIsXPOrLater() { return UxState().osIsXPOrLater; }

HMODULE ThemeLibrary() { return UxState().library; }

void InitializeUxTheme() {
  TUxThemeState& s = UxState();
  OSVERSIONINFOA info{};
  // GetVersionExA reads this size to tell which structure it was given, so it must be set before
  // the call.
  info.dwOSVersionInfoSize = sizeof(info);
  static_assert(sizeof(OSVERSIONINFOA) == 148);
  GetVersionExA(&info);
  // 5.1 and 6.0 pass, 5.0 does not. If the version call fails, the zeroed fields leave the result
  // false.
  s.osIsXPOrLater =
      info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion >= 1);
  InitCommonControls();
  // Leaves the module null and the table empty, so the wrappers give their fallback values.
  if (!s.osIsXPOrLater) return;
  s.library = LoadLibraryA("UxTheme.dll");
  if (!s.library) return;
  // GetProcAddress gives null for a name the module does not export, which leaves that slot empty.
  for (int i = 0; i < kxThemeEntryCount; ++i)
    s.table.Entries[i] = GetProcAddress(s.library, kxThemeEntryNames[i]);
}

void FinalizeUxTheme() {
  TUxThemeState& s = UxState();
  // Emptied before the module goes, since the pointers would otherwise lead into unloaded code.
  s.table = TkxThemeFunctionTable();
  if (s.library) FreeLibrary(s.library);
  s.library = nullptr;
}

// ---------------------------------------------------------------------------
// Wrappers

HTHEME OpenThemeData(HWND hwnd, LPCWSTR pszClassList) {
  // The cast is unchecked, so the parameter list and the WINAPI convention must match the
  // library's function exactly; the same holds for the wrappers below.
  auto f = Entry<HTHEME(WINAPI*)(HWND, LPCWSTR)>(teOpenThemeData);
  return f ? f(hwnd, pszClassList) : nullptr;
}

HRESULT CloseThemeData(HTHEME hTheme) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME)>(teCloseThemeData);
  // E_NOTIMPL is a failure code, so callers that test with SUCCEEDED or FAILED treat a missing
  // entry like a call that failed.
  return f ? f(hTheme) : E_NOTIMPL;
}

HRESULT DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                            const RECT* pClipRect) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>(
      teDrawThemeBackground);
  return f ? f(hTheme, hdc, iPartId, iStateId, pRect, pClipRect) : E_NOTIMPL;
}

HRESULT DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                      int iCharCount, DWORD dwTextFlags, DWORD dwTextFlags2, const RECT* pRect) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*)>(
      teDrawThemeText);
  return f ? f(hTheme, hdc, iPartId, iStateId, pszText, iCharCount, dwTextFlags, dwTextFlags2,
               pRect)
           : E_NOTIMPL;
}

HRESULT DrawThemeEdge(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pDestRect,
                      UINT uEdge, UINT uFlags, RECT* pContentRect) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*)>(
      teDrawThemeEdge);
  return f ? f(hTheme, hdc, iPartId, iStateId, pDestRect, uEdge, uFlags, pContentRect) : E_NOTIMPL;
}

HRESULT DrawThemeParentBackground(HWND hwnd, HDC hdc, const RECT* prc) {
  auto f = Entry<HRESULT(WINAPI*)(HWND, HDC, const RECT*)>(teDrawThemeParentBackground);
  return f ? f(hwnd, hdc, prc) : E_NOTIMPL;
}

HRESULT GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                      const RECT* pBoundingRect, RECT* pContentRect) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, RECT*)>(
      teGetThemeBackgroundContentRect);
  // Without the entry, pContentRect keeps what the caller put there.
  return f ? f(hTheme, hdc, iPartId, iStateId, pBoundingRect, pContentRect) : E_NOTIMPL;
}

HRESULT GetThemeBackgroundRegion(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                 const RECT* pRect, HRGN* pRegion) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, HRGN*)>(
      teGetThemeBackgroundRegion);
  // On success the region belongs to the caller, who has to delete it.
  return f ? f(hTheme, hdc, iPartId, iStateId, pRect, pRegion) : E_NOTIMPL;
}

HRESULT GetThemePartSize(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* prc,
                         int eSize, SIZE* psz) {
  auto f =
      Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, int, SIZE*)>(teGetThemePartSize);
  // A caller that ignores the result must preset *psz, because nothing is written to it when the
  // entry is missing.
  return f ? f(hTheme, hdc, iPartId, iStateId, prc, eSize, psz) : E_NOTIMPL;
}

HRESULT GetThemeColor(HTHEME hTheme, int iPartId, int iStateId, int iPropId, COLORREF* pColor) {
  auto f = Entry<HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*)>(teGetThemeColor);
  return f ? f(hTheme, iPartId, iStateId, iPropId, pColor) : E_NOTIMPL;
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME hTheme, int iPartId, int iStateId) {
  auto f = Entry<BOOL(WINAPI*)(HTHEME, int, int)>(teIsThemeBackgroundPartiallyTransparent);
  return f ? f(hTheme, iPartId, iStateId) : FALSE;
}

BOOL IsThemeActive() {
  auto f = Entry<BOOL(WINAPI*)()>(teIsThemeActive);
  // A missing entry reads as themes being off.
  return f ? f() : FALSE;
}
