/*
 * Lays out, hit-tests and paints the area that holds a detail view together with an optional strip
 * of level tabs at its left or top. A site picks its strip once it is constructed, and the strip
 * makes one tab for each visible level. CalculateSite must run before hit tests and painting: it
 * fixes the site's bounds, places the tabs and hands the rectangle left inside the frame to the
 * active view's layout. Painting goes through short-lived painter objects that read those stored
 * bounds. The active view is looked up on demand and remembered until a free notification drops
 * it. A tab style handler can destroy the site in mid-calculation, so an exception may leave
 * measuring as well as painting.
 */
#include "kxGridDetailsSite.h"

#include <algorithm>

#include "kxGridViewGuard.h"
#include "kxGridViewInfo.h"

namespace {

// The layout of a view, when it has one of its own.
TkxCustomGridViewInfo* LayoutOf(TkxCustomGridView* AView) {
  // Null for a missing view and also for a view whose layout is of another kind; callers then fall
  // back to the empty-site sizes or do nothing.
  return AView ? dynamic_cast<TkxCustomGridViewInfo*>(AView->ViewInfo()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tabs

TkxCustomGridDetailsSiteTabViewInfo::TkxCustomGridDetailsSiteTabViewInfo(
    TkxCustomGridDetailsSiteTabsViewInfo* ATabsViewInfo, TkxGridLevel* ALevel)
    : tabsViewInfo_(ATabsViewInfo), level_(ALevel) {}

TkxCustomGridDetailsSiteViewInfo* TkxCustomGridDetailsSiteTabViewInfo::Site() const {
  return tabsViewInfo_->Site();
}

// Position among the strip's tabs, found by identity; -1 when the strip does not hold this tab.
int TkxCustomGridDetailsSiteTabViewInfo::VisibleIndex() const {
  for (int i = 0; i < tabsViewInfo_->Count(); ++i)
    if (tabsViewInfo_->Items(i) == this) return i;
  return -1;
}

bool TkxCustomGridDetailsSiteTabViewInfo::IsActiveTab() const {
  return Site()->GetActiveLevel() == level_;
}

// True also for the first tab and for a tab not in the strip, so an end tab keeps its outer edge
// in Borders().
bool TkxCustomGridDetailsSiteTabViewInfo::PrevTabIsNotActive() const {
  const int i = VisibleIndex();
  return i <= 0 || !tabsViewInfo_->Items(i - 1)->IsActiveTab();
}

bool TkxCustomGridDetailsSiteTabViewInfo::NextTabIsNotActive() const {
  const int i = VisibleIndex();
  // The -1 of VisibleIndex must be tested first: without that, i + 1 would be 0 and the first tab
  // would be taken for the neighbour.
  return i < 0 || i + 1 >= tabsViewInfo_->Count() || !tabsViewInfo_->Items(i + 1)->IsActiveTab();
}

bool TkxCustomGridDetailsSiteTabViewInfo::IsVertical() const {
  return tabsViewInfo_->IsVerticalTabs();
}

AnsiString TkxCustomGridDetailsSiteTabViewInfo::Text() const { return level_->Caption(); }

TkxCanvas* TkxCustomGridDetailsSiteTabViewInfo::Canvas() const { return Site()->GetSiteCanvas(); }

void TkxCustomGridDetailsSiteTabViewInfo::GetViewParams(TkxViewParams& AParams) const {
  TkxGridLevel* parent = level_->Parent();
  // A level without a parent has no tab styles to ask, so AParams keeps what the caller put in it.
  if (!parent) return;
  // The tab style's handler may free the view whose row holds the site, the
  // site and this tab with it: the layout or the paint ends there.
  TLiveToken site(Site());
  parent->Styles()->GetTabParams(level_, AParams);
  if (!site) throw EkxGridCalculationEnded();
}

// Insets the text by 7 pixels at the sides and 2 above and below, the same margins that
// ContentWidth and ContentHeight add. Change them together, or captions get cut or sit off centre.
TRect TkxCustomGridDetailsSiteTabViewInfo::TextAreaBounds() const {
  TRect r = bounds_;
  r.Left += 2 + 5;
  r.Top += 2;
  r.Right -= 2 + 5;
  r.Bottom -= 2;
  return r;
}

namespace {

// Measures the caption in the tab's own font. Throws EkxGridCalculationEnded when the style
// handler frees the site, so the tab is not touched after that.
SIZE MeasureTabText(const TkxCustomGridDetailsSiteTabViewInfo* ATab) {
  TkxViewParams params;
  ATab->GetViewParams(params);
  TkxCanvas* canvas = ATab->Canvas();
  if (params.Font) canvas->SetFont(params.Font);
  // An empty caption is measured as "Qq" to get a normal line height, and its width is then set to
  // 0. Such a tab is as tall as the others but only its margins wide.
  SIZE size = canvas->MeasureText(ATab->Text().empty() ? AnsiString("Qq") : ATab->Text());
  if (ATab->Text().empty()) size.cx = 0;
  return size;
}

}  // namespace

int TkxCustomGridDetailsSiteTabViewInfo::ContentHeight() const {
  return MeasureTabText(this).cy + 4;
}

// Text width plus twice the 2 + 5 inset of TextAreaBounds: a caption 40 pixels wide gives 54,
// borders not included.
int TkxCustomGridDetailsSiteTabViewInfo::ContentWidth() const {
  return MeasureTabText(this).cx + 4 + 10;
}

int TkxCustomGridDetailsSiteTabViewInfo::BorderWidth(TkxBorder) const {
  return Site()->GetSiteLookAndFeelPainter()->TabFrameWidth(IsVertical());
}

bool TkxCustomGridDetailsSiteTabViewInfo::HotTrack() const {
  return Site()->GetSiteLookAndFeelPainter()->TabAreaOffset(IsVertical()) != 0;
}

TkxCustomGridHitTest* TkxCustomGridDetailsSiteTabViewInfo::GetHitTest(const TPoint& P) {
  if (!bounds_.Contains(P)) return nullptr;
  auto* test = TkxCustomGridHitTest::Instance<TkxGridDetailsSiteTabHitTest>(P);
  test->Level = level_;
  test->Owner = nullptr;
  Site()->InitTabHitTest(test);
  return test;
}

// Reacts to whichever button is pressed and reports the click as handled. No member is used after
// ChangeActiveLevel, and that should stay so, since a level change may rebuild the layout this tab
// belongs to.
bool TkxCustomGridDetailsSiteTabViewInfo::MouseDown(TMouseButton, TShiftState) {
  Site()->ChangeActiveLevel(level_);
  return true;
}

// The painter is freed on both ways out because an exception is an expected result here:
// GetViewParams raises one when a style handler destroys the site.
void TkxCustomGridDetailsSiteTabViewInfo::Paint(TkxCanvas* ACanvas) {
  TkxGridDetailsSiteTabPainter* painter = Create<TkxGridDetailsSiteTabPainter>(ACanvas, this);
  try {
    painter->Paint();
  } catch (...) {
    painter->Free();
    throw;
  }
  painter->Free();
}

namespace {

// The width of an edge the tab really draws, or 0 for one left out of ABorders.
int PresentWidth(const TkxCustomGridDetailsSiteTabViewInfo* ATab, TkxBorders ABorders,
                 TkxBorder ASide) {
  return ABorders.Contains(ASide) ? ATab->BorderWidth(ASide) : 0;
}

}  // namespace

// The active tab has no right edge, so it opens into the detail area. An inactive tab leaves out
// the edge it shares with the active one, which draws that edge itself.
TkxBorders TkxGridDetailsSiteLeftTabViewInfo::Borders() const {
  if (IsActiveTab()) return {bLeft, bTop, bBottom};
  TkxBorders result{bLeft, bRight};
  if (PrevTabIsNotActive()) result.Include(bTop);
  if (NextTabIsNotActive()) result.Include(bBottom);
  return result;
}

// The active tab counts its top and bottom borders twice, so it grows over its neighbours by one
// border each way. With content 17 and border 1, the active tab is 21 high, an inactive one beside
// it 18, and one between two inactive tabs 19. Three tabs with the middle one active take 18 + 21
// + 18 = 57, the same as 3 * 19, so captions do not shift when the active tab changes.
int TkxGridDetailsSiteLeftTabViewInfo::Height() const {
  const TkxBorders borders = Borders();
  int h =
      ContentHeight() + PresentWidth(this, borders, bTop) + PresentWidth(this, borders, bBottom);
  if (IsActiveTab()) h += BorderWidth(bTop) + BorderWidth(bBottom);
  return h;
}

// Counts both side borders even though the active tab has no right edge, so being active does not
// change a tab's thickness.
int TkxGridDetailsSiteLeftTabViewInfo::Width() const {
  return ContentWidth() + BorderWidth(bLeft) + BorderWidth(bRight);
}

// Moves only the outer edge inwards. The inner edge stays in line with the active tab, which
// therefore stands out on the left.
void TkxGridDetailsSiteLeftTabViewInfo::PlaceInactive(TRect& R) const {
  R.Left += TabsViewInfo()->GetInactiveTabOffset();
}

// The left tab's rule turned by a quarter: the active tab is open at the bottom, and inactive tabs
// drop the side edge they share with it.
TkxBorders TkxGridDetailsSiteTopTabViewInfo::Borders() const {
  if (IsActiveTab()) return {bLeft, bTop, bRight};
  TkxBorders result{bTop, bBottom};
  if (PrevTabIsNotActive()) result.Include(bLeft);
  if (NextTabIsNotActive()) result.Include(bRight);
  return result;
}

int TkxGridDetailsSiteTopTabViewInfo::Height() const {
  return ContentHeight() + BorderWidth(bTop) + BorderWidth(bBottom);
}

// Same doubling as in the left tab's Height(), here along the horizontal strip: content 54 with
// border 1 gives 58 when active and 56 between two inactive tabs.
int TkxGridDetailsSiteTopTabViewInfo::Width() const {
  const TkxBorders borders = Borders();
  int w = ContentWidth() + PresentWidth(this, borders, bLeft) + PresentWidth(this, borders, bRight);
  if (IsActiveTab()) w += BorderWidth(bLeft) + BorderWidth(bRight);
  return w;
}

void TkxGridDetailsSiteTopTabViewInfo::PlaceInactive(TRect& R) const {
  R.Top += TabsViewInfo()->GetInactiveTabOffset();
}

// ---------------------------------------------------------------------------
// Tab strips

void TkxCustomGridDetailsSiteTabsViewInfo::AfterConstruction() {
  TObject::AfterConstruction();
  TkxGridLevel* level = site_->Level();
  for (int i = 0; i < level->VisibleCount(); ++i)
    tabs_.push_back(CreateTab(level->VisibleItems(i)));
}

TkxCustomGridDetailsSiteTabsViewInfo::~TkxCustomGridDetailsSiteTabsViewInfo() {
  for (TkxCustomGridDetailsSiteTabViewInfo* tab : tabs_) tab->Free();
}

// Zero means not calculated yet. It cannot be mistaken for a result, since the fixed margins alone
// make the size at least 4 or 5.
int TkxCustomGridDetailsSiteTabsViewInfo::Height() {
  if (height_ == 0) height_ = CalculateTabsHeight();
  return height_;
}

int TkxCustomGridDetailsSiteTabsViewInfo::Width() {
  if (width_ == 0) width_ = CalculateTabsWidth();
  return width_;
}

// The size along the strip, written for a vertical one: the tab lengths plus 2 pixels of margin at
// each end. The top strip uses it as its width.
int TkxCustomGridDetailsSiteTabsViewInfo::CalculateTabsHeight() {
  int h = 4;
  for (TkxCustomGridDetailsSiteTabViewInfo* tab : tabs_) h += GetTabLength(tab);
  return h;
}

// The size across the strip: the thickest tab, 5 fixed pixels, and room for the inactive tabs'
// offset when there are two or more tabs. A thickest tab of 60 with an offset of 2 gives 67, of
// which CalculateTabs hands 62 to the active tab and 60 to the others.
int TkxCustomGridDetailsSiteTabsViewInfo::CalculateTabsWidth() {
  int w = 0;
  for (TkxCustomGridDetailsSiteTabViewInfo* tab : tabs_) w = std::max(w, GetTabThickness(tab));
  w += 5;
  if (Count() >= 2) w += GetInactiveTabOffset();
  return w;
}

TColor TkxCustomGridDetailsSiteTabsViewInfo::GetTabsBackgroundColor() {
  TkxViewParams params;
  TkxGridLevelStyles* styles = site_->Level()->Styles();
  styles->ResolveViewParams(TkxGridLevelStyles::TabsBackground, nullptr, nullptr, params);
  return params.Color;
}

// Places the tabs one after another from the top left corner of ABounds, which is the whole site's
// rectangle as CalculateSite passes it. FinishBounds comes last, after every tab has its bounds.
void TkxCustomGridDetailsSiteTabsViewInfo::CalculateTabs(const TRect& ABounds) {
  bounds_ = ABounds;
  const bool vertical = IsVerticalTabs();
  int x = bounds_.Left + 2;
  int y = bounds_.Top + 2;
  // An active first tab starts one border earlier, because its length includes an overlap on both
  // sides. With border 1 it starts at 1 instead of 2 and is 21 long, so the second tab begins at
  // 22 and its caption stays in place.
  if (!tabs_.empty() && tabs_[0]->IsActiveTab()) {
    if (vertical)
      y -= tabs_[0]->BorderWidth(bTop);
    else
      x -= tabs_[0]->BorderWidth(bLeft);
  }
  // Takes off the 5 fixed pixels that CalculateTabsWidth added, which leaves the thickness of a
  // tab. Both numbers must change together.
  const int size = (vertical ? Width() : Height()) - 5;
  for (TkxCustomGridDetailsSiteTabViewInfo* tab : tabs_) {
    TRect r;
    if (vertical) {
      r = TRect(x, y, x + size, y + tab->Height());
      y += tab->Height();
    } else {
      r = TRect(x, y, x + tab->Width(), y + size);
      x += tab->Width();
    }
    // The offset is applied to a finished rectangle, so x and y for the following tab are not
    // affected.
    if (!tab->IsActiveTab()) tab->PlaceInactive(r);
    tab->SetBounds(r);
  }
  FinishBounds();
}

TkxCustomGridHitTest* TkxCustomGridDetailsSiteTabsViewInfo::GetTabsHitTest(const TPoint& P) {
  for (TkxCustomGridDetailsSiteTabViewInfo* tab : tabs_)
    if (TkxCustomGridHitTest* test = tab->GetHitTest(P)) return test;
  return nullptr;
}

void TkxCustomGridDetailsSiteTabsViewInfo::PaintTabsClipped(TkxCanvas* ACanvas) {
  // The saved region has to end up somewhere on every path: it goes back to the canvas while that
  // is alive, and is freed here when the canvas has been destroyed.
  TkxRegion* saved = ACanvas->GetClipRegion();
  // A tab style handler that frees the grid takes its canvas along.
  TLiveToken canvas(ACanvas);
  try {
    ACanvas->IntersectClipRect(bounds_);
    PaintTabs(ACanvas);
  } catch (...) {
    if (canvas)
      ACanvas->SetClipRegion(saved, rcmReplace);
    else
      saved->Free();
    throw;
  }
  ACanvas->SetClipRegion(saved, rcmReplace);
}

void TkxCustomGridDetailsSiteTabsViewInfo::PaintTabs(TkxCanvas* ACanvas) {
  TkxGridDetailsSiteTabsPainter* painter = Create<TkxGridDetailsSiteTabsPainter>(ACanvas, this);
  try {
    painter->PaintTabs();
  } catch (...) {
    painter->Free();
    throw;
  }
  painter->Free();
}

// The tabs run down the site, so the site is made at least as tall as the strip, even around a low
// detail view.
void TkxGridDetailsSiteLeftTabsViewInfo::AdjustSiteHeight(int& H) { H = std::max(H, Height()); }

TkxCustomGridDetailsSiteTabViewInfo* TkxGridDetailsSiteLeftTabsViewInfo::CreateTab(
    TkxGridLevel* ALevel) {
  return Create<TkxGridDetailsSiteLeftTabViewInfo>(this, ALevel);
}

// The 4 pixel band along the side facing the detail view. In a strip Width() wide the tabs end 3
// pixels before its right side, so they cover the band's first pixel and join it.
void TkxGridDetailsSiteLeftTabsViewInfo::GetTabsRootBounds(TRect& R) {
  R = bounds_;
  R.Left = R.Right - 4;
}

// The base calculations are written for a vertical strip, so a horizontal one swaps them: its
// height is the thickness and its width the length. The qualified calls keep the two overrides
// from calling each other without end.
int TkxGridDetailsSiteTopTabsViewInfo::CalculateTabsHeight() {
  return TkxCustomGridDetailsSiteTabsViewInfo::CalculateTabsWidth();
}

int TkxGridDetailsSiteTopTabsViewInfo::CalculateTabsWidth() {
  return TkxCustomGridDetailsSiteTabsViewInfo::CalculateTabsHeight();
}

void TkxGridDetailsSiteTopTabsViewInfo::AdjustSiteWidth(int& W) { W = std::max(W, Width()); }

TkxCustomGridDetailsSiteTabViewInfo* TkxGridDetailsSiteTopTabsViewInfo::CreateTab(
    TkxGridLevel* ALevel) {
  return Create<TkxGridDetailsSiteTopTabViewInfo>(this, ALevel);
}

void TkxGridDetailsSiteTopTabsViewInfo::GetTabsRootBounds(TRect& R) {
  R = bounds_;
  R.Top = R.Bottom - 4;
}

// ---------------------------------------------------------------------------
// Site

TkxCustomGridDetailsSiteViewInfo::TkxCustomGridDetailsSiteViewInfo(TkxGridLevel* ALevel)
    : TkxComponent(nullptr), level_(ALevel) {}

// The strip is chosen after construction because GetTabsViewInfoClass and CreateTab are virtual
// and need the finished object. Any other class result leaves tabsViewInfo_ null, which the rest
// of the site treats as having no tabs.
void TkxCustomGridDetailsSiteViewInfo::AfterConstruction() {
  TkxComponent::AfterConstruction();
  const TMetaClass* cls = GetTabsViewInfoClass();
  if (cls == &TkxGridDetailsSiteLeftTabsViewInfo::StaticClass())
    tabsViewInfo_ = Create<TkxGridDetailsSiteLeftTabsViewInfo>(this);
  else if (cls == &TkxGridDetailsSiteTopTabsViewInfo::StaticClass())
    tabsViewInfo_ = Create<TkxGridDetailsSiteTopTabsViewInfo>(this);
}

// Cleans up while the object is still whole, before any destructor runs. The free notification is
// withdrawn so that the view does not later notify a destroyed site.
void TkxCustomGridDetailsSiteViewInfo::BeforeDestruction() {
  RecalculateActiveView(false);
  if (tabsViewInfo_) tabsViewInfo_->Free();
  tabsViewInfo_ = nullptr;
  if (activeGridView_) activeGridView_->RemoveFreeNotification(this);
  activeGridView_ = nullptr;
  TkxComponent::BeforeDestruction();
}

TkxGridDetailsSiteTabsViewInfoClass TkxCustomGridDetailsSiteViewInfo::GetTabsViewInfoClass() {
  switch (level_->Options()->DetailTabsPosition()) {
    case dtpLeft:
      return &TkxGridDetailsSiteLeftTabsViewInfo::StaticClass();
    case dtpTop:
      return &TkxGridDetailsSiteTopTabsViewInfo::StaticClass();
    default:
      return nullptr;
  }
}

// When the remembered view goes away, the found flag is cleared as well, so the next
// GetActiveGridView searches again instead of returning a stale null.
void TkxCustomGridDetailsSiteViewInfo::Notification(TComponent* AComponent, TOperation Operation) {
  TkxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == activeGridView_) {
    activeGridView_ = nullptr;
    activeGridViewFound_ = false;
  }
}

// Looks only at the remembered view and never starts a search, unlike GetActiveGridView.
bool TkxCustomGridDetailsSiteViewInfo::HasActiveGridView() {
  return activeGridView_ && !activeGridView_->IsDestroying();
}

// Searches once and remembers the result, including a null one. The flag is set before the search,
// so a nested call does not start a second one. A view being destroyed is reported as null
// although the pointer is kept until its notification arrives.
TkxCustomGridView* TkxCustomGridDetailsSiteViewInfo::GetActiveGridView() {
  if (!activeGridViewFound_) {
    activeGridViewFound_ = true;
    activeGridView_ = FindActiveGridView();
    if (activeGridView_) activeGridView_->FreeNotification(this);
  }
  if (activeGridView_ && activeGridView_->IsDestroying()) return nullptr;
  return activeGridView_;
}

int TkxCustomGridDetailsSiteViewInfo::GetActiveViewHeight(int AMaxWidth, int AMaxHeight,
                                                          bool& AFull) {
  // An empty site counts as shown in full; only a view's layout can change this to false.
  AFull = true;
  if (TkxCustomGridViewInfo* layout = LayoutOf(GetActiveGridView()))
    return layout->GetHeight(TPoint(AMaxWidth, AMaxHeight), AFull);
  return GetEmptySiteHeight();
}

int TkxCustomGridDetailsSiteViewInfo::GetActiveViewWidth(int AMaxWidth, int AMaxHeight) {
  if (TkxCustomGridViewInfo* layout = LayoutOf(GetActiveGridView()))
    return layout->GetWidth(TPoint(AMaxWidth, AMaxHeight));
  return GetEmptySiteWidth();
}

void TkxCustomGridDetailsSiteViewInfo::PlaceActiveView(const TRect& AClientBounds) {
  if (TkxCustomGridViewInfo* layout = LayoutOf(GetActiveGridView()))
    layout->MainCalculate(AClientBounds);
}

void TkxCustomGridDetailsSiteViewInfo::VisibilityChanged(bool AVisible) {
  if (TkxCustomGridViewInfo* layout = LayoutOf(GetActiveGridView()))
    layout->UpdateSiteVisibility(AVisible);
}

TkxCustomGridHitTest* TkxCustomGridDetailsSiteViewInfo::GetActiveViewHitTest(const TPoint& P) {
  TkxCustomGridViewInfo* layout = LayoutOf(GetActiveGridView());
  return layout ? layout->GetHitTest(P) : nullptr;
}

TColor TkxCustomGridDetailsSiteViewInfo::GetSiteBackgroundColor() {
  TkxCustomGrid* grid = level_->Control();
  return grid ? grid->Color() : clBtnFace;
}

// The strip is taken off before the frame, so the frame surrounds the detail view alone and not
// the tabs.
void TkxCustomGridDetailsSiteViewInfo::GetSiteClientBounds(TRect& R) {
  R = bounds_;
  if (tabsViewInfo_) tabsViewInfo_->AdjustSiteClientBounds(R);
  const int frame = GetSiteFrameWidth();
  R.Left += frame;
  R.Top += frame;
  R.Right -= frame;
  R.Bottom -= frame;
}

// clDefault means the level sets no colour of its own, and the look and feel's painter supplies
// it.
TColor TkxCustomGridDetailsSiteViewInfo::GetSiteFrameColor() {
  TColor color = level_->Options()->DetailFrameColor();
  if (color == clDefault) color = GetSiteLookAndFeelPainter()->DetailFrameColor();
  return color;
}

int TkxCustomGridDetailsSiteViewInfo::GetSiteFrameWidth() {
  return level_->Options()->DetailFrameWidth();
}

// Width the site needs beyond the view: the frame on both sides plus a vertical strip. Frame 1 and
// a left strip of 67 give 69; a top strip adds nothing here but counts in VerticalOverhead.
int TkxCustomGridDetailsSiteViewInfo::HorizontalOverhead() {
  int w = 2 * GetSiteFrameWidth();
  if (tabsViewInfo_ && tabsViewInfo_->IsVerticalTabs()) w += tabsViewInfo_->Width();
  return w;
}

int TkxCustomGridDetailsSiteViewInfo::VerticalOverhead() {
  int h = 2 * GetSiteFrameWidth();
  if (tabsViewInfo_ && !tabsViewInfo_->IsVerticalTabs()) h += tabsViewInfo_->Height();
  return h;
}

int TkxCustomGridDetailsSiteViewInfo::AvailableClientWidth() {
  return GetMaxSiteWidth() - HorizontalOverhead();
}

int TkxCustomGridDetailsSiteViewInfo::AvailableClientHeight() {
  return GetMaxSiteHeight() - VerticalOverhead();
}

// Returns the height to show and keeps the unclipped one in normalHeight_. A view of 300 with an
// overhead of 20 and a maximum of 250 returns 250, while normalHeight_ stays 320 if the limit
// allows it.
int TkxCustomGridDetailsSiteViewInfo::CalculateSiteHeight() {
  int h;
  bool full = true;
  if (GetActiveGridView())
    h = GetActiveViewHeight(AvailableClientWidth(), AvailableClientHeight(), full);
  else
    h = GetEmptySiteHeight();
  h += VerticalOverhead();
  if (tabsViewInfo_) tabsViewInfo_->AdjustSiteHeight(h);
  normalHeight_ = std::min(h, GetSiteHeightLimit());
  fullHeight_ = full;
  // A view that does not fit in full takes the whole maximum, even if it reported less: a total of
  // 200 under a maximum of 250 becomes 250. The last step then raises normalHeight_ to 250, so it
  // is never below the returned height.
  if (full)
    h = std::max(0, std::min(h, GetMaxSiteHeight()));
  else
    h = GetMaxSiteHeight();
  normalHeight_ = std::max(normalHeight_, h);
  return h;
}

int TkxCustomGridDetailsSiteViewInfo::CalculateSiteWidth() {
  int w = GetActiveGridView() ? GetActiveViewWidth(AvailableClientWidth(), AvailableClientHeight())
                              : GetEmptySiteWidth();
  w += HorizontalOverhead();
  if (tabsViewInfo_) tabsViewInfo_->AdjustSiteWidth(w);
  // The maximum is applied last and wins over the minimum: with a minimum of 100 and a maximum of
  // 80 the site is 80 wide.
  w = std::max(w, GetMinSiteWidth());
  return std::min(w, GetMaxSiteWidth());
}

// The order matters: the sizes give bounds_, and both the tabs and GetSiteClientBounds start from
// bounds_. Only then can the active view be placed.
void TkxCustomGridDetailsSiteViewInfo::CalculateSite(int ALeft, int ATop) {
  const int width = GetSiteWidth();
  const int height = GetSiteHeight();
  bounds_ = TRect(ALeft, ATop, ALeft + width, ATop + height);
  if (tabsViewInfo_) tabsViewInfo_->CalculateTabs(bounds_);
  if (GetActiveGridView()) {
    TRect client;
    GetSiteClientBounds(client);
    PlaceActiveView(client);
  }
}

// Tabs are asked first, in the coordinates P came in. The view's layout works relative to its own
// window, so that window's position is subtracted: with the window at (20, 30), P (50, 45) becomes
// (30, 15).
TkxCustomGridHitTest* TkxCustomGridDetailsSiteViewInfo::GetSiteHitTest(const TPoint& P) {
  if (tabsViewInfo_)
    if (TkxCustomGridHitTest* test = tabsViewInfo_->GetTabsHitTest(P)) return test;
  TkxCustomGridView* view = GetActiveGridView();
  if (!view) return nullptr;
  TPoint local = P;
  if (TWinControl* site = view->GetSite()) {
    local.X -= site->Left();
    local.Y -= site->Top();
  }
  return GetActiveViewHitTest(local);
}

int TkxCustomGridDetailsSiteViewInfo::ClientHeight() {
  TRect r;
  GetSiteClientBounds(r);
  return r.Bottom - r.Top;
}

int TkxCustomGridDetailsSiteViewInfo::ClientWidth() {
  TRect r;
  GetSiteClientBounds(r);
  return r.Right - r.Left;
}

// Puts back the frame that GetSiteClientBounds took off, which gives the site without its tab
// strip.
void TkxCustomGridDetailsSiteViewInfo::GetSiteFrameBounds(TRect& R) {
  GetSiteClientBounds(R);
  const int frame = GetSiteFrameWidth();
  R.Left -= frame;
  R.Top -= frame;
  R.Right += frame;
  R.Bottom += frame;
}

void TkxCustomGridDetailsSiteViewInfo::PaintDetailsSite(TkxCanvas* ACanvas) {
  TkxGridDetailsSitePainter* painter = Create<TkxGridDetailsSitePainter>(ACanvas, this);
  try {
    painter->PaintDetailsSite();
  } catch (...) {
    painter->Free();
    throw;
  }
  painter->Free();
}

// ---------------------------------------------------------------------------
// Painters

void TkxGridDetailsSitePainter::DrawSiteBackground() {
  TRect r;
  viewInfo_->GetSiteClientBounds(r);
  canvas_->SetBrushColor(viewInfo_->GetSiteBackgroundColor());
  canvas_->FillRect(r);
}

void TkxGridDetailsSitePainter::DrawSiteFrame() {
  TRect r;
  viewInfo_->GetSiteFrameBounds(r);
  canvas_->FrameRect(r, viewInfo_->GetSiteFrameColor(), viewInfo_->GetSiteFrameWidth());
}

void TkxGridDetailsSitePainter::DrawSiteTabs() {
  if (viewInfo_->TabsViewInfo()) viewInfo_->TabsViewInfo()->PaintTabsClipped(canvas_);
}

// The site is cut out of the clip region at the end, so whatever is drawn on this canvas
// afterwards cannot overwrite it. Doing that earlier would clip the site's own painting.
void TkxGridDetailsSitePainter::PaintDetailsSite() {
  if (viewInfo_->GetSiteFrameWidth() != 0) DrawSiteFrame();
  DrawSiteTabs();
  DrawSiteBackground();
  canvas_->ExcludeClipRect(viewInfo_->Bounds());
}

void TkxGridDetailsSiteTabsPainter::DrawTabsBackground() {
  canvas_->SetBrushColor(viewInfo_->GetTabsBackgroundColor());
  canvas_->FillRect(viewInfo_->Bounds());
}

void TkxGridDetailsSiteTabsPainter::DrawTabItems() {
  for (int i = 0; i < viewInfo_->Count(); ++i) viewInfo_->Items(i)->Paint(canvas_);
}

void TkxGridDetailsSiteTabsPainter::DrawTabsArea() {
  TRect r;
  viewInfo_->GetTabsRootBounds(r);
  viewInfo_->Site()->GetSiteLookAndFeelPainter()->PaintTabArea(
      canvas_, r, viewInfo_->IsVerticalTabs(), viewInfo_->GetTabsRootBorders());
}

// Painted from back to front: the band must be there before the tabs, because they overlap its
// edge and the open side of the active tab covers it.
void TkxGridDetailsSiteTabsPainter::PaintTabs() {
  DrawTabsBackground();
  DrawTabsArea();
  DrawTabItems();
}

// Cuts the strip for one side out of the tab's bounds: with bounds from 10 to 60 and a border of
// 1, the right edge covers 59 to 60.
void TkxGridDetailsSiteTabPainter::DrawTabEdge(TkxBorder ASide) {
  TRect r = viewInfo_->Bounds();
  const int w = viewInfo_->BorderWidth(ASide);
  switch (ASide) {
    case bLeft:
      r.Right = r.Left + w;
      break;
    case bTop:
      r.Bottom = r.Top + w;
      break;
    case bRight:
      r.Left = r.Right - w;
      break;
    case bBottom:
      r.Top = r.Bottom - w;
      break;
  }
  viewInfo_->Site()->GetSiteLookAndFeelPainter()->PaintTabFrame(
      canvas_, r, viewInfo_->IsVertical(), viewInfo_->Borders(), static_cast<int>(ASide));
}

void TkxGridDetailsSiteTabPainter::DrawTabContent() {
  TkxCustomLookAndFeelPainterClass painter = viewInfo_->Site()->GetSiteLookAndFeelPainter();
  TkxViewParams params;
  viewInfo_->GetViewParams(params);
  // A nonzero frame offset means the look and feel draws the tab as a whole, frame included.
  // Paint() makes the same test to leave out the separate edges, so the two conditions must stay
  // alike.
  if (painter->TabFrameOffset(viewInfo_->IsVertical()) != 0) {
    painter->PaintTab(canvas_, viewInfo_->Bounds(), viewInfo_->Text(), params.Font,
                      params.TextColor, viewInfo_->IsVertical(), viewInfo_->Borders(),
                      CellStateToButtonState(viewInfo_->PaintState()));
    return;
  }
  TRect content = viewInfo_->Bounds();
  // Only edges that are present are left out of the fill. On its open side the active tab is
  // filled right to its bounds, which joins it to the band.
  const TkxBorders borders = viewInfo_->Borders();
  if (borders.Contains(bLeft)) content.Left += viewInfo_->BorderWidth(bLeft);
  if (borders.Contains(bTop)) content.Top += viewInfo_->BorderWidth(bTop);
  if (borders.Contains(bRight)) content.Right -= viewInfo_->BorderWidth(bRight);
  if (borders.Contains(bBottom)) content.Bottom -= viewInfo_->BorderWidth(bBottom);
  canvas_->SetBrushColor(params.Color);
  canvas_->FillRect(content);
  if (params.Font) canvas_->SetFont(params.Font);
  canvas_->Font()->SetColor(params.TextColor);
  // A clear brush keeps the text from painting its own background over the fill. It is set back to
  // solid because the next tab and the site background use the same canvas.
  canvas_->Brush()->SetStyle(bsClear);
  canvas_->DrawText(viewInfo_->Text(), viewInfo_->TextAreaBounds(),
                    DT_LEFT | viewInfo_->TextVerticalAlignment());
  canvas_->Brush()->SetStyle(bsSolid);
}

void TkxGridDetailsSiteTabPainter::Paint() {
  DrawTabContent();
  const TkxBorders borders = viewInfo_->Borders();
  if (viewInfo_->Site()->GetSiteLookAndFeelPainter()->TabFrameOffset(viewInfo_->IsVertical()) != 0)
    return;
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom})
    if (borders.Contains(side)) DrawTabEdge(side);
}

