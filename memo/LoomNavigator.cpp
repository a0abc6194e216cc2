/*
 * Keeps a position in a memo's text and translates it between character offset, paragraph, line,
 * attribute record, word, column and pixel. pos_ is the base; paragraph, line and attribute index
 * are caches in which -1 means unknown, and they are worked out when asked for. Moves either carry
 * the caches along or drop them, so a new way of moving has to do the same. Navigators register
 * with their memo, which lets an edit drop stale indexes. Pixel positions come from one walk over
 * a line that measures with the memo's canvas and serves both directions.
 */
#include "LoomNavigator.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "LoomMemo.h"
#include "SysUtils.h"
#include "TextChunks.h"

namespace {

// An empty paragraph may have a null text; callers get an empty string instead and need no test of
// their own.
const char* ParText(const ParagraphRec* P) { return P->Text ? P->Text : ""; }

// Walks the characters of a paragraph from its start, column by column, until
// Done(offset, column) says so; returns the offset reached and sets Column.
template <class F>
int WalkColumns(const ParagraphRec* Par, int TabSize, bool SkipCodes, int& Column, F Done) {
  const char* text = ParText(Par);
  int len = Par->GetLength();
  int col = 0;
  int o = 0;
  for (; o < len && !Done(o, col); ++o) {
    char c = text[o];
    // A tab goes to the next multiple of TabSize: from column 5 with size 4 to 8. With a size of 0
    // it counts as one column, and with SkipCodes a format code counts as none.
    if (c == '\t' && TabSize > 0)
      col = (col / TabSize + 1) * TabSize;
    else if (!(SkipCodes && IsFormatCode(c)))
      ++col;
  }
  Column = col;
  return o;
}

}  // namespace

TLoomNavigator::TLoomNavigator(TComponent* AMemo) {
  if (AMemo && !Is<TLoomMemo>(AMemo))
    throw Exception("Internal error: component is not a TLoomMemo");
  memo_ = static_cast<TLoomMemo*>(AMemo);
  // The list is how InvalidateNavigators reaches this object; BeforeDestruction takes it off
  // again, so that no dead pointer stays there.
  if (memo_) memo_->Navigators()->Add(this);
}

void TLoomNavigator::BeforeDestruction() {
  if (memo_) memo_->Navigators()->Remove(this);
  FreeAndNil(lines_);
  if (OnFree) OnFree(this);
}

// The paragraph pointer is copied but not the memo, so both navigators must belong to the same
// one. The line list is not shared; it is bound anew to the paragraph.
void TLoomNavigator::Assign(TLoomNavigator* Other) {
  pos_ = Other->pos_;
  paragraph_ = Other->paragraph_;
  parIndex_ = Other->parIndex_;
  parOffset_ = Other->parOffset_;
  attrIndex_ = Other->attrIndex_;
  lineInParagraph_ = Other->lineInParagraph_;
  atLineEnd_ = Other->atLineEnd_;
  if (lines_) lines_->Bind(paragraph_);
}

// The offset where a line wraps belongs to the end of one line and the start of the next. The flag
// chooses between them, so a change makes the cached line doubtful.
void TLoomNavigator::SetAtLineEnd(bool Value) {
  if (Value == atLineEnd_) return;
  atLineEnd_ = Value;
  lineInParagraph_ = -1;
}

// Drops what was derived but leaves pos_, from which ParIndex finds the paragraph again.
void TLoomNavigator::Forget() {
  paragraph_ = nullptr;
  parIndex_ = -1;
  parOffset_ = -1;
  attrIndex_ = -1;
  lineInParagraph_ = -1;
  if (lines_) lines_->Bind(nullptr);
}

// For navigators after Pos, up to paragraph LastPar, the line and attribute indexes are dropped
// and later recomputed. Their position and paragraph remain; navigators that do not know their
// paragraph hold nothing to drop.
void TLoomNavigator::InvalidateNavigators(TList* List, int Pos, int LastPar) {
  for (int i = 0; i < List->Count(); ++i) {
    auto* nav = static_cast<TLoomNavigator*>(List->Items(i));
    if (nav->paragraph_ && nav->pos_ > Pos && nav->parIndex_ <= LastPar) {
      nav->lineInParagraph_ = -1;
      nav->attrIndex_ = -1;
    }
  }
}

