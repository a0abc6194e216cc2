/*
 * Lays out and hit-tests the cells that stand for columns, both in the header panel and in the
 * group-by box. A container owns one slot per column and makes a cell on first access; each cell
 * in turn owns small areas that claim room from its text. Column widths are settled first, then
 * the container places its cells, then each cell places its areas and keeps the rest for text. Hit
 * tests run the other way, from areas to cell to container. CachedWidth, RealWidth and
 * BorderOverlap tie these steps together, so whatever changes a cell's bounds must keep them in
 * step.
 */
#include "kxGridTableHeaderViewInfo.h"

#include <algorithm>
#include <climits>

#include "kxFinally.h"
#include "kxGridConsts.h"
#include "kxGridFilterPopup.h"
#include "kxGridViewGuard.h"

// ---------------------------------------------------------------------------
// Class references

TkxGridColumnHeaderViewInfo* TkxGridColumnHeaderViewInfoMeta::CreateHeader(
    TkxGridColumnContainerViewInfo*, TkxGridColumn*) const {
  // Ctor passes the call up to Base when the class is abstract or has no constructor taking a
  // container and a column. That chain ends here.
  AbstractError(ClassName().c_str());
}

int TkxGridColumnHeaderViewInfoMeta::GetBorderWidthOf(
    TkxCustomLookAndFeelPainterClass APainter) const {
  return TkxGridColumnHeaderViewInfo::BorderWidthOf(APainter);
}

int TkxGridColumnHeaderViewInfo::BorderWidthOf(TkxCustomLookAndFeelPainterClass APainter) {
  // Without a painter the edge counts as 0 wide, so callers can measure before a look and feel is
  // known.
  return APainter ? APainter->HeaderEdgeWidth() : 0;
}

TkxGridColumnHeaderAreaViewInfo* TkxGridColumnHeaderAreaViewInfoMeta::CreateArea(
    TkxGridColumnHeaderViewInfo*) const {
  AbstractError(ClassName().c_str());
}

TObject* TkxGridHeaderViewInfoSpecificMeta::CreateSpecific(TkxGridHeaderViewInfo*) const {
  AbstractError(ClassName().c_str());
}

namespace {

// Gives the metaclass of the cell's actual class. A descendant that declares its own static
// BorderWidthOf therefore changes the border width used here without overriding GetBorderWidth.
TkxGridColumnHeaderViewInfoClass HeaderClassOf(const TkxGridColumnHeaderViewInfo* AHeader) {
  return static_cast<TkxGridColumnHeaderViewInfoClass>(AHeader->ClassType());
}

}  // namespace

// ---------------------------------------------------------------------------
// Column container

void TkxGridColumnContainerViewInfo::AfterConstruction() {
  TkxCustomGridPartViewInfo::AfterConstruction();
  // GetColumnCount is pure virtual in this class, so it can't be asked from the constructor. The
  // number of slots is fixed here, and ItemCount answers from it rather than from the view's
  // current columns.
  items_.assign(GetColumnCount(), nullptr);
}

TkxGridColumnContainerViewInfo::~TkxGridColumnContainerViewInfo() {
  // The cells go while the container still exists: a filter button's destructor reaches the
  // controller through its header cell and this container.
  for (TkxGridColumnHeaderViewInfo*& item : items_)
    if (item) {
      item->Free();
      item = nullptr;
    }
}

int TkxGridColumnContainerViewInfo::ItemHeight() {
  // -1 marks a height not yet calculated. CalculateItemHeight must not ask for ItemHeight itself,
  // since the mark is still in place while it runs and the calls would recurse.
  if (itemHeight_ == -1) itemHeight_ = CalculateItemHeight();
  return itemHeight_;
}

TkxGridColumnHeaderViewInfo* TkxGridColumnContainerViewInfo::Items(int AIndex) {
  // An index out of range gives nullptr, but GetColumn isn't checked here: the cell is made for
  // whatever column it returns.
  if (AIndex < 0 || AIndex >= ItemCount()) return nullptr;
  if (!items_[AIndex]) items_[AIndex] = GetItemClass()->CreateHeader(this, GetColumn(AIndex));
  return items_[AIndex];
}

TkxGridColumnHeaderViewInfo* TkxGridColumnContainerViewInfo::FindItem(TkxGridColumn* AColumn) {
  // Compares columns before touching Items, so a search makes at most the one cell that matches.
  for (int i = 0; i < ItemCount(); ++i)
    if (GetColumn(i) == AColumn) return Items(i);
  return nullptr;
}

int TkxGridColumnContainerViewInfo::GetColumnIndent(TkxGridColumn* AColumn) {
  // Only the leftmost column carries the indent. With an indent of 20, a leftmost column of width
  // 100 gets a cell of 120 and the next column of width 100 gets 100. GetRealWidth takes the
  // indent off again.
  return AColumn && AColumn->IsMostLeft() ? TableViewInfo()->GetLevelsIndent() : 0;
}

int TkxGridColumnContainerViewInfo::CalculateItemHeight() {
  // The container's own parameters are read without calculating it: that
  // would ask its width, which may need the item heights.
  TkxViewParams params;
  GetViewParams(params);
  // Text height plus 4 plus two borders: a font height of 13 and a border of 2 give 13 + 4 + 4 =
  // 21. This is also the fallback for the derived containers when their cells yield no height.
  return GetItemClass()->GetCellHeightOf(GridViewInfo()->GetFontHeight(params.Font),
                                         TableView()->GetLookAndFeelPainter());
}

int TkxGridColumnContainerViewInfo::GetColumnMinWidth(TkxGridColumn* AColumn) {
  return GetColumnIndent(AColumn) + AColumn->MinWidth();
}

int TkxGridColumnContainerViewInfo::GetColumnWidth(TkxGridColumn* AColumn) {
  return GetColumnIndent(AColumn) + AColumn->Width();
}

