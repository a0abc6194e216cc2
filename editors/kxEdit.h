// The base control of every editor: the edit value and the display value,
// the properties in effect (its own or a repository item's), validation when
// the user leaves or presses Enter, the modified flags, the change events with
// their locks, posting to the data binding or to an in-place host, the keys
// all editors share, the clipboard messages and automatic height. The base
// has no inner control and draws nothing: descendants supply both.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "ControlRef.h"
#include "ExtCtrls.h"
#include "kxEditProperties.h"
#include "kxEditRepository.h"
#include "kxEditStyles.h"
#include "kxEditViewInfo.h"

class TkxCustomEditData;

// The inner control of an editor, as the base drives it.
struct IkxCustomInnerEdit : IInterface {
  KL_INTERFACE_ID(IkxCustomInnerEdit, "{5C0E6A8B-3D1F-4B7A-8F21-6E9D4C2B1A07}")
  virtual TWinControl* GetControl() = 0;
  virtual void SetFocus() = 0;
  virtual void SetOwnerEdit(TkxCustomEdit* AValue) = 0;
  virtual void SetOnChange(TNotifyEvent AValue) = 0;
  virtual void SetReadOnly(bool AValue) = 0;

 protected:
  ~IkxCustomInnerEdit() = default;
};

using TkxEditEditingEvent = TEvent<void(TObject* Sender, bool& CanEdit)>;

// The private message that raises a queued error after the current message.
inline constexpr UINT KXM_EDITDEFERREDERROR = WM_APP + 105;

// Class references of editors: the component constructor, the in-place
// constructor and the class-level operations. A descendant answers one of
// them by declaring a static member of the same name (ClassGetPropertiesClass
// and so on), which hides its ancestor's.
class TkxCustomEditMeta : public TPublishedMeta<TComponentMeta> {
 public:
  using TPublishedMeta<TComponentMeta>::TPublishedMeta;
  virtual TkxCustomEdit* CreateInplace(TComponent* AOwner) const;
  virtual TkxCustomEditPropertiesClass GetPropertiesClass() const = 0;
  virtual TkxEditDataBindingClass GetDataBindingClass() const = 0;
  virtual TComponentClass GetInnerControlClass() const = 0;
  virtual TClass GetEditDataClass() const = 0;

  template <class Base, class C>
  class Ctor : public TPublishedMeta<TComponentMeta>::Ctor<Base, C> {
   public:
    using TPublishedMeta<TComponentMeta>::Ctor<Base, C>::Ctor;
    TkxCustomEdit* CreateInplace(TComponent* AOwner) const override;
    TkxCustomEditPropertiesClass GetPropertiesClass() const override {
      return C::ClassGetPropertiesClass();
    }
    TkxEditDataBindingClass GetDataBindingClass() const override {
      return C::ClassGetDataBindingClass();
    }
    TComponentClass GetInnerControlClass() const override { return C::ClassGetInnerControlClass(); }
    TClass GetEditDataClass() const override { return C::ClassGetEditDataClass(); }
  };
};

// The editor's side of the repository item's listener list.
class TkxEditRepositoryItemListenerEditHelper : public TObject,
                                                public IkxEditRepositoryItemListener {
  KL_CLASS_EXTERN(TkxEditRepositoryItemListenerEditHelper, TObject)
 public:
  explicit TkxEditRepositoryItemListenerEditHelper(TkxCustomEdit* AEdit) : edit_(AEdit) {}
  TkxCustomEdit* Edit() const { return edit_; }

  // Not reference counted: the editor frees the helper.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(-1); }
  unsigned long __stdcall _Release() override { return static_cast<unsigned long>(-1); }
  // The editor forgets the item directly: no properties change, no reconnection.
  void ItemRemoved(TkxEditRepositoryItem* AItem) override;
  void PropertiesChanged(TkxEditRepositoryItem* AItem) override;
  bool GetInterface(const TGUID& iid, void** obj) override;

 private:
  TkxCustomEdit* edit_;
};

