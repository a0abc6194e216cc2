// The workbook provider: the fixed records byte for byte, the stream size
// against the bytes written, the cell records and their thresholds, texts that
// stay texts, dates and their formats, merged blocks, colours and the palette,
// the sheet name, and the files read back through the compound-file reader
// and the record walker of the tests.
#include "kxXLSExport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CompoundFileReader.h"
#include "DateUtils.h"
#include "ExportFixture.h"
#include "FormatSettings.h"
#include "XLSRecordWalker.h"
#include "kxExportStrs.h"

namespace xls_export_tests {

using Bytes = std::vector<uint8_t>;

// The export library with the workbook provider registered, as the program
// starts them.
class XLSExportTest : public ExportTest {
 protected:
  // The base fixture comes up before the export units are initialized, and TearDown undoes both in
  // reverse. The result of CreateDirectoryA is ignored because the folder normally exists from an
  // earlier test, which is no failure here.
  void SetUp() override {
    ExportTest::SetUp();
    units_.Initialize();
    CreateDirectoryA("export_output", nullptr);
  }
  void TearDown() override {
    units_.Finalize();
    ExportTest::TearDown();
  }

 private:
  // Holds just the one unit, so the only provider these tests initialize through the table is the
  // workbook provider.
  TStartupTable units_{{kxXLSExportUnit}};
};

// A provider for a file in the output folder, held through its interface.
struct Book {
  // Plain pointer for the calls that belong to the provider class. It does no reference handling
  // of its own and is usable only while ref keeps the object alive, so copy a Book as a whole and
  // never keep p alone.
  TkxXLSExportProvider* p = nullptr;
  IntfPtr<IkxExportProvider> ref;
  std::string path;
};

// Creates the provider by its type number through the registry, so the unit has to be initialized
// first, which the fixture does. The cast is unchecked and relies on ExportTypeXLS being
// registered to TkxXLSExportProvider; the first test pins that down.
Book NewBook(const std::string& name) {
  Book b;
  b.path = "export_output\\" + name;
  b.p = static_cast<TkxXLSExportProvider*>(TkxExport::CreateProvider(ExportTypeXLS, b.path));
  b.ref = IntfPtr<IkxExportProvider>(b.p);
  return b;
}

// Reads a whole file. A file that can't be opened gives an empty vector, the same result as an
// empty file, so callers have to notice a missing file by its contents.
Bytes ReadFileBytes(const std::string& path) {
  Bytes bytes;
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(h, nullptr));
  DWORD read = 0;
  // An empty file is skipped because the data pointer of an empty vector may be null.
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(h);
  return bytes;
}

// Creates the file or overwrites an existing one.
void WriteFileBytes(const std::string& path, const std::string& data) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // A fatal assertion leaves only the function it stands in, and needs that function to return
  // void. When it fails, the test is marked as failed but the caller runs on.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(h);
}

// Commits the book and reads its workbook stream back through the
// compound-file reader; keeps the stream beside the file for the outside checks.
Bytes CommitAndRead(Book& b) {
  b.p->Commit();
  const Bytes file = ReadFileBytes(b.path);
  // A compound file is made of 512-byte sectors after a 512-byte header, so a whole file is a
  // multiple of 512.
  EXPECT_EQ(file.size() % 512, 0u) << b.path;
  cfb::Reader reader(file);
  Bytes stream = reader.Stream(u"Workbook");
  EXPECT_TRUE(reader.Ok()) << b.path << ": " << reader.Defect();
  // The size the provider computes must equal the size of the stream found in the file. As the
  // tests read their books through this helper, each of them checks the size for its own contents.
  EXPECT_EQ(static_cast<int64_t>(stream.size()), b.p->GetWorkbookStreamSize()) << b.path;
  // Replaces the last four characters, so the path must end in an extension of that length:
  // sheet_blanks.xls leaves sheet_blanks.bin beside it.
  WriteFileBytes(b.path.substr(0, b.path.size() - 4) + ".bin",
                 std::string(stream.begin(), stream.end()));
  return stream;
}

// Widens char by char without any code page, which is right for ASCII only. A byte such as 0xE9
// may be negative as a char and would come out as 0xFFE9, so texts with such bytes need their
// expected value built by hand.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Puts the four header bytes back in front of a record's data, type and then data length, both low
// byte first. Type 0x0809 with 16 data bytes starts 09 08 10 00, so expected records can be
// written out as they lie in the stream.
Bytes Record(const xls::Record& r) {
  Bytes b(4 + r.data.size());
  b[0] = static_cast<uint8_t>(r.type);
  b[1] = static_cast<uint8_t>(r.type >> 8);
  b[2] = static_cast<uint8_t>(r.data.size());
  b[3] = static_cast<uint8_t>(r.data.size() >> 8);
  std::copy(r.data.begin(), r.data.end(), b.begin() + 4);
  return b;
}

// The default style without borders of its own, without a brush and with a black font. Black fonts
// need no palette entry, so the palette positions a test expects come from the colours it sets
// itself.
TkxExportCellStyle PlainStyle() {
  TkxExportCellStyle s = kxDefaultCellStyle();
  for (TkxExportCellBorder& b : s.Borders) b.IsDefault = 1;
  s.BrushStyle = 0;
  s.FontColor = 0;
  return s;
}

// --- the provider and its fixed records ---------------------------------------------------

TEST_F(XLSExportTest, TheProviderIsRegisteredForTypeOneAndReplacesItsFileOnlyByACommit) {
  EXPECT_EQ(TkxExport::GetProviderClass(ExportTypeXLS), &TkxXLSExportProvider::StaticClass());
  EXPECT_EQ(TkxExport::GetProviderClass(ExportTypeXLS)->ExportName(), "Export to MS Excel (*.xls)");
  // Registering the same class a second time is refused and reported by false.
  EXPECT_FALSE(TkxExport::RegisterProvider(&TkxXLSExportProvider::StaticClass()));
  EXPECT_GE(kxXLSScreenFactor(), 1.0);
  // Text conversion is off unless a test switches it on. The tests that expect "0123" or "TRUE" to
  // stay texts depend on that.
  EXPECT_FALSE(kxXLSTextConversion());

  // Something has to lie at the path beforehand to show that creating the provider neither
  // truncates nor replaces it.
  WriteFileBytes("export_output\\old.xls", "an old file of another program");
  Book b = NewBook("old.xls");
  // The file stays as it was until the workbook is written whole.
  const auto kept = ReadFileBytes(b.path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "an old file of another program");
  void* intf = nullptr;
  EXPECT_FALSE(b.p->GetInterface(IIDOf<IkxCellInternalCache>(), &intf));
  // -1 marks a provider that has had no SetRange, as distinct from a range of 0 columns.
  EXPECT_EQ(b.p->ColCount(), -1);
  // Without a range the sheet is empty.
  xls::Workbook wb(CommitAndRead(b));
  EXPECT_TRUE(wb.Ok()) << wb.Defect();
  EXPECT_TRUE(wb.Cells().empty());
}

