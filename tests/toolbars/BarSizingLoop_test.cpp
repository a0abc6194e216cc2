// Resizing floating windows: the toolbar's sizes for each line count, its
// snapping with given values, and the loop driven by posted messages.
#include "BarSizingLoop.h"

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "BarDragFixture.h"
#include "BarFloatingWindowParent.h"

namespace {

// The tolerance is the distance to the nearer neighbour in the list less 1, kept within 0 and 12.
// Widths 130, 120 and 110 give 10 - 1 = 9; two equal widths would give -1 and so give 0. Without
// this limit the cursor could reach a neighbouring size and still be ignored.
TEST(BarSizingRules, Tolerance) {
  struct Case {
    const char* name;
    std::vector<TPoint> sizes;
    TPoint current;
    bool vertical;
    int tolerance;
  } cases[] = {
      {"12 pixels when the neighbours are far",
       {{200, 40}, {120, 70}, {80, 100}},
       {120, 70},
       false,
       12},
      {"less when a neighbour is closer", {{130, 40}, {120, 50}, {110, 60}}, {120, 50}, false, 9},
      {"measured in the dimension being sized",
       {{130, 40}, {120, 50}, {110, 60}},
       {120, 50},
       true,
       9},
      {"the first size has only a next one", {{125, 40}, {120, 50}}, {125, 40}, false, 4},
      {"never below 0", {{121, 40}, {121, 50}, {120, 60}}, {121, 50}, false, 0},
      {"a size not in the list keeps 12", {{200, 40}, {120, 70}}, {150, 60}, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TBarCustomToolbar::SizingTolerance(c.sizes, c.current, c.vertical), c.tolerance);
  }
}

// Steps of one resizing: where the cursor goes and what the bounds become.
struct TTrackStep {
  int cursor;  // X for the left and right edges, Y for the top and bottom
  TRect bounds;
  // The chosen width without the frame on both sides, so 120 - 2 * 4 = 112; 0 stands for the
  // starting size.
  int floatingWidth;
  bool changed;
};

// One sizing record serves all steps, so what a step leaves in it acts on the next, as during a
// real drag. Edges 0 and 1 are the left and right side, 2 and 5 the top and bottom.
void RunTrack(int Edge, const std::vector<TPoint>& Sizes, const std::vector<TTrackStep>& Steps) {
  const bool vertical = Edge == 2 || Edge == 5;
  TBarToolbarSizing sizing;
  sizing.Edge = Edge;
  sizing.Sizes = Sizes;
  sizing.Left = 100;
  sizing.Top = 100;
  sizing.Width = 200;
  sizing.Height = 40;
  sizing.FrameWidth = 4;
  // Set by hand, so these tests don't depend on the calculation of the tolerance.
  sizing.Tolerance = 12;
  const TRect start = Bounds(100, 100, 200, 40);
  for (const TTrackStep& s : Steps) {
    SCOPED_TRACE(testing::Message() << "edge " << Edge << ", cursor at " << s.cursor);
    // The other coordinate is a fixed one inside the window, since only the dimension being sized
    // may matter.
    const TPoint cursor = vertical ? TPoint(150, s.cursor) : TPoint(s.cursor, 120);
    // Values that no step expects; a call that failed to write the bounds would show.
    TRect bounds(1, 2, 3, 4);
    TBarCustomToolbar::TrackSizing(sizing, cursor, bounds, start);
    EXPECT_EQ(bounds, s.bounds);
    EXPECT_EQ(sizing.ChosenFloatingWidth, s.floatingWidth);
    EXPECT_EQ(sizing.Changed, s.changed);
  }
}

// The window spans 100..300 across and 100..140 down. Bounds takes a width and a height, while
// TRect takes the right and bottom sides.
const TRect kStart = Bounds(100, 100, 200, 40);

// Shrinking takes the widest size that still fits the width up to the cursor. At 287 the edge is
// 13 from its start and 187 is wanted, so 120 is taken; at 190 it is 90, so 80. At 100 nothing
// fits and the narrowest size stands in.
TEST(BarSizingRules, TheRightEdgeJumpsBetweenTheLineSizes) {
  // Widest first: one line of 200 x 40, then two, three and four lines.
  const std::vector<TPoint> sizes{{200, 40}, {120, 70}, {80, 100}, {40, 160}};
  RunTrack(1, sizes,
           {
               {300, kStart, 0, false},
               {289, kStart, 0, false},  // within the tolerance
               {287, Bounds(100, 100, 120, 70), 112, true},
               {295, Bounds(100, 100, 120, 70), 112, true},  // no width between steps
               {190, Bounds(100, 100, 80, 100), 72, true},
               {100, Bounds(100, 100, 40, 160), 32, true},  // the smallest at most
               {301, kStart, 0, false},                     // the other side snaps again
               {320, kStart, 0, false},                     // nothing is wider than one line
           });
}

// The right side stays at 300, so the left side is computed from the chosen width: 300 - 120 = 180
// and 300 - 80 = 220.
TEST(BarSizingRules, TheLeftEdgeMovesTheLeftSide) {
  const std::vector<TPoint> sizes{{200, 40}, {120, 70}, {80, 100}, {40, 160}};
  RunTrack(0, sizes,
           {
               {111, kStart, 0, false},
               {113, TRect(180, 100, 300, 170), 112, true},
               {190, TRect(220, 100, 300, 200), 72, true},
           });
}

// Heights are rounded up, unlike widths: at 152 the wanted height is 52 and the next line size is
// 70, at 175 it is 75 and gives 100. Beyond the tallest size nothing grows further, and 139 falls
// back to one line.
TEST(BarSizingRules, TheBottomEdgeGrowsInWholeLinesEachNarrower) {
  // Tallest first; one line is the lowest.
  const std::vector<TPoint> sizes{{40, 160}, {80, 100}, {120, 70}, {200, 40}};
  RunTrack(5, sizes,
           {
               {151, kStart, 0, false},  // within the tolerance below 52
               {152, Bounds(100, 100, 120, 70), 112, true},
               {175, Bounds(100, 100, 80, 100), 72, true},
               {400, Bounds(100, 100, 40, 160), 32, true},
               {139, kStart, 0, false},
           });
}

// The bottom stays at 140. At 87 the wanted height is 53, which becomes 70, and the top lands on
// 140 - 70 = 70.
TEST(BarSizingRules, TheTopEdgeMovesTheTop) {
  const std::vector<TPoint> sizes{{40, 160}, {80, 100}, {120, 70}, {200, 40}};
  RunTrack(2, sizes,
           {
               {89, kStart, 0, false},
               {87, TRect(100, 70, 220, 140), 112, true},
           });
}

// A floating host that notes, at each painting of its frame, the width its
// window has, the caption and close button it paints for, and what a point
// inside the close square of that width hits.
class TRecordingFloatingHost : public TBarFloatingWindowParent {
  KL_CLASS(TRecordingFloatingHost, TBarFloatingWindowParent)
 public:
  explicit TRecordingFloatingHost(TComponent* AOwner) : TBarFloatingWindowParent(AOwner) {}
  struct TFramePaint {
    int width;
    TRect caption, close;
    LRESULT hitInCloseSquare;
  };
  std::vector<TFramePaint> paints;

