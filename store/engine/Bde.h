// Run-time binding of the dataset engine library "ODA323x.DLL". Every entry
// of the engine (the ordinal table of OdaEngine.h) has a typed entry function
// here that calls through its slot; a slot starts out as the entry's stub,
// whose first call loads the library if needed, looks the entry up by its
// ordinal and stores the address. Results are 16-bit result codes, never
// exceptions.
#pragma once

#include <windows.h>

#include <cstdint>

#include "OdaEngine.h"

namespace Bde {

// Result codes of the binding itself; the high byte is the category.
enum : OdaResult {
  ENGINE_NOT_FOUND = 0x2108,    // StartEngine: the library was not found
  ENGINE_LOAD_FAILED = 0x2109,  // StartEngine: loading failed otherwise
  BIND_LOAD_FAILED = 0x210A,    // first call of an entry: loading failed
  ENGINE_OUT_OF_MEMORY = 0x2501,
  ENTRY_MISSING = 0x274F,  // the entry's ordinal, or "DbiExit", is missing
  INIT_MISSING = 0x2A06,   // "DbiInitFn" is missing
  ENGINE_ALREADY_STARTED = 0x2A07
};

// Entry indexes, in the order of the ordinal table.
enum EntryIndex : uint16_t {
#define BDE_ENTRY_INDEX(ordinal, name, params, args) Index_##name,
  ODA_ENTRIES(BDE_ENTRY_INDEX)
#undef BDE_ENTRY_INDEX
      EntryCount
};

extern const uint16_t OrdinalTable[EntryCount];

// The entry functions.
#define BDE_ENTRY_FUNCTION(ordinal, name, params, args) OdaResult name params;
ODA_ENTRIES(BDE_ENTRY_FUNCTION)
#undef BDE_ENTRY_FUNCTION

// Handed to the engine library's "DLLINITFUNCTION".
using LoaderCallbackRecord = OdaLoaderCallback;
using DllInitRecord = OdaDllInitRecord;

// The one library the entries come from.
struct EngineLibraryRecord {
  HMODULE Module;
  uint16_t EntryCount;
  char LibraryName[32];
  void** Slots;
  void* const* ResetSlots;
  uint16_t LoadedByBinder;
};

const EngineLibraryRecord& EngineLibrary();
HMODULE EngineModule();
uint16_t EngineUseCount();

// Loads the library (current directory, then the registry's DLLPATH, then the
// standard search order) when it is not loaded yet and calls "DbiInitFn" with
// the version 500 and Environment.
OdaResult StartEngine(void* Environment);
// Calls "DbiExit"; the last matching shutdown frees the library and unbinds
// every entry, so that a later call binds again instead of jumping into
// freed code.
OdaResult StopEngine();
// Tells the library that the binder goes away (for a program that is itself
// a library).
OdaResult LibraryExit();

inline uint8_t ErrorCategory(OdaResult code) { return static_cast<uint8_t>(code >> 8); }

// The search itself: Path, or the current directory when Path is null, then
// DLLPATH, then the bare name. Returns the module or 0 (with the system's
// last error set).
HMODULE SearchLibrary(const char* Path, const char* Name);

}  // namespace Bde
