/*
 * Collects cell values, styles, sizes and merged blocks in memory and turns them into a one-sheet
 * BIFF8 workbook inside a container file. The setters fill the cell table and the record lists,
 * while fonts, colours and cell formats are pooled and referred to by index. SetRange has to come
 * first, because the cell setters check their position against its counts. Commit then gives the
 * cells their XF indexes, computes the stream size, writes the global part and the sheet into one
 * buffer, and only then touches the disk. Text conversion and the screen factor are shared by all
 * providers through one static state, which the initialize function at the end sets up.
 */
#include "kxXLSExport.h"

#include <oleauto.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <unordered_map>

#include "DateUtils.h"
#include "FileUtils.h"
#include "FloatFormat.h"
#include "FormatSettings.h"
#include "kxExportStrs.h"

namespace {

// State shared by the whole process and not locked. The starts field counts initialize calls that
// have not yet been matched by a finalize call.
struct XLSUnitState {
  int starts = 0;
  bool textConversion = false;
  double screenFactor = 1.0;
};

// A function-local static is constructed on first use, so code that runs during static
// initialization can already call this.
XLSUnitState& XLSState() {
  static XLSUnitState state;
  return state;
}

// Short texts are written as LABEL records, so the shared string table keeps
// every long text as an entry of its own.
constexpr bool kxXLSShortTextAsLabel = true;

// The standard palette of colour indexes 8 to 63, as 0xRRGGBB.
constexpr uint32_t kxXLSDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// WriteGlobals and WriteSheet both append this record; WriteSheet then overwrites the byte at
// offset 6, so a change of length or layout here has to be matched there.
constexpr uint8_t kxXLSBOF[20] = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00, 0xBB, 0x0D,
                                  0xCC, 0x07, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
constexpr uint8_t kxXLSTabId[6] = {0x3D, 0x01, 0x02, 0x00, 0x00, 0x00};
constexpr uint8_t kxXLSWindow1[22] = {0x3D, 0x00, 0x12, 0x00, 0xE0, 0x01, 0x69, 0x00,
                                      0xCC, 0x42, 0x7F, 0x26, 0x38, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x01, 0x00, 0x58, 0x02};
constexpr uint8_t kxXLSDefaultFont[20] = {0x31, 0x00, 0x1A, 0x00, 0xC8, 0x00, 0x00,
                                          0x00, 0xFF, 0x7F, 0x90, 0x01, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x05, 0x01};
constexpr uint8_t kxXLSStyles[6][8] = {{0x93, 0x02, 0x04, 0x00, 0x10, 0x80, 0x03, 0xFF},
                                       {0x93, 0x02, 0x04, 0x00, 0x11, 0x80, 0x06, 0xFF},
                                       {0x93, 0x02, 0x04, 0x00, 0x12, 0x80, 0x04, 0xFF},
                                       {0x93, 0x02, 0x04, 0x00, 0x13, 0x80, 0x07, 0xFF},
                                       {0x93, 0x02, 0x04, 0x00, 0x00, 0x80, 0x00, 0xFF},
                                       {0x93, 0x02, 0x04, 0x00, 0x14, 0x80, 0x05, 0xFF}};
constexpr uint8_t kxXLSSupBook[8] = {0xAE, 0x01, 0x04, 0x00, 0x01, 0x00, 0x01, 0x04};
constexpr uint8_t kxXLSExternSheet[12] = {0x17, 0x00, 0x08, 0x00, 0x01, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kxXLSEOF[4] = {0x0A, 0x00, 0x00, 0x00};

// The records above, the BOUNDSHEET without its name, and the sheet's BOF,
// DIMENSIONS, WINDOW2 and EOF.
constexpr int64_t kxXLSFixedSize = 984;

// The data of XF 15, the cell format every built XF starts from: no borders,
// no pattern, the automatic pattern colours 64 and 65.
std::vector<uint8_t> XlsXFData(uint16_t AFont, uint16_t AFormat, uint16_t AType, uint8_t AUsed) {
  // The fields add up to exactly 20 bytes, the length WriteGlobals declares in each fixed XF's
  // header. BuildXF later patches them by offset: font at 0, format at 2, alignment at 6, border
  // lines at 10, border colours at 12 and 14, pattern at 16 and 18.
  std::vector<uint8_t> d;
  kxXLSPut16(d, AFont);
  kxXLSPut16(d, AFormat);
  kxXLSPut16(d, AType);
  kxXLSPut8(d, 0x20);  // alignment: bottom
  kxXLSPut8(d, 0);     // rotation
  kxXLSPut8(d, 0);     // indent, shrink, merge
  kxXLSPut8(d, AUsed);
  for (int i = 0; i < 8; ++i) kxXLSPut8(d, 0);
  // Two colour indexes of seven bits each: 64 | (65 << 7) = 0x20C0.
  kxXLSPut16(d, 0x20C0);
  return d;
}

void XlsPutBytes(std::vector<uint8_t>& Out, const uint8_t* Bytes, size_t Count) {
  Out.insert(Out.end(), Bytes, Bytes + Count);
}

// The length field has 16 bits and a larger value would be cut silently, so callers must keep each
// record's data small enough themselves.
void XlsPutRecordHeader(std::vector<uint8_t>& Out, uint16_t AType, size_t ALength) {
  kxXLSPut16(Out, AType);
  kxXLSPut16(Out, static_cast<uint16_t>(ALength));
}

// Overwrites two existing bytes, low byte first. The vector must already hold AAt + 2 bytes;
// nothing is appended.
void XlsSet16(std::vector<uint8_t>& AData, size_t AAt, uint16_t AValue) {
  AData[AAt] = static_cast<uint8_t>(AValue);
  AData[AAt + 1] = static_cast<uint8_t>(AValue >> 8);
}

uint8_t XlsBorderLineStyle(const TkxExportCellBorder& ABorder) {
  if (ABorder.IsDefault != 0 || ABorder.Width <= 0) return 0;
  if (ABorder.Width == 1) return 1;  // thin
  if (ABorder.Width == 2) return 2;  // medium
  return 5;                          // thick
}

// Switches text conversion for a scope and restores it after.
class XlsTextConversionScope {
 public:
  explicit XlsTextConversionScope(bool AOn) : saved_(XLSState().textConversion) {
    XLSState().textConversion = AOn;
  }
  ~XlsTextConversionScope() { XLSState().textConversion = saved_; }
  XlsTextConversionScope(const XlsTextConversionScope&) = delete;
  XlsTextConversionScope& operator=(const XlsTextConversionScope&) = delete;

 private:
  // The value from before the scope rather than a fixed false, so nested scopes unwind to what
  // their caller had set.
  bool saved_;
};

AnsiString XlsWideToAnsi(const WideString& AText) {
  if (AText.empty()) return AnsiString();
  const int size = static_cast<int>(AText.size());
  // The first call only asks for the length and the second fills the buffer. As the size is passed
  // explicitly, no terminating zero is counted or written.
  const int length =
      WideCharToMultiByte(CP_ACP, 0, AText.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return AnsiString();
  AnsiString result(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, AText.data(), size, result.data(), length, nullptr, nullptr);
  return result;
}

// The workbook's serials start at 1 January 1900 (date number 2); a time of
// 30 December 1899 (between -1 and 1) is a serial below 1 too.
bool XlsDateHasSerial(double ADate) { return Trunc(ADate) == 0 || ADate >= 2; }

// A cell's line break is LF alone: CR LF becomes LF, and so does a CR on its
// own, which is a line break too and must not join its lines.
template <class Text>
Text XlsLineBreaks(const Text& AText) {
  // In CR LF the CR is dropped here and the LF is copied by the next round, so "a\r\nb" and "a\rb"
  // both become "a\nb".
  Text result;
  result.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\r') {
      result.push_back(AText[i]);
    } else if (i + 1 >= AText.size() || AText[i + 1] != '\n') {
      result.push_back('\n');
    }
  }
  return result;
}

}  // namespace

