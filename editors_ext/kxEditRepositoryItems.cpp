/*
 * Gives the repository item classes their published property tables and makes the classes known by
 * registering them at start-up. The tables come from one macro, since they differ only in the
 * class whose typed Properties accessors they name. The image combo box's item has extra
 * behaviour: it watches component removal so that its properties do not keep a pointer to a
 * removed image list.
 */
#include "kxEditRepositoryItems.h"

#include "ClassRegistry.h"

// Every item publishes its Properties typed as its editor kind's class.
#define KX_EDIT_REPOSITORY_ITEM_PUBLISHED(Cls)                       \
  const TPropTable& Cls::PublishedProperties() {                     \
    using I = Cls;                                                   \
    static constexpr TPropInfo props[] = {                           \
        Published<&I::Properties, &I::SetProperties>("Properties"),  \
    };                                                               \
    static const TPropTable table = MakePropTable<inherited>(props); \
    return table;                                                    \
  }

// Each use defines one PublishedProperties, whose table is a local static: it is built on the
// first call, on top of the inherited table, and shared afterwards. A new item class needs a line
// here and an entry in the RegisterClasses list below.
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryTextItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryButtonItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryImageItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryComboBoxItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryMaskItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryPopupItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryCalcItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryDateItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryCurrencyItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositorySpinItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryMemoItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryImageComboBoxItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryBlobItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryCheckBoxItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryTimeItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryMRUItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryHyperLinkItem)
KX_EDIT_REPOSITORY_ITEM_PUBLISHED(TkxEditRepositoryRadioGroupItem)

void TkxEditRepositoryImageComboBoxItem::Notification(TComponent* AComponent,
                                                      TOperation Operation) {
  TkxEditRepositoryItem::Notification(AComponent, Operation);
  // While the item itself is being destroyed, its properties object is left alone, as there is no
  // point in changing it any more.
  if (Operation != opRemove || !AComponent || ComponentState().Contains(csDestroying)) return;
  TkxImageComboBoxProperties* props = Properties();
  if (!props) return;
  // Two separate tests, not an else branch, because the same image list may serve as both Images
  // and LargeImages and then both references must go.
  if (AComponent == props->Images()) props->SetImages(nullptr);
  if (AComponent == props->LargeImages()) props->SetLargeImages(nullptr);
}

namespace {

void InitializeEditRepositoryItems() {
  // The base class is registered too. A class left out of this list would not be known by name
  // when a stored form is read.
  RegisterClasses(
      {&TkxEditRepositoryItem::StaticClass(), &TkxEditRepositoryTextItem::StaticClass(),
       &TkxEditRepositoryButtonItem::StaticClass(), &TkxEditRepositoryImageItem::StaticClass(),
       &TkxEditRepositoryComboBoxItem::StaticClass(), &TkxEditRepositoryMaskItem::StaticClass(),
       &TkxEditRepositoryPopupItem::StaticClass(), &TkxEditRepositoryCalcItem::StaticClass(),
       &TkxEditRepositoryDateItem::StaticClass(), &TkxEditRepositoryCurrencyItem::StaticClass(),
       &TkxEditRepositorySpinItem::StaticClass(), &TkxEditRepositoryMemoItem::StaticClass(),
       &TkxEditRepositoryImageComboBoxItem::StaticClass(),
       &TkxEditRepositoryBlobItem::StaticClass(), &TkxEditRepositoryCheckBoxItem::StaticClass(),
       &TkxEditRepositoryTimeItem::StaticClass(), &TkxEditRepositoryMRUItem::StaticClass(),
       &TkxEditRepositoryHyperLinkItem::StaticClass(),
       &TkxEditRepositoryRadioGroupItem::StaticClass()});
}

}  // namespace

// The class registry forgets the classes when it is freed.
const TUnitEntry kxEditRepositoryItemsUnit{"kxEditRepositoryItems", InitializeEditRepositoryItems,
                                           nullptr};

// The image combo box's item stands alone here because the header declares it with
// KL_CLASS_EXTERN, while the macro-made classes use KL_CLASS.
KL_CLASS_IMPL(TkxEditRepositoryImageComboBoxItem)
