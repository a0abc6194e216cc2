// The table view: its options, preview, styles, summary items and columns.
#include "kxGridTableView.h"

#include <algorithm>

#include "ClassRegistry.h"
#include "kxEditProperties.h"
#include "kxFinally.h"
#include "kxGridConsts.h"
#include "kxGridLevel.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridTableViewInfo.h"
#include "kxGridViewGuard.h"

// ---------------------------------------------------------------------------
// Options

void TkxGridTableOptionsBehavior::Assign(TPersistent* Source) {
  // A source of another class, or nil, fails the cast and skips this part, but still reaches the
  // base Assign, which has its own say about it.
  if (auto* other = dynamic_cast<TkxGridTableOptionsBehavior*>(Source))
    SetExpandMasterRowOnDblClick(other->ExpandMasterRowOnDblClick());
  TkxCustomGridTableOptionsBehavior::Assign(Source);
}

void TkxGridTableOptionsCustomize::Assign(TPersistent* Source) {
  // Copying goes through the setters and not the fields, so an option that already has the
  // source's value causes no notification where the setter compares first.
  if (auto* other = dynamic_cast<TkxGridTableOptionsCustomize*>(Source)) {
    SetColumnFiltering(other->ColumnFiltering());
    SetColumnHiding(other->ColumnHiding());
    SetColumnHidingOnGrouping(other->ColumnHidingOnGrouping());
    SetColumnHorzSizing(other->ColumnHorzSizing());
    SetDataRowSizing(other->DataRowSizing());
    SetGroupRowSizing(other->GroupRowSizing());
  }
  TkxCustomGridTableOptionsCustomize::Assign(Source);
}

void TkxGridTableOptionsCustomize::SetColumnFiltering(bool Value) {
  // Equal values return before Changed(), so repeated assignment costs no relayout. The setters of
  // this unit that compare first all rest on this pattern.
  if (columnFiltering_ == Value) return;
  columnFiltering_ = Value;
  Changed();
}

void TkxGridTableOptionsCustomize::SetColumnHorzSizing(bool Value) {
  if (columnHorzSizing_ == Value) return;
  columnHorzSizing_ = Value;
  Changed();
}

// The text starts out as the resource string, the same one IsNewItemRowInfoTextStored() compares
// with, so an untouched text is not stored.
TkxGridTableOptionsView::TkxGridTableOptionsView(TkxCustomGridView* AGridView)
    : TkxCustomGridTableOptionsView(AGridView),
      newItemRowInfoText_(LoadResourceStringText(&SkxGridNewItemRowInfoText)) {}

TkxGridTableView* TkxGridTableOptionsView::GridView() const {
  // The cast is unchecked: it holds because TkxGridTableView names this class in
  // GetOptionsViewClass(). Creating these options for another kind of view would break it.
  return static_cast<TkxGridTableView*>(TkxCustomGridTableOptionsView::GridView());
}

void TkxGridTableOptionsView::Assign(TPersistent* Source) {
  // The colours are read with the plain accessors and not with GetGridLineColor() and its like,
  // which would put the source painter's colour in place of clDefault.
  if (auto* other = dynamic_cast<TkxGridTableOptionsView*>(Source)) {
    SetColumnAutoWidth(other->ColumnAutoWidth());
    SetDataRowHeight(other->DataRowHeight());
    SetExpandButtonsForEmptyDetails(other->ExpandButtonsForEmptyDetails());
    SetFooter(other->Footer());
    SetGridLineColor(other->GridLineColor());
    SetGridLines(other->GridLines());
    SetGroupByBox(other->GroupByBox());
    SetGroupFooters(other->GroupFooters());
    SetGroupRowHeight(other->GroupRowHeight());
    SetHeader(other->Header());
    SetHeaderHeight(other->HeaderHeight());
    SetIndicator(other->Indicator());
    SetIndicatorWidth(other->IndicatorWidth());
    SetNewItemRow(other->NewItemRow());
    SetNewItemRowInfoText(other->NewItemRowInfoText());
    SetNewItemRowSeparatorColor(other->NewItemRowSeparatorColor());
    SetNewItemRowSeparatorWidth(other->NewItemRowSeparatorWidth());
    SetRowSeparatorColor(other->RowSeparatorColor());
    SetRowSeparatorWidth(other->RowSeparatorWidth());
  }
  TkxCustomGridTableOptionsView::Assign(Source);
}

// The lighter notification, for setters that alter colours, the info text or the expand buttons.
// Those that alter a size, or show and hide a part, call Changed() instead.
void TkxGridTableOptionsView::Repaint() { GridView()->ViewChanged(); }

// Clamps through the reference, so that the setter compares and stores the corrected height: with
// 0 stored, setting -5 becomes 0 and ends as no change.
void TkxGridTableOptionsView::CheckDataRowHeight(int& AValue) {
  if (AValue < 0) AValue = 0;
}

void TkxGridTableOptionsView::CheckGroupRowHeight(int& AValue) {
  if (AValue < 0) AValue = 0;
}

