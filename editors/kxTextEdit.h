// The single-line text editor and the base of every editor that types text.
// The editor owns the rules (how text becomes the edit value and back, what
// a key or character does, selection and clipboard, password echo, character
// case, the maximum length, incremental search and auto-completion over the
// lookup items); its inner edit only holds the characters, the caret and the
// selection. Right or centred text of an unfocused editor, and the list and
// no-cursor styles, are painted by the view info.
#pragma once

#include "kxEdit.h"
#include "kxFormatController.h"
#include "kxInnerTextEdit.h"
#include "kxTextEditLookupData.h"
#include "kxTextEditProperties.h"

class TkxCustomTextEdit : public TkxCustomEdit, public IkxFormatControllerListener {
  KL_CLASS_EXTERN(TkxCustomTextEdit, TkxCustomEdit)
 public:
  explicit TkxCustomTextEdit(TComponent* AOwner, bool AIsInplace = false);
  ~TkxCustomTextEdit() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxTextEditProperties::StaticClass();
  }
  static TComponentClass ClassGetInnerControlClass() {
    return &TkxCustomInnerTextEdit::StaticClass();
  }

  // The properties in effect, typed.
  TkxCustomTextEditProperties* ActiveProperties() {
    return static_cast<TkxCustomTextEditProperties*>(GetActiveProperties());
  }
  TkxTextEditProperties* Properties() const {
    return static_cast<TkxTextEditProperties*>(TkxCustomEdit::Properties());
  }
  // Copies into the own properties unless a repository item is set.
  void SetProperties(TkxTextEditProperties* Value);
  // The inner edit's text interface; nil without an inner edit.
  IkxInnerTextEdit* InnerTextEdit() const;
  IkxTextEditLookupData* ILookupData() const { return lookupDataIntf_; }
  TkxCustomTextEditLookupData* LookupData() const { return lookupData_; }

  bool BeepOnEnter() const { return beepOnEnter_; }
  void SetBeepOnEnter(bool Value) { beepOnEnter_ = Value; }
  bool FindSelection() const { return findSelection_; }
  void SetFindSelection(bool AValue);
  bool LookupTextSet() const { return lookupTextSet_; }
  void SetLookupTextSet(bool Value) { lookupTextSet_ = Value; }
  bool SwallowEnterEscape() const { return swallowEnterEscape_; }
  void SetSwallowEnterEscape(bool Value) { swallowEnterEscape_ = Value; }
  bool PostingFromLookup() const { return postingFromLookup_; }
  void SetPostingFromLookup(bool Value) { postingFromLookup_ = Value; }
  bool SynchronizingDisplayValue() const { return synchronizingDisplayValue_; }
  // Whether a change comes from typing, pasting, cutting or clearing.
  bool IsUserInput() const { return IsUserAction(); }

  // 0 in the no-cursor style, and in the fixed-list style without a find
  // selection.
  int SelStart();
  int SelLength();
  AnsiString SelText();
  void InsertTextAt(int APosition, const AnsiString& AText);
  // The character under the inner edit's caret.
  int GetCaretCharIndex();

  // The format controller's listener.
  void FormatChanged() override { RefreshPropertiesAndDisplay(); }

  // The table of virtual operations this class adds, in order.
  virtual void RefreshPropertiesAndDisplay();
  virtual void UpdateInnerControlAppearance();
  virtual void ValidateValueRange();
  virtual void EnsureValueInRange() {}
  virtual bool IsLookupNavigationEnabled(bool AByMouseWheel) {
    (void)AByMouseWheel;
    return false;
  }
  virtual void HandleLookupItemSelected(TObject* Sender);
  virtual AnsiString GetControlText();
  virtual bool SetControlText(const AnsiString& AText);
  virtual void LookupItemToEditValue(const Variant& AKey, Variant& AEditValue);
  virtual void ResetLookupState();
  virtual void SetEditingText(const AnsiString& AText);
  virtual void SetSelLength(int AValue);
  virtual void SetSelStart(int AValue);
  virtual void SetSelText(const AnsiString& AText);
  virtual void ValidateLookupInput();
  virtual void ClearSelection();

  // The editor base's operations it answers.
  void AdjustInnerControlBounds(int AContentHeight) override;
  bool IsEditingKey(WORD Key, TShiftState Shift) override;
  bool IsEditingChar(char Key) override;
  void InnerControlChanged(TObject* Sender) override;
  void DoEditKeyDown(WORD& Key, TShiftState Shift) override;
  void DoEditKeyPress(char& Key) override;
  void GetEditSizeProperties(TkxEditSizeProperties& ASizeProperties) override;
  WideString GetDisplayText() override;
  bool IsEditingAllowed() override;
  void ApplyDisplayValue(const Variant& ADisplayValue) override;
  void SetDisplayValueKeepModified(const Variant& ADisplayValue) override;
  bool IsInnerControlVisible() override;
  bool IsValidChar(char Key) override;
  void PropertiesChanged(TObject* Sender) override;
  bool TrySetDisplayText(const WideString& AText) override;
  void SetInnerControlValue(const Variant& ADisplayValue) override;
  void SynchronizeDisplayValue() override;
  void SynchronizeEditValue() override;
  void UpdateDrawValue() override;
  bool HandlesNavigationKeys() override { return true; }
  void InnerControlWindowProc(TMessage& Message) override;
  void UnhookInnerControlWindowProc() override;
  void Activate(TkxCustomEditData*& AEditData) override;
  // While EchoMode is eemPassword nothing is copied or cut.
  void CopyToClipboard() override;
  void CutToClipboard() override;
  void PasteFromClipboard() override;
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  void SelectAll() override;
  bool RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                             bool AIsMouseEvent) override;
  bool GetInnerControlRegionRect(const TRect& R, TControl* AControl, TRect& ARegion) override;
  void SetFocusToInnerControl() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void KeyPress(char& Key) override;
  // The display text, read through WM_GETTEXT.
  AnsiString GetText() override;

  // The inner edit passes these on.
  using TkxCustomEdit::DoAfterKeyDown;

 protected:
  // The height the view data asks for the value with one line of text.
  bool GetEditNeededHeight(int& AHeight) override;
  // One line of the inner edit's font.
  int GetEditContentHeight(int ANeededHeight) override;
  void Loaded() override;
  void DoExit() override;
  void WndProc(TMessage& Message) override;
  // The text after echo and character case that the view info paints.
  AnsiString EditingStyleText();
  TkxEditEditingStyle EditingStyle() { return ActiveProperties()->GetEditingStyle(); }

 private:
  friend class TkxCustomInnerTextEdit;
  bool CanAutoComplete();
  bool TryLookup(AnsiString& S);
  // Runs one lookup navigation step with clicks locked, then clicks and
  // posts when the current key changed.
  void NavigateLookup(TkxEditLookupDirection ADirection);
  void AfterLookupChange(const Variant& APrevKey, bool AFound, bool ARestoreFindSelection);
  bool UsesLookup();
  // The inner edit shows exactly when IsInnerControlVisible answers so;
  // true when that changed.
  bool UpdateInnerControlVisibility();
  // The style and state let the inner edit show while the editor is active.
  bool IsInnerControlVisibleWhenActive();
  // The inner edit's text; empty without one.
  AnsiString InnerText();
  // Sets the text as the user's edit and puts the caret at ACaret, unless the
  // change freed the editor.
  void SetTextAndCaret(const AnsiString& AText, int ACaret);

  bool beepOnEnter_ = true;
  bool findSelection_ = false;
  bool synchronizingDisplayValue_ = false;
  bool postingFromLookup_ = false;
  bool adjustingInnerBounds_ = false;
  bool swallowEnterEscape_ = false;
  TkxCustomTextEditLookupData* lookupData_ = nullptr;
  IkxTextEditLookupData* lookupDataIntf_ = nullptr;
  bool lookupTextSet_ = false;
};

class TkxTextEdit : public TkxCustomTextEdit {
  KL_CLASS_EXTERN(TkxTextEdit, TkxCustomTextEdit)
  KL_PUBLISHED()
 public:
  using TkxCustomTextEdit::TkxCustomTextEdit;
};
