// The BLOB editor: a large value (memo text, picture, OLE object or raw
// data) shown in one line as an icon or a short text, with memo and picture
// values edited in a popup holding a memo or an image editor and OK and
// Cancel buttons. Hosts use it through its properties as the in-place
// editor of large fields.
#pragma once

#include "ImgList.h"
#include "kxButtons.h"
#include "kxImage.h"
#include "kxMemo.h"
#include "kxPopupEdit.h"

class TkxCustomBlobEdit;

enum TkxBlobEditKind { bekAuto, bekMemo, bekPict, bekOle, bekBlob };
KL_ENUM_INFO(TkxBlobEditKind, "bekAuto", "bekMemo", "bekPict", "bekOle", "bekBlob")
enum TkxBlobPaintStyle { bpsDefault, bpsIcon, bpsText };
KL_ENUM_INFO(TkxBlobPaintStyle, "bpsDefault", "bpsIcon", "bpsText")

// ---------------------------------------------------------------------------
// Properties

class TkxCustomBlobEditProperties : public TkxCustomPopupEditProperties {
  KL_CLASS_EXTERN(TkxCustomBlobEditProperties, TkxCustomPopupEditProperties)
 public:
  // Opens at once, at least 160 by 140.
  explicit TkxCustomBlobEditProperties(TPersistent* AOwner);
  void DefineProperties(TFiler* Filer) override;
  // The popup settings, then every BLOB setting and the event, in one
  // change block.
  void Assign(TPersistent* Source) override;

  static TkxCustomEditClass ClassGetContainerClass();
  static TkxCustomEditViewDataClass ClassGetViewDataClass();
  static TkxContainerViewInfoClass ClassGetViewInfoClass();

  // The table of virtual operations this class adds.
  // The first registered graphic class.
  virtual TGraphicClass GetDefaultPictureGraphicClass();

  // The kind in effect: bekAuto is resolved once from the default-values
  // provider and stored without a change notification.
  TkxBlobEditKind GetEditKind();
  // The short text of a value (see the paint styles); AFullText gives a
  // memo's whole text.
  AnsiString GetBlobShortText(const Variant& AValue, bool AFullText);

  TkxCustomEditPopupWindowClass GetPopupWindowClass() override;
  bool DropsDownOnClick() override { return true; }
  unsigned GetDisplayFormatOptions() override { return 0; }
  bool AreChangeEventsSeparate() override { return false; }
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  uint16_t GetSupportedOperations() override;
  int GetEditValueSource(bool AEditFocused) override;
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText) override;

  bool AlwaysSaveData() const { return alwaysSaveData_; }
  void SetAlwaysSaveData(bool Value) { alwaysSaveData_ = Value; }
  TkxBlobEditKind BlobEditKind() const { return blobEditKind_; }
  // Also turns the first button into a down arrow for memo and picture,
  // an ellipsis otherwise.
  void SetBlobEditKind(TkxBlobEditKind Value);
  TkxBlobPaintStyle BlobPaintStyle() const { return blobPaintStyle_; }
  void SetBlobPaintStyle(TkxBlobPaintStyle Value);
  bool MemoAutoReplace() const { return memoAutoReplace_; }
  void SetMemoAutoReplace(bool Value) { memoAutoReplace_ = Value; }
  TEditCharCase MemoCharCase() const { return memoCharCase_; }
  void SetMemoCharCase(TEditCharCase Value) { SetChanging(memoCharCase_, Value); }
  int MemoMaxLength() const { return memoMaxLength_; }
  void SetMemoMaxLength(int Value) { SetChanging(memoMaxLength_, Value); }
  bool MemoOEMConvert() const { return memoOEMConvert_; }
  void SetMemoOEMConvert(bool Value) { SetChanging(memoOEMConvert_, Value); }
  TScrollStyle MemoScrollBars() const { return memoScrollBars_; }
  void SetMemoScrollBars(TScrollStyle Value) { SetChanging(memoScrollBars_, Value); }
  bool MemoWantReturns() const { return memoWantReturns_; }
  void SetMemoWantReturns(bool Value) { SetChanging(memoWantReturns_, Value); }
  bool MemoWantTabs() const { return memoWantTabs_; }
  void SetMemoWantTabs(bool Value) { SetChanging(memoWantTabs_, Value); }
  bool MemoWordWrap() const { return memoWordWrap_; }
  void SetMemoWordWrap(bool Value) { SetChanging(memoWordWrap_, Value); }
  bool PictureAutoSize() const { return pictureAutoSize_; }
  void SetPictureAutoSize(bool Value) { SetChanging(pictureAutoSize_, Value); }
  const AnsiString& PictureFilter() const { return pictureFilter_; }
  void SetPictureFilter(const AnsiString& Value) { SetChanging(pictureFilter_, Value); }
  // Nil reads as the default class.
  TGraphicClass PictureGraphicClass() const { return pictureGraphicClass_; }
  TGraphicClass GetPictureGraphicClass(bool AIsBitmapIfNone);
  void SetPictureGraphicClass(TGraphicClass Value);
  AnsiString PictureGraphicClassName() const;
  // Unknown names are ignored; an empty name clears the class.
  void SetPictureGraphicClassName(const AnsiString& Value);
  bool IsPictureGraphicClassNameStored() {
    return pictureGraphicClass_ && pictureGraphicClass_ != GetDefaultPictureGraphicClass();
  }
  TkxImageTransparency PictureTransparency() const { return pictureTransparency_; }
  void SetPictureTransparency(TkxImageTransparency Value) {
    SetChanging(pictureTransparency_, Value);
  }
  bool ShowExPopupItems() const { return showExPopupItems_; }
  void SetShowExPopupItems(bool Value) { SetChanging(showExPopupItems_, Value); }
  bool ShowPicturePopup() const { return showPicturePopup_; }
  void SetShowPicturePopup(bool Value) { SetChanging(showPicturePopup_, Value); }

  TkxImageAssignPictureEvent OnAssignPicture;

 private:
  template <class T>
  void SetChanging(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }
  void ReadIsPictureGraphicClassNameEmpty(TReader* Reader);
  void WriteIsPictureGraphicClassNameEmpty(TWriter* Writer);

  bool alwaysSaveData_ = true;
  TkxBlobEditKind blobEditKind_ = bekAuto;
  TkxBlobPaintStyle blobPaintStyle_ = bpsIcon;
  bool memoAutoReplace_ = false;
  bool memoWantReturns_ = true;
  bool memoWantTabs_ = true;
  bool memoOEMConvert_ = false;
  bool memoWordWrap_ = true;
  int memoMaxLength_ = 0;
  TEditCharCase memoCharCase_ = ecNormal;
  TScrollStyle memoScrollBars_ = ssNone;
  bool pictureAutoSize_ = true;
  AnsiString pictureFilter_;
  TGraphicClass pictureGraphicClass_ = nullptr;
  TkxImageTransparency pictureTransparency_ = gtDefault;
  bool showExPopupItems_ = true;
  bool showPicturePopup_ = true;
};

