/*
 * Implements a combo box editor that holds a value and shows the description and image of the item
 * carrying that value. The properties object owns the items and watches two image lists, and a
 * change in either of them ends in its Changed(). For painting, the view data finds the item for
 * the edit value and puts its image index, text and rectangles into the view info, which draws
 * them. The drop-down list measures and draws its own rows from the same items. Between the two
 * stands the lookup data, which turns an edit value into a row, while the editor turns the current
 * row back into an edit value.
 */
#include "kxImageComboBox.h"

#include <algorithm>

#include "kxEditConsts.h"
#include "kxEditDrawUtils.h"
#include "kxEditGuard.h"
#include "kxScrollBar.h"
#include "kxVariants.h"

namespace {

// Gives null for null or for properties of another class, so callers test the result before use.
TkxCustomImageComboBoxProperties* ImagePropertiesOf(TkxCustomEditProperties* AProperties) {
  return dynamic_cast<TkxCustomImageComboBoxProperties*>(AProperties);
}

// A null list and an index of -1 both fail here, so "no image" needs no special case where images
// are drawn.
bool IsImageIndexValid(TCustomImageList* AImages, int AIndex) {
  return AImages && AIndex >= 0 && AIndex < AImages->Count();
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxImageComboBoxItem

void TkxImageComboBoxItem::AfterConstruction() {
  TCollectionItem::AfterConstruction();
  // A new item takes its own position as image index, but only if the list has an image for every
  // item. With 3 images and 3 items the item at index 2 gets image 2; with 2 images its index is
  // left as it was. The cast relies on items of this class living in a TOwnedCollection.
  TCollection* items = Collection();
  auto* props = items ? ImagePropertiesOf(dynamic_cast<TkxCustomEditProperties*>(
                            static_cast<TOwnedCollection*>(items)->GetOwner()))
                      : nullptr;
  if (props && props->Images() && props->Images()->Count() >= items->Count()) imageIndex_ = Index();
}

void TkxImageComboBoxItem::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxImageComboBoxItem*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The setters skip equal values, so copying an identical item raises no change notice.
  SetDescription(src->Description());
  SetImageIndex(src->ImageIndex());
  SetValue(src->Value());
}

void TkxImageComboBoxItem::SetDescription(const AnsiString& Value) {
  if (description_ == Value) return;
  description_ = Value;
  Changed(false);
}

void TkxImageComboBoxItem::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  Changed(false);
}

void TkxImageComboBoxItem::SetValue(const Variant& AValue) {
  // The variant type is compared as well as the value, so a value that compares equal but has
  // another type is still stored.
  if (VarType(value_) == VarType(AValue) && VarEquals(value_, AValue)) return;
  value_ = AValue;
  Changed(false);
}

// Whichever item changed, the whole properties object is told; this is how the Changed(false)
// calls in the item setters reach the editors.
void TkxImageComboBoxItems::Update(TCollectionItem*) {
  if (auto* props = dynamic_cast<TkxCustomEditProperties*>(GetOwner())) props->Changed();
}

// ---------------------------------------------------------------------------
// TkxCustomImageComboBoxProperties

TkxCustomImageComboBoxProperties::TkxCustomImageComboBoxProperties(TPersistent* AOwner)
    : TkxCustomComboBoxProperties(AOwner) {}

// Only the links and the items belong to this object; the image lists are left alone.
TkxCustomImageComboBoxProperties::~TkxCustomImageComboBoxProperties() {
  FreeAndNil(imagesChangeLink_);
  FreeAndNil(largeImagesChangeLink_);
  FreeAndNil(items_);
}

void TkxCustomImageComboBoxProperties::AfterConstruction() {
  // Items and links have to exist before the setters and lookups run, since SetItems, SetImages
  // and FindItemByValue use them without a null test. Both links share one handler because a
  // change in either list calls for the same refresh.
  items_ = Create<TkxImageComboBoxItems>(this);
  imagesChangeLink_ = Create<TChangeLink>();
  imagesChangeLink_->OnChange =
      TNotifyEvent(this, &TkxCustomImageComboBoxProperties::ImagesChanged);
  largeImagesChangeLink_ = Create<TChangeLink>();
  largeImagesChangeLink_->OnChange =
      TNotifyEvent(this, &TkxCustomImageComboBoxProperties::ImagesChanged);
  TkxCustomComboBoxProperties::AfterConstruction();
  SetDropDownListStyle(lsFixedList);
}

