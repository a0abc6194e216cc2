// The card view: option clamps, the rows of a card, the placement of cards in
// card columns and card rows, the separators and the card sizing drag, the
// keys between cards and rows, painting, registration and the dataset-bound
// card view over a copy of the store's database.
#include "kxGridCardView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "TableViewFixture.h"
#include "kxClasses.h"
#include "kxDBDataController.h"
#include "kxGridCardViewInfo.h"
#include "kxGridDBCardView.h"
#include "kxGridDBFixture.h"
#include "kxGridSite.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace {

// Twelve records are more than the nine cards the column layouts show, so records are left to
// scroll to, and End has a distinct target, record 11.
constexpr int kCards = 12;
// Card width 200, separator 2: card columns start 7, 223, 439, ...
constexpr int kColumnPitch = 200 + 2 + 14;

// Base of the card view tests: three text rows, Name, Login and Url, over in-memory records whose
// values carry their record number, as "name1" does. Tests call Layout before reading any
// geometry, because the rectangles, the card height and origin belong to the last layout made.
class CardViewTest : public GridTest {
 protected:
  // The card unit is initialized before the view is created. Showing the form comes last, when
  // rows and records are in place, so the first layout already has its data.
  void SetUp() override {
    GridTest::SetUp();
    cardUnits_.Initialize();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 500, 400);
    view = static_cast<TkxGridCardView*>(TkxGridCardView::StaticClass().CreateForControl(grid));
    view->SetName("Cards");
    AddLevel(grid->RootLevel(), "Level1", view);
    for (const char* caption : {"Name", "Login", "Url"}) {
      TkxCustomGridTableItem* row = view->CreateRow();
      row->SetCaption(caption);
      row->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      row->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    }
    dc = static_cast<TkxGridDataController*>(view->DataController());
    dc->SetRecordCount(kCards);
    for (int r = 0; r < kCards; ++r) {
      dc->SetValue(r, 0, AnsiString("name") + std::to_string(r));
      dc->SetValue(r, 1, AnsiString("login") + std::to_string(r));
      dc->SetValue(r, 2, AnsiString("www.site") + std::to_string(r) + ".example");
    }
    controller = view->GetController();
    info = view->GetViewInfo();
    form->Show();
    Application->ProcessMessages();
  }
  // The form is freed before the card unit is finalized and the base fixture torn down. Its
  // pointer is cleared so that nothing later reaches the freed form through it.
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    cardUnits_.Finalize();
    GridTest::TearDown();
  }

  // Sizes the grid so that the view's client area is AWidth x AHeight (its
  // scroll bar and borders aside), and lets it lay itself out.
  void Layout(int AWidth, int AHeight) {
    // The first pass gives the grid the wanted size itself. The second measures how much of that
    // the borders and scroll bar took and adds it: if 500 leaves a client 480 wide, dw is 20 and
    // the grid becomes 520. There is one correction, so those parts must take the same space in
    // both passes.
    for (int pass = 0; pass < 2; ++pass) {
      const TRect client = info->GetClientBounds();
      const int dw = pass == 0 ? 0 : grid->Width() - client.Width();
      const int dh = pass == 0 ? 0 : grid->Height() - client.Height();
      grid->SetBounds(0, 0, AWidth + dw, AHeight + dh);
      Application->ProcessMessages();
      info->Recalculate();
    }
    // Read after the final pass, because At and the hit-test points add it to their
    // client-relative coordinates.
    origin = info->GetClientBounds().TopLeft();
  }
  // A rectangle relative to the view's client area.
  TRect At(int ALeft, int ATop, int ARight, int ABottom) const {
    return TRect(origin.X + ALeft, origin.Y + ATop, origin.X + ARight, origin.Y + ABottom);
  }
  // Asked for at each use instead of being kept in a field, so a test that switches the layout
  // direction reads the cards of the present layout.
  TkxGridCardsViewInfo* Cards() { return info->CardsViewInfo(); }
  // The uniform card height of the present layout.
  int H() { return Cards()->CardHeight; }
  // AShown counts the laid-out cards, not the records. The tests can pass a record number because
  // they call this with record 0 at the top.
  TkxGridCardViewInfo* Card(int AShown) { return Cards()->Cards(AShown); }
  // Clearing the focused row matters for the arrow keys: with cell selection on and a row focused,
  // Down steps to the next row of the same card instead of to the next card.
  void Focus(int ARecord) {
    dc->ChangeFocusedRowIndex(ARecord);
    controller->SetFocusedItem(nullptr);
  }
  int Focused() { return dc->GetFocusedRowIndex(); }
  // Gives the place among the visible rows, or -1 when the card is focused without one of its
  // rows.
  int FocusedRowIndex() {
    return controller->FocusedItem() ? controller->FocusedItem()->VisibleIndex() : -1;
  }
  // KeyDown changes the key it is given, and this returns what is left: 0 when the controller has
  // taken the key, the key itself when it has not.
  WORD Key(WORD AKey, TShiftState AShift = {}) {
    controller->KeyDown(AKey, AShift);
    return AKey;
  }
  // P is in the coordinates of the site's window, the same ones the view info's rectangles use, so
  // a point of a separator can be passed unchanged.
  void SiteMouse(UINT AMessage, const TPoint& P, WPARAM AKeys = 0) {
    SendMouse(info->Site()->Handle(), AMessage, P, AKeys);
  }
  struct KeyCase {
    int focused;  // -1: no record focused
    WORD key;
    int expected;
    int top;  // -1: not checked
  };
  // Each case from the top record 0 in a view AHeight high.
  void CheckCardKeys(int AHeight, const std::vector<KeyCase>& ACases) {
    // Scrolling left by one case would shift the next, so the top record is set back to 0 before
    // the layout. The view is laid out again after the key, before the focus and the top record
    // are compared.
    for (const KeyCase& c : ACases) {
      SCOPED_TRACE(std::to_string(c.focused) + " key " + std::to_string(c.key));
      controller->SetTopRecordIndex(0);
      Layout(500, AHeight);
      if (c.focused == -1)
        dc->ChangeFocusedRowIndex(-1);
      else
        Focus(c.focused);
      Key(c.key);
      Layout(500, AHeight);
      EXPECT_EQ(Focused(), c.expected);
      if (c.top != -1) {
        EXPECT_EQ(controller->TopRecordIndex(), c.top);
      }
    }
  }
  // The text width of AText in the font the card captions are drawn in.
  int CaptionTextWidth(const AnsiString& AText) {
    // The style parameters are those of row 0 with no record given, so the result stands for
    // captions of other rows just as long as these have no caption style of their own.
    TkxViewParams params;
    view->GetRow(0)->GetStyles()->GetCaptionParams(nullptr, params);
    TkxCanvas* canvas = info->GetCanvas();
    canvas->SetFont(params.Font);
    return canvas->TextWidth(AText);
  }

  TFakePainterGrid* grid = nullptr;
  TkxGridCardView* view = nullptr;
  TkxGridDataController* dc = nullptr;
  TkxGridCardViewController* controller = nullptr;
  TkxGridCardViewViewInfo* info = nullptr;
  // Top left corner of the client area as of the last Layout call. A test that changes the grid's
  // size without Layout would compare against a stale corner.
  TPoint origin;

 private:
  // Holds just the card view's unit, started in SetUp and finalized in TearDown, so each test
  // begins with a fresh registration.
  TStartupTable cardUnits_{{kxGridCardViewUnit}};
};

