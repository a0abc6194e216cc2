// The editor popup window: where it opens against editors near the edges of
// the work area, its size rules, the sizing zones and the drag by posted
// mouse messages, and the close button of the system panel.
#include <gtest/gtest.h>

#include "kxDropDownEditFixture.h"

using namespace drop_down_fixture;

namespace {

TEST(EditPopupSizingCursor, EachDirectionPairHasItsCursor) {
  // Rows stand for the horizontal direction and columns for the vertical one, both shifted by one
  // to serve as indexes. The pair (-1, 1) reads row 0, column 2 and gives crSizeNESW, while (0, 0)
  // lands in the middle, where no sizing takes place.
  const TCursor expected[3][3] = {{crSizeNWSE, crSizeWE, crSizeNESW},
                                  {crSizeNS, crDefault, crSizeNS},
                                  {crSizeNESW, crSizeWE, crSizeNWSE}};
  for (int h = -1; h <= 1; ++h)
    for (int v = -1; v <= 1; ++v)
      EXPECT_EQ(expected[h + 1][v + 1], GetPopupSizingCursor(h, v)) << h << "," << v;
}

TEST(EditPopupClampRect, EachSideMovesInside) {
  // Each side is limited on its own, so the rectangle shrinks instead of shifting: left -10
  // becomes 0, right 120 becomes 100 and bottom 300 becomes 200, while top 5 is already inside and
  // stays.
  TRect r(-10, 5, 120, 300);
  ClampRectInto(r, TRect(0, 0, 100, 200));
  EXPECT_EQ(TRect(0, 5, 100, 200), r);
}

class EditPopupPlacementTest : public DropDownTest {};

// The grip corner is 0 for top left, 1 for top right, 2 for bottom left and 3 for bottom right.
// Values from 2 up thus mean a popup below the editor, and odd values mean one that extends to the
// right.
TEST_F(EditPopupPlacementTest, TheGripIsOnTheSidesAwayFromTheEditor) {
  const TRect work = WorkArea();
  struct Case {
    const char* name;
    int x, y;
    int corner;
  } cases[] = {
      {"fits below", work.Left + 40, work.Top + 40, 3},
      {"pushed left by the right edge", work.Right - 100, work.Top + 40, 2},
      {"above the editor", work.Left + 40, work.Bottom - 60, 1},
      {"above and pushed left", work.Right - 100, work.Bottom - 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestDropDownEdit* e = EditorAt(c.x, c.y);
    // Too large for the tight placements: 200 does not fit into the 100 pixels left at the right
    // edge, nor 150 into the 60 left at the bottom. That forces the push to the left and the flip
    // above the editor.
    e->contentSize = TSize(200, 150);
    ASSERT_TRUE(Open(e));
    TkxCustomEditPopupWindow* popup = e->PopupWindow();
    const TRect anchor = AnchorOnScreen(e);
    const TRect bounds = popup->BoundsRect();
    EXPECT_EQ(c.corner, popup->GetViewInfo()->SizeGripCorner);
    // The popup touches the editor with its near edge: its top meets the anchor's bottom when it
    // opens below, and its bottom meets the anchor's top when it opens above.
    EXPECT_EQ(c.corner >= 2 ? anchor.Bottom : anchor.Top,
              c.corner >= 2 ? bounds.Top : bounds.Bottom);
    // Left-aligned with the editor, or against the right edge of the work area.
    const bool rightward = c.corner == 1 || c.corner == 3;
    EXPECT_EQ(rightward ? anchor.Left : work.Right, rightward ? bounds.Left : bounds.Right);
    e->CloseUp(false);
    e->Free();
  }
}

// Right alignment lets the popup grow to the left, so the grip is at the bottom left. A centred
// popup could grow either way, and the side with more room in the work area decides.
TEST_F(EditPopupPlacementTest, TheAlignmentPicksTheEdgeAndTheGripSide) {
  const TRect work = WorkArea();
  struct Case {
    const char* name;
    TAlignment alignment;
    int x;
    int corner;
  } cases[] = {
      {"right edges together", taRightJustify, work.Left + 300, 2},
      {"centred with more room right", taCenter, work.Left + 300, 3},
      {"centred with more room left", taCenter, work.Right - 300, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestDropDownEdit* e = EditorAt(c.x, work.Top + 40);
    e->Props()->SetPopupAlignment(c.alignment);
    e->contentSize = TSize(220, 100);
    ASSERT_TRUE(Open(e));
    TkxCustomEditPopupWindow* popup = e->PopupWindow();
    const TRect anchor = AnchorOnScreen(e);
    const TRect bounds = popup->BoundsRect();
    EXPECT_EQ(c.corner, popup->GetViewInfo()->SizeGripCorner);
    // For a centred popup the midpoints coincide: an anchor from 300 to 450 and a width of 220
    // give (750 - 220) / 2 = 265. The width is subtracted before the halving; rounding the two
    // halves separately could be one pixel off.
    if (c.alignment == taRightJustify)
      EXPECT_EQ(anchor.Right, bounds.Right);
    else
      EXPECT_EQ((anchor.Left + anchor.Right - bounds.Width()) / 2, bounds.Left);
    e->CloseUp(false);
    e->Free();
  }
}

TEST_F(EditPopupPlacementTest, WithAShadowAPopupAboveIsThreePixelsLower) {
  const TRect work = WorkArea();
  // The run without a shadow is the baseline that ties the three pixels to the shadow and not to
  // the placement. Screen coordinates grow downwards, so a popup above the editor that is lower by
  // 3 overlaps it by that much.
  for (bool shadow : {false, true}) {
    SCOPED_TRACE(shadow);
    TTestDropDownEdit* e = EditorAt(work.Left + 40, work.Bottom - 60);
    e->Style()->SetShadow(shadow);
    e->contentSize = TSize(200, 150);
    ASSERT_TRUE(Open(e));
    const TRect anchor = AnchorOnScreen(e);
    EXPECT_EQ(anchor.Top + (shadow ? 3 : 0), e->PopupWindow()->BoundsRect().Bottom);
    e->CloseUp(false);
    e->Free();
  }
}

class EditPopupSizeTest : public DropDownTest {};

// Only the automatic size adds the frame to the content. A set size is the outer size of the
// window, so 180 by 70 is compared with the popup directly.
TEST_F(EditPopupSizeTest, TheSizeComesFromTheContentTheSettingsOrTheEditor) {
  struct Case {
    const char* name;
    bool autoSize;
    int width, height;
    // 0: the anchor's width.
    int expectedWidth;
    int expectedHeight;
  } cases[] = {
      {"content size plus frame", true, 0, 0, 0, 0},
      {"the set size", false, 180, 70, 180, 70},
      {"width 0 is the editor's width", false, 0, 70, 0, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestDropDownEdit* e = NewDropDown(10, 10, 170);
    e->Props()->SetPopupAutoSize(c.autoSize);
    e->Props()->SetPopupWidth(c.width);
    e->Props()->SetPopupHeight(c.height);
    ASSERT_TRUE(Open(e));
    TkxCustomEditPopupWindow* popup = e->PopupWindow();
    TRect extent;
    popup->GetViewInfo()->GetClientExtent(extent);
    // The extent holds the thickness of the frame on each side, not a position, so opposite sides
    // are added to get the total.
    const int frameX = extent.Left + extent.Right, frameY = extent.Top + extent.Bottom;
    if (c.autoSize) {
      EXPECT_EQ(140 + frameX, popup->Width());
      EXPECT_EQ(96 + frameY, popup->Height());
    } else {
      // A 0 in the table cannot be a fixed number because the anchor's width is known only once
      // the editor exists, so it is looked up here.
      EXPECT_EQ(c.expectedWidth ? c.expectedWidth : e->GetPopupAnchorRect().Width(),
                popup->Width());
      EXPECT_EQ(c.expectedHeight, popup->Height());
    }
    e->CloseUp(false);
    e->Free();
  }
}

TEST_F(EditPopupSizeTest, ASizeablePopupWithPanelHasRoomForItsButtons) {
  TTestDropDownEdit* e = NewDropDown();
  e->Style()->SetPopupBorder(true);
  TTestDropDownProperties* p = e->Props();
  p->SetPopupAutoSize(false);
  p->SetPopupSizeable(true);
  p->SetPopupSysPanelStyle(true);
  // Deliberately too narrow: the popup must widen until the frame, the close button, the grip and
  // 10 more pixels fit side by side.
  p->SetPopupWidth(10);
  p->SetPopupHeight(60);
  ASSERT_TRUE(Open(e));
  TkxCustomEditPopupWindow* popup = e->PopupWindow();
  const TkxCustomEditPopupWindowViewInfo* vi = popup->GetViewInfo();
  ASSERT_FALSE(vi->CloseButtonRect.IsEmpty());
  ASSERT_FALSE(vi->SizeGripRect.IsEmpty());
  TRect extent;
  popup->GetViewInfo()->GetClientExtent(extent);
  EXPECT_EQ(
      extent.Left + extent.Right + vi->CloseButtonRect.Width() + vi->SizeGripRect.Width() + 10,
      popup->Width());
  // Nor can the user make it narrower.
  const TRect grip = vi->SizeGripRect;
  // The pull of about 300 pixels to the left goes far beyond the limit, so the width must come out
  // at the same minimum as on opening. The grip rectangle was copied beforehand because the drag
  // can recalculate the view info.
  Drag(popup, {TPoint(grip.Left + 2, grip.Top + 2), TPoint(grip.Left - 300, grip.Top + 2)});
  EXPECT_EQ(
      extent.Left + extent.Right + vi->CloseButtonRect.Width() + vi->SizeGripRect.Width() + 10,
      popup->Width());
  e->CloseUp(false);
}

class EditPopupSizingTest : public DropDownTest {
 protected:
  // A sizeable popup with panel, 200 x 160, of an editor at (AX, AY) of the
  // screen, or at the form's top left.
  TTestDropDownEdit* OpenSizeable(int AX = -1, int AY = -1, int AWidth = 150) {
    // Only AX selects the placement, so a negative screen x cannot be asked for through this
    // helper.
    TTestDropDownEdit* e = AX < 0 ? NewDropDown(10, 10, AWidth) : EditorAt(AX, AY, AWidth);
    e->Style()->SetPopupBorder(true);
    TTestDropDownProperties* p = e->Props();
    p->SetPopupAutoSize(false);
    p->SetPopupSizeable(true);
    p->SetPopupSysPanelStyle(true);
    p->SetPopupWidth(200);
    p->SetPopupHeight(160);
    // An EXPECT is used because ASSERT needs a function returning void. After a failed opening the
    // caller still receives the editor.
    EXPECT_TRUE(Open(e));
    return e;
  }
};

// Only the edges away from the editor can be dragged. With the grip at the bottom right those are
// the right and bottom edges; with the grip at the top left they are the left and top edges. The
// others keep the default cursor.
TEST_F(EditPopupSizingTest, ZonesAndCursorsAreOnTheSidesAwayFromTheEditor) {
  const TRect work = WorkArea();
  // Per placement, the cursor at the grip, the left, right, top and bottom
  // edges and inside.
  struct Placement {
    const char* name;
    int x, y;
    int corner;
    TCursor grip, left, right, top, bottom;
  } placements[] = {
      {"below, grip bottom right", -1, -1, 3, crSizeNWSE, crDefault, crSizeWE, crDefault, crSizeNS},
      {"above and pushed left, grip top left", work.Right - 100, work.Bottom - 60, 0, crSizeNWSE,
       crSizeWE, crDefault, crSizeNS, crDefault},
  };
  for (const Placement& pl : placements) {
    SCOPED_TRACE(pl.name);
    TTestDropDownEdit* e = OpenSizeable(pl.x, pl.y);
    TkxCustomEditPopupWindow* popup = e->PopupWindow();
    const TkxCustomEditPopupWindowViewInfo* vi = popup->GetViewInfo();
    ASSERT_EQ(pl.corner, vi->SizeGripCorner);
    // The edge points below use the outermost pixel, 0 or the size minus 1, halfway along each
    // side, which keeps them clear of the grip in the corner.
    const int w = popup->Width(), h = popup->Height();
    const TRect g = vi->SizeGripRect;
    struct Case {
      const char* name;
      TPoint p;
      TCursor cursor;
    } cases[] = {
        {"grip", TPoint((g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2), pl.grip},
        {"left edge", TPoint(0, h / 2), pl.left},
        {"right edge", TPoint(w - 1, h / 2), pl.right},
        {"top edge", TPoint(w / 2, 0), pl.top},
        {"bottom edge", TPoint(w / 2, h - 1), pl.bottom},
        {"inside", TPoint(w / 2, h / 2), crDefault},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      PostMouse(popup, WM_MOUSEMOVE, c.p.X, c.p.Y);
      EXPECT_EQ(c.cursor, popup->Cursor());
    }
    e->CloseUp(false);
    e->Free();
  }
}

TEST_F(EditPopupSizingTest, ALeftGripStopsOnePixelOverTheEditor) {
  const TRect work = WorkArea();
  // A narrow editor whose popup is pushed left by the right edge.
  TTestDropDownEdit* e = OpenSizeable(work.Right - 200, work.Top + 40, 60);
  TkxCustomEditPopupWindow* popup = e->PopupWindow();
  // The limit tested here exists only for a grip on the left, so a different placement would make
  // the rest meaningless.
  ASSERT_EQ(2, popup->GetViewInfo()->SizeGripCorner);
  const TRect anchor = AnchorOnScreen(e);
  const TRect before = popup->BoundsRect();
  const TRect g = popup->GetViewInfo()->SizeGripRect;
  const TPoint from((g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2);
  Drag(popup, {from, TPoint(from.X + 1000, from.Y)});
  const TRect r = popup->BoundsRect();
  // Dragging right by 1000 moves the left edge towards the editor's far side, where it must stop
  // while one pixel still overlaps: with an anchor ending at 700 it stops at 699. The right and
  // top edges stay put.
  EXPECT_EQ(anchor.Right - 1, r.Left);
  EXPECT_EQ(before.Right, r.Right);
  EXPECT_EQ(before.Top, r.Top);
  e->CloseUp(false);
}

// The cases run one after another on the same popup, each starting from the size the last one
// left. The left and top edges are compared with their position before the first drag, so even a
// small drift in any case would show.
TEST_F(EditPopupSizingTest, DraggingTheGripKeepsTheEdgesFacingTheEditorAndTheWorkArea) {
  TTestDropDownEdit* e = OpenSizeable();
  TkxCustomEditPopupWindow* popup = e->PopupWindow();
  const TRect before = popup->BoundsRect();
  const TRect anchor = AnchorOnScreen(e);
  const TRect work = WorkArea();
  struct Case {
    const char* name;
    int dx, dy;
  } cases[] = {{"outward", 40, 48},
               {"inward", -60, -40},
               {"far past the work area", 5000, 5000},
               {"far inward", -5000, -5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read anew in each round because the grip moves with the corner; the old position would miss
    // it after a resize.
    const TRect g = popup->GetViewInfo()->SizeGripRect;
    const TPoint from((g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2);
    Drag(popup, {from, TPoint(from.X + c.dx, from.Y + c.dy)});
    const TRect r = popup->BoundsRect();
    EXPECT_EQ(before.Left, r.Left);
    EXPECT_EQ(before.Top, r.Top);
    // Together these two checks require the popup and the editor to overlap horizontally, even
    // after the pull of 5000 pixels inward.
    EXPECT_LT(r.Left, anchor.Right);
    EXPECT_GT(r.Right, anchor.Left);
    EXPECT_LE(r.Right, work.Right);
    EXPECT_LE(r.Bottom, work.Bottom);
    // The sizing state is kept for the class and not for one window, so a drag that failed to end
    // it would affect other popups too.
    EXPECT_FALSE(TkxCustomEditPopupWindow::IsSizing());
  }
  e->CloseUp(false);
}

TEST_F(EditPopupSizingTest, ResizingFitsTheListToWholeRows) {
  TTestDropDownEdit* e = OpenSizeable();
  TkxCustomEditPopupWindow* popup = e->PopupWindow();
  TRect extent;
  popup->GetViewInfo()->GetClientExtent(extent);
  const int frameY = extent.Top + extent.Bottom;
  const TRect g = popup->GetViewInfo()->SizeGripRect;
  const TPoint from((g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2);
  Drag(popup, {from, TPoint(from.X, from.Y + 37)});
  // The frame is taken off first, since only the list inside has to be a whole number of rows.
  // Pulling 160 down by 37 asks for 197, which the resize may adjust to fit.
  EXPECT_EQ(0, (popup->Height() - frameY) % kRow);
  // A refused size keeps the window as it is.
  const int height = popup->Height();
  e->Lookup()->refuseSize = true;
  Drag(popup, {from, TPoint(from.X + 20, from.Y + 50)});
  EXPECT_EQ(height, popup->Height());
  e->CloseUp(false);
}

TEST_F(EditPopupSizingTest, TheCloseButtonClosesOnlyWhenReleasedOnItAndAllowed) {
  TTestDropDownEdit* e = OpenSizeable();
  e->Props()->OnCloseQuery = TCloseQueryEvent(&popupLog, &TPopupLog::CloseQuery);
  TkxCustomEditPopupWindow* popup = e->PopupWindow();
  const TRect close = popup->GetViewInfo()->CloseButtonRect;
  ASSERT_FALSE(close.IsEmpty());
  const TPoint on((close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2);
  const TPoint off(popup->Width() / 2, popup->Height() / 2);
  // Hot under the pointer, normal again off it and when the pointer leaves.
  PostMouse(popup, WM_MOUSEMOVE, on.X, on.Y);
  // The states checked in this test are 1 for normal, 2 for hot and 3 for pressed.
  EXPECT_EQ(2, popup->GetViewInfo()->CloseButtonState);
  PostMouse(popup, WM_MOUSEMOVE, off.X, off.Y);
  EXPECT_EQ(1, popup->GetViewInfo()->CloseButtonState);
  PostMouse(popup, WM_MOUSEMOVE, on.X, on.Y);
  // Sent by hand because the pointer does not really leave. The button is hot at this point, so
  // the return to 1 comes from this message alone.
  popup->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(popup));
  EXPECT_EQ(1, popup->GetViewInfo()->CloseButtonState);
  struct Step {
    const char* name;
    TPoint release;
    bool allow;
    // A running total over all steps: releasing off the button asks nothing, the refused close
    // makes it 1 and the allowed one 2.
    int queries;
    bool openAfter;
  } steps[] = {
      {"released off the button", off, true, 0, true},
      {"refused", on, false, 1, true},
      {"allowed", on, true, 2, false},
  };
  // Every step presses on the button, and the release decides. The allowed step has to come last
  // because it closes the popup the others need, which is also why no CloseUp follows.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    popupLog.allowClose = s.allow;
    PostMouse(popup, WM_LBUTTONDOWN, on.X, on.Y, MK_LBUTTON);
    EXPECT_EQ(3, popup->GetViewInfo()->CloseButtonState);
    PostMouse(popup, WM_LBUTTONUP, s.release.X, s.release.Y);
    EXPECT_EQ(s.queries, popupLog.closeQueries);
    EXPECT_EQ(s.openAfter, e->HasPopupWindow());
  }
}

}  // namespace
