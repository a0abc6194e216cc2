// Forms, the application, the screen and the mouse.
//
// TCustomForm is a top-level window owned by the application's hidden window;
// it keeps the focus bookkeeping of its controls (SetFocusedControl sends
// CM_EXIT up to the common parent and CM_ENTER down to the new control), the
// dialog keys, and the modal loop. TApplication runs the message loop and its
// key pipeline (documented at TApplication::IsKeyMsg), hands exceptions that
// reach a window procedure to HandleException, and owns the hidden window.
//
// Application, Screen and Mouse are created by InitializeForms and freed by
// FinalizeForms, which the program's start-up table calls.
#pragma once

#include <windows.h>
// TApplication::MessageBox is the framework's; the platform's is MessageBoxA.
#undef MessageBox

#include <memory>
#include <vector>

#include "BasicActions.h"
#include "Controls.h"
#include "Icons.h"
#include "StartupTable.h"

class TCustomForm;
class TForm;

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon, 8>;
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStateE { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateE, 8>;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = IDOK;
inline constexpr TModalResult mrCancel = IDCANCEL;
inline constexpr TModalResult mrAbort = IDABORT;
inline constexpr TModalResult mrRetry = IDRETRY;
inline constexpr TModalResult mrIgnore = IDIGNORE;
inline constexpr TModalResult mrYes = IDYES;
inline constexpr TModalResult mrNo = IDNO;
inline constexpr TModalResult mrAll = mrNo + 1;
inline constexpr TModalResult mrNoToAll = mrAll + 1;
inline constexpr TModalResult mrYesToAll = mrNoToAll + 1;

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = TEvent<void(TWMKey& Msg, bool& Handled)>;
using TMessageEvent = TEvent<void(MSG& Msg, bool& Handled)>;
using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = TEvent<void(TObject* Sender, Exception* E)>;
using TShowHintEvent = TEvent<void(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo)>;
// A hook of the application's window: answers true when it handled the message.
using TWindowHook = TEvent<bool(TMessage& Message)>;

inline constexpr const char* SVisibleChanged = "Cannot change Visible in OnShow or OnHide";
inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";

// ---------------------------------------------------------------------------
// TCustomForm

class TCustomForm : public TWinControl {
  KL_CLASS_EXTERN(TCustomForm, TWinControl)
 public:
  // A form without a stored description (the framework's CreateNew).
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // --- appearance
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons Value);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle Value);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition Value) { position_ = Value; }
  TDefaultMonitor DefaultMonitor() const { return defaultMonitor_; }
  void SetDefaultMonitor(TDefaultMonitor Value) { defaultMonitor_ = Value; }
  TWindowState WindowState();
  void SetWindowState(TWindowState Value);
  const AnsiString& HelpFile() const { return helpFile_; }
  void SetHelpFile(const AnsiString& Value) { helpFile_ = Value; }
  // The form's icon; an empty one shows the application's.
  TIcon* Icon() const { return icon_.get(); }
  void SetIcon(TIcon* Value) { icon_->Assign(Value); }
  TRect GetClientRect() override;

  // --- focus
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* Control);
  // Lets the actions of the form and its visible controls update (InitiateAction).
  void UpdateActions();
  // A form floats by itself.
  TComponentClass FloatingDockSiteClass() override {
    return static_cast<TComponentClass>(ClassType());
  }
  // The control that has (or last had) the focus inside the form.
  TWinControl* FocusedControl() const { return focusedControl_; }
  void FocusControl(TWinControl* Control);
  // The focus moved to Control (from its WM_SETFOCUS): CM_EXIT from the old
  // control up to the common parent, CM_ENTER down to the new one. False when
  // the focus moved again or a handler raised while doing it.
  bool SetFocusedControl(TWinControl* Control);
  void DefocusControl(TWinControl* Control, bool Removing);
  bool Active() const { return active_; }
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool Value) { keyPreview_ = Value; }
  void SetFocus() override;
  bool CanFocus() override;

  // --- showing and closing
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult Value) { modalResult_ = Value; }
  TFormState FormState() const { return formState_; }
  void Show();
  void Hide();
  void SetVisible(bool Value) override;
  // Shows the form modally: the thread's other windows are disabled until
  // ModalResult is set (and CloseQuery agrees) or the application terminates.
  virtual int ShowModal();
  void Close();
  virtual bool CloseQuery();
  // Frees the form once the message being handled is done.
  void Release();
  virtual bool IsShortCut(TWMKey& Message);
  void MouseWheelHandler(TMessage& Message) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TShortCutEvent OnShortCut;
  TNotifyEvent OnPaint;

  TCanvas* Canvas() const { return canvas_.get(); }

 protected:
  // Fires OnPaint with Canvas on the paint DC.
  virtual void Paint();
  void PaintWindow(HDC DC) override;
  void WMPaint(TWMPaint& Message) override;
  void DestroyWnd() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetZOrder(bool TopMost) override;

  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();

  virtual void WMActivate(TWMActivate& Message);
  virtual void WMClose(TWMClose& Message);
  void WMSysCommand(TWMSysCommand& Message) override;
  virtual void CMAppSysCommand(TMessage& Message);
  virtual void WMQueryEndSession(TWMQueryEndSession& Message);
  virtual void WMGetMinMaxInfo(TWMGetMinMaxInfo& Message);
  virtual void WMDestroy(TWMDestroy& Message);
  virtual void CMActivate(TMessage& Message);
  virtual void CMDeactivate(TMessage& Message);
  virtual void CMRelease(TMessage& Message);
  // An action no handler took: the focused control, then the form (Result 1: handled).
  virtual void CMActionExecute(TMessage& Message);
  virtual void CMActionUpdate(TMessage& Message);
  void CMDialogKey(TCMDialogKey& Message) override;
  void CMShowingChanged(TMessage& Message) override;
  void CMVisibleChanged(TMessage& Message) override;

 private:
  friend class TApplication;
  void SetActive(bool Value);
  void SetWindowFocus();
  void CloseModal();
  void TakeDisplayMessages();
  void ApplyPosition();
  void UpdateWindowState();

  void IconChanged(TObject* Sender);
  HICON IconHandle();

  std::unique_ptr<TControlCanvas> canvas_;
  std::unique_ptr<TIcon> icon_;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  TDefaultMonitor defaultMonitor_ = dmActiveForm;
  TWindowState windowState_ = wsNormal;
  AnsiString helpFile_;
  TControlRef<TWinControl> activeControl_;
  TControlRef<TWinControl> focusedControl_;
  bool active_ = false;
  bool keyPreview_ = false;
  TModalResult modalResult_ = mrNone;
  TFormState formState_;
  int focusCount_ = 0;  // changes of focus, to see whether one happened meanwhile
  bool releasePosted_ = false;
  bool destroyDone_ = false;
};

