/*
 * Implements a tabbed container: the control keeps an ordered list of sheets, has at most one of
 * them active, and leaves measuring, hit testing and painting of the tabs to a layout object
 * picked by style. A sheet's setters change its own fields and then call the control, which
 * updates the tabs and runs UpdateLayout. Activation by code, mouse, keyboard or docking goes
 * through ChangeActivePage. A tab index counts just the sheets whose tab is showing, so it can
 * differ from the page index. Event handlers run inside these steps and may free objects, hence
 * the TLiveToken tests after such calls.
 */
#include "ktPageControl.h"

#include <algorithm>

#include "ClassRegistry.h"
#include "Forms.h"
#include "ktPageControlButtons.h"

namespace {

struct TktPageControlUnitState {
  bool hotLight = false;
};

TktPageControlUnitState& KtPageControlState() {
  // Built on first use, so no order of static initialisation matters. Until
  // InitializeKtPageControl has run, the flag reads false and the hot tab text is blue.
  static TktPageControlUnitState state;
  return state;
}

}  // namespace

// On the NT platform version 5.1 gives true, while 6.1 gives false because the major version must
// be 5. On the 9x platform 4.10 gives true and 4.0 gives false.
bool ktHotLightForVersion(DWORD PlatformId, DWORD Major, DWORD Minor) {
  return (PlatformId == VER_PLATFORM_WIN32_WINDOWS && Minor != 0) ||
         (PlatformId == VER_PLATFORM_WIN32_NT && Major == 5);
}

bool ktHotLightAvailable() { return KtPageControlState().hotLight; }

TColor ktHotTabTextColor() { return ktHotLightAvailable() ? SystemColor(COLOR_HOTLIGHT) : clBlue; }

void InitializeKtPageControl() {
  RegisterClass(&TktTabSheet::StaticClass());
  OSVERSIONINFOA info{};
  // The size has to be filled in before the call: GetVersionExA uses it to tell which structure it
  // was given and fails without it.
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&info);
#pragma GCC diagnostic pop
  KtPageControlState().hotLight =
      ktHotLightForVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

void FinalizeKtPageControl() { UnRegisterClass(&TktTabSheet::StaticClass()); }

// ---------------------------------------------------------------------------
// TktTabSheet

TktTabSheet::TktTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  // csAcceptsControls lets the sheet act as a parent for other controls in the designer. The sheet
  // starts hidden and fills its parent; ChangeActivePage is what makes it visible.
  SetControlStyle(TControlStyle{csAcceptsControls, csClickEvents, csDoubleClicks, csSetCaption,
                                csNoDesignVisible});
  SetAlign(alClient);
  SetVisible(false);
}

