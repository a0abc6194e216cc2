/*
 * Wraps GDI fonts, pens, brushes and device contexts so that handles are made late and let go in
 * the right order. A graphics object keeps plain values and creates its handle on first request. A
 * change to a value the handle depends on drops it and fires OnChange, on which the canvas swaps
 * in a stock object before the old handle is deleted. Drawing goes through RequiredState, which
 * selects only what is missing from the context. The base class for pictures builds on the canvas
 * for drawing and on streams for files and comparison.
 */
#include "Graphics.h"

#include <cstring>

namespace {

// One pair of the table that serves both directions, from colour to name and from name to colour.
struct ColorName {
  TColor value;
  const char* name;
};

// The named colours, in the order GetColorValues reports them.
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// What a canvas selects into its context while its own objects are not there.
HGDIOBJ StockPen() { return GetStockObject(BLACK_PEN); }
HGDIOBJ StockBrush() { return GetStockObject(HOLLOW_BRUSH); }
HGDIOBJ StockFont() { return GetStockObject(SYSTEM_FONT); }

// Indexed by TPenMode in CreatePen, so the order must follow that enumeration.
constexpr int kPenModes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                             R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                             R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                             R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
// Indexed by TPenStyle when a pen is created and searched the other way when a handle is taken
// over, so the order must follow the enumeration.
constexpr UINT kPenStyles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                               PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
// Indexed by TBrushStyle. The two leading zeros are padding: CreateHandle deals with bsSolid and
// bsClear before it looks here, and the search in SetHandle starts at bsHorizontal.
constexpr LONG kHatchStyles[] = {
    0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};

}  // namespace

// ---------------------------------------------------------------------------
// Colours

TColor ColorToRGB(TColor Color) {
  // A system colour has its top bit set, which makes it negative, and its index in the low byte:
  // 0x80000005 asks for system colour 5, the window background. The answer follows the user's
  // current settings, so it is fetched at each use.
  if (Color < 0) return static_cast<TColor>(GetSysColor(Color & 0xFF));
  return Color;
}

// Compares the value as it stands, without ColorToRGB, so a system colour keeps its own name even
// when it currently looks like a plain one. Ident is untouched when there is no match.
bool ColorToIdent(TColor Color, AnsiString& Ident) {
  for (const ColorName& c : kColorNames)
    if (c.value == Color) {
      Ident = c.name;
      return true;
    }
  return false;
}

// Ignores case. Color is untouched when the name is unknown, and the caller must look at the
// result.
bool IdentToColor(const AnsiString& Ident, TColor& Color) {
  for (const ColorName& c : kColorNames)
    if (SameText(Ident, c.name)) {
      Color = c.value;
      return true;
    }
  return false;
}

AnsiString ColorToString(TColor Color) {
  AnsiString s;
  if (ColorToIdent(Color, s)) return s;
  // A colour without a name becomes eight hex digits, so 0x00123456 gives "$00123456".
  return "$" + IntToHex(static_cast<int>(Color), 8);
}

TColor StringToColor(const AnsiString& S) {
  TColor c;
  if (IdentToColor(S, c)) return c;
  // Text that is no colour name must be a number; what StrToInt raises for other text passes to
  // the caller.
  return static_cast<TColor>(StrToInt(S));
}

void GetColorValues(TEvent<void(const AnsiString& S)> Proc) {
  for (const ColorName& c : kColorNames) Proc(c.name);
}

// Does not return. It must be called straight after the GDI call that failed, because another
// system call in between may replace the last error. GDI often fails without setting a code, and
// the general out-of-resources message covers that case.
void GDIError() {
  DWORD code = GetLastError();
  if (code != 0) throw EInvalidGraphicOperation(SysErrorMessage(code));
  throw EInvalidGraphicOperation(SOutOfResources);
}

// ---------------------------------------------------------------------------
// TGraphicsObject

