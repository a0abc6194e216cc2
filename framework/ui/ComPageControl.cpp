/*
 * Turns the system's tab window and a list of child sheets into a control that shows one sheet at
 * a time. pages_ holds every sheet in order, but the window has tabs only for sheets with a
 * visible tab, so page and tab indexes can differ; TabIndex and PageOfTab convert between them.
 * Every switch runs through ChangeActivePage. Clicks and Ctrl+Tab first ask CanChange and
 * afterwards call Change, while SetActivePage in code does neither. InsertPage and RemovePage keep
 * pages_ and each sheet's pageControl_ in step.
 */
#include <algorithm>

#include "ComCtrls.h"
#include "Forms.h"

// ---------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle(TControlStyle{csAcceptsControls, csClickEvents, csDoubleClicks, csSetCaption});
  SetAlign(alClient);
  // A sheet starts hidden; ChangeActivePage shows it when it becomes the active one.
  SetVisible(false);
}

// Leaves the page control before the inherited step, so that pages_ and activePage_ no longer
// point at this sheet.
void TTabSheet::Unlink() {
  if (pageControl_) pageControl_->RemovePage(this);
  TWinControl::Unlink();
}

// Leaves the old control, changes parent, then joins the new one; nil only takes the sheet out.
// The early return matters because InsertPage appends without looking for duplicates.
void TTabSheet::SetPageControl(TPageControl* APageControl) {
  if (pageControl_ == APageControl) return;
  if (pageControl_) pageControl_->RemovePage(this);
  SetParent(APageControl);
  if (APageControl) APageControl->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetPageIndex(int Value) {
  if (pageControl_) pageControl_->MovePage(this, Value);
}

// Counts the visible tabs before this one. With pages A, B (tab hidden) and C, C has page index 2
// but tab index 1, and B gives -1.
int TTabSheet::TabIndex() const {
  if (!pageControl_ || !tabVisible_) return -1;
  int index = 0;
  for (TTabSheet* page : pageControl_->pages_) {
    if (page == this) return index;
    if (page->tabVisible_) ++index;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool Value) {
  if (tabVisible_ == Value) return;
  tabVisible_ = Value;
  // Hiding or showing a tab shifts the indexes of those after it, so all are rebuilt. An active
  // page whose tab is hidden stays active, with no tab selected.
  if (pageControl_) pageControl_->UpdateTabs();
}

void TTabSheet::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  if (pageControl_) pageControl_->UpdateTab(this);
}

void TTabSheet::CMTextChanged(TMessage& Message) {
  TWinControl::CMTextChanged(Message);
  if (pageControl_) pageControl_->UpdateTab(this);
}

void TTabSheet::CMShowingChanged(TMessage& Message) {
  TWinControl::CMShowingChanged(Message);
  TLiveToken alive(this);
  if (Showing()) {
    if (OnShow) OnShow(this);
  } else if (alive && OnHide) {
    OnHide(this);
  }
}

// ---------------------------------------------------------------------------
// TPageControl

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  InitCommonControlClasses();
  SetControlStyle(TControlStyle{csDoubleClicks, csOpaque});
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TPageControl::~TPageControl() = default;

void TPageControl::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, WC_TABCONTROLA);
  // Keeps the tab window from painting over the pages; the extended style below lets keyboard
  // navigation go into them.
  Params.Style |= WS_CLIPCHILDREN;
  Params.ExStyle |= WS_EX_CONTROLPARENT;
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TPageControl::CreateWnd() {
  TWinControl::CreateWnd();
  // A new window has no tabs. Changes made before it existed are held in pages_ and reach it here.
  UpdateTabs();
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) throw EListError(Format(SListIndexError, {Index}));
  return pages_[Index];
}

// Appends the sheet without making it active, and asks to be told when it is freed, which
// Notification answers with RemovePage.
void TPageControl::InsertPage(TTabSheet* Page) {
  pages_.push_back(Page);
  Page->pageControl_ = this;
  Page->FreeNotification(this);
  UpdateTabs();
}

// Does nothing for a sheet not in the list, so a repeated removal, by Unlink and then by
// Notification, has no effect.
void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end()) return;
  // The page that goes away hands the display to the next one.
  if (Page == activePage_) {
    // Must run while Page is still in the list, since the search starts from its position and
    // wraps round: removing C from A, B, C leads to A. If it comes back to Page itself, no other
    // page qualifies.
    TTabSheet* next = FindNextPage(Page, true, !ComponentState().Contains(csDestroying));
    if (next == Page) next = nullptr;
    ChangeActivePage(next);
  }
  // Looked up afresh, because switching pages can run event handlers that change the list and
  // leave the first iterator stale.
  pages_.erase(std::find(pages_.begin(), pages_.end(), Page));
  Page->pageControl_ = nullptr;
  Page->RemoveFreeNotification(this);
  if (!ComponentState().Contains(csDestroying)) UpdateTabs();
}

void TPageControl::MovePage(TTabSheet* Page, int Index) {
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end()) return;
  // The index is the final position, counted with the page already taken out: moving A to 2 in A,
  // B, C, D gives B, C, A, D. A value of 9 there becomes 3.
  Index = std::clamp(Index, 0, PageCount() - 1);
  pages_.erase(it);
  pages_.insert(pages_.begin() + Index, Page);
  UpdateTabs();
}

void TPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove)
    if (auto* page = dynamic_cast<TTabSheet*>(AComponent)) RemovePage(page);
}

