/*
 * Tests the parser that turns start/stop keys, keywords and highlighter answers into attribute
 * records along each paragraph. Text is loaded or edited, the paragraphs whose flags say they wait
 * are parsed and then given keywords, and the records are read back as one context digit per
 * character. Parsing comes before keywords, because whether a keyword counts depends on the region
 * it lies in. When the end state of a paragraph changes, the following one is made to wait too, so
 * a single pass in ascending order is enough. Other tests call the scans, SetAttrRange and
 * LayoutParagraph directly on prepared records.
 */
#include "Highlighting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineLayout.h"
#include "LoomHighlighter.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "ReplaceRange.h"

namespace {

// The context of the state that holds for each character, one digit per
// character ('0': no highlight).
std::string Contexts(ParagraphRec* P) {
  std::string s;
  for (int o = 0; o < P->GetLength(); ++o) {
    const AttrRec* a = P->GetStartAttr();
    // Records are ordered by position, so the last one at or before the offset holds; before the
    // first record the paragraph's start state does.
    for (int i = 0; i < P->AttrCount() && P->Attr(i)->Position <= o; ++i) a = P->Attr(i);
    s += (a->Style & asHighlight) ? static_cast<char>('0' + a->Context % 10) : '0';
  }
  return s;
}

// Counts the paragraphs a highlighter is asked about when no start key was
// found, and the ranges it scans.
class TCountingHighlighter : public TLoomHighlighter {
  KL_CLASS(TCountingHighlighter, TLoomHighlighter)
 public:
  using TLoomHighlighter::TLoomHighlighter;
  // Answers false, so no region opens and the parse result is the same as without this
  // highlighter.
  bool ScanStart(TLoomNavigator* Pos, TLoomNavigator*, int) override {
    starts.push_back(Pos->ParIndex());
    return false;
  }
  void ScanRange(TLoomNavigator* Start, TLoomNavigator* End, int KeywordCount) override {
    ranges.push_back({Start->Pos(), End->Pos(), KeywordCount});
  }
  std::vector<int> starts;
  std::vector<std::vector<int>> ranges;
};

class HighlightTest : public MemoTest {
 protected:
  void TearDown() override {
    // The navigators were created on the memo, so they go before the base class takes the memo
    // down.
    FreeAndNil(s_);
    FreeAndNil(e_);
    MemoTest::TearDown();
  }
  void Keys(const std::vector<std::string>& Lines) {
    TStringList* l = Create<TStringList>();
    for (const std::string& s : Lines) l->Add(s);
    // The list is only borrowed for loading and is freed here by the caller.
    memo->StartStopKeys()->LoadFromValueList(l);
    l->Free();
  }
  void Words(const std::vector<std::string>& Lines) {
    TStringList* l = Create<TStringList>();
    for (const std::string& s : Lines) l->Add(s);
    memo->Keywords()->LoadFromValueList(l);
    l->Free();
  }
  TLoomNavigator* S() { return s_ ? s_ : (s_ = Create<TLoomNavigator>(memo)); }
  TLoomNavigator* E() { return e_ ? e_ : (e_ = Create<TLoomNavigator>(memo)); }
  // Parses and keywords every paragraph still waiting, in order, as the
  // memo's formatting does; returns the paragraphs parsed.
  std::vector<int> HighlightWaiting() {
    std::vector<int> parsed;
    for (int i = 0; i < Pars()->Count(); ++i) {
      ParagraphRec* p = Pars()->Par(i);
      // The flag is read when the loop arrives, not collected beforehand, because parsing one
      // paragraph can make the next one wait. That is how an edit in paragraph 0 can return {0, 1,
      // 2}.
      if (!(p->Flags & pfParsed)) {
        S()->GoToParagraph(i);
        E()->SetPos(p->StartPos + p->GetLength());
        AttrRec expected;
        ParseRange(S(), E(), expected);
        parsed.push_back(i);
      }
      if (!(p->Flags & pfKeywords)) {
        ApplyParagraphKeywords(memo, p);
        p->Flags |= pfKeywords;
      }
    }
    return parsed;
  }
  std::vector<std::string> AllContexts() {
    std::vector<std::string> out;
    for (int i = 0; i < Pars()->Count(); ++i) out.push_back(Contexts(Pars()->Par(i)));
    return out;
  }
  // An edit as the memo makes it: the text replaced, the edited paragraph
  // waits for its parse and keywords again.
  void Edit(int From, int To, const char* Text) {
    S()->SetPos(From);
    E()->SetPos(To);
    ReplaceRange(Pars(), Text, S(), E(), false, false);
    // The cache may still hold the text from before the edit, and case-insensitive keys would be
    // matched against it.
    memo->DropUpperCaseCache();
    for (int i = S()->ParIndex(); i <= E()->ParIndex(); ++i)
      Pars()->Par(i)->Flags &= static_cast<uint8_t>(~(pfParsed | pfKeywords));
  }

