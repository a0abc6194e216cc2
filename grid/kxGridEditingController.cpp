// The grid's in-place editing: when a cell gets an editor, which editor
// (one per properties object, cached in the edit list across sessions),
// where it sits, what it shows, where its value goes and how its keys reach
// the grid.
#include <windows.h>

#include "ExtCtrls.h"
#include "kxControls.h"
#include "kxFinally.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridViewGuard.h"
#include "kxInplaceEdit.h"

namespace {

// An editor kept out of sight (but focused) while its cell is scrolled away.
constexpr int kParkedEditLeft = 30000;

TWinControl* SiteOf(TkxGridEditingController* AController) {
  return AController->Controller()->GridView()->GetSite();
}

bool SiteFocused(TkxGridEditingController* AController) {
  TWinControl* site = SiteOf(AController);
  return site && site->Focused();
}

// The editor's posting state, read through a member pointer of a descendant.
struct TEditPostingAccess : TkxCustomEdit {
  static bool IsPosting(TkxCustomEdit* AEdit) {
    return (AEdit->*(&TEditPostingAccess::IsPostingEditValue))();
  }
};

}  // namespace

TkxGridEditingController::TkxGridEditingController(TkxCustomGridTableController* AController)
    : controller_(AController), editList_(Create<TkxInplaceEditList>()) {}

TkxGridEditingController::~TkxGridEditingController() {
  StopEditingTimer();
  edit_ = nullptr;
  editList_->Free();
}

TkxCustomEdit* TkxGridEditingController::InplaceEdit() const {
  return static_cast<TkxCustomEdit*>(edit_);
}

// ---------------------------------------------------------------------------
// Layout

void TkxGridEditingController::AfterViewInfoCalculate() {
  if (!IsEditing()) return;
  // The editing cell of the new layout takes the editor.
  if (!isEditPlaced_) PlaceEdit();
  if (isEditPlaced_ && !editingItem_->IsEditPartlyHidden()) return;
  editUpdateNeeded_ = false;
  if (!editPreparing_)
    if (TkxCustomEdit* edit = InplaceEdit()) MoveOwn(edit, [&] { edit->SetLeft(kParkedEditLeft); });
}

void TkxGridEditingController::PlaceEdit() {
  if (!InplaceEdit() || !editingItem_) return;
  TkxGridTableDataCellViewInfo* cell = editingItem_->GetFocusedCellViewInfo();
  if (!cell || cell->Bounds.IsEmpty()) return;
  if (!initiatingEditing_) {
    if (editPreparing_)
      UpdateEdit();
    else
      editUpdateNeeded_ = true;
  }
  isEditPlaced_ = true;
}

void TkxGridEditingController::UpdateEdit() {
  editUpdateNeeded_ = false;
  TkxCustomEdit* edit = InplaceEdit();
  if (!edit || !editingItem_) return;
  TkxGridTableDataCellViewInfo* cell = editingItem_->GetFocusedCellViewInfo();
  if (!cell || cell->Bounds.IsEmpty()) return;
  TRect R;
  cell->GetEditBounds(R);
  // The editor's resize handlers may free the grid, the cell and the editor.
  MoveOwn(edit, [&] { edit->SetBounds(R.Left, R.Top, R.Width(), R.Height()); });
  cell->InitStyle();
  if (cell->Style()) edit->SetStyle(cell->Style());
}

bool TkxGridEditingController::IsRecreationNeeded() {
  TkxCustomGridTableView* view = controller_->GridView();
  if (!view->OptionsBehavior()->AlwaysShowEditor()) return true;
  if (!editingItem_) return false;
  TkxCustomGridRecord* r = controller_->FocusedRecord();
  return static_cast<bool>(editingItem_->OnGetProperties) ||
         editingItem_->ShowButtons(r && r->IsFocused()) ||
         editingItem_->PropertiesSupport(esoAlwaysHotTrack) || static_cast<bool>(view->OnEditing) ||
         static_cast<bool>(view->OnInitEdit);
}

// ---------------------------------------------------------------------------
// Choosing and showing the editor

TkxCustomEditProperties* TkxGridEditingController::EditingProperties() {
  return editingItem_ ? editingItem_->GetProperties(controller_->FocusedRecord()) : nullptr;
}

