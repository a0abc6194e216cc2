// Editing the memo without a window: the selection, the replacement every
// change goes through, the undo list, the paragraph accessors and the
// consistency check.
#include <functional>
#include <random>

#include "LinesList.h"
#include "LoomHighlighter.h"
#include "LoomMemo.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"

namespace memo_edit_test {

std::string Text(TLoomMemo* M) { return M->GetText(); }

// Types S at the caret, as a keystroke would.
void Type(TLoomMemo* M, const char* S) { M->SetSelTextBuf(S); }

// Target object for the memo's event handlers. It is created by the test and must outlive the
// events bound to it.
struct Counter : TObject {
  int changes = 0, parses = 0, before = 0;
  const char* substitute = nullptr;
  void Change(TObject*) { ++changes; }
  void Parse(TObject*, int, int) { ++parses; }
  void Before(TObject*, const char*& Txt) {
    ++before;
    // Null lets the typed text through unchanged. An empty string is not null, so it replaces the
    // typed text by nothing.
    if (substitute) Txt = substitute;
  }
};

// Counts the paragraphs it is asked to prepare for parsing again, and
// the ranges it scans.
class ReparseCounter : public TLoomHighlighter {
  KL_CLASS(ReparseCounter, TLoomHighlighter)
 public:
  using TLoomHighlighter::TLoomHighlighter;
  // Stores positions rather than the navigators themselves, so the recorded ranges stay as they
  // were at the call.
  void BeforeReparse(TLoomNavigator* Start, TLoomNavigator* End) override {
    ranges.push_back({Start->Pos(), End->Pos()});
  }
  // Only counts; the override does not call the base class, so no text is scanned under this
  // highlighter.
  void ScanRange(TLoomNavigator*, TLoomNavigator*, int) override { ++scans; }
  std::vector<std::pair<int, int>> ranges;
  int scans = 0;
};

}  // namespace memo_edit_test

using namespace memo_edit_test;

