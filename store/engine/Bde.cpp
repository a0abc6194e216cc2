/*
 * Binds the engine library's entries at run time. A public entry function calls through its slot,
 * which at first holds a stub; the stub has BindEntry load the library if needed, look the ordinal
 * up and store the address, then calls through the slot again. StartEngine and StopEngine
 * initialise and shut down the engine itself, counted in g_UseCount, and the last stop puts the
 * stubs back. Loading and binding run under one lock made on first use, while calls read their
 * slots without it.
 */
#include "Bde.h"

#include <atomic>
#include <cstring>
#include <string>

namespace Bde {

namespace {

constexpr char kLibraryKey[] = "Software\\Opus\\DirectAccess\\ODAPI";

template <class F>
F Proc(HMODULE module, LPCSTR name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// EngineLock: a critical section made on first use; its making is serialised
// across the process by the mutex "LIBLDRMUX".
struct Lock {
  CRITICAL_SECTION section;
  // Set only after section is initialised, so a thread that reads true may enter it.
  std::atomic<bool> created{false};
};

Lock g_Lock;

Lock& EngineLock() { return g_Lock; }

// Returns whether this call created the lock.
bool CreateLock() {
  Lock& lock = EngineLock();
  if (lock.created.load()) return false;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "LIBLDRMUX");
  if (mutex) WaitForSingleObject(mutex, INFINITE);
  bool created = false;
  // Checked again under the mutex: a thread that waited there may find the lock already made by
  // the one before it.
  if (!lock.created.load()) {
    InitializeCriticalSection(&lock.section);
    lock.created.store(true);
    created = true;
  }
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  // StartEngine uses this to delete, after a failed start, only a lock it made itself.
  return created;
}

void EnterLock() {
  CreateLock();
  EnterCriticalSection(&EngineLock().section);
}

void LeaveLock() { LeaveCriticalSection(&EngineLock().section); }

void DeleteLock() {
  Lock& lock = EngineLock();
  // The exchange lets one caller alone delete the section; a later EnterLock makes it anew.
  if (lock.created.exchange(false)) DeleteCriticalSection(&lock.section);
}

void ODA_API UnbindCallback(void*) {
  // No library is registered for unbinding here: the lock is only cycled.
  EnterLock();
  LeaveLock();
  DeleteLock();
}

const LoaderCallbackRecord kLoaderCallback = {{'C', 'J', 'H', '\0'}, 1, UnbindCallback};

OdaResult BindEntry(uint16_t index);

// The stubs: each binds its entry and continues into it.
#define BDE_STUB(ordinal, name, params, args)                    \
  OdaResult ODA_API Stub_##name params {                         \
    OdaResult rc = BindEntry(Index_##name);                      \
    if (rc) return rc;                                           \
    return reinterpret_cast<name##_fn>(Slot(Index_##name)) args; \
  }

void* Slot(uint16_t index);

// After a successful bind the slot holds the engine's address, so the stub's second read of it
// does not come back to the stub. After a failed one the stub stays, and the next call tries
// again.
ODA_ENTRIES(BDE_STUB)
#undef BDE_STUB

// The slot table starts as the reset table: the stub of each entry. Both are
// filled by the loader, before any code runs.
#define BDE_RESET(ordinal, name, params, args) reinterpret_cast<void*>(&Stub_##name),
void* const g_ResetSlots[EntryCount] = {ODA_ENTRIES(BDE_RESET)};
void* g_Slots[EntryCount] = {ODA_ENTRIES(BDE_RESET)};
#undef BDE_RESET

EngineLibraryRecord g_Record = {nullptr, EntryCount, ODA_LIBRARY_NAME, g_Slots, g_ResetSlots, 0};
HMODULE g_EngineModule = nullptr;
uint16_t g_UseCount = 0;

// Slots are read without the lock; a bind replaces one address at once.
void* Slot(uint16_t index) { return __atomic_load_n(&g_Slots[index], __ATOMIC_ACQUIRE); }

void SetSlot(uint16_t index, void* address) {
  __atomic_store_n(&g_Slots[index], address, __ATOMIC_RELEASE);
}

// Loads the library for the record (under the lock); 0 or BIND_LOAD_FAILED.
OdaResult LoadForRecord(EngineLibraryRecord& record) {
  // A library already in the process, such as one StartEngine loaded, is used as it is, and
  // LoadedByBinder stays 0.
  HMODULE module = GetModuleHandleA(record.LibraryName);
  if (!module) {
    module = SearchLibrary(nullptr, record.LibraryName);
    if (!module) return BIND_LOAD_FAILED;
    record.LoadedByBinder = 1;
  }
  record.Module = module;
  // The export is optional: without it the library counts as loaded all the same.
  if (auto init = Proc<OdaDllInitFn>(module, "DLLINITFUNCTION")) {
    DllInitRecord initRecord{1, record.LibraryName, &kLoaderCallback};
    init(&initRecord);
  }
  return 0;
}

OdaResult BindEntry(uint16_t index) {
  EnterLock();
  // Tested under the lock, so that two first calls at once load the library only once.
  if (!g_Record.Module) {
    OdaResult rc = LoadForRecord(g_Record);
    if (rc) {
      LeaveLock();
      return rc;
    }
  }
  // The index is the place in the table; the library is asked for the ordinal found there, passed
  // in place of a name.
  void* address = reinterpret_cast<void*>(
      GetProcAddress(g_Record.Module, MAKEINTRESOURCEA(OrdinalTable[index])));
  if (!address) {
    LeaveLock();
    return ENTRY_MISSING;
  }
  SetSlot(index, address);
  LeaveLock();
  return 0;
}

OdaResult LoadErrorCode(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
      return ENGINE_NOT_FOUND;
    case ERROR_OUTOFMEMORY:
      return ENGINE_OUT_OF_MEMORY;
  }
  return ENGINE_LOAD_FAILED;
}

}  // namespace

