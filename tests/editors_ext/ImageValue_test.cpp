// The picture value format and the graphic class registry.
#include <gtest/gtest.h>

#include "ImageFixture.h"
#include "Variants.h"

using namespace image_fixture;

namespace {

// A missing graphic and a graphic without content both count as empty, so the tests accept either
// result of a load that fails.
bool IsEmpty(TPicture& P) { return !P.Graphic() || P.Graphic()->Empty(); }

// A bitmap that counts the times it is handed data to read.
class TCountingBitmap : public TBitmap {
  KL_CLASS(TCountingBitmap, TBitmap)
 public:
  // Counted before the inherited read, so a read that raises an exception is counted too.
  void LoadFromStream(TStream* Stream) override {
    ++loads;
    TBitmap::LoadFromStream(Stream);
  }
  // Static because the tests hand LoadPictureFromValue a class, not an object they could ask
  // afterwards. A test has to set it to zero before it counts.
  static inline int loads = 0;
};

}  // namespace

TEST(PictureValue, ReadsTheValueOrEndsEmpty) {
  const AnsiString bmp = BitmapFile(5, 3);
  const uint32_t n = static_cast<uint32_t>(bmp.size());
  struct Case {
    const char* name;
    Variant value;
    bool loads;
  };
  // A header takes eight bytes: four fixed ones and a 32-bit length. Seven bytes are one short of
  // that, ValueHeader(0) alone is a header with nothing behind it, and n + 1 promises one byte
  // more than follows.
  const Case cases[] = {
      {"not a string", Variant(42), false},
      {"Null", Null(), false},
      {"seven bytes", Variant(AnsiString("BM12345")), false},
      {"header of length 0 alone", Variant(ValueHeader(0)), false},
      {"header and a bitmap", Variant(ValueHeader(n) + bmp), true},
      {"header of a wrong length", Variant(ValueHeader(n + 1) + bmp), false},
      {"a bitmap without header", Variant(bmp), true},
      {"garbage", Variant(AnsiString("definitely not an image file")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPicture p;
    // A picture already there must go when the value does not load.
    p.SetBitmap(MakeBitmap(2, 2).get());
    LoadPictureFromValue(&p, &TBitmap::StaticClass(), c.value);
    EXPECT_EQ(!IsEmpty(p), c.loads);
    if (c.loads) {
      // The size differs from the 2 by 2 bitmap set before, so a picture left in place could not
      // pass.
      EXPECT_EQ(p.Width(), 5);
      EXPECT_EQ(p.Height(), 3);
      EXPECT_TRUE(p.Graphic()->InheritsFrom(&TBitmap::StaticClass()));
    }
  }
}

TEST(PictureValue, WithoutAClassThePictureBitmapReadsTheData) {
  TPicture p;
  // With a null class the data still has to be a bitmap; the result is a TBitmap of the file's own
  // height.
  LoadPictureFromValue(&p, nullptr, Variant(BitmapFile(4, 7)));
  ASSERT_NE(p.Graphic(), nullptr);
  EXPECT_TRUE(p.Graphic()->InheritsFrom(&TBitmap::StaticClass()));
  EXPECT_EQ(p.Height(), 7);
}

TEST(PictureValue, WritesTheGraphicsOwnBytesWithoutHeader) {
  const AnsiString bmp = BitmapFile(6, 4);
  TPicture p;
  LoadPictureFromValue(&p, &TBitmap::StaticClass(),
                       Variant(ValueHeader(static_cast<uint32_t>(bmp.size())) + bmp));
  // The value was read with a header. Saving gives the graphic's stream and the same bytes as the
  // bare file, so the eight header bytes are dropped and the bitmap survives the round trip.
  EXPECT_EQ(SavePictureToValue(&p), GraphicBytes(p.Graphic()));
  EXPECT_EQ(SavePictureToValue(&p), bmp);

  TPicture empty;
  EXPECT_EQ(SavePictureToValue(&empty), "");
  // A picture holding a bitmap without a size saves as an empty value, as does a picture with no
  // graphic.
  empty.SetBitmap(Create<TBitmap>());
  EXPECT_EQ(SavePictureToValue(&empty), "");
}

TEST(PictureValue, EachRegisteredClassReadsItsOwnFiles) {
  struct Case {
    const char* className;
    AnsiString file;
  };
  // TMetafile appears twice because the one class has to read both the enhanced and the older
  // format.
  const Case cases[] = {{"TJPEGImage", JpegFile(9, 5)},
                        {"TIcon", IconFile()},
                        {"TMetafile", MetafileFile(true)},
                        {"TMetafile", MetafileFile(false)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    TGraphicClass cls = GetGraphicClassByName(c.className);
    ASSERT_NE(cls, nullptr);
    TPicture p;
    LoadPictureFromValue(&p, cls, Variant(c.file));
    ASSERT_FALSE(IsEmpty(p));
    // Compares the exact class; a descendant would not do.
    EXPECT_EQ(p.Graphic()->ClassType(), cls);
    // And the wrong class fails to an empty picture.
    LoadPictureFromValue(&p, &TBitmap::StaticClass(), Variant(c.file));
    // The picture still held the graphic of the first load, so this also shows that a failed load
    // clears it.
    EXPECT_TRUE(IsEmpty(p));
  }
}

TEST(PictureValue, RefusesAHugeBitmapFromItsDeclaredSizeAtOnce) {
  // A bitmap header declaring 65535 by 65535 pixels in 100 bytes.
  AnsiString bmp = BitmapFile(2, 2);
  bmp.resize(100, '\0');
  const int32_t side = 65535;
  // In a bitmap file the width is at byte 18, after the 14-byte file header and the 4-byte size of
  // the info header; the height follows at 22. At four bytes a pixel, 65535 by 65535 comes to
  // about 17 GB, more than 32 bits can count.
  bmp.replace(18, 4, reinterpret_cast<const char*>(&side), 4);
  bmp.replace(22, 4, reinterpret_cast<const char*>(&side), 4);
  EXPECT_GT(PictureDataDeclaredPixelBytes(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size()),
            kxMaxPictureValuePixelBytes);
  // Refused from the header alone: the bitmap is never handed the data.
  TCountingBitmap::loads = 0;
  TPicture p;
  LoadPictureFromValue(&p, &TCountingBitmap::StaticClass(), Variant(bmp));
  EXPECT_TRUE(IsEmpty(p));
  EXPECT_EQ(0, TCountingBitmap::loads);
  // A bitmap of a sensible size is.
  LoadPictureFromValue(&p, &TCountingBitmap::StaticClass(), Variant(BitmapFile(2, 2)));
  EXPECT_FALSE(IsEmpty(p));
  EXPECT_EQ(1, TCountingBitmap::loads);
}

TEST(PictureValue, ReadsDeclaredSizesOfEachFormat) {
  const AnsiString jpeg = JpegFile(40, 30);
  // The figure is the decoded size at four bytes a pixel, 4800 here, and not the length of the
  // compressed data.
  EXPECT_EQ(
      PictureDataDeclaredPixelBytes(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()),
      40 * 30 * 4);
  const AnsiString bmp = BitmapFile(40, 30);
  EXPECT_EQ(PictureDataDeclaredPixelBytes(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size()),
            40 * 30 * 4);
  // A JPEG frame of 65535 by 65535 is refused before decoding.
  AnsiString big = jpeg;
  const size_t sof = big.find("\xFF\xC0");
  ASSERT_NE(sof, AnsiString::npos);
  // After the two marker bytes come two bytes of segment length and one of precision, so the
  // height is at 5 and 6 and the width at 7 and 8.
  big[sof + 5] = big[sof + 6] = big[sof + 7] = big[sof + 8] = '\xFF';
  TPicture p;
  LoadPictureFromValue(&p, &TJPEGImage::StaticClass(), Variant(big));
  EXPECT_TRUE(IsEmpty(p));
}

TEST(GraphicClasses, RegistryOrderAndCaseInsensitiveNames) {
  const auto& classes = GetRegisteredGraphicClasses();
  // Stops the test here on a shorter list, since the lines below index up to 3.
  ASSERT_EQ(classes.size(), 4u);
  EXPECT_EQ(classes[0], &TBitmap::StaticClass());
  EXPECT_EQ(classes[1], &TIcon::StaticClass());
  EXPECT_EQ(classes[2], &TMetafile::StaticClass());
  EXPECT_EQ(classes[3], &TJPEGImage::StaticClass());
  // Registering a class a second time adds no entry.
  RegisterGraphicClass(&TIcon::StaticClass());
  EXPECT_EQ(GetRegisteredGraphicClasses().size(), 4u);
  EXPECT_EQ(GetGraphicClassByName("tjpegimage"), &TJPEGImage::StaticClass());
  EXPECT_EQ(GetGraphicClassByName("TBITMAP"), &TBitmap::StaticClass());
  EXPECT_EQ(GetGraphicClassByName("TGifImage"), nullptr);
}

TEST(GraphicClasses, PropertiesFindTheClassByNameAndIgnoreUnknownNames) {
  TOwnedPtr<TkxImageProperties> props(Create<TkxImageProperties>(nullptr));
  EXPECT_EQ(props->GraphicClass(), &TBitmap::StaticClass());
  EXPECT_FALSE(props->IsGraphicClassNameStored());
  props->SetGraphicClassName("tjpegimage");
  EXPECT_EQ(props->GraphicClass(), &TJPEGImage::StaticClass());
  // The name reads back as the class spells it, not as it was typed.
  EXPECT_EQ(props->GraphicClassName(), "TJPEGImage");
  EXPECT_TRUE(props->IsGraphicClassNameStored());
  props->SetGraphicClassName("TNoSuchImage");
  EXPECT_EQ(props->GraphicClass(), &TJPEGImage::StaticClass());
  props->SetGraphicClassName("");
  EXPECT_EQ(props->GraphicClass(), nullptr);
  // The argument chooses what stands in for a missing class: true gives the bitmap class, false
  // gives null.
  EXPECT_EQ(props->GetGraphicClass(true), &TBitmap::StaticClass());
  EXPECT_EQ(props->GetGraphicClass(false), nullptr);

  TOwnedPtr<TkxImageProperties> copy(Create<TkxImageProperties>(nullptr));
  props->SetCaption("none");
  props->SetStretch(true);
  copy->Assign(props.get());
  // A new object starts with the bitmap class, so null here was copied.
  EXPECT_EQ(copy->GraphicClass(), nullptr);
  EXPECT_EQ(copy->Caption(), "none");
  EXPECT_TRUE(copy->Stretch());
  EXPECT_EQ(copy->GetDisplayText(Null(), true), WideString());
  EXPECT_EQ(copy->GetDisplayText(Variant(AnsiString("x")), true), StringToWideString("none"));
}

TEST(MemoryStreamReadOnly, ReadsInPlaceAndWritesNothing) {
  char data[] = "abcdef";
  TMemoryStreamReadOnly s(data, 6);
  char buf[3] = {};
  EXPECT_EQ(s.Read(buf, 3), 3);
  EXPECT_EQ(AnsiString(buf, 3), "abc");
  EXPECT_EQ(s.Write("XYZ", 3), 0);
  EXPECT_EQ(AnsiString(data), "abcdef");
  EXPECT_EQ(s.Size(), 6);
  // The refused write reports 0 bytes and leaves the position where the read of three bytes put
  // it.
  EXPECT_EQ(s.Position(), 3);
}