// A first guess that ParIndex corrects by stepping. Position 500 in a text of 998 characters and
// 10 paragraphs gives 500 * 10 / 1000 = paragraph 5. The product is 64-bit, as it may exceed an
// int.
int TLoomNavigator::EstimateParagraph(int Pos, int Count, int TextLength) {
  if (Count <= 0) return 0;
  // Each paragraph spans its length plus a break of two; the last has none,
  // hence the two added to the text length.
  int64_t est = TextLength > 0 ? int64_t{Pos} * Count / (int64_t{TextLength} + 2) : 0;
  return static_cast<int>(std::clamp<int64_t>(est, 0, Count - 1));
}

// ---- positions

void TLoomNavigator::SetParagraph(int I) {
  // Changes the paragraph alone. The caller must bring pos_, parOffset_ and the cached indexes in
  // line with it.
  TParagraphsList* list = memo_->Paragraphs();
  paragraph_ = list->Par(I);
  parIndex_ = I;
  if (lines_) lines_->Bind(paragraph_);
}

void TLoomNavigator::SetPos(int P) {
  atLineEnd_ = false;
  if (paragraph_) {
    int start = paragraph_->StartPos;
    // The place between the two characters of the break still belongs to the paragraph. One that
    // starts at 10 with length 5 covers 10 to 16, and the next starts at 17.
    int end = start + paragraph_->GetLength() + 1;
    if (P >= pos_ && P <= end) {
      // Moving forward inside the paragraph: the caches only advance.
      parOffset_ = P - start;
      if (attrIndex_ >= 0) {
        // Keeps the meaning AttrIndex gives the cache: the number of records that begin before the
        // offset. A record exactly at the offset is not passed yet.
        int n = paragraph_->AttrCount();
        while (attrIndex_ < n && paragraph_->Attr(attrIndex_)->Position < parOffset_) ++attrIndex_;
      }
      if (lineInParagraph_ >= 0) {
        TLinesList* lines = LinesOfParagraph();
        int last = lines->LineTotal() - 1;
        // Stops at the last line, which also takes the offsets on the break after it.
        while (lineInParagraph_ < last && parOffset_ >= lines->LineAt(lineInParagraph_)->Stop)
          ++lineInParagraph_;
      }
    } else {
      // A step back may cross a line or record, so both are recomputed on demand. Outside the
      // paragraph everything derived is dropped.
      attrIndex_ = -1;
      lineInParagraph_ = -1;
      if (P < start || P > end)
        Forget();
      else
        parOffset_ = P - start;
    }
  }
  pos_ = P;
}

int TLoomNavigator::ParIndex() {
  if (parIndex_ >= 0) return parIndex_;
  TParagraphsList* list = memo_->Paragraphs();
  int n = list->Count();
  // Starts from the guess and walks down, then up, until the paragraph holds pos_. Evenly sized
  // paragraphs need few steps; an uneven text costs more steps but gives the same answer.
  int i = EstimateParagraph(pos_, n, list->TextLength);
  while (i > 0 && pos_ < list->Par(i)->StartPos) --i;
  while (i < n - 1 && pos_ > list->Par(i)->StartPos + list->Par(i)->GetLength() + 1) ++i;
  SetParagraph(i);
  parOffset_ = pos_ - paragraph_->StartPos;
  attrIndex_ = -1;
  lineInParagraph_ = -1;
  return parIndex_;
}

ParagraphRec* TLoomNavigator::Paragraph() {
  ParIndex();
  return paragraph_;
}

void TLoomNavigator::GoToParagraph(int I) {
  atLineEnd_ = false;
  SetParagraph(I);
  pos_ = paragraph_->StartPos;
  parOffset_ = 0;
  lineInParagraph_ = 0;
  attrIndex_ = 0;
}

int TLoomNavigator::ParOffset() {
  ParIndex();
  return parOffset_;
}

