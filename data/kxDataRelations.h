// Master-detail relations of a data controller: each relation names the
// pattern controller that describes a detail, and every master record that
// needs one keeps a detail object with one link object (a detail copy of the
// bound control, holding its own controller) per relation.
#pragma once

#include <vector>

#include "Classes.h"

class TkxCustomDataController;
class TkxCustomDataField;
class TkxCustomDataRelation;
class TkxCustomDataRelationList;

class TkxCustomDataRelationMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomDataRelation* Create(TkxCustomDataRelationList* ARelationList,
                                        TObject* AItem) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomDataRelation* Create(TkxCustomDataRelationList* ARelationList,
                                  TObject* AItem) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxCustomDataRelationList*, TObject*>) {
        return Base::Create(ARelationList, AItem);
      } else {
        return ::Create<C>(ARelationList, AItem);
      }
    }
  };
};
using TkxCustomDataRelationClass = const TkxCustomDataRelationMeta*;

class TkxCustomDataRelation : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomDataRelation, TObject, TkxCustomDataRelationMeta)
 public:
  // Stores the item and joins the list.
  TkxCustomDataRelation(TkxCustomDataRelationList* ARelationList, TObject* AItem);
  void AfterConstruction() override;
  // Detaches the pattern controller and leaves the list.
  void BeforeDestruction() override;

  virtual void FieldRemoved(TkxCustomDataField* AField) { (void)AField; }
  virtual void Assign(TkxCustomDataRelation* ARelation) { (void)ARelation; }

  // The master controller.
  TkxCustomDataController* GetDataController() const;
  int GetIndex() const;
  TkxCustomDataController* DetailDataController() const { return detailDataController_; }
  void SetDetailDataController(TkxCustomDataController* Value) { detailDataController_ = Value; }
  TObject* Item() const { return item_; }
  TkxCustomDataRelationList* RelationList() const { return relationList_; }
  void SetRelationList(TkxCustomDataRelationList* Value) { relationList_ = Value; }

 private:
  TkxCustomDataController* detailDataController_ = nullptr;
  TObject* item_;
  TkxCustomDataRelationList* relationList_;
};

// What a relation keeps for one master record.
class TkxDetailInfoObject : public TObject {
  KL_CLASS_EXTERN(TkxDetailInfoObject, TObject)
 public:
  ~TkxDetailInfoObject() override;
  TObject* LinkObject = nullptr;  // owned
  bool HasChildren = false;
  bool HasChildrenAssigned = false;
};

// The detail state of one master record.
class TkxDetailObject : public TObject {
  KL_CLASS_EXTERN(TkxDetailObject, TObject)
 public:
  ~TkxDetailObject() override;
  // Grows or shrinks the info slots; keeps the active relation in range.
  void SetInfoCount(int ACount);
  TkxDetailInfoObject* Info(int ARelationIndex) const;
  TkxDetailInfoObject* GetInfo(int ARelationIndex);  // created when missing
  // Frees the link objects of every relation (-1) or of one.
  void FreeLinkObjects(int ARelationIndex);
  bool HasLinkObject(int ARelationIndex) const;
  // Forgets every kept has-children answer; answers whether any was kept.
  bool ResetHasChildren();

  int ActiveRelationIndex = -1;
  std::vector<TkxDetailInfoObject*> Infos;
  bool Expanded = false;
};

class TkxCustomDataRelationList : public TObject {
  KL_CLASS_EXTERN(TkxCustomDataRelationList, TObject)
 public:
  explicit TkxCustomDataRelationList(TkxCustomDataController* ADataController)
      : dataController_(ADataController) {}
  void BeforeDestruction() override;

  TkxCustomDataRelation* CreateRelation(TObject* AItem);
  void Assign(TkxCustomDataRelationList* AList);
  void BeginUpdate() { ++lockCount_; }
  void EndUpdate();
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TkxCustomDataRelation* Items(int AIndex) const { return items_.at(AIndex); }
  TkxCustomDataRelation* FindByItem(TObject* AItem) const;
  int IndexOf(const TkxCustomDataRelation* ARelation) const;
  void FieldRemoved(TkxCustomDataField* AField);
  void Changed(TkxCustomDataRelation* ARelation);
  void Update(TkxCustomDataRelation* ARelation);
  void AddRelation(TkxCustomDataRelation* ARelation);
  void RemoveRelation(TkxCustomDataRelation* ARelation);

  // Per-record detail data.
  TkxDetailObject* GetDetailObject(int ARecordIndex);
  // The stored detail object without creating one.
  TkxDetailObject* FindDetailObject(int ARecordIndex) const;
  bool IsDetailCreated(int ARecordIndex, int ARelationIndex);
  bool ResetDetail(int ARecordIndex, int ARelationIndex);

  TkxCustomDataController* DataController() const { return dataController_; }
  TkxCustomDataField* DetailDataField() const { return detailDataField_; }

 private:
  void StoreDetailObject(int ARecordIndex, TkxDetailObject* AObject);
  void FreeDetailDataField();

  TkxCustomDataController* dataController_;
  TkxCustomDataField* detailDataField_ = nullptr;
  std::vector<TkxCustomDataRelation*> items_;
  int lockCount_ = 0;
};
