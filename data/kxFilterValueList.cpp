// The value lists of filter drop-downs.
#include <algorithm>
#include <climits>

#include "SysUtils.h"
#include "kxFilter.h"

// The base version has no list to build and only reports an abstract call under the class name. No
// return follows, so that call must not come back.
TkxFilterValueList* TkxFilterValueListMeta::Create(TkxFilterCriteria* ACriteria) const {
  (void)ACriteria;
  AbstractError(ClassName().c_str());
}

// Negative when the entry sorts before the given value, zero when they count as equal, positive
// when it sorts after; Find steers its search by this sign.
int TkxFilterValueList::Compare(int AIndex, const Variant& AValue, const AnsiString& ADisplayText) {
  const TkxFilterValueListEntry& entry = entries_.at(AIndex);
  ++workCount_;
  if (sortByDisplayText_) {
    if (criteria_ && criteria_->Options().Contains(fcoCaseInsensitive))
      return AnsiCompareStr(AnsiUpperCase(entry.DisplayText), AnsiUpperCase(ADisplayText));
    return AnsiCompareStr(entry.DisplayText, ADisplayText);
  }
  // Without criteria these copies are compared as they are. Otherwise both sides go through the
  // same preparation, so that like is compared with like.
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
  workCount_ += GetCount() - AIndex;
  entries_.insert(entries_.begin() + AIndex, TkxFilterValueListEntry{AKind, AValue, ADisplayText});
}

void TkxFilterValueList::Add(uint8_t AKind, const Variant& AValue, bool AAppendUnsorted,
                             const AnsiString& ADisplayText) {
  switch (AKind) {
    case fviTop: {
      int separator = IndexOfKind(fviTopSeparator);
      // The first top entry also brings the separator. Inserting at the separator's index pushes
      // it down, so top entries keep the order of adding: A, then B, gives A, B, separator.
      if (separator == -1) {
        Insert(0, fviTopSeparator, Null(), AnsiString());
        separator = 0;
      }
      Insert(separator, AKind, AValue, ADisplayText);
      break;
    }
    case fviValue: {
      // Appending skips both the cap and the search for duplicates, and leaves the order to the
      // caller.
      if (AAppendUnsorted) {
        Insert(GetCount(), AKind, AValue, ADisplayText);
        break;
      }
      int cap = criteria_ ? criteria_->MaxValueListCount() : 0;
      // The cap counts the whole list, top entries and separator included; 0 means no limit.
      if (cap != 0 && GetCount() >= cap) break;
      int index;
      // On a miss Find leaves the sorted insertion position in index. A value already held, also
      // among the top entries, is not added again.
      if (!Find(AValue, ADisplayText, index)) Insert(index, AKind, AValue, ADisplayText);
      break;
    }
    default: {
      // Other kinds go ahead of the first value, so the values stay together at the end, where
      // Find searches them.
      int firstValue = IndexOfKind(fviValue);
      Insert(firstValue == -1 ? GetCount() : firstValue, AKind, AValue, ADisplayText);
    }
  }
}

