/*
 * Carries out the banded view's four mouse drags: column height, band width, moving a band and
 * moving a column. A hit test names the drag class, Init takes the band from that hit test,
 * DragStarted and DragEnding set and clear the matching mark on the controller, and the change to
 * the view is made only when the drag ends accepted. Drop places are kept as visible indexes and
 * turned into collection indexes at the last moment, because hidden bands, rows and columns also
 * take up places in the collections. Changing a band can run handlers that free the view, so the
 * band drags check a guard before they touch anything again.
 */
#include "kxGridBandedTableDragObjects.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kxFinally.h"
#include "kxGridBandedTableCustomizationForm.h"
#include "kxGridSite.h"
#include "kxGridViewGuard.h"

namespace {

TkxGridBandedTableViewInfo* BandedInfoOf(TkxGridTableViewInfo* AInfo) {
  return dynamic_cast<TkxGridBandedTableViewInfo*>(AInfo);
}

}  // namespace

// ---------------------------------------------------------------------------
// Column height

TkxGridBandedTableController* TkxGridColumnVertSizingObject::BandedController() const {
  return dynamic_cast<TkxGridBandedTableController*>(GridTableController());
}

int TkxGridColumnVertSizingObject::LineHeight() const {
  TkxGridBandedTableViewInfo* info = BandedInfoOf(GridTableViewInfo());
  return info && info->BandedHeader() ? info->BandedHeader()->ItemHeight() : 0;
}

int TkxGridColumnVertSizingObject::GetCurrentSize() {
  const int size = TkxCustomGridColumnSizingObject::GetCurrentSize();
  const int h = LineHeight();
  if (h <= 0) return size;
  // MulDiv rounds to the nearest whole number, so with lines of 20 a size of 49 gives 2 lines (40)
  // and 50 gives 3 (60). The lower limit of 1 keeps a column from shrinking to no lines.
  return std::max(1, MulDiv(size, 1, h)) * h;
}

void TkxGridColumnVertSizingObject::DragStarted() {
  TkxGridColumnHeaderViewInfo* cell = HeaderCell();
  SetOriginalSize(cell ? cell->Bounds.Height() : 0);
  if (TkxGridBandedTableController* c = BandedController())
    c->SetVertSizingColumn(dynamic_cast<TkxGridBandedColumn*>(Column()));
  TkxCustomGridColumnSizingObject::DragStarted();
}

void TkxGridColumnVertSizingObject::DragEnding(bool Accepted) {
  // Size and line height are read before the inherited ending, so the result does not depend on
  // what that call resets or lays out anew.
  const int size = GetCurrentSize();
  const int h = LineHeight();
  TkxCustomGridColumnSizingObject::DragEnding(Accepted);
  if (TkxGridBandedTableController* c = BandedController()) c->SetVertSizingColumn(nullptr);
  auto* column = dynamic_cast<TkxGridBandedColumn*>(Column());
  TkxGridTableView* view = GridTableView();
  if (!Accepted || !column || !view || h <= 0) return;
  // The division is exact: with h above 0, GetCurrentSize returned a multiple of h, so 60 at a
  // line height of 20 stores 3 lines.
  column->Position()->SetLineCount(size / h);
  view->DoColumnSizeChanged(column);
}

TkxDragAndDropObjectClass TkxGridColumnHeaderVertSizingEdgeHitTest::DragAndDropObjectClass() {
  return &TkxGridColumnVertSizingObject::StaticClass();
}

// ---------------------------------------------------------------------------
// Band width

TkxGridBandedTableController* TkxGridBandSizingObject::BandedController() const {
  return dynamic_cast<TkxGridBandedTableController*>(GridTableController());
}

void TkxGridBandSizingObject::Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridSizingObject::Init(P, AHitTest);
  if (auto* test = dynamic_cast<TkxGridBandHitTest*>(AHitTest)) band_ = test->Band;
}

TkxGridBandViewInfo* TkxGridBandSizingObject::BandViewInfo() const {
  TkxGridBandedTableViewInfo* info = BandedInfoOf(GridTableViewInfo());
  return info && info->BandedHeader() && band_
             ? info->BandedHeader()->BandsViewInfo()->FindItem(band_)
             : nullptr;
}

