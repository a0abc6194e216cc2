/*
 * Lays a grid view out inside its window control, the site, keeps track of the view's cells, and
 * frames each paint of the view. A layout enters at MainCalculate, which places the site, runs the
 * overridable Calculate, and then updates the scroll bars and shows or hides the site. Handlers
 * run on the way may free columns, the view or the grid, so the layout can end early by exception
 * and is retried or passed on from there. Cells add themselves to the view info's list when made
 * and leave it when destroyed, and the list tells whether a cell still exists. A paint draws the
 * content first and fills the background last, in whatever area the content did not exclude.
 */
#include "kxGridViewInfo.h"

#include <algorithm>
#include <functional>

#include "kxGridSite.h"
#include "kxGridViewGuard.h"

// ---------------------------------------------------------------------------
// View info

namespace {

// The views whose view infos calculate now, innermost last: besides its own,
// a view has temporary ones (a page's measure of its records).
std::vector<const TkxCustomGridView*>& CalculatingViews() {
  // One list shared by every view, made on the first call, because a layout can start others while
  // it runs.
  static std::vector<const TkxCustomGridView*> views;
  return views;
}

// Holds the view in the list for one scope, so the entry also goes when an exception ends the
// calculation. Scopes nest, which is why taking off the last entry is enough.
struct TCalculatingView {
  explicit TCalculatingView(const TkxCustomGridView* AView) { CalculatingViews().push_back(AView); }
  ~TCalculatingView() { CalculatingViews().pop_back(); }
  TCalculatingView(const TCalculatingView&) = delete;
  TCalculatingView& operator=(const TCalculatingView&) = delete;
};

}  // namespace

// A view can be in the list more than once. With A, B, A under way, the end of the innermost
// leaves A, B, and A still counts as calculating.
bool TkxCustomGridViewInfo::IsViewCalculating(const TkxCustomGridView* AView) {
  const std::vector<const TkxCustomGridView*>& views = CalculatingViews();
  return std::find(views.begin(), views.end(), AView) != views.end();
}

void TkxCustomGridViewInfo::AfterConstruction() {
  TkxGridViewHandler::AfterConstruction();
  // The site comes before the parts: measuring a font or finding the scroll bars goes through it.
  // This runs after construction because CreateViewInfos is overridden, and a call from the
  // constructor would not reach the derived version.
  site_ = GetSiteClass()->CreateSite(this);
  CreateViewInfos();
}

void TkxCustomGridViewInfo::BeforeDestruction() {
  // The parts go while the site still exists, the reverse of the order they were made in.
  DestroyViewInfos(false);
  // A site in its paint finishes it without the view and then goes.
  if (site_ && site_->IsPainting()) {
    site_->Orphan();
    // Without this the FreeAndNil below would free a site whose paint is still running.
    site_ = nullptr;
  }
  FreeAndNil(site_);
  TkxGridViewHandler::BeforeDestruction();
}

TkxCustomGridViewInfo::~TkxCustomGridViewInfo() {
  // Cells that outlive the view info must drop their pointer to it, or their destructors would
  // call RemoveCellViewInfo on a dead object. The loop walks a copy, so a change to the list while
  // a cell releases the mouse does not disturb it.
  const std::vector<TkxCustomGridViewCellViewInfo*> cells = cells_;
  for (TkxCustomGridViewCellViewInfo* cell : cells) cell->ForgetViewInfo();
}

void TkxCustomGridViewInfo::RecreateViewInfos() {
  // Client bounds set for the old parts no longer count; GetClientBounds falls back to the default
  // until new ones are set.
  isClientBoundsAssigned_ = false;
  DestroyViewInfos(true);
  CreateViewInfos();
}

TkxGridSiteClass TkxCustomGridViewInfo::GetSiteClass() { return &TkxGridSite::StaticClass(); }

void TkxCustomGridViewInfo::AfterCalculating() {
  if (IsCalculationLocked()) return;
  if (auto* controller = dynamic_cast<TkxCustomGridController*>(GetController()))
    controller->UpdateScrollBars();
}

