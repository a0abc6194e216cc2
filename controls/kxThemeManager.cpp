/*
 * Caches theme handles and keeps them in step with the system theme. Requests go through
 * GetThemeHandle, which opens a handle on first need and returns the cached one afterwards. When
 * WM_THEMECHANGED reaches the receiver's hidden window, the cached handles are closed, the active
 * flag is read again and the registered notificators are told, so a repaint they start fetches
 * fresh handles. The state lives in one object behind ManagerState. InitializeThemeManager has to
 * run after the theme library is loaded, and FinalizeThemeManager before it is freed.
 */
#include "kxThemeManager.h"

#include <memory>
#include <vector>

#include "Forms.h"

namespace {

// Indexed by TkxThemeClass, so the order here must match that enum.
const wchar_t* const kDefaultNames[kxThemeClassCount] = {
    L"Button",   L"Clock",      L"ComboBox", L"Edit",       L"ExplorerBar", L"Header",
    L"ListView", L"Menu",       L"Page",     L"Progress",   L"Rebar",       L"ScrollBar",
    L"Spin",     L"StartPanel", L"Status",   L"Tab",        L"TaskBand",    L"TaskBar",
    L"ToolBar",  L"ToolTip",    L"TrackBar", L"TrayNotify", L"TreeView",    L"Window"};

struct TThemeData {
  HTHEME Handle = nullptr;
  std::wstring ClassList;  // the list Handle was opened with
};

// The unit's state, set up and torn down by its start-up entry.
struct TThemeManagerState {
  // A snapshot, read at start-up and again on WM_THEMECHANGED; the receiver's destructor clears
  // it.
  bool themeActive = false;
  TThemeData data[kxThemeClassCount];
  TktThemeChangedEventReceiver* receiver = nullptr;
  // Holds plain pointers it does not own; null until start-up has found the library loaded, and
  // null again after shut-down.
  std::unique_ptr<std::vector<TktThemeChangedNotificator*>> notificators;
};

TThemeManagerState& ManagerState() {
  static TThemeManagerState state;
  return state;
}

std::wstring Upper(const wchar_t* S) {
  std::wstring r(S);
  if (!r.empty()) CharUpperBuffW(r.data(), static_cast<DWORD>(r.size()));
  return r;
}

bool ValidIndex(int Index) { return Index >= 0 && Index < kxThemeClassCount; }

}  // namespace

const wchar_t* DefaultThemeClassName(int Index) {
  return ValidIndex(Index) ? kDefaultNames[Index] : L"";
}

bool ThemeActive() { return ManagerState().themeActive; }

// Opens and caches the handles of the classes it tests. GetThemeHandle calls back with Classes 0,
// which skips the loop, so the recursion ends there. Buttons and tabs together, bits 0 and 15,
// come in as 32769.
bool IsThemingAvailable(TkxThemeClasses Classes) {
  bool result = ManagerState().themeActive && IsUxThemeLoaded();
  if (result && Classes != 0)
    for (int i = 0; i < kxThemeClassCount; ++i)
      if ((Classes & ThemeClassBit(i)) && !GetThemeHandle(i, nullptr)) return false;
  return result;
}

HTHEME GetThemeHandle(int Index, const wchar_t* ClassList) {
  if (!IsThemingAvailable(0) || !ValidIndex(Index)) return nullptr;
  TThemeData& d = ManagerState().data[Index];
  if (d.Handle) {
    if (!ClassList || Upper(ClassList) == Upper(d.ClassList.c_str())) return d.Handle;
    CloseThemeHandle(Index);
  }
  // After a theme change Handle is null but ClassList is kept, so a call without a list reopens
  // the class as it was last opened.
  std::wstring list = ClassList              ? std::wstring(ClassList)
                      : !d.ClassList.empty() ? d.ClassList
                                             : std::wstring(kDefaultNames[Index]);
  d.Handle = OpenThemeData(nullptr, list.c_str());
  // A failure is not cached: the list is dropped, and the next call tries again, from the default
  // name if it passes no list.
  if (d.Handle)
    d.ClassList = list;
  else
    d.ClassList.clear();
  return d.Handle;
}

