#include "AES.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "AESHardware.h"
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

namespace {

// N blocks of the table routine (one or two), every round written out; In and Out
// may be the same blocks. The rounds of two blocks are independent, so the
// processor overlaps the table lookups of one with those of the other.
template <int N>
[[gnu::always_inline]] inline void EncRounds(TState (&s)[N], const uint32_t* rk) {
#pragma GCC unroll 2
  for (int i = 0; i < N; ++i) s[i] = EncRound(s[i], rk);
}

template <int N>
[[gnu::always_inline]] inline void DecRounds(TState (&s)[N], const uint32_t* rk) {
#pragma GCC unroll 2
  for (int i = 0; i < N; ++i) s[i] = DecRound(s[i], rk);
}

template <int N>
[[gnu::always_inline]] inline void TableEncrypt(const uint8_t* In, uint8_t* Out,
                                                const uint32_t* rk) {
  TState s[N];
#pragma GCC unroll 2
  for (int i = 0; i < N; ++i, In += 16)
    s[i] = {LoadColumn(In) ^ rk[0], LoadColumn(In + 4) ^ rk[1], LoadColumn(In + 8) ^ rk[2],
            LoadColumn(In + 12) ^ rk[3]};
  EncRounds(s, rk + 4);
  EncRounds(s, rk + 8);
  EncRounds(s, rk + 12);
  EncRounds(s, rk + 16);
  EncRounds(s, rk + 20);
  EncRounds(s, rk + 24);
  EncRounds(s, rk + 28);
  EncRounds(s, rk + 32);
  EncRounds(s, rk + 36);
  EncRounds(s, rk + 40);
  EncRounds(s, rk + 44);
  EncRounds(s, rk + 48);
  EncRounds(s, rk + 52);
#pragma GCC unroll 2
  for (int i = 0; i < N; ++i, Out += 16) {
    const TState& t = s[i];
    StoreColumn(Out, EncLastColumn(t.c0, t.c1, t.c2, t.c3, rk[56]));
    StoreColumn(Out + 4, EncLastColumn(t.c1, t.c2, t.c3, t.c0, rk[57]));
    StoreColumn(Out + 8, EncLastColumn(t.c2, t.c3, t.c0, t.c1, rk[58]));
    StoreColumn(Out + 12, EncLastColumn(t.c3, t.c0, t.c1, t.c2, rk[59]));
  }
}

template <int N>
[[gnu::always_inline]] inline void TableDecrypt(const uint8_t* In, uint8_t* Out,
                                                const uint32_t* rk) {
  // The equivalent inverse cipher takes the round keys from the last to the first.
  TState s[N];
#pragma GCC unroll 2
  for (int i = 0; i < N; ++i, In += 16)
    s[i] = {LoadColumn(In) ^ rk[56], LoadColumn(In + 4) ^ rk[57], LoadColumn(In + 8) ^ rk[58],
            LoadColumn(In + 12) ^ rk[59]};
  DecRounds(s, rk + 52);
  DecRounds(s, rk + 48);
  DecRounds(s, rk + 44);
  DecRounds(s, rk + 40);
  DecRounds(s, rk + 36);
  DecRounds(s, rk + 32);
  DecRounds(s, rk + 28);
  DecRounds(s, rk + 24);
  DecRounds(s, rk + 20);
  DecRounds(s, rk + 16);
  DecRounds(s, rk + 12);
  DecRounds(s, rk + 8);
  DecRounds(s, rk + 4);
#pragma GCC unroll 2
  for (int i = 0; i < N; ++i, Out += 16) {
    const TState& t = s[i];
    StoreColumn(Out, DecLastColumn(t.c0, t.c3, t.c2, t.c1, rk[0]));
    StoreColumn(Out + 4, DecLastColumn(t.c1, t.c0, t.c3, t.c2, rk[1]));
    StoreColumn(Out + 8, DecLastColumn(t.c2, t.c1, t.c0, t.c3, rk[2]));
    StoreColumn(Out + 12, DecLastColumn(t.c3, t.c2, t.c1, t.c0, rk[3]));
  }
}

// The table routine reads the round keys where the caller keeps them and copies
// none; its state words are data, not key.
void TableEncryptBlocks(const uint8_t* In, uint8_t* Out, size_t Count,
                        const TAESExpandedKey256& Key) {
  for (; Count >= 2; Count -= 2, In += 32, Out += 32) TableEncrypt<2>(In, Out, Key.W);
  if (Count) TableEncrypt<1>(In, Out, Key.W);
}

void TableDecryptBlocks(const uint8_t* In, uint8_t* Out, size_t Count,
                        const TAESExpandedKey256& Key) {
  for (; Count >= 2; Count -= 2, In += 32, Out += 32) TableDecrypt<2>(In, Out, Key.W);
  if (Count) TableDecrypt<1>(In, Out, Key.W);
}

const TAESRoutine TableRoutine = {"tables", TableEncryptBlocks, TableDecryptBlocks};

}  // namespace

