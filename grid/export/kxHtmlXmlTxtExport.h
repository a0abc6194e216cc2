// The providers that keep the whole table in memory as a cell cache and turn
// it into text when committed: an HTML page, an XML document with its
// companion style sheet, and a text file. All three write 8-bit text in the
// system code page with CR LF line ends.
//
// A cell-cache provider can hold the complete cache of another one (the table
// of a detail view) in one of its cells; its writers then write that nested
// table inside the cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kxExport.h"

// An embedded provider's cache and its index in the owner's list of embedded
// caches (-1: none). The list holds the counted reference.
struct TkxCellInternalCache {
  IkxCellInternalCache* Cache;
  int32_t Index;
};

// One cell of the cache. With 32-bit pointers the record has 40 bytes; with
// 64-bit ones the cache reference and the value pointer grow. No file sees it.
struct TkxCacheItem {
  TkxCellInternalCache Cache;
  uint8_t* ValueData;  // heap copy of the value bytes, or none
  int32_t ValueSize;
  int32_t ValueKind;               // kxValue... below; 0: no value
  int32_t CellStyleIndex;          // -1: the default style
  alignas(4) bool CoveredByUnion;  // inside a merged block, not its top-left cell
  alignas(4) bool UnionStart;      // the top-left cell of a merged block
  int32_t UnionColSpan;
  int32_t UnionRowSpan;
};
static_assert(sizeof(TkxCacheItem) == (sizeof(void*) == 4 ? 40 : 56));

inline constexpr int32_t kxValueNone = 0;
inline constexpr int32_t kxValueAnsi = 1;
inline constexpr int32_t kxValueWide = 2;
inline constexpr int32_t kxValueDouble = 3;
inline constexpr int32_t kxValueInteger = 4;

// The cell cache and its checks; the writers differ only in Commit.
class TkxCustomHtmlXmlTXTExportProvider : public TkxCustomExportProvider, public IkxExportProvider {
  KL_CLASS_EXTERN(TkxCustomHtmlXmlTXTExportProvider, TkxCustomExportProvider)
  KL_INTERFACES(TkxCustomExportProvider, IkxExportProvider)
 public:
  explicit TkxCustomHtmlXmlTXTExportProvider(const AnsiString& FileName);

  // IkxExportProvider
  void Commit() override = 0;
  PkxExportCellStyle GetCellStyle(int ACol, int ARow) override;
  PkxExportCellStyle GetStyle(int AStyleIndex) override;
  int RegisterStyle(const TkxExportCellStyle& AStyle) override;
  void SetCellDataDouble(int ACol, int ARow, const double& AValue) override;
  void SetCellDataInteger(int ACol, int ARow, const int& AValue) override;
  void SetCellDataString(int ACol, int ARow, const AnsiString& AText) override;
  void SetCellDataWideString(int ACol, int ARow, const WideString& AText) override;
  void SetCellStyle(int ACol, int ARow, int AStyleIndex) override;
  void SetCellStyleFromCell(int ACol, int ARow, int AExampleCol, int AExampleRow) override;
  void SetCellStyleRecord(int ACol, int ARow, const TkxExportCellStyle& AStyle) override;
  void SetCellUnionAndStyle(int ACol, int ARow, int H, int W, int AStyleIndex) override;
  void SetCellUnion(int ACol, int ARow, int H, int W) override;
  void SetCellValue(int ACol, int ARow, const Variant& AValue) override;
  void SetColumnWidth(int ACol, int AWidth) override;
  void SetDefaultStyle(const TkxExportCellStyle& AStyle) override;
  void SetRange(int AColCount, int ARowCount, bool IsVisible) override;
  void SetRowHeight(int ARow, int AHeight) override;

  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  const TkxCacheItem& Cell(int ACol, int ARow) const { return cells_[Slot(ACol, ARow)]; }
  int ColumnWidth(int ACol) const { return columnWidths_[ACol]; }
  int RowHeight(int ARow) const { return rowHeights_[ARow]; }
  const TkxExportCellStyle& DefaultStyle() const { return defaultStyle_; }
  int EmbeddedCacheCount() const { return static_cast<int>(caches_.size()); }

