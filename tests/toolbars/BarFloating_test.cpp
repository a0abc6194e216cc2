// Floating dockable windows on a real form: the host window they float in,
// its frame, hit testing and activation, and the rules that show, hide, own
// and stack it.
#include <cstdio>

#include "BarDock.h"
#include "BarDockableWindow.h"
#include "BarFixture.h"
#include "BarFloatingWindowParent.h"
#include "BarHooks.h"
#include "StdCtrls.h"

namespace {

// A dockable window of fixed content size that records the menu messages a
// dock forwards to it.
class TFloatWindow : public TBarCustomDockableWindow {
  KL_CLASS(TFloatWindow, TBarCustomDockableWindow)
 public:
  explicit TFloatWindow(TComponent* AOwner) : TBarCustomDockableWindow(AOwner) {
    // Adds to the inherited style set instead of replacing it, so the styles of the base class
    // stay in force.
    SetControlStyle(ControlStyle() + TControlStyle{csMenuEvents});
  }
  // The arguments are ignored: the size is the same docked or floating, which lets the tests
  // expect a host client area of exactly 120 x 30 right after floating.
  void ComputeSizeFor(bool UseCurrent, TPoint& Size, TBarDock* Dock, bool Floating) override {
    (void)UseCurrent;
    (void)Dock;
    (void)Floating;
    GetContentSize(Size);
  }
  void GetContentSize(TPoint& Size) override { Size = TPoint(120, 30); }
  using TBarCustomDockableWindow::SetSizingOptions;
  using TBarCustomDockableWindow::VisibleNow;

  std::vector<UINT> forwarded;

 protected:
  // Stops WM_SYSCOMMAND before the inherited handling. The result of 1 lets the sender tell that
  // this window took the message.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_SYSCOMMAND) {
      forwarded.push_back(Message.Msg);
      Message.Result = 1;
      return;
    }
    inherited::WndProc(Message);
  }
};

// Pretends that gradient captions are on, whatever the desktop's setting. Other questions go to
// the system, so the frame's real metrics still hold.
bool GradientOn(UINT Action, UINT Param, PVOID Value, UINT WinIni) {
  if (Action == SPI_GETGRADIENTCAPTIONS) {
    *static_cast<BOOL*>(Value) = TRUE;
    return true;
  }
  return SystemParametersInfoA(Action, Param, Value, WinIni) != FALSE;
}
// Gives GradientOn the calling convention and return type that the replaceable query needs.
BOOL WINAPI GradientCaptionsOn(UINT Action, UINT Param, PVOID Value, UINT WinIni) {
  return GradientOn(Action, Param, Value, WinIni) ? TRUE : FALSE;
}
BOOL WINAPI GradientCaptionsOff(UINT Action, UINT Param, PVOID Value, UINT WinIni) {
  if (Action == SPI_GETGRADIENTCAPTIONS) {
    *static_cast<BOOL*>(Value) = FALSE;
    return TRUE;
  }
  return SystemParametersInfoA(Action, Param, Value, WinIni);
}

// Where a window wanted to go when its dock changed.
class TDockWatcher : public TObject {
  KL_CLASS(TDockWatcher, TObject)
 public:
  // Reads the row and position during the event, while they still hold what the window asks for;
  // the dock may arrange it differently afterwards.
  void Changing(TObject* Sender, bool Floating, TBarDock* DockingTo) {
    (void)Floating;
    auto* w = static_cast<TBarCustomDockableWindow*>(Sender);
    dock = DockingTo;
    row = w->DockRow();
    pos = w->DockPos();
  }
  TBarDock* dock = nullptr;
  // A row of -1 tells that no event came, since the tests expect row 0.
  int row = -1, pos = 0;
};

// Counts the questions whether the form may close and refuses each.
class TCloseRefuser : public TObject {
  KL_CLASS(TCloseRefuser, TObject)
 public:
  void Query(TObject* Sender, bool& CanClose) {
    (void)Sender;
    ++asked;
    // The refusal keeps the form alive, so the test can go on looking at it and its floating
    // window.
    CanClose = false;
  }
  int asked = 0;
};

// Each test starts with a visible, active form and a window docked in it. The dock and the window
// are created with the form as their owner, so teardown frees only the form. A test that frees the
// window itself must clear the pointer.
class BarFloatingTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(100, 100, 500, 300);
    form->SetCaption("Floating test");
    dock = Create<TBarDock>(form);
    dock->SetAllowDrag(true);
    dock->SetParent(form);
    window = Create<TFloatWindow>(form);
    window->SetName("Palette");
    window->SetCaption("Tools");
    // Docked first, so that the window has a last dock to return to once it floats.
    window->SetParent(dock);
    form->Show();
    SetActiveWindow(form->Handle());
  }
  void TearDown() override {
    // The form goes before the base teardown, which finalizes the toolbars unit while none of the
    // fixture's windows is left to use it.
    FreeAndNil(form);
    BarTest::TearDown();
  }
  // Floats the window and returns its host. The pointer is good only while the window floats:
  // docking or freeing the window destroys the host window, so a test that needs the handle later
  // copies it first.
  TBarFloatingWindowParent* Float() {
    window->SetFloatingState(true);
    return window->FloatingParent();
  }
  // The origin is (0, 0), so the right and bottom edges are the client area's size.
  static TRect ClientOf(HWND Wnd) {
    RECT r;
    GetClientRect(Wnd, &r);
    return r;
  }
  // In screen coordinates, unlike the rectangles the host itself reports for its caption and close
  // button.
  static TRect WindowOf(HWND Wnd) {
    RECT r;
    GetWindowRect(Wnd, &r);
    return r;
  }
  // Tells the floating windows the application was activated or deactivated.
  void AppActivation(bool Active) {
    SetActiveWindow(Active ? form->Handle() : nullptr);
    // Windows sends this message only when activation passes between applications, so the test
    // supplies it. It is sent, not posted: its effects are in place when the call returns.
    SendMessageA(form->Handle(), WM_ACTIVATEAPP, Active, 0);
  }

  TForm* form = nullptr;
  TBarDock* dock = nullptr;
  TFloatWindow* window = nullptr;
};