#define BDE_ORDINAL(ordinal, name, params, args) ordinal,
// Built from the same list as the Index_ values, so each index finds its own ordinal.
const uint16_t OrdinalTable[EntryCount] = {ODA_ENTRIES(BDE_ORDINAL)};
#undef BDE_ORDINAL

// Each entry goes straight through its slot.
#define BDE_ENTRY(ordinal, name, params, args) \
  OdaResult name params { return reinterpret_cast<name##_fn>(Slot(Index_##name)) args; }
ODA_ENTRIES(BDE_ENTRY)
#undef BDE_ENTRY

const EngineLibraryRecord& EngineLibrary() { return g_Record; }

HMODULE EngineModule() { return g_EngineModule; }

uint16_t EngineUseCount() { return g_UseCount; }

HMODULE SearchLibrary(const char* Path, const char* Name) {
  UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = nullptr;
  DWORD error = 0;
  char directory[MAX_PATH] = {};
  if (Path) {
    std::strncpy(directory, Path, MAX_PATH - 1);
  } else {
    GetCurrentDirectoryA(MAX_PATH, directory);
  }
  std::string full = directory;
  if (!full.empty() && full.back() != '\\') full += '\\';
  full += Name;
  // Only tests whether the file is there. If it is, its load decides the result: a failure does
  // not go on to the registry.
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(full.c_str(), &found);
  char registered[260] = {};
  // One byte less than the zeroed buffer, so the text ends in a null even if the stored value has
  // none.
  DWORD size = sizeof registered - 1;
  HKEY key = nullptr;
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    module = LoadLibraryA(full.c_str());
  } else if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLibraryKey, 0, KEY_READ, &key) == ERROR_SUCCESS &&
             RegQueryValueExA(key, "DLLPATH", nullptr, nullptr, reinterpret_cast<BYTE*>(registered),
                              &size) == ERROR_SUCCESS) {
    char path[MAX_PATH];
    if (SearchPathA(registered, Name, nullptr, MAX_PATH, path, nullptr))
      module = LoadLibraryA(path);
    else
      module = LoadLibraryA(Name);
  } else {
    module = LoadLibraryA(Name);
  }
  // Kept before the clean-up calls below, which could change it; StartEngine turns it into a
  // result code.
  if (!module) error = GetLastError();
  if (key) RegCloseKey(key);
  SetErrorMode(previous);
  SetLastError(error);
  return module;
}

OdaResult StartEngine(void* Environment) {
  // A further start reuses the loaded module but still calls DbiInitFn and raises the count.
  HMODULE module = g_EngineModule;
  bool loaded = false, created = false;
  if (!module) {
    module = SearchLibrary(nullptr, ODA_LIBRARY_NAME);
    if (!module) return LoadErrorCode(GetLastError());
    loaded = true;
    created = CreateLock();
  }
  EnterLock();
  OdaResult rc = INIT_MISSING;
  if (auto init = Proc<OdaDbiInitFn>(module, "DbiInitFn")) rc = init(500, Environment);
  if (rc == 0) {
    if (g_UseCount == 0) g_EngineModule = module;
    ++g_UseCount;
    LeaveLock();
    return 0;
  }
  // A failed start gives back only what this call took; the lock is left before it is deleted.
  if (loaded) FreeLibrary(module);
  LeaveLock();
  if (created) DeleteLock();
  return rc;
}

OdaResult StopEngine() {
  auto exit = g_EngineModule ? Proc<OdaDbiExitFn>(g_EngineModule, "DbiExit") : nullptr;
  if (!exit) return ENTRY_MISSING;
  OdaResult rc = exit();
  if (rc) return rc;
  // After two starts the first stop takes the count from 2 to 1 and keeps the library; the second
  // reaches 0 and frees it. A failed DbiExit returns above with the count unchanged.
  if (g_UseCount > 0 && --g_UseCount == 0) {
    EnterLock();
    FreeLibrary(g_EngineModule);
    g_EngineModule = nullptr;
    // A late call must bind again rather than jump into the freed library.
    for (uint16_t i = 0; i < EntryCount; ++i) SetSlot(i, g_ResetSlots[i]);
    g_Record.Module = nullptr;
    g_Record.LoadedByBinder = 0;
    LeaveLock();
  }
  return 0;
}

OdaResult LibraryExit() {
  EnterLock();
  if (HMODULE module = g_Record.Module) {
    // DLLEXITFUNCTION2, which takes the callback record, is called only where DLLEXITFUNCTION is
    // missing.
    if (auto exit = Proc<void(ODA_API*)()>(module, "DLLEXITFUNCTION"))
      exit();
    else if (auto exit2 =
                 Proc<void(ODA_API*)(const LoaderCallbackRecord*)>(module, "DLLEXITFUNCTION2"))
      exit2(&kLoaderCallback);
    g_Record.Module = nullptr;
    g_Record.LoadedByBinder = 0;
  }
  LeaveLock();
  DeleteLock();
  return 0;
}

}  // namespace Bde
