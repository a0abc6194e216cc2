/*
 * Ties a dockable window to an item tree: the window works out orientation and limits from its
 * dock or floating state, hands them to its view, and the view lays the items out and reports the
 * content size back. The root item, chevron item and view are made in AfterConstruction and freed
 * in BeforeDestruction, so methods that can run outside that span test the pointers first.
 * PrepareView has to come before a layout of the current state, because the layout clears the row
 * limit it reads. Mouse input first updates the view's selected viewer, and hints, cursor,
 * dragging and the menu loop then work from that viewer. Child controls are kept in step with
 * control items through the control-change messages and, after loading, through Loaded.
 */
#include "BarToolbar.h"

#include <algorithm>
#include <functional>

#include "BarCommon.h"
#include "BarConsts.h"

namespace {

// Every control item in Item's tree that shows Control.
void CollectControlItems(TBarCustomItem* Item, TControl* Control,
                         std::vector<TBarControlItem*>& Found) {
  for (int i = 0; i < Item->Count(); ++i) {
    TBarCustomItem* child = Item->Items(i);
    if (auto* c = dynamic_cast<TBarControlItem*>(child); c && c->Control() == Control)
      Found.push_back(c);
    // The search goes on below a match too, so one control shown by several items at different
    // depths yields all of them, parents before their children.
    CollectControlItems(child, Control, Found);
  }
}

bool DirectControlItemShows(TBarCustomItem* Root, TControl* Control) {
  for (int i = 0; i < Root->Count(); ++i)
    if (auto* c = dynamic_cast<TBarControlItem*>(Root->Items(i)); c && c->Control() == Control)
      return true;
  return false;
}

// The chevron's caption: the short hint, its "&" shown as they are.
AnsiString ChevronCaptionOf(const AnsiString& Hint) { return DoubleAmpersands(GetShortHint(Hint)); }

}  // namespace

// ---------------------------------------------------------------------------
// The toolbar's view

TBarToolbarView::TBarToolbarView(TComponent* AOwner, TBarView* AParentView,
                                 TBarCustomItem* AParentItem, TWinControl* AWindow, bool AIsToolbar,
                                 bool ACustomizing, bool APriorityOrdering)
    : TBarView(AOwner, AParentView, AParentItem, AWindow, AIsToolbar, ACustomizing,
               APriorityOrdering),
      toolbar_(dynamic_cast<TBarCustomToolbar*>(AOwner)) {}

// The base size is recorded even when the toolbar does not size itself, because GetContentSize
// answers from it.
void TBarToolbarView::SizeWindowToContent(int Width, int Height) {
  if (!toolbar_) return;
  toolbar_->contentSize_ = BaseSize();
  if (toolbar_->SizesItself()) toolbar_->ApplyContentSize(Width, Height);
}

void TBarToolbarView::DoLayoutViewers(TPoint& TotalSize) {
  if (!toolbar_) {
    inherited::DoLayoutViewers(TotalSize);
    return;
  }
  // The row limit serves one layout only. PrepareView has already turned it into the view's
  // chevron gap, and a value left here would be read again by the next PrepareView.
  toolbar_->RowLengthLimit() = 0;
  toolbar_->RowMinimumSize(TotalSize);
  // A full-size toolbar fills its line even with few items: with a wrap extent of 390 and a
  // minimum of (0, 26), a horizontal one starts from (390, 26). A floating orientation matches
  // neither test and keeps the row minimum.
  if (toolbar_->FullSize()) {
    if (Orientation() == axHorizontal) TotalSize.X = std::max<LONG>(TotalSize.X, WrapExtent());
    if (Orientation() == axVertical) TotalSize.Y = std::max<LONG>(TotalSize.Y, WrapExtent());
  }
  // Moving the controls of control items must not realign the toolbar; a
  // resize handler may free the toolbar, and this view with it.
  TBarCustomToolbar* const toolbar = toolbar_;
  const TLiveToken alive(toolbar);
  ++toolbar->layoutLock_;
  try {
    inherited::DoLayoutViewers(TotalSize);
  } catch (...) {
    if (alive) --toolbar->layoutLock_;
    throw;
  }
  --toolbar->layoutLock_;
}

// A limit worked out for the earlier content must not shape the next layout, so it is dropped
// along with the layout.
void TBarToolbarView::MarkLayoutStale() {
  if (toolbar_) toolbar_->RowLengthLimit() = 0;
  inherited::MarkLayoutStale();
}

