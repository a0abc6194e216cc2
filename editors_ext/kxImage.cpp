/*
 * Turns stored picture bytes into a picture for painting, sizing and editing, and back into bytes
 * as the edit value. LoadPictureFromValue is the shared way in: it checks the declared size, then
 * decodes with the graphic class chosen in the properties. A cell without a live editor decodes
 * into the view data's own picture, while a live image lends its picture to the view info. Changes
 * to the live picture arrive through its change event in PictureChanged, where settingPicture_
 * tells a stored value from an edit and userCommand_ marks a command of the user. The class
 * registry and the menu image list are shared by all images and freed by FinalizeImage.
 */
#include "kxImage.h"

#include <algorithm>
#include <cstring>

#include "Bitmaps.h"
#include "Clipbrd.h"
#include "Forms.h"
#include "Icons.h"
#include "Jpeg.h"
#include "Metafiles.h"
#include "ResStrings.h"
#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxResourceBitmap.h"

// ---------------------------------------------------------------------------
// The graphic class registry

namespace {

// Created on first use by GetRegisteredGraphicClasses, so classes can be registered before
// InitializeImage has run.
std::vector<TGraphicClass>* graphicClasses = nullptr;
// Stays null if none of the menu bitmaps could be loaded; the menus then have no image list.
TCustomImageList* menuImages = nullptr;

// Reads low byte first, one byte at a time, so the address needs no alignment. The caller makes
// sure that the bytes exist.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, so that a top byte of 0x80 or more doesn't run into the
// sign bit of an int.
uint32_t DWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The pixel bytes of a JPEG image: the first frame header's dimensions, four
// bytes a pixel as the decoder's bitmap holds them at most.
int64_t JpegPixelBytes(const uint8_t* d, size_t n) {
  // Starts behind the two start bytes that the caller has already compared, then walks from
  // segment to segment.
  size_t i = 2;
  // Four bytes are needed for a marker and its length; with fewer left, no size is found.
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return 0;
    const uint8_t marker = d[i + 1];
    // Several 0xFF bytes may fill the space before a marker, so step one byte and look again.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone. Reading a length after one of them would take the next marker for
    // a number and lose the position.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    // Stored high byte first, unlike the formats below, and counting its own two bytes. The next
    // segment is therefore at i + 2 + len.
    const size_t len = static_cast<size_t>(d[i + 2] << 8 | d[i + 3]);
    // Frame headers lie in 0xC0 to 0xCF, but 0xC4, 0xC8 and 0xCC in that range are other segments
    // and hold no dimensions.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Two marker bytes, two length bytes and one precision byte come before height and width,
      // which end at i + 8. Height bytes 00 F0 and width bytes 01 40 mean 240 by 320, so the
      // result is 320 * 240 * 4 = 307200.
      if (i + 9 > n) return 0;
      const int64_t h = d[i + 5] << 8 | d[i + 6];
      const int64_t w = d[i + 7] << 8 | d[i + 8];
      return w * h * 4;
    }
    // The image data or the end was reached before a frame header, so there is no size to report.
    if (marker == 0xD9 || marker == 0xDA) return 0;
    i += 2 + len;
  }
  return 0;
}

}  // namespace

// The vector must exist before the first registration, because RegisterGraphicClass calls back
// here while the pointer is null. TBitmap goes in first, and GetDefaultGraphicClass takes the
// front entry, so this order decides the default class.
const std::vector<TGraphicClass>& GetRegisteredGraphicClasses() {
  if (!graphicClasses) {
    graphicClasses = new std::vector<TGraphicClass>;
    RegisterGraphicClass(&TBitmap::StaticClass());
    RegisterGraphicClass(&TIcon::StaticClass());
    RegisterGraphicClass(&TMetafile::StaticClass());
    RegisterGraphicClass(&TJPEGImage::StaticClass());
  }
  return *graphicClasses;
}

// Builds the standard list first if needed, so that a class registered early still lands behind
// TBitmap and doesn't become the default. A class that is already listed is not added again.
void RegisterGraphicClass(TGraphicClass AGraphicClass) {
  if (!graphicClasses) GetRegisteredGraphicClasses();
  if (std::find(graphicClasses->begin(), graphicClasses->end(), AGraphicClass) ==
      graphicClasses->end())
    graphicClasses->push_back(AGraphicClass);
}

// The comparison ignores case; an unknown name gives null.
TGraphicClass GetGraphicClassByName(const AnsiString& AClassName) {
  for (TGraphicClass c : GetRegisteredGraphicClasses())
    if (SameText(c->ClassName(), AClassName)) return c;
  return nullptr;
}

// Estimates the memory a picture needs from its header alone, before a decoder allocates anything.
// The result is 0 for a format not recognised here and for a header without a usable size.
int64_t PictureDataDeclaredPixelBytes(const uint8_t* d, size_t n) {
  if (n >= 2 && d[0] == 0xFF && d[1] == 0xD8) return JpegPixelBytes(d, n);
  // The 14 bytes of file header plus the 12 of the smallest bitmap header make 26.
  if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
    const uint32_t headerSize = DWord(d + 14);
    int64_t w = 0, h = 0, bits = 0;
    // The old 12-byte header has unsigned 16-bit dimensions; the later ones have signed 32-bit
    // dimensions and so need 30 bytes up to the bit count.
    if (headerSize == 12) {
      w = Word(d + 18);
      h = Word(d + 20);
      bits = Word(d + 24);
    } else if (n >= 30) {
      w = static_cast<int32_t>(DWord(d + 18));
      h = static_cast<int32_t>(DWord(d + 22));
      bits = Word(d + 28);
    }
    // A negative height is legal and marks rows stored from the top down, so the amount counts. A
    // bitmap of 100 by -50 with 24 bits gives 100 * 50 * 4 = 20000, since the three bytes a pixel
    // are raised to four.
    if (w < 0) w = -w;
    if (h < 0) h = -h;
    // The decoded bitmap holds at least the file's row size, and at most four
    // bytes a pixel.
    return w * h * std::max<int64_t>(4, (bits + 7) / 8);
  }
  // Both the record type at the start and the signature at offset 40 must match, and 88 bytes is
  // the smallest header of this kind.
  if (n >= 88 && DWord(d) == 1 && DWord(d + 40) == 0x464D4520) {
    // An enhanced metafile's frame in hundredths of a millimetre.
    const int64_t w = static_cast<int32_t>(DWord(d + 32)) - static_cast<int32_t>(DWord(d + 24));
    const int64_t h = static_cast<int32_t>(DWord(d + 36)) - static_cast<int32_t>(DWord(d + 28));
    // About 38 pixels a centimetre at 96 dots an inch.
    const int64_t pw = std::abs(w) * 96 / 2540, ph = std::abs(h) * 96 / 2540;
    // A frame of 2540 by 5080 gives 96 by 192 pixels and so 73728 bytes.
    return pw * ph * 4;
  }
  if (n >= 22 && DWord(d) == 0x9AC6CDD7) {
    // A placeable metafile's bounds in units of its inch value.
    const int64_t w = static_cast<int16_t>(Word(d + 10)) - static_cast<int16_t>(Word(d + 6));
    const int64_t h = static_cast<int16_t>(Word(d + 12)) - static_cast<int16_t>(Word(d + 8));
    // An inch value of 0 would divide by zero below, so 1440 stands in for it. With 1440, bounds
    // of 2880 by 1440 units give 192 by 96 pixels.
    const int64_t inch = Word(d + 14) ? Word(d + 14) : 1440;
    return (std::abs(w) * 96 / inch) * (std::abs(h) * 96 / inch) * 4;
  }
  return 0;
}

