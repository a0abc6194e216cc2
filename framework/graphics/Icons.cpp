/*
 * Turns .ico bytes into a platform icon and an icon handle back into .ico bytes. An icon may hold
 * the bytes in image_, a handle in handle_, or both: loading and assigning fill the bytes, and
 * HandleNeeded makes the handle from them by way of Directory, which checks them, and BestEntry,
 * which picks one image. Saving goes the other way through IcoOfHandle when there is only a
 * handle. NewImage swaps both parts together and measures the new handle. A wanted size has to be
 * set while there is no handle, because HandleNeeded reads requested_ when it makes one.
 */
#include "Icons.h"

#include <cstring>

namespace {

#pragma pack(push, 2)
// Both structs are copied byte for byte from and to .ico data, so field order and packing are the
// file format.
struct IconDir {
  WORD reserved;
  WORD type;  // 1: icon
  WORD count;
};
struct IconDirEntry {
  BYTE width;  // 0: 256
  BYTE height;
  BYTE colorCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInRes;
  // Counted from the first byte of the .ico data, not from the end of the directory.
  DWORD imageOffset;
};
#pragma pack(pop)
static_assert(sizeof(IconDir) == 6 && sizeof(IconDirEntry) == 16);

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic(SInvalidIcon); }

// Whether an entry's image is PNG-coded; the platform's PNG reader checks
// those itself.
bool IsPngImage(const uint8_t* Image, uint64_t Bytes) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length is compared first, so memcmp never reads past an image shorter than the signature.
  return Bytes >= sizeof signature && std::memcmp(Image, signature, sizeof signature) == 0;
}

// Whether a bitmap-coded image of Bytes bytes holds all that its header
// promises. The platform's icon reader trusts the header's sizes and reads
// wherever they lead, so nothing reaches it unchecked.
// All sums are 64-bit: the fields are 32-bit and may be anything.
bool BitmapImageFits(const uint8_t* Image, uint64_t Bytes) {
  BITMAPINFOHEADER h;
  if (Bytes < sizeof h) return false;
  // Copied out rather than cast, since an image may start at an offset that is not aligned for the
  // struct.
  std::memcpy(&h, Image, sizeof h);
  if (h.biSize < sizeof h || h.biSize > Bytes) return false;
  if (h.biWidth < 1 || h.biWidth > 256) return false;
  // The height counts the colour rows and the mask rows.
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
  // At most 256 colour rows plus 256 mask rows. The value was widened before negation, so even the
  // lowest 32-bit height has a positive counterpart.
  if (height < 1 || height > 512) return false;
  const uint64_t bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // Compressed rows would be read by lengths of their own.
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
  // With a plain 40-byte header the three colour masks follow it as separate DWORDs; a longer
  // header has them inside biSize already.
  const uint64_t masks = h.biCompression == BI_BITFIELDS && h.biSize == sizeof h ? 3 : 0;
  // A zero biClrUsed means a full palette at 8 bits or fewer, so 4 bits give 16 entries; deeper
  // images then have none.
  const uint64_t colours = h.biClrUsed ? h.biClrUsed : bits <= 8 ? uint64_t{1} << bits : 0;
  const uint64_t width = static_cast<uint64_t>(h.biWidth);
  // Rows are padded to whole DWORDs: 17 pixels of 4 bits are 68 bits, (68 + 31) / 32 = 3, so 12
  // bytes; the mask row of the same width takes 4.
  const uint64_t colourRow = (width * bits + 31) / 32 * 4;
  const uint64_t maskRow = (width + 31) / 32 * 4;
  const uint64_t rows = static_cast<uint64_t>(height + 1) / 2;
  // A 32x32 image of 32 bits has a header height of 64, so 32 rows: 40 + 0 + (128 + 4) * 32 = 4264
  // bytes.
  const uint64_t needed = h.biSize + (masks + colours) * 4 + (colourRow + maskRow) * rows;
  return needed <= Bytes;
}

