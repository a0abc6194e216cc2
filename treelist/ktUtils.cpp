/*
 * Forwards layout settings to an INI or a registry store, and draws cell text, transparent bitmaps
 * and border strips with GDI. DrawTextInRect borrows the caller's device context through
 * TTextState, whose destructor puts it back, while DrawTransparentBitmap composes its picture in
 * two memory contexts and then copies it out. The halftone brush and its start count live in one
 * static record: ktUtilsInitialize has to run before HalftoneBrush has a brush to return, and a
 * matching ktUtilsFinalize releases it.
 */
#include "ktUtils.h"

#include <cstring>

#include "Classes.h"
#include "SysUtils.h"

namespace kt {

// --- the settings wrapper -----------------------------------------------------

TCustomIniFile* TktRegIniWrapper::Ini() const {
  return Is<TCustomIniFile>(iniObject_) ? static_cast<TCustomIniFile*>(iniObject_) : nullptr;
}

// Doubles as the check that a usable store is assigned. It returns the registry store, returns
// null for an INI store, and raises when the object is neither. Once it has returned null, callers
// may use Ini() without a null test.
TRegIniFile* TktRegIniWrapper::Reg() const {
  if (Is<TRegIniFile>(iniObject_)) return static_cast<TRegIniFile*>(iniObject_);
  if (!Ini()) throw EInvalidOperation("No settings store is assigned");
  return nullptr;
}

int TktRegIniWrapper::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) {
  if (TRegIniFile* reg = Reg()) return reg->ReadInteger(Section, Ident, Default);
  return Ini()->ReadInteger(Section, Ident, Default);
}

void TktRegIniWrapper::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value) {
  if (TRegIniFile* reg = Reg()) return reg->WriteInteger(Section, Ident, Value);
  Ini()->WriteInteger(Section, Ident, Value);
}

bool TktRegIniWrapper::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) {
  if (TRegIniFile* reg = Reg()) return reg->ReadBool(Section, Ident, Default);
  return Ini()->ReadBool(Section, Ident, Default);
}

void TktRegIniWrapper::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value) {
  if (TRegIniFile* reg = Reg()) return reg->WriteBool(Section, Ident, Value);
  Ini()->WriteBool(Section, Ident, Value);
}

void TktRegIniWrapper::ReadSections(TStrings* Strings) {
  if (TRegIniFile* reg = Reg()) return reg->ReadSections(Strings);
  Ini()->ReadSections(Strings);
}

void TktRegIniWrapper::EraseSection(const AnsiString& Section) {
  if (TRegIniFile* reg = Reg()) return reg->EraseSection(Section);
  Ini()->EraseSection(Section);
}

// With the prefix "Grid", "grid\Columns" matches because its first four characters agree and the
// next is a backslash, while "Grid1" fails on the "1". The length test comes first so that substr
// and the index stay inside Section, and the equal-length case is settled before the character
// after the prefix is read.
bool IsSectionOfPrefix(const AnsiString& Section, const AnsiString& Prefix) {
  if (Section.size() < Prefix.size()) return false;
  if (!SameText(Section.substr(0, Prefix.size()), Prefix)) return false;
  return Section.size() == Prefix.size() || Section[Prefix.size()] == '\\';
}

void TktRegIniWrapper::EraseSectionsWithPrefix(const AnsiString& Prefix) {
  // This call also raises when no store is assigned, so ini below cannot be null.
  if (Reg()) return;
  TCustomIniFile* ini = Ini();
  // The names are collected before the first erase, so the erasures do not shift the list being
  // walked.
  TOwnedPtr<TStringList> sections = MakeOwned<TStringList>();
  ini->ReadSections(sections.get());
  for (int i = 0; i < sections->Count(); ++i)
    if (IsSectionOfPrefix(sections->Strings(i), Prefix)) ini->EraseSection(sections->Strings(i));
}

// --- drawing ----------------------------------------------------------------------

namespace {

// Puts back on every path what the text drawing changes in a device
// context: the font, the text and background colours and the background
// mode. A font the context holds already is not selected again, and the
// context is not saved and restored whole: each font selection costs the
// display driver a font look-up, a few in every row of a page.
class TTextState {
 public:
  // Reads the colours and the mode at construction, so the object must exist before the first
  // change to the context.
  TTextState(HDC DC, HFONT Font)
      : dc_(DC), text_(GetTextColor(DC)), back_(GetBkColor(DC)), mode_(GetBkMode(DC)) {
    // oldFont_ stays null when no font was given or the font was selected already; the destructor
    // then leaves the font alone.
    if (Font && GetCurrentObject(DC, OBJ_FONT) != Font) oldFont_ = SelectObject(DC, Font);
  }
  ~TTextState() {
    if (oldFont_) SelectObject(dc_, oldFont_);
    SetTextColor(dc_, text_);
    SetBkColor(dc_, back_);
    SetBkMode(dc_, mode_);
  }
  TTextState(const TTextState&) = delete;
  TTextState& operator=(const TTextState&) = delete;

