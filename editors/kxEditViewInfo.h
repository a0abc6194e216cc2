// How an editor is drawn: the buttons its properties declare, the view data
// that calculates an editor's visual description from the properties, the
// style, the bounds and the mouse, and the view info that holds the result,
// paints it and repaints only what changed against a previous result. The
// same calculation serves a focused editor control and a host (a grid cell)
// that paints a value without any control.
#pragma once

#include <vector>

#include "Bitmaps.h"
#include "kxContainer.h"
#include "kxEditStyles.h"

class TkxCustomEdit;
class TkxCustomEditProperties;
class TkxCustomEditViewInfo;
struct IkxCustomInnerEdit;

enum TkxEditVertAlignment { taTopJustify, taBottomJustify, taVCenter };

enum TkxEditButtonKind { bkEllipsis, bkDown, bkGlyph };
KL_ENUM_INFO(TkxEditButtonKind, "bkEllipsis", "bkDown", "bkGlyph")

// The state of a button in a view info.
enum TkxEditButtonState { ebsDisabled, ebsNormal, ebsPressed, ebsHot };

// ---------------------------------------------------------------------------
// TkxEditButton

class TkxEditButton : public TCollectionItem {
  KL_CLASS_META_EXTERN(TkxEditButton, TCollectionItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxEditButton(TCollection* Collection);
  ~TkxEditButton() override;
  // All seven values inside the collection's update block.
  void Assign(TPersistent* Source) override;

  bool Default() const { return default_; }
  // True first clears Default on every other button of the collection.
  void SetDefault(bool Value);
  // Created on first read.
  TBitmap* Glyph();
  void SetGlyph(TBitmap* Value);
  // The glyph without creating it (nil until read or written).
  TBitmap* GlyphOrNil() const { return glyph_; }
  TkxEditButtonKind Kind() const { return kind_; }
  void SetKind(TkxEditButtonKind Value);
  bool LeftAlignment() const { return leftAlignment_; }
  void SetLeftAlignment(bool Value);
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  // 0: the painter chooses. Once the stored width is negative every write
  // is refused.
  int Width() const { return width_; }
  void SetWidth(int Value);
  bool IsGlyphStored() const;

 protected:
  // A new only button becomes the default one at design time.
  void AfterConstruction() override;

 private:
  template <class T>
  void SetField(T& AField, const T& Value) {
    if (AField == Value) return;
    AField = Value;
    Changed(false);
  }
  void GlyphChanged(TObject* Sender);

  bool default_ = false;
  TBitmap* glyph_ = nullptr;
  TkxEditButtonKind kind_ = bkDown;
  bool leftAlignment_ = false;
  TColor textColor_ = clBtnText;
  bool visible_ = true;
  int width_ = 0;
};

// ---------------------------------------------------------------------------
// TkxEditButtons

// The buttons of a properties object; any change of an item fires OnChange.
class TkxEditButtons : public TOwnedCollection {
  KL_CLASS_EXTERN(TkxEditButtons, TOwnedCollection)
 public:
  explicit TkxEditButtons(TPersistent* AOwner);
  TkxEditButton* Add() { return static_cast<TkxEditButton*>(TCollection::Add()); }
  TkxEditButton* Items(int Index) const {
    return static_cast<TkxEditButton*>(TCollection::Items(Index));
  }
  int VisibleCount() const;

  TNotifyEvent OnChange;

 protected:
  void Update(TCollectionItem* Item) override;
};

// ---------------------------------------------------------------------------
// TkxEditButtonViewInfo

class TkxEditButtonViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual class TkxEditButtonViewInfo* Create() const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxEditButtonViewInfo* Create() const override;
  };
};
using TkxEditButtonViewInfoClass = const TkxEditButtonViewInfoMeta*;

// One visible button in a view info.
class TkxEditButtonViewInfo : public TPersistent {
  KL_CLASS_META_EXTERN(TkxEditButtonViewInfo, TPersistent, TkxEditButtonViewInfoMeta)
 public:
  TkxEditButtonViewInfo() = default;

