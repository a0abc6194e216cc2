/*
 * Holds the state the toolbar family shares between BarFamilyInitialize and BarFamilyFinalize, and
 * the helpers built on it. Settings, monitor and mouse-tracking functions reach the system through
 * the replaceable queries in that state, so they throw when the family is not started; looked-up
 * functions and the registry's delay are kept there until the queries change. The text, list,
 * message and drawing helpers mostly work on their arguments alone. The drawing helpers put back
 * the DC state they change, except ClipToFrameUpdate, whose purpose is to leave a clip behind.
 */
#include "BarCommon.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BarInternal.h"
#include "Registry.h"
#include "UIService.h"

namespace {

// The pre-Vista size of NONCLIENTMETRICSA, which every version accepts.
constexpr UINT kNonClientMetricsSize = 340;
static_assert(kNonClientMetricsSize <= sizeof(NONCLIENTMETRICSA));

// Owned by the family's start-up unit.
struct TBarFamily {
  TFont* menuFont = nullptr;
  TBarSystemQueries queries;
  // The registry's menu delay, read once (only when the system query fails).
  bool delayRead = false;
  int delay = 0;
  std::map<std::string, FARPROC> user32Procs;
  // comctl32, loaded for _TrackMouseEvent on systems whose user32 lacks it.
  bool comctlLoaded = false;
  HMODULE comctl = nullptr;
  // A popup window has been shown in this run.
  bool popupShown = false;
  // The toolbars registered for shortcut processing, in registration order.
  std::vector<void*> shortCutToolbars;
};

TBarFamily* family = nullptr;
int starts = 0;

// The way to the shared state for code that needs it: a call before the start or after the finish
// throws instead of using a nil pointer.
TBarFamily& Family() {
  if (!family) throw EInvalidOperation(SBarFamilyNotStarted);
  return *family;
}

FARPROC DefaultUser32Proc(const char* Name) {
  // GetModuleHandle takes no reference, so there is nothing to free.
  HMODULE user32 = GetModuleHandleA("user32.dll");
  return user32 ? GetProcAddress(user32, Name) : nullptr;
}

OSVERSIONINFOA Version() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  // A failed query leaves all zeros, which the callers read as a very old system: MenuOpenDelay
  // answers 400, CuesAlwaysOn and MenuSoundAssigned true, IsWindowsXPOrLater false.
  if (!Family().queries.GetVersionEx(&info)) info = OSVERSIONINFOA{};
  return info;
}

bool IsLead(const TSysLocale& Locale, char C) { return Locale.LeadBytes[static_cast<BYTE>(C)]; }

// Whether the last character of S is a single byte (not the end of a
// double-byte character).
bool LastIsSingleByte(const AnsiString& S, const TSysLocale& Locale) {
  // Double-byte text can only be read from the front, so the walk notes where the last character
  // starts. For a lead byte followed by ":" that is index 0, not 1, and the colon does not count
  // as a character of its own.
  std::size_t i = 0;
  std::size_t last = 0;
  while (i < S.size()) {
    last = i;
    i += IsLead(Locale, S[i]) && i + 1 < S.size() ? 2 : 1;
  }
  return !S.empty() && last == S.size() - 1;
}

// The registry's menu delay: 400 when the key or value is missing, 0 for
// anything that is not a whole number.
int ReadRegistryMenuDelay(HKEY UserKey) {
  TRegistry* reg = Create<TRegistry>(KEY_READ);
  int result = 0;
  try {
    reg->SetRootKey(UserKey);
    if (!reg->OpenKeyReadOnly("Control Panel\\Desktop") || !reg->ValueExists("MenuShowDelay")) {
      result = 400;
    } else {
      int value = 0;
      if (TryStrToInt(reg->ReadString("MenuShowDelay"), value)) result = value;
    }
  } catch (const Exception&) {
    result = 0;
  }
  reg->Free();
  return result;
}