// Ends with either the decoded picture or an empty one; the ways that fail clear the picture, so
// that of an earlier value doesn't stay visible. A null value takes the first way out, as its type
// isn't a string.
void LoadPictureFromValue(TPicture* APicture, TGraphicClass AGraphicClass, const Variant& AValue) {
  if (VarType(AValue) != varString) {
    APicture->Assign(nullptr);
    return;
  }
  const AnsiString value = AValue.AsString();
  // The prefix test below reads eight bytes, so a shorter value is turned away first.
  if (value.size() < 8) {
    APicture->Assign(nullptr);
    return;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
  size_t offset = 0;
  // An eight-byte prefix is skipped when both its words match and its length field equals the rest
  // of the value. In a value of 108 bytes that field must be 100; otherwise decoding starts at the
  // first byte.
  if (Word(bytes) == 1 && Word(bytes + 2) == 0x0100 && DWord(bytes + 4) == value.size() - 8)
    offset = 8;
  const size_t size = value.size() - offset;
  // The size is zero for a value that consists of the prefix alone. The declared size is tested
  // before decoding, since the decoder would otherwise allocate the bitmap first.
  if (size == 0 ||
      PictureDataDeclaredPixelBytes(bytes + offset, size) > kxMaxPictureValuePixelBytes) {
    APicture->Assign(nullptr);
    return;
  }
  // Values are decoded while cells are measured and painted, so a broken one must not throw into
  // that code. Both exception families are caught, the second covering a failed allocation too.
  try {
    // Reads directly from the bytes of value, which therefore has to live until loading is done.
    TMemoryStreamReadOnly stream(bytes + offset, static_cast<int64_t>(size));
    if (AGraphicClass) {
      // The graphic belongs to this block and is freed at its end, also when loading throws.
      std::unique_ptr<TGraphic> graphic(AGraphicClass->Create());
      graphic->LoadFromStream(&stream);
      APicture->SetGraphic(graphic.get());
    } else {
      // Without a graphic class the bytes are taken for a bitmap.
      APicture->Bitmap()->LoadFromStream(&stream);
    }
  } catch (const Exception&) {
    APicture->Assign(nullptr);
  } catch (const std::exception&) {
    APicture->Assign(nullptr);
  }
}

// Writes the graphic's own format without the eight-byte prefix, which LoadPictureFromValue
// accepts as well. An empty picture gives an empty string.
AnsiString SavePictureToValue(TPicture* APicture) {
  TGraphic* graphic = APicture->Graphic();
  if (!graphic || graphic->Empty()) return AnsiString();
  TMemoryStream stream;
  graphic->SaveToStream(&stream);
  // The size is passed along because picture data contains zero bytes, at which a plain C string
  // would end.
  return AnsiString(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// ---------------------------------------------------------------------------
// TkxPopupMenuLayout

TkxPopupMenuLayout::~TkxPopupMenuLayout() { delete customMenuItemGlyph_; }

void TkxPopupMenuLayout::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxPopupMenuLayout*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  customMenuItemCaption_ = src->customMenuItemCaption_;
  // Goes through the setter, which fills this layout's own bitmap. Copying the pointer would make
  // both layouts delete the same glyph.
  SetCustomMenuItemGlyph(src->customMenuItemGlyph_);
  menuItems_ = src->menuItems_;
}

// Asking for the glyph creates it. Code that just wants to know whether there is one uses
// HasCustomMenuItemGlyph, as UpdateMenu does.
TBitmap* TkxPopupMenuLayout::GetCustomMenuItemGlyph() {
  if (!customMenuItemGlyph_) customMenuItemGlyph_ = new TBitmap;
  return customMenuItemGlyph_;
}

// Value stays with the caller, because its content is assigned to a bitmap owned here. Null
// removes the glyph.
void TkxPopupMenuLayout::SetCustomMenuItemGlyph(TBitmap* Value) {
  if (!Value) {
    delete customMenuItemGlyph_;
    customMenuItemGlyph_ = nullptr;
  } else {
    GetCustomMenuItemGlyph()->Assign(Value);
  }
}

// ---------------------------------------------------------------------------
// TkxCustomImageProperties

TkxCustomImageProperties::TkxCustomImageProperties(TPersistent* AOwner)
    : TkxCustomEditProperties(AOwner) {
  graphicClass_ = GetDefaultGraphicClass();
  // Owned by these properties for their whole life; Assign copies into it and doesn't replace it.
  popupMenuLayout_ = new TkxPopupMenuLayout(nullptr);
}

TkxCustomImageProperties::~TkxCustomImageProperties() { delete popupMenuLayout_; }

TkxCustomEditViewDataClass TkxCustomImageProperties::ClassGetViewDataClass() {
  return &TkxImageViewData::StaticClass();
}
TkxCustomEditClass TkxCustomImageProperties::ClassGetContainerClass() {
  return &TkxCustomImage::StaticClass();
}
TkxContainerViewInfoClass TkxCustomImageProperties::ClassGetViewInfoClass() {
  return &TkxImageViewInfo::StaticClass();
}

TGraphicClass TkxCustomImageProperties::GetDefaultGraphicClass() {
  const auto& classes = GetRegisteredGraphicClasses();
  return classes.empty() ? nullptr : classes.front();
}

// Null is a valid setting and means no fixed class. Callers that need a class to work with pass
// true and get TBitmap instead.
TGraphicClass TkxCustomImageProperties::GetGraphicClass(bool AIsBitmapIfNone) {
  if (!graphicClass_ && AIsBitmapIfNone) return &TBitmap::StaticClass();
  return graphicClass_;
}

void TkxCustomImageProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomImageProperties*>(Source);
  if (!src) {
    TkxCustomEditProperties::Assign(Source);
    return;
  }
  // Groups the setters below into one update block, which the guard closes even after an
  // exception.
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomEditProperties::Assign(Source);
  SetCaption(src->caption_);
  SetCenter(src->center_);
  SetCustomFilter(src->customFilter_);
  // Takes the class itself and not its name, so a null class and an unregistered one are carried
  // over as well.
  SetGraphicClass(src->graphicClass_);
  SetGraphicTransparency(src->graphicTransparency_);
  popupMenuLayout_->Assign(src->popupMenuLayout_);
  SetStretch(src->stretch_);
  OnAssignPicture = src->OnAssignPicture;
  OnCustomClick = src->OnCustomClick;
}

// The picture has no text of its own, so a value that isn't null shows the caption.
WideString TkxCustomImageProperties::GetDisplayText(const Variant& AEditValue, bool) {
  if (AEditValue.IsNull()) return WideString();
  return StringToWideString(caption_);
}

// Used here to let the OnAssignPicture handler supply the picture. The value, error text and error
// flag are left as they came in, and an editor that is no image is ignored.
void TkxCustomImageProperties::ValidateDisplayValue(Variant&, AnsiString&, bool&,
                                                    TkxCustomEdit* AEdit) {
  auto* image = dynamic_cast<TkxCustomImage*>(AEdit);
  if (!image) return;
  // The handler may free the image (and these properties with it).
  TLiveToken alive(image);
  // Locked while the handler assigns the picture. The guard is declared after the token and so
  // runs before the token goes away.
  image->LockEditValueChanging(true);
  TkxEditScopeExit unlock([image, &alive] {
    if (alive) image->LockEditValueChanging(false);
  });
  if (OnAssignPicture) OnAssignPicture(this, image->Picture());
  if (!alive) return;
  // The modified flags are put aside, cleared for the call to DoEditingForProperties and restored
  // by the guard. Guards run in reverse order, so the flags are back before the value lock is
  // released.
  image->SaveModified();
  TkxEditScopeExit restore([image, &alive] {
    if (alive) image->RestoreModified();
  });
  image->SetModified(false);
  image->SetModifiedAfterEnter(false);
  image->DoEditingForProperties();
}

void TkxCustomImageProperties::SetCaption(const AnsiString& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  Changed();
}
void TkxCustomImageProperties::SetCenter(bool Value) {
  if (center_ == Value) return;
  center_ = Value;
  Changed();
}
void TkxCustomImageProperties::SetCustomFilter(const AnsiString& Value) {
  if (customFilter_ == Value) return;
  customFilter_ = Value;
  Changed();
}
void TkxCustomImageProperties::SetGraphicClass(TGraphicClass Value) {
  if (graphicClass_ == Value) return;
  graphicClass_ = Value;
  Changed();
}
AnsiString TkxCustomImageProperties::GraphicClassName() const {
  return graphicClass_ ? graphicClass_->ClassName() : AnsiString();
}
// An empty name stands for no class. An unknown name leaves the current class in place.
void TkxCustomImageProperties::SetGraphicClassName(const AnsiString& Value) {
  if (Value.empty()) {
    SetGraphicClass(nullptr);
    return;
  }
  if (TGraphicClass c = GetGraphicClassByName(Value)) SetGraphicClass(c);
}
void TkxCustomImageProperties::SetGraphicTransparency(TkxImageTransparency Value) {
  if (graphicTransparency_ == Value) return;
  graphicTransparency_ = Value;
  Changed();
}
void TkxCustomImageProperties::SetShowFocusRect(bool Value) {
  if (showFocusRect_ == Value) return;
  showFocusRect_ = Value;
  Changed();
}
void TkxCustomImageProperties::SetStretch(bool Value) {
  if (stretch_ == Value) return;
  stretch_ = Value;
  Changed();
}

// The constructor sets a default class, so a null class needs its own mark in the stored form, or
// loading would bring the default back. The last argument limits the mark to that case.
void TkxCustomImageProperties::DefineProperties(TFiler* Filer) {
  TkxCustomEditProperties::DefineProperties(Filer);
  Filer->DefineProperty("IsGraphicClassNameEmpty",
                        TReaderProc(this, &TkxCustomImageProperties::ReadIsGraphicClassNameEmpty),
                        TWriterProc(this, &TkxCustomImageProperties::WriteIsGraphicClassNameEmpty),
                        !graphicClass_);
}

void TkxCustomImageProperties::ReadIsGraphicClassNameEmpty(TReader* Reader) {
  // A stored false changes nothing, and the class read or set before stays.
  if (Reader->ReadBoolean()) SetGraphicClass(nullptr);
}

void TkxCustomImageProperties::WriteIsGraphicClassNameEmpty(TWriter* Writer) {
  // A constant is enough, since DefineProperties asks for this mark just when the class is null.
  Writer->WriteBoolean(true);
}

// ---------------------------------------------------------------------------
// TkxImageViewData

namespace {

// Besides the notice itself, the silenced event prevents a loop: PictureChanged calls this
// function, and a change event from here would lead back into PictureChanged. The default setting
// leaves the graphic as it was loaded.
void ApplyTransparency(TPicture* APicture, TkxImageTransparency ATransparency) {
  TGraphic* graphic = APicture->Graphic();
  if (ATransparency == gtDefault || !graphic || graphic->Empty()) return;
  // The picture's own change event stays quiet: this is how it is shown, not a new value.
  TNotifyEvent saved = APicture->OnChange;
  APicture->OnChange = TNotifyEvent();
  TkxEditScopeExit restore([&] { APicture->OnChange = saved; });
  graphic->SetTransparent(ATransparency == gtTransparent);
}

// Accepts a null picture too, which is what a view info has before a value was decoded.
bool IsEmptyPicture(TPicture* APicture) {
  return !APicture || !APicture->Graphic() || APicture->Graphic()->Empty();
}

}  // namespace

// The view data owns this picture; view infos merely point to it and must not be painted after it
// is gone.
TkxImageViewData::~TkxImageViewData() { delete picture_; }

void TkxImageViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                 int Button, TShiftState Shift, TkxCustomEditViewInfo* AViewInfo,
                                 bool AIsMouseEvent) {
  TkxCustomEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
  auto* vi = static_cast<TkxImageViewInfo*>(AViewInfo);
  auto* props = static_cast<TkxCustomImageProperties*>(Properties);
  vi->Caption = props->Caption();
  vi->Center = props->Center();
  vi->Font = Style->Font();
  vi->Stretch = props->Stretch();
  // A live image shows its own picture, so edits appear without being saved to a value and decoded
  // again. In other cases the picture last decoded by EditValueToDrawValue is used, which is null
  // before the first call.
  auto* image = dynamic_cast<TkxCustomImage*>(Edit);
  vi->ShowFocusRect = props->ShowFocusRect() && Edit && !IsInplace && Edit->IsEditFocused();
  if (image) {
    vi->Picture = image->Picture();
    // Scrolling applies to a picture at its own size in the top left corner; a centred or
    // stretched one ignores the offset.
    vi->TopLeft = props->Center() || props->Stretch() ? TPoint(0, 0) : image->ScrollOffset();
  } else {
    vi->Picture = picture_;
    vi->TopLeft = TPoint(0, 0);
  }
  vi->Transparent = false;
}

