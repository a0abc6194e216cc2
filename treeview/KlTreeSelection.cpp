// The tree's focused item with its delayed notification, the selection
// operations over the list of all items, and the fix-up that moves focus and
// selection off items the filter hides.
#include <algorithm>

#include "KlTreeControl.h"

namespace {

TKlTreeItem* ItemAt(TKlList* List, int Index) {
  return static_cast<TKlTreeItem*>(List->FastGet(Index));
}

// The position after Item's last descendant in the list of all items, which
// holds every item directly followed by its branch.
int AfterBranch(TKlTreeItem* Item, int Index) { return Index + 1 + Item->GetAllChildrenCount(); }

// The nearest item that both lie in, each counting as lying in itself; nil
// for items of different top-level branches. Levels take both to one depth
// first, so that no ancestor is looked at twice.
TKlTreeItem* CommonBranch(TKlTreeItem* A, TKlTreeItem* B) {
  int a = A->GetLevel();
  int b = B->GetLevel();
  for (; a > b; --a) A = A->GetParent();
  for (; b > a; --b) B = B->GetParent();
  while (A != B) {
    A = A->GetParent();
    B = B->GetParent();
  }
  return A;
}

// Depth of an item below the hidden root: 1 for a top-level item.
int Depth(TKlTreeItem* Item) { return Item->GetLevel() + 1; }

}  // namespace

// ---------------------------------------------------------------------------
// Selecting one item, as a click or a focus move does it

void TKlTreeView::DoSetSelected(TKlTreeItem* Item) {
  TCustomKlTree* t = FTree;
  if (t->multiSelect_) {
    if (!Item) return;
    const int level = t->multiSelectLevel_;
    if (level >= 0) {
      TKlList* selection = t->selection_;
      const int first = selection->Count() > 0
                            ? static_cast<TKlTreeItem*>(selection->First())->GetLevel()
                            : level;
      if (Item->GetLevel() != level || first != level) t->DeselectAll();
    }
    // The item's writer keeps the list, refuses another level under
    // KeepSelectionWithinLevel, fires the event and redraws.
    Item->SetSelected(!Item->GetSelected());
    return;
  }
  if (TKlTreeItem* old = FSelected) {
    old->SetSelectedState(false);
    old->RedrawItem(true);
    t->DoItemSelectedChange(old);
    FSelected = nullptr;
  }
  if (!Item) return;
  Item->SetSelectedState(true);
  FSelected = Item;
  t->DoItemSelectedChange(Item);
  Item->RedrawItem(true);
}

// ---------------------------------------------------------------------------
// Focus

bool TCustomKlTree::DoSetFocusedEx(TKlTreeItem* Item, bool Forced, bool Delayed) {
  if (Item == view_->FFocused) return false;
  if (!DoChanging(Item) && !Forced) {
    view_->DoSetSelected(view_->FFocused);
    return false;
  }
  TKlTreeUpdateBracket bracket(this);
  // A waiting edit opens on the item the clicks hit, or nowhere.
  view_->StopEditTimer();
  if (TKlTreeItem* old = view_->FFocused) {
    old->SetFocusedState(false);
    old->RedrawItem(true);
    view_->FFocused = nullptr;
    if (autoExpand_ && Item) {
      if (autoCollapse_) {
        // Branches the new item does not lie in close behind the focus:
        // those of the old item up to the first that holds both.
        TKlTreeItem* common = CommonBranch(old, Item);
        for (TKlTreeItem* p = old; p && p != common; p = p->GetParent()) p->Collapse(false);
      }
      MarkUpdateNeeded();
    }
  }
  view_->FFocused = Item;
  view_->DoSetSelected(Item);
  if (Item) {
    Item->SetFocusedState(true);
    Item->RedrawItem(true);
    if (autoExpand_ && !Item->GetExpanded()) Item->Expand(false);
    // A focused last row that is cut off scrolls into view by one row.
    TKlList* rows = view_->FRows;
    if (!IsDestroying() && rows->Count() > 1 && rows->Last() == Item &&
        view_->GetRowsHeight() > view_->ClientHeight())
      SetVPosition(topIndex_ + 1);
  }
  if (changeDelay_ != 0 && Delayed) {
    changeTimer_->SetEnabled(false);
    pendingFocused_ = Item;
    changeTimer_->SetInterval(static_cast<unsigned>(changeDelay_));
    changeTimer_->SetEnabled(true);
  } else {
    DoItemFocused();
  }
  MarkUpdateNeeded();
  return true;
}

