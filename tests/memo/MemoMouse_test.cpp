// The memo's mouse: mouse messages sent to memos with a window. Dragging the
// selection to move or copy it, clicks, double clicks, margin clicks and
// column blocks, the cursors, the wheel, the autoscroll loop, context clicks
// and the built-in menu.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Clipbrd.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "Menus.h"

namespace {

// Its methods are bound to the memo's events in the tests. SelMove merely counts calls, while
// Context stores its arguments as one row {Context, Start, Stop}, so a test can compare a whole
// report with a single vector.
class TMouseLog : public TObject {
  KL_CLASS(TMouseLog, TObject)
 public:
  void SelMove(TObject*) { ++selMoves; }
  void Context(TObject*, int Context, int Start, int Stop) {
    contexts.push_back({Context, Start, Stop});
  }
  int selMoves = 0;
  std::vector<std::vector<int>> contexts;
};

// What the menu hook saw of a popup menu; it closes the menu with Escape.
struct TMenuWatch {
  int shown = 0;
  std::vector<std::string> captions;
};
// A hook procedure takes no user pointer, so the running test hands over its watch here. It points
// at a local of that test and is set back to null before the local goes out of scope.
TMenuWatch* gMenuWatch = nullptr;

// Installed as a WH_CALLWNDPROC hook, so it sees sent messages before the window procedure does.
// LParam is cast up front but read only after the HC_ACTION check.
LRESULT CALLBACK MenuWatchHook(int Code, WPARAM WParam, LPARAM LParam) {
  auto* msg = reinterpret_cast<CWPSTRUCT*>(LParam);
  if (Code == HC_ACTION && gMenuWatch) {
    if (msg->message == WM_INITMENUPOPUP) {
      ++gMenuWatch->shown;
      HMENU menu = reinterpret_cast<HMENU>(msg->wParam);
      // Each popup that opens replaces the list, so captions describe the last menu shown while
      // shown counts them.
      gMenuWatch->captions.clear();
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        // Items are read by position because a separator has neither text nor a useful command id.
        // Its empty text is stored as "-".
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        gMenuWatch->captions.push_back(text[0] ? text : "-");
      }
    }
    // An open menu runs its own message loop and would block the test. Windows sends WM_ENTERIDLE
    // to the owner when that loop has nothing left to do, and the Escape posted then closes the
    // menu.
    if (msg->message == WM_ENTERIDLE) PostMessageA(msg->hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
  }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

class MemoMouseTest : public MemoFormTest {
 protected:
  void SetUp() override {
    MemoFormTest::SetUp();
    log = Create<TMouseLog>();
  }
  void TearDown() override {
    // A test that stops in the middle of a drag would leave the drag cursor set on the global
    // Screen, where the next test would find it.
    if (Screen) Screen->SetCursor(crDefault);
    MemoFormTest::TearDown();
    // Freed after the base class has torn down, so that handlers bound to the log still have a
    // live object until then.
    log->Free();
  }
  static LPARAM At(int X, int Y) {
    // The casts through short keep negative coordinates whole: -50 becomes the word 0xFFCE, which
    // reads back as -50 when the receiver sign-extends it.
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(X)),
                      static_cast<WORD>(static_cast<short>(Y)));
  }
  static void Send(TLoomMemo* M, UINT Msg, int X, int Y, WPARAM Keys = 0) {
    // SendMessage returns when the memo has handled the message, so a test may check the state on
    // the next line. A loop the memo runs while handling it also ends before the return.
    SendMessageA(M->Handle(), Msg, Keys, At(X, Y));
  }
  // A move to the point without a button, then a press and a release there.
  static void Click(TLoomMemo* M, int X, int Y, WPARAM Keys = 0) {
    // The move comes first because hovering already sets state that the press relies on, such as
    // the margin anchor and the cursor.
    Send(M, WM_MOUSEMOVE, X, Y, Keys);
    Send(M, WM_LBUTTONDOWN, X, Y, Keys | MK_LBUTTON);
    Send(M, WM_LBUTTONUP, X, Y, Keys);
  }
  // The client point in the middle of the line height at text position Pos,
  // one pixel right of the character's left edge.
  static TPoint PointOf(TLoomMemo* M, int Pos) {
    // A temporary navigator finds the pixel, so the memo's own caret and selection stay where the
    // test put them.
    TLoomNavigator* nav = Create<TLoomNavigator>(M);
    nav->SetPos(Pos);
    // Lines are 16 pixels high, so 8 is the middle. One pixel into the character is still nearest
    // to its left edge, which makes a click there land on Pos and not on Pos + 1.
    TPoint p(nav->PixelX() + 1, nav->PixelY() + 8);
    nav->Free();
    return p;
  }
  static std::string Text(TLoomMemo* M) { return M->GetText(); }