// Decodes the value into one picture that is reused from call to call, and returns the value
// unchanged. View infos that point to this picture show whatever was decoded last, so a cell has
// to be painted before the next value is converted.
Variant TkxImageViewData::EditValueToDrawValue(TkxCanvas*, const Variant& AEditValue,
                                               TkxCustomEditViewInfo* AViewInfo) {
  if (!picture_) picture_ = new TPicture;
  auto* props = static_cast<TkxCustomImageProperties*>(Properties);
  LoadPictureFromValue(picture_, props->GetGraphicClass(false), AEditValue);
  ApplyTransparency(picture_, props->GraphicTransparency());
  if (auto* vi = dynamic_cast<TkxImageViewInfo*>(AViewInfo)) vi->Picture = picture_;
  return AEditValue;
}

// Distinguishes three cases: an in-place editor that exists, an in-place cell that is merely
// measured, and a standalone image.
void TkxImageViewData::CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                                         const TkxEditSizeProperties& ASizeProperties,
                                         TkxCustomEditViewInfo*, TSize& ASize, TSize&) {
  auto* props = static_cast<TkxCustomImageProperties*>(Properties);
  auto* image = dynamic_cast<TkxCustomImage*>(Edit);
  if (IsInplace && Edit) {
    // The live editor already has its size, so the content is what remains inside the borders.
    TRect extent = GetBorderExtent();
    ASize = TSize(Edit->Width() - extent.Left - extent.Right,
                  Edit->Height() - extent.Top - extent.Bottom);
    return;
  }
  if (IsInplace) {
    // The starting size for a cell with neither a usable picture nor a caption.
    ASize = TSize(0, props->DefaultContentHeight());
    if (VarType(AEditValue) == varString) {
      TPicture picture;
      LoadPictureFromValue(&picture, props->GetGraphicClass(false), AEditValue);
      if (!IsEmptyPicture(&picture)) {
        ASize = TSize(picture.Width(), picture.Height());
        if (props->Stretch() && ASizeProperties.Width > 0 && picture.Width() > 0) {
          // Scales the height to the given width and rounds to the nearest pixel by adding half
          // the divisor. A picture of 300 by 200 in a width of 100 gives (200 * 100 * 2 + 300) /
          // 600 = 67, where plain division would give 66. The 64-bit product keeps large pictures
          // from overflowing.
          ASize.cy =
              static_cast<int>((static_cast<int64_t>(picture.Height()) * ASizeProperties.Width * 2 +
                                picture.Width()) /
                               (2 * picture.Width()));
          ASize.cx = ASizeProperties.Width;
        }
        return;
      }
    }
    // Reached when the value holds no picture that can be shown: the caption painted in its place
    // sets the size.
    if (!props->Caption().empty() && ACanvas) {
      ACanvas->Font()->Assign(Style->Font());
      const SIZE extent = ACanvas->MeasureText(props->Caption());
      ASize = TSize(extent.cx, extent.cy);
    }
    return;
  }
  // A standalone image asks for the size of its picture, or for nothing if the editor is no image.
  ASize = image ? TSize(image->Picture()->Width(), image->Picture()->Height()) : TSize(0, 0);
}