TGraphicsObject::~TGraphicsObject() {
  // No OnChange is fired here, so a canvas must have taken the handle out of its context before
  // the object goes; the destructor of TCanvas does this for its own three.
  if (handle_) DeleteObject(handle_);
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// Creates the handle on first request and keeps it until a value changes. Several setters in a row
// therefore cost one creation, at the next use.
HGDIOBJ TGraphicsObject::ObjectHandle() {
  if (!handle_) {
    handle_ = CreateHandle();
    if (!handle_) GDIError();
  }
  return handle_;
}

// Takes ownership of h. The notice goes out before the old handle is deleted, since GDI does not
// delete a pen, brush or font properly while it is selected in a context. Adopting the handle
// already held must not delete it, hence the comparison.
void TGraphicsObject::AdoptHandle(HGDIOBJ h) {
  HGDIOBJ old = handle_;
  handle_ = h;
  Changed();
  if (old && old != h) DeleteObject(old);
}

void TGraphicsObject::ValuesChanged() {
  HGDIOBJ old = handle_;
  // Cleared before the notice, so that a listener asking for the handle gets one made from the new
  // values.
  handle_ = nullptr;
  // The users deselect the old handle on this notice; only then may it go.
  Changed();
  if (old) DeleteObject(old);
}

// ---------------------------------------------------------------------------
// TFont

int ScreenPixelsPerInch() {
  // Measured once, on the first call, and kept for the life of the process. 96 stands in when the
  // device reports nothing useful.
  static const int ppi = [] {
    HDC dc = GetDC(nullptr);
    int v = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return v > 0 ? v : 96;
  }();
  return ppi;
}

// Replaces DEFAULT_CHARSET by the character set of the system's ANSI code page; other values pass
// through. When the code page has no known set, the answer is ANSI_CHARSET.
TFontCharset ResolvedCharset(TFontCharset Charset) {
  if (Charset != DEFAULT_CHARSET) return Charset;
  CHARSETINFO info{};
  // With TCI_SRCCODEPAGE the first argument is the code page number itself in the guise of a
  // pointer, not the address of one.
  if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(GetACP())), &info,
                           TCI_SRCCODEPAGE))
    return static_cast<TFontCharset>(info.ciCharset);
  return ANSI_CHARSET;
}

// Size is marked as not stored because it is computed from Height, which carries the same
// information.
const TPropTable& TFont::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TFont::Charset, &TFont::SetCharset>("Charset"),
      Published<&TFont::Color, &TFont::SetColor>("Color"),
      Published<&TFont::Height, &TFont::SetHeight>("Height"),
      Published<&TFont::Name, &TFont::SetName>("Name"),
      Published<&TFont::Pitch, &TFont::SetPitch>("Pitch").Default(fpDefault),
      Published<&TFont::Size, &TFont::SetSize>("Size").Stored(false),
      Published<&TFont::Style, &TFont::SetStyle>("Style"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Starts at 8 points. At 96 pixels per inch, 8 * 96 / 72 rounds to 11, so the height is -11; a
// negative height means character height without internal leading.
TFont::TFont() : pixelsPerInch_(ScreenPixelsPerInch()) { height_ = -MulDiv(8, pixelsPerInch_, 72); }

// Copies the values and not the handle, so each font makes and owns its own. The resolution of
// this font stays as it was, and nothing is fired when the result would equal the present values.
void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    if (f == this) return;
    int height = f->height_;
    // A font of another resolution keeps its point size.
    if (pixelsPerInch_ != f->pixelsPerInch_) height = -MulDiv(f->Size(), pixelsPerInch_, 72);
    bool same = color_ == f->color_ && height_ == height && name_ == f->name_ &&
                style_ == f->style_ && pitch_ == f->pitch_ && charset_ == f->charset_;
    if (same) return;
    color_ = f->color_;
    height_ = height;
    name_ = f->name_;
    style_ = f->style_;
    pitch_ = f->pitch_;
    charset_ = f->charset_;
    ValuesChanged();
    return;
  }
  TPersistent::Assign(Source);
}

