/*
 * Keeps a GIF picture as a list of frames, each held as encoded data, as a bitmap, or as both, and
 * converts between the two forms when one is needed. Loading walks the byte stream through a
 * bounds-checked reader, stores each frame's compressed bytes as they came and leaves the pixels
 * for the first request, apart from the first frame of a stream load. Saving first encodes the
 * frames that have no data and refreshes their control blocks, then assembles the whole file in
 * memory and writes it out. Copies of frames and images share encoded items and image-wide data by
 * reference count and detach before a change. Frames reach back to their image for the global
 * colour table, screen size, progress and version, so the image's header has to be read before its
 * frames.
 */
#include "GIFImage.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "AnimatedCursor.h"
#include "BitmapHelpers.h"
#include "Clipbrd.h"
#include "Pictures.h"

namespace {

// Extensions and their data sub-blocks one image may hold: each costs an
// object or a string, far more than its few bytes in the file.
constexpr int64_t kMaxGIFExtensionItems = int64_t{1} << 18;

// These defaults hold for the whole process until a setter changes them; GIFImageFinalize puts
// them back.
struct TGIFSettings {
  bool TolerateCorrupt = true;
  TReductionMethod Reduction = rmHistogram;
};

// A function-local static is built on the first call, so a caller running during static
// initialisation still finds a constructed object.
TGIFSettings& GIFSettings() {
  static TGIFSettings settings;
  return settings;
}

[[noreturn]] void GIFReadFailure() { throw EInvalidGraphicOperation(SReadError); }

// ColorToRGB turns a system colour into plain RGB first, then the screen's device context answers
// with the colour it can show. On a palette display that may differ from the colour asked for.
TColor GIFNearestColor(TColor Color) {
  HDC dc = GetDC(nullptr);
  const COLORREF nearest = GetNearestColor(dc, static_cast<COLORREF>(ColorToRGB(Color)));
  ReleaseDC(nullptr, dc);
  return static_cast<TColor>(nearest);
}

constexpr uint8_t kGIFExtension = '!';
constexpr uint8_t kGIFImage = ',';
constexpr uint8_t kGIFTrailer = ';';

// The position in this array is the TGIFExtensionKind: ReadExtension casts the index found to the
// kind, and WriteFrame indexes by kind. The order must therefore follow the enumeration: graphic
// control, plain text, application, comment.
constexpr uint8_t kGIFExtensionLabels[] = {0xF9, 0x01, 0xFF, 0xFE};

// Low byte first, as GIF stores its words: 300 becomes 2C 01. Values outside 16 bits are clamped,
// not wrapped, so 70000 is written as 65535 and a negative value as 0.
void PutGIFWord(std::vector<uint8_t>& Out, int Value) {
  const int v = std::clamp(Value, 0, 0xFFFF);
  Out.push_back(static_cast<uint8_t>(v));
  Out.push_back(static_cast<uint8_t>(v >> 8));
}

// Writes exactly Entries colours even when the table holds fewer, padding with default items,
// because a reader works out the table's length from the size field and not from the data.
void PutGIFTable(std::vector<uint8_t>& Out, const TGIFColorTable& Table, int Entries) {
  for (int i = 0; i < Entries; ++i) {
    const TGIFColorItem c = i < Table.Count ? Table.Colors[i] : TGIFColorItem();
    Out.insert(Out.end(), {c.Red, c.Green, c.Blue});
  }
}

// Each line one sub-block of at most 255 bytes (longer lines are cut, empty
// ones left out), then the terminator.
void WriteGIFSubBlocks(std::vector<uint8_t>& Out, TStrings* Lines) {
  for (int i = 0; i < Lines->Count(); ++i) {
    const AnsiString line = Lines->Strings(i);
    const size_t n = std::min<size_t>(line.size(), 255);
    // An empty line would write a length of 0, which is the terminator, and the lines after it
    // would be read as new blocks.
    if (n == 0) continue;
    Out.push_back(static_cast<uint8_t>(n));
    Out.insert(Out.end(), line.begin(), line.begin() + static_cast<ptrdiff_t>(n));
  }
  Out.push_back(0);
}

// A list made up of empty lines counts as having no text, since WriteGIFSubBlocks would write
// nothing for it but the terminator.
bool GIFLinesHaveText(TStrings* Lines) {
  for (int i = 0; i < Lines->Count(); ++i)
    if (!Lines->Strings(i).empty()) return true;
  return false;
}

}  // namespace

