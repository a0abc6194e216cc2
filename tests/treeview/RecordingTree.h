// A tree that records what its items ask of it: marks, events and calls in
// order, as short words ("U", "W", "expanding A", "redraw A"...). Settings are
// plain fields a test sets. Render data are tokens the recording renderer
// hands out and takes back, so a test sees every one that stays alive.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KlTree.h"

namespace tree_tests {

std::string Name(TKlTreeItem* Item);

// The entries of a log that start with Prefix.
inline std::vector<std::string> Only(const std::vector<std::string>& Log,
                                     const std::string& Prefix) {
  std::vector<std::string> r;
  for (const std::string& s : Log)
    if (s.rfind(Prefix, 0) == 0) r.push_back(s);
  return r;
}

class TRecordingRenderer : public IKlHTMLDataRenderer {
 public:
  TKlHTMLData* CreateData() override {
    auto* token = reinterpret_cast<TKlHTMLData*>(next_++);
    live.insert(token);
    return token;
  }
  void DestroyData(TKlHTMLData* Data) override {
    EXPECT_EQ(live.erase(Data), 1u) << "render data destroyed that was not alive";
  }
  void PrepareToData(TKlHTMLData* Data, const WideString& Text,
                     const TKlHTMLDataFormat& Format) override {
    parsed[Data] = Text;
    lastFormat = Format;
  }

  std::set<TKlHTMLData*> live;
  std::map<TKlHTMLData*, WideString> parsed;
  TKlHTMLDataFormat lastFormat;

 private:
  // Tokens are addresses of a private block: never dereferenced.
  char block_[4096] = {};
  char* next_ = block_ + 16;
};

class TRecordingTree : public IKlTreeHost {
 public:
  TRecordingTree();
  TRecordingTree(const TRecordingTree&) = delete;
  TRecordingTree& operator=(const TRecordingTree&) = delete;
  ~TRecordingTree();

  // The log since the last Take, and cleared.
  std::vector<std::string> Take() {
    std::vector<std::string> r;
    r.swap(log);
    return r;
  }
  void Log(std::string S) { log.push_back(std::move(S)); }

  void SetUpdating(bool Value) override {
    if (Value) {
      ++updateCount;
    } else {
      EXPECT_GT(updateCount, 0) << "bracket closed more often than opened";
      --updateCount;
      if (updateCount == 0 && !destroying && onBracketEnd) onBracketEnd();
    }
  }
  bool IsUpdating() override { return updateCount > 0; }
  int UpdateCount() override { return updateCount; }

  // A mark outside the bracket would wait for an end that never comes.
  void Mark(std::string S) {
    EXPECT_GT(updateCount, 0) << "mark " << S << " set outside the update bracket";
    Log(std::move(S));
  }
  void MarkUpdateNeeded() override { Mark("U"); }
  void MarkContentWidth() override { Mark("W"); }
  void MarkRowsStale() override { Mark("H"); }
  void MarkRecountVisible() override { Mark("C"); }
  void MarkRepaintAll() override { Mark("A"); }
  void MarkRepaintRows() override { Mark("R"); }
  void SetSortPending() override { Mark("sort pending"); }
  void SetColumnsAutoSizePending() override { Log("autosize pending"); }
  void CalcTreeWidth() override { Log("calc width"); }

  void DoItemChange(TKlTreeItem* Item, TItemChangeMode Mode) override {
    Log("change " + Name(Item) + " " + std::to_string(Mode));
  }
  void DoItemExpanding(TKlTreeItem* Item, bool& CanProcess) override {
    Log("expanding " + Name(Item));
    if (vetoes.count(Name(Item))) CanProcess = false;
  }
  void DoItemCollapsing(TKlTreeItem* Item, bool& CanProcess) override {
    Log("collapsing " + Name(Item));
    if (vetoes.count(Name(Item))) CanProcess = false;
  }
  void DoItemExpand(TKlTreeItem* Item) override { Log("expand " + Name(Item)); }
  void DoItemCollapse(TKlTreeItem* Item) override { Log("collapse " + Name(Item)); }
  void DoItemSelectedChange(TKlTreeItem* Item) override { Log("selected change " + Name(Item)); }
  void DoItemDeletion(TKlTreeItem* Item) override {
    Log("deletion " + Name(Item));
    if (onDeletion) onDeletion(Item);
  }
  void DoItemSave(TKlTreeItem* Item, TStream* Stream) override {
    if (onItemSave) onItemSave(Item, Stream);
  }
  void DoItemLoad(TKlTreeItem* Item, TStream* Stream) override {
    if (onItemLoad) onItemLoad(Item, Stream);
  }
  bool HasCellStyleSave() override { return static_cast<bool>(onCellStyleSave); }
  void DoCellStyleSave(TKlTreeItem* Item, TStream* Stream, TKlCellStyle* Style) override {
    onCellStyleSave(Item, Stream, Style);
  }
  bool HasCellStyleLoad() override { return static_cast<bool>(onCellStyleLoad); }
  void DoCellStyleLoad(TKlTreeItem* Item, TStream* Stream, TKlCellStyle* Style) override {
    onCellStyleLoad(Item, Stream, Style);
  }
  void DoSortBegin() override { Log("sort begin"); }
  void DoSortEnd() override { Log("sort end"); }
  int DoCompareItems(TKlTreeItem* Item1, TKlTreeItem* Item2) override {
    return onCompareItems ? onCompareItems(Item1, Item2) : 0;
  }

