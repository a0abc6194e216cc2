// What a person sees of the main window's tray icon, the unlock box that
// comes from it, and the pictures and texts of the small boxes.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AppWindowFixture.h"
#include "ChangePassword.h"
#include "DibSurface.h"
#include "ImportRedirect.h"
#include "KeyTyping.h"
#include "LogIn.h"
#include "ModalScript.h"
#include "ScreenPixels.h"
#include "TrayIcon.h"
#include "Welcome.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableView.h"

namespace {

class TrayLookTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    activeAtCreation_ = frmMain->TrayIcon->Active();
    frmMain->TrayIcon->ShellNotify = [this](DWORD Message, PNOTIFYICONDATAA) {
      shellCalls_.push_back(Message);
      return TRUE;
    };
    // The test program has no icon of its own; the shell is only told of one.
    frmMain->TrayIcon->Icon()->SetHandle(LoadIconA(nullptr, IDI_APPLICATION));
    frmMain->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    if (TfrmEnterMasterPassword* box = frmEnterMasterPassword) box->Free();
    frmMain->TrayIcon->SetActive(false);
    AppWindowTest::TearDown();
  }
  // A double click on the icon, as the shell reports it to the icon's window.
  void DoubleClickTrayIcon() {
    SendMessageA(frmMain->TrayIcon->WindowHandle(), WM_TRAYICON, 0, WM_LBUTTONDBLCLK);
  }
  void MinimizeToTray() {
    SendMessageA(frmMain->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Application->ProcessMessages();
  }
  bool Told(DWORD Message) const {
    return std::find(shellCalls_.begin(), shellCalls_.end(), Message) != shellCalls_.end();
  }
  void SetUnlockFromTray(bool Value) {
    TQuery* options = DM->qryOptions;
    if (!options->Active()) options->Open();
    options->Edit();
    options->FieldByName("pwdsystray")->SetAsBoolean(Value);
    options->Post();
  }
  bool activeAtCreation_ = true;
  std::vector<DWORD> shellCalls_;
};

TEST_F(TrayLookTest, TheIconShowsOnlyWhileTheWindowWaitsInTheTray) {
  EXPECT_FALSE(activeAtCreation_);
  EXPECT_FALSE(frmMain->TrayIcon->Active());
  EXPECT_FALSE(Told(NIM_ADD)) << "a visible window has no tray icon";

  MinimizeToTray();
  EXPECT_FALSE(frmMain->Visible());
  EXPECT_TRUE(frmMain->TrayIcon->Active());
  EXPECT_TRUE(Told(NIM_ADD));

  shellCalls_.clear();
  DoubleClickTrayIcon();
  Application->ProcessMessages();
  EXPECT_TRUE(frmMain->Visible());
  EXPECT_EQ(frmMain->Tag(), 0);
  EXPECT_FALSE(frmMain->TrayIcon->Active());
  EXPECT_TRUE(Told(NIM_DELETE));
}

// A top-level window of another thread in front, as another program's
// window is while this one waits in the tray.
class TOtherWindowInFront {
 public:
  TOtherWindowInFront() {
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &Run, this, 0, &threadId_);
    WaitForSingleObject(ready_, 30000);
  }
  ~TOtherWindowInFront() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
    CloseHandle(ready_);
  }
  HWND Window() const { return window_; }
  TOtherWindowInFront(const TOtherWindowInFront&) = delete;
  TOtherWindowInFront& operator=(const TOtherWindowInFront&) = delete;

 private:
  static DWORD WINAPI Run(LPVOID Self) {
    auto* self = static_cast<TOtherWindowInFront*>(Self);
    self->window_ = CreateWindowExA(0, "EDIT", "Other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(self->window_);
    SetFocus(self->window_);
    SetEvent(self->ready_);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DestroyWindow(self->window_);
    return 0;
  }
  HANDLE ready_ = nullptr, thread_ = nullptr;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
};

