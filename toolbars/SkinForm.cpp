#include "SkinForm.h"

#include <cstring>

#include "Bitmaps.h"
#include "Filer.h"

// ---------------------------------------------------------------------------
// TRegionType

TRegionType::~TRegionType() { SetRegion(nullptr); }

void TRegionType::SetRegion(HRGN Value) {
  if (region_ == Value) return;
  if (region_) DeleteObject(region_);
  region_ = Value;
}

// ---------------------------------------------------------------------------
// TSkinForm

namespace {

// The region data's header: size, type, rectangle count, buffer size, bounds.
constexpr uint32_t kRegionHeaderSize = sizeof(RGNDATAHEADER);
constexpr uint32_t kRegionRectSize = sizeof(RECT);
static_assert(kRegionHeaderSize == 32 && kRegionRectSize == 16, "stored region data layout");

// Whether Data (Size bytes) is a rectangle list the header describes exactly.
bool RegionDataValid(const std::vector<uint8_t>& Data) {
  if (Data.size() < kRegionHeaderSize) return false;
  RGNDATAHEADER h;
  std::memcpy(&h, Data.data(), sizeof h);
  if (h.dwSize != kRegionHeaderSize || h.iType != RDH_RECTANGLES) return false;
  const uint64_t rects = static_cast<uint64_t>(h.nCount) * kRegionRectSize;
  return rects == h.nRgnSize && kRegionHeaderSize + rects <= Data.size();
}

}  // namespace

TSkinForm::TSkinForm(TComponent* AOwner) : TImage(AOwner), mask_(MakeOwned<TRegionType>()) {
  mask_->SetSkinForm(this);
  SetAlign(alClient);
}

TSkinForm::~TSkinForm() = default;

void TSkinForm::SetMask(TRegionType* Value) {
  if (!Value || Value == mask_.get()) return;
  mask_.reset(Value);
  mask_->SetSkinForm(this);
}

void TSkinForm::Settop(int Value) {
  (void)Value;
  SetTop(0);
}

void TSkinForm::Setleft(int Value) {
  (void)Value;
  SetLeft(0);
}

void TSkinForm::Setwidth(int Value) { SetWidth(Value); }

void TSkinForm::Setheight(int Value) { SetHeight(Value); }

TCustomForm* TSkinForm::ParentForm() const {
  return Is<TCustomForm>(Parent()) ? static_cast<TCustomForm*>(Parent()) : nullptr;
}

void TSkinForm::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  if (TCustomForm* form = ParentForm()) form->SetBorderStyle(bsNone);
  Settop(0);
  Setleft(0);
}

void TSkinForm::ReadMask2(TStream* Stream) {
  int32_t count = 0;
  Stream->ReadBuffer(&count, sizeof count);
  if (count == 0) {
    mask_->SetRegion(nullptr);
    maskData_.clear();
    return;
  }
  // The count is checked before anything is allocated: a damaged form must
  // not make the program reserve what the stream does not hold.
  const int64_t left = Stream->Size() - Stream->Position();
  if (count < 0 || count > left) throw EReadError(SReadError);
  std::vector<uint8_t> data(static_cast<size_t>(count));
  Stream->ReadBuffer(data.data(), count);
  if (!RegionDataValid(data)) throw EReadError(SReadError);

  HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                reinterpret_cast<const RGNDATA*>(data.data()));
  maskData_ = std::move(data);
  mask_->SetRegion(region);
  if (!region || ComponentState().Contains(csDesigning)) return;
  // The form keeps a region of its own for its window (and gives it to every
  // window it makes), so the mask's stays the control's to delete.
  if (TCustomForm* form = ParentForm()) form->SetWindowRegion(region);
}

void TSkinForm::WriteMask2(TStream* Stream) {
  HRGN region = mask_->Region();
  const DWORD size = region ? GetRegionData(region, 0, nullptr) : 0;
  std::vector<uint8_t> data(size);
  if (size && GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) != size)
    data.clear();
  const int32_t count = static_cast<int32_t>(data.size());
  Stream->WriteBuffer(&count, sizeof count);
  if (count) Stream->WriteBuffer(data.data(), count);
}

void TSkinForm::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineBinaryProperty("Mask2", TStreamProc(this, &TSkinForm::ReadMask2),
                              TStreamProc(this, &TSkinForm::WriteMask2), true);
}

void TSkinForm::PictureChanged(TObject* Sender) {
  if (Parent()) {
    TGraphic* graphic = Picture()->Graphic();
    if (graphic && !graphic->Empty() && !Is<TBitmap>(graphic)) {
      // Drawn onto a bitmap of its size, so that no kind of picture is lost;
      // the change that follows comes back here with the bitmap.
      TOwnedPtr<TBitmap> bitmap = MakeOwned<TBitmap>();
      bitmap->SetSize(graphic->Width(), graphic->Height());
      bitmap->Canvas()->Draw(0, 0, graphic);
      Picture()->SetBitmap(bitmap.get());
      return;
    }
  }
  mask_->SetRegion(nullptr);
  inherited::PictureChanged(Sender);
}

void TSkinForm::WndProc(TMessage& Message) {
  // The picture covers everything: nothing to erase first.
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 1;
    return;
  }
  inherited::WndProc(Message);
}

void TSkinForm::WMLButtonDown(TWMLButtonDown& Message) {
  TLiveToken alive(this);
  inherited::WMLButtonDown(Message);
  if (!alive) return;
  // The press becomes a move of the form, not a click of the control.
  TControlState state = ControlState();
  state.Exclude(csClicked);
  SetControlState(state);
  SetCaptureControl(nullptr);
  if (TCustomForm* form = ParentForm()) form->Perform(WM_SYSCOMMAND, kSysCommandDragMove, 0);
}

const TPropTable& TSkinForm::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&TSkinForm::Mask, &TSkinForm::SetMask>("Mask"),
      Published<&TSkinForm::Draggable, &TSkinForm::SetDraggable>("Draggable").Default(true),
      Published<&TSkinForm::top, &TSkinForm::Settop>("top"),
      Published<&TSkinForm::left, &TSkinForm::Setleft>("left"),
      Published<&TSkinForm::width, &TSkinForm::Setwidth>("width"),
      Published<&TSkinForm::height, &TSkinForm::Setheight>("height"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TRegionType)
KL_CLASS_IMPL(TSkinForm)