AnsiString TkxXLSExportProviderMeta::ExportName() const {
  return kxExportResString(&SkxXlsExportName);
}

WideString kxXLSSheetName(const AnsiString& FileName) {
  WideString name = AnsiToWideByCharset(ChangeFileExt(ExtractFileName(FileName), ""), 0);
  // Excel allows at most 31 characters in a sheet name and none of the characters replaced below.
  if (name.size() > 31) name.resize(31);
  // wcschr also finds the terminating zero of its search string, so the extra test keeps a zero
  // character from counting as a forbidden one.
  for (wchar_t& ch : name)
    if (std::wcschr(L"[]:*?/\\", ch) && ch != 0) ch = L'_';
  return name;
}

// --- the provider -----------------------------------------------------------------------

TkxXLSExportProvider::TkxXLSExportProvider(const AnsiString& FileName)
    : TkxCustomExportProvider(FileName),
      sheetName_(kxXLSSheetName(FileName)),
      cells_(MakeOwned<TkxXLSCellsData>()),
      fonts_(MakeOwned<TkxXLSRecordsList>(kxXLS_FONT)),
      xfs_(MakeOwned<TkxXLSRecordsList>(kxXLS_XF)),
      colInfos_(MakeOwned<TkxXLSRecordsList>(kxXLS_COLINFO)),
      rows_(MakeOwned<TkxXLSRecordsList>(kxXLS_ROW)),
      sst_(MakeOwned<TkxXLSSharedStringTable>(!kxXLSShortTextAsLabel)),
      writer_(MakeOwned<TkxXLSWorkBookWriter>()) {
  // Swaps red and blue to get the COLORREF order 0x00BBGGRR, for example 0xFF9900 to 0x0099FF.
  // AllocateColor can then compare palette entries directly with style colours, and WriteGlobals
  // gets the bytes R, G, B by writing the low byte first.
  for (int i = 0; i < 56; ++i) {
    const uint32_t rgb = kxXLSDefaultPalette[i];
    palette_[i] = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }
}

TkxXLSExportProvider::~TkxXLSExportProvider() = default;

void TkxXLSExportProvider::Clear() {
  cells_->SetSize(0, 0);
  merged_.clear();
}

// A negative count means there is no range yet and raises an exception. A position outside an
// existing range only returns false, and the callers then ignore the request without an error.
bool TkxXLSExportProvider::CheckCell(int ACol, int ARow) const {
  if (colCount_ < 0 || rowCount_ < 0)
    throw EkxExportData(kxExportResString(&SkxInvalidCellDimension));
  return ACol >= 0 && ACol < colCount_ && ARow >= 0 && ARow < rowCount_;
}

void TkxXLSExportProvider::SetRange(int AColCount, int ARowCount, bool IsVisible) {
  // 256 columns and 65536 rows are the limits of a BIFF8 sheet. Cells beyond them fail CheckCell
  // later and are left out.
  colCount_ = std::clamp(AColCount, 0, 256);
  rowCount_ = std::clamp(ARowCount, 0, 65536);
  colInfos_->Reserve(colCount_);
  rows_->Reserve(rowCount_);
  gridLines_ = IsVisible;
  cells_->SetSize(colCount_, rowCount_);
}

