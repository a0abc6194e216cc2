// Image lists of the toolbar family: the change link through which items
// follow their lists (it remembers the image size, so that an item can tell a
// change that resizes its images from one that only repaints them), and an
// image list with companion lists for checked, disabled and hot images that
// can be filled from one source bitmap.
#pragma once

#include "Graphics.h"
#include "ImgList.h"

// An item's registration with an image list, with the list's image size as
// it was last recorded.
class TBarImageChangeLink : public TChangeLink {
  KL_CLASS_EXTERN(TBarImageChangeLink, TChangeLink)
 public:
  TBarImageChangeLink() = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Remembers the list's image size (nil: 0 x 0).
  void RecordSize(const TCustomImageList* List);
  // Whether the list's image size differs from the recorded one.
  bool SizeDiffers(const TCustomImageList* List) const;

 private:
  int width_ = 0;
  int height_ = 0;
};

class TBarCustomImageList : public TImageList {
  KL_CLASS_EXTERN(TBarCustomImageList, TImageList)
 public:
  explicit TBarCustomImageList(TComponent* AOwner);
  ~TBarCustomImageList() override;

  // Companion lists (not owned); the list itself counts as nil. A change of
  // one is reported as a change of this list.
  TCustomImageList* CheckedVariantList() const { return checkedList_; }
  void SetCheckedVariantList(TCustomImageList* Value);
  TCustomImageList* DisabledVariantList() const { return disabledList_; }
  void SetDisabledVariantList(TCustomImageList* Value);
  TCustomImageList* HotVariantList() const { return hotList_; }
  void SetHotVariantList(TCustomImageList* Value);

  // The images side by side in one bitmap: whenever it changes and is not
  // empty, the list is refilled from it, cut into images of the list's width
  // and masked by SourceBitmapMaskColor.
  TBitmap* SourceBitmap() const { return sourceBitmap_.get(); }
  void SetSourceBitmap(TBitmap* Value);
  TColor SourceBitmapMaskColor() const { return sourceBitmapMaskColor_; }
  void SetSourceBitmapMaskColor(TColor Value) { sourceBitmapMaskColor_ = Value; }

  // Draws the image of the state: a disabled image from the disabled list
  // (drawn as enabled), else a checked one from the checked list, else a
  // selected one from the hot list, else from this list.
  virtual void DrawState(TCanvas* Canvas, int X, int Y, int Index, bool Enabled, bool Selected,
                         bool Checked);

  void DefineProperties(TFiler* Filer) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Unlink() override;

 private:
  void SetVariantList(TCustomImageList*& Field, TChangeLink* Link, TCustomImageList* Value);
  void VariantListChanged(TObject* Sender);
  void SourceBitmapChanged(TObject* Sender);

  TCustomImageList* checkedList_ = nullptr;
  TOwnedPtr<TChangeLink> checkedLink_;
  TCustomImageList* disabledList_ = nullptr;
  TOwnedPtr<TChangeLink> disabledLink_;
  TCustomImageList* hotList_ = nullptr;
  TOwnedPtr<TChangeLink> hotLink_;
  TOwnedPtr<TBitmap> sourceBitmap_;
  TColor sourceBitmapMaskColor_ = clFuchsia;
  // Passing a companion's change on: two lists that are each other's
  // companions would otherwise pass it back and forth for ever.
  bool relaying_ = false;
};
