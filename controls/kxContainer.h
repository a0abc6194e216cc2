// The container: a custom control hosting one inner window control (an
// edit, a memo, a list box) inside a border it paints itself, with hot
// tracking, an optional drop shadow and themed painting. Its appearance
// comes from a container style whose values are set locally, taken from a
// shared style controller, or else defaulted by the look-and-feel kind.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "Controls.h"
#include "Forms.h"
#include "StartupTable.h"
#include "kxControls.h"
#include "kxGraphics.h"
#include "kxLookAndFeel.h"

class TkxContainer;
class TkxContainerStyle;
class TkxStyleController;

// ---------------------------------------------------------------------------
// Small types

enum TkxContainerBorderStyle { cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat };
KL_ENUM_INFO(TkxContainerBorderStyle, "cbsNone", "cbsSingle", "cbsThick", "cbsFlat", "cbs3D",
             "cbsUltraFlat")

// Indexes of the style's values.
using TkxContainerStyleValue = int;
inline constexpr TkxContainerStyleValue csvBorderColor = 0;
inline constexpr TkxContainerStyleValue csvBorderStyle = 1;
inline constexpr TkxContainerStyleValue csvColor = 2;
inline constexpr TkxContainerStyleValue csvEdges = 3;
inline constexpr TkxContainerStyleValue csvFont = 4;
inline constexpr TkxContainerStyleValue csvHotTrack = 5;
inline constexpr TkxContainerStyleValue csvShadow = 6;
inline constexpr TkxContainerStyleValue csvTransparentBorder = 7;
using TkxContainerStyleValues = TSet<int, 32>;

using TkxStyleChangedEvent = TEvent<void(TObject* Sender, TkxContainerStyle* AStyle)>;

// Container state flags.
enum TkxContainerStateItem { csNormal, csDisabled, csActive, csHotTrack };
using TkxContainerState = TSet<TkxContainerStateItem, 8>;
// The numeric values of the flags (focused 1, disabled 2, mouse over 4, normal 8).
int ContainerStateBits(TkxContainerState AState);

// Offered by inner controls: the control itself and its container.
struct IkxContainerInnerControl : IInterface {
  KL_INTERFACE_ID(IkxContainerInnerControl, "{1B111318-D9C9-4C35-9EFF-5D95793C0106}")
  virtual TWinControl* GetControl() = 0;
  virtual TkxContainer* GetControlContainer() = 0;

 protected:
  ~IkxContainerInnerControl() = default;
};

// Offered by the container: its inner control, or the container itself without one.
struct IkxInnerControlContainer : IInterface {
  KL_INTERFACE_ID(IkxInnerControlContainer, "{A4A77F28-1D03-425B-9A83-0B853B5D8DEF}")
  virtual TWinControl* GetInnerControl() = 0;

 protected:
  ~IkxInnerControlContainer() = default;
};

// ---------------------------------------------------------------------------
// TkxContainerStyle

class TkxContainerStyleMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxContainerStyle* Create(TPersistent* AOwner, bool ADirectMode) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxContainerStyle* Create(TPersistent* AOwner, bool ADirectMode) const override;
  };
};
using TkxContainerStyleClass = const TkxContainerStyleMeta*;

class TkxContainerStyle : public TkxInterfacedPersistent {
  KL_CLASS_META_EXTERN(TkxContainerStyle, TkxInterfacedPersistent,
                       TPublishedMeta<TkxContainerStyleMeta>)
  KL_PUBLISHED()
 public:
  TkxContainerStyle(TPersistent* AOwner, bool ADirectMode);
  ~TkxContainerStyle() override;
  void BeforeDestruction() override;

  void Assign(TPersistent* Source) override;
  void BeginUpdate() { ++updateLock_; }
  void EndUpdate();
  bool DirectMode() const { return directMode_; }
  bool IsDestroying() const { return destroying_; }

