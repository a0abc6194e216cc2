// Time and currency editors on a shown form, with an edit to move the focus
// to, keys and characters sent as the inner edit receives them, and the
// editor units these two kinds need started once for the test program.
#pragma once

#include <windows.h>

#include <memory>

#include "../framework/FormsFixture.h"
#include "ExtTestEnvironment.h"
#include "FormatSettings.h"
#include "StdCtrls.h"
#include "kxCurrencyEdit.h"
#include "kxMaskEdit.h"
#include "kxSpinEdit.h"
#include "kxTextEditProperties.h"
#include "kxTimeEdit.h"

namespace time_currency_fixture {

// Starts the units after the program's environment and stops them before it:
// an environment added while the tests run is torn down first.
class TimeCurrencyUnits : public ::testing::Environment {
 public:
  static void Ensure() {
    static bool started = false;
    if (started) return;
    started = true;
    auto* env = new TimeCurrencyUnits;
    env->units_.Initialize();
    ::testing::AddGlobalTestEnvironment(env);
  }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{kxTextEditPropertiesUnit, kxMaskEditUnit, kxSpinEditUnit, kxTimeEditUnit,
                        kxCurrencyEditUnit}};
};

class TimeCurrencyTest : public FormsTest {
 protected:
  void SetUp() override {
    TimeCurrencyUnits::Ensure();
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

  template <class E>
  E* NewEdit(int ATop = 10) {
    E* e = Create<E>(form);
    e->SetParent(form);
    e->SetBounds(10, ATop, 180, 24);
    e->HandleNeeded();
    return e;
  }
  void Enter(TWinControl* AControl) {
    Pump();
    ASSERT_TRUE(PumpUntil(
        [AControl] {
          if (!AControl->Focused()) AControl->SetFocus();
          return AControl->Focused();
        },
        30000));
  }
  void Leave() { Enter(other); }

  static TWinControl* Inner(TkxCustomEdit* AEdit) { return AEdit->InnerControl(); }
  static AnsiString Text(TkxCustomEdit* AEdit) {
    char buffer[256] = {};
    GetWindowTextA(Inner(AEdit)->Handle(), buffer, sizeof(buffer));
    return buffer;
  }
  static void Select(TkxCustomEdit* AEdit, int AStart, int ALength = 0) {
    SendMessageA(Inner(AEdit)->Handle(), EM_SETSEL, AStart, AStart + ALength);
  }
  static std::pair<int, int> Sel(TkxCustomEdit* AEdit) {
    DWORD start = 0, end = 0;
    SendMessageA(Inner(AEdit)->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end - start)};
  }
  static LPARAM KeyData(WORD vk) { return 1 | (static_cast<LPARAM>(MapVirtualKeyA(vk, 0)) << 16); }
  static void Key(TkxCustomEdit* AEdit, WORD vk) {
    SendMessageA(Inner(AEdit)->Handle(), WM_KEYDOWN, vk, KeyData(vk));
    SendMessageA(Inner(AEdit)->Handle(), WM_KEYUP, vk, KeyData(vk) | 0xC0000000);
  }
  // Each character's key down, then the character, as the keyboard sends them.
  static void Type(TkxCustomEdit* AEdit, const AnsiString& AText) {
    for (char c : AText) {
      const WORD vk = VkKeyScanA(c) & 0xFF;
      SendMessageA(Inner(AEdit)->Handle(), WM_KEYDOWN, vk, KeyData(vk));
      SendMessageA(Inner(AEdit)->Handle(), WM_CHAR, static_cast<unsigned char>(c), 1);
    }
  }
  static void CtrlV(TkxCustomEdit* AEdit) {
    SetKeyDown(VK_CONTROL, true);
    SendMessageA(Inner(AEdit)->Handle(), WM_KEYDOWN, 'V', KeyData('V'));
    SendMessageA(Inner(AEdit)->Handle(), WM_CHAR, 'V' - 'A' + 1, 1);
    SetKeyDown(VK_CONTROL, false);
  }
  int Beeps() const { return static_cast<int>(ui.RequestsOf(TScriptedUIService::ukBeep).size()); }

  TForm* form = nullptr;
  TEdit* other = nullptr;
};

// The framework's format settings changed for one test, the format
// controller and the time editor's masks told, and both restored afterwards.
class ScopedLocale {
 public:
  explicit ScopedLocale(const TFormatSettings& ASettings)
      : scope_(std::make_unique<TScopedFormatSettings>(ASettings)) {
    Notify();
  }
  ~ScopedLocale() {
    scope_.reset();
    Notify();
  }

  // What the controller's settings-change message does for the listeners.
  static void Notify() {
    GetFormatController()->UpdateFormats();
    if (TkxTimeEditFormatListener* l = GetTimeEditFormatListener()) l->FormatChanged();
  }

 private:
  std::unique_ptr<TScopedFormatSettings> scope_;
};

inline TFormatSettings SettingsWith(const AnsiString& APm, const AnsiString& AAm = "AM",
                                    char ADecimal = '.', char AThousand = ',') {
  TFormatSettings s = FormatSettings();
  s.TimePMString = APm;
  s.TimeAMString = AAm;
  s.TimeSeparator = ':';
  s.DecimalSeparator = ADecimal;
  s.ThousandSeparator = AThousand;
  return s;
}

}  // namespace time_currency_fixture
