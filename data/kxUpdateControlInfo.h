// The messages a data controller sends its bound control after a batch of
// changes: one object per message, handed to the control's update handler
// and freed afterwards.
#pragma once

#include <vector>

#include "Classes.h"

// Describes each kind of change by a class of its own under one empty base. The base has no field
// that names the kind, so the class of the object is what tells messages apart. The data are plain
// indexes copied in by the constructors, so a message keeps the numbers it was made with whatever
// happens to the rows later. The layout, bookmark and search messages carry no data at all.
class TkxUpdateControlInfo : public TObject {
  KL_CLASS(TkxUpdateControlInfo, TObject)
};

class TkxFocusedRecordChangedInfo : public TkxUpdateControlInfo {
  KL_CLASS(TkxFocusedRecordChangedInfo, TkxUpdateControlInfo)
 public:
  // The order of the arguments is uneven: the previous record comes first and the current record
  // last, with the current row before the previous one. Four of them are int, so a swapped pair
  // still compiles.
  TkxFocusedRecordChangedInfo(int APrevFocusedRecordIndex, bool AFocusingChanged,
                              int AFocusedRowIndex, int APrevFocusedRowIndex,
                              int AFocusedRecordIndex)
      : PrevFocusedRecordIndex(APrevFocusedRecordIndex),
        FocusingChanged(AFocusingChanged),
        FocusedRowIndex(AFocusedRowIndex),
        PrevFocusedRowIndex(APrevFocusedRowIndex),
        FocusedRecordIndex(AFocusedRecordIndex) {}
  int PrevFocusedRecordIndex;
  bool FocusingChanged;
  int FocusedRowIndex;
  int PrevFocusedRowIndex;
  int FocusedRecordIndex;
};

class TkxFocusedRowChangedInfo : public TkxUpdateControlInfo {
  KL_CLASS(TkxFocusedRowChangedInfo, TkxUpdateControlInfo)
 public:
  // Takes the previous row first, the reverse of the row pair in TkxFocusedRecordChangedInfo.
  TkxFocusedRowChangedInfo(int APrevFocusedRowIndex, int AFocusedRowIndex)
      : PrevFocusedRowIndex(APrevFocusedRowIndex), FocusedRowIndex(AFocusedRowIndex) {}
  int PrevFocusedRowIndex;
  int FocusedRowIndex;
};

class TkxLayoutChangedInfo : public TkxUpdateControlInfo {
  KL_CLASS(TkxLayoutChangedInfo, TkxUpdateControlInfo)
};

class TkxUpdateRecordInfo : public TkxUpdateControlInfo {
  KL_CLASS(TkxUpdateRecordInfo, TkxUpdateControlInfo)
 public:
  // Marked explicit so that a bare int never turns into a message by implicit conversion.
  explicit TkxUpdateRecordInfo(int ARecordIndex) : RecordIndex(ARecordIndex) {}
  int RecordIndex;
};

class TkxDataChangedInfo : public TkxUpdateControlInfo {
  KL_CLASS(TkxDataChangedInfo, TkxUpdateControlInfo)
 public:
  TkxDataChangedInfo(int AKind, int AItemIndex, int ARecordIndex)
      : Kind(AKind), ItemIndex(AItemIndex), RecordIndex(ARecordIndex) {}
  int Kind;
  int ItemIndex;
  int RecordIndex;
};

class TkxBookmarkChangedInfo : public TkxUpdateControlInfo {
  KL_CLASS(TkxBookmarkChangedInfo, TkxUpdateControlInfo)
};

// The rows whose selection changed: the first unless -1, the second unless
// -1 or equal to the first.
class TkxSelectionChangedInfo : public TkxUpdateControlInfo {
  KL_CLASS(TkxSelectionChangedInfo, TkxUpdateControlInfo)
 public:
  TkxSelectionChangedInfo() = default;
  // (4, 4) gives the single row 4, (-1, 7) gives row 7 at position 0, and (-1, -1) leaves the list
  // empty, as the default constructor does.
  TkxSelectionChangedInfo(int ARowIndex1, int ARowIndex2) {
    if (ARowIndex1 != -1) rows_.push_back(ARowIndex1);
    if (ARowIndex2 != -1 && ARowIndex2 != ARowIndex1) rows_.push_back(ARowIndex2);
  }
  int GetCount() const { return static_cast<int>(rows_.size()); }
  // Index runs from 0 to GetCount() - 1; at() throws std::out_of_range for anything else, a
  // negative Index included.
  int GetRowIndex(int Index) const { return rows_.at(Index); }

 private:
  std::vector<int> rows_;
};

class TkxSearchChangedInfo : public TkxUpdateControlInfo {
  KL_CLASS(TkxSearchChangedInfo, TkxUpdateControlInfo)
};
