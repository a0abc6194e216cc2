/*
 * Decides which popup menu a grid shows for a right click or the keyboard's context key, and holds
 * the registrations that the choice rests on. A registration ties a menu or a procedure to a set
 * of hit types and to either one view or a view class. The grid's notifications reach
 * TkxGridPopupMenu, which turns the hit into a hit type, then tries its own per-view registrations
 * and after them the per-class ones in its inner registry. Built-in menus are made from a global
 * list of menu classes, so InitializeGridPopupMenu has to run before a popup menu component is
 * constructed for it to get them. Free notifications keep the registrations from pointing at
 * destroyed menus and views.
 */
#include "kxGridPopupMenu.h"

#include <vector>

#include "Forms.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridViewInfo.h"

// ---------------------------------------------------------------------------
// Hit types

namespace {

// The hit-test code of each hit type, in ordinal order.
constexpr int kHitTypeCodes[] = {1000, 1050, 0,   50,  102, 103, 101, 104, 231, 202, 204, 209,
                                 205,  206,  207, 208, 201, 215, 213, 216, 252, 253, 301, 302};
// Ties the table's length to the enum: a hit type added before gvhtSeparator needs a code here at
// the same position. Only the count is checked, so a wrong order would still compile and map hits
// to the wrong types.
static_assert(sizeof(kHitTypeCodes) / sizeof(kHitTypeCodes[0]) == gvhtSeparator + 1);

// Codes of a hit outside the focused view's site are raised by this much.
constexpr int kOutsideSiteOffset = 1000;

// The "no hit type" value is ruled out before the cast, so a hit whose code is not in the table
// matches no registration.
bool HasHitType(TkxGridViewHitTypes ATypes, uint8_t AHitType) {
  return AHitType != kxNoGridViewHitType &&
         ATypes.Contains(static_cast<TkxGridViewHitType>(AHitType));
}

}  // namespace

// The position in the table is the hit type. Code 0 inside the focused view's site is found at
// index 2; the same code outside it arrives as 1000 and is found at index 0. Code 102 raised to
// 1102 is not in the table and gives kxNoGridViewHitType.
uint8_t HitTestCodeToHitType(int ACode) {
  for (int i = 0; i <= gvhtSeparator; ++i)
    if (kHitTypeCodes[i] == ACode) return static_cast<uint8_t>(i);
  return kxNoGridViewHitType;
}

// ---------------------------------------------------------------------------
// Registrations

TkxCustomGridPopupMenu* TkxPopupMenuInfo::PopupMenuOwner() const {
  // An item outside a collection of this kind has no owner; the watching and duplicate checks then
  // do nothing.
  auto* infos = dynamic_cast<TkxPopupMenuInfos*>(Collection());
  return infos ? infos->PopupMenuOwner() : nullptr;
}

// Looks at both fields of the other registrations in the collection, since the owner's one link to
// a component serves them all, whichever field refers to it. This item is passed over, so the
// answer is the same before and after its own field changes.
bool TkxPopupMenuInfo::OtherRefersTo(TComponent* AComponent) const {
  TCollection* infos = Collection();
  if (!infos) return false;
  for (int i = 0; i < infos->Count(); ++i) {
    auto* info = static_cast<TkxPopupMenuInfo*>(infos->Items(i));
    if (info != this && (info->popupMenu_ == AComponent || info->gridView_ == AComponent))
      return true;
  }
  return false;
}

// The owner's watch over a menu or view is one link for all its
// registrations: it goes only with the last one that refers to it.
void TkxPopupMenuInfo::StopWatching(TComponent* AComponent) {
  TkxCustomGridPopupMenu* owner = PopupMenuOwner();
  if (owner && AComponent && !AComponent->ComponentState().Contains(csDestroying) &&
      !OtherRefersTo(AComponent))
    AComponent->RemoveFreeNotification(owner);
}

void TkxPopupMenuInfo::Watch(TComponent* AComponent) {
  TkxCustomGridPopupMenu* owner = PopupMenuOwner();
  if (owner && AComponent) AComponent->FreeNotification(owner);
}

void TkxPopupMenuInfo::SetPopupMenu(TComponent* Value) {
  if (popupMenu_ == Value) return;
  // Checked first: a refused menu leaves the registration, watch included,
  // as it was.
  CheckRegistration(Value, gridView_, viewClass_);
  StopWatching(popupMenu_);
  popupMenu_ = Value;
  Watch(popupMenu_);
}

