/*
 * Keeps a list of page windows in step with the tabs of the tab control beneath them: a page's
 * position in pages_ is also the index of its tab. A page joins through SetPageControl and
 * InsertPage and leaves through RemovePage, and changes to its caption, state or image reach the
 * tab through UpdateTab. Choosing a tab runs CanChange and Change, which lead to SetActivePage;
 * setting the page in code starts there and then selects the tab under the change lock. Docked
 * windows get a page of their own, freed again on undocking. Many steps run handlers that may free
 * the control or the page, so live tokens are checked after them.
 */
#include "kxPageControl.h"

#include <algorithm>

#include "ClassRegistry.h"
#include "Forms.h"
#include "kxPCTabsPainter.h"
#include "kxThemeManager.h"

void InitializeKxPageControl() {
  RegisterClass(&TkxTabSheet::StaticClass());
  RegisterClass(&TkxPageControl::StaticClass());
}

// Undoes the registration in reverse order.
void FinalizeKxPageControl() {
  UnRegisterClass(&TkxPageControl::StaticClass());
  UnRegisterClass(&TkxTabSheet::StaticClass());
}

// ---------------------------------------------------------------------------
// TkxTabSheet

TkxTabSheet::TkxTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  // A page starts hidden, and ChangeActivePage makes it visible. csNoDesignVisible keeps hidden
  // pages hidden in the designer too, and alClient lets the shown page fill the room the control
  // leaves for it.
  SetControlStyle(TControlStyle{csAcceptsControls, csNoDesignVisible});
  SetAlign(alClient);
  SetVisible(false);
  SetTabStop(false);
}

