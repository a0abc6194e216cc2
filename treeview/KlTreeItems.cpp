#include "KlTreeItems.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "Filer.h"
#include "KlStack.h"
#include "KlStrUtils.h"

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

// The bracket stays open: the tree is on its way out and lays out nothing.
void TKlTreeItems::BeforeDestruction() {
  if (owner_) owner_->SetUpdating(true);
  if (root_) {
    root_->DisposeStaticData();
    std::exception_ptr failure;
    try {
      root_->Clear();
    } catch (...) {
      failure = std::current_exception();
    }
    FreeAndNil(root_);
    if (failure) std::rethrow_exception(failure);
  }
  inherited::BeforeDestruction();
}

TKlTreeItem* TKlTreeItems::CreateItem(IKlTreeHost* Tree) { return itemClass_->Create(Tree); }

TKlTreeItem* TKlTreeItems::AddItem(TKlTreeItem* Parent) {
  return PlaceNewItem(Parent ? Parent : root_, -1);
}

TKlTreeItem* TKlTreeItems::InsertItem(int Index, TKlTreeItem* Parent) {
  TKlTreeItem* parent = Parent ? Parent : root_;
  if (Index < 0 || Index > parent->GetChildrenCount())
    throw EKlTreeError(LoadResString(&SKlTreeItemIndexError));
  return PlaceNewItem(parent, Index);
}

TKlTreeItem* TKlTreeItems::PlaceNewItem(TKlTreeItem* Parent, int Index) {
  // The bracket's end lays the tree out, and a resize handler may free the
  // tree with its items: the caller then gets none.
  TKlTreeItem* item = nullptr;
  TLiveToken alive;
  {
    TKlTreeUpdateBracket bracket(owner_);
    item = CreateItem(owner_);
    alive = TLiveToken(item);
    item->ownerItems_ = this;
    item->parent_ = Parent;
    if (Index < 0)
      Parent->AddLastChild(item);
    else
      Parent->InsertChild(Index, item);
    if (owner_) {
      if (Parent->GetExpanded() && Parent->GetFullyExpanded()) {
        owner_->MarkRowsStale();
        // A row in between moves the rows below it.
        if (Index >= 0) owner_->MarkRepaintAll();
        owner_->MarkRecountVisible();
      }
      owner_->MarkUpdateNeeded();
      owner_->MarkRepaintRows();
    }
  }
  return alive ? item : nullptr;
}

// ---------------------------------------------------------------- the add family

namespace {
TKlTreeItem* Named(TKlTreeItem* Item, const WideString& Text) {
  if (Item) Item->SetText(Text);
  return Item;
}
TKlTreeItem* WithData(TKlTreeItem* Item, void* Data) {
  if (Item) Item->SetData(Data);
  return Item;
}
TKlTreeItem* ParentOf(TKlTreeItem* Item) { return Item ? Item->GetParent() : nullptr; }
}  // namespace

TKlTreeItem* TKlTreeItems::Add(TKlTreeItem* Item, const WideString& Text) {
  return Named(AddItem(ParentOf(Item)), Text);
}

TKlTreeItem* TKlTreeItems::AddChild(TKlTreeItem* Parent, const WideString& Text) {
  return Named(AddItem(Parent), Text);
}

TKlTreeItem* TKlTreeItems::AddChildFirst(TKlTreeItem* Parent, const WideString& Text) {
  return Named(InsertItem(0, Parent), Text);
}

TKlTreeItem* TKlTreeItems::AddChildObject(TKlTreeItem* Parent, const WideString& Text, void* Data) {
  return WithData(AddChild(Parent, Text), Data);
}

TKlTreeItem* TKlTreeItems::AddChildObjectFirst(TKlTreeItem* Parent, const WideString& Text,
                                               void* Data) {
  return WithData(AddChildFirst(Parent, Text), Data);
}

TKlTreeItem* TKlTreeItems::AddFirst(TKlTreeItem* Item, const WideString& Text) {
  return Named(InsertItem(0, ParentOf(Item)), Text);
}

TKlTreeItem* TKlTreeItems::AddObject(TKlTreeItem* Item, const WideString& Text, void* Data) {
  return WithData(Add(Item, Text), Data);
}

TKlTreeItem* TKlTreeItems::AddObjectFirst(TKlTreeItem* Item, const WideString& Text, void* Data) {
  return WithData(AddFirst(Item, Text), Data);
}

