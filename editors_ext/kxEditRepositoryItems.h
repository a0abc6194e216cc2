// The repository item of every editor kind: each owns one properties object
// of its kind and publishes it typed, so that stored forms and the default
// editor registries can create items of any kind by class.
#pragma once

#include "StartupTable.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalcEdit.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxCurrencyEdit.h"
#include "kxDateEdit.h"
#include "kxEditRepository.h"
#include "kxHyperLinkEdit.h"
#include "kxImage.h"
#include "kxImageComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxPopupEdit.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"
#include "kxTextEditProperties.h"
#include "kxTimeEdit.h"

// Declares an item class whose Properties reads as PropsCls (another class
// raises EInvalidCast) and whose writer assigns into the owned object.
#define KX_EDIT_REPOSITORY_ITEM(Cls, PropsCls)                                                 \
  class Cls : public TkxEditRepositoryItem {                                                   \
    KL_CLASS(Cls, TkxEditRepositoryItem)                                                       \
    KL_PUBLISHED()                                                                             \
   public:                                                                                     \
    using TkxEditRepositoryItem::TkxEditRepositoryItem;                                        \
    static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {                            \
      return &PropsCls::StaticClass();                                                         \
    }                                                                                          \
    PropsCls* Properties() const { return As<PropsCls>(TkxEditRepositoryItem::Properties()); } \
    void SetProperties(PropsCls* Value) { TkxEditRepositoryItem::SetProperties(Value); }       \
  };

KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryTextItem, TkxTextEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryButtonItem, TkxButtonEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryImageItem, TkxImageProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryComboBoxItem, TkxComboBoxProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryMaskItem, TkxMaskEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryPopupItem, TkxPopupEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryCalcItem, TkxCalcEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryDateItem, TkxDateEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryCurrencyItem, TkxCurrencyEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositorySpinItem, TkxSpinEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryMemoItem, TkxMemoProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryBlobItem, TkxBlobEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryCheckBoxItem, TkxCheckBoxProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryTimeItem, TkxTimeEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryMRUItem, TkxMRUEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryHyperLinkItem, TkxHyperLinkEditProperties)
KX_EDIT_REPOSITORY_ITEM(TkxEditRepositoryRadioGroupItem, TkxRadioGroupProperties)

// The image combo box's item also forgets an image list that is removed
// while the item itself lives on.
class TkxEditRepositoryImageComboBoxItem : public TkxEditRepositoryItem {
  KL_CLASS_EXTERN(TkxEditRepositoryImageComboBoxItem, TkxEditRepositoryItem)
  KL_PUBLISHED()
 public:
  using TkxEditRepositoryItem::TkxEditRepositoryItem;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxImageComboBoxProperties::StaticClass();
  }
  TkxImageComboBoxProperties* Properties() const {
    return As<TkxImageComboBoxProperties>(TkxEditRepositoryItem::Properties());
  }
  void SetProperties(TkxImageComboBoxProperties* Value) {
    TkxEditRepositoryItem::SetProperties(Value);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

// Makes TkxEditRepositoryItem and the item classes above known to component
// streaming.
extern const TUnitEntry kxEditRepositoryItemsUnit;
