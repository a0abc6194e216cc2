#include "BarAccessibility.h"

#include "BarInternal.h"

void NotifyWinEventIfAvailable(DWORD Event, HWND Wnd, LONG ObjectId, LONG ChildId) {
  using TNotify = void(WINAPI*)(DWORD, HWND, LONG, LONG);
  if (auto notify = ProcAs<TNotify>(BarUser32Proc("NotifyWinEvent")))
    notify(Event, Wnd, ObjectId, ChildId);
}
