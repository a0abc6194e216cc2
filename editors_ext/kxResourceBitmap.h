// Named bitmap resources of a module, found by walking the resource names
// (the linker may leave a merged resource directory out of the order the
// system's binary search needs).
#pragma once

#include <windows.h>

#include "Bitmaps.h"

// The bytes of the named resource of a type given by name (AType) or, with
// AType nil, by number; nil when the module has none.
const BYTE* FindNamedResource(HMODULE AModule, const char* AType, WORD ATypeId, const char* AName,
                              DWORD& ASize);
// The bits of the named bitmap resource (without a file header), nil when
// the module has none.
const BYTE* FindBitmapResource(HMODULE AModule, const char* AName, DWORD& ASize);
// A bitmap from the named bitmap resource, nil when the module has none.
TOwnedPtr<TBitmap> LoadBitmapResource(HMODULE AModule, const char* AName);
// A bitmap from a whole bitmap file kept as a named resource of the named
// type, nil when the module has none.
TOwnedPtr<TBitmap> LoadBitmapFileResource(HMODULE AModule, const char* AType, const char* AName);
