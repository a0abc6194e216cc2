// The toolbar's side of resizing its floating window: it only takes the
// sizes at which its items wrap into whole lines, so dragging the frame
// re-wraps the items instead of leaving empty space.
#include <algorithm>

#include "BarCommon.h"
#include "BarToolbar.h"

namespace {

// The top and bottom edges size vertically; the toolbar's frame has no
// corners.
bool SizesVertically(int Edge) { return Edge == 2 || Edge == 5; }

}  // namespace

void TBarCustomToolbar::BuildFloatingSizes(std::vector<TPoint>& List) {
  if (!view_) return;
  TViewMargins margins;
  view_->GetViewMargins(axFloating, margins);
  const int narrowest = margins.Left + margins.Right;
  const int saved = floatingWidth_;
  floatingWidth_ = 0;
  try {
    TPoint size;
    ComputeSizeFor(false, size, nullptr, true);
    List.push_back(size);
    int lines = 1;
    for (int width = size.X - 1; width >= narrowest;) {
      floatingWidth_ = width;
      ComputeSizeFor(false, size, nullptr, true);
      if (width < size.X) break;
      if (width == size.X) {
        if (lineCount_ == lines)
          List.back() = size;
        else
          List.push_back(size);
        lines = lineCount_;
        --width;
      } else {
        // Nothing changes between the layout's width and this one.
        width = size.X;
      }
    }
  } catch (...) {
    floatingWidth_ = saved;
    throw;
  }
  floatingWidth_ = saved;
}

int TBarCustomToolbar::SizingTolerance(const std::vector<TPoint>& Sizes, const TPoint& Current,
                                       bool Vertical) {
  int tolerance = 12;
  auto dim = [Vertical](const TPoint& P) -> int { return Vertical ? P.Y : P.X; };
  for (std::size_t i = 0; i < Sizes.size(); ++i) {
    if (Sizes[i] != Current) continue;
    if (i > 0) tolerance = std::min(tolerance, std::abs(dim(Sizes[i - 1]) - dim(Current)) - 1);
    if (i + 1 < Sizes.size())
      tolerance = std::min(tolerance, std::abs(dim(Current) - dim(Sizes[i + 1])) - 1);
  }
  return std::max(tolerance, 0);
}

void TBarCustomToolbar::SizingStarted(int Edge) {
  inherited::SizingStarted(Edge);
  auto sizing = std::make_unique<TBarToolbarSizing>();
  sizing->Edge = Edge;
  TWinControl* host = Parent();
  RECT bounds{};
  if (host && host->HandleAllocated()) GetWindowRect(host->WindowHandle(), &bounds);
  sizing->Left = bounds.left;
  sizing->Top = bounds.top;
  sizing->Width = bounds.right - bounds.left;
  sizing->Height = bounds.bottom - bounds.top;
  sizing->FrameWidth = ClientToScreen(TPoint(0, 0)).X - bounds.left;
  sizing->ChosenFloatingWidth = floatingWidth_;
  BuildFloatingSizes(sizing->Sizes);
  // Outer sizes of the floating window: its border on both sides and the
  // caption.
  TPoint border;
  GetFloatingBorderSize(border);
  const int caption = ShowCaption() ? GetSystemMetrics(SM_CYSMCAPTION) : 0;
  for (TPoint& s : sizing->Sizes) {
    s.X += 2 * border.X;
    s.Y += 2 * border.Y + caption;
  }
  const bool vertical = SizesVertically(Edge);
  std::stable_sort(
      sizing->Sizes.begin(), sizing->Sizes.end(),
      [vertical](const TPoint& A, const TPoint& B) { return vertical ? A.Y > B.Y : A.X > B.X; });
  sizing->Tolerance =
      SizingTolerance(sizing->Sizes, TPoint(sizing->Width, sizing->Height), vertical);
  sizing_ = std::move(sizing);
}

void TBarCustomToolbar::TrackSizing(TBarToolbarSizing& Sizing, const TPoint& Cursor,
                                    TRect& NewBounds, const TRect& StartBounds) {
  const bool vertical = SizesVertically(Sizing.Edge);
  // The outer size wanted in the dimension being sized.
  int wanted = vertical ? Cursor.Y - Sizing.Top : Cursor.X - Sizing.Left;
  if (Sizing.Edge == 0) wanted = Sizing.Width - wanted;
  if (Sizing.Edge == 2) wanted = Sizing.Height - wanted;
  const int start = vertical ? Sizing.Height : Sizing.Width;
  const bool smaller = wanted < start;
  if (!Sizing.Changed || smaller != Sizing.Smaller) {
    Sizing.Changed = false;
    Sizing.Smaller = smaller;
    if (start - Sizing.Tolerance <= wanted && wanted < start + Sizing.Tolerance) wanted = start;
  }
  NewBounds = StartBounds;
  const int count = static_cast<int>(Sizing.Sizes.size());
  if (count == 0) return;
  auto dim = [vertical](const TPoint& P) -> int { return vertical ? P.Y : P.X; };
  // Largest first: the largest size not above the cursor (else the
  // smallest), or growing, the smallest size above it (else the largest).
  const bool growing = wanted > start;
  int chosen = -1;
  if (!growing) {
    for (int i = count - 1; i >= 0; --i)
      if (chosen < 0 || dim(Sizing.Sizes[i]) <= wanted) chosen = i;
  } else {
    for (int i = 0; i < count; ++i)
      if (chosen < 0 || dim(Sizing.Sizes[i]) > wanted) chosen = i;
  }
  const TPoint size = Sizing.Sizes[chosen];
  // One line is the widest size, or the lowest when sizing vertically.
  const bool oneLine = vertical ? chosen == count - 1 : chosen == 0;
  Sizing.ChosenFloatingWidth = oneLine ? 0 : size.X - 2 * Sizing.FrameWidth;
  if (!vertical) {
    if (Sizing.Edge == 0)
      NewBounds.Left = NewBounds.Right - size.X;
    else
      NewBounds.Right = NewBounds.Left + size.X;
    NewBounds.Bottom = NewBounds.Top + size.Y;
  } else {
    if (Sizing.Edge == 2)
      NewBounds.Top = NewBounds.Bottom - size.Y;
    else
      NewBounds.Bottom = NewBounds.Top + size.Y;
    NewBounds.Right = NewBounds.Left + size.X;
  }
  Sizing.Changed = NewBounds != StartBounds;
}

void TBarCustomToolbar::SizingTracked(TRect& NewBounds, const TRect& StartBounds) {
  inherited::SizingTracked(NewBounds, StartBounds);
  if (!sizing_) return;
  POINT cursor{};
  BarSystemQueries().GetCursorPos(&cursor);
  TrackSizing(*sizing_, cursor, NewBounds, StartBounds);
}

void TBarCustomToolbar::SizingCommitted() {
  inherited::SizingCommitted();
  if (sizing_) SetFloatingWidth(sizing_->ChosenFloatingWidth);
}

void TBarCustomToolbar::SizingEnded() {
  sizing_.reset();
  inherited::SizingEnded();
}
