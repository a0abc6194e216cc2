/*
 * Keeps one hidden editor per properties object for a host and carries an editor through
 * activation and deactivation. The list finds or makes the editor and copies the host's settings
 * into it; the host then activates it plainly, by key or by mouse. The key and mouse variants both
 * run the plain activation first and then replay the input as window messages. Showing, focusing
 * and sending messages can run handlers that free the editor, so a live token is tested before its
 * members are used again.
 */
#include "kxInplaceEdit.h"

#include "kxControls.h"
#include "kxEditGuard.h"

// ---------------------------------------------------------------------------
// Edit data

TkxCustomEditData* TkxCustomEditDataMeta::Create(TkxCustomEdit*) const {
  AbstractError(ClassName().c_str());
}

TkxCustomEditData::TkxCustomEditData(TkxCustomEdit* AEdit) : edit_(AEdit) {
  freeNotificator_ = ::Create<TkxFreeNotificator>(nullptr);
  freeNotificator_->OnFreeNotification =
      TkxFreeNotificationEvent(this, &TkxCustomEditData::EditFreed);
  // Registering with the editor is what makes EditFreed run, so edit_ never dangles while the host
  // keeps this object.
  freeNotificator_->AddSender(edit_);
}

TkxCustomEditData::~TkxCustomEditData() {
  // After EditFreed there is no sender left to unregister from.
  if (edit_) freeNotificator_->RemoveSender(edit_);
  FreeAndNil(freeNotificator_);
}

void TkxCustomEditData::EditFreed(TComponent* Sender) {
  if (Sender == edit_) edit_ = nullptr;
}

// ---------------------------------------------------------------------------
// The list of in-place editors

TkxInplaceEditList::~TkxInplaceEditList() {
  while (!items_.empty()) {
    TkxCustomEdit* edit = items_.back().Edit;
    // The entry leaves the list before its editor is freed, so code run by Free finds no entry
    // with a dead editor.
    items_.pop_back();
    edit->Free();
  }
}

int TkxInplaceEditList::IndexOf(TkxCustomEditProperties* AProperties) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Properties == AProperties) return static_cast<int>(i);
  return -1;
}

TkxCustomEdit* TkxInplaceEditList::CreateEdit(TkxCustomEditProperties* AProperties) {
  TkxCustomEdit* edit = AProperties->GetContainerClass()->CreateInplace(nullptr);
  edit->SetVisible(false);
  return edit;
}

TkxCustomEdit* TkxInplaceEditList::GetEdit(TkxCustomEditProperties* AProperties) {
  TkxCustomEdit* edit;
  const int index = IndexOf(AProperties);
  if (index >= 0) {
    edit = items_[index].Edit;
  } else {
    edit = CreateEdit(AProperties);
    // Cached before the settings are copied: if Assign raises, the list already owns the editor
    // and the next call finds it.
    items_.push_back({edit, AProperties});
  }
  // The copy's change notifications mean nothing to the host: discarded.
  edit->LockChangeEvents(true);
  // Runs on a raising Assign too, so the editor is not left with its events locked.
  TkxEditScopeExit unlock([edit] { edit->LockChangeEvents(false, false); });
  if (!edit->RepositoryItem()) edit->Properties()->Assign(AProperties);
  return edit;
}

TkxCustomEdit* TkxInplaceEditList::GetEditByPropertiesClass(
    TkxCustomEditPropertiesClass APropertiesClass) {
  // Entries made by GetEdit are searched as well, so the result may be an editor cached for a
  // host's properties.
  for (const TkxInplaceEditListItem& item : items_)
    if (item.Edit->GetActiveProperties()->ClassType() == APropertiesClass) return item.Edit;
  TkxCustomEdit* edit = APropertiesClass->GetContainerClass()->CreateInplace(nullptr);
  // The key is the editor's own properties object, so RemoveItem finds this entry only when given
  // that object.
  items_.push_back({edit, edit->Properties()});
  return edit;
}

void TkxInplaceEditList::RemoveItem(TkxCustomEditProperties* AProperties) {
  const int index = IndexOf(AProperties);
  if (index < 0) return;
  TkxCustomEdit* edit = items_[index].Edit;
  items_.erase(items_.begin() + index);
  edit->Free();
}

// ---------------------------------------------------------------------------
// The editor's activation

namespace {

// The logical left button (the physical right one when the buttons are swapped).
bool InplaceLeftButtonDown() {
  // GetAsyncKeyState reports physical buttons, so a swapped mouse has to be asked for the right
  // one.
  const int key = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(key) & 0x8000) != 0;
}

WPARAM InplaceMouseKeys(TShiftState Shift) {
  WPARAM keys = 0;
  if (Shift.Contains(ssShift)) keys |= MK_SHIFT;
  if (Shift.Contains(ssCtrl)) keys |= MK_CONTROL;
  if (Shift.Contains(ssLeft)) keys |= MK_LBUTTON;
  if (Shift.Contains(ssMiddle)) keys |= MK_MBUTTON;
  if (Shift.Contains(ssRight)) keys |= MK_RBUTTON;
  return keys;
}

}  // namespace

void TkxCustomEdit::InnerControlWindowProc(TMessage& Message) {
  if (savedInnerWindowProc_) savedInnerWindowProc_(Message);
}

void TkxCustomEdit::HookInnerControlWindowProc() {
  // Hooking twice would save the hook as the procedure to call, and InnerControlWindowProc would
  // then call itself without end.
  if (!innerEdit_ || hookedInnerControl_) return;
  TWinControl* control = innerEdit_->GetControl();
  if (!control) return;
  savedInnerWindowProc_ = control->WindowProc();
  hookedInnerControl_ = control;
  control->SetWindowProc(TWndMethod(this, &TkxCustomEdit::InnerControlWindowProc));
}

