/* What the fake engine library records. */
#ifndef FAKE_ENGINE_H
#define FAKE_ENGINE_H

#include "OdaEngine.h"

/* FakeErrorInfo writes this through a non-null code pointer, so a caller can tell that its call
   arrived. */
#define FAKE_MARK 0x1234

typedef struct FakeCounters {
  int init, exit, dllInit, dllExit, entry;
  uint16_t version;
  void* environment;
  uint16_t initVersion, callbackVersion;
  char initName[32];
} FakeCounters;

typedef FakeCounters*(ODA_API* FakeEngineCountersFn)(void);

#endif