const TPropTable& TkxTabSheet::PublishedProperties() {
  using M = TkxTabSheet;
  // Properties marked Stored(false) follow from something else: the position comes from the order
  // in which GetChildren hands out the pages, the bounds come from the client alignment, and
  // Visible depends on which page is active.
  static const TPropInfo props[] = {
      Published<&M::PublishedCaption, &TControl::SetCaption>("Caption"),
      Published<&M::Highlighted, &M::SetHighlighted>("Highlighted").Default(false),
      Published<&M::ImageIndex, &M::SetImageIndex>("ImageIndex").Default(-1),
      Published<&M::TabVisible, &M::SetTabVisible>("TabVisible").Default(true),
      Published<&M::PageIndex, &M::SetPageIndex>("PageIndex").Stored(false),
      Published<&TWinControl::BorderWidth, &TWinControl::SetBorderWidth>("BorderWidth").Default(0),
      Published<&TControl::Color, &TControl::SetColor>("Color"),
      Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true),
      Published<&TControl::Font, &TControl::SetFont>("Font").StoredIf<&TControl::IsFontStored>(),
      Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont").Default(true),
      Published<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint").Default(false),
      Published<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint")
          .Default(true),
      Published<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu"),
      Published<&TControl::Left, &TControl::SetLeft>("Left").Stored(false),
      Published<&TControl::Top, &TControl::SetTop>("Top").Stored(false),
      Published<&TControl::Width, &TControl::SetWidth>("Width").Stored(false),
      Published<&TControl::Height, &TControl::SetHeight>("Height").Stored(false),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Stored(false),
      Published<&M::OnShow, &M::OnShow>("OnShow"),
      Published<&M::OnHide, &M::OnHide>("OnHide"),
      Published<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown"),
      Published<&TControl::OnMouseMove, &TControl::OnMouseMove>("OnMouseMove"),
      Published<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp"),
      Published<&TWinControl::OnEnter, &TWinControl::OnEnter>("OnEnter"),
      Published<&TWinControl::OnExit, &TWinControl::OnExit>("OnExit"),
      Published<&TControl::OnResize, &TControl::OnResize>("OnResize"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TkxTabSheet::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Without these two class styles Windows does not repaint the whole page by itself when its size
  // changes; WMWindowPosChanged asks for the repaint.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Takes the page out of its control before the base class unlinks it. A pending undock is
// forgotten first, because DoRemoveDockClient would otherwise call Free on a page that is already
// going.
void TkxTabSheet::Unlink() {
  if (pageControl_ && pageControl_->undockingPage_ == this) pageControl_->undockingPage_ = nullptr;
  if (pageControl_) pageControl_->RemovePage(this);
  TCustomControl::Unlink();
}

// A null Value or a parent of another class fails the cast and takes the base class's way.
void TkxTabSheet::SetParentComponent(TComponent* Value) {
  if (auto* control = dynamic_cast<TkxPageControl*>(Value))
    SetPageControl(control);
  else
    TCustomControl::SetParentComponent(Value);
}

// Moves the page between controls in a fixed order: out of the old list, under the new parent
// window, into the new list. With a null control it stops after the parent is cleared, which
// leaves the page detached. The page becomes active only if the new control has no active page and
// is not loading.
void TkxTabSheet::SetPageControl(TkxPageControl* APageControl) {
  if (pageControl_ == APageControl) return;
  // The control's layout as the page comes or goes may free the control, and
  // this page with it.
  const TLiveToken alive(this), controlAlive(APageControl);
  // RemovePage also clears pageControl_ and tab_, so while the parent changes the page belongs to
  // no control.
  if (pageControl_) pageControl_->RemovePage(this);
  if (!alive) return;
  SetParent(APageControl);
  if (!APageControl || !alive || !controlAlive) return;
  APageControl->InsertPage(this);
  if (!alive || !controlAlive) return;
  if (!APageControl->IsLoading() && !APageControl->ActivePage()) APageControl->SetActivePage(this);
}

int TkxTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

// Value is the position the page has after the move: with pages A, B, C, D, moving A to 2 first
// leaves B, C, D and then gives B, C, A, D. The page ends up selected even if Value is its old
// position.
void TkxTabSheet::SetPageIndex(int Value) {
  if (!pageControl_) return;
  const int last = pageControl_->PageCount() - 1;
  // A negative value would reach the list move: refused like one past the end.
  if (Value < 0 || Value > last) throw EListError(Format(SkxPageIndexRange, {Value, last}));
  const int old = PageIndex();
  auto& pages = pageControl_->pages_;
  pages.erase(pages.begin() + old);
  pages.insert(pages.begin() + Value, this);
  // The layout and the page change events may free the control, and this
  // page with it.
  TLiveToken alive(this), controlAlive(pageControl_);
  // pages_ has its new order before the tabs move, so handlers run by the move already find the
  // pages at their final positions.
  pageControl_->Tabs()->Move(old, Value);
  if (!alive || !controlAlive) return;
  // The tab is fetched again by position, which pairs the page with the tab object now standing at
  // Value.
  tab_ = pageControl_->Tabs()->Tabs(Value);
  UpdateTab();
  // A handler run by UpdateTab may also have detached the page, which then has no control to
  // select a tab in.
  if (!alive || !controlAlive || !pageControl_) return;
  // The active tab's number may already be the new position.
  if (pageControl_->TabIndex() == Value)
    pageControl_->SetActivePage(this);
  else
    pageControl_->SetTabIndex(Value);
}

void TkxTabSheet::SetHighlighted(bool Value) {
  if (highlighted_ == Value) return;
  highlighted_ = Value;
  UpdateTab();
}

void TkxTabSheet::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  UpdateTab();
}

void TkxTabSheet::SetTabVisible(bool Value) {
  if (tabVisible_ == Value) return;
  tabVisible_ = Value;
  UpdateTab();
}

// Does nothing for a detached page or while the control loads; Loaded calls it for each page once
// reading is done.
void TkxTabSheet::UpdateTab() {
  if (!pageControl_ || !tab_ || pageControl_->IsLoading()) return;
  // A caption of another width lays the control out, and hiding the active
  // tab activates another page: their handlers may free the control and this
  // page with it (a control gone leaves the page without its tab).
  TLiveToken alive(this);
  tab_->SetCaption(Caption());
  if (!alive || !tab_) return;
  tab_->SetEnabled(Enabled());
  tab_->SetImageIndex(imageIndex_);
  tab_->SetHighlighted(highlighted_);
  tab_->SetVisible(tabVisible_);
  if (!alive) return;
  // If the page is still the active one, the selection is set again: to the page's index while its
  // tab is visible, to -1 when tabVisible_ is false.
  if (pageControl_ && pageControl_->ActivePage() == this)
    pageControl_->SetTabIndex(pageControl_->TabIndexOf(this));
}

void TkxTabSheet::CMTextChanged(TMessage& Message) {
  TCustomControl::CMTextChanged(Message);
  UpdateTab();
}

void TkxTabSheet::CMEnabledChanged(TMessage& Message) {
  TCustomControl::CMEnabledChanged(Message);
  UpdateTab();
}

void TkxTabSheet::CMShowingChanged(TMessage& Message) {
  TCustomControl::CMShowingChanged(Message);
  DoShowEvent(Showing());
}

void TkxTabSheet::DoShowEvent(bool AShowing) {
  try {
    if (AShowing) {
      if (OnShow) OnShow(this);
    } else if (OnHide) {
      OnHide(this);
    }
  } catch (...) {
    // The page switch goes on.
    ApplicationHandleException(this);
  }
}

// Gives false also for a detached page and for a control without a painter; R is then left
// untouched, and the callers fall back to the inherited painting.
bool TkxTabSheet::ThemedPaneRect(TRect& R) {
  if (!pageControl_ || !pageControl_->Painter() || !pageControl_->Painter()->IsNativePainting())
    return false;
  pageControl_->Painter()->GetPageFrameRect(R);
  // Left() and Top() are subtracted to go from the control's coordinates to the page's. A frame of
  // (0, 20, 200, 150) with the page at (4, 24) gives (-6, -6, 198, 128): it reaches beyond the
  // page on the left and top, so the theme draws just the matching piece of the pane here.
  R = TRect(R.Left - 2 - Left(), R.Top - 2 - Top(), R.Right + 2 - Left(), R.Bottom + 2 - Top());
  return true;
}

void TkxTabSheet::WMEraseBkgnd(TWMEraseBkgnd& Message) {
  TRect r;
  if (!ThemedPaneRect(r)) {
    TCustomControl::WMEraseBkgnd(Message);
    return;
  }
  // The page continues the pane drawn around it.
  const RECT rc = r;
  DrawThemeBackground(GetThemeHandle(totTab), Message.DC(), kxTabPanePart, 0, &rc, nullptr);
  // A nonzero result tells Windows that the background is done, so it does not erase it again.
  Message.Result = 1;
}

// Draws the pane into the page's own border, which the client painting does not reach. Without a
// border, or without native painting, the base class does the work.
void TkxTabSheet::WMNCPaint(TMessage& Message) {
  TRect r;
  if (BorderWidth() <= 0 || !ThemedPaneRect(r)) {
    TCustomControl::WMNCPaint(Message);
    return;
  }
  HDC dc = GetWindowDC(Handle());
  RECT window;
  GetWindowRect(Handle(), &window);
  const int w = window.right - window.left, h = window.bottom - window.top;
  const int b = BorderWidth();
  // The client area is cut out so that only the border ring is painted: a 100 by 80 window with a
  // border of 3 excludes (3, 3) to (97, 77).
  ExcludeClipRect(dc, b, b, w - b, h - b);
  // In window coordinates the client area starts at the border.
  const RECT rc{r.Left + b, r.Top + b, r.Right + b, r.Bottom + b};
  DrawThemeBackground(GetThemeHandle(totTab), dc, kxTabPanePart, 0, &rc, nullptr);
  ReleaseDC(Handle(), dc);
  Message.Result = 0;
}

void TkxTabSheet::WMWindowPosChanged(TWMWindowPosChanged& Message) {
  TCustomControl::WMWindowPosChanged(Message);
  // The pane's part under the page depends on where the page is.
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// TkxPageControl

TkxPageControl::TkxPageControl(TComponent* AOwner) : TkxCustomTabControl(AOwner) {
  // Controls are meant to stand on the pages, so the control itself does not accept them in the
  // designer.
  TControlStyle cs = ControlStyle();
  cs.Exclude(csAcceptsControls);
  SetControlStyle(cs);
}

const TPropTable& TkxPageControl::PublishedProperties() {
  using M = TkxPageControl;
  using B = TkxCustomTabControl;
  static const TPropInfo props[] = {
      Published<&M::ActivePage, &M::SetActivePage>("ActivePage"),
      Published<&M::Focusable, &M::SetFocusable>("Focusable").Default(true),
      Published<&B::HideTabs, &B::SetHideTabs>("HideTabs").Default(false),
      Published<&B::HotTrack, &B::SetHotTrack>("HotTrack").Default(false),
      Published<&B::ImageBorder, &B::SetImageBorder>("ImageBorder").Default(0),
      Published<&B::MaxRotatedTabWidth, &B::SetMaxRotatedTabWidth>("MaxRotatedTabWidth").Default(0),
      Published<&B::MultiLine, &B::SetMultiLine>("MultiLine").Default(false),
      Published<&B::NavigatorPosition, &B::SetNavigatorPosition>("NavigatorPosition")
          .Default(npRightTop),
      Published<&B::OwnerDraw, &B::SetOwnerDraw>("OwnerDraw").Default(false),
      Published<&B::RaggedRight, &B::SetRaggedRight>("RaggedRight").Default(false),
      Published<&B::Rotate, &B::SetRotate>("Rotate").Default(false),
      Published<&B::ScrollOpposite, &B::SetScrollOpposite>("ScrollOpposite").Default(false),
      Published<&B::ShowFrame, &B::SetShowFrame>("ShowFrame").Default(false),
      Published<&B::Style, &B::SetStyle>("Style").Default(0),
      Published<&B::TabHeight, &B::SetTabHeight>("TabHeight").Default(0),
      Published<&B::TabPosition, &B::SetTabPosition>("TabPosition").Default(tpTop),
      Published<&B::TabWidth, &B::SetTabWidth>("TabWidth").Default(0),
      Published<&B::OnChange, &B::OnChange>("OnChange"),
      Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true),
      Published<&TControl::Font, &TControl::SetFont>("Font").StoredIf<&TControl::IsFontStored>(),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Lets all pages go without removing them one by one. Each page loses its pointers to the control
// and the tab, so when it is unlinked later it finds no control and does not call RemovePage on
// one that is gone.
void TkxPageControl::Unlink() {
  for (TkxTabSheet* page : std::vector<TkxTabSheet*>(pages_)) {
    page->RemoveFreeNotification(this);
    page->pageControl_ = nullptr;
    page->tab_ = nullptr;
  }
  pages_.clear();
  activePage_ = nullptr;
  TkxCustomTabControl::Unlink();
}

// Receives the notice that InsertPage asked for with FreeNotification. A page that has already
// unlinked itself no longer points to this control and is passed over.
void TkxPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TkxCustomTabControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (auto* page = dynamic_cast<TkxTabSheet*>(AComponent))
    if (page->pageControl_ == this) RemovePage(page);
}

TkxTabSheet* TkxPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) throw EListError(Format(SListIndexError, {Index}));
  return pages_[Index];
}

