// The editor library under the tree list: the container that hosts in-place
// editors and answers their questions, the editor base (value, modified state,
// validation, keys routed back to the container, a self-drawn border with
// shadow and its window region), the style objects that decide the border and
// button look, the view data an editor paints from, and the container's hint
// window.
//
// Lifetime: an editor and its container can each be freed while the other
// still gets messages, so each holds the other through TControlRef. The steps
// of an editor's construction that call its own virtual operations run in
// AfterConstruction; leaving its style controllers happens in
// BeforeDestruction.
#pragma once

#include <windows.h>

#include <vector>

#include "Controls.h"
#include "Filer.h"
#include "StartupTable.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "Variants.h"
#include "ktUtils.h"

namespace kt {

class TktInplaceEdit;
class TCustomktContainer;

enum TktEditBorderStyle { xbsNone, xbsSingle, xbsThick, xbsFlat, xbs3D };
KL_ENUM_INFO(TktEditBorderStyle, "xbsNone", "xbsSingle", "xbsThick", "xbsFlat", "xbs3D")
enum TktEditButtonViewStyle { btsDefault, bts3D, btsFlat, btsSimple, btsHotFlat };
KL_ENUM_INFO(TktEditButtonViewStyle, "btsDefault", "bts3D", "btsFlat", "btsSimple", "btsHotFlat")
enum TktEditButtonTransparence { ebtNone, ebtInactive, ebtAlways, ebtHideInactive };
KL_ENUM_INFO(TktEditButtonTransparence, "ebtNone", "ebtInactive", "ebtAlways", "ebtHideInactive")
enum TktEditEdge { edgLeft, edgTop, edgRight, edgBottom };
KL_ENUM_INFO(TktEditEdge, "edgLeft", "edgTop", "edgRight", "edgBottom")
using TktEditEdges = TSet<TktEditEdge, 8>;
enum TktEditStyleValue {
  svBorderColor,
  svBorderStyle,
  svButtonStyle,
  svButtonTransparence,
  svEdges,
  svHotTrack,
  svShadow
};
KL_ENUM_INFO(TktEditStyleValue, "svBorderColor", "svBorderStyle", "svButtonStyle",
             "svButtonTransparence", "svEdges", "svHotTrack", "svShadow")
using TktEditStyleValues = TSet<TktEditStyleValue, 8>;

inline constexpr TColor ktDefaultBorderColor = static_cast<TColor>(0x80000006);
inline const TktEditEdges ktAllEdges{edgLeft, edgTop, edgRight, edgBottom};

KL_EXCEPTION(EktEditInvalidInput, Exception)

using TktStyleChangedEvent = TEvent<void(TObject* Sender, TktInplaceEdit* Edit)>;
using TktEditValidateEvent = TEvent<void(TObject* Sender, AnsiString& ErrorText, bool& Accept)>;

// ---------------------------------------------------------------------------
// Style controllers: a change reaches every listening editor.

class TktStyleController : public TComponent {
  KL_CLASS_EXTERN(TktStyleController, TComponent)
 public:
  explicit TktStyleController(TComponent* AOwner) : TComponent(AOwner) {}
  void Loaded() override;

  virtual void AddListener(TktInplaceEdit* Edit);
  virtual void RemoveListener(TktInplaceEdit* Edit);
  virtual void NotifyListener(TktInplaceEdit* Edit);

  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  // Every listener in list order, unless inside an update or loading.
  void Changed();
  int ListenerCount() const { return static_cast<int>(listeners_.size()); }
  bool HasListener(TktInplaceEdit* Edit) const;

  TktStyleChangedEvent OnStyleChanged;