// This getter and the next two tie the properties class to the view data, view info and editor
// classes that work with it.
TkxCustomEditViewDataClass TkxCustomImageComboBoxProperties::ClassGetViewDataClass() {
  return &TkxImageComboBoxViewData::StaticClass();
}

TkxContainerViewInfoClass TkxCustomImageComboBoxProperties::ClassGetViewInfoClass() {
  return &TkxImageComboBoxViewInfo::StaticClass();
}

TkxCustomEditClass TkxCustomImageComboBoxProperties::ClassGetContainerClass() {
  return &TkxImageComboBox::StaticClass();
}

void TkxCustomImageComboBoxProperties::ImagesChanged(TObject*) { Changed(); }

void TkxCustomImageComboBoxProperties::SetDefaultDescription(const AnsiString& Value) {
  if (defaultDescription_ == Value) return;
  defaultDescription_ = Value;
  Changed();
}

void TkxCustomImageComboBoxProperties::SetDefaultImageIndex(int Value) {
  if (defaultImageIndex_ == Value) return;
  defaultImageIndex_ = Value;
  Changed();
}

void TkxCustomImageComboBoxProperties::SetImageAlign(TkxImageAlign Value) {
  if (imageAlign_ == Value) return;
  imageAlign_ = Value;
  Changed();
}

void TkxCustomImageComboBoxProperties::SetMultiLineText(bool Value) {
  if (multiLineText_ == Value) return;
  multiLineText_ = Value;
  Changed();
}

void TkxCustomImageComboBoxProperties::SetShowDescriptions(bool Value) {
  if (showDescriptions_ == Value) return;
  showDescriptions_ = Value;
  Changed();
}

// Copies the items into the collection owned here; Value stays with the caller. Changed is called
// even if the contents were equal.
void TkxCustomImageComboBoxProperties::SetItems(TkxImageComboBoxItems* Value) {
  items_->Assign(Value);
  Changed();
}

// The old list must lose the change link before the pointer is replaced, or it would go on
// reporting to these properties. Null is allowed and just detaches the old list.
void TkxCustomImageComboBoxProperties::SetImages(TCustomImageList* Value) {
  if (images_ == Value) return;
  if (images_) {
    images_->UnRegisterChanges(imagesChangeLink_);
    // The same list may stand as the large images too and still be watched.
    if (images_ != largeImages_) FreeNotificator()->RemoveSender(images_);
  }
  images_ = Value;
  if (images_) {
    images_->RegisterChanges(imagesChangeLink_);
    // Being told when the list is freed lets FreeNotification clear the pointer before anyone
    // paints from it.
    FreeNotificator()->AddSender(images_);
  }
  Changed();
}

// Works like SetImages but with its own link, so that when one list serves both roles, dropping
// one role leaves the other's change notices in place.
void TkxCustomImageComboBoxProperties::SetLargeImages(TCustomImageList* Value) {
  if (largeImages_ == Value) return;
  if (largeImages_) {
    largeImages_->UnRegisterChanges(largeImagesChangeLink_);
    if (largeImages_ != images_) FreeNotificator()->RemoveSender(largeImages_);
  }
  largeImages_ = Value;
  if (largeImages_) {
    largeImages_->RegisterChanges(largeImagesChangeLink_);
    FreeNotificator()->AddSender(largeImages_);
  }
  Changed();
}

void TkxCustomImageComboBoxProperties::FreeNotification(TComponent* AComponent) {
  TkxCustomComboBoxProperties::FreeNotification(AComponent);
  if (!AComponent) return;
  // The dying list has already let its change links go.
  bool cleared = false;
  // Both pointers are tested, not one or the other, because the same list may fill both roles;
  // even then Changed is called just once.
  if (AComponent == images_) images_ = nullptr, cleared = true;
  if (AComponent == largeImages_) largeImages_ = nullptr, cleared = true;
  // Editors must not keep painting from the freed list.
  if (cleared) Changed();
}

void TkxCustomImageComboBoxProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomImageComboBoxProperties*>(Source);
  if (!src) {
    TkxCustomComboBoxProperties::Assign(Source);
    return;
  }
  // The setters below can each call Changed; the update pair brackets them all. The scope exit
  // runs EndUpdate even if one of them throws, so the update count stays balanced.
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  TkxCustomComboBoxProperties::Assign(Source);
  SetDefaultDescription(src->DefaultDescription());
  SetDefaultImageIndex(src->DefaultImageIndex());
  SetImageAlign(src->ImageAlign());
  // The image lists are shared with the source, while SetItems copies the items.
  SetImages(src->Images());
  SetItems(src->Items());
  SetLargeImages(src->LargeImages());
  SetMultiLineText(src->MultiLineText());
  SetShowDescriptions(src->ShowDescriptions());
}