const TPropTable& TktTabSheet::PublishedProperties() {
  using M = TktTabSheet;
  // The defaults have to agree with the constructor and the field initialisers (TabVisible true,
  // ImageIndex -1, Visible false), since a property at its default is normally left out of a
  // stream. PageIndex is not stored: InsertPage appends, so the order in which sheets join gives
  // their positions.
  static const TPropInfo props[] = {
      Published<&M::PageIndex, &M::SetPageIndex>("PageIndex").Stored(false),
      Published<&M::TabVisible, &M::SetTabVisible>("TabVisible").Default(true),
      Published<&M::ImageIndex, &M::SetImageIndex>("ImageIndex").Default(-1),
      Published<&M::Highlighted, &M::SetHighlighted>("Highlighted").Default(false),
      Published<&M::PublishedCaption, &TControl::SetCaption>("Caption"),
      Published<&TWinControl::BorderWidth, &TWinControl::SetBorderWidth>("BorderWidth").Default(0),
      Published<&TControl::Font, &TControl::SetFont>("Font").StoredIf<&TControl::IsFontStored>(),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(false),
      Published<&TControl::Left, &TControl::SetLeft>("Left"),
      Published<&TControl::Top, &TControl::SetTop>("Top"),
      Published<&TControl::Width, &TControl::SetWidth>("Width"),
      Published<&TControl::Height, &TControl::SetHeight>("Height"),
      Published<&TControl::Hint, &TControl::SetHint>("Hint"),
      Published<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint").Default(false),
      Published<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint")
          .Default(true),
      Published<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu"),
      Published<&M::OnShow, &M::OnShow>("OnShow"),
      Published<&M::OnHide, &M::OnHide>("OnHide"),
      Published<&TControl::OnContextPopup, &TControl::OnContextPopup>("OnContextPopup"),
      Published<&TControl::OnDragDrop, &TControl::OnDragDrop>("OnDragDrop"),
      Published<&TControl::OnDragOver, &TControl::OnDragOver>("OnDragOver"),
      Published<&TControl::OnEndDrag, &TControl::OnEndDrag>("OnEndDrag"),
      Published<&TControl::OnStartDrag, &TControl::OnStartDrag>("OnStartDrag"),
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

void TktTabSheet::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // With these class styles Windows would repaint the whole sheet on each change of size; without
  // them just the newly exposed part is invalidated.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TktTabSheet::Unlink() {
  // The sheet leaves the page list while its own fields and window are still intact, because
  // RemovePage reads them and may activate another page. The base class is taken apart afterwards.
  if (pageControl_) pageControl_->RemovePage(this);
  TWinControl::Unlink();
}

// A sheet read from a stream joins the page control it is read into.
void TktTabSheet::SetParentComponent(TComponent* Value) {
  if (auto* control = dynamic_cast<TktCustomPageControl*>(Value))
    SetPageControl(control);
  else
    TWinControl::SetParentComponent(Value);
}

void TktTabSheet::SetPageControl(TktCustomPageControl* APageControl) {
  if (pageControl_ == APageControl) return;
  // The order matters: the old control lets go first, then the parent changes, and InsertPage
  // comes last because it sizes the page and computes its tab with the new parent in place. A null
  // control ends after SetParent, with pageControl_ already cleared by RemovePage.
  if (pageControl_) pageControl_->RemovePage(this);
  SetParent(APageControl);
  if (APageControl) APageControl->InsertPage(this);
}

int TktTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TktTabSheet::SetPageIndex(int Value) {
  // Without a control the value is dropped silently. With three pages the last index is 2, so a
  // value of 3 raises the error with the range 0 to 2.
  if (!pageControl_) return;
  int last = pageControl_->PageCount() - 1;
  // Negative values are refused as well: they would reach the list move.
  if (Value < 0 || Value > last) throw EListError(Format(SktInvalidPageIndex, {Value, last}));
  pageControl_->MovePage(this, Value);
}

int TktTabSheet::TabIndex() const {
  if (!pageControl_ || !tabShowing_) return -1;
  // With pages A, B and C where B's tab is hidden, C has page index 2 but tab index 1. The layout
  // object numbers its tabs this way, and PageOfTab is the reverse mapping.
  int index = 0;
  for (TktTabSheet* page : pageControl_->pages_) {
    if (page == this) return index;
    if (page->tabShowing_) ++index;
  }
  return -1;
}

void TktTabSheet::SetTabVisible(bool Value) {
  if (tabVisible_ == Value) return;
  tabVisible_ = Value;
  UpdateTabShowing();
}

// The result depends on three things that change separately: the control, TabVisible and the form.
// It therefore has to be called again whenever one of them changes, as SetParent, CreateWnd,
// InsertPage and SetTabVisible do.
void TktTabSheet::UpdateTabShowing() {
  SetTabShowing(pageControl_ && tabVisible_ && GetParentForm(pageControl_));
}

void TktTabSheet::SetTabShowing(bool Value) {
  // Just real changes get through, so the layout object receives one InsertTab or RemoveTab per
  // change. The flag is set before the control is told because TabShowingChanged and TabIndex read
  // it.
  if (tabShowing_ == Value) return;
  tabShowing_ = Value;
  if (pageControl_) pageControl_->TabShowingChanged(this);
}

void TktTabSheet::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  if (pageControl_) pageControl_->UpdateLayout();
}

void TktTabSheet::SetHighlighted(bool Value) {
  // An equal value is skipped just for a sheet without a control. Loaded relies on this: it passes
  // each page its own current value to have the tab refreshed.
  if (highlighted_ == Value && !pageControl_) return;
  highlighted_ = Value;
  if (!pageControl_) return;
  TktPageControlButtons* buttons = pageControl_->Buttons();
  // A highlighted tab is never hot.
  int index = buttons->IndexOfSheet(this);
  // An index below 0 means that the sheet has no tab in the layout object, so there is nothing to
  // cool down or repaint.
  if (Value && index >= 0 && index == buttons->HotTab()) buttons->SetHotTab(-1);
  if (index >= 0) buttons->InvalidateTab(index);
}

void TktTabSheet::CMTextChanged(TMessage& Message) {
  TWinControl::CMTextChanged(Message);
  // The caption is part of what the tab shows, so the tabs are laid out again once the base class
  // has handled the change.
  if (pageControl_) pageControl_->UpdateLayout();
}

void TktTabSheet::CMEnabledChanged(TMessage& Message) {
  TWinControl::CMEnabledChanged(Message);
  if (pageControl_) pageControl_->UpdateLayout();
}

void TktTabSheet::CMShowingChanged(TMessage& Message) {
  TWinControl::CMShowingChanged(Message);
  // OnShow and OnHide follow the showing state of the sheet, not the activation itself, and so run
  // from within the visibility changes that ChangeActivePage makes.
  DoShowEvent(Showing());
}

void TktTabSheet::DoShowEvent(bool NowShowing) {
  try {
    if (NowShowing) {
      if (OnShow) OnShow(this);
    } else if (OnHide) {
      OnHide(this);
    }
  } catch (...) {
    // The change of the showing state goes on.
    ApplicationHandleException(this);
  }
}

// ---------------------------------------------------------------------------
// TktCustomPageControl

TktCustomPageControl::TktCustomPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(TControlStyle{csOpaque, csDoubleClicks, csClickEvents});
  SetBounds(0, 0, 200, 200);
  SetTabStop(true);
  imageChangeLink_ = Create<TChangeLink>();
  imageChangeLink_->OnChange = TNotifyEvent(this, &TktCustomPageControl::ImageListChange);
  // Until here buttons_ is null, as it is again after Unlink, so methods that virtual calls can
  // reach in those phases test it first. The control owns the object and frees it in Unlink and
  // SetStyle.
  buttons_ = CreatePageControlButtons(style_, this);
}

