/*
 * Wraps a platform image list, tells its links about changes and drives drag images. The platform
 * list is made on first need from the size, mask and colour fields, and is dropped when a change
 * of the fields needs a new one. Bitmaps are handed over as copies that are deleted afterwards,
 * while moves and copies between lists go through icons, which carry image and mask together.
 * Changes end in Change, which BeginUpdate and EndUpdate hold back and merge into one call. The
 * drag class adds a state of its own: a drag must have begun before the image can move, hide or
 * show, and it locks one window at a time.
 */
#include "ImgList.h"

#include <algorithm>

namespace {

const char* const SImageIndexError = "Invalid ImageList Index";
const char* const SImageListAddError = "Unable to add image";
const char* const SReplaceImage = "Unable to Replace Image";
const char* const SInvalidImageSize = "Invalid image size";
const char* const SImageListMoveError = "Unable to move image";

// Indexed by TDrawingStyle, and the next table by TImageType, so their order must follow those
// enumerations.
constexpr UINT kDrawingStyles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
constexpr UINT kImageTypes[] = {0, ILD_MASK};

// The two special colours have platform codes of their own and must be caught before ColorToRGB;
// FromRGBColor maps them back.
COLORREF GetRGBColor(TColor c) {
  if (c == clNone) return CLR_NONE;
  if (c == clDefault) return CLR_DEFAULT;
  return static_cast<COLORREF>(ColorToRGB(c));
}

TColor FromRGBColor(COLORREF c) {
  if (c == CLR_NONE) return clNone;
  if (c == CLR_DEFAULT) return clDefault;
  return static_cast<TColor>(c);
}

// A device-dependent copy of a bitmap for the platform list, which may
// change what it is given (masked adding blacks out the masked pixels).
HBITMAP ColorCopy(TBitmap* Image) {
  if (!Image || Image->Empty()) return nullptr;
  TBitmap copy;
  copy.Assign(Image);
  copy.SetHandleType(bmDDB);
  // Releasing the handle keeps the local bitmap's destructor from deleting it; the caller now has
  // to.
  return copy.ReleaseHandle();
}

// A monochrome copy of the mask; without one, a mask that shows all of an
// image of that size (the platform would keep what the slot had before).
HBITMAP MaskCopy(TBitmap* Mask, TBitmap* Image) {
  TBitmap copy;
  if (Mask && !Mask->Empty()) {
    copy.Assign(Mask);
    copy.SetHandleType(bmDDB);
    copy.SetMonochrome(true);
  } else {
    if (!Image || Image->Empty()) return nullptr;
    copy.SetMonochrome(true);
    copy.SetSize(Image->Width(), Image->Height());
    // Black mask bits mean opaque, so a mask filled with black shows the whole image.
    copy.Canvas()->Brush()->SetColor(clBlack);
    copy.Canvas()->FillRect(Rect(0, 0, Image->Width(), Image->Height()));
  }
  return copy.ReleaseHandle();
}

// Deletes the bitmaps handed to the platform list once it has copied them.
struct OwnedBitmaps {
  HBITMAP image = nullptr, mask = nullptr;
  // Runs on a throw as well, so the adding and replacing methods need no clean-up of their own.
  ~OwnedBitmaps() {
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// TChangeLink

TChangeLink::~TChangeLink() {
  // Leaves the list, which would otherwise call a dead link at its next change.
  if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(sender_);
}

// ---------------------------------------------------------------------------
// TCustomImageList

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
  // BeforeDestruction has normally emptied clients_; this detaches any link that is still
  // registered.
  for (TChangeLink* link : clients_) link->SetSender(nullptr);
  FreeHandle();
}

void TCustomImageList::BeforeDestruction() {
  // The links hear of the list's death while it is still whole.
  std::vector<TChangeLink*> links = clients_;
  // Cleared before the links are told, so a later Change reaches none of them.
  clients_.clear();
  for (TChangeLink* link : links) link->SetSender(nullptr);
  TComponent::BeforeDestruction();
}

// A shared list is only forgotten, not destroyed, because others still use it.
void TCustomImageList::FreeHandle() {
  if (handle_ && !shareImages_) ImageList_Destroy(handle_);
  handle_ = nullptr;
}

void TCustomImageList::HandleNeeded() {
  if (handle_) return;
  UINT flags = ILC_COLORDDB | (masked_ ? ILC_MASK : 0);
  // allocBy_ is both the room at the start and the number of places added when the list is full.
  handle_ = ImageList_Create(width_, height_, flags, allocBy_, allocBy_);
  if (!handle_) throw EInvalidOperation("Invalid ImageList");
  // The colour may have been set before there was a list, when SetBkColor could only store it.
  if (bkColor_ != clNone) ImageList_SetBkColor(handle_, GetRGBColor(bkColor_));
}

HIMAGELIST TCustomImageList::Handle() {
  HandleNeeded();
  return handle_;
}

// Drops the present list and takes size and background colour from the new one, so the fields
// describe what is really drawn. Null keeps the old size, which the next HandleNeeded uses.
void TCustomImageList::SetHandle(HIMAGELIST Value) {
  if (Value == handle_) return;
  FreeHandle();
  handle_ = Value;
  if (Value) {
    int w = 0, h = 0;
    ImageList_GetIconSize(Value, &w, &h);
    width_ = w;
    height_ = h;
    bkColor_ = FromRGBColor(ImageList_GetBkColor(Value));
  }
  Change();
}

void TCustomImageList::SetSize(int AWidth, int AHeight) {
  // Sizes below 1 are raised to 1, so SetSize(0, 16) gives 1x16.
  AWidth = std::max(AWidth, 1);
  AHeight = std::max(AHeight, 1);
  if (AWidth == width_ && AHeight == height_) return;
  width_ = AWidth;
  height_ = AHeight;
  if (handle_) ImageList_SetIconSize(handle_, width_, height_);  // empties the list
  Change();
}

// Does not create the list. An index that passes CheckIndex therefore also proves that handle_ is
// set.
int TCustomImageList::Count() const { return handle_ ? ImageList_GetImageCount(handle_) : 0; }

void TCustomImageList::SetMasked(bool Value) {
  if (Value == masked_) return;
  masked_ = Value;
  // The mask is fixed when a platform list is created, so the list has to go, and its images with
  // it.
  FreeHandle();
  Change();
}

void TCustomImageList::SetBkColor(TColor Value) {
  bkColor_ = Value;
  if (handle_) ImageList_SetBkColor(handle_, GetRGBColor(Value));
  Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
  if (Value == drawingStyle_) return;
  drawingStyle_ = Value;
  Change();
}

void TCustomImageList::SetImageType(TImageType Value) {
  if (Value == imageType_) return;
  imageType_ = Value;
  Change();
}

void TCustomImageList::Assign(TPersistent* Source) {
  if (auto* list = dynamic_cast<TCustomImageList*>(Source)) {
    // Holds back the notifications of Clear, SetSize and AddImages, so that links hear once, when
    // the copy is complete.
    BeginUpdate();
    try {
      Clear();
      SetSize(list->width_, list->height_);
      masked_ = list->masked_;
      allocBy_ = list->allocBy_;
      bkColor_ = list->bkColor_;
      blendColor_ = list->blendColor_;
      drawingStyle_ = list->drawingStyle_;
      imageType_ = list->imageType_;
      // The fields above were set directly; only a newly created list takes up the mask flag and
      // the growth step.
      FreeHandle();
      AddImages(list);
      changed_ = true;
    } catch (...) {
      // The count has to go down on failure too, or the list would stay silent from then on.
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TComponent::Assign(Source);
}

// Only too small an image is refused. A wider one may be a strip: 48x16 added to a 16x16 list
// gives three images. Null passes.
void TCustomImageList::CheckImage(TBitmap* Image) {
  if (Image && (Image->Width() < width_ || Image->Height() < height_))
    throw EInvalidOperation(SInvalidImageSize);
}

void TCustomImageList::CheckIndex(int Index, const char* Msg) const {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation(Msg);
}

// Returns the index of the first new image, or -1 for no image. The mask is ignored when the list
// is not masked.
int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image) return -1;
  HandleNeeded();
  CheckImage(Image);
  OwnedBitmaps b{ColorCopy(Image), masked_ ? MaskCopy(Mask, Image) : nullptr};
  int result = ImageList_Add(handle_, b.image, b.mask);
  if (result < 0) throw EInvalidOperation(SImageListAddError);
  Change();
  return result;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image) return -1;
  if (MaskColor == clNone) return Add(Image, nullptr);
  HandleNeeded();
  CheckImage(Image);
  // The default mask colour is the bottom left pixel. It is looked up before GetRGBColor, which
  // would pass on CLR_DEFAULT instead.
  if (MaskColor == clDefault) MaskColor = Image->Canvas()->Pixels(0, Image->Height() - 1);
  OwnedBitmaps b{ColorCopy(Image)};
  int result = ImageList_AddMasked(handle_, b.image, GetRGBColor(MaskColor));
  if (result < 0) throw EInvalidOperation(SImageListAddError);
  Change();
  return result;
}

int TCustomImageList::AddIcon(TIcon* Image) {
  if (!Image || Image->Empty()) return -1;
  HandleNeeded();
  // Index -1 appends. The platform list copies the icon, so Image keeps its handle.
  int result = ImageList_ReplaceIcon(handle_, -1, Image->Handle());
  if (result < 0) throw EInvalidOperation(SImageListAddError);
  Change();
  return result;
}

// Appends copies of the images of another list; adding a list to itself does nothing, as its count
// would grow with the loop.
void TCustomImageList::AddImages(TCustomImageList* Value) {
  if (!Value || Value == this) return;
  BeginUpdate();
  try {
    HandleNeeded();
    for (int i = 0; i < Value->Count(); ++i) {
      HICON icon = ImageList_GetIcon(Value->Handle(), i, ILD_NORMAL);
      int result = ImageList_ReplaceIcon(handle_, -1, icon);
      // The icon was made for this call and is destroyed before the result is looked at, so a
      // failure does not leak it.
      DestroyIcon(icon);
      if (result < 0) throw EInvalidOperation(SImageListAddError);
      // Only marks the change, since an update is open; EndUpdate sends it.
      Change();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  // Checked first, because the calls below use handle_ without creating it.
  CheckIndex(Index, SReplaceImage);
  CheckImage(Image);
  OwnedBitmaps b{ColorCopy(Image), masked_ ? MaskCopy(Mask, Image) : nullptr};
  if (!ImageList_Replace(handle_, Index, b.image, b.mask)) throw EInvalidOperation(SReplaceImage);
  Change();
}

void TCustomImageList::ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor) {
  CheckIndex(Index, SReplaceImage);
  if (!NewImage) return;
  CheckImage(NewImage);
  if (MaskColor == clNone) {
    Replace(Index, NewImage, nullptr);
    // Replace has sent the change already.
    return;
  }
  if (MaskColor == clDefault) MaskColor = NewImage->Canvas()->Pixels(0, NewImage->Height() - 1);
  // The mask is made the way AddMasked makes it, in a scratch list of one image.
  HIMAGELIST scratch = ImageList_Create(width_, height_, ILC_COLORDDB | ILC_MASK, 1, 1);
  OwnedBitmaps b{ColorCopy(NewImage)};
  HICON icon = nullptr;
  // The new image is number 0 of the scratch list, and taking it out as an icon brings the mask
  // along.
  if (scratch && ImageList_AddMasked(scratch, b.image, GetRGBColor(MaskColor)) >= 0)
    icon = ImageList_GetIcon(scratch, 0, ILD_NORMAL);
  if (scratch) ImageList_Destroy(scratch);
  // -1 stands for a failure at an earlier step as well, so scratch list and icon are freed before
  // the one throw below.
  int result = icon ? ImageList_ReplaceIcon(handle_, Index, icon) : -1;
  if (icon) DestroyIcon(icon);
  if (result < 0) throw EInvalidOperation(SReplaceImage);
  Change();
}

void TCustomImageList::ReplaceIcon(int Index, TIcon* Image) {
  CheckIndex(Index, SReplaceImage);
  if (!Image || Image->Empty()) return;
  if (ImageList_ReplaceIcon(handle_, Index, Image->Handle()) < 0)
    throw EInvalidOperation(SReplaceImage);
  Change();
}

void TCustomImageList::Delete(int Index) {
  CheckIndex(Index, SImageIndexError);
  // The images behind it move down by one place.
  ImageList_Remove(handle_, Index);
  Change();
}

void TCustomImageList::Clear() {
  // Index -1 removes all images; the platform list itself stays, with its size and flags.
  if (handle_) ImageList_Remove(handle_, -1);
  Change();
}

// Takes the images between the two places out as icons, rotates them and writes them back, so the
// number of images and those outside the range stay as they are.
void TCustomImageList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex, SImageListMoveError);
  CheckIndex(NewIndex, SImageListMoveError);
  // The images from the lower to the higher index, rotated by one place.
  const int low = std::min(CurIndex, NewIndex), high = std::max(CurIndex, NewIndex);
  std::vector<HICON> icons;
  for (int i = low; i <= high; ++i) icons.push_back(ImageList_GetIcon(handle_, i, ILD_NORMAL));
  // With A B C D, Move(0, 2) rotates A B C to the left, giving B C A; Move(2, 0) rotates it to the
  // right, giving C A B. D is not touched.
  if (CurIndex < NewIndex)
    std::rotate(icons.begin(), icons.begin() + 1, icons.end());
  else
    std::rotate(icons.rbegin(), icons.rbegin() + 1, icons.rend());
  bool ok = true;
  for (int i = low; i <= high; ++i) {
    // After one failure nothing more is written, but the loop goes on so that the remaining icons
    // are destroyed.
    ok = ok && icons[i - low] && ImageList_ReplaceIcon(handle_, i, icons[i - low]) >= 0;
    if (icons[i - low]) DestroyIcon(icons[i - low]);
  }
  if (!ok) throw EInvalidOperation(SImageListMoveError);
  Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, drawingStyle_, imageType_, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
  // Without a platform list there are no images, and drawing does not create one.
  if (!handle_) return;
  DoDraw(Index, Canvas, X, Y, kDrawingStyles[ADrawingStyle] | kImageTypes[AImageType], Enabled);
}

