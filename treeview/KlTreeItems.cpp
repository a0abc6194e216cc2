#include "KlTreeItems.h"

void TKlTreeItems::AfterConstruction() {
  inherited::AfterConstruction();
  if (!itemClass_) itemClass_ = &TKlTreeItem::StaticClass();
  root_ = itemClass_->Create(owner_);
  root_->ownerItems_ = this;
  root_->parent_ = nullptr;
  root_->root_ = root_;
  // The root keeps its static data also in virtual mode.
  root_->NewStaticData();
  root_->state_ = 1u << isExpanded;
}

// Only while the tree is destroyed: its bracket stays open on the way out.
void TKlTreeItems::BeforeDestruction() {
  if (owner_) owner_->SetUpdating(true);
  if (root_) {
    root_->DisposeStaticData();
    if (TKlList* flat = owner_ ? owner_->AllItems() : nullptr) flat->Clear();
    for (int i = root_->GetChildrenCount() - 1; i >= 0; --i) FreeBranch(root_->GetChildren(i));
    FreeAndNil(root_);
  }
  inherited::BeforeDestruction();
}

// Descendants first, last child first, so that no item outlives its parent.
void TKlTreeItems::FreeBranch(TKlTreeItem* Item) {
  for (int i = Item->GetChildrenCount() - 1; i >= 0; --i) FreeBranch(Item->GetChildren(i));
  Item->Free();
}

TKlTreeItem* TKlTreeItems::CreateItem(IKlTreeHost* Tree) { return itemClass_->Create(Tree); }

TKlTreeItem* TKlTreeItems::AddItem(TKlTreeItem* Parent) {
  TKlTreeItem* parent = Parent ? Parent : root_;
  if (owner_) owner_->SetUpdating(true);
  try {
    TKlTreeItem* item = CreateItem(owner_);
    item->ownerItems_ = this;
    item->parent_ = parent;
    parent->AddLastChild(item);
    if (owner_) {
      if (parent->GetExpanded() && parent->GetFullyExpanded()) {
        owner_->MarkRowsStale();
        owner_->MarkRecountVisible();
      }
      owner_->MarkUpdateNeeded();
      owner_->MarkRepaintRows();
      owner_->SetUpdating(false);
    }
    return item;
  } catch (...) {
    if (owner_) owner_->SetUpdating(false);
    throw;
  }
}

TKlTreeItem* TKlTreeItems::InsertItem(int Index, TKlTreeItem* Parent) {
  TKlTreeItem* parent = Parent ? Parent : root_;
  if (Index < 0 || Index > parent->GetChildrenCount())
    throw EKlTreeError(LoadResString(&SKlTreeItemIndexError));
  if (owner_) owner_->SetUpdating(true);
  try {
    TKlTreeItem* item = CreateItem(owner_);
    item->ownerItems_ = this;
    item->parent_ = parent;
    parent->InsertChild(Index, item);
    if (owner_) {
      if (parent->GetFullyExpanded() && parent->GetExpanded()) {
        owner_->MarkRowsStale();
        owner_->MarkRepaintAll();
        owner_->MarkRecountVisible();
      }
      owner_->MarkUpdateNeeded();
      owner_->MarkRepaintRows();
      owner_->SetUpdating(false);
    }
    return item;
  } catch (...) {
    if (owner_) owner_->SetUpdating(false);
    throw;
  }
}

int TKlTreeItems::GetCount() {
  TKlList* flat = owner_ ? owner_->AllItems() : nullptr;
  return flat ? flat->Count() : 0;
}

TKlTreeItem* TKlTreeItems::GetItem(int Index) {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return static_cast<TKlTreeItem*>(owner_->AllItems()->FastGet(Index));
}

int TKlTreeItems::GetAbsIndex(TKlTreeItem* Item) {
  if (!Item || !owner_ || !owner_->AllItems()) return -1;
  return owner_->AllItems()->IndexOf(Item);
}
