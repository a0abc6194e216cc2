#include "KlWideText.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace kl {

namespace wide_text {

// A run of no code units is 0 pixels wide without asking the measurer.
bool MeasureRun(TKlTextMeasurer& M, const wchar_t* Text, int Count, int& Width) {
  Width = 0;
  return Count <= 0 || M.Extent(Text, Count, Width);
}

constexpr UINT kEllipsisFlags = DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS;

// What the layout of one call keeps between its lines.
struct TLayout {
  TKlTextMeasurer& Measurer;
  TKlTextMetrics Metrics;
  UINT Flags = 0;
  int Width = 0;
  int SpaceWidth = 0;
  int TabWidth = 0;
};

// The ellipsis of a single line too wide for the rectangle: rewrites Line
// (Length in and out) from the first Total code units of Text; LineWidth
// becomes the width of the new line. False when measuring fails.
bool Ellipsify(TLayout& L, const wchar_t* Text, int Total, wchar_t* Line, int& Length,
               int& LineWidth) {
  Total = std::min(Total, KlTextEllipsisLimit);
  int nameLength = Total;
  UINT flags = L.Flags;
  if (flags & DT_WORD_ELLIPSIS) flags |= DT_WORDBREAK;

  std::wstring work = L"...";
  const std::wstring text(Text, Total);
  if (flags & DT_PATH_ELLIPSIS) {
    // The file name runs from the last delimiter of either kind to the end.
    size_t delimiter = std::wstring::npos;
    for (size_t d : {text.rfind(L'\\'), text.rfind(L'/')})
      if (d != std::wstring::npos && (delimiter == std::wstring::npos || d > delimiter))
        delimiter = d;
    if (delimiter == std::wstring::npos)
      delimiter = 0;
    else
      nameLength = Total - static_cast<int>(delimiter);
    work.append(text, delimiter, nameLength);
    work.append(text, 0, Total - nameLength);
  } else {
    work += text;
  }

  int count = std::min(Total + 3, 16381);
  int prefix = -1;
  int length = KlTextLineCapacity;
  bool failed = false;
  LayoutNextTextLine(L.Measurer, work.c_str(), count, L.Metrics.Overhang, prefix, L.SpaceWidth,
                     L.TabWidth, flags, L.Width, length, Line, &failed);
  if (failed) return false;
  length = std::max(4, length);
  int extent;
  if (!MeasureRun(L.Measurer, Line, length, extent)) return false;
  while (extent + L.Metrics.Overhang > L.Width && length > 3) {
    --length;
    if (!MeasureRun(L.Measurer, Line, length, extent)) return false;
  }

  // Line starts with "..."; move it between the path and the file name when
  // part of the path fits, else behind what fits.
  std::wstring shortened;
  if (nameLength < length - 3) {
    shortened.assign(Line + nameLength + 3, Line + length);
    shortened += L"...";
    shortened.append(Line + 3, nameLength);
  } else {
    shortened.assign(Line + 3, Line + length);
    shortened += L"...";
  }
  std::copy(shortened.begin(), shortened.end(), Line);
  Length = length;
  LineWidth = extent + L.Metrics.Overhang;
  return true;
}

// Writes the shortened line back into the caller's text, cut to the Room code
// units the caller passed; the terminator goes only where the text had a unit.
void WriteBack(wchar_t* Text, int Room, const wchar_t* Line, int Length) {
  int n = std::min(Length, Room);
  std::copy(Line, Line + n, Text);
  if (n < Room) Text[n] = L'\0';
}

}  // namespace wide_text

