// What the family's units share with each other and with nobody else.
#pragma once

#include <windows.h>

#include <vector>

// Whether the family's start-up unit has run (and not yet shut down).
bool BarFamilyStarted();
// A user32 function through the current system queries, looked up once until
// the queries change; nil when the system lacks it.
FARPROC BarUser32Proc(const char* Name);

// The toolbars registered for shortcut processing (TBarCustomToolbar*), in
// registration order; outside the family's lifetime EInvalidOperation.
std::vector<void*>& BarShortCutToolbars();

// True for the first popup window the family shows in its lifetime, false
// afterwards.
bool BarTakeFirstPopup();

// Shut-down work of the hook and animation units, run by the family's unit.
void FinalizeBarHooks();
void FinalizeBarAnimation();

// A looked-up function as its real type.
template <class F>
F ProcAs(FARPROC Proc) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(Proc));
}
