// The card view's options, styles, rows, records and the view itself.
#include "kxGridCardView.h"

#include <algorithm>

#include "ClassRegistry.h"
#include "kxGridCardViewInfo.h"
#include "kxGridViewGuard.h"
#include "kxLookAndFeelPainters.h"

// ---------------------------------------------------------------------------
// Options

TkxGridCardView* TkxGridCardViewOptionsView::GridView() const {
  return static_cast<TkxGridCardView*>(TkxCustomGridTableOptionsView::GridView());
}

// Each value goes through its setter, so it is clamped again, and only a value that differs causes
// a layout or a repaint. A source of another class skips these fields and still reaches the
// inherited Assign.
void TkxGridCardViewOptionsView::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridCardViewOptionsView*>(Source)) {
    SetCaptionSeparator(other->CaptionSeparator());
    SetCaptionWidth(other->CaptionWidth());
    SetCardBorderWidth(other->CardBorderWidth());
    SetCardWidth(other->CardWidth());
    SetSeparatorColor(other->SeparatorColor());
    SetSeparatorWidth(other->SeparatorWidth());
  }
  TkxCustomGridTableOptionsView::Assign(Source);
}

void TkxGridCardViewOptionsView::LayoutChanged() {
  // Options without a view just keep the new value; there is nothing to lay out.
  if (TkxCustomGridView* view = TkxCustomGridOptions::GridView()) view->LayoutChanged();
}

// '\0' is a valid value and means no separator: CaptionText then returns the bare caption.
void TkxGridCardViewOptionsView::SetCaptionSeparator(char Value) {
  if (captionSeparator_ == Value) return;
  captionSeparator_ = Value;
  LayoutChanged();
}

void TkxGridCardViewOptionsView::SetCaptionWidth(int Value) {
  // Clamped before the comparison, so setting -5 when the width is already 0 counts as no change
  // and costs no layout.
  Value = std::max(Value, 0);
  if (captionWidth_ == Value) return;
  captionWidth_ = Value;
  LayoutChanged();
}

void TkxGridCardViewOptionsView::SetCardBorderWidth(int Value) {
  // A card border is at least 1 wide: 0 and negative values are stored as 1.
  Value = std::max(Value, 1);
  if (cardBorderWidth_ == Value) return;
  cardBorderWidth_ = Value;
  LayoutChanged();
}

void TkxGridCardViewOptionsView::SetCardWidth(int Value) {
  // The lower bound also covers widths restored from a stored layout, since SetStoredPropertyValue
  // of the view comes through here.
  Value = std::max(Value, MinCardWidth);
  if (cardWidth_ == Value) return;
  cardWidth_ = Value;
  LayoutChanged();
  // The buffer holds as many cards as fill the screen: it changes with the width.
  if (TkxGridCardView* view = GridView())
    if (TkxCustomGridTableController* c = view->TableController()) c->RequestGridModeBufferReload();
}

void TkxGridCardViewOptionsView::SetSeparatorColor(TColor Value) {
  if (separatorColor_ == Value) return;
  separatorColor_ = Value;
  // A colour moves nothing, so the view is told of a change without a new layout, unlike the width
  // setters.
  if (TkxCustomGridView* view = TkxCustomGridOptions::GridView()) view->ViewChanged();
}

// The separator's width places the card columns, so a change lays them out
// anew rather than only repainting.
void TkxGridCardViewOptionsView::SetSeparatorWidth(int Value) {
  Value = std::max(Value, 0);
  if (separatorWidth_ == Value) return;
  separatorWidth_ = Value;
  LayoutChanged();
}

// Resolves clDefault at each call instead of storing the result, so the colour follows a change of
// look and feel. Without a view or a painter it falls back to clBtnFace.
TColor TkxGridCardViewOptionsView::GetSeparatorColor() {
  if (separatorColor_ != clDefault) return separatorColor_;
  TkxCustomGridView* view = TkxCustomGridOptions::GridView();
  TkxCustomLookAndFeelPainterClass painter = view ? view->GetLookAndFeelPainter() : nullptr;
  return painter ? painter->CardSeparatorColor() : clBtnFace;
}

// ---------------------------------------------------------------------------
// Styles and background bitmaps