void TkxGridTableOptionsView::SetColumnAutoWidth(bool Value) {
  if (columnAutoWidth_ == Value) return;
  columnAutoWidth_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetDataRowHeight(int Value) {
  // Must come before the comparison; otherwise a negative height would differ from a stored 0 and
  // set off a change that changes nothing.
  CheckDataRowHeight(Value);
  if (dataRowHeight_ == Value) return;
  dataRowHeight_ = Value;
  Changed();
  // The designer is told only about a height that really changed, and only when the view has a
  // controller of the table kind.
  if (auto* c = GridView()->GetController()) c->DesignerModified();
}

void TkxGridTableOptionsView::SetExpandButtonsForEmptyDetails(bool Value) {
  if (expandButtonsForEmptyDetails_ == Value) return;
  expandButtonsForEmptyDetails_ = Value;
  Repaint();
}

void TkxGridTableOptionsView::SetFooter(bool Value) {
  if (footer_ == Value) return;
  footer_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetGridLineColor(TColor Value) {
  if (gridLineColor_ == Value) return;
  gridLineColor_ = Value;
  Repaint();
}

void TkxGridTableOptionsView::SetGridLines(TkxGridLines Value) {
  if (gridLines_ == Value) return;
  gridLines_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetGroupByBox(bool Value) {
  if (groupByBox_ == Value) return;
  groupByBox_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetGroupFooters(TkxGridGroupFootersMode Value) {
  if (groupFooters_ == Value) return;
  groupFooters_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetGroupRowHeight(int Value) {
  // The same path as the data row height, with a check of its own, so the two limits can differ.
  CheckGroupRowHeight(Value);
  if (groupRowHeight_ == Value) return;
  groupRowHeight_ = Value;
  Changed();
  if (auto* c = GridView()->GetController()) c->DesignerModified();
}

void TkxGridTableOptionsView::SetHeader(bool Value) {
  if (header_ == Value) return;
  header_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetHeaderHeight(int Value) {
  // Negative heights are stored as 0, and the clamp precedes the comparison: -3 over a stored 0 is
  // no change.
  if (Value < 0) Value = 0;
  if (headerHeight_ == Value) return;
  headerHeight_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetIndicator(bool Value) {
  if (indicator_ == Value) return;
  indicator_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetIndicatorWidth(int Value) {
  if (Value < 0) Value = 0;
  if (indicatorWidth_ == Value) return;
  indicatorWidth_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetNewItemRow(bool Value) {
  if (newItemRow_ == Value) return;
  // The flag is set before the view data and the data controller are told, so code reached from
  // either call already reads the new value. Changed() comes last, when both have followed.
  newItemRow_ = Value;
  // View data and data controller are both tested because the option can be set while the view
  // lacks either one.
  if (TkxCustomGridTableViewData* data = GridView()->TableViewData()) data->CheckNewItemRecord();
  if (TkxCustomDataController* dc = GridView()->DataController())
    dc->SetUseNewItemRowForEditing(Value);
  Changed();
}

void TkxGridTableOptionsView::SetNewItemRowInfoText(const AnsiString& Value) {
  if (newItemRowInfoText_ == Value) return;
  newItemRowInfoText_ = Value;
  Repaint();
}

// Compares with the resource string as it reads now, not with a remembered default, so a text
// typed in by hand that equals the resource is not stored either.
bool TkxGridTableOptionsView::IsNewItemRowInfoTextStored() const {
  return newItemRowInfoText_ != LoadResourceStringText(&SkxGridNewItemRowInfoText);
}

void TkxGridTableOptionsView::SetNewItemRowSeparatorColor(TColor Value) {
  if (newItemRowSeparatorColor_ == Value) return;
  newItemRowSeparatorColor_ = Value;
  Repaint();
}

void TkxGridTableOptionsView::SetNewItemRowSeparatorWidth(int Value) {
  // This separator has a minimum of 2, unlike the row separator, which may shrink to 0: setting 1
  // or -4 stores 2.
  if (Value < 2) Value = 2;
  if (newItemRowSeparatorWidth_ == Value) return;
  newItemRowSeparatorWidth_ = Value;
  Changed();
}

void TkxGridTableOptionsView::SetRowSeparatorColor(TColor Value) {
  if (rowSeparatorColor_ == Value) return;
  rowSeparatorColor_ = Value;
  Repaint();
}

void TkxGridTableOptionsView::SetRowSeparatorWidth(int Value) {
  if (Value < 0) Value = 0;
  if (rowSeparatorWidth_ == Value) return;
  rowSeparatorWidth_ = Value;
  Changed();
}

// clDefault is resolved at each read and never written back to the field, so after a change of
// painter the next read gives the new painter's colour.
TColor TkxGridTableOptionsView::GetGridLineColor() {
  return gridLineColor_ == clDefault ? GridView()->GetLookAndFeelPainter()->GridLineColor()
                                     : gridLineColor_;
}

// With clDefault the separator takes the painter's header colour, not its row separator colour as
// GetRowSeparatorColor() does.
TColor TkxGridTableOptionsView::GetNewItemRowSeparatorColor() {
  return newItemRowSeparatorColor_ == clDefault ? GridView()->GetLookAndFeelPainter()->HeaderColor()
                                                : newItemRowSeparatorColor_;
}

TColor TkxGridTableOptionsView::GetRowSeparatorColor() {
  return rowSeparatorColor_ == clDefault ? GridView()->GetLookAndFeelPainter()->RowSeparatorColor()
                                         : rowSeparatorColor_;
}

// ---------------------------------------------------------------------------
// Preview

TkxGridTableView* TkxGridPreview::GridView() const {
  // Unchecked cast, valid because the table view creates its preview in CreateOptions() with
  // itself as the owner view.
  return static_cast<TkxGridTableView*>(TkxCustomGridOptions::GridView());
}

void TkxGridPreview::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridPreview*>(Source)) {
    SetAutoHeight(other->AutoHeight());
    // When the source belongs to another view, SetColumn() turns its column into nil.
    // TkxGridTableView::DoAssign() therefore sets the column again afterwards, by index.
    SetColumn(other->Column());
    SetLeftIndent(other->LeftIndent());
    SetMaxLineCount(other->MaxLineCount());
    SetPlace(other->Place());
    SetRightIndent(other->RightIndent());
    SetVisible(other->Visible());
  }
  TkxCustomGridOptions::Assign(Source);
}

void TkxGridPreview::Notification(TComponent* AComponent, TOperation AOperation) {
  TkxCustomGridOptions::Notification(AComponent, AOperation);
  // Drops the pointer as soon as the column is announced as removed; column_ would otherwise go on
  // pointing to a freed column.
  if (AOperation == opRemove && AComponent == column_) SetColumn(nullptr);
}

// While the preview is not visible its properties change silently, since nothing on screen depends
// on them. SetVisible() does the notifying when the preview appears.
void TkxGridPreview::PropertyChanged() {
  if (visible_) Changed();
}

void TkxGridPreview::SetAutoHeight(bool Value) {
  if (autoHeight_ == Value) return;
  autoHeight_ = Value;
  PropertyChanged();
}

void TkxGridPreview::SetColumn(TkxGridColumn* Value) {
  // A column of another view counts as nil: the preview relies on its own view to learn when the
  // column goes away.
  if (Value && Value->GridView() != GridView()) Value = nullptr;
  if (column_ == Value) return;
  TkxGridTableView* view = GridView();
  // The preview's column is hidden from the header, which takes the focus off
  // it: the focus handler may free the view, or the column.
  TkxGridViewGuard guard(view);
  view->BeginUpdate();
  // Closes the update on every way out, the early return below included, but only for a view that
  // still exists.
  TkxFinally end([view, &guard] {
    if (guard.ViewAlive()) view->EndUpdate();
  });
  TkxGridColumn* previous = column_;
  // The field changes before anyone is told, so IsPreview(), Hidden() and GetVisible() already
  // give the new answers for both columns during the calls below.
  column_ = Value;
  // The column that leaves the preview gets back its own visibility. Call() reports whether view
  // and column outlived the handlers; if not, HiddenChanged() must not run on the column.
  if (previous && TkxGridViewGuard::Call(view, previous, [&] {
        view->ItemVisibilityChanged(previous, previous->Visible());
      }))
    previous->HiddenChanged();
  // The preview belongs to the view and is freed with it, so after a freed view even column_ may
  // not be read.
  if (!guard.ViewAlive()) return;
  // Read again from the field instead of using Value: a handler run above may have chosen another
  // preview column, or have freed the new one and so cleared the field.
  TkxGridColumn* column = column_;
  if (column &&
      TkxGridViewGuard::Call(view, column, [&] { view->ItemVisibilityChanged(column, false); }))
    column->HiddenChanged();
}

void TkxGridPreview::SetLeftIndent(int Value) {
  // Negative indents are stored as 0 before the comparison, the same rule as for the right indent
  // and the line count.
  if (Value < 0) Value = 0;
  if (leftIndent_ == Value) return;
  leftIndent_ = Value;
  PropertyChanged();
}

void TkxGridPreview::SetMaxLineCount(int Value) {
  if (Value < 0) Value = 0;
  if (maxLineCount_ == Value) return;
  maxLineCount_ = Value;
  PropertyChanged();
}

void TkxGridPreview::SetPlace(TkxGridPreviewPlace Value) {
  if (place_ == Value) return;
  place_ = Value;
  PropertyChanged();
}

void TkxGridPreview::SetRightIndent(int Value) {
  if (Value < 0) Value = 0;
  if (rightIndent_ == Value) return;
  rightIndent_ = Value;
  PropertyChanged();
}

void TkxGridPreview::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  // Calls Changed() directly: PropertyChanged() tests visible_, which is already false when the
  // preview is being switched off, and the view would not be told.
  Changed();
}

// ---------------------------------------------------------------------------
// Styles, bitmaps and summary items

TkxGridTableView* TkxGridTableViewStyles::GridView() const {
  return static_cast<TkxGridTableView*>(TkxCustomGridTableViewStyles::GridView());
}

void TkxGridTableViewStyles::Assign(TPersistent* Source) {
  // The base part goes first here, unlike in the options classes, so the values and events set
  // below have the last word.
  TkxCustomGridTableViewStyles::Assign(Source);
  if (auto* other = dynamic_cast<TkxGridTableViewStyles*>(Source)) {
    // Copies by index range, so it relies on FilterBox to Preview being consecutive. A style added
    // outside that range would not be copied.
    for (int i = FilterBox; i <= Preview; ++i) SetValue(i, other->GetValue(i));
    OnGetFooterStyle = other->OnGetFooterStyle;
    OnGetGroupStyle = other->OnGetGroupStyle;
    OnGetHeaderStyle = other->OnGetHeaderStyle;
    OnGetPreviewStyle = other->OnGetPreviewStyle;
  }
}

// Fills in what holds when no style says otherwise: the base defaults first, then the painter's
// colours for the parts this class adds. An index without a case keeps the base result.
void TkxGridTableViewStyles::FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) {
  TkxCustomGridTableViewStyles::FillDefaultParams(Index, AData, AParams);
  TkxCustomGridView* view = GetGridView();
  TkxCustomLookAndFeelPainterClass painter = view ? view->GetLookAndFeelPainter() : nullptr;
  // Without a view or a painter the base defaults stand as they are.
  if (!painter) return;
  // AData may be nil or something other than a record, which makes record nil; the cases below
  // have to cope with that.
  auto* record = dynamic_cast<TkxCustomGridRecord*>(AData);
  switch (Index) {
    case FilterBox:
      AParams.Color = painter->FilterBoxColor();
      AParams.TextColor = painter->FilterBoxTextColor();
      break;
    case Footer:
      AParams.Color = painter->FooterColor();
      AParams.TextColor = painter->FooterTextColor();
      break;
    case Group:
      // The record's content parameters are the ground, and the group colours go over them. The
      // base method is named outright because this class's override sends a group row to
      // GetGroupParams(), which would ask for the Group style again.
      if (record) TkxCustomGridTableViewStyles::GetRecordContentParams(record, nullptr, AParams);
      AParams.Color = painter->GroupColor();
      AParams.TextColor = painter->GroupTextColor();
      break;
    case GroupByBox:
      AParams.Color = painter->GroupByBoxColor();
      AParams.TextColor = painter->GroupByBoxTextColor();
      break;
    case Header:
      AParams.Color = painter->HeaderColor();
      AParams.TextColor = painter->HeaderTextColor();
      break;
    case NewItemRowInfoText:
      // Takes the look of the record and replaces only the text colour, so the hint is grey on the
      // row's own background.
      GetRecordContentParams(record, nullptr, AParams);
      AParams.TextColor = clGrayText;
      break;
    case Indicator:
      // Sets only the background; the text colour stays as the base class gave it.
      AParams.Color = painter->HeaderColor();
      break;
    case Preview:
      // Starts from the look of the preview column's content. The base method is named on purpose:
      // the override here would pass that column to GetPreviewParams() and so come back to the
      // Preview style.
      if (TkxGridTableView* table = GridView(); table && table->Preview()->Column())
        TkxCustomGridTableViewStyles::GetContentParams(record, table->Preview()->Column(), AParams);
      AParams.TextColor = painter->PreviewTextColor();
      break;
  }
}

void TkxGridTableViewStyles::GetContentParams(TkxCustomGridRecord* ARecord,
                                              TkxCustomGridTableItem* AItem,
                                              TkxViewParams& AParams) {
  TkxGridTableView* view = GridView();
  // The preview column's text is drawn with the Preview style wherever its content is asked for.
  // The test of AItem matters: a nil item would otherwise equal an unset preview column.
  if (AItem && view && AItem == view->Preview()->Column())
    GetPreviewParams(ARecord, AItem, AParams);
  else
    TkxCustomGridTableViewStyles::GetContentParams(ARecord, AItem, AParams);
}

void TkxGridTableViewStyles::GetRecordContentParams(TkxCustomGridRecord* ARecord,
                                                    TkxCustomGridTableItem* AItem,
                                                    TkxViewParams& AParams) {
  // A record that holds no data takes the group style at its own level, and AItem plays no part
  // then. A nil record goes to the base class.
  if (ARecord && !ARecord->GetIsData())
    GetGroupParams(ARecord, ARecord->Level(), AParams);
  else
    TkxCustomGridTableViewStyles::GetRecordContentParams(ARecord, AItem, AParams);
}

void TkxGridTableViewStyles::GetFooterParams(TkxCustomGridRecord* ARow, TkxGridColumn* AColumn,
                                             TkxViewParams& AParams) {
  // Stays nil if there is no handler or the handler chooses no style, and is handed on as nil to
  // ResolveViewParams().
  TkxStyle* style = nullptr;
  // Call() is false when the view or the column did not outlive the handler. These styles may have
  // gone with the view, so the method returns without touching a member, and AParams stays as the
  // caller passed it.
  if (OnGetFooterStyle && !TkxGridViewGuard::Call(GridView(), AColumn, [&] {
        OnGetFooterStyle(GridView(), ARow, AColumn, style);
      }))
    return;
  ResolveViewParams(Footer, ARow, style, AParams);
}

void TkxGridTableViewStyles::GetGroupParams(TkxCustomGridRecord* ARow, int ALevel,
                                            TkxViewParams& AParams) {
  // The row's own level wins over the argument: for a row at level 1 a passed 0 becomes 1. ALevel
  // counts only when there is no row.
  if (ARow) ALevel = ARow->Level();
  TkxStyle* style = nullptr;
  if (OnGetGroupStyle && !TkxGridViewGuard::Call(
                             GridView(), [&] { OnGetGroupStyle(GridView(), ARow, ALevel, style); }))
    return;
  ResolveViewParams(Group, ARow, style, AParams);
}

void TkxGridTableViewStyles::GetHeaderParams(TkxGridColumn* AColumn, TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  if (OnGetHeaderStyle && !TkxGridViewGuard::Call(GridView(), AColumn, [&] {
        OnGetHeaderStyle(GridView(), AColumn, style);
      }))
    return;
  // A header belongs to no record, so the data argument is nil and FillDefaultParams() sees no
  // record for it.
  ResolveViewParams(Header, nullptr, style, AParams);
}

void TkxGridTableViewStyles::GetPreviewParams(TkxCustomGridRecord* ARecord,
                                              TkxCustomGridTableItem* AItem,
                                              TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  // Only the view is guarded, since the item is not used after the handler. The handler gets nil
  // if the item is not a TkxGridColumn.
  if (OnGetPreviewStyle && !TkxGridViewGuard::Call(GridView(), [&] {
        OnGetPreviewStyle(GridView(), ARecord, dynamic_cast<TkxGridColumn*>(AItem), style);
      }))
    return;
  ResolveViewParams(Preview, ARecord, style, AParams);
}

TkxCustomStylesClass TkxGridTableViewStyleSheet::GetStylesClass() const {
  return &TkxGridTableViewStyles::StaticClass();
}

// Translates this class's bitmap indexes into style indexes. The names are alike but belong to two
// separate numberings, so the value may not be passed through. A new bitmap needs a case of its
// own, or it falls to the base class.
int TkxGridTableBackgroundBitmaps::GetBitmapStyleIndex(int Index) {
  switch (Index) {
    case FilterBox:
      return TkxGridTableViewStyles::FilterBox;
    case Footer:
      return TkxGridTableViewStyles::Footer;
    case Header:
      return TkxGridTableViewStyles::Header;
    case Group:
      return TkxGridTableViewStyles::Group;
    case GroupByBox:
      return TkxGridTableViewStyles::GroupByBox;
    case Indicator:
      return TkxGridTableViewStyles::Indicator;
    case Preview:
      return TkxGridTableViewStyles::Preview;
    default:
      return TkxCustomGridTableBackgroundBitmaps::GetBitmapStyleIndex(Index);
  }
}

// Nil both for an item without a link and for a link that is not a TkxGridColumn; the stored
// layout then gets an empty name.
TkxGridColumn* TkxGridTableSummaryItem::Column() {
  return dynamic_cast<TkxGridColumn*>(GetItemLink());
}
void TkxGridTableSummaryItem::SetColumn(TkxGridColumn* Value) { SetItemLink(Value); }

TkxGridColumn* TkxGridTableSummaryGroupItemLink::Column() {
  return dynamic_cast<TkxGridColumn*>(GetItemLink());
}
void TkxGridTableSummaryGroupItemLink::SetColumn(TkxGridColumn* Value) { SetItemLink(Value); }

// ---------------------------------------------------------------------------
// Columns

TkxGridColumn::TkxGridColumn(TComponent* AOwner) : TkxCustomGridTableItem(AOwner) {}

void TkxGridColumn::BeforeDestruction() {
  // The preview lets go here and not in the destructor, because SetColumn() calls back into this
  // column, and its overrides and dynamic casts work only while the object is still whole.
  if (TkxGridTableView* view = GridView();
      view && view->Preview() && view->Preview()->Column() == this)
    view->Preview()->SetColumn(nullptr);
  TkxCustomGridTableItem::BeforeDestruction();
}

// The item's destructor reaches only its own sub-objects.
TkxGridColumn::~TkxGridColumn() { FreeAndNil(headerGlyph_); }

void TkxGridColumn::CreateSubClasses() {
  TkxCustomGridTableItem::CreateSubClasses();
  // The glyph always exists from here until DestroySubClasses(). Its OnChange is the only way a
  // new picture reaches the layout, as SetHeaderGlyph() itself does not ask for one.
  headerGlyph_ = Create<TBitmap>();
  headerGlyph_->OnChange = TNotifyEvent(this, &TkxGridColumn::HeaderGlyphChanged);
}

void TkxGridColumn::DestroySubClasses() {
  // Freed before the base sub-objects, the reverse of creation. FreeAndNil leaves nil behind, so
  // the destructor can repeat the call without freeing twice.
  FreeAndNil(headerGlyph_);
  TkxCustomGridTableItem::DestroySubClasses();
}

// The names added here need matching branches in the two methods below; a name without one would
// be passed to the base class, which did not add it.
bool TkxGridColumn::GetStoredProperties(TStrings* ANames) {
  TkxCustomGridTableItem::GetStoredProperties(ANames);
  ANames->Add("GroupIndex");
  ANames->Add("Width");
  return true;
}

void TkxGridColumn::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  if (AName == "GroupIndex")
    AValue = GroupIndex();
  else if (AName == "Width")
    AValue = Width();
  else
    TkxCustomGridTableItem::GetStoredPropertyValue(AName, AValue);
}

// Restores through the public setters, so a stored group index or width has the same effects as
// one set in code. Names not known here go to the base class.
void TkxGridColumn::SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
  if (AName == "GroupIndex")
    SetGroupIndex(AValue.AsInteger());
  else if (AName == "Width")
    SetWidth(AValue.AsInteger());
  else
    TkxCustomGridTableItem::SetStoredPropertyValue(AName, AValue);
}

// The column's own test comes first and cannot be overruled. The view's ColumnFiltering counts
// only when asked for, and a column without a view is not held back by it.
bool TkxGridColumn::CanFilter(bool AIncludeViewOption) {
  if (!CanFilter()) return false;
  TkxGridTableView* view = GridView();
  return !AIncludeViewOption || !view || view->GetOptionsCustomize()->ColumnFiltering();
}

bool TkxGridColumn::CanHorzSize() {
  TkxGridTableView* view = GridView();
  // Both the view's option and the column's own must allow sizing. Without a view only the
  // column's own option decides.
  return (!view || view->GetOptionsCustomize()->ColumnHorzSizing()) && GetOptions()->HorzSizing();
}

void TkxGridColumn::ForceWidth(int Value) {
  // Each step lays the view out, and the layout handler may free it.
  TkxGridViewGuard guard(GridView(), this);
  // CheckAutoWidth() runs on both sides of the base call, first on the widths as they were and
  // then on the forced one. After each step the guard is asked, as the next would run on this
  // column.
  CheckAutoWidth();
  if (!guard.Alive()) return;
  TkxCustomGridTableItem::ForceWidth(Value);
  if (!guard.Alive()) return;
  CheckAutoWidth();
}

// Takes the widest of the cell content with its grid lines, the header, the footer cell and the
// row cells. A result of 0 means that the column or its view was freed during the measuring, so
// the caller must not go on using them.
int TkxGridColumn::CalculateBestFitWidth() {
  TkxGridViewGuard guard(GridView(), this);
  int width = TkxCustomGridTableItem::CalculateBestFitWidth();
  if (!guard.Alive()) return 0;
  TkxGridTableView* view = GridView();
  auto* info = view ? dynamic_cast<TkxGridTableViewInfo*>(view->ViewInfo()) : nullptr;
  if (!info) return width;
  // One grid line is added for each side that has a border: content of 50 with lines of 1 on both
  // sides makes 52. Header, footer and row widths are compared as they are, so a header of 60
  // gives 60.
  const TkxBorders borders = info->GetCellBorders(IsMostRight(), true);
  if (borders.Contains(bLeft)) width += info->GetGridLineWidth();
  if (borders.Contains(bRight)) width += info->GetGridLineWidth();
  const int index = VisibleIndex();
  // A column that is not shown has no header, footer or row cells to measure, so the content width
  // is the answer.
  if (index == -1 || !view->GetVisible()) return width;
  TkxGridHeaderViewInfo* header = info->Header();
  // The header cells are addressed by visible index. The bound is tested because the view info may
  // hold fewer cells than the view has visible columns.
  if (view->GetOptionsView()->Header() && header && index < header->GetColumnCount())
    width = std::max(width, header->Items(index)->GetBestFitWidth());
  if (!guard.Alive()) return 0;
  // The footer cell is looked up by column, not by index, and nil simply leaves the width as it
  // is.
  if (TkxGridFooterViewInfo* footer = info->Footer(); footer && view->GetOptionsView()->Footer())
    if (TkxGridColumnHeaderViewInfo* cell = footer->FindItem(this))
      width = std::max(width, cell->GetBestFitWidth());
  if (!guard.Alive()) return 0;
  if (TkxGridRowsViewInfo* rows = info->RowsViewInfo())
    for (int i = 0; i < rows->ItemCount(); ++i)
      if (auto* row = dynamic_cast<TkxCustomGridRowViewInfo*>(rows->Items(i))) {
        width = std::max(width, row->GetCellBestFitWidth(this));
        // Asked after each row, before the loop touches the row list again, because measuring a
        // cell can end the view and the list with it.
        if (!guard.Alive()) return 0;
      }
  return width;
}

// Hidden() is also true for the preview column, so neither a hidden column nor the preview's can
// be filtered.
bool TkxGridColumn::IsFilterable() { return TkxCustomGridTableItem::IsFilterable() && !Hidden(); }

// The preview column does not count as visible among the columns, whatever its own setting says;
// that setting is left untouched and holds again once the preview releases it.
bool TkxGridColumn::GetVisible() { return TkxCustomGridTableItem::GetVisible() && !IsPreview(); }

bool TkxGridColumn::IsVisibleStored() {
  // For the preview column GetVisible() answers false only because of the preview, so that false
  // must not be written out as the column's own choice.
  return !IsPreview() && TkxCustomGridTableItem::IsVisibleStored();
}

TkxCustomGridTableItemCustomOptionsClass TkxGridColumn::GetOptionsClass() {
  return &TkxGridColumnOptions::StaticClass();
}

TkxCustomStylesClass TkxGridColumn::GetStylesClass() { return &TkxGridColumnStyles::StaticClass(); }

// A column that may not be sized is fixed at all times. Any other is fixed only while some column
// is being sized and the controller says this one has to keep still.
bool TkxGridColumn::HasFixedWidth() {
  if (!GetOptions()->HorzSizing()) return true;
  TkxGridTableView* view = GridView();
  TkxGridTableController* c = view ? view->GetController() : nullptr;
  return c && c->ItemBeingSized() && c->IsColumnFixedDuringHorzSizing(this);
}

void TkxGridColumnOptions::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxGridColumnOptions*>(Source)) SetHorzSizing(other->HorzSizing());
  TkxCustomGridTableItemOptions::Assign(Source);
}

void TkxGridColumnOptions::SetHorzSizing(bool Value) {
  if (horzSizing_ == Value) return;
  horzSizing_ = Value;
  // The options have no layout of their own to refresh, so the change is reported through the item
  // they belong to.
  Item()->Changed(ticLayout);
}

// Unchecked cast, valid because only TkxGridColumn names this class in GetStylesClass().
TkxGridColumn* TkxGridColumnStyles::Column() const { return static_cast<TkxGridColumn*>(Item()); }

void TkxGridColumnStyles::Assign(TPersistent* Source) {
  TkxCustomGridTableItemStyles::Assign(Source);
  if (auto* other = dynamic_cast<TkxGridColumnStyles*>(Source)) {
    SetFooter(other->Footer());
    SetHeader(other->Header());
    OnGetFooterStyle = other->OnGetFooterStyle;
    OnGetHeaderStyle = other->OnGetHeaderStyle;
  }
}

// Behind the column's footer and header styles stand the view's: the defaults come from the view's
// GetFooterParams() and GetHeaderParams(), with the view's events and the painter's colours.
// Without a view, or for another index, the base class fills them in.
void TkxGridColumnStyles::FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) {
  TkxGridTableView* view = Column()->GridView();
  if (view && Index == FooterIndex)
    view->GetStyles()->GetFooterParams(dynamic_cast<TkxCustomGridRecord*>(AData), Column(),
                                       AParams);
  else if (view && Index == HeaderIndex)
    view->GetStyles()->GetHeaderParams(Column(), AParams);
  else
    TkxCustomGridTableItemStyles::FillDefaultParams(Index, AData, AParams);
}

