// A shown form with test editors and a plain edit to move the focus to; the
// application's exceptions and beeps are recorded (FormsTest).
#pragma once

#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "EditTestClasses.h"
#include "EditTestEnvironment.h"

namespace edit_form_fixture {

using namespace edit_test_classes;

// Records the editor events a test asks for, in order.
class TEventLog : public TObject {
  KL_CLASS(TEventLog, TObject)
 public:
  void Change(TObject*) { events.push_back("change"); }
  void EditValueChanged(TObject*) { events.push_back("editvalue"); }
  void Exit(TObject*) { events.push_back("exit"); }
  void Editing(TObject*, bool& CanEdit) {
    events.push_back("editing");
    CanEdit = allowEditing;
  }
  void KeyDownEvent(TObject*, WORD& Key, TShiftState) { keyDown.push_back(Key); }
  void AfterKeyDown(TObject*, WORD& Key, TShiftState) { afterKeyDown.push_back(Key); }
  void KeyPressEvent(TObject*, char& Key) { keyPress.push_back(Key); }
  void Validate(TObject*, Variant& DisplayValue, AnsiString& ErrorText, bool& Error) {
    events.push_back("validate");
    if (EditVariantText(DisplayValue) != invalidText) return;
    Error = true;
    if (clearErrorText) ErrorText.clear();
    if (!correction.empty()) DisplayValue = correction;
  }
  void Post(TObject*) {
    events.push_back("post");
    if (failPost) throw Exception("post failed");
  }
  int Count(const std::string& AEvent) const {
    int n = 0;
    for (const std::string& e : events) n += e == AEvent;
    return n;
  }

  std::vector<std::string> events;
  std::vector<WORD> keyDown, afterKeyDown;
  std::vector<char> keyPress;
  bool allowEditing = true;
  AnsiString invalidText = "bad";
  bool clearErrorText = false;
  AnsiString correction;
  bool failPost = false;
};

class EditFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    SetCursorPos(0, 0);
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 400, 300);
    other = Create<TEdit>(form);
    other->SetParent(form);
    other->SetBounds(10, 200, 100, 24);
    ShowOnTop(form);
    SetForegroundWindow(form->Handle());
    Pump();
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    FormsTest::TearDown();
  }
  TTestEdit* NewEdit(bool AInplace = false) {
    TTestEdit* e = AInplace ? static_cast<TTestEdit*>(TTestEdit::StaticClass().CreateInplace(form))
                            : Create<TTestEdit>(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 150, 24);
    e->HandleNeeded();
    return e;
  }
  // Gives the editor the focus. Messages left by the previous step (a freed
  // focused control, a focus move) are handled first; the focus is asked for
  // again until the editor holds it.
  void Enter(TWinControl* AControl) {
    Pump();
    ASSERT_TRUE(PumpUntil(
        [AControl] {
          if (!AControl->Focused()) AControl->SetFocus();
          return AControl->Focused();
        },
        30000));
  }
  // Enters the editor the way the user does, then types a text into it.
  void EnterAndType(TTestEdit* AEdit, const AnsiString& AText) {
    Enter(AEdit);
    AEdit->Type(AText);
  }
  void Connect(TTestEdit* AEdit) {
    AEdit->Props()->OnChange = TNotifyEvent(&log, &TEventLog::Change);
    AEdit->Props()->OnEditValueChanged = TNotifyEvent(&log, &TEventLog::EditValueChanged);
  }
  static LPARAM KeyData(WORD vk, bool alt) {
    return 1 | (static_cast<LPARAM>(MapVirtualKeyA(vk, 0)) << 16) | (alt ? 0x20000000 : 0);
  }
  // A key down as the window receives it; Shift and Ctrl from the key state.
  static void SendKey(TWinControl* AControl, WORD vk, bool shift = false, bool ctrl = false,
                      bool alt = false) {
    SetKeyDown(VK_SHIFT, shift);
    SetKeyDown(VK_CONTROL, ctrl);
    SendMessageA(AControl->Handle(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, KeyData(vk, alt));
    SetKeyDown(VK_SHIFT, false);
    SetKeyDown(VK_CONTROL, false);
  }
  int Beeps() const { return static_cast<int>(ui.RequestsOf(TScriptedUIService::ukBeep).size()); }

  TForm* form = nullptr;
  TEdit* other = nullptr;
  TEventLog log;
};

}  // namespace edit_form_fixture