// Same order as SetPopupMenu: the check can raise, so it comes before the old view's watch is
// dropped and the field changes.
void TkxPopupMenuInfo::SetGridView(TkxCustomGridView* Value) {
  if (gridView_ == Value) return;
  CheckRegistration(popupMenu_, Value, viewClass_);
  StopWatching(gridView_);
  gridView_ = Value;
  Watch(gridView_);
}

void TkxPopupMenuInfo::SetViewClass(TClass Value) {
  CheckRegistration(popupMenu_, gridView_, Value);
  viewClass_ = Value;
}

// Raises if the menu already has a registration for the view or, in the built-in registry, for the
// view class or an ancestor of it. Callers pass the values as they would be after the change,
// while the fields still hold the old ones. While the owner is loading, duplicates are let
// through, and a locked item skips the check altogether.
void TkxPopupMenuInfo::CheckRegistration(TComponent* APopupMenu, TkxCustomGridView* AGridView,
                                         TClass AViewClass) {
  if (ValidationLocked()) return;
  TkxCustomGridPopupMenu* owner = PopupMenuOwner();
  if (!owner) return;
  TkxPopupMenuInfo* found = nullptr;
  if (AGridView)
    found = owner->FindPopupMenuInfo(APopupMenu, AGridView, true);
  else if (auto* registry = dynamic_cast<TkxGridDefaultPopupMenu*>(owner); registry && AViewClass)
    found = registry->FindPopupMenuInfoByClass(APopupMenu, AViewClass, true);
  if (found && !owner->ComponentState().Contains(csLoading))
    throw EkxGridPopupMenu(
        Format(LoadResourceStringText(&SkxGridPopupMenuInfoAlreadyRegistered), {found->Index()}));
}

// Maps a component to its namesake in the form being updated, so that a copied registration refers
// to that form's own menu or view. The climb passes nested popup menu components, because the
// built-in registry is itself owned by one. The namesake is taken only if its class is exactly the
// same; otherwise the original component is kept.
TComponent* TkxPopupMenuInfo::TranslateComponent(TComponent* AComponent) {
  if (!AComponent) return nullptr;
  TComponent* owner = PopupMenuOwner();
  while (dynamic_cast<TkxCustomGridPopupMenu*>(owner)) owner = owner->Owner();
  if (!owner || !owner->ComponentState().Contains(csUpdating)) return AComponent;
  TComponent* same = owner->FindComponent(AComponent->Name());
  return same && same->ClassType() == AComponent->ClassType() ? same : AComponent;
}

// Copies field by field with the duplicate check locked, since a half-copied item may briefly
// equal another registration. The lock and the collection's update are released on both the normal
// and the exception path, and must stay paired.
void TkxPopupMenuInfo::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TkxPopupMenuInfo*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  TCollection* infos = Collection();
  if (infos) infos->BeginUpdate();
  LockValidation();
  try {
    SetIndex(source->Index());
    SetPopupMenu(TranslateComponent(source->PopupMenu()));
    OnPopup = source->OnPopup;
    SetHitTypes(source->HitTypes());
    // The cast relies on TranslateComponent returning either the source's view or a component of
    // the very same class.
    SetGridView(static_cast<TkxCustomGridView*>(TranslateComponent(source->GridView())));
    SetViewClass(source->ViewClass());
  } catch (...) {
    UnlockValidation();
    if (infos) infos->EndUpdate();
    throw;
  }
  UnlockValidation();
  if (infos) infos->EndUpdate();
}