// The page's position serves as the tab index because both lists keep the same order. Hidden tabs
// keep their place in that numbering, so pages after a hidden one are not renumbered.
int TkxPageControl::TabIndexOf(TkxTabSheet* Page) const {
  if (!Page || !Page->TabVisible()) return -1;
  return Page->PageIndex();
}

// Adds the page at the end of the list and gives it a tab. The page enters pages_ before the tab
// is added, because adding a tab can run code that looks up the page at the new index.
void TkxPageControl::InsertPage(TkxTabSheet* Page) {
  // The window's creation and the new tab's layout may free this control,
  // and the page with it.
  const TLiveToken alive(this), pageAlive(Page);
  if (!HandleAllocated() && Parent()) HandleNeeded();
  if (!alive || !pageAlive) return;
  // While this is set, ImageListChanged leaves the tabs alone: the page is in the list, but its
  // tab_ is not assigned yet.
  inserting_ = true;
  try {
    pages_.push_back(Page);
    Page->pageControl_ = this;
    Page->FreeNotification(this);
    Tabs()->AddObject(Page->Caption(), Page);
  } catch (...) {
    if (alive) inserting_ = false;
    throw;
  }
  if (!alive) return;
  inserting_ = false;
  if (!pageAlive) return;
  // The new tab is the last one: with three pages now in the list it is tab 2.
  Page->tab_ = Tabs()->Tabs(PageCount() - 1);
  Page->UpdateTab();
}

