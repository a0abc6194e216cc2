// The card view's layout: cards and rows, their placement in card columns or
// card rows, the separators, the painters and the card sizing drag.
#include "kxGridCardViewInfo.h"

#include <algorithm>

#include "kxClasses.h"
#include "kxFinally.h"
#include "kxGridViewGuard.h"
#include "kxLookAndFeelPainters.h"

// ---------------------------------------------------------------------------
// Hit tests and card sizing

TkxDragAndDropObjectClass TkxGridCardViewSeparatorHitTest::DragAndDropObjectClass() {
  // Names the drag that a grabbed separator starts. That object's Init reads the separator's index
  // back from this same kind of hit test.
  return &TkxGridCardSizingObject::StaticClass();
}

// Gives null when the grid view is not a card view, so each caller here tests the result before it
// touches the options.
TkxGridCardView* TkxGridCardSizingObject::CardView() const {
  return dynamic_cast<TkxGridCardView*>(GridView());
}

// The separator index fixes how many card widths the mouse movement is shared among. It is held at
// zero or above, so the divisor in GetCardWidth is at least one.
void TkxGridCardSizingObject::Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridTableDragAndDropObject::Init(P, AHitTest);
  if (auto* test = dynamic_cast<TkxGridCardViewSeparatorHitTest*>(AHitTest))
    separatorIndex_ = std::max(test->Index, 0);
  if (TkxGridCardView* view = CardView()) originalWidth_ = view->GetOptionsView()->CardWidth();
}

// Moving separator N changes the width of the N + 1 cards before it, so each takes an equal share
// of the distance and the separator stays near the mouse. With a starting width of 200 and
// separator index 2, a move of 30 to the right gives 30 / 3 + 200 = 210, and a move of 20 to the
// left gives -6 + 200 = 194.
int TkxGridCardSizingObject::GetCardWidth(int X) const {
  // C++ division truncates toward zero, as the width rule asks.
  return (X - SourcePoint().X) / (separatorIndex_ + 1) + originalWidth_;
}

// Takes the width again at the real start of the drag, since this is the value every later move is
// measured from and a cancelled drag returns to.
void TkxGridCardSizingObject::DragStarted() {
  if (TkxGridCardView* view = CardView()) originalWidth_ = view->GetOptionsView()->CardWidth();
  TkxCustomGridTableDragAndDropObject::DragStarted();
}

void TkxGridCardSizingObject::DragMoved(const TPoint& P, bool& Accepted) {
  TkxCustomGridTableDragAndDropObject::DragMoved(P, Accepted);
  Accepted = true;
  // While a paint is still outstanding the move is accepted but the width is left alone. Nothing
  // is lost by skipping a step, because GetCardWidth works from the starting point and not from
  // the previous move.
  if (PendingPaint()) return;
  if (TkxGridCardView* view = CardView()) view->GetOptionsView()->SetCardWidth(GetCardWidth(P.X));
}

// The width has already been changed live by DragMoved, so an accepted drag needs no further work
// and a refused one must put the old width back.
void TkxGridCardSizingObject::DragEnding(bool Accepted) {
  TkxCustomGridTableDragAndDropObject::DragEnding(Accepted);
  if (!Accepted)
    if (TkxGridCardView* view = CardView()) view->GetOptionsView()->SetCardWidth(originalWidth_);
}

// ---------------------------------------------------------------------------
// Cells of a row

TkxGridCardRowCellViewInfo::TkxGridCardRowCellViewInfo(TkxGridCardRowViewInfo* ARowViewInfo,
                                                       TkxCustomGridTableItem* AItem)
    : TkxGridTableDataCellViewInfo(ARowViewInfo->CardViewInfo(), AItem),
      rowViewInfo_(ARowViewInfo) {}

TkxGridCardViewRow* TkxGridCardRowCellViewInfo::Row() const { return rowViewInfo_->Row(); }

TkxGridCardViewInfo* TkxGridCardRowCellViewInfo::CardViewInfo() const {
  return rowViewInfo_->CardViewInfo();
}

// The caption has no editor: only its text is laid out.
void TkxGridCardRowCaptionViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxGridTableCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  // The text is laid out after the base call has set the cell's bounds, as it has to fit inside
  // them.
  CalculateText();
}

// The paint parameters must be ready before Params.Font is read, as this can run before the cell
// has been laid out.
int TkxGridCardRowCaptionViewInfo::CalculateHeight() {
  CheckCalculateParams();
  return GetTextCellHeight(GridViewInfo(), GridViewInfo()->GetFontHeight(Params.Font));
}

// The caption does not choose its own width: the row sets it from the caption width shared by the
// whole card.
int TkxGridCardRowCaptionViewInfo::CalculateWidth() { return Bounds.Width(); }

TAlignment TkxGridCardRowCaptionViewInfo::GetAlignmentHorz() {
  return Row()->CaptionAlignmentHorz();
}

TkxAlignmentVert TkxGridCardRowCaptionViewInfo::GetAlignmentVert() {
  return Row()->CaptionAlignmentVert();
}

bool TkxGridCardRowCaptionViewInfo::GetMultiLine() {
  TkxGridCardView* view = Row()->GridView();
  return view && view->GetOptionsView()->RowCaptionAutoHeight();
}

bool TkxGridCardRowCaptionViewInfo::GetShowEndEllipsis() {
  TkxGridCardView* view = Row()->GridView();
  return view && view->GetOptionsView()->RowCaptionEndEllipsis();
}

void TkxGridCardRowCaptionViewInfo::GetText(AnsiString& AText) { AText = Row()->CaptionText(); }

// A caption row and the caption beside a data cell take their look from different styles.
// GetBackgroundBitmap makes the same distinction for the bitmaps.
void TkxGridCardRowCaptionViewInfo::GetViewParams(TkxViewParams& AParams) {
  if (Row()->Kind() == rkCaption)
    Row()->GetStyles()->GetCaptionRowParams(GetGridRecord(), AParams);
  else
    Row()->GetStyles()->GetCaptionParams(GetGridRecord(), AParams);
}