  // Made on first use by S() and E() and then shared by all helpers, so HighlightWaiting and Edit
  // both move them; a test must set its positions again after calling either.
  TLoomNavigator* s_ = nullptr;
  TLoomNavigator* e_ = nullptr;
};

using Runs = std::vector<std::string>;

}  // namespace

// ---- the rules of a state

TEST(HighlightState, Rules) {
  // The second argument of PushState becomes the new top stack entry. An entry of -32768 + n
  // stands for start/stop key n, so region below was opened by key 1.
  AttrRec plain = *DefaultAttr();
  AttrRec keyword = PushState(plain, 3, 1, 0, 0, 0, 4, 2, 2);
  AttrRec region = PushState(plain, -32768 + 1, 0, 0, 0, 0, 2, 2, 2);
  AttrRec url =
      PushState(plain, 20, 0, 0, 0, 0, 0, 5, 5);  // a highlighter's own, no context number
  AttrRec outside = plain;
  outside.Style = asHighlight | 0x01;
  outside.Level = -1;
  struct Case {
    const char* name;
    const AttrRec& state;
    int level;
    bool startKeys, keywords;
  };
  const Case cases[] = {
      {"plain", plain, -1, true, true},
      {"keyword", keyword, 0, true, false},
      {"start/stop region", region, 0, false, false},
      {"highlighter region without context", url, 0, true, true},
      {"highlight from outside", outside, -1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.level, StateLevel(c.state));
    EXPECT_EQ(c.startKeys, StartKeysRecognised(c.state));
    EXPECT_EQ(c.keywords, KeywordsRecognised(c.state));
  }
  // The innermost entry decides: a keyword alone still lets start keys through, but with a
  // start/stop region on top of it they are refused. The keyword's own entry stays below at index
  // 0.
  AttrRec nested = PushState(keyword, -32768, 0, 0, 0, 0, 2, 2, 2);
  EXPECT_EQ(1, nested.Level);
  EXPECT_EQ(3, nested.Stack[0]);
  EXPECT_EQ(-32768, nested.Stack[1]);
  EXPECT_FALSE(StartKeysRecognised(nested));

  // Equality: the two bits, and with a highlight the level, the context and
  // the open stack entries; nothing else.
  AttrRec other = keyword;
  other.Foreground = 99;
  other.Stack[5] = 7;  // above the level
  other.Position = 40;
  EXPECT_TRUE(SameState(keyword, other));
  other.Stack[0] = 2;
  EXPECT_FALSE(SameState(keyword, other));
  other = keyword;
  other.Context = 5;
  EXPECT_FALSE(SameState(keyword, other));
  EXPECT_FALSE(SameState(keyword, plain));
  // Without the highlight bit, context and level are leftovers and must not make two plain states
  // differ.
  AttrRec plain2 = plain;
  plain2.Context = 9;
  plain2.Level = 3;
  EXPECT_TRUE(SameState(plain, plain2));
}

// ---- the engine over small texts

