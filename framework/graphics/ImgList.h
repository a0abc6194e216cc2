// Image lists: equally sized images in one platform image list, drawn by
// index (normal, focused, selected, masked or greyed), with change links that
// tell their users about every change, and the drag image list.
#pragma once

#include <vector>

#include "Graphics.h"
// After the platform's base header, which it needs.
#include <commctrl.h>

using TImageIndex = int;  // -1: no image

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

class TCustomImageList;

// A user's registration with an image list (RegisterChanges). Freeing the link
// unregisters it; freeing the list leaves the link without a Sender.
class TChangeLink : public TObject {
  KL_CLASS_EXTERN(TChangeLink, TObject)
 public:
  TChangeLink() = default;
  ~TChangeLink() override;

  TCustomImageList* Sender() const { return sender_; }
  void SetSender(TCustomImageList* Value) { sender_ = Value; }
  // Fires OnChange with the list as the sender.
  virtual void Change();

  TNotifyEvent OnChange;

 private:
  TCustomImageList* sender_ = nullptr;
};

class TCustomImageList : public TComponent {
  KL_CLASS_EXTERN(TCustomImageList, TComponent)
 public:
  // 16 x 16 images, masked.
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;
  void BeforeDestruction() override;
  // Copies another list's size, settings and images.
  void Assign(TPersistent* Source) override;

  // The platform image list, made when first needed.
  HIMAGELIST Handle();
  // Takes over an image list (kept alive when ShareImages is set).
  void SetHandle(HIMAGELIST Value);
  bool HandleAllocated() const { return handle_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new size empties the list.
  void SetWidth(int Value) { SetSize(Value, height_); }
  void SetHeight(int Value) { SetSize(width_, Value); }
  void SetSize(int AWidth, int AHeight);
  int Count() const;
  bool Masked() const { return masked_; }
  void SetMasked(bool Value);
  int AllocBy() const { return allocBy_; }
  void SetAllocBy(int Value) { allocBy_ = Value; }
  bool ShareImages() const { return shareImages_; }
  void SetShareImages(bool Value) { shareImages_ = Value; }
  // The colour behind the images when drawn (clNone: transparent).
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor Value);
  // The colour focused and selected images are blended with (clNone: the
  // destination's, clDefault: the highlight colour).
  TColor BlendColor() const { return blendColor_; }
  void SetBlendColor(TColor Value) { blendColor_ = Value; }
  TDrawingStyle DrawingStyle() const { return drawingStyle_; }
  void SetDrawingStyle(TDrawingStyle Value);
  TImageType ImageType() const { return imageType_; }
  void SetImageType(TImageType Value);

  // Adds the image (one or more images side by side, each Width wide) with
  // an optional monochrome mask; the index of the first, EInvalidOperation on failure.
  int Add(TBitmap* Image, TBitmap* Mask);
  // Masked by the pixels of MaskColor (clDefault: the bottom-left pixel's;
  // clNone: no mask). The caller's bitmap is not changed.
  int AddMasked(TBitmap* Image, TColor MaskColor);
  int AddIcon(TIcon* Image);
  void AddImages(TCustomImageList* Value);
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  void ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor);
  void ReplaceIcon(int Index, TIcon* Image);
  // EInvalidOperation for an index outside the list.
  void Delete(int Index);
  void Clear();
  void Move(int CurIndex, int NewIndex);

  // Draws with DrawingStyle and ImageType; disabled images come greyed
  // (embossed in the button highlight and shadow colours).
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  void Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
            TImageType AImageType, bool Enabled = true);
  // The image on a bitmap of the list's size; false for an index outside.
  bool GetBitmap(int Index, TBitmap* Image);
  bool GetIcon(int Index, TIcon* Image);

  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  // Changes inside the bracket are reported once, at the end.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  TNotifyEvent OnChange;

 protected:
  // Tells the links, then OnChange.
  virtual void Change();
  virtual void DoDraw(int Index, TCanvas* Canvas, int X, int Y, UINT Style, bool Enabled);

 private:
  void HandleNeeded();
  void FreeHandle();
  void CheckImage(TBitmap* Image);
  void CheckIndex(int Index, const char* Msg) const;

  HIMAGELIST handle_ = nullptr;
  int width_ = 16;
  int height_ = 16;
  int allocBy_ = 4;
  bool masked_ = true;
  bool shareImages_ = false;
  TColor bkColor_ = clNone;
  TColor blendColor_ = clNone;
  TDrawingStyle drawingStyle_ = dsNormal;
  TImageType imageType_ = itImage;
  std::vector<TChangeLink*> clients_;
  int updateCount_ = 0;
  bool changed_ = false;
  std::unique_ptr<TBitmap> monoBitmap_;  // scratch of the greyed drawing
};

// An image list that also shows one of its images beside the mouse while dragging.
class TDragImageList : public TCustomImageList {
  KL_CLASS_EXTERN(TDragImageList, TCustomImageList)
 public:
  explicit TDragImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
  void BeforeDestruction() override;

  // The image dragged and the point of it that follows the mouse.
  bool SetDragImage(int Index, int HotSpotX, int HotSpotY);
  TPoint GetHotSpot() const { return hotSpot_; }
  // Starts showing the drag image over Window at (X, Y) (window coordinates).
  // The drag cycle is virtual so that a list can follow or replace it.
  virtual bool BeginDrag(HWND Window, int X, int Y);
  virtual bool DragMove(int X, int Y);
  virtual bool EndDrag();
  // Moves the drag image's lock to another window.
  bool DragLock(HWND Window, int XPos, int YPos);
  void DragUnlock();
  virtual void HideDragImage();
  virtual void ShowDragImage();
  bool Dragging() const { return dragging_; }
  TCursor DragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor Value) { dragCursor_ = Value; }

 private:
  int dragIndex_ = 0;
  TPoint hotSpot_;
  HWND dragHandle_ = nullptr;
  bool dragging_ = false;
  TCursor dragCursor_ = crNone;
};

class TImageList : public TDragImageList {
  KL_CLASS_EXTERN(TImageList, TDragImageList)
 public:
  explicit TImageList(TComponent* AOwner) : TDragImageList(AOwner) {}
  // An unowned list of images of that size.
  static TImageList* CreateSize(int AWidth, int AHeight);
};
