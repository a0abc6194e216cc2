// The scroll bar: its geometry from the system metrics, the part under a
// point, the scroll codes and their clamps, the parameter writer's refusal,
// pressing, repeating and dragging with the mouse, the part states and the
// picture the painter draws.
#include "kxScrollBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibSurface.h"
#include "FakeThemes.h"
#include "ScrollBarFixture.h"

namespace scrollbar_tests {

// The thickness MakeBar gives each bar across its axis. Half of it, 17 / 2 = 8, is the middle line
// that At uses, and the literal 8 in many test points is that same line, so a change here has to
// be carried over to them.
constexpr int kBreadth = 17;

// The button length and the system thumb length along a bar of the kind.
int ButtonMetric(TScrollBarKind K) {
  // The button length along the axis is taken from the system's bar thickness: the height of a
  // horizontal bar or the width of a vertical one. The buttons therefore come out square on a bar
  // of the system size, and the expected numbers follow the machine's settings.
  return GetSystemMetrics(K == sbHorizontal ? SM_CYHSCROLL : SM_CXVSCROLL);
}
int ThumbMetric(TScrollBarKind K) {
  return GetSystemMetrics(K == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB);
}

// A rectangle given by its extent along the bar's axis.
TRect Along(TScrollBarKind K, int Start, int End) {
  // End is exclusive, as in any TRect, and the other axis spans the full kBreadth.
  // Along(sbHorizontal, 17, 34) gives (17, 0, 34, 17), the vertical counterpart (0, 17, 17, 34).
  // The result only matches bars whose breadth is kBreadth.
  return K == sbHorizontal ? TRect(Start, 0, End, kBreadth) : TRect(0, Start, kBreadth, End);
}

// A client point at a distance along the axis, in the middle of the breadth.
TPoint At(TScrollBarKind K, int Distance) {
  return K == sbHorizontal ? TPoint(Distance, kBreadth / 2) : TPoint(kBreadth / 2, Distance);
}

// Counts OnChange and records OnScroll; may force the position of one code.
class TScrollLog : public TObject {
 public:
  void Changed(TObject*) { ++changes; }
  void Scrolled(TObject*, TScrollCode Code, int& Pos) {
    codes.push_back(Code);
    // Pos is a reference, so the assignment replaces the position the bar has proposed for this
    // code. The code is recorded first, which means a forced position still leaves its entry in
    // the log.
    if (Code == forceCode) Pos = forcedPos;
  }
  int changes = 0;
  std::vector<TScrollCode> codes;
  // Compared with the incoming code as an int. Tests that expect ordinary steps rely on -1
  // matching none of the codes, so that Pos passes through untouched.
  int forceCode = -1;
  int forcedPos = 0;
};

class ScrollBarTest : public ControlsFormTest {
 protected:
  // Builds a bar in a fixed order: kind and look first, then parent and bounds, and the two events
  // last, so that nothing the set-up does reaches the log. The form is the owner; tests that make
  // a bar per case free it themselves so that the bars do not pile up on the form. All bars of a
  // test share the one log, hence the resets inside the loops.
  TkxScrollBar* MakeBar(TScrollBarKind K, int Length, TkxLookAndFeelKind Look = lfStandard) {
    auto* b = Create<TkxScrollBar>(form);
    b->SetKind(K);
    b->LookAndFeel()->SetKind(Look);
    b->SetParent(form);
    if (K == sbHorizontal)
      b->SetBounds(10, 10, Length, kBreadth);
    else
      b->SetBounds(10, 10, kBreadth, Length);
    b->OnChange = TNotifyEvent(&log, &TScrollLog::Changed);
    b->OnScroll = TScrollEvent(&log, &TScrollLog::Scrolled);
    return b;
  }
  void Press(TkxScrollBar* B, const TPoint& P) {
    // The cursor is placed before the message is sent, so the message coordinates and the real
    // cursor position agree whichever of the two the bar consults.
    CursorAt(B, P.X, P.Y);
    SendMouse(B, WM_LBUTTONDOWN, P.X, P.Y, MK_LBUTTON);
  }
  void Move(TkxScrollBar* B, const TPoint& P, bool Pressed = true) {
    CursorAt(B, P.X, P.Y);
    SendMouse(B, WM_MOUSEMOVE, P.X, P.Y, Pressed ? MK_LBUTTON : 0);
  }
  // Leaves the cursor where the last Press or Move put it. Callers pass that same point, otherwise
  // the message and the cursor would disagree.
  void Release(TkxScrollBar* B, const TPoint& P) { SendMouse(B, WM_LBUTTONUP, P.X, P.Y); }
  // Calls the timer's handler directly, so no test waits for real time. It also runs while the
  // timer is disabled, which HeldArrowButtonRepeats uses for its last tick.
  static void Tick(TkxScrollBar* B) { B->Timer()->OnTimer(B->Timer()); }