 private:
  std::vector<TktInplaceEdit*> listeners_;
  int updateCount_ = 0;
};

class TktEditStyleController : public TktStyleController {
  KL_CLASS_META_EXTERN(TktEditStyleController, TktStyleController, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TktEditStyleController(TComponent* AOwner) : TktStyleController(AOwner) {}
  void Assign(TPersistent* Source) override;
  virtual void RestoreDefaults();
  // Editors bound to another controller do not follow this one.
  void NotifyListener(TktInplaceEdit* Edit) override;

  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor Value);
  TktEditBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TktEditBorderStyle Value);
  TktEditButtonViewStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TktEditButtonViewStyle Value);
  TktEditButtonTransparence ButtonTransparence() const { return buttonTransparence_; }
  void SetButtonTransparence(TktEditButtonTransparence Value);
  TktEditEdges Edges() const { return edges_; }
  void SetEdges(TktEditEdges Value);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool Value);
  bool Shadow() const { return shadow_; }
  void SetShadow(bool Value);

 private:
  template <class T>
  void SetValue(T& Field, T Value);
  TColor borderColor_ = ktDefaultBorderColor;
  TktEditBorderStyle borderStyle_ = xbs3D;
  TktEditButtonViewStyle buttonStyle_ = btsDefault;
  TktEditButtonTransparence buttonTransparence_ = ebtNone;
  TktEditEdges edges_ = ktAllEdges;
  bool hotTrack_ = false;
  bool shadow_ = false;
};

// The process-wide default controller; nil outside the library's lifetime.
TktEditStyleController* DefaultEditStyleController();

// ---------------------------------------------------------------------------
// The style of one editor: assigned values, else the controllers' values.

class TktEditStyle;

// Styles are made for their editor through the class reference.
class TktEditStyleMeta : public TPersistent::MetaClass {
 public:
  using TPersistent::MetaClass::MetaClass;
  virtual TktEditStyle* Create(TktInplaceEdit* Edit) const;

  template <class Base, class C>
  class Ctor : public TPersistent::MetaClass::Ctor<Base, C> {
   public:
    using TPersistent::MetaClass::Ctor<Base, C>::Ctor;
    TktEditStyle* Create(TktInplaceEdit* Edit) const override { return ::Create<C>(Edit); }
  };
};
using TktEditStyleClass = const TktEditStyleMeta*;

class TktEditStyle : public TPersistent {
  KL_CLASS_META_EXTERN(TktEditStyle, TPersistent, TPublishedMeta<TktEditStyleMeta>)
  KL_PUBLISHED()
 public:
  explicit TktEditStyle(TktInplaceEdit* Edit) : edit_(Edit) {}
  ~TktEditStyle() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

  TktInplaceEdit* Edit() const { return edit_; }
  TktEditStyleValues AssignedValues() const { return assigned_; }
  void SetAssignedValues(TktEditStyleValues Value);

  TColor BorderColor();
  void SetBorderColor(TColor Value);
  TktEditBorderStyle BorderStyle();
  void SetBorderStyle(TktEditBorderStyle Value);
  TktEditButtonViewStyle ButtonStyle();
  void SetButtonStyle(TktEditButtonViewStyle Value);
  TktEditButtonTransparence ButtonTransparence();
  void SetButtonTransparence(TktEditButtonTransparence Value);
  TktEditEdges Edges();
  void SetEdges(TktEditEdges Value);
  bool HotTrack();
  void SetHotTrack(bool Value);
  bool Shadow();
  void SetShadow(bool Value);

  virtual void Changed();
  virtual TColor GetDefaultBorderColor();
  virtual TktEditBorderStyle GetDefaultBorderStyle();
  virtual TktEditButtonViewStyle GetDefaultButtonStyle();
  virtual TktEditButtonTransparence GetDefaultButtonTransparence();
  virtual TktEditEdges GetDefaultEdges();
  virtual bool GetDefaultHotTrack();
  virtual bool GetDefaultShadow();
  virtual TktEditStyleController* GetDefaultStyleController();
  virtual void RestoreDefaults();