TBitmap* TkxGridCardRowCaptionViewInfo::GetBackgroundBitmap() {
  TkxGridCardView* view = Row()->GridView();
  if (!view) return nullptr;
  TBitmap* bitmap = view->GetBackgroundBitmaps()->GetBitmap(
      Row()->Kind() == rkCaption ? TkxGridCardViewBackgroundBitmaps::CaptionRow
                                 : TkxGridCardViewBackgroundBitmaps::RowCaption);
  // An assigned but empty bitmap counts as none, so the caller sees either null or a bitmap with
  // content.
  return bitmap && !bitmap->Empty() ? bitmap : nullptr;
}

TkxCustomGridCellPainterClass TkxGridCardRowCaptionViewInfo::GetPainterClass() {
  return &TkxCustomGridCellPainter::StaticClass();
}

TClass TkxGridCardRowCaptionViewInfo::GetHitTestClass() {
  return &TkxGridCardRowCaptionHitTest::StaticClass();
}

void TkxGridCardRowCaptionViewInfo::InitHitTest(TkxCustomGridHitTest* AHitTest) {
  TkxGridTableDataCellViewInfo::InitHitTest(AHitTest);
  // The hit test reports the row as its item, so a hit on the caption leads to the same item as a
  // hit on the row's data.
  if (auto* test = dynamic_cast<TkxGridRecordCellHitTest*>(AHitTest)) test->Item = Row();
}

// A press on a caption focuses the card and, when it can, the row.
bool TkxGridCardRowCaptionViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                              TShiftState AShift) {
  // The row is kept in a local because the base handler may end in the destruction of this cell;
  // after that call no member may be touched until the guard has been asked.
  TkxGridCardViewRow* row = Row();
  TkxGridViewGuard guard(TableView(), row);
  bool handled = TkxGridTableCellViewInfo::MouseDown(AHitTest, AButton, AShift);
  // When the view or the row has gone during the base call, the press is reported as handled and
  // nothing more is read.
  if (!guard.Alive()) return true;
  // The base call comes first, so the item focus is set after the cell's own handling of the
  // press. A row that cannot take the focus leaves the focused item as it was.
  if (AButton == mbLeft && row->CanFocus())
    if (TkxCustomGridTableController* c = TableController())
      if (c->CanFocusCells(true)) c->SetFocusedItem(row);
  return handled;
}

bool TkxGridCardRowCaptionViewInfo::MouseUp(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                            TShiftState AShift) {
  // Calls the table cell's handler directly and so passes over the data cell's own, just as
  // MouseDown does: a caption has no editor to react to the button.
  return TkxGridTableCellViewInfo::MouseUp(AHitTest, AButton, AShift);
}

void TkxGridCardRowDataViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxGridCardRowCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  CalculateText();
}

// A row with neither a value nor a caption would show nothing to tell it by, so its caption is put
// in angle brackets: an empty row captioned Phone shows <Phone>. The flag set here also decides
// the painter in GetPainterClass, so the text has to be fetched before the painter is chosen.
void TkxGridCardRowDataViewInfo::GetText(AnsiString& AText) {
  TkxGridCardRowCellViewInfo::GetText(AText);
  showsPlaceholder_ = AText.empty() && !RowViewInfo()->HasCaption();
  if (showsPlaceholder_) AText = "<" + Row()->Caption() + ">";
}

TkxCustomGridCellPainterClass TkxGridCardRowDataViewInfo::GetPainterClass() {
  // The editor draws the value; the placeholder is the cell's own text.
  return showsPlaceholder_ ? &TkxCustomGridCellPainter::StaticClass()
                           : TkxGridCardRowCellViewInfo::GetPainterClass();
}

// ---------------------------------------------------------------------------
// Rows

TkxGridCardRowViewInfo* TkxGridCardRowViewInfoMeta::CreateRowViewInfo(TkxGridCardViewInfo*,
                                                                      TkxGridCardViewRow*) const {
  // Reached when a row class that has no factory of its own is asked for an instance; CreateRows
  // asks for the caption row and data row classes.
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TkxGridCardRowViewInfo::TkxGridCardRowViewInfo(TkxGridCardViewInfo* ACardViewInfo,
                                               TkxGridCardViewRow* ARow)
    : cardViewInfo_(ACardViewInfo), row_(ARow) {}

// The row owns both cells. Either may be null, since they are created when a measurement first
// needs them.
TkxGridCardRowViewInfo::~TkxGridCardRowViewInfo() {
  if (caption_) caption_->Free();
  if (data_) data_->Free();
}

bool TkxGridCardRowViewInfo::HasCaption() { return row_->GetOptions()->ShowCaption(); }

// The caption cell never takes more than the row has, which keeps the data cell's width at zero or
// above. With a content width of 100, a caption width of 120 is cut to 100 and leaves 0 for the
// data.
int TkxGridCardRowViewInfo::GetCaptionCellWidth(int AContentWidth, int ACaptionWidth) {
  return HasCaption() ? std::min(ACaptionWidth, AContentWidth) : 0;
}

// Rows without data report zero, so a long heading in a caption row does not widen the caption
// column of the data rows. The cell is created here if needed and is used again by GetHeight.
int TkxGridCardRowViewInfo::GetCaptionTextWidth() {
  if (!HasCaption() || !HasData()) return 0;
  if (!caption_) caption_ = Create<TkxGridCardRowCaptionViewInfo>(this);
  caption_->CheckCalculateParams();
  caption_->Text = row_->CaptionText();
  return caption_->TextWidth();
}

int TkxGridCardRowViewInfo::GetHeight(int AContentWidth, int ACaptionWidth) {
  // The height is measured once, with -1 standing for not yet measured. Later calls get the stored
  // value whatever widths they pass, so the first call must already use the widths the row will be
  // laid out with.
  if (height_ != -1) return height_;
  const int captionWidth = GetCaptionCellWidth(AContentWidth, ACaptionWidth);
  int height = 0;
  if (HasCaption()) {
    if (!caption_) caption_ = Create<TkxGridCardRowCaptionViewInfo>(this);
    // The width must be in place before the height is asked for, because a multi-line caption
    // wraps to it. The content bounds are reset since the bounds are assigned here without going
    // through Calculate.
    caption_->Bounds = TRect(0, 0, captionWidth, 0);
    caption_->ResetContentBounds();
    height = caption_->CalculateHeight();
  }
  if (HasData()) {
    if (!data_) data_ = Create<TkxGridCardRowDataViewInfo>(this, row_);
    // The editor measures with the style and offsets the cell paints with:
    // the cell is laid out once before it is measured.
    data_->Calculate(0, 0, AContentWidth - captionWidth, 0);
    // Caption and data stand side by side, so the taller one sets the row height: a caption of 17
    // beside a data cell of 21 gives 21.
    height = std::max(height, data_->CalculateHeight());
  }
  height_ = height;
  return height_;
}

// Both cells get the full row height, so their backgrounds end on the same line. GetHeight runs
// first because it also creates the cells that are laid out below.
void TkxGridCardRowViewInfo::Calculate(int ALeft, int ATop, int AWidth, int ACaptionWidth) {
  const int height = GetHeight(AWidth, ACaptionWidth);
  const int captionWidth = GetCaptionCellWidth(AWidth, ACaptionWidth);
  Bounds = TRect(ALeft, ATop, ALeft + AWidth, ATop + height);
  if (caption_) caption_->Calculate(ALeft, ATop, captionWidth, height);
  if (data_) data_->Calculate(ALeft + captionWidth, ATop, AWidth - captionWidth, height);
}

void TkxGridCardRowViewInfo::Offset(int DX, int DY) {
  Bounds = TRect(Bounds.Left + DX, Bounds.Top + DY, Bounds.Right + DX, Bounds.Bottom + DY);
  if (caption_) caption_->Offset(DX, DY);
  if (data_) data_->Offset(DX, DY);
}

// Gives null outside both cells, which lets the card go on to its other rows and finally answer
// for itself.
TkxCustomGridHitTest* TkxGridCardRowViewInfo::GetHitTest(const TPoint& P) {
  if (caption_ && caption_->Bounds.Contains(P)) return caption_->GetHitTest(P);
  if (data_ && data_->Bounds.Contains(P)) return data_->GetHitTest(P);
  return nullptr;
}

void TkxGridCardRowViewInfo::Paint(TkxCanvas* ACanvas) {
  TkxGridCardRowPainter* painter = Create<TkxGridCardRowPainter>(ACanvas, this);
  // The painter is freed on every way out, also when painting throws.
  TkxFinally free([painter] { painter->Free(); });
  painter->Paint();
}

// ---------------------------------------------------------------------------
// A card

TkxGridCardViewInfo::TkxGridCardViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                                         TkxCustomGridRecord* ARecord)
    : TkxCustomGridRecordViewInfo(ARecordsViewInfo, ARecord) {}

