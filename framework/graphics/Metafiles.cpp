/*
 * Keeps a picture as one enhanced metafile handle, whichever of two file formats it came in.
 * Loading tells the formats apart by the first four bytes, reads the whole metafile into memory,
 * walks its records to check them, and only then hands it to the system; a Windows metafile is
 * converted on the way. The picture's size is kept separately in hundredths of a millimetre, and
 * enhanced_ and inch_ remember how to write it back. TMetafileCanvas records drawing and delivers
 * it to its metafile when destroyed.
 */
#include "Metafiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

#pragma pack(push, 2)
// The header in front of a Windows metafile on file.
struct PlaceableHeader {
  DWORD key;  // 0x9AC6CDD7
  WORD handle;
  SHORT left, top, right, bottom;
  WORD inch;
  DWORD reserved;
  WORD checksum;
};
#pragma pack(pop)
// Without the packing the struct would be padded to 24 bytes, and reading it would swallow the
// first two bytes of the METAHEADER behind it.
static_assert(sizeof(PlaceableHeader) == 22);

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;

[[noreturn]] void InvalidMetafile() { throw EInvalidGraphic(SInvalidMetafile); }

// Exclusive-or of the ten words (20 bytes) in front of the checksum field, so the field itself
// does not count. Saving has to call it after the other fields are set.
WORD Checksum(const PlaceableHeader& h) {
  const WORD* w = reinterpret_cast<const WORD*>(&h);
  WORD sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= w[i];
  return sum;
}

}  // namespace

TMetafile::~TMetafile() {
  if (handle_) DeleteEnhMetaFile(handle_);
}

// Takes ownership of h and deletes the previous handle, unless it is the same one. The size is
// taken from the frame in the header; callers that know a better one set it afterwards. Changed is
// left to them too.
void TMetafile::NewHandle(HENHMETAFILE h) {
  if (handle_ && handle_ != h) DeleteEnhMetaFile(handle_);
  handle_ = h;
  mmWidth_ = mmHeight_ = 0;
  if (h) {
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(h, sizeof header, &header);
    mmWidth_ = header.rclFrame.right - header.rclFrame.left;
    mmHeight_ = header.rclFrame.bottom - header.rclFrame.top;
  }
}

