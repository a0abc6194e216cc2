// TBarView: the selection, the keyboard, submenus opened and closed from the
// selection, the popup timers and the done actions that end the menu loop.
// The rest of the view is in BarView.cpp.
#include <algorithm>

#include "BarAccessibility.h"
#include "BarCommon.h"
#include "BarItemViewer.h"
#include "BarPopupWindow.h"
#include "BarView.h"

namespace {

// How often a popup scrolls while the mouse rests on an arrow.
constexpr UINT kScrollInterval = 100;

// A null viewer has no traits, so callers may pass the old or new selection without checking it
// first.
bool Has(TBarItemViewer* Viewer, TItemTrait Trait) {
  return Viewer && Viewer->Item()->ItemTraits().Contains(Trait);
}

// Characters compare as the user's language sees them, ignoring case.
bool SameChar(char A, char B) {
  // CompareStringA returns 0 when it fails, which differs from CSTR_EQUAL, so a failed comparison
  // counts as no match.
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, &A, 1, &B, 1) == CSTR_EQUAL;
}

}  // namespace

// ---------------------------------------------------------------------------
// Selecting

void TBarView::Select(TBarItemViewer* Viewer, bool ViaMouse) {
  TBarItemViewer* old = selected_;
  const bool changed = Viewer != old;
  if (changed) {
    // 1. The path of open popups leads to this one again.
    if (Viewer && parentView_ && parentView_->openedViewer_ &&
        parentView_->openedViewer_ != parentView_->selected_) {
      // This is a keyboard-style selection of the viewer that is already open, so the parent does
      // not close the popup this view lives in. The parent's Select repeats the step with its own
      // parent, which repairs the whole chain.
      parentView_->Select(parentView_->openedViewer_, false);
      parentView_->StopTimer(tmCloseSub);
      parentView_->StopTimer(tmOpenSub);
    }
    if (state_.Contains(vcInLoop)) {
      // Toolbars and keyboard moves close the other submenu at once. Only a mouse move inside a
      // popup gets the delay.
      if (isToolbar_ || !ViaMouse) {
        StopTimer(tmCloseSub);
        if (Viewer != openedViewer_) CloseSubPopups();
      } else if (openedSubWindow_ && !TimerRunning(tmCloseSub)) {
        // The mouse may still be on its way into the open submenu.
        StartTimer(tmCloseSub, static_cast<UINT>(MenuOpenDelay()));
      }
    }
    // Must come before selected_ changes, because CancelCapture sends CaptureLost to whatever
    // selected_ points to.
    CancelCapture();
    if (old) old->Leaving();
    selected_ = Viewer;
    selectedByMouse_ = ViaMouse;
  }

  // 2. Whether the mouse is over the viewer (over its button part while held).
  bool over = false;
  if (Viewer && window_) {
    const TPoint pos = CurrentMessagePos();
    if (FindDragTarget(pos, true) == window_) {
      const TPoint p = window_->ScreenToClient(pos);
      if (ViewerAt(p) == Viewer) {
        const TRect r = Viewer->Bounds();
        // PointOnButtonPart takes coordinates relative to the viewer's top left corner, hence the
        // subtraction.
        over = !capture_ || Viewer->PointOnButtonPart(p.X - r.Left, p.Y - r.Top);
      }
    }
  }

  // 3.
  if (!changed) {
    // With the same viewer only the hover flag can differ. It shows on screen only during a
    // capture, so nothing is repainted otherwise.
    if (over == hoverSelected_) return;
    hoverSelected_ = over;
    if (capture_ && Has(Viewer, itRepaintsOnHover)) InvalidateViewer(Viewer);
    return;
  }

  // 4.
  hoverSelected_ = over;
  if (Has(old, itRepaintsOnSelect)) InvalidateViewer(old);
  if (Viewer) {
    if (Has(Viewer, itRepaintsOnSelect)) InvalidateViewer(Viewer);
    Viewer->Entering();
  }
  ReportFocus();

  // 5.
  if (!state_.Contains(vcInLoop)) return;
  if (isPopup_) {
    StopTimer(tmOpenSub);
    // A submenu opens once the mouse rests on its item.
    if (ViaMouse && Has(Viewer, itOpensSubmenu))
      StartTimer(tmOpenSub, static_cast<UINT>(MenuOpenDelay()));
  }
  if (isToolbar_ && Viewer) {
    // Once the mouse has selected an item on a toolbar that has a parent view, drop-down mode
    // stays on, and later selections open their submenus too. Keyboard selection leaves
    // itManualOpen items closed; where it does open a submenu, it also asks for the first item to
    // be selected.
    if (ViaMouse && parentView_) state_.Include(vcDropDownMode);
    if (state_.Contains(vcDropDownMode) && (ViaMouse || !Has(Viewer, itManualOpen)))
      OpenSubPopup(!ViaMouse);
  }
}

