// The export library's resource texts, in the string table kxExport.rc that
// every program using the library carries. They are read through the loader
// that kxExportInit was given, so that replaced texts take effect.
#pragma once

#include "ResStrings.h"

// "Unsupported export type: %1"
inline constexpr TResStringRec SkxUnsupportedExport{nullptr, 63680};
// "The Style Manager is currently being used elsewhere and can not be released at this stage"
inline constexpr TResStringRec SkxStyleManagerKill{nullptr, 63681};
// "Incorrect union of cells"
inline constexpr TResStringRec SkxIncorrectUnion{nullptr, 63682};
// "Illegal width of the column"
inline constexpr TResStringRec SkxIllegalWidth{nullptr, 63683};
// "Invalid column or row count"
inline constexpr TResStringRec SkxInvalidColumnRowCount{nullptr, 63684};
// "Illegal height of the row"
inline constexpr TResStringRec SkxIllegalHeight{nullptr, 63685};
// "The column index %d out of bounds"
inline constexpr TResStringRec SkxInvalidColumnIndex{nullptr, 63686};
// "The row index %d out of bounds"
inline constexpr TResStringRec SkxInvalidRowIndex{nullptr, 63687};
// "Invalid style index %d"
inline constexpr TResStringRec SkxInvalidStyleIndex{nullptr, 63688};
// "Error write XLS file"
inline constexpr TResStringRec SkxExportToXlsError{nullptr, 63689};
// "Invalid cell dimension"
inline constexpr TResStringRec SkxInvalidCellDimension{nullptr, 63690};
// "Export to MS Excel (*.xls)"
inline constexpr TResStringRec SkxXlsExportName{nullptr, 63691};
// "Export to Web page (*.html)"
inline constexpr TResStringRec SkxHtmlExportName{nullptr, 63692};
// "Export to XML document (*.xml)"
inline constexpr TResStringRec SkxXmlExportName{nullptr, 63693};
// "Export to text format (*.txt)"
inline constexpr TResStringRec SkxTextExportName{nullptr, 63694};
// "True"
inline constexpr TResStringRec SkxTrue{nullptr, 63695};