const TPropTable& TkxPopupMenuInfo::PublishedProperties() {
  using O = TkxPopupMenuInfo;
  // ViewClass is not among the published properties; it is set only in code.
  static constexpr TPropInfo props[] = {
      Published<&O::GridView, &O::SetGridView>("GridView"),
      Published<&O::HitTypes, &O::SetHitTypes>("HitTypes"),
      Published<&O::GetIndex, &O::SetIndexPublished>("Index"),
      Published<&O::OnPopup, &O::OnPopup>("OnPopup"),
      Published<&O::PopupMenu, &O::SetPopupMenu>("PopupMenu"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TkxPopupMenuInfos::TkxPopupMenuInfos(TkxCustomGridPopupMenu* AOwner)
    : TCollection(&TkxPopupMenuInfo::StaticClass()), owner_(AOwner) {}

TPersistent* TkxPopupMenuInfos::GetOwner() { return owner_; }

// ---------------------------------------------------------------------------
// The base component

TkxCustomGridPopupMenu::TkxCustomGridPopupMenu(TComponent* AOwner) : TComponent(AOwner) {
  popupMenuInfos_ = Create<TkxPopupMenuInfos>(this);
}

// The collection is not an owned component, so it has to be freed here by hand.
TkxCustomGridPopupMenu::~TkxCustomGridPopupMenu() { popupMenuInfos_->Free(); }

// The base knows no search rule. Descendants override this, and CheckRegistration depends on their
// answer to detect duplicates.
TkxPopupMenuInfo* TkxCustomGridPopupMenu::FindPopupMenuInfo(TComponent*, TkxCustomGridView*, bool) {
  return nullptr;
}

// The first menu that takes the key ends the search. Bit 0 of the message result marks the key as
// handled and the other bits are kept. Registrations with no menu, or with one that is not a
// TPopupMenu, are passed over by the cast.
bool TkxCustomGridPopupMenu::IsShortCut(TWMKey& Message) {
  if (ComponentState().Contains(csDesigning)) return false;
  for (int i = 0; i < GetPopupMenuInfoCount(); ++i)
    if (auto* menu = dynamic_cast<TPopupMenu*>(GetPopupMenuInfo(i)->PopupMenu()))
      if (menu->IsShortCut(Message)) {
        Message.Result |= 1;
        return true;
      }
  return false;
}

// Adds without a duplicate check, because the fields are filled one at a time. Callers must first
// look for an existing registration, as the Register methods do.
TkxPopupMenuInfo* TkxCustomGridPopupMenu::AddPopupMenuInfo(TComponent* APopupMenu,
                                                           TkxGridViewHitTypes AHitTypes,
                                                           TkxCustomGridView* AView,
                                                           TClass AViewClass,
                                                           TkxGridOnPopupProc AOnPopup) {
  auto* info = static_cast<TkxPopupMenuInfo*>(popupMenuInfos_->Add());
  info->LockValidation();
  try {
    info->SetPopupMenu(APopupMenu);
    info->OnPopup = AOnPopup;
    info->SetGridView(AView);
    info->SetViewClass(AViewClass);
    info->SetHitTypes(AHitTypes);
  } catch (...) {
    info->UnlockValidation();
    throw;
  }
  info->UnlockValidation();
  return info;
}

// A null AView clears the view of every registration. The items stay in the collection with their
// menu and hit types. The check is locked because clearing may leave several registrations with
// the same menu and no view.
void TkxCustomGridPopupMenu::ClearGridView(TkxCustomGridView* AView) {
  for (int i = 0; i < GetPopupMenuInfoCount(); ++i) {
    TkxPopupMenuInfo* info = GetPopupMenuInfo(i);
    if (AView && info->GridView() != AView) continue;
    info->LockValidation();
    try {
      info->SetGridView(nullptr);
    } catch (...) {
      info->UnlockValidation();
      throw;
    }
    info->UnlockValidation();
  }
}

void TkxCustomGridPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (auto* view = dynamic_cast<TkxCustomGridView*>(AComponent)) {
    // A view is never a registration's menu, so the loop over menus below can be skipped.
    ClearGridView(view);
    return;
  }
  for (int i = GetPopupMenuInfoCount() - 1; i >= 0; --i) {
    TkxPopupMenuInfo* info = GetPopupMenuInfo(i);
    if (info->PopupMenu() != AComponent) continue;
    // Losing a menu is no new registration: no duplicate check, which could
    // raise in the middle of the menu's destruction.
    info->LockValidation();
    info->SetPopupMenu(nullptr);
    info->UnlockValidation();
  }
}

// ---------------------------------------------------------------------------
// The built-in registry

TkxPopupMenuInfo* TkxGridDefaultPopupMenu::FindPopupMenuInfo(TComponent* APopupMenu,
                                                             TkxCustomGridView* AView,
                                                             bool AInherited) {
  return FindPopupMenuInfoByClass(APopupMenu, AView ? AView->ClassType() : nullptr, AInherited);
}

// An exact class match wins at once; otherwise, with AInherited, the nearest registered ancestor
// is returned. Suppose B derives from A, C derives from B, and the menu is registered for A and B:
// a search for C returns B's registration in either order, since B replaces A as candidate but A
// does not replace B. A null menu matches only registrations without a menu.
TkxPopupMenuInfo* TkxGridDefaultPopupMenu::FindPopupMenuInfoByClass(TComponent* APopupMenu,
                                                                    TClass AViewClass,
                                                                    bool AInherited) {
  TkxPopupMenuInfo* candidate = nullptr;
  for (int i = 0; i < GetPopupMenuInfoCount(); ++i) {
    TkxPopupMenuInfo* info = GetPopupMenuInfo(i);
    if (info->PopupMenu() != APopupMenu) continue;
    if (info->ViewClass() == AViewClass) return info;
    if (AInherited && AViewClass && info->ViewClass() &&
        AViewClass->InheritsFrom(info->ViewClass()) &&
        (!candidate || info->ViewClass()->InheritsFrom(candidate->ViewClass())))
      candidate = info;
  }
  return candidate;
}

// If the menu is already registered for this class or an ancestor, that registration's hit types
// are widened and AOnPopup is not used. With a menu registered for A with type x, registering it
// for a descendant of A with type y gives A's registration both x and y, so y then applies to all
// views of class A as well.
void TkxGridDefaultPopupMenu::RegisterPopupMenu(TComponent* APopupMenu,
                                                TkxGridViewHitTypes AHitTypes, TClass AViewClass,
                                                TkxGridOnPopupProc AOnPopup) {
  if (!AViewClass) return;
  if (TkxPopupMenuInfo* info = FindPopupMenuInfoByClass(APopupMenu, AViewClass, true))
    info->SetHitTypes(info->HitTypes() + AHitTypes);
  else
    AddPopupMenuInfo(APopupMenu, AHitTypes, nullptr, AViewClass, AOnPopup);
}

// Works on the exact class only, so an ancestor's registration is left alone. The registration is
// freed when the given set equals its own; otherwise the types are subtracted and it stays, even
// if none remain.
void TkxGridDefaultPopupMenu::UnregisterPopupMenu(TComponent* APopupMenu, TClass AViewClass,
                                                  TkxGridViewHitTypes AHitTypes) {
  TkxPopupMenuInfo* info = FindPopupMenuInfoByClass(APopupMenu, AViewClass, false);
  if (!info) return;
  if (info->HitTypes() == AHitTypes)
    info->Free();
  else
    info->SetHitTypes(info->HitTypes() - AHitTypes);
}

// ---------------------------------------------------------------------------
// The grid popup menu

TkxGridNotificationKinds TkxGridContextPopupNotification::GetNotificationKinds() {
  return TkxGridNotificationKinds{gnkContextPopup, gnkKeyDown};
}

// For gnkContextPopup, AData is no pointer to data but a flag: non-null means that the keyboard
// asked for the menu. For gnkKeyDown it points to the key message, and IsShortCut reports back
// through that message's Result.
void TkxGridContextPopupNotification::Notify(TkxGridNotificationKind AKind, void* AData) {
  if (AKind == gnkContextPopup)
    owner_->HandleContextPopup(AData != nullptr);
  else if (AKind == gnkKeyDown && AData)
    owner_->IsShortCut(*static_cast<TWMKey*>(AData));
}

TkxGridPopupMenu::TkxGridPopupMenu(TComponent* AOwner) : TkxCustomGridPopupMenu(AOwner) {
  // Made in the constructor because SetGrid hands it to the grid and may be called before
  // AfterConstruction.
  notification_ = Create<TkxGridContextPopupNotification>(this);
}

// The owned components join the component once it is whole.
void TkxGridPopupMenu::AfterConstruction() {
  TkxCustomGridPopupMenu::AfterConstruction();
  // The registry has to exist before the built-in menus are created, since CreateBuiltInPopupMenus
  // returns at once without it.
  builtInPopupMenus_ = Create<TkxGridDefaultPopupMenu>(this);
  CreateBuiltInPopupMenus();
  operationHelper_ = Create<TkxGridOperationHelper>(this);
}

void TkxGridPopupMenu::BeforeDestruction() {
  // Goes first, because the menus are found through the registry that is freed further down.
  DestroyBuiltInPopupMenus();
  if (operationHelper_) operationHelper_->Free();
  operationHelper_ = nullptr;
  if (builtInPopupMenus_) builtInPopupMenus_->Free();
  builtInPopupMenus_ = nullptr;
  if (grid_) {
    if (!grid_->ComponentState().Contains(csDestroying)) grid_->RemoveFreeNotification(this);
    // Done even when the grid is being destroyed: the destructor frees notification_, and the grid
    // must not keep a pointer to it.
    grid_->RemoveNotification(notification_);
    grid_ = nullptr;
  }
  TkxCustomGridPopupMenu::BeforeDestruction();
}

TkxGridPopupMenu::~TkxGridPopupMenu() { notification_->Free(); }

// Leaving a live grid undoes both links to it and clears the view of all registrations of this
// component, as those views belonged to the old grid. The per-class registrations in the registry
// are untouched, so they serve the next grid too. A grid already being destroyed is simply let go.
void TkxGridPopupMenu::SetGrid(TkxGrid* Value) {
  if (grid_ == Value) return;
  if (operationHelper_) operationHelper_->SetGrid(Value);
  if (grid_ && !grid_->ComponentState().Contains(csDestroying)) {
    grid_->RemoveNotification(notification_);
    grid_->RemoveFreeNotification(this);
    ClearGridView(nullptr);
  }
  grid_ = Value;
  if (grid_) {
    grid_->FreeNotification(this);
    grid_->AddNotification(notification_);
  }
}

// Registers each source item anew instead of copying it. Items without a view therefore go to the
// built-in registry by class, and items for the same menu and view merge their hit types. An item
// with neither a view nor a view class is dropped.
void TkxGridPopupMenu::SetPopupMenus(TkxPopupMenuInfos* Value) {
  PopupMenuInfos()->Clear();
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TkxPopupMenuInfo* source = Value->Items(i);
    if (source->GridView())
      RegisterPopupMenu(source->PopupMenu(), source->HitTypes(), source->GridView(),
                        source->OnPopup);
    else
      RegisterPopupMenuForViewClass(source->PopupMenu(), source->HitTypes(), source->ViewClass(),
                                    source->OnPopup);
  }
}

// Switching off frees the menus, but their registrations stay in the registry with a null menu,
// and PopupBuiltInMenu passes over them. Switching on again creates new menus with new
// registrations.
void TkxGridPopupMenu::SetUseBuiltInPopupMenus(bool Value) {
  if (useBuiltInPopupMenus_ == Value) return;
  if (Value)
    CreateBuiltInPopupMenus();
  else
    DestroyBuiltInPopupMenus();
  useBuiltInPopupMenus_ = Value;
}

void TkxGridPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  // The inherited call clears the registrations that refer to the component; the lines after it
  // drop this class's own pointers.
  TkxCustomGridPopupMenu::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == grid_) grid_ = nullptr;
  if (AComponent == builtInPopupMenus_) builtInPopupMenus_ = nullptr;
  if (AComponent == operationHelper_) operationHelper_ = nullptr;
  if (AComponent == hitGridView_) hitGridView_ = nullptr;
}

