// Lays out and draws 10,000 texts of 40 to 120 characters with word wrap and
// end ellipsis into cell-sized rectangles of a memory bitmap, once through the
// editors' text layout and once through the system's DrawText with the
// matching flags, on the same texts and rectangles. It prints the best of a
// few runs of each and their ratio. Then a hostile text, a tab followed by a
// word of 8,000 characters, is laid out with tab expansion and word wrap the
// same two ways; the last line is the ratio of our time to DrawText's there.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kxTextLayout.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTexts = 10000;
constexpr int kRuns = 5;
constexpr int kCellWidth = 120;
constexpr int kCellHeight = 34;
constexpr int kSurface = 480;

std::vector<std::string> MakeTexts() {
  static const char* const words[] = {
      "account", "password", "user",    "mail", "server", "login",    "bank",     "note",  "a",
      "the",     "of",       "expires", "card", "pin",    "web",      "secure",   "home",  "office",
      "shared",  "key",      "backup",  "1234", "x",      "recovery", "question", "answer"};
  std::vector<std::string> texts;
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int i = 0; i < kTexts; ++i) {
    const size_t length = 40 + next() % 81;
    std::string t;
    while (t.size() < length) {
      if (!t.empty()) t += ' ';
      t += words[next() % (sizeof(words) / sizeof(words[0]))];
    }
    t.resize(length);
    if (t.back() == ' ') t.back() = 'z';
    texts.push_back(t);
  }
  return texts;
}

TRect CellAt(int Index) {
  const int perRow = kSurface / kCellWidth;
  const int cell = Index % (perRow * (kSurface / kCellHeight));
  const int x = (cell % perRow) * kCellWidth;
  const int y = (cell / perRow) * kCellHeight;
  return TRect(x + 2, y + 1, x + kCellWidth - 2, y + kCellHeight - 1);
}

template <class F>
double BestMs(F Run) {
  double best = 1e300;
  for (int r = 0; r < kRuns; ++r) {
    const auto t0 = Clock::now();
    Run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  const std::vector<std::string> texts = MakeTexts();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = kSurface;
  bi.bmiHeader.biHeight = -kSurface;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bmp);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);

  int ourRows = 0;
  const double ours = BestMs([&] {
    ourRows = 0;
    for (int i = 0; i < kTexts; ++i) {
      TRect r = CellAt(i);
      ourRows += TextLayoutOut(dc, texts[i].c_str(), r, 0, 0, 0, clHighlightText, clHighlight, 0, 0,
                               tlfWordWrap | tlfEndEllipsis | tlfReturnRowCount);
    }
  });
  const double system = BestMs([&] {
    for (int i = 0; i < kTexts; ++i) {
      RECT r = CellAt(i);
      DrawTextA(dc, texts[i].c_str(), static_cast<int>(texts[i].size()), &r,
                DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  });

  // The tabbed long word: each character used to measure the whole row.
  const std::string tabbed = "\t" + std::string(8000, 'x');
  const double tabbedOurs = BestMs([&] {
    TRect r(0, 0, 200, 400);
    TextLayoutOut(dc, tabbed.c_str(), r, 0, 0, 0, clHighlightText, clHighlight, 0, 0,
                  tlfWordWrap | tlfExpandTabs);
  });
  const double tabbedSystem = BestMs([&] {
    RECT r{0, 0, 200, 400};
    DrawTextA(dc, tabbed.c_str(), static_cast<int>(tabbed.size()), &r,
              DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  });

  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bmp);
  DeleteDC(dc);
  std::printf("texts: %d of 40 to 120 characters, cells %dx%d, best of %d runs\n", kTexts,
              kCellWidth, kCellHeight, kRuns);
  std::printf("rows laid out per run: %d\n", ourRows);
  std::printf("text layout: %.1f ms\n", ours);
  std::printf("DrawText: %.1f ms\n", system);
  std::printf("ratio (text layout / DrawText): %.2f\n", ours / system);
  std::printf("a tab and a word of 8,000 characters: text layout %.3f ms, DrawText %.3f ms\n",
              tabbedOurs, tabbedSystem);
  std::printf("tabbed long word ratio (text layout / DrawText): %.2f\n", tabbedOurs / tabbedSystem);
  return 0;
}