// Deletes the page's tab, drops the page from the list and makes its successor active, whichever
// page was removed. A page that is not in the list is ignored, so a second call for the same page
// does nothing.
void TkxPageControl::RemovePage(TkxTabSheet* Page) {
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end()) return;
  // The successor is found while the page still has its place: removing B from A, B, C gives C,
  // and removing C wraps to A. At run time pages with hidden tabs are stepped over. If the result
  // is the page itself, no other is left and nothing becomes active.
  TkxTabSheet* next = FindNextPage(Page, true, !IsDesigning());
  const int index = static_cast<int>(it - pages_.begin());
  // The layout after the delete may free this control: its going let the
  // pages go.
  TLiveToken alive(this);
  if (index < Tabs()->Count()) Tabs()->Delete(index);
  if (!alive) return;
  // The list may have changed while the tab was deleted, so the old iterator is worthless. If the
  // page is no longer found, a nested removal has already done the rest.
  it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  // A handler of the layout may have freed the next page too.
  if (next != Page && std::find(pages_.begin(), pages_.end(), next) == pages_.end())
    next = pages_.empty() ? nullptr : pages_.front();
  Page->pageControl_ = nullptr;
  Page->tab_ = nullptr;
  Page->RemoveFreeNotification(this);
  // A control being destroyed activates no further page and raises no change events.
  if (IsDestroying()) {
    if (activePage_ == Page) activePage_ = nullptr;
    return;
  }
  SetActivePage(next == Page ? nullptr : next);
  if (!alive) return;
  // A refused change must not leave the removed page active.
  if (activePage_ == Page) {
    // Set directly, without asking OnPageChanging again, since the page no longer belongs to the
    // control.
    activePage_ = nullptr;
    SetTabIndex(-1);
  }
}

