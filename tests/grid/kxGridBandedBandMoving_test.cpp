// Moving band headers over a banded view of three bands, the first fixed to
// the left, each with two rows of columns, in a shown form, driven by mouse
// messages sent to the view's site and to the customization form's bands
// list: where a drop goes (and where it changes nothing), hiding a band by
// dragging it off the view, the drop arrows, and the form's "Bands" page
// listing the hidden bands, from which they are dragged back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BandedViewFixture.h"
#include "kxGridBandedTableCustomizationForm.h"
#include "kxGridBandedTableDragObjects.h"

namespace grid_banded_band_moving_tests {

using namespace banded_view_fixture;

// Counts the view's band position events.
class TBandEvents : public TObject {
  KL_CLASS(TBandEvents, TObject)
 public:
  void PosChanged(TkxGridBandedTableView*, TkxGridBand* ABand) { moved.push_back(ABand); }
  std::vector<TkxGridBand*> moved;
};

class GridBandMovingTest : public BandedViewTest {
 protected:
  void SetUp() override {
    BandedViewTest::SetUp();
    for (int i = 0; i < 3; ++i) bands[i] = view->Bands()->Items(i);
    view->OnBandPosChanged = TkxGridBandEvent(&events, &TBandEvents::PosChanged);
    // The form stands right of the grid, clear of the band headers.
    const TPoint corner = form->ClientToScreen(TPoint(form->ClientWidth(), 0));
    controller->SetCustomizationFormBounds(
        TRect(corner.X + 20, corner.Y, corner.X + 200, corner.Y + 300));
    Show();
  }
  void TearDown() override {
    if (Site()->DragAndDropState() != ddsNone) Site()->FinishDragAndDrop(false);
    controller->SetCustomization(false);
    BandedViewTest::TearDown();
  }

  TkxGridBand* Band(char ACaption) {
    for (int i = 0; i < view->Bands()->Count(); ++i)
      if (view->Bands()->Items(i)->Caption() == std::string(1, ACaption))
        return view->Bands()->Items(i);
    ADD_FAILURE() << "no band " << ACaption;
    return nullptr;
  }
  TRect BandHeader(TkxGridBand* ABand) {
    TkxGridBandViewInfo* band = Info()->BandedHeader()->BandsViewInfo()->FindItem(ABand);
    return band ? band->HeaderViewInfo()->Bounds : TRect();
  }
  // A point of the band header strip in insertion zone AIndex (before the
  // visible band AIndex, or after the last one).
  TPoint InsertionPoint(int AIndex) {
    TkxGridBands* all = view->Bands();
    if (AIndex < all->VisibleCount()) {
      const TRect r = BandHeader(all->VisibleItems(AIndex));
      return TPoint(r.Left + 3, Center(r).Y);
    }
    const TRect r = BandHeader(all->VisibleItems(all->VisibleCount() - 1));
    return TPoint(r.Right - 3, Center(r).Y);
  }
  // Inside the data rows: no band insertion place.
  TPoint OffTheHeaders() { return TPoint(kGridWidth / 2, kGridHeight - 30); }
  // Presses on ABand's header, moves past the drag threshold, then to ATo.
  using BandedViewTest::StartDrag;
  void StartDrag(TkxGridBand* ABand, const TPoint& ATo) {
    StartDrag(Center(BandHeader(ABand)), ATo);
  }
  void Drag(TkxGridBand* ABand, const TPoint& ATo) {
    StartDrag(ABand, ATo);
    SiteMouse(WM_LBUTTONUP, ATo);
    Layout();
  }
  TkxGridBandHeaderMovingObject* Mover() {
    return dynamic_cast<TkxGridBandHeaderMovingObject*>(controller->GetDragAndDropObject());
  }
  // The captions in collection order, and in visible order.
  std::string Order() {
    std::string order;
    for (int i = 0; i < view->Bands()->Count(); ++i) order += view->Bands()->Items(i)->Caption();
    return order;
  }
  std::string VisibleOrder() {
    std::string order;
    for (int i = 0; i < view->Bands()->VisibleCount(); ++i)
      order += view->Bands()->VisibleItems(i)->Caption();
    return order;
  }
  TkxGridBandedTableCustomizationForm* OpenForm() {
    controller->SetCustomization(true);
    auto* f = dynamic_cast<TkxGridBandedTableCustomizationForm*>(controller->CustomizationForm());
    Pump();
    return f;
  }
  std::vector<std::string> Listed(TkxGridBandedTableCustomizationForm* AForm) {
    std::vector<std::string> listed;
    TStrings* items = AForm->BandsListBox()->Items();
    for (int i = 0; i < items->Count(); ++i) listed.push_back(items->Get(i));
    return listed;
  }
  // The form's centre in the site's coordinates.
  TPoint OnForm(TForm* AForm) { return Site()->ScreenToClient(Center(AForm->BoundsRect())); }