const wchar_t* LayoutNextTextLine(TKlTextMeasurer& Measurer, const wchar_t* Text, int& Count,
                                  int Overhang, int& PrefixPos, int SpaceWidth, int TabWidth,
                                  UINT Flags, int Width, int& Length, wchar_t* Line, bool* Failed) {
  Flags &= 0xFFFF;
  if (Failed) *Failed = false;
  const int capacity = Length;
  // Whether each stored code unit is measured, and whether the width limits the line.
  const bool measuring = !(Flags & DT_NOCLIP) || !(Flags & DT_NOPREFIX) || (Flags & DT_WORDBREAK);
  const bool limited = !(Flags & DT_NOCLIP) || (Flags & DT_WORDBREAK);
  int i = 0, j = 0, lineWidth = 0, lastTab = 0;
  // The last place the line may be broken; a line index of 0 is the line start.
  int breakLine = 0, breakText = 0, breakCount = 0;

  auto fail = [&]() -> const wchar_t* {
    if (Failed) *Failed = true;
    Length = j;
    return nullptr;
  };
  auto measureLast = [&]() {
    if (!measuring) return true;
    int w;
    if (!Measurer.Extent(&Line[j - 1], 1, w)) return false;
    lineWidth += w - Overhang;
    return true;
  };

  while (Count > 0 && j < capacity) {
    const wchar_t c = Text[i];
    if (c == L'\r' || c == L'\n') {
      if (!(Flags & DT_SINGLELINE)) {
        if (Count >= 2 && Text[i] == L'\r' && Text[i + 1] == L'\n') {
          i += 2;
          Count -= 2;
        } else {
          ++i;
          --Count;
        }
        Length = j;
        return Text + i;
      }
      Line[j++] = c;
      ++i;
      if (!measureLast()) return fail();
    } else if (c == L'&' && !(Flags & DT_NOPREFIX) && Count > 1) {
      if (Text[i + 1] == L'&') {
        Line[j++] = L'&';
        i += 2;
        --Count;
        if (!measureLast()) return fail();
      } else {
        // Dropped; the next character is the one underlined.
        ++i;
        PrefixPos = j;
      }
    } else if (c == L'\t' && (Flags & DT_EXPANDTABS)) {
      breakLine = j;
      breakText = i + 1;
      breakCount = Count;
      int extent;
      if (!wide_text::MeasureRun(Measurer, Line + lastTab, j - lastTab, extent)) return fail();
      int spaces = SpaceWidth > 0 ? (TabWidth + Overhang - extent) / SpaceWidth : 0;
      spaces = std::clamp(spaces, 0, capacity - j);
      std::fill(Line + j, Line + j + spaces, L' ');
      j += spaces;
      lineWidth += TabWidth - extent;
      lastTab = breakLine + spaces;
      ++i;
    } else {
      Line[j++] = c;
      ++i;
      if (c == L' ' && measuring) {
        breakLine = j - 1;
        breakText = i;
        breakCount = Count;
      }
      if (!measureLast()) return fail();
    }
    --Count;

    if (limited && lineWidth > Width) {
      if (!(Flags & DT_WORDBREAK)) {
        Length = j;
        return Text + i;
      }
      // A word longer than the width stays whole on its line.
      if (breakLine > 0) {
        Length = breakLine;
        Count = breakCount - 1;
        return Text + breakText;
      }
    }
  }
  Length = j;
  return nullptr;
}