  TScrollLog log;
  // These references let the tests write the log's fields by their short names. Members are
  // initialised in declaration order, so log has to stay declared above them.
  int& changes = log.changes;
  std::vector<TScrollCode>& codes = log.codes;
  int& forceCode = log.forceCode;
  int& forcedPos = log.forcedPos;
};

TEST_F(ScrollBarTest, DefaultsAndSystemSize) {
  // Created directly and not through MakeBar, which would overwrite the size, the kind and the
  // look whose defaults are checked here.
  auto* b = Create<TkxScrollBar>(form);
  EXPECT_EQ(121, b->Width());
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), b->Height());
  EXPECT_EQ(sbHorizontal, b->Kind());
  EXPECT_EQ(0, b->Min());
  EXPECT_EQ(100, b->Max());
  EXPECT_EQ(0, b->PageSize());
  EXPECT_EQ(1, b->SmallChange());
  EXPECT_EQ(1, b->LargeChange());
  EXPECT_FALSE(b->Timer()->Enabled());
  // The delay before the first repeat. HeldArrowButtonRepeats shows it dropping to 60 after one
  // tick and expects 400 again at the start of a press.
  EXPECT_EQ(400u, b->Timer()->Interval());
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), GetSystemScrollBarSize().cx);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), GetSystemScrollBarSize().cy);
  EXPECT_EQ("Kind", std::string(GetPropInfo(b, "Kind")->Name));
  EXPECT_TRUE(IsPublishedProp(b, "UnlimitedTracking"));
  EXPECT_EQ(b->LookAndFeel(), GetObjectProp(b, "LookAndFeel"));
}

