#include "StdCtrls.h"

#include "Forms.h"

// ---------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle(
      TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  parentColor_ = false;
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "EDIT");
  Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (charCase_ == ecUpperCase) Params.Style |= ES_UPPERCASE;
  if (charCase_ == ecLowerCase) Params.Style |= ES_LOWERCASE;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

void TCustomEdit::CreateWnd() {
  creating_ = true;
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    creating_ = false;
    throw;
  }
  creating_ = false;
  HWND wnd = WindowHandle();
  SendMessageA(wnd, EM_LIMITTEXT, maxLength_, 0);
  SendMessageA(wnd, EM_SETREADONLY, readOnly_, 0);
  if (passwordChar_) SendMessageA(wnd, EM_SETPASSWORDCHAR, static_cast<BYTE>(passwordChar_), 0);
  SendMessageA(wnd, EM_SETMODIFY, modified_, 0);
  SendMessageA(wnd, EM_SETSEL, selStart_, selStart_ + selLength_);
}

void TCustomEdit::DestroyWnd() {
  modified_ = Modified();
  selStart_ = SelStart();
  selLength_ = SelLength();
  TWinControl::DestroyWnd();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
  if (charCase_ == Value) return;
  charCase_ = Value;
  RecreateWnd();
}

void TCustomEdit::SetMaxLength(int Value) {
  maxLength_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_LIMITTEXT, Value, 0);
}

void TCustomEdit::SetPasswordChar(char Value) {
  if (passwordChar_ == Value) return;
  passwordChar_ = Value;
  if (HandleAllocated()) {
    SendMessageA(WindowHandle(), EM_SETPASSWORDCHAR, static_cast<BYTE>(Value), 0);
    Invalidate();
  }
}

void TCustomEdit::SetReadOnly(bool Value) {
  readOnly_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETREADONLY, Value, 0);
}

bool TCustomEdit::Modified() {
  return HandleAllocated() ? SendMessageA(WindowHandle(), EM_GETMODIFY, 0, 0) != 0 : modified_;
}

void TCustomEdit::SetModified(bool Value) {
  modified_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETMODIFY, Value, 0);
}

int TCustomEdit::SelStart() {
  if (!HandleAllocated()) return selStart_;
  DWORD start = 0;
  SendMessageA(WindowHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int Value) {
  selStart_ = Value;
  selLength_ = 0;
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETSEL, Value, Value);
}

int TCustomEdit::SelLength() {
  if (!HandleAllocated()) return selLength_;
  DWORD start = 0, end = 0;
  SendMessageA(WindowHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int Value) {
  int start = SelStart();
  selStart_ = start;
  selLength_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETSEL, start, start + Value);
}

AnsiString TCustomEdit::SelText() { return Copy(Text(), SelStart() + 1, SelLength()); }

void TCustomEdit::SetSelText(const AnsiString& Value) {
  SendMessageA(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomEdit::SelectAll() {
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::Clear() { SetText(""); }

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) return CNCommand(Message.As<TWMCommand>());
  TWinControl::Dispatch(Message);
}

void TCustomEdit::CNCommand(TWMCommand& Message) {
  // The window's own text setting while it is being created is no change.
  if (Message.NotifyCode() == EN_CHANGE && !creating_) Change();
}

void TCustomEdit::CMEnter(TMessage& Message) {
  if (autoSelect_ && !ControlState().Contains(csLButtonDown) &&
      (GetWindowLongPtrA(WindowHandle(), GWL_STYLE) & ES_MULTILINE) == 0)
    SelectAll();
  TWinControl::CMEnter(Message);
}

void TCustomEdit::CMCtl3DChanged(TMessage& Message) {
  if (borderStyle_ == bsSingle) RecreateWnd();
  TWinControl::CMCtl3DChanged(Message);
}

// ---------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

void TButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  Params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CreateWnd() {
  TButtonControl::CreateWnd();
  active_ = default_;
}

void TButton::SetDefault(bool Value) {
  if (default_ == Value) return;
  default_ = Value;
  if (HandleAllocated())
    if (TCustomForm* form = GetParentForm(this))
      form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
  if (!HandleAllocated()) active_ = Value;
}

void TButton::Click() {
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::SetButtonStyle(bool ADefault) {
  if (!HandleAllocated()) return;
  LONG_PTR style = GetWindowLongPtrA(WindowHandle(), GWL_STYLE) & 0xF;
  LONG_PTR wanted = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON)
    if (style != wanted) SendMessageA(WindowHandle(), BM_SETSTYLE, wanted, TRUE);
}

void TButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) return CNCommand(Message.As<TWMCommand>());
  TButtonControl::Dispatch(Message);
}

void TButton::CNCommand(TWMCommand& Message) {
  if (Message.NotifyCode() == BN_CLICKED) Click();
}

void TButton::CMDialogKey(TCMDialogKey& Message) {
  WORD key = Message.CharCode();
  if (((key == VK_RETURN && active_) || (key == VK_ESCAPE && cancel_)) &&
      KeyDataToShiftState(Message.KeyData()).Empty() && CanFocus()) {
    Click();
    Message.Result = 1;
    return;
  }
  TButtonControl::CMDialogKey(Message);
}

void TButton::CMDialogChar(TCMDialogChar& Message) {
  if (IsAccel(Message.CharCode(), Caption()) && CanFocus()) {
    Click();
    Message.Result = 1;
    return;
  }
  TButtonControl::CMDialogChar(Message);
}

void TButton::CMFocusChanged(TMessage& Message) {
  auto* sender = Message.As<TCMFocusChanged>().Sender();
  if (sender && Is<TButton>(sender))
    active_ = sender == this;
  else
    active_ = default_;
  SetButtonStyle(active_);
  TButtonControl::CMFocusChanged(Message);
}
