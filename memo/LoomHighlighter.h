// The base of programmable highlighters: components that a memo calls while
// it highlights its text, so that they may add regions of their own, and
// that follow the memo's notifications through its hook interface.
#pragma once

#include <cstdint>

#include "Classes.h"

class TLoomMemo;
class TLoomNavigator;

// The memo's hook interface: Notify is called with the memo and a code.
struct IpmNotify : IInterface {
  KL_INTERFACE_ID(IpmNotify, "{9E48C624-91D7-4918-B35F-46B96ED72977}")
  virtual void Notify(TLoomMemo* Memo, int32_t Code) = 0;
};

class TLoomHighlighter : public TComponent, public IpmNotify {
  KL_CLASS_EXTERN(TLoomHighlighter, TComponent)
  KL_INTERFACES(TComponent, IpmNotify)
 public:
  explicit TLoomHighlighter(TComponent* AOwner);
  // Every memo that still uses the highlighter is left without one.
  ~TLoomHighlighter() override;

  // The memos whose Highlighter this is; kept by the memos.
  TList* Memos() const { return memos_; }

  // Called before keywords are applied from Start to End; may add regions.
  virtual void ScanRange(TLoomNavigator* Start, TLoomNavigator* End, int KeywordCount);
  // Called where no start key was found between Pos and Limit; true when it
  // opened a region (Limit then stands after what it took).
  virtual bool ScanStart(TLoomNavigator* Pos, TLoomNavigator* Limit, int KeyCount);
  // Called when the innermost open region is none of the start/stop keys;
  // true when it closed it.
  virtual bool ScanStop(TLoomNavigator* Pos, TLoomNavigator* Limit, int KeyCount);
  // The memo's notifications (1 change, 2 selection moved, 4 style change,
  // 8 and 16 context clicks, 32 and 64 around a message, 128 and 256
  // scrolls, 512 font or line metrics).
  void Notify(TLoomMemo* Memo, int32_t Code) override;
  // Called before one paragraph is parsed again after an edit inside it.
  virtual void BeforeReparse(TLoomNavigator* Start, TLoomNavigator* End);

 private:
  TList* memos_;
};

// A component a memo hands its collapsed paragraphs to; it has nothing of
// its own, descendants implement the memo's collapse-handler interface.
class TpmsCollapseHandler : public TComponent {
  KL_CLASS_EXTERN(TpmsCollapseHandler, TComponent)
 public:
  using TComponent::TComponent;
};
