// The multi-line member of the text editor family: a text editor whose inner
// control is a memo. Its edit value is the whole text; its Lines are the
// memo's. The memo's own scroll bars lie exactly over the platform's bars of
// the inner memo, which the memo keeps (they hold the range) but never draws.
// Hosts show a memo value as its first line only.
#pragma once

#include "StdCtrls.h"
#include "kxTextEdit.h"

class TkxCustomMemo;
class TkxCustomInnerMemo;

// The private message that brings the own scroll bars up to the inner memo's.
inline constexpr UINT KXM_MEMOUPDATESCROLLBARS = 32872;

// The most characters of a memo value a host shows.
inline constexpr int kxMemoDisplayTextLength = 250;

// ---------------------------------------------------------------------------
// Properties

class TkxCustomMemoProperties : public TkxCustomTextEditProperties {
  KL_CLASS_EXTERN(TkxCustomMemoProperties, TkxCustomTextEditProperties)
 public:
  using TkxCustomTextEditProperties::TkxCustomTextEditProperties;
  // Text at the top, no selection of the whole text on entry.
  void AfterConstruction() override;
  // The text properties, then the memo's four settings, in one change block.
  void Assign(TPersistent* Source) override;

  static TkxCustomEditViewDataClass ClassGetViewDataClass();
  static TkxContainerViewInfoClass ClassGetViewInfoClass();

  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Value) { SetField(scrollBars_, Value); }
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool Value) { SetField(wantReturns_, Value); }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool Value) { SetField(wantTabs_, Value); }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value) { SetField(wordWrap_, Value); }

  // The alignment's horizontal part, as the published "Alignment".
  TAlignment HorzAlignment() { return Alignment()->Horz(); }
  void SetHorzAlignment(TAlignment Value) { Alignment()->SetHorz(Value); }
  bool IsHorzAlignmentStored() { return Alignment()->IsHorzStored(); }

  bool WantsTabs() override { return wantTabs_; }
  bool SuppressesTextLayout() override { return true; }
  // The value itself for a memo field of a dataset, else its text.
  int GetEditValueSource(bool AEditFocused) override;
  // Without AFullText: the text up to its first line break among the first
  // 250 characters, and never more than 250 characters.
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText) override;

 private:
  template <class T>
  void SetField(T& AField, const T& Value) {
    if (AField == Value) return;
    AField = Value;
    Changed();
  }

  TScrollStyle scrollBars_ = ssNone;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  bool wordWrap_ = true;
};

class TkxMemoProperties : public TkxCustomMemoProperties {
  KL_CLASS_META_EXTERN(TkxMemoProperties, TkxCustomMemoProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomMemoProperties::TkxCustomMemoProperties;
  static TkxCustomEditClass ClassGetContainerClass();
};

// ---------------------------------------------------------------------------
// View data and view info (a memo painted without its inner control)

class TkxCustomMemoViewData : public TkxCustomTextEditViewData {
  KL_CLASS_EXTERN(TkxCustomMemoViewData, TkxCustomTextEditViewData)
 public:
  using TkxCustomTextEditViewData::TkxCustomTextEditViewData;

  // Wrapped rows (word, then character breaks) when WordWrap is on and no
  // horizontal bar shows, else whole rows; the horizontal alignment; kept
  // to the left edge.
  TkxTextLayoutFlags GetDrawTextFlags() override;
  // The flags above, whatever the host's automatic height asks.
  void CalculateTextLayout(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo) override;
  // The memo's text offsets.
  void AdjustTextRect(TRect& AOffsets) override;
};

class TkxCustomMemoViewInfo : public TkxCustomTextEditViewInfo {
  KL_CLASS_EXTERN(TkxCustomMemoViewInfo, TkxCustomTextEditViewInfo)
 public:
  TkxCustomMemoViewInfo() = default;
  void DrawText(TkxCanvas* ACanvas) override;
};

// ---------------------------------------------------------------------------
// The inner memo

// Answers the inner memo's interfaces for it, forwarding each operation to
// the memo; not reference counted (the memo frees it).
class TkxCustomInnerMemoHelper : public TObject,
                                 public IkxContainerInnerControl,
                                 public IkxInnerTextEdit {
  KL_CLASS_EXTERN(TkxCustomInnerMemoHelper, TObject)
 public:
  explicit TkxCustomInnerMemoHelper(TkxCustomInnerMemo* AMemo) : memo_(AMemo) {}
  TkxCustomInnerMemo* Memo() const { return memo_; }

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
  // A memo never echoes a password.
  TkxEditEchoMode GetEchoMode() override { return eemNormal; }
  bool GetHideSelection() override;
  char GetImeLastChar() override { return '\0'; }
  bool GetKeyHandled() override;
  int GetMaxLength() override;
  bool IsMultiLine() override { return true; }
  bool GetOEMConvert() override;
  int GetSelLength() override;
  int GetSelStart() override;
  AnsiString GetSelText() override;
  void SelectAll() override;
  void SetAlignment(TAlignment AValue) override;
  void SetAutoSelect(bool AValue) override;
  void SetCharCase(TEditCharCase AValue) override;
  void SetEchoMode(TkxEditEchoMode) override {}
  void SetHideSelection(bool AValue) override;
  void SetKeyHandled(bool AValue) override;
  void SetMaxLength(int AValue) override;
  void SetOEMConvert(bool AValue) override;
  void SetSelLength(int AValue) override;
  void SetSelStart(int AValue) override;
  void SetSelText(const AnsiString& AValue) override;

 private:
  TkxCustomInnerMemo* memo_;
};

class TkxCustomInnerMemo : public TMemo {
  KL_CLASS_EXTERN(TkxCustomInnerMemo, TMemo)
 public:
  explicit TkxCustomInnerMemo(TComponent* AOwner);
  ~TkxCustomInnerMemo() override;
  bool GetInterface(const TGUID& iid, void** obj) override;