 private:
  // The editor's own controller when it has one, else the default one (nil
  // when neither exists).
  TktEditStyleController* ResolvingController();
  // A value of the resolving controller, or the built-in one without any.
  template <class T>
  T FromController(T (TktEditStyleController::*Value)() const, T BuiltIn);
  template <class T>
  void SetValue(TktEditStyleValue Flag, T& Field, T Value);
  bool IsBorderColorStored() const { return assigned_.Contains(svBorderColor); }
  bool IsBorderStyleStored() const { return assigned_.Contains(svBorderStyle); }
  bool IsButtonStyleStored() const { return assigned_.Contains(svButtonStyle); }
  bool IsButtonTransparenceStored() const { return assigned_.Contains(svButtonTransparence); }
  bool IsEdgesStored() const { return assigned_.Contains(svEdges); }
  bool IsHotTrackStored() const { return assigned_.Contains(svHotTrack); }
  bool IsShadowStored() const { return assigned_.Contains(svShadow); }

  TktInplaceEdit* edit_;
  TktEditStyleValues assigned_;
  TColor borderColor_ = ktDefaultBorderColor;
  TktEditBorderStyle borderStyle_ = xbs3D;
  TktEditButtonViewStyle buttonStyle_ = btsDefault;
  TktEditButtonTransparence buttonTransparence_ = ebtNone;
  TktEditEdges edges_ = ktAllEdges;
  bool hotTrack_ = false;
  bool shadow_ = false;
};

// ---------------------------------------------------------------------------
// View data: a snapshot of an editor, made per paint or measurement.

class TktEditViewData : public TObject {
  KL_CLASS_EXTERN(TktEditViewData, TObject)
 public:
  bool Enabled = true;
  bool Focused = false;
  bool Hot = false;
  TColor BorderColor = ktDefaultBorderColor;
  TktEditBorderStyle BorderStyle = xbs3D;
  TktEditButtonViewStyle ButtonStyle = btsDefault;
  bool ButtonTransparent = false;
  TktEditEdges Edges = ktAllEdges;
  bool Shadow = false;
  // Left false by an editor; the tree list's cell painting sets them.
  bool Transparent = false;
  bool KeepBkMode = false;
  TRect Bounds;
  TRect TextMargins;
  int VerticalLayout = 0;  // 0: one line at the top
  HFONT Font = nullptr;
  HBRUSH Brush = nullptr;
  COLORREF BkColor = 0;
  COLORREF TextColor = 0;
  TAlignment Alignment = taLeftJustify;
  bool IsEditClass = false;
  int DataLength = 0;  // 0: not measured yet
  Variant Value;
  bool MeasureOnly = false;
  int LineHeight = 0;
  int TextHeight = 0;
  int LineCount = 0;
  TCursor Cursor = crDefault;
};

// View information, computed from view data.
struct TktEditViewInfo {
  int BorderWidth = 0;
  int ShadowSize = 0;
  TRect Bounds;
  TRect InnerRect;
  TktEditEdges Edges;
  TRect BorderRect;
  TRect ShadowRect;
};

// ---------------------------------------------------------------------------
// The class-level operations of editors: the tree list paints cells through
// the editor class without an editor object.

class TktInplaceEditMeta : public TWinControl::MetaClass {
 public:
  using TWinControl::MetaClass::MetaClass;
  virtual void CalcViewInfo(TktEditViewData* ViewData, bool AutoSize,
                            TktEditViewInfo& ViewInfo) const;
  // Border and content; with a Region, the editor's area is taken out of it
  // so that the caller does not paint over the editor.
  virtual void CalcDrawRegion(HDC DC, const TRect& Rect, TktEditViewData* ViewData,
                              HRGN Region) const;
  virtual void DrawBorder(HDC DC, const TktEditViewInfo& ViewInfo, TktEditViewData* ViewData) const;
  virtual void DrawContent(HDC DC, const TRect& Rect, TktEditViewData* ViewData,
                           bool FromWindowPaint) const;
  virtual TCursor GetCursorAt(int X, int Y, TktEditViewData* ViewData) const;
  virtual int GetMinHeight(TktEditViewData* ViewData) const;
  virtual void GetButtonRect(TktEditViewData* ViewData, TRect& Rect) const;
  virtual TClass GetViewDataClass() const { return &TktEditViewData::StaticClass(); }
  virtual bool IsInplace() const { return true; }
  // The editor's window region for the view information: nil (the plain
  // rectangle) when the border needs none.
  HRGN CreateEditRegion(TktEditViewData* ViewData, const TktEditViewInfo& ViewInfo) const;
};
using TktInplaceEditClass = const TktInplaceEditMeta*;

