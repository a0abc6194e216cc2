// Standard controls over the system's window classes: edit boxes and memos,
// buttons, check boxes and radio buttons, the group box, the label, list
// boxes and combo boxes. Each keeps what its window holds across a recreated
// window.
#pragma once

#include <memory>
#include <vector>

#include "Controls.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
KL_ENUM_INFO(TEditCharCase, "ecNormal", "ecUpperCase", "ecLowerCase")

// A single-line edit box ("EDIT"). Its settings and text survive a recreated window.
class TCustomEdit : public TWinControl {
  KL_CLASS_EXTERN(TCustomEdit, TWinControl)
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
  // Deletes the selected text (WM_CLEAR).
  void ClearSelection();
  // The selection to and from the system clipboard (WM_COPY, WM_CUT, WM_PASTE).
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // False keeps the selection shown while the control has no focus (ES_NOHIDESEL).
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value);
  // Typed text goes through the OEM character set and back (ES_OEMCONVERT).
  bool OEMConvert() const { return oemConvert_; }
  void SetOEMConvert(bool Value);
  // The text's alignment in the box (ES_LEFT, ES_RIGHT, ES_CENTER).
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);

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
  bool hideSelection_ = true;
  bool oemConvert_ = false;
  TAlignment alignment_ = taLeftJustify;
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
  KL_CLASS_EXTERN(TEdit, TCustomEdit)
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// The lines of an edit window's text (separated by CR LF), edited in the
// window's text itself. A view: the control owns it.
class TEditLines : public TStrings {
  KL_CLASS_EXTERN(TEditLines, TStrings)
 public:
  explicit TEditLines(TWinControl* AEdit) : edit_(AEdit) {}
  AnsiString Get(int Index) override;
  int GetCount() override;
  void Put(int Index, const AnsiString& S) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const AnsiString& S) override;
  AnsiString GetTextStr() override;
  void SetTextStr(const AnsiString& Value) override;

 private:
  std::vector<AnsiString> Split();
  void Join(const std::vector<AnsiString>& Lines);
  TWinControl* edit_;
};

// A multi-line edit box ("EDIT" with ES_MULTILINE).
class TCustomMemo : public TCustomEdit {
  KL_CLASS_EXTERN(TCustomMemo, TCustomEdit)
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  TStrings* Lines() const { return lines_.get(); }
  void SetLines(TStrings* Value) { lines_->Assign(Value); }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Value);
  // Enter types a line break (otherwise it goes to the form: the default button).
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool Value) { wantReturns_ = Value; }
  // Tab types a tab character (otherwise it moves the focus).
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool Value) { wantTabs_ = Value; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  virtual void WMGetDlgCode(TMessage& Message);
  // A descendant's own kind of lines.
  void ReplaceLines(std::unique_ptr<TEditLines> Lines) { lines_ = std::move(Lines); }

 private:
  std::unique_ptr<TEditLines> lines_;
  TScrollStyle scrollBars_ = ssNone;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  bool wordWrap_ = true;
};

class TMemo : public TCustomMemo {
  KL_CLASS_EXTERN(TMemo, TCustomMemo)
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

// The base of the controls that behave as buttons.
class TButtonControl : public TWinControl {
  KL_CLASS_EXTERN(TButtonControl, TWinControl)
 public:
  explicit TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

 protected:
  // A click the control makes itself (setting its check) is not the user's.
  bool ClicksDisabled() const { return clicksDisabled_; }
  void SetClicksDisabled(bool Value) { clicksDisabled_ = Value; }

 private:
  bool clicksDisabled_ = false;
};

// Where a button's glyph goes beside its caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A push button ("BUTTON"). Default answers Enter, Cancel answers Esc, and a
// click sets the form's ModalResult to the button's.
class TButton : public TButtonControl {
  KL_CLASS_EXTERN(TButton, TButtonControl)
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
  // An owner-drawn button (BS_OWNERDRAW in CreateParams) draws itself here.
  virtual void CNDrawItem(TWMDrawItem& Message);
  void SetButtonStyle(bool ADefault);

 private:
  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;  // answers Enter: the default button, or the focused one
  int modalResult_ = 0;
};

// A check box ("BUTTON", BS_3STATE). Clicks cycle unchecked, checked and,
// with AllowGrayed, grayed.
class TCustomCheckBox : public TButtonControl {
  KL_CLASS_EXTERN(TCustomCheckBox, TButtonControl)
 public:
  explicit TCustomCheckBox(TComponent* AOwner);