TEST_F(ScrollBarTest, GeometryTable) {
  struct Case {
    const char* name;
    int length;  // -1: two buttons and a track of 7; -2: a track one short of the system thumb
    int min, max, page, pos;
    bool thumb;
  } cases[] = {
      {"20 pixels: two 10-pixel buttons, no thumb", 20, 0, 100, 0, 0, false},
      {"no page: system thumb placed by the position", 200, 0, 100, 0, 50, true},
      {"no page, at the end", 200, 0, 100, 0, 100, true},
      {"page: proportional thumb", 200, 0, 99, 20, 40, true},
      {"small page: the minimum of 8", 200, 0, 999, 1, 500, true},
      {"Max = Min: no thumb", 200, 5, 5, 1, 5, false},
      {"track below the minimum: no thumb", -1, 0, 100, 10, 0, false},
      {"track below the system thumb: no thumb", -2, 0, 100, 0, 0, false},
      {"page covering the range fills the track at offset 0", 200, 10, 20, 11, 15, true},
  };
  for (TScrollBarKind k : {sbHorizontal, sbVertical}) {
    const int s = ButtonMetric(k), t = ThumbMetric(k);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (k == sbHorizontal ? " (horizontal)" : " (vertical)"));
      // Turns the two markers into lengths that depend on the metrics. With a button and a thumb
      // of 17 each, -1 becomes 2 * 17 + 7 = 41, and -2 becomes 2 * 17 + 17 - 1 = 50, which leaves
      // a track of 16 for a thumb of 17.
      const int length = c.length == -1 ? 2 * s + 7 : c.length == -2 ? 2 * s + t - 1 : c.length;
      TkxScrollBar* b = MakeBar(k, length);
      b->SetScrollParams(c.min, c.max, c.page, c.pos);
      // A short bar splits its length between the buttons. At 20 pixels and a metric of 17 each
      // gets 10 and no track is left.
      const int button = std::min(s, length / 2);
      EXPECT_EQ(Along(k, 0, button), b->LineUpButtonRect());
      EXPECT_EQ(Along(k, length - button, length), b->LineDownButtonRect());
      if (!c.thumb) {
        EXPECT_TRUE(b->ThumbRect().IsEmpty());
        EXPECT_TRUE(b->PageUpRect().IsEmpty());
        EXPECT_TRUE(b->PageDownRect().IsEmpty());
        b->Free();
        continue;
      }
      const int track = length - 2 * button;
      int len, offset;
      if (c.page == 0) {
        len = t;
        // Without a page the thumb has the system length and travels over the rest of the track.
        // With metrics of 17 and a length of 200 the track is 166; position 50 of 0..100 gives
        // MulDiv(149, 50, 100), which rounds 74.5 up to 75.
        offset = MulDiv(track - len, c.pos - c.min, c.max - c.min);
      } else {
        // The page's share of the range, limited to the track and then raised to at least 8. For
        // page 20 in 0..99 and a track of 166 it is MulDiv(20, 166, 100) = 33; for page 1 in
        // 0..999 it is 0, raised to 8.
        len = std::max(std::min(track, MulDiv(c.page, track, c.max - c.min + 1)), 8);
        const int d = c.max - c.min - c.page + 1;
        // d is the number of steps the page can move within the range. With page 20 in 0..99 it is
        // 80, so position 40 puts the thumb halfway. With page 11 in 10..20 it is 0, and the test
        // keeps MulDiv away from that divisor. Positions beyond d count as d, so the thumb stops
        // at the end of the track.
        offset = d <= 0 ? 0 : MulDiv(track - len, std::min(c.pos - c.min, d), d);
      }
      EXPECT_EQ(Along(k, button + offset, button + offset + len), b->ThumbRect());
      // The page areas fill the track on both sides of the thumb without a gap or an overlap. When
      // the thumb fills the track both have zero length, and their coordinates are still compared
      // exactly.
      EXPECT_EQ(Along(k, button, button + offset), b->PageUpRect());
      EXPECT_EQ(Along(k, button + offset + len, length - button), b->PageDownRect());
      b->Free();
    }
  }
}

// The mended case on its own: the old divisor of 0 placed the thumb one
// pixel into the line-up button.
TEST_F(ScrollBarTest, PageCoveringTheRangeStaysOffTheButton) {
  TkxScrollBar* b = MakeBar(sbHorizontal, 200);
  // Min 10, Max 20 and page 11 leave 20 - 10 - 11 + 1 = 0 steps of travel. The position is at Max,
  // the end where a wrong offset would show most, yet the thumb has to span exactly from button to
  // button.
  b->SetScrollParams(10, 20, 11, 20);
  const int s = ButtonMetric(sbHorizontal);
  EXPECT_EQ(s, b->ThumbRect().Left);
  EXPECT_EQ(200 - s, b->ThumbRect().Right);
}

TEST_F(ScrollBarTest, PartAtPointInOrder) {
  const int s = ButtonMetric(sbHorizontal);
  TkxScrollBar* b = MakeBar(sbHorizontal, 200);
  b->SetPosition(50);
  const TRect thumb = b->ThumbRect();
  struct Case {
    TPoint p;
    TkxScrollBarPart part;
  } cases[] = {
      {TPoint(-1, 5), sbpNone},
      {TPoint(5, kBreadth), sbpNone},
      {TPoint(0, 0), sbpLineUp},
      {TPoint(s - 1, 8), sbpLineUp},
      {TPoint(200 - s, 8), sbpLineDown},
      {TPoint(199, 16), sbpLineDown},
      {TPoint(thumb.Left, 8), sbpThumbnail},
      {TPoint(thumb.Right - 1, 8), sbpThumbnail},
      {TPoint(s, 8), sbpPageUp},
      {TPoint(thumb.Left - 1, 8), sbpPageUp},
      {TPoint(thumb.Right, 8), sbpPageDown},
      {TPoint(200 - s - 1, 8), sbpPageDown},
  };
  // The points sit on both sides of each boundary, because the rectangles are half-open: s - 1 is
  // still the button, s is the page area, and thumb.Right belongs to the page area after the
  // thumb.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.X) + "," + std::to_string(c.p.Y));
    EXPECT_EQ(c.part, b->GetPartAt(c.p.X, c.p.Y));
  }
  // Without a thumb the track belongs to no part.
  TkxScrollBar* small = MakeBar(sbHorizontal, 2 * s + 5);
  // A track of 5 pixels holds no thumb, so its middle is no part at all. The line-down button
  // begins right after it, at s + 5.
  EXPECT_EQ(sbpNone, small->GetPartAt(s + 2, 8));
  EXPECT_EQ(sbpLineDown, small->GetPartAt(s + 5, 8));
}

