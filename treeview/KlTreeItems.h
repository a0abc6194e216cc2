// TKlTreeItems: the item collection of one tree. It makes every item, owns
// the hidden root under which the top-level items hang, and places new items
// in the tree's list of all items, which it keeps in display order: each item
// is followed directly by all its descendants, and the blocks of siblings
// follow each other in the siblings' order. It deletes items, answers them by
// position, walks and searches them, and stores them as the binary property
// "Data".
#pragma once

#include <vector>

#include "KlTreeItem.h"

// The step of a walk: Index is the walk's running counter; setting
// ContinueIterate to false ends the whole walk.
using TKlIterateProc = void (*)(TKlTreeItem* Item, int Index, bool& ContinueIterate,
                                void* IterateData, IKlTreeHost* Tree);
// True when Item matches what SearchDetails describes.
using TKlLookupCompareProc = bool (*)(TKlTreeItem* Item, void* SearchDetails);

class TKlTreeItems : public TPersistent {
  KL_CLASS_EXTERN(TKlTreeItems, TPersistent)
 public:
  explicit TKlTreeItems(IKlTreeHost* AOwner) : owner_(AOwner) {}
  TKlTreeItems(IKlTreeHost* AOwner, TKlTreeItemClass AItemClass)
      : owner_(AOwner), itemClass_(AItemClass) {}
  TKlTreeItems(const TKlTreeItems&) = delete;
  TKlTreeItems& operator=(const TKlTreeItems&) = delete;
  // Makes the hidden root with the item class's constructor.
  void AfterConstruction() override;
  // Only while the tree is destroyed: every item is deleted with its
  // deletion event; the tree's update bracket stays open.
  void BeforeDestruction() override;

  // A collection whose items are of ItemClass.
  static TKlTreeItems* CreateWithClass(IKlTreeHost* AOwner, TKlTreeItemClass AItemClass) {
    return Create<TKlTreeItems>(AOwner, AItemClass);
  }

  // From another collection: its hidden root with all items, copied into
  // new items of this collection; other sources are refused.
  void Assign(TPersistent* Source) override;

  // The binary property "Data", stored only when there are items.
  void DefineProperties(TFiler* Filer) override;
  // Replaces all items by the stored ones. Damaged data raises EReadError;
  // the items read before the damage stay.
  virtual void ReadData(TStream* Stream);
  // Writes the hidden root and all items; focus is not stored.
  virtual void WriteData(TStream* Stream);

  // A new item of the item class; the add operations place it.
  virtual TKlTreeItem* CreateItem(IKlTreeHost* Tree);
  // A new last child of Parent (nil: a new last top-level item).
  TKlTreeItem* AddItem(TKlTreeItem* Parent);
  // A new child of Parent (nil: the hidden root) at Index in 0..child count;
  // another Index raises EKlTreeError before anything is made.
  TKlTreeItem* InsertItem(int Index, TKlTreeItem* Parent);

  // The add family. "Item" forms place the new item among Item's siblings
  // (nil Item: among the top-level items), "Child" forms under Parent (nil:
  // at the top level); "First" forms first, the others last; Insert just
  // before Item, InsertAfter just after it (both first for a nil Item).
  // The "Object" forms also set Data.
  virtual TKlTreeItem* Add(TKlTreeItem* Item, const WideString& Text);
  virtual TKlTreeItem* AddChild(TKlTreeItem* Parent, const WideString& Text);
  virtual TKlTreeItem* AddChildFirst(TKlTreeItem* Parent, const WideString& Text);
  virtual TKlTreeItem* AddChildObject(TKlTreeItem* Parent, const WideString& Text, void* Data);
  virtual TKlTreeItem* AddChildObjectFirst(TKlTreeItem* Parent, const WideString& Text, void* Data);
  virtual TKlTreeItem* AddFirst(TKlTreeItem* Item, const WideString& Text);
  virtual TKlTreeItem* AddObject(TKlTreeItem* Item, const WideString& Text, void* Data);
  virtual TKlTreeItem* AddObjectFirst(TKlTreeItem* Item, const WideString& Text, void* Data);
  virtual TKlTreeItem* Insert(TKlTreeItem* Item, const WideString& Text);
  virtual TKlTreeItem* InsertObject(TKlTreeItem* Item, const WideString& Text, void* Data);
  virtual TKlTreeItem* InsertAfter(TKlTreeItem* Item, const WideString& Text);
  virtual TKlTreeItem* InsertAfterObject(TKlTreeItem* Item, const WideString& Text, void* Data);

