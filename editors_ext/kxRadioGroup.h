// The self-painted radio button (look-and-feel painting, hot and pressed
// states, word wrap, a popup menu) and the radio group editor: a button
// group whose edit value is the value of the checked item, with one radio
// button per item standalone and its view info drawing the buttons in place.
#pragma once

#include "StdCtrls.h"
#include "kxGroupBox.h"

class TkxCustomRadioGroup;

// The size of the radio glyph measured at start-up from the system's radio
// mask; every radio button drawn without the theme takes it.
TSize RadioButtonGlyphSize();
// Measures the glyph size (the unit's start-up runs it before registering).
void MeasureRadioButtonGlyph();

// ---------------------------------------------------------------------------
// TkxRadioButton

// The painted state of a radio button.
inline constexpr uint8_t rbpsDisabled = 0;
inline constexpr uint8_t rbpsHot = 1;
inline constexpr uint8_t rbpsNormal = 2;
inline constexpr uint8_t rbpsPressed = 3;

class TkxRadioButton : public TRadioButton, public IkxMouseTrackingCaller {
  KL_CLASS_EXTERN(TkxRadioButton, TRadioButton)
  KL_INTERFACES(TRadioButton, IkxMouseTrackingCaller)
 public:
  explicit TkxRadioButton(TComponent* AOwner);
  ~TkxRadioButton() override;

  TRect ButtonRect() const { return buttonRect_; }
  TkxLookAndFeel* LookAndFeel() const { return lookAndFeel_; }
  void SetLookAndFeel(TkxLookAndFeel* Value) { lookAndFeel_->Assign(Value); }
  TComponent* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TComponent* Value);
  uint8_t PaintState() const { return paintState_; }
  bool ParentBackground() const { return parentBackground_; }
  void SetParentBackground(bool Value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);

  // IkxMouseTrackingCaller
  void MouseLeave() override;

  // Introduced, in order.
  virtual void AdjustTextRect(TRect& R, bool ANative);
  virtual bool IsInplace() { return false; }
  virtual void LookAndFeelChanged(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChangedValues);
  virtual void DrawRadioButton(TkxCanvas* ACanvas, const TRect& AClientRect, bool AFocused);
  virtual void CalculateState(int AButton, TShiftState AShift, const TPoint& P);

  // Draws the button into ACanvas as its owner drawing would.
  void PaintTo(TkxCanvas* ACanvas) { DrawRadioButton(ACanvas, ClientRect(), Focused()); }
  // A group button's caption is not drawn disabled.
  virtual bool IsGroupButton() { return false; }
  TkxCanvas* PaintCanvas() const { return paintCanvas_; }
  // A check made by code, not by the user, does not click.
  using TButtonControl::SetClicksDisabled;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CNDrawItem(TWMDrawItem& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMEnter(TMessage& Message) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  // The colour behind the glyph and the caption.
  TColor ControlColor() { return Color(); }
  // Checks the button on entry and clicks once.
  virtual void EnterChecking();
  bool IsLoading() const { return ComponentState().Contains(csLoading); }

 private:
  void InvalidateGlyph();

  TRect buttonRect_;
  TControlCanvas* controlCanvas_ = nullptr;
  TkxCanvas* paintCanvas_ = nullptr;
  TkxLookAndFeel* lookAndFeel_ = nullptr;
  TComponent* popupMenu_ = nullptr;
  uint8_t paintState_ = rbpsNormal;
  bool parentBackground_ = true;
  bool wordWrap_ = false;
};

// ---------------------------------------------------------------------------
// Items and properties

class TkxRadioGroupItem : public TkxButtonGroupItem {
  KL_CLASS_META_EXTERN(TkxRadioGroupItem, TkxButtonGroupItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxRadioGroupItem(TCollection* Collection)
      : TkxButtonGroupItem(Collection), value_(Null()) {}
  void Assign(TPersistent* Source) override;
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& AValue);
  bool IsValueStored() const { return !value_.IsNull(); }

 private:
  Variant value_;
};

class TkxRadioGroupItems : public TkxButtonGroupItems {
  KL_CLASS_EXTERN(TkxRadioGroupItems, TkxButtonGroupItems)
 public:
  using TkxButtonGroupItems::TkxButtonGroupItems;
  TkxRadioGroupItem* Items(int Index) const {
    return static_cast<TkxRadioGroupItem*>(TCollection::Items(Index));
  }
  TkxRadioGroupItem* Add() { return static_cast<TkxRadioGroupItem*>(TCollection::Add()); }
};