// The reverse of TabIndex. The count goes down only on pages with a visible tab: for tab 1 of A, B
// (hidden), C, A lowers it to 0, B is passed over and C is returned.
TTabSheet* TPageControl::PageOfTab(int TabIndex) const {
  if (TabIndex < 0) return nullptr;
  for (TTabSheet* page : pages_)
    if (page->tabVisible_ && TabIndex-- == 0) return page;
  return nullptr;
}

void TPageControl::UpdateTabs() {
  if (!HandleAllocated()) return;
  HWND wnd = WindowHandle();
  SendMessageA(wnd, TCM_DELETEALLITEMS, 0, 0);
  int index = 0;
  for (TTabSheet* page : pages_) {
    if (!page->tabVisible_) continue;
    AnsiString caption = page->Caption();
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = caption.data();
    item.iImage = page->imageIndex_;
    SendMessageA(wnd, TCM_INSERTITEMA, index++, reinterpret_cast<LPARAM>(&item));
  }
  // Deleting the tabs lost the selection. This message sends no change notification, so OnChange
  // stays quiet.
  SendMessageA(wnd, TCM_SETCURSEL, activePage_ ? activePage_->TabIndex() : -1, 0);
  // The tab rows may have changed the display area.
  Realign();
}

void TPageControl::UpdateTab(TTabSheet* Page) {
  int index = Page->TabIndex();
  if (!HandleAllocated() || index < 0) return;
  AnsiString caption = Page->Caption();
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = caption.data();
  item.iImage = Page->imageIndex_;
  SendMessageA(WindowHandle(), TCM_SETITEMA, index, reinterpret_cast<LPARAM>(&item));
  Realign();
}

int TPageControl::ActivePageIndex() const {
  if (!activePage_) return -1;
  return activePage_->PageIndex();
}

// An index out of range leaves no page active, where Pages would raise an error.
void TPageControl::SetActivePageIndex(int Value) {
  SetActivePage(Value >= 0 && Value < PageCount() ? pages_[Value] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  if (Page && Page->pageControl_ != this) return;
  ChangeActivePage(Page);
  if (HandleAllocated())
    SendMessageA(WindowHandle(), TCM_SETCURSEL, Page ? Page->TabIndex() : -1, 0);
}

// The new page shows before the old one hides; the focus on the old page moves along.
void TPageControl::ChangeActivePage(TTabSheet* Page) {
  if (activePage_ == Page) return;
  TCustomForm* form = GetParentForm(this);
  // Asked before anything is shown or hidden, because hiding the old page can move the focus.
  bool hadFocus = form && activePage_ && form->ActiveControl() &&
                  activePage_->ContainsControl(form->ActiveControl());
  TTabSheet* old = activePage_;
  activePage_ = Page;
  if (Page) {
    Page->BringToFront();
    Page->SetVisible(true);
    if (hadFocus) {
      if (Page->CanFocus()) form->SetActiveControl(Page);
      Page->SelectFirst();
    }
  }
  if (old) old->SetVisible(false);
  if (hadFocus && !Page && CanFocus()) form->SetActiveControl(this);
}

// Tries each page once, CurPage last, so it can return CurPage itself. An unknown or nil CurPage
// starts at the far end, making the first page tried 0 going forward and the last one going back.
// Adding count keeps the backward step from going negative: from 0 of 3 it gives 2.
TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) {
  int count = PageCount();
  if (count == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), CurPage);
  int start =
      it == pages_.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(it - pages_.begin());
  int i = start;
  do {
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    TTabSheet* page = pages_[i];
    if (!CheckTabVisible || page->tabVisible_) return page;
  } while (i != start);
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward) {
  TTabSheet* page = FindNextPage(activePage_, GoForward, true);
  if (page && page != activePage_ && CanChange()) {
    SetActivePage(page);
    Change();
  }
}

int TPageControl::IndexOfTabAt(int X, int Y) {
  TCHITTESTINFO info{};
  info.pt = POINT{X, Y};
  return static_cast<int>(SendMessageA(Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

void TPageControl::AdjustClientRect(TRect& Rect) {
  TWinControl::AdjustClientRect(Rect);
  if (!HandleAllocated()) return;
  RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  SendMessageA(WindowHandle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  // Keeps a small control from getting an inside-out area: left 4 and right -2 become 4 and 4.
  Rect = TRect(r.left, r.top, std::max(r.left, r.right), std::max(r.top, r.bottom));
}

bool TPageControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

void TPageControl::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_NOTIFY) return CNNotify(Message.As<TWMNotify>());
  TWinControl::Dispatch(Message);
}

void TPageControl::CNNotify(TWMNotify& Message) {
  switch (Message.NMHdr()->code) {
    case TCN_SELCHANGING:
      // A nonzero result makes the window keep its current tab.
      Message.Result = CanChange() ? 0 : 1;
      break;
    case TCN_SELCHANGE: {
      int tab = static_cast<int>(SendMessageA(WindowHandle(), TCM_GETCURSEL, 0, 0));
      // The window has already moved its selection, so only the page has to follow.
      ChangeActivePage(PageOfTab(tab));
      Change();
      break;
    }
  }
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages.
void TPageControl::CMDialogKey(TCMDialogKey& Message) {
  // Acts only when the focus is on the tabs or inside the active page. The high bit of GetKeyState
  // means the key is down. The key counts as handled even if OnChanging refuses the switch.
  if (Message.CharCode() == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000) &&
      (Focused() || (activePage_ && GetParentForm(this) &&
                     activePage_->ContainsControl(GetParentForm(this)->ActiveControl())))) {
    SelectNextPage(!(GetKeyState(VK_SHIFT) & 0x8000));
    Message.Result = 1;
    return;
  }
  TWinControl::CMDialogKey(Message);
}
