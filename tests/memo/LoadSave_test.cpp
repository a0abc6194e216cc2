/*
 * Pins down how bytes from a stream become paragraphs and how paragraphs are written back as
 * bytes. The tests load through LoadInto, which also returns the kind of break found, or call
 * LoadParagraphs directly where the stream position, the progress routine or a failing read
 * matters. They then compare the texts, TextLength and the format and dirty counters. A further
 * LoadInto replaces what the list held, so one test can run many cases on it. Texts longer than a
 * loading buffer check that buffer edges leave no trace in the result.
 */
#include <gtest/gtest.h>

#include "MemoFixture.h"
#include "SysUtils.h"

namespace {

class LoadSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { list = Create<TParagraphsList>(); }
  void TearDown() override { list->Free(); }
  TParagraphsList* list = nullptr;
};

using Pars = std::vector<std::string>;

}  // namespace

TEST_F(LoadSaveTest, BytesBecomeParagraphs) {
  struct Case {
    std::string bytes;
    // Takes the place of a NUL byte; with 0 the text ends at the first NUL instead.
    char null;
    bool discard;
    Pars pars;
    // A break counts as two characters whatever its bytes: "\r\r" gives 4 for three empty
    // paragraphs.
    int textLength;
    // Is pbCRLF as well when the bytes hold no break at all.
    TLoomLineBreak kind;
  } cases[] = {
      {"", 0, false, {""}, 0, pbCRLF},
      {"a\r\nb", 0, false, {"a", "b"}, 4, pbCRLF},
      {"\r\r", 0, false, {"", "", ""}, 4, pbCR},
      {"\r\n\r\n", 0, false, {"", "", ""}, 4, pbCRLF},
      {"\n\n", 0, false, {"", "", ""}, 4, pbLF},
      {"a\n\rb", 0, false, {"a", "b"}, 4, pbLFCR},
      {"a\nb\r\nc", 0, false, {"a", "b", "c"}, 7, pbCRLF},  // the last break decides
      {"a\r\nb\rc", 0, false, {"a", "b", "c"}, 7, pbCR},
      {"a\r\n", 0, false, {"a", ""}, 3, pbCRLF},
      {"a\r", 0, false, {"a", ""}, 3, pbCR},
      {std::string("ab\0cd", 5), 0, false, {"ab"}, 2, pbCRLF},
      {std::string("ab\0cd", 5), '?', false, {"ab?cd"}, 5, pbCRLF},
      {std::string("a\r\0b", 4), 0, false, {"a", ""}, 3, pbCR},
      {"a \t\r\nb", 0, true, {"a", "b"}, 4, pbCRLF},
      {"a \t\r\nb", 0, false, {"a \t", "b"}, 6, pbCRLF},
      {"  \r\n x  ", 0, true, {"", " x"}, 4, pbCRLF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    TLoomLineBreak kind = LoadInto(list, c.bytes, c.null, c.discard);
    EXPECT_EQ(c.pars, Texts(list));
    EXPECT_EQ(c.textLength, list->TextLength);
    EXPECT_EQ(c.kind, kind);
    for (int i = 0; i < list->Count(); ++i) {
      const ParagraphRec* p = list->Par(i);
      // Nothing has been laid out yet, so each paragraph counts as one line and its first line
      // equals its index.
      EXPECT_EQ(i, p->FirstLine);
      // An empty paragraph has a null Text, so the length has to be looked at before the text is
      // read.
      EXPECT_EQ(p->GetLength() == 0, p->Text == nullptr);
      if (i > 0) {
        const ParagraphRec* q = list->Par(i - 1);
        // Positions give a break two places even when it was a lone CR or LF: in "a\nb\r\nc" the
        // paragraphs start 3 apart, one letter and two for the break.
        EXPECT_EQ(q->StartPos + q->GetLength() + 2, p->StartPos);
      }
    }
  }
}

TEST_F(LoadSaveTest, ANulLeavesTheStreamAtIt) {
  TMemoryStream* s = StreamOf(std::string("xy\r\nab\0cd", 9));
  list->LoadParagraphs(s, 0, 0, nullptr, nullptr, false);
  // "xy", CR LF and "ab" take bytes 0 to 5, so the NUL is byte 6 and the stream stands on it, not
  // behind it.
  EXPECT_EQ(6, s->Position());
  EXPECT_EQ((Pars{"xy", "ab"}), Texts(list));
  s->Free();
}

TEST_F(LoadSaveTest, LoadingStartsAtTheStreamPosition) {
  TMemoryStream* s = StreamOf("skip|a\r\nb");
  s->SetPosition(5);
  list->LoadParagraphs(s, 0, 0, nullptr, nullptr, false);
  EXPECT_EQ((Pars{"a", "b"}), Texts(list));
  s->Free();
}

TEST_F(LoadSaveTest, CountersAfterALoad) {
  list->FormatChanged = 1;
  list->DirtyLineShift = 9;
  LoadInto(list, "one\r\ntwo\r\nthree");
  EXPECT_EQ(0, list->FormatChanged);
  EXPECT_EQ(0, list->FormatFrom);
  // FormatTo ends at the paragraph count, 3, while DirtyToPar ends at the last index, 2.
  EXPECT_EQ(3, list->FormatTo);
  EXPECT_EQ(-1, list->ParsedTo);
  EXPECT_EQ(0, list->DirtyFromLine);
  EXPECT_EQ(0, list->DirtyFromPar);
  EXPECT_EQ(2, list->DirtyToPar);
  EXPECT_EQ(0, list->DirtyLineShift);
  EXPECT_EQ(3, list->LineCount);
  EXPECT_EQ(3, list->DisplayLineCount);
}

TEST_F(LoadSaveTest, AParagraphAboveTheShortLimitUsesTheExtension) {
  std::string big(70000, 'x');
  big[69999] = 'y';
  LoadInto(list, "a\r\n" + big + "\r\nb");
  ASSERT_EQ(3, list->Count());
  const ParagraphRec* p = list->Par(1);
  EXPECT_TRUE(p->HasExtra());
  EXPECT_EQ(70000, p->GetLength());
  EXPECT_EQ(big, ParText(p));
  EXPECT_EQ(70000, p->GetLine0().Stop);
  EXPECT_EQ(70000, p->GetLine0().JustifyFrom);
  EXPECT_EQ("b", ParText(list->Par(2)));
  EXPECT_EQ(3 + 70000 + 2 + 1, list->TextLength);
}

TEST_F(LoadSaveTest, TextSurvivesTheBufferBoundaries) {
  // 100-character lines (98 letters and CR LF) over 200,000 bytes cross
  // several loading buffers at every offset of a line.
  std::string text;
  Pars expected;
  for (int i = 0; text.size() < 200000; ++i) {
    std::string line = std::to_string(i);
    line += std::string(98 - line.size(), static_cast<char>('a' + i % 26));
    expected.push_back(line);
    text += line + "\r\n";
  }
  // Without its last CR LF the text ends in a letter line; with it, the load would add an empty
  // paragraph that is not in expected.
  text.resize(text.size() - 2);
  LoadInto(list, text);
  EXPECT_EQ(expected, Texts(list));
  EXPECT_EQ(static_cast<int>(text.size()), list->TextLength);
  // Shows that the text really was spread over several buffers; in a single one the test would
  // prove nothing about boundaries.
  EXPECT_GE(list->TextBuffers().size(), 3u);
  const int n = static_cast<int>(expected.size());
  EXPECT_EQ(0, list->FormatFrom);
  EXPECT_EQ(n, list->FormatTo);
  EXPECT_EQ(-1, list->ParsedTo);
  EXPECT_EQ(n - 1, list->DirtyToPar);
  EXPECT_EQ(n, list->LineCount);
  EXPECT_EQ(n, list->DisplayLineCount);
  EXPECT_EQ(text, SaveOf(list, false));
}

TEST_F(LoadSaveTest, ABufferOfFewFinishedParagraphsShrinksToThem) {
  // One short paragraph, then one that fills the rest of the first buffer and
  // goes on: the short one's text moves to an exactly sized buffer.
  std::string text = "head\r\n" + std::string(100000, 'z') + "\r\ntail";
  LoadInto(list, text);
  ASSERT_EQ(3, list->Count());
  EXPECT_EQ("head", ParText(list->Par(0)));
  EXPECT_EQ(std::string(100000, 'z'), ParText(list->Par(1)));
  EXPECT_EQ("tail", ParText(list->Par(2)));
  EXPECT_EQ(list->TextBuffers().front(), list->Par(0)->Text);
  EXPECT_EQ(text, SaveOf(list, false));
}

TEST_F(LoadSaveTest, ABreakSplitAcrossBuffersIsOneBreak) {
  // The CR is the last byte of the first buffer and its LF the first of the next.
  std::string first(TParagraphsList::kLoadBufferSize - 2, 'p');
  LoadInto(list, first + "\r\nq");
  EXPECT_EQ((Pars{first, "q"}), Texts(list));
  EXPECT_EQ(static_cast<int>(first.size()) + 3, list->TextLength);
  // A text that fills the first buffer exactly, and one byte more.
  for (int extra : {0, 1}) {
    // A buffer takes kLoadBufferSize - 1 bytes of text, so extra 0 fills it exactly and extra 1
    // carries one letter into the next.
    std::string whole(TParagraphsList::kLoadBufferSize - 1 + extra, 'r');
    LoadInto(list, whole);
    EXPECT_EQ((Pars{whole}), Texts(list)) << extra;
  }
}

TEST_F(LoadSaveTest, FormatCodesSetTheStartStyleOnlyWithStaticFormat) {
  // The literal is broken after the first \x02 because b is a hex digit and would be read as part
  // of the escape.
  const std::string text =
      "a\x02"
      "b\r\nc\x01\r\nd\x02";
  LoadInto(list, text);
  for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(0, list->Par(i)->GetStartStyle());
  list->StaticFormat = 1;
  LoadInto(list, text);
  // The number of a code is not its style bit: the \x02 in paragraph 0 makes paragraph 1 start
  // with 0x01, and the \x01 in paragraph 1 adds 0x02, so paragraph 2 starts with 0x03.
  EXPECT_EQ(0x00, list->Par(0)->GetStartStyle());
  EXPECT_EQ(0x01, list->Par(1)->GetStartStyle());
  EXPECT_EQ(0x03, list->Par(2)->GetStartStyle());
  EXPECT_FALSE(list->Par(0)->HasExtra());
  EXPECT_TRUE(list->Par(1)->HasExtra());
}

namespace {
struct ProgressLog {
  int calls = 0;
  std::vector<int> counts;
};
void RecordProgress(void* Data, TParagraphsList* L) {
  auto* log = static_cast<ProgressLog*>(Data);
  ++log->calls;
  log->counts.push_back(L->Count());
}
}  // namespace

TEST_F(LoadSaveTest, LoadProgressComesEverySixteenthParagraph) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line\r\n";
  TMemoryStream* s = StreamOf(text);
  ProgressLog log;
  list->LoadParagraphs(s, 0, 0, &RecordProgress, &log, false);
  // 40 breaks give 41 paragraphs, so the calls come at 16 and 32; the next one would need 48.
  EXPECT_EQ((std::vector<int>{16, 32}), log.counts);
  s->Free();
  // A routine address below 65536 counts as no routine.
  list->ClearParagraphs();
  s = StreamOf(text);
  // Calling address 1 would crash, so reaching the 41 paragraphs below shows that the routine was
  // left alone.
  list->LoadParagraphs(s, 0, 0, reinterpret_cast<TParagraphsProgress>(uintptr_t{1}), &log, false);
  EXPECT_EQ(41, list->Count());
  s->Free();
}

