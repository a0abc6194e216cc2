// The tree view's row and scrolling arithmetic as functions of the item
// model and a given view size: the on-screen rows, the page computations, the
// scroll-code tables, the wheel step count and the child window rectangles.
// The view and the tree call them with their own state; tests need no window.
#pragma once

#include <vector>

#include "KlList.h"
#include "KlScrollBar.h"
#include "Types.h"

class TKlTreeItem;

// What decides which items are shown and how high their rows are.
struct TKlRowModel {
  TKlList* All = nullptr;  // every item in display order
  bool Filtered = false;   // FilteredVisibility: hidden items leave with their branches
  int MultilineCount = 0;  // above 0: rows have their items' own heights
  int LineHeight = 17;

  int RowHeight(TKlTreeItem* Item) const;
};

// Calls Visit(item, visible index) for the shown items in order until it
// answers false. Collapsed and filtered branches are passed over without
// being visited.
template <class F>
void KlForEachShown(const TKlRowModel& M, F&& Visit);

// A shown item's place: its position in the list of all items and its
// visible index.
struct TKlShownPlace {
  int Flat = 0;
  int Index = 0;
};
// As KlForEachShown, starting at a shown item whose place is known; Flat,
// when given, is set to the position of each item before it is visited.
template <class F>
void KlForEachShownFrom(const TKlRowModel& M, TKlShownPlace From, int* Flat, F&& Visit);

// The shown items from the first up to visible index Last (all when Last < 0).
std::vector<TKlTreeItem*> KlShownItems(const TKlRowModel& M, int Last = -1);
int KlCountShown(const TKlRowModel& M);

// Rebuilds Rows from visible index Top: every shown item whose top edge lies
// at or above the view's bottom edge (so one more row when the rows above
// fill the height exactly).
// From, when given, is a shown item's place at or above Top to start the walk
// from instead of the first item; it is set to the first row's place.
void KlFillRows(const TKlRowModel& M, int ViewHeight, int Top, TKlList* Rows,
                TKlShownPlace* From = nullptr);
int KlRowsHeight(const TKlRowModel& M, TKlList* Rows);

// Rows that fit at LineHeight, a partly shown row counted / only whole rows.
int KlVisCount(int ViewHeight, int LineHeight);
int KlFullVisCount(int ViewHeight, int LineHeight);

// Page computations for rows of different heights (HasRows: the view shows
// at least one row).
int KlTopForBottomRow(const TKlRowModel& M, int ViewHeight, int Index, bool HasRows);
int KlBottomRowForTop(const TKlRowModel& M, int ViewHeight, int Index, bool HasRows);
// The last top index that leaves the last row wholly visible.
int KlLastUsefulTop(const TKlRowModel& M, int VisibleCount, int ViewHeight, bool HasRows);
// SetVPosition's clamping: A limited to the last useful top B, then to 0.
int KlClampTop(int A, int LastUsefulTop);
// SetHPosition's clamping to 0 .. content width - view width.
int KlClampLeft(int P, int ContentWidth, int ViewWidth);

// Codes 9 and 10 of the second buttons by the vertical bar's kind.
kl::TKlScrollCode KlMapSecondButton(kl::TKlScrollCode Code, kl::TKlSecButtonsKind Kind);
// The LeftPosition a horizontal scroll code asks for; false: no change.
bool KlHorzScrollTarget(kl::TKlScrollCode Code, int Left, int ViewWidth, int ContentWidth,
                        int ScrollPos, bool ScrollTracking, int& Target);

// What the vertical codes read of the view.
struct TKlVertPage {
  int Top = 0;
  int VisCount = 0;        // GetVisCount
  int MultilineCount = 0;  // above 0: the page rule for mixed heights
  int TopForBottom = 0;    // GetTopForBottomRow(Top)
  int BottomForTop = 0;    // GetBottomRowForTop(Top)
  int RowCount = 0;        // rows on screen
  int VisibleCount = 0;
};
bool KlVertScrollTarget(kl::TKlScrollCode Code, const TKlVertPage& P, int ScrollPos,
                        bool ScrollTracking, int& Target);

// The rows one wheel delta scrolls (positive: towards the top). Lines is the
// wheel setting: WHEEL_PAGESCROLL (-1 as read) scrolls PageRows per notch;
// other values are taken in 1..120.
int KlWheelSteps(int WheelDelta, int Lines, int PageRows);

// The child windows' rectangles in the tree's client area.
struct TKlArrangeInput {
  TRect Client;
  bool ShowColumns = false;
  int HeaderHeight = 0;
  bool StickySections = false;
  bool CustomBars = true;
  bool HorzShown = false, VertShown = false;
  int HorzHeight = 0, VertWidth = 0;
  bool RightAlignedText = false, ScrollbarOpposite = false;
};
struct TKlArrangeRects {
  TRect Header, View, Horz, Vert, Corner;
};
TKlArrangeRects KlArrangeRects(const TKlArrangeInput& In);

// ---------------------------------------------------------------------------

#include "KlTreeItem.h"

template <class F>
void KlForEachShown(const TKlRowModel& M, F&& Visit) {
  KlForEachShownFrom(M, TKlShownPlace{}, nullptr, Visit);
}

template <class F>
void KlForEachShownFrom(const TKlRowModel& M, TKlShownPlace From, int* Flat, F&& Visit) {
  int index = From.Index;
  for (int j = From.Flat; j < M.All->Count();) {
    auto* item = static_cast<TKlTreeItem*>(M.All->FastGet(j));
    if (M.Filtered && item->Hidden()) {
      j += 1 + item->GetAllChildrenCount();
      continue;
    }
    if (Flat) *Flat = j;
    if (!Visit(item, index)) return;
    ++index;
    if (item->GetChildrenCount() > 0 && !item->GetExpanded())
      j += 1 + item->GetAllChildrenCount();
    else
      ++j;
  }
}
