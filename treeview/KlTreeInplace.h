// In-place editors of the tree's cells and the per-tree registry that picks
// one by the cell's data type. Concrete editors derive from
// TKlTreeInplaceEditor; the tree links none of its own.
#pragma once

#include "Classes.h"
#include "KlFieldTypes.h"
#include "KlList.h"

class TCustomKlTree;
class TKlTreeItem;

using TKlFieldTypes = TSet<TKlFieldType, 16>;

// The part of an editor the registry and the tree rely on: the tree it
// serves and the data types it handles.
class TKlTreeInplaceEditor : public TComponent {
  KL_CLASS(TKlTreeInplaceEditor, TComponent)
 public:
  explicit TKlTreeInplaceEditor(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;

  TCustomKlTree* Tree() const { return tree_; }
  // Registers the editor with the new tree's manager (after leaving the old
  // one's); a shown edit is completed first.
  void SetTree(TCustomKlTree* Value);
  TKlFieldTypes Types() const { return types_; }
  void SetTypes(TKlFieldTypes Value) { types_ = Value; }
  // Whether an edit is on screen; the concrete editors say.
  virtual bool IsShown() { return false; }
  // Ends a running edit, keeping the value when Accepted.
  virtual void CompleteOperation(bool Accepted) { (void)Accepted; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TCustomKlTree* tree_ = nullptr;
  TKlFieldTypes types_;
};

// The editors registered with one tree, in registration order; it does not
// own them, and an editor that is destroyed leaves the list.
class TKlTreeInplaceManager : public TComponent {
  KL_CLASS(TKlTreeInplaceManager, TComponent)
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
