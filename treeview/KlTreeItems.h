// TKlTreeItems: the item collection of one tree. It makes every item, owns
// the hidden root under which the top-level items hang, and places new items
// in the tree's list of all items, which it keeps in display order: each item
// is followed directly by all its descendants, and the blocks of siblings
// follow each other in the siblings' order.
#pragma once

#include "KlTreeItem.h"

class TKlTreeItems : public TPersistent {
  KL_CLASS(TKlTreeItems, TPersistent)
 public:
  explicit TKlTreeItems(IKlTreeHost* AOwner) : owner_(AOwner) {}
  TKlTreeItems(IKlTreeHost* AOwner, TKlTreeItemClass AItemClass)
      : owner_(AOwner), itemClass_(AItemClass) {}
  TKlTreeItems(const TKlTreeItems&) = delete;
  TKlTreeItems& operator=(const TKlTreeItems&) = delete;
  // Makes the hidden root with the item class's constructor.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // A collection whose items are of ItemClass.
  static TKlTreeItems* CreateWithClass(IKlTreeHost* AOwner, TKlTreeItemClass AItemClass) {
    return Create<TKlTreeItems>(AOwner, AItemClass);
  }

  // A new item of the item class; the add operations place it.
  virtual TKlTreeItem* CreateItem(IKlTreeHost* Tree);
  // A new last child of Parent (nil: a new last top-level item).
  TKlTreeItem* AddItem(TKlTreeItem* Parent);
  // A new child of Parent (nil: the hidden root) at Index in 0..child count;
  // another Index raises EKlTreeError before anything is made.
  TKlTreeItem* InsertItem(int Index, TKlTreeItem* Parent);

  int GetCount();
  // Nil outside 0..GetCount()-1.
  TKlTreeItem* GetItem(int Index);
  // -1 for nil and for items not in the list (the hidden root).
  int GetAbsIndex(TKlTreeItem* Item);

  IKlTreeHost* Owner() const { return owner_; }
  TKlTreeItem* Root() const { return root_; }
  TKlTreeItemClass ItemClass() const { return itemClass_; }

 private:
  void FreeBranch(TKlTreeItem* Item);

  IKlTreeHost* owner_;
  TKlTreeItem* root_ = nullptr;
  TKlTreeItemClass itemClass_ = nullptr;
};
