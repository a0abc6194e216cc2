// The fixture of the popup editor tables and its form: a panel for a
// popup's content, the popup editor (made by the case) and an edit that can
// take the focus, shown on top with the editor's window made. The popup's own
// message loop is off: a focus-taking popup's loop would hold the test.
#pragma once

#include <windows.h>

#include "../framework/FormsFixture.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "kxPopupEdit.h"

struct TPopupEditForm {
  TForm* form;
  TPanel* panel;
  TkxCustomPopupEdit* editor;
  TEdit* other;
};

class PopupEditFormTest : public FormsTest {
 protected:
  template <class TMake>
  static TPopupEditForm MakePopupEditForm(TMake AMakeEditor) {
    TForm* form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 420, 320);
    auto* panel = Create<TPanel>(form);
    panel->SetParent(form);
    panel->SetBounds(200, 10, 140, 90);
    TkxCustomPopupEdit* e = AMakeEditor(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 150, 24);
    auto* other = Create<TEdit>(form);
    other->SetParent(form);
    other->SetBounds(10, 250, 100, 24);
    ShowOnTop(form);
    SetForegroundWindow(form->Handle());
    e->HandleNeeded();
    e->PopupWindow()->SetModalLoop(false);
    return {form, panel, e, other};
  }
};
