// The value lists of filter drop-downs.
#include "SysUtils.h"
#include "kxFilter.h"

TkxFilterValueList* TkxFilterValueListMeta::Create(TkxFilterCriteria* ACriteria) const {
  (void)ACriteria;
  AbstractError(ClassName().c_str());
}

int TkxFilterValueList::Compare(int AIndex, const Variant& AValue, const AnsiString& ADisplayText) {
  const TkxFilterValueListEntry& entry = entries_.at(AIndex);
  if (sortByDisplayText_) {
    if (criteria_ && criteria_->Options().Contains(fcoCaseInsensitive))
      return AnsiCompareStr(AnsiUpperCase(entry.DisplayText), AnsiUpperCase(ADisplayText));
    return AnsiCompareStr(entry.DisplayText, ADisplayText);
  }
  Variant a = entry.Value;
  Variant b = AValue;
  if (criteria_) {
    criteria_->PrepareCompareValue(entry.Value, a);
    criteria_->PrepareCompareValue(AValue, b);
  }
  return VarCompare(a, b);
}

void TkxFilterValueList::Insert(int AIndex, uint8_t AKind, const Variant& AValue,
                                const AnsiString& ADisplayText) {
  entries_.insert(entries_.begin() + AIndex, TkxFilterValueListEntry{AKind, AValue, ADisplayText});
}

void TkxFilterValueList::Add(uint8_t AKind, const Variant& AValue, bool AAppendUnsorted,
                             const AnsiString& ADisplayText) {
  switch (AKind) {
    case fviTop: {
      int separator = IndexOfKind(fviTopSeparator);
      if (separator == -1) {
        Insert(0, fviTopSeparator, Null(), AnsiString());
        separator = 0;
      }
      Insert(separator, AKind, AValue, ADisplayText);
      break;
    }
    case fviValue: {
      if (AAppendUnsorted) {
        Insert(GetCount(), AKind, AValue, ADisplayText);
        break;
      }
      int cap = criteria_ ? criteria_->MaxValueListCount() : 0;
      if (cap != 0 && GetCount() >= cap) break;
      int index;
      if (!Find(AValue, ADisplayText, index)) Insert(index, AKind, AValue, ADisplayText);
      break;
    }
    default: {
      int firstValue = IndexOfKind(fviValue);
      Insert(firstValue == -1 ? GetCount() : firstValue, AKind, AValue, ADisplayText);
    }
  }
}

void TkxFilterValueList::Clear() { entries_.clear(); }

bool TkxFilterValueList::Find(const Variant& AValue, const AnsiString& ADisplayText, int& AIndex) {
  int separator = IndexOfKind(fviTopSeparator);
  for (int i = 0; i < separator; ++i) {
    if (Compare(i, AValue, ADisplayText) == 0) {
      AIndex = i;
      return true;
    }
  }
  int low = IndexOfKind(fviValue);
  if (low == -1) low = GetCount();
  int high = GetCount() - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int r = Compare(middle, AValue, ADisplayText);
    if (r == 0) {
      AIndex = middle;
      return true;
    }
    if (r < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  AIndex = low;
  return false;
}

int TkxFilterValueList::GetIndexByCriteriaItem(TkxFilterCriteriaItem* AItem) {
  if (!AItem) return -1;
  if (AItem->IsNullValue(AItem->Value())) {
    if (AItem->OperatorKind() == foEqual) return IndexOfKind(fviBlanks);
    if (AItem->OperatorKind() == foNotEqual) return IndexOfKind(fviNonBlanks);
  }
  if ((criteria_ && AItem->Parent() != criteria_->Root()) || AItem->OperatorKind() != foEqual)
    return IndexOfKind(fviCustom);
  int index;
  if (Find(AItem->Value(), AItem->DisplayValue(), index)) return index;
  return IndexOfKind(fviAll);
}

int TkxFilterValueList::IndexOfKind(uint8_t AKind) const {
  for (int i = 0; i < GetCount(); ++i)
    if (entries_[i].Kind == AKind) return i;
  return -1;
}