int TkxGridBandSizingObject::GetCurrentSize() {
  int size = TkxCustomGridSizingObject::GetCurrentSize();
  // CheckWidth corrects the size in place. Without a view info there is nothing to check against
  // and the raw size is returned.
  if (TkxGridBandViewInfo* band = BandViewInfo()) band->CheckWidth(size);
  return size;
}

TRect TkxGridBandSizingObject::GetSizingItemBounds() {
  TkxGridBandViewInfo* band = BandViewInfo();
  return band ? band->Bounds : TRect();
}

void TkxGridBandSizingObject::DragStarted() {
  TkxGridBandViewInfo* band = BandViewInfo();
  // The content width is the starting point, the same measure DragEnding later reads back for each
  // band, while GetSizingItemBounds uses the band's full bounds.
  SetOriginalSize(band ? band->ContentWidth() : 0);
  if (TkxGridBandedTableController* c = BandedController()) c->SetSizingBand(band_);
  TkxCustomGridSizingObject::DragStarted();
}

void TkxGridBandSizingObject::DragEnding(bool Accepted) {
  const int size = GetCurrentSize();
  TkxCustomGridSizingObject::DragEnding(Accepted);
  TkxGridBandedTableController* c = BandedController();
  TkxGridBandedTableView* view = band_ ? band_->GridView() : nullptr;
  // A drag that ends at its starting width forces nothing, so a band with an automatic width is
  // not pinned by a mere click on its edge.
  if (Accepted && view && size != OriginalSize()) {
    // Each layout runs the grid's layout handler, which may free the view
    // (and this object with its window) or the band.
    TkxGridViewGuard guard(view, band_);
    // Asked after each step that may run handlers; true means stop. With the view gone nothing
    // more is touched, not even the controller. With the view alive but the band gone, the
    // controller's mark is cleared here, because the early return skips the last line of the
    // method.
    const auto ended = [&] {
      if (!guard.ViewAlive()) return true;
      if (guard.Alive()) return false;
      if (c) c->SetSizingBand(nullptr);
      return true;
    };
    band_->ForceWidth(size);
    if (ended()) return;
    // With automatic widths the room is shared while the band still counts
    // as being sized (the bands left of it keep their widths); every band
    // keeps what it got, so later layouts do not share the room anew.
    TkxGridBandedTableViewInfo* info = BandedInfoOf(GridTableViewInfo());
    if (view->GetOptionsView()->ColumnAutoWidth() && info && info->Site()) {
      info->MainCalculate(info->Site()->BoundsRect());
      // All widths are collected before the first one is set, so no SetWidth can disturb a width
      // still to be read. The update lock then lets the whole set take effect together.
      std::vector<std::pair<TkxGridBand*, int>> widths;
      TkxGridBands* bands = view->Bands();
      for (int i = 0; i < bands->VisibleCount(); ++i)
        if (TkxGridBandViewInfo* band =
                info->BandedHeader()->BandsViewInfo()->FindItem(bands->VisibleItems(i)))
          widths.emplace_back(bands->VisibleItems(i), band->ContentWidth());
      view->BeginUpdate();
      for (auto& [band, width] : widths) band->SetWidth(width);
      view->EndUpdate();
      if (ended()) return;
    }
    view->DoBandSizeChanged(band_);
    // The handler may have freed the view, and the controller and this object with it, so the mark
    // is cleared only while the view lives.
    if (!guard.ViewAlive()) return;
  }
  if (c) c->SetSizingBand(nullptr);
}

TkxDragAndDropObjectClass TkxGridBandHeaderSizingEdgeHitTest::DragAndDropObjectClass() {
  return &TkxGridBandSizingObject::StaticClass();
}

// ---------------------------------------------------------------------------
// Band moving

TkxDragAndDropObjectClass TkxGridBandHeaderHitTest::DragAndDropObjectClass() {
  // A null class means that no drag starts, so a band that cannot move is stopped here and not at
  // the drop.
  return Band && Band->CanMove() ? &TkxGridBandHeaderMovingObject::StaticClass() : nullptr;
}