// ---------------------------------------------------------------------------
// Options and rows

TEST_F(CardViewTest, OptionWritersClampOutOfRangeValues) {
  TkxGridCardViewOptionsView* options = view->GetOptionsView();
  struct Case {
    // Pointers to the writer and the reader let one loop check four options. Each row writes value
    // and expects to read stored, with values on both sides of the limit for the card width: 39
    // becomes 40, while 41 stays.
    void (TkxGridCardViewOptionsView::*set)(int);
    int (TkxGridCardViewOptionsView::*get)() const;
    int value, stored;
  } cases[] = {
      {&TkxGridCardViewOptionsView::SetCardWidth, &TkxGridCardViewOptionsView::CardWidth, 10, 40},
      {&TkxGridCardViewOptionsView::SetCardWidth, &TkxGridCardViewOptionsView::CardWidth, 39, 40},
      {&TkxGridCardViewOptionsView::SetCardWidth, &TkxGridCardViewOptionsView::CardWidth, 41, 41},
      {&TkxGridCardViewOptionsView::SetCardBorderWidth,
       &TkxGridCardViewOptionsView::CardBorderWidth, 0, 1},
      {&TkxGridCardViewOptionsView::SetCardBorderWidth,
       &TkxGridCardViewOptionsView::CardBorderWidth, -4, 1},
      {&TkxGridCardViewOptionsView::SetCardBorderWidth,
       &TkxGridCardViewOptionsView::CardBorderWidth, 3, 3},
      {&TkxGridCardViewOptionsView::SetSeparatorWidth, &TkxGridCardViewOptionsView::SeparatorWidth,
       -3, 0},
      {&TkxGridCardViewOptionsView::SetSeparatorWidth, &TkxGridCardViewOptionsView::SeparatorWidth,
       5, 5},
      {&TkxGridCardViewOptionsView::SetCaptionWidth, &TkxGridCardViewOptionsView::CaptionWidth, -1,
       0},
  };
  for (const Case& c : cases) {
    (options->*c.set)(c.value);
    EXPECT_EQ((options->*c.get)(), c.stored) << c.value;
  }
  // The stored layout goes through the same writer.
  view->SetStoredPropertyValue("CardWidth", Variant(10));
  // The last card width written by the table was 41, so reading 40 here shows that the stored
  // value was written and also clamped.
  EXPECT_EQ(options->CardWidth(), 40);
  TStringList* names = Create<TStringList>();
  view->GetStoredProperties(names);
  ASSERT_GE(names->Count(), 1);
  EXPECT_EQ(names->Get(0), "CardWidth");
  names->Free();
}

// The bracketed text stands in for a value that is empty while the caption is off. The other two
// cases change one condition each: with the caption on the text stays empty, and a record with a
// value shows that value.
TEST_F(CardViewTest, AnEmptyValueWithoutCaptionShowsTheCaptionInAngleBrackets) {
  dc->SetValue(0, 0, AnsiString());
  struct Case {
    bool showCaption;
    int record;
    const char* text;
  } cases[] = {{false, 0, "<Name>"}, {true, 0, ""}, {false, 1, "name1"}};
  for (const Case& c : cases) {
    static_cast<TkxGridCardViewRow*>(view->GetRow(0))->GetOptions()->SetShowCaption(c.showCaption);
    Layout(500, 400);
    // Fetched after the layout, because the cells are built for the ShowCaption setting in force
    // at that time.
    TkxGridCardRowViewInfo* row = Card(c.record)->Rows(0);
    EXPECT_EQ(row->DataViewInfo()->Text, c.text) << c.showCaption << c.record;
    // Without a caption there may be no caption cell at all, so the pointer is tested before
    // HasCaption is asked.
    EXPECT_EQ(row->CaptionViewInfo() != nullptr && row->HasCaption(), c.showCaption);
    // Without caption the value takes the whole content width.
    if (!c.showCaption) {
      EXPECT_EQ(row->DataViewInfo()->Bounds.Width(), Card(0)->ContentWidth());
    }
  }
}

