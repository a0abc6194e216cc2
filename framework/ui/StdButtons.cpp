/*
 * Wraps the Windows BUTTON class as push buttons, check boxes and radio buttons, and paints group
 * boxes itself. A user's click comes back as CN_COMMAND, which Dispatch hands to CNCommand; from
 * there the path runs through Click, Toggle or SetChecked, the same methods that keyboard
 * shortcuts use. Check state lives in the window while there is one and in a field otherwise, so
 * CreateWnd and DestroyWnd carry it across. The check styles are the non-automatic ones: the
 * window reports a click and the object decides the new state.
 */
#include "Forms.h"
#include "StdCtrls.h"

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
  // Only the initial look; SetButtonStyle changes it later as the focus moves.
  Params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CreateWnd() {
  TButtonControl::CreateWnd();
  // Matches the style the window has just been made with; CMFocusChanged takes over from here.
  active_ = default_;
}

void TButton::SetDefault(bool Value) {
  if (default_ == Value) return;
  default_ = Value;
  // With a window, the form is told of a focus change to its present active control, and a button
  // that receives this works out active_ afresh in CMFocusChanged. Without a window, active_
  // simply follows the property.
  if (HandleAllocated())
    if (TCustomForm* form = GetParentForm(this))
      form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
  if (!HandleAllocated()) active_ = Value;
}

void TButton::Click() {
  // Set before the inherited click, so that code run by the click finds the form's result in place
  // and can still replace it.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::SetButtonStyle(bool ADefault) {
  if (!HandleAllocated()) return;
  // The low four bits hold the button type. An owner-drawn button has another type there and is
  // left alone, since BM_SETSTYLE would turn it into a plain push button.
  LONG_PTR style = GetWindowLongPtrA(WindowHandle(), GWL_STYLE) & 0xF;
  LONG_PTR wanted = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON)
    if (style != wanted) SendMessageA(WindowHandle(), BM_SETSTYLE, wanted, TRUE);
}

void TButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) return CNCommand(Message.As<TWMCommand>());
  if (Message.Msg == CN_DRAWITEM) return CNDrawItem(Message.As<TWMDrawItem>());
  TButtonControl::Dispatch(Message);
}

void TButton::CNDrawItem(TWMDrawItem& Message) { DefaultHandler(Message); }

void TButton::CNCommand(TWMCommand& Message) {
  if (Message.NotifyCode() == BN_CLICKED) Click();
}

void TButton::CMDialogKey(TCMDialogKey& Message) {
  WORD key = Message.CharCode();
  // Return goes by active_, not default_, so a focused button takes it from the default one.
  // Escape goes by cancel_ wherever the focus is. With Shift, Ctrl or Alt held, the key passes on
  // to the inherited handler.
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
  // When a button has the focus, it alone becomes active. With any other sender, or none, the
  // button marked default_ takes the role back.
  auto* sender = Message.As<TCMFocusChanged>().Sender();
  if (sender && Is<TButton>(sender))
    active_ = sender == this;
  else
    active_ = default_;
  SetButtonStyle(active_);
  TButtonControl::CMFocusChanged(Message);
}

// ---------------------------------------------------------------------------
// TCustomCheckBox

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

void TCustomCheckBox::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  // BS_3STATE does not change its check when clicked, so Toggle is the one place that advances it;
  // an automatic style would advance it a second time. The style is used even without
  // allowGrayed_, because code may still set cbGrayed.
  Params.Style |= BS_3STATE;
  if (alignment_ == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TCustomCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  // A new window starts unchecked; this puts back what DestroyWnd saved.
  SendMessageA(WindowHandle(), BM_SETCHECK, state_, 0);
}

void TCustomCheckBox::DestroyWnd() {
  // Must come before the inherited call: once the handle is gone, State() can return just the
  // field.
  state_ = State();
  TButtonControl::DestroyWnd();
}

TCheckBoxState TCustomCheckBox::State() {
  if (!HandleAllocated()) return state_;
  // The cast relies on the enum matching BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE: 0, 1
  // and 2.
  return static_cast<TCheckBoxState>(SendMessageA(WindowHandle(), BM_GETCHECK, 0, 0));
}

// A change made in code clicks as the user's would, unless clicks are off.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (State() == Value) return;
  state_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), BM_SETCHECK, Value, 0);
  if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::SetAlignment(TLeftRight Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  RecreateWnd();
}

void TCustomCheckBox::Toggle() {
  // With allowGrayed_ the cycle is unchecked, grayed, checked, unchecked. Without it the box swaps
  // between unchecked and checked, and a grayed state set by code leaves to checked.
  switch (State()) {
    case cbUnchecked:
      SetState(allowGrayed_ ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      SetState(cbUnchecked);
      break;
    case cbGrayed:
      SetState(cbChecked);
      break;
  }
}

void TCustomCheckBox::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) return CNCommand(Message.As<TWMCommand>());
  TButtonControl::Dispatch(Message);
}

void TCustomCheckBox::CNCommand(TWMCommand& Message) {
  if (Message.NotifyCode() == BN_CLICKED) Toggle();
}