void TkxCustomGridViewInfo::CalculateHeight(const TPoint& AMaxSize, int& AHeight,
                                            bool& AFullyVisible) {
  (void)AMaxSize, (void)AFullyVisible;
  // Adds to the height the caller passes in and leaves AFullyVisible as it was. AMaxSize does not
  // limit the height here, unlike the width in CalculateWidth.
  AddHScrollBarHeight(AHeight);
}

void TkxCustomGridViewInfo::CalculateWidth(const TPoint& AMaxSize, int& AWidth) {
  if (site_->IsVScrollBarVisible()) AWidth += site_->VScrollBar()->Width();
  // The limit applies after the scroll bar is added: a width of 300 with a bar of 17 and a maximum
  // of 310 gives 310, not 317.
  AWidth = std::min<int>(AWidth, AMaxSize.X);
}

void TkxCustomGridViewInfo::AddHScrollBarHeight(int& AHeight) {
  if (site_->IsHScrollBarVisible()) AHeight += site_->HScrollBar()->Height();
}

TBitmap* TkxCustomGridViewInfo::GetBackgroundBitmap() {
  TkxCustomGridBackgroundBitmaps* bitmaps = GridView()->BackgroundBitmaps();
  return bitmaps ? bitmaps->GetBitmap(0) : nullptr;
}

TColor TkxCustomGridViewInfo::GetBackgroundColor() {
  TkxViewParams params;
  if (TkxCustomGridViewStyles* styles = GridView()->Styles())
    styles->ResolveViewParams(TkxCustomGridViewStyles::Background, nullptr, nullptr, params);
  // clDefault means that no style chose a color, so the look and feel painter's content color is
  // used.
  return params.Color == clDefault ? GetLookAndFeelPainter()->ContentColor() : params.Color;
}

void TkxCustomGridViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  if (auto* viewTest = dynamic_cast<TkxCustomGridViewHitTest*>(AHitTest))
    viewTest->GridView = GridView();
}

TkxCustomGridHitTest* TkxCustomGridViewInfo::GetHitTest(const TPoint& P) {
  auto* test = TkxCustomGridHitTest::Instance<TkxGridViewNoneHitTest>(P);
  // This is the answer for a point that belongs to no cell: it names the view but carries no cell.
  test->ViewInfo = nullptr;
  InitHitTest(test);
  return test;
}

TkxCanvas* TkxCustomGridViewInfo::GetCanvas() { return site_->GetPaintCanvas(); }

TRect TkxCustomGridViewInfo::GetClientBounds() {
  // The default bounds are worked out again on each call and not stored, so they follow the view
  // until SetClientBounds fixes a rectangle.
  if (isClientBoundsAssigned_) return clientBounds_;
  TRect r;
  GetDefaultClientBounds(r);
  return r;
}

void TkxCustomGridViewInfo::SetClientBounds(const TRect& R) {
  clientBounds_ = R;
  isClientBoundsAssigned_ = true;
}

// A lock is inherited: the question climbs from a detail view to its master, and on through
// further levels, until one is locked or a view that is no detail is reached.
bool TkxCustomGridViewInfo::IsCalculationLocked() {
  if (IsInternalUse()) return true;
  TkxCustomGridView* view = GridView();
  if (!view->IsDetail()) return false;
  TkxCustomGridView* master = view->MasterGridView();
  auto* masterInfo = master ? dynamic_cast<TkxCustomGridViewInfo*>(master->ViewInfo()) : nullptr;
  return masterInfo && masterInfo->IsCalculationLocked();
}

TWinControl* TkxCustomGridViewInfo::GetSiteParent() {
  TkxCustomGridView* view = GridView();
  // A detail's site lies inside its master's site. Without a master, or before the master has a
  // site, the grid itself is the parent.
  if (view->IsDetail())
    if (TkxCustomGridView* master = view->MasterGridView())
      if (TWinControl* site = master->GetSite()) return site;
  return view->Grid();
}

void TkxCustomGridViewInfo::AddCellViewInfo(TkxCustomGridViewCellViewInfo* ACell) {
  cells_.push_back(ACell);
}