// ---------------------------------------------------------------------------
// The grid's own site

TkxGridTopDetailsSiteViewInfo::TkxGridTopDetailsSiteViewInfo(TkxCustomGrid* AGrid)
    : TkxCustomGridDetailsSiteViewInfo(AGrid->RootLevel()), grid_(AGrid) {}

// The grid's client area is the upper limit for its own site, so a taller or wider view is cut to
// the control.
int TkxGridTopDetailsSiteViewInfo::GetMaxHeight() { return grid_->ClientRect().Height(); }
int TkxGridTopDetailsSiteViewInfo::GetMaxWidth() { return grid_->ClientRect().Width(); }

bool TkxGridTopDetailsSiteViewInfo::Visible() { return Level() && Level()->VisibleCount() > 0; }

// The canvas goes first because it draws on the bitmap's canvas, which dies with the bitmap.
TkxGridTopDetailsSiteViewInfo::~TkxGridTopDetailsSiteViewInfo() {
  if (measureCanvas_) measureCanvas_->Free();
  if (measureBitmap_) measureBitmap_->Free();
}

// Text is measured on a 1 by 1 bitmap made at first use, so sizes can be calculated outside of
// painting. The font is set again on each call, since MeasureTabText leaves a tab's font behind
// and the grid's own font may have changed.
TkxCanvas* TkxGridTopDetailsSiteViewInfo::GetSiteCanvas() {
  if (!measureCanvas_) {
    measureBitmap_ = Create<TBitmap>();
    measureBitmap_->SetSize(1, 1);
    measureCanvas_ = Create<TkxCanvas>(measureBitmap_->Canvas());
  }
  measureCanvas_->SetFont(grid_->Font());
  return measureCanvas_;
}