  bool Checked() { return State() == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  // The window's check (BM_GETCHECK) once it exists.
  TCheckBoxState State();
  void SetState(TCheckBoxState Value);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool Value) { allowGrayed_ = Value; }
  // The side of the box the caption is on.
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void CMDialogChar(TCMDialogChar& Message) override;
  virtual void CNCommand(TWMCommand& Message);
  // The user's click: the next state, then OnClick.
  virtual void Toggle();

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TLeftRight alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
  KL_CLASS_EXTERN(TCheckBox, TCustomCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// A radio button ("BUTTON", BS_RADIOBUTTON). Checking one unchecks the radio
// buttons beside it under the same parent.
class TRadioButton : public TButtonControl {
  KL_CLASS_EXTERN(TRadioButton, TButtonControl)
 public:
  explicit TRadioButton(TComponent* AOwner);

  // The window's check (BM_GETCHECK) once it exists.
  bool Checked();
  void SetChecked(bool Value);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void CMDialogChar(TCMDialogChar& Message) override;
  // BN_CLICKED checks the button and clicks; BN_DOUBLECLICKED is a double click.
  virtual void CNCommand(TWMCommand& Message);
  // An owner-drawn radio button (BS_OWNERDRAW in CreateParams) draws itself here.
  virtual void CNDrawItem(TWMDrawItem& Message);

 private:
  bool checked_ = false;
  TLeftRight alignment_ = taRightJustify;
};

// A frame with a caption around child controls; it paints its etched frame
// itself, interrupted by the caption.
class TCustomGroupBox : public TCustomControl {
  KL_CLASS_EXTERN(TCustomGroupBox, TCustomControl)
 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  void AdjustClientRect(TRect& Rect) override;

 protected:
  void Paint() override;
  void CMDialogChar(TCMDialogChar& Message) override;
  void CMTextChanged(TMessage& Message) override;
};

class TGroupBox : public TCustomGroupBox {
  KL_CLASS_EXTERN(TGroupBox, TCustomGroupBox)
 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// A caption painted by its parent. With AutoSize the label takes the size
// of its text; a wrapping label wraps at its width and then takes the width
// of its widest line.
class TCustomLabel : public TGraphicControl {
  KL_CLASS_EXTERN(TCustomLabel, TGraphicControl)
 public:
  explicit TCustomLabel(TComponent* AOwner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout Value);
  // The parent shows through instead of the label's colour.
  bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
  void SetTransparent(bool Value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);
  // "&x" underlines x instead of showing the ampersand.
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool Value);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* Value);

 protected:
  void Paint() override;
  void Loaded() override;
  void Dispatch(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void CMDialogChar(TCMDialogChar& Message);
  // Draws (or, with DT_CALCRECT in Flags, measures) the caption into Rect.
  virtual void DoDrawText(TRect& Rect, UINT Flags);
  virtual void AdjustBounds();

 private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
  KL_CLASS_EXTERN(TLabel, TCustomLabel)
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// ---------------------------------------------------------------------------
// List boxes and combo boxes

KL_EXCEPTION(EOutOfResources, Exception)
inline constexpr const char* SInsufficientMemory = "Insufficient memory for this operation";

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

class TCustomListBox;
using TDrawItemEvent =
    TEvent<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = TEvent<void(TWinControl* Control, int Index, int& Height)>;

// The items of a list or combo box: the window's items while it exists, kept
// in the object while it does not.
class TListControlItems : public TStrings {
  KL_CLASS_EXTERN(TListControlItems, TStrings)
 public:
  // The messages of the list (LB_...) or the combo box (CB_...).
  struct Messages {
    UINT GetCount, GetText, GetTextLen, GetItemData, SetItemData, AddString, InsertString,
        DeleteString, ResetContent, FindStringExact;
    LRESULT Error;
  };
  static const Messages ListBoxMessages;
  static const Messages ComboBoxMessages;

  // AList, when given, keeps its own data per item (ObjectOfData and kin).
  TListControlItems(TWinControl* AControl, const Messages& Msgs, TCustomListBox* AList = nullptr);
  ~TListControlItems() override;

  AnsiString Get(int Index) override;
  int GetCount() override;
  TObject* GetObject(int Index) override;
  void PutObject(int Index, TObject* AObject) override;
  void Put(int Index, const AnsiString& S) override;
  int Add(const AnsiString& S) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const AnsiString& S) override;
  int IndexOf(const AnsiString& S) override;
  void SetUpdateState(bool Updating) override;

  // Whether new items go into their sorted place (the window's own sorting).
  bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);
  // Moves the items out of the dying window, and into the new one.
  void SaveFromWindow();
  void RestoreToWindow();

  // The raw item data (the object, or what the list box keeps per item).
  LPARAM Data(int Index);
  void SetData(int Index, LPARAM Value);

 private:
  bool Live() const;
  LRESULT Send(UINT Msg, WPARAM W = 0, LPARAM L = 0) const;
  void CheckIndex(int Index);
  void FreeData(LPARAM Data);
  TWinControl* control_;
  Messages msgs_;
  TCustomListBox* list_;
  std::unique_ptr<TStringList> saved_;  // the items while there is no window
  bool sorted_ = false;
};

// A list of strings ("LISTBOX"), standard or owner-drawn.
class TCustomListBox : public TWinControl {
  KL_CLASS_EXTERN(TCustomListBox, TWinControl)
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  TStrings* Items() const { return items_.get(); }
  void SetItems(TStrings* Value) { items_->Assign(Value); }
  int Count() { return items_->Count(); }
  void Clear() { items_->Clear(); }
  // The focused (single selection: the selected) item, -1 for none.
  int ItemIndex();
  void SetItemIndex(int Value);
  int ItemHeight();
  void SetItemHeight(int Value);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle Value);
  // More than 0: the items flow into columns this many at a time across.
  int Columns() const { return columns_; }
  void SetColumns(int Value);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool Value);
  // With MultiSelect: Shift and Ctrl extend the selection (otherwise each click toggles).
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool Value);
  bool Sorted() const { return items_->Sorted(); }
  void SetSorted(bool Value);
  // Tab stops in dialog units (0: none).
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int Value);
  int TopIndex();
  void SetTopIndex(int Value);
  bool Selected(int Index);
  void SetSelected(int Index, bool Value);
  int SelCount();
  // The item at the client point; -1 where there is none when Existing,
  // otherwise the item after the last one (Count) below the items.
  int ItemAtPos(const TPoint& Pos, bool Existing);
  TRect ItemRect(int Index);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  // The height is a whole number of items.
  bool IntegralHeight() const { return integralHeight_; }
  void SetIntegralHeight(bool Value);
  TCanvas* Canvas() const { return canvas_.get(); }

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  // Owner draw: the item's look into Rect of Canvas; the base fills and writes the text.
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void CMCtl3DChanged(TMessage& Message) override;
  virtual void CNCommand(TWMCommand& Message);
  virtual void CNDrawItem(TWMDrawItem& Message);
  virtual void CNMeasureItem(TWMMeasureItem& Message);
  void WMLButtonDown(TWMLButtonDown& Message) override;
  // An item's data is its object; a descendant keeping more per item maps
  // between the two and frees what it made when the item goes.
  virtual TObject* ObjectOfData(LPARAM Data) { return reinterpret_cast<TObject*>(Data); }
  virtual LPARAM DataOfObject(LPARAM OldData, TObject* AObject) {
    (void)OldData;
    return reinterpret_cast<LPARAM>(AObject);
  }
  virtual void FreeItemData(LPARAM Data) { (void)Data; }
  std::unique_ptr<TListControlItems> items_;

 private:
  friend class TListControlItems;
  std::unique_ptr<TControlCanvas> canvas_;
  TListBoxStyle style_ = lbStandard;
  int columns_ = 0;
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  int tabWidth_ = 0;
  int itemHeight_ = 16;
  TBorderStyle borderStyle_ = bsSingle;
  bool integralHeight_ = false;
  // What the window held, kept while it is recreated.
  int savedItemIndex_ = -1;
  AnsiString savedItemText_;
  int savedTopIndex_ = 0;
  std::vector<int> savedSelection_;
};