// A caption width of 0 means automatic: the widest caption plus 2. Other widths are taken as
// given, and both kinds are limited to the content, the card width less a border of 2 on each
// side. So 500 on a card of 200 gives 196, and the long caption on a card of 40 gives 36.
TEST_F(CardViewTest, TheCaptionColumnIsTheWidestCaptionPlusTwoWithinTheContent) {
  view->GetRow(1)->SetCaption("A much longer caption");
  // Measured with the colon, because the cells show captions with one appended, as "Name:" below.
  // Without it the expected width would be short by that character.
  const int widest = CaptionTextWidth("A much longer caption:");
  struct Case {
    int cardWidth, captionWidth, expected;
  } cases[] = {
      {200, 0, widest + 2},
      // 40 - 2 x 2 border: the content is 36 wide.
      {40, 0, 36},
      {200, 50, 50},
      {200, 500, 196},
  };
  for (const Case& c : cases) {
    view->GetOptionsView()->SetCardWidth(c.cardWidth);
    view->GetOptionsView()->SetCaptionWidth(c.captionWidth);
    Layout(500, 400);
    TkxGridCardViewInfo* card = Card(0);
    EXPECT_EQ(card->GetCaptionWidth(), c.expected) << c.cardWidth << " " << c.captionWidth;
    TkxGridCardRowViewInfo* row = card->Rows(0);
    EXPECT_EQ(row->CaptionViewInfo()->Bounds.Width(), c.expected);
    EXPECT_EQ(row->CaptionViewInfo()->Text, "Name:");
    // The value begins where the caption ends and runs to the inner edge of the border. When the
    // caption fills the content, as with 36 of 36, the value is left with no width.
    EXPECT_EQ(row->DataViewInfo()->Bounds.Left, row->CaptionViewInfo()->Bounds.Right);
    EXPECT_EQ(row->DataViewInfo()->Bounds.Right, card->Bounds.Right - 2);
  }
}

TEST_F(CardViewTest, ACaptionRowTakesNoFocusAndSpansTheCard) {
  Layout(500, 400);
  Focus(0);
  auto* row = static_cast<TkxGridCardViewRow*>(view->GetRow(1));
  controller->SetFocusedItem(row);
  // Makes sure the row really has the focus first. Otherwise the null check after the change of
  // kind would pass without showing that the change drops the focus.
  ASSERT_EQ(controller->FocusedItem(), row);
  row->SetKind(rkCaption);
  EXPECT_EQ(controller->FocusedItem(), nullptr);
  EXPECT_FALSE(row->CanFocus());
  Layout(500, 400);
  // The row keeps its place as row 1 of the card but has no value cell, so its caption gets the
  // whole content width instead of the caption column.
  TkxGridCardRowViewInfo* caption = Card(0)->Rows(1);
  EXPECT_FALSE(caption->HasData());
  EXPECT_EQ(caption->CaptionViewInfo()->Bounds.Width(), Card(0)->ContentWidth());
  // Stored as an integer after the item's own names.
  Variant kind;
  row->GetStoredPropertyValue("Kind", kind);
  EXPECT_EQ(kind.AsInteger(), 1);
}

// ---------------------------------------------------------------------------
// Placement

TEST_F(CardViewTest, CardColumnsFlowTopToBottomThenLeftToRight) {
  Layout(500, 400);
  // The card height depends on the fonts, so it is read from a first layout, and the height of the
  // second one is computed from it. This relies on the card height not depending on the size of
  // the area.
  const int h = H();
  ASSERT_GT(h, 10);
  // Three cards fit a column exactly; the third column passes the right edge.
  Layout(500, 3 * h + 28);
  // The height 3h + 28 is a margin of 7 above and below, three cards and two gaps of 7. Across,
  // columns start at 7, 223 and 439. The third would end at 639, past 500, but is still laid out,
  // while a fourth would start at 655, outside the area. That makes nine cards.
  ASSERT_EQ(Cards()->ItemCount(), 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // Card 5, for example, is in column 1 at position 2: its left is 7 + 216 = 223 and its top 7 +
    // 2(h + 7).
    EXPECT_EQ(Card(i)->Bounds, At(7 + (i / 3) * kColumnPitch, 7 + (i % 3) * (h + 7),
                                  207 + (i / 3) * kColumnPitch, 7 + (i % 3) * (h + 7) + h));
    EXPECT_EQ(Card(i)->Col, i / 3);
    EXPECT_EQ(Card(i)->Position, i % 3);
  }
  EXPECT_EQ(Cards()->GetColumnCount(), 3);
  EXPECT_EQ(Cards()->GetFirstColumnCardCount(), 3);
  // The cut third column counts as partly visible only: 6 cards are fully shown and 9 at least in
  // part. The scroll step is one column of 3 cards.
  EXPECT_EQ(Cards()->VisibleCount, 6);
  EXPECT_EQ(Cards()->PartVisibleCount, 9);
  EXPECT_EQ(controller->GetVisibleRecordCount(), 6);
  EXPECT_EQ(controller->GetScrollStep(), 3);
}