void TMetafile::Assign(TPersistent* Source) {
  if (!Source) {
    NewHandle(nullptr);
    Changed(this);
    return;
  }
  if (auto* m = dynamic_cast<TMetafile*>(Source)) {
    if (m == this) return;
    NewHandle(m->handle_ ? CopyEnhMetaFileA(m->handle_, nullptr) : nullptr);
    // Overrides the size NewHandle took from the frame, since the source's may have been set
    // separately through SetMMWidth or SetMMHeight.
    mmWidth_ = m->mmWidth_;
    mmHeight_ = m->mmHeight_;
    enhanced_ = m->enhanced_;
    inch_ = m->inch_;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TMetafile::SetHandle(HENHMETAFILE Value) {
  if (Value == handle_) return;
  NewHandle(Value);
  Changed(this);
}

// The caller becomes the owner and has to delete the handle. The stored size stays, and Changed is
// not called.
HENHMETAFILE TMetafile::ReleaseHandle() {
  HENHMETAFILE h = handle_;
  handle_ = nullptr;
  return h;
}

// Changes only the stated size; the records in the handle stay as they are and are stretched when
// drawn.
void TMetafile::SetMMWidth(int Value) {
  if (mmWidth_ == Value) return;
  mmWidth_ = Value;
  Changed(this);
}

void TMetafile::SetMMHeight(int Value) {
  if (mmHeight_ == Value) return;
  mmHeight_ = Value;
  Changed(this);
}

// The size is in hundredths of a millimetre, 2540 to the inch: 5080 at 96 pixels per inch is 192
// pixels.
int TMetafile::Width() { return MulDiv(mmWidth_, ScreenPixelsPerInch(), 2540); }
int TMetafile::Height() { return MulDiv(mmHeight_, ScreenPixelsPerInch(), 2540); }
void TMetafile::SetWidth(int Value) { SetMMWidth(MulDiv(Value, 2540, ScreenPixelsPerInch())); }
void TMetafile::SetHeight(int Value) { SetMMHeight(MulDiv(Value, 2540, ScreenPixelsPerInch())); }

namespace {

// Copies the bytes because p need not be aligned for a 32-bit read.
uint32_t ReadDWord(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool DibFits(const BYTE* r, uint32_t size, size_t AFields);

// Every record of a Windows metafile lies within its data and the last one
// ends it; the object indexes, counts and bitmaps the playback reads agree
// with the record and the header's object table, which the system's metafile
// functions trust.
void CheckWinMetafileRecords(const std::vector<BYTE>& bits) {
  const METAHEADER* mh = reinterpret_cast<const METAHEADER*>(bits.data());
  // The header gives its own size in 16-bit words: 9 words are 18 bytes, where the first record
  // starts.
  size_t pos = size_t{mh->mtHeaderSize} * 2;
  if (pos < sizeof(METAHEADER) || pos > bits.size()) InvalidMetafile();
  // Mirrors the object table of the playback: a creating record fills a slot, a deleting one
  // empties it, and a record that names an object must name a filled slot.
  std::vector<bool> used(mh->mtNoObjects, false);
  for (;;) {
    // A record has at least six bytes, a 32-bit size in words and a 16-bit function. pos never
    // passes the end, so the subtraction cannot wrap.
    if (bits.size() - pos < 6) InvalidMetafile();
    // Doubled in 64 bits, so that a huge word count cannot wrap round to a small size.
    const uint64_t size = uint64_t{ReadDWord(&bits[pos])} * 2;
    if (size < 6 || size > bits.size() - pos) InvalidMetafile();
    const BYTE* r = &bits[pos];
    const uint16_t function = static_cast<uint16_t>(r[4] | r[5] << 8);
    const uint64_t params = (size - 6) / 2;
    // A parameter beyond the record reads as 0xFFFFFFFF, which no 16-bit parameter can equal and
    // which is past the end of any object table, so object() fails for it.
    auto param = [&](uint64_t i) -> uint32_t {
      return i < params ? static_cast<uint32_t>(r[6 + i * 2] | r[7 + i * 2] << 8) : 0xFFFFFFFFu;
    };
    auto object = [&](uint64_t i) { return param(i) < used.size() && used[param(i)]; };
    bool fits = true;
    switch (function) {
      case 0x00F7:
      case 0x01F9:
      case 0x02FA:
      case 0x02FB:
      case 0x02FC:
      case 0x06FF:
      case 0x0142:
      case 0x02FD:
      case 0x06FE:
      case 0x00F8: {
        // A new object takes the first free slot.
        auto slot = std::find(used.begin(), used.end(), false);
        // More live objects than the header declared.
        if (slot == used.end()) InvalidMetafile();
        *slot = true;
        // Two parameters precede the bitmap header: 6 + 4 = 10 bytes. Testing params first keeps
        // size - 10 from wrapping.
        if (function == 0x0142) fits = params >= 2 && size - 10 >= sizeof(BITMAPINFOHEADER);
        break;
      }
      case 0x01F0:  // delete object
        fits = object(0);
        // The slot may be used again: with 0, 1 and 2 filled, deleting 1 makes the next new object
        // number 1.
        if (fits) used[param(0)] = false;
        break;
      case 0x012D:
      case 0x0234:
      case 0x012C:
      case 0x012A:
      case 0x012B:
        fits = object(0);
        break;
      case 0x0228:  // fill region: region, brush
        fits = object(0) && object(1);
        break;
      case 0x0429:  // frame region: region, brush, then sizes
        fits = object(0) && object(1);
        break;
      case 0x0037:
      case 0x0436:  // palette entries: start, count, entries
        // Each entry takes two words after the start and the count, so 3 entries need 8
        // parameters.
        fits = params >= 3 && param(1) * 2 <= params - 2;
        break;
      case 0x0139:  // resize palette
        fits = params >= 1;
        break;
      case 0x0324:
      case 0x0325:  // polygon, polyline: count, points
        // A point is two words: 4 points need 1 + 8 = 9 parameters.
        fits = params >= 1 && uint64_t{param(0)} * 2 <= params - 1;
        break;
      case 0x0538: {  // poly-polygon: count, counts, points
        // Two polygons of 3 and 5 points need 1 count, 2 point counts and 16 words of points, 19
        // parameters in all. The number of polygons is checked first, so the sum reads only counts
        // inside the record.
        const uint64_t polys = params >= 1 ? param(0) : 0;
        if (params < 1 || polys > params - 1) {
          fits = false;
          break;
        }
        uint64_t points = 0;
        for (uint64_t i = 0; i < polys; ++i) points += param(1 + i);
        fits = points * 2 <= params - 1 - polys;
        break;
      }
      case 0x0521:  // text out: count, string (padded), y, x
        // Characters are bytes padded to whole words: 5 characters take 3 words, and with the
        // count, y and x the record needs 6.
        fits = params >= 3 && (uint64_t{param(0)} + 1) / 2 <= params - 3;
        break;
      case 0x0A32: {  // extended text out: y, x, count, options, [rect], string, [dx]
        if (params < 4) {
          fits = false;
          break;
        }
        const uint64_t count = param(2);
        // The rectangle is present only when one of these two options is set, and it moves the
        // string by four words.
        const uint64_t rect = param(3) & (ETO_CLIPPED | ETO_OPAQUE) ? 4 : 0;
        fits = 4 + rect + (count + 1) / 2 <= params;
        // What is left after the string is the array of character spacings, one word each. With 5
        // characters and a rectangle the string ends at 4 + 4 + 3 = 11 words, so either nothing
        // follows or at least 5 more. The minimum keeps the subtraction from wrapping.
        const uint64_t left = params - std::min(params, 4 + rect + (count + 1) / 2);
        if (fits && left > 0) fits = left >= count;
        break;
      }
      case 0x0626:  // escape: function, count, data
        fits = params >= 2 && (uint64_t{param(1)} + 1) / 2 <= params - 2;
        break;
      case 0x0940:
      case 0x0B41:
      case 0x0F43:
      case 0x0D33:
      case 0x0922:
      case 0x0B23:
      case 0x0941:
      case 0x0B42: {
        // Bitmap records: the packed bitmap follows the fixed parameters.
        const uint64_t fixed = function == 0x0940   ? 8
                               : function == 0x0B41 ? 10
                               : function == 0x0F43 ? 11
                               : function == 0x0D33 ? 9
                                                    : 0;
        if (fixed == 0 || params <= fixed + 1) {
          // Old bitmap records and those without a source are refused when damaged.
          fits = fixed == 0 ? false : true;
          break;
        }
        // Byte offset of the packed bitmap in the record: 11 fixed parameters put it at 6 + 22 =
        // 28.
        const size_t at = 6 + static_cast<size_t>(fixed) * 2;
        const uint32_t rest = static_cast<uint32_t>(size - at);
        // Build the four fields DibFits reads: the info, then the bits after it.
        std::vector<BYTE> record(r + at, r + size);
        if (record.size() < sizeof(BITMAPINFOHEADER)) {
          fits = false;
          break;
        }
        const BYTE* info = record.data();
        const uint32_t headerSize = ReadDWord(info);
        const uint16_t bitCount = static_cast<uint16_t>(info[14] | info[15] << 8);
        uint32_t colors = headerSize >= 36 ? ReadDWord(info + 32) : 0;
        // A colour count of 0 means the full table for the depth, 256 entries at 8 bits.
        if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
        const uint64_t infoSize = uint64_t{headerSize} + uint64_t{colors} * 4;
        if (headerSize < sizeof(BITMAPINFOHEADER) || infoSize > rest) {
          fits = false;
          break;
        }
        BYTE fields[16 + 0];
        // These are offset and size of the info, then offset and size of the bits, counted from
        // the start of packed. With a 40-byte header and 256 colours the info is 1064 bytes at 16,
        // and the bits start at 1080.
        const uint32_t f[4] = {16, static_cast<uint32_t>(infoSize),
                               16 + static_cast<uint32_t>(infoSize),
                               rest - static_cast<uint32_t>(infoSize)};
        std::memcpy(fields, f, 16);
        std::vector<BYTE> packed(fields, fields + 16);
        packed.insert(packed.end(), record.begin(), record.end());
        fits = DibFits(packed.data(), static_cast<uint32_t>(packed.size()), 0);
        break;
      }
      // For the remaining functions only the record's length is checked.
      default:
        break;
    }
    if (!fits) InvalidMetafile();
    pos += static_cast<size_t>(size);
    // Function 0 is the end record, and the only way to finish successfully: data that runs out
    // before it fails the length test at the top of the loop. Bytes behind it are ignored.
    if (function == 0) return;
  }
}

// Whether [AOffset, AOffset + ASize) lies within a record of ARecordSize bytes.
bool Within(uint64_t AOffset, uint64_t ASize, uint64_t ARecordSize) {
  // Compares the offset first and then subtracts, so that a large offset plus size cannot wrap
  // round and appear to fit.
  return AOffset <= ARecordSize && ASize <= ARecordSize - AOffset;
}

// A packed bitmap (info at offBmi of cbBmi bytes, bits at offBits of cbBits
// bytes, the four fields from AFields on) lies within the record, and its
// bits cover the rows its header declares.
bool DibFits(const BYTE* r, uint32_t size, size_t AFields) {
  if (!Within(AFields, 16, size)) return false;
  const uint32_t offBmi = ReadDWord(r + AFields), cbBmi = ReadDWord(r + AFields + 4);
  const uint32_t offBits = ReadDWord(r + AFields + 8), cbBits = ReadDWord(r + AFields + 12);
  // No info means no bitmap; the bits must then be absent or still lie within the record.
  if (cbBmi == 0) return cbBits == 0 || Within(offBits, cbBits, size);
  if (!Within(offBmi, cbBmi, size) || !Within(offBits, cbBits, size)) return false;
  // Makes the header's size field readable. The size it gives is then held to cbBmi, so the fields
  // read below lie within the info.
  if (cbBmi < sizeof(BITMAPCOREHEADER)) return false;
  const BYTE* info = r + offBmi;
  const uint32_t headerSize = ReadDWord(info);
  if (headerSize > cbBmi) return false;
  int64_t w, h, bits, compression = BI_RGB, colors = 0;
  // The older core header has 16-bit dimensions and neither a compression nor a colour count, so
  // those keep the values set above.
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    w = info[4] | info[5] << 8;
    h = info[6] | info[7] << 8;
    bits = info[10] | info[11] << 8;
  } else {
    if (headerSize < sizeof(BITMAPINFOHEADER)) return false;
    w = static_cast<int32_t>(ReadDWord(info + 4));
    h = static_cast<int32_t>(ReadDWord(info + 8));
    bits = info[14] | info[15] << 8;
    compression = ReadDWord(info + 16);
    colors = ReadDWord(info + 32);
  }
  if (w <= 0 || h == 0 || h == INT32_MIN || bits == 0 || bits > 32) return false;
  // A negative height only means that the rows start at the top.
  if (h < 0) h = -h;
  if (colors == 0 && bits <= 8) colors = int64_t{1} << bits;
  if (colors > 256) return false;
  // A core header is followed by three-byte colours, the others by four-byte ones.
  const int64_t entry = headerSize == sizeof(BITMAPCOREHEADER) ? 3 : 4;
  if (headerSize + colors * entry > cbBmi + 12) return false;
  const int64_t stride = (w * bits + 31) / 32 * 4;
  if (compression == BI_RGB || compression == BI_BITFIELDS)
    return stride * h <= cbBits && stride * h <= int64_t{256} * 1024 * 1024;
  // The length of run-length data does not follow from the dimensions, so it is only required to
  // exist. Other compressions are refused.
  return compression == BI_RLE8 || compression == BI_RLE4 ? cbBits > 0 : false;
}

// The object index at AAt is one of the header's handle slots (stock objects,
// with the high bit, are allowed when AStock).
bool HandleFits(const BYTE* r, uint32_t size, size_t AAt, uint16_t AHandles, bool AStock) {
  if (!Within(AAt, 4, size)) return false;
  const uint32_t index = ReadDWord(r + AAt);
  // A stock object is given by its number with the high bit set and takes no slot in the table.
  if (AStock && (index & 0x80000000u)) return (index & 0x7FFFFFFFu) <= STOCK_LAST;
  // Slot 0 stands for the metafile itself and counts in AHandles: with 3 handles the valid indexes
  // are 1 and 2.
  return index > 0 && index < AHandles;
}

// An array of ACount items of AItem bytes at AAt lies within the record.
bool ArrayFits(uint32_t size, size_t AAt, uint64_t ACount, uint64_t AItem) {
  // Counts come from 32-bit fields and the items are small, so the product stays far within 64
  // bits.
  return Within(AAt, ACount * AItem, size);
}

// The fields a record's playback reads (sizes, counts, offsets and object
// indexes) agree with the record and the header.
bool EnhRecordFits(const BYTE* r, uint32_t type, uint32_t size, uint16_t handles) {
  // A field outside the record reads as 0xFFFFFFFF; used as a count, it makes the array test fail.
  auto dword = [&](size_t at) { return Within(at, 4, size) ? ReadDWord(r + at) : 0xFFFFFFFFu; };
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
      // Type, size and bounds fill 24 bytes, then come the count and the points from 28 on. A
      // point is 8 bytes here and 4 in the 16-bit records below: 3 points end at 52 or at 40.
      return ArrayFits(size, 28, dword(24), 8);
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      return ArrayFits(size, 28, dword(24), 4);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
      const uint64_t polys = dword(24), points = dword(28);
      const uint64_t point = type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYGON ? 8 : 4;
      // Both arrays are checked before the loop reads the counts, and the second starts where the
      // first ends. The sum must not exceed the declared points, or the playback would run past
      // them.
      if (!ArrayFits(size, 32, polys, 4) || !ArrayFits(size, 32 + polys * 4, points, point))
        return false;
      uint64_t total = 0;
      for (uint64_t i = 0; i < polys; ++i) total += ReadDWord(r + 32 + i * 4);
      return total <= points;
    }
    case EMR_POLYDRAW:
      // Each point brings one more byte for its type: 8 + 1, and 4 + 1 for the 16-bit form.
      return ArrayFits(size, 28, dword(24), 9);
    case EMR_POLYDRAW16:
      return ArrayFits(size, 28, dword(24), 5);
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW:
      return HandleFits(r, size, 8, handles, false) && size >= 16;
    case EMR_CREATEPALETTE:
      // The entry count is the 16-bit field at 14, behind the palette's version; the Within test
      // comes first so that it can be read.
      return HandleFits(r, size, 8, handles, false) && Within(12, 4, size) &&
             ArrayFits(size, 16, r[14] | r[15] << 8, 4);
    case EMR_SETPALETTEENTRIES:
      return HandleFits(r, size, 8, handles, false) && ArrayFits(size, 20, dword(16), 4);
    case EMR_RESIZEPALETTE:
      return HandleFits(r, size, 8, handles, false);
    case EMR_CREATECOLORSPACE:
    case EMR_CREATECOLORSPACEW:
    case EMR_SETCOLORSPACE:
    case EMR_DELETECOLORSPACE:
      // Only selecting a colour space may name a stock one; creating and deleting need a slot of
      // the table.
      return HandleFits(r, size, 8, handles, type == EMR_SETCOLORSPACE);
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SELECTPALETTE:
      return HandleFits(r, size, 8, handles, true);
    case EMR_EXTCREATEPEN:
      // The pattern bitmap's four fields start at 12, so the value at 16 is the size of its info,
      // and 0 means there is none. The dash lengths are counted at 48 and start at 52.
      return HandleFits(r, size, 8, handles, false) && Within(28, 24, size) &&
             ArrayFits(size, 52, dword(48), 4) && (dword(16) == 0 || DibFits(r, size, 12));
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
      return HandleFits(r, size, 8, handles, false) && DibFits(r, size, 16);
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
      // The source bitmap's four fields start at 84. An info size of 0 at 88 marks an operation
      // without a source, such as a plain fill.
      return Within(84, 16, size) && (dword(88) == 0 || DibFits(r, size, 84));
    case EMR_MASKBLT:
      // The mask is a second bitmap with its own four fields, from 112 on.
      return Within(112, 16, size) && (dword(88) == 0 || DibFits(r, size, 84)) &&
             (dword(116) == 0 || DibFits(r, size, 112));
    case EMR_PLGBLT:
      return Within(124, 16, size) && (dword(100) == 0 || DibFits(r, size, 96)) &&
             (dword(128) == 0 || DibFits(r, size, 124));
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
      return DibFits(r, size, 48);
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
      // The text block starts at 36 and is 40 bytes long: the character count at 44, the string's
      // offset at 48, the options at 52 and the offset of the spacings at 72, where 0 means none.
      // ETO_PDY doubles a spacing from 4 to 8 bytes, because it then has a vertical part.
      const uint64_t chars = dword(44);
      const uint32_t offDx = dword(72);
      // The scale factors are floats the playback multiplies sizes by.
      float scale[2] = {};
      if (Within(28, 8, size)) std::memcpy(scale, r + 28, 8);
      // Written as a negated range test so that a NaN, which fails every comparison, is refused as
      // well.
      for (float f : scale)
        if (!(f >= -1000.0f && f <= 1000.0f)) return false;
      return Within(36, 40, size) &&
             ArrayFits(size, dword(48), chars, type == EMR_EXTTEXTOUTW ? 2 : 1) &&
             (offDx == 0 || ArrayFits(size, offDx, chars, dword(52) & ETO_PDY ? 8 : 4));
    }
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
    case 108:  // small text out
      // Arrays of texts this program never records: refused rather than trusted.
      return false;
    case EMR_GDICOMMENT:
      return ArrayFits(size, 12, dword(8), 1);
    case EMR_EXTSELECTCLIPRGN: {
      const uint32_t cb = dword(8);
      if (!ArrayFits(size, 16, cb, 1)) return false;
      // Region data is a 32-byte header, with the number of rectangles at 8, and then 16 bytes for
      // each: 2 rectangles need 64. They are measured against cb, so that they stay inside the
      // region's own data. An empty region is allowed here.
      return cb == 0 || (cb >= 32 && ArrayFits(cb, 32, ReadDWord(r + 16 + 8), 16));
    }
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN: {
      // The region data starts at 28, or behind the extra fields: the brush index at 28 for a
      // fill, and the frame's width and height as well for a frame.
      const size_t data = type == EMR_FILLRGN ? 32 : type == EMR_FRAMERGN ? 40 : 28;
      const uint32_t cb = dword(24);
      if (type == EMR_FILLRGN || type == EMR_FRAMERGN) {
        if (!HandleFits(r, size, 28, handles, true)) return false;
      }
      return ArrayFits(size, data, cb, 1) && cb >= 32 &&
             ArrayFits(cb, 32, ReadDWord(r + data + 8), 16);
    }
    case EMR_GRADIENTFILL: {
      const uint64_t vertices = dword(24), shapes = dword(28);
      // A triangle names three vertices by 32-bit index, 12 bytes; a rectangle names two, 8 bytes.
      // Each vertex itself takes 16.
      const uint64_t shape = dword(32) == GRADIENT_FILL_TRIANGLE ? 12 : 8;
      return ArrayFits(size, 36, vertices, 16) &&
             ArrayFits(size, 36 + vertices * 16, shapes, shape);
    }
    case EMR_EOF: {
      const uint64_t entries = dword(8);
      return entries == 0 || ArrayFits(size, dword(12), entries, 4);
    }
    default:
      // Types beyond the defined range are refused, not guessed at.
      return type >= EMR_MIN && type <= EMR_MAX;
  }
}

