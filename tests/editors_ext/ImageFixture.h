// Image files made in memory and an image editor on a shown form.
#pragma once

#include <windows.h>

#include "../framework/FormsFixture.h"
#include "Bitmaps.h"
#include "ExtTestEnvironment.h"
#include "Icons.h"
#include "Jpeg.h"
#include "Metafiles.h"
#include "kxImage.h"

namespace image_fixture {

inline AnsiString StreamBytes(TMemoryStream& S) {
  return AnsiString(static_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

inline AnsiString GraphicBytes(TGraphic* G) {
  TMemoryStream s;
  G->SaveToStream(&s);
  return StreamBytes(s);
}

// A bitmap of the size with a diagonal of red pixels on white.
inline TOwnedPtr<TBitmap> MakeBitmap(int W, int H) {
  TOwnedPtr<TBitmap> b(Create<TBitmap>());
  b->SetWidth(W);
  b->SetHeight(H);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(TRect(0, 0, W, H));
  for (int i = 0; i < std::min(W, H); ++i) b->Canvas()->SetPixels(i, i, clRed);
  return b;
}

inline AnsiString BitmapFile(int W, int H) { return GraphicBytes(MakeBitmap(W, H).get()); }

inline AnsiString JpegFile(int W, int H) {
  TOwnedPtr<TJPEGImage> j(Create<TJPEGImage>());
  j->Assign(MakeBitmap(W, H).get());
  j->JPEGNeeded();
  return GraphicBytes(j.get());
}

// A 16 by 16 icon of 32 bits a pixel with its AND mask.
inline AnsiString IconFile() {
  const int w = 16, h = 16;
  AnsiString f;
  auto put16 = [&](uint16_t v) { f.append(reinterpret_cast<const char*>(&v), 2); };
  auto put32 = [&](uint32_t v) { f.append(reinterpret_cast<const char*>(&v), 4); };
  const uint32_t imageSize = 40 + w * h * 4 + h * 4;
  put16(0), put16(1), put16(1);
  f += static_cast<char>(w), f += static_cast<char>(h), f += '\0', f += '\0';
  put16(1), put16(32), put32(imageSize), put32(22);
  put32(40), put32(w), put32(h * 2), put16(1), put16(32), put32(0), put32(0), put32(0), put32(0),
      put32(0), put32(0);
  for (int i = 0; i < w * h; ++i) put32(0xFF0000FFu + static_cast<uint32_t>(i));
  for (int i = 0; i < h; ++i) put32(0);
  return f;
}

inline AnsiString MetafileFile(bool AEnhanced) {
  TOwnedPtr<TMetafile> m(Create<TMetafile>());
  {
    TMetafileCanvas c(m.get(), nullptr);
    c.Brush()->SetColor(clBlue);
    c.Rectangle(0, 0, 30, 20);
    c.TextOut(2, 2, "ab");
  }
  m->SetEnhanced(AEnhanced);
  return GraphicBytes(m.get());
}

// The optional header of a picture value: 1, $0100, then the length.
inline AnsiString ValueHeader(uint32_t ALength) {
  AnsiString h("\x01\x00\x00\x01", 4);
  h.append(reinterpret_cast<const char*>(&ALength), 4);
  return h;
}

class ImageTest : public FormControlsTest {
 protected:
  static void SetUpTestSuite() { InitializeImage(); }
};

}  // namespace image_fixture
