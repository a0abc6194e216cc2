// An icon in the notification area: a tip, mouse events, a popup menu on
// right click, the default menu item on double click, and an animation that
// cycles through Icons.
#pragma once

#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <functional>

#include "Controls.h"
#include "IconList.h"
#include "Menus.h"
#include "TypInfo.h"

// The callback message the shell sends to the hidden window.
inline constexpr UINT WM_TRAYICON = 45140;

// The shell call that adds (0), modifies (1) or deletes (2) the icon.
using TShellNotifyProc = std::function<BOOL(DWORD Message, PNOTIFYICONDATAA Data)>;

class TTrayIcon : public TComponent {
  KL_CLASS_META_EXTERN(TTrayIcon, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TTrayIcon(TComponent* AOwner);
  ~TTrayIcon() override;

  bool Active() const { return active_; }
  void SetActive(bool Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value) { enabled_ = Value; }
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& Value);
  TIcon* Icon() const { return icon_; }
  void SetIcon(TIcon* Value);
  TIconList* Icons() const { return icons_; }
  void SetIcons(TIconList* Value);
  bool Animated() const { return animated_; }
  void SetAnimated(bool Value);
  uint16_t Interval() const { return interval_; }
  void SetInterval(uint16_t Value);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* Value);
  bool ShowDesign() const { return showDesign_; }
  void SetShowDesign(bool Value);

  // The frame shown while animated, else Icon.
  TIcon* CurrentIcon();
  int FrameIndex() const { return frameIndex_; }
  bool Added() const { return added_; }
  HWND WindowHandle() const { return window_; }
  // The record last handed to the shell.
  const NOTIFYICONDATAA& NotifyRecord() const { return data_; }

  void Activate();
  void Deactivate();
  void Refresh();
  // Steps the animation one frame.
  void AdvanceFrame();

  // Tests replace it; the real shell by default.
  TShellNotifyProc ShellNotify = Shell_NotifyIconA;

  TMouseEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

 protected:
  virtual void FillNotifyRecord();
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void DblClick();
  virtual void Click(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  bool ShowPopupMenu(int X, int Y);
  bool ClickDefaultItem();
  void CancelActiveMode();
  bool BringWindowForward(HWND Window, bool Restore);

 private:
  void WndProc(TMessage& Message);
  void HandleCallback(TMessage& Message);
  void IconChanged(TObject* Sender);
  void UpdateTimer();
  bool Shell(DWORD Command);

  HWND window_ = nullptr;
  bool active_ = true;
  bool added_ = false;
  bool animated_ = false;
  bool enabled_ = true;
  bool destroying_ = false;
  bool timerOn_ = false;
  TSet<TMouseButton, 8> pressed_;
  int frameIndex_ = -1;
  uint16_t interval_ = 150;
  NOTIFYICONDATAA data_{};
  TIcon* icon_ = nullptr;
  TIconList* icons_ = nullptr;
  AnsiString hint_;
  bool showDesign_ = false;
  TPopupMenu* popupMenu_ = nullptr;
};