  TkxGridBand* bands[3] = {};
  TBandEvents events;
};

TEST_F(GridBandMovingTest, ABandHeaderDropsOnlyAmongTheBandsOfItsFixedKind) {
  struct Case {
    const char* name;
    bool cFixed;  // C fixed to the left too: the collection is not the visible order
    char band;
    int index;  // the visible insertion place
    bool canDrop;
    const char* order;
    const char* visible;
  };
  for (const Case& c : {
           Case{"own place", false, 'B', 1, false, "ABC", "ABC"},
           Case{"just right of itself", false, 'B', 2, false, "ABC", "ABC"},
           Case{"after the last band", false, 'B', 3, true, "ACB", "ACB"},
           Case{"before its left neighbour", false, 'C', 1, true, "ACB", "ACB"},
           Case{"last band after itself", false, 'C', 3, false, "ABC", "ABC"},
           Case{"left-fixed among the others", false, 'A', 2, false, "ABC", "ABC"},
           Case{"left-fixed at the end", false, 'A', 3, false, "ABC", "ABC"},
           Case{"non-fixed among the left-fixed", false, 'B', 0, false, "ABC", "ABC"},
           // Fixed kinds A C | B: C before A takes A's collection place; A
           // after C goes right after C in the collection, not before B.
           Case{"first of its kind", true, 'C', 0, true, "CAB", "CAB"},
           Case{"last of its kind", true, 'A', 2, true, "BCA", "CAB"},
           Case{"fixed band past its kind", true, 'C', 3, false, "ABC", "ACB"},
       }) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) bands[i]->SetIndex(i);
    bands[2]->SetFixedKind(c.cFixed ? fkLeft : fkNone);
    Layout();
    events.moved.clear();
    const TPoint to = InsertionPoint(c.index);
    StartDrag(Band(c.band), to);
    TkxGridBandHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->Band(), Band(c.band));
    EXPECT_EQ(controller->MovingBand(), Band(c.band));
    EXPECT_EQ(mover->DestinationIndex(), c.index);
    EXPECT_EQ(mover->CanDrop(), c.canDrop);
    EXPECT_EQ(mover->ArrowsShown(), c.canDrop);
    // Any place in the band header strip accepts the drop.
    EXPECT_EQ(Screen->Cursor(), crArrow);
    SiteMouse(WM_LBUTTONUP, to);
    EXPECT_EQ(controller->MovingBand(), nullptr);
    EXPECT_EQ(controller->PressedBand(), nullptr);
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(VisibleOrder(), c.visible);
    ASSERT_EQ(events.moved.size(), c.canDrop ? 1u : 0u);
    if (c.canDrop) {
      EXPECT_EQ(events.moved[0], Band(c.band));
    }
  }
}

TEST_F(GridBandMovingTest, TheArrowsStandAtTheInsertionPlaceBetweenTheFixedBands) {
  view->GetOptionsView()->SetColumnAutoWidth(false);
  Layout();
  struct Case {
    char band;
    int index;
    char anchor;
    bool rightEdge;
  };
  for (const Case& c : {Case{'C', 1, 'B', false}, Case{'B', 3, 'C', true}}) {
    SCOPED_TRACE(std::string(1, c.band) + " to " + std::to_string(c.index));
    StartDrag(Band(c.band), InsertionPoint(c.index));
    TkxGridBandHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    ASSERT_TRUE(mover->ArrowsShown());
    TRect anchor = BandHeader(Band(c.anchor));
    if (c.rightEdge) anchor.Left = anchor.Right;
    EXPECT_EQ(mover->GetArrowAnchorBounds(apTop), anchor);
    // A non-fixed band's arrows keep right of the fixed band.
    const TRect client = mover->GetArrowsClientBounds();
    EXPECT_EQ(client.Left, BandInfo(0)->Bounds.Right);
    const TRect top = mover->GetArrowBounds(apTop);
    const int x = std::min<int>(anchor.Left, client.Right - 1);
    EXPECT_EQ(top, TRect(x - 5, anchor.Top - 9, x + 6, anchor.Top));
    EXPECT_EQ(mover->GetArrowBounds(apBottom),
              TRect(x - 5, anchor.Bottom, x + 6, anchor.Bottom + 9));
    Site()->FinishDragAndDrop(false);
  }
  // The fixed band's arrows may stand anywhere in the view: the first place.
  view->Bands()->Items(2)->SetFixedKind(fkLeft);
  Layout();
  StartDrag(bands[2], InsertionPoint(0));
  ASSERT_NE(Mover(), nullptr);
  EXPECT_EQ(Mover()->GetArrowsClientBounds(), Info()->GetClientBounds());
  EXPECT_EQ(Mover()->GetArrowAnchorBounds(apTop), BandHeader(bands[0]));
}