HRESULT CloseThemeHandle(int Index) {
  if (!IsThemingAvailable(0)) return 1;
  if (!ValidIndex(Index) || !ManagerState().data[Index].Handle) return 0;
  TThemeData& d = ManagerState().data[Index];
  HTHEME h = d.Handle;
  d.Handle = nullptr;
  return CloseThemeData(h);
}

// Unlike CloseThemeHandle, this does not ask whether theming is available, so it still works in
// shut-down after the receiver has cleared the active flag.
void CloseAllThemeHandles() {
  for (TThemeData& d : ManagerState().data)
    if (d.Handle) {
      HTHEME h = d.Handle;
      d.Handle = nullptr;
      CloseThemeData(h);
    }
}

// ---------------------------------------------------------------------------
// TktThemeChangedEventReceiver

TktThemeChangedEventReceiver::TktThemeChangedEventReceiver() {
  wnd_ = AllocateHWnd(TWndMethod(this, &TktThemeChangedEventReceiver::WndProc));
}

TktThemeChangedEventReceiver::~TktThemeChangedEventReceiver() {
  ManagerState().themeActive = false;
  DeallocateHWnd(wnd_);
  wnd_ = nullptr;
}

void TktThemeChangedEventReceiver::WndProc(TMessage& Message) {
  if (Message.Msg != WM_THEMECHANGED) {
    Message.Result = DefWindowProcA(wnd_, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  try {
    // The handles go first, since they belong to the old theme. The flag is refreshed before the
    // notificators run, so they see the new state.
    CloseAllThemeHandles();
    DefWindowProcA(wnd_, Message.Msg, Message.WParam, Message.LParam);
    ManagerState().themeActive = IsThemeActive() != FALSE;
    Message.Result = 0;
    // By index: a notificator may free itself or others while it is told.
    auto* list = ManagerState().notificators.get();
    // With A, B and C listed and B freeing itself at i = 1, C moves to index 1; the entry there is
    // no longer n, so i stays and C is told next.
    for (std::size_t i = 0; list && i < list->size();) {
      TktThemeChangedNotificator* n = (*list)[i];
      if (n->OnThemeChanged) n->OnThemeChanged();
      list = ManagerState().notificators.get();
      if (list && i < list->size() && (*list)[i] == n) ++i;
    }
  } catch (...) {
    ApplicationHandleException(this);
  }
}

TktThemeChangedEventReceiver* ThemeChangedEventReceiver() { return ManagerState().receiver; }

// ---------------------------------------------------------------------------
// TktThemeChangedNotificator

TktThemeChangedNotificator::TktThemeChangedNotificator() {
  // Without a list, before start-up or after shut-down, the object stays unregistered.
  if (IsUxThemeLoaded() && ManagerState().notificators)
    ManagerState().notificators->push_back(this);
}

TktThemeChangedNotificator::~TktThemeChangedNotificator() {
  if (auto* list = ManagerState().notificators.get())
    for (auto it = list->begin(); it != list->end(); ++it)
      if (*it == this) {
        list->erase(it);
        break;
      }
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeThemeManager() {
  TThemeManagerState& s = ManagerState();
  for (TThemeData& d : s.data) d = TThemeData();
  if (IsUxThemeLoaded()) {
    s.themeActive = IsThemeActive() != FALSE;
    s.receiver = Create<TktThemeChangedEventReceiver>();
    s.notificators = std::make_unique<std::vector<TktThemeChangedNotificator*>>();
  }
}

void FinalizeThemeManager() {
  TThemeManagerState& s = ManagerState();
  if (IsUxThemeLoaded()) {
    // Freed first, so that no theme-change message can arrive while the handles and the list are
    // going away.
    FreeAndNil(s.receiver);
    CloseAllThemeHandles();
    s.notificators.reset();
  }
  for (TThemeData& d : s.data) d = TThemeData();
  s.themeActive = false;
}

KL_CLASS_IMPL(TktThemeChangedEventReceiver)
KL_CLASS_IMPL(TktThemeChangedNotificator)