void TkxCustomGridViewInfo::RemoveCellViewInfo(TkxCustomGridViewCellViewInfo* ACell) {
  auto it = std::find(cells_.begin(), cells_.end(), ACell);
  if (it != cells_.end()) cells_.erase(it);
}

bool TkxCustomGridViewInfo::IsCellViewInfoAlive(TObject* AObject) const {
  // Only addresses are compared and AObject is never dereferenced, so the pointer may be one whose
  // cell has already been destroyed.
  return std::find(cells_.begin(), cells_.end(), AObject) != cells_.end();
}

void TkxCustomGridViewInfo::RememberMousePos() {
  // A parked site keeps the position it had, since one taken relative to its parked place would
  // mean nothing.
  if (site_->IsParked()) return;
  TkxCustomGrid* grid = GridView()->Grid();
  if (site_->HandleAllocated() && !(grid && grid->IsDesigning()))
    MousePos = site_->ScreenToClient(GetMouseCursorPos());
  else
    MousePos = TPoint(kxGridNoMousePos, kxGridNoMousePos);
}

void TkxCustomGridViewInfo::UpdateSiteVisibility(bool ACheckVisible) {
  // A view that is only being measured must not show, hide or move its site, and a locked one
  // leaves its site as it is.
  if (IsCalculationLocked() || isMeasuring_) return;
  isUpdatingVisibility_ = true;
  try {
    VisibilityChanged(ACheckVisible && GridView()->GetVisible());
  } catch (...) {
    isUpdatingVisibility_ = false;
    throw;
  }
  isUpdatingVisibility_ = false;
}

void TkxCustomGridViewInfo::VisibilityChanged(bool AVisible) {
  // Taken before the parent changes, because the conversion to client coordinates depends on where
  // the site is.
  RememberMousePos();
  if (AVisible) {
    site_->SetParent(GetSiteParent());
    return;
  }
  TkxCustomGridView* view = GridView();
  TkxCustomGrid* grid = view->Grid();
  if (grid && !view->IsDestroying()) {
    TkxCustomGridView* focused = grid->FocusedView();
    TWinControl* focusedSite = focused ? focused->GetSite() : nullptr;
    // The focus may be on the site itself or on a detail's site nested in it. In both cases taking
    // the parent away would lose the focus, so the site stays a child and is moved out of sight
    // instead.
    if ((site_->HandleAllocated() && site_->Focused()) ||
        (focusedSite && site_->ContainsControl(focusedSite))) {
      // Kept focused without being seen; a grid going keeps it where it is,
      // without a move that would reach the site's resize handlers.
      if (!grid->IsDestroying()) site_->SetLeft(kxGridParkedSiteLeft);
      return;
    }
  }
  site_->SetParent(nullptr);
}

int TkxCustomGridViewInfo::GetFontHeight(TFont* AFont) {
  TkxCanvas* canvas = GetCanvas();
  if (AFont && AFont != canvas->Font()) canvas->SetFont(AFont);
  // The two letters span a capital's top and a descender's bottom. The font stays selected in the
  // canvas afterwards, and a null font measures with whichever is current.
  return canvas->TextHeight("Qq");
}

int TkxCustomGridViewInfo::GetHeight(const TPoint& AMaxSize, bool& AFullyVisible) {
  int height = 0;
  // While this is set UpdateSiteVisibility does nothing, so asking for a size has no visible
  // effect. It has to be cleared on the exception path too, or the site's visibility would never
  // be updated again.
  isMeasuring_ = true;
  try {
    CalculateHeight(AMaxSize, height, AFullyVisible);
  } catch (...) {
    isMeasuring_ = false;
    throw;
  }
  isMeasuring_ = false;
  return height;
}

int TkxCustomGridViewInfo::GetWidth(const TPoint& AMaxSize) {
  int width = 0;
  isMeasuring_ = true;
  try {
    CalculateWidth(AMaxSize, width);
  } catch (...) {
    isMeasuring_ = false;
    throw;
  }
  isMeasuring_ = false;
  return width;
}