TkxGridColumnHeaderViewInfoClass TkxGridColumnContainerViewInfo::GetItemClass() {
  return &TkxGridColumnHeaderViewInfo::StaticClass();
}

void TkxGridColumnContainerViewInfo::GetZonesAreaBounds(TRect& R) {
  R = Bounds;
  // Reaches past the last cell to the client's right edge, so a point in the empty space there
  // still falls in the last zone.
  R.Right = TableViewInfo()->GetClientBounds().Right;
}

// Cuts the area into zones at the cells' horizontal middles; zone i means "insert before item i"
// and zone ItemCount() means "after the last". Cells at 0..100 and 100..200 split at 50 and 150,
// so x = 40 gives 0, x = 120 gives 1 and x = 170 gives 2. An empty container is one zone with
// index 0. The cells' vertical positions play no part, even in the staircase of the group-by box.
TkxGridColumnContainerZone* TkxGridColumnContainerViewInfo::GetZone(const TPoint& P) {
  if (!GetVisible()) return nullptr;
  TRect area;
  GetZonesAreaBounds(area);
  if (!area.Contains(P)) return nullptr;
  TRect zone = area;
  // The loop runs one step past the last item to cover the stretch from its middle to the right
  // end of the area.
  for (int i = 0; i <= ItemCount(); ++i) {
    if (i < ItemCount()) {
      const TRect& item = Items(i)->Bounds;
      zone.Right = (item.Left + item.Right) / 2;
    } else {
      zone.Right = area.Right;
    }
    if (zone.Contains(P)) return Create<TkxGridColumnContainerZone>(i);
    zone.Left = zone.Right;
  }
  return nullptr;
}

void TkxGridColumnContainerViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridPartViewInfo::InitHitTest(AHitTest);
  if (auto* test = dynamic_cast<TkxCustomGridColumnHitTest*>(AHitTest))
    test->ColumnContainerKind = GetKind();
}

void TkxGridColumnContainerViewInfo::Offset(int DX, int DY) {
  TkxCustomGridPartViewInfo::Offset(DX, DY);
  // Walks the slots directly instead of through Items, so moving the container doesn't make cells
  // that nobody has asked for.
  for (TkxGridColumnHeaderViewInfo* item : items_)
    if (item) item->Offset(DX, DY);
}

void TkxGridColumnContainerViewInfo::ResetCalculated() {
  TkxCustomGridPartViewInfo::ResetCalculated();
  for (TkxGridColumnHeaderViewInfo* item : items_)
    if (item) item->ResetCalculated();
}

TkxCustomGridHitTest* TkxGridColumnContainerViewInfo::GetHitTest(const TPoint& P) {
  // Cells are asked from left to right, and the first answer wins. The order matters at a shared
  // border: a sizing edge reaches into the cell on its right, and it is found there because its
  // own cell is asked first.
  for (int i = 0; i < ItemCount(); ++i)
    if (TkxCustomGridHitTest* test = Items(i)->GetHitTest(P)) return test;
  return TkxCustomGridPartViewInfo::GetHitTest(P);
}

// ---------------------------------------------------------------------------
// Header panel

int TkxGridHeaderViewInfoSpecific::GetItemHeight() { return container_->ItemHeight(); }

void TkxGridHeaderViewInfo::AfterConstruction() {
  TkxGridColumnContainerViewInfo::AfterConstruction();
  TClass cls = TableViewInfo()->GetHeaderViewInfoSpecificClass();
  // A null class, or one that isn't a TkxGridHeaderViewInfoSpecificMeta, falls back to the default
  // helper, so specific_ is made from a fitting metaclass in either case.
  auto* meta = dynamic_cast<const TkxGridHeaderViewInfoSpecificMeta*>(cls);
  if (!meta) meta = &TkxGridHeaderViewInfoSpecific::StaticClass();
  specific_ = static_cast<TkxGridHeaderViewInfoSpecific*>(meta->CreateSpecific(this));
}

TkxGridHeaderViewInfo::~TkxGridHeaderViewInfo() {
  if (specific_) specific_->Free();
}

bool TkxGridHeaderViewInfo::IsAutoWidth() {
  return TableView()->GetOptionsView()->ColumnAutoWidth();
}

bool TkxGridHeaderViewInfo::HasFixedHeight() {
  return TableView()->GetOptionsView()->HeaderHeight() != 0;
}

void TkxGridHeaderViewInfo::CalculateColumnWidths() {
  if (IsAutoWidth()) CalculateColumnAutoWidths();
}

// Shares the client width out among the columns. The limits of every cell are gathered first,
// because DistributeWidth needs them all, and only then are the results written back with
// SetWidth.
void TkxGridHeaderViewInfo::CalculateColumnAutoWidths() {
  TkxAutoWidthObject* widths = Create<TkxAutoWidthObject>(ItemCount());
  TkxFinally free([widths] { widths->Free(); });
  for (int i = 0; i < ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* item = Items(i);
    TkxAutoWidthItem* width = widths->NewItem();
    width->MinWidth = item->GetMinWidth();
    width->Width = item->CalculateWidth();
    width->Fixed = item->Column()->HasFixedWidth();
  }
  widths->AvailableWidth = TableViewInfo()->GetClientWidth();
  widths->DistributeWidth();
  // SetWidth stores the result in CachedWidth, which CalculateWidth then prefers to the column's
  // own width. This is how the distributed widths reach CalculateItems.
  for (int i = 0; i < ItemCount(); ++i) Items(i)->SetWidth(widths->ItemAt(i)->AutoWidth);
}

