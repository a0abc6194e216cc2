// The records of the rich memo's text: one ParagraphRec per paragraph (kept in
// the blocked array of TParagraphsList), the optional extension ParExtraInfo,
// the line records of a paragraph and the attribute records that mark where a
// highlight state begins.
//
// The text is one flat string in which every paragraph break counts as two
// characters (CR, LF): a paragraph at StartPos P of length L covers P .. P+L-1,
// P+L reads as CR, P+L+1 as LF and the next paragraph starts at P+L+2.
#pragma once

#include <cstdint>
#include <vector>

// Style bits toggled by the in-text formatting codes (only with StaticFormat).
// Blanks are what trailing-blank trimming and word breaks skip.
inline bool IsBlank(char C) { return C == ' ' || C == '\t'; }

enum : uint8_t {
  kCodeItalic = 1,     // toggles bit 1
  kCodeBold = 2,       // toggles bit 0
  kCodeHighlight = 3,  // toggles bit 4
  kCodeAltFont = 4,    // toggles bit 5
  kCodeUnderline = 21  // toggles bit 2
};

// True for the characters 1, 2, 3, 4 and 21.
inline bool IsFormatCode(char C) {
  unsigned char c = static_cast<unsigned char>(C);
  return (c >= 1 && c <= 4) || c == 21;
}
// The style bit a formatting code toggles; 0 for any other character.
uint8_t FormatCodeBit(char C);

// Paragraph flags.
enum : uint8_t {
  pfExtra = 0x01,      // the extension record is present
  pfOwnText = 0x02,    // Text is the paragraph's own allocation (std::malloc)
  pfFormatted = 0x04,  // line records are up to date
  pfParsed = 0x08,     // the start/stop parse has run on it
  pfKeywords = 0x10,   // keywords have been applied
  pfMark = 0x20,       // set and cleared by the memo control
  pfNoWrap = 0x40,     // never wrap this paragraph
  pfHidden = 0x80      // its lines are not displayed
};

struct LineRec {
  int32_t Start;           // offset of the line's first character
  int32_t Stop;            // offset after its last; the last line stops at the length
  int32_t Width;           // pixels, without trailing spaces
  int32_t FullWidth;       // pixels, with them
  int32_t JustifySpaces;   // spaces that are stretched when justified
  int32_t JustifyFrom;     // offset from which spaces count for justification
  uint8_t StartStyle;      // formatting-code style in force at Start
  int32_t StartAttrIndex;  // attribute records at or before Start
};

// Attribute style bits.
enum : uint8_t {
  asHighlightColors = 0x10,
  asAltFont = 0x20,
  asContext = 0x40,    // with asHighlight: a keyword, start/stop or URL context
  asHighlight = 0x80,  // the record carries a highlight
};

struct AttrRec {
  int32_t Position;  // offset in the paragraph; the reference count of a standalone copy
  uint8_t Style;
  int8_t Level;            // top of Stack, -1 empty (with asHighlight and asContext)
  int8_t HighlightDepth;   // read only with asHighlight
  uint8_t HighlightFlags;  // bit 0 raises the depth when applied, bit 1 cleared when applied
  int32_t Foreground;      // colour, -1 none
  int32_t Background;      // colour, -1 none
  int32_t Context;
  int16_t Cursor;
  int16_t Stack[16];  // open highlight contexts, outermost first
  uint8_t KeyLength;
  uint8_t StopLength;
};

// The start attribute of every paragraph that has no highlighted start: all
// zero but the colours (-1). It is shared, never counted and never freed.
const AttrRec* DefaultAttr();

using TDynInfoArray = std::vector<AttrRec>;

struct ParExtraInfo {
  int32_t ParColor = -1;       // -1 none
  int32_t ParBackground = -1;  // -1 none
  int32_t Length = 0;
  LineRec Line0{};
  const AttrRec* StartAttr = nullptr;  // a counted standalone copy or DefaultAttr()
  std::vector<LineRec> Lines;          // the second and later lines
  TDynInfoArray Attrs;                 // ordered by Position
};

// Drops one use of a start attribute: a standalone copy is freed with its last
// user; the shared default is left alone.
void ReleaseAttr(const AttrRec* Attr);

// One paragraph. Its records live in raw blocks (TDynArray2): a new record is a
// copy of a zeroed one, and FreeContents releases what it owns.
//
// Short form (no pfExtra): Short.Length and Short.Width describe a one-line
// paragraph below 65535 characters whose line is narrower than 65536 pixels,
// without start style, colours or attributes. Otherwise Extra holds it all.
struct ParagraphRec {
  char* Text;  // zero-terminated; nil for an empty paragraph
  int32_t StartPos;
  int32_t FirstLine;  // display-line number of its first line
  uint8_t Flags;
  union {
    struct {
      uint16_t Length;
      uint16_t Width;
    } Short;
    ParExtraInfo* Extra;
  };

  bool HasExtra() const { return Flags & pfExtra; }
  int GetLength() const { return HasExtra() ? Extra->Length : Short.Length; }
  void SetLength(int N);
  // Creates the extension from the short form (nothing when present).
  void MakeExtra();
  // Gives the paragraph its own copy of its text.
  void OwnText();
  int AttrCount() const { return HasExtra() ? static_cast<int>(Extra->Attrs.size()) : 0; }
  void SetAttrCount(int N);
  AttrRec* Attr(int I) { return &Extra->Attrs[I]; }
  const AttrRec* GetStartAttr() const { return HasExtra() ? Extra->StartAttr : DefaultAttr(); }
  // A record without asHighlight stores the default; with it, a fresh copy
  // counted once (Copy) or Attr itself with one more use.
  void SetStartAttr(const AttrRec* Attr, bool Copy);
  int LineCountOf() const { return HasExtra() ? 1 + static_cast<int>(Extra->Lines.size()) : 1; }
  uint8_t GetStartStyle() const { return HasExtra() ? Extra->Line0.StartStyle : 0; }
  void SetStartStyle(uint8_t S);
  LineRec GetLine0() const;
  void SetLine0(const LineRec& L);
  int ParColor() const { return HasExtra() ? Extra->ParColor : -1; }
  int ParBackground() const { return HasExtra() ? Extra->ParBackground : -1; }
  bool Hidden() const { return Flags & pfHidden; }
  // Frees the own text and the extension (releasing its start attribute) and
  // leaves an empty short-form paragraph.
  void FreeContents();
};