LOGFONTA TFont::LogFont() const {
  LOGFONTA lf{};
  lf.lfHeight = height_;
  // Only two weights are written, matching the single fsBold flag of the style.
  lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style_.Contains(fsItalic);
  lf.lfUnderline = style_.Contains(fsUnderline);
  lf.lfStrikeOut = style_.Contains(fsStrikeOut);
  lf.lfCharSet = charset_;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = pitch_ == fpFixed      ? FIXED_PITCH
                        : pitch_ == fpVariable ? VARIABLE_PITCH
                                               : DEFAULT_PITCH;
  // One character less than the field holds, which leaves room for the closing zero; a longer name
  // is cut.
  StrPLCopy(lf.lfFaceName, name_, LF_FACESIZE - 1);
  return lf;
}

HGDIOBJ TFont::CreateHandle() {
  LOGFONTA lf = LogFont();
  return CreateFontIndirectA(&lf);
}

// Sets the fields directly and fires nothing, because AdoptHandle gives the one notice afterwards.
// The colour is left alone, as a LOGFONT has none.
void TFont::ReadLogFont(const LOGFONTA& lf) {
  height_ = lf.lfHeight;
  TFontStyles s;
  // Weights below FW_BOLD (700) lose their exact value: 600 reads as not bold.
  if (lf.lfWeight >= FW_BOLD) s.Include(fsBold);
  if (lf.lfItalic) s.Include(fsItalic);
  if (lf.lfUnderline) s.Include(fsUnderline);
  if (lf.lfStrikeOut) s.Include(fsStrikeOut);
  style_ = s;
  charset_ = lf.lfCharSet;
  // The low four bits hold the pitch; the font family above them is masked off.
  switch (lf.lfPitchAndFamily & 0x0F) {
    case VARIABLE_PITCH:
      pitch_ = fpVariable;
      break;
    case FIXED_PITCH:
      pitch_ = fpFixed;
      break;
    default:
      pitch_ = fpDefault;
  }
  // The length is bounded by the field, in case the name fills it without a closing zero.
  name_ = AnsiString(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
}

void TFont::SetHandle(HFONT Value) {
  // Handle() would create a font just for this comparison, so it is asked only when one exists. A
  // null handle is ignored.
  if (!Value || Value == (HandleAllocated() ? Handle() : nullptr)) return;
  LOGFONTA lf{};
  // Checked before a field is changed, so a bad handle leaves the font as it was.
  if (GetObjectA(Value, sizeof lf, &lf) == 0) throw EInvalidGraphic("Invalid font handle");
  ReadLogFont(lf);
  AdoptHandle(Value);
}

void TFont::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  // The colour is not part of the handle: the users only set the text colour again.
  Changed();
}

void TFont::SetHeight(int Value) {
  if (height_ == Value) return;
  height_ = Value;
  ValuesChanged();
}

// The inverse of SetSize: height -11 at 96 pixels per inch gives 8.25, rounded to 8. A positive
// height, which GDI takes as the cell height, gives a negative size.
int TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }

void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, pixelsPerInch_, 72)); }

void TFont::SetName(const TFontName& Value) {
  // An empty name is ignored, and the font keeps the one it has.
  if (Value.empty() || name_ == Value) return;
  name_ = Value;
  ValuesChanged();
}

void TFont::SetStyle(TFontStyles Value) {
  if (style_ == Value) return;
  style_ = Value;
  ValuesChanged();
}

void TFont::SetPitch(TFontPitch Value) {
  if (pitch_ == Value) return;
  pitch_ = Value;
  ValuesChanged();
}

void TFont::SetCharset(TFontCharset Value) {
  if (charset_ == Value) return;
  charset_ = Value;
  ValuesChanged();
}

// ---------------------------------------------------------------------------
// TPen

void TPen::Assign(TPersistent* Source) {
  // Copies values and leaves each pen its own handle; an equal pen causes no notice and no new
  // handle.
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    if (p == this) return;
    if (color_ == p->color_ && width_ == p->width_ && style_ == p->style_ && mode_ == p->mode_)
      return;
    color_ = p->color_;
    width_ = p->width_;
    style_ = p->style_;
    mode_ = p->mode_;
    ValuesChanged();
    return;
  }
  TPersistent::Assign(Source);
}

