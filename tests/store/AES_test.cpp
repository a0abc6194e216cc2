#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "AES.h"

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

void FromHex(const char* hex, uint8_t* out) {
  for (size_t i = 0; hex[2 * i]; ++i) out[i] = uint8_t(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
}

// A key schedule word as printed in the standard: byte 0 first.
std::string Word(uint32_t w) {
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
    bool outer = i < 4 || i >= 56;
    EXPECT_EQ(outer, ek.W[i] == dk.W[i]) << "word " << i;
  }
  // Inverting twice is not the identity, but InvMixColumns four times is.
  for (int n = 0; n < 3; ++n) AesInvertRoundKeys(dk);
  EXPECT_EQ(0, std::memcmp(ek.W, dk.W, sizeof ek.W));
}

TEST(AESBlock, RandomBlocksRoundTrip) {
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

}  // namespace