TkxGridCardViewInfo::~TkxGridCardViewInfo() {
  for (TkxGridCardRowViewInfo* row : rows_) row->Free();
}

TkxGridCardsViewInfo* TkxGridCardViewInfo::CardsViewInfo() const {
  // The cast is unchecked: a card must be created by a records info of this family, which is what
  // GetRecordsViewInfoClass of the view info provides.
  return static_cast<TkxGridCardsViewInfo*>(RecordsViewInfo());
}

// Builds the rows on first need, in the order of the view's visible rows, and does nothing once
// there are any. Measuring and layout both call it, so either may come first. A card that already
// has rows does not pick up later changes in the visible rows.
void TkxGridCardViewInfo::CreateRows() {
  if (!rows_.empty()) return;
  TkxGridCardView* view = CardView();
  for (int i = 0; i < view->GetVisibleRowCount(); ++i) {
    TkxGridCardViewRow* row = view->GetVisibleRow(i);
    TkxGridCardRowViewInfoClass c = row->Kind() == rkCaption
                                        ? &TkxGridCardCaptionRowViewInfo::StaticClass()
                                        : &TkxGridCardDataRowViewInfo::StaticClass();
    rows_.push_back(c->CreateRowViewInfo(this, row));
  }
}

int TkxGridCardViewInfo::BorderWidth() const {
  return CardView()->GetOptionsView()->CardBorderWidth();
}

// Taken from the options and not from Bounds, so it can be used before the card has a place. It
// agrees with ContentBounds as long as the card is laid out at the optional width, as PlaceCard
// does.
int TkxGridCardViewInfo::ContentWidth() const {
  return std::max(CardView()->GetOptionsView()->CardWidth() - 2 * BorderWidth(), 0);
}

TRect TkxGridCardViewInfo::ContentBounds() const {
  const int b = BorderWidth();
  return TRect(Bounds.Left + b, Bounds.Top + b, Bounds.Right - b, Bounds.Bottom - b);
}

// An option value of zero means automatic: the widest caption among the rows plus 2. Captions of
// 40, 65 and 52 give 67, cut to the content width if that is smaller. The result is kept for the
// life of the card, so all its rows share one caption edge.
int TkxGridCardViewInfo::GetCaptionWidth() {
  if (captionWidth_ != -1) return captionWidth_;
  CreateRows();
  int width = CardView()->GetOptionsView()->CaptionWidth();
  if (width == 0) {
    for (TkxGridCardRowViewInfo* row : rows_) width = std::max(width, row->GetCaptionTextWidth());
    width += 2;
  }
  captionWidth_ = std::min(width, ContentWidth());
  return captionWidth_;
}

// With equal heights each card takes the shared height, even if its own rows would need another. A
// shared height of zero means it is not known yet, and the card then measures its rows.
int TkxGridCardViewInfo::CalculateHeight() {
  TkxGridCardsViewInfo* cards = CardsViewInfo();
  if (CardView()->HasEqualRecordHeights() && cards->CardHeight > 0) return cards->CardHeight;
  return CalculateRowsHeight();
}

// Measures the rows whatever the shared height says, which is why the cards info uses it to obtain
// that shared height. Rows of 20, 20 and 34 with a border of 1 give 76.
int TkxGridCardViewInfo::CalculateRowsHeight() {
  CreateRows();
  int height = 2 * BorderWidth();
  for (TkxGridCardRowViewInfo* row : rows_)
    height += row->GetHeight(ContentWidth(), GetCaptionWidth());
  return height;
}

int TkxGridCardViewInfo::CalculateWidth() { return CardView()->GetOptionsView()->CardWidth(); }

void TkxGridCardViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  // A width or height of -1 asks the card to work out its own. The cards info passes both sizes
  // from the place it has worked out.
  if (AWidth == -1) AWidth = CalculateWidth();
  if (AHeight == -1) AHeight = CalculateHeight();
  TkxCustomGridRecordViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  CreateRows();
  const TRect content = ContentBounds();
  int top = content.Top;
  for (TkxGridCardRowViewInfo* row : rows_) {
    row->Calculate(content.Left, top, content.Width(), GetCaptionWidth());
    // Each row starts where the one before it ends. Nothing is cut off here, so with equal heights
    // a card with taller rows can have rows reaching below its content.
    top = row->Bounds.Bottom;
  }
}

