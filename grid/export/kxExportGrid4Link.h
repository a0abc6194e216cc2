// The grid export link: turns the focused view of a grid into calls on an
// export provider and so into a file. A view exporter reads the view as the
// user sees it (visible columns in their order and pixel widths, grouping and
// expanded groups, header, group footers, footer, previews, master rows with
// their details, the view's styles) and lays it out on a table of cells: the
// table map collects every horizontal boundary of the header cells, so that
// each output column is a pixel strip and each grid cell a (possibly merged)
// block of output cells.
#pragma once

#include <memory>
#include <vector>

#include "StartupTable.h"
#include "SysUtils.h"
#include "kxExport.h"
#include "kxGridViewGuard.h"

class TkxCustomEditProperties;
class TkxCustomGrid;
class TkxCustomGridView;
class TkxCustomGridViewInfo;
class TkxCustomGridRecord;
class TkxGridTableView;
class TkxGridColumn;
class TkxGridTableViewInfo;
class TkxCustomGridTableItem;
class TkxGridBandedTableView;
class TkxGridCardView;
class TkxStyle;
class TkxStyles;

KL_EXCEPTION(EkxGridExport, Exception)
// Raised inside an export once a handler it reached freed the exported view
// (or the grid with it, or the master view of a detail being exported):
// nothing of the view may be read after that. Of the guard's kind, so that a
// grid site that ends its work quietly on a freed view ends on it too; the
// entry point turns it into the export's failure.
KL_EXCEPTION(EkxGridExportEnded, EkxGridCalculationEnded)

// --- the table map ----------------------------------------------------------------------

struct TkxGridExportTableMapItem {
  int LineCount = 1;   // output rows the item spans
  int ItemIndex = -1;  // the column's Index (or the band's)
  int FirstColumn = 0;
  AnsiString Text;
  int ColumnSpan = 1;
};

// The items of one header line, in insertion order.
class TkxGridExportTableMapLine {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TkxGridExportTableMapItem& Items(int AIndex) const { return items_.at(AIndex); }
  void Add(const TkxGridExportTableMapItem& AItem) { items_.push_back(AItem); }

 private:
  std::vector<TkxGridExportTableMapItem> items_;
};

// Output columns as pixel strips, left to right, and the header lines laid on them.
class TkxGridExportTableMap {
 public:
  // The line used for band headers.
  TkxGridExportTableMapLine& FirstLine() { return firstLine_; }
  // The header line of the index, made (with those before it) when missing.
  TkxGridExportTableMapLine& Lines(int AIndex);
  int LineCount() const { return static_cast<int>(lines_.size()); }

  int ColumnCount() const { return static_cast<int>(widths_.size()); }
  int ColumnWidth(int AIndex) const { return widths_.at(AIndex); }
  // Splits the column X falls inside, or appends one up to X beyond the last;
  // nothing when a column already ends at X. X below 0 counts as 0.
  void AddBoundary(int X);
  // 0 for P at most 0; else the number of columns up to the first whose
  // right edge reaches P (the last column's index when P lies beyond all).
  int ColumnIndexAt(int P) const;
  // An item of the line at a pixel position and width.
  void AddItem(TkxGridExportTableMapLine& ALine, int APosition, int AWidth, const AnsiString& AText,
               int AItemIndex, int ALineCount);

 private:
  TkxGridExportTableMapLine firstLine_;
  std::vector<std::unique_ptr<TkxGridExportTableMapLine>> lines_;
  std::vector<int> widths_;
};

// --- the exporters ----------------------------------------------------------------------

class TkxGridCustomExport;

class TkxGridCustomExportMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  // The exporter of AGridView for the file; AViewInfo is the layout to read
  // (none: the view's own). Makes the provider of the export type.
  virtual TkxGridCustomExport* Create(const AnsiString& AFileName, int AExportType,
                                      TkxCustomGridView* AGridView,
                                      TkxCustomGridViewInfo* AViewInfo) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridCustomExport* Create(const AnsiString& AFileName, int AExportType,
                                TkxCustomGridView* AGridView,
                                TkxCustomGridViewInfo* AViewInfo) const override {
      if constexpr (std::is_abstract_v<C>) {
        return Base::Create(AFileName, AExportType, AGridView, AViewInfo);
      } else {
        return ::Create<C>(AFileName, AExportType, AGridView, AViewInfo);
      }
    }
  };
};
using TkxGridCustomExportClass = const TkxGridCustomExportMeta*;

// A record chosen for an export without "save all", and whether its detail
// goes out whole.
struct TkxGridExportChosenRecord {
  TkxCustomGridRecord* Record;
  bool FullDetail;
};

class TkxGridCustomExport : public TObject {
  KL_CLASS_META_EXTERN(TkxGridCustomExport, TObject, TkxGridCustomExportMeta)
 public:
  // A file-creation error of the provider becomes EkxGridExport "Can't create
  // the export output file"; other errors pass on.
  TkxGridCustomExport(const AnsiString& AFileName, int AExportType, TkxCustomGridView* AGridView,
                      TkxCustomGridViewInfo* AViewInfo);

  virtual void RegisterStyles() = 0;
  // The rows the output needs.
  virtual int CountRows() { return 0; }
  virtual void ExportRows() {}
  // Hands every text parameter, in order, to a provider that takes them.
  virtual void Prepare();
  // Prepares and commits.
  virtual void DoExport();
  // Commits the provider; a file it cannot create or replace raises
  // EkxGridExport "Can't create the export output file" with the file's name
  // and the reason.
  void Commit();

  TkxCustomGridView* GridView() const { return gridView_; }
  IkxExportProvider* Provider() const { return provider_.get(); }
  int ExportType() const { return exportType_; }
  const AnsiString& FileName() const { return fileName_; }
  bool Expand() const { return expand_; }
  void SetExpand(bool Value) { expand_ = Value; }
  bool SaveAll() const { return saveAll_; }
  void SetSaveAll(bool Value) { saveAll_ = Value; }
  bool NativeFormat() const { return nativeFormat_; }
  void SetNativeFormat(bool Value) { nativeFormat_ = Value; }
  std::vector<AnsiString>& TextParams() { return textParams_; }
  TkxCustomGridViewInfo* ViewInfo() const;
  std::vector<TkxGridExportChosenRecord>& ChosenRecords() { return chosenRecords_; }
  // Ends the export (EkxGridExportEnded) once a handler freed the view, or
  // the view of the export this one embeds a detail for. Every step that may
  // reach a handler goes through it before anything of the view is read again.
  void EndIfGone() const;
  bool ViewAlive() const { return guard_.ViewAlive(); }
  // The export this one fills a detail cell of; EndIfGone watches its view too.
  void SetMaster(const TkxGridCustomExport* AMaster) { master_ = AMaster; }

  // The item's editor properties for the record (its properties handler
  // runs), the record's display text of the item (its display text handler
  // runs), each ended through EndIfGone.
  TkxCustomEditProperties* ItemProperties(TkxCustomGridTableItem* AItem,
                                          TkxCustomGridRecord* ARecord = nullptr) const;
  AnsiString DisplayText(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem) const;
  // The texts of a data cell, as written without native format.
  AnsiString DataText(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem) const;
  // The value written with native format: typed for date, currency, spin,
  // calc and time editors, else the text.
  Variant DataValue(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem) const;

  // The output range, checked against what the output holds: a workbook sheet
  // keeps 65,536 rows of 256 columns and its provider drops the rest without a
  // word, so a larger table is refused with EkxGridExport before any cell is
  // written. The providers make their files only when they commit, so a
  // refused export leaves a file of that name as it was.
  void SetProviderRange(int AColumns, int ARows, bool IsVisible);

