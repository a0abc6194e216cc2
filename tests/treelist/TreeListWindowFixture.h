// The selecting column tree list as a window on a shown form, for scrolling,
// the window messages and the in-place editor: 100 roots N0..N99 of equal
// height (column 1 holds "c<n>"), a page 10 full rows high with half a row
// more at the bottom, no border. It records the values the editor posts.
#pragma once

#include <string>
#include <vector>

#include "TreeListSelectionFixture.h"

namespace treelist_window_fixture {

using namespace kt;
using treelist_selection_fixture::TSelectingTreeList;

class THostingTreeList : public TSelectingTreeList {
  KL_CLASS(THostingTreeList, TSelectingTreeList)
 public:
  explicit THostingTreeList(TComponent* AOwner) : TSelectingTreeList(AOwner) {}
  void PostEditorValue(TktTreeListNode* Node, int Column, const Variant& Value,
                       TktInplaceEdit* Editor) override {
    posted.push_back(std::string(GetNodeString(Node, 0)) + " " + std::to_string(Column) + " " +
                     std::string(VarToStr(Value)));
    TSelectingTreeList::PostEditorValue(Node, Column, Value, Editor);
  }
  void DoEdited(TktTreeListNode* Node) override {
    edited.push_back(std::string(GetNodeString(Node, 0)));
    TSelectingTreeList::DoEdited(Node);
  }
  std::vector<std::string> posted;
  std::vector<std::string> edited;
};

class WindowTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 600, 500);
    tree = Create<THostingTreeList>(form);
    tree->SetParent(form);
    tree->SetBorderStyle(bsNone);
    tree->Font()->SetName("Tahoma");
    tree->Font()->SetHeight(-11);
    tree->Bands()->Items(0)->SetWidth(300);
    for (int c = 0; c < 2; ++c) {
      TktTreeListColumn* column = tree->CreateColumn();
      column->SetMinWidth(20);
      column->SetWidth(150);
      column->SetBandIndex(0);
    }
    tree->BeginUpdate();
    for (int i = 0; i < 100; ++i) {
      TktTreeListNode* node = tree->AddNode();
      tree->SetNodeString(node, 0, "N" + std::to_string(i));
      tree->SetNodeString(node, 1, "c" + std::to_string(i));
      nodes.push_back(node);
    }
    tree->EndUpdate();
    tree->SetOptions((tree->Options() | ktoEditing) & ~(ktoRowSelect | ktoMultiSelect));
    rowHeight = tree->DefaultRowHeight();
    rowsTop = tree->Metrics().headerPanelHeight;
    tree->SetBounds(0, 0, 400, rowsTop + 10 * rowHeight + rowHeight / 2);
    ShowOnTop(form);
    Pump();
  }
  void TearDown() override {
    FreeObj(form);
    FormsTest::TearDown();
  }
  HWND Wnd() { return tree->Handle(); }
  // Paints everything now, so that only what follows is left to repaint.
  void PaintNow() {
    RedrawWindow(Wnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ValidateRect(Wnd(), nullptr);
  }
  // The window's update region (the caller deletes it).
  HRGN UpdateRegion() {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(Wnd(), region, FALSE);
    return region;
  }
  static RECT Box(HRGN Region) {
    RECT r{};
    GetRgnBox(Region, &r);
    return r;
  }
  int Top() { return tree->GetTopVisibleNumber(); }
  void VScroll(int Code, int Pos = 0) { tree->Perform(WM_VSCROLL, MAKEWPARAM(Code, Pos), 0); }
  void HScroll(int Code, int Pos = 0) { tree->Perform(WM_HSCROLL, MAKEWPARAM(Code, Pos), 0); }

  TForm* form = nullptr;
  THostingTreeList* tree = nullptr;
  std::vector<TktTreeListNode*> nodes;
  int rowHeight = 0;
  int rowsTop = 0;
};

}  // namespace treelist_window_fixture