void TkxGridEditingController::SetEditingItem(TkxCustomGridTableItem* Value) {
  if (Value == editingItem_ || editingItemSetting_) return;
  // The editing and focus handlers may free the view, this controller with
  // it, or the item.
  TkxGridViewGuard guard(controller_->GridView(), Value);
  editingItemSetting_ = true;
  TkxFinally end([this, &guard] {
    if (guard.ViewAlive()) editingItemSetting_ = false;
  });
  if (Value) {
    if (!Value->CanEdit()) return;
    const bool allow = controller_->GridView()->DoEditing(Value);
    if (!guard.Alive() || !allow) return;
    Value->SetFocused(true);
    if (!guard.Alive() || !Value->Focused()) return;
  }
  HideEdit(false);
  if (!guard.Alive()) return;
  editingItem_ = Value;
  if (!IsEditing()) return;
  try {
    ShowEdit(Value);
  } catch (...) {
    if (guard.ViewAlive()) editingItem_ = nullptr;
    throw;
  }
  if (!guard.ViewAlive()) return;
  if (!edit_ && !editPreparing_) editingItem_ = nullptr;
}

bool TkxGridEditingController::PrepareEdit(TkxCustomGridTableItem* AItem, bool AOnMouseEvent) {
  controller_->SetEditCheckPending(false);
  if (editPreparing_ || editHiding_ || !AItem) return false;
  if (AItem == editingItem_ && !editingItemSetting_) {
    if (!SiteFocused(this)) return AOnMouseEvent;
    TkxCustomEdit* edit = InplaceEdit();
    return edit && (AOnMouseEvent || !edit->Focused());
  }
  bool result = false;
  // Starting the editor runs the editing and init handlers, which may free
  // the view, this controller with it, or the item.
  TkxGridViewGuard guard(controller_->GridView(), AItem);
  {
    editPreparing_ = true;
    TkxFinally end([this, &guard] {
      if (guard.ViewAlive()) editPreparing_ = false;
    });
    if (SiteFocused(this)) {
      AItem->SetEditing(true);
      if (!guard.Alive()) return false;
      if (AItem->Editing()) {
        try {
          // Without properties there is no editor to make.
          TkxCustomEditProperties* properties = EditingProperties();
          if (!guard.Alive()) return false;
          edit_ = properties ? editList_->GetEdit(properties) : nullptr;
        } catch (...) {
          edit_ = nullptr;
          AItem->SetEditing(false);
          throw;
        }
        if (!edit_) {
          AItem->SetEditing(false);
          return false;
        }
        if (TkxGridTableDataCellViewInfo* cell = AItem->GetFocusedCellViewInfo())
          cell->Invalidate();
        InitEdit();
        if (!guard.Alive()) return false;
        result = edit_ != nullptr;
      }
    }
  }
  if (result)
    if (TWinControl* site = SiteOf(this)) site->SetTabStop(false);
  return result;
}

void TkxGridEditingController::InitEdit() {
  TkxCustomEdit* edit = InplaceEdit();
  if (!edit) return;
  TkxCustomEditProperties* p = edit->GetActiveProperties();
  PrevEditOnChange = p->OnChange;
  PrevEditOnEditValueChanged = p->OnEditValueChanged;
  p->OnChange = nullptr;
  p->OnEditValueChanged = nullptr;

  edit->SetParent(SiteOf(this));
  PlaceEdit();
  TkxGridViewGuard guard(controller_->GridView());
  UpdateEditValue();
  if (!guard.Alive()) return;

  edit->OnAfterKeyDown = TKeyEvent(this, &TkxGridEditingController::EditAfterKeyDown);
  edit->OnEditing = TkxEditEditingEvent(this, &TkxGridEditingController::EditEditing);
  edit->OnPostEditValue = TNotifyEvent(this, &TkxGridEditingController::EditPostEditValue);
  p->OnChange = TNotifyEvent(this, &TkxGridEditingController::EditChanged);
  p->OnEditValueChanged = TNotifyEvent(this, &TkxGridEditingController::EditValueChanged);
  edit->OnExit = TNotifyEvent(this, &TkxGridEditingController::EditExit);
  edit->OnFocusChanged = TNotifyEvent(this, &TkxGridEditingController::EditFocusChanged);
  edit->OnKeyDown = TKeyEvent(this, &TkxGridEditingController::EditKeyDown);

  controller_->GridView()->DoInitEdit(editingItem_, edit);
}

void TkxGridEditingController::ShowEdit(TkxCustomGridTableItem* AItem, char AKey) {
  // Sizing the editor to its cell reaches the editor's resize handlers: a
  // step of the grid, which ends there when one freed it.
  RunStep(controller_->GridView()->Grid(), [&] {
    if (!AItem) AItem = controller_->FocusedItem();
    if (!PrepareEdit(AItem, false)) return;
    TkxCustomEdit* edit = InplaceEdit();
    if (AKey)
      edit->ActivateByKey(AKey, AItem->EditDataRef());
    else
      edit->Activate(AItem->EditDataRef());
  });
}

void TkxGridEditingController::ShowEditByKey(char AKey) { ShowEdit(nullptr, AKey); }