TEST_F(XLSExportTest, TheFixedRecordsAreWrittenByteForByte) {
  const Bytes bof = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00, 0xBB, 0x0D,
                     0xCC, 0x07, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
  Bytes sheetBof = bof;
  // The globals and the sheet open with the same record except for this one byte, 0x05 in the
  // first and 0x10 in the second.
  sheetBof[6] = 0x10;
  Bytes font = {0x31, 0x00, 0x1A, 0x00, 0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F,
                0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01};
  // Each letter of the name takes two bytes, low byte first. The length byte 0x1A follows from it:
  // 16 fixed bytes and 5 x 2 for "Arial" make 26.
  for (char ch : std::string("Arial")) font.insert(font.end(), {static_cast<uint8_t>(ch), 0});
  const std::vector<Bytes> styles = {{0x93, 0x02, 0x04, 0x00, 0x10, 0x80, 0x03, 0xFF},
                                     {0x93, 0x02, 0x04, 0x00, 0x11, 0x80, 0x06, 0xFF},
                                     {0x93, 0x02, 0x04, 0x00, 0x12, 0x80, 0x04, 0xFF},
                                     {0x93, 0x02, 0x04, 0x00, 0x13, 0x80, 0x07, 0xFF},
                                     {0x93, 0x02, 0x04, 0x00, 0x00, 0x80, 0x00, 0xFF},
                                     {0x93, 0x02, 0x04, 0x00, 0x14, 0x80, 0x05, 0xFF}};
  // XF 0 to 16: font, format, type word, used attributes.
  struct FixedXF {
    uint8_t font, format;
    uint16_t type;
    uint8_t used;
  };
  // These 17 entries take the XF indices 0 to 16, so the first XF built from a registered style
  // has index 17. Other tests rely on that number; adding a fixed XF would move it.
  std::vector<FixedXF> fixedXFs = {{0, 0, 0xFFF5, 0x00},
                                   {1, 0, 0xFFF5, 0xF4},
                                   {1, 0, 0xFFF5, 0xF4},
                                   {2, 0, 0xFFF5, 0xF4},
                                   {2, 0, 0xFFF5, 0xF4}};
  for (int i = 5; i <= 14; ++i) fixedXFs.push_back({0, 0, 0xFFF5, 0xF4});
  fixedXFs.push_back({0, 0, 0x0001, 0x00});
  fixedXFs.push_back({1, 43, 0xFFF5, 0xF8});

  // Both grid settings are run because they must differ in one flags byte of the sheet and nowhere
  // else.
  for (bool grid : {true, false}) {
    Book b = NewBook(grid ? "sheet_fixed_grid.xls" : "sheet_fixed_nogrid.xls");
    b.p->SetRange(0, 0, grid);
    const Bytes stream = CommitAndRead(b);
    xls::Workbook wb(stream);
    ASSERT_TRUE(wb.Ok()) << wb.Defect();
    const auto& g = wb.Globals();
    // The order of the globals without styles or strings.
    std::vector<uint16_t> types;
    for (const auto& r : g) types.push_back(r.type);
    std::vector<uint16_t> expected = {0x0809, 0x013D, 0x003D, 0x31, 0x31, 0x31, 0x31, 0x31};
    // The numeric indices used below follow from this order: 0 to 2 the opening records, 3 to 7
    // the fonts, 8 to 24 the XFs, 25 the palette, 26 to 31 the styles, 32 the sheet entry, 33 to
    // 35 the closing records. A record added in front shifts them.
    expected.insert(expected.end(), 17, 0x00E0);
    expected.insert(expected.end(), {0x0092, 0x0293, 0x0293, 0x0293, 0x0293, 0x0293, 0x0293, 0x0085,
                                     0x01AE, 0x0017, 0x000A});
    EXPECT_EQ(types, expected);

    EXPECT_EQ(Record(g[0]), bof);
    EXPECT_EQ(Record(g[1]), (Bytes{0x3D, 0x01, 0x02, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Record(g[2]),
              (Bytes{0x3D, 0x00, 0x12, 0x00, 0xE0, 0x01, 0x69, 0x00, 0xCC, 0x42, 0x7F,
                     0x26, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x58, 0x02}));
    for (int i = 3; i < 8; ++i) EXPECT_EQ(Record(g[i]), font) << i;
    for (int i = 0; i < 17; ++i) {
      const FixedXF& x = fixedXFs[i];
      const Bytes want = {0xE0,
                          0x00,
                          0x14,
                          0x00,
                          x.font,
                          0x00,
                          x.format,
                          0x00,
                          static_cast<uint8_t>(x.type),
                          static_cast<uint8_t>(x.type >> 8),
                          0x20,
                          0x00,
                          0x00,
                          x.used,
                          0x00,
                          0x00,
                          0x00,
                          0x00,
                          0x00,
                          0x00,
                          0x00,
                          0x00,
                          0xC0,
                          0x20};
      EXPECT_EQ(Record(g[8 + i]), want) << "XF " << i;
    }
    // The standard palette, untouched: black, white, red ... dark grey, as R, G, B, 0.
    const Bytes& palette = g[25].data;
    // Two bytes for the count, 0x38 = 56, and 56 colours of four bytes each: 2 + 224 = 226.
    ASSERT_EQ(palette.size(), 226u);
    EXPECT_EQ(Bytes(palette.begin(), palette.begin() + 14),
              (Bytes{0x38, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0}));
    // Skips the count and sixteen colours, so this is the seventeenth colour.
    EXPECT_EQ(Bytes(palette.begin() + 2 + 4 * 16, palette.begin() + 2 + 4 * 17),
              (Bytes{0x99, 0x99, 0xFF, 0}));
    EXPECT_EQ(Bytes(palette.end() - 4, palette.end()), (Bytes{0x33, 0x33, 0x33, 0}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Record(g[26 + i]), styles[i]) << i;
    EXPECT_EQ(Record(g[33]), (Bytes{0xAE, 0x01, 0x04, 0x00, 0x01, 0x00, 0x01, 0x04}));
    EXPECT_EQ(Record(g[34]),
              (Bytes{0x17, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Record(g[35]), (Bytes{0x0A, 0x00, 0x00, 0x00}));

    const auto& s = wb.Sheet();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(Record(s[0]), sheetBof);
    EXPECT_EQ(Record(s[1]),
              (Bytes{0x00, 0x02, 0x0E, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The grid lines are the bit 0x02 of this byte: 0xB6 with them, 0xB4 without.
    const uint8_t flags = grid ? 0xB6 : 0xB4;
    EXPECT_EQ(Record(s[2]), (Bytes{0x3E, 0x02, 0x12, 0x00, flags, 0x06, 0, 0, 0, 0, 0x40,
                                   0,    0,    0,    0,    0,     0,    0, 0, 0, 0, 0}));
    EXPECT_EQ(Record(s[3]), (Bytes{0x0A, 0x00, 0x00, 0x00}));
    // The fixed records and the name are all there is.
    EXPECT_EQ(stream.size(), 984u + 2 * b.p->SheetName().size());
  }
}

TEST_F(XLSExportTest, DimensionsGiveTheCountsAtMostTheSheetHolds) {
  Book b = NewBook("sheet_dimensions.xls");
  // Columns come first, then rows. The 300 columns are cut to 256 when the range is set, not at
  // the commit, so ColCount already shows 256 and the sheet gets 256 x 2 = 512 cells.
  b.p->SetRange(300, 2, true);
  EXPECT_EQ(b.p->ColCount(), 256);
  const Bytes stream = CommitAndRead(b);
  xls::Workbook wb(stream);
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  EXPECT_EQ(Record(*wb.Of(0x0200, true)[0]),
            (Bytes{0x00, 0x02, 0x0E, 0x00, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0}));
  EXPECT_EQ(wb.Cells().size(), 512u);
}

// --- the stream size ---------------------------------------------------------------------------

TEST_F(XLSExportTest, TheComputedStreamSizeIsTheSizeWritten) {
  struct Case {
    const char* file;
    std::function<void(TkxXLSExportProvider*)> fill;
  };
  const std::vector<Case> cases = {
      {"sheet_size_empty.xls", [](TkxXLSExportProvider* p) { p->SetRange(0, 0, true); }},
      {"sheet_size_blanks.xls", [](TkxXLSExportProvider* p) { p->SetRange(2, 3, true); }},
      {"sheet_size_long_texts.xls",
       [](TkxXLSExportProvider* p) {
         p->SetRange(3, 40, true);
         // Lengths run from 300 to 300 + 997 x 39 = 39183. From row 33 on, at 33201 characters,
         // they pass the cell limit of 32767, so the computed size must count the text after it
         // has been cut.
         for (int row = 0; row < 40; ++row)
           p->SetCellDataWideString(row % 3, row, WideString(300 + 997 * row, L'a' + row % 26));
         p->SetColumnWidth(0, 80);
         p->SetRowHeight(3, 30);
       }},
      {"sheet_size_merged.xls",
       [](TkxXLSExportProvider* p) {
         p->SetRange(2, 1025, true);
         // One more than the 1024 ranges a merge record holds, so the size has to include the
         // header and count of a second record.
         for (int row = 0; row < 1025; ++row) p->SetCellUnion(0, row, 1, 2);
       }},
      {"sheet_size_colours.xls",
       [](TkxXLSExportProvider* p) {
         p->SetRange(1, 60, true);
         // Sixty font colours and sixty different fill colours ask for 120 entries of a palette of
         // 56, so most rows take the fallback for a full palette. The size must hold for those
         // styles too.
         for (int row = 0; row < 60; ++row) {
           TkxExportCellStyle s = PlainStyle();
           s.FontColor = 0x010000 * (row + 1) + 7;
           s.BrushStyle = 1;
           s.BrushBkColor = 0x000100 * (row + 1) + 9;
           p->SetCellStyle(0, row, p->RegisterStyle(s));
           p->SetCellDataInteger(0, row, row);
         }
       }},
      {"forty characters of a name for the sheet.xls",
       [](TkxXLSExportProvider* p) {
         p->SetRange(2, 2, true);
         p->SetCellDataString(1, 1, "y");
       }},
      {"a very long name for an exported file [with] brackets.xls",
       [](TkxXLSExportProvider* p) {
         p->SetRange(1, 1, false);
         p->SetCellDataString(0, 0, "x");
       }},
  };
  for (const Case& c : cases) {
    Book b = NewBook(c.file);
    b.p->SetDefaultStyle(kxDefaultCellStyle());
    c.fill(b.p);
    const Bytes stream = CommitAndRead(b);
    xls::Workbook wb(stream);
    EXPECT_TRUE(wb.Ok()) << c.file << ": " << wb.Defect();
    EXPECT_EQ(wb.SheetName(), std::u16string(b.p->SheetName().begin(), b.p->SheetName().end()));
  }
}

// --- cells --------------------------------------------------------------------------------------

TEST_F(XLSExportTest, BlankCellsAreWrittenColumnByColumn) {
  Book b = NewBook("sheet_blanks.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(2, 3, true);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  // The pairs are (row, column), whereas the provider's calls take the column first. That
  // difference runs through the whole suite and is easy to get wrong when a case is added.
  EXPECT_EQ(wb.CellOrder(),
            (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  for (const auto& [at, cell] : wb.Cells()) {
    EXPECT_EQ(cell.type, 0x0201);
    EXPECT_EQ(cell.xf, 17);  // the one XF built from style 0
  }
  // The 17 fixed XFs and one for the style the six blanks share.
  EXPECT_EQ(wb.XFs().size(), 18u);
}

// The limit for a label is 255 bytes of characters, not 255 characters. One character outside
// plain ASCII makes the whole text two bytes wide: 127 characters take 254 bytes and stay a label,
// 128 take 256 and go to the shared strings.
TEST_F(XLSExportTest, ShortTextsAreLabelsAndLongOnesSharedStrings) {
  const std::string a255(255, 'a'), a256(256, 'a');
  const std::string e127 = std::string(126, 'a') + "\xE9", e128 = std::string(127, 'a') + "\xE9";
  struct Case {
    std::string text;
    uint16_t type;
    bool wide;
  };
  const Case cases[] = {{a255, 0x0204, false},
                        {a256, 0x00FD, true},
                        {e127, 0x0204, true},
                        {e128, 0x00FD, true},
                        {"plain", 0x0204, false}};
  Book b = NewBook("sheet_labels.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(1, 7, true);
  for (int i = 0; i < 5; ++i) b.p->SetCellDataString(0, i, cases[i].text);
  // Equal long texts are entries of their own.
  b.p->SetCellDataString(0, 5, a256);
  b.p->SetCellDataString(0, 6, "");  // an empty text leaves the blank
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  for (int i = 0; i < 5; ++i) {
    const xls::Cell* c = wb.At(i, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, cases[i].type) << i;
    // The wide column of the table is compared for labels only; for the shared strings the type
    // and the text are checked.
    if (c->type == 0x0204) {
      EXPECT_EQ(c->wide, cases[i].wide) << i;
    }
    std::u16string want(cases[i].text.begin(), cases[i].text.end());
    // The plain widening above may turn the byte 0xE9 into another value, so the last character is
    // set to the one expected, U+00E9.
    if (cases[i].text.back() == '\xE9') want.back() = u'\u00E9';
    EXPECT_EQ(c->text, want) << i;
  }
  EXPECT_EQ(wb.At(5, 0)->type, 0x00FD);
  // Rows 1 and 5 hold the same 256 characters, yet must point at different entries. With the
  // 128-character text of row 3 that makes the three strings counted below.
  EXPECT_NE(wb.At(5, 0)->sst, wb.At(1, 0)->sst);
  EXPECT_EQ(wb.At(6, 0)->type, 0x0201);
  EXPECT_EQ(wb.Strings().size(), 3u);
  EXPECT_EQ(wb.SSTTotal(), 3u);
  EXPECT_EQ(wb.SSTUnique(), 3u);
}

// The shared string table doesn't merge duplicates, so the total and the unique count are equal
// and the indices follow the order in which the cells were set. Bringing in a lookup for equal
// texts would change these numbers.
TEST_F(XLSExportTest, TwoEqualLongTextsMakeTwoEntries) {
  Book b = NewBook("sheet_two_texts.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(1, 2, true);
  const WideString text(300, L'z');
  b.p->SetCellDataWideString(0, 0, text);
  b.p->SetCellDataWideString(0, 1, text);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  EXPECT_EQ(wb.SSTTotal(), 2u);
  EXPECT_EQ(wb.SSTUnique(), 2u);
  EXPECT_EQ(wb.At(0, 0)->sst, 0u);
  EXPECT_EQ(wb.At(1, 0)->sst, 1u);
  EXPECT_EQ(wb.At(1, 0)->text, std::u16string(300, u'z'));
}

// A variant's own type decides the cell, not what its text looks like. "0123" keeps its leading
// zero, and the twenty digits keep all their places, which a double couldn't hold.
TEST_F(XLSExportTest, VariantTextsStayTextsAndTypedVariantsAreTypedCells) {
  const std::vector<std::string> texts = {"0123",  "00042",      "12.5", "1,234",
                                          "12,34", "2024-03-01", "TRUE", "12345678901234567890"};
  Book b = NewBook("sheet_variants.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(2, 10, true);
  for (size_t i = 0; i < texts.size(); ++i)
    b.p->SetCellValue(0, static_cast<int>(i), Variant(texts[i]));
  b.p->SetCellValue(0, 8, Variant(L"0123"));
  b.p->SetCellValue(0, 9, Variant(AnsiString("line one\r\nline two")));

  b.p->SetCellValue(1, 0, Variant(42));
  b.p->SetCellValue(1, 1, Variant(2.5));
  // Currency counts in ten-thousandths: the raw value 12345678 is 1234.5678.
  b.p->SetCellValue(1, 2, Variant(Currency::FromRaw(12345678)));
  b.p->SetCellValue(1, 3, VarFromDateTime(45352.0));
  b.p->SetCellValue(1, 4, Variant(true));
  b.p->SetCellValue(1, 5, Variant(false));
  b.p->SetCellValue(1, 6, Null());
  // Needs more than 32 bits, but as a power of two it is exact in a double: 1099511627776.
  b.p->SetCellValue(1, 7, Variant(static_cast<long long>(1) << 40));
  b.p->SetCellValue(1, 8, VarFromDateTime(45352.75));
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  for (size_t i = 0; i < texts.size(); ++i) {
    const xls::Cell* c = wb.At(static_cast<int>(i), 0);
    EXPECT_EQ(c->type, 0x0204) << texts[i];
    EXPECT_EQ(c->text, U16(texts[i])) << texts[i];
  }
  EXPECT_EQ(wb.At(8, 0)->text, u"0123");
  // The carriage return of the pair is gone; a cell text breaks its lines with a line feed alone.
  EXPECT_EQ(wb.At(9, 0)->text, u"line one\nline two");

  struct Typed {
    int row;
    uint16_t type;
    double number;
    int format;
  };
  // The format tells apart what the record type can't, since numbers, currency and dates are all
  // 0x0203: 0 for plain numbers, 5 for currency, 14 for a whole day and 22 for a day with a time.
  const Typed typed[] = {{0, 0x0203, 42, 0},
                         {1, 0x0203, 2.5, 0},
                         {2, 0x0203, 1234.5678, 5},
                         {3, 0x0203, 45352, 14},
                         {7, 0x0203, 1099511627776.0, 0},
                         {8, 0x0203, 45352.75, 22}};
  for (const Typed& t : typed) {
    const xls::Cell* c = wb.At(t.row, 1);
    EXPECT_EQ(c->type, t.type) << t.row;
    EXPECT_DOUBLE_EQ(c->number, t.number) << t.row;
    EXPECT_EQ(wb.FormatOf(*c), t.format) << t.row;
  }
  EXPECT_EQ(wb.At(4, 1)->type, 0x0205);
  EXPECT_EQ(wb.At(4, 1)->boolean, 1);
  EXPECT_EQ(wb.At(5, 1)->boolean, 0);
  EXPECT_EQ(wb.At(6, 1)->type, 0x0201);  // null leaves the blank
}

TEST_F(XLSExportTest, TextConversionWhenSwitchedOnTypesTexts) {
  // The outcome depends on the separators and the currency symbol, so the settings are replaced
  // for this test instead of using those of the machine.
  TScopedFormatSettings us{TFormatSettings{}};
  kxXLSSetTextConversion(true);
  // Expected when the system's date reading, tried before the currency
  // reading, refuses the text; the date reader of the system accepts more
  // than one would think ("1,2,3" can be a date).
  struct Case {
    const char* text;
    uint16_t type;
    double number;
    int format;
  };
  // "12,34" becomes 1234 because the comma is a group separator and is dropped, not read as a
  // decimal sign. "0" and "-3" stay texts although they look like numbers.
  const Case cases[] = {
      {"12.5", 0x0203, 12.5, 0}, {"1,234", 0x0203, 1234, 5}, {"12,34", 0x0203, 1234, 5},
      {"1,2,3", 0x0204, 0, 0},   {"$7.25", 0x0203, 7.25, 5}, {"abc", 0x0204, 0, 0},
      {"0", 0x0204, 0, 0},       {"-3", 0x0204, 0, 0},       {"true", 0x0205, 1, 0},
  };
  const int count = static_cast<int>(std::size(cases));
  Book b = NewBook("sheet_conversion.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(1, count + 1, true);
  for (int i = 0; i < count; ++i) b.p->SetCellDataString(0, i, cases[i].text);
  // Variants are stored as texts even now.
  b.p->SetCellValue(0, count, Variant("12.5"));
  xls::Workbook wb(CommitAndRead(b));
  // The switch is shared by the whole program. It goes back before the assertion below, since a
  // fatal failure there would leave the test and the later ones would run with conversion on.
  kxXLSSetTextConversion(false);
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  for (int i = 0; i < count; ++i) {
    const Case& c = cases[i];
    const xls::Cell* cell = wb.At(i, 0);
    const WideString wide(c.text, c.text + std::strlen(c.text));
    // A plain number is recognized before the date reading is tried, so such a text can't turn
    // into a date, whatever the system would make of it.
    const bool number = c.type == 0x0203 && c.format == 0;
    DATE date = 0;
    // A day before 1900 has no serial: such a text is read no further as a date.
    const bool isDate =
        !number &&
        VarDateFromStr(const_cast<OLECHAR*>(wide.c_str()), LOCALE_USER_DEFAULT, 0, &date) == S_OK &&
        (static_cast<long long>(date) == 0 || date >= 2);
    // The result of the system's reader depends on the user's locale, so the test puts the same
    // question to it and accepts a date, time or date-time format where it says yes. Truncation to
    // 0 covers times, whose value lies between -1 and 1; from 2 on it is a day with a serial.
    if (isDate) {
      EXPECT_EQ(cell->type, 0x0203) << c.text;
      const int format = wb.FormatOf(*cell);
      EXPECT_TRUE(format == 14 || format == 21 || format == 22) << c.text;
      continue;
    }
    EXPECT_EQ(cell->type, c.type) << c.text;
    if (c.type == 0x0203) {
      EXPECT_DOUBLE_EQ(cell->number, c.number) << c.text;
      EXPECT_EQ(wb.FormatOf(*cell), c.format) << c.text;
    } else if (c.type == 0x0205) {
      EXPECT_EQ(cell->boolean, 1) << c.text;
    } else {
      EXPECT_EQ(cell->text, U16(c.text)) << c.text;
    }
  }
  EXPECT_EQ(wb.At(count, 0)->type, 0x0204);
}

// A text counts as currency only with a thousand separator or the currency symbol, so "1234" and
// "12.5" are refused. After the first separator come groups of three; a final group of two passes,
// "12,34", but "1,23,456" and "1,2,3" don't. The symbol may stand at either end, once, and not
// inside. A leading minus is refused.
TEST_F(XLSExportTest, TheCurrencyReaderTakesGroupedDigitsOrTheSymbol) {
  TScopedFormatSettings us{TFormatSettings{}};
  struct Case {
    const char* text;
    bool ok;
    int64_t raw;
  };
  const Case cases[] = {
      {"1,234", true, 12340000},
      {"12,34", true, 12340000},
      {"1,234,567", true, 12345670000},
      {"1,2,3", false, 0},
      {"1,23,456", false, 0},
      {"$1,234.50", true, 12345000},
      {"5$", true, 50000},
      {"1 234.5 $", true, 12345000},
      {"$5$", false, 0},
      {"12.5", false, 0},
      {"1234", false, 0},
      {"", false, 0},
      {"-5,000", false, 0},
      {"1,000.5x", false, 0},
      {"1.5$0", false, 0},
  };
  for (const Case& c : cases) {
    Currency value;
    EXPECT_EQ(TkxXLSExportProvider::TryTextToCurrency(c.text, value), c.ok) << c.text;
    // The value is looked at only after success; on a refusal the test expects nothing of it.
    if (c.ok) {
      EXPECT_EQ(value.Raw(), c.raw) << c.text;
    }
  }
  // Without a thousand separator of the system's the comma stands in.
  TFormatSettings none;
  none.ThousandSeparator = 0;
  // Nested inside the settings set at the top of the test and destroyed before them, so it is in
  // force only for the last text.
  TScopedFormatSettings noSeparator(none);
  Currency value;
  EXPECT_TRUE(TkxXLSExportProvider::TryTextToCurrency("9,999", value));
  EXPECT_EQ(value.Raw(), 99990000);
}

// Date number 61 is 1 March 1900 and equals the sheet's serial. Below it the serial is one less,
// because spreadsheets count a 29 February 1900 that never existed: 60, the 28th of February,
// becomes 59, and 30.75 becomes 29.75. A pure time such as 0.5 has no day and isn't shifted.
TEST_F(XLSExportTest, DatesShiftBelowMarchNineteenHundredAndChooseTheirFormat) {
  struct Case {
    std::function<void(TkxXLSExportProvider*, int)> set;
    double number;
    int format;
  };
  const std::vector<Case> cases = {
      {[](TkxXLSExportProvider* p, int r) { p->SetCellDataDateTime(0, r, 61); }, 61, 14},
      {[](TkxXLSExportProvider* p, int r) { p->SetCellDataDateTime(0, r, 60); }, 59, 14},
      {[](TkxXLSExportProvider* p, int r) { p->SetCellDataDateTime(0, r, 0.5); }, 0.5, 21},
      {[](TkxXLSExportProvider* p, int r) { p->SetCellDataDateTime(0, r, 45352.25); }, 45352.25,
       22},
      {[](TkxXLSExportProvider* p, int r) { p->SetCellDataDateTime(0, r, 30.75); }, 29.75, 22},
      {[](TkxXLSExportProvider* p, int r) { p->SetCellDataDateTime(0, r, 45352); }, 45352, 14},
      {[](TkxXLSExportProvider* p, int r) {
         p->SetCellDataCurrency(0, r, Currency::FromRaw(-25000));
       },
       -2.5, 5},
  };
  Book b = NewBook("sheet_dates.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(1, static_cast<int>(cases.size()), true);
  for (size_t i = 0; i < cases.size(); ++i) cases[i].set(b.p, static_cast<int>(i));
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  for (size_t i = 0; i < cases.size(); ++i) {
    const xls::Cell* c = wb.At(static_cast<int>(i), 0);
    EXPECT_EQ(c->type, 0x0203) << i;
    EXPECT_DOUBLE_EQ(c->number, cases[i].number) << i;
    EXPECT_EQ(wb.FormatOf(*c), cases[i].format) << i;
  }
}

TEST_F(XLSExportTest, DaysBeforeNineteenHundredGoOutAsTheirTextAndTimesKeepTheirValue) {
  // Date numbers below 2 (1 January 1900) have no serial; between -1 and 1
  // they are times of 30 December 1899 whatever their sign.
  const double before[] = {-1.25, -36522.0, 1.5, 1.0};
  Book b = NewBook("sheet_old_dates.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(2, 4, true);
  for (int i = 0; i < 4; ++i) b.p->SetCellValue(0, i, VarFromDateTime(before[i]));
  // In this numbering the fraction is the time of day whatever the sign, so -0.25 is six o'clock,
  // the same as 0.25. Written as it is, it would be a negative serial.
  b.p->SetCellDataDateTime(1, 0, -0.25);
  b.p->SetCellDataDateTime(1, 1, 2.0);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  for (int i = 0; i < 4; ++i) {
    const xls::Cell* c = wb.At(i, 0);
    EXPECT_EQ(c->type, 0x0204) << before[i];
    EXPECT_EQ(c->text, U16(DateTimeToStr(before[i]))) << before[i];
  }
  EXPECT_NE(wb.At(0, 0)->text.find(u"1899"), std::u16string::npos);
  EXPECT_NE(wb.At(1, 0)->text.find(u"1800"), std::u16string::npos);
  EXPECT_EQ(wb.At(0, 1)->type, 0x0203);
  EXPECT_DOUBLE_EQ(wb.At(0, 1)->number, 0.25);
  EXPECT_EQ(wb.FormatOf(*wb.At(0, 1)), 21);
  EXPECT_DOUBLE_EQ(wb.At(1, 1)->number, 1.0);  // 1 January 1900 is serial 1
  EXPECT_EQ(wb.FormatOf(*wb.At(1, 1)), 14);
}

// A carriage return, a line feed and the pair of both each become one line feed. The pair must be
// taken as one break, or "a\r\nb" would gain an empty line, and a lone return must not simply be
// dropped. Narrow and wide variants are both checked.
TEST_F(XLSExportTest, EveryLineBreakOfATextStaysALineBreak) {
  const std::string texts[] = {"line1\rline2", "a\r\nb\rc\nd", "\r", "end\r"};
  // A text of a single return isn't empty after conversion, so the cell holds a line feed and
  // doesn't fall back to a blank.
  const std::u16string read[] = {u"line1\nline2", u"a\nb\nc\nd", u"\n", u"end\n"};
  Book b = NewBook("sheet_line_breaks.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(2, 4, true);
  for (int i = 0; i < 4; ++i) {
    b.p->SetCellValue(0, i, Variant(AnsiString(texts[i])));
    b.p->SetCellValue(1, i, Variant(WideString(texts[i].begin(), texts[i].end())));
  }
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(wb.At(i, 0)->text, read[i]) << i;
    EXPECT_EQ(wb.At(i, 1)->text, read[i]) << i;
  }
}

TEST_F(XLSExportTest, ALongNoteSurvivesWholeUpToTheCellLimit) {
  std::string note;
  for (int i = 0; note.size() < 10000; ++i) note += "line " + std::to_string(i) + "\r\n";
  // The lines add up to exactly 10000 here: 10 of 8 characters, 90 of 9, 900 of 10 and 10 of 11.
  // Nothing is cut off, so no pair is split at the end. With another line text a lone return could
  // remain, which the provider would keep as a break while the expected text below drops it.
  note.resize(10000);
  std::string plain = note;
  plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
  Book b = NewBook("sheet_long_note.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(1, 3, true);
  b.p->SetCellValue(0, 0, Variant(note));
  // 40000 characters are cut to the 32767 a cell can hold. The text of exactly 32767 beside it
  // shows that the limit itself is still allowed.
  b.p->SetCellDataWideString(0, 1, WideString(40000, L'q'));
  b.p->SetCellDataWideString(0, 2, WideString(32767, L'r'));
  const Bytes stream = CommitAndRead(b);
  xls::Workbook wb(stream);
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  EXPECT_EQ(wb.At(0, 0)->text, U16(plain));
  EXPECT_EQ(wb.At(1, 0)->text, std::u16string(32767, u'q'));
  EXPECT_EQ(wb.At(2, 0)->text, std::u16string(32767, u'r'));
  EXPECT_GT(wb.Of(0x003C, false).size(), 4u);  // CONTINUE records carry the rest
  // No data part of the table goes past 8192 bytes, neither in the first record nor in those that
  // continue it.
  for (uint16_t type : {0x00FC, 0x003C})
    for (const xls::Record* r : wb.Of(type, false)) EXPECT_LE(r->data.size(), 8192u);
}

// A header is the character count and the flags byte, three bytes that have to lie in one record,
// while the characters may be split. Characters that go on in a CONTINUE start there with a flags
// byte of their own, which is the extra 1 in the expected lengths.
TEST_F(XLSExportTest, AStringsHeaderNeverSplitsAcrossRecords) {
  // Each string takes 3 + 2 x its length bytes after the SST's 8 header bytes.
  struct Case {
    std::vector<int> lengths;
    std::vector<size_t> records;  // the data lengths of the SST and its CONTINUEs
  };
  const Case cases[] = {
      // 8,189 bytes: the next string starts a CONTINUE record.
      {{4089, 300}, {8189, 603}},
      // 8,188 bytes: the next header still fits, its characters follow in a CONTINUE.
      {{3000, 1087, 300}, {8191, 601}},
      // One character left over: it and the next string share a CONTINUE.
      {{4091, 400}, {8191, 1 + 2 + 3 + 800}},
  };
  int n = 0;
  // The shortest text has 300 characters, so each goes to the shared strings and none becomes a
  // label.
  for (const Case& c : cases) {
    Book b = NewBook("sheet_sst_edge_" + std::to_string(n++) + ".xls");
    b.p->SetDefaultStyle(kxDefaultCellStyle());
    b.p->SetRange(1, static_cast<int>(c.lengths.size()), true);
    for (size_t i = 0; i < c.lengths.size(); ++i)
      b.p->SetCellDataString(0, static_cast<int>(i), std::string(c.lengths[i], 'a' + i));
    xls::Workbook wb(CommitAndRead(b));
    ASSERT_TRUE(wb.Ok()) << wb.Defect();
    std::vector<size_t> records;
    for (uint16_t type : {0x00FC, 0x003C})
      for (const xls::Record* r : wb.Of(type, false)) records.push_back(r->data.size());
    EXPECT_EQ(records, c.records) << n;
    for (size_t i = 0; i < c.lengths.size(); ++i)
      EXPECT_EQ(wb.At(static_cast<int>(i), 0)->text,
                std::u16string(c.lengths[i], static_cast<char16_t>('a' + i)));
  }
}

TEST_F(XLSExportTest, ExtSSTBucketsPointAtTheirFirstStrings) {
  struct Layout {
    int unique, perBucket, buckets;
  };
  // The number of buckets is the string count divided by the bucket size, rounded up: 17 / 16
  // gives 2 and 100 / 32 gives 4. The bucket size grows with the count, which keeps the index
  // short.
  const Layout layouts[] = {{1, 8, 1}, {8, 8, 1}, {9, 16, 1}, {17, 16, 2}, {100, 32, 4}};
  for (const Layout& l : layouts) {
    int perBucket = 0, buckets = 0;
    TkxXLSSharedStringTable::ExtSSTLayout(l.unique, perBucket, buckets);
    EXPECT_EQ(perBucket, l.perBucket) << l.unique;
    EXPECT_EQ(buckets, l.buckets) << l.unique;
  }
  Book b = NewBook("sheet_extsst.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(1, 100, true);
  // Each length occurs once, so the count read at a bucket's position tells which string it points
  // at. The first text must be in the table too: its 200 characters count as two bytes each here,
  // more than a label takes.
  for (int row = 0; row < 100; ++row)
    b.p->SetCellDataWideString(0, row, WideString(200 + 37 * row, L'A' + row % 26));
  const Bytes stream = CommitAndRead(b);
  xls::Workbook wb(stream);
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  const auto ext = wb.Of(0x00FF, false);
  ASSERT_EQ(ext.size(), 1u);
  // A leading number, the strings per bucket, and eight bytes for each of the four buckets.
  ASSERT_EQ(ext[0]->data.size(), 2u + 8 * 4);
  EXPECT_EQ(xls::U16(ext[0]->data, 0), 32);
  for (int k = 0; k < 4; ++k) {
    // The position counts from the start of the workbook stream, not from the start of the table.
    // The bounds are asserted first because a wrong position would make the reads below run past
    // the stream.
    const uint32_t position = xls::U32(ext[0]->data, 2 + 8 * k);
    ASSERT_LT(position + 3, stream.size());
    // The string's character count and its flags byte.
    EXPECT_EQ(xls::U16(stream, position), 200 + 37 * 32 * k) << k;
    EXPECT_EQ(stream[position + 2], 1) << k;
  }
}

// --- merged blocks
// -----------------------------------------------------------------------------------

TEST_F(XLSExportTest, MergedRangesGoInRecordsOfAtMost1024) {
  for (int count : {1024, 1025}) {
    Book b = NewBook("sheet_merged_" + std::to_string(count) + ".xls");
    b.p->SetDefaultStyle(kxDefaultCellStyle());
    b.p->SetRange(3, count, true);
    // The last two arguments are the height and then the width, so each block is one row high and
    // two columns wide. It starts in column 0 on even rows and in column 1 on odd ones.
    for (int row = 0; row < count; ++row) b.p->SetCellUnion(row % 2, row, 1, 2);
    xls::Workbook wb(CommitAndRead(b));
    ASSERT_TRUE(wb.Ok()) << wb.Defect();
    const auto& records = wb.MergedRecords();
    ASSERT_EQ(records.size(), count == 1024 ? 1u : 2u);
    EXPECT_EQ(records[0].size(), 1024u);
    if (count == 1025) {
      EXPECT_EQ(records[1].size(), 1u);
      // A range is stored as first row, last row, first column, last column. Row 1024 is even,
      // hence columns 0 to 1.
      EXPECT_EQ(records[1][0], (std::vector<uint16_t>{1024, 1024, 0, 1}));
    }
    EXPECT_EQ(records[0][1], (std::vector<uint16_t>{1, 1, 1, 2}));
  }
}

// A merge, a value and a style can reach a cell in any order, and each step must keep what the
// others set. The date put in before the merge keeps its format, values put in afterwards get
// theirs inside the block, and a restyled cell stays marked as merged.
TEST_F(XLSExportTest, MergedCellsGetValidRecordsWhateverComesAfterTheMerge) {
  Book b = NewBook("sheet_merged_later.xls");
  const int plain = b.p->RegisterStyle(PlainStyle());
  TkxExportCellStyle bold = PlainStyle();
  bold.FontStyle = 1;
  const int boldStyle = b.p->RegisterStyle(bold);
  b.p->SetRange(4, 4, true);
  b.p->SetCellDataDateTime(0, 0, 45000);
  b.p->SetCellUnionAndStyle(0, 0, 2, 2, plain);
  // After the merge: a date, a currency, a time and a new style.
  b.p->SetCellDataDateTime(1, 1, 45352);
  b.p->SetCellDataCurrency(0, 1, Currency::FromRaw(50000));
  b.p->SetCellUnionAndStyle(2, 2, 2, 2, boldStyle);
  b.p->SetCellDataDateTime(3, 3, 0.25);
  // Column 2, row 3 is a covered cell of the bold block. It takes the plain font but must keep the
  // merge bit, which the loop below checks as (3, 2).
  b.p->SetCellStyle(2, 3, plain);
  // Spans beyond the sheet are cut at its edge.
  b.p->SetCellUnion(3, 0, 2, 10);
  EXPECT_EQ(b.p->GetCellStyle(1, 1)->FontStyle, 0);
  EXPECT_EQ(b.p->GetCellStyle(3, 3)->FontStyle, 1);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  struct Case {
    int row, col, format;
    double number;
  };
  const Case cases[] = {{0, 0, 14, 45000}, {1, 1, 14, 45352}, {1, 0, 5, 5}, {3, 3, 21, 0.25}};
  for (const Case& c : cases) {
    const xls::Cell* cell = wb.At(c.row, c.col);
    EXPECT_EQ(cell->type, 0x0203) << c.row << "," << c.col;
    EXPECT_DOUBLE_EQ(cell->number, c.number);
    EXPECT_EQ(wb.FormatOf(*cell), c.format) << c.row << "," << c.col;
  }
  // Every cell of a block names an XF with the merge bit; the restyled one too.
  for (auto [row, col] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {2, 2}, {3, 2}}) {
    const auto* xf = wb.XFOf(*wb.At(row, col));
    ASSERT_NE(xf, nullptr);
    EXPECT_EQ((*xf)[8] & 0x20, 0x20) << row << "," << col;
  }
  // This cell lies in the last block, which was made by SetCellUnion without a style. Its XF
  // doesn't carry the bit; only the joint call for merge and style is expected to set it.
  EXPECT_EQ((*wb.XFOf(*wb.At(0, 3)))[8] & 0x20, 0);
  // The bold block's font is bold, the restyled cell's is not.
  auto weight = [&](int row, int col) {
    const int font = xls::U16(*wb.XFOf(*wb.At(row, col)), 0);
    return xls::U16(wb.Fonts()[font > 4 ? font - 1 : font], 6);
  };
  EXPECT_EQ(weight(2, 2), 700);
  EXPECT_EQ(weight(3, 3), 700);
  EXPECT_EQ(weight(3, 2), 400);
  EXPECT_EQ(wb.MergedRecords()[0].back(), (std::vector<uint16_t>{0, 1, 3, 3}));
}

// --- columns, rows, styles and colours -----------------------------------------------------------

TEST_F(XLSExportTest, ColumnWidthsAndRowHeightsStopAtTheSheetsEdge) {
  Book b = NewBook("sheet_columns_rows.xls");
  b.p->SetColumnWidth(0, 64);
  b.p->SetColumnWidth(255, 10);
  b.p->SetColumnWidth(256, 10);
  b.p->SetColumnWidth(-1, 10);
  b.p->SetRowHeight(1, 17);
  b.p->SetRowHeight(65534, 20);
  b.p->SetRowHeight(65535, 20);
  b.p->SetRange(1, 1, true);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  const auto columns = wb.Of(0x007D, true);
  ASSERT_EQ(columns.size(), 2u);
  // 64 x 36.6 = 2342.4; 10 x 36.6 = 366.
  EXPECT_EQ(Record(*columns[0]), (Bytes{0x7D, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x26, 0x09,
                                        0x0F, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(xls::U16(columns[1]->data, 0), 255);
  EXPECT_EQ(xls::U16(columns[1]->data, 4), 366);
  const auto rows = wb.Of(0x0208, true);
  ASSERT_EQ(rows.size(), 2u);
  // 20 x 17 / 1.325 = 256.6.
  EXPECT_EQ(Record(*rows[0]), (Bytes{0x08, 0x02, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01,
                                     0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x01, 0x0F, 0x00}));
  EXPECT_EQ(xls::U16(rows[1]->data, 0), 65534);
}

TEST_F(XLSExportTest, AStyleBecomesItsFontAndXFRecords) {
  Book b = NewBook("sheet_style.xls");
  TkxExportCellStyle s{};
  s.AlignText = 2;
  std::strcpy(s.FontName, "Verdana");
  s.FontStyle = 1 | 2 | 4 | 8;
  s.FontColor = 0x0000FF;  // red: the standard palette's index 10
  s.FontSize = 12;
  s.FontCharset = 204;
  // The fields are the default flag, the line width and the colour. The four borders differ on
  // purpose, so a mix-up of sides would show in the expected XF.
  s.Borders[0] = {0, 1, 0x00FF00};  // left, thin
  s.Borders[1] = {0, 2, 0x123456};  // top, medium
  s.Borders[2] = {0, 3, 0};         // right, thick, black: the automatic colour
  s.Borders[3] = {1, 1, 0x00FF00};  // bottom: the cell has none of its own
  s.BrushStyle = 1;
  s.BrushBkColor = 0xFFFF00;
  b.p->RegisterStyle(s);
  b.p->SetRange(1, 1, true);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  ASSERT_EQ(wb.Fonts().size(), 6u);
  // The height is twenty times the font size: 12 x 20 = 240 = 0xF0. The weight 0x02BC is 700, and
  // the colour 63 is the index red has after its move.
  Bytes font = {0xF0, 0x00, 0x0A, 0x00, 63, 0x00, 0xBC, 0x02, 0, 0, 1, 0, 204, 0, 7, 1};
  for (char ch : std::string("Verdana")) font.insert(font.end(), {static_cast<uint8_t>(ch), 0});
  EXPECT_EQ(wb.Fonts()[5], font);
  ASSERT_EQ(wb.XFs().size(), 18u);
  // Colours: red 63 (moved to the top), green 62, 0x123456 61, cyan 60.
  const Bytes xf = {6,    0,    0,  0,    0x01, 0x00, 0x0B, 0x00, 0x00, 0xFC,
                    0x51, 0x02, 62, 0x20, 61,   0x00, 0x00, 0x04, 0xBC, 0x20};
  EXPECT_EQ(wb.XFs()[17], xf);
  // Colour indices start at 8 with the first palette entry, so index 63 is entry 55 here and red's
  // standard index 10 is entry 2.
  EXPECT_EQ(wb.Palette()[55], 0x0000FFu);
  EXPECT_EQ(wb.Palette()[54], 0x00FF00u);
  EXPECT_EQ(wb.Palette()[53], 0x123456u);
  EXPECT_EQ(wb.Palette()[52], 0xFFFF00u);
  // Red's old place holds what stood at the top.
  EXPECT_EQ(wb.Palette()[2], 0x333333u);
}

// New colours take the palette from index 63 downwards to 8, and a repeated colour gets the index
// it already has, whatever its use. When no entry is left, the fallback depends on the use: the
// automatic colour for fonts and borders, no pattern for fills.
TEST_F(XLSExportTest, ThePaletteRunsOutAfterFiftySixColours) {
  Book b = NewBook("sheet_palette.xls");
  // Known colours move up; each colour keeps one index.
  EXPECT_EQ(b.p->AllocateColor(0x0000FF, TkxXLSColorUse::Font), 63);
  EXPECT_EQ(b.p->AllocateColor(0x0000FF, TkxXLSColorUse::Fill), 63);
  EXPECT_EQ(b.p->AllocateColor(0x0A0B0C, TkxXLSColorUse::Border), 62);
  EXPECT_EQ(b.p->AllocateColor(0x0A0B0C, TkxXLSColorUse::Font), 62);
  // Black fonts and borders and fills in the window colour need no entry.
  EXPECT_EQ(b.p->AllocateColor(0, TkxXLSColorUse::Font), 0x7FFF);
  EXPECT_EQ(b.p->AllocateColor(0, TkxXLSColorUse::Border), 64);
  EXPECT_EQ(b.p->AllocateColor(kxExportWindowColor(), TkxXLSColorUse::Fill), 64);
  // Two indices are taken already, so the remaining 54 run from 61 down to 8 and fill the palette
  // exactly.
  for (int i = 2; i < 56; ++i)
    EXPECT_EQ(b.p->AllocateColor(0x100000 + i, TkxXLSColorUse::Font), 63 - i);
  EXPECT_EQ(b.p->AllocateColor(0x200000, TkxXLSColorUse::Font), 0x7FFF);
  EXPECT_EQ(b.p->AllocateColor(0x200000, TkxXLSColorUse::Border), 64);
  // A full palette still finds the colours it holds: this one was the entry for i = 9.
  EXPECT_EQ(b.p->AllocateColor(0x100009, TkxXLSColorUse::Fill), 63 - 9);

  // Through styles: a new font colour and a new fill once the palette is full.
  TkxExportCellStyle s = PlainStyle();
  s.FontColor = 0x300000;
  s.BrushStyle = 1;
  s.BrushBkColor = 0x400000;
  b.p->SetRange(1, 1, true);
  b.p->SetCellStyleRecord(0, 0, s);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  const auto& xf = *wb.XFOf(*wb.At(0, 0));
  // The style's font has a number above 4, so its record lies one place lower.
  EXPECT_EQ(xls::U16(wb.Fonts()[xls::U16(xf, 0) - 1], 4), 0x7FFF);
  EXPECT_EQ(xls::U16(xf, 16), 0);       // no pattern
  // Two colour numbers packed seven bits apart: 65 x 128 + 64 = 8384 = 0x20C0.
  EXPECT_EQ(xls::U16(xf, 18), 0x20C0);  // colours 64 and 65
}

TEST_F(XLSExportTest, StylesAreSharedAndCopiedBetweenCells) {
  Book b = NewBook("sheet_styles.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  TkxExportCellStyle s = PlainStyle();
  s.FontSize = 14;
  b.p->SetRange(2, 2, true);
  b.p->SetCellStyleRecord(0, 0, s);
  // The target cell comes first and the source cell second, each as column and row.
  b.p->SetCellStyleFromCell(1, 1, 0, 0);
  b.p->SetCellStyleFromCell(1, 0, 5, 5);  // no such cell: nothing changes
  EXPECT_EQ(b.p->GetCellStyle(1, 1)->FontSize, 14);
  EXPECT_EQ(b.p->GetCellStyle(1, 0)->FontSize, 8);
  // Once a range is set, a cell outside it gives a null style; without any range the same call
  // throws instead.
  EXPECT_EQ(b.p->GetCellStyle(2, 0), nullptr);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  EXPECT_EQ(wb.At(0, 0)->xf, wb.At(1, 1)->xf);
  EXPECT_EQ(wb.At(1, 0)->xf, wb.At(0, 1)->xf);
  EXPECT_NE(wb.At(0, 0)->xf, wb.At(1, 0)->xf);
  // Two styles are in use over four cells, so two XFs join the 17 fixed ones.
  EXPECT_EQ(wb.XFs().size(), 19u);
}

// Before SetRange a cell operation is an error of the caller and throws; afterwards a cell outside
// the range is passed over silently. Both behaviours are checked here, so a change to one of them
// must leave the other alone.
TEST_F(XLSExportTest, CellOperationsNeedTheRangeFirst) {
  Book b = NewBook("sheet_no_range.xls");
  const std::vector<std::function<void()>> operations = {
      [&] { b.p->SetCellDataString(0, 0, "a"); },
      [&] { b.p->SetCellDataWideString(0, 0, L"a"); },
      [&] { b.p->SetCellDataDouble(0, 0, 1.0); },
      [&] { b.p->SetCellDataInteger(0, 0, 1); },
      [&] { b.p->SetCellDataBoolean(0, 0, true); },
      [&] { b.p->SetCellDataCurrency(0, 0, Currency::FromRaw(1)); },
      [&] { b.p->SetCellDataDateTime(0, 0, 1.0); },
      [&] { b.p->SetCellValue(0, 0, Variant()); },
      [&] { b.p->SetCellStyle(0, 0, 0); },
      [&] { b.p->GetCellStyle(0, 0); },
      [&] { b.p->SetCellUnion(0, 0, 2, 2); },
      [&] { b.p->SetCellUnionAndStyle(0, 0, 2, 2, 0); },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    try {
      operations[i]();
      // Reached only when the operation didn't throw. The failure isn't fatal, so the remaining
      // operations are still tried, and the number tells which one it was.
      ADD_FAILURE() << i;
    } catch (EkxExportData& e) {
      EXPECT_EQ(e.Message(), "Invalid cell dimension") << i;
    }
  }
  // Outside the range they do nothing.
  b.p->SetRange(2, 2, true);
  b.p->SetCellDataString(2, 0, "a");
  b.p->SetCellDataDouble(0, 2, 1.0);
  b.p->SetCellDataString(-1, 0, "a");
  // Row 2 lies below a sheet of two rows, so nothing of the block is inside and no range may be
  // recorded.
  b.p->SetCellUnion(0, 2, 2, 2);
  EXPECT_EQ(b.p->MergedRangeCount(), 0);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  EXPECT_EQ(wb.Cells().size(), 4u);
  for (const auto& [at, cell] : wb.Cells()) EXPECT_EQ(cell.type, 0x0201);
}

// The name comes from the file name without folder and extension. Brackets, asterisks and question
// marks are replaced by underscores, and the result is cut to 31 characters; a name of exactly 31
// stays whole.
TEST_F(XLSExportTest, TheSheetNameIsMadeValid) {
  struct Case {
    const char* file;
    std::u16string name;
  };
  const Case cases[] = {
      {"C:\\out\\Passwords.xls", u"Passwords"},
      {"a very long name for an exported file.xls", u"a very long name for an exporte"},
      {"x[1]y*z?.xls", u"x_1_y_z_"},
      {"exactly thirty-one characters!!.xls", u"exactly thirty-one characters!!"},
  };
  for (const Case& c : cases) {
    const WideString name = kxXLSSheetName(c.file);
    EXPECT_EQ(std::u16string(name.begin(), name.end()), c.name) << c.file;
  }
  Book b = NewBook("a very long name for an exported file.xls");
  b.p->SetRange(0, 0, true);
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  EXPECT_EQ(wb.SheetName(), u"a very long name for an exporte");
  EXPECT_EQ(wb.SheetName().size(), 31u);
}

TEST_F(XLSExportTest, ASmallWorkbookLiesInTheMiniStream) {
  Book b = NewBook("sheet_small.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(2, 2, true);
  b.p->SetCellDataString(0, 0, "small");
  b.p->SetCellDataDouble(1, 1, 3.25);
  CommitAndRead(b);
  const Bytes file = ReadFileBytes(b.path);
  cfb::Reader reader(file);
  ASSERT_TRUE(reader.Ok()) << reader.Defect();
  ASSERT_EQ(reader.Entries().size(), 2u);
  // Streams below 4096 bytes belong in the mini stream of a compound file; a larger one would be
  // laid out in ordinary sectors, and the two checks below wouldn't apply.
  EXPECT_LT(reader.Entries()[1].size, 4096u);
  EXPECT_EQ(reader.Entries()[0].start, 3);  // the mini stream's container
  // The header and sectors 0 to 2 take 4 x 512 = 2048 bytes, which is why the container starts at
  // sector 3. The stream follows, rounded up to whole sectors: 1100 bytes would take 1536 and give
  // a file of 3584.
  EXPECT_EQ(file.size(), 2048u + (reader.Entries()[1].size + 511) / 512 * 512);
  const Bytes stream = reader.Stream(u"Workbook");
  xls::Workbook wb(stream);
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  EXPECT_EQ(wb.At(0, 0)->text, u"small");
  EXPECT_DOUBLE_EQ(wb.At(1, 1)->number, 3.25);
  // A second commit writes nothing more.
  b.p->Commit();
  EXPECT_EQ(ReadFileBytes(b.path), file);
}

// One workbook of every kind of cell for the outside readers, with the table
// they must find in it: "<row> <column> <kind> <value>" lines (texts as hex
// of their UTF-8), and the texts a converted CSV must hold.
TEST_F(XLSExportTest, AWorkbookIsLeftForTheOutsideReaders) {
  std::string note;
  for (int i = 0; note.size() < 10000; ++i) note += "note line " + std::to_string(i) + "\n";
  // The text has line feeds only, so a cut at any place can't split a line break, and the note
  // must be read back unchanged.
  note.resize(10000);
  struct Cell {
    int row, col;
    Variant value;
    const char* kind;
    std::string expected;
  };
  const std::vector<Cell> cells = {
      {0, 0, Variant("0123"), "text", "0123"},
      {0, 1, Variant("00042"), "text", "00042"},
      {0, 2, Variant(42), "number", "42"},
      {1, 0, Variant(note), "text", note},
      {1, 1, VarFromDateTime(45352.0), "date", "45352"},
      {1, 2, Variant(true), "bool", "1"},
      {2, 0, Variant(L"Z\u00FCrich \u20AC"), "text", "Z\xC3\xBCrich \xE2\x82\xAC"},
      {2, 1, Variant(2.5), "number", "2.5"},
      {2, 2, VarFromDateTime(61.5), "date", "61.5"},
      {3, 0, Variant("merged"), "text", "merged"},
      {3, 2, Variant(Currency::FromRaw(123400)), "number", "12.34"},
      {4, 0, Variant("12345678901234567890"), "text", "12345678901234567890"},
  };
  Book b = NewBook("sheet_outside.xls");
  b.p->SetDefaultStyle(kxDefaultCellStyle());
  b.p->SetRange(3, 65, true);
  for (const Cell& c : cells) b.p->SetCellValue(c.col, c.row, c.value);
  // Column 0, row 3, one row high and two columns wide, so the amount in column 2 of that row
  // stays outside the block.
  b.p->SetCellUnionAndStyle(0, 3, 1, 2, 0);
  // Sixty colours: more than the palette holds.
  for (int row = 5; row < 65; ++row) {
    TkxExportCellStyle s = kxDefaultCellStyle();
    // The factor runs from 1 to 60. The largest byte is 3 x 60 = 180, so the three parts never
    // carry into each other and each row gets a font and a fill colour of its own.
    s.FontColor = 0x030201 * (row - 4);
    s.BrushBkColor = 0xFFFFFF - 0x010203 * (row - 4);
    b.p->SetCellStyleRecord(0, row, s);
    b.p->SetCellDataString(0, row, "colour " + std::to_string(row));
  }
  xls::Workbook wb(CommitAndRead(b));
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  // The table holds what the records hold.
  for (const Cell& c : cells) {
    const xls::Cell* cell = wb.At(c.row, c.col);
    ASSERT_NE(cell, nullptr);
    const std::string kind = c.kind;
    if (kind == "text") {
      // UTF-8 never needs more wide units than it has bytes, so the byte count is enough room, and
      // the string then shrinks to the number returned. The Zurich text has 11 bytes and becomes 8
      // units.
      WideString wide(c.expected.size(), L'\0');
      wide.resize(MultiByteToWideChar(CP_UTF8, 0, c.expected.data(),
                                      static_cast<int>(c.expected.size()), wide.data(),
                                      static_cast<int>(wide.size())));
      EXPECT_TRUE(cell->type == 0x0204 || cell->type == 0x00FD) << c.row << "," << c.col;
      EXPECT_EQ(cell->text, std::u16string(wide.begin(), wide.end())) << c.row << "," << c.col;
    } else if (kind == "bool") {
      EXPECT_EQ(cell->type, 0x0205);
      EXPECT_EQ(cell->boolean, 1);
    } else {
      EXPECT_EQ(cell->type, 0x0203) << c.row << "," << c.col;
      EXPECT_DOUBLE_EQ(cell->number, std::stod(c.expected)) << c.row << "," << c.col;
      const int format = wb.FormatOf(*cell);
      // Holds in both directions: a date must have a date format, and a number, the currency
      // amount included, must not.
      EXPECT_EQ(format == 14 || format == 22, kind == "date") << c.row << "," << c.col;
    }
  }
  // The last of the sixty coloured rows, well after the palette has run out, still has its text.
  EXPECT_EQ(wb.At(64, 0)->text, u"colour 64");
  EXPECT_EQ(wb.MergedRecords().size(), 1u);

  // Texts go out in hex because the long note contains line feeds, which would break the table's
  // one line per cell. Each byte gives two digits, high half first, so "Z" is 5a; reading the
  // bytes as unsigned keeps the index into the digits from going negative.
  auto hex = [](const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (unsigned char ch : s) h += {digits[ch >> 4], digits[ch & 15]};
    return h;
  };
  // The first line names the sheet, which is the file name without its extension.
  std::string expect = "sheet\t" + hex("sheet_outside") + "\n";
  for (const Cell& c : cells) {
    expect += std::to_string(c.row) + "\t" + std::to_string(c.col) + "\t" + c.kind + "\t" +
              (std::string(c.kind) == "text" ? hex(c.expected) : c.expected) + "\n";
  }
  expect += "64\t0\ttext\t" + hex("colour 64") + "\n";
  WriteFileBytes("export_output\\sheet_outside.expect", expect);
  WriteFileBytes("export_output\\sheet_outside.csvexpect",
                 "0123\n00042\nmerged\ncolour 5\ncolour 64\n");
}

}  // namespace xls_export_tests
