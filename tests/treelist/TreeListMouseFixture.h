// The selecting column tree list on a shown form for the mouse tests: 30
// roots N0..N29 with two children each (N0.0, N0.1), collapsed, two columns
// of 150 pixels in band 0 and a page 10 full rows high. The screen it draws
// its sizing line and drop arrows on can be a memory bitmap; the copy option
// of node drags and the best fits are recorded. Mouse messages go to the
// window as the system sends them.
#pragma once

#include <string>
#include <vector>

#include "TreeListWindowFixture.h"

namespace treelist_mouse_fixture {

using namespace kt;
using treelist_window_fixture::THostingTreeList;

class TMouseTreeList : public THostingTreeList {
  KL_CLASS(TMouseTreeList, THostingTreeList)
 public:
  explicit TMouseTreeList(TComponent* AOwner) : THostingTreeList(AOwner) {}
  HDC GetScreenDC() override { return screen ? screen : THostingTreeList::GetScreenDC(); }
  void ReleaseScreenDC(HDC DC) override {
    if (DC != screen) THostingTreeList::ReleaseScreenDC(DC);
  }
  bool IsAutoDragDropCopy() override { return autoCopy; }
  bool CanHotTrack(const TktTreeListHitInfo& Hit, int Column) override {
    return Column == hotColumn || THostingTreeList::CanHotTrack(Hit, Column);
  }
  void ApplyBandBestFit(int Band) override {
    bestFits.push_back("band " + std::to_string(Band));
    THostingTreeList::ApplyBandBestFit(Band);
  }
  void ApplyColumnBestFit(int Column) override {
    bestFits.push_back("column " + std::to_string(Column));
    THostingTreeList::ApplyColumnBestFit(Column);
  }
  void DoChangedColumnsWidth() override {
    ++widthEvents;
    THostingTreeList::DoChangedColumnsWidth();
  }
  void DoBandClick(int Band) override {
    bandClicks.push_back(Band);
    THostingTreeList::DoBandClick(Band);
  }
  void DoColumnClick(int Column) override {
    columnClicks.push_back(Column);
    THostingTreeList::DoColumnClick(Column);
  }