// Every event of a page change (OnPageChanging, OnChanging, OnChange, the
// pages' OnShow and OnHide, the focus moves) may free the control: each
// step below stops as soon as it is gone.
void TkxPageControl::SetActivePage(TkxTabSheet* Page) {
  if (Page && Page->PageControl() != this) return;
  TLiveToken alive(this);
  ChangeActivePage(Page);
  if (!alive || Page != activePage_) return;
  LockChange();
  try {
    SetTabIndex(TabIndexOf(Page));
  } catch (...) {
    if (alive) UnlockChange();
    throw;
  }
  if (alive) UnlockChange();
}

// Allows the change unless OnPageChanging clears the flag. Under the lock the event is not raised,
// so a change that CanChange has already cleared with the handler is not asked about a second time
// from within Change.
bool TkxPageControl::CanChangeActivePage(TkxTabSheet* Page) {
  bool allow = true;
  if (!IsChangeLocked() && !IsLoading() && OnPageChanging) OnPageChanging(this, Page, allow);
  return allow;
}

// Calls the tab control's Change by its class name: a plain Change() would enter the override
// here, which sets the active page again.
void TkxPageControl::DoChange() { TkxCustomTabControl::Change(); }

// Shows the new page before hiding the old one, so that the focus has somewhere to go. activePage_
// changes only after both, which means that handlers running in between still see the old page as
// ActivePage.
void TkxPageControl::ChangeActivePage(TkxTabSheet* Page) {
  if (Page == activePage_) return;
  TLiveToken alive(this);
  if (!CanChangeActivePage(Page) || !alive) return;
  TCustomForm* form = GetParentForm(this);
  TkxTabSheet* old = activePage_;
  if (form && old && form->ActiveControl() && old->ContainsControl(form->ActiveControl())) {
    // The focus first moves from the control inside the old page to the page itself. This runs the
    // control's exit handling, which can refuse to let go, before anything visible has changed.
    form->SetActiveControl(old);
    if (!alive) return;
    if (form->ActiveControl() != old) {
      // The focus cannot leave the old page: it stays, with its tab.
      SetTabIndex(TabIndexOf(old));
      return;
    }
  }
  if (Page) {
    Page->BringToFront();
    Page->SetVisible(true);
    if (!alive) return;
    // The focus goes to the new page or, if that cannot take it, to the page control, before the
    // old page is hidden.
    if (form && old && form->ActiveControl() == old) {
      if (Page->CanFocus())
        form->SetActiveControl(Page);
      else if (CanFocus())
        form->SetActiveControl(this);
      if (!alive) return;
    }
  }
  if (old) {
    old->SetVisible(false);
    if (!alive) return;
  }
  activePage_ = Page;
  DoChange();
  if (!alive) return;
  // A page that holds the focus itself passes it on to its first control.
  if (form && Page && form->ActiveControl() == Page) Page->SelectFirst();
}