void TkxGridEditingController::ShowEditByMouse(int X, int Y, TShiftState Shift) {
  RunStep(controller_->GridView()->Grid(), [&] {
    TkxCustomGridTableItem* item = controller_->FocusedItem();
    if (!PrepareEdit(item, true)) return;
    InplaceEdit()->ActivateByMouse(Shift, X, Y, item->EditDataRef());
  });
}

// ---------------------------------------------------------------------------
// Delayed start

void TkxGridEditingController::StartEditingByTimer(TkxCustomGridTableItem* AItem) {
  StopEditingTimer();
  editingTimerItem_ = AItem;
  editingTimer_ = Create<TTimer>(nullptr);
  editingTimer_->SetInterval(GetDoubleClickInterval());
  editingTimer_->OnTimer = TNotifyEvent(this, &TkxGridEditingController::EditingTimerHandler);
}

void TkxGridEditingController::StopEditingTimer() {
  FreeAndNil(editingTimer_);
  editingTimerItem_ = nullptr;
}

void TkxGridEditingController::EditingTimerHandler(TObject* Sender) {
  (void)Sender;
  TkxCustomGridTableItem* item = editingTimerItem_;
  StopEditingTimer();
  if (item) item->SetEditing(true);
}

// ---------------------------------------------------------------------------
// Values

void TkxGridEditingController::UpdateEditValue() {
  TkxCustomEdit* edit = InplaceEdit();
  if (!IsEditing() || !edit || editHiding_ || initiatingEditing_ ||
      TEditPostingAccess::IsPosting(edit))
    return;
  Variant value;
  TkxGridViewGuard guard(controller_->GridView());
  editingItem_->GetEditValue(value);
  if (!guard.Alive()) return;
  edit->SetEditValue(value);
  edit->SelectAll();
}

void TkxGridEditingController::UpdateValue() {
  TkxCustomEdit* edit = InplaceEdit();
  if (!IsEditing() || !edit || !edit->Modified()) return;
  // Validating and posting run the value handlers, which may free the view
  // and this controller with its editor.
  TkxGridViewGuard guard(controller_->GridView(), editingItem_);
  edit->ValidateEdit(true);
  if (!guard.Alive()) return;
  editingItem_->SetEditValue(edit->EditValue());
  if (guard.Alive()) edit->SetModifiedAfterEnter(false);
}

// ---------------------------------------------------------------------------
// Hiding

void TkxGridEditingController::HideEdit(bool AAccept) {
  controller_->SetEditCheckPending(false);
  editUpdateNeeded_ = false;
  StopEditingTimer();
  if (editHiding_ || !IsEditing()) return;
  TkxCustomGridTableView* view = controller_->GridView();
  // Posting the value and moving the focus run handlers, which may free the
  // view and this controller with its editor: each step checks.
  TkxGridViewGuard guard(view);
  editHiding_ = true;
  TkxFinally end([this, &guard] {
    if (guard.Lives()) editHiding_ = false;
  });
  TkxCustomEdit* edit = InplaceEdit();
  TLiveToken editAlive(edit);
  // A value handler that frees the editing item leaves the view this
  // controller's editor to hide (EditingItemRemoved): nothing is posted then.
  auto itemGone = [this, &guard, &editAlive] {
    return guard.ViewAlive() && !editingItem_ && editAlive;
  };
  auto ended = [&guard, &itemGone] { return !guard.Alive() && !itemGone(); };
  if (AAccept && edit) {
    const bool valid = edit->Deactivate();
    if (ended()) return;
    if (!itemGone()) {
      if (!valid) Abort();
      if (TkxCustomDataController* dc = view->DataController()) dc->UpdateData();
      if (ended()) return;
    }
    if (!itemGone()) {
      TkxCustomEditProperties* p = editingItem_->GetProperties(controller_->FocusedRecord());
      if (ended()) return;
      if (p) edit->GetActiveProperties()->CopyRuntimeDataTo(p);
    }
  }
  {
    // The editing item goes even when this runs inside a change of it.
    bool setting = editingItemSetting_;
    editingItemSetting_ = false;
    TkxFinally restore([this, setting] { editingItemSetting_ = setting; });
    TkxCustomGridTableItem* prev = editingItem_;
    editingItem_ = nullptr;
    if (prev)
      if (TkxGridTableDataCellViewInfo* cell = prev->GetFocusedCellViewInfo()) cell->Invalidate();
  }
  if (view->IsFocusedView()) view->UpdateTabStop(true);
  if (edit) {
    if (edit->Focused() && view->IsFocusedView()) {
      edit->SetModified(false);
      edit->OnFocusChanged = nullptr;
      controller_->editCheckAllowed_ = false;
      TkxFinally allow([this, &guard] {
        if (guard.Lives()) controller_->editCheckAllowed_ = true;
      });
      if (TWinControl* site = SiteOf(this))
        if (site->CanFocus()) site->SetFocus();
      // Once only a column or the dataset went, the editor still hides.
      if (!guard.Alive() && !(guard.ViewAlive() && editAlive)) return;
    } else {
      controller_->InvalidateFocusedRecord();
    }
    edit->SetParent(nullptr);
    edit_ = nullptr;
  }
  isErrorOnEditExit_ = false;
}