// Style and the list's colours matter only for enabled images; the greyed form takes nothing but
// the shape.
void TCustomImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, UINT Style, bool Enabled) {
  if (Enabled) {
    ImageList_DrawEx(handle_, Index, Canvas->Handle(), X, Y, 0, 0, GetRGBColor(bkColor_),
                     GetRGBColor(blendColor_), Style);
    return;
  }
  // Greyed: the image's shape in black on a white monochrome bitmap, then
  // that shape in the highlight colour one pixel down and right, and in the
  // shadow colour on top.
  if (!monoBitmap_) {
    monoBitmap_ = std::make_unique<TBitmap>();
    monoBitmap_->SetMonochrome(true);
  }
  // The bitmap is kept between calls, so its size has to follow the list's and old pixels have to
  // be wiped.
  monoBitmap_->SetSize(width_, height_);
  TCanvas* mono = monoBitmap_->Canvas();
  mono->Brush()->SetColor(clWhite);
  mono->FillRect(Rect(0, 0, width_, height_));
  ImageList_DrawEx(handle_, Index, mono->Handle(), 0, 0, 0, 0, CLR_DEFAULT, 0, ILD_NORMAL);
  // Where the source is white the brush colour is painted, where it is black the target stays.
  const DWORD ropDSPDxax = 0x00E20746;
  HDC src = mono->Handle();
  for (int pass = 0; pass < 2; ++pass) {
    Canvas->Brush()->SetColor(pass == 0 ? clBtnHighlight : clBtnShadow);
    HDC dst = Canvas->Handle();
    // Blitting from monochrome turns black pixels into the text colour and white ones into the
    // background colour. This pair swaps them, so the black shape becomes the white part that
    // takes the brush.
    COLORREF oldText = SetTextColor(dst, RGB(255, 255, 255));
    COLORREF oldBk = ::SetBkColor(dst, RGB(0, 0, 0));
    BitBlt(dst, X + 1 - pass, Y + 1 - pass, width_, height_, src, 0, 0, ropDSPDxax);
    // The DC belongs to the caller's canvas, so its colours are put back after each pass.
    SetTextColor(dst, oldText);
    ::SetBkColor(dst, oldBk);
  }
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  // A bad index gives false here, where the changing methods throw.
  if (!Image || !handle_ || Index < 0 || Index >= Count()) return false;
  Image->SetSize(width_, height_);
  Draw(Image->Canvas(), 0, 0, Index);
  return true;
}