void TkxGridColumnStyles::GetFooterParams(TkxCustomGridRecord* ARow, TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  TkxGridTableView* view = Column()->GridView();
  // The column's own event is asked here; the view's is asked only when defaults are needed. If
  // the handler frees the column, these styles go too, hence the return without resolving
  // anything.
  if (OnGetFooterStyle && !TkxGridViewGuard::Call(view, Column(), [&] {
        OnGetFooterStyle(view, ARow, Column(), style);
      }))
    return;
  ResolveViewParams(FooterIndex, ARow, style, AParams);
}

void TkxGridColumnStyles::GetHeaderParams(TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  TkxGridTableView* view = Column()->GridView();
  if (OnGetHeaderStyle &&
      !TkxGridViewGuard::Call(view, Column(), [&] { OnGetHeaderStyle(view, Column(), style); }))
    return;
  // No record goes with a header, so the data argument is nil, as in the view's own header method.
  ResolveViewParams(HeaderIndex, nullptr, style, AParams);
}

TkxGridTableView* TkxGridColumn::GridView() const {
  // A checked cast, unlike those in the options classes: a column may be in no view or in a view
  // of another kind, and the callers test for nil.
  return dynamic_cast<TkxGridTableView*>(TkxCustomGridTableItem::GridView());
}