void TkxXLSExportProvider::SetColumnWidth(int ACol, int AWidth) {
  if (ACol < 0 || ACol > 255) return;
  // Column widths are in 1/256 of a character. At a screen factor of 1.0, 64 pixels give 64 * 36.6
  // = 2342.4, stored as 2342, or about 9.1 characters; at 1.5 the same 64 pixels give 1562.
  const int64_t width = Round(AWidth * 36.6 / kxXLSScreenFactor());
  std::vector<uint8_t> d;
  kxXLSPut16(d, static_cast<uint16_t>(ACol));
  // First and last column of the record are the same, so each call describes a single column.
  kxXLSPut16(d, static_cast<uint16_t>(ACol));
  kxXLSPut16(d, static_cast<uint16_t>(std::clamp<int64_t>(width, 0, 0xFFFF)));
  // XF 15 is the default cell format that WriteGlobals writes at that position.
  kxXLSPut16(d, 15);
  kxXLSPut16(d, 0);
  kxXLSPut8(d, 0);
  colInfos_->Add(std::move(d));
}

void TkxXLSExportProvider::SetRowHeight(int ARow, int AHeight) {
  if (ARow < 0 || ARow >= 65535) return;
  // Row heights are in twips, 1/20 of a point. At a screen factor of 1.0, 20 pixels give 400 /
  // 1.325 = 301.9, stored as 302, which is 15.1 points.
  const int64_t height = Round(20.0 * AHeight / (1.325 * kxXLSScreenFactor()));
  std::vector<uint8_t> d;
  kxXLSPut16(d, static_cast<uint16_t>(ARow));
  kxXLSPut16(d, 0);
  // The end column is one past the last, so 0 and 256 span the full width of the sheet.
  kxXLSPut16(d, 256);
  // The height occupies the low 15 bits of this field, hence the limit 0x7FFF instead of 0xFFFF.
  kxXLSPut16(d, static_cast<uint16_t>(std::clamp<int64_t>(height, 0, 0x7FFF)));
  kxXLSPut16(d, 0);
  kxXLSPut16(d, 0);
  kxXLSPut16(d, 0x01C0);  // custom height, formatted, and the bit always set
  kxXLSPut16(d, 15);
  rows_->Add(std::move(d));
}

// --- styles ----------------------------------------------------------------------------

void TkxXLSExportProvider::SetDefaultStyle(const TkxExportCellStyle& AStyle) {
  StyleManager()->RegisterStyle(AStyle);
}

int TkxXLSExportProvider::RegisterStyle(const TkxExportCellStyle& AStyle) {
  return StyleManager()->RegisterStyle(AStyle);
}

PkxExportCellStyle TkxXLSExportProvider::GetStyle(int AStyleIndex) {
  // Every cell starts with style 0; a client that registered no style gets
  // the library's default for it.
  if (StyleManager()->Count() == 0) StyleManager()->RegisterStyle(kxDefaultCellStyle());
  return StyleManager()->GetStyle(AStyleIndex);
}

// Returns null for a position outside the range; SetCellStyleFromCell relies on that to skip a
// missing example cell.
PkxExportCellStyle TkxXLSExportProvider::GetCellStyle(int ACol, int ARow) {
  if (!CheckCell(ACol, ARow)) return nullptr;
  return GetStyle(cells_->Cell(ACol, ARow).Style);
}

void TkxXLSExportProvider::SetCellStyle(int ACol, int ARow, int AStyleIndex) {
  if (!CheckCell(ACol, ARow)) return;
  TkxXLSCell& cell = cells_->Cell(ACol, ARow);
  cell.Style = AStyleIndex;
  // Zero works as the mark for "not built" because BuildXF counts its results from 17 upwards.
  cell.XF = 0;  // built again at Commit, merged or not
}

void TkxXLSExportProvider::SetCellStyleRecord(int ACol, int ARow,
                                              const TkxExportCellStyle& AStyle) {
  SetCellStyle(ACol, ARow, RegisterStyle(AStyle));
}

void TkxXLSExportProvider::SetCellStyleFromCell(int ACol, int ARow, int AExampleCol,
                                                int AExampleRow) {
  if (PkxExportCellStyle example = GetCellStyle(AExampleCol, AExampleRow))
    SetCellStyleRecord(ACol, ARow, *example);
}

// The height comes before the width in the parameters, although the column comes before the row.
// This records only the range; the cells' merge marks are set by SetCellUnionAndStyle.
void TkxXLSExportProvider::SetCellUnion(int ACol, int ARow, int H, int W) {
  if (!CheckCell(ACol, ARow) || H < 1 || W < 1) return;
  // A block reaching beyond the sheet is cut at its edge.
  const int lastRow = std::min(ARow + H - 1, rowCount_ - 1);
  // Both ends are inclusive: with 10 columns, a block of width 5 starting at column 8 ends at
  // min(12, 9) = 9.
  const int lastCol = std::min(ACol + W - 1, colCount_ - 1);
  merged_.push_back({static_cast<uint16_t>(ARow), static_cast<uint16_t>(lastRow),
                     static_cast<uint16_t>(ACol), static_cast<uint16_t>(lastCol)});
}

void TkxXLSExportProvider::SetCellUnionAndStyle(int ACol, int ARow, int H, int W, int AStyleIndex) {
  if (!CheckCell(ACol, ARow)) return;
  if (H == 1 && W == 1) return SetCellStyle(ACol, ARow, AStyleIndex);
  if (H < 1 || W < 1) return;
  SetCellUnion(ACol, ARow, H, W);
  // The tests above are at least as strict as those in SetCellUnion, so a range has certainly been
  // added and the last entry is this block.
  const MergedRange& range = merged_.back();
  const TkxExportCellStyle style = *GetStyle(AStyleIndex);
  // One XF serves the whole block, with the number format taken from its top left cell. Another
  // cell that still holds a date, time or currency type gets its own XF in Commit.
  const auto xf = static_cast<uint16_t>(BuildXF(style, cells_->Cell(ACol, ARow), true));
  for (int col = range.firstCol; col <= range.lastCol; ++col) {
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
      TkxXLSCell& cell = cells_->Cell(col, row);
      cell.Type |= kxXLS_MergedMark;
      cell.XF = xf;
      cell.Style = AStyleIndex;
    }
  }
}