TKlTreeItem* TKlTreeItems::Insert(TKlTreeItem* Item, const WideString& Text) {
  return Named(InsertItem(Item ? Item->GetIndex() : 0, ParentOf(Item)), Text);
}

TKlTreeItem* TKlTreeItems::InsertObject(TKlTreeItem* Item, const WideString& Text, void* Data) {
  return WithData(Insert(Item, Text), Data);
}

TKlTreeItem* TKlTreeItems::InsertAfter(TKlTreeItem* Item, const WideString& Text) {
  return Named(InsertItem(Item ? Item->GetIndex() + 1 : 0, ParentOf(Item)), Text);
}

TKlTreeItem* TKlTreeItems::InsertAfterObject(TKlTreeItem* Item, const WideString& Text,
                                             void* Data) {
  return WithData(InsertAfter(Item, Text), Data);
}

// ---------------------------------------------------------------- deleting

void TKlTreeItems::DeleteItem(TKlTreeItem* Item) { RemoveItem(Item); }

void TKlTreeItems::RemoveItem(TKlTreeItem* Item) {
  if (!Item || Item == root_ || Item->IsRoot()) return;
  TKlTreeItem* parent = Item->RealParent();
  if (!parent) return;
  TKlTreeUpdateBracket bracket(owner_);
  // The layout marks are set also when a deletion handler raised: the
  // branch is gone in any case.
  auto markLayout = [&] {
    if (owner_ && parent->GetFullyExpanded() && parent->GetExpanded()) {
      owner_->MarkRowsStale();
      owner_->MarkRepaintAll();
      owner_->MarkRecountVisible();
      owner_->MarkUpdateNeeded();
    }
  };
  try {
    parent->DeleteChild(Item);
  } catch (...) {
    markLayout();
    throw;
  }
  markLayout();
}

void TKlTreeItems::BeginUpdate() {
  if (owner_) owner_->SetUpdating(true);
}

void TKlTreeItems::EndUpdate() {
  if (owner_) owner_->SetUpdating(false);
}

// ---------------------------------------------------------------- positions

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

// Both shown-item lookups walk the list of all items and jump over the
// block of a collapsed or filtered item with one search for its last
// descendant.
TKlTreeItem* TKlTreeItems::GetVisItem(int Index) {
  if (Index < 0 || !owner_ || Index >= owner_->VisibleCount()) return nullptr;
  TKlList* flat = owner_->AllItems();
  const bool filtered = owner_->FilteredVisibility();
  int n = 0;
  for (int j = 0; j < flat->Count(); ++j) {
    auto* e = static_cast<TKlTreeItem*>(flat->FastGet(j));
    if (!(filtered && e->Hidden())) {
      if (n == Index) return e;
      ++n;
      if (e->GetExpanded()) continue;
    }
    TKlTreeItem* last = e->GetLastSubItem();
    if (last != e) j = flat->IndexOfFrom(j, last);
  }
  return nullptr;
}

int TKlTreeItems::GetVisIndex(TKlTreeItem* Item) {
  if (!Item || !owner_ || !owner_->AllItems()) return -1;
  TKlList* flat = owner_->AllItems();
  const bool filtered = owner_->FilteredVisibility();
  int n = 0;
  for (int j = 0; j < flat->Count(); ++j) {
    auto* e = static_cast<TKlTreeItem*>(flat->FastGet(j));
    if (!(filtered && e->Hidden())) {
      if (e == Item) return n;
      ++n;
      if (e->GetExpanded()) continue;
    } else if (e == Item) {
      return -1;
    }
    TKlTreeItem* last = e->GetLastSubItem();
    if (last != e) j = flat->IndexOfFrom(j, last);
  }
  return -1;
}

// ---------------------------------------------------------------- walks

struct TKlTreeItems::TWalk {
  int Counter;
  bool Continue = true;
  bool VisibleOnly;
  bool CheckCollapsed;
  bool Filtered;
  TKlIterateProc Proc;
  void* Data;
  IKlTreeHost* Tree;
  TKlTreeItem* Root;
  TKlTreeItem* StartFrom;
  // StartFrom and its ancestors up to the top-level one, that one on top.
  TKlStack* Path = nullptr;

  bool FilteredOut(TKlTreeItem* X) const { return VisibleOnly && Filtered && X->Hidden(); }
  bool WalksChildren(TKlTreeItem* X) const {
    return !VisibleOnly || CheckCollapsed || X->GetExpanded();
  }
  // The path item below X, or nil when no path is pending.
  TKlTreeItem* PopPath() {
    if (!Path) return nullptr;
    auto* next = static_cast<TKlTreeItem*>(Path->Pop());
    if (Path->Count() == 0) FreeAndNil(Path);
    return next;
  }
  // A start item that the walk cannot reach (hidden by the filter, or in a
  // branch that is not walked): the walk goes on with the items after it.
  void DropPath() { FreeAndNil(Path); }
};

