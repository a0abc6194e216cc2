// The image editor: a picture held as its edit value (the bytes of an image
// file), scrolled with the family's own scroll bars, stretched or centred, with
// a context menu of clipboard, file and custom commands. Also the picture value
// format that the image and BLOB editors read from and write to a field.
#pragma once

#include <vector>

#include "Classes.h"
#include "Dialogs.h"
#include "ImgList.h"
#include "Menus.h"
#include "Pictures.h"
#include "StartupTable.h"
#include "kxEdit.h"

class TkxCustomImage;

// ---------------------------------------------------------------------------
// The picture value format

// A memory stream over memory it does not own; writing stores nothing.
class TMemoryStreamReadOnly : public TCustomMemoryStream {
  KL_CLASS_EXTERN(TMemoryStreamReadOnly, TCustomMemoryStream)
 public:
  TMemoryStreamReadOnly() = default;
  TMemoryStreamReadOnly(const void* AData, int64_t ASize) {
    SetPointer(const_cast<void*>(AData), ASize);
  }
  int Write(const void* Buffer, int Count) override {
    (void)Buffer;
    (void)Count;
    return 0;
  }
};

// A picture value loads no image whose pixels would need more than this.
inline constexpr int64_t kxMaxPictureValuePixelBytes = 256LL * 1024 * 1024;

// The registered graphic classes (bitmap, icon, metafile, JPEG image), made on
// first use.
const std::vector<TGraphicClass>& GetRegisteredGraphicClasses();
// Adds a class once.
void RegisterGraphicClass(TGraphicClass AGraphicClass);
// The registered class of that name, compared without regard to case; nil when none.
TGraphicClass GetGraphicClassByName(const AnsiString& AClassName);

// Loads the picture from a value: a string, optionally behind the 8-byte
// header (1, $0100, length - 8); anything else, a string shorter than 8 bytes,
// data too large for its declared size, and any load error end in an empty
// picture. Without a class the picture's bitmap reads the data.
void LoadPictureFromValue(TPicture* APicture, TGraphicClass AGraphicClass, const Variant& AValue);
// The bytes of the picture's graphic as its class saves them (no header); ""
// for an empty picture.
AnsiString SavePictureToValue(TPicture* APicture);
// The pixel bytes an image file's declared dimensions need (bitmap, JPEG,
// icon, metafile); 0 when it declares none that can be read.
int64_t PictureDataDeclaredPixelBytes(const uint8_t* AData, size_t ASize);

// ---------------------------------------------------------------------------
// The context menu's layout

enum TkxPopupMenuItem { lmiCut, lmiCopy, lmiPaste, lmiDelete, lmiLoad, lmiSave, lmiCustom };
using TkxPopupMenuItems = TSet<TkxPopupMenuItem>;

class TkxPopupMenuLayout : public TPersistent {
  KL_CLASS_EXTERN(TkxPopupMenuLayout, TPersistent)
 public:
  explicit TkxPopupMenuLayout(TkxCustomImage* AImage) : image_(AImage) {}
  ~TkxPopupMenuLayout() override;
  void Assign(TPersistent* Source) override;

  const AnsiString& CustomMenuItemCaption() const { return customMenuItemCaption_; }
  void SetCustomMenuItemCaption(const AnsiString& Value) { customMenuItemCaption_ = Value; }
  // Made on first read.
  virtual TBitmap* GetCustomMenuItemGlyph();
  TBitmap* CustomMenuItemGlyph() { return GetCustomMenuItemGlyph(); }
  // Copies the bitmap; nil frees the glyph.
  void SetCustomMenuItemGlyph(TBitmap* Value);
  bool HasCustomMenuItemGlyph() const { return customMenuItemGlyph_ != nullptr; }
  TkxCustomImage* Image() const { return image_; }
  TkxPopupMenuItems MenuItems() const { return menuItems_; }
  void SetMenuItems(TkxPopupMenuItems Value) { menuItems_ = Value; }

 private:
  AnsiString customMenuItemCaption_;
  TBitmap* customMenuItemGlyph_ = nullptr;
  TkxCustomImage* image_;
  TkxPopupMenuItems menuItems_{lmiCut, lmiCopy, lmiPaste, lmiDelete, lmiLoad, lmiSave};
};

// ---------------------------------------------------------------------------
// Properties

enum TkxImageTransparency { gtDefault, gtOpaque, gtTransparent };
using TkxImageAssignPictureEvent = TEvent<void(TObject* Sender, TPicture* APicture)>;

inline constexpr int kxImageDefaultContentHeight = 15;