  WideString DoVirtualTextNeeded(TKlTreeItem* Item, int SectionIndex) override {
    return onVirtualText ? onVirtualText(Item, SectionIndex) : WideString(L"virtual");
  }
  WideString DoVirtualHintNeeded(TKlTreeItem*) override { return L"virtual hint"; }
  void DoVirtualValueNeeded(TKlTreeItem* Item, int SectionIndex, int VarType,
                            Variant& Value) override {
    Value = Variant();
    if (onVirtualValue) onVirtualValue(Item, SectionIndex, VarType, Value);
  }

  TSize MeasureCell(TKlTreeItem* Item, int SectionIndex) override {
    Log("measure " + Name(Item) + " " + std::to_string(SectionIndex));
    return TSize(100, measuredHeight + SectionIndex);
  }
  int CompareItemValues(TKlTreeItem* Item1, TKlTreeItem* Item2, int SortMode, TSortTypes SortType,
                        int SectionIndex) override {
    return KlCompareItemValues(this, Item1, Item2, SortMode, SortType, SectionIndex);
  }
  void AutoSizeColumn(int SectionIndex) override {
    Log("autosize " + std::to_string(SectionIndex));
  }
  void AutoSizeAllColumns() override { Log("autosize all"); }
  TSortTypes FieldTypeToSortType(TKlFieldType FieldType) override {
    return KlFieldTypeToSortType(FieldType);
  }

  TKlTreeItem* GetItemFocused() override { return focused; }
  void SetItemFocused(TKlTreeItem* Value) override {
    Log(std::string("focus ") + (Value ? Name(Value) : "nil") +
        (autoExpand ? "" : " without auto-expand"));
    focused = Value;
  }
  void DoSetFocused(TKlTreeItem* Value, bool) override { focused = Value; }
  void SetSelected(TKlTreeItem* Value) override { viewSelected = Value; }
  int GetSelectedCount() override { return selection->Count(); }
  void ApplyFilterVisibility() override {}
  TKlList* SelectedList() override { return selection; }
  void SetSelectionChanged() override { selectionChanged = true; }
  void BeginEventSuppression() override { ++eventSuppression; }
  void EndEventSuppression() override {
    EXPECT_GT(eventSuppression, 0) << "event suppression ended more often than begun";
    --eventSuppression;
  }

  // Every placed item is on screen in row = its absolute index, 16 pixels high.
  int RowIndexOf(TKlTreeItem* Item) override { return onScreen ? allItems->IndexOf(Item) : -1; }
  TRect ViewItemRect(int RowIndex) override {
    if (RowIndex < 0) return TRect();
    return TRect(0, RowIndex * 16, 200, RowIndex * 16 + 16);
  }
  void InvalidateViewRect(const TRect& Rect) override {
    Log("redraw " + std::to_string(Rect.Left) + ".." + std::to_string(Rect.Right) + " row " +
        std::to_string(Rect.Top / 16));
  }
  void UpdateView() override { Log("update view"); }
  TKlTreeItem* ViewSelected() override { return viewSelected; }
  void SetViewSelected(TKlTreeItem* Value) override { viewSelected = Value; }
  int LeftPosition() override { return leftPosition; }
  IKlHTMLDataRenderer* Renderer() override { return &renderer; }
  void ViewForgetItem(TKlTreeItem* Item) override { Log("forget " + Name(Item)); }
  void RemoveRow(TKlTreeItem* Item) override { Log("row off " + Name(Item)); }
  // Counted afresh from the list of all items, as the tree counts it.
  int VisibleCount() override;

  int SectionCount() override { return sectionCount; }
  int SectionLeft(int SectionIndex) override { return SectionIndex * 50; }
  int SectionRight(int SectionIndex) override { return SectionIndex * 50 + 50; }
  TKlFieldType SectionFieldType(int SectionIndex) override {
    return SectionIndex >= 0 && SectionIndex < static_cast<int>(fieldTypes.size())
               ? fieldTypes[SectionIndex]
               : sftText;
  }
  TKlSSortMode SectionSortMode(int SectionIndex) override {
    return SectionIndex >= 0 && SectionIndex < static_cast<int>(sortModes.size())
               ? sortModes[SectionIndex]
               : hsmNone;
  }

