// Popup menus of the toolbar family: the window that shows a submenu (or a
// toolbar's overflow behind its chevron) and the view inside it, and the
// placement of a new popup on the screen. A popup never takes the focus or
// the activation: while it is open the menu loop's capture window receives
// all input, and the popup only draws.
#pragma once

#include <windows.h>

#include "BarItems.h"
#include "BarView.h"
#include "Controls.h"

class TBarPopupWindow;

// The view of a popup window: its window follows the content (with the
// 3-pixel frame) and its font is the window's.
class TBarPopupView : public TBarView {
  KL_CLASS_EXTERN(TBarPopupView, TBarView)
 public:
  using TBarView::TBarView;
  // The window becomes Width + 6 by Height + 6, keeping its position.
  void SizeWindowToContent(int Width, int Height) override;
  TFont* GetFont() override;
};

// Class references of popup windows: the virtual constructor and the class
// of view the window makes (a class's static DefaultViewClass).
class TBarPopupWindowMeta : public TComponentMeta {
 public:
  using TComponentMeta::Create;
  using TComponentMeta::TComponentMeta;
  virtual TBarPopupWindow* Create(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AItem,
                                  bool ACustomizing) const;
  virtual TBarViewClass GetViewClass() const;

  template <class Base, class C>
  class Ctor : public TComponentMeta::Ctor<Base, C> {
   public:
    using TComponentMeta::Ctor<Base, C>::Ctor;
    using TComponentMeta::Ctor<Base, C>::Create;
    TBarPopupWindow* Create(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AItem,
                            bool ACustomizing) const override;
    TBarViewClass GetViewClass() const override { return C::DefaultViewClass(); }
  };
};

class TBarPopupWindow : public TCustomControl {
  KL_CLASS_META_EXTERN(TBarPopupWindow, TCustomControl, TBarPopupWindowMeta)
 public:
  // An invisible window listing Item's children for ParentView (nil for a
  // popup at a point); its view is made once the object is complete.
  TBarPopupWindow(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AItem,
                  bool ACustomizing);

  // The class of view GetViewClass answers for this class.
  static TBarViewClass DefaultViewClass();

  TBarView* View() const { return view_; }
  // Where the window slides in from (TAnimationDirection bits; 0: no slide).
  int AnimationDirection() const { return animationDirection_; }
  void SetAnimationDirection(int Value) { animationDirection_ = Value; }

  // Draws the up arrow in the top band and the down arrow in the bottom band
  // while the view shows them.
  virtual void DrawScrollArrows();

 protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWindowHandle() override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void CMShowingChanged(TMessage& Message) override;

 private:
  void WMNCCalcSize(TMessage& Message);
  void WMNCPaint(TMessage& Message);
  void CMHintShow(TMessage& Message);

  bool uiStateInitialised_ = false;
  BYTE animationDirection_ = 0;
  TBarView* view_ = nullptr;
  // Kept from construction for the view made afterwards.
  TBarView* parentView_ = nullptr;
  TBarCustomItem* item_ = nullptr;
  bool customizing_ = false;
};

// The height of the bands at the top and bottom of a scrolling popup that
// hold its arrows.
inline constexpr int kPopupArrowBand = 19;
// The frame around a popup's items.
inline constexpr int kPopupFrame = 3;

// Builds, places and shows the popup of Item's children (TBarCustomItem's
// CreatePopup): beside ParentViewer of ParentView, or at PopupPoint (screen)
// when ParentView is nil, Alignment telling which part of the popup lies at
// the point (0 left, 1 right, 2 centre). A failure frees the window again and
// passes the exception on.
TBarPopupWindow* CreateItemPopup(TBarCustomItem* Item, TBarView* ParentView,
                                 TBarItemViewer* ParentViewer, bool PositionAsSubmenu,
                                 bool SelectFirstItem, bool Customizing, const TPoint& PopupPoint,
                                 int Alignment);

template <class Base, class C>
TBarPopupWindow* TBarPopupWindowMeta::Ctor<Base, C>::Create(TComponent* AOwner,
                                                            TBarView* AParentView,
                                                            TBarCustomItem* AItem,
                                                            bool ACustomizing) const {
  if constexpr (std::is_abstract_v<C> ||
                !std::is_constructible_v<C, TComponent*, TBarView*, TBarCustomItem*, bool>) {
    return Base::Create(AOwner, AParentView, AItem, ACustomizing);
  } else {
    return ::Create<C>(AOwner, AParentView, AItem, ACustomizing);
  }
}
