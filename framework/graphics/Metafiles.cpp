#include "Metafiles.h"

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
static_assert(sizeof(PlaceableHeader) == 22);

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;

[[noreturn]] void InvalidMetafile() { throw EInvalidGraphic(SInvalidMetafile); }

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

HENHMETAFILE TMetafile::ReleaseHandle() {
  HENHMETAFILE h = handle_;
  handle_ = nullptr;
  return h;
}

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

int TMetafile::Width() { return MulDiv(mmWidth_, ScreenPixelsPerInch(), 2540); }
int TMetafile::Height() { return MulDiv(mmHeight_, ScreenPixelsPerInch(), 2540); }
void TMetafile::SetWidth(int Value) { SetMMWidth(MulDiv(Value, 2540, ScreenPixelsPerInch())); }
void TMetafile::SetHeight(int Value) { SetMMHeight(MulDiv(Value, 2540, ScreenPixelsPerInch())); }

namespace {

uint32_t ReadDWord(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Every record of a Windows metafile lies within its data and the last one
// ends it: the system's metafile functions trust the records' sizes.
void CheckWinMetafileRecords(const std::vector<BYTE>& bits) {
  const METAHEADER* mh = reinterpret_cast<const METAHEADER*>(bits.data());
  size_t pos = size_t{mh->mtHeaderSize} * 2;
  if (pos < sizeof(METAHEADER) || pos > bits.size()) InvalidMetafile();
  for (;;) {
    if (bits.size() - pos < 6) InvalidMetafile();
    const uint64_t size = uint64_t{ReadDWord(&bits[pos])} * 2;
    if (size < 6 || size > bits.size() - pos) InvalidMetafile();
    const uint16_t function = static_cast<uint16_t>(bits[pos + 4] | bits[pos + 5] << 8);
    pos += static_cast<size_t>(size);
    if (function == 0) return;
  }
}

// The same for an enhanced metafile, whose header is its first record.
void CheckEnhMetafileRecords(const std::vector<BYTE>& bits) {
  size_t pos = 0;
  for (;;) {
    if (bits.size() - pos < 8) InvalidMetafile();
    const uint32_t type = ReadDWord(&bits[pos]);
    const uint32_t size = ReadDWord(&bits[pos + 4]);
    if (size < 8 || size % 4 != 0 || size > bits.size() - pos) InvalidMetafile();
    if (pos == 0 && size < 88) InvalidMetafile();
    pos += size;
    if (type == EMR_EOF) return;
  }
}

}  // namespace

void TMetafile::LoadFromStream(TStream* Stream) {
  const int64_t start = Stream->Position();
  const int64_t available = Stream->Size() - start;
  DWORD first = 0;
  if (Stream->Read(&first, 4) != 4) InvalidMetafile();
  Stream->SetPosition(start);
  if (first == kPlaceableKey) {
    PlaceableHeader ph{};
    METAHEADER mh{};
    if (Stream->Read(&ph, sizeof ph) != sizeof ph || Checksum(ph) != ph.checksum || ph.inch == 0)
      InvalidMetafile();
    if (Stream->Read(&mh, sizeof mh) != sizeof mh) InvalidMetafile();
    int64_t size = int64_t{mh.mtSize} * 2;
    if (size < static_cast<int64_t>(sizeof mh) ||
        size > available - static_cast<int64_t>(sizeof ph))
      InvalidMetafile();
    std::vector<BYTE> bits(static_cast<size_t>(size));
    std::memcpy(bits.data(), &mh, sizeof mh);
    Stream->ReadBuffer(bits.data() + sizeof mh, static_cast<int>(size - sizeof mh));
    CheckWinMetafileRecords(bits);
    const int w = ph.right - ph.left, h = ph.bottom - ph.top;
    METAFILEPICT mfp{MM_ANISOTROPIC, MulDiv(w, 2540, ph.inch), MulDiv(h, 2540, ph.inch), nullptr};
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(size), bits.data(), nullptr, &mfp);
    if (!emf) InvalidMetafile();
    NewHandle(emf);
    mmWidth_ = mfp.xExt;
    mmHeight_ = mfp.yExt;
    inch_ = ph.inch;
    enhanced_ = false;
  } else {
    ENHMETAHEADER header{};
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
  const int inch = inch_ > 0 ? inch_ : 1440;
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
  HENHMETAFILE copy = CopyEnhMetaFileA(static_cast<HENHMETAFILE>(AData), nullptr);
  if (!copy) InvalidMetafile();
  NewHandle(copy);
  enhanced_ = true;
  Changed(this);
}

void TMetafile::SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) {
  AFormat = CF_ENHMETAFILE;
  AData = handle_ ? CopyEnhMetaFileA(handle_, nullptr) : nullptr;
  APalette = nullptr;
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!handle_) return;
  PlayEnhMetaFile(ACanvas->Handle(), handle_, Rect.Ptr());
}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice) : metafile_(AMetafile) {
  HDC dc = CreateEnhMetaFileA(ReferenceDevice, nullptr, nullptr, nullptr);
  if (!dc) GDIError();
  SetHandle(dc);
}

TMetafileCanvas::~TMetafileCanvas() {
  HDC dc = RawHandle();
  SetHandle(nullptr);
  if (dc) metafile_->SetHandle(CloseEnhMetaFile(dc));
}
