// Colours, the drawing objects (font, pen, brush), the canvas that draws with
// them on a device context, and the abstract graphic that canvases draw.
// The graphic classes live in their own units, included at the end, so that
// "Graphics.h" brings the whole set:
//   Bitmaps.h    TBitmap
//   Icons.h      TIcon
//   Metafiles.h  TMetafile and its recording canvas
//   Pictures.h   TPicture and the graphic file format registry
//   Cursors.h    cursor identifiers and the screen's cursor table
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>

#include "Classes.h"
#include "TypInfo.h"
#include "Types.h"

class TBitmap;
class TCanvas;

// ---------------------------------------------------------------------------
// Colours

// 0x00BBGGRR, or a system colour: 0x80000000 | COLOR_xxx index.
using TColor = int32_t;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | index); }

inline constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
inline constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
inline constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
inline constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
inline constexpr TColor clMenu = SystemColor(COLOR_MENU);
inline constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
inline constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
inline constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
inline constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
inline constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
inline constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
inline constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
inline constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
inline constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
inline constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
inline constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
inline constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
inline constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
inline constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
inline constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
inline constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
inline constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
// No colour (transparent), and "keep the colour in effect".
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// A system colour as the RGB value it has now; other colours unchanged.
TColor ColorToRGB(TColor Color);
// "clRed", "clBtnFace"... for the named colours.
bool ColorToIdent(TColor Color, AnsiString& Ident);
// The colour of a name, letter case ignored.
bool IdentToColor(const AnsiString& Ident, TColor& Color);
// The colour's name, else its value as "$00BBGGRR".
AnsiString ColorToString(TColor Color);
// A colour name, else an integer text ("$00E2E2E2", "255"); EConvertError otherwise.
TColor StringToColor(const AnsiString& S);
// Calls Proc with the name of every named colour.
void GetColorValues(TEvent<void(const AnsiString& S)> Proc);

// ---------------------------------------------------------------------------
// Exceptions and texts of the unit

KL_EXCEPTION(EInvalidGraphic, Exception)
KL_EXCEPTION(EInvalidGraphicOperation, Exception)

inline constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* SInvalidIcon = "Icon image is not valid";
inline constexpr const char* SInvalidMetafile = "Metafile is not valid";
inline constexpr const char* SInvalidPixelFormat = "Invalid pixel format";
inline constexpr const char* SScanLine = "Scan line index out of range";
inline constexpr const char* SNoCanvasHandle = "Canvas does not allow drawing";
inline constexpr const char* SChangeIconSize = "Cannot change the size of an icon";
inline constexpr const char* SUnknownExtension = "Unknown picture file extension (.%s)";
inline constexpr const char* SUnknownClipboardFormat = "Unsupported clipboard format";
inline constexpr const char* SOutOfResources = "Out of system resources";

// A failed platform drawing call: EInvalidGraphicOperation with the system's error text,
// or "Out of system resources" when there is none.
[[noreturn]] void GDIError();

// ---------------------------------------------------------------------------
// Drawing objects

// A font, pen or brush: its values and the platform handle made of them,
// created when first asked for. OnChange fires once for every change of a
// value (a canvas using the object deselects it then).
class TGraphicsObject : public TPersistent {
  KL_CLASS_EXTERN(TGraphicsObject, TPersistent)
 public:
  ~TGraphicsObject() override;

  // True once the platform handle exists.
  bool HandleAllocated() const { return handle_ != nullptr; }

  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
  // The handle, made by CreateHandle when there is none.
  HGDIOBJ ObjectHandle();
  virtual HGDIOBJ CreateHandle() = 0;
  // Adopts an existing handle (the object owns it from now on): its values
  // were read from it by the caller.
  void AdoptHandle(HGDIOBJ h);
  // After a value changed: the old handle goes, OnChange tells the users,
  // and the handle is deleted once they have let go of it.
  void ValuesChanged();

 private:
  HGDIOBJ handle_ = nullptr;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, 8>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = BYTE;
using TFontName = AnsiString;
KL_ENUM_INFO(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
KL_ENUM_INFO(TFontPitch, "fpDefault", "fpVariable", "fpFixed")

// The screen's logical pixels per inch (vertical).
int ScreenPixelsPerInch();
// DEFAULT_CHARSET as the character set of the system's code page; others unchanged.
TFontCharset ResolvedCharset(TFontCharset Charset);

// Publishes its values, so a font held by a published property is stored as
// "Font.Name", "Font.Height"... (Size only mirrors Height and is not stored).
class TFont : public TGraphicsObject {
  KL_CLASS_META_EXTERN(TFont, TGraphicsObject, TPublishedMeta<TMetaClass>)
  KL_PUBLISHED()
 public:
  TFont();
  void Assign(TPersistent* Source) override;

  // HFONT of the values. Setting a handle takes it over (the font deletes it)
  // and reads the values from its logical font.
  HFONT Handle() { return static_cast<HFONT>(ObjectHandle()); }
  void SetHandle(HFONT Value);

  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  // Cell height in pixels when positive, character height when negative.
  int Height() const { return height_; }
  void SetHeight(int Value);
  // Points: -Height * 72 / PixelsPerInch.
  int Size() const;
  void SetSize(int Value);
  const TFontName& Name() const { return name_; }
  void SetName(const TFontName& Value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles Value);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch Value);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset Value);
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int Value) { pixelsPerInch_ = Value > 0 ? Value : pixelsPerInch_; }

  // The logical font the handle is made of (and that SetHandle reads).
  LOGFONTA LogFont() const;

 protected:
  HGDIOBJ CreateHandle() override;

 private:
  void ReadLogFont(const LOGFONTA& lf);

  TColor color_ = clWindowText;
  int height_;
  TFontName name_ = "MS Sans Serif";
  TFontStyles style_;
  TFontPitch pitch_ = fpDefault;
  TFontCharset charset_ = DEFAULT_CHARSET;
  int pixelsPerInch_;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};