 private:
  TkxCustomGridView* gridView_;
  IntfPtr<IkxExportProvider> provider_;
  int exportType_;
  AnsiString fileName_;
  bool expand_ = true;
  bool saveAll_ = true;
  bool nativeFormat_ = false;
  std::vector<AnsiString> textParams_;
  TkxCustomGridViewInfo* viewInfo_;
  std::vector<TkxGridExportChosenRecord> chosenRecords_;
  TkxGridViewGuard guard_;
  const TkxGridCustomExport* master_ = nullptr;
};

// Output line kinds handed to ExportLine.
inline constexpr int kxGridExportLineHeader = 0;
inline constexpr int kxGridExportLineData = 1;
inline constexpr int kxGridExportLineFooter = 2;
inline constexpr int kxGridExportLineGroupFooter = 3;

class TkxGridTableViewExport : public TkxGridCustomExport {
  KL_CLASS_EXTERN(TkxGridTableViewExport, TkxGridCustomExport)
 public:
  TkxGridTableViewExport(const AnsiString& AFileName, int AExportType, TkxCustomGridView* AGridView,
                         TkxCustomGridViewInfo* AViewInfo);

  // The order of registering fixes the style numbers the HTML classes and
  // the XML ids show.
  void RegisterStyles() override;
  int CountRows() override;
  void ExportRows() override;
  // The text parameters, the expand pass, the map and the rows.
  void Prepare() override;
  // Prepare, the right border with vertical grid lines, Commit.
  void DoExport() override;

  // New virtual operations, in slot order.
  // A layout of the detail view for the bounds of this export's layout; the
  // caller frees it.
  virtual TkxCustomGridViewInfo* CreateDetailViewInfo(TkxCustomGridView* ADetailView);
  virtual TkxCustomGridViewInfo* CreateCardDetailViewInfo(TkxCustomGridView* ADetailView);
  virtual void BuildHeader();
  // One output line at ARow for the exported row AIndex (its position among
  // the rows exported) of a kind at a group level.
  virtual void ExportLine(int ARow, int AIndex, int AKind, int ALevel);
  virtual int LinesPerRecord() { return 1; }
  virtual int DetailButtonWidth() { return 16; }
  virtual void GetPreviewStyleEven(TkxExportCellStyle& AStyle);
  virtual void GetPreviewStyleOdd(TkxExportCellStyle& AStyle);
  virtual void GetContentStyleEven(TkxGridColumn* AColumn, TkxExportCellStyle& AStyle);
  virtual void GetContentStyleOdd(TkxGridColumn* AColumn, TkxExportCellStyle& AStyle);

  TkxGridTableView* TableView() const;
  TkxGridTableViewInfo* TableViewInfo() const;
  TkxGridExportTableMap& TableMap() { return map_; }
  int OutputColumnCount() const { return map_.ColumnCount(); }
  int OutputRowCount() const { return rowCount_; }
  // The rows in the order they are exported (all, or the chosen ones).
  const std::vector<TkxCustomGridRecord*>& ExportedRows() const { return rows_; }

 protected:
  int GroupCount();
  // Detail relations in the data controller and child levels under the view's level.
  bool HasDetails();
  bool PreviewShown();
  bool ShowsFooterFor(TkxCustomGridRecord* ARow);
  void SetIndents(int ARow, int ACount);
  void ExportPreview(int ARow, int AIndex, bool AMaster);
  void ExportDetail(int ACol, int ARow, int AIndex);
  void ExpandRows();
  void CollectChosenRecords();
  void RightBorderPass();
  void BottomBorderPass(int ARow);
  // The grid-line widths of the view on the style's four borders.
  void SetGridLineBorders(TkxExportCellStyle& AStyle);
  // ABandContent, when given, comes between the view's styles and the column's.
  void BuildContentStyle(TkxGridColumn* AColumn, int AEvenOdd, TkxExportCellStyle& AStyle,
                         TkxStyle* ABandContent = nullptr);
  void BuildPreviewStyle(int AEvenOdd, TkxExportCellStyle& AStyle,
                         TkxStyle* ABandContent = nullptr);
  // The rows to export: all of the view data, or the chosen ones.
  void CollectExportedRows();
  // Sets the range when there are columns and rows; false when it is not set.
  bool SetExportRange(int AColumns, int ARows);
  // The header, the rows, the group footers and the footer from output row
  // AFirstRow on, then the bottom border.
  void ExportLinesFrom(int AFirstRow);
  // A footer (kind 2) or group footer (kind 3) cell's value and text, and
  // the style the value asks for.
  void GetFooterCell(TkxGridColumn* AColumn, int AIndex, int AKind, int ALevel, AnsiString& AText,
                     Variant& AValue);
  int FooterCellStyle(TkxGridColumn* AColumn, const Variant& AValue);
  // Writes a block and its value: a string for the header and in text mode.
  void WriteCell(int ACol, int ARow, int AHeight, int AWidth, int AStyle, int AKind,
                 const AnsiString& AText, const Variant& AValue);
  TkxCustomGridRecord* ExportedRow(int AIndex) const;

