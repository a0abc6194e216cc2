// The controls that hold account data copy it only through CopyPrivateText,
// whatever way the copy comes: their keys (Ctrl+C, Ctrl+Insert, Ctrl+X,
// Shift+Delete), their own right-click menus and the WM_COPY and WM_CUT
// those send, the Edit menu and the Notes page's popup. A control copying
// for itself would put the text on the clipboard unmarked and leave it
// there.
#pragma once

#include <windows.h>

#include "Clipbrd.h"
#include "DBLoomMemo.h"
#include "Global.h"
#include "LoomMemo.h"

class TkxCustomEdit;

// A memo of account notes. Every copy of a memo (a cut copies too) comes
// through CopyToClipboard. A column block goes as its text. A clipboard that
// cannot be opened raises, as the memo's own copy does, so that a cut keeps
// its text.
template <class TMemo>
class TPrivateCopyMemo : public TMemo {
 public:
  using TMemo::TMemo;
  void CopyToClipboard() override {
    if (this->SelLength() != 0 && !CopyPrivateText(this->ClipboardText()))
      throw EClipboardException(SCannotOpenClipboard);
  }
};

// The notes of the main window's account panel and Notes page; the notes
// editor's memo.
using TNotesMemo = TPrivateCopyMemo<TDBLoomMemo>;
using TNotesEditorMemo = TPrivateCopyMemo<TLoomMemo>;

// The editor's copies go through CopyPrivateText: every copy of a text
// editor, and the copy of its cut, reaches its inner edit window as WM_COPY.
// An editor showing password characters copies nothing. Once per editor:
// later calls change nothing.
void KeepCopiesPrivate(TkxCustomEdit* Editor);

// The selected text of a platform edit window; empty when there is none or
// the window shows password characters (a password is never copied).
AnsiString CopyableSelection(HWND Edit);
