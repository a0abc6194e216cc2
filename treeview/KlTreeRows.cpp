/*
 * Does the row arithmetic of a scrolling tree: it walks the shown items, fills the list of rows on
 * screen, and works out top rows, scroll targets and the rectangles of header, bars and view. The
 * functions keep no state; what they need comes in through the row model and the arguments. A
 * multiline count above zero makes them measure row by row, otherwise one line height serves for
 * all rows. Scroll targets are raw positions, which KlClampTop and KlClampLeft can bring into
 * range.
 */
#include "KlTreeRows.h"

#include <algorithm>

using kl::TKlScrollCode;

int TKlRowModel::RowHeight(TKlTreeItem* Item) const {
  return MultilineCount > 0 ? Item->GetHeight() : LineHeight;
}

// A negative Last collects every shown item; otherwise Last is the index of the final one, so 3
// gives up to four items.
std::vector<TKlTreeItem*> KlShownItems(const TKlRowModel& M, int Last) {
  std::vector<TKlTreeItem*> r;
  KlForEachShown(M, [&](TKlTreeItem* Item, int Index) {
    if (Last >= 0 && Index > Last) return false;
    r.push_back(Item);
    return true;
  });
  return r;
}

int KlCountShown(const TKlRowModel& M) {
  int n = 0;
  KlForEachShown(M, [&](TKlTreeItem*, int) { return ++n, true; });
  return n;
}

void KlFillRows(const TKlRowModel& M, int ViewHeight, int Top, TKlList* Rows, TKlShownPlace* From) {
  Rows->Clear();
  int sum = 0;
  int flat = 0;
  // The walk only goes forward, so the remembered place is of use only if it lies at or before
  // Top.
  TKlShownPlace start = From && From->Index <= Top ? *From : TKlShownPlace{};
  KlForEachShownFrom(M, start, &flat, [&](TKlTreeItem* Item, int Index) {
    if (Index < Top) return true;
    if (sum > ViewHeight) return false;
    // The first row stored becomes the new remembered place. If no item reaches Top, the old one
    // stays.
    if (Rows->Count() == 0 && From) *From = TKlShownPlace{flat, Index};
    Rows->Add(Item);
    sum += M.RowHeight(Item);
    // The row that passes the view height is kept: rows of 20 in a view of 100 give six, because
    // the sum of 100 after five does not yet stop the walk.
    return sum <= ViewHeight;
  });
}

int KlRowsHeight(const TKlRowModel& M, TKlList* Rows) {
  int sum = 0;
  for (int i = 0; i < Rows->Count(); ++i)
    sum += M.RowHeight(static_cast<TKlTreeItem*>(Rows->FastGet(i)));
  return sum;
}

int KlVisCount(int ViewHeight, int LineHeight) {
  if (LineHeight <= 0) return 0;
  return ViewHeight / LineHeight + (ViewHeight % LineHeight ? 1 : 0);
}

int KlFullVisCount(int ViewHeight, int LineHeight) {
  return LineHeight > 0 ? ViewHeight / LineHeight : 0;
}

// Adds heights upwards from Index until they fill the view. With a view of 100 and rows of 30,
// Index 9 sums 30, 60, 90, 120 and gives 6. An Index past the end counts as the last shown row.
int KlTopForBottomRow(const TKlRowModel& M, int ViewHeight, int Index, bool HasRows) {
  if (Index == 0 || !HasRows) return 0;
  std::vector<TKlTreeItem*> shown = KlShownItems(M, Index);
  if (shown.empty()) return 0;
  int last = std::min<int>(Index, static_cast<int>(shown.size()) - 1);
  int sum = 0;
  for (int i = last; i >= 0; --i) {
    sum += M.RowHeight(shown[static_cast<size_t>(i)]);
    if (sum >= ViewHeight) return i;
  }
  return 0;
}

// The downward counterpart of KlTopForBottomRow: if the rows run out before the view is full, the
// last shown index is returned.
int KlBottomRowForTop(const TKlRowModel& M, int ViewHeight, int Index, bool HasRows) {
  if (!HasRows) return 0;
  int sum = 0, result = -1, lastIndex = 0;
  KlForEachShown(M, [&](TKlTreeItem* Item, int I) {
    if (I < Index) return true;
    lastIndex = I;
    sum += M.RowHeight(Item);
    if (sum >= ViewHeight) {
      result = I;
      return false;
    }
    return true;
  });
  return result >= 0 ? result : lastIndex;
}

// Rows that never fill the view leave nothing to scroll: the last useful top
// is then 0, for measured rows as for rows of one height.
int KlLastUsefulTop(const TKlRowModel& M, int VisibleCount, int ViewHeight, bool HasRows) {
  // With 50 rows of 20 in a view of 100 this gives 50 - 5 + 1 = 46, the same as the measured path
  // below, which fills the view at row 45 and returns the next.
  if (M.MultilineCount <= 0) return VisibleCount - KlVisCount(ViewHeight, M.LineHeight) + 1;
  if (!HasRows || VisibleCount <= 0) return 0;
  // From the last shown row upwards until the rows fill the view.
  std::vector<TKlTreeItem*> shown = KlShownItems(M, VisibleCount - 1);
  int sum = 0;
  for (int i = static_cast<int>(shown.size()) - 1; i >= 0; --i) {
    sum += M.RowHeight(shown[static_cast<size_t>(i)]);
    if (sum >= ViewHeight) return i + 1;
  }
  return 0;
}

