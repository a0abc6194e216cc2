// The card view's controller: one scroll bar along the cards' flow, and the
// keys that move between cards and between the rows of a card.
#include <algorithm>

#include "kxGridCardView.h"
#include "kxGridCardViewInfo.h"
#include "kxGridViewGuard.h"

namespace {

// Turns key presses and scroll bar actions into focus moves and record scrolling. A key goes to
// the base controller first, then to the rows of the focused card, then to Home and End across
// cards, and last to the layout implementation, which is chosen by layout direction and also
// supplies the scroll bar kind and step. That implementation reads columns and card bounds from
// the view info, so its answers hold only for the current layout. Handlers run along the way may
// free the view and this controller, so guards are tested before members are touched again.
bool CardKeyHasNoShift(TShiftState AShift) {
  return !AShift.Contains(ssShift) && !AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt);
}

// The laid-out card of the focused record, nil when it is not shown.
TkxGridCardViewInfo* FocusedCardViewInfo(TkxGridCardViewController* AController) {
  TkxCustomGridRecord* r = AController->FocusedRecord();
  // The cast gives nil both for a record without view info and for view info of another class, so
  // callers need one test.
  return r ? dynamic_cast<TkxGridCardViewInfo*>(r->ViewInfo()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout implementations

TkxGridCardView* TkxGridCardViewControllerImpl::GridView() const { return controller_->GridView(); }

TkxGridCardViewViewInfo* TkxGridCardViewControllerImpl::ViewInfo() const {
  return GridView()->GetViewInfo();
}

int TkxGridCardViewControllerHorizontalImpl::GetScrollStep() {
  TkxGridCardViewViewInfo* info = ViewInfo();
  // A line scroll moves by a whole column: with 4 cards in the first column it moves 4 records.
  // The 0 given without a layout is raised to 1 by the controller's GetScrollStep.
  return info && info->CardsViewInfo() ? info->CardsViewInfo()->GetFirstColumnCardCount() : 0;
}

bool TkxGridCardViewControllerHorizontalImpl::KeyDown(WORD Key, TShiftState Shift) {
  (void)Shift;
  TkxGridCardViewController* c = Controller();
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
      // The selection rules run after the key, with Shift as pressed.
      if (Key == VK_UP)
        c->GoToPrev(false, false);
      else
        c->GoToNext(false, false);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      // Without a focused card there is no column to start from, so Left takes the first card and
      // Right the last.
      if (!c->FocusedRecord()) {
        if (Key == VK_LEFT)
          c->GoToFirst();
        else
          c->GoToLast(false);
      } else {
        FocusCardInNextColumn(Key == VK_RIGHT);
      }
      return true;
    default:
      return false;
  }
}

void TkxGridCardViewControllerHorizontalImpl::FocusCardInNextColumn(bool AForward) {
  TkxGridCardViewController* c = Controller();
  {
    // A scroll to the card runs the view's handlers, which may free it.
    TkxGridViewGuard guard(GridView());
    // The focused card must be laid out first, because its Col and Bounds drive the rest of the
    // search.
    c->MakeFocusedRecordVisible();
    if (!guard.Alive()) return;
  }
  TkxGridCardViewViewInfo* info = ViewInfo();
  TkxGridCardsViewInfo* cards = info ? info->CardsViewInfo() : nullptr;
  TkxGridCardViewInfo* card = FocusedCardViewInfo(c);
  // A VisibleCount of 0 would make lastVisibleColumn ask for card -1.
  if (!cards || !card || cards->VisibleCount == 0) return;
  // The edge columns: the first one, and the one of the last fully visible card.
  auto lastVisibleColumn = [cards] {
    TkxGridCardViewInfo* last = cards->Cards(cards->VisibleCount - 1);
    return last ? last->Col : 0;
  };
  // Taken before any scrolling, so the search keeps the height the user started from: Top 100 and
  // Bottom 180 give 140.
  const int centre = (card->Bounds.Top + card->Bounds.Bottom) / 2;
  if (AForward ? card->Col >= lastVisibleColumn() : card->Col == 0) {
    TkxGridViewGuard guard(GridView());
    c->ScrollRecords(AForward, c->GetScrollStep());
    if (!guard.Alive()) return;
    // Scrolling can change the layout, so the card's view info is fetched again and its new column
    // compared.
    card = FocusedCardViewInfo(c);
    if (!card) return;
    if (AForward ? card->Col >= lastVisibleColumn() : card->Col == 0) {
      // Still at the edge: a detail hands the focus on past its ends.
      if (GridView()->IsDetail()) c->FocusNextRecord(c->FocusedRowIndex(), AForward, false, true);
      return;
    }
  }
  const int target = card->Col + (AForward ? 1 : -1);
  if (target < 0 || target >= cards->Columns()->Count()) return;
  TkxGridCardViewColumn* column = cards->Columns()->Items(target);
  // The column's last card is the fallback when the column ends above the centre, as a short last
  // column may.
  TkxGridCardViewInfo* found = column->Last();
  // Picks the first card reaching below the centre. The indent lets a card just above it count
  // too: with centre 140, a card ending at 138 is taken if the indent exceeds 2.
  for (int i = 0; i < column->Count(); ++i)
    if (column->Cards(i)->Bounds.Bottom + kxGridCardIndent > centre) {
      found = column->Cards(i);
      break;
    }
  if (found && found->GridRecord()) c->FocusCard(found->GridRecord()->Index());
}

int TkxGridCardViewControllerVerticalImpl::GetScrollStep() {
  TkxGridCardViewViewInfo* info = ViewInfo();
  // One step is one card row, that is, as many records as there are card columns.
  return info && info->CardsViewInfo() ? info->CardsViewInfo()->GetColumnCount() : 0;
}

bool TkxGridCardViewControllerVerticalImpl::KeyDown(WORD Key, TShiftState Shift) {
  (void)Shift;
  TkxGridCardViewController* c = Controller();
  switch (Key) {
    case VK_LEFT:
      c->GoToPrev(false, false);
      return true;
    case VK_RIGHT:
      c->GoToNext(false, false);
      return true;
    case VK_UP:
    case VK_DOWN:
      if (!c->FocusedRecord()) {
        if (Key == VK_UP)
          c->GoToFirst();
        else
          c->GoToLast(false);
      } else {
        FocusCardInNextRow(Key == VK_DOWN);
      }
      return true;
    default:
      return false;
  }
}

// Works by record index, not by card bounds: with 3 columns, Down from record 4 aims at record 7
// and Up at record 1.
void TkxGridCardViewControllerVerticalImpl::FocusCardInNextRow(bool AForward) {
  TkxGridCardViewController* c = Controller();
  c->MakeFocusedRecordVisible();
  TkxCustomGridRecord* r = c->FocusedRecord();
  if (!r) return;
  const int step = c->GetScrollStep();
  int target = r->Index() + (AForward ? step : -step);
  if (target < 0 || target >= c->RecordCount()) {
    if (GridView()->IsDetail()) {
      c->FocusNextRecord(c->FocusedRowIndex(), AForward, false, true);
      return;
    }
    TkxCustomDataController* dc = GridView()->DataController();
    // Past the ends, only a grid-mode view whose dataset has more records in that direction goes
    // on; otherwise the focus stays.
    if (!dc || !dc->IsGridMode() || (AForward ? dc->IsEOF() : dc->IsBOF())) return;
    // More records wait in the dataset: one card row of them is loaded and
    // the focus goes to the first or last one there is.
    c->ScrollRecords(AForward, step);
    // The count is read after the scroll, since loading can change it.
    target = AForward ? c->RecordCount() - 1 : 0;
  } else {
    // With top record 6 and 6 visible records, targets 6 to 11 need no scroll, while 12 scrolls by
    // one step first.
    const int top = c->TopRecordIndex();
    if (target < top || target >= top + c->GetVisibleRecordCount())
      c->ScrollRecords(AForward, step);
  }
  c->FocusCard(target);
}

// ---------------------------------------------------------------------------
// The controller

TkxGridCardViewController::TkxGridCardViewController(TkxCustomGridView* AGridView)
    : TkxCustomGridTableController(AGridView) {
  // The base constructor must already have stored the view, because the layout direction is read
  // from it.
  RecreateLayoutImpl();
}

TkxGridCardViewController::~TkxGridCardViewController() { FreeAndNil(impl_); }

TkxGridCardView* TkxGridCardViewController::GridView() const {
  return static_cast<TkxGridCardView*>(TkxCustomGridTableController::GridView());
}

void TkxGridCardViewController::RecreateLayoutImpl() {
  // The controller owns the implementation, so a pointer taken earlier from LayoutImpl is dead
  // after this call.
  FreeAndNil(impl_);
  if (GridView()->LayoutDirection() == ldHorizontal)
    impl_ = Create<TkxGridCardViewControllerHorizontalImpl>(this);
  else
    impl_ = Create<TkxGridCardViewControllerVerticalImpl>(this);
}

bool TkxGridCardViewController::IsRecordsScrollHorizontal() {
  return impl_->IsRecordsScrollHorizontal();
}

int TkxGridCardViewController::GetWheelScrollKind() { return impl_->GetWheelScrollKind(); }

// At least 1, so line scrolls and the vertical layout's Up and Down still move when no layout
// gives a count.
int TkxGridCardViewController::GetScrollStep() { return std::max(impl_->GetScrollStep(), 1); }

// Called by the arrow keys only: the selection rules follow with the key.
void TkxGridCardViewController::FocusCard(int AIndex) {
  // A refused focus change causes no scrolling.
  if (FocusRecord(AIndex, false)) MakeFocusedRecordVisible();
}

void TkxGridCardViewController::InitScrollBarsParameters() {
  const TScrollBarKind kind = impl_->GetScrollBarKind();
  const TScrollBarKind other = kind == sbHorizontal ? sbVertical : sbHorizontal;
  // The bar across the flow gets the empty range 0 to -1.
  SetScrollBarInfo(other, 0, -1, 1, 0, 0, false, true);
  // Positions count records, not pixels: 50 records give the range 0 to 49.
  SetScrollBarInfo(kind, 0, GetScrollBarRecordCount() - 1, GetScrollStep(), GetVisibleRecordCount(),
                   GetScrollBarPosition(), true, true);
}

void TkxGridCardViewController::Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode,
                                       int& AScrollPos) {
  if (AScrollBarKind != impl_->GetScrollBarKind()) return;
  // A position handler may free the view: the position is its no longer.
  TkxGridViewGuard guard(GridView());
  TkxCustomDataController* dc = GridView()->DataController();
  const bool gridMode = dc && dc->IsGridMode();
  switch (AScrollCode) {
    case scLineUp:
      ScrollRecords(false, GetScrollStep());
      break;
    case scLineDown:
      ScrollRecords(true, GetScrollStep());
      break;
    case scPageUp:
      ScrollPage(false);
      break;
    case scPageDown:
      ScrollPage(true);
      break;
    // A grid-mode buffer moves only when the thumb is let go.
    case scTrack:
      // Outside grid mode the records follow the thumb as it is dragged, which leaves scPosition
      // nothing to do.
      if (!gridMode) SetScrollBarPosition(AScrollPos);
      break;
    case scPosition:
      if (gridMode) SetScrollBarPosition(AScrollPos);
      break;
    default:
      break;
  }
  // Hands back the position actually reached, which can differ from the one asked for, as while
  // dragging in grid mode.
  if (guard.Alive()) AScrollPos = GetScrollBarPosition();
}

