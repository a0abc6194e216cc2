/*
 * Supplies do-nothing defaults for the highlighter hooks, so that a descendant overrides just
 * those it needs, and lets go of its memos on destruction.
 */
#include "LoomHighlighter.h"

#include "LoomMemo.h"

TLoomHighlighter::TLoomHighlighter(TComponent* AOwner)
    : TComponent(AOwner), memos_(Create<TList>()) {}

TLoomHighlighter::~TLoomHighlighter() {
  while (memos_->Count() > 0) {
    auto* memo = static_cast<TLoomMemo*>(memos_->Last());
    // Deleting the entry before SetHighlighter runs guarantees that the list shrinks on each pass.
    memos_->Delete(memos_->Count() - 1);
    memo->SetHighlighter(nullptr);
  }
  memos_->Free();
}

void TLoomHighlighter::ScanRange(TLoomNavigator*, TLoomNavigator*, int) {}
bool TLoomHighlighter::ScanStart(TLoomNavigator*, TLoomNavigator*, int) { return false; }
bool TLoomHighlighter::ScanStop(TLoomNavigator*, TLoomNavigator*, int) { return false; }
void TLoomHighlighter::Notify(TLoomMemo*, int32_t) {}
void TLoomHighlighter::BeforeReparse(TLoomNavigator*, TLoomNavigator*) {}

KL_CLASS_IMPL(TLoomHighlighter)
KL_CLASS_IMPL(TpmsCollapseHandler)
