// The block routines (table lookups, the processor's AES instructions) must give the
// same bytes as each other and as the published examples, since the stored file
// format depends on them; the stream routines must cut the data into pieces without
// moving, losing or adding a byte.
#include <cpuid.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AES.h"
#include "Classes.h"
#include "EncryptedFile.h"
#include "TempFolder.h"

// Named, since the test program's sources may be compiled joined with others that
// have helpers of the same names.
namespace aes_routines_test {

using TBytesVec = std::vector<uint8_t>;

TBytesVec FromHex(const std::string& hex) {
  TBytesVec out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = uint8_t(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return out;
}

std::string Hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

void Keys(const TBytesVec& key, TAESExpandedKey256& ek, TAESExpandedKey256& dk) {
  TAESKey256 k;
  std::memcpy(k, key.data(), 32);
  AesExpandKey(k, ek);
  AesExpandDecryptionKey(k, dk);
}

// Every routine this processor can run.
std::vector<const TAESRoutine*> Routines() {
  std::vector<const TAESRoutine*> r{&AesTableRoutine()};
  if (AesHardwareRoutine()) r.push_back(AesHardwareRoutine());
  return r;
}

// Published examples of AES-256: the cipher example of the standard, and the four
// ECB blocks of the block cipher modes recommendation (run as one buffer, so that
// several blocks go through at once).
struct TVector {
  const char* Key;
  const char* Plain;
  const char* Cipher;
} const Vectors[] = {
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
     "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
};

TEST(AESRoutines, PublishedExamplesBothWays) {
  for (const TAESRoutine* routine : Routines()) {
    for (const TVector& v : Vectors) {
      TAESExpandedKey256 ek, dk;
      Keys(FromHex(v.Key), ek, dk);
      TBytesVec plain = FromHex(v.Plain), out(plain.size()), back(plain.size());
      routine->EncryptBlocks(plain.data(), out.data(), plain.size() / 16, ek);
      EXPECT_EQ(v.Cipher, Hex(out.data(), out.size())) << routine->Name;
      routine->DecryptBlocks(out.data(), back.data(), out.size() / 16, dk);
      EXPECT_EQ(v.Plain, Hex(back.data(), back.size())) << routine->Name;
    }
  }
}

TEST(AESRoutines, ChosenRoutineIsTheHardwareOneWhereTheProcessorHasIt) {
  // Asked of the processor here independently of the routine's own check.
  __builtin_cpu_init();
  bool has = __builtin_cpu_supports("aes");
  EXPECT_EQ(has, AesHardwareRoutine() != nullptr);
  EXPECT_EQ(has ? AesHardwareRoutine() : &AesTableRoutine(), &AesRoutine());
  EXPECT_NE(AesHardwareRoutine(), &AesTableRoutine());
}

// Random keys and buffers of 1 to 40 blocks (several groups in flight plus the rest),
// in place and into another buffer: the hardware routine's bytes are the table
// routine's, and each decrypts the other's output.
TEST(AESRoutines, HardwareAndTableGiveIdenticalBytesFor10000RandomKeysAndBuffers) {
  const TAESRoutine* hw = AesHardwareRoutine();
  if (!hw) GTEST_SKIP() << "the processor has no AES instructions";
  const TAESRoutine& table = AesTableRoutine();
  std::mt19937_64 rng(20261212);
  for (int n = 0; n < 10000; ++n) {
    TBytesVec key(32);
    for (auto& b : key) b = uint8_t(rng());
    size_t blocks = 1 + rng() % 40;
    TBytesVec plain(16 * blocks);
    for (auto& b : plain) b = uint8_t(rng());
    TAESExpandedKey256 ek, dk;
    Keys(key, ek, dk);

    TBytesVec byTable(plain.size()), byHw = plain;
    table.EncryptBlocks(plain.data(), byTable.data(), blocks, ek);
    hw->EncryptBlocks(byHw.data(), byHw.data(), blocks, ek);  // in place
    ASSERT_EQ(byTable, byHw) << "encryption, case " << n << ", " << blocks << " blocks";

    TBytesVec backTable(plain.size()), backHw = byTable;
    table.DecryptBlocks(byHw.data(), backTable.data(), blocks, dk);
    hw->DecryptBlocks(backHw.data(), backHw.data(), blocks, dk);
    ASSERT_EQ(plain, backTable) << "decryption, case " << n;
    ASSERT_EQ(plain, backHw) << "decryption, case " << n;
  }
}

// A memory stream that answers reads in parts of at most PartSize bytes and stops
// delivering after ReadLimit bytes.
class TPartReadStream : public TMemoryStream {
 public:
  int PartSize = INT32_MAX;
  int64_t ReadLimit = INT64_MAX;
  int Read(void* Buffer, int Count) override {
    int n = int(std::min<int64_t>({Count, PartSize, ReadLimit - read_}));
    n = TMemoryStream::Read(Buffer, n);
    read_ += n;
    return n;
  }

 private:
  int64_t read_ = 0;
};

TBytesVec StreamPattern(size_t n) {
  TBytesVec v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 131 + (i >> 9));
  return v;
}

const TAESKey256 StreamKey = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6,
                              7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2};

