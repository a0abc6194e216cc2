// The table view exporter: the map from the header widths, the styles in
// their registering order, the rows (header, group rows, data and master rows
// with previews and embedded details, group footers, footer) and the border
// passes.
#include <algorithm>
#include <functional>
#include <utility>

#include "kxDataRelations.h"
#include "kxDataSummary.h"
#include "kxExportGrid4Link.h"
#include "kxFinally.h"
#include "kxGrid.h"
#include "kxGridLevel.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxStyles.h"

namespace {

TkxStyle* ViewStyle(TkxGridTableView* AView, int AIndex) {
  return GridExportStyle(AView->GetStyles(), AIndex);
}

TkxStyle* ColumnStyle(TkxGridColumn* AColumn, int AIndex) {
  return AColumn ? GridExportStyle(AColumn->GetStyles(), AIndex) : nullptr;
}

TkxExportCellStyle ButtonFaceStyle() {
  TkxExportCellStyle style = kxDefaultCellStyle();
  style.BrushBkColor = ExportColorToRGB(clBtnFace);
  return style;
}

bool IsGroupRow(TkxCustomGridRecord* ARow) { return Is<TkxGridGroupRow>(ARow); }

TkxGridMasterDataRow* AsMasterRow(TkxCustomGridRecord* ARow) {
  return dynamic_cast<TkxGridMasterDataRow*>(ARow);
}

// Whether a detail view shows a selection the export must follow: a
// selected row, or an expanded master row whose detail has one.
bool DetailHasSelection(TkxCustomGridView* AView) {
  // A null detail, or one that is no record view, ends up with null data and counts as having no
  // selection. The recursion follows expanded masters down through nested details and stops at the
  // first selected row.
  auto* view = dynamic_cast<TkxCustomGridTableView*>(AView);
  auto* data = view ? static_cast<TkxCustomGridTableViewData*>(view->ViewData()) : nullptr;
  if (!data) return false;
  for (int i = 0; i < data->RecordCount(); ++i) {
    TkxCustomGridRecord* row = data->Records(i);
    if (row->GetSelected()) return true;
    if (TkxGridMasterDataRow* master = AsMasterRow(row))
      if (master->GetExpanded() && DetailHasSelection(master->ActiveDetailGridView())) return true;
  }
  return false;
}

}  // namespace

// --- styles -------------------------------------------------------------------------------

TkxStyle* GridExportStyle(TkxStyles* AStyles, int AIndex) {
  // A missing style set, an empty slot and a value of another type come out as null, which
  // ApplyGridStyle() ignores, so callers can chain the layers without checks.
  return AStyles ? dynamic_cast<TkxStyle*>(AStyles->GetValue(AIndex)) : nullptr;
}

uint8_t ExportAlignment(TAlignment AAlignment) {
  switch (AAlignment) {
    case taRightJustify:
      return 2;
    case taCenter:
      return 1;
    default:
      return 0;
  }
}

// Copies just the values the grid style has assigned, so the order of calls is the precedence: the
// last style to assign a value wins, and the rest shows through from earlier layers or the
// defaults. The flags narrow this to colour, text colour or font.
void ApplyGridStyle(TkxStyle* AGridStyle, TkxExportCellStyle& AStyle, bool AWithColor,
                    bool AWithTextColor, bool AWithFont) {
  if (!AGridStyle) return;
  const TkxStyleValues assigned = AGridStyle->AssignedValues();
  if (AWithColor && assigned.Contains(svColor))
    AStyle.BrushBkColor = ExportColorToRGB(AGridStyle->Color());
  if (AWithTextColor && assigned.Contains(svTextColor))
    AStyle.FontColor = ExportColorToRGB(AGridStyle->TextColor());
  if (AWithFont && assigned.Contains(svFont) && AGridStyle->Font()) {
    TFont* font = AGridStyle->Font();
    // The name is a fixed array. Clearing it first removes the rest of a longer earlier name, and
    // copying at most one character less than its size keeps a terminating zero; longer names are
    // cut.
    std::fill(std::begin(AStyle.FontName), std::end(AStyle.FontName), '\0');
    const AnsiString& name = font->Name();
    std::copy_n(name.begin(), std::min<size_t>(name.size(), sizeof AStyle.FontName - 1),
                AStyle.FontName);
    // Bold is 1, italic 2, underline 4 and strike-out 8, so bold with underline gives 5. The
    // result replaces the earlier bits, so a plain font in a later layer takes bold off again.
    uint8_t bits = 0;
    const TFontStyles styles = font->Style();
    if (styles.Contains(fsBold)) bits |= 1;
    if (styles.Contains(fsItalic)) bits |= 2;
    if (styles.Contains(fsUnderline)) bits |= 4;
    if (styles.Contains(fsStrikeOut)) bits |= 8;
    AStyle.FontStyle = bits;
    AStyle.FontSize = font->Size();
    AStyle.FontCharset = static_cast<uint8_t>(font->Charset());
  }
}