class TPen : public TGraphicsObject {
  KL_CLASS_EXTERN(TPen, TGraphicsObject)
 public:
  void Assign(TPersistent* Source) override;

  // HPEN of colour, width and style; setting one takes it over and reads those values.
  HPEN Handle() { return static_cast<HPEN>(ObjectHandle()); }
  void SetHandle(HPEN Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  int Width() const { return width_; }
  void SetWidth(int Value);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle Value);
  // The raster operation a canvas draws the pen with (SetROP2).
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode Value);

 protected:
  HGDIOBJ CreateHandle() override;

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

class TBrush : public TGraphicsObject {
  KL_CLASS_EXTERN(TBrush, TGraphicsObject)
 public:
  void Assign(TPersistent* Source) override;

  // HBRUSH of the values; setting one takes it over and reads colour and style.
  HBRUSH Handle() { return static_cast<HBRUSH>(ObjectHandle()); }
  void SetHandle(HBRUSH Value);
  TColor Color() const { return color_; }
  // A colour makes a clear brush solid.
  void SetColor(TColor Value);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle Value);
  // A pattern brush of the bitmap (not owned; the pattern is taken when the handle is made).
  TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* Value);

 protected:
  HGDIOBJ CreateHandle() override;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  TBitmap* bitmap_ = nullptr;
};

// ---------------------------------------------------------------------------
// TCanvas

// Raster operations for CopyMode.
using TCopyMode = DWORD;
inline constexpr TCopyMode cmBlackness = BLACKNESS;
inline constexpr TCopyMode cmDstInvert = DSTINVERT;
inline constexpr TCopyMode cmMergeCopy = MERGECOPY;
inline constexpr TCopyMode cmMergePaint = MERGEPAINT;
inline constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
inline constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
inline constexpr TCopyMode cmPatCopy = PATCOPY;
inline constexpr TCopyMode cmPatInvert = PATINVERT;
inline constexpr TCopyMode cmPatPaint = PATPAINT;
inline constexpr TCopyMode cmSrcAnd = SRCAND;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;
inline constexpr TCopyMode cmSrcErase = SRCERASE;
inline constexpr TCopyMode cmSrcInvert = SRCINVERT;
inline constexpr TCopyMode cmSrcPaint = SRCPAINT;
inline constexpr TCopyMode cmWhiteness = WHITENESS;

enum TCanvasStateE { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStateE, 8>;
inline constexpr TCanvasState csAllValid{csHandleValid, csFontValid, csPenValid, csBrushValid};

class TGraphic;

// A drawing surface over a device context, with its own font, pen and brush,
// selected into the context when a drawing routine needs them. A canvas that
// gets its context on demand (a control's, a bitmap's) overrides
// CreateHandle, which sets Handle; a plain canvas draws on a context it is
// given (SetHandle), which it does not own.
//
// Threads: a thread drawing on a canvas holds Lock; OnChanging and OnChange
// bracket every drawing routine.
class TCanvas : public TPersistent {
  KL_CLASS_EXTERN(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;

  // The device context, made ready for drawing (font, pen and brush selected).
  // Raises EInvalidOperation "Canvas does not allow drawing" when there is none.
  HDC Handle();
  // Attaches a device context (0 detaches the current one after deselecting
  // this canvas's objects from it). The caller keeps owning the context.
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return handle_ != nullptr; }

  TFont* Font() { return font_.get(); }
  void SetFont(TFont* Value) { font_->Assign(Value); }
  TPen* Pen() { return pen_.get(); }
  void SetPen(TPen* Value) { pen_->Assign(Value); }
  TBrush* Brush() { return brush_.get(); }
  void SetBrush(TBrush* Value) { brush_->Assign(Value); }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode Value) { copyMode_ = Value; }
  // ExtTextOut options added by TextOut and TextRect (ETO_xxx).
  int TextFlags() const { return textFlags_; }
  void SetTextFlags(int Value) { textFlags_ = Value; }
  TPoint PenPos();
  void SetPenPos(const TPoint& Value) { MoveTo(Value.X, Value.Y); }
  TColor Pixels(int X, int Y);
  void SetPixels(int X, int Y, TColor Value);
  // The clipping box in logical coordinates.
  TRect ClipRect();

  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  void Polygon(const TPoint* Points, int Count);
  void Polygon(std::initializer_list<TPoint> Points) {
    Polygon(Points.begin(), static_cast<int>(Points.size()));
  }
  void Polyline(const TPoint* Points, int Count);
  void Polyline(std::initializer_list<TPoint> Points) {
    Polyline(Points.begin(), static_cast<int>(Points.size()));
  }
  // Fills with the brush, edges included, without the pen.
  void FillRect(const TRect& Rect);
  // A one-pixel frame in the brush.
  void FrameRect(const TRect& Rect);
  // The dotted focus frame, drawn by inverting (a second call removes it).
  void DrawFocusRect(const TRect& Rect);

