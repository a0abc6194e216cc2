// Helpers for tests of controls and forms: the application exists for the
// whole test program, message boxes are answered by a scripted service, and
// exceptions that reach the application are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "PumpMessages.h"
#include "UIService.h"

// Records the exceptions that reached Application.HandleException.
class TExceptionRecorder : public TObject {
  KL_CLASS(TExceptionRecorder, TObject)
 public:
  void Record(TObject* Sender, Exception* E) {
    (void)Sender;
    messages.push_back(E->Message());
  }
  std::vector<AnsiString> messages;
};

// Per test: a fresh scripted user-interface service and exception record.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeForms();
    SetUIService(&ui);
    Application->OnException = TExceptionEvent(&errors, &TExceptionRecorder::Record);
    ResetKeyboard();
  }
  void TearDown() override {
    Application->OnException = TExceptionEvent();
    SetUIService(nullptr);
    // Nothing a test posted may reach the next one.
    Application->ProcessMessages();
    ResetKeyboard();
  }

  // Shows a form above every other window of the desktop: the test programs
  // share one desktop, and a test that finds controls by screen point (drags)
  // must not meet another program's window there.
  static void ShowOnTop(TCustomForm* Form) {
    Form->Show();
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  // Handles messages until the condition holds (see PumpMessagesUntil).
  static bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 30000) {
    return PumpMessagesUntil(condition, timeoutMs);
  }
  // Handles what is queued, and for ms milliseconds what comes, then what
  // came meanwhile. A pause only shows that something does NOT happen: what
  // must happen is waited for with PumpUntil.
  static void Pump(DWORD ms = 0) {
    DWORD start = GetTickCount();
    do {
      Application->ProcessMessages();
      if (ms) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
    if (ms) Application->ProcessMessages();
  }

  // Key state of the thread (Shift, Ctrl, Alt), as posted keys do not set it.
  static void SetKeyDown(int vk, bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[vk] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  static void ResetKeyboard() {
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL})
      SetKeyDown(vk, false);
  }
  // Posts a key press to the focused window as the keyboard would; the
  // application's loop translates it into characters.
  static void PostKey(WORD vk, bool alt = false) {
    UINT scan = MapVirtualKeyA(vk, 0);
    LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (alt ? 0x20000000 : 0);
    LPARAM up = down | 0xC0000000;
    HWND focus = GetFocus();
    PostMessageA(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
    PostMessageA(focus, alt ? WM_SYSKEYUP : WM_KEYUP, vk, up);
  }

  TScriptedUIService ui;
  TExceptionRecorder errors;
};

// Frees the object at the end of the scope unless it is gone already.
template <class T>
class Owned {
 public:
  explicit Owned(T* obj) : obj_(obj), alive_(obj) {}
  ~Owned() {
    if (alive_) obj_->Free();
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return obj_; }
  T* get() const { return obj_; }
  bool Alive() const { return alive_.Alive(); }

 private:
  T* obj_;
  TLiveToken alive_;
};

// A control that records every message its WndProc sees. It keeps the class
// (and window class) of its base.
template <class Base>
class TRecording : public Base {
 public:
  using Base::Base;
  void WndProc(TMessage& Message) override {
    log.push_back(Message);
    Base::WndProc(Message);
  }
  int Count(UINT Msg) const {
    int n = 0;
    for (const TMessage& m : log) n += m.Msg == Msg;
    return n;
  }
  const TMessage* Last(UINT Msg) const {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->Msg == Msg) return &*it;
    return nullptr;
  }
  std::vector<TMessage> log;
};

// A test with a form of 400 by 300 pixels for the controls under test.
class FormControlsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    form->Free();
    FormsTest::TearDown();
  }
  // A control owned by the form, with the form (or Parent) as its parent.
  template <class T>
  T* Make(TWinControl* Parent = nullptr) {
    T* c = Create<T>(form);
    c->SetParent(Parent ? Parent : form);
    return c;
  }
  TForm* form = nullptr;
};
