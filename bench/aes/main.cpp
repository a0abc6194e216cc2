// AES-256 ECB throughput.
#include <chrono>
#include <cstdio>
#include <vector>

#include "AES.h"

int main() {
  const size_t size = 64u << 20;
  std::vector<uint8_t> a(size), b(size);
  for (size_t i = 0; i < size; ++i) a[i] = uint8_t(i * 31);
  TAESKey256 key = {};
  TAESExpandedKey256 ek, dk;
  AesExpandKey(key, ek);
  AesExpandDecryptionKey(key, dk);
  using clock = std::chrono::steady_clock;
  auto t0 = clock::now();
  for (size_t i = 0; i < size; i += 16)
    AesEncryptBlock(*reinterpret_cast<TAESBuffer*>(&a[i]), ek, *reinterpret_cast<TAESBuffer*>(&b[i]));
  auto t1 = clock::now();
  for (size_t i = 0; i < size; i += 16)
    AesDecryptBlock(*reinterpret_cast<TAESBuffer*>(&b[i]), dk, *reinterpret_cast<TAESBuffer*>(&a[i]));
  auto t2 = clock::now();
  double mb = size / 1e6;
  printf("encrypt blocks: %.1f MB/s\n", mb / std::chrono::duration<double>(t1 - t0).count());
  printf("decrypt blocks: %.1f MB/s\n", mb / std::chrono::duration<double>(t2 - t1).count());
  return a[12345] != uint8_t(12345 * 31);
}
