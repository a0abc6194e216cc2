// What a person sees of the main window's tray icon, the unlock box that
// comes from it, and the pictures and texts of the small boxes.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "AppWindowFixture.h"
#include "ChangePassword.h"
#include "DibSurface.h"
#include "KeyTyping.h"
#include "LogIn.h"
#include "ModalScript.h"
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

// The accounts grid as the screen holds it: painted whole once, then at each
// paint the grid is sent, the parts it was told to repaint drawn as the grid
// draws at that moment. What no paint reaches keeps what it showed.
class TGridScreen : public TObject {
 public:
  explicit TGridScreen(TWinControl* Grid)
      : grid_(Grid), screen_(Grid->Width(), Grid->Height()), original_(Grid->WindowProc()) {
    grid_->PaintTo(screen_.DC(), 0, 0);
    grid_->SetWindowProc(TWndMethod(this, &TGridScreen::WndProc));
  }
  ~TGridScreen() override { grid_->SetWindowProc(original_); }
  const DibSurface& Screen() const { return screen_; }

 private:
  void WndProc(TMessage& Message) {
    if (Message.Msg == WM_PAINT && !drawing_) Repaint();
    original_(Message);
  }
  void Repaint() {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(grid_->Handle(), region, FALSE) > NULLREGION) {
      DibSurface now(screen_.Width(), screen_.Height());
      drawing_ = true;
      grid_->PaintTo(now.DC(), 0, 0);
      drawing_ = false;
      SelectClipRgn(screen_.DC(), region);
      BitBlt(screen_.DC(), 0, 0, screen_.Width(), screen_.Height(), now.DC(), 0, 0, SRCCOPY);
      SelectClipRgn(screen_.DC(), nullptr);
    }
    DeleteObject(region);
  }
  TWinControl* grid_;
  DibSurface screen_;
  TWndMethod original_;
  bool drawing_ = false;
};

// The pixels of the grid, outside the windows of its editors (painted by
// themselves), where its screen differs from a whole paint of it.
int StalePixels(TWinControl* Grid, const DibSurface& Screen) {
  DibSurface whole(Grid->Width(), Grid->Height());
  Grid->PaintTo(whole.DC(), 0, 0);
  std::vector<RECT> editors;
  for (HWND child = GetWindow(Grid->Handle(), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, Grid->Handle(), reinterpret_cast<POINT*>(&r), 2);
    editors.push_back(r);
  }
  int stale = 0;
  for (int y = 0; y < Grid->Height(); ++y)
    for (int x = 0; x < Grid->Width(); ++x) {
      const POINT p{x, y};
      if (std::none_of(editors.begin(), editors.end(),
                       [&](const RECT& r) { return PtInRect(&r, p) != FALSE; }))
        stale += Screen.At(x, y) != whole.At(x, y);
    }
  return stale;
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
    TGridScreen screen(frmMain->GridkxAll);
    PressTab(GetFocus());
    EXPECT_EQ(StalePixels(frmMain->GridkxAll, screen.Screen()), 0);
    // The cell on the screen holds the text's dark ink.
    TkxCustomGridRecord* left = controller->GetFocusedRow();
    ASSERT_TRUE(left && left->ViewInfo());
    TRect cell;
    left->ViewInfo()->GetCellBoundsForItem(first, cell);
    int ink = 0;
    for (int y = std::max<int>(cell.Top, 0);
         y < std::min<int>(cell.Bottom, screen.Screen().Height()); ++y)
      for (int x = std::max<int>(cell.Left, 0);
           x < std::min<int>(cell.Right, screen.Screen().Width()); ++x) {
        const COLORREF c = screen.Screen().At(x, y);
        ink += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
      }
    EXPECT_GT(ink, 20) << "the cell shows the text";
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
