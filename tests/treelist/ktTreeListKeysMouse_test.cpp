// Esc during a mouse operation of the tree list: the operation is cancelled
// and the header is as before.
#include "TreeListMouseFixture.h"

namespace {

using namespace kt;
using treelist_mouse_fixture::MouseTest;

TEST_F(MouseTest, EscCancelsAColumnDragAndRestoresTheHeader) {
  const COLORREF ground = RGB(10, 200, 30);
  UseMemoryScreen(ground);
  const TktTreeListDrawInfo d = Layout();
  const int y = d.cells[0].rect.Top + 5;
  const TPoint press(d.cells[0].rect.Left + 50, y);
  Press(press.X, press.Y);
  Move(press.X + 10, y);
  ASSERT_EQ(tree->State(), tsColumnDragging);
  // Past the middle of the second column: the drop would move the first after it.
  Move(d.cells[1].rect.Right - 10, y);
  ASSERT_TRUE(tree->ArrowsShown());
  const TPoint anchor = tree->ArrowAnchor();
  const TRect arrows(anchor.X, anchor.Y, anchor.X + tree->ArrowsRect().Width(),
                     anchor.Y + tree->ArrowsRect().Height());
  SendMessageA(tree->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(tree->State(), tsNone);
  EXPECT_FALSE(tree->ArrowsShown());
  EXPECT_EQ(tree->HeaderDragImages(), nullptr);
  for (COLORREF c : Pixels(arrows)) ASSERT_EQ(c, ground);
  // Other keys do nothing, and the release moves nothing.
  Release(d.cells[1].rect.Right - 10, y);
  EXPECT_EQ(tree->GetColumnVisibleIndex(0), 0);
  EXPECT_EQ(tree->GetColumnVisibleIndex(1), 1);
}

TEST_F(MouseTest, DuringAColumnSizingEscCancelsItAndOtherKeysAreIgnored) {
  UseMemoryScreen();
  const TktTreeListDrawInfo d = Layout();
  const TPoint edge(d.cells[0].rect.Right - 2, d.cells[0].rect.Top + 5);
  tree->SetFocusedNode(nodes[2], 0, true);
  Press(edge.X, edge.Y);
  Move(edge.X + 30, edge.Y);
  ASSERT_EQ(tree->State(), tsColumnSizing);
  SendMessageA(tree->Handle(), WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(tree->State(), tsColumnSizing);
  EXPECT_EQ(tree->FocusedNode(), nodes[2]);
  SendMessageA(tree->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(tree->State(), tsNone);
  Release(edge.X + 30, edge.Y);
  EXPECT_EQ(columns[0]->Width(), 150);
}

}  // namespace