bool TkxGridColumn::IsPreview() const {
  TkxGridTableView* view = GridView();
  // The preview is tested as well as the view, because DestroyOptions() sets it to nil while the
  // view still has columns that may ask.
  return view && view->Preview() && view->Preview()->Column() == this;
}

// A column that is not shown has visible index -1 and is therefore never the left one.
bool TkxGridColumn::IsLeft() { return VisibleIndex() == 0; }

bool TkxGridColumn::IsRight() {
  TkxGridTableView* view = GridView();
  // The test against -1 is needed when nothing is visible: the count of 0 less 1 is -1, which
  // would equal the index of every hidden column.
  return view && VisibleIndex() == view->GetVisibleColumnCount() - 1 && VisibleIndex() != -1;
}

namespace {

// The customization form lists the hidden columns by caption.
void RefreshCustomizationFormOf(TkxGridColumn* AColumn) {
  if (TkxGridTableView* view = AColumn->GridView())
    if (TkxGridTableController* c = view->GetController()) c->RefreshCustomizationForm();
}

}  // namespace

// Called when the column's own flag changes and when it enters or leaves the preview, as both
// alter what Hidden() answers.
void TkxGridColumn::HiddenChanged() { RefreshCustomizationFormOf(this); }

void TkxGridColumn::CaptionChanged() {
  // The base class takes in the new caption first, so the form is refreshed when the column
  // already has it.
  TkxCustomGridTableItem::CaptionChanged();
  RefreshCustomizationFormOf(this);
}