TEST_F(MemoTest, SelectionOperations) {
  struct Case {
    const char* name;
    const char* text;
    // Each case folds its results into one string, so that a single comparison serves cases that
    // look at quite different things.
    std::function<std::string(TLoomMemo*)> run;
    std::string want;
  };
  const Case cases[] = {
      {"a long length selects what follows the caret", "0123456789abcdefghij",
       [](TLoomMemo* m) {
         m->SetSelStart(10);
         // Only 10 of the 20 characters follow position 10, so 1000 is cut to 10 and the end
         // navigator stands at 20.
         m->SetSelLength(1000);
         return std::to_string(m->SelStart()) + "," + std::to_string(m->SelLength()) + "," +
                std::to_string(m->SelEndNavigator()->Pos());
       },
       "10,10,20"},
      {"a negative length keeps the caret on the end navigator", "0123456789",
       [](TLoomMemo* m) {
         m->SetSelStart(5);
         // A negative length selects backwards from the caret. Five characters precede position 5,
         // so -100 becomes -5: the start navigator goes to 0 while the caret, and with it
         // SelStart, stays at 5.
         m->SetSelLength(-100);
         return std::to_string(m->SelLength()) + "," +
                std::to_string(m->SelStartNavigator()->Pos()) + "," +
                (m->Caret() == m->SelEndNavigator() ? "end" : "start") + "," +
                std::to_string(m->SelStart());
       },
       "-5,0,end,5"},
      {"select all leaves the caret at the end", "ab\r\ncd",
       [](TLoomMemo* m) {
         // The break counts as two characters, which makes the length 6. The caret ends at 6 and
         // the selection reaches back from it, hence -6.
         m->SelectAll();
         return std::to_string(m->SelStart()) + "," + std::to_string(m->SelLength());
       },
       "6,-6"},
      {"the selected text has CR LF between paragraphs", "ab\r\ncd\r\nef",
       [](TLoomMemo* m) {
         m->SetSelStart(1);
         // Positions 1 to 7 hold b, CR, LF, c, d and CR, so the selection ends in the middle of
         // the second break and the LF is left out.
         m->SetSelLength(6);
         return std::string(m->GetSelText());
       },
       "b\r\ncd\r"},
      {"a small buffer takes its size less one", "abcdef",
       [](TLoomMemo* m) {
         m->SelectAll();
         // Filled with x so that a missing terminator would show in the result. With size 3 there
         // is room for "ab" and the closing zero in buf[2].
         char buf[4] = {'x', 'x', 'x', 'x'};
         const int n = m->GetSelTextBuf(buf, 3);
         return std::to_string(n) + ":" + std::string(buf);
       },
       "2:ab"},
      {"a text range is clamped at both ends", "ab\r\ncd",
       [](TLoomMemo* m) {
         // The second position is exclusive: 1 to 3 gives b and CR. A range whose end lies before
         // its start, 3 to 2, gives an empty text instead of being swapped.
         return std::string(m->GetTextRange(-5, 1000)) + "|" + std::string(m->GetTextRange(3, 2)) +
                "|" + std::string(m->GetTextRange(1, 3));
       },
       "ab\r\ncd||b\r"},
      {"a paragraph's end reads as 13 then 10", "ab\r\ncd",
       [](TLoomMemo* m) {
         return std::to_string(m->CharAt(1)) + "," + std::to_string(m->CharAt(2)) + "," +
                std::to_string(m->CharAt(3)) + "," + std::to_string(m->CharAt(4));
       },
       "98,13,10,99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(c.text);
    // The cases share one memo, so the caret is put back to 0 before the next one runs.
    memo->SetSelStart(0);
    EXPECT_EQ(c.want, c.run(memo));
  }
}

TEST_F(MemoTest, UndoRecording) {
  struct Case {
    const char* name;
    std::function<void(TLoomMemo*)> run;
    int records;    // in the undo list afterwards
    int undoIndex;  // records that can be undone
    std::string text;
  };
  const Case cases[] = {
      {"letters typed at one place make one record",
       [](TLoomMemo* m) {
         m->SetSelStart(5);
         // Three separate replacements, each starting where the last one ended; that adjacency
         // lets them join into one record.
         for (const char* s : {"a", "b", "c"}) Type(m, s);
       },
       1, 1, "helloabc world"},
      {"an undo takes back all of them",
       [](TLoomMemo* m) {
         m->SetSelStart(5);
         for (const char* s : {"a", "b", "c"}) Type(m, s);
         // The undone record stays in the list for a redo: the count remains 1 and only the index
         // falls to 0.
         m->Undo();
       },
       1, 0, "hello world"},
      {"a caret placement between them splits the typing",
       [](TLoomMemo* m) {
         m->SetSelStart(5);
         Type(m, "a");
         // Sets the caret to where it already is. The position does not change, yet the call alone
         // ends the joining of typed text.
         m->SetSelStart(m->SelStart());
         Type(m, "b");
       },
       2, 2, "helloab world"},
      {"a backspace is a record of its own",
       [](TLoomMemo* m) {
         m->SetSelStart(5);
         Type(m, "ab");
         // Selects the one character before the caret, and the null text then deletes it, as a
         // backspace would. "ab" becomes "a" and the later "c" does not join the first record.
         m->SetSelLength(-1);
         m->SetSelTextBuf(nullptr);
         Type(m, "c");
       },
       3, 3, "helloac world"},
      {"the level limit keeps the last records",
       [](TLoomMemo* m) {
         m->SetUndoMaxLevel(2);
         // The positions count in the text as already grown: "xhello world", then "xhexllo world",
         // then "xhexllxo world". Three records are made and the oldest is dropped.
         for (int at : {0, 3, 6}) {
           m->SetSelStart(at);
           Type(m, "x");
         }
       },
       2, 2, "xhexllxo world"},
      {"a record costing more than the space is not kept",
       [](TLoomMemo* m) {
         // A record costs 13 plus the size of its text, so even one without text exceeds 12. The
         // edit itself still takes place.
         m->SetUndoMaxSpace(12);
         m->SetSelStart(0);
         Type(m, "ab");
       },
       0, 0, "abhello world"},
      {"an edit after an undo drops what could be redone",
       [](TLoomMemo* m) {
         m->SetSelStart(0);
         Type(m, "a");
         m->SetSelStart(3);
         Type(m, "b");
         // Takes back "b" and leaves its record open to redo. Typing "c" then discards that
         // record, so the list holds "a" and "c": two records, not three.
         m->Undo();
         m->SetSelStart(0);
         Type(m, "c");
       },
       2, 2, "cahello world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new memo for each case, because the level and space limits set by one case would otherwise
    // carry over to the next.
    memo->Free();
    memo = Create<TLoomMemo>(nullptr);
    SetText("hello world");
    c.run(memo);
    EXPECT_EQ(c.records, memo->UndoCount());
    EXPECT_EQ(c.undoIndex, memo->UndoIndex());
    EXPECT_EQ(c.undoIndex > 0, memo->CanUndo());
    EXPECT_EQ(c.text, Text(memo));
    // Recomputes the cost over the whole list, undone records included, to check the running total
    // the memo keeps.
    int bytes = 0;
    for (int i = 0; i < memo->UndoCount(); ++i)
      bytes += static_cast<int>(memo->GetUndoRecord(i).Text.size()) + 13;
    EXPECT_EQ(bytes, memo->UndoBytes());
  }
}

TEST_F(MemoTest, UndoAndRedoRestoreTheTextAndSelection) {
  SetText("hello world");
  memo->SetSelStart(6);
  memo->SetSelLength(5);
  Type(memo, "there!");
  memo->Undo();
  EXPECT_EQ("hello world", Text(memo));
  // Undo does not select "world" again: the caret goes behind the restored text, 6 + 5 = 11, with
  // nothing selected.
  EXPECT_EQ(11, memo->SelStart());
  EXPECT_EQ(0, memo->SelLength());
  EXPECT_TRUE(memo->CanRedo());
  EXPECT_FALSE(memo->CanUndo());
  memo->Redo();
  EXPECT_EQ("hello there!", Text(memo));
  // Redo likewise leaves the caret behind the text it put in, 6 + 6 = 12.
  EXPECT_EQ(12, memo->SelStart());
  EXPECT_FALSE(memo->CanRedo());
  // Undo again, across a paragraph break this time.
  memo->SetSelStart(5);
  Type(memo, "\r\n");
  EXPECT_EQ(2, memo->ParagraphCount());
  // The first undo joins the two paragraphs again, the second turns "there!" back into "world".
  memo->Undo();
  memo->Undo();
  EXPECT_EQ("hello world", Text(memo));
  EXPECT_EQ(1, memo->ParagraphCount());
  memo->CheckIntegrity();
}

TEST_F(MemoTest, ChainedRecordsUndoAndRedoAsOneStep) {
  SetText("one two three");
  // A move of "two" to the end: a deletion and an insertion.
  memo->SetSelStart(4);
  memo->SetSelLength(4);
  memo->SetSelTextBuf(nullptr);
  memo->SetSelStart(memo->TextLength());
  Type(memo, " two");
  // The flag on record 1 ties it to record 0. Undo meets the flag first, but redo starts at record
  // 0 and has to look at the following record to know that it must go on.
  memo->SetUndoChained(1, true);
  ASSERT_EQ("one three two", Text(memo));
  memo->Undo();
  EXPECT_EQ("one two three", Text(memo));
  EXPECT_EQ(0, memo->UndoIndex());
  memo->Redo();
  EXPECT_EQ("one three two", Text(memo));
  EXPECT_EQ(2, memo->UndoIndex());
  // Undo and redo must leave the flag in place, otherwise the next undo would stop halfway with
  // "two" missing.
  EXPECT_TRUE(memo->GetUndoRecord(1).Chained);
  memo->Undo();
  EXPECT_EQ("one two three", Text(memo));
}

TEST_F(MemoTest, DeletingAnUndoRecordBelowTheIndexLowersIt) {
  SetText("abc");
  for (int at : {0, 2}) {
    memo->SetSelStart(at);
    Type(memo, "x");
  }
  memo->Undo();
  ASSERT_EQ(1, memo->UndoIndex());
  // Of the two records, 0 can be undone and 1 can be redone. Removing record 0 shifts the other
  // down, so the index must fall from 1 to 0 to keep pointing at it as the next redo.
  memo->DeleteUndoRecord(0);
  EXPECT_EQ(0, memo->UndoIndex());
  EXPECT_EQ(1, memo->UndoCount());
  // The remaining record holds the single character "x": 13 + 1 = 14.
  EXPECT_EQ(14, memo->UndoBytes());
  // One record is left, so index 1 is already out of range.
  EXPECT_THROW(memo->DeleteUndoRecord(1), EListError);
  memo->ClearUndo();
  EXPECT_EQ(0, memo->UndoBytes());
}

TEST_F(MemoTest, OtherNavigatorsFollowAnEdit) {
  struct Case {
    const char* name;
    int start, end;
    const char* text;
    int want;
  };
  // The navigator stands at 100, where the b's begin. Edits before it shift it by the change in
  // length, a break counting as 2; a replaced range around it moves it to the range's start, 90,
  // not behind the new text.
  const Case cases[] = {
      {"insertion before it", 50, 50, "12345", 105},
      {"insertion after it", 120, 120, "12345", 100},
      {"a replaced range holding it", 90, 110, "xy", 90},
      {"deletion before it", 10, 20, nullptr, 90},
      {"a break before it", 50, 50, "\r\n", 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(std::string(100, 'a') + std::string(100, 'b'));
    TLoomNavigator* nav = Create<TLoomNavigator>(memo);
    nav->SetPos(100);
    memo->SetSelStart(c.start);
    memo->SetSelLength(c.end - c.start);
    memo->SetSelTextBuf(c.text);
    EXPECT_EQ(c.want, nav->Pos());
    // The cached paragraph agrees with the position.
    EXPECT_EQ(nav->Paragraph()->StartPos + nav->ParOffset(), nav->Pos());
    nav->Free();
  }
}

TEST_F(MemoTest, TheUpperCaseCacheFollowsTheParagraphs) {
  SetText("ab\r\ncd\r\nef");
  memo->UpperCaseText(2, nullptr, 0, 2);
  ASSERT_EQ(2, memo->UpperCaseCachePar());
  memo->SetSelStart(1);
  Type(memo, "\r\n");  // a paragraph more before it
  // Read before UpperCaseText is called again, so the 3 comes from the edit shifting the cached
  // index and not from a refill.
  EXPECT_EQ(3, memo->UpperCaseCachePar());
  EXPECT_STREQ("EF", memo->UpperCaseText(3, nullptr, 0, 2));
  memo->SetSelStart(memo->ParagraphStart(3));
  Type(memo, "x");  // its own paragraph changes
  // -1 means that no paragraph is cached. The next call has to build the text anew, now with the
  // X.
  EXPECT_EQ(-1, memo->UpperCaseCachePar());
  EXPECT_STREQ("XEF", memo->UpperCaseText(3, nullptr, 0, 3));
}

TEST_F(MemoTest, SetParagraphAppendsMissingParagraphsAndKeepsTheSelection) {
  SetText("a\r\nb\r\nc");
  // Three paragraphs exist, so 3 and 4 are added empty before 5 receives the text.
  memo->SetParagraph(5, "x");
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "", "", "x"}), Texts(Pars()));
  memo->CheckIntegrity();

  struct Case {
    const char* name;
    int paragraph;
    int wantStart, wantLength;
  };
  // The caret stands in paragraph 1 ("bb") after its first character, with
  // one character selected.
  const Case cases[] = {
      {"an earlier paragraph moves the caret by its change", 0, 7, 1},
      {"the caret's own paragraph puts it at the start, unselected", 1, 4, 0},
      {"a later paragraph leaves both", 2, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText("aa\r\nbb\r\ncc");
    memo->SetSelStart(5);
    memo->SetSelLength(1);
    memo->SetParagraph(c.paragraph, "xyzw");
    EXPECT_EQ(c.wantStart, memo->SelStart());
    EXPECT_EQ(c.wantLength, memo->SelLength());
    EXPECT_EQ("xyzw", std::string(memo->GetParagraphText(c.paragraph)));
  }
}

TEST_F(MemoTest, BeforeChangeMaySubstituteTheText) {
  Counter* counter = Create<Counter>();
  memo->OnBeforeChange = TlmBeforeChangeEvent(counter, &Counter::Before);
  memo->OnChange = TNotifyEvent(counter, &Counter::Change);
  memo->OnParse = TParseEvent(counter, &Counter::Parse);
  SetText("abc");
  memo->SetSelStart(3);
  counter->substitute = "zz";
  Type(memo, "q");
  EXPECT_EQ("abczz", Text(memo));
  EXPECT_EQ(1, counter->changes);
  EXPECT_EQ(1, counter->parses);
  // Nothing selected and nothing to put in: only the first event.
  counter->substitute = "";
  Type(memo, "q");
  EXPECT_EQ(2, counter->before);
  EXPECT_EQ(1, counter->changes);
  EXPECT_EQ(1, counter->parses);
  // The empty replacement leaves no undo record either; the one counted is from "zz".
  EXPECT_EQ(1, memo->UndoCount());
  // The events are cleared before the counter is freed, as the memo lives on and would otherwise
  // hold handlers into a deleted object.
  memo->OnBeforeChange = {};
  memo->OnChange = {};
  memo->OnParse = {};
  counter->Free();
}

TEST_F(MemoTest, EmptyFormatPairsGoWithStaticFormat) {
  memo->SetStaticFormat(true);
  SetText("abcd");
  memo->SetSelStart(2);
  Type(memo, "\x02\x02");
  EXPECT_EQ("abcd", ParText(Pars()->Par(0)));
  EXPECT_EQ(2, memo->SelStart());
  // Removal has to repeat: once the inner pair of 02 is gone, the two 03 stand side by side and
  // form an empty pair themselves. Only "xy" is left, so the caret moves from 2 to 4.
  Type(memo, "x\x03\x02\x02\x03y");
  EXPECT_EQ("abxycd", ParText(Pars()->Par(0)));
  EXPECT_EQ(4, memo->SelStart());
  // A pair around text stays.
  Type(memo, "\x02z\x02");
  // The literal is split because c and d are hex digits and would otherwise be read as part of the
  // escape before them.
  EXPECT_EQ(
      "abxy\x02z\x02"
      "cd",
      ParText(Pars()->Par(0)));
  memo->CheckIntegrity();
}

TEST_F(MemoTest, TheStoreStaysConsistentThroughRandomEditsAndUndo) {
  // A fixed seed makes the run repeatable, so a reported step number leads back to the same edit.
  std::mt19937 rng(75);
  SetText("alpha beta\r\ngamma\r\n\r\ndelta epsilon");
  const char* pieces[] = {"x", "yz", "\r\n", "a\r\nb", "", "  ", "\r\n\r\nq"};
  for (int i = 0; i < 2000; ++i) {
    // Of ten kinds, 0 undoes, 1 redoes, 2 to 4 replace a selection and 5 to 9 insert at the caret.
    const int kind = static_cast<int>(rng() % 10);
    if (kind == 0) {
      memo->Undo();
    } else if (kind == 1) {
      memo->Redo();
    } else {
      // The added 1 admits the position at the end of the text and keeps the modulus from being
      // zero when the text is empty.
      memo->SetSelStart(static_cast<int>(rng() % static_cast<unsigned>(memo->TextLength() + 1)));
      // Gives -4 to 4, so selections run both ways from the caret and may reach past either end of
      // the text.
      if (kind < 5) memo->SetSelLength(static_cast<int>(rng() % 9) - 4);
      Type(memo, pieces[rng() % std::size(pieces)]);
    }
    ASSERT_NO_THROW(memo->CheckIntegrity()) << "step " << i;
    ASSERT_LE(memo->UndoIndex(), memo->UndoCount());
  }
  // Everything undone gives the start again.
  const std::string end = Text(memo);
  // The cap only ends the loop should CanUndo never turn false; it lies well above the 2000 steps.
  for (int n = 0; memo->CanUndo() && n < 5000; ++n) memo->Undo();
  EXPECT_EQ(0, memo->UndoIndex());
  // This redoes to the end of the list, so it matches the saved text only if the random run left
  // nothing to redo. The seed, the step count and the pieces decide that, which matters when
  // changing them.
  for (int n = 0; memo->CanRedo() && n < 5000; ++n) memo->Redo();
  EXPECT_EQ(memo->UndoCount(), memo->UndoIndex());
  EXPECT_EQ(end, Text(memo));
}

TEST_F(MemoTest, CheckIntegrityNamesTheFirstInconsistency) {
  struct Case {
    const char* name;
    std::function<void(TParagraphsList*)> spoil;
    const char* message;
  };
  // Paragraph I as two lines: 0 .. FirstStop and SecondStart .. SecondStop.
  auto twoLines = [](TParagraphsList* L, int I, int FirstStop, int SecondStart, int SecondStop) {
    TLinesList* lines = Create<TLinesList>();
    lines->Bind(L->Par(I));
    lines->SetLineTotal(2);
    LineRec r{};
    r.Stop = FirstStop;
    lines->StoreLine(0, r);
    r.Start = SecondStart;
    r.Stop = SecondStop;
    lines->StoreLine(1, r);
    lines->Free();
  };
  const Case cases[] = {
      {"first line", [](TParagraphsList* L) { L->Par(1)->FirstLine = 5; }, "Error 1"},
      {"start position", [](TParagraphsList* L) { L->Par(2)->StartPos += 1; }, "Error 2 in "},
      {"line table gap", [&](TParagraphsList* L) { twoLines(L, 2, 1, 2, 3); }, "Error 3 in "},
      {"last line short", [&](TParagraphsList* L) { twoLines(L, 2, 1, 1, 2); }, "Error 4 in "},
      {"text length", [](TParagraphsList* L) { L->TextLength += 1; }, "Error 5 in "},
      {"display lines", [](TParagraphsList* L) { L->DisplayLineCount += 1; }, "Error 6 in "},
      {"all lines", [](TParagraphsList* L) { L->LineCount -= 1; }, "Error 6.01 in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText("aaa\r\nbbb\r\nccc");
    // Must pass before the damage is done, so that the exception below can only come from the
    // spoiled field.
    memo->CheckIntegrity();
    c.spoil(Pars());
    try {
      memo->CheckIntegrity();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      const std::string msg = e.Message();
      if (std::string(c.message) == "Error 1")
        EXPECT_EQ("Error 1", msg);
      else
        EXPECT_EQ(0u, msg.rfind(c.message, 0)) << msg;
      EXPECT_GT(msg.size(), std::string(c.message).size() - 1);
    }
  }
}

TEST_F(MemoTest, LinesAndColumns) {
  SetText("abc\r\ndefgh\r\ni");
  // Without wrapping a paragraph is one line, so line numbers equal paragraph numbers here. The
  // lines start at 0, 5 and 12.
  memo->SetWordWrap(false);
  EXPECT_EQ("defgh", std::string(memo->GetLineText(1)));
  // Lines run from 0 to 2; an index past either end gives an empty text rather than an exception.
  EXPECT_EQ("", std::string(memo->GetLineText(3)));
  EXPECT_EQ("", std::string(memo->GetLineText(-1)));
  memo->MoveToLine(1);
  EXPECT_EQ(5, memo->SelStart());
  EXPECT_EQ(1, memo->CaretLine());
  memo->MoveToColumn(3);
  EXPECT_EQ(8, memo->SelStart());
  EXPECT_EQ(3, memo->CaretColumn());
  memo->MoveToColumn(9);  // clamped to the line
  EXPECT_EQ(10, memo->SelStart());
  EXPECT_EQ(5, memo->CaretColumn());
  memo->SetOptions(memo->Options() + lmoKeepColumnPos);
  memo->MoveToColumn(9);  // the rest as virtual spaces
  EXPECT_EQ(10, memo->SelStart());
  // The caret still stands at 10, the end of "defgh", and 4 virtual spaces make up column 9.
  // SelStart alone therefore no longer tells the column.
  EXPECT_EQ(9, memo->CaretColumn());
  // There is no paragraph 7, so the caret goes to the start of the last one, paragraph 2 at 12.
  memo->MoveToParagraph(7);
  EXPECT_EQ(12, memo->SelStart());
  EXPECT_EQ(2, memo->CaretParagraph());
}

TEST_F(MemoTest, AnEditParsesItsParagraphsAgain) {
  ReparseCounter* h = Create<ReparseCounter>(nullptr);
  memo->SetHighlighter(h);
  SetText("abc\r\ndef\r\nghi");
  // Every paragraph is parsed already: only what an edit touches is again.
  memo->ParseParagraphs(2);
  // Only the scans are reset. The ranges are still empty at this point, as the later count of 1
  // requires.
  h->scans = 0;
  // Inside one paragraph: the highlighter prepares that whole paragraph.
  memo->SetSelStart(6);
  Type(memo, "x");
  ASSERT_EQ(1u, h->ranges.size());
  // "def" starts at 5 and is "dxef" after the edit, so the range is 5 to 9: the whole paragraph at
  // its new length, not just the typed character.
  EXPECT_EQ(std::make_pair(5, 9), h->ranges[0]);
  EXPECT_EQ(1, h->scans);
  // A break makes two paragraphs of one: scanned, but not one paragraph's reparse.
  Type(memo, "\r\n");
  EXPECT_EQ(1u, h->ranges.size());
  // One scan covers both halves, so the total rises from 1 to 2 and not to 3.
  EXPECT_EQ(2, h->scans);
  // Under an update lock the paragraphs are only marked.
  memo->BeginUpdate();
  memo->SetSelStart(0);
  Type(memo, "y");
  EXPECT_EQ(1u, h->ranges.size());
  EXPECT_EQ(2, h->scans);
  // The cleared flag is the mark that paragraph 0 still has to be parsed; it is read while the
  // lock is held.
  EXPECT_FALSE(Pars()->Par(0)->Flags & pfKeywords);
  memo->EndUpdate();
  // Detached before it is freed, so the memo is not left with a pointer to a deleted highlighter.
  memo->SetHighlighter(nullptr);
  h->Free();
}

TEST_F(MemoTest, TheTextHasCrLfBetweenParagraphsWhateverTheSavedBreak) {
  SetText("ab  \nc");
  memo->SetLineBreak(pbLF);
  EXPECT_EQ("ab  \r\nc", std::string(memo->GetText()));
  // The length counts a break as two characters even though the input had a lone LF: 4 + 2 + 1 =
  // 7.
  EXPECT_EQ(memo->TextLength(), static_cast<int>(memo->GetText().size()));
}
