/*
 * Draws a skin picture and builds matching region data in memory, then gives both to a skin
 * control on the form. The constructor's owning pointers free picture and stream when it ends.
 * Picture, region and form bounds must agree on 247 x 114.
 */
#include <vector>

#include "Bitmaps.h"
#include "DemoForms.h"

namespace {

// The skin: a blue panel with a lighter title band and a field, 247 x 114.
TBitmap* SkinPicture() {
  TBitmap* b = Create<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(247, 114);
  TCanvas* c = b->Canvas();
  for (int y = 0; y < 114; ++y) {
    // The shade loses one step every two rows, from 150 at the top to 94 in row 113, so blue runs
    // from 230 down to 174.
    const int shade = 150 - y / 2;
    c->Brush()->SetColor(TColor(RGB(40, shade / 2 + 40, shade + 80)));
    c->FillRect(TRect(0, y, 247, y + 1));
  }
  c->Brush()->SetColor(TColor(RGB(90, 140, 220)));
  c->FillRect(TRect(0, 0, 247, 26));
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetName("Arial");
  c->Font()->SetColor(clWhite);
  c->Font()->SetHeight(-14);
  c->Font()->SetStyle(TFontStyles{fsBold});
  c->TextOut(20, 5, "Keyloom");
  c->Font()->SetHeight(-11);
  c->Font()->SetStyle(TFontStyles());
  c->TextOut(20, 38, "Master password:");
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWhite);
  c->Pen()->SetColor(TColor(RGB(20, 40, 90)));
  c->Rectangle(20, 56, 227, 78);
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clBlack);
  c->TextOut(26, 60, "\x95\x95\x95\x95\x95\x95\x95\x95");
  c->Font()->SetColor(TColor(RGB(220, 230, 255)));
  c->TextOut(20, 88, "Drag the window by its picture.");
  return b;
}

// Stored region data as the log-in box keeps it: the byte count, then the
// system's region data of a rectangle with rounded corners.
TMemoryStream* RoundedMask2() {
  // The region leaves out its right and bottom edges, so 248 x 115 covers a picture of 247 x 114.
  HRGN rounded = CreateRoundRectRgn(0, 0, 248, 115, 30, 30);
  // With a null buffer the call only returns the bytes needed; the second call fills them.
  const DWORD size = GetRegionData(rounded, 0, nullptr);
  std::vector<uint8_t> data(size);
  GetRegionData(rounded, size, reinterpret_cast<RGNDATA*>(data.data()));
  DeleteObject(rounded);
  TMemoryStream* s = Create<TMemoryStream>();
  const int32_t count = static_cast<int32_t>(size);
  s->WriteBuffer(&count, sizeof count);
  s->WriteBuffer(data.data(), count);
  // Reading starts at the current position, so the stream is rewound.
  s->SetPosition(0);
  return s;
}

}  // namespace

TSkinFormDemo::TSkinFormDemo(TComponent* AOwner) : TForm(AOwner) {
  TSkinForm* skin = Create<TSkinForm>(this);
  skin->SetParent(this);
  skin->SetAutoSize(true);
  TOwnedPtr<TBitmap> picture(SkinPicture());
  skin->Picture()->SetBitmap(picture.get());
  TOwnedPtr<TMemoryStream> mask(RoundedMask2());
  skin->ReadMask2(mask.get());
  SetBounds(300, 250, 247, 114);
}