TkxGridBandedTableController* TkxGridBandHeaderMovingObject::BandedController() const {
  return dynamic_cast<TkxGridBandedTableController*>(GridTableController());
}

TkxGridBandsViewInfo* TkxGridBandHeaderMovingObject::BandsViewInfo() const {
  TkxGridBandedTableViewInfo* info = BandedInfoOf(GridTableViewInfo());
  return info && info->BandedHeader() ? info->BandedHeader()->BandsViewInfo() : nullptr;
}

void TkxGridBandHeaderMovingObject::Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridMovingObject::Init(P, AHitTest);
  if (auto* test = dynamic_cast<TkxGridBandHitTest*>(AHitTest)) {
    band_ = test->Band;
    sourceKind_ = test->BandContainerKind;
  }
}

// Tells whether a drop outside the headers hides the band. The band itself must allow hiding, and
// in addition either the view's BandHiding option is on or the customization form is open. A band
// that came from the form's list is hidden already, so there is nothing to remove.
bool TkxGridBandHeaderMovingObject::IsRemoving() {
  if (!band_ || IsSourceCustomizationForm()) return false;
  TkxGridBandedTableView* view = band_->GridView();
  TkxGridTableController* c = GridTableController();
  return band_->CanHide() &&
         ((view && view->GetOptionsCustomize()->BandHiding()) || (c && c->Customization()));
}

TRect TkxGridBandHeaderMovingObject::GetArrowAnchorBounds(TkxArrowPlace) {
  TkxGridBandsViewInfo* bands = BandsViewInfo();
  const int index = destinationIndex_;
  if (!bands || !band_ || index < 0 || bands->Count() == 0) return TRect();
  // Past the last band of its kind the arrows stand at that band's right edge.
  int anchor = index;
  // Example: if the last visible band of this kind has index 3, a drop at 4 is anchored to band 3.
  // Band 4, if there is one, belongs to another fixed kind, and arrows on it would point into the
  // wrong group.
  if (index > 0 && index == band_->Bands()->LastVisibleIndex(band_->FixedKind()) + 1)
    anchor = index - 1;
  anchor = std::min(anchor, bands->Count() - 1);
  TRect r = bands->Items(anchor)->HeaderViewInfo()->Bounds;
  if (anchor != index) r.Left = r.Right;
  return r;
}

TRect TkxGridBandHeaderMovingObject::GetArrowsClientBounds() {
  TRect r = TkxCustomGridMovingObject::GetArrowsClientBounds();
  // Only a band that scrolls is limited to the scrolling area; a fixed band has its drop places
  // outside it and keeps the inherited bounds.
  if (destinationKind_ == DestinationHeader && band_ && band_->FixedKind() == fkNone)
    if (TkxGridBandedTableViewInfo* info = BandedInfoOf(GridTableViewInfo()))
      info->GetHorzScrollAreaBounds(r);
  return r;
}

TkxCustomGridTableItemsListBox* TkxGridBandHeaderMovingObject::CustomizationListBox() {
  TkxGridTableController* c = GridTableController();
  auto* form =
      c ? dynamic_cast<TkxGridBandedTableCustomizationForm*>(c->CustomizationForm()) : nullptr;
  return form ? form->BandsListBox() : nullptr;
}

int TkxGridBandHeaderMovingObject::CustomizationListBoxItem() {
  TkxCustomGridTableItemsListBox* list = CustomizationListBox();
  return list ? list->Items()->IndexOfObject(band_) : -1;
}

TkxCustomGridCellViewInfo* TkxGridBandHeaderMovingObject::SourceItemViewInfo() {
  // A band from the list has no header in the layout to serve as the source.
  if (IsSourceCustomizationForm()) return nullptr;
  TkxGridBandsViewInfo* bands = BandsViewInfo();
  TkxGridBandViewInfo* band = bands && band_ ? bands->FindItem(band_) : nullptr;
  return band ? band->HeaderViewInfo() : nullptr;
}