  // The values are taken before the inherited painting, at the moment the frame is about to be
  // drawn.
  void PaintFloatingFrame(bool DrawToDC, HDC DC, TBarFloatingFrameParts Parts,
                          HRGN Region) override {
    // The width is asked of the window itself and not of the control, because the test is about
    // the two agreeing while the size changes.
    RECT r;
    GetWindowRect(WindowHandle(), &r);
    const int width = r.right - r.left;
    const TPoint b = BorderSize();
    // Three pixels in from the right border and three below the top border, which lies inside the
    // close square.
    const TPoint inClose(width - b.X - 3, b.Y + 3);
    paints.push_back({width, CaptionRect(true), CloseButtonRect(), FrameHitTest(inClose)});
    inherited::PaintFloatingFrame(DrawToDC, DC, Parts, Region);
  }
};

class TRecordingHostToolbar : public TBarToolbar {
  KL_CLASS(TRecordingHostToolbar, TBarToolbar)
 public:
  explicit TRecordingHostToolbar(TComponent* AOwner) : TBarToolbar(AOwner) {}
  // The toolbar creates its floating window from this class, so overriding it is enough to have
  // the recording window used.
  TComponentClass FloatingHostClass() override { return &TRecordingFloatingHost::StaticClass(); }
};

class BarSizingTest : public BarDragTest {
 protected:
  // A floating toolbar of five buttons in one line at (200, 200), and its
  // floating window's outer sizes for 1, 2, 3 and 5 lines.
  void Float(bool Smooth, bool Recording = false) {
    // Builds the same five buttons of 23 x 22 on the recording toolbar class. The sizes in outer
    // hold for both ways, because 5 * 23 + 8 = 123 and 22 + 3 = 25.
    if (Recording) {
      tb = Create<TRecordingHostToolbar>(form);
      tb->SetName("T");
      for (int i = 0; i < 5; ++i) {
        auto* item = Make<TFixedItem>(AnsiString("T") + std::to_string(i).c_str());
        item->width = 23;
        item->height = 22;
        tb->Items()->Add(item);
      }
    } else {
      tb = Toolbar("T", nullptr, 0, 0, 5);
    }
    tb->SetSmoothDrag(Smooth);
    tb->SetParent(form);
    // The toolbar must have its parent form before it starts to float, and the floating window is
    // fetched only after that.
    tb->SetFloatingState(true);
    tb->StoreFloatingPosition(TPoint(200, 200));
    host = tb->FloatingParent();
    ASSERT_NE(host, nullptr);
    const TPoint frame = host->FrameSize();
    for (TPoint s : {TPoint(123, 25), TPoint(77, 47), TPoint(54, 69), TPoint(31, 113)})
      outer.push_back(TPoint(s.X + frame.X, s.Y + frame.Y));
    // The tests start from one line; their arithmetic on the right and bottom edges relies on it.
    ASSERT_EQ(Size(), outer[0]);
  }
  TPoint Size() const { return TPoint(host->Width(), host->Height()); }
  // Presses the frame at the hit-test code Code with the mouse at (X, Y).
  void Press(LRESULT Code, int X, int Y) {
    // The whole script of moves, probes and the release must be queued before the call.
    // SendMessageA returns only when the sizing loop it starts has ended, and the watchdog timer
    // ends a loop that would wait forever.
    DragFake().cursor = POINT{X, Y};
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 3000, DragWatchdog);
    SendMessageA(host->Handle(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(Code), MAKELPARAM(X, Y));
    KillTimer(nullptr, watchdog);
    EXPECT_FALSE(DragFake().timedOut);
    EXPECT_TRUE(DragFake().steps.empty()) << "the loop ended before the script";
    // A loop that ended must have given up the mouse capture, or later clicks would still go to
    // its window.
    EXPECT_EQ(GetCapture(), nullptr);
  }

