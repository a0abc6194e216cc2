// Test-only editors: the base editor has no inner control and draws nothing,
// so these supply what a real editor kind would (a display text, properties
// that track value changes, can reset and can validate), and record what the
// base does to them.
#pragma once

#include <vector>

#include "BasicActions.h"
#include "StdCtrls.h"
#include "kxEdit.h"

namespace edit_test_classes {

// A provider whose answers a test sets.
class TTestProvider : public TkxCustomEditDefaultValuesProvider {
  KL_CLASS(TTestProvider, TkxCustomEditDefaultValuesProvider)
 public:
  using TkxCustomEditDefaultValuesProvider::TkxCustomEditDefaultValuesProvider;
  bool DefaultReadOnly() override { return readOnly; }
  bool DefaultCanModify() override { return canModify; }
  TAlignment DefaultAlignment() override { return alignment; }
  bool IsValidChar(char Ch) override { return refused.find(Ch) == AnsiString::npos; }
  AnsiString refused;
  bool readOnly = false;
  bool canModify = true;
  TAlignment alignment = taLeftJustify;
};

// A binding that offers the test provider and records what is stored.
class TTestBinding : public TkxEditDataBinding {
  KL_CLASS(TTestBinding, TkxEditDataBinding)
 public:
  using TkxEditDataBinding::TkxEditDataBinding;
  TkxCustomEditDefaultValuesProviderClass GetDefaultValuesProviderClass() override {
    return &TTestProvider::StaticClass();
  }
  TTestProvider* Provider() const { return static_cast<TTestProvider*>(DefaultValuesProvider()); }
  void StoreValue(const Variant& AValue) override {
    if (failStore) throw Exception("store failed");
    stored.push_back(AValue);
  }
  bool CanModify() override { return canModify; }
  bool ExecuteAction(TBasicAction* Action) override {
    actions.push_back(Action);
    return true;
  }
  std::vector<TBasicAction*> actions;
  bool SetEditMode() override {
    ++editModeCalls;
    return editMode;
  }
  // As a dataset binding with an edit under way answers; else the plain rule.
  bool Modified() override { return editing || TkxEditDataBinding::Modified(); }
  std::vector<Variant> stored;
  bool failStore = false;
  bool canModify = true;
  bool editMode = true;
  bool editing = false;
  int editModeCalls = 0;
};

class TTestProperties : public TkxCustomEditProperties {
  KL_CLASS(TTestProperties, TkxCustomEditProperties)
 public:
  using TkxCustomEditProperties::TkxCustomEditProperties;
  bool IsValueChangeTracked() override { return tracked; }
  bool CanResetEditValue() override { return true; }
  bool CanValidate() override { return true; }
  bool WantsTabs() override { return wantsTabs; }
  bool tracked = true;
  bool wantsTabs = false;
};

// Keeps its display text itself; "typing" changes it as an inner control
// would and reports the change the same way.
class TTestEdit : public TkxCustomEdit {
  KL_CLASS(TTestEdit, TkxCustomEdit)
 public:
  using TkxCustomEdit::TkxCustomEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TTestProperties::StaticClass();
  }
  static TkxEditDataBindingClass ClassGetDataBindingClass() { return &TTestBinding::StaticClass(); }
  TTestProperties* Props() const { return static_cast<TTestProperties*>(Properties()); }
  TTestBinding* Binding() const { return static_cast<TTestBinding*>(DataBinding()); }

  void Type(const AnsiString& AText) {
    text = AText;
    InnerControlChanged(this);
  }
  WideString GetDisplayText() override { return StringToWideString(text); }
  void SynchronizeDisplayValue() override { text = EditVariantText(EditValue()); }
  void SetInnerControlValue(const Variant& ADisplayValue) override {
    text = EditVariantText(ADisplayValue);
  }
  void ApplyDisplayValue(const Variant& ADisplayValue) override {
    ChangeEditValue(EditVariantText(ADisplayValue));
  }
  void SelectAll() override { ++selectAllCount; }
  // As an editor with one button would answer.
  bool IsButtonClickKey(WORD Key, TShiftState Shift) override {
    return hasButton && ShortCut(Key, Shift) == GetActiveProperties()->ClickKey();
  }
  void ClickDefaultButton() override { ++clicks; }
  void CopyToClipboard() override { clipboard.push_back("copy"); }
  void CutToClipboard() override { clipboard.push_back("cut"); }
  void PasteFromClipboard() override { clipboard.push_back("paste"); }
  void PropertiesChanged(TObject* Sender) override {
    ++propertiesChangedCount;
    TkxCustomEdit::PropertiesChanged(Sender);
  }
  // What is left of a key after the editor handled it (0: consumed).
  void KeyDown(WORD& Key, TShiftState Shift) override {
    TkxCustomEdit::KeyDown(Key, Shift);
    keysPassedOn.push_back(Key);
  }
  void KeyPress(char& Key) override {
    TkxCustomEdit::KeyPress(Key);
    charsPassedOn.push_back(Key);
  }

  using TkxCustomEdit::DoChange;
  void DoClickForTest() { DoClick(); }
  using TkxCustomEdit::StoreEditValue;

  AnsiString text;
  int selectAllCount = 0;
  int propertiesChangedCount = 0;
  std::vector<AnsiString> clipboard;
  std::vector<WORD> keysPassedOn;
  std::vector<char> charsPassedOn;
  int neededHeight = 0;
  bool hasButton = false;
  int clicks = 0;

 protected:
  bool GetEditNeededHeight(int& AHeight) override {
    if (neededHeight <= 0) return false;
    AHeight = neededHeight;
    return true;
  }
};

// A framework edit as the inner control of an editor.
class TTestInnerEdit : public TEdit, public IkxCustomInnerEdit {
  KL_CLASS(TTestInnerEdit, TEdit)
  KL_INTERFACES(TEdit, IkxCustomInnerEdit)
 public:
  using TEdit::TEdit;
  TWinControl* GetControl() override { return this; }
  void SetFocus() override { TEdit::SetFocus(); }
  void SetOwnerEdit(TkxCustomEdit* AValue) override {
    ownerEdit = AValue;
    SetParent(AValue);
  }
  void SetOnChange(TNotifyEvent AValue) override { OnChange = AValue; }
  void SetReadOnly(bool AValue) override { TEdit::SetReadOnly(AValue); }
  TkxCustomEdit* ownerEdit = nullptr;
};

class TInnerTestEdit : public TTestEdit {
  KL_CLASS(TInnerTestEdit, TTestEdit)
 public:
  using TTestEdit::TTestEdit;
  static TComponentClass ClassGetInnerControlClass() { return &TTestInnerEdit::StaticClass(); }
  TTestInnerEdit* Inner() const { return static_cast<TTestInnerEdit*>(InnerControl()); }
};

}  // namespace edit_test_classes