TktCustomPageControl::~TktCustomPageControl() = default;

void TktCustomPageControl::Unlink() {
  // The pages are told first, while the layout object still exists.
  std::vector<TktTabSheet*> pages = pages_;
  for (TktTabSheet* page : pages) {
    // The fields are cleared directly instead of through RemovePage or SetTabShowing, so no other
    // page is activated, no OnChange runs and no layout is made during teardown. With pageControl_
    // null, a sheet's own Unlink later skips RemovePage.
    page->RemoveFreeNotification(this);
    page->pageControl_ = nullptr;
    page->tabShowing_ = false;
  }
  pages_.clear();
  activePage_ = nullptr;
  if (images_) {
    // The link is taken out of the image list before it is freed below; otherwise the list, which
    // this control does not own, would keep a pointer to a deleted link.
    images_->UnRegisterChanges(imageChangeLink_);
    images_->RemoveFreeNotification(this);
    images_ = nullptr;
  }
  FreeAndNil(imageChangeLink_);
  FreeAndNil(buttons_);
  TCustomControl::Unlink();
}

void TktCustomPageControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // WS_CLIPCHILDREN keeps the painting of the tabs off the sheets' windows. CS_DBLCLKS is needed
  // for Windows to send WM_LBUTTONDBLCLK, on which undocking by double click depends. The redraw
  // styles can go because Resize runs UpdateLayout, which invalidates the control itself.
  Params.Style |= WS_CLIPCHILDREN;
  Params.WindowClass.style |= CS_DBLCLKS;
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TktCustomPageControl::CreateWnd() {
  TCustomControl::CreateWnd();
  // The loop runs over a copy of the list, since showing a tab lays the control out and handlers
  // called from there may change pages_. The UpdateLayout that follows can measure the tabs, as
  // the window now exists.
  for (TktTabSheet* page : std::vector<TktTabSheet*>(pages_)) page->UpdateTabShowing();
  UpdateLayout();
}

void TktCustomPageControl::SetParent(TWinControl* AParent) {
  TCustomControl::SetParent(AParent);
  // Tabs show only on a form.
  for (TktTabSheet* page : std::vector<TktTabSheet*>(pages_)) page->UpdateTabShowing();
}

void TktCustomPageControl::Loaded() {
  TCustomControl::Loaded();
  // Passing the same value is intended: for a sheet with a control SetHighlighted does its work
  // again, taking the hot state off a highlighted tab and repainting it.
  for (TktTabSheet* page : pages_) page->SetHighlighted(page->highlighted_);
  UpdateLayout();
}

TktTabSheet* TktCustomPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) throw EListError(Format(SListIndexError, {Index}));
  return pages_[Index];
}

void TktCustomPageControl::InsertPage(TktTabSheet* Page) {
  // The list entry and the back pointer come before UpdateTabShowing, because TabIndex finds the
  // tab's position by searching pages_. The free notification makes Notification run when the page
  // is destroyed.
  pages_.push_back(Page);
  Page->pageControl_ = this;
  Page->FreeNotification(this);
  if (HandleAllocated()) {
    TRect r = ClientRect();
    AdjustClientRect(r);
    // The page's resize handler may free the page, or this control with its form.
    const TLiveToken alive(this), pageAlive(Page);
    Page->SetBoundsRect(r);
    if (!alive || !pageAlive) return;
  }
  Page->UpdateTabShowing();
  // The first page added becomes active by itself, though OnChanging is asked and may refuse.
  // While a stream is being read no page is activated here.
  if (!activePage_ && !Loading()) ChangeActivePage(Page, false);
}

void TktCustomPageControl::RemovePage(TktTabSheet* Page) {
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end()) return;
  bool destroying = ComponentState().Contains(csDestroying);
  if (Page == activePage_) {
    // The search wraps: removing C from A, B, C gives A. When no other page qualifies it comes
    // back to Page itself, which the next line turns into null, leaving no active page. In use,
    // pages with TabVisible off are passed over; in the designer they count.
    TktTabSheet* next = FindNextPage(Page, true, !Designing());
    if (next == Page) next = nullptr;
    // The next page's layout may free this control.
    const TLiveToken alive(this);
    // Forced, so OnChanging cannot keep a page that is going away.
    ChangeActivePage(next, true);
    if (!alive) return;
    // The change may have been refused by a failing focus move: the page goes anyway.
    if (activePage_ == Page) activePage_ = nullptr;
  }
  // Hiding the tab comes before the erase so that the layout object drops it while the page still
  // belongs to this control. Since the page is no longer active, TabShowingChanged does not change
  // the activation a second time.
  Page->SetTabShowing(false);
  // The page is looked up again because handlers run by the activation above may have changed the
  // vector, which would leave the first iterator invalid.
  pages_.erase(std::find(pages_.begin(), pages_.end(), Page));
  Page->pageControl_ = nullptr;
  Page->RemoveFreeNotification(this);
  if (!destroying) UpdateLayout();
}

