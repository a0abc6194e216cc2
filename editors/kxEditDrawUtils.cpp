/*
 * Paints the small shapes the editors share as solid rectangles in cached brushes: arrows line by
 * line, ellipsis dots as squares, frames as strips around a hole. It also keeps one record of
 * facts about the running system, namely the hot-light flag, the check-box cell size and the
 * check-mark mask. InitializeEditDrawUtils sets up the brush cache and then fills that record,
 * which the getters merely read. Before that call and after FinalizeEditDrawUtils they return the
 * defaults, so the hot-track colour is clBlue and the mask is null.
 */
#include "kxEditDrawUtils.h"

#include <algorithm>
#include <iterator>

#include "Bitmaps.h"
#include "kxEditBrushCache.h"
#include "kxGraphics.h"
#include "kxPCPainters.h"

int GetEditBorderOffset(TkxEditBorderStyle APaintedBorderStyle) {
  static constexpr int offsets[] = {0, 1, 2, 2, 2, 1};
  const auto index = static_cast<int>(APaintedBorderStyle);
  // A style outside the table counts as having no border.
  return index >= 0 && index < static_cast<int>(std::size(offsets)) ? offsets[index] : 0;
}

// The base is about half the smaller side, made odd so that the apex is a single centred pixel.
// For 17 by 20 pointing down, m is 17, base goes from 8 to 9 and depth is 5, so the result is 9 by
// 5. An empty ASize still gives 1 by 1.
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
      // Each line is centred on the axis: with ASize 3 pointing down, fromApex runs 2, 1, 0, so
      // the lines start at 0, 1, 2 and are 5, 3, 1 pixels long.
      const int start = ASize - 1 - fromApex;
      const int length = 2 * fromApex + 1;
      const int pos = arrow * ASize + line;
      RECT r = vertical ? RECT{left + start, top + pos, left + start + length, top + pos + 1}
                        : RECT{left + pos, top + start, left + pos + 1, top + start + length};
      FillRect(dc, &r, brush);
    }
  }
}

void FillRectWithBrush(TkxCanvas* ACanvas, const TRect& ARect, TColor AColor) {
  if (ARect.IsEmpty()) return;
  const RECT r = ARect;
  FillRect(ACanvas->Handle(), &r, GetSolidBrush(AColor));
}

void FillRectOutside(TkxCanvas* ACanvas, const TRect& ARect, const TRect& AInner, TColor AColor) {
  if (ARect.IsEmpty()) return;
  TRect inner(std::max(AInner.Left, ARect.Left), std::max(AInner.Top, ARect.Top),
              std::min(AInner.Right, ARect.Right), std::min(AInner.Bottom, ARect.Bottom));
  if (inner.IsEmpty()) {
    FillRectWithBrush(ACanvas, ARect, AColor);
    return;
  }
  // The top and bottom strips take the full width and the side strips only the height of inner, so
  // no pixel is filled twice. Strips of no size are skipped by FillRectWithBrush.
  FillRectWithBrush(ACanvas, TRect(ARect.Left, ARect.Top, ARect.Right, inner.Top), AColor);
  FillRectWithBrush(ACanvas, TRect(ARect.Left, inner.Bottom, ARect.Right, ARect.Bottom), AColor);
  FillRectWithBrush(ACanvas, TRect(ARect.Left, inner.Top, inner.Left, inner.Bottom), AColor);
  FillRectWithBrush(ACanvas, TRect(inner.Right, inner.Top, ARect.Right, inner.Bottom), AColor);
}

namespace {

void DrawDots(TkxCanvas* ACanvas, int ALeft, int ATop, int ASide, TColor AColor) {
  for (int dot = 0; dot < 3; ++dot) {
    const int x = ALeft + dot * (ASide + 2);
    FillRectWithBrush(ACanvas, TRect(x, ATop, x + ASide, ATop + ASide), AColor);
  }
}

}  // namespace