// Own registrations match only on the exact menu and view and come first. With ASearchBuiltIn, the
// registry is then searched by the view's class, ancestors included.
TkxPopupMenuInfo* TkxGridPopupMenu::FindPopupMenuInfo(TComponent* APopupMenu,
                                                      TkxCustomGridView* AView,
                                                      bool ASearchBuiltIn) {
  for (int i = 0; i < GetPopupMenuInfoCount(); ++i) {
    TkxPopupMenuInfo* info = GetPopupMenuInfo(i);
    if (info->PopupMenu() == APopupMenu && info->GridView() == AView) return info;
  }
  // A built-in registration without a menu is what a destroyed built-in menu
  // left: it is no registration of nil menus, whose procedures it would take.
  if (ASearchBuiltIn && builtInPopupMenus_ && AView && APopupMenu)
    return builtInPopupMenus_->FindPopupMenuInfoByClass(APopupMenu, AView->ClassType(), true);
  return nullptr;
}

bool TkxGridPopupMenu::IsShortCut(TWMKey& Message) {
  if (TkxCustomGridPopupMenu::IsShortCut(Message)) return true;
  return builtInPopupMenus_ && builtInPopupMenus_->IsShortCut(Message);
}

// When the menu is one of the registry's, the match is by class, so the new hit types widen the
// registration for all views of that class and not just for AView. AOnPopup is used only when a
// new registration is added.
void TkxGridPopupMenu::RegisterPopupMenu(TComponent* APopupMenu, TkxGridViewHitTypes AHitTypes,
                                         TkxCustomGridView* AView, TkxGridOnPopupProc AOnPopup) {
  if (!AView) return;
  if (TkxPopupMenuInfo* info = FindPopupMenuInfo(APopupMenu, AView, true))
    info->SetHitTypes(info->HitTypes() + AHitTypes);
  else
    AddPopupMenuInfo(APopupMenu, AHitTypes, AView, nullptr, AOnPopup);
}