HGDIOBJ TPen::CreateHandle() {
  LOGPEN lp{};
  lp.lopnStyle = kPenStyles[style_];
  lp.lopnWidth.x = width_;
  // System colours are resolved here, when the handle is made; the handle then keeps that fixed
  // colour until a value changes.
  lp.lopnColor = static_cast<COLORREF>(ColorToRGB(color_));
  return CreatePenIndirect(&lp);
}

// Reads the pen's values back from the handle and then takes ownership of it. The drawing mode
// stays, since it belongs to the context and not to the pen.
void TPen::SetHandle(HPEN Value) {
  if (!Value || Value == (HandleAllocated() ? Handle() : nullptr)) return;
  LOGPEN lp{};
  if (GetObjectA(Value, sizeof lp, &lp) == 0) throw EInvalidGraphic("Invalid pen handle");
  color_ = static_cast<TColor>(lp.lopnColor);
  width_ = lp.lopnWidth.x;
  // Stays solid when the search below finds no matching style.
  style_ = psSolid;
  for (int i = 0; i < static_cast<int>(std::size(kPenStyles)); ++i)
    if (kPenStyles[i] == (lp.lopnStyle & PS_STYLE_MASK)) style_ = static_cast<TPenStyle>(i);
  AdoptHandle(Value);
}

void TPen::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  ValuesChanged();
}

void TPen::SetWidth(int Value) {
  // A negative width is ignored; 0 is accepted and gives GDI's one-pixel pen.
  if (Value < 0 || width_ == Value) return;
  width_ = Value;
  ValuesChanged();
}

void TPen::SetStyle(TPenStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  ValuesChanged();
}

void TPen::SetMode(TPenMode Value) {
  if (mode_ == Value) return;
  mode_ = Value;
  // The mode is not part of the handle, so the handle is kept. The notice still makes the canvas
  // drop its pen state, and CreatePen sets the mode at the next use.
  Changed();
}

// ---------------------------------------------------------------------------
// TBrush

void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    if (b == this) return;
    // The bitmap counts as equal only when both brushes refer to the same one; pixels are not
    // compared.
    if (color_ == b->color_ && style_ == b->style_ && bitmap_ == b->bitmap_) return;
    color_ = b->color_;
    style_ = b->style_;
    bitmap_ = b->bitmap_;
    ValuesChanged();
    return;
  }
  TPersistent::Assign(Source);
}

HGDIOBJ TBrush::CreateHandle() {
  // A bitmap that is not empty takes precedence over colour and style. Asking for its Handle also
  // takes it out of its own canvas's context.
  if (bitmap_ && !bitmap_->Empty()) return CreatePatternBrush(bitmap_->Handle());
  LOGBRUSH lb{};
  lb.lbColor = static_cast<COLORREF>(ColorToRGB(color_));
  switch (style_) {
    case bsSolid:
      lb.lbStyle = BS_SOLID;
      break;
    case bsClear:
      lb.lbStyle = BS_HOLLOW;
      break;
    default:
      lb.lbStyle = BS_HATCHED;
      lb.lbHatch = static_cast<ULONG_PTR>(kHatchStyles[style_]);
  }
  return CreateBrushIndirect(&lb);
}

// Derives colour and style from the handle, then takes ownership of it. A brush style other than
// hollow or hatched is recorded as solid.
void TBrush::SetHandle(HBRUSH Value) {
  if (!Value || Value == (HandleAllocated() ? Handle() : nullptr)) return;
  LOGBRUSH lb{};
  if (GetObjectA(Value, sizeof lb, &lb) == 0) throw EInvalidGraphic("Invalid brush handle");
  color_ = static_cast<TColor>(lb.lbColor);
  style_ = bsSolid;
  if (lb.lbStyle == BS_HOLLOW) {
    style_ = bsClear;
  } else if (lb.lbStyle == BS_HATCHED) {
    for (int i = bsHorizontal; i <= bsDiagCross; ++i)
      if (static_cast<ULONG_PTR>(kHatchStyles[i]) == lb.lbHatch)
        style_ = static_cast<TBrushStyle>(i);
  }
  AdoptHandle(Value);
}

