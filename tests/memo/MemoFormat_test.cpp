// Handing paragraphs to the layout: the three update modes, the background
// slices, the repair after an edit, loading and saving through streams, and
// the change and progress events. Memos with a window under the null driver;
// the pacing is driven by pumping messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FormatPacer.h"
#include "Forms.h"
#include "LoomHighlighter.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"

namespace {

bool PumpFormatUntil(const std::function<bool()>& Done, DWORD TimeoutMs) {
  const DWORD start = GetTickCount();
  while (!Done()) {
    if (GetTickCount() - start > TimeoutMs) return false;
    Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  return true;
}

// Handles one message at a time until Done (a whole ProcessMessages would
// take every slice: a due timer keeps the queue from running dry).
bool PumpSingleUntil(const std::function<bool()>& Done, DWORD TimeoutMs) {
  const DWORD start = GetTickCount();
  while (!Done()) {
    if (GetTickCount() - start > TimeoutMs) return false;
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
  }
  return true;
}

void PumpFormatFor(DWORD Ms) {
  const DWORD start = GetTickCount();
  do {
    Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  } while (GetTickCount() - start < Ms);
}

// N paragraphs of two long words each: two lines in a narrow memo.
std::string TwoWordParagraphs(int N) {
  std::string s;
  s.reserve(static_cast<size_t>(N) * 36);
  for (int i = 0; i < N; ++i) {
    if (i) s += "\r\n";
    s += "wordwordwordword wordwordwordword";
  }
  return s;
}

// N short one-line paragraphs.
std::string ShortParagraphs(int N) {
  std::string s;
  s.reserve(static_cast<size_t>(N) * 10);
  for (int i = 0; i < N; ++i) {
    if (i) s += "\r\n";
    s += "line " + std::to_string(i % 1000);
  }
  return s;
}

// Counts the events it is handed.
class TFmtEvents : public TObject {
  KL_CLASS(TFmtEvents, TObject)
 public:
  void Change(TObject*) { ++changes; }
  void Progress(TObject*) {
    ++progress;
    if (onProgress) onProgress();
  }
  int changes = 0;
  int progress = 0;
  std::function<void()> onProgress;
};

// A hook that counts the codes and messages it is told of.
class TFmtHook : public TComponent, public IpmNotify {
  KL_CLASS(TFmtHook, TComponent)
  KL_INTERFACES(TComponent, IpmNotify)
 public:
  using TComponent::TComponent;
  void Notify(TLoomMemo* Memo, int32_t Code) override {
    if (Code == lmnChange) ++changeCodes;
    if (Code == lmnBeforeMessage && Memo->CurrentMessage().Msg == CM_TEXTCHANGED) ++textChanged;
  }
  int changeCodes = 0;
  int textChanged = 0;
};

// A memo that records its formatting slices and the messages telling of a
// text change.
class TFmtMemo : public TLoomMemo {
 public:
  using TLoomMemo::TLoomMemo;
  struct Slice {
    int from, to;     // the queue's head before and after
    DWORD ticks;      // time the slice took, in the system tick the pacer counts in
    int lines;        // LineCount after it
    int64_t rangePx;  // the vertical scroll range after it, in pixels
    int unit;         // the vertical scroll unit after it
  };
  std::vector<Slice> slices;
  int textChangedMessages = 0;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == CM_TEXTCHANGED) ++textChangedMessages;
    TLoomMemo::WndProc(Message);
  }

 protected:
  void WMFormatSlice(TMessage& Message) override {
    const int from = Paragraphs()->FormatFrom;
    const DWORD tick = GetTickCount();
    TLiveToken alive(this);
    TLoomMemo::WMFormatSlice(Message);
    if (!alive) return;
    const DWORD ticks = GetTickCount() - tick;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    GetScrollInfo(Handle(), SB_VERT, &si);
    slices.push_back({from, Paragraphs()->FormatFrom, ticks, LineCount(),
                      int64_t{si.nMax} * VertScrollUnit(), VertScrollUnit()});
  }
};

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeForms();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    events = Create<TFmtEvents>();
  }
  void TearDown() override {
    form->Free();
    events->Free();
    Application->ProcessMessages();
  }
  TFmtMemo* MakeMemo(TlmUpdateMode Mode, int Width = 200, int Height = 100) {
    TFmtMemo* m = Create<TFmtMemo>(form);
    m->SetUpdateMode(Mode);
    m->SetParent(form);
    m->SetBounds(0, 0, Width, Height);
    m->HandleNeeded();
    return m;
  }
  static void Load(TLoomMemo* M, const std::string& Text) {
    TMemoryStream* s = StreamOf(Text);
    M->LoadFromStream(s);
    s->Free();
  }
  static std::string Save(TLoomMemo* M) {
    TMemoryStream* s = Create<TMemoryStream>();
    M->SaveToStream(s);
    std::string out = StreamText(s);
    s->Free();
    return out;
  }
  static int FormattedCount(TLoomMemo* M) {
    int n = 0;
    for (int i = 0; i < M->ParagraphCount(); ++i)
      if (M->Paragraphs()->Par(i)->Flags & pfFormatted) ++n;
    return n;
  }
  static int SumOfLines(TLoomMemo* M) {
    int n = 0;
    for (int i = 0; i < M->ParagraphCount(); ++i) n += M->Paragraphs()->Par(i)->LineCountOf();
    return n;
  }
  // Every line record of paragraph Index.
  static std::vector<std::pair<int, int>> LinesOf(TLoomMemo* M, int Index) {
    const ParagraphRec* p = M->Paragraphs()->Par(Index);
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < p->LineCountOf(); ++k) {
      const LineRec l = k == 0 ? p->GetLine0() : p->Extra->Lines[static_cast<size_t>(k - 1)];
      out.push_back({l.Start, l.Stop});
    }
    return out;
  }

  TForm* form = nullptr;
  TFmtEvents* events = nullptr;
};

