/*
 * Keeps a tree of command items and tells the views about its changes. A change to the child list
 * or to an item's links goes out through Notify to the item's own observers, while a change to how
 * an item looks goes through Change to the observers of its parent, in whose view it appears.
 * DeliverNotice also relays notices upward out of inline groups and across submenu links. Commands
 * arrive as a direct Click, a queued one, or a key that IsShortCut resolves. Handlers and
 * observers may free items, so a TLiveToken is tested before members are touched again.
 */
#include "BarItems.h"

#include <algorithm>

#include "ActnList.h"
#include "BarCommon.h"
#include "BarConsts.h"
#include "BarImageList.h"
#include "BarItemActionLink.h"
#include "BarItemViewer.h"
#include "BarPopupWindow.h"
#include "Controls.h"

namespace {

// Option changes that alter how an item is sized or drawn; the hint options
// alone do not.
constexpr TBarItemOptions kBarVisualOptions{kboDefault,    kboDropdownArrow, kboImageAboveCaption,
                                            kboNoRotation, kboSameWidth,     kboToolbarStyle,
                                            kboToolbarSize};

// kboToolbarSize counts only together with kboToolbarStyle. This runs on an item's own options and
// again on the combined set, so masking out an inherited style drops the inherited size with it.
TBarItemOptions NormalizedOptions(TBarItemOptions Value) {
  if (!Value.Contains(kboToolbarStyle)) Value -= kboToolbarSize;
  return Value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

TBarCustomItem::TBarCustomItem(TComponent* AOwner) : TComponent(AOwner) { AddLiveBarObject(); }

TBarCustomItem::~TBarCustomItem() = default;

const TPropTable& TBarCustomItem::PublishedProperties() {
  // The base publishes nothing beyond the component's own; each kind lists
  // what it shows to the form.
  static const TPropTable table{PropTableOf(&TComponent::StaticClass()), nullptr, 0};
  return table;
}

// The order matters. Children leave through Delete, which still notifies this item's observers,
// and the inherited call makes linking items drop their link, which edits linkParents_. Both lists
// must therefore outlive those steps.
void TBarCustomItem::Unlink() {
  Destroying();
  // A click still waiting in the queue must not reach a dead item.
  VoidQueuedObject(this);
  // Children last to first; each leaves this item as it goes. One that is
  // being freed already (it started this) stays and is only forgotten.
  for (int i = Count() - 1; i >= 0; --i) {
    // Freeing one child can take others along. With five children, if freeing index 4 also removes
    // 3 and 2, the count is 2 and the loop skips on to index 1.
    if (i >= Count()) continue;
    items_[static_cast<std::size_t>(i)]->Free();
  }
  // What remains is already being freed. Clearing parent_ keeps its own Unlink from calling Remove
  // on this item after it is gone.
  for (TBarCustomItem* child : items_) child->parent_ = nullptr;
  // Goes through the parent's Delete, so the parent's observers get ntRemoving while this item is
  // still in the list.
  if (parent_) parent_->Remove(this);
  items_.clear();
  items_.shrink_to_fit();
  FreeAndNil(actionLink_);
  FreeAndNil(imagesLink_);
  FreeAndNil(subMenuImagesLink_);
  // The free notifications go out here (link parents, link target, lists).
  inherited::Unlink();
  observers_.reset();
  if (linkParents_) FreeAndNil(linkParents_);
  RemoveLiveBarObject();
}

// ---------------------------------------------------------------------------
// The tree

void TBarCustomItem::RaiseIndexError() const {
  throw EBarItemError(LoadResString(&SBarItemIndexOutOfRange));
}

TBarCustomItem* TBarCustomItem::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseIndexError();
  return items_[static_cast<std::size_t>(Index)];
}

// The item counts as its own ancestor here, so Insert also refuses to put an item into itself. The
// walk ends because Insert never lets a cycle form.
bool TBarCustomItem::IsSelfOrAncestor(const TBarCustomItem* Item) const {
  for (const TBarCustomItem* p = this; p; p = p->parent_)
    if (p == Item) return true;
  return false;
}

void TBarCustomItem::Insert(int Index, TBarCustomItem* Item) {
  // An item placed inside itself would make the tree a cycle that no walk
  // over it (shortcuts, options, destruction) ever leaves.
  if (Item->parent_ || IsSelfOrAncestor(Item))
    throw EBarItemError(LoadResString(&SBarItemAlreadyInserted));
  // Index may equal Count(), which appends: with three children, 0 to 3 are valid.
  if (Index < 0 || Index > Count()) RaiseIndexError();
  // The child is in the list and knows its parent before anyone is told, so observers find it in
  // place and RecalcOptions can read the parent's options.
  items_.insert(items_.begin() + Index, Item);
  Item->parent_ = this;
  // Recalculating the options may send a resize notice of its own; the batch brackets it together
  // with ntAdded. On an exception the end is still sent, so starts and ends stay paired, and the
  // item stays inserted.
  Notify(ntBatchStart, -1, nullptr);
  try {
    Notify(ntAdded, Index, Item);
    Item->RecalcOptions();
  } catch (...) {
    Notify(ntBatchEnd, -1, nullptr);
    throw;
  }
  Notify(ntBatchEnd, -1, nullptr);
}

// Only detaches the child and does not free it. An index out of range raises through Items.
void TBarCustomItem::Delete(int Index) {
  TBarCustomItem* child = Items(Index);
  // The listeners see the child still in place.
  Notify(ntRemoving, Index, child);
  // They may have moved it meanwhile.
  auto it = std::find(items_.begin(), items_.end(), child);
  // A listener has already taken the child out, so there is nothing left to undo here.
  if (it == items_.end()) return;
  child->parent_ = nullptr;
  items_.erase(it);
}

int TBarCustomItem::IndexOf(const TBarCustomItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// An item that is not a child is ignored, unlike a bad index given to Delete.
void TBarCustomItem::Remove(TBarCustomItem* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
}

// NewIndex is the item's final position, counted after its removal. Move(0, 2) on A B C D first
// leaves B C D, then gives B C A D.
void TBarCustomItem::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count()) RaiseIndexError();
  TBarCustomItem* item = items_[static_cast<std::size_t>(CurIndex)];
  // Insert sends a batch pair of its own inside this one, so observers must cope with nested
  // batches.
  Notify(ntBatchStart, -1, nullptr);
  try {
    Delete(CurIndex);
    Insert(NewIndex, item);
  } catch (...) {
    Notify(ntBatchEnd, -1, nullptr);
    throw;
  }
  Notify(ntBatchEnd, -1, nullptr);
}