// The toolbar's own Font counts only while SystemFont is off; this is why a font change in WndProc
// causes a new size only in that case.
TFont* TBarToolbarView::GetFont() {
  if (!toolbar_ || toolbar_->SystemFont()) return inherited::GetFont();
  return toolbar_->Font();
}

TBarCustomItem* TBarToolbarView::GetChevronButtonItem() {
  return toolbar_ ? toolbar_->ChevronItem() : nullptr;
}

TBarCustomItem* TBarToolbarView::GetWindowButtonsItem() {
  return toolbar_ ? toolbar_->windowButtonsItem_ : nullptr;
}

TBarCustomItem* TBarToolbarView::GetSystemMenuItem() {
  return toolbar_ ? toolbar_->systemMenuItem_ : nullptr;
}

// ---------------------------------------------------------------------------
// The chevron item and its viewer

TBarChevronItem::TBarChevronItem(TComponent* AOwner)
    : TBarCustomItem(AOwner), toolbar_(dynamic_cast<TBarCustomToolbar*>(AOwner)) {
  SetItemTraits(ItemTraits() + itOpensSubmenu + itManualOpen);
  const AnsiString hint = LoadResString(&SBarChevronHint);
  SetHint(hint);
  SetCaption(ChevronCaptionOf(hint));
}

TBarView* TBarChevronItem::GetOverflowSourceView() { return toolbar_ ? toolbar_->View() : nullptr; }

TBarItemViewerClass TBarChevronItem::GetItemViewerClass(TBarView* View) {
  (void)View;
  return &TBarChevronItemViewer::StaticClass();
}

void TBarChevronItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected,
                                  bool IsPushed, bool UseDisabledShadow) {
  (void)UseDisabledShadow;
  HDC dc = Canvas->Handle();
  TRect r = ClientAreaRect;
  const bool enabled = Item()->Enabled();
  // A disabled chevron gets no edge in any state. While designing, a selected one is not raised,
  // but a pushed one is still drawn sunken.
  if (enabled) {
    if (IsPushed)
      DrawEdge(dc, r.Ptr(), BDR_SUNKENOUTER, BF_RECT);
    else if (IsSelected && !Item()->ComponentState().Contains(csDesigning))
      DrawEdge(dc, r.Ptr(), BDR_RAISEDINNER, BF_RECT);
  }
  // Two chevrons pointing along the line; rows of 8 pixels, bit 7 leftmost.
  static const BYTE kHorizontal[8] = {0xCC, 0x66, 0x33, 0x66, 0xCC, 0x00, 0x00, 0x00};
  static const BYTE kVertical[8] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
  const bool vertical = View()->Orientation() == axVertical;
  // The glyph is 5 by 8 pixels on a vertical toolbar and 8 by 5 otherwise. For a vertical button
  // area from (0, 0) to (22, 12) it covers (13, 2) to (18, 10), measured from the right edge.
  TRect glyph;
  if (vertical) {
    glyph = TRect(r.Right - 9, r.Top + 2, r.Right - 4, r.Top + 10);
  } else {
    // The glyph sits at a fixed height from the toolbar's top, not the
    // button's.
    glyph = TRect(r.Left + 2, 4, r.Left + 10, 9);
  }
  // A pushed button's glyph moves one pixel right and down, along with the sunken edge.
  if (IsPushed) OffsetRect(glyph.Ptr(), 1, 1);
  DrawMonoGlyph(dc, vertical ? kVertical : kHorizontal, glyph, enabled);
}

// ---------------------------------------------------------------------------
// Construction and destruction

TBarCustomToolbar::TBarCustomToolbar(TComponent* AOwner) : TBarCustomDockableWindow(AOwner) {
  // Child controls may be placed on the toolbar, hence csAcceptsControls. Without csCaptureMouse a
  // plain press does not capture the mouse; ClearHotViewer leaves the hot viewer alone as long as
  // the toolbar holds the capture.
  TControlStyle style = ControlStyle();
  style += TControlStyle{csAcceptsControls, csActionClient};
  style -= csCaptureMouse;
  SetControlStyle(style);
  // Corner sizing and cursor clipping are for floating windows that resize
  // themselves by frame; a toolbar sizes itself by its items.
  SetSizingOptions(0);
  SetColor(clBtnFace);
  SetBounds(Left(), Top(), 23, 22);
}

