// The rich memo control: a multi-line editor that keeps its text as a list of
// paragraphs and every position in a navigator. This unit holds the control's
// paragraph store, its navigator list and the settings and metrics that the
// navigators read.
#pragma once

#include <cstdint>

#include "Alignment.h"
#include "Controls.h"
#include "Graphics.h"
#include "ParagraphsList.h"

// Values the display computes from the fonts and the window; the navigators
// turn positions into pixels with them.
struct TLoomMemoMetrics {
  int SpaceWidth = 1;       // pixels of one space in Font
  int LineHeight = 0;       // pixels per display line
  int TextTop = 0;          // client y of the first display line before scrolling
  int VertOffset = 0;       // pixels scrolled up
  int HorzOffset = 0;       // pixels scrolled to the left
  int TextAreaWidth = 0;    // pixels of the client area that hold text
  int CharsPerCall = 4096;  // longest text measured or written in one call
  int WidestLine = 0;       // pixels of the widest line laid out
  int WidestLineAt = -1;    // first display line of its paragraph; -1 to be measured again
};

class TLoomMemo : public TCustomControl {
  KL_CLASS(TLoomMemo, TCustomControl)
 public:
  explicit TLoomMemo(TComponent* AOwner);
  ~TLoomMemo() override;

  // The paragraph store; it always holds at least one paragraph.
  TParagraphsList* Paragraphs() const { return paragraphs_; }
  // Every navigator made for this memo (owned by whoever created it).
  TList* Navigators() const { return navigators_; }
  TLoomMemoMetrics& Metrics() { return metrics_; }
  const TLoomMemoMetrics& Metrics() const { return metrics_; }

  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value) { wordWrap_ = Value; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value) { alignment_ = Value; }
  bool Justified() const { return justified_; }
  void SetJustified(bool Value) { justified_ = Value; }
  int LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(int Value) { leftMargin_ = Value; }
  int RightMargin() const { return rightMargin_; }
  void SetRightMargin(int Value) { rightMargin_ = Value; }
  // Positive: tab stops every TabStops space widths; negative: every -TabStops pixels.
  int TabStops() const { return tabStops_; }
  void SetTabStops(int Value) { tabStops_ = Value; }
  TFont* AltFont() const { return altFont_; }
  void SetAltFont(TFont* Value) { altFont_->Assign(Value); }
  bool StaticFormat() const { return paragraphs_->StaticFormat != 0; }
  // 0: wrap at the window; 1 and up: wrap at that many characters; below 0:
  // wrap at -ColumnWrap pixels.
  int ColumnWrap() const { return columnWrap_; }
  void SetColumnWrap(int Value) { columnWrap_ = Value; }

  // The word separators as a set, and as the string of its members in
  // ascending code order.
  const TSysCharSet& SeparatorSet() const { return separators_; }
  void SetSeparatorSet(const TSysCharSet& Value) { separators_ = Value; }
  AnsiString Separators() const;
  void SetSeparators(const AnsiString& Value);

  // 0 while the height is automatic, else the fixed height. Values above 65535
  // become 65535; 0 and below make it automatic again.
  int LineHeight() const { return autoLineHeight_ ? 0 : metrics_.LineHeight; }
  void SetLineHeight(int Value);

  // The canvas that measures text: the painting canvas while one is set, else
  // the control's own.
  TCanvas* MeasuringCanvas() const;
  void SetPaintCanvas(TCanvas* Value) { paintCanvas_ = Value; }

  // Font for a style byte: AltFont with bit 0x20, else Font, with the style's
  // bold, italic, underline and strike-out bits.
  void SelectStyleFont(TFont* Font, uint8_t Style) const;
  // The style in force from a formatting-code style and an attribute style.
  uint8_t StyleOf(uint8_t StaticStyle, uint8_t AttrStyle) const;

 private:
  TParagraphsList* paragraphs_;
  TList* navigators_;
  TFont* altFont_;
  TCanvas* paintCanvas_ = nullptr;
  TLoomMemoMetrics metrics_;
  TSysCharSet separators_;
  bool wordWrap_ = true;
  TAlignment alignment_ = taLeftJustify;
  bool justified_ = false;
  int leftMargin_ = 8;
  int rightMargin_ = 8;
  int tabStops_ = 8;
  int columnWrap_ = 0;
  bool autoLineHeight_ = true;
};