const TAESRoutine& AesTableRoutine() { return TableRoutine; }

const TAESRoutine* AesHardwareRoutine() {
  static const bool present = ProcessorHasAesInstructions();  // the processor does not change
  return present ? &AesInstructionRoutine : nullptr;
}

const TAESRoutine& AesRoutine() {
  static const TAESRoutine& chosen = AesHardwareRoutine() ? *AesHardwareRoutine() : TableRoutine;
  return chosen;
}

void AesEncryptBlock(const TAESBuffer& InBuf, const TAESExpandedKey256& Key, TAESBuffer& OutBuf) {
  AesRoutine().EncryptBlocks(InBuf, OutBuf, 1, Key);
}

void AesDecryptBlock(const TAESBuffer& InBuf, const TAESExpandedKey256& Key, TAESBuffer& OutBuf) {
  AesRoutine().DecryptBlocks(InBuf, OutBuf, 1, Key);
}

void AesEncryptBlocks(const uint8_t* In, uint8_t* Out, size_t Count,
                      const TAESExpandedKey256& Key) {
  AesRoutine().EncryptBlocks(In, Out, Count, Key);
}

void AesDecryptBlocks(const uint8_t* In, uint8_t* Out, size_t Count,
                      const TAESExpandedKey256& Key) {
  AesRoutine().DecryptBlocks(In, Out, Count, Key);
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

// A read or write of 16 bytes a block costs more than the cipher, so the streams
// are read and written in pieces of many blocks. The outcome is that of going block
// by block: every whole block read before a short read is written, and a short
// write leaves what the destination took.
constexpr int StreamPieceSize = 1 << 16;

// Holds plain text or key material; wiped whichever way the routine ends.
template <class T>
class TWipedOnExit {
 public:
  TWipedOnExit(T* data, size_t size) : data_(data), size_(size) {}
  ~TWipedOnExit() { SecureZeroMemory(data_, size_); }
  TWipedOnExit(const TWipedOnExit&) = delete;
  TWipedOnExit& operator=(const TWipedOnExit&) = delete;

 private:
  T* data_;
  size_t size_;
};

// As many bytes as the source gives, up to Count; a stream may answer a large read
// in parts.
int ReadPiece(TStream& Source, uint8_t* Buffer, int Count) {
  int got = 0;
  while (got < Count) {
    int n = Source.Read(Buffer + got, Count - got);
    if (n <= 0) break;
    got += n;
  }
  return got;
}

void WritePiece(TStream& Dest, const uint8_t* Buffer, int Count) {
  int put = 0;
  while (put < Count) {
    int n = Dest.Write(Buffer + put, Count - put);
    if (n <= 0) throw EWriteError(SWriteError);
    put += n;
  }
}

using TBlocksFn = void (*)(const uint8_t*, uint8_t*, size_t, const TAESExpandedKey256&);

// Memory streams of exactly the framework's own classes cannot fall short on a read
// or a write, so between two of them the cipher runs straight from the source's
// memory into the destination's: copying through Read and Write would cost more
// than the cipher. Descendants may read or write otherwise and take the general
// path, as do overlapping memory blocks. False when this path does not apply.
bool CipherInMemory(TStream& Source, int64_t Left, const TAESExpandedKey256& Key, TStream& Dest,
                    TBlocksFn Blocks) {
  // The dynamic type itself: a descendant need not declare a class type of its own.
  const std::type_info& from = typeid(Source);
  if ((from != typeid(TMemoryStream) && from != typeid(TCustomMemoryStream)) ||
      typeid(Dest) != typeid(TMemoryStream) || &Source == &Dest)
    return false;
  auto& src = static_cast<TCustomMemoryStream&>(Source);
  auto& dst = static_cast<TMemoryStream&>(Dest);
  int64_t readAt = src.Position(), writeAt = dst.Position(), out = (Left + 15) & ~int64_t(15);
  if (readAt < 0 || Left > src.Size() - readAt || writeAt < 0 || writeAt > INT64_MAX - out)
    return false;
  const uint8_t* in = static_cast<const uint8_t*>(src.Memory()) + readAt;
  auto* mem = static_cast<const uint8_t*>(dst.Memory());
  if (mem && in < mem + dst.Size() && mem < in + Left) return false;
  if (writeAt + out > dst.Size()) dst.SetSize(writeAt + out);  // grown as writing grows it
  uint8_t* to = static_cast<uint8_t*>(dst.Memory()) + writeAt;
  int64_t whole = Left & ~int64_t(15);
  Blocks(in, to, size_t(whole / 16), Key);
  if (whole < Left) {
    uint8_t last[16] = {};
    std::memcpy(last, in + whole, size_t(Left - whole));
    Blocks(last, to + whole, 1, Key);
    SecureZeroMemory(last, sizeof last);
  }
  src.SetPosition(readAt + Left);
  dst.SetPosition(writeAt + out);
  return true;
}

// Runs the cipher over Left bytes of the source; a last partial block is zero-filled.
void CipherStream(TStream& Source, int64_t Left, const TAESExpandedKey256& Key, TStream& Dest,
                  TBlocksFn Blocks) {
  if (Left <= 0 || CipherInMemory(Source, Left, Key, Dest, Blocks)) return;
  int size = int(std::min<int64_t>(StreamPieceSize, (Left + 15) & ~int64_t(15)));
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(size)]);
  TWipedOnExit<uint8_t> wipe(buffer.get(), size_t(size));
  while (Left > 0) {
    int want = int(std::min<int64_t>(size, Left));
    int got = ReadPiece(Source, buffer.get(), want);
    int whole = got == want ? (got + 15) & ~15 : got & ~15;
    std::memset(buffer.get() + got, 0, size_t(std::max(whole - got, 0)));
    Blocks(buffer.get(), buffer.get(), size_t(whole / 16), Key);
    WritePiece(Dest, buffer.get(), whole);
    if (got != want) throw EReadError(SReadError);
    Left -= got;
  }
}

}  // namespace