  // Deletes Item with its branch; nil and the hidden root do nothing.
  virtual void DeleteItem(TKlTreeItem* Item);
  void RemoveItem(TKlTreeItem* Item);

  // The tree's update bracket; the calls nest.
  virtual void BeginUpdate();
  virtual void EndUpdate();

  int GetCount();
  // Nil outside 0..GetCount()-1.
  TKlTreeItem* GetItem(int Index);
  // -1 for nil and for items not in the list (the hidden root).
  int GetAbsIndex(TKlTreeItem* Item);
  // The shown item at a visible index; nil when there is none.
  TKlTreeItem* GetVisItem(int Index);
  // -1 for nil and for items that are not shown.
  int GetVisIndex(TKlTreeItem* Item);

  // Walks. VisibleOnly skips items hidden by the filter with their branches
  // and, unless CheckCollapsed, the children of collapsed items. The forward
  // walks count from -2 (the hidden root takes -1 and is not reported); the
  // backward ones from VisibleCount (VisibleOnly) or GetCount down. The From
  // forms report StartFrom first (nil: the whole walk).
  void Iterate(bool VisibleOnly, bool CheckCollapsed, TKlIterateProc IterateProc,
               void* IterateData);
  void IterateFrom(bool VisibleOnly, bool CheckCollapsed, TKlIterateProc IterateProc,
                   void* IterateData, TKlTreeItem* StartFrom);
  void IterateBack(bool VisibleOnly, bool CheckCollapsed, TKlIterateProc IterateProc,
                   void* IterateData);
  void IterateBackFrom(bool VisibleOnly, bool CheckCollapsed, TKlIterateProc IterateProc,
                       void* IterateData, TKlTreeItem* StartFrom);

  // The first item from StartItem (nil: the first item) in display order
  // whose Data is Data (UseData) or whose text in column SectionIndex is
  // Text (NoCase: ignoring case). SubItemsOnly ends the search at the first
  // item outside StartItem's branch; IncludeStart off passes over StartItem.
  TKlTreeItem* FindItem(TKlTreeItem* StartItem, const WideString& Text, void* Data,
                        int SectionIndex, bool UseData, bool IncludeStart, bool SubItemsOnly,
                        bool VisibleOnly, bool NoCase);
  // As FindItem, with CompareProc deciding what matches.
  TKlTreeItem* FindItemEx(TKlTreeItem* StartItem, bool IncludeStart, bool SubItemsOnly,
                          bool VisibleOnly, bool CheckCollapsed, void* SearchDetails,
                          TKlLookupCompareProc CompareProc);

  IKlTreeHost* Owner() const { return owner_; }
  TKlTreeItem* Root() const { return root_; }
  TKlTreeItemClass ItemClass() const { return itemClass_; }

 private:
  // A new child of Parent at Index (below 0: the last).
  TKlTreeItem* PlaceNewItem(TKlTreeItem* Parent, int Index);
  friend class TKlTreeItem;
  friend class TKlTreeDeletion;
  struct TWalk;
  static void WalkForward(TWalk& W);
  static void WalkBack(TWalk& W);
  void RunWalk(bool Forward, bool VisibleOnly, bool CheckCollapsed, TKlIterateProc IterateProc,
               void* IterateData, TKlTreeItem* StartFrom);
  int CountUnfiltered();
  // Counts the Hidden, Multiline and HTML items again after a read.
  void RecountFlags();

  IKlTreeHost* owner_;
  TKlTreeItem* root_ = nullptr;
  TKlTreeItemClass itemClass_ = nullptr;
  // The items whose deletion runs now, outermost first.
  // The items whose deletion runs, outermost first. The first
  // deletingChain_ of them each have the one before as their parent: a
  // branch deleted level by level, the common case, is checked in constant
  // time instead of against every deletion in progress.
  std::vector<TKlTreeItem*> deleting_;
  size_t deletingChain_ = 0;
  // Whether Child of Parent is being deleted or holds an item that is.
  bool DeletionBusyIn(TKlTreeItem* Parent, TKlTreeItem* Child) const;
  void DeletionStarts(TKlTreeItem* Parent, TKlTreeItem* Child);
  void DeletionEnds(TKlTreeItem* Child);
};