// ---------------------------------------------------------------------------
// TkxImageViewInfo

TkxImageViewInfo::~TkxImageViewInfo() { delete cache_; }

// Gives the place of the picture in canvas coordinates; it may reach beyond the client area, and
// Paint clips it.
TRect TkxImageViewInfo::PictureRect() const {
  const TRect client = ClientRect;
  if (!Picture) return TRect(client.Left, client.Top, client.Left, client.Top);
  const int pw = Picture->Width(), ph = Picture->Height();
  const int cw = client.Width(), ch = client.Height();
  int w = pw, h = ph;
  // The cross products compare the two aspect ratios without division. A picture of 400 by 200 in
  // a client of 100 by 100 compares 40000 with 20000, so the width is the limit and the result is
  // 100 by 50. Zero dimensions are kept out because both branches divide by one of them.
  if (Stretch && pw > 0 && ph > 0) {
    // Fit keeping the aspect ratio.
    if (static_cast<int64_t>(pw) * ch > static_cast<int64_t>(ph) * cw) {
      w = cw;
      h = static_cast<int>(static_cast<int64_t>(ph) * cw / pw);
    } else {
      h = ch;
      w = static_cast<int>(static_cast<int64_t>(pw) * ch / ph);
    }
  }
  TRect r(client.Left, client.Top, client.Left + w, client.Top + h);
  // A picture larger than the client gets a negative offset and is cut equally on both sides. In
  // the example above the offset is 0 and 25.
  if (Center) {
    OffsetRect(r, (cw - w) / 2, (ch - h) / 2);
  } else if (!Stretch) {
    // A scroll offset of 30 moves the picture 30 pixels to the left, so that its later columns
    // come into view.
    OffsetRect(r, -TopLeft.X, -TopLeft.Y);
  }
  return r;
}