  TBarToolbar* tb = nullptr;
  TBarFloatingWindowParent* host = nullptr;
  // Index 0 is one line, 1 is two, 2 is three and 3 is five lines. Four lines are left out: with
  // five buttons, one per line makes five lines and two per line already makes three.
  std::vector<TPoint> outer;
};

TEST_F(BarSizingTest, BuildFloatingSizesGivesTheNarrowestLayoutOfEachLineCount) {
  TBarToolbar* tb = Toolbar("T", nullptr, 0, 0, 5);
  tb->SetParent(form);
  // A width that is set beforehand shows that measuring the layouts doesn't disturb it; see the
  // last check.
  tb->SetFloatingWidth(77);
  std::vector<TPoint> sizes;
  tb->BuildFloatingSizes(sizes);
  // Margins of 4 + 4 across and 2 + 1 along the lines around the buttons.
  EXPECT_EQ(sizes, (std::vector<TPoint>{{123, 25}, {77, 47}, {54, 69}, {31, 113}}));
  EXPECT_EQ(tb->FloatingWidth(), 77);
}

TEST_F(BarSizingTest, TheRightEdgeJumpsBetweenTheLineSizes) {
  Float(true);
  // The moves and the release go to the toolbar's own window, although the press that starts the
  // loop goes to the frame of the floating window.
  HWND wnd = tb->WindowHandle();
  const int left = host->Left(), right = host->Left() + host->Width();
  std::vector<TPoint> shown;
  // Queues a look at the size right after the move queued before it, so shown has one entry for
  // each move.
  auto record = [&] { Probe([&] { shown.push_back(Size()); }); };
  // Within the tolerance nothing changes.
  MoveTo(wnd, right - 12, 210);
  record();
  MoveTo(wnd, right - 13, 210);
  record();
  // Small steps across the whole width, to catch a size between the layouts anywhere on the way.
  for (int x = right - 14; x > left; x -= 3) {
    MoveTo(wnd, x, 210);
    record();
  }
  Release(wnd);
  Press(HTRIGHT, right - 1, 210);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], outer[0]);
  EXPECT_EQ(shown[1], outer[1]);
  EXPECT_EQ(shown.back(), outer[3]);
  for (const TPoint& p : shown)
    EXPECT_NE(std::find(outer.begin(), outer.end(), p), outer.end()) << p.X << " x " << p.Y;
  EXPECT_EQ(host->Left(), left);
  EXPECT_EQ(tb->FloatingWidth(), 31);
  // The toolbar itself has the inner size, without the frame that is part of outer.
  EXPECT_EQ(TPoint(tb->Width(), tb->Height()), TPoint(31, 113));
  EXPECT_EQ(tb->Sizing(), nullptr);
}

