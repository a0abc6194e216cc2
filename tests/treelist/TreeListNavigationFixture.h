// A tree list with two bands of two sizable columns and twenty nodes, for
// the hit test, the focus moves, the editor start, the search and copying:
// it keeps a text per node and column, a selection set, images per node,
// and records the scroll messages and editor messages it receives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TreeListColumnsFixture.h"

namespace treelist_navigation_fixture {

using namespace kt;
using treelist_columns_fixture::TColumnTreeList;

// An in-place editor that records what reaches it.
class TRecordingEdit : public TktInplaceEdit {
  KL_CLASS(TRecordingEdit, TktInplaceEdit)
 public:
  explicit TRecordingEdit(TComponent* AOwner) : TktInplaceEdit(AOwner) {}
  // The base is not called, so a press handed over by the tree list is recorded without moving the
  // caret or starting a selection. A press at 12, 5 is logged as "down 12,5".
  void EditMouseDown(int X, int Y) override {
    log.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
  }
  void EditMouseUp() override { log.push_back("up"); }
  std::vector<std::string> log;

 protected:
  // Each message is logged before the base handles it, so the log shows the order of arrival and
  // also holds messages the base then refuses. Typing a gives "char a".
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_PASTE) log.push_back("paste");
    if (Message.Msg == WM_CUT) log.push_back("cut");
    if (Message.Msg == WM_CHAR)
      log.push_back(std::string("char ") + static_cast<char>(Message.WParam));
    TktInplaceEdit::WndProc(Message);
  }
};

// The tree list's storage is replaced by plain containers: the virtual getters and setters below
// read and write these members, and tests may fill or check the members directly.
class TNavTreeList : public TColumnTreeList {
  KL_CLASS(TNavTreeList, TColumnTreeList)
 public:
  explicit TNavTreeList(TComponent* AOwner) : TColumnTreeList(AOwner) {}

  // Every read counts, including the ones made through GetNodeValue, GetEditorValue,
  // PostEditorValue and the fixture's Name, so a test should compare stringReads before and after
  // a step. A cell without a text gives an empty string, and find keeps the lookup from adding an
  // entry.
  AnsiString GetNodeString(TktTreeListNode* Node, int Column) override {
    ++stringReads;
    auto found = texts.find({Node, Column});
    return found == texts.end() ? AnsiString() : found->second;
  }
  void SetNodeString(TktTreeListNode* Node, int Column, const AnsiString& Value) override {
    texts[{Node, Column}] = Value;
  }
  Variant GetNodeValue(TktTreeListNode* Node, int Column) override {
    return Variant(GetNodeString(Node, Column));
  }
  AnsiString GetColumnHeaderCaption(int Column) override { return Columns(Column)->Caption(); }
  // Index 0 for the nodes in imaged and -1, no image, for the others.
  int GetNodeImageIndex(TktTreeListNode* Node) override { return imaged.count(Node) ? 0 : -1; }
  bool IsSingleTextRow(TktTreeListNode* Node) override { return singleText.count(Node) != 0; }

  int GetSelectedCount() override { return static_cast<int>(selected.size()); }
  TktTreeListNode* GetSelectedItem(int Index) override {
    // An index outside the selection raises std::out_of_range; a negative one becomes a huge
    // size_t and raises as well.
    return selected.at(static_cast<size_t>(Index));
  }
  bool IsNodeSelected(TktTreeListNode* Node) override {
    return std::find(selected.begin(), selected.end(), Node) != selected.end();
  }
  // The list keeps the order of selection and holds no node twice. It is updated before the base
  // runs, so base code that asks IsNodeSelected gets the new answer. The base is called even when
  // nothing changed.
  void SetNodeSelected(TktTreeListNode* Node, bool Value) override {
    auto at = std::find(selected.begin(), selected.end(), Node);
    if (Value && at == selected.end()) selected.push_back(Node);
    if (!Value && at != selected.end()) selected.erase(at);
    TCustomktTreeList::SetNodeSelected(Node, Value);
  }
  void ClearSelection() override {
    selected.clear();
    TCustomktTreeList::ClearSelection();
  }

  // One editor serves all columns: it is made on the first request, reused afterwards and owned by
  // the tree list. With makesEditor off the request is answered with null, even if an editor
  // exists.
  TktInplaceEdit* CreateInplaceEditor(int) override {
    if (!makesEditor) return nullptr;
    if (!editor) editor = Create<TRecordingEdit>(this);
    return editor;
  }
  TktInplaceEdit* GetInplaceEditor(int) override { return editor; }
  // The node comes from the caller but the column from the focus, so the value is right only while
  // the edited column is the focused one.
  Variant GetEditorValue(TktTreeListNode* Node, TktInplaceEdit*) override {
    return Variant(GetNodeString(Node, GetFocusedAbsoluteColumn()));
  }
  // The value is only recorded and the stored text stays as it was. Posting "x" to column 2 of R1
  // adds "R1 2 x".
  void PostEditorValue(TktTreeListNode* Node, int Column, const Variant& Value,
                       TktInplaceEdit*) override {
    posted.push_back(GetNodeString(Node, 0) + " " + std::to_string(Column) + " " + VarToStr(Value));
  }

