// The masked text editor with a drop-down button that opens a popup window
// below or above it: the base of every editor with a drop-down part. What
// the popup shows belongs to the descendant; this unit owns the protocol:
// when the popup opens and closes, whether closing accepts, which keys and
// clicks toggle it, what typing, the wheel, focus and hints do while it is
// open, and how a size the user gave the popup is remembered.
#pragma once

#include "Forms.h"
#include "kxEditMessages.h"
#include "kxEditPopupWindow.h"
#include "kxInplaceEdit.h"
#include "kxLookAndFeel.h"
#include "kxMaskEdit.h"
#include "kxTextEditViewInfo.h"

class TkxCustomDropDownEdit;

// ---------------------------------------------------------------------------
// TkxCustomDropDownEditProperties

class TkxCustomDropDownEditProperties : public TkxCustomMaskEditProperties {
  KL_CLASS_EXTERN(TkxCustomDropDownEditProperties, TkxCustomMaskEditProperties)
 public:
  explicit TkxCustomDropDownEditProperties(TPersistent* AOwner);
  // The drop-down button exists once the buttons do.
  void AfterConstruction() override;

  static TkxCustomEditViewDataClass ClassGetViewDataClass();
  static TkxCustomEditClass ClassGetContainerClass();

  // Every drop-down setting through its writer inside one change block, so
  // that copied sizes are clamped to the copied minimums.
  void Assign(TPersistent* Source) override;
  // The drop-down button's kind follows its glyph.
  void Changed() override;
  // The lookup data's list fills and sizes the popup.
  bool LookupDataSizesPopup() override { return true; }

  // The table of virtual operations this class adds, in order.
  virtual int GetDropDownButtonIndex() { return 0; }
  // A left click in the text area opens the popup.
  virtual bool DropsDownOnClick() { return false; }
  // The immediate post of an accepting close waits until the popup closed.
  virtual bool DefersPostToCloseUp() { return false; }
  virtual TkxCustomEditPopupWindowClass GetPopupWindowClass() {
    return &TkxCustomEditPopupWindow::StaticClass();
  }
  // The popup takes the keyboard focus.
  virtual bool PopupTakesFocus() { return false; }

  // The glyph of button GlyphButtonIndex; nil when that button does not exist.
  TBitmap* ButtonGlyph();
  void SetButtonGlyph(TBitmap* Value);
  int GlyphButtonIndex() const { return glyphButtonIndex_; }
  // Moves the glyph from the old button to AIndex.
  void SetGlyphButtonIndex(int AIndex);
  bool ImmediateDropDown() const { return immediateDropDown_; }
  void SetImmediateDropDown(bool Value) { immediateDropDown_ = Value; }
  bool ImmediatePopup() const { return immediatePopup_; }
  void SetImmediatePopup(bool Value) { immediatePopup_ = Value; }
  TAlignment PopupAlignment() const { return popupAlignment_; }
  void SetPopupAlignment(TAlignment Value);
  bool PopupAutoSize() const { return popupAutoSize_; }
  void SetPopupAutoSize(bool Value) { popupAutoSize_ = Value; }
  bool PopupClientEdge() const { return popupClientEdge_; }
  void SetPopupClientEdge(bool Value);
  // Below PopupMinHeight reads PopupMinHeight; stored without a change.
  int PopupHeight() const { return popupHeight_; }
  void SetPopupHeight(int Value);
  int PopupMinHeight() const { return popupMinHeight_; }
  void SetPopupMinHeight(int Value);
  int PopupMinWidth() const { return popupMinWidth_; }
  void SetPopupMinWidth(int Value);
  bool PopupSizeable() const { return popupSizeable_; }
  void SetPopupSizeable(bool Value);
  bool PopupSysPanelStyle() const { return popupSysPanelStyle_; }
  void SetPopupSysPanelStyle(bool Value);
  // 0 is the editor's width and stays 0 whatever the minimum.
  int PopupWidth() const { return popupWidth_; }
  void SetPopupWidth(int Value);

  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnInitPopup;
  TNotifyEvent OnPopup;

 private:
  // The button's kind follows whether AButton has a glyph image.
  static void SyncButtonKind(TkxEditButton* AButton);
  TkxEditButton* ButtonAt(int AIndex);
  template <class T>
  void SetChanging(T& AField, const T& Value) {
    if (AField == Value) return;
    AField = Value;
    Changed();
  }

