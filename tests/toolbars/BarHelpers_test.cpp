/*
 * Checks the toolbar helpers in three groups: text functions compared with expected strings and
 * numbers, list functions that create and free a TList through the caller's pointer, and message
 * functions run against real windows. The text and list tests need no fixture. The message tests
 * share the thread's queue, so they take out the messages they post, and BarMessagesTest removes
 * leftover quit messages before the base teardown runs.
 */
#include <algorithm>
#include <cstdint>
#include <random>

#include "BarFixture.h"

namespace {

TEST(BarText, AcceleratorMarksAndPunctuation) {
  // Each row feeds one input to four helpers. In "a&&b&c" the pair is a literal ampersand and the
  // single one is a mark, so removal gives "a&bc", the accelerator is 'c', and doubling treats all
  // three ampersands alike, giving "a&&&&b&&c".
  struct Case {
    const char* in;
    const char* removed;
    const char* doubled;
    // At most one ending goes: "Wait:..." loses the dots but keeps its colon. Text that is nothing
    // but punctuation stays, so the result is not emptied.
    const char* dropped;
    // Zero means no accelerator, as for "x&", where no character follows the mark. With several
    // marks the last one counts: "&a&b" gives 'b'.
    char accel;
  } cases[] = {
      {"&File", "File", "&&File", "&File", 'F'},
      {"a&&b", "a&b", "a&&&&b", "a&&b", 0},
      {"a&b", "ab", "a&&b", "a&b", 'b'},
      {"a&&b&c", "a&bc", "a&&&&b&&c", "a&&b&c", 'c'},
      {"&&x", "&x", "&&&&x", "&&x", 0},
      {"x&", "x", "x&&", "x&", 0},
      {"&a&b", "ab", "&&a&&b", "&a&b", 'b'},
      {"Save As...", "Save As...", "Save As...", "Save As", 0},
      {"Name:", "Name:", "Name:", "Name", 0},
      {"...", "...", "...", "...", 0},
      {":", ":", ":", ":", 0},
      {"a:", "a:", "a:", "a", 0},
      {"x...", "x...", "x...", "x", 0},
      {"Wait:...", "Wait:...", "Wait:...", "Wait:", 0},
      {"", "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(RemoveAccelMarks(c.in), c.removed);
    EXPECT_EQ(DoubleAmpersands(c.in), c.doubled);
    EXPECT_EQ(DropTrailingPunctuation(c.in), c.dropped);
    EXPECT_EQ(AccelCharOf(c.in), c.accel);
  }
}

TEST(BarText, DoubleByteCharactersStayWhole) {
  // In code page 932, 0x81 leads a pair whatever follows it.
  TSysLocale japanese = SysLocaleForCodePage(932);
  ASSERT_TRUE(japanese.FarEast);
  // The ampersand is the second byte of the pair begun by 0x81, so it is neither removed nor
  // doubled and gives no accelerator.
  EXPECT_EQ(RemoveAccelMarks("\x81&x", japanese), "\x81&x");
  // Here the first ampersand belongs to the pair and the second is a real mark before x, so just
  // the second goes.
  EXPECT_EQ(RemoveAccelMarks("\x81&&x", japanese), "\x81&x");
  EXPECT_EQ(DoubleAmpersands("\x81&x", japanese), "\x81&x");
  EXPECT_EQ(AccelCharOf("\x81&x", japanese), 0);
  // The result is a single char, so a double-byte accelerator is reported by its lead byte alone.
  EXPECT_EQ(AccelCharOf("&\x82\x60", japanese), '\x82');
  // A trailing ":" that is the second byte of a pair is no punctuation.
  EXPECT_EQ(DropTrailingPunctuation("ab\x81:", japanese), "ab\x81:");
  // In code page 1252 the byte 0x81 stands alone, so the same colon is ordinary punctuation and is
  // dropped.
  EXPECT_EQ(DropTrailingPunctuation("ab\x81:", SysLocaleForCodePage(1252)), "ab\x81");
}

// Unlike a mathematical ceiling, a negative quotient moves down: -7 / 2 is -3.5 and gives -4.
// Exact quotients such as 6 / 2 are left as they are.
TEST(BarText, CeilDivideRoundsAwayFromZero) {
  struct Case {
    int x, d, expected;
  } cases[] = {{7, 2, 4}, {-7, 2, -4}, {6, 2, 3}, {7, -2, -4}, {-7, -2, 4}, {0, 5, 0}, {1, 5, 1}};
  for (const Case& c : cases) EXPECT_EQ(CeilDivide(c.x, c.d), c.expected) << c.x << " / " << c.d;
}

TEST(BarText, WidthWithoutMarksAndHeight) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Text is measured in the font selected into the context. A stock font needs no deletion, so
  // deleting the context is the only cleanup.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_EQ(GetTextWidth(dc, "&File", true), GetTextWidth(dc, "File", false));
  // With false the ampersand is measured as a visible character, which makes the text wider.
  EXPECT_GT(GetTextWidth(dc, "&File", false), GetTextWidth(dc, "File", false));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  EXPECT_EQ(TextHeightOf(dc), tm.tmHeight);
  DeleteDC(dc);
}

TEST(BarLists, MadeOnDemandAndFreedWhenEmpty) {
  int a = 1, b = 2, c = 3;
  // A null pointer is the empty list. The helpers change the pointer itself, creating the list on
  // the first insertion and setting it back to null when the last entry goes.
  TList* list = nullptr;
  EXPECT_TRUE(AppendUnique(list, &a));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(AppendUnique(list, &b));
  EXPECT_FALSE(AppendUnique(list, &a));
  EXPECT_TRUE(InsertUniqueAtFront(list, &c));
  // An entry already present is refused, not moved to the front; the order checked below stays c,
  // a, b.
  EXPECT_FALSE(InsertUniqueAtFront(list, &b));
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Items(0), &c);
  EXPECT_EQ(list->Items(1), &a);
  EXPECT_EQ(list->Items(2), &b);
  RemoveAndPrune(list, &a);
  RemoveAndPrune(list, &c);
  RemoveAndPrune(list, &a);  // absent: nothing happens
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 1);
  RemoveAndPrune(list, &b);
  EXPECT_EQ(list, nullptr);
  RemoveAndPrune(list, &b);
  EXPECT_EQ(list, nullptr);
  TList* fresh = nullptr;
  EXPECT_TRUE(InsertUniqueAtFront(fresh, &a));
  RemoveAndPrune(fresh, &a);
  EXPECT_EQ(fresh, nullptr);
}