void TktCustomPageControl::MovePage(TktTabSheet* Page, int Index) {
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end()) return;
  // Index is the position after the move. Moving A to 2 in A, B, C, D first leaves B, C, D and
  // then gives B, C, A, D. After the erase the largest valid index equals the new size, so an
  // insert at the end is allowed; SetPageIndex has checked the range.
  pages_.erase(it);
  pages_.insert(pages_.begin() + Index, Page);
  if (buttons_ && Page->tabShowing_) {
    // The tab is taken out and put back at the tab index computed from the new order, which
    // differs from Index when hidden tabs lie before it.
    buttons_->RemoveTab(Page);
    buttons_->InsertTab(Page->TabIndex(), Page);
  }
  UpdateLayout();
}

void TktCustomPageControl::TabShowingChanged(TktTabSheet* Page) {
  if (!buttons_) return;
  if (Page->tabShowing_) {
    buttons_->InsertTab(Page->TabIndex(), Page);
  } else {
    buttons_->RemoveTab(Page);
    // The active page is picked again by its tab: a page whose tab is
    // hidden cannot stay active.
    const TLiveToken alive(this);
    // Null is passed, not a neighbour, so hiding the tab of the active page leaves the control
    // without an active page until one is set. The tab is removed first, so an OnChange handler
    // sees the tabs without it.
    if (Page == activePage_) ChangeActivePage(nullptr, true);
    if (!alive) return;
  }
  UpdateLayout();
}

void TktCustomPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == images_) {
    // The list is being destroyed, so the pointer is just forgotten and the layout made again
    // without images.
    images_ = nullptr;
    UpdateLayout();
  } else if (auto* page = dynamic_cast<TktTabSheet*>(AComponent)) {
    // A sheet that has already left through its own Unlink has a null pageControl_ and is not
    // removed twice.
    if (page->pageControl_ == this) RemovePage(page);
  }
}

TktTabSheet* TktCustomPageControl::PageOfTab(int TabIndex) const {
  if (TabIndex < 0) return nullptr;
  // The counter drops just for showing tabs, because the first test short-circuits. For tab 1 of
  // A, B (hidden), C: A takes it from 1 to 0, B leaves it alone, and C is returned.
  for (TktTabSheet* page : pages_)
    if (page->tabShowing_ && TabIndex-- == 0) return page;
  return nullptr;
}

int TktCustomPageControl::TabAtPos(int X, int Y) {
  return buttons_ ? buttons_->TabAtPos(TPoint(X, Y)) : -1;
}

void TktCustomPageControl::SetActivePage(TktTabSheet* Page) { ChangeActivePage(Page, false); }

void TktCustomPageControl::SetActivePageIndex(int Value) {
  // An index out of range is not an error here: it asks for no active page, which OnChanging may
  // still refuse.
  SetActivePage(Value >= 0 && Value < PageCount() ? pages_[Value] : nullptr);
}

bool TktCustomPageControl::CanChange(TktTabSheet* NewPage) {
  // A handler that leaves the argument alone permits the change. While loading, OnChanging is not
  // asked.
  bool allow = true;
  if (OnChanging && !Loading()) OnChanging(this, NewPage, allow);
  return allow;
}

void TktCustomPageControl::Change() {
  if (OnChange) OnChange(this);
}

// Works in a fixed order: ask OnChanging, free the focus from the old page, show the new page,
// move the focus, hide the old page, record the change, then notify and lay out. Each step that
// can run handlers is followed by a liveness test. A refusal leaves activePage_ as it was.
bool TktCustomPageControl::ChangeActivePage(TktTabSheet* Page, bool Force) {
  if (Page && Page->pageControl_ != this) return false;
  if (Page == activePage_) return false;
  TLiveToken alive(this);
  if (!Force && !CanChange(Page)) return false;
  if (!alive) return false;
  TCustomForm* form = GetParentForm(this);
  TktTabSheet* old = activePage_;
  if (form && old && form->ActiveControl() && old->ContainsControl(form->ActiveControl())) {
    // The focus leaves the old page first; when it cannot, nothing changes.
    form->SetActiveControl(old);
    if (form->ActiveControl() != old) {
      if (buttons_) Invalidate();
      return false;
    }
  }
  // Remembered before the visibility changes, since they can move the focus. It decides whether
  // the focus has to follow the activation.
  bool oldHadFocus = form && old && form->ActiveControl() == old;
  if (Page) {
    // Shown, the page may get its window: its resize handler may free it, or
    // this control with its form.
    const TLiveToken pageAlive(Page);
    // The new page is shown, and given the focus, before the old one is hidden. In that way the
    // page area is not left empty in between, and the focus does not sit in a window that
    // disappears.
    Page->BringToFront();
    Page->SetVisible(true);
    if (!alive || !pageAlive) return false;
    if (oldHadFocus) {
      if (Page->CanFocus())
        form->SetActiveControl(Page);
      else if (CanFocus())
        form->SetActiveControl(this);
    }
  } else if (oldHadFocus && CanFocus()) {
    form->SetActiveControl(this);
  }
  if (old) old->SetVisible(false);
  if (!alive) return false;
  // Up to this point ActivePage still returns the old page, also to handlers run by the visibility
  // changes above.
  activePage_ = Page;
  // If the sheet itself received the focus, it is passed on to the first control inside it.
  if (form && Page && form->ActiveControl() == Page) Page->SelectFirst();
  if (!ComponentState().Contains(csDestroying)) {
    Change();
    // The result is true although the control is gone, because the change did take place.
    if (!alive) return true;
    if (buttons_) buttons_->ScrollActiveIntoView();
    UpdateLayout();
  }
  return true;
}