 private:
  HDC dc_;
  COLORREF text_, back_;
  int mode_;
  HGDIOBJ oldFont_ = nullptr;
};

// A memory DC and the bitmap selected into it, released together.
class TMemoryBitmap {
 public:
  TMemoryBitmap(HDC Like, int Width, int Height, bool Monochrome) {
    dc_ = CreateCompatibleDC(Like);
    // The colour bitmap is made compatible with Like and not with dc_: a new memory context holds
    // a monochrome bitmap, and a bitmap compatible with it would be monochrome too.
    bitmap_ = Monochrome ? CreateBitmap(Width, Height, 1, 1, nullptr)
                         : CreateCompatibleBitmap(Like, Width, Height);
    if (!dc_ || !bitmap_) {
      // The destructor does not run when a constructor throws, so whichever of the two handles was
      // created is released here.
      Release();
      throw EOutOfResources("Out of system resources");
    }
    old_ = SelectObject(dc_, bitmap_);
  }
  ~TMemoryBitmap() { Release(); }
  TMemoryBitmap(const TMemoryBitmap&) = delete;
  TMemoryBitmap& operator=(const TMemoryBitmap&) = delete;
  HDC DC() const { return dc_; }

 private:
  void Release() {
    // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
    // first.
    if (dc_ && old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Translates the ktdt flags into DrawText's. For example 0x0106 (right, centred vertically, end
// ellipsis) gives DT_RIGHT, DT_EXPANDTABS, DT_NOPREFIX, DT_END_ELLIPSIS, DT_SINGLELINE and
// DT_VCENTER, plus DT_NOCLIP when the text fits.
UINT DrawTextFormat(WORD Flags, bool Fits) {
  // The fourth entry covers the mask value 3, which has no alignment of its own and falls back to
  // left.
  static const UINT align[4] = {DT_LEFT, DT_CENTER, DT_RIGHT, DT_LEFT};
  UINT format = align[Flags & ktdtAlignMask] | DT_EXPANDTABS;
  if (Fits) format |= DT_NOCLIP;
  if (!(Flags & ktdtPrefix)) format |= DT_NOPREFIX;
  if (Flags & ktdtEndEllipsis) format |= DT_END_ELLIPSIS;
  if (Flags & ktdtPathEllipsis) format |= DT_PATH_ELLIPSIS;
  // DrawText honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE, so they are added
  // as a pair.
  switch (Flags & ktdtLayoutMask) {
    case ktdtVCenter:
      return format | DT_SINGLELINE | DT_VCENTER;
    case ktdtBottom:
      return format | DT_SINGLELINE | DT_BOTTOM;
    case ktdtWordBreak:
      return format | DT_WORDBREAK;
    default:
      return format | DT_SINGLELINE;
  }
}

bool HasLineBreak(const char* Text, int Count) {
  for (int i = 0; i < Count; ++i)
    if (Text[i] == '\r' || Text[i] == '\n') return true;
  return false;
}

// R is a copy, so the caller's rectangle is not enlarged. The fixed black and white keep the dots
// independent of the colours the text was drawn with. DrawFocusRect works by XOR: a second call on
// the same rectangle removes the frame.
void DrawFocusFrame(HDC DC, TRect R) {
  InflateRect(R.Ptr(), 1, 1);
  COLORREF oldBk = SetBkColor(DC, RGB(0, 0, 0));
  COLORREF oldText = SetTextColor(DC, RGB(255, 255, 255));
  DrawFocusRect(DC, R.Ptr());
  SetBkColor(DC, oldBk);
  SetTextColor(DC, oldText);
}

}  // namespace

int DrawTextInRect(HDC DC, const char* Text, int Count, int* Height, TColor TextColor,
                   TColor BackColor, HFONT Font, HBRUSH Brush, WORD Flags, const TRect& TextRect,
                   const TRect& ClipRect) {
  // A null text counts as empty, and the zero count keeps HasLineBreak from reading through it.
  if (!Text) Count = 0;
  const TTextState saved(DC, Font);
  SetTextColor(DC, ColorToRGB(TextColor));
  SetBkColor(DC, ColorToRGB(BackColor));
  SIZE extent{};
  GetTextExtentPoint32A(DC, Text ? Text : "", Count, &extent);
  TEXTMETRICA metrics{};
  GetTextMetricsA(DC, &metrics);
  const int lineHeight = metrics.tmHeight ? static_cast<int>(metrics.tmHeight) : extent.cy;
  const bool measuring = (Flags & ktdtMeasure) != 0;
  if (measuring) {
    if (Height) *Height = lineHeight;
    if (lineHeight == 0) return 0;
  }

  const bool fits = extent.cx <= TextRect.Width();
  // Chooses between DrawText (formatted) and the plainer ExtTextOut. Mnemonics and word wrap need
  // DrawText in any case; an ellipsis needs it when the text is too wide or holds a line break. A
  // text 80 pixels wide with an end ellipsis in a box of 100 takes the plain path.
  bool formatted = (Flags & (ktdtPrefix | ktdtWordBreak)) != 0;
  if (!formatted && (Flags & (ktdtEndEllipsis | ktdtPathEllipsis | ktdtWordBreak)))
    formatted = !fits || HasLineBreak(Text, Count);

  int textHeight = extent.cy;
  TRect textBox = TextRect;
  if (formatted) {
    const UINT format = DrawTextFormat(Flags, fits);
    if (measuring) {
      RECT r = TextRect;
      textHeight = DrawTextA(DC, Text ? Text : "", Count, &r, format | DT_CALCRECT);
    } else {
      // DrawText paints no more than the text's own area, so the brush fills the whole cell first.
      // The transparent mode set next keeps the character cells from covering that fill with
      // BackColor.
      if (!(Flags & ktdtTransparent)) FillRect(DC, ClipRect.Ptr(), Brush);
      if (!(Flags & ktdtKeepBkMode)) SetBkMode(DC, TRANSPARENT);
      RECT r = TextRect;
      DrawTextA(DC, Text ? Text : "", Count, &r, format);
      if ((Flags & ktdtFocusRect) && (Flags & ktdtFocusTextOnly)) {
        RECT calc = TextRect;
        DrawTextA(DC, Text ? Text : "", Count, &calc, format | DT_CALCRECT);
        textBox = calc;
        if ((Flags & ktdtLayoutMask) != ktdtWordBreak) textBox.Top = textBox.Bottom - lineHeight;
      }
    }
  } else if (!measuring) {
    TRect clip = ClipRect;
    if (!fits) {
      // Text that is too wide starts at the left edge whatever its alignment and is cut at
      // TextRect's right edge. The opaque output below then stops there as well, so the brush
      // fills the remainder: with TextRect ending at 98 and ClipRect at 100, columns 98 and 99.
      if (clip.Right > TextRect.Right) {
        if (!(Flags & ktdtTransparent)) {
          RECT rest{TextRect.Right, ClipRect.Top, ClipRect.Right, ClipRect.Bottom};
          FillRect(DC, &rest, Brush);
        }
        clip.Right = TextRect.Right;
      }
    } else {
      // For a box from 10 to 110 and a text 40 wide, centring starts at (10 + 110 - 40) / 2 = 40
      // and right alignment at 110 - 40 = 70.
      switch (Flags & ktdtAlignMask) {
        case 1:
          textBox.Left = (TextRect.Left + TextRect.Right - extent.cx) / 2;
          break;
        case 2:
          textBox.Left = TextRect.Right - extent.cx;
          break;
        default:
          break;
      }
      textBox.Right = textBox.Left + extent.cx;
    }
    switch (Flags & ktdtLayoutMask) {
      case ktdtVCenter:
        textBox.Top = (TextRect.Top + TextRect.Bottom - extent.cy) / 2;
        break;
      case ktdtBottom:
        textBox.Top = TextRect.Bottom - extent.cy;
        break;
      default:
        break;
    }
    textBox.Bottom = textBox.Top + extent.cy;
    RECT clipRect = clip;
    if (Flags & ktdtTransparent) {
      if (!(Flags & ktdtKeepBkMode)) SetBkMode(DC, TRANSPARENT);
      ExtTextOutA(DC, textBox.Left, textBox.Top, ETO_CLIPPED, &clipRect, Text, Count, nullptr);
    } else {
      SetBkMode(DC, OPAQUE);
      // ETO_OPAQUE fills all of clipRect with BackColor in the same call that draws the text, so
      // this path needs no separate fill under the text.
      ExtTextOutA(DC, textBox.Left, textBox.Top, ETO_CLIPPED | ETO_OPAQUE, &clipRect, Text, Count,
                  nullptr);
    }
  }

  // Adds the margins around the text box to the text: a cell 20 high with a text box of 16 and a
  // text of 13 needs 20 - 16 + 13 = 17.
  if (measuring) return ClipRect.Height() - TextRect.Height() + textHeight;
  // The frame comes last, since the background fill would otherwise cover it.
  if (Flags & ktdtFocusRect) {
    if (!(Flags & ktdtFocusTextOnly))
      DrawFocusFrame(DC, TextRect);
    else if (Count > 0)
      DrawFocusFrame(DC, textBox);
  }
  return 0;
}

void DrawTransparentBitmap(HDC DC, HBRUSH Brush, const TRect& Rect, TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  const int w = Bitmap->Width();
  const int h = Bitmap->Height();
  TMemoryBitmap colour(DC, w, h, false);
  TMemoryBitmap mask(DC, w, h, true);
  BitBlt(colour.DC(), 0, 0, w, h, Bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
  // Copied to one bit per pixel, the background colour becomes 1.
  SetBkColor(colour.DC(), ColorToRGB(Bitmap->TransparentColor()) & 0xFFFFFF);
  BitBlt(mask.DC(), 0, 0, w, h, colour.DC(), 0, 0, SRCCOPY);
  // Where the mask is 1 the brush replaces the pixel: ((dst ^ pat) & src) ^ dst.
  SetTextColor(colour.DC(), RGB(0, 0, 0));
  // A blit from one bit per pixel to colour turns 0 into the target's text colour and 1 into its
  // background colour. Black and white make the mask all zeros or all ones, so the raster
  // operation takes each pixel whole from the picture or from the brush.
  SetBkColor(colour.DC(), RGB(255, 255, 255));
  HGDIOBJ oldBrush = SelectObject(colour.DC(), Brush);
  BitBlt(colour.DC(), 0, 0, w, h, mask.DC(), 0, 0, 0x00E20746);
  SelectObject(colour.DC(), oldBrush);
  BitBlt(DC, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), colour.DC(), 0, 0, SRCCOPY);
}

void EnsureBitmapSize(TBitmap* Bitmap, int Width, int Height) {
  if (!Bitmap) return;
  if (Bitmap->Width() < Width) Bitmap->SetWidth(Width);
  if (Bitmap->Height() < Height) Bitmap->SetHeight(Height);
}

void FillRightBottomStrips(HDC DC, const TRect& Rect, int Width, HBRUSH Brush) {
  // For a 100 x 20 rectangle at the origin and a Width of 1, this is row 19 and the right strip is
  // column 99. The corner they share is filled twice with the same brush.
  RECT bottom{Rect.Left, Rect.Bottom - Width, Rect.Right, Rect.Bottom};
  FillRect(DC, &bottom, Brush);
  RECT right{Rect.Right - Width, Rect.Top, Rect.Right, Rect.Bottom};
  FillRect(DC, &right, Brush);
}

// --- the unit -----------------------------------------------------------------------

namespace {

struct UtilsUnitState {
  int starts = 0;
  HBRUSH halftone = nullptr;
};

UtilsUnitState& UtilsState() {
  static UtilsUnitState state;
  return state;
}

HBRUSH CreateHalftoneBrush() {
  // Rows of a monochrome bitmap are word-aligned; a set bit is white.
  WORD rows[8];
  // The leftmost pixel is the top bit of a row's first byte, which is the low byte of the WORD.
  // 0x55 is 01010101, so even rows start black; 0xAA starts odd rows white. The high byte is
  // padding.
  for (int y = 0; y < 8; ++y) rows[y] = (y % 2 == 0) ? 0x55 : 0xAA;
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(bitmap);
  // The pattern brush keeps its own copy of the bits, so the bitmap can go at once.
  DeleteObject(bitmap);
  return brush;
}

}  // namespace

HBRUSH HalftoneBrush() { return UtilsState().halftone; }

void ktUtilsInitialize() {
  UtilsUnitState& state = UtilsState();
  if (state.starts++ == 0) state.halftone = CreateHalftoneBrush();
}

void ktUtilsFinalize() {
  UtilsUnitState& state = UtilsState();
  // After two starts the first call lowers the count to 1 and returns; the second reaches 0 and
  // deletes the brush. A call without a start changes nothing, so the count cannot fall below
  // zero.
  if (state.starts == 0 || --state.starts > 0) return;
  DeleteObject(state.halftone);
  state.halftone = nullptr;
}

}  // namespace kt

KL_CLASS_IMPL(kt::TktRegIniWrapper)
