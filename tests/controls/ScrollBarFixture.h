// Shared pieces of the scroll bar and custom control tests: the units they
// need, a shown form to put controls on, and mouse input sent to a window.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "../framework/FormsFixture.h"
#include "ClassRegistry.h"
#include "Forms.h"
#include "Pictures.h"
#include "StartupTable.h"
#include "kxControls.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxScrollBar.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

class ControlsFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    units_.Initialize();
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 420);
    ShowOnTop(form);
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    ReleaseCapture();
    units_.Finalize();
    FormsTest::TearDown();
  }

  static LRESULT SendMouse(TWinControl* C, UINT Msg, int X, int Y, WPARAM Keys = 0) {
    return SendMessageA(C->Handle(), Msg, Keys, MAKELPARAM(X, Y));
  }
  // Puts the cursor over a client point of the control.
  static void CursorAt(TWinControl* C, int X, int Y) {
    const TPoint p = C->ClientToScreen(TPoint(X, Y));
    SetCursorPos(p.X, p.Y);
  }

  TForm* form = nullptr;

 private:
  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, kxUxThemeUnit, kxThemeManagerUnit,
                        kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit}};
};
