#include "KlTreeView.h"

#include "KlTreeControl.h"

TKlTreeView::TKlTreeView(TComponent* AOwner) : TCustomControl(AOwner) {
  FTree = As<TCustomKlTree>(AOwner);
  if (!FTree) InvalidCastError(&TComponent::StaticClass(), &TCustomKlTree::StaticClass());
  SetControlStyle(TControlStyle{csOpaque, csDisplayDragImage});
  FBkgndBitmap = Create<TBitmap>();
  FRows = Create<TKlList>();
  FContentWidth = -1;
}

TKlTreeView::~TKlTreeView() {
  FreeAndNil(FDragExpandTimer);
  if (FHintWnd && FHintWnd->HandleAllocated()) ShowWindow(FHintWnd->Handle(), SW_HIDE);
  FHintItem = nullptr;
  FHintItemEx = nullptr;
  FreeAndNil(FHintTimer);
  FreeAndNil(FHintWnd);
  FreeAndNil(FDragScrollTimer);
  DoEndEdit(true);
  FreeAndNil(FEditTimer);
  FreeAndNil(FRows);
  FreeAndNil(FBkgndBitmap);
  FreeAndNil(FVirtStyle);
  FreeAndNil(FFrameItems);
}

int TKlTreeView::GetVisCount() {
  int lh = std::max(1, FTree->LineHeight());
  int h = ClientHeight();
  return h / lh + (h % lh ? 1 : 0);
}

int TKlTreeView::GetFullVisCount() {
  int lh = std::max(1, FTree->LineHeight());
  return ClientHeight() / lh;
}

void TKlTreeView::DoEndEdit(bool Cancel) {
  if (FEditor) FEditor->CompleteOperation(!Cancel);
}

static int RowHeightOf(TCustomKlTree* Tree, TKlTreeItem* Item) {
  return Tree->MultilineCount() > 0 ? Item->GetHeight() : Tree->LineHeight();
}

TRect TKlTreeView::GetItemRect(int RowIndex) {
  if (RowIndex < 0 || RowIndex >= FRows->Count() || ComponentState().Contains(csDestroying))
    return TRect{0, 0, 0, 0};
  int top = 0;
  for (int i = 0; i < RowIndex; ++i)
    top += RowHeightOf(FTree, static_cast<TKlTreeItem*>(FRows->FastGet(i)));
  int h = RowHeightOf(FTree, static_cast<TKlTreeItem*>(FRows->FastGet(RowIndex)));
  return TRect{0, top, ClientWidth(), top + h - 1};
}

TKlTreeItem* TKlTreeView::GetItemAtY(int Y) {
  if (Y < 0) return nullptr;
  int top = 0;
  for (int i = 0; i < FRows->Count(); ++i) {
    auto* item = static_cast<TKlTreeItem*>(FRows->FastGet(i));
    int h = RowHeightOf(FTree, item);
    if (Y >= top && Y < top + h) return item;
    top += h;
  }
  return nullptr;
}

int TKlTreeView::RowsHeight() {
  int sum = 0;
  for (int i = 0; i < FRows->Count(); ++i)
    sum += RowHeightOf(FTree, static_cast<TKlTreeItem*>(FRows->FastGet(i)));
  return sum;
}

void TKlTreeView::FillVisibleRows(int Top) {
  FRows->Clear();
  TKlList* all = FTree->AllItems();
  int h = ClientHeight(), sum = 0, visible = 0;
  bool filtered = FTree->FilteredVisibility();
  for (int j = 0; j < all->Count();) {
    auto* item = static_cast<TKlTreeItem*>(all->FastGet(j));
    if (filtered && item->Hidden()) {
      j += 1 + item->GetAllChildrenCount();
      continue;
    }
    if (visible >= Top) {
      if (sum > h) break;
      FRows->Add(item);
      sum += RowHeightOf(FTree, item);
      if (sum > h) break;
    }
    ++visible;
    if (item->GetChildrenCount() > 0 && !item->GetExpanded())
      j += 1 + item->GetAllChildrenCount();
    else
      ++j;
  }
}

void TKlTreeView::ApplyTopIndex(int Index) {
  int all = FTree->AllItems()->Count();
  if (Index < 0 || (Index >= all && Index > 0)) Index = 0;
  FTree->topIndex_ = Index;
  FillVisibleRows(Index);
  FTree->bottomIndex_ = FRows->Count() > 0 ? Index + FRows->Count() - 1 : 0;
}

void TKlTreeView::CalcTreeWidth() { FContentWidth = 0; }

void TKlTreeView::SetVPosition(int Index) {
  if (FTree->IsLoading()) {
    FTree->topIndex_ = Index;
    return;
  }
  ApplyTopIndex(Index);
  FTree->MarkUpdateNeeded();
  FTree->MarkRepaintAll();
}

void TKlTreeView::SetHPosition(int Position) { FTree->leftPosition_ = std::max(0, Position); }

void TKlTreeView::DoRedraw() {
  if (!HandleAllocated()) {
    FTree->updateNeeded_ = true;
    return;
  }
  if (FRepaintAll || (FRepaintRows && FTree->VerticalLines() && FTree->ShowColumns())) {
    InvalidateRect(Handle(), nullptr, TRUE);
  } else if (FRepaintRows) {
    RECT r{0, 0, ClientWidth(), RowsHeight()};
    InvalidateRect(Handle(), &r, TRUE);
  }
  FRepaintAll = false;
  FRepaintRows = false;
  UpdateWindow(Handle());
}

void TKlTreeView::ForgetItem(TKlTreeItem* Item) {
  for (TKlTreeItem** p : {&FHintItem, &FHintItemEx, &FDeferItem, &FClickItem, &FTrackItem,
                          &FEditItem, &FDropTarget, &FFrameStartItem, &FFrameEndItem})
    if (*p == Item) *p = nullptr;
  if (FEditedItem == Item) {
    DoEndEdit(true);
    FEditedItem = nullptr;
  }
}

void TKlTreeView::OnHScroll(TObject*, kl::TKlScrollCode, int&, bool& DoChange) { DoChange = false; }
void TKlTreeView::OnVScroll(TObject*, kl::TKlScrollCode, int&, bool& DoChange) { DoChange = false; }

void TKlTreeView::Paint() {
  FPainting = true;
  Canvas()->Brush()->SetColor(FTree->BkColor());
  TRect r = ClientRect();
  Canvas()->FillRect(r);
  FPainting = false;
}

void TKlTreeView::WMSize(TWMSize& Message) {
  inherited::WMSize(Message);
  if (FTree->HandleAllocated() && !FTree->IsLoading()) ApplyTopIndex(FTree->topIndex_);
}