class TkxCustomRadioGroupViewInfo : public TkxButtonGroupViewInfo {
  KL_CLASS_META_EXTERN(TkxCustomRadioGroupViewInfo, TkxButtonGroupViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxCustomRadioGroupViewInfo() = default;
  // The checked item's index, or -1.
  int ItemIndex = -1;
  // The canvas text flags of the captions.
  int DrawTextFlags = 0;
  // The view info shows the focus rectangle.
  bool ShowFocusRect = false;
  TSize GlyphSize;
  // Standalone groups have child buttons; only in place are buttons drawn.
  void PaintButtons(TkxCanvas* ACanvas) override;
  void DrawRadioGroupButton(TkxCanvas* ACanvas, int AIndex);
};

class TkxCustomRadioGroupViewData : public TkxButtonGroupViewData {
  KL_CLASS_META_EXTERN(TkxCustomRadioGroupViewData, TkxButtonGroupViewData, TkxCustomEditViewDataMeta)
 public:
  using TkxButtonGroupViewData::TkxButtonGroupViewData;
  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  Variant EditValueToDrawValue(TkxCanvas* ACanvas, const Variant& AEditValue,
                               TkxCustomEditViewInfo* AViewInfo) override;
  void GetButtonMetrics(bool AIsNative, TkxButtonGroupButtonMetrics& AMetrics) override;
  void CalculateButtonNativeInfo(TkxGroupBoxButtonViewInfo* AButtonViewInfo) override;

 private:
  int checkedIndex_ = -1;
};

class TkxCustomRadioGroupProperties : public TkxCustomButtonGroupProperties {
  KL_CLASS_EXTERN(TkxCustomRadioGroupProperties, TkxCustomButtonGroupProperties)
 public:
  explicit TkxCustomRadioGroupProperties(TPersistent* AOwner);
  void Assign(TPersistent* Source) override;
  static TkxCustomEditClass ClassGetContainerClass();
  static TkxContainerViewInfoClass ClassGetViewInfoClass() {
    return &TkxCustomRadioGroupViewInfo::StaticClass();
  }
  static TkxCustomEditViewDataClass ClassGetViewDataClass() {
    return &TkxCustomRadioGroupViewData::StaticClass();
  }
  TkxRadioGroupItems* Items() const {
    return static_cast<TkxRadioGroupItems*>(TkxCustomButtonGroupProperties::Items());
  }

  const WideString& DefaultCaption() const { return defaultCaption_; }
  void SetDefaultCaption(const WideString& Value);
  bool IsDefaultCaptionStored() const;
  const Variant& DefaultValue() const { return defaultValue_; }
  void SetDefaultValue(const Variant& Value);
  bool IsDefaultValueStored() const { return !defaultValue_.IsNull(); }

  // The index of the first item whose value (or caption, without a value)
  // matches AEditValue; -1 for none.
  int GetRadioGroupItemIndex(const Variant& AEditValue);
  // The edit value of the item at AIndex; DefaultValue for -1.
  Variant GetItemEditValue(int AIndex);

  TkxButtonGroupItems* CreateItems() override;
  int GetColumnCount() override;
  bool IsValueChangeTracked() override { return true; }
  bool AreChangeEventsSeparate() override { return true; }
  bool CanResetEditValue() override { return true; }
  uint16_t GetSupportedOperations() override;
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText) override;
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;

 private:
  WideString defaultCaption_;
  Variant defaultValue_ = Null();
};

class TkxRadioGroupProperties : public TkxCustomRadioGroupProperties {
  KL_CLASS_EXTERN(TkxRadioGroupProperties, TkxCustomRadioGroupProperties)
 public:
  using TkxCustomRadioGroupProperties::TkxCustomRadioGroupProperties;
};

// ---------------------------------------------------------------------------
// The group and its buttons

// The private message that focuses the button at the index in WParam.
inline constexpr UINT KXM_RADIOGROUPFOCUSBUTTON = WM_APP + 106;

class TkxCustomRadioGroupButton : public TkxRadioButton, public IkxContainerInnerControl {
  KL_CLASS_EXTERN(TkxCustomRadioGroupButton, TkxRadioButton)
  KL_INTERFACES(TkxRadioButton, IkxContainerInnerControl)
 public:
  explicit TkxCustomRadioGroupButton(TComponent* AOwner);
  ~TkxCustomRadioGroupButton() override;