void TkxGridHeaderViewInfo::CalculateItems() {
  TRect area;
  GetItemsAreaBounds(area);
  int left = area.Left;
  // The position advances by the width asked for, not by the resulting bounds. Widths of 100 and
  // 80 put the cells at 0 and 100, and a cell that reaches over its left neighbour's edge adjusts
  // for that itself in Calculate.
  for (int i = 0; i < ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* item = Items(i);
    const int width = item->CalculateWidth();
    item->Calculate(left, area.Top, width, ItemHeight());
    left += width;
  }
}

bool TkxGridHeaderViewInfo::DrawBackground(TkxCanvas* ACanvas, const TRect& R) {
  TBitmap* bitmap = GetHeaderBitmap();
  // False tells the caller that nothing was painted.
  if (!bitmap) return false;
  ACanvas->FillRect(R, bitmap);
  return true;
}

TBitmap* TkxGridHeaderViewInfo::GetHeaderBitmap() {
  return TableView()->GetBackgroundBitmaps()->GetBitmap(TkxGridTableBackgroundBitmaps::Header);
}

// Goes through specific_, whose default leads back to ItemHeight, so a replaced helper can make
// the panel higher than its cells.
int TkxGridHeaderViewInfo::CalculateHeight() { return specific_->GetHeight(); }

int TkxGridHeaderViewInfo::CalculateWidth() {
  return TableViewInfo()->RowsViewInfo()->GetColumnsWidth();
}

TClass TkxGridHeaderViewInfo::GetHitTestClass() { return &TkxGridHeaderHitTest::StaticClass(); }

void TkxGridHeaderViewInfo::GetViewParams(TkxViewParams& AParams) {
  TableView()->GetStyles()->GetHeaderParams(nullptr, AParams);
}

bool TkxGridHeaderViewInfo::GetVisible() { return TableView()->GetOptionsView()->Header(); }

int TkxGridHeaderViewInfo::GetWidth() {
  int width = 0;
  for (int i = 0; i < ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* item = Items(i);
    // An item not yet calculated has its width from its parameters.
    item->CheckCalculateParams();
    width += item->GetWidth();
  }
  return width;
}

void TkxGridHeaderViewInfo::Offset(int DX, int DY) {
  TkxGridColumnContainerViewInfo::Offset(DX, DY);
  for (int i = 0; i < ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* item = Items(i);
    // A move can carry cells into or out of the client area, and the inherited Offset doesn't
    // update their Visible flag. The check uses the bounds after the move.
    item->CalculateVisibility(item->Bounds.Left, item->Bounds.Width());
  }
}

void TkxGridHeaderViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxGridColumnContainerViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  // Must follow the inherited call, because the item area is read from the Bounds it sets.
  CalculateItems();
}

// A hidden header is laid out in full so that its cells get their widths, and then its height and
// bounds are cleared so that it takes up no room. The content bounds are reset because they would
// still reflect the old Bounds.
void TkxGridHeaderViewInfo::CalculateInvisible() {
  if (!CalculatesWhenInvisible()) {
    TkxGridColumnContainerViewInfo::CalculateInvisible();
    return;
  }
  CalculateVisible();
  CalculatedHeight = 0;
  Bounds = TRect();
  ResetContentBounds();
}

void TkxGridHeaderViewInfo::CalculateVisible() {
  // Widths come first: the cells are laid out with the CachedWidth values that this step leaves
  // behind.
  CalculateColumnWidths();
  TkxGridColumnContainerViewInfo::CalculateVisible();
}

int TkxGridHeaderViewInfo::CalculateItemHeight() {
  // A nonzero HeaderHeight option wins outright. Otherwise the highest visible cell decides, and
  // when no cell gives a height the plain text height is used.
  if (int height = TableView()->GetOptionsView()->HeaderHeight()) return height;
  int height = 0;
  for (int i = 0; i < ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* item = Items(i);
    if (item->GetVisible()) height = std::max(height, item->CalculateHeight());
  }
  return height ? height : TkxGridColumnContainerViewInfo::CalculateItemHeight();
}

bool TkxGridHeaderViewInfo::GetAutoHeight() {
  return TableView()->GetOptionsView()->HeaderAutoHeight();
}

TkxGridColumn* TkxGridHeaderViewInfo::GetColumn(int AIndex) {
  return TableView()->GetVisibleColumn(AIndex);
}

int TkxGridHeaderViewInfo::GetColumnCount() { return TableView()->GetVisibleColumnCount(); }

TkxBorders TkxGridHeaderViewInfo::GetColumnNeighbors(TkxGridColumn* AColumn) {
  TkxBorders result;
  // An edge is reported as shared only where another column adjoins, so the outer sides of the
  // first and last cells have no neighbour. The cell hands the result to the painter in
  // GetBorders.
  if (!AColumn->IsMostLeft()) result.Include(bLeft);
  if (!AColumn->IsMostRight()) result.Include(bRight);
  return result;
}

bool TkxGridHeaderViewInfo::GetItemMultiLinePainting() {
  return TkxGridColumnContainerViewInfo::GetItemMultiLinePainting() || HasFixedHeight();
}

void TkxGridHeaderViewInfo::GetZonesAreaBounds(TRect& R) {
  TkxGridColumnContainerViewInfo::GetZonesAreaBounds(R);
  // Accepts a point up to 15 pixels above or below the panel, so a dragged header needn't stay
  // exactly on it.
  InflateRect(R, 0, 15);
}

void TkxGridHeaderViewInfo::ApplyColumnWidths() {
  TkxGridTableView* view = TableView();
  view->BeginUpdate();
  // Runs on leaving the scope, also by an exception, so the view's BeginUpdate is matched.
  TkxFinally end([view] { view->EndUpdate(); });
  for (int i = 0; i < ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* item = Items(i);
    // Writes back the width without the indent. GetColumnWidth adds the indent on its own, so
    // storing the full cell width would widen the leftmost column by the indent on every pass.
    item->Column()->SetWidth(item->GetRealWidth());
  }
}