TEST_F(ScrollBarTest, ScrollCodeTable) {
  struct Case {
    TScrollCode code;
    int from, expected;
  } cases[] = {
      {scLineUp, 50, 45},    {scLineDown, 50, 55}, {scPageUp, 50, 30},    {scPageDown, 50, 70},
      {scPosition, 50, 50},  {scTrack, 50, 50},    {scTop, 50, 0},        {scBottom, 50, 100},
      {scEndScroll, 50, 50}, {scLineUp, 2, 0},     {scPageDown, 95, 100}, {scLineDown, 100, 100},
  };
  TkxScrollBar* b = MakeBar(sbHorizontal, 200);
  // The two steps differ, and neither is the default of 1, so the table tells a line code from a
  // page code: 50 - 5 = 45 against 50 - 20 = 30. The last cases hit the limits: 2 - 5 becomes 0
  // and 95 + 20 becomes 100.
  b->SetSmallChange(5);
  b->SetLargeChange(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    b->SetPosition(c.from);
    // Reset after SetPosition, which may itself have fired OnChange. Only what Scroll does is
    // counted.
    changes = 0;
    codes.clear();
    b->Scroll(c.code);
    EXPECT_EQ(c.expected, b->Position());
    EXPECT_EQ(std::vector<TScrollCode>{c.code}, codes);
    EXPECT_EQ(c.expected != c.from ? 1 : 0, changes);
  }
}

TEST_F(ScrollBarTest, ScrollHandlerPositionsAreClampedAndAnnounced) {
  TkxScrollBar* b = MakeBar(sbHorizontal, 200);
  b->SetPosition(50);
  // The rows depend on their order, as the bar keeps its position from one to the next: 50, 100,
  // 0, 70, 60, 60. The last row expects no change only because the row before it already stored
  // 60.
  struct Case {
    TScrollCode code;
    int forced, expected, changes;
  } cases[] = {
      {scLineDown, 500, 100, 1},  // clamped to Max
      {scLineUp, -20, 0, 1},      // clamped to Min
      {scTrack, 70, 70, 0},       // stored without OnChange
      {scPosition, 60, 60, 1},    // through the writer: OnChange once
      {scPosition, 60, 60, 0},    // unchanged: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    forceCode = c.code;
    forcedPos = c.forced;
    changes = 0;
    b->Scroll(c.code);
    EXPECT_EQ(c.expected, b->Position());
    EXPECT_EQ(c.changes, changes);
  }
}

TEST_F(ScrollBarTest, OutOfRangeParametersAreRefused) {
  TkxScrollBar* b = MakeBar(sbHorizontal, 200);
  b->SetScrollParams(0, 50, 10, 20);
  // The first and third rows have Max below Min. The second has a page of 10 in 0..8, one more
  // than the 9 positions of that range; a page equal to the count, as 11 in 10..20, is accepted in
  // GeometryTable.
  struct Case {
    int min, max, page;
  } cases[] = {{10, 5, 0}, {0, 8, 10}, {-5, -10, 0}};
  for (const Case& c : cases) {
    try {
      b->SetScrollParams(c.min, c.max, c.page, 3);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ("Scrollbar property out of range", e.Message());
    }
    // A refusal is all or nothing. Position 3 would have been valid by itself, but it must not be
    // stored when the range beside it is rejected.
    EXPECT_EQ(0, b->Min());
    EXPECT_EQ(50, b->Max());
    EXPECT_EQ(10, b->PageSize());
    EXPECT_EQ(20, b->Position());
  }
  EXPECT_THROW(b->SetMax(-1), EInvalidOperation);
  // A position outside the range is clamped.
  b->SetPosition(80);
  // The clamp is to Max itself. The page of 10 does not lower the limit to 41.
  EXPECT_EQ(50, b->Position());
  b->SetPosition(-3);
  EXPECT_EQ(0, b->Position());
}