  // Published values.
  TkxContainerStyleValues AssignedValues() const;
  void SetAssignedValues(TkxContainerStyleValues Value);
  TColor BorderColor();
  void SetBorderColor(TColor Value);
  TkxContainerBorderStyle BorderStyle();
  void SetBorderStyle(TkxContainerBorderStyle Value);
  TColor Color() { return GetColor(); }
  void SetColor(TColor Value);
  TkxBorders Edges();
  void SetEdges(TkxBorders Value);
  TFont* Font() const { return font_; }
  void SetFont(TFont* Value);
  bool HotTrack();
  void SetHotTrack(bool Value);
  TkxLookAndFeel* LookAndFeel() const { return lookAndFeel_; }
  void SetLookAndFeel(TkxLookAndFeel* Value) { lookAndFeel_->Assign(Value); }
  bool Shadow();
  void SetShadow(bool Value);
  bool TransparentBorder();
  void SetTransparentBorder(bool Value);
  // Nil when the controller in effect is the default one.
  TkxStyleController* GetStyleController();
  void SetStyleController(TkxStyleController* Value);
  TkxStyleController* StyleController() const { return controller_; }
  // The colour as stored on this style, whether assigned or not: no
  // controller chain, parent colour or default is consulted.
  TColor GetAssignedColor() const { return color_; }
  // The font's colour in direct mode (the font is only a reference there).
  TColor FontColor() const { return directMode_ ? fontColor_ : font_->Color(); }
  void SetFontColor(TColor Value);

  // Whether a value is written with the form: assigned here and not hidden by the owner.
  bool IsValueStored(TkxContainerStyleValue AValue);
  TkxContainer* OwnerContainer() const;
  // The stored rule of each published value.
  bool IsBorderColorStored() { return IsValueStored(csvBorderColor); }
  bool IsBorderStyleStored() { return IsValueStored(csvBorderStyle); }
  bool IsColorStored() { return IsValueStored(csvColor); }
  bool IsEdgesStored() { return IsValueStored(csvEdges); }
  bool IsFontStored() { return IsValueStored(csvFont); }
  bool IsHotTrackStored() { return IsValueStored(csvHotTrack); }
  bool IsShadowStored() { return IsValueStored(csvShadow); }
  bool IsTransparentBorderStored() { return IsValueStored(csvTransparentBorder); }

  TNotifyEvent OnChanged;

  // The table of virtual operations.
  virtual void Changed();
  virtual void ControllerStyleChanged();
  virtual void ControllerRemoved(TkxStyleController* AController);
  virtual TColor DefaultBorderColor() { return clWindowFrame; }
  virtual TkxContainerBorderStyle DefaultBorderStyle();
  virtual TColor DefaultColor() { return clWindow; }
  virtual TkxBorders DefaultEdges() { return kxAllBorders; }
  virtual bool DefaultHotTrack() { return true; }
  virtual bool DefaultShadow() { return false; }
  virtual bool DefaultTransparentBorder() { return true; }
  virtual void FontChanged(TObject* Sender);
  virtual TColor GetColor();
  virtual TColor GetEffectiveColor();
  virtual bool IsValueAssigned(TkxContainerStyleValue AValue);
  virtual void StyleControllerChanged();
  virtual TkxStyleController* GetDefaultStyleController() { return nullptr; }
  virtual int GetStyleValueCount() { return 8; }
  virtual bool GetStyleValueName(TkxContainerStyleValue AValue, AnsiString& AName);
  virtual void RestoreDefaults();

 protected:
  // The assigned bits as stored, also in direct mode (where AssignedValues
  // reports every container value) and beyond the container's eight values.
  TkxContainerStyleValues StoredAssignedValues() const { return assigned_; }

 private:
  friend class TkxStyleController;
  friend class TkxContainer;
  // The style along the controller chain that has AValue assigned, or nil.
  TkxContainerStyle* FindAssigned(TkxContainerStyleValue AValue);
  // Takes the chain's font unless Font is assigned here.
  void UpdateFont();
  void LookAndFeelChanged(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChanged);
  // Stores and marks a value unless it is assigned and equal.
  template <class T>
  void SetValue(T& AField, const T& Value, TkxContainerStyleValue AIndex);

  TColor borderColor_ = clWindowFrame;
  TkxContainerBorderStyle borderStyle_ = cbsUltraFlat;
  TkxBorders edges_ = kxAllBorders;
  bool hotTrack_ = true;
  bool shadow_ = false;
  bool transparentBorder_ = true;
  TColor color_ = clWindow;
  TFont* font_ = nullptr;
  bool ownsFont_ = false;
  TColor fontColor_ = clWindowText;
  TkxContainerStyleValues assigned_;
  bool directMode_;
  TkxLookAndFeel* lookAndFeel_ = nullptr;
  TkxStyleController* controller_ = nullptr;
  int updateLock_ = 0;
  bool changedWhileLocked_ = false;
  bool destroying_ = false;
  bool internalFont_ = false;
};

