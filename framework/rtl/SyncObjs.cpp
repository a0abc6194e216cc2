/*
 * Wraps a Windows event whose handle the object owns from construction to destruction.
 */
#include "SyncObjs.h"

#include "SysUtils.h"

TEventObject::TEventObject(bool ManualReset, bool InitialState)
    : handle_(CreateEventA(nullptr, ManualReset, InitialState, nullptr)) {
  if (!handle_) RaiseLastOSError();
}

TEventObject::~TEventObject() { CloseHandle(handle_); }

// The `::` selects the Windows function; without it the method would call itself.
void TEventObject::SetEvent() { ::SetEvent(handle_); }

void TEventObject::ResetEvent() { ::ResetEvent(handle_); }

// The result is discarded by nothing here: an auto-reset event is consumed by a successful wait.
TWaitResult TEventObject::WaitFor(DWORD Timeout) {
  switch (WaitForSingleObject(handle_, Timeout)) {
    case WAIT_OBJECT_0:
      return wrSignaled;
    case WAIT_TIMEOUT:
      return wrTimeout;
    case WAIT_ABANDONED:
      return wrAbandoned;
    default:
      return wrError;
  }
}

KL_CLASS_IMPL(TSynchroObject)
KL_CLASS_IMPL(TCriticalSection)
KL_CLASS_IMPL(TEventObject)
KL_CLASS_IMPL(TSimpleEvent)
