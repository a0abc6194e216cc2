/*
 * Implements the common base of an editor control: it holds one edit value, shows it through an
 * optional inner control or its own drawing, and hands it to a data binding or, in place, to a
 * host. User input asks DoEditing for permission, reaches StoreEditValue, which sets the modified
 * flags and raises the change events, and is validated and posted later. Settings come from the
 * active properties, which are the editor's own or a repository item's. RefreshContainerState
 * recalculates the view and turns changes of button state into button events. Lock counters and
 * saved flags must stay balanced, and handlers may free the editor, hence the scope guards and
 * live tokens.
 */
#include "kxEdit.h"

#include <memory>

#include "Forms.h"
#include "UIService.h"
#include "kxEditConsts.h"
#include "kxEditDrawUtils.h"
#include "kxEditGuard.h"
#include "kxVariants.h"

// Reached when a metaclass supplies no in-place creation of its own; the error carries the class
// name so that the culprit can be found.
TkxCustomEdit* TkxCustomEditMeta::CreateInplace(TComponent*) const {
  AbstractError(ClassName().c_str());
}

// ---------------------------------------------------------------------------
// Repository listener

long __stdcall TkxEditRepositoryItemListenerEditHelper::QueryInterface(const TGUID& iid,
                                                                       void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

bool TkxEditRepositoryItemListenerEditHelper::GetInterface(const TGUID& iid, void** obj) {
  // The cast to the interface comes before the store into the void pointer, because an interface
  // base may sit at another address than the object itself.
  if (iid == IkxEditRepositoryItemListener::IID) {
    *obj = static_cast<IkxEditRepositoryItemListener*>(this);
    return true;
  }
  return TObject::GetInterface(iid, obj);
}

// Only forgets the pointer: it neither calls RemoveListener nor runs the RepositoryItemChanging
// and RepositoryItemChanged hooks that SetRepositoryItem runs. An item other than the current one
// is ignored.
void TkxEditRepositoryItemListenerEditHelper::ItemRemoved(TkxEditRepositoryItem* AItem) {
  if (edit_->repositoryItem_ != AItem) return;
  edit_->repositoryItem_ = nullptr;
  // Silently: the own properties are in effect again and must be heard
  // again, but nothing is refreshed.
  if (!edit_->IsLoading() && !edit_->IsContainerDestroying())
    edit_->properties_->OnPropertiesChanged =
        TNotifyEvent(edit_, &TkxCustomEdit::PropertiesChangedStep);
}

void TkxEditRepositoryItemListenerEditHelper::PropertiesChanged(TkxEditRepositoryItem* AItem) {
  // While loading, the refresh is left to Loaded, which applies the active properties in any case.
  if (edit_->IsLoading() || edit_->IsContainerDestroying()) return;
  edit_->PropertiesChangedStep(AItem->Properties());
}

// ---------------------------------------------------------------------------
// Life

TkxCustomEdit::TkxCustomEdit(TComponent* AOwner, bool AIsInplace)
    : TkxContainer(AOwner), isInplace_(AIsInplace) {}

// Sets the flag for the life of the returned object and then puts the earlier value back, so
// scopes nest: a false scope inside a true one ends with true again. The result must be kept in a
// named variable, since a temporary would end the scope at once. While the flag is true,
// StoreEditValue asks for permission and marks the value as modified.
auto TkxCustomEdit::UserAction(bool AValue) {
  const bool saved = userAction_;
  userAction_ = AValue;
  // What runs in the scope may free the editor.
  return TkxEditScopeExit([this, saved, alive = TLiveToken(this)] {
    if (alive) userAction_ = saved;
  });
}

bool TkxCustomEdit::IsLoading() const {
  return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
}

// The parts are made here and not in the constructor, because the class getters are virtual and a
// C++ constructor would not reach a descendant's override. The properties come first, since the
// later steps read them.
void TkxCustomEdit::AfterConstruction() {
  TkxContainer::AfterConstruction();
  // The container cleared its flag; it stays set over the editor's own steps.
  SetCreating(true);
  {
    TkxEditScopeExit endCreating([this] { SetCreating(false); });
    properties_ = GetPropertiesClass()->CreateProperties(this);
    properties_->SetOwningEdit(this);
    TControlStyle cs = ControlStyle();
    cs.Include(csCaptureMouse);
    cs.Include(csSetCaption);
    SetControlStyle(cs);
    SetTabStop(true);
    // Null for an editor without an inner window; later code tests innerEdit_ before using it.
    innerEdit_ = CreateInnerControl();
    if (innerEdit_) {
      InitializeInnerControl();
      SetInnerControl(innerEdit_->GetControl());
    }
    dataBinding_ = GetDataBindingClass()->Create(this);
    // An in-place editor starts with automatic height off, and SetAutoSize refuses to turn it on.
    autoSize_ = !isInplace_;
    // -1 means that no button is captured; 0 is already a valid button index.
    capturedButtonIndex_ = -1;
    editValue_ = Null();
    // Settings read with a stored form notify nobody until Loaded.
    if (!IsLoading())
      GetActiveProperties()->OnPropertiesChanged =
          TNotifyEvent(this, &TkxCustomEdit::PropertiesChangedStep);
    // An in-place editor claims keys that a form would otherwise use to move between controls. Tab
    // is added only when the class has no inner control.
    if (isInplace_) {
      TkxWantedKeys keys;
      keys.Include(kxwkAll);
      keys.Include(kxwkArrows);
      if (!GetInnerControlClass()) keys.Include(kxwkTab);
      SetWantedKeys(keys);
    }
    repositoryListener_ = Create<TkxEditRepositoryItemListenerEditHelper>(this);
    // Created stopped. While it runs, which is at most the system's double-click time, MouseDown
    // takes a left press as the second click of a double click.
    dblClickTimer_ = Create<TTimer>(nullptr);
    dblClickTimer_->SetEnabled(false);
    dblClickTimer_->SetInterval(GetDoubleClickTime());
  }
  if (!isInplace_) {
    properties_->SetDefaultValuesProvider(dataBinding_->GetDefaultValuesProvider());
    dataBinding_->RefreshUnboundValue();
  }
  // Runs after the creating flag is cleared and with all parts in place, because the refresh
  // builds its view data from the inner control and the properties.
  PropertiesChanged(GetActiveProperties());
  dataBinding_->UpdateDisplayValue();
}

// Cuts the ties to other objects while the editor is still whole. The listener leaves the item
// before it is freed, or the item would keep a dead pointer.
void TkxCustomEdit::BeforeDestruction() {
  TkxContainer::BeforeDestruction();
  FreeAndNil(dblClickTimer_);
  if (repositoryItem_) repositoryItem_->RemoveListener(repositoryListener_);
  repositoryItem_ = nullptr;
  FreeAndNil(repositoryListener_);
  // Only the pointer is dropped: the inner control was created with the editor as its owner, and
  // the owner frees it.
  innerEdit_ = nullptr;
  if (!isInplace_ && properties_) properties_->SetDefaultValuesProvider(nullptr);
}

// After BeforeDestruction the timer, the item and the listener are already null, so those steps do
// nothing a second time. The properties have by then let go of the binding's provider, so the
// binding can be freed before them.
TkxCustomEdit::~TkxCustomEdit() {
  FreeAndNil(dblClickTimer_);
  if (repositoryItem_) repositoryItem_->RemoveListener(repositoryListener_);
  FreeAndNil(repositoryListener_);
  FreeAndNil(dataBinding_);
  FreeAndNil(properties_);
}

// Catches up on what was held back while the form was read: the unbound value, the bounds, the
// properties and the style.
void TkxCustomEdit::Loaded() {
  TkxContainer::Loaded();
  if (!isInplace_) dataBinding_->RefreshUnboundValue();
  SetInnerControlBounds();
  // With a repository item in effect the own properties stay silent, since a change in them would
  // not show.
  if (!repositoryItem_)
    properties_->OnPropertiesChanged = TNotifyEvent(this, &TkxCustomEdit::PropertiesChangedStep);
  PropertiesChanged(GetActiveProperties());
  ViewInfo()->Shadow = false;
  StyleChanged(Style());
}

// The inner control or the item may be freed from outside. The item is cleared through its setter,
// so that the own properties are connected again.
void TkxCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TkxContainer::Notification(AComponent, Operation);
  if (Operation == opRemove && innerEdit_ && AComponent == innerEdit_->GetControl())
    innerEdit_ = nullptr;
  if (Operation == opRemove && repositoryItem_ && AComponent == repositoryItem_)
    SetRepositoryItem(nullptr);
}

