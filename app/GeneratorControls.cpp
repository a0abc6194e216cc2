/*
 * Builds the two sets of controls that choose how a password is made, and carries their state to
 * and from the settings. A dialog calls Build first, since it creates the controls that the other
 * methods use without a null check, then ReadSettings. Rules and Form read the controls afresh at
 * each call, so they give what is ticked at that moment. WriteSettings stores the same state under
 * the numbers ReadSettings understands.
 */
#include "GeneratorControls.h"

#include "Settings.h"

TkxCheckBox* PlaceCheckBox(TComponent* Owner, TWinControl* Parent, const char* Name,
                           const char* Caption, int Left, int Top, int Width) {
  TkxCheckBox* box = PlaceControl<TkxCheckBox>(Owner, Parent, Name, Left, Top, Width, 21);
  box->Properties()->SetCaption(Caption);
  return box;
}

TkxTabSheet* AddPage(TComponent* Owner, TkxPageControl* PC, const char* Name, const char* Caption) {
  TkxTabSheet* sheet = Create<TkxTabSheet>(Owner);
  sheet->SetName(Name);
  sheet->SetPageControl(PC);
  sheet->SetCaption(Caption);
  return sheet;
}

namespace {

TkxRadioButton* Radio(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                      int Left, int Top, int Width) {
  TkxRadioButton* button = PlaceControl<TkxRadioButton>(Owner, Parent, Name, Left, Top, Width, 21);
  button->SetCaption(Caption);
  return button;
}

}  // namespace

void TSecureControls::Build(TComponent* Owner, TWinControl* Page) {
  lblLength = PlaceControl<TLabel>(Owner, Page, "lblLength", 12, 14, 40, 16);
  lblLength->SetCaption("Length");
  SpinSecureLength = PlaceControl<TkxSpinEdit>(Owner, Page, "SpinSecureLength", 60, 10, 60, 21);
  SpinSecureLength->Properties()->SetMinValue(1);
  SpinSecureLength->Properties()->SetMaxValue(255);
  // The handler is bound to this object, not to the form, so the object has to live as long as the
  // editor can still validate.
  SpinSecureLength->Properties()->OnValidate =
      TkxEditValidateEvent(this, &TSecureControls::LengthValidate);
  SpinSecureLength->SetValue(6);
  chkLetter = PlaceCheckBox(Owner, Page, "chkLetter", "Letters  (A-Z, a-z)", 12, 42, 200);
  chkNumber = PlaceCheckBox(Owner, Page, "chkNumber", "Numbers  (0-9)", 12, 66, 200);
  chkSpecial =
      PlaceCheckBox(Owner, Page, "chkSpecial", "Special Characters  (*~!#@%)", 12, 90, 200);
  grpCase = PlaceControl<TkxCustomGroupBox>(Owner, Page, "grpCase", 222, 8, 84, 100);
  // The case buttons have the group box as their parent, not the page, which makes them a radio
  // group of their own.
  grpCase->SetCaption(" Case ");
  chkLower = Radio(Owner, grpCase, "chkLower", "Lower", 10, 20, 66);
  chkMixed = Radio(Owner, grpCase, "chkMixed", "Mixed", 10, 44, 66);
  chkUpper = Radio(Owner, grpCase, "chkUpper", "Upper", 10, 68, 66);
}

void TSecureControls::LengthValidate(TObject*, Variant& DisplayValue, AnsiString& ErrorText,
                                     bool& Error) {
  // Error arrives already set when the editor finds the text outside its limits. Typing 300 comes
  // in with Error true, gets the message and turns into 8; typing 20 returns here untouched.
  if (!Error) return;
  ErrorText = "Length must be between 1 and 255";
  DisplayValue = Variant(8);
  // The value as well as the text: the next Create takes the 8 shown.
  SpinSecureLength->SetValue(8);
}

void TSecureControls::ReadSettings() {
  const int length = ReadGeneratorLength();
  // A stored length outside the editor's limits, such as 0 or 300, becomes 6, the same start value
  // Build sets.
  SpinSecureLength->SetValue(length >= 1 && length <= 255 ? length : 6);
  const int letterCase = ReadGeneratorCase();
  // Any other stored number ticks nothing here and leaves the buttons as they were.
  if (letterCase == 0) chkLower->SetChecked(true);
  if (letterCase == 1) chkMixed->SetChecked(true);
  if (letterCase == 2) chkUpper->SetChecked(true);
  chkLetter->SetChecked(ReadGeneratorLetter());
  chkNumber->SetChecked(ReadGeneratorNumber());
  chkSpecial->SetChecked(ReadGeneratorSpecial());
}

void TSecureControls::WriteSettings() {
  WriteGeneratorLength(SpinSecureLength->Value().AsInteger());
  // The numbers must match those in ReadSettings: 0 lower, 1 mixed, 2 upper.
  WriteGeneratorCase(chkUpper->Checked() ? 2 : chkMixed->Checked() ? 1 : 0);
  WriteGeneratorLetter(chkLetter->Checked());
  WriteGeneratorNumber(chkNumber->Checked());
  WriteGeneratorSpecial(chkSpecial->Checked());
}

// Rules with no class ticked are returned as they are; the caller has to test AnyClass before
// making a password from them.
TRandomPasswordRules TSecureControls::Rules() {
  TRandomPasswordRules rules;
  rules.Length = SpinSecureLength->Value().AsInteger();
  rules.Letters = chkLetter->Checked();
  rules.Numbers = chkNumber->Checked();
  rules.Specials = chkSpecial->Checked();
  // No case ticked keeps the letters as drawn.
  rules.Case = chkLower->Checked() ? pcLower : chkUpper->Checked() ? pcUpper : pcMixed;
  return rules;
}

void TWordFormControls::Build(TComponent* Owner, TWinControl* Page) {
  RBType1 = Radio(Owner, Page, "RBType1", "Word + Digit", 12, 14, 200);
  RBType2 = Radio(Owner, Page, "RBType2", "Word + Digit + Word", 12, 40, 200);
  RBType3 = Radio(Owner, Page, "RBType3", "Word Only", 12, 66, 200);
}

void TWordFormControls::ReadSettings() {
  const int easy = ReadGeneratorEasy();
  if (easy == 0) RBType1->SetChecked(true);
  if (easy == 1) RBType2->SetChecked(true);
  if (easy == 2) RBType3->SetChecked(true);
}

void TWordFormControls::WriteSettings() {
  const TWordForm form = Form();
  // The form's own number is stored, so the values of TWordForm must agree with the 0, 1 and 2
  // that ReadSettings tests. With none ticked 0 is stored, and the next ReadSettings ticks Word +
  // Digit.
  WriteGeneratorEasy(form == wfNone ? 0 : int(form));
}

TWordForm TWordFormControls::Form() const {
  if (RBType1->Checked()) return wfWordDigit;
  if (RBType2->Checked()) return wfWordDigitWord;
  if (RBType3->Checked()) return wfWordOnly;
  return wfNone;
}