bool TkxGridColumn::HideOnGrouping() {
  TkxGridTableView* view = GridView();
  return view && view->GetOptionsCustomize()->ColumnHidingOnGrouping();
}

bool TkxGridColumn::DoCustomDrawFooterCell(TkxCanvas* ACanvas,
                                           TkxCustomGridCellViewInfo* AViewInfo) {
  bool done = false;
  if (OnCustomDrawFooterCell) OnCustomDrawFooterCell(GridView(), ACanvas, AViewInfo, done);
  // Returns what the handler left in the flag; without a handler it is false, meaning that nothing
  // was drawn here.
  return done;
}

bool TkxGridColumn::DoCustomDrawHeader(TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo) {
  bool done = false;
  if (OnCustomDrawHeader) OnCustomDrawHeader(GridView(), ACanvas, AViewInfo, done);
  return done;
}

void TkxGridColumn::DoHeaderClick() {
  // The column's handler may free the column or its view.
  TkxGridViewGuard guard(GridView(), this);
  // The column's event comes before the view's, and the view's is skipped if this handler freed
  // either of them.
  if (OnHeaderClick) OnHeaderClick(this);
  if (!guard.Alive()) return;
  if (TkxGridTableView* view = GridView()) view->DoColumnHeaderClick(this);
}