// ---------------------------------------------------------------------------
// Notices

void TBarCustomItem::AttachObserver(const TBarItemNotifyEvent& Handler) {
  if (!observers_) observers_ = std::make_unique<std::vector<TObserverRecord>>();
  // A handler attached twice has one record with a count of 2. It is called once per notice and
  // must be detached twice before it goes.
  for (TObserverRecord& r : *observers_)
    if (r.Handler == Handler) {
      ++r.Count;
      return;
    }
  observers_->push_back({Handler, 1});
}

void TBarCustomItem::DetachObserver(const TBarItemNotifyEvent& Handler) {
  if (!observers_) return;
  auto it = std::find_if(observers_->begin(), observers_->end(),
                         [&](const TObserverRecord& r) { return r.Handler == Handler; });
  if (it == observers_->end()) return;
  if (--it->Count > 0) return;
  observers_->erase(it);
  // A null observers_ means nobody listens. This can happen in the middle of a delivery, which is
  // why DeliverNotice tests the pointer on each turn.
  if (observers_->empty()) observers_.reset();
}

void TBarCustomItem::Notify(TItemNotice Kind, int Index, TBarCustomItem* Item) {
  DeliverNotice(this, 0, Kind, Index, Item);
}

void TBarCustomItem::DeliverNotice(TBarCustomItem* Ancestor, int Depth, TItemNotice Kind, int Index,
                                   TBarCustomItem* Item) {
  // The relays upward run first, then this item's own observers. Depth grows by one with each
  // relay, and the limit ends a delivery that links would otherwise send round in a circle.
  TLiveToken alive(this);
  // An inline group is shown in its parent's view: the parent hears of it.
  if (itemTraits_.Contains(itInlineGroup) && parent_ && Depth <= kBarMaxRelayDepth) {
    parent_->DeliverNotice(Ancestor, Depth + 1, Kind, Index, Item);
    if (!alive) return;
  }
  // So is this item's tree inside an inline group that links to it.
  for (int i = 0; linkParents_ && i < linkParents_->Count(); ++i) {
    auto* link = static_cast<TBarCustomItem*>(linkParents_->Items(i));
    // When this item is an inline group, the relay above has already gone up through parent_;
    // following the same item as a link would deliver the notice twice.
    if (link == parent_) continue;
    if (link->itemTraits_.Contains(itInlineGroup) && link->parent_ && Depth <= kBarMaxRelayDepth) {
      // The receiving tree contains the link, not its target, so a notice that starts here is
      // reported as coming from the link. One that started deeper keeps its ancestor.
      link->parent_->DeliverNotice(Ancestor == this ? link : Ancestor, Depth + 1, Kind, Index,
                                   Item);
      if (!alive) return;
    }
  }
  // A handler may detach itself or others: the walk moves on only when the
  // record it just called is still in its place, else it calls the record
  // that took that place.
  std::size_t i = 0;
  while (observers_ && i < observers_->size()) {
    TBarItemNotifyEvent handler = (*observers_)[i].Handler;
    // The second argument is true when the notice was relayed from another item.
    handler(Ancestor, Ancestor != this, Kind, Index, Item);
    if (!alive) return;
    // With handlers A, B, C, if A detaches itself then B moves into slot 0; the records differ, i
    // stays 0, and B is called next.
    if (observers_ && i < observers_->size() && (*observers_)[i].Handler == handler) ++i;
  }
}