TkxTabSheet* TkxPageControl::FindNextPage(TkxTabSheet* CurPage, bool GoForward,
                                          bool CheckTabVisible) {
  const int count = PageCount();
  if (count == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), CurPage);
  if (it == pages_.end()) return GoForward ? pages_.front() : pages_.back();
  const int start = static_cast<int>(it - pages_.begin());
  int i = start;
  do {
    // Adding count before subtracting keeps the remainder from going negative: from page 0 of 3
    // backwards gives (0 + 3 - 1) % 3 = 2. The loop ends after one full round, back at the start.
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    if (!CheckTabVisible || pages_[i]->TabVisible()) return pages_[i];
  } while (i != start);
  return CurPage;
}

void TkxPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TkxTabSheet* page = FindNextPage(activePage_, GoForward, CheckTabVisible);
  if (page && page != activePage_) SetActivePage(page);
}

void TkxPageControl::UpdateActivePage() {
  const int index = TabIndex();
  SetActivePage(index >= 0 && index < PageCount() ? pages_[index] : nullptr);
}

// The base class is asked first. Selecting no tab, or a tab with no page behind it, needs no
// consent from OnPageChanging.
bool TkxPageControl::CanChange(int NewTabIndex) {
  TLiveToken alive(this);
  if (!TkxCustomTabControl::CanChange(NewTabIndex) || !alive) return false;
  if (NewTabIndex == -1 || NewTabIndex >= PageCount()) return true;
  return CanChangeActivePage(pages_[NewTabIndex]);
}

// Runs after the tab has changed and brings the page along. The lock keeps SetActivePage from
// raising OnPageChanging, which CanChange has already done. With no tab selected the active page
// is left as it is.
void TkxPageControl::Change() {
  TLiveToken alive(this);
  if (TabIndex() != -1) {
    LockChange();
    try {
      UpdateActivePage();
    } catch (...) {
      if (alive) UnlockChange();
      throw;
    }
    if (!alive) return;
    UnlockChange();
  }
  TkxCustomTabControl::Change();
}

void TkxPageControl::ImageListChanged(TObject* Sender) {
  if (!inserting_)
    for (TkxTabSheet* page : pages_)
      if (page->tab_) page->tab_->SetImageIndex(page->ImageIndex());
  TkxCustomTabControl::ImageListChanged(Sender);
}