TEST_F(ScrollBarTest, HeldArrowButtonRepeats) {
  const int s = ButtonMetric(sbHorizontal);
  TkxScrollBar* b = MakeBar(sbHorizontal, 200);
  const TPoint down = At(sbHorizontal, 200 - s / 2);
  const TPoint track = At(sbHorizontal, 100);
  Press(b, down);
  EXPECT_EQ(1, b->Position());  // once at once
  EXPECT_EQ(sbpLineDown, b->PressedPart());
  EXPECT_TRUE(b->Timer()->Enabled());
  EXPECT_EQ(400u, b->Timer()->Interval());
  // The first tick steps once and shortens the interval from 400 to 60, so a held button waits
  // once and then repeats quickly.
  Tick(b);
  EXPECT_EQ(2, b->Position());
  EXPECT_EQ(60u, b->Timer()->Interval());
  EXPECT_TRUE(b->Timer()->Enabled());
  Tick(b);
  EXPECT_EQ(3, b->Position());
  // Off the button the repeat pauses, the press goes on.
  Move(b, track);
  EXPECT_FALSE(b->Timer()->Enabled());
  EXPECT_EQ(sbpLineDown, b->PressedPart());
  EXPECT_EQ(3, b->Position());
  Move(b, down);
  EXPECT_TRUE(b->Timer()->Enabled());
  Tick(b);
  EXPECT_EQ(4, b->Position());
  Release(b, down);
  EXPECT_EQ(sbpNone, b->PressedPart());
  EXPECT_FALSE(b->Timer()->Enabled());
  // One step from the press and three from the ticks. The moves off and back onto the button add
  // none.
  EXPECT_EQ(4, changes);
  EXPECT_FALSE(b->MouseCapture());
  // A tick without the capture only ends the scrolling.
  Tick(b);
  EXPECT_EQ(4, b->Position());
}

TEST_F(ScrollBarTest, HeldPageAreaStopsAtTheThumb) {
  TkxScrollBar* b = MakeBar(sbHorizontal, 200);
  b->SetLargeChange(10);
  const TPoint p = At(sbHorizontal, 150);
  Press(b, p);
  EXPECT_EQ(10, b->Position());
  EXPECT_EQ(sbpPageDown, b->PressedPart());
  int ticks = 0;
  // The limit of 20 ends the loop if the timer keeps running, so that case fails in the check
  // below and does not hang. Steps of 10 need at most ten calls to reach 100.
  while (b->Timer()->Enabled() && ticks < 20) {
    Tick(b);
    ++ticks;
  }
  // The thumb reached the cursor: the timer stopped there.
  EXPECT_FALSE(b->Timer()->Enabled());
  EXPECT_EQ(sbpThumbnail, b->GetPartAt(p.X, p.Y));
  // The stop has to come from the thumb and not from Max. With metrics of 17 the thumb covers
  // pixels 136 to 152 at position 80, which includes the cursor at 150.
  EXPECT_LT(b->Position(), 100);
  Release(b, p);
}

