#include "LineLayout.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "Highlighting.h"
#include "LoomMemo.h"
#include "TextChunks.h"

namespace {

bool SameLine(const LineRec& A, const LineRec& B) {
  return A.Start == B.Start && A.Stop == B.Stop && A.Width == B.Width &&
         A.FullWidth == B.FullWidth && A.JustifySpaces == B.JustifySpaces &&
         A.JustifyFrom == B.JustifyFrom && A.StartStyle == B.StartStyle &&
         A.StartAttrIndex == B.StartAttrIndex;
}

std::vector<LineRec> LinesOf(const ParagraphRec* Par) {
  std::vector<LineRec> v;
  v.push_back(Par->GetLine0());
  if (Par->HasExtra()) v.insert(v.end(), Par->Extra->Lines.begin(), Par->Extra->Lines.end());
  return v;
}

int Clamp32(int64_t V) { return static_cast<int>(std::clamp<int64_t>(V, INT_MIN, INT_MAX)); }

// Limits from here on never end a line: words are measured whole.
constexpr int64_t kUnlimited = int64_t{1} << 30;
// Characters of a word measured before its width is first compared with the
// room left on the line.
constexpr int kFirstProbe = 16;

// One layout run over one paragraph.
class TLayout {
 public:
  TLayout(TLoomMemo* Memo, TCanvas* Canvas, ParagraphRec* Par, int AvailableWidth)
      : memo_(Memo), canvas_(Canvas), par_(Par) {
    text_ = Par->Text ? Par->Text : "";
    len_ = Par->GetLength();
    codes_ = Memo->StaticFormat();
    attrCount_ = Par->AttrCount();
    chunk_ = std::max(1, Memo->Metrics().CharsPerCall);
    int sw = Memo->Metrics().SpaceWidth;
    tab_ = Memo->TabStops() > 0 ? Memo->TabStops() * sw : -Memo->TabStops();
    if (tab_ <= 0) tab_ = 0;
    // The width limit.
    int64_t w;
    if (Par->Flags & pfNoWrap) {
      w = INT_MAX;
    } else if (!Memo->WordWrap() && Memo->Alignment() == taLeftJustify) {
      w = int64_t{INT_MAX} - Memo->RightMargin();
    } else if (Memo->ColumnWrap() >= 1) {
      w = Memo->ColumnWrap();
      charMode_ = true;
    } else if (Memo->ColumnWrap() < 0) {
      w = -int64_t{Memo->ColumnWrap()};
    } else {
      w = int64_t{AvailableWidth} - Memo->LeftMargin() - Memo->RightMargin();
    }
    limit_ = std::max<int64_t>(w, 1);
  }

  TLayoutResult Run(int& FirstLine, bool RedoToEnd, int LastEdited);

 private:
  struct TLine {
    int start = 0;
    uint8_t startStyle = 0;
    int startAttrIndex = 0;
    int64_t width = 0;       // through the current offset
    int64_t wordsWidth = 0;  // through the end of the last word
    int spaces = 0;          // since justifyFrom
    int blankSpaces = 0;     // of those, in the blanks after the last word
    int justifyFrom = 0;
    bool hasWord = false;
  };

