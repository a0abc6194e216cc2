// A hidden-form fixture for the text editors: a container that lets its
// editor modify and accepts every character, and an editor of the class the
// test names, shown in place and focused.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "../framework/FormsFixture.h"
#include "TreeListEnvironment.h"
#include "ktInplaceTextEdit.h"

namespace inplace_edit_fixture {

class TEditHost : public kt::TCustomktContainer {
  KL_CLASS(TEditHost, kt::TCustomktContainer)
 public:
  explicit TEditHost(TComponent* AOwner) : kt::TCustomktContainer(AOwner) {}
  bool CanEditModify() override { return true; }
  bool IsEditValidChar(char) override { return true; }
  void KeyDown(WORD& Key, TShiftState Shift) override {
    keys.push_back(Key);
    kt::TCustomktContainer::KeyDown(Key, Shift);
  }
  std::vector<WORD> keys;
};

// A popup menu that records where it was asked to show instead of showing.
class TRecordingPopup : public TPopupMenu {
  KL_CLASS(TRecordingPopup, TPopupMenu)
 public:
  explicit TRecordingPopup(TComponent* AOwner) : TPopupMenu(AOwner) {}
  void Popup(int X, int Y) override { shown.push_back(TPoint(X, Y)); }
  std::vector<TPoint> shown;
};

using TEditFactory = kt::TktInplaceTextEdit* (*)(TComponent* Owner);

class InplaceEditTest : public FormsTest {
 protected:
  void MakeForm(TEditFactory make) {
    form = Create<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    host = Create<TEditHost>(form);
    host->SetParent(form);
    host->SetBounds(10, 10, 260, 150);
    host->SetTabStop(true);
    edit = make(host);
    edit->SetParent(host);
    edit->SetBounds(20, 20, 150, 24);
  }
  void TearDown() override {
    kt::AsyncKeyStateFunction() = nullptr;
    FreeObj(form);
    FormsTest::TearDown();
  }
  // Shows the editor focused in place, as the tree list opens it.
  void OpenEditor(const AnsiString& text) {
    ShowOnTop(form);
    host->SetFocus();
    edit->ShowEdit();
    edit->SetText(text);
    edit->SetModified(false);
    ::SetFocus(edit->Handle());
    Pump();
  }
  void Key(WORD vk) {
    SendMessageA(edit->Handle(), WM_KEYDOWN, vk, 1);
    SendMessageA(edit->Handle(), WM_KEYUP, vk, 0xC0000001);
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p)
      SendMessageA(edit->Handle(), WM_CHAR, static_cast<unsigned char>(*p), 1);
  }
  std::pair<int, int> Selection() {
    CHARRANGE r{};
    SendMessageA(edit->Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return {r.cpMin, r.cpMax};
  }
  void Select(int start, int end) {
    CHARRANGE r{start, end};
    SendMessageA(edit->Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  }
  int Beeps() { return static_cast<int>(ui.RequestsOf(TScriptedUIService::ukBeep).size()); }

  TForm* form = nullptr;
  TEditHost* host = nullptr;
  kt::TktInplaceTextEdit* edit = nullptr;
};

}  // namespace inplace_edit_fixture
