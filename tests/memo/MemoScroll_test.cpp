// The memo's view: line metrics from text metrics, the scaled scroll bars,
// scrolling at once and animated, the scroll-bar messages, scrolling the
// caret into view, the system caret and its events, the style at the caret,
// a change of font and the strip of lines repainted.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "LoomHighlighter.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "MemoScrollMath.h"
#include "StdCtrls.h"

namespace {

// N paragraphs "line i".
std::string NumberedLines(int N) {
  // The break goes before each line but the first, so the text doesn't end in one and a memo
  // counts exactly N lines for N of 1 or more. N = 0 gives an empty string.
  std::string s;
  // Twelve bytes a line cover "line ", five digits and the break, enough for the 100,000 lines
  // used below, whose last number is 99999.
  s.reserve(static_cast<size_t>(N) * 12);
  for (int i = 0; i < N; ++i) {
    if (i) s += "\r\n";
    s += "line " + std::to_string(i);
  }
  return s;
}

// Target for the memo's notify events: each handler only counts its calls, so a test can tell an
// event that fired once from one that fired twice or not at all. The counters run on through a
// test unless it sets them back itself.
class TScrollEvents : public TObject {
  KL_CLASS(TScrollEvents, TObject)
 public:
  void VScroll(TObject*) { ++vscroll; }
  void HScroll(TObject*) { ++hscroll; }
  void SelMove(TObject*) { ++selMove; }
  void StyleChange(TObject*) { ++styleChange; }
  int vscroll = 0, hscroll = 0, selMove = 0, styleChange = 0;
};

// Records the codes of the event hooks.
class TScrollHook : public TComponent, public IpmNotify {
  KL_CLASS(TScrollHook, TComponent)
  KL_INTERFACES(TComponent, IpmNotify)
 public:
  using TComponent::TComponent;
  // Codes are kept raw and in order of arrival. A notification that joins several bits, such as
  // lmnVScroll | lmnHScroll, is therefore one entry and not two.
  void Notify(TLoomMemo*, int32_t Code) override { codes.push_back(Code); }
  // Compares whole codes, not bits: an entry of lmnSelMove | lmnStyleChange is not counted under
  // lmnSelMove alone, so callers add up the combinations they accept.
  int Count(int32_t Code) const {
    int n = 0;
    for (int32_t c : codes) n += c == Code;
    return n;
  }
  std::vector<int32_t> codes;
};

// Each test gets a fresh 400 x 300 form and a fresh set of counters. The form starts out hidden;
// tests that need focus or an update region show it themselves.
class ScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeForms();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    events = Create<TScrollEvents>();
  }
  // The form goes before the events object, because memos placed on it may still hold handlers
  // that point to that object. The messages still queued are handled last.
  void TearDown() override {
    form->Free();
    events->Free();
    Application->ProcessMessages();
  }
  // A memo of fixed 16-pixel lines that scrolls at once unless a test says
  // otherwise.
  TLoomMemo* MakeMemo(const std::string& Text, TlmUpdateMode Mode = umImmediate, int Width = 200,
                      int Height = 100) {
    // The update mode is set before the text is loaded, and the window exists before the line
    // height, scroll time and text are set. Width and Height are outer bounds, so tests read
    // ClientHeight and ClientWidth instead of relying on 100 and 200.
    TLoomMemo* m = Create<TLoomMemo>(form);
    m->SetUpdateMode(Mode);
    m->SetParent(form);
    m->SetBounds(0, 0, Width, Height);
    m->HandleNeeded();
    m->SetLineHeight(16);
    m->SetScrollTime(0);
    // The stream is freed here as soon as the text is loaded; the memo is not expected to keep it.
    TMemoryStream* s = StreamOf(Text);
    m->LoadFromStream(s);
    s->Free();
    return m;
  }
  // Shows the form and gives the memo the focus.
  void Focus(TLoomMemo* M) {
    // A window must be visible to take the focus, hence Show before SetFocus. The assertion at the
    // end leaves only this helper when it fails; the calling test runs on.
    form->Show();
    M->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(M->Handle(), GetFocus());
  }
  static POINT CaretPos() {
    // Starting from -1, -1 keeps a position that was not filled in from passing for the corner 0,
    // 0. The result is in client coordinates.
    POINT p{-1, -1};
    GetCaretPos(&p);
    return p;
  }
  static GUITHREADINFO GuiInfo() {
    GUITHREADINFO g{};
    // Windows demands the structure's size before the call. Afterwards hwndCaret is null when no
    // window of this thread has a caret, which is how the focus tests see that it was destroyed.
    g.cbSize = sizeof g;
    GetGUIThreadInfo(GetCurrentThreadId(), &g);
    return g;
  }
  static SCROLLINFO Bar(TLoomMemo* M, int Which) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // Asks for range, page and position together, so one call serves the checks of nMax, nPage and
    // nPos.
    si.fMask = SIF_ALL;
    GetScrollInfo(M->Handle(), Which, &si);
    return si;
  }
  static void Send(TLoomMemo* M, UINT Msg, int Code, int Pos = 0) {
    // The code travels in the low word and the position in the high word, as Windows sends them,
    // so Pos is cut to 16 bits: nothing above 65535 can be passed this way.
    SendMessageA(M->Handle(), Msg, MAKEWPARAM(Code, Pos), 0);
  }

  TForm* form = nullptr;
  TScrollEvents* events = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Arithmetic from given values