// Searches in item order, so if two items hold equal values the first one wins and the second is
// never returned. The result is -1 if nothing matches.
int TkxCustomImageComboBoxProperties::FindItemByValue(const Variant& AValue) const {
  for (int i = 0; i < items_->Count(); ++i)
    if (VarEquals(items_->Items(i)->Value(), AValue)) return i;
  return -1;
}

// Null means the value is not listed; the callers then fall back on the default description and
// image.
TkxImageComboBoxItem* TkxCustomImageComboBoxProperties::ItemOfValue(const Variant& AValue) const {
  const int index = FindItemByValue(AValue);
  return index < 0 ? nullptr : items_->Items(index);
}

// Goes through PrepareDisplayValue, so it returns the description even when ShowDescriptions is
// off; hiding the text is left to the view data.
WideString TkxCustomImageComboBoxProperties::GetDisplayText(const Variant& AEditValue, bool) {
  Variant display;
  PrepareDisplayValue(AEditValue, display, false);
  return StringToWideString(EditVariantText(display));
}

// Incremental search is offered only with visible descriptions, as there is no text to type
// against otherwise. Button editing needs at least one button.
uint16_t TkxCustomImageComboBoxProperties::GetSupportedOperations() {
  uint16_t result = esoFiltering | esoHorzAlignment | esoSorting | esoSortingByDisplayText;
  if (Buttons()->Count() > 0) result |= esoEditingButtons;
  if (showDescriptions_) result |= esoIncSearch;
  return result;
}

// An unlisted value is accepted too; it is shown with the default description and image instead of
// being rejected.
bool TkxCustomImageComboBoxProperties::IsEditValueValid(Variant&, bool) { return true; }

void TkxCustomImageComboBoxProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                           Variant& ADisplayValue, bool) {
  TkxImageComboBoxItem* item = ItemOfValue(AEditValue);
  ADisplayValue = Variant(item ? item->Description() : defaultDescription_);
}

// A missing provider counts as having no display format, which gives 0.
int TkxCustomImageComboBoxProperties::GetEditValueSource(bool) {
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  return provider && provider->IsDisplayFormatDefined(false) ? 1 : 0;
}

bool TkxCustomImageComboBoxProperties::IsLookupItemText(const AnsiString& AText) {
  if (!showDescriptions_) return false;
  // Case folds by the code page's rules, as in the prefix search.
  const AnsiString text = AnsiUpperCase(AText);
  for (int i = 0; i < items_->Count(); ++i)
    if (AnsiUpperCase(items_->Items(i)->Description()) == text) return true;
  return false;
}

TClass TkxCustomImageComboBoxProperties::GetLookupDataClass() {
  return &TkxImageComboBoxLookupData::StaticClass();
}

// ---------------------------------------------------------------------------
// View info

void TkxImageComboBoxViewInfo::Paint(TkxCanvas* ACanvas) {
  if (ACanvas->RectVisible(Bounds) && IsImageIndexValid(Images, ImageIndex)) {
    TRect clip;
    // Clipping to both rectangles keeps an image larger than the editor from painting over its
    // surroundings.
    IntersectRect(clip, ImageRect, BorderRect);
    TkxRegion* saved = ACanvas->GetClipRegion();
    ACanvas->IntersectClipRect(clip);
    // A transparent editor draws the bare image over what is already there; otherwise the glyph is
    // drawn together with the background color.
    if (Transparent)
      Images->Draw(ACanvas->Canvas(), ImageRect.Left, ImageRect.Top, ImageIndex, Enabled);
    else
      DrawEditGlyph(ACanvas, Images, ImageIndex, ImageRect.Left, ImageRect.Top, BackgroundColor);
    ACanvas->SetClipRegion(saved, rcmReplace);
    // The image is painted first and its rectangle then cut out of the clip region, so the base
    // painting that follows can't wipe it out. Without a valid image nothing is excluded and the
    // base paints the whole area.
    ACanvas->ExcludeClipRect(ImageRect);
  }
  TkxCustomTextEditViewInfo::Paint(ACanvas);
}

void TkxImageComboBoxViewInfo::OffsetRects(int DX, int DY) {
  TkxCustomTextEditViewInfo::OffsetRects(DX, DY);
  // ImageRect is unknown to the base class and must move along with the other rectangles, or the
  // image would be drawn at the old place.
  OffsetRect(ImageRect.Ptr(), DX, DY);
}

// ---------------------------------------------------------------------------
// View data

