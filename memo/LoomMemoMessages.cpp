// The memo's window procedure with its hook lists, the messages it answers,
// formatting slices, streams, and the interface for generic edit commands.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "FormatPacer.h"
#include "LineLayout.h"
#include "LoomHighlighter.h"
#include "LoomMemo.h"
#include "LoomNavigator.h"
#include "ReplaceRange.h"

// ---------------------------------------------------------------------------
// Hooks and the window procedure

void TLoomMemo::NotifyHooks(TList* List, int32_t Code) {
  TLiveToken alive(this);
  bool hadNil = false;
  for (int i = 0; i < List->Count(); ++i) {
    auto* hook = static_cast<IpmNotify*>(List->Items(i));
    if (!hook) {
      hadNil = true;
      continue;
    }
    hook->Notify(this, Code);
    if (!alive) return;  // a hook destroyed the memo: its lists are gone
    if (i < List->Count() && !List->Items(i)) hadNil = true;
  }
  if (hadNil) List->Pack();
}

void TLoomMemo::WndProc(TMessage& Message) {
  const int depth = nestingDepth_++;
  void* const self = this;
  TLiveToken alive(this);
  // Done with the memo if it was destroyed meanwhile: the outermost message
  // takes it off the deferred-destroy list, nothing else of it is touched.
  // (While it is being freed it is listed but still there: the messages of
  // its window's destruction are handled as usual.)
  auto gone = [&] {
    if (alive) return false;
    if (TList* deferred = DeferredDestroyList(); deferred && depth == 0) deferred->Remove(self);
    return true;
  };
  try {
    currentMessage_ = Message;
    NotifyHooks(messageHooks_, lmnBeforeMessage);
    if (gone()) return;
    if (currentMessage_.Result == kHookHandled)
      Message.Result = currentMessage_.Result;
    else
      TCustomControl::WndProc(Message);
  } catch (...) {
    if (!gone()) --nestingDepth_;
    throw;
  }
  if (gone()) return;
  --nestingDepth_;
  currentMessage_ = Message;
  NotifyHooks(messageHooks_, lmnAfterMessage);
}

void TLoomMemo::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      return WMGetDlgCode(Message);
    case WM_UNDO:
      return WMUndo(Message);
    case WM_TIMER:
      if (Message.WParam == kFormatPacerTimer) return WMTimer(Message);
      break;
    case WM_LOOMFORMATSLICE:
      return WMFormatSlice(Message);
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}

void TLoomMemo::WMEraseBkgnd(TWMEraseBkgnd& Message) { Message.Result = 1; }

void TLoomMemo::WMSetFocus(TWMSetFocus& Message) {
  TCustomControl::WMSetFocus(Message);
  focused_ = true;
  if (HandleAllocated() && !displayOnly_) {
    CreateCaret(Handle(), nullptr, caretWidth_, std::max(1, metrics_.LineHeight));
    ShowCaret(Handle());
  }
  if (hideSelection_) InvalidateSelection();
}

void TLoomMemo::WMKillFocus(TWMKillFocus& Message) {
  focused_ = false;
  if (!displayOnly_) DestroyCaret();
  if (hideSelection_) InvalidateSelection();
  TCustomControl::WMKillFocus(Message);
}

void TLoomMemo::WMGetDlgCode(TMessage& Message) {
  DefaultHandler(Message);
  Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
  if (wantTabs_ && !displayOnly_) Message.Result |= DLGC_WANTTAB;
}

void TLoomMemo::WMUndo(TMessage& Message) {
  (void)Message;
  Undo();
}

void TLoomMemo::WMTimer(TMessage& Message) {
  (void)Message;
  if (pacer_) pacer_->Pulse();
}

void TLoomMemo::CMFontChanged(TMessage& Message) {
  TCustomControl::CMFontChanged(Message);
  FontChanged();
}

void TLoomMemo::CMCtl3DChanged(TMessage& Message) {
  TCustomControl::CMCtl3DChanged(Message);
  RecreateWnd();
}

// ---------------------------------------------------------------------------
// Formatting

void TLoomMemo::ReformatAll() {
  metrics_.WidestLine = 0;
  metrics_.WidestLineAt = -1;
  marginAnchor_ = -1;
  paragraphs_->MarkAllUnformatted();
  if (HasDisplay() && updateLock_ == 0 && !ComponentState().Contains(csLoading) && pacer_ &&
      paragraphs_->FormatTo >= paragraphs_->FormatFrom)
    pacer_->Start();
}