void TkxGridCardViewInfo::Offset(int DX, int DY) {
  TkxCustomGridRecordViewInfo::Offset(DX, DY);
  for (TkxGridCardRowViewInfo* row : rows_) row->Offset(DX, DY);
}

TkxGridCardRowViewInfo* TkxGridCardViewInfo::FindRow(TkxCustomGridTableItem* AItem) const {
  for (TkxGridCardRowViewInfo* row : rows_)
    if (row->Row() == AItem) return row;
  return nullptr;
}

// Null unless this card's record has the focus, because the focused item alone is the same for
// every card. It is also null when that item is not among the card's rows.
TkxGridCardRowViewInfo* TkxGridCardViewInfo::FocusedRow() const {
  TkxCustomGridTableController* c = CardView()->TableController();
  return c && GridRecord() && GridRecord()->IsFocused() ? FindRow(c->FocusedItem()) : nullptr;
}

void TkxGridCardViewInfo::GetCellBoundsForItem(TkxCustomGridTableItem* AItem, TRect& R) {
  TkxGridCardRowViewInfo* row = FindRow(AItem);
  R = row ? row->Bounds : TRect();
}

// Without an item, or with one that has no row here, the whole card is to be repainted.
TRect TkxGridCardViewInfo::GetUpdateBounds(TkxCustomGridTableItem* AItem) {
  TkxGridCardRowViewInfo* row = AItem ? FindRow(AItem) : nullptr;
  return row ? row->Bounds : Bounds;
}

TkxCustomGridHitTest* TkxGridCardViewInfo::GetHitTest(const TPoint& P) {
  // The card's bounds are tested first and the rows before the card itself, so a point on the
  // border or below the last row falls through to the card's own hit test.
  if (!Bounds.Contains(P)) return nullptr;
  for (TkxGridCardRowViewInfo* row : rows_)
    if (TkxCustomGridHitTest* test = row->GetHitTest(P)) return test;
  return TkxCustomGridRecordViewInfo::GetHitTest(P);
}

void TkxGridCardViewInfo::GetViewParams(TkxViewParams& AParams) {
  CardView()->GetStyles()->GetContentParams(GridRecord(), nullptr, AParams);
}