// --- the exporter -------------------------------------------------------------------------

TkxGridTableViewExport::TkxGridTableViewExport(const AnsiString& AFileName, int AExportType,
                                               TkxCustomGridView* AGridView,
                                               TkxCustomGridViewInfo* AViewInfo)
    : TkxGridCustomExport(AFileName, AExportType, AGridView, AViewInfo) {}

TkxGridTableView* TkxGridTableViewExport::TableView() const {
  return static_cast<TkxGridTableView*>(GridView());
}

TkxGridTableViewInfo* TkxGridTableViewExport::TableViewInfo() const {
  return static_cast<TkxGridTableViewInfo*>(ViewInfo());
}

int TkxGridTableViewExport::GroupCount() { return TableView()->GetGroupedColumnCount(); }

// Decides whether a map column is reserved for the expand button, between the group indents and
// the first data column. It needs both relations in the data and a child level below this view's.
bool TkxGridTableViewExport::HasDetails() {
  TkxGridLevel* level = TableView()->Level();
  return TableView()->DataController()->GetRelations()->Count() > 0 && level && level->Count() > 0;
}

bool TkxGridTableViewExport::PreviewShown() { return TableView()->Preview()->Active(); }

// CountRows() and ExportLinesFrom() both ask this, so the counted and the written footers agree.
// In the expanded mode a group that cannot expand gets no footer.
bool TkxGridTableViewExport::ShowsFooterFor(TkxCustomGridRecord* ARow) {
  switch (TableView()->GetOptionsView()->GroupFooters()) {
    case gfAlwaysVisible:
      return true;
    case gfVisibleWhenExpanded:
      return ARow->GetExpandable() && ARow->GetExpanded();
    default:
      return false;
  }
}

void TkxGridTableViewExport::SetGridLineBorders(TkxExportCellStyle& AStyle) {
  const TkxGridLines lines = TableView()->GetOptionsView()->GridLines();
  const int horz = lines == glBoth || lines == glHorizontal ? 1 : 0;
  const int vert = lines == glBoth || lines == glVertical ? 1 : 0;
  AStyle.Borders[kxBorderTop].Width = AStyle.Borders[kxBorderBottom].Width = horz;
  AStyle.Borders[kxBorderLeft].Width = AStyle.Borders[kxBorderRight].Width = vert;
}

// AStyle is overwritten from the defaults, so one record can serve for many columns. Layers go
// from general to specific: view content, even or odd, band, column. If both the view and the
// column assign a colour, the column's remains.
void TkxGridTableViewExport::BuildContentStyle(TkxGridColumn* AColumn, int AEvenOdd,
                                               TkxExportCellStyle& AStyle, TkxStyle* ABandContent) {
  TkxGridTableView* view = TableView();
  AStyle = kxDefaultCellStyle();
  SetGridLineBorders(AStyle);
  AStyle.AlignText = ExportAlignment(ItemProperties(AColumn)->GetAlignment()->Horz());
  ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Content), AStyle);
  ApplyGridStyle(ViewStyle(view, AEvenOdd), AStyle);
  ApplyGridStyle(ABandContent, AStyle);
  ApplyGridStyle(ColumnStyle(AColumn, TkxGridColumnStyles::ContentIndex), AStyle);
}

void TkxGridTableViewExport::GetContentStyleEven(TkxGridColumn* AColumn,
                                                 TkxExportCellStyle& AStyle) {
  BuildContentStyle(AColumn, TkxGridTableViewStyles::ContentEven, AStyle);
}

void TkxGridTableViewExport::GetContentStyleOdd(TkxGridColumn* AColumn,
                                                TkxExportCellStyle& AStyle) {
  BuildContentStyle(AColumn, TkxGridTableViewStyles::ContentOdd, AStyle);
}

void TkxGridTableViewExport::BuildPreviewStyle(int AEvenOdd, TkxExportCellStyle& AStyle,
                                               TkxStyle* ABandContent) {
  TkxGridTableView* view = TableView();
  TkxGridColumn* column = view->Preview()->Column();
  AStyle = kxDefaultCellStyle();
  // Blue is a starting value; a text colour assigned by one of the layers below replaces it.
  // Without a preview column the alignment is 0 and the column layer is skipped.
  AStyle.FontColor = ExportColorToRGB(clBlue);
  SetGridLineBorders(AStyle);
  AStyle.AlignText = column ? ExportAlignment(ItemProperties(column)->GetAlignment()->Horz()) : 0;
  ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Content), AStyle);
  ApplyGridStyle(ViewStyle(view, AEvenOdd), AStyle);
  ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Preview), AStyle);
  ApplyGridStyle(ABandContent, AStyle);
  ApplyGridStyle(ColumnStyle(column, TkxGridColumnStyles::ContentIndex), AStyle);
}

