/*
 * Tests ReplaceRange, which swaps a stretch of text for another while keeping paragraphs,
 * positions, line records, attributes and pending ranges in step. The tests set up a text, run one
 * or more edits through the fixture's Replace, and compare the paragraphs and the returned deltas
 * with expected values. Replace also checks the caches of the end navigator, and CheckConsistent
 * recomputes the counters from the paragraphs. Tables of cases cover single rules; the last test
 * runs random edits against a plain string as the model. Positions count each break as two
 * characters.
 */
#include "ReplaceRange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "LineLayout.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "SysUtils.h"

namespace {

using Strings = std::vector<std::string>;

class ReplaceTest : public MeasuringMemoTest {
 protected:
  // Replaces From .. To by Text; EndPos receives where the end navigator stops.
  TReplaceResult Replace(int From, int To, const char* Text, bool Close = false,
                         bool Discard = false) {
    TLoomNavigator* s = Create<TLoomNavigator>(memo);
    TLoomNavigator* e = Create<TLoomNavigator>(memo);
    s->SetPos(From);
    e->SetPos(To);
    // Both navigators are handed in already placed. The end one is left behind the inserted text,
    // and its position must be read before Forget drops what it holds.
    TReplaceResult r = ReplaceRange(Pars(), Text, s, e, Close, Discard);
    endPos = e->Pos();
    startPos = s->Pos();
    // The end navigator's caches agree with a fresh look-up.
    int offset = e->ParOffset(), par = e->ParIndex(), attr = e->AttrIndex();
    // Forget makes the following SetPos look everything up again, so a stale paragraph, offset or
    // attribute index left by ReplaceRange shows as a difference.
    e->Forget();
    e->SetPos(endPos);
    EXPECT_EQ(par, e->ParIndex());
    EXPECT_EQ(offset, e->ParOffset());
    EXPECT_EQ(attr, e->AttrIndex());
    s->Free();
    e->Free();
    return r;
  }
  // Lays out every paragraph and counts the lines as the memo does.
  void LayoutAll(int Window) {
    int line = 0;
    for (int i = 0; i < Pars()->Count(); ++i) {
      int first = 0;
      LayoutParagraph(memo, canvas, i, first, Window, true);
      // FirstLine is the sum of the line counts before the paragraph, so it can be set only as the
      // layout proceeds in order.
      Pars()->Par(i)->FirstLine = line;
      line += Pars()->Par(i)->LineCountOf();
    }
    Pars()->LineCount = Pars()->DisplayLineCount = line;
  }
  // Every counter and record agrees with the paragraphs.
  void CheckConsistent() {
    // Walks the list once with running totals, so a wrong record is reported at the first
    // paragraph where it differs. The assertions leave this function but not the calling test.
    TParagraphsList* l = Pars();
    int pos = 0, line = 0, lines = 0;
    for (int i = 0; i < l->Count(); ++i) {
      const ParagraphRec* p = l->Par(i);
      ASSERT_EQ(pos, p->StartPos) << i;
      ASSERT_EQ(line, p->FirstLine) << i;
      const int len = p->GetLength();
      // An empty paragraph may have no text at all, and strlen must not be given a null pointer.
      if (len > 0) {
        ASSERT_EQ(len, static_cast<int>(std::strlen(p->Text))) << i;
      }
      int stop = 0;
      for (int k = 0; k < p->LineCountOf(); ++k) {
        LineRec r = k == 0 ? p->GetLine0() : p->Extra->Lines[static_cast<size_t>(k - 1)];
        // Each line must begin where the one before stopped, and the last must stop at the length,
        // so no character is skipped or shown twice. Empty lines are allowed.
        ASSERT_EQ(stop, r.Start) << i << " line " << k;
        ASSERT_LE(r.Start, r.Stop) << i << " line " << k;
        stop = r.Stop;
      }
      ASSERT_EQ(len, stop) << i;
      pos += len + 2;
      line += p->LineCountOf();
      lines += p->LineCountOf();
    }
    // The loop adds a break after every paragraph, but the last one has none, hence the 2 taken
    // off.
    ASSERT_EQ(pos - 2, l->TextLength);
    ASSERT_EQ(lines, l->LineCount);
    ASSERT_EQ(lines, l->DisplayLineCount);
  }
  // Position is an offset in the paragraph here, unlike in a standalone start attribute, where it
  // counts users.
  AttrRec Highlight(int Position) {
    AttrRec a{};
    a.Position = Position;
    a.Style = asHighlight;
    a.Foreground = a.Background = -1;
    return a;
  }
  std::vector<int> AttrPositions(int Par) {
    std::vector<int> v;
    const ParagraphRec* p = Pars()->Par(Par);
    // A paragraph without an extension reports zero attributes, so the loop never touches a null
    // Extra.
    for (int i = 0; i < p->AttrCount(); ++i) v.push_back(p->Extra->Attrs[size_t(i)].Position);
    return v;
  }
  int endPos = 0;
  int startPos = 0;
};

}  // namespace

