/*
 * Keeps a list of viewers, at least one for each item the view lists, in step with a tree of
 * items, lays them out and draws them. Notices from the watched item edit the list and clear
 * validated_; the layout is then redone at once, or, during an update or while the tree loads,
 * when EnsureLayout is next called. ComputeLayout works on a separate set of records and copies
 * the result into the viewers only at its end, so that painting, hit testing and scrolling read
 * finished bounds. Views of nested popups form a chain through parentView_ upwards and
 * openedSubView_ downwards, and closing, refreshing and raising priorities travel along it. Link
 * must run before the view is used, and Unlink undoes its work.
 */
#include "BarView.h"

#include <algorithm>
#include <climits>

#include "BarAccessibility.h"
#include "BarCommon.h"
#include "BarItemKinds.h"
#include "BarItemViewer.h"
#include "BarPopupWindow.h"
#include "Bitmaps.h"

namespace {

// The menu highlight of flat menus; the framework names no colour for it.
constexpr TColor kMenuHighlightColor = SystemColor(COLOR_MENUHILIGHT);

}  // namespace

// ---------------------------------------------------------------------------
// Class references

TBarView* TBarViewMeta::Create(TComponent*, TBarView*, TBarCustomItem*, TWinControl*, bool, bool,
                               bool) const {
  AbstractError(ClassName().c_str());
}

// ---------------------------------------------------------------------------
// Construction and destruction

TBarView::TBarView(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem,
                   TWinControl* AWindow, bool AIsToolbar, bool ACustomizing, bool APriorityOrdering)
    : TComponent(AOwner),
      customizing_(ACustomizing),
      isPopup_(!AIsToolbar),
      isToolbar_(AIsToolbar),
      parentView_(AParentView),
      parentItem_(AParentItem),
      priorityOrdering_(APriorityOrdering),
      window_(AWindow) {}

// The view is taken apart in Unlink, which detaches the observers and frees the viewers; nothing
// of that is repeated here.
TBarView::~TBarView() = default;

// This work is kept out of the constructor because RebuildViewers asks the virtual
// GetSystemMenuItem, GetWindowButtonsItem and GetChevronButtonItem. Called during construction
// they would reach the versions of this class, which return null, and a derived view would lose
// its internal viewers.
void TBarView::Link() {
  inherited::Link();
  // A popup must not keep the view it was opened from after that is gone.
  if (parentView_) parentView_->FreeNotification(this);
  // Two watches exist side by side: ParentItemNotify on the item the view was made for, and
  // ItemNotify on the item whose children are listed. They are often the same object, and differ
  // when the parent item links to the subitems of another one.
  if (parentItem_) {
    parentItem_->AttachObserver(TBarItemNotifyEvent(this, &TBarView::ParentItemNotify));
    parentItem_->FreeNotification(this);
  }
  ResolveCurrentParentItem();
  // Without an item to list there are still the internal viewers.
  if (!currentParentItem_) RebuildViewers();
}

// The order matters. Popups close while the viewers that opened them still exist, the observers
// are detached before the viewers go so that no notice meets a half-cleared list, and the
// inherited part comes last because the steps before it still use the view's links.
void TBarView::Unlink() {
  CloseSubPopups();
  // A client may keep the object: from now on it answers that the view is
  // gone.
  if (accObject_) {
    accObject_->ReleaseTarget();
    accObject_ = nullptr;
  }
  // The toolbar that opened this popup animates no further popup in this
  // loop and repaints the item that opened it.
  if (parentView_) {
    if (parentView_->IsToolbar()) parentView_->state_.Include(vcNoAnimation);
    if (parentView_->openedViewer_) parentView_->InvalidateViewer(parentView_->openedViewer_);
  }
  if (currentParentItem_)
    currentParentItem_->DetachObserver(TBarItemNotifyEvent(this, &TBarView::ItemNotify));
  if (parentItem_)
    parentItem_->DetachObserver(TBarItemNotifyEvent(this, &TBarView::ParentItemNotify));
  currentParentItem_ = nullptr;
  FreeViewers();
  // The focus is back on the view that opened this popup.
  if (parentView_) parentView_->ReportFocus();
  inherited::Unlink();
}

// Clears each pointer this view holds to a component that is going away. When the parent item
// goes, parentItem_ is nulled first, so that ResolveCurrentParentItem finds no target and rebuilds
// the list with the internal viewers alone.
void TBarView::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == parentItem_) {
    parentItem_->DetachObserver(TBarItemNotifyEvent(this, &TBarView::ParentItemNotify));
    parentItem_ = nullptr;
    ResolveCurrentParentItem();
    if (parentView_) parentView_->CloseSubPopups();
  } else if (AComponent == currentParentItem_) {
    // The item that goes is a link target. While it is being destroyed, resolving passes it over
    // and falls back to the parent item's own children.
    ResolveCurrentParentItem();
  }
  if (AComponent == overflowSourceView_) overflowSourceView_ = nullptr;
  if (AComponent == parentView_) parentView_ = nullptr;
  if (AComponent == openedSubWindow_ || AComponent == openedSubView_) {
    // The three fields are cleared together, whichever of the two components went first. Were
    // openedSubWindow_ left set, CloseSubPopups would free a window that is already being freed.
    openedViewer_ = nullptr;
    openedSubView_ = nullptr;
    openedSubWindow_ = nullptr;
  }
}

// The source's free notification lets Notification null the pointer when the source goes. The
// layout is not marked stale here, so a new source shows its effect at the next layout.
void TBarView::SetOverflowSourceView(TBarView* Value) {
  if (overflowSourceView_ == Value) return;
  if (overflowSourceView_) overflowSourceView_->RemoveFreeNotification(this);
  overflowSourceView_ = Value;
  if (Value) Value->FreeNotification(this);
}

// ---------------------------------------------------------------------------
// Virtual operations

void TBarView::SizeWindowToContent(int Width, int Height) {
  (void)Width;
  (void)Height;
}

// Runs the real layout pass, then sizes and repaints the window. The pass is repeated while
// placing a control destroyed one, since the records then no longer match the viewers. The results
// are gathered with |= because an earlier, abandoned pass may already have moved something that
// the last pass finds unchanged.
void TBarView::DoLayoutViewers(TPoint& TotalSize) {
  TPoint base;
  int lines = 0;
  bool changed = false;
  const TPoint given = TotalSize;
  do {
    controlLost_ = false;
    TotalSize = given;
    changed |= ComputeLayout(true, orientation_, wrapExtent_, chevronGap_, chevronExtent_, base,
                             TotalSize, lines);
  } while (controlLost_);
  baseSize_ = base;
  const bool hasWindow = window_ && window_->HandleAllocated();
  // Set before the window is sized: a resize handler that calls EnsureLayout must find the layout
  // valid, or it would start another one from inside this one.
  validated_ = true;
  const bool repaint = changed && !ComponentState().Contains(csDesigning);
  if (changed && !repaint && hasWindow) InvalidateRect(window_->Handle(), nullptr, TRUE);
  // What was waiting to be painted is painted below, at once.
  if (repaint && hasWindow) ValidateRect(window_->Handle(), nullptr);
  // Sizing the window reaches its resize handlers, which may free it and
  // this view with it.
  const TLiveToken alive(this);
  SizeWindowToContent(TotalSize.X, TotalSize.Y);
  EndPathIfFreed(alive);
  if (repaint) RepaintWithoutFlicker();
}

