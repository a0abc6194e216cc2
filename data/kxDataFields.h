// Data fields: one per item of the control bound to a data controller (plus
// the controller's own internal fields). A field binds its item to a value
// definition of the controller's record store and records how the item's
// values are typed, stored and compared. A field may share the definition of
// another field by referring to it.
#pragma once

#include <vector>

#include "kxDataStorage.h"

class TkxCustomDataController;
class TkxCustomDataField;
class TkxCustomDataFieldList;
class TkxDataControllerNotifier;

class TkxCustomDataFieldMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomDataField* Create(TkxCustomDataFieldList* AFieldList) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomDataField* Create(TkxCustomDataFieldList* AFieldList) const override;
  };
};
using TkxCustomDataFieldClass = const TkxCustomDataFieldMeta*;

class TkxCustomDataField : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomDataField, TObject, TkxCustomDataFieldMeta)
 public:
  explicit TkxCustomDataField(TkxCustomDataFieldList* AFieldList) : fieldList_(AFieldList) {}
  // Leaves the list (which hands the value definition on to a referring field).
  void BeforeDestruction() override;
  ~TkxCustomDataField() override;

  // Takes ASource's value definition and value type; ASource loses both.
  virtual void TakeOverValueDef(TkxCustomDataField* ASource);
  // An outside component is being freed.
  virtual void ComponentRemoved(TComponent* AComponent) { (void)AComponent; }
  // ValueSource: what the bound editor holds (0 value, 1 display text, 2 lookup key).
  virtual bool CanModify(int AValueSource);
  virtual bool IsValueDefInternal() { return isInternal_; }

  TkxCustomDataFieldList* FieldList() const { return fieldList_; }
  TkxCustomDataController* DataController() const;
  // Position in the field list.
  int Index() const;
  void SetIndex(int Value);
  TkxDataControllerNotifier* Notifier() const;
  TObject* Item() const { return item_; }
  void SetItem(TObject* Value) { item_ = Value; }
  bool IsInternal() const { return isInternal_; }
  void SetIsInternal(bool Value);
  bool IsTextStored();
  // Both follow the reference chain to its end.
  TkxValueDef* GetValueDef();
  TkxValueTypeClass GetValueTypeClass();
  TkxCustomDataField* ReferenceField() const { return referenceField_; }
  void SetReferenceField(TkxCustomDataField* AField);
  void SetTextStored(bool Value);
  void SetValueTypeClass(TkxValueTypeClass Value);
  bool TextCompare() const { return textCompare_; }
  // Whether the item compares by display text (ChangeTextCompare).
  void SetTextCompare(bool Value) { textCompare_ = Value; }
  // Sorting's preparation of a compare: 0 none, -1 stored, 1 by value, 2 by text.
  int CompareMode() const { return compareMode_; }
  void SetCompareMode(int Value) { compareMode_ = Value; }
  bool Updated() const { return updated_; }
  void SetUpdated(bool Value) { updated_ = Value; }
  void BeginRecreateData();
  void EndRecreateData();
  // Unless the provider is frozen, its LayoutChanged.
  void NotifyLayoutChanged();

 private:
  friend class TkxCustomDataFieldList;
  void FreeOwnValueDef();
  void CreateValueDef();

  TkxCustomDataFieldList* fieldList_;
  bool isInternal_ = false;
  TObject* item_ = nullptr;
  int recreateLock_ = 0;
  bool textCompare_ = false;
  int compareMode_ = 0;
  bool updated_ = false;
  TkxCustomDataField* referenceField_ = nullptr;
  bool textStored_ = false;
  TkxValueDef* valueDef_ = nullptr;
  TkxValueTypeClass valueTypeClass_ = nullptr;
};

template <class Base, class C>
TkxCustomDataField* TkxCustomDataFieldMeta::Ctor<Base, C>::Create(
    TkxCustomDataFieldList* AFieldList) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomDataFieldList*>) {
    return Base::Create(AFieldList);
  } else {
    return ::Create<C>(AFieldList);
  }
}

// The fields of a controller: item fields first (positions 0 .. item count
// - 1), internal fields after them.
class TkxCustomDataFieldList : public TObject {
  KL_CLASS_EXTERN(TkxCustomDataFieldList, TObject)
 public:
  explicit TkxCustomDataFieldList(TkxCustomDataController* ADataController)
      : dataController_(ADataController) {}
  ~TkxCustomDataFieldList() override;

  virtual void ComponentRemoved(TComponent* AComponent);

  TkxCustomDataController* DataController() const { return dataController_; }
  // The field of an item, or nil.
  TkxCustomDataField* FieldByItem(TObject* AItem) const;
  // Internal fields go to the end; others before the first internal one.
  void Add(TkxCustomDataField* AField);
  int Count() const { return static_cast<int>(items_.size()); }
  TkxCustomDataField* Items(int Index) const { return items_.at(Index); }
  int IndexOf(const TkxCustomDataField* AField) const;
  int ItemCount() const { return Count() - internalCount_; }
  int InternalCount() const { return internalCount_; }
  // Frees every field, last first.
  void Clear();
  // Set when a field is freed; UpdateFields watches it.
  bool FieldDestroyed() const { return fieldDestroyed_; }
  void SetFieldDestroyed(bool Value) { fieldDestroyed_ = Value; }

 private:
  friend class TkxCustomDataField;
  // The field leaves: the controller forgets it and its definition goes to
  // the first field that referred to it.
  void RemoveField(TkxCustomDataField* AField);
  void Move(int ACurIndex, int ANewIndex);
  void RecountInternal();

  TkxCustomDataController* dataController_;
  bool fieldDestroyed_ = false;
  int internalCount_ = 0;
  std::vector<TkxCustomDataField*> items_;
};
