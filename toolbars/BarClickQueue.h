// The click queue: commands chosen in a menu run after the menu loop has
// ended, through a message posted to a hidden window of the GUI thread, so
// that no popup is left on screen when a command's dialog opens. Each GUI
// thread has its own queue; it lives while items and viewers of the family
// exist on that thread.
#pragma once

#include <windows.h>

#include "System.h"

// The queue's message: wParam the kind, lParam the slot of the object.
inline constexpr UINT WM_BAR_QUEUEDOBJECT = WM_USER + 256;

// An object whose work can be queued: an item (its click, kind 0) or a viewer
// (its accessibility notification, any kind).
class IBarQueueTarget {
 public:
  // Runs the queued work; Kind is the kind it was queued with.
  virtual void ExecuteQueued(WPARAM Kind) = 0;

 protected:
  ~IBarQueueTarget() = default;
};

// Counts an item or viewer made / destroyed on this thread; when the last one
// goes, the queue's window and slots go too.
void AddLiveBarObject();
void RemoveLiveBarObject();
// Posts Obj's work to the thread's queue.
void QueueObject(IBarQueueTarget* Obj, WPARAM Kind);
// Obj is going away: its work still in the queue runs no more.
void VoidQueuedObject(IBarQueueTarget* Obj);

// For inspection: the thread's queue window (0 when there is none), its slots
// and live count.
HWND ClickQueueWindow();
int ClickQueueSlotCount();
int LiveBarObjectCount();
