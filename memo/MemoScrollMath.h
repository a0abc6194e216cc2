// The arithmetic of the memo's view, kept apart from the window so that it
// can be worked out from given values: line metrics from a font's text
// metrics, the scaled scroll-bar ranges, where the view must go to show the
// caret, and the steps of an animated scroll.
#pragma once

#include <windows.h>

#include <cstdint>

// Scroll-bar ranges stay below this many units, well inside the bars' 16 bits.
inline constexpr int64_t kMemoScrollRange = 32760;

// What the font gives the memo's lines.
struct TMemoLineMetrics {
  int LineHeight = 1;         // pixels per display line
  int Baseline = 0;           // from the top of a line to the text's base line
  int UnderlineBase = 0;      // base line + descent
  int WaveHeight = 1;         // height of the special underline's wave
  int SpecUnderlineLine = 0;  // top of the special underline in a line
  int CharsPerCall = 16384;   // longest run measured or written in one call
};

// LineHeight: the fixed height, or 0 for the automatic one (text height + 1).
// More than 65535 visible lines limit the height so that their pixel offsets
// keep to 32 bits. A font that reports no widest character counts as 1 pixel
// wide.
TMemoLineMetrics ComputeLineMetrics(const TEXTMETRICA& Tm, int LineHeight, int VisibleLines,
                                    int SpecPenWidth);

// Pixels per scroll-bar unit for a total of Pixels.
int ScrollUnitFor(int64_t Pixels);

struct TMemoScrollBarValues {
  int Unit = 1;
  int Max = 0;
  int Page = 0;
};

struct THorzBarInput {
  int WidestLine = 0;
  int LeftMargin = 0;
  int RightMargin = 0;
  int TextAreaWidth = 0;
  bool WrapToWindow = false;  // WordWrap on with ColumnWrap 0
  bool AutoScrollBars = false;
  bool NotLeftAligned = false;  // right or centre alignment
};
TMemoScrollBarValues HorzBarValues(const THorzBarInput& In);

// VisibleLines x LineHeight pixels of text shown in ClientHeight pixels.
TMemoScrollBarValues VertBarValues(int VisibleLines, int LineHeight, int ClientHeight,
                                   bool AutoScrollBars);

struct TScrollInViewInput {
  int CaretX = 0;  // client coordinates
  int CaretY = 0;
  int CaretLine = 0;      // display line of the caret
  bool LastLine = false;  // the caret is on the last visible line
  int SpaceWidth = 1;
  int TextAreaWidth = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  int LineHeight = 1;
  int LinesPerPage = 1;
  int HorzOffset = 0;
  int VertOffset = 0;
  bool NoHorzScroll = false;  // wrapping to the window, or aligned right or centred at offset 0
  bool NoFineScroll = false;
};
struct TScrollTarget {
  int Top = 0;
  int Left = 0;
};
// The offsets that bring the caret into view; horizontal moves go in steps of
// five space widths.
TScrollTarget ScrollInViewTarget(const TScrollInViewInput& In);

// One step of an animated scroll towards its target. Remaining: target minus
// current offset; Distance: the whole way (for constant speed). Time > 0:
// slowing down, Remaining x SinceStart / (2 Time); Time < 0: constant speed,
// Distance x SinceTick / -Time. Each step is one pixel more in its direction
// and never passes the target.
int ScrollAnimationStep(int Remaining, int Distance, int Time, DWORD SinceStart, DWORD SinceTick);
