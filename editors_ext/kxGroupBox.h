// The group box editor: a framed panel with its caption at one of thirteen
// places that holds child controls; and the button group built on it, a
// collection of captioned items laid out in columns, one child button per
// item when standalone, drawn by its view info when in place.
#pragma once

#include <vector>

#include "kxEdit.h"

enum TkxCaptionAlignment : uint8_t {
  alTopLeft,
  alTopCenter,
  alTopRight,
  alBottomLeft,
  alBottomCenter,
  alBottomRight,
  alLeftTop,
  alLeftCenter,
  alLeftBottom,
  alRightTop,
  alRightCenter,
  alRightBottom,
  alCenterCenter
};
KL_ENUM_INFO(TkxCaptionAlignment, "alTopLeft", "alTopCenter", "alTopRight", "alBottomLeft",
             "alBottomCenter", "alBottomRight", "alLeftTop", "alLeftCenter", "alLeftBottom",
             "alRightTop", "alRightCenter", "alRightBottom", "alCenterCenter")

inline bool IsTopCaption(TkxCaptionAlignment A) { return A <= alTopRight; }
inline bool IsBottomCaption(TkxCaptionAlignment A) {
  return A >= alBottomLeft && A <= alBottomRight;
}
inline bool IsLeftCaption(TkxCaptionAlignment A) { return A >= alLeftTop && A <= alLeftBottom; }
inline bool IsRightCaption(TkxCaptionAlignment A) { return A >= alRightTop && A <= alRightBottom; }
inline bool IsVerticalCaption(TkxCaptionAlignment A) {
  return A >= alLeftTop && A <= alRightBottom;
}

class TkxCustomGroupBox;
class TkxCustomButtonGroup;

// The border style painted for a hot state (0 hot tracking off, 1 not hot,
// 2 hot) and the style's border style.
TkxEditBorderStyle GroupBoxBorderStyle(int AHotState, TkxEditBorderStyle AStyleBorder);
// A copy of AFont for a caption at AAlignment: vertical captions turn the
// text (escapement and orientation 900 on the left, 2700 on the right) and
// take "Arial" in place of a font that is not TrueType.
void PrepareCaptionFont(TFont* ACaptionFont, TFont* AFont, TkxCaptionAlignment AAlignment);

// ---------------------------------------------------------------------------
// Style, view info, view data, properties

class TkxGroupBoxStyle : public TkxEditStyle {
  KL_CLASS_META_EXTERN(TkxGroupBoxStyle, TkxEditStyle, TPublishedMeta<TkxContainerStyleMeta>)
 public:
  using TkxEditStyle::TkxEditStyle;
  // The box takes its parent's colour unless a controller's style assigns one.
  void RestoreDefaults() override;
};

class TkxGroupBoxButtonViewInfo : public TkxEditButtonViewInfo {
  KL_CLASS_META_EXTERN(TkxGroupBoxButtonViewInfo, TkxEditButtonViewInfo, TkxEditButtonViewInfoMeta)
 public:
  TkxGroupBoxButtonViewInfo() = default;
  AnsiString Caption;
  int Column = 0;
  int Row = 0;
  // The look of the button's glyph (TkxLookAndFeelKind).
  int LookAndFeelKind = 0;
  void Assign(TPersistent* Source) override;
};