// ---------------------------------------------------------------------------
// The three modes

TEST_F(FormatTest, ImmediateModeFormatsALoadedTextBeforeLoadingReturns) {
  TFmtMemo* m = MakeMemo(umImmediate);
  Load(m, TwoWordParagraphs(5000));
  TParagraphsList* L = m->Paragraphs();
  EXPECT_FALSE(L->FormatQueued());
  EXPECT_EQ(5000, FormattedCount(m));
  EXPECT_EQ(10000, m->LineCount());
  EXPECT_EQ(10000, SumOfLines(m));
  EXPECT_NO_THROW(m->CheckIntegrity());
  EXPECT_TRUE(m->slices.empty());
  // The scroll range covers every line.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE;
  GetScrollInfo(m->Handle(), SB_VERT, &si);
  const int64_t total = int64_t{10000} * m->Metrics().LineHeight;
  EXPECT_GT(int64_t{si.nMax} * m->VertScrollUnit(), total - m->VertScrollUnit());
  EXPECT_LE(int64_t{si.nMax} * m->VertScrollUnit(), total);
}

TEST_F(FormatTest, OnNeedModeFormatsExactlyTheParagraphsUpToAFarLine) {
  TFmtMemo* m = MakeMemo(umOnNeed);
  Load(m, ShortParagraphs(3000));
  PumpFormatFor(30);
  TParagraphsList* L = m->Paragraphs();
  EXPECT_TRUE(m->slices.empty());
  EXPECT_LE(FormattedCount(m), 1) << "at most the caret's paragraph";
  const int before = FormattedCount(m);
  m->FormatStats() = TLoomFormatStats{};
  m->MoveToLine(2000);
  EXPECT_EQ(L->Par(2000)->StartPos, m->SelStart());
  for (int i = 0; i < L->Count(); ++i)
    ASSERT_EQ(i <= 2000, (L->Par(i)->Flags & pfFormatted) != 0) << i;
  EXPECT_EQ(2001 - before, m->FormatStats().Layouts);
  EXPECT_EQ(2001, L->FormatFrom);
  // A line already laid out needs nothing more.
  m->FormatStats() = TLoomFormatStats{};
  m->MoveToLine(10);
  EXPECT_EQ(0, m->FormatStats().Layouts);
  EXPECT_EQ(L->Par(10)->StartPos, m->SelStart());
  PumpFormatFor(30);
  EXPECT_TRUE(m->slices.empty());
  EXPECT_EQ(2001, FormattedCount(m));
}