void TLoomNavigator::SetParOffset(int O) {
  ParIndex();
  // The offset is held within the text, so unlike SetPos this cannot stand between the two
  // characters of a break.
  O = std::clamp(O, 0, paragraph_->GetLength());
  atLineEnd_ = false;
  // What was known before is recomputed at once; what was not known stays open and costs nothing.
  bool attrKnown = attrIndex_ >= 0;
  bool lineKnown = lineInParagraph_ >= 0;
  parOffset_ = O;
  pos_ = paragraph_->StartPos + O;
  attrIndex_ = -1;
  lineInParagraph_ = -1;
  if (attrKnown) AttrIndex();
  if (lineKnown) LineInParagraph();
}

// The break is not stored in the paragraph's text but made up here: at the length comes the
// carriage return, after it the line feed. The end of the whole text also answers a carriage
// return.
char TLoomNavigator::CharAtPos() {
  int o = ParOffset();
  int len = paragraph_->GetLength();
  if (o < len) return paragraph_->Text[o];
  return o == len ? '\r' : '\n';
}

// ---- lines

TLinesList* TLoomNavigator::LinesOfParagraph() {
  if (!paragraph_ && memo_) ParIndex();
  if (!lines_) lines_ = Create<TLinesList>();
  lines_->Bind(paragraph_);
  return lines_;
}

int TLoomNavigator::LineInParagraph() {
  if (lineInParagraph_ >= 0 && paragraph_) return lineInParagraph_;
  int o = ParOffset();
  TLinesList* lines = LinesOfParagraph();
  int last = lines->LineTotal() - 1;
  int i = 0;
  for (; i < last; ++i) {
    const LineRec* l = lines->LineAt(i);
    if (l->Stop > o || (atLineEnd_ && l->Stop == o && l->Start < o)) break;
  }
  lineInParagraph_ = i;
  return i;
}

int TLoomNavigator::LineNumber() {
  if (!memo_->WordWrap()) return ParIndex();
  ParIndex();
  return paragraph_->FirstLine + LineInParagraph();
}

void TLoomNavigator::PutOnLine(int I, int Line) {
  SetParagraph(I);
  TLinesList* lines = LinesOfParagraph();
  // The clamp keeps the result inside the paragraph. Offset and attribute index then come from the
  // line's record, so they need no search.
  int l = std::clamp(Line - paragraph_->FirstLine, 0, lines->LineTotal() - 1);
  const LineRec* rec = lines->LineAt(l);
  atLineEnd_ = false;
  lineInParagraph_ = l;
  parOffset_ = rec->Start;
  attrIndex_ = rec->StartAttrIndex;
  pos_ = paragraph_->StartPos + parOffset_;
}

void TLoomNavigator::SetLineNumber(int Line) {
  TParagraphsList* list = memo_->Paragraphs();
  int n = list->Count();
  // Without wrapping and at left alignment a line is a paragraph, so no layout has to be looked
  // at.
  if (!memo_->WordWrap() && memo_->Alignment() == taLeftJustify) {
    GoToParagraph(std::clamp(Line, 0, n - 1));
    return;
  }
  Line = std::clamp(Line, 0, std::max(0, list->LineCount - 1));
  int64_t est = list->LineCount > 0 ? int64_t{Line} * n / list->LineCount : 0;
  int i = static_cast<int>(std::clamp<int64_t>(est, 0, n - 1));
  while (i > 0 && Line < list->Par(i)->FirstLine) --i;
  while (i < n - 1 && Line >= list->Par(i)->FirstLine + list->Par(i)->LineCountOf()) ++i;
  PutOnLine(i, Line);
}

int TLoomNavigator::DisplayLine() {
  ParIndex();
  // A hidden paragraph answers its first line for any position in it, without asking for its
  // layout.
  if (paragraph_->Hidden()) return paragraph_->FirstLine;
  return paragraph_->FirstLine + LineInParagraph();
}

