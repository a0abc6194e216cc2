// The window inside every single-line text editor: the platform's edit
// control without its border, with caret margins, holding the characters,
// the caret, the selection, the password character and the platform's text
// limit. Every key, character, mouse event and clipboard message reaches
// the owning editor first; the editor decides everything else. The editor
// talks to it only through the interfaces a helper object answers for it.
#pragma once

#include "StdCtrls.h"
#include "kxContainer.h"
#include "kxEdit.h"
#include "kxTextEditProperties.h"

class TkxCustomTextEdit;
class TkxCustomInnerTextEdit;

// The inner edit of a text editor, as the editor drives it. The first group
// completes what the editor base drives of any inner control.
struct IkxInnerTextEdit : IkxCustomInnerEdit {
  KL_INTERFACE_ID(IkxInnerTextEdit, "{0D5B7E22-9A41-4C3E-B6F8-27E1C94A5D13}")
  virtual Variant GetEditValue() = 0;
  virtual void SetEditValue(const Variant& AValue) = 0;
  virtual TNotifyEvent GetOnChange() = 0;
  virtual bool GetReadOnly() = 0;
  // While locked, the control keeps its bounds.
  virtual void LockBounds(bool ALock) = 0;
  // Focuses the control without selecting its text.
  virtual void SafelySetFocus() = 0;

  virtual void CopyToClipboard() = 0;
  virtual TAlignment GetAlignment() = 0;
  virtual bool GetAutoSelect() = 0;
  virtual TEditCharCase GetCharCase() = 0;
  virtual TkxEditEchoMode GetEchoMode() = 0;
  virtual bool GetHideSelection() = 0;
  // The trail byte of a double-byte IME character still on its way, else 0.
  virtual char GetImeLastChar() = 0;
  virtual bool GetKeyHandled() = 0;
  virtual int GetMaxLength() = 0;
  virtual bool IsMultiLine() = 0;
  virtual bool GetOEMConvert() = 0;
  virtual int GetSelLength() = 0;
  virtual int GetSelStart() = 0;
  virtual AnsiString GetSelText() = 0;
  virtual void SelectAll() = 0;
  virtual void SetAlignment(TAlignment AValue) = 0;
  virtual void SetAutoSelect(bool AValue) = 0;
  virtual void SetCharCase(TEditCharCase AValue) = 0;
  virtual void SetEchoMode(TkxEditEchoMode AValue) = 0;
  virtual void SetHideSelection(bool AValue) = 0;
  virtual void SetKeyHandled(bool AValue) = 0;
  virtual void SetMaxLength(int AValue) = 0;
  virtual void SetOEMConvert(bool AValue) = 0;
  virtual void SetSelLength(int AValue) = 0;
  virtual void SetSelStart(int AValue) = 0;
  virtual void SetSelText(const AnsiString& AValue) = 0;

 protected:
  ~IkxInnerTextEdit() = default;
};

// The three interfaces an inner text control's helper answers (the container's
// inner control, the inner edit and the inner text edit); false for others.
bool GetInnerTextEditInterface(IkxContainerInnerControl* AControl, IkxInnerTextEdit* AEdit,
                               const TGUID& iid, void** obj);

