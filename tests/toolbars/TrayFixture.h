// Icons for the tray and icon-list tests: small solid squares, each colour
// giving different .ico bytes.
#pragma once

#include <windows.h>

#include <vector>

#include "Classes.h"
#include "Icons.h"

namespace tray_test {

// A 16 x 16 icon filled with Colour (0x00RRGGBB), owned by the caller.
inline TIcon* MakeIcon(DWORD Colour) {
  std::vector<DWORD> pixels(16 * 16, 0xFF000000u | Colour);
  HBITMAP color = CreateBitmap(16, 16, 1, 32, pixels.data());
  std::vector<BYTE> mask(16 * 2, 0);
  HBITMAP andMask = CreateBitmap(16, 16, 1, 1, mask.data());
  ICONINFO info{TRUE, 0, 0, andMask, color};
  HICON h = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(andMask);
  TIcon* icon = Create<TIcon>();
  icon->SetHandle(h);
  return icon;
}

// The .ico bytes of Icon.
inline std::vector<uint8_t> IconBytes(TIcon* Icon) {
  TMemoryStream* s = Create<TMemoryStream>();
  Icon->SaveToStream(s);
  auto* p = static_cast<uint8_t*>(s->Memory());
  std::vector<uint8_t> bytes(p, p + s->Size());
  s->Free();
  return bytes;
}

}  // namespace tray_test
