// The table views' navigator: their view info is the navigator's owner and
// places it in the navigator site, in the row of the horizontal scroll bar.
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

void TkxCustomGridTableViewInfo::CalculateNavigator() {
  TkxNavigatorViewInfo* navigator = GetNavigatorViewInfo();
  if (!navigator || !navigatorSiteViewInfo_ || !navigatorSiteViewInfo_->GetVisible()) return;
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
  if (!navigator || !navigatorSiteViewInfo_ || !navigatorSiteViewInfo_->GetVisible()) return;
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