void TkxPageControl::Loaded() {
  TkxCustomTabControl::Loaded();
  // UpdateTab did nothing during loading, so the tabs catch up here. The loop uses a copy because
  // handlers may change the list.
  for (TkxTabSheet* page : std::vector<TkxTabSheet*>(pages_)) page->UpdateTab();
  // At run time a disabled page does not stay active after loading.
  if (!IsDesigning() && activePage_ && !activePage_->Enabled()) SetActivePage(nullptr);
}

// Hands out the pages in list order, so a stored form rebuilds the same order without a stored
// PageIndex.
void TkxPageControl::GetChildren(TGetChildProc Proc, TComponent*) {
  for (TkxTabSheet* page : pages_) Proc(page);
}

// Reordering a page goes through SetPageIndex and therefore also selects its tab.
void TkxPageControl::SetChildOrder(TComponent* Child, int Order) {
  if (auto* page = dynamic_cast<TkxTabSheet*>(Child))
    if (page->PageControl() == this) page->SetPageIndex(Order);
}

// Showing a page, or something that asks for it, makes that page active before the request goes on
// to the base class.
void TkxPageControl::ShowControl(TControl* AControl) {
  if (auto* page = dynamic_cast<TkxTabSheet*>(AControl))
    if (page->PageControl() == this) SetActivePage(page);
  TkxCustomTabControl::ShowControl(AControl);
}

void TkxPageControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  TkxCustomTabControl::GetTabOrderList(List);
  // The parent has listed the control before asking it: a control that
  // cannot take the focus leaves the list, its pages' controls stay.
  if (!focusable_) List.erase(std::remove(List.begin(), List.end(), this), List.end());
}

bool TkxPageControl::CanFocus() { return focusable_ && TkxCustomTabControl::CanFocus(); }

bool TkxPageControl::FocusesOnMouseDown() {
  return focusable_ && TkxCustomTabControl::FocusesOnMouseDown();
}

// ---------------------------------------------------------------------------
// Docking

TkxTabSheet* TkxPageControl::PageOfDockClient(TControl* Client) const {
  if (!Client || Client->HostDockSite() != this) return nullptr;
  for (TkxTabSheet* page : pages_)
    if (Client->Parent() == page) return page;
  return nullptr;
}

// Turns a visible tab index into the tab's own index, which counts hidden tabs too: with tab 1 of
// 0, 1, 2 hidden, visible index 1 is tab 2. Only the page's first control is looked at, and it
// counts only if it is docked to this control.
TControl* TkxPageControl::DockClientOfTab(int AVisibleIndex) const {
  if (AVisibleIndex < 0 || DockClientCount() == 0) return nullptr;
  TkxTab* tab = VisibleTabList()->GetTab(AVisibleIndex);
  const int index = tab->Index();
  if (index >= PageCount()) return nullptr;
  TkxTabSheet* page = pages_[index];
  if (page->ControlCount() == 0) return nullptr;
  TControl* first = page->Controls(0);
  return first->HostDockSite() == this ? first : nullptr;
}

void TkxPageControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                                 bool& CanDock) {
  // A window that already has a page here is not offered the control again; the base class then
  // has its say.
  CanDock = PageOfDockClient(Client) == nullptr;
  TkxCustomTabControl::GetSiteInfo(Client, InfluenceRect, MousePos, CanDock);
}

void TkxPageControl::DockOver(TDragDockObject* Source, int X, int Y, TDragState State,
                              bool& Accept) {
  RECT window;
  GetWindowRect(Handle(), &window);
  // The docking outline covers the whole control, since a docked window becomes a page and not a
  // part beside others.
  Source->SetDockRect(TRect(window.left, window.top, window.right, window.bottom));
  TkxCustomTabControl::DockOver(Source, X, Y, State, Accept);
}

