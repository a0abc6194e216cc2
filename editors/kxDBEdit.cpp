/*
 * Puts the editors that are bound to a dataset field into service: window messages, start value
 * and published properties. A message first goes to a shared helper that hands out the binding's
 * data link, and the inherited window procedure sees it if the helper declines. The check box and
 * the spin editor also ask their binding, once constructed, to replace the start value while no
 * field is bound.
 */
#include "kxDBEdit.h"

// The message counts as handled even when the editor's binding is no dataset binding: the cast
// then gives null, the result is 0, and the caller does not pass the message on.
bool AnswerDataLinkMessage(TkxCustomEdit* AEdit, TMessage& Message) {
  if (Message.Msg != CM_GETDATALINK) return false;
  auto* binding = dynamic_cast<TkxDBEditDataBinding*>(AEdit->DataBinding());
  Message.Result = binding ? reinterpret_cast<LRESULT>(binding->DataLink()) : 0;
  return true;
}

// ---------------------------------------------------------------------------
// TkxDBTextEdit

void TkxDBTextEdit::WndProc(TMessage& Message) {
  if (!AnswerDataLinkMessage(this, Message)) TkxCustomTextEdit::WndProc(Message);
}

const TPropTable& TkxDBTextEdit::PublishedProperties() {
  using E = TkxDBTextEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::BeepOnEnter, &E::SetBeepOnEnter>("BeepOnEnter"),
      Published<&E::DataBinding, &E::SetDataBinding>("DataBinding"),
      Published<&E::Properties, &E::SetProperties>("Properties"),
  };
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxDBCheckBox

void TkxDBCheckBox::AfterConstruction() {
  // The inherited step must come first: the refresh works on a fully constructed editor, and its
  // Null replaces the start value.
  TkxCustomCheckBox::AfterConstruction();
  DataBinding()->RefreshUnboundValue();
}

void TkxDBCheckBox::WndProc(TMessage& Message) {
  if (!AnswerDataLinkMessage(this, Message)) TkxCustomCheckBox::WndProc(Message);
}

const TPropTable& TkxDBCheckBox::PublishedProperties() {
  using E = TkxDBCheckBox;
  static constexpr TPropInfo props[] = {
      Published<&E::Action, &E::SetAction>("Action"),
      Published<&E::AutoSize, &E::SetAutoSize>("AutoSize").Default(true),
      Published<&E::DataBinding, &E::SetDataBinding>("DataBinding"),
      Published<&E::Properties, &E::SetProperties>("Properties"),
      Published<&E::OnEditing, &E::OnEditing>("OnEditing"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxDBSpinEdit

void TkxDBSpinEdit::AfterConstruction() {
  // As in the check box, the inherited construction precedes the refresh, so the Null is what
  // remains in an unbound editor.
  TkxCustomSpinEdit::AfterConstruction();
  DataBinding()->RefreshUnboundValue();
}

void TkxDBSpinEdit::WndProc(TMessage& Message) {
  if (!AnswerDataLinkMessage(this, Message)) TkxCustomSpinEdit::WndProc(Message);
}

const TPropTable& TkxDBSpinEdit::PublishedProperties() {
  using E = TkxDBSpinEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::DataBinding, &E::SetDataBinding>("DataBinding"),
      Published<&E::Properties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxDBTextEdit)
KL_CLASS_IMPL(TkxDBCheckBox)
KL_CLASS_IMPL(TkxDBSpinEdit)
