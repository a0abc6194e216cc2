// Locks and events for threads.
#pragma once

#include <windows.h>

#include "System.h"

class TSynchroObject : public TObject {
  KL_CLASS_EXTERN(TSynchroObject, TObject)
 public:
  virtual void Acquire() {}
  virtual void Release() {}
};

// A lock one thread holds at a time; the holder may take it again (nested).
class TCriticalSection : public TSynchroObject {
  KL_CLASS_EXTERN(TCriticalSection, TSynchroObject)
 public:
  TCriticalSection() { InitializeCriticalSection(&section_); }
  ~TCriticalSection() override { DeleteCriticalSection(&section_); }
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Acquire() override { EnterCriticalSection(&section_); }
  void Release() override { LeaveCriticalSection(&section_); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  // Takes the lock when it is free; false when another thread holds it.
  bool TryEnter() { return TryEnterCriticalSection(&section_) != FALSE; }

 private:
  CRITICAL_SECTION section_;
};

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// An event object threads wait on instead of suspending one another.
class TEventObject : public TSynchroObject {
  KL_CLASS_EXTERN(TEventObject, TSynchroObject)
 public:
  // ManualReset: stays signalled until ResetEvent; otherwise one waiter takes it.
  TEventObject(bool ManualReset, bool InitialState);
  ~TEventObject() override;
  TEventObject(const TEventObject&) = delete;
  TEventObject& operator=(const TEventObject&) = delete;

  HANDLE Handle() const { return handle_; }
  void SetEvent();
  void ResetEvent();
  TWaitResult WaitFor(DWORD Timeout = INFINITE);

 private:
  HANDLE handle_;
};

// A manual-reset event, initially not signalled.
class TSimpleEvent : public TEventObject {
  KL_CLASS_EXTERN(TSimpleEvent, TEventObject)
 public:
  TSimpleEvent() : TEventObject(true, false) {}
};
