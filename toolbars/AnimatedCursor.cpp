#include "AnimatedCursor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

#include "BitmapHelpers.h"
#include "ColorReduction.h"
#include "IconList.h"

namespace {

// The most steps an "anih" may announce. Each step needs a chunk of at
// least 8 bytes naming its icon, so a file also holds no more than its size / 8.
constexpr uint32_t kMaxSteps = 65536;
// The longest title or author kept.
constexpr uint32_t kMaxText = 255;

uint16_t U16(const uint8_t* P) {
  uint16_t v;
  std::memcpy(&v, P, sizeof v);
  return v;
}
uint32_t U32(const uint8_t* P) {
  uint32_t v;
  std::memcpy(&v, P, sizeof v);
  return v;
}
bool IsId(const uint8_t* P, const char* Id) { return std::memcmp(P, Id, 4) == 0; }
bool IsId(const TRiffChunkHeader& H, const char* Id) { return std::memcmp(H.Id, Id, 4) == 0; }

[[noreturn]] void ReadFailure() { throw EReadError(SReadError); }

// Walks the chunks of Size bytes at Data: Visit(header, data, length) for
// each, length being the bytes of the chunk that are there. A header that is
// cut off ends the walk. A chunk that runs past the end ends it too: a list
// (Visit answering true to it) is still read as far as it goes, other chunks
// are not visited. Visit answering false ends the walk.
template <class F>
void ForEachChunk(const uint8_t* Data, size_t Size, F Visit) {
  size_t pos = 0;
  while (Size - pos >= 8) {
    TRiffChunkHeader header;
    std::memcpy(header.Id, Data + pos, 4);
    header.Size = U32(Data + pos + 4);
    pos += 8;
    if (header.Size > Size - pos) {
      if (IsId(header, "LIST")) Visit(header, Data + pos, static_cast<uint32_t>(Size - pos));
      return;
    }
    if (!Visit(header, Data + pos, header.Size)) return;
    pos += header.Size;
    // Chunks are padded to an even length.
    if ((header.Size & 1) && pos < Size) ++pos;
  }
}

// Text of an INFO sub-chunk: up to its first zero byte, at most 255 bytes.
AnsiString InfoText(const uint8_t* Data, uint32_t Size) {
  const char* p = reinterpret_cast<const char*>(Data);
  size_t n = std::min(Size, kMaxText);
  return AnsiString(p, std::find(p, p + n, '\0'));
}

// An icon the frames showing it share; freed with the last of them.
std::shared_ptr<TIcon> SharedIcon(TIcon* Icon) {
  return std::shared_ptr<TIcon>(Icon, [](TIcon* I) { I->Free(); });
}

// A copy of Icon of its own.
std::shared_ptr<TIcon> IconCopy(TIcon* Icon) {
  std::shared_ptr<TIcon> copy = SharedIcon(Create<TIcon>());
  copy->Assign(Icon);
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// TIconFrame

TIconFrame::TIconFrame() = default;

TIconFrame::~TIconFrame() = default;

TIcon* TIconFrame::Icon() const {
  if (!icon_) icon_ = SharedIcon(Create<TIcon>());
  return icon_.get();
}

void TIconFrame::Assign(TPersistent* Source) {
  if (auto* frame = dynamic_cast<TIconFrame*>(Source)) {
    if (frame == this) return;
    icon_ = IconCopy(frame->Icon());
    isIcon_ = frame->isIcon_;
    header_ = frame->header_;
    hotSpot_ = frame->hotSpot_;
    rate_ = frame->rate_;
    frameNumber_ = frame->frameNumber_;
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// Icon chunks

bool ReadIconChunk(const uint8_t* Data, uint32_t Size, TIconChunk& Chunk) {
  Chunk = TIconChunk();
  // Directory: reserved, type (1 icon, 2 cursor), count, then 16-byte entries.
  if (Size < 6) return false;
  const uint16_t type = U16(Data + 2);
  if (type != 1 && type != 2) return false;
  const uint16_t count = U16(Data + 4);
  if (count == 0 || 6 + uint64_t{count} * 16 > Size) return false;
  int colors = 0;
  TPoint hotSpot;
  for (int i = 0; i < count; ++i) {
    const uint8_t* entry = Data + 6 + 16 * i;
    const uint64_t bytes = U32(entry + 8), offset = U32(entry + 12);
    // The image, and its bitmap header's bit count at offset 14, lie inside the chunk.
    if (bytes < 16 || offset > Size || bytes > Size - offset) return false;
    const uint16_t bits = U16(Data + offset + 14);
    colors = std::max(colors, bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0);
    // A cursor's entry holds its hot spot where an icon's has planes and bit count.
    hotSpot = TPoint(U16(entry + 4), U16(entry + 6));
  }
  std::vector<uint8_t> image(Data, Data + Size);
  image[2] = 1;  // a cursor loads as an icon
  image[3] = 0;
  TOwnedPtr<TIcon> icon = MakeOwned<TIcon>();
  TOwnedPtr<TCustomMemoryStream> stream = MakeOwned<TCustomMemoryStream>();
  stream->SetPointer(image.data(), static_cast<int64_t>(image.size()));
  try {
    icon->LoadFromStream(stream.get());
  } catch (const Exception&) {
    return false;
  }
  Chunk.IsIcon = type == 1;
  if (Chunk.IsIcon) hotSpot = TPoint(icon->Width() / 2, icon->Height() / 2);
  Chunk.HotSpot = hotSpot;
  Chunk.Colors = colors;
  Chunk.Icon = icon.release();
  return true;
}

// ---------------------------------------------------------------------------
// TAnimatedCursorImage

TAnimatedCursorImage::TAnimatedCursorImage() : frames_(Create<TList>()) {}

TAnimatedCursorImage::~TAnimatedCursorImage() {
  ClearFrames();
  frames_->Free();
}

void TAnimatedCursorImage::ClearFrames() {
  for (int i = Count() - 1; i >= 0; --i) {
    TIconFrame* frame = Frames(i);
    frames_->Delete(i);
    frame->Free();
  }
  header_.Frames = 0;
}

TIconFrame* TAnimatedCursorImage::NewFrame(int Number) {
  TOwnedPtr<TIconFrame> frame = MakeOwned<TIconFrame>();
  frame->frameNumber_ = Number;
  frame->rate_ = header_.Rate;
  frames_->Add(frame.get());
  return frame.release();
}

void TAnimatedCursorImage::AddIcon(const TRiffChunkHeader& Header, TIconChunk& Chunk,
                                   const std::vector<TIconFrame*>* Steps) {
  // One icon for all the steps that name it: a file of many steps naming
  // one large icon holds that icon once.
  const std::shared_ptr<TIcon> icon = SharedIcon(Chunk.Icon);
  Chunk.Icon = nullptr;
  colorCount_ = static_cast<uint16_t>(std::max<int>(colorCount_, Chunk.Colors));
  auto take = [&](TIconFrame* frame) {
    frame->icon_ = icon;
    frame->isIcon_ = Chunk.IsIcon;
    frame->header_ = Header;
    frame->hotSpot_ = Chunk.HotSpot;
  };
  if (Steps) {
    for (TIconFrame* frame : *Steps) take(frame);
  } else {
    take(NewFrame(-1));
  }
}

void TAnimatedCursorImage::ReadFrameList(const uint8_t* Data, uint32_t Size, int& IconIndex) {
  // The steps showing each icon; no step changes its number inside a list,
  // and the frames the list adds show no numbered icon.
  std::unordered_map<int, std::vector<TIconFrame*>> steps;
  for (int i = 0; i < Count(); ++i)
    if (Frames(i)->frameNumber_ >= 0) steps[Frames(i)->frameNumber_].push_back(Frames(i));
  ForEachChunk(Data, Size, [&](const TRiffChunkHeader& h, const uint8_t* body, uint32_t length) {
    if (!IsId(h, "icon")) return true;
    TIconChunk chunk;
    // An icon that does not load ends the list.
    if (!ReadIconChunk(body, length, chunk)) return false;
    auto showing = steps.find(IconIndex++);
    AddIcon(h, chunk, showing == steps.end() ? nullptr : &showing->second);
    return true;
  });
}

void TAnimatedCursorImage::ReadInfoList(const uint8_t* Data, uint32_t Size) {
  ForEachChunk(Data, Size, [&](const TRiffChunkHeader& h, const uint8_t* body, uint32_t length) {
    if (IsId(h, "INAM")) title_ = InfoText(body, length);
    if (IsId(h, "IART")) author_ = InfoText(body, length);
    return true;
  });
}

void TAnimatedCursorImage::ReadAnimatedCursor(const uint8_t* Data, size_t Size) {
  if (Size < 12 || !IsId(Data, "RIFF") || !IsId(Data + 8, "ACON")) ReadFailure();
  ClearFrames();
  header_ = TAniHeader();
  title_.clear();
  author_.clear();
  colorCount_ = 0;
  try {
    bool haveHeader = false;
    uint32_t steps = 0, rates = 0, sequence = 0;
    int iconIndex = 0;
    ForEachChunk(
        Data + 12, Size - 12, [&](const TRiffChunkHeader& h, const uint8_t* body, uint32_t length) {
          if (IsId(h, "anih")) {
            // Only the first header makes steps: a second one would orphan
            // the icons already given to them.
            if (haveHeader) return true;
            TAniHeader a;
            std::memcpy(&a, body, std::min<size_t>(length, sizeof a));
            if (!(a.Flags & AF_ICON) || a.Frames == 0) ReadFailure();
            if (a.Steps > kMaxSteps || a.Steps > Size / 8) ReadFailure();
            header_ = a;
            haveHeader = true;
            steps = a.Steps;
            for (uint32_t i = 0; i < steps; ++i) NewFrame(static_cast<int>(i));
          } else if (IsId(h, "rate")) {
            if (rates < steps && length >= 4) Frames(static_cast<int>(rates))->rate_ = U32(body);
            ++rates;
          } else if (IsId(h, "seq ")) {
            if (sequence < steps && length >= 4)
              Frames(static_cast<int>(sequence))->frameNumber_ = static_cast<int>(U32(body));
            ++sequence;
          } else if (IsId(h, "LIST") && length >= 4) {
            if (IsId(body, "fram")) ReadFrameList(body + 4, length - 4, iconIndex);
            if (IsId(body, "INFO")) ReadInfoList(body + 4, length - 4);
          }
          return true;
        });
    // Steps whose icon never came go, in one pass.
    std::vector<TIconFrame*> kept;
    for (int i = 0; i < Count(); ++i) {
      TIconFrame* frame = Frames(i);
      if (!frame->icon_ || frame->icon_->Empty())
        frame->Free();
      else
        kept.push_back(frame);
    }
    frames_->Clear();
    for (TIconFrame* frame : kept) frames_->Add(frame);
    header_.Frames = static_cast<uint32_t>(Count());
    if (Count() == 0) ReadFailure();
  } catch (...) {
    ClearFrames();
    throw;
  }
}

void TAnimatedCursorImage::LoadFromStream(TStream* Stream) {
  const int64_t position = Stream->Position();
  const int64_t size = Stream->Size() - position;
  if (size > INT_MAX) ReadFailure();
  // Bytes already in memory are read where they are.
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream); memory && size > 0) {
    Stream->Seek(0, soEnd);
    ReadAnimatedCursor(static_cast<const uint8_t*>(memory->Memory()) + position,
                       static_cast<size_t>(size));
    return;
  }
  std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(size, 0)));
  if (!data.empty()) Stream->ReadBuffer(data.data(), static_cast<int>(data.size()));
  ReadAnimatedCursor(data.data(), data.size());
}