void TkxFilterValueList::AddValues(const std::vector<TkxFilterValueListEntry>& AValues) {
  // The same list as adding each value in turn with Add, built in one sorted
  // pass: inserting one by one into the sorted entries is quadratic.
  struct Candidate {
    // Three existing entries get -3, -2 and -1; new values count from 0, so the sign tells the two
    // apart.
    int Order;  // existing entries first, then the new values in their order
    // Points into existing, AValues or entries_, so these must stay unchanged until the kept
    // entries are copied out.
    const TkxFilterValueListEntry* Entry;
    Variant Key;
    AnsiString TextKey;
  };
  const bool byText = sortByDisplayText_;
  const bool noCase = criteria_ && criteria_->Options().Contains(fcoCaseInsensitive);
  auto makeCandidate = [&](int AOrder, const TkxFilterValueListEntry& AEntry) {
    Candidate c{AOrder, &AEntry, Variant(), AnsiString()};
    if (byText)
      c.TextKey = noCase ? AnsiUpperCase(AEntry.DisplayText) : AEntry.DisplayText;
    else if (criteria_)
      criteria_->PrepareCompareValue(AEntry.Value, c.Key);
    else
      c.Key = AEntry.Value;
    return c;
  };
  auto compare = [this, byText](const Candidate& A, const Candidate& B) {
    ++workCount_;
    return byText ? AnsiCompareStr(A.TextKey, B.TextKey) : VarCompare(A.Key, B.Key);
  };

  int firstValue = IndexOfKind(fviValue);
  if (firstValue == -1) firstValue = GetCount();
  std::vector<TkxFilterValueListEntry> existing(entries_.begin() + firstValue, entries_.end());
  std::vector<Candidate> candidates;
  candidates.reserve(existing.size() + AValues.size());
  for (size_t i = 0; i < existing.size(); ++i)
    candidates.push_back(
        makeCandidate(static_cast<int>(i) - static_cast<int>(existing.size()), existing[i]));
  for (size_t i = 0; i < AValues.size(); ++i)
    candidates.push_back(makeCandidate(static_cast<int>(i), AValues[i]));
  // Stable: of equal values the one met first stays.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const Candidate& A, const Candidate& B) { return compare(A, B) < 0; });

  // The first of each run of equal values, unless a top entry holds it.
  std::vector<Candidate> top;
  int separator = IndexOfKind(fviTopSeparator);
  for (int i = 0; i < separator; ++i) top.push_back(makeCandidate(0, entries_[i]));
  std::vector<const Candidate*> kept;
  for (size_t i = 0; i < candidates.size();) {
    size_t next = i + 1;
    while (next < candidates.size() && compare(candidates[i], candidates[next]) == 0) ++next;
    bool onTop = std::any_of(top.begin(), top.end(),
                             [&](const Candidate& T) { return compare(T, candidates[i]) == 0; });
    // An existing value stays even when a top entry equals it; only new ones are dropped for that.
    if (!onTop || candidates[i].Order < 0) kept.push_back(&candidates[i]);
    i = next;
  }

  // A cap keeps the values met first, as adding them in turn would.
  int cap = criteria_ ? criteria_->MaxValueListCount() : 0;
  if (cap != 0) {
    std::vector<int> orders;
    for (const Candidate* c : kept)
      if (c->Order >= 0) orders.push_back(c->Order);
    // entries_ is still unchanged here, so GetCount includes the existing values. The max keeps a
    // negative difference from becoming a huge unsigned number.
    size_t room = static_cast<size_t>(std::max(0, cap - GetCount()));
    if (orders.size() > room) {
      int limit = INT_MAX;
      if (room > 0) {
        // Finds the last Order that still fits without a full sort. With room 2 and orders 5, 0, 3
        // the limit is 3: 0 and 3 stay, 5 goes.
        std::nth_element(orders.begin(), orders.begin() + (room - 1), orders.end());
        limit = orders[room - 1];
      }
      kept.erase(std::remove_if(kept.begin(), kept.end(),
                                [&](const Candidate* c) {
                                  return c->Order >= 0 && (room == 0 || c->Order > limit);
                                }),
                 kept.end());
    }
  }

  std::vector<TkxFilterValueListEntry> values;
  values.reserve(kept.size());
  for (const Candidate* c : kept) values.push_back(*c->Entry);
  entries_.resize(firstValue);
  for (TkxFilterValueListEntry& e : values) {
    e.Kind = fviValue;
    entries_.push_back(std::move(e));
  }
}

void TkxFilterValueList::Clear() { entries_.clear(); }

// Top entries stand in the order of adding, so they are searched one by one; the values after them
// are sorted and searched by halves. On a miss AIndex is where the value belongs: with 10, 20, 30
// at indexes 3 to 5, looking for 25 ends at 5. Without values it is the end of the list.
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
  // A null value maps to the blanks entries only for equal and not equal; with another operator it
  // falls through to the custom entry.
  if (AItem->IsNullValue(AItem->Value())) {
    if (AItem->OperatorKind() == foEqual) return IndexOfKind(fviBlanks);
    if (AItem->OperatorKind() == foNotEqual) return IndexOfKind(fviNonBlanks);
  }
  // Only an equality directly under the root can match a single list value.
  if ((criteria_ && AItem->Parent() != criteria_->Root()) || AItem->OperatorKind() != foEqual)
    return IndexOfKind(fviCustom);
  int index;
  if (Find(AItem->Value(), AItem->DisplayValue(), index)) return index;
  // The value may be absent, for example because the cap kept it out.
  return IndexOfKind(fviAll);
}

int TkxFilterValueList::IndexOfKind(uint8_t AKind) const {
  for (int i = 0; i < GetCount(); ++i)
    if (entries_[i].Kind == AKind) return i;
  return -1;
}