void TkxGridTableViewExport::GetPreviewStyleEven(TkxExportCellStyle& AStyle) {
  BuildPreviewStyle(TkxGridTableViewStyles::ContentEven, AStyle);
}

void TkxGridTableViewExport::GetPreviewStyleOdd(TkxExportCellStyle& AStyle) {
  BuildPreviewStyle(TkxGridTableViewStyles::ContentOdd, AStyle);
}

// Turns the grid's styles into provider ids that the row code looks up later, so it must run
// before the rows are written; SetIndents(), for one, draws nothing until groupIndentStyles_ is
// filled. The banded exporter overrides the content and preview getters, which is how band styles
// reach the ids registered here.
void TkxGridTableViewExport::RegisterStyles() {
  TkxGridTableView* view = TableView();
  IkxExportProvider* provider = Provider();
  provider->SetDefaultStyle(kxDefaultCellStyle());
  TkxExportCellStyle style;

  GetPreviewStyleEven(style);
  previewEvenStyle_ = provider->RegisterStyle(style);
  GetPreviewStyleOdd(style);
  previewOddStyle_ = provider->RegisterStyle(style);

  style = ButtonFaceStyle();
  ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Footer), style);
  emptyFooterStyle_ = provider->RegisterStyle(style);

  style = ButtonFaceStyle();
  style.AlignText = 1;
  masterButtonStyle_ = provider->RegisterStyle(style);

  for (int evenOdd : {TkxGridTableViewStyles::ContentEven, TkxGridTableViewStyles::ContentOdd}) {
    style = kxDefaultCellStyle();
    ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Content), style);
    ApplyGridStyle(ViewStyle(view, evenOdd), style);
    (evenOdd == TkxGridTableViewStyles::ContentEven ? detailEvenStyle_ : detailOddStyle_) =
        provider->RegisterStyle(style);
  }

  const int columns = view->GetColumnCount();
  // Sized by the number of columns and not of visible ones, because the arrays are read by the
  // column's Index(), which is what the map stores as ItemIndex.
  headerStyles_.assign(columns, 0);
  contentEvenStyles_.assign(columns, 0);
  contentOddStyles_.assign(columns, 0);
  footerStyles_.assign(columns, 0);
  for (int i = 0; i < columns; ++i) {
    TkxGridColumn* column = view->GetColumn(i);
    style = ButtonFaceStyle();
    style.AlignText = ExportAlignment(column->HeaderAlignmentHorz());
    ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Header), style);
    ApplyGridStyle(ColumnStyle(column, TkxGridColumnStyles::HeaderIndex), style);
    headerStyles_[i] = provider->RegisterStyle(style);
  }
  for (int i = 0; i < columns; ++i) {
    GetContentStyleEven(view->GetColumn(i), style);
    contentEvenStyles_[i] = provider->RegisterStyle(style);
    GetContentStyleOdd(view->GetColumn(i), style);
    contentOddStyles_[i] = provider->RegisterStyle(style);
  }
  for (int i = 0; i < columns; ++i) {
    TkxGridColumn* column = view->GetColumn(i);
    style = ButtonFaceStyle();
    style.AlignText = ExportAlignment(column->FooterAlignmentHorz());
    ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Footer), style);
    ApplyGridStyle(ColumnStyle(column, TkxGridColumnStyles::FooterIndex), style);
    footerStyles_[i] = provider->RegisterStyle(style);
  }

  const int groups = GroupCount();
  groupEvenStyles_.assign(groups, 0);
  groupOddStyles_.assign(groups, 0);
  groupButtonStyles_.assign(groups, 0);
  groupIndentStyles_.assign(groups, 0);
  for (int level = 0; level < groups; ++level)
    for (int evenOdd : {TkxGridTableViewStyles::ContentEven, TkxGridTableViewStyles::ContentOdd}) {
      style = ButtonFaceStyle();
      style.AlignText = 0;
      SetGridLineBorders(style);
      // From the content layers group rows take the font and nothing else. Their colours come from
      // the defaults above or from the Group style, so even and odd group rows can differ in font
      // alone.
      ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Content), style, false, false, true);
      ApplyGridStyle(ViewStyle(view, evenOdd), style, false, false, true);
      ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Group), style);
      (evenOdd == TkxGridTableViewStyles::ContentEven ? groupEvenStyles_ : groupOddStyles_)[level] =
          provider->RegisterStyle(style);
    }
  for (int level = 0; level < groups; ++level) {
    style = ButtonFaceStyle();
    style.AlignText = 1;
    groupButtonStyles_[level] = provider->RegisterStyle(style);
  }
  const TkxGridLines lines = view->GetOptionsView()->GridLines();
  const bool horzLines = lines == glBoth || lines == glHorizontal;
  for (int level = 0; level < groups; ++level) {
    style = ButtonFaceStyle();
    // Indent cells start without top and bottom borders, which lets the strip beside a group run
    // on from row to row. The side borders are also cleared unless horizontal grid lines are
    // shown, so with vertical lines alone an indent has no border at all.
    style.Borders[kxBorderTop].Width = style.Borders[kxBorderBottom].Width = 0;
    if (!horzLines) style.Borders[kxBorderLeft].Width = style.Borders[kxBorderRight].Width = 0;
    ApplyGridStyle(ViewStyle(view, TkxGridTableViewStyles::Group), style);
    groupIndentStyles_[level] = provider->RegisterStyle(style);
  }
}

