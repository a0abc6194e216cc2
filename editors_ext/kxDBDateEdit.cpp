/*
 * Lets a date editor answer data link messages and clear its field as a user action.
 */
#include "kxDBDateEdit.h"

void TkxDBDateEdit::WndProc(TMessage& Message) {
  if (!AnswerDataLinkMessage(this, Message)) TkxCustomDateEdit::WndProc(Message);
}

void TkxDBDateEdit::Clear() {
  // The earlier flag is put back on both ways out, so a clear inside another user action does not
  // end that action. The token skips this if the editor was freed meanwhile.
  const bool wasUserAction = IsUserAction();
  SetUserAction(true);
  TLiveToken alive(this);
  try {
    TkxCustomDateEdit::Clear();
  } catch (...) {
    if (alive) SetUserAction(wasUserAction);
    throw;
  }
  if (alive) SetUserAction(wasUserAction);
}

const TPropTable& TkxDBDateEdit::PublishedProperties() {
  using E = TkxDBDateEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::DataBinding, &E::SetDataBinding>("DataBinding"),
      Published<&E::Properties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxDBDateEdit)