namespace {
// Keeps the item a style default is filled for while the style resolves.
// The defaults run style handlers, which may free the view and the styles
// with it (the slot of AStyles): the slot is then left alone.
struct TCardStyleItemScope {
  // prev_ takes the slot's old value in the initializer list, before the body overwrites it.
  // Scopes can therefore nest: an inner one puts back the outer one's item when it ends.
  TCardStyleItemScope(const TObject* AStyles, TkxCustomGridTableItem*& ASlot,
                      TkxCustomGridTableItem* AItem)
      : alive_(AStyles), slot_(ASlot), prev_(ASlot) {
    slot_ = AItem;
  }
  // slot_ refers to a member of the styles object, so writing it after that object is freed would
  // touch released memory. The token is asked first for that reason.
  ~TCardStyleItemScope() {
    if (alive_) slot_ = prev_;
  }
  TLiveToken alive_;
  TkxCustomGridTableItem*& slot_;
  TkxCustomGridTableItem* prev_;
};
}  // namespace

// The loop copies each index from CaptionRow through RowCaption, so it relies on these constants
// being consecutive. A new card style outside that range would not be carried over. The event
// handlers are copied as well, so both views then call the same ones.
void TkxGridCardViewStyles::Assign(TPersistent* Source) {
  TkxCustomGridTableViewStyles::Assign(Source);
  if (auto* other = dynamic_cast<TkxGridCardViewStyles*>(Source)) {
    for (int i = CaptionRow; i <= RowCaption; ++i) SetValue(i, other->GetValue(i));
    OnGetCaptionRowStyle = other->OnGetCaptionRowStyle;
    OnGetCardBorderStyle = other->OnGetCardBorderStyle;
    OnGetRowCaptionStyle = other->OnGetRowCaptionStyle;
  }
}

// Fills the look used where no style sets it. The inherited defaults come first and the cases then
// replace them. AData carries only the record, so the row has to come from styleItem_, which
// GetCaptionRowParams and GetRowCaptionParams set for the time they resolve.
void TkxGridCardViewStyles::FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) {
  TkxCustomGridTableViewStyles::FillDefaultParams(Index, AData, AParams);
  auto* record = dynamic_cast<TkxCustomGridRecord*>(AData);
  TkxCustomGridView* view = GetGridView();
  TkxCustomLookAndFeelPainterClass painter = view ? view->GetLookAndFeelPainter() : nullptr;
  switch (Index) {
    case CardBorder:
      // The border takes the look of the record as a whole, hence no item.
      GetRecordContentParams(record, nullptr, AParams);
      break;
    case CaptionRow:
      // GetContentParams is used here because GetDataCellParams sends a caption row back to
      // GetCaptionRowParams, which would ask for this same default again.
      GetContentParams(record, styleItem_, AParams);
      // Only the two colours come from the painter; whatever else the content parameters hold
      // stays. Without a painter the content colours remain too.
      if (painter) {
        AParams.Color = painter->HeaderColor();
        AParams.TextColor = painter->HeaderTextColor();
      }
      break;
    case RowCaption:
      // For a row of kind rkCaption this call ends in the caption row parameters, so the caption
      // of such a row looks like the rest of it. For a data row it takes the look of the value
      // cell beside it.
      GetDataCellParams(record, styleItem_, AParams);
      break;
    default:
      break;
  }
}

// Sends caption rows through their own styles before the view's. The row's GetCaptionRowParams
// runs the row's handler, and its default comes back to GetCaptionRowParams of this class for the
// view's handler and style. Other items keep the inherited path.
void TkxGridCardViewStyles::GetDataCellParams(TkxCustomGridRecord* ARecord,
                                              TkxCustomGridTableItem* AItem,
                                              TkxViewParams& AParams) {
  auto* row = dynamic_cast<TkxGridCardViewRow*>(AItem);
  if (row && row->Kind() == rkCaption)
    row->GetStyles()->GetCaptionRowParams(ARecord, AParams);
  else
    TkxCustomGridTableViewStyles::GetDataCellParams(ARecord, AItem, AParams);
}

