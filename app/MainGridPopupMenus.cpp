// The main window's two grid popup menu components: the accounts grid's menu
// and the history grid's, each registered for the cells and the empty part
// of its grid's data view, without the grid's built-in menus.
#include "Main.h"
#include "kxGridPopupMenu.h"

void TfrmMain::MakeGridPopupMenus() {
  const TkxGridViewHitTypes cellsAndEmptySpace{gvhtNone, gvhtCell};
  struct Binding {
    TkxGridPopupMenu** component;
    const char* name;
    TkxGrid* grid;
    TkxGridDBTableView* view;
    TPopupMenu* menu;
  };
  for (const Binding& b :
       {Binding{&GridPopupMenuMain, "GridPopupMenuMain", GridkxAll, tvMain, PopupMenuGrid},
        Binding{&GridPopupMenuHist, "GridPopupMenuHist", GridHist, tvHist, PUMenuHistory}}) {
    TkxGridPopupMenu* component = Create<TkxGridPopupMenu>(this);
    component->SetName(b.name);
    component->SetGrid(b.grid);
    component->RegisterPopupMenu(b.menu, cellsAndEmptySpace, b.view);
    component->SetUseBuiltInPopupMenus(false);
    component->OnPopup = TkxGridBeforePopupProc(this, &TfrmMain::GridPopupMenuPopup);
    *b.component = component;
  }
}

void TfrmMain::GridPopupMenuPopup(TComponent* ASenderMenu, TkxCustomGridHitTest*, int, int,
                                  bool& AllowPopup) {
  auto* menu = dynamic_cast<TPopupMenu*>(ASenderMenu);
  AllowPopup = menu && menu->AutoPopup();
}