// ---------------------------------------------------------------------------
// Group-by box

int TkxGridGroupByBoxViewInfo::CalculateHeight() {
  const int count = ItemCount();
  // An empty box is sized for its caption: a font height of 13 gives 13 + 4 + 2 + 16 = 35.
  if (count == 0) {
    TkxViewParams params;
    GetViewParams(params);
    return GridViewInfo()->GetFontHeight(params.Font) + 4 + 2 + 16;
  }
  const int itemHeight = ItemHeight();
  // Each further item adds half a height, with 8 pixels above and below. For three items of height
  // 21 this is 10 * 4 + 1 + 16 = 57, which matches Calculate: tops at 8, 18 and 28, a last bottom
  // at 49, and 8 more. The odd pixel is added once because the halves are rounded down.
  return itemHeight / 2 * (count + 1) + (itemHeight & 1) + 16;
}

int TkxGridGroupByBoxViewInfo::CalculateWidth() { return TableViewInfo()->GetClientWidth(); }

TBitmap* TkxGridGroupByBoxViewInfo::GetBackgroundBitmap() {
  return TableView()->GetBackgroundBitmaps()->GetBitmap(TkxGridTableBackgroundBitmaps::GroupByBox);
}

TClass TkxGridGroupByBoxViewInfo::GetHitTestClass() {
  return &TkxGridGroupByBoxHitTest::StaticClass();
}

void TkxGridGroupByBoxViewInfo::GetText(AnsiString& AText) {
  // The caption appears only while no column is grouped; afterwards the cells take its place.
  AText = ItemCount() ? AnsiString() : LoadResourceStringText(&SkxGridGroupByBoxCaption);
}

void TkxGridGroupByBoxViewInfo::GetTextAreaBounds(TRect& R) {
  TkxGridColumnContainerViewInfo::GetTextAreaBounds(R);
  R.Left += 6;
}

void TkxGridGroupByBoxViewInfo::GetViewParams(TkxViewParams& AParams) {
  TableView()->GetStyles()->ResolveViewParams(TkxGridTableViewStyles::GroupByBox, nullptr, nullptr,
                                              AParams);
}

bool TkxGridGroupByBoxViewInfo::GetVisible() { return TableView()->GetOptionsView()->GroupByBox(); }

void TkxGridGroupByBoxViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxGridColumnContainerViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  const int itemHeight = ItemHeight();
  int left = Bounds.Left + 6;
  int top = Bounds.Top + 8;
  // Builds the staircase: every item starts 4 pixels right of the previous one and half an item
  // height lower. CalculateHeight and GetLinkRect rely on these steps, so all three must change
  // together.
  for (int i = 0; i < ItemCount(); ++i) {
    TkxGridColumnHeaderViewInfo* item = Items(i);
    const int width = item->CalculateWidth();
    item->Calculate(left, top, width, itemHeight);
    left += width + 4;
    top += itemHeight / 2;
  }
}

int TkxGridGroupByBoxViewInfo::CalculateItemHeight() {
  // The items' own, text-based heights: an item's CalculateHeight answers
  // this very height.
  int height = 0;
  // The qualified call bypasses the override in the group-by box cell. A virtual call would come
  // back to ItemHeight before its cache is filled and recurse without end.
  for (int i = 0; i < ItemCount(); ++i)
    height = std::max(height, Items(i)->TkxGridColumnHeaderViewInfo::CalculateHeight());
  return height ? height : TkxGridColumnContainerViewInfo::CalculateItemHeight();
}

TkxGridColumn* TkxGridGroupByBoxViewInfo::GetColumn(int AIndex) {
  return TableView()->GetGroupedColumn(AIndex);
}

int TkxGridGroupByBoxViewInfo::GetColumnCount() { return TableView()->GetGroupedColumnCount(); }

int TkxGridGroupByBoxViewInfo::GetColumnWidth(TkxGridColumn* AColumn) {
  // Cells here are as wide as their content, whatever the column's width in the grid. A column
  // that isn't grouped gives 0.
  TkxGridColumnHeaderViewInfo* item = FindItem(AColumn);
  return item ? item->GetBestFitWidth() : 0;
}

TkxGridColumnHeaderViewInfoClass TkxGridGroupByBoxViewInfo::GetItemClass() {
  return &TkxGridGroupByBoxColumnHeaderViewInfo::StaticClass();
}

// The two rectangles form an L from one step to the next. For an item with right 100 and bottom
// 50, the vertical part is 92..93 by 50..54 and the horizontal part 92..104 by 53..54. It ends at
// 104, where Calculate starts the next item.
void TkxGridGroupByBoxViewInfo::GetLinkRect(int AIndex, bool AIsHorizontal, TRect& R) {
  const TRect item = Items(AIndex)->Bounds;
  R = item;
  R.Left = R.Right - 8;
  R.Top = item.Bottom;
  R.Bottom = item.Bottom + 4;
  if (AIsHorizontal) {
    R.Top = R.Bottom - 1;
    R.Right = item.Right + 4;
  } else {
    R.Right = R.Left + 1;
  }
}

// ---------------------------------------------------------------------------
// Column header cell

TkxGridColumnHeaderViewInfo::TkxGridColumnHeaderViewInfo(TkxGridColumnContainerViewInfo* AContainer,
                                                         TkxGridColumn* AColumn)
    : TkxCustomGridViewCellViewInfo(AContainer->GridViewInfo()),
      container_(AContainer),
      column_(AColumn) {}

void TkxGridColumnHeaderViewInfo::AfterConstruction() {
  TkxCustomGridViewCellViewInfo::AfterConstruction();
  // The set of areas is settled once, when the cell is made. A sorting mark, filter button or
  // glyph that appears later isn't added to an existing cell.
  EnumAreaClasses([this](TkxGridColumnHeaderAreaViewInfoClass AClass) {
    areas_.push_back(AClass->CreateArea(this));
  });
}