// The same for an enhanced metafile, whose header is its first record; each
// record's own fields are checked too, as the system's playback trusts them.
void CheckEnhMetafileRecords(const std::vector<BYTE>& bits) {
  size_t pos = 0;
  const auto* header = reinterpret_cast<const ENHMETAHEADER*>(bits.data());
  const uint16_t handles = header->nHandles;
  // The count includes the reserved slot 0, so it is at least 1.
  if (handles == 0) InvalidMetafile();
  for (;;) {
    if (bits.size() - pos < 8) InvalidMetafile();
    const uint32_t type = ReadDWord(&bits[pos]);
    const uint32_t size = ReadDWord(&bits[pos + 4]);
    // Records are whole 32-bit units. A size below 8 would not even cover type and size, and with
    // 0 the walk would never advance.
    if (size < 8 || size % 4 != 0 || size > bits.size() - pos) InvalidMetafile();
    if (pos == 0) {
      // 88 bytes is the basic enhanced metafile header, without its later extensions; the fields
      // read here lie within it.
      if (size < 88) InvalidMetafile();
      if (uint64_t{header->nPalEntries} * 4 > bits.size()) InvalidMetafile();
      // The description is counted in 16-bit characters, hence two bytes each.
      if (header->nDescription && !ArrayFits(size, header->offDescription, header->nDescription, 2))
        InvalidMetafile();
    } else if (!EnhRecordFits(&bits[pos], type, size, handles)) {
      InvalidMetafile();
    }
    pos += size;
    // As with Windows metafiles, only the end record finishes the walk; running out of data before
    // it is an error.
    if (type == EMR_EOF) return;
  }
}

}  // namespace