class TkxCustomImageProperties : public TkxCustomEditProperties {
  KL_CLASS_META_EXTERN(TkxCustomImageProperties, TkxCustomEditProperties,
                       TkxCustomEditPropertiesMeta)
 public:
  explicit TkxCustomImageProperties(TPersistent* AOwner);
  ~TkxCustomImageProperties() override;
  void Assign(TPersistent* Source) override;

  static TkxCustomEditViewDataClass ClassGetViewDataClass();
  static TkxCustomEditClass ClassGetContainerClass();
  static TkxContainerViewInfoClass ClassGetViewInfoClass();

  // The operations this class introduces.
  virtual TGraphicClass GetDefaultGraphicClass();
  virtual TGraphicClass GetGraphicClass(bool AIsBitmapIfNone);

  bool CanValidate() override { return true; }
  uint16_t GetSupportedOperations() override {
    return TkxCustomEditProperties::GetSupportedOperations() | esoAutoHeight;
  }
  bool CanResetEditValue() override { return true; }
  int GetEditValueSource(bool AEditFocused) override {
    (void)AEditFocused;
    return 0;
  }
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText) override;
  void ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText, bool& AError,
                            TkxCustomEdit* AEdit) override;

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  bool Center() const { return center_; }
  void SetCenter(bool Value);
  const AnsiString& CustomFilter() const { return customFilter_; }
  void SetCustomFilter(const AnsiString& Value);
  int DefaultContentHeight() const { return defaultHeight_; }
  TGraphicClass GraphicClass() const { return graphicClass_; }
  void SetGraphicClass(TGraphicClass Value);
  AnsiString GraphicClassName() const;
  // An unregistered name is ignored; "" sets no class.
  void SetGraphicClassName(const AnsiString& Value);
  bool IsGraphicClassNameStored() {
    return graphicClass_ && graphicClass_ != GetDefaultGraphicClass();
  }
  TkxImageTransparency GraphicTransparency() const { return graphicTransparency_; }
  void SetGraphicTransparency(TkxImageTransparency Value);
  TkxPopupMenuLayout* PopupMenuLayout() const { return popupMenuLayout_; }
  void SetPopupMenuLayout(TkxPopupMenuLayout* Value) { popupMenuLayout_->Assign(Value); }
  bool ShowFocusRect() const { return showFocusRect_; }
  void SetShowFocusRect(bool Value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool Value);

  TkxImageAssignPictureEvent OnAssignPicture;
  TNotifyEvent OnCustomClick;

 protected:
  // An empty class is stored as "IsGraphicClassNameEmpty".
  void DefineProperties(TFiler* Filer) override;

 private:
  void ReadIsGraphicClassNameEmpty(TReader* Reader);
  void WriteIsGraphicClassNameEmpty(TWriter* Writer);

  AnsiString caption_;
  bool center_ = true;
  AnsiString customFilter_;
  int defaultHeight_ = kxImageDefaultContentHeight;
  TGraphicClass graphicClass_ = nullptr;
  TkxImageTransparency graphicTransparency_ = gtDefault;
  TkxPopupMenuLayout* popupMenuLayout_ = nullptr;
  bool showFocusRect_ = true;
  bool stretch_ = false;
};

class TkxImageProperties : public TkxCustomImageProperties {
  KL_CLASS_META_EXTERN(TkxImageProperties, TkxCustomImageProperties, TkxCustomEditPropertiesMeta)
 public:
  using TkxCustomImageProperties::TkxCustomImageProperties;
};

// ---------------------------------------------------------------------------
// View data and view info

class TkxImageViewData : public TkxCustomEditViewData {
  KL_CLASS_META_EXTERN(TkxImageViewData, TkxCustomEditViewData, TkxCustomEditViewDataMeta)
 public:
  using TkxCustomEditViewData::TkxCustomEditViewData;
  ~TkxImageViewData() override;

  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  Variant EditValueToDrawValue(TkxCanvas* ACanvas, const Variant& AEditValue,
                               TkxCustomEditViewInfo* AViewInfo) override;
  void CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                         const TkxEditSizeProperties& ASizeProperties,
                         TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                         TSize& ACorrection) override;

 private:
  TPicture* picture_ = nullptr;
};