TkxGridColumnHeaderViewInfo::~TkxGridColumnHeaderViewInfo() {
  for (TkxGridColumnHeaderAreaViewInfo*& area : areas_) {
    area->Free();
    area = nullptr;
  }
}

TkxCustomLookAndFeelPainterClass TkxGridColumnHeaderViewInfo::LookAndFeelPainter() const {
  return TableView()->GetLookAndFeelPainter();
}

// The order here has two effects. Hit tests ask the sizing edge first, so it wins where it
// overlaps the filter button. Areas that occupy space are placed from the outside in, so with both
// on the right the filter button is outermost and the sorting mark sits to its left.
void TkxGridColumnHeaderViewInfo::EnumAreaClasses(
    const std::function<void(TkxGridColumnHeaderAreaViewInfoClass)>& AProc) {
  if (CanHorzSize()) AProc(&TkxGridColumnHeaderHorzSizingEdgeViewInfo::StaticClass());
  if (CanShowFilterButton()) AProc(&TkxGridColumnHeaderFilterButtonViewInfo::StaticClass());
  if (CanShowSortingMark()) AProc(&TkxGridColumnHeaderSortingMarkViewInfo::StaticClass());
  if (HasGlyph()) AProc(&TkxGridColumnHeaderGlyphViewInfo::StaticClass());
}

bool TkxGridColumnHeaderViewInfo::GetHasLeftAreas() {
  for (TkxGridColumnHeaderAreaViewInfo* area : areas_)
    if (area->OccupiesSpace() && area->GetAlignmentHorz() == taLeftJustify) return true;
  return false;
}

bool TkxGridColumnHeaderViewInfo::GetHasRightAreas() {
  for (TkxGridColumnHeaderAreaViewInfo* area : areas_)
    if (area->OccupiesSpace() && area->GetAlignmentHorz() == taRightJustify) return true;
  return false;
}

// Insets the content by 2, lets each area cut off its share, then leaves a gap of 2 on each side
// that has areas. Content of 0..100 becomes 2..98, a button 16 wide on the right leaves 2..82, and
// the gap makes it 2..80. GetBestFitWidth adds up the same amounts and must agree with this.
void TkxGridColumnHeaderViewInfo::CalculateTextAreaBounds() {
  TextAreaBounds = GetContentBounds();
  InflateRect(TextAreaBounds, -2, -2);
  for (TkxGridColumnHeaderAreaViewInfo* area : areas_) area->CalculateArea(Bounds, TextAreaBounds);
  if (HasLeftAreas) TextAreaBounds.Left += 2;
  if (HasRightAreas) TextAreaBounds.Right -= 2;
}

void TkxGridColumnHeaderViewInfo::CalculateVisibility(int ALeft, int AWidth) {
  const TRect client = TableViewInfo()->GetClientBounds();
  // Cells that merely touch the client area don't count. With a client of 0..500, a cell starting
  // at 500 is out, and so is one at -80 with width 80.
  Visible = ALeft < client.Right && client.Left < ALeft + AWidth;
}

bool TkxGridColumnHeaderViewInfo::CanShowFilterButton() { return column_->CanFilter(true); }

bool TkxGridColumnHeaderViewInfo::CanHorzSize() {
  // Sizing is offered in the header panel alone; a cell in the group-by box has no sizing edge.
  return column_->CanHorzSize() && container_->GetKind() == ccHeader;
}

bool TkxGridColumnHeaderViewInfo::CanShowSortingMark() { return column_->SortOrder() != soNone; }

void TkxGridColumnHeaderViewInfo::CheckWidth(int& AWidth) {
  // GetMaxWidth doesn't go below GetMinWidth, so applying the maximum second can't undo the
  // minimum.
  AWidth = std::max(AWidth, GetMinWidth());
  AWidth = std::min(AWidth, GetMaxWidth());
}

// Measures back from the right edge, which skips both the border overlap and the indent. Bounds of
// 0..120 with an indent of 20 give 20.
int TkxGridColumnHeaderViewInfo::GetDataLeft() { return Bounds.Right - GetRealWidth(); }

int TkxGridColumnHeaderViewInfo::GetRealWidth() {
  // 0 means not calculated. SetWidth and Calculate set it back whenever the width may have
  // changed.
  if (RealWidth == 0) {
    CheckCalculateParams();
    RealWidth = GetWidth() - container_->GetColumnIndent(column_);
  }
  return RealWidth;
}

bool TkxGridColumnHeaderViewInfo::GetIsPressed() {
  if (State() == gcsPressed) return true;
  TkxGridTableController* controller = TableViewInfo()->TableController();
  // The controller remembers the pressed column, so a cell made anew during a press still shows as
  // pressed.
  return controller && controller->PressedColumn() == column_;
}

// Without auto width there is no limit. With it, the cell may take what the others can spare. With
// a client width of 500, minimums of 50 and a first column of width 100, the middle of three
// columns may reach 500 - 100 - 50 = 350, and the last 500 - 50 - 50 = 400. The result stays at or
// above the cell's own minimum.
int TkxGridColumnHeaderViewInfo::GetMaxWidth() {
  if (!TableView()->GetOptionsView()->ColumnAutoWidth()) return INT_MAX;
  int width = TableViewInfo()->GetClientWidth();
  const int count = container_->ItemCount();
  int index = -1;
  for (int i = 0; i < count; ++i)
    if (container_->Items(i) == this) index = i;
  for (int i = 0; i < count; ++i) {
    if (i == index) continue;
    TkxGridColumnHeaderViewInfo* item = container_->Items(i);
    // The last column leaves the others their minimum widths; another column
    // keeps the widths of those left of it.
    width -= index != count - 1 && i < index ? item->GetWidth() : item->GetMinWidth();
  }
  return std::max(width, GetMinWidth());
}

