// The layout of a view: the view info that calculates rectangles inside the
// view's site and owns that window, the cells that belong to a view, and the
// view painter that draws what the view info calculated.
#pragma once

#include <functional>
#include <vector>

#include "kxGridCellViewInfo.h"
#include "kxGridController.h"

class TkxGridSite;
class TkxGridSiteMeta;
using TkxGridSiteClass = const TkxGridSiteMeta*;
class TkxCustomGridViewCellViewInfo;

// The mouse position of a site without a window, or of a grid in design mode.
inline constexpr int kxGridNoMousePos = 2147483647;
// The left edge of a site that is laid out or kept focused without being seen.
inline constexpr int kxGridParkedSiteLeft = 30000;

class TkxCustomGridViewInfo : public TkxGridViewHandler {
  KL_CLASS_EXTERN(TkxCustomGridViewInfo, TkxGridViewHandler)
 public:
  explicit TkxCustomGridViewInfo(TkxCustomGridView* AGridView) : TkxGridViewHandler(AGridView) {}
  // The site comes from GetSiteClass, then the view infos are made.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxCustomGridViewInfo() override;

  TkxGridSite* Site() const { return site_; }
  TRect Bounds;
  bool IsCalculating() const { return isCalculating_; }
  // A view info of AView calculates: its own, or a temporary one.
  static bool IsViewCalculating(const TkxCustomGridView* AView);
  // Runs ACalculate (a calculation, or a part of one such as the records a
  // scroll brings in) as a calculation of the view: a handler that frees an
  // item of the view (a column) ends it there. False then: the view lays out
  // anew what it holds. A handler that frees the view ends it for the caller.
  bool CalculatePart(const std::function<void()>& ACalculate);
  bool IsMeasuring() const { return isMeasuring_; }
  bool IsUpdatingVisibility() const { return isUpdatingVisibility_; }
  void SetIsInternalUse(bool Value) { isInternalUse_ = Value; }
  TPoint MousePos;
  bool IsClientBoundsAssigned() const { return isClientBoundsAssigned_; }
  int CellViewInfoCount() const { return static_cast<int>(cells_.size()); }

  virtual void CreateViewInfos() {}
  virtual void DestroyViewInfos(bool AIsRecreating) { (void)AIsRecreating; }
  virtual void RecreateViewInfos();
  virtual TkxGridSiteClass GetSiteClass();
  virtual void AfterCalculating();
  virtual void BeforeCalculating() { RememberMousePos(); }
  virtual void Calculate() {}
  virtual void GetDefaultClientBounds(TRect& R) { R = Bounds; }
  // AMaxSize: the largest width (X) and height (Y) the view may take.
  virtual void CalculateHeight(const TPoint& AMaxSize, int& AHeight, bool& AFullyVisible);
  virtual void CalculateWidth(const TPoint& AMaxSize, int& AWidth);
  virtual void ControlFocusChanged() {}
  virtual bool IsCalculationIdle() { return !isCalculating_ && !isUpdatingVisibility_; }
  virtual TBitmap* GetBackgroundBitmap();
  virtual TColor GetBackgroundColor();
  virtual void AdjustHScrollBarBounds(TRect& ABounds) { (void)ABounds; }
  virtual bool IsInternalUse() { return isInternalUse_; }
  virtual void InitHitTest(TkxCustomGridHitTest* AHitTest);
  virtual void VisibilityChanged(bool AVisible);
  virtual TkxCustomGridHitTest* GetHitTest(const TPoint& P);
  virtual TkxCustomGridHitTest* GetHitTestXY(int X, int Y) { return GetHitTest(TPoint(X, Y)); }