TkxCustomEditProperties* TkxCustomEdit::GetActiveProperties() {
  // The stored form holds the own properties: reading and writing see them.
  const TComponentState state = ComponentState();
  if (repositoryItem_ && !state.Contains(csReading) && !state.Contains(csWriting))
    return repositoryItem_->Properties();
  return properties_;
}

// Asked for the listener interface, the editor answers with its helper's. Before the helper exists
// the question goes to the container.
bool TkxCustomEdit::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IkxEditRepositoryItemListener::IID && repositoryListener_)
    return repositoryListener_->GetInterface(iid, obj);
  return TkxContainer::GetInterface(iid, obj);
}

// Null returns the editor to its own properties. The listener leaves the old item before it joins
// the new one, so it is registered with one item at a time.
void TkxCustomEdit::SetRepositoryItem(TkxEditRepositoryItem* Value) {
  if (Value == repositoryItem_) return;
  // Checked before anything changes, so after the exception the old item is still in effect.
  if (!IsRepositoryItemAcceptable(Value))
    throw Exception(LoadResourceStringText(&SkxEditRepositoryItemError));
  RepositoryItemChanging();
  if (repositoryItem_) repositoryItem_->RemoveListener(repositoryListener_);
  repositoryItem_ = Value;
  if (repositoryItem_) repositoryItem_->AddListener(repositoryListener_);
  const bool quiet = IsLoading() || IsContainerDestroying();
  if (repositoryItem_) {
    // Applying the item's properties may resize the editor, and a resize handler may free it.
    TLiveToken alive(this);
    if (!quiet) PropertiesChangedStep(repositoryItem_->Properties());
    if (!alive) return;
    properties_->OnPropertiesChanged = {};
  } else {
    if (!quiet)
      properties_->OnPropertiesChanged = TNotifyEvent(this, &TkxCustomEdit::PropertiesChangedStep);
    // In place the binding's provider is never handed over (see construction).
    if (!isInplace_)
      properties_->SetDefaultValuesProvider(dataBinding_->GetDefaultValuesProvider());
  }
  RepositoryItemChanged();
}

// ---------------------------------------------------------------------------
// Inner control

IkxCustomInnerEdit* TkxCustomEdit::CreateInnerControl() {
  TComponentClass cls = GetInnerControlClass();
  if (!cls) return nullptr;
  TComponent* control = cls->Create(this);
  // The interface travels through a void pointer, so the cast back holds only because GetInterface
  // stored exactly this interface type.
  void* intf = nullptr;
  if (!control->GetInterface(IkxCustomInnerEdit::IID, &intf)) return nullptr;
  return static_cast<IkxCustomInnerEdit*>(intf);
}

void TkxCustomEdit::InitializeInnerControl() {
  innerEdit_->SetOwnerEdit(this);
  innerEdit_->SetOnChange(TNotifyEvent(this, &TkxCustomEdit::InnerControlChanged));
  innerEdit_->GetControl()->SetParentShowHint(false);
}

// A change while the editor has the focus counts as made by the user. The flags are set before the
// event, so a handler already sees them.
void TkxCustomEdit::InnerControlChanged(TObject*) {
  if (Focused()) SetModifiedAfterEnter(true);
  DoChange();
}

// The content height is ignored here: the inner control fills the whole client rectangle.
void TkxCustomEdit::AdjustInnerControlBounds(int) {
  if (!InnerControl()) return;
  InnerControl()->SetBoundsRect(ViewInfo()->ClientRect);
  InnerControl()->Realign();
}

void TkxCustomEdit::SetFocusToInnerControl() {
  if (innerEdit_)
    innerEdit_->SetFocus();
  else
    TkxContainer::SetFocusToInnerControl();
}

// ---------------------------------------------------------------------------
// Modified flags

void TkxCustomEdit::SetModified(bool Value) {
  modified_ = Value;
  if (!Value) modifiedAfterEnter_ = false;
}