void DrawEllipsisDots(TkxCanvas* ACanvas, const TRect& AContent, TColor AColor, bool APressed,
                      bool AEnabled) {
  if (AContent.IsEmpty()) return;
  const int side = AContent.Width() > 11 ? 2 : 1;
  // Three dots and two gaps of two pixels: 10 pixels for side 2, 7 for side 1.
  const int width = 3 * side + 2 * 2;
  int left = AContent.Left + (AContent.Width() - width) / 2;
  int top = AContent.Top + (AContent.Height() - side) / 2;
  if (APressed) {
    ++left;
    ++top;
  }
  if (AEnabled) {
    DrawDots(ACanvas, left, top, side, AColor);
  } else {
    // The highlight copy goes first because the shadow copy, one pixel up and left, has to cover
    // the part where they overlap.
    DrawDots(ACanvas, left + 1, top + 1, side, clBtnHighlight);
    DrawDots(ACanvas, left, top, side, clBtnShadow);
  }
}

bool EditHotLightForVersion(DWORD APlatformId, DWORD AMajor, DWORD AMinor) {
  return kxPCHotLightForVersion(APlatformId, AMajor, AMinor);
}

namespace {

// The system's check-box bitmap (it has no symbolic name without OEMRESOURCE).
constexpr WORD kSystemCheckBoxesBitmap = 32759;

struct TEditDrawState {
  bool hotLightAvailable = false;
  TSize checkBoxCellSize;
  TBitmap* checkMarkMask = nullptr;
};

TEditDrawState& DrawState() {
  static TEditDrawState state;
  return state;
}

// When the bitmap cannot be loaded, the record keeps its default cell size and a null mask. The
// new mask belongs to the record until FinalizeEditDrawUtils frees it.
void BuildCheckMarkMask(TEditDrawState& AState) {
  HBITMAP system = LoadBitmapA(nullptr, MAKEINTRESOURCEA(kSystemCheckBoxesBitmap));
  if (!system) return;
  BITMAP info{};
  GetObjectA(system, sizeof(info), &info);
  const int cellWidth = info.bmWidth / 4;
  const int cellHeight = info.bmHeight / 3;
  AState.checkBoxCellSize = TSize(cellWidth, cellHeight);
  if (cellWidth > 0 && cellHeight > 0) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, system);
    auto* mask = ::Create<TBitmap>();
    mask->SetPixelFormat(pf32bit);
    mask->SetSize(cellWidth, cellHeight);
    HDC maskDc = mask->Canvas()->Handle();
    for (int y = 0; y < cellHeight; ++y)
      for (int x = 0; x < cellWidth; ++x) {
        const bool same = GetPixel(dc, x, y) == GetPixel(dc, x + cellWidth, y);
        SetPixel(maskDc, x, y, same ? RGB(255, 255, 255) : RGB(0, 0, 0));
      }
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back before the deletions.
    SelectObject(dc, old);
    DeleteDC(dc);
    AState.checkMarkMask = mask;
  }
  DeleteObject(system);
}

}  // namespace

TColor GetHotTrackTextColor() {
  return DrawState().hotLightAvailable ? SystemColor(COLOR_HOTLIGHT) : clBlue;
}

std::string EscapeMarkerChars(const std::string& AText) {
  std::string result;
  result.reserve(AText.size());
  // For example, "a&&b&" becomes "a&b_": the first ampersand lets the second through, and the last
  // has nothing after it.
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

TSize EditCheckBoxCellSize() { return DrawState().checkBoxCellSize; }

TBitmap* EditCheckMarkMask() { return DrawState().checkMarkMask; }

void InitializeEditDrawUtils() {
  InitializeEditBrushCache();
  TEditDrawState& state = DrawState();
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  // If the version query fails the flag stays false, and GetHotTrackTextColor falls back to
  // clBlue.
  state.hotLightAvailable =
      GetVersionExA(&info) != FALSE &&
      EditHotLightForVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
  BuildCheckMarkMask(state);
}

void FinalizeEditDrawUtils() {
  TEditDrawState& state = DrawState();
  FreeAndNil(state.checkMarkMask);
  state = TEditDrawState();
  FinalizeEditBrushCache();
}
