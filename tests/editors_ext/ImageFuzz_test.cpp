// Damaged picture values: every one loads as a picture or as an empty one,
// without large allocations.
#include <gtest/gtest.h>
#include <psapi.h>

#include <random>

#include "ImageFixture.h"
#include "Variants.h"

using namespace image_fixture;

namespace {

SIZE_T PeakCommit() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return c.PeakPagefileUsage;
}

// One damaged copy of a valid file.
AnsiString Mutate(const AnsiString& AFile, std::mt19937& ARandom) {
  AnsiString v = AFile;
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(ARandom() % n) : 0; };
  switch (ARandom() % 6) {
    case 0:  // truncated
      v.resize(pick(v.size()));
      break;
    case 1:  // bytes changed
      for (int i = 1 + static_cast<int>(ARandom() % 8); i > 0; --i)
        v[pick(v.size())] = static_cast<char>(ARandom());
      break;
    case 2: {  // a size, count or offset in the headers enlarged
      const uint32_t values[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x0000FFFFu, 0x00010000u, 0x40000000u};
      const size_t at = pick(std::min<size_t>(v.size(), 120) - 3);
      const uint32_t value = values[ARandom() % 5];
      v.replace(at, 4, reinterpret_cast<const char*>(&value), 4);
      break;
    }
    case 3: {  // a 16-bit field enlarged (JPEG and icon sizes)
      const size_t at = pick(v.size() - 1);
      v[at] = '\xFF';
      v[at + 1] = static_cast<char>(ARandom() | 0x80);
      break;
    }
    case 4:  // a header with a wrong length
      v = ValueHeader(static_cast<uint32_t>(v.size() + 1 + ARandom() % 100)) + v;
      break;
    default:  // a header with the right length over damaged data
      v[pick(v.size())] ^= static_cast<char>(1 + ARandom() % 255);
      v = ValueHeader(static_cast<uint32_t>(v.size())) + v;
      break;
  }
  return v;
}

}  // namespace

namespace {

struct Source {
  const char* className;
  AnsiString file;
};

void RunDamagedValues(const std::vector<Source>& sources, int runs) {
  std::mt19937 random(20261213);
  TPicture picture;
  TOwnedPtr<TBitmap> target = MakeBitmap(8, 8);
  const SIZE_T peakBefore = PeakCommit();
  int loaded = 0;
  for (int i = 0; i < runs; ++i) {
    const Source& s = sources[i % sources.size()];
    const AnsiString value = Mutate(s.file, random);
    LoadPictureFromValue(&picture, GetGraphicClassByName(s.className), Variant(value));
    TGraphic* g = picture.Graphic();
    if (!g || g->Empty()) continue;
    ++loaded;
    // Drawing decodes what loading may have deferred.
    try {
      target->Canvas()->StretchDraw(TRect(0, 0, 8, 8), g);
    } catch (const Exception&) {
    }
  }
  EXPECT_LT(PeakCommit() - peakBefore, static_cast<SIZE_T>(kxMaxPictureValuePixelBytes));
  // Some damage leaves a readable picture: the run did exercise the decoders.
  EXPECT_GT(loaded, runs / 100);
  ::testing::Test::RecordProperty("loaded", loaded);
}

}  // namespace

TEST(PictureValueFuzz, DamagedFilesLoadOrEndEmpty) {
  RunDamagedValues({{"TBitmap", BitmapFile(7, 5)},
                    {"TIcon", IconFile()},
                    {"TMetafile", MetafileFile(false)},
                    {"TJPEGImage", JpegFile(16, 12)}},
                   10000);
}

// Damaged enhanced metafiles still reach a crash in the system's playback
// that the record checks do not yet catch; enable when they do.
TEST(PictureValueFuzz, DISABLED_DamagedEnhancedMetafilesLoadOrEndEmpty) {
  RunDamagedValues({{"TMetafile", MetafileFile(true)}}, 2000);
}
