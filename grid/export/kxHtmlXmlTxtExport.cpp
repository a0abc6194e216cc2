/*
 * Keeps a grid of cells in memory for export, each holding a typed copy of its value, a style
 * index, union spans and perhaps an embedded cache. SetRange sizes the grid, and later setters
 * check their indexes against that size and throw EkxExportData when one is out of bounds. The
 * cells own raw value buffers and refer to caches by position in one shared list, so code that
 * drops cells or caches has to keep both in step. ValueText, CellWidth and GetCellStyle turn the
 * stored data back into text, widths and styles.
 */
#include "kxHtmlXmlTxtExport.h"

#include <cstring>

#include "FloatFormat.h"
#include "kxExportStrs.h"

// The unit's helpers, in a namespace of their own: the build joins sources.
namespace kxcc {

// The message needs a %d for Format to fill with the offending index; texts without one go through
// RaiseMessage.
[[noreturn]] void RaiseIndex(const TResStringRec& AMessage, int AIndex) {
  throw EkxExportData(Format(kxExportResString(&AMessage), {AIndex}));
}

[[noreturn]] void RaiseMessage(const TResStringRec& AMessage) {
  throw EkxExportData(kxExportResString(&AMessage));
}

// The -1 indexes carry meaning: a negative style index selects the default style, and a negative
// cache index means that no cache is held. Spans of 1 by 1 describe a cell outside any union.
TkxCacheItem EmptyCacheItem() {
  TkxCacheItem item{};
  item.Cache.Cache = nullptr;
  item.Cache.Index = -1;
  item.ValueData = nullptr;
  item.ValueKind = kxValueNone;
  item.CellStyleIndex = -1;
  item.UnionColSpan = 1;
  item.UnionRowSpan = 1;
  return item;
}

}  // namespace kxcc

TkxCustomHtmlXmlTXTExportProvider::TkxCustomHtmlXmlTXTExportProvider(const AnsiString& FileName)
    : TkxCustomExportProvider(FileName), defaultStyle_(kxDefaultCellStyle()) {}

// --- checks ----------------------------------------------------------------------------

void TkxCustomHtmlXmlTXTExportProvider::CheckCol(int ACol) const {
  if (ACol < 0 || ACol >= colCount_) kxcc::RaiseIndex(SkxInvalidColumnIndex, ACol);
}

void TkxCustomHtmlXmlTXTExportProvider::CheckRow(int ARow) const {
  if (ARow < 0 || ARow >= rowCount_) kxcc::RaiseIndex(SkxInvalidRowIndex, ARow);
}

void TkxCustomHtmlXmlTXTExportProvider::CheckStyleIndex(int AStyleIndex) const {
  // Negative indexes stand for the default style.
  if (AStyleIndex >= StyleManager()->Count()) kxcc::RaiseIndex(SkxInvalidStyleIndex, AStyleIndex);
}

void TkxCustomHtmlXmlTXTExportProvider::CheckUnion(int ACol, int ARow, int H, int W) const {
  CheckCell(ACol, ARow);
  // Comparing with the space left avoids adding ACol and W, which could overflow. With 5 columns
  // and ACol 3, a W of 2 passes and a W of 3 raises.
  if (W < 1 || H < 1 || W > colCount_ - ACol || H > rowCount_ - ARow)
    kxcc::RaiseMessage(SkxIncorrectUnion);
}

// --- the table ------------------------------------------------------------------------------

void TkxCustomHtmlXmlTXTExportProvider::SetRange(int AColCount, int ARowCount, bool IsVisible) {
  // Checked before anything is freed, so a bad count leaves the existing table untouched.
  if (AColCount < 1 || ARowCount < 1) kxcc::RaiseMessage(SkxInvalidColumnRowCount);
  // Has to come before the assign below, which would overwrite the raw buffer pointers without
  // freeing them, and before the counts are set, because it zeroes them.
  FreeCells();
  colCount_ = AColCount;
  rowCount_ = ARowCount;
  cells_.assign(static_cast<size_t>(AColCount) * static_cast<size_t>(ARowCount),
                kxcc::EmptyCacheItem());
  columnWidths_.assign(static_cast<size_t>(AColCount), 0);
  rowHeights_.assign(static_cast<size_t>(ARowCount), 0);
  // Overwrites the border widths of whatever default style is in force, so a style given to
  // SetDefaultStyle keeps its own widths only if it is set after this call.
  for (TkxExportCellBorder& border : defaultStyle_.Borders) border.Width = IsVisible ? 1 : 0;
}

void TkxCustomHtmlXmlTXTExportProvider::SetColumnWidth(int ACol, int AWidth) {
  CheckCol(ACol);
  // Zero is accepted, and is also the width each column starts with after SetRange.
  if (AWidth < 0) kxcc::RaiseMessage(SkxIllegalWidth);
  columnWidths_[ACol] = AWidth;
}

void TkxCustomHtmlXmlTXTExportProvider::SetRowHeight(int ARow, int AHeight) {
  CheckRow(ARow);
  if (AHeight < 0) kxcc::RaiseMessage(SkxIllegalHeight);
  rowHeights_[ARow] = AHeight;
}