bool TCustomImageList::GetIcon(int Index, TIcon* Image) {
  if (!Image || !handle_ || Index < 0 || Index >= Count()) return false;
  // SetHandle takes over the new icon, so it is not destroyed here.
  Image->SetHandle(ImageList_GetIcon(handle_, Index, kDrawingStyles[drawingStyle_]));
  return true;
}

// A link belongs to one list at a time: registering it here takes it off its former list, and
// registering it twice has no effect.
void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value || std::find(clients_.begin(), clients_.end(), Value) != clients_.end()) return;
  if (Value->Sender() && Value->Sender() != this) Value->Sender()->UnRegisterChanges(Value);
  Value->SetSender(this);
  clients_.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto it = std::find(clients_.begin(), clients_.end(), Value);
  // A link of another list is left alone, its sender included.
  if (it == clients_.end()) return;
  clients_.erase(it);
  Value->SetSender(nullptr);
}

// Nested updates count, so only the outermost call notifies; a surplus call does not push the
// count below zero.
void TCustomImageList::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0 && changed_) {
    // Reset before notifying, and no member is touched after Change, because a handler may free
    // the list.
    changed_ = false;
    Change();
  }
}

void TCustomImageList::Change() {
  if (updateCount_ > 0) {
    changed_ = true;
    return;
  }
  // A handler may unregister links or free the list itself.
  TLiveToken alive(this);
  // The loop runs over a copy, as handlers can alter clients_.
  std::vector<TChangeLink*> links = clients_;
  for (TChangeLink* link : links) {
    // A link removed by an earlier handler may be freed already, so its pointer is looked up
    // before it is used.
    if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) continue;
    link->Change();
    // From here on the members are gone, OnChange among them.
    if (!alive) return;
  }
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TDragImageList