void TAnimatedCursorImage::SaveToStream(TStream* Stream) {
  (void)Stream;
  ShowNotImplemented();
}

void TAnimatedCursorImage::LoadFromFile(const AnsiString& FileName) {
  try {
    TOwnedPtr<TFileStream> file = MakeOwned<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(file.get());
  } catch (...) {
    ClearFrames();
    throw;
  }
}

void TAnimatedCursorImage::Assign(TPersistent* Source) {
  if (!Source) {
    ClearFrames();
    return;
  }
  if (auto* image = dynamic_cast<TAnimatedCursorImage*>(Source)) {
    if (image == this) return;
    ClearFrames();
    try {
      header_ = image->header_;
      title_ = image->title_;
      author_ = image->author_;
      colorCount_ = image->colorCount_;
      CopyFrames(image);
    } catch (...) {
      ClearFrames();
      throw;
    }
    return;
  }
  TPersistent::Assign(Source);
}

void TAnimatedCursorImage::CopyFrames(TAnimatedCursorImage* Source) {
  std::unordered_map<const TIcon*, std::shared_ptr<TIcon>> copies;
  for (int i = 0; i < Source->Count(); ++i) {
    TIconFrame* from = Source->Frames(i);
    TIconFrame* frame = NewFrame(0);
    std::shared_ptr<TIcon>& copy = copies[from->Icon()];
    if (!copy) copy = IconCopy(from->Icon());
    frame->icon_ = copy;
    frame->isIcon_ = from->isIcon_;
    frame->header_ = from->header_;
    frame->hotSpot_ = from->hotSpot_;
    frame->rate_ = from->rate_;
    frame->frameNumber_ = from->frameNumber_;
  }
}