TBarCustomToolbar::~TBarCustomToolbar() = default;

TComponentClass TBarCustomToolbar::GetRootItemClass() { return &TBarRootItem::StaticClass(); }

TComponentClass TBarCustomToolbar::GetChevronItemClass() { return &TBarChevronItem::StaticClass(); }

TBarViewClass TBarCustomToolbar::GetViewClass() { return &TBarToolbarView::StaticClass(); }

void TBarCustomToolbar::AfterConstruction() {
  inherited::AfterConstruction();
  // The classes come from overridable class functions, so the parts are made
  // once the object has its final class.
  items_ = static_cast<TBarRootItem*>(GetRootItemClass()->Create(this));
  items_->SetItemParentComponent(this);
  chevronItem_ = static_cast<TBarChevronItem*>(GetChevronItemClass()->Create(this));
  // The chevron has no children of its own but links to the root item's, so the root must exist
  // before this call.
  chevronItem_->SetLinkSubitems(items_);
  const bool designing = ComponentState().Contains(csDesigning);
  // The view has no parent view and uses the toolbar itself as its window. Its last argument,
  // priority ordering, agrees with SetChevronMoveItems for the initial value true: on at run time,
  // off while designing.
  view_ = static_cast<TBarToolbarView*>(
      GetViewClass()->Create(this, nullptr, items_, this, true, false, !designing));
  view_->SetColor(clBtnFace);
}

// The order follows the references: the view uses both items, and the chevron links to the root
// item, so each goes before what it refers to. The system character hook and the shortcut
// registration end first, while the toolbar is still whole.
void TBarCustomToolbar::BeforeDestruction() {
  SetSysCharHook(false);
  UnregisterShortCuts();
  FreeAndNil(view_);
  FreeAndNil(chevronItem_);
  FreeAndNil(items_);
  inherited::BeforeDestruction();
}

// ---------------------------------------------------------------------------
// Sizing

void TBarCustomToolbar::ComputeSizeFor(bool UseCurrent, TPoint& Size, TBarDock* Dock,
                                       bool AFloating) {
  // Until the view exists there is nothing to measure, so the present outer size is the answer.
  if (!view_) {
    Size = TPoint(Width(), Height());
    return;
  }
  // With UseCurrent the view itself is set up for the present state and laid out. Otherwise the
  // size is asked for a dock or floating state the toolbar may not be in, so its settings go to
  // ComputeLayout as arguments and PrepareView is not involved.
  if (UseCurrent) {
    PrepareView();
    Size = view_->LayoutViewers();
    return;
  }
  const TViewAxis orientation = OrientationFor(Dock, AFloating);
  TPoint base;
  view_->ComputeLayout(false, orientation, WrapWidthFor(Dock), ChevronLimitFor(Dock, orientation),
                       kChevronExtent, base, Size, lineCount_);
}

// contentSize_ is written by SizeWindowToContent, so the view brings its layout up to date before
// the value is read.
void TBarCustomToolbar::GetContentSize(TPoint& Size) {
  if (view_) view_->EnsureLayout();
  Size = contentSize_;
}

// The shortest useful row holds the viewer of highest priority, the border and the chevron. A
// viewer 40 wide with a border of 6 gives 40 + 6 + 12 = 58. Without such a viewer, border and
// chevron are added to the Length passed in; with no view or dock, Length is left alone.
void TBarCustomToolbar::GetMinimumRowLength(int& Length) {
  if (!view_ || !CurrentDock()) return;
  const bool vertical = CurrentDock()->Vertical();
  if (TBarItemViewer* top = view_->TopPriorityVisibleViewer())
    Length = vertical ? top->Bounds().Height() : top->Bounds().Width();
  TPoint border;
  GetDockedBorderSize(border);
  Length += (vertical ? border.Y : border.X) + kChevronExtent;
}

// Asking has a side effect: the viewer under the point becomes the hot one. The trait tested is
// the same as in MouseDown, so a press on an item either opens the menu loop or may start a drag,
// not both. While designing, items do not block dragging.
void TBarCustomToolbar::PointBlocksDrag(const TPoint& P, bool& Blocks) {
  inherited::PointBlocksDrag(P, Blocks);
  if (Blocks || ComponentState().Contains(csDesigning) || !view_) return;
  UpdateHotViewer(ClientToScreen(P));
  TBarItemViewer* hot = view_->Selected();
  Blocks = hot && !hot->Item()->ItemTraits().Contains(itPassesClicks);
}