void TDragImageList::BeforeDestruction() {
  // The drag ends while the platform list still exists.
  if (dragging_) EndDrag();
  TCustomImageList::BeforeDestruction();
}

// Remembers image and hot spot for the next BeginDrag. It returns false while there is no platform
// list.
bool TDragImageList::SetDragImage(int Index, int HotSpotX, int HotSpotY) {
  if (!HandleAllocated()) return false;
  dragIndex_ = Index;
  hotSpot_ = TPoint(HotSpotX, HotSpotY);
  if (dragging_) {
    // Changing the image while dragging: a new drag image at the same place.
    ImageList_EndDrag();
    if (!ImageList_BeginDrag(Handle(), Index, HotSpotX, HotSpotY)) return false;
  }
  return true;
}

// If a drag is running, only the window lock moves to Window; the drag image is not begun again.
bool TDragImageList::BeginDrag(HWND Window, int X, int Y) {
  if (!HandleAllocated()) return false;
  if (!dragging_) {
    if (!ImageList_BeginDrag(Handle(), dragIndex_, hotSpot_.X, hotSpot_.Y)) return false;
  }
  dragging_ = true;
  if (!DragLock(Window, X, Y)) {
    // Without a window to show it the drag is undone, so dragging_ is true only for a drag that
    // started fully.
    ImageList_EndDrag();
    dragging_ = false;
    return false;
  }
  return true;
}

