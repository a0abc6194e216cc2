// A column tree list that keeps its selected nodes in a list, as the
// dataset-bound control keeps them itself, for the tests of the click
// selection, sorting, the writers and the window messages: two columns of
// 150 pixels in one band, six roots R0..R5 with two children each (Rn.0,
// Rn.1), all collapsed, a fixed font, multi-selection on and rows not
// selected as a whole.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "TreeListEnvironment.h"
#include "ktTreeListColumns.h"

namespace treelist_selection_fixture {

using namespace kt;

class TSelectingTreeList : public TCustomktTreeListControl {
  KL_CLASS(TSelectingTreeList, TCustomktTreeListControl)
 public:
  explicit TSelectingTreeList(TComponent* AOwner) : TCustomktTreeListControl(AOwner) {
    OnSelectedCountChange = TNotifyEvent(this, &TSelectingTreeList::CountChanged);
  }

  // The selection, in the order the nodes were selected. Selecting asks
  // DoCanNodeSelected, as a storage of selected nodes does.
  int GetSelectedCount() override { return static_cast<int>(selected.size()); }
  TktTreeListNode* GetSelectedItem(int Index) override {
    return Index >= 0 && Index < GetSelectedCount() ? selected[static_cast<size_t>(Index)]
                                                    : nullptr;
  }
  bool IsNodeSelected(TktTreeListNode* Node) override {
    return std::find(selected.begin(), selected.end(), Node) != selected.end();
  }
  void SetNodeSelected(TktTreeListNode* Node, bool Value) override {
    if (Node == refused) throw Exception("refused");
    auto at = std::find(selected.begin(), selected.end(), Node);
    if (Value && at == selected.end() && DoCanNodeSelected(Node)) selected.push_back(Node);
    if (!Value && at != selected.end()) selected.erase(at);
    TCustomktTreeList::SetNodeSelected(Node, Value);
  }
  void ClearSelection() override {
    selected.clear();
    TCustomktTreeList::ClearSelection();
  }
  // The column's text is the sort value.
  Variant GetNodeSortValue(TktTreeListNode* Node, int Column) override {
    return Variant(GetNodeString(Node, Column));
  }
  // Ties in a sort: by the rank a test gives, else the base order.
  int CompareNodes(TktTreeListNode* Node1, TktTreeListNode* Node2) override {
    if (rank.count(Node1) && rank.count(Node2)) return rank[Node1] - rank[Node2];
    return TCustomktTreeListControl::CompareNodes(Node1, Node2);
  }
  bool CanShowEditorOnMouseDown() override { return editorOnMouseDown; }
  void LayoutRecalculated() override {
    ++recalculations;
    TCustomktTreeListControl::LayoutRecalculated();
  }
  void RememberFirstSelected(TktTreeListNode* Node) { rememberedFirstSelected_ = Node; }
  void SetCopyingParentFonts(bool Value) { copyingParentFonts_ = Value; }

  void CountChanged(TObject*) { ++countChanges; }

  std::vector<TktTreeListNode*> selected;
  TktTreeListNode* refused = nullptr;  // selecting it raises
  std::map<TktTreeListNode*, int> rank;
  bool editorOnMouseDown = false;
  int countChanges = 0;
  int recalculations = 0;
};

class SelectionTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 400);
    tree = Create<TSelectingTreeList>(form);
    tree->SetParent(form);
    tree->SetBorderStyle(bsNone);
    tree->SetBounds(0, 0, 400, 300);
    tree->Font()->SetName("Tahoma");
    tree->Font()->SetHeight(-11);
    tree->Bands()->Items(0)->SetWidth(300);
    for (int c = 0; c < 2; ++c) {
      TktTreeListColumn* column = tree->CreateColumn();
      column->SetMinWidth(20);
      column->SetWidth(150);
      column->SetBandIndex(0);
    }
    for (int r = 0; r < 6; ++r) {
      TktTreeListNode* root = tree->AddNode();
      Name(root, "R" + std::to_string(r));
      roots.push_back(root);
      for (int k = 0; k < 2; ++k)
        Name(root->AddChild(), "R" + std::to_string(r) + "." + std::to_string(k));
    }
    tree->SetOptions((tree->Options() | ktoMultiSelect) & ~ktoRowSelect);
    tree->ClearSelection();
    tree->countChanges = 0;
  }
  void TearDown() override {
    FreeObj(form);
    FormsTest::TearDown();
  }
  void Name(TktTreeListNode* Node, const std::string& Text) { tree->SetNodeString(Node, 0, Text); }
  std::string Name(TktTreeListNode* Node) {
    return Node ? std::string(tree->GetNodeString(Node, 0)) : std::string("nil");
  }
  // The node named Text (as "R2" or "R2.1").
  TktTreeListNode* Node(const std::string& Text) {
    for (TktTreeListNode* root : roots) {
      if (Name(root) == Text) return root;
      for (int k = 0; k < root->Count(); ++k)
        if (Name(root->Items(k)) == Text) return root->Items(k);
    }
    return nullptr;
  }
  // The selected nodes' names in display order, joined by spaces.
  std::string Selection() {
    std::vector<TktTreeListNode*> nodes = tree->selected;
    std::sort(nodes.begin(), nodes.end(), [&](TktTreeListNode* a, TktTreeListNode* b) {
      return TktTreeListNodeCompare(a, b) < 0;
    });
    std::string result;
    for (TktTreeListNode* n : nodes) result += (result.empty() ? "" : " ") + Name(n);
    return result;
  }
  // A press on the cell of a node in column Column, as the hit test gives it.
  static TktTreeListHitInfo CellHit(TktTreeListNode* Node, int Column = 1,
                                    TktTreeListHitCode Code = htCell) {
    TktTreeListHitInfo hit;
    hit.Node = Node;
    hit.Column = Column;
    hit.Band = 0;
    hit.Code = Code;
    return hit;
  }
  void Click(TktTreeListNode* Node, TShiftState Shift = {}, bool Release = true,
             TMouseButton Button = mbLeft) {
    const TktTreeListHitInfo hit = CellHit(Node);
    tree->NodeMouseDown(Button, Shift, 200, 10, hit, true);
    if (Release) tree->NodeMouseUp(Button, Shift, hit);
  }

  TForm* form = nullptr;
  TSelectingTreeList* tree = nullptr;
  std::vector<TktTreeListNode*> roots;
};

}  // namespace treelist_selection_fixture
