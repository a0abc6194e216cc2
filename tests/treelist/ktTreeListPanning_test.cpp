// The middle-button panning: direction and speed from the mouse offset, the
// scroll messages per timer tick, and how the private loop ends.
#include "ktTreeListPanning.h"

#include <gtest/gtest.h>

#include "Forms.h"
#include "TreeListNavigationFixture.h"

using namespace treelist_navigation_fixture;

namespace panning_tests {

// The speed comes from the offset along the axis that gives the direction, and the table fits
// distance / 5 - 2 held between 0 and 12. So 20 pixels give 2, 40 give 6, and 100 would give 18
// but is cut to 12. An axis that is not allowed is left out before the two are compared, which is
// why (540, 300) still pans right when only horizontal panning is on.
TEST(TreeListPanMotion, DirectionAndSpeedFromTheMouseOffset) {
  const TPoint start(500, 400), mark(29, 29), screen(1000, 800);
  const struct {
    const char* name;
    bool horz, vert;
    TPoint at;
    TktPanDirection direction;
    int speed;
  } cases[] = {
      {"inside the mark", true, true, TPoint(510, 410), pdNone, 0},
      {"far up: the speed is capped", true, true, TPoint(500, 300), pdUp, 12},
      {"a little down", true, true, TPoint(500, 430), pdDown, 4},
      {"right, more across than down", true, true, TPoint(540, 410), pdRight, 6},
      {"left", true, true, TPoint(460, 420), pdLeft, 6},
      {"a tie goes vertical", true, true, TPoint(530, 430), pdDown, 4},
      {"horizontal only: up is no direction", true, false, TPoint(500, 300), pdNone, 0},
      {"horizontal only: right", true, false, TPoint(540, 300), pdRight, 6},
      {"vertical only: right is no direction", false, true, TPoint(700, 400), pdNone, 0},
      {"vertical only: down and far right", false, true, TPoint(700, 420), pdDown, 2},
  };
  for (const auto& k : cases) {
    const TktPanMotion m = ktPanMotion(start, k.at, mark, k.horz, k.vert, screen);
    EXPECT_EQ(m.Direction, k.direction) << k.name;
    EXPECT_EQ(m.Speed, k.speed) << k.name;
    // Moved speaks for this one position only. That a pan once left the mark has to be remembered
    // by the loop, as AfterMovingTheMiddleReleaseEnds shows.
    EXPECT_EQ(m.Moved, k.direction != pdNone) << k.name;
  }
}

TEST(TreeListPanMotion, CursorsShowTheDirection) {
  EXPECT_EQ(ktPanCursor(pdLeft, true, true), -1137);
  EXPECT_EQ(ktPanCursor(pdUp, true, true), -1134);
  EXPECT_EQ(ktPanCursor(pdRight, true, false), -1135);
  EXPECT_EQ(ktPanCursor(pdDown, false, true), -1136);
  // Without a direction the cursor depends on which axes are allowed: both, horizontal only,
  // vertical only.
  EXPECT_EQ(ktPanCursor(pdNone, true, true), -1131);
  EXPECT_EQ(ktPanCursor(pdNone, true, false), -1132);
  EXPECT_EQ(ktPanCursor(pdNone, false, true), -1133);
}

class PanningTest : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    // Content wider and taller than the control, so that it keeps both bars.
    for (int b = 0; b < 2; ++b) tree->Bands()->GetVisibleItem(b)->SetWidth(400);
    tree->FullExpand();
    ShowOnTop(form);
    HWND wnd = tree->Handle();
    // The bits are set on the window itself so that panning finds both directions open. Windows
    // applies a changed frame style only after SetWindowPos with SWP_FRAMECHANGED.
    SetWindowLongA(wnd, GWL_STYLE, GetWindowLongA(wnd, GWL_STYLE) | WS_HSCROLL | WS_VSCROLL);
    SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Pump();
    // The start is kept in screen coordinates, while PostMove takes client ones: PostMove(150,
    // 250) is 100 pixels below this point.
    origin = tree->ClientToScreen(TPoint(150, 150));
    // Whatever happens, a running loop ends: late enough that a loaded
    // machine's loop ends as the test makes it end, not by this.
    SetTimer(wnd, TNavTreeList::kFailsafeTimer, 30000, nullptr);
  }
  void TearDown() override {
    if (tree->HandleAllocated()) KillTimer(tree->Handle(), TNavTreeList::kFailsafeTimer);
    // Whatever the test left in the queue is dropped undispatched, so that no stray key, click or
    // quit is acted on during the teardown or in the next test.
    MSG msg;
    // Paint messages stay queued until painted: the scrolled control paints.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message == WM_PAINT) DispatchMessageA(&msg);
    NavigationTest::TearDown();
  }
  // Messages are posted, not sent, so they wait in order until the loop inside Run() fetches them.
  // A test can therefore queue its whole script before the loop starts.
  void Post(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
    PostMessageA(tree->Handle(), Msg, WParam, LParam);
  }
  // A mouse move to client point (x, y) of the control.
  void PostMove(int x, int y) { Post(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
  void ExpectEnded(HWND mark, UINT_PTR timer) {
    EXPECT_NE(GetCapture(), tree->Handle());
    EXPECT_FALSE(IsWindow(mark));
    // KillTimer fails for a timer that no longer exists, so FALSE proves that the loop had already
    // removed its own.
    EXPECT_FALSE(KillTimer(nullptr, timer));
  }
  TPoint origin;
};

TEST_F(PanningTest, TheMarkShowsTheAllowedDirections) {
  // The constructor alone puts up the mark and the cursor; Run() is not needed for either.
  TktTreeListPanning panning(tree, origin);
  EXPECT_TRUE(panning.Horz());
  EXPECT_TRUE(panning.Vert());
  ASSERT_TRUE(IsWindow(panning.Mark()));
  EXPECT_TRUE(IsWindowVisible(panning.Mark()));
  RECT r;
  GetWindowRect(panning.Mark(), &r);
  EXPECT_EQ(r.right - r.left, 29);
  // With an odd width of 29 the window reaches from X - 14 to X + 15, and the integer half of 2X +
  // 1 is X again.
  EXPECT_EQ((r.left + r.right) / 2, origin.X);
  EXPECT_EQ((r.top + r.bottom) / 2, origin.Y);
  EXPECT_EQ(Screen->Cursor(), crktPanBoth);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that must already exist, and returns ERROR when the window
  // has no region of its own.
  EXPECT_NE(GetWindowRgn(panning.Mark(), region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 1, 1));  // the corner is cut off
  EXPECT_TRUE(PtInRegion(region, 14, 14));
  DeleteObject(region);
}

TEST_F(PanningTest, OneLinePerThirteenLessSpeedTicks) {
  // A line is scrolled every 13 - speed ticks. Speed 12 scrolls on each tick, speed 10 on every
  // third (24 / 3 = 8), speed 4 on every ninth (2 in 24, with 6 ticks left over), and speed 0 not
  // at all.
  const struct {
    int dy;
    int speed;
    int lines;  // in 24 ticks
  } cases[] = {{100, 12, 24}, {70, 12, 24}, {60, 10, 8}, {30, 4, 2}, {5, 0, 0}};
  for (const auto& k : cases) {
    tree->scrolls.clear();
    TktTreeListPanning panning(tree, origin);
    panning.MouseMoved(TPoint(origin.X, origin.Y + k.dy));
    ASSERT_EQ(panning.Motion().Speed, k.speed) << k.dy;
    for (int i = 0; i < 24; ++i) panning.Tick();
    EXPECT_EQ(static_cast<int>(tree->scrolls.size()), k.lines) << k.dy;
    if (k.lines > 0) {
      EXPECT_EQ(tree->scrolls.front(), "down");
    }
  }
  // Left scrolls horizontally, a line up at a time.
  tree->scrolls.clear();
  TktTreeListPanning panning(tree, origin);
  panning.MouseMoved(TPoint(origin.X - 100, origin.Y));
  EXPECT_EQ(Screen->Cursor(), crktPanLeft);
  panning.Tick();
  EXPECT_EQ(tree->scrolls, (std::vector<std::string>{"left"}));
}

TEST_F(PanningTest, EscEndsTheLoopAtOnce) {
  // The key is already waiting when Run() starts, so the loop must end before a timer tick can
  // scroll.
  Post(WM_KEYDOWN, VK_ESCAPE);
  TktTreeListPanning panning(tree, origin);
  panning.Run();
  ExpectEnded(panning.Mark(), panning.Timer());
  EXPECT_TRUE(tree->scrolls.empty());
  EXPECT_NE(Screen->Cursor(), crktPanBoth);
}

TEST_F(PanningTest, TheTimerScrollsTowardsTheMouse) {
  PostMove(150, 250);  // 100 pixels below the start: full speed
  // Esc is posted from within the third scroll. Windows hands out posted messages ahead of
  // WM_TIMER, so the loop sees the key before a fourth tick.
  tree->onScroll = [&] {
    if (tree->scrolls.size() == 3) Post(WM_KEYDOWN, VK_ESCAPE);
  };
  TktTreeListPanning panning(tree, origin);
  panning.Run();
  EXPECT_EQ(tree->scrolls, (std::vector<std::string>{"down", "down", "down"}));
  ExpectEnded(panning.Mark(), panning.Timer());
}

TEST_F(PanningTest, AMiddleClickWithoutMovingKeepsPanningUntilTheNextClick) {
  std::vector<bool> running;
  // The probe notes whether the control holds the capture, which it does only while the loop runs.
  // The first WM_APP is handled inside the loop and gives true; the click ends the loop, so the
  // second is left for Pump() and gives false.
  tree->probe = [&] { running.push_back(GetCapture() == tree->Handle()); };
  Post(WM_MBUTTONUP);
  Post(WM_KEYDOWN, 'A');  // other keys are dropped
  Post(WM_APP);
  Post(WM_LBUTTONDOWN);
  Post(WM_APP);
  TktTreeListPanning panning(tree, origin);
  panning.Run();
  Pump();
  EXPECT_EQ(running, (std::vector<bool>{true, false}));
  ExpectEnded(panning.Mark(), panning.Timer());
}

TEST_F(PanningTest, AfterMovingTheMiddleReleaseEnds) {
  std::vector<bool> running;
  tree->probe = [&] { running.push_back(GetCapture() == tree->Handle()); };
  PostMove(150, 200);
  PostMove(150, 152);  // back inside the mark: still counts as moved
  Post(WM_MBUTTONUP);
  // The release has ended the loop by now, so this message is first handled by Pump(), when the
  // capture is gone.
  Post(WM_APP);
  TktTreeListPanning panning(tree, origin);
  panning.Run();
  Pump();
  EXPECT_EQ(running, (std::vector<bool>{false}));
  ExpectEnded(panning.Mark(), panning.Timer());
}

TEST_F(PanningTest, AQuitEndsTheLoopAndStaysQueued) {
  // The private loop takes WM_QUIT out of the queue and has to post it again with the same exit
  // code, or the application's main loop would never learn that it should end.
  PostQuitMessage(7);
  TktTreeListPanning panning(tree, origin);
  panning.Run();
  ExpectEnded(panning.Mark(), panning.Timer());
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace panning_tests
