// Paints a page of a grid's text cells without any editor, as a grid does:
// 30 rows by 10 columns of values of 10 to 40 characters, one column a
// password column, each cell's text made by the text view data, calculated
// and painted by its view info into a memory bitmap. The page is repeated
// 200 times; the best of a few such runs is reported, and on the last line
// the milliseconds per page.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ClassRegistry.h"
#include "Forms.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "kxContainer.h"
#include "kxEdit.h"
#include "kxEditDrawUtils.h"
#include "kxEditRepository.h"
#include "kxFormatController.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxTextEditProperties.h"
#include "kxTextEditViewInfo.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times the edit controls' text path without creating an edit control or a window. MakeValues
// supplies one fixed set of 300 strings, stored row by row, and main builds one view data and one
// view info per column. The page lambda then sends each value through EditValueToDrawValue,
// Calculate and Paint, so a column's pair is reused for its 30 rows. The startup units must be
// initialized before these objects are made, and are finalized only after they are gone.
constexpr int kRows = 30;
constexpr int kColumns = 10;
constexpr int kPasswordColumn = 3;
constexpr int kPages = 200;
constexpr int kRuns = 3;
constexpr int kCellWidth = 90;
constexpr int kCellHeight = 18;

std::vector<std::string> MakeValues() {
  static const char* const words[] = {"account", "password", "user", "mail",    "server",
                                      "login",   "bank",     "note", "expires", "card",
                                      "pin",     "web",      "home", "office",  "backup"};
  std::vector<std::string> values;
  unsigned seed = 4711;
  // The fixed seed and wrapping unsigned arithmetic give the same texts on each run, so timings
  // stay comparable. The results range from 0 to 32767.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int i = 0; i < kRows * kColumns; ++i) {
    // The remainder is 0 to 30, which gives lengths of 10 to 40.
    const size_t length = 10 + next() % 31;
    std::string t;
    while (t.size() < length) {
      if (!t.empty()) t += ' ';
      t += words[next() % (sizeof(words) / sizeof(words[0]))];
    }
    // The loop ends at or past the wanted length, so this only cuts, often in the middle of a
    // word.
    t.resize(length);
    values.push_back(t);
  }
  return values;
}

}  // namespace

int main() {
  TStartupTable units{{ResStringsUnit, ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit,
                       kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit,
                       kxControlsUnit, kxContainerUnit, kxFormatControllerUnit, kxEditUnit,
                       kxEditRepositoryUnit, kxEditDrawUtilsUnit, kxTextEditPropertiesUnit}};
  units.Initialize();

  const int width = kColumns * kCellWidth;
  const int height = kRows * kCellHeight;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, with row 0 first in memory.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bmp);
  double best = 1e300;
  {
    // The inner scope destroys both canvases before the DC they draw on is deleted.
    TCanvas surface;
    surface.SetHandle(dc);
    TkxCanvas canvas(&surface);

    auto* plain = Create<TkxTextEditProperties>(static_cast<TPersistent*>(nullptr));
    auto* password = Create<TkxTextEditProperties>(static_cast<TPersistent*>(nullptr));
    password->SetEchoMode(eemPassword);
    auto* style = Create<TkxEditStyle>(nullptr, false);
    std::vector<std::unique_ptr<TkxCustomTextEditViewData>> data;
    std::vector<std::unique_ptr<TkxCustomTextEditViewInfo>> info;
    // The nine plain columns share one properties object, but each column has its own view data
    // and view info.
    for (int c = 0; c < kColumns; ++c) {
      TkxTextEditProperties* properties = c == kPasswordColumn ? password : plain;
      data.emplace_back(
          static_cast<TkxCustomTextEditViewData*>(properties->CreateViewData(style, true)));
      info.emplace_back(
          static_cast<TkxCustomTextEditViewInfo*>(properties->GetViewInfoClass()->Create()));
    }
    std::vector<Variant> values;
    for (const std::string& v : MakeValues()) values.emplace_back(AnsiString(v));

    auto page = [&] {
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
          // For r = 2 and c = 3 the cell spans 270 to 360 across and 36 to 54 down, and its value
          // is number 23.
          const TRect cell(c * kCellWidth, r * kCellHeight, (c + 1) * kCellWidth,
                           (r + 1) * kCellHeight);
          TkxCustomTextEditViewInfo* vi = info[c].get();
          data[c]->EditValueToDrawValue(&canvas, values[r * kColumns + c], vi);
          // The point (-1, -1) lies outside every cell, as the cells start at (0, 0).
          data[c]->Calculate(&canvas, cell, TPoint(-1, -1), 0, TShiftState(), vi, false);
          vi->Paint(&canvas);
        }
    };
    page();  // the brushes, fonts and glyph widths are made once
    for (int run = 0; run < kRuns; ++run) {
      const auto t0 = Clock::now();
      for (int p = 0; p < kPages; ++p) page();
      best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    // The per-column objects go first, before the style and properties they were created from.
    data.clear();
    info.clear();
    style->Free();
    password->Free();
    plain->Free();
    // Detaches the DC, which is still needed below to restore the old bitmap.
    surface.SetHandle(nullptr);
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, oldBitmap);
  DeleteObject(bmp);
  DeleteDC(dc);
  units.Finalize();

  std::printf("page: %d rows by %d columns of text cells, one password column, %dx%d pixels\n",
              kRows, kColumns, kCellWidth, kCellHeight);
  std::printf("pages per run: %d, best of %d runs: %.1f ms\n", kPages, kRuns, best);
  // A best run of 400 ms would print 2.000, as each run paints 200 pages.
  std::printf("ms per page: %.3f\n", best / kPages);
  return 0;
}
