// The table views' data cells: each draws its value through the editor's own
// view info, calculated by the item's editor view data; and the painter that
// shows it.
#include <algorithm>

#include "Forms.h"
#include "kxEditDrawUtils.h"
#include "kxEditViewInfo.h"
#include "kxFinally.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridSite.h"
#include "kxGridViewGuard.h"
#include "kxTextEditViewInfo.h"

// The caller owns the result. It is null when the cell has no properties or they name no view info
// class.
TkxCustomEditViewInfo* TkxGridTableDataCellViewInfo::NewEditViewInfo() {
  if (!properties_) return nullptr;
  TkxContainerViewInfoClass c = properties_->GetViewInfoClass();
  return c ? static_cast<TkxCustomEditViewInfo*>(c->Create()) : nullptr;
}

void TkxGridTableDataCellViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxGridTableCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  // The view info is created once and reused by later calculations. It is filled before
  // CalculateText because GetText reads the text from it.
  if (!editViewInfo_) editViewInfo_ = NewEditViewInfo();
  if (editViewInfo_) CalculateEditViewInfo(editViewInfo_, GridViewInfo()->MousePos);
  CalculateText();
  // An open editor has to follow its cell to the new bounds, but a calculation for internal use
  // must not move it.
  if (!GridViewInfo()->IsInternalUse() && IsEditingCell())
    if (TkxCustomGridTableController* c = TableController())
      if (c->EditingController()) c->EditingController()->PlaceEdit();
}

void TkxGridTableDataCellViewInfo::Offset(int DX, int DY) {
  TkxGridTableCellViewInfo::Offset(DX, DY);
  if (editViewInfo_) editViewInfo_->OffsetRects(DX, DY);
}

// Fills either the cell's own view info or the fresh one from RefreshHotTracking, so the results
// go to the parameter and not to editViewInfo_.
void TkxGridTableDataCellViewInfo::CalculateEditViewInfo(TkxCustomEditViewInfo* AEditViewInfo,
                                                         const TPoint& AMousePos) {
  if (!item_ || !properties_ || !AEditViewInfo) return;
  InitStyle();
  bool owned = false;
  TkxCustomEditViewData* data = item_->GetCellViewData(properties_, owned);
  if (!data) return;
  // The two fields are set just for this call, so that InitTextSelection and other helpers can
  // reach the view data. The finalizer below clears them again.
  editViewData_ = data;
  isEditViewDataOwned_ = owned;
  // The display text's handler may free the view, this cell and its item with
  // it, or the item alone; outside a layout the item's removal lays the view
  // out at once, and this cell goes with the old layout.
  TkxGridViewGuard guard(TableView(), item_);
  TLiveToken self(this);
  TkxFinally release([&] {
    // A view data made for this cell alone goes; the item's shared one stays.
    if (owned) data->Free();
    // The view data is a local and can be freed in any case, but the fields belong to the cell and
    // are touched only while it lives. If the item alone is gone, they are still cleared and only
    // its style release is skipped.
    if (!self || !guard.ViewAlive()) return;
    if (owned && guard.Lives()) item_->ReleaseEditStyle();
    editViewData_ = nullptr;
    isEditViewDataOwned_ = false;
  });

  GetEditContentOffsets(data->ContentOffset);
  // The item's view data serves every cell of the item: its flags are set anew.
  data->PaintOptions &= ~(epoAutoHeight | epoShowEndEllipsis);
  auto* textData = dynamic_cast<TkxCustomTextEditViewData*>(data);
  if (IsRecordEditing() || MultiLine) {
    data->PaintOptions |= epoAutoHeight;
    if (textData) textData->RowLimit = GetMaxLineCount();
  } else if (textData) {
    // Shared view data may carry a limit from a multi-line cell: a limit of 3 left there would
    // otherwise cut this cell as well.
    textData->RowLimit = 0;
  }
  if (GetShowEndEllipsis()) data->PaintOptions |= epoShowEndEllipsis;
  data->Selected = GetSelected();

  auto* textInfo = dynamic_cast<TkxCustomTextEditViewInfo*>(AEditViewInfo);
  // Read once before the calculation and applied again after it, so the view info ends with the
  // cell's value whatever Calculate leaves there.
  const bool transparent = HasBackgroundBitmap();
  if (textInfo) textInfo->Transparent = transparent;

  InitTextSelection();
  Variant value;
  GetDisplayValue(value);
  // GetDisplayValue can run a handler, so nothing of the cell may be used until this check passes.
  // The finalizer still runs on this return.
  if (!self || !guard.Alive()) return;
  TkxCanvas* canvas = GetCanvas();
  data->EditValueToDrawValue(canvas, value, AEditViewInfo);
  TRect bounds;
  GetEditViewDataBounds(bounds);
  data->Calculate(canvas, bounds, AMousePos, 0, TShiftState(), AEditViewInfo, false);
  if (textInfo) {
    textInfo->Transparent = transparent;
    if (textData) {
      // The selection is carried over by hand. For a search text of two characters SelStart is 0
      // and SelLength 2, and a colour of clDefault leaves the view info's own colour in place.
      textInfo->SelStart = textData->SelStart;
      textInfo->SelLength = textData->SelLength;
      if (textData->SelLength > 0) {
        if (textData->TextColor != clDefault) textInfo->SelTextColor = textData->TextColor;
        if (textData->BackgroundColor != clDefault)
          textInfo->SelBackgroundColor = textData->BackgroundColor;
      }
    }
  }
}