  // The editor that owns the memo (nil for another owner).
  TkxCustomMemo* Edit() const { return edit_; }
  TkxCustomInnerMemoHelper* InterfaceObject() const { return helper_; }
  // The owner consumed the last key.
  bool KeyEaten() const { return keyEaten_; }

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
  void DefaultHandler(TMessage& Message) override;
  void DoEnter() override;
  void WndProc(TMessage& Message) override;

 private:
  friend class TkxCustomInnerMemoHelper;
  bool IsBeingDestroyed() const { return ComponentState().Contains(csDestroying); }
  // Posts the owner's scroll-bar update.
  void PostScrollBarsUpdate();
  void KeyDownMessage(TMessage& Message);
  void SetTextMessage(TMessage& Message);
  void ReplaceSelectionMessage(TMessage& Message);
  void EraseBackgroundMessage(TMessage& Message);
  void NonClientPaintMessage(TMessage& Message);
  void ClipboardMessage(TMessage& Message);
  // The memo's own scrolling, past the owner's message handling.
  friend class TkxCustomMemo;
  void DefaultScroll(UINT AMessage, WPARAM AWParam, LPARAM ALParam);

  TkxCustomMemo* edit_ = nullptr;
  bool creating_ = true;
  bool keyHandled_ = false;
  TkxCustomInnerMemoHelper* helper_ = nullptr;
  bool keyEaten_ = false;
  int boundsLockCount_ = 0;
  bool settingText_ = false;
};

// The text to insert for a replacement of the selection: every LF CR pair
// becomes two CR LF line breaks; CR LF pairs and everything else stay. The
// caller's text is only read.
AnsiString MemoReplacementText(const char* AText);

// ---------------------------------------------------------------------------
// The memo editor

class TkxCustomMemo : public TkxCustomTextEdit {
  KL_CLASS_EXTERN(TkxCustomMemo, TkxCustomTextEdit)
 public:
  // 185 by 89 pixels, no automatic height.
  explicit TkxCustomMemo(TComponent* AOwner, bool AIsInplace = false);
  void AfterConstruction() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();
  static TComponentClass ClassGetInnerControlClass();

  TkxCustomMemoProperties* ActiveProperties() {
    return static_cast<TkxCustomMemoProperties*>(GetActiveProperties());
  }
  TkxCustomInnerMemo* InnerMemo() const {
    return dynamic_cast<TkxCustomInnerMemo*>(InnerControl());
  }
  // The inner memo's lines (nil without it).
  TStrings* Lines() const;
  void SetLines(TStrings* Value);
  bool IsClearingSelection() const { return clearingSelection_; }

  // The table of virtual operations this class adds.
  // PageUp, PageDown, End, Home, and the arrows unless AExcludeArrows.
  virtual bool IsNavigationKey(WORD AKey, bool AExcludeArrows);

  // The inner memo's clipboard message (cut, paste, clear), run as the
  // user's action.
  void InnerClipboardMessage(UINT AMessage);
  // The memo's text replaced part of itself: the edit value follows it,
  // without any display round trip.
  void InnerTextReplaced();
  // The own bars take the inner memo's native bars' places and values.
  void UpdateInnerControlScrollBars() override;
  void PostUpdateScrollBars();

  // The editor operations it answers.
  bool IsInnerControlVisible() override { return true; }
  bool UsesOwnScrollBars() override { return true; }
  bool IsEditingKey(WORD Key, TShiftState Shift) override;
  bool SendsActivationKey(char Key) override { return Key != '\r'; }
  void InitializeViewData(TkxCustomEditViewData* AViewData) override;
  void InnerControlChanged(TObject* Sender) override;
  void CutToClipboard() override;
  void ClearSelection() override;
  void SetSelText(const AnsiString& AText) override;
  void PropertiesChanged(TObject* Sender) override;
  void AdjustInnerControlBounds(int AContentHeight) override;
  void SetInnerControlBounds() override;
  void DoEditKeyDown(WORD& Key, TShiftState Shift) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void FontChanged() override;
  void ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos) override;
  // The own bars are the inner memo's: nothing is laid out here.
  void RefreshScrollBars() override { PostUpdateScrollBars(); }

 protected:
  void CreateParams(TCreateParams& Params) override;
  // Lines set while the form was being built become the edit value.
  void Loaded() override;
  void WndProc(TMessage& Message) override;

 private:
  // Resets the lookup state, takes the text as the edit value and clears
  // the modified flag; nothing during the user's action.
  void AfterChange();

  bool clearingSelection_ = false;
  bool updatingScrollBars_ = false;
  bool adjustingBounds_ = false;
};

class TkxMemo : public TkxCustomMemo {
  KL_CLASS_EXTERN(TkxMemo, TkxCustomMemo)
  KL_PUBLISHED()
 public:
  using TkxCustomMemo::TkxCustomMemo;
  TkxMemoProperties* Properties() const {
    return static_cast<TkxMemoProperties*>(TkxCustomEdit::Properties());
  }
  // Copies into the own properties unless a repository item is set.
  void SetProperties(TkxMemoProperties* Value);
};

// Registers the memo's properties class with its description.
extern const TUnitEntry kxMemoUnit;
