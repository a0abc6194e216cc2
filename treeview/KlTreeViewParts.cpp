// The main column's part painters as the row painter calls them: the tree's
// settings handed to the painters of lines, buttons, check boxes and images.
#include "KlTreeControl.h"
#include "KlTreeDragImage.h"
#include "KlTreePainters.h"

TKlTreePainters& TKlTreeView::Painters() {
  if (!painters_) painters_ = std::make_unique<TKlTreePainters>(TKlTreePaintSettings{});
  const TCustomKlTree* t = FTree;
  TKlTreePaintSettings& s = painters_->Settings();
  s.ItemIndent = t->itemIndent_;
  s.ShowRoot = t->showRoot_;
  s.LinesStyle = t->linesStyle_;
  s.LinesColor = t->linesColor_;
  s.FilteredVisibility = t->filteredVisibility_;
  s.RightAlignedTree = t->rightAlignedTree_;
  s.TreeTheme = t->IsThemeApplied() ? t->Theme() : nullptr;
  s.Window = t->HandleAllocated() ? FTree->Handle() : nullptr;
  s.CustomPlusMinus = t->customPlusMinus_;
  s.PlusPicture = t->plusPicture_;
  s.MinusPicture = t->minusPicture_;
  s.LeafPicture = t->leafPicture_;
  for (TKlTreeButtonPicture k : {kbpPlus, kbpMinus, kbpLeaf})
    s.ButtonBitmaps[k] = KlTreeButtonPicture(k);
  s.PlusMinusTransparent = t->plusMinusTransparent_;
  s.ShowCheckboxes = t->showCheckboxes_;
  s.CustomCheckboxes = t->customCheckboxes_;
  s.CheckBoxGlyph = t->checkBoxGlyph_;
  s.RadioButtonGlyph = t->radioButtonGlyph_;
  s.CheckBoxSize = t->checkBoxSize_;
  s.Images = t->images_;
  s.Images2 = t->images2_;
  s.ShowEmptyImages = t->showEmptyImages_;
  s.ShowEmptyImages2 = t->showEmptyImages2_;
  s.ChangeStateImage = t->changeStateImage_;
  s.RowSelect = t->rowSelect_;
  s.Tree = FTree;
  return *painters_;
}

void TKlTreeView::DrawLines(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C) {
  Painters().DrawLines(Canvas, Item, R, C);
}

void TKlTreeView::DrawButtons(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C,
                              TBitmap* Bitmap, bool HasChildren) {
  Painters().DrawButtons(Canvas, Item, R, C, Bitmap, HasChildren);
}

void TKlTreeView::DrawCheckBoxes(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C,
                                 TBitmap* Bitmap) {
  Painters().DrawCheckBoxes(Canvas, Item, R, C, Bitmap);
}

void TKlTreeView::DrawImages(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C,
                             TBitmap* Bitmap) {
  Painters().DrawImages(Canvas, Item, R, C, Bitmap);
}

void TKlTreeView::BuildDragImages() {
  FreeAndNil(FDragImages);
  TKlDragImageSettings s;
  s.Mode = FTree->DragImageMode();
  s.ShowRootButtons = FTree->ShowRootButtons();
  s.RightAlignedTree = FTree->RightAlignedTree();
  s.ItemDraw = [this](TKlTreeItem* Item, TCanvas* Canvas, const TRect& R) {
    FTree->DoItemDraw(Item, Canvas, R, FTree->MainTreeColumn());
  };
  FDragImages = KlBuildDragImages(this, s, FDragImageTop);
}