TEST_F(FormatTest, BackgroundModeFormatsInSlicesWhileMessagesArePumped) {
  TFmtMemo* m = MakeMemo(umBackground, 150, 100);
  m->SetProgressInterval(20);
  m->OnProgress = TNotifyEvent(events, &TFmtEvents::Progress);
  const int n = 100000;
  std::vector<bool> progressWhileRunning;
  events->onProgress = [&] {
    progressWhileRunning.push_back(m->FormatPacer() && m->FormatPacer()->Running());
  };
  Load(m, TwoWordParagraphs(n));
  // Loading returns before any paragraph is laid out.
  EXPECT_EQ(0, m->FormatStats().Layouts);
  EXPECT_EQ(0, FormattedCount(m));
  EXPECT_EQ(n, m->LineCount());
  ASSERT_TRUE(m->FormatPacer()->Running());
  progressWhileRunning.clear();
  ASSERT_TRUE(PumpFormatUntil([&] { return !m->Paragraphs()->FormatQueued(); }, 60000));
  PumpFormatFor(30);
  EXPECT_FALSE(m->FormatPacer()->Running());
  EXPECT_EQ(n, FormattedCount(m));
  EXPECT_EQ(2 * n, m->LineCount());
  EXPECT_NO_THROW(m->CheckIntegrity());

  const auto& s = m->slices;
  ASSERT_GE(s.size(), 3u);
  std::vector<const TFmtMemo::Slice*> working;  // in slice order
  for (size_t i = 0; i < s.size(); ++i) {
    const auto& x = s[i];
    if (x.from >= n) continue;  // the pacer's last call finds the queue empty
    working.push_back(&x);
    EXPECT_GT(x.to, x.from) << "slice " << i << " lays out at least one paragraph";
    if (i > 0 && s[i - 1].from < n) {
      // The line count and the scroll range grow with every slice.
      EXPECT_GT(x.lines, s[i - 1].lines) << i;
      EXPECT_GE(x.rangePx, s[i - 1].rangePx - x.unit) << i;
    }
  }
  // Every slice but the last spends its 25 ms of the system tick, counted
  // in that tick (how little more it takes is shown with slow paragraphs
  // below), and leaves work for the next one: no slice takes them all.
  ASSERT_GE(working.size(), 3u);
  for (size_t i = 0; i + 1 < working.size(); ++i) {
    EXPECT_GE(working[i]->ticks, 25u) << i;
    EXPECT_LT(working[i]->to, n) << i;
  }
  EXPECT_EQ(n, working.back()->to);
  EXPECT_GT(s.back().rangePx, s.front().rangePx);
  EXPECT_GE(s.back().rangePx, int64_t{2 * n} * m->Metrics().LineHeight - s.back().unit);
  // Progress while the slices ran, then once when the queue became empty.
  ASSERT_GE(progressWhileRunning.size(), 2u);
  EXPECT_EQ(1, std::count(progressWhileRunning.begin(), progressWhileRunning.end(), false));
  EXPECT_FALSE(progressWhileRunning.back());
  events->onProgress = nullptr;
}

namespace {
// A highlighter that spends 10 ms on every paragraph it is asked about.
class TFmtSlowHighlighter : public TLoomHighlighter {
  KL_CLASS(TFmtSlowHighlighter, TLoomHighlighter)
 public:
  using TLoomHighlighter::TLoomHighlighter;
  void ScanRange(TLoomNavigator*, TLoomNavigator*, int) override {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 10) Sleep(1);
  }
};
}  // namespace

TEST_F(FormatTest, ASliceEndsWithTheFirstParagraphBegunAfterItsBudget) {
  TFmtMemo* m = MakeMemo(umBackground);
  TFmtSlowHighlighter* h = Create<TFmtSlowHighlighter>(nullptr);
  m->SetHighlighter(h);
  Load(m, ShortParagraphs(24));
  ASSERT_TRUE(PumpFormatUntil([&] { return !m->Paragraphs()->FormatQueued(); }, 60000));
  // 10 ms a paragraph: the third begins before 25 ms have passed, a fourth
  // never does (a busy machine can only make a slice take fewer).
  int total = 0;
  for (const auto& x : m->slices) {
    if (x.from >= 24) continue;
    EXPECT_GE(x.to - x.from, 1);
    EXPECT_LE(x.to - x.from, 3);
    total += x.to - x.from;
  }
  EXPECT_EQ(24, total);
  EXPECT_GE(m->slices.size(), 8u);
  m->SetHighlighter(nullptr);
  h->Free();
}

TEST_F(FormatTest, SwitchingToImmediateFormatsTheRestAtOnceAndStopsThePacing) {
  TFmtMemo* m = MakeMemo(umBackground);
  const int n = 100000;
  Load(m, TwoWordParagraphs(n));
  ASSERT_TRUE(PumpSingleUntil([&] { return !m->slices.empty(); }, 30000));
  ASSERT_TRUE(m->Paragraphs()->FormatQueued());
  const size_t slices = m->slices.size();
  m->SetUpdateMode(umImmediate);
  EXPECT_EQ(nullptr, m->FormatPacer());
  EXPECT_FALSE(m->Paragraphs()->FormatQueued());
  EXPECT_EQ(n, FormattedCount(m));
  EXPECT_EQ(SumOfLines(m), m->LineCount());
  EXPECT_NO_THROW(m->CheckIntegrity());
  const int layouts = m->FormatStats().Layouts;
  PumpFormatFor(60);
  EXPECT_EQ(slices, m->slices.size());
  EXPECT_EQ(layouts, m->FormatStats().Layouts);
}