// Every check and conversion comes before NewHandle, so a failed load leaves the old picture in
// place, though the stream has moved on.
void TMetafile::LoadFromStream(TStream* Stream) {
  const int64_t start = Stream->Position();
  const int64_t available = Stream->Size() - start;
  DWORD first = 0;
  if (Stream->Read(&first, 4) != 4) InvalidMetafile();
  Stream->SetPosition(start);
  if (first == kPlaceableKey) {
    PlaceableHeader ph{};
    METAHEADER mh{};
    // A zero inch is refused because the size computed below divides by it.
    if (Stream->Read(&ph, sizeof ph) != sizeof ph || Checksum(ph) != ph.checksum || ph.inch == 0)
      InvalidMetafile();
    if (Stream->Read(&mh, sizeof mh) != sizeof mh) InvalidMetafile();
    // The size is given in words and includes the METAHEADER, which has already been read and is
    // copied back to the front of bits.
    int64_t size = int64_t{mh.mtSize} * 2;
    if (size < static_cast<int64_t>(sizeof mh) ||
        size > available - static_cast<int64_t>(sizeof ph))
      InvalidMetafile();
    std::vector<BYTE> bits(static_cast<size_t>(size));
    std::memcpy(bits.data(), &mh, sizeof mh);
    Stream->ReadBuffer(bits.data() + sizeof mh, static_cast<int>(size - sizeof mh));
    CheckWinMetafileRecords(bits);
    const int w = ph.right - ph.left, h = ph.bottom - ph.top;
    // Converts the frame from file units to hundredths of a millimetre: 2880 units at 1440 to the
    // inch are 5080, two inches.
    METAFILEPICT mfp{MM_ANISOTROPIC, MulDiv(w, 2540, ph.inch), MulDiv(h, 2540, ph.inch), nullptr};
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(size), bits.data(), nullptr, &mfp);
    if (!emf) InvalidMetafile();
    NewHandle(emf);
    // The size from the placeable header replaces the one NewHandle took from the converted
    // metafile.
    mmWidth_ = mfp.xExt;
    mmHeight_ = mfp.yExt;
    // Kept so that saving uses the same units again; enhanced_ set to false makes SaveToStream
    // convert back to a Windows metafile.
    inch_ = ph.inch;
    enhanced_ = false;
  } else {
    ENHMETAHEADER header{};
    // nBytes must cover the header and fit in the rest of the stream before it is used to size the
    // buffer.
    if (Stream->Read(&header, sizeof header) != sizeof header || header.iType != EMR_HEADER ||
        header.dSignature != ENHMETA_SIGNATURE || header.nBytes < sizeof header ||
        header.nBytes > available)
      InvalidMetafile();
    std::vector<BYTE> bits(header.nBytes);
    std::memcpy(bits.data(), &header, sizeof header);
    Stream->ReadBuffer(bits.data() + sizeof header,
                       static_cast<int>(header.nBytes - sizeof header));
    CheckEnhMetafileRecords(bits);
    HENHMETAFILE emf = SetEnhMetaFileBits(header.nBytes, bits.data());
    if (!emf) InvalidMetafile();
    NewHandle(emf);
    inch_ = 0;
    enhanced_ = true;
  }
  Changed(this);
}

