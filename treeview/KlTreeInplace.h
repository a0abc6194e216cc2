// In-place editors of the tree's cells and the per-tree registry that picks
// one by the cell's data type. Concrete editors derive from
// TKlTreeInplaceEditor; the tree links none of its own.
#pragma once

#include "Classes.h"
#include "HTMLRender.h"
#include "KlFieldTypes.h"
#include "KlList.h"

class TCustomKlTree;
class TKlTreeItem;

using TKlFieldTypes = TSet<TKlFieldType, 16>;

using TInplaceOperationEvent = TEvent<void(TObject* Sender, bool& DefaultConversion)>;
using TInplaceAfterOperationEvent =
    TEvent<void(TObject* Sender, bool& Accepted, bool& DefaultConversion)>;
using TInplaceValidationEvent = TEvent<void(TObject* Sender, bool& InputValid)>;

// The contract of every in-place editor: the tree fills in the cell and its
// text and calls StartOperation; the concrete editor shows itself over
// EditRect and ends the edit by CompleteOperation, which hands the result
// back to the tree's view. Values are wide texts, so a cell's text reaches
// the editor and comes back unchanged.
class TKlTreeInplaceEditor : public TComponent {
  KL_CLASS_EXTERN(TKlTreeInplaceEditor, TComponent)
 public:
  explicit TKlTreeInplaceEditor(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;

  TCustomKlTree* Tree() const { return tree_; }
  // Registers the editor with the new tree's manager (after leaving the old
  // one's); a shown edit is cancelled first.
  void SetTree(TCustomKlTree* Value);
  TKlFieldTypes Types() const { return types_; }
  void SetTypes(TKlFieldTypes Value) { types_ = Value; }
  // Offered when the cell's text is empty.
  const kl::TKlFString& DefaultValueAsText() const { return defaultValueAsText_; }
  void SetDefaultValueAsText(const kl::TKlFString& Value) { defaultValueAsText_ = Value; }
  bool InEdit() const { return inEdit_; }

  // Whether the concrete editor is on screen.
  virtual bool IsShown() = 0;
  // A hook before each edit.
  virtual void PrepareEditor() {}
  virtual void StartOperation();
  // Ends the edit. Accepted decides whether the value is written back; the
  // OnAfterOperation handler gets copies and cannot change the outcome.
  virtual void CompleteOperation(bool Accepted);
  virtual void TriggerBeforeOperation(bool& DefaultConversion);
  virtual void TriggerAfterOperation(bool& Accepted, bool& DefaultConversion);
  // For concrete editors that validate their input.
  virtual void TriggerValidateResult(bool& InputValid);
  // Shows the concrete editor over EditRect with ValueAsText.
  virtual void ShowEditor() = 0;
  // Gives the focus back to the tree's view after an edit.
  virtual void RestoreTreeFocus();

  // The edit in progress, set by the tree before StartOperation.
  TKlTreeItem* Item = nullptr;
  // The cell text when the edit starts, the result when it ends.
  kl::TKlFString ValueAsText;
  int SectionIndex = -1;  // -1: the main text without columns
  TKlFieldType FieldType = sftText;
  TRect EditRect{0, 0, 0, 0};  // view coordinates

  TInplaceOperationEvent OnBeforeOperation;
  TInplaceAfterOperationEvent OnAfterOperation;
  TInplaceValidationEvent OnValidateResult;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The tree's view forgets the edit when it runs this editor.
  void HandBack(bool Accepted);
  void LeaveTree();

  kl::TKlFString defaultValueAsText_;
  bool inEdit_ = false;
  TCustomKlTree* tree_ = nullptr;
  TKlFieldTypes types_;
};

// The editors registered with one tree, in registration order; it does not
// own them, and an editor that is destroyed leaves the list.
class TKlTreeInplaceManager : public TComponent {
  KL_CLASS_EXTERN(TKlTreeInplaceManager, TComponent)
 public:
  explicit TKlTreeInplaceManager(TComponent* AOwner);
  ~TKlTreeInplaceManager() override;

  void RegisterEditor(TKlTreeInplaceEditor* Editor);
  void UnregisterEditor(TKlTreeInplaceEditor* Editor);
  // The first registered editor that handles FieldType; nil when none.
  TKlTreeInplaceEditor* FindEditor(TKlFieldType FieldType);
  int EditorCount() const { return editors_->Count(); }
  TKlTreeInplaceEditor* Editor(int Index) const {
    return static_cast<TKlTreeInplaceEditor*>(editors_->FastGet(Index));
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKlList* editors_;
};