void TCustomKlTree::DoSetFocused(TKlTreeItem* Value, bool Forced) {
  DoSetFocusedEx(Value, Forced, false);
}

void TCustomKlTree::ChangeTimerFired(TObject*) {
  changeTimer_->SetEnabled(false);
  TKlTreeItem* pending = pendingFocused_;
  pendingFocused_ = nullptr;
  // Only the item still focused is reported; a later move reported itself.
  if (pending == view_->FFocused) DoItemFocused();
}

// ---------------------------------------------------------------------------
// Reading the selection

TKlTreeItem* TCustomKlTree::GetSelected() { return view_->FSelected; }

void TCustomKlTree::SetSelected(TKlTreeItem* Value) {
  if (!multiSelect_)
    SetItemFocused(Value);
  else
    view_->FSelected = Value;
}

int TCustomKlTree::GetSelectedCount() {
  if (multiSelect_) return selection_->Count();
  return view_->FFocused ? 1 : 0;
}

TKlTreeItem* TCustomKlTree::GetNextSelected(TKlTreeItem* Previous) {
  if (!multiSelect_) return Previous ? nullptr : view_->FFocused;
  if (!Previous) return selection_->Count() > 0 ? ItemAt(selection_, 0) : nullptr;
  const int i = selection_->IndexOf(Previous);
  return i >= 0 && i + 1 < selection_->Count() ? ItemAt(selection_, i + 1) : nullptr;
}

void TCustomKlTree::AllSelected(TKlList* List) {
  if (!List) return;
  if (multiSelect_) {
    List->Assign(selection_);
    return;
  }
  List->Clear();
  if (view_->FFocused) List->Add(view_->FFocused);
}

// ---------------------------------------------------------------------------
// Selection operations over all items

void TCustomKlTree::WalkItems(bool SkipHidden, bool SkipCollapsed,
                              const std::function<void(TKlTreeItem*)>& Step) {
  for (int i = 0; i < allItems_->Count();) {
    TKlTreeItem* item = ItemAt(allItems_, i);
    if (SkipHidden && item->Hidden()) {
      i = AfterBranch(item, i);
      continue;
    }
    Step(item);
    i = SkipCollapsed && !item->GetExpanded() ? AfterBranch(item, i) : i + 1;
  }
}

void TCustomKlTree::SelectAll() { SelectItems(filteredVisibility_, filteredVisibility_, false); }

void TCustomKlTree::SelectAllEx(bool IncludeHidden) {
  if (IncludeHidden)
    SelectItems(false, false, false);
  else
    SelectItems(filteredVisibility_, true, false);
}

void TCustomKlTree::InvertSelection() {
  SelectItems(filteredVisibility_, filteredVisibility_, true);
}

void TCustomKlTree::InvertSelectionEx(bool IncludeHidden) {
  if (IncludeHidden)
    SelectItems(false, false, true);
  else
    SelectItems(filteredVisibility_, true, true);
}

void TCustomKlTree::SelectItems(bool SkipHidden, bool SkipCollapsed, bool Invert) {
  if (!multiSelect_) return;
  TKlTreeUpdateBracket bracket(this);
  WalkItems(SkipHidden, SkipCollapsed, [&](TKlTreeItem* Item) {
    if (Invert)
      Item->SetSelected(!Item->GetSelected());
    else if (!Item->GetSelected())
      Item->SetSelected(true);
  });
}

void TCustomKlTree::DeselectAll() { DeselectAllEx(false); }

void TCustomKlTree::DeselectAllEx(bool IncludeHidden) {
  if (!multiSelect_) return;
  TKlTreeUpdateBracket bracket(this);
  if (IncludeHidden) {
    TKlList* items = Create<TKlList>();
    try {
      items->Assign(selection_);
      for (int i = 0; i < items->Count(); ++i) ItemAt(items, i)->SetSelected(false);
    } catch (...) {
      items->Free();
      throw;
    }
    items->Free();
    selection_->Clear();
    return;
  }
  // Items the filter hides keep their selection.
  for (int i = 0; i < selection_->Count();) {
    TKlTreeItem* item = ItemAt(selection_, i);
    const int count = selection_->Count();
    if (!(filteredVisibility_ && item->Hidden())) item->SetSelected(false);
    if (selection_->Count() == count) ++i;
  }
}

bool TCustomKlTree::MaySelect(TKlTreeItem* Item, bool IncludeDisabled) {
  return IncludeDisabled || ignoreEnabled_ || Item->Enabled();
}