  TRect Bounds;
  // The editor's background, for transparent buttons.
  TColor BackgroundColor = clWindow;
  bool Default = false;
  bool IsInplace = false;
  TkxEditButtonKind Kind = bkDown;
  bool LeftAlignment = false;
  // The left side ends the group: the outermost left button and the
  // innermost right one.
  bool LeftEnd = false;
  bool NativeStyle = false;
  // The right side ends the group: the innermost left button and the
  // outermost right one.
  bool RightEnd = false;
  TkxEditButtonState State = ebsNormal;
  TkxEditButtonStyle Style = btsDefault;
  bool Transparent = false;
  // The theme part has transparent areas.
  bool NativePartiallyTransparent = false;
  // The editor has exactly one button, of kind bkDown.
  bool SingleDropDown = false;
  int NativePart = 0;
  int NativeState = 0;
  TBitmap* Glyph = nullptr;
  // Repaints erase the background.
  bool EraseBackground = false;
  // The index in the properties' Buttons collection.
  int ButtonIndex = -1;
  // The part of Bounds that fits in the editor.
  TRect VisibleBounds;
  // The declared width.
  int Width = 0;

  // Native state, background colour, Bounds, Style and State.
  void Assign(TPersistent* Source) override;
  // The table of virtual operations, in order.
  // Empty when State, Style, background colour and native state all equal
  // the previous ones, else Bounds. The caller frees it.
  virtual TkxRegion* GetUpdateRegion(TkxEditButtonViewInfo* APrevViewInfo);
  // Invalidates Bounds moved by AOffset when any of those four changed.
  virtual bool Repaint(TWinControl* AControl, TkxEditButtonViewInfo* APrevViewInfo,
                       const TPoint& AOffset);

 protected:
  bool DiffersFrom(const TkxEditButtonViewInfo* APrev) const;
};

template <class Base, class C>
TkxEditButtonViewInfo* TkxEditButtonViewInfoMeta::Ctor<Base, C>::Create() const {
  if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) {
    return Base::Create();
  } else {
    return ::Create<C>();
  }
}

// ---------------------------------------------------------------------------
// TkxCustomEditViewData

// What an automatic size asks for: lines and width.
struct TkxEditSizeProperties {
  int MaxLineCount = 1;
  int Width = 0;
};

// The flags hosts and descendants set on a view data (PaintOptions).
// An empty text measures 0 high (the grid sets it for its cells).
inline constexpr unsigned epoAllowZeroHeight = 1;

class TkxCustomEditViewData;

class TkxCustomEditViewDataMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomEditViewData* Create(TkxCustomEditProperties* AProperties,
                                        TkxCustomEditStyle* AStyle, bool AIsInplace) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomEditViewData* Create(TkxCustomEditProperties* AProperties, TkxCustomEditStyle* AStyle,
                                  bool AIsInplace) const override;
  };
};
using TkxCustomEditViewDataClass = const TkxCustomEditViewDataMeta*;

// A short-lived calculator for one style and one in-place flag. Calculation
// never changes the editor: hosts calculate without any.
class TkxCustomEditViewData : public TPersistent {
  KL_CLASS_META_EXTERN(TkxCustomEditViewData, TPersistent, TkxCustomEditViewDataMeta)
 public:
  // Stores the three; AfterConstruction runs InitializeDefaults and
  // LoadStyleData of the final class.
  TkxCustomEditViewData(TkxCustomEditProperties* AProperties, TkxCustomEditStyle* AStyle,
                        bool AIsInplace);
  void AfterConstruction() override;

