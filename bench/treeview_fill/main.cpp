// Filling a tree's item collection the way the application fills its
// check-box trees: inside one update bracket, 500 groups on three levels and
// 10,000 accounts, each placed under the item that FindItem finds by its
// parent's Data, each with text, Data, a check box and its type; then every
// branch expanded and GetVisItem of every tenth visible index. The host is a
// small one of the benchmark's own that ignores the refresh marks. The last
// line is the milliseconds of the whole run.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "KlTree.h"

namespace {

using Clock = std::chrono::steady_clock;

class TFillHost : public IKlTreeHost {
 public:
  TFillHost() : allItems_(Create<TKlList>()), selection_(Create<TKlList>()) {}
  TFillHost(const TFillHost&) = delete;
  TFillHost& operator=(const TFillHost&) = delete;
  ~TFillHost() {
    destroying_ = true;
    FreeObj(items);
    selection_->Free();
    allItems_->Free();
  }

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
  TSize MeasureCell(TKlTreeItem*, int) override { return TSize(100, 17); }
  int CompareItemValues(TKlTreeItem*, TKlTreeItem*, int, TSortTypes, int) override { return 0; }
  void AutoSizeColumn(int) override {}
  void AutoSizeAllColumns() override {}
  TSortTypes FieldTypeToSortType(TKlFieldType) override { return stText; }
  TKlTreeItem* GetItemFocused() override { return focused_; }
  void SetItemFocused(TKlTreeItem* Value) override { focused_ = Value; }
  void DoSetFocused(TKlTreeItem* Value, bool) override { focused_ = Value; }
  void SetSelected(TKlTreeItem* Value) override { anchor_ = Value; }
  int GetSelectedCount() override { return selection_->Count(); }
  void ApplyFilterVisibility() override {}
  TKlList* SelectedList() override { return selection_; }
  void SetSelectionChanged() override {}
  void BeginEventSuppression() override {}
  void EndEventSuppression() override {}
  int RowIndexOf(TKlTreeItem*) override { return -1; }
  TRect GetItemRect(int) override { return TRect(); }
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
    int count = 0;
    for (int j = 0; j < allItems_->Count(); ++j) {
      auto* item = static_cast<TKlTreeItem*>(allItems_->FastGet(j));
      ++count;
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
  TSortTypes SortType() override { return stText; }
  TSortDirs SortDir() override { return sdAscend; }
  int SortLockCount() override { return 0; }
  void SetSortLockCount(int) override {}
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

  TKlTreeItems* items = nullptr;

 private:
  TKlList* allItems_;
  TKlList* selection_;
  TKlTreeItem* focused_ = nullptr;
  TKlTreeItem* anchor_ = nullptr;
  int updateCount_ = 0;
  int multilineCount_ = 0;
  int hiddenCount_ = 0;
  bool destroying_ = false;
};

constexpr int kTopGroups = 20;
constexpr int kMiddleGroups = 80;
constexpr int kGroups = 500;
constexpr int kAccounts = 10000;

// Identifiers as the application's Data: groups 1..500, accounts from 1001.
void* Id(int Value) { return reinterpret_cast<void*>(static_cast<intptr_t>(Value)); }

TKlTreeItem* Place(TKlTreeItems* Items, void* ParentId, const wchar_t* Text, void* Data,
                   TKlItemCheckBoxType Type) {
  TKlTreeItem* parent = ParentId ? Items->FindItem(nullptr, WideString(), ParentId, -1, true, true,
                                                   false, false, true)
                                 : nullptr;
  TKlTreeItem* item = Items->AddItem(parent);
  item->SetText(Text);
  item->SetData(Data);
  item->SetShowCheckBox(true);
  item->SetCheckBoxType(Type);
  return item;
}

}  // namespace

int main() {
  std::mt19937 random(38);
  // Each group's parent group (0: top level); each account's group.
  std::vector<int> groupParent(kGroups + 1, 0);
  for (int g = kTopGroups + 1; g <= kTopGroups + kMiddleGroups; ++g)
    groupParent[g] = 1 + static_cast<int>(random() % kTopGroups);
  for (int g = kTopGroups + kMiddleGroups + 1; g <= kGroups; ++g)
    groupParent[g] = kTopGroups + 1 + static_cast<int>(random() % kMiddleGroups);
  std::vector<int> accountGroup(kAccounts);
  for (int& group : accountGroup) group = 1 + static_cast<int>(random() % kGroups);

  TFillHost host;
  host.items = Create<TKlTreeItems>(&host);
  TKlTreeItems* items = host.items;

  const auto start = Clock::now();
  items->BeginUpdate();
  for (int g = 1; g <= kGroups; ++g)
    Place(items, groupParent[g] ? Id(groupParent[g]) : nullptr, L"Group", Id(g), cbtCheckBox);
  const auto groupsDone = Clock::now();
  for (int a = 0; a < kAccounts; ++a)
    Place(items, Id(accountGroup[a]), L"Account", Id(1001 + a), cbtCheckBox);
  const auto accountsDone = Clock::now();
  for (int i = 0; i < items->Root()->GetChildrenCount(); ++i)
    items->Root()->GetChildren(i)->Expand(true);
  items->EndUpdate();
  const int visible = host.VisibleCount();
  int found = 0;
  for (int v = 0; v < visible; v += 10)
    if (items->GetVisItem(v)) ++found;
  const auto end = Clock::now();

  auto ms = [](Clock::time_point A, Clock::time_point B) {
    return std::chrono::duration<double, std::milli>(B - A).count();
  };
  std::printf("items: %d, visible: %d, GetVisItem answers: %d\n", items->GetCount(), visible,
              found);
  std::printf("groups placed: %.1f ms\n", ms(start, groupsDone));
  std::printf("accounts placed: %.1f ms\n", ms(groupsDone, accountsDone));
  std::printf("expanding and GetVisItem: %.1f ms\n", ms(accountsDone, end));
  std::printf("%.0f\n", ms(start, end));
  return items->GetCount() == kGroups + kAccounts && found == (visible + 9) / 10 ? 0 : 1;
}