void TCustomKlTree::SelectRange(TKlTreeItem* From, TKlTreeItem* To) {
  SelectRangeEx(From, To, true);
}

void TCustomKlTree::SelectRangeEx(TKlTreeItem* From, TKlTreeItem* To, bool IncludeDisabled) {
  if (!multiSelect_ || (From && From == To)) return;
  TKlTreeUpdateBracket bracket(this);
  const int a = From ? std::max(0, From->GetAbsIndex()) : 0;
  const int b = To ? std::max(0, To->GetAbsIndex()) : 0;
  const int step = a <= b ? 1 : -1;
  for (int i = a;; i += step) {
    if (i >= allItems_->Count()) break;
    TKlTreeItem* item = ItemAt(allItems_, i);
    if (MaySelect(item, IncludeDisabled)) item->SetSelected(true);
    if (i == b) break;
  }
}

void TCustomKlTree::SelectRange2(TKlTreeItem* From, TKlTreeItem* To, bool IncludeHidden) {
  SelectRange2Ex(From, To, IncludeHidden, true);
}

void TCustomKlTree::SelectRange2Ex(TKlTreeItem* From, TKlTreeItem* To, bool IncludeHidden,
                                   bool IncludeDisabled) {
  if (!multiSelect_ || (From && From == To)) return;
  if (IncludeHidden || !filteredVisibility_) {
    SelectRangeEx(From, To, IncludeDisabled);
    return;
  }
  TKlTreeUpdateBracket bracket(this);
  const int a = From ? std::max(0, From->GetAbsIndex()) : 0;
  const int b = To ? std::max(0, To->GetAbsIndex()) : 0;
  const int high = std::min(std::max(a, b), allItems_->Count());
  for (int i = std::min(a, b); i < high;) {
    TKlTreeItem* item = ItemAt(allItems_, i);
    if (item->Hidden()) {
      i = AfterBranch(item, i);
      continue;
    }
    if (MaySelect(item, IncludeDisabled)) item->SetSelected(true);
    i = item->GetExpanded() ? i + 1 : AfterBranch(item, i);
  }
}

// ---------------------------------------------------------------------------
// The filter fix-up

// Moves the selection anchor to Item so that no handler can refuse it:
// without MultiSelect the anchor is the focused item, moved forced.
void TCustomKlTree::SelectForced(TKlTreeItem* Item) {
  if (multiSelect_) {
    view_->FSelected = Item;
    return;
  }
  DoSetFocusedEx(Item, true, false);
  if (view_->FSelected != Item) view_->DoSetSelected(Item);
}

void TCustomKlTree::ApplyFilterVisibility() {
  if (!filteredVisibility_) return;
  if (view_->FTrackItem && view_->FTrackItem->Hidden()) view_->FTrackItem = nullptr;
  if (view_->FDropTarget && view_->FDropTarget->Hidden()) view_->FDropTarget = nullptr;
  auto firstShown = [&](int From, int Last, int Step) -> TKlTreeItem* {
    for (int i = From; Step < 0 ? i >= Last : i <= Last; i += Step)
      if (!ItemAt(allItems_, i)->Hidden()) return ItemAt(allItems_, i);
    return nullptr;
  };
  // Every step moves to the parent or ends, so a loop ends within the hidden
  // item's depth; the bound also holds when handlers move things meanwhile.
  if (TKlTreeItem* s = view_->FSelected; s && s->Hidden()) {
    for (int steps = Depth(s) + 1; steps > 0; --steps) {
      s = view_->FSelected;
      if (!s || !s->Hidden()) break;
      if (!s->GetParent()) {
        const int at = s->GetAbsIndex();
        TKlTreeItem* target = firstShown(at, 0, -1);
        if (!target) target = firstShown(at, allItems_->Count() - 1, 1);
        if (target) SelectForced(target);
        break;
      }
      SelectForced(s->GetParent());
      s->SetSelected(false);
    }
  }
  if (TKlTreeItem* f = view_->FFocused; f && f->Hidden()) {
    for (int steps = Depth(f) + 1; steps > 0; --steps) {
      f = view_->FFocused;
      if (!f || !f->Hidden()) break;
      if (!f->GetParent()) {
        // The first item of the list is never taken here.
        DoSetFocusedEx(firstShown(f->GetAbsIndex(), 1, -1), true, false);
        break;
      }
      DoSetFocusedEx(f->GetParent(), true, false);
    }
  }
}