bool TDragImageList::DragLock(HWND Window, int XPos, int YPos) {
  if (!HandleAllocated()) return false;
  if (Window == dragHandle_) return true;
  // The former window is left before the new one is entered, as dragHandle_ has room for one.
  DragUnlock();
  dragHandle_ = Window;
  return ImageList_DragEnter(Window, XPos, YPos) != FALSE;
}

void TDragImageList::DragUnlock() {
  if (dragHandle_) {
    ImageList_DragLeave(dragHandle_);
    // Cleared, so a second call does nothing and a later DragLock on the same window enters it
    // again.
    dragHandle_ = nullptr;
  }
}

bool TDragImageList::DragMove(int X, int Y) {
  if (!dragging_) return false;
  return ImageList_DragMove(X, Y) != FALSE;
}

bool TDragImageList::EndDrag() {
  if (!dragging_) return false;
  // The window is left first, while the drag image still exists.
  DragUnlock();
  ImageList_EndDrag();
  dragging_ = false;
  dragCursor_ = crNone;
  return true;
}

void TDragImageList::HideDragImage() {
  // Changes only whether the image shows; the window lock and the drag go on.
  if (dragging_) ImageList_DragShowNolock(FALSE);
}

void TDragImageList::ShowDragImage() {
  if (dragging_) ImageList_DragShowNolock(TRUE);
}

// The list has no owner. SetSize only stores the size, as the platform list is made on first need.
TImageList* TImageList::CreateSize(int AWidth, int AHeight) {
  TImageList* list = Create<TImageList>(nullptr);
  list->SetSize(AWidth, AHeight);
  return list;
}

KL_CLASS_IMPL(TChangeLink)
KL_CLASS_IMPL(TCustomImageList)
KL_CLASS_IMPL(TDragImageList)
KL_CLASS_IMPL(TImageList)
