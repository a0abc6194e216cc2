// The banded view exporter: the map from the band boundaries and the columns
// inside the bands, the band header row, records of several lines with
// columns merged over their lines, band backgrounds and the borders at band
// edges and around footer lines.
#include <algorithm>

#include "kxExportGrid4Link.h"
#include "kxGridBandedTableView.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxStyles.h"

namespace banded_export {

constexpr int32_t kBandBackgroundGrey = 0x808080;

// A null column, one that is not banded and one outside a band give null, which ApplyGridStyle()
// skips. So the preview styles can pass their column in without checking that one is set.
TkxStyle* BandContentOf(TkxGridColumn* AColumn) {
  auto* column = dynamic_cast<TkxGridBandedColumn*>(AColumn);
  TkxGridBand* band = column ? column->Band() : nullptr;
  return band ? band->Styles()->Content() : nullptr;
}

TkxExportCellStyle WithoutBorders(TkxExportCellStyle AStyle) {
  for (TkxExportCellBorder& border : AStyle.Borders) border.Width = 0;
  return AStyle;
}

}  // namespace banded_export

using banded_export::BandContentOf;
using banded_export::kBandBackgroundGrey;
using banded_export::WithoutBorders;

TkxGridBandedTableView* TkxGridBandedTableViewExport::BandedView() const {
  return static_cast<TkxGridBandedTableView*>(GridView());
}

// The height in rows of one header, record or footer block. CountRows(), ExportLinesFrom() and
// ExportLine() step by it, so a value that changed during an export would put the lines out of
// step with the range.
int TkxGridBandedTableViewExport::LinesPerRecord() {
  return static_cast<TkxGridBandedTableViewInfo*>(ViewInfo())->LineCount();
}

// --- styles -------------------------------------------------------------------------------

void TkxGridBandedTableViewExport::GetContentStyleEven(TkxGridColumn* AColumn,
                                                       TkxExportCellStyle& AStyle) {
  // The band's content style is applied after the view's and before the column's own, so a colour
  // set on the column wins over one set on its band.
  BuildContentStyle(AColumn, TkxGridTableViewStyles::ContentEven, AStyle, BandContentOf(AColumn));
}

void TkxGridBandedTableViewExport::GetContentStyleOdd(TkxGridColumn* AColumn,
                                                      TkxExportCellStyle& AStyle) {
  BuildContentStyle(AColumn, TkxGridTableViewStyles::ContentOdd, AStyle, BandContentOf(AColumn));
}

void TkxGridBandedTableViewExport::GetPreviewStyleEven(TkxExportCellStyle& AStyle) {
  BuildPreviewStyle(TkxGridTableViewStyles::ContentEven, AStyle,
                    BandContentOf(TableView()->Preview()->Column()));
}

void TkxGridBandedTableViewExport::GetPreviewStyleOdd(TkxExportCellStyle& AStyle) {
  BuildPreviewStyle(TkxGridTableViewStyles::ContentOdd, AStyle,
                    BandContentOf(TableView()->Preview()->Column()));
}

