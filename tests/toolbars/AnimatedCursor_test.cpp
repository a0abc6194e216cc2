/*
 * Builds animated cursor files in memory with the AniFixture helpers, loads them into a
 * TAnimatedCursorImage and compares the resulting frames with the icons that went in. Load carries
 * the bytes through a stream; Shown and Rates then reduce the frames to short lists, so a test can
 * state its result as colours and numbers. One image serves a whole test, so a second Load also
 * shows that a new file replaces the old one. Later tests feed malformed icons and randomly
 * damaged files from guarded memory, where reading too far faults.
 */
#include "AnimatedCursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../framework/FormsFixture.h"
#include "../framework/IconFixture.h"
#include "AniFixture.h"
#include "BitmapHelpers.h"
#include "IconList.h"
#include "Pictures.h"

namespace animatedcursor_test {

using namespace ani_test;

class AniTest : public FormsTest {
 protected:
  // The units are initialized before the image is created and TearDown goes the opposite way, so
  // the image is freed while both units are still up.
  void SetUp() override {
    FormsTest::SetUp();
    GraphicsUnit.Initialize();
    BitmapHelpersUnit.Initialize();
    image = Create<TAnimatedCursorImage>();
  }
  void TearDown() override {
    image->Free();
    BitmapHelpersUnit.Finalize();
    GraphicsUnit.Finalize();
    FormsTest::TearDown();
  }
  static void Load(TAnimatedCursorImage* Image, const Bytes& File) {
    TOwnedPtr<TMemoryStream> s = MakeOwned<TMemoryStream>();
    // An empty vector may have a null data pointer, so nothing is written for it and the loader
    // meets a stream of size 0.
    if (!File.empty()) s->WriteBuffer(File.data(), static_cast<int>(File.size()));
    // Writing leaves the position at the end; without the rewind the loader would start there and
    // find no data.
    s->SetPosition(0);
    Image->LoadFromStream(s.get());
  }
  void Load(const Bytes& File) { Load(image, File); }
  // The message of the error loading File raises ("" when it loads).
  std::string LoadError(const Bytes& File) {
    // Only Exception and its descendants become text; anything else thrown leaves the function and
    // fails the test.
    try {
      Load(File);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  // Saves the icon in file form, so it can be compared byte for byte with what Ico built.
  static Bytes IconBytes(TIcon* Icon) {
    TOwnedPtr<TMemoryStream> s = MakeOwned<TMemoryStream>();
    Icon->SaveToStream(s.get());
    auto* p = static_cast<uint8_t*>(s->Memory());
    // The bytes are copied out because the stream owns its memory and goes when the function
    // returns.
    return Bytes(p, p + s->Size());
  }
  // The frames' icons by their palette colour, and their rates.
  std::vector<int> Shown() {
    std::vector<int> colours;
    for (int i = 0; i < image->Count(); ++i) {
      Bytes b = IconBytes(image->Frames(i)->Icon());
      // The first pixel byte follows the 22 bytes of directory, the 40-byte bitmap header and the
      // 64-byte palette, at offset 126. It holds two equal pixels: kRed gives 0x99, and the low
      // four bits give 9 again. An icon too short to have that byte counts as -1, which matches no
      // colour.
      colours.push_back(b.size() > 22 + 40 + 64 ? b[22 + 40 + 64] & 15 : -1);
    }
    return colours;
  }
  std::vector<uint32_t> Rates() {
    std::vector<uint32_t> rates;
    for (int i = 0; i < image->Count(); ++i) rates.push_back(image->Frames(i)->Rate());
    return rates;
  }
  static Bytes Icons() {
    return List("fram",
                {Chunk("icon", Ico(kRed)), Chunk("icon", Ico(kLime)), Chunk("icon", Ico(kBlue))});
  }

  TAnimatedCursorImage* image = nullptr;
};

// ---------------------------------------------------------------------------
// Steps, rates and sequence

TEST_F(AniTest, WithoutSequenceTheIconsShowInFileOrderAtTheDefaultRate) {
  Load(Riff({Anih(3, 3, 10), Icons()}));
  ASSERT_EQ(image->Count(), 3);
  EXPECT_EQ(Shown(), std::vector<int>({kRed, kLime, kBlue}));
  EXPECT_EQ(Rates(), std::vector<uint32_t>({10, 10, 10}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(image->Frames(i)->FrameNumber(), i);
  EXPECT_EQ(image->Header().Frames, 3u);
  EXPECT_EQ(image->Header().Steps, 3u);
  EXPECT_EQ(image->ColorCount(), 16);
  EXPECT_EQ(IconBytes(image->Frames(1)->Icon()), Ico(kLime));
  EXPECT_EQ(std::string(image->Frames(1)->ChunkHeader().Id, 4), "icon");
  // The chunk size is that of the icon data alone, without the 8 bytes of id and size: 22 + 40 +
  // 64 + 128 + 64 = 318.
  EXPECT_EQ(image->Frames(1)->ChunkHeader().Size, Ico(kLime).size());
}

// Each rate or seq chunk serves one step, in file order, and only its first value counts. With one
// seq chunk of 2, 0, 1, step 0 takes icon 2 while steps 1 and 2 keep their own numbers, which
// gives blue, lime, blue; red is left over and follows at the end.
TEST_F(AniTest, RateAndSequenceChunksGiveOneValuePerStep) {
  struct Case {
    const char* name;
    Bytes chunks;
    std::vector<int> shown;
    std::vector<uint32_t> rates;
  } cases[] = {
      {"a rate chunk per step",
       Join({Chunk("rate", U32s({5})), Chunk("rate", U32s({6})), Chunk("rate", U32s({7}))}),
       {kRed, kLime, kBlue},
       {5, 6, 7}},
      {"one rate chunk listing all steps changes the first",
       Chunk("rate", U32s({5, 6, 7})),
       {kRed, kLime, kBlue},
       {5, 10, 10}},
      {"a seq chunk per step",
       Join({Chunk("seq ", U32s({2})), Chunk("seq ", U32s({0})), Chunk("seq ", U32s({1}))}),
       {kBlue, kRed, kLime},
       {10, 10, 10}},
      // The first icon is then named by no step and gets a frame of its own.
      {"one seq chunk listing all steps changes the first",
       Chunk("seq ", U32s({2, 0, 1})),
       {kBlue, kLime, kBlue, kRed},
       {10, 10, 10, 10}},
      {"chunks beyond the steps are ignored",
       Join({Chunk("rate", U32s({5})), Chunk("rate", U32s({6})), Chunk("rate", U32s({7})),
             Chunk("rate", U32s({8}))}),
       {kRed, kLime, kBlue},
       {5, 6, 7}},
  };
  for (Case& c : cases) {
    // The same three icons and default rate of 10 serve every case, so a difference in the result
    // comes from the chunks of that case.
    Load(Riff({Anih(3, 3, 10, 3), c.chunks, Icons()}));
    EXPECT_EQ(Shown(), c.shown) << c.name;
    EXPECT_EQ(Rates(), c.rates) << c.name;
  }
}

TEST_F(AniTest, SequenceNamingAnIconTwiceSharesItsImage) {
  Load(Riff({Anih(2, 3, 10, 3),
             Join({Chunk("seq ", U32s({0})), Chunk("seq ", U32s({1})), Chunk("seq ", U32s({0}))}),
             List("fram", {Chunk("icon", Ico(kRed)), Chunk("icon", Ico(kLime))})}));
  ASSERT_EQ(image->Count(), 3);
  EXPECT_EQ(Shown(), std::vector<int>({kRed, kLime, kRed}));
  // Equal pointers show that steps 0 and 2 hold one icon object; equal bytes would not tell
  // sharing from copying.
  EXPECT_EQ(image->Frames(0)->Icon(), image->Frames(2)->Icon());
  EXPECT_NE(image->Frames(0)->Icon(), image->Frames(1)->Icon());
  EXPECT_EQ(IconBytes(image->Frames(0)->Icon()), Ico(kRed));
  // A copy shares as the original does, with icons of its own.
  Owned<TAnimatedCursorImage> copy(Create<TAnimatedCursorImage>());
  copy->Assign(image);
  EXPECT_EQ(copy->Frames(0)->Icon(), copy->Frames(2)->Icon());
  // The copy must not point at the original's icons, since either image may be freed first.
  EXPECT_NE(copy->Frames(0)->Icon(), image->Frames(0)->Icon());
  EXPECT_EQ(IconBytes(copy->Frames(2)->Icon()), Ico(kRed));
  // A frame assigned from another gets an icon of its own.
  Owned<TIconFrame> frame(Create<TIconFrame>());
  EXPECT_TRUE(frame->Icon()->Empty());
  frame->Assign(image->Frames(0));
  EXPECT_NE(frame->Icon(), image->Frames(0)->Icon());
  EXPECT_EQ(IconBytes(frame->Icon()), Ico(kRed));
  EXPECT_EQ(frame->Rate(), image->Frames(0)->Rate());
}

// The bytes the process's heaps hand out.
size_t HeapBytesInUse() {
  // GetProcessHeaps returns the number of heaps there are, even when that is more than the array
  // takes, so the count is capped at the 256 handles that fit.
  HANDLE heaps[256];
  const DWORD count = std::min<DWORD>(GetProcessHeaps(256, heaps), 256);
  size_t total = 0;
  for (DWORD i = 0; i < count; ++i) {
    // The lock keeps other threads from changing the heap during the walk. A heap that cannot be
    // locked is left out, which makes the total smaller.
    if (!HeapLock(heaps[i])) continue;
    // HeapWalk starts at the first block only when the entry's lpData is null, so the entry is
    // zeroed anew for each heap.
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return total;
}

TEST_F(AniTest, ManyStepsNamingOneLargeIconHoldItOnce) {
  // 3,000 steps, each naming the one icon of 128 x 128 at 32 bits.
  const Bytes icon = icon_fixture::IconFile({icon_fixture::IconImage(128, 128, 32)});
  // Each step adds a chunk of 12 bytes, 36,000 in all, while the pixels of the icon alone take 128
  // * 128 * 4 = 65,536 bytes.
  Bytes steps;
  for (int i = 0; i < 3000; ++i) {
    const Bytes step = Chunk("seq ", U32s({0}));
    steps.insert(steps.end(), step.begin(), step.end());
  }
  const Bytes file = Riff({Anih(1, 3000, 10, 3), steps, List("fram", {Chunk("icon", icon)})});
  // The measuring itself is seen to work: a copy of the file is counted.
  const size_t empty = HeapBytesInUse();
  Bytes copy = file;
  EXPECT_GE(HeapBytesInUse(), empty + file.size());
  // Clearing keeps the capacity, so the request to shrink is what can hand the buffer back to the
  // heap.
  copy.clear();
  copy.shrink_to_fit();

  Owned<TAnimatedCursorImage> cursor(Create<TAnimatedCursorImage>());
  TOwnedPtr<TMemoryStream> s = MakeOwned<TMemoryStream>();
  s->WriteBuffer(file.data(), static_cast<int>(file.size()));
  s->SetPosition(0);
  // The baseline is taken after the cursor and the filled stream exist, so the difference holds
  // only what loading adds.
  const size_t before = HeapBytesInUse();
  cursor->LoadFromStream(s.get());
  // The smaller of the two figures is subtracted because size_t has no negative values: had the
  // heap shrunk during the load, a plain difference would wrap to a huge number.
  const size_t held = HeapBytesInUse() - std::min(before, HeapBytesInUse());
  ASSERT_EQ(cursor->Count(), 3000);
  // The bound leaves room for 3,000 frame objects but not for 3,000 images, whose pixels alone
  // would take about 197 million bytes.
  EXPECT_LT(held, 8 * file.size()) << "file " << file.size() << " bytes";
  for (int i = 0; i < cursor->Count(); ++i)
    ASSERT_EQ(cursor->Frames(i)->Icon(), cursor->Frames(0)->Icon()) << "frame " << i;
  EXPECT_EQ(cursor->Frames(0)->Icon()->Width(), 128);
  EXPECT_EQ(IconBytes(cursor->Frames(2999)->Icon()), icon);
}

TEST_F(AniTest, AnIconNoStepNamesGetsAFrameOfItsOwnAndStepsWithoutIconGo) {
  Load(Riff({Anih(3, 3, 10, 3),
             Join({Chunk("seq ", U32s({0})), Chunk("seq ", U32s({0})), Chunk("seq ", U32s({7}))}),
             Icons()}));
  // Step 2 names no icon there is; icons 1 and 2 get frames numbered -1.
  EXPECT_EQ(Shown(), std::vector<int>({kRed, kRed, kLime, kBlue}));
  // A frame made for a leftover icon belongs to no step, hence the -1; it still takes the header's
  // rate of 10.
  EXPECT_EQ(image->Frames(2)->FrameNumber(), -1);
  EXPECT_EQ(image->Frames(3)->Rate(), 10u);
  // Frames in the header is the number of frames after loading, two steps and two leftover icons,
  // and no longer the 3 that the file gave.
  EXPECT_EQ(image->Header().Frames, 4u);
}

TEST_F(AniTest, OnlyTheFirstHeaderMakesSteps) {
  // The second header asks for one step at rate 20; were it obeyed, the count or the rate would
  // change.
  Load(Riff({Anih(3, 3, 10), Icons(), Anih(1, 1, 20)}));
  EXPECT_EQ(Shown(), std::vector<int>({kRed, kLime, kBlue}));
  EXPECT_EQ(image->Header().Rate, 10u);
}

// ---------------------------------------------------------------------------
// Icons, cursors, title and author

TEST_F(AniTest, ACursorKeepsItsHotSpotAndAnIconGetsItsCentre) {
  Load(Riff({Anih(2, 2, 10),
             List("fram", {Chunk("icon", Ico(kRed, 2, 3, 5)), Chunk("icon", Ico(kLime))})}));
  ASSERT_EQ(image->Count(), 2);
  EXPECT_FALSE(image->Frames(0)->IsIcon());
  EXPECT_EQ(image->Frames(0)->HotSpot(), TPoint(3, 5));
  EXPECT_TRUE(image->Frames(1)->IsIcon());
  // An icon has no hot spot in its file, so the middle of the 16 x 16 image is used: 16 / 2 = 8
  // each way.
  EXPECT_EQ(image->Frames(1)->HotSpot(), TPoint(8, 8));
  // The cursor's image is kept as an icon.
  Bytes asIcon = Ico(kRed, 2, 3, 5);
  // Byte 2 is the low byte of the directory's type, 2 for a cursor and 1 for an icon. The rest
  // stays equal, so the saved icon still carries 3 and 5 in its directory entry.
  asIcon[2] = 1;
  EXPECT_EQ(IconBytes(image->Frames(0)->Icon()), asIcon);
}

TEST_F(AniTest, TitleAndAuthorComeFromTheInfoList) {
  Load(Riff({List("INFO", {Chunk("INAM", Text(std::string("Spinner") + '\0' + "junk")),
                           Chunk("ISFT", Text("x")), Chunk("IART", Text("Keyloom"))}),
             Anih(1, 1, 10), List("fram", {Chunk("icon", Ico(kRed))})}));
  // The title ends at the first zero byte, so "junk" is dropped, and the ISFT chunk between the
  // two is passed over.
  EXPECT_EQ(image->Title(), "Spinner");
  EXPECT_EQ(image->Author(), "Keyloom");
  Load(Riff({List("INFO", {Chunk("INAM", Text(std::string(300, 'a')))}), Anih(1, 1, 10),
             List("fram", {Chunk("icon", Ico(kRed))})}));
  // A title of 300 characters is cut to 255. The file has no IART chunk, so the empty author also
  // shows that the earlier one was cleared.
  EXPECT_EQ(image->Title(), std::string(255, 'a'));
  EXPECT_EQ(image->Author(), "");
}

TEST_F(AniTest, ATruncatedFileKeepsWhatWasRead) {
  Bytes file = Riff({Anih(3, 3, 10), Icons()});
  // Cut inside the third icon: the first two stay.
  file.resize(file.size() - 100);
  Load(file);
  EXPECT_EQ(Shown(), std::vector<int>({kRed, kLime}));
  EXPECT_EQ(image->Header().Frames, 2u);
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(AniTest, StructuralFailuresRaiseStreamReadError) {
  // These 524,296 bytes allow 65,537 steps by the rule of size / 8, so the refusal in the last
  // case comes from the limit of 65,536. The file with 1,000 steps has 394 bytes, enough for only
  // 49.
  Bytes padding = Chunk("JUNK", Bytes(65537 * 8, 0));
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", Join({Text("RIFX"), U32s({4}), Text("ACON")})},
      {"not ACON", Riff({Anih(1, 1, 10), List("fram", {Chunk("icon", Ico(kRed))})}, "AVI ")},
      {"icon flag clear", Riff({Anih(1, 1, 10, 2), List("fram", {Chunk("icon", Ico(kRed))})})},
      {"no frames in the header", Riff({Anih(0, 1, 10), List("fram", {Chunk("icon", Ico(kRed))})})},
      {"no icon", Riff({Anih(1, 1, 10)})},
      {"steps 0x7FFFFFFF",
       Riff({Anih(1, 0x7FFFFFFF, 10), List("fram", {Chunk("icon", Ico(kRed))})})},
      {"steps above the file's size / 8",
       Riff({Anih(1, 1000, 10), List("fram", {Chunk("icon", Ico(kRed))})})},
      {"steps above 65536 in a file large enough",
       Riff({Anih(1, 65537, 10), List("fram", {Chunk("icon", Ico(kRed))}), padding})},
  };
  for (Case& c : cases) {
    // A good file goes in first, so the count afterwards tells whether the failed load kept the
    // old frame or cleared it.
    Load(Riff({Anih(1, 1, 10), List("fram", {Chunk("icon", Ico(kRed))})}));
    EXPECT_EQ(LoadError(c.file), "Stream read error") << c.name;
    // A file that is no animated cursor leaves the image as it was.
    bool notOne = std::string(c.name).rfind("not", 0) == 0 || c.file.empty();
    EXPECT_EQ(image->Count(), notOne ? 1 : 0) << c.name;
  }
  // 65,536 steps are allowed.
  Load(Riff({Anih(1, 65536, 10), List("fram", {Chunk("icon", Ico(kRed))}), padding}));
  // The one icon serves step 0; the other 65,535 steps name icons that do not exist and are
  // dropped.
  EXPECT_EQ(image->Count(), 1);
}

// The most steps, every other one showing the icon: the steps without an
// icon are dropped and the others keep their order and icon number.
TEST_F(AniTest, The65536StepsOfALargeFileLoad) {
  Bytes steps;
  // Each step takes 12 bytes, 8 for id and size and 4 for the value, so one allocation of 786,432
  // bytes holds them all.
  steps.reserve(65536 * 12);
  for (int i = 0; i < 65536; ++i) {
    PutId(steps, "seq ");
    Put32(steps, 4);
    // Even steps name icon 0 and odd ones icon 7, which the file does not have, so half of the
    // steps remain.
    Put32(steps, i % 2 ? 7 : 0);
  }
  const Bytes file = Riff({Anih(1, 65536, 10, 3), steps, List("fram", {Chunk("icon", Ico(kRed))})});
  Load(file);
  EXPECT_EQ(image->Count(), 32768);
  EXPECT_EQ(image->Frames(32767)->FrameNumber(), 0);
}

using icon_fixture::GuardedBytes;

TEST_F(AniTest, MalformedIconChunksGiveNoIconAndReadNothingBeyond) {
  // The bytes are taken by value, so the good icon stays unchanged and calls can be nested to
  // patch two fields.
  auto patch32 = [](Bytes b, size_t at, uint32_t v) {
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  auto patch16 = [](Bytes b, size_t at, uint16_t v) {
    std::memcpy(&b[at], &v, 2);
    return b;
  };
  const Bytes good = Ico(kRed);
  // A directory of 1,000 entries would need 6 + 16 * 1,000 = 16,006 bytes, far more than these 40.
  Bytes shortDir(40, 0);
  shortDir[2] = 1;
  shortDir[4] = 0xE8;  // count 1000
  shortDir[5] = 0x03;
  // The directory entry starts at byte 6, with the image's size at 8 and its offset at 12 within
  // it. The size 0xFFFFFFF0 is chosen to overflow: added to the offset 22 it gives 6 in 32 bits,
  // which would pass as inside the chunk. The two cases near the end keep offset and size within
  // the 318 bytes but leave no room for a 40-byte bitmap header.
  struct Case {
    const char* name;
    Bytes chunk;
  } cases[] = {
      {"count 1000 in 40 bytes", shortDir},
      {"image offset beyond the chunk", patch32(good, 6 + 12, static_cast<uint32_t>(good.size()))},
      {"image size beyond the chunk", patch32(good, 6 + 8, 0xFFFFFFF0)},
      {"image at the very end",
       patch32(patch32(good, 6 + 12, uint32_t(good.size() - 4)), 6 + 8, 4)},
      {"bitmap header outside",
       patch32(patch32(good, 6 + 12, uint32_t(good.size() - 10)), 6 + 8, 10)},
      {"type 3", patch16(good, 2, 3)},
      {"count 0", patch16(good, 4, 0)},
      {"five bytes", Bytes(good.begin(), good.begin() + 5)},
  };
  for (const Case& c : cases) {
    // Reading past the chunk hits a page that may not be read, so an overrun shows as a fault
    // instead of passing unnoticed.
    GuardedBytes guarded(c.chunk);
    TIconChunk chunk;
    EXPECT_FALSE(ReadIconChunk(guarded.data(), static_cast<uint32_t>(c.chunk.size()), chunk))
        << c.name;
    EXPECT_EQ(chunk.Icon, nullptr) << c.name;
    // In a file: that chunk ends the list, the icons before it stay.
    Load(Riff({Anih(2, 2, 10), List("fram", {Chunk("icon", Ico(kLime)), Chunk("icon", c.chunk),
                                             Chunk("icon", Ico(kBlue))})}));
    EXPECT_EQ(Shown(), std::vector<int>({kLime})) << c.name;
  }
  // The unpatched icon must be accepted, or the refusals above would prove nothing.
  GuardedBytes guarded(good);
  TIconChunk chunk;
  ASSERT_TRUE(ReadIconChunk(guarded.data(), static_cast<uint32_t>(good.size()), chunk));
  EXPECT_EQ(chunk.Colors, 16);
  // After a success the caller owns the icon and has to free it; after a failure the pointer is
  // null.
  chunk.Icon->Free();
}

TEST_F(AniTest, IconImagesThatPromiseMoreThanTheyHoldGiveNoIcon) {
  for (const icon_fixture::DamagedImage& d : icon_fixture::DamagedIconImages()) {
    SCOPED_TRACE(d.name);
    // Each damaged image is tried as icon and as cursor, since the directory type must not change
    // whether it is refused.
    for (uint16_t type : {1, 2}) {
      const Bytes damaged = icon_fixture::IconFile({d.image}, type);
      GuardedBytes guarded(damaged);
      TIconChunk chunk;
      EXPECT_FALSE(ReadIconChunk(guarded.data(), static_cast<uint32_t>(damaged.size()), chunk));
      EXPECT_EQ(chunk.Icon, nullptr);
      // In a file read in place: the damaged icon ends the list, the one
      // before it stays; alone it leaves no frame.
      const Bytes file =
          Riff({Anih(2, 2, 10), List("fram", {Chunk("icon", Ico(kLime)), Chunk("icon", damaged),
                                              Chunk("icon", Ico(kBlue))})});
      GuardedBytes guardedFile(file);
      TOwnedPtr<TCustomMemoryStream> stream = MakeOwned<TCustomMemoryStream>();
      // The stream reads the guarded bytes directly, without a copy, so the buffer has to outlive
      // it; being declared first, it is destroyed last.
      stream->SetPointer(const_cast<uint8_t*>(guardedFile.data()),
                         static_cast<int64_t>(file.size()));
      image->LoadFromStream(stream.get());
      EXPECT_EQ(Shown(), std::vector<int>({kLime}));
      EXPECT_EQ(LoadError(Riff({Anih(1, 1, 10), List("fram", {Chunk("icon", damaged)})})),
                "Stream read error");
    }
  }
  // The counterpart: images that are valid must still load, so the checks cannot simply be made
  // stricter.
  for (const icon_fixture::DamagedImage& v : icon_fixture::ValidIconImages()) {
    SCOPED_TRACE(v.name);
    const Bytes valid = icon_fixture::IconFile({v.image});
    GuardedBytes guarded(valid);
    TIconChunk chunk;
    ASSERT_TRUE(ReadIconChunk(guarded.data(), static_cast<uint32_t>(valid.size()), chunk));
    ASSERT_NE(chunk.Icon, nullptr);
    EXPECT_FALSE(chunk.Icon->Empty());
    chunk.Icon->Free();
    Load(Riff({Anih(2, 2, 10), List("fram", {Chunk("icon", valid), Chunk("icon", Ico(kBlue))})}));
    EXPECT_EQ(image->Count(), 2);
  }
}

// ---------------------------------------------------------------------------
// Copies and conversions

TEST_F(AniTest, AssignToABitmapGivesAStripOfAllFramesIn16Colours) {
  Load(Riff({Anih(3, 3, 10), Icons()}));
  Owned<TBitmap> bitmap(Create<TBitmap>());
  bitmap->Canvas()->Brush()->SetColor(clWhite);
  bitmap->Assign(image);
  EXPECT_EQ(bitmap->PixelFormat(), pf4bit);
  EXPECT_EQ(bitmap->Width(), 48);
  EXPECT_EQ(bitmap->Height(), 16);
  EXPECT_EQ(bitmap->Canvas()->Pixels(1, 1), TColor(kVga[kRed]));
  // Frames stand side by side, 16 pixels each: column 24 falls in frame 24 / 16 = 1, and column 47
  // is the last of frame 2.
  EXPECT_EQ(bitmap->Canvas()->Pixels(24, 8), TColor(kVga[kLime]));
  EXPECT_EQ(bitmap->Canvas()->Pixels(47, 15), TColor(kVga[kBlue]));
}

TEST_F(AniTest, AssignToAnIconListOrAnIcon) {
  Load(Riff({Anih(3, 3, 10), Icons()}));
  Owned<TIconList> list(Create<TIconList>());
  // This entry must be gone after Assign, which replaces the list: 3 entries are expected, not 4.
  list->Add(nullptr);
  list->Assign(image);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(IconBytes(list->Icons(0)), Ico(kRed));
  EXPECT_EQ(IconBytes(list->Icons(2)), Ico(kBlue));

  Owned<TIcon> icon(Create<TIcon>());
  icon->Assign(image);
  EXPECT_EQ(IconBytes(icon.get()), Ico(kRed));

  // Without frames: an empty bitmap, the icon left as it was.
  Owned<TAnimatedCursorImage> none(Create<TAnimatedCursorImage>());
  Owned<TBitmap> bitmap(Create<TBitmap>());
  // The bitmap gets a size first, so that being empty afterwards is the work of Assign.
  bitmap->SetSize(4, 4);
  bitmap->Assign(none.get());
  EXPECT_TRUE(bitmap->Empty());
  icon->Assign(none.get());
  EXPECT_EQ(IconBytes(icon.get()), Ico(kRed));

  Owned<TStringList> other(Create<TStringList>());
  EXPECT_THROW(image->AssignTo(other.get()), EConvertError);
}

TEST_F(AniTest, AssignCopiesAnotherImageAndNilClears) {
  Load(Riff({List("INFO", {Chunk("INAM", Text("T")), Chunk("IART", Text("A"))}), Anih(3, 3, 10),
             Chunk("rate", U32s({4})), Icons()}));
  Owned<TAnimatedCursorImage> copy(Create<TAnimatedCursorImage>());
  copy->Assign(image);
  EXPECT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->Title(), "T");
  EXPECT_EQ(copy->Author(), "A");
  EXPECT_EQ(copy->ColorCount(), 16);
  EXPECT_EQ(copy->Header().Steps, 3u);
  // The single rate chunk covers step 0 only, so a 4 here shows that the frame's own rate was
  // copied, not the header's 10.
  EXPECT_EQ(copy->Frames(0)->Rate(), 4u);
  EXPECT_NE(copy->Frames(2)->Icon(), image->Frames(2)->Icon());
  EXPECT_EQ(IconBytes(copy->Frames(2)->Icon()), Ico(kBlue));
  copy->Assign(nullptr);
  EXPECT_EQ(copy->Count(), 0);
  Owned<TIcon> icon(Create<TIcon>());
  EXPECT_THROW(copy->Assign(icon.get()), EConvertError);
}

TEST_F(AniTest, SavingIsNotOffered) {
  Owned<TMemoryStream> s(Create<TMemoryStream>());
  EXPECT_THROW(image->SaveToStream(s.get()), EAbort);
  auto boxes = ui.RequestsOf(TScriptedUIService::ukMessageBox);
  // Stops the test when no box was shown, as the next line would index an empty list.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Function not yet implemented");
  EXPECT_EQ(s->Size(), 0);
}

TEST_F(AniTest, LoadFromFileReadsASharedFileAndClearsOnFailure) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string name = std::string(dir) + "keyloom_ani_test.ani";
  Bytes file = Riff({Anih(3, 3, 10), Icons()});
  // Another program holds the file open for writing.
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written;
  WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
  // The handle above is still open with write access, so this works only if the loader, too,
  // allows others to write while it reads.
  image->LoadFromFile(name);
  EXPECT_EQ(image->Count(), 3);
  CloseHandle(h);
  DeleteFileA(name.c_str());
  // The file is deleted by now, so opening fails, and the three frames loaded before must be gone
  // as well.
  EXPECT_THROW(image->LoadFromFile(name), EFOpenError);
  EXPECT_EQ(image->Count(), 0);
}

// ---------------------------------------------------------------------------
// Damaged files

// Offsets and widths of the fields of a file: chunk ids and sizes, list
// types, header fields, step values and the icon chunks' directory and
// bitmap header fields.
void CollectFields(const Bytes& B, size_t Start, size_t End,
                   std::vector<std::pair<size_t, int>>& Fields) {
  size_t pos = Start;
  // The walk trusts the sizes it reads and indexes without checks, so it is meant for an intact
  // file only.
  while (pos + 8 <= End) {
    uint32_t size;
    std::memcpy(&size, &B[pos + 4], 4);
    std::string id(reinterpret_cast<const char*>(&B[pos]), 4);
    Fields.push_back({pos, 4});
    Fields.push_back({pos + 4, 4});
    const size_t data = pos + 8;
    if (id == "RIFF" || id == "LIST") {
      Fields.push_back({data, 4});
      // The four bytes of the list type are stepped over, and the chunks inside are walked up to
      // the end of the list.
      CollectFields(B, data + 4, data + size, Fields);
    } else if (id == "anih") {
      for (int i = 0; i < 9; ++i) Fields.push_back({data + 4 * i, 4});
    } else if (id == "rate" || id == "seq ") {
      Fields.push_back({data, 4});
    } else if (id == "icon") {
      for (size_t f : {2, 4}) Fields.push_back({data + f, 2});
      // These two sit in the directory entry at byte 6: the hot spot of a cursor, or planes and
      // bit count of an icon.
      for (size_t f : {4, 6}) Fields.push_back({data + 6 + f, 2});
      for (size_t f : {8, 12}) Fields.push_back({data + 6 + f, 4});
      // The bitmap header starts at byte 22; the offsets are its size, width, height and number of
      // colours used, and below, the bit count at 14.
      for (size_t f : {0, 4, 8, 32}) Fields.push_back({data + 22 + f, 4});
      Fields.push_back({data + 22 + 14, 2});
    }
    // An odd size is followed by a pad byte that it does not count: size 5 moves on by 6.
    pos = data + size + (size & 1);
  }
}

TEST_F(AniTest, DamagedCopiesLoadOrRaiseStreamReadError) {
  const Bytes pristine =
      Riff({Anih(2, 3, 10, 3), Chunk("rate", U32s({5})), Chunk("rate", U32s({6})),
            Chunk("rate", U32s({7})), Chunk("seq ", U32s({0})), Chunk("seq ", U32s({1})),
            Chunk("seq ", U32s({0})),
            List("fram", {Chunk("icon", Ico(kRed, 2, 4, 4)), Chunk("icon", Ico(kLime))}),
            List("INFO", {Chunk("INAM", Text("Spin")), Chunk("IART", Text("Me"))})});
  Load(pristine);
  ASSERT_EQ(image->Count(), 3);
  std::vector<std::pair<size_t, int>> fields;
  CollectFields(pristine, 0, pristine.size(), fields);
  // The file yields 68 fields; far fewer would mean that the walk stopped early and damage missed
  // the inner chunks.
  ASSERT_GT(fields.size(), 40u);

  // The fixed seed gives the same damage on each run, so the copy number in a failure message is
  // enough to find the case again.
  std::mt19937 random(20261212);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const uint32_t values[] = {0,      1,      3,          7,          12,        0x101,
                             0x7FFE, 0xFFFF, 0x40000010, 0x7FFFFFFF, 0xFFFFFFFF};
  int loaded = 0, refused = 0;
  for (int copy = 0; copy < 10000; ++copy) {
    Bytes file = pristine;
    const int damages = 1 + static_cast<int>(pick(3));
    for (int d = 0; d < damages; ++d) {
      switch (pick(3)) {
        case 0:  // random bytes
          for (size_t n = 1 + pick(4); n > 0; --n) file[pick(file.size())] = uint8_t(random());
          break;
        case 1:  // cut
          // The new length runs from 0 to one less than the old, so a cut can empty the file.
          file.resize(pick(file.size()));
          break;
        default: {  // a field set to a telling value
          auto [at, width] = fields[pick(fields.size())];
          uint32_t v = values[pick(std::size(values))];
          // Offsets come from the intact file and may lie beyond an earlier cut. For a field of
          // width 2 the low half of the value is written, so 0x40000010 becomes 0x0010.
          if (at + width <= file.size()) std::memcpy(&file[at], &v, width);
        }
      }
      // Another round would pick from a size of 0 and divide by zero.
      if (file.empty()) break;
    }
    // Read in place, right before a page that may not be read.
    GuardedBytes guarded(file);
    TOwnedPtr<TCustomMemoryStream> stream = MakeOwned<TCustomMemoryStream>();
    stream->SetPointer(const_cast<uint8_t*>(guarded.data()), static_cast<int64_t>(file.size()));
    try {
      image->LoadFromStream(stream.get());
      ++loaded;
      // A load that succeeds must leave at least one frame, a header count that agrees, and an
      // image in each frame.
      ASSERT_GT(image->Count(), 0) << "copy " << copy;
      ASSERT_EQ(image->Header().Frames, static_cast<uint32_t>(image->Count())) << "copy " << copy;
      for (int i = 0; i < image->Count(); ++i)
        ASSERT_FALSE(image->Frames(i)->Icon()->Empty()) << "copy " << copy;
    } catch (const EReadError& e) {
      // This handler stands before the general one, so only other kinds of exception reach that
      // and fail the test.
      ++refused;
      ASSERT_EQ(e.Message(), "Stream read error") << "copy " << copy;
    } catch (const Exception& e) {
      FAIL() << "copy " << copy << ": " << e.ClassName() << " " << e.Message();
    }
  }
  // Both outcomes occur: the damage is neither always fatal nor always harmless.
  EXPECT_GT(loaded, 1000);
  EXPECT_GT(refused, 1000);
}

}  // namespace animatedcursor_test