TEST_F(GridBandMovingTest, ADragOffTheViewHidesTheBandOnlyWhereHidingIsAllowed) {
  struct Case {
    const char* name;
    bool hiding;    // OptionsCustomize.BandHiding
    bool form;      // the customization form shown
    bool onlyBand;  // B is the only visible band
    bool hidden;
  };
  for (const Case& c : {
           Case{"hiding on", true, false, false, true},
           Case{"hiding off", false, false, false, false},
           Case{"hiding off, form shown", false, true, false, true},
           Case{"the only visible band", true, true, true, false},
       }) {
    SCOPED_TRACE(c.name);
    for (TkxGridBand* band : bands) band->SetVisible(true);
    if (c.onlyBand) {
      bands[0]->SetVisible(false);
      bands[2]->SetVisible(false);
    }
    view->GetOptionsCustomize()->SetBandHiding(c.hiding);
    controller->SetCustomization(c.form);
    Layout();
    events.moved.clear();
    StartDrag(bands[1], OffTheHeaders());
    TkxGridBandHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->DestinationIndex(), -1);
    EXPECT_FALSE(mover->CanDrop());
    EXPECT_FALSE(mover->ArrowsShown());
    EXPECT_EQ(mover->IsRemoving(), c.hidden);
    EXPECT_EQ(Screen->Cursor(), c.hidden ? GridRemoveCursor() : GridNoDropCursor());
    SiteMouse(WM_LBUTTONUP, OffTheHeaders());
    EXPECT_EQ(bands[1]->Visible(), !c.hidden);
    EXPECT_EQ(events.moved.size(), c.hidden ? 1u : 0u);
  }
}

TEST_F(GridBandMovingTest, EscAndBandsThatMayNotMoveLeaveTheOrderAsItWas) {
  StartDrag(bands[1], InsertionPoint(3));
  ASSERT_NE(Mover(), nullptr);
  PressEsc();
  EXPECT_EQ(Site()->DragAndDropState(), ddsNone);
  EXPECT_EQ(controller->MovingBand(), nullptr);
  SiteMouse(WM_LBUTTONUP, InsertionPoint(3));
  EXPECT_EQ(Order(), "ABC");

  // No moving object for a band that may not move.
  const TPoint header = Center(BandHeader(bands[1]));
  for (int off = 0; off < 2; ++off) {
    SCOPED_TRACE(off);
    view->GetOptionsCustomize()->SetBandMoving(off != 0);
    bands[1]->Options()->SetMoving(off == 0);
    EXPECT_EQ(controller->GetHitTest(header)->HitTestCode(), TkxGridBandHeaderHitTest::Code);
    EXPECT_EQ(controller->GetHitTest(header)->DragAndDropObjectClass(), nullptr);
    Drag(bands[1], InsertionPoint(3));
    EXPECT_EQ(Order(), "ABC");
  }
  EXPECT_TRUE(events.moved.empty());
}

// ---------------------------------------------------------------------------
// The customization form

TEST_F(GridBandMovingTest, TheBandsPageComesFirstAndListsTheHiddenBandsByCaption) {
  TkxGridBand* zeta = view->Bands()->Add();
  zeta->SetCaption("Zeta");
  zeta->SetVisible(false);
  TkxGridBand* secret = view->Bands()->Add();
  secret->SetCaption("Secret");
  secret->SetVisible(false);
  secret->SetHidden(true);
  bands[2]->SetVisible(false);
  Layout();
  TkxGridBandedTableCustomizationForm* f = OpenForm();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->BandsPage(), nullptr);
  EXPECT_EQ(f->BandsPage()->Caption(), "Bands");
  EXPECT_EQ(f->BandsPage()->PageIndex(), 0);
  EXPECT_EQ(f->ColumnsPage()->PageIndex(), 1);
  EXPECT_TRUE(f->BandsPage()->TabVisible());
  EXPECT_EQ(f->PageControl()->ActivePage(), f->BandsPage());
  EXPECT_EQ(f->BandsListBox()->Parent(), f->BandsPage());
  EXPECT_EQ(f->BandsListBox()->ItemHeight(), f->BandsListBox()->CalculateItemHeight());
  EXPECT_EQ(Listed(f), (std::vector<std::string>{"C", "Zeta"}));

  // The list follows the bands.
  secret->SetHidden(false);
  EXPECT_EQ(Listed(f), (std::vector<std::string>{"C", "Secret", "Zeta"}));
  bands[2]->SetVisible(true);
  zeta->SetCaption("Eta");
  bands[0]->SetVisible(false);
  EXPECT_EQ(Listed(f), (std::vector<std::string>{"A", "Eta", "Secret"}));
  // A band that is gone is no longer listed.
  secret->Free();
  EXPECT_EQ(Listed(f), (std::vector<std::string>{"A", "Eta"}));

  // A column drag brings the columns page forward, a band drag the bands page.
  Layout();
  const TPoint column = Center(Info()->Header()->FindItem(view->GetColumn(3))->Bounds);
  SiteMouse(WM_LBUTTONDOWN, column, MK_LBUTTON);
  SiteMouse(WM_MOUSEMOVE, TPoint(column.X + 12, column.Y + 3), MK_LBUTTON);
  EXPECT_EQ(f->PageControl()->ActivePage(), f->ColumnsPage());
  Site()->FinishDragAndDrop(false);
  SiteMouse(WM_LBUTTONUP, column);
  StartDrag(bands[1], InsertionPoint(0));
  EXPECT_EQ(f->PageControl()->ActivePage(), f->BandsPage());
  Site()->FinishDragAndDrop(false);
  SiteMouse(WM_LBUTTONUP, InsertionPoint(0));
}