int TkxGridColumnHeaderViewInfo::GetMinWidth() { return container_->GetColumnMinWidth(column_); }

bool TkxGridColumnHeaderViewInfo::HasGlyph() {
  TBitmap* glyph = column_->HeaderGlyph();
  return glyph && !glyph->Empty();
}

// Adds up borders, text, the inset of 2 on both sides, gaps and areas. With borders of 1, text of
// 50 and one button of 16 on the right, this is 1 + 50 + 4 + 1 + 2 + 16 = 74. BorderOverlap comes
// off because GetWidth leaves it out too.
int TkxGridColumnHeaderViewInfo::GetBestFitWidth() {
  CheckCalculateParams();
  int width =
      GetBorderWidthOfSide(bLeft) + TextWidth() + 4 + GetBorderWidthOfSide(bRight) - BorderOverlap;
  if (HasLeftAreas) width += 2;
  if (HasRightAreas) width += 2;
  for (TkxGridColumnHeaderAreaViewInfo* area : areas_)
    if (area->OccupiesSpace()) width += area->CalculateWidth();
  return width;
}

int TkxGridColumnHeaderViewInfo::CalculateHeight() {
  CheckCalculateParams();
  return GetTextCellHeight(GridViewInfo(), GridViewInfo()->GetFontHeight(Params.Font));
}

int TkxGridColumnHeaderViewInfo::CalculateWidth() {
  // -1 means no width has been assigned, so the container decides: the column's width plus indent
  // in the header, the best fit in the group-by box.
  return CachedWidth != -1 ? CachedWidth : container_->GetColumnWidth(column_);
}

bool TkxGridColumnHeaderViewInfo::DoCustomDraw(TkxCanvas* ACanvas) {
  TkxGridColumn* column = column_;
  // The column's handler may free the column or the view: CustomDraw ends
  // the paint then.
  TkxGridViewGuard guard(TableView(), column);
  // The column's handler goes first, and the view's runs only if that one declines. The guard is
  // asked before anything else is touched, and true is returned when the view or column is gone.
  if (column->DoCustomDrawHeader(ACanvas, this) || !guard.Alive()) return true;
  TkxGridTableView* view = column->GridView();
  return view && view->DoCustomDrawColumnHeader(ACanvas, this);
}

void TkxGridColumnHeaderViewInfo::DoCalculateParams() {
  // Neighbors must be set before the inherited calculation, because GetBorders reads it. The two
  // area flags must be set before CalculateTextAreaBounds, which uses them for the gaps.
  Neighbors = container_->GetColumnNeighbors(column_);
  HasLeftAreas = GetHasLeftAreas();
  HasRightAreas = GetHasRightAreas();
  TkxCustomGridViewCellViewInfo::DoCalculateParams();
  CalculateTextAreaBounds();
}

TAlignment TkxGridColumnHeaderViewInfo::GetAlignmentHorz() {
  return column_->HeaderAlignmentHorz();
}

TkxAlignmentVert TkxGridColumnHeaderViewInfo::GetAlignmentVert() {
  return column_->HeaderAlignmentVert();
}

TBitmap* TkxGridColumnHeaderViewInfo::GetBackgroundBitmap() {
  // Cells of the group-by box take the header's bitmap as well, not that of the box.
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  return header ? header->GetHeaderBitmap() : nullptr;
}

TkxBorders TkxGridColumnHeaderViewInfo::GetBorders() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return painter ? painter->HeaderEdgeSet(Neighbors) : kxAllBorders;
}

int TkxGridColumnHeaderViewInfo::GetBorderWidth(TkxBorder) {
  return HeaderClassOf(this)->GetBorderWidthOf(LookAndFeelPainter());
}

int TkxGridColumnHeaderViewInfo::GetCellHeight(int ATextHeight, int AFontHeight) {
  // The border counts twice, once for the top edge and once for the bottom.
  return TkxCustomGridViewCellViewInfo::GetCellHeight(ATextHeight, AFontHeight) +
         2 * HeaderClassOf(this)->GetBorderWidthOf(LookAndFeelPainter());
}

TClass TkxGridColumnHeaderViewInfo::GetHitTestClass() {
  return &TkxGridColumnHeaderHitTest::StaticClass();
}

bool TkxGridColumnHeaderViewInfo::IsPressable() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return painter && painter->IsHeaderHotTrack();
}

bool TkxGridColumnHeaderViewInfo::GetMultiLine() { return container_->GetAutoHeight(); }

bool TkxGridColumnHeaderViewInfo::GetMultiLinePainting() {
  return TkxCustomGridViewCellViewInfo::GetMultiLinePainting() ||
         container_->GetItemMultiLinePainting();
}

bool TkxGridColumnHeaderViewInfo::GetShowEndEllipsis() {
  return TableView()->GetOptionsView()->HeaderEndEllipsis();
}

void TkxGridColumnHeaderViewInfo::GetText(AnsiString& AText) { AText = column_->Caption(); }

void TkxGridColumnHeaderViewInfo::GetViewParams(TkxViewParams& AParams) {
  column_->GetStyles()->GetHeaderParams(AParams);
}

bool TkxGridColumnHeaderViewInfo::HasCustomDraw() {
  TkxGridTableView* view = column_->GridView();
  return static_cast<bool>(column_->OnCustomDrawHeader) ||
         (view && static_cast<bool>(view->OnCustomDrawColumnHeader));
}

void TkxGridColumnHeaderViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  // The container fills in its part first, so that whatever the cell sets afterwards stands.
  container_->InitHitTest(AHitTest);
  TkxCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* test = dynamic_cast<TkxCustomGridColumnHitTest*>(AHitTest)) test->Column = column_;
}