void AesEncryptStreamEcb(TStream& Source, int32_t Count, const TAESKey256& Key, TStream& Dest) {
  TAESExpandedKey256 ek;
  TWipedOnExit<TAESExpandedKey256> wipe(&ek, sizeof ek);
  AesExpandKey(Key, ek);
  AesEncryptStreamEcbExpanded(Source, Count, ek, Dest);
}

void AesEncryptStreamEcbExpanded(TStream& Source, int32_t Count, const TAESExpandedKey256& Key,
                                 TStream& Dest, const TAESRoutine& Routine) {
  CipherStream(Source, StreamByteCount(Source, Count), Key, Dest, Routine.EncryptBlocks);
}

void AesDecryptStreamEcb(TStream& Source, int32_t Count, const TAESKey256& Key, TStream& Dest) {
  TAESExpandedKey256 dk;
  TWipedOnExit<TAESExpandedKey256> wipe(&dk, sizeof dk);
  AesExpandDecryptionKey(Key, dk);
  AesDecryptStreamEcbExpanded(Source, Count, dk, Dest);
}

void AesDecryptStreamEcbExpanded(TStream& Source, int32_t Count, const TAESExpandedKey256& Key,
                                 TStream& Dest, const TAESRoutine& Routine) {
  int64_t left = StreamByteCount(Source, Count);
  if (left <= 0) return;
  if (left % 16) throw EAESError("Invalid buffer size for decryption");
  CipherStream(Source, left, Key, Dest, Routine.DecryptBlocks);
}
