// The workbook provider (export type 1): keeps every cell as the record it
// will be written as, turns the cell styles into FONT and XF records and a
// custom palette, and at Commit writes the compound file with one workbook
// stream holding one worksheet.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Math.h"
#include "kxExport.h"
#include "kxXLSRecords.h"
#include "kxXLSWorkBook.h"

class TkxXLSExportProviderMeta : public TkxCustomExportProviderMeta {
 public:
  using TkxCustomExportProviderMeta::TkxCustomExportProviderMeta;
  int ExportType() const override { return ExportTypeXLS; }
  AnsiString ExportName() const override;
};

// What a colour is used for; each kind has its own automatic colour.
enum class TkxXLSColorUse { Font, Fill, Border };

class TkxXLSExportProvider : public TkxCustomExportProvider, public IkxExportProvider {
  KL_CLASS_META_EXTERN(TkxXLSExportProvider, TkxCustomExportProvider, TkxXLSExportProviderMeta)
  KL_INTERFACES(TkxCustomExportProvider, IkxExportProvider)
 public:
  // Deletes an existing file of the name and creates it anew; the framework's
  // file-creation error passes on.
  explicit TkxXLSExportProvider(const AnsiString& FileName);
  ~TkxXLSExportProvider() override;

  // IkxExportProvider
  void Commit() override;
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

  virtual void SetCellDataBoolean(int ACol, int ARow, bool AValue);
  virtual void SetCellDataCurrency(int ACol, int ARow, Currency AValue);
  virtual void SetCellDataDateTime(int ACol, int ARow, double AValue);

  // The exact size of the workbook stream Commit writes.
  virtual int64_t GetWorkbookStreamSize();

  // The sheet's name: the file's base name, made valid for a workbook.
  const WideString& SheetName() const { return sheetName_; }
  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  int MergedRangeCount() const { return static_cast<int>(merged_.size()); }
  // The palette entry for a colour (colour indexes 8 to 63), or the kind's
  // automatic colour when it needs none or none is left.
  int AllocateColor(int32_t AColor, TkxXLSColorUse AUse);
  // The texts to typed values, used only while text conversion is on.
  bool TryTextToTypedValue(int ACol, int ARow, const AnsiString& AText);
  static bool TryTextToCurrency(const AnsiString& AText, Currency& AValue);

 protected:
  void Clear() override;

 private:
  struct MergedRange {
    uint16_t firstRow, lastRow, firstCol, lastCol;
  };

  // EkxExportData "Invalid cell dimension" before SetRange; false for a cell
  // outside the range.
  bool CheckCell(int ACol, int ARow) const;
  void StoreWideText(int ACol, int ARow, const WideString& AText);
  // The XF index for a style used by the cell, the merge bit given.
  int BuildXF(const TkxExportCellStyle& AStyle, TkxXLSCell& ACell, bool AMerged);
  int BuildFont(const TkxExportCellStyle& AStyle);
  void WriteGlobals(std::vector<uint8_t>& Out);
  void WriteSheet(std::vector<uint8_t>& Out);

  WideString sheetName_;
  bool committed_ = false;
  int colCount_ = -1;
  int rowCount_ = -1;
  bool gridLines_ = true;
  TOwnedPtr<TkxXLSCellsData> cells_;
  TOwnedPtr<TkxXLSRecordsList> fonts_;
  TOwnedPtr<TkxXLSRecordsList> xfs_;
  TOwnedPtr<TkxXLSRecordsList> colInfos_;
  TOwnedPtr<TkxXLSRecordsList> rows_;
  std::vector<MergedRange> merged_;
  std::array<uint32_t, 56> palette_{};
  int nextColor_ = 55;  // the next free palette entry, from the top down
  TOwnedPtr<TkxXLSSharedStringTable> sst_;
  TOwnedPtr<TkxXLSWorkBookWriter> writer_;
};

// The sheet name a workbook accepts for a file name: the base name cut to 31
// characters, with "_" for each of [ ] : * ? / \.
WideString kxXLSSheetName(const AnsiString& FileName);

// The unit's settings. Text conversion turns texts that read as numbers,
// dates, currency amounts or "True" into typed cells; it is off.
void kxXLSSetTextConversion(bool AOn);
bool kxXLSTextConversion();
// The screen's vertical pixels per inch over 96, at least 1.
double kxXLSScreenFactor();

// Registers the provider for export type 1; needs the export library's unit.
void kxXLSExportInitialize();
void kxXLSExportFinalize();
inline constexpr TUnitEntry kxXLSExportUnit{"kxXLSExport", kxXLSExportInitialize,
                                            kxXLSExportFinalize};
