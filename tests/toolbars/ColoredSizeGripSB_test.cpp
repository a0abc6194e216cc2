/*
 * Pixel tests for a status bar whose size grip is painted in a settable colour. The fixture builds
 * bars of a fixed 200 by 20 size, and a snapshot helper lets a bar paint itself into a bitmap that
 * the tests read point by point. One test checks chosen points of the grip, the other compares a
 * bar without a grip to a plain status bar.
 */
#include "ColoredSizeGripSB.h"

#include <gtest/gtest.h>

#include "../framework/FormsFixture.h"
#include "Bitmaps.h"
#include "ComCtrls.h"
#include "Forms.h"

namespace coloredsizegrip_test {

constexpr TColor kGrip = 0x3080C0;

class SizeGripTest : public FormControlsTest {
 protected:
  // The bar drawn by its own painting into a memory bitmap.
  static TBitmap* Snapshot(TStatusBar* Bar) {
    // The caller owns the returned bitmap, so the tests wrap it in Owned.
    Bar->HandleNeeded();
    TBitmap* b = Create<TBitmap>();
    // 24 bits keep each colour channel whole, so pixels can be compared for equality.
    b->SetPixelFormat(pf24bit);
    b->SetSize(Bar->Width(), Bar->Height());
    Bar->PaintTo(b->Canvas()->Handle(), 0, 0);
    return b;
  }
  template <class T>
  T* MakeBar(bool Grip) {
    T* bar = Make<T>();
    // A status bar aligns to the bottom by default, which would override the bounds set below.
    bar->SetAlign(alNone);
    bar->SetColor(TColor(0xE0E4E4));
    bar->SetSizeGrip(Grip);
    bar->SetBounds(0, 0, 200, 20);
    return bar;
  }
};

TEST_F(SizeGripTest, GripIsRepaintedInItsColour) {
  auto* bar = MakeBar<TColoredSizeGripSB>(true);
  EXPECT_EQ(clBtnFace, bar->SizeGripColor());
  bar->SetSizeGripColor(kGrip);
  form->Show();
  // Client (0, 0, 200, 20): the box is (184, 2, 199, 18); diagonals run
  // from the bottom edge (y 18) up to the right edge (x 199).
  EXPECT_EQ(TRect(184, 2, 199, 18), TColoredSizeGripSB::SizeGripRect(TRect(0, 0, 200, 20)));
  Owned<TBitmap> shot(Snapshot(bar));
  struct Pixel {
    int x, y;
    TColor color;
  };
  // System colours are index values; a pixel reads back as the resolved RGB value.
  const TColor hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow);
  // Points on one diagonal share x + y: (190, 14) and (198, 6) both give 204 and are highlight,
  // (192, 14) and (198, 8) both give 206 and are shadow.
  const Pixel pixels[] = {
      {185, 10, kGrip}, {191, 4, kGrip}, {197, 12, kGrip}, {184, 17, kGrip}, {190, 14, hi},
      {198, 6, hi},     {194, 14, hi},   {196, 16, hi},    {197, 18, hi},    {198, 17, hi},
      {198, 18, hi},    {192, 14, sh},   {198, 8, sh},     {195, 15, sh},    {197, 17, sh},
      {196, 14, sh},    {184, 2, sh},    {198, 2, sh},
  };
  for (const Pixel& p : pixels)
    EXPECT_EQ(p.color, shot->Canvas()->Pixels(p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(SizeGripTest, WithoutGripNothingIsPaintedOver) {
  auto* plain = MakeBar<TStatusBar>(false);
  auto* coloured = MakeBar<TColoredSizeGripSB>(false);
  coloured->SetSizeGripColor(kGrip);
  for (TStatusBar* b : {static_cast<TStatusBar*>(plain), static_cast<TStatusBar*>(coloured)}) {
    // Panels and text give both bars something that stray painting would cover.
    b->Panels()->Add()->SetWidth(60);
    b->Panels()->Add()->SetText("x");
  }
  form->Show();
  Owned<TBitmap> a(Snapshot(plain));
  Owned<TBitmap> b(Snapshot(coloured));
  int differ = 0, grip = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x) {
      differ += a->Canvas()->Pixels(x, y) != b->Canvas()->Pixels(x, y);
      grip += b->Canvas()->Pixels(x, y) == kGrip;
    }
  EXPECT_EQ(0, differ);
  EXPECT_EQ(0, grip);
}

}  // namespace coloredsizegrip_test