TEST_F(FormatTest, FormattingOutOfQueueOrderLeavesTheQueueHead) {
  TFmtMemo* m = MakeMemo(umOnNeed, 150, 100);
  Load(m, TwoWordParagraphs(1000));
  TParagraphsList* L = m->Paragraphs();
  const int head = L->FormatFrom;
  ASSERT_LT(head, 500);
  m->FormatStats() = TLoomFormatStats{};
  m->FormatParagraphs(500, 509, false, false);
  EXPECT_EQ(10, m->FormatStats().Layouts);
  EXPECT_EQ(head, L->FormatFrom);
  // The paragraphs after them moved down by the lines they gained.
  EXPECT_EQ(500, L->Par(500)->FirstLine);
  EXPECT_EQ(520, L->Par(510)->FirstLine);
  EXPECT_EQ(1010, m->LineCount());
  EXPECT_NO_THROW(m->CheckIntegrity());
  // Asked again, only the waiting ones between are laid out, in order.
  m->FormatStats() = TLoomFormatStats{};
  m->FormatParagraphs(0, 520, false, false);
  EXPECT_EQ(521 - head - 10, m->FormatStats().Layouts);
  EXPECT_EQ(521, L->FormatFrom);
  EXPECT_EQ(1521, m->LineCount());
  EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST_F(FormatTest, FormattingAboveTheTopKeepsTheTopLineInView) {
  TFmtMemo* m = MakeMemo(umOnNeed, 150, 100);
  Load(m, TwoWordParagraphs(1000));
  const int lh = m->Metrics().LineHeight;
  // Paragraphs not laid out count one line: line 300 is paragraph 300.
  m->SetTopLine(300);
  m->Metrics().VertOffset += 3;  // part of a line scrolled away
  ASSERT_EQ(300 * lh + 3, m->Metrics().VertOffset);
  m->FormatParagraphs(0, 99, false, false);
  // The same paragraph stays on top, now 100 lines lower, with its part.
  EXPECT_EQ(400 * lh + 3, m->Metrics().VertOffset);
  EXPECT_EQ(400, m->TopLine());
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_POS | SIF_RANGE;
  GetScrollInfo(m->Handle(), SB_VERT, &si);
  EXPECT_EQ(m->Metrics().VertOffset / m->VertScrollUnit(), si.nPos);
  EXPECT_GE(int64_t{si.nMax} * m->VertScrollUnit(), int64_t{1099 - 1} * lh);
}

TEST_F(FormatTest, FormattingLongLinesWidensTheHorizontalRange) {
  TFmtMemo* m = MakeMemo(umOnNeed, 200, 100);
  m->SetScrollBars(ssBoth);
  m->SetWordWrap(false);
  std::string text = ShortParagraphs(50) + "\r\n" + std::string(200, 'm');
  Load(m, text);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  GetScrollInfo(m->Handle(), SB_HORZ, &si);
  const int before = si.nMax;
  m->FormatParagraphs(0, 50, false, false);
  EXPECT_GT(m->Metrics().WidestLine, 1000);
  GetScrollInfo(m->Handle(), SB_HORZ, &si);
  EXPECT_GT(si.nMax, before);
  // The range runs to the widest line; a page is the text area between the margins.
  EXPECT_EQ(1, m->HorzScrollUnit());
  EXPECT_EQ(m->Metrics().WidestLine - 1, si.nMax);
  EXPECT_EQ(m->Metrics().TextAreaWidth - 16, static_cast<int>(si.nPage));
}

TEST_F(FormatTest, FormattingWithProgressFiresWhileItWorksAndOnceAtTheEnd) {
  TFmtMemo* m = MakeMemo(umOnNeed, 150, 100);
  Load(m, TwoWordParagraphs(30000));
  m->SetProgressInterval(0);
  m->OnProgress = TNotifyEvent(events, &TFmtEvents::Progress);
  std::vector<int> heads;
  events->onProgress = [&] { heads.push_back(m->Paragraphs()->FormatFrom); };
  m->FormatParagraphs(0, m->ParagraphCount() - 1, true, false);
  ASSERT_GE(heads.size(), 2u);
  EXPECT_LT(heads.front(), 30000) << "while the paragraphs are laid out";
  EXPECT_EQ(1, std::count(heads.begin(), heads.end(), 30000)) << "once when none waits";
  EXPECT_EQ(30000, heads.back());
  events->onProgress = nullptr;
  m->OnProgress = TNotifyEvent();
}

TEST_F(FormatTest, AnEditLaysOutTheVisiblePageAndQueuesTheRest) {
  // Nothing is laid out before the edit (on-need mode, one line a paragraph);
  // the page runs from line 0 to line P = lines per page.
  struct Case {
    int par;              // where the letter is typed
    int layoutsFromP;     // layouts = P + this (the edited paragraph to the page's end)
    bool queueAfterPage;  // the queue's head moves past the page
  } cases[] = {{0, 1, true}, {3, -2, false}, {500, 0, false}};
  for (const Case& c : cases) {
    TFmtMemo* m = MakeMemo(umOnNeed, 300, 100);
    Load(m, ShortParagraphs(1000));
    TParagraphsList* L = m->Paragraphs();
    const int page = m->Metrics().LinesPerPage;
    // Placing the caret lays out its paragraph; the edit's own work is counted.
    m->SetSelStart(m->ParagraphStart(c.par) + 1);
    m->FormatStats() = TLoomFormatStats{};
    m->SetSelText("x");
    const int expected = c.par < page ? page + c.layoutsFromP : 1;
    EXPECT_EQ(expected, m->FormatStats().Layouts) << c.par;
    for (int i = 0; i < L->Count(); ++i) {
      const bool done = i >= c.par && i < c.par + expected;
      ASSERT_EQ(done, (L->Par(i)->Flags & pfFormatted) != 0) << c.par << " " << i;
    }
    // Paragraphs before the edit that wait stay in the queue, as does the rest.
    EXPECT_EQ(c.queueAfterPage ? page + 1 : 0, L->FormatFrom) << c.par;
    EXPECT_TRUE(L->FormatQueued()) << c.par;
    EXPECT_NO_THROW(m->CheckIntegrity());
    m->Free();
  }
}

TEST_F(FormatTest, LinesBelowAnEditMoveWithItOrAreRepaintedOverAPicture) {
  for (bool picture : {false, true}) {
    TFmtMemo* m = MakeMemo(umImmediate, 300, 200);
    if (picture) {
      TBitmap* b = Create<TBitmap>();
      b->SetWidth(8);
      b->SetHeight(8);
      m->BackgroundBmp()->SetGraphic(b);
      b->Free();
    }
    Load(m, ShortParagraphs(100));
    const int lh = m->Metrics().LineHeight;
    // Only a shown window collects what is to be repainted.
    ShowWindow(form->Handle(), SW_SHOWNOACTIVATE);
    ShowWindow(m->Handle(), SW_SHOWNOACTIVATE);
    ValidateRect(m->Handle(), nullptr);
    m->SetSelStart(m->ParagraphStart(1));
    m->SetSelText("new\r\n");
    RECT r{};
    ASSERT_TRUE(GetUpdateRect(m->Handle(), &r, FALSE)) << picture;
    EXPECT_LE(r.top, 1 * lh) << picture;
    if (picture)
      EXPECT_EQ(m->ClientHeight(), r.bottom) << "all below is painted anew";
    else
      EXPECT_LE(r.bottom, 3 * lh) << "the lines below were moved, not repainted";
    m->Free();
  }
}

TEST_F(FormatTest, AMemoFreedByItsProgressHandlerDuringASliceIsNotTouchedAgain) {
  for (TlmUpdateMode mode : {umBackground, umImmediate}) {
    TFmtMemo* m = MakeMemo(mode);
    m->FormatStats() = TLoomFormatStats{};
    const int live = TLoomMemo::LiveMemoCount();
    m->SetProgressInterval(0);
    bool loaded = false;
    // Freed once paragraphs are being laid out.
    events->onProgress = [&] {
      if (loaded && m && m->FormatStats().Layouts > 0) {
        TFmtMemo* gone = m;
        m = nullptr;
        gone->Free();
      }
    };
    m->OnProgress = TNotifyEvent(events, &TFmtEvents::Progress);
    if (mode == umBackground) {
      Load(m, TwoWordParagraphs(20000));
      loaded = true;
      ASSERT_TRUE(PumpFormatUntil([&] { return m == nullptr; }, 60000));
    } else {
      loaded = true;
      Load(m, TwoWordParagraphs(20000));
      EXPECT_EQ(nullptr, m);
    }
    PumpFormatFor(40);
    EXPECT_EQ(live - 1, TLoomMemo::LiveMemoCount()) << mode;
    events->onProgress = nullptr;
  }
}

TEST_F(FormatTest, AMemoFreedByItsProgressHandlerWhileLoadingIsNotTouchedAgain) {
  // About 1 MB of short paragraphs; progress comes every sixteenth one.
  const std::string text = ShortParagraphs(110000);
  ASSERT_GT(text.size(), 1000000u);
  for (bool saving : {false, true}) {
    SCOPED_TRACE(saving ? "saving" : "loading");
    TFmtMemo* m = MakeMemo(umBackground);
    if (saving) Load(m, text);
    const int live = TLoomMemo::LiveMemoCount();
    m->SetProgressInterval(0);
    int calls = 0;
    events->onProgress = [&] {
      ++calls;
      if (m) {
        TFmtMemo* gone = m;
        m = nullptr;
        gone->Free();
      }
    };
    m->OnProgress = TNotifyEvent(events, &TFmtEvents::Progress);
    TMemoryStream* s = saving ? Create<TMemoryStream>() : StreamOf(text);
    if (saving)
      m->SaveToStream(s);
    else
      m->LoadFromStream(s);
    EXPECT_EQ(nullptr, m);
    EXPECT_EQ(1, calls) << "progress after the free";
    // Reading stopped with the memo: the rest of the stream was left alone.
    if (!saving) {
      EXPECT_LT(s->Position(), static_cast<int64_t>(text.size() / 4));
    }
    s->Free();
    EXPECT_EQ(live - 1, TLoomMemo::LiveMemoCount());
    events->onProgress = nullptr;
    // The form goes on working: another memo on it loads, takes a key and paints.
    form->Show();
    TFmtMemo* next = MakeMemo(umImmediate);
    Load(next, "still working");
    next->SetSelStart(5);
    SendMessageA(next->Handle(), WM_CHAR, 'x', 1);
    next->Repaint();
    Application->ProcessMessages();
    EXPECT_EQ("stillx working", next->GetText());
    next->Free();
  }
}

// ---------------------------------------------------------------------------
// Change events

TEST_F(FormatTest, EditsInsideAnUpdateLockFireOnChangeOnceAtTheEnd) {
  TFmtMemo* m = MakeMemo(umBackground);
  Load(m, ShortParagraphs(50));
  m->OnChange = TNotifyEvent(events, &TFmtEvents::Change);
  m->BeginUpdate();
  for (int i = 0; i < 6; ++i) {
    m->SetSelStart(m->ParagraphStart(i * 5));
    m->SetSelText(i % 2 ? "x" : "two\r\nlines");
  }
  EXPECT_EQ(0, events->changes);
  m->EndUpdate();
  EXPECT_EQ(1, events->changes);
  EXPECT_NO_THROW(m->CheckIntegrity());
  // A nested lock waits for the outer one.
  m->BeginUpdate();
  m->BeginUpdate();
  m->SetSelText("y");
  m->EndUpdate();
  EXPECT_EQ(1, events->changes);
  m->EndUpdate();
  EXPECT_EQ(2, events->changes);
  m->OnChange = TNotifyEvent();
}

TEST_F(FormatTest, ChangeTellsTheEventHooksAndSendsTheMessageOnlyToMessageHooks) {
  struct Case {
    bool eventHook, messageHook;
    int changeCodes, textChanged;
  } cases[] = {{false, false, 0, 0}, {true, false, 1, 0}, {false, true, 0, 1}, {true, true, 1, 1}};
  for (const Case& c : cases) {
    TFmtMemo* m = MakeMemo(umImmediate);
    TFmtHook* hook = Create<TFmtHook>(nullptr);
    if (c.eventHook) m->EventHooks()->Add(static_cast<IpmNotify*>(hook));
    if (c.messageHook) m->MessageHooks()->Add(static_cast<IpmNotify*>(hook));
    m->OnChange = TNotifyEvent(events, &TFmtEvents::Change);
    events->changes = 0;
    m->SetSelText("typed");
    EXPECT_EQ(1, events->changes) << c.eventHook << c.messageHook;
    EXPECT_EQ(c.changeCodes, hook->changeCodes) << c.eventHook << c.messageHook;
    EXPECT_EQ(c.textChanged, hook->textChanged) << c.eventHook << c.messageHook;
    EXPECT_EQ(c.textChanged, m->textChangedMessages) << c.eventHook << c.messageHook;
    m->OnChange = TNotifyEvent();
    m->EventHooks()->Clear();
    m->MessageHooks()->Clear();
    m->Free();
    hook->Free();
  }
}

// ---------------------------------------------------------------------------
// Streams

namespace {
// A stream that delivers its first Limit bytes and then fails.
class TFmtFailingStream : public TMemoryStream {
  KL_CLASS(TFmtFailingStream, TMemoryStream)
 public:
  int Read(void* Buffer, int Count) override {
    if (delivered >= limit) throw EReadError("Stream read error");
    const int n = TMemoryStream::Read(Buffer, std::min(Count, limit - delivered));
    delivered += n;
    return n;
  }
  int limit = 1000;
  int delivered = 0;
};
}  // namespace

TEST_F(FormatTest, AStreamThatFailsLeavesWhatWasReadWithTheCaretAtTheStart) {
  for (TlmUpdateMode mode : {umImmediate, umBackground}) {
    TFmtMemo* m = MakeMemo(mode);
    Load(m, ShortParagraphs(20));
    m->SetSelStart(40);
    m->SetSelLength(5);
    std::string text;
    for (int i = 0; i < 300; ++i) text += "row" + std::to_string(i) + "\r\n";
    TFmtFailingStream* s = Create<TFmtFailingStream>();
    s->WriteBuffer(text.data(), static_cast<int>(text.size()));
    s->SetPosition(0);
    EXPECT_THROW(m->LoadFromStream(s), EReadError) << mode;
    s->Free();
    EXPECT_EQ(text.substr(0, 1000), std::string(m->GetText())) << mode;
    EXPECT_EQ(0, m->SelStart()) << mode;
    EXPECT_EQ(0, m->SelLength()) << mode;
    EXPECT_EQ(0, m->UpdateLock()) << mode;
    EXPECT_EQ(0, m->Metrics().VertOffset) << mode;
    EXPECT_NO_THROW(m->CheckIntegrity()) << mode;
    // The memo goes on editing.
    m->SetSelText("z");
    EXPECT_EQ("zrow0", std::string(m->GetParagraphText(0))) << mode;
    m->Free();
  }
}

TEST_F(FormatTest, SavingWritesTheChosenBreakCodesAndBlanks) {
  struct Case {
    const char* name;
    std::string text;
    TLoomLineBreak lineBreak;
    bool autoBreak, staticFormat, discard;
    std::string saved;
  } cases[] = {
      {"CR LF", "a\r\nb\r\nc", pbCRLF, false, false, false, "a\r\nb\r\nc"},
      {"LF CR", "a\r\nb\r\nc", pbLFCR, false, false, false, "a\n\rb\n\rc"},
      {"CR", "a\r\nb\r\nc", pbCR, false, false, false, "a\rb\rc"},
      {"LF", "a\r\nb\r\nc", pbLF, false, false, false, "a\nb\nc"},
      {"a loaded LF text saves with LF", "x\ny\nz", pbCRLF, true, false, false, "x\ny\nz"},
      {"a loaded CR text saves with CR", "x\ry", pbCRLF, true, false, false, "x\ry"},
      {"without the option the memo's own break", "x\ny", pbCRLF, false, false, false, "x\r\ny"},
      {"an empty code pair is not written",
       "a\x02\x02"
       "b\r\n\x01"
       "c\x01",
       pbCRLF, false, true, false,
       "ab\r\n\x01"
       "c\x01"},
      {"a pair around text stays",
       "a\x02"
       "b\x02",
       pbCRLF, false, true, false,
       "a\x02"
       "b\x02"},
  };
  for (const Case& c : cases) {
    TFmtMemo* m = MakeMemo(umImmediate);
    m->SetLineBreak(c.lineBreak);
    if (c.autoBreak) m->SetOptions(m->Options() + lmoAutoLineBreak);
    if (c.staticFormat) m->SetStaticFormat(true);
    Load(m, c.text);
    EXPECT_EQ(c.saved, Save(m)) << c.name;
    m->Free();
  }
}

TEST_F(FormatTest, SavingWithoutTrailingBlanks) {
  TFmtMemo* m = MakeMemo(umImmediate);
  Load(m, "one\r\nax b\r\nthree");
  m->SetOptions(m->Options() + lmoDiscardTrailingSpaces);
  // Deleting the last letter leaves the blanks before it at the end.
  m->SetSelStart(m->ParagraphStart(1) + 3);
  m->SetSelLength(1);
  m->SetSelText("");
  m->SetSelStart(m->ParagraphStart(1) + 2);
  m->SetSelText(" \t");
  ASSERT_EQ("ax \t ", std::string(m->GetParagraphText(1)));
  EXPECT_EQ("one\r\nax\r\nthree", Save(m));
  m->SetOptions(m->Options() - lmoDiscardTrailingSpaces);
  EXPECT_EQ("one\r\nax \t \r\nthree", Save(m));
}

TEST_F(FormatTest, LoadingAndSavingReportProgress) {
  TFmtMemo* m = MakeMemo(umOnNeed);
  m->SetProgressInterval(0);
  m->OnProgress = TNotifyEvent(events, &TFmtEvents::Progress);
  int parses = 0;
  struct Parser : TObject {
    int* n;
    int from = -1, to = -1;
    void Parse(TObject*, int A, int B) {
      ++*n;
      from = A;
      to = B;
    }
  };
  Parser* p = Create<Parser>();
  p->n = &parses;
  m->OnParse = TParseEvent(p, &Parser::Parse);
  Load(m, ShortParagraphs(40));
  EXPECT_GE(events->progress, 1);
  EXPECT_EQ(1, parses);
  EXPECT_EQ(0, p->from);
  EXPECT_EQ(m->TextLength(), p->to);
  events->progress = 0;
  Save(m);
  EXPECT_GE(events->progress, 1) << "once at the end at least";
  m->OnProgress = TNotifyEvent();
  m->OnParse = TParseEvent();
  p->Free();
}

// ---------------------------------------------------------------------------
// Keywords

TEST_F(FormatTest, ReApplyingKeywordsHighlightsTheWholeTextAnew) {
  TFmtMemo* m = MakeMemo(umImmediate, 400, 100);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "alpha beta gamma\r\n";
  Load(m, text);
  auto contextAt = [&](int Par, int Offset) {
    ParagraphRec* p = m->Paragraphs()->Par(Par);
    const AttrRec* a = p->GetStartAttr();
    for (int i = 0; i < p->AttrCount() && p->Attr(i)->Position <= Offset; ++i) a = p->Attr(i);
    return (a->Style & asHighlight) ? a->Context : 0;
  };
  TStringList* l = Create<TStringList>();
  l->Add("alpha=1,1,4,0,255,536870911");
  m->Keywords()->LoadFromValueList(l);
  m->ReApplyKeywords();
  for (int i : {0, 100, 199}) {
    EXPECT_EQ(4, contextAt(i, 2)) << i;
    EXPECT_EQ(0, contextAt(i, 13)) << i;
  }
  l->Clear();
  l->Add("gamma=1,1,7,0,255,536870911");
  m->Keywords()->Clear();
  m->Keywords()->LoadFromValueList(l);
  l->Free();
  m->ReApplyKeywords();
  EXPECT_FALSE(m->Paragraphs()->FormatQueued());
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(0, contextAt(i, 2)) << i;
    ASSERT_EQ(7, contextAt(i, 13)) << i;
  }
}