TEST_F(HighlightTest, EngineTable) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> words;
    const char* text;
    Runs contexts;
  };
  const Case cases[] = {
      {"a start key without its stop key goes on into the following paragraphs",
       {"/*|*/=1,0,2,0,0,0,0"},
       {},
       "a /* b\r\nc d\r\ne */ f",
       {"002222", "222", "222200"}},
      {"a paragraph-end key ends there", {"//=1,0,3,0,0,0,1"}, {}, "x // y\r\nz", {"003333", "0"}},
      {"the first start key in list order wins",
       {"/|/=1,0,5,0,0,0,0", "/*|*/=1,0,2,0,0,0,0"},
       {},
       "a /* b */ c/",
       {"005555555005"}},
      {"a case-insensitive start key matches upper-cased text",
       {"rem|end=0,0,2,0,0,0,0"},
       {},
       "x REM y EnD z",
       {"0022222222200"}},
      {"keywords: the one listed first wins",
       {},
       {"ab=1,0,4,0,0,0", "abcde=1,0,5,0,0,0"},
       "abcde ab",
       {"44000044"}},
      {"keywords: the longer one listed first wins",
       {},
       {"abcde=1,0,5,0,0,0", "ab=1,0,4,0,0,0"},
       "abcde ab",
       {"55555044"}},
      {"a whole-word keyword does not match inside a longer word",
       {},
       {"ab=3,0,4,0,0,0"},
       "ab xab abx ab",
       {"4400000000044"}},
      {"a whole-word keyword that begins with a separator still needs one before it",
       {},
       {"$x=3,0,4,0,0,0"},
       "a$x $x $xy",
       {"0000440000"}},
      {"a case-insensitive keyword", {}, {"begin=0,0,4,0,0,0"}, "Begin BEGIN", {"44444044444"}},
      {"a keyword without a context number is not applied", {}, {"ab=1,0,0,0,0,0"}, "ab", {"00"}},
      {"no keyword inside a start/stop region",
       {"/*|*/=1,0,2,0,0,0,0"},
       {"ab=1,0,4,0,0,0"},
       "ab /* ab */ ab",
       {"44022222222044"}},
      {"no start key inside a start/stop region",
       {"/*|*/=1,0,2,0,0,0,0", "\"|\"=1,0,3,0,0,0,0"},
       {},
       "/* \" */ \"x\"",
       {"22222220333"}},
      {"a whole-word start key that begins with a separator needs none before it",
       {"(rem|)=3,0,2,0,0,0,0"},
       {},
       "x(rem y) x(remy)",
       {"0222222200000000"}},
      {"a whole-word start key of letters needs separators around it",
       {"rem|;=3,0,2,0,0,0,0"},
       {},
       "xrem y; rem z;",
       {"00000000222222"}},
      {"a whole-word stop key needs separators around it",
       {"<|end=2,0,2,0,0,0,0"},
       {},
       "< bend end x",
       {"222222222200"}},
  };
  // The set contains "$" and "(", which the two rows about keys beginning with a separator rely
  // on.
  memo->SetSeparators("\t\n\r $%&,./:;<=>()");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are loaded for each row, even when empty, so that nothing from the row before
    // takes part.
    Keys(c.keys);
    Words(c.words);
    SetText(c.text);
    HighlightWaiting();
    EXPECT_EQ(c.contexts, AllContexts());
  }
}

TEST_F(HighlightTest, AnOpenRegionCarriesTheParagraphEndFlagOnlyInItsOwnParagraph) {
  Keys({"//=1,0,3,0,0,0,1", "{|}=1,0,2,0,0,0,0"});
  SetText("a // b\r\nc\r\n{ x\r\ny");
  HighlightWaiting();
  EXPECT_EQ((Runs{"003333", "0", "222", "2"}), AllContexts());
  // The state after the line comment is the plain one again.
  EXPECT_EQ(DefaultAttr(), Pars()->Par(1)->GetStartAttr());
  // Key 1 has no paragraph-end flag, so its open region becomes the start state of the next
  // paragraph, context and stack entry included.
  const AttrRec* carried = Pars()->Par(3)->GetStartAttr();
  EXPECT_EQ(2, carried->Context);
  EXPECT_EQ(-32768 + 1, carried->Stack[0]);
  EXPECT_TRUE(Pars()->Par(3)->Flags & pfParsed);
  // The record that opened the region records its key's lengths.
  const AttrRec* opener = Pars()->Par(2)->Attr(0);
  EXPECT_EQ(1, opener->KeyLength);
  EXPECT_EQ(1, opener->StopLength);
  EXPECT_EQ(3, Pars()->ParsedTo);
}