void TLoomMemo::ReApplyKeywords() {
  for (int i = 0; i < paragraphs_->Count(); ++i) {
    ParagraphRec* p = paragraphs_->Par(i);
    p->Flags &= ~(pfFormatted | pfParsed | pfKeywords);
    if (p->HasExtra()) {
      p->SetAttrCount(0);
      p->SetStartAttr(DefaultAttr(), false);
    }
  }
  TLoomNavigator::InvalidateNavigators(navigators_, -1, paragraphs_->Count());
  paragraphs_->ParsedTo = -1;
  ReformatAll();
  if (HandleAllocated()) Invalidate();
}

void TLoomMemo::WMFormatSlice(TMessage& Message) {
  (void)Message;
  if (updateLock_ > 0) return;
  TParagraphsList* L = paragraphs_;
  if (L->FormatFrom < L->Count() && L->FormatFrom <= L->FormatTo) {
    TCanvas* canvas = HasDisplay() ? MeasuringCanvas() : nullptr;
    const int first = L->FormatFrom;
    int running = L->Par(first)->FirstLine;
    int allDelta = 0, shownDelta = 0;
    const DWORD deadline = GetTickCount() + 25;
    // At least one paragraph per slice, then as many as the budget allows.
    do {
      ParagraphRec* p = L->Par(L->FormatFrom);
      p->FirstLine = running;
      int lines = p->LineCountOf();
      if (!(p->Flags & pfFormatted)) {
        int line = 0;
        const TLayoutResult r = LayoutParagraph(this, canvas, p, line, ClientWidth(), true);
        lines = r.LineCount;
        allDelta += r.LineDelta;
        if (!p->Hidden()) shownDelta += r.LineDelta;
      }
      ++L->FormatFrom;
      if (!p->Hidden()) running += lines;
    } while (L->FormatFrom <= L->FormatTo && L->FormatFrom < L->Count() &&
             static_cast<int>(GetTickCount() - deadline) < 0);
    if (allDelta != 0 || shownDelta != 0) {
      L->LineCount += allDelta;
      L->DisplayLineCount += shownDelta;
      if (shownDelta != 0 && L->FormatFrom < L->Count())
        L->ShiftFirstLine(L->FormatFrom, shownDelta);
      // Cached line indexes in the formatted paragraphs are out of date.
      TLoomNavigator::InvalidateNavigators(navigators_, L->Par(first)->StartPos - 1,
                                           L->FormatFrom - 1);
      if (HandleAllocated()) Invalidate();
    }
    if (L->FormatTo >= L->FormatFrom && L->FormatFrom < L->Count()) return;
  }
  if (pacer_) pacer_->Pause();
  L->FormatTo = -1;
  L->FormatFrom = L->Count();
  if (OnProgress) OnProgress(this);
}

// ---------------------------------------------------------------------------
// Text, streams and change

void TLoomMemo::ResetContent() {
  paragraphs_->ClearParagraphs();
  for (int i = 0; i < navigators_->Count(); ++i) {
    auto* nav = static_cast<TLoomNavigator*>(navigators_->Items(i));
    nav->Forget();
  }
  DropUpperCaseCache();
  ClearUndo();
}

void TLoomMemo::LoadFromStream(TStream* Stream) {
  modified_ = true;
  ++updateLock_;
  ResetContent();
  // The view is reset also when reading fails; the exception then goes on.
  try {
    const TLoomLineBreak kind =
        paragraphs_->LoadParagraphs(Stream, nullReplacement_, progressInterval_, nullptr, nullptr,
                                    options_.Contains(lmoDiscardTrailingSpaces));
    if (options_.Contains(lmoAutoLineBreak)) lineBreak_ = kind;
  } catch (...) {
    FinishLoad();
    throw;
  }
  FinishLoad();
  Change();
}

