/*
 * Sorts the children of a tree item, and on request the branches below it, by keys prepared before
 * the comparisons start. Sort chooses the column, type and direction; QuickSort passes each item's
 * children to SortChildRange, which takes their keys, partitions the child list and gives the keys
 * back. Equal keys fall back on the items' order. Keys are use-counted per item, so each take
 * needs a matching release. Partitioning changes the child lists alone, and Sort rewrites the flat
 * list of items once at the end.
 */
#include "KlTreeSort.h"

#include <exception>
#include <functional>

#include "DateUtils.h"
#include "FloatFormat.h"
#include "KlStrUtils.h"

// ---------------------------------------------------------------- comparing

TSortTypes KlFieldTypeToSortType(TKlFieldType FieldType) {
  // Field types without a case become stCustom, which KlCompareItemKeys hands to the tree's
  // DoCompareItems instead of comparing keys.
  switch (FieldType) {
    case sftText:
      return stText;
    case sftNumber:
      return stNumber;
    case sftFloating:
      return stFloating;
    case sftDateTime:
      return stDateTime;
    case sftDate:
      return stDate;
    case sftTime:
      return stTime;
    case sftBool:
      return stBoolean;
    case sftCurrency:
      return stCurrency;
    default:
      return stCustom;
  }
}

// The section's own mode wins; only hsmNone falls back on the tree's direction, and without a tree
// that means ascending.
bool KlSortDescends(IKlTreeHost* Tree, int SortMode) {
  return SortMode == hsmDescend || (SortMode == hsmNone && Tree && Tree->SortDir() == sdDescend);
}

// On false, PrepareSortKey stores no key, so an item with unreadable text sorts before the dated
// ones when ascending.
bool KlReadDateTime(const WideString& Text, TSortTypes SortType, TDateTime& Value) {
  const AnsiString s = WideStringToString(Text);
  if (SortType == stDate) return TryStrToDate(s, Value);
  if (SortType == stTime) return TryStrToTime(s, Value);
  return TryStrToDateTime(s, Value);
}

namespace {

// Keys are compared by their own kind, whatever sort type is asked for, so
// that a key is never read as another kind.
int KlCompareKeyValues(TKlTreeItem* Item1, TKlTreeItem* Item2, TSortTypes SortType) {
  switch (Item1->SortKeyKind()) {
    case skkInteger:
      return KlSortSign(Item1->SortKeyInteger(), Item2->SortKeyInteger());
    case skkBoolean:
      // A key taken from cell text holds the text's length, so only above zero or not may count:
      // lengths 3 and 7 are both true and compare equal.
      return KlSortSign(Item1->SortKeyInteger() > 0, Item2->SortKeyInteger() > 0);
    case skkFloating: {
      double a = Item1->SortKeyDouble();
      double b = Item2->SortKeyDouble();
      // The whole part of the value is the day and the fraction the time of day. Of 45000.75, a
      // date sort compares 45000 and a time sort 0.75.
      if (SortType == stDate) {
        a = Int(a);
        b = Int(b);
      } else if (SortType == stTime) {
        a = Frac(a);
        b = Frac(b);
      }
      return KlSortSign(a, b);
    }
    case skkText:
      return Sign(kl::WideStrComp(Item1->SortKeyText().c_str(), Item2->SortKeyText().c_str()));
    case skkCurrency:
      return KlSortSign(Item1->SortKeyCurrency().Raw(), Item2->SortKeyCurrency().Raw());
    default:
      return 0;
  }
}

}  // namespace

// Compares by key alone and answers 0 for a tie, which KlCompareItemValues then breaks. The result
// stays within -1 to 1, so it can be negated for descending order.
int KlCompareItemKeys(IKlTreeHost* Tree, TKlTreeItem* Item1, TKlTreeItem* Item2, int SortMode,
                      TSortTypes SortType) {
  int r;
  if (SortType == stCustom) {
    r = Tree ? Sign(Tree->DoCompareItems(Item1, Item2)) : 0;
  } else {
    // An item without a key comes before one with a key, and two without are equal. The final
    // negation applies here too, so keyless items come last when descending. Keys of different
    // kinds count as equal.
    const TKlSortKeyKind k1 = Item1->SortKeyKind();
    const TKlSortKeyKind k2 = Item2->SortKeyKind();
    if (k1 == skkNone || k2 == skkNone)
      r = k1 == k2 ? 0 : (k1 == skkNone ? -1 : 1);
    else if (k1 != k2)
      r = 0;
    else
      r = KlCompareKeyValues(Item1, Item2, SortType);
  }
  return KlSortDescends(Tree, SortMode) ? -r : r;
}

