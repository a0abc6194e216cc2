// The masked editor as a real window in a hidden form: the overwrite caret,
// typing per mask character, Backspace and Delete over literals, paste,
// validation and the display text.
#include "ktInplaceMaskEdit.h"

#include <gtest/gtest.h>

#include "Clipbrd.h"
#include "FormatSettings.h"
#include "InplaceEditFixture.h"

using namespace kt;
using namespace inplace_edit_fixture;

namespace mask_edit_tests {

// Compared character for character with the caught exception and with the reported message, so the
// two spaces after the full stop matter.
constexpr const char* kTwoSpaceMessage = "Invalid input value.  Use escape key to abandon changes";

// Copies the current settings and changes only the date separator. A "/" in a mask then shows as
// ".", so "00/00/0000" opens as "__.__.____" whatever the machine's locale.
TFormatSettings DotDates() {
  TFormatSettings s = FormatSettings();
  s.DateSeparator = '.';
  return s;
}

// Drives the masked editor through window messages and simulated keys, then compares text,
// selection, beeps and errors. Positions are zero-based and count the literals: in "12.31" the "."
// is at 2 and the second field starts at 3.
class MaskEditTest : public InplaceEditTest {
 protected:
  void SetUp() override {
    InplaceEditTest::SetUp();
    // The factory must create a TktInplaceMaskEdit, because the cast on the next line is unchecked
    // and relies on it.
    MakeForm([](TComponent* o) -> TktInplaceTextEdit* { return Create<TktInplaceMaskEdit>(o); });
    mask = static_cast<TktInplaceMaskEdit*>(edit);
  }
  // Opens the editor under the mask with its text all blank, caret at the start.
  void OpenMasked(const AnsiString& editMask) {
    // The mask goes first because it supplies the blank character that the empty text is built
    // from. FocusChanged(true) then records that empty text as the value on entry, which is what
    // Esc brings back.
    mask->SetEditMask(editMask);
    OpenEditor(EmptyMaskedText(editMask, mask->BlankChar()));
    mask->FocusChanged(true);
    Key(VK_HOME);
  }
  // The validation error, or "" when validation passes.
  AnsiString ValidationError() {
    // Only EDBEditError counts as a refusal. An exception of another type leaves the helper and
    // fails the test.
    try {
      mask->ValidateEdit();
    } catch (const EDBEditError& e) {
      return e.Message();
    }
    return AnsiString();
  }

