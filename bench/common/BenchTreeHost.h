// The tree host of the tree view benchmarks: the least a tree of items needs
// (focus, selection, counters, sorting by the tree's own comparison), with the
// refresh marks ignored.
#pragma once

#include "KlTree.h"

// Holds the state a tree reads and writes through its host, and answers the remaining questions
// with fixed values or does nothing. The items work on the list from AllItems, the selection list,
// the focus and the counters, which are plain fields here behind getters and setters. Value
// comparisons go to KlCompareItemValues with this host passed along, so the comparison can ask it
// back. The items object is put into the public pointer from outside, and the host frees it before
// the lists that the items reach through the host.
class TBenchTreeHost : public IKlTreeHost {
 public:
  TBenchTreeHost() : allItems_(Create<TKlList>()), selection_(Create<TKlList>()) {}
  TBenchTreeHost(const TBenchTreeHost&) = delete;
  TBenchTreeHost& operator=(const TBenchTreeHost&) = delete;
  ~TBenchTreeHost() {
    // Set before the items are freed, so that code asking IsDestroying during their destruction
    // gets true. The two lists go last because AllItems and SelectedList still hand them out while
    // the items are being freed.
    destroying_ = true;
    FreeObj(items);
    selection_->Free();
    allItems_->Free();
  }