  int glyphButtonIndex_ = 0;
  bool immediateDropDown_ = true;
  bool immediatePopup_ = false;
  bool inChanged_ = false;
  TAlignment popupAlignment_ = taLeftJustify;
  bool popupAutoSize_ = true;
  bool popupClientEdge_ = false;
  int popupHeight_ = 0;
  int popupMinHeight_ = 0;
  int popupMinWidth_ = 0;
  bool popupSizeable_ = false;
  bool popupSysPanelStyle_ = false;
  int popupWidth_ = 0;
};

// ---------------------------------------------------------------------------
// TkxCustomDropDownEditData

// The popup size an in-place editor remembers for one column.
class TkxCustomDropDownEditData : public TkxCustomEditData {
  KL_CLASS_EXTERN(TkxCustomDropDownEditData, TkxCustomEditData)
 public:
  using TkxCustomEditData::TkxCustomEditData;
  bool PopupSizeChanged = false;
  int PopupWidth = 0;
  int PopupHeight = 0;
};

// ---------------------------------------------------------------------------
// TkxCustomDropDownEditViewData

class TkxCustomDropDownEditViewData : public TkxCustomTextEditViewData {
  KL_CLASS_EXTERN(TkxCustomDropDownEditViewData, TkxCustomTextEditViewData)
 public:
  using TkxCustomTextEditViewData::TkxCustomTextEditViewData;

  // The editor's popup was open when the view data was made.
  bool PopupOpen = false;
  // Copied from the editor.
  bool PopupOpenUnderMouse = false;

  // The click that closes an open popup over the drop-down button does not
  // press that button again.
  bool CanPressButton(TkxCustomEditViewInfo* AViewInfo, int AButtonIndex) override;
  // Also the selected look of a focused fixed list with its popup closed.
  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
};

// ---------------------------------------------------------------------------
// TkxEditPopupControlLookAndFeel

// The master look and feel of the controls in an editor's popup: the kind
// the editor's buttons look like and the editor's theme flag.
class TkxEditPopupControlLookAndFeel : public TkxLookAndFeel {
  KL_CLASS_EXTERN(TkxEditPopupControlLookAndFeel, TkxLookAndFeel)
 public:
  // AOwner is the editor.
  explicit TkxEditPopupControlLookAndFeel(TPersistent* AOwner);

  TkxCustomDropDownEdit* Edit() const { return edit_; }
  TkxLookAndFeelKind GetEffectiveKind() const override;
  bool GetEffectiveNativeStyle() const override;
  // Announces the values whose effective value moved away from the cached one.
  void SynchronizeWithEditor();

 private:
  TkxCustomDropDownEdit* edit_;
};

// ---------------------------------------------------------------------------
// TkxCustomDropDownInnerEdit

class TkxCustomDropDownInnerEdit : public TkxCustomInnerTextEdit {
  KL_CLASS_EXTERN(TkxCustomDropDownInnerEdit, TkxCustomInnerTextEdit)
 public:
  using TkxCustomInnerTextEdit::TkxCustomInnerTextEdit;
  // Releasing Alt alone drops the characters waiting for this window, so
  // that Alt+Down leaves none behind.
  void KeyUp(WORD& Key, TShiftState Shift) override;

 protected:
  void WndProc(TMessage& Message) override;
};

// ---------------------------------------------------------------------------
// TkxCustomDropDownEdit

