// A tree on a hidden form for the line-hint and drag tests: two columns,
// rows 17 pixels high, the pointer and the OLE drag loop under the test's
// control, and the rows painted so that the items know where their texts lie.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DibSurface.h"
#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_hint_fixture {

class TTestView : public TKlTreeView {
  KL_CLASS(TTestView, TKlTreeView)
 public:
  using TKlTreeView::TKlTreeView;
  TPoint pointer{0, 0};
  TPoint PointerPos() override { return pointer; }
  std::function<HRESULT(DWORD, DWORD&)> loop;
  int loops = 0;
  HRESULT RunOleDragLoop(IDataObject*, IDropSource*, DWORD OkEffects, DWORD& Effect) override {
    ++loops;
    return loop ? loop(OkEffects, Effect) : E_FAIL;
  }
};

class TTestTree : public TKlTree {
  KL_CLASS(TTestTree, TKlTree)
 public:
  using TKlTree::TKlTree;
  TTestView* TestView() const { return static_cast<TTestView*>(View()); }

 protected:
  TKlTreeView* CreateView() override { return Create<TTestView>(this); }
};

class TreeHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    tree = Create<TTestTree>(form);
    tree->SetUseXPThemes(false);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 260, 160);
    tree->SetAutoLineHeight(false);
    tree->SetLineHeight(17);
    tree->SetShowButtons(false);
    tree->SetShowLines(false);
    tree->SetShowImages(false);
    tree->SetShowCheckboxes(false);
    form->HandleNeeded();
    tree->HandleNeeded();
    view = tree->TestView();
  }
  void TearDown() override {
    CancelDrag();
    form->Free();
  }

  void Columns(std::initializer_list<int> Widths) {
    for (int w : Widths) tree->HeaderSections()->AddSection()->SetWidth(w);
    tree->SetShowColumns(true);
  }
  TKlTreeItem* Add(const std::wstring& Text, TKlTreeItem* Parent = nullptr) {
    TKlTreeUpdateBracket b(tree);
    return tree->Items()->AddChild(Parent, Text);
  }
  // Paints the rows: the painter records where each main text lies.
  void Paint() {
    DibSurface s(view->ClientWidth(), view->ClientHeight());
    view->PaintPass(s.DC(), TRect(0, 0, view->ClientWidth(), view->ClientHeight()));
  }
  static int RowY(int Row) { return Row * 17 + 8; }
  bool HintShown() {
    return view->FHintWnd && view->FHintWnd->HandleAllocated() &&
           IsWindowVisible(view->FHintWnd->Handle());
  }
  // Mouse messages reach the view as from the system.
  void Mouse(UINT Msg, int X, int Y, WPARAM Keys = 0) {
    view->Perform(Msg, Keys, MAKELPARAM(X, Y));
  }

  TForm* form = nullptr;
  TTestTree* tree = nullptr;
  TTestView* view = nullptr;
};

}  // namespace tree_hint_fixture
