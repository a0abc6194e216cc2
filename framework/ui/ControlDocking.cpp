// Docking: dock sites, the clients docked to them, and floating in a host form.
#include <algorithm>

#include "Controls.h"
#include "ControlsState.h"
#include "Forms.h"

// ---------------------------------------------------------------------------
// TDragDockObject

TCursor TDragDockObject::GetDragCursor(bool Accepted, int X, int Y) {
  (void)Accepted;
  (void)X;
  (void)Y;
  return crDefault;
}

// This ends in OnEndDock, where TBaseDragControlObject::EndDrag ends in OnEndDrag.
void TDragDockObject::EndDrag(TObject* Target, int X, int Y) {
  if (Control()) Control()->DoEndDock(Target, X, Y);
}

// ---------------------------------------------------------------------------
// TControl

bool TControl::Floating() {
  // A form whose class is its own floating host class needs no host: it floats when it has no
  // parent. Any other control floats when the site it is docked to is a TCustomDockForm.
  if (auto* form = dynamic_cast<TCustomForm*>(this))
    if (FloatingDockSiteClass() == form->ClassType()) return parent_ == nullptr;
  return hostDockSite_ && Is<TCustomDockForm>(hostDockSite_);
}

TComponentClass TControl::FloatingDockSiteClass() { return &TCustomDockForm::StaticClass(); }

void TControl::DoStartDock(TDragDockObject*& DragObject) {
  if (OnStartDock) OnStartDock(this, DragObject);
}

void TControl::DoEndDock(TObject* Target, int X, int Y) {
  if (OnEndDock) OnEndDock(this, Target, X, Y);
}

// ARect is a reference so that an override can change the place: Dock hands the same rectangle on
// to DoAddDockClient.
void TControl::DoDock(TWinControl* NewDockSite, TRect& ARect) {
  (void)NewDockSite;
  SetBoundsRect(ARect);
}

// Keeps hostDockSite_ and the sites' dockClients_ lists in step. The early return for the same
// site keeps a client from being listed twice.
void TControl::SetHostDockSite(TWinControl* Value) {
  TWinControl* old = hostDockSite_;
  if (old == Value) return;
  hostDockSite_ = Value;
  if (Value) Value->dockClients_.push_back(this);
  if (old) {
    auto& list = old->dockClients_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TControl::Dock(TWinControl* NewDockSite, const TRect& ARect) {
  TWinControl* old = hostDockSite_;
  // The old site is asked before anything changes, so a refusal leaves the control docked as it
  // was. Docking again to the same site asks nobody.
  if (old && old != NewDockSite && !old->DoUnDock(NewDockSite, this)) return;
  TRect r = ARect;
  DoDock(NewDockSite, r);
  SetHostDockSite(NewDockSite);
  if (NewDockSite) NewDockSite->DoAddDockClient(this, r);
  if (old && old != NewDockSite) old->DoRemoveDockClient(this);
}

// Runs the DockOver and DockDrop steps of a mouse drag without starting one. Without a site the
// control floats where it stands. The result is true only when the control ends up hosted by
// NewDockSite.
bool TControl::ManualDock(TWinControl* NewDockSite, TControl* DropControl, TAlign ControlSide) {
  if (!NewDockSite) {
    TPoint origin = parent_ ? parent_->ClientToScreen(TPoint(left_, top_)) : TPoint(left_, top_);
    return ManualFloat(TRect(origin.X, origin.Y, origin.X + width_, origin.Y + height_));
  }
  if (!NewDockSite->DockSite()) return false;
  // Without a mouse the control goes to the site's client origin, keeping its size.
  TPoint origin = NewDockSite->ClientToScreen(TPoint(0, 0));
  TDragDockObject* obj = Create<TDragDockObject>(this);
  bool docked = false;
  try {
    // The dock rectangle is in screen coordinates and CMDockClient turns it back into the site's.
    // With the site's origin at (100, 200), a 50 by 20 control gets (100, 200, 150, 220) here and
    // (0, 0, 50, 20) there.
    obj->SetDockRect(TRect(origin.X, origin.Y, origin.X + width_, origin.Y + height_));
    obj->SetDropAlign(ControlSide);
    obj->SetDropOnControl(DropControl);
    obj->SetDragPos(origin);
    bool accept = true;
    NewDockSite->DockOver(obj, 0, 0, dsDragMove, accept);
    if (accept) {
      obj->SetFloating(false);
      // The drop runs handlers that may free the control, so hostDockSite_ is read only after the
      // token has been asked.
      TLiveToken alive(this);
      NewDockSite->DockDrop(obj, 0, 0);
      docked = alive && hostDockSite_ == NewDockSite;
    }
  } catch (...) {
    obj->Free();
    throw;
  }
  obj->Free();
  return docked;
}

bool TControl::ManualFloat(const TRect& ScreenPos) {
  TComponentClass hostClass = FloatingDockSiteClass();
  if (!hostClass) return false;
  TWinControl* old = hostDockSite_;
  if (hostClass == ClassType()) {
    // A form floats by itself: it leaves its site for the desktop.
    if (old && !old->DoUnDock(nullptr, this)) return false;
    SetHostDockSite(nullptr);
    SetParent(nullptr);
    // SetBoundsRect can reach a resize handler that frees the form.
    TLiveToken alive(this);
    SetBoundsRect(ScreenPos);
    if (old && alive) old->DoRemoveDockClient(this);
    return true;
  }
  if (old && Floating()) {
    // Already floating: its host moves.
    auto* host = static_cast<TCustomForm*>(old);
    TRect window = host->BoundsRect();
    TPoint client = host->ClientOrigin();
    // Moves the window so that its client area, not its frame, starts at ScreenPos. With the
    // window at (100, 100), its client origin at (108, 130) and ScreenPos at (300, 300), the
    // window goes to (292, 270).
    host->SetBounds(ScreenPos.Left - (client.X - window.Left),
                    ScreenPos.Top - (client.Y - window.Top), window.Width(), window.Height());
    return true;
  }
  if (old && !old->DoUnDock(nullptr, this)) return false;
  auto* host = As<TWinControl>(hostClass->Create(Owner()));
  host->SetDockSite(true);
  // The host's client area goes to ScreenPos: its frame lies outside.
  host->SetBoundsRect(ScreenPos);
  host->SetClientWidth(ScreenPos.Width());
  host->SetClientHeight(ScreenPos.Height());
  TPoint client = host->ClientOrigin();
  // The window stands at ScreenPos now and its client area lies further in by the frame. With Left
  // 300 and a client origin of 308, the new Left is 292 and the client area starts at 300.
  host->SetBounds(host->Left() + ScreenPos.Left - client.X, host->Top() + ScreenPos.Top - client.Y,
                  host->Width(), host->Height());
  // The old site has agreed already: no second OnUnDock.
  TRect r(0, 0, ScreenPos.Width(), ScreenPos.Height());
  DoDock(host, r);
  SetHostDockSite(host);
  host->DoAddDockClient(this, r);
  if (old) old->DoRemoveDockClient(this);
  if (Visible()) host->Show();
  return true;
}

void TControl::NotifyDockSite(TMessage& Message) {
  if (!hostDockSite_) return;
  // The record lives on the stack, so a site may read it only while Perform runs.
  TDockNotifyRec rec{Message.Msg, Message.WParam, Message.LParam};
  hostDockSite_->Perform(CM_DOCKNOTIFICATION, reinterpret_cast<WPARAM>(this),
                         reinterpret_cast<LPARAM>(&rec));
}

// ---------------------------------------------------------------------------
// TWinControl

void TWinControl::SetDockSite(bool Value) {
  // The early return keeps one entry per site in the list that FindDockSite searches during a
  // drag.
  if (dockSite_ == Value) return;
  dockSite_ = Value;
  auto& sites = ControlsState().dockSites;
  if (Value)
    sites.push_back(this);
  else
    sites.erase(std::remove(sites.begin(), sites.end(), this), sites.end());
}

void TWinControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                              bool& CanDock) {
  if (OnGetSiteInfo) OnGetSiteInfo(this, Client, InfluenceRect, MousePos, CanDock);
}

// A site without a handler accepts, unlike DragOver, which refuses without one.
void TWinControl::DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = true;
  if (OnDockOver) OnDockOver(this, Source, X, Y, State, Accept);
}