// Entries are integers stored directly in the pointers, and Data points to the sign that sets the
// direction. Comparing instead of subtracting cannot overflow. For 3 and 5 with sign -1 the result
// is -1 * (0 - 1) = 1, which puts 5 first.
int CompareValues(void* A, void* B, void* Data) {
  int x = static_cast<int>(reinterpret_cast<intptr_t>(A));
  int y = static_cast<int>(reinterpret_cast<intptr_t>(B));
  int sign = *static_cast<int*>(Data);
  return sign * ((x > y) - (x < y));
}

TEST(BarLists, SortWithContext) {
  // A fixed seed repeats the same values on each run. With only 20 possible values, the list of
  // 200 must contain duplicates.
  std::mt19937 random(62);
  for (int size : {0, 1, 2, 3, 17, 200}) {
    for (int sign : {1, -1}) {
      SCOPED_TRACE(testing::Message() << size << " entries, order " << sign);
      TList* list = Create<TList>();
      std::vector<int> values;
      for (int i = 0; i < size; ++i) values.push_back(static_cast<int>(random() % 20));
      for (int v : values) list->Add(reinterpret_cast<void*>(static_cast<intptr_t>(v)));
      SortListWithContext(list, CompareValues, &sign);
      if (sign > 0)
        std::sort(values.begin(), values.end());
      else
        std::sort(values.rbegin(), values.rend());
      std::vector<int> sorted;
      for (int i = 0; i < list->Count(); ++i)
        sorted.push_back(static_cast<int>(reinterpret_cast<intptr_t>(list->Items(i))));
      EXPECT_EQ(sorted, values);
      list->Free();
    }
  }
  // A null list must return before any comparison, because CompareValues would dereference the
  // null Data.
  SortListWithContext(nullptr, CompareValues, nullptr);
}