// Setting implies modified and drops the validated mark, so the next ValidateEdit checks again.
// Clearing leaves modified_ as it is.
void TkxCustomEdit::SetModifiedAfterEnter(bool Value) {
  modifiedAfterEnter_ = Value;
  if (Value) {
    modified_ = true;
    validated_ = false;
  }
}

// Pushes both flags on a stack, so that save and restore pairs may nest. Each call needs its
// RestoreModified, or an outer restore would pick up the wrong pair.
void TkxCustomEdit::SaveModified() { savedModified_.emplace_back(modified_, modifiedAfterEnter_); }

void TkxCustomEdit::RestoreModified() {
  if (savedModified_.empty()) return;
  modified_ = savedModified_.back().first;
  modifiedAfterEnter_ = savedModified_.back().second;
  savedModified_.pop_back();
}

// ---------------------------------------------------------------------------
// Edit value

void TkxCustomEdit::SetEditValue(const Variant& AValue) {
  // While DoEditing asks for permission the value must hold still, so an assignment made from one
  // of its handlers is dropped without an error.
  if (editValueChangingLock_ > 0) return;
  // A value set from code does not click.
  LockClick(true);
  TLiveToken alive(this);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockClick(false);
  });
  if (userAction_ && !DoEditing()) return;
  StoreEditValue(AValue, true);
}

// The same path as SetEditValue but without the click lock; the clear key and RevertEditValue use
// it.
void TkxCustomEdit::ChangeEditValue(const Variant& AValue) {
  if (editValueChangingLock_ > 0) return;
  if (userAction_ && !DoEditing()) return;
  StoreEditValue(AValue, true);
}

// The order matters: compare with the old value, store, update the display, set the flags, and
// only then raise events, so that a handler finds value, text and flags in agreement.
void TkxCustomEdit::StoreEditValue(const Variant& AValue, bool) {
  if (userAction_ && !DoEditing()) return;
  bool changed = false;
  // The types are compared as well as the values, so going from the integer 1 to the string "1"
  // counts as a change. For untracked values the result stays false, and DoChange raises the value
  // event instead.
  if (GetActiveProperties()->IsValueChangeTracked())
    changed = VarType(editValue_) != VarType(AValue) || !VarEquals(editValue_, AValue);
  editValue_ = AValue;
  TLiveToken alive(this);
  SynchronizeDisplayValue();
  if (!alive) return;
  // A value from the user marks the editor as modified; a value from code is the new starting
  // point and clears both flags.
  if (userAction_)
    SetModifiedAfterEnter(true);
  else
    SetModified(false);
  if (changed) {
    DoEditValueChanged();
    // This does not raise OnEditValueChanged twice: changed is true only for tracked values, and
    // DoChange skips the value event for those.
    if (alive && !GetActiveProperties()->AreChangeEventsSeparate()) DoChange();
  }
}

// Whatever ApplyDisplayValue does to the two modified flags is undone when the scope ends.
void TkxCustomEdit::SetDisplayValueKeepModified(const Variant& ADisplayValue) {
  SaveModified();
  TLiveToken alive(this);
  TkxEditScopeExit restore([this, &alive] {
    if (alive) RestoreModified();
  });
  ApplyDisplayValue(ADisplayValue);
}

void TkxCustomEdit::PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                        bool AEditFocused) {
  GetActiveProperties()->PrepareDisplayValue(AEditValue, ADisplayValue, AEditFocused);
}

// ---------------------------------------------------------------------------
// Change events

void TkxCustomEdit::DoChange() {
  if (IsLoading() || IsContainerDestroying()) return;
  TkxCustomEditProperties* props = GetActiveProperties();
  if (props->OnChange) {
    // Under a lock the event is only noted, so several changes end in one event.
    if (changeEventsLock_ > 0) {
      deferredChange_ = true;
    } else if (isInplace_) {
      // The host sees the editor as modified while it handles the change.
      SaveModified();
      TLiveToken alive(this);
      TkxEditScopeExit restore([this, &alive] {
        if (alive) RestoreModified();
      });
      modified_ = true;
      modifiedAfterEnter_ = true;
      props->OnChange(this);
      if (!alive) return;
    } else {
      TLiveToken alive(this);
      props->OnChange(this);
      if (!alive) return;
    }
  }
  // When values are not tracked and the events are not separate, each change also counts as a
  // value change. This holds even when OnChange has no handler.
  if (!props->AreChangeEventsSeparate() && !props->IsValueChangeTracked()) DoEditValueChanged();
}

// Treats the lock and the in-place flags as DoChange does.
void TkxCustomEdit::DoEditValueChanged() {
  if (IsLoading() || IsContainerDestroying()) return;
  TkxCustomEditProperties* props = GetActiveProperties();
  if (!props->OnEditValueChanged) return;
  if (changeEventsLock_ > 0) {
    deferredEditValueChanged_ = true;
  } else if (isInplace_) {
    SaveModified();
    TLiveToken alive(this);
    TkxEditScopeExit restore([this, &alive] {
      if (alive) RestoreModified();
    });
    modified_ = true;
    modifiedAfterEnter_ = true;
    props->OnEditValueChanged(this);
  } else {
    props->OnEditValueChanged(this);
  }
}

// Locks are counted. The outermost lock clears the notes, and only the outermost unlock fires
// them: three changes inside two nested locks give one OnChange and then, if noted, one
// OnEditValueChanged.
void TkxCustomEdit::LockChangeEvents(bool ALock, bool AInvokeChangedOnUnlock) {
  if (ALock) {
    if (changeEventsLock_ == 0) {
      deferredChange_ = false;
      deferredEditValueChanged_ = false;
    }
    ++changeEventsLock_;
    return;
  }
  if (changeEventsLock_ <= 0) return;
  // The count goes down before the other conditions are tested, so the lock is released even when
  // the events are dropped.
  if (--changeEventsLock_ > 0 || !AInvokeChangedOnUnlock || IsLoading() || IsContainerDestroying())
    return;
  TkxCustomEditProperties* props = GetActiveProperties();
  // The notes are copied and cleared first, so a handler that locks or changes the value again
  // starts afresh.
  const bool change = deferredChange_, editValueChanged = deferredEditValueChanged_;
  deferredChange_ = deferredEditValueChanged_ = false;
  TLiveToken alive(this);
  if (change && props->OnChange) props->OnChange(this);
  if (alive && editValueChanged && props->OnEditValueChanged) props->OnEditValueChanged(this);
}