void TCustomCheckBox::CMDialogChar(TCMDialogChar& Message) {
  if (IsAccel(Message.CharCode(), Caption()) && CanFocus()) {
    SetFocus();
    // Focus handlers may send the focus elsewhere; the box toggles only if it really arrived. The
    // key counts as handled either way.
    if (Focused()) Toggle();
    Message.Result = 1;
    return;
  }
  TButtonControl::CMDialogChar(Message);
}

// ---------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  // Not the automatic style, so Windows does not clear the neighbours; SetChecked does.
  Params.Style |= BS_RADIOBUTTON;
  if (alignment_ == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TRadioButton::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessageA(WindowHandle(), BM_SETCHECK, checked_, 0);
}

void TRadioButton::DestroyWnd() {
  checked_ = Checked();
  TButtonControl::DestroyWnd();
}

// An owner-drawn button keeps no check of its own: the object holds it.
bool TRadioButton::Checked() {
  if (!HandleAllocated()) return checked_;
  LONG_PTR type = GetWindowLongPtrA(WindowHandle(), GWL_STYLE) & BS_TYPEMASK;
  if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON) return checked_;
  return SendMessageA(WindowHandle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TRadioButton::SetChecked(bool Value) {
  if (Checked() == Value) return;
  checked_ = Value;
  // The tab stop follows the check, so Tab enters a group at its checked button.
  SetTabStop(Value);
  if (HandleAllocated()) SendMessageA(WindowHandle(), BM_SETCHECK, Value, 0);
  // Siblings are switched off through this same method, and stopping here keeps that from
  // spreading back to the other buttons.
  if (!Value) return;
  // The radio buttons beside this one go off, without clicking.
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i));
          sibling && sibling != this) {
        sibling->SetClicksDisabled(true);
        try {
          sibling->SetChecked(false);
        } catch (...) {
          // Clicks are enabled again before the exception leaves, or the sibling would stay mute.
          sibling->SetClicksDisabled(false);
          throw;
        }
        sibling->SetClicksDisabled(false);
      }
  // Comes last, so a click handler finds the siblings already off.
  if (!ClicksDisabled()) Click();
}

void TRadioButton::SetAlignment(TLeftRight Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  RecreateWnd();
}

void TRadioButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) return CNCommand(Message.As<TWMCommand>());
  if (Message.Msg == CN_DRAWITEM) return CNDrawItem(Message.As<TWMDrawItem>());
  TButtonControl::Dispatch(Message);
}

void TRadioButton::CNCommand(TWMCommand& Message) {
  switch (Message.NotifyCode()) {
    case BN_CLICKED:
      // Clicking a button that is already checked does nothing, as SetChecked returns at once.
      SetChecked(true);
      break;
    case BN_DOUBLECLICKED:
      DblClick();
      break;
  }
}

void TRadioButton::CNDrawItem(TWMDrawItem& Message) { DefaultHandler(Message); }

void TRadioButton::CMDialogChar(TCMDialogChar& Message) {
  if (IsAccel(Message.CharCode(), Caption()) && CanFocus()) {
    SetFocus();
    if (Focused()) SetChecked(true);
    Message.Result = 1;
    return;
  }
  TButtonControl::CMDialogChar(Message);
}

// ---------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                csDoubleClicks, csOpaque});
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  // The height depends on the font selected in the canvas, so it is set before measuring.
  Canvas()->SetFont(Font());
  int h = Canvas()->TextHeight("0");
  // With a text height of 13, a rectangle of (0, 0, 185, 105) becomes (2, 13, 183, 103). The tests
  // below keep a tiny box from turning inside out.
  Rect.Top += h;
  Rect.Left += 2;
  Rect.Right -= 2;
  Rect.Bottom -= 2;
  if (Rect.Right < Rect.Left) Rect.Right = Rect.Left;
  if (Rect.Bottom < Rect.Top) Rect.Bottom = Rect.Top;
}

// The etched frame starts half a text line down; the caption interrupts it.
void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(TRect(0, 0, Width(), Height()));
  int h = c->TextHeight("0");
  RECT frame{0, h / 2, Width(), Height()};
  DrawEdge(c->Handle(), &frame, EDGE_ETCHED, BF_RECT);
  AnsiString text = Caption();
  if (text.empty()) return;
  RECT r{8, 0, 0, h};
  // DT_CALCRECT draws nothing; it sets the right and bottom of r to fit the caption.
  DrawTextA(c->Handle(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_SINGLELINE | DT_CALCRECT);
  r.right += 2;
  // Wipes the frame behind the caption, one pixel further left than the text. It has to come after
  // DrawEdge and before the text.
  c->FillRect(TRect(r.left - 1, r.top, r.right, r.bottom));
  SetBkMode(c->Handle(), TRANSPARENT);
  if (!Enabled()) ::SetTextColor(c->Handle(), GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(c->Handle(), text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE);
}

void TCustomGroupBox::CMDialogChar(TCMDialogChar& Message) {
  if (IsAccel(Message.CharCode(), Caption()) && CanFocus()) {
    SelectFirst();
    Message.Result = 1;
    return;
  }
  TCustomControl::CMDialogChar(Message);
}

void TCustomGroupBox::CMTextChanged(TMessage& Message) {
  TCustomControl::CMTextChanged(Message);
  // The caption is drawn by Paint, so a new text shows only after a repaint.
  Invalidate();
  Realign();
}