// The form a control floats in (FloatingDockSiteClass): a small tool window
// and dock site whose caption and visibility follow its client, and which
// frees itself once its last client has left.
class TCustomDockForm : public TCustomForm {
  KL_CLASS_EXTERN(TCustomDockForm, TCustomForm)
 public:
  explicit TCustomDockForm(TComponent* AOwner);

 protected:
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;
  void DoRemoveDockClient(TControl* Client) override;
  void CMDockNotification(TCMDockNotification& Message) override;
};

class TForm : public TCustomForm {
  KL_CLASS_EXTERN(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The form the control sits on (nil when there is none).
TCustomForm* GetParentForm(TControl* Control);
// The window a modal form or box belongs to, and so its owner: the thread's
// active window (the main window, or the dialog that opened the box), else
// the main form, each only while it shows and is not minimized (an owner
// that is takes its owned windows off the screen); else the hidden
// application window. Owned by it, the box stays above it under any window
// manager, and when the box goes the system activates it again.
HWND ModalOwnerWindow();
// Raises EInvalidOperation "Control '%s' has no parent window" without one.
TCustomForm* ValidParentForm(TControl* Control);

// ---------------------------------------------------------------------------
// TApplication

class TApplication : public TComponent {
  KL_CLASS_EXTERN(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // The hidden application window: owner of the top-level forms.
  HWND Handle() const { return handle_; }
  void Initialize();
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& Value);
  // Creates a form owned by the application; the first one becomes MainForm.
  template <class T>
  void CreateForm(T*& Reference) {
    T* form = ::Create<T>(this);
    Reference = form;
    if (!mainForm_ && Is<TCustomForm>(form)) {
      form->HandleNeeded();
      mainForm_ = form;
    }
  }
  // Shows the main form and handles messages until the application terminates.
  void Run();
  TCustomForm* MainForm() const { return mainForm_; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool Value) { showMainForm_ = Value; }
  // Ends the message loop (posts WM_QUIT).
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles every waiting message, then returns.
  void ProcessMessages();
  // Handles one message, waiting for one (the idle work runs first) when none waits.
  void HandleMessage();
  void Minimize();
  void Restore();
  void BringToFront();
  // The application's icon ("MAINICON" of the program when it has one).
  TIcon* Icon() const { return icon_.get(); }
  void SetIcon(TIcon* Value) { icon_->Assign(Value); }
  // The application has an active window.
  bool Active() const { return active_; }
  bool UpdateFormatSettings() const { return updateFormatSettings_; }
  void SetUpdateFormatSettings(bool Value) { updateFormatSettings_ = Value; }

  // Inside a catch block: OnException, or ShowException; EAbort is silent.
  void HandleException(TObject* Sender);
  void ShowException(Exception* E);
  // A message box with the title as caption (through the user-interface service).
  int MessageBox(const AnsiString& Text, const AnsiString& Caption = AnsiString(),
                 UINT Flags = MB_OK);

  // --- hints
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool Value);
  int HintPause() const { return hintPause_; }
  void SetHintPause(int Value) { hintPause_ = Value; }
  int HintShortPause() const { return hintShortPause_; }
  void SetHintShortPause(int Value) { hintShortPause_ = Value; }
  int HintHidePause() const { return hintHidePause_; }
  void SetHintHidePause(int Value) { hintHidePause_ = Value; }
  bool HintShortCuts() const { return hintShortCuts_; }
  void SetHintShortCuts(bool Value) { hintShortCuts_ = Value; }
  TColor HintColor() const { return hintColor_; }
  void SetHintColor(TColor Value);
  // The class of the hint window; a new class takes effect with the next hint.
  THintWindowClass HintWindowClass() const { return hintWindowClass_; }
  void SetHintWindowClass(THintWindowClass Value) { hintWindowClass_ = Value; }
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& Value);
  // Hides the hint and forgets the control it was for.
  void CancelHint();
  // Shows the hint of the control under the screen point now.
  void ActivateHint(const TPoint& CursorPos);
  // The mouse moved over Control: starts (or restarts) the wait before its hint.
  void HintMouseMessage(TControl* Control, TMessage& Message);
  // The hint window when one exists.
  THintWindow* HintWindow() const { return hintWindow_; }