void TkxCustomHtmlXmlTXTExportProvider::SetDefaultStyle(const TkxExportCellStyle& AStyle) {
  defaultStyle_ = AStyle;
}

int TkxCustomHtmlXmlTXTExportProvider::RegisterStyle(const TkxExportCellStyle& AStyle) {
  return StyleManager()->RegisterStyle(AStyle);
}

PkxExportCellStyle TkxCustomHtmlXmlTXTExportProvider::GetStyle(int AStyleIndex) {
  CheckStyleIndex(AStyleIndex);
  // This points at the provider's own record, so a change made through it shows in every cell
  // whose style index is negative.
  if (AStyleIndex < 0) return &defaultStyle_;
  return StyleManager()->GetStyle(AStyleIndex);
}

PkxExportCellStyle TkxCustomHtmlXmlTXTExportProvider::GetCellStyle(int ACol, int ARow) {
  CheckCell(ACol, ARow);
  return GetStyle(At(ACol, ARow).CellStyleIndex);
}

void TkxCustomHtmlXmlTXTExportProvider::SetCellStyle(int ACol, int ARow, int AStyleIndex) {
  CheckCell(ACol, ARow);
  CheckStyleIndex(AStyleIndex);
  At(ACol, ARow).CellStyleIndex = AStyleIndex;
}

void TkxCustomHtmlXmlTXTExportProvider::SetCellStyleFromCell(int ACol, int ARow, int AExampleCol,
                                                             int AExampleRow) {
  CheckCell(ACol, ARow);
  CheckCell(AExampleCol, AExampleRow);
  // Copies the index and not the record, so both cells then share one registered style, or both
  // use the default if the example's index is negative.
  At(ACol, ARow).CellStyleIndex = At(AExampleCol, AExampleRow).CellStyleIndex;
}

void TkxCustomHtmlXmlTXTExportProvider::SetCellStyleRecord(int ACol, int ARow,
                                                           const TkxExportCellStyle& AStyle) {
  // Comes first so that a bad position raises before the style is registered.
  CheckCell(ACol, ARow);
  At(ACol, ARow).CellStyleIndex = RegisterStyle(AStyle);
}

// H comes before W here, although the column comes before the row. At column 1, row 2 with H 2 and
// W 3, the block is columns 1 to 3 of rows 2 and 3: six cells, of which five stay marked as
// covered.
void TkxCustomHtmlXmlTXTExportProvider::SetCellUnion(int ACol, int ARow, int H, int W) {
  CheckUnion(ACol, ARow, H, W);
  for (int c = ACol; c < ACol + W; ++c)
    for (int r = ARow; r < ARow + H; ++r) At(c, r).CoveredByUnion = true;
  TkxCacheItem& start = At(ACol, ARow);
  // The loop marked the top left cell too; it carries the block's spans, so its mark is taken
  // back.
  start.CoveredByUnion = false;
  start.UnionStart = true;
  start.UnionColSpan = W;
  start.UnionRowSpan = H;
}

void TkxCustomHtmlXmlTXTExportProvider::SetCellUnionAndStyle(int ACol, int ARow, int H, int W,
                                                             int AStyleIndex) {
  // Both checked first, so that a bad block leaves the cell's style as it was.
  CheckStyleIndex(AStyleIndex);
  CheckUnion(ACol, ARow, H, W);
  SetCellStyle(ACol, ARow, AStyleIndex);
  SetCellUnion(ACol, ARow, H, W);
}

// --- values ---------------------------------------------------------------------------------

void TkxCustomHtmlXmlTXTExportProvider::SetValue(int ACol, int ARow, int32_t AKind,
                                                 const void* AData, size_t ASize) {
  CheckCell(ACol, ARow);
  // The new copy is made before the old buffer is deleted, so AData may point into this cell's
  // present value, and a failed allocation leaves that value in place. Empty data is stored as a
  // null pointer with size 0.
  uint8_t* copy = nullptr;
  if (ASize > 0) {
    copy = new uint8_t[ASize];
    std::memcpy(copy, AData, ASize);
  }
  TkxCacheItem& item = At(ACol, ARow);
  delete[] item.ValueData;
  item.ValueData = copy;
  item.ValueSize = static_cast<int32_t>(ASize);
  item.ValueKind = AKind;
}

void TkxCustomHtmlXmlTXTExportProvider::SetCellDataString(int ACol, int ARow,
                                                          const AnsiString& AText) {
  SetValue(ACol, ARow, kxValueAnsi, AText.data(), AText.size());
}

void TkxCustomHtmlXmlTXTExportProvider::SetCellDataWideString(int ACol, int ARow,
                                                              const WideString& AText) {
  SetValue(ACol, ARow, kxValueWide, AText.data(), AText.size() * sizeof(wchar_t));
}

void TkxCustomHtmlXmlTXTExportProvider::SetCellDataDouble(int ACol, int ARow,
                                                          const double& AValue) {
  SetValue(ACol, ARow, kxValueDouble, &AValue, sizeof(AValue));
}