TEST(MemoScrollMath, LineMetricsFromTextMetrics) {
  struct Case {
    int height, descent, leading, maxChar;  // text metrics
    int fixed;                              // fixed line height, 0 automatic
    // With 100,000 lines the height is capped at 21475, so the automatic 17 passes unchanged and
    // only the fixed 40000 is cut down.
    int lines;                              // visible lines
    int pen;                                // special-underline pen width
    // In each row underline is baseline + descent (12 + 4 = 16), and specLine is the smaller of
    // that and lh - wave - 1: 17 - 2 - 1 = 14 in the first row, but 24 in the second, where 32 - 2
    // - 1 = 29 would lie lower. chars is 16384 div maxChar, 819 for a width of 20.
    int lh, baseline, underline, wave, specLine, chars;
  } cases[] = {
      // Automatic height: text height + 1, the spare pixel shared.
      {16, 4, 3, 20, 0, 10, 1, 17, 12, 16, 2, 14, 819},
      // A taller fixed line centres the text: (32 - 16 + 1) div 2 = 8.
      {16, 4, 3, 20, 32, 10, 1, 32, 20, 24, 2, 24, 819},
      // Pen width 3: wave (9 div 2) + 1 = 5; its line at most 17 - 5 - 1.
      {16, 4, 3, 20, 0, 10, 3, 17, 12, 16, 5, 11, 819},
      // A line lower than the text: below the ascent without leading
      // (16 - 2 - 8 = 6) the base line falls back to line height - internal
      // leading...
      {16, 8, 2, 20, 9, 10, 1, 9, 7, 15, 2, 6, 819},
      // ...and to the line height when that is still too high (8 - 3 < 9).
      {16, 4, 3, 20, 8, 10, 1, 8, 8, 12, 2, 5, 819},
      // Slightly low lines keep the centred base line (13 - 4 + 1).
      {16, 4, 3, 20, 13, 10, 1, 13, 10, 14, 2, 10, 819},
      // More than 65535 lines: 0x7FFFFFFF div 100000 + 1.
      {16, 4, 3, 20, 0, 100000, 1, 17, 12, 16, 2, 14, 819},
      {16, 4, 3, 20, 40000, 100000, 1, 21475, 10741, 10745, 2, 10745, 819},
      // A font that reports no widest character.
      {16, 4, 3, 0, 0, 10, 1, 17, 12, 16, 2, 14, 16384},
  };
  for (const Case& c : cases) {
    // The other fields stay zero, so the expected numbers can rest only on the four set here.
    TEXTMETRICA tm{};
    tm.tmHeight = c.height;
    tm.tmDescent = c.descent;
    tm.tmInternalLeading = c.leading;
    tm.tmMaxCharWidth = c.maxChar;
    const TMemoLineMetrics m = ComputeLineMetrics(tm, c.fixed, c.lines, c.pen);
    // All rows share the same checks, so the trace is what tells which row failed.
    SCOPED_TRACE(testing::Message() << "fixed " << c.fixed << " lines " << c.lines << " pen "
                                    << c.pen << " maxChar " << c.maxChar);
    EXPECT_EQ(c.lh, m.LineHeight);
    EXPECT_EQ(c.baseline, m.Baseline);
    EXPECT_EQ(c.underline, m.UnderlineBase);
    EXPECT_EQ(c.wave, m.WaveHeight);
    EXPECT_EQ(c.specLine, m.SpecUnderlineLine);
    EXPECT_EQ(c.chars, m.CharsPerCall);
  }
}

TEST(MemoScrollMath, ScrollBarUnitsKeepTheRangeWithinItsLimit) {
  // 100,000 lines of 16 pixels: 1,600,000 div 32760 + 1.
  const TMemoScrollBarValues v = VertBarValues(100000, 16, 96, true);
  // 1,600,000 div 32760 is 48, plus 1 gives 49. The largest position is then 32653, within the
  // limit, and the page of 93 pixels (96 less 3) shrinks to a single unit.
  EXPECT_EQ(49, v.Unit);
  EXPECT_EQ(1600000 / 49, v.Max);
  EXPECT_EQ(93 / 49, v.Page);
  // A short text still reaches one page, one unit more without automatic bars.
  const TMemoScrollBarValues s = VertBarValues(2, 16, 96, false);
  // 32 pixels of text are far below the limit, so one unit is one pixel.
  EXPECT_EQ(1, s.Unit);
  EXPECT_EQ(96 - 16 - 1, s.Max);
  EXPECT_EQ(94, s.Page);

  // A standard bar lets the user reach max - page + 1. In the first row that is 999 - 184 + 1 =
  // 816, exactly the 1016 pixels of text and margins less the 200 shown. With wrapping it is 183 -
  // 184 + 1 = 0, so the view can't move. The page is the text area without its two margins.
  struct Case {
    int widest;
    bool wrap, autoBars, aligned;
    int max, page;
  } cases[] = {
      {1000, false, true, false, 1016 - 200 + 184 - 1, 184},
      {1000, false, false, false, 1016 - 200 + 184, 184},
      {1000, true, true, false, 183, 184},  // wrapping to the window: no scrolling
      {1000, false, true, true, 184, 184},
  };
  for (const Case& c : cases) {
    THorzBarInput in;
    in.WidestLine = c.widest;
    in.LeftMargin = 8;
    in.RightMargin = 8;
    in.TextAreaWidth = 200;
    in.WrapToWindow = c.wrap;
    in.AutoScrollBars = c.autoBars;
    in.NotLeftAligned = c.aligned;
    const TMemoScrollBarValues h = HorzBarValues(in);
    EXPECT_EQ(1, h.Unit);
    // The three flags are printed in the order wrap, autoBars, aligned, to name the row that
    // failed.
    EXPECT_EQ(c.max, h.Max) << c.wrap << c.autoBars << c.aligned;
    EXPECT_EQ(c.page, h.Page);
  }
}