// Gives 0 only for an item compared with itself, so different items never tie. The pointer
// comparison is the last resort and uses std::less because a plain < on unrelated pointers has no
// guaranteed order.
int KlCompareItemOrder(TKlTreeItem* Item1, TKlTreeItem* Item2) {
  if (Item1 == Item2) return 0;
  if (const int r = KlSortSign(Item1->SortOrder(), Item2->SortOrder())) return r;
  // Items of different parents at the same place: their display order.
  if (const int r = KlSortSign(Item1->GetAbsIndex(), Item2->GetAbsIndex())) return r;
  return std::less<TKlTreeItem*>()(Item1, Item2) ? -1 : 1;
}

int KlCompareItemValues(IKlTreeHost* Tree, TKlTreeItem* Item1, TKlTreeItem* Item2, int SortMode,
                        TSortTypes SortType, int) {
  // The direction is already applied to the key result and not to the tie-break, so items with
  // equal keys stand in the same order ascending and descending.
  const int r = KlCompareItemKeys(Tree, Item1, Item2, SortMode, SortType);
  return r != 0 ? r : KlCompareItemOrder(Item1, Item2);
}

// ---------------------------------------------------------------- sort keys

int KlVirtualValueKind(TSortTypes SortType) {
  switch (SortType) {
    case stNumber:
      return skkInteger;
    case stFloating:
    case stDateTime:
    case stDate:
    case stTime:
      return skkFloating;
    case stBoolean:
      return skkBoolean;
    case stCurrency:
      return skkCurrency;
    default:
      return skkText;
  }
}

// The kind tells whether sortKeyValue_ is a number stored in place or an owned heap pointer. Both
// fields are reset together, so a second call deletes nothing.
void TKlTreeItem::DiscardSortKey() {
  switch (sortKeyKind_) {
    case skkFloating:
      delete reinterpret_cast<double*>(sortKeyValue_);
      break;
    case skkText:
      delete reinterpret_cast<WideString*>(sortKeyValue_);
      break;
    case skkCurrency:
      delete reinterpret_cast<Currency*>(sortKeyValue_);
      break;
    default:
      break;
  }
  sortKeyValue_ = 0;
  sortKeyKind_ = skkNone;
}

// Replaces the item's key and adds one use. Text that does not parse as a number, float or date
// leaves the kind at skkNone. If reading the cell or the value throws, no use has been added.
void TKlTreeItem::PrepareSortKey(TSortTypes SortType, int SectionIndex) {
  DiscardSortKey();
  auto setInline = [&](TKlSortKeyKind Kind, int Value) {
    sortKeyValue_ = Value;
    sortKeyKind_ = Kind;
  };
  // Values that need their own object are allocated before the kind is set, so a failing
  // allocation never leaves a kind that DiscardSortKey would delete by.
  auto setDouble = [&](double Value) {
    sortKeyValue_ = reinterpret_cast<intptr_t>(new double(Value));
    sortKeyKind_ = skkFloating;
  };
  auto setText = [&](const WideString& Value) {
    sortKeyValue_ = reinterpret_cast<intptr_t>(new WideString(Value));
    sortKeyKind_ = skkText;
  };
  auto setCurrency = [&](Currency Value) {
    sortKeyValue_ = reinterpret_cast<intptr_t>(new Currency(Value));
    sortKeyKind_ = skkCurrency;
  };
  auto fromText = [&] {
    const WideString text = GetCellText(SectionIndex);
    switch (SortType) {
      case stNumber: {
        int value;
        if (TryStrToInt(WideStringToString(text), value)) setInline(skkInteger, value);
        break;
      }
      case stFloating: {
        double value;
        if (TextToFloat(WideStringToString(text), value)) setDouble(value);
        break;
      }
      case stDateTime:
      case stDate:
      case stTime: {
        TDateTime value;
        if (KlReadDateTime(text, SortType, value)) setDouble(value);
        break;
      }
      case stBoolean:
        setInline(skkBoolean, static_cast<int>(text.size()));
        break;
      case stCurrency:
        setCurrency(kl::ParseCurrencyText(WideStringToString(text)));
        break;
      default:
        setText(text);
        break;
    }
  };
  // With virtual data the owner is asked for the value itself, in the kind KlVirtualValueKind
  // names; the root and ordinary items are read through their cell text.
  if (owner_ && owner_->VirtualityLevel() != vlNone && !IsRoot()) {
    if (SortType == stText) {
      setText(owner_->DoVirtualTextNeeded(this, SectionIndex));
    } else {
      Variant value;
      owner_->DoVirtualValueNeeded(this, SectionIndex, KlVirtualValueKind(SortType), value);
      try {
        switch (KlVirtualValueKind(SortType)) {
          case skkInteger:
            setInline(skkInteger, value.AsInteger());
            break;
          case skkFloating:
            setDouble(SortType == stFloating ? value.AsDouble() : value.AsDateTime());
            break;
          case skkBoolean:
            setInline(skkBoolean, value.AsBoolean() ? 1 : 0);
            break;
          case skkCurrency:
            setCurrency(value.AsCurrency());
            break;
          default:
            setText(value.AsWideString());
            break;
        }
      } catch (const EVariantError&) {
        // A value that does not convert: the cell's text decides.
        DiscardSortKey();
        fromText();
      }
    }
  } else {
    fromText();
  }
  ++sortKeyUses_;
}