void TkxGridTableDataCellViewInfo::InitTextSelection() {
  auto* data = dynamic_cast<TkxCustomTextEditViewData*>(editViewData_);
  if (!data) return;
  // Reset before the search test, because shared view data may still hold the highlight of another
  // cell.
  data->SelStart = 0;
  data->SelLength = 0;
  data->TextColor = clDefault;
  data->BackgroundColor = clDefault;
  if (!IsIncSearchingCell()) return;
  TkxCustomGridTableController* c = TableController();
  if (!c) return;
  // The match is at the start of the text, so SelStart stays 0 and only the length is set.
  data->SelLength = static_cast<int>(c->IncSearchingText().size());
  if (TkxCustomGridTableViewStyles* styles = TableView()->GetStyles()) {
    TkxViewParams params;
    styles->ResolveViewParams(TkxCustomGridTableViewStyles::IncSearch, GetGridRecord(), nullptr,
                              params);
    data->TextColor = params.TextColor;
    data->BackgroundColor = params.Color;
  }
}

int TkxGridTableDataCellViewInfo::CalculateHeight() {
  if (!item_) return 0;
  TkxCanvas* canvas = GetCanvas();
  // Without automatic height, properties or a canvas there is nothing to measure by, and the
  // item's default height is used.
  if (!item_->CanAutoHeight() || !properties_ || !canvas)
    return item_->CalculateDefaultCellHeight(canvas, Params.Font);
  TkxEditSizeProperties size;
  size.MaxLineCount = GetMaxLineCount();
  // The 2 pixels taken from the width are matched by the 2 added to the height: a cell 100 wide is
  // measured at 98, and a result of 15 gives 17. The lower bound keeps a cell narrower than 2 from
  // passing a negative width.
  size.Width = std::max(0, static_cast<int>(Bounds.Width()) - 2);
  TSize extent{0, 0};
  if (!MeasureEditSize(canvas, size, extent, false)) return 0;
  // An editor that measures 0 stays at 0 instead of becoming a 2 pixel cell.
  return extent.cy != 0 ? extent.cy + 2 : 0;
}

bool TkxGridTableDataCellViewInfo::MeasureEditSize(TkxCanvas* ACanvas,
                                                   const TkxEditSizeProperties& ASize,
                                                   TSize& AExtent, bool AEndWorkIfGone) {
  bool owned = false;
  TkxCustomEditViewData* data = item_->GetCellViewData(properties_, owned);
  if (!data) return false;
  // A local copy, because the cell may be freed by the display text's handler and item_ could not
  // be read afterwards.
  TkxCustomGridTableItem* item = item_;
  TkxGridViewGuard guard(item->GridView(), item);
  TkxFinally release([&] {
    if (!owned) return;
    data->Free();
    if (guard.Lives()) item->ReleaseEditStyle();
  });
  Variant value;
  GetDisplayValue(value);
  // The caller chooses how a vanished view is met: EndIfGone or a plain test. In both cases false
  // is returned and AExtent is left as it was.
  if (!(AEndWorkIfGone ? guard.EndIfGone() : guard.Alive())) return false;
  data->GetEditSize(ACanvas, value, ASize, AExtent);
  return true;
}