TktTabSheet* TktCustomPageControl::FindNextPage(TktTabSheet* CurPage, bool GoForward,
                                                bool CheckTabVisible) {
  int count = PageCount();
  if (count == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), CurPage);
  // An unknown or null CurPage starts one step before the wanted result. With 4 pages, forward
  // starts at 3 and steps to (3 + 1) % 4 = 0; backward starts at 0 and steps to (0 + 3) % 4 = 3.
  int start =
      it == pages_.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(it - pages_.begin());
  int i = start;
  do {
    // Going backward adds count - 1 instead of subtracting 1, because % on a negative number gives
    // a negative result in C++. The starting page is tested last, so CurPage itself is returned
    // when it is the sole match.
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    TktTabSheet* page = pages_[i];
    if (!CheckTabVisible || page->tabVisible_) return page;
  } while (i != start);
  return nullptr;
}

void TktCustomPageControl::SelectNextPage(bool GoForward) {
  TktTabSheet* page = FindNextPage(activePage_, GoForward, !Designing());
  if (page && page != activePage_) SetActivePage(page);
}

void TktCustomPageControl::ShowControl(TControl* AControl) {
  if (auto* page = dynamic_cast<TktTabSheet*>(AControl))
    if (page->pageControl_ == this) SetActivePage(page);
  TCustomControl::ShowControl(AControl);
}

// --- appearance

void TktCustomPageControl::UpdateLayout() {
  if (!buttons_ || ComponentState().Contains(csDestroying)) return;
  // A layout property set by code lays the pages out anew, and a page's
  // resize handler may free this control: the layout runs as a step of it,
  // so the code that set the property goes on.
  RunStep(this, [&] {
    // Calculate comes before Realign because realigning asks AdjustClientRect for the page area,
    // which the layout object works out. Without a window it is skipped, and CreateWnd makes up
    // for it.
    if (HandleAllocated()) buttons_->Calculate();
    MoveOwn(this, [&] { Realign(); });
    Invalidate();
  });
}

void TktCustomPageControl::SetImages(TCustomImageList* Value) {
  if (images_ == Value) return;
  if (images_) {
    images_->UnRegisterChanges(imageChangeLink_);
    images_->RemoveFreeNotification(this);
  }
  images_ = Value;
  if (images_) {
    // The control does not own the list. The change link reports changes to its images, and the
    // free notification lets Notification clear the pointer when the list is destroyed first.
    images_->RegisterChanges(imageChangeLink_);
    images_->FreeNotification(this);
  }
  UpdateLayout();
}

void TktCustomPageControl::ImageListChange(TObject* Sender) {
  (void)Sender;
  UpdateLayout();
}

void TktCustomPageControl::SetTabPosition(int Value) {
  if (tabPosition_ == Value || Value < ktTabTop || Value > ktTabRight) return;
  tabPosition_ = Value;
  UpdateLayout();
}

void TktCustomPageControl::SetMultiLine(bool Value) {
  if (multiLine_ == Value) return;
  multiLine_ = Value;
  // Scrolling starts over from the first tab, since a position reached in one arrangement has no
  // meaning in the other.
  if (buttons_) buttons_->SetFirstVisibleTab(0);
  UpdateLayout();
}

void TktCustomPageControl::SetRaggedRight(bool Value) {
  if (raggedRight_ == Value) return;
  raggedRight_ = Value;
  UpdateLayout();
}

void TktCustomPageControl::SetStyle(int Value) {
  // The style indexes a table of four classes: other values are ignored.
  if (Value < ktStyleTabs || Value > ktStyleFlatTabs || Value == style_) return;
  style_ = Value;
  FreeAndNil(buttons_);
  buttons_ = CreatePageControlButtons(style_, this);
  // The new layout object has not received the earlier InsertTab calls, so it has to collect the
  // showing tabs before it can be measured.
  buttons_->RebuildTabs();
  UpdateLayout();
}

void TktCustomPageControl::SetHideTabs(bool Value) {
  if (hideTabs_ == Value) return;
  hideTabs_ = Value;
  UpdateLayout();
}

void TktCustomPageControl::SetHotTrack(bool Value) {
  if (hotTrack_ == Value) return;
  hotTrack_ = Value;
  // With tracking off, mouse moves no longer update the hot tab, so a tab that is hot now would
  // stay that way.
  if (!Value && buttons_) buttons_->SetHotTab(-1);
}

