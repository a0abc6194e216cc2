/*
 * Reads bitmaps straight out of a loaded module's image. The finder goes from the module's headers
 * to its resource root, then down type, name and language, and returns a pointer into the mapped
 * image, which the caller must not free and may use only while the module stays loaded. The
 * loaders copy those bytes into a memory stream and let a new bitmap read itself from there.
 */
#include "kxResourceBitmap.h"

#include "Classes.h"
#include "SysUtils.h"

namespace {

AnsiString EntryName(const BYTE* ARoot, const IMAGE_RESOURCE_DIRECTORY_ENTRY& AEntry) {
  // NameOffset counts from the resource root. The text is wide and has a length but no terminator,
  // so it is copied by count, each character cut to one byte.
  const auto* str = reinterpret_cast<const IMAGE_RESOURCE_DIR_STRING_U*>(ARoot + AEntry.NameOffset);
  AnsiString name;
  for (int k = 0; k < str->Length; ++k) name += static_cast<char>(str->NameString[k]);
  return name;
}

}  // namespace

// The linker may leave a merged resource directory out of the order the
// system's binary search needs (names with "_" against letters), so the
// types and names are walked in full.
const BYTE* FindNamedResource(HMODULE AModule, const char* AType, WORD ATypeId, const char* AName,
                              DWORD& ASize) {
  const auto* base = reinterpret_cast<const BYTE*>(AModule);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
  if (!dir.VirtualAddress) return nullptr;
  const BYTE* root = base + dir.VirtualAddress;
  auto entries = [root](DWORD AOffset, int& ACount) {
    const auto* d = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(root + AOffset);
    ACount = d->NumberOfNamedEntries + d->NumberOfIdEntries;
    // The entries lie directly behind their directory header, named ones first, so one array of
    // the summed count covers both kinds.
    return reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(d + 1);
  };
  int count = 0;
  const IMAGE_RESOURCE_DIRECTORY_ENTRY* types = entries(0, count);
  for (int t = 0; t < count; ++t) {
    if (!types[t].DataIsDirectory) continue;
    if (AType ? !types[t].NameIsString || !SameText(EntryName(root, types[t]), AType)
              : types[t].NameIsString || types[t].Id != ATypeId)
      continue;
    int names = 0;
    const IMAGE_RESOURCE_DIRECTORY_ENTRY* named = entries(types[t].OffsetToDirectory, names);
    for (int n = 0; n < names; ++n) {
      if (!named[n].NameIsString || !named[n].DataIsDirectory) continue;
      if (!SameText(EntryName(root, named[n]), AName)) continue;
      int langs = 0;
      const IMAGE_RESOURCE_DIRECTORY_ENTRY* lang = entries(named[n].OffsetToDirectory, langs);
      // The first language listed is taken. A matching name without usable data ends the search
      // with nil, and ASize stays as it was.
      if (langs == 0 || lang[0].DataIsDirectory) return nullptr;
      const auto* data =
          reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*>(root + lang[0].OffsetToData);
      ASize = data->Size;
      // Unlike the directory offsets, which count from the resource root, this one counts from the
      // module base.
      return base + data->OffsetToData;
    }
  }
  return nullptr;
}

TOwnedPtr<TBitmap> LoadBitmapResource(HMODULE AModule, const char* AName) {
  DWORD size = 0;
  const BYTE* bits = FindBitmapResource(AModule, AName, size);
  if (!bits || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(bits);
  DWORD colors = info->biClrUsed;
  // A zero colour count means a full palette for depths up to 8 bits. With 8 bits and a 40-byte
  // header that is 256 entries, so the pixels start at 14 + 40 + 1024 = 1078.
  if (!colors && info->biBitCount <= 8) colors = 1u << info->biBitCount;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfSize = sizeof file + size;
  file.bfOffBits = sizeof file + info->biSize + colors * 4;
  TMemoryStream stream;
  stream.WriteBuffer(&file, sizeof file);
  stream.WriteBuffer(bits, static_cast<int>(size));
  // Writing left the position at the end; the bitmap reads from the current position.
  stream.SetPosition(0);
  TOwnedPtr<TBitmap> bitmap(Create<TBitmap>());
  bitmap->LoadFromStream(&stream);
  return bitmap;
}

const BYTE* FindBitmapResource(HMODULE AModule, const char* AName, DWORD& ASize) {
  return FindNamedResource(AModule, nullptr, 2, AName, ASize);
}

TOwnedPtr<TBitmap> LoadBitmapFileResource(HMODULE AModule, const char* AType, const char* AName) {
  DWORD size = 0;
  const BYTE* bits = FindNamedResource(AModule, AType, 0, AName, size);
  if (!bits) return nullptr;
  TMemoryStream stream;
  stream.WriteBuffer(bits, static_cast<int>(size));
  stream.SetPosition(0);
  TOwnedPtr<TBitmap> bitmap(Create<TBitmap>());
  bitmap->LoadFromStream(&stream);
  return bitmap;
}
