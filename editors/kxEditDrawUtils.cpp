#include "kxEditDrawUtils.h"

#include <algorithm>
#include <iterator>

#include "kxEditBrushCache.h"
#include "kxGraphics.h"
#include "kxPCPainters.h"

int GetEditBorderOffset(TkxEditBorderStyle APaintedBorderStyle) {
  static constexpr int offsets[] = {0, 1, 2, 2, 2, 1};
  const auto index = static_cast<int>(APaintedBorderStyle);
  return index >= 0 && index < static_cast<int>(std::size(offsets)) ? offsets[index] : 0;
}

TSize CalculateArrowSize(const TSize& ASize, TkxArrowDirection ADirection) {
  const LONG m = std::min(ASize.cx, ASize.cy);
  LONG base = (m - 1) / 2;
  if (base % 2 == 0) ++base;
  const LONG depth = base / 2 + 1;
  if (ADirection == adLeft || ADirection == adRight) return TSize(depth, base);
  return TSize(base, depth);
}

void DrawArrow(TkxCanvas* ACanvas, int ASize, const TRect& ARect, TColor AColor, bool APressed,
               bool ADouble, TkxArrowDirection ADirection) {
  if (ARect.IsEmpty() || ASize <= 0) return;
  const bool vertical = ADirection == adUp || ADirection == adDown;
  const int across = 2 * ASize - 1;
  const int along = ADouble ? 2 * ASize : ASize;
  const int groupWidth = vertical ? across : along;
  const int groupHeight = vertical ? along : across;
  int left = ARect.Left + (ARect.Width() - groupWidth) / 2;
  int top = ARect.Top + (ARect.Height() - groupHeight) / 2;
  if (APressed) {
    ++left;
    ++top;
  }
  HDC dc = ACanvas->Handle();
  HBRUSH brush = GetSolidBrush(AColor);
  for (int arrow = 0; arrow < (ADouble ? 2 : 1); ++arrow) {
    for (int line = 0; line < ASize; ++line) {
      // The distance of this line from the apex.
      const int fromApex = ADirection == adUp || ADirection == adLeft ? line : ASize - 1 - line;
      const int start = ASize - 1 - fromApex;
      const int length = 2 * fromApex + 1;
      const int pos = arrow * ASize + line;
      RECT r = vertical ? RECT{left + start, top + pos, left + start + length, top + pos + 1}
                        : RECT{left + pos, top + start, left + pos + 1, top + start + length};
      FillRect(dc, &r, brush);
    }
  }
}

bool EditHotLightForVersion(DWORD APlatformId, DWORD AMajor, DWORD AMinor) {
  return kxPCHotLightForVersion(APlatformId, AMajor, AMinor);
}

namespace {

// Read once: the answer cannot change while the program runs.
bool EditHotLightAvailable() {
  static const bool available = [] {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExA(&info) != FALSE &&
           EditHotLightForVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
  }();
  return available;
}

}  // namespace

TColor GetHotTrackTextColor() {
  return EditHotLightAvailable() ? SystemColor(COLOR_HOTLIGHT) : clBlue;
}

std::string EscapeMarkerChars(const std::string& AText) {
  std::string result;
  result.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '&') {
      result += AText[i];
    } else if (i + 1 < AText.size()) {
      result += AText[++i];
    } else {
      result += '_';
    }
  }
  return result;
}
