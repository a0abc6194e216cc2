// The editors' texts: every one read through the resource-string reader,
// exactly as the program shows it, and replaceable where it is used.
#include <gtest/gtest.h>

#include <set>

#include "EditTestEnvironment.h"
#include "kxEditConsts.h"

namespace edit_texts_tests {

// Checks the editors' resource strings against a hand-written table of expected texts. Each row
// pairs the address of a string record with the literal its text must equal; the first test loads
// every row through LoadResourceStringText, and the second takes the numeric identifiers from the
// same rows. The third test keeps its own list of the descriptions and checks their form instead
// of their wording. The tests only read shared constants, so they can run in any order, but a new
// text is covered only once it is added here by hand.
struct TTextCase {
  // The record's address, not its text: the text is loaded while a test runs, and the record's
  // Identifier stays at hand for the range check and the failure messages.
  PResStringRec Rec;
  // Compared in full, so case, punctuation and ampersands all count: "(MEMO)" and "(memo)" are two
  // different texts.
  const char* Text;
};

// Texts stand here unformatted: a %s is compared as those two characters, since no argument is put
// in first. Long descriptions are split into adjacent literals, which the language joins with
// nothing between them, so the space that ends a piece belongs to the text: "within the " and
// "dropdown window" give "within the dropdown window".
const TTextCase kTexts[] = {
    {&SkxEditDateConvertError, "Could not convert to date"},
    {&SkxEditRepositoryItemError, "The repository item is not acceptable"},
    {&SkxEditNumericValueConvertError, "Could not convert to numeric value"},
    {&SkxEditPopupCircularReferencingError, "Circular referencing is not allowed"},
    {&SkxEditTimeConvertError, "Could not convert to time"},
    {&SkxEditValidateErrorText, "Invalid input value. Use escape key to abandon changes"},
    {&SkxEditValueOutOfBounds, "Value out of bounds"},
    {&SkxMaskEditInvalidEditValue, "The edit value is invalid"},
    {&SkxSpinEditInvalidNumericValue, "Invalid numeric value"},
    {&SkxCalcError, "Error"},
    {&SkxDateEditInvalidDate, "Invalid Date"},
    {&SkxTextTrue, "True"},
    {&SkxTextFalse, "False"},
    {&SkxRadioGroupDefaultCaption, ""},
    {&SkxBlobButtonOK, "&OK"},
    {&SkxBlobButtonCancel, "&Cancel"},
    {&SkxBlobButtonClose, "&Close"},
    {&SkxBlobMemo, "(MEMO)"},
    {&SkxBlobMemoEmpty, "(memo)"},
    {&SkxBlobPicture, "(PICTURE)"},
    {&SkxBlobPictureEmpty, "(picture)"},
    {&SkxMenuItemCaptionCut, "Cu&t"},
    {&SkxMenuItemCaptionCopy, "&Copy"},
    {&SkxMenuItemCaptionPaste, "&Paste"},
    {&SkxMenuItemCaptionDelete, "&Delete"},
    {&SkxMenuItemCaptionLoad, "&Load..."},
    {&SkxMenuItemCaptionSave, "Save &As..."},
    {&SkxDatePopupClear, "Clear"},
    {&SkxDatePopupToday, "Today"},
    {&SkxRegExprLine, "Line"},
    {&SkxRegExprChar, "Char"},
    {&SkxRegExprNotAssignedSourceStream, "The source stream is not assigned"},
    {&SkxRegExprEmptySourceStream, "The source stream is empty"},
    {&SkxRegExprCannotApplyPlusQuantifier, "The '+' quantifier cannot be applied here"},
    {&SkxRegExprCannotApplyStarQuantifier, "The '*' quantifier cannot be applied here"},
    {&SkxRegExprEmptyAlternative, "The alternative should not be empty"},
    {&SkxRegExprEmptyBlock, "The block should not be empty"},
    {&SkxRegExprIllegalSymbol, "Illegal '%s'"},
    {&SkxRegExprIllegalQuantifier, "Illegal quantifier '%s'"},
    {&SkxRegExprIllegalIntegerValue, "Illegal integer value"},
    {&SkxRegExprTooBigReferenceNumber, "Too big reference number"},
    {&SkxRegExprCannotCreateEmptyEnum, "Can't create empty enumeration"},
    {&SkxRegExprSubrangeOrder,
     "The starting character of the subrange must be less than the finishing one"},
    {&SkxRegExprHexNumberExpected0, "Hexadecimal number expected"},
    {&SkxRegExprHexNumberExpected, "Hexadecimal number expected but '%s' found"},
    {&SkxRegExprMissing, "Missing '%s'"},
    {&SkxRegExprUnnecessary, "Unnecessary '%s'"},
    {&SkxRegExprSpaceAfterBackslash, "The space character is not allowed after '\\'"},
    {&SkxRegExprNotCompiled, "Regular expression is not compiled"},
    {&SkxRegExprIncorrectParameterQuantifier, "Incorrect parameter quantifier"},
    {&SkxRegExprCannotApplyParameterQuantifier, "The parameter quantifier cannot be applied here"},
    {&SkxRegExprErrors, "Regular expression errors:"},
    {&SkxSEditRepositoryBlobItem, "BlobEdit|Represents the BLOB editor"},
    {&SkxSEditRepositoryButtonItem, "ButtonEdit|Represents an edit control with embedded buttons"},
    {&SkxSEditRepositoryCalcItem,
     "CalcEdit|Represents an edit control with a dropdown calculator window"},
    {&SkxSEditRepositoryCheckBoxItem,
     "CheckBox|Represents a check box control that allows selecting an option"},
    {&SkxSEditRepositoryComboBoxItem, "ComboBox|Represents the combo box editor"},
    {&SkxSEditRepositoryCurrencyItem,
     "CurrencyEdit|Represents an editor enabling editing currency data"},
    {&SkxSEditRepositoryDateItem, "DateEdit|Represents an edit control with a dropdown calendar"},
    {&SkxSEditRepositoryHyperLinkItem,
     "HyperLink|Represents a text editor with hyperlink functionality"},
    {&SkxSEditRepositoryImageComboBoxItem,
     "ImageComboBox|Represents an editor displaying the list of images and text strings within the "
     "dropdown window"},
    {&SkxSEditRepositoryImageItem, "Image|Represents an image editor"},
    {&SkxSEditRepositoryLookupComboBoxItem, "LookupComboBox|Represents a lookup combo box control"},
    {&SkxSEditRepositoryMaskItem, "MaskEdit|Represents a generic masked edit control."},
    {&SkxSEditRepositoryMemoItem, "Memo|Represents an edit control that allows editing memo data"},
    {&SkxSEditRepositoryMRUItem,
     "MRUEdit|Represents a text editor displaying the list of most recently used items (MRU) "
     "within a dropdown window"},
    {&SkxSEditRepositoryPopupItem, "PopupEdit|Represents an edit control with a dropdown list"},
    {&SkxSEditRepositorySpinItem, "SpinEdit|Represents a spin editor"},
    {&SkxSEditRepositoryRadioGroupItem, "RadioGroup|Represents a group of radio buttons"},
    {&SkxSEditRepositoryTextItem, "TextEdit|Represents a single line text editor"},
    {&SkxSEditRepositoryTimeItem, "TimeEdit|Represents an editor displaying time values"},
};

// EXPECT instead of ASSERT lets the loop go on after a mismatch, so one run reports every wrong
// text, each with its identifier.
TEST(EditTexts, EveryTextReadsAsWritten) {
  for (const TTextCase& c : kTexts)
    EXPECT_EQ(LoadResourceStringText(c.Rec), c.Text) << "id " << c.Rec->Identifier;
}

// A string is looked up by its number, so two records sharing one would show the same text in both
// places.
TEST(EditTexts, IdentifiersAreDistinctAndInTheEditorsBlocks) {
  std::set<int> ids;
  for (const TTextCase& c : kTexts) {
    // insert returns a pair whose second is false when the number is already in the set, so the
    // failure is reported at the later of the two rows.
    EXPECT_TRUE(ids.insert(c.Rec->Identifier).second) << c.Rec->Identifier;
    // Both limits are inclusive and span 96 numbers for the table's 71 rows. Windows groups string
    // resources in blocks of 16, and the range is six whole blocks: 63744 is 3984 * 16, and 63839
    // is 3990 * 16 - 1.
    EXPECT_GE(c.Rec->Identifier, 63744);
    EXPECT_LE(c.Rec->Identifier, 63839);
  }
}

TEST(EditTexts, OnlyTheMaskDescriptionEndsWithAFullStop) {
  // Separate from kTexts, so a new description has to be entered in both places; one left out here
  // is still compared for wording but not for its form.
  const PResStringRec descriptions[] = {&SkxSEditRepositoryBlobItem,
                                        &SkxSEditRepositoryButtonItem,
                                        &SkxSEditRepositoryCalcItem,
                                        &SkxSEditRepositoryCheckBoxItem,
                                        &SkxSEditRepositoryComboBoxItem,
                                        &SkxSEditRepositoryCurrencyItem,
                                        &SkxSEditRepositoryDateItem,
                                        &SkxSEditRepositoryHyperLinkItem,
                                        &SkxSEditRepositoryImageComboBoxItem,
                                        &SkxSEditRepositoryImageItem,
                                        &SkxSEditRepositoryLookupComboBoxItem,
                                        &SkxSEditRepositoryMaskItem,
                                        &SkxSEditRepositoryMemoItem,
                                        &SkxSEditRepositoryMRUItem,
                                        &SkxSEditRepositoryPopupItem,
                                        &SkxSEditRepositorySpinItem,
                                        &SkxSEditRepositoryRadioGroupItem,
                                        &SkxSEditRepositoryTextItem,
                                        &SkxSEditRepositoryTimeItem};
  for (PResStringRec rec : descriptions) {
    const AnsiString text = LoadResourceStringText(rec);
    // ASSERT ends the test here, because an empty text has no last character for back() to return
    // below.
    ASSERT_FALSE(text.empty());
    // A bar parts the short name from the description, as in "SpinEdit|Represents a spin editor".
    EXPECT_NE(text.find('|'), AnsiString::npos) << text;
    // Compares two truth values, so it fails both ways: when the mask description loses its full
    // stop and when another description gains one. The records are told apart by address.
    EXPECT_EQ(text.back() == '.', rec == &SkxSEditRepositoryMaskItem) << text;
  }
}

}  // namespace edit_texts_tests