// ---------------------------------------------------------------------------
// The editor base.

class TktInplaceEdit : public TWinControl {
  KL_CLASS_META_EXTERN(TktInplaceEdit, TWinControl, TktInplaceEditMeta)
 public:
  explicit TktInplaceEdit(TComponent* AOwner);
  ~TktInplaceEdit() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TktInplaceEditClass EditClass() const { return static_cast<TktInplaceEditClass>(ClassType()); }
  // The container hosting the editor (its owner), nil once it is freed.
  TCustomktContainer* Container() const { return container_; }
  bool InPlace() const { return EditClass()->IsInplace(); }
  TktEditStyle* Style() const { return style_.get(); }
  void SetStyle(TktEditStyle* Value) { style_->Assign(Value); }
  TktEditStyleController* StyleController() const { return styleController_; }
  void SetStyleController(TktEditStyleController* Value);
  TObject* DataDefinition() const { return dataDefinition_.get(); }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  TAlignment Alignment() const { return alignment_; }
  TRect TextMargins() const { return textMargins_; }
  void SetTextMargins(const TRect& Value);
  bool ReadOnly() const { return readOnly_; }
  bool Modified() const { return modified_; }
  bool MouseInside() const { return mouseInside_; }
  bool Shown() const { return shown_; }
  int KeyForwarding() const { return keyForwarding_; }
  // The time of the press that opened the editor (set by the container).
  DWORD ClickTime() const { return clickTime_; }
  void SetClickTime(DWORD Value) { clickTime_ = Value; }
  // Bit 0: the alignment was set explicitly; bit 6: read-only was.
  int StoredValues() const { return storedValues_; }
  void SetStoredValues(int Value) { storedValues_ = Value; }
  void LockEditShown() { ++editShownLock_; }
  void UnlockEditShown() { --editShownLock_; }
  // Raised by the container while it hides the editor: a value that fails
  // validation is then reset instead of raising.
  bool BeingHidden() const { return beingHidden_; }
  void SetBeingHidden(bool Value) { beingHidden_ = Value; }

  // The operations later editors override, in the order they were introduced.
  virtual void SetEditValue(const Variant& Value);
  virtual void RefreshDataProperties();
  virtual void GetEditValue(Variant& Value, bool FromData);
  virtual void GetTextValue(Variant& Value);
  virtual void LoadValueFromData();
  virtual void TrySetFocus(bool& Done);
  virtual void RefreshFromData();
  virtual void SaveValueToData();
  virtual bool IsValidChar(char Ch);
  virtual void Change();
  virtual TObject* CreateDataDefinition() { return nullptr; }
  virtual TktEditViewData* CreateViewData(bool FromData);
  virtual void UpdateHotState();
  virtual bool CanModify();
  virtual bool StaysOpenOnClick() { return false; }
  virtual TktEditStyleClass GetEditStyleClass() { return &TktEditStyle::StaticClass(); }
  virtual bool GetModified() { return modified_; }
  virtual bool IsEditingKey(WORD Key, TShiftState Shift);
  virtual bool IsCtrlOnlyPressed();
  virtual bool NeedsRepaintOnChange() { return !IsEditClass(); }
  virtual bool HandlesMouseWheel() { return false; }
  virtual bool WantsTab() { return false; }
  virtual void MoveContainerColumn(bool Previous);
  virtual void RestoreValue();
  virtual void FocusChanged(bool Entering);
  virtual void SetAlignment(TAlignment Value);
  virtual void SetReadOnly(bool Value) { readOnly_ = Value; }
  virtual void SetModified(bool Value) { modified_ = Value; }
  virtual void SetMouseInside(bool Value) { mouseInside_ = Value; }
  virtual void StyleChanged();
  virtual void EditShown() {}
  virtual bool IsEditable() { return !readOnly_; }
  virtual TAlignment GetDefaultAlignment() { return taLeftJustify; }
  virtual bool GetDefaultReadOnly() { return false; }
  virtual bool GetDataReadOnly() { return false; }
  virtual void CaretToEnd() {}
  virtual void KillFocusHandler(TWMKillFocus& Message);
  virtual void GetDisplayText(AnsiString& Text) { Text = GetText(); }
  virtual void HideEdit();
  virtual bool IsEditClass() { return false; }
  virtual bool ValidatesOnEnter() { return false; }
  virtual bool IsFocused();
  virtual bool DrawsWhenInactive() { return dataDefinition_ != nullptr || !Enabled(); }
  virtual bool IsHot() { return mouseInside_ || (IsFocused() && Enabled()); }
  virtual bool IsButtonAlwaysVisible();
  virtual bool CanRestoreValue() { return IsEditClass(); }
  virtual bool KeepsSelection() { return IsEditClass(); }
  virtual void EditMouseDown(int X, int Y) { (void)X, (void)Y; }
  virtual void EditMouseUp() {}
  virtual void RestoreDefaults();
  virtual void SelectAll() {}
  virtual void AssignText(const AnsiString& Text);
  virtual void ShowEdit();
  virtual void ValidateEdit();