// A surplus unlock is ignored, so the count cannot go below zero and switch clicks off by mistake
// later.
void TkxCustomEdit::LockClick(bool ALock) {
  if (ALock)
    ++clickLock_;
  else if (clickLock_ > 0)
    --clickLock_;
}

void TkxCustomEdit::LockEditValueChanging(bool ALock) {
  if (ALock)
    ++editValueChangingLock_;
  else if (editValueChangingLock_ > 0)
    --editValueChangingLock_;
}

// The value is marked as modified even when the click itself is locked.
void TkxCustomEdit::DoClick() {
  SetModifiedAfterEnter(true);
  if (clickLock_ == 0) Click();
}

void TkxCustomEdit::Click() {
  if (IsContainerDestroying() || clickLock_ > 0) return;
  if (ComponentState().Contains(csLoading) && !CanClickWhileLoading()) return;
  TkxContainer::Click();
}

// ---------------------------------------------------------------------------
// Editing permission

bool TkxCustomEdit::DoEditing() {
  if (!IsEditingAllowed()) return false;
  // A modified binding has already been through the questions, so further keystrokes do not repeat
  // them.
  if (dataBinding_->Modified()) return true;
  // Handlers called below must not replace the value whose editing is being decided; SetEditValue
  // and ChangeEditValue do nothing meanwhile.
  LockEditValueChanging(true);
  // A handler that frees the editor refuses the editing.
  TLiveToken alive(this);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockEditValueChanging(false);
  });
  bool result = CanModify();
  if (result && OnEditing) OnEditing(this, result);
  if (!alive) return false;
  if (result && !isInplace_) result = dataBinding_->SetEditMode();
  if (!alive) return false;
  return result;
}

// An explicitly assigned ReadOnly decides alone: set to false, it permits the change even where
// the provider would refuse. Without it, both the provider and the binding must agree.
bool TkxCustomEdit::CanModify() {
  TkxCustomEditProperties* props = GetActiveProperties();
  if (isInplace_) return props->CanModify();
  if (props->AssignedValues()->ReadOnly) return !props->GetReadOnly();
  IkxEditDefaultValuesProvider* provider = dataBinding_->GetDefaultValuesProvider();
  if (provider && !provider->DefaultCanModify()) return false;
  return dataBinding_->CanModify();
}

// No key edits in this base class, so CanProcessKeyDown lets keys pass without asking for
// permission until a descendant answers otherwise.
bool TkxCustomEdit::IsEditingKey(WORD, TShiftState) { return false; }
bool TkxCustomEdit::IsEditingChar(char) { return false; }

// Without a provider there is no rule about characters, and each one is accepted.
bool TkxCustomEdit::IsValidChar(char Key) {
  IkxEditDefaultValuesProvider* provider = GetActiveProperties()->GetDefaultValuesProvider();
  return provider ? provider->IsValidChar(Key) : true;
}

// A form remembers its active control even while its window lacks the focus, so the form is asked
// when the focus test fails.
bool TkxCustomEdit::IsActiveControl() {
  if (Focused()) return true;
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  return form->ActiveControl() == this ||
         (InnerControl() && form->ActiveControl() == InnerControl());
}

// ShortCut packs the key together with its modifiers, so F4 and Alt+F4 do not match each other.
// Without buttons the click key is an ordinary key.
bool TkxCustomEdit::IsButtonClickKey(WORD Key, TShiftState Shift) {
  return EditViewInfo()->ButtonCount() > 0 &&
         ShortCut(Key, Shift) == GetActiveProperties()->ClickKey();
}

// Descendants cast the active properties to their own class, so an item must supply that class or
// one derived from it.
bool TkxCustomEdit::IsRepositoryItemAcceptable(TkxEditRepositoryItem* AItem) {
  return !AItem || AItem->GetPropertiesClass()->InheritsFrom(GetPropertiesClass());
}

// ---------------------------------------------------------------------------
// Keyboard

void TkxCustomEdit::KeyDown(WORD& Key, TShiftState Shift) {
  // Each key press starts without the mark, so KeyPress swallows only the character of an Escape
  // handled just before.
  escapeHandled_ = false;
  TLiveToken alive(this);
  // The button click key bypasses the container's key handling and goes straight to DoEditKeyDown,
  // which clicks the button.
  if (!IsButtonClickKey(Key, Shift)) TkxContainer::KeyDown(Key, Shift);
  if (alive && Key != 0) DoEditKeyDown(Key, Shift);
}

void TkxCustomEdit::DoAfterKeyDown(WORD& Key, TShiftState Shift) {
  if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
}