void TkxGridColumn::DoUserFiltering(const Variant& AValue, const AnsiString& ADisplayText) {
  if (OnUserFiltering) OnUserFiltering(this, AValue, ADisplayText);
}

bool TkxGridColumn::Hidden() const { return hidden_ || IsPreview(); }

void TkxGridColumn::SetHidden(bool Value) {
  // Compares the plain flag, not Hidden(): a preview column can thus have its own setting changed,
  // and that setting counts once it leaves the preview.
  if (hidden_ == Value) return;
  hidden_ = Value;
  HiddenChanged();
}

TAlignment TkxGridColumn::FooterAlignmentHorz() const {
  // An alignment that was set outranks the edit properties; without one the footer follows the
  // properties, and without properties it is left-aligned.
  if (isFooterAlignmentHorzAssigned_) return footerAlignmentHorz_;
  auto* properties =
      dynamic_cast<TkxCustomEditProperties*>(const_cast<TkxGridColumn*>(this)->GetProperties());
  return properties ? properties->Alignment()->Horz() : taLeftJustify;
}

void TkxGridColumn::SetFooterAlignmentHorz(TAlignment Value) {
  // A value equal to the one in effect is not recorded, so the column goes on following its edit
  // properties: with right-aligned properties, setting taRightJustify assigns nothing. While
  // loading, the value is always recorded, as the one in effect then is not yet a sound measure.
  if (Value != FooterAlignmentHorz() || ComponentState().Contains(csLoading)) {
    footerAlignmentHorz_ = Value;
    isFooterAlignmentHorzAssigned_ = true;
    if (TkxGridTableView* view = GridView()) view->LayoutChanged();
  }
}

bool TkxGridColumn::IsFooterAlignmentHorzStored() const {
  if (!isFooterAlignmentHorzAssigned_) return false;
  auto* self = const_cast<TkxGridColumn*>(this);
  // Clears the flag for a moment so that FooterAlignmentHorz() gives the value it would have
  // without an assignment, then sets it again. An assigned centre over right-aligned properties is
  // stored; an assigned right is not.
  self->isFooterAlignmentHorzAssigned_ = false;
  TAlignment fallback = FooterAlignmentHorz();
  self->isFooterAlignmentHorzAssigned_ = true;
  return footerAlignmentHorz_ != fallback;
}

void TkxGridColumn::SetHeaderGlyph(TBitmap* Value) {
  // Copies the picture into the column's own bitmap and does not keep Value, which stays with the
  // caller. The bitmap's OnChange then brings the relayout.
  if (headerGlyph_) headerGlyph_->Assign(Value);
}

void TkxGridColumn::HeaderGlyphChanged(TObject*) {
  if (TkxGridTableView* view = GridView()) view->LayoutChanged();
}

void TkxGridColumn::SetHeaderGlyphAlignmentHorz(TAlignment Value) {
  if (headerGlyphAlignmentHorz_ == Value) return;
  headerGlyphAlignmentHorz_ = Value;
  if (TkxGridTableView* view = GridView()) view->LayoutChanged();
}

void TkxGridColumn::SetHeaderGlyphAlignmentVert(TkxAlignmentVert Value) {
  if (headerGlyphAlignmentVert_ == Value) return;
  headerGlyphAlignmentVert_ = Value;
  if (TkxGridTableView* view = GridView()) view->LayoutChanged();
}

// ---------------------------------------------------------------------------
// The table view

void TkxGridTableView::BeforeDestruction() {
  // Customization is ended before the base class starts to take the view apart, while the
  // controller and the columns the form lists still exist.
  if (TkxGridTableController* c = GetController()) c->SetCustomization(false);
  TkxCustomGridTableView::BeforeDestruction();
}

void TkxGridTableView::CreateOptions() {
  TkxCustomGridTableView::CreateOptions();
  // Created after the base options, through GetPreviewClass(), so a descendant can supply its own
  // class; the unchecked cast requires that class to derive from TkxGridPreview.
  preview_ = static_cast<TkxGridPreview*>(GetPreviewClass()->CreateOptions(this));
}

void TkxGridTableView::DestroyOptions() {
  // Freed ahead of the base options and set to nil, which is what IsPreview(), RemoveItem() and
  // the column's BeforeDestruction() test for.
  FreeAndNil(preview_);
  TkxCustomGridTableView::DestroyOptions();
}

TkxGridViewHandlerClass TkxGridTableView::GetControllerClass() {
  return &TkxGridTableController::StaticClass();
}
TkxGridViewHandlerClass TkxGridTableView::GetViewDataClass() {
  return &TkxGridViewData::StaticClass();
}
TkxGridViewHandlerClass TkxGridTableView::GetViewInfoClass() {
  return &TkxGridTableViewInfo::StaticClass();
}
TkxGridViewHandlerClass TkxGridTableView::GetViewInfoCacheClass() {
  return &TkxGridTableViewInfoCache::StaticClass();
}
TkxCustomGridOptionsClass TkxGridTableView::GetBackgroundBitmapsClass() {
  return &TkxGridTableBackgroundBitmaps::StaticClass();
}
TkxCustomGridOptionsClass TkxGridTableView::GetOptionsSelectionClass() {
  return &TkxGridTableOptionsSelection::StaticClass();
}
// GetOptionsView() casts to this class without a check, so an override must return a descendant of
// it. The same holds for the other options classes and the styles named here.
TkxCustomGridOptionsClass TkxGridTableView::GetOptionsViewClass() {
  return &TkxGridTableOptionsView::StaticClass();
}
TkxCustomStylesClass TkxGridTableView::GetStylesClass() {
  return &TkxGridTableViewStyles::StaticClass();
}
// The items made by CreateItem() are of this class, and GetColumn(), GetVisibleColumn(),
// GetGroupedColumn() and CreateColumn() cast to it unchecked.
TClass TkxGridTableView::GetItemClass() { return &TkxGridColumn::StaticClass(); }
TkxCustomGridOptionsClass TkxGridTableView::GetFilteringClass() {
  return &TkxGridTableFiltering::StaticClass();
}
TkxCustomGridOptionsClass TkxGridTableView::GetOptionsBehaviorClass() {
  return &TkxGridTableOptionsBehavior::StaticClass();
}
TkxCustomGridOptionsClass TkxGridTableView::GetOptionsCustomizeClass() {
  return &TkxGridTableOptionsCustomize::StaticClass();
}
TCollectionItemClass TkxGridTableView::GetSummaryGroupItemLinkClass() {
  return &TkxGridTableSummaryGroupItemLink::StaticClass();
}
TCollectionItemClass TkxGridTableView::GetSummaryItemClass() {
  return &TkxGridTableSummaryItem::StaticClass();
}
TkxCustomGridOptionsClass TkxGridTableView::GetPreviewClass() {
  return &TkxGridPreview::StaticClass();
}