class TkxCustomEdit : public TkxContainer {
  KL_CLASS_META_EXTERN(TkxCustomEdit, TkxContainer, TkxCustomEditMeta)
  KL_PUBLISHED()
 public:
  // AIsInplace is fixed for the editor's life (see CreateInplace).
  explicit TkxCustomEdit(TComponent* AOwner, bool AIsInplace = false);
  ~TkxCustomEdit() override;
  // The steps that call the editor's own operations, after the container's.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The class-level operations.
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxCustomEditProperties::StaticClass();
  }
  static TkxEditDataBindingClass ClassGetDataBindingClass() {
    return &TkxEditDataBinding::StaticClass();
  }
  static TComponentClass ClassGetInnerControlClass() { return nullptr; }
  static TClass ClassGetEditDataClass() { return nullptr; }
  TkxCustomEditPropertiesClass GetPropertiesClass() const { return Meta()->GetPropertiesClass(); }
  TkxEditDataBindingClass GetDataBindingClass() const { return Meta()->GetDataBindingClass(); }
  TComponentClass GetInnerControlClass() const { return Meta()->GetInnerControlClass(); }
  TClass GetEditDataClass() const { return Meta()->GetEditDataClass(); }

  // The properties in effect: the repository item's unless the form is being
  // read or written, else the own ones.
  TkxCustomEditProperties* GetActiveProperties();
  TkxCustomEditProperties* Properties() const { return properties_; }
  TkxEditDataBinding* DataBinding() const { return dataBinding_; }
  IkxCustomInnerEdit* InnerEdit() const { return innerEdit_; }
  TkxEditRepositoryItem* RepositoryItem() const { return repositoryItem_; }
  // Raises when the item's properties class does not fit; then nothing changes.
  void SetRepositoryItem(TkxEditRepositoryItem* Value);
  // The repository item's listener, delegated to the helper object.
  IkxEditRepositoryItemListener* RepositoryItemListener() const { return repositoryListener_; }
  // Also answers the repository listener, through the helper.
  bool GetInterface(const TGUID& iid, void** obj) override;
  bool IsInplace() override { return isInplace_; }

  Variant EditValue() { return GetEditValue(); }
  bool Modified() const { return modified_; }
  void SetModified(bool Value);
  bool ModifiedAfterEnter() const { return modifiedAfterEnter_; }
  void SetModifiedAfterEnter(bool Value);
  void SaveModified();
  // Nothing on an empty stack.
  void RestoreModified();
  int SavedModifiedCount() const { return static_cast<int>(savedModified_.size()); }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);

  bool ValidateEdit(bool ARaiseExceptionOnError);
  void PostEditValue(bool AValidate = false);
  bool CanPostEditValue();
  void LockChangeEvents(bool ALock, bool AInvokeChangedOnUnlock = true);
  void LockClick(bool ALock);
  void LockEditValueChanging(bool ALock);

  // Raises AText in the editor once the current message has been handled.
  void PostDeferredError(const AnsiString& AText);
  // The in-place edit data handed in by the last activation; nil once freed.
  TkxCustomEditData* EditData() const { return editData_; }
  bool IsInnerControlHooked() const;
  // The double-click timer that ActivateByMouse starts is running.
  bool IsDblClickTimerActive() const;

  TKeyEvent OnAfterKeyDown;
  TkxEditEditingEvent OnEditing;
  TNotifyEvent OnPostEditValue;
  TNotifyEvent PropertiesEvents;

  // The table of virtual operations, in order.
  virtual void AdjustInnerControlBounds(int AContentHeight);
  virtual void EndPostEditValue() { isPosting_ = false; }
  virtual void BeginPostEditValue() { isPosting_ = true; }
  virtual bool CanAutoHeight() { return true; }
  virtual bool CanAutoWidth() { return false; }
  virtual bool IsEditingKey(WORD Key, TShiftState Shift);
  virtual bool IsEditingChar(char Key);
  virtual bool CanModify();
  virtual void InnerControlChanged(TObject* Sender);
  virtual IkxCustomInnerEdit* CreateInnerControl();
  // A view data of the active properties for the editor's style; the caller frees it.
  virtual TkxCustomEditViewData* CreateViewData();
  virtual void ClickDefaultButton();
  // AButtonIndex is a view info slot; the event gets the collection index.
  virtual void DoButtonClick(int AButtonIndex);
  virtual void DoButtonDown(int AButtonIndex) { (void)AButtonIndex; }
  virtual void DoButtonUp(int AButtonIndex) { (void)AButtonIndex; }
  virtual void DoEditKeyDown(WORD& Key, TShiftState Shift);
  virtual void DoEditKeyPress(char& Key) { CanProcessKeyPress(Key); }
  virtual void DoEditKeyUp(WORD& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual void GetEditSizeProperties(TkxEditSizeProperties& ASizeProperties);
  virtual WideString GetDisplayText() { return WideString(); }
  virtual Variant GetEditValue() { return editValue_; }
  virtual void HandleValidationError(const AnsiString& AErrorText);
  virtual void ResetEditData(TkxCustomEditData* AEditData) { (void)AEditData; }
  virtual void InitializeInnerControl();
  virtual void InitializeViewData(TkxCustomEditViewData* AViewData);
  virtual bool IsEditingAllowed() { return true; }
  virtual void ApplyDisplayValue(const Variant& ADisplayValue) { (void)ADisplayValue; }
  virtual void StoreEditValue(const Variant& AValue, bool AIsUserAction);
  virtual void SetDisplayValueKeepModified(const Variant& ADisplayValue);
  virtual bool IsActiveControl();
  virtual bool CanClickWhileLoading() { return false; }
  virtual bool IsInnerControlVisible() { return false; }
  virtual bool IsButtonClickKey(WORD Key, TShiftState Shift);
  virtual bool IsEditValueStored() { return !editValue_.IsNull(); }
  virtual bool IsRepositoryItemAcceptable(TkxEditRepositoryItem* AItem);
  virtual bool IsValidChar(char Key);
  virtual void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                   bool AEditFocused);
  virtual void ProcessButtonStateChange(TkxCustomEditViewInfo* APrevViewInfo);
  virtual void PropertiesChanged(TObject* Sender);
  // The properties' notice runs as a step (see PropertiesChangedStep).
  void PropertiesChangedStep(TObject* Sender);
  virtual void RepositoryItemChanged() {}
  virtual void RepositoryItemChanging() {}
  virtual void RevertEditValue();
  virtual bool SendsActivationKey(char Key) {
    (void)Key;
    return true;
  }
  virtual bool TrySetDisplayText(const WideString& AText) {
    (void)AText;
    return false;
  }
  virtual void SetEditValue(const Variant& AValue);
  virtual void ChangeEditValue(const Variant& AValue);
  virtual void SetInnerControlValue(const Variant& ADisplayValue) { (void)ADisplayValue; }
  virtual void SynchronizeDisplayValue() {}
  virtual void SynchronizeEditValue() {}
  virtual bool NeedsDataRefreshOnFocus() { return true; }
  virtual void UpdateDrawValue() {}
  virtual bool CanProcessKeyDown(WORD& Key, TShiftState Shift);
  virtual bool CanProcessKeyPress(char& Key);
  virtual bool HandlesNavigationKeys() { return false; }
  // In-place activation (kxInplaceEdit.cpp). The inner control's messages
  // pass through InnerControlWindowProc while ActivateByKey runs.
  virtual void InnerControlWindowProc(TMessage& Message);
  virtual void HookInnerControlWindowProc();
  virtual void UnhookInnerControlWindowProc();
  virtual void Activate(TkxCustomEditData*& AEditData);
  virtual void ActivateByKey(char Key, TkxCustomEditData*& AEditData);
  virtual void ActivateByMouse(TShiftState Shift, int X, int Y, TkxCustomEditData*& AEditData);
  // Validates, raising the error text; False for an invalid value without text.
  virtual bool Deactivate();
  virtual void Clear() { SetEditValue(Null()); }
  virtual void CopyToClipboard() {}
  virtual void CutToClipboard() {}
  virtual bool HasPopupWindow() { return false; }
  virtual bool IsEditFocused() { return Focused(); }
  virtual void PasteFromClipboard() {}
  virtual void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                                bool AEditFocused) {
    (void)ADisplayValue, (void)AEditValue, (void)AEditFocused;
  }
  virtual void SelectAll() {}

  // The container's operations. The style and view info classes are those
  // of the editor kind, as its properties class answers them.
  TkxContainerStyleClass GetStyleClass() override { return GetPropertiesClass()->GetStyleClass(); }
  // The editor style; the editor kinds' properties classes answer editor styles.
  TkxCustomEditStyle* Style() const {
    return static_cast<TkxCustomEditStyle*>(TkxContainer::Style());
  }
  void SetStyle(TkxCustomEditStyle* Value) { TkxContainer::SetStyle(Value); }
  // The font of its text: the style's, or the control's own while a host that
  // made the editor in place has not given it its style's font yet.
  TFont* StyleFont() const {
    TFont* font = Style()->Font();
    return font ? font : Font();
  }
  // The base has no buttons and no popup: it hides their style values.
  TkxContainerStyleValues GetHiddenStyleValues() override {
    return {svButtonStyle, svButtonTransparency, svPopupBorderStyle};
  }
  TkxContainerViewInfoClass GetViewInfoClass() override {
    return GetPropertiesClass()->GetViewInfoClass();
  }
  // The bounds less the border extent, the border kept on the edges of Edges.
  void GetVisibleBounds(TRect& R) override;
  void SetInnerControlBounds() override;
  bool WantsTab() override { return true; }
  void SetFocusToInnerControl() override;
  void FocusChanged() override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  // Recalculates the view info with the editor's view data, repaints what
  // changed and reports button presses and clicks for mouse events.
  bool RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                             bool AIsMouseEvent) override;
  // Hot buttons become normal.
  void MouseLeave(TControl* AControl) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

  // The editor's view info.
  TkxCustomEditViewInfo* EditViewInfo() const {
    return static_cast<TkxCustomEditViewInfo*>(ViewInfo());
  }
  // The view info slot of the button holding the mouse capture, or -1.
  int CapturedButtonIndex() const { return capturedButtonIndex_; }
  // Set while RefreshContainerState brings the window region up to date.
  bool IsPaintingBorder() const { return paintingBorder_; }

 protected:
  // Set while a change comes from typing, pasting, cutting or clearing.
  bool IsUserAction() const { return userAction_; }
  void SetUserAction(bool Value) { userAction_ = Value; }
  // The edit value is being posted.
  bool IsPostingEditValue() const { return isPosting_; }
  // The last Escape reverted the value.
  bool IsEscapeHandled() const { return escapeHandled_; }
  // Keeps a new edit value without showing it or reporting a change: for a
  // value taken from the display text.
  void StoreEditValueQuietly(const Variant& AValue) { editValue_ = AValue; }
  bool DoEditing();
  void DoChange();
  void DoEditValueChanged();
  void DoClick();
  void DoAfterKeyDown(WORD& Key, TShiftState Shift);
  bool IsClickLocked() const { return clickLock_ > 0; }

  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool CanResize(int& NewWidth, int& NewHeight) override;
  void CreateHandle() override;
  void WndProc(TMessage& Message) override;
  void Click() override;
  // Over a button: a press at the cursor and a click, so that a fast second
  // click presses the button again; elsewhere OnDblClick.
  void DblClick() override;
  void DoEnter() override;
  void DoExit() override;
  void KeyPress(char& Key) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  // The needed height for AutoSize; no automatic height without view data.
  virtual bool GetEditNeededHeight(int& AHeight) {
    (void)AHeight;
    return false;
  }
  // The height of the inner control's content within ANeededHeight.
  virtual int GetEditContentHeight(int ANeededHeight) { return ANeededHeight; }

 private:
  const TkxCustomEditMeta* Meta() const {
    return static_cast<const TkxCustomEditMeta*>(ClassType());
  }
  // Sets the user-action flag for the scope's length.
  auto UserAction(bool AValue);
  void ExitProcessing();
  void FireDeferredError(WPARAM ASequence);
  // The automatic height and the inner control's place; false when the
  // needed size cannot be known yet (no window).
  bool CheckAutoSize();
  bool IsLoading() const;
  // Stops the double-click timer that ActivateByMouse starts.
  void DblClickTimerHandler(TObject* Sender);

  bool autoSize_ = true;
  int capturedButtonIndex_ = -1;
  bool deferredChange_ = false;
  bool deferredEditValueChanged_ = false;
  int changeEventsLock_ = 0;
  int clickLock_ = 0;
  TTimer* dblClickTimer_ = nullptr;
  TControlRef<TkxCustomEditData> editData_;
  int editValueChangingLock_ = 0;
  bool lastFocusState_ = false;
  IkxCustomInnerEdit* innerEdit_ = nullptr;
  bool validated_ = false;
  bool escapeHandled_ = false;
  bool isInplace_;
  bool isPosting_ = false;
  bool userAction_ = false;
  bool modified_ = false;
  bool modifiedAfterEnter_ = false;
  Variant prevEditValue_;
  std::vector<std::pair<bool, bool>> savedModified_;
  friend class TkxEditRepositoryItemListenerEditHelper;
  // Shows a field's display text over its raw value without a change report.
  friend class TkxDBEditDataBinding;
  TkxEditRepositoryItem* repositoryItem_ = nullptr;
  TkxEditRepositoryItemListenerEditHelper* repositoryListener_ = nullptr;
  bool refocusing_ = false;
  bool paintingBorder_ = false;
  // Where the last double click happened.
  TPoint dblClickPos_;
  TkxEditDataBinding* dataBinding_ = nullptr;
  Variant editValue_;
  TkxCustomEditProperties* properties_ = nullptr;
  // Errors waiting for their message, by sequence number; nothing else is
  // ever raised by that message.
  std::deque<std::pair<WPARAM, AnsiString>> deferredErrors_;
  WPARAM lastDeferredError_ = 0;
  // The inner control whose window procedure is hooked, and the one saved.
  TControlRef<TWinControl> hookedInnerControl_;
  TWndMethod savedInnerWindowProc_;
};

template <class Base, class C>
TkxCustomEdit* TkxCustomEditMeta::Ctor<Base, C>::CreateInplace(TComponent* AOwner) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TComponent*, bool>) {
    return Base::CreateInplace(AOwner);
  } else {
    return ::Create<C>(AOwner, true);
  }
}

void InitializeEdit();
void FinalizeEdit();
// Frees the registry of properties classes at the end.
inline constexpr TUnitEntry kxEditUnit{"kxEdit", InitializeEdit, FinalizeEdit};