  int rowCount_ = 0;
  // Registered style indexes: per column (by Index) and per group level.
  std::vector<int> headerStyles_, contentEvenStyles_, contentOddStyles_, footerStyles_;
  std::vector<int> groupEvenStyles_, groupOddStyles_, groupButtonStyles_, groupIndentStyles_;
  int emptyFooterStyle_ = 0;
  int masterButtonStyle_ = 0;
  int detailEvenStyle_ = 0, detailOddStyle_ = 0;
  int previewEvenStyle_ = 0, previewOddStyle_ = 0;

 private:
  TkxGridExportTableMap map_;
  bool rangeSet_ = false;
  std::vector<TkxCustomGridRecord*> rows_;
  std::vector<bool> fullDetail_;
};

// The banded view exporter: a band header row, band backgrounds and records
// of several lines, with columns merged over the lines they span.
class TkxGridBandedTableViewExport : public TkxGridTableViewExport {
  KL_CLASS_EXTERN(TkxGridBandedTableViewExport, TkxGridTableViewExport)
 public:
  using TkxGridTableViewExport::TkxGridTableViewExport;

  void RegisterStyles() override;
  int CountRows() override;
  void ExportRows() override;
  void BuildHeader() override;
  void ExportLine(int ARow, int AIndex, int AKind, int ALevel) override;
  // The lines of the layout's record: those of its tallest band.
  int LinesPerRecord() override;
  void GetPreviewStyleEven(TkxExportCellStyle& AStyle) override;
  void GetPreviewStyleOdd(TkxExportCellStyle& AStyle) override;
  void GetContentStyleEven(TkxGridColumn* AColumn, TkxExportCellStyle& AStyle) override;
  void GetContentStyleOdd(TkxGridColumn* AColumn, TkxExportCellStyle& AStyle) override;
  virtual int BandHeaderRowCount() { return 1; }

  TkxGridBandedTableView* BandedView() const;
  // The band item (by its place in the map's first line) a map column lies
  // in, -1 outside every band.
  int BandOfMapColumn(int AColumn);
  // The next map column belongs to a later band.
  bool EndsBand(int AColumn);
  // The width the first band was given to hold the grouping indents, -1
  // when it kept its own.
  int WidenedFirstBandWidth() const { return widenedFirstBand_; }

 private:
  // The band whose styles a map column takes: outside every band, the last.
  int StyleBandOf(int AColumn);
  void SetBorders(int ARow, int AFirstCol, int ALines, bool ABands, bool AHorizontal);
  std::vector<int> bandHeaderStyles_, bandBackgroundStyles_, bandEvenStyles_, bandOddStyles_;
  int footerBackgroundStyle_ = 0;
  int widenedFirstBand_ = -1;
  int cachedRowCount_ = -1;
  std::vector<int> bandRowX_;
  std::vector<bool> bandEnds_;
};