void TkxImageViewInfo::Paint(TkxCanvas* ACanvas) {
  TkxCustomEditViewInfo::Paint(ACanvas);
  TRect client = ClientRect;
  // Without a picture the caption is painted in its place, and the focus frame if wanted.
  if (IsEmptyPicture(Picture)) {
    if (!Caption.empty()) {
      ACanvas->Font()->Assign(Font);
      // A clear brush lets the background painted by the inherited step show behind the letters.
      ACanvas->Brush()->SetStyle(bsClear);
      ACanvas->DrawText(Caption, client, 0x64, Enabled);
    }
    if (ShowFocusRect) ACanvas->FrameRect(client, clBlack);
    return;
  }
  if (ShowFocusRect) {
    ACanvas->FrameRect(client, clBlack);
    // Shrinks the area for clipping and filling, so neither the picture nor the background covers
    // the focus frame. PictureRect still works with the full client area.
    InflateRect(client, -1, -1);
  }
  const TRect pictureRect = PictureRect();
  TGraphic* graphic = Picture->Graphic();
  // Kept to undo the clipping below; without it, whatever is painted next would be cut to this
  // client area.
  TkxRegion* savedClip = ACanvas->GetClipRegion();
  ACanvas->IntersectClipRect(client);
  if (graphic->Transparent() && !Transparent) {
    // Drawn over the background once, then copied as an opaque bitmap.
    if (!cache_) cache_ = new TBitmap;
    // The bitmap object is kept between paints, but its content is drawn anew in each one, so a
    // changed picture or background colour shows. It has the picture's own size, and scaling
    // happens when it is copied.
    cache_->SetWidth(Picture->Width());
    cache_->SetHeight(Picture->Height());
    cache_->Canvas()->Brush()->SetColor(BackgroundColor);
    cache_->Canvas()->FillRect(TRect(0, 0, cache_->Width(), cache_->Height()));
    cache_->Canvas()->Draw(0, 0, graphic);
    ACanvas->Canvas()->StretchDraw(pictureRect, cache_);
  } else {
    ACanvas->Canvas()->StretchDraw(pictureRect, graphic);
  }
  ACanvas->SetClipRegion(savedClip, rcmReplace);
  if (!Transparent) {
    // What the picture leaves uncovered gets the background.
    ACanvas->Brush()->SetColor(BackgroundColor);
    TkxRegion* outerClip = ACanvas->GetClipRegion();
    // The picture's place is left out of the fill, because the picture is already on the canvas
    // and would be painted over.
    ACanvas->ExcludeClipRect(pictureRect);
    ACanvas->FillRect(client);
    ACanvas->SetClipRegion(outerClip, rcmReplace);
  }
}

// ---------------------------------------------------------------------------
// TkxCustomImage

TkxCustomImage::TkxCustomImage(TComponent* AOwner, bool AIsInplace)
    : TkxCustomEdit(AOwner, AIsInplace), clipboardFormat_(CF_PICTURE()) {
  picture_ = new TPicture;
  // From here on, a change of the picture reaches PictureChanged, whether it comes from a command,
  // a stored value or code that works on the picture directly.
  picture_->OnChange = TNotifyEvent(this, &TkxCustomImage::PictureChangedStep);
  SetWidth(140);
  SetHeight(100);
}

void TkxCustomImage::AfterConstruction() {
  TkxCustomEdit::AfterConstruction();
  // UseScrollBars refuses a self-sizing image, so both settings belong together for the bars to
  // appear.
  SetAutoSize(false);
  SetScrollBars(ssBoth);
}

TkxCustomImage::~TkxCustomImage() {
  // Detached first, so that deleting the picture can't call back into an image that is half
  // destroyed.
  picture_->OnChange = TNotifyEvent();
  delete picture_;
}

bool TkxCustomImage::IsPictureEmpty() const { return IsEmptyPicture(picture_); }

// What may be pasted depends on the graphic class. An icon class takes nothing, bitmap and JPEG
// share the bitmap format, a metafile has its own, and other classes or none look for the format
// in clipboardFormat_.
bool TkxCustomImage::CanPasteFromClipboard() {
  TGraphicClass c = GetGraphicClass(false);
  if (c == &TIcon::StaticClass()) return false;
  if (c == &TBitmap::StaticClass() || c == &TJPEGImage::StaticClass())
    return Clipboard()->HasFormat(CF_BITMAP);
  if (c == &TMetafile::StaticClass()) return Clipboard()->HasFormat(CF_METAFILEPICT);
  return Clipboard()->HasFormat(clipboardFormat_);
}

void TkxCustomImage::CustomClick() {
  if (ActiveImageProperties()->OnCustomClick) ActiveImageProperties()->OnCustomClick(this);
}

// An in-place image follows its active properties, a standalone one the class set in its own image
// properties.
TGraphicClass TkxCustomImage::GetGraphicClass(bool AIsBitmapIfNone) {
  if (IsInplace()) return ActiveImageProperties()->GetGraphicClass(AIsBitmapIfNone);
  TGraphicClass c = ImageProperties()->GraphicClass();
  if (!c && AIsBitmapIfNone) return &TBitmap::StaticClass();
  return c;
}

// Saves the picture anew on each call, so read the value once when it is needed several times. An
// empty picture is null and not an empty string.
Variant TkxCustomImage::GetEditValue() {
  if (IsPictureEmpty()) return Null();
  return Variant(SavePictureToValue(picture_));
}

// The value is the picture, which sizes an image that sizes itself: a value
// set by code runs as a step, so a resize handler that frees the image ends
// the image's code there and the code that set the value goes on.
void TkxCustomImage::SetEditValue(const Variant& AValue) {
  RunStep(this, [&] { TkxCustomEdit::SetEditValue(AValue); });
}

void TkxCustomImage::StoreEditValue(const Variant& AValue, bool AIsUserAction) {
  (void)AIsUserAction;
  {
    // While this flag is set, PictureChanged refreshes the display but reports no change and posts
    // nothing. The former value is restored, not false, so that a store inside another store
    // doesn't end the outer one early.
    const bool saved = settingPicture_;
    settingPicture_ = true;
    TkxEditScopeExit restore([this, saved, alive = TLiveToken(this)] {
      if (alive) settingPicture_ = saved;
    });
    if (VarType(AValue) == varString)
      LoadPictureFromValue(picture_, GetGraphicClass(false), AValue);
    else
      picture_->Assign(nullptr);
  }
  // A stored value is the new starting point and no edit of the user.
  SetModified(false);
}

