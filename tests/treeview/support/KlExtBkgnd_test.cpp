// The background painters, checked pixel by pixel on memory bitmaps: tiles
// aligned to the host's origin also when an area is painted in pieces with
// their own origins, stretching, centred and top-left pictures with the fill
// colour around them, the parts outside the area, and an empty picture,
// which must fill and return rather than loop.
#include "KlExtBkgnd.h"

#include <gtest/gtest.h>

#include <string>

#include "BackgroundFixtures.h"
#include "PixelSurface.h"

// Named: the folder's test sources may be compiled joined.
namespace ext_bkgnd_test {

using namespace kl;
using fixtures::PixelSurface;
using fixtures::SixColors;
using fixtures::TileColor;

constexpr COLORREF kUntouched = RGB(1, 2, 3);  // the surface before painting
constexpr TColor kFill = static_cast<TColor>(RGB(90, 80, 70));
const TRect kArea(0, 0, 20, 10);

std::string At(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

class BackgroundSectionTest : public ::testing::Test {
 protected:
  fixtures::Owned<TBitmap> tile = fixtures::SixColorBitmap();
};

// Pieces of the host area painted into their own DCs, each with its origin
// (the piece's top-left in host coordinates minus its DC top-left): every
// painted pixel shows the tile at its host coordinates, so pieces side by
// side show no seam; pixels outside the piece are left alone.
TEST_F(BackgroundSectionTest, TilesFollowTheHostOriginInEveryPiece) {
  struct Piece {
    TRect r;  // in DC coordinates
    TPoint origin;
  } pieces[] = {
      {{0, 0, 20, 10}, {0, 0}},  // the whole area
      {{0, 0, 8, 10}, {0, 0}},   // left and right halves of a split at x = 8
      {{0, 0, 12, 10}, {8, 0}}, {{0, 0, 20, 5}, {0, 5}},  // the bottom half, an odd row offset
      {{2, 1, 9, 6}, {5, 3}},                             // a piece not at its DC's corner
      {{0, 0, 4, 3}, {16, 7}},                            // the bottom-right corner of the area
  };
  for (const Piece& p : pieces) {
    SCOPED_TRACE("origin " + At(p.origin.X, p.origin.Y) + " rect " + At(p.r.Left, p.r.Top));
    PixelSurface s(20, 10, kUntouched);
    DrawBackgroundSection(s.DC(), p.r, kArea, p.origin, kFill, tile.get(), bgtTileBitmap);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) {
        COLORREF want =
            p.r.Contains(TPoint(x, y)) ? TileColor(x + p.origin.X, y + p.origin.Y) : kUntouched;
        ASSERT_EQ(s.At(x, y), want) << At(x, y);
      }
  }
}

TEST_F(BackgroundSectionTest, TwoAdjacentPiecesJoinWithoutASeam) {
  // The host is one 20 x 10 picture: the left 7 columns in one DC, the
  // rest in another, as two linked controls side by side would paint them.
  PixelSurface left(7, 10, kUntouched), right(13, 10, kUntouched);
  DrawBackgroundSection(left.DC(), TRect(0, 0, 7, 10), kArea, TPoint(0, 0), kFill, tile.get(),
                        bgtTileBitmap);
  DrawBackgroundSection(right.DC(), TRect(0, 0, 13, 10), kArea, TPoint(7, 0), kFill, tile.get(),
                        bgtTileBitmap);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(x < 7 ? left.At(x, y) : right.At(x - 7, y), TileColor(x, y)) << At(x, y);
}

TEST_F(BackgroundSectionTest, StretchCoversTheAreaOnceAcrossPieces) {
  // A 2 x 2 picture over 20 x 10: each source pixel covers a 10 x 5 quarter.
  auto quarters = fixtures::MakeBitmap(
      2, 2, {{RGB(255, 0, 0), RGB(0, 255, 0)}, {RGB(0, 0, 255), RGB(255, 255, 0)}});
  auto want = [](int x, int y) {
    static const COLORREF q[2][2] = {{RGB(255, 0, 0), RGB(0, 255, 0)},
                                     {RGB(0, 0, 255), RGB(255, 255, 0)}};
    return q[y / 5][x / 10];
  };
  PixelSurface whole(20, 10, kUntouched), right(10, 10, kUntouched);
  DrawBackgroundSection(whole.DC(), TRect(0, 0, 20, 10), kArea, TPoint(0, 0), kFill, quarters.get(),
                        bgtStretchBitmap);
  DrawBackgroundSection(right.DC(), TRect(0, 0, 10, 10), kArea, TPoint(10, 0), kFill,
                        quarters.get(), bgtStretchBitmap);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      ASSERT_EQ(whole.At(x, y), want(x, y)) << At(x, y);
      if (x >= 10) {
        ASSERT_EQ(right.At(x - 10, y), want(x, y)) << "right piece " << At(x, y);
      }
    }
}