TEST_F(HighlightTest, TypingTheStopKeyEndsTheRegionAndTheFollowingParagraphsAreParsedAgain) {
  Keys({"/*|*/=1,0,2,0,0,0,0"});
  SetText("a /* b\r\nc\r\nd");
  EXPECT_EQ((std::vector<int>{0, 1, 2}), HighlightWaiting());
  EXPECT_EQ((Runs{"002222", "2", "2"}), AllContexts());
  // The queue is empty when the stop key is typed.
  Pars()->FormatFrom = Pars()->Count();
  Pars()->FormatTo = -1;
  Edit(6, 6, "*/");
  // Edit resets the flags of paragraph 0 only. Paragraphs 1 and 2 follow because each one before
  // them now ends plain instead of inside the region.
  EXPECT_EQ((std::vector<int>{0, 1, 2}), HighlightWaiting());
  EXPECT_EQ((Runs{"00222222", "0", "0"}), AllContexts());
  // The next paragraph waits to be laid out again, inside the queue.
  EXPECT_LE(Pars()->FormatFrom, 1);
  EXPECT_GE(Pars()->FormatTo, 1);
  EXPECT_FALSE(Pars()->Par(1)->Flags & pfFormatted);
  // Removing the stop key opens the region again.
  Edit(6, 8, nullptr);
  HighlightWaiting();
  EXPECT_EQ((Runs{"002222", "2", "2"}), AllContexts());
}

TEST_F(HighlightTest, EditingInsideARegionWhoseEndStateStaysParsesOnlyThatParagraph) {
  Keys({"/*|*/=1,0,2,0,0,0,0"});
  Words({"ab=1,0,4,0,0,0"});
  SetText("/* a\r\nb\r\nc */ ab\r\nab");
  HighlightWaiting();
  EXPECT_EQ((Runs{"2222", "2", "2222044", "44"}), AllContexts());
  TCountingHighlighter* h = Create<TCountingHighlighter>(nullptr);
  memo->SetHighlighter(h);
  Edit(3, 3, "xy");
  EXPECT_EQ(std::vector<int>{0}, HighlightWaiting());
  // Inside the region no start key is recognised, so the highlighter is asked
  // about the edited paragraph only.
  EXPECT_EQ(std::vector<int>{0}, h->starts);
  EXPECT_EQ((Runs{"222222", "2", "2222044", "44"}), AllContexts());
  // An edit that changes the end state goes on to the next paragraph.
  h->starts.clear();
  Edit(1, 2, nullptr);  // "/ xya": the region is gone
  // Paragraph 3 is left out: paragraph 2 ended plain before, because of its stop key, and ends
  // plain now, so the change does not travel further.
  EXPECT_EQ((std::vector<int>{0, 1, 2}), HighlightWaiting());
  EXPECT_EQ((Runs{"00000", "0", "0000044", "44"}), AllContexts());
  memo->SetHighlighter(nullptr);
  h->Free();
}