// The max is applied last, so a negative limit still gives 0: 3 rows against 5 visible lines make
// a limit of -1.
int KlClampTop(int A, int LastUsefulTop) { return std::max(std::min(A, LastUsefulTop), 0); }

int KlClampLeft(int P, int ContentWidth, int ViewWidth) {
  return std::max(std::min(P, ContentWidth - ViewWidth), 0);
}

TKlScrollCode KlMapSecondButton(TKlScrollCode Code, kl::TKlSecButtonsKind Kind) {
  if (Code != kl::sbcSecondaryRight && Code != kl::sbcSecondaryLeft) return Code;
  bool right = Code == kl::sbcSecondaryRight;
  switch (Kind) {
    case kl::sbkOpposite:
      return right ? kl::sbcLineDown : kl::sbcLineUp;
    case kl::sbkPage:
      return right ? kl::sbcPageUp : kl::sbcPageDown;
    default:
      return Code;
  }
}

bool KlHorzScrollTarget(TKlScrollCode Code, int Left, int ViewWidth, int ContentWidth,
                        int ScrollPos, bool ScrollTracking, int& Target) {
  switch (Code) {
    case kl::sbcLineUp:
      Target = Left - 4;
      return true;
    case kl::sbcLineDown:
      Target = Left + 4;
      return true;
    case kl::sbcPageUp:
      Target = Left - ViewWidth / 2;
      return true;
    case kl::sbcPageDown:
      Target = Left + ViewWidth / 2;
      return true;
    case kl::sbcPosition:
      Target = ScrollPos;
      return true;
    case kl::sbcTrack:
      Target = ScrollPos;
      // Target is written even when the result is false, so the result must be checked before
      // Target is used.
      return ScrollTracking;
    case kl::sbcTop:
      Target = 0;
      return true;
    case kl::sbcBottom:
      Target = ContentWidth;
      return true;
    default:
      return false;
  }
}

bool KlVertScrollTarget(TKlScrollCode Code, const TKlVertPage& P, int ScrollPos,
                        bool ScrollTracking, int& Target) {
  switch (Code) {
    case kl::sbcLineUp:
      Target = P.Top - 1;
      return true;
    case kl::sbcLineDown:
      Target = P.Top + 1;
      return true;
    case kl::sbcPageUp:
      // One row is kept in common between pages: from Top 20 with 5 visible rows, page up gives 16
      // and page down 24.
      Target = P.MultilineCount <= 0 ? P.Top - P.VisCount + 1 : P.TopForBottom;
      Target = std::max(Target, 0);
      return true;
    case kl::sbcPageDown:
      if (P.MultilineCount <= 0) {
        Target = P.Top + P.VisCount - 1;
      } else {
        Target = P.BottomForTop;
        // A row higher than the view: move on to the next one all the same.
        if (Target == P.Top && P.RowCount == 1 && P.VisibleCount != 1) ++Target;
      }
      return true;
    case kl::sbcPosition:
      Target = ScrollPos;
      return true;
    case kl::sbcTrack:
      Target = ScrollPos;
      return ScrollTracking;
    case kl::sbcTop:
      Target = 0;
      return true;
    case kl::sbcBottom:
      Target = P.VisibleCount;
      return true;
    default:
      return false;
  }
}

int KlWheelSteps(int WheelDelta, int Lines, int PageRows) {
  if (Lines == -1 || Lines == static_cast<int>(WHEEL_PAGESCROLL))
    return static_cast<int>(static_cast<long long>(WheelDelta) * std::max(PageRows, 1) / 120);
  Lines = std::clamp(Lines, 1, 120);
  // The clamp above keeps the divisor between 1 and 120, so it cannot be zero. With 3 lines it is
  // 40, and a delta of 120 gives 3 steps.
  return WheelDelta / (120 / Lines);
}

TKlArrangeRects KlArrangeRects(const TKlArrangeInput& In) {
  TKlArrangeRects r{};
  TRect c = In.Client;
  if (In.ShowColumns) {
    r.Header = TRect{0, 0, c.Right + (In.StickySections ? 1 : 0), In.HeaderHeight};
    c.Top = In.HeaderHeight;
  }
  bool hShown = In.HorzShown && In.CustomBars;
  bool vShown = In.VertShown && In.CustomBars;
  // The horizontal bar goes first because the vertical one ends at the reduced c.Bottom. In a 200
  // by 100 client with both bars 16 thick and a header of 20, a right-hand bar leaves the view 0,
  // 20, 184, 84.
  if (hShown) {
    c.Bottom -= In.HorzHeight;
    r.Horz = TRect{0, c.Bottom, c.Right, c.Bottom + In.HorzHeight};
  }
  if (vShown) {
    int w = In.VertWidth;
    // The bar stands on the right when the two flags agree, both off or both on, and on the left
    // otherwise.
    if (In.RightAlignedText == In.ScrollbarOpposite) {
      r.Vert = TRect{c.Right - w, 0, c.Right, c.Bottom};
      r.Header.Right -= w;
      c.Right -= w;
      r.Horz.Right -= w;
      if (hShown) r.Corner = TRect{r.Vert.Left, r.Vert.Bottom + 1, r.Vert.Right, r.Horz.Bottom};
    } else {
      r.Vert = TRect{c.Left, 0, c.Left + w, c.Bottom};
      r.Header.Left += w;
      c.Left += w;
      r.Horz.Left += w;
      if (hShown) r.Corner = TRect{0, r.Vert.Bottom + 1, r.Vert.Right, r.Horz.Bottom};
    }
  }
  r.View = c;
  return r;
}