// ---------------------------------------------------------------------------
// Edits

TEST_F(FormatTest, TypingInAWrappedParagraphLaysOutOnlyTheLinesUpToWhereTheEndsMeet) {
  TFmtMemo* m = MakeMemo(umImmediate, 200, 100);
  std::string text;
  for (int w = 0; w < 200; ++w) text += "w" + std::to_string(w % 10) + "xy ";
  Load(m, text);
  const int lines = m->Paragraphs()->Par(0)->LineCountOf();
  ASSERT_GE(lines, 30);
  m->OnChange = TNotifyEvent(events, &TFmtEvents::Change);
  // One character in the middle of line 15.
  const auto before = LinesOf(m, 0);
  m->SetSelStart((before[15].first + before[15].second) / 2);
  m->FormatStats() = TLoomFormatStats{};
  m->SetSelText("q");
  EXPECT_EQ(1, events->changes);
  EXPECT_EQ(1, m->FormatStats().Layouts);
  EXPECT_GE(m->FormatStats().LinesLaidOut, 1);
  EXPECT_LE(m->FormatStats().LinesLaidOut, 3) << "of " << lines;
  // The same lines as a layout of the whole paragraph gives.
  const auto after = LinesOf(m, 0);
  m->ReformatAll();
  EXPECT_EQ(LinesOf(m, 0), after);
  EXPECT_NO_THROW(m->CheckIntegrity());
  m->OnChange = TNotifyEvent();
}