// --- the map and the rows -----------------------------------------------------------------

void TkxGridTableViewExport::BuildHeader() {
  // Widths become running right edges: headers of 50 and 80 pixels give boundaries 50 and 130. The
  // indents and the detail button then add their own edges, which can cut the first header into
  // several map columns; this is why items are read back as a first column and a span.
  TkxGridTableView* view = TableView();
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  const int count = header->ItemCount();
  std::vector<int> widths(count);
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    widths[i] = header->Items(i)->GetWidth();
    sum += widths[i];
    map_.AddBoundary(sum);
  }
  if (view->GetVisibleColumnCount() > 0) {
    const int groups = GroupCount();
    for (int g = 1; g <= groups; ++g) map_.AddBoundary(kxGridExportIndentWidth * g);
    if (HasDetails()) map_.AddBoundary(kxGridExportIndentWidth * groups + DetailButtonWidth());
  }
  int position = 0;
  for (int i = 0; i < count; ++i) {
    TkxGridColumn* column = header->Items(i)->Column();
    map_.AddItem(map_.Lines(0), position, widths[i], column->Caption(), column->Index(), 1);
    position += widths[i];
  }
}

void TkxGridTableViewExport::ExpandRows() {
  auto* grid = static_cast<TkxCustomGrid*>(TableView()->Control());
  TkxCustomGridTableViewData* data = TableView()->GetViewData();
  if (grid) grid->BeginUpdate();
  {
    // The expanding and the layout after it run handlers: a grid one of
    // them freed is not unlocked.
    TLiveToken gridAlive(grid);
    TkxFinally unlock([grid, &gridAlive] {
      if (gridAlive) grid->EndUpdate();
    });
    for (int i = 0; i < data->RecordCount(); ++i) {
      TkxCustomGridRecord* row = data->Records(i);
      if (!SaveAll() && !row->GetSelected()) continue;
      // The count grows by the inserted rows: if expanding row 2 takes it from 10 to 14, i moves
      // to 6 and the loop goes on with row 7. The loop's limit is read afresh on each pass for the
      // same reason.
      const int before = data->RecordCount();
      row->Expand(true);
      EndIfGone();
      i += data->RecordCount() - before;  // over the rows the expansion inserted
    }
  }
  // EndUpdate() has just run at the end of the block and can reach handlers too, so the view is
  // checked once more before it is used again.
  EndIfGone();
}

void TkxGridTableViewExport::CollectChosenRecords() {
  TkxCustomGridTableViewData* data = TableView()->GetViewData();
  const int count = data->RecordCount();
  // -1: not chosen; 0: chosen for its detail's selection only; 1: chosen whole.
  std::vector<int> chosen(count, -1);
  auto choose = [&](int AIndex, int AFlag) { chosen[AIndex] = std::max(chosen[AIndex], AFlag); };
  // The nearest row of a lower level before a row is its group; chosen with
  // its own groups, unless a selected row comes first.
  std::function<void(int)> chooseAncestors = [&](int AIndex) {
    // Stopping at a selected row loses nothing: the rows passed so far are at this level or
    // deeper, so that row lies in the same group and brings in the same ancestors itself. For
    // levels 0, 1, 2 with just the last selected, the rows at levels 1 and 0 are both chosen.
    const int level = data->Records(AIndex)->Level();
    for (int j = AIndex - 1; j >= 0; --j) {
      TkxCustomGridRecord* row = data->Records(j);
      if (row->GetSelected()) return;
      if (row->Level() < level) {
        chooseAncestors(j);
        choose(j, 1);
        return;
      }
    }
  };
  for (int i = 0; i < count; ++i) {
    TkxCustomGridRecord* row = data->Records(i);
    if (row->GetSelected()) {
      chooseAncestors(i);
      choose(i, 1);
      // The rows below a selected one belong to it while their level is greater: after a selected
      // group at level 0, following levels 1, 2, 2, 0 add three rows and stop at the fourth.
      for (int j = i + 1; j < count && data->Records(j)->Level() > row->Level(); ++j) choose(j, 1);
    } else if (TkxGridMasterDataRow* master = AsMasterRow(row)) {
      if (master->GetExpanded() && DetailHasSelection(master->ActiveDetailGridView())) {
        chooseAncestors(i);
        // The flag 0 reaches ExportDetail() as a false fullDetail_ entry, so the nested export
        // covers the detail's selection and not all of it.
        choose(i, 0);
      }
    }
  }
  ChosenRecords().clear();
  for (int i = 0; i < count; ++i)
    if (chosen[i] >= 0) ChosenRecords().push_back({data->Records(i), chosen[i] == 1});
}