  bool MultiSelect() override { return multiSelect; }
  bool KeepSelectionWithinLevel() override { return keepSelectionWithinLevel; }
  bool MoveFocusOnCollapse() override { return moveFocusOnCollapse; }
  bool AutoExpand() override { return autoExpand; }
  void SetAutoExpand(bool Value) override { autoExpand = Value; }
  bool DeselectChildrenOnCollapse() override { return deselectChildrenOnCollapse; }
  bool ShowColumns() override { return showColumns; }
  bool ShowCheckboxes() override { return showCheckboxes; }
  bool ShowImages() override { return showImages; }
  bool ShowEmptyImages() override { return showEmptyImages; }
  int MainTreeColumn() override { return mainTreeColumn; }
  TSortModes SortMode() override { return sortMode; }
  int SortSection() override { return sortSection; }
  TSortTypes SortType() override { return sortType; }
  TSortDirs SortDir() override { return sortDir; }
  int SortLockCount() override { return sortLock; }
  void SetSortLockCount(int Value) override {
    EXPECT_GE(Value, 0) << "sort lock lowered more often than raised";
    sortLock = Value;
  }
  bool FilteredVisibility() override { return filteredVisibility; }
  bool AdjustMultilineHeight() override { return adjustMultilineHeight; }
  TVirtualityLevel VirtualityLevel() override { return virtualityLevel; }
  int LineHeight() override { return lineHeight; }
  TFont* Font() override { return font; }
  TColor TextColor() override { return textColor; }
  int MultilineCount() override { return multilineCount; }
  void SetMultilineCount(int Value) override { multilineCount = Value; }
  int HiddenCount() override { return hiddenCount; }
  void SetHiddenCount(int Value) override { hiddenCount = Value; }
  TKlList* AllItems() override { return allItems; }
  bool IsLoading() override { return false; }
  bool IsDestroying() override { return destroying; }

  std::vector<std::string> log;
  std::set<std::string> vetoes;
  // Run at the end of every outermost bracket.
  std::function<void()> onBracketEnd;
  std::function<void(TKlTreeItem*)> onDeletion;
  std::function<void(TKlTreeItem*, TStream*)> onItemSave;
  std::function<void(TKlTreeItem*, TStream*)> onItemLoad;
  std::function<void(TKlTreeItem*, TStream*, TKlCellStyle*)> onCellStyleSave;
  std::function<void(TKlTreeItem*, TStream*, TKlCellStyle*)> onCellStyleLoad;
  std::function<int(TKlTreeItem*, TKlTreeItem*)> onCompareItems;
  std::function<WideString(TKlTreeItem*, int)> onVirtualText;
  std::function<void(TKlTreeItem*, int, int, Variant&)> onVirtualValue;
  // Per section index; missing entries are sftText and hsmNone.
  std::vector<TKlFieldType> fieldTypes;
  std::vector<TKlSSortMode> sortModes;
  TSortTypes sortType = stText;
  TSortDirs sortDir = sdAscend;
  int sortLock = 0;
  int eventSuppression = 0;
  int updateCount = 0;
  TKlTreeItem* focused = nullptr;
  TKlTreeItem* viewSelected = nullptr;
  bool selectionChanged = false;
  bool onScreen = true;
  int leftPosition = 0;
  int sectionCount = 0;
  int measuredHeight = 40;
  bool multiSelect = false;
  bool keepSelectionWithinLevel = false;
  bool moveFocusOnCollapse = false;
  bool autoExpand = true;
  bool deselectChildrenOnCollapse = false;
  bool showColumns = false;
  bool showCheckboxes = true;
  bool showImages = true;
  bool showEmptyImages = false;
  int mainTreeColumn = 0;
  TSortModes sortMode = smNone;
  int sortSection = -1;
  bool filteredVisibility = false;
  bool adjustMultilineHeight = false;
  TVirtualityLevel virtualityLevel = vlNone;
  int lineHeight = 17;
  TColor textColor = clWindowText;
  int multilineCount = 0;
  int hiddenCount = 0;
  bool destroying = false;

  TFont* font;
  TKlList* allItems;
  TKlList* selection;
  TRecordingRenderer renderer;
  TKlTreeItems* items = nullptr;
};

// The names of a collection's list of all items, in order: "A B C".
std::string FlatOf(TKlTreeItems* Items);
// Recomputes the pre-order walk from the hidden root through the children
// lists and checks that it is the list of all items; also that every parent
// and root link points back.
void CheckFlatListOf(TKlTreeItems* Items);

// A recording tree with its collection. Its items carry their names in
// Data ("A", "B"...), and TearDown checks the invariant of the list of all
// items once more.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a child of Parent (nil: a top-level item) named Name.
  TKlTreeItem* Add(TKlTreeItem* Parent, const char* Name);
  TKlTreeItem* Insert(int Index, TKlTreeItem* Parent, const char* Name);
  TKlTreeItem* Item(const std::string& Name);
  // The names of the list of all items, in order: "A B C".
  std::string Flat();
  // Recomputes the pre-order walk from the hidden root through the children
  // lists and checks that it is the list of all items; also that every
  // children list is nil or non-empty and every parent link points back.
  void CheckFlatList();
  // A fixture of three levels:
  //   A (B (C, D), E), F (G), H
  void BuildThreeLevels();

  std::unique_ptr<TRecordingTree> tree;
  TKlTreeItems* items = nullptr;
};

}  // namespace tree_tests
