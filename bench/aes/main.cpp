// AES-256 throughput: the stream routines on 64 MiB in memory with the block routine
// chosen at start-up and with the table routine, then the database file conversions
// on a 16 MiB file against a plain copy of it. The last line is the MB/s of the
// memory stream encryption with the chosen routine.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "AES.h"
#include "Classes.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double BestSeconds(int runs, F f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

std::string TempDir() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string dir = std::string(temp) + "kl_aes_bench_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\";
}

}  // namespace

int main() {
  TAESKey256 key;
  DatabaseKey("benchmark password", key);

  // Stream routines over memory, the best of five runs (eight builds may share the
  // machine).
  const int32_t memSize = 64 << 20;
  TMemoryStream plain, cipher, back;
  plain.SetSize(memSize);
  auto* p = static_cast<uint8_t*>(plain.Memory());
  for (int32_t i = 0; i < memSize; ++i) p[i] = uint8_t(i * 131 + (i >> 9));
  cipher.SetSize(memSize);
  back.SetSize(memSize);
  double enc = BestSeconds(5, [&] {
    cipher.SetPosition(0);
    AesEncryptStreamEcb(plain, 0, key, cipher);
  });
  double dec = BestSeconds(5, [&] {
    back.SetPosition(0);
    AesDecryptStreamEcb(cipher, 0, key, back);
  });
  bool same = std::equal(p, p + memSize, static_cast<uint8_t*>(back.Memory()));
  double encMBs = memSize / 1e6 / enc, decMBs = memSize / 1e6 / dec;

  // The same with the table routine, which processors without AES instructions run.
  const TAESRoutine& table = AesTableRoutine();
  TAESExpandedKey256 ek, dk;
  AesExpandKey(key, ek);
  AesExpandDecryptionKey(key, dk);
  TMemoryStream tableCipher, tableBack;
  tableCipher.SetSize(memSize);
  tableBack.SetSize(memSize);
  double tableEnc = BestSeconds(5, [&] {
    tableCipher.SetPosition(0);
    AesEncryptStreamEcbExpanded(plain, 0, ek, tableCipher, table);
  });
  double tableDec = BestSeconds(5, [&] {
    tableBack.SetPosition(0);
    AesDecryptStreamEcbExpanded(tableCipher, 0, dk, tableBack, table);
  });
  bool tableSame = std::equal(p, p + memSize, static_cast<uint8_t*>(tableBack.Memory())) &&
                   std::equal(static_cast<uint8_t*>(cipher.Memory()),
                              static_cast<uint8_t*>(cipher.Memory()) + memSize,
                              static_cast<uint8_t*>(tableCipher.Memory()));
  double tableEncMBs = memSize / 1e6 / tableEnc, tableDecMBs = memSize / 1e6 / tableDec;

  // The real path: a 16 MiB database file.
  std::string dir = TempDir(), db = dir + "bench.qxdb", copy = dir + "copy.qxdb";
  {
    TFileStream f(db, fmCreate);
    std::vector<uint8_t> data(16 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + (i >> 11));
    std::copy_n("SQLite format 3", 16, data.begin());
    f.WriteBuffer(data.data(), int(data.size()));
  }
  double copyTime = 1e9, encTime = 1e9, decTime = 1e9;
  for (int i = 0; i < 5; ++i) {
    copyTime = std::min(copyTime, BestSeconds(1, [&] { CopyFileChecked(db, copy); }));
    encTime = std::min(encTime, BestSeconds(1, [&] { EncryptDatabaseFile("pw", db, dir); }));
    // As the open does: the encrypted file kept until the connection succeeds.
    decTime = std::min(decTime, BestSeconds(1, [&] {
                         TKeptEncryptedFile kept;
                         DecryptDatabaseFile("pw", db, dir, &kept);
                         kept.Remove();
                       }));
  }
  DeleteFileA(db.c_str());
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(dir.c_str());

  printf("block routine chosen at start-up: %s\n", AesRoutine().Name);
  printf("table routine: stream encryption, 64 MiB in memory: %.1f MB/s%s\n", tableEncMBs,
         tableSame ? "" : " (MISMATCH)");
  printf("table routine: stream decryption, 64 MiB in memory: %.1f MB/s\n", tableDecMBs);
  printf("stream decryption, 64 MiB in memory: %.1f MB/s%s\n", decMBs, same ? "" : " (MISMATCH)");
  printf(
      "16 MiB file: copy %.1f ms, encryption %.1f ms (%.2f x copy), decryption %.1f ms (%.2f x "
      "copy)\n",
      copyTime * 1e3, encTime * 1e3, encTime / copyTime, decTime * 1e3, decTime / copyTime);
  printf("stream encryption, 64 MiB in memory: %.1f MB/s\n", encMBs);
  return same && tableSame ? 0 : 1;
}
