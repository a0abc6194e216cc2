/*
 * Checks the navigator, a cursor that turns a character position in a memo into a paragraph, a
 * line, an attribute index and offsets within them. It looks these up on demand and keeps them, so
 * several tests ask twice: once after Forget, for a fresh answer, and once after moving on with
 * the kept values, and both must agree. Line records, first-line numbers and attribute records are
 * written straight into the paragraphs where a test needs them, which fixes the expected numbers
 * without a real layout. The remaining tests cover errors, copying between navigators and who
 * frees them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "SysUtils.h"

namespace {

class NavigatorTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    nav = Create<TLoomNavigator>(memo);
  }
  void TearDown() override {
    // A memo frees the navigators still in its list, so this one has to go before the memo does;
    // afterwards the pointer would be dead.
    nav->Free();
    MemoTest::TearDown();
  }
  // A fresh navigator's view of a position, free of any cache.
  void At(int Pos) {
    // SetPos alone may go on using the paragraph and line found earlier, so they are dropped
    // first.
    nav->Forget();
    nav->SetPos(Pos);
  }
  // Replaces the line records of one paragraph. Bounds holds the start and stop of each line as
  // offsets in the paragraph, the stop being exclusive, so {0, 6}, {6, 11} cuts "alpha beta " into
  // "alpha " and "beta ".
  void SetLines(int Par, std::vector<std::pair<int, int>> Bounds) {
    TLinesList* lines = Create<TLinesList>();
    lines->Bind(Pars()->Par(Par));
    lines->SetLineTotal(static_cast<int>(Bounds.size()));
    for (size_t i = 0; i < Bounds.size(); ++i) {
      LineRec r{};
      r.Start = Bounds[i].first;
      r.Stop = Bounds[i].second;
      // On the last line the stretch from JustifyFrom to Stop is empty; on the earlier lines it is
      // the whole line.
      r.JustifyFrom = i + 1 == Bounds.size() ? r.Stop : r.Start;
      lines->StoreLine(static_cast<int>(i), r);
    }
    // Only the list object goes away here; the stored records stay with the paragraph it was bound
    // to.
    lines->Free();
  }
  TLoomNavigator* nav = nullptr;
};

const TSysCharSet& Seps(TLoomMemo* Memo) { return Memo->SeparatorSet(); }

}  // namespace

TEST_F(NavigatorTest, PositionsCountEachBreakAsTwoCharacters) {
  SetText("ab\r\ncd");
  // Paragraph 0 takes positions 0 to 3, its two characters and the break, so 'c' is at 4. Position
  // 6 is the end of the text, where no break is stored, yet it reads as CR like the end of any
  // paragraph.
  struct Case {
    int pos;
    char c;
    int par;
    int offset;
  } cases[] = {{0, 'a', 0, 0}, {1, 'b', 0, 1}, {2, '\r', 0, 2}, {3, '\n', 0, 3},
               {4, 'c', 1, 0}, {5, 'd', 1, 1}, {6, '\r', 1, 2}};
  for (const Case& c : cases) {
    At(c.pos);
    EXPECT_EQ(c.c, nav->CharAtPos()) << c.pos;
    EXPECT_EQ(c.par, nav->ParIndex()) << c.pos;
    EXPECT_EQ(c.offset, nav->ParOffset()) << c.pos;
  }
  // Walking forward with the caches kept gives the same answers.
  nav->Forget();
  nav->SetPos(0);
  // These two calls matter for their side effect: they fill the line and attribute caches at
  // position 0, which the moves below must then carry along correctly.
  nav->LineInParagraph();
  nav->AttrIndex();
  for (const Case& c : cases) {
    nav->SetPos(c.pos);
    EXPECT_EQ(c.c, nav->CharAtPos()) << c.pos;
    EXPECT_EQ(c.par, nav->ParIndex()) << c.pos;
    EXPECT_EQ(c.offset, nav->ParOffset()) << c.pos;
  }
}

TEST_F(NavigatorTest, SetPosKeepsTheParagraphThroughItsBreak) {
  SetText("ab\r\ncd");
  nav->SetPos(1);
  // Asking for the index makes the navigator look the paragraph up, so that the next SetPos has
  // one to keep.
  ASSERT_EQ(0, nav->ParIndex());
  nav->SetPos(3);  // the LF
  EXPECT_EQ(0, nav->ParIndex());
  EXPECT_EQ(3, nav->ParOffset());
  // Two characters and two for the break make 4 the first position outside paragraph 0, so the
  // kept paragraph has to be given up here.
  nav->SetPos(4);
  EXPECT_EQ(1, nav->ParIndex());
  EXPECT_EQ(0, nav->ParOffset());
  nav->SetPos(2);  // backwards: found again
  EXPECT_EQ(0, nav->ParIndex());
  EXPECT_EQ(2, nav->ParOffset());
}

TEST_F(NavigatorTest, ParIndexOfAnEmptyMemo) {
  nav->SetPos(0);
  EXPECT_EQ(0, nav->ParIndex());
  EXPECT_EQ(0, nav->ParOffset());
  // An empty memo still has one empty paragraph, so position 0 is already its end.
  EXPECT_EQ('\r', nav->CharAtPos());
}

// The estimate divides the position by the average paragraph size, breaks included. With 10
// characters and a break, position 9329 gives 9329 / 12 = 777. In the large case the average is
// 2100, and 2000000000 / 2100 = 952380.95 is cut to 952380.
TEST_F(NavigatorTest, TheEstimateIsExactForEqualParagraphs) {
  const int n = 100000, len = 10;
  // The last paragraph has no break, hence the 2 taken off.
  const int textLength = n * (len + 2) - 2;
  for (int k : {0, 1, 2, 777, 49999, 50000, 99998, 99999})
    for (int o : {0, 1, len / 2, len, len + 1}) {
      // Offset 11 would be the LF of a break, which the last paragraph lacks; the position would
      // lie past the end of the text.
      if (k == n - 1 && o > len) continue;
      ASSERT_EQ(k, TLoomNavigator::EstimateParagraph(k * (len + 2) + o, n, textLength))
          << k << " " << o;
    }
  // Products beyond 32 bits do not overflow.
  EXPECT_EQ(952380, TLoomNavigator::EstimateParagraph(2000000000, 1000000, 2099999998));
  // The empty memo: no text, but one paragraph.
  EXPECT_EQ(0, TLoomNavigator::EstimateParagraph(0, 1, 0));
  EXPECT_EQ(4, TLoomNavigator::EstimateParagraph(100, 5, 10));  // clamped to the last

  std::string text;
  // A break after the last piece would add an empty paragraph and spoil the equal lengths.
  for (int i = 0; i < n; ++i) text += i + 1 < n ? "0123456789\r\n" : "0123456789";
  SetText(text);
  ASSERT_EQ(textLength, Pars()->TextLength);
  for (int k : {0, 12345, 99999}) {
    At(k * (len + 2) + 3);
    EXPECT_EQ(k, nav->ParIndex());
    EXPECT_EQ(3, nav->ParOffset());
  }
}

TEST_F(NavigatorTest, WordMovesWithTheDefaultSeparators) {
  // 0         1           2
  // one two,three CR LF four
  SetText("one two,three\r\nfour");
  enum Op { Next, Prev, Start, End };
  // A paragraph break is a stop of its own: Next goes from 8 to 13, the end of "three", and only
  // then to 15, and Prev takes the same stops back. Start at the end of a word, as at 7 or 13,
  // goes to that word's start, while End on a separator, as at 3, stays. At both ends of the text
  // the position does not move.
  struct Case {
    Op op;
    int from;
    int to;
  } cases[] = {
      {Next, 0, 4},   {Next, 3, 4},  {Next, 4, 8},  {Next, 8, 13},  {Next, 13, 15}, {Next, 14, 15},
      {Next, 19, 19}, {Prev, 8, 4},  {Prev, 4, 0},  {Prev, 0, 0},   {Prev, 15, 13}, {Prev, 19, 15},
      {Prev, 13, 8},  {Start, 5, 4}, {Start, 7, 4}, {Start, 13, 8}, {Start, 0, 0},  {Start, 4, 4},
      {End, 4, 7},    {End, 8, 13},  {End, 3, 3},   {End, 17, 19},
  };
  for (const Case& c : cases) {
    At(c.from);
    switch (c.op) {
      case Next:
        nav->NextWord(Seps(memo));
        break;
      case Prev:
        nav->PrevWord(Seps(memo));
        break;
      case Start:
        nav->WordStart(Seps(memo));
        break;
      case End:
        nav->WordEnd(Seps(memo));
        break;
    }
    EXPECT_EQ(c.to, nav->Pos()) << "op " << c.op << " from " << c.from;
    // The cached paragraph agrees with a fresh look-up.
    int par = nav->ParIndex(), off = nav->ParOffset();
    At(c.to);
    EXPECT_EQ(par, nav->ParIndex());
    EXPECT_EQ(off, nav->ParOffset());
  }
}

TEST_F(NavigatorTest, CopyTextProducesTheBreaksAndStopsAtTheEnd) {
  SetText("ab\r\ncd");
  // The count is cut at the end of the text, so asking for 100 from position 1 yields 5
  // characters. A copy may begin inside a break, as at 3, and a count of 0 or a start at the end
  // gives an empty string.
  struct Case {
    int pos;
    int n;
    std::string text;
  } cases[] = {{1, 4, "b\r\nc"}, {1, 100, "b\r\ncd"}, {3, 2, "\nc"}, {6, 5, ""}, {0, 0, ""}};
  for (const Case& c : cases) {
    char buf[16];
    // The filler contains no zero, so the string comparison works only if CopyText writes the
    // terminator itself. The terminator is not part of the returned count.
    std::memset(buf, '#', sizeof buf);
    At(c.pos);
    int n = nav->CopyText(buf, c.n);
    EXPECT_EQ(c.text, std::string(buf)) << c.pos << " " << c.n;
    EXPECT_EQ(static_cast<int>(c.text.size()), n);
  }
}

TEST_F(NavigatorTest, LinesAndOffsetsInsideAParagraph) {
  SetText("alpha beta gamma\r\nx");
  SetLines(0, {{0, 6}, {6, 11}, {11, 16}});
  struct Case {
    int pos;
    int line;
    int lineOffset;
    const char* text;
  } cases[] = {{0, 0, 0, "alpha "}, {5, 0, 5, "alpha "}, {6, 1, 0, "beta "},
               {12, 2, 1, "gamma"}, {16, 2, 5, "gamma"}, {17, 2, 6, "gamma"}};
  for (const Case& c : cases) {
    At(c.pos);
    EXPECT_EQ(c.line, nav->LineInParagraph()) << c.pos;
    EXPECT_EQ(c.lineOffset, nav->LineOffset()) << c.pos;
    EXPECT_EQ(c.text, nav->LineText()) << c.pos;
  }
  // Moving forward keeps and advances the cached line.
  At(0);
  ASSERT_EQ(0, nav->LineInParagraph());
  for (const Case& c : cases) {
    nav->SetPos(c.pos);
    EXPECT_EQ(c.line, nav->LineInParagraph()) << c.pos;
  }
  At(7);
  nav->SetLineOffset(100);  // clamped to the line's stop
  EXPECT_EQ(11, nav->Pos());
  EXPECT_EQ(1, nav->LineInParagraph());
  nav->SetParOffset(100);  // clamped to the length
  EXPECT_EQ(16, nav->Pos());
  EXPECT_EQ(2, nav->LineInParagraph());
  nav->GoToParagraph(1);
  // 16 characters and the break put the second paragraph at 18.
  EXPECT_EQ(18, nav->Pos());
  EXPECT_EQ(0, nav->LineInParagraph());
  EXPECT_EQ('x', nav->CharAtPos());
}

TEST_F(NavigatorTest, DisplayLinesSkipHiddenParagraphs) {
  // Display lines: p0 0; p1 hidden (none, shown as 1); p2 1; p3 2..4; p4 5.
  SetText("p0\r\np1\r\np2\r\nalpha beta gamma\r\np4");
  SetLines(3, {{0, 6}, {6, 11}, {11, 16}});
  Pars()->Par(1)->Flags |= pfHidden;
  // The hidden paragraph takes up no display line, so it shares number 1 with the paragraph after
  // it, and a search by number has to skip it.
  const int firstLines[] = {0, 1, 1, 2, 5};
  for (int i = 0; i < 5; ++i) Pars()->Par(i)->FirstLine = firstLines[i];
  // The display count is 1 + 0 + 1 + 3 + 1 = 6. The plain line count below includes the hidden
  // paragraph and is 7.
  Pars()->DisplayLineCount = 6;
  Pars()->LineCount = 7;
  // Numbers outside the range go to the nearest end: 9 becomes 5 and -3 becomes 0.
  struct Case {
    int line;
    int par;
    int lineInPar;
    int shown;
  } cases[] = {{0, 0, 0, 0}, {1, 2, 0, 1}, {2, 3, 0, 2}, {3, 3, 1, 3},
               {4, 3, 2, 4}, {5, 4, 0, 5}, {9, 4, 0, 5}, {-3, 0, 0, 0}};
  for (bool wrap : {true, false})
    for (int startPar : {-1, 0, 4})
      for (const Case& c : cases) {
        memo->SetWordWrap(wrap);
        nav->Forget();
        if (startPar >= 0) nav->GoToParagraph(startPar);
        nav->SetDisplayLine(c.line);
        SCOPED_TRACE(::testing::Message()
                     << "wrap " << wrap << " from " << startPar << " line " << c.line);
        EXPECT_EQ(c.par, nav->ParIndex());
        EXPECT_EQ(c.lineInPar, nav->LineInParagraph());
        EXPECT_EQ(c.shown, nav->DisplayLine());
        // The wrapped lines start at offsets 0, 6 and 11, which is 6 times the line index, less 1
        // for the third.
        EXPECT_EQ(Pars()->Par(c.par)->StartPos + 6 * c.lineInPar - (c.lineInPar == 2 ? 1 : 0),
                  nav->Pos());
      }
  // The hidden paragraph shows as the display line of its first line.
  nav->GoToParagraph(1);
  EXPECT_FALSE(nav->ParagraphShown());
  EXPECT_EQ(1, nav->DisplayLine());
  // Without wrapping a line number is a paragraph index, hidden or not.
  memo->SetWordWrap(false);
  nav->SetLineNumber(1);
  EXPECT_EQ(1, nav->ParIndex());
  EXPECT_EQ(1, nav->LineNumber());
  // A number past the end goes to the last paragraph.
  nav->SetLineNumber(50);
  EXPECT_EQ(4, nav->ParIndex());
}

TEST_F(NavigatorTest, LineNumbersWithWrappedParagraphs) {
  SetText("p0\r\np1\r\np2\r\nalpha beta gamma\r\np4");
  SetLines(3, {{0, 6}, {6, 11}, {11, 16}});
  const int firstLines[] = {0, 1, 2, 3, 6};
  for (int i = 0; i < 5; ++i) Pars()->Par(i)->FirstLine = firstLines[i];
  Pars()->LineCount = 7;
  Pars()->DisplayLineCount = 7;
  struct Case {
    int line;
    int par;
    int pos;
  } cases[] = {{0, 0, 0}, {2, 2, 8}, {3, 3, 12}, {4, 3, 18}, {5, 3, 23}, {6, 4, 30}, {70, 4, 30}};
  for (const Case& c : cases) {
    nav->Forget();
    nav->SetLineNumber(c.line);
    EXPECT_EQ(c.par, nav->ParIndex()) << c.line;
    EXPECT_EQ(c.pos, nav->Pos()) << c.line;
    EXPECT_EQ(std::min(c.line, 6), nav->LineNumber()) << c.line;
  }
}

TEST_F(NavigatorTest, InvalidateDropsCachesOnlyAfterThePosition) {
  SetText("abcdefgh\r\nijklmnop\r\nqrstuvwx");
  TLoomNavigator* navs[4];
  const int positions[] = {2, 5, 7, 25};  // the last lies in paragraph 2
  for (int i = 0; i < 4; ++i) {
    navs[i] = Create<TLoomNavigator>(memo);
    navs[i]->SetPos(positions[i]);
    // These checks also fill the caches while each paragraph still has one line and no attribute
    // records. Without them nothing stale would exist to keep or drop.
    ASSERT_EQ(0, navs[i]->LineInParagraph());
    ASSERT_EQ(0, navs[i]->AttrIndex());
  }
  // Change the paragraphs under the caches: a second line from offset 4, and
  // an attribute record at offset 0.
  SetLines(0, {{0, 4}, {4, 8}});
  SetLines(2, {{0, 4}, {4, 8}});
  for (int p : {0, 2}) {
    Pars()->Par(p)->SetAttrCount(1);
    Pars()->Par(p)->Attr(0)->Position = 0;
  }
  // The change is reported from position 4 with paragraph 1 as the last one affected, so only the
  // navigators at 5 and 7 qualify.
  TLoomNavigator::InvalidateNavigators(memo->Navigators(), 4, 1);
  // At or before the position, and beyond the last paragraph: stale caches kept.
  EXPECT_EQ(0, navs[0]->LineInParagraph());
  // The attribute index is the telling value for position 2: computed anew it would be 1, as the
  // record at 0 lies before it, while its line is 0 either way. The navigator at 25 would give 1
  // for both.
  EXPECT_EQ(0, navs[0]->AttrIndex());
  EXPECT_EQ(0, navs[3]->LineInParagraph());
  EXPECT_EQ(0, navs[3]->AttrIndex());
  // After it: computed anew.
  for (int i : {1, 2}) {
    EXPECT_EQ(1, navs[i]->LineInParagraph()) << i;
    EXPECT_EQ(1, navs[i]->AttrIndex()) << i;
  }
  for (TLoomNavigator* n : navs) n->Free();
}

TEST_F(NavigatorTest, AttributeRecordsAcrossParagraphs) {
  // Records at absolute positions 1 and 4 (paragraph 0) and 12 (paragraph 2).
  SetText("abcdef\r\n\r\nghij");
  AttrRec a{};
  a.Style = asHighlight | asContext;
  a.Context = 7;
  // Each record carries its own position as context, so CurrentContext tells which record is in
  // force.
  for (int pos : {1, 4, 12}) {
    a.Context = pos;
    nav->SetPos(pos);
    // The position inside the record is left at 0; the navigator supplies it.
    nav->InsertAttr(a);
  }
  ASSERT_EQ(2, Pars()->Par(0)->AttrCount());
  EXPECT_EQ(4, Pars()->Par(0)->Attr(1)->Position);
  // Stored positions count from the start of the paragraph. Paragraph 2 starts at 10, after 6 + 2
  // and 0 + 2, so 12 becomes 2.
  EXPECT_EQ(2, Pars()->Par(2)->Attr(0)->Position);

  At(0);
  EXPECT_EQ(DefaultAttr(), nav->CurrentAttr());
  EXPECT_EQ(0, nav->CurrentContext());
  At(4);
  EXPECT_EQ(1, nav->CurrentContext());  // the record at 4 is not yet in force
  nav->SkipAttrsAtOffset();
  EXPECT_EQ(4, nav->CurrentContext());

  // The limit bounds the search: from 4 the next record is at 12, beyond 11, and backwards from 4
  // the previous one is at 1, below 2. In both cases the call returns false and the position
  // stays. The search crosses the empty paragraph, which has no records.
  struct Step {
    bool next;
    int limit;
    bool moved;
    int pos;
  } steps[] = {{true, 100, true, 1},  {true, 100, true, 4},   {true, 11, false, 4},
               {true, 100, true, 12}, {true, 100, false, 12}, {false, 0, true, 4},
               {false, 2, false, 4},  {false, 0, true, 1},    {false, 0, false, 1}};
  At(0);
  for (const Step& s : steps) {
    bool moved = s.next ? nav->NextAttrStart(s.limit) : nav->PrevAttrStart(s.limit);
    EXPECT_EQ(s.moved, moved) << s.pos;
    EXPECT_EQ(s.pos, nav->Pos()) << s.pos;
    int par = nav->ParIndex(), off = nav->ParOffset(), attr = nav->AttrIndex();
    // Besides giving the fresh answer to compare with, this starts the next step from the same
    // position without old caches.
    At(s.pos);
    EXPECT_EQ(par, nav->ParIndex());
    EXPECT_EQ(off, nav->ParOffset());
    EXPECT_EQ(attr, nav->AttrIndex());
  }

  At(4);
  nav->DeleteAttr();
  EXPECT_EQ(1, Pars()->Par(0)->AttrCount());
  EXPECT_EQ(1, Pars()->Par(0)->Attr(0)->Position);
}

TEST_F(NavigatorTest, Errors) {
  TComponent* other = Create<TComponent>(nullptr);
  try {
    Create<TLoomNavigator>(other);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ("Internal error: component is not a TLoomMemo", e.Message());
  }
  other->Free();
  // Only the fixture's navigator is listed besides the memo's own.
  EXPECT_EQ(kMemoOwnNavigators + 1, memo->Navigators()->Count());

  SetText("abcdef");
  nav->SetPos(2);
  AttrRec a{};
  nav->InsertAttr(a);
  for (int pos : {0, 3, 6}) {  // before, after and past every record
    At(pos);
    try {
      // A record is deleted only when it lies exactly at the position. The single one is at 2, so
      // none of these positions matches, and the call throws and leaves the record in place.
      nav->DeleteAttr();
      FAIL() << pos;
    } catch (const Exception& e) {
      EXPECT_EQ("Internal LoomMemo error", e.Message());
    }
    EXPECT_EQ(1, Pars()->Par(0)->AttrCount());
  }
}

TEST_F(NavigatorTest, StaticStyleFollowsTheCodesOfTheLine) {
  SetText(
      "a\x02"
      "b\x01"
      "c\x02"
      "d");
  nav->SetPos(4);
  // The same position gives 3 in the table below, so the 0 here comes from the format being off.
  EXPECT_EQ(0, nav->StaticStyleAtPos());  // without static format
  Pars()->StaticFormat = 1;
  // Code 2 switches bit 1 and code 1 switches bit 2, and a code takes effect at the position after
  // it. The style goes from 0 to 1 after position 1, to 3 after 3 and to 2 after 5, where the
  // second code 2 clears its bit again. The last entry is the end of the text.
  const uint8_t styles[] = {0, 0, 1, 1, 3, 3, 2, 2};
  for (int pos = 0; pos < 8; ++pos) {
    At(pos);
    EXPECT_EQ(styles[pos], nav->StaticStyleAtPos()) << pos;
  }
  Pars()->Par(0)->SetStartStyle(0x20);
  At(3);
  // The codes work on top of the paragraph's start style: one code 2 before position 3 turns 0x20
  // into 0x21.
  EXPECT_EQ(0x21, nav->StaticStyleAtPos());
}

namespace {
class FreeRecorder : public TObject {
  KL_CLASS(FreeRecorder, TObject)
 public:
  void NavFreed(TLoomNavigator* Sender) { freed.push_back(Sender); }
  // The pointers serve for comparison only, since the objects behind them are being freed.
  std::vector<TLoomNavigator*> freed;
};
}  // namespace

// The fixture is not used because the test has to destroy the memo itself.
TEST(NavigatorLifetime, TheMemoFreesTheNavigatorsStillListed) {
  TLoomMemo* memo = Create<TLoomMemo>(nullptr);
  // The recorder has to outlive the memo, whose destruction still fires the second navigator's
  // event.
  FreeRecorder rec;
  TLoomNavigator* a = Create<TLoomNavigator>(memo);
  TLoomNavigator* b = Create<TLoomNavigator>(memo);
  a->OnFree = TNavigatorEvent(&rec, &FreeRecorder::NavFreed);
  b->OnFree = TNavigatorEvent(&rec, &FreeRecorder::NavFreed);
  ASSERT_EQ(kMemoOwnNavigators + 2, memo->Navigators()->Count());
  a->Free();
  EXPECT_EQ(kMemoOwnNavigators + 1, memo->Navigators()->Count());
  // The memo's own navigators fill the front of the list, and b moves up into the place a has
  // left.
  EXPECT_EQ(b, memo->Navigators()->Items(kMemoOwnNavigators));
  memo->Free();
  // One entry comes from the explicit Free and one from the memo's destruction; neither navigator
  // reports twice.
  EXPECT_EQ((std::vector<TLoomNavigator*>{a, b}), rec.freed);
}

TEST_F(NavigatorTest, AssignCopiesThePositionAndCaches) {
  SetText("alpha beta gamma\r\nx");
  SetLines(0, {{0, 6}, {6, 11}, {11, 16}});
  nav->SetPos(8);
  // Fills the line cache before the copy: offset 8 lies in the second line, 6 to 11.
  nav->LineInParagraph();
  TLoomNavigator* other = Create<TLoomNavigator>(memo);
  other->Assign(nav);
  EXPECT_EQ(8, other->Pos());
  EXPECT_EQ(0, other->ParIndex());
  EXPECT_EQ(1, other->LineInParagraph());
  EXPECT_EQ("beta ", other->LineText());
  other->Free();
}