// Has to add up to the number of rows ExportLinesFrom() writes, since the range is set from it; a
// change to one needs the other. A header, one group row with its footer, two records with
// previews and a footer, at one line per record, give 1 + 1 + 1 + 4 + 1 = 8.
int TkxGridTableViewExport::CountRows() {
  TkxGridTableOptionsView* options = TableView()->GetOptionsView();
  const bool preview = PreviewShown();
  int rows = options->Header() ? LinesPerRecord() : 0;
  for (TkxCustomGridRecord* row : rows_) {
    if (IsGroupRow(row)) {
      rows += 1;
      if (SaveAll() && ShowsFooterFor(row)) rows += LinesPerRecord();
    } else {
      rows += LinesPerRecord() + (preview ? 1 : 0);
      if (AsMasterRow(row) && row->GetExpanded()) rows += 1;
    }
  }
  if (SaveAll() && options->Footer()) rows += LinesPerRecord();
  return rows;
}

// Column i gets the style of group level i. ACount may be larger than the number of groups; the
// second test ends the loop at the last style.
void TkxGridTableViewExport::SetIndents(int ARow, int ACount) {
  for (int i = 0; i < ACount && i < static_cast<int>(groupIndentStyles_.size()); ++i)
    Provider()->SetCellStyle(i, ARow, groupIndentStyles_[i]);
}

void TkxGridTableViewExport::ExportPreview(int ARow, int AIndex, bool AMaster) {
  IkxExportProvider* provider = Provider();
  TkxCustomGridRecord* record = rows_[AIndex];
  const int level = record->Level();
  const int style = AIndex % 2 ? previewOddStyle_ : previewEvenStyle_;
  // In a map of 6 columns a master row at level 1 puts its preview in column 2 over 4 columns and
  // gives column 1, the button's column, the detail style; a plain row at that level starts in
  // column 1 over 5.
  const int first = AMaster ? level + 1 : level;
  if (AMaster) provider->SetCellStyle(level, ARow, AIndex % 2 ? detailOddStyle_ : detailEvenStyle_);
  provider->SetCellUnionAndStyle(first, ARow, 1, std::max(map_.ColumnCount() - first, 1), style);
  provider->SetCellDataString(first, ARow, DataText(record, TableView()->Preview()->Column()));
  SetIndents(ARow, level);
}

TkxCustomGridRecord* TkxGridTableViewExport::ExportedRow(int AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<int>(rows_.size()) ? rows_[AIndex] : nullptr;
}

// Fills AValue in native format and AText otherwise; the other one stays as the caller left it. A
// column without a group summary gives Null or leaves the text alone.
void TkxGridTableViewExport::GetFooterCell(TkxGridColumn* AColumn, int AIndex, int AKind,
                                           int ALevel, AnsiString& AText, Variant& AValue) {
  TkxDataSummary* summary = TableView()->DataController()->Summary();
  if (AKind == kxGridExportLineFooter) {
    const int index = summary->FooterSummaryItems()->IndexOfItemLink(AColumn);
    if (NativeFormat()) {
      AValue = index >= 0 ? summary->GetFooterSummaryValue(index) : Null();
    } else {
      // The footer cell's own text has priority; the summary's text is used when the view has no
      // footer or no cell for the column.
      TkxGridFooterViewInfo* footer = TableViewInfo()->Footer();
      if (TkxGridColumnHeaderViewInfo* cell = footer ? footer->FindItem(AColumn) : nullptr)
        cell->GetText(AText);
      else if (index >= 0)
        AText = summary->GetFooterSummaryText(index);
    }
  } else {
    const int index = summary->GetGroupFooterItemIndex(ALevel, AColumn);
    TkxCustomGridRecord* record = ExportedRow(AIndex);
    const int rowIndex = record ? record->Index() : -1;
    if (NativeFormat())
      AValue = index >= 0 ? summary->GetGroupSummaryValueByRow(rowIndex, ALevel, index) : Null();
    else if (index >= 0)
      AText = summary->GetGroupFooterSummaryText(rowIndex, ALevel, index);
  }
  // The summaries' text handlers.
  EndIfGone();
}

// In native format an empty footer shows by its null value; as text, a column without a summary
// keeps its own footer style.
int TkxGridTableViewExport::FooterCellStyle(TkxGridColumn* AColumn, const Variant& AValue) {
  return NativeFormat() && VarIsNull(AValue) ? emptyFooterStyle_ : footerStyles_[AColumn->Index()];
}