  // Shows the in-place editor at Rect of its container.
  void ShowEditAt(const TRect& Rect);
  void UpdateWindowShape();
  void UpdateHotTrackShape();

  TNotifyEvent OnChange;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TktEditValidateEvent OnValidate;

 protected:
  void WndProc(TMessage& Message) override;
  void DefineProperties(TFiler* Filer) override;
  void CreateParams(TCreateParams& Params) override;
  void WindowCreated() override;
  void WMPaint(TWMPaint& Message) override;
  void PaintWindow(HDC DC) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void CMEnter(TMessage& Message) override;
  void CMExit(TMessage& Message) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void WMSize(TWMSize& Message) override;
  void WMSetFocus(TWMSetFocus& Message) override;
  void WMKillFocus(TWMKillFocus& Message) override;
  void WMNCCalcSize(TWMNCCalcSize& Message) override;
  void WMNCPaint(TMessage& Message) override;
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMSetCursor(TWMSetCursor& Message) override;
  void WMMouseWheel(TWMMouseWheel& Message) override;

  // The non-client widths of the border per side (left, top, right, bottom).
  TRect NonClientSize();
  // Whether the form the editor sits on lets the container hold the focus.
  bool AcceptsSetFocus();
  void RepaintEdit();

 private:
  void HandleKeyMessage(TMessage& Message);
  void ReadHeight(TReader* Reader);
  void WriteHeight(TWriter* Writer);
  void ReadStoredValues(TReader* Reader);
  void WriteStoredValues(TWriter* Writer);
  // Paints a copy, an editor drawn while inactive, or one at design time.
  bool PaintsFromViewData();
  bool HandleMouseMessage(TMessage& Message);
  void SaveRestorePoint();

  TControlRef<TCustomktContainer> container_;
  TOwnedPtr<TktEditStyle> style_;
  TOwnedPtr<TObject> dataDefinition_;
  TControlRef<TktEditStyleController> styleController_;
  bool autoSize_ = true;
  TAlignment alignment_ = taLeftJustify;
  bool focusedFlag_ = false;  // stand-alone only
  bool shown_ = false;        // in place only
  int editShownLock_ = 0;
  TRect textMargins_;
  bool readOnly_ = false;
  bool modified_ = false;
  AnsiString savedText_;
  bool savedModified_ = false;
  bool mouseInside_ = false;
  int keyForwarding_ = 0;
  DWORD clickTime_ = 0;
  int storedValues_ = 0;
  bool beingHidden_ = false;
};

// ---------------------------------------------------------------------------
// The container: hosts in-place editors and answers their questions.

