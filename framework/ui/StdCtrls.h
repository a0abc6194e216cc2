// Standard controls over the system's window classes: the edit box and the
// push button.
#pragma once

#include "Controls.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A single-line edit box ("EDIT"). Its settings and text survive a recreated window.
class TCustomEdit : public TWinControl {
  KL_CLASS(TCustomEdit, TWinControl)
 public:
  explicit TCustomEdit(TComponent* AOwner);

  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool Value) { autoSelect_ = Value; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase Value);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int Value);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char Value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value);
  bool Modified();
  void SetModified(bool Value);
  // Selection in characters from 0.
  int SelStart();
  void SetSelStart(int Value);
  int SelLength();
  void SetSelLength(int Value);
  AnsiString SelText();
  void SetSelText(const AnsiString& Value);
  void SelectAll();
  void Clear();

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void CMEnter(TMessage& Message) override;
  void CMCtl3DChanged(TMessage& Message) override;
  virtual void CNCommand(TWMCommand& Message);
  virtual void Change();

 private:
  bool autoSelect_ = true;
  TBorderStyle borderStyle_ = bsSingle;
  TEditCharCase charCase_ = ecNormal;
  int maxLength_ = 0;
  char passwordChar_ = 0;
  bool readOnly_ = false;
  bool modified_ = false;
  int selStart_ = 0;
  int selLength_ = 0;
  bool creating_ = false;
};

class TEdit : public TCustomEdit {
  KL_CLASS(TEdit, TCustomEdit)
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// The base of the controls that behave as buttons.
class TButtonControl : public TWinControl {
  KL_CLASS(TButtonControl, TWinControl)
 public:
  explicit TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}
};

// A push button ("BUTTON"). Default answers Enter, Cancel answers Esc, and a
// click sets the form's ModalResult to the button's.
class TButton : public TButtonControl {
  KL_CLASS(TButton, TButtonControl)
 public:
  explicit TButton(TComponent* AOwner);

  bool Default() const { return default_; }
  void SetDefault(bool Value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool Value) { cancel_ = Value; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int Value) { modalResult_ = Value; }
  void Click() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void CMDialogKey(TCMDialogKey& Message) override;
  void CMDialogChar(TCMDialogChar& Message) override;
  void CMFocusChanged(TMessage& Message) override;
  virtual void CNCommand(TWMCommand& Message);
  void SetButtonStyle(bool ADefault);

 private:
  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;  // answers Enter: the default button, or the focused one
  int modalResult_ = 0;
};