// The key is freed with its last use. A child that holds no use, such as one added while the sort
// ran, is passed over.
void TKlTreeItem::ReleaseSortKey() {
  if (sortKeyUses_ <= 0) return;
  if (--sortKeyUses_ == 0) DiscardSortKey();
}

// ---------------------------------------------------------------- sorting

void TKlTreeItem::TakeSortKeys(TSortTypes SortType, int SectionIndex) {
  const int count = GetChildrenCount();
  int taken = 0;
  try {
    for (; taken < count; ++taken) {
      auto* child = static_cast<TKlTreeItem*>(children_->FastGet(taken));
      if (child->sortKeyUses_ > 0) {
        ++child->sortKeyUses_;
      } else {
        child->sortKeyOrder_ = taken;
        child->PrepareSortKey(SortType, SectionIndex);
      }
    }
  } catch (...) {
    // The child that threw is not counted in taken and got no use, so only those before it are
    // released.
    for (int i = 0; i < taken; ++i)
      static_cast<TKlTreeItem*>(children_->FastGet(i))->ReleaseSortKey();
    throw;
  }
}

void TKlTreeItem::GiveBackSortKeys() {
  for (int i = 0; i < GetChildrenCount(); ++i)
    static_cast<TKlTreeItem*>(children_->FastGet(i))->ReleaseSortKey();
}

// Swaps the entries in the child list only; the flat list stays out of step until Sort calls
// RewriteFlatBlock.
void TKlTreeItem::ExchangeChildren(int I, int J) {
  void* a = children_->Get(I);
  void* b = children_->Get(J);
  children_->Put(I, b);
  children_->Put(J, a);
}

// Writes the branch in display order over the slots from Position on and returns the slot after
// it. Sorting only reorders the branch, so the block keeps its length: three items from position 5
// fill 5 to 7, and the result is 8.
int TKlTreeItem::RewriteFlatBlock(TKlList* Flat, int Position) {
  KlWalkBranch(this, [&](TKlTreeItem* Child) {
    if (Position < Flat->Count())
      Flat->Put(Position, Child);
    else
      Flat->Add(Child);
    ++Position;
    return true;
  });
  return Position;
}

// The children first, then each branch below in display order, every item's
// children sorted before the walk reads them.
void TKlTreeItem::QuickSort(bool Recursive, int L, int R, int SectionIndex, TSortTypes SortType,
                            int SortMode) {
  SortChildRange(L, R, SectionIndex, SortType, SortMode);
  if (!Recursive) return;
  KlWalkBranch(this, [&](TKlTreeItem* Child) {
    if (Child->GetChildrenCount())
      Child->SortChildRange(0, Child->GetChildrenCount() - 1, SectionIndex, SortType, SortMode);
    return true;
  });
}

