// Named, shareable editor configurations: a repository item owns one
// properties object of its editor kind, and every editor (or grid column)
// that names the item edits with those properties instead of its own, so a
// change to the item reaches all of them at once. The repository is the
// non-visual component that lists the items.
#pragma once

#include <vector>

#include "StartupTable.h"
#include "kxEditProperties.h"

class TkxEditRepository;
class TkxEditRepositoryItem;

// An editor (or host) that uses a repository item.
struct IkxEditRepositoryItemListener : IInterface {
  KL_INTERFACE_ID(IkxEditRepositoryItemListener, "{8E2B51C4-7A0D-4F63-9C18-3B6A2D9E4F15}")
  virtual void ItemRemoved(TkxEditRepositoryItem* AItem) = 0;
  virtual void PropertiesChanged(TkxEditRepositoryItem* AItem) = 0;

 protected:
  ~IkxEditRepositoryItemListener() = default;
};

// Class references of repository items: the component constructor and the
// properties class of the item's editor kind. A descendant answers it by
// declaring a static ClassGetPropertiesClass, which hides its ancestor's.
class TkxEditRepositoryItemMeta : public TPublishedMeta<TComponentMeta> {
 public:
  using TPublishedMeta<TComponentMeta>::TPublishedMeta;
  virtual TkxCustomEditPropertiesClass GetPropertiesClass() const = 0;

  template <class Base, class C>
  class Ctor : public TPublishedMeta<TComponentMeta>::Ctor<Base, C> {
   public:
    using TPublishedMeta<TComponentMeta>::Ctor<Base, C>::Ctor;
    TkxCustomEditPropertiesClass GetPropertiesClass() const override {
      return C::ClassGetPropertiesClass();
    }
  };
};
using TkxEditRepositoryItemClass = const TkxEditRepositoryItemMeta*;

// ---------------------------------------------------------------------------
// TkxEditRepositoryItem

class TkxEditRepositoryItem : public TComponent {
  KL_CLASS_META_EXTERN(TkxEditRepositoryItem, TComponent, TkxEditRepositoryItemMeta)
  KL_PUBLISHED()
 public:
  explicit TkxEditRepositoryItem(TComponent* AOwner) : TComponent(AOwner) {}
  // The properties, made from the final class's properties class.
  void AfterConstruction() override;
  // Tells every listener, the last first, then leaves the repository.
  void BeforeDestruction() override;
  ~TkxEditRepositoryItem() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxCustomEditProperties::StaticClass();
  }
  TkxCustomEditPropertiesClass GetPropertiesClass() const { return Meta()->GetPropertiesClass(); }

  TkxCustomEditProperties* Properties() const { return properties_; }
  void SetProperties(TkxCustomEditProperties* Value) { properties_->Assign(Value); }
  TkxEditRepository* Repository() const { return repository_; }
  // Leaves the old repository's list and joins the new one's once.
  void SetRepository(TkxEditRepository* Value);
  int ListenerCount() const { return static_cast<int>(listeners_.size()); }

  // A form stores items inside their repository.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  // The parent must be a TkxEditRepository (EInvalidCast otherwise); it
  // becomes the repository also while the item is being read, as the
  // framework's reader hands the parent over then. Ignored while the form
  // is loaded otherwise.
  void SetParentComponent(TComponent* Value) override;

  // A placeholder for the properties' events; never fired.
  TNotifyEvent PropertiesEvents;

  // The table of virtual operations, in order.
  // The change notification of Properties: tells every listener, the last first.
  virtual void PropertiesChanged(TObject* Sender);
  // Nothing when the listener is already listed.
  virtual void AddListener(IkxEditRepositoryItemListener* AListener);
  virtual void RemoveListener(IkxEditRepositoryItemListener* AListener);

 private:
  const TkxEditRepositoryItemMeta* Meta() const {
    return static_cast<const TkxEditRepositoryItemMeta*>(ClassType());
  }

  std::vector<IkxEditRepositoryItemListener*> listeners_;  // each at most once
  TkxCustomEditProperties* properties_ = nullptr;
  TkxEditRepository* repository_ = nullptr;
};

// ---------------------------------------------------------------------------
// TkxEditRepository

class TkxEditRepository : public TComponent {
  KL_CLASS_EXTERN(TkxEditRepository, TComponent)
 public:
  explicit TkxEditRepository(TComponent* AOwner) : TComponent(AOwner) {}
  // Frees every listed item, whoever owns it.
  void BeforeDestruction() override;

  // The items owned by Root, in list order.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

  int Count() const { return static_cast<int>(items_.size()); }
  TkxEditRepositoryItem* Items(int AIndex) const { return items_.at(AIndex); }
  // Frees the items from the last until none is left.
  void Clear();

  // An item of the class owned by the repository (or by AOwner), in the repository.
  virtual TkxEditRepositoryItem* CreateItem(TkxEditRepositoryItemClass AItemClass);
  virtual TkxEditRepositoryItem* CreateItemEx(TkxEditRepositoryItemClass AItemClass,
                                              TComponent* AOwner);

 private:
  friend class TkxEditRepositoryItem;
  std::vector<TkxEditRepositoryItem*> items_;
};

// The program-wide repository of the default editors: made on first use,
// without owner; freed by the unit's shut-down.
TkxEditRepository* GetDefaultEditRepository();

void InitializeEditRepository();
void FinalizeEditRepository();
inline constexpr TUnitEntry kxEditRepositoryUnit{"kxEditRepository", InitializeEditRepository,
                                                 FinalizeEditRepository};