TEST_F(ScrollBarTest, ThumbDragFollowsWithinTheBand) {
  for (TScrollBarKind k : {sbHorizontal, sbVertical}) {
    SCOPED_TRACE(k == sbHorizontal ? "horizontal" : "vertical");
    const int sk = ButtonMetric(k), tk = ThumbMetric(k);
    TkxScrollBar* b = MakeBar(k, 200);
    changes = 0;
    codes.clear();
    const TPoint start = At(k, sk + tk / 2);
    Press(b, start);
    EXPECT_EQ(sbpThumbnail, b->PressedPart());
    // 40 pixels along the axis and 100 across, inside the band.
    TPoint p = At(k, sk + tk / 2 + 40);
    if (k == sbHorizontal)
      p.Y += 100;
    else
      p.X += 100;
    Move(b, p);
    // Pixels are turned into a position by the thumb's free travel. With metrics of 17 that is 200
    // - 34 - 17 = 149, so 40 pixels give MulDiv(100, 40, 149) = 27.
    const int expected = MulDiv(100, 40, 200 - 2 * sk - tk);
    EXPECT_EQ(Along(k, sk + 40, sk + 40 + tk), b->ThumbRect());
    EXPECT_EQ(expected, b->Position());
    EXPECT_EQ(0, changes);
    for (TScrollCode c : codes) EXPECT_EQ(scTrack, c);
    Release(b, p);
    EXPECT_EQ(expected, b->Position());
    EXPECT_EQ(1, changes);  // the release announces the new position once
    EXPECT_EQ(scEndScroll, codes.back());
    // The release sends scPosition first, which writes the final position and fires the one
    // OnChange, and scEndScroll after it as the last code.
    EXPECT_EQ(scPosition, codes[codes.size() - 2]);
    b->Free();
  }
}

TEST_F(ScrollBarTest, ThumbDragSnapsBackOutsideTheBand) {
  const int t = ThumbMetric(sbHorizontal);
  for (bool unlimited : {false, true}) {
    SCOPED_TRACE(unlimited ? "unlimited" : "limited");
    TkxScrollBar* b = MakeBar(sbHorizontal, 200);
    b->SetPosition(10);
    b->SetUnlimitedTracking(unlimited);
    const int left = b->ThumbRect().Left;
    Press(b, TPoint(left + t / 2, 8));
    Move(b, TPoint(left + t / 2 + 40, 8));
    const int followed = b->Position();
    // Makes sure the drag moved the bar at all; otherwise going back to 10 and staying put would
    // look the same below.
    EXPECT_GT(followed, 10);
    // 200 pixels across the bar.
    Move(b, TPoint(left + t / 2 + 40, 8 + 200));
    // The limited bar returns to the position held when the drag began, already during the move
    // and not only on release. With unlimited tracking the distance across the bar has no effect.
    EXPECT_EQ(unlimited ? followed : 10, b->Position());
    Release(b, TPoint(left + t / 2 + 40, 8 + 200));
    EXPECT_EQ(unlimited ? followed : 10, b->Position());
    b->Free();
  }
}