class TkxGroupBoxViewInfo : public TkxCustomEditViewInfo {
  KL_CLASS_META_EXTERN(TkxGroupBoxViewInfo, TkxCustomEditViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxGroupBoxViewInfo() = default;
  TkxEditButtonViewInfoClass GetButtonViewInfoClass() override {
    return &TkxGroupBoxButtonViewInfo::StaticClass();
  }
  TkxGroupBoxButtonViewInfo* Button(int Index) const {
    return static_cast<TkxGroupBoxButtonViewInfo*>(ButtonsInfo[Index]);
  }
  // The box painted standalone (nil for a host).
  TkxCustomGroupBox* Box = nullptr;
  // The frame when standalone; the background only in place.
  void Paint(TkxCanvas* ACanvas) override;
  // Draws the buttons of an in-place group (nothing here).
  virtual void PaintButtons(TkxCanvas* ACanvas) { (void)ACanvas; }
};

class TkxButtonGroupViewInfo : public TkxGroupBoxViewInfo {
  KL_CLASS_META_EXTERN(TkxButtonGroupViewInfo, TkxGroupBoxViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxButtonGroupViewInfo() = default;
};

class TkxGroupBoxViewData : public TkxCustomEditViewData {
  KL_CLASS_META_EXTERN(TkxGroupBoxViewData, TkxCustomEditViewData, TkxCustomEditViewDataMeta)
 public:
  using TkxCustomEditViewData::TkxCustomEditViewData;
  TkxEditBorderStyle GetBorderWidth(int AHotState) override;
  TRect GetBorderExtent() override;
  void GetClientOffsets(TkxCanvas* ACanvas, TRect& AOffsets) override;
  bool HasShadow() override;
  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;

 protected:
  // The standalone box (nil for a host or in place).
  TkxCustomGroupBox* Box() const;
  // TextHeight("Qq") in the caption font; 0 without caption space.
  int CaptionHeight() const;
};

// The nine metrics of a button group's buttons.
struct TkxButtonGroupButtonMetrics {
  int CaptionGap = 0;
  int WrapWidthCorrection = 0;
  int GlyphToTextGap = 0;
  int RightIndent = 0;
  int LeftIndent = 0;
  int WidthCorrection = 0;
  int ColumnSpacing = 0;
  int GlyphWidth = 0;
  int GlyphHeight = 0;
};

class TkxButtonGroupViewData : public TkxGroupBoxViewData {
  KL_CLASS_META_EXTERN(TkxButtonGroupViewData, TkxGroupBoxViewData, TkxCustomEditViewDataMeta)
 public:
  using TkxGroupBoxViewData::TkxGroupBoxViewData;
  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  void CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                         const TkxEditSizeProperties& ASizeProperties,
                         TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                         TSize& ACorrection) override;
  // The group has no editor buttons: its button view infos are the items',
  // kept from one calculation to the next so that a press is remembered.
  void CalculateButtonsViewInfo(TkxCanvas*, const TRect&, const TPoint&, int, TShiftState,
                                TkxCustomEditViewInfo*, bool) override {}
  // The border only: the item buttons lie inside the client area.
  void GetClientExtent(TkxCustomEditViewInfo* AViewInfo, TRect& AExtent) override {
    (void)AViewInfo;
    AExtent = GetBorderExtent();
  }

  // Introduced, in order.
  virtual void CalculateButtonPositions(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo);
  virtual void CalculateButtonsProperties(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo);
  virtual int GetDrawTextFlags();
  virtual void GetButtonMetrics(bool AIsNative, TkxButtonGroupButtonMetrics& AMetrics) = 0;
  virtual TRect GetCaptionRectCorrection() { return TRect(); }
  virtual void CalculateButtonNativeInfo(TkxGroupBoxButtonViewInfo* AButtonViewInfo) = 0;

  // The button states of Calculate (exposed for the tests of the states).
  void CalculateButtonStates(TkxCustomEditViewInfo* AViewInfo, const TPoint& P, int Button,
                             TShiftState Shift, bool AIsMouseEvent);