void TkxGridCardViewStyles::GetCaptionRowParams(TkxCustomGridRecord* ARecord,
                                                TkxCustomGridTableItem* AItem,
                                                TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  // The handler is user code and may free the view, and these styles with it. When the guard
  // returns false, no member is touched again and AParams stays as the caller passed it.
  if (OnGetCaptionRowStyle && !TkxGridViewGuard::Call(GridView(), [&] {
        OnGetCaptionRowStyle(GridView(), ARecord, AItem, style);
      }))
    return;
  // Set only after the handler has run, just around the resolving that reads styleItem_ in
  // FillDefaultParams.
  TCardStyleItemScope scope(this, styleItem_, AItem);
  ResolveViewParams(CaptionRow, ARecord, style, AParams);
}

void TkxGridCardViewStyles::GetCardBorderParams(TkxCustomGridRecord* ARecord,
                                                TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  if (OnGetCardBorderStyle && !TkxGridViewGuard::Call(GridView(), [&] {
        OnGetCardBorderStyle(GridView(), ARecord, style);
      }))
    return;
  // No item scope is needed: the CardBorder default does not read styleItem_.
  ResolveViewParams(CardBorder, ARecord, style, AParams);
}

void TkxGridCardViewStyles::GetRowCaptionParams(TkxCustomGridRecord* ARecord,
                                                TkxCustomGridTableItem* AItem,
                                                TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  if (OnGetRowCaptionStyle && !TkxGridViewGuard::Call(GridView(), [&] {
        OnGetRowCaptionStyle(GridView(), ARecord, AItem, style);
      }))
    return;
  // The RowCaption default passes this item on to GetDataCellParams. Without the scope it would
  // use whatever item an outer call had left in the slot.
  TCardStyleItemScope scope(this, styleItem_, AItem);
  ResolveViewParams(RowCaption, ARecord, style, AParams);
}

TkxCustomStylesClass TkxGridCardViewStyleSheet::GetStylesClass() const {
  return &TkxGridCardViewStyles::StaticClass();
}

// Bitmaps and styles number their parts separately, so an index of one must not be passed as an
// index of the other. Indexes that are not the card view's own go to the base class.
int TkxGridCardViewBackgroundBitmaps::GetBitmapStyleIndex(int Index) {
  switch (Index) {
    case CaptionRow:
      return TkxGridCardViewStyles::CaptionRow;
    case CardBorder:
      return TkxGridCardViewStyles::CardBorder;
    case RowCaption:
      return TkxGridCardViewStyles::RowCaption;
    default:
      return TkxCustomGridTableBackgroundBitmaps::GetBitmapStyleIndex(Index);
  }
}

TBitmap* TkxGridCardViewBackgroundBitmaps::GetBitmap(int Index) {
  TBitmap* bitmap = TkxCustomGridTableBackgroundBitmaps::GetBitmap(Index);
  // Row captions without a bitmap of their own, or with an empty one, show the content bitmap, so
  // the background runs on behind caption and value. The other indexes have no such fallback here
  // and may return null.
  if (Index == RowCaption && (!bitmap || bitmap->Empty()))
    bitmap = TkxCustomGridTableBackgroundBitmaps::GetBitmap(Content);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Rows

void TkxGridCardViewRowOptions::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridCardViewRowOptions*>(Source))
    SetShowCaption(other->ShowCaption());
  TkxCustomGridTableItemOptions::Assign(Source);
}

void TkxGridCardViewRowOptions::SetShowCaption(bool Value) {
  if (showCaption_ == Value) return;
  showCaption_ = Value;
  // Hiding or showing a caption changes the layout of the cards, so a repaint would not be enough.
  // An option without an item or a view only stores the value.
  if (TkxCustomGridTableView* view = Item() ? Item()->GridView() : nullptr) view->LayoutChanged();
}

TkxGridCardViewRow* TkxGridCardViewRowStyles::Row() const {
  return static_cast<TkxGridCardViewRow*>(Item());
}

void TkxGridCardViewRowStyles::Assign(TPersistent* Source) {
  TkxCustomGridTableItemStyles::Assign(Source);
  if (auto* other = dynamic_cast<TkxGridCardViewRowStyles*>(Source)) {
    SetCaption(other->Caption());
    SetCaptionRow(other->CaptionRow());
    OnGetCaptionRowStyle = other->OnGetCaptionRowStyle;
    OnGetCaptionStyle = other->OnGetCaptionStyle;
  }
}