// The unlock box takes the typed password at once: the window came from the
// tray, the box is the only thing the user sees of the program, though
// another program's window was in front.
TEST_F(TrayLookTest, TheUnlockBoxFromTheTrayHasTheKeyboardFocus) {
  OpenFixture();
  SetUnlockFromTray(true);
  MinimizeToTray();
  ASSERT_FALSE(frmMain->Visible());
  TOtherWindowInFront other;
  ASSERT_EQ(GetForegroundWindow(), other.Window());
  const size_t logLines = LogResults().size();
  HWND focusedAtShow = nullptr, passwordField = nullptr;
  bool typed = false;
  int ticksShown = 0, ticksAfterTyping = 0;
  bool missed = false;
  // The user types once the box is on the screen: a few of the script's
  // ticks after it shows (the box's own first tick comes before them). A box
  // the keys missed stays open: after many more ticks the script cancels it.
  TModalScript script([&] {
    TfrmEnterMasterPassword* box = frmEnterMasterPassword;
    if (typed) {
      if (!box || !box->Visible()) return true;
      if (++ticksAfterTyping < 500) return false;
      missed = true;
      box->SetModalResult(mrCancel);
      return true;
    }
    if (!box || !box->Visible() || ++ticksShown < 10) return false;
    focusedAtShow = GetFocus();
    passwordField = box->txtPassword->Handle();
    // The keyboard's keys go to the focused window.
    TypeKeys(GetFocus(), kFixturePassword);
    PressEnter(GetFocus());
    typed = true;
    return false;
  });
  DoubleClickTrayIcon();
  ASSERT_TRUE(typed);
  Application->ProcessMessages();
  EXPECT_EQ(focusedAtShow, passwordField);
  EXPECT_FALSE(missed) << "the box waited for a password that went nowhere";
  EXPECT_TRUE(frmMain->Visible()) << "the typed password unlocked the window";
  ASSERT_EQ(LogResults().size(), logLines + 1);
  EXPECT_EQ(LogResults().back(), "success");
  EXPECT_FALSE(frmMain->TrayIcon->Active());
}

// File Exit: the window is gone from the screen before the database is
// closed and the settings are written.
TEST_F(TrayLookTest, FileExitHidesTheWindowBeforeTheCloseDoesItsWork) {
  OpenFixture();
  ASSERT_TRUE(frmMain->Visible());
  bool visibleWhileClosing = true, iconWhileClosing = true;
  auto realClose = frmMain->CloseDatabaseStep;
  frmMain->CloseDatabaseStep = [&] {
    visibleWhileClosing = IsWindowVisible(frmMain->Handle()) != FALSE;
    iconWhileClosing = frmMain->TrayIcon->Active();
    realClose();
  };
  frmMain->mnuFileExit->Click();
  EXPECT_FALSE(visibleWhileClosing);
  EXPECT_FALSE(iconWhileClosing);
  EXPECT_FALSE(DM->DB->Connected());
  AppState.CloseForReal = false;
}

// Nine in ten pixels as in Shown: the screen still shows that picture.
bool StillShows(const std::vector<DWORD>& Now, const std::vector<DWORD>& Shown) {
  size_t same = 0;
  for (size_t i = 0; i < Now.size(); ++i) same += Now[i] == Shown[i];
  return same * 10 >= Now.size() * 9;
}