  bool IsInplace;
  // The first and last button placed on the left side, the last and first
  // placed on the right side; -1 when none.
  int LeftSideFirstButton = -1;
  int LeftSideLastButton = -1;
  int RightSideLastButton = -1;
  int RightSideFirstButton = -1;
  TkxCustomEditProperties* Properties;
  TkxCustomEditStyle* Style;
  TkxEditBorderStyle BorderStyle = ebsNone;
  TRect Bounds;
  int VisibleButtonCount = 0;
  // The inner margins a host keeps around the content (left, top, right, bottom).
  TRect ContentOffset;
  // Nil when calculating for a host.
  TkxCustomEdit* Edit = nullptr;
  TkxContainerState ContainerState;
  bool Enabled = true;
  bool Focused = false;
  TAlignment HorzAlignment = taLeftJustify;
  TWinControl* HScrollBar = nullptr;
  IkxCustomInnerEdit* InnerEdit = nullptr;
  bool IsDesigning = false;
  // Set by hosts (the grid: the cell is selected).
  bool Selected = false;
  // The properties show the field value (GetEditValueSource answers 0).
  bool IsValueSource = false;
  bool NativeStyle = false;
  unsigned PaintOptions = 0;
  bool HotOrActive = false;
  TColor TextColor = clDefault;
  TColor BackgroundColor = clDefault;
  TkxEditVertAlignment VertAlignment = taTopJustify;
  TWinControl* VScrollBar = nullptr;
  HWND WindowHandle = nullptr;

  // The table of virtual operations, in order (the constructor is the
  // metaclass's Create, between IsButtonPressed's successor and Calculate).
  virtual bool CanPressButton(TkxCustomEditViewInfo* AViewInfo, int AButtonIndex);
  // The painted border style for the border hot state.
  virtual TkxEditBorderStyle GetBorderWidth(int AHotState);
  virtual void InitializeDefaults();
  virtual void LoadStyleData();
  virtual void CalculateClientExtent(TkxCanvas* ACanvas, TRect& AExtent,
                                     TkxCustomEditViewInfo* AViewInfo, TSize& ACorrection);
  virtual void DoGetContentSizeCorrection(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo,
                                          TSize& ACorrection);
  virtual bool IsButtonPressed(TkxCustomEditViewInfo* AViewInfo, int AButtonIndex);
  virtual void CalculateButtonNativeState(TkxEditButtonViewInfo* AButtonViewInfo);
  // Button: 0 for a move, the pressed mouse button (1 left) for a press.
  virtual void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                         TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent);
  virtual void CalculateButtonBounds(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo,
                                     TRect& ARect, int AButtonIndex);
  virtual void CalculateButtonsViewInfo(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                        int Button, TShiftState Shift,
                                        TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent);
  virtual void CalculateButtonViewInfo(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo,
                                       TRect& ARect, int AButtonIndex);
  virtual Variant EditValueToDrawValue(TkxCanvas* ACanvas, const Variant& AEditValue,
                                       TkxCustomEditViewInfo* AViewInfo);
  // The four border widths (left, top, right, bottom).
  virtual TRect GetBorderExtent();
  virtual void GetClientOffsets(TkxCanvas* ACanvas, TRect& AOffsets);
  virtual void GetClientExtent(TkxCustomEditViewInfo* AViewInfo, TRect& AExtent);
  virtual void CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                                 const TkxEditSizeProperties& ASizeProperties,
                                 TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                                 TSize& ACorrection);
  virtual TSize GetContentSizeCorrection(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo);
  virtual bool HasShadow();

  void GetEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                   const TkxEditSizeProperties& ASizeProperties, TSize& ASize);
  // The editor's captured button index; -1 without editor.
  int GetCapturedButtonIndex() const;
  TkxCustomEditProperties* GetProperties() const { return Properties; }
  TkxCustomEditStyle* GetStyle() const { return Style; }
  // The button style in effect for the current painted border style.
  TkxEditButtonStyle GetButtonStyle(TkxCustomEditViewInfo* AViewInfo);
};

template <class Base, class C>
TkxCustomEditViewData* TkxCustomEditViewDataMeta::Ctor<Base, C>::Create(
    TkxCustomEditProperties* AProperties, TkxCustomEditStyle* AStyle, bool AIsInplace) const {
  if constexpr (std::is_abstract_v<C> ||
                !std::is_constructible_v<C, TkxCustomEditProperties*, TkxCustomEditStyle*, bool>) {
    return Base::Create(AProperties, AStyle, AIsInplace);
  } else {
    return ::Create<C>(AProperties, AStyle, AIsInplace);
  }
}