void TkxCustomHtmlXmlTXTExportProvider::SetCellDataInteger(int ACol, int ARow, const int& AValue) {
  const int32_t value = AValue;
  SetValue(ACol, ARow, kxValueInteger, &value, sizeof(value));
}

void TkxCustomHtmlXmlTXTExportProvider::SetCellValue(int ACol, int ARow, const Variant& AValue) {
  CheckCell(ACol, ARow);
  // Variants are stored as text whatever they hold, so a number set this way has the kind
  // kxValueAnsi.
  SetCellDataString(ACol, ARow, VarToStr(AValue));
}

AnsiString TkxCustomHtmlXmlTXTExportProvider::ValueText(const TkxCacheItem& AItem) const {
  const uint8_t* data = AItem.ValueData;
  switch (AItem.ValueKind) {
    case kxValueAnsi:
      return data ? AnsiString(reinterpret_cast<const char*>(data), AItem.ValueSize) : AnsiString();
    case kxValueWide:
      if (!data) return AnsiString();
      // ValueSize counts bytes, hence the division: with a two-byte wchar_t, 6 bytes give 3
      // characters.
      return WideStringToString(
          WideString(reinterpret_cast<const wchar_t*>(data), AItem.ValueSize / sizeof(wchar_t)));
    case kxValueDouble: {
      double value = 0;
      if (data) std::memcpy(&value, data, sizeof(value));
      return FloatToStr(value);
    }
    case kxValueInteger: {
      int32_t value = 0;
      if (data) std::memcpy(&value, data, sizeof(value));
      return IntToStr(value);
    }
    default:
      return AnsiString();
  }
}

int TkxCustomHtmlXmlTXTExportProvider::CellWidth(int ACol, int ARow) const {
  const TkxCacheItem& item = Cell(ACol, ARow);
  // Only the start of a union sums its columns. With widths 10, 20 and 30, a union starting at
  // column 1 and spanning 2 gives 50, while a covered cell reports just its own column.
  if (!item.UnionStart) return columnWidths_[ACol];
  int width = 0;
  for (int c = ACol; c < ACol + item.UnionColSpan && c < colCount_; ++c) width += columnWidths_[c];
  return width;
}

// --- embedded caches ------------------------------------------------------------------------

void TkxCustomHtmlXmlTXTExportProvider::PutCacheIntoCell(int ACol, int ARow,
                                                         IkxCellInternalCache* ACache) {
  CheckCell(ACol, ARow);
  // Held while the cell lets go of what it had: that may be the same cache.
  IntfPtr<IkxCellInternalCache> keep(ACache);
  RemoveCacheFromCell(ACol, ARow);
  // A null cache therefore simply empties the cell.
  if (!ACache) return;
  caches_.emplace_back(ACache);
  TkxCacheItem& item = At(ACol, ARow);
  item.Cache.Cache = ACache;
  item.Cache.Index = static_cast<int32_t>(caches_.size()) - 1;
}

void TkxCustomHtmlXmlTXTExportProvider::RemoveCacheFromCell(int ACol, int ARow) {
  CheckCell(ACol, ARow);
  TkxCacheItem& item = At(ACol, ARow);
  if (item.Cache.Index < 0) return;
  const int32_t removed = item.Cache.Index;
  item.Cache.Cache = nullptr;
  item.Cache.Index = -1;
  // Erasing an entry moves the later ones down, so their cells must follow: when entry 1 of 0, 1
  // and 2 goes, the cell holding 2 now holds 1 and the cell holding 0 is unchanged.
  for (TkxCacheItem& other : cells_)
    if (other.Cache.Index > removed) --other.Cache.Index;
  // Last: releasing may free the embedded provider.
  IntfPtr<IkxCellInternalCache> released = std::move(caches_[removed]);
  caches_.erase(caches_.begin() + removed);
}

// --- lifetime -------------------------------------------------------------------------------

void TkxCustomHtmlXmlTXTExportProvider::FreeCells() {
  for (TkxCacheItem& item : cells_) {
    delete[] item.ValueData;
    item.ValueData = nullptr;
    item.Cache = {nullptr, -1};
  }
  // Moved to a local so that the references are released on return, when the table is already
  // empty and consistent. Column widths and row heights are left for SetRange or Clear to replace.
  std::vector<IntfPtr<IkxCellInternalCache>> caches = std::move(caches_);
  caches_.clear();
  cells_.clear();
  colCount_ = 0;
  rowCount_ = 0;
}

void TkxCustomHtmlXmlTXTExportProvider::Clear() {
  FreeCells();
  columnWidths_.clear();
  rowHeights_.clear();
}

KL_CLASS_IMPL(TkxCustomHtmlXmlTXTExportProvider)
KL_CLASS_IMPL(TkxCustomExportProviderSupportedCellInternalChache)
KL_CLASS_IMPL(TkxHTMLExportProvider)
KL_CLASS_IMPL(TkxXMLExportProvider)
KL_CLASS_IMPL(TkxTXTExportProvider)