void TAnimatedCursorImage::AssignTo(TPersistent* Dest) {
  if (auto* icon = dynamic_cast<TIcon*>(Dest)) {
    if (Count() > 0) icon->Assign(Frames(0)->Icon());
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) {
    TOwnedPtr<TBitmap> strip(DrawFrameStrip(bitmap->Canvas()->Brush()->Color()));
    bitmap->Assign(strip.get());
    return;
  }
  if (auto* list = dynamic_cast<TIconList*>(Dest)) {
    list->BeginUpdate();
    struct TEndUpdate {
      TIconList* list;
      ~TEndUpdate() { list->EndUpdate(); }
    } endUpdate{list};
    list->Clear();
    for (int i = 0; i < Count(); ++i) list->Add(Frames(i)->Icon());
    return;
  }
  TPersistent::AssignTo(Dest);
}

TBitmap* TAnimatedCursorImage::DrawFrameStrip(TColor Background) {
  TOwnedPtr<TBitmap> strip = MakeOwned<TBitmap>();
  if (Count() == 0) return strip.release();
  TIcon* first = Frames(0)->Icon();
  strip->SetPixelFormat(pf24bit);
  strip->SetSize(first->Width() * Count(), first->Height());
  TCanvas* canvas = strip->Canvas();
  canvas->Brush()->SetColor(Background);
  canvas->FillRect(TRect(0, 0, strip->Width(), strip->Height()));
  for (int i = 0; i < Count(); ++i) {
    TIcon* icon = Frames(i)->Icon();
    canvas->Draw(i * icon->Width(), 0, icon);
  }
  ReduceToColors(strip.get(), std::max<int>(colorCount_, 16));
  return strip.release();
}

KL_CLASS_IMPL(TIconFrame)
KL_CLASS_IMPL(TAnimatedCursorImage)
