// The window a drop-down editor opens: a popup form below or above its
// editor that takes the size its content asks for or the size set in the
// properties and, when sizeable, lets the user drag the edges away from the
// editor or the size grip. Its frame, shadow and system panel with the close
// button and the grip are laid out and painted by its view info.
#pragma once

#include "kxEditMessages.h"
#include "kxEditPopupWindowViewInfo.h"
#include "kxPopupWindow.h"

class TkxCustomDropDownEdit;

// The sizing cursor of a drag direction pair (-1, 0 or 1 each).
TCursor GetPopupSizingCursor(int AHorz, int AVert);
// Moves each side of AInner inside AOuter.
void ClampRectInto(TRect& AInner, const TRect& AOuter);

class TkxCustomEditPopupWindow;

// Class references of editor popup windows: the constructor with the editor.
class TkxCustomEditPopupWindowMeta : public TComponentMeta {
 public:
  using TComponentMeta::TComponentMeta;
  virtual TkxCustomEditPopupWindow* CreatePopup(TWinControl* AOwnerControl) const;

  template <class Base, class C>
  class Ctor : public TComponentMeta::Ctor<Base, C> {
   public:
    using TComponentMeta::Ctor<Base, C>::Ctor;
    TkxCustomEditPopupWindow* CreatePopup(TWinControl* AOwnerControl) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TWinControl*>) {
        return Base::CreatePopup(AOwnerControl);
      } else {
        return ::Create<C>(AOwnerControl);
      }
    }
  };
};
using TkxCustomEditPopupWindowClass = const TkxCustomEditPopupWindowMeta*;

class TkxCustomEditPopupWindow : public TkxCustomPopupWindow {
  KL_CLASS_META_EXTERN(TkxCustomEditPopupWindow, TkxCustomPopupWindow, TkxCustomEditPopupWindowMeta)
 public:
  // AOwnerControl is the drop-down editor.
  explicit TkxCustomEditPopupWindow(TWinControl* AOwnerControl);
  void AfterConstruction() override;

  TkxContainerViewInfoClass GetViewInfoClass() override {
    return &TkxCustomEditPopupWindowViewInfo::StaticClass();
  }
  TkxCustomEditPopupWindowViewInfo* GetViewInfo() const {
    return static_cast<TkxCustomEditPopupWindowViewInfo*>(ViewInfo());
  }
  // The owner control as the drop-down editor.
  TkxCustomDropDownEdit* GetEdit() const;

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value) { autoSize_ = Value; }
  TkxEditPopupBorderStyle PaintedPopupBorderStyle() const { return paintedPopupBorderStyle_; }
  void SetPaintedPopupBorderStyle(TkxEditPopupBorderStyle Value);
  bool ClientEdge() const { return clientEdge_; }
  void SetClientEdge(bool Value);
  bool CloseButton() const { return closeButton_; }
  void SetCloseButton(bool Value);
  int MinHeight() const { return minHeight_; }
  void SetMinHeight(int Value) { minHeight_ = Value; }
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value) { minWidth_ = Value; }
  bool NativeStyle() const { return nativeStyle_; }
  void SetNativeStyle(bool Value);
  int PopupHeight() const { return popupHeight_; }
  void SetPopupHeight(int Value) { popupHeight_ = Value; }
  int PopupWidth() const { return popupWidth_; }
  void SetPopupWidth(int Value) { popupWidth_ = Value; }
  bool Shadow() const { return shadow_; }
  void SetShadow(bool Value);
  bool Sizeable() const { return sizeable_; }
  void SetSizeable(bool Value);
  bool SysPanelStyle() const { return sysPanelStyle_; }
  void SetSysPanelStyle(bool Value);
  // The view info's panel height setting (0: the natural height).
  int GetSysPanelHeight() const { return GetViewInfo()->SysPanelHeightSetting; }
  void SetSysPanelHeight(int Value) { GetViewInfo()->SysPanelHeightSetting = Value; }

  // Invalidates ARect of the window, erasing.
  void InvalidateArea(const TRect& ARect);
  // After a size or position change: the anchor, the view info, the content.
  void RecalculateLayout();
  // Erases the sizing frame drawn last and, while sizing, draws one at ARect
  // (screen coordinates), which becomes the pending bounds.
  void DrawSizingFrame(const TRect& ARect);
  // Whether a sizing drag runs (one popup at a time).
  static bool IsSizing();

  // The table of virtual operations this class adds, in order.
  virtual void CalculateViewInfo();
  // Sends WM_CHAR with AChar to the window that has the keyboard focus.
  virtual void ForwardChar(char AChar);
  // The frame, shadow and panel; with a sizeable panel also the close
  // button, the grip and 10 pixels across.
  virtual void GetMinSize(TSize& ASize);

  // The popup window's operations it answers.
  void AdjustClientRect(TRect& Rect) override;
  void CalculatePosition(TPoint& P) override;
  void CalculateSize() override;
  void InitPopup() override;
  void DoAfterClose() override;
  void DoBeforeClose() override;
  bool CanResize(int& NewWidth, int& NewHeight) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Held by the window itself (its control takes no focus) or by a control
  // inside that leaves these keys to it, Escape closes the popup and Alt+Up,
  // Alt+Down and F4 close it accepting, as in the editor.
  void KeyDown(WORD& Key, TShiftState Shift) override;
  // Whether the controls inside, when focused, leave Escape, Alt+Up, Alt+Down
  // and F4 to the window (a drop-down editor among them keeps its own): an
  // editor's own content takes them itself.
  virtual bool ChildrenLeaveCloseKeys() { return false; }

 protected:
  void Resize() override;
  void WndProc(TMessage& Message) override;
  virtual void MouseLeave();

 private:
  // GetClientExtent of the view info.
  TRect ClientExtent();
  void SetCloseButtonState(int AState);
  // The cursor of the sizing zone at the point, or crDefault off the zones.
  TCursor SizingCursorAt(int X, int Y);
  void SizingMouseMove(int X, int Y);

  bool autoSize_ = false;
  TkxEditPopupBorderStyle paintedPopupBorderStyle_ = epbsDefault;
  bool clientEdge_ = false;
  bool closeButton_ = false;
  int minHeight_ = 0;
  int minWidth_ = 0;
  bool nativeStyle_ = false;
  int popupHeight_ = 0;
  int popupWidth_ = 0;
  bool shadow_ = false;
  bool sizeable_ = false;
  bool sysPanelStyle_ = false;
};
