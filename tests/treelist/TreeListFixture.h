// A tree list of plain nodes for the tests: it answers the node slots from
// its own tables, counts selections in a set, and records its events.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "TreeListEnvironment.h"
#include "ktTreeList.h"

namespace treelist_fixture {

using namespace kt;

// Keeps node texts and the selection in containers that tests can read directly, and logs the
// tree's events as short strings. The control reaches the containers through its virtual node
// methods, so its own logic runs unchanged on top of them. TEventLog turns event arguments into
// text by asking the same tree for node names, which is why its tree pointer has to be set before
// events arrive. In TreeListTest, SetUp makes an empty tree with no handlers; a test calls
// BuildTree and HookEvents itself, and their order decides whether the building is logged.
class TTestTreeList : public TCustomktTreeList {
  KL_CLASS(TTestTreeList, TCustomktTreeList)
 public:
  explicit TTestTreeList(TComponent* AOwner) : TCustomktTreeList(AOwner) {}

  TktTreeListNode* CreateNode() override { return Create<TktTreeListNode>(this); }
  int GetNodeImageIndex(TktTreeListNode*) override { return -1; }
  int GetNodeSelectedIndex(TktTreeListNode*) override { return -1; }
  int GetNodeStateIndex(TktTreeListNode*) override { return -1; }
  Variant GetNodeValue(TktTreeListNode* Node, int Column) override {
    return Variant(GetNodeString(Node, Column));
  }
  // The column is ignored here and in SetNodeString, so a node has one text whichever column is
  // asked, and the last write wins. A node without a text answers an empty string.
  AnsiString GetNodeString(TktTreeListNode* Node, int) override {
    auto found = names.find(Node);
    return found == names.end() ? AnsiString() : found->second;
  }
  void SetNodeImageIndex(TktTreeListNode*, int) override {}
  void SetNodeSelectedIndex(TktTreeListNode*, int) override {}
  void SetNodeStateIndex(TktTreeListNode*, int) override {}
  void SetNodeString(TktTreeListNode* Node, int, const AnsiString& Value) override {
    names[Node] = Value;
  }
  void SetNodeValue(TktTreeListNode*, int, const Variant&) override {}
  bool GetNodeHasChildren(TktTreeListNode* Node) override {
    // Nodes in keepsButton claim children even when they have none; the others get the base
    // class's answer.
    return keepsButton.count(Node) ? true : TCustomktTreeList::GetNodeHasChildren(Node);
  }
  // Selection kept in a set, as a descendant keeps it.
  int GetSelectedCount() override { return static_cast<int>(selected.size()); }
  // Index must be from 0 to GetSelectedCount() - 1, as the iterator is not checked against the
  // end. The set sorts by pointer, so the order follows neither the tree nor the order of
  // selecting.
  TktTreeListNode* GetSelectedItem(int Index) override {
    auto it = selected.begin();
    std::advance(it, Index);
    return *it;
  }
  bool IsNodeSelected(TktTreeListNode* Node) override { return selected.count(Node) != 0; }
  void SetNodeSelected(TktTreeListNode* Node, bool Value) override {
    if (Value)
      selected.insert(Node);
    else
      selected.erase(Node);
    // The set is changed before the base is called, so code run from there already sees the new
    // count and state. Selecting a node twice leaves the set as it was but still reaches the base.
    TCustomktTreeList::SetNodeSelected(Node, Value);
  }
  using TCustomktTreeList::CreateParams;
  using TCustomktTreeList::IndexCache;