TEST_F(BarSizingTest, TheBottomEdgeGrowsInWholeLinesEachNarrower) {
  Float(true);
  HWND wnd = tb->WindowHandle();
  const int top = host->Top(), bottom = host->Top() + host->Height();
  std::vector<TPoint> shown;
  // 11 pixels are within the tolerance and 13 are not. The third position is one pixel more than
  // two lines need, which must round up to three lines.
  for (int y : {bottom + 11, bottom + 13, top + static_cast<int>(outer[1].Y) + 1}) {
    MoveTo(wnd, 250, y);
    Probe([&] { shown.push_back(Size()); });
  }
  Release(wnd);
  Press(HTBOTTOM, 250, bottom - 1);
  EXPECT_EQ(shown, (std::vector<TPoint>{outer[0], outer[1], outer[2]}));
  EXPECT_EQ(tb->FloatingWidth(), 54);
}

// Frees the toolbar from its resize handler, once.
struct TToolbarFreer : TObject {
  void Resized(TObject*) {
    // The count guards against a second Free, should the handler be called again while the toolbar
    // is being destroyed.
    if (++calls == 1) toolbar->Free();
  }
  TControl* toolbar = nullptr;
  int calls = 0;
};

// The handler destroys the toolbar in the middle of its own sizing, once during a move and once on
// release. The code after the event must not touch the toolbar any more, must let go of the mouse
// and must report no error.
TEST_F(BarSizingTest, AResizeHandlerThatFreesTheToolbarEndsTheSizing) {
  for (bool smooth : {true, false}) {
    SCOPED_TRACE(smooth ? "sized as the mouse moves" : "sized on release");
    Float(smooth);
    TToolbarFreer freer;
    freer.toolbar = tb;
    // Watches the toolbar, so that its destruction can be checked without touching the freed
    // pointer.
    Owned<TBarToolbar> alive(tb);
    HWND wnd = tb->WindowHandle();
    const int right = host->Left() + host->Width();
    {
      // The counter and the poison live only in this block, which covers the loop and the messages
      // handled after it.
      poison_tests::TFaultCounter faults;
      TFreedMemoryPoison poison;
      // Connected only now, because placing the toolbar in Float could resize it and free it too
      // early.
      tb->OnResize = TNotifyEvent(&freer, &TToolbarFreer::Resized);
      MoveTo(wnd, right - 60, 210);
      Release(wnd);
      DragFake().cursor = POINT{right - 1, 210};
      const UINT_PTR watchdog = SetTimer(nullptr, 0, 3000, DragWatchdog);
      // Sent directly and not through Press, which expects the whole script to be used up. Here
      // the loop may end with steps left over, and they are cleared below.
      SendMessageA(host->Handle(), WM_NCLBUTTONDOWN, HTRIGHT, MAKELPARAM(right - 1, 210));
      KillTimer(nullptr, watchdog);
      Application->ProcessMessages();
      EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
    }
    DragFake().steps.clear();
    EXPECT_FALSE(DragFake().timedOut);
    EXPECT_EQ(freer.calls, 1);
    EXPECT_FALSE(alive.Alive());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
  }
}

TEST_F(BarSizingTest, EscapeDuringAnOutlineResizeLeavesTheBoundsUnchanged) {
  Float(false);
  HWND wnd = tb->WindowHandle();
  const TRect before = ScreenRect(host);
  MoveTo(wnd, before.Right - 60, 210);
  // Without smooth dragging the window itself keeps its bounds while the mouse moves.
  Probe([&] { EXPECT_EQ(ScreenRect(host), before); });
  Escape(wnd);
  Press(HTRIGHT, before.Right - 1, 210);
  EXPECT_EQ(ScreenRect(host), before);
  // Still 0, so giving up stores no width either.
  EXPECT_EQ(tb->FloatingWidth(), 0);
  EXPECT_EQ(tb->Sizing(), nullptr);
}

