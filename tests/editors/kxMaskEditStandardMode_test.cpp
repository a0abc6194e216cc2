// The standard mask mode on a real editor window: the block caret, typing
// over fill positions and literals, the caret keys, Backspace, Delete and
// paste. The paste cases hold the CTest lock "clipboard".
#include "MaskEditFixture.h"

using namespace mask_edit_fixture;

namespace {

// Checks the standard mask mode, where the selection is normally a block of one character on a
// fill position and becomes a bare caret behind the last one. A table of rows is run on a fresh
// editor each: value and block are set, the script is sent, and text and selection are compared as
// a pair. Other tests cover the stored value, cut, a mouse click and the change of mask or case on
// a live editor. Validity and case conversion are asked of a mode made without an editor, which
// has to be given its mask by CompileMask and is released before its properties.
class MaskEditStandardModeTest : public MaskEditTest {};

// Positions count in the displayed text, literals included: in "12/34" the digit 3 stands at 3,
// because the separator takes 2.
struct TModeCase {
  const char* Name;
  const char* Mask;
  const char* Value;  // the edit value before the editor is entered
  int SelStart;       // the block set before the keys; -1 keeps the one entering gives
  int SelLength;
  const char* Keys;
  const char* Text;
  int ExpectedStart;
  int ExpectedLength;
};

// Typing 12 into "__/__" moves the block from 0 to 1 and then over the separator to 3. Deleting 9
// characters from 2 in "(555)123-4567" covers 2 to 10 and blanks 2, 3, 5, 6, 7, 9 and 10, while
// the literals at 4 and 8 stay. Shift+Left from the block at 3 keeps its right edge at 4 and moves
// the left one over the separator to 1, which gives a length of 3.
const TModeCase kModeCases[] = {
    {"entering selects the first digit as a block", "00/00", "", -1, 0, "", "__/__", 0, 1},
    {"typing replaces the block and moves it", "00/00", "", -1, 0, "1", "1_/__", 1, 1},
    {"typing jumps over the separator", "00/00", "", -1, 0, "12", "12/__", 3, 1},
    {"the last digit leaves the caret at the end", "00/00", "", -1, 0, "1234", "12/34", 5, 0},
    {"a refused character changes nothing", "00/00", "", -1, 0, "1x", "1_/__", 1, 1},
    {"typing on a literal fills the next position", "00/00", "12  ", 2, 1, "5", "12/5_", 4, 1},
    {"a typed literal on a fill position is refused", "00-00", "", -1, 0, "1-2", "12-__", 3, 1},
    {"case conversion of the position", ">LL", "", -1, 0, "ab", "AB", 2, 0},
    {"home on a leading literal lands on the first fill position", "(999)000-0000", "5551234567", 7,
     1, "{Home}", "(555)123-4567", 1, 1},
    {"end goes past the last position", "00/00", "1234", 0, 1, "{End}", "12/34", 5, 0},
    {"right skips the separator", "00/00", "1234", 1, 1, "{Right}", "12/34", 3, 1},
    {"left skips the separator", "00/00", "1234", 3, 1, "{Left}", "12/34", 1, 1},
    {"left at the first fill position stays", "(999)000-0000", "5551234567", 1, 1, "{Left}",
     "(555)123-4567", 1, 1},
    {"left over a longer selection goes to its first fill position", "00/00", "1234", 2, 3,
     "{Left}", "12/34", 3, 1},
    {"right over a longer selection goes to its last fill position", "00/00", "1234", 0, 4,
     "{Right}", "12/34", 3, 1},
    {"backspace after the separator blanks the digit before it", "00/00", "1234", 3, 1, "{Back}",
     "1_/34", 1, 1},
    {"backspace at the first position blanks it", "00/00", "1234", 0, 1, "{Back}", "_2/34", 0, 1},
    {"shift+delete at the end acts as backspace", "00/00", "1234", 5, 0, "{S-Del}", "12/3_", 4, 1},
    {"delete blanks the block", "00/00", "1234", 3, 1, "{Del}", "12/_4", 3, 1},
    {"delete over literals blanks only fill positions", "(999)000-0000", "5551234567", 2, 9,
     "{Del}", "(5__)___-__67", 2, 1},
    {"ctrl+left acts as home", "(999)000-0000", "5551234567", 10, 1, "{C-Left}", "(555)123-4567", 1,
     1},
    {"ctrl+right acts as end", "(999)000-0000", "5551234567", 2, 1, "{C-Right}", "(555)123-4567",
     13, 0},
    {"shift+right extends the block", "00/00", "1234", 1, 1, "{S-Right}", "12/34", 1, 2},
    {"shift+left dissolves the block and selects leftwards", "00/00", "1234", 3, 1, "{S-Left}",
     "12/34", 1, 3},
    {"shift+home selects from the block to the start", "00/00", "1234", 3, 1, "{S-Home}", "12/34",
     0, 3},
    {"up and down leave text and block alone", "00/00", "1234", 3, 1, "{Up}{Down}", "12/34", 3, 1},
    {"a paste overwrites as many positions as it has characters", "00/00", "1234", 0, 1,
     "{Paste:5}", "52/34", 1, 1},
    {"a paste stops the caret after its characters, past a literal", "00/00", "1234", 0, 1,
     "{Paste:56}", "56/34", 3, 1},
    {"a paste longer than the rest stops on the last position", "00/00", "1234", 3, 1,
     "{Paste:567}", "12/56", 4, 1},
    {"a pasted literal is taken as one", "(999)000-0000", "", 1, 1, "{Paste:555)12}",
     "(555)12_-____", 7, 1},
    // A paste is typed position by position: what the mask refuses is
    // skipped and the other digits stay where they are.
    {"a pasted letter changes nothing", "(999)000-0000", "5551234567", 1, 1, "{Paste:x}",
     "(555)123-4567", 1, 1},
    {"three pasted letters change nothing", "(999)000-0000", "5551234567", 1, 1, "{Paste:abc}",
     "(555)123-4567", 1, 1},
    {"refused characters between digits are skipped", "(999)000-0000", "5551234567", 1, 1,
     "{Paste:9x8}", "(985)123-4567", 3, 1},
    {"a whole formatted number pasted over the text", "(999)000-0000", "5551234567", 1, 1,
     "{Paste:(212)555-0188}", "(212)555-0188", 12, 1},
};

TEST_F(MaskEditStandardModeTest, KeysOnARealEditorWindow) {
  for (const TModeCase& c : kModeCases) {
    SCOPED_TRACE(c.Name);
    TkxMaskEdit* edit = NewMaskEdit(c.Mask);
    // Without the automatic selection the block after entering is the mode's own, which the rows
    // with -1 rely on.
    edit->Properties()->SetAutoSelect(false);
    edit->Properties()->SetBeepOnError(true);
    if (*c.Value) edit->SetEditValue(Variant(AnsiString(c.Value)));
    Enter(edit);
    if (c.SelStart >= 0) {
      edit->SetSelStart(c.SelStart);
      // SetSelStart alone gives a block of one character; this sets the exact length of the row,
      // which may be 0 or as much as 9.
      Select(edit, c.SelStart, c.SelLength);
    }
    Run(edit, c.Keys);
    EXPECT_EQ(Text(edit), c.Text);
    EXPECT_EQ(Sel(edit), std::make_pair(c.ExpectedStart, c.ExpectedLength));
    edit->Free();
  }
}

TEST_F(MaskEditStandardModeTest, RefusedCharacterBeepsOnlyWithBeepOnError) {
  // The character is refused either way; the setting decides only whether it is heard.
  for (bool beep : {false, true}) {
    SCOPED_TRACE(beep);
    TkxMaskEdit* edit = NewMaskEdit("00");
    edit->Properties()->SetBeepOnError(beep);
    Enter(edit);
    const int before = Beeps();
    Run(edit, "x");
    EXPECT_EQ(Beeps() - before, beep ? 1 : 0);
    EXPECT_EQ(Text(edit), "__");
    edit->Free();
  }
}

TEST_F(MaskEditStandardModeTest, TypedTextBecomesTheStoredValue) {
  struct TCase {
    const char* Mask;
    const char* Keys;
    const char* Value;
  };
  // A 0 after the first semicolon stores the text without its literals, and the part after the
  // second is the character shown for blanks. In the last row the 1 goes to 0, two Rights take the
  // block from 1 over 3 to 4, and the 4 lands there. The blanks between them are stored as spaces,
  // not as '*'.
  const TCase cases[] = {
      {"(999)000-0000", "5551234567", "(555)123-4567"},
      {"(999)000-0000;0", "5551234567", "5551234567"},
      {"00/00;0;*", "1{Right}{Right}4", "1  4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mask);
    TkxMaskEdit* edit = NewMaskEdit(c.Mask);
    Enter(edit);
    Run(edit, c.Keys);
    Variant value;
    // Turns the displayed text into the value to be stored while the editor keeps the focus.
    edit->PrepareEditValue(Variant(Text(edit)), value, true);
    EXPECT_EQ(EditVariantText(value), c.Value);
    edit->Free();
  }
}

TEST_F(MaskEditStandardModeTest, BlankTextCountsAsValidOnlyWithIgnoreMaskBlank) {
  auto* props = Create<TkxMaskEditProperties>(nullptr);
  props->SetEditMask("00/00");
  TOwnedPtr<TkxMaskEditStandardMode> mode(Create<TkxMaskEditStandardMode>(nullptr, props));
  mode->CompileMask("00/00");
  EXPECT_TRUE(mode->IsTextValid("12/34"));
  EXPECT_FALSE(mode->IsTextValid("12/3_"));
  EXPECT_FALSE(mode->IsTextValid("__/__"));
  props->SetIgnoreMaskBlank(true);
  EXPECT_TRUE(mode->IsTextValid("__/__"));
  // Only the untouched text: a partly filled one stays invalid.
  EXPECT_FALSE(mode->IsTextValid("12/3_"));
  // The mode was made with these properties, so it goes before they do.
  mode.reset();
  props->Free();
}

TEST_F(MaskEditStandardModeTest, StoredValueFollowsCharCase) {
  auto* props = Create<TkxMaskEditProperties>(nullptr);
  props->SetEditMask(">LL");
  TOwnedPtr<TkxMaskEditStandardMode> mode(Create<TkxMaskEditStandardMode>(nullptr, props));
  mode->CompileMask(">LL");
  EXPECT_EQ(mode->TextToEditValue("ab"), "AB");
  // With an editor-wide case the characters are kept as typed: the inner
  // edit converts them itself.
  props->SetCharCase(ecLowerCase);
  EXPECT_EQ(mode->TextToEditValue("ab"), "ab");
  mode->CompileMask("");
  // An empty mask converts nothing: even the underscore, which a mask would show for a blank,
  // stays an ordinary character.
  EXPECT_EQ(mode->TextToEditValue("ab_"), "ab_");
  mode.reset();
  props->Free();
}

TEST_F(MaskEditStandardModeTest, CutCopiesTheSelectionAndBlanksItsFillPositions) {
  TkxMaskEdit* edit = NewMaskEdit("00/00");
  edit->SetEditValue(Variant(AnsiString("1234")));
  Enter(edit);
  // A known text on the clipboard shows afterwards that the cut really replaced it.
  Clipboard()->SetAsText("sentinel");
  Select(edit, 1, 3);
  CtrlLetter(Inner(edit), 'X');
  EXPECT_EQ(Clipboard()->AsText(), "2/3");
  // The copy holds the separator, "2/3", but only the fill positions 1 and 3 are blanked. The
  // block goes to the first of them.
  EXPECT_EQ(Text(edit), "1_/_4");
  EXPECT_EQ(Sel(edit), std::make_pair(1, 1));
}

TEST_F(MaskEditStandardModeTest, AClickPutsTheBlockWhereItLands) {
  TkxMaskEdit* edit = NewMaskEdit("00/00");
  edit->SetEditValue(Variant(AnsiString("1234")));
  Enter(edit);
  TWinControl* inner = Inner(edit);
  // The left edge of the fourth character.
  const LRESULT pos = SendMessageA(inner->Handle(), EM_POSFROMCHAR, 3, 0);
  // The message returns the corner of the character, so the click is moved one pixel right and two
  // down to land inside it.
  const LPARAM point = MAKELPARAM(LOWORD(pos) + 1, HIWORD(pos) + 2);
  SendMessageA(inner->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageA(inner->Handle(), WM_LBUTTONUP, 0, point);
  EXPECT_EQ(Sel(edit), std::make_pair(3, 1));
}

TEST_F(MaskEditStandardModeTest, ClearingTheMaskDissolvesTheBlock) {
  TkxMaskEdit* edit = NewMaskEdit("00/00");
  Enter(edit);
  // Typed, so that the text stays when the mask goes.
  Run(edit, "1234{Left}{Left}");
  // Typing the fourth digit leaves the caret at 5; the two Lefts take the block to 4 and then to
  // 3.
  ASSERT_EQ(Sel(edit), std::make_pair(3, 1));
  edit->Properties()->SetEditMask("");
  EXPECT_EQ(Text(edit), "12/34");
  // The position stays and only the block's length goes, so the next character is inserted before
  // the 3 and does not overwrite it.
  EXPECT_EQ(Sel(edit), std::make_pair(3, 0));
  // From now on the editor types as the text editor.
  Run(edit, "x");
  EXPECT_EQ(Text(edit), "12/x34");
}

TEST_F(MaskEditStandardModeTest, EditorCaseAppliesToTheTypedCharacters) {
  TkxMaskEdit* edit = NewMaskEdit("LLLL");
  Enter(edit);
  Run(edit, "ab{Right}");
  edit->Properties()->SetCharCase(ecUpperCase);
  Run(edit, "c");
  // The new case also reaches the "ab" already typed. The blank at 2 was skipped by Right, so the
  // C stands at 3.
  EXPECT_EQ(Text(edit), "AB_C");
  edit->Properties()->SetCharCase(ecNormal);
  Run(edit, "{Home}d");
  // Going back to normal changes nothing that is there: only the new 'd' is small, and the B and C
  // keep their case.
  EXPECT_EQ(Text(edit), "dB_C");
}

}  // namespace