class TkxImageViewInfo : public TkxCustomEditViewInfo {
  KL_CLASS_META_EXTERN(TkxImageViewInfo, TkxCustomEditViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxImageViewInfo() = default;
  ~TkxImageViewInfo() override;

  AnsiString Caption;
  bool Center = true;
  bool ShowFocusRect = false;
  bool Stretch = false;
  bool Transparent = false;
  TPoint TopLeft;
  // Not owned: the editor's picture or the view data's own.
  TPicture* Picture = nullptr;

  void Paint(TkxCanvas* ACanvas) override;
  // Where the picture goes within the client rectangle.
  TRect PictureRect() const;

 private:
  TBitmap* cache_ = nullptr;
};

// ---------------------------------------------------------------------------
// The editor

class TkxCustomImage : public TkxCustomEdit {
  KL_CLASS_META_EXTERN(TkxCustomImage, TkxCustomEdit, TkxCustomEditMeta)
 public:
  explicit TkxCustomImage(TComponent* AOwner, bool AIsInplace = false);
  ~TkxCustomImage() override;
  // Not auto-sized; both own scroll bars are allowed.
  void AfterConstruction() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxImageProperties::StaticClass();
  }
  TkxCustomImageProperties* ImageProperties() const {
    return static_cast<TkxCustomImageProperties*>(Properties());
  }
  TkxCustomImageProperties* ActiveImageProperties() {
    return static_cast<TkxCustomImageProperties*>(GetActiveProperties());
  }

  TPicture* Picture() const { return picture_; }
  void SetPicture(TPicture* Value) { picture_->Assign(Value); }
  bool IsPictureEmpty() const;
  // The clipboard format other graphic classes use.
  UINT ClipboardFormat() const { return clipboardFormat_; }
  bool IsDialogShowing() const { return dialogShowing_; }
  TPopupMenu* ContextMenu() const { return menu_; }
  TPoint ScrollOffset() const { return scrollOffset_; }

  // The operations this class introduces.
  virtual bool CanPasteFromClipboard();
  virtual void CustomClick();
  virtual TGraphicClass GetGraphicClass(bool AIsBitmapIfNone = false);

  Variant GetEditValue() override;
  void SetEditValue(const Variant& AValue) override;
  void StoreEditValue(const Variant& AValue, bool AIsUserAction) override;
  void Clear() override;
  void CopyToClipboard() override;
  void CutToClipboard() override;
  void PasteFromClipboard() override;
  void LoadFromFile();
  void SaveToFile();
  bool CanAutoHeight() override;
  bool CanAutoWidth() override { return true; }
  bool UsesOwnScrollBars() override { return true; }
  bool IsEditFocused() override { return dialogShowing_ || TkxCustomEdit::IsEditFocused(); }
  void InitializeViewData(TkxCustomEditViewData* AViewData) override;
  void PropertiesChanged(TObject* Sender) override;
  // Runs a menu command as the user would.
  void ExecuteMenuCommand(TkxPopupMenuItem ACommand);
  // The state each menu item would have now (index as TkxPopupMenuItem).
  bool IsMenuCommandEnabled(TkxPopupMenuItem ACommand);

  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  void ComputeScrollBarParams() override;
  void ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  // The editing check of the editor base, for the properties' validation.
  bool DoEditingForProperties() { return DoEditing(); }

 protected:
  // The context menu, made on first use; tests answer one that records.
  virtual TPopupMenu* CreateContextMenu();
  // Shows the context menu at the screen point.
  virtual void PopupContextMenu(int X, int Y);
  // The file dialogs; tests may answer their own.
  virtual TOpenDialog* CreateOpenDialog();
  virtual TSaveDialog* CreateSaveDialog();
  bool GetEditNeededHeight(int& AHeight) override;

 private:
  void PictureChanged(TObject* Sender);
  void PictureChangedStep(TObject* Sender);
  void MenuItemClick(TObject* Sender);
  void UpdateMenu();
  bool UseScrollBars();
  void UserCommand(TkxPopupMenuItem ACommand);

  UINT clipboardFormat_;
  TPopupMenu* menu_ = nullptr;
  bool settingPicture_ = false;
  bool dialogShowing_ = false;
  TPicture* picture_ = nullptr;
  TPoint scrollOffset_;
  bool userCommand_ = false;
};

class TkxImage : public TkxCustomImage {
  KL_CLASS_META_EXTERN(TkxImage, TkxCustomImage, TkxCustomEditMeta)
 public:
  using TkxCustomImage::TkxCustomImage;
  TkxImageProperties* Properties() const {
    return static_cast<TkxImageProperties*>(TkxCustomImage::Properties());
  }
};

// The shared image list of the menu glyphs (nil before start-up).
TCustomImageList* GetImageMenuImages();

// Loads the menu glyphs and registers the properties class; frees both at shut-down.
void InitializeImage();
void FinalizeImage();
inline constexpr TUnitEntry kxImageUnit{"kxImage", InitializeImage, FinalizeImage};
