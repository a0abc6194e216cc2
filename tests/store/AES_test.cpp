/*
 * Checks AES-256 on single blocks and on streams, comparing results with published values, with a
 * round trip or with a second call. The block tests expand a key into separate encryption and
 * decryption schedules and pass one 16-byte block through them. The stream tests run in-memory
 * streams through the ECB routines and look at sizes, zero fill, positions and errors. Failures
 * partway come from a memory stream with adjustable limits, which are set after it has been
 * filled.
 */
#include "AES.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "Classes.h"

namespace {

std::string Hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Stops when the first character of a pair is the terminator, so the text needs an even number of
// digits; out must have room for half as many bytes.
void FromHex(const char* hex, uint8_t* out) {
  for (size_t i = 0; hex[2 * i]; ++i)
    out[i] = uint8_t(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
}

// A key schedule word as printed in the standard: byte 0 first.
std::string Word(uint32_t w) {
  // Copying the bytes in memory order keeps the result free of the processor's byte order: on a
  // little-endian machine the value 0x10eb3d60 gives "603deb10".
  uint8_t b[4];
  std::memcpy(b, &w, 4);
  return Hex(b, 4);
}

TEST(AESBlock, KeyExpansionMatchesTheStandardExample) {
  TAESKey256 key;
  FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", key);
  TAESExpandedKey256 ek;
  AesExpandKey(key, ek);
  EXPECT_EQ(Word(ek.W[0]), "603deb10");
  // Word 8 is the first one derived rather than copied from the 32-byte key. Word 12 takes the
  // extra substitution that only 256-bit keys have, and words 56 to 59 form the last round key.
  EXPECT_EQ(Word(ek.W[8]), "9ba35411");
  EXPECT_EQ(Word(ek.W[9]), "8e6925af");
  EXPECT_EQ(Word(ek.W[12]), "a8b09c1a");
  EXPECT_EQ(Word(ek.W[56]), "fe4890d1");
  EXPECT_EQ(Word(ek.W[59]), "706c631e");
}

TEST(AESBlock, Fips197AppendixC3BothWays) {
  TAESKey256 key;
  FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", key);
  TAESBuffer plain, cipher, back;
  FromHex("00112233445566778899aabbccddeeff", plain);

  TAESExpandedKey256 ek, dk;
  AesExpandKey(key, ek);
  AesEncryptBlock(plain, ek, cipher);
  EXPECT_EQ(Hex(cipher, 16), "8ea2b7ca516745bfeafc49904b496089");

  AesExpandDecryptionKey(key, dk);
  AesDecryptBlock(cipher, dk, back);
  EXPECT_EQ(Hex(back, 16), "00112233445566778899aabbccddeeff");
}

TEST(AESBlock, DecryptionKeyChangesOnlyTheInnerRoundKeys) {
  TAESKey256 key;
  for (int i = 0; i < 32; ++i) key[i] = uint8_t(i * 7 + 1);
  TAESExpandedKey256 ek, dk;
  AesExpandKey(key, ek);
  AesExpandDecryptionKey(key, dk);
  for (int i = 0; i < 64; ++i) {
    // Words 0 to 3 and 56 to 59 are the first and last round keys, which the decryption schedule
    // leaves as they are. The inner words must differ for this key, so a skipped inversion shows
    // up.
    bool outer = i < 4 || i >= 56;
    EXPECT_EQ(outer, ek.W[i] == dk.W[i]) << "word " << i;
  }
  // Inverting twice is not the identity, but InvMixColumns four times is.
  for (int n = 0; n < 3; ++n) AesInvertRoundKeys(dk);
  // AesExpandDecryptionKey has already inverted once, so the three calls above make four and bring
  // back the encryption schedule.
  EXPECT_EQ(0, std::memcmp(ek.W, dk.W, sizeof ek.W));
}

TEST(AESBlock, RandomBlocksRoundTrip) {
  // The fixed seed repeats the same keys and blocks on each run, so a failure can be reproduced.
  std::mt19937 rng(1234);
  for (int n = 0; n < 200; ++n) {
    TAESKey256 key;
    TAESBuffer plain, cipher, back;
    for (auto& b : key) b = uint8_t(rng());
    for (auto& b : plain) b = uint8_t(rng());
    TAESExpandedKey256 ek, dk;
    AesExpandKey(key, ek);
    AesExpandDecryptionKey(key, dk);
    AesEncryptBlock(plain, ek, cipher);
    AesDecryptBlock(cipher, dk, back);
    ASSERT_EQ(0, std::memcmp(plain, back, 16));
    ASSERT_NE(0, std::memcmp(plain, cipher, 16));
  }
}

// A memory stream that delivers or accepts fewer bytes than asked once a limit is
// reached; Size can claim more than there is.
class TShortStream : public TMemoryStream {
 public:
  int64_t ReadLimit = INT64_MAX, WriteLimit = INT64_MAX, ClaimedSize = -1;
  int Read(void* Buffer, int Count) override {
    // With ReadLimit 40 and 32 bytes delivered, a request for 16 gives 8 and the next gives 0. The
    // total grows by what the base class really returned.
    int n = int(std::min<int64_t>(Count, ReadLimit - readTotal_));
    n = TMemoryStream::Read(Buffer, n);
    readTotal_ += n;
    return n;
  }
  int Write(const void* Buffer, int Count) override {
    int n = int(std::min<int64_t>(Count, WriteLimit - writeTotal_));
    n = TMemoryStream::Write(Buffer, n);
    writeTotal_ += n;
    return n;
  }
  // A negative ClaimedSize means the true size; 0 would claim an empty stream.
  int64_t Size() override { return ClaimedSize >= 0 ? ClaimedSize : TMemoryStream::Size(); }

 private:
  int64_t readTotal_ = 0, writeTotal_ = 0;
};

void Fill(TMemoryStream& s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // As 37 is odd, the values repeat only after 256 bytes, so neighbouring blocks differ and a
    // swapped or repeated one is noticed.
    uint8_t b = uint8_t(i * 37 + 5);
    s.WriteBuffer(&b, 1);
  }
}

TAESKey256 TestKey = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                      17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

TEST(AESStream, EncryptedSizeIsWholeBlocksAndDecryptsBack) {
  for (size_t n : {0, 1, 15, 16, 17, 1000}) {
    TMemoryStream plain, cipher, back;
    Fill(plain, n);
    AesEncryptStreamEcb(plain, 0, TestKey, cipher);
    // Rounds up to whole blocks: 17 gives 32, 16 stays 16 and 0 stays 0.
    EXPECT_EQ(int64_t((n + 15) / 16 * 16), cipher.Size()) << n;
    AesDecryptStreamEcb(cipher, 0, TestKey, back);
    ASSERT_EQ(cipher.Size(), back.Size()) << n;
    // The plain bytes, then the zero fill of the last block.
    const auto* p = static_cast<const uint8_t*>(plain.Memory());
    const auto* b = static_cast<const uint8_t*>(back.Memory());
    for (size_t i = 0; i < size_t(back.Size()); ++i)
      ASSERT_EQ(i < n ? p[i] : 0, b[i]) << n << " at " << i;
  }
}

TEST(AESStream, Fips197ExampleThroughStreams) {
  TAESKey256 key;
  FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", key);
  uint8_t block[16];
  FromHex("00112233445566778899aabbccddeeff", block);
  TMemoryStream plain, cipher;
  plain.WriteBuffer(block, 16);
  AesEncryptStreamEcb(plain, 0, key, cipher);
  EXPECT_EQ(Hex(static_cast<const uint8_t*>(cipher.Memory()), 16),
            "8ea2b7ca516745bfeafc49904b496089");
}

TEST(AESStream, CountZeroTakesTheWholeSourceFromItsStart) {
  TMemoryStream plain, whole, fromPosition;
  Fill(plain, 40);
  plain.SetPosition(20);
  AesEncryptStreamEcb(plain, 0, TestKey, whole);
  // All 40 bytes round up to 48; starting from position 20 would have given 32.
  EXPECT_EQ(48, whole.Size());

  // A count takes at most the bytes left after the position.
  plain.SetPosition(20);
  AesEncryptStreamEcb(plain, 100, TestKey, fromPosition);
  EXPECT_EQ(32, fromPosition.Size());
  // Encrypting moved the position, so it is set again before the last 20 bytes are copied out as
  // the reference.
  plain.SetPosition(20);
  TMemoryStream expected, tail;
  tail.CopyFrom(&plain, 20);
  AesEncryptStreamEcb(tail, 0, TestKey, expected);
  EXPECT_EQ(0, std::memcmp(expected.Memory(), fromPosition.Memory(), 32));
}

TEST(AESStream, DecryptingAPartialBlockRaisesBeforeReading) {
  for (size_t n : {15, 17}) {
    TMemoryStream cipher, plain;
    Fill(cipher, n);
    // A count other than 0 reads from the current position, which Fill left at the end.
    cipher.SetPosition(0);
    try {
      AesDecryptStreamEcb(cipher, int32_t(n), TestKey, plain);
      FAIL() << n;
    } catch (const EAESError& e) {
      EXPECT_EQ(AnsiString("Invalid buffer size for decryption"), e.Message());
    }
    EXPECT_EQ(0, plain.Size());
    EXPECT_EQ(0, cipher.Position());
  }
}

// The source holds 48 bytes, three blocks. A short read drops the incomplete block, so a limit of
// 40 leaves 32 written, while a short write keeps its part: 16 + 4 = 20. Claiming 60 promises 12
// bytes that never come, after three good blocks.
TEST(AESStream, ShortReadsAndWritesRaiseStreamErrors) {
  struct Case {
    bool decrypt;
    int64_t readLimit, writeLimit, claimedSize;
    bool readError;
    int64_t written;  // what was written before the error stays
  } cases[] = {
      {false, 40, INT64_MAX, -1, true, 32},         // a full block cut short
      {false, INT64_MAX, 20, -1, false, 20},        // the second block cut short
      {false, INT64_MAX, INT64_MAX, 60, true, 48},  // the last partial block missing
      {true, 20, INT64_MAX, -1, true, 16},         {true, INT64_MAX, 40, -1, false, 40},
  };
  for (const auto& c : cases) {
    TShortStream source, dest;
    Fill(source, 48);
    source.SetPosition(0);
    source.ReadLimit = c.readLimit;
    source.ClaimedSize = c.claimedSize;
    dest.WriteLimit = c.writeLimit;
    try {
      if (c.decrypt)
        AesDecryptStreamEcb(source, 0, TestKey, dest);
      else
        AesEncryptStreamEcb(source, 0, TestKey, dest);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_TRUE(c.readError);
      EXPECT_EQ(AnsiString("Stream read error"), e.Message());
    } catch (const EWriteError& e) {
      EXPECT_FALSE(c.readError);
      EXPECT_EQ(AnsiString("Stream write error"), e.Message());
    }
    // ClaimedSize is left at -1 on dest, so this is the number of bytes really stored.
    EXPECT_EQ(c.written, dest.Size());
  }
}

}  // namespace