  const AttrRec* AttrAt(int I) const { return I > 0 ? par_->Attr(I - 1) : par_->GetStartAttr(); }
  // Records that start before offset O.
  int AttrsBefore(int O) const {
    int lo = 0, hi = attrCount_;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (par_->Attr(mid)->Position < O)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  void SelectFont() {
    // The highlight-colour bit picks no font.
    uint8_t s = memo_->StyleOf(style_, AttrAt(ai_)->Style) & 0x2F;
    if (fontKnown_ && s == fontStyle_) return;
    memo_->SelectStyleFont(canvas_->Font(), s);
    dc_ = canvas_->Handle();
    int one = TextWidthInChunks(dc_, " ", 1, 1);
    int two = TextWidthInChunks(dc_, "  ", 2, 2);
    spaceAdvance_ = one;
    overhang_ = 2 * one - two;
    fontStyle_ = s;
    fontKnown_ = true;
  }
  // Moves the running attribute over the records that start at or before O.
  void CrossAttrs(int O) {
    bool moved = false;
    while (ai_ < attrCount_ && par_->Attr(ai_)->Position <= O) {
      ++ai_;
      moved = true;
    }
    if (moved) SelectFont();
  }
  // Puts the running style and attribute at offset O, StyleAtO being the
  // style there.
  void Restore(int O, uint8_t StyleAtO) {
    style_ = StyleAtO;
    ai_ = AttrsBefore(O);
    SelectFont();
  }
  int64_t Measure(int From, int To) {
    return TextWidthInChunks(dc_, text_ + From, To - From, chunk_) - overhang_;
  }
  bool InWord(int O) const { return O < len_ && text_[O] != 0 && !IsBlank(text_[O]); }
  // The line was split inside a word: the word goes on after its end.
  bool EndsInsideWord(const LineRec& L) const {
    if (L.Stop <= L.Start || !InWord(L.Stop)) return false;
    int k = L.Stop - 1;
    while (k >= L.Start && codes_ && IsFormatCode(text_[k])) --k;
    return k >= L.Start && !IsBlank(text_[k]);
  }
  struct TWord {
    int end = 0;
    int64_t width = 0;
    bool over = false;  // cut short: the word does not fit after the line's width
  };
  // Measures the word at From; stops early once it cannot fit after L.
  TWord ScanWord(const TLine& L, int From);
  // Adds the word at O to the line character by character while they fit,
  // at least one; ends the line there when the word goes on. Returns true
  // when layout may stop.
  bool SplitWord(TLine& L, int& O);
  int64_t NextTab(int64_t Width) const {
    if (tab_ <= 0) return Width + memo_->Metrics().SpaceWidth;
    return (Width / tab_ + 1) * tab_;
  }
  bool Over(const TLine& L, int64_t Width, int End) const {
    return charMode_ ? End - L.start > limit_ : Width > limit_;
  }
  void NewLine(TLine& L, int Start, uint8_t StyleAtStart) {
    L = TLine{};
    L.start = Start;
    L.startStyle = StyleAtStart;
    L.startAttrIndex = AttrsBefore(Start);
    L.justifyFrom = Start;
  }
  // Sets up L as the line before FirstLine, ready to take more words.
  void ContinueLine(TLine& L, const LineRec& Prev);
  // Ends L at Stop, where the style is StyleAtStop; returns true when layout
  // may stop there.
  bool Emit(const TLine& L, int Stop, uint8_t StyleAtStop, int64_t Width, int64_t FullWidth,
            int Spaces);

  TLoomMemo* memo_;
  TCanvas* canvas_;
  ParagraphRec* par_;
  const char* text_;
  int len_;
  bool codes_;
  bool charMode_ = false;
  int64_t limit_;
  int attrCount_;
  int chunk_;
  int tab_;

  uint8_t style_ = 0;
  int ai_ = 0;
  HDC dc_ = nullptr;
  bool fontKnown_ = false;
  uint8_t fontStyle_ = 0;
  int spaceAdvance_ = 0;
  int overhang_ = 0;

  std::vector<LineRec> old_;
  std::vector<LineRec> new_;
  int editLine_ = 0;   // the first line that must be laid out again
  int stopFrom_ = 0;   // old lines from here on may end where new ones do
  int oldIndex_ = 0;   // walks the old lines for the early stop
  int keepFrom_ = -1;  // old lines from here on stay
  bool redoToEnd_ = false;
};

void TLayout::ContinueLine(TLine& L, const LineRec& Prev) {
  L = TLine{};
  L.start = Prev.Start;
  L.startStyle = Prev.StartStyle;
  L.startAttrIndex = Prev.StartAttrIndex;
  L.width = Prev.FullWidth;
  L.wordsWidth = Prev.Width;
  // The blanks at the end of the line: their spaces are the ones the next
  // word would make stretchable; a tab among them restarts the count there.
  int k = Prev.Stop;
  int trailing = 0;
  int tabAt = -1;
  while (k > Prev.Start) {
    char c = text_[k - 1];
    if (c == ' ') {
      if (tabAt < 0) ++trailing;
    } else if (c == '\t') {
      if (tabAt < 0) tabAt = k - 1;
    } else if (!(codes_ && IsFormatCode(c))) {
      break;
    }
    --k;
  }
  L.hasWord = k > Prev.Start;
  if (tabAt >= 0) {
    L.justifyFrom = tabAt;
    L.spaces = trailing;
  } else {
    L.justifyFrom = Prev.JustifyFrom;
    L.spaces = Prev.JustifySpaces + trailing;
  }
  L.blankSpaces = trailing;
}

bool TLayout::Emit(const TLine& L, int Stop, uint8_t StyleAtStop, int64_t Width, int64_t FullWidth,
                   int Spaces) {
  LineRec r{};
  r.Start = L.start;
  r.Stop = Stop;
  r.Width = Clamp32(Width);
  r.FullWidth = Clamp32(FullWidth);
  r.JustifySpaces = Spaces;
  r.JustifyFrom = L.justifyFrom;
  r.StartStyle = L.startStyle;
  r.StartAttrIndex = L.startAttrIndex;
  new_.push_back(r);
  if (redoToEnd_) return false;
  // The old lines that end before this one are passed; one that ends here,
  // followed by a line that starts here in the same state, lets the rest
  // stand. A line left empty by an edit never counts as such a follower.
  const int n = static_cast<int>(old_.size());
  while (oldIndex_ < n && old_[oldIndex_].Stop < Stop) ++oldIndex_;
  if (oldIndex_ >= stopFrom_ && oldIndex_ + 1 < n && old_[oldIndex_].Stop == Stop) {
    const LineRec& next = old_[oldIndex_ + 1];
    if (next.Start == Stop && next.Stop > Stop && next.StartStyle == StyleAtStop &&
        next.StartAttrIndex == AttrsBefore(Stop)) {
      keepFrom_ = oldIndex_ + 1;
      return true;
    }
  }
  return false;
}

TLayout::TWord TLayout::ScanWord(const TLine& L, int From) {
  // A prefix of a run is never wider than the run: once what was measured so
  // far no longer fits, neither does the word, and the rest of a long word is
  // left unmeasured. Probes come at doubling lengths, so a word costs at most
  // about twice the measuring of the part that fits.
  TWord w;
  const bool probe = !charMode_ && limit_ < kUnlimited;
  int probeAt = From + kFirstProbe;
  int runStart = From;
  int o = From;
  while (InWord(o)) {
    const char c = text_[o];
    const bool crossing = ai_ < attrCount_ && par_->Attr(ai_)->Position <= o;
    const bool code = codes_ && IsFormatCode(c);
    if (crossing || code) {
      if (o > runStart) w.width += Measure(runStart, o);
      if (crossing) CrossAttrs(o);
      if (code) {
        style_ ^= FormatCodeBit(c);
        SelectFont();
        runStart = o + 1;
      } else {
        runStart = o;
      }
    }
    ++o;
    if (charMode_) {
      if (o - L.start > limit_) {
        w.over = true;
        break;
      }
    } else if (probe && o >= probeAt) {
      const int64_t part = o > runStart ? Measure(runStart, o) : 0;
      if (L.width + w.width + part > limit_) {
        w.over = true;
        break;
      }
      probeAt = o + (o - From);
    }
  }
  if (!w.over && o > runStart) w.width += Measure(runStart, o);
  w.end = o;
  return w;
}

bool TLayout::SplitWord(TLine& L, int& O) {
  int64_t w = L.width;
  bool placed = L.hasWord;
  while (InWord(O)) {
    CrossAttrs(O);
    const char c = text_[O];
    if (codes_ && IsFormatCode(c)) {
      if (placed && charMode_ && O + 1 - L.start > limit_) break;
      style_ ^= FormatCodeBit(c);
      SelectFont();
      ++O;
      continue;
    }
    const int64_t cw = Measure(O, O + 1);
    if (placed && Over(L, w + cw, O + 1)) break;
    w += cw;
    placed = true;
    ++O;
  }
  L.width = w;
  L.wordsWidth = w;
  L.hasWord = true;
  L.blankSpaces = 0;
  // Measured character by character the whole word may fit after all.
  if (!InWord(O)) return false;
  if (Emit(L, O, style_, w, w, L.spaces)) return true;
  NewLine(L, O, style_);
  return false;
}

TLayoutResult TLayout::Run(int& FirstLine, bool RedoToEnd, int LastEdited) {
  redoToEnd_ = RedoToEnd;
  old_ = LinesOf(par_);
  const int oldCount = static_cast<int>(old_.size());
  int first = std::clamp(FirstLine, 0, oldCount - 1);
  editLine_ = first;
  stopFrom_ = std::max(first, LastEdited);

  TLine line;
  int o;
  // Set when the line before the first one redone was split inside a word:
  // the split goes on from its end, as it would have without the edit, so
  // that a keystroke in a long word is not laid out from the word's start.
  bool splitting = false;
  if (first > 0) {
    // Laying out from a later line: its first word may fit back onto the
    // line before, which is therefore continued rather than closed.
    const LineRec& prev = old_[first - 1];
    uint8_t s = prev.StartStyle;
    if (codes_)
      for (int k = prev.Start; k < prev.Stop && k < len_; ++k) s ^= FormatCodeBit(text_[k]);
    ContinueLine(line, prev);
    o = std::min(prev.Stop, len_);
    Restore(o, s);
    splitting = EndsInsideWord(prev);
    --first;
  } else {
    NewLine(line, 0, par_->GetStartStyle());
    o = 0;
    Restore(0, line.startStyle);
  }
  oldIndex_ = first;

  bool stopped = false;
  while (!stopped) {
    if (splitting) {
      splitting = false;
      stopped = SplitWord(line, o);
      continue;
    }
    // Blanks and codes up to the next word.
    while (o < len_) {
      CrossAttrs(o);
      char c = text_[o];
      if (c == ' ') {
        line.width += spaceAdvance_;
        ++line.spaces;
        ++line.blankSpaces;
      } else if (c == '\t') {
        line.width = NextTab(line.width);
        line.spaces = 0;
        line.blankSpaces = 0;
        line.justifyFrom = o;
      } else if (codes_ && IsFormatCode(c)) {
        style_ ^= FormatCodeBit(c);
        SelectFont();
      } else {
        break;
      }
      ++o;
    }
    if (o >= len_ || text_[o] == 0) break;

    // A word, measured per run of equal style and attribute.
    const int ws = o;
    const uint8_t styleAtWs = style_;
    TWord word = ScanWord(line, ws);
    auto fits = [this](const TLine& L, const TWord& W) {
      return !W.over && !Over(L, L.width + W.width, W.end);
    };
    if (fits(line, word)) {
      o = word.end;
      line.width += word.width;
      line.wordsWidth = line.width;
      line.blankSpaces = 0;
      line.hasWord = true;
      continue;
    }
    if (line.hasWord) {
      // The word starts the next line; the blanks before it stay behind.
      if (Emit(line, ws, styleAtWs, line.wordsWidth, line.width, line.spaces - line.blankSpaces)) {
        stopped = true;
        break;
      }
      NewLine(line, ws, styleAtWs);
      if (word.over) {
        // Measured against the fuller line: measure again on the empty one.
        Restore(ws, styleAtWs);
        word = ScanWord(line, ws);
      }
      if (fits(line, word)) {
        o = word.end;
        line.width = word.width;
        line.wordsWidth = word.width;
        line.hasWord = true;
        continue;
      }
    }
    // The word alone does not fit: split it where the line is full, but
    // after at least one character.
    o = ws;
    Restore(ws, styleAtWs);
    stopped = SplitWord(line, o);
  }
  if (!stopped) {
    // The last line is never stretched.
    line.justifyFrom = len_;
    Emit(line, len_, style_, line.width, line.width, 0);
    keepFrom_ = -1;
  }

  // A continued line that came out as it was is not reported as redone.
  if (first < editLine_ && !new_.empty() && SameLine(new_.front(), old_[first]) &&
      new_.size() > 1) {
    new_.erase(new_.begin());
    ++first;
  }

  std::vector<LineRec> lines(old_.begin(), old_.begin() + first);
  lines.insert(lines.end(), new_.begin(), new_.end());
  if (keepFrom_ >= 0) lines.insert(lines.end(), old_.begin() + keepFrom_, old_.end());

  TLoomMemoMetrics& m = memo_->Metrics();
  for (const LineRec& r : new_) {
    if (r.Width > m.WidestLine) {
      m.WidestLine = r.Width;
      if (!memo_->WordWrap() || memo_->ColumnWrap() != 0) m.WidestLineAt = par_->FirstLine;
    }
  }

  if (!par_->HasExtra() && lines.size() == 1) {
    par_->SetLine0(lines[0]);
  } else {
    par_->MakeExtra();
    par_->Extra->Line0 = lines[0];
    par_->Extra->Lines.assign(lines.begin() + 1, lines.end());
  }

  FirstLine = first;
  TLayoutResult res;
  res.LineCount = static_cast<int>(lines.size());
  res.LineDelta = res.LineCount - oldCount;
  res.LastLine = first + static_cast<int>(new_.size()) - 1;
  return res;
}

}  // namespace

TLayoutResult LayoutParagraph(TLoomMemo* Memo, TCanvas* Canvas, ParagraphRec* Par, int& FirstLine,
                              int AvailableWidth, bool RedoToEnd, int LastEdited) {
  if (!Canvas) {
    const int oldCount = Par->LineCountOf();
    const int len = Par->GetLength();
    LineRec l{};
    l.Stop = len;
    l.JustifyFrom = len;
    l.StartStyle = Par->GetStartStyle();
    if (Par->HasExtra()) {
      Par->Extra->Line0 = l;
      Par->Extra->Lines.clear();
    } else {
      Par->SetLine0(l);
    }
    FirstLine = 0;
    TLayoutResult res;
    res.LineCount = 1;
    res.LineDelta = 1 - oldCount;
    res.LastLine = 0;
    return res;
  }
  if (!(Par->Flags & pfKeywords) && (Memo->ApplyKeyWords() || Memo->Highlighter()))
    ApplyParagraphKeywords(Memo, Par);
  Par->Flags |= pfFormatted | pfKeywords;
  TLayout layout(Memo, Canvas, Par, AvailableWidth);
  return layout.Run(FirstLine, RedoToEnd, LastEdited);
}

TLayoutResult LayoutParagraph(TLoomMemo* Memo, TCanvas* Canvas, int ParIndex, int& FirstLine,
                              int AvailableWidth, bool RedoToEnd, int LastEdited) {
  return LayoutParagraph(Memo, Canvas, Memo->Paragraphs()->Par(ParIndex), FirstLine, AvailableWidth,
                         RedoToEnd, LastEdited);
}