  // --- help
  const AnsiString& HelpFile() const { return helpFile_; }
  void SetHelpFile(const AnsiString& Value) { helpFile_ = Value; }
  bool HelpCommand(WORD Command, intptr_t Data);
  bool HelpContext(intptr_t Context);

  // --- the hidden window
  // Hooks run first for every message of the application's window.
  void HookMainWindow(TWindowHook Hook);
  void UnhookMainWindow(TWindowHook Hook);
  LRESULT SendAppMessage(UINT Msg, WPARAM WParam, LPARAM LParam);

  // --- actions: the last target of an action no handler or form took.
  bool ExecuteAction(TBasicAction* Action);
  bool UpdateAction(TBasicAction* Action);
  TActionEvent OnActionExecute;
  TActionEvent OnActionUpdate;

  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
  TNotifyEvent OnHint;
  TIdleEvent OnIdle;
  TMessageEvent OnMessage;
  TExceptionEvent OnException;
  TShortCutEvent OnShortCut;
  THelpEvent OnHelp;
  TShowHintEvent OnShowHint;

  // The key pipeline for a key message taken from the queue. For a key down:
  //  1. CN_KEYDOWN / CN_SYSKEYDOWN to the window with the capture, else to the
  //     framework window of the focus; a non-zero Result consumes the key. The
  //     control's base handling continues the pipeline inside that message:
  //  2. the form's key preview (OnKeyDown; Key := 0 consumes),
  //  3. shortcuts: popup menus of the control and its parents, the form's,
  //     then the application's (CM_APPKEYDOWN through the window hooks),
  //  4. CM_DIALOGKEY to the form for Tab, arrows, Enter and Esc unless the
  //     control wants the key (CM_WANTSPECIALKEY, WM_GETDLGCODE).
  //  5. Not consumed: TranslateMessage and the control's WM_KEYDOWN.
  // Characters: CN_CHAR offers CM_DIALOGCHAR to the form when the control does
  // not want characters; CN_SYSCHAR (Alt+letter) always does.
  bool IsKeyMsg(MSG& Msg);