TkxCustomImageComboBoxProperties* TkxImageComboBoxViewData::ImageProperties() const {
  return ImagePropertiesOf(Properties);
}

// The base call comes first because the layout below starts from the ClientRect it leaves. That
// rectangle is then split into an image part and a text part.
void TkxImageComboBoxViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                         int Button, TShiftState Shift,
                                         TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  TkxCustomComboBoxViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo,
                                       AIsMouseEvent);
  auto* vi = static_cast<TkxImageComboBoxViewInfo*>(AViewInfo);
  TkxCustomImageComboBoxProperties* props = ImageProperties();
  if (!props) return;
  vi->Images = props->Images();
  vi->ShowDescriptions = props->ShowDescriptions();
  vi->ImageAlign = props->ImageAlign();
  // Take a client area of 100 by 20 and images of 16 by 16. On the left the image spans 2 to 18
  // and the text part starts at 20; on the right the image spans 82 to 98 and the text part ends
  // at 80. Without descriptions the image is centered at 42 to 58. Vertically it runs from 2 to 18
  // in each case.
  const TRect R = vi->ClientRect;
  TRect textPart = R;
  vi->ImageRect = TRect();
  if (TCustomImageList* images = props->Images()) {
    const int W = images->Width(), H = images->Height();
    TRect image;
    if (!props->ShowDescriptions()) {
      image.Left = R.Left + (R.Width() - W) / 2;
      image.Right = image.Left + W;
    } else if (props->ImageAlign() == iaRight) {
      image.Left = R.Right - W - 2;
      image.Right = R.Right - 2;
      textPart.Right = image.Left - 2;
    } else {
      image.Left = R.Left + 2;
      image.Right = R.Left + 2 + W;
      textPart.Left = image.Right + 2;
    }
    image.Top = R.Top + (R.Height() - H) / 2;
    image.Bottom = image.Top + H;
    vi->ImageRect = image;
  }
  // An in-place editor keeps its full client rectangle; there only TextRect makes room for the
  // image.
  if (!IsInplace) vi->ClientRect = textPart;
  vi->TextRect = textPart;
  InflateRect(vi->TextRect.Ptr(), -2, -1);
  // Cleared after the base calculation, so that no text is left beside or under a centered image.
  if (!props->ShowDescriptions()) vi->Text.clear();
}

// Besides returning the text, this writes ImageIndex and Text into the view info. UpdateDrawValue
// calls it just for that effect, and with a null canvas, so the code here must not draw.
Variant TkxImageComboBoxViewData::EditValueToDrawValue(TkxCanvas* ACanvas,
                                                       const Variant& AEditValue,
                                                       TkxCustomEditViewInfo* AViewInfo) {
  Variant result = TkxCustomComboBoxViewData::EditValueToDrawValue(ACanvas, AEditValue, AViewInfo);
  auto* vi = static_cast<TkxImageComboBoxViewInfo*>(AViewInfo);
  TkxCustomImageComboBoxProperties* props = ImageProperties();
  if (!props) return result;
  TkxImageComboBoxItem* item = nullptr;
  // While editing, the row highlighted in the list is what is shown.
  if (auto* combo = dynamic_cast<TkxCustomComboBox*>(Edit); combo && combo->IsEditFocused()) {
    // The index can be out of range, for instance -1 with no row chosen; the item is then looked
    // up by value as in an editor without focus.
    const int index = combo->ItemIndex();
    if (index >= 0 && index < props->Items()->Count()) item = props->Items()->Items(index);
  }
  if (!item) item = props->ItemOfValue(AEditValue);
  vi->ImageIndex = item ? item->ImageIndex() : props->DefaultImageIndex();
  if (props->ShowDescriptions())
    vi->Text = item ? item->Description() : props->DefaultDescription();
  else
    vi->Text.clear();
  return Variant(vi->Text);
}

void TkxImageComboBoxViewData::CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                                                 const TkxEditSizeProperties& ASizeProperties,
                                                 TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                                                 TSize& ACorrection) {
  // DoGetContentSizeCorrection isn't handed the edit value, so it is kept here. It has to be set
  // before the base call, so that a correction worked out during that call measures the right
  // item.
  sizeEditValue_ = AEditValue;
  TkxCustomComboBoxViewData::CalculateEditSize(ACanvas, AEditValue, ASizeProperties, AViewInfo,
                                               ASize, ACorrection);
}