// The inherited part runs first and already reaches the overridden content and preview getters
// above, so its styles include the bands'. The arrays filled here are indexed by visible band, and
// the row code reads them by the band's position on the map's first line; both orders have to
// match.
void TkxGridBandedTableViewExport::RegisterStyles() {
  TkxGridTableViewExport::RegisterStyles();
  TkxGridBandedTableView* view = BandedView();
  TkxStyles* viewStyles = view->GetStyles();
  IkxExportProvider* provider = Provider();
  TkxGridBands* bands = view->Bands();
  const int count = bands->VisibleCount();
  bandHeaderStyles_.assign(count, 0);
  bandBackgroundStyles_.assign(count, 0);
  bandEvenStyles_.assign(count, 0);
  bandOddStyles_.assign(count, 0);
  for (int i = 0; i < count; ++i) {
    TkxGridBand* band = bands->VisibleItems(i);
    TkxExportCellStyle style = kxDefaultCellStyle();
    style.BrushBkColor = ExportColorToRGB(clBtnFace);
    style.AlignText = ExportAlignment(band->Alignment());
    ApplyGridStyle(GridExportStyle(viewStyles, TkxGridBandedTableViewStyles::BandHeader), style);
    ApplyGridStyle(band->Styles()->Header(), style);
    bandHeaderStyles_[i] = provider->RegisterStyle(style);
  }
  for (int i = 0; i < count; ++i) {
    TkxGridBand* band = bands->VisibleItems(i);
    TkxExportCellStyle style = WithoutBorders(kxDefaultCellStyle());
    style.BrushBkColor = kBandBackgroundGrey;
    ApplyGridStyle(GridExportStyle(viewStyles, TkxGridBandedTableViewStyles::BandBackground),
                   style);
    ApplyGridStyle(band->Styles()->Background(), style);
    // These cells fill the space behind the items, so bold, italic and the other font bits a style
    // brought in are dropped.
    style.FontStyle = 0;
    bandBackgroundStyles_[i] = provider->RegisterStyle(style);
  }
  for (int i = 0; i < count; ++i)
    for (int evenOdd : {TkxGridTableViewStyles::ContentEven, TkxGridTableViewStyles::ContentOdd}) {
      TkxExportCellStyle style = WithoutBorders(kxDefaultCellStyle());
      ApplyGridStyle(GridExportStyle(viewStyles, TkxGridTableViewStyles::Content), style);
      ApplyGridStyle(GridExportStyle(viewStyles, evenOdd), style);
      ApplyGridStyle(bands->VisibleItems(i)->Styles()->Content(), style);
      style.FontStyle = 0;
      (evenOdd == TkxGridTableViewStyles::ContentEven ? bandEvenStyles_ : bandOddStyles_)[i] =
          provider->RegisterStyle(style);
    }
  TkxExportCellStyle style = WithoutBorders(kxDefaultCellStyle());
  style.BrushBkColor = ExportColorToRGB(clBtnFace);
  ApplyGridStyle(GridExportStyle(viewStyles, TkxGridTableViewStyles::Footer), style);
  style.FontStyle = 0;
  footerBackgroundStyle_ = provider->RegisterStyle(style);
}

// --- the map ------------------------------------------------------------------------------

