#include "AES.h"

#include <algorithm>
#include <cstring>

#include "Classes.h"

namespace {

// ---- Tables, computed once by the compiler from the field arithmetic ----

constexpr uint8_t XTime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

constexpr uint8_t GMul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  for (; b; b >>= 1, a = XTime(a))
    if (b & 1) p ^= a;
  return p;
}

constexpr uint8_t Rotl8(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }
constexpr uint32_t Rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

struct TSBoxes {
  uint8_t Fwd[256];
  uint8_t Inv[256];
};

// SubBytes: the multiplicative inverse in GF(2^8), then the affine transform.
constexpr TSBoxes MakeSBoxes() {
  uint8_t exp[256] = {}, log[256] = {};
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {  // 3 generates the multiplicative group
    exp[i] = x;
    log[x] = uint8_t(i);
    x = GMul(x, 3);
  }
  TSBoxes t{};
  for (int v = 0; v < 256; ++v) {
    uint8_t inv = v ? exp[(255 - log[v]) % 255] : 0;
    uint8_t s = inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63;
    t.Fwd[v] = s;
    t.Inv[s] = uint8_t(v);
  }
  return t;
}

constexpr TSBoxes SBoxes = MakeSBoxes();
constexpr const uint8_t* SBox = SBoxes.Fwd;
constexpr const uint8_t* InvSBox = SBoxes.Inv;

// A column word holds state rows 0..3 in its bytes from the lowest up, which is the
// little-endian reading of the block's bytes 4c..4c+3.
constexpr uint32_t Column(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) {
  return uint32_t(r0) | uint32_t(r1) << 8 | uint32_t(r2) << 16 | uint32_t(r3) << 24;
}

// T[k][x]: what input byte x in row k contributes to its output column after
// SubBytes and MixColumns (or InvSubBytes and InvMixColumns). Row k's table is row
// 0's rotated by k bytes, kept as four tables to save the rotations.
struct TRoundTables {
  uint32_t T[4][256];
};

constexpr TRoundTables MakeEncryptTables() {
  TRoundTables t{};
  for (int x = 0; x < 256; ++x) {
    uint8_t s = SBox[x];
    uint32_t w = Column(GMul(s, 2), s, s, GMul(s, 3));
    for (int k = 0; k < 4; ++k) t.T[k][x] = k ? Rotl32(w, 8 * k) : w;
  }
  return t;
}

constexpr TRoundTables MakeDecryptTables() {
  TRoundTables t{};
  for (int x = 0; x < 256; ++x) {
    uint8_t s = InvSBox[x];
    uint32_t w = Column(GMul(s, 14), GMul(s, 9), GMul(s, 13), GMul(s, 11));
    for (int k = 0; k < 4; ++k) t.T[k][x] = k ? Rotl32(w, 8 * k) : w;
  }
  return t;
}

constexpr TRoundTables EncTables = MakeEncryptTables();
constexpr TRoundTables DecTables = MakeDecryptTables();

constexpr uint32_t Te(int k, uint32_t w) { return EncTables.T[k][(w >> (8 * k)) & 0xFF]; }
constexpr uint32_t Td(int k, uint32_t w) { return DecTables.T[k][(w >> (8 * k)) & 0xFF]; }

constexpr uint32_t SubWord(uint32_t w) {
  return Column(SBox[w & 0xFF], SBox[(w >> 8) & 0xFF], SBox[(w >> 16) & 0xFF], SBox[w >> 24]);
}

// Round constants x^(i-1) in GF(2^8), for expansion steps 1..7.
constexpr uint8_t RoundConstant(int i) {
  uint8_t r = 1;
  while (--i > 0) r = XTime(r);
  return r;
}

static_assert(SBox[0x00] == 0x63 && SBox[0x53] == 0xED && InvSBox[0x63] == 0x00);

// ---- Block routines: every round written out ----

inline uint32_t LoadColumn(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;  // the target is little-endian
}