void TkxGridTableViewExport::WriteCell(int ACol, int ARow, int AHeight, int AWidth, int AStyle,
                                       int AKind, const AnsiString& AText, const Variant& AValue) {
  IkxExportProvider* provider = Provider();
  provider->SetCellUnionAndStyle(ACol, ARow, AHeight, std::max(AWidth, 1), AStyle);
  if (AKind != kxGridExportLineHeader && NativeFormat())
    provider->SetCellValue(ACol, ARow, AValue);
  else
    provider->SetCellDataString(ACol, ARow, AText);
}

void TkxGridTableViewExport::ExportLine(int ARow, int AIndex, int AKind, int ALevel) {
  TkxGridTableView* view = TableView();
  TkxCustomGridRecord* record = ExportedRow(AIndex);
  const TkxGridExportTableMapLine& line = map_.Lines(0);
  const int groups = GroupCount();
  const bool details = HasDetails();
  for (int i = 0; i < line.Count(); ++i) {
    const TkxGridExportTableMapItem& item = line.Items(i);
    TkxGridColumn* column = view->GetColumn(item.ItemIndex);
    int col = item.FirstColumn;
    int span = item.ColumnSpan;
    int style = 0;
    AnsiString text;
    Variant value;
    switch (AKind) {
      case kxGridExportLineHeader:
        text = item.Text;
        style = headerStyles_[item.ItemIndex];
        break;
      case kxGridExportLineData:
        if (i == 0) {
          // The first header item starts at the left edge and covers the indents, but the first
          // record cell starts after them: level 2 with details gives column 3.
          col = ALevel + (details ? 1 : 0);
          SetIndents(ARow, ALevel);
        }
        span = 1;
        style = (AIndex % 2 ? contentOddStyles_ : contentEvenStyles_)[item.ItemIndex];
        if (NativeFormat())
          value = DataValue(record, column);
        else
          text = DataText(record, column);
        break;
      case kxGridExportLineFooter:
        GetFooterCell(column, AIndex, AKind, ALevel, text, value);
        break;
      case kxGridExportLineGroupFooter: {
        if (i == 0) {
          const bool whenExpanded = view->GetOptionsView()->GroupFooters() == gfVisibleWhenExpanded;
          // Both forms end in the same column. With 2 groups, level 0 and no details, the cell
          // covers columns 1 and 2 in the expanded mode and 0 to 2 otherwise; the button column of
          // details adds one more to either.
          col = whenExpanded ? ALevel + 1 : ALevel;
          span = whenExpanded ? groups - ALevel : groups - ALevel + 1;
          if (details) ++span;
          SetIndents(ARow, whenExpanded ? ALevel + 1 : ALevel);
        } else {
          span = 1;
        }
        GetFooterCell(column, AIndex, AKind, ALevel, text, value);
        break;
      }
    }
    if (AKind == kxGridExportLineFooter || AKind == kxGridExportLineGroupFooter)
      style = FooterCellStyle(column, value);
    WriteCell(col, ARow, 1, span, style, AKind, text, value);
  }
}

// Exports the detail of a master row with an exporter of its own and stores its cell cache in one
// cell of this table. A provider without such a cache, a row without an active detail or a failed
// layout leaves the cell as ExportLinesFrom() styled it.
void TkxGridTableViewExport::ExportDetail(int ACol, int ARow, int AIndex) {
  IntfPtr<IkxCellInternalCache> cache;
  if (!Supports(Provider(), cache)) return;
  auto* master = AsMasterRow(rows_[AIndex]);
  TkxCustomGridView* detail = master ? master->ActiveDetailGridView() : nullptr;
  if (!detail) return;
  TkxCustomGridViewInfo* layout = nullptr;
  try {
    layout = Is<TkxCustomGridTableView>(detail) && !Is<TkxGridTableView>(detail)
                 ? CreateCardDetailViewInfo(detail)
                 : CreateDetailViewInfo(detail);
  } catch (const Exception&) {
    // The layout's handlers may have freed this view: a detail that failed
    // is left out, a freed view ends the export.
    EndIfGone();
    return;
  }
  EndIfGone();
  if (!layout) return;
  // The guard for the exporter below is created later and so runs first: the exporter is freed
  // while the layout passed to it still exists.
  TkxFinally freeLayout([layout] { layout->Free(); });
  try {
    TkxGridCustomExport* exporter =
        GetGridExportClass(detail)->Create(FileName(), ExportType(), detail, layout);
    TkxFinally freeExporter([exporter] { exporter->Free(); });
    exporter->SetMaster(this);
    exporter->SetSaveAll(SaveAll() || fullDetail_[AIndex]);
    exporter->SetExpand(Expand());
    // Prepare() and not DoExport(): the cells are wanted in the nested provider, without the
    // commit and the right border pass.
    exporter->Prepare();
    IntfPtr<IkxCellInternalCache> detailCache;
    if (Supports(exporter->Provider(), detailCache))
      cache->SetCacheIntoCell(ACol, ARow, detailCache.get());
  } catch (const EkxExportData&) {
  } catch (const EkxGridExport&) {
  } catch (const EkxGridExportEnded&) {
    // A handler freed the detail view: its cell stays empty, unless this
    // view went with it.
    EndIfGone();
  }
}