// Null means there is no chevron: RebuildViewers adds no viewer for it, and ComputeLayout does not
// hide items for lack of room.
TBarCustomItem* TBarView::GetChevronButtonItem() { return nullptr; }

void TBarView::GetViewMargins(TViewAxis AOrientation, TViewMargins& Margins) {
  Margins = AOrientation == axFloating ? TViewMargins{4, 2, 4, 1} : TViewMargins{};
}

TBarCustomItem* TBarView::GetWindowButtonsItem() { return nullptr; }

TBarCustomItem* TBarView::GetSystemMenuItem() { return nullptr; }

TFont* TBarView::GetFont() { return MenuFont(); }

// Only the first call after a layout invalidates the window; further ones return until a layout
// has set validated_ again. The layout itself is left to the next EnsureLayout.
void TBarView::MarkLayoutStale() {
  if (!validated_) return;
  validated_ = false;
  if (window_ && window_->HandleAllocated()) InvalidateRect(window_->Handle(), nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// Layout state

void TBarView::EnsureLayout() {
  if (!validated_) LayoutViewers();
}

TPoint TBarView::LayoutViewers() {
  TPoint total(0, 0);
  DoLayoutViewers(total);
  return total;
}

// True while the parent item or its owner is still being read in. Layouts are put off for that
// time because each item that arrives would cause another one; validated_ stays false meanwhile,
// so the first EnsureLayout afterwards catches up.
bool TBarView::TreeLoading() const {
  if (!parentItem_) return false;
  if (parentItem_->ComponentState().Contains(csLoading)) return true;
  TComponent* owner = parentItem_->Owner();
  return owner && owner->ComponentState().Contains(csLoading);
}

void TBarView::ValidateUnlessUpdating() {
  if (updateCount_ > 0 || TreeLoading()) return;
  EnsureLayout();
}

// Calls nest and must be paired with EndUpdate. The notices ntBatchStart and ntBatchEnd use the
// same counter, so a batch in the item tree and an update of the view can overlap, and the layout
// waits for the last of them to end.
void TBarView::BeginUpdate() { ++updateCount_; }

void TBarView::EndUpdate() {
  if (--updateCount_ == 0 && !TreeLoading()) EnsureLayout();
}

// Lays out at once even inside BeginUpdate and EndUpdate, since EnsureLayout does not look at the
// counter, and carries on into the opened popups below.
void TBarView::RefreshPositions() {
  validated_ = false;
  EnsureLayout();
  if (openedSubView_) openedSubView_->RefreshPositions();
}

void TBarView::RepaintWithoutFlicker() {
  if (!window_ || !window_->HandleAllocated()) return;
  HWND wnd = window_->Handle();
  RECT client;
  GetClientRect(wnd, &client);
  if (!IsWindowVisible(wnd) || IsRectEmpty(&client)) return;
  // The window paints itself into a bitmap, which then replaces the
  // window's pixels in one copy.
  TOwnedPtr<TBitmap> bitmap(Create<TBitmap>());
  bitmap->SetSize(client.right, client.bottom);
  HDC bdc = bitmap->Canvas()->Handle();
  // The background goes into the bitmap before the items, as in an ordinary paint. The device
  // context travels in WParam, so the window draws into it instead of calling BeginPaint; the
  // update region therefore stays as it was and is cleared by the ValidateRect at the end.
  SendMessageA(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(bdc), 0);
  SendMessageA(wnd, WM_PAINT, reinterpret_cast<WPARAM>(bdc), 0);
  HDC dc = GetDC(wnd);
  BitBlt(dc, 0, 0, client.right, client.bottom, bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
  ReleaseDC(wnd, dc);
  ValidateRect(wnd, nullptr);
}

// ---------------------------------------------------------------------------
// The viewer list

int TBarView::IndexOf(const TBarItemViewer* Viewer) const {
  // Gives -1 for null and for a viewer that is not in the list; RaisePriority and ComputeLayout
  // rely on that instead of checking beforehand.
  if (!Viewer) return -1;
  for (std::size_t i = 0; i < viewers_.size(); ++i)
    if (viewers_[i] == Viewer) return static_cast<int>(i);
  return -1;
}

TBarItemViewer* TBarView::PriorityViewers(int Index) const {
  if (!priorityList_) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return static_cast<TBarItemViewer*>(priorityList_->Items(Index));
}

// The fields are cleared and the list is emptied before the first viewer is freed, so code reached
// from a viewer's destruction finds an empty view rather than pointers to freed viewers.
void TBarView::FreeViewers() {
  selected_ = nullptr;
  openedViewer_ = nullptr;
  FreeAndNil(priorityList_);
  std::vector<TBarItemViewer*> old;
  old.swap(viewers_);
  for (TBarItemViewer* viewer : old) viewer->Free();
  internalAtFront_ = internalAtEnd_ = 0;
}

// Finds the item whose children are listed: the link target of the parent item if it has one,
// otherwise the parent item itself. An unchanged target returns early, which keeps the viewers,
// the selection and an open popup.
void TBarView::ResolveCurrentParentItem() {
  TBarCustomItem* target =
      parentItem_ && parentItem_->LinkSubitems() ? parentItem_->LinkSubitems() : parentItem_;
  // A link target on its way out is not listed any more.
  if (target && target->ComponentState().Contains(csDestroying))
    target = target == parentItem_ ? nullptr : parentItem_;
  if (target == currentParentItem_) return;
  CloseSubPopups();
  const TBarItemNotifyEvent handler(this, &TBarView::ItemNotify);
  if (currentParentItem_) currentParentItem_->DetachObserver(handler);
  currentParentItem_ = target;
  if (target) {
    target->AttachObserver(handler);
    target->FreeNotification(this);
  }
  RebuildViewers();
  if (target && !target->ComponentState().Contains(csDesigning)) InitiateActions();
}

// Builds the list anew in a fixed order: system menu, listed items, window buttons, chevron.
// internalAtFront_ and internalAtEnd_ count the viewers that belong to no listed item. ItemAdded
// needs them to insert ahead of the trailing ones, and a chevron popup needs them to match its
// indices with those of its toolbar. Internal viewers are added with Priority false and so stay
// out of the priority list. The selection is lost.
void TBarView::RebuildViewers() {
  CloseSubPopups();
  selected_ = nullptr;
  validated_ = false;
  FreeViewers();
  if (TBarCustomItem* system = GetSystemMenuItem())
    internalAtFront_ += AddViewers(system, ViewerCount(), 0, false, false);
  if (currentParentItem_)
    for (int i = 0; i < currentParentItem_->Count(); ++i)
      AddViewers(currentParentItem_->Items(i), ViewerCount(), 0, true, false);
  if (TBarCustomItem* buttons = GetWindowButtonsItem())
    for (int i = 0; i < buttons->Count(); ++i)
      internalAtEnd_ += AddViewers(buttons->Items(i), ViewerCount(), 0, false, false);
  if (TBarCustomItem* chevron = GetChevronButtonItem())
    internalAtEnd_ += AddViewers(chevron, ViewerCount(), 0, false, false);
}

// Inserts the viewer of Item at Position and, for an inline group, those of its children right
// behind it, one level deeper; the result is how many were inserted. A group at position 3 with
// two plain children puts them at 4 and 5 and returns 3, so the caller knows where the next
// sibling belongs. While customizing, a group stands for itself and its children get no viewers
// here.
int TBarView::AddViewers(TBarCustomItem* Item, int Position, int Level, bool Priority,
                         bool AtFront) {
  // Deeper nesting is a cycle of links or a mistake.
  if (Level > kBarMaxRelayDepth) return 0;
  TBarItemViewer* viewer = Item->GetItemViewerClass(this)->Create(this, Item, Level);
  viewers_.insert(viewers_.begin() + Position, viewer);
  if (Priority && priorityOrdering_) {
    if (AtFront)
      InsertUniqueAtFront(priorityList_, viewer);
    else
      AppendUnique(priorityList_, viewer);
  }
  if (customizing_ || !Item->ItemTraits().Contains(itInlineGroup)) return 1;
  TBarCustomItem* source = Item->LinkSubitems() ? Item->LinkSubitems() : Item;
  int count = 1;
  for (int i = 0; i < source->Count(); ++i)
    count += AddViewers(source->Items(i), Position + count, Level + 1, Priority, AtFront);
  return count;
}

// The references go before the viewer does: the selection, the popup it opened and its place in
// the priority list. The popup must close first because CloseSubPopups still touches the viewer
// that opened it. The counts of internal viewers are not adjusted, so this suits viewers of listed
// items only.
void TBarView::RemoveViewerAt(int Index) {
  TBarItemViewer* viewer = viewers_[static_cast<std::size_t>(Index)];
  if (selected_ == viewer) selected_ = nullptr;
  if (openedViewer_ == viewer) CloseSubPopups();
  RemoveAndPrune(priorityList_, viewer);
  viewers_.erase(viewers_.begin() + Index);
  viewer->Free();
}

// Swaps in a fresh viewer for the same item and hands over the old one's index, priority,
// selection and open popup. Bounds and flags are not carried over; the layout pass that calls this
// writes them at its end. The old viewer is freed, so callers must go on with the returned one.
TBarItemViewer* TBarView::ReplaceViewer(int Index) {
  TBarItemViewer* old = viewers_[static_cast<std::size_t>(Index)];
  TBarItemViewer* viewer =
      old->Item()->GetItemViewerClass(this)->Create(this, old->Item(), old->NestLevel());
  viewers_[static_cast<std::size_t>(Index)] = viewer;
  if (priorityList_) {
    int p = priorityList_->IndexOf(old);
    if (p >= 0) priorityList_->SetItems(p, viewer);
  }
  if (selected_ == old) selected_ = viewer;
  if (openedViewer_ == old) openedViewer_ = viewer;
  old->Free();
  return viewer;
}

// A rebuild is needed because viewers enter the priority list only as AddViewers creates them.
void TBarView::SetPriorityOrdering(bool Value) {
  if (priorityOrdering_ == Value) return;
  priorityOrdering_ = Value;
  RebuildViewers();
}

TBarItemViewer* TBarView::ViewerAt(const TPoint& P) {
  EnsureLayout();
  for (TBarItemViewer* viewer : viewers_)
    if (viewer->Shown() && viewer->Bounds().Contains(P)) return viewer;
  return nullptr;
}

// With a priority list the first eligible entry in it wins, and null is returned when it has none;
// the display order counts only when there is no list. Separators are passed over in both cases.
TBarItemViewer* TBarView::TopPriorityVisibleViewer() {
  EnsureLayout();
  auto eligible = [](TBarItemViewer* V) {
    return V->Shown() && !V->Item()->ItemTraits().Contains(itDivider);
  };
  if (priorityList_) {
    for (int i = 0; i < priorityList_->Count(); ++i) {
      auto* viewer = static_cast<TBarItemViewer*>(priorityList_->Items(i));
      if (eligible(viewer)) return viewer;
    }
    return nullptr;
  }
  for (TBarItemViewer* viewer : viewers_)
    if (eligible(viewer)) return viewer;
  return nullptr;
}

// Moves a viewer to the front of the priority list, so that it is the last to be hidden for lack
// of room. In a chevron popup the call goes to the toolbar instead: with one internal viewer at
// the toolbar's front, popup index 2 stands for toolbar index 3.
void TBarView::RaisePriority(TBarItemViewer* Viewer) {
  if (overflowSourceView_) {
    const int index = IndexOf(Viewer);
    const int target = index + overflowSourceView_->internalAtFront_;
    if (index >= 0 && target < overflowSourceView_->ViewerCount())
      overflowSourceView_->RaisePriority(overflowSourceView_->Viewers(target));
    return;
  }
  if (priorityList_ && priorityList_->IndexOf(Viewer) >= 0) {
    priorityList_->Move(priorityList_->IndexOf(Viewer), 0);
    // A new layout is needed only if the viewer was hidden behind the chevron, or the layout was
    // stale anyway; a visible viewer stays where it is.
    if (!validated_ || Viewer->PastEdge()) {
      validated_ = false;
      EnsureLayout();
    }
  }
  // Using an item in a popup also counts as using the item that opened the popup, and so on up to
  // the root.
  if (parentView_ && parentView_->openedViewer_)
    parentView_->RaisePriority(parentView_->openedViewer_);
}

// Goes by PastEdge, so it collects the controls hidden for lack of room before the chevron, not
// those scrolled out of a tall popup, which carry Clipped.
void TBarView::GatherClippedControls(TList* List) {
  for (TBarItemViewer* viewer : viewers_) {
    if (!viewer->PastEdge()) continue;
    if (auto* item = dynamic_cast<TBarControlItem*>(viewer->Item()))
      if (Is<TWinControl>(item->Control())) List->Add(item->Control());
  }
}

void TBarView::InitiateActions() {
  // An action's update may change the tree: walk a copy of the items.
  std::vector<TBarCustomItem*> items;
  for (TBarItemViewer* viewer : viewers_) items.push_back(viewer->Item());
  for (TBarCustomItem* item : items) item->InitiateAction();
}

bool TBarView::AnswerAccessibilityQuery(TMessage& Message) {
  // The object id is a negative 32-bit number, and LParam may be wider. Cutting it to 32 bits
  // before the signed comparison makes the test hold whether or not the sender extended the sign.
  // False leaves the message to the caller.
  if (static_cast<LONG>(static_cast<DWORD>(Message.LParam)) != kObjIdClient) return false;
  const TAccessibilityLibrary* library = LoadAccessibilityLibrary();
  if (!library) return false;
  // Held over the call: an object nobody took goes again.
  IAccessible* object = TBarViewAccObject::For(this);
  object->AddRef();
  Message.Result = library->LresultFromObject(IIDOf<IAccessible>(), Message.WParam, object);
  object->Release();
  return true;
}

// A view counts as its own ancestor; null has none and gives false.
bool TBarView::IsAncestorOf(const TBarView* View) const {
  for (const TBarView* v = View; v; v = v->parentView_)
    if (v == this) return true;
  return false;
}

TBarView* TBarView::GetRootView() {
  TBarView* v = this;
  while (v->parentView_) v = v->parentView_;
  return v;
}

// The search starts with this view, so a toolbar's view returns itself. Null means that the chain
// consists of popups only.
TBarView* TBarView::OwningToolbarView() {
  for (TBarView* v = this; v; v = v->parentView_)
    if (v->isToolbar_) return v;
  return nullptr;
}

// Closes the chain from the deepest popup upwards. The fields are copied and cleared before the
// window is freed, because freeing it comes back to this view through Notification and through the
// popup's Unlink, and both must find nothing open. The opening viewer is repainted last, when it
// no longer counts as opened.
void TBarView::CloseSubPopups() {
  if (openedSubView_) openedSubView_->CloseSubPopups();
  StopTimer(tmCloseSub);
  if (!openedViewer_ && !openedSubWindow_) return;
  TBarItemViewer* viewer = openedViewer_;
  TWinControl* window = openedSubWindow_;
  openedViewer_ = nullptr;
  openedSubView_ = nullptr;
  openedSubWindow_ = nullptr;
  if (window) window->Free();
  if (viewer) InvalidateViewer(viewer);
}

// ---------------------------------------------------------------------------
// Popup scrolling

void TBarView::Scroll(bool Down) {
  EnsureLayout();
  // Clipped viewers keep bounds already shifted by the current scroll offset, so they compare
  // directly with the window's height. Separators are no scroll targets.
  auto candidate = [](TBarItemViewer* V) {
    return V->Clipped() && !V->Item()->ItemTraits().Contains(itDivider);
  };
  if (Down) {
    // The nearest hidden row below the lower band comes just into view.
    int bottom = INT_MAX;
    for (TBarItemViewer* v : viewers_)
      if (candidate(v) && v->Bounds().Bottom > maxHeight_ - kPopupArrowBand)
        bottom = std::min<int>(bottom, v->Bounds().Bottom);
    if (bottom == INT_MAX) return;
    // The amount puts the row's bottom on the upper edge of the lower arrow band. With maxHeight_
    // 300, a band of 19 and a bottom at 290, the offset grows by 290 + 19 - 300 = 9 and the row
    // then ends at 281. An overshoot is cut back when ComputeLayout limits the offset.
    scrollOffset_ += bottom + kPopupArrowBand - maxHeight_;
  } else {
    int top = INT_MIN;
    for (TBarItemViewer* v : viewers_)
      if (candidate(v) && v->Bounds().Top < kPopupArrowBand)
        top = std::max<int>(top, v->Bounds().Top);
    if (top == INT_MIN) return;
    // Upwards the row's top lands on the lower edge of the upper band: with a band of 19, a top at
    // -3 lowers the offset by 22.
    scrollOffset_ -= kPopupArrowBand - top;
  }
  validated_ = false;
  EnsureLayout();
}

// Does nothing unless scrolling hides the selected viewer. It then moves by just enough to bring
// it inside the arrow bands, by the same sums as Scroll.
void TBarView::BringSelectedIntoView() {
  EnsureLayout();
  if (!selected_ || !selected_->Clipped()) return;
  const TRect r = selected_->Bounds();
  if (r.Top >= kPopupArrowBand && r.Bottom > maxHeight_ - kPopupArrowBand)
    scrollOffset_ += r.Bottom + kPopupArrowBand - maxHeight_;
  else if (r.Top < kPopupArrowBand)
    scrollOffset_ -= kPopupArrowBand - r.Top;
  validated_ = false;
  EnsureLayout();
}

// ---------------------------------------------------------------------------
// Notices of the items

void TBarView::ItemNotify(TBarCustomItem* Ancestor, bool Relayed, TItemNotice Kind, int Index,
                          TBarCustomItem* Item) {
  // The item's change moves the window and its placed controls: a step of
  // the window, which ends here when a resize handler freed it.
  if (window_) {
    RunStep(window_, [&] { ApplyItemNotice(Ancestor, Relayed, Kind, Index, Item); });
  } else {
    ApplyItemNotice(Ancestor, Relayed, Kind, Index, Item);
  }
}

// Translates a notice into a change of the list or the layout state. The cases that break out end
// in ValidateUnlessUpdating, so one layout follows unless a batch is open; a notice of another
// kind returns without one.
void TBarView::ApplyItemNotice(TBarCustomItem* Ancestor, bool Relayed, TItemNotice Kind, int Index,
                               TBarCustomItem* Item) {
  (void)Relayed;
  (void)Index;
  switch (Kind) {
    case ntAdded:
      validated_ = false;
      ItemAdded(Ancestor, Item);
      break;
    case ntRemoving:
      validated_ = false;
      ItemRemoving(Item);
      break;
    case ntLinkChanged:
      RebuildViewers();
      break;
    case ntBatchStart:
      ++updateCount_;
      break;
    case ntBatchEnd:
      // The last end of a batch brings the counter to zero, and the check after the switch then
      // does the layout that was put off.
      --updateCount_;
      break;
    case ntRepaint:
      // An item can have several viewers, for instance when its inline group appears in more than
      // one place, so the search does not stop at the first.
      for (TBarItemViewer* viewer : viewers_)
        if (viewer->Item() == Item) InvalidateViewer(viewer);
      break;
    case ntRepaintResize:
      MarkLayoutStale();
      break;
    case ntImagesChanged:
      RefreshPositions();
      break;
    default:
      return;
  }
  ValidateUnlessUpdating();
}

// When parent item and listed item are the same, ItemNotify already receives the image change, and
// the comparison keeps the refresh from running twice. A changed link must be handled here because
// it can replace the listed item itself.
void TBarView::ParentItemNotify(TBarCustomItem* Ancestor, bool Relayed, TItemNotice Kind, int Index,
                                TBarCustomItem* Item) {
  (void)Ancestor;
  (void)Relayed;
  (void)Index;
  (void)Item;
  if (Kind == ntLinkChanged)
    ResolveCurrentParentItem();
  else if (Kind == ntImagesChanged && parentItem_ != currentParentItem_)
    RefreshPositions();
}

// Finds the range of viewers in which the new item belongs, then its place within that range. For
// a direct child the range is the whole list; for a child of an inline group it is the run of
// deeper viewers behind the group's viewer. With nesting levels 0, 0, 1, 1, 0 and the group at
// index 1, the range is 2 up to, but not including, 4.
void TBarView::ItemAdded(TBarCustomItem* Ancestor, TBarCustomItem* Item) {
  const int count = ViewerCount();
  int first = 0, last = count, level = 0;
  if (Ancestor != currentParentItem_) {
    // An inline group: its children follow its viewer, one level deeper. A
    // group shown in several places gets the child in each in turn.
    int from = 0;
    for (;;) {
      int group = -1;
      for (int i = from; i < count && group < 0; ++i)
        if (viewers_[static_cast<std::size_t>(i)]->Item() == Ancestor) group = i;
      if (group < 0) return;
      level = viewers_[static_cast<std::size_t>(group)]->NestLevel() + 1;
      first = group + 1;
      last = first;
      while (last < count && viewers_[static_cast<std::size_t>(last)]->NestLevel() >= level) ++last;
      bool holds = false;
      for (int i = first; i < last && !holds; ++i) {
        TBarItemViewer* v = viewers_[static_cast<std::size_t>(i)];
        holds = v->Item() == Item && v->NestLevel() == level;
      }
      if (!holds) break;
      from = group + 1;
    }
  }
  // A range that reaches the end of the list must stop before the trailing internal viewers: with
  // 7 viewers, 2 of them internal at the end, last becomes 5, so a new item does not land behind
  // the chevron.
  if (last == count) last = std::max(first, std::max(0, count - internalAtEnd_));
  // Before the viewer of the next sibling, or at the end of the range.
  int position = last;
  TBarCustomItem* parent = Item->Parent();
  if (parent) {
    const int index = parent->IndexOf(Item);
    if (index >= 0 && index + 1 < parent->Count()) {
      TBarCustomItem* sibling = parent->Items(index + 1);
      // The level is compared too, since the same sibling may also appear inside a nested group.
      // If the sibling has no viewer in the range, the item goes to the range's end.
      for (int i = first; i < last; ++i) {
        TBarItemViewer* v = viewers_[static_cast<std::size_t>(i)];
        if (v->Item() == sibling && v->NestLevel() == level) {
          position = i;
          break;
        }
      }
    }
  }
  // An item added to a running toolbar starts with the highest priority, so it is not the first to
  // vanish behind the chevron; items being loaded are appended in their order.
  AddViewers(Item, position, level, true, !Item->ComponentState().Contains(csLoading));
}

// The index does not advance after a removal, because the next viewer has moved into the gap. The
// search then goes on, as the item may be shown in several places. The level is read before the
// viewer is freed; the deeper viewers that follow are its inline children.
void TBarView::ItemRemoving(TBarCustomItem* Item) {
  int i = 0;
  while (i < ViewerCount()) {
    TBarItemViewer* viewer = viewers_[static_cast<std::size_t>(i)];
    if (viewer->Item() != Item) {
      ++i;
      continue;
    }
    const int level = viewer->NestLevel();
    RemoveViewerAt(i);
    // Its inline children go with it.
    while (i < ViewerCount() && viewers_[static_cast<std::size_t>(i)]->NestLevel() > level)
      RemoveViewerAt(i);
  }
}

// Records the popup a viewer has opened. An earlier one is not closed here, so CloseSubPopups must
// come first, or its window is no longer tracked. CloseSubPopups later frees SubWindow.
void TBarView::SetOpened(TBarItemViewer* Viewer, TBarView* SubView, TWinControl* SubWindow) {
  openedViewer_ = Viewer;
  openedSubView_ = SubView;
  openedSubWindow_ = SubWindow;
  // Either may be freed elsewhere; the fields are cleared then.
  if (SubView) SubView->FreeNotification(this);
  if (SubWindow) SubWindow->FreeNotification(this);
}

// The rectangle is invalidated without erasing, which avoids flicker; the flag makes DrawItem
// compose background and item in a bitmap instead. With a stale layout the bounds mean nothing, so
// nothing is done. Placed controls paint themselves.
void TBarView::InvalidateViewer(TBarItemViewer* Viewer) {
  if (!validated_ || !window_ || !window_->HandleAllocated() || !Viewer->Shown() ||
      Viewer->Bounds().IsEmpty() || Is<TBarControlItem>(Viewer->Item()))
    return;
  Viewer->SetFlags(Viewer->Flags() + vfRepaintOverBackground);
  RECT r = Viewer->Bounds();
  InvalidateRect(window_->Handle(), &r, FALSE);
}

// ---------------------------------------------------------------------------
// The layout engine

namespace {

// Scroll arrows of a tall popup take this much of its height.
constexpr int kScrollBandHeight = 19;
// A separator that breaks a wrapped line becomes this thick.
constexpr int kLineSeparatorThickness = 6;
// The size of a view without items.
constexpr TPoint kEmptyViewSize(23, 22);

bool IsSeparator(const TBarItemViewer* V) { return V->Item()->ItemTraits().Contains(itDivider); }

}  // namespace

// One viewer's layout while it is computed: while sizing, Right and Bottom
// hold the width and height.
struct TBarView::TLayoutRecord {
  TRect R;
  bool Show = false;
  // Hidden for lack of room before the chevron; a chevron popup picks its items by this flag of
  // the toolbar's viewers.
  bool PastEdge = false;
  // A separator that ends a wrapped line and is laid across the view instead of standing within
  // the line.
  bool BreaksLine = false;
  // Would show, but lies outside the visible part of a scrolled popup.
  bool Clipped = false;
  bool SameWidth = false;
};

// Computes a layout for the given orientation and extents. With CanMoveControls it is the real
// pass: it moves controls, stores the scroll state, updates the viewers and tells whether any of
// them changed. Without it, it is a trial that only reports sizes and line count: this view's
// viewers stay as they are and the result is false. A return with controlLost_ set leaves
// ABaseSize unset, and the pass must be run again.
bool TBarView::ComputeLayout(bool CanMoveControls, TViewAxis AOrientation, int AWrapExtent,
                             int AChevronGap, int AChevronExtent, TPoint& ABaseSize,
                             TPoint& TotalSize, int& LineCount) {
  const TViewAxis savedOrientation = orientation_;
  orientation_ = AOrientation;
  // Moving a placed control reaches its resize handlers, which may free the
  // view's window and the view with it.
  const TLiveToken alive(this);
  // A destructor puts the orientation back on each way out, exceptions and the early return
  // included, but leaves the view alone if it has been freed meanwhile.
  struct TRestore {
    TBarView* view;
    TViewAxis orientation;
    const TLiveToken& alive;
    ~TRestore() {
      if (alive) view->orientation_ = orientation;
    }
  } restoreOrientation{this, savedOrientation, alive};

  const bool vertical = AOrientation == axVertical;
  // Length runs along the line, the cross direction across it.
  auto length = [vertical](const TRect& R) { return vertical ? R.Height() : R.Width(); };
  auto cross = [vertical](const TRect& R) { return vertical ? R.Width() : R.Height(); };

  // Records and viewers share their index. Replacing a viewer during measuring keeps its place and
  // the count, so the indices hold through the whole pass.
  const int count = ViewerCount();
  std::vector<TLayoutRecord> records(static_cast<std::size_t>(count));
  auto rec = [&records](int I) -> TLayoutRecord& { return records[static_cast<std::size_t>(I)]; };
  auto viewer = [this](int I) { return viewers_[static_cast<std::size_t>(I)]; };
  LineCount = 1;
  TBarCustomItem* chevronItem = GetChevronButtonItem();
  int chevronIndex = -1;

  // 1. Which viewers show: runs of separators collapse to one.
  bool previousSeparator = true;
  // Because previousSeparator starts as true, leading separators are dropped as well. Separator,
  // A, separator, separator, B, separator becomes A, separator, B once the trailing ones are
  // hidden.
  for (int i = 0; i < count; ++i) {
    TBarItemViewer* v = viewer(i);
    TBarCustomItem* item = v->Item();
    if (chevronItem && item == chevronItem) {
      chevronIndex = i;
      continue;
    }
    auto* controlItem = dynamic_cast<TBarControlItem*>(item);
    if (overflowSourceView_) {
      // A chevron popup lists what its toolbar could not show.
      if (controlItem) continue;
      overflowSourceView_->EnsureLayout();
      const int j = i + overflowSourceView_->internalAtFront_;
      if (j >= overflowSourceView_->ViewerCount()) continue;
      TBarItemViewer* counterpart = overflowSourceView_->Viewers(j);
      // Separators of the toolbar are let through whether hidden or not; those left without items
      // between them collapse in the code below.
      if (!counterpart->PastEdge() && !IsSeparator(counterpart)) continue;
    }
    if (controlItem) {
      TControl* control = controlItem->Control();
      if (control && control->Parent() == window_ &&
          (control->Visible() || control->ComponentState().Contains(csDesigning))) {
        rec(i).Show = true;
        previousSeparator = false;
      }
    } else if (item->ItemTraits().Contains(itInlineGroup) && !customizing_) {
      // Shown through its children only.
    } else if (item->Visible()) {
      const bool separator = IsSeparator(v);
      rec(i).Show = !(separator && previousSeparator);
      previousSeparator = separator;
    }
  }
  // Needed twice: hiding items for the chevron can leave a separator at the end that stood between
  // two items before.
  auto hideTrailingSeparators = [&] {
    for (int i = count - 1; i >= 0; --i) {
      if (!rec(i).Show) continue;
      if (!IsSeparator(viewer(i))) break;
      rec(i).Show = false;
    }
  };
  // 2.
  hideTrailingSeparators();

  // 3. Sizes, on the screen with the view's font.
  HDC screen = GetDC(nullptr);
  TCanvas canvas;
  canvas.SetHandle(screen);
  int sharedWidth = 0;
  try {
    canvas.Font()->Assign(GetFont());
    const TFontStyles plainStyle = canvas.Font()->Style();
    for (int i = 0; i < count; ++i) {
      if (!rec(i).Show) continue;
      TBarItemViewer* v = viewer(i);
      int w = 0, h = 0;
      if (auto* controlItem = dynamic_cast<TBarControlItem*>(v->Item())) {
        w = controlItem->Control()->Width();
        h = controlItem->Control()->Height();
      } else {
        // A default item is drawn bold and must be measured so, or its caption would not fit its
        // bounds.
        const TFontStyles style =
            v->Item()->EffectiveOptions().Contains(kboDefault) ? plainStyle + fsBold : plainStyle;
        if (canvas.Font()->Style() != style) canvas.Font()->SetStyle(style);
        // The item now calls for another kind of viewer. The real pass replaces it for good; a
        // trial must not change the list, so it measures with a temporary one and frees it, also
        // when measuring fails.
        if (v->Item()->ViewerNeedsRebuild(v)) {
          if (CanMoveControls) {
            v = ReplaceViewer(i);
            v->CalcSize(&canvas, w, h);
          } else {
            TBarItemViewer* temporary =
                v->Item()->GetItemViewerClass(this)->Create(this, v->Item(), v->NestLevel());
            try {
              temporary->CalcSize(&canvas, w, h);
            } catch (...) {
              temporary->Free();
              throw;
            }
            temporary->Free();
          }
        } else {
          v->CalcSize(&canvas, w, h);
        }
        if (v->SharesWidth()) {
          rec(i).SameWidth = true;
          sharedWidth = std::max(sharedWidth, w);
        }
      }
      rec(i).R = TRect(0, 0, w, h);
    }
  } catch (...) {
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, screen);
    throw;
  }
  // The canvas only borrows the screen's context and must let go of it before it is released, here
  // as in the failure path above.
  canvas.SetHandle(nullptr);
  ReleaseDC(nullptr, screen);

  // 4. Shared widths; the length of one line holding everything.
  TPoint baseSize(0, 0);
  int total = 0;
  for (int i = 0; i < count; ++i) {
    if (!rec(i).Show) continue;
    if (rec(i).SameWidth) rec(i).R.Right = sharedWidth;
    total += length(rec(i).R);
  }
  (vertical ? baseSize.Y : baseSize.X) = total;

  // 5. What does not fit before the chevron hides behind it, the least
  // recently used first.
  const bool overflow = chevronItem && AChevronGap > 0 && AChevronGap < total;
  // Room for the chevron is set aside only once the items exceed the full gap. With a gap of 200
  // and a chevron of 12, items of 195 all stay; items of 230 overflow and are cut down to at most
  // 188.
  const int limit = AChevronGap - AChevronExtent;
  bool chevronHasItems = false;
  if (overflow) {
    auto shownNonSeparators = [&] {
      int n = 0;
      for (int i = 0; i < count; ++i) n += rec(i).Show && !IsSeparator(viewer(i));
      return n;
    };
    // One item that is not a separator remains even if it alone is too long, so the view does not
    // shrink to a bare chevron.
    while (total > limit && shownNonSeparators() >= 2) {
      int last = -1;
      for (int i = count - 1; i >= 0 && last < 0; --i)
        if (rec(i).Show) last = i;
      // A trailing separator goes first: that costs no item and may already be enough.
      if (IsSeparator(viewer(last))) {
        rec(last).Show = false;
        total -= length(rec(last).R);
        continue;
      }
      // The end of the priority list holds what was used longest ago. Without a usable entry
      // there, the last shown item is taken.
      int victim = -1;
      if (priorityList_) {
        for (int p = priorityList_->Count() - 1; p >= 0 && victim < 0; --p) {
          const int i = IndexOf(static_cast<TBarItemViewer*>(priorityList_->Items(p)));
          if (i >= 0 && rec(i).Show && !IsSeparator(viewer(i))) victim = i;
        }
      }
      for (int i = count - 1; i >= 0 && victim < 0; --i)
        if (rec(i).Show && !IsSeparator(viewer(i))) victim = i;
      rec(victim).Show = false;
      rec(victim).PastEdge = true;
      total -= length(rec(victim).R);
      // A chevron popup does not list placed controls, so hiding only controls leaves nothing for
      // it to show, and the chevron is disabled in step 16.
      if (!Is<TBarControlItem>(viewer(victim)->Item())) chevronHasItems = true;
      // The hidden item may have stood between two separators, which now meet; the second is
      // dropped and its length given back.
      bool previous = true;
      for (int i = 0; i < count; ++i) {
        if (!rec(i).Show) continue;
        const bool separator = IsSeparator(viewer(i));
        if (separator && previous) {
          rec(i).Show = false;
          total -= length(rec(i).R);
        }
        previous = separator;
      }
    }
  }

  // 6.
  hideTrailingSeparators();
  int thickest = 0;
  for (int i = 0; i < count; ++i)
    if (rec(i).Show) thickest = std::max<int>(thickest, cross(rec(i).R));
  (vertical ? baseSize.X : baseSize.Y) = thickest;

  // 7.
  TViewMargins margins;
  GetViewMargins(AOrientation, margins);
  int wrap = AWrapExtent;
  // Zero means no wrapping, so a narrow extent must not fall to it: an extent of 3 with a right
  // margin of 4 gives 1, not -1 or 0.
  if (wrap > 0) wrap = std::max(1, wrap - margins.Right);

  // 8. - 10. Placing, line by line.
  TotalSize = TPoint(0, 0);
  TPoint pos(margins.Left, margins.Top);
  auto lenOf = [vertical](TPoint& P) -> LONG& { return vertical ? P.Y : P.X; };
  auto crossOf = [vertical](TPoint& P) -> LONG& { return vertical ? P.X : P.Y; };
  const int lengthMargin = vertical ? margins.Top : margins.Left;
  bool previousToolbarSize = isToolbar_;
  bool forcedLine = false;
  bool anyBreak = false;
  TPoint thickness(0, 0);
  std::vector<int> line;
  auto usesToolbarSize = [this](TBarItemViewer* V) {
    return isToolbar_ || V->Item()->EffectiveOptions().Contains(kboToolbarSize);
  };
  auto grow = [&TotalSize](const TRect& R) {
    TotalSize.X = std::max<LONG>(TotalSize.X, R.Right);
    TotalSize.Y = std::max<LONG>(TotalSize.Y, R.Bottom);
  };
  auto shift = [vertical](TRect& R, int Along, int Across) {
    if (vertical)
      OffsetRect(R.Ptr(), Across, Along);
    else
      OffsetRect(R.Ptr(), Along, Across);
  };
  // Completes the collected line once its thickness is known, then empties line and thickness for
  // the next one. Callers that still need the thickness must read it first.
  auto finishLine = [&](bool Last) {
    if (anyBreak && !overflowSourceView_ && AOrientation != axFloating)
      lenOf(TotalSize) = std::max<LONG>(lenOf(TotalSize), wrap);
    if (isToolbar_) {
      int lineThickness = crossOf(thickness);
      if (Last && !anyBreak && AOrientation != axFloating) lineThickness = crossOf(TotalSize);
      for (int i : line) {
        TRect& r = rec(i).R;
        // Separators stretch across the line while other items are centred in it: an item 16 high
        // in a line of 22 moves down by 3.
        if (IsSeparator(viewer(i))) {
          (vertical ? r.Right : r.Bottom) = (vertical ? r.Left : r.Top) + lineThickness;
        } else {
          shift(r, 0, (lineThickness - cross(r)) / 2);
        }
        grow(r);
      }
    }
    // Menu rows of a popup all get the width of the widest, so that the highlight spans the popup;
    // button-sized items keep their own.
    if (isPopup_) {
      int widest = 0;
      for (int i : line) widest = std::max<int>(widest, rec(i).R.Width());
      for (int i : line)
        if (!usesToolbarSize(viewer(i))) rec(i).R.Right = rec(i).R.Left + widest;
    }
    int alignFrom = -1;
    for (std::size_t k = 0; k < line.size() && alignFrom < 0; ++k)
      if (viewer(line[k])->Item()->ItemTraits().Contains(itAlignsRight))
        alignFrom = static_cast<int>(k);
    if (alignFrom >= 0 && !line.empty()) {
      const TRect& lastRect = rec(line.back()).R;
      const int end = vertical ? lastRect.Bottom : lastRect.Right;
      // The first right-aligned item and all behind it move by the space left at the end: with
      // wrap and total length both 300 and the last item ending at 240, they move by 60. Without
      // wrapping wrap is 0, the gap cannot be positive and nothing moves.
      const int gap = std::min<int>(wrap, lenOf(TotalSize)) - end;
      if (gap > 0)
        for (std::size_t k = static_cast<std::size_t>(alignFrom); k < line.size(); ++k)
          shift(rec(line[k]).R, gap, 0);
    }
    line.clear();
    thickness = TPoint(0, 0);
  };

  for (int i = 0; i < count; ++i) {
    if (!rec(i).Show) continue;
    TBarItemViewer* v = viewer(i);
    TLayoutRecord& r = rec(i);
    const bool toolbarSize = usesToolbarSize(v);
    if (previousToolbarSize && !toolbarSize) {
      // A menu row after buttons starts below all of them.
      pos.X = margins.Left;
      pos.Y = TotalSize.Y;
    }
    previousToolbarSize = toolbarSize;

    bool lineSeparator = false;
    if (wrap > 0 && lenOf(pos) > 0) {
      const int end = lenOf(pos) + length(r.R);
      if (IsSeparator(v)) {
        bool breaks;
        if (forcedLine) {
          breaks = !v->Item()->ItemTraits().Contains(itKeepsLine);
        } else {
          // Looks ahead to the next separator so that a group moves to a new line as a whole. If
          // the separator ends at 150, the group takes 80 and the wrap is 200, then 230 exceeds it
          // and the line breaks here. After a line forced by an item that did not fit, the
          // separator breaks in any case unless its item has itKeepsLine.
          int group = 0;
          for (int j = i + 1; j < count; ++j) {
            if (!rec(j).Show) continue;
            if (IsSeparator(viewer(j))) break;
            group += length(rec(j).R);
          }
          breaks = end + group > wrap;
        }
        if (breaks) {
          ++LineCount;
          anyBreak = true;
          // Read before finishLine, which resets the thickness.
          const int across = crossOf(pos) + crossOf(thickness);
          finishLine(false);
          r.BreaksLine = true;
          r.R = vertical ? TRect(0, 0, kLineSeparatorThickness, 0)
                         : TRect(0, 0, 0, kLineSeparatorThickness);
          shift(r.R, 0, across);
          lenOf(pos) = lengthMargin;
          crossOf(pos) = across + kLineSeparatorThickness;
          forcedLine = false;
          lineSeparator = true;
        }
      } else if (end > wrap) {
        ++LineCount;
        anyBreak = true;
        lenOf(pos) = lengthMargin;
        // The move to the next line uses the thickness that finishLine clears, so it has to come
        // first.
        crossOf(pos) += crossOf(thickness);
        finishLine(false);
        forcedLine = true;
      }
    }
    if (!lineSeparator) {
      OffsetRect(r.R.Ptr(), std::max<LONG>(0, pos.X), std::max<LONG>(0, pos.Y));
      line.push_back(i);
      thickness.X = std::max<LONG>(thickness.X, r.R.Width());
      thickness.Y = std::max<LONG>(thickness.Y, r.R.Height());
      if (toolbarSize && !vertical)
        pos.X += r.R.Width();
      else
        pos.Y += r.R.Height();
    }
    grow(r.R);
  }
  finishLine(true);

  // 11.
  TotalSize.X += margins.Right;
  TotalSize.Y += margins.Bottom;

  // 12. Columns of a vertical view run from right to left.
  if (vertical)
    for (TLayoutRecord& r : records)
      if (r.Show || r.BreaksLine) {
        // The width is kept because Left changes before Right is derived from it. In a view 60
        // wide, a column from 0 to 22 moves to 38 to 60.
        const int width = r.R.Width();
        r.R.Left = TotalSize.X - r.R.Right;
        r.R.Right = r.R.Left + width;
      }

  // 13. A popup taller than allowed scrolls between its arrows.
  int scrollOffset = 0;
  bool upArrow = false, downArrow = false;
  if (maxHeight_ > 0 && TotalSize.Y > maxHeight_) {
    // With a height of 500 and 300 allowed, the offset runs from 0 to 200. At 50 both arrows show,
    // and only rows lying wholly between 19 and 281 remain visible; a row partly under an arrow is
    // hidden entirely.
    const int range = TotalSize.Y - maxHeight_;
    scrollOffset = std::max(0, std::min(scrollOffset_, range));
    upArrow = scrollOffset > 0;
    downArrow = scrollOffset < range;
    const int top = upArrow ? kScrollBandHeight : 0;
    const int bottom = downArrow ? maxHeight_ - kScrollBandHeight : maxHeight_;
    for (TLayoutRecord& r : records) {
      if (!r.R.IsEmpty()) OffsetRect(r.R.Ptr(), 0, -scrollOffset);
      if (r.Show && (r.R.Top < top || r.R.Bottom > bottom)) {
        r.Show = false;
        r.Clipped = true;
      }
    }
    TotalSize.Y = maxHeight_;
  }

  // 14. Controls follow their items; hidden ones leave the client area.
  if (CanMoveControls) {
    // Stores the limited offset, so an excess left by Scroll does not add up over several calls.
    scrollOffset_ = scrollOffset;
    upArrowShown_ = upArrow;
    downArrowShown_ = downArrow;
    for (int i = 0; i < count; ++i) {
      auto* controlItem = dynamic_cast<TBarControlItem*>(viewer(i)->Item());
      if (!controlItem || !controlItem->Control()) continue;
      TControl* control = controlItem->Control();
      const TLiveToken controlAlive(control);
      if (rec(i).Show) {
        if (control->BoundsRect() != rec(i).R) control->SetBoundsRect(rec(i).R);
      } else if ((rec(i).PastEdge || rec(i).Clipped) && window_) {
        // The control is parked just outside the client area rather than hidden, because step 1
        // reads its Visible to decide whether it takes part in the next layout.
        control->SetBounds(window_->ClientWidth(), window_->ClientHeight(), control->Width(),
                           control->Height());
      }
      EndPathIfFreed(alive);
      // A freed control took its item and viewer along: the records no
      // longer match the viewers, and the layout starts over.
      if (!controlAlive) {
        controlLost_ = true;
        return true;
      }
    }
  }

  // 15. Line separators of a toolbar span its whole length.
  if (isToolbar_)
    for (TLayoutRecord& r : records)
      if (r.BreaksLine) {
        if (vertical) {
          r.R.Top = 0;
          r.R.Bottom = TotalSize.Y;
        } else {
          r.R.Left = 0;
          r.R.Right = TotalSize.X;
        }
      }

  // 16. The chevron after the last item that fits.
  if (overflow) {
    if (CanMoveControls) chevronItem->SetEnabled(chevronHasItems);
    if (chevronIndex >= 0) {
      TLayoutRecord& r = rec(chevronIndex);
      // The chevron ends at the gap when the items fit: with a limit of 188 and items of 170 it
      // runs from 188 to 200. A single item too long for the limit pushes it further out.
      const int at = std::max<int>(limit, lenOf(TotalSize));
      r.Show = true;
      r.R = vertical ? TRect(0, at, TotalSize.X, at + AChevronExtent)
                     : TRect(at, 0, at + AChevronExtent, TotalSize.Y);
    }
  }

  // 17. The result goes into the viewers.
  bool changed = false;
  if (CanMoveControls) {
    for (int i = 0; i < count; ++i) {
      TBarItemViewer* v = viewer(i);
      const TLayoutRecord& r = rec(i);
      const bool wasLineSeparator = v->Flags().Contains(vfLineSeparator);
      // Compared before the new values are written; the outcome decides whether DoLayoutViewers
      // repaints.
      if (v->Bounds() != r.R || v->Shown() != r.Show || wasLineSeparator != r.BreaksLine)
        changed = true;
      v->SetBounds(r.R);
      v->SetShown(r.Show);
      v->SetPastEdge(r.PastEdge);
      v->SetClipped(r.Clipped);
      v->SetFlags(r.BreaksLine ? v->Flags() + vfLineSeparator : v->Flags() - vfLineSeparator);
    }
  }

  // 18.
  if (baseSize.X == 0 || baseSize.Y == 0) {
    baseSize = kEmptyViewSize;
    TotalSize.X = std::max(TotalSize.X, kEmptyViewSize.X);
    TotalSize.Y = std::max(TotalSize.Y, kEmptyViewSize.Y);
  }
  ABaseSize = baseSize;
  return changed;
}

// ---------------------------------------------------------------------------
// Drawing

void TBarView::PaintViewer(TBarItemViewer* Viewer, TCanvas* Canvas, const TRect& R) {
  const bool isSelected = Viewer == selected_;
  // An item looks pushed while its popup is open, or while the mouse is held on it.
  const bool isPushed = isSelected && (Viewer == openedViewer_ || (hoverSelected_ && capture_));
  const bool toolbarLook = Viewer->UsesToolbarLook();
  Canvas->Font()->Assign(GetFont());
  if (isSelected && !toolbarLook) {
    Canvas->Brush()->SetColor(FlatMenusOn() ? kMenuHighlightColor : clHighlight);
    Canvas->Brush()->SetStyle(bsSolid);
  } else {
    Canvas->Brush()->SetStyle(bsClear);
  }
  bool shadow = false;
  if (Viewer->Item()->Enabled()) {
    Canvas->Font()->SetColor(isSelected && !toolbarLook ? clHighlightText
                             : toolbarLook              ? clBtnText
                                                        : clMenuText);
  } else {
    Canvas->Font()->SetColor(clGrayText);
    // Gray text would vanish on a gray background: emboss it there.
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    shadow = toolbarLook || window == GetSysColor(COLOR_GRAYTEXT) ||
             (!isSelected && window == GetSysColor(COLOR_BTNFACE));
  }
  Viewer->Paint(Canvas, R, isSelected, isPushed, shadow);
}

// Draws one viewer, either straight onto the canvas or through a bitmap that already holds the
// background. In both ways PaintViewer gets a rectangle starting at 0, 0. The mark set by
// InvalidateViewer forces the bitmap once and is cleared here.
void TBarView::DrawItem(TBarItemViewer* Viewer, TCanvas* Canvas, bool Offscreen) {
  EnsureLayout();
  if (Viewer->Flags().Contains(vfRepaintOverBackground)) {
    Offscreen = true;
    Viewer->SetFlags(Viewer->Flags() - vfRepaintOverBackground);
  }
  const TRect R = Viewer->Bounds();
  if (!Viewer->Shown() || R.IsEmpty() || Is<TBarControlItem>(Viewer->Item())) return;

  HDC dc = Canvas->Handle();
  // The saved state holds no object of the canvas, whose font and brush
  // change below (a restored context must not select a deleted object).
  Canvas->Refresh();
  const int saved = SaveDC(dc);
  TBitmap* bitmap = nullptr;
  auto restore = [&] {
    Canvas->Refresh();
    RestoreDC(dc, saved);
    FreeAndNil(bitmap);
  };
  try {
    IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
    RECT box;
    // Nothing of the item is within the region being painted, so the cost of the bitmap and the
    // painting is saved.
    if (GetClipBox(dc, &box) == NULLREGION || IsRectEmpty(&box)) {
      restore();
      return;
    }
    const TRect local(0, 0, R.Width(), R.Height());
    if (Offscreen) {
      bitmap = Create<TBitmap>();
      bitmap->SetSize(R.Width(), R.Height());
      TCanvas* canvas = bitmap->Canvas();
      HDC bdc = canvas->Handle();
      if (window_ && window_->HandleAllocated()) {
        POINT old;
        // The window paints its background in its own coordinates; moving the origin makes the
        // part beneath the item land at the bitmap's corner.
        SetWindowOrgEx(bdc, R.Left, R.Top, &old);
        SendMessageA(window_->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(bdc), 0);
        SetWindowOrgEx(bdc, old.x, old.y, nullptr);
      }
      PaintViewer(Viewer, canvas, local);
      BitBlt(dc, R.Left, R.Top, R.Width(), R.Height(), canvas->Handle(), 0, 0, SRCCOPY);
    } else {
      OffsetViewportOrgEx(dc, R.Left, R.Top, nullptr);
      // Dither patterns line up with the item, not with the window.
      SetBrushOrgEx(dc, R.Left % 2, R.Top % 2, nullptr);
      PaintViewer(Viewer, Canvas, local);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// The selected item is normally drawn last, on top of its neighbours. vcOrderedPaint asks for
// plain list order and holds for one painting only.
void TBarView::DrawAllItems(TCanvas* Canvas) {
  if (state_.Contains(vcOrderedPaint)) {
    state_.Exclude(vcOrderedPaint);
    for (std::size_t i = 0; i < viewers_.size(); ++i) DrawItem(viewers_[i], Canvas, false);
    return;
  }
  TBarItemViewer* selected = selected_;
  for (std::size_t i = 0; i < viewers_.size(); ++i)
    if (viewers_[i] != selected) DrawItem(viewers_[i], Canvas, false);
  if (selected) DrawItem(selected, Canvas, false);
}

KL_CLASS_IMPL(TBarView)
