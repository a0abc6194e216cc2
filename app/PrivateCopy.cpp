#include "PrivateCopy.h"

#include "kxEdit.h"

namespace {

// Takes the WM_COPY of a text editor's inner edit window, whoever sends it:
// the editor's keys and cut, the window's own right-click menu. Freed with
// the inner edit, after its window.
class TPrivateCopyHook : public TComponent {
 public:
  explicit TPrivateCopyHook(TWinControl* Inner)
      : TComponent(Inner), inner_(Inner), previous_(Inner->WindowProc()) {
    Inner->SetWindowProc(TWndMethod(this, &TPrivateCopyHook::InnerWndProc));
  }
  ~TPrivateCopyHook() override {
    // The inner edit frees its components while it is still whole.
    if (inner_->WindowProc() == TWndMethod(this, &TPrivateCopyHook::InnerWndProc))
      inner_->SetWindowProc(previous_);
  }

  void InnerWndProc(TMessage& Message) {
    if (Message.Msg != WM_COPY || !inner_->HandleAllocated()) {
      previous_(Message);
      return;
    }
    Message.Result = 0;
    const AnsiString text = CopyableSelection(inner_->Handle());
    if (!text.empty()) CopyPrivateText(text);
  }

 private:
  TWinControl* inner_;
  TWndMethod previous_;
};

}  // namespace

AnsiString CopyableSelection(HWND Edit) {
  if (SendMessageA(Edit, EM_GETPASSWORDCHAR, 0, 0) != 0) return AnsiString();
  DWORD start = 0, end = 0;
  SendMessageA(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (end <= start) return AnsiString();
  AnsiString text(size_t(GetWindowTextLengthA(Edit)) + 1, '\0');
  text.resize(size_t(GetWindowTextA(Edit, text.data(), int(text.size()))));
  if (start >= text.size()) return AnsiString();
  return text.substr(start, end - start);
}

void KeepCopiesPrivate(TkxCustomEdit* Editor) {
  TWinControl* inner = Editor ? Editor->InnerControl() : nullptr;
  if (!inner || dynamic_cast<TPrivateCopyHook*>(inner->WindowProc().Data())) return;
  Create<TPrivateCopyHook>(inner);
}