void TLoomNavigator::SetDisplayLine(int Line) {
  TParagraphsList* list = memo_->Paragraphs();
  int n = list->Count();
  // The shortcut needs FirstLine to equal Line; where the two differ, line and paragraph numbers
  // have drifted apart and the search below is used.
  if (!memo_->WordWrap() && memo_->Alignment() == taLeftJustify && Line >= 0 && Line < n &&
      !list->Par(Line)->Hidden() && list->Par(Line)->FirstLine == Line) {
    GoToParagraph(Line);
    return;
  }
  Line = std::clamp(Line, 0, std::max(0, list->DisplayLineCount - 1));
  // Interpolate between the known paragraph and whichever end lies beyond the line.
  int64_t i;
  if (paragraph_) {
    int p = parIndex_;
    int f = paragraph_->FirstLine;
    if (Line >= f)
      i = p + int64_t{Line - f} * (n - p) / std::max(1, list->DisplayLineCount - f);
    else
      i = int64_t{Line} * p / std::max(1, f);
  } else {
    i = int64_t{Line} * n / std::max(1, list->DisplayLineCount);
  }
  int k = static_cast<int>(std::clamp<int64_t>(i, 0, n - 1));
  while (k < n - 1 && list->Par(k + 1)->FirstLine <= Line) ++k;
  while (k > 0 && Line < list->Par(k)->FirstLine) --k;
  // The loops end on the last paragraph whose first line is not after Line, which matters when
  // several share the same first line.
  PutOnLine(k, Line);
}

int TLoomNavigator::LineOffset() {
  int line = LineInParagraph();
  return parOffset_ - LinesOfParagraph()->LineAt(line)->Start;
}

void TLoomNavigator::SetLineOffset(int N) {
  int line = LineInParagraph();
  TLinesList* lines = LinesOfParagraph();
  const LineRec* rec = lines->LineAt(line);
  int o = std::clamp(rec->Start + N, rec->Start, rec->Stop);
  parOffset_ = o;
  pos_ = paragraph_->StartPos + o;
  attrIndex_ = -1;
  // At the end of a line that is not the paragraph's last, the same offset is also the next line's
  // start. The flag keeps the navigator on the line it was asked to stay on.
  atLineEnd_ = o == rec->Stop && o > rec->Start && line < lines->LineTotal() - 1;
}

AnsiString TLoomNavigator::LineText() {
  int line = LineInParagraph();
  const LineRec* rec = LinesOfParagraph()->LineAt(line);
  if (!paragraph_->Text || rec->Stop <= rec->Start) return AnsiString();
  return AnsiString(paragraph_->Text + rec->Start, static_cast<size_t>(rec->Stop - rec->Start));
}

bool TLoomNavigator::ParagraphShown() { return !Paragraph()->Hidden(); }

// Copies from the position on without moving it, and returns the count. Buffer needs room for N
// characters and the closing zero. An offset equal to the length yields the carriage return, one
// beyond it the line feed, and then the next paragraph begins.
int TLoomNavigator::CopyText(char* Buffer, int N) {
  TParagraphsList* list = memo_->Paragraphs();
  N = std::clamp(N, 0, std::max(0, list->TextLength - pos_));
  int i = ParIndex();
  int o = parOffset_;
  int k = 0;
  while (k < N) {
    const ParagraphRec* p = list->Par(i);
    int len = p->GetLength();
    if (o < len) {
      int take = std::min(len - o, N - k);
      std::memcpy(Buffer + k, p->Text + o, static_cast<size_t>(take));
      k += take;
      o += take;
    } else if (o == len) {
      Buffer[k++] = '\r';
      ++o;
    } else {
      Buffer[k++] = '\n';
      ++i;
      o = 0;
    }
  }
  Buffer[k] = 0;
  return k;
}

// ---- attributes

int TLoomNavigator::AttrIndex() {
  // The index counts records that begin strictly before the offset, so it also names the first
  // record at or after it. CurrentAttr takes the one before, or the paragraph's start attribute
  // when there is none.
  if (attrIndex_ >= 0 && paragraph_) return attrIndex_;
  int o = ParOffset();
  int n = paragraph_->AttrCount();
  int i = 0;
  while (i < n && paragraph_->Attr(i)->Position < o) ++i;
  attrIndex_ = i;
  return i;
}

const AttrRec* TLoomNavigator::CurrentAttr() {
  int i = AttrIndex();
  return i > 0 ? paragraph_->Attr(i - 1) : paragraph_->GetStartAttr();
}

