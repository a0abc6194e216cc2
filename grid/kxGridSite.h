// The window of a view. Everything it receives from the user goes to the
// view's controller; a size change is passed to the view, deferred through a
// posted message while the view is being laid out.
#pragma once

#include "kxGridViewInfo.h"

// The deferred size change a site posts itself.
inline constexpr UINT KXM_GRIDSITEBOUNDSCHANGED = WM_USER + 1;
// The free a site left by its view during a paint posts itself.
inline constexpr UINT KXM_GRIDSITEFREE = WM_USER + 2;
// The layout a calculation that could not finish leaves to the message loop.
inline constexpr UINT KXM_GRIDSITELAYOUT = WM_USER + 3;

// Class references of sites: the virtual constructor taking the view info.
class TkxGridSiteMeta : public TPublishedMeta<TComponentMeta> {
 public:
  using TPublishedMeta<TComponentMeta>::TPublishedMeta;
  virtual TkxGridSite* CreateSite(TkxCustomGridViewInfo* AViewInfo) const;

  template <class Base, class C>
  class Ctor : public TPublishedMeta<TComponentMeta>::Ctor<Base, C> {
   public:
    using TPublishedMeta<TComponentMeta>::Ctor<Base, C>::Ctor;
    TkxGridSite* CreateSite(TkxCustomGridViewInfo* AViewInfo) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomGridViewInfo*>)
        return Base::CreateSite(AViewInfo);
      else
        return ::Create<C>(AViewInfo);
    }
  };
};

class TkxGridSite : public TkxControl {
  KL_CLASS_META_EXTERN(TkxGridSite, TkxControl, TkxGridSiteMeta)
 public:
  // Made without an owner: the grid takes it into its components.
  explicit TkxGridSite(TkxCustomGridViewInfo* AViewInfo);

  TkxCustomGridViewInfo* ViewInfo() const { return viewInfo_; }
  // Nil once the view has left the site (Orphan).
  TkxCustomGridView* GridView() const { return viewInfo_ ? viewInfo_->GridView() : nullptr; }
  // The paint runs custom draw handlers; one may free the view, and with it
  // its view info. The window cannot go in the middle of its own paint: the
  // view info leaves it instead (Orphan), it finishes the paint without the
  // view and frees itself afterwards.
  bool IsPainting() const { return paintDepth_ > 0; }
  void Orphan();
  // Lays the view out again once the messages already waiting are served:
  // through the grid's change queue, never nested in the layout that asks.
  void PostLayout();
  TkxCustomGridController* Controller() const;
  TkxCustomGrid* Grid() const { return GridView()->Grid(); }
  // Parked: laid out or keeping the focus without being seen.
  bool IsParked() const { return Left() == kxGridParkedSiteLeft; }
  int ContentWidth() const { return contentWidth_; }
  int ContentHeight() const { return contentHeight_; }

  TCursor GetCursorAt(int X, int Y) override;
  bool IsDesigning() override;
  bool IsFocusedControl() override;
  bool CanFocusByMouse() override;
  bool CanAutoDragAt(int X, int Y, TShiftState Shift) override;
  int GetWheelScrollKind() override;
  bool IsScrollBarRangeChecked(TScrollBarKind AKind) override;
  void ComputeScrollBarParams() override;
  void ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos) override;
  void GetHScrollBarBounds(TRect& R) override;
  void RefreshScrollBars() override;
  bool GetDesignHitTest(int X, int Y, TShiftState Shift) override;
  bool AllowFocus() override;
  void PreMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void DoCancelMode() override;
  bool CanBeginDragAt(int X, int Y) override;
  void DoStartDrag(TDragObject*& ADragObject) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  void BeginDragAndDrop() override;
  void DragAndDropMove(const TPoint& P, bool& Accepted) override;
  void EndDragAndDrop(bool Accepted) override;
  bool StartDragAndDrop(const TPoint& P) override;
  void RequestAlign() override {}
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void BoundsChanged() override;
  void FocusChanged() override;
  void SetFocus() override;
  void SetParent(TWinControl* AParent) override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void DoEnter() override;
  void DoExit() override;
  void CNKeyDown(TWMKeyDown& Message) override;
  void CNSysKeyDown(TWMKeyDown& Message) override;

 private:
  // The size inside the border and the visible scroll bars.
  TSize MeasureContent();
  // Every view info up the master chain is idle.
  bool IsLayoutIdle();
  // The view keeps its drag mode and events; the site fires them as its own.
  void TakeViewEvents();
  // Tells the grid's listeners of a key message; True when one took it.
  bool NotifyKeyMessage(TWMKeyDown& Message);
  void DeferredBoundsChanged();
  void DeferredLayout();

  TkxCustomGridViewInfo* viewInfo_;
  int paintDepth_ = 0;
  int contentWidth_ = 0;
  int contentHeight_ = 0;
  bool refreshingScrollBars_ = false;
};
