#include "Threads.h"

#include <deque>
#include <mutex>

// The GUI thread is the one that runs the program's start-up.
static const DWORD kGuiThreadId = GetCurrentThreadId();

namespace {

struct TSyncRequest {
  TThread* thread = nullptr;
  TThreadMethod method;
  // Set for Synchronize: the worker waits for it.
  HANDLE done = nullptr;
  std::exception_ptr* error = nullptr;
};

struct TSyncState {
  std::mutex lock;
  std::deque<TSyncRequest> queue;
  TWakeMainThreadProc wake = nullptr;
  HANDLE signal = CreateEventA(nullptr, FALSE, FALSE, nullptr);
};

TSyncState& SyncState() {
  static TSyncState state;
  return state;
}

}  // namespace

DWORD MainThreadID() { return kGuiThreadId; }

HANDLE SyncEvent() { return SyncState().signal; }

void SetWakeMainThread(TWakeMainThreadProc Hook) {
  TSyncState& s = SyncState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.wake = Hook;
}

static void HandOverToGuiThread(const TSyncRequest& Request) {
  TSyncState& s = SyncState();
  TWakeMainThreadProc wake = nullptr;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.queue.push_back(Request);
    wake = s.wake;
  }
  SetEvent(s.signal);
  if (wake) wake();
}

bool CheckSynchronize() {
  if (GetCurrentThreadId() != kGuiThreadId) return false;
  TSyncState& s = SyncState();
  bool ran = false;
  for (;;) {
    TSyncRequest request;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.queue.empty()) break;
      request = s.queue.front();
      s.queue.pop_front();
    }
    ran = true;
    if (request.done) {
      // The worker waits: it gets the exception back.
      try {
        request.method();
      } catch (...) {
        *request.error = std::current_exception();
      }
      SetEvent(request.done);
    } else {
      request.method();
    }
  }
  return ran;
}

// ---------------------------------------------------------------------------
// TThread

TThread::TThread(bool CreateSuspended) : createSuspended_(CreateSuspended) {
  handle_ = CreateThread(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &threadId_);
  if (!handle_) throw EThread(SThreadCreateError, {SysErrorMessage(GetLastError())});
}

TThread::~TThread() {
  if (handle_) CloseHandle(handle_);
  RemoveQueuedEvents(this);
}

void TThread::AfterConstruction() {
  TObject::AfterConstruction();
  if (!createSuspended_) Start();
}

void TThread::BeforeDestruction() {
  TObject::BeforeDestruction();
  // The freeing is ours now; a hand-over of the ended thread will not free it again.
  freeClaimed_ = true;
  if (!started_) {
    // Never started: let the thread run out without Execute.
    abandoned_ = true;
    started_ = true;
    ResumeThread(handle_);
  } else {
    terminated_ = true;
  }
  if (GetCurrentThreadId() != threadId_) Join();
}

void TThread::Start() {
  if (started_) throw EThread(SThreadStartTwice);
  started_ = true;
  ResumeThread(handle_);
}

TThreadPriority TThread::Priority() const {
  switch (GetThreadPriority(handle_)) {
    case THREAD_PRIORITY_IDLE:
      return tpIdle;
    case THREAD_PRIORITY_LOWEST:
      return tpLowest;
    case THREAD_PRIORITY_BELOW_NORMAL:
      return tpLower;
    case THREAD_PRIORITY_ABOVE_NORMAL:
      return tpHigher;
    case THREAD_PRIORITY_HIGHEST:
      return tpHighest;
    case THREAD_PRIORITY_TIME_CRITICAL:
      return tpTimeCritical;
    default:
      return tpNormal;
  }
}

void TThread::SetPriority(TThreadPriority Value) {
  static const int priorities[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                                   THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                   THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                   THREAD_PRIORITY_TIME_CRITICAL};
  SetThreadPriority(handle_, priorities[Value]);
}

DWORD WINAPI TThread::ThreadProc(LPVOID Param) {
  auto* thread = static_cast<TThread*>(Param);
  if (thread->abandoned_) return 0;
  try {
    if (!thread->terminated_) thread->Execute();
  } catch (...) {
    thread->fatalException_ = std::current_exception();
  }
  try {
    thread->DoTerminate();
  } catch (...) {
    if (!thread->fatalException_) thread->fatalException_ = std::current_exception();
  }
  int result = thread->returnValue_;
  thread->finished_ = true;
  // Freed on the GUI thread, where a waiter may claim it first.
  if (thread->freeOnTerminate_)
    HandOverToGuiThread({thread, TThreadMethod(thread, &TThread::FreeAfterEnd), nullptr, nullptr});
  return static_cast<DWORD>(result);
}

void TThread::FreeAfterEnd() {
  if (ClaimFree()) Free();
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize(TThreadMethod(this, &TThread::CallOnTerminate));
}

void TThread::CallOnTerminate() {
  if (OnTerminate) OnTerminate(this);
}

void TThread::Join() {
  if (GetCurrentThreadId() != kGuiThreadId) {
    WaitForSingleObject(handle_, INFINITE);
    return;
  }
  // The thread may be handing methods over while we wait: run them, and the
  // messages other threads send to our windows.
  HANDLE handles[2] = {handle_, SyncEvent()};
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0) break;
    if (r == WAIT_OBJECT_0 + 2) {
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    CheckSynchronize();
  }
}

int TThread::WaitFor() {
  if (GetCurrentThreadId() == threadId_) throw EThread("A thread cannot wait for itself");
  // A thread that frees itself is freed by this waiter after the join, never by both.
  // (The hand-over frees it on the GUI thread, so only a waiter there can claim it.)
  bool mustFree = GetCurrentThreadId() == kGuiThreadId && freeOnTerminate_ && ClaimFree();
  if (!started_) {
    if (mustFree) freeClaimed_ = false;
    throw EThread(SThreadNotStarted);
  }
  Join();
  DWORD code = 0;
  GetExitCodeThread(handle_, &code);
  if (mustFree) Free();
  return static_cast<int>(code);
}

void TThread::Synchronize(TThread* AThread, TThreadMethod Method) {
  if (!Method) return;
  if (GetCurrentThreadId() == kGuiThreadId) {
    Method();
    return;
  }
  std::exception_ptr error;
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!done) RaiseLastOSError();
  HandOverToGuiThread({AThread, Method, done, &error});
  WaitForSingleObject(done, INFINITE);
  CloseHandle(done);
  if (error) std::rethrow_exception(error);
}

void TThread::Queue(TThread* AThread, TThreadMethod Method) {
  if (!Method) return;
  if (GetCurrentThreadId() == kGuiThreadId) {
    Method();
    return;
  }
  HandOverToGuiThread({AThread, Method, nullptr, nullptr});
}

void TThread::RemoveQueuedEvents(TThread* AThread) {
  TSyncState& s = SyncState();
  std::lock_guard<std::mutex> guard(s.lock);
  // Synchronize requests keep their place: their workers wait for them.
  std::erase_if(s.queue,
                [AThread](const TSyncRequest& r) { return r.thread == AThread && !r.done; });
}

KL_CLASS_IMPL(TThread)
