// A details site: the rectangle in which a level's active view is shown,
// with an optional frame and an optional strip of tabs (one per visible
// child level) on the left or on top. The concrete sites (the grid's own and
// a master row's) say which level is active and how much room there is.
#pragma once

#include <climits>
#include <vector>

#include "kxGrid.h"

class TkxCustomGridDetailsSiteViewInfo;
class TkxCustomGridDetailsSiteTabsViewInfo;
class TkxCustomGridDetailsSiteTabViewInfo;

using TkxGridDetailsSiteTabsViewInfoClass = const TMetaClass*;

// One tab: the child level it opens.
class TkxCustomGridDetailsSiteTabViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxCustomGridDetailsSiteTabViewInfo, TObject)
 public:
  TkxCustomGridDetailsSiteTabViewInfo(TkxCustomGridDetailsSiteTabsViewInfo* ATabsViewInfo,
                                      TkxGridLevel* ALevel);
  TkxCustomGridDetailsSiteTabsViewInfo* TabsViewInfo() const { return tabsViewInfo_; }
  TkxCustomGridDetailsSiteViewInfo* Site() const;
  TkxGridLevel* Level() const { return level_; }
  int VisibleIndex() const;
  const TRect& Bounds() const { return bounds_; }
  void SetBounds(const TRect& R) { bounds_ = R; }

  bool IsActiveTab() const;
  bool PrevTabIsNotActive() const;
  bool NextTabIsNotActive() const;
  bool IsVertical() const;
  AnsiString Text() const;
  TkxCanvas* Canvas() const;
  void GetViewParams(TkxViewParams& AParams) const;
  TRect TextAreaBounds() const;
  int ContentHeight() const;
  int ContentWidth() const;
  int BorderWidth(TkxBorder ASide) const;
  bool HotTrack() const;
  // Pressed for the active tab, else the tab's own mouse state.
  int PaintState() const { return IsActiveTab() ? 2 : state_; }
  void SetMouseState(int Value) { state_ = Value; }

  virtual TkxBorders Borders() const = 0;
  virtual int Height() const = 0;
  virtual int Width() const = 0;
  // Moves an inactive tab off the view by the strip's inactive offset.
  virtual void PlaceInactive(TRect& R) const = 0;
  virtual int TextVerticalAlignment() const { return DT_TOP; }
  // The tab hit test at P, or nil.
  virtual TkxCustomGridHitTest* GetHitTest(const TPoint& P);
  // Makes the tab's level the active one; always handled.
  virtual bool MouseDown(TMouseButton AButton, TShiftState AShift);
  virtual void Paint(TkxCanvas* ACanvas);

 private:
  TkxCustomGridDetailsSiteTabsViewInfo* tabsViewInfo_;
  TkxGridLevel* level_;
  TRect bounds_;
  int state_ = 0;
};

class TkxGridDetailsSiteLeftTabViewInfo : public TkxCustomGridDetailsSiteTabViewInfo {
  KL_CLASS_EXTERN(TkxGridDetailsSiteLeftTabViewInfo, TkxCustomGridDetailsSiteTabViewInfo)
 public:
  using TkxCustomGridDetailsSiteTabViewInfo::TkxCustomGridDetailsSiteTabViewInfo;
  TkxBorders Borders() const override;
  int Height() const override;
  int Width() const override;
  void PlaceInactive(TRect& R) const override;
  int TextVerticalAlignment() const override { return DT_VCENTER | DT_SINGLELINE; }
};

class TkxGridDetailsSiteTopTabViewInfo : public TkxCustomGridDetailsSiteTabViewInfo {
  KL_CLASS_EXTERN(TkxGridDetailsSiteTopTabViewInfo, TkxCustomGridDetailsSiteTabViewInfo)
 public:
  using TkxCustomGridDetailsSiteTabViewInfo::TkxCustomGridDetailsSiteTabViewInfo;
  TkxBorders Borders() const override;
  int Height() const override;
  int Width() const override;
  void PlaceInactive(TRect& R) const override;
};

