// The focus snapshots and the row selection kept by a controller's
// information object.
#pragma once

#include <vector>

#include "Classes.h"

class TkxCustomDataController;

// A snapshot of the focus: the focused row, its level and its record.
class TkxDataFocusingInfo : public TObject {
  KL_CLASS_EXTERN(TkxDataFocusingInfo, TObject)
 public:
  // Level, PrevRecordIndex, RecordIndex and RowIndex; both flags cleared.
  void Assign(const TkxDataFocusingInfo* ASource);
  void Clear() { Level = RecordIndex = RowIndex = -1; }

  bool NewItemRowFocusChanged = false;
  int Level = -1;
  bool PrevNewItemRowFocused = false;
  int PrevRecordIndex = -1;
  int RecordIndex = -1;
  int RowIndex = -1;
};

// One selected row: a group row has Level -1 and its group index as RecordIndex.
struct TkxDataSelectionEntry {
  int Level = 0;
  int RecordIndex = -1;
  int RowIndex = -1;
};

class TkxDataSelectionMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual class TkxDataSelection* Create(TkxCustomDataController* ADataController) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxDataSelection* Create(TkxCustomDataController* ADataController) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxCustomDataController*>) {
        return Base::Create(ADataController);
      } else {
        return ::Create<C>(ADataController);
      }
    }
  };
};
using TkxDataSelectionClass = const TkxDataSelectionMeta*;

// The selected rows of a multi-select controller, kept sorted by row.
class TkxDataSelection : public TObject {
  KL_CLASS_META_EXTERN(TkxDataSelection, TObject, TkxDataSelectionMeta)
 public:
  explicit TkxDataSelection(TkxCustomDataController* ADataController)
      : dataController_(ADataController) {}

  virtual void ClearAnchor() { anchorRowIndex_ = -1; }
  // AIndex -1 appends.
  virtual void InsertEntry(int AIndex, int ARowIndex, int ALevel, int ARecordIndex);
  virtual void ClearEntries();
  // Clears the anchor when the entry was the anchor row.
  virtual void DeleteEntry(int AIndex);
  virtual void SetCount(int ACount);
  void Add(int AIndex, int ARowIndex, int ALevel, int ARecordIndex);
  // Binary search by row; when absent AIndex is the insertion point.
  virtual bool FindByRow(int ARowIndex, int& AIndex) const;

  // Entries and callback; the anchor stays.
  void Clear();
  // Anchor, entries and callback.
  void ClearAll();
  void Delete(int AIndex);
  int FindByGroupIndex(int AGroupIndex) const;
  int FindByRecordIndex(int ARecordIndex) const;
  bool IsRowSelected(int ARowIndex) const {
    int index;
    return FindByRow(ARowIndex, index);
  }
  void Sort();
  int Count() const { return static_cast<int>(entries_.size()); }
  TkxDataSelectionEntry& Items(int AIndex) { return entries_.at(AIndex); }
  const TkxDataSelectionEntry& Items(int AIndex) const { return entries_.at(AIndex); }
  std::vector<TkxDataSelectionEntry>& Entries() { return entries_; }
  int AnchorRowIndex() const { return anchorRowIndex_; }
  void SetAnchorRowIndex(int Value) { anchorRowIndex_ = Value; }
  TkxCustomDataController* DataController() const { return dataController_; }
  std::vector<TObject*>& Fields() { return fields_; }
  void Changed();

  TNotifyEvent OnChanged;

 private:
  int anchorRowIndex_ = -1;
  TkxCustomDataController* dataController_;
  std::vector<TkxDataSelectionEntry> entries_;
  std::vector<TObject*> fields_;
};