void TBarCustomItem::Change(bool NeedResize) {
  // The parent's observers are told because the item is drawn in the parent's view. An item
  // without a parent has nobody to tell.
  if (parent_) parent_->Notify(NeedResize ? ntRepaintResize : ntRepaint, -1, this);
}

// ---------------------------------------------------------------------------
// Virtual operations

TBarPopupWindow* TBarCustomItem::CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer,
                                             bool PositionAsSubmenu, bool SelectFirstItem,
                                             bool Customizing, const TPoint& PopupPoint,
                                             int Alignment) {
  return CreateItemPopup(this, ParentView, ParentViewer, PositionAsSubmenu, SelectFirstItem,
                         Customizing, PopupPoint, Alignment);
}

void TBarCustomItem::DoPopup(TBarCustomItem* Sender, bool FromLink) {
  TLiveToken alive(this);
  if (OnPopup) OnPopup(Sender, FromLink);
  if (!alive) return;
  // Opening a submenu also clicks its item, so OnClick can prepare the children before they are
  // shown. Combo-like items get OnPopup only.
  if (!itemTraits_.Contains(itComboLike)) Click();
}

void TBarCustomItem::EnabledChanged() { Change(false); }

TBarView* TBarCustomItem::GetOverflowSourceView() { return nullptr; }

TBarItemViewerClass TBarCustomItem::GetItemViewerClass(TBarView* View) {
  (void)View;
  return &TBarItemViewer::StaticClass();
}

TBarPopupWindowClass TBarCustomItem::GetPopupWindowClass() {
  return &TBarPopupWindow::StaticClass();
}

bool TBarCustomItem::ViewerNeedsRebuild(TBarItemViewer* Viewer) {
  (void)Viewer;
  return false;
}