// The block by block result: what the streams must give however they cut the data.
TBytesVec BlockByBlock(TBytesVec data, bool decrypt) {
  TAESExpandedKey256 ek, dk;
  AesExpandKey(StreamKey, ek);
  AesExpandDecryptionKey(StreamKey, dk);
  data.resize((data.size() + 15) / 16 * 16, 0);
  for (size_t i = 0; i < data.size(); i += 16) {
    TAESBuffer block;
    std::memcpy(block, &data[i], 16);
    if (decrypt)
      AesDecryptBlock(block, dk, block);
    else
      AesEncryptBlock(block, ek, block);
    std::memcpy(&data[i], block, 16);
  }
  return data;
}

TBytesVec Contents(TMemoryStream& s) {
  auto* p = static_cast<const uint8_t*>(s.Memory());
  return TBytesVec(p, p + s.Size());
}

// The source as the framework's own memory stream (run in place) or as one that
// answers reads in parts of at most PartSize bytes (run through Read and Write).
std::unique_ptr<TMemoryStream> SourceOf(const TBytesVec& data, int part) {
  std::unique_ptr<TMemoryStream> s;
  if (part) {
    auto parts = std::make_unique<TPartReadStream>();
    parts->PartSize = part;
    s = std::move(parts);
  } else {
    s = std::make_unique<TMemoryStream>();
  }
  s->WriteBuffer(data.data(), int(data.size()));
  return s;
}

TEST(AESRoutines, StreamsOverManyPiecesMatchBlockByBlockWithEitherRoutine) {
  // Sizes around the stream routines' piece of 64 KiB, with and without a partial
  // last block.
  TAESExpandedKey256 ek, dk;
  AesExpandKey(StreamKey, ek);
  AesExpandDecryptionKey(StreamKey, dk);
  for (const TAESRoutine* routine : Routines()) {
    for (size_t n : {65535, 65536, 65537, 3 * 65536 + 21}) {
      for (int part : {0, INT32_MAX, 1000}) {
        TBytesVec plain = StreamPattern(n), expected = BlockByBlock(plain, false);
        auto source = SourceOf(plain, part);
        TMemoryStream cipher;
        AesEncryptStreamEcbExpanded(*source, 0, ek, cipher, *routine);
        ASSERT_EQ(expected, Contents(cipher)) << routine->Name << " " << n << " " << part;

        auto cipherSource = SourceOf(expected, part);
        TMemoryStream back;
        AesDecryptStreamEcbExpanded(*cipherSource, 0, dk, back, *routine);
        plain.resize(expected.size(), 0);
        ASSERT_EQ(plain, Contents(back)) << routine->Name << " " << n << " " << part;
      }
    }
  }
}

// A destination that writes like the framework's memory stream but is not of its
// class, so the stream routines go through Write.
class TWriteThroughStream : public TMemoryStream {};