TkxCustomLookAndFeelPainterClass TkxGridTopDetailsSiteViewInfo::GetSiteLookAndFeelPainter() {
  return grid_->LookAndFeel()->GetPainterClass();
}

TkxCustomGridView* TkxGridTopDetailsSiteViewInfo::FindActiveGridView() {
  TkxGridLevel* level = grid_->ActiveLevel();
  return level ? level->GridView() : nullptr;
}

TkxGridLevel* TkxGridTopDetailsSiteViewInfo::GetActiveLevel() { return grid_->ActiveLevel(); }

// While the grid is being destroyed the call is dropped, because the base method would look up the
// active level and its view in a grid that is coming apart.
void TkxGridTopDetailsSiteViewInfo::VisibilityChanged(bool AVisible) {
  if (!grid_->IsDestroying()) TkxCustomGridDetailsSiteViewInfo::VisibilityChanged(AVisible);
}

void TkxGridTopDetailsSiteViewInfo::ChangeActiveLevel(TkxGridLevel* ALevel) {
  grid_->SetActiveLevel(ALevel);
}

KL_CLASS_IMPL(TkxCustomGridDetailsSiteTabViewInfo)
KL_CLASS_IMPL(TkxGridDetailsSiteLeftTabViewInfo)
KL_CLASS_IMPL(TkxGridDetailsSiteTopTabViewInfo)
KL_CLASS_IMPL(TkxCustomGridDetailsSiteTabsViewInfo)
KL_CLASS_IMPL(TkxGridDetailsSiteLeftTabsViewInfo)
KL_CLASS_IMPL(TkxGridDetailsSiteTopTabsViewInfo)
KL_CLASS_IMPL(TkxCustomGridDetailsSiteViewInfo)
KL_CLASS_IMPL(TkxGridDetailsSitePainter)
KL_CLASS_IMPL(TkxGridDetailsSiteTabsPainter)
KL_CLASS_IMPL(TkxGridDetailsSiteTabPainter)
KL_CLASS_IMPL(TkxGridTopDetailsSiteViewInfo)
