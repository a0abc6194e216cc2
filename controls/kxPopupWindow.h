// Drop-down windows of the control family. TkxPopupWindow is a borderless
// form placed against a rectangle of an owner control, flipped to the side
// with more room and shifted into the monitor's work area, sized to its
// children and optionally framed. TkxCustomPopupWindow adds the container
// style and view info, the show and close protocol with its events, a
// private message loop while shown, and the list of shown popups that three
// hooks of the GUI thread watch to close popups on clicks, keys and window
// changes outside them.
#pragma once

#include <windows.h>

#include <vector>

#include "ControlRef.h"
#include "Forms.h"
#include "StartupTable.h"
#include "kxContainer.h"
#include "kxGraphics.h"

// Closes a popup and gives the focus back to its owner control.
inline constexpr UINT KXM_CLOSEPOPUPWINDOW = 0x8065;
// Opens a popup; WParam is the control to focus.
inline constexpr UINT KXM_SHOWPOPUPWINDOW = 0x8066;

// ---------------------------------------------------------------------------
// TkxPopupWindow

class TkxPopupWindow : public TForm {
  KL_CLASS_EXTERN(TkxPopupWindow, TForm)
 public:
  // A new form without a stored description.
  TkxPopupWindow();
  ~TkxPopupWindow() override;

  bool SizeToChildren() const { return sizeToChildren_; }
  void SetSizeToChildren(bool Value) { sizeToChildren_ = Value; }
  // 0 start, 1 centre, 2 end.
  int AlignHorz() const { return alignHorz_; }
  void SetAlignHorz(int Value) { alignHorz_ = Value; }
  int AlignVert() const { return alignVert_; }
  void SetAlignVert(int Value) { alignVert_ = Value; }
  // Opens above or below the owner (true) or left or right of it (false).
  bool IsVertical() const { return isVertical_; }
  void SetIsVertical(bool Value) { isVertical_ = Value; }
  int FrameIndent() const { return frameIndent_; }
  void SetFrameIndent(int Value) { frameIndent_ = Value; }
  // 0 none, 1 single line in FrameColor, 2 raised edge, 3 double raised edge.
  int FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(int AStyle);
  TColor FrameColor() const { return frameColor_; }
  void SetFrameColor(TColor Value) { frameColor_ = Value; }
  // In the client coordinates of OwnerBoundsControl.
  TRect OwnerBounds() const { return ownerBounds_; }
  void SetOwnerBounds(const TRect& Value) { ownerBounds_ = Value; }
  TControl* OwnerBoundsControl() const { return ownerBoundsControl_; }
  void SetOwnerBoundsControl(TControl* Value) { ownerBoundsControl_ = Value; }
  TkxCanvas* KxCanvas() const { return kxCanvas_; }
  int GetHorzFrameWidth() { return GetFrameWidth(0) + GetFrameWidth(2); }
  // The window that was active when the popup was activated.
  HWND PreviousActiveWindow() const { return previousActive_; }

  // The table of virtual operations.
  virtual void CalculatePosition(TPoint& P);
  virtual void CalculateSize();
  // Edge 0 left, 1 top, 2 right, 3 bottom.
  virtual int GetFrameWidth(int AEdge);
  virtual int GetBorderWidth();
  virtual void InitPopup();
  virtual void DrawFrame();
  virtual void HidePopup() { Hide(); }
  // Initialises, sizes, places and shows the popup.
  virtual void ShowPopup();

 protected:
  // Hook called on CM_VISIBLECHANGED.
  virtual void VisibleChanged() {}
  void Paint() override;
  void Deactivate() override;
  void Dispatch(TMessage& Message) override;
  void CMVisibleChanged(TMessage& Message) override;
  virtual void WMActivateApp(TMessage& Message);

 private:
  bool sizeToChildren_ = true;
  int alignHorz_ = 0;
  int alignVert_ = 2;
  bool isVertical_ = true;
  int frameIndent_ = 0;
  int frameStyle_ = 0;
  TColor frameColor_ = clWindowText;
  TRect ownerBounds_;
  TControlRef<TControl> ownerBoundsControl_;
  TkxCanvas* kxCanvas_ = nullptr;
  HWND previousActive_ = nullptr;
  // How far CalculateSize has moved the children into the frame.
  TPoint childOffset_{0, 0};
};

// ---------------------------------------------------------------------------
// TkxCustomPopupWindow

