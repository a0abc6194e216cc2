#include "DemoForms.h"

namespace {

// Asks the form to point at its button once it is on the screen.
constexpr UINT WM_POINTATBUTTON = WM_APP + 3;

}  // namespace

TBalloonHintsForm::TBalloonHintsForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(100, 100, 520, 320);
  settings_ = Create<TBalloonHint>(this);
  // The application's hints become balloons, shown soon and kept up.
  settings_->SetHintPauseTime(100);
  settings_->SetHintActive(true);
  Application->SetHintHidePause(600000);
  button_ = Create<TButton>(this);
  button_->SetParent(this);
  button_->SetBounds(60, 220, 120, 30);
  button_->SetCaption("Save");
  button_->SetHint(
      "Saves every change to the database now, instead of when the database is closed.");
  button_->SetShowHint(true);
  TLabel* note = Create<TLabel>(this);
  note->SetParent(this);
  note->SetLeft(220);
  note->SetTop(228);
  note->SetCaption("Rest the pointer on the button for its hint.");
}

void TBalloonHintsForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_POINTATBUTTON) {
    // The pointer comes to rest on the button as a user's would: the
    // application shows the button's hint in the balloon window, placed by
    // the balloon component.
    const TPoint at = button_->ClientToScreen(TPoint(button_->Width() / 2, button_->Height() / 2));
    SetCursorPos(at.X, at.Y);
    return;
  }
  inherited::WndProc(Message);
  if (Message.Msg == WM_SHOWWINDOW && Message.WParam)
    PostMessageA(Handle(), WM_POINTATBUTTON, 0, 0);
}