// P is in screen coordinates, or null when there is no position to test. Picks the viewer that
// should be selected for that position, passes it to Select and then updates the scroll timers of
// a popup.
void TBarView::TrackHoverAt(const TPoint* P, bool AllowNewSelection) {
  EnsureLayout();
  // During the loop the selection survives when the mouse is over nothing; outside the loop it is
  // dropped.
  TBarItemViewer* candidate = state_.Contains(vcInLoop) ? selected_ : nullptr;
  const bool wasInside = state_.Contains(vcMouseInside);
  if (P && window_ && FindDragTarget(*P, true) == window_) {
    state_.Include(vcMouseInside);
    if (isPopup_) candidate = nullptr;
    // Without AllowNewSelection the mouse can move an existing selection but not create the first
    // one.
    if (AllowNewSelection || selected_)
      if (TBarItemViewer* under = ViewerAt(window_->ScreenToClient(*P))) candidate = under;
  } else {
    state_.Exclude(vcMouseInside);
  }
  // While a viewer holds the capture, the selection stays on it wherever the mouse goes.
  if (capture_) candidate = selected_;
  // Leaving a menu deselects, except toward its open submenu.
  if (isPopup_ && wasInside && !capture_ && !state_.Contains(vcMouseInside) &&
      (!openedSubWindow_ || !Has(candidate, itOpensSubmenu)))
    candidate = nullptr;
  TLiveToken alive(this);
  Select(candidate, true);
  if (!alive) return;

  // 6. The arrows of a scrolling popup scroll while the mouse rests on them;
  // anywhere else (outside the popup too) the scrolling stops.
  if (!isPopup_ || !state_.Contains(vcInLoop)) return;
  TPoint p(-1, -1);
  TRect client;
  if (state_.Contains(vcMouseInside) && P) {
    p = window_->ScreenToClient(*P);
    client = window_->ClientRect();
  }
  // A running timer is left alone, since calling SetTimer again would restart its interval and
  // steady mouse movement could hold the scrolling back.
  if (client.Contains(p) && p.Y < kPopupArrowBand && upArrowShown_) {
    StopTimer(tmScrollDown);
    if (!TimerRunning(tmScrollUp)) StartTimer(tmScrollUp, kScrollInterval);
  } else if (client.Contains(p) && p.Y >= client.Bottom - kPopupArrowBand && downArrowShown_) {
    StopTimer(tmScrollUp);
    if (!TimerRunning(tmScrollDown)) StartTimer(tmScrollDown, kScrollInterval);
  } else {
    StopTimer(tmScrollUp);
    StopTimer(tmScrollDown);
  }
}

TBarItemViewer* TBarView::NextEligible(TBarItemViewer* From, bool Forward) {
  EnsureLayout();
  const int count = ViewerCount();
  if (count == 0) return nullptr;
  const int from = IndexOf(From);
  // Without a valid From the walk starts just outside the list. With 4 viewers, forward goes from
  // -1 to 0, and backward from 4 to (4 - 1 + 4) % 4 = 3.
  int i = from >= 0 ? from : (Forward ? -1 : count);
  // From itself is tried last: with 4 viewers and From at 2, forward visits 3, 0, 1, 2. A sole
  // eligible viewer is therefore its own successor.
  for (int step = 0; step < count; ++step) {
    i = Forward ? (i + 1) % count : (i - 1 + count) % count;
    TBarItemViewer* v = viewers_[static_cast<std::size_t>(i)];
    if ((v->Shown() || v->Clipped()) && v->Item()->Visible() &&
        v->Item()->ItemTraits().Contains(itSelectable))
      return v;
  }
  return nullptr;
}

