// A combo box with its own frame: a flat border that changes between an
// active and an inactive style as the box gains focus or the mouse enters it,
// a drop-down button drawn from the box's colour (flat, transparent, thin or
// 3D), themed drawing while a theme is open, flat scroll bars in the
// drop-down list, and an optional horizontal scroll bar in the list that
// tracks the widest item.
//
// The edit field and the drop-down list are not framework windows: the box
// subclasses them when it is told of their creation (WM_PARENTNOTIFY) and
// finds itself again through window properties of the child, which also hold
// the procedure replaced, so that a late message still reaches it.
#pragma once

#include <windows.h>

#include "KlUxTheme.h"
#include "KlVCLUtils.h"
#include "StdCtrls.h"
#include "TypInfo.h"

namespace kl {

KL_ENUM_INFO(TKlFlatBorderType, "fbtFlat", "fbtSunken", "fbtSunkenInner", "fbtSunkenOuter",
             "fbtRaised", "fbtRaisedInner", "fbtRaisedOuter", "fbtBump", "fbtBigBump", "fbtEtched",
             "fbtFramed", "fbtLine", "fbtLineBorder", "fbtNone")

// --- the frame's look, without a window

// The border drawn: sunken unless flat; flat boxes take the active style
// while focused or under the mouse.
TKlFlatBorderType ComboBorderType(bool Flat, bool Active, TKlFlatBorderType ActiveType,
                                  TKlFlatBorderType InactiveType);
// The colour of the button and its frame: the box colour, with the window
// colour replaced by the button face.
TColor ComboFrameColor(TColor BoxColor);

enum TKlComboButtonFrame {
  cbfNone,    // transparent: only the arrow
  cbfSingle,  // a one-pixel frame in the frame colour
  cbfButton,  // a button frame shaded from the frame colour
};
struct TKlComboButtonLook {
  TColor Fill;
  TKlComboButtonFrame Frame;
  bool Hot;   // for cbfButton
  bool Down;  // for cbfButton
  bool Thin;  // for cbfButton
};
TKlComboButtonLook ComboButtonLook(TColor BoxColor, bool BtnTransparent, bool BtnFlat,
                                   bool BtnThinFrame, bool Active, bool DroppedDown);
// The drop-down button in the window rectangle R: R less Inset on every
// side, its left ScrollWidth from the right.
TRect ComboButtonRect(const TRect& R, int Inset, int ScrollWidth);
// The theme state of the button: disabled 4, dropped down 3, hot 2, else 1.
int ComboButtonThemeState(bool Enabled, bool DroppedDown, bool MouseOver);

using TKlWindowMessageEvent = TEvent<void(TMessage& Message)>;

// Published: Flat, ActiveBorderType, InactiveBorderType, BtnFlat,
// BtnTransparent, BtnThinFrame, HorizontalScroll, UseXPThemes, ItemIndex,
// ItemHeight.
class TKlAdvancedComboBox : public TComboBox {
  KL_CLASS_META_EXTERN(TKlAdvancedComboBox, TComboBox, TPublishedMeta<TComboBox::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TKlAdvancedComboBox(TComponent* AOwner);
  ~TKlAdvancedComboBox() override;
  // Gives the children their procedures back while the box is whole.
  void BeforeDestruction() override;

  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  TKlFlatBorderType ActiveBorderType() const { return activeBorderType_; }
  void SetActiveBorderType(TKlFlatBorderType Value);
  TKlFlatBorderType InactiveBorderType() const { return inactiveBorderType_; }
  void SetInactiveBorderType(TKlFlatBorderType Value);
  bool BtnFlat() const { return btnFlat_; }
  void SetBtnFlat(bool Value);
  bool BtnTransparent() const { return btnTransparent_; }
  void SetBtnTransparent(bool Value);
  bool BtnThinFrame() const { return btnThinFrame_; }
  void SetBtnThinFrame(bool Value);
  bool HorizontalScroll() const { return horizontalScroll_; }
  void SetHorizontalScroll(bool Value);
  bool UseXPThemes() const { return useXPThemes_; }
  void SetUseXPThemes(bool Value);
  int PublishedItemIndex() { return ItemIndex(); }
  void SetPublishedItemIndex(int Value) { SetItemIndex(Value); }
  int PublishedItemHeight() { return ItemHeight(); }
  void SetPublishedItemHeight(int Value) { SetItemHeight(Value); }

  bool MouseOver() const { return mouseOver_; }
  HTHEME Theme() const { return theme_; }
  bool IsThemed() const { return useXPThemes_ && theme_ != nullptr; }
  // For an editable drop-down box, whether its edit field has the focus;
  // otherwise whether the box has.
  bool HasFocus();
  // The subclassed children, nil while not subclassed.
  HWND EditWindow() const { return editWnd_; }
  HWND ListWindow() const { return listWnd_; }
  // The widest item's width, the list's horizontal extent.
  int WidestItem() const { return widestItem_; }

  // Redraws frame and client at once (with a window).
  void RedrawFrame();
  // Paints the frame, and the button with WithButton, on the window.
  void DrawFrame(bool WithButton);
  // The same on DC, whose origin is the window's top-left corner.
  void DrawFrameTo(HDC DC, bool WithButton);
  // Pixel width of the item's text followed by "W" on the box's canvas.
  virtual int ItemWidth(int Index);
  void SetListExtent();
  void RecalcListExtent();

  TKlWindowMessageEvent OnListWindowMessage;
  TKlWindowMessageEvent OnEditWindowMessage;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  virtual void FreeThemeHandle();
  virtual void CreateThemeHandle();
  // The children's messages after their window procedures were replaced.
  void ListWndProc(TMessage& Message);
  void EditWndProc(TMessage& Message);
  void DrawListScrollBars(bool HTracking, bool VTracking);

 private:
  bool DroppedDownNow();
  void SubclassChild(HWND Child, bool IsList);
  void ParentNotifyCreated(HWND Child);
  void ParentNotifyDestroyed(HWND Child);
  static LRESULT CALLBACK ChildProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  // Puts a child's procedure back (when ours is still in place) and drops
  // the properties.
  static void RestoreChild(HWND Child);
  static LRESULT CallSaved(HWND Child, TMessage& Message);

  bool flat_ = false;
  TKlFlatBorderType activeBorderType_ = fbtSunken;
  TKlFlatBorderType inactiveBorderType_ = fbtSunkenOuter;
  bool btnFlat_ = false;
  bool btnTransparent_ = false;
  bool btnThinFrame_ = true;
  bool horizontalScroll_ = false;
  bool useXPThemes_ = true;
  bool hTracking_ = false;
  bool vTracking_ = false;
  bool mouseOver_ = false;
  int widestItem_ = 0;
  HTHEME theme_ = nullptr;
  HWND editWnd_ = nullptr;
  HWND listWnd_ = nullptr;
  TOwnedPtr<TCanvas> frameCanvas_ = MakeOwned<TCanvas>();
};

}  // namespace kl