void TBrush::SetColor(TColor Value) {
  // Setting a colour on a clear brush makes it solid, even when the colour is the same one; so the
  // early return must also look at the style.
  if (color_ == Value && style_ != bsClear) return;
  color_ = Value;
  if (style_ == bsClear) style_ = bsSolid;
  ValuesChanged();
}

void TBrush::SetBitmap(TBitmap* Value) {
  if (bitmap_ == Value) return;
  bitmap_ = Value;
  ValuesChanged();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  ValuesChanged();
}

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()),
      pen_(std::make_unique<TPen>()),
      brush_(std::make_unique<TBrush>()) {
  // These notices let the canvas take an object out of the context before its handle is deleted;
  // replacing one of them would break that order.
  font_->OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
  pen_->OnChange = TNotifyEvent(this, &TCanvas::PenChanged);
  brush_->OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

TCanvas::~TCanvas() {
  // The context outlives the canvas: take this canvas's objects out of it.
  DeselectHandles();
  handle_ = nullptr;
}

HDC TCanvas::Handle() {
  // The caller may draw on the context by itself, so the canvas announces a change beforehand and
  // makes font, pen and brush all current.
  Changing();
  RequiredState(csAllValid);
  return handle_;
}

// Moves the canvas to another context, or to none with nil. The old context gets the stock objects
// back, and the pen position is carried over, so that a LineTo continues where the last one ended.
void TCanvas::SetHandle(HDC Value) {
  if (handle_ == Value) return;
  if (handle_) {
    // Must come before handle_ is cleared, because it works on the old context.
    DeselectHandles();
    POINT p{};
    GetCurrentPositionEx(handle_, &p);
    penPos_ = p;
    handle_ = nullptr;
    state_.Exclude(csHandleValid);
  }
  if (Value) {
    state_.Include(csHandleValid);
    handle_ = Value;
    MoveToEx(Value, penPos_.X, penPos_.Y, nullptr);
  }
}

// Brings the context to the state asked for and does only the missing part: with handle and font
// valid, a request for handle and pen selects just the pen. The handle comes first, because the
// other three are selected into it.
void TCanvas::RequiredState(TCanvasState ReqState) {
  TCanvasState needed = ReqState - state_;
  if (needed.Empty()) return;
  if (needed.Contains(csHandleValid)) {
    CreateHandle();
    // CreateHandle has to leave a context in handle_; a canvas that cannot provide one raises
    // here.
    if (!handle_) throw EInvalidOperation(SNoCanvasHandle);
  }
  if (needed.Contains(csFontValid)) CreateFont();
  if (needed.Contains(csPenValid)) CreatePen();
  if (needed.Contains(csBrushValid)) CreateBrush();
  // Recorded last, so that a creation that raises leaves its part marked as missing and the next
  // call tries again.
  state_ += needed;
}

void TCanvas::CreateFont() {
  SelectObject(handle_, font_->Handle());
  // The text colour belongs to the context and not to the font handle, which is why a colour
  // change only needs this method to run again.
  SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_->Color())));
}

void TCanvas::CreatePen() {
  SelectObject(handle_, pen_->Handle());
  // The mode is set in the context together with the pen, so both are renewed under the one flag
  // csPenValid.
  SetROP2(handle_, kPenModes[pen_->Mode()]);
}

void TCanvas::CreateBrush() {
  UnrealizeObject(brush_->Handle());
  SelectObject(handle_, brush_->Handle());
  if (brush_->Style() == bsSolid) {
    SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
    // With a solid brush, text backgrounds and the gaps of dashed lines are filled with the brush
    // colour.
    SetBkMode(handle_, OPAQUE);
  } else {
    // Hatches show only where the background differs from the brush colour.
    SetBkColor(handle_, ~static_cast<COLORREF>(ColorToRGB(brush_->Color())) & 0xFFFFFF);
    // The gaps of a hatch, and the background of text, leave what is already there.
    SetBkMode(handle_, TRANSPARENT);
  }
}

// Puts the stock objects in place of the canvas's own and marks them as missing. The context
// itself stays valid, and the next drawing call selects the objects again.
void TCanvas::DeselectHandles() {
  if (!handle_) return;
  if (state_.Contains(csPenValid) || state_.Contains(csBrushValid) ||
      state_.Contains(csFontValid)) {
    SelectObject(handle_, StockPen());
    SelectObject(handle_, StockBrush());
    SelectObject(handle_, StockFont());
    state_ -= TCanvasState{csPenValid, csBrushValid, csFontValid};
  }
}

