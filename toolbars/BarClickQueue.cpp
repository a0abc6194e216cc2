/*
 * Runs work later, from the message loop of the thread that queued it. QueueObject stores the
 * object in a slot and posts the slot's index, not the pointer, so that VoidQueuedObject can still
 * cancel work whose message is on its way. The thread's queue is made on first use and freed when
 * the live count falls to zero, or after the running work returns if that happens during it.
 */
#include "BarClickQueue.h"

#include "Classes.h"
#include "Controls.h"
#include "Forms.h"

namespace {

// What a slot holds once its object went away before the message came.
IBarQueueTarget* const kVoid = reinterpret_cast<IBarQueueTarget*>(static_cast<intptr_t>(-1));

class TBarClickQueue : public TObject {
  KL_CLASS(TBarClickQueue, TObject)
 public:
  ~TBarClickQueue() override {
    if (window) DeallocateHWnd(window);
    if (slots) slots->Free();
  }

  void EnsureWindow() {
    if (!window) window = AllocateHWnd(TWndMethod(this, &TBarClickQueue::WndProc));
    if (!slots) slots = Create<TList>();
  }

  void WndProc(TMessage& Message);

  HWND window = nullptr;
  // Nil entries are free; kVoid entries wait for their message.
  TList* slots = nullptr;
  int live = 0;
  // Dispatching a queued object: the queue goes only after it returns.
  bool running = false;
};

thread_local TBarClickQueue* queue = nullptr;

void FreeQueue() {
  queue->Free();
  queue = nullptr;
}

void TBarClickQueue::WndProc(TMessage& Message) {
  if (Message.Msg != WM_BAR_QUEUEDOBJECT) {
    Message.Result = DefWindowProcA(window, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  IBarQueueTarget* obj = nullptr;
  intptr_t index = Message.LParam;
  if (slots && index >= 0 && index < slots->Count()) {
    obj = static_cast<IBarQueueTarget*>(slots->Items(static_cast<int>(index)));
    // Emptied before the work runs, so the work may queue again. Only free slots at the end are
    // cut off, since posted messages hold the indexes of the others.
    slots->SetItems(static_cast<int>(index), nullptr);
    while (slots->Count() > 0 && !slots->Last()) slots->Delete(slots->Count() - 1);
  }
  if (!obj || obj == kVoid) return;
  running = true;
  try {
    obj->ExecuteQueued(Message.WParam);
  } catch (...) {
    ApplicationHandleException(this);
  }
  running = false;
  // The work may have destroyed the last item of the thread.
  if (live == 0) FreeQueue();
}

}  // namespace

void AddLiveBarObject() {
  if (!queue) queue = Create<TBarClickQueue>();
  ++queue->live;
}

void RemoveLiveBarObject() {
  if (!queue || queue->live == 0) return;
  if (--queue->live == 0 && !queue->running) FreeQueue();
}

void QueueObject(IBarQueueTarget* Obj, WPARAM Kind) {
  if (!queue) queue = Create<TBarClickQueue>();
  queue->EnsureWindow();
  TList* slots = queue->slots;
  // Only nil slots are reused: a kVoid slot still has a message under way, which would otherwise
  // run the new object too.
  int index = slots->IndexOf(nullptr);
  if (index >= 0)
    slots->SetItems(index, Obj);
  else
    index = slots->Add(Obj);
  PostMessageA(queue->window, WM_BAR_QUEUEDOBJECT, Kind, index);
}

void VoidQueuedObject(IBarQueueTarget* Obj) {
  if (!queue || !queue->slots) return;
  for (int i = 0; i < queue->slots->Count(); ++i)
    if (queue->slots->Items(i) == Obj) queue->slots->SetItems(i, kVoid);
}

HWND ClickQueueWindow() { return queue ? queue->window : nullptr; }
int ClickQueueSlotCount() { return queue && queue->slots ? queue->slots->Count() : 0; }
int LiveBarObjectCount() { return queue ? queue->live : 0; }
