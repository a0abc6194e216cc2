// The small tool window a floating dockable window lives in. It draws its own
// frame with a small caption and a close button, turns presses on them into
// closing, docking, dragging and sizing of the window it hosts, and keeps out
// of the way of activation so that the form the window belongs to stays
// active. Its visibility, owner and topmost state are decided by the hosted
// window, never by itself.
#pragma once

#include <windows.h>

#include "BarDockableWindow.h"
#include "Forms.h"

// The parts of the floating frame that can be painted on their own.
enum TBarFloatingFramePart { fpBorder, fpCaption, fpCloseButton };
using TBarFloatingFrameParts = TSet<TBarFloatingFramePart, 3>;
inline constexpr TBarFloatingFrameParts kAllFloatingFrameParts{fpBorder, fpCaption, fpCloseButton};

// The toolbar family's private hit-test codes of the floating frame: the
// close button's is the docked one's.
inline constexpr LRESULT kBarHitFloatingClose = TBarCustomDockableWindow::HitCloseButton;
inline constexpr LRESULT kBarHitFloatingCaption = 2002;

class TBarFloatingWindowParent : public TCustomForm {
  KL_CLASS_EXTERN(TBarFloatingWindowParent, TCustomForm)
 public:
  // Made without owner and without a stored description by the window it
  // is going to host.
  explicit TBarFloatingWindowParent(TComponent* AOwner);

  // The window floating in this one (not owned).
  TBarCustomDockableWindow* DockableWindow() const { return dockableWindow_; }
  void SetDockableWindow(TBarCustomDockableWindow* Value) { dockableWindow_ = Value; }
  // The form the hosted window floats for; nil once that form is gone.
  TCustomForm* ParentForm() const { return parentForm_; }
  void SetParentForm(TCustomForm* Value);
  // What the hosted window decided about this window's visibility; applied
  // at the next CM_SHOWINGCHANGED.
  bool ShowFlag() const { return show_; }
  void SetShowFlag(bool Value) { show_ = Value; }
  bool CloseButtonDown() const { return closeButtonDown_; }
  // Stores the pressed state of the close button and repaints it when it
  // changed.
  void SetCloseButtonDown(bool Value);

  // --- frame geometry (window coordinates)

  // The frame's border on each side (the hosted window's floating border).
  TPoint BorderSize();
  // The small caption's height, the row below the caption included.
  int CaptionHeight();
  // The caption, with or without the close button's square at its right end.
  TRect CaptionRect(bool WithCloseSquare);
  TRect CloseButtonRect();
  // The window's outer size as the system has it (Width and Height before
  // the window exists).
  TPoint WindowSize();
  // The frame's width and height around the client area.
  TPoint FrameSize();
  // Gives the window the client area W x H, keeping its position.
  void SetClientAreaSize(int W, int H);
  // The hit-test code of P (window coordinates) outside the client area:
  // the private codes for caption and close button, the sizing codes or 0.
  LRESULT FrameHitTest(const TPoint& P);

  // Paints Parts of the frame: into DC when DrawToDC, else into the window's
  // own DC limited to Region (0: the whole frame).
  virtual void PaintFloatingFrame(bool DrawToDC, HDC DC, TBarFloatingFrameParts Parts, HRGN Region);
  // Paints Parts at once when the window exists and is visible.
  void RedrawFloatingFrame(TBarFloatingFrameParts Parts);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The hosted window is sized by the family, never aligned.
  void AlignControls(TControl* AControl, TRect& Rect) override;

  void WMActivate(TWMActivate& Message) override;
  void WMClose(TWMClose& Message) override;
  void WMGetMinMaxInfo(TWMGetMinMaxInfo& Message) override;
  void CMDialogKey(TCMDialogKey& Message) override;
  void CMShowingChanged(TMessage& Message) override;

 private:
  // The form whose caption and activation the floating window stands in for.
  TCustomForm* FrameForm();
  // Whether the cursor is over the close button.
  bool CursorOverCloseButton();
  // Follows a press on the close button; the hosted window is asked to
  // close when the button is released over it.
  void TrackClosePress();
  void WMNCCalcSize(TMessage& Message);
  void WMNCHitTest(TMessage& Message);
  void WMNCLButtonDown(TMessage& Message);
  void WMMouseActivate(TMessage& Message);

  bool closeButtonDown_ = false;
  TBarCustomDockableWindow* dockableWindow_ = nullptr;
  TCustomForm* parentForm_ = nullptr;
  bool show_ = false;
};