TEST_F(GridBandMovingTest, WithoutBandMovingTheBandsTabIsHidden) {
  view->GetOptionsCustomize()->SetBandMoving(false);
  TkxGridBandedTableCustomizationForm* f = OpenForm();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->BandsPage()->TabVisible());
  EXPECT_EQ(f->PageControl()->ActivePage(), f->ColumnsPage());
}

TEST_F(GridBandMovingTest, ABandHiddenByDraggingIsListedAndDraggedBack) {
  TkxGridBandedTableCustomizationForm* f = OpenForm();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Listed(f).empty());

  // Onto the form: hidden and listed, with band hiding off.
  Drag(bands[1], OnForm(f));
  EXPECT_FALSE(bands[1]->Visible());
  EXPECT_EQ(Listed(f), std::vector<std::string>{"B"});
  ASSERT_EQ(events.moved.size(), 1u);
  // Off the view as well: the form is shown.
  Drag(bands[2], OffTheHeaders());
  EXPECT_FALSE(bands[2]->Visible());
  EXPECT_EQ(Listed(f), (std::vector<std::string>{"B", "C"}));
  // The last visible band stays.
  Drag(bands[0], OnForm(f));
  EXPECT_TRUE(bands[0]->Visible());
  EXPECT_EQ(events.moved.size(), 2u);

  // From the list back into the view, before A: refused, A is fixed; after
  // it, the end of the collection.
  TkxCustomGridTableItemsListBox* list = f->BandsListBox();
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const TRect item = list->ItemRect(0);
    SendMouse(list->Handle(), WM_LBUTTONDOWN, Center(item), MK_LBUTTON);
    EXPECT_EQ(list->DraggingItemIndex(), 0);
    SendMouse(list->Handle(), WM_MOUSEMOVE, TPoint(Center(item).X, item.Bottom + 20), MK_LBUTTON);
    ASSERT_EQ(Site()->DragAndDropState(), ddsInProcess);
    TkxGridBandHeaderMovingObject* mover = Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_TRUE(mover->IsSourceCustomizationForm());
    EXPECT_EQ(mover->Band(), bands[1]);
    EXPECT_FALSE(mover->IsRemoving());
    ASSERT_NE(mover->DragImage(), nullptr);
    EXPECT_EQ(mover->DragImage()->Width(), item.Width());
    EXPECT_EQ(mover->DragImage()->Height(), item.Height());
    const TPoint to = InsertionPoint(attempt == 0 ? 0 : 1);
    SiteMouse(WM_MOUSEMOVE, to, MK_LBUTTON);
    EXPECT_EQ(mover->CanDrop(), attempt == 1);
    SiteMouse(WM_LBUTTONUP, to);
    Layout();
  }
  EXPECT_TRUE(bands[1]->Visible());
  EXPECT_EQ(VisibleOrder(), "AB");
  EXPECT_EQ(Order(), "ACB");
  EXPECT_EQ(Listed(f), std::vector<std::string>{"C"});
  ASSERT_EQ(events.moved.size(), 3u);
  EXPECT_EQ(events.moved[2], bands[1]);

  // Dropped back onto the form (or off the view) it stays hidden.
  const TRect item = list->ItemRect(0);
  SendMouse(list->Handle(), WM_LBUTTONDOWN, Center(item), MK_LBUTTON);
  SendMouse(list->Handle(), WM_MOUSEMOVE, TPoint(Center(item).X, item.Bottom + 20), MK_LBUTTON);
  ASSERT_NE(Mover(), nullptr);
  SiteMouse(WM_MOUSEMOVE, OffTheHeaders(), MK_LBUTTON);
  EXPECT_EQ(Screen->Cursor(), GridNoDropCursor());
  SiteMouse(WM_LBUTTONUP, OffTheHeaders());
  EXPECT_FALSE(bands[2]->Visible());
  EXPECT_EQ(events.moved.size(), 3u);
}

}  // namespace grid_banded_band_moving_tests
