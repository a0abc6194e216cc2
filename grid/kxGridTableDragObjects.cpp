/*
 * Runs the mouse drags that move a column header, size a column or size the rows. A drag goes
 * through Init, DragStarted, DragMoved for the mouse moves and DragEnding; the objects keep the
 * press data and destination between these calls, and the result is applied to the view or row
 * only in DragEnding. SetPendingPaint and PendingPaintChanged form the hinge in between: what is
 * drawn for the drag comes off while a repaint is due and goes back afterwards. The moving classes
 * save the screen pixels they cover and restore them, while the sizing classes invert a mark
 * twice. Since dropping or sizing can run handlers that free the view or column, a guard is asked
 * before either is used again.
 */
#include "kxGridTableDragObjects.h"

#include <algorithm>
#include <utility>

#include "kxFinally.h"
#include "kxGridSite.h"
#include "kxGridTableCustomizationForm.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridViewGuard.h"

// ---------------------------------------------------------------------------
// Geometry

TRect GetDropArrowBounds(const TRect& AAnchor, TkxArrowPlace APlace) {
  // Half of 11 is 5 in integer division, so the arrow's middle pixel falls on the anchor's edge.
  // An anchor of 100, 50, 180, 70 gives 95, 41, 106, 50 for apTop and 180, 45, 189, 56 for
  // apRight.
  const int left = AAnchor.Left - kxDropArrowWidth / 2;
  const int top = AAnchor.Top - kxDropArrowWidth / 2;
  switch (APlace) {
    case apTop:
      return TRect(left, AAnchor.Top - kxDropArrowHeight, left + kxDropArrowWidth, AAnchor.Top);
    case apBottom:
      return TRect(left, AAnchor.Bottom, left + kxDropArrowWidth,
                   AAnchor.Bottom + kxDropArrowHeight);
    case apLeft:
      return TRect(AAnchor.Left - kxDropArrowHeight, top, AAnchor.Left, top + kxDropArrowWidth);
    case apRight:
      return TRect(AAnchor.Right, top, AAnchor.Right + kxDropArrowHeight, top + kxDropArrowWidth);
  }
  return TRect();
}

// One outline serves all four places: across and along swap axes for the lying arrows, and along
// runs backwards for the two that point up or left. There the count starts at Bottom - 1 or Right
// - 1, because the far edges of a rectangle lie outside it. For bounds 9 high the tip of an
// apBottom arrow is at Bottom - 1 - 8, which is Top.
void GetDropArrowPoints(const TRect& ABounds, TkxArrowPlace APlace, TPoint (&APoints)[7]) {
  // The outline across the arrow (0 .. 10) and along it from the back edge
  // to the tip (0 .. 8).
  static const int across[7] = {3, 7, 7, 10, 5, 0, 3};
  static const int along[7] = {0, 0, 3, 3, 8, 3, 3};
  for (int i = 0; i < 7; ++i) {
    switch (APlace) {
      case apTop:  // pointing down
        APoints[i] = TPoint(ABounds.Left + across[i], ABounds.Top + along[i]);
        break;
      case apBottom:  // pointing up
        APoints[i] = TPoint(ABounds.Left + across[i], ABounds.Bottom - 1 - along[i]);
        break;
      case apLeft:  // pointing right
        APoints[i] = TPoint(ABounds.Left + along[i], ABounds.Top + across[i]);
        break;
      case apRight:  // pointing left
        APoints[i] = TPoint(ABounds.Right - 1 - along[i], ABounds.Top + across[i]);
        break;
    }
  }
}

// Moving 0, 0, 10, 10 to 3, 2, 13, 12 leaves two strips: 0, 0, 10, 2 above and 0, 2, 3, 10 to the
// left. Equal rectangles leave none. The strips do not overlap one another, so no pixel is copied
// twice.
int GetUncoveredStrips(const TRect& AOld, const TRect& ANew, TRect (&AStrips)[4]) {
  if (AOld.IsEmpty()) return 0;
  TRect overlap;
  if (!IntersectRect(overlap, AOld, ANew)) {
    AStrips[0] = AOld;
    return 1;
  }
  int count = 0;
  if (ANew.Top > AOld.Top) AStrips[count++] = TRect(AOld.Left, AOld.Top, AOld.Right, ANew.Top);
  if (ANew.Bottom < AOld.Bottom)
    AStrips[count++] = TRect(AOld.Left, ANew.Bottom, AOld.Right, AOld.Bottom);
  // The side strips take their top and bottom from the overlap, because the strips above and below
  // already hold the corners.
  if (ANew.Left > AOld.Left)
    AStrips[count++] = TRect(AOld.Left, overlap.Top, ANew.Left, overlap.Bottom);
  if (ANew.Right < AOld.Right)
    AStrips[count++] = TRect(ANew.Right, overlap.Top, AOld.Right, overlap.Bottom);
  return count;
}