struct TMonitorFunctions {
  decltype(&MonitorFromRect) fromRect = nullptr;
  decltype(&MonitorFromPoint) fromPoint = nullptr;
  decltype(&GetMonitorInfoA) info = nullptr;
};

// The monitor functions when several monitors are to be told apart.
bool MultiMonitor(TMonitorFunctions& F) {
  // Looked up by name, so a system without these functions gets the primary monitor instead of
  // failing to load the program.
  F.fromRect = ProcAs<decltype(F.fromRect)>(BarUser32Proc("MonitorFromRect"));
  F.fromPoint = ProcAs<decltype(F.fromPoint)>(BarUser32Proc("MonitorFromPoint"));
  F.info = ProcAs<decltype(F.info)>(BarUser32Proc("GetMonitorInfoA"));
  // MonitorFromWindow is part of the set the system must have.
  return F.fromRect && F.fromPoint && F.info && BarUser32Proc("MonitorFromWindow") &&
         Family().queries.GetSystemMetrics(SM_CMONITORS) > 1;
}

TRect MonitorRect(HMONITOR Monitor, const TMonitorFunctions& F, bool WorkArea) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // A nil monitor or a failed query falls back to the primary monitor, so callers get a usable
  // rectangle.
  if (!Monitor || !F.info(Monitor, &info)) return PrimaryMonitorRect(WorkArea);
  return WorkArea ? TRect(info.rcWork) : TRect(info.rcMonitor);
}

// Frame of R with the thickness Size, as a region (nil when R is nil).
HRGN FrameRegion(const RECT* R, SIZE Size) {
  // The caller owns the region. A rectangle 0,0,100,50 with thickness 4 by 4 loses its inside
  // 4,4,96,46 and keeps a ring 4 pixels wide.
  if (!R) return nullptr;
  HRGN outer = CreateRectRgnIndirect(R);
  HRGN inner =
      CreateRectRgn(R->left + Size.cx, R->top + Size.cy, R->right - Size.cx, R->bottom - Size.cy);
  CombineRgn(outer, outer, inner, RGN_DIFF);
  DeleteObject(inner);
  return outer;
}

