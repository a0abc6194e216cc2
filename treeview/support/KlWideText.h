// The layout behind the family's wide-text drawing: lines, prefixes, tabs,
// word breaks, alignment and ellipses for UTF-16 text, worked out from the
// extents a measurer reports and handed to a painter line by line. The
// device-context routines (DrawTextWide and its kin in KlVCLUtils) bind both
// to a DC; any other measurer that reports the same extents gives the same
// lines, which is how the layout is checked without fonts.
#pragma once

#include <windows.h>

#include <array>
#include <unordered_map>

#include "Types.h"

namespace kl {

// The widths and heights the layout asks for, in pixels.
struct TKlTextMetrics {
  int Height = 0;           // of a line, without leading
  int ExternalLeading = 0;  // added with DT_EXTERNALLEADING
  int AveCharWidth = 0;     // the unit of the parameter record's margins
  int Ascent = 0;           // the underline runs one pixel below it
  int Overhang = 0;         // the extra width synthesised glyphs add
};

class TKlTextMeasurer {
 public:
  virtual ~TKlTextMeasurer() = default;
  // False when the metrics cannot be had.
  virtual bool Metrics(TKlTextMetrics& Metrics) = 0;
  // The width of Count (> 0) code units of Text; false when measuring fails.
  virtual bool Extent(const wchar_t* Text, int Count, int& Width) = 0;
};

class TKlTextPainter {
 public:
  virtual ~TKlTextPainter() = default;
  // Draws Count code units with their cell's top-left at (X, Y), clipped to
  // Clip when it is given; false when the output fails.
  virtual bool Output(int X, int Y, const TRect* Clip, const wchar_t* Text, int Count) = 0;
  // A one-pixel line in the text colour from X0 up to X1 (excluded) on row Y.
  virtual void Underline(int X0, int X1, int Y) = 0;
};

// The capacity of a line, and how much of a text the ellipsis works on.
inline constexpr int KlTextLineCapacity = 8192;
inline constexpr int KlTextEllipsisLimit = 8188;

// Fills Line with the next line of Text and answers where the line after it
// starts, or nil at the end of the text (or of the line's capacity). Count is
// the number of code units left (in and out); Length is Line's capacity on
// entry and the line's length on return; PrefixPos becomes the index in Line
// of the character an '&' marks (left alone when there is none). Failed is set
// when a measurement fails; the answer is then nil too.
const wchar_t* LayoutNextTextLine(TKlTextMeasurer& Measurer, const wchar_t* Text, int& Count,
                                  int Overhang, int& PrefixPos, int SpaceWidth, int TabWidth,
                                  UINT Flags, int Width, int& Length, wchar_t* Line,
                                  bool* Failed = nullptr);

// Lays out Count code units of Text (-1: up to its terminator) in R with the
// platform's text-drawing flags and optional parameter record, and paints the
// lines through Painter unless DT_CALCRECT is given (Painter may then be nil).
// Answers the height laid out, 0 for an empty text or when measuring or
// output fails. DT_CALCRECT returns the measured rectangle in R; a count of 0
// collapses R to its top-left corner. With DT_MODIFYSTRING a shortened line
// is written back into Text, never beyond the code units the caller passed.
int LayoutTextWide(TKlTextMeasurer& Measurer, TKlTextPainter* Painter, wchar_t* Text, int Count,
                   TRect& R, UINT Flags, DRAWTEXTPARAMS* Params);

// The metrics and single-character extents of one font on one device
// context, kept across layouts (a paint pass) so that each character is
// measured once instead of once per text. A TKlDCText given these checks on
// each layout that the DC still has the same font (by its description) and
// character spacing, and starts afresh when not; the owner keeps the DC's
// mapping and justification as they are while it uses them, and clears them
// when the DC may have changed.
class TKlCharWidths {
 public:
  void Clear() { valid_ = false; }

 private:
  friend class TKlDCText;
  void Reset(HDC DC, const LOGFONTW& Font, int CharExtra);
  bool valid_ = false;
  HDC dc_ = nullptr;
  LOGFONTW font_{};
  int charExtra_ = 0;
  bool haveMetrics_ = false;
  TKlTextMetrics metrics_;
  std::array<int, 256> latin_{};  // -1: not measured yet
  std::unordered_map<wchar_t, int> other_;
};

// Measures and paints on a device context: extents by GetTextExtentPoint32W,
// metrics by GetTextMetricsA, glyphs by ExtTextOutW, the underline with a pen
// of the DC's text colour. The DC's objects and pen position are kept. With
// Widths, metrics and single-character extents are taken from and kept there.
class TKlDCText : public TKlTextMeasurer, public TKlTextPainter {
 public:
  explicit TKlDCText(HDC DC, TKlCharWidths* Widths = nullptr) : dc_(DC), widths_(Widths) {}
  bool Metrics(TKlTextMetrics& Metrics) override;
  bool Extent(const wchar_t* Text, int Count, int& Width) override;
  bool Output(int X, int Y, const TRect* Clip, const wchar_t* Text, int Count) override;
  void Underline(int X0, int X1, int Y) override;

 private:
  // The widths, checked against the DC once per object; nil when there are
  // none or the DC's font cannot be read.
  TKlCharWidths* Widths();
  HDC dc_;
  TKlCharWidths* widths_;
  bool checked_ = false;
};

}  // namespace kl