// Creates a page for the window being docked and docks the window into it. If any step up to the
// docking throws, the page is freed again, so no empty tab is left behind.
void TkxPageControl::CMDockClient(TCMDockClient& Message) {
  Message.Result = 0;
  TDragDockObject* source = Message.DockSource();
  TControl* client = source->Control();
  if (!client) return;
  TkxTabSheet* page = Create<TkxTabSheet>(this);
  // DoAddDockClient reads this while client->Dock runs and places the window on the new page. It
  // must be cleared afterwards, or a later client would land there as well.
  newDockSheet_ = page;
  try {
    if (auto* form = dynamic_cast<TCustomForm*>(client)) page->SetCaption(form->Caption());
    page->SetPageControl(this);
    const TRect r = source->DockRect();
    // The dock rectangle is in screen coordinates. With the control's client origin at (250, 180),
    // a rectangle from (300, 200) to (500, 350) becomes (50, 20) to (250, 170), of the same size.
    const TPoint topLeft = ScreenToClient(TPoint(r.Left, r.Top));
    client->Dock(this, TRect(topLeft.X, topLeft.Y, topLeft.X + r.Width(), topLeft.Y + r.Height()));
  } catch (...) {
    newDockSheet_ = nullptr;
    page->Free();
    throw;
  }
  newDockSheet_ = nullptr;
  // A hidden window gets a page without a visible tab, and that page is not activated;
  // CMDockNotification brings the tab out when the window shows.
  const bool visible = client->Visible();
  page->SetTabVisible(visible);
  if (visible) SetActivePage(page);
  client->SetAlign(alClient);
}

void TkxPageControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  if (newDockSheet_)
    Client->SetParent(newDockSheet_);
  else
    TkxCustomTabControl::DoAddDockClient(Client, ARect);
}

// First half of undocking: only notes the page. DoRemoveDockClient frees it once the window has
// been taken off.
void TkxPageControl::CMUnDockClient(TCMUnDockClient& Message) {
  Message.Result = 0;
  TkxTabSheet* page = PageOfDockClient(Message.Client());
  if (!page) return;
  undockingPage_ = page;
  Message.Client()->SetAlign(alNone);
}

void TkxPageControl::DoRemoveDockClient(TControl* Client) {
  TkxCustomTabControl::DoRemoveDockClient(Client);
  TkxTabSheet* page = undockingPage_;
  // Cleared before any handler runs, so that a nested removal does not free the same page again.
  undockingPage_ = nullptr;
  if (!page || IsDestroying()) return;
  TLiveToken alive(this);
  // Another page is selected before this one is freed, so the switch takes place while the page
  // still exists.
  SelectNextPage(true);
  if (alive) page->Free();
}

void TkxPageControl::CMDockNotification(TCMDockNotification& Message) {
  TkxTabSheet* page = PageOfDockClient(Message.Client());
  if (page) {
    const TDockNotifyRec* rec = Message.NotifyRec();
    if (rec->ClientMsg == WM_SETTEXT) {
      // The caption up to its first line break.
      const char* text = reinterpret_cast<const char*>(rec->MsgLParam);
      AnsiString s = text ? text : "";
      const size_t end = s.find_first_of("\r\n");
      if (end != AnsiString::npos) s.resize(end);
      page->SetCaption(s);
    } else if (rec->ClientMsg == CM_VISIBLECHANGED) {
      // The tab shows and hides together with the docked window.
      page->SetTabVisible(rec->MsgWParam != 0);
    }
  }
  TkxCustomTabControl::CMDockNotification(Message);
}

// A left press on the tab of a docked window starts to drag it; a double click floats it at once.
// Outside the tabs no client is found, and the press has no further effect.
void TkxPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomTabControl::MouseDown(Button, Shift, X, Y);
  if (!alive || Button != mbLeft || IsDesigning() || HideTabs()) return;
  TControl* docked = DockClientOfTab(IndexOfTabAt(X, Y));
  if (!docked) return;
  if (Shift.Contains(ssDouble))
    docked->ManualDock(nullptr);
  else
    docked->BeginDrag(false);
}

KL_CLASS_IMPL(TkxTabSheet)
KL_CLASS_IMPL(TkxPageControl)
