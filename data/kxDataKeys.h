// Saving a controller's selection and expanded details by record keys across
// a full reload, so that both follow their records rather than positions.
#pragma once

#include <vector>

#include "Classes.h"
#include "kxVariants.h"

class TkxCustomDataController;
class TkxCustomDataField;
class TkxSaveObject;

// Pairs a record's key values with the position its entry had in the selection at saving, where
// Restore writes the new record index.
struct TkxSelectedKeyInfo {
  Variant KeyValues;
  int SelectionIndex = -1;
};

// A copy shares SaveObject, so just one copy may free it; TkxDetailKeys::Clear does so for entries
// still in the list.
struct TkxDetailKeyInfo {
  Variant KeyValues;
  int ActiveRelationIndex = -1;
  TkxSaveObject* SaveObject = nullptr;  // owned
};

// Common base of the two key lists. SetDataController has to run before Save or Restore, because
// both work on the controller and key fields it sets.
class TkxKeys : public TObject {
  KL_CLASS_EXTERN(TkxKeys, TObject)
 public:
  ~TkxKeys() override;
  virtual void Restore() {}
  virtual void Save() {}
  virtual void Clear() {}
  void SetDataController(TkxCustomDataController* AController);
  TkxCustomDataController* DataController() const { return dataController_; }
  virtual int Count() const = 0;
  // Orders the keys by their values.
  virtual void SortKeys() {}

 protected:
  // The position of the key equal to the record's key values, or -1.
  template <class K>
  int FindKey(const std::vector<K>& AKeys, int ARecordIndex);
  TkxCustomDataController* dataController_ = nullptr;
  // Used both for saving keys and for searching them, so the compared values are built alike.
  std::vector<TkxCustomDataField*> keyFields_;
};

class TkxSelectedKeys : public TkxKeys {
  KL_CLASS_EXTERN(TkxSelectedKeys, TkxKeys)
 public:
  void Restore() override;
  void Save() override;
  void Clear() override { keys_.clear(); }
  int Count() const override { return static_cast<int>(keys_.size()); }
  void SortKeys() override;

 private:
  std::vector<TkxSelectedKeyInfo> keys_;
};

class TkxDetailKeys : public TkxKeys {
  KL_CLASS_EXTERN(TkxDetailKeys, TkxKeys)
 public:
  ~TkxDetailKeys() override;
  void Restore() override;
  void Save() override;
  void Clear() override;
  int Count() const override { return static_cast<int>(keys_.size()); }
  void SortKeys() override;

 private:
  std::vector<TkxDetailKeyInfo> keys_;
};

// Owns both lists, which are null until AfterConstruction creates them. Nested details form a tree
// of these objects, and destroying one frees those below it.
class TkxSaveObject : public TObject {
  KL_CLASS_EXTERN(TkxSaveObject, TObject)
 public:
  void AfterConstruction() override;
  ~TkxSaveObject() override;
  void Save(TkxCustomDataController* AController);
  void Restore(TkxCustomDataController* AController);
  TkxSelectedKeys* SelectedKeys() const { return selectedKeys_; }
  TkxDetailKeys* DetailKeys() const { return detailKeys_; }

 private:
  TkxDetailKeys* detailKeys_ = nullptr;
  TkxSelectedKeys* selectedKeys_ = nullptr;
};