void TkxImageComboBoxViewData::DoGetContentSizeCorrection(TkxCanvas* ACanvas,
                                                          TkxCustomEditViewInfo* AViewInfo,
                                                          TSize& ACorrection) {
  // This names TkxCustomEditViewData and not the direct base, so any correction made by the
  // classes in between is passed over.
  TkxCustomEditViewData::DoGetContentSizeCorrection(ACanvas, AViewInfo, ACorrection);
  TkxCustomImageComboBoxProperties* props = ImageProperties();
  if (!props) return;
  AnsiString text;
  if (props->ShowDescriptions()) {
    TkxImageComboBoxItem* item = props->ItemOfValue(sizeEditValue_);
    text = item ? item->Description() : props->DefaultDescription();
  }
  TSize size(0, 0);
  CalculateEditTextSize(ACanvas, this, text, size, true, TkxEditSizeProperties(),
                        GetDrawTextFlags(), true);
  // A text 40 wide beside images 16 wide asks for 40 + 16 + 5 = 61; without images it asks for 41.
  // The height is the larger of text and image.
  size.cx += props->Images() ? props->Images()->Width() + 5 : 1;
  if (props->Images()) size.cy = std::max<LONG>(size.cy, props->Images()->Height());
  // The correction can only grow, so a larger one from the base class is kept.
  ACorrection.cx = std::max(ACorrection.cx, size.cx);
  ACorrection.cy = std::max(ACorrection.cy, size.cy);
}

// ---------------------------------------------------------------------------
// The drop-down list

TkxCustomImageComboBoxProperties* TkxImageComboBoxListBox::ImageProperties() const {
  // The list has no properties of its own and reads them through its combo box; without one the
  // result is null and callers fall back.
  TkxCustomComboBox* combo = ComboBox();
  return combo ? ImagePropertiesOf(combo->ActiveProperties()) : nullptr;
}