  // A member, so the dotted separator is in force before SetUp creates the editor and stays so for
  // the whole test body.
  TScopedFormatSettings dates{DotDates()};
  TktInplaceMaskEdit* mask = nullptr;
};

TEST_F(MaskEditTest, TheCaretIsAOneCharacterSelectionWithTheCaretOnItsLeft) {
  OpenMasked("00/00/0000;0;_");
  EXPECT_EQ(edit->GetText(), "__.__.____");
  EXPECT_EQ(Selection(), std::make_pair(0, 1));
  // The first Right goes from 0 to 1. The second meets the "." at 2 and lands on 3.
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(Selection(), std::make_pair(3, 4)) << "the literal is skipped";
  // The active end is on the left: Shift+Right moves it onto the anchor.
  SetKeyDown(VK_SHIFT, true);
  // The selection 3..4 has its anchor at 4 and its active end at 3. Extending to the right
  // therefore closes it to 4..4 instead of widening it to 3..5.
  Key(VK_RIGHT);
  SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(Selection(), std::make_pair(4, 4)) << "the caret stands on the selection's left";
  Key(VK_HOME);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  // Home and two Rights put the caret on 3, so this Left has to cross the literal at 2 in the
  // other direction to reach 1.
  Key(VK_LEFT);
  EXPECT_EQ(Selection(), std::make_pair(1, 2));
  // Position 10 lies after the last character, so there is nothing to cover and the selection is
  // empty.
  Key(VK_END);
  EXPECT_EQ(Selection(), std::make_pair(10, 10));
}

TEST_F(MaskEditTest, TypingFillsPositionsAndSkipsLiterals) {
  OpenMasked("00/00/0000;0;_");
  // The second digit fills position 1, and the caret moves on past the literal at 2 without a
  // further key.
  Type("12");
  EXPECT_EQ(edit->GetText(), "12.__.____");
  EXPECT_EQ(mask->CaretPos(), 3);
  EXPECT_EQ(Selection(), std::make_pair(3, 4));

  Key(VK_HOME);
  // Typed at position 0, the separator looks ahead to the literal at 2 and stops after it. The
  // digits passed over stay as they are.
  Type(".");
  EXPECT_EQ(mask->CaretPos(), 3) << "the separator typed jumps after it";
  EXPECT_EQ(Beeps(), 0);

  Type("x");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(edit->GetText(), "12.__.____");
  EXPECT_EQ(mask->CaretPos(), 3);
  // The digits fill 3 and 4, pass the literal at 5 and fill 6 and 7. With "0" in the mask's second
  // field the value leaves out both literals and blanks, hence "120515".
  Type("0515");
  EXPECT_EQ(edit->GetText(), "12.05.15__");
  EXPECT_EQ(mask->Value(), "120515");
}

TEST_F(MaskEditTest, TypedCharactersTakeTheCaseOfTheMask) {
  // Each row gives the mask, the keys, the resulting text and the number of refused keys. For
  // "LLL" and "a1b" the "1" beeps and leaves the caret in place, so "b" goes to position 1 and the
  // text is "ab_".
  struct Case {
    const char* editMask;
    const char* typed;
    const char* text;
    int beeps;
  } cases[] = {
      {">LL;0;_", "ab", "AB", 0},   {">LL;0;_", "1", "__", 1},  {"AAA;0;_", "a1b", "a1b", 0},
      {"LLL;0;_", "a1b", "ab_", 1}, {"<CC;0;_", "Q%", "q%", 0},
  };
  for (const Case& c : cases) {
    // A mask change carries the value over, so each row drops the old mask first. Clearing the
    // recorded beeps keeps the rows' counts apart.
    mask->SetEditMask("");
    ui.Clear();
    OpenMasked(c.editMask);
    Type(c.typed);
    EXPECT_EQ(edit->GetText(), c.text) << c.editMask << " <- " << c.typed;
    EXPECT_EQ(Beeps(), c.beeps) << c.editMask << " <- " << c.typed;
  }
}

TEST_F(MaskEditTest, BackspaceAndDeleteBlankEditablePositionsAndKeepLiterals) {
  OpenMasked("00/00/0000;0;_");
  Key(VK_BACK);
  EXPECT_EQ(edit->GetText(), "__.__.____");
  EXPECT_EQ(mask->CaretPos(), 0) << "Backspace on the first position does nothing";

  Type("12345678");
  ASSERT_EQ(edit->GetText(), "12.34.5678");
  // The range covers "2", "." and "3". The digits become blanks, the literal stays, and the caret
  // returns to the start of the range.
  Select(1, 4);
  Key(VK_DELETE);
  EXPECT_EQ(edit->GetText(), "1_._4.5678");
  EXPECT_EQ(Selection(), std::make_pair(1, 2));

  Select(7, 8);
  Key(VK_DELETE);
  EXPECT_EQ(edit->GetText(), "1_._4.5_78");
  EXPECT_EQ(Selection(), std::make_pair(7, 8)) << "the caret stays on the cleared position";

  // The position before 6 is the literal at 5, so Backspace goes on to 4 and blanks the digit
  // there.
  Select(6, 7);
  Key(VK_BACK);
  EXPECT_EQ(edit->GetText(), "1_.__.5_78");
  EXPECT_EQ(Selection(), std::make_pair(4, 5)) << "Backspace blanks the position before it";
  Select(3, 4);
  Key(VK_BACK);
  EXPECT_EQ(Selection(), std::make_pair(1, 2)) << "the literal is passed over";
  Key(VK_BACK);
  EXPECT_EQ(edit->GetText(), "__.__.5_78");
}

TEST_F(MaskEditTest, ValidationRefusesAnEmptyRequiredPosition) {
  // A space and the blank character differ: "CCC" accepts "a b" but refuses "ab_" at 2, while
  // "000" refuses the space in "1 2" at 1. "999" may stay blank altogether. emptyAt counts
  // literals, so "1-_" fails at 2.
  struct Case {
    const char* editMask;
    const char* text;
    bool ignoreBlank;
    int emptyAt;  // -1: passes
  } cases[] = {
      {"000;0;_", "12_", false, 2}, {"000;0;_", "12_", true, -1}, {"CCC;0;_", "a b", false, -1},
      {"000;0;_", "1 2", false, 1}, {"CCC;0;_", "ab_", false, 2}, {"999;0;_", "___", false, -1},
      {"0-0;1;_", "1-_", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editMask + AnsiString(" / ") + c.text);
    mask->SetEditMask("");
    OpenMasked(c.editMask);
    mask->SetIgnoreMaskBlank(c.ignoreBlank);
    edit->SetText(c.text);
    // Validation passes over an unmodified text, so without this flag no row would be refused.
    edit->SetModified(true);
    ui.Clear();
    const AnsiString error = ValidationError();
    if (c.emptyAt < 0) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(Beeps(), 0);
    } else {
      EXPECT_EQ(error, kTwoSpaceMessage);
      EXPECT_EQ(Beeps(), 1);
      EXPECT_EQ(Selection(), std::make_pair(c.emptyAt, c.emptyAt + 1));
    }
  }
  // An untouched text is never refused.
  mask->SetEditMask("");
  // The same mask with every required position blank passes here because nothing has marked the
  // text as modified.
  OpenMasked("000;0;_");
  EXPECT_EQ(ValidationError(), "");
}

