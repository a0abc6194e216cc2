// The visual-styles library of the tree view family, bound at run time so
// that the program still starts where the library is missing. Every entry is
// optional: a missing one stays empty, and its wrapper answers failure
// without a call. The unit's start-up entry (KlUxThemeUnit) binds the
// library; the loader that finds the library and its entries can be replaced
// before that, so that tests bind a library of their own.
#pragma once

#include <windows.h>

#include "StartupTable.h"
#include "Types.h"

namespace kl {

using HTHEME = HANDLE;

// The entries, in the order they are looked up.
enum TKlThemeEntry {
  kteIsThemeActive,
  kteEnableTheming,
  kteOpenThemeData,
  kteCloseThemeData,
  kteDrawThemeParentBackground,
  kteDrawThemeBackground,
  kteDrawThemeText,
  kteGetThemeBackgroundContentRect,
  kteGetThemeBackgroundExtent,
  kteGetThemePartSize,
  kteGetThemeTextExtent,
  kteGetThemeTextMetrics,
  kteGetThemeBackgroundRegion,
  kteHitTestThemeBackground,
  kteDrawThemeEdge,
  kteDrawThemeIcon,
  kteIsThemePartDefined,
  kteIsThemeBackgroundPartiallyTransparent,
  kteGetThemeColor,
  kteGetThemeMetric,
  kteGetThemeString,
  kteGetThemeBool,
  kteGetThemeInt,
  kteGetThemeEnumValue,
  kteGetThemeFileName,
  kteGetThemePosition,
  kteGetThemeFont,
  kteGetThemeRect,
  kteGetThemeMargins,
  kteGetThemeIntList,
  kteGetThemePropertyOrigin,
  kteSetWindowTheme,
  kteGetThemeSysColor,
  kteGetThemeSysColorBrush,
  kteGetThemeSysSize,
  kteGetThemeSysBool,
  kteGetThemeSysFont,
  kteGetThemeSysString,
  kteGetThemeSysInt,
  kteIsAppThemed,
  kteGetWindowTheme,
  kteEnableThemeDialogTexture,
  kteIsThemeDialogTextureEnabled,
  kteGetThemeAppProperties,
  kteSetThemeAppProperties,
  kteGetThemeDocumentationProperty,
  kteGetCurrentThemeName,
  KlThemeEntryCount
};

// The names the entries are looked up by, in TKlThemeEntry order.
extern const char* const KlThemeEntryNames[KlThemeEntryCount];

// Finds the library and its entries. The system's loader asks the running
// system; tests put one of their own in its place before the unit starts.
class TKlThemeLibraryLoader {
 public:
  virtual ~TKlThemeLibraryLoader() = default;
  // The version of the running system.
  virtual OSVERSIONINFOA SystemVersion();
  // The library's module, 0 when it cannot be loaded.
  virtual HMODULE LoadModule(const char* FileName);
  // The entry of that name, nil when the module has none.
  virtual FARPROC FindEntry(HMODULE Module, const char* Name);
};

// The loader the next BindThemeLibrary uses; nil puts the system's back. The
// caller keeps the loader alive while the unit is started.
void SetThemeLibraryLoader(TKlThemeLibraryLoader* Loader);

// Start-up: on NT 5.1 or later, loads "uxtheme.dll" and looks up every
// entry by name; a missing entry stays empty and does not stop the binding.
// ThemesAvailable is true once the library is loaded.
void BindThemeLibrary();
// Shut-down: ThemesAvailable is false again and the entries are empty. The
// library stays loaded.
void UnbindThemeLibrary();
bool ThemesAvailable();
// The library's module, 0 when it was not loaded.
HMODULE ThemeLibrary();
// The bound entry, nil when missing or while the library is not bound.
FARPROC ThemeEntry(TKlThemeEntry Entry);

// The entries the family calls: the library function of the same name with
// the same arguments. Without the entry the answer is 0 or E_NOTIMPL.
BOOL IsThemeActive();
HTHEME OpenThemeData(HWND Wnd, LPCWSTR ClassList);
HRESULT CloseThemeData(HTHEME Theme);
HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect,
                            const RECT* ClipRect);
HRESULT DrawThemeText(HTHEME Theme, HDC DC, int PartId, int StateId, LPCWSTR Text, int CharCount,
                      DWORD TextFlags, DWORD TextFlags2, const RECT* Rect);
HRESULT GetThemeBackgroundContentRect(HTHEME Theme, HDC DC, int PartId, int StateId,
                                      const RECT* BoundingRect, RECT* ContentRect);
// Size: 0 the minimum size, 1 the true size, 2 the size the part is drawn at.
HRESULT GetThemePartSize(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect, int Size,
                         SIZE* Result);
HRESULT DrawThemeEdge(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* DestRect,
                      UINT Edge, UINT Flags, RECT* ContentRect);
HRESULT GetThemeColor(HTHEME Theme, int PartId, int StateId, int PropId, COLORREF* Color);

// Opens the theme of the class list without a window, draws the part's
// background with it and closes it again, also when drawing raises.
// E_NOTIMPL when no theme opens. Callers call it only while their own
// control has a theme applied.
HRESULT DrawThemeBackgroundByClass(LPCWSTR ClassList, HDC DC, int PartId, int StateId,
                                   const TRect& Rect, const TRect* ClipRect);

inline constexpr TUnitEntry KlUxThemeUnit{"KlUxTheme", BindThemeLibrary, UnbindThemeLibrary};

}  // namespace kl