void TkxGridBandedTableViewExport::BuildHeader() {
  // Two walks over the same bands: the first turns widths into boundaries, the second places items
  // at the same pixel positions. AddItem() takes pixels while later code reads FirstColumn and
  // ColumnSpan, so the boundaries are complete before the first item goes in.
  TkxGridExportTableMap& map = TableMap();
  TkxGridBandsViewInfo* bands =
      static_cast<TkxGridBandedTableViewInfo*>(ViewInfo())->BandedHeader()->BandsViewInfo();
  const int count = bands->Count();
  const int groups = GroupCount();
  const bool details = HasDetails();

  // The band rows all start at the band's left edge; each column header
  // moves its own row on.
  auto rowX = [this](int ARow, int AStart) -> int& {
    // A row seen for the first time starts at AStart, and so do skipped rows before it: a first
    // column on row 2 creates rows 0, 1 and 2. The resize can move the vector's storage, so the
    // returned reference must be used before the next call.
    if (static_cast<int>(bandRowX_.size()) <= ARow) bandRowX_.resize(ARow + 1, AStart);
    return bandRowX_[ARow];
  };
  auto rowOf = [](TkxGridColumnHeaderViewInfo* ACell) {
    return static_cast<TkxGridBandedColumn*>(ACell->Column())->Position()->RowIndex();
  };

  // 1. Boundaries: the columns' right edges within each band, the bands' edges.
  widenedFirstBand_ = -1;
  std::vector<int> widths(count);
  int x = 0;
  for (int i = 0; i < count; ++i) {
    TkxGridBandViewInfo* band = bands->Items(i);
    bandRowX_.clear();
    for (int j = 0; j < band->ColumnCount(); ++j) {
      TkxGridColumnHeaderViewInfo* cell = band->Columns(j);
      // For a band starting at 100 with columns of 60 and 40 on row 0 and one of 100 on row 1,
      // this adds 160, 200 and 200: the rows share one set of boundaries, and the same edge may be
      // added twice.
      int& right = rowX(rowOf(cell), x);
      right += cell->GetWidth();
      map.AddBoundary(right);
    }
    widths[i] = band->Bounds.Width();
    // The first band holds the grouping indents (and the detail button).
    if (i == 0 && kxGridExportIndentWidth * groups >= widths[i]) {
      // A first band no wider than the indents gets room for one more map column. With three
      // groups, a band of exactly three indents grows to four when there are details, else to
      // three indents plus 1 pixel. Without groups this applies just to a band with no width.
      widths[i] = kxGridExportIndentWidth * groups + (details ? kxGridExportIndentWidth : 1);
      widenedFirstBand_ = widths[i];
    }
    x += widths[i];
    map.AddBoundary(x);
  }
  if (count > 0 && TableView()->GetVisibleColumnCount() > 0) {
    for (int g = 1; g <= groups; ++g) map.AddBoundary(kxGridExportIndentWidth * g);
    if (details) map.AddBoundary(kxGridExportIndentWidth * groups + DetailButtonWidth());
  }

  // 2. Items: the column headers on the line of their band row, the bands
  // on the first line.
  x = 0;
  for (int i = 0; i < count; ++i) {
    TkxGridBandViewInfo* band = bands->Items(i);
    bandRowX_.clear();
    for (int j = 0; j < band->ColumnCount(); ++j) {
      TkxGridColumnHeaderViewInfo* cell = band->Columns(j);
      auto* column = static_cast<TkxGridBandedColumn*>(cell->Column());
      int& left = rowX(rowOf(cell), x);
      // The column's Index() becomes the item's ItemIndex, the key into the header, content and
      // footer style arrays and into GetColumn(). The line count lets ExportLine() merge a column
      // over several rows.
      map.AddItem(map.Lines(rowOf(cell)), left, cell->GetWidth(), column->Caption(),
                  column->Index(), column->Position()->LineCount());
      left += cell->GetWidth();
    }
    map.AddItem(map.FirstLine(), x, widths[i], band->Band()->Caption(), band->Band()->Index(), 1);
    x += widths[i];
  }
  // bandEnds_ is derived from the map, so a rebuilt map must drop it; EndsBand() fills it again
  // when next asked.
  bandEnds_.clear();
}

// The result is the band's position on the map's first line, not its Index(). Ranges are half
// open: a band with FirstColumn 3 and ColumnSpan 2 covers columns 3 and 4. A column under no band
// gives -1.
int TkxGridBandedTableViewExport::BandOfMapColumn(int AColumn) {
  const TkxGridExportTableMapLine& bands = TableMap().FirstLine();
  for (int i = 0; i < bands.Count(); ++i) {
    const TkxGridExportTableMapItem& band = bands.Items(i);
    if (AColumn >= band.FirstColumn && AColumn < band.FirstColumn + band.ColumnSpan) return i;
  }
  return -1;
}

// True when the next column belongs to a later band. For columns in bands 0, 0, 1, 1 just column 1
// qualifies. The last column stays false, and so does an index out of range, which lets
// SetBorders() ask about c - 1 at column 0.
bool TkxGridBandedTableViewExport::EndsBand(int AColumn) {
  const int columns = TableMap().ColumnCount();
  if (bandEnds_.empty() && columns > 0) {
    bandEnds_.assign(columns, false);
    for (int c = 0; c + 1 < columns; ++c)
      bandEnds_[c] = BandOfMapColumn(c + 1) > BandOfMapColumn(c);
  }
  return AColumn >= 0 && AColumn < columns && bandEnds_[AColumn];
}

// A column under no band borrows the last band's styles. With no bands the result would be -1, but
// ExportRows() leaves before styling cells in that case.
int TkxGridBandedTableViewExport::StyleBandOf(int AColumn) {
  const int band = BandOfMapColumn(AColumn);
  return band >= 0 ? band : static_cast<int>(bandBackgroundStyles_.size()) - 1;
}

// --- the rows -----------------------------------------------------------------------------

int TkxGridBandedTableViewExport::CountRows() {
  // A negative value means not counted yet. The count depends on the collected rows, so the first
  // call has to come after CollectExportedRows(); an earlier one would fix a total without them.
  if (cachedRowCount_ < 0)
    cachedRowCount_ = (BandedView()->GetOptionsView()->BandHeaders() ? BandHeaderRowCount() : 0) +
                      TkxGridTableViewExport::CountRows();
  return cachedRowCount_;
}