// ---------------------------------------------------------------------------
// TkxCustomEditViewInfo

// The calculated editor. Of the container view info it uses Bounds,
// BorderRect, ClientRect, BackgroundColor, BorderColor, ContainerState,
// Edges, Shadow, HotState (the border hot state: 0 none, 1 cold, 2 hot),
// NativeStyle, NativePart and NativeState.
class TkxCustomEditViewInfo : public TkxContainerViewInfo {
  KL_CLASS_META_EXTERN(TkxCustomEditViewInfo, TkxContainerViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxCustomEditViewInfo() = default;
  ~TkxCustomEditViewInfo() override;

  // The widths of the border on each side (left, top, right, bottom).
  TRect BorderExtent;
  TkxEditBorderStyle PaintedBorderStyle = ebsNone;
  std::vector<TkxEditButtonViewInfo*> ButtonsInfo;
  TkxCustomEditProperties* EditProperties = nullptr;
  bool Enabled = true;
  bool Focused = false;
  TFont* Font = nullptr;
  // The editor needs its background erased.
  bool EraseBackground = false;
  bool InnerControlVisible = false;
  // The inner control's rectangle.
  TRect InnerEditRect;
  // A button is pressed or being pressed: the editor holds the mouse.
  bool CapturesMouse = false;
  // The editor itself is its inner control.
  bool IsContainerInnerControl = false;
  bool IsDesigning = false;
  bool IsInplace = false;
  bool Selected = false;
  unsigned PaintOptions = 0;
  TkxEditPopupBorderStyle PopupBorderStyle = epbsDefault;
  int PressedButton = -1;
  int HotButton = -1;
  bool HasContentOffsets = false;
  // Bounds less the border extent of the style's geometry.
  TRect InnerBorderRect;
  TColor TextColor = clWindowText;
  // Where a host paints the view info, relative to the calculated bounds.
  TPoint PaintOffset;
  HWND WindowHandle = nullptr;

  int ButtonCount() const { return static_cast<int>(ButtonsInfo.size()); }
  // Grows the array with new objects of GetButtonViewInfoClass or frees the extra ones.
  void SetButtonsCount(int ACount);

  // Border colour, painted border style, native state, every button view
  // info, PressedButton and HotButton.
  void Assign(TObject* Source) override;
  // The border and buttons that differ from AViewInfo's; the caller frees it.
  HRGN GetChangedRegion(TkxContainerViewInfo* AViewInfo) override;
  void OffsetRects(int DX, int DY) override;
  void Paint(TkxCanvas* ACanvas) override;

  // The table of virtual operations, in order.
  virtual TkxEditButtonViewInfoClass GetButtonViewInfoClass() {
    return &TkxEditButtonViewInfo::StaticClass();
  }
  virtual void DrawButton(TkxCanvas* ACanvas, int AButtonIndex);
  // Draws the frame of the button per style (or its theme background) and
  // answers the content rectangle, the face colour and the text colour.
  virtual void DrawButtonBorder(TkxCanvas* ACanvas, int AButtonIndex, TRect& AContentRect,
                                TColor& AFaceColor, TColor& ATextColor);
  virtual void DrawButtonContent(TkxCanvas* ACanvas, int AButtonIndex, const TRect& AContentRect,
                                 TColor AFaceColor, TColor ATextColor);
  virtual bool HasHotButton();
  virtual bool IsPointInButton(const TPoint& P);
  virtual AnsiString GetHintText(const TPoint& P);
  virtual bool GetHintInfo(const TPoint& P, AnsiString& AText, TRect* ARect);
  virtual void PrepareCanvasFont(TkxCanvas* ACanvas) { (void)ACanvas; }
  // Invalidates what differs from APrevViewInfo (nil: everything outside
  // AInnerRect) in AControl's window; answers whether anything was.
  virtual bool RepaintChanges(TWinControl* AControl, TkxCustomEditViewInfo* APrevViewInfo,
                              const TRect& AInnerRect);
};