class TkxBlobEditProperties : public TkxCustomBlobEditProperties {
  KL_CLASS_META_EXTERN(TkxBlobEditProperties, TkxCustomBlobEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomBlobEditProperties::TkxCustomBlobEditProperties;
};

// ---------------------------------------------------------------------------
// View data and view info

class TkxBlobEditViewInfo : public TkxCustomTextEditViewInfo {
  KL_CLASS_META_EXTERN(TkxBlobEditViewInfo, TkxCustomTextEditViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxBlobEditViewInfo() = default;

  // The icon drawn (-1: the text is drawn instead) and where.
  int ImageIndex = -1;
  TRect ImageRect;
  bool ShowFocusRect = false;

  void Paint(TkxCanvas* ACanvas) override;
  // A disabled editor's text is embossed: a highlight copy one pixel down
  // and right, then the text in its own colour.
  void DrawText(TkxCanvas* ACanvas) override;
  void OffsetRects(int DX, int DY) override;
  bool GetHintInfo(const TPoint&, AnsiString&, TRect*) override { return false; }
};

class TkxBlobEditViewData : public TkxCustomDropDownEditViewData {
  KL_CLASS_EXTERN(TkxBlobEditViewData, TkxCustomDropDownEditViewData)
 public:
  using TkxCustomDropDownEditViewData::TkxCustomDropDownEditViewData;

  bool IsInnerEditVisible() override { return false; }
  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  // The icon by kind (BLOB 0, memo 2, picture 4, OLE 6, plus 1 for a value
  // that is neither Null nor empty) with the icon style, else the short text.
  Variant EditValueToDrawValue(TkxCanvas* ACanvas, const Variant& AEditValue,
                               TkxCustomEditViewInfo* AViewInfo) override;
  void CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                         const TkxEditSizeProperties& ASizeProperties,
                         TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                         TSize& ACorrection) override;

