// The controls that choose how passwords are made, as the generator and the
// bulk creation both show them: the "More Secure" length, classes and case,
// and the three forms of the "Easier to Remember" words; their [Generator]
// settings and the rules they stand for.
#pragma once

#include "PasswordGeneration.h"
#include "PlaceControl.h"
#include "StdCtrls.h"
#include "kxCheckBox.h"
#include "kxGroupBox.h"
#include "kxPageControl.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"

// A check box with its caption, one line high.
TkxCheckBox* PlaceCheckBox(TComponent* Owner, TWinControl* Parent, const char* Name,
                           const char* Caption, int Left, int Top, int Width);
// A page of PC, owned by Owner.
TkxTabSheet* AddPage(TComponent* Owner, TkxPageControl* PC, const char* Name, const char* Caption);

class TSecureControls : public TObject {
 public:
  TLabel* lblLength = nullptr;
  TkxSpinEdit* SpinSecureLength = nullptr;
  TkxCheckBox* chkLetter = nullptr;
  TkxCheckBox* chkNumber = nullptr;
  TkxCheckBox* chkSpecial = nullptr;
  TkxCustomGroupBox* grpCase = nullptr;
  TkxRadioButton* chkLower = nullptr;
  TkxRadioButton* chkMixed = nullptr;
  TkxRadioButton* chkUpper = nullptr;

  // Makes the controls on Page, owned by Owner. A length outside 1..255 is
  // refused with the length error and the editor set to 8.
  void Build(TComponent* Owner, TWinControl* Page);
  // The [Generator] keys Length, Case, Letter, Number and Special.
  void ReadSettings();
  void WriteSettings();
  TRandomPasswordRules Rules();

 private:
  void LengthValidate(TObject* Sender, Variant& DisplayValue, AnsiString& ErrorText, bool& Error);
};

class TWordFormControls : public TObject {
 public:
  TkxRadioButton* RBType1 = nullptr;  // Word + Digit
  TkxRadioButton* RBType2 = nullptr;  // Word + Digit + Word
  TkxRadioButton* RBType3 = nullptr;  // Word Only

  void Build(TComponent* Owner, TWinControl* Page);
  // The [Generator] key Easy.
  void ReadSettings();
  void WriteSettings();
  // The ticked form; wfNone when none is.
  TWordForm Form() const;
};

// The refusal of the "More Secure" page when no class is ticked.
inline constexpr const char* kNoClassMessage =
    "Please specify any combination of letters, numbers or special characters";