// The directory of .ico bytes, checked against the bytes' length, and each
// image against what its own header claims.
std::vector<IconDirEntry> Directory(const std::vector<uint8_t>& ico) {
  if (ico.size() < sizeof(IconDir)) InvalidIcon();
  IconDir dir;
  std::memcpy(&dir, ico.data(), sizeof dir);
  if (dir.reserved != 0 || dir.type != 1 || dir.count == 0) InvalidIcon();
  // The count is 16 bits wide, so the product is at most 65535 * 16 = 1048560 and cannot overflow.
  if (ico.size() < sizeof dir + dir.count * sizeof(IconDirEntry)) InvalidIcon();
  std::vector<IconDirEntry> entries(dir.count);
  std::memcpy(entries.data(), ico.data() + sizeof dir, dir.count * sizeof(IconDirEntry));
  // The offset is compared before it is subtracted, so the unsigned difference cannot wrap round.
  for (const IconDirEntry& e : entries)
    if (e.bytesInRes == 0 || e.imageOffset > ico.size() ||
        e.bytesInRes > ico.size() - e.imageOffset)
      InvalidIcon();
  // A second pass, because the images may be read only after the bounds above hold.
  for (const IconDirEntry& e : entries) {
    const uint8_t* image = ico.data() + e.imageOffset;
    if (!IsPngImage(image, e.bytesInRes) && !BitmapImageFits(image, e.bytesInRes)) InvalidIcon();
  }
  return entries;
}

int EntrySize(BYTE v) { return v == 0 ? 256 : v; }

// Bits per pixel times planes gives the colour depth of the whole screen; the borrowed screen DC
// has to be given back.
int ScreenBits() {
  HDC dc = GetDC(nullptr);
  int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  return bits;
}

// The entry of the wanted size with the most colours the screen shows; else
// the first one.
int BestEntry(const std::vector<IconDirEntry>& entries, TSize want) {
  int best = -1, bestBits = -1;
  const int screen = ScreenBits();
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const IconDirEntry& e = entries[i];
    if (EntrySize(e.width) != want.cx || EntrySize(e.height) != want.cy) continue;
    // Without a bit count the depth is estimated: 4 bits if the entry names a number of colours,
    // else 8.
    int bits = e.bitCount ? e.bitCount : (e.colorCount ? 4 : 8);
    if (bits > screen) continue;
    // The strict comparison keeps the earlier of two entries of equal depth.
    if (bits > bestBits) {
      best = i;
      bestBits = bits;
    }
  }
  // Index 0 exists, since Directory refuses an empty directory.
  return best >= 0 ? best : 0;
}

// Measures the icon by its bitmaps; an icon that cannot be queried gives a default TSize.
TSize SizeOfIcon(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return TSize();
  BITMAP bm{};
  TSize size;
  if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bm, &bm)) {
    size = TSize(bm.bmWidth, bm.bmHeight);
  } else if (info.hbmMask && GetObjectA(info.hbmMask, sizeof bm, &bm)) {
    size = TSize(bm.bmWidth, bm.bmHeight / 2);  // mask and image one above the other
  }
  // GetIconInfo makes new bitmaps for its caller, which leak unless they are deleted here.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return size;
}

