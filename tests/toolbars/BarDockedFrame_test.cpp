// The frame of a window docked in a top or left dock that allows dragging:
// its pixels, hit codes, cursor, close button and context menu.
#include "BarDockFixture.h"

namespace {

// A popup menu that records where it was asked to show.
class TRecordingPopup : public TComponent, public IControlPopupMenu {
  KL_CLASS(TRecordingPopup, TComponent)
  KL_INTERFACES(TComponent, IControlPopupMenu)
 public:
  using TComponent::TComponent;
  bool AutoPopupMenu() override { return true; }
  void PopupForControl(TControl* Control, int X, int Y) override {
    shownFor = Control;
    at = TPoint(X, Y);
  }
  bool IsShortCutKey(TWMKey&) override { return false; }
  TControl* shownFor = nullptr;
  TPoint at{-9, -9};
};

class BarDockedFrameTest : public BarDockTest {
 protected:
  void SetUp() override {
    BarDockTest::SetUp();
    TBarSystemQueries queries = BarSystemQueries();
    queries.GetCursorPos = FakeCursorPos;
    SetBarSystemQueries(queries);
    dock = Dock();
    dock->SetAllowDrag(true);
    window = Window(dock, 0, 0);
    window->SetColor(static_cast<TColor>(RGB(200, 0, 0)));
  }
  // Puts the fake cursor at P of the window (window coordinates).
  void CursorAt(TControl* Control, int X, int Y) {
    RECT r;
    GetWindowRect(static_cast<TWinControl*>(Control)->Handle(), &r);
    fakeCursor = POINT{r.left + X, r.top + Y};
  }
  LPARAM ScreenPoint(int X, int Y) {
    CursorAt(window, X, Y);
    return MAKELPARAM(fakeCursor.x, fakeCursor.y);
  }
  TBarDock* dock = nullptr;
  TFixedWindow* window = nullptr;
};

COLORREF Sys(int Index) { return GetSysColor(Index); }

TEST_F(BarDockedFrameTest, TheFramesPixels) {
  const COLORREF own = RGB(200, 0, 0), text = Sys(COLOR_BTNTEXT), light = Sys(COLOR_BTNHIGHLIGHT),
                 dark = Sys(COLOR_BTNSHADOW), face = Sys(COLOR_BTNFACE);
  struct TPixel {
    int x, y;
    COLORREF color;
  };
  struct Case {
    const char* name;
    TBarDockPosition position;
    TBarDragHandleStyle style;
    bool closeButton, hot, pressed;
    std::vector<TPixel> pixels;
  } cases[] = {
      // A window of 100 x 24: client from (8, 2) to (98, 22), the grip bar
      // from (3, 3) to (6, 21).
      {"single grip",
       dpTop,
       dhSingle,
       false,
       false,
       false,
       {{0, 0, light},
        {99, 23, dark},
        {1, 10, own},
        {2, 10, own},
        {3, 3, light},
        {4, 10, face},
        {5, 19, dark},
        {3, 20, light},
        {6, 10, own},
        {7, 10, own},
        {3, 21, own}}},
      {"double grip: two bars the whole height",
       dpTop,
       dhDouble,
       false,
       false,
       false,
       {{4, 2, light}, {5, 10, face}, {7, 2, light}, {8, 10, face}, {9, 20, dark}, {3, 10, own}}},
      {"no grip, no handle: the content starts after the rings",
       dpTop,
       dhNone,
       false,
       false,
       false,
       {{0, 0, light}, {1, 10, own}, {2, 10, RGB(255, 255, 255)}}},
      // The close button (3, 2) to (14, 13) with its cross from (5, 4); the
      // grip from (7, 15) to (10, 21).
      {"close button",
       dpTop,
       dhSingle,
       true,
       false,
       false,
       {{5, 5, text},
        {6, 5, text},
        {7, 5, own},
        {9, 5, text},
        {7, 7, text},
        {8, 7, text},
        {5, 4, own},
        {3, 2, own},
        {7, 15, light},
        {7, 10, own}}},
      {"hot close button",
       dpTop,
       dhSingle,
       true,
       true,
       false,
       {{3, 2, light}, {13, 12, dark}, {5, 5, text}}},
      {"pressed close button: sunk, the cross a pixel further",
       dpTop,
       dhSingle,
       true,
       false,
       true,
       {{3, 2, dark}, {13, 12, light}, {5, 5, own}, {6, 6, text}, {8, 8, text}}},
      // In a left dock the window is 100 x 24 with the handle on top: client
      // from (2, 8), the grip from (3, 3) to (97, 6).
      {"left dock: the grip across the top",
       dpLeft,
       dhSingle,
       false,
       false,
       false,
       {{3, 3, light}, {50, 4, face}, {96, 3, light}, {96, 5, dark}, {2, 4, own}, {50, 7, own}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBarDock* d = dock;
    TFixedWindow* w = window;
    if (c.position != dpTop) {
      d = Dock(c.position);
      d->SetAllowDrag(true);
      w = Window(d, 0, 0);
      w->SetColor(static_cast<TColor>(own));
    }
    w->SetDragHandleStyle(c.style);
    w->SetCloseButtonWhenDocked(c.closeButton);
    if (c.hot) w->Perform(WM_NCMOUSEMOVE, TBarCustomDockableWindow::HitCloseButton, 0);
    TPixels pixels(w->Width(), w->Height(), RGB(255, 255, 255));
    auto print = [&] { w->Perform(WM_PRINT, reinterpret_cast<WPARAM>(pixels.dc), PRF_NONCLIENT); };
    if (c.pressed) {
      // Looked at while the press is tracked; a second press ends the loop.
      TTestWindow watcher(0, 0, 10, 10, nullptr, [&](HWND, UINT Msg, WPARAM, LPARAM, LRESULT&) {
        if (Msg == WM_APP) print();
        return Msg == WM_APP;
      });
      PostMessageA(watcher.wnd, WM_APP, 0, 0);
      PostMessageA(w->Handle(), WM_LBUTTONDOWN, 0, 0);
      CursorAt(w, 6, 6);
      w->Perform(WM_NCLBUTTONDOWN, TBarCustomDockableWindow::HitCloseButton, 0);
      EXPECT_FALSE(w->CloseButtonPressed());
    } else {
      print();
    }
    for (const TPixel& p : c.pixels)
      EXPECT_EQ(pixels.At(p.x, p.y), p.color) << "at (" << p.x << ", " << p.y << ")";
    // The content is not touched.
    const TRect client = ClientRectInWindow(w->Handle());
    EXPECT_EQ(pixels.At(client.Left + 1, client.Top + 1), RGB(255, 255, 255));
    w->Perform(WM_NCMOUSELEAVE, 0, 0);
  }
}

TEST_F(BarDockedFrameTest, HitCodesAndTheSizeAllCursor) {
  window->SetCloseButtonWhenDocked(true);
  struct Case {
    const char* name;
    int x, y;
    LRESULT hit;
  } cases[] = {
      {"close button", 5, 5, TBarCustomDockableWindow::HitCloseButton},
      {"handle below the close button", 5, 18, TBarCustomDockableWindow::HitDragHandle},
      {"border at the far end", 99, 10, TBarCustomDockableWindow::HitDragHandle},
      {"content", 40, 10, HTCLIENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window->Perform(WM_NCHITTEST, 0, ScreenPoint(c.x, c.y)), c.hit);
  }
  window->SetCloseButtonWhenDocked(false);
  EXPECT_EQ(window->Perform(WM_NCHITTEST, 0, ScreenPoint(5, 5)),
            TBarCustomDockableWindow::HitDragHandle);

  // The size-all cursor only over the handle, and only with grips.
  const HCURSOR sizeAll = LoadCursorA(nullptr, MAKEINTRESOURCEA(32646));
  const HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  struct CursorCase {
    const char* name;
    TBarDragHandleStyle style;
    int x;
    bool sizeAll;
  } cursorCases[] = {
      {"over the grip", dhSingle, 4, true},
      {"just past the handle", dhSingle, 8, false},
      {"no grips", dhNone, 1, false},
  };
  for (const CursorCase& c : cursorCases) {
    SCOPED_TRACE(c.name);
    window->SetDragHandleStyle(c.style);
    SetCursor(arrow);
    CursorAt(window, c.x, 10);
    const LRESULT result =
        window->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(window->Handle()),
                        MAKELPARAM(TBarCustomDockableWindow::HitDragHandle, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor() == sizeAll, c.sizeAll);
    if (c.sizeAll) {
      EXPECT_EQ(result, 1);
    }
  }
}

TEST_F(BarDockedFrameTest, TheCloseButtonClosesWhenReleasedOverIt) {
  window->SetCloseButtonWhenDocked(true);
  auto* log = Create<TCloseLog>();
  window->OnCloseQuery = TCloseQueryEvent(log, &TCloseLog::Query);
  window->OnClose = TNotifyEvent(log, &TCloseLog::Closed);
  struct Case {
    const char* name;
    int releaseX;  // where the cursor has moved when the button goes up
    bool allow;
    std::vector<std::string> events;
    bool visible;
  } cases[] = {
      {"released elsewhere", 40, true, {}, true},
      {"refused by OnCloseQuery", 6, false, {"query"}, true},
      {"released over it", 6, true, {"query", "close"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log->events.clear();
    log->allow = c.allow;
    // Pressed over the button; keys and right clicks meanwhile are swallowed.
    PostMessageA(window->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(window->Handle(), WM_RBUTTONUP, 0, 0);
    PostMessageA(window->Handle(), WM_LBUTTONUP, 0, 0);
    CursorAt(window, c.releaseX, 6);
    window->Perform(WM_NCLBUTTONDOWN, TBarCustomDockableWindow::HitCloseButton, 0);
    EXPECT_FALSE(window->CloseButtonPressed());
    EXPECT_EQ(log->events, c.events);
    EXPECT_EQ(window->Visible(), c.visible);
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // A hidden window leaves its dock's rows.
  EXPECT_EQ(dock->ShownCount(), 0);
  window->OnCloseQuery = nullptr;
  window->OnClose = nullptr;
  log->Free();
}

TEST_F(BarDockedFrameTest, HotCloseButtonAndTheContextMenuOfTheHandle) {
  window->SetCloseButtonWhenDocked(true);
  window->Perform(WM_NCMOUSEMOVE, TBarCustomDockableWindow::HitCloseButton, 0);
  EXPECT_TRUE(window->CloseButtonHot());
  window->Perform(WM_NCMOUSEMOVE, TBarCustomDockableWindow::HitDragHandle, 0);
  EXPECT_FALSE(window->CloseButtonHot());
  window->Perform(WM_NCMOUSEMOVE, TBarCustomDockableWindow::HitCloseButton, 0);
  window->Perform(WM_NCMOUSELEAVE, 0, 0);
  EXPECT_FALSE(window->CloseButtonHot());

  auto* popup = Create<TRecordingPopup>(form);
  window->SetPopupMenu(popup);
  const LPARAM at = ScreenPoint(4, 18);
  window->Perform(WM_NCRBUTTONUP, TBarCustomDockableWindow::HitDragHandle, at);
  EXPECT_EQ(popup->shownFor, window);
  EXPECT_EQ(popup->at, TPoint(fakeCursor.x, fakeCursor.y));
}

TEST_F(BarDockedFrameTest, TheRingShowsTheDocksBackgroundAndAMoveRepaintsAtOnce) {
  auto* background = Create<TFakeBackground>(form);
  dock->SetBackground(background);
  TPixels pixels(window->Width(), window->Height(), RGB(255, 255, 255));
  window->Perform(WM_PRINT, reinterpret_cast<WPARAM>(pixels.dc), PRF_NONCLIENT);
  // The background's origin is the form's client origin, in window coordinates.
  ASSERT_FALSE(background->painted.empty());
  EXPECT_EQ(background->painted.back().TopLeft(), TPoint(0, 0));
  EXPECT_EQ(pixels.At(1, 10), background->color);
  EXPECT_EQ(pixels.At(7, 10), background->color);
  EXPECT_EQ(pixels.At(3, 3), Sys(COLOR_BTNHIGHLIGHT));

  // Moved along the row, a window that was painted before paints its content
  // over the background at once, from its new place; one that was still all
  // invalid only its frame.
  background->painted.clear();
  window->SetDockPos(20);
  EXPECT_EQ(background->painted, (std::vector<TRect>{TRect(-20, 0, 99, 23)}));
  ValidateRect(window->Handle(), nullptr);
  background->painted.clear();
  window->SetDockPos(150);
  EXPECT_EQ(window->Left(), 150);
  const std::vector<TRect>& painted = background->painted;
  EXPECT_NE(std::find(painted.begin(), painted.end(), TRect(-158, -2, 90, 20)), painted.end());

  // Without BackgroundOnToolbars the ring is the window's colour again.
  dock->SetBackgroundOnToolbars(false);
  TPixels plain(window->Width(), window->Height(), RGB(255, 255, 255));
  background->painted.clear();
  window->Perform(WM_PRINT, reinterpret_cast<WPARAM>(plain.dc), PRF_NONCLIENT);
  EXPECT_TRUE(background->painted.empty());
  EXPECT_EQ(plain.At(1, 10), RGB(200, 0, 0));
}

}  // namespace