// A Key set to 0 means that the key is used up. The clear key and the button key come before the
// permission check, and the keys with a fixed meaning after it.
void TkxCustomEdit::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  if (Key == 0) return;
  TkxCustomEditProperties* props = GetActiveProperties();
  const TShortCut sc = ShortCut(Key, Shift);
  TLiveToken alive(this);
  if (props->ClearKey() != 0 && sc == props->ClearKey()) {
    {
      auto user = UserAction(true);
      ChangeEditValue(Null());
    }
    if (!alive) return;
    // Must follow the change, because storing a user's value resets this mark. Null then does not
    // go through validation as text.
    validated_ = true;
    Key = 0;
    return;
  }
  if (IsButtonClickKey(Key, Shift)) {
    // The character of the key must not reach the editor after the click. A
    // quit request is retrieved whatever the filter: it goes back afterwards.
    MSG msg;
    bool quit = false;
    WPARAM exitCode = 0;
    while (HandleAllocated() && PeekMessageA(&msg, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE)) {
      if (msg.message != WM_QUIT) break;
      quit = true;
      exitCode = msg.wParam;
    }
    // Posted after the loop: inside it PeekMessage would fetch the same quit request again and the
    // loop would not end.
    if (quit) PostQuitMessage(static_cast<int>(exitCode));
    ClickDefaultButton();
    Key = 0;
    return;
  }
  // A key that would edit but is refused is still reported to DoAfterKeyDown, then used up so that
  // it changes nothing.
  if (!CanProcessKeyDown(Key, Shift)) {
    if (alive) DoAfterKeyDown(Key, Shift);
    Key = 0;
    return;
  }
  switch (Key) {
    case VK_TAB:
      if (Focused() && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) && !props->WantsTabs()) {
        DoAfterKeyDown(Key, Shift);
        if (!alive || Key == 0) return;
        Key = 0;
        // Outside a host, an open popup keeps Tab from moving the focus to another control.
        if (isInplace_ || !HasPopupWindow())
          if (TCustomForm* form = GetParentForm(this)) {
            form->SelectNext(form->ActiveControl(), !Shift.Contains(ssShift), true);
            if (!alive) return;
          }
        // If the focus ended on the editor's own window, it is passed on to the inner control.
        if (HandleAllocated() && GetFocus() == Handle() && innerEdit_) innerEdit_->SetFocus();
      }
      return;
    case VK_RETURN:
      if (props->ValidateOnEnter()) {
        Key = 0;
        // Validating may correct the value before it is posted; the lock holds the change events
        // back until both steps are done.
        LockChangeEvents(true);
        TkxEditScopeExit unlock([this, &alive] {
          if (alive) LockChangeEvents(false);
        });
        if (ValidateEdit(true) && CanPostEditValue()) PostEditValue(false);
      }
      return;
    case VK_ESCAPE:
      // With nothing modified since entering, the key is left unused, so others can still act on
      // Escape.
      if (modifiedAfterEnter_) {
        RevertEditValue();
        if (!alive) return;
        escapeHandled_ = true;
        Key = 0;
      }
      return;
    default:
      break;
  }
  // This range of key codes covers Page Up, Page Down, End, Home and the four arrows.
  if (!HandlesNavigationKeys() && Key >= VK_PRIOR && Key <= VK_DOWN) {
    DoAfterKeyDown(Key, Shift);
    Key = 0;
  }
}

void TkxCustomEdit::KeyPress(char& Key) {
  // Escape also produces character 27. Its key press was already used to revert the value, so the
  // character is dropped too.
  if (Key == 27 && escapeHandled_) {
    escapeHandled_ = false;
    Key = 0;
    return;
  }
  TLiveToken alive(this);
  TkxContainer::KeyPress(Key);
  if (alive && Key != 0) DoEditKeyPress(Key);
}

void TkxCustomEdit::KeyUp(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TkxContainer::KeyUp(Key, Shift);
  if (alive && Key != 0) DoEditKeyUp(Key, Shift);
}

// Permission is asked only when it is needed: the binding is not yet modified and the key would
// edit.
bool TkxCustomEdit::CanProcessKeyDown(WORD& Key, TShiftState Shift) {
  return dataBinding_->Modified() || !IsEditingKey(Key, Shift) || DoEditing();
}

bool TkxCustomEdit::CanProcessKeyPress(char& Key) {
  // The cast keeps characters above 127 out of the control range: 0xE9 as a signed char is -23 and
  // would count as less than 32. Control characters such as Backspace skip the validity check but
  // not the permission check.
  if (static_cast<unsigned char>(Key) >= 32 && !IsValidChar(Key)) {
    Key = 0;
  } else if (!dataBinding_->Modified() && IsEditingChar(Key) && !DoEditing()) {
    Key = 0;
  }
  return Key != 0;
}

// Puts back the value that DoEnter remembered. It does nothing when nothing was modified since
// entering or when the properties forbid a reset.
void TkxCustomEdit::RevertEditValue() {
  if (!modifiedAfterEnter_ || !GetActiveProperties()->CanResetEditValue()) return;
  LockChangeEvents(true);
  TLiveToken alive(this);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  modifiedAfterEnter_ = false;
  ChangeEditValue(prevEditValue_);
  if (!alive) return;
  // Storing the value outside a user action clears both flags. The editor counts as modified
  // again, but not as modified since entering.
  modified_ = true;
  SelectAll();
  if (GetActiveProperties()->ImmediatePost() && CanPostEditValue()) PostEditValue(false);
}

// ---------------------------------------------------------------------------
// Validation and posting

bool TkxCustomEdit::ValidateEdit(bool ARaiseExceptionOnError) {
  if (!modifiedAfterEnter_ || validated_) return true;
  Variant displayValue = Variant(GetDisplayText());
  bool error = false;
  AnsiString errorText;
  TkxCustomEditProperties* props = GetActiveProperties();
  // The validation event may free the editor.
  TLiveToken alive(this);
  if (props->CanValidate()) props->ValidateDisplayValue(displayValue, errorText, error, this);
  if (!alive) return false;
  if (error) {
    // Shows a corrected value also when the report raises.
    TkxEditScopeExit showCorrected([this, &displayValue] {
      if (EditVariantText(displayValue) == EditVariantText(Variant(GetDisplayText()))) return;
      SetInnerControlValue(displayValue);
      if (Visible()) {
        SelectAll();
        if (!IsInnerControlVisible()) UpdateDrawValue();
      }
    });
    if (ARaiseExceptionOnError) {
      // Raises when there is an error text; with an empty text it returns, and the caller learns
      // of the failure from the false result.
      HandleValidationError(errorText);
      Application->ProcessMessages();
    }
    return false;
  }
  // When editing is refused nothing is stored, but the text was not in error, so the answer is
  // true unless a handler freed the editor.
  if (userAction_ && !DoEditing()) return alive.Alive();
  SetDisplayValueKeepModified(displayValue);
  if (!alive) return false;
  // While the editor is focused the flag stays set, so Escape can still revert the value.
  if (!isInplace_ && !Focused()) modifiedAfterEnter_ = false;
  validated_ = true;
  return true;
}

// Brings the user back to the faulty text: focus, selection, an optional beep and then the
// exception. With an empty text it stops short of the exception.
void TkxCustomEdit::HandleValidationError(const AnsiString& AErrorText) {
  if (Visible() && !Focused()) {
    // DoEnter, ExitProcessing and FocusChanged heed this flag. Without it, taking the focus back
    // would overwrite the value remembered for Escape and start another exit.
    refocusing_ = true;
    TkxEditScopeExit done([this] { refocusing_ = false; });
    if (CanFocus()) {
      if (innerEdit_ && InnerControl() && InnerControl()->HandleAllocated())
        innerEdit_->SetFocus();
      else
        SetFocus();
    }
  }
  if (Visible()) SelectAll();
  if (GetActiveProperties()->BeepOnError()) UIService()->Beep(MB_OK);
  if (!AErrorText.empty()) throw Exception(AErrorText);
}

