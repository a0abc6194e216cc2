/*
 * Takes an in-place edit from start to finish and keeps the list from which an editor is picked by
 * field type. SetTree registers an editor with the tree's manager; StartOperation settles the
 * initial text and shows the editor; CompleteOperation raises the after event, returns the focus
 * and tells the view the outcome. Both classes handle opRemove notifications to drop pointers to a
 * destroyed partner. An ending edit is reported only while the view's FEditor is this editor.
 */
#include "KlTreeInplace.h"

#include "KlTreeControl.h"

void TKlTreeInplaceEditor::BeforeDestruction() {
  // Leave the manager's list and the view while the editor is still whole:
  // a view that kept a freed editor would call it on its next edit.
  if (tree_) {
    if (tree_->View()->FEditor == this) tree_->View()->EditCancelled();
    LeaveTree();
  }
  inherited::BeforeDestruction();
}

void TKlTreeInplaceEditor::LeaveTree() {
  tree_->InplaceManager()->UnregisterEditor(this);
  tree_->RemoveFreeNotification(this);
  tree_ = nullptr;
}

void TKlTreeInplaceEditor::SetTree(TCustomKlTree* Value) {
  if (Value == tree_) return;
  // The cancel must come while tree_ still names the old tree: HandBack reaches the view through
  // it, and after LeaveTree the view would keep this editor as its FEditor.
  if (IsShown()) CompleteOperation(false);
  if (tree_) LeaveTree();
  tree_ = Value;
  if (tree_) {
    tree_->FreeNotification(this);
    tree_->InplaceManager()->RegisterEditor(this);
  }
}

void TKlTreeInplaceEditor::StartOperation() {
  PrepareEditor();
  bool defaultConversion = true;
  TriggerBeforeOperation(defaultConversion);
  // The default fills in only for an empty text, and an OnBeforeOperation handler can prevent it
  // by clearing the flag or by setting ValueAsText itself.
  if (defaultConversion && ValueAsText.empty()) ValueAsText = defaultValueAsText_;
  ShowEditor();
  inEdit_ = true;
}

void TKlTreeInplaceEditor::CompleteOperation(bool Accepted) {
  inEdit_ = false;
  bool accepted = Accepted, defaultConversion = true;
  TriggerAfterOperation(accepted, defaultConversion);
  RestoreTreeFocus();
  HandBack(Accepted);
}

void TKlTreeInplaceEditor::HandBack(bool Accepted) {
  if (!tree_) return;
  TKlTreeView* view = tree_->View();
  // If the view has moved on to another editor or already dropped this one, reporting would end an
  // edit that isn't ours.
  if (!view || view->FEditor != this) return;
  if (Accepted)
    view->EditAccepted();
  else
    view->EditCancelled();
}

void TKlTreeInplaceEditor::TriggerBeforeOperation(bool& DefaultConversion) {
  if (OnBeforeOperation) OnBeforeOperation(this, DefaultConversion);
}

void TKlTreeInplaceEditor::TriggerAfterOperation(bool& Accepted, bool& DefaultConversion) {
  if (OnAfterOperation) OnAfterOperation(this, Accepted, DefaultConversion);
}

void TKlTreeInplaceEditor::TriggerValidateResult(bool& InputValid) {
  if (OnValidateResult) OnValidateResult(this, InputValid);
}

void TKlTreeInplaceEditor::RestoreTreeFocus() {
  if (!tree_ || tree_->IsDestroying()) return;
  TKlTreeView* view = tree_->View();
  if (view && view->CanFocus() && tree_->CanFocus()) view->SetFocus();
}

void TKlTreeInplaceEditor::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove || !tree_) return;
  if (AComponent == tree_) {
    // The tree goes with its manager: nothing to unregister from.
    if (IsShown()) CompleteOperation(false);
    tree_ = nullptr;
  } else if (AComponent == tree_->InplaceManager()) {
    if (IsShown()) CompleteOperation(false);
    // Unlike in the branch above, the tree lives on, so its notification link is withdrawn before
    // the pointer is cleared.
    tree_->RemoveFreeNotification(this);
    tree_ = nullptr;
  }
}

TKlTreeInplaceManager::TKlTreeInplaceManager(TComponent* AOwner)
    : TComponent(AOwner), editors_(Create<TKlList>()) {}

TKlTreeInplaceManager::~TKlTreeInplaceManager() {
  // Editors that outlive the manager are told through the free notification.
  while (editors_->Count() > 0) {
    auto* e = Editor(editors_->Count() - 1);
    editors_->Delete(editors_->Count() - 1);
    e->RemoveFreeNotification(this);
  }
  editors_->Free();
}

void TKlTreeInplaceManager::RegisterEditor(TKlTreeInplaceEditor* Editor) {
  // Nil and repeated registrations are ignored, so one Delete in UnregisterEditor removes an
  // editor completely.
  if (!Editor || editors_->IndexOf(Editor) >= 0) return;
  editors_->Add(Editor);
  Editor->FreeNotification(this);
}

void TKlTreeInplaceManager::UnregisterEditor(TKlTreeInplaceEditor* Editor) {
  int i = editors_->IndexOf(Editor);
  if (i < 0) return;
  editors_->Delete(i);
  Editor->RemoveFreeNotification(this);
}

TKlTreeInplaceEditor* TKlTreeInplaceManager::FindEditor(TKlFieldType FieldType) {
  // Registration order settles overlaps: if editors 0 and 1 both handle sftText, 0 is returned
  // until it leaves the list.
  for (int i = 0; i < editors_->Count(); ++i)
    if (Editor(i)->Types().Contains(FieldType)) return Editor(i);
  return nullptr;
}

void TKlTreeInplaceManager::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    int i = editors_->IndexOf(AComponent);
    if (i >= 0) editors_->Delete(i);
  }
}

KL_CLASS_IMPL(TKlTreeInplaceEditor)
KL_CLASS_IMPL(TKlTreeInplaceManager)