// Passes over viewers marked itSkipsFirstSelect. If every eligible viewer has that mark, the walk
// returns to its start and the first one is used after all. Null means nothing is eligible.
TBarItemViewer* TBarView::FirstEligible() {
  TBarItemViewer* first = NextEligible(nullptr, true);
  TBarItemViewer* v = first;
  while (v && v->Item()->ItemTraits().Contains(itSkipsFirstSelect)) {
    v = NextEligible(v, true);
    if (v == first) return first;
  }
  return v;
}

void TBarView::SelectNext(bool Forward) {
  // Select can open or close popups, so the view is checked for being alive before it is used
  // again.
  TLiveToken alive(this);
  Select(NextEligible(selected_, Forward), false);
  if (alive) BringSelectedIntoView();
}

// Finds the next viewer after From that answers to Key. IsOnly becomes true when the match is
// disabled or when no other viewer matches in the same pass; a match in a later pass does not
// count against it.
TBarItemViewer* TBarView::NextEligibleForAccel(TBarItemViewer* From, char Key,
                                               bool RequirePrimaryAccel, bool& IsOnly) {
  IsOnly = false;
  EnsureLayout();
  const int count = ViewerCount();
  if (count == 0) return nullptr;
  auto candidate = [](TBarItemViewer* V) {
    return (V->Shown() || V->Clipped()) && V->Item()->Visible() &&
           V->Item()->ItemTraits().Contains(itSelectable) && V->ShowsCaption();
  };
  // Pass 0 and 1: the accelerator, enabled then disabled items; pass 2 and
  // 3: the first character of captions without one.
  auto matches = [&](TBarItemViewer* V, int Pass) {
    if (!candidate(V) || V->Item()->Enabled() != (Pass % 2 == 0)) return false;
    const AnsiString caption = V->GetCaptionText();
    const char accel = AccelCharOf(caption);
    if (Pass < 2) return accel != 0 && SameChar(accel, Key);
    return accel == 0 && Key != ' ' && !caption.empty() && SameChar(caption[0], Key);
  };
  // Starting after From and wrapping around to From itself.
  auto search = [&](TBarItemViewer* Start, int Pass) -> TBarItemViewer* {
    int i = IndexOf(Start);
    for (int step = 0; step < count; ++step) {
      i = (i + 1) % count;
      if (matches(viewers_[static_cast<std::size_t>(i)], Pass))
        return viewers_[static_cast<std::size_t>(i)];
    }
    return nullptr;
  };
  const int passes = RequirePrimaryAccel ? 2 : 4;
  for (int pass = 0; pass < passes; ++pass) {
    TBarItemViewer* found = search(From, pass);
    if (!found) continue;
    // The second search starts after the match and reaches it last. With matches at 1 and 3 and
    // found at 1, it returns 3, so IsOnly is false.
    IsOnly = pass % 2 == 1 || search(found, pass) == found;
    return found;
  }
  return nullptr;
}

void TBarView::SetCuesVisible(bool AlwaysShow) {
  const bool show = AlwaysShow || !style_.Contains(vtHiddenCues) || CuesAlwaysOn();
  if (show == state_.Contains(vcCuesShown)) return;
  if (show)
    state_.Include(vcCuesShown);
  else
    state_.Exclude(vcCuesShown);
  // The state is already recorded here; without a visible window only the repainting is skipped.
  if (!window_ || !window_->HandleAllocated() || !IsWindowVisible(window_->Handle())) return;
  for (TBarItemViewer* v : viewers_)
    if (v->ShowsCaption() && AccelCharOf(v->GetCaptionText()) != 0) InvalidateViewer(v);
}

void TBarView::ReportFocus() {
  if (!state_.Contains(vcInLoop) || !GetRootView()->state_.Contains(vcInLoop)) return;
  if (!window_ || !window_->HandleAllocated() || !IsWindowVisible(window_->Handle())) return;
  // A popup with nothing selected lets its parent report, so the focus stays on the parent's item.
  if (!selected_ && parentView_) {
    parentView_->ReportFocus();
    return;
  }
  // Child 0 stands for the window's object itself, and its children count from 1. Only accessible
  // viewers are numbered: if the first of three is not accessible, the third is child 2. A
  // selected viewer that is not accessible leaves 0.
  LONG child = 0;
  if (selected_) {
    LONG position = 0;
    for (TBarItemViewer* v : viewers_) {
      if (!v->IsAccessible()) continue;
      ++position;
      if (v == selected_) {
        child = position;
        break;
      }
    }
  }
  NotifyWinEventIfAvailable(kEventObjectFocus, window_->Handle(), kObjIdClient, child);
}