bool TkxGridBandHeaderMovingObject::CanDrop() {
  if (!band_ || destinationIndex_ == -1) return false;
  // A band stays among the bands of its fixed kind.
  TkxGridBands* bands = band_->Bands();
  const TkxGridBandFixedKind kind = band_->FixedKind();
  // The range runs from the first visible band of the kind to one past its last, because the index
  // names a gap and not a band.
  if (destinationIndex_ < bands->FirstVisibleIndex(kind) ||
      destinationIndex_ > bands->LastVisibleIndex(kind) + 1)
    return false;
  if (!band_->Visible()) return true;
  const int index = band_->VisibleIndex();
  // Gaps on both sides of the band mean no move: for a band at visible index 2 these are 2 and 3.
  // A band that is not visible has no such place, so it returned above and may go to any gap in
  // the range.
  return destinationIndex_ != index && destinationIndex_ != index + 1;
}

// Turns the visible gap into a collection index. With bands A, B (hidden), C, D at 0 to 3, the
// visible ones are A, C, D. Dropping A at gap 2, before D, finds D's index 3; taking A out moves D
// down, so the result is 2 and the order becomes B, C, A, D.
int TkxGridBandHeaderMovingObject::TargetCollectionIndex() const {
  TkxGridBands* bands = band_ ? band_->Bands() : nullptr;
  if (!bands) return -1;
  const int index = destinationIndex_;
  int result;
  if (index <= 0) {
    result = 0;
  } else if (index >= bands->VisibleCount()) {
    result = bands->Count();
  } else if (TkxGridBand* at = bands->VisibleItems(index); at->FixedKind() == band_->FixedKind()) {
    result = at->Index();
  } else {
    // The gap lies at the end of the band's own kind and the next visible band is of another kind,
    // so the place is taken just after the previous visible band.
    result = bands->VisibleItems(index - 1)->Index() + 1;
  }
  // Taking the band out first moves the ones after it one place up.
  if (band_->Index() < result) --result;
  return result;
}

void TkxGridBandHeaderMovingObject::DragStarted() {
  if (TkxGridBandedTableController* c = BandedController()) {
    if (auto* form = dynamic_cast<TkxGridBandedTableCustomizationForm*>(c->CustomizationForm()))
      form->ActivateBandsPage();
    c->SetMovingBand(band_);
  }
  // The screen under the image is saved as the grid shows it now.
  if (Control()->HandleAllocated()) Control()->Update();
  TkxCustomGridMovingObject::DragStarted();
}

void TkxGridBandHeaderMovingObject::DragMoved(const TPoint& P, bool& Accepted) {
  int kind = DestinationHeader;
  int index = -1;
  TkxGridTableController* c = GridTableController();
  // Over the customization form the index stays -1, so Drop sees no header place and asks
  // IsRemoving instead.
  if (c && c->GetHitTest(P)->HitTestCode() == TkxGridCustomozationFormHitTest::Code)
    kind = DestinationCustomizationForm;
  else if (TkxGridBandsViewInfo* bands = BandsViewInfo())
    index = bands->GetBandInsertionIndex(P);
  // The arrows of the old place go before anything of it changes.
  if (kind != destinationKind_ || index != destinationIndex_) SetPendingPaint(true);
  destinationKind_ = kind;
  destinationIndex_ = index;
  Accepted = index != -1 || kind == DestinationCustomizationForm;
  TkxCustomGridMovingObject::DragMoved(P, Accepted);
}

void TkxGridBandHeaderMovingObject::DragEnding(bool Accepted) {
  TkxCustomGridMovingObject::DragEnding(Accepted);
  if (TkxGridBandedTableController* c = BandedController()) c->SetMovingBand(nullptr);
  // Dropping comes last, after the controller's mark is cleared, since it may free the view and
  // nothing here may be used after that.
  if (Accepted) Drop();
}

