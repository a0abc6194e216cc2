// The floating state of dockable windows: the host window they float in, the
// process-wide list of floating windows, and the rules that decide whether,
// with which owner and at which z-order a floating window is shown.
#include <algorithm>
#include <vector>

#include "BarCommon.h"
#include "BarDockableWindow.h"
#include "BarFloatingWindowParent.h"

namespace {

// The windows that float now, watched by FloatingHook.
std::vector<TBarCustomDockableWindow*>& FloatingWindows() {
  static std::vector<TBarCustomDockableWindow*> windows;
  return windows;
}

HWND ApplicationWindow() { return Application ? Application->Handle() : nullptr; }

bool IsTopmost(HWND Wnd) { return (GetWindowLongPtrA(Wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Whether Wnd is Owner or owned by it, directly or through other windows.
bool OwnedBy(HWND Wnd, HWND Owner) {
  for (HWND w = Wnd; w; w = GetWindow(w, GW_OWNER))
    if (w == Owner) return true;
  return false;
}

// Whether some window in Wnd's owner chain (Wnd included) is not topmost.
bool ChainHasNonTopmost(HWND Wnd) {
  for (HWND w = Wnd; w; w = GetWindow(w, GW_OWNER))
    if (!IsTopmost(w)) return true;
  return false;
}

bool ShownAndNotMinimized(TCustomForm* Form) {
  HWND wnd = Form->WindowHandle();
  return IsWindowVisible(wnd) && !IsIconic(wnd);
}

struct TActivatableSearch {
  HWND except;
  HWND application;
  HWND first = nullptr;
  HWND firstTopmost = nullptr;
};

BOOL CALLBACK CollectActivatable(HWND Wnd, LPARAM Data) {
  auto* search = reinterpret_cast<TActivatableSearch*>(Data);
  if (Wnd == search->except || Wnd == search->application || !IsWindowVisible(Wnd) ||
      !IsWindowEnabled(Wnd))
    return TRUE;
  if (!IsTopmost(Wnd)) {
    search->first = Wnd;
    return FALSE;
  }
  if (!search->firstTopmost) search->firstTopmost = Wnd;
  return TRUE;
}

}  // namespace

HWND FindActivatableWindow(HWND Except) {
  TActivatableSearch search{Except, ApplicationWindow()};
  // The thread's top-level windows come in z-order, the topmost first.
  EnumThreadWindows(GetCurrentThreadId(), CollectActivatable, reinterpret_cast<LPARAM>(&search));
  return search.first ? search.first : search.firstTopmost;
}

// ---------------------------------------------------------------------------
// Lifetime

// FloatingHook acts only for the windows that float: it is registered while
// this window is one of them, so a thread whose bars are all docked pays for
// no hook on every message it sends.
void TBarCustomDockableWindow::RegisterFloatingHook(bool Register) {
  if (Register == floatingHookRegistered_) return;
  if (Register)
    AddHookHandler(FloatingHook, THookPoints{hpAppActivation, hpPositionChanged, hpWindowDestroy},
                   ComponentState().Contains(csDesigning));
  else
    RemoveHookHandler(FloatingHook);
  floatingHookRegistered_ = Register;
}

void TBarCustomDockableWindow::Unlink() {
  inherited::Unlink();
  ForgetFloatingState();
}

void TBarCustomDockableWindow::ForgetFloatingState() {
  auto& windows = FloatingWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  TBarFloatingWindowParent* host = floatingParent_;
  floatingParent_ = nullptr;
  // A host being freed frees this window as its child itself; so would one
  // this window is still in (deleted without Free): both are left alone.
  if (host && !host->ComponentState().Contains(csDestroying) && Parent() != host) host->Free();
  RegisterFloatingHook(false);
}

bool TBarCustomDockableWindow::HasParent() const { return !floating_ && inherited::HasParent(); }

TComponent* TBarCustomDockableWindow::GetParentComponent() const {
  return floating_ ? nullptr : inherited::GetParentComponent();
}

// ---------------------------------------------------------------------------
// Entering and leaving the floating state

void TBarCustomDockableWindow::GetFloatingBorderSize(TPoint& Size) {
  if (resizable_)
    Size = TPoint(GetSystemMetrics(SM_CXSIZEFRAME), GetSystemMetrics(SM_CYSIZEFRAME));
  else
    Size = TPoint(GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME));
}

TComponentClass TBarCustomDockableWindow::FloatingHostClass() {
  return &TBarFloatingWindowParent::StaticClass();
}

TBarFloatingWindowParent* TBarCustomDockableWindow::HostWindow() const {
  return floating_ ? dynamic_cast<TBarFloatingWindowParent*>(Parent()) : nullptr;
}

void TBarCustomDockableWindow::SetFloatingState(bool Value) {
  if (Value == floating_) return;
  if (!Value || ComponentState().Contains(csDesigning)) {
    SetParent(RequiredParentForm());
    return;
  }
  auto* form = static_cast<TCustomForm*>(RequiredParentForm());
  if (!floatingParent_ || floatingParent_->ParentForm() != form) {
    auto* host = As<TBarFloatingWindowParent>(FloatingHostClass()->Create(nullptr));
    try {
      host->SetParentForm(form);
      host->SetDockableWindow(this);
      // Named after its own address, all of it on a 64-bit system.
      host->SetName(Format("NBFloatingWindowParent_%.8x",
                           {static_cast<int64_t>(reinterpret_cast<uintptr_t>(host))}));
      host->SetCaption(Text());
      host->SetBorderStyle(bsToolWindow);
      host->SetClientAreaSize(ClientWidth(), ClientHeight());
      host->SetShowHint(true);
      // Only shows once this window says so (ShowFlag).
      host->SetVisible(true);
    } catch (...) {
      host->Free();
      throw;
    }
    // A host made for another form hosts nothing now (the window is not
    // floating): it would otherwise be lost.
    if (TBarFloatingWindowParent* old = floatingParent_) {
      floatingParent_ = nullptr;
      old->Free();
    }
    floatingParent_ = host;
  }
  form->FreeNotification(this);
  SetParent(floatingParent_);
  SetBounds(0, 0, Width(), Height());
}

void TBarCustomDockableWindow::ReleaseFloatingHost(TWinControl* OldParent) {
  auto* old = dynamic_cast<TBarFloatingWindowParent*>(OldParent);
  if (!old || (dragging_ && smoothDrag_)) return;
  if (old == floatingParent_) floatingParent_ = nullptr;
  old->Free();
}

void TBarCustomDockableWindow::UpdateFloatingRegistration() {
  auto& windows = FloatingWindows();
  auto it = std::find(windows.begin(), windows.end(), this);
  if (!floating_) {
    if (it != windows.end()) windows.erase(it);
    RegisterFloatingHook(false);
    return;
  }
  if (it == windows.end()) windows.push_back(this);
  RegisterFloatingHook(true);
  if (TBarFloatingWindowParent* host = HostWindow())
    host->SetBounds(floatingPosition_.X, floatingPosition_.Y, host->Width(), host->Height());
}

void TBarCustomDockableWindow::StoreFloatingPosition(const TPoint& TopLeft) {
  floatingPosition_ = TopLeft;
  floatingPositionKnown_ = true;
  if (TBarFloatingWindowParent* host = HostWindow())
    host->SetBounds(TopLeft.X, TopLeft.Y, host->Width(), host->Height());
}

void TBarCustomDockableWindow::KeepOnScreen(bool OnlyWhenOff) {
  TBarFloatingWindowParent* host = HostWindow();
  if (!host) return;
  TRect r = host->BoundsRect();
  const TRect work = MonitorRectForRect(r, true);
  TRect common;
  if (OnlyWhenOff && IntersectRect(common, r, work)) return;
  TPoint p = r.TopLeft();
  if (p.X + r.Width() > work.Right) p.X = work.Right - r.Width();
  if (p.Y + r.Height() > work.Bottom) p.Y = work.Bottom - r.Height();
  if (p.X < work.Left) p.X = work.Left;
  if (p.Y < work.Top) p.Y = work.Top;
  // Kept as the floating position, so the window comes back here.
  StoreFloatingPosition(p);
}

void TBarCustomDockableWindow::ToggleDocking() {
  if (!docked_) {
    if (lastDock_) {
      SetParent(lastDock_);
    } else if (defaultDock_) {
      SetDockRow(0);
      SetDockPos(-8);
      SetParent(defaultDock_);
    }
  } else if (dockMode_ == dmCanFloat) {
    // A window that never floated has no place of its own yet: it floats
    // where it was docked rather than in the screen's corner.
    if (!floatingPositionKnown_ && HandleAllocated()) {
      RECT docked;
      GetWindowRect(WindowHandle(), &docked);
      StoreFloatingPosition(TPoint(docked.left, docked.top));
    }
    SetFloatingState(true);
    KeepOnScreen(true);
  }
}

void TBarCustomDockableWindow::ConvertLoadedFloatingPosition() {
  if (savedAtRunTime_ || ComponentState().Contains(csDesigning) || !HostWindow()) return;
  // Positions stored at design time are relative to the form's client area.
  TPoint p = floatingPosition_;
  if (TCustomForm* form = ParentFormOf(this); form && form->HandleAllocated())
    p = form->ClientToScreen(p);
  StoreFloatingPosition(p);
  KeepOnScreen(false);
}

// ---------------------------------------------------------------------------
// Writers with a floating effect

void TBarCustomDockableWindow::SetResizable(bool Value) {
  if (resizable_ == Value) return;
  resizable_ = Value;
  // The host's window style follows; its new frame keeps the window's size
  // as its client area.
  if (TBarFloatingWindowParent* host = HostWindow()) {
    host->RecreateWnd();
    SetBounds(Left(), Top(), Width(), Height());
  }
}

void TBarCustomDockableWindow::SetFloatingMode(TBarFloatingMode Value) {
  if (floatingMode_ == Value) return;
  floatingMode_ = Value;
  if (HandleAllocated()) ApplyShownState();
}

// ---------------------------------------------------------------------------
// Visibility, owner and z-order

bool TBarCustomDockableWindow::VisibleNow() {
  if (!Showing() || reparenting_ > 0) return false;
  if (!floating_ || ComponentState().Contains(csDesigning)) return true;
  if (floatingMode_ == fmOnTopOfParentForm) {
    TCustomForm* form = ParentFormOf(this);
    TCustomForm* frame = form ? MDIParentFormOf(form) : nullptr;
    if (!form || !frame || !form->HandleAllocated() || !frame->HandleAllocated()) return false;
    if (HWND app = ApplicationWindow(); app && IsIconic(app)) return false;
    if (!ShownAndNotMinimized(form)) return false;
    if (frame != form && !ShownAndNotMinimized(frame)) return false;
  }
  return !hideWhenInactive_ || AppIsActive();
}

void TBarCustomDockableWindow::RefreshShownState() {
  const bool inactive = floating_ && !hideWhenInactive_ && !AppIsActive();
  if (inactive != inactiveCaption_) {
    inactiveCaption_ = inactive;
    if (TBarFloatingWindowParent* host = HostWindow();
        host && !ComponentState().Contains(csDesigning))
      host->RedrawFloatingFrame(kAllFloatingFrameParts);
  }
  if (!HandleAllocated()) return;
  if ((IsWindowVisible(WindowHandle()) != FALSE) != VisibleNow()) ApplyShownState();
}

void TBarCustomDockableWindow::ApplyShownState() {
  if (!HandleAllocated()) return;
  const bool visible = VisibleNow();
  TBarFloatingWindowParent* host = HostWindow();
  HWND hostWnd = host ? host->Handle() : nullptr;
  if (hostWnd && visible) {
    if (floatingMode_ == fmOnTopOfAllForms) {
      SetWindowLongPtrA(hostWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ApplicationWindow()));
    } else if (TCustomForm* form = ParentFormOf(this)) {
      TCustomForm* frame = MDIParentFormOf(form);
      if (frame && frame->HandleAllocated() &&
          GetWindow(hostWnd, GW_OWNER) != frame->WindowHandle()) {
        SetWindowLongPtrA(hostWnd, GWLP_HWNDPARENT,
                          reinterpret_cast<LONG_PTR>(frame->WindowHandle()));
        PlaceHostAboveOwner(frame->WindowHandle());
      }
    }
  }
  if (hostWnd) {
    ApplyTopmostState();
    host->SetShowFlag(visible);
    host->Perform(CM_SHOWINGCHANGED, 0, 0);
  }
  HWND wnd = WindowHandle();
  const bool wasActive = GetActiveWindow() == wnd || (hostWnd && GetActiveWindow() == hostWnd);
  SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                   (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  if (!visible && wasActive) {
    if (HWND other = FindActivatableWindow(hostWnd ? hostWnd : wnd)) SetActiveWindow(other);
  }
}

void TBarCustomDockableWindow::PlaceHostAboveOwner(HWND Owner) {
  TBarFloatingWindowParent* host = HostWindow();
  if (!host || !host->HandleAllocated()) return;
  HWND hostWnd = host->WindowHandle();
  const bool topmost = IsTopmost(hostWnd);
  // The nearest window above the owner that is not one of its own goes on
  // top of the host.
  HWND above = nullptr;
  for (HWND w = GetWindow(Owner, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    if (w == hostWnd || OwnedBy(w, Owner)) continue;
    if (topmost && ChainHasNonTopmost(w)) continue;
    above = w;
    break;
  }
  SetWindowPos(hostWnd, above ? above : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TBarCustomDockableWindow::ApplyTopmostState() {
  TBarFloatingWindowParent* host = HostWindow();
  if (!HandleAllocated() || !host || !host->HandleAllocated()) return;
  HWND hostWnd = host->WindowHandle();
  bool wanted;
  if (floatingMode_ == fmOnTopOfAllForms) {
    wanted = IsWindowEnabled(WindowHandle()) != FALSE;
  } else {
    HWND owner = GetWindow(hostWnd, GW_OWNER);
    wanted = owner && IsTopmost(owner);
  }
  if (wanted == IsTopmost(hostWnd)) return;
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(hostWnd, wanted ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, flags);
  if (wanted || !IsTopmost(hostWnd)) return;
  // Some systems keep an owned window topmost; it is let go of its owner
  // for the change.
  HWND owner = GetWindow(hostWnd, GW_OWNER);
  SetWindowLongPtrA(hostWnd, GWLP_HWNDPARENT, 0);
  SetWindowPos(hostWnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
  SetWindowLongPtrA(hostWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

void TBarCustomDockableWindow::FloatingHook(THookPoint Code, HWND Wnd, WPARAM WParam,
                                            LPARAM LParam) {
  (void)WParam;
  // A window may leave the list while another is handled.
  const std::vector<TBarCustomDockableWindow*> windows = FloatingWindows();
  for (TBarCustomDockableWindow* w : windows) {
    auto& current = FloatingWindows();
    if (std::find(current.begin(), current.end(), w) == current.end()) continue;
    switch (Code) {
      case hpAppActivation:
        w->RefreshShownState();
        break;
      case hpPositionChanged: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(LParam);
        if (w->floatingMode_ != fmOnTopOfParentForm || !w->HandleAllocated() || !pos ||
            !(pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)))
          break;
        TCustomForm* form = ParentFormOf(w);
        if (!form || !form->HandleAllocated()) break;
        HWND formWnd = form->WindowHandle();
        if (Wnd == formWnd || IsChild(Wnd, formWnd)) w->RefreshShownState();
        break;
      }
      case hpWindowDestroy: {
        TBarFloatingWindowParent* host = w->HostWindow();
        if (!host || !host->HandleAllocated()) break;
        // The host outlives the window that owned it.
        if (GetWindow(host->WindowHandle(), GW_OWNER) == Wnd)
          SetWindowLongPtrA(host->WindowHandle(), GWLP_HWNDPARENT,
                            reinterpret_cast<LONG_PTR>(ApplicationWindow()));
        break;
      }
      case hpMessageFetched:
        break;
    }
  }
}