TkxCustomGridCellPainterClass TkxGridCardViewInfo::GetPainterClass() {
  return &TkxGridCardPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// The cards

void TkxGridCardViewColumns::Add(TkxGridCardViewInfo* ACard, int ACol) {
  while (Count() <= ACol) columns_.push_back(Create<TkxGridCardViewColumn>());
  // The columns up to ACol exist by now: with one column present, adding to index 2 first appends
  // two more. The list therefore has no null entries, though a column can be empty.
  columns_[ACol]->Add(ACard);
}

void TkxGridCardViewColumns::Clear() {
  for (TkxGridCardViewColumn* column : columns_) column->Free();
  columns_.clear();
}

TkxGridCardsViewInfo::~TkxGridCardsViewInfo() { columns_->Free(); }

TkxGridCardViewViewInfo* TkxGridCardsViewInfo::CardViewViewInfo() const {
  return static_cast<TkxGridCardViewViewInfo*>(GridViewInfo());
}

TRect TkxGridCardsViewInfo::ClientBounds() const { return GridViewInfo()->GetClientBounds(); }

// The client area less the indent on all four sides. Cards start and wrap by this area, while the
// question whether anything is still in view is put to the full client area.
TRect TkxGridCardsViewInfo::CardsAreaBounds() const {
  TRect R = ClientBounds();
  return TRect(R.Left + kxGridCardIndent, R.Top + kxGridCardIndent, R.Right - kxGridCardIndent,
               R.Bottom - kxGridCardIndent);
}

int TkxGridCardsViewInfo::GetFirstColumnCardCount() const {
  // In card rows a column holds the cards at the same position of each row, so there this is the
  // number of rows and not a number of stacked cards.
  return columns_->Count() > 0 ? columns_->Items(0)->Count() : 0;
}

bool TkxGridCardsViewInfo::HasVariableCardHeights() { return !CardView()->HasEqualRecordHeights(); }

// Estimates a card without any record, so styles are asked with a null record. Each row takes the
// larger of its caption text height plus 4 and the item's default cell height: a caption font of
// 13 and a default of 19 give 19. A caption row counts its text alone.
int TkxGridCardsViewInfo::CalculateUniformCardHeight() {
  TkxGridCardView* view = CardView();
  TkxGridCardViewStyles* styles = view->GetStyles();
  TkxCustomGridTableViewInfo* info = GridViewInfo();
  TkxCanvas* canvas = info->GetCanvas();
  int height = 2 * view->GetOptionsView()->CardBorderWidth();
  for (int i = 0; i < view->GetVisibleRowCount(); ++i) {
    TkxGridCardViewRow* row = view->GetVisibleRow(i);
    int rowHeight = 0;
    const bool captionRow = row->Kind() == rkCaption;
    if (captionRow || row->GetOptions()->ShowCaption()) {
      TkxViewParams params;
      if (captionRow)
        row->GetStyles()->GetCaptionRowParams(nullptr, params);
      else
        row->GetStyles()->GetCaptionParams(nullptr, params);
      rowHeight = info->GetFontHeight(params.Font) + 4;
    }
    if (!captionRow) {
      TkxViewParams params;
      styles->GetDataCellParams(nullptr, row, params);
      rowHeight = std::max(rowHeight, row->CalculateDefaultCellHeight(canvas, params.Font));
    }
    height += rowHeight;
  }
  return height;
}

// With differing heights the card itself is asked, which makes the cards info create it even if it
// then turns out not to fit; Calculate frees such cards again.
int TkxGridCardsViewInfo::GetCardHeight(int AIndex) {
  if (!HasVariableCardHeights()) return CardHeight;
  TkxCustomGridRecordViewInfo* card = Items(AIndex);
  return card ? card->CalculateHeight() : CardHeight;
}

// An index past the items, or an item without a card, gives the edge of the whole cards area.
int TkxGridCardsViewInfo::GetItemLeftBound(int AIndex) {
  TkxCustomGridRecordViewInfo* card = AIndex < ItemCount() ? Items(AIndex) : nullptr;
  return card ? card->Bounds.Left : Bounds.Left;
}

int TkxGridCardsViewInfo::GetItemTopBound(int AIndex) {
  TkxCustomGridRecordViewInfo* card = AIndex < ItemCount() ? Items(AIndex) : nullptr;
  return card ? card->Bounds.Top : Bounds.Top;
}

void TkxGridCardsViewInfo::MainCalculate() {
  // Old cards go first, since they keep their measured heights and caption widths and would carry
  // them into the new layout.
  Clear();
  BeforeCalculate();
  CalculateBounds();
  Calculate();
  AfterCalculate();
}

void TkxGridCardsViewInfo::Calculate() {
  TkxCustomGridRecordsViewInfo::Calculate();
  columns_->Clear();
  PartVisibleCount = 0;
  // The uniform height is measured on a card as its rows measure themselves;
  // without records, from the styles' fonts alone.
  CardHeight = 0;
  TkxGridCardViewInfo* sample = MaxCount() > 0 ? Cards(0) : nullptr;
  // CalculateRowsHeight is called directly, because CalculateHeight would look at the very value
  // being set here. The height must be known before the loop, which passes it to each PlaceCard
  // call.
  CardHeight = sample ? sample->CalculateRowsHeight() : CalculateUniformCardHeight();
  // Laid out downwards from the top record; upwards the cards are only counted.
  const bool down = GridViewInfo()->CalculateDown;
  const int count = MaxCount();
  int placed = 0;
  int fully = 0;
  StartPlacing();
  for (int i = 0; i < count; ++i) {
    TkxGridCardPlace place;
    // PlaceCard works from the position the last call left behind, so the cards must be offered
    // once each and in order from the top record. The first refusal ends the layout.
    if (!PlaceCard(i, GetCardHeight(i), place)) break;
    ++placed;
    // A row of cards may prove to be cut off after some of its cards were counted, and TakeBack
    // removes those. With 5 counted and the third card of a row too tall, 5 - 2 + 0 leaves 3.
    fully = std::max(fully - place.TakeBack, 0) + (place.FullyVisible ? 1 : 0);
    if (!down) continue;
    auto* card = static_cast<TkxGridCardViewInfo*>(Items(i));
    if (!card) break;
    card->Col = place.Col;
    card->Position = place.Position;
    card->Calculate(place.Bounds.Left, place.Bounds.Top, place.Bounds.Width(),
                    place.Bounds.Height());
    columns_->Add(card, place.Col);
  }
  std::vector<TkxCustomGridRecordViewInfo*>& list = ItemList();
  // Cards past the last placed one may exist because they were created to be measured. They are
  // freed and the list is shortened, so no card without a place stays behind.
  for (int i = placed; i < ItemCount(); ++i)
    if (list[i]) list[i]->Free();
  if (ItemCount() > placed) list.resize(placed);
  // VisibleCount holds the cards counted as fully visible, PartVisibleCount every card that got a
  // place.
  VisibleCount = fully;
  PartVisibleCount = placed;
}

void TkxGridCardsHorizontalViewInfo::StartPlacing() {
  const TRect area = CardsAreaBounds();
  PlaceX = area.Left;
  PlaceY = area.Top;
  PlaceCol = 0;
  PlacePosition = 0;
  PrevCardExtent = 0;
}

bool TkxGridCardsHorizontalViewInfo::PlaceCard(int AIndex, int AHeight, TkxGridCardPlace& APlace) {
  (void)AIndex;
  const TRect area = CardsAreaBounds();
  const TRect client = ClientBounds();
  const TkxGridCardViewOptionsView* options = CardView()->GetOptionsView();
  const int width = options->CardWidth();
  // A card that does not fit below the others starts the next card column; a
  // column's first card stays however tall it is.
  if (PlacePosition > 0 && PlaceY + AHeight > area.Bottom) {
    // The gap between two card columns is indent, separator, indent. With an indent of 5, a card
    // ending at 205 and a separator of 2, the next column starts at 217. The separator layout puts
    // its line in the middle of this gap, from 210 to 212, so both sums must change together.
    PlaceX += PrevCardExtent + options->SeparatorWidth() + 2 * kxGridCardIndent;
    PlaceY = area.Top;
    ++PlaceCol;
    PlacePosition = 0;
    // A column that would start at or beyond the client edge ends the layout; one that starts
    // inside it is still placed, even if it is cut off.
    if (PlaceX >= client.Right) return false;
  }
  APlace.Bounds = TRect(PlaceX, PlaceY, PlaceX + width, PlaceY + AHeight);
  APlace.Col = PlaceCol;
  APlace.Position = PlacePosition;
  // This looks at the width alone. The first column counts in any case, so there is a fully
  // visible card even when the view is narrower than a card.
  APlace.FullyVisible = PlaceX + width <= client.Right || PlaceCol == 0;
  PlaceY += AHeight + kxGridCardIndent;
  ++PlacePosition;
  PrevCardExtent = width;
  return true;
}

void TkxGridCardsVerticalViewInfo::StartPlacing() {
  const TRect area = CardsAreaBounds();
  PlaceX = area.Left;
  PlaceY = area.Top;
  PlaceCol = 0;
  PlacePosition = 0;
  LineExtent = 0;
  rowStart_ = 0;
  // The flag lasts across PlaceCard calls, so it has to be cleared before each new run.
  stopCounting_ = false;
}

bool TkxGridCardsVerticalViewInfo::PlaceCard(int AIndex, int AHeight, TkxGridCardPlace& APlace) {
  (void)AIndex;
  const TRect area = CardsAreaBounds();
  const TRect client = ClientBounds();
  const TkxGridCardViewOptionsView* options = CardView()->GetOptionsView();
  const int width = options->CardWidth();
  // A card that would pass the right edge starts a new card row, but the first card of a row stays
  // however wide it is. Otherwise a view narrower than one card would never place any.
  if (PlacePosition > 0 && PlaceX + width > area.Right) {
    // The next row starts below the tallest card of the row just ended, so LineExtent must be used
    // here before it is cleared.
    PlaceY += LineExtent + options->SeparatorWidth() + 2 * kxGridCardIndent;
    PlaceX = area.Left;
    ++PlaceCol;
    PlacePosition = 0;
    LineExtent = 0;
    if (PlaceY >= client.Bottom) return false;
  }
  APlace.Bounds = TRect(PlaceX, PlaceY, PlaceX + width, PlaceY + AHeight);
  // In card rows the position in the row is the column, the row the position.
  APlace.Col = PlacePosition;
  APlace.Position = PlaceCol;
  // The cards of the first row count as fully visible even if they are cut off, which keeps the
  // count above zero once a card is placed.
  if (PlaceCol == 0) {
    APlace.FullyVisible = true;
  } else if (!stopCounting_) {
    if (APlace.Bounds.Bottom > client.Bottom) {
      // The row is cut off: none of its cards count as fully visible.
      stopCounting_ = true;
      // PlacePosition is the number of cards of this row placed before this one, all of them
      // already counted, since counting had not stopped yet.
      APlace.TakeBack = PlacePosition;
    } else {
      APlace.FullyVisible = true;
    }
  }
  PlaceX += width + kxGridCardIndent;
  ++PlacePosition;
  LineExtent = std::max(LineExtent, AHeight);
  return true;
}

// The base counts a cut-off last row as partly visible. In card rows the two counts are made
// equal, although the cards of that row keep their layout.
void TkxGridCardsVerticalViewInfo::Calculate() {
  TkxGridCardsViewInfo::Calculate();
  PartVisibleCount = VisibleCount;
}

// ---------------------------------------------------------------------------
// Separators

TkxGridCardViewSeparatorsViewInfo* TkxGridCardViewSeparatorsViewInfoMeta::CreateSeparators(
    TkxGridCardViewViewInfo*) const {
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TkxGridCardsViewInfo* TkxGridCardViewSeparatorsViewInfo::CardsViewInfo() const {
  return viewInfo_->CardsViewInfo();
}

// The position in the hit areas becomes the index that the sizing drag divides by. Both kinds of
// separators list their areas from left to right, so area 0 has one card width before it and area
// 2 has three.
TkxCustomGridHitTest* TkxGridCardViewSeparatorsViewInfo::GetHitTest(const TPoint& P) {
  std::vector<TRect> areas;
  GetHitAreas(areas);
  for (int i = 0; i < static_cast<int>(areas.size()); ++i)
    if (areas[i].Contains(P)) {
      auto* test = TkxCustomGridHitTest::Instance<TkxGridCardViewSeparatorHitTest>(P);
      test->GridView = viewInfo_->GridView();
      test->ViewInfo = nullptr;
      test->Index = i;
      return test;
    }
  return nullptr;
}

void TkxGridCardViewSeparatorsViewInfo::Paint(TkxCanvas* ACanvas) {
  if (Items.empty()) return;
  ACanvas->Brush()->SetColor(viewInfo_->CardView()->GetOptionsView()->GetSeparatorColor());
  for (const TRect& R : Items) {
    if (R.IsEmpty()) continue;
    ACanvas->FillRect(R);
    // The clip is narrowed after the fill, so whatever is painted later on this canvas leaves the
    // separator standing.
    ACanvas->ExcludeClipRect(R);
  }
}

// The lowest bottom of the last card of any column.
static int LowestCardColumnBottom(TkxGridCardsViewInfo* ACards) {
  // Starts at zero, so without any cards the result is zero; callers either check for columns or
  // take the larger of this and another edge.
  int bottom = 0;
  for (int i = 0; i < ACards->Columns()->Count(); ++i)
    if (TkxGridCardViewInfo* last = ACards->Columns()->Items(i)->Last())
      bottom = std::max<int>(bottom, last->Bounds.Bottom);
  return bottom;
}

void TkxGridCardViewSeparatorsHorizontalViewInfo::Calculate() {
  Items.clear();
  TkxGridCardsViewInfo* cards = CardsViewInfo();
  const int width = ViewInfo()->CardView()->GetOptionsView()->SeparatorWidth();
  const TRect client = cards->ClientBounds();
  // The line runs to the lower edge of the cards area, or further down when a card taller than
  // that area sticks out.
  const int bottom = std::max<int>(client.Bottom - kxGridCardIndent, LowestCardColumnBottom(cards));
  for (int i = 0; i < cards->Columns()->Count(); ++i) {
    TkxGridCardViewInfo* first = cards->Columns()->Items(i)->First();
    if (!first) continue;
    // One line follows each column with cards, the last one included, so the last column can be
    // sized by its right edge too.
    const int left = first->Bounds.Right + kxGridCardIndent;
    Items.push_back(TRect(left, client.Top + kxGridCardIndent, left + width, bottom));
  }
}

// Widens each line on both sides so that it can be grabbed. With a separator width of 0 nothing is
// painted, but the widened strip remains.
void TkxGridCardViewSeparatorsHorizontalViewInfo::GetHitAreas(std::vector<TRect>& AAreas) {
  for (const TRect& R : Items)
    AAreas.push_back(TRect(R.Left - kxGridCardSeparatorHitWidth, R.Top,
                           R.Right + kxGridCardSeparatorHitWidth, R.Bottom));
}

// A line lies under each card row, below its tallest card, at the same gap PlaceCard leaves
// between rows. It spans the client area, or reaches further right when the first card is wider
// than that.
void TkxGridCardViewSeparatorsVerticalViewInfo::Calculate() {
  Items.clear();
  TkxGridCardsViewInfo* cards = CardsViewInfo();
  const int width = ViewInfo()->CardView()->GetOptionsView()->SeparatorWidth();
  const TRect client = cards->ClientBounds();
  TkxGridCardViewColumns* columns = cards->Columns();
  // Card rows: the cards of row R are the R-th card of every column.
  int rowCount = 0;
  for (int i = 0; i < columns->Count(); ++i)
    rowCount = std::max(rowCount, columns->Items(i)->Count());
  int right = client.Right - kxGridCardIndent;
  if (columns->Count() > 0 && columns->Items(0)->First())
    right = std::max<int>(right, columns->Items(0)->First()->Bounds.Right);
  for (int r = 0; r < rowCount; ++r) {
    int bottom = 0;
    // Columns can differ in length because the last row may be unfinished. Seven cards at three to
    // a row give columns of 3, 2 and 2, so the third row looks at the first column alone.
    for (int i = 0; i < columns->Count(); ++i)
      if (r < columns->Items(i)->Count())
        bottom = std::max<int>(bottom, columns->Items(i)->Cards(r)->Bounds.Bottom);
    const int top = bottom + kxGridCardIndent;
    Items.push_back(TRect(client.Left + kxGridCardIndent, top, right, top + width));
  }
}

// Card rows are sized by the gaps right of the cards of the first row.
void TkxGridCardViewSeparatorsVerticalViewInfo::GetHitAreas(std::vector<TRect>& AAreas) {
  // These strips do not match the painted lines in Items: the lines lie between rows, while the
  // card width is changed by moving sideways. Strip N has N + 1 cards to its left, as GetCardWidth
  // expects.
  TkxGridCardsViewInfo* cards = CardsViewInfo();
  TkxGridCardViewColumns* columns = cards->Columns();
  const int bottom = cards->ClientBounds().Bottom - kxGridCardIndent;
  for (int i = 0; i < columns->Count(); ++i)
    if (TkxGridCardViewInfo* first = columns->Items(i)->First())
      AAreas.push_back(TRect(first->Bounds.Right, first->Bounds.Top,
                             first->Bounds.Right + kxGridCardIndent, bottom));
}

// ---------------------------------------------------------------------------
// The view info

TClass TkxGridCardViewViewInfo::GetRecordsViewInfoClass() {
  return CardView()->LayoutDirection() == ldHorizontal
             ? &TkxGridCardsHorizontalViewInfo::StaticClass()
             : &TkxGridCardsVerticalViewInfo::StaticClass();
}

// Must choose by the same direction as GetRecordsViewInfoClass, since each separator layout relies
// on what a column means in the matching cards layout.
TClass TkxGridCardViewViewInfo::GetSeparatorsViewInfoClass() {
  return CardView()->LayoutDirection() == ldHorizontal
             ? &TkxGridCardViewSeparatorsHorizontalViewInfo::StaticClass()
             : &TkxGridCardViewSeparatorsVerticalViewInfo::StaticClass();
}

void TkxGridCardViewViewInfo::CreateViewInfos() {
  // The base runs first so that the cards info exists before the separators, which reach it
  // through this view info. DestroyViewInfos goes the other way round for the same reason.
  TkxCustomGridTableViewInfo::CreateViewInfos();
  if (TClass c = GetSeparatorsViewInfoClass())
    separators_ =
        static_cast<const TkxGridCardViewSeparatorsViewInfoMeta*>(c)->CreateSeparators(this);
}

void TkxGridCardViewViewInfo::DestroyViewInfos(bool AIsRecreating) {
  FreeAndNil(separators_);
  TkxCustomGridTableViewInfo::DestroyViewInfos(AIsRecreating);
}

// Remembers the card height before the layout replaces it, for the comparison in AfterCalculating.
// Measuring runs are left out of both, so a layout made just to learn a size does not trigger a
// reload.
void TkxGridCardViewViewInfo::BeforeCalculating() {
  TkxCustomGridTableViewInfo::BeforeCalculating();
  if (!IsCalculationLocked() && !IsMeasuring() && CardsViewInfo())
    prevCardHeight_ = CardsViewInfo()->CardHeight;
}

void TkxGridCardViewViewInfo::AfterCalculating() {
  TkxCustomGridTableViewInfo::AfterCalculating();
  // The buffer's estimate follows the card height: a new one sizes it anew.
  if (!IsCalculationLocked() && !IsMeasuring() && !IsInternalUse() && CardsViewInfo() &&
      CardsViewInfo()->CardHeight != prevCardHeight_)
    if (TkxCustomGridTableController* c = Controller()) c->RequestGridModeBufferReload();
}

void TkxGridCardViewViewInfo::Calculate() {
  // The separators are placed from the bounds of the laid out cards, so they come after the base
  // calculation.
  TkxCustomGridTableViewInfo::Calculate();
  if (separators_) separators_->Calculate();
}

TkxCustomGridHitTest* TkxGridCardViewViewInfo::GetHitTest(const TPoint& P) {
  // Separators are asked before the base, so they win where their widened areas touch something
  // else. When card sizing is not allowed they are passed over, and the point belongs to whatever
  // the base finds.
  if (separators_ && CardView()->IsCardSizingAllowed() && GetClientBounds().Contains(P))
    if (TkxCustomGridHitTest* test = separators_->GetHitTest(P)) return test;
  return TkxCustomGridTableViewInfo::GetHitTest(P);
}

void TkxGridCardViewViewInfo::CalculateHeight(const TPoint& AMaxSize, int& AHeight,
                                              bool& AFullyVisible) {
  // Lays the view out in the largest size on offer, at a parked left edge, so the cards have real
  // bounds to measure from.
  MainCalculate(TRect(kxGridParkedSiteLeft, 0, kxGridParkedSiteLeft + AMaxSize.X, AMaxSize.Y));
  TkxGridCardsViewInfo* cards = CardsViewInfo();
  if (cards && cards->Columns()->Count() > 0)
    AHeight = LowestCardColumnBottom(cards) - Bounds.Top + kxGridCardIndent;
  else
    AHeight = (cards ? cards->CardHeight : 0) + 2 * kxGridCardIndent;
  // Without cards the height still leaves room for one card with its indents. In both cases the
  // scroll bar is added afterwards, as it takes its space below the cards.
  AFullyVisible = true;
  AddHScrollBarHeight(AHeight);
}

// Does no layout of its own but reads the columns of the last one, so the layout has to be run
// beforehand, as CalculateHeight does.
void TkxGridCardViewViewInfo::CalculateWidth(const TPoint& AMaxSize, int& AWidth) {
  TkxGridCardsViewInfo* cards = CardsViewInfo();
  TkxGridCardViewColumns* columns = cards ? cards->Columns() : nullptr;
  if (!columns || columns->Count() == 0) {
    AWidth = 0;
  } else {
    bool allFirstVisible = true;
    for (int i = 0; i < columns->Count(); ++i)
      if (!columns->Items(i)->First() || !columns->Items(i)->First()->GetVisible())
        allFirstVisible = false;
    // When the first card of every column is visible, the view needs no more than the right edge
    // of the last column plus an indent. If one is not, the cards use up the width and the maximum
    // is taken.
    AWidth = allFirstVisible ? columns->Items(columns->Count() - 1)->First()->Bounds.Right -
                                   Bounds.Left + kxGridCardIndent
                             : AMaxSize.X;
  }
  TkxCustomGridTableViewInfo::CalculateWidth(AMaxSize, AWidth);
}

// Estimates how many records fill a whole screen, not just the present view, so enlarging the view
// need not reload. On a screen of 1920 by 1080, cards of 200 by 150 with an indent of 5 give 10 *
// 7 + 2 = 72.
int TkxGridCardViewViewInfo::GetDefaultGridModeBufferCount() {
  TkxGridCardsViewInfo* cards = CardsViewInfo();
  const int width = CardView()->GetOptionsView()->CardWidth();
  const int height = cards ? cards->CardHeight : 0;
  if (width <= 0 || height <= 0) {
    // Without a card height no estimate is possible, so zero is returned and another reload is
    // requested.
    if (TkxCustomGridTableController* c = Controller()) c->RequestGridModeBufferReload();
    return 0;
  }
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  return DivRoundUp(screenWidth, width + kxGridCardIndent) *
             DivRoundUp(screenHeight, height + kxGridCardIndent) +
         2;
}

// ---------------------------------------------------------------------------
// Painters

void TkxGridCardRowPainter::Paint() {
  // A cell may still exist from measuring, so its presence is not enough: the row is also asked
  // whether it shows that part.
  if (TkxGridCardRowCaptionViewInfo* caption = viewInfo_->CaptionViewInfo())
    if (viewInfo_->HasCaption()) caption->Paint(canvas_);
  if (TkxGridCardRowDataViewInfo* data = viewInfo_->DataViewInfo())
    if (viewInfo_->HasData()) {
      data->Paint(canvas_);
      // The focus rectangle is drawn after the data cell and goes around the whole row, caption
      // included.
      if (data->GetFocused()) {
        TkxGridCardView* view = viewInfo_->CardViewInfo()->CardView();
        if (auto* painter = dynamic_cast<TkxCustomGridPainter*>(view->Painter()))
          painter->DrawFocusRect(viewInfo_->Bounds, view->GetOptionsSelection()->HideFocusRect());
      }
    }
}

void TkxGridCardPainter::DrawContent() {
  // The base paints the card's own content first and the rows are painted over it.
  TkxCustomGridRecordPainter::DrawContent();
  DrawRows();
}

void TkxGridCardPainter::DrawRows() {
  TkxGridCardViewInfo* card = CardViewInfo();
  for (int i = 0; i < card->RowCount(); ++i) card->Rows(i)->Paint(Canvas());
}

void TkxGridCardPainter::DrawBorders() { DrawCardBorder(); }

// The border is four strips that do not overlap: top and bottom take the full width, the sides
// fill the height between them. A card 100 high with a border of 2 has sides from 2 to 98. With a
// border of 0 all strips are empty and are skipped.
void TkxGridCardPainter::DrawCardBorder() {
  TkxGridCardViewInfo* card = CardViewInfo();
  const TRect R = card->Bounds;
  const int b = card->BorderWidth();
  const TRect strips[] = {TRect(R.Left, R.Top, R.Right, R.Top + b),
                          TRect(R.Left, R.Bottom - b, R.Right, R.Bottom),
                          TRect(R.Left, R.Top + b, R.Left + b, R.Bottom - b),
                          TRect(R.Right - b, R.Top + b, R.Right, R.Bottom - b)};
  TkxGridCardView* view = card->CardView();
  TBitmap* bitmap =
      view->GetBackgroundBitmaps()->GetBitmap(TkxGridCardViewBackgroundBitmaps::CardBorder);
  if (bitmap && bitmap->Empty()) bitmap = nullptr;
  TkxViewParams params;
  view->GetStyles()->GetCardBorderParams(card->GridRecord(), params);
  Canvas()->Brush()->SetColor(params.Color);
  for (const TRect& strip : strips) {
    if (strip.IsEmpty()) continue;
    if (bitmap)
      Canvas()->FillRect(strip, bitmap);
    else
      Canvas()->FillRect(strip);
  }
}

void TkxGridCardViewPainter::PaintContent() {
  // Separators are painted first: they take their rectangles out of the clip and the background,
  // which has no effect on anything already painted.
  DrawSeparators();
  TkxCustomGridTablePainter::PaintContent();
}

void TkxGridCardViewPainter::DrawSeparators() {
  TkxGridCardViewViewInfo* info = CardViewViewInfo();
  // Nothing is drawn while the view info or its separators do not exist, as between
  // DestroyViewInfos and CreateViewInfos.
  TkxGridCardViewSeparatorsViewInfo* separators = info ? info->SeparatorsViewInfo() : nullptr;
  if (!separators) return;
  separators->Paint(GetCanvas());
  for (const TRect& R : separators->Items) ExcludeFromBackground(R);
}

KL_CLASS_IMPL(TkxGridCardRowCaptionHitTest)
KL_CLASS_IMPL(TkxGridCardViewSeparatorHitTest)
KL_CLASS_IMPL(TkxGridCardSizingObject)
KL_CLASS_IMPL(TkxGridCardRowCellViewInfo)
KL_CLASS_IMPL(TkxGridCardRowCaptionViewInfo)
KL_CLASS_IMPL(TkxGridCardRowDataViewInfo)
KL_CLASS_IMPL(TkxGridCardRowViewInfo)
KL_CLASS_IMPL(TkxGridCardDataRowViewInfo)
KL_CLASS_IMPL(TkxGridCardCaptionRowViewInfo)
KL_CLASS_IMPL(TkxGridCardViewInfo)
KL_CLASS_IMPL(TkxGridCardViewColumn)
KL_CLASS_IMPL(TkxGridCardViewColumns)
KL_CLASS_IMPL(TkxGridCardsViewInfo)
KL_CLASS_IMPL(TkxGridCardsHorizontalViewInfo)
KL_CLASS_IMPL(TkxGridCardsVerticalViewInfo)
KL_CLASS_IMPL(TkxGridCardViewSeparatorsViewInfo)
KL_CLASS_IMPL(TkxGridCardViewSeparatorsHorizontalViewInfo)
KL_CLASS_IMPL(TkxGridCardViewSeparatorsVerticalViewInfo)
KL_CLASS_IMPL(TkxGridCardViewViewInfo)
KL_CLASS_IMPL(TkxGridCardRowPainter)
KL_CLASS_IMPL(TkxGridCardPainter)
KL_CLASS_IMPL(TkxGridCardViewPainter)