int TkxXLSExportProvider::AllocateColor(int32_t AColor, TkxXLSColorUse AUse) {
  // Fonts have their own value for the automatic colour. The other uses get 64, which still fits
  // the seven bits BuildXF has for a colour.
  const int automatic = AUse == TkxXLSColorUse::Font ? 0x7FFF : 64;
  if (AUse == TkxXLSColorUse::Font && AColor == 0) return automatic;
  if (AUse == TkxXLSColorUse::Fill && AColor == kxExportWindowColor()) return automatic;
  if (AUse == TkxXLSColorUse::Border && AColor == 0) return automatic;
  const auto color = static_cast<uint32_t>(AColor);
  // Entries above nextColor_ are in use and those up to it are free. Searching downwards finds a
  // used entry before a free duplicate of the same colour, which the standard palette does
  // contain.
  for (int i = 55; i >= 0; --i) {
    if (palette_[i] != color) continue;
    if (i > nextColor_) return i + 8;
    // Used colours gather at the top, each at one index.
    std::swap(palette_[i], palette_[nextColor_]);
    return 8 + nextColor_--;
  }
  // All 56 entries are taken, so a further new colour falls back to automatic instead of replacing
  // one that existing formats refer to.
  if (nextColor_ < 0) return automatic;
  palette_[nextColor_] = color;
  return 8 + nextColor_--;
}

int TkxXLSExportProvider::BuildFont(const TkxExportCellStyle& AStyle) {
  // One byte longer than the style's field and filled with zeros, so the name ends in a zero even
  // when it fills the whole field.
  char nameBytes[sizeof AStyle.FontName + 1] = {};
  std::memcpy(nameBytes, AStyle.FontName, sizeof AStyle.FontName);
  WideString name = AnsiToWideByCharset(nameBytes, 0);
  // The record stores the name's length in a single byte.
  if (name.size() > 255) name.resize(255);
  std::vector<uint8_t> d;
  // Font heights are in twips, so 10 points become 200.
  kxXLSPut16(d, static_cast<uint16_t>(AStyle.FontSize * 20));
  kxXLSPut16(d, static_cast<uint16_t>(((AStyle.FontStyle & 2) ? 0x0002 : 0) |
                                      ((AStyle.FontStyle & 8) ? 0x0008 : 0)));
  kxXLSPut16(d, static_cast<uint16_t>(AllocateColor(AStyle.FontColor, TkxXLSColorUse::Font)));
  kxXLSPut16(d, (AStyle.FontStyle & 1) ? 700 : 400);
  kxXLSPut16(d, 0);                              // escapement
  kxXLSPut8(d, (AStyle.FontStyle & 4) ? 1 : 0);  // underline
  kxXLSPut8(d, 0);                               // family
  kxXLSPut8(d, static_cast<uint8_t>(AStyle.FontCharset));
  kxXLSPut8(d, 0);
  kxXLSPut8(d, static_cast<uint8_t>(name.size()));
  kxXLSPut8(d, 1);  // UTF-16 characters
  for (wchar_t ch : name) kxXLSPut16(d, static_cast<uint16_t>(ch));
  // Font 4 does not exist; the five fixed fonts take 0 to 5.
  return fonts_->AddUnique(std::move(d)) + 6;
}

// Returns the XF's index in the workbook and has a side effect on ACell: a date, time or currency
// type becomes a plain number once its format is chosen. Fonts and colours are allocated along the
// way, so this has to run before the font list and the palette are written.
int TkxXLSExportProvider::BuildXF(const TkxExportCellStyle& AStyle, TkxXLSCell& ACell,
                                  bool AMerged) {
  std::vector<uint8_t> d = XlsXFData(0, 0, 0x0001, 0x00);
  XlsSet16(d, 0, static_cast<uint16_t>(BuildFont(AStyle)));
  // These are built-in number formats, which a workbook can use by index without a FORMAT record
  // of its own. Format 0 is General.
  uint16_t format = 0;
  switch (ACell.RecordType()) {
    case kxXLS_DateTime:
      format = 22;
      break;
    case kxXLS_Date:
      format = 14;
      break;
    case kxXLS_Time:
      format = 21;
      break;
    case kxXLS_Currency:
      format = 5;
      break;
  }
  if (ACell.Provisional())
    ACell.Type = static_cast<uint16_t>(kxXLS_NUMBER | (ACell.Type & kxXLS_MergedMark));
  XlsSet16(d, 2, format);
  // The low three bits are the horizontal alignment, where 1 is left, 2 centre and 3 right. An
  // AlignText of 1 gives 2 | 8 = 0x0A, centred with wrapping; the vertical bits stay 0, which is
  // top.
  d[6] = static_cast<uint8_t>(((AStyle.AlignText + 1) & 0x07) | 0x08);  // wrapped, top
  d[7] = 0;
  if (AMerged) d[8] |= 0x20;
  d[9] = 0xFC;

  // The XF's sides left, right, top, bottom are the style's entries 0, 2, 1, 3.
  const TkxExportCellBorder* sides[4] = {&AStyle.Borders[0], &AStyle.Borders[2], &AStyle.Borders[1],
                                         &AStyle.Borders[3]};
  uint16_t lines = 0;
  int colors[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const uint8_t line = XlsBorderLineStyle(*sides[i]);
    // A side without a line keeps colour 0, so it uses up no palette entry, and styles that differ
    // only in the colour of an undrawn border share one XF.
    if (line == 0) continue;
    // Four bits per side: a thin left line and a medium bottom line give 1 | (2 << 12) = 0x2001.
    lines |= static_cast<uint16_t>(line << (4 * i));
    colors[i] = AllocateColor(sides[i]->Color, TkxXLSColorUse::Border) & 0x7F;
  }
  XlsSet16(d, 10, lines);
  XlsSet16(d, 12, static_cast<uint16_t>(colors[0] | (colors[1] << 7)));
  XlsSet16(d, 14, static_cast<uint16_t>(colors[2] | (colors[3] << 7)));

  if (AStyle.BrushStyle != 0) {
    const int color = AllocateColor(AStyle.BrushBkColor, TkxXLSColorUse::Fill) & 0x7F;
    // Index 64 means the window colour, or a palette with no entry left. In both cases the pattern
    // is 0 and the cell stays unfilled.
    const int pattern = color == 64 ? 0 : (AStyle.BrushStyle & 0x3F);
    XlsSet16(d, 16, static_cast<uint16_t>(pattern << 10));
    XlsSet16(d, 18, static_cast<uint16_t>(color | (65 << 7)));
  }
  // WriteGlobals puts 17 fixed XFs, 0 to 16, in front of this list. Identical data is stored once
  // and yields the same index.
  return xfs_->AddUnique(std::move(d)) + 17;
}