TEST_F(BarSizingTest, AnOutlineResizeTakesEffectOnRelease) {
  Float(false);
  HWND wnd = tb->WindowHandle();
  const TRect before = ScreenRect(host);
  MoveTo(wnd, before.Right - 60, 210);
  Release(wnd);
  Press(HTRIGHT, before.Right - 1, 210);
  // Going 60 pixels to the left leaves 123 - 60 = 63 for the inner width. The size of 77 no longer
  // fits, so the one of 54 with three lines is taken.
  EXPECT_EQ(ScreenRect(host), Bounds(before.Left, before.Top, outer[2].X, outer[2].Y));
  EXPECT_EQ(tb->FloatingWidth(), 54);
}

TEST_F(BarSizingTest, AReleaseOffTheScreenLeavesTheWindowReachable) {
  Float(false);
  // Only a few pixels short of the right side at 800 that the checks below assume.
  tb->StoreFloatingPosition(TPoint(790, 200));
  HWND wnd = tb->WindowHandle();
  const TRect before = ScreenRect(host);
  // The left edge goes far right: the narrowest size, beyond the screen.
  MoveTo(wnd, 900, 210);
  Release(wnd);
  Press(HTLEFT, before.Left, 210);
  const TRect r = ScreenRect(host);
  EXPECT_EQ(TPoint(r.Width(), r.Height()), outer[3]);
  // Sizing the left edge holds the right side, so the result must also be moved back onto the
  // screen.
  EXPECT_LE(r.Right, 800);
  EXPECT_GE(r.Left, 0);
}

// Caption and close button are placed from the width of the window. If a painting used the width
// from before or after the change, the recorded positions would not match the recorded width.
TEST_F(BarSizingTest, TheFrameIsPaintedAndHitTestedForTheWidthTheWindowHas) {
  Float(true, true);
  auto* recording = dynamic_cast<TRecordingFloatingHost*>(host);
  ASSERT_NE(recording, nullptr);
  HWND wnd = tb->WindowHandle();
  const int right = host->Left() + host->Width();
  std::vector<TPoint> shown;
  // Narrowed to two lines and to the narrowest size...
  for (int x : {right - 30, right - 110}) {
    MoveTo(wnd, x, 210);
    Probe([&] { shown.push_back(Size()); });
  }
  Release(wnd);
  Press(HTRIGHT, right - 1, 210);
  // Kept while the window is narrow; the last part of the test clicks at this place again.
  const TRect narrowClose = host->CloseButtonRect();
  // ...then widened to one line again.
  const int narrowRight = host->Left() + host->Width();
  MoveTo(wnd, right, 210);
  Probe([&] { shown.push_back(Size()); });
  Release(wnd);
  Press(HTRIGHT, narrowRight - 1, 210);
  ASSERT_EQ(shown, (std::vector<TPoint>{outer[1], outer[3], outer[0]}));

  const TPoint b = host->BorderSize();
  std::vector<int> widths;
  for (const auto& p : recording->paints) {
    SCOPED_TRACE(testing::Message() << "painted at a width of " << p.width);
    EXPECT_EQ(p.caption.Right, p.width - b.X);
    EXPECT_EQ(p.close.Right, p.width - b.X);
    // The button is one pixel narrower than the caption is high.
    EXPECT_EQ(p.close.Left, p.close.Right - host->CaptionHeight() + 1);
    EXPECT_EQ(p.hitInCloseSquare, kBarHitFloatingClose);
    // Collects each width once, since the frame may be painted several times at the same size.
    if (std::find(widths.begin(), widths.end(), p.width) == widths.end()) widths.push_back(p.width);
  }
  // Painted at each of the sizes it had.
  for (const TPoint& o : {outer[1], outer[3], outer[0]})
    EXPECT_NE(std::find(widths.begin(), widths.end(), o.X), widths.end()) << o.X;

  // Where the close button of the narrow window was is caption now: a
  // double-click there leaves the toolbar shown.
  const TRect r = ScreenRect(host);
  // The stored rectangle is relative to the window, so the window's corner is added to get screen
  // coordinates.
  const TPoint at(r.Left + narrowClose.Left + 2, r.Top + narrowClose.Top + 2);
  const LRESULT hit = SendMessageA(host->Handle(), WM_NCHITTEST, 0, MAKELPARAM(at.X, at.Y));
  EXPECT_EQ(hit, kBarHitFloatingCaption);
  // A press on the caption starts a loop as well, and this release ends it.
  Release(wnd);
  Press(hit, at.X, at.Y);
  SendMessageA(host->Handle(), WM_NCLBUTTONDBLCLK, static_cast<WPARAM>(hit),
               MAKELPARAM(at.X, at.Y));
  EXPECT_TRUE(tb->Visible());
  EXPECT_TRUE(IsWindowVisible(host->Handle()));
}

}  // namespace