// One-image .ico bytes of an icon handle: 32-bit colours and the AND mask.
std::vector<uint8_t> IcoOfHandle(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) InvalidIcon();
  TSize size = SizeOfIcon(icon);
  const int w = size.cx, h = size.cy;
  // One bit per pixel, padded to DWORDs: 48 pixels give (48 + 31) / 32 = 2, so 8 bytes.
  const int maskStride = ((w + 31) / 32) * 4;
  std::vector<uint8_t> colour(static_cast<size_t>(w) * h * 4),
      mask(static_cast<size_t>(maskStride) * h);
  HDC dc = CreateCompatibleDC(nullptr);
  // GetDIBits writes a colour table behind the header when asked for 1-bit data, hence the room
  // for two entries.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } bi{};
  bi.header.biSize = sizeof(BITMAPINFOHEADER);
  bi.header.biWidth = w;
  // A positive height asks for the bottom row first, the order in which .ico images store their
  // rows.
  bi.header.biHeight = h;
  bi.header.biPlanes = 1;
  bi.header.biBitCount = 32;
  if (info.hbmColor)
    GetDIBits(dc, info.hbmColor, 0, h, colour.data(), reinterpret_cast<BITMAPINFO*>(&bi),
              DIB_RGB_COLORS);
  bi.header.biBitCount = 1;
  // Without a colour bitmap, hbmMask is twice as high and holds mask and image, so both halves are
  // fetched.
  bi.header.biHeight = info.hbmColor ? h : h * 2;
  std::vector<uint8_t> maskAll(static_cast<size_t>(maskStride) * bi.header.biHeight);
  GetDIBits(dc, info.hbmMask, 0, bi.header.biHeight, maskAll.data(),
            reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  // A monochrome icon keeps its AND mask in the upper (last stored) half.
  std::memcpy(mask.data(), maskAll.data() + (info.hbmColor ? 0 : maskStride * h), mask.size());
  if (!info.hbmColor) {
    // Its image is the lower half: expand it to colours.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1 in its row.
        bool white = maskAll[static_cast<size_t>(y) * maskStride + x / 8] & (0x80 >> (x % 8));
        uint32_t v = white ? 0xFFFFFF : 0;
        std::memcpy(&colour[(static_cast<size_t>(y) * w + x) * 4], &v, 4);
      }
  }
  DeleteDC(dc);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);

  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  // The header's height counts colour and mask rows together, as BitmapImageFits expects.
  ih.biHeight = h * 2;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biSizeImage = static_cast<DWORD>(colour.size() + mask.size());
  IconDir dir{0, 1, 1};
  // 256 does not fit in a byte and is written as 0, which EntrySize reads back.
  IconDirEntry entry{static_cast<BYTE>(w >= 256 ? 0 : w),
                     static_cast<BYTE>(h >= 256 ? 0 : h),
                     0,
                     0,
                     1,
                     32,
                     static_cast<DWORD>(sizeof ih + ih.biSizeImage),
                     static_cast<DWORD>(sizeof dir + sizeof entry)};
  // The image starts at 6 + 16 = 22. For 32x32 the total is 22 + 40 + 4096 + 128 = 4286 bytes.
  std::vector<uint8_t> ico(sizeof dir + sizeof entry + entry.bytesInRes);
  uint8_t* p = ico.data();
  std::memcpy(p, &dir, sizeof dir);
  std::memcpy(p += sizeof dir, &entry, sizeof entry);
  std::memcpy(p += sizeof entry, &ih, sizeof ih);
  std::memcpy(p += sizeof ih, colour.data(), colour.size());
  std::memcpy(p + colour.size(), mask.data(), mask.size());
  return ico;
}

}  // namespace

TIcon::TIcon() = default;

TIcon::~TIcon() {
  if (handle_) DestroyIcon(handle_);
}

// Takes ownership of the handle and destroys the one held before, unless it is the same one.
// Callers send Changed themselves.
void TIcon::NewImage(HICON handle, std::vector<uint8_t> image) {
  if (handle_ && handle_ != handle) DestroyIcon(handle_);
  handle_ = handle;
  image_ = std::move(image);
  size_ = handle ? SizeOfIcon(handle) : TSize();
}

