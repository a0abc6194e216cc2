// The dock: a strip along one edge of a form that holds dockable windows in
// rows. It decides each docked window's row, its place and length in the
// row (shrinking or stretching windows to fit), the thickness of every row
// and of the dock itself, and paints its optional bound lines.
#pragma once

#include <vector>

#include "BarBackground.h"
#include "Controls.h"
#include "TypInfo.h"

class TBarCustomDockableWindow;

// The edge of the form a dock lines.
enum TBarDockPosition { dpTop, dpBottom, dpLeft, dpRight };
KL_ENUM_INFO(TBarDockPosition, "dpTop", "dpBottom", "dpLeft", "dpRight")
// The docks a dockable window may go to.
using TBarDockableTo = TSet<TBarDockPosition, 8>;
// The one-pixel lines a dock draws along its edges.
enum TBarDockBoundLine { blTop, blBottom, blLeft, blRight };
KL_ENUM_INFO(TBarDockBoundLine, "blTop", "blBottom", "blLeft", "blRight")
using TBarDockBoundLines = TSet<TBarDockBoundLine, 8>;

// A window entered (Inserting) or left the dock's shown windows.
using TBarInsertRemoveEvent =
    TEvent<void(TObject* Sender, bool Inserting, TBarCustomDockableWindow* Bar)>;
// The drag loop asks whether Bar may dock here.
using TBarRequestDockEvent =
    TEvent<void(TObject* Sender, TBarCustomDockableWindow* Bar, bool& Accept)>;

class TBarDock : public TCustomControl {
  KL_CLASS_META_EXTERN(TBarDock, TCustomControl, TPublishedMeta<TCustomControl::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TBarDock(TComponent* AOwner);
  ~TBarDock() override;

  // --- properties

  TBarDockPosition Position() const { return position_; }
  // EInvalidOperation while the dock holds controls.
  void SetPosition(TBarDockPosition Value);
  // Windows in the dock have a drag handle and can be dragged out of it.
  bool AllowDrag() const { return allowDrag_; }
  void SetAllowDrag(bool Value);
  TBarDockBoundLines BoundLines() const { return boundLines_; }
  void SetBoundLines(TBarDockBoundLines Value);
  // An empty dock stays one pixel thick, keeping its place among the
  // aligned controls.
  bool FixAlign() const { return fixAlign_; }
  void SetFixAlign(bool Value);
  bool LimitToOneRow() const { return limitToOneRow_; }
  void SetLimitToOneRow(bool Value) { limitToOneRow_ = Value; }

  // A picture behind the dock (not owned); its windows show it too when
  // BackgroundOnToolbars.
  TBarBasicBackground* Background() const { return background_; }
  void SetBackground(TBarBasicBackground* Value);
  bool BackgroundOnToolbars() const { return backgroundOnToolbars_; }
  void SetBackgroundOnToolbars(bool Value);

  TBarInsertRemoveEvent OnInsertRemoveBar;
  TBarRequestDockEvent OnRequestDock;

  // EInvalidOperation inside a dockable window or another dock.
  void SetParent(TWinControl* AParent) override;

  // --- the background

  // Lets Background draw into DC over R (R's origin is the background's).
  virtual void PaintBackgroundTo(HDC DC, const TRect& R);
  // A background is assigned and has something to draw.
  virtual bool HasBackgroundToDraw();
  // Repaints the dock and the frames of the windows shown here.
  void RepaintBackgrounds();
  // Draws the background into DC over Area, its origin at ParentOrigin (where
  // the client origin of the dock's parent lies in DC), so neighbouring docks
  // and their windows show one continuous picture.
  void DrawBackgroundAt(HDC DC, const TPoint& ParentOrigin, const TRect& Area);
  // Where the client origin of the dock's parent lies in Wnd's client area,
  // or in its window rectangle with InWindow.
  TPoint ParentOriginIn(HWND Wnd, bool InWindow);
  // The background's palette when it draws, else 0.
  HPALETTE GetPalette();

  // --- the rows

  // Places every window shown here in its row and sizes the dock.
  void RelayoutRows();
  // Layouts asked for between the two run once, at the last unlock.
  void LockRelayout();
  void UnlockRelayout();
  // Window joins (Add) or leaves the windows associated with the dock.
  void SetBarAssociation(TBarCustomDockableWindow* Window, bool Add);
  // Window joins or leaves the shown windows as its parent and visibility say.
  void UpdateShownBar(TBarCustomDockableWindow* Window, bool ForceRemove);
  // The thickness of the windows shown in Row; FullSize of the last of them.
  int RowThickness(int Row, bool& FullSize);
  // The largest cross size the last layout gave the others shown in Row.
  int OtherRowThickness(int Row, TBarCustomDockableWindow* Except);
  // The last row of the associated windows (effective or wanted); -1 for none.
  int LastRowIndex(bool UseEffective);
  // The row at Offset across the dock; one past the last row beyond them.
  int RowAtOffset(int Offset);
  // The places of the last layout become the windows' wanted places.
  void FreezePositions();

  int AssociatedCount() const { return static_cast<int>(associated_.size()); }
  TBarCustomDockableWindow* Associated(int Index) const { return associated_.at(Index); }
  int ShownCount() const { return static_cast<int>(shown_.size()); }
  TBarCustomDockableWindow* Shown(int Index) const { return shown_.at(Index); }
  bool Vertical() const { return position_ == dpLeft || position_ == dpRight; }
  // The bound lines across and along the dock.
  int NonClientWidth() const { return ncWidth_; }
  int NonClientHeight() const { return ncHeight_; }

  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Loaded() override;

  // --- dragging (BarDragLoop.cpp): the loop steers the dragged window, the
  // slide-in-row, dragged-row-overflows and commit-positions flags.
  friend class TBarDragLoop;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void Paint() override;

 private:
  bool ShownHere(TBarCustomDockableWindow* Window);
  void ResizeKeepingEdge(int Thickness);
  void PaintNonClient(HDC DC);
  // Offers the message to the floating windows of the dock; its result.
  void ForwardMenuMessage(TMessage& Message);
  void RecalcFrame();

  TBarDockPosition position_ = dpTop;
  bool allowDrag_ = true;
  TBarDockBoundLines boundLines_;
  TBarBasicBackground* background_ = nullptr;
  bool backgroundOnToolbars_ = true;
  bool draggedRowOverflows_ = false;
  bool slideInRow_ = false;
  TBarCustomDockableWindow* dragged_ = nullptr;
  bool fixAlign_ = false;
  bool commitPositions_ = false;
  bool limitToOneRow_ = false;
  int layoutLock_ = 0;
  bool layoutPending_ = false;
  int ncWidth_ = 0;
  int ncHeight_ = 0;
  std::vector<TBarCustomDockableWindow*> associated_;
  std::vector<TBarCustomDockableWindow*> shown_;
};
