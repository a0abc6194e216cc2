// The tree list's small shared unit: one interface over the three settings
// stores a layout is written to, and the GDI drawing routines of its painters
// and editors. Every routine leaves the caller's device context as it found
// it (selected objects, colours, modes) and releases what it made on every
// path.
#pragma once

#include <windows.h>

#include "Bitmaps.h"
#include "Graphics.h"
#include "IniFiles.h"
#include "StartupTable.h"

class TStrings;

namespace kt {

// One interface over a TIniFile, a TMemIniFile or a TRegIniFile. The creator
// assigns the store after construction and frees both: the wrapper owns
// nothing. The two INI classes share one behaviour; in the registry a section
// is a subkey of the store's key. Store failures pass on unchanged; using the
// wrapper without a store raises EInvalidOperation.
class TktRegIniWrapper : public TObject {
  KL_CLASS_EXTERN(TktRegIniWrapper, TObject)
 public:
  TObject* IniObject() const { return iniObject_; }
  void SetIniObject(TObject* Value) { iniObject_ = Value; }

  int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default);
  void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);
  bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default);
  void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);
  void ReadSections(TStrings* Strings);
  void EraseSection(const AnsiString& Section);
  // INI sections are flat: the layout stored under Prefix also owns the
  // sections "Prefix\...". Erases the section named Prefix and those below it
  // (case-insensitive, as the stores compare section names); a section that
  // merely begins with the same letters ("Prefix1") is another layout's. In
  // the registry the key of Prefix holds them all, so this does nothing there.
  void EraseSectionsWithPrefix(const AnsiString& Prefix);

 private:
  TCustomIniFile* Ini() const;
  TRegIniFile* Reg() const;
  TObject* iniObject_ = nullptr;
};

// Whether Section is Prefix itself or lies below it ("Prefix\...").
bool IsSectionOfPrefix(const AnsiString& Section, const AnsiString& Prefix);

// DrawTextInRect's flag word.
inline constexpr WORD ktdtAlignMask = 0x0003;  // 0 left, 1 centre, 2 right
inline constexpr WORD ktdtLayoutMask = 0x001C;
inline constexpr WORD ktdtVCenter = 0x0004;    // one line, centred vertically
inline constexpr WORD ktdtBottom = 0x0008;     // one line at the bottom
inline constexpr WORD ktdtWordBreak = 0x0010;  // word-wrapped lines from the top
inline constexpr WORD ktdtEndEllipsis = 0x0100;
inline constexpr WORD ktdtPathEllipsis = 0x0200;
inline constexpr WORD ktdtFocusRect = 0x0400;
inline constexpr WORD ktdtFocusTextOnly = 0x0800;  // around the text, none for an empty text
inline constexpr WORD ktdtTransparent = 0x1000;
inline constexpr WORD ktdtPrefix = 0x2000;  // "&" marks a mnemonic
inline constexpr WORD ktdtMeasure = 0x4000;
inline constexpr WORD ktdtKeepBkMode = 0x8000;

// Draws the first Count characters of Text in TextRect, or measures them
// (ktdtMeasure). Height, when given, receives the height of one line when
// measuring. The result is the height the whole cell needs when measuring
// (ClipRect's height less TextRect's plus the text's height), 0 when drawing.
int DrawTextInRect(HDC DC, const char* Text, int Count, int* Height, TColor TextColor,
                   TColor BackColor, HFONT Font, HBRUSH Brush, WORD Flags, const TRect& TextRect,
                   const TRect& ClipRect);

// Draws Bitmap at Rect's top-left corner, clipped to Rect's size, with every
// pixel of its transparent colour replaced by Brush.
void DrawTransparentBitmap(HDC DC, HBRUSH Brush, const TRect& Rect, TBitmap* Bitmap);
// Enlarges the bitmap to at least Width x Height; never shrinks.
void EnsureBitmapSize(TBitmap* Bitmap, int Width, int Height);
// Fills a strip of Width pixels along Rect's bottom and one along its right side.
void FillRightBottomStrips(HDC DC, const TRect& Rect, int Width, HBRUSH Brush);

// The shared 8 x 8 checker brush of dotted lines: black where column and row
// have the same parity (so (0, 0) is black), white elsewhere. As a monochrome
// pattern its black pixels take the DC's text colour and its white ones the
// background colour. Nil outside the unit's lifetime.
HBRUSH HalftoneBrush();

// Start-up and shut-down of the unit (the halftone brush); calls nest.
void ktUtilsInitialize();
void ktUtilsFinalize();
inline constexpr TUnitEntry ktUtilsUnit{"ktUtils", ktUtilsInitialize, ktUtilsFinalize};

}  // namespace kt