void TkxCustomEdit::UnhookInnerControlWindowProc() {
  // The inner control may be gone meanwhile: then nothing is left to restore.
  if (TWinControl* control = hookedInnerControl_)
    if (control->WindowProc() == TWndMethod(this, &TkxCustomEdit::InnerControlWindowProc))
      control->SetWindowProc(savedInnerWindowProc_);
  hookedInnerControl_ = nullptr;
  savedInnerWindowProc_ = nullptr;
}

bool TkxCustomEdit::IsInnerControlHooked() const { return hookedInnerControl_.Get() != nullptr; }

void TkxCustomEdit::Activate(TkxCustomEditData*& AEditData) {
  // The new object goes back to the host through the reference, and the next activation passes it
  // in again. If the cast gives null, the editor works without data.
  if (!AEditData)
    if (auto dataClass = dynamic_cast<TkxCustomEditDataClass>(GetEditDataClass()))
      AEditData = dataClass->Create(this);
  editData_ = AEditData;
  if (AEditData && AEditData->ResetPending()) {
    ResetEditData(AEditData);
    AEditData->SetResetPending(false);
  }
  TLiveToken alive(this);
  SetVisible(true);
  if (!alive) return;
  if (HandleAllocated() && CanFocus()) {
    SetFocus();
    if (!alive) return;
    if (GetActiveProperties()->AutoSelect()) SelectAll();
  }
  SynchronizeDisplayValue();
  // Cleared last, so that filling in the display text does not count as an edit by the user.
  if (alive) SetModified(false);
}

void TkxCustomEdit::ActivateByKey(char Key, TkxCustomEditData*& AEditData) {
  HookInnerControlWindowProc();
  TLiveToken alive(this);
  // Restored on every path, also when the activation raises.
  TkxEditScopeExit unhook([this, alive] {
    if (alive) UnhookInnerControlWindowProc();
  });
  Activate(AEditData);
  // The cast stops sign extension: as a signed char, 0xE9 would arrive as a huge wParam instead of
  // 0xE9.
  if (alive && HandleAllocated() && SendsActivationKey(Key))
    SendMessageA(Handle(), WM_CHAR, static_cast<unsigned char>(Key), 0);
}

void TkxCustomEdit::ActivateByMouse(TShiftState Shift, int X, int Y,
                                    TkxCustomEditData*& AEditData) {
  TLiveToken alive(this);
  Activate(AEditData);
  if (!alive || !HandleAllocated()) return;
  // X and Y are in the parent's client coordinates. With the editor at (100, 40), a click at (110,
  // 45) becomes (10, 5); an inner control at (2, 2) then receives (8, 3).
  TPoint P(X, Y);
  if (Parent())
    P = ScreenToClient(Parent()->ClientToScreen(P));
  else
    P = TPoint(X - Left(), Y - Top());
  // The press goes to the window under the point: the inner control when it
  // shows there (a text editor places its caret), else the editor's own.
  HWND target = Handle();
  TWinControl* inner = innerEdit_ ? innerEdit_->GetControl() : nullptr;
  if (inner && inner->HandleAllocated() && IsWindowVisible(inner->Handle()) &&
      inner->BoundsRect().Contains(P)) {
    target = inner->Handle();
    P = TPoint(P.X - inner->Left(), P.Y - inner->Top());
  }
  // The cast to short keeps a negative coordinate intact in its 16-bit half.
  const LPARAM point = MAKELPARAM(static_cast<short>(P.X), static_cast<short>(P.Y));
  if (Shift.Contains(ssLeft)) {
    SendMessageA(target, WM_LBUTTONDOWN, InplaceMouseKeys(Shift), point);
    if (!alive) return;
    // If the real button went up before the replayed press was handled, no release would follow to
    // end the mouse capture, so it is dropped here.
    const HWND capture = GetCapture();
    if (capture && (capture == Handle() || capture == target) && !InplaceLeftButtonDown())
      ReleaseCapture();
  } else {
    SendMessageA(target, WM_LBUTTONUP, InplaceMouseKeys(Shift), point);
    if (!alive) return;
  }
  // The click that activated the editor and the next one form a double click.
  if (dblClickTimer_) {
    // Stopped first, so that the full double-click interval counts from this click.
    dblClickTimer_->SetEnabled(false);
    dblClickTimer_->SetInterval(static_cast<unsigned>(GetDoubleClickInterval()));
    dblClickTimer_->OnTimer = TNotifyEvent(this, &TkxCustomEdit::DblClickTimerHandler);
    dblClickTimer_->SetEnabled(true);
  }
}

void TkxCustomEdit::DblClickTimerHandler(TObject*) {
  if (dblClickTimer_) dblClickTimer_->SetEnabled(false);
}

bool TkxCustomEdit::IsDblClickTimerActive() const {
  return dblClickTimer_ && dblClickTimer_->Enabled();
}

bool TkxCustomEdit::Deactivate() {
  // A refused value keeps the editor active: the display is not rebuilt and the host gets false.
  if (!ValidateEdit(true)) return false;
  // A change the new display reports may free the editor.
  TLiveToken alive(this);
  SynchronizeDisplayValue();
  if (!alive) return false;
  validated_ = true;
  return true;
}

KL_CLASS_IMPL(TkxCustomEditData)
KL_CLASS_IMPL(TkxInplaceEditList)