void TkxCustomImage::Clear() {
  // DoEditing asks whether editing may start; if it refuses, the picture stays.
  if (DoEditing()) picture_->SetGraphic(nullptr);
}

void TkxCustomImage::CopyToClipboard() {
  if (picture_->Graphic()) Clipboard()->Assign(picture_);
}

// Copies first, because clearing removes the picture. If editing is refused, the copy is on the
// clipboard and the picture remains.
void TkxCustomImage::CutToClipboard() {
  CopyToClipboard();
  Clear();
}

void TkxCustomImage::PasteFromClipboard() {
  // The clipboard is tested first, so that a paste with nothing to take doesn't begin an edit.
  if (!CanPasteFromClipboard() || !DoEditing()) return;
  if (!Clipboard()->HasFormat(CF_BITMAP)) {
    picture_->Assign(Clipboard());
  } else if (GetGraphicClass(true) == &TJPEGImage::StaticClass()) {
    // The clipboard offers a bitmap, but the value has to be saved as JPEG. The bitmap therefore
    // goes into a JPEG image, and JPEGNeeded has it compressed before the picture receives it.
    TOwnedPtr<TJPEGImage> jpeg(Create<TJPEGImage>());
    TOwnedPtr<TBitmap> bitmap(Create<TBitmap>());
    bitmap->Assign(Clipboard());
    jpeg->Assign(bitmap.get());
    jpeg->JPEGNeeded();
    picture_->SetGraphic(jpeg.get());
  } else {
    picture_->Bitmap()->Assign(Clipboard());
  }
}

TOpenDialog* TkxCustomImage::CreateOpenDialog() { return Create<TOpenPictureDialog>(nullptr); }

TSaveDialog* TkxCustomImage::CreateSaveDialog() { return Create<TSavePictureDialog>(Application); }

// The filter comes from the custom filter if one is set, else from the graphic class, else from
// all registered graphics.
void TkxCustomImage::LoadFromFile() {
  if (!CanModify()) return;
  TOwnedPtr<TOpenDialog> dialog(CreateOpenDialog());
  const AnsiString& custom = ActiveImageProperties()->CustomFilter();
  TGraphicClass c = GetGraphicClass(false);
  dialog->SetFilter(!custom.empty() ? custom
                    : c             ? GraphicFilter(c)
                                    : GraphicFilter(&TGraphic::StaticClass()));
  bool chosen;
  {
    dialogShowing_ = true;
    TkxEditScopeExit done([this] { dialogShowing_ = false; });
    chosen = dialog->Execute();
  }
  // Editing starts after a file was chosen, so a cancelled dialog leaves the editor unmodified.
  if (chosen && DoEditing()) picture_->LoadFromFile(dialog->FileName());
}

void TkxCustomImage::SaveToFile() {
  TGraphic* graphic = picture_->Graphic();
  if (!graphic) return;
  TOwnedPtr<TSaveDialog> dialog(CreateSaveDialog());
  const AnsiString& custom = ActiveImageProperties()->CustomFilter();
  // Taken from the graphic itself and not from the properties, so that filter and extension fit
  // the data being written.
  TGraphicClass c = static_cast<TGraphicClass>(graphic->ClassType());
  dialog->SetFilter(!custom.empty() ? custom : GraphicFilter(c));
  dialog->SetDefaultExt(GraphicExtension(c));
  bool chosen;
  {
    dialogShowing_ = true;
    TkxEditScopeExit done([this] { dialogShowing_ = false; });
    chosen = dialog->Execute();
  }
  if (chosen) picture_->SaveToFile(dialog->FileName());
}

// An empty image in the form designer keeps its height; at run time an empty one may be sized too.
bool TkxCustomImage::CanAutoHeight() {
  return !(IsPictureEmpty() && ComponentState().Contains(csDesigning));
}

// False means that there is no height to suggest, and AHeight is left untouched.
bool TkxCustomImage::GetEditNeededHeight(int& AHeight) {
  if (IsPictureEmpty()) return false;
  AHeight = picture_->Height();
  return true;
}

void TkxCustomImage::InitializeViewData(TkxCustomEditViewData* AViewData) {
  TkxCustomEdit::InitializeViewData(AViewData);
}

void TkxCustomImage::PropertiesChanged(TObject* Sender) {
  TkxCustomEdit::PropertiesChanged(Sender);
  // Centring, stretching and transparency change how the same picture is shown, so the display is
  // brought up to date as for a new picture. This is skipped during destruction.
  if (!ComponentState().Contains(csDestroying)) PictureChanged(picture_);
}

// The picture changes by code outside the image (its graphic loaded, drawn
// on or replaced, a value stored) and may resize it: the notice runs as a
// step, so a resize handler that frees the image ends the image's code there
// and the code that changed the picture goes on.
void TkxCustomImage::PictureChangedStep(TObject* Sender) {
  RunStep(this, [&] { PictureChanged(Sender); });
}

// Does the display part first, then the reporting, then the immediate post. The change handler may
// free the image, so the token is checked before members are used again, and the guard unlocks the
// events just for a living image.
void TkxCustomImage::PictureChanged(TObject*) {
  TLiveToken alive(this);
  LockChangeEvents(true);
  {
    TkxEditScopeExit unlock([this, &alive] {
      if (alive) LockChangeEvents(false);
    });
    // Comes before the refresh, so that the view is calculated with the final transparency.
    ApplyTransparency(picture_, ActiveImageProperties()->GraphicTransparency());
    const bool loading = ComponentState().Contains(csLoading);
    if (!loading) {
      // An offset into the former picture may lie outside the new one, so scrolling starts over.
      scrollOffset_ = TPoint(0, 0);
      if (HandleAllocated()) {
        ShortRefreshContainer(false);
        RefreshScrollBars();
        Invalidate();
      }
    }
    if (!settingPicture_) {
      // A command of the user counts as a change made since entering the editor; a change by code
      // doesn't set this mark.
      if (userCommand_) SetModifiedAfterEnter(true);
      DoChange();
      if (!alive) return;
      ShortRefreshContainer(false);
    }
  }
  if (!alive || settingPicture_) return;
  // Runs after the lock on change events has been released. The value is posted just if posting is
  // possible and the validation accepts it.
  if (ActiveImageProperties()->ImmediatePost() && CanPostEditValue() && ValidateEdit(true))
    PostEditValue();
}

// --- commands