void TkxGridColumnHeaderViewInfo::Offset(int DX, int DY) {
  TkxCustomGridViewCellViewInfo::Offset(DX, DY);
  OffsetRect(TextAreaBounds, DX, DY);
  for (TkxGridColumnHeaderAreaViewInfo* area : areas_) area->Offset(DX, DY);
}

// Assigns a width ahead of the full layout. A cell at 99 with an overlap of 1 and a Value of 80
// ends at 180, and GetWidth still answers 80. From here on CalculateWidth returns Value instead of
// asking the container.
void TkxGridColumnHeaderViewInfo::SetWidth(int Value) {
  // The bounds reach over the left neighbour by BorderOverlap.
  Bounds.Right = Bounds.Left + Value + BorderOverlap;
  ResetContentBounds();
  CachedWidth = Value;
  RealWidth = 0;
}

void TkxGridColumnHeaderViewInfo::StateChanged() {
  TkxCustomGridViewCellViewInfo::StateChanged();
  // The capture is taken on pressing and given up when the state returns to none. Other states
  // leave it as it is.
  if (State() == gcsPressed)
    SetMouseCapture(true);
  else if (State() == gcsNone)
    SetMouseCapture(false);
}

// Places the cell; -1 for a width or height means its own. With a border of 1, a cell asked for at
// 100 with width 80 and no left edge gets bounds 99..180 and a BorderOverlap of 1, so GetWidth
// still gives 80. The parameters must be calculated before the borders are looked at.
void TkxGridColumnHeaderViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  BorderOverlap = 0;
  if (AWidth == -1) AWidth = CalculateWidth();
  CalculateVisibility(ALeft, AWidth);
  CheckCalculateParams();
  if (AHeight == -1) AHeight = CalculateHeight();
  // A missing left or top edge lets the cell reach over its neighbour's:
  // the shared line is drawn once, by the cell right of or below it.
  if (Borders != kxAllBorders) {
    if (!Borders.Contains(bLeft)) {
      const int width = GetBorderWidth(bLeft);
      ALeft -= width;
      AWidth += width;
      BorderOverlap += width;
    }
    if (!Borders.Contains(bTop)) {
      const int width = GetBorderWidth(bTop);
      ATop -= width;
      AHeight += width;
    }
    // The bounds now include the shared lines, so the cell has all its edges from here on.
    Borders = kxAllBorders;
  }
  TkxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  RealWidth = 0;
  // The text area was already worked out with the parameters, but from the earlier bounds, so it
  // is worked out again.
  CalculateTextAreaBounds();
}

TkxCustomGridHitTest* TkxGridColumnHeaderViewInfo::GetHitTest(const TPoint& P) {
  for (TkxGridColumnHeaderAreaViewInfo* area : areas_)
    if (TkxCustomGridHitTest* test = area->GetHitTest(P)) return test;
  return TkxCustomGridViewCellViewInfo::GetHitTest(P);
}

// The second press of a double click doesn't count as a header click. The inherited result is kept
// when the press isn't handled here.
bool TkxGridColumnHeaderViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                            TShiftState AShift) {
  bool result = TkxCustomGridViewCellViewInfo::MouseDown(AHitTest, AButton, AShift);
  if (AButton == mbLeft && !AShift.Contains(ssDouble) && CanPress()) {
    // Pressing relayouts the view, which may free this cell.
    TkxGridColumn* column = column_;
    if (TkxGridTableController* controller = TableViewInfo()->TableController())
      controller->SetPressedColumn(column);
    // Works from the local pointer, because the cell's own fields may be gone after
    // SetPressedColumn.
    column->DoHeaderClick();
    result = true;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Areas

void TkxGridColumnHeaderAreaViewInfo::CalculateArea(TRect& AHeaderBounds, TRect& ATextAreaBounds) {
  // An area that occupies space is placed in what is left of the text area and shrinks it for the
  // areas after it. With text at 2..98, a width of 16 on the right gives 82..98 and leaves 2..82.
  // An area that takes no space is placed against the whole header and leaves the text alone.
  const bool occupies = OccupiesSpace();
  TRect R = occupies ? ATextAreaBounds : AHeaderBounds;
  // A width of 0 keeps the full width of the rectangle, and a height of 0 below keeps its full
  // height, which the sizing edge uses.
  if (const int width = GetWidth()) {
    switch (GetAlignmentHorz()) {
      case taLeftJustify:
        R.Right = R.Left + width;
        if (occupies) ATextAreaBounds.Left = R.Right;
        break;
      case taRightJustify:
        R.Left = R.Right - width;
        if (occupies) ATextAreaBounds.Right = R.Left;
        break;
      // A centred area doesn't narrow the text area, since the text would have to be split around
      // it.
      case taCenter:
        R.Left += (R.Width() - width) / 2;
        R.Right = R.Left + width;
        break;
    }
  }
  if (const int height = GetHeight()) {
    switch (GetAlignmentVert()) {
      case vaTop:
        R.Bottom = R.Top + height;
        break;
      case vaBottom:
        R.Top = R.Bottom - height;
        break;
      case vaCenter:
        R.Top += (R.Height() - height) / 2;
        R.Bottom = R.Top + height;
        break;
    }
  }
  CalculateRect(R);
}

bool TkxGridColumnHeaderAreaViewInfo::IsHitTestOfCell(TkxCustomGridHitTest* AHitTest) {
  if (!TkxCustomGridViewCellViewInfo::IsHitTestOfCell(AHitTest)) return false;
  auto* test = dynamic_cast<TkxCustomGridColumnHitTest*>(AHitTest);
  // The same column can have a cell in the header and in the group-by box, so the container kind
  // must match as well as the column.
  return test && test->Column == Column() &&
         test->ColumnContainerKind == columnHeader_->Container()->GetKind();
}

void TkxGridColumnHeaderAreaViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  columnHeader_->InitHitTest(AHitTest);
  TkxCustomGridViewCellViewInfo::InitHitTest(AHitTest);
}

int TkxGridColumnHeaderSortingMarkViewInfo::CalculateHeight() {
  return LookAndFeelPainter()->SortMarkAreaSize().cy;
}

int TkxGridColumnHeaderSortingMarkViewInfo::CalculateWidth() {
  return LookAndFeelPainter()->SortMarkAreaSize().cx;
}

TClass TkxGridColumnHeaderHorzSizingEdgeViewInfo::GetHitTestClass() {
  return &TkxGridColumnHeaderHorzSizingEdgeHitTest::StaticClass();
}

void TkxGridColumnHeaderHorzSizingEdgeViewInfo::Calculate(int ALeft, int ATop, int AWidth,
                                                          int AHeight) {
  // The default width has to be resolved before it is halved. A width of 8 at 92, against a cell
  // ending at 100, moves to 96..104.
  if (AWidth == -1) AWidth = CalculateWidth();
  // Half over the cell's right edge, half over its neighbour.
  TkxGridColumnHeaderAreaViewInfo::Calculate(ALeft + AWidth / 2, ATop, AWidth, AHeight);
}

bool TkxGridColumnHeaderHorzSizingEdgeViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest,
                                                          TMouseButton AButton,
                                                          TShiftState AShift) {
  // A double click is used up here and returns at once, without passing on to the ordinary press
  // handling.
  if (AShift.Contains(ssDouble)) {
    Column()->ApplyBestFit();
    return true;
  }
  return TkxGridColumnHeaderAreaViewInfo::MouseDown(AHitTest, AButton, AShift);
}

