// The menu loop: while a menu bar or toolbar is used with the keyboard, or
// one of its submenus is open, a private message loop on the GUI thread
// routes keyboard and mouse messages to the views until a done action is set
// or the user clicks elsewhere. TBarView::RunMenuLoop starts it.
#pragma once

#include <windows.h>

#include "BarView.h"
#include "System.h"

// Holds the mouse capture for the loop's time and tells accessibility
// clients that a menu is in use.
class TBarModalHandler : public TObject {
  KL_CLASS_EXTERN(TBarModalHandler, TObject)
 public:
  // Takes the capture for Wnd, or for a hidden window of its own when Wnd is 0.
  explicit TBarModalHandler(HWND Wnd);
  ~TBarModalHandler() override;

  // Runs the loop for RootView until a done action is set, the capture is
  // lost or a press or release falls outside the menus.
  void Loop(TBarView* RootView, bool FromMouse, bool RunSelected, bool NoPriority);

  HWND Wnd() const { return wnd_; }

 private:
  void HiddenWndProc(TMessage& Message);

  bool createdWnd_ = false;
  bool inited_ = false;
  HWND wnd_ = nullptr;
  // Where the mouse was last seen (screen).
  TPoint lastPos_;
};