TEST_F(HighlightTest, SixteenContextsAtMost) {
  Keys({"/*|*/=1,0,2,0,0,0,0"});
  Words({"ab=1,0,4,0,0,0"});
  // With sixteen contexts open, a seventeenth is not recognised.
  struct Case {
    int open;  // highlighter contexts open before the text
    bool startKey, keyword;
  };
  // With 15 open, one more still fits as the sixteenth; with 16 open, both kinds of key are
  // refused.
  const Case cases[] = {{0, true, true}, {14, true, true}, {15, true, true}, {16, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    SetText("/*ab");
    // Open highlighter regions without context numbers at the start.
    AttrRec state = *DefaultAttr();
    // Such regions block neither start keys nor keywords by themselves, so a refusal can only come
    // from the depth.
    for (int i = 0; i < std::min(c.open, 16); ++i)
      state = PushState(state, 100, 0, 0, 0, 0, 0, 0, 0);
    if (c.open > 0) {
      ParagraphRec* p = Pars()->Par(0);
      p->MakeExtra();
      state.Position = 0;
      p->Extra->Attrs.push_back(state);
    }
    S()->SetPos(0);
    E()->SetPos(4);
    EXPECT_EQ(c.startKey, StartScan(S(), E()));
    // New text replaces the paragraph's records, so the prepared state has to be added once more
    // below.
    SetText("xab");
    if (c.open > 0) {
      ParagraphRec* p = Pars()->Par(0);
      p->MakeExtra();
      p->Extra->Attrs.push_back(state);
    }
    S()->SetPos(0);
    E()->SetPos(3);
    ApplyKeywords(S(), E());
    // The open regions have context 0 and read as '0', so only the keyword at offsets 1 and 2 can
    // show a digit.
    EXPECT_EQ(c.keyword ? "044" : "000", Contexts(Pars()->Par(0)));
  }
}

// ---- writing a state over a range

TEST_F(HighlightTest, SetAttrRangeRestoresThePreviousStateAfterIt) {
  SetText("abcdefgh\r\nijk\r\nlmn");
  AttrRec seven = *DefaultAttr();
  seven.Context = 7;
  // Two flags go in, but the record written below is expected to keep only the 1.
  seven.HighlightFlags = 1 | 2;
  AttrRec nine = seven;
  nine.Context = 9;
  AttrRec eight = seven;
  eight.Context = 8;
  auto set = [&](int From, int To, const AttrRec& R, bool Note = false) {
    S()->SetPos(From);
    E()->SetPos(To);
    SetAttrRange(Pars(), S(), E(), Note, true, R);
  };
  // Empties the dirty range first, so that 0 to 0 below is the work of the noted call.
  Pars()->DirtyToPar = -1;
  set(5, 2, seven, true);  // the positions are ordered
  EXPECT_EQ("00777000", Contexts(Pars()->Par(0)));
  EXPECT_EQ(0, Pars()->DirtyFromPar);
  EXPECT_EQ(0, Pars()->DirtyToPar);
  const AttrRec* a = Pars()->Par(0)->Attr(0);
  EXPECT_EQ(1, a->HighlightDepth);
  EXPECT_EQ(1, a->HighlightFlags);
  EXPECT_TRUE(a->Style & asHighlight);
  set(3, 4, eight);
  EXPECT_EQ("00787000", Contexts(Pars()->Par(0)));
  // The new range lies inside the earlier one and is one deeper; after it, context 7 is restored
  // at offset 4.
  EXPECT_EQ(2, Pars()->Par(0)->Attr(1)->HighlightDepth);
  // Over the end of an earlier range: its restoring record goes and comes
  // back after the new range.
  set(4, 7, nine);
  EXPECT_EQ("00789990", Contexts(Pars()->Par(0)));
  // Across paragraphs: the later ones start in the new state.
  set(1, 16, seven);
  EXPECT_EQ((Runs{"07777777", "777", "700"}), AllContexts());
  // This compares pointers: paragraphs starting in the same state share one record.
  EXPECT_EQ(Pars()->Par(1)->GetStartAttr(), Pars()->Par(2)->GetStartAttr());
  EXPECT_FALSE(Pars()->Par(1)->Flags & pfFormatted);
  // Without highlight the range becomes plain.
  S()->SetPos(0);
  E()->SetPos(17);
  // With the highlight argument false, the contexts are cleared whatever record is passed.
  SetAttrRange(Pars(), S(), E(), false, false, seven);
  EXPECT_EQ((Runs{"00000000", "000", "000"}), AllContexts());
}

// ---- keywords before layout

class LayoutKeywordsTest : public MeasuringMemoTest {};

TEST_F(LayoutKeywordsTest, LayoutAppliesKeywordsOnceToAParagraphNotYetDone) {
  SetText("if x then y\r\nthen");
  TStringList* l = Create<TStringList>();
  l->Add("then=1,1,4,0,255,536870911");
  memo->Keywords()->LoadFromValueList(l);
  l->Free();
  TCountingHighlighter* h = Create<TCountingHighlighter>(nullptr);
  memo->SetHighlighter(h);
  int first = 0;
  LayoutParagraph(memo, canvas, 0, first, 1000, true);
  // The keyword occupies offsets 5 to 8 of the eleven characters.
  EXPECT_EQ("00000444400", Contexts(Pars()->Par(0)));
  EXPECT_EQ(pfFormatted | pfKeywords, Pars()->Par(0)->Flags & (pfFormatted | pfKeywords));
  ASSERT_EQ(1u, h->ranges.size());
  // The scan covers the whole paragraph, 0 to 11, and is told that one keyword is loaded.
  EXPECT_EQ((std::vector<int>{0, 11, 1}), h->ranges[0]);
  // Laid out again: nothing applied twice.
  first = 0;
  LayoutParagraph(memo, canvas, 0, first, 1000, true);
  EXPECT_EQ(1u, h->ranges.size());
  // One record starts the keyword and one restores the state after it; a second application would
  // have left more or asked the highlighter again.
  EXPECT_EQ(2, Pars()->Par(0)->AttrCount());
  // Without keywords applied the highlighter is still asked.
  memo->SetApplyKeyWords(false);
  first = 0;
  LayoutParagraph(memo, canvas, 1, first, 1000, true);
  EXPECT_EQ("0000", Contexts(Pars()->Par(1)));
  EXPECT_EQ(2u, h->ranges.size());
  // With neither, a paragraph is only marked.
  memo->SetHighlighter(nullptr);
  // The flag was set by the layout just before, and with it still set the paragraph would count as
  // done.
  Pars()->Par(1)->Flags &= static_cast<uint8_t>(~pfKeywords);
  first = 0;
  LayoutParagraph(memo, canvas, 1, first, 1000, true);
  EXPECT_TRUE(Pars()->Par(1)->Flags & pfKeywords);
  EXPECT_EQ(2u, h->ranges.size());
  h->Free();
}

// ---- parsing again from any position

TEST_F(HighlightTest, ParsingAgainFromAnyOffsetGivesTheSameRegions) {
  Keys({"/*|*/=1,0,2,0,0,0,0", "\"|\"=1,0,3,0,0,0,0", "//=1,0,4,0,0,0,1"});
  const char* text = "x /* a \" b */ \"c /* d\" e // f\r\n/* g\r\nh */ \"i\"";
  SetText(text);
  HighlightWaiting();
  const Runs whole = AllContexts();
  ASSERT_EQ((Runs{"00222222222220333333330004444", "2222", "22220333"}), whole);
  for (int par = 0; par < Pars()->Count(); ++par) {
    for (int o = 0; o <= Pars()->Par(par)->GetLength(); ++o) {
      SCOPED_TRACE(::testing::Message() << par << ":" << o);
      S()->SetPos(Pars()->Par(par)->StartPos + o);
      // The range is empty, and the parse has to widen it itself up to the paragraph's end. The
      // offsets include places inside regions and between the two characters of a key, where
      // starting blindly would miss the key.
      E()->SetPos(S()->Pos());
      AttrRec expected;
      ParseRange(S(), E(), expected);
      EXPECT_EQ(whole, AllContexts());
      // Nothing has changed, so the end state is the same and the parse does not go on into the
      // next paragraph.
      EXPECT_EQ(par, Pars()->ParsedTo);
      EXPECT_EQ(Pars()->Par(par)->StartPos + Pars()->Par(par)->GetLength(), E()->Pos());
    }
  }
}

TEST_F(HighlightTest, AHighlightSetFromOutsideStaysThroughAParse) {
  Keys({"/*|*/=1,0,2,0,0,0,0"});
  SetText("ab /* cd */ ef /* g");
  AttrRec outside = *DefaultAttr();
  outside.Style = 0x01;
  // Level -1 means no open stack entry, so this highlight does not belong to a key and start keys
  // are still recognised around it.
  outside.Level = -1;
  outside.Context = 6;
  S()->SetPos(0);
  E()->SetPos(2);
  SetAttrRange(Pars(), S(), E(), false, true, outside);
  S()->SetPos(12);
  E()->SetPos(14);
  SetAttrRange(Pars(), S(), E(), false, true, outside);
  HighlightWaiting();
  EXPECT_EQ((Runs{"6602222222206602222"}), AllContexts());
}

TEST_F(HighlightTest, ARegionGoesOnAsTheNextKeyWithTheSameStart) {
  // Both keys start with "<" and differ in stop key, style and colour. At ">" the first key ends,
  // but the region goes on as the second from offset 7 until ";" ends it at 11, which gives three
  // records at 2, 7 and 11.
  Keys({"<|>=1,1,2,0,255,0,0", "<|;=1,2,2,0,65280,0,0"});
  SetText("a < b > c ; d");
  HighlightWaiting();
  EXPECT_EQ((Runs{"0022222222200"}), AllContexts());
  ParagraphRec* p = Pars()->Par(0);
  ASSERT_EQ(3, p->AttrCount());
  const AttrRec* open = p->Attr(0);
  EXPECT_EQ(2, open->Position);
  EXPECT_EQ(-32768, open->Stack[0]);
  EXPECT_EQ(1, open->StopLength);
  const AttrRec* goesOn = p->Attr(1);
  EXPECT_EQ(7, goesOn->Position);
  EXPECT_EQ(-32768 + 1, goesOn->Stack[0]);
  // Colour and style now come from the second key's line, not from the one that opened the region.
  EXPECT_EQ(65280, goesOn->Foreground);
  EXPECT_EQ(2 | asHighlight | asContext, goesOn->Style);
  EXPECT_EQ(11, p->Attr(2)->Position);
  EXPECT_FALSE(p->Attr(2)->Style & asHighlight);
}

namespace {

// Closes its own regions (entries above 0) at a "]".
class TBracketHighlighter : public TLoomHighlighter {
  KL_CLASS(TBracketHighlighter, TLoomHighlighter)
 public:
  using TLoomHighlighter::TLoomHighlighter;
  bool ScanStop(TLoomNavigator* Pos, TLoomNavigator* Limit, int KeyCount) override {
    ++stops;
    keyCount = KeyCount;
    (void)Pos;
    (void)Limit;
    return false;
  }
  int stops = 0;
  int keyCount = -1;
};

}  // namespace

TEST_F(HighlightTest, StopScanReadsItsStackEntry) {
  Keys({"/*|*/=1,0,2,0,0,0,0"});
  TBracketHighlighter* h = Create<TBracketHighlighter>(nullptr);
  memo->SetHighlighter(h);
  struct Case {
    const char* name;
    int16_t entry;
    bool closes;
    int highlighterCalls;
  };
  // Only a positive entry is passed to the highlighter. An entry in the start/stop range is looked
  // up in the key list, and one past its end, such as 3 with a single key loaded, neither closes
  // nor asks anyone.
  const Case cases[] = {
      {"a highlighter's own region", 5, false, 1},
      {"start/stop key 0", -32768, true, 0},
      {"an entry of 0 reads as start/stop key 0", 0, true, 0},
      {"a start/stop key beyond the list", -32768 + 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText("ab */ cd");
    h->stops = 0;
    AttrRec state = PushState(*DefaultAttr(), c.entry, 0, 0, 0, 0, 2, 2, 2);
    ParagraphRec* p = Pars()->Par(0);
    p->MakeExtra();
    p->Extra->Attrs.push_back(state);
    S()->SetPos(1);
    E()->SetPos(8);
    EXPECT_EQ(c.closes, StopScan(S(), E()));
    EXPECT_EQ(c.highlighterCalls, h->stops);
    if (c.closes) {
      // A successful scan moves the limit to just behind the stop key, which occupies offsets 3
      // and 4.
      EXPECT_EQ(5, E()->Pos());
    }
  }
  EXPECT_EQ(1, h->keyCount);
  memo->SetHighlighter(nullptr);
  h->Free();
}

TEST_F(HighlightTest, AWholeWordKeywordAtTheEdgeOfAPartialRangeStillNeedsItsSeparator) {
  Words({"ab=3,0,4,0,0,0"});
  struct Case {
    int from, to;
    const char* contexts;
  };
  // The window ends the keyword's length after the range: what follows the
  // window decides as the text beyond it.
  const Case cases[] = {{0, 0, "0000000000"}, {8, 8, "0000000044"}, {0, 10, "0000000044"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << ".." << c.to);
    SetText("abx xab ab");
    S()->SetPos(c.from);
    E()->SetPos(c.to);
    ApplyKeywords(S(), E());
    EXPECT_EQ(c.contexts, Contexts(Pars()->Par(0)));
  }
}

TEST_F(HighlightTest, KeywordsOverARangeOfParagraphs) {
  Words({"ab=1,0,4,0,0,0"});
  SetText("ab ab\r\nab\r\nab ab");
  // From offset 3 of the first paragraph to offset 2 of the last: only
  // matches that reach into the range are taken.
  S()->SetPos(3);
  E()->SetPos(13);
  ApplyKeywords(S(), E());
  EXPECT_EQ((Runs{"00044", "44", "44000"}), AllContexts());
  // The keyword before it reaches the very end of its paragraph, yet a keyword's state must not
  // carry over the break as a region's does.
  EXPECT_TRUE(Pars()->Par(1)->GetStartAttr() == DefaultAttr());
}

TEST_F(HighlightTest, MoreMatchesThanTheBufferHolds) {
  Words({"a=1,0,4,0,0,0", "b=1,0,5,0,0,0"});
  std::string text, want;
  // Twenty rounds give forty matches with alternating contexts, so a match lost, repeated or out
  // of order would show in the digits.
  for (int i = 0; i < 20; ++i) {
    text += "a b ";
    want += "4050";
  }
  SetText(text);
  HighlightWaiting();
  EXPECT_EQ(Runs{want}, AllContexts());
  // One record per keyword and one restoring the plain state after it.
  EXPECT_EQ(80, Pars()->Par(0)->AttrCount());
}

namespace {

// Claims to open a region at every position but takes nothing.
class TStallingHighlighter : public TLoomHighlighter {
  KL_CLASS(TStallingHighlighter, TLoomHighlighter)
 public:
  using TLoomHighlighter::TLoomHighlighter;
  bool ScanStart(TLoomNavigator* Pos, TLoomNavigator* Limit, int) override {
    ++calls;
    // Putting the limit back on the start makes a region of no length, so the parse gains no
    // ground from the answer and has to move on by itself.
    Limit->SetPos(Pos->Pos());
    return true;
  }
  int calls = 0;
};

}  // namespace

TEST_F(HighlightTest, AScanThatTakesNothingDoesNotHoldTheParseForever) {
  TStallingHighlighter* h = Create<TStallingHighlighter>(nullptr);
  memo->SetHighlighter(h);
  SetText("abc\r\nd");
  EXPECT_EQ((std::vector<int>{0, 1}), HighlightWaiting());
  EXPECT_GT(h->calls, 0);
  // The text has only four characters; 200 is a loose bound that allows repeated calls at one
  // place but not an endless loop.
  EXPECT_LT(h->calls, 200);
  memo->SetHighlighter(nullptr);
  h->Free();
}