// Runs one attempt at a layout. True means it reached its end; false means a handler ended it
// although the view and this object still exist, so the caller may try again. If either is gone
// the exception travels on, and the caller must not touch its members.
bool TkxCustomGridViewInfo::CalculatePart(const std::function<void()>& ACalculate) {
  TLiveToken alive(this);
  TkxGridViewGuard view(GridView());
  try {
    TCalculatingView calculating(GridView());
    ACalculate();
  } catch (const EkxGridCalculationEnded&) {
    // ViewAlive is asked rather than Alive, which also reads dead after a mere column was freed,
    // the very case that can be retried. The view has already left the calculating list here, as
    // the scope above ended with the try block.
    if (!alive || !view.ViewAlive()) throw;
    return false;
  }
  return true;
}

void TkxCustomGridViewInfo::MainCalculate(const TRect& R) {
  // A call that arrives during a layout, for example from a resize handler, is dropped and not
  // queued.
  if (isCalculating_) return;
  BeforeCalculating();
  isCalculating_ = true;
  TLiveToken alive(this);
  bool laidOut = false;
  try {
    // A handler that frees an item of the view (a column) ends the
    // calculation with parts made for the item, and the change its removal
    // asks for is dropped while the view calculates: the view lays out what
    // it holds at once, before the scroll bars or a paint meet those parts.
    // Once only: a handler that frees an item at every call (and makes new
    // ones) would keep the view laying out for ever. A second ending leaves
    // fresh parts, which hold no freed item, and the layout to the message
    // loop, which serves the messages that wait in between.
    const auto calculate = [&] {
      // On the second attempt this picks up the data change that was dropped during the first, so
      // the new layout works with fresh records.
      if (GridView()->TakeDroppedDataChange()) GridView()->RemakeRecords();
      // The site's resize handlers may free the grid, the view and this.
      MoveOwn(site_, [&] { site_->SetBounds(R.Left, R.Top, R.Width(), R.Height()); });
      // Read only after the site has its new size, on which the content area depends.
      site_->GetContentBounds(Bounds);
      Calculate();
    };
    // The second attempt runs only if the first returned false. If both do, the parts are made
    // anew, laidOut stays false, and the last line of the method posts a later layout in place of
    // updating the scroll bars now.
    laidOut = CalculatePart(calculate) || CalculatePart(calculate);
    if (!laidOut) RecreateViewInfos();
  } catch (...) {
    // A handler that freed the view took this with it (EkxGridCalculationEnded):
    // nothing is left to end.
    if (!alive) throw;
    // A failed calculation still ends: the flag, the scroll bars, the site.
    isCalculating_ = false;
    AfterCalculating();
    UpdateSiteVisibility(true);
    throw;
  }
  isCalculating_ = false;
  // The scroll bars would measure parts not laid out, and their items would
  // ask the handlers again outside any calculation: they wait for the layout.
  if (laidOut) AfterCalculating();
  UpdateSiteVisibility(true);
  if (!laidOut) site_->PostLayout();
}

// Lays the view out again in the rectangle the site already has.
void TkxCustomGridViewInfo::Recalculate() { MainCalculate(site_->BoundsRect()); }

// ---------------------------------------------------------------------------
// View cells

TkxCustomGridViewCellViewInfo::TkxCustomGridViewCellViewInfo(TkxCustomGridViewInfo* AGridViewInfo)
    : gridViewInfo_(AGridViewInfo) {
  gridViewInfo_->AddCellViewInfo(this);
}

TkxCustomGridViewCellViewInfo::~TkxCustomGridViewCellViewInfo() {
  // The mouse is released while the view info can still be reached, and only then does the cell
  // leave the list.
  ReleaseMouse();
  if (gridViewInfo_) gridViewInfo_->RemoveCellViewInfo(this);
}

void TkxCustomGridViewCellViewInfo::ForgetViewInfo() {
  ReleaseMouse();
  // From here on GetControl answers null and the destructor skips the list. Controller,
  // InitHitTest and AfterCalculateBounds do not check the pointer and must not be called any more.
  gridViewInfo_ = nullptr;
}

