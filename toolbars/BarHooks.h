// Thread hooks shared by the docks and toolbars: a procedure registers for
// the points it wants to watch, and each of the three platform hooks behind
// them is installed once, for the thread that needs it first, and removed
// when its last user is gone.
#pragma once

#include <windows.h>

#include "System.h"

enum THookPoint {
  hpAppActivation,    // WM_ACTIVATEAPP was sent to a window
  hpPositionChanged,  // WM_WINDOWPOSCHANGED was sent to a window
  hpWindowDestroy,    // a window is being destroyed
  hpMessageFetched    // a message is being taken from the queue
};
using THookPoints = TSet<THookPoint, 4>;

// Wnd is the window concerned (0 for hpMessageFetched); WParam and LParam are
// those of the message (0 for hpWindowDestroy); for hpMessageFetched, WParam
// tells whether the message is being removed (PM_REMOVE) and LParam points to
// the MSG.
using THookProc = void (*)(THookPoint Code, HWND Wnd, WPARAM WParam, LPARAM LParam);

// The platform hooks behind the points.
enum THookType {
  htCallWndProc,  // hpAppActivation, hpPositionChanged
  htCbt,          // hpWindowDestroy
  htGetMessage    // hpMessageFetched
};

// Registers Proc for Codes, or counts one more use of a registered Proc (its
// points stay as first registered). Unless OnlyIncrementCount, the hooks
// serving Codes count one more use and are installed when they are not yet.
// Outside the toolbar family's lifetime EInvalidOperation.
void AddHookHandler(THookProc Proc, THookPoints Codes, bool OnlyIncrementCount = false);
// Undoes one AddHookHandler of Proc; a hook whose uses drop to 0 is removed.
void RemoveHookHandler(THookProc Proc);
// The installed hook of the type, or 0.
HHOOK ThreadHookHandle(THookType Type);