TkxCustomGridViewInfo* TkxGridTableViewExport::CreateDetailViewInfo(
    TkxCustomGridView* ADetailView) {
  // A fresh layout of the same class as the detail's own is calculated, flagged as internal and
  // using this view's bounds. The caller owns it; if the calculation throws, it is freed here and
  // the exception goes on to ExportDetail(). A detail without a layout gives null.
  auto* own = static_cast<TkxCustomGridViewInfo*>(ADetailView->ViewInfo());
  if (!own) return nullptr;
  auto* meta = static_cast<TkxGridViewHandlerClass>(own->ClassType());
  auto* layout = static_cast<TkxCustomGridViewInfo*>(meta->CreateHandler(ADetailView));
  try {
    layout->SetIsInternalUse(true);
    layout->MainCalculate(ViewInfo()->Bounds);
  } catch (...) {
    layout->Free();
    throw;
  }
  return layout;
}

TkxCustomGridViewInfo* TkxGridTableViewExport::CreateCardDetailViewInfo(
    TkxCustomGridView* ADetailView) {
  return CreateDetailViewInfo(ADetailView);
}

void TkxGridTableViewExport::CollectExportedRows() {
  TkxGridTableView* view = TableView();
  // rows_ and fullDetail_ are parallel: entry k of both describes the same exported row, so they
  // must be filled together. rows_ holds plain pointers to the view's records and does not own
  // them.
  rows_.clear();
  fullDetail_.clear();
  if (SaveAll()) {
    auto* data = static_cast<TkxCustomGridTableViewData*>(view->ViewData());
    for (int i = 0; i < data->RecordCount(); ++i) {
      rows_.push_back(data->Records(i));
      fullDetail_.push_back(true);
    }
  } else {
    CollectChosenRecords();
    for (const TkxGridExportChosenRecord& chosen : ChosenRecords()) {
      rows_.push_back(chosen.Record);
      fullDetail_.push_back(chosen.FullDetail);
    }
  }
}

bool TkxGridTableViewExport::SetExportRange(int AColumns, int ARows) {
  if (AColumns > 0 && ARows > 0) {
    SetProviderRange(AColumns, ARows, false);
    rangeSet_ = true;
  }
  // Without a range the caller writes no lines, and the border passes, which test the same flag,
  // do nothing.
  if (!rangeSet_) return false;
  for (int c = 0; c < AColumns; ++c) Provider()->SetColumnWidth(c, map_.ColumnWidth(c));
  return true;
}

void TkxGridTableViewExport::ExportRows() {
  TkxGridTableView* view = TableView();
  TkxGridTableOptionsView* options = view->GetOptionsView();
  // The count goes through the collected rows and the range needs the count, so rows, count and
  // range have to come in this order. The two early returns leave before a range is set, so no
  // line is written.
  RegisterStyles();
  CollectExportedRows();
  if (view->GetVisibleColumnCount() == 0) return;
  if (!SaveAll() && rows_.empty() && !options->Header() && !options->Footer()) return;
  rowCount_ = CountRows();
  if (SetExportRange(map_.ColumnCount(), rowCount_)) ExportLinesFrom(0);
}