 protected:
  void Clear() override;

  // The cell's value as text: ANSI text as it is, UTF-16 text in the system
  // code page, numbers in the system's formats, nothing for no value.
  AnsiString ValueText(const TkxCacheItem& AItem) const;
  // The column's width, or a merged block's columns together.
  int CellWidth(int ACol, int ARow) const;
  // Checks, each raising EkxExportData with its message.
  void CheckCol(int ACol) const;
  void CheckRow(int ARow) const;
  void CheckCell(int ACol, int ARow) const {
    CheckCol(ACol);
    CheckRow(ARow);
  }
  void CheckStyleIndex(int AStyleIndex) const;

  // The embedded caches: one in a cell replaces any it held.
  void PutCacheIntoCell(int ACol, int ARow, IkxCellInternalCache* ACache);
  void RemoveCacheFromCell(int ACol, int ARow);

 private:
  size_t Slot(int ACol, int ARow) const {
    return static_cast<size_t>(ACol) * static_cast<size_t>(rowCount_) + static_cast<size_t>(ARow);
  }
  TkxCacheItem& At(int ACol, int ARow) { return cells_[Slot(ACol, ARow)]; }
  void SetValue(int ACol, int ARow, int32_t AKind, const void* AData, size_t ASize);
  void CheckUnion(int ACol, int ARow, int H, int W) const;
  void FreeCells();

  // [column][row], stored column by column.
  std::vector<TkxCacheItem> cells_;
  int colCount_ = 0;
  int rowCount_ = 0;
  std::vector<int> columnWidths_;
  std::vector<int> rowHeights_;
  TkxExportCellStyle defaultStyle_;
  // Each cell holding a cache keeps its index here; removing one renumbers
  // the cells of those after it, so every stored index stays right.
  std::vector<IntfPtr<IkxCellInternalCache>> caches_;
};

// Adds IkxCellInternalCache, through which the grid link places the whole
// cache of another provider (a detail view's table) into one cell.
class TkxCustomExportProviderSupportedCellInternalChache : public TkxCustomHtmlXmlTXTExportProvider,
                                                           public IkxCellInternalCache {
  KL_CLASS_EXTERN(TkxCustomExportProviderSupportedCellInternalChache, TkxCustomHtmlXmlTXTExportProvider)
  KL_INTERFACES(TkxCustomHtmlXmlTXTExportProvider, IkxCellInternalCache)
 public:
  using TkxCustomHtmlXmlTXTExportProvider::TkxCustomHtmlXmlTXTExportProvider;

  // IkxCellInternalCache
  void WriteCache(TStream* AStream) override { (void)AStream; }
  void WriteStyles(TStream* AStream) override { (void)AStream; }
  void DeleteCacheFromCell(int ACol, int ARow) override { RemoveCacheFromCell(ACol, ARow); }
  void SetCacheIntoCell(int ACol, int ARow, IkxCellInternalCache* ACache) override {
    PutCacheIntoCell(ACol, ARow, ACache);
  }
};

// --- the HTML page -------------------------------------------------------------------

class TkxHTMLExportProviderMeta : public TkxCustomExportProviderMeta {
 public:
  using TkxCustomExportProviderMeta::TkxCustomExportProviderMeta;
  int ExportType() const override { return ExportTypeHTML; }
  AnsiString ExportName() const override;
};

class TkxHTMLExportProvider : public TkxCustomExportProviderSupportedCellInternalChache {
  KL_CLASS_META_EXTERN(TkxHTMLExportProvider, TkxCustomExportProviderSupportedCellInternalChache,
                TkxHTMLExportProviderMeta)
 public:
  using TkxCustomExportProviderSupportedCellInternalChache::
      TkxCustomExportProviderSupportedCellInternalChache;

  // Creates the file (replacing an old one) and writes the page into it.
  void Commit() override;
  // The whole page: head with the title and the style rules, then the table.
  void WriteDocument(TStream* AStream);
  // A ".Style<n>" rule per style of the file's style manager.
  void WriteStyles(TStream* AStream) override;
  // The table; cells holding a cache get its table nested.
  void WriteCache(TStream* AStream) override;
};

