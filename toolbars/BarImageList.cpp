/*
 * Keeps a list of images together with companion lists for checked, disabled and hot states, and
 * picks among them when an image is drawn. The companions' change links and the source bitmap's
 * change event are wired up in the constructor. From then on a companion's change is passed on as
 * this list's own, and a change of the bitmap refills the list. The companions are not owned, so a
 * removal notification clears each field that pointed to the removed list.
 */
#include "BarImageList.h"

#include "Filer.h"

// ---------------------------------------------------------------------------
// TBarImageChangeLink

void TBarImageChangeLink::RecordSize(const TCustomImageList* List) {
  width_ = List ? List->Width() : 0;
  height_ = List ? List->Height() : 0;
}

// A null list never differs, even when the recorded size is not 0 x 0.
bool TBarImageChangeLink::SizeDiffers(const TCustomImageList* List) const {
  return List && (List->Width() != width_ || List->Height() != height_);
}

// ---------------------------------------------------------------------------
// TBarCustomImageList

TBarCustomImageList::TBarCustomImageList(TComponent* AOwner)
    : TImageList(AOwner),
      checkedLink_(MakeOwned<TChangeLink>()),
      disabledLink_(MakeOwned<TChangeLink>()),
      hotLink_(MakeOwned<TChangeLink>()),
      sourceBitmap_(MakeOwned<TBitmap>()) {
  const TNotifyEvent relay(this, &TBarCustomImageList::VariantListChanged);
  checkedLink_->OnChange = relay;
  disabledLink_->OnChange = relay;
  hotLink_->OnChange = relay;
  sourceBitmap_->OnChange = TNotifyEvent(this, &TBarCustomImageList::SourceBitmapChanged);
}

TBarCustomImageList::~TBarCustomImageList() = default;

void TBarCustomImageList::Unlink() {
  // The links leave their lists while this list is still whole.
  checkedLink_.reset();
  disabledLink_.reset();
  hotLink_.reset();
  sourceBitmap_.reset();
  inherited::Unlink();
}

void TBarCustomImageList::SetVariantList(TCustomImageList*& Field, TChangeLink* Link,
                                         TCustomImageList* Value) {
  if (Value == this) Value = nullptr;
  if (Field == Value) return;
  // Link is null once Unlink has released the links; the field is then still updated, just without
  // registration.
  if (Field && Link) Field->UnRegisterChanges(Link);
  Field = Value;
  if (Value) {
    if (Link) Value->RegisterChanges(Link);
    Value->FreeNotification(this);
  }
  // The field already holds the new list here, so whoever reacts to Change draws with it.
  const TComponentState state = ComponentState();
  if (!state.Contains(csLoading) && !state.Contains(csDestroying)) Change();
}

void TBarCustomImageList::SetCheckedVariantList(TCustomImageList* Value) {
  SetVariantList(checkedList_, checkedLink_.get(), Value);
}

void TBarCustomImageList::SetDisabledVariantList(TCustomImageList* Value) {
  SetVariantList(disabledList_, disabledLink_.get(), Value);
}

void TBarCustomImageList::SetHotVariantList(TCustomImageList* Value) {
  SetVariantList(hotList_, hotLink_.get(), Value);
}

void TBarCustomImageList::VariantListChanged(TObject* Sender) {
  (void)Sender;
  // If A and B are each other's companions, a change of A makes B relay, which makes A relay once;
  // that reaches B while its flag is still set and ends here.
  if (relaying_) return;
  relaying_ = true;
  try {
    Change();
  } catch (...) {
    relaying_ = false;
    throw;
  }
  relaying_ = false;
}

void TBarCustomImageList::SetSourceBitmap(TBitmap* Value) {
  if (Value)
    sourceBitmap_->Assign(Value);
  else
    sourceBitmap_->SetSize(0, 0);
}

void TBarCustomImageList::SourceBitmapChanged(TObject* Sender) {
  (void)Sender;
  // Emptying the bitmap leaves the images already in the list as they are.
  if (sourceBitmap_->Empty()) return;
  // One change for the clearing and the refilling.
  BeginUpdate();
  try {
    Clear();
    // The mask color is read only here, so a color set after the bitmap takes effect at the next
    // refill.
    AddMasked(sourceBitmap_.get(), sourceBitmapMaskColor_);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TBarCustomImageList::DefineProperties(TFiler* Filer) {
  // With a source bitmap the images come back from it when the form is
  // read, so the list's own image data is not written. The framework
  // streams no image data of its own either way.
  if (dynamic_cast<TWriter*>(Filer) && !sourceBitmap_->Empty()) return;
  inherited::DefineProperties(Filer);
}

void TBarCustomImageList::DrawState(TCanvas* Canvas, int X, int Y, int Index, bool Enabled,
                                    bool Selected, bool Checked) {
  // Disabled wins over checked: with both lists set, a disabled checked item comes from the
  // disabled list. Without a disabled list it comes from the checked one, with Enabled passed on
  // as false.
  if (!Enabled && disabledList_)
    disabledList_->Draw(Canvas, X, Y, Index, true);
  else if (Checked && checkedList_)
    checkedList_->Draw(Canvas, X, Y, Index, Enabled);
  else if (Selected && hotList_)
    hotList_->Draw(Canvas, X, Y, Index, Enabled);
  else
    Draw(Canvas, X, Y, Index, Enabled);
}

void TBarCustomImageList::Notification(TComponent* AComponent, TOperation Operation) {
  TLiveToken alive(this);
  inherited::Notification(AComponent, Operation);
  // The inherited call may end this object's life, so the token is tested before any field is
  // touched.
  if (!alive || Operation != opRemove || !AComponent) return;
  // One list may serve in several roles, hence three separate tests.
  if (AComponent == checkedList_) SetCheckedVariantList(nullptr);
  if (AComponent == disabledList_) SetDisabledVariantList(nullptr);
  if (AComponent == hotList_) SetHotVariantList(nullptr);
}

KL_CLASS_IMPL(TBarImageChangeLink)
KL_CLASS_IMPL(TBarCustomImageList)