// Writes header, records and footers from AFirstRow down, with row as the next free one. The
// banded exporter passes the row below its band headers; its own ExportLine() and LinesPerRecord()
// supply the taller lines.
void TkxGridTableViewExport::ExportLinesFrom(int AFirstRow) {
  TkxGridTableView* view = TableView();
  TkxGridTableOptionsView* options = view->GetOptionsView();
  IkxExportProvider* provider = Provider();
  const int columns = map_.ColumnCount();
  const bool preview = PreviewShown();
  const bool previewOnTop = view->Preview()->Place() == ppTop;
  const int lines = LinesPerRecord();
  int row = AFirstRow;
  if (options->Header()) {
    ExportLine(row, 0, kxGridExportLineHeader, 0);
    row += lines;
  }
  // Group footers wait until the group ends: (level, exported row index).
  std::vector<std::pair<int, int>> pending;
  auto writeFootersDownTo = [&](size_t AKeep) {
    // Innermost groups close first. With footers waiting for levels 0, 1 and 2, a new group row at
    // level 1 keeps one entry and writes those of 2 and 1. The pair is copied out, so it outlives
    // pop_back().
    while (pending.size() > AKeep) {
      const auto [level, index] = pending.back();
      pending.pop_back();
      ExportLine(row, index, kxGridExportLineGroupFooter, level);
      row += lines;
    }
  };
  for (int k = 0; k < static_cast<int>(rows_.size()); ++k) {
    TkxCustomGridRecord* record = rows_[k];
    const int level = record->Level();
    const char* expandMark = record->GetExpanded() ? "-" : "+";
    if (IsGroupRow(record)) {
      if (SaveAll()) writeFootersDownTo(static_cast<size_t>(level));
      provider->SetCellStyle(level, row, groupButtonStyles_[level]);
      provider->SetCellDataString(level, row, expandMark);
      SetIndents(row, level);
      // The caption runs from after the button to the last column: at level 1 of 5 columns it
      // spans 5 - 1 - 1 = 3. With no column left the caption is dropped, but the row still counts.
      if (level + 1 < columns) {
        AnsiString caption;
        static_cast<TkxGridGroupRow*>(record)->GetDisplayCaption(caption);
        EndIfGone();
        provider->SetCellUnionAndStyle(level + 1, row, 1, columns - level - 1,
                                       (k % 2 ? groupOddStyles_ : groupEvenStyles_)[level]);
        provider->SetCellDataString(level + 1, row, caption);
      }
      ++row;
      if (SaveAll() && ShowsFooterFor(record)) pending.emplace_back(level, k);
    } else if (AsMasterRow(record)) {
      if (preview && previewOnTop) ExportPreview(row++, k, true);
      ExportLine(row, k, kxGridExportLineData, level);
      // With details the line's first cell starts at level + 1, which leaves this column for the
      // button.
      provider->SetCellStyle(level, row, masterButtonStyle_);
      provider->SetCellDataString(level, row, expandMark);
      SetIndents(row, level);
      row += lines;
      if (preview && !previewOnTop) ExportPreview(row++, k, true);
      if (record->GetExpanded()) {
        const int detailStyle = k % 2 ? detailOddStyle_ : detailEvenStyle_;
        // The detail row is styled even if ExportDetail() embeds nothing, and it takes up its row
        // in either case, as CountRows() expects.
        SetIndents(row, level);
        provider->SetCellStyle(level, row, detailStyle);
        if (level + 1 < columns) {
          provider->SetCellUnionAndStyle(level + 1, row, 1, columns - level - 1, detailStyle);
          ExportDetail(level + 1, row, k);
        }
        ++row;
      }
    } else {
      if (preview && previewOnTop) ExportPreview(row++, k, false);
      ExportLine(row, k, kxGridExportLineData, level);
      row += lines;
      if (preview && !previewOnTop) ExportPreview(row++, k, false);
    }
  }
  // Groups that reach the end of the data have no following group row to close them.
  writeFootersDownTo(0);
  if (SaveAll() && options->Footer()) {
    ExportLine(row, -1, kxGridExportLineFooter, 0);
    row += lines;
  }
  BottomBorderPass(row - 1);
}

// Gives the last column a right border row by row, down to the first cell the provider does not
// keep. The style is copied, changed and registered again, because other cells may share its id.
void TkxGridTableViewExport::RightBorderPass() {
  if (!rangeSet_) return;
  IkxExportProvider* provider = Provider();
  const int last = map_.ColumnCount() - 1;
  for (int row = 0; row < rowCount_; ++row) {
    // The provider answers nil for a cell it does not keep.
    const PkxExportCellStyle current = provider->GetCellStyle(last, row);
    if (!current) break;
    TkxExportCellStyle style = *current;
    style.Borders[kxBorderRight].Width = 1;
    provider->SetCellStyle(last, row, provider->RegisterStyle(style));
  }
}

// Closes the table at the bottom. It stops at the first cell that already has a bottom border or
// is not kept, so a last line whose first cell has that border stays unchanged.
void TkxGridTableViewExport::BottomBorderPass(int ARow) {
  if (!rangeSet_ || ARow < 0 || ARow >= rowCount_) return;
  IkxExportProvider* provider = Provider();
  const int count = std::min(map_.Lines(0).Count(), map_.ColumnCount());
  for (int col = 0; col < count; ++col) {
    const PkxExportCellStyle current = provider->GetCellStyle(col, ARow);
    if (!current) return;
    TkxExportCellStyle style = *current;
    if (style.Borders[kxBorderBottom].Width != 0) return;
    style.Borders[kxBorderBottom].Width = 1;
    provider->SetCellStyle(col, ARow, provider->RegisterStyle(style));
  }
}

// Expanding comes first because it changes the records that the rows are collected from; the map
// must exist before ExportRows() reads its columns and widths.
void TkxGridTableViewExport::Prepare() {
  TkxGridCustomExport::Prepare();
  if (Expand()) ExpandRows();
  BuildHeader();
  ExportRows();
}

// The right border pass works on finished cells and must come before Commit(). Nested details go
// through Prepare() alone and do not reach it.
void TkxGridTableViewExport::DoExport() {
  Prepare();
  const TkxGridLines lines = TableView()->GetOptionsView()->GridLines();
  if (lines == glBoth || lines == glVertical) RightBorderPass();
  Commit();
}
