/*
 * Keeps an item in step with its action while leaving alone what was set on the item by hand. Each
 * linked test first asks the base link, then compares the item's value with the action's, and each
 * setter runs its own test before it writes. The comparison gives the right answer only while the
 * action still holds its old value, so a setter has to be called before the action stores the new
 * one.
 */
#include "BarItemActionLink.h"

void TBarCustomItemActionLink::AssignClient(TObject* AClient) {
  // Has to run before the tests and setters below, which read client_ directly once the base test
  // has passed.
  client_ = As<TBarCustomItem>(AClient);
}

bool TBarCustomItemActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && client_->Caption() == CustomAction()->Caption();
}

bool TBarCustomItemActionLink::IsCheckedLinked() {
  return TActionLink::IsCheckedLinked() && client_->Checked() == CustomAction()->Checked();
}

bool TBarCustomItemActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && client_->Enabled() == CustomAction()->Enabled();
}

bool TBarCustomItemActionLink::IsHelpContextLinked() {
  return TActionLink::IsHelpContextLinked() &&
         client_->HelpContext() == CustomAction()->HelpContext();
}

bool TBarCustomItemActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && client_->Hint() == CustomAction()->Hint();
}

bool TBarCustomItemActionLink::IsImageIndexLinked() {
  return TActionLink::IsImageIndexLinked() && client_->ImageIndex() == CustomAction()->ImageIndex();
}

bool TBarCustomItemActionLink::IsShortCutLinked() {
  return TActionLink::IsShortCutLinked() && client_->ShortCut() == CustomAction()->ShortCut();
}

bool TBarCustomItemActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && client_->Visible() == CustomAction()->Visible();
}

bool TBarCustomItemActionLink::IsOnExecuteLinked() {
  // Action() is tested before its OnExecute is read; without an action the handler counts as
  // unlinked.
  return TActionLink::IsOnExecuteLinked() && Action() && client_->OnClick == Action()->OnExecute();
}

void TBarCustomItemActionLink::SetCaption(const AnsiString& Value) {
  // With both captions "Open", a change to "Load" reaches the item; an item reading "Mine" keeps
  // its text.
  if (IsCaptionLinked()) client_->SetCaption(Value);
}

void TBarCustomItemActionLink::SetChecked(bool Value) {
  if (IsCheckedLinked()) client_->SetChecked(Value);
}

void TBarCustomItemActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) client_->SetEnabled(Value);
}

void TBarCustomItemActionLink::SetHelpContext(int Value) {
  // Written straight to the field, so SetHelpContext and whatever it does besides storing are
  // bypassed.
  if (IsHelpContextLinked()) client_->helpContext_ = Value;
}

void TBarCustomItemActionLink::SetHint(const AnsiString& Value) {
  if (IsHintLinked()) client_->hint_ = Value;
}

void TBarCustomItemActionLink::SetImageIndex(int Value) {
  if (IsImageIndexLinked()) client_->SetImageIndex(Value);
}

void TBarCustomItemActionLink::SetShortCut(TShortCut Value) {
  if (IsShortCutLinked()) client_->shortCut_ = Value;
}

void TBarCustomItemActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) client_->SetVisible(Value);
}

void TBarCustomItemActionLink::SetOnExecute(const TNotifyEvent& Value) {
  if (IsOnExecuteLinked()) client_->OnClick = Value;
}

KL_CLASS_IMPL(TBarCustomItemActionLink)
