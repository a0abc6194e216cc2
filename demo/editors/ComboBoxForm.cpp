#include "DemoForms.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "kxComboBox.h"
#include "kxPopupEdit.h"

TComboBoxForm::TComboBoxForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("ComboBoxForm");
  SetBounds(20, 20, 440, 330);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
  auto* label = Create<TLabel>(this);
  label->SetParent(this);
  label->SetBounds(16, 23, 100, 16);
  label->SetCaption("Entry");
  popupEdit_ = Create<TkxPopupEdit>(this);
  popupEdit_->SetParent(this);
  popupEdit_->SetBounds(100, 20, 220, 21);
  popupEdit_->SetText("Bank account");

  // The panel the popup editor shows: it lives on the form, hidden, until
  // the popup takes it.
  auto* panel = Create<TPanel>(this);
  panel->SetParent(this);
  panel->SetBounds(100, 200, 260, 110);
  panel->SetCaption("");
  panel->SetVisible(false);
  auto* folderLabel = Create<TLabel>(panel);
  folderLabel->SetParent(panel);
  folderLabel->SetBounds(10, 14, 60, 16);
  folderLabel->SetCaption("Folder");
  combo_ = Create<TkxComboBox>(panel);
  combo_->SetParent(panel);
  combo_->SetBounds(70, 10, 170, 21);
  TkxComboBoxProperties* props = combo_->Properties();
  props->SetDropDownListStyle(lsFixedList);
  props->SetDropDownRows(6);
  for (const char* folder :
       {"Personal", "Finance", "Home", "Work", "Shopping", "Travel", "Games", "Archive"})
    props->Items()->Add(folder);
  combo_->SetItemIndex(1);
  auto* noteLabel = Create<TLabel>(panel);
  noteLabel->SetParent(panel);
  noteLabel->SetBounds(10, 48, 60, 16);
  noteLabel->SetCaption("Note");
  auto* note = Create<TEdit>(panel);
  note->SetParent(panel);
  note->SetBounds(70, 44, 170, 21);
  note->SetText("Monthly statement");
  popupEdit_->Properties()->SetPopupControl(panel);

  // Both popups open once the form shows: the editor's first, then the
  // combo box's inside it.
  opener_ = Create<TTimer>(this);
  opener_->SetInterval(300);
  opener_->OnTimer = TNotifyEvent(this, &TComboBoxForm::OpenPopups);
}

void TComboBoxForm::OpenPopups(TObject*) {
  switch (step_++) {
    case 0:
      if (popupEdit_->CanFocus()) popupEdit_->SetFocus();
      popupEdit_->SetDroppedDown(true);
      break;
    case 1:
      if (combo_->CanFocus()) combo_->SetFocus();
      combo_->SetDroppedDown(true);
      break;
    default: {
      opener_->SetEnabled(false);
      // The combo box's popup stacks below the topmost popup that holds the
      // combo box: raise it over that one.
      if (combo_->PopupWindow()->HandleAllocated())
        SetWindowPos(combo_->PopupWindow()->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      // One row highlighted, as under the pointer.
      if (auto* list = combo_->GetLookupDataObject()->ComboList()) list->SetItemIndex(3);
      break;
    }
  }
}
