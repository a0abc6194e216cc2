/*
 * Tests a per-thread queue that runs an object's action later, from a message to a window the
 * queue makes on first use. Small objects are queued with a kind, the messages are pumped, and
 * each action writes its name and kind to a shared log whose order is then compared. The objects
 * also count themselves in and out, because the queue's window lives only until the last counted
 * object goes. TearDown therefore demands a count of zero, and each test has to free what it
 * creates.
 */
#include "BarClickQueue.h"

#include <string>

#include "BarFixture.h"

namespace {

// An object of the family as the queue sees it: counted while it lives,
// voided in the queue when it dies.
class TQueued : public TObject, public IBarQueueTarget {
  KL_CLASS(TQueued, TObject)
 public:
  TQueued(std::string Name, std::vector<std::string>& Log) : name(std::move(Name)), log(Log) {
    AddLiveBarObject();
  }
  ~TQueued() override {
    // A message may still be waiting for this object, so its slot must forget the pointer before
    // the memory goes.
    VoidQueuedObject(this);
    RemoveLiveBarObject();
  }
  void ExecuteQueued(WPARAM Kind) override {
    log.push_back(name + ":" + std::to_string(Kind));
    // The log entry comes first, so a call that fails is still seen to have run.
    if (fails) throw Exception("failed " + name);
    // Free destroys this object, so nothing after it may touch a member.
    if (freesItself) Free();
  }

  std::string name;
  std::vector<std::string>& log;
  bool fails = false;
  bool freesItself = false;
};

class BarClickQueueTest : public BarTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(LiveBarObjectCount(), 0);
    BarTest::TearDown();
  }
  // Handles exactly the next queued message of the thread's queue.
  static bool DispatchOne() {
    MSG msg;
    if (!PeekMessageA(&msg, ClickQueueWindow(), WM_BAR_QUEUEDOBJECT, WM_BAR_QUEUEDOBJECT,
                      PM_REMOVE))
      return false;
    DispatchMessageA(&msg);
    return true;
  }
  std::vector<std::string> log;
};

TEST_F(BarClickQueueTest, AnObjectDestroyedWhileQueuedDoesNothing) {
  auto* a = Create<TQueued>("a", log);
  auto* b = Create<TQueued>("b", log);
  auto* c = Create<TQueued>("c", log);
  QueueObject(a, 0);
  QueueObject(b, 0);
  QueueObject(c, 5);
  EXPECT_TRUE(log.empty());
  b->Free();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"a:0", "c:5"}));
  EXPECT_EQ(ClickQueueSlotCount(), 0);
  a->Free();
  c->Free();
}

TEST_F(BarClickQueueTest, FreedSlotsAreReused) {
  auto* a = Create<TQueued>("a", log);
  auto* b = Create<TQueued>("b", log);
  QueueObject(a, 0);
  QueueObject(b, 0);
  QueueObject(a, 1);
  EXPECT_EQ(ClickQueueSlotCount(), 3);
  ASSERT_TRUE(DispatchOne());
  EXPECT_EQ(ClickQueueSlotCount(), 3);  // slot 0 free, the last two waiting
  QueueObject(b, 2);
  EXPECT_EQ(ClickQueueSlotCount(), 3);  // took slot 0
  // A slot whose object went away is not free until its message came.
  b->Free();
  // Slots 0 and 1 still belong to b's unhandled messages and slot 2 to a:1, so this entry needs a
  // fourth slot.
  QueueObject(a, 3);
  EXPECT_EQ(ClickQueueSlotCount(), 4);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"a:0", "a:1", "a:3"}));
  EXPECT_EQ(ClickQueueSlotCount(), 0);
  a->Free();
}

TEST_F(BarClickQueueTest, WindowGoesWithTheLastObject) {
  auto* a = Create<TQueued>("a", log);
  auto* b = Create<TQueued>("b", log);
  EXPECT_EQ(ClickQueueWindow(), nullptr);  // made on first use
  QueueObject(a, 0);
  HWND window = ClickQueueWindow();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(LiveBarObjectCount(), 2);
  // The message for a is still waiting here, and b alone keeps the window alive.
  a->Free();
  EXPECT_TRUE(IsWindow(window));
  b->Free();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(ClickQueueWindow(), nullptr);
  Pump();
  EXPECT_TRUE(log.empty());
}

TEST_F(BarClickQueueTest, TheLastObjectMayGoInItsOwnClick) {
  auto* a = Create<TQueued>("a", log);
  a->freesItself = true;
  // The action frees the last object, which destroys the queue's window while that window is still
  // handling the message.
  QueueObject(a, 0);
  HWND window = ClickQueueWindow();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"a:0"}));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(LiveBarObjectCount(), 0);
}

TEST_F(BarClickQueueTest, FailingActionReachesTheApplicationAndOthersStillRun) {
  auto* a = Create<TQueued>("a", log);
  auto* b = Create<TQueued>("b", log);
  a->fails = true;
  QueueObject(a, 0);
  QueueObject(b, 0);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"a:0", "b:0"}));
  EXPECT_EQ(errors.messages, (std::vector<AnsiString>{"failed a"}));
  a->Free();
  b->Free();
}

TEST_F(BarClickQueueTest, EachThreadHasItsOwnQueue) {
  auto* a = Create<TQueued>("a", log);
  QueueObject(a, 0);
  HWND mine = ClickQueueWindow();
  struct TSeen {
    // Starts with values that differ from the expected ones, so the checks prove that the thread
    // wrote its results.
    HWND window = reinterpret_cast<HWND>(1);
    int count = -1;
  } seen;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* Data) -> DWORD {
        auto* out = static_cast<TSeen*>(Data);
        out->window = ClickQueueWindow();
        out->count = LiveBarObjectCount();
        return 0;
      },
      &seen, 0, nullptr);
  // The thread writes into a local of this function, so it must end before the local is read or
  // goes out of scope.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(seen.window, nullptr);
  EXPECT_EQ(seen.count, 0);
  EXPECT_NE(mine, nullptr);
  Pump();
  a->Free();
}

}  // namespace
