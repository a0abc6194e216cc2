// The solid-brush cache: stock brushes of system colours, eviction of the
// least used colour, the palette change, and brushes that stay valid for
// the rest of the message that was handed them.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Graphics.h"
#include "StartupTable.h"
#include "kxEditBrushCache.h"
#include "kxEditDrawUtils.h"
#include "kxSystemPalette.h"

namespace {

// Lets the posted clean-up of retired brushes run.
void RunPostedBrushCleanup() {
  // Empties the thread's whole queue, not just the clean-up message. PeekMessage does not wait, so
  // the loop ends as soon as nothing is left.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Distinct colours that ascend as unsigned values with the index, with a
// free colour (odd red) between each two.
TColor CacheColor(int AIndex) {
  // Red and green together hold twice the index and blue is fixed at 1, so the value is 65536 + 2
  // * index. Index 500 gives red 232, green 3 and the value 66536. Colour 0 therefore sorts before
  // all of them, and CacheColor(60) + 1 falls between the indexes 60 and 61.
  return static_cast<TColor>(RGB(2 * AIndex % 256, 2 * AIndex / 256, 1));
}

// A 32-bit memory bitmap filled with one brush; answers the pixel at the centre.
COLORREF FillWithBrushAndRead(HBRUSH ABrush) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = 8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  // A 32-bit section stores the colour exactly, without a palette or dithering, so the pixel can
  // be compared for equality.
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 8, 8};
  // White first: a brush that paints nothing leaves white at the centre, which differs from every
  // tested colour but white itself.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT inner{2, 2, 6, 6};
  FillRect(dc, &inner, ABrush);
  const COLORREF pixel = GetPixel(dc, 4, 4);
  // The bitmap has to be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixel;
}

// The cache exists only between Initialize and Finalize of the unit, so each test starts with an
// empty one.
class EditBrushCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{kxEditDrawUtilsUnit});
    units_->Initialize();
    cache_ = SolidBrushCache();
    ASSERT_NE(cache_, nullptr);
  }
  void TearDown() override {
    // Runs while the cache still exists, so clean-up posted by one test cannot reach the next.
    RunPostedBrushCleanup();
    units_->Finalize();
    EXPECT_EQ(SolidBrushCache(), nullptr);
  }

  // The strict comparison rules out duplicates as well as disorder. The casts matter because the
  // cache orders colours as unsigned values. A failed ASSERT here leaves only this helper, not the
  // calling test.
  void ExpectSortedAndFull() const {
    ASSERT_EQ(cache_->Depth(), TkxSolidBrushCache::MaxDepth);
    for (int i = 1; i < cache_->Depth(); ++i)
      EXPECT_LT(static_cast<uint32_t>(cache_->Colors(i - 1)),
                static_cast<uint32_t>(cache_->Colors(i)))
          << "at " << i;
  }

  std::unique_ptr<TStartupTable> units_;
  TkxSolidBrushCache* cache_ = nullptr;
};

TEST_F(EditBrushCacheTest, SystemColorsAnswerStockBrushesOutsideTheCache) {
  const std::pair<TColor, int> cases[] = {
      {clBtnFace, COLOR_BTNFACE},     {clWindow, COLOR_WINDOW}, {clHighlight, COLOR_HIGHLIGHT},
      {clScrollBar, COLOR_SCROLLBAR}, {SystemColor(28), 28},
  };
  for (const auto& [color, index] : cases) {
    SCOPED_TRACE(index);
    const HBRUSH first = GetSolidBrush(color);
    EXPECT_EQ(first, GetSysColorBrush(index));
    EXPECT_EQ(GetSolidBrush(color), first);
    // The overload with a canvas must accept null and answer the same brush.
    EXPECT_EQ(GetSolidBrush(static_cast<TCanvas*>(nullptr), color), first);
    EXPECT_EQ(cache_->IndexOf(color), -1);
  }
  EXPECT_EQ(cache_->Depth(), 0);
}

TEST_F(EditBrushCacheTest, CachedBrushesPaintTheirColourAndAreSharedPerColour) {
  const TColor colors[] = {clBlack, clWhite, static_cast<TColor>(RGB(12, 200, 77)),
                           static_cast<TColor>(RGB(255, 0, 0))};
  for (TColor color : colors) {
    const HBRUSH brush = GetSolidBrush(color);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(GetSolidBrush(color), brush);
    EXPECT_EQ(FillWithBrushAndRead(brush), static_cast<COLORREF>(color));
  }
  EXPECT_EQ(cache_->Depth(), 4);
  // The first request creates the entry with a count of 0 and each further one adds 1. Black was
  // requested twice, hence 1.
  EXPECT_EQ(cache_->UseCounts(cache_->IndexOf(clBlack)), 1);
}

