// The editors' resource texts, in the string table kxEditStrings.rc that
// every program using the editors carries. Read them through
// LoadResourceStringText, so that a registered replacement takes their place.
// The date words belong to the data layer (kxDateUtils.h).
#pragma once

#include "kxClasses.h"

// Conversion and validation messages.
// "Could not convert to date"
inline constexpr TResStringRec SkxEditDateConvertError{nullptr, 63744};
// "The repository item is not acceptable"
inline constexpr TResStringRec SkxEditRepositoryItemError{nullptr, 63745};
// "Could not convert to numeric value"
inline constexpr TResStringRec SkxEditNumericValueConvertError{nullptr, 63746};
// "Circular referencing is not allowed"
inline constexpr TResStringRec SkxEditPopupCircularReferencingError{nullptr, 63747};
// "Could not convert to time"
inline constexpr TResStringRec SkxEditTimeConvertError{nullptr, 63748};
// "Invalid input value. Use escape key to abandon changes"
inline constexpr TResStringRec SkxEditValidateErrorText{nullptr, 63749};
// "Value out of bounds"
inline constexpr TResStringRec SkxEditValueOutOfBounds{nullptr, 63750};
// "The edit value is invalid"
inline constexpr TResStringRec SkxMaskEditInvalidEditValue{nullptr, 63751};
// "Invalid numeric value"
inline constexpr TResStringRec SkxSpinEditInvalidNumericValue{nullptr, 63752};
// "Error"
inline constexpr TResStringRec SkxCalcError{nullptr, 63753};
// "Invalid Date"
inline constexpr TResStringRec SkxDateEditInvalidDate{nullptr, 63754};

// Captions (an ampersand marks the accelerator).
// "True"
inline constexpr TResStringRec SkxTextTrue{nullptr, 63755};
// "False"
inline constexpr TResStringRec SkxTextFalse{nullptr, 63756};
// ""
inline constexpr TResStringRec SkxRadioGroupDefaultCaption{nullptr, 63757};
// "&OK"
inline constexpr TResStringRec SkxBlobButtonOK{nullptr, 63758};
// "&Cancel"
inline constexpr TResStringRec SkxBlobButtonCancel{nullptr, 63759};
// "&Close"
inline constexpr TResStringRec SkxBlobButtonClose{nullptr, 63760};
// "(MEMO)"
inline constexpr TResStringRec SkxBlobMemo{nullptr, 63761};
// "(memo)"
inline constexpr TResStringRec SkxBlobMemoEmpty{nullptr, 63762};
// "(PICTURE)"
inline constexpr TResStringRec SkxBlobPicture{nullptr, 63763};
// "(picture)"
inline constexpr TResStringRec SkxBlobPictureEmpty{nullptr, 63764};
// "Cu&t"
inline constexpr TResStringRec SkxMenuItemCaptionCut{nullptr, 63765};
// "&Copy"
inline constexpr TResStringRec SkxMenuItemCaptionCopy{nullptr, 63766};
// "&Paste"
inline constexpr TResStringRec SkxMenuItemCaptionPaste{nullptr, 63767};
// "&Delete"
inline constexpr TResStringRec SkxMenuItemCaptionDelete{nullptr, 63768};
// "&Load..."
inline constexpr TResStringRec SkxMenuItemCaptionLoad{nullptr, 63769};
// "Save &As..."
inline constexpr TResStringRec SkxMenuItemCaptionSave{nullptr, 63770};
// "Clear"
inline constexpr TResStringRec SkxDatePopupClear{nullptr, 63771};
// "Today"
inline constexpr TResStringRec SkxDatePopupToday{nullptr, 63772};

