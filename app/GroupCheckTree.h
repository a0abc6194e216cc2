// The check-box tree of groups that the export wizard and the report dialog
// share: groups added from the Groups table, each ticked,
// holding its GroupID, with image 0; and the ticking of whole branches.
#pragma once

#include <cstdint>

#include "KlTreeControl.h"

class TQuery;

// An item's data as the number it holds.
inline int TreeItemId(TKlTreeItem* Item) { return int(reinterpret_cast<intptr_t>(Item->Data())); }
inline void* TreeItemData(int Id) { return reinterpret_cast<void*>(intptr_t(Id)); }

// Adds every group reached from the top level, each under its parent item,
// the children of each item in name order. Runs inside the caller's update
// bracket; Q is closed afterwards, also on an error. False: no group at all.
bool AddGroupItems(TKlTree* Tree, TQuery* Q);
// The item and all its descendants take Ticked.
void TickBranch(TKlTree* Tree, TKlTreeItem* Item, bool Ticked);
// Every item of the tree takes Ticked.
void TickAllItems(TKlTree* Tree, bool Ticked);