// --- values ------------------------------------------------------------------------------

void TkxXLSExportProvider::SetCellDataBoolean(int ACol, int ARow, bool AValue) {
  if (CheckCell(ACol, ARow)) cells_->SetBoolean(ACol, ARow, AValue);
}

void TkxXLSExportProvider::SetCellDataDouble(int ACol, int ARow, const double& AValue) {
  if (CheckCell(ACol, ARow)) cells_->SetNumber(ACol, ARow, kxXLS_NUMBER, AValue);
}

void TkxXLSExportProvider::SetCellDataInteger(int ACol, int ARow, const int& AValue) {
  if (CheckCell(ACol, ARow)) cells_->SetNumber(ACol, ARow, kxXLS_NUMBER, AValue);
}

// Currency is a 64-bit integer in ten-thousandths, so a raw value of 125000 is stored as 12.5.
void TkxXLSExportProvider::SetCellDataCurrency(int ACol, int ARow, Currency AValue) {
  if (CheckCell(ACol, ARow))
    cells_->SetNumber(ACol, ARow, kxXLS_Currency, static_cast<double>(AValue.Raw()) / 10000.0);
}

// The date number picks both the stored serial and the provisional type, from which BuildXF later
// takes the format. For example, -0.25 becomes 0.25, a time of 06:00; 28 February 1900 has date
// number 60 and is stored as 59, while 1 March, 61, stays 61.
void TkxXLSExportProvider::SetCellDataDateTime(int ACol, int ARow, double AValue) {
  if (!CheckCell(ACol, ARow)) return;
  // A date number between -1 and 1 is a time of 30 December 1899 (the sign
  // belongs to the day, and there is none).
  double d = Trunc(AValue) == 0 ? std::fabs(AValue) : AValue;
  // An earlier day has no serial and goes out as its text.
  if (!XlsDateHasSerial(d)) {
    // With conversion left on, SetCellDataString could parse this text again and store it as some
    // other value.
    XlsTextConversionScope off(false);
    SetCellDataString(ACol, ARow, DateTimeToStr(AValue));
    return;
  }
  // The workbook counts 29 February 1900, which never was: serials up to 60
  // are one less than the date number.
  if (Trunc(d) != 0 && Trunc(d) <= 60) d -= 1;
  // The shift above turns date numbers from 2 on into serials from 1 on, so a real day cannot drop
  // to 0 and be taken for a time.
  uint16_t type = kxXLS_Date;
  if (Trunc(d) == 0)
    type = kxXLS_Time;
  else if (Frac(d) != 0)
    type = kxXLS_DateTime;
  cells_->SetNumber(ACol, ARow, type, d);
}

void TkxXLSExportProvider::StoreWideText(int ACol, int ARow, const WideString& AText) {
  cells_->SetSST(ACol, ARow, static_cast<uint32_t>(sst_->Add(AText)));
}

void TkxXLSExportProvider::SetCellDataString(int ACol, int ARow, const AnsiString& AText) {
  // An empty text leaves the cell as it was; it does not erase an earlier value.
  if (!CheckCell(ACol, ARow) || AText.empty()) return;
  if (kxXLSTextConversion() && TryTextToTypedValue(ACol, ARow, AText)) return;
  if (!ContainsSpecialChars(AText, false)) {
    if (kxXLSShortTextAsLabel && AText.size() <= 255)
      cells_->SetLabel(ACol, ARow, AText);
    else
      StoreWideText(ACol, ARow, AnsiToWideByCharset(AText, 0));
    return;
  }
  // The charset comes from the style the cell has at this moment, so a text with special
  // characters needs its style set beforehand. The pointer cannot be null here, because CheckCell
  // has already passed.
  const WideString wide = AnsiToWideByCharset(AText, GetCellStyle(ACol, ARow)->FontCharset);
  if (kxXLSShortTextAsLabel && AText.size() <= 127)
    cells_->SetLabel(ACol, ARow, wide);
  else
    StoreWideText(ACol, ARow, wide);
}