namespace {

TRect Moved(TRect R, int DX, int DY) {
  OffsetRect(R, DX, DY);
  return R;
}

TkxGridTableViewInfo* DragViewInfoOf(TkxCustomGridController* AController) {
  return AController ? dynamic_cast<TkxGridTableViewInfo*>(AController->ViewInfo()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The moving base

TkxCustomGridMovingObject::TkxCustomGridMovingObject(TkxControl* AControl)
    : TkxGridDragAndDropObject(AControl) {}

TkxCustomGridMovingObject::~TkxCustomGridMovingObject() {
  // This comes first: taking the image and arrows off the screen still needs the screen canvas and
  // the arrows' background freed below.
  DestroyDragImage();
  FreeAndNil(arrowsBackground_);
  FreeAndNil(screenCanvas_);
}

TkxGridTableView* TkxCustomGridMovingObject::GridTableView() const {
  return dynamic_cast<TkxGridTableView*>(GridView());
}

TkxGridTableViewInfo* TkxCustomGridMovingObject::GridTableViewInfo() const {
  return DragViewInfoOf(Controller());
}

TkxGridTableController* TkxCustomGridMovingObject::GridTableController() const {
  return dynamic_cast<TkxGridTableController*>(Controller());
}

// The image lies over the arrows, and its saved background includes them. It therefore comes off
// before the arrows and goes back after them; the other order would leave pieces of arrow or image
// on the screen.
void TkxCustomGridMovingObject::PendingPaintChanged() {
  if (PendingPaint()) {
    HideDragImage();
    HideArrows();
  } else {
    if (CanDrop()) ShowArrows();
    ShowDragImage();
  }
}

TCursor TkxCustomGridMovingObject::GetDragCursor(bool Accepted) {
  if (Accepted) return crArrow;
  return IsRemoving() ? GridRemoveCursor() : GridNoDropCursor();
}

void TkxCustomGridMovingObject::ShowDragImage() {
  // Showing twice would save the image itself as its own background, and hiding could then no
  // longer bring the grid back.
  if (imageShown_ || !dragImage_) return;
  const TRect r = ImageRect(imagePos_);
  const TRect image(0, 0, r.Width(), r.Height());
  // The screen must be read before the image is painted over it.
  imageBackground_->Canvas()->CopyRect(image, ScreenCanvas()->Canvas(), r);
  ScreenCanvas()->CopyRect(r, dragImage_->Canvas(), image);
  imageShown_ = true;
}

void TkxCustomGridMovingObject::HideDragImage() {
  if (!imageShown_) return;
  // The rectangle takes its size from dragImage_, so the image must be hidden before that bitmap
  // is freed.
  const TRect r = ImageRect(imagePos_);
  ScreenCanvas()->CopyRect(r, imageBackground_->Canvas(), TRect(0, 0, r.Width(), r.Height()));
  imageShown_ = false;
}

// A press 30 pixels into a source 120 wide gives 15 in an image 60 wide. CreateDragImage makes the
// image as large as the source, so there the result is simply the distance from the source's
// corner. An empty source returns early, as its width and height are the divisors.
TPoint TkxCustomGridMovingObject::GetImageHotSpot() {
  const TRect source = GetSourceItemBounds();
  if (source.IsEmpty()) return TPoint(0, 0);
  const int width = dragImage_ ? dragImage_->Width() : source.Width();
  const int height = dragImage_ ? dragImage_->Height() : source.Height();
  return TPoint(MulDiv(SourcePoint().X - source.Left, width, source.Width()),
                MulDiv(SourcePoint().Y - source.Top, height, source.Height()));
}

TRect TkxCustomGridMovingObject::GetArrowBounds(TkxArrowPlace APlace) {
  TRect anchor = GetArrowAnchorBounds(APlace);
  if (UsesVerticalArrows()) {
    // The arrows of an edge scrolled out of view stay at the view's edge.
    const TRect client = GetArrowsClientBounds();
    // With a client area from 0 to 400 an anchor edge at 450 is held at 399, the last column
    // inside. The inner max keeps the upper limit from falling below the lower one when the area
    // is empty, which std::clamp does not allow.
    anchor.Left =
        std::clamp<int>(anchor.Left, client.Left, std::max(client.Left, client.Right - 1));
    anchor.Right =
        std::clamp<int>(anchor.Right, client.Left, std::max(client.Left, client.Right - 1));
  }
  return GetDropArrowBounds(anchor, APlace);
}

TRect TkxCustomGridMovingObject::GetArrowsClientBounds() {
  TkxGridTableViewInfo* info = GridTableViewInfo();
  return info ? info->GetClientBounds() : TRect();
}

// Taking off the hot spot keeps the point that was pressed under the mouse: at 500, 300 on the
// screen with a hot spot of 15, 8 the image starts at 485, 292.
TRect TkxCustomGridMovingObject::GetImageBounds(const TPoint& APosition) {
  const TPoint screen = Control()->ClientToScreen(APosition);
  return ImageRect(TPoint(screen.X - imageHotSpot_.X, screen.Y - imageHotSpot_.Y));
}

TRect TkxCustomGridMovingObject::GetSourceItemBounds() {
  if (IsSourceCustomizationForm()) {
    TkxCustomGridTableItemsListBox* list = CustomizationListBox();
    const int index = CustomizationListBoxItem();
    // Without a list, an item or a window there are no bounds to give. The empty rectangle makes
    // CreateDragImage create no image, and the drag goes on without one.
    if (!list || index < 0 || !list->HandleAllocated()) return TRect();
    const TRect item = list->ItemRect(index);
    // The list box and the site are different windows, so the corner is converted by way of the
    // screen. The size is the same in both and is added afterwards.
    const TPoint topLeft = Control()->ScreenToClient(list->ClientToScreen(item.TopLeft()));
    return TRect(topLeft.X, topLeft.Y, topLeft.X + item.Width(), topLeft.Y + item.Height());
  }
  TkxCustomGridCellViewInfo* cell = SourceItemViewInfo();
  return cell ? cell->Bounds : TRect();
}

// Needs dragImage_ and its canvas, which CreateDragImage makes just before the call.
void TkxCustomGridMovingObject::PaintDragImage() {
  const TRect image(0, 0, dragImage_->Width(), dragImage_->Height());
  if (IsSourceCustomizationForm()) {
    if (TkxCustomGridTableItemsListBox* list = CustomizationListBox())
      list->PaintItem(dragImageCanvas_, CustomizationListBoxItem(), image, false);
    return;
  }
  TkxCustomGridCellViewInfo* cell = SourceItemViewInfo();
  if (!cell) return;
  // The cell paints itself where it stands; the origin brings that to 0, 0.
  const HDC dc = dragImageCanvas_->Handle();
  POINT origin;
  SetWindowOrgEx(dc, cell->Bounds.Left, cell->Bounds.Top, &origin);
  // The old origin comes back when the method is left, so later drawing on this canvas is not
  // shifted by the cell's position.
  TkxFinally restore([dc, origin] { SetWindowOrgEx(dc, origin.x, origin.y, nullptr); });
  cell->Paint(dragImageCanvas_);
}

void TkxCustomGridMovingObject::DragStarted() {
  // The image and its hot spot must exist before GetImageBounds can place them. At the press point
  // the image then lies exactly over the source item.
  CreateDragImage();
  imagePos_ = GetImageBounds(SourcePoint()).TopLeft();
  prevImagePos_ = imagePos_;
  TkxGridDragAndDropObject::DragStarted();
}

void TkxCustomGridMovingObject::DragMoved(const TPoint& P, bool& Accepted) {
  // While the image is hidden this only records the position, which is where ShowDragImage paints
  // it later.
  MoveImage(GetImageBounds(P));
  TkxGridDragAndDropObject::DragMoved(P, Accepted);
}

void TkxCustomGridMovingObject::DragEnding(bool Accepted) {
  TkxGridDragAndDropObject::DragEnding(Accepted);
  // The image and arrows leave the screen here, before a derived class goes on to change the grid;
  // otherwise old pixels would be copied back over the new layout.
  DestroyDragImage();
}

TkxCanvas* TkxCustomGridMovingObject::ScreenCanvas() {
  if (!screenCanvas_) screenCanvas_ = Create<TkxScreenCanvas>();
  return screenCanvas_;
}

void TkxCustomGridMovingObject::CreateDragImage() {
  // Clearing first lets the method run again without leaking bitmaps or leaving an old image on
  // the screen.
  DestroyDragImage();
  const TRect source = GetSourceItemBounds();
  if (source.IsEmpty()) return;
  dragImage_ = Create<TBitmap>();
  dragImage_->SetSize(source.Width(), source.Height());
  dragImageCanvas_ = Create<TkxCanvas>(dragImage_->Canvas());
  imageBackground_ = Create<TBitmap>();
  imageBackground_->SetSize(source.Width(), source.Height());
  PaintDragImage();
  // This has to follow SetSize, since GetImageHotSpot scales to the image's size.
  imageHotSpot_ = GetImageHotSpot();
}

void TkxCustomGridMovingObject::DestroyDragImage() {
  // Hiding copies the saved pixels back from the bitmaps, so both calls must come before the
  // bitmaps are freed. The arrows' background is kept for the next ShowArrows and goes in the
  // destructor.
  HideDragImage();
  HideArrows();
  FreeAndNil(dragImageCanvas_);
  FreeAndNil(dragImage_);
  FreeAndNil(imageBackground_);
}

void TkxCustomGridMovingObject::ShowArrows() {
  if (arrowsShown_ || !Control()->HandleAllocated()) return;
  if (!arrowsBackground_) {
    arrowsBackground_ = Create<TBitmap>();
    // The two backgrounds lie side by side. An upright arrow is 11 by 9 and a lying one 9 by 11,
    // so 22 by 11 has room for either pair.
    arrowsBackground_->SetSize(2 * kxDropArrowWidth, kxDropArrowWidth);
  }
  const TkxArrowPlace places[2] = {UsesVerticalArrows() ? apTop : apLeft,
                                   UsesVerticalArrows() ? apBottom : apRight};
  const TPoint origin = Control()->ClientToScreen(TPoint(0, 0));
  TkxCanvas* screen = ScreenCanvas();
  // Both backgrounds first: the second arrow may cover part of the first's.
  int left = 0;
  for (int i = 0; i < 2; ++i) {
    // The screen rectangles are kept, because HideArrows must restore the places that were painted
    // even if the destination or the scroll position has changed since.
    shownArrows_[i] = Moved(GetArrowBounds(places[i]), origin.X, origin.Y);
    const TRect& r = shownArrows_[i];
    arrowsBackground_->Canvas()->CopyRect(TRect(left, 0, left + r.Width(), r.Height()),
                                          screen->Canvas(), r);
    left += r.Width();
  }
  screen->Brush()->SetStyle(bsSolid);
  screen->Brush()->SetColor(kxDropArrowColor);
  screen->Pen()->SetStyle(psSolid);
  screen->Pen()->SetColor(clBlack);
  for (int i = 0; i < 2; ++i) {
    TPoint points[7];
    GetDropArrowPoints(shownArrows_[i], places[i], points);
    screen->Polygon(points, 7);
  }
  arrowsShown_ = true;
}

// The second arrow's pixels begin where the first's end, at 11 for upright arrows and at 9 for
// lying ones, just as ShowArrows stored them.
void TkxCustomGridMovingObject::HideArrows() {
  if (!arrowsShown_) return;
  arrowsShown_ = false;
  // In the opposite order of saving, where the two overlap.
  const int lefts[2] = {0, shownArrows_[0].Width()};
  for (int i = 1; i >= 0; --i) {
    const TRect& r = shownArrows_[i];
    ScreenCanvas()->CopyRect(r, arrowsBackground_->Canvas(),
                             TRect(lefts[i], 0, lefts[i] + r.Width(), r.Height()));
  }
}

// Moves a shown image without taking it off first, so the part where both places overlap goes
// straight from old image to new. R must have the image's size. Take an image 100 by 40 going from
// 10, 10 to 15, 10: the strip 10 to 15 gets its background back, columns 5 to 100 of the saved
// background become columns 0 to 95 of the new one, and the last 5 columns are read from the
// screen at 110 to 115.
void TkxCustomGridMovingObject::MoveImage(const TRect& R) {
  const TPoint pos = R.TopLeft();
  // Nothing is on the screen to restore, so only the positions change.
  if (!imageShown_ || !dragImage_) {
    prevImagePos_ = imagePos_;
    imagePos_ = pos;
    return;
  }
  if (pos == imagePos_) return;
  const TRect old = ImageRect(imagePos_);
  const TRect image(0, 0, old.Width(), old.Height());
  TkxCanvas* screen = ScreenCanvas();
  // What the image leaves shows its background again.
  TRect strips[4];
  int count = GetUncoveredStrips(old, R, strips);
  for (int i = 0; i < count; ++i)
    screen->CopyRect(strips[i], imageBackground_->Canvas(), Moved(strips[i], -old.Left, -old.Top));
  // The new background: where the places overlap, the old one shifted;
  // elsewhere what the screen shows.
  TBitmap* background = Create<TBitmap>();
  background->SetSize(image.Width(), image.Height());
  TRect overlap;
  // Reading the overlap from the screen would store the drag image as background, because the old
  // image is still painted there.
  if (IntersectRect(overlap, old, R))
    background->Canvas()->CopyRect(Moved(overlap, -R.Left, -R.Top), imageBackground_->Canvas(),
                                   Moved(overlap, -old.Left, -old.Top));
  count = GetUncoveredStrips(R, old, strips);
  for (int i = 0; i < count; ++i)
    background->Canvas()->CopyRect(Moved(strips[i], -R.Left, -R.Top), screen->Canvas(), strips[i]);
  // After the swap the local pointer holds the old bitmap, which is the one freed.
  std::swap(background, imageBackground_);
  background->Free();
  // Painting comes last, after the strips above have been read from the screen.
  screen->CopyRect(R, dragImage_->Canvas(), image);
  prevImagePos_ = imagePos_;
  imagePos_ = pos;
}

// Without an image the rectangle is empty and just marks the point.
TRect TkxCustomGridMovingObject::ImageRect(const TPoint& ATopLeft) const {
  const int width = dragImage_ ? dragImage_->Width() : 0;
  const int height = dragImage_ ? dragImage_->Height() : 0;
  return TRect(ATopLeft.X, ATopLeft.Y, ATopLeft.X + width, ATopLeft.Y + height);
}

// ---------------------------------------------------------------------------
// Column header moving

TkxGridColumnHeaderMovingObject::~TkxGridColumnHeaderMovingObject() {
  // The object owns the zone it holds; DragMoved frees the ones it replaces.
  FreeAndNil(destinationZone_);
}

// With a hit test of another kind column_ stays null and both container kinds stay ccNone.
// CanDrop, IsRemoving and Drop check for the null column and then do nothing.
void TkxGridColumnHeaderMovingObject::Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridMovingObject::Init(P, AHitTest);
  if (auto* test = dynamic_cast<TkxCustomGridColumnHitTest*>(AHitTest)) {
    column_ = test->Column;
    sourceKind_ = test->ColumnContainerKind;
  }
}

// What removing means depends on the source: out of the group-by box it ends the grouping, out of
// the header panel it hides the column. A column dragged from the customization form has nothing
// to be removed from.
bool TkxGridColumnHeaderMovingObject::IsRemoving() {
  if (!column_) return false;
  switch (sourceKind_) {
    case ccGroupByBox:
      return column_->CanGroup();
    case ccHeader: {
      TkxGridTableView* view = GridTableView();
      TkxGridTableController* c = GridTableController();
      return column_->CanHide() &&
             ((view && view->GetOptionsCustomize()->ColumnHiding()) || (c && c->Customization()));
    }
    default:
      return false;
  }
}

// Both arrows share one anchor, so the place is not needed here; GetDropArrowBounds sets each
// arrow on its own side.
TRect TkxGridColumnHeaderMovingObject::GetArrowAnchorBounds(TkxArrowPlace) {
  switch (destinationKind_) {
    case ccHeader:
      return GetHeaderArrowAnchorBounds();
    case ccGroupByBox:
      return GetGroupByBoxArrowAnchorBounds();
    default:
      return TRect();
  }
}

TkxCustomGridTableItemsListBox* TkxGridColumnHeaderMovingObject::CustomizationListBox() {
  TkxGridTableController* c = GridTableController();
  auto* form = c ? dynamic_cast<TkxGridTableCustomizationForm*>(c->CustomizationForm()) : nullptr;
  return form ? form->ColumnsListBox() : nullptr;
}

int TkxGridColumnHeaderMovingObject::CustomizationListBoxItem() {
  TkxCustomGridTableItemsListBox* list = CustomizationListBox();
  // The -1 for a missing form or column makes GetSourceItemBounds return an empty rectangle.
  return list ? list->Items()->IndexOfObject(column_) : -1;
}

TkxCustomGridCellViewInfo* TkxGridColumnHeaderMovingObject::SourceItemViewInfo() {
  TkxGridTableViewInfo* info = GridTableViewInfo();
  if (!info || !column_) return nullptr;
  switch (sourceKind_) {
    case ccHeader:
      return info->Header() ? info->Header()->FindItem(column_) : nullptr;
    case ccGroupByBox:
      return info->GroupByBox() ? info->GroupByBox()->FindItem(column_) : nullptr;
    default:
      return nullptr;
  }
}

// A hidden column shown in the header, or an ungrouped one dropped into the box, is a change at
// whatever zone. Otherwise the zone must differ from the column's present place.
bool TkxGridColumnHeaderMovingObject::CanDrop() {
  if (!column_) return false;
  switch (destinationKind_) {
    case ccHeader:
      return !column_->Visible() || IsPositionChanged();
    case ccGroupByBox:
      return column_->GroupIndex() == -1 || IsPositionChanged();
    default:
      return false;
  }
}

void TkxGridColumnHeaderMovingObject::ChangeColumnIndex() {
  TkxGridTableView* view = GridTableView();
  if (!view || !destinationZone_) return;
  // Zones count visible columns, while Index counts hidden ones too. Take A, B, C, D with B
  // hidden: dropping A before D is zone 2, D has index 3, and as A comes out from before it the
  // new index is 2, giving B, C, A, D. A zone past the last visible column puts the column at the
  // very end, behind any hidden ones.
  const int zone = destinationZone_->ItemIndex;
  int index;
  if (zone >= view->GetVisibleColumnCount()) {
    index = view->GetColumnCount() - 1;
  } else {
    index = view->GetVisibleColumn(zone)->Index();
    // Taking the column out first moves the ones after it one place up.
    if (column_->Index() < index) --index;
  }
  column_->SetIndex(index);
}

TRect TkxGridColumnHeaderMovingObject::GetHeaderArrowAnchorBounds() {
  TkxGridTableViewInfo* info = GridTableViewInfo();
  TkxGridHeaderViewInfo* header = info ? info->Header() : nullptr;
  if (!header || !destinationZone_) return TRect();
  const int zone = destinationZone_->ItemIndex;
  const int count = header->ItemCount();
  if (zone < count) return header->Items(zone)->Bounds;
  // An empty header panel has no item to stand beside, so the arrows mark the panel's own left
  // edge.
  if (count == 0) return header->Bounds;
  TRect r = header->Items(count - 1)->Bounds;
  // The upright arrows are centred on the left edge, so that edge moves to the end of the last
  // item: one from 300 to 380 puts them at 380.
  r.Left = r.Right;
  return r;
}

// A column has two zones that leave it in place, the one before it and the one after it. At index
// 2 these are zones 2 and 3, while 1 and 4 are changes.
bool TkxGridColumnHeaderMovingObject::IsPositionChanged() {
  if (!column_ || !destinationZone_) return false;
  const int zone = destinationZone_->ItemIndex;
  switch (destinationKind_) {
    case ccHeader: {
      // Dropping a grouped column on the header also ends its grouping, so even its own place
      // counts as a change.
      if (sourceKind_ == ccGroupByBox) return true;
      const int index = column_->VisibleIndex();
      return zone < index || zone > index + 1;
    }
    case ccGroupByBox: {
      // An ungrouped column has -1 here, for which zone 0 counts as unchanged. CanDrop therefore
      // tests for -1 before it asks this method.
      const int index = column_->GroupIndex();
      return zone < index || zone > index + 1;
    }
    default:
      return false;
  }
}

void TkxGridColumnHeaderMovingObject::DragStarted() {
  TkxGridTableController* c = GridTableController();
  if (c) {
    if (auto* form = dynamic_cast<TkxGridTableCustomizationForm*>(c->CustomizationForm()))
      form->ActivateColumnsPage();
    // DragEnding sets this back to null.
    c->SetMovingColumn(column_);
  }
  // The screen under the image is saved as the grid shows it now.
  if (Control()->HandleAllocated()) Control()->Update();
  TkxCustomGridMovingObject::DragStarted();
}

// Finds the container and insertion zone under the mouse, the customization form first, then the
// group-by box, then the header panel. The arrows and CanDrop work from the destination kept here.
void TkxGridColumnHeaderMovingObject::DragMoved(const TPoint& P, bool& Accepted) {
  TkxGridColumnContainerKind kind = ccNone;
  TkxGridColumnContainerZone* zone = nullptr;
  TkxGridTableController* c = GridTableController();
  TkxGridTableViewInfo* info = GridTableViewInfo();
  if (c && c->GetHitTest(P)->HitTestCode() == TkxGridCustomozationFormHitTest::Code) {
    kind = ccCustomizationForm;
  } else if (info) {
    if (info->GroupByBox() && (zone = info->GroupByBox()->GetZone(P)))
      kind = ccGroupByBox;
    else if (info->Header() && (zone = info->Header()->GetZone(P)))
      kind = ccHeader;
  }
  // Two missing zones count as the same. Equality is asked both ways, so that zones of different
  // classes match only if each accepts the other.
  const bool sameZone =
      zone == destinationZone_ || (zone && destinationZone_ && zone->IsEqual(destinationZone_) &&
                                   destinationZone_->IsEqual(zone));
  // The arrows of the old place go before anything of it changes.
  if (kind != destinationKind_ || !sameZone) SetPendingPaint(true);
  destinationKind_ = kind;
  if (sameZone) {
    // GetZone's result belongs to this object. When it equals the zone already held, the new one
    // is surplus and freed; otherwise it replaces the old one.
    if (zone != destinationZone_) zone->Free();
  } else {
    FreeAndNil(destinationZone_);
    destinationZone_ = zone;
  }
  // This only says that the mouse is over a container. Whether a drop there would change anything
  // is left to CanDrop, which also decides on the arrows.
  Accepted = kind != ccNone;
  TkxCustomGridMovingObject::DragMoved(P, Accepted);
  if (!c) return;
  // The direction is set again at each move, so leaving the margins or the data area stops the
  // scrolling. The left margin is tested first and wins where the area is too narrow for both.
  TkxScrollDirection direction = kxsdNone;
  const TRect area = c->GetDataAreaBounds();
  if (area.Contains(P)) {
    if (P.X < area.Left + TkxGridTableController::DragScrollMargin)
      direction = kxsdLeft;
    else if (P.X >= area.Right - TkxGridTableController::DragScrollMargin)
      direction = kxsdRight;
  }
  c->SetDragScrollDirection(direction);
}

void TkxGridColumnHeaderMovingObject::DragEnding(bool Accepted) {
  TkxCustomGridMovingObject::DragEnding(Accepted);
  if (TkxGridTableController* c = GridTableController()) c->SetMovingColumn(nullptr);
  // Drop comes last, with the image gone and the moving column cleared, because its handlers may
  // free the view.
  if (Accepted) Drop();
}

TRect TkxGridColumnHeaderMovingObject::GetGroupByBoxArrowAnchorBounds() {
  TkxGridTableViewInfo* info = GridTableViewInfo();
  TkxGridGroupByBoxViewInfo* box = info ? info->GroupByBox() : nullptr;
  if (!box || !destinationZone_) return TRect();
  const int zone = destinationZone_->ItemIndex;
  const int count = box->ItemCount();
  TRect r;
  if (zone < count) {
    r = box->Items(zone)->Bounds;
    // The arrows stand 2 pixels before the item. With an item height of 20 the next line raises
    // them by 5, except before the first item.
    r.Left -= 2;
    // Between two steps of the staircase: half-way up to the one before.
    if (zone > 0) OffsetRect(r, 0, -(box->ItemHeight() / 2 / 2));
  } else if (count > 0) {
    r = box->Items(count - 1)->Bounds;
    // Left now lies beyond Right, which does no harm: upright arrows take their place only from
    // the left, top and bottom edges.
    r.Left = r.Right + 2;
  } else {
    r = box->Bounds;
    r.Left += 6;
    InflateRect(r, 0, -8);
  }
  return r;
}

void TkxGridColumnHeaderMovingObject::Drop() {
  TkxGridTableView* view = GridTableView();
  if (!view || !column_) return;
  // The column may have left the view while it was dragged.
  bool found = false;
  // Only pointers are compared, since a column that has left the view may already be freed and
  // must not be read.
  for (int i = 0; i < view->GetColumnCount() && !found; ++i) found = view->GetColumn(i) == column_;
  if (!found) return;
  TkxGridColumn* column = column_;
  // The old state and both answers are taken before anything changes. Once the column has moved,
  // CanDrop would compare the zone with the new place, and the test at the end could not tell what
  // is different.
  const int oldIndex = column->Index();
  const bool oldVisible = column->Visible();
  const int oldGroupIndex = column->GroupIndex();
  const bool canDrop = CanDrop();
  const bool removing = IsRemoving();
  // CanDrop promised a change; the banded view's moves between bands and
  // band rows leave the index as it was.
  bool placed = false;
  // The new order and grouping run handlers (a sort's comparisons among
  // them) that may free the view or the column.
  TkxGridViewGuard guard(view, column);
  {
    view->BeginUpdate();
    TkxFinally end([view, &guard] {
      // Runs at the end of this block, before the guard is asked below. A view freed by a handler
      // gets no EndUpdate.
      if (guard.ViewAlive()) view->EndUpdate();
    });
    switch (destinationKind_) {
      case ccHeader:
        if (!canDrop) break;
        // The index is set while the visible columns are still those the zone was counted on.
        // Ungrouping or showing the column first could add it to them and shift the zone's number.
        ChangeColumnIndex();
        placed = true;
        if (sourceKind_ == ccGroupByBox && column->CanGroup()) column->SetGroupIndex(-1);
        column->SetVisible(true);
        break;
      case ccGroupByBox: {
        if (!canDrop || !column->CanGroup()) break;
        int index = destinationZone_->ItemIndex;
        // As with the header, taking the column out moves later groups down by one: with A, B, C
        // grouped, A dropped before C has zone 2 and gets index 1, giving B, A, C.
        if (oldGroupIndex != -1 && oldGroupIndex < index) --index;
        column->SetGroupIndex(index);
        if (column->HideOnGrouping() && column->CanHide()) column->SetVisible(false);
        break;
      }
      default:
        // Reached for the customization form and for a place outside the containers, where a drop
        // either removes the column or does nothing.
        if (!removing) break;
        if (sourceKind_ == ccHeader) {
          if (column->CanHide()) column->SetVisible(false);
        } else {
          column->SetGroupIndex(-1);
          // Dropped on the form it stays hidden there.
          if (destinationKind_ != ccCustomizationForm && !column->Visible() &&
              column->VisibleBeforeGrouping() && column->CanShowOnUngrouping())
            column->SetVisible(true);
        }
        break;
    }
  }
  // EndUpdate has run by now, so the view or the column may be gone; neither is touched without
  // asking the guard.
  if (!guard.Alive()) return;
  TkxGridTableController* c = GridTableController();
  if (column->GroupIndex() != oldGroupIndex && c) {
    // Scrolling tells the top record handler, which may free the view.
    c->MakeFocusedRecordVisible();
    if (!guard.Alive()) return;
  }
  if (placed || column->Index() != oldIndex || column->Visible() != oldVisible ||
      column->GroupIndex() != oldGroupIndex)
    view->DoColumnPosChanged(column);
}

// ---------------------------------------------------------------------------
// Sizing

TkxGridTableView* TkxCustomGridSizingObject::GridTableView() const {
  return dynamic_cast<TkxGridTableView*>(GridView());
}

TkxGridTableViewInfo* TkxCustomGridSizingObject::GridTableViewInfo() const {
  return DragViewInfoOf(Controller());
}

TkxGridTableController* TkxCustomGridSizingObject::GridTableController() const {
  return dynamic_cast<TkxGridTableController*>(Controller());
}

void TkxCustomGridSizingObject::PendingPaintChanged() {
  const bool show = started_ && !PendingPaint();
  // Each change of state must invert exactly once. A second call with the same state would take
  // the mark off again or leave it behind.
  if (show == markShown_) return;
  // Inverting the same pixels again takes the mark off.
  if (show) markBounds_ = GetSizingMarkBounds();
  markShown_ = show;
  InvertMark();
}

TCursor TkxCustomGridSizingObject::GetDragCursor(bool) {
  return IsHorizontalSizing() ? GridHorzSizeCursor() : GridVertSizeCursor();
}

// With an original width of 100, a press at 300 and the mouse now at 325, the difference is 25 and
// the size 125.
int TkxCustomGridSizingObject::GetCurrentSize() { return originalSize_ + GetDeltaSize(); }

int TkxCustomGridSizingObject::GetDeltaSize() {
  return IsHorizontalSizing() ? destPointX_ - SourcePoint().X : destPointY_ - SourcePoint().Y;
}

TRect TkxCustomGridSizingObject::GetHorzSizingMarkBounds() {
  const TRect item = GetSizingItemBounds();
  TkxGridTableViewInfo* info = GridTableViewInfo();
  TRect r;
  // The mark ends at the new edge: an item at 200 with size 125 and a mark 1 wide gives 324 to
  // 325. It runs from the item's top down to the footer.
  r.Right = item.Left + GetCurrentSize();
  r.Left = r.Right - GetSizingMarkWidth();
  r.Top = item.Top;
  r.Bottom = info ? info->GetClientBounds().Bottom - info->FooterHeight() : item.Bottom;
  return r;
}

TRect TkxCustomGridSizingObject::GetSizingMarkBounds() {
  return IsHorizontalSizing() ? GetHorzSizingMarkBounds() : GetVertSizingMarkBounds();
}

TRect TkxCustomGridSizingObject::GetVertSizingMarkBounds() {
  const TRect item = GetSizingItemBounds();
  TkxGridTableViewInfo* info = GridTableViewInfo();
  const TRect client = info ? info->GetClientBounds() : item;
  // The same for a row: the mark spans the client width and its lower edge is the row's new
  // bottom.
  TRect r(client.Left, 0, client.Right, item.Top + GetCurrentSize());
  r.Top = r.Bottom - GetSizingMarkWidth();
  return r;
}

void TkxCustomGridSizingObject::DragStarted() {
  // Starting at the press point makes the difference 0. The derived classes set the original size
  // before calling this, so the first mark stands on the present edge.
  destPointX_ = SourcePoint().X;
  destPointY_ = SourcePoint().Y;
  started_ = true;
  TkxGridDragAndDropObject::DragStarted();
}

void TkxCustomGridSizingObject::DragMoved(const TPoint& P, bool& Accepted) {
  // The mark goes off first and comes back at the new position when the pending repaint ends.
  SetPendingPaint(true);
  destPointX_ = P.X;
  destPointY_ = P.Y;
  Accepted = true;
  TkxGridDragAndDropObject::DragMoved(P, Accepted);
}

void TkxCustomGridSizingObject::DragEnding(bool Accepted) {
  TkxGridDragAndDropObject::DragEnding(Accepted);
  // From here on PendingPaintChanged can only take the mark off.
  started_ = false;
}

void TkxCustomGridSizingObject::InvertMark() {
  if (Control()->HandleAllocated() && Canvas()) Canvas()->InvertRect(markBounds_);
}

// ---------------------------------------------------------------------------
// Column sizing

void TkxCustomGridColumnSizingObject::Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridSizingObject::Init(P, AHitTest);
  if (auto* test = dynamic_cast<TkxCustomGridColumnHitTest*>(AHitTest)) column_ = test->Column;
}

TRect TkxCustomGridColumnSizingObject::GetSizingItemBounds() {
  TkxGridColumnHeaderViewInfo* cell = HeaderCell();
  if (!cell) return TRect();
  TRect r = cell->Bounds;
  r.Left += cell->BorderOverlap;
  return r;
}

TkxGridColumnHeaderViewInfo* TkxCustomGridColumnSizingObject::HeaderCell() const {
  TkxGridTableViewInfo* info = GridTableViewInfo();
  // The cell is looked up at each call instead of being stored, so a new layout during the drag
  // leaves no stale pointer.
  return info && info->Header() && column_ ? info->Header()->FindItem(column_) : nullptr;
}

int TkxGridColumnHorzSizingObject::GetCurrentSize() {
  int size = TkxCustomGridColumnSizingObject::GetCurrentSize();
  // CheckWidth adjusts the size in place. The mark and the final width both come from this method,
  // so the mark stops where the column will.
  if (TkxGridColumnHeaderViewInfo* cell = HeaderCell()) cell->CheckWidth(size);
  return size;
}

void TkxGridColumnHorzSizingObject::DragStarted() {
  TkxGridColumnHeaderViewInfo* cell = HeaderCell();
  SetOriginalSize(cell ? cell->GetWidth() : 0);
  if (TkxGridTableController* c = GridTableController()) c->SetSizingColumn(Column());
  TkxCustomGridColumnSizingObject::DragStarted();
}

void TkxGridColumnHorzSizingObject::DragEnding(bool Accepted) {
  const int size = GetCurrentSize();
  TkxCustomGridColumnSizingObject::DragEnding(Accepted);
  TkxGridTableController* c = GridTableController();
  if (c) c->SetSizingColumn(nullptr);
  TkxGridColumnHeaderViewInfo* cell = HeaderCell();
  TkxGridTableView* view = GridTableView();
  // An unchanged size ends here, so a press without a move neither forces a width nor reports a
  // change.
  if (!Accepted || size == OriginalSize() || !cell || !view) return;
  TkxGridColumn* column = Column();
  // Each layout runs the grid's layout handler, which may free the view or
  // the column.
  TkxGridViewGuard guard(view, column);
  // The header's width less the indent the first column's header spans.
  column->ForceWidth(size - cell->Container()->GetColumnIndent(column));
  if (!guard.Alive()) return;
  // With automatic widths the other columns took new widths too; they keep them.
  if (view->GetOptionsView()->ColumnAutoWidth())
    if (TkxGridTableViewInfo* info = GridTableViewInfo())
      if (info->Header()) info->Header()->ApplyColumnWidths();
  if (!guard.Alive()) return;
  // The change is reported last, when the other columns have their widths too.
  view->DoColumnSizeChanged(column);
}

// ---------------------------------------------------------------------------
// Row sizing

void TkxGridRowSizingObject::Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridSizingObject::Init(P, AHitTest);
  if (auto* test = dynamic_cast<TkxGridRecordHitTest*>(AHitTest)) {
    viewData_ = test->ViewData;
    rowIndex_ = test->GridRecordIndex;
  }
}

