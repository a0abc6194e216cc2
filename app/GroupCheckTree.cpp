#include "GroupCheckTree.h"

#include "DBTables.h"
#include "SysUtils.h"

bool AddGroupItems(TKlTree* Tree, TQuery* Q) {
  TKlTreeItems* items = Tree->Items();
  bool any = false;
  try {
    AnsiString sql = "SELECT * from Groups where Parent = 0 Order by Name";
    bool topLevel = true;
    for (;;) {
      Q->Close();
      Q->SQL()->SetText(sql);
      Q->Open();
      if (Q->IsEmpty()) break;
      any = true;
      AnsiString ids;
      for (Q->First(); !Q->Eof(); Q->Next()) {
        const int id = Q->FieldByName("GroupID")->AsInteger();
        TKlTreeItem* parent = nullptr;
        if (!topLevel)
          parent = items->FindItem(nullptr, WideString(),
                                   TreeItemData(Q->FieldByName("Parent")->AsInteger()), 0, true,
                                   true, false, false, false);
        TKlTreeItem* item =
            items->AddChild(parent, StringToWideString(Q->FieldByName("Name")->AsString()));
        item->SetData(TreeItemData(id));
        item->SetImageIndex(0);
        item->SetStateImageIndex(1);
        item->SetShowCheckBox(true);
        item->SetChecked(true);
        ids += (ids.empty() ? "" : ",") + IntToStr(id);
      }
      sql = "SELECT * from Groups where Parent IN (" + ids + ") Order by Name";
      topLevel = false;
    }
  } catch (...) {
    Q->Close();
    throw;
  }
  Q->Close();
  return any;
}

void TickBranch(TKlTree* Tree, TKlTreeItem* Item, bool Ticked) {
  Item->SetChecked(Ticked);
  TKlTreeItems* items = Tree->Items();
  const int first = Item->GetAbsIndex() + 1;
  const int last = first + Item->GetAllChildrenCount();
  for (int i = first; i < last; ++i)
    if (TKlTreeItem* child = items->GetItem(i)) child->SetChecked(Ticked);
}

void TickAllItems(TKlTree* Tree, bool Ticked) {
  TKlTreeItems* items = Tree->Items();
  for (int i = 0; i < items->GetCount(); ++i) items->GetItem(i)->SetChecked(Ticked);
  Tree->Invalidate();
}