TEST_F(FormatTest, TwoEditsInOneParagraphUnderALockAreBothLaidOut) {
  TFmtMemo* m = MakeMemo(umImmediate, 200, 100);
  std::string text;
  for (int w = 0; w < 200; ++w) text += "w" + std::to_string(w % 10) + "xy ";
  Load(m, text);
  const auto before = LinesOf(m, 0);
  ASSERT_GE(before.size(), 30u);
  m->BeginUpdate();
  // A long word in line 3, and one in line 20 that cannot stay on its line.
  m->SetSelStart(before[20].first + 1);
  m->SetSelText("LONGWORDLONGWORD");
  m->SetSelStart(before[3].first + 1);
  m->SetSelText("q");
  m->EndUpdate();
  const auto after = LinesOf(m, 0);
  m->ReformatAll();
  EXPECT_EQ(LinesOf(m, 0), after);
  EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST_F(FormatTest, TypingAtTheStartLaysOutOnlyTheEditedParagraphHoweverLongTheText) {
  int linesLaidOut[2] = {};
  const int sizes[2] = {100, 100000};
  for (int k = 0; k < 2; ++k) {
    TFmtMemo* m = MakeMemo(umBackground, 300, 100);
    Load(m, ShortParagraphs(sizes[k]));
    ASSERT_TRUE(PumpFormatUntil([&] { return !m->Paragraphs()->FormatQueued(); }, 60000));
    ASSERT_EQ(sizes[k], FormattedCount(m));
    m->OnChange = TNotifyEvent(events, &TFmtEvents::Change);
    events->changes = 0;
    m->FormatStats() = TLoomFormatStats{};
    m->SetSelStart(0);
    m->SetSelText("x");
    EXPECT_EQ(1, m->FormatStats().Layouts) << sizes[k];
    EXPECT_EQ(1, events->changes) << sizes[k];
    EXPECT_FALSE(m->Paragraphs()->FormatQueued()) << sizes[k];
    linesLaidOut[k] = m->FormatStats().LinesLaidOut;
    // The later paragraphs only moved.
    const int lastLength = static_cast<int>(m->GetParagraphText(sizes[k] - 1).size());
    EXPECT_EQ(m->TextLength() - lastLength, m->ParagraphStart(sizes[k] - 1)) << sizes[k];
    EXPECT_EQ(sizes[k] - 1, m->Paragraphs()->Par(sizes[k] - 1)->FirstLine) << sizes[k];
    EXPECT_NO_THROW(m->CheckIntegrity());
    m->OnChange = TNotifyEvent();
    m->Free();
  }
  EXPECT_EQ(linesLaidOut[0], linesLaidOut[1]);
}

TEST_F(FormatTest, ABreakTypedOnThePageLaysOutTheNewParagraphsAndShiftsTheRest) {
  TFmtMemo* m = MakeMemo(umBackground, 300, 100);
  Load(m, ShortParagraphs(2000));
  ASSERT_TRUE(PumpFormatUntil([&] { return !m->Paragraphs()->FormatQueued(); }, 60000));
  m->FormatStats() = TLoomFormatStats{};
  m->SetSelStart(m->ParagraphStart(1) + 2);
  m->SetSelText("a\r\nb\r\nc");
  // The two new paragraphs and the split one; the queue is empty again.
  EXPECT_EQ(3, m->FormatStats().Layouts);
  EXPECT_FALSE(m->Paragraphs()->FormatQueued());
  EXPECT_EQ(2002, m->ParagraphCount());
  EXPECT_EQ(2002, m->LineCount());
  EXPECT_NO_THROW(m->CheckIntegrity());
}

}  // namespace
