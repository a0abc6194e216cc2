// Incremental search: typed characters find the first item whose text starts
// with them, and a timeout thread forgets the typed text after a pause.
#include "KlTreeSearch.h"

#include <atomic>

#include "KlTreeControl.h"
#include "KlTreeKeys.h"

namespace {
std::atomic<int> gSearchThreads{0};
}

TSearchTextTimeoutThread::TSearchTextTimeoutThread() : TThread(true) {
  FKeyPressedLock = Create<TCriticalSection>();
  ++gSearchThreads;
}

TSearchTextTimeoutThread::~TSearchTextTimeoutThread() {
  FKeyPressedLock->Free();
  --gSearchThreads;
}

int TSearchTextTimeoutThread::InstanceCount() { return gSearchThreads; }

void TSearchTextTimeoutThread::SetKeyPressed(bool Value) {
  FKeyPressedLock->Enter();
  FKeyPressed = Value;
  FKeyPressedLock->Leave();
}

bool TSearchTextTimeoutThread::GetKeyPressed() {
  FKeyPressedLock->Enter();
  bool r = FKeyPressed;
  FKeyPressedLock->Leave();
  return r;
}

void TSearchTextTimeoutThread::Execute() {
  while (!Terminated()) {
    Sleep(QuietPeriod);
    if (!GetKeyPressed()) break;
    SetKeyPressed(false);
  }
}

// The handler is looked at on the GUI thread only, where the view may have
// cleared it.
void TSearchTextTimeoutThread::DoTerminate() {
  Synchronize(TThreadMethod(this, &TSearchTextTimeoutThread::RunEndHandler));
}

void TSearchTextTimeoutThread::RunEndHandler() {
  if (OnTerminate) OnTerminate(this);
}

// ---------------------------------------------------------------------------
// The view's side

void TKlTreeView::KeyPress(char& Key) {
  if (FTree->IncrementalSearch()) ProcessSearch(Key);
  inherited::KeyPress(Key);
}

bool TKlTreeView::ProcessSearch(char Ch) {
  const auto code = static_cast<unsigned char>(Ch);
  if (code == 27) {
    FSearchText.clear();
    FTree->DeselectAll();
    return false;
  }
  if (code == 8) {
    if (!FSearchText.empty()) FSearchText.pop_back();
  } else if (code > 32) {
    FSearchText += Ch;
  } else {
    return false;
  }
  if (FSearchText.empty()) return false;
  if (TKlTreeItem* found = KlFindSearchMatch(FTree->AllItems(), FSearchText)) {
    FTree->EnsureVisible(found);
    found->SetState(isFocused, true);
    // With MultiSelect the found item ends focused but not selected.
    found->SetSelected(false);
  }
  StartClearSearchTimeoutThread();
  return false;
}

void TKlTreeView::StartClearSearchTimeoutThread() {
  if (FSearchThread) {
    FSearchThread->SetKeyPressed(true);
    return;
  }
  // The thread frees itself once its end handler ran.
  FSearchThread = Create<TSearchTextTimeoutThread>();
  FSearchThread->SetFreeOnTerminate(true);
  FSearchThread->OnTerminate = TNotifyEvent(this, &TKlTreeView::SearchTextTimeout);
  FSearchThread->Start();
}

void TKlTreeView::StopClearSearchTimeoutThread() {
  if (!FSearchThread) return;
  // Detached first, so a thread that outlives the view never calls into it;
  // it ends within a quiet period and frees itself.
  FSearchThread->OnTerminate = TNotifyEvent();
  FSearchThread->Terminate();
  FSearchThread = nullptr;
}

void TKlTreeView::SearchTextTimeout(TObject*) {
  FSearchThread = nullptr;
  FSearchText.clear();
}

KL_CLASS_IMPL(TSearchTextTimeoutThread)