void TBarCustomItem::Click() {
  if (!enabled_) return;
  TLiveToken alive(this);
  // The check flips before the handler runs, so OnClick sees the new state. Observers of that
  // change may free the item.
  if (autoCheck_) {
    SetChecked(!checked_);
    if (!alive) return;
  }
  TBasicAction* action = Action();
  // An OnClick of the item's own wins over the action. If it is merely the handler copied from the
  // action by ActionChange, the link runs instead, so the action executes as a whole. At design
  // time the link is not executed.
  if (OnClick && action && OnClick != action->OnExecute()) {
    OnClick(this);
  } else if (!ComponentState().Contains(csDesigning) && actionLink_) {
    actionLink_->Execute(this);
  } else if (OnClick) {
    OnClick(this);
  }
}

void TBarCustomItem::InitiateAction() {
  if (actionLink_) actionLink_->Update();
}

void TBarCustomItem::ExecuteQueued(WPARAM Kind) {
  (void)Kind;
  // Click tests enabled_ now, on delivery, so an item disabled after PostItemClick does nothing.
  Click();
}

void PostItemClick(TBarCustomItem* Item) { QueueObject(Item, 0); }

// ---------------------------------------------------------------------------
// Property writers

void TBarCustomItem::SetCaption(const AnsiString& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  Change(true);
}

void TBarCustomItem::SetChecked(bool Value) {
  if (checked_ == Value) return;
  checked_ = Value;
  TLiveToken alive(this);
  Change(false);
  // Siblings are unchecked after this item's own notice, so observers can briefly see two checked
  // items in a group. Unchecking does not come back here, since Value is then false.
  if (alive && Value) UncheckGroupSiblings();
}

void TBarCustomItem::UncheckGroupSiblings() {
  // Group 0 means no group, and an item without a parent has no siblings.
  if (groupIndex_ == 0 || !parent_) return;
  TBarCustomItem* parent = parent_;
  TLiveToken parentAlive(parent);
  for (int i = 0; parentAlive && i < parent->Count(); ++i) {
    TBarCustomItem* sibling = parent->items_[static_cast<std::size_t>(i)];
    if (sibling != this && sibling->groupIndex_ == groupIndex_) sibling->SetChecked(false);
  }
}

void TBarCustomItem::SetDisplayMode(TBarItemDisplayMode Value) {
  if (displayMode_ == Value) return;
  displayMode_ = Value;
  Change(true);
}

void TBarCustomItem::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  EnabledChanged();
}

void TBarCustomItem::SetGroupIndex(int Value) {
  if (groupIndex_ == Value) return;
  groupIndex_ = Value;
  // A checked item that joins a group wins: the members already checked there are unchecked.
  if (checked_) UncheckGroupSiblings();
}

void TBarCustomItem::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  // Only gaining or losing an image alters the size, with -1 meaning none. Going from -1 to 3
  // needs a new layout, from 3 to 5 just a repaint.
  const bool resize = (imageIndex_ == -1) != (Value == -1);
  imageIndex_ = Value;
  Change(resize);
}

void TBarCustomItem::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  Change(true);
}

void TBarCustomItem::SetInheritOptions(bool Value) {
  if (inheritOptions_ == Value) return;
  inheritOptions_ = Value;
  RecalcOptions();
}

void TBarCustomItem::SetMaskOptions(TBarItemOptions Value) {
  if (maskOptions_ == Value) return;
  maskOptions_ = Value;
  RecalcOptions();
}

void TBarCustomItem::SetOptions(TBarItemOptions Value) {
  Value = NormalizedOptions(Value);
  if (options_ == Value) return;
  options_ = Value;
  RecalcOptions();
}