void TkxGridPopupMenu::RegisterPopupMenuForViewClass(TComponent* APopupMenu,
                                                     TkxGridViewHitTypes AHitTypes,
                                                     TClass AViewClass,
                                                     TkxGridOnPopupProc AOnPopup) {
  if (builtInPopupMenus_)
    builtInPopupMenus_->RegisterPopupMenu(APopupMenu, AHitTypes, AViewClass, AOnPopup);
}

void TkxGridPopupMenu::UnregisterPopupMenu(TComponent* APopupMenu, TkxCustomGridView* AView,
                                           TkxGridViewHitTypes AHitTypes) {
  // The registry is left out of the search, so a call for one view cannot free or narrow a
  // registration shared by a whole class.
  TkxPopupMenuInfo* info = FindPopupMenuInfo(APopupMenu, AView, false);
  if (!info) return;
  if (info->HitTypes() == AHitTypes)
    info->Free();
  else
    info->SetHitTypes(info->HitTypes() - AHitTypes);
}

void TkxGridPopupMenu::UnregisterPopupMenuForViewClass(TComponent* APopupMenu, TClass AViewClass,
                                                       TkxGridViewHitTypes AHitTypes) {
  if (builtInPopupMenus_)
    builtInPopupMenus_->UnregisterPopupMenu(APopupMenu, AViewClass, AHitTypes);
}

