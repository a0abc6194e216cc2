// A dataset-bound column control for the tests: it supplies the link, the
// data source and the data options a dataset-bound tree list would, keeps
// the selection by node and loads one node per record on request.
#pragma once

#include <vector>

#include "DBGroupsFixture.h"
#include "ktDBTreeListControl.h"

namespace db_treelist_fixture {

using namespace kt;

class TTestDBTreeList : public TCustomktDBTreeListControl {
  KL_CLASS(TTestDBTreeList, TCustomktDBTreeListControl)
 public:
  explicit TTestDBTreeList(TComponent* AOwner) : TCustomktDBTreeListControl(AOwner) {
    link_ = new TktDBTreeListControlDataLink(this);
  }
  ~TTestDBTreeList() override { link_->Free(); }

  void SetDataSource(TDataSource* Source) {
    link_->SetDataSource(Source);
    LayoutChanged();
    RecalcLayout();
  }
  TktDBTreeListControlDataLink* GetDataLink() override { return link_; }
  TDataSource* GetDataSource() override { return link_->DataSource(); }
  bool GetDefaultFields() override { return defaultFields; }
  bool CanInsert() override { return true; }
  bool CanNavigation() override { return true; }
  bool IsDataBindingIncomplete() override { return false; }
  bool IsLoadAllRecords() override { return loadAll; }
  bool IsUseBookmarks() override { return useBookmarks; }
  void SetDataLoading(bool) override {}
  void DataActiveChanged(bool) override {
    SetKeyFieldObject(DataSet() && DataSet()->Active() ? DataSet()->FindField(KeyField())
                                                       : nullptr);
  }

  // Text columns sort by their upper-cased text, the others by the field value.
  Variant GetNodeSortValue(TktTreeListNode* Node, int Column) override {
    TktDBTreeListColumn* c = DBColumn(Column);
    if (c && c->GetValueVarType() == varString)
      return Variant(AnsiUpperCase(GetNodeString(Node, Column)));
    return GetNodeVariantData(Node, Column).FieldValue;
  }
  // One root node per record, loaded from the record, in the dataset's order.
  void LoadAll() {
    ClearNodes();
    ResolvePreviewField();
    TDataSet* ds = DataSet();
    ResetSummaries();
    ds->First();
    while (!ds->Eof()) {
      TktTreeListNode* n = AddNode();
      LoadNodeData(n);
      AccumulateSummaries();
      ds->Next();
    }
    FinishSummaries();
  }
  TktDBTreeListColumn* BindColumn(const char* FieldName) {
    auto* c = static_cast<TktDBTreeListColumn*>(
        CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), Owner()));
    c->SetFieldName(FieldName);
    return c;
  }

  // Moving the focus moves the dataset to the node's record (also while
  // updates are locked), as the dataset-bound tree list does.
  void SetFocusedNode(TktTreeListNode* Node, int ColumnPosition, bool MakeVisible) override {
    TCustomktDBTreeListControl::SetFocusedNode(Node, ColumnPosition, MakeVisible);
    auto* n = dynamic_cast<TktDBTreeListControlNode*>(FocusedNode());
    if (followRecord && n && DataSet() && !KeyField().empty() && !VarIsNull(n->KeyValue))
      DataSet()->Locate(KeyField(), n->KeyValue, TLocateOptions());
    // A record gone from the dataset takes its node along.
    if (Node && Node == vanishOnFocus) {
      vanishOnFocus = nullptr;
      Node->Free();
    }
  }
  TktTreeListNode* vanishOnFocus = nullptr;
  // The per-node selection writes: one entry per node, with the current
  // record's bookmark when bookmarks are used.
  bool IsNodeSelected(TktTreeListNode* Node) override {
    for (int i = 0; i < GetSelectedCount(); ++i)
      if (GetSelectedItem(i) == Node) return true;
    return false;
  }
  void SetNodeSelected(TktTreeListNode* Node, bool Value) override {
    int index = 0;
    AnsiString bookmark;
    bool found;
    if (IsUseBookmarks()) {
      bookmark = DataSet()->Bookmark();
      found = FindSelectedBookmark(bookmark, index);
    } else {
      found = FindSelectedNode(Node, index);
    }
    if (Value && !found) SelectedList()->InsertObject(index, bookmark, Node);
    if (!Value && found) SelectedList()->Delete(index);
    TCustomktDBTreeListControl::SetNodeSelected(Node, Value);
  }

  // Every column name change the control hears of, as "old>new".
  void ColumnRenamed(const AnsiString& OldName, const AnsiString& NewName) override {
    renames.push_back(OldName + ">" + NewName);
    if (renameSink) renameSink->push_back(OldName + ">" + NewName);
  }

  std::vector<AnsiString> renames;
  std::vector<AnsiString>* renameSink = nullptr;  // outlives the control
  bool followRecord = false;
  bool defaultFields = false;
  bool loadAll = false;
  bool useBookmarks = false;

 private:
  TktDBTreeListControlDataLink* link_;
};

}  // namespace db_treelist_fixture
