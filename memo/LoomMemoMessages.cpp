// The memo's window procedure with its hook lists, the messages it answers,
// and the interface for generic edit commands.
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
    case WM_COPY:
      return WMCopy(Message);
    case WM_CUT:
      return WMCut(Message);
    case WM_PASTE:
      return WMPaste(Message);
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

// The form's focus change runs DoEnter before this; a window that gets the
// focus back without one (another program was active) needs its caret anew.
void TLoomMemo::WMSetFocus(TWMSetFocus& Message) {
  TLiveToken alive(this);
  TCustomControl::WMSetFocus(Message);
  if (alive && !focused_) EnterFocus();
}

void TLoomMemo::WMKillFocus(TWMKillFocus& Message) {
  if (focused_) LeaveFocus();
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
// IpmEditCommands

bool TLoomMemo::CanCut() { return !readOnly_ && !displayOnly_ && selLength_ != 0; }
bool TLoomMemo::CanCopy() { return !displayOnly_ && selLength_ != 0; }
bool TLoomMemo::CanPaste() { return !readOnly_ && !displayOnly_; }
bool TLoomMemo::CanSelectAll() { return !displayOnly_ && TextLength() > 0; }
bool TLoomMemo::CanDelete() { return !readOnly_ && !displayOnly_ && selLength_ != 0; }