void TWinControl::DockDrop(TDragDockObject* Source, int X, int Y) {
  TLiveToken alive(this);
  LRESULT result = Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(Source),
                           static_cast<LPARAM>(SmallPointToLParam(X, Y)));
  // A negative result from CM_DOCKCLIENT suppresses OnDockDrop.
  if (alive && result >= 0 && OnDockDrop) OnDockDrop(this, Source, X, Y);
}

// OnUnDock may veto by clearing allow. CM_UNDOCKCLIENT is sent only after consent.
bool TWinControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  bool allow = true;
  if (OnUnDock) OnUnDock(this, Client, NewTarget, allow);
  if (allow)
    Perform(CM_UNDOCKCLIENT, reinterpret_cast<WPARAM>(NewTarget), reinterpret_cast<LPARAM>(Client));
  return allow;
}

void TWinControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  (void)ARect;
  Client->SetParent(this);
}

void TWinControl::DoRemoveDockClient(TControl* Client) { (void)Client; }

void TWinControl::CMDockClient(TCMDockClient& Message) {
  Message.Result = 0;
  TDragDockObject* source = Message.DockSource();
  TControl* client = source->Control();
  if (!client) return;
  TRect r = source->DockRect();
  TPoint topLeft = ScreenToClient(TPoint(r.Left, r.Top));
  client->Dock(this, TRect(topLeft.X, topLeft.Y, topLeft.X + r.Width(), topLeft.Y + r.Height()));
}

void TWinControl::CMUnDockClient(TCMUnDockClient& Message) { Message.Result = 0; }

void TWinControl::CMDockNotification(TCMDockNotification& Message) { Message.Result = 0; }

void TWinControl::BeforeDestruction() {
  TControl::BeforeDestruction();
  SetDockSite(false);
  // Clients docked here without being children (none by the base) forget it.
  std::vector<TControl*> clients = dockClients_;
  // The loop runs over a copy because each call erases its client from dockClients_.
  for (TControl* c : clients) c->SetHostDockSite(nullptr);
}
