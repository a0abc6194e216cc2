// The base window of the tree view family's controls that can draw with
// visual styles (the header, the scroll bar, the tree). It keeps the
// UseXPThemes switch and one open theme handle per window: opened after each
// window creation, closed after each destruction, reopened when the user
// changes the theme. With a theme applied it paints its border with the
// theme; otherwise the framework's own bevel painting runs.
#pragma once

#include "Controls.h"
#include "KlUxTheme.h"

namespace kl {

class TKlXPThemedControl : public TCustomControl {
  KL_CLASS_EXTERN(TKlXPThemedControl, TCustomControl)
 public:
  explicit TKlXPThemedControl(TComponent* AOwner);
  ~TKlXPThemedControl() override;

  bool UseXPThemes() const { return useXPThemes_; }
  // Stores the switch; with the library bound and the window existing, opens
  // or closes the theme and re-creates the window.
  virtual void SetUseXPThemes(bool Value);
  // The handle opened for this window, 0 when none.
  HTHEME Theme() const { return theme_; }
  // The test every painter of the family makes before drawing with the theme.
  bool IsThemeApplied() const { return useXPThemes_ && theme_ != nullptr; }
  void Dispatch(TMessage& Message) override;

 protected:
  // The theme class list of the control ("HEADER", "SCROLLBAR", "TREEVIEW").
  virtual WideString GetThemedClassName() = 0;
  // Closes the theme (when the library is bound); Theme is 0 afterwards.
  virtual void FreeThemeHandle();
  // Opens the theme of the class list for the window (created when needed);
  // 0 without the library.
  virtual void CreateThemeHandle();
  // Opens the theme after every creation of the window; descendants that
  // override it call it first.
  void WindowCreated() override;
  void DestroyWnd() override;
  void WMNCPaint(TMessage& Message) override;
  virtual void WMThemeChanged(TMessage& Message);

 private:
  // Paints the themed bevel and border on the whole-window DC.
  void PaintThemedBorder(HDC DC);

  bool useXPThemes_ = true;
  HTHEME theme_ = nullptr;
};

// The edge and flags the themed border passes to DrawThemeEdge for a bevel.
UINT ThemedBevelEdge(TBevelCut Inner, TBevelCut Outer);
UINT ThemedBevelFlags(TBevelKind Kind, TBevelEdges Edges, bool Ctl3D);

}  // namespace kl