bool TkxCustomEdit::CanPostEditValue() { return dataBinding_->Modified() && !IsDesigning(); }

void TkxCustomEdit::PostEditValue(bool AValidate) {
  if (AValidate) {
    // With the user action off, a corrected value is applied without asking for permission once
    // more.
    auto user = UserAction(false);
    if (!ValidateEdit(true)) return;
  }
  // The host's handler or the dataset's events may free the editor.
  TLiveToken alive(this);
  try {
    BeginPostEditValue();
    TkxEditScopeExit end([this, &alive] {
      if (alive) EndPostEditValue();
    });
    // In place the host takes the value in its handler and the flags are cleared here; otherwise
    // the binding stores the value.
    if (isInplace_) {
      if (OnPostEditValue) OnPostEditValue(this);
      if (alive) SetModified(false);
    } else {
      dataBinding_->StoreValue(editValue_);
    }
  } catch (...) {
    if (!alive || isInplace_) return;
    // Called with an empty text so that it raises nothing itself, and the caller receives the
    // original exception.
    HandleValidationError(AnsiString());
    throw;
  }
}

// ---------------------------------------------------------------------------
// Entering and leaving

void TkxCustomEdit::DoEnter() {
  if (IsContainerDestroying()) return;
  TLiveToken alive(this);
  if (!refocusing_) {
    // The enter event and the data refresh must not disturb the modified flags, so they run
    // between a save and a restore.
    SaveModified();
    {
      TkxEditScopeExit restore([this, &alive] {
        if (alive) RestoreModified();
      });
      TkxContainer::DoEnter();
      if (!alive) return;
      if (NeedsDataRefreshOnFocus()) dataBinding_->UpdateDisplayValue();
      if (!alive) return;
      // Taken after the binding's refresh, so that Escape returns to the value as it was on
      // entering.
      if (GetActiveProperties()->CanResetEditValue()) prevEditValue_ = editValue_;
      if (NeedsDataRefreshOnFocus()) SynchronizeDisplayValue();
      if (!alive) return;
    }
    // Follows the restore, which would otherwise bring the old flag back; from here on, only
    // changes made during this stay count.
    modifiedAfterEnter_ = false;
  }
  ShortRefreshContainer(false);
}

void TkxCustomEdit::DoExit() {
  // Leaving is not an edit by the user: a correction made on the way out asks for no permission.
  auto user = UserAction(false);
  ExitProcessing();
}

// Validates, posts, refreshes the display and only then raises the exit event. An exception from
// the validation ends it early, so neither the exit event nor the final clearing of the flag
// happens.
void TkxCustomEdit::ExitProcessing() {
  if (IsContainerDestroying() || refocusing_) return;
  TLiveToken alive(this);
  {
    SaveModified();
    TkxEditScopeExit restore([this, &alive] {
      if (alive) RestoreModified();
    });
    if (modifiedAfterEnter_) {
      LockChangeEvents(true);
      TkxEditScopeExit unlock([this, &alive] {
        if (alive) LockChangeEvents(false);
      });
      if (!ValidateEdit(true)) return;
      // An in-place editor is only validated here, not posted.
      if (!isInplace_ && CanPostEditValue()) PostEditValue(false);
      if (!alive) return;
    }
    // Unlocking the change events fires the changes held back meanwhile.
    if (!alive) return;
    if (NeedsDataRefreshOnFocus()) dataBinding_->UpdateDisplayValue();
    if (!alive) return;
    UpdateDrawValue();
    ShortRefreshContainer(false);
  }
  if (!alive) return;
  // OnExit still sees the flags of before the exit processing.
  TkxContainer::DoExit();
  if (alive) modifiedAfterEnter_ = false;
}

void TkxCustomEdit::FocusChanged() {
  if (IsContainerDestroying() || refocusing_) return;
  // Switching to another application counts as losing the focus, although the editor stays the
  // active control of its form.
  const bool focused = Focused() && Application->Active();
  TLiveToken alive(this);
  // Repeated notices with the same state are ignored, so the container hears only of real changes.
  if (focused != lastFocusState_) {
    lastFocusState_ = !lastFocusState_;
    TkxContainer::FocusChanged();
    if (!alive) return;
    UpdateDrawValue();
  }
  // A modal form closed with a result keeps the value typed last, without a
  // report when it is not valid.
  TCustomForm* form = GetParentForm(this);
  if (form && !form->Visible() && form->FormState().Contains(fsModal) &&
      form->ModalResult() != mrNone && form->ModalResult() != mrCancel)
    ValidateEdit(false);
}

// ---------------------------------------------------------------------------
// Properties

// A change of the properties (the own ones, or a repository item's that
// several editors share) comes from code outside the editor, and the
// properties applied may resize it: its notice runs as a step, so a resize
// handler that frees the editor ends the editor's code there and the code
// that changed the properties goes on (and the item tells its other editors).
void TkxCustomEdit::PropertiesChangedStep(TObject* Sender) {
  RunStep(this, [&] { PropertiesChanged(Sender); });
}

void TkxCustomEdit::PropertiesChanged(TObject*) {
  // New properties may bring other validation rules, so an earlier verdict no longer counts.
  validated_ = false;
  if (innerEdit_ && !IsContainerDestroying())
    innerEdit_->SetReadOnly(GetActiveProperties()->GetReadOnly());
  ShortRefreshContainer(false);
}

// ---------------------------------------------------------------------------
// Size

void TkxCustomEdit::GetEditSizeProperties(TkxEditSizeProperties& ASizeProperties) {
  ASizeProperties.MaxLineCount = 1;
  ASizeProperties.Width = Width();
}

// Turning it on fits the height at once; turning it off leaves the current height.
void TkxCustomEdit::SetAutoSize(bool Value) {
  if (isInplace_ || autoSize_ == Value) return;
  autoSize_ = Value;
  if (Value)
    RunStep(this, [&] {
      SetInnerControlBounds();
      ShortRefreshContainer(false);
    });
}

