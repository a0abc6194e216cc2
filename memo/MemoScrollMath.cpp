// The arithmetic of the memo's view: line metrics, scroll-bar units, the
// offsets that show the caret and the steps of an animated scroll.
#include "MemoScrollMath.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Pascal's div for negative numbers: truncating toward zero, as C++ does.
int DivTrunc(int A, int B) { return B == 0 ? 0 : A / B; }

}  // namespace

TMemoLineMetrics ComputeLineMetrics(const TEXTMETRICA& Tm, int LineHeight, int VisibleLines,
                                    int SpecPenWidth) {
  TMemoLineMetrics m;
  const int height = static_cast<int>(Tm.tmHeight);
  const int descent = static_cast<int>(Tm.tmDescent);
  const int leading = static_cast<int>(Tm.tmInternalLeading);
  int lh = LineHeight > 0 ? LineHeight : height + 1;
  if (VisibleLines > 65535) lh = std::min(lh, 0x7FFFFFFF / VisibleLines + 1);
  lh = std::max(lh, 1);
  m.LineHeight = lh;
  // The spare pixels of a line are shared above and below the text.
  const int spare = lh - height + 1;
  const int least = height - leading - descent;
  int baseline = lh - descent - DivTrunc(spare, 2);
  // A fixed height too small for the font is handled in two stages: for that font at height 8 the
  // base line comes to 8, below the least of 10, then to 8 - 3 = 5, still below, so it ends on the
  // line's bottom at 8.
  if (baseline < least) {
    baseline = lh - leading;
    if (baseline < least) baseline = lh;
  }
  m.Baseline = baseline;
  m.UnderlineBase = baseline + descent;
  m.CharsPerCall = 16384 / std::max(1, static_cast<int>(Tm.tmMaxCharWidth));
  m.WaveHeight = SpecPenWidth * 3 / 2 + 1;
  // Moves the wave up where it would leave the line: at height 17 and pen width 1 the wave is 2
  // high, so its top is 14 instead of 16.
  m.SpecUnderlineLine = std::min(m.UnderlineBase, lh - m.WaveHeight - 1);
  return m;
}

// The added 1 keeps the unit nonzero for callers that divide by it, and the scaled total below the
// range: 32759 pixels give unit 1, 32760 give 2.
int ScrollUnitFor(int64_t Pixels) {
  return static_cast<int>(std::max<int64_t>(Pixels, 0) / kMemoScrollRange + 1);
}

TMemoScrollBarValues HorzBarValues(const THorzBarInput& In) {
  TMemoScrollBarValues v;
  const int64_t total = int64_t{In.WidestLine} + In.LeftMargin + In.RightMargin;
  v.Unit = ScrollUnitFor(total);
  const int overflow = static_cast<int>(std::max<int64_t>(0, (total - In.TextAreaWidth) / v.Unit));
  v.Page = std::max(0, (In.TextAreaWidth - In.LeftMargin - In.RightMargin) / v.Unit);
  // A Windows bar's last position is Max - Page + 1, here the overflow: a total of 1020 with
  // margins of 10 in an area of 500 gives page 480, Max 999 and last position 520.
  v.Max = overflow + v.Page - 1;
  if (In.WrapToWindow) v.Max = v.Page - 1;
  if (!In.AutoScrollBars) ++v.Max;
  if (In.NotLeftAligned) v.Max = v.Page;
  return v;
}

TMemoScrollBarValues VertBarValues(int VisibleLines, int LineHeight, int ClientHeight,
                                   bool AutoScrollBars) {
  TMemoScrollBarValues v;
  const int lh = std::max(1, LineHeight);
  const int64_t total = int64_t{std::max(0, VisibleLines)} * lh;
  v.Unit = ScrollUnitFor(total);
  v.Max = std::max(static_cast<int>(total / v.Unit), ClientHeight - lh - 1);
  v.Page = std::max(0, (ClientHeight - 3) / v.Unit);
  if (!AutoScrollBars && v.Max < ClientHeight) ++v.Page;
  return v;
}

TScrollTarget ScrollInViewTarget(const TScrollInViewInput& In) {
  TScrollTarget t{In.VertOffset, In.HorzOffset};
  const int lh = std::max(1, In.LineHeight);
  // Horizontal: in steps of five space widths.
  const int step = 5 * std::max(1, In.SpaceWidth);
  if (In.NoHorzScroll) {
    t.Left = 0;
  } else if (In.CaretX >= In.TextAreaWidth) {
    // Truncation toward zero still gives one step when the caret is less than a step short of
    // ClientWidth; 20 pixels past it with step 20 gives two steps.
    t.Left = In.HorzOffset + (DivTrunc(In.CaretX - In.ClientWidth, step) + 1) * step;
  } else if (In.CaretX < 0) {
    t.Left = std::max(0, In.HorzOffset - step * (1 - DivTrunc(In.CaretX, step)));
  }
  // Vertical.
  if (In.CaretY < 0) {
    t.Top = In.CaretLine * lh;
  } else if (In.CaretY > In.ClientHeight - lh - 3) {
    if (In.NoFineScroll)
      t.Top = std::max(In.CaretLine - In.LinesPerPage + 2, 0) * lh;
    else
      t.Top = In.CaretLine * lh + lh - In.ClientHeight + 1 + (In.LastLine ? 2 : 0);
  }
  return t;
}

int ScrollAnimationStep(int Remaining, int Distance, int Time, DWORD SinceStart, DWORD SinceTick) {
  if (Remaining == 0) return 0;
  int64_t step;
  if (Time < 0)
    step = int64_t{Distance} * SinceTick / -int64_t{Time};
  else if (Time > 0)
    step = int64_t{Remaining} * SinceStart / (2 * int64_t{Time});
  else
    return Remaining;
  // The extra pixel keeps the scroll moving when the division gives 0, so it does not stall just
  // before the target.
  step += Remaining > 0 ? 1 : -1;
  if (Remaining > 0) return static_cast<int>(std::clamp<int64_t>(step, 0, Remaining));
  return static_cast<int>(std::clamp<int64_t>(step, Remaining, 0));
}
