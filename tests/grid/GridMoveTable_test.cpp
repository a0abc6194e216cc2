// The grid's in-place editor, which the grid sizes to the cell at the start
// of an edit, and the view's site, which the grid sizes to its room, survive
// a resize handler that frees the grid or its form (see MoveTable.h).
#include "../common/MoveTable.h"
#include "GridFixture.h"
#include "kxGridLevel.h"
#include "kxGridTableView.h"
#include "kxInplaceEdit.h"
#include "kxTextEdit.h"

namespace {

TkxGrid* AsGrid(TControl* C) { return static_cast<TkxGrid*>(C); }
TkxGridTableView* ViewOf(TControl* C) {
  return static_cast<TkxGridTableView*>(AsGrid(C)->RootLevel()->Items(0)->GridView());
}
TkxGridEditingController* EditingOf(TControl* C) {
  return ViewOf(C)->GetController()->EditingController();
}

// A table view of two text columns of different widths over five rows.
TControl* GridOf(TForm* AForm) {
  auto* grid = Create<TkxGrid>(AForm);
  grid->SetParent(AForm);
  auto* view =
      static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
  view->GetOptionsView()->SetGroupByBox(false);
  for (int width : {120, 70}) {
    TkxGridColumn* column = view->CreateColumn();
    column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    column->SetWidth(width);
  }
  grid->RootLevel()->Add(AForm)->SetGridView(view);
  auto* dc = static_cast<TkxGridDataController*>(view->DataController());
  dc->SetRecordCount(5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 2; ++c) dc->SetValue(r, c, AnsiString("v") + std::to_string(r * 10 + c));
  return grid;
}

// The focus on the second column of the first row.
void FocusSecondColumn(TControl* C) {
  TkxGridTableView* view = ViewOf(C);
  view->GetSite()->SetFocus();
  view->GetController()->SetFocusedRowIndex(0);
  view->GetController()->SetFocusedItem(view->GetVisibleItem(1));
}

// The editor the grid keeps for the second column, made before its first edit.
TControl* EditorOf(TControl* C) {
  return EditingOf(C)->EditList()->GetEdit(ViewOf(C)->GetVisibleItem(1)->Properties());
}

// The edit starts on a cell of another size, by code or by F2.
const std::vector<move_table::TChange> editorChanges = {
    {"StartEdit", [](TControl* C) { EditingOf(C)->ShowEdit(nullptr); }, FocusSecondColumn,
     [](TControl* C) { move_table::PressKey(ViewOf(C)->GetSite(), VK_F2); }},
};

// The level's tabs shown along the top.
const std::vector<move_table::TChange> siteChanges = {
    {"DetailTabsPosition",
     [](TControl* C) { AsGrid(C)->RootLevelOptions()->SetDetailTabsPosition(dtpTop); }},
};

const std::vector<move_table::TKind>& GridKinds() {
  static const std::vector<move_table::TKind> kinds = [] {
    move_table::TKind editor{"GridEditor", GridOf, editorChanges, 320, 200};
    editor.sized = EditorOf;
    // The view's site takes the room the level's tabs leave.
    move_table::TKind site{"GridSite", GridOf, siteChanges, 320, 200};
    site.sized = [](TControl* C) -> TControl* { return ViewOf(C)->GetSite(); };
    return std::vector<move_table::TKind>{editor, site};
  }();
  return kinds;
}

KL_MOVE_TABLE_SUITE(GridTest, GridMoveTable, EndsTheGridsOwnCodeOnceAResizeHandlerFreedIt,
                    "the grid's editor and site", GridKinds);

}  // namespace