void TkxXLSExportProvider::SetCellDataWideString(int ACol, int ARow, const WideString& AText) {
  if (!CheckCell(ACol, ARow) || AText.empty()) return;
  // The ANSI copy serves only the attempt to read a value. If that fails, the original wide text
  // is stored, with nothing lost to the code page.
  if (kxXLSTextConversion() && TryTextToTypedValue(ACol, ARow, XlsWideToAnsi(AText))) return;
  if (kxXLSShortTextAsLabel && AText.size() <= 127)
    cells_->SetLabel(ACol, ARow, AText);
  else
    StoreWideText(ACol, ARow, AText);
}

void TkxXLSExportProvider::SetCellValue(int ACol, int ARow, const Variant& AValue) {
  if (!CheckCell(ACol, ARow)) return;
  const Variant& v = AValue.Deref();
  switch (v.Type()) {
    case varSmallint:
    case varInteger:
    case varByte:
    case varShortInt:
    case varWord:
      SetCellDataInteger(ACol, ARow, v.AsInteger());
      break;
    case varLongWord:
    case varInt64:
      // These types can exceed an int, as 4294967295 does. A double holds integers exactly up to
      // 2^53; larger ones are rounded.
      SetCellDataDouble(ACol, ARow, static_cast<double>(v.AsInt64()));
      break;
    case varSingle:
    case varDouble:
      SetCellDataDouble(ACol, ARow, v.AsDouble());
      break;
    case varCurrency:
      SetCellDataCurrency(ACol, ARow, v.AsCurrency());
      break;
    case varDate:
      SetCellDataDateTime(ACol, ARow, v.AsDateTime());
      break;
    case varBoolean:
      SetCellDataBoolean(ACol, ARow, v.AsBoolean());
      break;
    case varOleStr: {
      // Texts stay texts: a password "0123" is no number.
      XlsTextConversionScope off(false);
      SetCellDataWideString(ACol, ARow, XlsLineBreaks(v.AsWideString()));
      break;
    }
    case varString: {
      XlsTextConversionScope off(false);
      SetCellDataString(ACol, ARow, XlsLineBreaks(v.AsString()));
      break;
    }
    default:  // empty, null and the types without a cell of their own
      break;
  }
}

// Tries number, date, currency and the word for true, in that order, and the first match wins. On
// false nothing has been stored, and the caller writes the text itself.
bool TkxXLSExportProvider::TryTextToTypedValue(int ACol, int ARow, const AnsiString& AText) {
  double number = 0;
  if (TextToFloat(AText, number) && number > 5.0E-324 && number < 1.7E308) {
    SetCellDataDouble(ACol, ARow, number);
    return true;
  }
  const WideString wide = AnsiToWideByCharset(AText, 0);
  DATE date = 0;
  if (!wide.empty() &&
      VarDateFromStr(const_cast<OLECHAR*>(wide.c_str()), LOCALE_USER_DEFAULT, 0, &date) == S_OK &&
      XlsDateHasSerial(date)) {  // a text read as a day before 1900 stays a text
    // The serial check above ensures that this call stores a number and does not turn back to
    // SetCellDataString.
    SetCellDataDateTime(ACol, ARow, date);
    return true;
  }
  Currency amount;
  if (TryTextToCurrency(AText, amount)) {
    SetCellDataCurrency(ACol, ARow, amount);
    return true;
  }
  if (!AText.empty() && SameText(AText, kxExportResString(&SkxTrue))) {
    SetCellDataBoolean(ACol, ARow, true);
    return true;
  }
  return false;
}

// Reads the integer part up to the decimal separator, then the fraction, and accepts only text
// with a thousand separator or the currency symbol. With "$", "," and "." as settings, "$1,234.50"
// gives a raw value of 12345000, while "12.50" is refused. AValue is written only on success.
bool TkxXLSExportProvider::TryTextToCurrency(const AnsiString& AText, Currency& AValue) {
  if (AText.empty()) return false;
  const TFormatSettings& settings = FormatSettings();
  const char decimal = settings.DecimalSeparator;
  const char thousand = settings.ThousandSeparator != 0 ? settings.ThousandSeparator : ',';
  const AnsiString& symbol = settings.CurrencyString;
  const size_t n = AText.size();
  bool hadThousand = false, hadSymbol = false;
  int digitsAfterSeparator = 0;
  double integer = 0, fraction = 0;
  // The symbol is accepted once; a second one makes the text fail.
  auto symbolAt = [&](size_t at) {
    return !hadSymbol && !symbol.empty() && AText.compare(at, symbol.size(), symbol) == 0;
  };
  size_t i = 0;
  bool inFraction = false;
  while (i < n && !inFraction) {
    const char c = AText[i];
    if (c >= '0' && c <= '9') {
      integer = integer * 10 + (c - '0');
      ++digitsAfterSeparator;
      ++i;
    } else if (c == decimal) {
      inFraction = true;
      ++i;
    } else if (c == thousand) {
      // Groups between separators have three digits; the last group is not counted.
      if (hadThousand && digitsAfterSeparator != 3) return false;
      hadThousand = true;
      // The count starts again for each group: in "1,23,456" it is 2 at the second separator, so
      // the text is refused there. The first group may have any length.
      digitsAfterSeparator = 0;
      ++i;
    } else if (c == ' ') {
      ++i;
    } else if (symbolAt(i)) {
      hadSymbol = true;
      i += symbol.size();
    } else {
      return false;
    }
  }
  double scale = 0.1;
  while (i < n) {
    const char c = AText[i];
    if (c >= '0' && c <= '9') {
      fraction += (c - '0') * scale;
      scale /= 10;
      ++i;
    } else if (c == ' ') {
      ++i;
    } else if (symbolAt(i) && i + symbol.size() == n) {
      // After the decimal separator the symbol has to be the very end of the text, whereas in the
      // integer part it may stand anywhere.
      hadSymbol = true;
      i = n;
    } else {
      return false;
    }
  }
  if (!hadThousand && !hadSymbol) return false;
  const double scaled = (integer + fraction) * 10000.0;
  // The limit is 2^63. Anything from there on would not fit the 64-bit raw value, so it is refused
  // before rounding.
  if (scaled >= 9.2233720368547758E18) return false;
  AValue = Currency::FromRaw(Round(scaled));
  return true;
}