class TCustomktContainer : public TCustomControl {
  KL_CLASS_EXTERN(TCustomktContainer, TCustomControl)
 public:
  explicit TCustomktContainer(TComponent* AOwner) : TCustomControl(AOwner) {}

  virtual bool CanEditModify() { return false; }
  virtual bool IsEditValidChar(char Ch) { return (void)Ch, false; }
  virtual bool EditOptionFlag() { return true; }
  virtual TktEditStyle* CreateEditStyle(TktInplaceEdit* Edit);
  virtual void ScrollByWheel(bool Up, int Lines);
  virtual TColor GetEditColor() { return Color(); }
  virtual TFont* GetEditFont() { return Font(); }
  virtual bool IsContainerReadOnly() { return false; }
  virtual bool IsHideFocusRect() { return false; }
  virtual void EditKeyDown(WORD& Key, TShiftState Shift);
  virtual bool IsEditInputBlocked() { return false; }
  virtual bool IsImmediateEditor() { return false; }
  virtual bool IsShowButtonAlways() { return false; }
  virtual bool IsEditWantTabs() { return false; }
  virtual void MoveEditColumn(bool Previous) { (void)Previous; }
  virtual void EditFocusChanged() {}
  virtual void BeginEditInit() { editInit_ = true; }
  virtual void EndEditInit() { editInit_ = false; }
  virtual int GetEditPaintKind() { return 2; }

  bool EditInit() const { return editInit_; }
  // 0 regular, 1 encarta, 2 flat; another value recreates the window.
  int ScrollBarStyle() const { return scrollBarStyle_; }
  void SetScrollBarStyle(int Style);
  bool GetFlatScrollInfo(int Bar, SCROLLINFO& Info);
  int SetFlatScrollInfo(int Bar, const SCROLLINFO& Info, bool Redraw);
  // Whether the platform took the flat scroll bars for the window (the plain
  // ones serve otherwise).
  bool FlatScrollBars() const { return flatScrollBars_; }

  // The key handlers the editor forwards to.
  void KeyDown(WORD& Key, TShiftState Shift) override { TCustomControl::KeyDown(Key, Shift); }
  void KeyPress(char& Key) override { TCustomControl::KeyPress(Key); }
  void KeyUp(WORD& Key, TShiftState Shift) override { TCustomControl::KeyUp(Key, Shift); }

 protected:
  void CreateWnd() override;
  void WMMouseWheel(TWMMouseWheel& Message) override;

 private:
  bool editInit_ = false;
  int scrollBarStyle_ = 0;
  bool flatScrollBars_ = false;
};

// ---------------------------------------------------------------------------
// The container's hint window: a topmost popup the mouse passes through.

class TktContainerHintWindow : public TCustomControl {
  KL_CLASS_EXTERN(TktContainerHintWindow, TCustomControl)
 public:
  explicit TktContainerHintWindow(TComponent* AOwner);
  // At Point with the screen width and the status font's size.
  void ShowHintAt(const TPoint& Point, const AnsiString& Text, TFont* Font);
  // MaxWidth <= 0: the screen width. Wraps words; moved to stay on the screen.
  void ShowHintText(const TPoint& Point, int MaxWidth, bool UseFontSize, TFont* Font,
                    const AnsiString& Text);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void WMNCHitTest(TWMNCHitTest& Message) override;
};

// The brush of editors' shadows; nil outside the library's lifetime.
HBRUSH EditShadowBrush();

// Start and end of the editor library (default style controller, shadow
// brush); calls nest.
void ktContainerInitialize();
void ktContainerFinalize();
inline constexpr TUnitEntry ktContainerUnit{"ktContainer", ktContainerInitialize,
                                            ktContainerFinalize};

// The asynchronous key state the editors read (Ctrl-only tests); tests replace it.
using TktAsyncKeyStateFunction = SHORT(WINAPI*)(int);
TktAsyncKeyStateFunction& AsyncKeyStateFunction();

}  // namespace kt