TkxGridColumn* TkxGridTableView::GetColumn(int AIndex) const {
  return static_cast<TkxGridColumn*>(GetItem(AIndex));
}
TkxGridColumn* TkxGridTableView::GetVisibleColumn(int AIndex) const {
  return static_cast<TkxGridColumn*>(GetVisibleItem(AIndex));
}
TkxGridColumn* TkxGridTableView::GetGroupedColumn(int AIndex) {
  return static_cast<TkxGridColumn*>(GetGroupedItem(AIndex));
}
TkxGridColumn* TkxGridTableView::CreateColumn() {
  return static_cast<TkxGridColumn*>(CreateItem());
}
// Checked, and nil when there is no controller or it is of another class; callers in this unit
// test the result, since it may be asked for during creation and destruction.
TkxGridTableController* TkxGridTableView::GetController() const {
  return dynamic_cast<TkxGridTableController*>(Controller());
}
TkxGridViewData* TkxGridTableView::GetViewData() const {
  return dynamic_cast<TkxGridViewData*>(ViewData());
}
TkxGridTableOptionsBehavior* TkxGridTableView::GetOptionsBehavior() const {
  return static_cast<TkxGridTableOptionsBehavior*>(OptionsBehavior());
}
TkxGridTableOptionsCustomize* TkxGridTableView::GetOptionsCustomize() const {
  return static_cast<TkxGridTableOptionsCustomize*>(OptionsCustomize());
}
TkxGridTableOptionsSelection* TkxGridTableView::GetOptionsSelection() const {
  return static_cast<TkxGridTableOptionsSelection*>(OptionsSelection());
}
TkxGridTableOptionsView* TkxGridTableView::GetOptionsView() const {
  return static_cast<TkxGridTableOptionsView*>(OptionsView());
}
TkxGridTableFiltering* TkxGridTableView::GetFiltering() const {
  return static_cast<TkxGridTableFiltering*>(Filtering());
}
TkxGridTableViewStyles* TkxGridTableView::GetStyles() const {
  return static_cast<TkxGridTableViewStyles*>(Styles());
}
TkxGridTableBackgroundBitmaps* TkxGridTableView::GetBackgroundBitmaps() const {
  return static_cast<TkxGridTableBackgroundBitmaps*>(BackgroundBitmaps());
}

bool TkxGridTableView::GetStoredProperties(TStrings* AList) {
  // Each name here needs a branch in both methods below; the base class adds its own names after
  // these.
  for (const char* name : {"Footer", "GroupByBox", "GroupFooters", "NewItemRow"}) AList->Add(name);
  return TkxCustomGridTableView::GetStoredProperties(AList);
}

// GroupFooters goes into the layout as a Boolean: true for gfVisibleWhenExpanded and false for any
// other mode.
void TkxGridTableView::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  TkxGridTableOptionsView* options = GetOptionsView();
  if (AName == "Footer")
    AValue = options->Footer();
  else if (AName == "GroupByBox")
    AValue = options->GroupByBox();
  else if (AName == "GroupFooters")
    AValue = options->GroupFooters() == gfVisibleWhenExpanded;
  else if (AName == "NewItemRow")
    AValue = options->NewItemRow();
  else
    TkxCustomGridTableView::GetStoredPropertyValue(AName, AValue);
}

// Reads the Boolean back as gfVisibleWhenExpanded or gfInvisible. Going through the setters also
// makes NewItemRow reach the view data and the data controller.
void TkxGridTableView::SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
  TkxGridTableOptionsView* options = GetOptionsView();
  if (AName == "Footer")
    options->SetFooter(AValue.AsBoolean());
  else if (AName == "GroupByBox")
    options->SetGroupByBox(AValue.AsBoolean());
  else if (AName == "GroupFooters")
    options->SetGroupFooters(AValue.AsBoolean() ? gfVisibleWhenExpanded : gfInvisible);
  else if (AName == "NewItemRow")
    options->SetNewItemRow(AValue.AsBoolean());
  else
    TkxCustomGridTableView::SetStoredPropertyValue(AName, AValue);
}

bool TkxGridTableView::IsControlFocused() {
  // The column filter drop-down holds the focus for the view while it shows.
  if (TkxCustomGridTableView::IsControlFocused()) return true;
  TkxGridTableController* controller = GetController();
  // Nil when there is no controller or no popup, in which case the answer stays false.
  auto* popup = controller ? dynamic_cast<TControl*>(controller->FilterPopupIfMade()) : nullptr;
  return popup && popup->Visible();
}

bool TkxGridTableView::DependsOnSize() {
  // One reason is enough. The preview is read without a test, so this may be asked only between
  // CreateOptions() and DestroyOptions().
  return TkxCustomGridTableView::DependsOnSize() || GetOptionsView()->ColumnAutoWidth() ||
         preview_->Active() || IsMaster();
}

void TkxGridTableView::LookAndFeelChanged() {
  TkxCustomGridTableView::LookAndFeelChanged();
  // The form is not part of the view's own layout, so it has to be refreshed separately, after the
  // view has taken up the new look.
  if (TkxGridTableController* c = GetController()) c->RefreshCustomizationForm();
}

bool TkxGridTableView::CanOffset(int ARecordCountDelta) {
  return TkxCustomGridTableView::CanOffset(ARecordCountDelta) && !IsMaster();
}

bool TkxGridTableView::HasEqualRecordHeights() {
  // Equal heights hold only if nothing can make one row differ from the next: a preview, grouping
  // and details each rule it out. A single grouped column is enough for false.
  return TkxCustomGridTableView::HasEqualRecordHeights() && !preview_->Active() &&
         GetGroupedItemCount() == 0 && !IsMaster();
}

void TkxGridTableView::RemoveItem(TkxCustomGridTableItem* AItem) {
  // The preview lets go while the item still belongs to the view, as SetColumn() reports to the
  // view about it. The test of preview_ covers items removed after the options are gone.
  if (preview_ && preview_->Column() == AItem) preview_->SetColumn(nullptr);
  // The controller hears of the removal before the base class carries it out, and the form is
  // refreshed only afterwards, so that it no longer lists the column.
  if (TkxGridTableController* c = GetController()) c->ColumnRemoved(AItem);
  TkxCustomGridTableView::RemoveItem(AItem);
  if (TkxGridTableController* c = GetController()) c->RefreshCustomizationForm();
}

void TkxGridTableView::ItemVisibilityChanged(TkxCustomGridTableItem* AItem, bool AVisible) {
  // The focus leaving a hidden item may free this view.
  if (!TkxGridViewGuard::Call(
          this, [&] { TkxCustomGridTableView::ItemVisibilityChanged(AItem, AVisible); }))
    return;
  // Reached only if the view is still there; the form's list depends on which columns are hidden.
  if (TkxGridTableController* c = GetController()) c->RefreshCustomizationForm();
}

bool TkxGridTableView::CanOffsetHorz() {
  TkxCustomGrid* grid = Grid();
  // No horizontal offset without a grid or while its changes are locked; beyond that, only a
  // master view with grouped columns is ruled out.
  if (!grid || grid->IsChangesLocked()) return false;
  return !(IsMaster() && GetGroupedItemCount() > 0);
}

void TkxGridTableView::DoColumnHeaderClick(TkxGridColumn* AColumn) {
  if (OnColumnHeaderClick) OnColumnHeaderClick(this, AColumn);
}

void TkxGridTableView::DoColumnPosChanged(TkxGridColumn* AColumn) {
  if (OnColumnPosChanged) OnColumnPosChanged(this, AColumn);
}

void TkxGridTableView::DoColumnSizeChanged(TkxGridColumn* AColumn) {
  if (OnColumnSizeChanged) OnColumnSizeChanged(this, AColumn);
}

namespace {
// A handler that frees the view, or what the paint holds, ends the paint.
bool TableViewCustomDraw(TkxGridTableCustomDrawEvent& AEvent, TkxGridTableView* AView,
                         TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo) {
  // A local variable, so it can be read after the handler without touching the view. Without a
  // handler it stays false.
  bool done = false;
  if (AEvent &&
      !TkxGridViewGuard::Call(AView, [&] { AEvent(AView, ACanvas, AViewInfo, done); }))
    return true;
  return done;
}
}  // namespace