  std::map<TktTreeListNode*, AnsiString> names;
  std::set<TktTreeListNode*> keepsButton;
  std::set<TktTreeListNode*> selected;
};

class TEventLog : public TObject {
  KL_CLASS(TEventLog, TObject)
 public:
  // The attempt is logged before the answer is given, so a refused one is in the log as well. With
  // allow set to false, both Expanding and Collapsing refuse.
  void Expanding(TObject*, TktTreeListNode* Node, bool& Allow) {
    log.push_back("expanding " + Name(Node));
    Allow = allow;
  }
  void Collapsing(TObject*, TktTreeListNode* Node, bool& Allow) {
    log.push_back("collapsing " + Name(Node));
    Allow = allow;
  }
  void Expanded(TObject*, TktTreeListNode* Node) { log.push_back("expanded " + Name(Node)); }
  void Collapsed(TObject*, TktTreeListNode* Node) { log.push_back("collapsed " + Name(Node)); }
  void Deletion(TObject*, TktTreeListNode* Node) { log.push_back("deleted " + Name(Node)); }
  void ChangeNode(TObject*, TktTreeListNode* Old, TktTreeListNode* Node) {
    // A trailing plus marks a new node that is expanded at the time of the event: moving from no
    // node to an expanded A logs "focus nil>A+". The test on Node keeps a null one from being
    // asked.
    log.push_back("focus " + Name(Old) + ">" + Name(Node) + (Node && Node->Expanded() ? "+" : ""));
  }
  void CountChange(TObject*) { log.push_back("count"); }
  AnsiString Name(TktTreeListNode* Node) {
    return Node ? tree->GetNodeString(Node, 0) : AnsiString("nil");
  }

  TTestTreeList* tree = nullptr;
  bool allow = true;
  std::vector<AnsiString> log;
};

// A tree of ten nodes on three levels:
//   A (a1 (x, y), a2), B (b1), C, D (d1)
class TreeListTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    tree = Create<TTestTreeList>(form);
    tree->SetParent(form);
    events.tree = tree;
  }
  void TearDown() override {
    FreeObj(form);
    FormsTest::TearDown();
  }
  TktTreeListNode* Root(const char* name) {
    TktTreeListNode* n = tree->AddNode();
    // The text is set after the node has been added, so an event or query during AddNode finds it
    // still empty.
    tree->SetNodeString(n, 0, name);
    return n;
  }
  TktTreeListNode* Child(TktTreeListNode* parent, const char* name) {
    TktTreeListNode* n = parent->AddChild();
    tree->SetNodeString(n, 0, name);
    return n;
  }
  void BuildTree() {
    A = Root("A");
    a1 = Child(A, "a1");
    x = Child(a1, "x");
    y = Child(a1, "y");
    a2 = Child(A, "a2");
    B = Root("B");
    b1 = Child(B, "b1");
    C = Root("C");
    D = Root("D");
    d1 = Child(D, "d1");
  }
  // Matches whole texts and finds only nodes that were given one. If two nodes share a text, the
  // one first in pointer order is returned, so tests need distinct names.
  TktTreeListNode* ByName(const AnsiString& name) {
    for (auto& [node, text] : tree->names)
      if (text == name) return node;
    return nullptr;
  }
  AnsiString Name(TktTreeListNode* n) { return n ? tree->GetNodeString(n, 0) : AnsiString("nil"); }
  // The displayed nodes in order, walked without the cache.
  std::vector<AnsiString> Displayed() {
    std::vector<AnsiString> names;
    // With only A expanded, the standard tree gives A, a1, a2, B, C, D; an empty tree gives an
    // empty list.
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNextVisible())
      names.push_back(Name(n));
    return names;
  }
  // The handlers hold the address of events, a fixture member, so it is still there when TearDown
  // frees the tree.
  void HookEvents() {
    tree->OnExpanding = TTLExpandingEvent(&events, &TEventLog::Expanding);
    tree->OnCollapsing = TTLExpandingEvent(&events, &TEventLog::Collapsing);
    tree->OnExpanded = TTLExpandedEvent(&events, &TEventLog::Expanded);
    tree->OnCollapsed = TTLExpandedEvent(&events, &TEventLog::Collapsed);
    tree->OnDeletion = TTLExpandedEvent(&events, &TEventLog::Deletion);
    tree->OnChangeNode = TTLChangeNodeEvent(&events, &TEventLog::ChangeNode);
    tree->OnSelectedCountChange = TNotifyEvent(&events, &TEventLog::CountChange);
  }

  TForm* form = nullptr;
  TTestTreeList* tree = nullptr;
  TEventLog events;
  // Null until BuildTree has run.
  TktTreeListNode *A = nullptr, *a1 = nullptr, *x = nullptr, *y = nullptr, *a2 = nullptr,
                  *B = nullptr, *b1 = nullptr, *C = nullptr, *D = nullptr, *d1 = nullptr;
};

}  // namespace treelist_fixture