  TMouseLog* log = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Dragging the selection

TEST_F(MemoMouseTest, DraggingTheSelectionMovesOrWithCtrlCopiesItInOneUndoStep) {
  // "abc" at 0 to 3 is dropped at 10, before "k". A move takes three characters out ahead of the
  // drop, so the text lands at 10 - 3 = 7 and ends at 10. A copy removes nothing and lies at 10 to
  // 13.
  struct Case {
    bool ctrl;
    const char* text;
    int start, end;  // the selection afterwards, caret at the end
  } cases[] = {
      {false, "defghijabcklm", 7, 10},
      {true, "abcdefghijabcklm", 10, 13},
  };
  for (const Case& c : cases) {
    TLoomMemo* m = MakeMemo("abcdefghijklm\r\nsecond");
    m->SetSelStart(0);
    m->SetSelLength(3);
    const TPoint from = PointOf(m, 1), to = PointOf(m, 10);
    Send(m, WM_MOUSEMOVE, from.X, from.Y);
    EXPECT_EQ(m->Cursor(), crArrow) << c.ctrl;
    Send(m, WM_LBUTTONDOWN, from.X, from.Y, MK_LBUTTON);
    EXPECT_TRUE(m->DragMoving());
    EXPECT_EQ(Screen->Cursor(), crDrag);
    // Ctrl goes with both the move and the release. MK_LBUTTON is left out of the release, since
    // the flags give the button state after the event.
    const WPARAM ctrl = c.ctrl ? MK_CONTROL : 0;
    Send(m, WM_MOUSEMOVE, to.X, to.Y, MK_LBUTTON | ctrl);
    EXPECT_EQ(m->Caret()->Pos(), 10) << "the caret follows the mouse";
    Send(m, WM_LBUTTONUP, to.X, to.Y, ctrl);
    EXPECT_FALSE(m->DragMoving());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // The copy lies under the mouse: a new drag could start there.
    EXPECT_EQ(m->Cursor(), c.ctrl ? crArrow : crIBeam);
    EXPECT_EQ(Text(m), std::string(c.text) + "\r\nsecond") << c.ctrl;
    EXPECT_EQ(m->SelStart(), c.end) << c.ctrl;
    // SelStart is the caret and SelLength runs from it to the anchor, so with the caret at the end
    // the length is negative: 7 - 10 = -3.
    EXPECT_EQ(m->SelLength(), c.start - c.end) << c.ctrl;
    EXPECT_EQ(m->GetSelText(), "abc") << c.ctrl;
    m->Undo();
    EXPECT_EQ(Text(m), "abcdefghijklm\r\nsecond") << c.ctrl;
    // A move both deletes and inserts. With nothing left to undo after one Undo, the two must have
    // been recorded as a single step.
    EXPECT_FALSE(m->CanUndo()) << c.ctrl;
    m->Free();
  }
}

TEST_F(MemoMouseTest, DroppingOutsideTheControlShowsNoDropAndChangesNothing) {
  TLoomMemo* m = MakeMemo("abcdefghijklm");
  m->SetSelStart(0);
  m->SetSelLength(3);
  const TPoint from = PointOf(m, 1);
  Send(m, WM_MOUSEMOVE, from.X, from.Y);
  Send(m, WM_LBUTTONDOWN, from.X, from.Y, MK_LBUTTON);
  // Only x leaves the client area here, y stays on the text line. That refuses the drop but gives
  // no reason to scroll up or down, hence asdNone below.
  Send(m, WM_MOUSEMOVE, -50, from.Y, MK_LBUTTON);
  EXPECT_EQ(Screen->Cursor(), crNoDrop);
  EXPECT_EQ(m->AutoScrollDirection(), TLoomMemo::asdNone);
  // Back inside the drop is taken again; out again and released there it is not.
  Send(m, WM_MOUSEMOVE, from.X, from.Y, MK_LBUTTON);
  EXPECT_EQ(Screen->Cursor(), crDrag);
  Send(m, WM_MOUSEMOVE, -50, from.Y, MK_LBUTTON);
  // The release comes while the no-drop cursor shows. It has to end the drag like a valid one and
  // restore the cursor, yet leave text, selection and undo history alone.
  Send(m, WM_LBUTTONUP, -50, from.Y);
  EXPECT_EQ(Text(m), "abcdefghijklm");
  EXPECT_EQ(m->GetSelText(), "abc");
  EXPECT_FALSE(m->CanUndo());
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(MemoMouseTest, AClickOnTheSelectionPutsTheCaretThereAndReportsTheMove) {
  TLoomMemo* m = MakeMemo("abcdefghijklm");
  m->OnSelMove = TNotifyEvent(log, &TMouseLog::SelMove);
  // The selection covers 2 to 8, so the click at 5 falls inside it.
  m->SetSelStart(2);
  m->SetSelLength(6);
  const TPoint p = PointOf(m, 5);
  Send(m, WM_MOUSEMOVE, p.X, p.Y);
  Send(m, WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
  // Reset after the press, so that neither the calls that set up the selection nor the press
  // itself count. The single move expected below is the one made by the release.
  log->selMoves = 0;
  Send(m, WM_LBUTTONUP, p.X, p.Y);
  EXPECT_EQ(m->SelStart(), 5);
  EXPECT_EQ(m->SelLength(), 0);
  EXPECT_EQ(log->selMoves, 1);
  EXPECT_EQ(Text(m), "abcdefghijklm");
}

TEST_F(MemoMouseTest, NoDragStartsWhereItMayNot) {
  // Each case forbids the drag for a different reason, but the outcome is the same: the selection
  // is treated like ordinary text.
  struct Case {
    const char* name;
    TLoomMemoOptions options;
    bool readOnly;
  } cases[] = {
      {"drag and drop switched off", TLoomMemoOptions{lmoNoDragnDrop}, false},
      {"read-only", {}, true},
  };
  for (const Case& c : cases) {
    TLoomMemo* m = MakeMemo("abcdefghijklm", c.options);
    m->SetReadOnly(c.readOnly);
    m->SetSelStart(0);
    m->SetSelLength(5);
    const TPoint p = PointOf(m, 2);
    Send(m, WM_MOUSEMOVE, p.X, p.Y);
    // The cursor tells beforehand what a press would do: an arrow over a selection that can be
    // dragged, the I-beam where it cannot.
    EXPECT_EQ(m->Cursor(), crIBeam) << c.name;
    Send(m, WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
    EXPECT_FALSE(m->DragMoving()) << c.name;
    // Where a drag may start, the press leaves the selection alone until the release. Here it acts
    // as a plain click and collapses it at once.
    EXPECT_EQ(m->SelLength(), 0) << c.name << ": the press collapsed the selection";
    Send(m, WM_LBUTTONUP, p.X, p.Y);
    m->Free();
  }
}

// ---------------------------------------------------------------------------
// Clicks

TEST_F(MemoMouseTest, ClicksSelectWordsLinesAndExtendTheSelection) {
  struct Case {
    const char* name;
    bool wordWrap;
    int clickPos;  // -1: the left margin of the line in marginLine
    int marginLine;
    WPARAM keys;
    bool doubleClick;
    int start, end;  // the selection afterwards
  } cases[] = {
      {"a double click selects the word", false, 8, 0, 0, true, 6, 11},
      {"a margin click selects the line with its break", false, -1, 1, 0, false, 15, 27},
      {"the last paragraph's line has no break", false, -1, 2, 0, false, 27, 30},
      {"a wrapped line's first part ends at the wrap", true, -1, 0, 0, false, 0, 33},
      {"its last part takes the break", true, -1, 1, 0, false, 33, 48},
      {"Shift+click extends from the caret", false, 16, 0, MK_SHIFT, false, 3, 16},
  };
  for (const Case& c : cases) {
    // In the short text "bravo" is 6 to 11, the second line starts at 15, and its ten characters
    // plus the break end at 27, where "fox" begins. The long line has 46 characters and wraps
    // after three groups of 11, at 33. Its break brings the end to 48.
    const std::string text = c.wordWrap ? "0123456789 0123456789 0123456789 0123456789 01\r\nnext"
                                        : "alpha bravo c\r\ndelta echo\r\nfox";
    TLoomMemo* m = MakeMemo(text, {}, c.wordWrap);
    // The caret at 3 is the anchor that the Shift+click case extends from, giving 3 to 16. The
    // other clicks replace it.
    m->SetSelStart(3);
    TPoint p;
    if (c.clickPos >= 0) {
      p = PointOf(m, c.clickPos);
    } else {
      p = TPoint(2, c.marginLine * 16 + 8);
      Send(m, WM_MOUSEMOVE, p.X, p.Y);
      EXPECT_EQ(m->MarginAnchor(), c.marginLine) << c.name;
    }
    // Shift is put into the key state as well as into the message flags, as it would be with a
    // real key held down.
    if (c.keys & MK_SHIFT) SetKeys({ssShift});
    Click(m, p.X, p.Y, c.keys);
    if (c.doubleClick) {
      // Windows sends a double click as press, release, double-click message, release. The message
      // takes the place of the second press, so no other WM_LBUTTONDOWN is sent.
      Send(m, WM_LBUTTONDBLCLK, p.X, p.Y, MK_LBUTTON);
      Send(m, WM_LBUTTONUP, p.X, p.Y);
    }
    SetKeys({});
    // The caret may stand at either end, and SelLength is negative when it stands at the last one.
    // Sorting the two ends makes the cases independent of that.
    const int a = m->SelStart(), b = m->SelStart() + m->SelLength();
    EXPECT_EQ(std::min(a, b), c.start) << c.name;
    EXPECT_EQ(std::max(a, b), c.end) << c.name;
    m->Free();
  }
}

TEST_F(MemoMouseTest, DraggingAfterADoubleClickSelectsWholeWords) {
  TLoomMemo* m = MakeMemo("alpha bravo charlie delta");
  // "bravo" is 6 to 11 and "charlie" 12 to 19, so both points lie inside a word. The drag must
  // widen to the word edges and select 6 to 19.
  const TPoint p = PointOf(m, 8), q = PointOf(m, 14);
  Click(m, p.X, p.Y);
  // No release follows before the move, so the button counts as held and the drag goes on from the
  // double click in whole words.
  Send(m, WM_LBUTTONDBLCLK, p.X, p.Y, MK_LBUTTON);
  Send(m, WM_MOUSEMOVE, q.X, q.Y, MK_LBUTTON);
  Send(m, WM_LBUTTONUP, q.X, q.Y);
  EXPECT_EQ(m->GetSelText(), "bravo charlie");
  EXPECT_EQ(m->SelStart(), 19) << "the caret at the word end under the mouse";
}

TEST_F(MemoMouseTest, AltClickStartsAColumnBlockOnlyWithBlockSelectionAndNoWrapping) {
  struct Case {
    TLoomMemoOptions options;
    bool wordWrap;
    bool block;
  } cases[] = {
      {TLoomMemoOptions{lmoBlockSelection}, false, true},
      {{}, false, false},
      {TLoomMemoOptions{lmoBlockSelection}, true, false},
  };
  for (const Case& c : cases) {
    TLoomMemo* m = MakeMemo("abcdef\r\nghijkl\r\nmnopqr", c.options, c.wordWrap);
    // A line takes 8 positions, six letters and the break, so the third starts at 16. The drag
    // runs from row 0, column 1 to row 2, column 4.
    const TPoint p = PointOf(m, 1), q = PointOf(m, 16 + 4);
    // Mouse messages have no flag for Alt, so it can be given through the key state alone. It must
    // be set before the press, which starts the block.
    SetKeys({ssAlt});
    Send(m, WM_MOUSEMOVE, p.X, p.Y);
    Send(m, WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
    Send(m, WM_MOUSEMOVE, q.X, q.Y, MK_LBUTTON);
    EXPECT_EQ(m->ColumnBlock(), c.block) << c.wordWrap;
    if (c.block) {
      EXPECT_EQ(m->BlockAnchorColumn(), 1);
      EXPECT_EQ(m->BlockCaretColumn(), 4);
      // Columns 1 to 4 of the three rows, and a break after the last row too.
      EXPECT_EQ(std::string(m->GetBlockText()), "bcd\r\nhij\r\nnop\r\n");
    }
    Send(m, WM_LBUTTONUP, q.X, q.Y);
    SetKeys({});
    m->Free();
  }
}

TEST_F(MemoMouseTest, TheMarginShowsTheRightArrowThroughSetCursor) {
  TLoomMemo* m = MakeMemo("one\r\ntwo");
  ASSERT_NE(TLoomMemo::RightArrowCursor(), nullptr);
  // WM_SETCURSOR carries the hit-test code in the low word and the mouse message that caused it in
  // the high word.
  const LPARAM client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  const WPARAM wnd = reinterpret_cast<WPARAM>(m->Handle());
  Send(m, WM_MOUSEMOVE, 2, 24);
  EXPECT_EQ(m->MarginAnchor(), 1);
  // A result of 1 says that the cursor has been set, which ends the processing. Otherwise the
  // window's default cursor could replace the arrow.
  EXPECT_EQ(SendMessageA(m->Handle(), WM_SETCURSOR, wnd, client), 1);
  EXPECT_EQ(GetCursor(), TLoomMemo::RightArrowCursor());
  // Over the text the control's own cursor is set again.
  Send(m, WM_MOUSEMOVE, 40, 24);
  EXPECT_EQ(m->MarginAnchor(), -1);
  SendMessageA(m->Handle(), WM_SETCURSOR, wnd, client);
  EXPECT_NE(GetCursor(), TLoomMemo::RightArrowCursor());
  // No line selection: no anchor.
  m->SetOptions(TLoomMemoOptions{lmoNoLineSelection});
  Send(m, WM_MOUSEMOVE, 2, 24);
  EXPECT_EQ(m->MarginAnchor(), -1);
}

// ---------------------------------------------------------------------------
// The wheel and the autoscroll

TEST_F(MemoMouseTest, TheWheelCarriesItsRemainderAndTakesAPageForOnePagePerNotch) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  TLoomMemo* m = MakeMemo(text);
  const int page = m->Metrics().LinesPerPage;
  // A page must be longer than two lines, or the case that scrolls two lines could not be told
  // from the one that scrolls a page.
  ASSERT_GT(page, 2);
  // The delta is the signed high word of the WPARAM, 120 to a notch, and negative values scroll
  // down.
  auto wheel = [&](int Delta) { m->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, Delta), 0); };

  // One line per notch. The first -60 is half a notch and scrolls nothing, but it is kept: the
  // second completes -120 and moves one line of 16 pixels.
  m->SetMouseWheelFactor(1);
  wheel(-60);
  EXPECT_EQ(m->Metrics().VertOffset, 0);
  wheel(-60);
  EXPECT_EQ(m->Metrics().VertOffset, 16);
  wheel(120);
  EXPECT_EQ(m->Metrics().VertOffset, 0);

  // The wheel setting belongs to the whole user session, so it is read here and written back at
  // the end. The checks between are EXPECTs, because an ASSERT would return before the setting is
  // restored. 3 stands in if the read fails.
  UINT saved = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &saved, 0);
  struct Case {
    UINT system;
    int lines;  // scrolled by one notch
  } cases[] = {{WHEEL_PAGESCROLL, page}, {2, 2}, {1000, page}, {0, 1}};
  // A factor of -1 makes the memo take the number of lines from the system setting.
  m->SetMouseWheelFactor(-1);
  for (const Case& c : cases) {
    SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, c.system, nullptr, 0);
    m->SetTopLine(0);
    wheel(-120);
    EXPECT_EQ(m->Metrics().VertOffset, c.lines * 16) << c.system;
  }
  SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, saved, nullptr, 0);
}