void TBarCustomToolbar::PrepareView() {
  if (!view_) return;
  const TViewAxis orientation = OrientationFor(CurrentDock(), Floating());
  view_->SetOrientation(orientation);
  view_->SetChevronExtent(kChevronExtent);
  // Both limits stay 0 for a free-standing toolbar that sizes itself, since its width follows from
  // the items. With an outside width of 200 and a border of 4, room is 196, and it goes to the
  // chevron gap or to the wrap extent depending on the shrink mode.
  int gap = 0, wrap = 0;
  if (Docked() || Floating()) {
    gap = ChevronLimitFor(CurrentDock(), orientation);
    wrap = WrapWidthFor(CurrentDock());
  } else if (!(AutoResize() && !AnchoredLeftAndRight())) {
    // A free-standing toolbar whose width is set from outside shrinks into it.
    TPoint border;
    GetDockedBorderSize(border);
    const int room = Width() - border.X;
    if (shrinkMode_ == kbsmChevron) gap = room;
    if (shrinkMode_ == kbsmWrap) wrap = room;
  }
  view_->SetChevronGap(gap);
  view_->SetWrapExtent(wrap);
}

// Floating takes precedence over the dock, so a dock passed along with AFloating has no influence.
TViewAxis TBarCustomToolbar::OrientationFor(TBarDock* Dock, bool AFloating) {
  if (AFloating) return axFloating;
  if (Dock && Dock->Vertical()) return axVertical;
  return axHorizontal;
}

// Without a dock the answer is the floating width, whatever the shrink mode. In a dock only wrap
// mode sets a width: a horizontal dock 400 wide with 4 of its own frame and a toolbar border of 6
// leaves 390. A vertical dock uses heights instead, as its lines run downwards.
int TBarCustomToolbar::WrapWidthFor(TBarDock* Dock) {
  if (!Dock) return floatingWidth_;
  if (shrinkMode_ != kbsmWrap) return 0;
  TPoint border;
  GetDockedBorderSize(border);
  if (Dock->Vertical()) return Dock->Height() - Dock->NonClientHeight() - border.Y;
  return Dock->Width() - Dock->NonClientWidth() - border.X;
}

// The row limit belongs to the dock the toolbar is in now, so another dock gets 0. A limit of 150
// with a border of 6 gives 144; a cleared limit would give -6 and is raised to 0.
int TBarCustomToolbar::ChevronLimitFor(TBarDock* Dock, TViewAxis Orientation) {
  if (shrinkMode_ != kbsmChevron || !Docked() || Dock != CurrentDock()) return 0;
  TPoint border;
  GetDockedBorderSize(border);
  return std::max<int>(0, RowLengthLimit() - (Orientation == axVertical ? border.Y : border.X));
}

void TBarCustomToolbar::RowMinimumSize(TPoint& P) {
  P = TPoint(0, 0);
  TBarDock* dock = CurrentDock();
  if (!Docked() || !dock) return;
  // A toolbar is as thick as the others of its row, so the row lines up.
  const int thickness = dock->OtherRowThickness(EffectiveRow(), this);
  if (dock->Vertical())
    P.X = thickness;
  else
    P.Y = thickness;
}

void TBarCustomToolbar::ReadPositionData(const TPositionReadInt& ReadInt) {
  inherited::ReadPositionData(ReadInt);
  // The key must match the one in WritePositionData. The 0 passed as default equals the initial
  // floating width.
  floatingWidth_ = ReadInt(Name(), "FloatRightX", 0);
}

void TBarCustomToolbar::WritePositionData(const TPositionWriteInt& WriteInt) {
  inherited::WritePositionData(WriteInt);
  WriteInt(Name(), "FloatRightX", floatingWidth_);
}

// ---------------------------------------------------------------------------
// The hot viewer

void TBarCustomToolbar::UpdateHotViewer(const TPoint& ScreenPoint) {
  if (view_) view_->TrackHoverAt(&ScreenPoint, true);
}

// While the toolbar has the mouse captured the hot viewer stays, even when the cursor has left the
// window.
void TBarCustomToolbar::ClearHotViewer() {
  if (view_ && !MouseCapture()) view_->TrackHoverAt(nullptr, true);
}

// ---------------------------------------------------------------------------
// Properties