void TkxGridBandHeaderMovingObject::Drop() {
  TkxGridBandedTableView* view = dynamic_cast<TkxGridBandedTableView*>(GridTableView());
  if (!view || !band_) return;
  // The band may have left the view while it was dragged.
  TkxGridBands* bands = view->Bands();
  bool found = false;
  // Only pointers are compared, so a band already deleted is not dereferenced by this search.
  for (int i = 0; i < bands->Count() && !found; ++i) found = bands->Items(i) == band_;
  if (!found) return;
  TkxGridBand* band = band_;
  bool changed = false;
  // A band that hides takes the focus off its columns: the handler may free
  // the view, or the band.
  TkxGridViewGuard guard(view, band);
  {
    view->BeginUpdate();
    TkxFinally end([view, &guard] {
      if (guard.ViewAlive()) view->EndUpdate();
    });
    // No header place: the band is hidden if it may be, otherwise nothing changes and no event is
    // raised.
    if (destinationIndex_ == -1) {
      if (IsRemoving()) {
        band->SetVisible(false);
        changed = true;
      }
    } else if (CanDrop()) {
      // The index is worked out and set while the band's visibility is still as it was during the
      // drag. Showing a hidden band first would add it to the visible bands and shift the gap that
      // destinationIndex_ names.
      band->SetIndex(TargetCollectionIndex());
      band->SetVisible(true);
      changed = true;
    }
  }
  // The handler is called after the update lock has ended, and only if both the view and the band
  // survived the change.
  if (changed && guard.Alive()) view->DoBandPosChanged(band);
}

// ---------------------------------------------------------------------------
// Column moving

TkxGridBandedColumn* TkxGridBandedColumnHeaderMovingObject::BandedColumn() const {
  return dynamic_cast<TkxGridBandedColumn*>(Column());
}

TkxGridBandedColumnContainerZone* TkxGridBandedColumnHeaderMovingObject::BandedZone() const {
  // A null zone sends the other methods back to the table's behaviour or makes them do nothing, so
  // grouping and the customization form need no cases of their own.
  if (DestinationContainerKind() != ccHeader) return nullptr;
  auto* zone = dynamic_cast<TkxGridBandedColumnContainerZone*>(DestinationZone());
  return zone && zone->Band ? zone : nullptr;
}

TkxGridBandedTableViewInfo* TkxGridBandedColumnHeaderMovingObject::BandedViewInfo() const {
  return BandedInfoOf(GridTableViewInfo());
}

bool TkxGridBandedColumnHeaderMovingObject::UsesVerticalArrows() {
  TkxGridBandedColumnContainerZone* zone = BandedZone();
  if (zone && zone->ItemIndex == -1) return false;
  return TkxGridColumnHeaderMovingObject::UsesVerticalArrows();
}

TRect TkxGridBandedColumnHeaderMovingObject::GetArrowsClientBounds() {
  TRect r = TkxGridColumnHeaderMovingObject::GetArrowsClientBounds();
  TkxGridBandedColumnContainerZone* zone = BandedZone();
  TkxGridBandedTableViewInfo* info = BandedViewInfo();
  if (zone && info && zone->Band->FixedKind() == fkNone) info->GetHorzScrollAreaBounds(r);
  return r;
}

bool TkxGridBandedColumnHeaderMovingObject::CanDrop() {
  if (!TkxGridColumnHeaderMovingObject::CanDrop()) return false;
  TkxGridBandedColumnContainerZone* zone = BandedZone();
  TkxGridBandedColumn* column = BandedColumn();
  if (!zone || !column) return true;
  TkxGridBand* own = column->Band();
  // The hold option counts at both ends: the target band may refuse a foreign column, and the
  // column's own band may refuse to let it go. Moves within one band remain possible either way.
  const bool holding =
      zone->Band->Options()->HoldOwnColumnsOnly() || (own && own->Options()->HoldOwnColumnsOnly());
  return !holding || zone->Band == own;
}

