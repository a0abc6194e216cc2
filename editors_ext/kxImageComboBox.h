// The image combo box: a fixed-list combo box whose items pair a value with
// a description and an image. The edit value is the chosen item's Value; the
// editor shows that item's image and, optionally, its description, and the
// drop-down list draws image and description per row, on one line or
// wrapped.
#pragma once

#include "ImgList.h"
#include "kxComboBox.h"

class TkxCustomImageComboBoxProperties;

// The side of the image.
enum TkxImageAlign : uint8_t { iaLeft, iaRight };
KL_ENUM_INFO(TkxImageAlign, "iaLeft", "iaRight")

// ---------------------------------------------------------------------------
// Items

class TkxImageComboBoxItem : public TCollectionItem {
  KL_CLASS_META_EXTERN(TkxImageComboBoxItem, TCollectionItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  using TCollectionItem::TCollectionItem;
  // The item's own index as ImageIndex while the properties' image list
  // holds an image for every item, the new one included; else -1.
  void AfterConstruction() override;
  void Assign(TPersistent* Source) override;

  const AnsiString& Description() const { return description_; }
  void SetDescription(const AnsiString& Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  int Tag() const { return tag_; }
  void SetTag(int Value) { tag_ = Value; }
  const Variant& Value() const { return value_; }
  // An equal value of the same variant type changes nothing.
  void SetValue(const Variant& AValue);
  Variant GetValue() const { return value_; }
  bool IsValueStored() const { return !value_.IsNull(); }

 private:
  AnsiString description_;
  int imageIndex_ = -1;
  int tag_ = 0;
  Variant value_ = Null();
};

class TkxImageComboBoxItems : public TOwnedCollection {
  KL_CLASS_EXTERN(TkxImageComboBoxItems, TOwnedCollection)
 public:
  explicit TkxImageComboBoxItems(TPersistent* AOwner)
      : TOwnedCollection(AOwner, &TkxImageComboBoxItem::StaticClass()) {}
  TkxImageComboBoxItem* Items(int Index) const {
    return static_cast<TkxImageComboBoxItem*>(TCollection::Items(Index));
  }
  TkxImageComboBoxItem* Add() { return static_cast<TkxImageComboBoxItem*>(TCollection::Add()); }

 protected:
  // Every change of an item is a change of the properties.
  void Update(TCollectionItem* Item) override;
};

// ---------------------------------------------------------------------------
// Properties

class TkxCustomImageComboBoxProperties : public TkxCustomComboBoxProperties {
  KL_CLASS_EXTERN(TkxCustomImageComboBoxProperties, TkxCustomComboBoxProperties)
 public:
  explicit TkxCustomImageComboBoxProperties(TPersistent* AOwner);
  ~TkxCustomImageComboBoxProperties() override;
  // A fixed list.
  void AfterConstruction() override;
  // The combo box settings, then the image combo's, in one change block.
  void Assign(TPersistent* Source) override;
  // A freed image list is forgotten.
  void FreeNotification(TComponent* AComponent) override;

  static TkxCustomEditViewDataClass ClassGetViewDataClass();
  static TkxContainerViewInfoClass ClassGetViewInfoClass();
  static TkxCustomEditClass ClassGetContainerClass();

  const AnsiString& DefaultDescription() const { return defaultDescription_; }
  void SetDefaultDescription(const AnsiString& Value);
  int DefaultImageIndex() const { return defaultImageIndex_; }
  void SetDefaultImageIndex(int Value);
  TkxImageAlign ImageAlign() const { return imageAlign_; }
  void SetImageAlign(TkxImageAlign Value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  TkxImageComboBoxItems* Items() const { return items_; }
  void SetItems(TkxImageComboBoxItems* Value);
  TCustomImageList* LargeImages() const { return largeImages_; }
  void SetLargeImages(TCustomImageList* Value);
  bool MultiLineText() const { return multiLineText_; }
  void SetMultiLineText(bool Value);
  bool ShowDescriptions() const { return showDescriptions_; }
  void SetShowDescriptions(bool Value);

  // The first item, in order, whose Value equals AValue; -1 for none.
  int FindItemByValue(const Variant& AValue) const;
  TkxImageComboBoxItem* ItemOfValue(const Variant& AValue) const;
  // The images of the drop-down list: LargeImages when set, else Images.
  TCustomImageList* ListImages() const { return largeImages_ ? largeImages_ : images_; }

  // The editor properties' operations it answers.
  unsigned GetDisplayFormatOptions() override { return 0; }
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText) override;
  uint16_t GetSupportedOperations() override;
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  // The item's description, else DefaultDescription.
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;
  int GetEditValueSource(bool AEditFocused) override;
  bool IsLookupItemText(const AnsiString& AText) override;
  TClass GetLookupDataClass() override;

 private:
  void ImagesChanged(TObject* Sender);

  AnsiString defaultDescription_;
  int defaultImageIndex_ = -1;
  TkxImageAlign imageAlign_ = iaLeft;
  TCustomImageList* images_ = nullptr;
  TChangeLink* imagesChangeLink_ = nullptr;
  TkxImageComboBoxItems* items_ = nullptr;
  TCustomImageList* largeImages_ = nullptr;
  TChangeLink* largeImagesChangeLink_ = nullptr;
  bool multiLineText_ = false;
  bool showDescriptions_ = true;
};

class TkxImageComboBoxProperties : public TkxCustomImageComboBoxProperties {
  KL_CLASS_META_EXTERN(TkxImageComboBoxProperties, TkxCustomImageComboBoxProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomImageComboBoxProperties::TkxCustomImageComboBoxProperties;
};

// ---------------------------------------------------------------------------
// View data and view info

class TkxImageComboBoxViewInfo : public TkxCustomTextEditViewInfo {
  KL_CLASS_EXTERN(TkxImageComboBoxViewInfo, TkxCustomTextEditViewInfo)
 public:
  TkxImageComboBoxViewInfo() = default;

  TRect ImageRect;
  int ImageIndex = -1;
  TCustomImageList* Images = nullptr;
  bool ShowDescriptions = true;
  TkxImageAlign ImageAlign = iaLeft;

  // The image, when its index is one of the list's, then the text part.
  void Paint(TkxCanvas* ACanvas) override;
  void OffsetRects(int DX, int DY) override;
};

class TkxImageComboBoxViewData : public TkxCustomComboBoxViewData {
  KL_CLASS_EXTERN(TkxImageComboBoxViewData, TkxCustomComboBoxViewData)
 public:
  using TkxCustomComboBoxViewData::TkxCustomComboBoxViewData;

  // The image beside (or, without descriptions, centred in) the client
  // area; the text takes the rest.
  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  // The image index and description of the value's item, else the defaults;
  // while editing, the item at the list's current index when there is one.
  Variant EditValueToDrawValue(TkxCanvas* ACanvas, const Variant& AEditValue,
                               TkxCustomEditViewInfo* AViewInfo) override;
  void CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                         const TkxEditSizeProperties& ASizeProperties,
                         TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                         TSize& ACorrection) override;
  void DoGetContentSizeCorrection(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo,
                                  TSize& ACorrection) override;

 private:
  TkxCustomImageComboBoxProperties* ImageProperties() const;
  Variant sizeEditValue_;
};

// ---------------------------------------------------------------------------
// The drop-down list

class TkxImageComboBoxListBox : public TkxComboBoxListBox {
  KL_CLASS_EXTERN(TkxImageComboBoxListBox, TkxComboBoxListBox)
 public:
  using TkxComboBoxListBox::TkxComboBoxListBox;

  // The table of virtual operations this class adds.
  // Image cell and widest description, plus the scroll bar when rows are hidden.
  virtual int GetMaxItemWidth();

  bool DoDrawItem(int AIndex, const TRect& ARect, TOwnerDrawState AState) override;
  int GetItemHeight(int AIndex) override;
  void RefreshItemHeights() override;

  // The width descriptions wrap to; 0 without MultiLineText.
  int TextWidth() const { return textWidth_; }

 private:
  TkxCustomImageComboBoxProperties* ImageProperties() const;
  int MeasureItem(int AIndex, int ATextWidth);

  int textWidth_ = 0;
};

class TkxImageComboBoxLookupData : public TkxComboBoxLookupData {
  KL_CLASS_EXTERN(TkxImageComboBoxLookupData, TkxComboBoxLookupData)
 public:
  using TkxComboBoxLookupData::TkxComboBoxLookupData;

  // The description; empty out of range.
  void GetItemText(int AIndex, AnsiString& AText) override;
  int GetItemCount() override;
  TComponentClass GetListClass() override { return &TkxImageComboBoxListBox::StaticClass(); }
  // The list's current index becomes that of the edit value's item.
  void SynchronizeItemIndex() override;
};

// ---------------------------------------------------------------------------
// The editor

class TkxCustomImageComboBox : public TkxCustomComboBox {
  KL_CLASS_EXTERN(TkxCustomImageComboBox, TkxCustomComboBox)
 public:
  using TkxCustomComboBox::TkxCustomComboBox;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();

  TkxCustomImageComboBoxProperties* ActiveProperties() {
    return static_cast<TkxCustomImageComboBoxProperties*>(GetActiveProperties());
  }
  TkxCustomImageComboBoxProperties* Properties() const {
    return static_cast<TkxCustomImageComboBoxProperties*>(TkxCustomEdit::Properties());
  }

  bool IsValidChar(char Key) override { return static_cast<unsigned char>(Key) > 31; }
  // The list's current index -1 gives Null; else that item's Value.
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  void LookupItemToEditValue(const Variant& AKey, Variant& AEditValue) override;
  void SynchronizeDisplayValue() override;
  void UpdateDrawValue() override;
  // A text the typed search put there brings the edit value to the item
  // found, keeping the search going.
  void InnerControlChanged(TObject* Sender) override;
  // 0 with MultiLineText (the popup's width rules); else at least the
  // widest row.
  void CalculatePopupSize(TSize& ASize) override;

 private:
  Variant ValueAtListIndex();
};

class TkxImageComboBox : public TkxCustomImageComboBox {
  KL_CLASS_EXTERN(TkxImageComboBox, TkxCustomImageComboBox)
  KL_PUBLISHED()
 public:
  using TkxCustomImageComboBox::TkxCustomImageComboBox;
  TkxImageComboBoxProperties* ActiveProperties() {
    return static_cast<TkxImageComboBoxProperties*>(GetActiveProperties());
  }
  TkxImageComboBoxProperties* Properties() const {
    return static_cast<TkxImageComboBoxProperties*>(TkxCustomEdit::Properties());
  }
  // Assigns into the own properties.
  void SetProperties(TkxImageComboBoxProperties* Value);
};

// Registers the image combo box's properties class with its description.
extern const TUnitEntry kxImageComboBoxUnit;