  TkxCustomRadioGroup* RadioGroup() const { return group_; }
  int ButtonIndex();

  // IkxContainerInnerControl
  TWinControl* GetControl() override { return this; }
  TkxContainer* GetControlContainer() override;

  bool IsInplace() override;
  bool IsGroupButton() override { return true; }
  void Click() override;
  bool CanFocus() override;

 protected:
  void WndProc(TMessage& Message) override;
  void CNCommand(TWMCommand& Message) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  void EnterChecking() override;

 private:
  // The group's ItemIndex follows this button; answers whether it changed.
  // AFocused: the button has or is taking the focus (a user's choice).
  bool FollowCheck(bool AFocused);
  bool IsSwallowedKey(WORD Key);

  TkxCustomRadioGroup* group_ = nullptr;
  bool inCommand_ = false;
};

class TkxCustomRadioGroup : public TkxCustomButtonGroup {
  KL_CLASS_EXTERN(TkxCustomRadioGroup, TkxCustomButtonGroup)
 public:
  explicit TkxCustomRadioGroup(TComponent* AOwner, bool AIsInplace = false);
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxRadioGroupProperties::StaticClass();
  }
  TkxCustomRadioGroupProperties* ActiveProperties() {
    return static_cast<TkxCustomRadioGroupProperties*>(GetActiveProperties());
  }
  TkxCustomRadioGroupProperties* Properties() const {
    return static_cast<TkxCustomRadioGroupProperties*>(TkxCustomEdit::Properties());
  }
  TkxCustomRadioGroupButton* Buttons(int Index) const {
    return static_cast<TkxCustomRadioGroupButton*>(ButtonControls(Index));
  }

  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int Value) { SetItemIndexAs(Value, false); }
  bool IsUpdatingButtons() const { return isUpdatingButtons_; }

  TWinControl* CreateButton() override;
  void UpdateButtons() override;
  bool IsButtonDC(HDC ADC) override;
  void Clear() override { SetItemIndex(-1); }
  void Activate(TkxCustomEditData*& AEditData) override;
  void GetTabOrderList(std::vector<TWinControl*>& List) override;
  void FlipChildren(bool AllLevels) { (void)AllLevels; }
  void CursorChanged() override;
  void SetDragMode(TDragMode Value) override;
  void SetDragKind(TDragKind Value) override;
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  bool CanModify() override { return TkxCustomButtonGroup::CanModify(); }
  using TkxCustomEdit::DoEditing;

 protected:
  friend class TkxCustomRadioGroupButton;
  void StoreEditValue(const Variant& AValue, bool AIsUserAction) override;
  void Loaded() override;
  void WndProc(TMessage& Message) override;
  void CMDialogChar(TCMDialogChar& Message) override;
  void CMCtl3DChanged(TMessage& Message) override;
  // AIsUserAction asks DoEditing first and marks the editor modified.
  void SetItemIndexAs(int Value, bool AIsUserAction);
  // In place the buttons are drawn, not controls: a click on one chooses its item.
  void DoButtonClick(int AButtonIndex) override;

 private:
  void SetButtonChecked(int AIndex, bool AChecked);
  // The item AIndex becomes ItemIndex with the change events held till the
  // end; AByUser (a focused choice) asks OnEditing first and posts at once
  // under ImmediatePost. Answers whether ItemIndex changed; false too when a
  // handler freed the group.
  bool ChooseItem(int AIndex, bool AByUser);
  // The items ItemIndex can take: the buttons, or in place the drawn items.
  int ChoiceCount();

  bool isUpdatingButtons_ = false;
  int itemIndex_ = -1;
};

class TkxRadioGroup : public TkxCustomRadioGroup {
  KL_CLASS_EXTERN(TkxRadioGroup, TkxCustomRadioGroup)
 public:
  using TkxCustomRadioGroup::TkxCustomRadioGroup;
  TkxRadioGroupProperties* Properties() const {
    return static_cast<TkxRadioGroupProperties*>(TkxCustomEdit::Properties());
  }
};

void InitializeRadioGroup();
void FinalizeRadioGroup();
// Measures the radio glyph, then registers the radio group's properties.
inline constexpr TUnitEntry kxRadioGroupUnit{"kxRadioGroup", InitializeRadioGroup,
                                             FinalizeRadioGroup};