class TListBox : public TCustomListBox {
  KL_CLASS_EXTERN(TListBox, TCustomListBox)
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// A combo box ("COMBOBOX"): an edit field (or, with csDropDownList, a fixed
// text) over a drop-down list.
class TCustomComboBox : public TWinControl {
  KL_CLASS_EXTERN(TCustomComboBox, TWinControl)
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  TStrings* Items() const { return items_.get(); }
  void SetItems(TStrings* Value) { items_->Assign(Value); }
  int ItemIndex();
  void SetItemIndex(int Value);
  int ItemHeight();
  void SetItemHeight(int Value);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle Value);
  bool Sorted() const { return items_->Sorted(); }
  void SetSorted(bool Value);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int Value) { dropDownCount_ = Value; }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int Value);
  bool DroppedDown();
  void SetDroppedDown(bool Value);
  // The edit field's selection (csDropDown).
  int SelStart();
  void SetSelStart(int Value);
  int SelLength();
  void SetSelLength(int Value);
  void SelectAll();
  void Clear();
  TCanvas* Canvas() const { return canvas_.get(); }
  // A fixed-text combo box picks the item of that text.
  void SetText(const AnsiString& Value) override;
  // The edit field's window (nil without one) and the drop-down list's.
  HWND EditHandle();
  HWND ListHandle();

  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnSelect;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  virtual void CNCommand(TWMCommand& Message);
  virtual void CNDrawItem(TWMDrawItem& Message);
  virtual void CNMeasureItem(TWMMeasureItem& Message);
  virtual void Change();
  virtual void DropDown();
  virtual void CloseUp();
  // A new item was picked from the list: OnSelect, or OnChange without one.
  virtual void Select();

 private:
  // The edit field's keys and focus pass through the control first.
  // Whether a window may be made now (a parent to put it in).
  bool CanMakeWindow();
  // The edit field's window if the combo box has its window (nil otherwise).
  HWND FieldWindow() const;
  static LRESULT CALLBACK EditSubclassProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam,
                                           UINT_PTR Id, DWORD_PTR Data);
  std::unique_ptr<TListControlItems> items_;
  std::unique_ptr<TControlCanvas> canvas_;
  TComboBoxStyle style_ = csDropDown;
  int itemHeight_ = 16;
  int dropDownCount_ = 8;
  int maxLength_ = 0;
  int savedItemIndex_ = -1;
  AnsiString savedItemText_;
  bool creating_ = false;
};

class TComboBox : public TCustomComboBox {
  KL_CLASS_EXTERN(TComboBox, TCustomComboBox)
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};