// ---------------------------------------------------------------------------
// Submenus

bool TBarView::OpenSubPopup(bool SelectFirstItem) {
  StopTimer(tmCloseSub);
  StopTimer(tmOpenSub);
  // If the selected viewer's submenu is already open, it is kept and the result is true.
  if (selected_ != openedViewer_) {
    CloseSubPopups();
    if (selected_ && selected_->Item()->Enabled() && Has(selected_, itOpensSubmenu))
      selected_->Item()->CreatePopup(this, selected_, !isToolbar_, SelectFirstItem, false,
                                     TPoint(0, 0), 0);
  }
  return openedSubWindow_ != nullptr;
}

void TBarView::AbortSubPopups() {
  // Cleared so that the next selection on the toolbar does not open a submenu by itself.
  if (isToolbar_) state_.Exclude(vcDropDownMode);
  CloseSubPopups();
}

void TBarView::CancelCapture() {
  if (!capture_) return;
  // Cleared before CaptureLost is called, so a nested call returns at once.
  capture_ = false;
  GetRootView()->mousePositionStale_ = true;
  if (selected_) selected_->CaptureLost();
}

// ---------------------------------------------------------------------------
// Choosing

void TBarView::RunSelected(bool RaisePriority) {
  // A submenu takes precedence over running the item, except for combo-like items. With nothing
  // selected, a disabled item, or one that can do neither, the loop ends instead.
  if (selected_ && selected_->Item()->Enabled()) {
    TBarItemViewer* viewer = selected_;
    if (!Has(viewer, itComboLike) && OpenSubPopup(true)) return;
    if (Has(viewer, itSelectable)) {
      viewer->Execute(RaisePriority);
      return;
    }
  }
  FinishLoop();
}

// Done actions are stored on the root view, whichever view of the popup chain ends the loop. The
// meaning of the two values depends on doneAction_.
void TBarView::FinishLoop() {
  TBarView* root = GetRootView();
  root->doneAction_ = drCancel;
  root->doneValue1_ = 0;
  root->doneValue2_ = 0;
}

void TBarView::FinishLoopWithClick(TBarItemViewer* Viewer) {
  TBarView* root = GetRootView();
  root->doneAction_ = drClick;
  root->doneValue1_ = reinterpret_cast<INT_PTR>(Viewer->Item());
  root->doneValue2_ = Viewer->View()->IsPopup();
}

void TBarView::FinishLoopWithHelp(int Context) {
  TBarView* root = GetRootView();
  root->doneAction_ = drHelp;
  root->doneValue1_ = 0;
  root->doneValue2_ = Context;
}

void TBarView::FinishLoopWithSystemMenu(HWND Wnd, char Key) {
  TBarView* root = GetRootView();
  root->doneAction_ = drSystemMenu;
  root->doneValue1_ = reinterpret_cast<INT_PTR>(Wnd);
  // The cast through BYTE keeps characters above 127 positive where char is signed: 0xE9 is stored
  // as 233, not -23.
  root->doneValue2_ = static_cast<BYTE>(Key);
}

// Unlike the FinishLoop methods, this one and the two getters below work on the view they are
// called on, so they belong on the root view.
void TBarView::ClearDoneAction() {
  doneAction_ = drNone;
  doneValue1_ = 0;
  doneValue2_ = 0;
}

TBarCustomItem* TBarView::DoneItem() const {
  return doneAction_ == drClick ? reinterpret_cast<TBarCustomItem*>(doneValue1_) : nullptr;
}

HWND TBarView::DoneWindow() const {
  return doneAction_ == drSystemMenu ? reinterpret_cast<HWND>(doneValue1_) : nullptr;
}

// ---------------------------------------------------------------------------
// The keyboard