// The card view exporter: cards as blocks of caption and value column pairs,
// with spacer columns (or rows) between card columns (or rows) that carry
// the halves of the separator line.
class TkxGridCardViewExport : public TkxGridCustomExport {
  KL_CLASS_EXTERN(TkxGridCardViewExport, TkxGridCustomExport)
 public:
  using TkxGridCustomExport::TkxGridCustomExport;

  void RegisterStyles() override;
  int CountRows() override;
  void ExportRows() override;
  void Prepare() override;

  TkxGridCardView* CardView() const;
  int OutputColumnCount();
  int CardsAcross();
  int CardsDown();

 private:
  // Cards across and down, and the output size, from the current layout.
  void CalculateLayout();
  void WriteCard(TkxCustomGridRecord* ARecord, int ACol, int ARow);
  std::vector<TkxCustomGridRecord*> cards_;
  int columnCount_ = -1;
  int rowCount_ = -1;
  int across_ = 0;
  int down_ = 0;
  // Per visible card row.
  std::vector<int> valueEven_, valueOdd_, captionEven_, captionOdd_, captionRowValue_,
      captionRowCaption_;
  int backgroundStyle_ = 0;
  // Left, top, right and bottom halves (plain where the direction has none).
  int spacerStyles_[4] = {0, 0, 0, 0};
};

// Copies what a grid style has assigned into a cell style record: its colour
// to the background, its text colour to the font colour, its font.
void ApplyGridStyle(TkxStyle* AGridStyle, TkxExportCellStyle& AStyle, bool AWithColor = true,
                    bool AWithTextColor = true, bool AWithFont = true);
// Left 0, centre 1, right 2.
uint8_t ExportAlignment(TAlignment AAlignment);

// The sides of a cell style's borders, in the record's order.
inline constexpr int kxBorderLeft = 0, kxBorderTop = 1, kxBorderRight = 2, kxBorderBottom = 3;
// The width of a grouping indent.
inline constexpr int kxGridExportIndentWidth = 16;
// The grid style at the index of a style list, nil when none is assigned.
TkxStyle* GridExportStyle(TkxStyles* AStyles, int AIndex);

// The exporter class for a view.
TkxGridCustomExportClass GetGridExportClass(TkxCustomGridView* AGridView);

// --- entry points -------------------------------------------------------------------------

// Exports the focused view of AGrid into a file of the export type; with an
// extension the file name's extension is replaced by it. The strings go to
// the text provider as separator, begin string and end string.
void ExportGridToFile(const AnsiString& AFileName, int AExportType, TkxCustomGrid* AGrid,
                      bool AExpand, bool ASaveAll, bool AUseNativeFormat,
                      const AnsiString& ASeparator, const AnsiString& ABeginString,
                      const AnsiString& AEndString, const AnsiString& AFileExt);
void ExportGridToHtml(const AnsiString& AFileName, TkxCustomGrid* AGrid, bool AExpand = true,
                      bool ASaveAll = true, const AnsiString& AFileExt = "html");
void ExportGridToXml(const AnsiString& AFileName, TkxCustomGrid* AGrid, bool AExpand = true,
                     bool ASaveAll = true, const AnsiString& AFileExt = "xml");
void ExportGridToXls(const AnsiString& AFileName, TkxCustomGrid* AGrid, bool AExpand = true,
                     bool ASaveAll = true, bool AUseNativeFormat = true,
                     const AnsiString& AFileExt = "xls");
void ExportGridToText(const AnsiString& AFileName, TkxCustomGrid* AGrid, bool AExpand = true,
                      bool ASaveAll = true, const AnsiString& ASeparator = "",
                      const AnsiString& ABeginString = "", const AnsiString& AEndString = "",
                      const AnsiString& AFileExt = "txt");

// Sets the export library up with the framework's resource-string reader and
// colour conversion; runs after the library's own entry.
void kxExportGrid4LinkInitialize();
inline constexpr TUnitEntry kxExportGrid4LinkUnit{"kxExportGrid4Link", kxExportGrid4LinkInitialize,
                                                  nullptr};
