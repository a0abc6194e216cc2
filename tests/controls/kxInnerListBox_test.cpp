// The inner list box inside a container: overlay scroll bars laid over the
// native ones and scrolling through them, the size-grip corner, events passed
// to the container in its coordinates, the dialog code, the drag start that
// keeps a multi-selection, and owner drawing. Real windows under the null
// driver.
#include "kxInnerListBox.h"

#include <gtest/gtest.h>

#include <vector>

#include "../framework/FormsFixture.h"
#include "ClassRegistry.h"
#include "DibSurface.h"
#include "Pictures.h"
#include "kxLookAndFeelPainters.h"

namespace inner_list_tests {

// A container around an inner list box, recording what reaches it.
class TListContainer : public TkxContainer {
  // Handles its own events, so whatever the list passes on ends up in the vectors and the counter
  // below.
  KL_CLASS(TListContainer, TkxContainer)
 public:
  explicit TListContainer(TComponent* AOwner) : TkxContainer(AOwner) {
    // Owned by the container, which in turn is owned by the form, so freeing the form releases the
    // list as well.
    list = Create<TkxCustomInnerListBox>(this);
    list->SetContainer(this);
    list->SetTabStop(false);
    list->SetParent(this);
    SetInnerControl(list);
    OnMouseDown = TMouseEvent(this, &TListContainer::Pressed);
    OnKeyPress = TKeyPressEvent(this, &TListContainer::Typed);
    OnFocusChanged = TNotifyEvent(this, &TListContainer::FocusMoved);
  }
  void Pressed(TObject*, TMouseButton, TShiftState, int X, int Y) {
    presses.push_back(TPoint(X, Y));
  }
  void Typed(TObject*, char& Key) { typed.push_back(Key); }
  void FocusMoved(TObject*) { ++focusChanges; }

  TkxCustomInnerListBox* list;
  std::vector<TPoint> presses;
  std::vector<char> typed;
  int focusChanges = 0;
};

class InnerListBoxTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The units must be running before the first control is created and may be finalised only
    // after the form is freed, which is the order TearDown follows.
    units_.Initialize();
    // Keeps the pointer off the form, which starts at (60, 60), so that hovering cannot affect
    // what is drawn.
    SetCursorPos(0, 0);
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 420, 320);
    ShowOnTop(form);
    box = Create<TListContainer>(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 200, 120);
    box->Style()->SetHotTrack(false);
    box->HandleNeeded();
    list = box->list;
  }
  void TearDown() override {
    // A test that stops at a failed assertion can leave a drag or the mouse capture active; both
    // are ended before the windows go away.
    CancelDrag();
    ReleaseCapture();
    form->Free();
    units_.Finalize();
    FormsTest::TearDown();
  }
  // The native bar's rectangle in the container's client coordinates; empty when hidden.
  TRect NativeBar(LONG AObject) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof(info);
    GetScrollBarInfo(list->Handle(), AObject, &info);
    // The first state entry describes the bar as a whole; the others belong to its arrows, shafts
    // and thumb.
    if (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) return TRect();
    // Windows reports the bar in screen coordinates. Only the top left corner is converted; the
    // size is added back afterwards.
    const TPoint tl = box->ScreenToClient(TPoint(info.rcScrollBar.left, info.rcScrollBar.top));
    return TRect(tl.X, tl.Y, tl.X + info.rcScrollBar.right - info.rcScrollBar.left,
                 tl.Y + info.rcScrollBar.bottom - info.rcScrollBar.top);
  }
  void AddItems(int N) {
    // Numbering goes on from the current count: 3 items followed by 30 more give Item 0 to Item
    // 32.
    for (int i = 0; i < N; ++i) list->Items()->Add("Item " + IntToStr(list->Items()->Count()));
  }
  TPoint ItemCentre(int Index) {
    const TRect r = list->ItemRect(Index);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  TForm* form = nullptr;
  TListContainer* box = nullptr;
  TkxCustomInnerListBox* list = nullptr;

 private:
  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, kxUxThemeUnit, kxThemeManagerUnit,
                        kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit,
                        kxContainerUnit}};
};

