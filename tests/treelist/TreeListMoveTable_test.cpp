// The tree list's in-place editor, which the tree list sizes to the cell at
// the start of an edit, survives a resize handler that frees the tree list or
// its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "TreeListWindowFixture.h"

namespace {

using treelist_window_fixture::THostingTreeList;

THostingTreeList* AsTreeList(TControl* C) { return static_cast<THostingTreeList*>(C); }

// Two columns of different widths over three rows, editing on; the editor
// made once on the first column and closed, the focus on the second.
TControl* TreeListOf(TForm* AForm) {
  auto* tree = Create<THostingTreeList>(AForm);
  tree->SetParent(AForm);
  tree->Bands()->Items(0)->SetWidth(300);
  for (int width : {150, 100}) {
    kt::TktTreeListColumn* column = tree->CreateColumn();
    column->SetMinWidth(20);
    column->SetWidth(width);
    column->SetBandIndex(0);
  }
  for (int i = 0; i < 3; ++i) {
    kt::TktTreeListNode* node = tree->AddNode();
    tree->SetNodeString(node, 0, "N" + std::to_string(i));
    tree->SetNodeString(node, 1, "c" + std::to_string(i));
  }
  tree->SetOptions((tree->Options() | kt::ktoEditing) & ~(kt::ktoRowSelect | kt::ktoMultiSelect));
  return tree;
}

void EditFirstColumn(TControl* C) {
  THostingTreeList* tree = AsTreeList(C);
  tree->SetFocus();
  tree->Items(0)->SetFocused(true);
  tree->SetFocusedColumnPosition(0);
  tree->ShowEditor();
  tree->CloseEditor();
  tree->SetFocusedColumnPosition(1);
}

// F2 pressed on the keyboard, with the tree list focused.
void PressF2(TControl* C) { move_table::PressKey(AsTreeList(C), VK_F2); }

// The edit starts on a cell of another size, by code or by F2.
const std::vector<move_table::TChange> editorChanges = {
    {"StartEdit", [](TControl* C) { AsTreeList(C)->ShowEditor(); }, EditFirstColumn, PressF2},
};

const std::vector<move_table::TKind>& TreeListKinds() {
  static const std::vector<move_table::TKind> kinds = [] {
    move_table::TKind editor{"TreeListEditor", TreeListOf, editorChanges, 320, 120};
    editor.sized = [](TControl* C) -> TControl* { return AsTreeList(C)->InplaceEditor(); };
    return std::vector<move_table::TKind>{editor};
  }();
  return kinds;
}

KL_MOVE_TABLE_SUITE(FormsTest, TreeListMoveTable, EndsTheTreeListsOwnCodeOnceAResizeHandlerFreedIt,
                    "the tree list's editor", TreeListKinds);

}  // namespace
