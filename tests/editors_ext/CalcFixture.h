// A calculator that keeps its display text itself, as the editor holding a
// popup calculator does, and the key names of the engine tables.
#pragma once

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "ExtTestEnvironment.h"
#include "kxCalc.h"

namespace calc_fixture {

class TTestCalculator : public TkxCustomCalculator {
  KL_CLASS(TTestCalculator, TkxCustomCalculator)
 public:
  using TkxCustomCalculator::TkxCustomCalculator;
  void GetDisplayText(AnsiString& AText) override { AText = display; }
  void SetDisplayText(const AnsiString& AText) override { display = AText; }
  TkxCustomLookAndFeelPainterClass GetButtonPainter() override {
    return painter ? painter : TkxCustomCalculator::GetButtonPainter();
  }
  AnsiString display = "0";
  TkxCustomLookAndFeelPainterClass painter = nullptr;
};

// The button of a key name: digits, the operators, "." for the separator,
// "sqrt", "1/x", "+/-", the memory keys, "Back", "CE" and "C".
inline int ButtonOf(const std::string& AName) {
  static const char* const names[kxcbCount] = {
      "Back", "CE", "C", "MC",  "MR", "MS", "M+", "0", "1", "2",    "3", "4",   "5", "6",
      "7",    "8",  "9", "+/-", ".",  "/",  "*",  "-", "+", "sqrt", "%", "1/x", "="};
  for (int i = 0; i < kxcbCount; ++i)
    if (AName == names[i]) return i;
  ADD_FAILURE() << "no key " << AName;
  return kxcbNone;
}

// Presses the keys of a text such as "2 + 3 =" (a run of digits is one key per digit).
inline void Press(TkxCustomCalculator* ACalc, const std::string& AKeys) {
  std::istringstream in(AKeys);
  std::string token;
  while (in >> token) {
    bool number = token.find_first_not_of("0123456789.") == std::string::npos;
    if (number)
      for (char c : token) ACalc->ButtonClick(ButtonOf(std::string(1, c)));
    else
      ACalc->ButtonClick(ButtonOf(token));
  }
}

class CalcTest : public FormControlsTest {
 protected:
  TTestCalculator* NewCalc(bool AShown = false) {
    TTestCalculator* c = Create<TTestCalculator>(form);
    if (AShown) {
      c->SetParent(form);
      ShowOnTop(form);
      c->HandleNeeded();
    }
    return c;
  }
  int Beeps() const { return static_cast<int>(ui.RequestsOf(TScriptedUIService::ukBeep).size()); }
  static TPoint Centre(const TRect& R) {
    return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  static LPARAM Point(const TPoint& P) { return MAKELPARAM(P.X, P.Y); }
};

}  // namespace calc_fixture
