// Shared pieces of the second page control's tests: a shown form with the
// control on it, the units the control needs, and pages made by caption.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "ClassRegistry.h"
#include "Pictures.h"
#include "StartupTable.h"
#include "StdCtrls.h"
#include "ktPageControl.h"
#include "ktPageControlButtons.h"

class PageControlTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    units_.Initialize();
    form = Create<TForm>(nullptr);
    form->SetBounds(50, 50, 520, 420);
    pc = Create<TktCustomPageControl>(form);
    pc->SetParent(form);
    pc->SetBounds(10, 10, 300, 200);
    ShowOnTop(form);
  }
  void TearDown() override {
    CancelDrag();
    form->Free();
    units_.Finalize();
    FormsTest::TearDown();
  }

  TktTabSheet* AddPage(const AnsiString& Caption) {
    TktTabSheet* sheet = Create<TktTabSheet>(form);
    sheet->SetCaption(Caption);
    sheet->SetPageControl(pc);
    return sheet;
  }
  void AddPages(std::initializer_list<const char*> Captions) {
    for (const char* c : Captions) AddPage(c);
  }
  // The captions of the pages, in page order.
  std::string Order() const {
    std::string s;
    for (int i = 0; i < pc->PageCount(); ++i) s += pc->Pages(i)->Caption();
    return s;
  }
  std::string ActiveCaption() const { return pc->ActivePage() ? pc->ActivePage()->Caption() : "-"; }
  TktPageControlButtons* B() const { return pc->Buttons(); }

  // Mouse messages in client coordinates.
  void Click(const TPoint& P, bool Double = false) {
    LPARAM at = MAKELPARAM(P.X, P.Y);
    pc->Perform(Double ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
    pc->Perform(WM_LBUTTONUP, 0, at);
  }
  static TPoint Center(const TRect& R) {
    return TPoint(R.Left + R.Width() / 2, R.Top + R.Height() / 2);
  }

  TForm* form = nullptr;
  TktCustomPageControl* pc = nullptr;

 private:
  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, ktPageControlUnit}};
};