bool TkxGridCardViewController::IsKeyForController(WORD Key) {
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
      return true;
    case VK_HOME:
    case VK_END:
    case VK_UP:
    case VK_DOWN: {
      // A negative GetKeyState result means the key is down.
      const bool shift =
          GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
      // Plain Home, End, Up and Down are not claimed while a cell has the focus; with Shift, Ctrl
      // or Alt held they are.
      return !CanFocusCells(true) || !FocusedItem() || shift;
    }
    default:
      return TkxCustomGridTableController::IsKeyForController(Key);
  }
}

bool TkxGridCardViewController::RowKeyDown(WORD Key, TShiftState Shift) {
  if (!CanFocusCells(true)) return false;
  if (!FocusedItem()) {
    // With no focused item only F2 is taken, to enter the card's rows; other keys go on to move
    // between cards.
    if (Key != VK_F2) return false;
    FocusFirstItem();
    return true;
  }
  const bool cycle = GridView()->OptionsBehavior()->FocusCellOnCycle();
  switch (Key) {
    case VK_ESCAPE:
      // With the item focus gone, later arrow keys fall through to the moves between cards.
      SetFocusedItem(nullptr);
      return true;
    case VK_HOME:
    case VK_END:
      // Left untaken, a shifted Home or End goes on to DoKeyDown, which moves to the first or last
      // card.
      if (!CardKeyHasNoShift(Shift)) return false;
      // The search starts just outside the rows: Home steps forward from -1, and End with 5
      // visible rows steps back from 5 to 4.
      FocusNextItem(Key == VK_HOME ? -1 : GridView()->GetVisibleItemCount(), Key == VK_HOME, false,
                    false);
      return true;
    case VK_UP:
    case VK_DOWN: {
      if (!CardKeyHasNoShift(Shift)) return false;
      // The focused item's handler may free the view.
      TkxGridViewGuard guard(GridView());
      FocusNextItem(FocusedItemIndex(), Key == VK_DOWN, cycle, cycle);
      if (guard.Alive()) MakeFocusedRecordVisible();
      return true;
    }
    default:
      return false;
  }
}

void TkxGridCardViewController::DoKeyDown(WORD& Key, TShiftState Shift) {
  // Every step may run a handler that frees the view with this controller.
  TkxGridViewGuard guard(GridView());
  TkxCustomGridTableController::DoKeyDown(Key, Shift);
  // A Key of 0 means the base controller has used it up.
  if (!guard.Alive() || Key == 0) return;
  const bool rowKey = RowKeyDown(Key, Shift);
  // The guard is tested even when RowKeyDown returns False, so that impl_ is not reached after the
  // view is gone.
  if (rowKey || !guard.Alive()) {
    Key = 0;
    return;
  }
  switch (Key) {
    case VK_HOME:
      GoToFirst();
      Key = 0;
      return;
    case VK_END:
      GoToLast(false);
      Key = 0;
      return;
    default:
      // Keys the layout does not know keep their value for the caller.
      if (impl_->KeyDown(Key, Shift)) Key = 0;
      return;
  }
}

void TkxGridCardViewController::MakeItemVisible(TkxCustomGridTableItem* AItem) {
  (void)AItem;
  MakeFocusedRecordVisible();
}