// The 129th colour evicts the first entry of the smallest use count in
// colour order; the new one takes its sorted place.
TEST_F(EditBrushCacheTest, EvictionTable) {
  // Asking index 0 three more times lifts its count to 3, so index 1 is the first with 0 and goes.
  // With indexes 0 to 126 asked again, only index 127 still has 0, and it goes even when the new
  // colour belongs at the start.
  struct Case {
    const char* name;
    std::vector<int> askedAgain;  // indexes among the 128 asked once more
    TColor newColor;
    TColor evicted;
  };
  std::vector<int> allButLast;
  for (int i = 0; i < 127; ++i) allButLast.push_back(i);
  const Case cases[] = {
      {"all asked once, new at the end", {}, CacheColor(500), CacheColor(0)},
      {"all asked once, new at the start", {}, static_cast<TColor>(0), CacheColor(0)},
      {"the smallest asked again", {0, 0, 0}, CacheColor(500), CacheColor(1)},
      {"only the largest unused, new at the start", allButLast, static_cast<TColor>(0),
       CacheColor(127)},
      {"only the largest unused, new in the middle", allButLast, CacheColor(60) + 1,
       CacheColor(127)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Use counts from the case before would change which colour is evicted.
    cache_->Clear();
    for (int i = 0; i < 128; ++i) GetSolidBrush(CacheColor(i));
    for (int i : c.askedAgain) GetSolidBrush(CacheColor(i));
    ExpectSortedAndFull();
    GetSolidBrush(c.newColor);
    ExpectSortedAndFull();
    EXPECT_EQ(cache_->IndexOf(c.evicted), -1);
    EXPECT_GE(cache_->IndexOf(c.newColor), 0);
    // The newcomer starts from 0 and does not inherit the count of the entry it replaced.
    EXPECT_EQ(cache_->UseCounts(cache_->IndexOf(c.newColor)), 0);
    for (int i = 0; i < 128; ++i)
      if (CacheColor(i) != c.evicted) {
        EXPECT_GE(cache_->IndexOf(CacheColor(i)), 0) << i;
      }
  }
}

TEST_F(EditBrushCacheTest, AColourAskedOftenIsNeverEvicted) {
  const TColor favourite = CacheColor(0);
  // Five requests give a count of 4. The other colours are requested once and stay at 0, so there
  // is always a lower entry to evict.
  for (int i = 0; i < 5; ++i) GetSolidBrush(favourite);
  for (int i = 1; i < 1000; ++i) {
    GetSolidBrush(CacheColor(i));
    ASSERT_GE(cache_->IndexOf(favourite), 0) << "after colour " << i;
  }
  EXPECT_EQ(cache_->Depth(), TkxSolidBrushCache::MaxDepth);
}

TEST_F(EditBrushCacheTest, PaletteChangeEmptiesTheCacheAndKeepsStockBrushes) {
  std::vector<HBRUSH> cached;
  for (int i = 0; i < 10; ++i) cached.push_back(GetSolidBrush(CacheColor(i)));
  const HBRUSH stock = GetSolidBrush(clBtnFace);
  ASSERT_NE(SystemPaletteChangedListener(), nullptr);
  // Sent, not posted, so the cache is already empty on return, while the deletion of its brushes
  // still waits in the queue.
  SendMessageA(SystemPaletteChangedListener()->WindowHandle(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(cache_->Depth(), 0);
  // Still usable by the paint that holds them until this message is done.
  EXPECT_EQ(FillWithBrushAndRead(cached[3]), static_cast<COLORREF>(CacheColor(3)));
  RunPostedBrushCleanup();
  EXPECT_EQ(cache_->RetiredCount(), 0);
  // A deleted handle has no object type. This is checked before new brushes are made, because GDI
  // may hand out an old handle value again.
  for (HBRUSH brush : cached) EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_EQ(GetSolidBrush(clBtnFace), stock);
  EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_BRUSH));
  // The cache fills again with fresh brushes.
  EXPECT_EQ(FillWithBrushAndRead(GetSolidBrush(CacheColor(3))),
            static_cast<COLORREF>(CacheColor(3)));
  EXPECT_EQ(cache_->Depth(), 1);
}

TEST_F(EditBrushCacheTest, AnEvictedBrushPaintsUntilTheMessageIsDone) {
  const TColor color = CacheColor(0);
  const HBRUSH brush = GetSolidBrush(color);
  // The first 127 of these fill the cache and the 128th evicts. All counts are 0 then, so the
  // smallest colour, the one held here, has to go.
  for (int i = 1; i <= 128; ++i) GetSolidBrush(CacheColor(i));
  ASSERT_EQ(cache_->IndexOf(color), -1);
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(FillWithBrushAndRead(brush), static_cast<COLORREF>(color));
  EXPECT_EQ(cache_->RetiredCount(), 1);
  RunPostedBrushCleanup();
  EXPECT_EQ(cache_->RetiredCount(), 0);
  EXPECT_EQ(GetObjectType(brush), 0u);
}

// Many paints, each evicting: nothing handed out leaks, and nothing still
// cached was deleted.
TEST_F(EditBrushCacheTest, EveryBrushHandedOutIsCachedOrDeleted) {
  std::vector<HBRUSH> handedOut;
  for (int paint = 0; paint < 1000; ++paint) {
    handedOut.push_back(GetSolidBrush(CacheColor(paint)));
    // The offset of 2000 keeps the two series apart, so every request is for a new colour: 2000
    // brushes pass through a cache of 128.
    handedOut.push_back(GetSolidBrush(CacheColor(paint + 2000)));
    RunPostedBrushCleanup();
  }
  // Collected first because a handle value freed earlier may have been given to a brush that is
  // cached now; such a value is alive and must not be expected dead.
  std::set<HBRUSH> cached;
  for (int i = 0; i < cache_->Depth(); ++i) {
    cached.insert(cache_->Brushes(i));
    EXPECT_EQ(GetObjectType(cache_->Brushes(i)), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(FillWithBrushAndRead(cache_->Brushes(i)), static_cast<COLORREF>(cache_->Colors(i)));
  }
  EXPECT_EQ(cache_->RetiredCount(), 0);
  for (HBRUSH brush : handedOut)
    if (!cached.count(brush)) {
      EXPECT_EQ(GetObjectType(brush), 0u);
    }
}

}  // namespace