TEST_F(MemoMouseTest, TheAutoscrollDelayFallsWithTheSpeedLevel) {
  // Indexed by the speed level. Slot 0 is a filler that the loop skips, and levels 8 and 9 do not
  // pause at all.
  const int delays[] = {0, 400, 300, 200, 130, 78, 48, 30, 0, 0};
  for (int level = 1; level < 10; ++level)
    EXPECT_EQ(TLoomMemo::AutoScrollDelay(level), delays[level]) << level;
}

TEST_F(MemoMouseTest, HoldingTheButtonBelowScrollsAtTheSpeedOfTheDistance) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  TLoomMemo* m = MakeMemo(text);
  const int h = m->ClientHeight();
  // The pause the loop makes after each line it scrolls, read as it scrolls it.
  TRecordingHook* hook = Create<TRecordingHook>(m);
  m->MessageHooks()->Add(static_cast<IpmNotify*>(hook));
  std::vector<int> pauses;
  std::vector<DWORD> ticks;
  std::function<void()> onScroll;
  hook->onNotify = [&](TLoomMemo* M, int32_t Code) {
    // The loop scrolls by WM_VSCROLL, so one such message, seen before the memo handles it, stands
    // for one line scrolled.
    if (Code != lmnBeforeMessage || M->CurrentMessage().Msg != WM_VSCROLL) return;
    pauses.push_back(TLoomMemo::AutoScrollDelay(M->AutoScrollSpeed()));
    ticks.push_back(GetTickCount());
    if (onScroll) onScroll();
  };
  // Far below: no pause between lines, until the last line shows and the
  // mouse is no longer below the text.
  Send(m, WM_MOUSEMOVE, 20, 20);
  Send(m, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  const int anchor = m->SelStart();
  // The autoscroll loop runs inside this send, which returns after the loop has ended. The checks
  // below therefore see the final state.
  Send(m, WM_MOUSEMOVE, 20, h + 30, MK_LBUTTON);
  const int lines = m->Metrics().VertOffset / 16;
  EXPECT_GT(lines, 20);
  // The pause after a line: none before the next one (the loop may slow
  // down after the last).
  EXPECT_GE(pauses.size(), 20u);
  // The size check above does not stop the test, and end() - 1 on an empty vector would be
  // undefined.
  if (!pauses.empty()) {
    EXPECT_EQ(std::vector<int>(pauses.begin(), pauses.end() - 1),
              std::vector<int>(pauses.size() - 1, 0));
  }
  EXPECT_EQ(m->AutoScrollDirection(), TLoomMemo::asdNone);
  // The caret went down with the text while the anchor stayed at the press, so the length is
  // negative and the sum gives the anchor.
  EXPECT_EQ(m->SelStart() + m->SelLength(), anchor) << "the selection followed";
  EXPECT_GT(m->SelStart(), anchor + 20 * 8);
  Send(m, WM_LBUTTONUP, 20, h + 30);

  // Just below: one line at once, the next 400 ms later; the release (made
  // as the second line scrolls) ends the loop.
  m->SetTopLine(0);
  m->SetSelStart(0);
  Send(m, WM_MOUSEMOVE, 20, 20);
  Send(m, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  pauses.clear();
  ticks.clear();
  onScroll = [&] {
    // Posted and not sent: the loop has to find the release in the message queue, as it would a
    // real one. The test cannot act itself while the send below is still running.
    if (pauses.size() == 2) PostMessageA(m->Handle(), WM_LBUTTONUP, 0, At(20, 20));
  };
  const DWORD start = GetTickCount();
  // Four pixels below the client area gives the slowest level, with its pause of 400 ms. The 30
  // pixels used earlier gave no pause.
  Send(m, WM_MOUSEMOVE, 20, h + 4, MK_LBUTTON);
  EXPECT_EQ(pauses, (std::vector<int>{400, 400}));
  EXPECT_EQ(ticks.size(), 2u);
  if (ticks.size() == 2) {
    // Timed from before the move, so the time spent on the first line cannot make the wait look
    // too short. The unsigned difference also holds when the tick count wraps.
    EXPECT_GE(ticks[1] - start, 400u) << "the second line waited for its time";
  }
  EXPECT_EQ(m->AutoScrollDirection(), TLoomMemo::asdNone);
  // The callback refers to locals of this test, while the memo and its hook live on until the
  // teardown. It must be cleared before those locals go.
  hook->onNotify = nullptr;
}

// ---------------------------------------------------------------------------
// Context clicks and the built-in menu

TEST_F(MemoMouseTest, AClickOnAContextWordReportsItAndOpensNoMenu) {
  struct Case {
    UINT down, up;
    int32_t code;
  } cases[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, lmnContextLeft},
               {WM_RBUTTONDOWN, WM_RBUTTONUP, lmnContextRight}};
  for (const Case& c : cases) {
    TLoomMemo* m = MakeMemo("see the link here");
    m->Keywords()->AddKeyword("link", koWholeWord, clNone, clBlue, crHandPoint, 7, 0);
    // The text was loaded before the keyword existed, so the keywords have to be matched against
    // it again.
    m->ReApplyKeywords();
    m->OnContext = TContextEvent(log, &TMouseLog::Context);
    TRecordingHook* hook = Create<TRecordingHook>(m);
    m->EventHooks()->Add(static_cast<IpmNotify*>(hook));
    m->Invalidate();
    m->Update();
    // "link" takes positions 8 to 12, so 9 is inside it. The report below is the keyword's context
    // number 7 with those two bounds.
    const TPoint p = PointOf(m, 9);
    Send(m, WM_MOUSEMOVE, p.X, p.Y);
    EXPECT_EQ(m->Cursor(), crHandPoint) << "the context word's cursor";
    TMenuWatch watch;
    gMenuWatch = &watch;
    // Limited to the current thread, which is why no module handle is needed. The watch is set
    // first, so the hook has somewhere to write from its first call.
    HHOOK h = SetWindowsHookExA(WH_CALLWNDPROC, MenuWatchHook, nullptr, GetCurrentThreadId());
    log->contexts.clear();
    Send(m, c.down, p.X, p.Y, c.down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
    Send(m, c.up, p.X, p.Y);
    UnhookWindowsHookEx(h);
    gMenuWatch = nullptr;
    EXPECT_EQ(watch.shown, 0);
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(log->contexts.size(), 1u) << c.code;
    EXPECT_EQ(log->contexts[0], (std::vector<int>{7, 8, 12}));
    EXPECT_EQ(m->LastContext(), 7);
    bool told = false;
    // Other notifications may be recorded around the click, so it is enough that one of them
    // carries the code.
    for (const auto& call : hook->calls) told |= call.code == c.code;
    EXPECT_TRUE(told) << c.code;
    // Off the word the normal cursor comes back.
    const TPoint q = PointOf(m, 1);
    Send(m, WM_MOUSEMOVE, q.X, q.Y);
    EXPECT_EQ(m->Cursor(), crIBeam);
    m->Free();
  }
}

TEST_F(MemoMouseTest, ARightClickElsewhereOpensTheBuiltInMenu) {
  struct Case {
    const char* name;
    bool ownMenu;
    TLoomMemoOptions options;
    bool builtIn;
  } cases[] = {
      {"no menu of its own", false, {}, true},
      {"a menu of its own", true, {}, false},
      {"the built-in menu switched off", false, TLoomMemoOptions{lmoNoDefaultPopup}, false},
  };
  for (const Case& c : cases) {
    TLoomMemo* m = MakeMemo("plain words", c.options);
    TPopupMenu* own = nullptr;
    if (c.ownMenu) {
      // The menu belongs to the memo and the item to the menu, so freeing the memo at the end of
      // the pass releases both.
      own = Create<TPopupMenu>(m);
      TMenuItem* item = Create<TMenuItem>(own);
      item->SetCaption("Own");
      own->Items()->Add(item);
      m->SetPopupMenu(own);
    }
    TMenuWatch watch;
    gMenuWatch = &watch;
    HHOOK h = SetWindowsHookExA(WH_CALLWNDPROC, MenuWatchHook, nullptr, GetCurrentThreadId());
    Send(m, WM_RBUTTONDOWN, 30, 8, MK_RBUTTON);
    // An open menu holds up the send until the hook's Escape has closed it, so the watch is
    // complete when the hook is removed below.
    Send(m, WM_RBUTTONUP, 30, 8);
    UnhookWindowsHookEx(h);
    gMenuWatch = nullptr;
    // The built-in menu is created when it is first needed, so the pointer stays null if another
    // menu or the option takes its place.
    EXPECT_EQ(m->DefaultPopup() != nullptr, c.builtIn) << c.name;
    if (c.builtIn) {
      EXPECT_EQ(watch.shown, 1) << c.name;
      EXPECT_EQ(watch.captions, (std::vector<std::string>{"&Undo", "&Redo", "-", "Cu&t", "&Copy",
                                                          "&Paste", "-", "&Select all"}));
    } else if (c.ownMenu) {
      EXPECT_EQ(watch.captions, std::vector<std::string>{"Own"}) << c.name;
    } else {
      EXPECT_EQ(watch.shown, 0) << c.name;
    }
    m->Free();
  }
}

TEST_F(MemoMouseTest, TheBuiltInMenuEnablesByTheEditStateAndRunsTheCommands) {
  TLoomMemo* m = MakeMemo("alpha beta");
  m->CreateDefaultPopup();
  TPopupMenu* menu = m->DefaultPopup();
  TMenuItem* items = menu->Items();
  auto enabled = [&] {
    // Refreshes the enabled states as showing the menu would, but without opening it.
    m->DefaultPopupEvent(menu);
    std::string out;
    // The separators at 2 and 6 are left out, and so is "Select all" at 7. The string thus has one
    // digit each for Undo, Redo, Cut, Copy and Paste.
    for (int i : {0, 1, 3, 4, 5}) out += items->Items(i)->Enabled() ? '1' : '0';
    return out;
  };
  // Text on the clipboard is what makes Paste available, so a 0 in the last place comes from the
  // memo being read-only.
  Clipboard()->SetAsText("pasted");
  struct Case {
    const char* name;
    void (*setup)(TLoomMemo*);
    const char* enabled;  // Undo, Redo, Cut, Copy, Paste
  } cases[] = {
      {"nothing done, nothing selected", [](TLoomMemo*) {}, "00001"},
      {"a selection", [](TLoomMemo* M) { M->SelectAll(); }, "00111"},
      {"read-only with a selection",
       [](TLoomMemo* M) {
         M->SelectAll();
         M->SetReadOnly(true);
       },
       "00010"},
      {"after an edit", [](TLoomMemo* M) { M->SetSelText("x"); }, "10001"},
      {"after an undo",
       [](TLoomMemo* M) {
         M->SetSelText("x");
         M->Undo();
       },
       "01001"},
  };
  for (const Case& c : cases) {
    // The cases share one memo. Read-only is lifted first because an earlier case may have set it,
    // and the undo history is cleared after SetText so that it starts empty.
    m->SetReadOnly(false);
    m->SetText("alpha beta");
    m->ClearUndo();
    m->SetSelStart(0);
    c.setup(m);
    EXPECT_EQ(enabled(), c.enabled) << c.name;
  }
  m->SetReadOnly(false);
  m->SetSelStart(0);
  // As the menu does: enabled on showing, then the item chosen.
  auto choose = [&](int Index) {
    // The items keep the states of the last refresh, and the step before may have changed what is
    // possible. After the cut, for example, Undo must become available.
    enabled();
    items->Items(Index)->Click();
  };
  choose(7);
  EXPECT_EQ(m->GetSelText(), "alpha beta");
  choose(4);
  EXPECT_EQ(std::string(Clipboard()->AsText()), "alpha beta");
  choose(3);
  EXPECT_EQ(Text(m), "");
  choose(5);
  // Pasting twice shows that Undo takes back one paste at a time: choosing 0 leaves one "alpha
  // beta", and choosing 1 brings the second back.
  choose(5);
  EXPECT_EQ(Text(m), "alpha betaalpha beta");
  choose(0);
  EXPECT_EQ(Text(m), "alpha beta");
  choose(1);
  EXPECT_EQ(Text(m), "alpha betaalpha beta");
  // The clipboard is shared with other tests and programs, so the text is not left on it.
  Clipboard()->Clear();
}
