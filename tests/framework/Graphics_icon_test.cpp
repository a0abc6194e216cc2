// Icon images whose headers promise more than they hold: refused before the
// platform's icon reader sees them, and damaged copies of a valid icon file
// that load or are refused, never read past their bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Graphics.h"
#include "IconFixture.h"

namespace icon_check_test {

using namespace icon_fixture;

// Loads File, read in place right before a page that may not be read; the
// message of the error it raises ("" when it loads).
std::string LoadGuarded(TIcon& Icon, const Bytes& File) {
  GuardedBytes guarded(File);
  TCustomMemoryStream stream;
  stream.SetPointer(const_cast<uint8_t*>(guarded.data()), static_cast<int64_t>(File.size()));
  try {
    Icon.LoadFromStream(&stream);
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "";
}

TEST(IconImageCheck, ImagesThatPromiseMoreThanTheyHoldAreRefused) {
  for (const DamagedImage& d : DamagedIconImages()) {
    SCOPED_TRACE(d.name);
    TIcon icon;
    // Alone, and after a valid image: every image of the file is checked,
    // not only the one of the size asked for.
    EXPECT_EQ(LoadGuarded(icon, IconFile({d.image})), "Icon image is not valid");
    EXPECT_EQ(LoadGuarded(icon, IconFile({IconImage(32, 32, 32), d.image})),
              "Icon image is not valid");
    EXPECT_TRUE(icon.Empty());
  }
}

TEST(IconImageCheck, ValidImagesLoad) {
  for (const DamagedImage& v : ValidIconImages()) {
    SCOPED_TRACE(v.name);
    TIcon icon;
    ASSERT_EQ(LoadGuarded(icon, IconFile({v.image})), "");
    int32_t w;
    std::memcpy(&w, &v.image[kWidth], 4);
    EXPECT_EQ(icon.Width(), w);
    EXPECT_NE(icon.Handle(), nullptr);
  }
  // A PNG-coded image is left to the platform's own check.
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  TIcon icon;
  const std::string error = LoadGuarded(icon, IconFile({png}));
  EXPECT_TRUE(error.empty() || error == "Icon image is not valid") << error;
}

// Offsets and widths of the fields of a two-image icon file: the directory
// and each image's bitmap header.
std::vector<std::pair<size_t, int>> IconFields(const Bytes& File) {
  std::vector<std::pair<size_t, int>> fields{{2, 2}, {4, 2}};
  uint16_t count;
  std::memcpy(&count, &File[4], 2);
  for (size_t i = 0; i < count; ++i) {
    const size_t e = 6 + 16 * i;
    for (size_t f : {0, 1, 2}) fields.push_back({e + f, 1});
    for (size_t f : {4, 6}) fields.push_back({e + f, 2});
    for (size_t f : {8, 12}) fields.push_back({e + f, 4});
    uint32_t offset;
    std::memcpy(&offset, &File[e + 12], 4);
    for (size_t f : {size_t{kHeaderSize}, size_t{kWidth}, size_t{kHeight}, size_t{16}, size_t{20},
                     size_t{kColoursUsed}})
      fields.push_back({offset + f, 4});
    fields.push_back({offset + kBitCount, 2});
  }
  return fields;
}

TEST(IconImageCheck, DamagedCopiesLoadOrAreRefused) {
  const Bytes pristine = IconFile({IconImage(16, 16, 4), IconImage(32, 32, 32)});
  const std::vector<std::pair<size_t, int>> fields = IconFields(pristine);
  std::mt19937 random(20261213);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const uint32_t values[] = {0,          1,          3,          7,         12,     39,
                             40,         0x101,      0x200,      0x201,     0x7FFE, 0xFFFF,
                             0x40000010, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFE0};
  int loaded = 0, refused = 0;
  for (int copy = 0; copy < 10000; ++copy) {
    Bytes file = pristine;
    const int damages = 1 + static_cast<int>(pick(3));
    for (int d = 0; d < damages && !file.empty(); ++d) {
      switch (pick(4)) {
        case 0:  // random bytes
          for (size_t n = 1 + pick(4); n > 0; --n) file[pick(file.size())] = uint8_t(random());
          break;
        case 1:  // cut
          file.resize(pick(file.size()));
          break;
        default: {  // a field set to a telling value
          auto [at, width] = fields[pick(fields.size())];
          const uint32_t v = values[pick(std::size(values))];
          if (at + width <= file.size()) std::memcpy(&file[at], &v, width);
        }
      }
    }
    TIcon icon;
    // Asking for the other image's size hands that one to the platform.
    if (copy % 2) icon.SetWidth(16);
    const std::string error = LoadGuarded(icon, file);
    if (error.empty()) {
      ++loaded;
      ASSERT_NE(icon.Handle(), nullptr) << "copy " << copy;
      ASSERT_GT(icon.Width(), 0) << "copy " << copy;
    } else {
      ++refused;
      ASSERT_EQ(error, "Icon image is not valid") << "copy " << copy;
    }
  }
  // Both outcomes occur: the damage is neither always fatal nor always harmless.
  EXPECT_GT(loaded, 1000);
  EXPECT_GT(refused, 1000);
}

}  // namespace icon_check_test
