// Handling the messages of the calling thread while a test waits for
// something to happen.
#pragma once

#include <windows.h>

#include <functional>

#include "Forms.h"

// Handles messages until Condition holds; false when the deadline passed
// first. The deadline only ends a test that is failing anyway, so it is
// generous for a slow, busy machine.
inline bool PumpMessagesUntil(const std::function<bool()>& Condition, DWORD TimeoutMs = 30000) {
  DWORD start = GetTickCount();
  for (;;) {
    Application->ProcessMessages();
    if (Condition()) return true;
    if (GetTickCount() - start > TimeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}