int TLoomNavigator::CurrentContext() {
  const AttrRec* a = CurrentAttr();
  return a->Style != 0 ? a->Context : 0;
}

// Moves the cached index past records that begin here, so that CurrentAttr answers the newest of
// them. This lasts until the index is computed again.
void TLoomNavigator::SkipAttrsAtOffset() {
  int i = AttrIndex();
  int n = paragraph_->AttrCount();
  while (i < n && paragraph_->Attr(i)->Position == parOffset_) ++i;
  attrIndex_ = i;
}

bool TLoomNavigator::PrevAttrStart(int Limit) {
  TParagraphsList* list = memo_->Paragraphs();
  int idx = ParIndex();
  int rec = AttrIndex() - 1;  // the last record before the offset
  // Paragraphs without records are passed over. The navigator itself stays where it was until a
  // record at or after Limit is found, so a false result leaves its position unchanged.
  while (rec < 0) {
    if (idx == 0) return false;
    --idx;
    rec = list->Par(idx)->AttrCount() - 1;
  }
  ParagraphRec* p = list->Par(idx);
  int position = p->Attr(rec)->Position;
  if (p->StartPos + position < Limit) return false;
  SetParagraph(idx);
  parOffset_ = position;
  pos_ = p->StartPos + position;
  attrIndex_ = rec;
  lineInParagraph_ = -1;
  atLineEnd_ = false;
  return true;
}

bool TLoomNavigator::NextAttrStart(int Limit) {
  TParagraphsList* list = memo_->Paragraphs();
  int idx = ParIndex();
  int rec = AttrIndex();
  int n = paragraph_->AttrCount();
  while (rec < n && paragraph_->Attr(rec)->Position <= parOffset_) ++rec;
  // The mirror of PrevAttrStart: it looks strictly after the offset, and a record exactly at Limit
  // still counts.
  while (rec >= list->Par(idx)->AttrCount()) {
    if (idx >= list->Count() - 1) return false;
    ++idx;
    rec = 0;
  }
  ParagraphRec* p = list->Par(idx);
  int position = p->Attr(rec)->Position;
  if (p->StartPos + position > Limit) return false;
  SetParagraph(idx);
  parOffset_ = position;
  pos_ = p->StartPos + position;
  attrIndex_ = rec;
  lineInParagraph_ = -1;
  atLineEnd_ = false;
  return true;
}

void TLoomNavigator::InsertAttr(const AttrRec& Attr) {
  int i = AttrIndex();
  // The caller's Position is replaced by the navigator's offset. The copy goes before records
  // already at that offset, and the index steps past it, so CurrentAttr now answers the new
  // record.
  AttrRec copy = Attr;
  copy.Position = parOffset_;
  paragraph_->MakeExtra();
  paragraph_->Extra->Attrs.insert(paragraph_->Extra->Attrs.begin() + i, copy);
  attrIndex_ = i + 1;
}

void TLoomNavigator::DeleteAttr() {
  int i = AttrIndex();
  // Requires a record that begins exactly at the offset; with none there the call throws and
  // nothing is erased.
  if (i >= paragraph_->AttrCount() || paragraph_->Attr(i)->Position != parOffset_)
    throw Exception("Internal LoomMemo error");
  paragraph_->Extra->Attrs.erase(paragraph_->Extra->Attrs.begin() + i);
}

uint8_t TLoomNavigator::StaticStyleAtPos() {
  if (!memo_->StaticFormat()) return 0;
  const LineRec* rec = LinesOfParagraph()->LineAt(LineInParagraph());
  // The line's record holds the style at its start, so the codes of earlier lines need not be
  // read. Codes toggle: the second of a pair takes back what the first set.
  uint8_t style = rec->StartStyle;
  int stop = std::min(parOffset_, paragraph_->GetLength());
  for (int o = rec->Start; o < stop; ++o) style ^= FormatCodeBit(paragraph_->Text[o]);
  return style;
}

// ---- words