TEST_F(MaskEditTest, PasteTurnsInvalidCharactersIntoBlanksThenValidatesAndEscRestores) {
  Clipboard()->SetAsText("12ab");
  OpenMasked("0000;0;_");
  // "a" and "b" do not fit digit positions and become blanks, giving "12__". Validation then fails
  // inside the message, and its error ends up in errors.messages instead of leaving SendMessage.
  // The first blank, at 2, is selected.
  SendMessageA(edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(edit->GetText(), "12__");
  EXPECT_TRUE(edit->GetModified());
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], kTwoSpaceMessage);
  EXPECT_EQ(Selection(), std::make_pair(2, 3));

  // Restores the blank text recorded by OpenMasked and clears the modified flag. The cleared flag
  // is why validation passes although all four required positions are empty.
  Key(VK_ESCAPE);
  EXPECT_EQ(edit->GetText(), "____");
  EXPECT_FALSE(edit->GetModified());
  EXPECT_EQ(errors.messages.size(), 1u) << "validation passes after Esc";
  EXPECT_EQ(ValidationError(), "");
}

TEST_F(MaskEditTest, PasteInsertsMissingLiterals) {
  // Four digits without a separator: the "." is put in at 2, and "31" moves on to 3 and 4. The
  // second half pastes the same date with its separator and must give the same text.
  Clipboard()->SetAsText("1231");
  OpenMasked("00/00;0;_");
  SendMessageA(edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(edit->GetText(), "12.31");
  Clipboard()->SetAsText("12.31");
  OpenMasked("00/00;0;_");
  edit->SetText("__.__");
  Select(0, 0);
  SendMessageA(edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(edit->GetText(), "12.31");
}

TEST_F(MaskEditTest, ValuesAndTheDisplayText) {
  // With "!" the value is fitted from the right, so 7 becomes "__7" and not "7__". Reading it back
  // drops the blanks.
  mask->SetEditMask("!999;0;_");
  mask->SetEditValue(Variant(7));
  EXPECT_EQ(mask->MaskedText(), "__7");
  EXPECT_EQ(mask->Value(), "7");
  AnsiString display;
  mask->GetDisplayText(display);
  EXPECT_EQ(display, "7");

  // A null value gives the blank template as text, but the display text is empty until
  // IgnoreMaskBlank is set.
  mask->SetEditValue(Variant());
  EXPECT_EQ(mask->MaskedText(), "___");
  mask->GetDisplayText(display);
  EXPECT_EQ(display, "") << "an untouched editor shows nothing, not the blank template";
  mask->SetIgnoreMaskBlank(true);
  mask->GetDisplayText(display);
  EXPECT_EQ(display, "___");

  // Saved literals: the value keeps them and is fitted back field by field.
  mask->SetEditMask("00/00;1;_");
  // The literal in "1.2" divides the value into fields, and each is filled from its left: "1_" and
  // "2_". Value() keeps the "." and gives a space for each blank, hence "1 .2 ".
  mask->SetEditValue(Variant(AnsiString("1.2")));
  EXPECT_EQ(mask->MaskedText(), "1_.2_");
  EXPECT_EQ(mask->Value(), "1 .2 ");
  EXPECT_EQ(mask->MaxLength(), 5);
  mask->SetMaxLength(2);
  EXPECT_EQ(mask->MaxLength(), 5) << "a mask fixes the length";
}

TEST_F(MaskEditTest, ChangingTheMaskKeepsTheValue) {
  mask->SetEditMask("000;0;_");
  mask->SetEditValue(Variant(AnsiString("12")));
  EXPECT_EQ(mask->MaskedText(), "12_");
  // The value "12" is taken out of the old mask and fitted into the new one: "1" before the
  // literal, "2" after it, and the new blank character at the end.
  mask->SetEditMask("0-00;0;*");
  EXPECT_EQ(mask->MaskedText(), "1-2*");
  EXPECT_EQ(mask->BlankChar(), '*');
  EXPECT_FALSE(mask->SaveLiterals());
  EXPECT_EQ(mask->StoredValues() & 8, 8);
  // Without a mask the text is the bare value, and the length is no longer fixed.
  mask->SetEditMask("");
  EXPECT_FALSE(mask->IsMasked());
  EXPECT_EQ(mask->GetText(), "12");
  EXPECT_EQ(mask->MaxLength(), 0);
}

}  // namespace mask_edit_tests

namespace mask_edit_tests {

TEST_F(MaskEditTest, ClearCutAndForeignReplacementsKeepTheLength) {
  OpenMasked("00/00;0;_");
  Type("1231");
  ASSERT_EQ(edit->GetText(), "12.31");
  Select(0, 0);
  // Putting "99" at an empty selection would make the text seven characters long, and the mask
  // allows five.
  SendMessageA(edit->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("99"));
  EXPECT_EQ(edit->GetText(), "12.31") << "a replacement of another length is refused";

  // Emptied first, so the text found there later can only come from the cut.
  Clipboard()->SetAsText("");
  Select(0, 4);
  // Only the selected "12.3" is copied, but the entire text is blanked: the "1" at position 4,
  // outside the selection, goes as well.
  SendMessageA(edit->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(Clipboard()->AsText(), "12.3");
  EXPECT_EQ(edit->GetText(), "__.__");
  EXPECT_TRUE(edit->GetModified());

  Type("45");
  SendMessageA(edit->Handle(), WM_CLEAR, 0, 0);
  EXPECT_EQ(edit->GetText(), "__.__");
  EXPECT_EQ(Selection(), std::make_pair(0, 1));
}

TEST_F(MaskEditTest, EscIsASpecialKeyOnlyWhileTheMaskedTextIsModified) {
  OpenMasked("000;0;_");
  // A nonzero answer claims the key for the editor. With nothing to restore it answers 0 and
  // leaves Esc to the form.
  EXPECT_EQ(edit->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 0);
  Type("1");
  EXPECT_EQ(edit->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
}

TEST_F(MaskEditTest, AMouseReleasePlacesTheCaretOnAnEditablePosition) {
  OpenMasked("00/00;0;_");
  Select(2, 2);  // on the literal
  SendMessageA(edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  // Puts the caret back on the literal whatever the button press did to it, so the move to 3 can
  // only come from the release.
  Select(2, 2);
  SendMessageA(edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(Selection(), std::make_pair(3, 4));
}

}  // namespace mask_edit_tests

namespace mask_edit_tests {

TEST_F(MaskEditTest, CtrlASelectsTheWholeTextAndUpDownAreNotTheWindows) {
  OpenMasked("99/99;0;_");  // optional: the Down key's validation passes
  Type("12");
  SetKeyDown(VK_CONTROL, true);
  Key('A');
  SetKeyDown(VK_CONTROL, false);
  // Five characters, the literal included, unlike the usual selection of one.
  EXPECT_EQ(Selection(), std::make_pair(0, 5));
  Key(VK_HOME);
  Key(VK_DOWN);
  // The caret is still on the first position, so the window did not act on the key. It went to the
  // host instead.
  EXPECT_EQ(Selection(), std::make_pair(0, 1));
  ASSERT_FALSE(host->keys.empty());
  EXPECT_EQ(host->keys.back(), VK_DOWN) << "the container moves between rows";
}

}  // namespace mask_edit_tests

namespace mask_edit_tests {

TEST_F(MaskEditTest, WhileItsContainerHidesItAnInvalidValueIsResetInsteadOfRefused) {
  OpenMasked("000;0;_");
  edit->SetText("123");
  // Records "123" as the value to fall back on. The text set next is invalid because its third
  // required position is blank.
  mask->FocusChanged(true);  // the value on entry
  edit->SetText("12_");
  edit->SetModified(true);
  edit->SetBeingHidden(true);
  ui.Clear();
  // Hidden by its container, the editor puts "123" back without raising an error or beeping.
  EXPECT_EQ(ValidationError(), "");
  EXPECT_EQ(edit->Text(), "123");
  EXPECT_EQ(Beeps(), 0);
  // Shown again, the same value is refused.
  edit->SetBeingHidden(false);
  edit->SetText("12_");
  edit->SetModified(true);
  EXPECT_EQ(ValidationError(), kTwoSpaceMessage);
}

}  // namespace mask_edit_tests