// ---------------------------------------------------------------------------
// TkxStyleController

class TkxStyleController : public TComponent {
  KL_CLASS_META_EXTERN(TkxStyleController, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxStyleController(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxStyleController() override;

  TkxContainerStyle* Style() const { return style_; }
  void SetStyle(TkxContainerStyle* Value) { style_->Assign(Value); }
  int StyleCount() const { return static_cast<int>(styles_.size()); }
  TkxContainerStyle* Styles(int Index) const { return styles_[Index]; }
  bool IsDestroying() const { return destroying_; }

  TkxStyleChangedEvent OnStyleChanged;

  virtual void AddStyle(TkxContainerStyle* AStyle);
  virtual void NotifyStyleChanged(TkxContainerStyle* AStyle);
  virtual TkxContainerStyleClass GetStyleClass() { return &TkxContainerStyle::StaticClass(); }
  virtual void RemoveStyle(TkxContainerStyle* AStyle);

 protected:
  void Loaded() override;
  // The controller's own style changed.
  void StyleChanged(TObject* Sender);

 private:
  TkxContainerStyle* style_ = nullptr;
  std::vector<TkxContainerStyle*> styles_;
  bool destroying_ = false;
};

// ---------------------------------------------------------------------------
// TkxContainerViewInfo

class TkxContainerViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual class TkxContainerViewInfo* Create() const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxContainerViewInfo* Create() const override;
  };
};
using TkxContainerViewInfoClass = const TkxContainerViewInfoMeta*;

class TkxContainerViewInfo : public TObject {
  KL_CLASS_META_EXTERN(TkxContainerViewInfo, TObject, TkxContainerViewInfoMeta)
 public:
  TkxContainerViewInfo() = default;

  TColor BackgroundColor = clWindow;
  TColor BorderColor = clWindowFrame;
  TRect BorderRect;
  TkxContainerBorderStyle BorderStyle = cbsNone;
  int BorderWidth = 0;
  TRect Bounds;
  TRect ClientRect;
  TkxContainerState ContainerState;
  TkxBorders Edges = kxAllBorders;
  int HotState = 0;
  bool Shadow = false;
  bool NativeStyle = false;
  int NativePart = 0;
  int NativeState = 0;
  int ThemeClassIndex = 0;

  virtual void DrawBorder(TkxCanvas* ACanvas, TRect R);
  virtual void InternalPaint(TkxCanvas* ACanvas);
  virtual void SetBackgroundColor(TColor Value) { BackgroundColor = Value; }
  virtual void Assign(TObject* Source);
  // An empty region in the base; the caller frees it.
  virtual HRGN GetChangedRegion(TkxContainerViewInfo* AViewInfo);
  virtual void OffsetRects(int DX, int DY);
  virtual void Paint(TkxCanvas* ACanvas);
};

template <class Base, class C>
TkxContainerViewInfo* TkxContainerViewInfoMeta::Ctor<Base, C>::Create() const {
  if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) {
    return Base::Create();
  } else {
    return ::Create<C>();
  }
}

template <class Base, class C>
TkxContainerStyle* TkxContainerStyleMeta::Ctor<Base, C>::Create(TPersistent* AOwner,
                                                                bool ADirectMode) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TPersistent*, bool>) {
    return Base::Create(AOwner, ADirectMode);
  } else {
    return ::Create<C>(AOwner, ADirectMode);
  }
}

// ---------------------------------------------------------------------------
// TkxContainer

