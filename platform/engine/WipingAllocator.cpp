// SQLite's memory is wiped before it is given back: its page cache, records
// and statements hold the database's values, passwords among them, and freed
// memory would keep them readable for as long as the program runs. Set when
// the library is loaded, before SQLite starts (its configuration is fixed from
// then on).
#include <sqlite3.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Each block carries its size in front of it (16 bytes, so the block keeps
// the alignment of the system's allocations).
constexpr size_t kHead = 16;

void* Allocate(int size) {
  if (size <= 0) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(size_t(size) + kHead));
  if (!block) return nullptr;
  *reinterpret_cast<size_t*>(block) = size_t(size);
  return block + kHead;
}

int SizeOf(void* p) {
  return p ? int(*reinterpret_cast<size_t*>(static_cast<uint8_t*>(p) - kHead)) : 0;
}

void Free(void* p) {
  if (!p) return;
  SecureZeroMemory(p, size_t(SizeOf(p)));
  std::free(static_cast<uint8_t*>(p) - kHead);
}

// Never in place: the old block is wiped as it goes.
void* Reallocate(void* p, int size) {
  void* grown = Allocate(size);
  if (!grown) return nullptr;
  if (p) {
    std::memcpy(grown, p, size_t(std::min(SizeOf(p), size)));
    Free(p);
  }
  return grown;
}

int Roundup(int size) { return (size + 7) & ~7; }
int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

const sqlite3_mem_methods kWiping = {Allocate, Free, Reallocate, SizeOf,
                                     Roundup,  Init, Shutdown,   nullptr};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) sqlite3_config(SQLITE_CONFIG_MALLOC, &kWiping);
  return TRUE;
}