 private:
  int imageIndex_ = -1;
};

// ---------------------------------------------------------------------------
// The popup editors and window

class TkxPopupMemo : public TkxMemo {
  KL_CLASS_EXTERN(TkxPopupMemo, TkxMemo)
 public:
  using TkxMemo::TkxMemo;
  TkxCustomBlobEdit* BlobEdit = nullptr;
  void KeyDown(WORD& Key, TShiftState Shift) override;
};

class TkxPopupImage : public TkxImage {
  KL_CLASS_EXTERN(TkxPopupImage, TkxImage)
 public:
  using TkxImage::TkxImage;
  TkxCustomBlobEdit* BlobEdit = nullptr;
  void KeyDown(WORD& Key, TShiftState Shift) override;
};

class TkxBlobEditPopupWindow : public TkxPopupEditPopupWindow {
  KL_CLASS_META_EXTERN(TkxBlobEditPopupWindow, TkxPopupEditPopupWindow, TkxCustomEditPopupWindowMeta)
 public:
  using TkxPopupEditPopupWindow::TkxPopupEditPopupWindow;
  // How the popup was closed: mrOk saves, mrCancel discards, anything else
  // saves only with AlwaysSaveData.
  int CloseReason = 0;
  // An opening character replaces the memo's text with MemoAutoReplace.
  void ForwardChar(char AChar) override;
  // Its memo or image and its buttons close it with their own reason.
  bool ChildrenLeaveCloseKeys() override { return false; }
};

// ---------------------------------------------------------------------------
// The editor

class TkxCustomBlobEdit : public TkxCustomPopupEdit {
  KL_CLASS_EXTERN(TkxCustomBlobEdit, TkxCustomPopupEdit)
 public:
  using TkxCustomPopupEdit::TkxCustomPopupEdit;
  ~TkxCustomBlobEdit() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();
  TkxCustomBlobEditProperties* ActiveProperties() {
    return static_cast<TkxCustomBlobEditProperties*>(GetActiveProperties());
  }
  TkxCustomBlobEditProperties* Properties() const {
    return static_cast<TkxCustomBlobEditProperties*>(TkxCustomEdit::Properties());
  }

  // The popup's parts while it is prepared or open (nil otherwise).
  TkxCustomEdit* PopupEditor() const { return popupEditor_; }
  TkxButton* OKButton() const { return okButton_; }
  TkxButton* CancelButton() const { return cancelButton_; }
  TkxBlobEditPopupWindow* BlobPopupWindow() const {
    return dynamic_cast<TkxBlobEditPopupWindow*>(PopupWindow());
  }
  // Closes the popup for a key inside it: Esc cancels, F4 (without Alt),
  // Alt+Up and Alt+Down save with AlwaysSaveData, Enter saves with Ctrl or
  // AEnterCloses. Answers whether the key closed the popup.
  bool HandlePopupKey(WORD Key, TShiftState Shift, bool AEnterCloses);
  // Closes the popup with the reason (mrOk, mrCancel or none).
  void ClosePopupWith(int AReason);

  // The table of virtual operations this class adds, in order.
  virtual void CreatePopupControls();
  virtual void DestroyPopupControls();
  virtual void PopupEditorEditing(TObject* Sender, bool& CanEdit);

  AnsiString GetTextForLookup() override;
  bool SetTextFromLookup(const AnsiString& AText) override;
  void DoInitPopup() override;
  TWinControl* GetPopupFocusedControl() override;
  void CalculatePopupSize(TSize& ASize) override;
  void PreparePopupWindow() override;
  void ArrangePopupContent(const TRect& ARect) override;
  void PopupWindowClosed(TObject* Sender) override;
  void SynchronizeDisplayValue() override;
  void SynchronizeEditValue() override {}
  void PropertiesChanged(TObject* Sender) override;
  bool IsInnerControlVisible() override { return false; }
  void StyleChanged(TObject* Sender) override;

 private:
  void PopupEditorChanged(TObject* Sender);
  void OKClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  // Puts the buttons against the size grip of the popup's system panel.
  void PlaceButtons();

  int buttonWidth_ = 0;
  TkxButton* cancelButton_ = nullptr;
  TkxButton* okButton_ = nullptr;
  TkxCustomEdit* popupEditor_ = nullptr;
};

// The published editor (hosts use the properties; forms may place one).
class TkxBlobEdit : public TkxCustomBlobEdit {
  KL_CLASS_EXTERN(TkxBlobEdit, TkxCustomBlobEdit)
 public:
  using TkxCustomBlobEdit::TkxCustomBlobEdit;
  TkxBlobEditProperties* Properties() const {
    return static_cast<TkxBlobEditProperties*>(TkxCustomEdit::Properties());
  }
};

// The value icons in their order, nil before start-up.
TCustomImageList* GetBlobEditImages();

// Loads the value icons and registers the BLOB editor's properties.
void InitializeBlobEdit();
void FinalizeBlobEdit();
inline constexpr TUnitEntry kxBlobEditUnit{"kxBlobEdit", InitializeBlobEdit, FinalizeBlobEdit};