TEST_F(BackgroundSectionTest, CentreAndTopLeftPlaceThePictureInTheFillColour) {
  struct Row {
    TKlBkGndType type;
    TPoint corner;  // where the 3 x 2 picture lands in the 20 x 10 area
  } rows[] = {{bgtCenterBitmap, {9, 4}}, {bgtTopLeftBitmap, {0, 0}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(GetEnumName(TypeInfoOf<TKlBkGndType>(), r.type));
    PixelSurface s(20, 10, kUntouched);
    DrawBackgroundSection(s.DC(), TRect(0, 0, 20, 10), kArea, TPoint(0, 0), kFill, tile.get(),
                          r.type);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) {
        int px = x - r.corner.X, py = y - r.corner.Y;
        bool inPicture = px >= 0 && px < 3 && py >= 0 && py < 2;
        // Every pixel of the picture, its last column and row included.
        COLORREF want = inPicture ? SixColors[py][px] : static_cast<COLORREF>(kFill);
        ASSERT_EQ(s.At(x, y), want) << At(x, y);
      }
  }
}

TEST_F(BackgroundSectionTest, CentredPictureSeenThroughAPieceWithItsOrigin) {
  // The right half of the host, x 10..19: the picture's columns 9..11 show
  // from host x 10 on, at DC x 0 and 1.
  PixelSurface s(10, 10, kUntouched);
  DrawBackgroundSection(s.DC(), TRect(0, 0, 10, 10), kArea, TPoint(10, 0), kFill, tile.get(),
                        bgtCenterBitmap);
  EXPECT_EQ(s.At(0, 4), SixColors[0][1]);
  EXPECT_EQ(s.At(1, 5), SixColors[1][2]);
  EXPECT_EQ(s.At(2, 4), static_cast<COLORREF>(kFill));
  EXPECT_EQ(s.At(0, 3), static_cast<COLORREF>(kFill));
}

TEST_F(BackgroundSectionTest, ColourFillPaintsOnlyTheRectangle) {
  PixelSurface s(20, 10, kUntouched);
  DrawBackgroundSection(s.DC(), TRect(2, 2, 6, 5), kArea, TPoint(0, 0), kFill, tile.get(),
                        bgtColorFill);
  EXPECT_EQ(s.At(2, 2), static_cast<COLORREF>(kFill));
  EXPECT_EQ(s.At(5, 4), static_cast<COLORREF>(kFill));
  EXPECT_EQ(s.At(6, 4), kUntouched);
  EXPECT_EQ(s.At(5, 5), kUntouched);
}

TEST_F(BackgroundSectionTest, GradientTypesPaintNothingHere) {
  for (TKlBkGndType type : {bgtHorzGradient, bgtVertGradient}) {
    PixelSurface s(20, 10, kUntouched);
    DrawBackgroundSection(s.DC(), TRect(0, 0, 20, 10), kArea, TPoint(0, 0), kFill, tile.get(),
                          type);
    EXPECT_EQ(s.At(0, 0), kUntouched);
    EXPECT_EQ(s.At(19, 9), kUntouched);
  }
}

TEST_F(BackgroundSectionTest, PartOutsideTheAreaGetsTheColour) {
  // Host x 15..24 of a 20-wide area: host x 20..24 (DC x 5..9) lie outside.
  for (TKlBkGndType type : {bgtStretchBitmap, bgtCenterBitmap, bgtTopLeftBitmap}) {
    SCOPED_TRACE(GetEnumName(TypeInfoOf<TKlBkGndType>(), type));
    PixelSurface s(10, 10, kUntouched);
    DrawBackgroundSection(s.DC(), TRect(0, 0, 10, 10), kArea, TPoint(15, 0), kFill, tile.get(),
                          type);
    for (int y = 0; y < 10; ++y)
      for (int x = 5; x < 10; ++x) ASSERT_EQ(s.At(x, y), static_cast<COLORREF>(kFill)) << At(x, y);
  }
  // Stretched, the part inside still shows the picture (its right column).
  PixelSurface s(10, 10, kUntouched);
  DrawBackgroundSection(s.DC(), TRect(0, 0, 10, 10), kArea, TPoint(15, 0), kFill, tile.get(),
                        bgtStretchBitmap);
  EXPECT_EQ(s.At(4, 0), SixColors[0][2]);
  EXPECT_EQ(s.At(4, 9), SixColors[1][2]);
}