void TkxCustomEdit::SetInnerControlBounds() {
  // Placing the inner control on the client rectangle first only to move it
  // again at once cost two window moves on every refresh.
  if (!CheckAutoSize()) TkxContainer::SetInnerControlBounds();
}

// True means that the inner control, if there is one, has been placed; false tells
// SetInnerControlBounds to fall back on the container's placement.
bool TkxCustomEdit::CheckAutoSize() {
  int height = 0;
  if (!HandleAllocated() || !GetEditNeededHeight(height)) return false;
  // The bounds are set only when the height differs, so an editor that already fits is not resized
  // again.
  if (autoSize_ && CanAutoHeight() && Height() != height)
    MoveOwn(this, [&] { SetBounds(Left(), Top(), Width(), height); });
  // The inner control is placed whether the height follows or not.
  if (InnerControl()) AdjustInnerControlBounds(GetEditContentHeight(height));
  return true;
}

// Forces the needed height on any resize: if 40 is asked for and 21 is needed, the height becomes
// 21 while the width stays as asked.
bool TkxCustomEdit::CanResize(int& NewWidth, int& NewHeight) {
  if (!TkxContainer::CanResize(NewWidth, NewHeight)) return false;
  int height = 0;
  if (autoSize_ && !isInplace_ && !ComponentState().Contains(csLoading) && CanAutoHeight() &&
      GetEditNeededHeight(height))
    NewHeight = height;
  return true;
}

void TkxCustomEdit::CreateHandle() {
  TkxContainer::CreateHandle();
  // When the window is created again while focused, the focus sits on the outer window and has to
  // be passed inside.
  if (Focused() && innerEdit_) innerEdit_->SetFocus();
}

// ---------------------------------------------------------------------------
// Messages

void TkxCustomEdit::PostDeferredError(const AnsiString& AText) {
  if (!HandleAllocated()) return;
  const WPARAM sequence = ++lastDeferredError_;
  deferredErrors_.emplace_back(sequence, AText);
  PostMessageA(Handle(), KXM_EDITDEFERREDERROR, sequence, 0);
}

void TkxCustomEdit::FireDeferredError(WPARAM ASequence) {
  for (auto it = deferredErrors_.begin(); it != deferredErrors_.end(); ++it)
    if (it->first == ASequence) {
      // The text is moved out and the entry erased before the throw, so an error is raised once
      // and does not stay in the list.
      const AnsiString text = std::move(it->second);
      deferredErrors_.erase(it);
      throw Exception(text);
    }
  // A number this editor never issued, or one already raised: not ours.
}

void TkxCustomEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_COPY:
      CopyToClipboard();
      return;
    case WM_CUT: {
      auto user = UserAction(true);
      // Cutting from a read-only editor only copies.
      if (GetActiveProperties()->GetReadOnly())
        CopyToClipboard();
      else
        CutToClipboard();
      return;
    }
    case WM_PASTE: {
      if (GetActiveProperties()->GetReadOnly()) return;
      auto user = UserAction(true);
      PasteFromClipboard();
      return;
    }
    case CM_SHOWINGCHANGED: {
      TLiveToken alive(this);
      TkxContainer::WndProc(Message);
      // The needed height depends on a window handle, so the bounds are worked out again once the
      // editor shows.
      if (alive && Showing()) SetInnerControlBounds();
      return;
    }
    case KXM_EDITDEFERREDERROR:
      FireDeferredError(Message.WParam);
      return;
    case WM_NCCALCSIZE:
      // The region changes while the border is repainted: no frame to compute.
      if (paintingBorder_) {
        Message.Result = 0;
        return;
      }
      break;
    case WM_LBUTTONDBLCLK:
      // The casts to short keep the sign: 0xFFFB is -5, a point left of the window, and not 65531.
      dblClickPos_ = TPoint(static_cast<short>(LOWORD(Message.LParam)),
                            static_cast<short>(HIWORD(Message.LParam)));
      break;
    default:
      break;
  }
  TkxContainer::WndProc(Message);
}

// ---------------------------------------------------------------------------
// View info and buttons

TkxCustomEditViewData* TkxCustomEdit::CreateViewData() {
  return GetActiveProperties()->CreateViewData(Style(), isInplace_);
}

void TkxCustomEdit::InitializeViewData(TkxCustomEditViewData* AViewData) {
  // During destruction the view data gets neither the editor nor its window, so the calculation
  // cannot call back into an editor that is half gone.
  const bool destroying = IsContainerDestroying();
  AViewData->Edit = destroying ? nullptr : this;
  AViewData->WindowHandle = !destroying && HandleAllocated() ? Handle() : nullptr;
  AViewData->Enabled = Enabled();
  AViewData->Focused = Focused();
  AViewData->HScrollBar = HScrollBar();
  AViewData->VScrollBar = VScrollBar();
  AViewData->InnerEdit = innerEdit_;
  AViewData->IsDesigning = IsDesigning();
}

// Recalculates the view info, repaints the differences and places the inner control; for mouse
// events it then raises the button events. False means there is no usable window.
bool TkxCustomEdit::RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                                          bool AIsMouseEvent) {
  if (!HandleAllocated() || ControlState().Contains(csDestroyingHandle) || IsContainerDestroying())
    return false;
  // Another window may have taken the capture without a button release; the remembered button is
  // then no longer valid.
  if (capturedButtonIndex_ != -1 && ::GetCapture() != Handle()) capturedButtonIndex_ = -1;
  TkxCustomEditViewInfo* vi = EditViewInfo();
  TOwnedPtr<TkxCustomEditViewInfo> prev;
  if (AIsMouseEvent) {
    // The view info is recalculated in place, so the old button states are copied first for the
    // comparison below.
    prev.reset(static_cast<TkxCustomEditViewInfo*>(GetViewInfoClass()->Create()));
    prev->Assign(vi);
  }
  {
    TOwnedPtr<TkxCustomEditViewData> data(CreateViewData());
    InitializeViewData(data.get());
    data->Calculate(GetScreenCanvas(), TRect(0, 0, Width(), Height()), P, Button, Shift, vi,
                    AIsMouseEvent);
  }
  TRect inner;
  if (InnerControl() && vi->InnerControlVisible) inner = InnerControl()->BoundsRect();
  const bool changed = vi->RepaintChanges(this, prev.get(), inner);
  // A mouse move that changes nothing ends here, which spares it the inner control's bounds and
  // the window region.
  if (AIsMouseEvent && !changed) return true;
  TLiveToken alive(this);
  SetInnerControlBounds();
  if (!alive) return true;
  ApplyStyleToInnerControl();
  if (HandleAllocated()) {
    paintingBorder_ = true;
    TkxEditScopeExit done([this] { paintingBorder_ = false; });
    UpdateEditWindowRegion(vi, Handle());
  }
  // Comes last because button handlers may free the editor.
  if (AIsMouseEvent) ProcessButtonStateChange(prev.get());
  return true;
}