TEST_F(CardViewTest, ACardTallerThanTheAreaGetsItsOwnColumn) {
  Layout(500, 400);
  const int h = H();
  // Between the margins of 7 there are h + 10 - 14 = h - 4 pixels, less than one card. The column
  // still takes its first card, at full height, and the next card opens a new column.
  Layout(500, h + 10);
  ASSERT_EQ(Cards()->ItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Card(i)->Bounds.Left, origin.X + 7 + i * kColumnPitch) << i;
    EXPECT_EQ(Card(i)->Bounds.Top, origin.Y + 7) << i;
    EXPECT_EQ(Card(i)->Bounds.Height(), h) << i;
  }
  EXPECT_EQ(Cards()->GetColumnCount(), 3);
  // The missing 4 pixels below do not count against a card. Only the third column, which ends at
  // 639 in a width of 500, is left out of the fully visible ones.
  EXPECT_EQ(Cards()->VisibleCount, 2);
  EXPECT_EQ(Cards()->PartVisibleCount, 3);
}

TEST_F(CardViewTest, CardRowsFlowLeftToRightThenTopToBottom) {
  view->SetLayoutDirection(ldVertical);
  Layout(500, 400);
  const int h = H();
  // From one card row to the next come the card, a gap of 7, the separator of 2 and another gap of
  // 7. Inside a row there is no separator, so cards follow at 200 + 7 = 207.
  const int rowPitch = h + 2 + 14;
  // Two rows fit; the third starts inside the area and ends below it.
  const int height = 7 + 2 * rowPitch + h / 2;
  Layout(500, height);
  // Two cards to a row, at 7 and 214. A third would run from 421 to 621 and is not laid out,
  // unlike a cut column in the other direction. Rows do continue past the edge, so the cut third
  // row brings the count to 6.
  ASSERT_EQ(Cards()->ItemCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Card(i)->Bounds.Left, origin.X + 7 + (i % 2) * 207);
    EXPECT_EQ(Card(i)->Bounds.Top, origin.Y + 7 + (i / 2) * rowPitch);
    // The position in the row is the column, the row the position.
    EXPECT_EQ(Card(i)->Col, i % 2);
    EXPECT_EQ(Card(i)->Position, i / 2);
  }
  EXPECT_EQ(Cards()->GetColumnCount(), 2);
  EXPECT_EQ(Cards()->VisibleCount, 4);
  // The cards of the cut third row are laid out but counted neither as visible nor as partly
  // visible, so both counts stop at the two full rows.
  EXPECT_EQ(Cards()->PartVisibleCount, 4);
  EXPECT_EQ(controller->GetScrollStep(), 2);
  EXPECT_FALSE(controller->IsRecordsScrollHorizontal());
  EXPECT_EQ(controller->GetWheelScrollKind(), 2);
  view->SetLayoutDirection(ldHorizontal);
  EXPECT_TRUE(controller->IsRecordsScrollHorizontal());
  EXPECT_EQ(controller->GetWheelScrollKind(), 1);
  // No layout is run between the change of direction and this check, so the cards' view info has
  // to be of the horizontal kind as soon as the direction is set.
  EXPECT_TRUE(dynamic_cast<TkxGridCardsHorizontalViewInfo*>(Cards()));
}

TEST_F(CardViewTest, AViewWithoutCardsOrRowsLaysOutAndTakesKeys) {
  // Removing the records leaves the three rows in place. The card height can then still be worked
  // out from the rows and fonts, which the measured height below depends on.
  dc->SetRecordCount(0);
  Layout(500, 400);
  EXPECT_EQ(Cards()->ItemCount(), 0);
  EXPECT_EQ(Cards()->GetColumnCount(), 0);
  EXPECT_EQ(info->SeparatorsViewInfo()->Count(), 0);
  // The measured height is one card of the fonts' height and its margins.
  bool fully = false;
  // The flag starts as false, so the true expected next must have been set by the call.
  const int height = info->GetHeight(TPoint(500, 400), fully);
  EXPECT_TRUE(fully);
  EXPECT_GE(height, H() + 14);
  // Twice the border of 2 is what a card without visible rows measures, so a greater height shows
  // that the rows are counted even with no card to show.
  EXPECT_GT(H(), 2 * 2);
  // The card keys are taken (and do nothing); F2 has no card to focus a row of.
  for (WORD key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END})
    EXPECT_EQ(Key(key), 0) << key;
  EXPECT_EQ(Key(VK_F2), VK_F2);
  EXPECT_EQ(Focused(), -1);
  // Cards without visible rows are only their border.
  dc->SetRecordCount(3);
  // The records stay while the rows are hidden one by one. The three cards remain, each 4 pixels
  // high: the border's 2 above and 2 below.
  for (int i = 0; i < view->GetRowCount(); ++i) view->GetRow(i)->SetVisible(false);
  Layout(500, 400);
  ASSERT_EQ(Cards()->ItemCount(), 3);
  EXPECT_EQ(Card(0)->Bounds.Height(), 2 * 2);
  EXPECT_EQ(Card(0)->RowCount(), 0);
}