void TktCustomPageControl::SetOwnerDraw(bool Value) {
  if (ownerDraw_ == Value) return;
  ownerDraw_ = Value;
  Invalidate();
}

void TktCustomPageControl::SetTabHeight(int Value) {
  if (tabHeight_ == Value || Value < 0) return;
  tabHeight_ = Value;
  UpdateLayout();
}

void TktCustomPageControl::SetTabWidth(int Value) {
  if (tabWidth_ == Value || Value < 0) return;
  tabWidth_ = Value;
  UpdateLayout();
}

// With hidden tabs the control takes no focus itself, so ChangeActivePage does not fall back to it
// when a page cannot be focused.
bool TktCustomPageControl::CanFocus() { return !hideTabs_ && TCustomControl::CanFocus(); }

void TktCustomPageControl::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  // The layout object takes the tab area off what the base class leaves. The rest is the rectangle
  // that the aligned sheets fill and that InsertPage gives a new page.
  if (buttons_) buttons_->AdjustClientRect(Rect);
}

void TktCustomPageControl::Resize() {
  TCustomControl::Resize();
  UpdateLayout();
}

void TktCustomPageControl::CMFontChanged(TMessage& Message) {
  TCustomControl::CMFontChanged(Message);
  UpdateLayout();
}

void TktCustomPageControl::CMColorChanged(TMessage& Message) {
  TCustomControl::CMColorChanged(Message);
  UpdateLayout();
}

void TktCustomPageControl::Paint() {
  if (buttons_) buttons_->Paint();
}

void TktCustomPageControl::WMEraseBkgnd(TWMEraseBkgnd& Message) {
  // The active page covers the page area; the tabs paint the rest.
  if (activePage_) {
    // A nonzero result tells Windows that the background is done, which avoids flicker behind the
    // page.
    Message.Result = 1;
    return;
  }
  TCustomControl::WMEraseBkgnd(Message);
}

// --- input

void TktCustomPageControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // Without this answer, dialog navigation would use the arrow keys to move the focus and
      // KeyDown could not turn pages with them.
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_TIMER:
      // Just the layout object's own repeat timer is handled here; others go on to the base class.
      if (buttons_ && Message.WParam == TktPageControlButtons::RepeatTimerId) {
        buttons_->RepeatTimerTick();
        return;
      }
      break;
  }
  TCustomControl::Dispatch(Message);
}

void TktCustomPageControl::TabAreaPress(int X, int Y, bool Double) {
  if (!buttons_) return;
  TPoint p(X, Y);
  if (!Designing()) {
    // Scroll buttons are tried before tabs, so a press on one does not select a tab. In the
    // designer they are skipped.
    int which = buttons_->ScrollButtonAtPos(p);
    if (which) {
      buttons_->ScrollButtonDown(which);
      return;
    }
  }
  int tab = buttons_->TabAtPos(p);
  if (tab < 0) return;
  TktTabSheet* page = buttons_->Button(tab)->Sheet();
  TLiveToken alive(this);
  if (page != activePage_) {
    SetActivePage(page);
    // Pressing an inactive tab activates its page; pressing the active one just takes the focus,
    // and that only where the style asks for it.
    if (!alive) return;
  } else if (buttons_->FocusOnActiveClick() && !Focused() && CanFocus()) {
    SetFocus();
    if (!alive) return;
  }
  if (Designing()) return;
  TControl* docked = DockClientAtPos(p);
  if (!docked) return;
  if (Double) {
    docked->ManualDock(nullptr);
  } else if (style_ == ktStyleTabs || style_ == ktStyleFlatTabs) {
    // A form can only be dragged to dock it; one docked by code may not be.
    if (docked->DragKind() == dkDock || !Is<TCustomForm>(docked)) docked->BeginDrag(false);
  }
}

void TktCustomPageControl::WMLButtonDown(TWMLButtonDown& Message) {
  // The previous owner of the mouse is saved before SetCapture replaces it, and WMLButtonUp gives
  // it back. Capture is what brings moves and the release here when the mouse has left the
  // control.
  captureBeforePress_ = GetCapture();
  pressing_ = true;
  if (HandleAllocated()) SetCapture(WindowHandle());
  TLiveToken alive(this);
  TCustomControl::WMLButtonDown(Message);
  if (alive) TabAreaPress(Message.XPos(), Message.YPos(), false);
}

void TktCustomPageControl::WMLButtonDblClk(TWMLButtonDblClk& Message) {
  // Windows sends the double click in place of a second button-down message, and a button-up
  // follows it, so the press has to be set up here in the same way.
  captureBeforePress_ = GetCapture();
  pressing_ = true;
  if (HandleAllocated()) SetCapture(WindowHandle());
  TLiveToken alive(this);
  TCustomControl::WMLButtonDblClk(Message);
  if (alive) TabAreaPress(Message.XPos(), Message.YPos(), true);
}