void TIcon::Assign(TPersistent* Source) {
  if (!Source) {
    NewImage(nullptr, {});
    Changed(this);
    return;
  }
  if (auto* icon = dynamic_cast<TIcon*>(Source)) {
    if (icon == this) return;
    // The wanted size goes along, so that this icon picks the same entry from the copied bytes.
    requested_ = icon->requested_;
    // Bytes are enough, as HandleNeeded makes the handle later. An icon with only a handle is
    // duplicated, so each object destroys its own.
    if (!icon->image_.empty())
      NewImage(nullptr, icon->image_);
    else
      NewImage(icon->handle_ ? CopyIcon(icon->handle_) : nullptr, {});
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

// Does nothing if there is a handle already or no bytes to make one from; otherwise it throws
// EInvalidGraphic when it fails.
void TIcon::HandleNeeded() {
  if (handle_ || image_.empty()) return;
  std::vector<IconDirEntry> entries = Directory(image_);
  TSize want = requested_.cx > 0 ? requested_
                                 : TSize(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  const IconDirEntry& e = entries[BestEntry(entries, want)];
  HICON h = CreateIconFromResourceEx(image_.data() + e.imageOffset, e.bytesInRes, TRUE, 0x00030000,
                                     EntrySize(e.width), EntrySize(e.height), LR_DEFAULTCOLOR);
  if (!h) InvalidIcon();
  handle_ = h;
  size_ = SizeOfIcon(h);
}

// Null for an empty icon. The handle still belongs to this object, unlike the one from
// ReleaseHandle.
HICON TIcon::Handle() {
  HandleNeeded();
  return handle_;
}

void TIcon::SetHandle(HICON Value) {
  // The same handle still goes on to NewImage if there are bytes, which drops them and keeps the
  // handle.
  if (Value == handle_ && image_.empty()) return;
  NewImage(Value, {});
  Changed(this);
}

HICON TIcon::ReleaseHandle() {
  HandleNeeded();
  HICON h = handle_;
  handle_ = nullptr;
  // With bytes left, the next HandleNeeded makes a new handle; without them the icon is now empty.
  if (image_.empty()) size_ = TSize();
  return h;
}

int TIcon::Width() {
  if (Empty()) return requested_.cx;
  HandleNeeded();
  return size_.cx;
}

int TIcon::Height() {
  if (Empty()) return requested_.cy;
  HandleNeeded();
  return size_.cy;
}

void TIcon::SetWidth(int Value) {
  if (handle_) throw EInvalidGraphicOperation(SChangeIconSize);
  requested_.cx = Value;
  // The first dimension set also fills the other: SetWidth(16) wants 16x16, and SetHeight(32)
  // after it 16x32.
  if (requested_.cy == 0) requested_.cy = Value;
}

void TIcon::SetHeight(int Value) {
  if (handle_) throw EInvalidGraphicOperation(SChangeIconSize);
  requested_.cy = Value;
  if (requested_.cx == 0) requested_.cx = Value;
}

// Reads the directory to learn where the icon ends, then goes back and reads it whole. The icon
// may start anywhere in the stream, and data after it stays unread.
void TIcon::LoadFromStream(TStream* Stream) {
  const int64_t start = Stream->Position();
  IconDir dir{};
  if (Stream->Read(&dir, sizeof dir) != sizeof dir) InvalidIcon();
  if (dir.reserved != 0 || dir.type != 1 || dir.count == 0) InvalidIcon();
  std::vector<IconDirEntry> entries(dir.count);
  const int dirBytes = static_cast<int>(dir.count * sizeof(IconDirEntry));
  if (Stream->Read(entries.data(), dirBytes) != dirBytes) InvalidIcon();
  // The file ends with the last image.
  int64_t end = sizeof dir + dirBytes;
  for (const IconDirEntry& e : entries)
    end = std::max<int64_t>(end, int64_t{e.imageOffset} + e.bytesInRes);
  // Compared with what the stream has left before the buffer is allocated, so a false size in an
  // entry cannot ask for a huge one.
  if (end > Stream->Size() - start) InvalidIcon();
  std::vector<uint8_t> ico(static_cast<size_t>(end));
  Stream->SetPosition(start);
  Stream->ReadBuffer(ico.data(), static_cast<int>(end));
  // Called for its checks alone. It throws before NewImage, so bad bytes leave the present picture
  // in place.
  Directory(ico);
  NewImage(nullptr, std::move(ico));
  HandleNeeded();  // a picture the platform cannot read fails here, not when drawn
  Changed(this);
}

void TIcon::SaveToStream(TStream* Stream) {
  // The bytes made from the handle are kept, so later saves write the same ones. An empty icon
  // writes nothing.
  if (image_.empty() && handle_) image_ = IcoOfHandle(handle_);
  if (!image_.empty()) Stream->WriteBuffer(image_.data(), static_cast<int>(image_.size()));
}

// The image is stretched to the rectangle; an empty icon draws nothing.
void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
  HandleNeeded();
  if (!handle_) return;
  DrawIconEx(ACanvas->Handle(), Rect.Left, Rect.Top, handle_, Rect.Width(), Rect.Height(), 0,
             nullptr, DI_NORMAL);
}

KL_CLASS_IMPL(TIcon)
