/*
 * Checks how memos and highlighters are tied together and how a memo keeps upper-cased text for
 * matching keys. A memo is attached through SetHighlighter, and the tests free either side first
 * to see that the other keeps no stale link. The cache tests route conversion through a counting
 * procedure, so the number of characters converted shows how much of the stretch held before was
 * reused. That procedure is set for the whole program, so the fixture installs it for each test
 * and takes it away afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoomHighlighter.h"
#include "MemoFixture.h"

namespace {

// Keeps the memo of the last Notify and the codes of every call in order, so a test can see what
// came through the interface.
class TRecordingHighlighter : public TLoomHighlighter {
  KL_CLASS(TRecordingHighlighter, TLoomHighlighter)
 public:
  using TLoomHighlighter::TLoomHighlighter;
  void Notify(TLoomMemo* Memo, int32_t Code) override {
    memo = Memo;
    codes.push_back(Code);
  }
  TLoomMemo* memo = nullptr;
  std::vector<int32_t> codes;
};

}  // namespace

TEST(LoomHighlighter, MemosJoinAndLeaveItsList) {
  TLoomHighlighter* a = Create<TLoomHighlighter>(nullptr);
  TLoomHighlighter* b = Create<TLoomHighlighter>(nullptr);
  TLoomMemo* m1 = Create<TLoomMemo>(nullptr);
  TLoomMemo* m2 = Create<TLoomMemo>(nullptr);
  m1->SetHighlighter(a);
  m2->SetHighlighter(a);
  // Setting the same highlighter again must not enter the memo twice, so the count below stays 2.
  m2->SetHighlighter(a);
  EXPECT_EQ(2, a->Memos()->Count());
  m1->SetHighlighter(b);
  EXPECT_EQ(1, a->Memos()->Count());
  EXPECT_EQ(m2, a->Memos()->Items(0));
  EXPECT_EQ(1, b->Memos()->Count());
  // A memo freed first leaves the list.
  m1->Free();
  EXPECT_EQ(0, b->Memos()->Count());
  b->Free();
  // A highlighter freed first leaves every memo without one.
  TLoomMemo* m3 = Create<TLoomMemo>(nullptr);
  m3->SetHighlighter(a);
  // Both m2 and m3 are still attached here, and both outlive the highlighter, so their links must
  // be cleared by this call.
  a->Free();
  EXPECT_EQ(nullptr, m2->Highlighter());
  EXPECT_EQ(nullptr, m3->Highlighter());
  m3->Free();
  m2->Free();
}

TEST(LoomHighlighter, NotifyThroughTheHookInterfaceWithoutCounting) {
  TRecordingHighlighter* h = Create<TRecordingHighlighter>(nullptr);
  IntfPtr<IpmNotify> hook;
  ASSERT_TRUE(Supports<IpmNotify>(h, hook));
  TLoomMemo* memo = Create<TLoomMemo>(nullptr);
  hook->Notify(memo, 512);
  EXPECT_EQ(memo, h->memo);
  EXPECT_EQ(std::vector<int32_t>{512}, h->codes);
  // The component's lifetime is its own: counting answers -1.
  EXPECT_EQ(static_cast<unsigned long>(-1), hook->_AddRef());
  // The hook does not keep h alive, so it is let go while h still exists.
  hook.reset();
  memo->Free();
  h->Free();
}

TEST(LoomHighlighter, TheBaseOperationsDoNothing) {
  TLoomHighlighter* h = Create<TLoomHighlighter>(nullptr);
  EXPECT_FALSE(h->ScanStart(nullptr, nullptr, 0));
  EXPECT_FALSE(h->ScanStop(nullptr, nullptr, 0));
  h->ScanRange(nullptr, nullptr, 0);
  h->BeforeReparse(nullptr, nullptr);
  h->Free();
  TpmsCollapseHandler* c = Create<TpmsCollapseHandler>(nullptr);
  EXPECT_TRUE(Is<TComponent>(c));
  c->Free();
}

TEST_F(MemoTest, HighlightingSettings) {
  EXPECT_TRUE(memo->ApplyKeyWords());
  EXPECT_TRUE(memo->ApplyStartStopKeys());
  EXPECT_EQ(lmuAscii, memo->UpperCaseType());
  EXPECT_EQ(nullptr, memo->Highlighter());
  EXPECT_EQ(0, memo->Keywords()->Count());
  EXPECT_EQ(0, memo->StartStopKeys()->Count());
  EXPECT_EQ(-1, memo->UpperCaseCachePar());
  // The type reaches both lists.
  memo->SetUpperCaseType(lmuAnsi);
  EXPECT_EQ(lmuAnsi, memo->Keywords()->UpperCaseType());
  EXPECT_EQ(lmuAnsi, memo->StartStopKeys()->UpperCaseType());
  // New separators make the start/stop keys be prepared again.
  memo->StartStopKeys()->Prepare(memo->SeparatorSet());
  memo->SetSeparators(" ");
  EXPECT_FALSE(memo->StartStopKeys()->Prepared());
}

// ---- the upper-case cache

namespace {
int g_converted = 0;
// Sums the lengths handed over, so g_converted counts characters and not calls.
void CountingUpper(char* Text, int Length) {
  g_converted += Length;
  UpperCaseAscii(Text, Length);
}
}  // namespace

class UpperCaseTextTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    SetText("abcdefghijklmnopqrstuvwxyz\r\nsecond paragraph");
    SetUserUpperCaseProc(CountingUpper);
    memo->SetUpperCaseType(lmuUserDefined);
    g_converted = 0;
  }
  void TearDown() override {
    SetUserUpperCaseProc(nullptr);
    MemoTest::TearDown();
  }
};

TEST_F(UpperCaseTextTest, EachCharacterIsConvertedOnce) {
  struct Request {
    int par, offset, length;
    int converted;             // characters converted by this request
    int cacheStart, cacheLen;  // the stretch held afterwards
  };
  // The rows run in order, and each starts from the cache the row before left. After the second
  // row the cache covers 5 up to 14; asking for 2 up to 6 converts only 2, 3 and 4, and the
  // stretch becomes start 2, length 12.
  const Request requests[] = {
      {0, 5, 5, 5, 5, 5},        // refill
      {0, 8, 6, 4, 5, 9},        // overlaps on the right: extend
      {0, 2, 4, 3, 2, 12},       // overlaps on the left: extend
      {0, 0, 20, 2 + 6, 0, 20},  // both sides
      {0, 3, 10, 0, 0, 20},      // inside
      {0, 20, 3, 3, 0, 23},      // touches the end
      {0, 24, 2, 2, 24, 2},      // apart: refill
      {1, 3, 4, 4, 3, 4},        // another paragraph: refill
  };
  for (const Request& r : requests) {
    SCOPED_TRACE(::testing::Message() << r.par << ":" << r.offset << "+" << r.length);
    g_converted = 0;
    const char* text = memo->UpperCaseText(r.par, nullptr, r.offset, r.length);
    EXPECT_EQ(r.converted, g_converted);
    EXPECT_EQ(r.par, memo->UpperCaseCachePar());
    EXPECT_EQ(r.cacheStart, memo->UpperCaseCacheStart());
    EXPECT_EQ(r.cacheLen, memo->UpperCaseCacheLength());
    std::string want = ParText(Pars()->Par(r.par))
                           .substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length));
    UpperCaseAscii(want.data(), static_cast<int>(want.size()));
    EXPECT_EQ(want, std::string(text, static_cast<size_t>(r.length)));
  }
}

TEST_F(UpperCaseTextTest, RequestsBeyondTheParagraphAreCut) {
  const char* text = memo->UpperCaseText(1, nullptr, 7, 1000);
  // The paragraph has 16 characters, so 9 remain from offset 7.
  EXPECT_EQ(9, g_converted);
  EXPECT_STREQ("PARAGRAPH", text);
  memo->DropUpperCaseCache();
  EXPECT_EQ(-1, memo->UpperCaseCachePar());
}

TEST_F(MemoTest, UpperCaseTextFollowsTheType) {
  SetText("caf\xE9");
  EXPECT_STREQ("CAF\xE9", memo->UpperCaseText(0, nullptr, 0, 4));
  memo->SetUpperCaseType(lmuAnsi);
  // The same stretch is asked for again, so the new type must also put the cached text out of use.
  EXPECT_STREQ("CAF\xC9", memo->UpperCaseText(0, nullptr, 0, 4));
}