void TktCustomPageControl::WMLButtonUp(TWMLButtonUp& Message) {
  TLiveToken alive(this);
  TCustomControl::WMLButtonUp(Message);
  if (!alive) return;
  if (pressing_) {
    // Cleared before the capture changes hands, because SetCapture and ReleaseCapture send
    // WM_CAPTURECHANGED at once and WMCaptureChanged would otherwise take it for a lost press.
    pressing_ = false;
    HWND previous = captureBeforePress_;
    captureBeforePress_ = nullptr;
    // The former owner may have been destroyed during the press. With no window to return to, the
    // capture is released just if it is still ours.
    if (previous && IsWindow(previous))
      SetCapture(previous);
    else if (HandleAllocated() && GetCapture() == WindowHandle())
      ReleaseCapture();
  }
  if (buttons_) buttons_->ScrollButtonUp();
}

void TktCustomPageControl::WMCaptureChanged(TWMCaptureChanged& Message) {
  TCustomControl::WMCaptureChanged(Message);
  // Losing the mouse while a scroll button is held ends the scrolling.
  if (pressing_ && buttons_ && reinterpret_cast<HWND>(Message.LParam) != WindowHandle()) {
    pressing_ = false;
    buttons_->ScrollButtonUp();
  }
}

void TktCustomPageControl::WMMouseMove(TWMMouseMove& Message) {
  TLiveToken alive(this);
  TCustomControl::WMMouseMove(Message);
  if (!alive || !buttons_) return;
  TPoint p(Message.XPos(), Message.YPos());
  TktScrollButtonState state = buttons_->ScrollState();
  // The comparison relies on the order of the enumeration, with the pressed states lying between
  // these two values. While a scroll button is held, the move goes to it and the tabs do not
  // become hot.
  if (state >= ktsbLeftPressed && state <= ktsbRightPressedOutside) {
    buttons_->ScrollButtonMove(p);
    return;
  }
  if (hotTrack_) {
    int tab = buttons_->TabAreaRect().Contains(p) ? buttons_->TabAtPos(p) : -1;
    // Keeps the same rule as SetHighlighted, so moving over a highlighted tab clears the hot tab
    // instead of setting it.
    if (tab >= 0 && buttons_->IsHighlighted(buttons_->Button(tab))) tab = -1;
    buttons_->SetHotTab(tab);
  }
  if (buttons_->HotScrollButtons()) buttons_->UpdateHotScrollButton(p);
}

void TktCustomPageControl::CMMouseLeave(TMessage& Message) {
  TCustomControl::CMMouseLeave(Message);
  if (!buttons_) return;
  TktScrollButtonState state = buttons_->ScrollState();
  if (state >= ktsbLeftPressed && state <= ktsbRightPressedOutside) return;
  if (hotTrack_) buttons_->SetHotTab(-1);
  // The point (-1, -1) lies outside the client area, so no scroll button stays hot.
  if (buttons_->HotScrollButtons()) buttons_->UpdateHotScrollButton(TPoint(-1, -1));
}

void TktCustomPageControl::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Tested after the base call because Key is passed by reference: if it was changed there, no
  // page is turned. Setting it to 0 marks the key as used.
  if (Key == VK_LEFT || Key == VK_RIGHT) {
    SelectNextPage(Key == VK_RIGHT);
    Key = 0;
  }
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages while the control or one of
// its children has the focus.
void TktCustomPageControl::CMDialogKey(TCMDialogKey& Message) {
  // The high bit of GetKeyState says that the key is down. Without Shift the direction is forward.
  if (Message.CharCode() == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
    TCustomForm* form = GetParentForm(this);
    TWinControl* active = form ? form->ActiveControl() : nullptr;
    if (Focused() || (active && ContainsControl(active))) {
      SelectNextPage(!(GetKeyState(VK_SHIFT) & 0x8000));
      Message.Result = 1;
      return;
    }
  }
  TCustomControl::CMDialogKey(Message);
}

void TktCustomPageControl::CMDialogChar(TCMDialogChar& Message) {
  for (TktTabSheet* page : pages_) {
    // The first match in page order wins when captions share an accelerator. The method returns
    // right after the activation, so the loop does not go on over a list that handlers may have
    // changed.
    if (page->tabShowing_ && page->Enabled() && IsAccel(Message.CharCode(), page->Caption())) {
      Message.Result = 1;
      SetActivePage(page);
      return;
    }
  }
  TCustomControl::CMDialogChar(Message);
}

// --- docking

TktTabSheet* TktCustomPageControl::PageOfDockClient(TControl* Client) const {
  // Both conditions count: the control must be docked at this site, and its direct parent must be
  // one of the sheets. An ordinary child of a sheet gives null.
  if (!Client || Client->HostDockSite() != this) return nullptr;
  for (TktTabSheet* page : pages_)
    if (Client->Parent() == page) return page;
  return nullptr;
}

TControl* TktCustomPageControl::DockClientAtPos(const TPoint& Pos) {
  if (DockClientCount() == 0 || !buttons_) return nullptr;
  int tab = buttons_->TabAtPos(Pos);
  if (tab < 0) return nullptr;
  TktTabSheet* page = buttons_->Button(tab)->Sheet();
  for (int i = 0; i < DockClientCount(); ++i)
    if (DockClients(i)->Parent() == page) return DockClients(i);
  return nullptr;
}

void TktCustomPageControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                                       bool& CanDock) {
  // Set before the base call, which receives it by reference and can still change it.
  CanDock = PageOfDockClient(Client) == nullptr;
  TCustomControl::GetSiteInfo(Client, InfluenceRect, MousePos, CanDock);
}

void TktCustomPageControl::DockOver(TDragDockObject* Source, int X, int Y, TDragState State,
                                    bool& Accept) {
  // The window rectangle is in screen coordinates, as the dock rectangle is, so the drag outline
  // covers the whole control.
  RECT window;
  GetWindowRect(Handle(), &window);
  Source->SetDockRect(TRect(window.left, window.top, window.right, window.bottom));
  TCustomControl::DockOver(Source, X, Y, State, Accept);
  // A control docked into one of the sheets cannot come in a second time
  // (a docking by code does not ask GetSiteInfo).
  if (PageOfDockClient(Source->Control())) Accept = false;
}

void TktCustomPageControl::CMDockClient(TCMDockClient& Message) {
  Message.Result = 0;
  TDragDockObject* source = Message.DockSource();
  TControl* client = source->Control();
  if (!client || PageOfDockClient(client)) return;
  TktTabSheet* sheet = Create<TktTabSheet>(this);
  // Set before Dock is called, because DoAddDockClient reads it to put the client into the new
  // sheet instead of into the control. Both the normal and the failing path clear it, or a later
  // docking would land in the wrong sheet.
  dockingSheet_ = sheet;
  try {
    if (auto* form = dynamic_cast<TCustomForm*>(client)) sheet->SetCaption(form->Caption());
    sheet->SetPageControl(this);
    TRect r = source->DockRect();
    // The dock rectangle is in screen coordinates and becomes relative to the client area: with
    // the client origin at 250, a left edge of 300 becomes 50. Width and height stay the same.
    TPoint topLeft = ScreenToClient(TPoint(r.Left, r.Top));
    client->Dock(this, TRect(topLeft.X, topLeft.Y, topLeft.X + r.Width(), topLeft.Y + r.Height()));
  } catch (...) {
    dockingSheet_ = nullptr;
    // Freeing the sheet also takes it out of the page list, through its Unlink and RemovePage, so
    // a failed docking leaves no empty page behind.
    sheet->Free();
    throw;
  }
  dockingSheet_ = nullptr;
  // A client docked while hidden gets a sheet without a tab, which is not activated.
  // CMDockNotification shows the tab once the client becomes visible.
  bool visible = client->Visible();
  sheet->SetTabVisible(visible);
  if (visible) SetActivePage(sheet);
  client->SetAlign(alClient);
}

void TktCustomPageControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  if (dockingSheet_)
    Client->SetParent(dockingSheet_);
  else
    TCustomControl::DoAddDockClient(Client, ARect);
}

void TktCustomPageControl::CMUnDockClient(TCMUnDockClient& Message) {
  Message.Result = 0;
  TktTabSheet* page = PageOfDockClient(Message.Client());
  if (!page) return;
  // The sheet is noted while the client is still inside it, since PageOfDockClient works from the
  // client's parent. DoRemoveDockClient then deletes the emptied sheet.
  undockingSheet_ = page;
  // Otherwise the client would keep alClient from the docking and fill its next parent.
  Message.Client()->SetAlign(alNone);
}

void TktCustomPageControl::DoRemoveDockClient(TControl* Client) {
  TCustomControl::DoRemoveDockClient(Client);
  TktTabSheet* sheet = undockingSheet_;
  // Cleared before anything else happens, so the note serves a single undocking.
  undockingSheet_ = nullptr;
  if (!sheet || ComponentState().Contains(csDestroying)) return;
  // A neighbour is chosen first, where OnChanging has its say. If it refuses, freeing the sheet
  // still forces the change through RemovePage.
  if (sheet == activePage_) SelectNextPage(true);
  sheet->Free();
}

void TktCustomPageControl::CMDockNotification(TCMDockNotification& Message) {
  Message.Result = 0;
  TktTabSheet* page = PageOfDockClient(Message.Client());
  if (!page) return;
  // Changes of the docked client are mirrored onto its sheet, so that the tab carries the client's
  // caption and visibility.
  const TDockNotifyRec* rec = Message.NotifyRec();
  switch (rec->ClientMsg) {
    case WM_SETTEXT: {
      // The caption up to its first line break.
      const char* text = reinterpret_cast<const char*>(rec->MsgLParam);
      AnsiString s = text ? text : "";
      // A text of "Report\r\nPage 2" gives the caption "Report"; a null pointer gives an empty
      // one.
      size_t end = s.find_first_of("\r\n");
      if (end != AnsiString::npos) s.resize(end);
      page->SetCaption(s);
      break;
    }
    case CM_VISIBLECHANGED:
      // Hiding the client hides the tab as well, and if its page is active, TabShowingChanged
      // leaves no page active.
      page->SetTabVisible(rec->MsgWParam != 0);
      break;
  }
}

KL_CLASS_IMPL(TktTabSheet)
KL_CLASS_IMPL(TktCustomPageControl)