// Links a row's styles to the view's: what the row leaves open for its caption or caption row is
// resolved by the view's styles, including the view's handlers. Without a card view, and for other
// indexes, the inherited defaults apply. AData that is not a record is passed on as a null record.
void TkxGridCardViewRowStyles::FillDefaultParams(int Index, TObject* AData,
                                                 TkxViewParams& AParams) {
  auto* record = dynamic_cast<TkxCustomGridRecord*>(AData);
  TkxGridCardView* view = Row() ? Row()->GridView() : nullptr;
  if (view && Index == CaptionIndex)
    view->GetStyles()->GetRowCaptionParams(record, Row(), AParams);
  else if (view && Index == CaptionRowIndex)
    view->GetStyles()->GetCaptionRowParams(record, Row(), AParams);
  else
    TkxCustomGridTableItemStyles::FillDefaultParams(Index, AData, AParams);
}

void TkxGridCardViewRowStyles::GetCaptionParams(TkxCustomGridRecord* ARecord,
                                                TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  TkxGridCardViewRow* row = Row();
  // The guard is given the row as well as the view, because a handler may free the row alone.
  // After a false result neither the row nor these styles may be used.
  if (OnGetCaptionStyle && !TkxGridViewGuard::Call(row->GridView(), row, [&] {
        OnGetCaptionStyle(row->GridView(), ARecord, row, style);
      }))
    return;
  ResolveViewParams(CaptionIndex, ARecord, style, AParams);
}

void TkxGridCardViewRowStyles::GetCaptionRowParams(TkxCustomGridRecord* ARecord,
                                                   TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  TkxGridCardViewRow* row = Row();
  if (OnGetCaptionRowStyle && !TkxGridViewGuard::Call(row->GridView(), row, [&] {
        OnGetCaptionRowStyle(row->GridView(), ARecord, row, style);
      }))
    return;
  ResolveViewParams(CaptionRowIndex, ARecord, style, AParams);
}

TkxGridCardView* TkxGridCardViewRow::GridView() const {
  // Gives null when the row has no view or belongs to a view of another kind, which is why
  // CaptionText and FillDefaultParams test the result.
  return dynamic_cast<TkxGridCardView*>(TkxCustomGridTableItem::GridView());
}

// The name added here must match the one compared in the two methods below, or the kind would not
// be saved and restored.
bool TkxGridCardViewRow::GetStoredProperties(TStrings* ANames) {
  TkxCustomGridTableItem::GetStoredProperties(ANames);
  ANames->Add("Kind");
  return true;
}

void TkxGridCardViewRow::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  if (AName == "Kind")
    AValue = static_cast<int>(kind_);
  else
    TkxCustomGridTableItem::GetStoredPropertyValue(AName, AValue);
}

// A stored number other than rkCaption is read as rkData, so a damaged or unknown value cannot put
// an invalid kind into the row.
void TkxGridCardViewRow::SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
  if (AName == "Kind")
    SetKind(AValue.AsInteger() == rkCaption ? rkCaption : rkData);
  else
    TkxCustomGridTableItem::SetStoredPropertyValue(AName, AValue);
}

// SetKind depends on this test to find out whether the row must give up the focus.
bool TkxGridCardViewRow::CanFocus() {
  return kind_ != rkCaption && TkxCustomGridTableItem::CanFocus();
}

TkxCustomGridTableItemCustomOptionsClass TkxGridCardViewRow::GetOptionsClass() {
  return &TkxGridCardViewRowOptions::StaticClass();
}

TkxCustomStylesClass TkxGridCardViewRow::GetStylesClass() {
  return &TkxGridCardViewRowStyles::StaticClass();
}

void TkxGridCardViewRow::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridCardViewRow*>(Source)) SetKind(other->Kind());
  TkxCustomGridTableItem::Assign(Source);
}

void TkxGridCardViewRow::SetKind(TkxGridCardViewRowKind Value) {
  if (kind_ == Value) return;
  kind_ = Value;
  // kind_ is already the new kind at this point, and CanFocus reads it. A focused data row turned
  // into a caption row therefore fails the test and the focus is cleared, before the layout is
  // done again.
  if (Visible() && Focused() && !CanFocus())
    if (TkxCustomGridTableController* c = Controller()) c->SetFocusedItem(nullptr);
  if (TkxCustomGridTableView* view = TkxCustomGridTableItem::GridView()) view->LayoutChanged();
}