// Compares the button states before and after. Releasing button 0 over itself takes pressed from 0
// to -1 with hot at 0 and gives a click, then an up; releasing it elsewhere gives only the up.
void TkxCustomEdit::ProcessButtonStateChange(TkxCustomEditViewInfo* APrevViewInfo) {
  TkxCustomEditViewInfo* vi = EditViewInfo();
  const int pressed = vi->PressedButton;
  const int hot = vi->HotButton;
  const int prevPressed = APrevViewInfo->PressedButton;
  if (pressed == prevPressed && hot == APrevViewInfo->HotButton) return;
  TLiveToken alive(this);
  if (prevPressed != -1 && prevPressed != pressed) {
    // Released over the button it was pressed on: a click first.
    if (hot == prevPressed) {
      DoButtonClick(prevPressed);
      if (!alive) return;
    }
    DoButtonUp(prevPressed);
    if (!alive) return;
  }
  // A down needs a state without a pressed button before it, so a jump from one pressed button to
  // another raises none.
  if (pressed != -1 && prevPressed == -1) DoButtonDown(pressed);
}

void TkxCustomEdit::DoButtonClick(int AButtonIndex) {
  TkxCustomEditViewInfo* vi = EditViewInfo();
  // The index counts the buttons in the view info, which can have been recalculated since. The
  // handler receives the button's own ButtonIndex instead.
  if (AButtonIndex < 0 || AButtonIndex >= vi->ButtonCount()) return;
  TkxCustomEditProperties* props = GetActiveProperties();
  if (props->OnButtonClick) props->OnButtonClick(this, vi->ButtonsInfo[AButtonIndex]->ButtonIndex);
}

// Clicks the first button marked as default; without one nothing happens.
void TkxCustomEdit::ClickDefaultButton() {
  TkxCustomEditViewInfo* vi = EditViewInfo();
  for (int k = 0; k < vi->ButtonCount(); ++k) {
    if (vi->ButtonsInfo[k]->Default) {
      DoButtonClick(k);
      return;
    }
  }
}

void TkxCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  if (Button == mbLeft && dblClickTimer_ && dblClickTimer_->Enabled()) {
    dblClickTimer_->SetEnabled(false);
    // Two quick presses on a button are two presses, not a double click.
    if (!EditViewInfo()->IsPointInButton(TPoint(X, Y))) {
      DblClick();
      if (!alive) return;
    }
  }
  TkxContainer::MouseDown(Button, Shift, X, Y);
  // The container's handling has to come first: it updates the button states and the capture that
  // are read here.
  if (!alive || Button != mbLeft || !HandleAllocated() || ::GetCapture() != Handle()) return;
  TkxCustomEditViewInfo* vi = EditViewInfo();
  for (int k = 0; k < vi->ButtonCount(); ++k) {
    const TRect& R = vi->ButtonsInfo[k]->VisibleBounds;
    // The right and bottom edges are outside: with Right at 100 the last hit is X 99, so adjoining
    // buttons do not share a pixel.
    if (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom &&
        vi->ButtonsInfo[k]->State == ebsPressed) {
      capturedButtonIndex_ = k;
      break;
    }
  }
}

void TkxCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkxContainer::MouseUp(Button, Shift, X, Y);
}

void TkxCustomEdit::MouseLeave(TControl* AControl) {
  TkxCustomEditViewInfo* vi = EditViewInfo();
  for (TkxEditButtonViewInfo* b : vi->ButtonsInfo) {
    // Only hot buttons go back to normal. A pressed one keeps its state until the mouse button is
    // released.
    if (b->State != ebsHot) continue;
    b->State = ebsNormal;
    InvalidateControlRect(this, b->Bounds, b->EraseBackground);
  }
  vi->HotButton = -1;
  TkxContainer::MouseLeave(AControl);
}

// Over a button the second click of a quick pair arrives as a double click. It is turned back into
// a press, so that fast clicking presses the button each time.
void TkxCustomEdit::DblClick() {
  if (!EditViewInfo()->IsPointInButton(dblClickPos_)) {
    TkxContainer::DblClick();
    return;
  }
  TLiveToken alive(this);
  TShiftState shift = GetCurrentShiftState();
  shift.Include(ssLeft);
  MouseDown(mbLeft, shift, dblClickPos_.X, dblClickPos_.Y);
  if (alive) Click();
}

void TkxCustomEdit::GetVisibleBounds(TRect& R) {
  R = GetEditVisibleBounds(EditViewInfo(), TRect(0, 0, Width(), Height()));
}

// ---------------------------------------------------------------------------
// Actions

bool TkxCustomEdit::ExecuteAction(TBasicAction* Action) {
  // The binding is asked only when the container did not handle the action.
  return TkxContainer::ExecuteAction(Action) || dataBinding_->ExecuteAction(Action);
}

bool TkxCustomEdit::UpdateAction(TBasicAction* Action) {
  return TkxContainer::UpdateAction(Action) || dataBinding_->UpdateAction(Action);
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxCustomEdit::PublishedProperties() {
  using E = TkxCustomEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::RepositoryItem, &E::SetRepositoryItem>("RepositoryItem"),
      Published<&E::Style, &E::SetStyle>("Style"),
  };
  // Built on the first call and kept for the life of the program. The entries are static as well,
  // so the table may refer to them.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Unit

void InitializeEdit() {}

void FinalizeEdit() { FreeRegisteredEditProperties(); }

KL_CLASS_IMPL(TkxEditRepositoryItemListenerEditHelper)
KL_CLASS_IMPL(TkxCustomEdit)