TEST_F(InnerListBoxTest, OverlayBarsLieOverTheNativeOnes) {
  AddItems(3);
  EXPECT_TRUE(NativeBar(OBJID_VSCROLL).IsEmpty());
  EXPECT_FALSE(list->VScrollBar()->Visible());
  EXPECT_FALSE(list->HScrollBar()->Visible());

  AddItems(30);
  const TRect native = NativeBar(OBJID_VSCROLL);
  ASSERT_FALSE(native.IsEmpty());
  TkxScrollBar* bar = list->VScrollBar();
  EXPECT_TRUE(bar->Visible());
  // The overlay bar is a child of the container, not of the list, which is why NativeBar converts
  // to container coordinates before the two are compared.
  EXPECT_EQ(box, bar->Parent());
  EXPECT_EQ(native, bar->BoundsRect());
  EXPECT_FALSE(list->HScrollBar()->Visible());
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  // The native bar stays the source of the range; the overlay has to mirror its minimum, maximum
  // and page.
  GetScrollInfo(list->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nMin, bar->Min());
  EXPECT_EQ(si.nMax, bar->Max());
  EXPECT_EQ(static_cast<int>(si.nPage), bar->PageSize());
  EXPECT_EQ(0, bar->Position());

  list->SetTopIndex(5);
  EXPECT_EQ(5, bar->Position());

  // The horizontal bar joins; the corner between them is the size grip.
  list->SetHorizontalExtent(1000);
  EXPECT_EQ(1000, list->HorizontalExtent());
  TkxScrollBar* hbar = list->HScrollBar();
  ASSERT_TRUE(hbar->Visible());
  EXPECT_EQ(NativeBar(OBJID_HSCROLL), hbar->BoundsRect());
  // The bars are placed in the container, but the grip is relative to the list, so the list's
  // position is taken off. It is as wide as the vertical bar and as high as the horizontal one.
  EXPECT_EQ(
      TRect(bar->Left() - list->Left(), hbar->Top() - list->Top(),
            bar->Left() - list->Left() + bar->Width(), hbar->Top() - list->Top() + hbar->Height()),
      list->GetSizeGripRect());

  // Back to few items: the bars go.
  list->Items()->Clear();
  list->SetHorizontalExtent(0);
  AddItems(1);
  EXPECT_FALSE(list->VScrollBar()->Visible());
  EXPECT_FALSE(list->HScrollBar()->Visible());
  EXPECT_TRUE(list->GetSizeGripRect().IsEmpty());
}

TEST_F(InnerListBoxTest, TheSizeGripCornerIsButtonFace) {
  AddItems(40);
  list->SetHorizontalExtent(1000);
  const TRect grip = list->GetSizeGripRect();
  ASSERT_FALSE(grip.IsEmpty());
  // A wParam of 1 asks for the whole frame to be repainted.
  SendMessageA(list->Handle(), WM_NCPAINT, 1, 0);
  // The corner is outside the client area, so it can be read only through a window DC, whose
  // origin is the list's top left corner like that of the grip rectangle.
  HDC dc = GetWindowDC(list->Handle());
  const COLORREF corner = GetPixel(dc, grip.Left + 2, grip.Top + 2);
  ReleaseDC(list->Handle(), dc);
  EXPECT_EQ(RGBOf(clBtnFace), corner);
}

TEST_F(InnerListBoxTest, ScrollingThroughTheOverlayBarMovesTheList) {
  AddItems(40);
  TkxScrollBar* bar = list->VScrollBar();
  ASSERT_TRUE(bar->Visible());
  struct Case {
    TScrollCode code;
    int top;  // -1: the last page
  };
  // The steps build on each other: down to 1, down to 2, up to 1, then to the end and back to 0.
  const Case cases[] = {
      {scLineDown, 1}, {scLineDown, 2}, {scLineUp, 1}, {scBottom, -1}, {scTop, 0}};
  for (const Case& c : cases) {
    bar->Scroll(c.code);
    const int native = GetScrollPos(list->Handle(), SB_VERT);
    if (c.top >= 0)
      EXPECT_EQ(c.top, list->TopIndex()) << c.code;
    else
      EXPECT_GT(list->TopIndex(), 20) << c.code;
    EXPECT_EQ(native, list->TopIndex()) << c.code;
    EXPECT_EQ(native, bar->Position()) << c.code;
  }
}