AnsiString TBarCustomToolbar::ChevronHint() const {
  return chevronItem_ ? chevronItem_->Hint() : AnsiString();
}

void TBarCustomToolbar::SetChevronHint(const AnsiString& Value) {
  if (!chevronItem_) return;
  chevronItem_->SetHint(Value);
  // The caption is derived anew from each hint, so the two must be set together. A hint "Fonts &
  // Colors|More items" becomes the caption "Fonts && Colors", which shows a plain ampersand
  // instead of an accelerator.
  chevronItem_->SetCaption(ChevronCaptionOf(Value));
}

// A hint equal to the resource text is left out of the form, so it follows the resource when that
// is translated.
bool TBarCustomToolbar::ChevronHintStored() const {
  return ChevronHint() != LoadResString(&SBarChevronHint);
}

void TBarCustomToolbar::SetChevronMoveItems(bool Value) {
  if (chevronMoveItems_ == Value) return;
  chevronMoveItems_ = Value;
  if (view_) view_->SetPriorityOrdering(Value && !ComponentState().Contains(csDesigning));
}

// When not floating, the width is only kept for later. When floating, PrepareView must run before
// RecalcSize, or the view would still wrap at the old width.
void TBarCustomToolbar::SetFloatingWidth(int Value) {
  if (floatingWidth_ == Value) return;
  floatingWidth_ = Value;
  RunStep(this, [&] {
    if (Floating()) {
      PrepareView();
      RecalcSize();
    }
  });
}

TCustomImageList* TBarCustomToolbar::Images() const {
  return items_ ? items_->SubMenuImages() : nullptr;
}

void TBarCustomToolbar::SetImages(TCustomImageList* Value) {
  if (items_) items_->SetSubMenuImages(Value);
}

TBarCustomItem* TBarCustomToolbar::LinkSubitems() const {
  return items_ ? items_->LinkSubitems() : nullptr;
}

void TBarCustomToolbar::SetLinkSubitems(TBarCustomItem* Value) {
  if (items_) items_->SetLinkSubitems(Value);
}

TBarItemOptions TBarCustomToolbar::Options() const {
  return items_ ? items_->Options() : TBarItemOptions();
}

void TBarCustomToolbar::SetOptions(TBarItemOptions Value) {
  if (items_) items_->SetOptions(Value);
}

void TBarCustomToolbar::SetShrinkMode(TBarShrinkMode Value) {
  if (shrinkMode_ == Value) return;
  shrinkMode_ = Value;
  RunStep(this, [&] {
    // A docked toolbar's change affects the others in its dock, so the dock lays out its rows. A
    // floating one needs nothing: its wrap width is floatingWidth_ in either mode and its chevron
    // limit is 0.
    if (Docked() && CurrentDock())
      CurrentDock()->RelayoutRows();
    else if (!Floating())
      RecalcSize();
  });
}

void TBarCustomToolbar::SetSystemFont(bool Value) {
  if (systemFont_ == Value) return;
  systemFont_ = Value;
  RunStep(this, [&] { RecalcSize(); });
}

// ---------------------------------------------------------------------------
// Child controls

void TBarCustomToolbar::AdoptChildControls() {
  if (!items_ || ControlCount() == 0) return;
  // The controls are gathered before the first item is added, so inserting items cannot disturb
  // the walk over the child list.
  std::vector<TControl*> orphans;
  for (int i = 0; i < ControlCount(); ++i)
    if (!DirectControlItemShows(items_, Controls(i))) orphans.push_back(Controls(i));
  for (TControl* control : orphans) AddControlItem(items_->Count(), control);
}

TBarControlItem* TBarCustomToolbar::AddControlItem(int Index, TControl* Control) {
  // Items are stored with the form that owns the toolbar; a toolbar of its
  // own keeps them itself, so that they do not outlive it unowned.
  TComponent* owner = Owner() ? Owner() : this;
  auto* item = Create<TBarControlItem>(owner, Control);
  if (ComponentState().Contains(csDesigning)) {
    // Only designed items need a name, which must be unique within the owner. With TBControlItem1
    // and TBControlItem2 taken, the new item becomes TBControlItem3; a gap left by a deleted item
    // is filled first.
    for (int n = 1;; ++n) {
      const AnsiString name = Format("TBControlItem%d", {n});
      if (!owner->FindComponent(name)) {
        item->SetName(name);
        break;
      }
    }
  }
  items_->Insert(Index, item);
  return item;
}