int TkxGridColumnHeaderFilterButtonViewInfo::CalculateHeight() {
  return LookAndFeelPainter()->FilterDropDownButtonSize().cy;
}

int TkxGridColumnHeaderFilterButtonViewInfo::CalculateWidth() {
  return LookAndFeelPainter()->FilterDropDownButtonSize().cx;
}

TClass TkxGridColumnHeaderFilterButtonViewInfo::GetHitTestClass() {
  return &TkxGridColumnHeaderFilterButtonHitTest::StaticClass();
}

TkxGridColumnHeaderFilterButtonViewInfo::~TkxGridColumnHeaderFilterButtonViewInfo() {
  // Asks for the popup only if it exists, so destroying a button doesn't create one. The popup is
  // shared by the controller's columns and is released only if it currently belongs to this
  // button; otherwise it would keep a pointer to a freed one.
  TkxGridTableController* controller = ColumnHeader()->TableViewInfo()->TableController();
  if (auto* popup =
          controller ? dynamic_cast<TkxGridFilterPopup*>(controller->FilterPopupIfMade()) : nullptr)
    if (popup->FilterButton() == this) popup->SetFilterButton(nullptr);
}

void TkxGridColumnHeaderFilterButtonViewInfo::DropDown() {
  // The column filter drop-down belongs to the controller, which makes it
  // on first use.
  TkxGridTableController* controller = ColumnHeader()->TableViewInfo()->TableController();
  if (auto* popup =
          controller ? dynamic_cast<TkxGridFilterPopup*>(controller->GetFilterPopup()) : nullptr)
    popup->Popup(this);
}

void TkxGridColumnHeaderFilterButtonViewInfo::StateChanged() {
  // The new state is stored before any handler runs, so a state change triggered from inside them
  // compares against the right value. DropDown and CloseUp run on entering and leaving the pressed
  // state; a repeated pressed state does nothing.
  const TkxGridCellState previous = prevState_;
  prevState_ = State();
  TkxGridColumnHeaderAreaViewInfo::StateChanged();
  if (State() == gcsPressed && previous != gcsPressed)
    DropDown();
  else if (previous == gcsPressed && State() != gcsPressed)
    CloseUp();
}

int TkxGridColumnHeaderGlyphViewInfo::CalculateHeight() {
  // Needs a glyph on the column. EnumAreaClasses makes this area only when HasGlyph has found a
  // bitmap that isn't empty.
  return Column()->HeaderGlyph()->Height();
}

int TkxGridColumnHeaderGlyphViewInfo::CalculateWidth() { return Column()->HeaderGlyph()->Width(); }

TAlignment TkxGridColumnHeaderGlyphViewInfo::GetAlignmentHorz() {
  return Column()->HeaderGlyphAlignmentHorz();
}

TkxAlignmentVert TkxGridColumnHeaderGlyphViewInfo::GetAlignmentVert() {
  return Column()->HeaderGlyphAlignmentVert();
}

// Pairs with the KL_CLASS_EXTERN and KL_CLASS_META_EXTERN declarations in the header, one line for
// each class declared there.
KL_CLASS_IMPL(TkxGridColumnContainerZone)
KL_CLASS_IMPL(TkxGridColumnContainerViewInfo)
KL_CLASS_IMPL(TkxGridHeaderViewInfoSpecific)
KL_CLASS_IMPL(TkxGridHeaderViewInfo)
KL_CLASS_IMPL(TkxGridGroupByBoxViewInfo)
KL_CLASS_IMPL(TkxGridColumnHeaderViewInfo)
KL_CLASS_IMPL(TkxGridGroupByBoxColumnHeaderViewInfo)
KL_CLASS_IMPL(TkxGridColumnHeaderAreaViewInfo)
KL_CLASS_IMPL(TkxGridColumnHeaderSortingMarkViewInfo)
KL_CLASS_IMPL(TkxGridColumnHeaderHorzSizingEdgeViewInfo)
KL_CLASS_IMPL(TkxGridColumnHeaderFilterButtonViewInfo)
KL_CLASS_IMPL(TkxGridColumnHeaderGlyphViewInfo)
