// The regular-expression masks of the mask editor, typed as the user types:
// one table of masks, start texts and keys with the text, caret and beeps
// they give; the validity of texts; and random editing that checks the
// mode's split of the text and the matcher after every key.
#include "kxMaskEditRegExprMode.h"

#include <functional>
#include <random>

#include "Clipbrd.h"
#include "TextEditFixture.h"

using namespace text_edit_fixture;

namespace {

// Drives a live mask editor in its two regular-expression kinds and compares text, caret, beeps
// and matcher work with worked tables. NewMaskEdit builds the editor, RunKeys turns a short script
// into key and character messages for the inner edit, and ModeOf reaches the mode that judges
// them. The start text and caret are set before the beeps or matcher steps are noted, so only the
// keys under test are counted. The editing tests finish with Resync and a check that the mode's
// two halves of the text join to what the editor shows. The validity and formatting tests skip the
// keys and ask the mode directly.
class MaskEditRegExprTest : public TextEditTest {
 protected:
  TkxMaskEdit* NewMaskEdit(const AnsiString& AMask, TkxEditMaskKind AKind, TWinControl* AParent,
                           bool AIgnoreMaskBlank = false) {
    auto* e = Create<TkxMaskEdit>(AParent);
    // The parent must be known before HandleNeeded, because a child control cannot create its
    // window without one.
    e->SetParent(AParent);
    e->SetBounds(10, 10, 200, 24);
    e->HandleNeeded();
    TkxMaskEditProperties* p = e->Properties();
    // The tables recognise a refused key by its beep, so the editor has to sound its errors.
    p->SetBeepOnError(true);
    // The kind goes before the mask: switching between the standard kind and an expression clears
    // the mask, and the mask text has to be compiled as an expression.
    p->SetMaskKind(AKind);
    p->SetEditMask(AMask);
    p->SetIgnoreMaskBlank(AIgnoreMaskBlank);
    return e;
  }
  static TkxCustomInnerTextEdit* InnerOf(TkxMaskEdit* AEdit) {
    return static_cast<TkxCustomInnerTextEdit*>(AEdit->InnerControl());
  }
  static TkxMaskEditRegExprMode* ModeOf(TkxMaskEdit* AEdit) {
    // The cast is checked, so an editor in another mode gives nullptr, and a test can stop at
    // ASSERT_NE instead of calling through a wrong type.
    return dynamic_cast<TkxMaskEditRegExprMode*>(AEdit->Mode());
  }
  static AnsiString TextOf(TkxMaskEdit* AEdit) { return AEdit->Text(); }
  // A key down, and for Backspace and printable keys their character, as
  // the keyboard delivers them.
  static void Press(TWinControl* AInner, WORD vk, bool shift = false) {
    Key(AInner, vk, shift);
    // Windows makes WM_CHAR out of a key message in TranslateMessage, which a message sent
    // straight to a window does not pass. Backspace therefore gets its character 8 by hand; Delete
    // and the caret keys have no character.
    if (vk == VK_BACK) SendMessageA(AInner->Handle(), WM_CHAR, 8, 1);
  }
  // Runs a key script: "{BS}", "{DEL}", "{LEFT}", "{RIGHT}", "{HOME}",
  // "{END}", "{S+LEFT}", "{S+RIGHT}", "{PASTE:text}" (Ctrl+V with the text
  // on the clipboard); any other character is typed.
  static void RunKeys(TWinControl* AInner, const std::string& AKeys) {
    // Each '{' must have its '}', and the text of a paste cannot contain one. Setting i to the
    // closing brace lets the loop step past it: in "{BS}5" the name is "BS", i becomes 3, and the
    // next round types the '5' at 4. A name not listed below presses nothing.
    for (size_t i = 0; i < AKeys.size(); ++i) {
      if (AKeys[i] != '{') {
        // VkKeyScanA returns the key in the low byte and the shift state in the high one. The mask
        // keeps the key alone; the exact character, capitals and brackets included, comes from the
        // Char call after it.
        Key(AInner, VkKeyScanA(AKeys[i]) & 0xFF);
        Char(AInner, AKeys[i]);
        continue;
      }
      const size_t close = AKeys.find('}', i);
      const std::string name = AKeys.substr(i + 1, close - i - 1);
      i = close;
      // With a start of 0, rfind can match only at the front, so this is a prefix test; substr(6)
      // then skips the six characters of "PASTE:".
      if (name.rfind("PASTE:", 0) == 0) {
        Clipboard()->SetAsText(name.substr(6));
        CtrlLetter(AInner, 'V');
        continue;
      }
      if (name == "BS") Press(AInner, VK_BACK);
      if (name == "DEL") Press(AInner, VK_DELETE);
      if (name == "LEFT") Press(AInner, VK_LEFT);
      if (name == "RIGHT") Press(AInner, VK_RIGHT);
      if (name == "HOME") Press(AInner, VK_HOME);
      if (name == "END") Press(AInner, VK_END);
      if (name == "S+LEFT") Press(AInner, VK_LEFT, true);
      if (name == "S+RIGHT") Press(AInner, VK_RIGHT, true);
    }
  }
};

// ---------------------------------------------------------------------------
// Typing

TEST_F(MaskEditRegExprTest, KeysGiveTheTextCaretAndBeepsOfTheMask) {
  // Used under both kinds, which differ at the dash: in the plain kind the user types it, while
  // the extended kind adds it as the only character that can follow, so that a 5 typed after the 1
  // of "12-3" gives "15-".
  const AnsiString phoneDash = "\\d\\d-\\d\\d";
  const AnsiString bracketed = "'('\\d\\d')'";
  struct Case {
    const char* name;
    AnsiString mask;
    TkxEditMaskKind kind;
    const char* start;  // nullptr: the editor's own initial value
    // Used only together with a start text. Rows without one carry -1, and their caret goes to the
    // end of the text the mask itself gives.
    int caret;
    const char* keys;
    const char* text;
    int caretAfter;
    int beeps;
  };
  // A key is judged against the text before the caret first, and the tail is then kept whole or
  // dropped whole. In "12-34" with the caret at 1, the 5 gives "15"; the tail "2-34" cannot
  // follow, so "15" remains. With the caret at 2, "125" is no beginning of a match, so the key is
  // refused and nothing changes. In the extended row "12-3" the tail's 2 would fit after "15-",
  // but its dash would not, and so all of it goes.
  const Case cases[] = {
      {"a letter is refused", "\\d+", emkRegExpr, "", 0, "1a2", "12", 2, 1},
      {"digits go anywhere", "\\d+", emkRegExpr, "12", 1, "5", "152", 2, 0},
      {"digits at the start", "\\d+", emkRegExpr, "12", 0, "{HOME}9", "912", 1, 0},
      {"a tail that no longer fits is discarded", phoneDash, emkRegExpr, "12-34", 1, "5", "15", 2,
       0},
      {"a refused middle character keeps the text", phoneDash, emkRegExpr, "12-34", 2, "5", "12-34",
       2, 1},
      {"Backspace keeps a tail that still fits", "\\d+", emkRegExpr, "123", 2, "{BS}", "13", 1, 0},
      {"Delete keeps a tail that still fits", "\\d+", emkRegExpr, "123", 0, "{DEL}", "23", 0, 0},
      {"Delete of the separator discards what no longer fits", phoneDash, emkRegExpr, "12-34", 2,
       "{DEL}", "12", 2, 0},
      {"the forced bracket comes first", bracketed, emkRegExprEx, nullptr, -1, "", "(", 1, 0},
      {"typing brings the closing bracket", bracketed, emkRegExprEx, nullptr, -1, "12", "(12)", 4,
       0},
      {"Backspace removes the closing bracket with the digit", bracketed, emkRegExprEx, "(12)", 4,
       "{BS}", "(1", 2, 0},
      {"Backspace after the forced bracket is refused", bracketed, emkRegExprEx, "(", 1, "{BS}",
       "(", 1, 1},
      {"a refused character in the extended kind", bracketed, emkRegExprEx, "(1", 2, "x", "(1", 2,
       1},
      {"Left skips a forced character", phoneDash, emkRegExprEx, "12-", 3, "{LEFT}", "12-", 1, 0},
      {"Right skips a forced character", phoneDash, emkRegExprEx, "12-", 1, "{RIGHT}", "12-", 3, 0},
      {"a caret inside forced characters snaps to their unit first", phoneDash, emkRegExprEx,
       "12-34", 2, "{LEFT}", "12-34", 0, 0},
      {"Home goes to the start", phoneDash, emkRegExprEx, "12-3", 4, "{HOME}", "12-3", 0, 0},
      {"typing into the middle brings forced characters and discards a tail that no longer fits",
       phoneDash, emkRegExprEx, "12-3", 1, "5", "15-", 3, 0},
      {"the extended kind keeps a tail that still fits", "\\d+-?", emkRegExprEx, "12", 1, "5",
       "152", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxMaskEdit* e = NewMaskEdit(c.mask, c.kind, form);
    Enter(e);
    TkxCustomInnerTextEdit* inner = InnerOf(e);
    if (c.start) {
      // The text goes in before the caret, which needs its characters to stand on.
      e->SetEditValue(Variant(AnsiString(c.start)));
      e->SetSelStart(c.caret);
    } else {
      // The mask decides the initial text, so the end is read from the inner edit: for the
      // bracketed mask it is "(", and the caret goes to 1.
      inner->SetSelStart(static_cast<int>(inner->GetEditText().size()));
    }
    // The beep counter runs on through all rows, so each row compares differences. It is read
    // after the setup, which keeps any beep of the setup out of the count.
    const int beepsBefore = Beeps();
    RunKeys(inner, c.keys);
    EXPECT_EQ(TextOf(e), c.text);
    EXPECT_EQ(Selection(inner).first, c.caretAfter);
    EXPECT_EQ(Beeps() - beepsBefore, c.beeps);
    TkxMaskEditRegExprMode* mode = ModeOf(e);
    ASSERT_NE(mode, nullptr);
    mode->Resync();
    // The halves must join without a gap or an overlap: a character counted on both sides of the
    // caret, or on neither, shows up here even when the visible text is right.
    EXPECT_EQ(mode->TextBeforeCaret() + mode->TextAfterCaret(), TextOf(e));
    e->Free();
  }
}

TEST_F(MaskEditRegExprTest, KeysOverASelection) {
  const AnsiString phoneDash = "\\d\\d-\\d\\d";
  struct Case {
    const char* name;
    AnsiString mask;
    TkxEditMaskKind kind;
    const char* start;
    int selStart, selLength;
    const char* keys;
    const char* text;
    int caretAfter;
    int beeps;
  };
  // The selection is taken out only if the key is accepted: an 'x' over the "23" of "1234" leaves
  // all four digits and puts the caret at 1. Deleting "2-" from "12-34" leaves "1" and the tail
  // "34"; the 3 would fit, but the 4 stands where a dash is due, so the whole tail goes. In "7x8"
  // the 7 and the 8 are taken and the x costs one beep, which gives "1784" with the caret at 3.
  const Case cases[] = {
      {"a character replaces the selection", "\\d+", emkRegExpr, "1234", 1, 2, "9", "194", 2, 0},
      {"a refused character keeps the selection's text", "\\d+", emkRegExpr, "1234", 1, 2, "x",
       "1234", 1, 1},
      {"Backspace removes the selection", "\\d+", emkRegExpr, "1234", 1, 2, "{BS}", "14", 1, 0},
      {"Delete of a selection discards a tail that no longer fits", phoneDash, emkRegExpr, "12-34",
       1, 2, "{DEL}", "1", 1, 0},
      {"typing over everything keeps the forced bracket", "'('\\d\\d')'", emkRegExprEx, "(12)", 0,
       4, "5", "(5", 2, 0},
      {"Backspace over everything keeps the forced bracket", "'('\\d\\d')'", emkRegExprEx, "(12)",
       0, 4, "{BS}", "(", 1, 0},
      // A paste is typed character by character: a refused one is skipped,
      // never made room for by moving the rest of the text.
      {"a refused pasted character keeps the text", "\\d\\d\\d-\\d\\d", emkRegExpr, "123-45", 1, 1,
       "{PASTE:x}", "123-45", 1, 1},
      {"the same in the extended kind", "\\d\\d\\d-\\d\\d", emkRegExprEx, "123-45", 1, 1,
       "{PASTE:x}", "123-45", 1, 1},
      {"pasted characters the mask takes replace the selection", "\\d+", emkRegExpr, "1234", 1, 2,
       "{PASTE:7x8}", "1784", 3, 1},
      {"a pasted digit goes in and a refused letter after it is skipped", "\\d\\d\\d-\\d\\d",
       emkRegExprEx, "123-45", 1, 1, "{PASTE:9x}", "193-45", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxMaskEdit* e = NewMaskEdit(c.mask, c.kind, form);
    Enter(e);
    TkxCustomInnerTextEdit* inner = InnerOf(e);
    e->SetEditValue(Variant(AnsiString(c.start)));
    e->SetSelStart(c.selStart);
    // The length is set last, because setting the start by itself only places the caret.
    e->SetSelLength(c.selLength);
    const int beepsBefore = Beeps();
    RunKeys(inner, c.keys);
    EXPECT_EQ(TextOf(e), c.text);
    EXPECT_EQ(Selection(inner).first, c.caretAfter);
    EXPECT_EQ(Beeps() - beepsBefore, c.beeps);
    TkxMaskEditRegExprMode* mode = ModeOf(e);
    mode->Resync();
    EXPECT_EQ(mode->TextBeforeCaret() + mode->TextAfterCaret(), TextOf(e));
    e->Free();
  }
}

TEST_F(MaskEditRegExprTest, ExtendedMaskTypedFromEmptyEndsAtTheEnd) {
  // The whole story of the bracketed mask in one editor.
  TkxMaskEdit* e = NewMaskEdit("'('\\d\\d')'", emkRegExprEx, form);
  Enter(e);
  TkxCustomInnerTextEdit* inner = InnerOf(e);
  EXPECT_EQ(TextOf(e), "(");
  // A mode compiled before its editor had an inner edit gives the editor
  // the forced leading characters once.
  TkxMaskEditRegExprExMode detached(nullptr, e->Properties());
  detached.CompileMask("'('\\d\\d')'");
  EXPECT_TRUE(detached.NeedsInitialValue());
  // The same debt is put on the live editor by hand. The first InitEditValue pays it and clears
  // the mark; the second must leave "(" as it is and not make it "((".
  e->Mode()->SetNeedsInitialValue(true);
  e->Mode()->InitEditValue();
  EXPECT_EQ(VarToStr(e->EditValue()), "(");
  EXPECT_FALSE(e->Mode()->NeedsInitialValue());
  e->Mode()->InitEditValue();
  EXPECT_EQ(VarToStr(e->EditValue()), "(");
  e->SetSelStart(1);
  RunKeys(inner, "12");
  EXPECT_EQ(TextOf(e), "(12)");
  // The caret stands after the closing bracket, which came with the second digit: one bracket, two
  // digits, one bracket make 4.
  EXPECT_EQ(Selection(inner), std::make_pair(4, 0));
  RunKeys(inner, "{BS}");
  EXPECT_EQ(TextOf(e), "(1");
  RunKeys(inner, "{BS}");
  EXPECT_EQ(TextOf(e), "(");
  // By now only the forced bracket is left. It cannot be taken away, so the next Backspace is
  // refused with exactly one beep.
  const int beeps = Beeps();
  RunKeys(inner, "{BS}");
  EXPECT_EQ(TextOf(e), "(");
  EXPECT_EQ(Beeps(), beeps + 1);
}

// Counts the change events of an editor.
class TMaskEditChangeCount : public TObject {
  KL_CLASS(TMaskEditChangeCount, TObject)
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

TEST_F(MaskEditRegExprTest, ForcedCharactersAreWrittenInOneGoWhateverTheirNumber) {
  // Each key below brings or takes 26 forced letters: the edit is written
  // once per key, and the matcher is fed the text after the caret once.
  const AnsiString letters = "abcdefghijklmnopqrstuvwxyz";
  const AnsiString run = "1" + letters;
  struct Case {
    const char* name;
    const char* mask;
    AnsiString start;  // empty: the editor's own initial value
    int caret;
    const char* keys;
    AnsiString text;
    int caretAfter;
  };
  // The caret of 27 is the digit and its 26 letters. In the Delete row 54 characters shrink to 27,
  // since the letters cannot stand without their digit. In the last row the tail "1a...z5" is
  // dropped whole: its 1 would fit after the letters, but the 'a' after it would not.
  const Case cases[] = {
      {"a digit brings the letters", "\\d'abcdefghijklmnopqrstuvwxyz'\\d", "", 0, "1", run, 27},
      {"Backspace takes them back with the digit", "\\d'abcdefghijklmnopqrstuvwxyz'\\d", run, 27,
       "{BS}", "", 0},
      {"Delete takes the digit and the letters", "(\\d'abcdefghijklmnopqrstuvwxyz')+", run + run, 0,
       "{DEL}", run, 0},
      {"a digit before a tail that still fits", "(\\d'abcdefghijklmnopqrstuvwxyz')+", run + run, 0,
       "2", "2" + letters + run + run, 27},
      {"a digit before a tail that no longer fits", "\\d'abcdefghijklmnopqrstuvwxyz'\\d", run + "5",
       0, "2", "2" + letters, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxMaskEdit* e = NewMaskEdit(c.mask, emkRegExprEx, form);
    Enter(e);
    TkxCustomInnerTextEdit* inner = InnerOf(e);
    if (!c.start.empty()) e->SetEditValue(Variant(c.start));
    e->SetSelStart(c.caret);
    TkxMaskEditRegExprMode* mode = ModeOf(e);
    ASSERT_NE(mode, nullptr);
    mode->Resync();
    TMaskEditChangeCount changes;
    // Attached only after the start text and the caret are in place, so that the setup's own
    // changes are not counted.
    e->Properties()->OnChange = TNotifyEvent(&changes, &TMaskEditChangeCount::Changed);
    const TkxRegExprAutomat* automat = mode->Matcher()->Automat();
    // WalkCount only serves as a running total here; the work of the keys is the difference
    // between two readings.
    const uint64_t walks = automat->WalkCount();
    RunKeys(inner, c.keys);
    const uint64_t walked = automat->WalkCount() - walks;
    // The counter is a local of this round, so the event is detached before the editor is checked
    // and freed.
    e->Properties()->OnChange = TNotifyEvent();
    EXPECT_EQ(TextOf(e), c.text);
    EXPECT_EQ(Selection(inner).first, c.caretAfter);
    // Writing the forced letters one at a time would report at least 26 changes.
    EXPECT_LE(changes.count, 2);
    // One step per character of the text before and after, and a few more.
    EXPECT_LE(walked, c.start.size() + c.text.size() + 8) << walked;
    mode->Resync();
    EXPECT_EQ(mode->TextBeforeCaret() + mode->TextAfterCaret(), TextOf(e));
    e->Free();
  }
}

TEST_F(MaskEditRegExprTest, TheCaretMovedOverAnUnchangedTextStepsTheMatcherFromWhereItIs) {
  // A long value: End after entering, a digit, and the caret put back by the
  // program step the matcher over the characters the caret passes, never
  // over the whole text again.
  const int length = 4000;
  std::string digits(length, '0');
  // The digits run 0 to 9 over and over, so the text is not one repeated character.
  for (int i = 0; i < length; ++i) digits[i] = static_cast<char>('0' + i % 10);
  TkxMaskEdit* e = NewMaskEdit("\\d+", emkRegExpr, form);
  e->SetEditValue(Variant(AnsiString(digits)));
  Enter(e);
  TkxCustomInnerTextEdit* inner = InnerOf(e);
  TkxMaskEditRegExprMode* mode = ModeOf(e);
  ASSERT_NE(mode, nullptr);
  const TkxRegExprAutomat* automat = mode->Matcher()->Automat();
  struct Step {
    const char* name;
    std::function<void()> act;
    uint64_t most;  // walks
  };
  // The steps build on each other and must stay in this order. The first End may walk all 4000
  // characters; the second has none to pass. After the 5 the text has 4001 characters, so position
  // length - 9 = 3991 is ten before its end. Ten steps back and ten forward fit into 32, while a
  // walk from the start would need about 4000.
  const Step steps[] = {
      {"End", [&] { RunKeys(inner, "{END}"); }, length + 8},
      {"End again", [&] { RunKeys(inner, "{END}"); }, 8},
      {"a digit", [&] { RunKeys(inner, "5"); }, 8},
      {"the caret put ten back",
       [&] {
         e->SetSelStart(length - 9);
         RunKeys(inner, "{END}");
       },
       32},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const uint64_t walks = automat->WalkCount();
    step.act();
    EXPECT_LE(automat->WalkCount() - walks, step.most);
  }
  EXPECT_EQ(TextOf(e), AnsiString(digits) + "5");
  mode->Resync();
  // The last step ended with End, so the whole text must lie before the caret and nothing after
  // it.
  EXPECT_EQ(mode->TextBeforeCaret(), TextOf(e));
  EXPECT_TRUE(mode->TextAfterCaret().empty());
  e->Free();
}

// ---------------------------------------------------------------------------
// Validity

TEST_F(MaskEditRegExprTest, TextValidityFollowsTheMaskAndIgnoreMaskBlank) {
  struct Case {
    AnsiString mask;
    TkxEditMaskKind kind;
    bool ignoreMaskBlank;
    const char* text;
    bool valid;
  };
  // An empty text passes even where the mask wants a digit, and so does "(", which is all the
  // extended mask holds before typing. IgnoreMaskBlank lets an unfinished text such as "12-3"
  // through, but not one that no further typing could complete: "12x" has a wrong character, and
  // "1" lacks the opening bracket.
  const Case cases[] = {
      {"\\d+", emkRegExpr, false, "", true},
      {"\\d+", emkRegExpr, false, "123", true},
      {"\\d+", emkRegExpr, false, "12a", false},
      {"\\d\\d-\\d\\d", emkRegExpr, false, "12-3", false},
      {"\\d\\d-\\d\\d", emkRegExpr, true, "12-3", true},
      {"\\d\\d-\\d\\d", emkRegExpr, true, "12x", false},
      {"'('\\d\\d')'", emkRegExprEx, false, "(", true},
      {"'('\\d\\d')'", emkRegExprEx, false, "(1", false},
      {"'('\\d\\d')'", emkRegExprEx, true, "(1", true},
      {"'('\\d\\d')'", emkRegExprEx, false, "(12)", true},
      {"'('\\d\\d')'", emkRegExprEx, true, "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + " / " + c.text);
    TkxMaskEdit* e = NewMaskEdit(c.mask, c.kind, form, c.ignoreMaskBlank);
    // The mode is asked directly; the text is never put into the editor, which could refuse or
    // change it first.
    EXPECT_EQ(e->Mode()->IsTextValid(c.text), c.valid);
    e->Free();
  }
}

TEST_F(MaskEditRegExprTest, FormattingAndEmptyTextOfBothKinds) {
  TkxMaskEdit* plain = NewMaskEdit("\\d\\d-\\d\\d", emkRegExpr, form);
  // Formatting feeds the text to the mask and leaves out what is refused: of "1a2-3x4" the 'a' and
  // the 'x' fall away and "12-34" remains.
  EXPECT_EQ(plain->Mode()->FormatText("1a2-3x4"), "12-34");
  EXPECT_EQ(plain->Mode()->GetEmptyText(), "");
  TkxMaskEdit* extended = NewMaskEdit("'('\\d\\d')'", emkRegExprEx, form);
  EXPECT_EQ(extended->Mode()->GetEmptyText(), "(");
  // The extended kind also adds what must follow: after "(12" only the closing bracket is
  // possible.
  EXPECT_EQ(extended->Mode()->FormatText("(12"), "(12)");
  EXPECT_EQ(extended->Mode()->GetMaskKind(), emkRegExprEx);
  EXPECT_EQ(plain->Mode()->GetMaskKind(), emkRegExpr);
}

TEST_F(MaskEditRegExprTest, AnInvalidMaskRaisesWithTheErrorsAndKeepsTheOldOne) {
  TkxMaskEdit* e = NewMaskEdit("\\d+", emkRegExpr, form);
  try {
    e->Properties()->SetEditMask("(\\d");
    FAIL() << "no error";
  } catch (const EkxMaskEditError& error) {
    // Only the heading is compared here, by a prefix test; the lines after it depend on what the
    // compiler reports.
    EXPECT_EQ(error.Message().rfind("Regular expression errors:\r\n", 0), 0u) << error.Message();
  }
  EXPECT_EQ(e->Properties()->EditMask(), "\\d+");
}

// ---------------------------------------------------------------------------
// Random editing

TEST_F(MaskEditRegExprTest, RandomEditingKeepsTheSplitAndTheMatcherInStep) {
  // A hidden form: no focus is needed, the keys go to the inner edit.
  TForm* hidden = Create<TForm>(nullptr);
  hidden->SetBounds(0, 0, 300, 100);
  hidden->HandleNeeded();
  const AnsiString masks[] = {"\\d\\d-\\d\\d", "'('\\d\\d')'", "[a-c]+(x|yz)?\\d*",
                              "\\d+(\\.\\d\\d?)?"};
  const char alphabet[] = "0123456789abcxyz-.()Q ";
  // The fixed seed makes a failing sequence come back on the next run, so the sequence number in
  // the trace is enough to find it.
  std::mt19937 random(20261213);
  int checks = 0, changes = 0;
  for (TkxEditMaskKind kind : {emkRegExpr, emkRegExprEx}) {
    for (const AnsiString& mask : masks) {
      TkxMaskEdit* e = NewMaskEdit(mask, kind, hidden);
      // Refused keys are frequent here and are not counted, so they stay silent.
      e->Properties()->SetBeepOnError(false);
      TkxCustomInnerTextEdit* inner = InnerOf(e);
      TkxMaskEditRegExprMode* mode = ModeOf(e);
      ASSERT_NE(mode, nullptr);
      for (int sequence = 0; sequence < 250; ++sequence) {
        SCOPED_TRACE(mask + " sequence " + std::to_string(sequence));
        // Each sequence starts from the mask's own empty text, which is "(" for the bracketed mask
        // in the extended kind and empty in the plain one.
        e->SetEditValue(Variant(mode->GetEmptyText()));
        AnsiString previous = TextOf(e);
        // Every fourth sequence may also paste: it draws from 11 choices instead of 10, and the
        // eleventh falls to the default branch.
        const bool withPastes = sequence % 4 == 3;
        for (int step = 0; step < 8; ++step) {
          const int what = static_cast<int>(random() % (withPastes ? 11 : 10));
          const int length = static_cast<int>(inner->GetEditText().size());
          switch (what) {
            case 0:
            case 1:
            case 2:
              // The minus one leaves out the terminating zero of the array. The alphabet holds no
              // '{', which RunKeys would read as the start of a key name; 'Q' and the space are
              // characters that none of the masks takes.
              RunKeys(inner, std::string(1, alphabet[random() % (sizeof(alphabet) - 1)]));
              break;
            case 3:
              Press(inner, VK_BACK);
              break;
            case 4:
              Press(inner, VK_DELETE);
              break;
            case 5:
              Press(inner, random() % 2 ? VK_LEFT : VK_RIGHT, random() % 3 == 0);
              break;
            case 6:
              Press(inner, random() % 2 ? VK_HOME : VK_END, random() % 3 == 0);
              break;
            case 7:
            case 8:
              // A click that moves the caret.
              e->SetSelStart(static_cast<int>(random() % (length + 1)));
              break;
            case 9:
              e->SetSelStart(static_cast<int>(random() % (length + 1)));
              // Lengths of 0 to 2 mix bare carets with short selections.
              e->SetSelLength(static_cast<int>(random() % 3));
              break;
            default: {
              AnsiString paste;
              for (int i = 0; i < 2; ++i) paste += alphabet[random() % (sizeof(alphabet) - 1)];
              // The paste goes in through SetSelText, so the clipboard is not involved.
              e->SetSelText(paste);
              break;
            }
          }
          mode->Resync();
          const AnsiString text = TextOf(e);
          if (text != previous) ++changes;
          previous = text;
          ASSERT_EQ(mode->TextBeforeCaret() + mode->TextAfterCaret(), text);
          if (!withPastes) {
            // A new matcher reads the text from its first character, independent of the state the
            // editor's matcher has built up. Each character must be accepted, which means that the
            // text is still a beginning the mask allows. Sequences with pastes check the split
            // alone.
            TkxRegExpr fresh;
            // Has to agree with the editor, whose CaseInsensitive property is on by default.
            fresh.SetCaseInsensitive(true);
            TStringStream source(mask);
            fresh.Compile(&source);
            for (char c : text) ASSERT_TRUE(fresh.Next(c)) << "text " << text;
          }
          ++checks;
        }
      }
      e->Free();
    }
  }
  hidden->Free();
  // That is 2 kinds, 4 masks, 250 sequences and 8 steps, 16000 checks in all; a loop cut short by
  // a later edit would show here.
  EXPECT_EQ(checks, 2 * 4 * 250 * 8);
  // The keys did edit: many of them changed the text (most refused
  // characters and keys at an end change nothing).
  EXPECT_GT(changes, checks / 20);
  // Nothing raised inside the key handling.
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
}

}  // namespace
