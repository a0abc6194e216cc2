// TIcon: an icon image from an .ico file or a platform icon handle.
#pragma once

#include "Graphics.h"

// Keeps the .ico bytes it was loaded from (and writes them back unchanged);
// the handle is made of the image that best fits the requested size (the
// system's icon size unless one was set before loading).
class TIcon : public TGraphic {
  KL_CLASS_EXTERN(TIcon, TGraphic)
 public:
  TIcon();
  ~TIcon() override;

  // Copies an icon (its .ico bytes, or its handle) or nil (empties this one).
  void Assign(TPersistent* Source) override;

  HICON Handle();
  // Takes over an icon (nil empties this one).
  void SetHandle(HICON Value);
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Hands the icon to the caller; this one keeps the .ico bytes, if any.
  HICON ReleaseHandle();

  bool Empty() override { return !handle_ && image_.empty(); }
  int Width() override;
  int Height() override;
  // The size of image to take from the .ico bytes; an icon that has its
  // handle already cannot change its size (EInvalidGraphicOperation).
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  bool Transparent() override { return true; }

  // The .ico format; a stream that is not one raises EInvalidGraphic "Icon image is not valid".
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  void HandleNeeded();
  void NewImage(HICON handle, std::vector<uint8_t> image);

  HICON handle_ = nullptr;
  std::vector<uint8_t> image_;  // the .ico bytes
  TSize requested_;
  TSize size_;  // of the handle
};
