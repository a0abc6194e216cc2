#include "GroupCheckTree.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "DBTables.h"
#include "SysUtils.h"

bool AddGroupItems(TKlTree* Tree, TQuery* Q) {
  TKlTreeItems* items = Tree->Items();
  // One reading of the table, then the tree built from it with an explicit
  // list of the items still to fill: groups may nest as deep as the data, and
  // a query per level or a search for each parent costs the square of that.
  struct TGroup {
    int Id;
    WideString Name;
  };
  std::unordered_map<int, std::vector<TGroup>> children;  // by parent, in name order
  try {
    Q->Close();
    Q->SQL()->SetText("SELECT GroupID, Parent, Name from Groups Order by Name");
    Q->Open();
    for (Q->First(); !Q->Eof(); Q->Next()) {
      TField* parent = Q->FieldByName("Parent");
      if (parent->IsNull()) continue;
      children[parent->AsInteger()].push_back(
          {Q->FieldByName("GroupID")->AsInteger(),
           StringToWideString(Q->FieldByName("Name")->AsString())});
    }
  } catch (...) {
    Q->Close();
    throw;
  }
  Q->Close();
  // Only groups reached from the top level (parent 0) are shown; each group
  // is taken once, so a damaged table with a group numbered 0 (its own child
  // by that rule) ends too.
  std::vector<std::pair<int, TKlTreeItem*>> pending{{0, nullptr}};
  std::unordered_set<int> added;
  while (!pending.empty()) {
    const auto [id, parentItem] = pending.back();
    pending.pop_back();
    const auto found = children.find(id);
    if (found == children.end()) continue;
    for (const TGroup& group : found->second) {
      if (!added.insert(group.Id).second) continue;
      TKlTreeItem* item = items->AddChild(parentItem, group.Name);
      item->SetData(TreeItemData(group.Id));
      item->SetImageIndex(0);
      item->SetStateImageIndex(1);
      item->SetShowCheckBox(true);
      item->SetChecked(true);
      pending.push_back({group.Id, item});
    }
  }
  return !added.empty();
}

void TickBranch(TKlTree* Tree, TKlTreeItem* Item, bool Ticked) {
  // One repaint when the branch is done, not one per item: a branch may hold
  // every group.
  TKlTreeUpdateBracket update(Tree);
  Item->SetChecked(Ticked);
  TKlTreeItems* items = Tree->Items();
  const int first = Item->GetAbsIndex() + 1;
  const int last = first + Item->GetAllChildrenCount();
  for (int i = first; i < last; ++i)
    if (TKlTreeItem* child = items->GetItem(i)) child->SetChecked(Ticked);
}

void TickAllItems(TKlTree* Tree, bool Ticked) {
  TKlTreeItems* items = Tree->Items();
  {
    TKlTreeUpdateBracket update(Tree);
    for (int i = 0; i < items->GetCount(); ++i) items->GetItem(i)->SetChecked(Ticked);
  }
  Tree->Invalidate();
}