void TBarCustomItem::RecalcOptions() {
  TBarItemOptions base;
  // kboDefault belongs to one item and is not passed down to its children.
  if (inheritOptions_ && parent_) base = parent_->effectiveOptions_ - kboDefault;
  // The mask removes inherited options only; the item's own are added after it. Inheriting
  // kboSameWidth and kboNoRotation, masking kboNoRotation and setting kboDropdownArrow gives
  // kboSameWidth and kboDropdownArrow.
  TBarItemOptions value = NormalizedOptions((base - maskOptions_) + options_);
  // Children derive from the effective set alone, so if it is unchanged the subtree below needs no
  // update.
  if (value == effectiveOptions_) return;
  const TBarItemOptions old = effectiveOptions_;
  effectiveOptions_ = value;
  // The options present in just one of the two sets. If they are only hint options no repaint is
  // sent, but the children are still recalculated.
  const TBarItemOptions changed = (old - value) + (value - old);
  TLiveToken alive(this);
  if (!(changed * kBarVisualOptions).Empty()) {
    Change(true);
    if (!alive) return;
  }
  for (int i = 0; alive && i < Count(); ++i) {
    TBarCustomItem* child = items_[static_cast<std::size_t>(i)];
    if (child->inheritOptions_) child->RecalcOptions();
  }
}

void TBarCustomItem::SetLinkSubitems(TBarCustomItem* Value) {
  // Linking an item to itself counts as removing the link.
  if (Value == this) Value = nullptr;
  if (linkSubitems_ == Value) return;
  // The link is kept on both ends: linkSubitems_ here, and linkParents_ in the target, which
  // DeliverNotice walks. Both must change together.
  if (linkSubitems_) RemoveAndPrune(linkSubitems_->linkParents_, this);
  linkSubitems_ = Value;
  if (Value) {
    AppendUnique(Value->linkParents_, this);
    Value->FreeNotification(this);
  }
  Notify(ntLinkChanged, -1, nullptr);
}

TBarCustomItem* TBarCustomItem::LinkParents(int Index) const {
  if (Index < 0 || Index >= LinkParentCount()) RaiseIndexError();
  return static_cast<TBarCustomItem*>(linkParents_->Items(Index));
}

// ---------------------------------------------------------------------------
// Image lists

void TBarCustomItem::ReplaceImageList(TCustomImageList*& Field, TBarImageChangeLink*& Link,
                                      TCustomImageList* Value, TNotifyEvent Handler,
                                      bool& SizeChanged) {
  // The old size is read before the field is replaced. No list counts as 0 by 0, so assigning a
  // first 16 by 16 list reports a size change, while swapping it for another of 16 by 16 does not.
  const bool wasAssigned = Field != nullptr;
  const int oldWidth = Field ? Field->Width() : 0;
  const int oldHeight = Field ? Field->Height() : 0;
  if (Field && Link) Field->UnRegisterChanges(Link);
  // The change link lives only while a list is assigned, and is reused when one list replaces
  // another. It must be unregistered from the old list before it is freed.
  if (!Value) FreeAndNil(Link);
  Field = Value;
  if (Value) {
    if (!Link) {
      Link = Create<TBarImageChangeLink>();
      Link->OnChange = Handler;
    }
    // Sets the size that ImagesChanged later compares against.
    Link->RecordSize(Value);
    Value->RegisterChanges(Link);
    Value->FreeNotification(this);
    SizeChanged = Value->Width() != oldWidth || Value->Height() != oldHeight;
  } else {
    SizeChanged = wasAssigned;
  }
}

void TBarCustomItem::SetImages(TCustomImageList* Value) {
  if (images_ == Value) return;
  bool sizeChanged = false;
  ReplaceImageList(images_, imagesLink_, Value, TNotifyEvent(this, &TBarCustomItem::ImagesChanged),
                   sizeChanged);
  Change(sizeChanged);
}

void TBarCustomItem::SetSubMenuImages(TCustomImageList* Value) {
  if (subMenuImages_ == Value) return;
  bool sizeChanged = false;
  ReplaceImageList(subMenuImages_, subMenuImagesLink_, Value,
                   TNotifyEvent(this, &TBarCustomItem::SubMenuImagesChanged), sizeChanged);
  // These images are drawn in this item's submenu, so its own observers are told rather than the
  // parent's, whether or not the size changed.
  Notify(ntImagesChanged, -1, nullptr);
}