TEST_F(InnerListBoxTest, MousePressesReachTheContainerInItsCoordinates) {
  AddItems(5);
  // With the list at 0 the two coordinate systems could not be told apart.
  ASSERT_GT(list->Left(), 0);
  SendMessageA(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  SendMessageA(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
  ASSERT_EQ(1u, box->presses.size());
  // A list at (2, 2) would turn the press at (5, 6) into (7, 8).
  EXPECT_EQ(TPoint(5 + list->Left(), 6 + list->Top()), box->presses[0]);
  // The container did not take the focus from the list.
  EXPECT_EQ(list->Handle(), GetFocus());
}

TEST_F(InnerListBoxTest, KeyPressesPassTheContainerFirst) {
  AddItems(5);
  list->SetFocus();
  struct Case {
    char sent, seenByContainer;
  };
  // The container's handler is still called once for a tab, but the key has already been set to 0.
  // Letters and Enter arrive unchanged.
  for (const Case& c : {Case{'\t', 0}, Case{'a', 'a'}, Case{'\r', '\r'}}) {
    box->typed.clear();
    SendMessageA(list->Handle(), WM_CHAR, static_cast<unsigned char>(c.sent), 1);
    ASSERT_EQ(1u, box->typed.size()) << int(c.sent);
    EXPECT_EQ(c.seenByContainer, box->typed[0]) << int(c.sent);
  }
}

TEST_F(InnerListBoxTest, DialogCodeWantsCharactersAndTabWithoutCtrl) {
  LRESULT code = SendMessageA(list->Handle(), WM_GETDLGCODE, 0, 0);
  EXPECT_TRUE(code & DLGC_WANTCHARS);
  EXPECT_TRUE(code & DLGC_WANTTAB);
  EXPECT_TRUE(code & DLGC_WANTARROWS);  // the list's own answer stays
  SetKeyDown(VK_CONTROL, true);
  code = SendMessageA(list->Handle(), WM_GETDLGCODE, 0, 0);
  EXPECT_TRUE(code & DLGC_WANTCHARS);
  // Ctrl takes away only the tab, which is then left to the dialog; characters are still wanted.
  EXPECT_FALSE(code & DLGC_WANTTAB);
}

TEST_F(InnerListBoxTest, FocusChangesAreReportedToTheContainer) {
  auto* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(10, 200, 80, 22);
  // The focus starts on another control, so that moving it to the list is a real change.
  other->SetFocus();
  box->focusChanges = 0;
  list->SetFocus();
  // Only a minimum is required, since one focus move may be reported more than once.
  EXPECT_GE(box->focusChanges, 1);
  const int before = box->focusChanges;
  other->SetFocus();
  EXPECT_GT(box->focusChanges, before);
}

TEST_F(InnerListBoxTest, DraggingASelectedBlockKeepsTheSelection) {
  list->SetMultiSelect(true);
  AddItems(10);
  box->SetDragMode(dmAutomatic);
  struct Case {
    int pressed;
    int selectedAfter;  // -1: the block 2..4 stays
  };
  // Item 3 lies inside the selected block and item 7 outside it. A plain press in a
  // multi-selection list normally selects just the pressed item, which would break up the block
  // before it could be dragged; outside the block that normal behaviour must remain.
  for (const Case& c : {Case{3, -1}, Case{7, 7}}) {
    list->SetSelected(7, false);
    for (int i = 2; i <= 4; ++i) list->SetSelected(i, true);
    const TPoint p = ItemCentre(c.pressed);
    SendMessageA(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
    if (c.selectedAfter < 0) {
      EXPECT_EQ(3, list->SelCount());
      for (int i = 2; i <= 4; ++i) EXPECT_TRUE(list->Selected(i)) << i;
    } else {
      EXPECT_EQ(1, list->SelCount());
      EXPECT_TRUE(list->Selected(c.selectedAfter));
    }
    // The list's own automatic dragging was off only for the press.
    EXPECT_EQ(dmAutomatic, list->DragMode());
    // Ends a drag begun by the press, so that the button release and the next case do not act on
    // it.
    CancelDrag();
    SendMessageA(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
    ReleaseCapture();
  }
}

TEST_F(InnerListBoxTest, OwnerDrawnItems) {
  list->SetStyle(lbOwnerDrawFixed);
  list->SetColor(clYellow);
  AddItems(3);
  struct Case {
    int item;
    UINT itemState;
    COLORREF corner;
  };
  const COLORREF paper = RGB(1, 2, 3);
  // An item of -1 stands for no item, as when an empty list has the focus: even in the selected
  // state it gets the list's own colour, not the highlight.
  const Case cases[] = {{0, ODS_SELECTED, RGBOf(clHighlight)},
                        {1, 0, RGBOf(clYellow)},
                        {-1, ODS_SELECTED, RGBOf(clYellow)}};
  for (const Case& c : cases) {
    DibSurface s(100, 20, paper);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.itemID = static_cast<UINT>(c.item);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = c.itemState;
    dis.hwndItem = list->Handle();
    dis.hDC = s.DC();
    dis.rcItem = RECT{0, 0, 100, 16};
    // CN_DRAWITEM is sent straight to the list, the way a parent hands back WM_DRAWITEM, so
    // drawing goes to the bitmap without a screen repaint.
    SendMessageA(list->Handle(), CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(c.corner, s.At(1, 1)) << c.item;
    // Row 18 is below the item, which ends at 16, and must keep the paper colour.
    EXPECT_EQ(paper, s.At(50, 18)) << c.item;
  }
  // The focus rectangle is drawn without a drawing handler of the list's own.
  DibSurface s(100, 20, RGB(255, 255, 255));
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.itemID = 1;
  dis.itemState = ODS_FOCUS;
  dis.hwndItem = list->Handle();
  dis.hDC = s.DC();
  dis.rcItem = RECT{0, 0, 100, 16};
  SendMessageA(list->Handle(), CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  int dotted = 0;
  // Background pixels on the top row are yellow, so the others are the dots of the focus
  // rectangle.
  for (int x = 0; x < 100; ++x) dotted += s.At(x, 0) != RGBOf(clYellow);
  EXPECT_GT(dotted, 10);
}

}  // namespace inner_list_tests
