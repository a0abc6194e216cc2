// The main column's part painters as the row painter calls them. Until the
// painters of lines, buttons, check boxes and images exist they draw nothing
// but take the room their parts take, so the text lands where it belongs.
#include "KlTreeControl.h"

namespace {
void Advance(TCustomKlTree* Tree, TRect& C, int By) {
  if (Tree->RightAlignedTree())
    C.Right -= By;
  else
    C.Left += By;
}
}  // namespace

void TKlTreeView::DrawLines(TCanvas*, TKlTreeItem* Item, const TRect&, TRect& C) {
  Advance(FTree, C, (Item->GetLevel() - 1) * FTree->ItemIndent());
}

void TKlTreeView::DrawButtons(TCanvas*, TKlTreeItem*, const TRect&, TRect&, TBitmap*, bool) {}

void TKlTreeView::DrawCheckBoxes(TCanvas*, TKlTreeItem* Item, const TRect&, TRect& C, TBitmap*) {
  if (!Item->ShowCheckBox()) return;
  Advance(
      FTree, C,
      FTree->CustomCheckboxes() ? FTree->RadioButtonGlyph()->Width() / 6 : FTree->CheckBoxSize());
}

void TKlTreeView::DrawImages(TCanvas*, TKlTreeItem* Item, const TRect&, TRect& C, TBitmap*) {
  Advance(FTree, C, FTree->ImagesWidth(Item));
}