void TLoomNavigator::NextWord(const TSysCharSet& Separators) {
  int o = ParOffset();
  int len = paragraph_->GetLength();
  int last = memo_->Paragraphs()->Count() - 1;
  if (o >= len) {
    // On a break: step over it and stop; the end of the text stays put.
    if (parIndex_ < last) SetPos(paragraph_->StartPos + len + 2);
    return;
  }
  // The text cannot be null here, as the offset is below the length. With comma and space as
  // separators, "one, two" leads from 0 to 5; a move that finds no further word ends at the
  // paragraph's end.
  const char* text = paragraph_->Text;
  while (o < len && !Separators.Contains(text[o])) ++o;
  while (o < len && Separators.Contains(text[o])) ++o;
  SetPos(paragraph_->StartPos + o);
}

void TLoomNavigator::WordEnd(const TSysCharSet& Separators) {
  int o = ParOffset();
  int len = paragraph_->GetLength();
  const char* text = ParText(paragraph_);
  while (o < len && !Separators.Contains(text[o])) ++o;
  SetPos(paragraph_->StartPos + o);
}

void TLoomNavigator::WordStart(const TSysCharSet& Separators) {
  int len = Paragraph()->GetLength();
  int o = std::min(parOffset_, len);
  const char* text = ParText(paragraph_);
  // The end of the paragraph is tested as a carriage return, so whether the word before it is
  // found depends on that character being in the set.
  auto sepAt = [&](int k) { return Separators.Contains(k < len ? text[k] : '\r'); };
  while (o > 0 && sepAt(o)) --o;
  while (o > 0 && !Separators.Contains(text[o - 1])) --o;
  SetParOffset(o);
}

void TLoomNavigator::PrevWord(const TSysCharSet& Separators) {
  int len = Paragraph()->GetLength();
  int o = std::min(parOffset_, len);
  if (o == 0) {
    // At a paragraph's start: back over the break to the end of the one before.
    if (parIndex_ > 0) SetPos(paragraph_->StartPos - 2);
    return;
  }
  // Looks at the character before the offset, unlike WordStart, so from the start of a word it
  // goes on to the previous one.
  const char* text = ParText(paragraph_);
  while (o > 0 && Separators.Contains(text[o - 1])) --o;
  while (o > 0 && !Separators.Contains(text[o - 1])) --o;
  SetParOffset(o);
}

// ---- pixels

int TLoomNavigator::LineStartX(const LineRec& Line, int Length) {
  const TLoomMemoMetrics& m = memo_->Metrics();
  int left = memo_->LeftMargin();
  // A stretched line fills the width and starts at the left margin, whatever the alignment.
  // Otherwise a centred line of 180 pixels in an area of 400 with margins of 10 starts at 10 + 200
  // / 2 = 110.
  if (memo_->Justified() && Line.JustifyFrom < Length) return left;
  switch (memo_->Alignment()) {
    case taRightJustify:
      return m.TextAreaWidth - memo_->RightMargin() - Line.Width;
    case taCenter:
      return left + (m.TextAreaWidth - left - memo_->RightMargin() - Line.Width) / 2;
    default:
      return left;
  }
}