class BarMessagesTest : public BarTest {
 protected:
  void TearDown() override {
    MSG msg;
    // A test that stops at a failed assertion may leave its quit message behind, and the next
    // test's pump would then meet it.
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    BarTest::TearDown();
  }
};

TEST_F(BarMessagesTest, PumpPaintMessagesPaintsWhatIsInvalid) {
  int painted = 0;
  TTestWindow w(0, 0, 40, 40, nullptr, [&](HWND Wnd, UINT Msg, WPARAM, LPARAM, LRESULT&) {
    if (Msg != WM_PAINT) return false;
    ++painted;
    ValidateRect(Wnd, nullptr);
    return true;
  });
  ShowWindow(w.wnd, SW_SHOWNOACTIVATE);
  // Clearing whatever showing the window left invalid means the one paint expected comes from the
  // explicit invalidation below.
  ValidateRect(w.wnd, nullptr);
  InvalidateRect(w.wnd, nullptr, FALSE);
  PostMessageA(w.wnd, WM_USER + 1, 0, 0);
  PumpPaintMessages();
  EXPECT_EQ(painted, 1);
  // Other messages stay queued.
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, w.wnd, WM_USER + 1, WM_USER + 1, PM_REMOVE));
}

// Windows keeps producing WM_PAINT while a window has an invalid region, so a loop that merely
// peeks until nothing is left would not end here. The handler validates at the thousandth paint so
// that such a loop fails the count instead of hanging.
TEST_F(BarMessagesTest, PumpPaintMessagesPaintsAWindowThatStaysInvalidOnce) {
  int painted = 0;
  TTestWindow w(0, 0, 40, 40, nullptr, [&](HWND Wnd, UINT Msg, WPARAM, LPARAM, LRESULT&) {
    if (Msg != WM_PAINT) return false;
    // Left invalid; only a pump that never ends brings it back this often.
    if (++painted == 1000) ValidateRect(Wnd, nullptr);
    return true;
  });
  ShowWindow(w.wnd, SW_SHOWNOACTIVATE);
  InvalidateRect(w.wnd, nullptr, FALSE);
  PumpPaintMessages();
  EXPECT_EQ(painted, 1);
  // The next pump is a pass of its own.
  PumpPaintMessages();
  EXPECT_EQ(painted, 2);
  ValidateRect(w.wnd, nullptr);
}

TEST_F(BarMessagesTest, QuitMetOnTheWayIsPostedAgain) {
  TTestWindow w(0, 0, 40, 40);
  PostMessageA(w.wnd, WM_USER + 1, 0, 0);
  PostMessageA(w.wnd, WM_USER + 2, 0, 0);
  PostMessageA(w.wnd, WM_USER + 9, 0, 0);
  DiscardMessages(WM_USER, WM_USER + 5);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, w.wnd, WM_USER, WM_USER + 5, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessageA(&msg, w.wnd, WM_USER + 9, WM_USER + 9, PM_REMOVE));

  // PeekMessage can return WM_QUIT whatever range it is given, so a filtered removal can swallow
  // it. The helper has to post it again with the same exit code, here 7 in wParam.
  PostQuitMessage(7);
  DiscardMessages(WM_USER, WM_USER + 5);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);

  PostQuitMessage(9);
  PumpPaintMessages();
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 9u);
}

}  // namespace