// Answers the inner edit's interfaces for it; not reference counted (the
// inner edit frees it). Keeps the selection seen when the last IME
// character arrived.
class TkxCustomInnerTextEditHelper : public TObject,
                                     public IkxContainerInnerControl,
                                     public IkxInnerTextEdit {
  KL_CLASS_EXTERN(TkxCustomInnerTextEditHelper, TObject)
 public:
  explicit TkxCustomInnerTextEditHelper(TkxCustomInnerTextEdit* AEdit) : edit_(AEdit) {}
  TkxCustomInnerTextEdit* Edit() const { return edit_; }

  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(-1); }
  unsigned long __stdcall _Release() override { return static_cast<unsigned long>(-1); }
  bool GetInterface(const TGUID& iid, void** obj) override;

  // IkxContainerInnerControl
  TWinControl* GetControl() override;
  TkxContainer* GetControlContainer() override;
  // IkxCustomInnerEdit
  void SetFocus() override;
  void SetOwnerEdit(TkxCustomEdit* AValue) override;
  void SetOnChange(TNotifyEvent AValue) override;
  void SetReadOnly(bool AValue) override;
  // IkxInnerTextEdit
  Variant GetEditValue() override;
  void SetEditValue(const Variant& AValue) override;
  TNotifyEvent GetOnChange() override;
  bool GetReadOnly() override;
  void LockBounds(bool ALock) override;
  void SafelySetFocus() override;
  void CopyToClipboard() override;
  TAlignment GetAlignment() override;
  bool GetAutoSelect() override;
  TEditCharCase GetCharCase() override;
  TkxEditEchoMode GetEchoMode() override;
  bool GetHideSelection() override;
  char GetImeLastChar() override;
  bool GetKeyHandled() override;
  int GetMaxLength() override;
  bool IsMultiLine() override { return false; }
  bool GetOEMConvert() override;
  int GetSelLength() override;
  int GetSelStart() override;
  AnsiString GetSelText() override;
  void SelectAll() override;
  void SetAlignment(TAlignment AValue) override;
  void SetAutoSelect(bool AValue) override;
  void SetCharCase(TEditCharCase AValue) override;
  void SetEchoMode(TkxEditEchoMode AValue) override;
  void SetHideSelection(bool AValue) override;
  void SetKeyHandled(bool AValue) override;
  void SetMaxLength(int AValue) override;
  void SetOEMConvert(bool AValue) override;
  void SetSelLength(int AValue) override;
  void SetSelStart(int AValue) override;
  void SetSelText(const AnsiString& AValue) override;

  int SavedSelLength = 0;
  int SavedSelStart = 0;

 private:
  TkxCustomInnerTextEdit* edit_;
};

// The text, selection and caret before a key message, compared after it.
struct TkxCustomInnerTextEditPrevState {
  AnsiString Text;
  int SelLength = 0;
  int SelStart = 0;
  // No window: the state counts as changed.
  bool Valid = false;
};

class TkxCustomInnerTextEdit : public TCustomEdit {
  KL_CLASS_EXTERN(TkxCustomInnerTextEdit, TCustomEdit)
 public:
  explicit TkxCustomInnerTextEdit(TComponent* AOwner);
  ~TkxCustomInnerTextEdit() override;
  bool GetInterface(const TGUID& iid, void** obj) override;

  // The editor that owns the control (nil for another owner).
  TkxCustomTextEdit* Edit() const { return edit_; }
  TkxCustomInnerTextEditHelper* InterfaceObject() const { return helper_; }
  TkxEditEchoMode EchoMode() const { return echoMode_; }
  bool KeyHandled() const { return keyHandled_; }
  TAlignment Alignment() const { return alignment_; }
  int ImeCharCount() const { return imeCharCount_; }
  char ImeLastChar() const { return imeLastChar_; }

  // The table of virtual operations this class adds, in order.
  virtual AnsiString GetEditText() { return Text(); }
  // The text is set and then announced; the change notifications of the
  // first step may free the editor, and this control with it.
  virtual void SetEditText(const AnsiString& AValue);
  // Left margin 0, right margin 1.
  virtual void AdjustMargins();

  // Dynamic operations: the mouse entered or left (AControl or the edit).
  virtual void MouseEnter(TControl* AControl);
  virtual void MouseLeave(TControl* AControl);

  // The framework's operations it answers.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  bool CanFocus() override;
  void Click() override;
  void DblClick() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  TComponent* GetPopupMenu() override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void CreateHandle() override;
  void DefaultHandler(TMessage& Message) override;
  void WndProc(TMessage& Message) override;

 private:
  friend class TkxCustomInnerTextEditHelper;
  bool IsBeingDestroyed() const { return ComponentState().Contains(csDestroying); }
  void SaveState(TkxCustomInnerTextEditPrevState& AState);
  bool StateChanged(const TkxCustomInnerTextEditPrevState& AState);
  void UpdatePasswordChar();
  void WMKeyDown(TMessage& Message);
  void WMChar(TMessage& Message);
  void WMImeChar(TMessage& Message);
  // Cut, paste and clear go to the editor; the platform's own never run.
  void ClipboardMessage(TMessage& Message);
  void LButtonForDrag(TMessage& Message);

  TkxCustomTextEdit* edit_ = nullptr;
  TkxCustomInnerTextEditHelper* helper_ = nullptr;
  TkxEditEchoMode echoMode_ = eemNormal;
  bool keyHandled_ = false;
  bool creating_ = true;
  int boundsLockCount_ = 0;
  TAlignment alignment_ = taLeftJustify;
  int imeCharCount_ = 0;
  char imeLastChar_ = 0;
};