void TkxGridBandedTableViewExport::ExportRows() {
  TkxGridBandedTableView* view = BandedView();
  TkxGridBandedTableOptionsView* options = view->GetOptionsView();
  IkxExportProvider* provider = Provider();
  TkxGridExportTableMap& map = TableMap();
  RegisterStyles();
  CollectExportedRows();
  if (view->Bands()->VisibleCount() == 0) return;
  if (!SaveAll() && ExportedRows().empty() && !options->Header() && !options->Footer()) return;
  const bool columns = view->GetVisibleColumnCount() > 0;
  // Without visible columns the table is a single row; the band headers go into it if shown, and
  // the check for columns further down ends the method.
  rowCount_ = columns ? CountRows() : 1;
  if (!SetExportRange(map.ColumnCount(), rowCount_)) return;

  int row = 0;
  if (options->BandHeaders()) {
    const TkxGridExportTableMapLine& bands = map.FirstLine();
    for (int i = 0; i < bands.Count(); ++i) {
      const TkxGridExportTableMapItem& band = bands.Items(i);
      provider->SetCellUnionAndStyle(band.FirstColumn, 0, 1, std::max(band.ColumnSpan, 1),
                                     bandHeaderStyles_[i]);
      provider->SetCellDataString(band.FirstColumn, 0, band.Text);
    }
    row = BandHeaderRowCount();
  }
  if (!columns) return;
  // Under the header's cells (or the first record's, without a header) the
  // bands' own background shows.
  for (int r = row; r < std::min(row + LinesPerRecord(), rowCount_); ++r)
    for (int c = 0; c < map.ColumnCount(); ++c)
      provider->SetCellStyle(c, r, bandBackgroundStyles_[StyleBandOf(c)]);
  ExportLinesFrom(row);
}

// Adds borders to cells already styled, from AFirstCol to the last map column. For ARow 5 and
// ALines 2 the top border goes to row 5 and the bottom one to row 6, so the block is framed as a
// whole.
void TkxGridBandedTableViewExport::SetBorders(int ARow, int AFirstCol, int ALines, bool ABands,
                                              bool AHorizontal) {
  IkxExportProvider* provider = Provider();
  for (int c = std::max(AFirstCol, 0); c < TableMap().ColumnCount(); ++c)
    for (int r = ARow; r < ARow + ALines; ++r) {
      const PkxExportCellStyle current = provider->GetCellStyle(c, r);
      if (!current) continue;  // a cell the provider does not keep
      TkxExportCellStyle style = *current;
      bool changed = false;
      // Sides are just switched on: a side not wanted keeps its width. A band edge is drawn twice,
      // as the right border of the column that ends the band and as the left border of the next.
      auto set = [&](int ASide, bool AWanted) {
        if (!AWanted || style.Borders[ASide].Width == 1) return;
        style.Borders[ASide].Width = 1;
        changed = true;
      };
      set(kxBorderRight, ABands && EndsBand(c));
      set(kxBorderLeft, ABands && EndsBand(c - 1));
      set(kxBorderTop, AHorizontal && r == ARow);
      set(kxBorderBottom, AHorizontal && r == ARow + ALines - 1);
      if (changed) provider->SetCellStyleRecord(c, r, style);
    }
}

