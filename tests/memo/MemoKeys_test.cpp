// The memo's clipboard commands with the column-block marker, column and
// persistent blocks, the format toggles, and the keyboard: keys sent as
// key-down and character messages to memos with a window.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Clipbrd.h"
#include "Forms.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"

namespace {

// One key-down with its modifiers; a table row holds a list of these so that it can send several
// keys in turn.
struct KeyStroke {
  WORD vk;
  TShiftState shift;
};

// A TNotifyEvent is bound here to an object and one of its methods, so the counter is a TObject
// that the test creates and frees by itself.
class TStyleCount : public TObject {
  KL_CLASS(TStyleCount, TObject)
 public:
  void StyleChange(TObject*) { ++count; }
  int count = 0;
};

class MemoKeysTest : public MemoFormTest {
 protected:
  // The base teardown runs first, then the clipboard is emptied, because the clipboard is shared
  // by the whole desktop and a text or marker left there would reach the next test's pastes.
  void TearDown() override {
    MemoFormTest::TearDown();
    EmptyTheClipboard();
  }
  // OpenClipboard fails while another window holds the clipboard; the content is then left as it
  // is, and CloseClipboard is not called because nothing was opened.
  static void EmptyTheClipboard() {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  // A key-down message as the keyboard gives it (Alt makes it a system key).
  static void Press(TLoomMemo* M, WORD Vk, TShiftState Shift = {}) {
    // WM_KEYDOWN carries the virtual key but not the modifiers, so they are set as key state
    // before the message and cleared after it. A state left set would turn later plain keys into
    // shifted ones.
    SetKeys(Shift);
    const bool alt = Shift.Contains(ssAlt);
    // The low word of the last parameter is a repeat count of 1, and bit 29 says that Alt is down.
    // The message goes straight to the window, so no character message follows; tests that need
    // one send it themselves.
    SendMessageA(M->Handle(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, Vk, alt ? 0x20000001 : 1);
    SetKeys({});
  }
  // Sends character messages without a key-down before them. The cast to BYTE keeps a char above
  // 127 from being sign-extended into a huge character code.
  static void Type(TLoomMemo* M, const std::string& Chars) {
    for (char c : Chars) SendMessageA(M->Handle(), WM_CHAR, static_cast<BYTE>(c), 1);
  }
  // Gives an empty string both when the clipboard cannot be opened and when it holds no text. The
  // text is copied before the unlock, and the handle is not freed because it belongs to the
  // clipboard.
  static std::string ClipboardText() {
    std::string out;
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      out = static_cast<const char*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  // The marker's bytes, or "none" when the format is not there.
  static std::string Marker() {
    // This query works without opening the clipboard, so the early return has nothing to close.
    if (!IsClipboardFormatAvailable(TLoomMemo::BlockClipboardFormat())) return "none";
    std::string out;
    OpenClipboard(nullptr);
    if (HANDLE h = GetClipboardData(TLoomMemo::BlockClipboardFormat())) {
      const SIZE_T n = GlobalSize(h);
      // A block of size zero has no memory to lock, so it reads as an empty string, which stays
      // distinct from "none".
      if (n) {
        out.assign(static_cast<const char*>(GlobalLock(h)), n);
        GlobalUnlock(h);
      }
    }
    CloseClipboard();
    return out;
  }
  static std::string Text(TLoomMemo* M) { return M->GetText(); }
};

const TShiftState kNone{};
const TShiftState kShift{ssShift};
const TShiftState kCtrl{ssCtrl};
const TShiftState kShiftAlt{ssShift, ssAlt};

}  // namespace

// ---------------------------------------------------------------------------
// Clipboard and column blocks

TEST_F(MemoKeysTest, AColumnBlockGoesToTheClipboardWithItsMarkerAndPastesAsAColumn) {
  TLoomMemo* a = MakeMemo("abcdef\r\nghijkl\r\nmnopqr", TLoomMemoOptions{lmoBlockSelection});
  a->SetBlockSelection(1, 0, 2, 3);
  ASSERT_TRUE(a->ColumnBlock());
  EXPECT_EQ(2 * 8 + 3, a->SelStart());
  EXPECT_EQ("bc\r\nhi\r\nno\r\n", std::string(a->GetBlockText()));
  a->CopyToClipboard();
  EXPECT_EQ("bc\r\nhi\r\nno\r\n", ClipboardText());
  EXPECT_EQ(std::string(1, '\x02'), Marker());

  // At column 4 of the first line: short lines are padded, a missing one appended.
  TLoomMemo* b = MakeMemo("0123456\r\nab", TLoomMemoOptions{lmoBlockSelection});
  b->SetSelStart(4);
  b->PasteFromClipboard();
  // "bc" goes in at column 4, "ab" gets two spaces before "hi", and the new third line gets four
  // before "no". The break that ends the copied block adds no further line.
  EXPECT_EQ("0123bc456\r\nab  hi\r\n    no", Text(b));

  // Without the option the same clipboard is ordinary text.
  TLoomMemo* c = MakeMemo("0123456\r\nab");
  c->SetSelStart(4);
  c->PasteFromClipboard();
  // The same clipboard text now goes in whole at offset 4, so its breaks split the line and "456"
  // ends up on a line of its own.
  EXPECT_EQ("0123bc\r\nhi\r\nno\r\n456\r\nab", Text(c));

  // A stream copy puts no marker.
  c->SetSelStart(0);
  c->SetSelLength(3);
  c->CopyToClipboard();
  // The marker from the block copy above is gone too, so a stream copy replaces the whole
  // clipboard content and not just the text.
  EXPECT_EQ("none", Marker());
}

// (Wine's clipboard hands an empty block back with a byte in it, so the
// marker's reading is shown on the blocks themselves.)
TEST_F(MemoKeysTest, MarkerDataOfSizeZeroAlsoMarksAColumn) {
  // A block marks a column when it is empty or when its first byte is 2. The row of size 4 sets
  // just the first byte, so the bytes after it do not count.
  const struct {
    int size;
    char value;
    bool column;
  } cases[] = {{0, 0, true}, {1, 2, true}, {1, 1, false}, {4, 2, true}, {1, 0, false}};
  for (const auto& c : cases) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(c.size));
    // An empty block has no byte to write to, so the value is stored only when there is room for
    // it.
    if (c.size) {
      *static_cast<char*>(GlobalLock(h)) = c.value;
      GlobalUnlock(h);
    }
    EXPECT_EQ(c.column, TLoomMemo::MarksColumnBlock(h)) << c.size << " " << int(c.value);
    // This block never goes to the clipboard, so the test still owns it and frees it. The blocks
    // passed to SetClipboardData below become the system's and must not be freed here.
    GlobalFree(h);
  }
  // A marker of another value pastes as ordinary text.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Six characters and the terminating zero, which CF_TEXT needs to mark the end of the text.
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 7);
  memcpy(GlobalLock(text), "x\r\ny\r\n", 7);
  GlobalUnlock(text);
  SetClipboardData(CF_TEXT, text);
  HGLOBAL mark = GlobalAlloc(GMEM_MOVEABLE, 1);
  *static_cast<char*>(GlobalLock(mark)) = 1;
  GlobalUnlock(mark);
  SetClipboardData(TLoomMemo::BlockClipboardFormat(), mark);
  CloseClipboard();
  // The option is on, so the marker's value alone decides that this is no column paste.
  TLoomMemo* m = MakeMemo("abc\r\nd", TLoomMemoOptions{lmoBlockSelection});
  m->SetSelStart(2);
  m->PasteFromClipboard();
  // The stream paste splits the first line after "ab". A column paste would have put "x" before
  // "c" and "y" on the line of "d".
  EXPECT_EQ("abx\r\ny\r\nc\r\nd", Text(m));
}

