// Worker threads handing work to the GUI thread: Synchronize runs while the
// GUI thread pumps, and also while it waits in WaitFor; OnTerminate runs on
// the GUI thread; a thread that frees itself is freed exactly once, also
// when it is waited for; a critical section keeps a shared sum exact.
#include <atomic>
#include <cstdio>

#include "FormsFixture.h"
#include "SyncObjs.h"

namespace {

// Counts live instances, so a double free or a leak shows.
std::atomic<int> gThreadsAlive{0};
std::atomic<int> gThreadsDestroyed{0};

class TSyncThread : public TThread {
  KL_CLASS(TSyncThread, TThread)
 public:
  TSyncThread(bool Suspended, int Rounds) : TThread(Suspended), rounds_(Rounds) { ++gThreadsAlive; }
  ~TSyncThread() override {
    --gThreadsAlive;
    ++gThreadsDestroyed;
  }

  // Where each synchronised call ran.
  std::vector<DWORD> ranOn;
  DWORD terminateRanOn = 0;
  std::atomic<bool> mayEnd{true};

  void Ended(TObject* Sender) {
    (void)Sender;
    terminateRanOn = GetCurrentThreadId();
  }

 protected:
  void Execute() override {
    for (int i = 0; i < rounds_ && !Terminated(); ++i)
      Synchronize(TThreadMethod(this, &TSyncThread::Record));
    while (!mayEnd) Sleep(1);
    SetReturnValue(rounds_ * 10);
  }

 private:
  void Record() { ranOn.push_back(GetCurrentThreadId()); }
  int rounds_;
};

class TAddingThread : public TThread {
  KL_CLASS(TAddingThread, TThread)
 public:
  TAddingThread(TCriticalSection* Lock, int64_t* Sum, HANDLE Go)
      : TThread(false), lock_(Lock), sum_(Sum), go_(Go) {}

 protected:
  void Execute() override {
    WaitForSingleObject(go_, INFINITE);
    for (int i = 1; i <= 200000; ++i) {
      lock_->Enter();
      // A read, a pause and a write: without the lock the other thread's
      // additions would be lost in between.
      int64_t v = *sum_;
      if (i % 1000 == 0) Sleep(0);
      *sum_ = v + i;
      lock_->Leave();
    }
  }

 private:
  TCriticalSection* lock_;
  int64_t* sum_;
  HANDLE go_;
};

// A wait that never ends would stall the whole run: the watchdog ends the
// program at once instead.
DWORD WINAPI ThreadsWatchdog(LPVOID Param) {
  if (WaitForSingleObject(static_cast<HANDLE>(Param), 60000) == WAIT_TIMEOUT) {
    fprintf(stderr, "Threads: a wait did not end; stopping.\n");
    fflush(stderr);
    ExitProcess(3);
  }
  return 0;
}

class Threads : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    gThreadsAlive = 0;
    gThreadsDestroyed = 0;
    testDone_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    watchdog_ = CreateThread(nullptr, 0, ThreadsWatchdog, testDone_, 0, nullptr);
  }
  void TearDown() override {
    SetEvent(testDone_);
    WaitForSingleObject(watchdog_, INFINITE);
    CloseHandle(watchdog_);
    CloseHandle(testDone_);
    FormsTest::TearDown();
  }

 private:
  HANDLE testDone_ = nullptr;
  HANDLE watchdog_ = nullptr;
};

}  // namespace

TEST_F(Threads, SynchronizeRunsOnTheGuiThreadWhileItPumps) {
  auto* t = Create<TSyncThread>(false, 3);
  t->mayEnd = false;
  ASSERT_TRUE(PumpUntil([&] { return t->ranOn.size() == 3; }));
  for (DWORD id : t->ranOn) EXPECT_EQ(id, GetCurrentThreadId());
  EXPECT_NE(t->ThreadID(), GetCurrentThreadId());
  t->mayEnd = true;
  EXPECT_EQ(t->WaitFor(), 30);
  EXPECT_TRUE(t->Finished());
  t->Free();
  EXPECT_EQ(gThreadsAlive, 0);
}

TEST_F(Threads, WaitForReturnsWhileTheThreadSynchronizes) {
  // The GUI thread does not pump before WaitFor: every Synchronize of the
  // worker has to be served from inside WaitFor, or it would wait for ever.
  auto* t = Create<TSyncThread>(true, 5);
  t->OnTerminate = TNotifyEvent(t, &TSyncThread::Ended);
  t->Start();
  EXPECT_EQ(t->WaitFor(), 50);
  EXPECT_EQ(t->ranOn.size(), 5u);
  EXPECT_EQ(t->terminateRanOn, GetCurrentThreadId());
  t->Free();
}

TEST_F(Threads, OnTerminateRunsOnTheGuiThreadAfterExecute) {
  auto* t = Create<TSyncThread>(true, 1);
  t->OnTerminate = TNotifyEvent(t, &TSyncThread::Ended);
  t->Start();
  ASSERT_TRUE(PumpUntil([&] { return t->terminateRanOn != 0; }));
  EXPECT_EQ(t->terminateRanOn, GetCurrentThreadId());
  EXPECT_EQ(t->ranOn.size(), 1u);
  t->WaitFor();
  t->Free();
}