// The regular-expression mask compiler's texts.
// "Line"
inline constexpr TResStringRec SkxRegExprLine{nullptr, 63776};
// "Char"
inline constexpr TResStringRec SkxRegExprChar{nullptr, 63777};
// "The source stream is not assigned"
inline constexpr TResStringRec SkxRegExprNotAssignedSourceStream{nullptr, 63778};
// "The source stream is empty"
inline constexpr TResStringRec SkxRegExprEmptySourceStream{nullptr, 63779};
// "The '+' quantifier cannot be applied here"
inline constexpr TResStringRec SkxRegExprCannotApplyPlusQuantifier{nullptr, 63780};
// "The '*' quantifier cannot be applied here"
inline constexpr TResStringRec SkxRegExprCannotApplyStarQuantifier{nullptr, 63781};
// "The alternative should not be empty"
inline constexpr TResStringRec SkxRegExprEmptyAlternative{nullptr, 63782};
// "The block should not be empty"
inline constexpr TResStringRec SkxRegExprEmptyBlock{nullptr, 63783};
// "Illegal '%s'"
inline constexpr TResStringRec SkxRegExprIllegalSymbol{nullptr, 63784};
// "Illegal quantifier '%s'"
inline constexpr TResStringRec SkxRegExprIllegalQuantifier{nullptr, 63785};
// "Illegal integer value"
inline constexpr TResStringRec SkxRegExprIllegalIntegerValue{nullptr, 63786};
// "Too big reference number"
inline constexpr TResStringRec SkxRegExprTooBigReferenceNumber{nullptr, 63787};
// "Can't create empty enumeration"
inline constexpr TResStringRec SkxRegExprCannotCreateEmptyEnum{nullptr, 63788};
// "The starting character of the subrange must be less than the finishing one"
inline constexpr TResStringRec SkxRegExprSubrangeOrder{nullptr, 63789};
// "Hexadecimal number expected"
inline constexpr TResStringRec SkxRegExprHexNumberExpected0{nullptr, 63790};
// "Hexadecimal number expected but '%s' found"
inline constexpr TResStringRec SkxRegExprHexNumberExpected{nullptr, 63791};
// "Missing '%s'"
inline constexpr TResStringRec SkxRegExprMissing{nullptr, 63792};
// "Unnecessary '%s'"
inline constexpr TResStringRec SkxRegExprUnnecessary{nullptr, 63793};
// "The space character is not allowed after '\\'"
inline constexpr TResStringRec SkxRegExprSpaceAfterBackslash{nullptr, 63794};
// "Regular expression is not compiled"
inline constexpr TResStringRec SkxRegExprNotCompiled{nullptr, 63795};
// "Incorrect parameter quantifier"
inline constexpr TResStringRec SkxRegExprIncorrectParameterQuantifier{nullptr, 63796};
// "The parameter quantifier cannot be applied here"
inline constexpr TResStringRec SkxRegExprCannotApplyParameterQuantifier{nullptr, 63797};
// "Regular expression errors:"
inline constexpr TResStringRec SkxRegExprErrors{nullptr, 63798};

// The editor kinds' descriptions: short name, vertical bar, one line.
// "BlobEdit|Represents the BLOB editor"
inline constexpr TResStringRec SkxSEditRepositoryBlobItem{nullptr, 63808};
// "ButtonEdit|Represents an edit control with embedded buttons"
inline constexpr TResStringRec SkxSEditRepositoryButtonItem{nullptr, 63809};
// "CalcEdit|Represents an edit control with a dropdown calculator window"
inline constexpr TResStringRec SkxSEditRepositoryCalcItem{nullptr, 63810};
// "CheckBox|Represents a check box control that allows selecting an option"
inline constexpr TResStringRec SkxSEditRepositoryCheckBoxItem{nullptr, 63811};
// "ComboBox|Represents the combo box editor"
inline constexpr TResStringRec SkxSEditRepositoryComboBoxItem{nullptr, 63812};
// "CurrencyEdit|Represents an editor enabling editing currency data"
inline constexpr TResStringRec SkxSEditRepositoryCurrencyItem{nullptr, 63813};
// "DateEdit|Represents an edit control with a dropdown calendar"
inline constexpr TResStringRec SkxSEditRepositoryDateItem{nullptr, 63814};
// "HyperLink|Represents a text editor with hyperlink functionality"
inline constexpr TResStringRec SkxSEditRepositoryHyperLinkItem{nullptr, 63815};
// "ImageComboBox|Represents an editor displaying the list of images and text strings within the
// dropdown window"
inline constexpr TResStringRec SkxSEditRepositoryImageComboBoxItem{nullptr, 63816};
// "Image|Represents an image editor"
inline constexpr TResStringRec SkxSEditRepositoryImageItem{nullptr, 63817};
// "LookupComboBox|Represents a lookup combo box control"
inline constexpr TResStringRec SkxSEditRepositoryLookupComboBoxItem{nullptr, 63818};
// "MaskEdit|Represents a generic masked edit control."
inline constexpr TResStringRec SkxSEditRepositoryMaskItem{nullptr, 63819};
// "Memo|Represents an edit control that allows editing memo data"
inline constexpr TResStringRec SkxSEditRepositoryMemoItem{nullptr, 63820};
// "MRUEdit|Represents a text editor displaying the list of most recently used items (MRU) within a
// dropdown window"
inline constexpr TResStringRec SkxSEditRepositoryMRUItem{nullptr, 63821};
// "PopupEdit|Represents an edit control with a dropdown list"
inline constexpr TResStringRec SkxSEditRepositoryPopupItem{nullptr, 63822};
// "SpinEdit|Represents a spin editor"
inline constexpr TResStringRec SkxSEditRepositorySpinItem{nullptr, 63823};
// "RadioGroup|Represents a group of radio buttons"
inline constexpr TResStringRec SkxSEditRepositoryRadioGroupItem{nullptr, 63824};
// "TextEdit|Represents a single line text editor"
inline constexpr TResStringRec SkxSEditRepositoryTextItem{nullptr, 63825};
// "TimeEdit|Represents an editor displaying time values"
inline constexpr TResStringRec SkxSEditRepositoryTimeItem{nullptr, 63826};