  // The site's paint canvas.
  TkxCanvas* GetCanvas();
  TRect GetClientBounds();
  int GetClientHeight() { return GetClientBounds().Height(); }
  int GetClientWidth() { return GetClientBounds().Width(); }
  void SetClientBounds(const TRect& R);
  bool HasBounds() const { return !Bounds.IsEmpty(); }
  // Only measuring, or a detail whose master is.
  bool IsCalculationLocked();
  // The master view's site for a detail, else the grid.
  TWinControl* GetSiteParent();
  void AddCellViewInfo(TkxCustomGridViewCellViewInfo* ACell);
  void RemoveCellViewInfo(TkxCustomGridViewCellViewInfo* ACell);
  bool IsCellViewInfoAlive(TObject* AObject) const;
  void AddHScrollBarHeight(int& AHeight);
  void RememberMousePos();
  void UpdateSiteVisibility(bool ACheckVisible = true);
  // The height of "Qq" in AFont.
  int GetFontHeight(TFont* AFont);
  int GetHeight(const TPoint& AMaxSize, bool& AFullyVisible);
  int GetWidth(const TPoint& AMaxSize);
  // Lays the view out in R of the site's parent; a calculation never nests.
  void MainCalculate(const TRect& R);
  void Recalculate();

 private:
  TkxGridSite* site_ = nullptr;
  TRect clientBounds_;
  bool isClientBoundsAssigned_ = false;
  bool isCalculating_ = false;
  bool isMeasuring_ = false;
  bool isUpdatingVisibility_ = false;
  bool isInternalUse_ = false;
  std::vector<TkxCustomGridViewCellViewInfo*> cells_;
};

// A cell of a view: it lives in the view's site and joins the view info's
// list of cells for as long as it lives.
class TkxCustomGridViewCellViewInfo : public TkxCustomGridCellViewInfo {
  KL_CLASS_EXTERN(TkxCustomGridViewCellViewInfo, TkxCustomGridCellViewInfo)
 public:
  explicit TkxCustomGridViewCellViewInfo(TkxCustomGridViewInfo* AGridViewInfo);
  ~TkxCustomGridViewCellViewInfo() override;
  // The view info goes first: a cell still being made when a handler freed
  // the view is let go of by it, and goes later without touching it.
  void ForgetViewInfo();
  TkxCustomGridViewInfo* GridViewInfo() const { return gridViewInfo_; }
  TkxCustomGridView* GridView() const { return gridViewInfo_->GridView(); }
  TkxCustomGridController* Controller() const;
  TkxCustomGridView* GuardedView() override { return GridView(); }

  virtual bool UpdatesStateAfterCalculate() { return false; }
  virtual bool HasHint() { return false; }
  virtual void GetHintBounds(TRect& R) { R = GetContentBounds(); }
  // The hint's text, its bounds in the site and whether it wraps, for the
  // mouse at P; False: no hint.
  virtual bool NeedsHint(const TPoint& P, AnsiString& AText, TRect& ATextBounds,
                         bool& AIsMultiLine) {
    (void)P, (void)AText, (void)ATextBounds, (void)AIsMultiLine;
    return false;
  }

  void AfterCalculateBounds(TRect& ABounds) override;
  TkxCanvas* GetCanvas() override { return gridViewInfo_->GetCanvas(); }
  TkxControl* GetControl() override;
  bool IsHitTestOfCell(TkxCustomGridHitTest* AHitTest) override;
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;
  void Invalidate() override;
  bool MouseMove(TkxCustomGridHitTest* AHitTest, TShiftState AShift) override;
  void UpdateHint(TkxCustomGridHitTest* AHitTest);

 private:
  TkxCustomGridViewInfo* gridViewInfo_;
};

// Paints a view: the parts, then what no part covered with the background.
class TkxCustomGridPainter : public TkxGridViewHandler {
  KL_CLASS_EXTERN(TkxCustomGridPainter, TkxGridViewHandler)
 public:
  explicit TkxCustomGridPainter(TkxCustomGridView* AGridView) : TkxGridViewHandler(AGridView) {}
  ~TkxCustomGridPainter() override;

  virtual void DrawBackground();
  virtual void AfterPaint();
  virtual void BeforePaint();
  // Descendants paint the view's parts and take each from the background.
  virtual void PaintContent() {}
  virtual void DrawFocusRect(const TRect& R, bool AHideFocusRect);

  TkxCanvas* GetCanvas();
  TkxCustomGridViewInfo* ViewInfo() const;
  TkxCustomGridController* Controller() const;
  TkxRegion* BackgroundRegion() const { return backgroundRegion_; }
  void ExcludeFromBackground(const TRect& R);
  void Paint();
  void Invalidate();
  void InvalidateRect(const TRect& R);

 private:
  TkxRegion* backgroundRegion_ = nullptr;
  TkxRegion* savedClipRegion_ = nullptr;
};