// Quicksort that recurses into the left part and loops on the right. Keys 3, 1, 2: the pivot is 1,
// the swap gives 1, 3, 2 and L becomes 1; the next pass has pivot 3 and swaps to 1, 2, 3.
void TKlTreeItem::SortChildRange(int L, int R, int SectionIndex, TSortTypes SortType,
                                 int SortMode) {
  const int n = GetChildrenCount();
  TKlSortLock lock(owner_);
  auto compare = [&](TKlTreeItem* A, TKlTreeItem* B) {
    return owner_ ? owner_->CompareItemValues(A, B, SortMode, SortType, SectionIndex)
                  : KlCompareItemValues(nullptr, A, B, SortMode, SortType, SectionIndex);
  };
  if (n > 1) {
    // The outermost call for this item holds the keys; the nested partition
    // calls run with the sorting mark set and share them.
    const bool outermost = !Flag(ifSorting);
    if (outermost) TakeSortKeys(SortType, SectionIndex);
    try {
      const int l0 = L;
      int i;
      // Checked reads: a handler that changes the children cannot make the
      // partition read outside the list.
      do {
        i = L;
        int j = R;
        TKlTreeItem* pivot = GetChildren((L + R) / 2);
        // Both scans stop at the pivot itself, recognised by identity, and at the list's ends, so
        // a handler that compares inconsistently cannot drive them further.
        do {
          while (i < n && GetChildren(i) != pivot && compare(GetChildren(i), pivot) < 0) ++i;
          while (j >= 0 && GetChildren(j) != pivot && compare(GetChildren(j), pivot) >= 0) --j;
          if (i <= j) {
            if (i != j) ExchangeChildren(i, j);
            ++i;
            --j;
          }
        } while (i <= j);
        // A left part with the same bounds as the whole call is not entered, as that recursion
        // might never end. The mark keeps the nested call from taking and releasing every child's
        // key again.
        if (L < j && !(L == l0 && j == R)) {
          const bool mark = Flag(ifSorting);
          SetFlag(ifSorting, true);
          try {
            SortChildRange(L, j, SectionIndex, SortType, SortMode);
          } catch (...) {
            SetFlag(ifSorting, mark);
            throw;
          }
          SetFlag(ifSorting, mark);
        }
        L = i;
      } while (i < R);
    } catch (...) {
      if (outermost) GiveBackSortKeys();
      throw;
    }
    if (outermost) GiveBackSortKeys();
  }
}

void TKlTreeItem::Sort(bool Recursive) {
  TKlSortLock lock(owner_);
  const int count = GetChildrenCount();
  // A single child needs no ordering itself, but a recursive sort must still reach the branch
  // below it.
  if (count == 0 || (!Recursive && count == 1)) return;
  TKlTreeUpdateBracket bracket(owner_);
  int section = -1;
  int mode = hsmNone;
  TSortTypes type = stText;
  if (owner_) {
    const int sortSection = owner_->SortSection();
    const int main = owner_->MainTreeColumn();
    const int sections = owner_->SectionCount();
    if (sortSection >= 0 && sortSection < sections && sortSection != main) {
      section = sortSection;
      mode = owner_->SectionSortMode(section);
      type = owner_->FieldTypeToSortType(owner_->SectionFieldType(section));
    } else {
      // The main column, and a sort section that names no header section:
      // the main text by the tree's sort type.
      type = owner_->SortType();
      // With columns shown, the main section's mode and field type replace the tree's sort type;
      // otherwise section stays -1 and hsmNone leaves the direction to the tree.
      if (owner_->ShowColumns() && main >= 0 && main < sections) {
        section = main;
        mode = owner_->SectionSortMode(main);
        type = owner_->FieldTypeToSortType(owner_->SectionFieldType(main));
      }
    }
  }
  TKlList* flat = FlatList();
  // Must be read before sorting: the children's block starts at the present first child, which may
  // stand elsewhere afterwards.
  const int first = flat ? flat->IndexOf(GetFirstChild()) : -1;
  // With the mark still set, SortChildRange would not count as outermost and would take no keys,
  // leaving the children to compare as keyless.
  SetFlag(ifSorting, false);
  // The exception is held until the flat list is rewritten and the owner told to refresh, then
  // thrown on to the caller.
  std::exception_ptr failure;
  try {
    QuickSort(Recursive, 0, count - 1, section, type, mode);
  } catch (...) {
    failure = std::current_exception();
  }
  // Also after a failure: the children may have changed places already.
  if (flat && first >= 0) RewriteFlatBlock(flat, first);
  if (owner_) {
    owner_->MarkRepaintAll();
    owner_->MarkRowsStale();
    owner_->MarkUpdateNeeded();
  }
  if (failure) std::rethrow_exception(failure);
}
