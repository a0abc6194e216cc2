// The account panel's text editors take a paste whole or not at all: the
// editor's own paste cuts a text longer than its field holds to fit, and a
// cut password or address is a wrong one, saved without a word.
#pragma once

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
    const int limit = this->ActiveProperties()->MaxLength();
    if (limit > 0 && this->IsUserAction() && this->EditingStyle() == esEdit &&
        Clipboard()->HasFormat(CF_TEXT)) {
      const size_t pasted = Clipboard()->AsText().size();
      const size_t kept =
          this->Text().size() - std::min<size_t>(this->Text().size(), this->SelLength());
      if (kept + pasted > static_cast<size_t>(limit)) {
        ShowInfo("The text on the clipboard does not fit into " + FieldCaption + ": with it the " +
                 "field would hold " + IntToStr(static_cast<int>(kept + pasted)) +
                 " characters, and it holds at most " + IntToStr(limit) + ". Nothing was pasted.");
        return;
      }
    }
    TEditor::PasteFromClipboard();
  }
};