  void WndProc(TMessage& Message) override {
    // Only the line-up code is told apart: any other scroll code is recorded as "down", or as
    // "right" for the horizontal bar. SB_LINEUP has the same value as SB_LINELEFT, so it serves
    // both.
    if (Message.Msg == WM_VSCROLL)
      scrolls.push_back(LOWORD(Message.WParam) == SB_LINEUP ? "up" : "down");
    if (Message.Msg == WM_HSCROLL)
      scrolls.push_back(LOWORD(Message.WParam) == SB_LINEUP ? "left" : "right");
    // The callback runs before the base handles the scroll, so it sees the position from before
    // this message.
    if ((Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) && onScroll) onScroll();
    // A test can post WM_APP to have its probe run inside a message loop that the tree list itself
    // is running.
    if (Message.Msg == WM_APP && probe) probe();
    // A loop the test runs is ended at the latest by this timer.
    if (Message.Msg == WM_TIMER && Message.WParam == kFailsafeTimer)
      PostMessageA(WindowHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    TColumnTreeList::WndProc(Message);
  }

  std::map<std::pair<TktTreeListNode*, int>, AnsiString> texts;
  std::set<TktTreeListNode*> imaged;
  std::set<TktTreeListNode*> singleText;
  std::vector<TktTreeListNode*> selected;  // in the order they were selected
  bool makesEditor = false;
  TRecordingEdit* editor = nullptr;
  std::vector<std::string> scrolls;
  std::vector<std::string> posted;
  std::function<void()> probe;
  std::function<void()> onScroll;
  int stringReads = 0;
  static constexpr UINT_PTR kFailsafeTimer = 77;
};

// Two bands of 150 pixels, each with two sizable columns of 75; five roots
// R0..R4, each with three children Rn.0..Rn.2, all collapsed.
class NavigationTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 600, 400);
    tree = Create<TNavTreeList>(form);
    tree->SetParent(form);
    tree->SetBorderStyle(bsNone);
    tree->SetBounds(0, 0, 400, 300);
    // The control starts with one band; this fixture makes its own.
    tree->Bands()->Clear();
    for (int b = 0; b < 2; ++b) {
      TktTreeListBand* band = tree->Bands()->Add();
      band->SetMinWidth(0);
      band->SetWidth(150);
    }
    for (int c = 0; c < 4; ++c) {
      TktTreeListColumn* column = tree->CreateColumn();
      column->SetMinWidth(20);
      column->SetWidth(75);
      // Integer division puts columns 0 and 1 in band 0 and columns 2 and 3 in band 1.
      column->SetBandIndex(c / 2);
      column->SetCaption("H" + std::to_string(c));
    }
    for (int r = 0; r < 5; ++r) {
      TktTreeListNode* root = tree->AddNode();
      Name(root, "R" + std::to_string(r));
      roots.push_back(root);
      for (int k = 0; k < 3; ++k)
        Name(root->AddChild(), "R" + std::to_string(r) + "." + std::to_string(k));
    }
  }
  void TearDown() override {
    // The form owns the tree list, which owns its editor, so freeing the form ends them all.
    FreeObj(form);
    FormsTest::TearDown();
  }
  // Column 0 holds the name; the others their column letter after it.
  void Name(TktTreeListNode* Node, const std::string& Text) {
    tree->SetNodeString(Node, 0, Text);
    // The letter follows the column number: R1 has "R1b" in column 1, "R1c" in column 2 and "R1d"
    // in column 3, so no column ends in a.
    for (int c = 1; c < 4; ++c) tree->SetNodeString(Node, c, Text + static_cast<char>('a' + c));
  }
  AnsiString Name(TktTreeListNode* Node) {
    return Node ? tree->GetNodeString(Node, 0) : AnsiString("nil");
  }
  // Root must be 0 to 4 and Index 0 to 2 for the nodes SetUp makes; the root index is not checked.
  TktTreeListNode* Child(int Root, int Index) {
    return roots[static_cast<size_t>(Root)]->Items(Index);
  }
  // The layout is calculated anew on each call, so a copy taken before a change does not follow
  // it.
  TktTreeListDrawInfo DrawInfo() {
    TktTreeListDrawInfo d;
    tree->CalcDrawInfo(d);
    return d;
  }
  TktTreeListHitInfo Hit(int X, int Y) {
    TktTreeListHitInfo hit;
    tree->GetHitInfo(TPoint(X, Y), hit);
    return hit;
  }

  TForm* form = nullptr;
  TNavTreeList* tree = nullptr;
  std::vector<TktTreeListNode*> roots;
};

}  // namespace treelist_navigation_fixture
