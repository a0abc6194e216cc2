// The table views' navigator: their view info is the navigator's owner and
// places it in the navigator site, in the row of the horizontal scroll bar.
#include <algorithm>

#include "kxGridCustomTableViewInfo.h"
#include "kxGridSite.h"
#include "kxNavigator.h"
#include "kxScrollBar.h"

TClass TkxCustomGridTableViewInfo::GetNavigatorViewInfoClass() {
  return &TkxNavigatorViewInfo::StaticClass();
}

TkxNavigatorViewInfo* TkxCustomGridTableViewInfo::GetNavigatorViewInfo() const {
  return static_cast<TkxNavigatorViewInfo*>(navigatorViewInfo_);
}

bool TkxCustomGridTableViewInfo::ShowsNavigatorSite() const {
  return navigatorSiteViewInfo_ && navigatorSiteViewInfo_->GetVisible();
}

int TkxCustomGridTableViewInfo::GetNavigatorSiteWidth() {
  return GetNavigatorOffset() + NavigatorSize.X;
}

// The bar gives the navigator site the left end of its row.
void TkxCustomGridTableViewInfo::AdjustHScrollBarBounds(TRect& ABounds) {
  if (ShowsNavigatorSite())
    ABounds.Left = std::min(ABounds.Left + GetNavigatorSiteWidth(), ABounds.Right);
}

// Left of the (shortened) scroll bar, in its row: under the footer and the
// filter bar, never over them.
void TkxCustomGridTableViewInfo::GetNavigatorSiteBounds(TRect& R) {
  TRect bar;
  Site()->GetHScrollBarBounds(bar);
  R = TRect(bar.Left - GetNavigatorSiteWidth(), bar.Top, bar.Left, bar.Top + NavigatorSize.Y);
  // A row narrower than the navigator squeezes the bar to nothing; the
  // navigator then starts at the row's left, its first buttons in sight.
  if (R.Left < Bounds.Left) OffsetRect(R, Bounds.Left - R.Left, 0);
}

void TkxCustomGridTableViewInfo::CalculateNavigator() {
  TkxNavigatorViewInfo* navigator = GetNavigatorViewInfo();
  if (!navigator || !ShowsNavigatorSite()) return;
  // As wide as the buttons need, as high as the scroll bar row.
  int width = 0, height = GetSystemScrollBarSize().cy;
  navigator->GetNavigatorSize(width, height);
  NavigatorSize = TPoint(width, height);
  TRect R;
  GetNavigatorSiteBounds(R);
  navigatorSiteViewInfo_->CalculateRect(R);
}

TkxCustomNavigatorButtons* TkxCustomGridTableViewInfo::GetNavigatorButtonSet() {
  return dynamic_cast<TkxCustomNavigatorButtons*>(GridView()->NavigatorButtons());
}

TCanvas* TkxCustomGridTableViewInfo::GetNavigatorPaintCanvas() {
  TkxCanvas* canvas = GetCanvas();
  return canvas ? canvas->Canvas() : nullptr;
}

TWinControl* TkxCustomGridTableViewInfo::GetNavigatorHostControl() { return Site(); }

TkxLookAndFeel* TkxCustomGridTableViewInfo::GetNavigatorLookAndFeel() {
  TkxCustomGrid* grid = GridView()->Grid();
  return grid ? grid->LookAndFeel() : nullptr;
}

TComponent* TkxCustomGridTableViewInfo::GetNavigatorOwnerComponent() { return GridView(); }

bool TkxCustomGridTableViewInfo::ShowsNavigatorHints() {
  return GridView()->OptionsBehavior()->NavigatorHints();
}

void TkxCustomGridTableViewInfo::RefreshNavigatorButtons() {
  if (TkxNavigatorViewInfo* navigator = GetNavigatorViewInfo()) navigator->RefreshButtonStates();
}

void TkxCustomGridTableViewInfo::NavigatorButtonsChanged() {
  TkxNavigatorViewInfo* navigator = GetNavigatorViewInfo();
  if (!navigator || !ShowsNavigatorSite()) return;
  int width = 0, height = GetSystemScrollBarSize().cy;
  navigator->GetNavigatorSize(width, height);
  if (TPoint(width, height) != NavigatorSize) {
    GridView()->LayoutChanged();
    return;
  }
  if (TkxGridSite* site = Site())
    if (site->HandleAllocated()) {
      const RECT r = navigatorSiteViewInfo_->Bounds;
      InvalidateRect(site->Handle(), &r, FALSE);
    }
}