// Walks the caret's line up to Limit, giving Visit the offset, left edge and width; when Visit
// returns true the walk stops before that item. X receives the left edge reached and the result is
// the offset. Without PerChar plain text is measured in whole runs and not passed to Visit, so
// just codes, tabs and stretched spaces arrive there.
template <bool PerChar, class F>
int TLoomNavigator::WalkLine(int Limit, int& X, F Visit) {
  ParIndex();
  const LineRec line = *LinesOfParagraph()->LineAt(LineInParagraph());
  ParagraphRec* par = paragraph_;
  const int len = par->GetLength();
  const char* text = ParText(par);
  const TLoomMemoMetrics& m = memo_->Metrics();
  const bool codes = memo_->StaticFormat();
  const int stop = std::min({Limit, line.Stop, len});
  const int chunk = std::max(1, m.CharsPerCall);

  int ai = line.StartAttrIndex;
  const int attrCount = par->AttrCount();
  const AttrRec* attr = ai > 0 && ai <= attrCount ? par->Attr(ai - 1) : par->GetStartAttr();
  uint8_t style = line.StartStyle;

  TCanvas* canvas = memo_->MeasuringCanvas();
  auto selectFont = [&] {
    memo_->SelectStyleFont(canvas->Font(), memo_->StyleOf(style, attr->Style));
  };
  selectFont();
  // The handle is fetched again after each font selection, so that the measuring uses the new
  // font.
  HDC dc = canvas->Handle();

  // Justification: the spare width of the line is spread over its spaces from
  // JustifyFrom on, the remainder one pixel at a time through an accumulator.
  const bool justify = memo_->Justified() && line.JustifyFrom < len && line.JustifySpaces > 0;
  int extra = 0, rem = 0, acc = 0, spacesLeft = 0;
  if (justify) {
    // With 10 spare pixels for 4 spaces, extra is 2, the remainder 2 and the accumulator starts at
    // 1. The spaces then grow by 2, 3, 2 and 3 pixels, which adds up to 10.
    int spare = m.TextAreaWidth - memo_->LeftMargin() - memo_->RightMargin() - line.Width;
    extra = spare / line.JustifySpaces;
    rem = spare % line.JustifySpaces;
    acc = rem / 2;
    spacesLeft = line.JustifySpaces;
  }
  // A positive TabStops counts spaces, a negative one gives pixels. At 0 the tab is as wide as one
  // space.
  const int tabWidth =
      memo_->TabStops() > 0 ? memo_->TabStops() * m.SpaceWidth : -memo_->TabStops();

  const int x0 = LineStartX(line, len);
  int x = x0;
  int o = line.Start;
  std::vector<int> dx;
  while (o < stop) {
    bool fontChange = false;
    // Records at or before the offset take effect for the character here, also when several begin
    // at the same place; the last one counts.
    while (ai < attrCount && par->Attr(ai)->Position <= o) {
      attr = par->Attr(ai++);
      fontChange = true;
    }
    char c = text[o];
    if (codes && IsFormatCode(c)) {
      // A code has no width but changes the font of what follows. Selecting the font here also
      // covers an attribute record that began at the same offset.
      style ^= FormatCodeBit(c);
      selectFont();
      dc = canvas->Handle();
      if (Visit(o, x, 0)) break;
      ++o;
      continue;
    }
    if (fontChange) {
      selectFont();
      dc = canvas->Handle();
    }
    if (c == '\t') {
      // Tab stops are measured from the start of the line, not of the window: with stops of 40, a
      // tab 50 pixels into the line is 30 wide.
      int rel = x - x0;
      int w = tabWidth > 0 ? (rel / tabWidth + 1) * tabWidth - rel : m.SpaceWidth;
      if (Visit(o, x, w)) break;
      x += w;
      ++o;
      continue;
    }
    if (justify && c == ' ' && o >= line.JustifyFrom && spacesLeft > 0) {
      int w = TextWidthInChunks(dc, " ", 1, 1) + extra;
      acc += rem;
      if (acc >= line.JustifySpaces) {
        ++w;
        acc -= line.JustifySpaces;
      }
      --spacesLeft;
      if (Visit(o, x, w)) break;
      x += w;
      ++o;
      continue;
    }
    // A run up to the next code, tab, stretched space or attribute record.
    int nextAttr = ai < attrCount ? par->Attr(ai)->Position : len + 1;
    // A run holds at least one character, so the outer loop moves on even when the next limit is
    // close.
    int end = o + 1;
    while (end < stop && end < nextAttr) {
      char d = text[end];
      if (d == '\t' || (codes && IsFormatCode(d)) ||
          (justify && d == ' ' && end >= line.JustifyFrom && spacesLeft > 0))
        break;
      ++end;
    }
    if constexpr (!PerChar) {
      x += TextWidthInChunks(dc, text + o, end - o, chunk);
      o = end;
    } else {
      bool stopped = false;
      while (o < end && !stopped) {
        int n = std::min(end - o, chunk);
        // The array receives running totals, so a character's width is the difference to the one
        // before. With a null fit count the maximum extent of 0 does not limit the measuring.
        dx.assign(static_cast<size_t>(n), 0);
        SIZE size{};
        GetTextExtentExPointA(dc, text + o, n, 0, nullptr, dx.data(), &size);
        int prev = 0;
        for (int k = 0; k < n; ++k) {
          if (Visit(o + k, x + prev, dx[static_cast<size_t>(k)] - prev)) {
            x += prev;
            o += k;
            stopped = true;
            break;
          }
          prev = dx[static_cast<size_t>(k)];
        }
        if (!stopped) {
          x += size.cx;
          o += n;
        }
      }
      if (stopped) break;
    }
  }
  X = x;
  return o;
}