class TkxCustomPopupWindow : public TkxPopupWindow {
  KL_CLASS_EXTERN(TkxCustomPopupWindow, TkxPopupWindow)
 public:
  explicit TkxCustomPopupWindow(TWinControl* AOwnerControl);
  ~TkxCustomPopupWindow() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TWinControl* OwnerControl() const { return ownerControl_; }
  TWinControl* FocusedControl() const { return focusedControl_; }
  bool CaptureFocus() const { return captureFocus_; }
  void SetCaptureFocus(bool Value);
  bool TopMost() const { return topMost_; }
  void SetTopMost(bool Value);
  bool ModalLoop() const { return modalLoop_; }
  void SetModalLoop(bool Value) { modalLoop_ = Value; }
  // Set while the popup closes itself from its close message or the mouse hook.
  bool ClosingByMessage() const { return closingByMessage_; }
  // Set by the mouse hook when a click on the owner inside OwnerBounds closed
  // the popup; the owner reads and clears it to ignore that click.
  bool OwnerClicked() const { return ownerClicked_; }
  void SetOwnerClicked(bool Value) { ownerClicked_ = Value; }
  TkxContainerStyle* Style() const { return style_; }
  TkxContainerViewInfo* ViewInfo() const { return viewInfo_; }
  bool IsPopupShown();
  bool Focused() override;
  bool CanFocus() override;

  TNotifyEvent OnAfterClose;
  TNotifyEvent OnBeforeClose;
  TNotifyEvent OnAfterShow;
  TNotifyEvent OnBeforeShow;

  // The table of virtual operations.
  virtual void DoAfterClose();
  virtual void DoBeforeClose();
  virtual void DoAfterShow();
  virtual bool HasBackground() { return false; }
  virtual void StyleChanged(TObject* Sender) { (void)Sender; }
  virtual bool HandlesNavigationKey(WORD Key);
  virtual void ClosePopup(bool ACloseQuery);
  virtual TkxContainerStyleClass GetStyleClass() { return &TkxContainerStyle::StaticClass(); }
  virtual TkxContainerViewInfoClass GetViewInfoClass() {
    return &TkxContainerViewInfo::StaticClass();
  }
  virtual void Popup(TWinControl* AFocusedControl);
  // Shows the popup once the message posted now is handled, the focus on
  // AFocusedControl if that still lives then.
  void PostPopup(TWinControl* AFocusedControl);

  void AdjustClientRect(TRect& Rect) override;

 protected:
  friend class TkxPopupHooks;
  void Paint() override;
  void Deactivate() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void VisibleChanged() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void WndProc(TMessage& Message) override;
  void WMActivateApp(TMessage& Message) override;

 private:
  // Runs after the setters of CaptureFocus and TopMost changed a value.
  void WindowKindChanged();
  // The private close message.
  void CloseByMessage();
  // The modal loop of a focus-taking popup.
  void RunModalLoop();

  TControlRef<TWinControl> ownerControl_;
  TControlRef<TWinControl> focusedControl_;
  // The focus PostPopup posted, at the address the message carries.
  TWinControl* postedFocusAt_ = nullptr;
  TControlRef<TWinControl> postedFocus_;
  bool captureFocus_ = true;
  bool topMost_ = false;
  bool modalLoop_ = true;
  bool closingByMessage_ = false;
  bool ownerClicked_ = false;
  TkxContainerStyle* style_ = nullptr;
  TkxContainerViewInfo* viewInfo_ = nullptr;
};

// Posts the private close message to the popup.
void PostPopupCloseMessage(TkxCustomPopupWindow* APopup);

// The shown popups in the order they were shown.
const std::vector<TkxCustomPopupWindow*>& ShownPopups();

// The decisions of the three thread hooks, which call them with each
// message they see (and pass every message on afterwards).
// Window messages (WH_CALLWNDPROC): WM_DESTROY, WM_CLOSE, WM_SHOWWINDOW,
// WM_ACTIVATEAPP, WM_WINDOWPOSCHANGED and WM_NCACTIVATE.
void PopupHookWindowMessage(const CWPSTRUCT& AMessage);
// Queue messages (WH_GETMESSAGE, removed): an Alt key a non-modal popup does
// not handle becomes WM_NULL.
void PopupHookQueueMessage(MSG& AMessage);
// Mouse presses (WH_MOUSE) on AWnd at the screen point; true: swallow the click.
bool PopupHookMouse(UINT AMessage, HWND AWnd, const TPoint& AScreenPoint);
// Whether the three hooks of the GUI thread are in place: they are while a
// popup shows (or its window is being made) and the unit runs.
bool PopupHooksInstalled();

void InitializePopupWindows();
void FinalizePopupWindows();
inline constexpr TUnitEntry kxPopupWindowUnit{"kxPopupWindow", InitializePopupWindows,
                                              FinalizePopupWindows};