// Returns the height a row needs if text and image share ATextWidth. With 100 and images 16 wide,
// the text is left 100 - 2 - 20 = 78 to wrap in.
int TkxImageComboBoxListBox::MeasureItem(int AIndex, int ATextWidth) {
  TkxCustomImageComboBoxProperties* props = ImageProperties();
  if (!props) return GetDefaultItemHeight();
  TCustomImageList* images = props->ListImages();
  int textWidth = ATextWidth - 2;
  if (images) textWidth -= images->Width() + 4;
  const int h0 = images ? images->Height() + 2 : 0;
  TCanvas* canvas = Canvas();
  canvas->SetFont(Font());
  // With no usable width there is nothing to wrap to, so the row gets the single-line height
  // below. This covers a textWidth_ of 0 or less.
  if (props->MultiLineText() && textWidth > 0) {
    AnsiString text = AIndex >= 0 && AIndex < props->Items()->Count()
                          ? props->Items()->Items(AIndex)->Description()
                          : AnsiString();
    // DT_CALCRECT draws nothing; it only extends the rectangle's bottom to fit the wrapped text.
    // An index out of range is measured as empty text.
    RECT r{0, 0, textWidth, 0};
    ::DrawTextA(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r,
                DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
    return std::max<int>(h0, (r.bottom - r.top) + 2);
  }
  // "Wg" stands in for the text of any row, so single-line rows all come out equally high.
  return std::max(KxCanvas()->TextHeight("Wg") + 2, h0);
}

int TkxImageComboBoxListBox::GetItemHeight(int AIndex) {
  TkxCustomComboBox* combo = ComboBox();
  TkxCustomImageComboBoxProperties* props = ImageProperties();
  if (!combo || !props) return TkxComboBoxListBox::GetItemHeight(AIndex);
  // An ItemHeight of 1 or more replaces the measured height. The event comes last, so it starts
  // from the height already worked out.
  int height = props->ItemHeight() >= 1 ? props->ItemHeight() : MeasureItem(AIndex, textWidth_);
  if (AIndex >= 0 && props->OnMeasureItem) props->OnMeasureItem(combo, AIndex, KxCanvas(), height);
  return height;
}

void TkxImageComboBoxListBox::RefreshItemHeights() {
  TkxCustomImageComboBoxProperties* props = ImageProperties();
  // Works out the wrap width that GetItemHeight uses later, so it must be settled before the rows
  // are measured again at the end.
  textWidth_ = 0;
  if (props && props->MultiLineText()) {
    TkxCustomComboBox* combo = ComboBox();
    // Stays 0 while there is no popup window; MeasureItem then gives single-line heights.
    int width = 0;
    if (combo && combo->PopupWindow())
      width = combo->PopupWindow()->GetViewInfo()->ClientRect.Width();
    textWidth_ = width;
    // Rows taller than allowed, or more items than rows: the bar takes its width.
    const int count = props->Items()->Count();
    int total = 0;
    for (int i = 0; i < count; ++i) total += MeasureItem(i, textWidth_);
    const int rows = props->DropDownRows();
    int allowed = 0;
    for (int i = 0; i < std::min(rows, count); ++i) allowed += MeasureItem(i, textWidth_);
    if (count > rows || total > allowed) textWidth_ -= GetSystemScrollBarSize().cx;
  }
  // Multi-line rows change with the width: measure them again.
  if (props && props->MultiLineText() && HandleAllocated())
    RecreateListWindow();
  else
    TkxComboBoxListBox::RefreshItemHeights();
}

// Finds the width at which no description is cut off on a single line; CalculatePopupSize widens
// the popup to it. Images 16 wide and a widest text of 60 give 84, or 64 without images. A scroll
// bar's width is added if there are more items than rows.
int TkxImageComboBoxListBox::GetMaxItemWidth() {
  TkxCustomImageComboBoxProperties* props = ImageProperties();
  if (!props) return 0;
  TCustomImageList* images = props->ListImages();
  TCanvas* canvas = Canvas();
  canvas->SetFont(Font());
  int widest = 0;
  for (int i = 0; i < props->Items()->Count(); ++i)
    widest = std::max(widest, KxCanvas()->TextWidth(props->Items()->Items(i)->Description()));
  int result = (images ? images->Width() + 8 : 4) + widest;
  if (props->Items()->Count() > props->DropDownRows()) result += GetSystemScrollBarSize().cx;
  return result;
}

bool TkxImageComboBoxListBox::DoDrawItem(int AIndex, const TRect& ARect, TOwnerDrawState AState) {
  // True means the row has been drawn. If the base class already did so, nothing is painted over
  // its work.
  if (TkxComboBoxListBox::DoDrawItem(AIndex, ARect, AState)) return true;
  TkxCustomImageComboBoxProperties* props = ImageProperties();
  if (!props) return false;
  TCanvas* canvas = Canvas();
  // The whole row is filled before anything else, so a row without an item still comes out as
  // blank background and counts as drawn.
  canvas->FillRect(ARect);
  if (AIndex < 0 || AIndex >= props->Items()->Count()) return true;
  TkxImageComboBoxItem* item = props->Items()->Items(AIndex);
  const bool rightToLeft = UseRightToLeftAlignment();
  TRect text = ARect;
  if (rightToLeft)
    text.Right -= 2;
  else
    text.Left += 2;
  if (TCustomImageList* images = props->ListImages()) {
    // In a row from 0 to 100 with images 16 wide, a left image is drawn at 1 and the text starts
    // at 20; a right image is drawn at 81 and the text ends at 80. The min and max keep the 2
    // pixel margin wherever it is the tighter limit.
    const int W = images->Width();
    TRect cell = ARect;
    if (props->ImageAlign() == iaRight) {
      cell.Left = ARect.Right - W - 4;
      text.Right = std::min(text.Right, cell.Left);
    } else {
      cell.Right = ARect.Left + W + 4;
      text.Left = std::max(text.Left, cell.Right);
    }
    // The space is set aside even if this item has no valid image, so descriptions line up from
    // row to row.
    if (IsImageIndexValid(images, item->ImageIndex()))
      images->Draw(canvas, cell.Left + 1, cell.Top + (cell.Height() - images->Height()) / 2,
                   item->ImageIndex(), Enabled());
  }
  // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter. DT_VCENTER
  // works only together with DT_SINGLELINE, so wrapped text starts at the top of the row.
  UINT flags = DT_NOPREFIX;
  flags |= props->MultiLineText() ? DT_WORDBREAK | DT_EXPANDTABS : DT_SINGLELINE | DT_VCENTER;
  if (rightToLeft) flags |= DT_RIGHT | DT_RTLREADING;
  const AnsiString& description = item->Description();
  RECT r = *text.Ptr();
  // Keeps the text from painting its own background box over the row; the old mode is put back
  // because the device context is used further.
  const int oldMode = SetBkMode(canvas->Handle(), TRANSPARENT);
  ::DrawTextA(canvas->Handle(), description.c_str(), static_cast<int>(description.size()), &r,
              flags);
  SetBkMode(canvas->Handle(), oldMode);
  return true;
}

// ---------------------------------------------------------------------------
// Lookup data

void TkxImageComboBoxLookupData::GetItemText(int AIndex, AnsiString& AText) {
  // An index out of range, or an editor of another class, gives empty text instead of leaving the
  // caller's old string in place.
  auto* combo = dynamic_cast<TkxCustomImageComboBox*>(Edit());
  TkxCustomImageComboBoxProperties* props = combo ? combo->ActiveProperties() : nullptr;
  if (props && AIndex >= 0 && AIndex < props->Items()->Count())
    AText = props->Items()->Items(AIndex)->Description();
  else
    AText.clear();
}

int TkxImageComboBoxLookupData::GetItemCount() {
  auto* combo = dynamic_cast<TkxCustomImageComboBox*>(Edit());
  return combo ? combo->ActiveProperties()->Items()->Count() : 0;
}

// Moves the current row to the item holding the edit value. The key is the item's index, and -1 is
// passed on if the value isn't listed.
void TkxImageComboBoxLookupData::SynchronizeItemIndex() {
  auto* combo = dynamic_cast<TkxCustomImageComboBox*>(Edit());
  if (!combo) return;
  InternalSetCurrentKey(combo->ActiveProperties()->FindItemByValue(combo->EditValue()));
}

// ---------------------------------------------------------------------------
// The editor

TkxCustomEditPropertiesClass TkxCustomImageComboBox::ClassGetPropertiesClass() {
  return &TkxImageComboBoxProperties::StaticClass();
}

// Gives Null when no row is chosen, so the result is always usable as an edit value.
Variant TkxCustomImageComboBox::ValueAtListIndex() {
  const int index = ItemIndex();
  TkxImageComboBoxItems* items = ActiveProperties()->Items();
  if (index < 0 || index >= items->Count()) return Null();
  return items->Items(index)->Value();
}

// The display value passed in is ignored: descriptions may repeat, so the edit value is read from
// the current row and not from the text.
void TkxCustomImageComboBox::PrepareEditValue(const Variant&, Variant& AEditValue, bool) {
  AEditValue = ValueAtListIndex();
}

void TkxCustomImageComboBox::LookupItemToEditValue(const Variant&, Variant& AEditValue) {
  // Uses the same source as PrepareEditValue, so both ways of reaching an edit value agree.
  AEditValue = ValueAtListIndex();
}

// Brings the list row and the drawn text in line with the edit value. Event handlers may destroy
// the editor on the way, so the token is checked before members are touched again, also in the
// scope exits, which run even on an early return.
void TkxCustomImageComboBox::SynchronizeDisplayValue() {
  TLiveToken alive(this);
  // The modified state is saved and restored around the step, so following the value doesn't count
  // as an edit by the user.
  SaveModified();
  {
    TkxEditScopeExit restore([this, &alive] {
      if (alive) RestoreModified();
    });
    const int before = ItemIndex();
    if (ILookupData()) {
      // Held while the row moves, so that the move isn't handled as a click in the list.
      LockClick(true);
      TkxEditScopeExit unlock([this, &alive] {
        if (alive) LockClick(false);
      });
      ILookupData()->SynchronizeItemIndex();
    }
    if (!alive) return;
    // The events depend on the row and not on the value: a new value that leads to the same row
    // raises neither of them here.
    if (ItemIndex() != before) {
      DoEditValueChanged();
      if (!alive) return;
      DoChange();
    }
  }
  if (!alive) return;
  ResetLookupState();
  UpdateDrawValue();
}

void TkxCustomImageComboBox::UpdateDrawValue() {
  TkxCustomComboBox::UpdateDrawValue();
  auto* vi = dynamic_cast<TkxImageComboBoxViewInfo*>(EditViewInfo());
  if (!vi) return;
  // The image follows the value even without a repaint of the whole editor.
  {
    // Temporary view data is built just to refresh the image index and text in the existing view
    // info; the returned value isn't needed.
    TOwnedPtr<TkxCustomEditViewData> data(CreateViewData());
    InitializeViewData(data.get());
    data->EditValueToDrawValue(nullptr, EditValue(), vi);
  }
  // Straight into the inner edit, and only when it differs: applying it as
  // a display value, or rewriting an equal text, would drop the typed
  // prefix and its selection, and each letter would start a new search.
  if (InnerTextEdit() && WideStringToString(GetDisplayText()) != vi->Text)
    SetInnerControlValue(Variant(vi->Text));
}

void TkxCustomImageComboBox::InnerControlChanged(TObject* Sender) {
  TLiveToken alive(this);
  // Read before the base call, which may alter the lookup state. Only a change that came from a
  // typed search makes the edit value follow the row found.
  const bool typedSearch = LookupTextSet();
  TkxCustomComboBox::InnerControlChanged(Sender);
  if (alive && typedSearch) SynchronizeEditValue();
}

void TkxCustomImageComboBox::CalculatePopupSize(TSize& ASize) {
  TkxCustomComboBox::CalculatePopupSize(ASize);
  if (ActiveProperties()->MultiLineText()) {
    // Wrapped rows fit themselves to the popup's width, so the widest description isn't asked for.
    ASize.cx = 0;
    return;
  }
  if (auto* list = ILookupData() ? dynamic_cast<TkxImageComboBoxListBox*>(ILookupData()->GetList())
                                 : nullptr)
    ASize.cx = std::max<LONG>(ASize.cx, list->GetMaxItemWidth());
}

// ---------------------------------------------------------------------------
// TkxImageComboBox

void TkxImageComboBox::SetProperties(TkxImageComboBoxProperties* Value) {
  // Copies the settings into the editor's own properties; Value remains the caller's.
  TkxCustomEdit::Properties()->Assign(Value);
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxImageComboBoxItem::PublishedProperties() {
  using I = TkxImageComboBoxItem;
  // By the Delphi rule for published properties, Default only tells streaming which value can be
  // left out. It sets nothing, so it has to agree with the field's starting value.
  static constexpr TPropInfo props[] = {
      Published<&I::Description, &I::SetDescription>("Description"),
      Published<&I::ImageIndex, &I::SetImageIndex>("ImageIndex").Default(-1),
      Published<&I::Tag, &I::SetTag>("Tag").Default(0),
      Published<&I::GetValue, &I::SetValue>("Value").StoredIf<&I::IsValueStored>(),
  };
  // Built on the first call and shared from then on; the inherited class is named so that its
  // properties are part of the table.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxImageComboBoxProperties::PublishedProperties() {
  using P = TkxImageComboBoxProperties;
  static constexpr TPropInfo props[] = {
      Published<&P::DefaultDescription, &P::SetDefaultDescription>("DefaultDescription"),
      Published<&P::DefaultImageIndex, &P::SetDefaultImageIndex>("DefaultImageIndex").Default(-1),
      Published<&P::DropDownRows, &P::SetDropDownRows>("DropDownRows").Default(8),
      Published<&P::ImageAlign, &P::SetImageAlign>("ImageAlign").Default(iaLeft),
      Published<&P::Images, &P::SetImages>("Images"),
      Published<&P::ImmediateDropDown, &P::SetImmediateDropDown>("ImmediateDropDown").Default(true),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::Items, &P::SetItems>("Items"),
      Published<&P::LargeImages, &P::SetLargeImages>("LargeImages"),
      Published<&P::MultiLineText, &P::SetMultiLineText>("MultiLineText").Default(false),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::Revertable, &P::SetRevertable>("Revertable").Default(false),
      Published<&P::ShowDescriptions, &P::SetShowDescriptions>("ShowDescriptions").Default(true),
      Published<&P::OnButtonClick, &P::OnButtonClick>("OnButtonClick"),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnCloseQuery, &P::OnCloseQuery>("OnCloseQuery"),
      Published<&P::OnCloseUp, &P::OnCloseUp>("OnCloseUp"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnInitPopup, &P::OnInitPopup>("OnInitPopup"),
      Published<&P::OnPopup, &P::OnPopup>("OnPopup"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxImageComboBox::PublishedProperties() {
  using E = TkxImageComboBox;
  static constexpr TPropInfo props[] = {
      Published<&E::ActiveProperties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// Runs as the unit's initializer through kxImageComboBoxUnit and registers the properties class
// under a name loaded from the resources.
void InitializeImageComboBox() {
  GetRegisteredEditProperties()->Register(
      &TkxImageComboBoxProperties::StaticClass(),
      LoadResourceStringText(&SkxSEditRepositoryImageComboBoxItem));
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxImageComboBoxUnit{"kxImageComboBox", InitializeImageComboBox, nullptr};

KL_CLASS_IMPL(TkxImageComboBoxItem)
KL_CLASS_IMPL(TkxImageComboBoxItems)
KL_CLASS_IMPL(TkxCustomImageComboBoxProperties)
KL_CLASS_IMPL(TkxImageComboBoxProperties)
KL_CLASS_IMPL(TkxImageComboBoxViewInfo)
KL_CLASS_IMPL(TkxImageComboBoxViewData)
KL_CLASS_IMPL(TkxImageComboBoxListBox)
KL_CLASS_IMPL(TkxImageComboBoxLookupData)
KL_CLASS_IMPL(TkxCustomImageComboBox)
KL_CLASS_IMPL(TkxImageComboBox)