bool TkxGridTableView::DoCustomDrawColumnHeader(TkxCanvas* ACanvas,
                                                TkxCustomGridCellViewInfo* AViewInfo) {
  return TableViewCustomDraw(OnCustomDrawColumnHeader, this, ACanvas, AViewInfo);
}
bool TkxGridTableView::DoCustomDrawFooterCell(TkxCanvas* ACanvas,
                                              TkxCustomGridCellViewInfo* AViewInfo) {
  return TableViewCustomDraw(OnCustomDrawFooterCell, this, ACanvas, AViewInfo);
}
bool TkxGridTableView::DoCustomDrawGroupCell(TkxCanvas* ACanvas,
                                             TkxCustomGridCellViewInfo* AViewInfo) {
  return TableViewCustomDraw(OnCustomDrawGroupCell, this, ACanvas, AViewInfo);
}
bool TkxGridTableView::DoCustomDrawIndicatorCell(TkxCanvas* ACanvas,
                                                 TkxCustomGridCellViewInfo* AViewInfo) {
  return TableViewCustomDraw(OnCustomDrawIndicatorCell, this, ACanvas, AViewInfo);
}
bool TkxGridTableView::DoCustomDrawPartBackground(TkxCanvas* ACanvas,
                                                  TkxCustomGridCellViewInfo* AViewInfo) {
  return TableViewCustomDraw(OnCustomDrawPartBackground, this, ACanvas, AViewInfo);
}

void TkxGridTableView::DoCustomization() {
  if (OnCustomization) OnCustomization(this);
}

void TkxGridTableView::DoLeftPosChanged() {
  if (OnLeftPosChanged) OnLeftPosChanged(this);
}

void TkxGridTableView::DoAssign(TkxCustomGridView* ASource) {
  auto* source = dynamic_cast<TkxGridTableView*>(ASource);
  // Only another table view has these options and events to give; any other source goes to the
  // base class alone.
  if (source) {
    GetOptionsCustomize()->Assign(source->GetOptionsCustomize());
    OnColumnHeaderClick = source->OnColumnHeaderClick;
    OnColumnPosChanged = source->OnColumnPosChanged;
    OnColumnSizeChanged = source->OnColumnSizeChanged;
    OnCustomDrawColumnHeader = source->OnCustomDrawColumnHeader;
    OnCustomDrawFooterCell = source->OnCustomDrawFooterCell;
    OnCustomDrawGroupCell = source->OnCustomDrawGroupCell;
    OnCustomDrawIndicatorCell = source->OnCustomDrawIndicatorCell;
    OnCustomDrawPartBackground = source->OnCustomDrawPartBackground;
    OnCustomization = source->OnCustomization;
    OnLeftPosChanged = source->OnLeftPosChanged;
  }
  TkxCustomGridTableView::DoAssign(ASource);
  if (source) {
    // Comes after the base call because the column is looked up among this view's own columns,
    // which have to be in place by then. This Assign leaves the column nil, since the source's
    // column belongs to another view.
    preview_->Assign(source->preview_);
    // Copying between views maps the preview column by its index.
    TkxGridColumn* column = source->preview_->Column();
    int index = column ? column->Index() : -1;
    // A source column at index 3 becomes column 3 here if there are at least four; with only two,
    // or with no preview column in the source, the result is nil.
    preview_->SetColumn(index >= 0 && index < GetColumnCount() ? GetColumn(index) : nullptr);
  }
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeGridTableView() {
  // The registry of views may be absent, here and at the end, so it is tested both times. The
  // classes registered below can then be found by name when they are read from a stream.
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Register(&TkxGridTableView::StaticClass(), "Table");
  RegisterClass(&TkxGridItemDataBinding::StaticClass());
  RegisterClass(&TkxGridColumn::StaticClass());
  RegisterClass(&TkxGridTableViewStyleSheet::StaticClass());
}

void FinalizeGridTableView() {
  // Takes the registrations back in the reverse of their order, with the view class last.
  UnRegisterClass(&TkxGridTableViewStyleSheet::StaticClass());
  UnRegisterClass(&TkxGridColumn::StaticClass());
  UnRegisterClass(&TkxGridItemDataBinding::StaticClass());
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Unregister(&TkxGridTableView::StaticClass());
}

KL_CLASS_IMPL(TkxCustomGridColumnHitTest)
KL_CLASS_IMPL(TkxGridGroupByBoxHitTest)
KL_CLASS_IMPL(TkxGridColumnHeaderHitTest)
KL_CLASS_IMPL(TkxGridColumnHeaderHorzSizingEdgeHitTest)
KL_CLASS_IMPL(TkxGridColumnHeaderFilterButtonHitTest)
KL_CLASS_IMPL(TkxGridFooterHitTest)
KL_CLASS_IMPL(TkxGridFooterCellHitTest)
KL_CLASS_IMPL(TkxGridGroupFooterHitTest)
KL_CLASS_IMPL(TkxGridGroupFooterCellHitTest)
KL_CLASS_IMPL(TkxGridFilterHitTest)
KL_CLASS_IMPL(TkxGridFilterActivateButtonHitTest)
KL_CLASS_IMPL(TkxGridFilterCloseButtonHitTest)
KL_CLASS_IMPL(TkxGridFilterCustomizeButtonHitTest)
KL_CLASS_IMPL(TkxGridRowIndicatorHitTest)
KL_CLASS_IMPL(TkxGridRowSizingEdgeHitTest)
KL_CLASS_IMPL(TkxGridIndicatorHitTest)
KL_CLASS_IMPL(TkxGridRowLevelIndentHitTest)
KL_CLASS_IMPL(TkxGridCustomozationFormHitTest)
KL_CLASS_IMPL(TkxGridHeaderHitTest)
KL_CLASS_IMPL(TkxGridTableController)
KL_CLASS_IMPL(TkxGridViewData)
KL_CLASS_IMPL(TkxCustomGridRow)
KL_CLASS_IMPL(TkxGridDataRow)
KL_CLASS_IMPL(TkxGridNewItemRow)
KL_CLASS_IMPL(TkxGridMasterDataRow)
KL_CLASS_IMPL(TkxGridGroupRow)
KL_CLASS_IMPL(TkxGridDragOpenInfoMasterDataRowTab)
KL_CLASS_IMPL(TkxGridTableOptionsBehavior)
KL_CLASS_IMPL(TkxGridTableOptionsCustomize)
KL_CLASS_IMPL(TkxGridTableOptionsSelection)
KL_CLASS_IMPL(TkxGridTableFiltering)
KL_CLASS_IMPL(TkxGridTableOptionsView)
KL_CLASS_IMPL(TkxGridPreview)
KL_CLASS_IMPL(TkxGridTableViewStyles)
KL_CLASS_IMPL(TkxGridTableViewStyleSheet)
KL_CLASS_IMPL(TkxGridTableBackgroundBitmaps)
KL_CLASS_IMPL(TkxGridTableSummaryItem)
KL_CLASS_IMPL(TkxGridTableSummaryGroupItemLink)
KL_CLASS_IMPL(TkxGridColumnOptions)
KL_CLASS_IMPL(TkxGridColumnStyles)
KL_CLASS_IMPL(TkxGridColumn)
KL_CLASS_IMPL(TkxGridTableView)