void TkxGridBandedColumnHeaderMovingObject::ChangeColumnIndex() {
  TkxGridBandedColumnContainerZone* zone = BandedZone();
  TkxGridBandedColumn* column = BandedColumn();
  if (!zone || !column || zone->RowIndex < 0) return;
  TkxGridBandedColumnPosition* position = column->Position();
  TkxGridBandRows* rows = zone->Band->Rows();
  // The row the zone names, held before joining the band: a column joining
  // it may make a row of hidden columns visible and shift the visible rows.
  TkxGridBandRow* zoneRow =
      zone->RowIndex < rows->VisibleCount() ? rows->VisibleItems(zone->RowIndex) : nullptr;
  position->SetBandIndex(zone->Band->Index());
  TkxGridBandRow* target = zoneRow;
  if (zone->ItemIndex == -1) target = rows->Insert(zoneRow ? zoneRow->Index() : rows->Count());
  // The index is asked of the row object only now, because joining the band or inserting a row may
  // have renumbered the rows. Without a target the column goes past the last row.
  position->SetRowIndex(target ? target->Index() : rows->Count());
  TkxGridBandRow* row = position->Row();
  if (!row || zone->ColIndex < 0) return;
  // ColIndex counts visible columns, but SetColIndex counts hidden ones too, so the place is
  // looked up through the visible column standing there. Past the last visible column it becomes
  // the end of the whole row.
  position->SetColIndex(zone->ColIndex >= row->VisibleCount()
                            ? row->Count()
                            : row->VisibleItems(zone->ColIndex)->Position()->ColIndex());
}

TRect TkxGridBandedColumnHeaderMovingObject::GetHeaderArrowAnchorBounds() {
  TkxGridBandedColumnContainerZone* zone = BandedZone();
  TkxGridBandedTableViewInfo* info = BandedViewInfo();
  if (!zone || !info || !info->BandedHeader())
    return TkxGridColumnHeaderMovingObject::GetHeaderArrowAnchorBounds();
  if (zone->ItemIndex == -1) {
    TkxGridBandViewInfo* band = info->BandedHeader()->BandsViewInfo()->FindItem(zone->Band);
    if (!band) return TRect();
    TkxGridBandRowsViewInfo* rows = band->RowsViewInfo();
    TRect r = rows->Bounds;
    // The gap for a new row lies under the row before it: for row index 2 the top moves to the
    // bottom of row 1. Index 0 keeps the top of the rows area.
    if (zone->RowIndex > 0 && zone->RowIndex <= rows->Count())
      r.Top = rows->Items(zone->RowIndex - 1)->Bounds.Bottom;
    return r;
  }
  TRect r = TkxGridColumnHeaderMovingObject::GetHeaderArrowAnchorBounds();
  TkxGridBandedTableView* view = info->BandedView();
  // Over the right half of the cell the place is right of it.
  if (zone->ItemIndex < view->GetVisibleColumnCount() &&
      zone->ColIndex != view->GetVisibleColumn(zone->ItemIndex)->Position()->VisibleColIndex())
    r.Left = r.Right;
  return r;
}

bool TkxGridBandedColumnHeaderMovingObject::IsPositionChanged() {
  TkxGridBandedColumnContainerZone* zone = BandedZone();
  TkxGridBandedColumn* column = BandedColumn();
  if (!zone || !column) return TkxGridColumnHeaderMovingObject::IsPositionChanged();
  // Out of the group-by box anywhere into the header panel ungroups.
  if (SourceItemContainerKind() == ccGroupByBox) return true;
  if (zone->Band != column->Band()) return true;
  TkxGridBandedColumnPosition* position = column->Position();
  const int row = position->VisibleRowIndex();
  if (zone->ItemIndex == -1) {
    TkxGridBandRow* own = position->Row();
    // Leaving a row shared with other visible columns for a row of its own is a change wherever
    // the new row goes.
    if (own && own->VisibleCount() > 1) return true;
    // Alone in its row, the column would only recreate that row just above or below itself: from
    // row 2, the gaps 2 and 3 change nothing.
    return zone->RowIndex != row && zone->RowIndex != row + 1;
  }
  if (zone->RowIndex != row) return true;
  const int col = position->VisibleColIndex();
  // As with bands, the gaps on both sides of the column are its present place: for column 1 these
  // are 1 and 2.
  return zone->ColIndex != col && zone->ColIndex != col + 1;
}

TkxDragAndDropObjectClass TkxGridBandedTableController::GetColumnHeaderMovingObjectClass() {
  return &TkxGridBandedColumnHeaderMovingObject::StaticClass();
}

KL_CLASS_IMPL(TkxGridColumnVertSizingObject)
KL_CLASS_IMPL(TkxGridBandSizingObject)
KL_CLASS_IMPL(TkxGridBandHeaderMovingObject)
KL_CLASS_IMPL(TkxGridBandedColumnHeaderMovingObject)