void TBarCustomItem::ImagesChanged(TObject* Sender) {
  if (Sender != images_ || !imagesLink_) return;
  // Compared before the new size is recorded; afterwards the difference would be lost.
  const bool resized = imagesLink_->SizeDiffers(images_);
  imagesLink_->RecordSize(images_);
  Change(resized);
}

void TBarCustomItem::SubMenuImagesChanged(TObject* Sender) {
  if (Sender != subMenuImages_ || !subMenuImagesLink_) return;
  subMenuImagesLink_->RecordSize(subMenuImages_);
  Notify(ntImagesChanged, -1, nullptr);
}

// ---------------------------------------------------------------------------
// Shortcuts

AnsiString TBarCustomItem::GetShortCutText() const {
  // Text after a Tab in the caption overrides the real shortcut: "Open\tCtrl+O" gives "Ctrl+O"
  // whatever shortCut_ holds.
  const std::size_t tab = caption_.find('\t');
  if (tab != AnsiString::npos) return caption_.substr(tab + 1);
  if (shortCut_ != 0) return ShortCutToText(shortCut_);
  return AnsiString();
}

namespace {

// One level of the shortcut search; Jumps counts the links followed so far.
TBarCustomItem* FindShortCutItem(TBarCustomItem* Start, TShortCut AShortCut, int Jumps,
                                 TBarCustomItem*& TopLevel) {
  TBarCustomItem* parent = Start;
  // A linked submenu replaces the item's own children in the search. Jumps is passed by value, so
  // the limit applies to each path separately and ends a cycle of links.
  if (parent->LinkSubitems()) {
    parent = parent->LinkSubitems();
    if (++Jumps > kBarMaxLinkJumps) return nullptr;
  }
  for (int i = 0; i < parent->Count(); ++i) {
    TBarCustomItem* child = parent->Items(i);
    // Depth first, and the first match wins, even a disabled one; IsShortCut tests Enabled later.
    if (child->ShortCut() == AShortCut) return child;
    TBarCustomItem* found = FindShortCutItem(child, AShortCut, Jumps, TopLevel);
    if (found) {
      // Overwritten at each level on the way back. For File > Recent > Item, the level of File
      // sets Recent, then the root sets File, which is what the caller gets.
      TopLevel = child;
      return found;
    }
  }
  return nullptr;
}

}  // namespace

TBarCustomItem* TBarCustomItem::ItemForShortCut(TShortCut AShortCut, TBarCustomItem*& TopLevel) {
  // Each level sets TopLevel on the way back, so it ends as the child of
  // this item through which the match was reached (nil for a direct child).
  TopLevel = nullptr;
  return FindShortCutItem(this, AShortCut, 0, TopLevel);
}