// The handler may destroy this component, which the guard detects. False means refused or
// destroyed, and the callers then return without touching a member again. Without a handler the
// popup is allowed.
bool TkxGridPopupMenu::DoOnPopup(TComponent* APopupMenu, TkxCustomGridHitTest* AHitTest, int X,
                                 int Y) {
  bool allow = true;
  if (!OnPopup) return true;
  TkxGridPopupMenuGuard guard(this);
  OnPopup(APopupMenu, AHitTest, X, Y, allow);
  return guard.Alive() && allow;
}

// Finds a place for a menu when there is no mouse position: the bottom left corner of the focused
// cell, else of the focused record, else the view's origin with a "none" hit. The point is in the
// client coordinates of the view's site. Views that are not table views return false and get no
// menu from the keyboard.
bool TkxGridPopupMenu::KeyboardHit(TPoint& APoint, TkxCustomGridHitTest*& AHitTest) {
  auto* view = dynamic_cast<TkxCustomGridTableView*>(hitGridView_);
  if (!view) return false;
  TkxCustomGridTableController* controller = view->GetController();
  TkxCustomGridRecord* record = controller ? controller->FocusedRecord() : nullptr;
  // A record scrolled out of sight has no view info to take bounds from. It is scrolled into view
  // and the focused record is read again.
  if (record && !record->HasViewInfo()) {
    record->MakeVisible();
    record = controller->FocusedRecord();
  }
  TkxCustomGridRecordViewInfo* recordInfo = record ? record->ViewInfo() : nullptr;
  if (recordInfo) {
    TkxCustomGridTableItem* item = controller->FocusedItem();
    TkxCustomGridViewCellViewInfo* cell = item ? item->GetFocusedCellViewInfo() : nullptr;
    if (cell) {
      APoint = TPoint(cell->Bounds.Left, cell->Bounds.Bottom);
    } else {
      // The record's own view info stands in for the cell, so the hit test is of the record's
      // class. The left edge is held at 0: a record with Left -120 and Bottom 80 gives the point
      // (0, 80).
      cell = recordInfo;
      APoint =
          TPoint(std::max(0, static_cast<int>(recordInfo->Bounds.Left)), recordInfo->Bounds.Bottom);
    }
    AHitTest = TkxCustomGridHitTest::Instance(cell->GetHitTestClass(), APoint);
    cell->InitHitTest(AHitTest);
  } else {
    APoint = TPoint(0, 0);
    AHitTest = TkxCustomGridHitTest::Instance<TkxGridViewNoneHitTest>(APoint);
    if (auto* info = dynamic_cast<TkxCustomGridViewInfo*>(view->ViewInfo()))
      info->InitHitTest(AHitTest);
  }
  return true;
}

// Stores the hit in the members that the later steps read. The result tells whether a registration
// took the request, which is also the case when OnPopup refused it. User registrations go first,
// so the built-in menus are tried only if none of them applied.
bool TkxGridPopupMenu::HandleContextPopup(bool AFromKeyboard) {
  hitGridView_ = grid_ ? grid_->FocusedView() : nullptr;
  if (!hitGridView_) return false;
  TWinControl* site = hitGridView_->GetSite();
  TPoint screen;
  int code;
  if (AFromKeyboard) {
    TPoint point;
    TkxCustomGridHitTest* test = nullptr;
    if (!KeyboardHit(point, test)) return false;
    hitTest_ = test;
    code = test->HitTestCode();
    // From the keyboard the point is relative to the view's site; from the mouse it is relative to
    // the grid.
    hitPoint_ = point;
    screen = site ? site->ClientToScreen(point) : point;
  } else {
    screen = Mouse->CursorPos();
    hitPoint_ = grid_->ScreenToClient(screen);
    hitTest_ = grid_->ViewInfo()->GetHitTest(hitPoint_.X, hitPoint_.Y);
    code = hitTest_->HitTestCode();
    // Hits outside the focused view's site are the grid's own.
    if (!site || !site->ClientRect().Contains(site->ScreenToClient(screen)))
      code += kOutsideSiteOffset;
  }
  hitType_ = HitTestCodeToHitType(code);
  return PopupUserMenu(screen.X, screen.Y) || PopupBuiltInMenu(screen.X, screen.Y);
}