class TkxCustomDropDownEdit : public TkxCustomMaskEdit {
  KL_CLASS_EXTERN(TkxCustomDropDownEdit, TkxCustomMaskEdit)
 public:
  explicit TkxCustomDropDownEdit(TComponent* AOwner, bool AIsInplace = false);
  ~TkxCustomDropDownEdit() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxCustomDropDownEditProperties::StaticClass();
  }
  static TComponentClass ClassGetInnerControlClass() {
    return &TkxCustomDropDownInnerEdit::StaticClass();
  }
  static TClass ClassGetEditDataClass() { return &TkxCustomDropDownEditData::StaticClass(); }

  TkxCustomDropDownEditProperties* ActiveProperties() {
    return static_cast<TkxCustomDropDownEditProperties*>(GetActiveProperties());
  }
  TkxCustomDropDownEditProperties* Properties() const {
    return static_cast<TkxCustomDropDownEditProperties*>(TkxCustomEdit::Properties());
  }
  TkxCustomEditPopupWindow* PopupWindow() const { return popupWindow_; }
  TkxEditPopupControlLookAndFeel* PopupLookAndFeel() const { return popupLookAndFeel_; }
  bool DroppedDown() { return HasPopupWindow(); }
  void SetDroppedDown(bool Value);
  bool PopupSizeChanged() const { return popupSizeChanged_; }
  void SetPopupSizeChanged(bool Value) { popupSizeChanged_ = Value; }
  bool PopupOpenUnderMouse() const { return popupOpenUnderMouse_; }
  bool SkipListMouseMove() const { return skipListMouseMove_; }
  void SetSkipListMouseMove(bool Value) { skipListMouseMove_ = Value; }
  // The rectangle the popup is placed against, in the parent's coordinates.
  TRect GetPopupAnchorRect();

  // The table of virtual operations this class adds, in order.
  virtual bool CanDropDown() { return false; }
  // Closes the popup, accepting the highlighted item with AAccept.
  virtual void CloseUp(bool AAccept);
  virtual void CreatePopupWindow();
  virtual void DoInitPopup();
  virtual void DoPopup();
  // Opens the popup: it shows once its posted show message is handled.
  virtual void DropDown();
  virtual TWinControl* GetPopupFocusedControl();
  // The size of the popup's content; every descendant with a popup supplies it.
  virtual void CalculatePopupSize(TSize& ASize);
  virtual void InitializeLookupList();
  virtual void SetupPopupWindow();
  virtual void PopupLookAndFeelChanged(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChanged) {
    (void)Sender, (void)AChanged;
  }
  // The content fills ARect of the popup.
  virtual void ArrangePopupContent(const TRect& ARect);
  virtual void PreparePopupWindow();

  // The handlers of the popup window's events.
  virtual void PopupWindowClosed(TObject* Sender);
  virtual void PopupWindowCloseQuery(TObject* Sender, bool& CanClose);
  virtual void PopupWindowClosing(TObject* Sender) { (void)Sender; }
  virtual void PopupWindowShowing(TObject* Sender) { (void)Sender; }
  virtual void PopupWindowShowed(TObject* Sender);

  // The operations of the editors it answers.
  bool HasPopupWindow() override;
  bool Focused() override;
  TkxContainerStyleValues GetHiddenStyleValues() override { return {}; }
  bool IsLookupNavigationEnabled(bool AByMouseWheel) override;
  bool IsButtonClickKey(WORD Key, TShiftState Shift) override;
  bool SendsActivationKey(char Key) override;
  void DoButtonDown(int AButtonIndex) override;
  void PropertiesChanged(TObject* Sender) override;
  void ResetEditData(TkxCustomEditData* AEditData) override;
  TkxCustomEditViewData* CreateViewData() override;
  bool RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                             bool AIsMouseEvent) override;
  void DoEditKeyDown(WORD& Key, TShiftState Shift) override;
  void DoEditKeyPress(char& Key) override;
  void Activate(TkxCustomEditData*& AEditData) override;
  void ActivateByKey(char Key, TkxCustomEditData*& AEditData) override;
  void ActivateByMouse(TShiftState Shift, int X, int Y, TkxCustomEditData*& AEditData) override;
  bool Deactivate() override;
  void PasteFromClipboard() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void StyleChanged(TObject* Sender) override;

 protected:
  void CreateHandle() override;
  void DoExit() override;
  void DoStartDock(TDragDockObject*& DragObject) override;
  void WndProc(TMessage& Message) override;
  // Posts the character to the popup for the control focused in it.
  void PostCharToPopup(char AChar);

 private:
  bool UsesLookupData();
  // The lookup list's current key changed since APrevKey: the click event.
  void ClickIfKeyChanged(const Variant& APrevKey);
  void SynchronizeLookupAfterPaste();

  bool activatingByMouse_ = false;
  bool popupOpenUnderMouse_ = false;
  TkxEditPopupControlLookAndFeel* popupLookAndFeel_ = nullptr;
  bool skipListMouseMove_ = false;
  bool popupSizeChanged_ = false;
  TkxCustomEditPopupWindow* popupWindow_ = nullptr;
};

// An editor's HasPopupWindow, for hosts.
bool HasEditPopupWindow(TkxCustomEdit* AEditor);