int TkxGridRowSizingObject::GetCurrentSize() {
  int size = TkxCustomGridSizingObject::GetCurrentSize();
  if (TkxCustomGridRowViewInfo* row = RowViewInfo()) row->CheckHeight(size);
  return size;
}

TRect TkxGridRowSizingObject::GetSizingItemBounds() {
  TkxCustomGridRowViewInfo* row = RowViewInfo();
  return row ? row->Bounds : TRect();
}

// The index is checked at each use, so a row that vanished during the drag gives null, and the
// methods built on it fall back to an empty or zero result.
TkxCustomGridRecord* TkxGridRowSizingObject::Row() const {
  return viewData_ && viewData_->IsRecordIndexValid(rowIndex_) ? viewData_->Records(rowIndex_)
                                                               : nullptr;
}

TkxCustomGridRowViewInfo* TkxGridRowSizingObject::RowViewInfo() const {
  TkxCustomGridRecord* row = Row();
  return row ? dynamic_cast<TkxCustomGridRowViewInfo*>(row->ViewInfo()) : nullptr;
}

void TkxGridRowSizingObject::DragStarted() {
  TkxCustomGridRowViewInfo* row = RowViewInfo();
  // Set before the base call, which lets the mark appear.
  SetOriginalSize(row ? row->GetHeight() : 0);
  TkxCustomGridSizingObject::DragStarted();
}

