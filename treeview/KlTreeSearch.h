// The thread that ends an incremental search after a quiet period.
#pragma once

#include "SyncObjs.h"
#include "Threads.h"

// Created suspended with the key-pressed flag false. Each pass sleeps the
// quiet period and ends the thread unless a key arrived meanwhile, so a
// search ends between one and two quiet periods after the last key. The end
// handler (OnTerminate) is read only on the GUI thread, so the view can
// detach it there while the thread runs.
class TSearchTextTimeoutThread : public TThread {
  KL_CLASS_EXTERN(TSearchTextTimeoutThread, TThread)
 public:
  static constexpr DWORD QuietPeriod = 500;

  TSearchTextTimeoutThread();
  ~TSearchTextTimeoutThread() override;

  void SetKeyPressed(bool Value);
  bool GetKeyPressed();

  // The thread objects alive in the program.
  static int InstanceCount();

 protected:
  void Execute() override;
  void DoTerminate() override;

 private:
  void RunEndHandler();

  TCriticalSection* FKeyPressedLock;
  bool FKeyPressed = false;
};