void TBarCustomToolbar::CMControlChange(TMessage& Message) {
  // The inherited handling is called directly and WndProc returns after this method, so the
  // message is handled once.
  inherited::WndProc(Message);
  const auto& change = Message.As<TCMControlChange>();
  if (!change.Inserting() || !items_) return;
  // During loading the items that show these controls may not have been read yet, and adding one
  // now could make a duplicate. Loaded calls AdoptChildControls for those left over.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csUpdating)) return;
  std::vector<TBarControlItem*> shown;
  CollectControlItems(items_, change.Control(), shown);
  if (shown.empty()) AddControlItem(items_->Count(), change.Control());
}

void TBarCustomToolbar::CMControlListChange(TMessage& Message) {
  inherited::WndProc(Message);
  const auto& change = Message.As<TCMControlListChange>();
  if (change.Inserting() || !items_) return;
  // The list is complete before the first item is freed, because freeing one changes the tree that
  // the search walks.
  std::vector<TBarControlItem*> shown;
  CollectControlItems(items_, change.Control(), shown);
  // The control goes its own way: its items leave it alone.
  for (TBarControlItem* item : shown) {
    item->SetKeepControl(true);
    item->Free();
  }
}

void TBarCustomToolbar::GetChildren(TGetChildProc Proc, TComponent* Root) {
  if (items_) items_->GetChildren(Proc, Root);
  inherited::GetChildren(Proc, Root);
}

// Only items are reordered here; a child that is not an item keeps its place.
void TBarCustomToolbar::SetChildOrder(TComponent* Child, int Order) {
  if (items_ && Is<TBarCustomItem>(Child)) items_->SetChildOrder(Child, Order);
}

// ---------------------------------------------------------------------------
// Framework overrides

void TBarCustomToolbar::Loaded() {
  // Adoption runs before the inherited step, which ends the loading state, so the new items are
  // added as part of the loading.
  AdoptChildControls();
  inherited::Loaded();
}

void TBarCustomToolbar::AlignControls(TControl* AControl, TRect& Rect) {
  (void)AControl;
  (void)Rect;
  // The view places the controls of control items itself.
  if (layoutLock_ == 0) RecalcSize();
}

void TBarCustomToolbar::InitiateAction() {
  inherited::InitiateAction();
  if (updateActions_ && view_) view_->InitiateActions();
}

void TBarCustomToolbar::GetTabOrderList(std::vector<TWinControl*>& List) {
  inherited::GetTabOrderList(List);
  if (!view_) return;
  // Controls hidden behind the chevron cannot take the focus.
  TOwnedPtr<TList> clipped(Create<TList>());
  // The list holds untyped pointers that are cast back below, so it must contain windowed controls
  // only. ContainsControl is also true for nested controls, so a hidden panel takes the edits
  // inside it out of the tab order with it.
  view_->GatherClippedControls(clipped.get());
  for (int i = 0; i < clipped->Count(); ++i) {
    auto* hidden = static_cast<TWinControl*>(clipped->Items(i));
    List.erase(std::remove_if(List.begin(), List.end(),
                              [hidden](TWinControl* c) { return hidden->ContainsControl(c); }),
               List.end());
  }
}

// The hot viewer is cleared first, so no item stays highlighted while the popup menu is open.
void TBarCustomToolbar::DoContextPopup(TPoint MousePos, bool& Handled) {
  ClearHotViewer();
  inherited::DoContextPopup(MousePos, Handled);
}

void TBarCustomToolbar::Paint() {
  if (ComponentState().Contains(csDesigning) && !Docked()) {
    Canvas()->Pen()->SetStyle(psDot);
    Canvas()->Pen()->SetColor(clBtnShadow);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->Rectangle(ClientRect());
    // The pen goes back to solid because the items are drawn next on the same canvas and would
    // otherwise get dotted lines.
    Canvas()->Pen()->SetStyle(psSolid);
  }
  if (view_) view_->DrawAllItems(Canvas());
}

// ---------------------------------------------------------------------------
// The mouse

