// The filter of a data controller: its conditions refer to the controller's
// data fields, take their values from the controller's records, name items in
// streams by the controller's item identifiers, and make the controller
// refilter when they change.
#pragma once

#include <memory>

#include "kxFilter.h"

class TkxDataFilterMatcher;

class TkxCustomDataController;
class TkxCustomDataField;
class TkxDataFilterCriteria;

class TkxDataFilterValueList;

// Lets the application add, remove or rename the entries of a loaded value list.
using TkxDataFilterGetValueListEvent =
    TEvent<void(TkxFilterCriteria* Sender, int AItemIndex, TkxDataFilterValueList* AValueList)>;

// The value list of a column: the fixed entries and the distinct values of
// the controller's records.
class TkxDataFilterValueList : public TkxFilterValueList {
  KL_CLASS_EXTERN(TkxDataFilterValueList, TkxFilterValueList)
 public:
  using TkxFilterValueList::TkxFilterValueList;
  virtual void Load(int AItemIndex);
  TkxDataFilterCriteria* DataCriteria() const;
  TkxCustomDataController* DataController() const;
};

class TkxDataFilterCriteriaMeta : public TPublishedMeta<TMetaClass> {
 public:
  using TPublishedMeta<TMetaClass>::TPublishedMeta;
  virtual TkxDataFilterCriteria* Create(TkxCustomDataController* ADataController) const;

  template <class Base, class C>
  class Ctor : public TPublishedMeta<TMetaClass>::Ctor<Base, C> {
   public:
    using TPublishedMeta<TMetaClass>::Ctor<Base, C>::Ctor;
    TkxDataFilterCriteria* Create(TkxCustomDataController* ADataController) const override;
  };
};
using TkxFilterCriteriaClass = const TkxDataFilterCriteriaMeta*;

// A condition on a data field of the controller.
class TkxDataFilterCriteriaItem : public TkxFilterCriteriaItem {
  KL_CLASS_EXTERN(TkxDataFilterCriteriaItem, TkxFilterCriteriaItem)
 public:
  using TkxFilterCriteriaItem::TkxFilterCriteriaItem;

  Variant GetDataValue(int ARecordIndex) override;
  AnsiString GetItemDisplayName() override;
  AnsiString GetItemFilterName() override;
  // The field's item, so that streams and texts speak of items.
  TObject* GetItemLink() override;

  TkxCustomDataField* Field() const;
  TkxDataFilterCriteria* DataCriteria();
};

class TkxDataFilterCriteria : public TkxFilterCriteria {
  KL_CLASS_META_EXTERN(TkxDataFilterCriteria, TkxFilterCriteria, TkxDataFilterCriteriaMeta)
  KL_PUBLISHED()
 public:
  explicit TkxDataFilterCriteria(TkxCustomDataController* ADataController);
  ~TkxDataFilterCriteria() override;
  // Goes inactive first.
  void BeforeDestruction() override;

  void Assign(TPersistent* Source) override;
  // The filter stream as the binary property "Criteria", when there are conditions.
  void DefineProperties(TFiler* Filer) override;

  void AssignEvents(TPersistent* Source) override;
  void DoChanged() override;
  TkxFilterValueListClass GetValueListClass() override;
  // A value list of GetValueListClass for this criteria (the caller frees it).
  virtual TkxFilterValueList* CreateValueList();
  int GetIDByItemLink(TObject* AItemLink) override;
  TkxFilterCriteriaItemClass GetItemClass() override;
  TObject* GetItemLinkByID(int AID) override;
  // Items of the controller are turned into their data fields first.
  TkxFilterCriteriaItem* AddItem(TkxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                 TkxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                 const AnsiString& ADisplayText) override;
  TkxFilterCriteriaItem* FindItemByItemLink(TObject* AItemLink) override;
  void RemoveItemByItemLink(TObject* AItemLink) override;
  // Active, not empty, and the controller not in grid mode.
  virtual bool IsFiltering();
  // A filtering pass over the controller's records: in between, neither the
  // conditions nor the records change, and conditions on stored values are
  // tested on them in place (kxDataFilterMatcher.h).
  void BeginMatching();
  void EndMatching();
  bool IsItemMatch(TkxFilterCriteriaItem* AItem, int ARecordIndex) override;

  TkxCustomDataController* DataController() const { return dataController_; }
  bool Active() const { return active_; }
  void SetActive(bool Value);
  // Set as the criteria goes away.
  bool Destroying() const { return destroying_; }

  TkxDataFilterGetValueListEvent OnGetValueList;

 private:
  TObject* FieldOf(TObject* AItemLink);
  void ReadCriteria(TStream* AStream) { ReadData(AStream); }
  void WriteCriteria(TStream* AStream) { WriteData(AStream); }

  TkxCustomDataController* dataController_;
  std::unique_ptr<TkxDataFilterMatcher> matcher_;
  bool active_ = false;
  bool destroying_ = false;
};

template <class Base, class C>
TkxDataFilterCriteria* TkxDataFilterCriteriaMeta::Ctor<Base, C>::Create(
    TkxCustomDataController* ADataController) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomDataController*>) {
    return Base::Create(ADataController);
  } else {
    return ::Create<C>(ADataController);
  }
}
