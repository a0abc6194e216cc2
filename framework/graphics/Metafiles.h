// TMetafile: a recorded picture (enhanced metafile, or a placeable Windows
// metafile on file), and TMetafileCanvas that records one.
#pragma once

#include "Graphics.h"

class TMetafile : public TGraphic {
  KL_CLASS_EXTERN(TMetafile, TGraphic)
 public:
  TMetafile() = default;
  ~TMetafile() override;

  void Assign(TPersistent* Source) override;

  HENHMETAFILE Handle() const { return handle_; }
  // Takes over a metafile; its size comes from its header.
  void SetHandle(HENHMETAFILE Value);
  HENHMETAFILE ReleaseHandle();
  // Written as an enhanced metafile (else as a placeable Windows metafile).
  bool Enhanced() const { return enhanced_; }
  void SetEnhanced(bool Value) { enhanced_ = Value; }
  // The size in hundredths of a millimetre.
  int MMWidth() const { return mmWidth_; }
  int MMHeight() const { return mmHeight_; }
  void SetMMWidth(int Value);
  void SetMMHeight(int Value);
  // Units per inch of a placeable Windows metafile.
  int Inch() const { return inch_; }
  void SetInch(int Value) { inch_ = Value; }

  bool Empty() override { return !handle_; }
  // Pixels on the screen.
  int Width() override;
  int Height() override;
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  bool Transparent() override { return true; }

  // An enhanced metafile, or a placeable Windows metafile; anything else
  // raises EInvalidGraphic "Metafile is not valid".
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE APalette) override;
  void SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) override;

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  void NewHandle(HENHMETAFILE h);

  HENHMETAFILE handle_ = nullptr;
  bool enhanced_ = true;
  int mmWidth_ = 0;
  int mmHeight_ = 0;
  int inch_ = 0;
};

// A canvas that records into a new enhanced metafile; the recording becomes
// the metafile's picture when the canvas is freed.
class TMetafileCanvas : public TCanvas {
  KL_CLASS_EXTERN(TMetafileCanvas, TCanvas)
 public:
  // ReferenceDevice: the context whose resolution the recording uses (nil: the screen).
  TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice);
  ~TMetafileCanvas() override;

 private:
  TMetafile* metafile_;
};
