// Sort orders, grouping orders, the group tree of a controller's rows and the
// group states saved across a rebuild.
#pragma once

#include <cstdint>
#include <vector>

#include "Classes.h"
#include "kxVariants.h"

class TkxCustomDataField;

enum TkxDataSortOrder { soNone, soAscending, soDescending };

// One entry of a sort order: a field and its direction.
struct TkxDataSortInfo {
  TkxCustomDataField* Field = nullptr;
  TkxDataSortOrder SortOrder = soNone;
};

// An ordered list of sort entries; every change calls OnChanged.
class TkxSortingFieldList : public TObject {
  KL_CLASS_EXTERN(TkxSortingFieldList, TObject)
 public:
  // A present field takes the order (soNone removes it); an absent one is
  // appended unless the order is soNone.
  virtual void ChangeSorting(TkxCustomDataField* AField, TkxDataSortOrder ASortOrder);

  void Add(TkxCustomDataField* AField, TkxDataSortOrder ASortOrder);
  void Insert(int AIndex, TkxCustomDataField* AField, TkxDataSortOrder ASortOrder);
  void Delete(int AIndex);
  void Clear();
  int Find(const TkxCustomDataField* AField) const;
  void Move(int ACurIndex, int ANewIndex);
  void SetSortOrder(int AIndex, TkxDataSortOrder ASortOrder);
  void Remove(TkxCustomDataField* AField);
  // Fires the callback when the field is present.
  void CheckField(TkxCustomDataField* AField);
  // Appends every entry of AList whose field is absent here.
  void AddMissing(const TkxSortingFieldList* AList);
  // Negative: removes the field; absent: inserted ascending; present: moved.
  void SetFieldIndex(TkxCustomDataField* AField, int AIndex);
  // The entries of another list, without a callback.
  void Assign(const std::vector<TkxDataSortInfo>& AItems) { items_ = AItems; }

  int Count() const { return static_cast<int>(items_.size()); }
  const TkxDataSortInfo& Items(int AIndex) const { return items_.at(AIndex); }
  const std::vector<TkxDataSortInfo>& List() const { return items_; }
  bool Empty() const { return items_.empty(); }

  TNotifyEvent OnChanged;

 protected:
  void Changed();
  std::vector<TkxDataSortInfo> items_;
};

// A grouping order: a grouped field is always sorted.
class TkxGroupingFieldList : public TkxSortingFieldList {
  KL_CLASS_EXTERN(TkxGroupingFieldList, TkxSortingFieldList)
 public:
  void ChangeSorting(TkxCustomDataField* AField, TkxDataSortOrder ASortOrder) override;
  // Every entry takes the order its field has in ASortingList (ascending when absent).
  void SyncSortOrders(const TkxSortingFieldList* ASortingList);
};

struct TkxDataGroupInfo {
  int RowIndex = 0;
  bool Expanded = false;
  int Level = 0;
  // Last level: first and last position in the record list; other levels:
  // index of the first subgroup and of the last group below it.
  int BeginIndex = 0;
  int EndIndex = 0;
  Variant SummaryValues;
  // The enclosing group, -1 on the top level.
  int Parent = -1;
  // The grouping value of its first record when the groups were built; the
  // group's state is saved by it even after its records changed or went.
  Variant Value;
};

// The groups of the current rows, depth first (each group followed by its
// subgroups), with the grouping fields they were built for.
class TkxDataGroups : public TObject {
  KL_CLASS_EXTERN(TkxDataGroups, TObject)
 public:
  void Clear();
  void SetFields(const std::vector<TkxCustomDataField*>& AFields) { fields_ = AFields; }
  const std::vector<TkxCustomDataField*>& Fields() const { return fields_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  int LevelCount() const { return FieldCount(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TkxDataGroupInfo& Items(int AIndex) { return items_.at(AIndex); }
  const TkxDataGroupInfo& Items(int AIndex) const { return items_.at(AIndex); }
  int Add(const TkxDataGroupInfo& AInfo);
  std::vector<TkxDataGroupInfo>& List() { return items_; }

  // Renumbers the rows after an expansion change; answers the row count.
  int RecalcRowIndexes();
  int RowCount() const { return rowCount_; }
  // The visible group shown on a row or above its data row (-1 without groups).
  int GroupIndexByRow(int ARowIndex) const;
  // The last-level group holding a record list position, or -1.
  int LastLevelGroupByPosition(int APosition) const;
  // The group of ALevel holding a record list position, or -1.
  int GroupByPosition(int ALevel, int APosition) const;
  // The group of ALevel above or equal to AGroupIndex.
  int GroupAtLevel(int AGroupIndex, int ALevel) const;
  bool IsVisible(int AGroupIndex) const;
  bool IsLastLevel(int AGroupIndex) const { return items_[AGroupIndex].Level == FieldCount() - 1; }
  // First and last record list positions of a group at any level.
  int FirstPosition(int AGroupIndex) const;
  int LastPosition(int AGroupIndex) const;
  int RecordCount(int AGroupIndex) const {
    return LastPosition(AGroupIndex) - FirstPosition(AGroupIndex) + 1;
  }
  // Children of a group (-1: the top level).
  int ChildCount(int AGroupIndex) const;
  int ChildGroupIndex(int AGroupIndex, int AIndex) const;
  // Every child group of a group (-1: the top level), in order, in one walk.
  std::vector<int> Children(int AGroupIndex) const;
  int Level(int AGroupIndex) const { return items_.at(AGroupIndex).Level; }
  // The record list position of a last-level group's n-th record.
  int RecordListIndex(int AGroupIndex, int AIndex) const {
    return items_.at(AGroupIndex).BeginIndex + AIndex;
  }
  // The group of ALevel shown on or above a row, or -1.
  int GroupIndexByRow(int ARowIndex, int ALevel) const {
    return GroupAtLevel(GroupIndexByRow(ARowIndex), ALevel);
  }
  // Expands the ancestors (and with AIncludeSelf the group); true when any changed.
  bool MakeVisible(int AGroupIndex, bool AIncludeSelf);

 private:
  std::vector<TkxCustomDataField*> fields_;
  std::vector<TkxDataGroupInfo> items_;
  std::vector<int> lastLevel_;
  int rowCount_ = 0;
};

struct TkxDataExpandingInfo {
  int Level = 0;
  Variant Value;
  uint8_t State = 0;  // bit 1 expanded, bit 2 selected
};

// Group states saved at the start of a rebuild and restored at its end.
class TkxDataExpandingInfos : public TObject {
  KL_CLASS_EXTERN(TkxDataExpandingInfos, TObject)
 public:
  // Raises "Item already exists" for a field added twice.
  void AddField(TkxCustomDataField* AField);
  void Add(int ALevel, const Variant& AValue, uint8_t AState);
  void Clear();
  const std::vector<TkxCustomDataField*>& Fields() const { return fields_; }
  int Count() const { return static_cast<int>(items_.size()); }
  const TkxDataExpandingInfo& Items(int AIndex) const { return items_.at(AIndex); }
  int SaveMode() const { return saveMode_; }
  void SetSaveMode(int Value) { saveMode_ = Value; }
  bool Saved() const { return saved_; }
  void SetSaved(bool Value) { saved_ = Value; }

 private:
  std::vector<TkxCustomDataField*> fields_;
  std::vector<TkxDataExpandingInfo> items_;
  int saveMode_ = 0;
  bool saved_ = false;
};