void TMetafile::SaveToStream(TStream* Stream) {
  if (!handle_) return;
  if (enhanced_) {
    // The first call, without a buffer, only asks for the size.
    UINT size = GetEnhMetaFileBits(handle_, 0, nullptr);
    std::vector<BYTE> bits(size);
    GetEnhMetaFileBits(handle_, size, bits.data());
    Stream->WriteBuffer(bits.data(), static_cast<int>(size));
    return;
  }
  HDC screen = GetDC(nullptr);
  UINT size = GetWinMetaFileBits(handle_, 0, nullptr, MM_ANISOTROPIC, screen);
  std::vector<BYTE> bits(size);
  GetWinMetaFileBits(handle_, size, bits.data(), MM_ANISOTROPIC, screen);
  ReleaseDC(nullptr, screen);
  // 1440 units to the inch when no file has supplied a value.
  const int inch = inch_ > 0 ? inch_ : 1440;
  // Left and top stay 0, so right and bottom are the size itself: 5080 hundredths at 1440 give
  // 2880.
  PlaceableHeader ph{};
  ph.key = kPlaceableKey;
  ph.right = static_cast<SHORT>(MulDiv(mmWidth_, inch, 2540));
  ph.bottom = static_cast<SHORT>(MulDiv(mmHeight_, inch, 2540));
  ph.inch = static_cast<WORD>(inch);
  ph.checksum = Checksum(ph);
  Stream->WriteBuffer(&ph, sizeof ph);
  Stream->WriteBuffer(bits.data(), static_cast<int>(size));
}