// The strip of tabs.
class TkxCustomGridDetailsSiteTabsViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxCustomGridDetailsSiteTabsViewInfo, TObject)
 public:
  explicit TkxCustomGridDetailsSiteTabsViewInfo(TkxCustomGridDetailsSiteViewInfo* ASite)
      : site_(ASite) {}
  void AfterConstruction() override;
  ~TkxCustomGridDetailsSiteTabsViewInfo() override;

  TkxCustomGridDetailsSiteViewInfo* Site() const { return site_; }
  int Count() const { return static_cast<int>(tabs_.size()); }
  TkxCustomGridDetailsSiteTabViewInfo* Items(int Index) const { return tabs_.at(Index); }
  const TRect& Bounds() const { return bounds_; }
  // Worked out on first use and kept.
  int Height();
  int Width();

  virtual int CalculateTabsHeight();
  virtual int CalculateTabsWidth();
  virtual void AdjustSiteHeight(int& H) { (void)H; }
  virtual void AdjustSiteWidth(int& W) { (void)W; }
  virtual int GetInactiveTabOffset() = 0;
  virtual TColor GetTabsBackgroundColor();
  virtual bool IsVerticalTabs() = 0;
  virtual TkxCustomGridDetailsSiteTabViewInfo* CreateTab(TkxGridLevel* ALevel) = 0;
  virtual int GetTabLength(TkxCustomGridDetailsSiteTabViewInfo* ATab) { return ATab->Height(); }
  virtual int GetTabThickness(TkxCustomGridDetailsSiteTabViewInfo* ATab) { return ATab->Width(); }
  virtual TkxBorders GetTabsRootBorders() = 0;
  virtual void GetTabsRootBounds(TRect& R) = 0;
  virtual void CalculateTabs(const TRect& ABounds);
  virtual void AdjustSiteClientBounds(TRect& R) = 0;
  TkxCustomGridHitTest* GetTabsHitTest(const TPoint& P);
  // Paints background, tab area and tabs, clipped to the strip.
  void PaintTabsClipped(TkxCanvas* ACanvas);
  virtual void PaintTabs(TkxCanvas* ACanvas);

 protected:
  // The far edge of the strip once the tabs are placed.
  virtual void FinishBounds() = 0;
  TRect bounds_;

 private:
  TkxCustomGridDetailsSiteViewInfo* site_;
  std::vector<TkxCustomGridDetailsSiteTabViewInfo*> tabs_;
  int height_ = 0;
  int width_ = 0;
};

class TkxGridDetailsSiteLeftTabsViewInfo : public TkxCustomGridDetailsSiteTabsViewInfo {
  KL_CLASS_EXTERN(TkxGridDetailsSiteLeftTabsViewInfo, TkxCustomGridDetailsSiteTabsViewInfo)
 public:
  using TkxCustomGridDetailsSiteTabsViewInfo::TkxCustomGridDetailsSiteTabsViewInfo;
  void AdjustSiteHeight(int& H) override;
  int GetInactiveTabOffset() override { return 3; }
  bool IsVerticalTabs() override { return true; }
  TkxCustomGridDetailsSiteTabViewInfo* CreateTab(TkxGridLevel* ALevel) override;
  TkxBorders GetTabsRootBorders() override { return {bLeft, bTop, bBottom}; }
  void GetTabsRootBounds(TRect& R) override;
  void AdjustSiteClientBounds(TRect& R) override { R.Left += Width(); }

 protected:
  void FinishBounds() override { bounds_.Right = bounds_.Left + Width(); }
};

class TkxGridDetailsSiteTopTabsViewInfo : public TkxCustomGridDetailsSiteTabsViewInfo {
  KL_CLASS_EXTERN(TkxGridDetailsSiteTopTabsViewInfo, TkxCustomGridDetailsSiteTabsViewInfo)
 public:
  using TkxCustomGridDetailsSiteTabsViewInfo::TkxCustomGridDetailsSiteTabsViewInfo;
  // The strip runs across: tab widths add up, the tallest tab is its height.
  int CalculateTabsHeight() override;
  int CalculateTabsWidth() override;
  void AdjustSiteWidth(int& W) override;
  int GetInactiveTabOffset() override { return 2; }
  bool IsVerticalTabs() override { return false; }
  TkxCustomGridDetailsSiteTabViewInfo* CreateTab(TkxGridLevel* ALevel) override;
  int GetTabLength(TkxCustomGridDetailsSiteTabViewInfo* ATab) override { return ATab->Width(); }
  int GetTabThickness(TkxCustomGridDetailsSiteTabViewInfo* ATab) override { return ATab->Height(); }
  TkxBorders GetTabsRootBorders() override { return {bLeft, bTop, bRight}; }
  void GetTabsRootBounds(TRect& R) override;
  void AdjustSiteClientBounds(TRect& R) override { R.Top += Height(); }

