// Theme handles, one cached per theme class, whether themes are active, and
// the hidden window that hears of theme changes, closes the cached handles
// and tells the registered notificators.
#pragma once

#include <windows.h>

#include <string>

#include "Controls.h"
#include "StartupTable.h"
#include "kxUxTheme.h"

// The theme classes, by index.
enum TkxThemeClass {
  totButton,
  totClock,
  totComboBox,
  totEdit,
  totExplorerBar,
  totHeader,
  totListView,
  totMenu,
  totPage,
  totProgress,
  totRebar,
  totScrollBar,
  totSpin,
  totStartPanel,
  totStatus,
  totTab,
  totTaskBand,
  totTaskBar,
  totToolBar,
  totToolTip,
  totTrackBar,
  totTrayNotify,
  totTreeView,
  totWindow,
  kxThemeClassCount
};

// A set of theme classes: bit i for index i (bits 24 and up are ignored).
using TkxThemeClasses = uint32_t;
constexpr TkxThemeClasses ThemeClassBit(int Index) { return TkxThemeClasses{1} << Index; }

// The class name a theme class is opened with by default.
const wchar_t* DefaultThemeClassName(int Index);

// Themes are active and the library is loaded, and each class in Classes opens.
bool IsThemingAvailable(TkxThemeClasses Classes);
// The cached handle of the class, opened when needed with ClassList, else
// the list it was last opened with, else its default name; 0 when themes
// are not available or the class does not open. A ClassList other than the
// open handle's (letter case aside) reopens it.
HTHEME GetThemeHandle(int Index, const wchar_t* ClassList = nullptr);
// 1 when theming is not available, 0 when no handle was open, else the
// result of closing it.
HRESULT CloseThemeHandle(int Index);
// Closes every open handle; the class lists stay.
void CloseAllThemeHandles();
// Whether the system's themes are active, as last read.
bool ThemeActive();

// Hears of theme changes through a hidden window.
class TktThemeChangedEventReceiver : public TObject {
  KL_CLASS_EXTERN(TktThemeChangedEventReceiver, TObject)
 public:
  TktThemeChangedEventReceiver();
  ~TktThemeChangedEventReceiver() override;
  HWND WindowHandle() const { return wnd_; }

 private:
  void WndProc(TMessage& Message);
  HWND wnd_ = nullptr;
};

// The receiver of the running program; nil when the library is not loaded.
TktThemeChangedEventReceiver* ThemeChangedEventReceiver();

// Told after every theme change, while it exists (and only when the
// library is loaded).
class TktThemeChangedNotificator : public TObject {
  KL_CLASS_EXTERN(TktThemeChangedNotificator, TObject)
 public:
  TktThemeChangedNotificator();
  ~TktThemeChangedNotificator() override;

  TEvent<void()> OnThemeChanged;
};

// Start-up after the library's and the forms': the class names, whether
// themes are active, the receiver and the notificator list. Shut-down frees
// the receiver, closes every handle and drops the list.
void InitializeThemeManager();
void FinalizeThemeManager();
inline constexpr TUnitEntry kxThemeManagerUnit{"kxThemeManager", InitializeThemeManager,
                                               FinalizeThemeManager};