int LayoutTextWide(TKlTextMeasurer& Measurer, TKlTextPainter* Painter, wchar_t* Text, int Count,
                   TRect& R, UINT Flags, DRAWTEXTPARAMS* Params) {
  if (!Text) return 0;
  // -1 (and, defensively, any other negative count) reads up to the terminator.
  if (Count < 0) Count = static_cast<int>(std::wcslen(Text));
  if (Count == 0) {
    R.Right = R.Left;
    R.Bottom = R.Top;
    return 0;
  }
  if (Flags & DT_CALCRECT) {
    if (R.Right == 0) R.Right = 32767;
    if (R.Bottom == 0) R.Bottom = 32767;
  }
  wide_text::TLayout L{Measurer, {}, Flags, R.Right - R.Left};
  if (!Measurer.Metrics(L.Metrics)) return 0;
  const TKlTextMetrics& tm = L.Metrics;
  const int lineHeight = tm.Height + ((Flags & DT_EXTERNALLEADING) ? tm.ExternalLeading : 0);

  int x = R.Left, y = R.Top;
  int leftMargin = 0, rightMargin = 0;
  int tabStops = 8;
  if (Params) {
    leftMargin = Params->iLeftMargin * tm.AveCharWidth;
    rightMargin = Params->iRightMargin * tm.AveCharWidth;
    if (!(Flags & (DT_CENTER | DT_RIGHT))) x += leftMargin;
    Params->uiLengthDrawn = 0;
  }
  if (Flags & DT_TABSTOP) tabStops = Params ? Params->iTabLength : static_cast<int>(Flags >> 8);
  if (Flags & DT_EXPANDTABS) {
    int w;
    if (!Measurer.Extent(L" ", 1, w)) return 0;
    L.SpaceWidth = w - tm.Overhang;
    if (!Measurer.Extent(L"o", 1, w)) return 0;
    L.TabWidth = (w - tm.Overhang) * tabStops;
  }
  if (Flags & DT_CALCRECT) Flags |= DT_NOCLIP;
  L.Flags = Flags;

  // Left unfilled: zeroing 16 KB for every text was a good part of a paint pass.
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[KlTextLineCapacity]);
  wchar_t* line = buffer.get();
  const wchar_t* next = Text;
  int remaining = Count;
  int maxWidth = 0;
  do {
    int prefixPos = -1;
    int length = KlTextLineCapacity;
    bool failed = false;
    next = LayoutNextTextLine(Measurer, next, remaining, tm.Overhang, prefixPos, L.SpaceWidth,
                              L.TabWidth, Flags, L.Width, length, line, &failed);
    if (failed) return 0;
    // A marked character the line does not hold (the mark before a break) is
    // not underlined.
    if (prefixPos >= length) prefixPos = -1;
    int prefixStart = 0, prefixEnd = 0;
    if (prefixPos >= 0) {
      if (!wide_text::MeasureRun(Measurer, line, prefixPos, prefixStart)) return 0;
      if (!wide_text::MeasureRun(Measurer, line, prefixPos + 1, prefixEnd)) return 0;
      --prefixEnd;
    }
    int extent;
    if (!wide_text::MeasureRun(Measurer, line, length, extent)) return 0;
    int lineWidth = extent + tm.Overhang;

    // The text never starts left of the rectangle.
    if (!(Flags & DT_CALCRECT)) {
      if (Flags & DT_CENTER) x = std::max<int>(R.Left, (R.Left + R.Right - lineWidth) / 2);
      if (Flags & DT_RIGHT) x = std::max<int>(R.Left, R.Right - lineWidth);
    }
    if (Flags & DT_SINGLELINE) {
      if (!(Flags & DT_CALCRECT)) {
        if (Flags & DT_VCENTER) y = R.Top + (R.Bottom - R.Top) / 2 - lineHeight / 2;
        if (Flags & DT_BOTTOM) y = R.Bottom - lineHeight;
      }
      if ((Flags & wide_text::kEllipsisFlags) && lineWidth > L.Width) {
        if (!wide_text::Ellipsify(L, Text, Count, line, length, lineWidth)) return 0;
        if (Flags & DT_MODIFYSTRING) wide_text::WriteBack(Text, Count, line, length);
      }
      // What the width cut off a single line is not drawn on a line below
      // (nor, centred or at the bottom, over it).
      next = nullptr;
    }

    if (!(Flags & DT_CALCRECT)) {
      if (!(Flags & DT_PREFIXONLY) &&
          !Painter->Output(x, y, (Flags & DT_NOCLIP) ? nullptr : &R, line, length))
        return 0;
      if (prefixPos >= 0) Painter->Underline(x + prefixStart, x + prefixEnd + 1, y + tm.Ascent + 1);
    } else {
      maxWidth = std::max(maxWidth, lineWidth);
    }
    y += lineHeight;
    if (Params) Params->uiLengthDrawn += length;
    // Only whole lines are drawn: stop when the next would reach below the rectangle.
    if (next && remaining > 0 && !(Flags & (DT_CALCRECT | DT_NOCLIP)) && y > R.Bottom - lineHeight)
      break;
  } while (next && remaining > 0);

  if (Flags & DT_CALCRECT) {
    R.Right = R.Left + maxWidth + (Params ? leftMargin + rightMargin : 0);
    R.Bottom = y;
  }
  return y - R.Top;
}