void TkxGridTableDataCellViewInfo::GetText(AnsiString& AText) {
  auto* info = dynamic_cast<TkxCustomTextEditViewInfo*>(editViewInfo_);
  // An editor whose view info is not a text one gives the cell an empty text.
  AText = info ? info->Text : AnsiString();
}

void TkxGridTableDataCellViewInfo::GetViewParams(TkxViewParams& AParams) {
  if (TkxCustomGridTableViewStyles* styles = TableView()->GetStyles())
    styles->GetCellParams(GetGridRecord(), item_, this, true, AParams);
}

TBitmap* TkxGridTableDataCellViewInfo::GetBackgroundBitmap() {
  return RecordViewInfo()->HasBackgroundBitmap()
             ? RecordViewInfo()->RecordsViewInfo()->BackgroundBitmap
             : nullptr;
}

TkxCustomGridCellPainterClass TkxGridTableDataCellViewInfo::GetPainterClass() {
  return &TkxGridTableDataCellPainter::StaticClass();
}

bool TkxGridTableDataCellViewInfo::DoCustomDraw(TkxCanvas* ACanvas) {
  // Drawing is offered to the base, then the item, then the view, and the first to report it done
  // stops the chain.
  bool done = TkxGridTableCellViewInfo::DoCustomDraw(ACanvas);
  if (!done && item_) {
    // The item's handler may free the view, this cell with it.
    TkxGridViewGuard guard(TableView());
    item_->DoCustomDrawCell(ACanvas, this, done);
    // The cell may be freed by now, so the answer is that drawing is done, which keeps the caller
    // from drawing the content with it.
    if (!guard.Alive()) return true;
  }
  if (!done) TableView()->DoCustomDrawCell(ACanvas, this, done);
  return done;
}

void TkxGridTableDataCellViewInfo::WriteParamsToCanvas(TkxCanvas* ACanvas) {
  if (!editViewInfo_) return TkxGridTableCellViewInfo::WriteParamsToCanvas(ACanvas);
  ACanvas->Brush()->SetColor(editViewInfo_->BackgroundColor);
  // ReadParamsFromCanvas can leave the view info pointing at the canvas's own font, which then
  // needs no assignment. The colour is set after the font because a newly assigned font brings its
  // own colour.
  if (editViewInfo_->Font && editViewInfo_->Font != ACanvas->Font())
    ACanvas->SetFont(editViewInfo_->Font);
  ACanvas->Font()->SetColor(editViewInfo_->TextColor);
}

void TkxGridTableDataCellViewInfo::ReadParamsFromCanvas(TkxCanvas* ACanvas) {
  TkxGridTableCellViewInfo::ReadParamsFromCanvas(ACanvas);
  if (!editViewInfo_) return;
  // Together with WriteParamsToCanvas this makes a round trip: changes a custom draw handler makes
  // to the canvas reach the view info, which is what paints the content.
  editViewInfo_->BackgroundColor = ACanvas->Brush()->Color();
  editViewInfo_->Font = ACanvas->Font();
  editViewInfo_->TextColor = ACanvas->Font()->Color();
}

void TkxGridTableDataCellViewInfo::RefreshHotTracking() {
  if (!editViewInfo_ || !IsImmediateMouseTarget()) return;
  // The new state is calculated into a second view info so that it can be compared with the one
  // last shown, and only the difference is repainted.
  TkxCustomEditViewInfo* fresh = NewEditViewInfo();
  if (!fresh) return;
  TkxCustomGridViewInfo* vi = GridViewInfo();
  vi->RememberMousePos();
  // The display text's handler may free the view, or the item, and with
  // either this cell (a layout ends then): the fresh view info goes unless it
  // takes the place of the cell's own.
  TkxFinally dropFresh([&fresh] {
    if (fresh) fresh->Free();
  });
  TkxCustomGridTableItem* item = item_;
  TkxGridViewGuard guard(GridView(), item);
  TLiveToken self(this);
  // Begin/End of the records calculation give the item its shared view data.
  item->BeginRecordsCalculation();
  {
    // The inner block ends the records calculation before the checks below, and only if the item
    // survived, since EndRecordsCalculation is called on it.
    TkxFinally end([&] {
      if (guard.Lives()) item->EndRecordsCalculation();
    });
    CalculateEditViewInfo(fresh, vi->MousePos);
  }
  if (!self || !guard.Alive()) return;
  // The comparison needs both view infos, so the old one is freed only afterwards.
  HRGN changed = fresh->GetChangedRegion(editViewInfo_);
  editViewInfo_->Free();
  editViewInfo_ = fresh;
  // Ownership has passed to the cell. Clearing the variable keeps dropFresh, which holds it by
  // reference, from freeing it.
  fresh = nullptr;
  if (!changed) return;
  TkxGridSite* site = vi->Site();
  if (site && site->HandleAllocated()) InvalidateRgn(site->Handle(), changed, FALSE);
  // InvalidateRgn does not take over the region, so it is deleted here whether or not the site had
  // a window.
  DeleteObject(changed);
}