  // Calls nest: after true, true, false the count is 1 and IsUpdating still holds. Each true needs
  // its false.
  void SetUpdating(bool Value) override { updateCount_ += Value ? 1 : -1; }
  bool IsUpdating() override { return updateCount_ > 0; }
  int UpdateCount() override { return updateCount_; }
  void MarkUpdateNeeded() override {}
  void MarkContentWidth() override {}
  void MarkRowsStale() override {}
  void MarkRecountVisible() override {}
  void MarkRepaintAll() override {}
  void MarkRepaintRows() override {}
  void SetSortPending() override {}
  void SetColumnsAutoSizePending() override {}
  void CalcTreeWidth() override {}
  void DoItemChange(TKlTreeItem*, TItemChangeMode) override {}
  void DoItemExpanding(TKlTreeItem*, bool&) override {}
  void DoItemCollapsing(TKlTreeItem*, bool&) override {}
  void DoItemExpand(TKlTreeItem*) override {}
  void DoItemCollapse(TKlTreeItem*) override {}
  void DoItemSelectedChange(TKlTreeItem*) override {}
  void DoItemDeletion(TKlTreeItem*) override {}
  void DoItemSave(TKlTreeItem*, TStream*) override {}
  void DoItemLoad(TKlTreeItem*, TStream*) override {}
  bool HasCellStyleSave() override { return false; }
  void DoCellStyleSave(TKlTreeItem*, TStream*, TKlCellStyle*) override {}
  bool HasCellStyleLoad() override { return false; }
  void DoCellStyleLoad(TKlTreeItem*, TStream*, TKlCellStyle*) override {}
  void DoSortBegin() override {}
  void DoSortEnd() override {}
  int DoCompareItems(TKlTreeItem*, TKlTreeItem*) override { return 0; }
  WideString DoVirtualTextNeeded(TKlTreeItem*, int) override { return WideString(); }
  WideString DoVirtualHintNeeded(TKlTreeItem*) override { return WideString(); }
  void DoVirtualValueNeeded(TKlTreeItem*, int, int, Variant&) override {}
  // A fixed size for any cell, so that no font or device context is needed; the height agrees with
  // LineHeight.
  TSize MeasureCell(TKlTreeItem*, int) override { return TSize(100, 17); }
  int CompareItemValues(TKlTreeItem* Item1, TKlTreeItem* Item2, int SortMode, TSortTypes SortType,
                        int SectionIndex) override {
    return KlCompareItemValues(this, Item1, Item2, SortMode, SortType, SectionIndex);
  }
  void AutoSizeColumn(int) override {}
  void AutoSizeAllColumns() override {}
  TSortTypes FieldTypeToSortType(TKlFieldType FieldType) override {
    return KlFieldTypeToSortType(FieldType);
  }
  TKlTreeItem* GetItemFocused() override { return focused_; }
  void SetItemFocused(TKlTreeItem* Value) override { focused_ = Value; }
  // Does the same as SetItemFocused; the flag has no effect here.
  void DoSetFocused(TKlTreeItem* Value, bool) override { focused_ = Value; }
  // Moves the anchor that ViewSelected returns and leaves the selection list alone, so
  // GetSelectedCount doesn't change by this call.
  void SetSelected(TKlTreeItem* Value) override { anchor_ = Value; }
  int GetSelectedCount() override { return selection_->Count(); }
  void ApplyFilterVisibility() override {}
  TKlList* SelectedList() override { return selection_; }
  void SetSelectionChanged() override {}
  void BeginEventSuppression() override {}
  void EndEventSuppression() override {}
  // There are no rows behind this host, so an item has no index.
  int RowIndexOf(TKlTreeItem*) override { return -1; }
  TRect ViewItemRect(int) override { return TRect(); }
  void InvalidateViewRect(const TRect&) override {}
  void UpdateView() override {}
  TKlTreeItem* ViewSelected() override { return anchor_; }
  void SetViewSelected(TKlTreeItem* Value) override { anchor_ = Value; }
  int LeftPosition() override { return 0; }
  IKlHTMLDataRenderer* Renderer() override { return nullptr; }
  void ViewForgetItem(TKlTreeItem*) override {}
  void RemoveRow(TKlTreeItem*) override {}
  // Counted as the tree counts it: jumping over the blocks of collapsed items.
  int VisibleCount() override {
    // Needs the list in tree order, an item's descendants directly behind it. With a collapsed
    // item at index 0, its three descendants at 1 to 3 and a plain item at 4, the first counts 1,
    // j jumps to 3, the loop steps to 4 and the result is 2.
    int count = 0;
    for (int j = 0; j < allItems_->Count(); ++j) {
      auto* item = static_cast<TKlTreeItem*>(allItems_->FastGet(j));
      ++count;
      // An item without children has no block to jump over and simply lets the loop go on. The
      // search starts at j since the last sub item lies behind its parent.
      if (!item->GetExpanded() && item->GetChildrenCount())
        j = allItems_->IndexOfFrom(j, item->GetLastSubItem());
    }
    return count;
  }
  int SectionCount() override { return 0; }
  int SectionLeft(int) override { return 0; }
  int SectionRight(int) override { return 0; }
  TKlFieldType SectionFieldType(int) override { return sftText; }
  TKlSSortMode SectionSortMode(int) override { return hsmNone; }
  bool MultiSelect() override { return false; }
  bool KeepSelectionWithinLevel() override { return false; }
  bool MoveFocusOnCollapse() override { return false; }
  bool AutoExpand() override { return false; }
  void SetAutoExpand(bool) override {}
  bool DeselectChildrenOnCollapse() override { return false; }
  bool ShowColumns() override { return false; }
  bool ShowCheckboxes() override { return true; }
  bool ShowImages() override { return false; }
  bool ShowEmptyImages() override { return false; }
  int MainTreeColumn() override { return 0; }
  TSortModes SortMode() override { return smNone; }
  int SortSection() override { return -1; }
  // Read from the public field, so a benchmark can choose the comparison without deriving a class.
  TSortTypes SortType() override { return sortType; }
  TSortDirs SortDir() override { return sdAscend; }
  int SortLockCount() override { return sortLock_; }
  void SetSortLockCount(int Value) override { sortLock_ = Value; }
  bool FilteredVisibility() override { return false; }
  bool AdjustMultilineHeight() override { return false; }
  TVirtualityLevel VirtualityLevel() override { return vlNone; }
  int LineHeight() override { return 17; }
  TFont* Font() override { return nullptr; }
  TColor TextColor() override { return clWindowText; }
  int MultilineCount() override { return multilineCount_; }
  void SetMultilineCount(int Value) override { multilineCount_ = Value; }
  int HiddenCount() override { return hiddenCount_; }
  void SetHiddenCount(int Value) override { hiddenCount_ = Value; }
  TKlList* AllItems() override { return allItems_; }
  bool IsLoading() override { return false; }
  bool IsDestroying() override { return destroying_; }

  // Not created here, but owned once set: the destructor frees it.
  TKlTreeItems* items = nullptr;
  TSortTypes sortType = stText;

 private:
  // Both lists are created empty by the constructor and filled by whoever gets them from AllItems
  // and SelectedList.
  TKlList* allItems_;
  TKlList* selection_;
  // Borrowed pointers: the host doesn't free the items through them.
  TKlTreeItem* focused_ = nullptr;
  TKlTreeItem* anchor_ = nullptr;
  int updateCount_ = 0;
  int multilineCount_ = 0;
  int hiddenCount_ = 0;
  bool destroying_ = false;
  int sortLock_ = 0;
};