bool TkxGridPopupMenu::IsGridLevelHit() const {
  return hitType_ == gvhtGridNone || hitType_ == gvhtGridTab;
}

// False lets the caller go on to the next registration: there is no menu, or it is of a kind that
// cannot be shown. A refusal by OnPopup still returns true, so no other menu appears in its place.
// A menu that supplies its own procedure is shown through that, even if it is also a TPopupMenu.
bool TkxGridPopupMenu::ShowRegisteredMenu(TkxPopupMenuInfo* AInfo, int X, int Y) {
  TComponent* menu = AInfo->PopupMenu();
  if (!menu) return false;
  IkxGridPopupProcProvider* provider = nullptr;
  if (menu->GetInterface(IIDOf<IkxGridPopupProcProvider>(), reinterpret_cast<void**>(&provider)) &&
      provider) {
    if (DoOnPopup(menu, hitTest_, X, Y)) {
      TkxGridOnPopupProc proc;
      provider->GetPopupProc(proc);
      if (proc) proc(menu, hitTest_, X, Y);
    }
    return true;
  }
  if (auto* popup = dynamic_cast<TPopupMenu*>(menu)) {
    if (DoOnPopup(menu, hitTest_, X, Y)) popup->Popup(X, Y);
    return true;
  }
  return false;
}

// The first registration in index order that fits the hit type and view wins. The view is compared
// with the pattern view of the focused one, so a registration must refer to the pattern. For hits
// on the grid's empty area or a tab the view does not matter.
bool TkxGridPopupMenu::PopupUserMenu(int X, int Y) {
  TkxCustomGridView* pattern = hitGridView_->GetPatternGridView();
  for (int i = 0; i < GetPopupMenuInfoCount(); ++i) {
    TkxPopupMenuInfo* info = GetPopupMenuInfo(i);
    if (!HasHitType(info->HitTypes(), hitType_)) continue;
    if (info->GridView() != pattern && !IsGridLevelHit()) continue;
    if (!info->OnPopup) {
      if (ShowRegisteredMenu(info, X, Y)) return true;
      continue;
    }
    // A registration with a procedure but no menu fires only with AlwaysFireOnPopup; the procedure
    // then receives a null menu.
    if (!info->PopupMenu() && !alwaysFireOnPopup_) continue;
    // The registration's procedure may free it: keep what it needs.
    TkxGridOnPopupProc proc = info->OnPopup;
    TComponent* menu = info->PopupMenu();
    if (DoOnPopup(menu, hitTest_, X, Y)) proc(menu, hitTest_, X, Y);
    return true;
  }
  return false;
}

// Takes only registrations that have both a menu and a procedure. An exact class match, or any
// registration at all for a grid-level hit, ends the search. Otherwise the nearest ancestor class
// that has this hit type wins, so a descendant's registration for other hit types does not hide
// it.
bool TkxGridPopupMenu::PopupBuiltInMenu(int X, int Y) {
  if (!builtInPopupMenus_) return false;
  TClass viewClass = hitGridView_->ClassType();
  TkxPopupMenuInfo* found = nullptr;
  for (int i = 0; i < builtInPopupMenus_->GetPopupMenuInfoCount(); ++i) {
    TkxPopupMenuInfo* info = builtInPopupMenus_->GetPopupMenuInfo(i);
    if (!HasHitType(info->HitTypes(), hitType_) || !info->OnPopup || !info->PopupMenu()) continue;
    if (info->ViewClass() == viewClass || IsGridLevelHit()) {
      found = info;
      break;
    }
    if (info->ViewClass() && viewClass->InheritsFrom(info->ViewClass()) &&
        (!found || info->ViewClass()->InheritsFrom(found->ViewClass())))
      found = info;
  }
  if (!found) return false;
  // Copied before OnPopup runs, because the handler may remove the registration.
  TkxGridOnPopupProc proc = found->OnPopup;
  TComponent* menu = found->PopupMenu();
  if (DoOnPopup(menu, hitTest_, X, Y)) proc(menu, hitTest_, X, Y);
  return true;
}

// ---------------------------------------------------------------------------
// Built-in menus