inline void StoreColumn(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

struct TState {
  uint32_t c0, c1, c2, c3;
};

// SubBytes, ShiftRows, MixColumns and AddRoundKey: column j takes row k from
// column j + k.
[[gnu::always_inline]] inline TState EncRound(const TState& s, const uint32_t* rk) {
  return {Te(0, s.c0) ^ Te(1, s.c1) ^ Te(2, s.c2) ^ Te(3, s.c3) ^ rk[0],
          Te(0, s.c1) ^ Te(1, s.c2) ^ Te(2, s.c3) ^ Te(3, s.c0) ^ rk[1],
          Te(0, s.c2) ^ Te(1, s.c3) ^ Te(2, s.c0) ^ Te(3, s.c1) ^ rk[2],
          Te(0, s.c3) ^ Te(1, s.c0) ^ Te(2, s.c1) ^ Te(3, s.c2) ^ rk[3]};
}

[[gnu::always_inline]] inline uint32_t EncLastColumn(uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                                     uint32_t k) {
  return Column(SBox[a & 0xFF], SBox[(b >> 8) & 0xFF], SBox[(c >> 16) & 0xFF], SBox[d >> 24]) ^ k;
}

// InvShiftRows, InvSubBytes, InvMixColumns and AddRoundKey of the equivalent inverse
// cipher: column j takes row k from column j - k.
[[gnu::always_inline]] inline TState DecRound(const TState& s, const uint32_t* rk) {
  return {Td(0, s.c0) ^ Td(1, s.c3) ^ Td(2, s.c2) ^ Td(3, s.c1) ^ rk[0],
          Td(0, s.c1) ^ Td(1, s.c0) ^ Td(2, s.c3) ^ Td(3, s.c2) ^ rk[1],
          Td(0, s.c2) ^ Td(1, s.c1) ^ Td(2, s.c0) ^ Td(3, s.c3) ^ rk[2],
          Td(0, s.c3) ^ Td(1, s.c2) ^ Td(2, s.c1) ^ Td(3, s.c0) ^ rk[3]};
}

[[gnu::always_inline]] inline uint32_t DecLastColumn(uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                                     uint32_t k) {
  return Column(InvSBox[a & 0xFF], InvSBox[(b >> 8) & 0xFF], InvSBox[(c >> 16) & 0xFF],
                InvSBox[d >> 24]) ^
         k;
}

}  // namespace

void AesExpandKey(const TAESKey256& Key, TAESExpandedKey256& ExpandedKey) {
  uint32_t* w = ExpandedKey.W;
  for (int i = 0; i < 8; ++i) w[i] = LoadColumn(Key + 4 * i);
  for (int i = 8; i < 64; i += 8) {
    // RotWord moves byte 1 to byte 0: a right rotation of the little-endian word.
    uint32_t t = w[i - 1];
    w[i] = w[i - 8] ^ SubWord((t >> 8) | (t << 24)) ^ RoundConstant(i / 8);
    w[i + 1] = w[i - 7] ^ w[i];
    w[i + 2] = w[i - 6] ^ w[i + 1];
    w[i + 3] = w[i - 5] ^ w[i + 2];
    w[i + 4] = w[i - 4] ^ SubWord(w[i + 3]);
    w[i + 5] = w[i - 3] ^ w[i + 4];
    w[i + 6] = w[i - 2] ^ w[i + 5];
    w[i + 7] = w[i - 1] ^ w[i + 6];
  }
}

void AesInvertRoundKeys(TAESExpandedKey256& ExpandedKey) {
  // InvMixColumns(w) = Td applied to SubBytes(w), since Td includes InvSubBytes.
  for (int i = 4; i < 56; ++i) {
    uint32_t w = ExpandedKey.W[i];
    ExpandedKey.W[i] = DecTables.T[0][SBox[w & 0xFF]] ^ DecTables.T[1][SBox[(w >> 8) & 0xFF]] ^
                       DecTables.T[2][SBox[(w >> 16) & 0xFF]] ^ DecTables.T[3][SBox[w >> 24]];
  }
}

void AesExpandDecryptionKey(const TAESKey256& Key, TAESExpandedKey256& ExpandedKey) {
  AesExpandKey(Key, ExpandedKey);
  AesInvertRoundKeys(ExpandedKey);
}