void TMetafile::LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE) {
  if (AFormat != CF_ENHMETAFILE || !AData) throw EInvalidGraphic(SUnknownClipboardFormat);
  // The clipboard keeps its own handle, so this object needs a copy that it can own and delete.
  HENHMETAFILE copy = CopyEnhMetaFileA(static_cast<HENHMETAFILE>(AData), nullptr);
  if (!copy) InvalidMetafile();
  NewHandle(copy);
  enhanced_ = true;
  Changed(this);
}

void TMetafile::SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) {
  AFormat = CF_ENHMETAFILE;
  // Hands out a copy, since whoever receives it becomes its owner; an empty metafile gives a null
  // handle.
  AData = handle_ ? CopyEnhMetaFileA(handle_, nullptr) : nullptr;
  APalette = nullptr;
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!handle_) return;
  PlayEnhMetaFile(ACanvas->Handle(), handle_, Rect.Ptr());
}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice) : metafile_(AMetafile) {
  // No file name means the recording is kept in memory, and no rectangle lets the system work out
  // the frame from what is drawn.
  HDC dc = CreateEnhMetaFileA(ReferenceDevice, nullptr, nullptr, nullptr);
  if (!dc) GDIError();
  SetHandle(dc);
}

// The recording reaches the metafile only here, so the metafile must outlive the canvas. The
// device context is detached from the canvas first, because closing it ends its life; the metafile
// then owns the resulting handle and reports the change.
TMetafileCanvas::~TMetafileCanvas() {
  HDC dc = RawHandle();
  SetHandle(nullptr);
  if (dc) metafile_->SetHandle(CloseEnhMetaFile(dc));
}

KL_CLASS_IMPL(TMetafile)
KL_CLASS_IMPL(TMetafileCanvas)