// Reads the bytes of a GIF data stream; nothing beyond Size is touched.
class TGIFReader {
 public:
  // The bytes are borrowed, so Data has to outlive the reader and every pointer taken from Here().
  TGIFReader(const uint8_t* Data, size_t Size) : data_(Data), size_(Size) {}
  // pos_ does not pass size_, because each advance follows a Need or a bounds test; the unsigned
  // subtraction relies on that.
  size_t Left() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  void Need(size_t Bytes) const {
    // Compared with what is left instead of adding to pos_, so a huge count cannot overflow the
    // sum and slip through.
    if (Bytes > Left()) GIFReadFailure();
  }
  uint8_t Byte() {
    Need(1);
    return data_[pos_++];
  }
  // Little-endian: the bytes 2C 01 give 300. Both bytes are checked for before either is read.
  uint16_t Word() {
    Need(2);
    const auto v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  void Bytes(void* Dest, size_t Count) {
    Need(Count);
    // A count of 0 does occur, as comment extensions have no fixed part; the test keeps memcpy
    // from being called for it.
    if (Count) std::memcpy(Dest, data_ + pos_, Count);
    pos_ += Count;
  }
  // Valid for Left() bytes; callers check with Need or cut their length to Left() before using it.
  const uint8_t* Here() const { return data_ + pos_; }
  void Skip(size_t Count) {
    Need(Count);
    pos_ += Count;
  }
  // The next block introducer; zero bytes between blocks are skipped. 0 at
  // the end of the data.
  uint8_t NextIntroducer() {
    while (pos_ < size_ && data_[pos_] == 0) ++pos_;
    return pos_ < size_ ? data_[pos_++] : 0;
  }
  // Bits must be 1 to 8, which callers get from a three-bit field plus 1. With 3 bits the table
  // has 8 colours and takes 24 bytes. The full length is checked first, so a truncated table fails
  // before Table is touched.
  void ReadTable(TGIFColorTable& Table, int Bits) {
    const int count = 1 << Bits;
    Need(static_cast<size_t>(count) * 3);
    Table = TGIFColorTable();
    Table.Count = count;
    for (int i = 0; i < count; ++i) {
      Table.Colors[i] = TGIFColorItem{data_[pos_], data_[pos_ + 1], data_[pos_ + 2]};
      pos_ += 3;
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// What one reading of a data stream has used up so far.
struct TGIFParse {
  // Shared by the frames of one stream: ReadFrame subtracts each frame's pixels, so many frames of
  // a permitted size cannot add up to an unlimited total.
  int64_t PixelBudget = MaxGIFImagePixels;
  int64_t ItemBudget = kMaxGIFExtensionItems;
  // Extensions read since the last image, waiting for the frame they precede. ParseGIF hands them
  // over and clears the list; those still here when reading ends or fails are freed by the
  // destructor.
  std::vector<TExtension*> Collected;  // owned
  ~TGIFParse() { FreeCollected(); }
  void FreeCollected() {
    for (TExtension* e : Collected) e->Free();
    Collected.clear();
  }
  // Counts down before testing, so a budget of N lets N items through and the next one fails.
  void Charge() {
    if (--ItemBudget < 0) GIFReadFailure();
  }
  // Data sub-blocks, one line each, up to the terminator.
  void ReadSubBlocks(TGIFReader& Reader, TStrings* Lines) {
    for (;;) {
      const uint8_t length = Reader.Byte();
      if (length == 0) return;
      // The string below reads length bytes straight from the data, so they must be known to exist
      // first. The explicit length also keeps zero bytes inside a sub-block, which binary
      // application data may contain.
      Reader.Need(length);
      Charge();
      Lines->Add(AnsiString(reinterpret_cast<const char*>(Reader.Here()), length));
      Reader.Skip(length);
    }
  }
};

// Consulted both when a frame is read and when it is decoded, so a change made in between affects
// frames that are already loaded.
bool TolerateCorruptGIF() { return GIFSettings().TolerateCorrupt; }
void SetTolerateCorruptGIF(bool Value) { GIFSettings().TolerateCorrupt = Value; }
TReductionMethod GIFReductionMethod() { return GIFSettings().Reduction; }
void SetGIFReductionMethod(TReductionMethod Value) { GIFSettings().Reduction = Value; }

// Windows returns the same number for the same name for the whole session, so asking again on each
// call is enough; 0 means the name could not be registered.
UINT CF_GIF() { return RegisterClipboardFormatA(GIFClipboardFormatName); }

void GIFImageInitialize() {
  TPicture::RegisterFileFormat("gif", SGIFImage, &TGIFImage::StaticClass());
  // Starting again (the tests do) must not register the format twice.
  const UINT format = CF_GIF();
  // A format of 0 is a failed registration and is not passed on.
  if (format && !TPicture::SupportsClipboardFormat(format))
    TPicture::RegisterClipboardFormat(format, &TGIFImage::StaticClass());
}

void GIFImageFinalize() {
  TPicture::UnregisterGraphicClass(&TGIFImage::StaticClass());
  GIFSettings() = TGIFSettings();
}

// ---------------------------------------------------------------------------
// Colour tables

TColor TGIFColorTable::Color(int Index) const {
  // Clamped to the array and not to Count: -1 reads entry 0, 300 reads entry 255, and an index at
  // or past Count reads whatever that slot holds.
  const TGIFColorItem& c = Colors[static_cast<size_t>(std::clamp(Index, 0, 255))];
  return static_cast<TColor>(RGB(c.Red, c.Green, c.Blue));
}

// The lowest index wins when a colour occurs twice. System colours are resolved before the
// comparison, and -1 means that no entry in use matches.
int TGIFColorTable::IndexOf(TColor Value) const {
  const COLORREF rgb = static_cast<COLORREF>(ColorToRGB(Value));
  for (int i = 0; i < std::min(Count, 256); ++i)
    if (static_cast<COLORREF>(Color(i)) == rgb) return i;
  return -1;
}

// Compares the entries in use; what lies beyond Count does not matter.
bool TGIFColorTable::operator==(const TGIFColorTable& Other) const {
  if (Count != Other.Count) return false;
  for (int i = 0; i < std::min(Count, 256); ++i)
    if (Color(i) != Other.Color(i)) return false;
  return true;
}

// Takes exact powers of two from 2 to 256: 16 gives 4, while 0 or 17 throws. Use BitsToHold for
// counts that may need rounding up.
int ColorsToBits(int Colors) {
  for (int bits = 1; bits <= 8; ++bits)
    if (Colors == 1 << bits) return bits;
  throw EInvalidGraphicOperation(SWrongGIFColors);
}

// Rounds up to the next table size: 6 colours need 3 bits, 17 need 5. The answer stays within 1 to
// 8, so 0 colours give 1.
int BitsToHold(int Colors) {
  int bits = 1;
  while (bits < 8 && (1 << bits) < Colors) ++bits;
  return bits;
}

TGIFData::TGIFData() : Comment(MakeOwned<TStringList>()) {}

// The comment list has a single owner, so the copy makes its own list and takes over the lines.
// UniqueData relies on this to detach an image from its copies.
TGIFData::TGIFData(const TGIFData& Other)
    : Comment(MakeOwned<TStringList>()),
      AspectRatio(Other.AspectRatio),
      BitsPerPixel(Other.BitsPerPixel),
      ColorResBits(Other.ColorResBits),
      ColorTable(Other.ColorTable) {
  Comment->Assign(Other.Comment.get());
}

// ---------------------------------------------------------------------------
// TExtension

TExtension::TExtension(TGIFExtensionKind Kind) : kind_(Kind), data_(Create<TStringList>()) {
  // The first fixed byte is the length of the block's one sub-block: 4 bytes for flags, delay (two
  // bytes) and transparent index.
  if (Kind == ekGraphicControl) fixed_[0] = 4;
}

TExtension::~TExtension() { data_->Free(); }

// Bytes between the label and the free-form sub-blocks, read and written as they are, leading
// length byte included. Graphic control is 1 + 4 plus its terminator, plain text 1 + 12,
// application 1 + 11; a comment consists of sub-blocks alone.
int TExtension::FixedSize(TGIFExtensionKind Kind) {
  switch (Kind) {
    case ekGraphicControl:
      return 6;
    case ekPlainText:
      return 13;
    case ekApplication:
      return 12;
    default:
      return 0;
  }
}

// The value is in hundredths of a second and is stored low byte first; UpdateControlBlock converts
// from milliseconds.
void TExtension::SetDelay(uint16_t Value) {
  fixed_[2] = static_cast<uint8_t>(Value);
  fixed_[3] = static_cast<uint8_t>(Value >> 8);
}

void TExtension::Assign(TPersistent* Source) {
  if (auto* e = dynamic_cast<TExtension*>(Source)) {
    if (e == this) return;
    kind_ = e->kind_;
    fixed_ = e->fixed_;
    // The lines are copied and the pointer is not shared, since each extension frees its own list
    // in its destructor.
    data_->Assign(e->data_);
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TGIFFrame

TGIFFrame::TGIFFrame(TGIFImage* Owner)
    : owner_(Owner), item_(std::make_shared<TGIFItem>()), extensions_(Create<TList>()) {}

// The list holds bare pointers, so the extensions are freed before the list that leads to them.
TGIFFrame::~TGIFFrame() {
  FreeExtensions();
  extensions_->Free();
  FreeAndNil(bitmap_);
}

void TGIFFrame::FreeExtensions() {
  for (int i = 0; i < extensions_->Count(); ++i) Extensions(i)->Free();
  extensions_->Clear();
}

TExtension* TGIFFrame::Extensions(int Index) const {
  return static_cast<TExtension*>(extensions_->Items(Index));
}

void TGIFFrame::Reset() {
  // A new item replaces the old one instead of emptying it, because other frames may still share
  // the old one. owner_ is left alone.
  item_ = std::make_shared<TGIFItem>();
  FreeAndNil(bitmap_);
  FreeExtensions();
  origin_ = TPoint();
  interlaced_ = false;
  corrupted_ = false;
  grayscale_ = false;
  transparentColor_ = clNone;
  delay_ = 0;
  disposal_ = 0;
  localTable_ = false;
}

// Must be called before writing through item_. With two frames sharing an item the count is 2:
// this frame gets a private copy and the other keeps the original.
TGIFItem& TGIFFrame::UniqueItem() {
  if (item_.use_count() > 1) item_ = std::make_shared<TGIFItem>(*item_);
  return *item_;
}

// The bitmap takes precedence, as its size can differ from the encoded data's when it came from
// the clipboard.
int TGIFFrame::Width() const { return bitmap_ ? bitmap_->Width() : item_->Width; }

int TGIFFrame::Height() const { return bitmap_ ? bitmap_->Height() : item_->Height; }

// Answers the first comment's lines. With none present an empty comment is added, so merely asking
// changes the frame; UpdateControlBlock removes comments without text before writing.
TStrings* TGIFFrame::Comment() {
  for (int i = 0; i < ExtensionCount(); ++i)
    if (Extensions(i)->Kind() == ekComment) return Extensions(i)->Data();
  TOwnedPtr<TExtension> comment = MakeOwned<TExtension>(ekComment);
  // Added while the owned pointer still holds it, so a failing Add does not leak the extension.
  extensions_->Add(comment.get());
  return comment.release()->Data();
}

// Decodes on the first request and may throw then. The frame keeps ownership, and the answer is
// null for a frame with neither data nor bitmap.
TBitmap* TGIFFrame::Bitmap() {
  DecodeBitmap();
  return bitmap_;
}

void TGIFFrame::Assign(TPersistent* Source) {
  if (!Source) {
    Reset();
    return;
  }
  if (auto* frame = dynamic_cast<TGIFFrame*>(Source)) {
    if (frame == this) return;
    Reset();
    // The encoded item is shared, which keeps copying cheap; UniqueItem separates the frames when
    // one is about to change. The bitmap, by contrast, is duplicated below.
    item_ = frame->item_;
    origin_ = frame->origin_;
    interlaced_ = frame->interlaced_;
    transparentColor_ = frame->transparentColor_;
    delay_ = frame->delay_;
    disposal_ = frame->disposal_;
    grayscale_ = frame->grayscale_;
    corrupted_ = frame->corrupted_;
    if (frame->bitmap_) {
      bitmap_ = Create<TBitmap>();
      bitmap_->Assign(frame->bitmap_);
    }
    for (int i = 0; i < frame->ExtensionCount(); ++i) {
      // Comments alone are carried over. Delay, disposal and transparency travel in the fields
      // above, and UpdateControlBlock builds a control block from them when saving.
      if (frame->Extensions(i)->Kind() != ekComment) continue;
      TOwnedPtr<TExtension> copy = MakeOwned<TExtension>(ekComment);
      copy->Assign(frame->Extensions(i));
      extensions_->Add(copy.release());
    }
    // The global table serves only images that hold the same one.
    const bool sameTable = owner_ && frame->owner_ && owner_->data_ == frame->owner_->data_;
    // Under another global table the copied indexes would mean other colours, so the frame then
    // writes its own table. TGIFImage::Assign shares data_ before it copies frames so that this
    // comparison holds there.
    localTable_ = frame->localTable_ || !sameTable;
    return;
  }
  // An image stands for its current frame; without a valid current index this frame ends up empty.
  if (auto* image = dynamic_cast<TGIFImage*>(Source)) {
    if (image->frameIndex_ >= 0 && image->frameIndex_ < image->Count())
      Assign(image->Frames(image->frameIndex_));
    else
      Reset();
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    AssignGraphic(graphic);
    return;
  }
  TPersistent::Assign(Source);
}

// Leaves the frame with a bitmap and no encoded data; the encoding waits until the image is saved.
void TGIFFrame::AssignGraphic(TGraphic* Graphic) {
  // Copied before the reset, which frees this frame's own bitmap.
  TOwnedPtr<TBitmap> bitmap = MakeOwned<TBitmap>();
  auto* source = dynamic_cast<TBitmap*>(Graphic);
  bool copied = false;
  // Other transparent pictures (icons) are drawn on a key colour, which
  // becomes the frame's transparent colour; a copy on white would lose it.
  if (source || !Graphic->Transparent()) {
    try {
      bitmap->Assign(Graphic);
      copied = true;
    } catch (const Exception&) {
      // For a real bitmap a failed copy is an error. Other graphics may not convert directly, so
      // they fall through to being drawn.
      if (source) throw;
    }
  }
  if (!copied) {
    bitmap->SetSize(Graphic->Width(), Graphic->Height());
    TCanvas* canvas = bitmap->Canvas();
    // The whole area is filled before drawing, so pixels the picture leaves untouched keep the key
    // colour.
    canvas->Brush()->SetColor(clFuchsia);
    canvas->FillRect(TRect(0, 0, bitmap->Width(), bitmap->Height()));
    canvas->Draw(0, 0, Graphic);
  }
  TColor transparent = clNone;
  if (Graphic->Transparent())
    transparent =
        source ? source->TransparentColor() : GIFNearestColor(bitmap->Canvas()->Brush()->Color());
  // From here on Graphic is not used: it may be this frame's own bitmap, which the reset frees.
  // The transparent colour was read beforehand for the same reason.
  Reset();
  transparentColor_ = transparent;
  item_->Width = bitmap->Width();
  item_->Height = bitmap->Height();
  bitmap_ = bitmap.release();
  // The logical screen grows when the new picture reaches beyond it.
  if (owner_) owner_->CoverFrame(this);
}

// GIF targets go back through their own Assign, which keeps the encoded data and frame settings.
// Other graphics receive the decoded bitmap, and a bitmap target also the transparent colour.
void TGIFFrame::AssignTo(TPersistent* Dest) {
  if (dynamic_cast<TGIFImage*>(Dest) || dynamic_cast<TGIFFrame*>(Dest)) {
    Dest->Assign(this);
    return;
  }
  if (dynamic_cast<TGraphic*>(Dest) || dynamic_cast<TPicture*>(Dest)) {
    TBitmap* bitmap = Bitmap();
    Dest->Assign(bitmap);
    if (auto* b = dynamic_cast<TBitmap*>(Dest); b && transparentColor_ != clNone)
      b->SetTransparentColor(GIFNearestColor(transparentColor_));
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------------------
// Reading a frame

void TGIFFrame::ReadFrame(TGIFReader& Reader, int64_t& PixelBudget) {
  // Uses owner_ without a test, so the frame must belong to an image whose screen size and global
  // table are already read. The extensions that precede the frame must be attached too, as the
  // control blocks among them are evaluated at the end.
  TGIFItem& item = UniqueItem();
  try {
    // The image descriptor and the local colour table.
    origin_.X = Reader.Word();
    origin_.Y = Reader.Word();
    item.Width = Reader.Word();
    item.Height = Reader.Word();
    // Bit 7 announces a local table, bit 6 interlacing, and the low three bits hold the table's
    // bit count less 1. For example 0xC2 means an interlaced frame with a local table of 3 bits, 8
    // colours.
    item.PackedFields = Reader.Byte();
    interlaced_ = (item.PackedFields & 0x40) != 0;
    localTable_ = (item.PackedFields & 0x80) != 0;
    if (localTable_) {
      item.BitsPerPixel = static_cast<uint8_t>((item.PackedFields & 7) + 1);
      Reader.ReadTable(item.ColorTable, item.BitsPerPixel);
    } else {
      // Emptied for now and filled from the global table further down. BitsPerPixel keeps the
      // value ParseGIF set from that table.
      item.ColorTable = TGIFColorTable();
    }
    // The minimum code size and the data sub-blocks, as far as they go.
    item.Data.clear();
    if (Reader.AtEnd()) {
      corrupted_ = true;
    } else {
      // The data is stored in file layout: code size, sub-blocks with their length bytes,
      // terminator. DecodeFrameData takes that form, and WriteFrame can write it back unchanged.
      item.Data.push_back(Reader.Byte());
      for (;;) {
        if (Reader.AtEnd()) {
          corrupted_ = true;
          break;
        }
        const uint8_t length = Reader.Byte();
        if (length == 0) break;
        // A sub-block cut off by the end of the data is kept with a corrected length: if 200 bytes
        // are announced and 50 remain, 50 is stored with those 50 bytes and the frame is marked
        // corrupt. With nothing left no length is stored, since a 0 would read as the terminator.
        const size_t n = std::min<size_t>(length, Reader.Left());
        if (n > 0) {
          item.Data.push_back(static_cast<uint8_t>(n));
          item.Data.insert(item.Data.end(), Reader.Here(), Reader.Here() + n);
          Reader.Skip(n);
        }
        if (n < length) {
          corrupted_ = true;
          break;
        }
      }
      // Added also when the stream broke off, so that the stored data is closed either way.
      item.Data.push_back(0);
    }
    if (corrupted_ && !TolerateCorruptGIF()) GIFReadFailure();
    // A zero size stands for the size of the logical screen. This comes before the pixel count,
    // which must be that of the final size.
    if (item.Width == 0) item.Width = owner_->screenWidth_;
    if (item.Height == 0) item.Height = owner_->screenHeight_;
    // Refused before anything of that size exists.
    const int64_t pixels = int64_t{item.Width} * item.Height;
    // Two 16-bit sides can give 65535 * 65535, about 4.29 billion, hence the 64-bit product. The
    // frame has to fit both its own limit and what earlier frames left of the budget.
    if (pixels > MaxGIFFramePixels || pixels > PixelBudget) GIFReadFailure();
    PixelBudget -= pixels;
    // Each item carries the colours it needs, so it can be decoded or shared without the image.
    // localTable_ still records that this table came from the global one.
    if (!localTable_) item.ColorTable = owner_->data_->ColorTable;
    // The graphic control blocks before the image.
    int delay = 0;
    for (int i = 0; i < ExtensionCount(); ++i) {
      const TExtension* e = Extensions(i);
      if (e->Kind() != ekGraphicControl) continue;
      // With several control blocks the last one decides transparency and disposal, while the
      // longest delay wins. Flags of 0x09 mean a transparent index is given (bit 0) and the
      // disposal is 2 (bits 2 to 4). An index outside the table counts as no transparency.
      const uint8_t flags = e->ControlFlags();
      transparentColor_ = (flags & 1) && e->TransparentIndex() < item.ColorTable.Count
                              ? item.ColorTable.Color(e->TransparentIndex())
                              : clNone;
      delay = std::max<int>(delay, e->Delay());
      disposal_ = (flags >> 2) & 7;
    }
    // Milliseconds in 16 bits: the longest delays are kept as the longest that fits.
    delay_ = static_cast<uint16_t>(std::min(delay * 10, 0xFFFF));
  } catch (...) {
    // No half-read data stays behind for a later decode.
    item.Data.clear();
    throw;
  }
}

// ---------------------------------------------------------------------------
// Decoding a frame

void TGIFFrame::DecodeBitmap() {
  // The decoded bitmap is the cache; an empty one does not count and is built again if there is
  // data.
  if (bitmap_ && !bitmap_->Empty()) return;
  const TGIFItem& item = *item_;
  if (item.Data.empty()) return;
  // Bitmaps come in 1, 4 or 8 bits per pixel, so depths in between are rounded up: a 3-bit frame
  // becomes a 4-bit bitmap. The decoder still gets the frame's own depth, to cut indexes to the
  // colour table.
  const int bits = item.BitsPerPixel;
  int dibBits;
  if (bits == 1)
    dibBits = 1;
  else if (bits >= 2 && bits <= 4)
    dibBits = 4;
  else if (bits >= 5 && bits <= 8)
    dibBits = 8;
  else
    throw EInvalidGraphicOperation(SWrongGIFColors);
  const int64_t width = item.Width, height = item.Height;
  // Checked here as well, since items also come from EncodeDib, which limits each side but not the
  // area.
  if (width * height > MaxGIFFramePixels) GIFReadFailure();
  TOwnedPtr<TBitmap> bitmap = MakeOwned<TBitmap>();
  // A frame with a zero side skips decoding and ends up with an empty bitmap.
  if (width > 0 && height > 0) {
    // A BMP file image: headers, palette, rows padded to 32 bits.
    const int entries = 1 << dibBits;
    const int64_t rowBytes = DibRowBytes(width, dibBits);
    // File header, info header, then 4 bytes per palette entry: a 4-bit bitmap has its pixels at
    // 14 + 40 + 64 = 118.
    const int64_t offset = 14 + 40 + 4 * int64_t{entries};
    // The zero fill matters: pixels the data does not reach keep index 0, as DecodeFrameData
    // expects of its rows.
    std::vector<uint8_t> bmp(static_cast<size_t>(offset + rowBytes * height), 0);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(bmp.size());
    file.bfOffBits = static_cast<DWORD>(offset);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = static_cast<LONG>(width);
    // A positive height means bottom-up rows, the order TDibRows prescribes.
    info.biHeight = static_cast<LONG>(height);
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(dibBits);
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(rowBytes * height);
    std::memcpy(bmp.data(), &file, sizeof file);
    std::memcpy(bmp.data() + 14, &info, sizeof info);
    for (int i = 0; i < entries; ++i) {
      uint8_t* q = bmp.data() + 54 + 4 * i;
      // Palette slots the colour table does not fill become grey: an 8-colour table in a 4-bit
      // bitmap leaves slots 8 to 15.
      const TGIFColorItem c =
          i < item.ColorTable.Count ? item.ColorTable.Colors[i] : TGIFColorItem{128, 128, 128};
      // Palette entries are stored blue, green, red, and a fourth byte that stays 0.
      q[0] = c.Blue;
      q[1] = c.Green;
      q[2] = c.Red;
    }
    const TDibRows rows{bmp.data() + offset, static_cast<int>(width), static_cast<int>(height),
                        dibBits, rowBytes};
    const bool corrupt =
        DecodeFrameData(item.Data.data(), item.Data.size(), rows, bits, interlaced_,
                        TolerateCorruptGIF(), owner_ ? owner_->ProgressReporter() : nullptr);
    // Adds to what reading found; a clean decode does not clear an earlier mark.
    corrupted_ = corrupted_ || corrupt;
    TOwnedPtr<TCustomMemoryStream> stream = MakeOwned<TCustomMemoryStream>();
    // The stream points into bmp, which must stay alive and unresized until the bitmap has loaded.
    stream->SetPointer(bmp.data(), static_cast<int64_t>(bmp.size()));
    bitmap->LoadFromStream(stream.get());
    if (!bitmap->Monochrome()) bitmap->SetHandleType(bmDIB);
  }
  // The old bitmap goes only once the new one has loaded, so a failure above leaves the frame's
  // bitmap as it was.
  FreeAndNil(bitmap_);
  bitmap_ = bitmap.release();
  if (owner_) owner_->corrupted_ = owner_->corrupted_ || corrupted_;
}

// ---------------------------------------------------------------------------
// Encoding a frame

void TGIFFrame::EncodeBitmap() {
  if (!bitmap_ || bitmap_->Empty()) throw EInvalidGraphicOperation(SNoGIFData);
  TPixelFormat format = bitmap_->PixelFormat();
  // A monochrome device bitmap is treated as 1 bit per pixel, which spares it the reduction to 8
  // bits below.
  if (format == pfDevice && bitmap_->Monochrome()) format = pf1bit;
  TOwnedPtr<TMemoryStream> dib;
  // Bitmaps of 1, 4 or 8 bits keep their depth. Everything else is reduced to 8 bits, that is 256
  // colours, and grayscale_ takes effect in that case alone.
  if (format == pf1bit || format == pf4bit || format == pf8bit)
    dib.reset(ConvertBitmapFormat(bitmap_, format, GIFReductionMethod()));
  else
    dib.reset(
        ConvertBitmapFormat(bitmap_, pf8bit, grayscale_ ? rmGrayscale : GIFReductionMethod()));
  EncodeDib(dib.get());
}

// Dib holds a complete BMP file image. Its header fields are checked against the stream's size
// before palette or pixels are read through them.
void TGIFFrame::EncodeDib(TMemoryStream* Dib) {
  const auto* p = static_cast<const uint8_t*>(Dib->Memory());
  const auto size = static_cast<size_t>(Dib->Size());
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  if (size < sizeof file + sizeof info) throw EInvalidGraphicOperation(SGIFEncodeError);
  std::memcpy(&file, p, sizeof file);
  std::memcpy(&info, p + sizeof file, sizeof info);
  const int bits = info.biBitCount;
  const int64_t width = info.biWidth;
  // Widened before negating, because the most negative 32-bit height has no positive 32-bit
  // counterpart. A negative height marks rows stored top-down.
  const int64_t height = info.biHeight < 0 ? -int64_t{info.biHeight} : int64_t{info.biHeight};
  if (file.bfType != 0x4D42 || info.biSize < sizeof info || info.biCompression != BI_RGB ||
      (bits != 1 && bits != 4 && bits != 8) || width <= 0 || height <= 0 || width > 0xFFFF ||
      height > 0xFFFF)
    throw EInvalidGraphicOperation(SGIFEncodeError);
  const int entries = 1 << bits;
  // A count of 0 means a full palette, and larger counts are cut: 300 in an 8-bit bitmap is taken
  // as 256.
  const int used =
      info.biClrUsed > 0 ? static_cast<int>(std::min<DWORD>(info.biClrUsed, entries)) : entries;
  const int64_t rowBytes = DibRowBytes(width, bits);
  // The palette follows the info header at its stated size, which may be longer than the structure
  // read here.
  const uint64_t paletteAt = sizeof file + uint64_t{info.biSize};
  // The order of the tests matters: size - bfOffBits is unsigned and would wrap if the offset had
  // not been compared with size first.
  if (paletteAt + 4 * uint64_t(used) > size || file.bfOffBits > size ||
      uint64_t(rowBytes * height) > size - file.bfOffBits)
    throw EInvalidGraphicOperation(SGIFEncodeError);
  TGIFColorTable table;
  // The full power of two is kept even if fewer colours are used, since WriteGIF passes a global
  // table's count to ColorsToBits, which accepts nothing else.
  table.Count = entries;
  for (int i = 0; i < used; ++i) {
    const uint8_t* q = p + paletteAt + 4 * i;
    table.Colors[i] = TGIFColorItem{q[2], q[1], q[0]};
  }
  // The coder takes rows bottom-up.
  std::vector<uint8_t> pixels(p + file.bfOffBits, p + file.bfOffBits + rowBytes * height);
  // Top-down rows are swapped in pairs from both ends: of 5 rows, 0 trades with 4, 1 with 3, and
  // row 2 stays.
  if (info.biHeight < 0)
    for (int64_t y = 0; y < height / 2; ++y)
      std::swap_ranges(pixels.begin() + y * rowBytes, pixels.begin() + (y + 1) * rowBytes,
                       pixels.begin() + (height - 1 - y) * rowBytes);
  const TDibRows rows{pixels.data(), static_cast<int>(width), static_cast<int>(height), bits,
                      rowBytes};
  // Encoded into a fresh item, so frames that share the present one are not affected.
  auto item = std::make_shared<TGIFItem>();
  try {
    EncodeFrameData(rows, false, item->Data, owner_ ? owner_->ProgressReporter() : nullptr);
  } catch (...) {
    // A failed or aborted run leaves the frame empty, its bitmap included.
    Reset();
    throw;
  }
  // The rows were encoded in plain order above, so the flag has to agree or a reader would
  // rearrange them.
  interlaced_ = false;
  item->Width = static_cast<int>(width);
  item->Height = static_cast<int>(height);
  item->BitsPerPixel = static_cast<uint8_t>(BitsToHold(table.Count));
  item->ColorTable = table;
  item_ = item;
  localTable_ = true;
  if (owner_) {
    // The first table to arrive while the image has none becomes the global one, and this frame
    // then needs no table of its own. Later frames keep theirs as local tables. UniqueData
    // detaches the image's data before the change.
    if (owner_->data_->ColorTable.Count == 0) {
      TGIFData& data = owner_->UniqueData();
      data.ColorTable = table;
      data.BitsPerPixel = item->BitsPerPixel;
      data.ColorResBits = item->BitsPerPixel;
      localTable_ = false;
    }
    owner_->CoverFrame(this);
  }
}

// Brings the extension list in line with the frame's fields before writing. It needs the item's
// colour table, so a frame that has just a bitmap must be encoded first.
void TGIFFrame::UpdateControlBlock() {
  TExtension* control = nullptr;
  for (int i = 0; i < ExtensionCount() && !control; ++i)
    if (Extensions(i)->Kind() == ekGraphicControl) control = Extensions(i);
  // A block is created when there is something to say, and then goes first; an existing block is
  // updated even if the fields are all at their defaults.
  if (!control && (delay_ || transparentColor_ != clNone || disposal_)) {
    TOwnedPtr<TExtension> e = MakeOwned<TExtension>(ekGraphicControl);
    extensions_->Insert(0, e.get());
    control = e.release();
  }
  if (control) {
    // Milliseconds to hundredths of a second, rounded down: 255 becomes 25.
    control->SetDelay(static_cast<uint16_t>(delay_ / 10));
    uint8_t flags = control->ControlFlags();
    // The format stores an index and not a colour. If the colour is not in the frame's table the
    // answer is -1 and the transparency flag is cleared.
    const int index =
        transparentColor_ == clNone ? -1 : item_->ColorTable.IndexOf(transparentColor_);
    if (index >= 0) {
      flags |= 1;
      control->SetTransparentIndex(static_cast<uint8_t>(index));
    } else {
      flags &= ~1;
    }
    // 0x1C masks bits 2 to 4, the disposal: a value of 2 sets 0x08. The other flags stay as they
    // were.
    flags = static_cast<uint8_t>((flags & ~0x1C) | (disposal_ & 7) << 2);
    control->SetControlFlags(flags);
  }
  // Runs backwards because deleting moves the later entries down.
  for (int i = ExtensionCount() - 1; i >= 0; --i) {
    TExtension* e = Extensions(i);
    if (e->Kind() == ekComment && !GIFLinesHaveText(e->Data())) {
      extensions_->Delete(i);
      e->Free();
    }
  }
  // Extension blocks belong to version 89a, so the image's version is raised; WriteGIF picks its
  // header after this has run.
  if (ExtensionCount() > 0 && owner_) owner_->version_ = gv89a;
}

// Expects EncodeAllFrames to have run, so that item_ holds data and the control block is current.
void TGIFFrame::WriteFrame(std::vector<uint8_t>& Out) const {
  for (int i = 0; i < ExtensionCount(); ++i) {
    const TExtension* e = Extensions(i);
    Out.push_back(kGIFExtension);
    Out.push_back(kGIFExtensionLabels[e->Kind()]);
    Out.insert(Out.end(), e->Fixed(), e->Fixed() + TExtension::FixedSize(e->Kind()));
    // The six fixed bytes of a graphic control block already include its terminator; the other
    // kinds still need their sub-blocks and one.
    if (e->Kind() != ekGraphicControl) WriteGIFSubBlocks(Out, e->Data());
  }
  Out.push_back(kGIFImage);
  PutGIFWord(Out, origin_.X);
  PutGIFWord(Out, origin_.Y);
  // The size of the encoded data (a bitmap from the clipboard may differ).
  PutGIFWord(Out, item_->Width);
  PutGIFWord(Out, item_->Height);
  const TGIFColorTable& table = item_->ColorTable;
  // A frame that uses the global table still carries a copy of it in its item; localTable_ decides
  // whether that copy is written.
  const bool local = localTable_ && table.Count > 0;
  // A table of 6 colours takes 3 bits: the packed byte is 0x82, and the table is padded to 8
  // entries to match.
  const int bits = BitsToHold(table.Count);
  uint8_t packed = local ? static_cast<uint8_t>(0x80 | (bits - 1)) : 0;
  if (interlaced_) packed |= 0x40;
  Out.push_back(packed);
  if (local) PutGIFTable(Out, table, 1 << bits);
  // Already contains the code size, the sub-blocks and the terminator, so nothing is added.
  Out.insert(Out.end(), item_->Data.begin(), item_->Data.end());
}

// ---------------------------------------------------------------------------
// TGIFImage

TGIFImage::TGIFImage() : data_(std::make_shared<TGIFData>()), frames_(Create<TList>()) {
  // Merely permits transparency: Transparent() also wants a frame that has a transparent colour.
  SetTransparent(true);
}

TGIFImage::~TGIFImage() {
  ClearFrames();
  frames_->Free();
}

TGIFFrame* TGIFImage::Frames(int Index) const {
  return static_cast<TGIFFrame*>(frames_->Items(Index));
}

void TGIFImage::ClearFrames() {
  for (int i = Count() - 1; i >= 0; --i) {
    TGIFFrame* frame = Frames(i);
    // Taken off the list before it is freed, so the list does not hold a pointer to a dead frame.
    frames_->Delete(i);
    frame->Free();
  }
  frameIndex_ = -1;
}

// Returns to the state of a new image without notifying; callers send Changed once they are done.
// data_ is replaced, not emptied, because copies may share it.
void TGIFImage::ResetImage() {
  ClearFrames();
  data_ = std::make_shared<TGIFData>();
  backgroundColor_ = clNone;
  repeatCount_ = 1;
  looping_ = false;
  corrupted_ = false;
  version_ = gvNone;
  screenWidth_ = 0;
  screenHeight_ = 0;
}

void TGIFImage::Clear() {
  ResetImage();
  Changed(this);
}

void TGIFImage::DeleteFrame(int Index) {
  TGIFFrame* frame = Frames(Index);
  frames_->Delete(Index);
  frame->Free();
  // Deleting the last of three frames while it is current moves the index from 2 to 1; deleting a
  // sole frame gives -1, no current frame.
  if (frameIndex_ >= Count()) frameIndex_ = Count() - 1;
  UpdateScreenSize();
  Changed(this);
}

void TGIFImage::SetFrameIndex(int Value) {
  // -1 is accepted and means that no frame is current.
  if (Value < -1 || Value >= Count()) throw EListError(SListIndexError, {Value});
  if (Value == frameIndex_) return;
  frameIndex_ = Value;
  Changed(this);
}

// Must come before any write to data_. It also parts this image from its copies in the eyes of
// Equals, which compares the pointers.
TGIFData& TGIFImage::UniqueData() {
  if (data_.use_count() > 1) data_ = std::make_shared<TGIFData>(*data_);
  return *data_;
}

// The caller may edit the list it gets, so the data is detached first, even if the caller then
// just reads.
TStrings* TGIFImage::Comment() { return UniqueData().Comment.get(); }

// Works the size out afresh, so it can shrink: a frame at X 10 with width 50 needs 60. CoverFrame,
// by contrast, can only enlarge the screen.
void TGIFImage::UpdateScreenSize() {
  int width = 0, height = 0;
  for (int i = 0; i < Count(); ++i) {
    TGIFFrame* f = Frames(i);
    width = std::max(width, static_cast<int>(f->origin_.X) + f->Width());
    height = std::max(height, static_cast<int>(f->origin_.Y) + f->Height());
  }
  screenWidth_ = std::min(width, 0xFFFF);
  screenHeight_ = std::min(height, 0xFFFF);
}

void TGIFImage::CoverFrame(TGIFFrame* Frame) {
  screenWidth_ =
      std::max(screenWidth_, std::min(static_cast<int>(Frame->origin_.X) + Frame->Width(), 0xFFFF));
  screenHeight_ = std::max(screenHeight_,
                           std::min(static_cast<int>(Frame->origin_.Y) + Frame->Height(), 0xFFFF));
}

void TGIFImage::ReportProgress(TProgressStage Stage, uint8_t PercentDone) {
  Progress(this, Stage, PercentDone, false, TRect(), AnsiString());
}

// Without a handler the answer is null and the coder has nobody to report to. The function
// captures this, so it must not outlive the image.
TGIFProgress TGIFImage::ProgressReporter() {
  if (!OnProgress) return nullptr;
  return [this](TProgressStage Stage, uint8_t PercentDone) { ReportProgress(Stage, PercentDone); };
}

TBitmap* TGIFImage::CurrentBitmap() {
  if (frameIndex_ < 0 || frameIndex_ >= Count()) return nullptr;
  return Frames(frameIndex_)->Bitmap();
}

// Encoded data counts as content, so the answer needs no decoding.
bool TGIFImage::Empty() {
  if (frameIndex_ < 0 || frameIndex_ >= Count()) return true;
  TGIFFrame* f = Frames(frameIndex_);
  return !((f->bitmap_ && !f->bitmap_->Empty()) || !f->item_->Data.empty());
}

int TGIFImage::Width() {
  if (frameIndex_ < 0 || frameIndex_ >= Count()) return 0;
  return Frames(frameIndex_)->Width();
}

int TGIFImage::Height() {
  if (frameIndex_ < 0 || frameIndex_ >= Count()) return 0;
  return Frames(frameIndex_)->Height();
}

// The size follows from the frames and cannot be set from outside.
void TGIFImage::SetWidth(int) { throw EInvalidGraphicOperation(SChangeGIFSize); }

void TGIFImage::SetHeight(int) { throw EInvalidGraphicOperation(SChangeGIFSize); }

bool TGIFImage::Transparent() {
  if (!TGraphic::Transparent()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Frames(i)->transparentColor_ != clNone) return true;
  return false;
}

HPALETTE TGIFImage::Palette() {
  TBitmap* bitmap = CurrentBitmap();
  return bitmap ? bitmap->Palette() : nullptr;
}

// Equal means sharing the same data block, as an image and its fresh copy do. Two images loaded
// separately from one file are not equal, since contents are not compared.
bool TGIFImage::Equals(TGraphic* Graphic) {
  auto* other = dynamic_cast<TGIFImage*>(Graphic);
  return other && other->data_ == data_;
}

void TGIFImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (frameIndex_ < 0 || frameIndex_ >= Count()) return;
  TGIFFrame* frame = Frames(frameIndex_);
  TBitmap* bitmap = frame->Bitmap();
  if (!bitmap || bitmap->Empty()) return;
  // Both conditions count: the image may have a transparent colour in another frame while this one
  // is opaque.
  if (!Transparent() || frame->transparentColor_ == clNone) {
    ACanvas->StretchDraw(Rect, bitmap);
    return;
  }
  // A monochrome bitmap would be keyed on white whatever its two colours
  // are: a two-colour frame is keyed on its transparent colour in a copy.
  TOwnedPtr<TBitmap> colour;
  if (bitmap->Monochrome()) {
    colour = MakeOwned<TBitmap>();
    colour->Assign(bitmap);
    colour->SetPixelFormat(pf24bit);
    bitmap = colour.get();
  }
  StretchBitmapMasked(ACanvas, bitmap, frame->transparentColor_, Rect.Left, Rect.Top,
                      Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, 0, 0, bitmap->Width(),
                      bitmap->Height());
}

int TGIFImage::AddFrame(TGraphic* Graphic) {
  TOwnedPtr<TGIFFrame> owned = MakeOwned<TGIFFrame>(this);
  TGIFFrame* frame = owned.get();
  // Ownership passes to the list only after Add has succeeded; until then the owned pointer would
  // free the frame.
  const int index = frames_->Add(frame);
  owned.release();
  const int previous = frameIndex_;
  frameIndex_ = index;
  try {
    frame->Assign(Graphic);
  } catch (...) {
    // Takes the new frame out again and restores the index, so a failed call leaves the list as it
    // was.
    frames_->Delete(index);
    frame->Free();
    frameIndex_ = previous;
    throw;
  }
  // The version is raised but not lowered, and a second frame calls for 89a.
  if (version_ < gv87a) version_ = gv87a;
  if (Count() > 1) version_ = gv89a;
  Changed(this);
  return index;
}

void TGIFImage::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* image = dynamic_cast<TGIFImage*>(Source)) {
    if (image == this) return;
    ResetImage();
    // Shared before the frames are copied: TGIFFrame::Assign compares the owners' data to decide
    // whether a frame can go on using the global table.
    data_ = image->data_;
    version_ = image->version_;
    screenWidth_ = image->screenWidth_;
    screenHeight_ = image->screenHeight_;
    backgroundColor_ = image->backgroundColor_;
    looping_ = image->looping_;
    repeatCount_ = image->repeatCount_;
    corrupted_ = image->corrupted_;
    try {
      for (int i = 0; i < image->Count(); ++i) {
        TOwnedPtr<TGIFFrame> frame = MakeOwned<TGIFFrame>(this);
        frame->Assign(image->Frames(i));
        frames_->Add(frame.release());
      }
    } catch (...) {
      // A copy that fails halfway leaves an empty image, not a part of the frames.
      ResetImage();
      throw;
    }
    screenWidth_ = image->screenWidth_;
    screenHeight_ = image->screenHeight_;
    frameIndex_ = image->frameIndex_;
    Changed(this);
    return;
  }
  if (auto* frame = dynamic_cast<TGIFFrame*>(Source)) {
    // Copied before the reset, which may free the source (a frame of this image).
    TOwnedPtr<TGIFFrame> copy = MakeOwned<TGIFFrame>(nullptr);
    copy->Assign(frame);
    // Holding the pointer keeps the source's data alive if the source is a frame of this image,
    // whose own reference the reset drops.
    const std::shared_ptr<TGIFData> from = frame->owner_ ? frame->owner_->data_ : nullptr;
    ResetImage();
    if (from) {
      // The colour settings are taken over; the source image's comment is not.
      TGIFData& data = UniqueData();
      data.AspectRatio = from->AspectRatio;
      data.BitsPerPixel = from->BitsPerPixel;
      data.ColorResBits = from->ColorResBits;
      data.ColorTable = from->ColorTable;
    }
    // The copy was made without an owner, which marked its table as local. It joins this image
    // after the reset, which would have freed it had it been in the list.
    copy->owner_ = this;
    frames_->Add(copy.release());
    frameIndex_ = 0;
    version_ = gv87a;
    UpdateScreenSize();
    Changed(this);
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    // Copied before the reset, which may free the source (a frame's bitmap).
    TOwnedPtr<TBitmap> copy = MakeOwned<TBitmap>();
    copy->Assign(bitmap);
    ResetImage();
    AddFrame(copy.get());
    return;
  }
  if (auto* cursor = dynamic_cast<TAnimatedCursorImage*>(Source)) {
    AssignCursor(cursor);
    return;
  }
  TGraphic::Assign(Source);
}

void TGIFImage::AssignCursor(TAnimatedCursorImage* Cursor) {
  ResetImage();
  backgroundColor_ = clWindow;
  try {
    for (int i = 0; i < Cursor->Count(); ++i) {
      // Goes through AddFrame and so through AssignGraphic, where a transparent icon is drawn on
      // the key colour.
      const int index = AddFrame(Cursor->Frames(i)->Icon());
      // Sixtieths of a second to milliseconds.
      const int64_t delay = int64_t{Cursor->Frames(i)->Rate()} * 100 / 6;
      // A rate of 10 gives 10 * 100 / 6 = 166 ms; anything above 65535 is cut to the field's 16
      // bits.
      Frames(index)->delay_ = static_cast<uint16_t>(std::min<int64_t>(delay, 0xFFFF));
    }
  } catch (...) {
    ResetImage();
    throw;
  }
}

void TGIFImage::AssignTo(TPersistent* Dest) {
  if (dynamic_cast<TGIFImage*>(Dest)) {
    Dest->Assign(this);
    return;
  }
  if (dynamic_cast<TGraphic*>(Dest) || dynamic_cast<TPicture*>(Dest)) {
    // An empty image leaves Dest as it is.
    if (Empty()) return;
    Frames(frameIndex_)->AssignTo(Dest);
    return;
  }
  TGraphic::AssignTo(Dest);
}

// ---------------------------------------------------------------------------
// Reading

void TGIFImage::LoadFromStream(TStream* Stream) {
  // Takes everything from the current position to the end of the stream as the GIF.
  ReadGIF(Stream->Size() - Stream->Position(), Stream, true);
}

// The counterpart of WriteData: a 4-byte length, then that many bytes of GIF.
void TGIFImage::ReadData(TStream* Stream) {
  // The length is the file's word: it must fit in what the stream holds.
  int32_t size = -1;
  // With fewer than 4 bytes left size stays -1, and the check below rejects it.
  if (Stream->Size() - Stream->Position() >= int64_t{sizeof size})
    Stream->ReadBuffer(&size, sizeof size);
  if (size < 0 || size > Stream->Size() - Stream->Position()) GIFReadFailure();
  ReadGIF(size, Stream, true);
}

// The previous picture is dropped before anything is read and does not come back on failure. A
// Size of 0 gives an empty image.
void TGIFImage::ReadGIF(int64_t Size, TStream* Stream, bool DecodeFirst) {
  ResetImage();
  // ReadBuffer takes its count as an int, so larger sizes are refused before the conversion.
  if (Size > INT_MAX) GIFReadFailure();
  if (Size > 0) {
    const int64_t position = Stream->Position();
    try {
      // Bytes already in memory are read where they are.
      auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream);
      if (memory && Size <= memory->Size() - position) {
        // Parsing in place does not move the stream, so it is advanced here; both branches leave
        // it just behind the Size bytes.
        Stream->Seek(Size, soCurrent);
        ParseGIF(static_cast<const uint8_t*>(memory->Memory()) + position,
                 static_cast<size_t>(Size));
      } else {
        std::vector<uint8_t> data(static_cast<size_t>(Size));
        Stream->ReadBuffer(data.data(), static_cast<int>(Size));
        ParseGIF(data.data(), data.size());
      }
    } catch (...) {
      ResetImage();
      throw;
    }
  }
  if (Count() > 0) {
    frameIndex_ = 0;
    for (int i = 0; i < Count(); ++i) corrupted_ = corrupted_ || Frames(i)->corrupted_;
    if (DecodeFirst) {
      try {
        Frames(0)->DecodeBitmap();
      } catch (...) {
        // If the first frame cannot be decoded, it is removed and the error passed on, while the
        // remaining frames stay loaded.
        TGIFFrame* first = Frames(0);
        frames_->Delete(0);
        first->Free();
        frameIndex_ = Count() > 0 ? 0 : -1;
        throw;
      }
    }
  }
  Changed(this);
}

// Reads header, screen and global table, then a series of blocks: extensions pile up in parse
// until an image arrives to take them. Errors are thrown, and ReadGIF empties the image in
// response.
void TGIFImage::ParseGIF(const uint8_t* Data, size_t Size) {
  TGIFReader reader(Data, Size);
  char header[6];
  reader.Bytes(header, sizeof header);
  if (!SameText(AnsiString(header, 3), "GIF")) throw EInvalidGraphicOperation(SGIFVersion);
  const AnsiString version(header + 3, 3);
  if (SameText(version, "87a"))
    version_ = gv87a;
  else if (SameText(version, "89a"))
    version_ = gv89a;
  else
    throw EInvalidGraphicOperation(SGIFVersion);

  // The logical screen descriptor and the global colour table.
  TGIFData& data = UniqueData();
  screenWidth_ = reader.Word();
  screenHeight_ = reader.Word();
  // Bit 7 announces a global table, bits 4 to 6 hold the colour resolution less 1, bits 0 to 2 the
  // table's bits less 1. For example 0xF7 means 8 bits of resolution and a table of 256 colours.
  const uint8_t packed = reader.Byte();
  const uint8_t background = reader.Byte();
  data.AspectRatio = reader.Byte();
  data.BitsPerPixel = static_cast<uint8_t>((packed & 7) + 1);
  data.ColorResBits = static_cast<uint8_t>(((packed >> 4) & 7) + 1);
  if (packed & 0x80) {
    reader.ReadTable(data.ColorTable, data.BitsPerPixel);
    // Kept as a colour, not an index; WriteGIF looks the index up again. It stays clNone if the
    // index is outside the table.
    if (background < data.ColorTable.Count) backgroundColor_ = data.ColorTable.Color(background);
  }

  TGIFParse parse;
  uint8_t introducer = reader.NextIntroducer();
  while (introducer != 0 && introducer != kGIFTrailer && !reader.AtEnd()) {
    while (introducer == kGIFExtension) {
      ReadExtension(reader, parse);
      introducer = reader.NextIntroducer();
    }
    if (introducer == kGIFImage) {
      if (Count() >= MaxGIFFrames) GIFReadFailure();
      TOwnedPtr<TGIFFrame> frame = MakeOwned<TGIFFrame>(this);
      if (data_->ColorTable.Count > 0)
        frame->item_->BitsPerPixel = static_cast<uint8_t>(ColorsToBits(data_->ColorTable.Count));
      for (TExtension* e : parse.Collected) frame->extensions_->Add(e);
      // Cleared without freeing: the frame owns these extensions now and frees them itself.
      parse.Collected.clear();
      frame->ReadFrame(reader, parse.PixelBudget);
      // A frame joins the list once it has been read completely; until then its owned pointer
      // frees it on an error.
      frames_->Add(frame.release());
      introducer = reader.NextIntroducer();
      // An unknown byte after an image ends the reading quietly and keeps the frames so far. An
      // unknown byte elsewhere is an error, raised in the last branch.
      if (introducer != kGIFExtension && introducer != kGIFImage && introducer != kGIFTrailer &&
          introducer != 0)
        break;
    } else if (data_->Comment->Count() == 0 && !parse.Collected.empty()) {
      // Comments after the last image are the image's.
      TStrings* comment = data_->Comment.get();
      for (TExtension* e : parse.Collected) {
        if (e->Kind() != ekComment) continue;
        // Separates the texts of several comment blocks, which end up in one list.
        if (comment->Count() > 0) comment->Add("\r\n\r\n");
        comment->AddStrings(e->Data());
      }
      parse.FreeCollected();
    } else if (introducer != 0 && introducer != kGIFTrailer) {
      GIFReadFailure();
    }
  }
}

void TGIFImage::ReadExtension(TGIFReader& Reader, TGIFParse& Parse) {
  const uint8_t label = Reader.Byte();
  const uint8_t* found =
      std::find(std::begin(kGIFExtensionLabels), std::end(kGIFExtensionLabels), label);
  // Unknown labels are refused, as without the kind the size of the fixed part is not known.
  if (found == std::end(kGIFExtensionLabels))
    throw EInvalidGraphicOperation(SUnrecognizedGIFExt, {int{label}});
  const auto kind = static_cast<TGIFExtensionKind>(found - std::begin(kGIFExtensionLabels));
  Parse.Charge();
  TOwnedPtr<TExtension> extension = MakeOwned<TExtension>(kind);
  Reader.Bytes(extension->Fixed(), static_cast<size_t>(TExtension::FixedSize(kind)));
  if (kind != ekGraphicControl) Parse.ReadSubBlocks(Reader, extension->Data());
  switch (kind) {
    case ekPlainText:
      // Text drawn over the picture is not kept, nor what came before it.
      Parse.FreeCollected();
      break;
    case ekApplication: {
      // The first fixed byte is the length, so the 11-character identifier starts at the second.
      const AnsiString id(reinterpret_cast<const char*>(extension->Fixed() + 1), 11);
      TStringList* blocks = extension->Data();
      if ((id == "NETSCAPE2.0" || id == "ANIMEXTS1.0") && blocks->Count() > 0) {
        const AnsiString first = blocks->Strings(0);
        // The loop block's first sub-block is 1 followed by a 16-bit count, low byte first: 01 05
        // 00 means 5. The casts to uint8_t stop bytes above 127 from being sign-extended where
        // char is signed.
        if (first.size() >= 3 && first[0] == 1) {
          const int count = static_cast<uint8_t>(first[1]) | static_cast<uint8_t>(first[2]) << 8;
          looping_ = true;
          repeatCount_ = static_cast<uint16_t>(std::min(count, MaxGIFRepeatCount));
        }
      }
      // The application block itself is freed here; what matters of it is in the two loop fields,
      // from which WriteGIF writes a new one.
      break;
    }
    default:
      // Control blocks and comments are kept and pass to parse, which owns them until a frame
      // takes them.
      Parse.Collected.push_back(extension.release());
  }
}

// ---------------------------------------------------------------------------
// Writing

void TGIFImage::SaveToStream(TStream* Stream) { WriteGIF(Stream, false); }

void TGIFImage::WriteData(TStream* Stream) { WriteGIF(Stream, true); }

// Frames that already have data are not encoded again, even if a bitmap is present as well. The
// control blocks come second, because the transparent index is looked up in the table that
// encoding produces.
void TGIFImage::EncodeAllFrames() {
  for (int i = 0; i < Count(); ++i)
    if (Frames(i)->item_->Data.empty()) Frames(i)->EncodeBitmap();
  for (int i = 0; i < Count(); ++i) Frames(i)->UpdateControlBlock();
}

void TGIFImage::WriteGIF(TStream* Stream, bool WithLength) {
  if (Count() == 0) throw EInvalidGraphicOperation(SNoGIFData);
  // Must come before the header: encoding can set the global table, and updating the control
  // blocks can raise the version.
  EncodeAllFrames();
  const bool loopBlock = looping_ && Count() > 1;
  if (GIFLinesHaveText(data_->Comment.get()) || loopBlock) version_ = gv89a;
  if (version_ == gvNone) version_ = gv87a;

  // The file is assembled in memory, so an error during assembly leaves Stream untouched.
  std::vector<uint8_t> out;
  const char* header = version_ == gv89a ? "GIF89a" : "GIF87a";
  out.insert(out.end(), header, header + 6);
  int width = 0, height = 0;
  for (int i = 0; i < Count(); ++i) {
    const TGIFFrame* f = Frames(i);
    // Uses the encoded sizes, which WriteFrame writes too, and not Width(), which prefers the
    // bitmap's.
    width = std::max(width, static_cast<int>(f->origin_.X) + f->item_->Width);
    height = std::max(height, static_cast<int>(f->origin_.Y) + f->item_->Height);
  }
  screenWidth_ = std::min(width, 0xFFFF);
  screenHeight_ = std::min(height, 0xFFFF);
  PutGIFWord(out, screenWidth_);
  PutGIFWord(out, screenHeight_);
  const TGIFColorTable& table = data_->ColorTable;
  if (table.Count > 0) {
    // The table's size field follows the table written.
    const int bits = ColorsToBits(table.Count);
    // With 16 colours bits is 4 and the byte is 0x80 | 0x30 | 0x03 = 0xB3.
    out.push_back(static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
    // A background colour that is not in the table falls back to index 0.
    out.push_back(static_cast<uint8_t>(std::max(table.IndexOf(backgroundColor_), 0)));
  } else {
    out.insert(out.end(), {0, 0});
  }
  out.push_back(data_->AspectRatio);
  PutGIFTable(out, table, table.Count);

  if (loopBlock) {
    // 11 is the length of the identifier that follows. The 3 after it opens a sub-block of the
    // byte 1 and the 16-bit count, the form ReadExtension looks for.
    out.insert(out.end(), {kGIFExtension, 0xFF, 11});
    const char* id = "NETSCAPE2.0";
    out.insert(out.end(), id, id + 11);
    out.insert(out.end(), {3, 1});
    PutGIFWord(out, repeatCount_);
    out.push_back(0);
  }
  for (int i = 0; i < Count(); ++i) Frames(i)->WriteFrame(out);
  if (GIFLinesHaveText(data_->Comment.get())) {
    out.insert(out.end(), {kGIFExtension, 0xFE});
    WriteGIFSubBlocks(out, data_->Comment.get());
  }
  out.push_back(kGIFTrailer);

  if (WithLength) {
    // Counts the GIF bytes alone, without its own 4, just as ReadData expects.
    const auto length = static_cast<int32_t>(out.size());
    Stream->WriteBuffer(&length, sizeof length);
  }
  Stream->WriteBuffer(out.data(), static_cast<int>(out.size()));
}

// ---------------------------------------------------------------------------
// The clipboard

void TGIFImage::LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE APalette) {
  TClipboard* clipboard = Clipboard();
  clipboard->Open();
  // Closes the clipboard on every way out, exceptions included. Being declared before the
  // unlocker, it is destroyed after it, so the block is unlocked while the clipboard is still
  // open.
  struct TCloser {
    TClipboard* clipboard;
    ~TCloser() { clipboard->Close(); }
  } closer{clipboard};
  // GIF data is preferred whatever AFormat says, as it keeps all frames; the offered format is
  // used when there is none.
  HANDLE gif = clipboard->HasFormat(CF_GIF()) ? clipboard->GetAsHandle(CF_GIF()) : nullptr;
  if (!gif) {
    TOwnedPtr<TBitmap> bitmap = MakeOwned<TBitmap>();
    bitmap->LoadFromClipboardFormat(AFormat, AData, APalette);
    Assign(bitmap.get());
    return;
  }
  const auto* p = static_cast<const uint8_t*>(GlobalLock(gif));
  if (!p) GIFReadFailure();
  struct TUnlocker {
    HANDLE handle;
    ~TUnlocker() { GlobalUnlock(handle); }
  } unlocker{gif};
  const SIZE_T size = GlobalSize(gif);
  // Stays -1 when the block is too small for a length, so the test below fails before size -
  // sizeof length could wrap. The block may be larger than what was stored in it, which is why the
  // length is stored along.
  int32_t length = -1;
  if (size >= sizeof length) std::memcpy(&length, p, sizeof length);
  // The length is the data's word: it must fit in the block.
  if (length < 0 || static_cast<SIZE_T>(length) > size - sizeof length) GIFReadFailure();
  TOwnedPtr<TCustomMemoryStream> stream = MakeOwned<TCustomMemoryStream>();
  // Reads straight from the locked block, so the lock must last until ReadGIF is done.
  stream->SetPointer(const_cast<uint8_t*>(p) + sizeof length, length);
  // The first frame is not decoded yet, since a bitmap on the clipboard may supply its picture.
  ReadGIF(length, stream.get(), false);
  if (Count() == 0) return;
  frameIndex_ = 0;
  if (clipboard->HasFormat(CF_BITMAP)) {
    TOwnedPtr<TBitmap> bitmap = MakeOwned<TBitmap>();
    bitmap->LoadFromClipboardFormat(CF_BITMAP, clipboard->GetAsHandle(CF_BITMAP), APalette);
    TGIFFrame* first = Frames(0);
    // The bitmap replaces the picture alone; the encoded data stays and is what gets saved, even
    // if the two differ in size.
    FreeAndNil(first->bitmap_);
    first->bitmap_ = bitmap.release();
  }
  Changed(this);
}

void TGIFImage::SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) {
  // Decodes the first frame if need be; without a picture there is nothing to offer.
  TBitmap* first = Count() > 0 ? Frames(0)->Bitmap() : nullptr;
  if (!first || first->Empty()) throw EInvalidGraphicOperation(SNoGIFData);
  // The GIF format is offered if every frame already has data; nothing is encoded just for the
  // clipboard, and otherwise the bitmap goes alone.
  bool encoded = true;
  for (int i = 0; i < Count() && encoded; ++i) encoded = !Frames(i)->item_->Data.empty();
  if (encoded) {
    TOwnedPtr<TMemoryStream> stream = MakeOwned<TMemoryStream>();
    WriteGIF(stream.get(), true);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(stream->Size()));
    if (!block) throw EOutOfMemory();
    void* p = GlobalLock(block);
    std::memcpy(p, stream->Memory(), static_cast<size_t>(stream->Size()));
    GlobalUnlock(block);
    try {
      // Once this succeeds the block belongs to the clipboard and must not be freed here; if it
      // throws, ownership has not passed and the handler frees it.
      Clipboard()->SetAsHandle(CF_GIF(), block);
    } catch (...) {
      GlobalFree(block);
      throw;
    }
  }
  // The first frame's bitmap goes out through the parameters, for programs that do not know the
  // GIF format.
  first->SaveToClipboardFormat(AFormat, AData, APalette);
}

KL_CLASS_IMPL(TExtension)
KL_CLASS_IMPL(TGIFFrame)
KL_CLASS_IMPL(TGIFImage)
