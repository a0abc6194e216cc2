// The pacemaker of the memo's background formatting. The slices run on the
// GUI thread in the memo's handler of WM_LOOMFORMATSLICE; the pacer asks for
// one slice at a time through a window timer of the memo. The system makes
// WM_TIMER only when no posted, input or paint message waits, so every slice
// comes after the messages that were pending, and input keeps priority over
// formatting. No thread is involved, so nothing can be stopped midway.
#pragma once

#include "System.h"

class TLoomMemo;

class TlmFormatPacer : public TObject {
  KL_CLASS_EXTERN(TlmFormatPacer, TObject)
 public:
  // Paused until Start; owned by the memo.
  explicit TlmFormatPacer(TLoomMemo* AMemo);
  ~TlmFormatPacer() override;

  // The memo it drives; nil once stopped.
  TLoomMemo* Memo() const { return memo_; }
  // Asks for slices, one per timer tick, while work waits.
  void Start();
  // No slices until the next Start (the queue is empty).
  void Pause();
  bool Running() const { return running_; }
  // Forgets the memo for good: no slice is asked for after this.
  void Stop();
  // A tick of the memo's pacing timer: one slice, when running.
  void Pulse();

 private:
  TLoomMemo* memo_;
  bool running_ = false;
};
