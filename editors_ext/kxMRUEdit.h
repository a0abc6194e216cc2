// The most-recently-used editor: a combo box whose list is the texts last
// entered, the latest first. Every text the user posts or leaves behind moves
// to the top and the list is cut to MaxItemCount. An ellipsis button beside
// the drop-down button fires OnButtonClick.
#pragma once

#include "kxComboBox.h"

// ---------------------------------------------------------------------------
// Properties

class TkxCustomMRUEditProperties : public TkxCustomComboBoxProperties {
  KL_CLASS_EXTERN(TkxCustomMRUEditProperties, TkxCustomComboBoxProperties)
 public:
  using TkxCustomComboBoxProperties::TkxCustomComboBoxProperties;
  // A second, ellipsis button carrying the glyph and answering Enter;
  // free text with the list.
  void AfterConstruction() override;
  // The combo box settings, then the three of the MRU list, in one change block.
  void Assign(TPersistent* Source) override;
  // The list goes to another MRU properties object.
  void CopyRuntimeDataTo(TkxCustomEditProperties* AProperties) override;
  // The glyph-carrying button's kind follows its glyph.
  void Changed() override;

  static TkxCustomEditClass ClassGetContainerClass();

  // 0 is unlimited; a negative value is 0. Lowering it cuts the list at once.
  int MaxItemCount() const { return maxItemCount_; }
  void SetMaxItemCount(int Value);
  // Off hides the ellipsis button and moves the glyph to the drop-down button.
  bool ShowEllipsis() const { return showEllipsis_; }
  void SetShowEllipsis(bool Value);

  // Deletes the last entries until MaxItemCount is kept.
  void CutList();
  // The button carrying ButtonGlyph gets the glyph kind with a picture,
  // else its own kind (ellipsis or drop-down).
  void SyncGlyphButtonKind();

  // Fired by the ellipsis button only; hides the base's event with the
  // button index.
  TNotifyEvent OnButtonClick;

 private:
  int maxItemCount_ = 0;
  bool showEllipsis_ = true;
  bool syncing_ = false;
};

class TkxMRUEditProperties : public TkxCustomMRUEditProperties {
  KL_CLASS_META_EXTERN(TkxMRUEditProperties, TkxCustomMRUEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomMRUEditProperties::TkxCustomMRUEditProperties;
  TStrings* Items() const { return LookupItems(); }
  void SetItems(TStrings* Value) { SetLookupItems(Value); }
};

// ---------------------------------------------------------------------------
// The editor

class TkxCustomMRUEdit : public TkxCustomComboBox {
  KL_CLASS_EXTERN(TkxCustomMRUEdit, TkxCustomComboBox)
 public:
  using TkxCustomComboBox::TkxCustomComboBox;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();

  TkxCustomMRUEditProperties* ActiveProperties() {
    return static_cast<TkxCustomMRUEditProperties*>(GetActiveProperties());
  }
  TkxCustomMRUEditProperties* Properties() const {
    return static_cast<TkxCustomMRUEditProperties*>(TkxCustomEdit::Properties());
  }
  // The text when the editor got the focus.
  const AnsiString& TextOnEnter() const { return textOnEnter_; }

  // The table of virtual operations this class adds.
  // An empty text does nothing; a new text goes on top and the list is cut;
  // a listed one moves to the top.
  virtual void AddItem(const AnsiString& AText);

  void BeginPostEditValue() override;
  bool Deactivate() override;
  void DoButtonClick(int AButtonIndex) override;
  void PropertiesChanged(TObject* Sender) override;

 protected:
  void DoEnter() override;
  // A stand-alone editor left with a changed text adds it.
  void DoExit() override;

 private:
  AnsiString textOnEnter_;
};

class TkxMRUEdit : public TkxCustomMRUEdit {
  KL_CLASS_EXTERN(TkxMRUEdit, TkxCustomMRUEdit)
  KL_PUBLISHED()
 public:
  using TkxCustomMRUEdit::TkxCustomMRUEdit;
  TkxMRUEditProperties* ActiveProperties() {
    return static_cast<TkxMRUEditProperties*>(GetActiveProperties());
  }
  TkxMRUEditProperties* Properties() const {
    return static_cast<TkxMRUEditProperties*>(TkxCustomEdit::Properties());
  }
  // Assigns into the own properties.
  void SetProperties(TkxMRUEditProperties* Value);
};

// Registers the MRU editor's properties class with its description.
extern const TUnitEntry kxMRUEditUnit;