// ---------------------------------------------------------------------------
// TKlDCText

void TKlCharWidths::Reset(HDC DC, const LOGFONTW& Font, int CharExtra) {
  valid_ = true;
  dc_ = DC;
  font_ = Font;
  charExtra_ = CharExtra;
  haveMetrics_ = false;
  latin_.fill(-1);
  other_.clear();
}

TKlCharWidths* TKlDCText::Widths() {
  if (!widths_ || checked_) return widths_;
  checked_ = true;
  LOGFONTW font;
  HGDIOBJ handle = GetCurrentObject(dc_, OBJ_FONT);
  if (!handle || GetObjectW(handle, sizeof font, &font) != sizeof font) {
    widths_ = nullptr;
    return nullptr;
  }
  const int extra = GetTextCharacterExtra(dc_);
  TKlCharWidths& w = *widths_;
  if (!w.valid_ || w.dc_ != dc_ || w.charExtra_ != extra ||
      std::memcmp(&w.font_, &font, sizeof font) != 0)
    w.Reset(dc_, font, extra);
  return widths_;
}

bool TKlDCText::Metrics(TKlTextMetrics& Metrics) {
  TKlCharWidths* cache = Widths();
  if (cache && cache->haveMetrics_) {
    Metrics = cache->metrics_;
    return true;
  }
  TEXTMETRICA tm;
  if (!GetTextMetricsA(dc_, &tm)) return false;
  Metrics.Height = tm.tmHeight;
  Metrics.ExternalLeading = tm.tmExternalLeading;
  Metrics.AveCharWidth = tm.tmAveCharWidth;
  Metrics.Ascent = tm.tmAscent;
  Metrics.Overhang = tm.tmOverhang;
  if (cache) {
    cache->metrics_ = Metrics;
    cache->haveMetrics_ = true;
  }
  return true;
}

bool TKlDCText::Extent(const wchar_t* Text, int Count, int& Width) {
  int* known = nullptr;
  if (Count == 1) {
    if (TKlCharWidths* cache = Widths()) {
      const wchar_t c = Text[0];
      known = c < cache->latin_.size() ? &cache->latin_[c]
                                       : &cache->other_.try_emplace(c, -1).first->second;
      if (*known >= 0) {
        Width = *known;
        return true;
      }
    }
  }
  SIZE size;
  if (!GetTextExtentPoint32W(dc_, Text, Count, &size)) return false;
  Width = size.cx;
  if (known) *known = Width;
  return true;
}

bool TKlDCText::Output(int X, int Y, const TRect* Clip, const wchar_t* Text, int Count) {
  return ExtTextOutW(dc_, X, Y, Clip ? ETO_CLIPPED : 0, Clip ? Clip->Ptr() : nullptr, Text,
                     static_cast<UINT>(Count), nullptr) != FALSE;
}

void TKlDCText::Underline(int X0, int X1, int Y) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc_));
  HGDIOBJ old = SelectObject(dc_, pen);
  POINT previous;
  MoveToEx(dc_, X0, Y, &previous);
  LineTo(dc_, X1, Y);
  MoveToEx(dc_, previous.x, previous.y, nullptr);
  SelectObject(dc_, old);
  DeleteObject(pen);
}

}  // namespace kl