void InvertRegion(HDC DC, HRGN Region, HBRUSH Brush) {
  if (!Region) return;
  RECT box;
  if (GetRgnBox(Region, &box) == NULLREGION) return;
  SaveDC(DC);
  // RGN_AND narrows the clip already set, so the caller's limits still hold, and the fill of the
  // whole bounding box reaches only the region.
  ExtSelectClipRgn(DC, Region, RGN_AND);
  HGDIOBJ old = SelectObject(DC, Brush);
  PatBlt(DC, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
  SelectObject(DC, old);
  RestoreDC(DC, -1);
}

// Prints a window into DC at its place relative to Origin (screen
// coordinates of the DC's origin), clipped to it.
void PrintInto(HWND Child, HDC DC, POINT Origin) {
  RECT r;
  GetWindowRect(Child, &r);
  int saved = SaveDC(DC);
  POINT org;
  GetViewportOrgEx(DC, &org);
  // The window prints from its own 0,0, so the origin moves to its place: with Origin at 100,100
  // and the window at 130,120 it shifts by 30,20.
  SetViewportOrgEx(DC, org.x + r.left - Origin.x, org.y + r.top - Origin.y, nullptr);
  IntersectClipRect(DC, 0, 0, r.right - r.left, r.bottom - r.top);
  SendMessageA(Child, WM_PRINT, reinterpret_cast<WPARAM>(DC),
               PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED);
  RestoreDC(DC, saved);
}

struct TOwnedSearch {
  HWND owner;
  std::vector<HWND> found;
};

// Visible by its own style: a window printed while hidden (a popup about to
// appear) still shows its children.
bool HasVisibleStyle(HWND Wnd) { return GetWindowLongPtrA(Wnd, GWL_STYLE) & WS_VISIBLE; }

BOOL CALLBACK CollectOwned(HWND Wnd, LPARAM Data) {
  auto* search = reinterpret_cast<TOwnedSearch*>(Data);
  // Only directly owned windows are taken; PrintInto passes PRF_OWNED on, so each of them is asked
  // for its own.
  if (GetWindow(Wnd, GW_OWNER) == search->owner && HasVisibleStyle(Wnd))
    search->found.push_back(Wnd);
  return TRUE;
}

// Sorts Items[L..R] in place; equal items may change their order. Compare must be consistent and
// answer 0 for an item against itself, because the inner scans have no bounds check and rely on it
// to stop.
void QuickSort(void** Items, int L, int R, TListContextCompare Compare, void* Data) {
  do {
    int i = L;
    int j = R;
    // Kept by value, since the swaps move the item. With 3,1,2 the pivot is 1: the first pass
    // swaps 3 and 1, leaving i = 1 and j = 0, and the loop goes on with 3,2.
    void* pivot = Items[(L + R) / 2];
    do {
      while (Compare(Items[i], pivot, Data) < 0) ++i;
      while (Compare(Items[j], pivot, Data) > 0) --j;
      if (i <= j) {
        std::swap(Items[i], Items[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The smaller part recursively, the larger in the loop: the depth stays
    // logarithmic.
    if (j - L < R - i) {
      if (L < j) QuickSort(Items, L, j, Compare, Data);
      L = i;
    } else {
      if (i < R) QuickSort(Items, i, R, Compare, Data);
      R = j;
    }
  } while (L < R);
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up

void BarFamilyInitialize() {
  // Nested starts are only counted; the first one does the work.
  if (starts++ > 0) return;
  family = new TBarFamily;
  // The family and its queries must be in place before RebuildMenuFont, which reaches both through
  // Family().
  family->queries = DefaultBarSystemQueries();
  try {
    family->menuFont = Create<TFont>();
    RebuildMenuFont();
  } catch (...) {
    if (family->menuFont) family->menuFont->Free();
    delete family;
    family = nullptr;
    // Back to zero, so that a later start tries again from the beginning.
    starts = 0;
    throw;
  }
}

void BarFamilyFinalize() {
  // Only the finish that matches the first start goes on; one without a start does nothing.
  if (starts == 0 || --starts > 0) return;
  // The animation and the hooks end while the shared state still exists, before the font and the
  // state they may need are gone.
  FinalizeBarAnimation();
  FinalizeBarHooks();
  family->menuFont->Free();
  if (family->comctl) FreeLibrary(family->comctl);
  delete family;
  family = nullptr;
}

bool BarFamilyStarted() { return family != nullptr; }

TFont* MenuFont() { return family ? family->menuFont : nullptr; }

void RebuildMenuFont() {
  TBarFamily& f = Family();
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = kNonClientMetricsSize;
  // When the query fails the font stays as it was.
  if (f.queries.SystemParametersInfo(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0))
    f.menuFont->SetHandle(CreateFontIndirectA(&metrics.lfMenuFont));
}

TBarSystemQueries DefaultBarSystemQueries() {
  return TBarSystemQueries{SystemParametersInfoA, GetVersionExA,     GetSystemMetrics, GetCursorPos,
                           DefaultUser32Proc,     HKEY_CURRENT_USER, GetMessagePos};
}

const TBarSystemQueries& BarSystemQueries() { return Family().queries; }

TBarSystemQueries SetBarSystemQueries(const TBarSystemQueries& Queries) {
  TBarFamily& f = Family();
  TBarSystemQueries previous = f.queries;
  f.queries = Queries;
  // Answers kept from the old queries must not outlive them. The comctl32 handle stays, as it does
  // not come from the queries.
  f.delayRead = false;
  f.user32Procs.clear();
  return previous;
}

std::vector<void*>& BarShortCutToolbars() { return Family().shortCutToolbars; }

bool BarTakeFirstPopup() {
  TBarFamily& f = Family();
  const bool first = !f.popupShown;
  // True once in the life of the shared state; a full finish and a new start make the next popup
  // the first again.
  f.popupShown = true;
  return first;
}

FARPROC BarUser32Proc(const char* Name) {
  TBarFamily& f = Family();
  auto found = f.user32Procs.find(Name);
  if (found != f.user32Procs.end()) return found->second;
  FARPROC proc = f.queries.GetUser32Proc(Name);
  // A nil answer is kept as well, so a function the system lacks is not looked up at every call.
  f.user32Procs.emplace(Name, proc);
  return proc;
}

// ---------------------------------------------------------------------------
// System settings

int MenuOpenDelay() {
  TBarFamily& f = Family();
  if (Version().dwMajorVersion < 4) return 400;
  int result = 0;
  if (!f.queries.SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &result, 0)) {
    if (!f.delayRead) {
      f.delay = ReadRegistryMenuDelay(f.queries.UserKey);
      f.delayRead = true;
    }
    result = f.delay;
  }
  // The registry text may hold a negative number; callers get 0 or more.
  return result < 0 ? 0 : result;
}

bool FlatMenusOn() {
  if (!IsWindowsXPOrLater()) return false;
  BOOL on = FALSE;
  return Family().queries.SystemParametersInfo(SPI_GETFLATMENU, 0, &on, 0) && on;
}

bool CuesAlwaysOn() {
  if (Version().dwMajorVersion < 5) return true;
  BOOL on = FALSE;
  // A failed query counts as on, so the underlines show rather than vanish; FlatMenusOn takes a
  // failure as off.
  return !Family().queries.SystemParametersInfo(SPI_GETKEYBOARDCUES, 0, &on, 0) || on;
}

bool IsWindowsXPOrLater() {
  OSVERSIONINFOA v = Version();
  // Version 5.0 fails, 5.1 passes by its minor number and 6.0 by its major one.
  return v.dwPlatformId == VER_PLATFORM_WIN32_NT &&
         (v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion > 0));
}

bool MenuSoundAssigned(const AnsiString& Alias) {
  OSVERSIONINFOA v = Version();
  // Without the newer registry check a sound is assumed to be there; PlayMenuSound's SND_NODEFAULT
  // still keeps the default sound away.
  if (v.dwPlatformId != VER_PLATFORM_WIN32_NT || v.dwMajorVersion < 5) return true;
  AnsiString path = "AppEvents\\Schemes\\Apps\\.Default\\" + Alias + "\\.Current";
  HKEY key = nullptr;
  if (RegOpenKeyExA(Family().queries.UserKey, path.c_str(), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return false;
  // Only whether a file name is there matters: a short probe is enough, and a
  // value too long for it has one.
  char probe[8] = {};
  DWORD size = sizeof(probe);
  LONG answer =
      RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(probe), &size);
  RegCloseKey(key);
  if (answer == ERROR_MORE_DATA) return true;
  // An empty value is stored as a lone terminator or as no bytes at all, and both mean no sound.
  return answer == ERROR_SUCCESS && size > 0 && probe[0] != '\0';
}

void PlayMenuSound(const AnsiString& Alias) {
  if (MenuSoundAssigned(Alias))
    UIService()->PlayWave(Alias, nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
}

// GetActiveWindow knows only the calling thread's windows, so the answer is about the application
// only when asked on the GUI thread.
bool AppIsActive() { return GetActiveWindow() != nullptr; }

UINT KeyboardCodePage() {
  // The low word of a keyboard layout handle is its language.
  LANGID language = LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)));
  char text[16] = {};
  if (GetLocaleInfoA(MAKELCID(language, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, text,
                     sizeof(text)) <= 0)
    return 0;
  int page = 0;
  // A language without an ANSI code page reports 0, which ends here as unknown together with pages
  // not installed.
  if (!TryStrToInt(text, page) || page <= 0 || !IsValidCodePage(static_cast<UINT>(page))) return 0;
  return static_cast<UINT>(page);
}

// ---------------------------------------------------------------------------
// Monitors

TRect PrimaryMonitorRect(bool WorkArea) {
  TBarFamily& f = Family();
  RECT r;
  // If the work area cannot be read, the whole screen serves instead.
  if (WorkArea && f.queries.SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0)) return TRect(r);
  return TRect(0, 0, f.queries.GetSystemMetrics(SM_CXSCREEN),
               f.queries.GetSystemMetrics(SM_CYSCREEN));
}

TRect MonitorRectForRect(const TRect& R, bool WorkArea) {
  TMonitorFunctions f;
  if (!MultiMonitor(f)) return PrimaryMonitorRect(WorkArea);
  RECT r = R;
  return MonitorRect(f.fromRect(&r, MONITOR_DEFAULTTONEAREST), f, WorkArea);
}

TRect MonitorRectAtPoint(const TPoint& P, bool WorkArea) {
  TMonitorFunctions f;
  if (!MultiMonitor(f)) return PrimaryMonitorRect(WorkArea);
  return MonitorRect(f.fromPoint(P, MONITOR_DEFAULTTONEAREST), f, WorkArea);
}

TPoint CurrentMessagePos() {
  const DWORD pos = Family().queries.GetMessagePos();
  // The halves are signed: left of or above the primary monitor coordinates are negative, and
  // 0xFFF6 must become -10, not 65526.
  return TPoint(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
}

bool RequestMouseLeave(HWND Wnd, DWORD Flags) {
  using TTrack = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);
  TBarFamily& f = Family();
  auto track = ProcAs<TTrack>(BarUser32Proc("TrackMouseEvent"));
  if (!track) {
    if (!f.comctlLoaded) {
      // Set before the attempt, so a failed load is not repeated at each call. A loaded library
      // stays until BarFamilyFinalize.
      f.comctlLoaded = true;
      // Keeps the system from showing a message box if the file cannot be opened; the previous
      // mode is put back right after.
      UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
      f.comctl = LoadLibraryA("comctl32.dll");
      SetErrorMode(mode);
    }
    if (f.comctl) track = ProcAs<TTrack>(GetProcAddress(f.comctl, "_TrackMouseEvent"));
    if (!track) return false;
  }
  TRACKMOUSEEVENT request{};
  request.cbSize = sizeof(request);
  request.dwFlags = Flags;
  request.hwndTrack = Wnd;
  request.dwHoverTime = 0;
  return track(&request) != FALSE;
}

// ---------------------------------------------------------------------------
// Text helpers

AnsiString RemoveAccelMarks(const AnsiString& S, const TSysLocale& Locale) {
  AnsiString result;
  result.reserve(S.size());
  std::size_t i = 0;
  while (i < S.size()) {
    if (S[i] == '&') {
      ++i;  // the mark goes; the character after it stays, "&" of "&&" too
      // A lone mark at the end has nothing to underline and is dropped.
      if (i >= S.size()) break;
    }
    if (IsLead(Locale, S[i]) && i + 1 < S.size()) {
      result.append(S, i, 2);
      i += 2;
    } else {
      result += S[i++];
    }
  }
  return result;
}

AnsiString DoubleAmpersands(const AnsiString& S, const TSysLocale& Locale) {
  AnsiString result;
  result.reserve(S.size() + 4);
  std::size_t i = 0;
  while (i < S.size()) {
    // Copied as a pair, so a second byte is never examined as a character of its own.
    if (IsLead(Locale, S[i]) && i + 1 < S.size()) {
      result.append(S, i, 2);
      i += 2;
      continue;
    }
    if (S[i] == '&') result += '&';
    result += S[i++];
  }
  return result;
}

AnsiString DropTrailingPunctuation(const AnsiString& S, const TSysLocale& Locale) {
  // Without this check the second byte of a double-byte character could be cut off as punctuation.
  if (!LastIsSingleByte(S, Locale)) return S;
  // The size limits keep a text that is nothing but the punctuation. Only one ending goes:
  // "Name:..." becomes "Name:".
  if (S.size() >= 2 && S.back() == ':') return S.substr(0, S.size() - 1);
  if (S.size() >= 4 && S.compare(S.size() - 3, 3, "...") == 0) return S.substr(0, S.size() - 3);
  return S;
}

char AccelCharOf(const AnsiString& S, const TSysLocale& Locale) {
  char result = 0;
  std::size_t i = 0;
  while (i < S.size()) {
    if (S[i] == '&') {
      if (i + 1 >= S.size()) break;
      // A doubled mark is a literal "&" and is skipped whole.
      if (S[i + 1] == '&') {
        i += 2;
        continue;
      }
      // Later marks overwrite earlier ones: "&File &Edit" gives "E". Of a double-byte character
      // only the lead byte is answered.
      result = S[i + 1];
      ++i;  // on to the marked character itself
      continue;
    }
    i += IsLead(Locale, S[i]) && i + 1 < S.size() ? 2 : 1;
  }
  return result;
}

int GetTextWidth(HDC DC, const AnsiString& S, bool Prefix) {
  AnsiString text = Prefix ? RemoveAccelMarks(S) : S;
  SIZE size{};
  GetTextExtentPoint32A(DC, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

int TextHeightOf(HDC DC) {
  TEXTMETRICA metrics{};
  GetTextMetricsA(DC, &metrics);
  return metrics.tmHeight;
}

int CeilDivide(int X, int D) {
  int result = X / D;
  // C++ division cuts toward zero, so a remainder moves the result one step outward: 7 / 2 gives
  // 4, -7 / 2 gives -4, and 6 / 2 stays 3. D must not be 0.
  if (X % D != 0) result += (X < 0) != (D < 0) ? -1 : 1;
  return result;
}

// ---------------------------------------------------------------------------
// List helpers

bool AppendUnique(TList*& List, void* Item) {
  // The list is made even if nothing gets added, so List is not nil after the call.
  if (!List) List = Create<TList>();
  if (List->IndexOf(Item) >= 0) return false;
  List->Add(Item);
  return true;
}

bool InsertUniqueAtFront(TList*& List, void* Item) {
  if (!List) List = Create<TList>();
  if (List->IndexOf(Item) >= 0) return false;
  List->Insert(0, Item);
  return true;
}

void RemoveAndPrune(TList*& List, void* Item) {
  if (!List) return;
  List->Remove(Item);
  // Also frees a list that was empty before the call. Other copies of the pointer then dangle, so
  // callers should keep only List itself.
  if (List->Count() == 0) FreeAndNil(List);
}

void SortListWithContext(TList* List, TListContextCompare Compare, void* Data) {
  // Fewer than two items must not reach QuickSort: it reads a pivot before it tests its range, and
  // an empty list has none.
  if (List && List->Count() > 1) QuickSort(List->List(), 0, List->Count() - 1, Compare, Data);
}

// ---------------------------------------------------------------------------
// Messages

void PumpPaintMessages() {
  // One pass over the windows waiting for paint: a window whose paint
  // handler leaves it invalid comes back at once, and would keep the loop
  // that wants the screen painted from ever starting.
  std::vector<HWND> painted;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    // PeekMessage hands out WM_QUIT whatever the filter says. Swallowed here, it would leave the
    // application's main loop running.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (std::find(painted.begin(), painted.end(), msg.hwnd) != painted.end()) return;
    painted.push_back(msg.hwnd);
    DispatchMessageA(&msg);
  }
}

// Both bounds are included. First and Last both 0 mean no filter to PeekMessage, and messages of
// every kind would go.
void DiscardMessages(UINT First, UINT Last) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, First, Last, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Drawing

void ClipToFrameUpdate(HWND Wnd, HDC DC, HRGN Region) {
  if (!Region || Region == reinterpret_cast<HRGN>(1)) return;
  RECT r;
  GetWindowRect(Wnd, &r);
  // If the region cannot be selected, the whole window is painted: too much rather than too
  // little.
  if (SelectClipRgn(DC, Region) == ERROR) {
    HRGN whole = CreateRectRgnIndirect(&r);
    SelectClipRgn(DC, whole);
    DeleteObject(whole);
  }
  // Region and window rectangle are in screen coordinates, while a window DC starts at the
  // window's corner. For a window at 200,100 a region starting at x 210 moves to x 10.
  OffsetClipRgn(DC, -r.left, -r.top);
}

void PrintNonClient(HWND Wnd, TMessage& Message, TNCPaintProc NCPaint, void* Data) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  LPARAM flags = Message.LParam;
  Message.Result = 0;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(Wnd)) return;
  int saved = SaveDC(dc);
  // The frame comes first, while the DC's origin is still the window's corner.
  if ((flags & PRF_NONCLIENT) && NCPaint) NCPaint(Wnd, dc, Data);
  if (flags & PRF_CLIENT) {
    RECT window;
    GetWindowRect(Wnd, &window);
    POINT client{0, 0};
    ClientToScreen(Wnd, &client);
    RECT area;
    GetClientRect(Wnd, &area);
    POINT org;
    GetViewportOrgEx(dc, &org);
    // From here on 0,0 is the client corner: for a window at 100,100 with its client area at
    // 104,123 the origin moves by 4,23. The children and owned windows below are placed from that
    // corner and clipped to this area too.
    SetViewportOrgEx(dc, org.x + client.x - window.left, org.y + client.y - window.top, nullptr);
    IntersectClipRect(dc, 0, 0, area.right, area.bottom);
    if (flags & PRF_ERASEBKGND) SendMessageA(Wnd, WM_ERASEBKGND, Message.WParam, 0);
    SendMessageA(Wnd, WM_PRINTCLIENT, Message.WParam, flags);
    if (flags & PRF_CHILDREN) {
      // From the bottom of the z-order up, so that the top child lands on top.
      for (HWND child = GetWindow(GetWindow(Wnd, GW_CHILD), GW_HWNDLAST); child;
           child = GetWindow(child, GW_HWNDPREV))
        if (GetParent(child) == Wnd && HasVisibleStyle(child)) PrintInto(child, dc, client);
    }
    if (flags & PRF_OWNED) {
      TOwnedSearch search{Wnd, {}};
      EnumWindows(CollectOwned, reinterpret_cast<LPARAM>(&search));
      // EnumWindows goes from the top of the z-order down; walking backwards prints the topmost
      // window last.
      for (auto it = search.found.rbegin(); it != search.found.rend(); ++it)
        PrintInto(*it, dc, client);
    }
  }
  RestoreDC(dc, saved);
  Message.Result = 1;
}

void PrintClientArea(TWinControl* Control, TMessage& Message) {
  // The DC travels in wParam, so this relies on a paint handler that draws into a DC it finds
  // there instead of calling BeginPaint.
  Message.Result = Control->Perform(WM_PAINT, Message.WParam, 0);
}

void InvertFrame(HDC DC, const RECT* NewRect, const RECT* OldRect, SIZE NewSize, SIZE OldSize,
                 HBRUSH Brush, HBRUSH LastBrush) {
  HRGN newFrame = FrameRegion(NewRect, NewSize);
  HRGN oldFrame = FrameRegion(OldRect, OldSize);
  // Inverting twice with the same brush restores the pixel, which is how an old frame is erased.
  // If both frames are equal, the combined region is empty and the frame simply stays on screen.
  if (Brush == LastBrush && newFrame && oldFrame) {
    // Pixels in both frames would be inverted twice: leave them alone.
    CombineRgn(newFrame, newFrame, oldFrame, RGN_XOR);
    InvertRegion(DC, newFrame, Brush);
  } else {
    // The old frame has to be erased with the brush that drew it; another pattern would leave
    // traces.
    InvertRegion(DC, oldFrame, LastBrush);
    InvertRegion(DC, newFrame, Brush);
  }
  if (newFrame) DeleteObject(newFrame);
  if (oldFrame) DeleteObject(oldFrame);
}

HBRUSH CreateHalftoneBrush() {
  WORD rows[8];
  // Both bytes of each word are equal, so it does not matter which one holds the 8 pixels in use.
  // Neighbouring rows are shifted by one pixel, which makes the checkerboard.
  for (int i = 0; i < 8; ++i) rows[i] = i % 2 == 0 ? 0x5555 : 0xAAAA;
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(pattern);
  // A pattern brush does not depend on its bitmap after it is made.
  DeleteObject(pattern);
  return brush;
}

void InvertHalftoneFrame(HDC DC, const RECT* NewRect, const RECT* OldRect, SIZE NewSize,
                         SIZE OldSize) {
  HBRUSH brush = CreateHalftoneBrush();
  InvertFrame(DC, NewRect, OldRect, NewSize, OldSize, brush, brush);
  DeleteObject(brush);
}

void DrawMonoGlyph(HDC DC, const BYTE (&Rows)[8], const TRect& Glyph, bool Enabled) {
  // Monochrome bitmaps have rows of whole 16-bit words.
  WORD words[8];
  // The byte lands in the low half of the word, which is first in memory, so bit 7 is the leftmost
  // pixel: 0x80 sets just that one.
  for (int i = 0; i < 8; ++i) words[i] = Rows[i];
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, words);
  HDC memDC = CreateCompatibleDC(DC);
  HGDIOBJ oldBitmap = SelectObject(memDC, bitmap);
  // A monochrome source takes its colours from the target DC: clear bits the text colour, set bits
  // the background colour. Other colours there would spoil the operation below.
  const COLORREF oldText = SetTextColor(DC, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(DC, RGB(255, 255, 255));
  // Set bits become white, where the operation paints the brush; clear bits
  // leave what is underneath.
  constexpr DWORD kBrushWhereSet = 0x00E20746;
  // Draws the glyph once in a system colour, DY pixels lower. The system owns the brush, so it is
  // not deleted.
  auto stamp = [&](int SysColor, int DY) {
    HGDIOBJ oldBrush = SelectObject(DC, GetSysColorBrush(SysColor));
    BitBlt(DC, Glyph.Left, Glyph.Top + DY, Glyph.Width(), Glyph.Height(), memDC, 0, 0,
           kBrushWhereSet);
    SelectObject(DC, oldBrush);
  };
  if (Enabled) {
    stamp(COLOR_BTNTEXT, 0);
  } else {
    // The order matters: where the two overlap, the shadow must cover the highlight.
    stamp(COLOR_BTNHIGHLIGHT, 1);
    stamp(COLOR_BTNSHADOW, 0);
  }
  SetTextColor(DC, oldText);
  SetBkColor(DC, oldBack);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(memDC, oldBitmap);
  DeleteDC(memDC);
  DeleteObject(bitmap);
}

TRect ClientRectInWindow(HWND Wnd) {
  RECT client;
  ::GetClientRect(Wnd, &client);
  POINT origin{0, 0};
  ::ClientToScreen(Wnd, &origin);
  RECT window;
  GetWindowRect(Wnd, &window);
  // The client rectangle starts at 0,0 and moves by the width of the frame and caption: a window
  // at 100,100 with its client corner at 104,123 gives a rectangle starting at 4,23.
  OffsetRect(&client, origin.x - window.left, origin.y - window.top);
  return TRect(client);
}
