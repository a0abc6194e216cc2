// The account panel's text editors take a paste whole or not at all: the
// editor's own paste cuts a text longer than its field holds to fit, and a
// cut password or address is a wrong one, saved without a word. So does a
// replacement of the selection that another program sends the editor's
// window: the platform's editor cut it to fit, and the record never heard
// of it until the next key stored the cut text.
#pragma once

#include <windows.h>

#include <algorithm>

#include "Clipbrd.h"
#include "Global.h"
#include "SysUtils.h"
#include "kxTextEdit.h"

template <class TEditor>
class TWholePaste : public TEditor {
 public:
  using TEditor::TEditor;
  // What the message calls the field.
  AnsiString FieldCaption;

  void PasteFromClipboard() override {
    if (this->IsUserAction() && this->EditingStyle() == esEdit && Clipboard()->HasFormat(CF_TEXT) &&
        !Fits(Clipboard()->AsText().size(), "The text on the clipboard", "pasted"))
      return;
    TEditor::PasteFromClipboard();
  }

 protected:
  bool InnerControlDefaultHandler(TMessage& Message) override {
    // The editor's own replacements come from its thread; another program's
    // through the message queue.
    if (Message.Msg != EM_REPLACESEL || !Message.LParam || !InSendMessage())
      return TEditor::InnerControlDefaultHandler(Message);
    const AnsiString text(reinterpret_cast<const char*>(Message.LParam));
    Message.Result = 0;
    // The sender waits no longer: a refusal's box is the user's.
    ReplyMessage(0);
    if (this->EditingStyle() != esEdit || !this->CanModify()) return true;
    if (!Fits(text.size(), "The text given to the field", "put in")) return true;
    // As a paste: through the editor, which tells the record.
    const bool saved = this->IsUserAction();
    this->SetUserAction(true);
    const TLiveToken alive(this);
    this->SetSelText(text);
    if (alive) this->SetUserAction(saved);
    return true;
  }

 private:
  // False, once the user is told, when Added characters in place of the
  // selection would make the field longer than it holds.
  bool Fits(size_t Added, const char* What, const char* Done) {
    const int limit = this->ActiveProperties()->MaxLength();
    if (limit <= 0) return true;
    const size_t kept =
        this->Text().size() - std::min<size_t>(this->Text().size(), this->SelLength());
    if (kept + Added <= static_cast<size_t>(limit)) return true;
    ShowInfo(AnsiString(What) + " does not fit into " + FieldCaption + ": with it the field " +
             "would hold " + IntToStr(static_cast<int>(kept + Added)) + " characters, and it " +
             "holds at most " + IntToStr(limit) + ". Nothing was " + Done + ".");
    return false;
  }
};
