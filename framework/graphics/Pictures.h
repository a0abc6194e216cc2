// TPicture: a holder of one graphic of any registered class (an image
// control's picture), with the registry of graphic file and clipboard formats.
#pragma once

#include "Graphics.h"
#include "StartupTable.h"

class TIcon;
class TMetafile;

inline constexpr const char* SGraphicFormatsNotStarted =
    "The graphic format registry is not started";

// Start-up and shut-down of the graphic format registry (bitmaps, icons and
// metafiles known from the start). Calls nest like those of the class
// registry; outside its lifetime the registry's users raise EInvalidOperation.
void GraphicsInitialize();
void GraphicsFinalize();
// The entry of the program's start-up table.
inline constexpr TUnitEntry GraphicsUnit{"Graphics", GraphicsInitialize, GraphicsFinalize};

// Owns its graphic; changes of the graphic, and replacing it, fire OnChange.
class TPicture : public TPersistent {
  KL_CLASS_EXTERN(TPicture, TPersistent)
 public:
  TPicture();
  ~TPicture() override;

  // A picture, a graphic (copied), or nil (no graphic).
  void Assign(TPersistent* Source) override;
  // Copies the graphic into Dest when Dest is of the graphic's class.
  void AssignTo(TPersistent* Dest) override;

  TGraphic* Graphic() const { return graphic_; }
  // Holds a copy of Value (nil: no graphic).
  void SetGraphic(TGraphic* Value);
  // The graphic as a bitmap: another kind of graphic is replaced by an empty bitmap.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* Value);
  TIcon* Icon();
  void SetIcon(TIcon* Value);
  TMetafile* Metafile();
  void SetMetafile(TMetafile* Value);
  int Width() const;
  int Height() const;

  // The graphic class is chosen by the file's extension (EInvalidGraphic
  // "Unknown picture file extension (.xyz)" when none is registered).
  void LoadFromFile(const AnsiString& Filename);
  void SaveToFile(const AnsiString& Filename);
  void LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE APalette);
  void SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette);
  static bool SupportsClipboardFormat(UINT AFormat);

  // The registry of graphic classes by file extension (without the dot) and
  // by clipboard format. Later registrations come first in the filters.
  // Units register from their start-up entries.
  static void RegisterFileFormat(const AnsiString& AExtension, const AnsiString& ADescription,
                                 TGraphicClass AGraphicClass);
  static void RegisterClipboardFormat(UINT AFormat, TGraphicClass AGraphicClass);
  static void UnregisterGraphicClass(TGraphicClass AClass);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

 protected:
  virtual void Changed(TObject* Sender);
  virtual void Progress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const TRect& R, const AnsiString& Msg);

 private:
  void ForceType(TGraphicClass GraphicType);
  void Adopt(TGraphic* Value);

  TGraphic* graphic_ = nullptr;
};

// The open-dialog filter of the registered formats of GraphicClass and its
// descendants: "All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps (*.bmp)|*.bmp|...".
AnsiString GraphicFilter(TGraphicClass GraphicClass);
// The extension of the class's most recent registration ("" when none).
AnsiString GraphicExtension(TGraphicClass GraphicClass);
// "*.bmp;*.ico" for the class and its descendants.
AnsiString GraphicFileMask(TGraphicClass GraphicClass);