int TLoomNavigator::PixelX() {
  int o = ParOffset();
  int x = 0;
  WalkLine<false>(o, x, [](int, int, int) { return false; });
  // The walk works in text coordinates; taking off the horizontal offset gives the place in the
  // window.
  return x - memo_->Metrics().HorzOffset;
}

int TLoomNavigator::PixelY() {
  const TLoomMemoMetrics& m = memo_->Metrics();
  return DisplayLine() * m.LineHeight + m.TextTop - m.VertOffset;
}

void TLoomNavigator::SetFromPoint(const TPoint& P) {
  const TLoomMemoMetrics& m = memo_->Metrics();
  TParagraphsList* list = memo_->Paragraphs();
  int line = (P.Y - m.TextTop + m.VertOffset) / std::max(1, m.LineHeight);
  if (line >= list->DisplayLineCount) {
    SetPos(list->TextLength);
    return;
  }
  SetDisplayLine(std::max(0, line));
  SetFromX(P.X);
}

void TLoomNavigator::SetFromX(int X) {
  const int target = X + memo_->Metrics().HorzOffset;
  int x = 0;
  // Stops at the first character whose middle lies right of the target. For one at 20 with width
  // 10, target 24 lands before it and 25 after it.
  int o = WalkLine<true>(0x7FFFFFFF, x,
                         [target](int, int left, int w) { return left + w / 2 > target; });
  // Set through SetLineOffset, so that a point beyond the end of a wrapped line stays on that
  // line. WalkLine has just filled in lineInParagraph_.
  SetLineOffset(o - LinesOfParagraph()->LineAt(lineInParagraph_)->Start);
}

int TLoomNavigator::CharWidthAtPos() {
  int o = ParOffset();
  if (o >= paragraph_->GetLength()) return 0;
  char c = paragraph_->Text[o];
  if (memo_->StaticFormat() && IsFormatCode(c)) return 0;
  // The state after any record that starts here.
  int i = AttrIndex();
  // The count runs in a local variable, so the cached index keeps its meaning, which
  // SkipAttrsAtOffset would change.
  int n = paragraph_->AttrCount();
  while (i < n && paragraph_->Attr(i)->Position == o) ++i;
  const AttrRec* attr = i > 0 ? paragraph_->Attr(i - 1) : paragraph_->GetStartAttr();
  TCanvas* canvas = memo_->MeasuringCanvas();
  memo_->SelectStyleFont(canvas->Font(), memo_->StyleOf(StaticStyleAtPos(), attr->Style));
  return TextWidthInChunks(canvas->Handle(), &c, 1, 1);
}

// ---- columns

int TLoomNavigator::OffsetOfColumn(const ParagraphRec* Par, int Column, int TabSize,
                                   bool SkipCodes) {
  // A column inside a tab leads to the offset after it: with a tab first and size 4, column 2
  // gives offset 1.
  int col = 0;
  return WalkColumns(Par, TabSize, SkipCodes, col, [Column](int, int c) { return c >= Column; });
}

int TLoomNavigator::ColumnOfOffset(const ParagraphRec* Par, int Offset, int TabSize,
                                   bool SkipCodes) {
  int col = 0;
  WalkColumns(Par, TabSize, SkipCodes, col, [Offset](int o, int) { return o >= Offset; });
  return col;
}

int TLoomNavigator::ColumnsBeyondEnd(const ParagraphRec* Par, int Column, int TabSize,
                                     bool SkipCodes) {
  // For "abc" and column 10 the walk ends at column 3, so 7 columns lie beyond the end.
  int col = 0;
  WalkColumns(Par, TabSize, SkipCodes, col, [Column](int, int c) { return c >= Column; });
  // A tab may carry the walk past the column: then nothing lies beyond.
  return std::max(0, Column - col);
}

KL_CLASS_IMPL(TLoomNavigator)