bool TkxCustomImage::IsMenuCommandEnabled(TkxPopupMenuItem ACommand) {
  // An icon can be deleted, loaded and saved but neither cut nor copied, which fits
  // CanPasteFromClipboard refusing it. Commands that change the picture also ask CanModify.
  const bool empty = IsPictureEmpty();
  const bool icon = GetGraphicClass(false) == &TIcon::StaticClass();
  switch (ACommand) {
    case lmiCut:
      return CanModify() && !empty && !icon;
    case lmiCopy:
      return !empty && !icon;
    case lmiPaste:
      return CanModify() && CanPasteFromClipboard();
    case lmiDelete:
      return !empty && CanModify();
    case lmiLoad:
      return CanModify();
    case lmiSave:
      return !empty;
    case lmiCustom:
      return true;
  }
  return false;
}

// Menu and keys both come through here. The flag lets PictureChanged recognise the change as the
// user's, so calling a command method directly from code isn't marked that way.
void TkxCustomImage::UserCommand(TkxPopupMenuItem ACommand) {
  // The command's change handler may free the image.
  TkxEditFlagScope user(this, userCommand_, true);
  switch (ACommand) {
    case lmiCut:
      CutToClipboard();
      break;
    case lmiCopy:
      CopyToClipboard();
      break;
    case lmiPaste:
      PasteFromClipboard();
      break;
    case lmiDelete:
      Clear();
      break;
    case lmiLoad:
      LoadFromFile();
      break;
    case lmiSave:
      SaveToFile();
      break;
    case lmiCustom:
      CustomClick();
      break;
  }
}

void TkxCustomImage::ExecuteMenuCommand(TkxPopupMenuItem ACommand) {
  TLiveToken alive(this);
  UserCommand(ACommand);
}

void TkxCustomImage::MenuItemClick(TObject* Sender) {
  auto* item = static_cast<TMenuItem*>(Sender);
  // The tag was set by UpdateMenu and is the command's number.
  ExecuteMenuCommand(static_cast<TkxPopupMenuItem>(item->Tag()));
}

TPopupMenu* TkxCustomImage::CreateContextMenu() { return Create<TPopupMenu>(this); }

void TkxCustomImage::PopupContextMenu(int X, int Y) { menu_->Popup(X, Y); }

namespace {

// The menu's items: the command (as the tag) or -1 for a separator.
constexpr int kMenuLayout[] = {lmiCut,  lmiCopy, lmiPaste, lmiDelete, -1,
                               lmiLoad, lmiSave, -1,       lmiCustom};

}  // namespace

// Builds the menu on the first call and afterwards just updates visibility, enabling and the
// custom item, so it has to run before each popup.
void TkxCustomImage::UpdateMenu() {
  if (!menu_) {
    menu_ = CreateContextMenu();
    menu_->SetImages(menuImages);
    // Indexed by the command's number, so the order must follow the enumeration from lmiCut to
    // lmiSave. The image index uses the same number and relies on the same order in
    // InitializeImage.
    const TResStringRec* captions[] = {&SkxMenuItemCaptionCut,   &SkxMenuItemCaptionCopy,
                                       &SkxMenuItemCaptionPaste, &SkxMenuItemCaptionDelete,
                                       &SkxMenuItemCaptionLoad,  &SkxMenuItemCaptionSave};
    for (int command : kMenuLayout) {
      auto* item = Create<TMenuItem>(menu_);
      if (command < 0) {
        item->SetCaption("-");
      } else {
        item->SetTag(command);
        if (command != lmiCustom) {
          item->SetCaption(LoadResourceStringText(captions[command]));
          item->SetImageIndex(command);
        }
        item->OnClick = TNotifyEvent(this, &TkxCustomImage::MenuItemClick);
      }
      menu_->Items()->Add(item);
    }
  }
  TkxPopupMenuLayout* layout = ActiveImageProperties()->PopupMenuLayout();
  const TkxPopupMenuItems items = layout->MenuItems();
  for (int i = 0; i < menu_->Items()->Count(); ++i) {
    TMenuItem* item = menu_->Items()->Items(i);
    // The items were added in the order of kMenuLayout, so one index serves both. Adding or
    // removing a menu item elsewhere would break this pairing.
    const int command = kMenuLayout[i];
    if (command >= 0) {
      const auto c = static_cast<TkxPopupMenuItem>(command);
      item->SetVisible(items.Contains(c));
      item->SetEnabled(IsMenuCommandEnabled(c));
    } else if (i == 4) {
      item->SetVisible(items.Contains(lmiLoad) || items.Contains(lmiSave));
    } else {
      item->SetVisible(items.Contains(lmiCustom));
    }
  }
  // The custom item is the ninth entry of kMenuLayout. Change this index, and the 4 above,
  // together with that layout.
  TMenuItem* custom = menu_->Items()->Items(8);
  custom->SetCaption(layout->CustomMenuItemCaption());
  if (layout->HasCustomMenuItemGlyph() && !layout->CustomMenuItemGlyph()->Empty()) {
    layout->CustomMenuItemGlyph()->SetTransparent(true);
    if (menuImages) {
      // The custom glyph takes the slot after the six shared ones.
      while (menuImages->Count() > 6) menuImages->Delete(menuImages->Count() - 1);
      // The image list is shared, so another image may have put its own glyph into this slot. That
      // is why it is filled again before each popup.
      menuImages->AddMasked(layout->CustomMenuItemGlyph(), clDefault);
      custom->SetImageIndex(6);
    }
  } else {
    custom->SetImageIndex(-1);
  }
}

void TkxCustomImage::DoContextPopup(TPoint MousePos, bool& Handled) {
  // A popup menu assigned to the image, or a layout without items, leaves the request to the
  // inherited handling.
  if (PopupMenu() || ActiveImageProperties()->PopupMenuLayout()->MenuItems().Empty()) {
    TkxCustomEdit::DoContextPopup(MousePos, Handled);
    return;
  }
  Handled = true;
  UpdateMenu();
  // A position of -1, -1 stands for a request from the keyboard, which has no mouse position; the
  // menu then opens near the top left corner.
  const TPoint client = MousePos.X == -1 && MousePos.Y == -1 ? TPoint(10, 10) : MousePos;
  const TPoint screen = ClientToScreen(client);
  PopupContextMenu(screen.X, screen.Y);
}

// --- keys