bool TBarCustomItem::IsShortCut(const TWMKey& Message) {
  const TShortCut sc = ShortCutFromMessage(Message);
  // A message without a key would match every item that has no shortcut.
  if (sc == 0) return false;
  TLiveToken rootAlive(this);
  TBarCustomItem* topLevel = nullptr;
  // Walks down to the match one submenu at a time, running the updates and popup events that
  // opening the menus would run, since those may add, remove or enable items. For a key on File >
  // Save, the first round handles the root and finds File, the second handles File and clicks
  // Save.
  while (ItemForShortCut(sc, topLevel)) {
    TBarCustomItem* cur = this;
    // The submenus opened on the way; a link cycle would lead back into one.
    std::vector<TBarCustomItem*> path;
    for (;;) {
      // A disabled submenu blocks the shortcuts of the items below it.
      if (!cur->Enabled()) return false;
      path.push_back(cur);
      TLiveToken curAlive(cur);
      TBarCustomItem* sub = cur->LinkSubitems() ? cur->LinkSubitems() : cur;
      if (!ComponentState().Contains(csDesigning))
        for (int i = 0; i < sub->Count(); ++i) sub->Items(i)->InitiateAction();
      // An inline group shows its items within its parent's view and does not pop up, so it gets
      // no popup events.
      if (!cur->ItemTraits().Contains(itInlineGroup)) {
        if (sub != cur) {
          // An exception in a popup handler is reported and the walk goes on. A linked submenu's
          // own handler runs before that of the item linking to it.
          try {
            sub->DoPopup(cur, true);
          } catch (...) {
            ApplicationHandleException(this);
          }
        }
        try {
          cur->DoPopup(cur, false);
        } catch (...) {
          ApplicationHandleException(this);
        }
      }
      // The handlers may have freed the tree or the submenu.
      if (!rootAlive) return false;
      // Only the current submenu is gone, so the search starts again from the root.
      if (!curAlive) break;
      TBarCustomItem* found = cur->ItemForShortCut(sc, topLevel);
      if (!found) break;  // the popup events changed the tree: search again
      // A top level item means the match lies deeper, so that submenu is handled next. Nil means
      // it is directly in this one.
      if (topLevel) {
        if (std::find(path.begin(), path.end(), topLevel) != path.end()) return false;
        cur = topLevel;
        continue;
      }
      if (!found->Enabled()) return false;
      try {
        found->Click();
      } catch (...) {
        ApplicationHandleException(this);
      }
      // The key counts as handled even when the click raised an exception.
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// The action

TBasicAction* TBarCustomItem::Action() const {
  return actionLink_ ? actionLink_->Action() : nullptr;
}

TClass TBarCustomItem::GetActionLinkClass() { return &TBarCustomItemActionLink::StaticClass(); }

void TBarCustomItem::SetAction(TBasicAction* Value) {
  if (!Value) {
    // Only the connection goes; values copied from the action earlier stay in the item.
    if (TBasicAction* old = Action()) old->RemoveFreeNotification(this);
    FreeAndNil(actionLink_);
    return;
  }
  if (Value == Action()) return;
  if (TBasicAction* old = Action()) old->RemoveFreeNotification(this);
  if (!actionLink_) {
    TObject* link = GetActionLinkClass()->NewInstance();
    try {
      actionLink_ = As<TBarCustomItemActionLink>(link);
      actionLink_->AssignClient(this);
    } catch (...) {
      // The field is cleared before the half-made link is freed, so the item never keeps a pointer
      // to it.
      actionLink_ = nullptr;
      link->Free();
      throw;
    }
  }
  actionLink_->SetAction(Value);
  actionLink_->OnChange = TNotifyEvent(this, &TBarCustomItem::DoActionChange);
  // While the action is still loading, its values fill only properties that are at their defaults
  // here.
  ActionChange(Value, Value->ComponentState().Contains(csLoading));
  Value->FreeNotification(this);
}

void TBarCustomItem::DoActionChange(TObject* Sender) {
  if (Sender && Sender == Action()) ActionChange(Sender, false);
}

// With CheckDefaults, a value set on the item itself is kept: a caption "Save" survives whatever
// the action's caption is, while an empty one is filled in. Without it the action overwrites them
// all.
void TBarCustomItem::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action) return;
  if (!CheckDefaults || caption_.empty()) SetCaption(action->Caption());
  if (!CheckDefaults || !checked_) SetChecked(action->Checked());
  if (!CheckDefaults || enabled_) SetEnabled(action->Enabled());
  if (!CheckDefaults || helpContext_ == 0) helpContext_ = action->HelpContext();
  if (!CheckDefaults || hint_.empty()) hint_ = action->Hint();
  if (!CheckDefaults || imageIndex_ == -1) SetImageIndex(action->ImageIndex());
  if (!CheckDefaults || shortCut_ == 0) shortCut_ = action->ShortCut();
  if (!CheckDefaults || visible_) SetVisible(action->Visible());
  if (!CheckDefaults || !OnClick) OnClick = action->OnExecute();
}

// A property is stored when there is no action link, or when the link does not report it as
// linked; the functions below follow the same rule.
bool TBarCustomItem::IsCaptionStored() const {
  return !actionLink_ || !actionLink_->IsCaptionLinked();
}
bool TBarCustomItem::IsCheckedStored() const {
  return !actionLink_ || !actionLink_->IsCheckedLinked();
}
bool TBarCustomItem::IsEnabledStored() const {
  return !actionLink_ || !actionLink_->IsEnabledLinked();
}
bool TBarCustomItem::IsHelpContextStored() const {
  return !actionLink_ || !actionLink_->IsHelpContextLinked();
}
bool TBarCustomItem::IsHintStored() const { return !actionLink_ || !actionLink_->IsHintLinked(); }
bool TBarCustomItem::IsImageIndexStored() const {
  return !actionLink_ || !actionLink_->IsImageIndexLinked();
}
bool TBarCustomItem::IsShortCutStored() const {
  return !actionLink_ || !actionLink_->IsShortCutLinked();
}
bool TBarCustomItem::IsVisibleStored() const {
  return !actionLink_ || !actionLink_->IsVisibleLinked();
}
bool TBarCustomItem::IsOnClickStored() const {
  return !actionLink_ || !actionLink_->IsOnExecuteLinked();
}

// ---------------------------------------------------------------------------
// Components and streaming

void TBarCustomItem::Notification(TComponent* AComponent, TOperation Operation) {
  TLiveToken alive(this);
  inherited::Notification(AComponent, Operation);
  if (!alive || Operation != opRemove) return;
  if (linkParents_)
    if (auto* item = dynamic_cast<TBarCustomItem*>(AComponent)) RemoveAndPrune(linkParents_, item);
  // References to a component being removed are cleared through their setters, which also undo the
  // links behind them. The setters can notify observers, hence the repeated tests of alive.
  if (Action() && AComponent == Action()) SetAction(nullptr);
  if (alive && images_ && AComponent == images_) SetImages(nullptr);
  if (alive && subMenuImages_ && AComponent == subMenuImages_) SetSubMenuImages(nullptr);
  if (alive && linkSubitems_ && AComponent == linkSubitems_) SetLinkSubitems(nullptr);
}

void TBarCustomItem::Loaded() {
  inherited::Loaded();
  // The item's streamed values are in place by now, so the action only fills what is still at its
  // default.
  if (TBasicAction* action = Action()) ActionChange(action, true);
}

void TBarCustomItem::SetName(const AnsiString& NewName) {
  const AnsiString old = Name();
  inherited::SetName(NewName);
  if (parent_ && Name() != old) parent_->Notify(ntRenamed, -1, this);
}

void TBarCustomItem::GetChildren(TGetChildProc Proc, TComponent* Root) {
  (void)Root;
  for (int i = 0; i < Count(); ++i) Proc(items_[static_cast<std::size_t>(i)]);
}

void TBarCustomItem::SetChildOrder(TComponent* Child, int Order) {
  // A component of another kind casts to null, is not found, and is ignored. An Order out of range
  // raises in Move.
  int i = IndexOf(dynamic_cast<TBarCustomItem*>(Child));
  if (i >= 0) Move(i, Order);
}

TComponent* TBarCustomItem::GetParentComponent() const {
  // If the parent item carries a parent component, that component is named as the parent instead.
  // SetParentComponent goes the opposite way, from the component to its root item through
  // IBarItemsOwner.
  if (parent_ && parent_->parentComponent_) return parent_->parentComponent_;
  return parent_;
}

void TBarCustomItem::SetParentComponent(TComponent* Value) {
  // The item must leave its old parent first, because Insert refuses one that still has a parent.
  // A null Value, or a component that cannot hold items, leaves it without a parent.
  if (parent_) parent_->Remove(this);
  if (!Value) return;
  if (auto* item = dynamic_cast<TBarCustomItem*>(Value)) {
    item->Add(this);
    return;
  }
  IntfPtr<IBarItemsOwner> owner;
  if (Supports(Value, owner))
    if (TBarCustomItem* root = owner->GetItems()) root->Add(this);
}

KL_CLASS_IMPL(TBarCustomItem)