// Runs before the font's old handle is deleted, and so takes it out of the context. With the flag
// clear there is nothing of this font selected; the new font is selected when next needed.
void TCanvas::FontChanged(TObject*) {
  if (state_.Contains(csFontValid)) {
    state_.Exclude(csFontValid);
    SelectObject(handle_, StockFont());
  }
}

void TCanvas::PenChanged(TObject*) {
  if (state_.Contains(csPenValid)) {
    state_.Exclude(csPenValid);
    SelectObject(handle_, StockPen());
  }
}

// Selects the stock brush so that the old one can be deleted, and leaves the background colour and
// mode to the next CreateBrush.
void TCanvas::BrushChanged(TObject*) {
  if (state_.Contains(csBrushValid)) {
    state_.Exclude(csBrushValid);
    SelectObject(handle_, StockBrush());
  }
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

TPoint TCanvas::PenPos() {
  RequiredState({csHandleValid});
  POINT p{};
  // Asked of the context itself, so moves made through the raw handle are seen as well.
  GetCurrentPositionEx(handle_, &p);
  return p;
}

TColor TCanvas::Pixels(int X, int Y) {
  RequiredState({csHandleValid});
  // GetPixel gives CLR_INVALID for a point outside the clipping region, and it is passed on as it
  // is.
  return static_cast<TColor>(GetPixel(handle_, X, Y));
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  SetPixel(handle_, X, Y, static_cast<COLORREF>(ColorToRGB(Value)));
  Changed();
}

TRect TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  RECT r{};
  GetClipBox(handle_, &r);
  return r;
}

void TCanvas::MoveTo(int X, int Y) {
  RequiredState({csHandleValid});
  MoveToEx(handle_, X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y) {
  Changing();
  // The brush is needed too: the gaps of a dashed pen are drawn with the background colour and
  // mode that CreateBrush sets.
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::LineTo(handle_, X, Y);
  Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::Rectangle(handle_, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::RoundRect(handle_, X1, Y1, X2, Y2, X3, Y3);
  Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::Ellipse(handle_, X1, Y1, X2, Y2);
  Changed();
}

// Points must be Count points in a row, as GDI reads them as one array. GDI closes the figure, so
// the first point need not be repeated.
void TCanvas::Polygon(const TPoint* Points, int Count) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::Polygon(handle_, Points->Ptr(), Count);
  Changed();
}

void TCanvas::Polyline(const TPoint* Points, int Count) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::Polyline(handle_, Points->Ptr(), Count);
  Changed();
}

// Uses the brush alone and draws no outline; the right and bottom edges of Rect are not filled.
void TCanvas::FillRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FillRect(handle_, Rect.Ptr(), brush_->Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FrameRect(handle_, Rect.Ptr(), brush_->Handle());
  Changed();
}

// GDI draws this rectangle by XOR, so a second call with the same Rect removes it.
void TCanvas::DrawFocusRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::DrawFocusRect(handle_, Rect.Ptr());
  Changed();
}

void TCanvas::TextOut(int X, int Y, const AnsiString& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ExtTextOutA(handle_, X, Y, textFlags_, nullptr, Text.data(), static_cast<UINT>(Text.size()),
              nullptr);
  // Leaves the pen position at the end of the text: writing 40 pixels of text at X 10 moves it to
  // 50, ready for the next piece.
  MoveTo(X + TextWidth(Text), Y);
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const AnsiString& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  UINT options = ETO_CLIPPED | textFlags_;
  // Fills the whole Rect with the background colour behind the text, unless the brush is clear.
  if (brush_->Style() != bsClear) options |= ETO_OPAQUE;
  ExtTextOutA(handle_, X, Y, options, Rect.Ptr(), Text.data(), static_cast<UINT>(Text.size()),
              nullptr);
  Changed();
}