TEST_F(MemoKeysTest, ClipboardMessagesAndPlainCopies) {
  // The literals are split because a hex escape takes in every hex digit that follows: "\x02b"
  // would be the single character 0x2b, a plus sign, and not the code 2 followed by "b".
  TLoomMemo* m = MakeMemo(
      "a\x02"
      "bold\x02"
      "b",
      TLoomMemoOptions{lmoPlainClipboard}, false, true);
  m->SelectAll();
  SendMessageA(m->Handle(), WM_COPY, 0, 0);
  // With lmoPlainClipboard the copy leaves the format codes out; once the options are cleared, the
  // same selection is copied with them.
  EXPECT_EQ("aboldb", ClipboardText());
  m->SetOptions({});
  SendMessageA(m->Handle(), WM_COPY, 0, 0);
  EXPECT_EQ(
      "a\x02"
      "bold\x02"
      "b",
      ClipboardText());
  SendMessageA(m->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ("", Text(m));
  SendMessageA(m->Handle(), WM_PASTE, 0, 0);
  // The first paste leaves the caret behind the pasted text, so the second one is appended to it.
  SendMessageA(m->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(
      "a\x02"
      "bold\x02"
      "ba\x02"
      "bold\x02"
      "b",
      Text(m));
  // Each paste is an undo step of its own.
  m->Undo();
  // One Undo takes back one paste although the two were adjacent and followed each other directly.
  EXPECT_EQ(
      "a\x02"
      "bold\x02"
      "b",
      Text(m));
}

TEST_F(MemoKeysTest, BlockSelectionAndBlockText) {
  // The third argument turns word wrap on. A wrapped memo takes no column block even with the
  // option set, and the call leaves nothing selected.
  TLoomMemo* wrapped = MakeMemo("abc\r\ndef", TLoomMemoOptions{lmoBlockSelection}, true);
  wrapped->SetBlockSelection(0, 0, 1, 2);
  EXPECT_FALSE(wrapped->ColumnBlock());
  EXPECT_EQ(0, wrapped->SelLength());

  TLoomMemo* m = MakeMemo("abcdef\r\nx\r\nabcdef", TLoomMemoOptions{lmoBlockSelection});
  m->SetBlockSelection(2, 0, 2, 4);
  // A line that ends before the block's left column gives an empty line, and each line, the last
  // one included, ends with a break.
  EXPECT_EQ("cd\r\n\r\ncd\r\n", std::string(m->GetBlockText()));
  // Beyond a line's end the caret stands in virtual spaces; lines are clamped.
  m->SetBlockSelection(1, -3, 1, 5);
  EXPECT_EQ(4, m->VirtualSpaces());
  EXPECT_EQ(8 + 1, m->SelStart());
  EXPECT_EQ("bcde\r\n\r\n", std::string(m->GetBlockText()));
  // Any new selection ends the block.
  m->SetSelLength(0);
  EXPECT_FALSE(m->ColumnBlock());
  EXPECT_EQ("", std::string(m->GetBlockText()));
}

TEST_F(MemoKeysTest, ToggleBoldWrapsTheCaretOrTheSelection) {
  // The fourth argument turns static formatting on, which ToggleBold needs.
  TLoomMemo* m = MakeMemo("ab", {}, false, true);
  m->SetSelStart(1);
  m->ToggleBold();
  EXPECT_EQ(
      "a\x02\x02"
      "b",
      Text(m));
  // Offset 2 lies between the two codes, so the next typed character falls inside the pair.
  EXPECT_EQ(2, m->SelStart());
  Type(m, "X");
  EXPECT_EQ(
      "a\x02X\x02"
      "b",
      Text(m));
  m->SetSelStart(3);
  EXPECT_NE(0, m->CaretStyle() & 0x01) << "the typed letter is bold";

  // A positive length runs forward from the caret, a negative one means that the anchor lies
  // before it. Both rows select "world" at 6 to 11. The new selection takes in both codes, so 5
  // becomes 7, and a caret at the end moves from 11 to 13.
  struct Case {
    int start, length;     // selection before
    int caret, selLength;  // after
  } cases[] = {{6, 5, 6, 7}, {11, -5, 13, -7}};
  for (const Case& c : cases) {
    TLoomMemo* s = MakeMemo("hello world", {}, false, true);
    s->SetSelStart(c.start);
    s->SetSelLength(c.length);
    s->ToggleBold();
    EXPECT_EQ("hello \x02world\x02", Text(s));
    EXPECT_EQ(c.caret, s->SelStart());
    EXPECT_EQ(c.selLength, s->SelLength());
  }
  // Without static formatting nothing happens.
  TLoomMemo* plain = MakeMemo("ab");
  plain->ToggleBold();
  EXPECT_EQ("ab", Text(plain));
}

TEST_F(MemoKeysTest, HotKeysToggleTheirCodes) {
  const struct {
    WORD key;
    char code;
  } cases[] = {{'B', 2}, {'I', 1}, {'U', 21}, {'H', 3}, {'F', 4}};
  for (const auto& c : cases) {
    TLoomMemo* m = MakeMemo("xyz", {}, false, true);
    m->SetSelStart(1);
    m->SetSelLength(1);
    // Only the key-down is sent, so the toggle must come from the key itself and not from the
    // control character that a keyboard would send after it.
    Press(m, c.key, kCtrl);
    EXPECT_EQ(std::string("x") + c.code + "y" + c.code + "z", Text(m)) << char(c.key);
  }
}

TEST_F(MemoKeysTest, TypingOverASelectionWithBlocksThatStay) {
  // Without persistent blocks the selection is dropped and the text goes in at the caret.
  TLoomMemo* m = MakeMemo("hello world", TLoomMemoOptions{lmoNoOverwriteBlocks});
  m->SetSelStart(5);
  // The caret is at 5 and the anchor at 0, so "hello" is selected with the caret at its end, and
  // "X" goes in there without replacing it.
  m->SetSelLength(-5);
  Type(m, "X");
  EXPECT_EQ("helloX world", Text(m));
  EXPECT_EQ(0, m->SelLength());

  // With them the block stays selected while the caret types elsewhere.
  TLoomMemo* p =
      MakeMemo("hello world", TLoomMemoOptions{lmoNoOverwriteBlocks, lmoPersistentBlocks});
  p->SetSelStart(6);
  p->SetSelLength(5);
  Press(p, VK_HOME);
  // SelStart follows the caret to 0 while SelLength still gives the size of the block at 6 to 11.
  // From here on the caret and the block are apart, so the block's ends are read from the two
  // navigators.
  EXPECT_EQ(0, p->SelStart());
  EXPECT_EQ(5, p->SelLength());
  Type(p, "ab");
  EXPECT_EQ("abhello world", Text(p));
  EXPECT_EQ(2, p->SelStart());
  // Two characters typed before the block move both of its ends by 2, from 6 and 11 to 8 and 13.
  EXPECT_EQ(8, p->SelStartNavigator()->Pos());
  EXPECT_EQ(13, p->SelEndNavigator()->Pos());
  // Typing after the block leaves it where it is.
  Press(p, VK_END);
  // The caret is at 13, exactly where the block ends. An insertion at that offset does not stretch
  // the block.
  Type(p, "!");
  EXPECT_EQ("abhello world!", Text(p));
  EXPECT_EQ(8, p->SelStartNavigator()->Pos());
  EXPECT_EQ(13, p->SelEndNavigator()->Pos());
  // A column block is kept too, shifted with its lines.
  TLoomMemo* c = MakeMemo("abcd\r\nefgh", TLoomMemoOptions{lmoNoOverwriteBlocks,
                                                           lmoPersistentBlocks, lmoBlockSelection});
  c->SetBlockSelection(1, 0, 1, 3);
  c->SetSelStart(0);  // a stream caret: the block goes
  EXPECT_FALSE(c->ColumnBlock());
  // The block has to be set again because SetSelStart ended the first one. The Home key, unlike
  // that call, moves the caret and keeps the block.
  c->SetBlockSelection(1, 0, 1, 3);
  Press(c, VK_HOME);
  EXPECT_TRUE(c->ColumnBlock());
  Type(c, "Z");
  EXPECT_EQ("abcd\r\nZefgh", Text(c));
  EXPECT_TRUE(c->ColumnBlock());
  // The caret's end kept its offset from the shifted text: the block widens.
  EXPECT_EQ("bcd\r\nefg\r\n", std::string(c->GetBlockText()));
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(MemoKeysTest, KeyTable) {
  // Offsets count both characters of a break, so "c" in "ab\r\ncd" is at 4, and a backspace there
  // removes two characters and leaves the caret at 2. In the back indent row the caret goes from
  // column 8 to column 4, the indent of the line above, so offset 15 becomes 11.
  const struct Case {
    const char* name;
    std::string text;
    TLoomMemoOptions options;
    int start, length;  // selection before
    std::vector<KeyStroke> keys;
    std::string after;
    // The state expected after the last key. virtualSpaces counts the columns past the line's end,
    // where the caret offset cannot follow: going down from column 3 to "xy" gives offset 8 and 1
    // virtual space with lmoKeepColumnPos. Without it the column is still remembered, so a second
    // Down reaches column 3 again, offset 13.
    int caret, selLength, virtualSpaces;
  } cases[] = {
      {"backspace at 0", "ab\r\ncd", {}, 0, 0, {{VK_BACK, kNone}}, "ab\r\ncd", 0, 0, 0},
      {"backspace joins", "ab\r\ncd", {}, 4, 0, {{VK_BACK, kNone}}, "abcd", 2, 0, 0},
      {"backspace char", "ab\r\ncd", {}, 5, 0, {{VK_BACK, kNone}}, "ab\r\nd", 4, 0, 0},
      {"back indent",
       "    a\r\n        b",
       TLoomMemoOptions{lmoBackIndent},
       15,
       0,
       {{VK_BACK, kNone}},
       "    a\r\n    b",
       11,
       0,
       0},
      {"backspace keeping the column",
       "abc",
       TLoomMemoOptions{lmoKeepColumnPos},
       3,
       0,
       {{VK_BACK, kNone}},
       "ab",
       2,
       0,
       0},
      {"backspace in virtual spaces",
       "ab",
       TLoomMemoOptions{lmoKeepColumnPos},
       2,
       0,
       {{VK_RIGHT, kNone}, {VK_RIGHT, kNone}, {VK_BACK, kNone}},
       "ab",
       2,
       0,
       1},
      {"ctrl backspace", "one two", {}, 7, 0, {{VK_BACK, kCtrl}}, "one ", 4, 0, 0},
      {"right over break", "ab\r\ncd", {}, 2, 0, {{VK_RIGHT, kNone}}, "ab\r\ncd", 4, 0, 0},
      {"right virtual",
       "ab\r\ncd",
       TLoomMemoOptions{lmoKeepColumnPos},
       2,
       0,
       {{VK_RIGHT, kNone}, {VK_RIGHT, kNone}},
       "ab\r\ncd",
       2,
       0,
       2},
      {"right at end", "ab", {}, 2, 0, {{VK_RIGHT, kNone}}, "ab", 2, 0, 0},
      {"left collapses", "abcdef", {}, 4, -2, {{VK_LEFT, kNone}}, "abcdef", 3, 0, 0},
      {"left over break", "ab\r\ncd", {}, 4, 0, {{VK_LEFT, kNone}}, "ab\r\ncd", 2, 0, 0},
      {"shift left", "abcdef", {}, 4, 0, {{VK_LEFT, kShift}, {VK_LEFT, kShift}}, "abcdef", 2, 2, 0},
      {"shift right back",
       "abcdef",
       {},
       4,
       0,
       {{VK_LEFT, kShift}, {VK_RIGHT, kShift}},
       "abcdef",
       4,
       0,
       0},
      {"ctrl right", "one two", {}, 0, 0, {{VK_RIGHT, kCtrl}}, "one two", 4, 0, 0},
      {"home end", "ab\r\ncdef", {}, 5, 0, {{VK_END, kNone}}, "ab\r\ncdef", 8, 0, 0},
      {"shift home", "ab\r\ncdef", {}, 6, 0, {{VK_HOME, kShift}}, "ab\r\ncdef", 4, 2, 0},
      {"ctrl home", "ab\r\ncdef", {}, 6, 0, {{VK_HOME, kCtrl}}, "ab\r\ncdef", 0, 0, 0},
      {"ctrl end", "ab\r\ncdef", {}, 1, 0, {{VK_END, kCtrl}}, "ab\r\ncdef", 8, 0, 0},
      {"down keeps x",
       "abcd\r\nxy\r\nefgh",
       {},
       3,
       0,
       {{VK_DOWN, kNone}, {VK_DOWN, kNone}},
       "abcd\r\nxy\r\nefgh",
       13,
       0,
       0},
      {"down into virtual",
       "abcd\r\nxy",
       TLoomMemoOptions{lmoKeepColumnPos},
       3,
       0,
       {{VK_DOWN, kNone}},
       "abcd\r\nxy",
       8,
       0,
       1},
      {"up", "abcd\r\nxy", {}, 7, 0, {{VK_UP, kNone}}, "abcd\r\nxy", 1, 0, 0},
      {"delete char", "abc", {}, 1, 0, {{VK_DELETE, kNone}}, "ac", 1, 0, 0},
      {"delete break", "ab\r\ncd", {}, 2, 0, {{VK_DELETE, kNone}}, "abcd", 2, 0, 0},
      {"delete selection", "abcd", {}, 1, 2, {{VK_DELETE, kNone}}, "ad", 1, 0, 0},
      {"shift delete selects back",
       "ab\r\ncd",
       {},
       4,
       0,
       {{VK_DELETE, kShift}},
       "ab\r\ncd",
       4,
       -2,
       0},
      {"ctrl delete", "abc def\r\nx", {}, 2, 0, {{VK_DELETE, kCtrl}}, "abc def\r\nx", 2, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLoomMemo* m = MakeMemo(c.text, c.options);
    m->SetSelStart(c.start);
    // The length is counted from the caret, so the caret has to be placed first. A start of 4 with
    // a length of -2 selects 2 to 4.
    m->SetSelLength(c.length);
    for (const KeyStroke& k : c.keys) Press(m, k.vk, k.shift);
    EXPECT_EQ(c.after, Text(m));
    EXPECT_EQ(c.caret, m->SelStart());
    // The sign tells which end the caret is at. Two Shift+Left from 4 give caret 2 and length 2;
    // Shift+Delete without a selection gives -2, with the break before the caret selected.
    EXPECT_EQ(c.selLength, m->SelLength());
    EXPECT_EQ(c.virtualSpaces, m->VirtualSpaces());
    m->Free();
  }
}

TEST_F(MemoKeysTest, KeysPassOverFormatCodes) {
  // A code takes one offset of its own but is no stop for the caret. In "a\x02bc\x02", Right from
  // 1 passes the code and "b" and lands on 3, and Left from 2 passes the code and "a" and lands on
  // 0.
  const struct {
    const char* name;
    std::string text;
    int start;
    WORD key;
    std::string after;
    int caret;
  } cases[] = {
      // The replacement keeps the codes of what it deletes, so the style
      // after the deletion stays; a pair left empty goes.
      {"backspace takes the letter before a code",
       "a\x02"
       "b\x02",
       2, VK_BACK,
       "\x02"
       "b\x02",
       1},
      {"delete takes the letter after a code",
       "ab\x02"
       "c\x02",
       2, VK_DELETE, "ab", 2},
      {"right steps over a code",
       "a\x02"
       "bc\x02",
       1, VK_RIGHT,
       "a\x02"
       "bc\x02",
       3},
      {"left steps over a code",
       "a\x02"
       "bc\x02",
       2, VK_LEFT,
       "a\x02"
       "bc\x02",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLoomMemo* m = MakeMemo(c.text, {}, false, true);
    m->SetSelStart(c.start);
    Press(m, c.key);
    EXPECT_EQ(c.after, Text(m));
    EXPECT_EQ(c.caret, m->SelStart());
    m->Free();
  }
}

TEST_F(MemoKeysTest, LeftWithPersistentBlocksMovesOnlyTheCaret) {
  TLoomMemo* m = MakeMemo("abcdef", TLoomMemoOptions{lmoPersistentBlocks});
  m->SetSelStart(4);
  m->SetSelLength(-2);
  Press(m, VK_LEFT);
  // The block is 2 to 4 and the caret leaves its end for 3, inside it. Without the option the same
  // key would drop the selection, as the key table shows.
  EXPECT_EQ(3, m->SelStart());
  EXPECT_EQ(2, m->SelStartNavigator()->Pos());
  EXPECT_EQ(4, m->SelEndNavigator()->Pos());
  EXPECT_EQ("cd", std::string(m->GetSelText()));
  // Shift from a free caret starts a new block there.
  Press(m, VK_LEFT, kShift);
  // The new block runs from the free caret at 3 to 2 and replaces the one at 2 to 4.
  EXPECT_EQ(2, m->SelStart());
  EXPECT_EQ(1, m->SelLength());
}

TEST_F(MemoKeysTest, UndoAndRedoHotKeys) {
  TLoomMemo* m = MakeMemo("");
  Type(m, "x");
  Press(m, 'Z', kCtrl);
  EXPECT_EQ("", Text(m));
  Press(m, 'Z', TShiftState{ssCtrl, ssShift});
  EXPECT_EQ("x", Text(m));
  m->SetEnableHotKeys(false);
  Press(m, 'Z', kCtrl);
  // Character 26 is what Ctrl+Z makes. With hot keys off, neither the key-down nor the character
  // undoes anything, and the character is not put into the text.
  SendMessageA(m->Handle(), WM_CHAR, 26, 1);
  EXPECT_EQ("x", Text(m));
  // Ctrl+P and Ctrl+T.
  m->SetEnableHotKeys(true);
  Press(m, 'P', kCtrl);
  // Both keys act on their key-down: after "x", Ctrl+P adds two line breaks and Ctrl+T a tab.
  Press(m, 'T', kCtrl);
  // Ctrl+P makes an empty line: no control character goes into the text.
  EXPECT_EQ("x\r\n\r\n\t", Text(m));
}

TEST_F(MemoKeysTest, NoControlCharacterFromTheKeyboardGoesIntoTheText) {
  // Every Ctrl key that makes a character below 32, as the keyboard map
  // gives it: the key-down, then its character.
  struct CtrlKey {
    WORD vk;
    TShiftState shift;
    char ch;
  };
  std::vector<CtrlKey> keys;
  // Ctrl with a letter makes the letter's code less 64, so A (65) gives 1 and Z (90) gives 26. The
  // keys added after the loop give 27 to 31 and, for Ctrl+Enter, 10.
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    keys.push_back({static_cast<WORD>(letter), kCtrl, static_cast<char>(letter - 64)});
  const TShiftState ctrlShift{ssCtrl, ssShift};
  keys.push_back({VK_OEM_4, kCtrl, 27});
  keys.push_back({VK_OEM_5, kCtrl, 28});
  keys.push_back({VK_OEM_6, kCtrl, 29});
  keys.push_back({'6', ctrlShift, 30});
  keys.push_back({VK_OEM_MINUS, ctrlShift, 31});
  keys.push_back({VK_RETURN, kCtrl, 10});
  // Hot keys may use up a key that would otherwise reach the text as a character, so both settings
  // go through the whole list.
  for (bool hotKeys : {true, false}) {
    SCOPED_TRACE(hotKeys ? "hot keys" : "no hot keys");
    TLoomMemo* m = MakeMemo("notes\tof a person\r\nsecond line");
    m->SetEnableHotKeys(hotKeys);
    for (const CtrlKey& k : keys) {
      // The caret goes back between "notes" and the tab, and any selection the last key made is
      // dropped. The memo itself is not reset, so the edits of earlier keys stay in it.
      m->SetSelStart(5);
      Press(m, k.vk, k.shift);
      SendMessageA(m->Handle(), WM_CHAR, static_cast<BYTE>(k.ch), 1);
      const std::string text = Text(m);
      // Tab and the two break characters are legal text. The cast to unsigned keeps characters
      // above 127, negative as plain char, from counting as below 32.
      const auto bad = std::find_if(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r' && c != '\n';
      });
      // The message dereferences bad, which is not valid at the end of the text, but gtest
      // evaluates the streamed part only when the assertion fails, and then bad points at a
      // character. Stopping here names the first key that left one.
      ASSERT_EQ(text.end(), bad) << "Ctrl key " << k.vk << " left character "
                                 << static_cast<int>(*bad);
    }
    // Characters from 32 on are still text.
    m->SetSelStart(0);
    Type(m, " !~");
    EXPECT_EQ(" !~", Text(m).substr(0, 3));
    m->Free();
  }
}

TEST_F(MemoKeysTest, EndAndHomeKeepTheCaretOnItsWrappedLine) {
  // One paragraph wrapped into three lines, each but the last ending in the
  // space after its last word.
  TLoomMemo* m = MakeMemo(
      "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi", {},
      true);
  // GetCaretPos reads the system caret, which a window owns only while it has the focus, so the
  // form must be shown and the memo focused before a position is compared.
  form->Show();
  m->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(m->Handle(), GetFocus());
  const ParagraphRec* p = m->Paragraphs()->Par(0);
  ASSERT_EQ(3, p->LineCountOf());
  // The canvas gets the memo's own text font before it measures. The x positions below are a
  // character count times the width of "W", which holds only for a font of fixed pitch.
  m->SelectStyleFont(m->Canvas()->Font(), m->StyleOf(0, 0));
  const int cw = m->Canvas()->TextWidth("W");
  const std::string text = Text(m);
  auto caretPos = [] {
    // The start value is outside the window, so a failed GetCaretPos shows up as -1 and not as a
    // chance position.
    POINT pt{-1, -1};
    GetCaretPos(&pt);
    return pt;
  };
  for (int l = 0; l < 3; ++l) {
    SCOPED_TRACE(l);
    const LineRec line = l == 0 ? p->GetLine0() : p->Extra->Lines[static_cast<size_t>(l - 1)];
    const int mid = line.Start + 3;
    const int y = l * 16 + m->Metrics().TextTop;
    // The space that ends a wrapped line may reach past the text area, so the caret's x is held at
    // the area's last pixel.
    const int endX =
        std::min(m->LeftMargin() + (line.Stop - line.Start) * cw, m->Metrics().TextAreaWidth - 1);
    // The offset at the end of a wrapped line is also where the next line starts. The offset alone
    // cannot tell the two places apart, so the caret's line and its pixel position are checked
    // too.
    auto expectOnLine = [&](int Caret, int X) {
      EXPECT_EQ(Caret, m->SelStart());
      EXPECT_EQ(l, m->CaretLine());
      EXPECT_EQ(y, caretPos().y);
      EXPECT_EQ(X, caretPos().x);
    };
    // End, End again, then Home from the line's end.
    m->SetSelStart(mid);
    Press(m, VK_END);
    expectOnLine(line.Stop, endX);
    EXPECT_EQ(0, m->SelLength());
    // A second End must stay where it is. If the caret were taken to be on the next line, it would
    // run to that line's end, and the Home after it would go to the wrong start.
    Press(m, VK_END);
    expectOnLine(line.Stop, endX);
    Press(m, VK_HOME);
    expectOnLine(line.Start, m->LeftMargin());
    // Shift+End selects the rest of the line, Shift+Home then its start.
    m->SetSelStart(mid);
    Press(m, VK_END, kShift);
    expectOnLine(line.Stop, endX);
    EXPECT_EQ(text.substr(static_cast<size_t>(mid), static_cast<size_t>(line.Stop - mid)),
              m->GetSelText());
    // The anchor is still at mid, so the selection turns over from the rest of the line to the
    // three characters before mid.
    Press(m, VK_HOME, kShift);
    expectOnLine(line.Start, m->LeftMargin());
    EXPECT_EQ(text.substr(static_cast<size_t>(line.Start), 3), m->GetSelText());
    // Shift+Home from the middle.
    m->SetSelStart(mid);
    Press(m, VK_HOME, kShift);
    expectOnLine(line.Start, m->LeftMargin());
    EXPECT_EQ(text.substr(static_cast<size_t>(line.Start), 3), m->GetSelText());
  }
}

TEST_F(MemoKeysTest, InsertKey) {
  TLoomMemo* m = MakeMemo("abc", TLoomMemoOptions{lmoInsertKeyActive});
  TStyleCount* styles = Create<TStyleCount>();
  m->OnStyleChange = TNotifyEvent(styles, &TStyleCount::StyleChange);
  m->SetReadOnly(true);
  // With the option on and the memo read-only, Shift+Insert switches overwrite mode just as Insert
  // alone does. It raises the style event once and leaves the text as it is.
  Press(m, VK_INSERT, kShift);
  EXPECT_TRUE(m->Overwrite());
  EXPECT_EQ(1, styles->count);
  EXPECT_EQ("abc", Text(m));
  Press(m, VK_INSERT);
  EXPECT_FALSE(m->Overwrite());
  m->SetOptions({});
  // Overwrite is off already, so staying off shows that Insert does nothing without
  // lmoInsertKeyActive.
  Press(m, VK_INSERT);
  EXPECT_FALSE(m->Overwrite());
  // Ctrl+Insert copies, Shift+Insert pastes.
  m->SetReadOnly(false);
  m->SetSelStart(0);
  m->SetSelLength(2);
  Press(m, VK_INSERT, kCtrl);
  EXPECT_EQ("ab", ClipboardText());
  // Moving the caret also drops the selection, so the paste is added at the end and does not
  // replace "ab".
  m->SetSelStart(3);
  Press(m, VK_INSERT, kShift);
  EXPECT_EQ("abcab", Text(m));
  // The event is cleared before its receiver is freed, or the memo would keep a pointer to a dead
  // object.
  m->OnStyleChange = TNotifyEvent();
  styles->Free();
}

TEST_F(MemoKeysTest, KeysTheMemoLeavesToTheForm) {
  TLoomMemo* m = MakeMemo("ab\r\ncd");
  WORD key = VK_UP;
  // KeyDown is called directly because it takes the key by reference: a handled key comes back as
  // 0, and one left to the form comes back unchanged.
  m->KeyDown(key, kNone);
  EXPECT_EQ(VK_UP, key) << "up on the first line";
  m->SetSelStart(4);
  key = VK_UP;
  m->KeyDown(key, kNone);
  EXPECT_EQ(0, key);
  EXPECT_EQ(0, m->SelStart());
  key = VK_LEFT;
  // The Up before this put the caret at offset 0, so Left has nowhere to go and the key is passed
  // on.
  m->KeyDown(key, kNone);
  EXPECT_EQ(VK_LEFT, key) << "left at the start of the text";
  key = VK_ESCAPE;
  m->KeyDown(key, kNone);
  EXPECT_EQ(VK_ESCAPE, key);
  key = VK_TAB;
  m->KeyDown(key, TShiftState{ssAlt});
  EXPECT_EQ(VK_TAB, key);
  key = VK_TAB;
  m->KeyDown(key, kNone);
  EXPECT_EQ(0, key);
  key = 'A';
  m->KeyDown(key, kNone);
  EXPECT_EQ('A', key) << "letters go on to the character handler";
}

TEST_F(MemoKeysTest, DisplayOnlyKeysOnlyScroll) {
  std::string text;
  // Thirty lines of 60 letters make the text larger than the view both ways, so that it can scroll
  // down as well as sideways.
  for (int i = 0; i < 30; ++i) text += (i ? "\r\n" : "") + std::string(60, 'a' + i % 26);
  TLoomMemo* m = MakeMemo(text);
  m->SetDisplayOnly(true);
  m->SetSelStart(0);
  const int P = m->Metrics().LinesPerPage;
  const int B = m->LineCount() - P + 1;
  // The farthest horizontal offset, where the right margin of the widest line meets the edge of
  // the window. The test needs it above zero, or there would be nothing to scroll.
  const int W = m->Metrics().WidestLine + m->RightMargin() - m->ClientWidth();
  ASSERT_GT(W, 0);
  const int step = m->ClientWidth() / 5 + 1;
  const struct {
    WORD key;
    TShiftState shift;
    int top, horz;
  } steps[] = {
      {VK_DOWN, kNone, 1, 0},     {VK_NEXT, kNone, P, 0},  {VK_NEXT, kCtrl, B, 0},
      {VK_DOWN, kNone, B, 0},     {VK_NEXT, kNone, B, 0},  {VK_PRIOR, kNone, B - P + 1, 0},
      {VK_UP, kNone, B - P, 0},   {VK_PRIOR, kCtrl, 0, 0}, {VK_UP, kNone, 0, 0},
      {VK_RIGHT, kNone, 0, step}, {VK_LEFT, kNone, 0, 0},  {VK_END, kNone, 0, W},
      {VK_RIGHT, kNone, 0, W},    {VK_HOME, kNone, 0, 0},
  };
  for (const auto& s : steps) {
    Press(m, s.key, s.shift);
    EXPECT_EQ(s.top, m->TopLine()) << s.key;
    EXPECT_EQ(s.horz, m->Metrics().HorzOffset) << s.key;
  }
  // The keys moved the view alone: the caret is still where it was set before the first of them.
  EXPECT_EQ(0, m->SelStart());
  Type(m, "x");
  EXPECT_EQ(text, Text(m));
}

// ---------------------------------------------------------------------------
// Typing

TEST_F(MemoKeysTest, TypingTable) {
  // Enter adds two characters, so the caret goes from 1 to 3. With auto indent it copies the
  // blanks left of the caret: from column 2 of "    ab" it adds 2, and the 2 that were behind the
  // caret follow, so "ab" keeps its indent of 4. The smart tab goes to column 6, where "def"
  // starts in the line above: 5 spaces take the caret from 12 to 17.
  const struct Case {
    const char* name;
    std::string text;
    TLoomMemoOptions options;
    bool overwrite;
    int start;
    std::string chars;
    std::string after;
    // With lmoDiscardTrailingSpaces an indent or a space at a line's end is kept as virtual spaces
    // and not as text, so the caret offset stays at the line's end.
    int caret, virtualSpaces;
  } cases[] = {
      {"plain", "ab", {}, false, 1, "xy", "axyb", 3, 0},
      {"enter", "ab", {}, false, 1, "\r", "a\r\nb", 3, 0},
      {"auto indent", "  ab", TLoomMemoOptions{lmoAutoIndent}, false, 4, "\r", "  ab\r\n  ", 8, 0},
      {"indent up to the caret", "    ab", TLoomMemoOptions{lmoAutoIndent}, false, 2, "\r",
       "  \r\n    ab", 6, 0},
      {"indent from a line above", "  ab\r\n", TLoomMemoOptions{lmoAutoIndent}, false, 6, "\r",
       "  ab\r\n\r\n", 8, 0},
      {"indent as virtual spaces", "  ab",
       TLoomMemoOptions{lmoAutoIndent, lmoDiscardTrailingSpaces}, false, 4, "\r", "  ab\r\n", 6, 2},
      {"overwrite", "abc", {}, true, 0, "X", "Xbc", 1, 0},
      {"overwrite at end", "ab", {}, true, 2, "X", "abX", 3, 0},
      {"overwrite enter", "ab\r\ncd", {}, true, 1, "\r", "ab\r\ncd", 4, 0},
      {"overwrite enter last", "ab", {}, true, 1, "\r", "ab\r\n", 4, 0},
      {"tab", "ab", {}, false, 1, "\t", "a\tb", 2, 0},
      {"smart tab", "abc   def\r\nx", TLoomMemoOptions{lmoSmartTabs}, false, 12, "\t",
       "abc   def\r\nx     ", 17, 0},
      {"smart tab nothing above", "ab\r\nxyz", TLoomMemoOptions{lmoSmartTabs}, false, 7, "\t",
       "ab\r\nxyz", 7, 0},
      {"space as virtual", "ab", TLoomMemoOptions{lmoDiscardTrailingSpaces, lmoKeepColumnPos},
       false, 2, "  ", "ab", 2, 2},
      {"control ignored", "ab", {}, false, 1, "\x01\x1b", "ab", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLoomMemo* m = MakeMemo(c.text, c.options);
    // The mode is set directly and not by the Insert key, which would need lmoInsertKeyActive. In
    // overwrite mode Enter moves to the next line, and adds a break only when there is none.
    m->SetOverwrite(c.overwrite);
    m->SetSelStart(c.start);
    Type(m, c.chars);
    EXPECT_EQ(c.after, Text(m));
    EXPECT_EQ(c.caret, m->SelStart());
    EXPECT_EQ(c.virtualSpaces, m->VirtualSpaces());
    m->Free();
  }
}

TEST_F(MemoKeysTest, ShiftAltArrowsStartAColumnBlock) {
  TLoomMemo* m = MakeMemo("abc\r\ndef\r\nghi", TLoomMemoOptions{lmoBlockSelection});
  m->SetSelStart(1);
  Press(m, VK_RIGHT, kShiftAlt);
  // The character message of the system key is swallowed.
  SendMessageA(m->Handle(), WM_SYSCHAR, 'x', 0x20000001);
  // Neither character message may type its "x"; the text comparison further down shows that the
  // memo is unchanged.
  SendMessageA(m->Handle(), WM_CHAR, 'x', 1);
  ASSERT_TRUE(m->ColumnBlock());
  EXPECT_EQ(1, m->BlockAnchorColumn());
  EXPECT_EQ(2, m->BlockCaretColumn());
  Press(m, VK_DOWN, kShiftAlt);
  EXPECT_EQ("b\r\ne\r\n", std::string(m->GetBlockText()));
  EXPECT_EQ("abc\r\ndef\r\nghi", Text(m));
  Press(m, VK_INSERT, kCtrl);
  EXPECT_EQ(std::string(1, '\x02'), Marker());
  // A move without Shift ends it.
  Press(m, VK_LEFT);
  EXPECT_FALSE(m->ColumnBlock());
  EXPECT_EQ(0, m->SelLength());
  // Without the option Shift+Alt+arrow is no column block.
  TLoomMemo* n = MakeMemo("abc\r\ndef");
  Press(n, VK_RIGHT, kShiftAlt);
  EXPECT_FALSE(n->ColumnBlock());
}

TEST_F(MemoKeysTest, ShiftDeleteCutsAndCtrlDeleteSelectsToTheLineEnd) {
  TLoomMemo* m = MakeMemo("abcd");
  m->SetSelStart(1);
  m->SetSelLength(2);
  // With a selection Shift+Delete cuts it; without one it selects the break before the caret, as
  // in the key table.
  Press(m, VK_DELETE, kShift);
  EXPECT_EQ("ad", Text(m));
  EXPECT_EQ("bc", ClipboardText());
  // Ctrl+X and Ctrl+V as characters; Ctrl+C copies also from a read-only memo.
  m->SelectAll();
  // Characters 24, 22 and 3 are what Ctrl with X, V and C makes. They arrive here without a
  // key-down, so the character handler does the work.
  SendMessageA(m->Handle(), WM_CHAR, 24, 1);
  EXPECT_EQ("", Text(m));
  SendMessageA(m->Handle(), WM_CHAR, 22, 1);
  EXPECT_EQ("ad", Text(m));
  m->SetReadOnly(true);
  m->SetSelStart(0);
  m->SetSelLength(1);
  SendMessageA(m->Handle(), WM_CHAR, 3, 1);
  EXPECT_EQ("a", ClipboardText());
  SendMessageA(m->Handle(), WM_CHAR, 'z', 1);
  Press(m, VK_DELETE);
  // "a" is still selected, so a key that got through would delete or replace it.
  Press(m, VK_BACK);
  EXPECT_EQ("ad", Text(m));
}

TEST_F(MemoKeysTest, PageKeysMoveTheCaretAndTheViewByAPage) {
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += (i ? "\r\n" : "") + std::string("line ") + char('a' + i % 26);
  TLoomMemo* m = MakeMemo(text);
  const int P = m->Metrics().LinesPerPage;
  ASSERT_GT(P, 2);
  m->SetSelStart(2);
  Press(m, VK_NEXT);
  // A page move covers P - 1 lines, so one line of the old page stays in view.
  EXPECT_EQ(P - 1, m->CaretLine());
  EXPECT_EQ(P - 1, m->TopLine());
  EXPECT_EQ(2, m->CaretColumn()) << "the caret keeps its x";
  Press(m, VK_NEXT, kShift);
  EXPECT_EQ(2 * (P - 1), m->CaretLine());
  // Each line is 6 characters and a break, 8 in all. With a page of 10 the length is -72, negative
  // because the anchor lies before the caret.
  EXPECT_EQ(-(P - 1) * 8, m->SelLength()) << "the lines passed are selected";
  Press(m, VK_PRIOR);
  EXPECT_EQ(P - 1, m->CaretLine());
  EXPECT_EQ(0, m->SelLength());
  Press(m, VK_PRIOR, kCtrl);
  EXPECT_EQ(0, m->CaretLine());
  EXPECT_EQ(0, m->TopLine());
  Press(m, VK_END, kCtrl);
  EXPECT_EQ(29, m->CaretLine());
  Press(m, VK_DOWN);
  EXPECT_EQ(29, m->CaretLine()) << "down on the last line";
}

TEST_F(MemoKeysTest, KeysDuringADragMove) {
  TLoomMemo* m = MakeMemo("abc def");
  // Without a loaded cursor, the comparison below could match two null handles and pass.
  ASSERT_NE(nullptr, TLoomMemo::DragCopyCursor());
  m->SetSelStart(4);
  m->SetSelLength(3);
  // The drag state is set directly, so the keys can be tried without any mouse messages.
  m->SetDragMoving(true);
  // Ctrl shows the copy cursor; typing and moving do nothing meanwhile.
  Press(m, VK_CONTROL, kCtrl);
  EXPECT_EQ(TLoomMemo::DragCopyCursor(), GetCursor());
  Press(m, VK_LEFT);
  Type(m, "x");
  EXPECT_EQ("abc def", Text(m));
  // The selection is what is being dragged, so Left must not drop it and "x" must not replace it.
  EXPECT_EQ(3, m->SelLength());
  // Escape ends the drag.
  Press(m, VK_ESCAPE);
  EXPECT_FALSE(m->DragMoving());
  // Escape drops the selection along with the drag.
  EXPECT_EQ(0, m->SelLength());
}
