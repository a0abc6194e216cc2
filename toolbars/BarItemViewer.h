// An item viewer stands for one item inside one view: the layout asks it for
// its size and keeps its rectangle and display flags in it, the view asks it
// to paint itself, and the menu loop sends it mouse and keyboard events. One
// item shown in several places (a toolbar and its chevron popup, the links of
// an inline group) has one viewer in each. The same class draws an item as a
// toolbar button (toolbar look) or as a menu row (menu look); separators have
// a class of their own.
#pragma once

#include <windows.h>

#include "BarClickQueue.h"
#include "BarItems.h"
#include "BarView.h"
#include "Controls.h"
#include "Graphics.h"

class TBarItemViewerAccObject;
// Class references of viewers: the virtual constructor taking the view, the
// item and the depth inside inline groups.
class TBarItemViewerMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TBarItemViewer* Create(TBarView* View, TBarCustomItem* Item, int NestLevel) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TBarItemViewer* Create(TBarView* View, TBarCustomItem* Item, int NestLevel) const override;
  };
};

enum TViewerFlag {
  vfRepaintOverBackground,  // the next paint first redraws the window's
                            // background under the item
  vfLineSeparator           // a separator the layout turned into a line break
};
using TViewerFlags = TSet<TViewerFlag, 8>;

// Standard accessibility roles a viewer reports.
inline constexpr int kRoleClient = 10;
inline constexpr int kRoleMenuItem = 12;
inline constexpr int kRoleSeparator = 21;
inline constexpr int kRolePushButton = 43;
inline constexpr int kRoleButtonMenu = 57;

class TBarItemViewer : public TObject, public IBarQueueTarget {
  KL_CLASS_META_EXTERN(TBarItemViewer, TObject, TBarItemViewerMeta)
 public:
  TBarItemViewer(TBarView* AView, TBarCustomItem* AItem, int ANestLevel);
  ~TBarItemViewer() override;

  // --- virtual operations, in the order the family relies on

