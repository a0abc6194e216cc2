/*
 * Turns ticks of a window timer of the memo into slice messages while running; after Stop the memo
 * is forgotten and Start does nothing.
 */
#include "FormatPacer.h"

#include "LoomMemo.h"

TlmFormatPacer::TlmFormatPacer(TLoomMemo* AMemo) : memo_(AMemo) {}

TlmFormatPacer::~TlmFormatPacer() { Stop(); }

void TlmFormatPacer::Start() {
  if (!memo_ || running_) return;
  running_ = true;
  // The shortest interval the system allows; the timer survives a recreated window.
  memo_->SetWndTimer(kFormatPacerTimer, USER_TIMER_MINIMUM);
}

void TlmFormatPacer::Pause() {
  if (!running_) return;
  running_ = false;
  if (memo_) memo_->KillWndTimer(kFormatPacerTimer);
}

void TlmFormatPacer::Stop() {
  Pause();
  memo_ = nullptr;
}

void TlmFormatPacer::Pulse() {
  // A tick already queued can still arrive after Pause, so it is filtered here.
  if (!running_ || !memo_ || !memo_->HandleAllocated()) return;
  memo_->Perform(WM_LOOMFORMATSLICE, 0, 0);
}

KL_CLASS_IMPL(TlmFormatPacer)