TEST_F(Threads, FreeOnTerminateFreesOnceWhenItEnds) {
  auto* t = Create<TSyncThread>(true, 2);
  t->SetFreeOnTerminate(true);
  t->Start();
  ASSERT_TRUE(PumpUntil([] { return gThreadsDestroyed == 1; }));
  Pump(50);
  EXPECT_EQ(gThreadsDestroyed, 1);
  EXPECT_EQ(gThreadsAlive, 0);
}

TEST_F(Threads, FreeOnTerminateThreadThatIsWaitedForIsJoinedAndFreedOnce) {
  // The caller terminates the running thread and waits for it, as an owner
  // that goes away does; the thread would also free itself when it ends.
  auto* t = Create<TSyncThread>(false, 1000000);
  t->SetFreeOnTerminate(true);
  ASSERT_TRUE(PumpUntil([&] { return !t->ranOn.empty(); }));
  t->Terminate();
  t->WaitFor();
  EXPECT_EQ(gThreadsDestroyed, 1);
  // The thread's own hand-over after its end must not free it again.
  Pump(50);
  EXPECT_EQ(gThreadsDestroyed, 1);
  EXPECT_EQ(gThreadsAlive, 0);
}

TEST_F(Threads, FreeingARunningThreadTerminatesAndJoinsIt) {
  auto* t = Create<TSyncThread>(false, 1000000);
  t->SetFreeOnTerminate(true);
  ASSERT_TRUE(PumpUntil([&] { return !t->ranOn.empty(); }));
  t->Free();
  Pump(50);
  EXPECT_EQ(gThreadsDestroyed, 1);
}

TEST_F(Threads, AThreadNeverStartedCanBeFreed) {
  auto* t = Create<TSyncThread>(true, 3);
  t->Free();
  EXPECT_EQ(gThreadsDestroyed, 1);
}

TEST_F(Threads, StartRunsOnceOnly) {
  auto* t = Create<TSyncThread>(true, 0);
  t->Start();
  EXPECT_THROW(t->Start(), EThread);
  t->WaitFor();
  auto* running = Create<TSyncThread>(false, 0);
  EXPECT_THROW(running->Start(), EThread);
  running->WaitFor();
  running->Free();
  t->Free();
}

TEST_F(Threads, ExceptionsOfSynchronizedMethodsReachTheWorker) {
  class TThrowing : public TThread {
   public:
    TThrowing() : TThread(false) {}
    void Fail() { throw EAbort("stop"); }
    bool caught = false;

   protected:
    void Execute() override {
      try {
        Synchronize(TThreadMethod(this, &TThrowing::Fail));
      } catch (const EAbort&) {
        caught = true;
      }
    }
  };
  auto* t = Create<TThrowing>();
  t->WaitFor();
  EXPECT_TRUE(t->caught);
  EXPECT_FALSE(t->FatalException());
  t->Free();
}

TEST_F(Threads, PriorityReadsBack) {
  auto* t = Create<TSyncThread>(true, 0);
  for (TThreadPriority p : {tpLower, tpHigher, tpNormal}) {
    t->SetPriority(p);
    EXPECT_EQ(t->Priority(), p);
  }
  t->Start();
  t->WaitFor();
  t->Free();
}

TEST_F(Threads, TwoThreadsAddingUnderOneCriticalSectionGiveTheExactSum) {
  TCriticalSection* lock = Create<TCriticalSection>();
  int64_t sum = 0;
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto* a = Create<TAddingThread>(lock, &sum, go);
  auto* b = Create<TAddingThread>(lock, &sum, go);
  SetEvent(go);
  a->WaitFor();
  b->WaitFor();
  EXPECT_EQ(sum, 2 * (int64_t(200000) * 200001 / 2));
  a->Free();
  b->Free();
  CloseHandle(go);
  // Acquire/Release are the same lock, and it nests for its holder.
  lock->Acquire();
  lock->Enter();
  EXPECT_TRUE(lock->TryEnter());
  lock->Leave();
  lock->Leave();
  lock->Release();
  lock->Free();
}

TEST_F(Threads, QueuedMethodsRunFromTheApplicationLoop) {
  class TQueueing : public TThread {
   public:
    TQueueing() : TThread(false) {}
    std::atomic<int> ran{0};
    DWORD ranOn = 0;
    void Note() {
      ranOn = GetCurrentThreadId();
      ++ran;
    }

   protected:
    void Execute() override { Queue(TThreadMethod(this, &TQueueing::Note)); }
  };
  auto* t = Create<TQueueing>();
  // Handling one message at a time, as the application's loop does: the
  // wake-up message brings the queued method to the GUI thread.
  // The deadline only ends a failing test; the watchdog stops it sooner.
  DWORD start = GetTickCount();
  while (t->ran == 0 && GetTickCount() - start < 30000) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
      Application->HandleMessage();
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  EXPECT_EQ(t->ran, 1);
  EXPECT_EQ(t->ranOn, GetCurrentThreadId());
  t->WaitFor();
  t->Free();
}