void TkxCustomImage::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TkxCustomEdit::KeyDown(Key, Shift);
  // The inherited handler may have freed the image or used up the key.
  if (!alive || Key == 0) return;
  // The sets are compared as a whole, so Ctrl+Shift+Insert matches neither case.
  const bool shift = Shift == TShiftState{ssShift};
  const bool ctrl = Shift == TShiftState{ssCtrl};
  if (Key == VK_INSERT && shift) {
    UserCommand(lmiPaste);
    // Key refers to the caller's variable, so it can be cleared even if the command freed the
    // image.
    Key = 0;
  } else if (Key == VK_INSERT && ctrl) {
    UserCommand(lmiCopy);
    Key = 0;
  } else if (Key == VK_DELETE && shift) {
    UserCommand(lmiCut);
    Key = 0;
  }
}

void TkxCustomImage::KeyPress(char& Key) {
  TLiveToken alive(this);
  TkxCustomEdit::KeyPress(Key);
  if (!alive) return;
  // Ctrl with a letter arrives as the letter's place in the alphabet, so C is 3, V is 22 and X is
  // 24. KeyDown handles the Insert and Delete combinations, which produce no character.
  switch (Key) {
    case 3:  // Ctrl+C
      UserCommand(lmiCopy);
      Key = 0;
      break;
    case 22:  // Ctrl+V
      UserCommand(lmiPaste);
      Key = 0;
      break;
    case 24:  // Ctrl+X
      UserCommand(lmiCut);
      Key = 0;
      break;
    default:
      break;
  }
}

// --- scrolling

bool TkxCustomImage::UseScrollBars() {
  // Scrolling makes sense for a standalone picture at its own size in the corner. Without a view
  // info the client area counts as empty, so the answer is no.
  const TkxCustomImageProperties* props = ActiveImageProperties();
  const TRect client = ViewInfo() ? ViewInfo()->ClientRect : TRect();
  return !IsInplace() && !client.IsEmpty() && !AutoSize() && !props->Center() &&
         !props->Stretch() && !IsPictureEmpty();
}

void TkxCustomImage::ComputeScrollBarParams() {
  if (!UseScrollBars()) {
    SetScrollBarInfo(sbHorizontal, 0, -1, 1, 1, 0, false, true);
    SetScrollBarInfo(sbVertical, 0, -1, 1, 1, 0, false, true);
    return;
  }
  const TRect client = ViewInfo()->ClientRect;
  // The range ends at the last pixel and a page is the client size. A picture 500 wide in a client
  // of 200 has the range 0 to 499 and a page of 200, so the last position is 300, the same limit
  // that ScrollContent computes.
  SetScrollBarInfo(sbHorizontal, 0, picture_->Width() - 1, 8, client.Width(), scrollOffset_.X, true,
                   true);
  SetScrollBarInfo(sbVertical, 0, picture_->Height() - 1, 8, client.Height(), scrollOffset_.Y, true,
                   true);
}

// Moves one axis and hands the position actually reached back in AScrollPos.
void TkxCustomImage::ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos) {
  const bool horz = AKind == sbHorizontal;
  const TRect client = ViewInfo()->ClientRect;
  int pos = horz ? scrollOffset_.X : scrollOffset_.Y;
  switch (AScrollCode) {
    case scLineUp:
      // The same eight pixels that ComputeScrollBarParams gives the bars as their step; keep both
      // equal.
      pos -= 8;
      break;
    case scLineDown:
      pos += 8;
      break;
    default:
      pos = AScrollPos;
      break;
  }
  const int limit =
      horz ? picture_->Width() - client.Width() : picture_->Height() - client.Height();
  // The lower bound is applied last, so it wins if the picture is smaller than the client. A width
  // of 150 in a client of 200 gives a limit of -50 and the position 0.
  pos = std::max(0, std::min(pos, limit));
  TkxControlScrollBar* bar = horz ? HScrollBar() : VScrollBar();
  if (bar) {
    bar->SetPosition(pos);
    // Read back, because the bar has the final say about its position, and picture and bar must
    // not drift apart.
    pos = bar->Position();
  }
  AScrollPos = pos;
  // The other axis keeps its offset while its bar is visible; an axis without a visible bar goes
  // back to 0.
  scrollOffset_.X = IsHScrollBarVisible() ? (horz ? pos : scrollOffset_.X) : 0;
  scrollOffset_.Y = IsVScrollBarVisible() ? (horz ? scrollOffset_.Y : pos) : 0;
  ShortRefreshContainer(false);
  Invalidate();
}

// ---------------------------------------------------------------------------
// Start-up

TCustomImageList* GetImageMenuImages() { return menuImages; }

// Has to run before the first context menu is built, because UpdateMenu hands the image list to
// the menu just once.
void InitializeImage() {
  const char* names[] = {"KXMENUIMAGE_CUT",    "KXMENUIMAGE_COPY", "KXMENUIMAGE_PASTE",
                         "KXMENUIMAGE_DELETE", "KXMENUIMAGE_LOAD", "KXMENUIMAGE_SAVE"};
  HMODULE module = GetModuleHandleA(nullptr);
  // A repeated call keeps the existing list.
  if (!menuImages) {
    for (const char* name : names) {
      TOwnedPtr<TBitmap> bitmap = LoadBitmapResource(module, name);
      // A missing resource is skipped. The first bitmap found creates the list and sets the image
      // size for the rest.
      if (!bitmap) continue;
      if (!menuImages) {
        menuImages = Create<TImageList>(nullptr);
        menuImages->SetWidth(bitmap->Width());
        menuImages->SetHeight(bitmap->Height());
      }
      menuImages->AddMasked(bitmap.get(), clDefault);
    }
  }
  GetRegisteredEditProperties()->Register(&TkxImageProperties::StaticClass(),
                                          "Image|Represents an image editor");
}

// The pointers are reset to null, so a later registration or start-up builds the lists afresh and
// doesn't use freed memory.
void FinalizeImage() {
  if (menuImages) menuImages->Free();
  menuImages = nullptr;
  delete graphicClasses;
  graphicClasses = nullptr;
}

KL_CLASS_IMPL(TMemoryStreamReadOnly)
KL_CLASS_IMPL(TkxPopupMenuLayout)
KL_CLASS_IMPL(TkxCustomImageProperties)
KL_CLASS_IMPL(TkxImageProperties)
KL_CLASS_IMPL(TkxImageViewData)
KL_CLASS_IMPL(TkxImageViewInfo)
KL_CLASS_IMPL(TkxCustomImage)
KL_CLASS_IMPL(TkxImage)