// Both walks keep the items whose children they are in on a list of levels
// instead of one native call per level: a branch of any depth fits.
void TKlTreeItems::WalkForward(TWalk& W) {
  struct TLevel {
    TKlTreeItem* item;
    int next;
  };
  std::vector<TLevel> levels;
  // X's own step, then its children from the path's index on, if walked.
  auto enter = [&](TKlTreeItem* X) {
    ++W.Counter;
    int start = 0;
    if (TKlTreeItem* next = W.PopPath()) {
      start = X->IndexOf(next);
      if (start < 0) return;
    } else if (W.Counter >= 0 && !W.FilteredOut(X)) {
      W.Proc(X, W.Counter, W.Continue, W.Data, W.Tree);
      if (!W.Continue) return;
    }
    if (!X->GetChildrenCount()) return;
    if (!W.WalksChildren(X)) {
      W.DropPath();
      return;
    }
    levels.push_back({X, start});
  };
  enter(W.Root);
  while (W.Continue && !levels.empty()) {
    TLevel& top = levels.back();
    if (top.next >= top.item->GetChildrenCount()) {
      levels.pop_back();
      continue;
    }
    TKlTreeItem* child = top.item->GetChildren(top.next++);
    if (W.FilteredOut(child))
      W.DropPath();
    else
      enter(child);
  }
}

void TKlTreeItems::WalkBack(TWalk& W) {
  struct TLevel {
    TKlTreeItem* item;
    int next;  // counts down
  };
  std::vector<TLevel> levels;
  // X's own step, after its children.
  auto leave = [&](TKlTreeItem* X) {
    --W.Counter;
    if (W.Counter >= 0 && X != W.Root && !W.FilteredOut(X))
      W.Proc(X, W.Counter, W.Continue, W.Data, W.Tree);
  };
  auto enter = [&](TKlTreeItem* X) {
    int start = X->GetChildrenCount() - 1;
    if (TKlTreeItem* next = W.PopPath()) {
      start = X->IndexOf(next);
      if (start < 0) return;
    }
    if (X != W.StartFrom && X->GetChildrenCount()) {
      if (W.WalksChildren(X)) {
        levels.push_back({X, start});
        return;
      }
      W.DropPath();
    }
    leave(X);
  };
  enter(W.Root);
  while (W.Continue && !levels.empty()) {
    TLevel& top = levels.back();
    if (top.next < 0 || top.next >= top.item->GetChildrenCount()) {
      TKlTreeItem* done = top.item;
      levels.pop_back();
      leave(done);
      continue;
    }
    TKlTreeItem* child = top.item->GetChildren(top.next--);
    if (W.FilteredOut(child))
      W.DropPath();
    else
      enter(child);
  }
}

void TKlTreeItems::RunWalk(bool Forward, bool VisibleOnly, bool CheckCollapsed,
                           TKlIterateProc IterateProc, void* IterateData, TKlTreeItem* StartFrom) {
  if (!IterateProc) return;
  TWalk w;
  w.VisibleOnly = VisibleOnly;
  w.CheckCollapsed = CheckCollapsed;
  w.Filtered = owner_ && owner_->FilteredVisibility();
  w.Proc = IterateProc;
  w.Data = IterateData;
  w.Tree = owner_;
  w.Root = root_;
  w.StartFrom = StartFrom;
  if (Forward)
    w.Counter = -2;
  else if (!VisibleOnly)
    w.Counter = GetCount();
  else if (!CheckCollapsed)
    w.Counter = owner_ ? owner_->VisibleCount() : 0;
  else
    w.Counter = CountUnfiltered();
  if (StartFrom && StartFrom != root_) {
    w.Path = Create<TKlStack>();
    for (TKlTreeItem* p = StartFrom; p && p != root_; p = p->RealParent()) w.Path->Push(p);
  }
  try {
    if (Forward)
      WalkForward(w);
    else
      WalkBack(w);
  } catch (...) {
    FreeObj(w.Path);
    throw;
  }
  FreeObj(w.Path);
}