void TBarView::KeyDown(WORD& Key, TShiftState Shift) {
  // After some keys this view is gone (its popup was closed): nothing of it
  // is touched once they have run.
  TBarView* toolbar = OwningToolbarView();
  const bool vertical = toolbar && toolbar->orientation_ == axVertical;
  // A handled key is set to 0 for the caller; an unknown one returns with Key unchanged.
  switch (Key) {
    case VK_TAB:
      SelectNext(!Shift.Contains(ssShift));
      break;
    case VK_RETURN:
      RunSelected(true);
      break;
    case VK_ESCAPE:
      Key = 0;
      // Escape closes one level, this view's own popup. Only a view without a parent ends the
      // loop.
      if (parentView_)
        parentView_->AbortSubPopups();
      else
        FinishLoop();
      return;
    case VK_MENU:
    case VK_F10:
      FinishLoop();
      break;
    case VK_HOME:
    case VK_END: {
      TLiveToken alive(this);
      // With no starting viewer, Home finds the first eligible one and End the last.
      Select(NextEligible(nullptr, Key == VK_HOME), false);
      if (alive) BringSelectedIntoView();
      break;
    }
    case VK_LEFT:
      // On a vertical toolbar Left opens the submenu. In popups below it, or without a toolbar, it
      // closes one level. With a horizontal toolbar it moves along the bar, both from the bar and
      // from a first-level popup, while deeper popups close one level.
      if (toolbar == this && vertical)
        OpenSubPopup(true);
      else if (!toolbar || vertical) {
        if (parentView_) parentView_->AbortSubPopups();
      } else if (toolbar == this)
        SelectNext(false);
      else if (toolbar == parentView_)
        toolbar->SelectNext(false);  // the previous menu of the menu bar
      else
        parentView_->CloseSubPopups();
      break;
    case VK_RIGHT:
      // In a popup Right first tries to open a submenu, and moves along a horizontal toolbar only
      // if there is none to open.
      if (toolbar == this && vertical)
        OpenSubPopup(true);
      else if ((toolbar == this || !OpenSubPopup(true)) && toolbar && !vertical)
        toolbar->SelectNext(true);  // the next menu of the menu bar
      break;
    case VK_UP:
    case VK_DOWN:
      if (isPopup_ || orientation_ == axVertical)
        SelectNext(Key == VK_DOWN);
      else
        OpenSubPopup(true);
      break;
    case VK_F1:
      // Searches from this view outward and takes the first selected item with a help context.
      // Without one the key is still consumed.
      for (TBarView* v = this; v; v = v->parentView_)
        if (v->selected_ && v->selected_->Item()->HelpContext() != 0) {
          FinishLoopWithHelp(v->selected_->Item()->HelpContext());
          break;
        }
      break;
    default:
      return;
  }
  Key = 0;
}

// ---------------------------------------------------------------------------
// Timers

HWND TBarView::TimerWindow() const {
  // Only popup windows carry timers, so StartTimer does nothing for other views.
  if (!Is<TBarPopupWindow>(window_) || !window_->HandleAllocated()) return nullptr;
  return window_->WindowHandle();
}

void TBarView::StartTimer(TBarTimerKind Kind, UINT Interval) {
  HWND wnd = TimerWindow();
  if (!wnd) return;
  // Each kind has its own bit, and StopTimer relies on it to skip timers that were not started.
  activeTimers_ |= 1 << Kind;
  SetTimer(wnd, kBarTimerBase + Kind, Interval, nullptr);
}

void TBarView::StopTimer(TBarTimerKind Kind) {
  if (!(activeTimers_ & (1 << Kind))) return;
  activeTimers_ &= ~(1 << Kind);
  if (HWND wnd = TimerWindow()) KillTimer(wnd, kBarTimerBase + Kind);
}

void TBarView::StopTimers() {
  // Relies on the timer kinds being consecutive, from tmOpenSub to tmScrollDown.
  for (int kind = tmOpenSub; kind <= tmScrollDown; ++kind)
    StopTimer(static_cast<TBarTimerKind>(kind));
}

void TBarView::TimerExpired(TBarTimerKind Kind) {
  // A message of a timer stopped meanwhile changes nothing.
  if (!TimerRunning(Kind)) return;
  switch (Kind) {
    case tmOpenSub:
      CloseSubPopups();
      // Windows timers repeat; OpenSubPopup stops this one, so it acts only once.
      OpenSubPopup(false);
      break;
    case tmCloseSub:
      CloseSubPopups();
      break;
    case tmScrollUp:
    case tmScrollDown: {
      const bool down = Kind == tmScrollDown;
      // Once the arrow in this direction is gone there is nothing left to scroll to, and the timer
      // ends.
      if (down ? downArrowShown_ : upArrowShown_)
        Scroll(down);
      else
        StopTimer(Kind);
      break;
    }
  }
}