TEST(AESRoutines, MemoryStreamsRunInPlaceExactlyAsThroughReadAndWrite) {
  // Positions, sizes and bytes after the routine match those of the general path:
  // the destination overwritten from its position and grown only where needed.
  struct Case {
    bool decrypt;
    int64_t sourcePos;
    int32_t count;
    size_t destSize;
    int64_t destPos;
  } const cases[] = {
      {false, 30, 0, 0, 0},      // Count 0: the whole source from its start
      {false, 10, 50, 100, 40},  // overwrites and grows
      {false, 10, 50, 200, 40},  // overwrites inside
      {false, 90, 50, 10, 10},   // only the 10 bytes left after the position
      {true, 16, 64, 100, 90},  {true, 4, 96, 0, 0},
  };
  for (const Case& c : cases) {
    TBytesVec data = StreamPattern(100), destData(c.destSize, 0xEE);
    TMemoryStream src, dst;
    TPartReadStream srcGeneral;
    TWriteThroughStream dstGeneral;
    for (TMemoryStream* s : {&src, static_cast<TMemoryStream*>(&srcGeneral)}) {
      s->WriteBuffer(data.data(), int(data.size()));
      s->SetPosition(c.sourcePos);
    }
    for (TMemoryStream* d : {&dst, static_cast<TMemoryStream*>(&dstGeneral)}) {
      if (!destData.empty()) d->WriteBuffer(destData.data(), int(destData.size()));
      d->SetPosition(c.destPos);
    }
    if (c.decrypt) {
      AesDecryptStreamEcb(src, c.count, StreamKey, dst);
      AesDecryptStreamEcb(srcGeneral, c.count, StreamKey, dstGeneral);
    } else {
      AesEncryptStreamEcb(src, c.count, StreamKey, dst);
      AesEncryptStreamEcb(srcGeneral, c.count, StreamKey, dstGeneral);
    }
    SCOPED_TRACE(testing::Message() << c.decrypt << " " << c.sourcePos << " " << c.count << " "
                                    << c.destSize << " " << c.destPos);
    EXPECT_EQ(Contents(dstGeneral), Contents(dst));
    EXPECT_EQ(dstGeneral.Position(), dst.Position());
    EXPECT_EQ(srcGeneral.Position(), src.Position());
    // And the bytes are the cipher of the right source bytes at the right place.
    int64_t from = c.count ? c.sourcePos : 0;
    int64_t n = c.count ? std::min<int64_t>(c.count, 100 - from) : 100;
    TBytesVec cipher =
        BlockByBlock(TBytesVec(data.begin() + from, data.begin() + from + n), c.decrypt);
    TBytesVec expected = destData;
    expected.resize(std::max(expected.size(), size_t(c.destPos) + cipher.size()));
    std::copy(cipher.begin(), cipher.end(), expected.begin() + c.destPos);
    EXPECT_EQ(expected, Contents(dst));
    EXPECT_EQ(c.destPos + int64_t(cipher.size()), dst.Position());
  }
}

TEST(AESRoutines, ShortReadInALaterPieceKeepsEveryWholeBlockBeforeIt) {
  struct Case {
    int64_t readLimit, written;
  } const cases[] = {
      {150007, 150000},  // cut inside a block of the third piece
      {131072, 131072},  // cut exactly at a piece boundary
      {65536 + 15, 65536},
  };
  for (bool decrypt : {false, true}) {
    for (const Case& c : cases) {
      TBytesVec data = StreamPattern(200000);
      TPartReadStream source;
      source.WriteBuffer(data.data(), int(data.size()));
      source.ReadLimit = c.readLimit;
      TMemoryStream dest;
      try {
        if (decrypt)
          AesDecryptStreamEcb(source, 0, StreamKey, dest);
        else
          AesEncryptStreamEcb(source, 0, StreamKey, dest);
        ADD_FAILURE() << "no error at " << c.readLimit;
      } catch (const EReadError& e) {
        EXPECT_EQ(AnsiString("Stream read error"), e.Message());
      }
      TBytesVec expected = BlockByBlock(TBytesVec(data.begin(), data.begin() + c.written), decrypt);
      EXPECT_EQ(expected, Contents(dest)) << decrypt << " " << c.readLimit;
    }
  }
}

// An encrypted file written before the block routines were reworked: a plain file of
// 150 bytes (ten blocks, the last one zero-filled) under the key of "master".
TEST(AESRoutines, EnvelopeOfAnExistingFileIsUnchangedByteForByte) {
  const char* const Stored =
      "9600000039175ed8fc74b4a2fbed5b2b8f4c481721b69dc5f3e0ebedbce4f9fb2478e0ecd40e95bdf0d712e91e"
      "87f3953c29b7faa2164824c8960a1c886aee4703bdc7b2b77ed8cacd1c986269559ff52ec27676ab6b3f179454"
      "f46075c366d9a6177ccc85fb07bff80f2ca272cbf892b57abd997c1b56a9bc96bed91ce6796daa054d2d2f311f"
      "faf968193744b371f84108d3ffc8b2281544ca014b1ed9a3fae5cf4f12";
  TBytesVec plain(150);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7 + 3);
  std::memcpy(plain.data(), "SQLite format 3", 16);

  TTempFolder dir;
  WriteBytes(dir / "plain", plain);
  TAESKey256 key;
  DatabaseKey("master", key);
  EncryptFileTo(key, dir / "plain", dir / "enc");
  TBytesVec enc = ReadBytes(dir / "enc");
  EXPECT_EQ(Stored, Hex(enc.data(), enc.size()));

  // And the stored file decrypts to the plain bytes.
  WriteBytes(dir / "stored", FromHex(Stored));
  EXPECT_EQ(150u, DecryptFileTo(key, dir / "stored", dir / "back"));
  EXPECT_EQ(plain, ReadBytes(dir / "back"));
}

}  // namespace aes_routines_test
