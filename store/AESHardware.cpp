#include "AESHardware.h"

#include <cpuid.h>
#include <emmintrin.h>
#include <windows.h>
#include <wmmintrin.h>

namespace {

// Eight blocks in flight hide the latency of the round instruction, which the
// processor can start again every cycle or two.
constexpr size_t BlocksInFlight = 8;

// The expanded key's words hold the round key bytes in state order (little-endian
// columns), which is the byte order the instructions take. The decryption key is the
// schedule of the equivalent inverse cipher, which is what the inverse round
// instruction expects; it is used from its last round key to its first.
struct TRoundKeys {
  __m128i K[15];
};

[[gnu::target("aes"), gnu::always_inline]] inline void LoadRoundKeys(const TAESExpandedKey256& Key,
                                                                     TRoundKeys& rk) {
  for (int r = 0; r < 15; ++r)
    rk.K[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Key.W + 4 * r));
}

// The copies of the round keys go, and so do the caller-saved vector registers that
// held them (the others get the caller's values back on return).
[[gnu::target("aes"), gnu::always_inline]] inline void WipeRoundKeys(TRoundKeys& rk) {
  SecureZeroMemory(&rk, sizeof rk);
  asm volatile(
      "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
      "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5" ::
          : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5");
}

template <size_t N>
[[gnu::target("aes"), gnu::always_inline]] inline void EncryptGroup(const uint8_t* in, uint8_t* out,
                                                                    const TRoundKeys& rk) {
  __m128i b[N];
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i)
    b[i] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + i), rk.K[0]);
  for (int r = 1; r < 14; ++r) {
    __m128i k = rk.K[r];
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) b[i] = _mm_aesenc_si128(b[i], k);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i, _mm_aesenclast_si128(b[i], rk.K[14]));
}

template <size_t N>
[[gnu::target("aes"), gnu::always_inline]] inline void DecryptGroup(const uint8_t* in, uint8_t* out,
                                                                    const TRoundKeys& rk) {
  __m128i b[N];
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i)
    b[i] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + i), rk.K[14]);
  for (int r = 13; r > 0; --r) {
    __m128i k = rk.K[r];
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) b[i] = _mm_aesdec_si128(b[i], k);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i, _mm_aesdeclast_si128(b[i], rk.K[0]));
}

[[gnu::target("aes")]] void InstructionEncryptBlocks(const uint8_t* In, uint8_t* Out, size_t Count,
                                                     const TAESExpandedKey256& Key) {
  TRoundKeys rk;
  LoadRoundKeys(Key, rk);
  for (; Count >= BlocksInFlight; Count -= BlocksInFlight) {
    EncryptGroup<BlocksInFlight>(In, Out, rk);
    In += 16 * BlocksInFlight;
    Out += 16 * BlocksInFlight;
  }
  for (; Count > 0; --Count, In += 16, Out += 16) EncryptGroup<1>(In, Out, rk);
  WipeRoundKeys(rk);
}

[[gnu::target("aes")]] void InstructionDecryptBlocks(const uint8_t* In, uint8_t* Out, size_t Count,
                                                     const TAESExpandedKey256& Key) {
  TRoundKeys rk;
  LoadRoundKeys(Key, rk);
  for (; Count >= BlocksInFlight; Count -= BlocksInFlight) {
    DecryptGroup<BlocksInFlight>(In, Out, rk);
    In += 16 * BlocksInFlight;
    Out += 16 * BlocksInFlight;
  }
  for (; Count > 0; --Count, In += 16, Out += 16) DecryptGroup<1>(In, Out, rk);
  WipeRoundKeys(rk);
}

}  // namespace

bool ProcessorHasAesInstructions() {
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_AES);
}

const TAESRoutine AesInstructionRoutine = {"AES instructions", InstructionEncryptBlocks,
                                           InstructionDecryptBlocks};
