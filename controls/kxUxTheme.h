// The visual-theme library, loaded at run time: its entries resolved by
// name into one table, and thin wrappers for the functions the painters call.
// A wrapper whose entry the library lacks answers failure without a call.
#pragma once

#include <windows.h>

#include "StartupTable.h"

using HTHEME = HANDLE;

// The library's entries, in the order they are resolved.
enum TkxThemeEntry {
  teCloseThemeData,
  teDrawThemeBackground,
  teDrawThemeEdge,
  teDrawThemeIcon,
  teDrawThemeParentBackground,
  teDrawThemeText,
  teEnableThemeDialogTexture,
  teGetCurrentThemeName,
  teGetThemeAppProperties,
  teGetThemeBackgroundContentRect,
  teGetThemeBackgroundRegion,
  teGetThemeBackgroundExtent,
  teGetThemeBool,
  teGetThemeColor,
  teGetThemeDocumentationProperty,
  teGetThemeEnumValue,
  teGetThemeFilename,
  teGetThemeFont,
  teGetThemeInt,
  teGetThemeIntList,
  teGetThemeMargins,
  teGetThemeMetric,
  teGetThemePartSize,
  teGetThemePosition,
  teGetThemePropertyOrigin,
  teGetThemeRect,
  teGetThemeString,
  teGetThemeSysBool,
  teGetThemeSysColor,
  teGetThemeSysColorBrush,
  teGetThemeSysFont,
  teGetThemeSysInt,
  teGetThemeSysSize,
  teGetThemeSysString,
  teGetThemeTextExtent,
  teGetThemeTextMetrics,
  teGetWindowTheme,
  teHitTestThemeBackground,
  teIsAppThemed,
  teIsThemeActive,
  teIsThemePartDefined,
  teIsThemeBackgroundPartiallyTransparent,
  teIsThemeDialogTextureEnabled,
  teOpenThemeData,
  teSetThemeAppProperties,
  teSetWindowTheme,
  kxThemeEntryCount
};

// The names of the entries, in TkxThemeEntry order.
extern const char* const kxThemeEntryNames[kxThemeEntryCount];

// The resolved entries; an entry the library lacks is empty.
struct TkxThemeFunctionTable {
  FARPROC Entries[kxThemeEntryCount] = {};
};

// The table the wrappers call through. Tests put a recording table of their
// own in its place and restore the real one afterwards.
TkxThemeFunctionTable& ThemeFunctions();

// Whether the system is Windows XP (5.1) or later.
bool OSIsXPOrLater();
// The library's module, or 0 when it was not loaded.
HMODULE ThemeLibrary();
inline bool IsUxThemeLoaded() { return ThemeLibrary() != nullptr; }

// The wrappers: the library function of the same name, arguments unchanged.
HTHEME OpenThemeData(HWND hwnd, LPCWSTR pszClassList);
HRESULT CloseThemeData(HTHEME hTheme);
HRESULT DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                            const RECT* pClipRect);
HRESULT DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                      int iCharCount, DWORD dwTextFlags, DWORD dwTextFlags2, const RECT* pRect);
HRESULT DrawThemeEdge(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pDestRect,
                      UINT uEdge, UINT uFlags, RECT* pContentRect);
HRESULT DrawThemeParentBackground(HWND hwnd, HDC hdc, const RECT* prc);
HRESULT GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                      const RECT* pBoundingRect, RECT* pContentRect);
HRESULT GetThemeBackgroundRegion(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                 const RECT* pRect, HRGN* pRegion);
// eSize: 0 the minimum size, 1 the true size, 2 the size the part is drawn at.
HRESULT GetThemePartSize(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* prc,
                         int eSize, SIZE* psz);
HRESULT GetThemeColor(HTHEME hTheme, int iPartId, int iStateId, int iPropId, COLORREF* pColor);
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME hTheme, int iPartId, int iStateId);
BOOL IsThemeActive();

// Start-up: the version test, the common controls, then the library and its
// entries (from XP on). Shut-down frees the library.
void InitializeUxTheme();
void FinalizeUxTheme();
inline constexpr TUnitEntry kxUxThemeUnit{"kxUxTheme", InitializeUxTheme, FinalizeUxTheme};