// The caption "Name" gives "Name:" with ':' as separator and "Name" with '\0'. A row without a
// card view uses ':'.
AnsiString TkxGridCardViewRow::CaptionText() {
  AnsiString text = Caption();
  TkxGridCardView* view = GridView();
  char separator = view ? view->GetOptionsView()->CaptionSeparator() : ':';
  if (separator != '\0') text += separator;
  return text;
}

// ---------------------------------------------------------------------------
// Records and view data

TClass TkxGridCard::GetViewInfoClass() { return &TkxGridCardViewInfo::StaticClass(); }

TkxCustomGridRecordClass TkxGridCardViewViewData::GetRecordClass(const TkxRowInfo& ARecordInfo) {
  (void)ARecordInfo;
  // Each row is shown as a card whatever its row info says, and the new-item record below uses the
  // same class, so both get their view info from TkxGridCard.
  return &TkxGridCard::StaticClass();
}

TkxCustomGridRecordClass TkxGridCardViewViewData::GetNewItemRecordClass() {
  return &TkxGridCard::StaticClass();
}

// ---------------------------------------------------------------------------
// The view

TkxGridCardViewController* TkxGridCardView::GetController() const {
  // These accessors cast without a check. They hold only while the Get...Class methods below
  // return the class named here or one derived from it, so change the two together.
  return static_cast<TkxGridCardViewController*>(Controller());
}
TkxGridCardViewViewData* TkxGridCardView::GetViewData() const {
  return static_cast<TkxGridCardViewViewData*>(ViewData());
}
TkxGridCardViewViewInfo* TkxGridCardView::GetViewInfo() const {
  return static_cast<TkxGridCardViewViewInfo*>(ViewInfo());
}
TkxGridCardViewOptionsView* TkxGridCardView::GetOptionsView() const {
  return static_cast<TkxGridCardViewOptionsView*>(OptionsView());
}
TkxGridCardViewStyles* TkxGridCardView::GetStyles() const {
  return static_cast<TkxGridCardViewStyles*>(Styles());
}
TkxGridCardViewBackgroundBitmaps* TkxGridCardView::GetBackgroundBitmaps() const {
  return static_cast<TkxGridCardViewBackgroundBitmaps*>(BackgroundBitmaps());
}
TkxGridCardViewOptionsBehavior* TkxGridCardView::GetOptionsBehavior() const {
  return static_cast<TkxGridCardViewOptionsBehavior*>(OptionsBehavior());
}
TkxGridCardViewOptionsData* TkxGridCardView::GetOptionsData() const {
  return static_cast<TkxGridCardViewOptionsData*>(OptionsData());
}
TkxGridCardViewOptionsSelection* TkxGridCardView::GetOptionsSelection() const {
  return static_cast<TkxGridCardViewOptionsSelection*>(OptionsSelection());
}

TkxGridViewHandlerClass TkxGridCardView::GetControllerClass() {
  return &TkxGridCardViewController::StaticClass();
}
TkxGridViewHandlerClass TkxGridCardView::GetPainterClass() {
  return &TkxGridCardViewPainter::StaticClass();
}
TkxGridViewHandlerClass TkxGridCardView::GetViewDataClass() {
  return &TkxGridCardViewViewData::StaticClass();
}
TkxGridViewHandlerClass TkxGridCardView::GetViewInfoClass() {
  return &TkxGridCardViewViewInfo::StaticClass();
}
TkxGridViewHandlerClass TkxGridCardView::GetViewInfoCacheClass() {
  return &TkxCustomGridTableViewInfoCache::StaticClass();
}
TkxCustomGridOptionsClass TkxGridCardView::GetBackgroundBitmapsClass() {
  return &TkxGridCardViewBackgroundBitmaps::StaticClass();
}
TkxCustomGridOptionsClass TkxGridCardView::GetOptionsSelectionClass() {
  return &TkxGridCardViewOptionsSelection::StaticClass();
}
TkxCustomGridOptionsClass TkxGridCardView::GetOptionsViewClass() {
  return &TkxGridCardViewOptionsView::StaticClass();
}
TkxCustomStylesClass TkxGridCardView::GetStylesClass() {
  return &TkxGridCardViewStyles::StaticClass();
}
TClass TkxGridCardView::GetItemClass() { return &TkxGridCardViewRow::StaticClass(); }
TkxCustomGridOptionsClass TkxGridCardView::GetOptionsBehaviorClass() {
  return &TkxGridCardViewOptionsBehavior::StaticClass();
}
TkxCustomGridOptionsClass TkxGridCardView::GetOptionsDataClass() {
  return &TkxGridCardViewOptionsData::StaticClass();
}

