// The tree's sorting (the whole tree, by a header click, by extra sort
// sections), whole-tree expand and collapse, the text export of all items
// and the lookup the header's lookup box drives.
#include <algorithm>

#include "DateUtils.h"
#include "FloatFormat.h"
#include "KlStrUtils.h"
#include "KlTreeControl.h"
#include "KlTreeSort.h"
#include "KlTreeSupportNames.h"

namespace {

// Needs nothing but operator<, so ints, doubles, Booleans and raw amounts share it, and no
// subtraction can overflow. SignOf(3, 7) is -1.
template <class T>
int SignOf(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

// A date or time text as the framework reads it; a text that does not read
// counts as 0, as an unreadable number does.
double DateTimeOf(const WideString& Text, TSortTypes SortType) {
  const AnsiString s = WideStringToString(Text);
  TDateTime value = 0;
  bool ok;
  if (SortType == stDate)
    ok = TryStrToDate(s, value);
  else if (SortType == stTime)
    ok = TryStrToTime(s, value);
  else
    ok = TryStrToDateTime(s, value);
  return ok ? static_cast<double>(value) : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sorting

void TCustomKlTree::Sort(bool Recursive) {
  // Stands outside the try, so a DoSortBegin that throws is not followed by DoSortEnd. The lock's
  // scope is the try block, so on both paths the sort lock is released before DoSortEnd runs.
  DoSortBegin();
  try {
    TKlSortLock lock(this);
    items_->Root()->Sort(Recursive);
  } catch (...) {
    DoSortEnd();
    throw;
  }
  DoSortEnd();
}

// The main sort type decides first. The extra sections are asked in list order only while the
// result is still 0, so an earlier one outranks a later one, and KlCompareItemOrder settles what
// is still equal.
int TCustomKlTree::CompareItemValues(TKlTreeItem* Item1, TKlTreeItem* Item2, int SortMode,
                                     TSortTypes SortType, int) {
  int r = KlCompareItemKeys(this, Item1, Item2, SortMode, SortType);
  if (r == 0 && extraSortSections_) {
    for (int i = 0; i < extraSortSections_->Count() && r == 0; ++i) {
      auto* section = static_cast<TKlHeaderSection*>(extraSortSections_->FastGet(i));
      // A section the header freed without naming it is passed over.
      if (header_->Sections()->IndexOfSection(section) >= 0)
        CompareBySection(Item1, Item2, r, section);
    }
  }
  return r != 0 ? r : KlCompareItemOrder(Item1, Item2);
}

// Overwrites Result with this section's verdict, or leaves it alone when Section is null. The
// verdict comes from DoCompareItems for stCustom, from the virtual-mode requests when there is a
// handler, and otherwise from the cell texts; done tells whether one of the first two gave it.
void TCustomKlTree::CompareBySection(TKlTreeItem* Item1, TKlTreeItem* Item2, int& Result,
                                     TKlHeaderSection* Section) {
  if (!Section) return;
  const int index = Section->Index();
  const TSortTypes type = FieldTypeToSortType(Section->FieldType());
  // Numbers, dates and times put the larger value first; texts, Booleans
  // and amounts the smaller one.
  auto byValues = [&](auto A, auto B, bool LargerFirst) {
    // For 3 and 7 SignOf gives -1. With LargerFirst this becomes 1, which places the item holding
    // 7 first unless the section's descending mode negates it again at the end.
    const int r = SignOf(A, B);
    return LargerFirst ? -r : r;
  };
  int r = 0;
  bool done = false;
  if (type == stCustom) {
    r = DoCompareItems(Item1, Item2);
    done = true;
  } else if (virtualityLevel_ != vlNone && OnVirtualValueNeeded) {
    if (type == stText) {
      r = Sign(kl::WideStrComp(DoVirtualTextNeeded(Item1, index).c_str(),
                               DoVirtualTextNeeded(Item2, index).c_str()));
      done = true;
    } else {
      const int kind = KlVirtualValueKind(type);
      Variant v1, v2;
      // Both values are fetched before the try, so an EVariantError raised while fetching goes to
      // the caller. Only a failed conversion inside the try falls back to the cell texts.
      DoVirtualValueNeeded(Item1, index, kind, v1);
      DoVirtualValueNeeded(Item2, index, kind, v2);
      try {
        if (type == stNumber)
          r = byValues(v1.AsInteger(), v2.AsInteger(), true);
        else if (type == stBoolean)
          r = byValues(v1.AsBoolean(), v2.AsBoolean(), false);
        else if (type == stCurrency)
          r = byValues(v1.AsCurrency().Raw(), v2.AsCurrency().Raw(), false);
        else
          r = byValues(v1.AsDouble(), v2.AsDouble(), true);
        // Reached only when both values converted. After a failed conversion done is still false
        // and r still 0, so the text comparison below starts clean.
        done = true;
      } catch (const EVariantError&) {
        // A value that does not convert: the cell texts decide.
      }
    }
  }
  if (!done) {
    const WideString t1 = Item1->GetCellText(index);
    const WideString t2 = Item2->GetCellText(index);
    switch (type) {
      case stText:
        r = Sign(kl::WideStrComp(t1.c_str(), t2.c_str()));
        break;
      case stNumber: {
        int a = 0, b = 0;
        // Text that is no integer counts as 0, whatever the failed call left in a. Thus "12"
        // against "x" compares 12 with 0, and "12" comes first while the section is not
        // descending.
        if (!TryStrToInt(WideStringToString(t1), a)) a = 0;
        if (!TryStrToInt(WideStringToString(t2), b)) b = 0;
        r = byValues(a, b, true);
        break;
      }
      case stFloating: {
        double a = 0, b = 0;
        if (!TextToFloat(WideStringToString(t1), a)) a = 0;
        if (!TextToFloat(WideStringToString(t2), b)) b = 0;
        r = byValues(a, b, true);
        break;
      }
      case stDateTime:
      case stDate:
      case stTime:
        // An unreadable text counts as 0, so with the larger value first it follows every date or
        // time above 0.
        r = byValues(DateTimeOf(t1, type), DateTimeOf(t2, type), true);
        break;
      case stBoolean:
        // Any text at all counts as true, "0" and "False" included. Empty cells come first while
        // the section is not descending.
        r = byValues(!t1.empty(), !t2.empty(), false);
        break;
      case stCurrency:
        r = byValues(kl::ParseCurrencyText(WideStringToString(t1)).Raw(),
                     kl::ParseCurrencyText(WideStringToString(t2)).Raw(), false);
        break;
      // Leaves r at 0, so the next extra section or the item order decides.
      default:
        break;
    }
  }
  // Only the section's own mode turns the result round. hsmNone counts as ascending here whatever
  // the tree's SortDir is, unlike in KlSortDescends.
  Result = Section->SortMode() == hsmDescend ? -r : r;
}

void TCustomKlTree::SortSectionsChanged(bool SortNow) {
  if (!SortNow) return;
  // While updates are held the sort is only noted, and several changes leave a single mark.
  if (updateCount_ > 0)
    sortPending_ = true;
  else
    Sort(true);
}

void TCustomKlTree::AddSortSection(int SectionIndex, bool SortNow) {
  if (!extraSortSections_) extraSortSections_ = Create<TKlList>();
  if (SectionIndex < 0 || SectionIndex >= header_->Sections()->Count()) return;
  TKlHeaderSection* section = header_->Sections()->Item(SectionIndex);
  // Taking the section out first prevents duplicates and moves it to the lowest rank: with A, B in
  // the list, adding A gives B, A.
  extraSortSections_->Remove(section);
  extraSortSections_->Add(section);
  SortSectionsChanged(SortNow);
}

void TCustomKlTree::RemoveSortSection(int SectionIndex, bool SortNow) {
  if (!extraSortSections_) return;
  if (SectionIndex < 0 || SectionIndex >= header_->Sections()->Count()) return;
  const int i = extraSortSections_->IndexOf(header_->Sections()->Item(SectionIndex));
  // A section that was not a sort key changes nothing, so no sort follows even when SortNow is
  // set.
  if (i < 0) return;
  extraSortSections_->Delete(i);
  SortSectionsChanged(SortNow);
}

void TCustomKlTree::HeaderSectionClick(TObject*, TKlHeaderSection* Section) {
  // A click without a section has index -1. DoHeaderColumnClick at the end still receives it,
  // whatever the sort mode, and after the update bracket has closed.
  const int index = Section ? Section->Index() : -1;
  if (Section && (sortMode_ == smClick || sortMode_ == smAddClick)) {
    TKlTreeUpdateBracket bracket(this);
    // GetKeyState sets the high bit while the key is down, which makes the result negative.
    if (GetKeyState(VK_CONTROL) < 0) {
      // Ctrl adds the section as an extra sort key, then turns it round,
      // then takes it away.
      switch (Section->SortMode()) {
        case hsmNone:
          Section->SetSortMode(hsmAscend);
          // SortNow is false in this whole switch because Sort(true) below sorts once for both
          // branches.
          AddSortSection(index, false);
          break;
        case hsmAscend:
          Section->SetSortMode(hsmDescend);
          // AddSortSection would move a listed section to the end, so it is called only for an
          // absent one. Turning the direction thus keeps the section's rank.
          if (!extraSortSections_ || extraSortSections_->IndexOf(Section) < 0)
            AddSortSection(index, false);
          break;
        default:
          Section->SetSortMode(hsmNone);
          RemoveSortSection(index, false);
          break;
      }
    } else {
      // One sort column: setting its mode clears the others' while the
      // header sorts by one section only.
      header_->SetMultiSort(false);
      try {
        if (extraSortSections_) extraSortSections_->Clear();
        sortSection_ = index;
        // An unsorted section first gets the opposite of the wanted direction, because the next
        // statement flips it. With sdAscend it goes from hsmNone to hsmDescend to hsmAscend, and
        // the next plain click gives hsmDescend.
        if (Section->SortMode() == hsmNone)
          Section->SetSortMode(sortDir_ == sdAscend ? hsmDescend : hsmAscend);
        Section->SetSortMode(Section->SortMode() == hsmAscend ? hsmDescend : hsmAscend);
        sortType_ = FieldTypeToSortType(Section->FieldType());
      } catch (...) {
        // Multi-sort has to come back on failure too, since the Ctrl branch relies on several
        // sections holding a sort mode at once.
        header_->SetMultiSort(true);
        throw;
      }
      header_->SetMultiSort(true);
    }
    Sort(true);
    MarkUpdateNeeded();
    MarkRepaintRows();
    MarkRecountVisible();
  }
  DoHeaderColumnClick(index);
}

// ---------------------------------------------------------------------------
// The whole tree

void TCustomKlTree::FullExpand() {
  TKlTreeItem* root = items_->Root();
  // An empty tree leaves before the bracket opens, so no update cycle is started for it.
  if (root->GetChildrenCount() == 0) return;
  TKlTreeUpdateBracket bracket(this);
  for (int i = 0; i < root->GetChildrenCount(); ++i) root->GetChildren(i)->Expand(true);
}

void TCustomKlTree::FullCollapse() {
  TKlTreeItem* root = items_->Root();
  if (root->GetChildrenCount() == 0) return;
  TKlTreeUpdateBracket bracket(this);
  for (int i = 0; i < root->GetChildrenCount(); ++i) root->GetChildren(i)->Collapse(true);
}

void TCustomKlTree::SaveStringsToStream(TStream* Stream) {
  if (!Stream) return;
  for (int i = 0; i < allItems_->Count(); ++i) {
    auto* item = static_cast<TKlTreeItem*>(allItems_->FastGet(i));
    // Top-level items and their children start at the margin.
    const int indent = std::max(0, item->GetLevel() - 1);
    // Each level below the first adds one space, so level 3 gives two. The max above keeps level 0
    // from asking for -1 spaces. Every line ends in a line break, the last one included.
    const AnsiString line =
        WideStringToString(WideString(indent, L' ') + item->GetText() + L"\r\n");
    // The length is taken from the converted text, not the wide one, and no terminating null is
    // written.
    Stream->Write(line.data(), static_cast<int>(line.size()));
  }
}

// ---------------------------------------------------------------------------
// The header's lookup box

namespace {

struct TLookupDetails {
  int SectionIndex;
  AnsiString Text;  // upper-cased
};

// Matches the start of the cell without regard to case: "abcd" matches "ABC". The compare stops at
// the cell's end, so a cell shorter than the searched text never matches.
bool LookupCompare(TKlTreeItem* Item, void* SearchDetails) {
  auto* d = static_cast<TLookupDetails*>(SearchDetails);
  const AnsiString cell = AnsiUpperCase(WideStringToString(Item->GetCellText(d->SectionIndex)));
  return cell.compare(0, d->Text.size(), d->Text) == 0;
}

}  // namespace

void TCustomKlTree::HeaderSectionLookup(TObject*, TKlHeaderSection* Section, AnsiString& Text) {
  DoHeaderLookup(Section, Text);
  // An empty text would match every item.
  if (!autoLookup_ || !Section || Text.empty()) return;
  TLookupDetails details{Section->Index(), AnsiUpperCase(Text)};
  // The search gets a pointer to details on this stack frame, so it must not be kept after the
  // call. DoHeaderLookup has already run by now and is called even when autoLookup_ is off.
  TKlTreeItem* found =
      items_->FindItemEx(nullptr, true, false, false, false, &details, &LookupCompare);
  if (!found) return;
  EnsureVisible(found);
  SetItemFocused(found);
}