 protected:
  void WndProc(TMessage& Message);

 public:
  // The procedure of the hidden window: the hooks, then WndProc.
  void MainWndProc(TMessage& Message);

 private:
  friend class TCustomForm;
  void PackHooks();
  void IconChanged(TObject* Sender);
  enum THintTimerMode { htmNone, htmShowHint, htmHide };
  void StartHintTimer(int Value, THintTimerMode Mode);
  void StopHintTimer();
  void HintTimerExpired();
  void HideHint();
  friend void InitializeForms();
  bool ProcessMessage(MSG& Msg);
  void UpdateVisible();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Idle(const MSG& Msg);
  void DoMouseIdle();
  // The actions of the visible, enabled forms update their controls.
  void DoActionIdle();
  bool IsShortCut(TWMKey& Message);
  void SetActiveState(bool Value);

  HWND handle_ = nullptr;
  std::unique_ptr<TIcon> icon_;
  AnsiString title_;
  TCustomForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool terminated_ = false;
  bool active_ = false;
  bool updateFormatSettings_ = true;
  bool showHint_ = true;
  int hintPause_ = 500;
  int hintShortPause_ = 50;
  int hintHidePause_ = 2500;
  bool hintShortCuts_ = true;
  AnsiString hint_;
  AnsiString helpFile_;
  TColor hintColor_ = clInfoBk;
  THintWindowClass hintWindowClass_;
  THintWindow* hintWindow_ = nullptr;
  TControlRef<TControl> hintControl_;
  bool hintActive_ = false;
  TRect hintCursorRect_;
  THintTimerMode hintTimerMode_ = htmNone;
  std::vector<TWindowHook> windowHooks_;
  int hookDepth_ = 0;
  WPARAM quitCode_ = 0;
};

// ---------------------------------------------------------------------------
// TScreen and TMouse