namespace {

// One built-in menu kind: each popup menu component creates its own instance of MenuClass and
// registers it for ViewClass with these hit types.
struct TGridPopupMenuClassEntry {
  TComponentClass MenuClass;
  TkxGridViewHitTypes HitTypes;
  TClass ViewClass;
};

// Null before InitializeGridPopupMenu and after FinalizeGridPopupMenu; users of the list check for
// that.
std::vector<TGridPopupMenuClassEntry>* gridPopupMenuClasses = nullptr;

}  // namespace

// Ignored while the list does not exist. Popup menu components that already have their built-in
// menus do not gain the new class until those menus are created again.
void RegisterGridPopupMenuClass(TComponentClass AMenuClass, TkxGridViewHitTypes AHitTypes,
                                TClass AViewClass) {
  if (gridPopupMenuClasses && AMenuClass)
    gridPopupMenuClasses->push_back({AMenuClass, AHitTypes, AViewClass});
}

int GridPopupMenuClassCount() {
  return gridPopupMenuClasses ? static_cast<int>(gridPopupMenuClasses->size()) : 0;
}

void TkxGridPopupMenu::CreateBuiltInPopupMenus() {
  if (!gridPopupMenuClasses || !builtInPopupMenus_) return;
  for (const TGridPopupMenuClassEntry& entry : *gridPopupMenuClasses) {
    TComponent* menu = entry.MenuClass->Create(this);
    // Stays empty if the menu supplies no procedure. The menu is registered even so and can answer
    // shortcuts, but PopupBuiltInMenu will not show it.
    TkxGridOnPopupProc proc;
    IkxGridPopupProcProvider* provider = nullptr;
    if (menu->GetInterface(IIDOf<IkxGridPopupProcProvider>(),
                           reinterpret_cast<void**>(&provider)) &&
        provider)
      provider->GetPopupProc(proc);
    builtInPopupMenus_->RegisterPopupMenu(menu, entry.HitTypes, entry.ViewClass, proc);
  }
}

// Compares the exact class, so a menu of a derived class is not returned. Registrations whose menu
// is gone are skipped.
TComponent* TkxGridPopupMenu::FindBuiltInPopupMenu(TClass AMenuClass) {
  if (!builtInPopupMenus_) return nullptr;
  for (int i = 0; i < builtInPopupMenus_->GetPopupMenuInfoCount(); ++i) {
    TComponent* menu = builtInPopupMenus_->GetPopupMenuInfo(i)->PopupMenu();
    if (menu && menu->ClassType() == AMenuClass) return menu;
  }
  return nullptr;
}

// Frees one menu for each entry in the class list. Freeing a menu notifies the registry, which
// sets that registration's menu to null, so a second entry with the same menu class finds the next
// instance and not the freed one.
void TkxGridPopupMenu::DestroyBuiltInPopupMenus() {
  if (!gridPopupMenuClasses) return;
  for (const TGridPopupMenuClassEntry& entry : *gridPopupMenuClasses)
    if (TComponent* menu = FindBuiltInPopupMenu(entry.MenuClass)) menu->Free();
}

const TPropTable& TkxGridPopupMenu::PublishedProperties() {
  using O = TkxGridPopupMenu;
  static constexpr TPropInfo props[] = {
      Published<&O::AlwaysFireOnPopup, &O::SetAlwaysFireOnPopup>("AlwaysFireOnPopup")
          .Default(false),
      Published<&O::Grid, &O::SetGrid>("Grid"),
      Published<&O::PopupMenus, &O::SetPopupMenus>("PopupMenus"),
      Published<&O::UseBuiltInPopupMenus, &O::SetUseBuiltInPopupMenus>("UseBuiltInPopupMenus")
          .Default(true),
      Published<&O::OnMenuItemClick, &O::OnMenuItemClick>("OnMenuItemClick"),
      Published<&O::OnPopup, &O::OnPopup>("OnPopup"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeGridPopupMenu() {
  CreateViewOperationHelpers();
  // A repeated call keeps the list and the classes already registered in it.
  if (!gridPopupMenuClasses) gridPopupMenuClasses = new std::vector<TGridPopupMenuClassEntry>();
}

void FinalizeGridPopupMenu() {
  delete gridPopupMenuClasses;
  // Set to null so that later calls see no list, and a new InitializeGridPopupMenu can start with
  // an empty one.
  gridPopupMenuClasses = nullptr;
  DestroyViewOperationHelpers();
}

KL_CLASS_IMPL(TkxPopupMenuInfo)
KL_CLASS_IMPL(TkxPopupMenuInfos)
KL_CLASS_IMPL(TkxCustomGridPopupMenu)
KL_CLASS_IMPL(TkxGridDefaultPopupMenu)
KL_CLASS_IMPL(TkxGridContextPopupNotification)
KL_CLASS_IMPL(TkxGridPopupMenu)