TEST_F(ReplaceTest, ReplacingText) {
  // The text, the insertion and the expected paragraphs go with from and to as flat positions. The
  // deltas count a break as two characters however it was written: "a\nb" put into an empty text
  // gives a charDelta of 4 and an endPos of 4. Codes that are added and blanks that are dropped
  // count as well: "\x02word" with closing grows the text by 6, not 5.
  struct Case {
    const char* name;
    std::string text;
    bool codes;
    int from, to;
    const char* insert;
    bool close, discard;
    Strings pars;
    int countChange, charDelta, lineDelta;
    int endPos;
  } cases[] = {
      {"a break typed between two letters",
       "ab",
       false,
       1,
       1,
       "x\r\ny",
       false,
       false,
       {"ax", "yb"},
       1,
       4,
       1,
       5},
      {"a break deleted", "ab\r\ncd", false, 2, 4, nullptr, false, false, {"abcd"}, -1, -2, -1, 2},
      {"nothing for nothing", "ab", false, 1, 1, nullptr, false, false, {"ab"}, 0, 0, 0, 1},
      {"a lone LF is a break", "", false, 0, 0, "a\nb", false, false, {"a", "b"}, 1, 4, 1, 4},
      {"LF CR is one break", "", false, 0, 0, "a\n\rb", false, false, {"a", "b"}, 1, 4, 1, 4},
      {"CR CR is two", "", false, 0, 0, "a\r\rb", false, false, {"a", "", "b"}, 2, 6, 2, 6},
      {"CR LF CR LF is two", "", false, 0, 0, "\r\n\r\n", false, false, {"", "", ""}, 2, 4, 2, 4},
      {"a code is closed after the word",
       "ab",
       true,
       1,
       1,
       "\x02word",
       true,
       false,
       {"a\x02word\x02"
        "b"},
       0,
       6,
       0,
       7},
      {"without close codes none is added",
       "ab",
       true,
       1,
       1,
       "\x02word",
       false,
       false,
       {"a\x02wordb"},
       0,
       5,
       0,
       6},
      {"a removed code is put back",
       "a\x02"
       "bc\x02"
       "d",
       true,
       1,
       3,
       nullptr,
       true,
       false,
       {"a\x02"
        "c\x02"
        "d"},
       0,
       -1,
       0,
       2},
      {"closing codes come in their order",
       "",
       true,
       0,
       0,
       "\x04\x03\x02\x01\x15",
       true,
       false,
       {"\x04\x03\x02\x01\x15\x15\x01\x02\x03\x04"},
       0,
       10,
       0,
       10},
      {"codes are letters without static format",
       "",
       false,
       0,
       0,
       "\x02",
       true,
       false,
       {"\x02"},
       0,
       1,
       0,
       1},
      {"pasted blanks do not end a paragraph",
       "ab  ",
       false,
       4,
       4,
       "  \r\nx",
       false,
       true,
       {"ab", "x"},
       1,
       1,
       1,
       5},
      {"blanks before more text stay",
       "ab  cd",
       false,
       4,
       4,
       "x  ",
       false,
       true,
       {"ab  x  cd"},
       0,
       3,
       0,
       7},
      {"blanks typed at the end go", "ab", false, 2, 2, "x  ", false, true, {"abx"}, 0, 1, 0, 3},
      {"three paragraphs become one",
       "ab\r\ncd\r\nef",
       false,
       1,
       9,
       nullptr,
       false,
       false,
       {"af"},
       -2,
       -8,
       -2,
       1},
      {"a break replaced by a break",
       "ab\r\ncd",
       false,
       1,
       5,
       "X\rY",
       false,
       false,
       {"aX", "Yd"},
       0,
       0,
       0,
       5},
      {"an end on the LF takes the whole break",
       "ab\r\ncd",
       false,
       1,
       3,
       nullptr,
       false,
       false,
       {"acd"},
       -1,
       -3,
       -1,
       1},
      {"an end before the start inserts at the start",
       "abcd",
       false,
       3,
       1,
       "x",
       false,
       false,
       {"abcxd"},
       0,
       1,
       0,
       4},
      {"a start on the LF inserts after the break",
       "ab\r\ncd",
       false,
       3,
       3,
       "x",
       false,
       false,
       {"ab", "xcd"},
       0,
       1,
       0,
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, so the setting of the case before does not carry over, and before
    // the text is put in.
    Pars()->StaticFormat = c.codes;
    SetText(c.text);
    const int count = Pars()->Count();
    TReplaceResult r = Replace(c.from, c.to, c.insert, c.close, c.discard);
    EXPECT_EQ(c.pars, Texts(Pars()));
    EXPECT_EQ(c.countChange, Pars()->Count() - count);
    EXPECT_EQ(c.charDelta, r.CharDelta);
    EXPECT_EQ(c.lineDelta, r.LineDelta);
    EXPECT_FALSE(r.AttributesRemoved);
    EXPECT_EQ(c.endPos, endPos);
    // Expected after every case, even the one that replaces nothing by nothing.
    EXPECT_EQ(1, Pars()->FormatChanged);
    CheckConsistent();
  }
}

TEST_F(ReplaceTest, AttributeRecordsMoveOrGo) {
  // first and second are the record offsets expected in paragraphs 0 and 1 after the edit.
  // Inserting "xy" at 4 moves the record at 5 to 7 and leaves those at 1 and 3. Deleting 2 to 4
  // drops the one at 3 and moves 5 to 3.
  struct Case {
    const char* name;
    int from, to;
    const char* insert;
    bool removed;
    std::vector<int> first, second;
  } cases[] = {
      {"after the range they move", 4, 4, "xy", false, {1, 3, 7}, {3}},
      {"inside the range they go", 2, 4, nullptr, true, {1, 3}, {3}},
      {"one at the insertion point goes", 3, 3, "x", true, {1, 6}, {3}},
      // The record at 5 goes; the one at offset 3 of "ghij" comes to 5.
      {"across a break", 4, 10, nullptr, true, {1, 3, 5}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText("abcdef\r\nghij\r\nk");
    ParagraphRec* p = Pars()->Par(0);
    p->MakeExtra();
    p->Extra->Attrs = {Highlight(1), Highlight(3), Highlight(5)};
    Pars()->Par(1)->MakeExtra();
    Pars()->Par(1)->Extra->Attrs = {Highlight(3)};
    Pars()->Par(2)->MakeExtra();
    // This record lies behind every edit and must keep its offset 0, even when its paragraph moves
    // up by one.
    Pars()->Par(2)->Extra->Attrs = {Highlight(0)};
    TReplaceResult r = Replace(c.from, c.to, c.insert);
    EXPECT_EQ(c.removed, r.AttributesRemoved);
    EXPECT_EQ(c.first, AttrPositions(0));
    // In the case across a break, paragraph 1 is the former paragraph 2, since "ghij" was joined
    // to the first. Position 10 is offset 2 in "ghij", so its record at 3 lands at 4 + (3 - 2) =
    // 5.
    EXPECT_EQ(c.second, AttrPositions(1));
    EXPECT_EQ(std::vector<int>{0}, AttrPositions(Pars()->Count() - 1));
  }
}

TEST_F(ReplaceTest, NewParagraphsStartInTheStateOfTheInsertionPoint) {
  SetText("abcdef\r\nk");
  ParagraphRec* p = Pars()->Par(0);
  p->MakeExtra();
  AttrRec keyword = Highlight(2);
  keyword.Context = 7;
  p->Extra->Attrs = {keyword};
  // The insertion point at 4 lies behind the record at 2, so the text there is in the state of
  // that record, and the two new paragraphs must start in it.
  TReplaceResult r = Replace(4, 4, "\r\n\r\n");
  EXPECT_FALSE(r.AttributesRemoved);
  EXPECT_EQ((Strings{"abcd", "", "ef", "k"}), Texts(Pars()));
  // One standalone copy, shared by both new paragraphs.
  const AttrRec* a = Pars()->Par(1)->GetStartAttr();
  EXPECT_EQ(a, Pars()->Par(2)->GetStartAttr());
  EXPECT_EQ(7, a->Context);
  EXPECT_EQ(2, a->Position);  // its count of users
  EXPECT_EQ(std::vector<int>{2}, AttrPositions(0));
  // "k" existed before the edit, so its own start attribute is left alone.
  EXPECT_EQ(DefaultAttr(), Pars()->Par(3)->GetStartAttr());
  // A record without a highlight hands on the default.
  SetText("abcdef");
  p = Pars()->Par(0);
  p->MakeExtra();
  p->Extra->Attrs = {keyword};
  // Clearing the style removes the highlight bit, so there is nothing to hand on but the default.
  p->Extra->Attrs[0].Style = 0;
  Replace(4, 4, "\r");
  EXPECT_EQ(DefaultAttr(), Pars()->Par(1)->GetStartAttr());
  // With static format a new paragraph starts in the style the one before ends in.
  Pars()->StaticFormat = 1;
  SetText(
      "a\x02"
      "bc");
  // Position 3 is just behind "b", the code counting as one character.
  Replace(3, 3, "\r\x01x\ry");
  EXPECT_EQ((Strings{"a\x02"
                     "b",
                     "\x01x", "yc"}),
            Texts(Pars()));
  EXPECT_EQ(0, Pars()->Par(0)->GetStartStyle());
  // The code in paragraph 0 leaves style 1 at its end. The \x01 in paragraph 1 then adds to it, so
  // paragraph 2 starts in 3.
  EXPECT_EQ(1, Pars()->Par(1)->GetStartStyle());
  EXPECT_EQ(3, Pars()->Par(2)->GetStartStyle());
}

TEST_F(ReplaceTest, FormatRangeFollowsTheEdit) {
  // formatFrom and formatTo are the paragraphs waiting for layout before the edit, newFrom and
  // newTo those after it. A range behind the edit only shifts by the change in paragraphs, so 4 to
  // 5 becomes 3 to 4 or 6 to 7. One that touches the edit or ends before it is stretched to take
  // in the edited paragraphs. A formatTo of -1 means nothing is waiting, and formatFrom is then
  // ignored.
  struct Case {
    const char* name;
    int from, to;
    const char* insert;
    int formatFrom, formatTo;
    int newFrom, newTo;
  } cases[] = {
      // Paragraphs 2 and 3 joined (one paragraph less).
      {"after the range", 7, 9, nullptr, 4, 5, 3, 4},
      {"inside the range", 7, 9, nullptr, 2, 3, 2, 2},
      {"before the range", 7, 9, nullptr, 0, 1, 0, 2},
      {"from inside to after", 7, 9, nullptr, 3, 5, 2, 4},
      {"nothing waiting", 7, 9, nullptr, 0, -1, 2, 2},
      {"nothing waiting, an old start after", 7, 9, nullptr, 5, -1, 2, 2},
      // Two breaks typed into paragraph 2.
      {"after, two more", 7, 7, "\r\r", 4, 5, 6, 7},
      {"up to the edit", 7, 7, "\r\r", 0, 2, 0, 4},
      {"the edited one", 7, 7, "\r\r", 2, 2, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One letter and a break make three positions, so paragraph 2 starts at 6. Positions 7 to 9
    // are thus the break between paragraphs 2 and 3.
    SetText("a\r\nb\r\nc\r\nd\r\ne\r\nf");
    Pars()->FormatFrom = c.formatFrom;
    Pars()->FormatTo = c.formatTo;
    Replace(c.from, c.to, c.insert);
    EXPECT_EQ(c.newFrom, Pars()->FormatFrom);
    EXPECT_EQ(c.newTo, Pars()->FormatTo);
  }
}

TEST_F(ReplaceTest, LaterParagraphsShift) {
  SetText("aaaa bbbb cccc\r\nx\r\nyy");
  LayoutAll(WindowFor(5));
  ASSERT_EQ(3, Pars()->Par(0)->LineCountOf());
  ASSERT_EQ(3, Pars()->Par(1)->FirstLine);
  // Empties the pending range, so that what is checked below comes from this edit alone.
  Pars()->DirtyToPar = -1;
  // Two paragraphs in place of the first: its three lines become two.
  TReplaceResult r = Replace(2, 12, "\r");
  EXPECT_EQ((Strings{"aa", "cc", "x", "yy"}), Texts(Pars()));
  EXPECT_EQ(-1, r.LineDelta);
  // Ten characters go and a break of two comes in.
  EXPECT_EQ(-8, r.CharDelta);
  // Paragraph 2 is the former "x": its line goes from 3 to 2 and its position from 16 to 8.
  EXPECT_EQ(2, Pars()->Par(2)->FirstLine);
  EXPECT_EQ(8, Pars()->Par(2)->StartPos);
  EXPECT_EQ(11, Pars()->Par(3)->StartPos);
  EXPECT_EQ(-1, Pars()->DirtyLineShift);
  EXPECT_EQ(1, Pars()->DirtyToPar);  // paragraph 0 widened by one more
  EXPECT_EQ(0, Pars()->DirtyFromPar);
  CheckConsistent();
}

TEST_F(ReplaceTest, AnEditInsideAWrappedParagraphPatchesItsLines) {
  auto lines = [&](int Par) {
    std::vector<std::pair<int, int>> v;
    const ParagraphRec* p = Pars()->Par(Par);
    for (int k = 0; k < p->LineCountOf(); ++k) {
      LineRec l = k == 0 ? p->GetLine0() : p->Extra->Lines[size_t(k - 1)];
      v.push_back({l.Start, l.Stop});
    }
    return v;
  };
  using Lines = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    int from, to;
    const char* insert;
    bool attr;  // a record at offset 8
    Lines after;
    bool shifted;
    int lineDelta;
  } cases[] = {
      {"a letter typed",
       7,
       7,
       "x",
       false,
       {{0, 5}, {5, 11}, {11, 16}, {16, 21}, {21, 25}},
       true,
       0},
      {"a deletion over three lines",
       7,
       17,
       nullptr,
       false,
       {{0, 5}, {5, 7}, {7, 7}, {7, 10}, {10, 14}},
       true,
       0},
      {"a deletion that takes a record", 7, 9, nullptr, true, {{0, 5}, {5, 22}}, false, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText("aaaa bbbb cccc dddd eeee\r\nz");
    if (c.attr) {
      Pars()->Par(0)->MakeExtra();
      Pars()->Par(0)->Extra->Attrs = {Highlight(8)};
    }
    LayoutAll(WindowFor(5));
    // The starting layout is checked first, since the expected lines below are derived from it.
    ASSERT_EQ((Lines{{0, 5}, {5, 10}, {10, 15}, {15, 20}, {20, 24}}), lines(0));
    TReplaceResult r = Replace(c.from, c.to, c.insert);
    EXPECT_EQ(c.after, lines(0));
    // LinesShifted is set when the lines were patched in place, and stays 0 when they were merged.
    EXPECT_EQ(c.shifted, Pars()->LinesShifted != 0);
    EXPECT_EQ(c.lineDelta, r.LineDelta);
    EXPECT_EQ(c.attr, r.AttributesRemoved);
    EXPECT_EQ(5 + c.lineDelta, Pars()->Par(1)->FirstLine);
    // The last line never counts as stretched.
    LineRec last =
        c.after.size() == 1 ? Pars()->Par(0)->GetLine0() : Pars()->Par(0)->Extra->Lines.back();
    // A JustifyFrom at or behind the end of the text leaves no character to stretch.
    EXPECT_GE(last.JustifyFrom, Pars()->Par(0)->GetLength());
    CheckConsistent();
  }
}

TEST_F(ReplaceTest, TypingAtTheEndReusesTheBuffer) {
  const std::string text(640, 'a');
  SetText(text);
  // This edit gives the paragraph a buffer sized for 641 characters. The slack is 641 / 64 = 10,
  // so it holds up to 651 before it must be replaced.
  Replace(640, 640, "b");
  const char* buffer = Pars()->Par(0)->Text;
  // 1/64 of slack: ten more letters fit in place.
  for (int i = 0; i < 10; ++i) Replace(641 + i, 641 + i, "c");
  EXPECT_EQ(buffer, Pars()->Par(0)->Text);
  EXPECT_EQ(text + "b" + std::string(10, 'c'), Texts(Pars())[0]);
  // The 652nd character no longer fits, so the text has to move to a new buffer with its contents
  // intact.
  Replace(651, 651, "d");
  EXPECT_NE(buffer, Pars()->Par(0)->Text);
  EXPECT_EQ(text + "b" + std::string(10, 'c') + "d", Texts(Pars())[0]);
  // Deleting everything leaves an empty paragraph without text.
  Replace(0, 652, nullptr);
  EXPECT_EQ(nullptr, Pars()->Par(0)->Text);
  EXPECT_EQ(0, Pars()->TextLength);
}

TEST_F(ReplaceTest, TextTooLong) {
  // The size is the length plus a 64th of it plus one: 100 + 1 + 1 = 102.
  EXPECT_EQ(102, ParTextAllocSize(100));
  // The longest length whose size still fits an int: 2114445437 + 33038209 + 1 is exactly
  // 2147483647. One character more would overflow, so it must raise instead.
  EXPECT_EQ(2147483647, ParTextAllocSize(2114445437));
  try {
    ParTextAllocSize(2114445438);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ("Text too long", e.Message());
  }
}

TEST_F(ReplaceTest, ManyRandomEditsKeepTheRecordsConsistent) {
  // The flat text with every break as CR LF is the model.
  std::mt19937 rng(20261212);
  auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
  const char* breaks[] = {"\r\n", "\n\r", "\r", "\n"};
  const char letters[] = "ab \t";
  SetText("start");
  std::string model = "start";
  const int window = WindowFor(6);
  for (int step = 0; step < 2000; ++step) {
    // A fresh layout every 100 steps gives later edits wrapped paragraphs to patch; in between,
    // the patched lines pile up.
    if (step % 100 == 0) LayoutAll(window);
    int a = pick(static_cast<int>(model.size()) + 1);
    // About six in ten edits replace nothing; the others take up to 11 characters, cut off at the
    // end of the text.
    int b = pick(10) < 6 ? a : std::min<int>(static_cast<int>(model.size()), a + pick(12));
    std::string insert, normal;
    // One time in three nothing is inserted, which leaves a plain deletion or an edit that changes
    // nothing.
    if (pick(3) > 0) {
      int n = 1 + pick(8);
      for (int k = 0; k < n; ++k) {
        if (pick(6) == 0)
          insert += breaks[pick(4)];
        else
          insert += letters[pick(4)];
      }
    }
    // As a loaded text reads it: CR, LF, CR LF and LF CR are one break each.
    for (size_t k = 0; k < insert.size(); ++k) {
      char c = insert[k];
      if (c != '\r' && c != '\n') {
        normal += c;
        continue;
      }
      normal += "\r\n";
      // Skips the second half of a mixed pair. It works on the finished string, because two pieces
      // picked one after the other, such as "\r" and "\n", also join into one break.
      if (k + 1 < insert.size() && insert[k + 1] == (c == '\r' ? '\n' : '\r')) ++k;
    }
    // A position on the LF of a break counts as after it.
    auto offLF = [&](int p) {
      // The model holds breaks as CR LF, so a position between the two moves one further, to the
      // start of the next paragraph.
      return p > 0 && p < static_cast<int>(model.size()) && model[size_t(p)] == '\n' &&
                     model[size_t(p - 1)] == '\r'
                 ? p + 1
                 : p;
    };
    a = offLF(a);
    b = std::max(a, offLF(b));
    TReplaceResult r = Replace(a, b, insert.empty() ? nullptr : insert.c_str());
    // The model gets the normalized text, the list the raw one; both must end up the same.
    model.replace(size_t(a), size_t(b - a), normal);
    ASSERT_EQ(static_cast<int>(normal.size()) - (b - a), r.CharDelta) << step;
    ASSERT_EQ(a + static_cast<int>(normal.size()), endPos) << step;
    // A failed assertion inside CheckConsistent returns only from there, so this wrapper is needed
    // to stop at the first bad step.
    ASSERT_NO_FATAL_FAILURE(CheckConsistent()) << step;
    ASSERT_EQ(model, SaveOf(Pars(), false)) << step;
  }
  // Saved and loaded again, the same paragraphs.
  std::vector<std::string> before = Texts(Pars());
  std::string saved = SaveOf(Pars(), false);
  TParagraphsList* other = Create<TParagraphsList>();
  LoadInto(other, saved);
  EXPECT_EQ(before, Texts(other));
  other->Free();
}