 protected:
  // Set while CalculateEditSize runs with WordWrap.
  bool IsSizeCalculating = false;
};

class TkxCustomGroupBoxProperties : public TkxCustomEditProperties {
  KL_CLASS_EXTERN(TkxCustomGroupBoxProperties, TkxCustomEditProperties)
 public:
  using TkxCustomEditProperties::TkxCustomEditProperties;
  static TkxCustomEditClass ClassGetContainerClass();
  static TkxContainerStyleClass ClassGetStyleClass() { return &TkxGroupBoxStyle::StaticClass(); }
  static TkxContainerViewInfoClass ClassGetViewInfoClass() {
    return &TkxGroupBoxViewInfo::StaticClass();
  }
  static TkxCustomEditViewDataClass ClassGetViewDataClass() {
    return &TkxGroupBoxViewData::StaticClass();
  }
};

// ---------------------------------------------------------------------------
// Items

// The operations an item change reports.
inline constexpr uint8_t copAdd = 0;
inline constexpr uint8_t copDelete = 1;
inline constexpr uint8_t copChanged = 2;

class TkxButtonGroupItem : public TCollectionItem {
  KL_CLASS_META_EXTERN(TkxButtonGroupItem, TCollectionItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxButtonGroupItem(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  int Tag() const { return tag_; }
  void SetTag(int Value) { tag_ = Value; }

 protected:
  // Creation and destruction report the index inside one update of the collection.
  void Link() override;
  void Unlink() override;
  // Reports operation AOperation for this item.
  void DoChanged(uint8_t AOperation);

 private:
  AnsiString caption_;
  bool enabled_ = true;
  int tag_ = 0;
};

// The captions of the items, as hosts read them.
struct IkxCaptionItems : IInterface {
  KL_INTERFACE_ID(IkxCaptionItems, "{2A0D6E0B-6C4B-4C1F-9E58-5B7D0E6C9A31}")
  virtual int GetCaptionItemCount() = 0;
  virtual AnsiString GetCaptionItemCaption(int Index) = 0;

 protected:
  ~IkxCaptionItems() = default;
};

class TkxButtonGroupItems : public TOwnedCollection, public IkxCaptionItems {
  KL_CLASS_EXTERN(TkxButtonGroupItems, TOwnedCollection)
 public:
  // The interface query; nothing is reference counted.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override {
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
  }
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(-1); }
  unsigned long __stdcall _Release() override { return static_cast<unsigned long>(-1); }
  bool GetInterface(const TGUID& iid, void** obj) override {
    return GetInterfaceOf<IkxCaptionItems>(this, iid, obj) ||
           TOwnedCollection::GetInterface(iid, obj);
  }
  TkxButtonGroupItems(TPersistent* AOwner, TCollectionItemClass AItemClass)
      : TOwnedCollection(AOwner, AItemClass) {}
  TkxButtonGroupItem* Items(int Index) const {
    return static_cast<TkxButtonGroupItem*>(TCollection::Items(Index));
  }
  TkxButtonGroupItem* Add() { return static_cast<TkxButtonGroupItem*>(TCollection::Add()); }

  int ChangedItemIndex = -1;
  uint8_t ChangedItemOperation = copChanged;
  bool IsNotifying = false;

  // Introduced.
  virtual void NotifyItemChanged(int AIndex, uint8_t AOperation);

  int GetCaptionItemCount() override { return Count(); }
  AnsiString GetCaptionItemCaption(int Index) override { return Items(Index)->Caption(); }

  void Update(TCollectionItem* Item) override;

 private:
  void OwnerChanged();
};

// ---------------------------------------------------------------------------
// Button group properties

class TkxCustomButtonGroupProperties : public TkxCustomGroupBoxProperties {
  KL_CLASS_EXTERN(TkxCustomButtonGroupProperties, TkxCustomGroupBoxProperties)
 public:
  explicit TkxCustomButtonGroupProperties(TPersistent* AOwner);
  ~TkxCustomButtonGroupProperties() override;
  void AfterConstruction() override;
  void Assign(TPersistent* Source) override;
  static TkxCustomEditClass ClassGetContainerClass();
  static TkxContainerViewInfoClass ClassGetViewInfoClass() {
    return &TkxButtonGroupViewInfo::StaticClass();
  }

  int Columns() const { return columns_; }
  void SetColumns(int Value);
  TkxButtonGroupItems* Items() const { return items_; }
  void SetItems(TkxButtonGroupItems* Value) { items_->Assign(Value); }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);

  // Introduced, in order.
  virtual TkxButtonGroupItems* CreateItems();
  virtual int GetColumnCount();

 private:
  int columns_ = 1;
  TkxButtonGroupItems* items_ = nullptr;
  bool wordWrap_ = false;
};