TEST_F(LoadSaveTest, SaveTidiesSwitchedBackCodesWithStaticFormat) {
  struct Case {
    std::string text;
    bool staticFormat;
    bool tidy;
    // Codes with no text between them cancel in pairs: \x02\x01\x02 leaves \x01, and
    // \x02\x01\x01\x02 leaves nothing.
    std::string saved;
  } cases[] = {
      {"a\x02\x02"
       "b",
       true, true, "ab"},
      {"a\x02\x01\x02"
       "b",
       true, true,
       "a\x01"
       "b"},
      {"a\x02\x01\x01\x02"
       "b",
       true, true, "ab"},
      {"a\x02"
       "b\x02"
       "c",
       true, true,
       "a\x02"
       "b\x02"
       "c"},  // text between: both stay
      {"a\x02\x02"
       "b",
       false, true,
       "a\x02\x02"
       "b"},
      {"a\x02\x02"
       "b",
       true, false,
       "a\x02\x02"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    list->StaticFormat = c.staticFormat;
    LoadInto(list, c.text);
    EXPECT_EQ(c.saved, SaveOf(list, c.tidy));
    EXPECT_EQ(c.text, ParText(list->Par(0)));  // the paragraph itself is untouched
  }
}

TEST_F(LoadSaveTest, SaveWritesTheChosenBreakBetweenParagraphs) {
  struct Case {
    TLoomLineBreak kind;
    std::string saved;
  } cases[] = {
      {pbCRLF, "a\r\n\r\nb "}, {pbLFCR, "a\n\r\n\rb "}, {pbCR, "a\r\rb "}, {pbLF, "a\n\nb "}};
  LoadInto(list, "a\r\n\r\nb ");
  for (const Case& c : cases) EXPECT_EQ(c.saved, SaveOf(list, false, c.kind)) << c.kind;
  LoadInto(list, "a \t\r\n \r\nb  ");
  // With the last argument true, trailing blanks and tabs are dropped as each paragraph is
  // written. The paragraph of one space is saved empty, but both breaks around it stay.
  EXPECT_EQ("a\r\n\r\nb", SaveOf(list, false, pbCRLF, true));
}

TEST_F(LoadSaveTest, SaveReportsProgressOnceAtTheEnd) {
  LoadInto(list, "a\r\nb\r\nc");
  TMemoryStream* s = Create<TMemoryStream>();
  ProgressLog log;
  list->SaveParagraphs(s, false, 1000000, &RecordProgress, &log, pbCRLF, false);
  EXPECT_EQ(1, log.calls);
  s->Free();
}

namespace {
// A stream whose second read fails.
class TFailingStream : public TMemoryStream {
  KL_CLASS(TFailingStream, TMemoryStream)
 public:
  int Read(void* Buffer, int Count) override {
    if (++reads > 1) throw EReadError("Stream read error");
    return TMemoryStream::Read(Buffer, Count);
  }
  int reads = 0;
};
}  // namespace

TEST_F(LoadSaveTest, AFailedReadKeepsTheParagraphsReadSoFar) {
  // Short lines fill the first buffer; the read of the next part fails.
  std::string text;
  for (int i = 0; i < 8000; ++i) text += "123456789\r\n";
  TFailingStream* s = Create<TFailingStream>();
  s->WriteBuffer(text.data(), static_cast<int>(text.size()));
  s->SetPosition(0);
  list->FormatChanged = 1;
  EXPECT_THROW(list->LoadParagraphs(s, 0, 0, nullptr, nullptr, false), EReadError);
  s->Free();
  // Every byte of the first part stays, the unfinished paragraph too.
  const int n = list->Count();
  // At 11 bytes a line, 65500 bytes hold 5954 whole lines (65494 bytes); the 6 bytes left over
  // form paragraph 5955, "123456".
  EXPECT_EQ(65500 / 11 + 1, n);
  EXPECT_EQ("123456789", ParText(list->Par(n - 2)));
  EXPECT_EQ("123456", ParText(list->Par(n - 1)));
  EXPECT_EQ(65500, list->TextLength);
  // The error reaches the caller with the counters already set for the paragraphs that were kept,
  // as after a complete load, so the list can go on being used and formatted.
  EXPECT_EQ(0, list->FormatChanged);
  EXPECT_EQ(n, list->FormatTo);
  EXPECT_EQ(n - 1, list->DirtyToPar);
  EXPECT_EQ(-1, list->ParsedTo);
  EXPECT_EQ(n, list->LineCount);
  EXPECT_EQ(n, list->DisplayLineCount);
}
