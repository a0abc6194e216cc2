// The progress bar that takes its picture's size, the toolbar that takes its
// items' size, the dock that takes its rows' and the control a toolbar places
// survive a resize handler that frees it or its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "BarDock.h"
#include "BarFixture.h"
#include "BarItemKinds.h"
#include "BarToolbar.h"
#include "ktfProgressBar.h"

namespace {

const std::vector<move_table::TKind>& MoveKinds() {
  static const std::vector<move_table::TKind> kinds = {
      {"ProgressBar",
       [](TForm* AForm) -> TControl* { return Create<TktfProgressBar>(AForm); },
       {{"Glyph",
         [](TControl* C) {
           TOwnedPtr<TBitmap> glyph(Create<TBitmap>());
           glyph->SetWidth(16);
           glyph->SetHeight(16);
           static_cast<TktfProgressBar*>(C)->SetGlyph(glyph.get());
         }}},
       180,
       24},
  };
  return kinds;
}

KL_MOVE_TABLE_SUITE(FormsTest, ToolbarsMoveTable, EndsTheControlsOwnCodeOnceAResizeHandlerFreedIt,
                    "the toolbars' controls", MoveKinds);

// A toolbar with one item "A" (and a hidden "B"), its items owned by the
// form, on AParent.
TBarToolbar* ToolbarOf(TForm* AForm, TWinControl* AParent) {
  auto* tb = Create<TBarToolbar>(AForm);
  tb->SetParent(AParent);
  for (const char* caption : {"A", "B"}) {
    auto* item = Create<TBarItem>(AForm);
    item->SetCaption(caption);
    item->SetDisplayMode(nbdmTextOnly);
    if (*caption == 'B') item->SetVisible(false);
    tb->Items()->Add(item);
  }
  return tb;
}

TBarToolbar* AsToolbar(TControl* C) { return static_cast<TBarToolbar*>(C); }

// What resizes a toolbar's content: its items' captions and visibility, its
// font; docked, its stretching to the dock's length too.
std::vector<move_table::TChange> ContentChanges(TBarToolbar* (*AToolbar)(TControl*),
                                                bool ADocked = false) {
  std::vector<move_table::TChange> changes = {
      {"ItemCaption",
       [=](TControl* C) { AToolbar(C)->Items()->Items(0)->SetCaption("A much longer caption"); }},
      {"ItemVisible", [=](TControl* C) { AToolbar(C)->Items()->Items(1)->SetVisible(true); }},
      {"Font", [=](TControl* C) { AToolbar(C)->Font()->SetSize(24); },
       [=](TControl* C) { AToolbar(C)->SetSystemFont(false); }},
  };
  if (ADocked)
    changes.push_back({"FullSize", [=](TControl* C) { AToolbar(C)->SetFullSize(true); }});
  return changes;
}

TBarToolbar* ItselfAsToolbar(TControl* C) { return AsToolbar(C); }
TBarToolbar* DockedToolbar(TControl* C) {
  return AsToolbar(static_cast<TBarDock*>(C)->Controls(0));
}

// A dock on the form with a toolbar docked.
TControl* DockOf(TForm* AForm) {
  auto* dock = Create<TBarDock>(AForm);
  dock->SetAllowDrag(false);
  dock->SetParent(AForm);
  ToolbarOf(AForm, dock);
  return dock;
}

const std::vector<move_table::TKind>& BarKinds() {
  static const std::vector<move_table::TKind> kinds = [] {
    std::vector<move_table::TKind> k;
    k.push_back({"Toolbar", [](TForm* AForm) -> TControl* { return ToolbarOf(AForm, AForm); },
                 ContentChanges(ItselfAsToolbar), 60, 22});
    // Docked by code, the toolbar takes the dock's size for it.
    k.back().changes.push_back({"Docked", [](TControl* C) {
                                  auto* dock = Create<TBarDock>(C->Owner());
                                  dock->SetAllowDrag(false);
                                  dock->SetParent(static_cast<TWinControl*>(C->Owner()));
                                  AsToolbar(C)->SetParent(dock);
                                }});
    // The dock takes the height of its row.
    k.push_back({"Dock", DockOf, {ContentChanges(DockedToolbar)[2]}, 180, 24});
    // The toolbar docked: its dock gives it its size.
    move_table::TKind docked{"DockedToolbar", DockOf, ContentChanges(DockedToolbar, true), 180, 24};
    docked.sized = [](TControl* C) -> TControl* { return DockedToolbar(C); };
    docked.freesSized = true;
    k.push_back(docked);
    // A control placed on a toolbar follows its item: the item before it
    // grows, or the toolbar's font makes the row taller.
    move_table::TKind placed{"PlacedControl",
                             [](TForm* AForm) -> TControl* {
                               TBarToolbar* tb = ToolbarOf(AForm, AForm);
                               auto* edit = Create<TEdit>(AForm);
                               edit->SetWidth(60);
                               edit->SetParent(tb);
                               return tb;
                             },
                             ContentChanges(ItselfAsToolbar), 200, 26};
    placed.sized = [](TControl* C) -> TControl* { return AsToolbar(C)->Controls(0); };
    placed.freesSized = true;
    placed.withoutOnResize = true;
    k.push_back(placed);
    move_table::TKind placedHolder = placed;
    placedHolder.name = "PlacedControlFreesTheToolbar";
    placedHolder.freesSized = false;
    k.push_back(placedHolder);
    return k;
  }();
  return kinds;
}

KL_MOVE_TABLE_SUITE(BarTest, BarsMoveTable, EndsTheBarsOwnCodeOnceAResizeHandlerFreedIt,
                    "the toolbars and docks", BarKinds);

}  // namespace