void TBarCustomToolbar::MouseMove(TShiftState Shift, int X, int Y) {
  if (!ComponentState().Contains(csDesigning) && view_) {
    UpdateHotViewer(ClientToScreen(TPoint(X, Y)));
    // The toolbar's own Hint mirrors the hot item's, so it changes as the cursor crosses items. An
    // item with the menu-only option, or no hot item, leaves it empty.
    TBarItemViewer* hot = view_->Selected();
    if (hot && !hot->Item()->EffectiveOptions().Contains(kboLongHintInMenuOnly))
      SetHint(hot->Item()->Hint());
    else
      SetHint("");
    // Windows reports a mouse leave once per request, so each move asks again. Checking for the
    // handle first avoids creating a window just for this.
    if (HandleAllocated()) RequestMouseLeave(WindowHandle(), TME_LEAVE);
  }
  inherited::MouseMove(Shift, X, Y);
}

void TBarCustomToolbar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl* oldParent = Parent();
  // Handlers run by the inherited call may free the toolbar or move it to another parent, for
  // instance by docking it. The token is tested before any member is read, and a changed parent
  // ends the press without opening a menu.
  TLiveToken alive(this);
  inherited::MouseDown(Button, Shift, X, Y);
  if (!alive || Parent() != oldParent || ComponentState().Contains(csDesigning) ||
      Button != mbLeft || !view_)
    return;
  UpdateHotViewer(ClientToScreen(TPoint(X, Y)));
  TBarItemViewer* hot = view_->Selected();
  if (!hot || hot->Item()->ItemTraits().Contains(itPassesClicks)) return;
  // Menus opened by the loop make the mouse leave the toolbar; while this flag is set,
  // WM_MOUSELEAVE keeps the opened item hot. The loop can run a handler that frees the toolbar, so
  // the flag is reset only if the token still holds.
  inMouseMenuLoop_ = true;
  try {
    view_->RunMenuLoop(TLoopStart{lsMousePress});
  } catch (...) {
    if (alive) inMouseMenuLoop_ = false;
    throw;
  }
  if (alive) inMouseMenuLoop_ = false;
}

// ---------------------------------------------------------------------------
// Messages

void TBarCustomToolbar::CMHintShow(TMessage& Message) {
  Message.Result = 0;
  THintInfo* info = Message.As<TCMHintShow>().HintInfo();
  if (!info) return;
  // The text is emptied first, so a cursor over a gap or over a viewer with empty bounds shows no
  // hint, not the toolbar's own.
  info->HintStr = "";
  TBarItemViewer* viewer = view_ ? view_->ViewerAt(info->CursorPos) : nullptr;
  if (!viewer || viewer->Bounds().IsEmpty()) return;
  // Limiting the rectangle to the viewer makes the hint end when the cursor moves to the
  // neighbouring item, which then supplies its own text.
  info->CursorRect = viewer->Bounds();
  info->HintStr = viewer->GetHint();
}

bool TBarCustomToolbar::WMSetCursor(TMessage& Message) {
  if (ComponentState().Contains(csDesigning) || !view_) return false;
  // A child window passes this message up with its own handle, and frame areas have other hit
  // codes; both are left to the inherited handling.
  if (reinterpret_cast<HWND>(Message.WParam) != WindowHandle() ||
      LOWORD(Message.LParam) != HTCLIENT)
    return false;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return false;
  const TPoint screen(cursor.x, cursor.y);
  UpdateHotViewer(screen);
  TBarItemViewer* hot = view_->Selected();
  if (!hot) return false;
  // The viewer expects a point relative to its own corner: client point (50, 10) with bounds
  // starting at (40, 2) becomes (10, 8).
  const TPoint client = ScreenToClient(screen);
  HCURSOR shape = nullptr;
  hot->GetCursor(TPoint(client.X - hot->Bounds().Left, client.Y - hot->Bounds().Top), shape);
  if (!shape) return false;
  ::SetCursor(shape);
  // A nonzero result tells Windows that the cursor is set, and returning true keeps WndProc from
  // passing the message on, which could replace the shape.
  Message.Result = 1;
  return true;
}