TEST_F(BarFloatingTest, FloatingADockedWindowAndDockingItAgain) {
  // Kept to show that floating moves the existing window under the host and does not create it
  // anew.
  const HWND kept = window->Handle();
  TBarFloatingWindowParent* host = Float();
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(window->Floating());
  EXPECT_FALSE(window->Docked());
  EXPECT_EQ(window->Parent(), host);
  EXPECT_EQ(window->Handle(), kept);
  EXPECT_EQ(host->ParentForm(), form);
  EXPECT_EQ(TBarCustomDockableWindow::ParentFormOf(window), form);
  EXPECT_NE(GetWindowLongPtrA(host->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  EXPECT_EQ(GetWindowLongPtrA(host->Handle(), GWL_STYLE) & (WS_POPUP | WS_BORDER | WS_THICKFRAME),
            WS_POPUP | WS_BORDER | WS_THICKFRAME);
  EXPECT_EQ(host->Caption(), "Tools");
  char name[64];
  // The name ends in the host's own address as at least eight hexadecimal digits, which keeps
  // hosts that exist together apart. An address of 0x1A2B3C would give 001A2B3C.
  std::snprintf(name, sizeof(name), "NBFloatingWindowParent_%.8llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(host)));
  EXPECT_EQ(host->Name(), name);
  EXPECT_EQ(ClientOf(host->Handle()), TRect(0, 0, 120, 30));
  EXPECT_EQ(window->BoundsRect(), TRect(0, 0, 120, 30));
  // While floating, Parent returns the host, yet the window denies having a parent. Once docked it
  // admits to one again.
  EXPECT_FALSE(window->HasParent());
  EXPECT_EQ(window->GetParentComponent(), nullptr);
  EXPECT_TRUE(IsWindowVisible(host->Handle()));

  // Only the size takes effect: the host grows around the window, which stays at (0, 0) of the
  // host's client area and does not move to (30, 40).
  window->SetBounds(30, 40, 150, 44);
  EXPECT_EQ(ClientOf(host->Handle()), TRect(0, 0, 150, 44));
  EXPECT_EQ(window->BoundsRect(), TRect(0, 0, 150, 44));

  // The caption follows the window's text.
  window->SetCaption("Palette tools");
  EXPECT_EQ(host->Caption(), "Palette tools");

  // A fixed frame without the sizing border once the window is not resizable.
  window->SetResizable(false);
  EXPECT_EQ(GetWindowLongPtrA(host->Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
  // The thinner frame must not cost the window any room, so the host's outer size changes and the
  // client area does not.
  EXPECT_EQ(ClientOf(host->Handle()), TRect(0, 0, 150, 44));

  const HWND kept2 = window->Handle();
  // Taken now because the host must not be asked for it after docking.
  const HWND hostWnd = host->Handle();
  // Giving the window a dock as its parent is enough to end the floating; no call of
  // SetFloatingState is needed.
  window->SetParent(dock);
  EXPECT_TRUE(window->Docked());
  EXPECT_EQ(window->FloatingParent(), nullptr);
  EXPECT_FALSE(IsWindow(hostWnd));
  EXPECT_EQ(window->Handle(), kept2);
  EXPECT_TRUE(window->HasParent());
}

TEST_F(BarFloatingTest, FloatingNeedsAForm) {
  // Owned by the form but without a parent. Ownership alone does not give it a form to float over.
  auto* orphan = Create<TFloatWindow>(form);
  orphan->SetName("Orphan");
  try {
    orphan->SetFloatingState(true);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(std::string(e.Message()), "Control 'Orphan' has no parent window");
  }
  // The failed attempt leaves the window as it was, with no half-made host behind.
  EXPECT_FALSE(orphan->Floating());
  EXPECT_EQ(orphan->FloatingParent(), nullptr);
}

TEST_F(BarFloatingTest, FreeingAFloatingWindowFreesItsHost) {
  // The handle is copied because the host is gone after the next line.
  const HWND hostWnd = Float()->Handle();
  window->Free();
  window = nullptr;
  EXPECT_FALSE(IsWindow(hostWnd));
  // The hook of the freed window no longer looks at it.
  AppActivation(true);
}

TEST_F(BarFloatingTest, TheThreadHooksAreInPlaceOnlyWhileAWindowFloats) {
  EXPECT_EQ(ThreadHookHandle(htCallWndProc), nullptr) << "docked windows need no hook";
  EXPECT_EQ(ThreadHookHandle(htCbt), nullptr);
  Float();
  EXPECT_NE(ThreadHookHandle(htCallWndProc), nullptr);
  EXPECT_NE(ThreadHookHandle(htCbt), nullptr);
  // A second floating window shares them; the last one to go takes them away.
  auto* second = Create<TFloatWindow>(form);
  second->SetName("Second");
  second->SetParent(dock);
  second->SetFloatingState(true);
  // The first window docks while the second still floats, so the hooks have to stay.
  window->SetParent(dock);
  EXPECT_NE(ThreadHookHandle(htCallWndProc), nullptr);
  // Freed while floating, without docking first: that way out has to release the hooks as well.
  second->Free();
  EXPECT_EQ(ThreadHookHandle(htCallWndProc), nullptr);
  EXPECT_EQ(ThreadHookHandle(htCbt), nullptr);
  // Floating again puts them back, and they act.
  Float();
  AppActivation(true);
  // Hiding with the application is the visible effect that proves the restored hooks are working
  // and not merely installed.
  window->SetHideWhenInactive(true);
  AppActivation(false);
  EXPECT_FALSE(IsWindowVisible(window->FloatingParent()->Handle()));
  AppActivation(true);
  EXPECT_TRUE(IsWindowVisible(window->FloatingParent()->Handle()));
}

TEST_F(BarFloatingTest, ADockForwardsMenuMessagesToItsFloatingWindows) {
  Float();
  // The dock no longer contains the window. The link that remains is the window's last dock, and
  // the message travels along it.
  ASSERT_EQ(window->LastDock(), dock);
  // The 1 is the result set by TFloatWindow::WndProc, handed back through the dock.
  EXPECT_EQ(dock->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'f'), 1);
  EXPECT_EQ(window->forwarded, std::vector<UINT>{WM_SYSCOMMAND});
}

TEST_F(BarFloatingTest, ToggleDocking) {
  auto* other = Create<TBarDock>(form);
  other->SetPosition(dpBottom);
  other->SetParent(form);
  const TRect work = MonitorRectForRect(TRect(0, 0, 1, 1), true);
  enum TStart { stDocked, stFloating, stFree };
  // With both docks on offer the last one wins, as the third case shows; the default dock is used
  // only when the last dock is switched off. A free-standing window with neither stays where it
  // is.
  struct Case {
    const char* name;
    TStart start;
    TBarDockMode mode;
    bool useLastDock, defaultDock;
    TBarDock* expectedDock;  // nil: floating or free as expected below
    bool floating;
  } cases[] = {
      {"docked and allowed to float: floats", stDocked, dmCanFloat, true, false, nullptr, true},
      {"docked and not allowed to float: stays", stDocked, dmCannotFloat, true, false, dock, false},
      {"floating: back into the last dock", stFloating, dmCanFloat, true, true, dock, false},
      {"floating without last dock: into the default dock", stFloating, dmCanFloat, false, true,
       other, false},
      {"floating with neither: stays", stFloating, dmCanFloat, false, false, nullptr, true},
      {"free-standing with neither: stays", stFree, dmCanFloat, false, false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same window goes through all the cases, so each round first docks it and resets both
    // dock settings.
    window->SetParent(dock);
    window->SetDockMode(c.mode);
    window->SetUseLastDock(true);
    window->SetDefaultDock(nullptr);
    // Far off the screen: toggling keeps it on.
    window->StoreFloatingPosition(TPoint(work.Right + 500, work.Bottom + 500));
    if (c.start == stFloating) window->SetFloatingState(true);
    if (c.start == stFree) window->SetParent(form);
    // Set only after the starting state is reached, so it influences just the toggling.
    window->SetUseLastDock(c.useLastDock);
    if (c.defaultDock) window->SetDefaultDock(other);
    window->SetDockPos(100);
    // A row other than 0, so that row 0 in the default dock must come from the toggling and cannot
    // be a leftover.
    window->SetDockRow(2);
    window->ToggleDocking();
    EXPECT_EQ(window->CurrentDock(), c.expectedDock);
    EXPECT_EQ(window->Floating(), c.floating);
    if (c.expectedDock == other) {
      EXPECT_EQ(window->DockRow(), 0);
      EXPECT_EQ(window->Parent(), other);
    }
    if (c.floating && c.start == stDocked) {
      // The stored position was 500 pixels beyond the right and bottom edges. Only the right and
      // bottom are checked, as those are the sides it was off.
      TRect r = WindowOf(window->FloatingParent()->Handle());
      EXPECT_LE(r.Right, work.Right);
      EXPECT_LE(r.Bottom, work.Bottom);
    }
  }
}

TEST_F(BarFloatingTest, ToggleDockingIntoTheDefaultDockAsksForTheRowStart) {
  Float();
  // Otherwise the toggle would go back to the last dock and never consult the default one.
  window->SetUseLastDock(false);
  auto* other = Create<TBarDock>(form);
  other->SetParent(form);
  window->SetDefaultDock(other);
  TDockWatcher watcher;
  // Attached after the window floats, so the watcher sees the toggle and not the change before it.
  window->OnDockChanging = TBarDockChangingEvent(&watcher, &TDockWatcher::Changing);
  window->ToggleDocking();
  EXPECT_EQ(watcher.dock, other);
  EXPECT_EQ(watcher.row, 0);
  EXPECT_EQ(watcher.pos, -8);
}

TEST_F(BarFloatingTest, KeepOnScreen) {
  TBarFloatingWindowParent* host = Float();
  const TRect work = MonitorRectForRect(WindowOf(host->Handle()), true);
  // The outer size, frame included, since it is the whole host that has to fit.
  const int w = host->Width(), h = host->Height();
  // Without onlyWhenOff any overhang is corrected: 30 pixels beyond the right edge move the host
  // back by 30. With it, 5 pixels left inside the work area are enough to stay, and only a host
  // entirely outside is moved.
  struct Case {
    const char* name;
    TPoint at;
    bool onlyWhenOff;
    TPoint expected;
  } cases[] = {
      {"beyond the left edge", TPoint(work.Left - 40, work.Top + 50), false,
       TPoint(work.Left, work.Top + 50)},
      {"beyond the right edge", TPoint(work.Right - w + 30, work.Top + 50), false,
       TPoint(work.Right - w, work.Top + 50)},
      {"beyond the top edge", TPoint(work.Left + 60, work.Top - 10), false,
       TPoint(work.Left + 60, work.Top)},
      {"beyond the bottom edge", TPoint(work.Left + 60, work.Bottom - 5), false,
       TPoint(work.Left + 60, work.Bottom - h)},
      {"inside stays", TPoint(work.Left + 60, work.Top + 70), false,
       TPoint(work.Left + 60, work.Top + 70)},
      {"only when off: touching the work area stays", TPoint(work.Right - 5, work.Top + 50), true,
       TPoint(work.Right - 5, work.Top + 50)},
      {"only when off: wholly off is moved in", TPoint(work.Right + 200, work.Bottom + 200), true,
       TPoint(work.Right - w, work.Bottom - h)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->StoreFloatingPosition(c.at);
    // Storing a position moves the host at once and without correction, so KeepOnScreen really
    // starts from the bad place.
    ASSERT_EQ(WindowOf(host->Handle()).TopLeft(), c.at);
    window->KeepOnScreen(c.onlyWhenOff);
    EXPECT_EQ(WindowOf(host->Handle()).TopLeft(), c.expected);
    // The remembered position follows the correction; otherwise it would still name the place off
    // the screen.
    EXPECT_EQ(window->FloatingPosition(), c.expected);
  }
}

TEST_F(BarFloatingTest, HitTesting) {
  TBarFloatingWindowParent* host = Float();
  window->SetBounds(0, 0, 140, 60);
  // Measured while the window is resizable. The edge and corner cases use these numbers; the fixed
  // cases cannot, as their host is smaller.
  const int w = host->Width(), h = host->Height();
  const TRect caption = host->CaptionRect(true);
  const TRect close = host->CloseButtonRect();
  EXPECT_EQ(close.Right, caption.Right);
  // The close button is a square at the right end of the caption. Its side is one less than the
  // caption height, because the last row belongs to the line below the caption.
  EXPECT_EQ(close.Width(), host->CaptionHeight() - 1);
  EXPECT_EQ(caption.Height(), host->CaptionHeight() - 1);
  const TPoint b = host->BorderSize();
  // How far a corner reaches along a border. With a caption height of 20 and a border of 4 it is
  // 23: on the top border x = 22 still sizes the corner, x = 23 only the top.
  const int k = host->CaptionHeight() + b.X - 1;
  // Points of the resizable frame; a fixed frame is thinner, so its cases
  // name points from the far edges by negative coordinates.
  const TPoint inCaption(caption.Left + 2, caption.Top + 2);
  const TPoint inClose(close.Left + 2, close.Top + 2);
  enum TKind { kFixed, kEdges, kCorners };
  // A code of 0 means that the point belongs to no part the frame handles itself, as at the edges
  // of a fixed frame.
  struct Case {
    const char* name;
    TKind kind;
    bool closeButton;
    TPoint at;
    LRESULT code;
  } cases[] = {
      {"caption", kEdges, true, inCaption, kBarHitFloatingCaption},
      {"close button", kEdges, true, inClose, kBarHitFloatingClose},
      {"close square without close button", kEdges, false, inClose, kBarHitFloatingCaption},
      {"fixed: no left edge", kFixed, true, TPoint(0, h / 2), 0},
      {"fixed: no corner", kFixed, true, TPoint(-1, -1), 0},
      {"fixed: no bottom edge", kFixed, true, TPoint(w / 2, -1), 0},
      {"fixed: caption", kFixed, true, TPoint(-30, 5), kBarHitFloatingCaption},
      {"edges: top wins at the top left corner", kEdges, true, TPoint(0, 0), HTTOP},
      {"edges: bottom wins at the bottom right corner", kEdges, true, TPoint(w - 1, h - 1),
       HTBOTTOM},
      {"edges: left", kEdges, true, TPoint(0, h / 2), HTLEFT},
      {"edges: right", kEdges, true, TPoint(w - 1, h / 2), HTRIGHT},
      {"edges: right, inner pixel", kEdges, true, TPoint(w - b.X - 1, h / 2), HTRIGHT},
      {"edges: top", kEdges, true, TPoint(w / 2, 0), HTTOP},
      {"edges: bottom", kEdges, true, TPoint(w / 2, h - 1), HTBOTTOM},
      {"corners: left", kCorners, true, TPoint(0, h / 2), HTLEFT},
      {"corners: top left on the left border", kCorners, true, TPoint(0, k - 1), HTTOPLEFT},
      {"corners: bottom left on the left border", kCorners, true, TPoint(0, h - k), HTBOTTOMLEFT},
      {"corners: left above the bottom corner", kCorners, true, TPoint(0, h - k - 1), HTLEFT},
      {"corners: top right on the right border", kCorners, true, TPoint(w - 1, 1), HTTOPRIGHT},
      {"corners: bottom right", kCorners, true, TPoint(w - 1, h - 1), HTBOTTOMRIGHT},
      {"corners: top left on the top border", kCorners, true, TPoint(k - 1, 0), HTTOPLEFT},
      {"corners: top", kCorners, true, TPoint(k, 0), HTTOP},
      {"corners: top right on the top border", kCorners, true, TPoint(w - k, 0), HTTOPRIGHT},
      {"corners: bottom", kCorners, true, TPoint(w / 2, h - 1), HTBOTTOM},
      {"corners: bottom left on the bottom border", kCorners, true, TPoint(k - 1, h - 1),
       HTBOTTOMLEFT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->SetResizable(c.kind != kFixed);
    // With 3 the corners have codes of their own. With 2 a corner pixel belongs to the top or
    // bottom edge, which takes precedence over left and right.
    window->SetSizingOptions(c.kind == kCorners ? 3 : 2);
    window->SetCloseButton(c.closeButton);
    // Repeated for each case because switching the frame style changes the host's outer size.
    window->SetBounds(0, 0, 140, 60);
    TPoint at = c.at;
    // Resolved against the host's present size, after the style has changed: (-1, -1) becomes its
    // last pixel whatever the frame's thickness.
    if (at.X < 0) at.X += host->Width();
    if (at.Y < 0) at.Y += host->Height();
    EXPECT_EQ(host->FrameHitTest(at), c.code);
  }
  // Through the message: the client area stays the system's, the frame ours.
  window->SetResizable(true);
  window->SetCloseButton(true);
  window->SetBounds(0, 0, 140, 60);
  const TRect r = WindowOf(host->Handle());
  // WM_NCHITTEST carries screen coordinates, so the host's corner is added to a point given
  // relative to the host.
  auto hit = [&](TPoint p) {
    return SendMessageA(host->Handle(), WM_NCHITTEST, 0, MAKELPARAM(r.Left + p.X, r.Top + p.Y));
  };
  EXPECT_EQ(hit(inClose), kBarHitFloatingClose);
  EXPECT_EQ(hit(inCaption), kBarHitFloatingCaption);
  EXPECT_EQ(hit(TPoint(w / 2, h / 2)), HTCLIENT);
  EXPECT_EQ(hit(TPoint(w / 2, h - 1)), HTBOTTOM);
}

// Counts the moves a window reports.
class TMoveCounter : public TObject {
  KL_CLASS(TMoveCounter, TObject)
 public:
  void Moved(TObject* Sender) {
    (void)Sender;
    ++moves;
  }
  int moves = 0;
};

TEST_F(BarFloatingTest, MovingTheHostMovesTheWindowAndItsTrackingSizeIsFree) {
  TBarFloatingWindowParent* host = Float();
  TMoveCounter counter;
  window->OnMove = TNotifyEvent(&counter, &TMoveCounter::Moved);
  window->StoreFloatingPosition(TPoint(300, 320));
  // The window stays at (0, 0) inside its host, yet reports the host's move as its own, and
  // exactly once.
  EXPECT_EQ(counter.moves, 1);
  // Detached because the counter is gone before the fixture frees the window.
  window->OnMove = nullptr;
  MINMAXINFO info{};
  // Limits that differ from the expected ones, so the values read below must have been written by
  // the host.
  info.ptMinTrackSize = POINT{100, 100};
  info.ptMaxTrackSize = POINT{800, 600};
  SendMessageA(host->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 1);
  EXPECT_EQ(info.ptMinTrackSize.y, 1);
  EXPECT_EQ(info.ptMaxTrackSize.x, 32767);
  EXPECT_EQ(info.ptMaxTrackSize.y, 32767);
}

TEST_F(BarFloatingTest, PressingTheCloseButton) {
  TBarFloatingWindowParent* host = Float();
  // Starts from the default queries and replaces only the cursor, so everything else still asks
  // the system.
  TBarSystemQueries queries = DefaultBarSystemQueries();
  queries.GetCursorPos = FakeCursorPos;
  SetBarSystemQueries(queries);
  TCloseLog log;
  window->OnCloseQuery = TCloseQueryEvent(&log, &TCloseLog::Query);
  window->OnClose = TNotifyEvent(&log, &TCloseLog::Closed);
  const TRect close = host->CloseButtonRect();
  // The order matters: the last case really closes the window and leaves it hidden, so no case
  // that needs it visible may follow.
  struct Case {
    const char* name;
    TPoint release;  // where the cursor is when the button goes up
    bool allow;
    std::vector<std::string> events;
    bool visible;
  } cases[] = {
      {"released elsewhere", TPoint(close.Left - 20, close.Top + 2), true, {}, true},
      {"refused by OnCloseQuery", TPoint(close.Left + 2, close.Top + 2), false, {"query"}, true},
      {"released over it", TPoint(close.Left + 2, close.Top + 2), true, {"query", "close"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.events.clear();
    log.allow = c.allow;
    const TRect r = WindowOf(host->Handle());
    // The release points are relative to the host, while the cursor query answers in screen
    // coordinates.
    fakeCursor = POINT{r.Left + c.release.X, r.Top + c.release.Y};
    // Keys meanwhile are swallowed; the left button going up ends it.
    PostMessageA(host->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    // Posted before the press below, whose handler waits in a message loop of its own until the
    // button goes up. Posted any later, the release would never arrive and the test would hang.
    PostMessageA(host->Handle(), WM_LBUTTONUP, 0, 0);
    SendMessageA(host->Handle(), WM_NCLBUTTONDOWN, kBarHitFloatingClose, 0);
    EXPECT_FALSE(host->CloseButtonDown());
    EXPECT_EQ(log.events, c.events);
    EXPECT_EQ(window->Visible(), c.visible);
    EXPECT_EQ(IsWindowVisible(host->Handle()) != FALSE, c.visible);
    // However the press ended, the mouse must be free again.
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // The log is a local object, so the window must let go of it before the test returns; the
  // queries are shared by later tests and go back to the defaults.
  window->OnCloseQuery = nullptr;
  window->OnClose = nullptr;
  SetBarSystemQueries(DefaultBarSystemQueries());
}

TEST_F(BarFloatingTest, TheCaptionDoubleClickDocksTheWindow) {
  TBarFloatingWindowParent* host = Float();
  // With no default dock set, the window returns to the dock it floated from.
  SendMessageA(host->Handle(), WM_NCLBUTTONDBLCLK, kBarHitFloatingCaption, 0);
  EXPECT_EQ(window->CurrentDock(), dock);
}

TEST_F(BarFloatingTest, Activation) {
  TBarFloatingWindowParent* host = Float();
  auto* second = Create<TForm>(form);
  second->SetBounds(700, 100, 200, 100);
  second->Show();
  // The hit-test code goes into the low word and the mouse message that caused the activation into
  // the high word.
  const LPARAM click = MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN);
  // The host refuses activation in each case; ActivateParent only decides whether the form is
  // activated in its place.
  struct Case {
    const char* name;
    bool activeBefore;  // form (else the second form) active before the click
    bool activateParent;
    HWND activeAfter;
  } cases[] = {
      {"the form stays active", true, true, form->Handle()},
      {"ActivateParent activates the form", false, true, form->Handle()},
      {"without ActivateParent the other form stays active", false, false, second->Handle()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->SetActivateParent(c.activateParent);
    SetActiveWindow(c.activeBefore ? form->Handle() : second->Handle());
    EXPECT_EQ(SendMessageA(host->Handle(), WM_MOUSEACTIVATE,
                           reinterpret_cast<WPARAM>(host->Handle()), click),
              MA_NOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), c.activeAfter);
  }
}

TEST_F(BarFloatingTest, EscapeGivesTheFocusBackToTheForm) {
  auto* edit = Create<TEdit>(form);
  edit->SetBounds(10, 100, 100, 22);
  edit->SetParent(form);
  // Names the control that should receive the focus when Escape sends it back to the form.
  form->SetActiveControl(edit);
  TBarFloatingWindowParent* host = Float();
  ::SetFocus(window->Handle());
  ASSERT_EQ(GetFocus(), window->Handle());
  // A result of 1 marks the key as used up; the 0 further down leaves it to others.
  EXPECT_EQ(host->Perform(CM_DIALOGKEY, VK_ESCAPE, 0), 1);
  EXPECT_EQ(GetFocus(), edit->Handle());
  // With Shift it is an ordinary dialog key.
  ::SetFocus(window->Handle());
  SetKeyDown(VK_SHIFT, true);
  EXPECT_EQ(host->Perform(CM_DIALOGKEY, VK_ESCAPE, 0), 0);
  // Released at once, so that no later key is taken as shifted.
  SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), window->Handle());
}

TEST_F(BarFloatingTest, ClosingTheHostClosesTheForm) {
  TBarFloatingWindowParent* host = Float();
  TCloseRefuser refuser;
  form->OnCloseQuery = TCloseQueryEvent(&refuser, &TCloseRefuser::Query);
  // The host does not close by itself but puts the question to its form. As the form refuses, the
  // window goes on floating and stays visible.
  SendMessageA(host->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(refuser.asked, 1);
  EXPECT_TRUE(IsWindowVisible(host->Handle()));
  EXPECT_TRUE(window->Floating());
  EXPECT_TRUE(window->Visible());
}

TEST_F(BarFloatingTest, VisibilityFollowsTheApplicationAndTheForm) {
  TBarFloatingWindowParent* host = Float();
  // One handle serves all the cases, so a change of mode has to keep the same host window and only
  // give it another owner.
  const HWND hostWnd = host->Handle();
  ASSERT_TRUE(IsWindowVisible(hostWnd));
  EXPECT_EQ(GetWindow(hostWnd, GW_OWNER), form->Handle());
  const HWND formWnd = form->Handle();
  // The last two values hold between change and undo. The inactive caption is expected only where
  // the host remains on screen while the application is inactive; a hidden host does not count.
  struct Case {
    const char* name;
    bool hideWhenInactive;
    TBarFloatingMode mode;
    std::function<void()> change, undo;
    bool visible, inactiveCaption;
  } cases[] = {
      {"application inactive, HideWhenInactive: hidden", true, fmOnTopOfParentForm,
       [&] { AppActivation(false); }, [&] { AppActivation(true); }, false, false},
      {"application inactive, shown anyway: inactive caption", false, fmOnTopOfParentForm,
       [&] { AppActivation(false); }, [&] { AppActivation(true); }, true, true},
      {"form minimised: hidden", true, fmOnTopOfParentForm,
       [&] { ShowWindow(formWnd, SW_MINIMIZE); }, [&] { ShowWindow(formWnd, SW_RESTORE); }, false,
       false},
      {"form hidden: hidden", true, fmOnTopOfParentForm, [&] { form->Hide(); },
       [&] { form->Show(); }, false, false},
      {"on top of all forms: the minimised form does not matter", true, fmOnTopOfAllForms,
       [&] { ShowWindow(formWnd, SW_MINIMIZE); }, [&] { ShowWindow(formWnd, SW_RESTORE); }, true,
       false},
      {"the window hidden itself", true, fmOnTopOfAllForms, [&] { window->Hide(); },
       [&] { window->Show(); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->SetHideWhenInactive(c.hideWhenInactive);
    window->SetFloatingMode(c.mode);
    // Each case has to start from a visible host, or a hidden one afterwards would prove nothing.
    ASSERT_TRUE(IsWindowVisible(hostWnd));
    c.change();
    // Checks the rule's answer and the real state of the host window separately, since one could
    // change without the other.
    EXPECT_EQ(window->VisibleNow(), c.visible);
    EXPECT_EQ(IsWindowVisible(hostWnd) != FALSE, c.visible);
    EXPECT_EQ(window->InactiveCaption(), c.inactiveCaption);
    c.undo();
    EXPECT_TRUE(IsWindowVisible(hostWnd));
    EXPECT_FALSE(window->InactiveCaption());
    // Owned by the form, or by the application on top of all forms.
    EXPECT_EQ(GetWindow(hostWnd, GW_OWNER),
              c.mode == fmOnTopOfAllForms ? Application->Handle() : formWnd);
  }
}

TEST_F(BarFloatingTest, TopmostState) {
  // The form is topmost before its floating window exists.
  SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The new host takes over the topmost state of its owner, the form.
  TBarFloatingWindowParent* host = Float();
  const HWND hostWnd = host->Handle();
  auto topmost = [&] { return (GetWindowLongPtrA(hostWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  EXPECT_TRUE(topmost());
  // Owned by a window that is not topmost: not topmost either.
  TTestWindow plain(0, 0, 50, 50);
  // The owner is changed directly through the system, so the window has to be told to work out its
  // topmost state again.
  SetWindowLongPtrA(hostWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(plain.wnd));
  window->ApplyTopmostState();
  EXPECT_FALSE(topmost());
  // On top of all forms while enabled.
  window->SetFloatingMode(fmOnTopOfAllForms);
  EXPECT_TRUE(topmost());
  // It is the floating window that is disabled here, not the host, and the host follows without a
  // further call.
  EnableWindow(window->Handle(), FALSE);
  EXPECT_FALSE(topmost());
  EnableWindow(window->Handle(), TRUE);
  EXPECT_TRUE(topmost());
}

TEST_F(BarFloatingTest, TheHostOutlivesTheWindowThatOwnsIt) {
  TBarFloatingWindowParent* host = Float();
  const HWND hostWnd = host->Handle();
  // Allocated on the heap because it has to be destroyed in the middle of the test.
  auto* owner = new TTestWindow(0, 0, 50, 50);
  SetWindowLongPtrA(hostWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->wnd));
  ASSERT_EQ(GetWindow(hostWnd, GW_OWNER), owner->wnd);
  // Windows destroys owned windows together with their owner. The host survives only if it is
  // handed to another owner in time, here the application's window.
  delete owner;
  ASSERT_TRUE(IsWindow(hostWnd));
  EXPECT_EQ(GetWindow(hostWnd, GW_OWNER), Application->Handle());
}

TEST_F(BarFloatingTest, TheHostGoesAboveItsFormAndTheWindowsTheFormOwns) {
  TBarFloatingWindowParent* host = Float();
  auto* stranger = Create<TForm>(form);
  stranger->SetBounds(150, 150, 100, 100);
  stranger->Show();
  // The stranger is above the form and the host, which is owned by nothing.
  SetWindowLongPtrA(host->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(nullptr));
  // Together with the lost owner this puts the host in the wrong place on purpose, so the order
  // found at the end must come from showing the window.
  SetWindowPos(host->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(stranger->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Hiding and showing makes the window set up its host's owner and stacking position afresh.
  window->Hide();
  window->Show();
  EXPECT_EQ(GetWindow(host->Handle(), GW_OWNER), form->Handle());
  // Just below the stranger, the nearest window above the form it does not own.
  EXPECT_EQ(GetWindow(host->Handle(), GW_HWNDPREV), stranger->Handle());
}

TEST_F(BarFloatingTest, LoadedConvertsADesignTimePosition) {
  TBarFloatingWindowParent* host = Float();
  window->StoreFloatingPosition(TPoint(10, 20));
  // Called by hand, as at the end of loading. The stored position is then taken as relative to the
  // form's client area: if that starts at (104, 126) on screen, (10, 20) becomes (114, 146).
  window->Loaded();
  const TPoint expected = form->ClientToScreen(TPoint(10, 20));
  EXPECT_EQ(WindowOf(host->Handle()).TopLeft(), expected);
}

// The frame printed into a bitmap.
class BarFloatingFrameTest : public BarFloatingTest {
 protected:
  void TearDown() override {
    // The queries outlive the test, so the defaults return even for tests that never changed them.
    SetBarSystemQueries(DefaultBarSystemQueries());
    BarFloatingTest::TearDown();
  }
  // The bitmap has the host's outer size at the time of the call, and its coordinates are the ones
  // CaptionRect and CloseButtonRect use. After a resize the frame has to be printed again.
  std::unique_ptr<TPixels> Print(TBarFloatingWindowParent* Host) {
    auto pixels = std::make_unique<TPixels>(Host->Width(), Host->Height());
    SendMessageA(Host->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(pixels->dc), PRF_NONCLIENT);
    return pixels;
  }
  void Gradient(bool On) {
    // Starts from the defaults at each call, so a second call replaces the first answer and does
    // not build on it.
    TBarSystemQueries queries = DefaultBarSystemQueries();
    queries.SystemParametersInfo = On ? GradientCaptionsOn : GradientCaptionsOff;
    SetBarSystemQueries(queries);
  }
};

TEST_F(BarFloatingFrameTest, EdgeRingAndCaption) {
  Gradient(false);
  TBarFloatingWindowParent* host = Float();
  window->SetBounds(0, 0, 160, 40);
  const int w = host->Width(), h = host->Height();
  const TPoint b = host->BorderSize();
  // The outer two pixels are edge lines and the plain face begins at 2, so the pixel checks below
  // need a border of at least 3.
  ASSERT_GT(b.X, 2);
  const TRect caption = host->CaptionRect(true);
  const TRect close = host->CloseButtonRect();
  auto p = Print(host);
  EXPECT_EQ(p->At(0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(p->At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(p->At(w - 1, h - 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(p->At(2, h / 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(p->At(b.X - 1, h / 2), GetSysColor(COLOR_BTNFACE));
  // The row below the caption, the caption's far end and the strip around
  // the close button.
  EXPECT_EQ(p->At(caption.Left + 1, caption.Bottom), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(p->At(close.Left - 2, caption.Top + 1), GetSysColor(COLOR_ACTIVECAPTION));
  // The top right pixel of the square lies outside the drawn button, so it shows the caption's
  // colour.
  EXPECT_EQ(p->At(close.Right - 1, close.Top), GetSysColor(COLOR_ACTIVECAPTION));

  // Inactive caption colours.
  window->SetHideWhenInactive(false);
  AppActivation(false);
  ASSERT_TRUE(window->InactiveCaption());
  p = Print(host);
  EXPECT_EQ(p->At(close.Left - 2, caption.Top + 1), GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_EQ(p->At(close.Right - 1, close.Top), GetSysColor(COLOR_INACTIVECAPTION));
  AppActivation(true);

  // Gradient captions: the close button's strip in the gradient colour.
  Gradient(true);
  p = Print(host);
  // At the right end of the caption the gradient has arrived at its second colour, which the strip
  // must match.
  EXPECT_EQ(p->At(close.Right - 1, close.Top), GetSysColor(COLOR_GRADIENTACTIVECAPTION));
}

TEST_F(BarFloatingFrameTest, TheCloseButtonIsDrawnPushedWhilePressed) {
  TBarFloatingWindowParent* host = Float();
  const TRect close = host->CloseButtonRect();
  auto up = Print(host);
  // Sets the state directly, without a mouse press and the loop that waits for its release.
  host->SetCloseButtonDown(true);
  auto down = Print(host);
  host->SetCloseButtonDown(false);
  int differing = 0;
  for (int y = close.Top + 2; y < close.Bottom - 2; ++y)
    for (int x = close.Left; x < close.Right - 2; ++x)
      if (up->At(x, y) != down->At(x, y)) ++differing;
  // Any difference will do, as the look of the button is not fixed by the test.
  EXPECT_GT(differing, 0);
  // Nothing but the button changes.
  EXPECT_EQ(up->At(close.Right - 1, close.Top), down->At(close.Right - 1, close.Top));
}

TEST_F(BarFloatingFrameTest, WithoutCaptionTheClientAreaStartsBelowTheBorder) {
  TBarFloatingWindowParent* host = Float();
  const TPoint b = host->BorderSize();
  window->SetShowCaption(false);
  const TRect client = ClientOf(host->Handle());
  // The content keeps its size, so it is the host that becomes lower by the caption.
  EXPECT_EQ(client, TRect(0, 0, 120, 30));
  POINT origin{0, 0};
  ClientToScreen(host->Handle(), &origin);
  const TRect r = WindowOf(host->Handle());
  EXPECT_EQ(TPoint(origin.x - r.Left, origin.y - r.Top), b);
  // The first row below the border would be the caption if there were one. Now it is client area,
  // so the frame claims nothing there.
  EXPECT_EQ(host->FrameHitTest(TPoint(b.X + 3, b.Y)), 0);
}

}  // namespace
