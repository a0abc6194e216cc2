// The button editor: the masked text editor with embedded buttons whose
// clicks the application handles through OnButtonClick. It adds only its
// defaults: one ellipsis button, replaced by the stored buttons of a form.
#pragma once

#include "kxMaskEdit.h"

// ---------------------------------------------------------------------------
// Properties

class TkxCustomButtonEditProperties : public TkxCustomMaskEditProperties {
  KL_CLASS_EXTERN(TkxCustomButtonEditProperties, TkxCustomMaskEditProperties)
 public:
  using TkxCustomMaskEditProperties::TkxCustomMaskEditProperties;
  // One ellipsis button.
  void AfterConstruction() override;
  static TkxCustomEditClass ClassGetContainerClass();
};

class TkxButtonEditProperties : public TkxCustomButtonEditProperties {
  KL_CLASS_META_EXTERN(TkxButtonEditProperties, TkxCustomButtonEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomButtonEditProperties::TkxCustomButtonEditProperties;
};

// ---------------------------------------------------------------------------
// The editor

class TkxCustomButtonEdit : public TkxCustomMaskEdit {
  KL_CLASS_EXTERN(TkxCustomButtonEdit, TkxCustomMaskEdit)
 public:
  using TkxCustomMaskEdit::TkxCustomMaskEdit;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxButtonEditProperties::StaticClass();
  }
  TkxCustomButtonEditProperties* ActiveProperties() {
    return static_cast<TkxCustomButtonEditProperties*>(GetActiveProperties());
  }
  // The popup border is the only style value that means nothing here.
  TkxContainerStyleValues GetHiddenStyleValues() override { return {svPopupBorderStyle}; }
};

class TkxButtonEdit : public TkxCustomButtonEdit {
  KL_CLASS_EXTERN(TkxButtonEdit, TkxCustomButtonEdit)
  KL_PUBLISHED()
 public:
  using TkxCustomButtonEdit::TkxCustomButtonEdit;
  // Read with a stored form, the default button makes way for the stored
  // ones (once: later reads keep the collection).
  void AfterConstruction() override;

  TkxButtonEditProperties* Properties() const {
    return static_cast<TkxButtonEditProperties*>(TkxCustomEdit::Properties());
  }
  // Copies into the own properties unless a repository item is set.
  void SetProperties(TkxButtonEditProperties* Value);
  AnsiString GetEditText() { return Text(); }
  void SetEditText(const AnsiString& Value) { SetText(Value); }
  // The default button was cleared for stored buttons.
  bool ButtonsCleared() const { return buttonsCleared_; }

 private:
  bool buttonsCleared_ = false;
};

// Registers the button editor's properties class with its description.
extern const TUnitEntry kxButtonEditUnit;