// A case that breaks goes on to the inherited handling at the end; one that returns has already
// called it or replaces it. Mixing the two up would run the inherited handling twice or not at
// all.
void TBarCustomToolbar::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETOBJECT:
      // The view answers for the toolbar's accessibility object.
      if (view_ && view_->AnswerAccessibilityQuery(Message)) return;
      break;
    case CM_HINTSHOW:
      CMHintShow(Message);
      return;
    case CM_SHOWHINTCHANGED:
      inherited::WndProc(Message);
      if (view_) {
        // The view keeps its own always-show-hints trait, so it is copied from ShowHint after the
        // inherited handling has dealt with the change.
        TViewTraits style = view_->Style();
        if (ShowHint())
          style.Include(vtHintsAlways);
        else
          style.Exclude(vtHintsAlways);
        view_->SetStyle(style);
      }
      return;
    case CM_COLORCHANGED:
      if (view_) view_->SetColor(Color());
      break;
    case CM_FONTCHANGED:
      inherited::WndProc(Message);
      if (!systemFont_) RecalcSize();
      return;
    case CM_WININICHANGE:
      inherited::WndProc(Message);
      // Only a change of the system's window metrics, which include the menu font, matters here.
      // The font is rebuilt before the size is computed from it.
      if (Message.WParam == SPI_SETNONCLIENTMETRICS) {
        RebuildMenuFont();
        RecalcSize();
      }
      return;
    case CM_CONTROLCHANGE:
      CMControlChange(Message);
      return;
    case CM_CONTROLLISTCHANGE:
      CMControlListChange(Message);
      return;
    case CM_MOUSELEAVE:
      ClearHotViewer();
      break;
    case WM_MOUSELEAVE:
      if (!inMouseMenuLoop_) ClearHotViewer();
      break;
    case WM_NCMOUSEMOVE:
      // Over the frame no item is under the cursor, so the hint left by the last MouseMove is
      // removed as well.
      SetHint("");
      ClearHotViewer();
      break;
    case WM_SETCURSOR:
      if (WMSetCursor(Message)) return;
      break;
  }
  inherited::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Published properties

const TPropTable& TBarToolbar::PublishedProperties() {
  using T = TBarCustomToolbar;
  // A property at its Default is not written to the form, so each default must equal the value a
  // new toolbar starts with, such as true for ChevronMoveItems and clBtnFace for Color. Changing a
  // field's initial value without its entry here would change what saved forms load as.
  static const TPropInfo props[] = {
      Published<&T::ChevronHint, &T::SetChevronHint>("ChevronHint")
          .StoredIf<&T::ChevronHintStored>(),
      Published<&T::ChevronMoveItems, &T::SetChevronMoveItems>("ChevronMoveItems").Default(true),
      Published<&T::FloatingWidth, &T::SetFloatingWidth>("FloatingWidth").Default(0),
      Published<&T::Images, &T::SetImages>("Images"),
      Published<&T::LinkSubitems, &T::SetLinkSubitems>("LinkSubitems"),
      Published<&T::MenuBar, &T::SetMenuBar>("MenuBar").Default(false),
      Published<&T::Options, &T::SetOptions>("Options").Default(TBarItemOptions()),
      Published<&T::ProcessShortCuts, &T::SetProcessShortCuts>("ProcessShortCuts").Default(false),
      Published<&T::ShrinkMode, &T::SetShrinkMode>("ShrinkMode").Default(kbsmChevron),
      Published<&T::SystemFont, &T::SetSystemFont>("SystemFont").Default(true),
      Published<&T::UpdateActions, &T::SetUpdateActions>("UpdateActions").Default(true),
      Published<&T::OnShortCut>("OnShortCut"),
      // The framework's members it publishes.
      Published<&TControl::Align, &TControl::SetAlign>("Align").Default(alNone),
      Published<&TControl::Anchors, &TControl::SetAnchors>("Anchors").Default(
          TAnchors{akLeft, akTop}),
      Published<&TControl::Color, &TControl::SetColor>("Color").Default(clBtnFace),
      Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true),
      Published<&TControl::Font, &TControl::SetFont>("Font").StoredIf<&TControl::IsFontStored>(),
      Published<&TControl::Hint, &TControl::SetHint>("Hint"),
      Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont").Default(true),
      Published<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint")
          .Default(true),
      Published<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu"),
      Published<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint"),
      Published<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder").Default(-1),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true),
      Published<&TControl::OnContextPopup, &TControl::OnContextPopup>("OnContextPopup"),
      Published<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown"),
      Published<&TControl::OnMouseMove, &TControl::OnMouseMove>("OnMouseMove"),
      Published<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TBarToolbarView)
KL_CLASS_IMPL(TBarChevronItem)
KL_CLASS_IMPL(TBarChevronItemViewer)
KL_CLASS_IMPL(TBarCustomToolbar)
KL_CLASS_IMPL(TBarToolbar)