bool TkxGridTableDataCellViewInfo::MouseMove(TkxCustomGridHitTest* AHitTest, TShiftState AShift) {
  bool handled = TkxGridTableCellViewInfo::MouseMove(AHitTest, AShift);
  // The cell may be gone after this call, so only the local result is used from here on.
  RefreshHotTracking();
  return handled;
}

void TkxGridTableDataCellViewInfo::StateChanged() {
  TkxGridTableCellViewInfo::StateChanged();
  RefreshHotTracking();
}

bool TkxGridTableDataCellViewInfo::HasHint() { return TableView()->OptionsBehavior()->CellHints(); }

void TkxGridTableDataCellViewInfo::GetHintBounds(TRect& R) {
  R = GetContentBounds();
  TRect area;
  static_cast<TkxCustomGridTableViewInfo*>(GridViewInfo())->GetRecordsAreaBounds(area);
  // The cell's content is cut to the records area: content from 50 to 250 in an area from 0 to 200
  // gives a hint limit of 50 to 200.
  R = TRect(std::max(R.Left, area.Left), std::max(R.Top, area.Top), std::min(R.Right, area.Right),
            std::min(R.Bottom, area.Bottom));
}

bool TkxGridTableDataCellViewInfo::NeedsHint(const TPoint& P, AnsiString& AText, TRect& ATextBounds,
                                             bool& AIsMultiLine) {
  auto* info = dynamic_cast<TkxCustomTextEditViewInfo*>(editViewInfo_);
  TkxGridSite* site = GridViewInfo()->Site();
  if (!info || !site) return false;
  // A hint over an inactive form would stay behind the active one.
  TCustomForm* form = GetParentForm(site);
  if (!form || !form->Active()) return false;
  TRect limit;
  GetHintBounds(limit);
  return info->GetHintInfo(GetCanvas(), P, AIsMultiLine, AText, ATextBounds, limit);
}

// ---------------------------------------------------------------------------
// Painter

void TkxGridTableDataCellPainter::DrawContent() {
  TkxGridTableDataCellViewInfo* cell = CellViewInfo();
  TkxCustomEditViewInfo* info = cell->EditViewInfo();
  if (!info) return TkxCustomGridCellPainter::DrawContent();
  // The bitmap goes under the editor's content. CalculateEditViewInfo marks text view infos as
  // transparent in this case, so they do not cover it.
  if (cell->HasBackgroundBitmap())
    DrawBackgroundBitmap(Canvas(), cell->GetContentBounds());
  else if (info->HasContentOffsets)
    // An in-place editor fills only inside its content offsets: the cell
    // fills the strip around them, else the canvas shows through there.
    FillRectOutside(Canvas(), info->Bounds, info->BorderRect, info->BackgroundColor);
  info->Paint(Canvas());
}

void TkxGridTableDataCellPainter::AfterPaint() {
  TkxGridTableDataCellViewInfo* cell = CellViewInfo();
  auto* record = cell->RecordViewInfo();
  // Drawn after the content so that the content does not cover it. It is left out where the record
  // inverts its selection or hides the rectangle, and where an editor is open in the cell.
  if (cell->GetFocused() && !record->GetInvertSelect() && !cell->IsEditingCell() &&
      !record->GetHideFocusRect())
    Canvas()->DrawFocusRect(cell->GetContentBounds());
}