void TkxGridEditingController::EditingItemRemoved(TkxCustomGridTableItem* AItem) {
  if (AItem != editingItem_) return;
  // A hide under way, whose value handler frees the item, hides the editor
  // once the handler returns; the item is let go of at once.
  if (editHiding_)
    editingItem_ = nullptr;
  else
    HideEdit(false);
}

// The edit list frees the editor cached for the properties.
void TkxGridEditingController::EditPropertiesRemoved(TObject* AProperties) {
  auto* p = dynamic_cast<TkxCustomEditProperties*>(AProperties);
  if (!p) return;
  if (p == EditingProperties()) SetEditingItem(nullptr);
  editList_->RemoveItem(p);
}

// ---------------------------------------------------------------------------
// The editor's events

void TkxGridEditingController::EditAfterKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  (void)Sender;
  if (controller_->IsKeyForController(Key)) controller_->KeyDown(Key, Shift);
}

void TkxGridEditingController::EditChanged(TObject* Sender) {
  TkxGridViewGuard guard(controller_->GridView());
  if (PrevEditOnChange) PrevEditOnChange(Sender);
  if (guard.Alive() && editingItem_) controller_->GridView()->DoEditChanged(editingItem_);
}

void TkxGridEditingController::EditEditing(TObject* Sender, bool& CanEdit) {
  (void)Sender;
  initiatingEditing_ = true;
  // The record's edit is told to the view's handlers, which may free the
  // view and this controller with it.
  TkxFinally end(WhileAlive(controller_->GridView(), [this] { initiatingEditing_ = false; }));
  CanEdit = editingItem_ && editingItem_->CanInitEditing();
}

void TkxGridEditingController::EditExit(TObject* Sender) {
  (void)Sender;
  if (!CanHideEditOnExit()) return;
  TkxCustomEdit* edit = InplaceEdit();
  TkxGridViewGuard guard(controller_->GridView());
  try {
    HideEdit(!controller_->IsCancelOnExit());
  } catch (...) {
    if (!guard.Alive()) throw;
    if (edit && edit->CanFocus()) edit->SetFocus();
    if (guard.Alive()) isErrorOnEditExit_ = true;
    throw;
  }
}

void TkxGridEditingController::EditFocusChanged(TObject* Sender) {
  (void)Sender;
  if (TkxCustomGrid* grid = controller_->GridView()->Grid())
    if (grid->Controller()) grid->Controller()->FocusChanged();
}

void TkxGridEditingController::EditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  (void)Sender;
  // Every step below may run handlers that free the view, and this
  // controller and its editor with it.
  TkxGridViewGuard guard(controller_->GridView());
  if (editingItem_) controller_->MakeItemVisible(editingItem_);
  if (!guard.Alive()) return;
  switch (Key) {
    case VK_RETURN: {
      HideEdit(true);
      if (!guard.Alive()) {
        Key = 0;
        return;
      }
      if (controller_->GridView()->OptionsBehavior()->GoToNextCellOnEnter()) {
        {
          controller_->enterToNextCell_ = true;
          TkxFinally end([this, &guard] {
            if (guard.Lives()) controller_->enterToNextCell_ = false;
          });
          WORD key = VK_RETURN;
          controller_->KeyDown(key, Shift);
        }
        if (guard.Alive()) ShowEdit(controller_->FocusedItem());
      } else {
        controller_->CheckEdit();
      }
      Key = 0;
      break;
    }
    case VK_ESCAPE: {
      TkxCustomEdit* edit = InplaceEdit();
      bool modified = edit && edit->Modified();
      HideEdit(false);
      if (guard.Alive()) controller_->CheckEdit();
      if (modified) Key = 0;
      break;
    }
    case VK_DELETE:
      if (Shift == TShiftState{ssCtrl}) controller_->KeyDown(Key, Shift);
      break;
    default:
      break;
  }
}

void TkxGridEditingController::EditValueChanged(TObject* Sender) {
  TkxGridViewGuard guard(controller_->GridView());
  if (PrevEditOnEditValueChanged) PrevEditOnEditValueChanged(Sender);
  if (guard.Alive() && editingItem_) controller_->GridView()->DoEditValueChanged(editingItem_);
}