TkxCustomGridController* TkxCustomGridViewCellViewInfo::Controller() const {
  return dynamic_cast<TkxCustomGridController*>(gridViewInfo_->GetController());
}

TkxControl* TkxCustomGridViewCellViewInfo::GetControl() {
  return gridViewInfo_ ? gridViewInfo_->Site() : nullptr;
}

void TkxCustomGridViewCellViewInfo::AfterCalculateBounds(TRect& ABounds) {
  TkxCustomGridCellViewInfo::AfterCalculateBounds(ABounds);
  // A cell under a resting mouse is hot again after a recalculation.
  const TPoint mouse = gridViewInfo_->MousePos;
  // The remembered position is replayed as a mouse move with no keys or buttons held. The hit test
  // can still be null inside the bounds, in which case the state stays as it is.
  if (UpdatesStateAfterCalculate() && IsPressable() && ABounds.Contains(mouse))
    if (TkxCustomGridHitTest* test = GetHitTest(mouse)) MouseMove(test, TShiftState{});
}

bool TkxCustomGridViewCellViewInfo::IsHitTestOfCell(TkxCustomGridHitTest* AHitTest) {
  if (!TkxCustomGridCellViewInfo::IsHitTestOfCell(AHitTest)) return false;
  auto* viewTest = dynamic_cast<TkxCustomGridViewHitTest*>(AHitTest);
  // Cells of the same kind exist in other views, such as a master and its detail, so a test that
  // names a view must name this one. A test that carries no view is accepted on the base's word.
  return !viewTest || viewTest->GridView == GridView();
}

void TkxCustomGridViewCellViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridCellViewInfo::InitHitTest(AHitTest);
  // Fills in the view, which IsHitTestOfCell later compares.
  gridViewInfo_->InitHitTest(AHitTest);
}

void TkxCustomGridViewCellViewInfo::Invalidate() {
  if (IsDestroying()) return;
  CheckCalculateParams();
  GridView()->ViewChangedRect(Bounds);
}

bool TkxCustomGridViewCellViewInfo::MouseMove(TkxCustomGridHitTest* AHitTest, TShiftState AShift) {
  const bool handled = TkxCustomGridCellViewInfo::MouseMove(AHitTest, AShift);
  // The hint follows the mouse whether or not the base handled the move.
  if (HasHint()) UpdateHint(AHitTest);
  return handled;
}

void TkxCustomGridViewCellViewInfo::UpdateHint(TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridController* controller = Controller();
  if (!controller) return;
  AnsiString text;
  TRect textBounds;
  bool multiLine = false;
  // NeedsHint fills in the text, its bounds and the line mode. When it declines, a hint left from
  // an earlier position is taken down.
  if (NeedsHint(AHitTest->Pos(), text, textBounds, multiLine)) {
    TRect track;
    GetHintBounds(track);
    controller->ShowHint(track, textBounds, Params.Font, multiLine, text);
  } else {
    controller->DestroyHint();
  }
}

// ---------------------------------------------------------------------------
// View painter

TkxCustomGridPainter::~TkxCustomGridPainter() {
  // AfterPaint empties both fields, so a region is left here only when a paint ended before
  // reaching it, as an exception from a handler can cause.
  if (backgroundRegion_) backgroundRegion_->Free();
  if (savedClipRegion_) savedClipRegion_->Free();
}

TkxCanvas* TkxCustomGridPainter::GetCanvas() {
  TkxCustomGridViewInfo* viewInfo = ViewInfo();
  return viewInfo ? viewInfo->GetCanvas() : nullptr;
}

TkxCustomGridViewInfo* TkxCustomGridPainter::ViewInfo() const {
  return dynamic_cast<TkxCustomGridViewInfo*>(GetViewInfo());
}

TkxCustomGridController* TkxCustomGridPainter::Controller() const {
  return dynamic_cast<TkxCustomGridController*>(GetController());
}

void TkxCustomGridPainter::ExcludeFromBackground(const TRect& R) {
  // Content calls this for areas it has painted itself, because the background is filled last and
  // would cover them. Outside a paint there is no region and the call does nothing.
  if (backgroundRegion_) backgroundRegion_->Combine(Create<TkxRegion>(R), rcmDifference);
}