// Needs only the font, and fires no notices because it draws nothing. The size stays 0 x 0 when
// the measuring fails.
TSize TCanvas::TextExtent(const AnsiString& Text) {
  RequiredState({csHandleValid, csFontValid});
  SIZE s{0, 0};
  GetTextExtentPoint32A(handle_, Text.data(), static_cast<int>(Text.size()), &s);
  return s;
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  Changing();
  // Text and background colour matter in a copy between a monochrome and a colour context, where
  // GDI uses them for black and white; hence font and brush.
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // The source's state is asked for directly rather than through Handle, which would announce a
  // change on a canvas that is only read.
  Canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(handle_, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->handle_,
             Source.Left, Source.Top, Source.Width(), Source.Height(), copyMode_);
  Changed();
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  StretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  // GDI paints the white pixels of a monochrome bitmap in the background colour. It is set here
  // because the brush itself is not required, and a hatched brush would have left the inverse
  // colour.
  SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
  Graphic->Draw(this, Rect);
  Changed();
}

namespace {
// Holds a canvas's lock for a scope.
class CanvasLock {
 public:
  // Waits for the lock in the constructor, so that it is also given back when an exception leaves
  // the scope.
  explicit CanvasLock(TCanvas* c) : c_(c) { c_->Lock(); }
  ~CanvasLock() { c_->Unlock(); }
  // A copy would release the lock a second time.
  CanvasLock(const CanvasLock&) = delete;
  CanvasLock& operator=(const CanvasLock&) = delete;

 private:
  TCanvas* c_;
};
}  // namespace

// Draws part of a bitmap with Color replaced by the brush, or left out when the brush is clear.
// Both canvases stay locked throughout, as their contexts are used directly. The mask is only as
// large as Source, so it is read from 0, 0.
void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  if (!Bitmap || Bitmap->Empty()) return;
  CanvasLock self(this);
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  TCanvas* src = Bitmap->Canvas();
  CanvasLock other(src);
  HDC srcDC = src->Handle();
  // Only the three colour bytes are compared with the pixels; the top byte is dropped.
  COLORREF key = static_cast<COLORREF>(ColorToRGB(Color)) & 0xFFFFFF;
  HBITMAP mask = CreateMaskOf(srcDC, Source.Left, Source.Top, Source.Width(), Source.Height(), key);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDC, mask);
  if (brush_->Style() == bsClear) {
    TransparentStretchBlt(handle_, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), srcDC,
                          Source.Left, Source.Top, Source.Width(), Source.Height(), maskDC, 0, 0);
  } else {
    // The bitmap, then the brush where the mask is white: (mask & brush) | (~mask & dest).
    const DWORD ropDSPDxax = 0x00E20746;
    // Keeps pixels whole when shrinking; blending them would produce colours that are not in the
    // source.
    int oldMode = SetStretchBltMode(handle_, COLORONCOLOR);
    StretchBlt(handle_, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), srcDC, Source.Left,
               Source.Top, Source.Width(), Source.Height(), SRCCOPY);
    // Turns the mask's black into all zero bits and its white into all one bits, which the raster
    // operation needs to choose cleanly between destination and brush.
    COLORREF oldText = SetTextColor(handle_, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(handle_, RGB(255, 255, 255));
    StretchBlt(handle_, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), maskDC, 0, 0,
               Source.Width(), Source.Height(), ropDSPDxax);
    // Put back because the canvas still counts its font and brush as valid and would not set these
    // colours again.
    SetTextColor(handle_, oldText);
    SetBkColor(handle_, oldBk);
    SetStretchBltMode(handle_, oldMode);
  }
  // The mask must leave the context before it can be deleted.
  SelectObject(maskDC, old);
  DeleteDC(maskDC);
  DeleteObject(mask);
  Changed();
}

// Makes the next drawing call select font, pen and brush again, for instance after other code has
// changed them in the context.
void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::Lock() {
  lock_.lock();
  // The count changes only while the lock is held: raised after taking it here, lowered before
  // giving it back in Unlock.
  ++lockCount_;
}

void TCanvas::Unlock() {
  --lockCount_;
  lock_.unlock();
}