  HDC screen = nullptr;  // a memory context standing for the screen
  bool autoCopy = false;
  int hotColumn = -1;  // the column whose cells track the mouse
  std::vector<std::string> bestFits;
  int widthEvents = 0;
  std::vector<int> bandClicks;
  std::vector<int> columnClicks;
};

class MouseTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    columns.clear();
    nodes.clear();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 600, 500);
    tree = Create<TMouseTreeList>(form);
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
      columns.push_back(column);
    }
    tree->BeginUpdate();
    for (int i = 0; i < 30; ++i) {
      TktTreeListNode* node = tree->AddNode();
      tree->SetNodeString(node, 0, "N" + std::to_string(i));
      tree->SetNodeString(node, 1, "c" + std::to_string(i));
      for (int k = 0; k < 2; ++k)
        tree->SetNodeString(node->AddChild(), 0, "N" + std::to_string(i) + "." + std::to_string(k));
      nodes.push_back(node);
    }
    tree->EndUpdate();
    tree->SetOptions((tree->Options() | ktoEditing) & ~(ktoRowSelect | ktoMultiSelect));
    rowHeight = tree->DefaultRowHeight();
    tree->SetBounds(0, 0, 400, tree->Metrics().headerPanelHeight + 10 * rowHeight + rowHeight / 2);
    ShowOnTop(form);
    Pump();
  }
  void TearDown() override {
    CancelDrag();
    if (GetCapture()) ReleaseCapture();
    if (screenBitmap) {
      tree->screen = nullptr;
      DeleteDC(screenDC);
      DeleteObject(screenBitmap);
      screenDC = nullptr;
      screenBitmap = nullptr;
    }
    FreeObj(form);
    FormsTest::TearDown();
  }

  // Mouse messages as the window receives them (client coordinates).
  void Send(UINT Msg, int X, int Y, WPARAM Keys = 0) {
    SendMessageA(tree->Handle(), Msg, Keys, SmallPointToLParam(X, Y));
  }
  void Press(int X, int Y, WPARAM Keys = 0) { Send(WM_LBUTTONDOWN, X, Y, MK_LBUTTON | Keys); }
  // The cursor goes there too: the moves the system makes of it agree.
  void Move(int X, int Y, WPARAM Keys = MK_LBUTTON) {
    PutCursor(X, Y);
    Send(WM_MOUSEMOVE, X, Y, Keys);
  }
  void Release(int X, int Y, WPARAM Keys = 0) { Send(WM_LBUTTONUP, X, Y, Keys); }
  void DoubleClick(int X, int Y) {
    Press(X, Y);
    Release(X, Y);
    Send(WM_LBUTTONDBLCLK, X, Y, MK_LBUTTON);
    Release(X, Y);
  }
  // The client point of the cursor put at the tree's client point.
  void PutCursor(int X, int Y) {
    const TPoint p = tree->ClientToScreen(TPoint(X, Y));
    SetCursorPos(p.X, p.Y);
  }
  // A memory bitmap standing for the screen, filled with one colour.
  void UseMemoryScreen(COLORREF Fill = RGB(10, 200, 30)) {
    HDC desk = GetDC(nullptr);
    screenDC = CreateCompatibleDC(desk);
    screenBitmap = CreateCompatibleBitmap(desk, 1024, 768);
    ReleaseDC(nullptr, desk);
    SelectObject(screenDC, screenBitmap);
    HBRUSH brush = CreateSolidBrush(Fill);
    RECT all{0, 0, 1024, 768};
    FillRect(screenDC, &all, brush);
    DeleteObject(brush);
    tree->screen = screenDC;
  }
  // The pixels of a screen rectangle of the memory screen.
  std::vector<COLORREF> Pixels(const TRect& R) {
    std::vector<COLORREF> result;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) result.push_back(GetPixel(screenDC, x, y));
    return result;
  }
  TktTreeListDrawInfo Layout() {
    TktTreeListDrawInfo d;
    tree->CalcDrawInfo(d);
    return d;
  }
  const TktTreeListDrawInfo::Cell* CellOf(const TktTreeListDrawInfo& D, int Column) {
    for (const auto& c : D.cells)
      if (c.column == Column) return &c;
    return nullptr;
  }
  // The middle of a node's cell in a column.
  TPoint CellPoint(TktTreeListNode* Node, int Column) {
    TRect r;
    tree->GetCellRect(Node, tree->GetColumnVisibleIndex(Column), r);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // Three bands of 100, 120 and 100 pixels shown, column 0 in band 0,
  // column 1 in band 1 and a new column 2 in band 2.
  void MakeThreeBands() {
    tree->BeginUpdate();
    tree->SetShowBands(true);
    tree->Bands()->Items(0)->SetWidth(100);
    tree->Bands()->Add()->SetWidth(120);
    tree->Bands()->Add()->SetWidth(100);
    TktTreeListColumn* third = tree->CreateColumn();
    third->SetMinWidth(20);
    third->SetWidth(100);
    columns.push_back(third);
    for (int c = 0; c < 3; ++c) {
      columns[static_cast<size_t>(c)]->SetBandIndex(c);
      tree->Bands()->Items(c)->SetCaption(std::string(1, static_cast<char>('A' + c)));
    }
    tree->EndUpdate();
    Pump();
  }
  // The captions of the visible bands in their order.
  std::string BandOrder() {
    std::string s;
    for (int v = 0; v < tree->GetVisibleBandCount(); ++v)
      s += std::string(tree->GetVisibleBandCaption(v));
    return s;
  }

  TForm* form = nullptr;
  TMouseTreeList* tree = nullptr;
  std::vector<TktTreeListColumn*> columns;
  std::vector<TktTreeListNode*> nodes;
  int rowHeight = 0;
  HDC screenDC = nullptr;
  HBITMAP screenBitmap = nullptr;
};

}  // namespace treelist_mouse_fixture