// --- writing -------------------------------------------------------------------------------

int64_t TkxXLSExportProvider::GetWorkbookStreamSize() {
  // This sum must match WriteGlobals and WriteSheet byte for byte, or Commit throws. The fixed
  // part is 920 bytes of globals and 64 bytes of sheet records, so adding, removing or resizing a
  // fixed record means changing kxXLSFixedSize too.
  const int64_t ranges = MergedRangeCount();
  // Each record of up to 1024 ranges costs 6 bytes for its header and count, plus 8 per range:
  // 1025 ranges need 2 records, 12 + 8200 = 8212 bytes.
  const int64_t mergedSize = ranges == 0 ? 0 : 6 * ((ranges + 1023) / 1024) + 8 * ranges;
  return kxXLSFixedSize + xfs_->Size() + fonts_->Size() +
         2 * static_cast<int64_t>(sheetName_.size()) + sst_->Size() + colInfos_->Size() +
         rows_->Size() + cells_->Size() + mergedSize;
}

// Out must be empty on entry, because the sheet offset stored below counts from the start of the
// stream. Fonts, XFs and colours are referred to by position, so the order and number of the fixed
// entries must agree with the offsets 6, 17 and 8 used when indexes are handed out.
void TkxXLSExportProvider::WriteGlobals(std::vector<uint8_t>& Out) {
  XlsPutBytes(Out, kxXLSBOF, sizeof kxXLSBOF);
  XlsPutBytes(Out, kxXLSTabId, sizeof kxXLSTabId);
  XlsPutBytes(Out, kxXLSWindow1, sizeof kxXLSWindow1);
  // These five fonts take the indexes 0, 1, 2, 3 and 5, which is why the first font of the list is
  // number 6.
  for (int i = 0; i < 5; ++i) {
    XlsPutBytes(Out, kxXLSDefaultFont, sizeof kxXLSDefaultFont);
    for (char ch : {'A', 'r', 'i', 'a', 'l'}) kxXLSPut16(Out, static_cast<uint16_t>(ch));
  }
  fonts_->Write(Out);
  for (int xf = 0; xf <= 16; ++xf) {
    uint16_t font = 0, format = 0, type = 0xFFF5;
    uint8_t used = 0xF4;
    if (xf == 0) used = 0x00;
    if (xf == 1 || xf == 2) font = 1;
    if (xf == 3 || xf == 4) font = 2;
    if (xf == 15) type = 0x0001, used = 0x00;
    if (xf == 16) font = 1, format = 43, used = 0xF8;
    XlsPutRecordHeader(Out, kxXLS_XF, 20);
    const std::vector<uint8_t> d = XlsXFData(font, format, type, used);
    Out.insert(Out.end(), d.begin(), d.end());
  }
  xfs_->Write(Out);
  XlsPutRecordHeader(Out, 0x0092, 2 + 4 * 56);
  kxXLSPut16(Out, 56);
  for (uint32_t rgb : palette_) kxXLSPut32(Out, rgb & 0x00FFFFFF);  // bytes R, G, B, 0
  for (const auto& style : kxXLSStyles) XlsPutBytes(Out, style, sizeof style);

  XlsPutRecordHeader(Out, 0x0085, 8 + 2 * sheetName_.size());
  // Kept as an index rather than a pointer, since the vector may move its data as it grows.
  const size_t sheetOffset = Out.size();
  kxXLSPut32(Out, 0);  // the sheet's BOF, filled in below
  kxXLSPut16(Out, 0);  // visible worksheet
  kxXLSPut8(Out, static_cast<uint8_t>(sheetName_.size()));
  kxXLSPut8(Out, 1);  // UTF-16 characters
  for (wchar_t ch : sheetName_) kxXLSPut16(Out, static_cast<uint16_t>(ch));

  sst_->Write(Out);
  XlsPutBytes(Out, kxXLSSupBook, sizeof kxXLSSupBook);
  XlsPutBytes(Out, kxXLSExternSheet, sizeof kxXLSExternSheet);
  XlsPutBytes(Out, kxXLSEOF, sizeof kxXLSEOF);
  // The sheet's BOF has to follow directly, so WriteSheet must be the next to append to this
  // buffer.
  const auto sheetStart = static_cast<uint32_t>(Out.size());
  for (int i = 0; i < 4; ++i) Out[sheetOffset + i] = static_cast<uint8_t>(sheetStart >> (8 * i));
}