void TLoomMemo::FinishLoad() {
  TParagraphsList* L = paragraphs_;
  if (L->Count() == 0) {
    // Nothing was read: the memo holds one empty paragraph.
    ParagraphRec empty{};
    L->Add(&empty);
    L->TextLength = 0;
    L->LineCount = 1;
    L->DisplayLineCount = 1;
    L->MarkAllUnformatted();
  }
  metrics_.WidestLine = 0;
  metrics_.WidestLineAt = -1;
  marginAnchor_ = -1;
  selLength_ = 0;
  virtualSpaces_ = 0;
  caret_ = selStartNav_;
  keptCaretX_ = static_cast<int>(0x80000000u);
  for (int i = 0; i < navigators_->Count(); ++i) {
    auto* nav = static_cast<TLoomNavigator*>(navigators_->Items(i));
    nav->Forget();
    nav->SetPos(0);
  }
  if (OnParse) OnParse(this, 0, TextLength());
  --updateLock_;
  metrics_.VertOffset = 0;
  metrics_.HorzOffset = 0;
  if (OnProgress) OnProgress(this);
  if (updateLock_ == 0) {
    L->DirtyFromLine = L->LineCount;
    L->DirtyFromPar = L->Count();
    L->DirtyToPar = -1;
    L->DirtyLineShift = 0;
    if (HasDisplay()) {
      Invalidate();
      if (pacer_ && L->FormatTo >= L->FormatFrom) pacer_->Start();
    }
  }
}

void TLoomMemo::SaveToStream(TStream* Stream) {
  paragraphs_->SaveParagraphs(Stream, true, progressInterval_, nullptr, nullptr, lineBreak_,
                              options_.Contains(lmoDiscardTrailingSpaces));
}

void TLoomMemo::Change() {
  TLiveToken alive(this);
  NotifyHooks(eventHooks_, lmnChange);
  if (!alive) return;
  if (messageHooks_->Count() > 0) Perform(CM_TEXTCHANGED, 0, 0);
  if (!alive) return;
  if (OnChange) OnChange(this);
}

void TLoomMemo::EndUpdate() {
  if (updateLock_ > 0) --updateLock_;
  if (updateLock_ == 0 && paragraphs_->FormatChanged) {
    paragraphs_->FormatChanged = 0;
    Change();
  }
}

// ---------------------------------------------------------------------------
// IpmEditCommands

bool TLoomMemo::CanCut() { return !readOnly_ && !displayOnly_ && selLength_ != 0; }
bool TLoomMemo::CanCopy() { return !displayOnly_ && selLength_ != 0; }
bool TLoomMemo::CanPaste() { return !readOnly_ && !displayOnly_; }
bool TLoomMemo::CanSelectAll() { return !displayOnly_ && TextLength() > 0; }
bool TLoomMemo::CanDelete() { return !readOnly_ && !displayOnly_ && selLength_ != 0; }

namespace {

// The text of the range as plain text, paragraph breaks as CR LF.
AnsiString LoomRangeText(TLoomNavigator* From, int Count) {
  AnsiString out(static_cast<size_t>(Count) + 1, '\0');
  const int n = From->CopyText(out.data(), Count);
  out.resize(static_cast<size_t>(n));
  return out;
}

bool PutClipboardText(HWND Owner, const AnsiString& Text) {
  if (!OpenClipboard(Owner)) return false;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
  bool ok = false;
  if (mem) {
    std::memcpy(GlobalLock(mem), Text.c_str(), Text.size() + 1);
    GlobalUnlock(mem);
    ok = SetClipboardData(CF_TEXT, mem) != nullptr;
    if (!ok) GlobalFree(mem);
  }
  CloseClipboard();
  return ok;
}

bool GetClipboardText(HWND Owner, AnsiString& Text) {
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(Owner)) return false;
  bool ok = false;
  if (HANDLE mem = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
      // Never read beyond the block, even when it holds no terminator.
      const size_t cap = GlobalSize(mem);
      Text.assign(p, strnlen(p, cap));
      GlobalUnlock(mem);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

}  // namespace

void TLoomMemo::CopyToClipboard() {
  if (selLength_ == 0) return;
  PutClipboardText(WindowHandle(),
                   LoomRangeText(selStartNav_, selEndNav_->Pos() - selStartNav_->Pos()));
}

void TLoomMemo::CutToClipboard() {
  if (readOnly_ || selLength_ == 0) return;
  CopyToClipboard();
  SetSelTextBuf("");
}

void TLoomMemo::PasteFromClipboard() {
  if (readOnly_) return;
  AnsiString text;
  if (GetClipboardText(WindowHandle(), text)) SetSelTextBuf(text.c_str());
}