TEST_F(BackgroundSectionTest, EmptyPictureFillsAndReturns) {
  fixtures::Owned<TBitmap> empty = fixtures::Make<TBitmap>();
  for (TKlBkGndType type : {bgtTileBitmap, bgtStretchBitmap, bgtCenterBitmap, bgtTopLeftBitmap}) {
    SCOPED_TRACE(GetEnumName(TypeInfoOf<TKlBkGndType>(), type));
    for (TBitmap* bitmap : {empty.get(), static_cast<TBitmap*>(nullptr)}) {
      PixelSurface s(20, 10, kUntouched);
      // A painter that steps by the picture's size would never return here.
      DrawBackgroundSection(s.DC(), TRect(0, 0, 20, 10), kArea, TPoint(0, 0), kFill, bitmap, type);
      EXPECT_EQ(s.At(0, 0), static_cast<COLORREF>(kFill));
      EXPECT_EQ(s.At(19, 9), static_cast<COLORREF>(kFill));
    }
  }
}

// --- DrawExtendedBackground

class ExtendedBackgroundTest : public BackgroundSectionTest {
 protected:
  // Phase and origin rectangles start at (0, 0), as every caller passes them.
  void Paint(PixelSurface& s, TKlBkGndType type, TBitmap* bitmap, const TRect& clip,
             const TRect& area) {
    DrawExtendedBackground(s.DC(), area, type, bitmap, kFill, clip, area, area);
  }
};

TEST_F(ExtendedBackgroundTest, TilesFromTheAreaCornerInsideTheClip) {
  // Area from (1, 1): the tiles start there; the clip cuts rows and columns
  // off on every side, skipping whole rows above it.
  const TRect area(1, 1, 20, 10), clip(4, 5, 17, 9);
  PixelSurface s(20, 10, kUntouched);
  Paint(s, bgtTileBitmap, tile.get(), clip, area);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      COLORREF want = clip.Contains(TPoint(x, y)) ? TileColor(x - 1, y - 1) : kUntouched;
      ASSERT_EQ(s.At(x, y), want) << At(x, y);
    }
}

TEST_F(ExtendedBackgroundTest, EveryTypeOverTheWholeArea) {
  PixelSurface colour(20, 10, kUntouched), centre(20, 10, kUntouched), topLeft(20, 10, kUntouched);
  Paint(colour, bgtColorFill, tile.get(), kArea, kArea);
  Paint(centre, bgtCenterBitmap, tile.get(), kArea, kArea);
  Paint(topLeft, bgtTopLeftBitmap, tile.get(), kArea, kArea);
  EXPECT_EQ(colour.At(7, 7), static_cast<COLORREF>(kFill));
  EXPECT_EQ(centre.At(9, 4), SixColors[0][0]);
  EXPECT_EQ(centre.At(11, 5), SixColors[1][2]);
  EXPECT_EQ(centre.At(12, 5), static_cast<COLORREF>(kFill));
  EXPECT_EQ(centre.At(8, 4), static_cast<COLORREF>(kFill));
  EXPECT_EQ(topLeft.At(2, 1), SixColors[1][2]);
  EXPECT_EQ(topLeft.At(3, 1), static_cast<COLORREF>(kFill));

  auto quarters = fixtures::MakeBitmap(
      2, 2, {{RGB(255, 0, 0), RGB(0, 255, 0)}, {RGB(0, 0, 255), RGB(255, 255, 0)}});
  PixelSurface stretch(20, 10, kUntouched);
  Paint(stretch, bgtStretchBitmap, quarters.get(), TRect(5, 0, 20, 10), kArea);
  EXPECT_EQ(stretch.At(4, 0), kUntouched);  // outside the clip
  EXPECT_EQ(stretch.At(5, 0), RGB(255, 0, 0));
  EXPECT_EQ(stretch.At(19, 0), RGB(0, 255, 0));
  EXPECT_EQ(stretch.At(19, 9), RGB(255, 255, 0));
}

TEST_F(ExtendedBackgroundTest, EmptyPictureFillsTheClipAndReturns) {
  fixtures::Owned<TBitmap> empty = fixtures::Make<TBitmap>();
  for (TKlBkGndType type : {bgtTileBitmap, bgtStretchBitmap, bgtCenterBitmap, bgtTopLeftBitmap}) {
    SCOPED_TRACE(GetEnumName(TypeInfoOf<TKlBkGndType>(), type));
    PixelSurface s(20, 10, kUntouched);
    Paint(s, type, empty.get(), TRect(2, 2, 8, 8), kArea);
    EXPECT_EQ(s.At(2, 2), static_cast<COLORREF>(kFill));
    EXPECT_EQ(s.At(7, 7), static_cast<COLORREF>(kFill));
    EXPECT_EQ(s.At(8, 8), kUntouched);
  }
}

}  // namespace ext_bkgnd_test