class TkxContainer : public TkxControl,
                     public IkxMouseTrackingCaller,
                     public IkxInnerControlContainer {
  KL_CLASS_EXTERN(TkxContainer, TkxControl)
  KL_INTERFACES(TkxControl, IkxMouseTrackingCaller, IkxInnerControlContainer)
 public:
  explicit TkxContainer(TComponent* AOwner);
  ~TkxContainer() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TkxContainerStyle* Style() const { return style_; }
  void SetStyle(TkxContainerStyle* Value) { style_->Assign(Value); }
  TkxContainerViewInfo* ViewInfo() const { return viewInfo_; }
  TWinControl* InnerControl() const { return innerControl_; }
  // Set by descendants.
  void SetInnerControl(TWinControl* Value) { innerControl_ = Value; }
  std::optional<TRect> StoredInnerControlRegion() const { return innerRegion_; }
  int ContextMenuLock() const { return contextMenuLock_; }
  void LockContextMenu(bool ALock) {
    contextMenuLock_ =
        ALock ? contextMenuLock_ + 1 : (contextMenuLock_ > 0 ? contextMenuLock_ - 1 : 0);
  }

  // Set by an inner control while it passes a mouse press on: the press
  // must not take the focus from the inner control.
  void SetInnerMouseDown(bool Value) { innerMouseDown_ = Value; }
  // Whether the mouse is on the container or one of its parts (the inner
  // control): OnMouseEnter told it came and OnMouseLeave has not told it went.
  bool IsMouseInside() const { return mouseInside_; }
  // Whether the cursor is over the container's window or a window within it:
  // a mouse leave then only moved between the container's parts.
  bool IsCursorWithin();
  void ShortRefreshContainer(bool AIsMouseEvent);
  void LockAlignControls(bool ALock);
  bool IsContainerDestroying();
  bool Focused() override;
  void SetFocus() override;

  // IkxMouseTrackingCaller
  void MouseLeave() override;
  // IkxInnerControlContainer
  TWinControl* GetInnerControl() override;

  // The table of virtual operations.
  virtual void ApplyStyleToInnerControl();
  virtual void CalculateViewInfo(const TPoint& P, bool AHotTrackAllowed);
  virtual void ResetInnerControlRegion() { innerRegion_.reset(); }
  virtual void StyleChanged(TObject* Sender);
  void StyleChangedStep(TObject* Sender);
  virtual void DataChange() {}
  virtual void DataSetChange() {}
  virtual void EndMouseTracking();
  virtual void GetBorderExtent(TRect& R);
  // False when nothing is cut (no region needed).
  virtual bool GetInnerControlRegionRect(const TRect& R, TControl* AControl, TRect& ARegion);
  virtual TkxContainerStyleClass GetStyleClass() { return &TkxContainerStyle::StaticClass(); }
  virtual TkxContainerViewInfoClass GetViewInfoClass() {
    return &TkxContainerViewInfo::StaticClass();
  }
  virtual void GetVisibleBounds(TRect& R);
  virtual bool HasShadow();
  virtual bool InnerControlRegionChanged(TControl* AControl, const std::optional<TRect>& ARegion);
  virtual bool UsesDefaultTabOrder() { return false; }
  virtual bool IsInplace() { return false; }
  virtual bool RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                                     bool AIsMouseEvent);
  virtual void StoreInnerControlRegion(TControl* AControl, const std::optional<TRect>& ARegion);
  virtual void UpdateInnerControlScrollBars();
  virtual void SetInnerControlBounds();
  virtual bool WantsTab() { return false; }
  virtual void UpdateData() {}
  virtual int GetThemeClassIndex() { return totEdit; }
  virtual int GetThemePartId() { return 1; }
  virtual int GetThemeStateId();
  virtual bool InnerControlDefaultHandler(TMessage&) { return false; }
  virtual void SetFocusToInnerControl();
  virtual void SetDragKind(TDragKind Value);
  virtual TkxContainerStyleValues GetHiddenStyleValues() { return {}; }

  // The control base's operations.
  bool UsesOwnScrollBars() override { return false; }
  bool CanAutoDragAt(int, int, TShiftState) override { return false; }
  bool FocusesOnMouseDown() override;
  void GetContentBounds(TRect& R) override { R = viewInfo_->ClientRect; }
  bool AllowFocus() override;
  void FocusChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void CursorChanged() override;
  void SetDragMode(TDragMode Value) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void GetTabOrderList(std::vector<TWinControl*>& List) override;

  bool IsApplyingStyle() const { return applyingStyle_; }

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  // Forgets an inner control freed before the container.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateHandle() override;
  void Loaded() override;
  void Resize() override;
  void Paint() override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  void WndProc(TMessage& Message) override;
  void WMSetCursor(TWMSetCursor& Message) override;
  void WMNCPaint(TMessage& Message) override { Message.Result = 0; }
  void CMEnabledChanged(TMessage& Message) override;
  void CMCtl3DChanged(TMessage& Message) override;
  void CMSysColorChange(TMessage& Message) override;
  void CMParentColorChanged(TMessage& Message) override;
  void CMParentFontChanged(TMessage& Message) override;
  void KXMNCSizeChanged(TMessage& Message) override;
  // The window region of the visible bounds (with the shadow's copy).
  virtual void SetContainerRegion();
  // Set from the start of construction to the end of the container's own
  // steps; a descendant with steps of its own sets it again at their start
  // and clears it after them. While it is set, style and colour changes are
  // not applied back and forth.
  bool IsCreating() const { return creating_; }
  void SetCreating(bool Value) { creating_ = Value; }

 private:
  void ApplyStyle();

  TkxContainerStyle* style_ = nullptr;
  TkxContainerViewInfo* viewInfo_ = nullptr;
  TWinControl* innerControl_ = nullptr;
  std::optional<TRect> innerRegion_;
  int alignLock_ = 0;
  int contextMenuLock_ = 0;
  bool creating_ = false;
  bool destroying_ = false;
  bool settingInnerBounds_ = false;
  bool updatingScrollBars_ = false;
  bool applyingStyle_ = false;
  bool innerMouseDown_ = false;
  bool mouseInside_ = false;
};

