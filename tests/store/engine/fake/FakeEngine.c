/* A stand-in for the engine library that records how the binding calls it.
 * Built in variants: DbiInitFn answering FAKE_INIT_RESULT, or missing. */
#include "FakeEngine.h"

#include <windows.h>

static FakeCounters counters;

__declspec(dllexport) FakeCounters* ODA_API FakeEngineCounters(void) { return &counters; }

#ifndef FAKE_NO_INIT
OdaResult ODA_API DbiInitFn(uint16_t version, void* environment) {
  ++counters.init;
  counters.version = version;
  counters.environment = environment;
  return FAKE_INIT_RESULT;
}
#endif

OdaResult ODA_API DbiExit(void) {
  ++counters.exit;
  return 0;
}

OdaResult ODA_API DLLINITFUNCTION(const OdaDllInitRecord* record) {
  ++counters.dllInit;
  counters.initVersion = record->version;
  lstrcpynA(counters.initName, record->libraryName, sizeof counters.initName);
  counters.callbackVersion = record->callback->version;
  return 0;
}

void ODA_API DLLEXITFUNCTION(void) { ++counters.dllExit; }

/* Ordinal 10 (OdaGetErrorInfo) answers a mark; ordinal 11 is missing. */
OdaResult ODA_API FakeErrorInfo(uint16_t* code, char* message, uint32_t size) {
  ++counters.entry;
  if (code) *code = FAKE_MARK;
  if (message && size) message[0] = 0;
  return 0;
}