TEST(MemoScrollMath, ScrollInViewTargets) {
  // Space width 7: horizontal steps of 35 pixels. Client 200 x 100, lines of
  // 16, 7 lines a page; the view at (top 160, left 70).
  struct Case {
    const char* what;
    int caretX, caretY, caretLine;
    bool lastLine, noHorz, noFine;
    // A caret at 271 is 71 pixels past the edge: 71 div 35 + 1 = 3 steps. At -40 two steps to the
    // left are needed, which lands on exactly 0. Going down, 256 + 16 - 100 + 1 = 173 leaves one
    // pixel below the caret's line, and three on the last line.
    int top, left;
  } cases[] = {
      {"in view", 50, 20, 11, false, false, false, 160, 70},
      {"just beyond the right edge", 200, 20, 11, false, false, false, 160, 70 + 35},
      {"far beyond the right edge", 271, 20, 11, false, false, false, 160, 70 + 3 * 35},
      {"left of the edge", -1, 20, 11, false, false, false, 160, 70 - 35},
      {"far left of the edge", -40, 20, 11, false, false, false, 160, 0},
      {"beyond, wrapping to the window", 300, 20, 11, false, true, false, 160, 0},
      {"above the page", 50, -16, 9, false, false, false, 144, 70},
      {"below the page", 50, 96, 16, false, false, false, 16 * 16 + 16 - 100 + 1, 70},
      {"below, on the last line", 50, 96, 16, true, false, false, 16 * 16 + 16 - 100 + 3, 70},
      {"below, whole lines", 50, 96, 16, false, false, true, (16 - 7 + 2) * 16, 70},
      {"near the top, whole lines", 50, 96, 3, false, false, true, 0, 70},
  };
  for (const Case& c : cases) {
    TScrollInViewInput in;
    in.CaretX = c.caretX;
    in.CaretY = c.caretY;
    in.CaretLine = c.caretLine;
    in.LastLine = c.lastLine;
    // Five spaces of this width make the 35-pixel step of the expected offsets.
    in.SpaceWidth = 7;
    in.TextAreaWidth = 200;
    in.ClientWidth = 200;
    in.ClientHeight = 100;
    in.LineHeight = 16;
    // Seven counts the part line at the bottom: 100 div 16 is 6 whole lines, plus 1.
    in.LinesPerPage = 7;
    in.HorzOffset = 70;
    in.VertOffset = 160;
    in.NoHorzScroll = c.noHorz;
    in.NoFineScroll = c.noFine;
    const TScrollTarget t = ScrollInViewTarget(in);
    EXPECT_EQ(c.top, t.Top) << c.what;
    EXPECT_EQ(c.left, t.Left) << c.what;
  }
}

