// Worker threads and their hand-over to the GUI thread. A worker hands a
// method to the GUI thread with Synchronize (and waits) or Queue (and goes
// on); the GUI thread runs the waiting methods in CheckSynchronize, which the
// application calls from its message loop after the wake-up hook told it
// that work waits, and which WaitFor calls while it waits.
#pragma once

#include <windows.h>

#include <atomic>
#include <exception>

#include "SysUtils.h"

KL_EXCEPTION(EThread, Exception)

inline constexpr const char* SThreadStartTwice =
    "Cannot call Start on a running or finished thread";
inline constexpr const char* SThreadNotStarted = "Cannot wait for a thread that was never started";
inline constexpr const char* SThreadCreateError = "Thread creation error: %s";

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A method handed to the GUI thread.
using TThreadMethod = TEvent<void()>;

class TThread : public TObject {
  KL_CLASS_EXTERN(TThread, TObject)
 public:
  // The thread exists at once; it runs after construction unless CreateSuspended,
  // and then from Start.
  explicit TThread(bool CreateSuspended);
  ~TThread() override;
  void AfterConstruction() override;
  // A thread still running is told to terminate and joined before it goes.
  void BeforeDestruction() override;

  // Starts a thread created suspended; once only (EThread otherwise).
  void Start();
  // Asks Execute to end; Execute looks at Terminated.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Waits until the thread has ended and answers its ReturnValue. On the GUI
  // thread the methods handed over meanwhile run while it waits (a thread
  // that synchronizes does not block it). A FreeOnTerminate thread is joined
  // and then freed here: do not touch it afterwards.
  int WaitFor();
  bool Finished() const { return finished_; }

  // The thread frees itself (on the GUI thread) after it ended and OnTerminate ran.
  bool FreeOnTerminate() const { return freeOnTerminate_; }
  void SetFreeOnTerminate(bool Value) { freeOnTerminate_ = Value; }
  HANDLE Handle() const { return handle_; }
  DWORD ThreadID() const { return threadId_; }
  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority Value);
  int ReturnValue() const { return returnValue_; }
  // The exception that ended Execute, if one did.
  std::exception_ptr FatalException() const { return fatalException_; }

  // Runs after Execute, on the GUI thread.
  TNotifyEvent OnTerminate;

  // Runs Method on the GUI thread and waits for it; an exception it raises
  // is raised again here. On the GUI thread itself Method runs at once.
  void Synchronize(TThreadMethod Method) { Synchronize(this, Method); }
  static void Synchronize(TThread* AThread, TThreadMethod Method);
  // Hands Method to the GUI thread without waiting (at once on the GUI thread).
  void Queue(TThreadMethod Method) { Queue(this, Method); }
  static void Queue(TThread* AThread, TThreadMethod Method);
  // Drops the methods queued for AThread that have not run yet.
  static void RemoveQueuedEvents(TThread* AThread);

 protected:
  virtual void Execute() = 0;
  // Runs OnTerminate on the GUI thread.
  virtual void DoTerminate();
  void SetReturnValue(int Value) { returnValue_ = Value; }

 private:
  static DWORD WINAPI ThreadProc(LPVOID Param);
  void CallOnTerminate();
  void FreeAfterEnd();
  // Whoever claims the freeing first (the ended thread's hand-over or a
  // waiter) frees the thread; the other leaves it alone.
  bool ClaimFree() { return !freeClaimed_.exchange(true); }
  void Join();

  HANDLE handle_ = nullptr;
  DWORD threadId_ = 0;
  bool createSuspended_;
  bool started_ = false;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> freeOnTerminate_{false};
  std::atomic<bool> freeClaimed_{false};
  int returnValue_ = 0;
  std::exception_ptr fatalException_;
};

// The id of the GUI thread (the thread that started the program).
DWORD MainThreadID();
// Runs the methods handed to the GUI thread; true when one ran. Call it on
// the GUI thread only (elsewhere it does nothing).
bool CheckSynchronize();
// The procedure the hand-over calls (from any thread) when a method waits,
// so that the GUI thread wakes and calls CheckSynchronize. nil: none.
using TWakeMainThreadProc = void (*)();
void SetWakeMainThread(TWakeMainThreadProc Hook);
// A handle signalled whenever a method is handed over (for waits that must
// also notice hand-overs).
HANDLE SyncEvent();