 protected:
  void FinishBounds() override { bounds_.Bottom = bounds_.Top + Height(); }
};

// The site.
class TkxCustomGridDetailsSiteViewInfo : public TkxComponent {
  KL_CLASS_EXTERN(TkxCustomGridDetailsSiteViewInfo, TkxComponent)
 public:
  explicit TkxCustomGridDetailsSiteViewInfo(TkxGridLevel* ALevel);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TkxGridLevel* Level() const { return level_; }
  TkxCustomGridDetailsSiteTabsViewInfo* TabsViewInfo() const { return tabsViewInfo_; }
  const TRect& Bounds() const { return bounds_; }
  int NormalHeight() const { return normalHeight_; }
  bool IsActiveViewHeightFull() const { return fullHeight_; }

  virtual int CalculateSiteHeight();
  virtual int CalculateSiteWidth();
  virtual TColor GetSiteBackgroundColor();
  virtual TkxCanvas* GetSiteCanvas() = 0;
  virtual void GetSiteClientBounds(TRect& R);
  virtual int GetEmptySiteHeight() { return 100; }
  virtual int GetEmptySiteWidth() { return 200; }
  virtual TColor GetSiteFrameColor();
  virtual int GetSiteFrameWidth();
  virtual int GetSiteHeight() { return CalculateSiteHeight(); }
  virtual TkxCustomLookAndFeelPainterClass GetSiteLookAndFeelPainter() = 0;
  virtual int GetMaxSiteHeight() = 0;
  virtual int GetSiteHeightLimit() { return INT_MAX; }
  virtual int GetMaxSiteWidth() = 0;
  virtual int GetMinSiteWidth() { return GetMaxSiteWidth(); }
  virtual int GetNormalSiteHeight() { return normalHeight_; }
  virtual int GetSiteWidth() { return CalculateSiteWidth(); }
  virtual TkxGridDetailsSiteTabsViewInfoClass GetTabsViewInfoClass();
  virtual TkxCustomGridView* FindActiveGridView() = 0;
  virtual bool HasActiveGridView();
  virtual TkxCustomGridView* GetActiveGridView();
  virtual TkxGridLevel* GetActiveLevel() = 0;
  virtual bool CanShowActiveGridView() { return true; }
  virtual void InitTabHitTest(TkxGridDetailsSiteTabHitTest* AHitTest) = 0;
  virtual void CalculateSite(int ALeft, int ATop);
  virtual void ChangeActiveLevel(TkxGridLevel* ALevel) = 0;
  virtual TkxCustomGridHitTest* GetSiteHitTest(const TPoint& P);
  virtual void RecalculateActiveView(bool AFlag) { (void)AFlag; }
  // The site shows or hides: so does the active view's window.
  virtual void VisibilityChanged(bool AVisible);

  // What the active view's layout answers inside the site; a view without
  // one counts as an empty site.
  virtual int GetActiveViewHeight(int AMaxWidth, int AMaxHeight, bool& AFull);
  virtual int GetActiveViewWidth(int AMaxWidth, int AMaxHeight);
  // The active view's layout in the site's client bounds.
  virtual void PlaceActiveView(const TRect& AClientBounds);
  virtual TkxCustomGridHitTest* GetActiveViewHitTest(const TPoint& P);

  void PaintDetailsSite(TkxCanvas* ACanvas);
  int ClientHeight();
  int ClientWidth();
  void GetSiteFrameBounds(TRect& R);
  // The room left for the view: the largest size less the overheads.
  int AvailableClientWidth();
  int AvailableClientHeight();
  int HorizontalOverhead();
  int VerticalOverhead();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TkxGridLevel* level_;
  TkxCustomGridView* activeGridView_ = nullptr;
  bool activeGridViewFound_ = false;
  TkxCustomGridDetailsSiteTabsViewInfo* tabsViewInfo_ = nullptr;
  TRect bounds_;
  int normalHeight_ = 0;
  bool fullHeight_ = true;
};