TEST(MemoScrollMath, AnimationStepsNeverPassTheTarget) {
  struct Case {
    // The sign of time picks the motion. Positive speeds up: the step grows with sinceStart, and
    // the divisor is twice the time. Negative keeps one speed and works from sinceTick. The sign
    // of distance gives the direction.
    int remaining, distance, time;
    DWORD sinceStart, sinceTick;
    // The + 1 keeps a scroll from stalling when the division gives 0; the clamp to remaining then
    // stops it overshooting, as with 3 pixels left where 9 were due. With nothing left the step is
    // 0.
    int step;
  } cases[] = {
      {160, 160, 300, 0, 1, 1},        // at least one pixel
      {160, 160, 300, 150, 1, 41},     // 160 x 150 / 600 + 1
      {-160, -160, 300, 150, 1, -41},  // the other way
      {10, 160, 300, 599, 1, 10},      // clamped at the target
      {160, 160, -300, 5, 15, 9},      // constant speed: 160 x 15 / 300 + 1
      {3, 160, -300, 5, 15, 3},       {0, 160, 300, 5, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.step,
              ScrollAnimationStep(c.remaining, c.distance, c.time, c.sinceStart, c.sinceTick))
        << c.remaining << " " << c.time;
}

// ---------------------------------------------------------------------------
// Scroll bars

TEST_F(ScrollTest, AHundredThousandLinesScrollInUnitsOf49) {
  // Laying out on need must not shorten the range: the line count and the bar have to cover all
  // 100,000 lines from the start.
  TLoomMemo* m = MakeMemo(NumberedLines(100000), umOnNeed);
  ASSERT_EQ(100000, m->LineCount());
  EXPECT_EQ(49, m->VertScrollUnit());
  SCROLLINFO si = Bar(m, SB_VERT);
  EXPECT_EQ(0, si.nMin);
  EXPECT_EQ(1600000 / 49, si.nMax);
  EXPECT_EQ(static_cast<UINT>((m->ClientHeight() - 3) / 49), si.nPage);
  for (int pos : {1000, 20000, 7}) {
    Send(m, WM_VSCROLL, SB_THUMBTRACK, pos);
    EXPECT_EQ(pos * 49, m->Metrics().VertOffset);
    EXPECT_EQ(pos, Bar(m, SB_VERT).nPos);
    EXPECT_EQ(pos * 49 / 16, m->TopLine());
  }
}

TEST_F(ScrollTest, WrappingToTheWindowAllowsNoHorizontalScrolling) {
  // 300 letters without a space are wider than the window and offer no word break, the hardest
  // case for keeping the text within its width.
  std::string text(300, 'w');
  text += " and more words to wrap";
  TLoomMemo* m = MakeMemo(text);
  m->SetScrollBars(ssBoth);
  m->UpdateHorzScrollBar();
  SCROLLINFO si = Bar(m, SB_HORZ);
  // A maximum below the page leaves the bar no room to move.
  EXPECT_LT(si.nMax, static_cast<int>(si.nPage));
  // However the view was moved, showing the caret brings it back to 0.
  m->SetSelStart(m->TextLength());
  m->ScrollTo(0, 50, 0);
  m->ScrollInView();
  EXPECT_EQ(0, m->Metrics().HorzOffset);
  // The same text without wrapping is the counter-check: a caret near the end of the long word
  // must now move the view to the right.
  m->SetWordWrap(false);
  m->SetSelStart(299);
  m->ScrollInView();
  EXPECT_GT(m->Metrics().HorzOffset, 0);
}

// ---------------------------------------------------------------------------
// ScrollTo

TEST_F(ScrollTest, AnAnimatedScrollEndsOnItsTargetAndReportsOnce) {
  TLoomMemo* m = MakeMemo(NumberedLines(60));
  TScrollHook* hook = Create<TScrollHook>(form);
  m->EventHooks()->Add(static_cast<IpmNotify*>(hook));
  m->OnVScroll = TNotifyEvent(events, &TScrollEvents::VScroll);
  m->OnHScroll = TNotifyEvent(events, &TScrollEvents::HScroll);
  const DWORD start = GetTickCount();
  // The arguments are the vertical offset, the horizontal offset and the time in milliseconds. 160
  // pixels are ten lines of 16, hence the top line of 10 below.
  m->ScrollTo(160, 0, 300);
  const DWORD took = GetTickCount() - start;
  EXPECT_EQ(160, m->Metrics().VertOffset);
  EXPECT_EQ(10, m->TopLine());
  EXPECT_EQ(160, static_cast<int>(Bar(m, SB_VERT).nPos));
  // The bound is far below the 300 asked for, because GetTickCount moves in coarse jumps and only
  // an immediate scroll has to be told apart.
  EXPECT_GE(took, 20u);  // it was animated
  // and ended by its end time: a step waits for the tick to move on, and at
  // the end time the rest is made in one step.
  EXPECT_GT(m->LastScrollSteps(), 1);
  EXPECT_LE(m->LastScrollSteps(), 300);
  EXPECT_EQ(1, events->vscroll);
  EXPECT_EQ(0, events->hscroll);
  EXPECT_EQ(std::vector<int32_t>{lmnVScroll}, hook->codes);
  // Both ways at once at constant speed, reported with both codes.
  hook->codes.clear();
  m->SetWordWrap(false);
  // A negative time asks for constant speed; its size is still the duration.
  m->ScrollTo(32, 40, -100);
  EXPECT_EQ(32, m->Metrics().VertOffset);
  EXPECT_EQ(40, m->Metrics().HorzOffset);
  // The counters were not set back, so 2 means one more vertical event, while the list of codes
  // was cleared and holds this scroll alone.
  EXPECT_EQ(2, events->vscroll);
  EXPECT_EQ(1, events->hscroll);
  EXPECT_EQ(std::vector<int32_t>{lmnVScroll | lmnHScroll}, hook->codes);
  // No change: nothing reported.
  m->ScrollTo(32, 40, 300);
  EXPECT_EQ(1u, hook->codes.size());
}

TEST_F(ScrollTest, APageDownSoonAfterAnotherIsNotAnimated) {
  TLoomMemo* m = MakeMemo(NumberedLines(200));
  // MakeMemo turns animation off, so it has to be turned on here.
  m->SetScrollTime(300);
  DWORD start = GetTickCount();
  Send(m, WM_VSCROLL, SB_PAGEDOWN);
  const DWORD first = GetTickCount() - start;
  const int page = m->Metrics().LinesPerPage;
  // A page down moves one line less than a page, so the line at the bottom of the old view stays
  // in sight.
  EXPECT_EQ((page - 1) * 16, m->Metrics().VertOffset);
  EXPECT_GE(first, 50u);
  EXPECT_GT(m->LastScrollSteps(), 1);
  // Sent right after the first, this one counts as a repeat. Time spent between the two messages
  // could change the outcome, so keep slow work out of here.
  Send(m, WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(2 * (page - 1) * 16, m->Metrics().VertOffset);
  EXPECT_EQ(1, m->LastScrollSteps()) << "at once";
  // Skipping the animation holds for the repeated message only; the flag must be clear again
  // afterwards, or the next scroll would jump too.
  EXPECT_FALSE(m->ScrollWithoutAnimation());
  // A scroll of the program's own (not a repeat) is animated again.
  start = GetTickCount();
  m->SetVertOffset(0);
  EXPECT_GE(GetTickCount() - start, 20u);
  EXPECT_GT(m->LastScrollSteps(), 1);
}

TEST_F(ScrollTest, OffsetsBeyondTheSixteenBitRangeRepaintTheWholeArea) {
  // 5000 lines of 16 pixels are 80,000 high, so the offset of 40000 is within the text yet above
  // 32767.
  TLoomMemo* m = MakeMemo(NumberedLines(5000), umOnNeed);
  form->Show();
  // Clears what showing the form left to be painted, so the update rectangle read below comes from
  // the scroll alone. The form has to be visible, since a hidden window gathers no update region.
  ValidateRect(m->Handle(), nullptr);
  m->ScrollTo(40000, 0, 0);
  RECT r{};
  GetUpdateRect(m->Handle(), &r, FALSE);
  EXPECT_EQ(0, r.top);
  EXPECT_EQ(m->ClientHeight(), r.bottom);
  EXPECT_EQ(2500, m->TopLine());
}

// ---------------------------------------------------------------------------
// Scroll-bar messages

TEST_F(ScrollTest, VerticalScrollMessages) {
  TLoomMemo* m = MakeMemo(NumberedLines(50));
  const int ch = m->ClientHeight();
  // The page includes the part line at the bottom, which is why the expected values below correct
  // it by one or two lines.
  const int page = m->Metrics().LinesPerPage;
  ASSERT_EQ(ch / 16 + 1, page);
  struct Case {
    const char* what;
    // pos matters only to the thumb codes; from is the offset the view is put at before the
    // message is sent.
    int code, pos, from;
    bool noFine;
    // Line up from 40 stops at 32, the start of the line cut by the top edge, not at 24. Page up
    // moves page - 2 lines. The line-down limit is counted in whole lines, the page-down limit in
    // pixels: 800 - ch + 3. With whole lines the thumb goes to the nearest line: 40 is 2.5 lines
    // and becomes 48, while 39 becomes 32.
    int to;
  } cases[] = {
      {"line up from a part line", SB_LINEUP, 0, 40, false, 32},
      {"line up", SB_LINEUP, 0, 32, false, 16},
      {"line up at the top", SB_LINEUP, 0, 0, false, 0},
      {"line down", SB_LINEDOWN, 0, 0, false, 16},
      {"line down to the limit", SB_LINEDOWN, 0, (50 - page + 1) * 16, false, (50 - page + 2) * 16},
      {"line down at the limit", SB_LINEDOWN, 0, (50 - page + 2) * 16, false, (50 - page + 2) * 16},
      {"page up", SB_PAGEUP, 0, 20 * 16, false, (20 - page + 2) * 16},
      {"page up near the top", SB_PAGEUP, 0, 2 * 16, false, 0},
      {"page down", SB_PAGEDOWN, 0, 0, false, (page - 1) * 16},
      {"page down at the end", SB_PAGEDOWN, 0, 45 * 16, false, 50 * 16 - ch + 3},
      {"thumb track", SB_THUMBTRACK, 39, 0, false, 39},
      {"thumb track, whole lines up", SB_THUMBTRACK, 40, 0, true, 48},
      {"thumb track, whole lines down", SB_THUMBTRACK, 39, 0, true, 32},
      {"thumb position does nothing", SB_THUMBPOSITION, 100, 16, false, 16},
      {"end scroll does nothing", SB_ENDSCROLL, 0, 16, false, 16},
  };
  for (const Case& c : cases) {
    // The rows share one memo, so the option is set or taken out for each row; otherwise a
    // whole-lines row would affect those after it.
    TLoomMemoOptions o = m->Options();
    if (c.noFine)
      o.Include(lmoNoFineScroll);
    else
      o.Exclude(lmoNoFineScroll);
    m->SetOptions(o);
    m->ScrollTo(c.from, 0, 0);
    Send(m, WM_VSCROLL, c.code, c.pos);
    EXPECT_EQ(c.to, m->Metrics().VertOffset) << c.what;
    EXPECT_EQ(c.to / 16, m->TopLine()) << c.what;
  }
  // Under an update lock the messages do nothing.
  m->ScrollTo(0, 0, 0);
  // Checked before EndUpdate, because only the time under the lock is of interest.
  m->BeginUpdate();
  Send(m, WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(0, m->Metrics().VertOffset);
  m->EndUpdate();
}

TEST_F(ScrollTest, PageUpLaysOutTheLinesItBringsIntoView) {
  TLoomMemo* m = MakeMemo(NumberedLines(300), umOnNeed);
  m->ScrollTo(100 * 16, 0, 0);
  Send(m, WM_VSCROLL, SB_PAGEUP);
  const int first = 100 - m->Metrics().LinesPerPage + 2;
  EXPECT_EQ(first * 16, m->Metrics().VertOffset);
  // Goes through the whole strip down to the former top line; a gap in the layout would show up as
  // a line without the flag.
  for (int i = first; i <= 100; ++i) EXPECT_TRUE(m->Paragraphs()->Par(i)->Flags & pfFormatted) << i;
}

TEST_F(ScrollTest, HorizontalScrollMessages) {
  TLoomMemo* m = MakeMemo(std::string(400, 'w'));
  m->SetWordWrap(false);
  m->SetScrollBars(ssBoth);
  // Steps depend on the client width: a line step is w div 20 + 1 and a page step w less w div 20.
  // For a width of 200 that is 11 and 190 pixels, so a page keeps a twentieth of the old view.
  const int w = m->ClientWidth();
  struct Case {
    const char* what;
    int code, pos, from, to;
  } cases[] = {
      {"line left", SB_LINELEFT, 0, 100, 100 - w / 20 - 1},
      {"line left at the start", SB_LINELEFT, 0, 3, 0},
      {"line right", SB_LINERIGHT, 0, 0, w / 20 + 1},
      {"page left", SB_PAGELEFT, 0, 500, 500 + w / 20 - w},
      {"page left at the start", SB_PAGELEFT, 0, 50, 0},
      {"page right", SB_PAGERIGHT, 0, 10, 10 + w - w / 20},
      {"thumb track", SB_THUMBTRACK, 37, 0, 37 * m->HorzScrollUnit()},
      {"other codes", SB_ENDSCROLL, 0, 10, 10},
  };
  for (const Case& c : cases) {
    m->ScrollTo(0, c.from, 0);
    Send(m, WM_HSCROLL, c.code, c.pos);
    EXPECT_EQ(c.to, m->Metrics().HorzOffset) << c.what;
    // The bar holds units, not pixels, so the offset is divided before it is compared.
    EXPECT_EQ(c.to / m->HorzScrollUnit(), Bar(m, SB_HORZ).nPos) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Showing the caret

TEST_F(ScrollTest, ShowingACaretBeyondTheRightEdgeScrollsInStepsOfFiveSpaces) {
  TLoomMemo* m = MakeMemo(std::string(300, 'w'));
  m->SetWordWrap(false);
  // The same step of five space widths as in the arithmetic test, here with the real font.
  const int step = 5 * m->Metrics().SpaceWidth;
  for (int pos : {60, 150, 299}) {
    // Going back to 0 first makes x below the caret's distance in an unscrolled view, which the
    // expected offset is worked out from.
    m->ScrollTo(0, 0, 0);
    m->SetSelStart(pos);
    const int x = m->Caret()->PixelX();
    // Without this the position might already be in view in a narrow font, and nothing would be
    // scrolled.
    ASSERT_GE(x, m->Metrics().TextAreaWidth);
    m->ScrollInView();
    // The number of whole steps past the edge plus one more, so a caret exactly on the edge also
    // moves the view.
    EXPECT_EQ(((x - m->ClientWidth()) / step + 1) * step, m->Metrics().HorzOffset) << pos;
    EXPECT_LT(m->Caret()->PixelX(), m->Metrics().TextAreaWidth) << pos;
    EXPECT_GE(m->Caret()->PixelX(), 0) << pos;
  }
  // Back at the start of the line: left by whole steps, not below 0.
  m->SetSelStart(0);
  m->ScrollInView();
  EXPECT_EQ(0, m->Metrics().HorzOffset);
}

TEST_F(ScrollTest, ShowingACaretAboveOrBelowThePage) {
  TLoomMemo* m = MakeMemo(NumberedLines(50));
  const int ch = m->ClientHeight();
  const int page = m->Metrics().LinesPerPage;
  struct Case {
    const char* what;
    // from is an offset in pixels, line a paragraph number; each paragraph fits on one line here,
    // so the two agree at 16 pixels a line.
    int from, line;
    bool noFine;
    // Above the page, the caret's line becomes the top line. Below it, the line is brought just
    // inside the bottom edge, with one pixel to spare or three on the last line. The row already
    // in view must leave the offset at 16.
    int to;
  } cases[] = {
      {"above", 40 * 16, 5, false, 5 * 16},
      {"above, whole lines", 40 * 16, 5, true, 5 * 16},
      {"below", 0, 30, false, 30 * 16 + 16 - ch + 1},
      {"below, whole lines", 0, 30, true, (30 - page + 2) * 16},
      {"the last line", 0, 49, false, 49 * 16 + 16 - ch + 3},
      {"in view", 16, 2, false, 16},
  };
  for (const Case& c : cases) {
    TLoomMemoOptions o = m->Options();
    if (c.noFine)
      o.Include(lmoNoFineScroll);
    else
      o.Exclude(lmoNoFineScroll);
    m->SetOptions(o);
    m->ScrollTo(c.from, 0, 0);
    m->SetSelStart(m->ParagraphStart(c.line));
    m->ScrollInView();
    EXPECT_EQ(c.to, m->Metrics().VertOffset) << c.what;
  }
}

TEST_F(ScrollTest, AnEditShowsTheCaret) {
  TLoomMemo* m = MakeMemo(NumberedLines(50));
  m->SetSelStart(m->TextLength());
  m->SetSelText("x");
  // 49 x 16 + 16 is the bottom of the last line, and the 3 is the extra room kept below it, as
  // when the caret is shown directly.
  EXPECT_EQ(49 * 16 + 16 - m->ClientHeight() + 3, m->Metrics().VertOffset);
  // Not while an update lock is held.
  m->ScrollTo(0, 0, 0);
  m->BeginUpdate();
  // Both ways of showing the caret, the edit and the direct call, have to leave the view alone
  // under the lock.
  m->SetSelText("y");
  m->ScrollInView();
  EXPECT_EQ(0, m->Metrics().VertOffset);
  m->EndUpdate();
}

// ---------------------------------------------------------------------------
// The caret

TEST_F(ScrollTest, FocusCreatesTheCaretAndItsLossDestroysIt) {
  TLoomMemo* m = MakeMemo("abc\r\ndef");
  EXPECT_NE(m->Handle(), GuiInfo().hwndCaret);
  Focus(m);
  GUITHREADINFO g = GuiInfo();
  EXPECT_EQ(m->Handle(), g.hwndCaret);
  EXPECT_EQ(16, g.rcCaret.bottom - g.rcCaret.top);
  EXPECT_EQ(m->CaretWidth(), g.rcCaret.right - g.rcCaret.left);
  // The line break counts as two characters, so 5 is the start of "def", one line height down.
  m->SetSelStart(5);
  EXPECT_EQ(16, CaretPos().y);
  TButton* other = Create<TButton>(form);
  other->SetParent(form);
  other->SetBounds(250, 0, 60, 20);
  other->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(other->Handle(), GetFocus());
  EXPECT_EQ(nullptr, GuiInfo().hwndCaret);
  // A display-only memo shows no caret.
  m->SetDisplayOnly(true);
  m->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(m->Handle(), GetFocus());
  EXPECT_EQ(nullptr, GuiInfo().hwndCaret);
}

TEST_F(ScrollTest, VirtualSpacesPutTheCaretRightOfTheLineEnd) {
  TLoomMemo* m = MakeMemo("abc\r\nlonger line");
  m->SetWordWrap(false);
  TLoomMemoOptions o = m->Options();
  o.Include(lmoKeepColumnPos);
  m->SetOptions(o);
  Focus(m);
  m->SetSelStart(3);
  const POINT end = CaretPos();
  // "abc" ends at column 3, so column 6 lies three columns beyond the text, each as wide as a
  // space.
  m->MoveToColumn(6);
  EXPECT_EQ(6, m->CaretColumn());
  EXPECT_EQ(end.x + 3 * m->Metrics().SpaceWidth, CaretPos().x);
  EXPECT_EQ(end.y, CaretPos().y);
}

TEST_F(ScrollTest, AWrappedCaretAtTheAreaWidthStandsOnePixelInside) {
  // Trailing spaces are not wrapped to a new line, so the caret's own position runs past the text
  // area while the text holds a single line.
  TLoomMemo* m = MakeMemo("ab" + std::string(100, ' '));
  Focus(m);
  m->SetSelStart(m->TextLength());
  ASSERT_GE(m->Caret()->PixelX(), m->Metrics().TextAreaWidth);
  // Only the system caret is held back to the last visible pixel; PixelX keeps the true position,
  // as the assertion above shows.
  EXPECT_EQ(m->Metrics().TextAreaWidth - 1, CaretPos().x);
  m->SetSelStart(1);
  EXPECT_EQ(m->Caret()->PixelX(), CaretPos().x);
}

TEST_F(ScrollTest, AWideOverwriteCaretIsAsWideAsTheCharacterUnderIt) {
  // "W" and "i" differ in width in a proportional font, so a caret that kept its old width after a
  // move would be caught.
  TLoomMemo* m = MakeMemo("Wil");
  m->SetCaretWidth(2);
  Focus(m);
  TLoomMemoOptions o = m->Options();
  o.Include(lmoWideOverwriteCaret);
  m->SetOptions(o);
  m->SetOverwrite(true);
  auto width = [] {
    const RECT r = GuiInfo().rcCaret;
    return static_cast<int>(r.right - r.left);
  };
  m->SetSelStart(0);
  const int w = m->Caret()->CharWidthAtPos();
  EXPECT_EQ(w, width());
  m->SetSelStart(1);
  // Makes sure the two widths really differ; if they were equal, the check after it would prove
  // nothing.
  EXPECT_NE(w, m->Caret()->CharWidthAtPos());
  EXPECT_EQ(m->Caret()->CharWidthAtPos(), width());
  EXPECT_EQ(m->Caret()->CharWidthAtPos(), m->EffectiveCaretWidth());
  // With a selection, or without the option, the set width.
  m->SetSelLength(1);
  EXPECT_EQ(2, m->EffectiveCaretWidth());
  m->SetSelLength(0);
  o.Exclude(lmoWideOverwriteCaret);
  m->SetOptions(o);
  // Brings the system caret up to date with the option before its width is measured.
  m->UpdateCaret(true);
  EXPECT_EQ(2, width());
}

TEST_F(ScrollTest, SelMoveAndStyleChangeFireOnlyOnAChange) {
  TLoomMemo* m = MakeMemo("");
  m->SetStaticFormat(true);
  // The code is a character of its own in the text: position 2 is before it, 3 after it and 4
  // after the "c". The static format is on before loading, so the code acts as a style switch.
  TMemoryStream* s = StreamOf(std::string("ab") + char(kCodeBold) + "cd");
  m->LoadFromStream(s);
  s->Free();
  TScrollHook* hook = Create<TScrollHook>(form);
  m->EventHooks()->Add(static_cast<IpmNotify*>(hook));
  m->OnSelMove = TNotifyEvent(events, &TScrollEvents::SelMove);
  m->OnStyleChange = TNotifyEvent(events, &TScrollEvents::StyleChange);
  // Both counts are running totals. Moving 1 to 4 crosses the code and raises both; 4 to 5 stays
  // within the bold part and raises only the moves; going back to 0 leaves it again. Repeated
  // positions add nothing.
  struct Step {
    int pos;
    int selMoves, styleChanges;
  } steps[] = {{1, 1, 0}, {1, 1, 0}, {4, 2, 1}, {5, 3, 1}, {5, 3, 1}, {0, 4, 2}};
  for (const Step& st : steps) {
    m->SetSelStart(st.pos);
    // A second look at an unchanged position must not fire the events again.
    m->UpdateCaret(false);
    EXPECT_EQ(st.selMoves, events->selMove) << st.pos;
    EXPECT_EQ(st.styleChanges, events->styleChange) << st.pos;
  }
  // Of the four moves two carry the style bit as well, so the plain and the joined codes are added
  // to reach 4.
  EXPECT_EQ(4, hook->Count(lmnSelMove) + hook->Count(lmnSelMove | lmnStyleChange));
  EXPECT_EQ(2, hook->Count(lmnSelMove | lmnStyleChange));
}

TEST_F(ScrollTest, TheCaretWidthWriter) {
  TLoomMemo* m = MakeMemo("abc");
  m->SetLineHeight(30);
  m->SetCaretWidth(0);
  // A width of 0 asks for one derived from the line height: 30 div 14 + 1 = 3.
  EXPECT_EQ(30 / 14 + 1, m->CaretWidth());
  Focus(m);
  m->SetCaretWidth(3);
  const RECT r = GuiInfo().rcCaret;
  EXPECT_EQ(3, r.right - r.left);
  EXPECT_EQ(29, r.bottom - r.top);  // one pixel shorter than a line
}

// ---------------------------------------------------------------------------
// Styles

TEST_F(MemoTest, StyleOfAnAttributeOrTheStaticFormat) {
  // The font needs a style of its own so that toggling can be seen: 0x03 against 0x02 gives 0x01,
  // and 0x21 gives 0x23.
  memo->Font()->SetStyle(TFontStyles::FromInt(0x02));  // italic
  struct Case {
    // Bit 0x80 of attr decides. When it is set, staticStyle has no say: 0x05 leaves no trace in
    // the second row. When it is clear, the other bits of attr are ignored, as with 0x3F in the
    // last row.
    uint8_t staticStyle, attr, result;
  } cases[] = {
      // Bits 0x08 and 0x10 together: 0x01, 0x02, 0x04, 0x20 and 0x80 stay.
      {0x00, 0x80 | 0x18 | 0x27, 0x80 | 0x27},
      {0x05, 0x80 | 0x18 | 0x40, 0x80},
      // Another attribute: its bits 0x01 to 0x20.
      {0x00, 0x80 | 0x08 | 0x21, 0x29},
      {0x03, 0x80 | 0x10 | 0x40 | 0x04, 0x14},
      // No attribute: the static style toggles the font's style.
      {0x00, 0x00, 0x02},
      {0x03, 0x00, 0x01},
      {0x21, 0x3F, 0x23},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, memo->StyleOf(c.staticStyle, c.attr))
        << int(c.staticStyle) << " " << int(c.attr);
}

// ---------------------------------------------------------------------------
// Fonts and repainting

TEST_F(ScrollTest, AFontChangeResetsTheViewAndTheMetrics) {
  TLoomMemo* m = MakeMemo(std::string(300, 'w') + "\r\n" + NumberedLines(60));
  m->SetWordWrap(false);
  // Goes back to the automatic height; with the fixed 16 of MakeMemo the line height would not
  // follow the font.
  m->SetLineHeight(0);
  TScrollHook* hook = Create<TScrollHook>(form);
  m->EventHooks()->Add(static_cast<IpmNotify*>(hook));
  m->OnVScroll = TNotifyEvent(events, &TScrollEvents::VScroll);
  m->ScrollTo(100, 60, 0);
  // The view must have moved first, or the zeros expected after the change would prove nothing.
  ASSERT_NE(0, m->TopLine());
  const int oldHeight = m->Metrics().LineHeight;
  // The scroll above has already been counted and recorded, so both are cleared to leave only what
  // the font change reports.
  events->vscroll = 0;
  hook->codes.clear();
  m->Font()->SetHeight(-30);
  EXPECT_EQ(0, m->Metrics().VertOffset);
  EXPECT_EQ(0, m->Metrics().HorzOffset);
  EXPECT_EQ(0, m->TopLine());
  EXPECT_EQ(0, Bar(m, SB_VERT).nPos);
  EXPECT_GT(m->Metrics().LineHeight, oldHeight);
  TEXTMETRICA tm{};
  // Measures the same font on the memo's own canvas, so the expected values hold whatever font the
  // system picks.
  m->Canvas()->SetFont(m->Font());
  GetTextMetricsA(m->Canvas()->Handle(), &tm);
  EXPECT_EQ(tm.tmHeight + 1, m->Metrics().LineHeight);
  EXPECT_EQ(m->Canvas()->TextWidth(" "), m->Metrics().SpaceWidth);
  EXPECT_EQ(16384 / tm.tmMaxCharWidth, m->Metrics().CharsPerCall);
  // The bitmap for a line has to grow along with the line height, or taller text would not fit in
  // it.
  EXPECT_EQ(m->Metrics().LineHeight, m->LineBitmap()->Height());
  EXPECT_EQ(m->ClientHeight() / m->Metrics().LineHeight + 1, m->Metrics().LinesPerPage);
  // Going back to the top is reported as one vertical scroll.
  EXPECT_EQ(1, events->vscroll);
  EXPECT_EQ(1, hook->Count(lmnFontChange));
  // The caret follows the new metrics.
  m->SetSelStart(m->ParagraphStart(2));
  EXPECT_EQ(2 * m->Metrics().LineHeight, m->Caret()->PixelY());
}

TEST_F(ScrollTest, AFontChangeWithoutAWindowOnlyTellsTheHooks) {
  // Created directly, because MakeMemo would also create the window.
  TLoomMemo* m = Create<TLoomMemo>(form);
  TScrollHook* hook = Create<TScrollHook>(form);
  m->EventHooks()->Add(static_cast<IpmNotify*>(hook));
  m->Font()->SetHeight(-20);
  EXPECT_EQ(1, hook->Count(lmnFontChange));
  EXPECT_EQ(21, m->Metrics().LineHeight);
}

TEST_F(ScrollTest, InvalidatingLinesTouchesOnlyTheVisibleStrip) {
  TLoomMemo* m = MakeMemo(NumberedLines(50));
  form->Show();
  // Half a line is scrolled away, so line n starts at n x 16 - 8 and the strips can't match by
  // chance of alignment.
  m->ScrollTo(8, 0, 0);
  const int ch = m->ClientHeight();
  struct Case {
    // The two lines may come in either order: 3, 2 has to give the same strip as 2, 3, both lines
    // included.
    int a, b;
    bool any;
    RECT box;
  } cases[] = {
      {2, 3, true, {0, 2 * 16 - 8, m->Metrics().TextAreaWidth, 4 * 16 - 8}},
      {3, 2, true, {0, 2 * 16 - 8, m->Metrics().TextAreaWidth, 4 * 16 - 8}},
      {0, 0, true, {0, 0, m->Metrics().TextAreaWidth, 8}},
      {4, 40, true, {0, 4 * 16 - 8, m->Metrics().TextAreaWidth, ch}},
      {30, 40, false, {}},
  };
  for (const Case& c : cases) {
    // Empties the update region before each row, since strips left from earlier rows would be
    // joined to the new one.
    ValidateRect(m->Handle(), nullptr);
    m->InvalidateLines(c.a, c.b, false);
    // GetUpdateRgn copies into a region that must already exist, hence the empty one. It is
    // deleted once its box is read.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetUpdateRgn(m->Handle(), rgn, FALSE);
    RECT box{};
    GetRgnBox(rgn, &box);
    DeleteObject(rgn);
    // SIMPLEREGION means a single rectangle, so the box compared below is the whole region and not
    // just its outline.
    EXPECT_EQ(c.any ? SIMPLEREGION : NULLREGION, kind) << c.a << " " << c.b;
    if (!c.any) continue;
    EXPECT_EQ(c.box.left, box.left) << c.a;
    EXPECT_EQ(c.box.top, box.top) << c.a;
    EXPECT_EQ(c.box.right, box.right) << c.a;
    EXPECT_EQ(c.box.bottom, box.bottom) << c.a;
  }
}

TEST_F(ScrollTest, RefreshingKeepsTheViewWithinTheText) {
  TLoomMemo* m = MakeMemo(NumberedLines(50));
  m->ScrollTo(45 * 16, 0, 0);
  m->SetSelStart(m->ParagraphStart(10));
  m->SetSelLength(m->TextLength());
  m->ClearSelection();  // ten lines are left
  // The ten lines left end in a break, so the emptied paragraph after it counts as the eleventh.
  ASSERT_EQ(11, m->LineCount());
  m->RefreshDisplay();
  // The old offset of 45 lines is beyond the 11 left, so the view has to come back. With a page of
  // 7 lines that would be (11 - 7 + 1) x 16 = 80; a page taller than the text gives 0.
  EXPECT_EQ(std::max(11 - m->Metrics().LinesPerPage + 1, 0) * 16, m->Metrics().VertOffset);
}
