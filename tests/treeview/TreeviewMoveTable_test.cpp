// The tree view's scroll bar that sizes itself, and the header and scroll
// bars the tree places, survive a resize handler that frees the tree or its
// form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "KlTreeControl.h"
#include "support/KlHeader.h"
#include "support/KlScrollBar.h"

namespace {

kl::TKlHeader* AsHeader(TControl* C) { return static_cast<kl::TKlHeader*>(C); }

// A header of its own with two sections, its height its content's.
TControl* HeaderOf(TForm* AForm) {
  auto* header = Create<kl::TKlHeader>(AForm);
  header->SetAlign(alNone);
  header->SetParent(AForm);
  header->HandleNeeded();
  for (int w : {80, 80}) header->Sections()->AddSection()->SetWidth(w);
  return header;
}

// What gives the header another height: its flat look, a section's lookup
// button on a low header.
const std::vector<move_table::TChange> headerOwnChanges = {
    {"Flat", [](TControl* C) { AsHeader(C)->SetFlat(true); }},
    {"SectionLookup", [](TControl* C) { AsHeader(C)->Sections()->Item(0)->SetLookupEnabled(true); },
     [](TControl* C) {
       AsHeader(C)->SetLockHeight(true);
       C->SetHeight(14);
     }},
};

const std::vector<move_table::TKind>& MoveKinds() {
  static const std::vector<move_table::TKind> kinds = {
      {"ScrollBar",
       [](TForm* AForm) -> TControl* {
         auto* b = Create<kl::TKlScrollBar>(AForm);
         b->SetUseSystemMetrics(false);
         return b;
       },
       // Turned upright it swaps its width and height; the system's metrics
       // give it the system's thickness.
       {{"Kind", [](TControl* C) { static_cast<kl::TKlScrollBar*>(C)->SetKind(sbVertical); }},
        {"UseSystemMetrics",
         [](TControl* C) { static_cast<kl::TKlScrollBar*>(C)->SetUseSystemMetrics(true); }}},
       180,
       30},
      {"Header", HeaderOf, headerOwnChanges, 180, 24},
  };
  return kinds;
}

KL_MOVE_TABLE_SUITE(FormsTest, TreeviewMoveTable, EndsTheControlsOwnCodeOnceAResizeHandlerFreedIt,
                    "the tree view's controls", MoveKinds);

TKlTree* AsTree(TControl* C) { return static_cast<TKlTree*>(C); }

// A tree with two columns, its header shown, and its own scroll bars.
TControl* TreeOf(TForm* AForm) {
  auto* tree = Create<TKlTree>(AForm);
  tree->SetUseXPThemes(false);
  tree->SetUseCustomScrollBars(true);
  tree->SetParent(AForm);
  tree->HandleNeeded();
  for (int w : {80, 80}) tree->HeaderSections()->AddSection()->SetWidth(w);
  tree->SetShowColumns(true);
  return tree;
}

// What places the header: its height, its showing.
const std::vector<move_table::TChange> headerChanges = {
    {"HeaderHeight", [](TControl* C) { AsTree(C)->SetHeaderHeight(40); }},
    {"ShowColumns", [](TControl* C) { AsTree(C)->SetShowColumns(true); },
     [](TControl* C) { AsTree(C)->SetShowColumns(false); }},
};

// Rows enough to scroll, added while the tree lives.
void AddRows(TControl* C) {
  const TLiveToken alive(C);
  for (int i = 0; i < 40 && alive; ++i) AsTree(C)->Items()->AddChild(nullptr, L"row");
}

// What places or sizes the vertical scroll bar: rows enough to scroll, the
// width its styles give it; then the bar moves to the other side.
const std::vector<move_table::TChange> scrollBarChanges = {
    {"Rows", AddRows},
    {"StylesWidth", [](TControl* C) { AsTree(C)->VertScrollBarStyles()->SetWidth(30); },
     [](TControl* C) {
       AddRows(C);
       AsTree(C)->VertScrollBar()->SetUseSystemMetrics(false);
     }},
};
const std::vector<move_table::TChange> scrollBarMoves = {
    {"ScrollbarOpposite", [](TControl* C) { AsTree(C)->SetScrollbarOpposite(true); }, AddRows}};

// The tree handles its header's OnResize itself: the header's cases bind the
// other two.
const std::vector<move_table::TKind>& TreeKinds() {
  static const std::vector<move_table::TKind> kinds = [] {
    move_table::TKind header{"TreeHeader", TreeOf, headerChanges, 240, 160};
    header.sized = [](TControl* C) -> TControl* { return AsTree(C)->Header(); };
    header.withoutOnResize = true;
    move_table::TKind bar{"TreeScrollBar", TreeOf, scrollBarChanges, 240, 160};
    bar.sized = [](TControl* C) -> TControl* { return AsTree(C)->VertScrollBar(); };
    move_table::TKind moved{"TreeScrollBarMoved", TreeOf, scrollBarMoves, 240, 160};
    moved.sized = bar.sized;
    moved.withoutOnResize = true;
    return std::vector<move_table::TKind>{header, bar, moved};
  }();
  return kinds;
}

KL_MOVE_TABLE_SUITE(FormsTest, TreeMoveTable, EndsTheTreesOwnCodeOnceAResizeHandlerFreedIt,
                    "the tree view's parts", TreeKinds);

}  // namespace
