/*
 * Turns the WM_SYSCOLORCHANGE message received by a hidden window into OnSystemPaletteChanged
 * calls. A notifier's constructor adds it to the shared listener, and its destructor removes it
 * and frees the listener once both lists are empty. The message passes from WndProc through
 * FireList, once for each list, to FireChanged. Since a handler may free the last notifier and
 * with it the listener, the code checks that the listener still lives before it goes on.
 */
#include "kxSystemPalette.h"

#include <algorithm>

#include "Forms.h"

namespace {

// The shared listener; its lifetime is the notifiers' use count.
TkxSystemPaletteChangedListener*& Listener() {
  static TkxSystemPaletteChangedListener* listener = nullptr;
  return listener;
}

}  // namespace

TkxSystemPaletteChangedListener* SystemPaletteChangedListener() { return Listener(); }

// ---------------------------------------------------------------------------
// TkxSystemPaletteChangedNotifier

TkxSystemPaletteChangedNotifier* TkxSystemPaletteChangedNotifierMeta::Create(
    bool AIsPrimary) const {
  return ::Create<TkxSystemPaletteChangedNotifier>(AIsPrimary);
}

TkxSystemPaletteChangedNotifier::TkxSystemPaletteChangedNotifier(bool AIsPrimary)
    : isPrimary_(AIsPrimary) {
  if (!Listener()) Listener() = ::Create<TkxSystemPaletteChangedListener>();
  Listener()->AddNotifier(this);
}

TkxSystemPaletteChangedNotifier::~TkxSystemPaletteChangedNotifier() {
  TkxSystemPaletteChangedListener* listener = Listener();
  if (!listener) return;
  listener->RemoveNotifier(this);
  if (listener->UseCount() == 0) {
    // Cleared before Free, so that nothing reached during the destruction can get the dying
    // listener through Listener().
    Listener() = nullptr;
    listener->Free();
  }
}

void TkxSystemPaletteChangedNotifier::FireChanged() {
  if (OnSystemPaletteChanged) OnSystemPaletteChanged();
}

// ---------------------------------------------------------------------------
// TkxSystemPaletteChangedListener

TkxSystemPaletteChangedListener::TkxSystemPaletteChangedListener() {
  wnd_ = AllocateHWnd(TWndMethod(this, &TkxSystemPaletteChangedListener::WndProc));
}

TkxSystemPaletteChangedListener::~TkxSystemPaletteChangedListener() {
  DeallocateHWnd(wnd_);
  wnd_ = nullptr;
}

void TkxSystemPaletteChangedListener::AddNotifier(TkxSystemPaletteChangedNotifier* ANotifier) {
  auto& list = ANotifier->IsPrimary() ? primary_ : normal_;
  // Adding a notifier twice has no effect, so UseCount counts it once.
  if (std::find(list.begin(), list.end(), ANotifier) == list.end()) list.push_back(ANotifier);
}

void TkxSystemPaletteChangedListener::RemoveNotifier(TkxSystemPaletteChangedNotifier* ANotifier) {
  // Searches both lists, so removal does not depend on the flag; an unknown notifier changes
  // nothing.
  for (auto* list : {&primary_, &normal_})
    list->erase(std::remove(list->begin(), list->end(), ANotifier), list->end());
}

bool TkxSystemPaletteChangedListener::Registered(TkxSystemPaletteChangedNotifier* ANotifier) const {
  return std::find(primary_.begin(), primary_.end(), ANotifier) != primary_.end() ||
         std::find(normal_.begin(), normal_.end(), ANotifier) != normal_.end();
}

void TkxSystemPaletteChangedListener::FireList(
    const std::vector<TkxSystemPaletteChangedNotifier*>& List) {
  // A copy: a handler may free notifiers, its own included, or this listener.
  std::vector<TkxSystemPaletteChangedNotifier*> snapshot = List;
  TLiveToken alive(this);
  for (TkxSystemPaletteChangedNotifier* notifier : snapshot) {
    if (!alive) return;
    // Compares addresses only, without touching the notifier, which may be gone: with A, B and C
    // in the snapshot, if A's handler frees B, C is fired next.
    if (Registered(notifier)) notifier->FireChanged();
  }
}

void TkxSystemPaletteChangedListener::WndProc(TMessage& Message) {
  HWND wnd = wnd_;
  if (Message.Msg == WM_SYSCOLORCHANGE) {
    TLiveToken alive(this);
    try {
      FireList(primary_);
      if (alive) FireList(normal_);
    } catch (...) {
      // An exception ends the pass: if a primary handler throws, the remaining primary notifiers
      // and all normal ones are not told of this change.
      ApplicationHandleException(alive ? this : nullptr);
    }
    // The last notifier went in a handler: the window is gone.
    if (!alive) return;
  }
  Message.Result = DefWindowProcA(wnd, Message.Msg, Message.WParam, Message.LParam);
}

KL_CLASS_IMPL(TkxSystemPaletteChangedNotifier)
KL_CLASS_IMPL(TkxSystemPaletteChangedListener)
