// What the tests of the cell-cache providers share: providers made through
// the registry, style records with every field set, the small table of the
// golden texts, and reading back written files.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "ExportFixture.h"
#include "kxHtmlXmlTxtExport.h"

namespace cache_kit {

// A provider of the registry's class for the type, held through its interface.
template <class P>
struct Provider {
  P* object = nullptr;
  IntfPtr<IkxExportProvider> intf;
  P* operator->() const { return object; }
};

template <class P>
Provider<P> Make(int AType, const AnsiString& AFileName) {
  TkxCustomExportProvider* made = TkxExport::CreateProvider(AType, AFileName);
  EXPECT_TRUE(Is<P>(made));
  auto* object = static_cast<P*>(made);
  return {object, IntfPtr<IkxExportProvider>(object)};
}

inline Provider<TkxHTMLExportProvider> MakeHtml(const AnsiString& AFileName) {
  return Make<TkxHTMLExportProvider>(ExportTypeHTML, AFileName);
}
inline Provider<TkxXMLExportProvider> MakeXml(const AnsiString& AFileName) {
  return Make<TkxXMLExportProvider>(ExportTypeXML, AFileName);
}
inline Provider<TkxTXTExportProvider> MakeText(const AnsiString& AFileName) {
  return Make<TkxTXTExportProvider>(ExportTypeText, AFileName);
}

inline TkxExportCellStyle Style(uint8_t AAlign, const char* AFont, uint8_t AFontStyle,
                                int32_t AColor, int32_t ASize, int32_t ACharset,
                                int32_t ABorderWidth, int32_t ABorderColor, uint8_t ABrush,
                                int32_t ABkColor, int32_t AFgColor) {
  TkxExportCellStyle s{};
  s.AlignText = AAlign;
  std::strncpy(s.FontName, AFont, sizeof(s.FontName) - 1);
  s.FontStyle = AFontStyle;
  s.FontColor = AColor;
  s.FontSize = ASize;
  s.FontCharset = ACharset;
  for (TkxExportCellBorder& b : s.Borders) {
    b.IsDefault = 0;
    b.Width = ABorderWidth;
    b.Color = ABorderColor;
  }
  s.BrushStyle = ABrush;
  s.BrushBkColor = ABkColor;
  s.BrushFgColor = AFgColor;
  return s;
}

// Arial 10 black on white, left, grey borders of 1.
inline TkxExportCellStyle DefaultStyleOfTable() {
  return Style(0, "Arial", 0, 0x000000, 10, 0, 1, 0x808080, 1, 0xFFFFFF, 0);
}
// Tahoma 8 bold and underlined, red on white, left, its left border not its own.
inline TkxExportCellStyle StyleA() {
  TkxExportCellStyle s = Style(0, "Tahoma", 0x05, 0x0000FF, 8, 0, 1, 0x808080, 1, 0xFFFFFF, 0);
  s.Borders[0].IsDefault = 1;
  s.Borders[0].Color = 0x00FF00;
  return s;
}
// Courier New 12 italic and struck out, right, Cyrillic, clear brush.
inline TkxExportCellStyle StyleB() {
  return Style(2, "Courier New", 0x0A, 0x00332211, 12, 204, 2, 0x000000, 0, 0x00E0F0FF, 0x123456);
}

// The table of the golden texts, 3 columns x 2 rows:
//   "a<b" (A)   "&" (B)          "x" CR LF "y" LF "z" (default)
//   "merged" (B, two columns)    no value (default)
// with column widths 64, 80 and 100.
inline void FillGoldenTable(IkxExportProvider* P) {
  P->SetDefaultStyle(DefaultStyleOfTable());
  const int a = P->RegisterStyle(StyleA());
  const int b = P->RegisterStyle(StyleB());
  P->SetRange(3, 2, true);
  P->SetColumnWidth(0, 64);
  P->SetColumnWidth(1, 80);
  P->SetColumnWidth(2, 100);
  P->SetCellDataString(0, 0, "a<b");
  P->SetCellStyle(0, 0, a);
  P->SetCellDataString(1, 0, "&");
  P->SetCellStyle(1, 0, b);
  P->SetCellDataString(2, 0, "x\r\ny\nz");
  P->SetCellUnionAndStyle(0, 1, 1, 2, b);
  P->SetCellDataString(0, 1, "merged");
}

inline std::string ReadWholeFile(const std::string& AName) {
  HANDLE h = CreateFileA(AName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing " + AName + ">";
  std::string data(GetFileSize(h, nullptr), '\0');
  DWORD read = 0;
  if (!data.empty()) ReadFile(h, data.data(), static_cast<DWORD>(data.size()), &read, nullptr);
  CloseHandle(h);
  data.resize(read);
  return data;
}

// The folder the outside checks read (see outside_checks.sh).
inline std::string OutputFolder() {
  CreateDirectoryA("export_output", nullptr);
  return "export_output\\";
}

}  // namespace cache_kit