bool TCanvas::TryLock() {
  if (!lock_.try_lock()) return false;
  ++lockCount_;
  return true;
}

// Draws Width nested one-pixel frames and shrinks Rect to the area inside them. For 0, 0, 10, 10
// and Width 1 the lines run along 0 and 9, and Rect comes back as 1, 1, 9, 9. The canvas's pen
// keeps width 1 and the last colour used.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
  Canvas->Pen()->SetWidth(1);
  // The right and bottom edges of a rectangle lie outside it, while lines are drawn on their
  // coordinates; undone after the loop.
  --Rect.Bottom;
  --Rect.Right;
  while (Width > 0) {
    --Width;
    TPoint topRight(Rect.Right, Rect.Top);
    TPoint bottomLeft(Rect.Left, Rect.Bottom);
    Canvas->Pen()->SetColor(TopColor);
    Canvas->Polyline({bottomLeft, Rect.TopLeft(), topRight});
    Canvas->Pen()->SetColor(BottomColor);
    // GDI leaves out the last point of a line, so the line runs one pixel further to paint the
    // corner.
    --bottomLeft.X;
    Canvas->Polyline({topRight, Rect.BottomRight(), bottomLeft});
    InflateRect(Rect, -1, -1);
  }
  ++Rect.Bottom;
  ++Rect.Right;
}

// ---------------------------------------------------------------------------
// TGraphic

TGraphic* TGraphicMeta::Create() const { return static_cast<TGraphic*>(NewInstance()); }

void TGraphic::SetTransparent(bool Value) {
  if (transparent_ == Value) return;
  transparent_ = Value;
  Changed(this);
}

// Setting it goes through Changed and fires OnChange; clearing it is silent.
void TGraphic::SetModified(bool Value) {
  if (Value)
    Changed(this);
  else
    modified_ = false;
}

void TGraphic::Changed(TObject*) {
  modified_ = true;
  if (OnChange) OnChange(this);
}

// Passes Sender on as given, while Changed names the graphic itself.
void TGraphic::Progress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const TRect& R, const AnsiString& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

void TGraphic::LoadFromFile(const AnsiString& FileName) {
  // Others may read the file meanwhile but not write it.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const AnsiString& FileName) {
  // The file is created, or emptied, before SaveToStream runs, so a failure there does not leave
  // the old content.
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
}

// Gives a bitmap the picture by drawing it there, which works for any graphic that has a size and
// can draw itself. Other destinations go to the base class.
void TGraphic::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->SetSize(Width(), Height());
    TCanvas* c = b->Canvas();
    // White goes underneath first, so parts that the graphic does not paint have a defined colour.
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, b->Width(), b->Height()));
    c->Draw(0, 0, this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// What a graphic without clipboard support does; a class that has a format of its own overrides
// this.
void TGraphic::LoadFromClipboardFormat(UINT, HANDLE, HPALETTE) {
  throw EInvalidGraphic(SUnknownClipboardFormat);
}

void TGraphic::SaveToClipboardFormat(UINT&, HANDLE&, HPALETTE&) {
  throw EInvalidGraphic(SUnknownClipboardFormat);
}

// Two graphics are equal when they have the same class and write the same bytes. Both are written
// out in full, so this is costly for large pictures.
bool TGraphic::Equals(TGraphic* Graphic) {
  if (!Graphic || Graphic->ClassType() != ClassType()) return false;
  // Settled before writing: two empty graphics of one class are equal, and an empty one differs
  // from one with content.
  if (Empty() || Graphic->Empty()) return Empty() && Graphic->Empty();
  TMemoryStream a, b;
  WriteData(&a);
  Graphic->WriteData(&b);
  // The sizes are compared first, so that the memory comparison stays within both streams.
  return a.Size() == b.Size() && CompareMem(a.Memory(), b.Memory(), static_cast<size_t>(a.Size()));
}

KL_CLASS_IMPL(TGraphicsObject)
KL_CLASS_IMPL(TFont)
KL_CLASS_IMPL(TPen)
KL_CLASS_IMPL(TBrush)
KL_CLASS_IMPL(TCanvas)
KL_CLASS_IMPL(TGraphic)