  // Width and height of the item, with the view's font selected in Canvas.
  virtual void CalcSize(TCanvas* Canvas, int& Width, int& Height);
  // Chooses the item's command: the menu loop ends and clicks it afterwards.
  // Whether it was chosen.
  virtual bool DoExecute();
  // Draws a caption, embossed with UseDisabledShadow, rotated when the
  // viewer draws rotated (the accelerator underline drawn by hand then).
  virtual void DrawCaptionText(TCanvas* Canvas, const TRect& Rect, const AnsiString& Caption,
                               UINT Flags, bool UseDisabledShadow);
  // The viewer became the selected one: OnSelect of the item.
  virtual void Entering();
  virtual int AccessibleRole();
  // The value an accessibility client reads; none here.
  virtual bool AccessibleValue(WideString& Value);
  // The caption without the shortcut text after a Tab.
  virtual AnsiString GetCaptionText();
  // The cursor over the viewer; unset here, so the arrow is used.
  virtual void GetCursor(const TPoint& Pt, HCURSOR& Cursor);
  // Whether (X, Y) lies on the command part rather than on a drop-down part.
  virtual bool PointOnButtonPart(int X, int Y);
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  // The viewer stopped being the selected one: OnSelect of the item.
  virtual void Leaving();
  // The mouse was released elsewhere: repaint.
  virtual void CaptureLost();
  virtual void MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu);
  virtual void MouseMove(int X, int Y);
  virtual void MouseUp(int X, int Y, bool MouseDownOnMenu);
  virtual void MouseWheel(int Delta, int X, int Y);
  // Paints the item into ClientAreaRect (at (0, 0)), the canvas's font, text
  // colour and brush prepared by the view.
  virtual void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
                     bool UseDisabledShadow);
  // Whether the item takes the widest width of its kind in the view.
  virtual bool SharesWidth();

  // --- fields

  // The rectangle in the view's window client coordinates.
  const TRect& Bounds() const { return bounds_; }
  void SetBounds(const TRect& Value) { bounds_ = Value; }
  // Hidden by popup scrolling.
  bool Clipped() const { return clipped_; }
  void SetClipped(bool Value) { clipped_ = Value; }
  // Depth inside inline groups, 0 at the top.
  int NestLevel() const { return nestLevel_; }
  TBarCustomItem* Item() const { return item_; }
  // Hidden by toolbar overflow.
  bool PastEdge() const { return pastEdge_; }
  void SetPastEdge(bool Value) { pastEdge_ = Value; }
  bool Shown() const { return shown_; }
  void SetShown(bool Value) { shown_ = Value; }
  TBarView* View() const { return view_; }
  TViewerFlags Flags() const { return flags_; }
  void SetFlags(TViewerFlags Value) { flags_ = Value; }

  // --- queries

  // Sized as a toolbar button: a toolbar view, or kboToolbarSize.
  bool UsesToolbarSize();
  // Drawn as a toolbar button: a toolbar view, or kboToolbarStyle.
  bool UsesToolbarLook();
  // The caption runs top to bottom: a vertical view, unless kboNoRotation or
  // kboImageAboveCaption.
  bool DrawsRotated();
  bool ShowsImage();
  // The item's images, else the submenu images of the nearest view up the
  // parent views that has some.
  TCustomImageList* GetImageList();
  bool ShowsCaption();
  // Shown, or hidden only by overflow or scrolling.
  bool IsAccessible() const { return shown_ || pastEdge_ || clipped_; }
  // The tooltip of the item in this view.
  AnsiString GetHint();
  // Queues a later accessibility notice of this viewer.
  void QueueAccNotice(WPARAM Kind);
  // DoExecute, then (RaisePriority) the view's RaisePriority of this viewer.
  void Execute(bool RaisePriority);

  // The queued accessibility notice: the deferred part of a client's select
  // or default action.
  void ExecuteQueued(WPARAM Kind) override;

 protected:
  // Whether the accelerator underline is hidden in this view.
  bool HidesPrefix();
  // Draws the text of the rotated path.
  void DrawRotatedText(TCanvas* Canvas, const TRect& Rect, const AnsiString& Caption, UINT Flags);

 private:
  void PaintToolbarLook(TCanvas* Canvas, TRect R, bool IsSelected, bool IsPushed,
                        bool UseDisabledShadow);
  void PaintMenuLook(TCanvas* Canvas, TRect R, bool IsSelected, bool IsPushed,
                     bool UseDisabledShadow);
  void DrawImage(TCanvas* Canvas, TCustomImageList* List, const TRect& Area, bool Enabled,
                 bool IsSelected);

  TRect bounds_;
  bool clipped_ = false;
  int nestLevel_ = 0;
  TBarCustomItem* item_ = nullptr;
  bool pastEdge_ = false;
  bool shown_ = false;
  TBarView* view_ = nullptr;
  // Made when a client asks; counted by its clients only, and detached when
  // the viewer goes.
  TBarItemViewerAccObject* accObject_ = nullptr;
  friend class TBarItemViewerAccObject;
  TViewerFlags flags_;
};

// Draws separators: an etched line across or along the view, nothing when
// the separator is blank.
class TBarSeparatorItemViewer : public TBarItemViewer {
  KL_CLASS_EXTERN(TBarSeparatorItemViewer, TBarItemViewer)
 public:
  using TBarItemViewer::TBarItemViewer;

  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  bool SharesWidth() override { return false; }
};

// A font for text that runs top to bottom: Font's description turned by 270
// degrees, TrueType only, with the vertical face of the family when there is
// one. The caller deletes it.
HFONT MakeVerticalFont(TFont* Font);
// Fills R with the checked dither: pixels alternating the button face and
// the button highlight colours, lined up with the brush origin.
void FillCheckedDither(HDC DC, const TRect& R);

template <class Base, class C>
TBarItemViewer* TBarItemViewerMeta::Ctor<Base, C>::Create(TBarView* View, TBarCustomItem* Item,
                                                          int NestLevel) const {
  if constexpr (std::is_abstract_v<C> ||
                !std::is_constructible_v<C, TBarView*, TBarCustomItem*, int>) {
    return Base::Create(View, Item, NestLevel);
  } else {
    return ::Create<C>(View, Item, NestLevel);
  }
}