// A thumb that fills its track cannot move: pressing and releasing it left
// Min - 1 behind before (the position from the thumb divided by 0).
TEST_F(ScrollBarTest, ThumbFillingTheTrackKeepsThePosition) {
  const int s = ButtonMetric(sbHorizontal), t = ThumbMetric(sbHorizontal);
  struct Case {
    const char* name;
    int length, min, max, page, pos;
  } cases[] = {
      {"page covering the range", 200, 10, 20, 11, 15},
      {"system thumb exactly the track", 2 * s + t, 0, 100, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxScrollBar* b = MakeBar(sbHorizontal, c.length);
    b->SetScrollParams(c.min, c.max, c.page, c.pos);
    changes = 0;
    const TRect thumb = b->ThumbRect();
    // With an empty thumb the press would land elsewhere and the checks below would say nothing
    // about dragging, so the case stops here.
    ASSERT_FALSE(thumb.IsEmpty());
    const TPoint p((thumb.Left + thumb.Right) / 2, 8);
    Press(b, p);
    // A drag of 5 pixels where the thumb has no travel: in both rows the thumb is as long as the
    // track, so there is no pixel distance to divide by.
    Move(b, TPoint(p.X + 5, 8));
    Release(b, TPoint(p.X + 5, 8));
    EXPECT_EQ(c.pos, b->Position());
    EXPECT_EQ(0, changes);
    b->Free();
  }
}

TEST_F(ScrollBarTest, PartStateTable) {
  const int s = ButtonMetric(sbHorizontal);
  const TPoint up = At(sbHorizontal, s / 2), down = At(sbHorizontal, 200 - s / 2);
  for (TkxLookAndFeelKind look : {lfStandard, lfUltraFlat}) {
    const bool hotTracking = look == lfUltraFlat;
    SCOPED_TRACE(hotTracking ? "ultra-flat" : "standard");
    TkxScrollBar* b = MakeBar(sbHorizontal, 200, look);
    b->SetPosition(50);
    const TRect thumb = b->ThumbRect();
    const TPoint onThumb((thumb.Left + thumb.Right) / 2, 8);

    // Hot without a press; the thumb is hot only when the painter tracks.
    Move(b, down, false);
    EXPECT_EQ(kxbsHot, b->GetPartState(sbpLineDown));
    EXPECT_EQ(kxbsNormal, b->GetPartState(sbpLineUp));
    Move(b, onThumb, false);
    EXPECT_EQ(hotTracking ? kxbsHot : kxbsNormal, b->GetPartState(sbpThumbnail));
    EXPECT_EQ(kxbsNormal, b->GetPartState(sbpLineDown));

    // Pressed and hot; pressed but no longer hot.
    Press(b, up);
    EXPECT_EQ(kxbsPressed, b->GetPartState(sbpLineUp));
    EXPECT_EQ(kxbsNormal, b->GetPartState(sbpLineDown));
    EXPECT_EQ(kxbsNormal, b->GetPartState(sbpPageDown));
    Move(b, down);
    // The press belongs to line-up even while the cursor is over line-down. Line-up loses its
    // pressed look, and line-down does not turn hot until the button is released.
    EXPECT_EQ(kxbsNormal, b->GetPartState(sbpLineUp));
    EXPECT_EQ(kxbsNormal, b->GetPartState(sbpLineDown));
    Release(b, down);

    // Disabled: every part, and the thumb is gone.
    b->SetEnabled(false);
    for (TkxScrollBarPart p : {sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown})
      EXPECT_EQ(kxbsDisabled, b->GetPartState(p));
    EXPECT_TRUE(b->ThumbRect().IsEmpty());
    b->Free();
  }
}

TEST_F(ScrollBarTest, StopsScrollingOnCancelHideAndDisable) {
  const int s = ButtonMetric(sbHorizontal);
  const TPoint down = At(sbHorizontal, 200 - s / 2);
  TkxScrollBar* b = MakeBar(sbHorizontal, 200);
  enum { kCancel, kHide, kDisable };
  for (int how : {kCancel, kHide, kDisable}) {
    SCOPED_TRACE(how);
    // One bar serves all three passes, so visibility and enabling are restored first; a bar left
    // hidden or disabled by the previous pass could not take the press.
    b->SetVisible(true);
    b->SetEnabled(true);
    codes.clear();
    Press(b, down);
    ASSERT_EQ(sbpLineDown, b->PressedPart());
    if (how == kCancel) SendMessageA(b->Handle(), WM_CANCELMODE, 0, 0);
    if (how == kHide) b->SetVisible(false);
    if (how == kDisable) b->SetEnabled(false);
    EXPECT_EQ(sbpNone, b->PressedPart());
    EXPECT_FALSE(b->Timer()->Enabled());
    EXPECT_EQ(scEndScroll, codes.back());
    // Drops any capture still held, so the next pass starts with the mouse free.
    ReleaseCapture();
  }
}

TEST_F(ScrollBarTest, KindChangeKeepsTheSizeAndRecomputes) {
  TkxScrollBar* b = MakeBar(sbHorizontal, 200);
  b->SetBounds(10, 10, 30, 150);
  b->SetKind(sbVertical);
  EXPECT_EQ(30, b->Width());
  EXPECT_EQ(150, b->Height());
  // 75 is half of the length 150, the same limit on the button length as in GeometryTable. The
  // size stays 30 by 150 when the kind changes; only the axis is read anew.
  const int s = std::min(ButtonMetric(sbVertical), 75);
  EXPECT_EQ(TRect(0, 0, 30, s), b->LineUpButtonRect());
  EXPECT_EQ(TRect(0, 150 - s, 30, 150), b->LineDownButtonRect());
  EXPECT_EQ(30, b->ThumbRect().Width());
}

TEST_F(ScrollBarTest, StandardBarPaintsThePainterParts) {
  const int s = ButtonMetric(sbHorizontal);
  TkxScrollBar* b = MakeBar(sbHorizontal, 200, lfStandard);
  b->SetPosition(50);
  // The bar answers that the background is done without relying on a later erase, so its own
  // painting has to cover each pixel. The loop over the whole paper checks that against the marker
  // colour RGB(1, 2, 3).
  EXPECT_EQ(1, SendMessageA(b->Handle(), WM_ERASEBKGND, 0, 0));
  DibSurface paper(200, kBreadth, RGB(1, 2, 3));
  b->PaintTo(paper.DC(), 0, 0);
  const COLORREF face = ColorToRGB(clBtnFace), dark = ColorToRGB(cl3DDkShadow),
                 light = ColorToRGB(clBtnHighlight);
  // The buttons' outer frames.
  EXPECT_EQ(face, paper.At(0, 0));
  EXPECT_EQ(dark, paper.At(s - 1, kBreadth - 1));
  EXPECT_EQ(dark, paper.At(199, kBreadth - 1));
  // The thumb's frame and face.
  const TRect thumb = b->ThumbRect();
  EXPECT_EQ(dark, paper.At(thumb.Right - 1, kBreadth - 1));
  EXPECT_EQ(face, paper.At((thumb.Left + thumb.Right) / 2, kBreadth / 2));
  // The page areas tiled with the checkered pattern.
  for (int x : {s, s + 1, int(thumb.Left) - 1, int(thumb.Right), 200 - s - 1})
    for (int y : {3, 4}) EXPECT_EQ((x + y) % 2 ? light : face, paper.At(x, y)) << x << "," << y;
  // Nothing of the background shows anywhere.
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < kBreadth; ++y) ASSERT_NE(RGB(1, 2, 3), paper.At(x, y));

  // A pressed page area shows the pressed pattern.
  const TPoint p(thumb.Right + 3, 8);
  Press(b, p);
  // Read after the press, because the press has already paged by the default step of 1 and moved
  // the thumb. The travel is below 200 pixels, so one step in 100 moves it by 2 at most, and the
  // point 3 pixels past its old edge stays in the page area.
  const TRect page = b->PageDownRect();
  DibSurface pressed(200, kBreadth);
  b->PaintTo(pressed.DC(), 0, 0);
  const int x = static_cast<int>(page.Left) + 1;
  EXPECT_EQ((x + 4) % 2 ? ColorToRGB(cl3DDkShadow) : ColorToRGB(clBlack), pressed.At(x, 4));
  Release(b, p);
}