void TkxGridRowSizingObject::DragEnding(bool Accepted) {
  const int size = GetCurrentSize();
  TkxCustomGridSizingObject::DragEnding(Accepted);
  if (!Accepted) return;
  // The row is looked up again after the drag has ended; without one the new height is dropped.
  if (TkxCustomGridRowViewInfo* row = RowViewInfo()) row->SetHeight(size);
}

// ---------------------------------------------------------------------------
// The classes the table's hit tests and controller name

TkxDragAndDropObjectClass TkxGridColumnHeaderHorzSizingEdgeHitTest::DragAndDropObjectClass() {
  // A hit test names a class, not an object, so the edge under the mouse decides which kind of
  // drag begins.
  return &TkxGridColumnHorzSizingObject::StaticClass();
}

TkxDragAndDropObjectClass TkxGridRowSizingEdgeHitTest::DragAndDropObjectClass() {
  return &TkxGridRowSizingObject::StaticClass();
}

TkxDragAndDropObjectClass TkxGridTableController::GetColumnHeaderMovingObjectClass() {
  return &TkxGridColumnHeaderMovingObject::StaticClass();
}

// Each class declared with KL_CLASS_EXTERN in the header has its counterpart here; a new drag
// class needs both.
KL_CLASS_IMPL(TkxCustomGridMovingObject)
KL_CLASS_IMPL(TkxGridColumnHeaderMovingObject)
KL_CLASS_IMPL(TkxCustomGridSizingObject)
KL_CLASS_IMPL(TkxCustomGridColumnSizingObject)
KL_CLASS_IMPL(TkxGridColumnHorzSizingObject)
KL_CLASS_IMPL(TkxGridRowSizingObject)