void AesEncryptBlock(const TAESBuffer& InBuf, const TAESExpandedKey256& Key, TAESBuffer& OutBuf) {
  const uint32_t* rk = Key.W;
  TState s{LoadColumn(InBuf) ^ rk[0], LoadColumn(InBuf + 4) ^ rk[1], LoadColumn(InBuf + 8) ^ rk[2],
           LoadColumn(InBuf + 12) ^ rk[3]};
  s = EncRound(s, rk + 4);
  s = EncRound(s, rk + 8);
  s = EncRound(s, rk + 12);
  s = EncRound(s, rk + 16);
  s = EncRound(s, rk + 20);
  s = EncRound(s, rk + 24);
  s = EncRound(s, rk + 28);
  s = EncRound(s, rk + 32);
  s = EncRound(s, rk + 36);
  s = EncRound(s, rk + 40);
  s = EncRound(s, rk + 44);
  s = EncRound(s, rk + 48);
  s = EncRound(s, rk + 52);
  StoreColumn(OutBuf, EncLastColumn(s.c0, s.c1, s.c2, s.c3, rk[56]));
  StoreColumn(OutBuf + 4, EncLastColumn(s.c1, s.c2, s.c3, s.c0, rk[57]));
  StoreColumn(OutBuf + 8, EncLastColumn(s.c2, s.c3, s.c0, s.c1, rk[58]));
  StoreColumn(OutBuf + 12, EncLastColumn(s.c3, s.c0, s.c1, s.c2, rk[59]));
}

void AesDecryptBlock(const TAESBuffer& InBuf, const TAESExpandedKey256& Key, TAESBuffer& OutBuf) {
  // The equivalent inverse cipher takes the round keys from the last to the first.
  const uint32_t* rk = Key.W;
  TState s{LoadColumn(InBuf) ^ rk[56], LoadColumn(InBuf + 4) ^ rk[57],
           LoadColumn(InBuf + 8) ^ rk[58], LoadColumn(InBuf + 12) ^ rk[59]};
  s = DecRound(s, rk + 52);
  s = DecRound(s, rk + 48);
  s = DecRound(s, rk + 44);
  s = DecRound(s, rk + 40);
  s = DecRound(s, rk + 36);
  s = DecRound(s, rk + 32);
  s = DecRound(s, rk + 28);
  s = DecRound(s, rk + 24);
  s = DecRound(s, rk + 20);
  s = DecRound(s, rk + 16);
  s = DecRound(s, rk + 12);
  s = DecRound(s, rk + 8);
  s = DecRound(s, rk + 4);
  StoreColumn(OutBuf, DecLastColumn(s.c0, s.c3, s.c2, s.c1, rk[0]));
  StoreColumn(OutBuf + 4, DecLastColumn(s.c1, s.c0, s.c3, s.c2, rk[1]));
  StoreColumn(OutBuf + 8, DecLastColumn(s.c2, s.c1, s.c0, s.c3, rk[2]));
  StoreColumn(OutBuf + 12, DecLastColumn(s.c3, s.c2, s.c1, s.c0, rk[3]));
}

// ---- Stream routines ----

namespace {

int64_t StreamByteCount(TStream& Source, int32_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    return Source.Size();
  }
  return std::min<int64_t>(Count, Source.Size() - Source.Position());
}

}  // namespace

void AesEncryptStreamEcb(TStream& Source, int32_t Count, const TAESKey256& Key, TStream& Dest) {
  TAESExpandedKey256 ek;
  AesExpandKey(Key, ek);
  AesEncryptStreamEcbExpanded(Source, Count, ek, Dest);
}

void AesEncryptStreamEcbExpanded(TStream& Source, int32_t Count, const TAESExpandedKey256& Key,
                                 TStream& Dest) {
  TAESBuffer in, out;
  int64_t left = StreamByteCount(Source, Count);
  for (; left >= 16; left -= 16) {
    Source.ReadBuffer(in, 16);
    AesEncryptBlock(in, Key, out);
    Dest.WriteBuffer(out, 16);
  }
  if (left > 0) {
    std::memset(in, 0, sizeof in);
    Source.ReadBuffer(in, int(left));
    AesEncryptBlock(in, Key, out);
    Dest.WriteBuffer(out, 16);
  }
}

void AesDecryptStreamEcb(TStream& Source, int32_t Count, const TAESKey256& Key, TStream& Dest) {
  TAESExpandedKey256 dk;
  AesExpandDecryptionKey(Key, dk);
  AesDecryptStreamEcbExpanded(Source, Count, dk, Dest);
}

void AesDecryptStreamEcbExpanded(TStream& Source, int32_t Count, const TAESExpandedKey256& Key,
                                 TStream& Dest) {
  int64_t left = StreamByteCount(Source, Count);
  if (left <= 0) return;
  if (left % 16) throw EAESError("Invalid buffer size for decryption");
  TAESBuffer in, out;
  for (; left > 0; left -= 16) {
    Source.ReadBuffer(in, 16);
    AesDecryptBlock(in, Key, out);
    Dest.WriteBuffer(out, 16);
  }
}