// The themed painter measures the theme's gripper for the shortest thumb:
// the larger of the minimum size and the true size plus 4, along the axis.
TEST_F(ScrollBarTest, MinimumThumbFromTheTheme) {
  FakeThemes themes;
  // The two sides differ so that the axis shows: a horizontal bar needs 13 + 4 = 17, a vertical
  // one 17 + 4 = 21. Without native style, or when the theme class does not open, the result is
  // the plain minimum of 8.
  themes.partSize = SIZE{13, 17};
  struct Case {
    TScrollBarKind kind;
    bool native, scrollBarOpens;
    int expected;
  } cases[] = {
      {sbHorizontal, false, true, 8},
      {sbHorizontal, true, true, 17},
      {sbVertical, true, true, 21},
      {sbHorizontal, true, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + std::to_string(c.native) +
                 std::to_string(c.scrollBarOpens));
    themes.failing.clear();
    if (!c.scrollBarOpens) themes.failing.insert(L"ScrollBar");
    // Theme handles opened for an earlier row must not answer for this one, or the change to the
    // failing set would have no effect.
    CloseAllThemeHandles();
    TkxScrollBar* b = MakeBar(c.kind, 200);
    b->LookAndFeel()->SetNativeStyle(c.native);
    EXPECT_EQ(c.expected, b->MinThumbSize());
    // A page of 1 in a long range gets the shortest thumb.
    b->SetScrollParams(0, 9999, 1, 0);
    const TRect t = b->ThumbRect();
    EXPECT_EQ(c.expected, c.kind == sbHorizontal ? t.Width() : t.Height());
    b->Free();
  }
}

}  // namespace scrollbar_tests