// Cards share one height only while neither the cells nor the row captions size themselves to
// their text. Either option alone lets two cards differ.
bool TkxGridCardView::HasEqualRecordHeights() {
  TkxGridCardViewOptionsView* options = GetOptionsView();
  return !options->CellAutoHeight() && !options->RowCaptionAutoHeight();
}

bool TkxGridCardView::GetStoredProperties(TStrings* AList) {
  // CardWidth is added ahead of the inherited names; the same name selects the value in the two
  // methods below.
  AList->Add("CardWidth");
  return TkxCustomGridTableView::GetStoredProperties(AList);
}

void TkxGridCardView::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  if (AName == "CardWidth")
    AValue = GetOptionsView()->CardWidth();
  else
    TkxCustomGridTableView::GetStoredPropertyValue(AName, AValue);
}

void TkxGridCardView::SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
  if (AName == "CardWidth")
    GetOptionsView()->SetCardWidth(AValue.AsInteger());
  else
    TkxCustomGridTableView::SetStoredPropertyValue(AName, AValue);
}

void TkxGridCardView::DoAssign(TkxCustomGridView* ASource) {
  // The inherited part is copied first. The direction follows only from another card view, and its
  // setter rebuilds the layout objects if it differs.
  TkxCustomGridTableView::DoAssign(ASource);
  if (auto* other = dynamic_cast<TkxGridCardView*>(ASource))
    SetLayoutDirection(other->LayoutDirection());
}

void TkxGridCardView::SetLayoutDirection(TkxGridCardViewLayoutDirection Value) {
  if (layoutDirection_ == Value) return;
  // The direction is stored before anything is recreated, because the new objects depend on it.
  // LayoutChanged comes last, so the layout is done by the new objects and not by those of the old
  // direction.
  layoutDirection_ = Value;
  // The cards and separators are laid out by classes of the direction.
  if (TkxCustomGridViewInfo* info = GetViewInfo()) info->RecreateViewInfos();
  if (TkxGridCardViewController* c = GetController()) c->RecreateLayoutImpl();
  LayoutChanged();
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeGridCardView() {
  // The registry may be null, in which case the view is not listed; the row and style sheet
  // classes are registered either way.
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Register(&TkxGridCardView::StaticClass(), "Card View");
  RegisterClass(&TkxGridCardViewRow::StaticClass());
  RegisterClass(&TkxGridCardViewStyleSheet::StaticClass());
}

// Undoes InitializeGridCardView in reverse order. A class registered there needs its counterpart
// here, or the registry would keep a reference to it after shutdown.
void FinalizeGridCardView() {
  UnRegisterClass(&TkxGridCardViewStyleSheet::StaticClass());
  UnRegisterClass(&TkxGridCardViewRow::StaticClass());
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Unregister(&TkxGridCardView::StaticClass());
}

KL_CLASS_IMPL(TkxGridCardViewOptionsBehavior)
KL_CLASS_IMPL(TkxGridCardViewOptionsData)
KL_CLASS_IMPL(TkxGridCardViewOptionsSelection)
KL_CLASS_IMPL(TkxGridCardViewOptionsView)
KL_CLASS_IMPL(TkxGridCardViewStyles)
KL_CLASS_IMPL(TkxGridCardViewStyleSheet)
KL_CLASS_IMPL(TkxGridCardViewBackgroundBitmaps)
KL_CLASS_IMPL(TkxGridCardViewRowOptions)
KL_CLASS_IMPL(TkxGridCardViewRowStyles)
KL_CLASS_IMPL(TkxGridCardViewRow)
KL_CLASS_IMPL(TkxGridCard)
KL_CLASS_IMPL(TkxGridCardViewViewData)
KL_CLASS_IMPL(TkxGridCardViewControllerImpl)
KL_CLASS_IMPL(TkxGridCardViewControllerHorizontalImpl)
KL_CLASS_IMPL(TkxGridCardViewControllerVerticalImpl)
KL_CLASS_IMPL(TkxGridCardViewController)
KL_CLASS_IMPL(TkxGridCardView)