void TkxCustomGridPainter::BeforePaint() {
  if (TkxCustomGridController* controller = Controller()) controller->BeforePaint();
  savedClipRegion_ = GetCanvas()->GetClipRegion();
  // Starts as the whole view and shrinks with each ExcludeFromBackground.
  backgroundRegion_ = Create<TkxRegion>(ViewInfo()->Bounds);
}

void TkxCustomGridPainter::DrawBackground() {
  TkxCanvas* canvas = GetCanvas();
  TkxCustomGridViewInfo* viewInfo = ViewInfo();
  if (TBitmap* bitmap = viewInfo->GetBackgroundBitmap(); bitmap && !bitmap->Empty()) {
    TkxRegion* clip = canvas->GetClipRegion();
    // A bitmap is drawn over the full bounds, so the clip has to confine it to the uncovered area,
    // and the previous clip is put back afterwards. The plain color needs no clip, as FillRgn
    // fills just the region.
    canvas->SetClipRegion(backgroundRegion_, rcmIntersect, false);
    canvas->FillRect(viewInfo->Bounds, bitmap);
    canvas->SetClipRegion(clip, rcmReplace);
  } else {
    canvas->Brush()->SetColor(viewInfo->GetBackgroundColor());
    ::FillRgn(canvas->Handle(), backgroundRegion_->Handle(), canvas->Brush()->Handle());
  }
}

void TkxCustomGridPainter::AfterPaint() {
  TkxCanvas* canvas = GetCanvas();
  // Must come before the region is freed, since the region says what is left to fill.
  DrawBackground();
  FreeAndNil(backgroundRegion_);
  canvas->ExcludeClipRect(ViewInfo()->Bounds);
  TkxRegion* saved = savedClipRegion_;
  // Cleared before the region is handed to SetClipRegion, so that the destructor does not free it
  // as well.
  savedClipRegion_ = nullptr;
  canvas->SetClipRegion(saved, rcmReplace);
  if (TkxCustomGridController* controller = Controller()) controller->AfterPaint();
}

void TkxCustomGridPainter::Paint() {
  BeforePaint();
  PaintContent();
  AfterPaint();
}

void TkxCustomGridPainter::DrawFocusRect(const TRect& R, bool AHideFocusRect) {
  TkxCanvas* canvas = GetCanvas();
  // AHideFocusRect counts only while the control lacks the focus; a focused one draws its
  // rectangle regardless.
  if (GridView()->IsControlFocused()) {
    canvas->DrawFocusRect(R);
    return;
  }
  if (AHideFocusRect || R.IsEmpty()) return;
  // A frame of one pixel: top and bottom rows, then the columns between them.
  canvas->InvertRect(TRect(R.Left, R.Top, R.Right, R.Top + 1));
  if (R.Height() > 1) canvas->InvertRect(TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom));
  // Inverting a pixel twice restores it, so no pixel may be covered by two strips. For (0, 0, 10,
  // 5) the rows are 0 and 4, and columns 0 and 9 run from 1 to 3, leaving out the corners. A
  // height of 1 gives a single row, and a width of 1 a single column.
  if (R.Height() > 2) {
    canvas->InvertRect(TRect(R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1));
    if (R.Width() > 1) canvas->InvertRect(TRect(R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1));
  }
}

void TkxCustomGridPainter::Invalidate() {
  TkxCustomGridViewInfo* viewInfo = ViewInfo();
  // Without a window handle nothing is on screen to repaint.
  if (viewInfo && viewInfo->Site()->HandleAllocated()) viewInfo->Site()->Invalidate();
}

void TkxCustomGridPainter::InvalidateRect(const TRect& R) {
  if (TkxCustomGridViewInfo* viewInfo = ViewInfo()) viewInfo->Site()->InvalidateRect(R, false);
}

KL_CLASS_IMPL(TkxCustomGridViewInfo)
KL_CLASS_IMPL(TkxCustomGridViewCellViewInfo)
KL_CLASS_IMPL(TkxCustomGridPainter)