void TkxXLSExportProvider::WriteSheet(std::vector<uint8_t>& Out) {
  XlsPutBytes(Out, kxXLSBOF, sizeof kxXLSBOF);
  // The BOF just added is 20 bytes long, so 14 back from the end is its offset 6.
  Out[Out.size() - 14] = 0x10;  // a worksheet

  XlsPutRecordHeader(Out, 0x0200, 14);
  kxXLSPut32(Out, 0);
  // The row and column limits are one past the last used. A negative count, meaning no range, is
  // written as an empty sheet.
  kxXLSPut32(Out, static_cast<uint32_t>(std::max(rowCount_, 0)));
  kxXLSPut16(Out, 0);
  kxXLSPut16(Out, static_cast<uint16_t>(std::max(colCount_, 0)));
  kxXLSPut16(Out, 0);

  XlsPutRecordHeader(Out, 0x023E, 18);
  // The two values differ only in bit 0x0002, which shows the grid lines.
  kxXLSPut16(Out, gridLines_ ? 0x06B6 : 0x06B4);
  kxXLSPut16(Out, 0);  // top row
  kxXLSPut16(Out, 0);  // left column
  kxXLSPut32(Out, 0x40);
  kxXLSPut16(Out, 0);
  kxXLSPut16(Out, 0);
  kxXLSPut32(Out, 0);

  colInfos_->Write(Out);
  rows_->Write(Out);
  cells_->Write(Out);
  // A full record holds 2 + 8 * 1024 = 8194 bytes, within BIFF8's limit of 8224 for the data of
  // one record. GetWorkbookStreamSize counts with the same 1024.
  for (size_t first = 0; first < merged_.size(); first += 1024) {
    const size_t count = std::min<size_t>(1024, merged_.size() - first);
    XlsPutRecordHeader(Out, kxXLS_MERGEDCELLS, 2 + 8 * count);
    kxXLSPut16(Out, static_cast<uint16_t>(count));
    for (size_t i = first; i < first + count; ++i) {
      kxXLSPut16(Out, merged_[i].firstRow);
      kxXLSPut16(Out, merged_[i].lastRow);
      kxXLSPut16(Out, merged_[i].firstCol);
      kxXLSPut16(Out, merged_[i].lastCol);
    }
  }
  XlsPutBytes(Out, kxXLSEOF, sizeof kxXLSEOF);
}

void TkxXLSExportProvider::Commit() {
  if (committed_) return;
  // Every cell gets an XF of its own style; a merged cell keeps the block's
  // unless its style changed or its number still needs a format.
  // The XF depends only on the style, the number format and the merge bit
  // (a colour keeps its palette index once it has one), so each combination
  // is built once.
  std::unordered_map<int64_t, uint16_t> built;
  for (int col = 0; col < cells_->ColCount(); ++col) {
    for (int row = 0; row < cells_->RowCount(); ++row) {
      TkxXLSCell& cell = cells_->Cell(col, row);
      if (cell.XF != 0 && !cell.Provisional()) continue;
      // Taken before BuildXF runs, since that changes the cell's type. Adding 1 keeps the date,
      // time and currency formats apart from 0, which stands for no special format.
      const int64_t format = cell.Provisional() ? cell.RecordType() - kxXLS_DateTime + 1 : 0;
      // The merge mark is bit 0, the format sits above it and the style starts at bit 8: style 3
      // with a date and time, not merged, gives 768 + 2 = 770.
      const int64_t key = (static_cast<int64_t>(cell.Style) << 8) | (format << 1) | cell.Merged();
      auto found = built.find(key);
      if (found == built.end()) {
        const auto xf = static_cast<uint16_t>(BuildXF(*GetStyle(cell.Style), cell, cell.Merged()));
        found = built.emplace(key, xf).first;
      } else if (cell.Provisional()) {
        // BuildXF does this itself for the cell it is given. When the XF comes from the map it is
        // not called, and the cell would otherwise be written with its provisional type.
        cell.Type = static_cast<uint16_t>(kxXLS_NUMBER | (cell.Type & kxXLS_MergedMark));
      }
      cell.XF = found->second;
    }
  }
  // Has to follow the loop, because building XFs adds to the XF and font lists that are measured
  // here.
  const int64_t size = GetWorkbookStreamSize();
  std::vector<uint8_t> stream;
  stream.reserve(static_cast<size_t>(size));
  WriteGlobals(stream);
  WriteSheet(stream);
  // The container declares the size before the stream; a workbook that
  // disagreed with it would be unreadable.
  if (static_cast<int64_t>(stream.size()) != size)
    throw EkxExportData(kxExportResString(&SkxExportToXlsError));
  // The file is made only now, and an existing one replaced only once the
  // whole workbook is written.
  TkxExportOutputFile file(FileName());
  writer_->WritePrefix(size, file.Stream());
  file.Stream()->WriteBuffer(stream.data(), static_cast<int>(stream.size()));
  writer_->WriteSuffix(file.Stream());
  file.Finish();
  // Set last, so an export that failed with an exception does not count as committed.
  committed_ = true;
}

// --- the unit -------------------------------------------------------------------------------

void kxXLSSetTextConversion(bool AOn) { XLSState().textConversion = AOn; }

bool kxXLSTextConversion() { return XLSState().textConversion; }

double kxXLSScreenFactor() { return XLSState().screenFactor; }

void kxXLSExportInitialize() {
  XLSUnitState& state = XLSState();
  // Only the first call does the setup; further ones just raise the count, and each needs its own
  // finalize call.
  if (state.starts++ > 0) return;
  state.textConversion = false;
  state.screenFactor = 1.0;
  if (HDC dc = GetDC(nullptr)) {
    // 96 dots per inch is a factor of 1.0 and 144 is 1.5. Lower resolutions keep 1.0, and so does
    // a failed GetDC. The vertical resolution is used for column widths as well.
    const double factor = GetDeviceCaps(dc, LOGPIXELSY) / 96.0;
    if (factor > 1.0) state.screenFactor = factor;
    ReleaseDC(nullptr, dc);
  }
  TkxExport::RegisterProvider(&TkxXLSExportProvider::StaticClass());
}

void kxXLSExportFinalize() {
  XLSUnitState& state = XLSState();
  // A finalize call without a matching initialize is ignored, so the count cannot become negative.
  if (state.starts == 0 || --state.starts > 0) return;
  state.textConversion = false;
}

KL_CLASS_IMPL(TkxXLSExportProvider)