// Painters: made on a canvas for one view info, used once and freed.
class TkxGridDetailsSitePainter : public TObject {
  KL_CLASS_EXTERN(TkxGridDetailsSitePainter, TObject)
 public:
  TkxGridDetailsSitePainter(TkxCanvas* ACanvas, TkxCustomGridDetailsSiteViewInfo* AViewInfo)
      : canvas_(ACanvas), viewInfo_(AViewInfo) {}
  virtual void DrawSiteBackground();
  virtual void DrawSiteFrame();
  virtual void DrawSiteTabs();
  virtual void PaintDetailsSite();

 private:
  TkxCanvas* canvas_;
  TkxCustomGridDetailsSiteViewInfo* viewInfo_;
};

class TkxGridDetailsSiteTabsPainter : public TObject {
  KL_CLASS_EXTERN(TkxGridDetailsSiteTabsPainter, TObject)
 public:
  TkxGridDetailsSiteTabsPainter(TkxCanvas* ACanvas, TkxCustomGridDetailsSiteTabsViewInfo* AViewInfo)
      : canvas_(ACanvas), viewInfo_(AViewInfo) {}
  virtual void DrawTabsBackground();
  virtual void DrawTabItems();
  virtual void DrawTabsArea();
  virtual void PaintTabs();

 private:
  TkxCanvas* canvas_;
  TkxCustomGridDetailsSiteTabsViewInfo* viewInfo_;
};

class TkxGridDetailsSiteTabPainter : public TObject {
  KL_CLASS_EXTERN(TkxGridDetailsSiteTabPainter, TObject)
 public:
  TkxGridDetailsSiteTabPainter(TkxCanvas* ACanvas, TkxCustomGridDetailsSiteTabViewInfo* AViewInfo)
      : canvas_(ACanvas), viewInfo_(AViewInfo) {}
  virtual void DrawTabEdge(TkxBorder ASide);
  virtual void DrawTabContent();
  void Paint();

 private:
  TkxCanvas* canvas_;
  TkxCustomGridDetailsSiteTabViewInfo* viewInfo_;
};

// The root level's site: it always fills the grid, draws on the grid's
// canvas with the grid's painter, and its active level is the grid's.
class TkxGridTopDetailsSiteViewInfo : public TkxCustomGridDetailsSiteViewInfo {
  KL_CLASS_EXTERN(TkxGridTopDetailsSiteViewInfo, TkxCustomGridDetailsSiteViewInfo)
 public:
  explicit TkxGridTopDetailsSiteViewInfo(TkxCustomGrid* AGrid);
  ~TkxGridTopDetailsSiteViewInfo() override;
  TkxCustomGrid* Grid() const { return grid_; }
  virtual int GetMaxHeight();
  virtual int GetMaxWidth();
  virtual bool Visible();
  void Calculate(int ALeft, int ATop) { CalculateSite(ALeft, ATop); }
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) { return GetSiteHitTest(P); }
  void Paint(TkxCanvas* ACanvas) { PaintDetailsSite(ACanvas); }

  int CalculateSiteHeight() override { return GetMaxSiteHeight(); }
  int CalculateSiteWidth() override { return GetMaxSiteWidth(); }
  TkxCanvas* GetSiteCanvas() override;
  TkxCustomLookAndFeelPainterClass GetSiteLookAndFeelPainter() override;
  int GetMaxSiteHeight() override { return GetMaxHeight(); }
  int GetMaxSiteWidth() override { return GetMaxWidth(); }
  TkxCustomGridView* FindActiveGridView() override;
  TkxGridLevel* GetActiveLevel() override;
  void InitTabHitTest(TkxGridDetailsSiteTabHitTest* AHitTest) override { AHitTest->Owner = grid_; }
  void ChangeActiveLevel(TkxGridLevel* ALevel) override;
  // Nothing while the grid goes: its destruction hides the views itself.
  void VisibilityChanged(bool AVisible) override;

 private:
  TkxCustomGrid* grid_;
  // Measuring happens outside painting: on a memory canvas of its own.
  TBitmap* measureBitmap_ = nullptr;
  TkxCanvas* measureCanvas_ = nullptr;
};
