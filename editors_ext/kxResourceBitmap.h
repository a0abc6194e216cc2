// Named bitmap resources of a module, found by walking the resource names
// (the linker may leave a merged resource directory out of the order the
// system's binary search needs).
#pragma once

#include <windows.h>

#include "Bitmaps.h"

// The bits of the named bitmap resource (without a file header), nil when
// the module has none.
const BYTE* FindBitmapResource(HMODULE AModule, const char* AName, DWORD& ASize);
// A bitmap from the named bitmap resource, nil when the module has none.
TOwnedPtr<TBitmap> LoadBitmapResource(HMODULE AModule, const char* AName);