// The items a walk enters that skips only the branches hidden by the filter:
// a backward walk through collapsed branches counts down from it, so that
// its first item gets 0 and every item is reported.
int TKlTreeItems::CountUnfiltered() {
  if (!owner_ || !owner_->FilteredVisibility()) return GetCount();
  TKlList* flat = owner_->AllItems();
  int count = 0;
  for (int j = 0; j < flat->Count(); ++j) {
    auto* e = static_cast<TKlTreeItem*>(flat->FastGet(j));
    if (!e->Hidden()) {
      ++count;
      continue;
    }
    TKlTreeItem* last = e->GetLastSubItem();
    if (last != e) j = flat->IndexOfFrom(j, last);
  }
  return count;
}

void TKlTreeItems::Iterate(bool VisibleOnly, bool CheckCollapsed, TKlIterateProc IterateProc,
                           void* IterateData) {
  RunWalk(true, VisibleOnly, CheckCollapsed, IterateProc, IterateData, nullptr);
}

void TKlTreeItems::IterateFrom(bool VisibleOnly, bool CheckCollapsed, TKlIterateProc IterateProc,
                               void* IterateData, TKlTreeItem* StartFrom) {
  RunWalk(true, VisibleOnly, CheckCollapsed, IterateProc, IterateData, StartFrom);
}

void TKlTreeItems::IterateBack(bool VisibleOnly, bool CheckCollapsed, TKlIterateProc IterateProc,
                               void* IterateData) {
  RunWalk(false, VisibleOnly, CheckCollapsed, IterateProc, IterateData, nullptr);
}

void TKlTreeItems::IterateBackFrom(bool VisibleOnly, bool CheckCollapsed,
                                   TKlIterateProc IterateProc, void* IterateData,
                                   TKlTreeItem* StartFrom) {
  RunWalk(false, VisibleOnly, CheckCollapsed, IterateProc, IterateData, StartFrom);
}

// ---------------------------------------------------------------- searching

namespace {

struct TSearch {
  TKlTreeItem* Start;
  bool IncludeStart;
  bool SubItemsOnly;
  // The item's own test.
  TKlLookupCompareProc Compare;
  void* Details;
  TKlTreeItem* Result = nullptr;
  int StartLevel = 0;
};

// The walk runs in display order from Start: the items below it come first,
// each deeper than Start, and the first item that is not stands after its
// branch. So a level tells whether an item is under Start without a walk
// up to it.
void SearchStep(TKlTreeItem* Item, int, bool& ContinueIterate, void* IterateData, IKlTreeHost*) {
  auto* s = static_cast<TSearch*>(IterateData);
  if (Item == s->Start && !s->IncludeStart) return;
  if (s->SubItemsOnly && Item != s->Start && !(s->Start && Item->GetLevel() > s->StartLevel)) {
    ContinueIterate = false;
    return;
  }
  if (s->Compare(Item, s->Details)) {
    s->Result = Item;
    ContinueIterate = false;
  }
}

struct TFindDetails {
  const WideString* Text;
  void* Data;
  int SectionIndex;
  bool UseData;
  bool NoCase;
};

bool FindCompare(TKlTreeItem* Item, void* Details) {
  auto* d = static_cast<TFindDetails*>(Details);
  if (d->UseData) return Item->Data() == d->Data;
  const WideString text = Item->GetCellText(d->SectionIndex);
  return text == *d->Text || (d->NoCase && kl::WideSameText(text, *d->Text));
}

}  // namespace

TKlTreeItem* TKlTreeItems::FindItem(TKlTreeItem* StartItem, const WideString& Text, void* Data,
                                    int SectionIndex, bool UseData, bool IncludeStart,
                                    bool SubItemsOnly, bool VisibleOnly, bool NoCase) {
  TFindDetails details{&Text, Data, SectionIndex, UseData, NoCase};
  // A search of every item from the first meets them in display order, the
  // order of the list of all items: it runs down that list without the walk.
  if (!StartItem && !VisibleOnly && !SubItemsOnly && owner_ && !owner_->FilteredVisibility()) {
    TKlList* all = owner_->AllItems();
    for (int j = 0; j < all->Count(); ++j) {
      auto* item = static_cast<TKlTreeItem*>(all->FastGet(j));
      if (FindCompare(item, &details)) return item;
    }
    return nullptr;
  }
  return FindItemEx(StartItem, IncludeStart, SubItemsOnly, VisibleOnly, !VisibleOnly, &details,
                    &FindCompare);
}