// ---------------------------------------------------------------------------
// Separators and card sizing

TEST_F(CardViewTest, SeparatorsAndTheirHitAreas) {
  Layout(500, 400);
  const int h = H();
  Layout(500, 3 * h + 28);
  TkxGridCardViewSeparatorsViewInfo* separators = info->SeparatorsViewInfo();
  // One separator follows each laid-out column, at 214, 430 and 646: the column's right edge plus
  // 7. The last one lies beyond the client width of 500 but is still listed.
  ASSERT_EQ(separators->Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(separators->Items[i],
              At(214 + i * kColumnPitch, 7, 216 + i * kColumnPitch, 3 * h + 28 - 7))
        << i;
  struct Case {
    int x;
    int index;  // -1: no separator
  } cases[] = {{211, 0}, {210, -1}, {218, 0}, {219, -1}, {215 + kColumnPitch, 1}};
  // The strip covers x 214 and 215 and is hit from 3 pixels to either side as well. So 211 and 218
  // are the outermost hits, and 210 and 219 miss.
  for (const Case& c : cases) {
    TkxCustomGridHitTest* test = info->GetHitTest(TPoint(origin.X + c.x, origin.Y + 20));
    auto* separator = dynamic_cast<TkxGridCardViewSeparatorHitTest*>(test);
    EXPECT_EQ(separator ? separator->Index : -1, c.index) << c.x;
    if (separator) {
      EXPECT_EQ(separator->HitTestCode(), 302);
      EXPECT_EQ(separator->Cursor(), crSizeWE);
    }
  }
  // A caption is a cell hit of its own code.
  const TRect caption = Card(0)->Rows(0)->CaptionViewInfo()->Bounds;
  TkxCustomGridHitTest* test = info->GetHitTest(TPoint(caption.Left + 2, caption.Top + 2));
  EXPECT_EQ(test->HitTestCode(), 301);
}

TEST_F(CardViewTest, CardRowsAreSizedByTheGapsAfterTheFirstRowsCards) {
  view->SetLayoutDirection(ldVertical);
  Layout(500, 400);
  const int h = H();
  TkxGridCardViewSeparatorsViewInfo* separators = info->SeparatorsViewInfo();
  // One strip under every card row, from the left margin to the right one.
  ASSERT_GE(separators->Count(), 2);
  // The strip starts 7 below the first card row and is 2 high. It runs between the side margins,
  // from 7 to 493, whether or not cards fill the row.
  EXPECT_EQ(separators->Items[0], At(7, 7 + h + 7, 500 - 7, 7 + h + 7 + 2));
  struct Case {
    int x, y;
    int index;  // -1: no separator
  } cases[] = {
      {207, 10, 0},
      {213, 10, 0},
      {206, 10, -1},
      {214, 10, -1},
      {414, 10, 1},
      {207, 392, 0},
      {207, 393, -1},
      // The painted strips themselves size nothing.
      {100, 7 + h + 8, -1},
  };
  // The hit areas are the gaps to the right of the cards in a row. The first card ends at 207 and
  // the next starts at 214, so x 207 to 213 hit; the second gap starts at 414. Downwards they end
  // at the bottom margin, 400 - 7 = 393, which itself misses.
  for (const Case& c : cases) {
    auto* separator = dynamic_cast<TkxGridCardViewSeparatorHitTest*>(
        info->GetHitTest(TPoint(origin.X + c.x, origin.Y + c.y)));
    EXPECT_EQ(separator ? separator->Index : -1, c.index) << c.x << "," << c.y;
  }
}

// Two card columns lie before the second separator, so the distance is shared between them: 30
// pixels add 15 to each card. An odd distance is cut towards zero: -31 gives -15 and so 185, not
// 184.
TEST_F(CardViewTest, DraggingTheSecondSeparatorSizesEveryCardByHalfTheDistance) {
  Layout(700, 400);
  struct Case {
    int dx;
    bool escape;
    int during, after;
  } cases[] = {{30, false, 215, 215}, {30, true, 215, 200}, {-31, false, 185, 185}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + (c.escape ? " escape" : ""));
    // Each case starts again from 200, because the one before has left its own width. The messages
    // are processed before the separator is read, so that its rectangle belongs to this width.
    view->GetOptionsView()->SetCardWidth(200);
    Application->ProcessMessages();
    ASSERT_GE(info->SeparatorsViewInfo()->Count(), 2);
    // Copied by value, because the width changes during the drag and the separators move with it,
    // while the press point has to stay fixed.
    const TRect second = info->SeparatorsViewInfo()->Items[1];
    const TPoint from(second.Left + 1, second.Top + 20);
    const int sign = c.dx < 0 ? -1 : 1;
    SiteMouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
    // A first step of 12 pixels in the same direction gets the drag under way. The width follows
    // from the whole distance since the press, not from the last step: 30 gives 15, where 30 - 12
    // = 18 would give 9.
    SiteMouse(WM_MOUSEMOVE, TPoint(from.X + sign * 12, from.Y), MK_LBUTTON);
    SiteMouse(WM_MOUSEMOVE, TPoint(from.X + c.dx, from.Y), MK_LBUTTON);
    // Asked for while the button is still down. The width checked next shows that the cards are
    // resized during the drag, not just on release.
    auto* sizing = dynamic_cast<TkxGridCardSizingObject*>(controller->GetDragAndDropObject());
    ASSERT_NE(sizing, nullptr);
    EXPECT_EQ(sizing->SeparatorIndex(), 1);
    EXPECT_EQ(view->GetOptionsView()->CardWidth(), c.during);
    // Escape puts the width of 200 back, and the release that still follows must not apply the
    // dragged width again.
    if (c.escape) {
      SendMessageA(info->Site()->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
      SendMessageA(info->Site()->Handle(), WM_KEYUP, VK_ESCAPE, 0);
    }
    SiteMouse(WM_LBUTTONUP, TPoint(from.X + c.dx, from.Y));
    EXPECT_EQ(view->GetOptionsView()->CardWidth(), c.after);
    Application->ProcessMessages();
  }
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(CardViewTest, KeysBetweenCardColumns) {
  Layout(500, 400);
  // Three cards to a column, so Left and Right move by 3 records, and Down from record 2 goes on
  // to record 3 in the next column. Right from record 4 leads into the cut third column: the top
  // moves from 0 to 3 and the focus to 7. With no record focused, Left goes to the first record
  // and Right to the last.
  CheckCardKeys(3 * H() + 28, {
                                  {0, VK_DOWN, 1, 0},
                                  {2, VK_DOWN, 3, 0},
                                  {1, VK_UP, 0, 0},
                                  {1, VK_RIGHT, 4, 0},
                                  {4, VK_LEFT, 1, 0},
                                  // The last visible column: one column scrolls in first.
                                  {4, VK_RIGHT, 7, 3},
                                  {0, VK_LEFT, 0, 0},
                                  {-1, VK_LEFT, 0, 0},
                                  {-1, VK_RIGHT, 11, -1},
                                  {5, VK_HOME, 0, 0},
                                  {5, VK_END, 11, -1},
                              });
}

TEST_F(CardViewTest, ShiftWithTheArrowsExtendsTheSelectionFromTheAnchor) {
  view->GetOptionsSelection()->SetMultiSelect(true);
  grid->SetFocus();
  Layout(500, 3 * H() + 28);
  // Record 0 becomes the anchor. The keys with Shift below select the range from it to the record
  // they reach.
  controller->FocusRecord(0, true);
  const TShiftState shift{ssShift};
  // Returns the record indexes in ascending order, so the checks do not depend on the order in
  // which the controller lists the selection.
  auto selected = [&] {
    std::vector<int> rows;
    for (int i = 0; i < controller->SelectedRecordCount(); ++i)
      rows.push_back(controller->SelectedRecords(i)->Index());
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  Key(VK_DOWN, shift);
  EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
  // Right moves the focus from 1 to 4, one column of three further, and the selection takes in the
  // records between as well. Up without Shift then goes from 4 to 3 and leaves that record alone
  // selected.
  Key(VK_RIGHT, shift);
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2, 3, 4}));
  Key(VK_UP);
  EXPECT_EQ(selected(), std::vector<int>{3});
}

