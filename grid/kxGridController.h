// The per-view controller: what a view's site window receives from the user
// (keys, mouse, scroll bars, focus, drag and drop) goes through it. Mouse input
// is resolved into hit tests; drags start from the hit test's drag class.
#pragma once

#include <memory>

#include "Forms.h"
#include "kxGrid.h"

class TkxCustomGridController;
class TkxCustomGridViewInfo;

// The base of the drag-and-drop objects the views start.
class TkxCustomGridDragAndDropObject : public TkxDragAndDropObject {
  KL_CLASS_EXTERN(TkxCustomGridDragAndDropObject, TkxDragAndDropObject)
 public:
  explicit TkxCustomGridDragAndDropObject(TkxControl* AControl) : TkxDragAndDropObject(AControl) {}

  // The mouse-down point the drag started from.
  TPoint SourcePoint() const { return sourcePoint_; }
  TkxCustomGridController* Controller() const { return controller_; }
  void SetController(TkxCustomGridController* Value) { controller_ = Value; }
  TkxCustomGridView* GridView() const;

  // Shows the drag image again after the view painted.
  virtual void AfterPaint() { SetPendingPaint(false); }
  // Hides the drag image while the view paints.
  virtual void BeforePaint() { SetPendingPaint(true); }
  virtual void Init(const TPoint& P, TkxCustomGridHitTest* AHitTest);

 protected:
  void DragEnded(bool Accepted) override;

 private:
  TPoint sourcePoint_;
  TkxCustomGridController* controller_ = nullptr;
};

class TkxCustomGridController : public TkxGridViewHandler {
  KL_CLASS_EXTERN(TkxCustomGridController, TkxGridViewHandler)
 public:
  explicit TkxCustomGridController(TkxCustomGridView* AGridView);
  ~TkxCustomGridController() override;

  bool IsDblClick() const { return isDblClick_; }

  virtual void HideHint() { DestroyHint(); }
  virtual void AfterPaint();
  // Ends the view's pending cell edit; focus leaving the view runs it first.
  virtual void EndEditing() {}
  // Pending data work ends: left as it is, or posted or cancelled.
  virtual void UpdateDataOnLeave() {}
  virtual void PostOrCancelData() {}
  // Whether the focus may leave the view now.
  virtual bool MayLoseFocus() { return true; }
  // The grid's focused view changed.
  virtual void FocusedViewChanged() {}
  // The view holds the keyboard focus (its site is the focused control).
  virtual bool IsFocusedControl();
  // The grid control is about to lose the focus.
  virtual void BeforeKillFocus() {}
  virtual void BeforeDeactivate() {}
  virtual void BeforePaint();
  // False only for a part of another view: its cursor and drags are not ours.
  virtual bool IsHitTestOfView(TkxCustomGridHitTest* AHitTest);
  virtual void DetailFocused(TkxCustomGridView* ADetailView) { (void)ADetailView; }
  virtual void DoEnter() {}
  virtual void DoExit() { EndEditing(); }
  virtual bool GetDesignHitTest(TkxCustomGridHitTest* AHitTest);
  virtual int GetWheelScrollKind() { return 0; }
  virtual bool IsScrollBarRangeChecked(TScrollBarKind AKind) { return (void)AKind, false; }
  virtual bool MayFocus() { return true; }
  virtual void ViewDeactivated();
  virtual void ViewActivated();
  virtual void ControlFocusChanged();
  virtual void DoCancelMode() {}
  virtual TCursor GetCursor(int X, int Y);
  virtual bool HasFocusedControls() { return false; }
  virtual void InitScrollBarsParameters() {}
  // AIncludeSingleRow: a view showing one record answers as well.
  virtual bool IsDataFullyVisible(bool AIncludeSingleRow = false) {
    return (void)AIncludeSingleRow, true;
  }
  virtual void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) {
    (void)AScrollBarKind, (void)AScrollCode, (void)AScrollPos;
  }
  virtual void BeginDragAndDrop() {}
  virtual void DragAndDrop(const TPoint& P, bool& Accepted) { (void)P, (void)Accepted; }
  virtual void EndDragAndDrop(bool Accepted) { (void)Accepted; }
  virtual bool StartDragAndDrop(const TPoint& P);
  virtual void BeforeStartDrag() {}
  virtual bool CanDrag(int X, int Y) { return (void)X, (void)Y, true; }
  virtual void DragDrop(TObject* Source, int X, int Y) { (void)Source, (void)X, (void)Y; }
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    (void)Source, (void)X, (void)Y, (void)State, (void)Accept;
  }
  virtual void EndDrag(TObject* Target, int X, int Y) { (void)Target, (void)X, (void)Y; }
  virtual void StartDrag(TDragObject*& DragObject) { (void)DragObject; }
  virtual THintWindowClass GetHintWindowClass();
  virtual void KeyDown(WORD& Key, TShiftState Shift) { DoKeyDown(Key, Shift); }
  virtual void DoKeyDown(WORD& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual void KeyPress(char& Key) { (void)Key; }
  virtual void KeyUp(WORD& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // The site's messages, before its own handling.
  virtual void WndProc(TMessage& Message) { (void)Message; }

  // The view's site: it runs the view's drags and hosts its hints; nil
  // while the view has none.
  virtual TkxControl* Site();
  // What of the view lies at P: the view info's answer, else the empty area.
  virtual TkxCustomGridHitTest* GetHitTest(const TPoint& P);
  // The view's view info, nil when it has none.
  TkxCustomGridViewInfo* ViewInfo() const;

  // The site's drag object when it is one of the views', else nil.
  TkxCustomGridDragAndDropObject* GetDragAndDropObject();
  bool IsDragging();
  // The site's capture object when it is a cell, else nil.
  TkxCustomGridCellViewInfo* GetCaptureCell();
  void SetDragAndDropObjectClass(TkxDragAndDropObjectClass AClass);
  // One scroll bar of the site (ComputeScrollBarParams passes through here).
  void SetScrollBarInfo(TScrollBarKind AScrollBarKind, int AMin, int AMax, int AStep, int APage,
                        int APos, bool AAllowShow, bool AAllowHide);
  void UpdateScrollBars();
  // Tells the form designer at design time.
  void DesignerModified();

  // Shows AText in the hint window over ATextBounds (site coordinates) until
  // the mouse leaves ATrackArea; the same text over the same bounds keeps the
  // window as it is.
  void ShowHint(const TRect& ATrackArea, const TRect& ATextBounds, TFont* AFont, bool AIsMultiLine,
                const AnsiString& AText);
  void DestroyHint();
  THintWindow* HintWindow() const { return hintWindow_; }
  TRect HintTextBounds() const { return hintTextBounds_; }
  // Where a hint for AText over ATextBounds goes, in screen coordinates.
  TRect CalculateHintRect(const TRect& ATextBounds, bool AIsMultiLine, const AnsiString& AText);

 private:
  class THintTracker;
  bool isDblClick_ = false;
  THintWindow* hintWindow_ = nullptr;
  TRect hintTextBounds_;
  AnsiString hintText_;
  std::unique_ptr<THintTracker> hintTracker_;
};
