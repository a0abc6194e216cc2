#include "BarDock.h"
#include "BarItemKinds.h"
#include "DemoForms.h"
#include "StdCtrls.h"

namespace {

// A docked toolbar of text buttons.
TBarToolbar* DockedToolbar(TForm* Form, TBarDock* Dock, int Row, int Pos,
                           std::initializer_list<const char*> Captions) {
  auto* toolbar = Create<TBarToolbar>(Form);
  // As a stored form loads them: the first buttons stay when room runs out.
  for (const char* caption : Captions) {
    auto* item = Create<TBarItem>(Form);
    item->IncludeState(csLoading);
    item->SetCaption(caption);
    toolbar->Items()->Add(item);
    item->ExcludeState(csLoading);
  }
  toolbar->SetDockRow(Row);
  toolbar->SetDockPos(Pos);
  toolbar->SetParent(Dock);
  return toolbar;
}

}  // namespace

TDocksDemo::TDocksDemo(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(40, 40, 380, 300);

  auto* top = Create<TBarDock>(this);
  top->SetBoundLines(TBarDockBoundLines{blTop, blBottom});
  top->SetParent(this);
  auto* left = Create<TBarDock>(this);
  left->SetPosition(dpLeft);
  left->SetBoundLines(TBarDockBoundLines{blRight});
  left->SetParent(this);

  top->LockRelayout();
  // Row 0: the first toolbar does not fit beside the second and hides its
  // last buttons behind the chevron.
  DockedToolbar(this, top, 0, 0,
                {"New", "Open", "Save", "Print", "Find", "Replace", "Sort", "Export"});
  TBarToolbar* closable = DockedToolbar(this, top, 0, 260, {"Copy", "Paste"});
  closable->SetCloseButtonWhenDocked(true);
  // Row 1: a toolbar with the double grip.
  DockedToolbar(this, top, 1, 0, {"Accounts", "Groups", "History"})->SetDragHandleStyle(dhDouble);
  top->UnlockRelayout();

  DockedToolbar(this, left, 0, 0, {"A", "B", "C", "D"});

  auto* note = Create<TLabel>(this);
  note->SetParent(this);
  note->SetLeft(120);
  note->SetTop(200);
  note->SetCaption("Two rows on top, one toolbar on the left.");
}