TKlTreeItem* TKlTreeItems::FindItemEx(TKlTreeItem* StartItem, bool IncludeStart, bool SubItemsOnly,
                                      bool VisibleOnly, bool CheckCollapsed, void* SearchDetails,
                                      TKlLookupCompareProc CompareProc) {
  if (!CompareProc) return nullptr;
  TSearch search{StartItem, IncludeStart, SubItemsOnly, CompareProc, SearchDetails};
  if (StartItem) search.StartLevel = StartItem->GetLevel();
  IterateFrom(VisibleOnly, CheckCollapsed, &SearchStep, &search, StartItem);
  return search.Result;
}

// ---------------------------------------------------------------- copying

void TKlTreeItems::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TKlTreeItems*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  if (source == this) return;
  TKlTreeUpdateBracket bracket(owner_);
  // What was copied before a failure is laid out like a whole copy.
  auto marks = [&] {
    if (!owner_) return;
    owner_->MarkContentWidth();
    owner_->MarkUpdateNeeded();
    owner_->MarkRecountVisible();
    owner_->MarkRowsStale();
    owner_->MarkRepaintAll();
  };
  try {
    root_->Assign(source->root_);
  } catch (...) {
    marks();
    throw;
  }
  marks();
}

// ---------------------------------------------------------------- stored data

void TKlTreeItems::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineBinaryProperty("Data", TStreamProc(this, &TKlTreeItems::ReadData),
                              TStreamProc(this, &TKlTreeItems::WriteData), GetCount() > 0);
}

// No focused state is written. Only the mark is taken off meanwhile: moving
// the focus would ask OnChanging, fire OnItemFocused and, under MultiSelect,
// toggle the item's selection when it comes back.
void TKlTreeItems::WriteData(TStream* Stream) {
  TKlTreeItem* focused = owner_ ? owner_->GetItemFocused() : nullptr;
  if (focused) focused->SetFocusedState(false);
  try {
    root_->WriteData(Stream);
  } catch (...) {
    if (focused) focused->SetFocusedState(true);
    throw;
  }
  if (focused) focused->SetFocusedState(true);
}

void TKlTreeItems::RecountFlags() {
  if (!owner_) return;
  int hidden = 0;
  int multiline = 0;
  const bool adjust = owner_->AdjustMultilineHeight();
  for (int i = 0; i < GetCount(); ++i) {
    TKlTreeItem* item = GetItem(i);
    if (item->Hidden()) ++hidden;
    if (item->Multiline() && adjust) ++multiline;
    if (item->IsHTML()) ++multiline;
  }
  owner_->SetHiddenCount(hidden);
  owner_->SetMultilineCount(multiline);
}

void TKlTreeItems::ReadData(TStream* Stream) {
  TKlTreeUpdateBracket bracket(owner_);
  root_->Clear();
  // What was read before damage stays, and is laid out like a whole read.
  auto finish = [&] {
    RecountFlags();
    if (!owner_) return;
    owner_->MarkContentWidth();
    owner_->MarkRecountVisible();
    owner_->MarkRowsStale();
    owner_->MarkRepaintAll();
    owner_->MarkUpdateNeeded();
  };
  try {
    root_->ReadData(Stream);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// While the deletions in progress form one chain of parents ending at
// Parent, each of them is an ancestor of Child: none is Child or under it.
bool TKlTreeItems::DeletionBusyIn(TKlTreeItem* Parent, TKlTreeItem* Child) const {
  if (deleting_.empty()) return false;
  if (deletingChain_ == deleting_.size() && deleting_.back() == Parent) return false;
  for (TKlTreeItem* busy : deleting_)
    if (busy->IsUnder(Child)) return true;
  return false;
}

void TKlTreeItems::DeletionStarts(TKlTreeItem* Parent, TKlTreeItem* Child) {
  const bool chained =
      deletingChain_ == deleting_.size() && (deleting_.empty() || deleting_.back() == Parent);
  deleting_.push_back(Child);
  if (chained) deletingChain_ = deleting_.size();
}

void TKlTreeItems::DeletionEnds(TKlTreeItem* Child) {
  if (!deleting_.empty() && deleting_.back() == Child) {
    deleting_.pop_back();
  } else {
    auto at = std::find(deleting_.begin(), deleting_.end(), Child);
    if (at == deleting_.end()) return;
    deletingChain_ = std::min(deletingChain_, static_cast<size_t>(at - deleting_.begin()));
    deleting_.erase(at);
  }
  deletingChain_ = std::min(deletingChain_, deleting_.size());
}

KL_CLASS_IMPL(TKlTreeItems)
