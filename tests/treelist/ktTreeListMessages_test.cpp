// The window messages of the tree list: no background erasing, the one-pixel
// frame of the flat looks in the non-client area, the split cursors, and
// the fonts that follow the parent's.
#include <gtest/gtest.h>

#include "Cursors.h"
#include "TreeListWindowFixture.h"

namespace messages_tests {

using namespace kt;
using treelist_window_fixture::WindowTest;

namespace {

// A memory device context with a bitmap of the given size, filled with Fill.
struct MemoryDC {
  // The bitmap is made compatible with the screen and not with the new memory context, which
  // starts out with a monochrome bitmap and would lose the colours. The previous bitmap is kept in
  // old for the destructor.
  MemoryDC(int Width, int Height, COLORREF Fill) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, Width, Height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT r{0, 0, Width, Height};
    HBRUSH brush = CreateSolidBrush(Fill);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  // The original bitmap goes back first, because a bitmap cannot be deleted while it is selected
  // into a device context.
  ~MemoryDC() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Outside the bitmap GetPixel returns CLR_INVALID, so a wrong coordinate shows up as a failed
  // comparison.
  COLORREF At(int X, int Y) const { return GetPixel(dc, X, Y); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// The fill that stands for untouched pixels: where a test reads it back, nothing was drawn.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

}  // namespace

TEST_F(WindowTest, EraseBackgroundAnswersOneAndErasesNothing) {
  MemoryDC memory(50, 50, kMagenta);
  // A result of 1 tells Windows that the background is dealt with, so it does not erase it either.
  // The pixels must still have the fill colour, since the paint code covers the area itself.
  const LRESULT result = tree->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.dc), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(memory.At(10, 10), kMagenta);
  EXPECT_EQ(memory.At(49, 49), kMagenta);
}

TEST_F(WindowTest, AFlatLookWithASingleBorderInsetsTheClientByOnePixel) {
  const struct {
    TBorderStyle border;
    TktLookAndFeel look;
    int inset;
  } cases[] = {
      {bsSingle, lfFlat, 1},
      {bsSingle, lfUltraFlat, 1},
      {bsNone, lfUltraFlat, 0},
      {bsNone, lfStandard, 0},
  };
  for (const auto& k : cases) {
    tree->SetBorderStyle(k.border);
    tree->SetLookAndFeel(k.look);
    // Changing the border or the look can change the window's frame, so pending messages are
    // handled before the rectangles are read.
    Pump();
    RECT window, client;
    GetWindowRect(Wnd(), &window);
    GetClientRect(Wnd(), &client);
    // The client's origin in screen coordinates less the window's corner is the width of the
    // frame. The height check below takes off two frame pixels and, if the style shows one, the
    // horizontal scroll bar.
    POINT origin{0, 0};
    ClientToScreen(Wnd(), &origin);
    EXPECT_EQ(origin.x - window.left, k.inset) << k.border << " " << k.look;
    EXPECT_EQ(origin.y - window.top, k.inset) << k.border << " " << k.look;
    // The rows start right under the inset.
    EXPECT_EQ(tree->ClientHeight(), window.bottom - window.top - 2 * k.inset -
                                        ((GetWindowLongPtrA(Wnd(), GWL_STYLE) & WS_HSCROLL)
                                             ? GetSystemMetrics(SM_CYHSCROLL)
                                             : 0));
  }
}

TEST_F(WindowTest, TheNonClientFrameAndTheCornerBetweenTheBars) {
  // Wider than the control, so that both bars show.
  tree->Bands()->Items(0)->SetWidth(1000);
  tree->Columns(0)->SetWidth(500);
  tree->Columns(1)->SetWidth(500);
  tree->SetBorderStyle(bsSingle);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const struct {
    TktLookAndFeel look;
    COLORREF topLeft, bottomRight;
  } cases[] = {{lfUltraFlat, shadow, shadow}, {lfFlat, shadow, light}};
  // lfUltraFlat draws all four sides in the shadow colour, while lfFlat uses the highlight colour
  // at the bottom and right, which gives a sunken edge.
  for (const auto& k : cases) {
    tree->SetLookAndFeel(k.look);
    Pump();
    // The corner square exists just when both bars are shown, so the pixel checks below would mean
    // nothing without them.
    ASSERT_EQ(GetWindowLongPtrA(Wnd(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL),
              WS_HSCROLL | WS_VSCROLL);
    const int w = tree->Width(), h = tree->Height();
    // As large as the whole window, because the frame is painted in window coordinates, where (0,
    // 0) is the outer corner and not the client's.
    MemoryDC memory(w, h, kMagenta);
    tree->PaintNonClientBorder(memory.dc);
    EXPECT_EQ(memory.At(0, 0), k.topLeft) << k.look;
    EXPECT_EQ(memory.At(w / 2, 0), k.topLeft) << k.look;
    EXPECT_EQ(memory.At(w - 1, h - 1), k.bottomRight) << k.look;
    EXPECT_EQ(memory.At(w - 1, h / 2), k.bottomRight) << k.look;
    // The square where the bars meet, inside the frame.
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_EQ(memory.At(w - 2, h - 2), face) << k.look;
    // The square covers cx by cy pixels just inside the frame. With a width of 200 and a bar of 17
    // it runs from 182 to 198: 199 is the frame, and 181 is already outside and keeps the fill.
    EXPECT_EQ(memory.At(w - 1 - cx, h - 1 - cy), face) << k.look;
    EXPECT_EQ(memory.At(w - 2 - cx, h - 2 - cy), kMagenta) << k.look;
    EXPECT_EQ(memory.At(w / 2, h / 2), kMagenta) << k.look;  // the client is not drawn
  }
  // Without the flat look nothing is drawn.
  tree->SetLookAndFeel(lfStandard);
  Pump();
  MemoryDC memory(tree->Width(), tree->Height(), kMagenta);
  tree->PaintNonClientBorder(memory.dc);
  EXPECT_EQ(memory.At(0, 0), kMagenta);
}

TEST_F(WindowTest, TheCursorSplitsOverColumnEdgesAndWhileSizing) {
  TktTreeListHitInfo hit;
  // Find the right edge of the first column in the header.
  const int y = rowsTop / 2;
  int edgeX = -1;
  // Searches for the edge by hit testing near the expected 150, so the test does not depend on how
  // wide the sensitive zone is. The first hit ends the loop; if there is none, edgeX stays -1 and
  // the assertion fails.
  for (int x = 140; x < 160 && edgeX < 0; ++x) {
    tree->GetHitInfo(TPoint(x, y), hit);
    if (hit.Code == htColumnEdge) edgeX = x;
  }
  ASSERT_GE(edgeX, 0);
  const struct {
    const char* name;
    int x, y;
    TCursor cursor;  // crDefault: the inherited handling
  } cases[] = {
      {"column edge", edgeX, y, crHSplit},
      {"cell", 60, rowsTop + rowHeight + 3, crDefault},
  };
  for (const auto& k : cases) {
    POINT screen{k.x, k.y};
    ClientToScreen(Wnd(), &screen);
    // WM_SETCURSOR carries no mouse position, so the point is announced first through
    // WM_NCHITTEST, which takes screen coordinates. In the reverse order the cursor would be
    // chosen for an earlier point.
    tree->Perform(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    const LRESULT handled = tree->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Wnd()),
                                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // A result of 0 leaves the cursor to the inherited handling; 1 means that the tree has set it,
    // and then the current cursor must be the split one.
    if (k.cursor == crDefault) {
      EXPECT_EQ(handled, 0) << k.name;
    } else {
      EXPECT_EQ(handled, 1) << k.name;
      EXPECT_EQ(GetCursor(), Screen->Cursors(k.cursor)) << k.name;
    }
  }
}

TEST_F(WindowTest, FocusLossDropsAPendingPressAndTheImeStartOpensTheEditor) {
  tree->SetFocus();
  nodes[2]->SetFocused(true);
  Pump();
  TktTreeListHitInfo hit;
  // The hit is filled in by hand to match the press on the third row, so no real mouse input is
  // needed to reach tsNodeDown.
  hit.Node = nodes[2];
  hit.Column = 0;
  hit.Band = 0;
  hit.Code = htCell;
  tree->NodeMouseDown(mbLeft, {}, 20, rowsTop + 2 * rowHeight + 3, hit, true);
  ASSERT_EQ(tree->State(), tsNodeDown);
  // Both the form's method and the Windows call are used, so that the native focus really leaves
  // the tree; the pending press is dropped on that loss.
  form->SetFocus();
  ::SetFocus(form->Handle());
  Pump();
  EXPECT_EQ(tree->State(), tsNone);
  // Composed text goes to the editor: the composition start opens it.
  tree->SetFocus();
  Pump();
  // The editor must exist and have the focus as soon as the message returns, or the composed text
  // would not reach it.
  tree->Perform(WM_IME_STARTCOMPOSITION, 0, 0);
  EXPECT_EQ(tree->State(), tsEditing);
  ASSERT_NE(tree->InplaceEditor(), nullptr);
  EXPECT_EQ(GetFocus(), tree->InplaceEditor()->Handle());
}

TEST_F(WindowTest, ColourAndThreeDChangesRecalculateOrRecreate) {
  const int before = tree->recalculations;
  tree->SetColor(clInfoBk);
  EXPECT_EQ(tree->recalculations, before + 1);
  // Only the standard single border depends on the 3-D look.
  const struct {
    TBorderStyle border;
    TktLookAndFeel look;
    bool recreated;
  } cases[] = {
      {bsSingle, lfStandard, true}, {bsNone, lfStandard, false}, {bsSingle, lfFlat, false}};
  for (const auto& k : cases) {
    tree->SetBorderStyle(k.border);
    tree->SetLookAndFeel(k.look);
    // Turned on first, so that turning it off is a real change in each case. The messages are then
    // handled before the handle is stored, which keeps a recreation caused by the border or look
    // out of the comparison.
    tree->SetCtl3D(true);
    Pump();
    const HWND old = Wnd();
    tree->SetCtl3D(false);
    Pump();
    // A recreated window shows itself by a new handle. In the other cases the handle must survive,
    // since the 3-D setting does not affect their frame.
    EXPECT_EQ(Wnd() != old, k.recreated) << k.border << " " << k.look;
    if (k.recreated) {
      EXPECT_TRUE(GetWindowLongPtrA(Wnd(), GWL_STYLE) & WS_BORDER);
    }
  }
}

TEST_F(WindowTest, ParentFontCopiesIntoTheBandHeaderAndPreviewFonts) {
  // A colour of its own that the copy from the parent has to replace: after the font change the
  // preview font is clBlue, neither this red nor whatever colour the parent has.
  tree->PreviewFont()->SetColor(clRed);
  // Has to come before the form's font changes, so that they reach the tree as changes of the
  // parent's font.
  tree->SetParentFont(true);
  form->Font()->SetName("Courier New");
  form->Font()->SetSize(14);
  form->Font()->SetStyle(TFontStyles{fsBold});
  Pump();
  EXPECT_TRUE(tree->ParentFont());  // following the parent is no own font
  for (TFont* font : {tree->BandFont(), tree->HeaderFont(), tree->PreviewFont()}) {
    EXPECT_EQ(font->Name(), "Courier New");
    EXPECT_EQ(font->Size(), 14);
    EXPECT_TRUE(font->Style().Contains(fsBold));
  }
  EXPECT_EQ(tree->PreviewFont()->Color(), clBlue);
  // The layout measured the new font.
  EXPECT_EQ(tree->Metrics().textHeight, TCustomktTreeList::MeasureTextHeight(form->Font()));
}

}  // namespace messages_tests