TEST_F(CardViewTest, KeysBetweenCardRows) {
  view->SetLayoutDirection(ldVertical);
  Layout(500, 400);
  // The height shows two full card rows and half of a third. With two cards to a row, Up and Down
  // move by 2 and Left and Right by 1. Down from record 2 leads to record 4 in the cut row, so the
  // top moves from 0 to 2.
  CheckCardKeys(7 + 2 * (H() + 16) + H() / 2,
                {
                    {0, VK_RIGHT, 1, 0},
                    {1, VK_LEFT, 0, 0},
                    {0, VK_DOWN, 2, 0},
                    {2, VK_UP, 0, 0},
                    // The card below is not fully visible: one card row scrolls in first.
                    {2, VK_DOWN, 4, 2},
                    {0, VK_UP, 0, 0},
                    {-1, VK_UP, 0, 0},
                    {-1, VK_DOWN, 11, -1},
                });
  // Past the last record nothing happens.
  Focus(11);
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), 11);
}

// With a row focused, Up, Down, Home and End work inside the card, whose rows are 0 to 2. Up from
// row 0 of card 1 goes to row 2 of card 0, and Down from row 2 of card 0 returns to row 0 of card
// 1. Escape gives up the row but keeps the card, and F2 focuses the first row again.
TEST_F(CardViewTest, KeysBetweenTheRowsOfACardWithCellSelection) {
  Layout(500, 400);
  struct Case {
    int record, row;  // row -1: none focused
    WORD key;
    int expectedRecord, expectedRow;
  } cases[] = {
      {1, 0, VK_DOWN, 1, 1},
      {1, 0, VK_END, 1, 2},
      {1, 2, VK_HOME, 1, 0},
      // Past a card's ends into the neighbouring card.
      {1, 0, VK_UP, 0, 2},
      {0, 2, VK_DOWN, 1, 0},
      {1, 1, VK_ESCAPE, 1, -1},
      {1, -1, VK_F2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record) + "/" + std::to_string(c.row) + " key " +
                 std::to_string(c.key));
    Focus(c.record);
    // Focus has just cleared the row left by the case before, so a case with row -1 starts with
    // the card alone focused.
    if (c.row != -1) controller->SetFocusedItem(view->GetVisibleRow(c.row));
    Key(c.key);
    EXPECT_EQ(Focused(), c.expectedRecord);
    EXPECT_EQ(FocusedRowIndex(), c.expectedRow);
  }
  // Without cell selection Up and Down move between cards again.
  view->GetOptionsSelection()->SetCellSelect(false);
  Focus(1);
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), 2);
}