// Which graphics driver this process met, for a skip that must name its
// cause: the driver the prefix's registry asks for, the one the desktop
// loaded (its display device's key), whether the X11 driver is loaded here
// and the display this process was given.
std::string GraphicsDriverMet() {
  auto read = [](HKEY Root, const std::string& Path, const char* Name) {
    char value[256] = {};
    DWORD size = sizeof value - 1;
    if (RegGetValueA(Root, Path.c_str(), Name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
      return std::string("(none)");
    return std::string(value);
  };
  std::string desktop = "(no display device)";
  if (ATOM guid = ATOM(
          reinterpret_cast<UINT_PTR>(GetPropA(GetDesktopWindow(), "__wine_display_device_guid")))) {
    char name[64] = {};
    if (GlobalGetAtomNameA(guid, name, sizeof name))
      desktop = read(HKEY_LOCAL_MACHINE,
                     std::string("System\\CurrentControlSet\\Control\\Video\\{") + name + "}\\0000",
                     "GraphicsDriver");
  }
  const char* display = std::getenv("DISPLAY");
  return "registry Graphics=" + read(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", "Graphics") +
         ", desktop's driver " + desktop + ", winex11.drv " +
         (GetModuleHandleA("winex11.drv") ? "loaded" : "not loaded") +
         ", DISPLAY=" + (display ? display : "(unset)");
}

// File Exit on an X display without a window manager (x-display.sh runs it;
// under the null driver there is no screen to look at). From the moment the
// window is hidden until the close has done its work, a watcher on another
// thread looks at the screen again and again: the window is gone by the
// second look and never comes back. (The display takes the hide a moment
// after the program gives it, so the look already under way may still see
// the window.) The display's hide waits for a window manager that is not
// there, and the window stayed drawn for that wait before the work even
// began.
class XDisplayLookTest : public TrayLookTest {};

TEST_F(XDisplayLookTest, FileExitTakesTheWindowOffTheScreenAtOnce) {
  if (!GetPropA(frmMain->Handle(), "__wine_x11_whole_window"))
    GTEST_SKIP() << "no X display: " << GraphicsDriverMet();
  OpenFixture();
  frmMain->Update();
  Application->ProcessMessages();
  RECT area;
  GetWindowRect(frmMain->Handle(), &area);
  const std::vector<DWORD> shown = ScreenPixels(area);
  ASSERT_TRUE(StillShows(ScreenPixels(area), shown));
  const HWND window = frmMain->Handle();
  std::atomic<bool> closed{false};
  int looks = 0, seenBeforeGone = 0, seenAfterGone = 0;
  std::thread watcher([&] {
    while (IsWindowVisible(window) && !closed) Sleep(1);
    bool gone = false;
    while (!closed) {
      ++looks;
      const bool seen = StillShows(ScreenPixels(area), shown);
      gone = gone || !seen;
      if (seen) ++(gone ? seenAfterGone : seenBeforeGone);
    }
  });
  frmMain->mnuFileExit->Click();
  closed = true;
  watcher.join();
  AppState.CloseForReal = false;
  EXPECT_FALSE(DM->DB->Connected());
  EXPECT_LE(seenBeforeGone, 1) << "of " << looks << " looks at the screen during the close";
  EXPECT_EQ(seenAfterGone, 0) << "of " << looks << " looks: the window came back";
  EXPECT_FALSE(StillShows(ScreenPixels(area), shown)) << "the window left the screen";
}

// A click on a toolbar picture, as the mouse gives it to the window under it.
void ClickPicture(TControl* Picture) {
  const LPARAM at =
      MAKELPARAM(Picture->Left() + Picture->Width() / 2, Picture->Top() + Picture->Height() / 2);
  HWND window = Picture->Parent()->Handle();
  PostMessageA(window, WM_MOUSEMOVE, 0, at);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(window, WM_LBUTTONUP, 0, at);
  Application->ProcessMessages();
}

void PressTab(HWND Window) {
  PostMessageA(Window, WM_KEYDOWN, VK_TAB, 1);
  PostMessageA(Window, WM_KEYUP, VK_TAB, 0xC0000001);
  Application->ProcessMessages();
}

// The window in which the accounts grid paints its rows and headers (the
// grid's own window holds it and the scroll bars).
TWinControl* GridSite() {
  for (HWND child = GetWindow(frmMain->GridkxAll->Handle(), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (std::string(name) == "TkxGridSite") return FindControl(child);
  }
  return nullptr;
}

// A window as the screen holds it: painted whole once, then at each paint
// the window is sent, the parts it was told to repaint drawn as the window
// draws at that moment, and the pixels the window scrolls moved as the
// system moves them on the screen. What no paint reaches keeps what it
// showed.
class TGridScreen : public TObject {
 public:
  explicit TGridScreen(TWinControl* Window)
      : window_(Window),
        screen_(Window->Width(), Window->Height()),
        original_(Window->WindowProc()) {
    static const bool watched = [] {
      realScrollWindowEx = reinterpret_cast<decltype(&ScrollWindowEx)>(RedirectImport(
          "user32.dll", "ScrollWindowEx", reinterpret_cast<void*>(&WatchedScrollWindowEx)));
      return true;
    }();
    (void)watched;
    window_->PaintTo(screen_.DC(), 0, 0);
    window_->SetWindowProc(TWndMethod(this, &TGridScreen::WndProc));
    previous_ = watching;
    watching = this;
  }
  ~TGridScreen() override {
    watching = previous_;
    window_->SetWindowProc(original_);
  }
  const DibSurface& Screen() const { return screen_; }

 private:
  static inline decltype(&ScrollWindowEx) realScrollWindowEx = nullptr;
  static inline TGridScreen* watching = nullptr;
  static int WINAPI WatchedScrollWindowEx(HWND Window, int DX, int DY, const RECT* Scroll,
                                          const RECT* Clip, HRGN Update, LPRECT Updated,
                                          UINT Flags) {
    for (TGridScreen* s = watching; s; s = s->previous_)
      if (s->window_->HandleAllocated() && s->window_->Handle() == Window)
        s->Scrolled(DX, DY, Scroll, Clip);
    return realScrollWindowEx(Window, DX, DY, Scroll, Clip, Update, Updated, Flags);
  }
  // The bits of Scroll (the whole window when none) move, landing only
  // inside Clip (the whole window when none).
  void Scrolled(int DX, int DY, const RECT* Scroll, const RECT* Clip) {
    const RECT whole{0, 0, screen_.Width(), screen_.Height()};
    RECT from = whole, to = whole;
    if (Scroll) IntersectRect(&from, &whole, Scroll);
    if (Clip) IntersectRect(&to, &whole, Clip);
    ScrollDC(screen_.DC(), DX, DY, &from, &to, nullptr, nullptr);
  }
  void WndProc(TMessage& Message) {
    // A paint the system sends; a paint into a given DC is a copy.
    if (Message.Msg == WM_PAINT && Message.WParam == 0 && !drawing_) Repaint();
    original_(Message);
  }
  void Repaint() {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(window_->Handle(), region, FALSE) > NULLREGION) {
      DibSurface now(screen_.Width(), screen_.Height());
      drawing_ = true;
      window_->PaintTo(now.DC(), 0, 0);
      drawing_ = false;
      SelectClipRgn(screen_.DC(), region);
      BitBlt(screen_.DC(), 0, 0, screen_.Width(), screen_.Height(), now.DC(), 0, 0, SRCCOPY);
      SelectClipRgn(screen_.DC(), nullptr);
    }
    DeleteObject(region);
  }
  TWinControl* window_;
  DibSurface screen_;
  TWndMethod original_;
  TGridScreen* previous_ = nullptr;
  bool drawing_ = false;
};

// The pixels of a window, outside the windows of its editors (painted by
// themselves), where its screen differs from a whole paint of it.
int StalePixels(TWinControl* Window, const DibSurface& Screen) {
  DibSurface whole(Window->Width(), Window->Height());
  Window->PaintTo(whole.DC(), 0, 0);
  std::vector<RECT> editors;
  for (HWND child = GetWindow(Window->Handle(), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, Window->Handle(), reinterpret_cast<POINT*>(&r), 2);
    editors.push_back(r);
  }
  int stale = 0;
  for (int y = 0; y < Window->Height(); ++y)
    for (int x = 0; x < Window->Width(); ++x) {
      const POINT p{x, y};
      if (std::none_of(editors.begin(), editors.end(),
                       [&](const RECT& r) { return PtInRect(&r, p) != FALSE; }))
        stale += Screen.At(x, y) != whole.At(x, y);
    }
  return stale;
}

// The pixels of text in the cell of a row and a column on a screen of the
// grid's site: inside its edges, those of another colour than the most
// common one, the cell's background.
int CellInk(const DibSurface& Screen, TkxCustomGridRecord* Row, TkxCustomGridTableItem* Column) {
  TRect cell;
  Row->ViewInfo()->GetCellBoundsForItem(Column, cell);
  std::map<COLORREF, int> colours;
  int pixels = 0;
  for (int y = std::max<int>(cell.Top + 2, 0); y < std::min<int>(cell.Bottom - 2, Screen.Height());
       ++y)
    for (int x = std::max<int>(cell.Left + 2, 0); x < std::min<int>(cell.Right - 2, Screen.Width());
         ++x, ++pixels)
      ++colours[Screen.At(x, y)];
  int background = 0;
  for (const auto& [colour, count] : colours) background = std::max(background, count);
  return pixels - background;
}

// A new account row: the toolbar's Add leaves the keyboard in the new row's
// first cell wherever the focus was, and the text typed there and left with
// Tab is what the grid shows for that cell while the row is still being
// edited: on the screen too, every pixel repainted.
TEST_F(TrayLookTest, ANewRowShowsTheTextOfACellLeftWithTab) {
  OpenFixture();
  frmMain->Show();
  Application->ProcessMessages();
  TkxGridTableController* controller = frmMain->tvMain->GetController();
  TkxCustomDataController* dc = frmMain->tvMain->DataController();
  TkxCustomGridTableItem* first = frmMain->tvMain->GetVisibleItem(0);
  TWinControl* site = GridSite();
  ASSERT_NE(site, nullptr);
  struct Start {
    const char* name;
    std::function<void()> focus;
  } starts[] = {
      {"the group tree", [] { frmMain->Treekx->SetFocus(); }},
      {"the quick find box", [] { frmMain->txtFind->SetFocus(); }},
      {"the grid", [] { frmMain->GridkxAll->SetFocus(); }},
      // A field of the account panel with a change not yet saved.
      {"the panel's user ID",
       [] {
         frmMain->txtIDc->SetFocus();
         TypeKeys(GetFocus(), "me");
       }},
      // Add again while the last new row is still being edited.
      {"the new row's editor", [] {}},
  };
  int n = 0;
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    start.focus();
    Application->ProcessMessages();
    const int records = dc->GetRecordCount();
    ClickPicture(frmMain->TBPasswordAdd);
    ASSERT_EQ(dc->GetRecordCount(), records + 1);
    ASSERT_TRUE(controller->IsEditing());
    ASSERT_EQ(controller->GetFocusedColumn(), first);
    TkxCustomEdit* editor = controller->EditingController()->InplaceEdit();
    ASSERT_NE(editor, nullptr);
    const HWND focus = GetFocus();
    EXPECT_TRUE(focus == editor->Handle() || IsChild(editor->Handle(), focus))
        << "the keys go to the new row's first cell";
    const std::string text = "Brand new shop " + std::to_string(++n);
    TypeKeys(GetFocus(), text);
    Application->ProcessMessages();
    TGridScreen screen(site);
    PressTab(GetFocus());
    EXPECT_EQ(StalePixels(site, screen.Screen()), 0);
    // The cell on the screen holds the text's dark ink.
    TkxCustomGridRecord* left = controller->GetFocusedRow();
    ASSERT_TRUE(left && left->ViewInfo());
    EXPECT_GT(CellInk(screen.Screen(), left, first), 20) << "the cell shows the text";
    const int record = dc->GetFocusedRecordIndex();
    ASSERT_GE(record, 0);
    EXPECT_NE(controller->GetFocusedColumn(), first) << "Tab moved on";
    EXPECT_EQ(DM->qryPasswords->State(), dsEdit) << "the row is still being edited";
    EXPECT_EQ(std::string(dc->GetDisplayText(record, first->Index()).c_str()), text);
    // The cell is drawn from that text.
    TkxCustomGridRecord* row = controller->GetFocusedRow();
    ASSERT_NE(row, nullptr);
    AnsiString drawn;
    row->GetDisplayText(first->Index(), drawn);
    EXPECT_EQ(std::string(drawn.c_str()), text);
  }
  if (HoldRequested()) {
    // For the picture: the window made smaller and larger again first, so
    // that the group tree shows how it paints after a resize.
    const TRect bounds = frmMain->BoundsRect();
    frmMain->SetBounds(bounds.Left, bounds.Top, bounds.Width() * 2 / 3, bounds.Height() * 2 / 3);
    Application->ProcessMessages();
    frmMain->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    HoldForPicture();
  }
}

// A click on an arrow of the grid's horizontal scroll bar, as the mouse gives
// it (Left: the left arrow).
void ClickScrollArrow(bool Left) {
  HWND bar = nullptr;
  EnumChildWindows(
      frmMain->GridkxAll->Handle(),
      [](HWND Child, LPARAM Found) -> BOOL {
        char name[32] = {};
        GetClassNameA(Child, name, sizeof name);
        RECT r;
        GetWindowRect(Child, &r);
        if (std::string(name) != "TkxControlScrollBar" || !IsWindowVisible(Child) ||
            r.right - r.left <= r.bottom - r.top)
          return TRUE;
        *reinterpret_cast<HWND*>(Found) = Child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&bar));
  ASSERT_NE(bar, nullptr);
  RECT r;
  GetClientRect(bar, &r);
  const LPARAM at = MAKELPARAM(Left ? 3 : r.right - 3, r.bottom / 2);
  PostMessageA(bar, WM_MOUSEMOVE, 0, at);
  PostMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(bar, WM_LBUTTONUP, 0, at);
  Application->ProcessMessages();
}

// The cells of a new row typed in and left with Tab keep their text on the
// screen while the grid scrolls sideways and back: the Description and ID
// cells scroll out of sight and in again, by Tab, Shift+Tab and the scroll
// bar, and the row is still being edited all the while.
TEST_F(TrayLookTest, ANewRowKeepsItsCellsWhenTheGridScrollsSideways) {
  OpenFixture();
  frmMain->pnlZoom->SetVisible(true);
  frmMain->Show();
  Application->ProcessMessages();
  TkxGridTableController* controller = frmMain->tvMain->GetController();
  TkxCustomDataController* dc = frmMain->tvMain->DataController();
  TWinControl* site = GridSite();
  ASSERT_NE(site, nullptr);
  TkxCustomGridTableItem* description = frmMain->tvMainDescription;
  TkxCustomGridTableItem* id = frmMain->tvMainID;
  ASSERT_EQ(frmMain->tvMain->GetVisibleItem(0), description);
  ASSERT_EQ(frmMain->tvMain->GetVisibleItem(1), id);
  const int columns = frmMain->tvMain->GetVisibleItemCount();
  ASSERT_GT(controller->GetDataWidth(), site->Width()) << "the columns do not fit: it scrolls";
  auto tabOn = [&] {
    for (int i = 0; i < columns && controller->LeftPos() == 0; ++i) PressTab(GetFocus());
  };
  auto scrollBarToTheRight = [&] {
    for (int i = 0; i < 500 && controller->LeftPos() < controller->GetDataWidth() - site->Width();
         ++i)
      ClickScrollArrow(false);
  };
  auto shiftTabBack = [&] {
    for (int i = 0; i < columns && controller->GetFocusedColumn() != description; ++i)
      PostKeyWith(GetFocus(), VK_TAB, {VK_SHIFT});
  };
  auto scrollBarBack = [&] {
    for (int i = 0; i < 500 && controller->LeftPos() > 0; ++i) ClickScrollArrow(true);
  };
  struct Way {
    const char* name;
    std::function<void()> away, back;
  } ways[] = {
      {"Tab on, Shift+Tab back", tabOn, shiftTabBack},
      {"Tab on, the scroll bar back", tabOn, scrollBarBack},
      {"the scroll bar both ways", scrollBarToTheRight, scrollBarBack},
  };
  int n = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    frmMain->GridkxAll->SetFocus();
    ClickPicture(frmMain->TBPasswordAdd);
    ASSERT_TRUE(controller->IsEditing());
    ASSERT_EQ(controller->LeftPos(), 0);
    const std::string shop = "Shop " + std::to_string(++n), user = "buyer" + std::to_string(n);
    TypeKeys(GetFocus(), shop);
    PressTab(GetFocus());
    ASSERT_EQ(controller->GetFocusedColumn(), id);
    // The first key opens the cell's editor, which takes the rest.
    for (char c : user) TypeKeys(GetFocus(), std::string(1, c));
    Application->ProcessMessages();
    TGridScreen screen(site);
    PressTab(GetFocus());
    way.away();
    EXPECT_GT(controller->LeftPos(), 0) << "the grid scrolled";
    way.back();
    ASSERT_EQ(controller->LeftPos(), 0);
    EXPECT_EQ(DM->qryPasswords->State(), dsEdit) << "the row is still being edited";
    EXPECT_EQ(StalePixels(site, screen.Screen()), 0);
    TkxCustomGridRecord* row = controller->GetFocusedRow();
    ASSERT_TRUE(row && row->ViewInfo());
    const int record = row->RecordIndex();
    EXPECT_EQ(std::string(dc->GetDisplayText(record, description->Index()).c_str()), shop);
    EXPECT_EQ(std::string(dc->GetDisplayText(record, id->Index()).c_str()), user);
    EXPECT_GT(CellInk(screen.Screen(), row, description), 20) << "the Description cell is blank";
    EXPECT_GT(CellInk(screen.Screen(), row, id), 20) << "the ID cell is blank";
  }
}

// Pixels of one colour in a rectangle of a painted surface.
int CountColour(DibSurface& Surface, const TRect& Area, COLORREF Colour) {
  int n = 0;
  for (int y = Area.Top; y < Area.Bottom; ++y)
    for (int x = Area.Left; x < Area.Right; ++x) n += Surface.At(x, y) == Colour;
  return n;
}

TEST_F(TrayLookTest, TheWelcomeBoxShowsTwoPicturesBesideItsText) {
  TOwned<TfrmWelcome> box = CreateOwned<TfrmWelcome>(Application);
  box->Show();
  Application->ProcessMessages();
  TPanel* panel = box->pnlWhite;
  DibSurface s(panel->Width(), panel->Height());
  panel->PaintTo(s.DC(), 0, 0);
  // The lock's orange and the database's blue, each in its own half, and
  // neither over the text.
  const COLORREF lockOrange = RGB(0xE0, 0x8A, 0x10), databaseBlue = RGB(0x2A, 0x62, 0xB8);
  const int half = panel->Width() / 2;
  EXPECT_GT(CountColour(s, TRect(0, 0, half, panel->Height()), lockOrange), 200);
  EXPECT_GT(CountColour(s, TRect(half, 0, panel->Width(), panel->Height()), databaseBlue), 200);
  const TRect text = box->lblText->BoundsRect();
  EXPECT_EQ(CountColour(s, text, lockOrange) + CountColour(s, text, databaseBlue), 0);
  HoldForViewing();
  box->Hide();
}

// Every label of Change Master Password shows its whole text.
TEST_F(TrayLookTest, ChangeMasterPasswordLabelsAreNotCutOff) {
  TOwned<TfrmChangePassword> box = CreateOwned<TfrmChangePassword>(Application);
  box->Show();
  Application->ProcessMessages();
  for (TLabel* label : {box->lblCurrent, box->lblNew, box->lblVerify}) {
    SCOPED_TRACE(label->Caption());
    HDC dc = GetDC(box->Handle());
    HGDIOBJ old = SelectObject(dc, label->Font()->Handle());
    SIZE size{};
    GetTextExtentPoint32A(dc, label->Caption().c_str(), int(label->Caption().size()), &size);
    SelectObject(dc, old);
    ReleaseDC(box->Handle(), dc);
    // Room beyond the measured extent: drawn glyphs may reach past it.
    EXPECT_GE(label->Width(), size.cx + 4);
    EXPECT_LE(label->Left() + label->Width(), box->txtCurrent->Left()) << "no overlap";
  }
  HoldForViewing();
  box->Hide();
}

}  // namespace