// --- the XML document and its style sheet -------------------------------------------

class TkxXMLExportProviderMeta : public TkxCustomExportProviderMeta {
 public:
  using TkxCustomExportProviderMeta::TkxCustomExportProviderMeta;
  int ExportType() const override { return ExportTypeXML; }
  AnsiString ExportName() const override;
};

class TkxXMLExportProvider : public TkxCustomExportProviderSupportedCellInternalChache {
  KL_CLASS_META_EXTERN(TkxXMLExportProvider, TkxCustomExportProviderSupportedCellInternalChache,
                TkxXMLExportProviderMeta)
 public:
  using TkxCustomExportProviderSupportedCellInternalChache::
      TkxCustomExportProviderSupportedCellInternalChache;

  // Writes the XML file, then the style sheet beside it; a failure on the
  // style sheet leaves the XML file written and passes on.
  void Commit() override;
  // The document; the style sheet it names is BaseName() + ".xsl".
  void WriteDocument(TStream* AStream);
  // The STYLES element: every style of the file's style manager.
  void WriteStyles(TStream* AStream) override;
  // The LINES element; cells holding a cache get its LINES nested.
  void WriteCache(TStream* AStream) override;

  // The folder of the file name + its name and extension with every character
  // other than space, "-", digits, ASCII letters and "_" made "_".
  const AnsiString& BaseName() const { return baseName_; }
  static AnsiString MakeBaseName(const AnsiString& FileName);
  // The fixed style sheet that turns the document into an HTML table.
  static AnsiString StyleSheetText();

 private:
  // Once, before the styles are written (nested caches included): the "." of
  // an empty cell is drawn in its background colour.
  void FirstPass();

  AnsiString baseName_ = "_";
  bool firstPass_ = true;
};

// --- the text file -------------------------------------------------------------------

class TkxTXTExportProviderMeta : public TkxCustomExportProviderMeta {
 public:
  using TkxCustomExportProviderMeta::TkxCustomExportProviderMeta;
  int ExportType() const override { return ExportTypeText; }
  AnsiString ExportName() const override;
};

class TkxTXTExportProvider : public TkxCustomExportProviderSupportedCellInternalChache,
                             public IkxExportTextParams {
  KL_CLASS_META_EXTERN(TkxTXTExportProvider, TkxCustomExportProviderSupportedCellInternalChache,
                TkxTXTExportProviderMeta)
  KL_INTERFACES(TkxCustomExportProviderSupportedCellInternalChache, IkxExportTextParams)
 public:
  using TkxCustomExportProviderSupportedCellInternalChache::
      TkxCustomExportProviderSupportedCellInternalChache;

  // Creates the file (replacing an old one) and writes the rows into it.
  void Commit() override;
  // One line per row: each value between the begin and end strings, the
  // columns joined by the separator, or padded to a common width without one.
  void WriteCache(TStream* AStream) override;
  // The first call sets the separator, the second the begin string, the
  // third the end string; later calls change nothing.
  void AddParam(const AnsiString& AText) override;

  const AnsiString& Separator() const { return separator_; }
  const AnsiString& BeginString() const { return begin_; }
  const AnsiString& EndString() const { return end_; }

 private:
  // The value as written: with a begin or end string, each of them inside
  // the value is doubled so that a delimited reader gets the value back;
  // without either, a value holding the separator, a double quote, CR or LF
  // is written between double quotes with its own quotes doubled.
  AnsiString QualifiedText(const AnsiString& AText) const;

  AnsiString separator_;
  AnsiString begin_;
  AnsiString end_;
  int paramCount_ = 0;
  std::vector<int> columnChars_;  // only while committing
};

// Registers the HTML, text and XML providers, in this order.
void kxHtmlXmlTxtExportInitialize();
inline constexpr TUnitEntry kxHtmlXmlTxtExportUnit{"kxHtmlXmlTxtExport",
                                                   kxHtmlXmlTxtExportInitialize, nullptr};