// The columns and rows of ACount items in at most AColumns columns, the
// rows filled first, so no column is left empty.
int ButtonGroupColumnCount(int AColumns, int ACount);

// ---------------------------------------------------------------------------
// TkxCustomGroupBox

class TkxCustomGroupBox : public TkxCustomEdit {
  KL_CLASS_EXTERN(TkxCustomGroupBox, TkxCustomEdit)
 public:
  explicit TkxCustomGroupBox(TComponent* AOwner, bool AIsInplace = false);
  ~TkxCustomGroupBox() override;
  // After the editor's steps: no tab stop, the caption font prepared.
  void AfterConstruction() override;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxCustomGroupBoxProperties::StaticClass();
  }

  TkxCaptionAlignment Alignment() const { return alignment_; }
  void SetAlignment(TkxCaptionAlignment Value);
  TFont* CaptionFont() const { return captionFont_; }
  const AnsiString& CaptionText() const { return captionText_; }
  bool IsAccelFocusing() const { return isAccelFocusing_; }
  // The painted border style (hot-track table).
  TkxEditBorderStyle GetBorderStyle();
  // Rebuilds the caption font from the style font.
  void PrepareCaptionFont();

  void StyleChanged(TObject* Sender) override;
  int GetThemeClassIndex() override { return totButton; }
  bool WantsTab() override { return false; }
  void AlignControls(TControl* AControl, TRect& Rect) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CMDialogChar(TCMDialogChar& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMPrintClient(TWMPrintClient& Message) override;
  void SetTextCaption();

 private:
  TkxCaptionAlignment alignment_ = alTopLeft;
  TFont* captionFont_ = nullptr;
  bool isAccelFocusing_ = false;
  AnsiString captionText_;
};

// ---------------------------------------------------------------------------
// TkxCustomButtonGroup

class TkxCustomButtonGroup : public TkxCustomGroupBox {
  KL_CLASS_EXTERN(TkxCustomButtonGroup, TkxCustomGroupBox)
 public:
  explicit TkxCustomButtonGroup(TComponent* AOwner, bool AIsInplace = false);
  ~TkxCustomButtonGroup() override;
  void AfterConstruction() override;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxCustomButtonGroupProperties::StaticClass();
  }
  TkxCustomButtonGroupProperties* ActiveProperties() {
    return static_cast<TkxCustomButtonGroupProperties*>(GetActiveProperties());
  }
  int ButtonCount() const { return static_cast<int>(buttonControls_.size()); }
  TWinControl* ButtonControls(int Index) const { return buttonControls_[Index]; }
  // The index of the child button that has the focus, or -1.
  int FocusedButtonIndex();

  // Introduced, in order.
  virtual void ArrangeButtons();
  virtual TWinControl* CreateButton() = 0;
  virtual void InitializeButton(TWinControl* AButton);
  virtual void SynchronizeButtonCount(int ACount);
  virtual void UpdateButtons();
  virtual bool IsButtonDC(HDC ADC) {
    (void)ADC;
    return false;
  }

  void DoEditKeyDown(WORD& Key, TShiftState Shift) override;
  void PropertiesChanged(TObject* Sender) override;
  bool RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                             bool AIsMouseEvent) override;
  // The buttons follow the group's cursor.
  void CursorChanged() override;

  // Set while a mouse press routed from a button runs.
  bool IsButtonMouseDown() const { return buttonMouseDown_; }

 protected:
  void CreateHandle() override;
  void Loaded() override;
  void CMEnabledChanged(TMessage& Message) override;
  // The buttons' list keeps them in item order; a button adds itself.
  std::vector<TWinControl*> buttonControls_;

 private:
  friend class TkxCustomRadioGroupButton;
  void ButtonKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ButtonKeyPress(TObject* Sender, char& Key);
  void ButtonKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void ButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ButtonMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                        bool& Handled);
  void ButtonDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void ButtonDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                      bool& Accept);

  bool buttonMouseDown_ = false;
  bool updatingButtons_ = false;
};