// ---------------------------------------------------------------------------
// TkxFreeNotificator

using TkxFreeNotificationEvent = TEvent<void(TComponent* Sender)>;

// Watches other components and reports each that goes.
class TkxFreeNotificator : public TComponent {
  KL_CLASS_EXTERN(TkxFreeNotificator, TComponent)
 public:
  explicit TkxFreeNotificator(TComponent* AOwner) : TComponent(AOwner) {}
  void AddSender(TComponent* ASender) {
    if (ASender) ASender->FreeNotification(this);
  }
  void RemoveSender(TComponent* ASender) {
    if (ASender) ASender->RemoveFreeNotification(this);
  }

  TkxFreeNotificationEvent OnFreeNotification;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

void FreeNotificationIfAssigned(TComponent* AComponent, TComponent* AOther);
void RemoveFreeNotificationIfAssigned(TComponent* AComponent, TComponent* AOther);

// ---------------------------------------------------------------------------
// Unit routines the editors use

bool StringsEqual(const AnsiString& S1, const AnsiString& S2, bool ACaseSensitive);
// Left and top moved in, right and bottom moved back by the four insets.
void DeflateRectByRect(TRect& R, const TRect& AInsets);
TRect GetControlRect(TControl* AControl);
bool IsControlHandle(TWinControl* AControl, HWND AWnd);
// The strips of R outside a non-empty inner rectangle, else all of R.
void InvalidateRectOutside(HWND AWnd, const TRect& R, const TRect& AInnerRect, bool AErase);
void InvalidateControlRect(TWinControl* AControl, const TRect& R, bool AErase);
void DrawContainerShadow(TkxCanvas* ACanvas, const TRect& R);
// R becomes the window's region (none when ANative), joined with a copy
// moved by (3, 3) with AShadow, less AExcludeRect when that is not empty
// (the editors cut the part of a shadow that would fall on their owner);
// set only when it differs from the current one.
void SetWindowShadowRegion(HWND AWnd, const TRect& R, bool ANative, bool AShadow,
                           const TRect& AExcludeRect = TRect());
TkxScreenCanvas* GetScreenCanvas();
int MouseButtonToContainerButton(TMouseButton Button);
// The cursor as the display has it now (a round trip to it), and as the
// thread's last message found it (none); the count of the former.
TPoint GetCursorScreenPos();
TPoint GetMessageCursorPos();
long long CursorQueryCount();
TShiftState GetCurrentShiftState();
bool CanGetScrollBarInfo();
// GetScrollBarInfo as looked up in "User32.dll"; nil when absent.
using TkxGetScrollBarInfo = BOOL(WINAPI*)(HWND, LONG, PSCROLLBARINFO);
TkxGetScrollBarInfo& GetScrollBarInfoFunction();
inline HWND AsWindowHandle(HWND AHandle) { return AHandle; }

void InitializeContainer();
void FinalizeContainer();
inline constexpr TUnitEntry kxContainerUnit{"kxContainer", InitializeContainer, FinalizeContainer};