class TScreen : public TComponent {
  KL_CLASS_EXTERN(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // The TForm forms, the active one first.
  int FormCount() const;
  TForm* Forms(int Index) const;
  int CustomFormCount() const { return static_cast<int>(customForms_.size()); }
  TCustomForm* CustomForms(int Index) const { return customForms_.at(Index); }
  TForm* ActiveForm() const { return activeForm_; }
  TCustomForm* ActiveCustomForm() const { return activeCustomForm_; }
  TWinControl* ActiveControl() const { return activeControl_; }

  // The cursor of the whole application (crDefault: each control's own).
  TCursor Cursor() const { return cursors_.Cursor(); }
  void SetCursor(TCursor Value) { cursors_.SetCursor(Value); }
  // The cursor table: standard cursors by their identifiers, and those the
  // units registered (the table owns them).
  HCURSOR Cursors(TCursor Index) const { return cursors_.Cursors(Index); }
  void SetCursors(TCursor Index, HCURSOR Handle) { cursors_.SetCursors(Index, Handle); }
  TScreenCursors& CursorTable() { return cursors_; }

  int PixelsPerInch() const { return pixelsPerInch_; }
  int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
  int Height() const { return GetSystemMetrics(SM_CYSCREEN); }
  int DesktopLeft() const { return GetSystemMetrics(SM_XVIRTUALSCREEN); }
  int DesktopTop() const { return GetSystemMetrics(SM_YVIRTUALSCREEN); }
  int DesktopWidth() const { return GetSystemMetrics(SM_CXVIRTUALSCREEN); }
  int DesktopHeight() const { return GetSystemMetrics(SM_CYVIRTUALSCREEN); }
  // The work area of the monitor holding the point (or rectangle).
  TRect WorkAreaOf(const TPoint& P) const;
  TRect WorkAreaOf(const TRect& R) const;
  TRect WorkAreaRect() const;
  // The system's menu, hint (status) and icon title fonts.
  TFont* MenuFont() const { return menuFont_.get(); }
  TFont* HintFont() const { return hintFont_.get(); }
  TFont* IconFont() const { return iconFont_.get(); }
  // Reads the fonts and metrics of the system again (after a settings change).
  void UpdateMetrics();

  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  // The focus is in Form on Control: both become the active ones.
  void FocusIn(TCustomForm* Form, TWinControl* Control);
  void UpdateLastActive();

  // Every form, the active one first. (Forms register while their base is
  // being constructed, so whether one is a TForm is asked later.)
  std::vector<TCustomForm*> customForms_;
  TControlRef<TForm> activeForm_;
  TControlRef<TCustomForm> activeCustomForm_;
  TControlRef<TWinControl> activeControl_;
  TControlRef<TCustomForm> focusedForm_;
  TControlRef<TCustomForm> lastActiveCustomForm_;
  TControlRef<TWinControl> lastActiveControl_;
  TScreenCursors cursors_;
  std::unique_ptr<TFont> menuFont_;
  std::unique_ptr<TFont> hintFont_;
  std::unique_ptr<TFont> iconFont_;
  int pixelsPerInch_ = 96;
};

class TMouse : public TObject {
  KL_CLASS_EXTERN(TMouse, TObject)
 public:
  TMouse();
  TPoint CursorPos() const;
  void SetCursorPos(const TPoint& Value);
  // The window holding the mouse capture.
  HWND Capture() const { return GetCapture(); }
  void SetCapture(HWND Value);
  bool DragImmediate() const { return dragImmediate_; }
  void SetDragImmediate(bool Value) { dragImmediate_ = Value; }
  int DragThreshold() const { return dragThreshold_; }
  void SetDragThreshold(int Value) { dragThreshold_ = Value; }
  bool WheelPresent() const { return GetSystemMetrics(SM_MOUSEWHEELPRESENT) != 0; }
  // Lines to scroll per wheel notch (SPI_GETWHEELSCROLLLINES; 3 when unknown).
  int WheelScrollLines() const;

 private:
  bool dragImmediate_ = true;
  int dragThreshold_;
};

// ---------------------------------------------------------------------------
// Windows whose procedure is a method

// A hidden window whose messages go to Method. The method answers them all;
// unhandled ones go to DefWindowProcA(Wnd, ...) by its own call.
HWND AllocateHWnd(TWndMethod Method);
// Destroys the window; messages still queued for it are never delivered.
void DeallocateHWnd(HWND Wnd);

// ---------------------------------------------------------------------------
// Unit state

extern TApplication* Application;
extern TScreen* Screen;
extern TMouse* Mouse;

// Creates Application, Screen and Mouse (once); FinalizeForms frees them.
void InitializeForms();
void FinalizeForms();
inline constexpr TUnitEntry FormsUnit{"Forms", InitializeForms, FinalizeForms};