// The order of the three steps matters, since a cell's style is replaced when it is set again:
// backgrounds first, items over them, borders last on top of the styles both have left.
void TkxGridBandedTableViewExport::ExportLine(int ARow, int AIndex, int AKind, int ALevel) {
  TkxGridBandedTableView* view = BandedView();
  IkxExportProvider* provider = Provider();
  TkxGridExportTableMap& map = TableMap();
  const int lines = LinesPerRecord();
  const int columns = map.ColumnCount();
  // Even and odd follow the position among the exported rows, not the record's own index, so a
  // partial export still alternates.
  const bool odd = AIndex % 2 != 0;
  const bool whenExpanded = view->GetOptionsView()->GroupFooters() == gfVisibleWhenExpanded;

  // 1. The band backgrounds under the line's cells.
  if (AKind != kxGridExportLineHeader)
    for (int c = 0; c < columns; ++c) {
      const int band = StyleBandOf(c);
      const int style = AKind == kxGridExportLineData
                            ? (odd ? bandOddStyles_ : bandEvenStyles_)[band]
                            : footerBackgroundStyle_;
      for (int r = ARow; r < ARow + lines; ++r) provider->SetCellStyle(c, r, style);
    }

  // 2. The items, each band's lines below those of its band above them.
  TkxCustomGridRecord* record = ExportedRow(AIndex);
  std::vector<int> bandBottoms(map.FirstLine().Count(), 0);
  const int dataStart = ALevel + (HasDetails() ? 1 : 0);
  const int footerStart = whenExpanded ? ALevel + 1 : ALevel;
  for (int n = 0; n < map.LineCount(); ++n) {
    const TkxGridExportTableMapLine& line = map.Lines(n);
    int band = -1, offset = 0;
    for (int i = 0; i < line.Count(); ++i) {
      const TkxGridExportTableMapItem& item = line.Items(i);
      const int itemBand = BandOfMapColumn(item.FirstColumn);
      // The offset is read where a band begins on this line and then held. Take a band whose first
      // line has a column of 2 rows beside one of 1: both start at offset 0, bandBottoms becomes
      // 2, and the band's next line starts at offset 2. Reading it again for the second column
      // would push that one below the first.
      if (i == 0 || itemBand != band) {
        band = itemBand;
        offset = band >= 0 ? bandBottoms[band] : 0;
      }
      const int row = ARow + offset;
      TkxGridColumn* column = view->GetColumn(item.ItemIndex);
      int col = item.FirstColumn;
      int span = item.ColumnSpan;
      int style = 0;
      AnsiString text;
      Variant value;
      // The first item of a line in the first band starts after the indents.
      auto startAt = [&](int AStart) {
        if (i != 0 || band != 0) return;
        // The right edge stays put while the left one moves: an item at column 0 with span 4 and
        // AStart 2 becomes column 2 with span 2. WriteCell() raises a span that falls below 1.
        span = item.FirstColumn + item.ColumnSpan - AStart;
        col = AStart;
      };
      int indents = 0;
      switch (AKind) {
        case kxGridExportLineHeader:
          text = item.Text;
          style = headerStyles_[item.ItemIndex];
          break;
        case kxGridExportLineData:
          startAt(dataStart);
          indents = ALevel;
          style = (odd ? contentOddStyles_ : contentEvenStyles_)[item.ItemIndex];
          if (NativeFormat())
            value = DataValue(record, column);
          else
            text = DataText(record, column);
          break;
        case kxGridExportLineFooter:
          GetFooterCell(column, AIndex, AKind, ALevel, text, value);
          style = FooterCellStyle(column, value);
          break;
        case kxGridExportLineGroupFooter:
          startAt(footerStart);
          indents = footerStart;
          GetFooterCell(column, AIndex, AKind, ALevel, text, value);
          style = FooterCellStyle(column, value);
          break;
      }
      WriteCell(col, row, item.LineCount, span, style, AKind, text, value);
      // Indents are written after the cell and on all of its rows, so that merged lines keep their
      // indent columns too; a count of 0 writes nothing.
      for (int r = row; r < row + item.LineCount; ++r) SetIndents(r, indents);
      if (band >= 0) bandBottoms[band] = std::max(bandBottoms[band], row + item.LineCount - ARow);
    }
  }

  // 3. Borders at the band edges and around the footer lines.
  const TkxGridLines gridLines = view->GetOptionsView()->GridLines();
  switch (AKind) {
    case kxGridExportLineData:
      // Record borders follow the grid lines setting and begin after the indent columns, while
      // footer blocks get their top and bottom lines whatever that setting is.
      SetBorders(ARow, ALevel, lines, gridLines == glBoth || gridLines == glVertical,
                 gridLines == glBoth || gridLines == glHorizontal);
      break;
    case kxGridExportLineFooter:
      SetBorders(ARow, 0, lines, false, true);
      break;
    case kxGridExportLineGroupFooter:
      SetBorders(ARow, footerStart, lines, false, true);
      break;
  }
}
