// The memo as a control: its published defaults, property writers, window
// styles and answers, the pacing of the background formatting, the hook
// lists with the deferred destruction, the edit-command interface and the
// collapse-handler attachment.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "FormatPacer.h"
#include "Forms.h"
#include "LoomHighlighter.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "TypInfo.h"

namespace {

// Handles messages for about ms milliseconds, and at least once even when ms is 0. The wait of up
// to 2 ms keeps the loop from spinning and ends early when a message arrives. The unsigned
// subtraction stays right when the tick count wraps around.
void PumpMemoMessages(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

// Handles messages until Done holds. Done is asked before each round, so a condition that already
// holds handles no message at all. The result is false after the timeout, and callers assert on it
// so that they do not go on in a state that was never reached.
bool PumpMemoUntil(const std::function<bool()>& Done, DWORD TimeoutMs = 30000) {
  DWORD start = GetTickCount();
  while (!Done()) {
    if (GetTickCount() - start > TimeoutMs) return false;
    Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  }
  return true;
}

// A memo that records its formatting slices (each takes one paragraph off
// the queue) and the keys it receives, in one log.
class TSliceRecordingMemo : public TLoomMemo {
 public:
  using TLoomMemo::DestroyHandle;
  using TLoomMemo::TLoomMemo;
  std::string* log = nullptr;  // 'S' a slice, 'K' a key; owned by the test
  void WndProc(TMessage& Message) override {
    // The key is noted before the base class handles it, so the log keeps the order in which
    // messages arrive.
    if (Message.Msg == WM_KEYDOWN && log) *log += 'K';
    TLoomMemo::WndProc(Message);
  }

 protected:
  // Replaces the real slice and does not call it, so nothing is laid out and a test sees only when
  // slices come. With FormatFrom 0 and FormatTo 3, four calls empty the queue: the fourth moves
  // FormatFrom to 4, past FormatTo.
  void WMFormatSlice(TMessage&) override {
    if (log) *log += 'S';
    TParagraphsList* L = Paragraphs();
    if (L->FormatTo >= L->FormatFrom) ++L->FormatFrom;
    if (L->FormatFrom > L->FormatTo) {
      // Puts the queue into its empty state, a FormatTo of -1, which the tests wait for. The pause
      // has to go with it, or the pacer would keep sending slices with nothing left to take.
      L->FormatTo = -1;
      L->FormatFrom = L->Count();
      FormatPacer()->Pause();
    }
  }
};

void LoadText(TLoomMemo* M, const std::string& Text) {
  TMemoryStream* s = StreamOf(Text);
  M->LoadFromStream(s);
  s->Free();
}

// Each line ends in a break, so a load of this text gives N + 1 paragraphs, the last one empty.
std::string Lines(int N) {
  std::string s;
  for (int i = 0; i < N; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

// Gives each test a form on which MakeMemo puts memos that have a window, while the memo of
// MemoTest has none. A memo that the test does not free goes with the form in TearDown. Until then
// it can still call its hooks and events, so a test has to take those off before it frees the
// objects behind them.
class MemoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeForms();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
  }
  void TearDown() override {
    form->Free();
    // Handles what is still queued, so that no message of this test runs in the next one.
    Application->ProcessMessages();
  }
  template <class T = TLoomMemo>
  T* MakeMemo() {
    T* m = Create<T>(form);
    // The parent has to be set before HandleNeeded, since a child window cannot be created without
    // its parent's window.
    m->SetParent(form);
    m->SetBounds(0, 0, 200, 100);
    m->HandleNeeded();
    return m;
  }
  void Load(TLoomMemo* M, const std::string& Text) {
    TMemoryStream* s = StreamOf(Text);
    M->LoadFromStream(s);
    s->Free();
  }
  TForm* form = nullptr;
};

class TRecordingCollapse : public TpmsCollapseHandler, public IpmCollapseHandler {
  KL_CLASS(TRecordingCollapse, TpmsCollapseHandler)
  KL_INTERFACES(TpmsCollapseHandler, IpmCollapseHandler)
 public:
  using TpmsCollapseHandler::TpmsCollapseHandler;
  // Keeps each call as a pair in order of arrival, so a test can tell an attach (true) from a
  // detach (false) and see which came first.
  void AttachMemo(TLoomMemo* Memo, bool Attached) override { calls.push_back({Memo, Attached}); }
  void PaintLine(TLoomMemo*, TCanvas*, int, const TRect&) override {}
  std::vector<std::pair<TLoomMemo*, bool>> calls;
};

}  // namespace

// ---------------------------------------------------------------------------
// Defaults

TEST_F(MemoTest, PublishedDefaultsOfANewMemo) {
  struct Case {
    const char* prop;
    int64_t value;
    bool stored;  // written to a form while it has this value (differs from the stored default)
  } cases[] = {
      {"Alignment", taLeftJustify, true},
      {"BorderStyle", bsSingle, false},
      {"HideSelection", 1, false},
      {"ScrollBars", ssVertical, true},
      {"WantTabs", 1, false},
      {"WordWrap", 1, false},
      {"ApplyKeyWords", 1, false},
      {"ApplyStartStopKeys", 1, false},
      {"CaretWidth", 1, true},
      {"ColumnWrap", 0, true},
      {"DisplayOnly", 0, true},
      {"EnableHotKeys", 1, false},
      {"HighlightBackgnd", clWindow, false},
      {"HighlightColor", clRed, false},
      {"Justified", 0, true},
      {"LeftMargin", 8, false},
      {"RightMargin", 8, false},
      {"LineBreak", pbCRLF, false},
      {"LineHeight", 0, true},
      {"MouseWheelFactor", -1, false},
      {"NullReplacement", 0, false},
      {"Options",
       static_cast<int64_t>(TLoomMemoOptions{lmoWrapCaret, lmoInsertKeyActive,
                                             lmoWideOverwriteCaret, lmoAutoScrollBars}
                                .ToInt()),
       true},
      {"Overwrite", 0, true},
      {"PassOverCodes", 1, false},
      {"ProgressInterval", 300, false},
      {"ReadOnly", 0, false},
      {"RightLinePos", 0, false},
      {"ScrollTime", 300, false},
      {"SelBackColor", clHighlight, true},
      {"SelTextColor", clHighlightText, true},
      {"ShowEndParSelected", 1, false},
      {"ShowNonPrintChars", 0, false},
      {"StaticFormat", 0, false},
      {"TabStops", 8, false},
      {"UndoMaxSpace", 65536, false},
      {"UndoMaxLevel", 1024, false},
      {"UpperCaseType", lmuAscii, false},
      {"UpdateMode", umBackground, false},
      {"Cursor", crIBeam, true},
      {"Color", clWindow, false},
      {"TabStop", 1, false},
      {"ParentColor", 0, false},
      {"ParentFont", 0, false},
  };
  for (const Case& c : cases) {
    if (std::string(c.prop) == "Cursor") {
      EXPECT_EQ(crIBeam, memo->Cursor());
      continue;
    }
    PPropInfo info = GetPropInfo(memo, c.prop);
    ASSERT_NE(nullptr, info) << c.prop;
    EXPECT_EQ(c.value, GetOrdProp(memo, info)) << c.prop;
    // A value is left out of a form only if the property has a default and the value equals it. So
    // LeftMargin at 8 is not written, while Alignment is written even though taLeftJustify is what
    // a new memo has.
    const bool written = !(info->HasDefault && GetOrdProp(memo, info) == info->DefaultValue);
    EXPECT_EQ(c.stored, written) << c.prop;
  }
  EXPECT_EQ("\t\n\r $%&,./:;<=>", GetStrProp(memo, "Separators"));
  EXPECT_EQ("Arial", memo->Font()->Name());
  EXPECT_EQ(100, memo->Width());
  EXPECT_EQ(60, memo->Height());
  EXPECT_EQ(clRed, memo->EndOfTextMark()->Color());
  EXPECT_EQ(clGray, memo->RightLinePen()->Color());
  EXPECT_EQ(psDot, memo->RightLinePen()->Style());
  EXPECT_EQ(clRed, memo->SpecUnderline()->Color());
  EXPECT_EQ(nullptr, memo->CollapseHandler());
  EXPECT_EQ(nullptr, memo->Highlighter());
  EXPECT_EQ(memo->Keywords(), GetObjectProp(memo, "Keywords"));
  EXPECT_EQ(memo->StartStopKeys(), GetObjectProp(memo, "StartStopKeys"));
  // A new memo: one empty paragraph, caret at 0, nothing selected.
  EXPECT_EQ(0, memo->TextLength());
  EXPECT_EQ(1, memo->LineCount());
  EXPECT_EQ(0, memo->SelStart());
  EXPECT_EQ(0, memo->SelLength());
  EXPECT_FALSE(memo->HasDisplay());
  EXPECT_NE(nullptr, TLoomMemo::RightArrowCursor());
  ASSERT_NE(nullptr, TLoomMemo::DeferredDestroyList());
}

TEST_F(MemoTest, EveryEventOfTheMemoIsPublished) {
  // Its own, then the inherited ones it publishes (docking among them).
  for (const char* name :
       {"OnChange",    "OnStyleChange", "OnSelMove",   "OnHScroll",      "OnVScroll",
        "OnProgress",  "OnParse",       "OnContext",   "OnBeforeChange", "OnAfterMouseDown",
        "OnEndDock",   "OnStartDock",   "OnClick",     "OnDblClick",     "OnDragDrop",
        "OnDragOver",  "OnEndDrag",     "OnEnter",     "OnExit",         "OnKeyDown",
        "OnKeyPress",  "OnKeyUp",       "OnMouseDown", "OnMouseMove",    "OnMouseUp",
        "OnStartDrag", "OnContextPopup"}) {
    ASSERT_NE(nullptr, GetPropInfo(memo, name)) << name;
    EXPECT_EQ(tkMethod, PropType(memo, name)) << name;
  }
}

TEST_F(MemoTest, LiveMemosAreCounted) {
  // The counter covers all memos alive, the fixture's among them, so the test compares with the
  // count before and not with a fixed number.
  const int before = TLoomMemo::LiveMemoCount();
  TLoomMemo* other = Create<TLoomMemo>(nullptr);
  EXPECT_EQ(before + 1, TLoomMemo::LiveMemoCount());
  other->Free();
  EXPECT_EQ(before, TLoomMemo::LiveMemoCount());
}

// ---------------------------------------------------------------------------
// Property writers

TEST_F(MemoTest, UndoMaxLevelAboveTheLimitIsRefused) {
  // 0x7FFFFFF is the highest level accepted; the 0x8000000 tried below is just one more.
  memo->SetUndoMaxLevel(0x7FFFFFF);
  EXPECT_EQ(0x7FFFFFF, memo->UndoMaxLevel());
  // A different valid value goes in first, so that the check at the end can tell that the refused
  // write left it in place.
  memo->SetUndoMaxLevel(50);
  try {
    memo->SetUndoMaxLevel(0x8000000);
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ("Undo set too high", e.Message());
  }
  EXPECT_EQ(50, memo->UndoMaxLevel());
}

TEST_F(MemoTest, UndoLimitsDropRedoRecordsFirstThenTheOldest) {
  for (int i = 0; i < 5; ++i) memo->AddUndoBlock(100);
  memo->Undo();
  memo->Undo();  // three can be undone, two redone
  ASSERT_EQ(3, memo->UndoIndex());
  // Of the five records the first three can be undone and the last two redone. A limit of 4 takes
  // one from the redo end, which leaves the index at 3.
  memo->SetUndoMaxLevel(4);
  EXPECT_EQ(4, memo->UndoCount());  // one redo record went
  EXPECT_EQ(3, memo->UndoIndex());
  // Two records have to go: first the remaining redo record, which does not move the index, then
  // the oldest undo record, which moves it from 3 to 2.
  memo->SetUndoMaxLevel(2);
  EXPECT_EQ(2, memo->UndoCount());  // the redo record, then the oldest
  EXPECT_EQ(2, memo->UndoIndex());
  EXPECT_EQ(200, memo->UndoBytes());
  memo->SetUndoMaxLevel(10);
  memo->AddUndoBlock(100);
  memo->AddUndoBlock(100);
  memo->Undo();
  ASSERT_EQ(4, memo->UndoCount());
  // The four records hold 400 bytes with the index at 3. Dropping the redo record leaves 300,
  // still above 250, so the oldest goes too, leaving 200 bytes and index 2.
  memo->SetUndoMaxSpace(250);
  EXPECT_EQ(2, memo->UndoCount());
  EXPECT_EQ(2, memo->UndoIndex());
  EXPECT_EQ(200, memo->UndoBytes());
}

TEST_F(MemoTest, SeparatorsReadInCodeOrder) {
  memo->SetSeparators("cba");
  EXPECT_EQ("abc", memo->Separators());
  SetStrProp(memo, "Separators", "z,a");
  EXPECT_EQ(",az", memo->Separators());
}

TEST_F(MemoTest, DiscardingTrailingSpacesStripsEveryParagraphAndKeepsTheModifiedFlag) {
  // Both values are tried because stripping could go wrong either way, by setting the flag as an
  // edit would or by clearing it as a load would.
  for (bool modified : {false, true}) {
    LoadText(memo, "a  \t\r\n\t b \r\nc");
    // In the second round the option is still on from the first, and the stripping under test
    // happens when it goes from off to on.
    memo->SetOptions(memo->Options() - lmoDiscardTrailingSpaces);
    memo->SetModified(modified);
    memo->SetOptions(memo->Options() + lmoDiscardTrailingSpaces);
    EXPECT_EQ((std::vector<std::string>{"a", "\t b", "c"}), Texts(Pars())) << modified;
    EXPECT_EQ(modified, memo->Modified());
  }
  // Blanks that came in while the option was on stay when it goes off.
  SetText("x \r\ny\t");
  memo->SetOptions(memo->Options() - lmoDiscardTrailingSpaces);
  EXPECT_EQ((std::vector<std::string>{"x ", "y\t"}), Texts(Pars()));
}

TEST_F(MemoTest, StaticFormatReReadsTheTextSoThatCodesStartBoldRuns) {
  LoadText(memo,
           "a\x02"
           "b\r\nc\r\nd\x02"
           "e\r\nf");
  // Without static format the codes are ordinary characters, so they give no paragraph a start
  // style.
  EXPECT_EQ(0, Pars()->Par(1)->GetStartStyle());
  memo->SetStaticFormat(true);
  EXPECT_TRUE(memo->StaticFormat());
  ASSERT_EQ(4, Pars()->Count());
  // The code in paragraph 0 turns bold on for the starts of paragraphs 1 and 2; the second code,
  // inside paragraph 2, turns it off again before paragraph 3.
  EXPECT_EQ(1, Pars()->Par(1)->GetStartStyle() & 1);
  EXPECT_EQ(1, Pars()->Par(2)->GetStartStyle() & 1);
  EXPECT_EQ(0, Pars()->Par(3)->GetStartStyle() & 1);
  memo->SetStaticFormat(false);
  EXPECT_EQ(0, Pars()->Par(1)->GetStartStyle());
  // The codes were read but not taken out, so switching back finds the text as it was loaded.
  EXPECT_EQ(
      "a\x02"
      "b",
      ParText(Pars()->Par(0)));
}

TEST_F(MemoTest, LineHeightWithoutAWindow) {
  struct Case {
    int value;
    int read;
  } cases[] = {{12, 12}, {70000, 65535}, {0, 0}, {-4, 0}};
  for (const Case& c : cases) {
    memo->SetLineHeight(c.value);
    EXPECT_EQ(c.read, memo->LineHeight()) << c.value;
  }
}

TEST_F(MemoWindowTest, LineHeightChangeKeepsTheTopLineAndItsPart) {
  TLoomMemo* m = MakeMemo();
  ASSERT_TRUE(m->HasDisplay());
  int vscrolls = 0;
  struct Counter : TObject {
    int* n;
    void Tick(TObject*) { ++*n; }
  };
  Counter* counter = Create<Counter>();
  counter->n = &vscrolls;
  m->OnVScroll = TNotifyEvent(counter, &Counter::Tick);
  m->SetLineHeight(10);
  // At 10 pixels a line, 35 means three whole lines and 5 pixels of the fourth are scrolled away.
  m->Metrics().VertOffset = 35;
  vscrolls = 0;
  m->SetLineHeight(20);
  // The same three lines at 20 pixels plus the unchanged 5 pixels make 65. Scaling the whole
  // offset would give 70 and shift the text under the top edge.
  EXPECT_EQ(65, m->Metrics().VertOffset);
  EXPECT_EQ(20, m->LineHeight());
  EXPECT_EQ(1, vscrolls);
  // The event points to counter, and the memo lives on until TearDown, so the event is cleared
  // before counter is freed.
  m->OnVScroll = TNotifyEvent();
  counter->Free();
}

// ---------------------------------------------------------------------------
// The window

TEST_F(MemoWindowTest, WindowStyles) {
  struct Case {
    TScrollStyle bars;
    bool ctl3d;
    TBorderStyle border;
    // A single border shows as the sunken client edge with Ctl3D on and as a plain WS_BORDER with
    // it off; bsNone gives neither.
    bool vscroll, hscroll, clientEdge, wsBorder;
  } cases[] = {
      {ssVertical, true, bsSingle, true, false, true, false},
      {ssBoth, true, bsSingle, true, true, true, false},
      {ssHorizontal, false, bsSingle, false, true, false, true},
      {ssNone, true, bsNone, false, false, false, false},
  };
  for (const Case& c : cases) {
    TLoomMemo* m = MakeMemo();
    // Enough text that the bars asked for are needed (unneeded ones hide).
    m->SetWordWrap(false);
    // In immediate mode the layout is done within the calls, so the need for bars is known without
    // waiting for background slices.
    m->SetUpdateMode(umImmediate);
    // Forty lines are taller than the memo's 100 pixels, and 300 letters without wrapping are
    // wider than its 200, so both bars are needed.
    Load(m, Lines(40) + std::string(300, 'w'));
    m->SetCtl3D(c.ctl3d);
    m->SetBorderStyle(c.border);
    m->SetScrollBars(c.bars);
    Application->ProcessMessages();
    // The handle is asked for again here because setting the scroll bars can make a new window,
    // and the styles of that one count.
    const LONG style = GetWindowLongA(m->Handle(), GWL_STYLE);
    const LONG ex = GetWindowLongA(m->Handle(), GWL_EXSTYLE);
    EXPECT_EQ(c.vscroll, (style & WS_VSCROLL) != 0) << c.bars;
    EXPECT_EQ(c.hscroll, (style & WS_HSCROLL) != 0) << c.bars;
    EXPECT_EQ(c.clientEdge, (ex & WS_EX_CLIENTEDGE) != 0) << c.bars;
    EXPECT_EQ(c.wsBorder, (style & WS_BORDER) != 0) << c.bars;
    EXPECT_TRUE(m->HasDisplay());
    m->Free();
  }
}

TEST_F(MemoWindowTest, DialogCodeAndErase) {
  TLoomMemo* m = MakeMemo();
  struct Case {
    bool wantTabs, displayOnly;
    // The two codes differ only in 0x02, DLGC_WANTTAB. A display-only memo gives Tab back to the
    // dialog even when WantTabs is on; arrows (0x01), all keys (0x04) and characters (0x80) are
    // asked for in each case.
    LRESULT code;
  } cases[] = {{true, false, 0x87}, {false, false, 0x85}, {true, true, 0x85}, {false, true, 0x85}};
  for (const Case& c : cases) {
    m->SetWantTabs(c.wantTabs);
    m->SetDisplayOnly(c.displayOnly);
    EXPECT_EQ(c.code, SendMessageA(m->Handle(), WM_GETDLGCODE, 0, 0))
        << c.wantTabs << c.displayOnly;
  }
  HDC dc = GetDC(m->Handle());
  // A nonzero answer tells Windows that the background is taken care of, so it is not erased
  // before the memo paints.
  EXPECT_EQ(1, SendMessageA(m->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
  ReleaseDC(m->Handle(), dc);
}

TEST_F(MemoWindowTest, DestroyingTheWindowTakesTheDisplayAndCreatingItBringsItBack) {
  auto* m = MakeMemo<TSliceRecordingMemo>();
  EXPECT_TRUE(m->HasDisplay());
  EXPECT_NE(nullptr, m->FormatPacer());
  m->DestroyHandle();
  EXPECT_FALSE(m->HasDisplay());
  // The pacer goes with the window, so FormatPacer() can be null and code that uses it has to
  // check.
  EXPECT_EQ(nullptr, m->FormatPacer());
  // Without a window the memo still edits its paragraphs.
  Load(m, "one\r\ntwo");
  EXPECT_EQ(2, m->Paragraphs()->Count());
  m->HandleNeeded();
  EXPECT_TRUE(m->HasDisplay());
  EXPECT_NE(nullptr, m->FormatPacer());
}

// ---------------------------------------------------------------------------
// Pacing

TEST_F(MemoWindowTest, SlicesComeAfterPendingInputWhileWorkWaits) {
  std::string log;
  auto* m = MakeMemo<TSliceRecordingMemo>();
  m->log = &log;
  Load(m, Lines(30));
  ASSERT_TRUE(m->FormatPacer() && m->FormatPacer()->Running());
  // The key is posted after the load has already started the pacer, and still has to come first in
  // the log: a slice gives way to input that is waiting.
  PostMessageA(m->Handle(), WM_KEYDOWN, VK_SHIFT, 0);
  ASSERT_TRUE(PumpMemoUntil([&] { return m->Paragraphs()->FormatTo < 0; }));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ('K', log[0]) << log;
  EXPECT_EQ(std::string(log.size() - 1, 'S'), log.substr(1));
  // The queue is empty: no more slices.
  EXPECT_FALSE(m->FormatPacer()->Running());
  const size_t done = log.size();
  // 80 ms would be time enough for a pacer that had not stopped to add more slices to the log.
  PumpMemoMessages(80);
  EXPECT_EQ(done, log.size());
  // New work starts it again.
  m->ReformatAll();
  EXPECT_TRUE(m->FormatPacer()->Running());
  ASSERT_TRUE(PumpMemoUntil([&] { return m->Paragraphs()->FormatTo < 0; }));
  EXPECT_GT(log.size(), done);
  // The log ends with this function, but the memo lives until TearDown and could still write to
  // it.
  m->log = nullptr;
}

TEST_F(MemoWindowTest, NoSliceAfterTheModeChangesOrTheWindowGoes) {
  // Variant 0 switches to immediate mode and variant 1 destroys the window; either one has to take
  // the pacer away in the middle of its work.
  for (int variant = 0; variant < 2; ++variant) {
    std::string log;
    auto* m = MakeMemo<TSliceRecordingMemo>();
    m->log = &log;
    Load(m, Lines(200));
    // Two slices out of about 200 show that the pacer is working and leave the queue well filled,
    // so the silence checked later cannot come from a queue that ran empty.
    ASSERT_TRUE(PumpMemoUntil([&] { return log.size() >= 2; }));
    if (variant == 0) {
      m->SetUpdateMode(umImmediate);
    } else {
      m->DestroyHandle();
    }
    EXPECT_EQ(nullptr, m->FormatPacer()) << variant;
    const size_t seen = log.size();
    PumpMemoMessages(80);
    EXPECT_EQ(seen, log.size()) << variant;
    // Immediate mode formats what waited at once; without a window it waits.
    EXPECT_EQ(variant == 1, m->Paragraphs()->FormatQueued()) << variant;
    m->log = nullptr;
    m->Free();
  }
}

TEST_F(MemoWindowTest, NoSliceAfterTheMemoIsDestroyedEvenWhileTheApplicationEnds) {
  // Each memo writes to a log that outlives it.
  std::string logs[2];
  for (int variant = 0; variant < 2; ++variant) {
    std::string& log = logs[variant];
    auto* m = MakeMemo<TSliceRecordingMemo>();
    m->log = &log;
    Load(m, Lines(200));
    ASSERT_TRUE(PumpMemoUntil([&] { return log.size() >= 2; }));
    if (variant == 1) {
      // The application is terminating: the quit message has been handled.
      PostQuitMessage(0);
      // Meeting the quit message here is what makes the application count as terminated, so the
      // memo is then freed in that state.
      Application->ProcessMessages();
      ASSERT_TRUE(Application->Terminated());
    }
    m->Free();
    // The memo may not be touched any more, but its log lives in this function; a slice that still
    // came would make it longer.
    const size_t seen = log.size();
    PumpMemoMessages(80);
    EXPECT_EQ(seen, log.size()) << variant;
  }
}

// ---------------------------------------------------------------------------
// Hooks

TEST_F(MemoWindowTest, AHookAnsweringAMessageKeepsItFromTheMemo) {
  TLoomMemo* m = MakeMemo();
  TRecordingHook* hook = Create<TRecordingHook>(nullptr);
  hook->onNotify = [](TLoomMemo* M, int32_t Code) {
    // A hook claims a message by putting kHookHandled into its Result during the call before it.
    // The memo then leaves the message alone, and that value goes back to the sender.
    if (Code == lmnBeforeMessage && M->CurrentMessage().Msg == WM_GETDLGCODE)
      M->CurrentMessage().Result = kHookHandled;
  };
  // The list holds untyped pointers, so the hook goes in as its IpmNotify part; the address of the
  // whole object may be a different one.
  m->MessageHooks()->Add(static_cast<IpmNotify*>(hook));
  EXPECT_EQ(kHookHandled, m->Perform(WM_GETDLGCODE));
  // The call after the message comes even though a hook has claimed it, so a hook can rely on the
  // pair as long as the memo lives.
  ASSERT_EQ(2u, hook->calls.size());
  EXPECT_EQ(lmnBeforeMessage, hook->calls[0].code);
  EXPECT_EQ(lmnAfterMessage, hook->calls[1].code);
  EXPECT_EQ(static_cast<UINT>(WM_GETDLGCODE), hook->calls[1].msg);
  // Other messages go through: the memo's own answer reaches the caller.
  hook->calls.clear();
  EXPECT_EQ(1, m->Perform(WM_ERASEBKGND));
  EXPECT_EQ(2u, hook->calls.size());
  m->MessageHooks()->Clear();
  hook->Free();
}

TEST_F(MemoTest, AHookThatRemovesItselfIsDroppedAfterTheNotification) {
  TRecordingHook* hooks[3];
  for (auto*& h : hooks) {
    h = Create<TRecordingHook>(nullptr);
    memo->EventHooks()->Add(static_cast<IpmNotify*>(h));
  }
  // The hook empties its own slot and does not delete the entry. Deleting would move the hook
  // behind it one place down while the list is being walked, and that hook could be skipped.
  hooks[1]->onNotify = [](TLoomMemo* M, int32_t) { M->EventHooks()->SetItems(1, nullptr); };
  memo->EventHooks()->Add(nullptr);  // a gap left earlier
  memo->NotifyHooks(memo->EventHooks(), lmnChange);
  for (auto* h : hooks) EXPECT_EQ(1u, h->calls.size());
  // The list had four entries: three hooks and the gap. The slot emptied during the walk and the
  // earlier gap are both removed once the walk is over.
  EXPECT_EQ(2, memo->EventHooks()->Count());
  memo->NotifyHooks(memo->EventHooks(), lmnSelMove);
  EXPECT_EQ(2u, hooks[0]->calls.size());
  EXPECT_EQ(1u, hooks[1]->calls.size());
  EXPECT_EQ(2u, hooks[2]->calls.size());
  memo->EventHooks()->Clear();
  for (auto* h : hooks) h->Free();
}

TEST_F(MemoWindowTest, AMemoDestroyedInsideItsOwnMessageIsNotTouchedAfterwards) {
  constexpr UINT kOuter = WM_USER + 200;
  constexpr UINT kInner = WM_USER + 201;
  TLoomMemo* m = MakeMemo();
  TRecordingHook* hook = Create<TRecordingHook>(nullptr);
  TList* deferred = TLoomMemo::DeferredDestroyList();
  bool listedAfterInner = false;
  // The hook makes the nested case: on the outer message it sends the inner one, and on the inner
  // one it frees the memo. Both messages then have to unwind on an object that no longer exists.
  hook->onNotify = [&](TLoomMemo* M, int32_t Code) {
    if (Code != lmnBeforeMessage) return;
    if (M->CurrentMessage().Msg == kOuter) {
      // The address is kept because M may not be used after the inner message; from there on it
      // serves only for comparing.
      void* self = M;
      M->Perform(kInner);
      // The inner message freed the memo; the outer one is still running.
      listedAfterInner = deferred->IndexOf(self) >= 0;
    } else if (M->CurrentMessage().Msg == kInner) {
      M->Free();
    }
  };
  m->MessageHooks()->Add(static_cast<IpmNotify*>(hook));
  void* const self = m;
  m->Perform(kOuter);
  // While an outer message is still running, the address of the destroyed memo stands in the
  // deferred list, which is where the unwinding code can learn that the memo is gone.
  EXPECT_TRUE(listedAfterInner);
  // The entry has to go when the outermost message ends, since a later memo may get the same
  // address and must not be taken for a destroyed one.
  EXPECT_LT(deferred->IndexOf(self), 0);
  // Neither message had an after-call: the memo was gone.
  int before = 0;
  for (const auto& c : hook->calls) {
    // Destroying the window sends messages of its own that may pass through the hook too, so just
    // the two messages of this test are looked at.
    if (c.msg != kOuter && c.msg != kInner) continue;
    EXPECT_EQ(lmnBeforeMessage, c.code) << c.msg;
    ++before;
  }
  EXPECT_EQ(2, before);
  hook->Free();
}

TEST_F(MemoWindowTest, AMemoFreedByItsOnChangeHandlerIsNotTouchedAfterwards) {
  TLoomMemo* m = MakeMemo();
  struct Freer : TObject {
    void Change(TObject* Sender) { static_cast<TLoomMemo*>(Sender)->Free(); }
  };
  Freer* freer = Create<Freer>();
  TRecordingHook* hook = Create<TRecordingHook>(nullptr);
  m->MessageHooks()->Add(static_cast<IpmNotify*>(hook));
  m->OnChange = TNotifyEvent(freer, &Freer::Change);
  // The token is asked after the load because the memo itself may not be; it turns false when the
  // memo is destroyed.
  TLiveToken alive(m);
  // Loading raises OnChange, so the memo is freed while LoadFromStream is still running and has to
  // return without touching its fields.
  Load(m, "text");
  EXPECT_FALSE(alive);
  freer->Free();
  hook->Free();
}

// ---------------------------------------------------------------------------
// Edit commands

TEST_F(MemoTest, EditCommandAnswers) {
  void* p = nullptr;
  // A successful query (0) takes a reference, which the _Release at the end of the test gives
  // back.
  ASSERT_EQ(0, memo->QueryInterface(IpmEditCommands::IID, &p));
  auto* cmds = static_cast<IpmEditCommands*>(p);
  struct Case {
    bool readOnly, displayOnly, text, selection;
    // Cut, copy and delete need a selection. A read-only memo still allows copy and select all, a
    // display-only one allows nothing, and an empty memo can take a paste but has nothing to
    // select.
    bool cut, copy, paste, selectAll, del;
  } cases[] = {
      {false, false, true, true, true, true, true, true, true},
      {false, false, true, false, false, false, true, true, false},
      {false, false, false, false, false, false, true, false, false},
      {true, false, true, true, false, true, false, true, false},
      {false, true, true, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    LoadText(memo, c.text ? "hello" : "");
    memo->SetReadOnly(c.readOnly);
    memo->SetDisplayOnly(c.displayOnly);
    memo->SetSelStart(c.text ? 1 : 0);
    memo->SetSelLength(c.selection ? 3 : 0);
    EXPECT_EQ(c.cut, cmds->CanCut()) << c.readOnly << c.displayOnly << c.text << c.selection;
    EXPECT_EQ(c.copy, cmds->CanCopy()) << c.readOnly << c.displayOnly << c.text << c.selection;
    EXPECT_EQ(c.paste, cmds->CanPaste()) << c.readOnly << c.displayOnly << c.text;
    EXPECT_EQ(c.selectAll, cmds->CanSelectAll()) << c.readOnly << c.displayOnly << c.text;
    EXPECT_EQ(c.del, cmds->CanDelete()) << c.readOnly << c.displayOnly << c.text << c.selection;
  }
  EXPECT_FALSE(cmds->CanUndo());
  EXPECT_FALSE(cmds->CanRedo());
  memo->AddUndoBlock(16);
  EXPECT_TRUE(cmds->CanUndo());
  EXPECT_FALSE(cmds->CanRedo());
  // The one record moves from the undo side to the redo side, so the two answers change places.
  cmds->Undo();
  EXPECT_FALSE(cmds->CanUndo());
  EXPECT_TRUE(cmds->CanRedo());
  cmds->_Release();
}

TEST_F(MemoTest, SelectionRunsFromStartToEndWhicheverSideTheCaretIs) {
  LoadText(memo, "abcdef");
  memo->SetSelStart(4);
  // A negative length selects backwards: from 4 over -3 the selection covers 1 to 4. SelStart
  // stays with the caret at 4, while the start navigator stands at the lower end, 1.
  memo->SetSelLength(-3);
  EXPECT_EQ(4, memo->SelStart());
  EXPECT_EQ(-3, memo->SelLength());
  EXPECT_EQ(1, memo->SelStartNavigator()->Pos());
  EXPECT_EQ(4, memo->SelEndNavigator()->Pos());
  EXPECT_EQ(memo->SelEndNavigator(), memo->Caret());
  memo->SetSelLength(10);  // the anchor stops at the end of the text
  // The caret is at 4 and the text ends at 6, so 2 is all that is left of the 10 asked for.
  EXPECT_EQ(2, memo->SelLength());
  memo->ClearSelection();
  // The selection from 4 to 6 is "ef", and that is what has been deleted.
  EXPECT_EQ("abcd", ParText(Pars()->Par(0)));
  EXPECT_EQ(0, memo->SelLength());
  EXPECT_TRUE(memo->Modified());
}

// ---------------------------------------------------------------------------
// Collapse handler

TEST_F(MemoTest, CollapseHandlerAttachAndDetachCalls) {
  TRecordingCollapse* a = Create<TRecordingCollapse>(nullptr);
  TRecordingCollapse* b = Create<TRecordingCollapse>(nullptr);
  using Calls = std::vector<std::pair<TLoomMemo*, bool>>;
  memo->SetCollapseHandler(a);
  EXPECT_EQ((Calls{{memo, true}}), a->calls);
  memo->SetCollapseHandler(b);
  // Replacing a handler first has to release the old one: a gets its detach call, and b, which is
  // new, gets just an attach.
  EXPECT_EQ((Calls{{memo, true}, {memo, false}}), a->calls);
  EXPECT_EQ((Calls{{memo, true}}), b->calls);
  memo->SetCollapseHandler(nullptr);
  EXPECT_EQ((Calls{{memo, true}, {memo, false}}), b->calls);
  EXPECT_EQ(nullptr, memo->CollapseHandler());
  // A handler freed while attached: the property clears, nothing is called.
  memo->SetCollapseHandler(a);
  a->calls.clear();
  a->Free();
  // The memo drops its pointer when the handler is destroyed. Otherwise setting b below would send
  // a detach call to an object that is gone.
  EXPECT_EQ(nullptr, memo->CollapseHandler());
  memo->SetCollapseHandler(b);
  EXPECT_EQ((Calls{{memo, true}, {memo, false}, {memo, true}}), b->calls);
  memo->SetCollapseHandler(nullptr);
  b->Free();
}

// ---------------------------------------------------------------------------
// Loading, messages and the unit

TEST_F(MemoTest, LoadedClearsTheUndoHistoryAndAppliesTheKeywordsAgain) {
  LoadText(memo, "alpha beta");
  memo->AddUndoBlock(8);
  // The flags are set by hand, as if the keywords had been applied already, so that a later
  // clearing can be seen.
  Pars()->Par(0)->Flags |= pfKeywords | pfParsed;
  memo->Loaded();
  EXPECT_EQ(0, memo->UndoCount());
  EXPECT_NE(0, Pars()->Par(0)->Flags & pfKeywords) << "no keywords: nothing applied again";
  memo->Keywords()->Add("beta");
  memo->Loaded();
  // Now that there is a keyword, the parsed and formatted marks go as well, so the paragraph is
  // parsed and laid out again.
  EXPECT_EQ(0, Pars()->Par(0)->Flags & (pfKeywords | pfParsed | pfFormatted));
  EXPECT_EQ(-1, Pars()->ParsedTo);
}

TEST_F(MemoTest, UndoMessageUndoes) {
  memo->AddUndoBlock(8);
  memo->AddUndoBlock(8);
  // One message undoes one record, which takes the index from 2 to 1.
  memo->Perform(WM_UNDO);
  EXPECT_EQ(1, memo->UndoIndex());
}

TEST_F(MemoWindowTest, AFontChangeReachesTheEventHooks) {
  TLoomMemo* m = MakeMemo();
  TRecordingHook* hook = Create<TRecordingHook>(nullptr);
  m->EventHooks()->Add(static_cast<IpmNotify*>(hook));
  // A negative height asks Windows for characters of that many pixels without the internal
  // leading, so lines for 30-pixel characters have to come out well above the 20 checked below.
  m->Font()->SetHeight(-30);
  Application->ProcessMessages();
  bool metrics = false;
  // The change may bring other notifications as well, so the calls are searched for the code and
  // not compared as a whole.
  for (const auto& c : hook->calls) metrics |= c.code == lmnFontChange;
  EXPECT_TRUE(metrics);
  EXPECT_GT(m->Metrics().LineHeight, 20);
  m->EventHooks()->Clear();
  hook->Free();
}

TEST_F(MemoWindowTest, ChangeTellsTheEventHooksAndTheMessageHooks) {
  TLoomMemo* m = MakeMemo();
  TRecordingHook* events = Create<TRecordingHook>(nullptr);
  TRecordingHook* messages = Create<TRecordingHook>(nullptr);
  m->EventHooks()->Add(static_cast<IpmNotify*>(events));
  m->MessageHooks()->Add(static_cast<IpmNotify*>(messages));
  m->Change();
  ASSERT_EQ(1u, events->calls.size());
  EXPECT_EQ(lmnChange, events->calls[0].code);
  // Change also sends the memo a CM_TEXTCHANGED message, and the message hooks see it twice,
  // before and after; the event hooks get the one direct call.
  ASSERT_EQ(2u, messages->calls.size());
  EXPECT_EQ(static_cast<UINT>(CM_TEXTCHANGED), messages->calls[0].msg);
  m->EventHooks()->Clear();
  m->MessageHooks()->Clear();
  events->Free();
  messages->Free();
}

TEST_F(MemoWindowTest, CutAndPasteGoThroughTheClipboard) {
  TLoomMemo* m = MakeMemo();
  Load(m, "one two three");
  m->SetSelStart(4);
  m->SetSelLength(4);
  m->CutToClipboard();
  // The selection from 4 to 8 is "two " with its blank. What stays is 9 characters long, so the
  // paste at 9 goes to the end.
  EXPECT_EQ("one three", m->GetText());
  m->SetSelStart(9);
  m->PasteFromClipboard();
  EXPECT_EQ("one threetwo ", m->GetText());
  // The caret ends up behind the pasted text, at 9 + 4.
  EXPECT_EQ(13, m->SelStart());
  m->SetReadOnly(true);
  m->SetSelStart(0);
  m->SetSelLength(3);
  m->CutToClipboard();
  m->PasteFromClipboard();
  EXPECT_EQ("one threetwo ", m->GetText());
}

TEST(LoomMemoUnit, ShutDownFreesTheDeferredDestroyList) {
  FinalizeLoomMemo();
  EXPECT_EQ(nullptr, TLoomMemo::DeferredDestroyList());
  // A memo created after the shutdown makes the list again, so memo tests that run later in the
  // same process still find one.
  TLoomMemo* m = Create<TLoomMemo>(nullptr);
  EXPECT_NE(nullptr, TLoomMemo::DeferredDestroyList());
  m->Free();
}

TEST_F(MemoWindowTest, AFocusMessageRaisesOnEnterOnce) {
  // OnEnter and OnExit come from the form's focus moves that the window's
  // focus messages start; the memo itself only takes or drops its caret.
  TLoomMemo* m = MakeMemo();
  int enters = 0, exits = 0;
  struct Counter : TObject {
    int* enters;
    int* exits;
    void Enter(TObject*) { ++*enters; }
    void Exit(TObject*) { ++*exits; }
  };
  Counter* counter = Create<Counter>();
  counter->enters = &enters;
  counter->exits = &exits;
  m->OnEnter = TNotifyEvent(counter, &Counter::Enter);
  m->OnExit = TNotifyEvent(counter, &Counter::Exit);
  // Sending the message reaches the window procedure directly, so the test does not depend on
  // which window really has the focus.
  SendMessageA(m->Handle(), WM_SETFOCUS, 0, 0);
  EXPECT_EQ(1, enters);
  EXPECT_EQ(0, exits);
  // The form raises OnExit when the focus moves to another of its controls,
  // not when the window merely loses it.
  SendMessageA(m->Handle(), WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(1, enters);
  EXPECT_EQ(0, exits);
  m->OnEnter = TNotifyEvent();
  m->OnExit = TNotifyEvent();
  counter->Free();
}

TEST_F(MemoWindowTest, TextSurvivesARecreatedWindowAndSelectAllEndsAtTheEnd) {
  TLoomMemo* m = MakeMemo();
  m->SetText("first\r\nsecond");
  EXPECT_EQ(2, m->ParagraphCount());
  m->SetScrollBars(ssBoth);  // a new window
  Application->ProcessMessages();
  EXPECT_EQ("first\r\nsecond", m->GetText());
  // The window itself holds no text; the paragraphs belong to the memo, which is why they outlive
  // the old window.
  EXPECT_EQ(0, GetWindowTextLengthA(m->Handle()));
  m->SelectAll();
  // SelectAll leaves the caret at the end and the anchor at 0, so the length comes out negative.
  EXPECT_EQ(m->TextLength(), m->SelStart());
  EXPECT_EQ(-m->TextLength(), m->SelLength());
  m->Clear();
  EXPECT_EQ(0, m->TextLength());
  // An emptied memo still has one paragraph, an empty one, just like a new memo.
  EXPECT_EQ(1, m->ParagraphCount());
}

TEST_F(MemoWindowTest, BackgroundSlicesLayOutEveryParagraphAndKeepTheLineCounts) {
  TLoomMemo* m = MakeMemo();
  std::string text;
  for (int i = 0; i < 60; ++i) {
    for (int w = 0; w < 12; ++w) text += "word" + std::to_string(w) + " ";
    text += "\r\n";
  }
  Load(m, text);
  ASSERT_TRUE(m->FormatPacer()->Running());
  ASSERT_TRUE(PumpMemoUntil([&] { return m->Paragraphs()->FormatTo < 0; }));
  EXPECT_FALSE(m->FormatPacer()->Running());
  TParagraphsList* L = m->Paragraphs();
  // Runs along as the expected first line: a paragraph has to start where the line counts of those
  // before it add up to. An error in moving the later paragraphs after a slice would show at the
  // first one that is off.
  int line = 0;
  for (int i = 0; i < L->Count(); ++i) {
    const ParagraphRec* p = L->Par(i);
    EXPECT_NE(0, p->Flags & pfFormatted) << i;
    EXPECT_EQ(line, p->FirstLine) << i;
    line += p->LineCountOf();
  }
  EXPECT_EQ(line, L->DisplayLineCount);
  EXPECT_EQ(line, L->LineCount);
  // The last paragraph is empty, so Count() - 1 is the 60 filled ones. More than 120 lines means
  // that they take over two lines each on average, so wrapping really took place and the counts
  // were put to the test.
  EXPECT_GT(line, 2 * (L->Count() - 1)) << "the paragraphs wrap in 200 pixels";
}