// ---------------------------------------------------------------------------
// Painting, estimate, registration

TEST_F(CardViewTest, PaintsSeparatorsCardBordersAndCaptions) {
  view->GetOptionsView()->SetSeparatorColor(static_cast<TColor>(RGB(200, 0, 0)));
  TkxStyle* border = Create<TkxStyle>(form);
  border->SetColor(static_cast<TColor>(RGB(0, 0, 180)));
  view->GetStyles()->SetPartStyle<TkxGridCardViewStyles::CardBorder>(border);
  view->GetOptionsView()->SetCardBorderWidth(3);
  // The border width changes the cells' rectangles, so the layout has to come after the options
  // and before the drawing.
  Layout(500, 400);
  auto surface = DrawToBitmap(grid);
  TkxGridCardViewSeparatorsViewInfo* separators = info->SeparatorsViewInfo();
  ASSERT_GE(separators->Count(), 1);
  const TRect s = separators->Items[0];
  // The bitmap shows the whole grid while the rectangles are relative to the site, so the site's
  // own position is added to each probed point.
  const TPoint site = info->Site()->BoundsRect().TopLeft();
  EXPECT_EQ(surface->At(site.X + s.Left, site.Y + s.Top + 20), RGB(200, 0, 0));
  // The border is three pixels of the card border style on every side.
  const TRect card = Card(1)->Bounds;
  // The card's centre gives the coordinate along each side, which keeps the probes away from the
  // corners.
  const TPoint c(site.X + (card.Left + card.Right) / 2, site.Y + (card.Top + card.Bottom) / 2);
  struct Probe {
    int x, y;
    COLORREF colour;
  } probes[] = {
      {site.X + card.Left, c.Y, RGB(0, 0, 180)},
      {site.X + card.Left + 2, c.Y, RGB(0, 0, 180)},
      {site.X + card.Right - 1, c.Y, RGB(0, 0, 180)},
      {c.X, site.Y + card.Top + 2, RGB(0, 0, 180)},
      {c.X, site.Y + card.Bottom - 3, RGB(0, 0, 180)},
      {site.X + card.Right - 4, c.Y, static_cast<COLORREF>(TFakeGridPainterMeta::Content)},
  };
  // Right and bottom edges are exclusive: with a border of 3, Right - 1 is its outermost pixel and
  // Right - 4 the first one of the content. Probing both sides of that limit shows that the border
  // is neither thinner nor thicker than set.
  for (const Probe& p : probes) EXPECT_EQ(surface->At(p.x, p.y), p.colour) << p.x << "," << p.y;
  // The default separator colour is the painter's.
  view->GetOptionsView()->SetSeparatorColor(clDefault);
  EXPECT_EQ(view->GetOptionsView()->GetSeparatorColor(),
            view->GetLookAndFeelPainter()->CardSeparatorColor());
}

TEST_F(CardViewTest, TheGridModeBufferHoldsAScreenOfCards) {
  Layout(500, 400);
  const int h = H();
  // Cards across times cards down, each rounded up, plus 2. The separators are left out of the
  // 207, the width of 200 plus a gap of 7. On a 1920 x 1080 screen with h = 60 that is 10 x 17 + 2
  // = 172.
  const int expected = DivRoundUp(GetSystemMetrics(SM_CXSCREEN), 207) *
                           DivRoundUp(GetSystemMetrics(SM_CYSCREEN), h + 7) +
                       2;
  EXPECT_EQ(info->GetDefaultGridModeBufferCount(), expected);
}

// A card view over a data controller that can play grid mode and counts
// the buffer resizings asked of it.
class TGridModeCardView : public TkxGridCardView {
  KL_CLASS(TGridModeCardView, TkxGridCardView)
 public:
  using TkxGridCardView::TkxGridCardView;

 protected:
  // Replaces the data controller with the fixture's, which gives the test its provider's gridMode
  // switch and the bufferCountUpdates counter.
  TkxGridViewDataControllerClass GetDataControllerClass() override {
    return &table_view_fixture::TFixtureDataController::StaticClass();
  }
};

TEST_F(CardViewTest, ANewCardWidthResizesTheGridModeBufferOnceAfterALayout) {
  auto* other =
      static_cast<TGridModeCardView*>(TGridModeCardView::StaticClass().CreateForControl(grid));
  // The level now shows this view instead of the one made in SetUp, so the members view,
  // controller and info do not describe what the grid displays in this test.
  grid->RootLevel()->Items(0)->SetGridView(other);
  auto* fixture = static_cast<table_view_fixture::TFixtureDataController*>(other->DataController());
  fixture->SetRecordCount(kCards);
  fixture->FixtureProvider()->gridMode = true;
  Application->ProcessMessages();
  TkxGridCardViewController* c = other->GetController();
  // Setting up may itself have asked for a resizing. Waiting until no timer is left keeps that one
  // out of the count taken next.
  ASSERT_TRUE(PumpUntil([&] { return c->GridModeTimer() == nullptr; }));
  const int before = fixture->bufferCountUpdates;
  other->GetOptionsView()->SetCardWidth(250);
  // The timer is there as soon as the setter returns, but the buffer is resized later, when it
  // fires. Its pointer is kept to show that the second change does not start another.
  TTimer* timer = c->GridModeTimer();
  ASSERT_NE(timer, nullptr);
  // A second change while the first waits asks for nothing more.
  other->GetOptionsView()->SetCardWidth(260);
  EXPECT_EQ(c->GridModeTimer(), timer);
  EXPECT_TRUE(PumpUntil([&] { return c->GridModeTimer() == nullptr; }));
  // Two width changes, to 250 and 260, have led to one resizing.
  EXPECT_EQ(fixture->bufferCountUpdates, before + 1);
  // Outside grid mode a new width asks for no resizing.
  fixture->FixtureProvider()->gridMode = false;
  other->GetOptionsView()->SetCardWidth(270);
  EXPECT_EQ(c->GridModeTimer(), nullptr);
}