  void TextOut(int X, int Y, const AnsiString& Text);
  // Text clipped to Rect; the rectangle is filled with the brush unless it is clear.
  void TextRect(const TRect& Rect, int X, int Y, const AnsiString& Text);
  TSize TextExtent(const AnsiString& Text);
  int TextWidth(const AnsiString& Text) { return TextExtent(Text).cx; }
  int TextHeight(const AnsiString& Text) { return TextExtent(Text).cy; }

  // Copies Source of Canvas onto Dest of this canvas with CopyMode (stretching).
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  void Draw(int X, int Y, TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);
  // Copies Source of Bitmap onto Dest, the pixels of Color replaced by the
  // brush (left untouched when the brush is clear).
  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

  // Deselects the font, pen and brush (they are selected again when needed).
  void Refresh();

  // Serialises drawing between threads; nested locks by one thread are allowed.
  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const { return lockCount_; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  // Called when drawing needs a device context and there is none: a
  // descendant gets one and sets it with SetHandle.
  virtual void CreateHandle() {}
  // Makes the parts of the state that ReqState names valid.
  void RequiredState(TCanvasState ReqState);
  TCanvasState State() const { return state_; }
  // The raw context, without making anything ready.
  HDC RawHandle() const { return handle_; }

 private:
  void CreateFont();
  void CreatePen();
  void CreateBrush();
  void DeselectHandles();
  void FontChanged(TObject* Sender);
  void PenChanged(TObject* Sender);
  void BrushChanged(TObject* Sender);

  HDC handle_ = nullptr;
  TCanvasState state_;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  TPoint penPos_;
  TCopyMode copyMode_ = cmSrcCopy;
  int textFlags_ = 0;
  std::recursive_mutex lock_;
  std::atomic<int> lockCount_{0};
};

// Draws Width nested one-pixel frames inside Rect: top and left sides in
// TopColor, bottom and right in BottomColor; Rect shrinks by Width on each side.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// ---------------------------------------------------------------------------
// TGraphic

enum TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent = TEvent<void(TObject* Sender, TProgressStage Stage, uint8_t PercentDone,
                                   bool RedrawNow, const TRect& R, const AnsiString& Msg)>;

// Class references of graphics: creates an empty graphic of the class.
class TGraphicMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  TGraphic* Create() const;
};
using TGraphicClass = const TGraphicMeta*;

// An image that a canvas can draw: a bitmap, an icon, a metafile, a JPEG
// picture. Descendants keep their own data and stream format.
class TGraphic : public TPersistent {
  KL_CLASS_META_EXTERN(TGraphic, TPersistent, TGraphicMeta)
 public:
  virtual bool Empty() = 0;
  virtual int Width() = 0;
  virtual int Height() = 0;
  virtual void SetWidth(int Value) = 0;
  virtual void SetHeight(int Value) = 0;
  // Drawn with its transparent parts left out.
  virtual bool Transparent() { return transparent_; }
  virtual void SetTransparent(bool Value);
  virtual HPALETTE Palette() { return nullptr; }
  virtual void SetPalette(HPALETTE Value) { (void)Value; }
  bool Modified() const { return modified_; }
  void SetModified(bool Value);
  // A bitmap gets a picture of the graphic (on white, of its size).
  void AssignTo(TPersistent* Dest) override;

  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void LoadFromFile(const AnsiString& FileName);
  virtual void SaveToFile(const AnsiString& FileName);
  // Clipboard data of a registered format; the base supports none.
  virtual void LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE APalette);
  virtual void SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette);
  // The stored form inside a component's data: the base is the stream format.
  virtual void ReadData(TStream* Stream) { LoadFromStream(Stream); }
  virtual void WriteData(TStream* Stream) { SaveToStream(Stream); }
  // Same class and the same stream bytes.
  virtual bool Equals(TGraphic* Graphic);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

 protected:
  friend class TCanvas;
  // Draws the whole graphic into Rect of the canvas (stretched).
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  virtual void Changed(TObject* Sender);
  virtual void Progress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const TRect& R, const AnsiString& Msg);

 private:
  bool transparent_ = false;
  bool modified_ = false;
};

#include "Bitmaps.h"
#include "Cursors.h"
#include "Icons.h"
#include "Metafiles.h"
#include "Pictures.h"