TEST_F(CardViewTest, TheUnitRegistersTheCardView) {
  TkxRegisteredClasses* views = GridRegisteredViews();
  ASSERT_NE(views, nullptr);
  // An index of -1 means the class is not registered, and the description below could not be asked
  // for.
  int index = views->GetIndexByClass(&TkxGridCardView::StaticClass());
  ASSERT_NE(index, -1);
  EXPECT_EQ(views->Descriptions(index), "Card View");
  EXPECT_NE(GetClass("TkxGridCardViewRow"), nullptr);
  EXPECT_NE(GetClass("TkxGridCardViewStyleSheet"), nullptr);
  // Copying a card view takes its layout direction along.
  auto* copy = static_cast<TkxGridCardView*>(TkxGridCardView::StaticClass().CreateForControl(grid));
  view->SetLayoutDirection(ldVertical);
  // The copy was created before the direction of the source was changed, so the vertical layout
  // can have reached it just through Assign.
  copy->Assign(view);
  EXPECT_EQ(copy->LayoutDirection(), ldVertical);
  copy->Free();
}

// ---------------------------------------------------------------------------
// The dataset-bound card view

class DBCardViewTest : public grid_db_fixture::GridDBTest {
 protected:
  // The base fixture comes first because it supplies the grid and the level used here. The view is
  // then created in code and put on that level.
  void SetUp() override {
    GridDBTest::SetUp();
    units_.Initialize();
    cards =
        static_cast<TkxGridDBCardView*>(TkxGridDBCardView::StaticClass().CreateForControl(grid));
    cards->SetName("cvAccounts");
    level->SetGridView(cards);
  }
  // Same order as in the in-memory fixture: the form goes while both card units are still
  // initialized, and the database fixture is torn down last.
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    units_.Finalize();
    GridDBTest::TearDown();
  }
  TkxGridDBCardView* cards = nullptr;

 private:
  // Two units are started here, the general card view's ahead of the dataset-bound one's.
  TStartupTable units_{{kxGridCardViewUnit, kxGridDBCardViewUnit}};
};

TEST_F(DBCardViewTest, ShowsTheAccountsOfTheTableAsCards) {
  TkxRegisteredClasses* views = GridRegisteredViews();
  int index = views->GetIndexByClass(&TkxGridDBCardView::StaticClass());
  ASSERT_NE(index, -1);
  EXPECT_EQ(views->Descriptions(index), "DB Card View");
  // The rows are created in this order, which the checks by index below rely on: row 0 shows
  // Description and row 1 shows ID.
  for (const char* field : {"Description", "ID", "URL"}) {
    TkxGridDBCardViewRow* row = cards->CreateRow();
    row->SetName(AnsiString("row") + field);
    row->GetDataBinding()->SetFieldName(field);
  }
  // PasswordID identifies the records but has no row of its own, so a key field need not be shown.
  // Key and rows are set before the data source is attached.
  cards->GetDataController()->SetKeyFieldNames("PasswordID");
  cards->GetDataController()->SetDataSource(source);
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(cards->GetViewData()->GetCardCount(), 30);
  // The first card is the dataset's current record.
  ASSERT_EQ(cards->GetDataController()->GetFocusedRowIndex(), 0);
  // The texts are compared with the query's current record, which is the first card's record just
  // because the focused row was found to be 0 above.
  TkxGridCardViewInfo* first = cards->GetViewInfo()->CardsViewInfo()->Cards(0);
  ASSERT_NE(first, nullptr);
  // No caption was set on the row, so the text comes from its field, with the colon appended.
  EXPECT_EQ(first->Rows(0)->CaptionViewInfo()->Text, "Description:");
  EXPECT_EQ(first->Rows(0)->DataViewInfo()->Text, query->FieldByName("Description")->AsString());
  EXPECT_EQ(first->Rows(1)->DataViewInfo()->Text, query->FieldByName("ID")->AsString());
  // The dataset's grid-mode buffer is sized by the cards that fill a screen.
  EXPECT_EQ(cards->GetDataController()->GetDefaultGridModeBufferCount(),
            cards->GetViewInfo()->GetDefaultGridModeBufferCount());
  // The count is a product of cards plus 2, so a value above 2 shows that the cards themselves
  // contribute to it.
  EXPECT_GT(cards->GetViewInfo()->GetDefaultGridModeBufferCount(), 2);
  // The row keeps its field in the stored layout, after its kind.
  TStringList* names = Create<TStringList>();
  cards->GetRow(0)->GetStoredProperties(names);
  ASSERT_GE(names->Count(), 2);
  // Counted from the end of the list, so the names stored ahead of these two may change without
  // breaking the check.
  EXPECT_EQ(names->Get(names->Count() - 2), "Kind");
  EXPECT_EQ(names->Get(names->Count() - 1), "FieldName");
  names->Free();
}

}  // namespace
