// Painting the memo: each visible display line is drawn into the line bitmap
// (background, runs in their fonts and colours, tab gaps, non-printing marks,
// the selection, the special underline) and copied to the window in one
// transfer; then the area below the text, the end-of-text mark and the right
// margin line. Nothing is erased beforehand, so every pixel of the update
// area is painted here. Positions follow the same walk as the navigator's
// pixel x, so that what is painted stands where the caret and the mouse
// expect it.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "LoomMemo.h"
#include "LoomNavigator.h"
#include "TextChunks.h"

namespace {

// These are single bytes written with TextOutA, so the glyph that appears depends on the character
// set of the font selected at that point.
constexpr char kSpaceMark = static_cast<char>(0xB7);
constexpr char kTabMark = static_cast<char>(0xBB);
constexpr char kReturnMark = static_cast<char>(0xB6);

// Both -1 and clNone stand for "no colour set"; callers then fall back to the next source of
// colour.
bool IsColor(int32_t C) { return C != -1 && C != clNone; }

// Measures in the font currently selected into DC, so the run's font must be selected before this
// is called.
int CharWidth(HDC DC, char C) {
  SIZE size{};
  GetTextExtentPoint32A(DC, &C, 1, &size);
  return size.cx;
}

// Empty or reversed rectangles are skipped, so callers may clamp a selection to the bitmap without
// checking that anything is left of it.
void FillSolid(HDC DC, const RECT& R, TColor Color) {
  if (R.left >= R.right || R.top >= R.bottom) return;
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color)));
  FillRect(DC, &R, brush);
  DeleteObject(brush);
}

// Inverting the same pixels twice restores them, so a stretch must be passed here only once per
// painted line.
void InvertX(HDC DC, int Left, int Right, int Top, int Bottom) {
  TRect r(Left, Top, Right, Bottom);
  ClampRectX16(r);
  if (r.Left >= r.Right) return;
  RECT rr = r;
  InvertRect(DC, &rr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

void TLoomMemo::WMPaint(TWMPaint& Message) {
  // A message without a DC goes through BeginPaint and is limited to its update rectangle. With a
  // DC supplied by the caller the whole client area is painted, and BeginPaint and EndPaint are
  // left alone.
  Message.Result = 0;
  HDC dc = Message.DC();
  PAINTSTRUCT ps{};
  RECT update{0, 0, ClientWidth(), ClientHeight()};
  const bool own = dc == nullptr;
  if (own) {
    dc = BeginPaint(Handle(), &ps);
    update = ps.rcPaint;
  }
  // Painting can end with the memo destroyed, so the window handle is fetched beforehand. EndPaint
  // then needs no member of the object.
  TLiveToken alive(this);
  const HWND wnd = WindowHandle();
  try {
    // When painting is held back, BeginPaint and EndPaint still run and validate the area, so it
    // must be invalidated again later to be drawn.
    if (!suppressRepaint_ && updateLock_ == 0 && HasDisplay()) PaintLines(dc, update);
  } catch (...) {
    if (own) EndPaint(wnd, &ps);
    throw;
  }
  if (own) EndPaint(wnd, &ps);
}

// The zeroed message carries no DC, which sends WMPaint down the BeginPaint path.
void TLoomMemo::Paint() {
  TWMPaint m{};
  m.Msg = WM_PAINT;
  WMPaint(m);
}

void TLoomMemo::PaintWindow(HDC DC) {
  TWMPaint m{};
  m.Msg = WM_PAINT;
  m.SetDC(DC);
  WMPaint(m);
}

// ---------------------------------------------------------------------------
// Backgrounds and colours

void TLoomMemo::FillBackground(HDC DC, const RECT& R, TColor Color, TBitmap* Tile, int LineY) {
  // R is in the coordinates of DC, while LineY is the window y that R.top stands for. They differ
  // when a line is composed at y 0 of the line bitmap, and only LineY can give the right tile row
  // there.
  if (R.left >= R.right || R.top >= R.bottom) return;
  if (!Tile) {
    FillSolid(DC, R, Color);
    return;
  }
  // The tiles scroll with the text.
  const int tw = Tile->Width();
  const int th = Tile->Height();
  HDC src = Tile->Canvas()->Handle();
  // Example: tile height 32, LineY 40 and VertOffset 30 give 70 % 32 = 6, so the first strip is at
  // most 26 rows high and later strips start at tile row 0. The remainder takes the sign of the
  // dividend, hence the correction for negative sums.
  int sy = (LineY + metrics_.VertOffset) % th;
  if (sy < 0) sy += th;
  // A rectangle that starts right of the window's edge (part of the area
  // below the text) keeps the phase of the lines above it.
  int sx0 = (static_cast<int>(R.left) + metrics_.HorzOffset) % tw;
  if (sx0 < 0) sx0 += tw;
  for (int y = R.top; y < R.bottom;) {
    const int h = std::min(th - sy, static_cast<int>(R.bottom) - y);
    int sx = sx0;
    for (int x = R.left; x < R.right;) {
      const int w = std::min(tw - sx, static_cast<int>(R.right) - x);
      BitBlt(DC, x, y, w, h, src, sx, sy, SRCCOPY);
      x += w;
      sx = 0;
    }
    y += h;
    sy = 0;
  }
}

// Later steps override earlier ones: paragraph or font colour, highlight style, attribute colours,
// selection. Besides setting the text colour, this leaves the background mode as a signal:
// PaintLine reads OPAQUE as "fill gaps with the background colour too".
void TLoomMemo::SetPaintColors(HDC DC, uint8_t Style, const AttrRec* Attr, int ParColor,
                               int ParBackground, bool Selected) {
  // 1.
  TColor text;
  TColor back = clNone;
  if (Style & 0x10) {
    text = highlightColor_;
    back = highlightBackgnd_;
  } else {
    text = IsColor(ParColor) ? ParColor : Font()->Color();
  }
  // 2.
  if (Attr && (Attr->Foreground != 0 || Attr->Background != 0)) {
    // A colour set on the paragraph keeps the attribute's from being used, separately for text and
    // background. An attribute whose two colours are both 0 counts as having none.
    if (!IsColor(ParColor) && IsColor(Attr->Foreground)) text = Attr->Foreground;
    if (!IsColor(ParBackground) && IsColor(Attr->Background)) back = Attr->Background;
  }
  // 3.
  if (Selected) {
    // The selection's background is already filled in when the text is drawn, so the text goes
    // over it transparently.
    text = selTextColor_;
    back = clNone;
  }
  // 4.
  SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(text)));
  if (IsColor(back)) {
    SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(back)));
    SetBkMode(DC, OPAQUE);
  } else {
    SetBkMode(DC, TRANSPARENT);
  }
}

// ---------------------------------------------------------------------------
// The lines

void TLoomMemo::FormatForPaint(const RECT& Update, int& First, int& Last) {
  TParagraphsList* L = paragraphs_;
  // Laying out a paragraph may end the memo's life, so the token is tested after each one before
  // any member is touched. The caller makes the same test, as First and Last may then be unset.
  TLiveToken alive(this);
  const int lh = std::max(1, metrics_.LineHeight);
  int i = std::clamp(topLineNav_->ParIndex(), 0, L->Count() - 1);
  auto formatOne = [&](int k) {
    if (!(L->Par(k)->Flags & pfFormatted)) FormatParagraphs(k, k, false, false);
  };
  formatOne(i);
  if (!alive) return;
  // Example: line height 16, VertOffset 40 and an update area from 0 to 100 give First = 40 / 16 =
  // 2 and Last = 139 / 16 = 8. The 1 is subtracted because the bottom edge is exclusive.
  First = std::max(0, (metrics_.VertOffset + static_cast<int>(Update.top)) / lh);
  Last = std::max(0, (static_cast<int>(Update.bottom) + metrics_.VertOffset - 1) / lh);
  // The paragraphs before the first line to paint are passed over...
  while (i < L->Count() - 1) {
    ParagraphRec* p = L->Par(i);
    if (!p->Hidden()) {
      formatOne(i);
      if (!alive) return;
      if (p->FirstLine + p->LineCountOf() > First) break;
    }
    ++i;
  }
  // ...and those the update area shows are laid out.
  for (int k = i + 1; k < L->Count() && L->Par(k)->FirstLine <= Last; ++k) {
    if (L->Par(k)->Hidden()) continue;
    formatOne(k);
    if (!alive) return;
  }
}

// Works in a fixed order: lay out what the area shows, build the tile, paint and copy the lines,
// fill below them, and only then draw the end mark and the margin line, which the fills would
// otherwise cover.
void TLoomMemo::PaintLines(HDC DC, const RECT& Update) {
  TLiveToken alive(this);
  TParagraphsList* L = paragraphs_;
  const int lh = std::max(1, metrics_.LineHeight);
  // 2. Format on demand, measuring with the line bitmap.
  ParseParagraphs(topLineNav_->ParIndex());
  if (!alive) return;
  int first = 0, last = 0;
  {
    // Layout measures through paintCanvas_ and paintWidth_, so they point at the line bitmap for
    // its duration. They are put back on success and on an exception, but not when the memo is
    // gone, since they went with it.
    TCanvas* oldCanvas = paintCanvas_;
    const int oldWidth = paintWidth_;
    paintCanvas_ = lineBitmap_->Canvas();
    paintWidth_ = metrics_.TextAreaWidth;
    try {
      FormatForPaint(Update, first, last);
    } catch (...) {
      if (alive) {
        paintCanvas_ = oldCanvas;
        paintWidth_ = oldWidth;
      }
      throw;
    }
    if (!alive) return;
    paintCanvas_ = oldCanvas;
    paintWidth_ = oldWidth;
  }

  // 3.
  TBitmap* tile = nullptr;
  // The graphic is drawn once into a bitmap that FillBackground can copy from. The size check also
  // keeps its remainder by tile width and height from dividing by zero.
  if (TGraphic* g = backgroundBmp_->Graphic(); g && g->Width() >= 1 && g->Height() >= 1) {
    tile = Create<TBitmap>();
    tile->SetWidth(g->Width());
    tile->SetHeight(g->Height());
    tile->Canvas()->Draw(0, 0, g);
  }
  // Frees the tile on every way out from here on, including the early return after the memo has
  // been destroyed.
  struct TTileGuard {
    TBitmap*& t;
    ~TTileGuard() {
      if (t) t->Free();
    }
  } tileGuard{tile};

  const int width = lineBitmap_->Width();
  const int visible = L->DisplayLineCount;
  int y = first * lh - metrics_.VertOffset + metrics_.TextTop;
  // 4.
  if (first < visible) {
    if (first == 0 && metrics_.VertOffset < 0) {
      RECT band{Update.left, Update.top, Update.right, y};
      FillBackground(DC, band, Color(), tile, Update.top);
    }
    // PaintLine moves this navigator around to measure x positions. A temporary one leaves the
    // memo's selection navigators where they are.
    TLoomNavigator* nav = Create<TLoomNavigator>(nullptr);
    nav->AttachMemo(this);
    struct TNavGuard {
      TLoomNavigator* n;
      ~TNavGuard() { n->Free(); }
    } navGuard{nav};
    nav->SetDisplayLine(first);
    int pi = nav->ParIndex();
    int k = nav->LineInParagraph();
    for (int line = first; line <= last && line < visible && pi < L->Count(); ++line) {
      // The line is composed in the line bitmap, which belongs to the memo, so the memo must be
      // known to be alive before the copy.
      PaintLine(pi, k, y, width, tile, nav);
      if (!alive) return;
      BitBlt(DC, 0, y, width, lh, lineBitmap_->Canvas()->Handle(), 0, 0, SRCCOPY);
      y += lh;
      // 12.
      if (++k >= L->Par(pi)->LineCountOf()) {
        k = 0;
        do ++pi;
        while (pi < L->Count() && L->Par(pi)->Hidden());
      }
    }
  }
  // 5.
  if (y < Update.bottom) {
    RECT below{Update.left, std::max<LONG>(y, Update.top), Update.right, Update.bottom};
    FillBackground(DC, below, Color(), tile, below.top);
  }
  // 6. The mark is drawn also when only the area below the text is painted:
  // the fill above would have wiped it.
  const TColor markColor = endOfTextMark_->Color();
  if (markColor != static_cast<TColor>(-1) && markColor != clNone) {
    // Computed in 64 bits because the line count times the height can exceed an int. Half the pen
    // width is added since a wide pen is centred on its line, and the mark would otherwise run
    // over the last line of text.
    const int64_t markY = int64_t{visible} * lh - metrics_.VertOffset + metrics_.TextTop +
                          endOfTextMark_->Width() / 2;
    const bool lastPainted = visible - 1 >= first && visible - 1 <= last;
    if (lastPainted || (markY >= Update.top && markY < Update.bottom)) {
      // The pen is owned by endOfTextMark_, so the DC's former pen is selected again after use.
      HGDIOBJ old = SelectObject(DC, endOfTextMark_->Handle());
      MoveToEx(DC, Update.left, static_cast<int>(markY), nullptr);
      LineTo(DC, Update.right, static_cast<int>(markY));
      SelectObject(DC, old);
    }
  }
  // 7.
  if (rightLinePos_ != 0) {
    // A positive position counts columns, a negative one pixels, both from the left margin. With
    // margin 4, SpaceWidth 8 and no scrolling, 80 gives x = 644 and -300 gives x = 304.
    const int x = rightLinePos_ > 0
                      ? rightLinePos_ * metrics_.SpaceWidth + leftMargin_ - metrics_.HorzOffset
                      : leftMargin_ - metrics_.HorzOffset - rightLinePos_;
    const int half = rightLinePen_->Width() / 2 + 1;
    if (x + half >= Update.left && x - half < Update.right) {
      HGDIOBJ old = SelectObject(DC, rightLinePen_->Handle());
      MoveToEx(DC, x, Update.top, nullptr);
      LineTo(DC, x, Update.bottom);
      SelectObject(DC, old);
    }
  }
}

// Composes one display line at y 0 of the line bitmap; WindowY serves only to align the background
// tile. The order matters: background, selection fill, text, then inversion. x must advance for
// everything that takes up width, drawn or not, or the text drifts away from the navigator's
// positions.
void TLoomMemo::PaintLine(int ParIndex, int LineIndex, int WindowY, int Width, TBitmap* Tile,
                          TLoomNavigator* Nav) {
  ParagraphRec* par = paragraphs_->Par(ParIndex);
  const LineRec line =
      LineIndex == 0 ? par->GetLine0() : par->Extra->Lines[static_cast<size_t>(LineIndex - 1)];
  const int len = par->GetLength();
  const char* text = par->Text ? par->Text : "";
  const bool lastLine = LineIndex == par->LineCountOf() - 1;
  // The last line runs to the paragraph's end whatever its Stop says; other stops are kept within
  // the text.
  const int stop = lastLine ? len : std::min(line.Stop, len);
  const int lh = std::max(1, metrics_.LineHeight);
  const int parColor = par->ParColor();
  const int parBack = par->ParBackground();
  const bool codes = StaticFormat();
  const bool winSel = options_.Contains(lmoWindowsSelColors);
  const bool fullLine = options_.Contains(lmoFullLineSelect);
  TCanvas* canvas = lineBitmap_->Canvas();
  HDC dc = canvas->Handle();
  const RECT all{0, 0, Width, lh};

  // 1.
  if (IsColor(parBack))
    FillSolid(dc, all, parBack);
  else
    FillBackground(dc, all, Color(), Tile, WindowY);

  // 2., 3. The same origin and spreading as the navigator's.
  const bool justify = justified_ && line.JustifyFrom < len && line.JustifySpaces > 0;
  int origin = leftMargin_;
  // A justified line starts at the left margin even when it has no space to stretch. Lines whose
  // JustifyFrom is not inside the paragraph follow the alignment instead.
  if (!(justified_ && line.JustifyFrom < len)) {
    if (alignment_ == taRightJustify)
      origin = metrics_.TextAreaWidth - rightMargin_ - line.Width;
    else if (alignment_ == taCenter)
      origin = leftMargin_ + (metrics_.TextAreaWidth - leftMargin_ - rightMargin_ - line.Width) / 2;
  }
  origin -= metrics_.HorzOffset;
  int extra = 0, rem = 0, acc = 0, spacesLeft = 0;
  if (justify) {
    const int spare = metrics_.TextAreaWidth - leftMargin_ - rightMargin_ - line.Width;
    extra = spare / line.JustifySpaces;
    rem = spare % line.JustifySpaces;
    // Spreads the leftover pixels evenly. Example: 11 spare pixels over 4 spaces give extra 2, rem
    // 3 and acc 1; the spaces then grow by 3, 2, 3 and 3 pixels, 11 in all.
    acc = rem / 2;
    spacesLeft = line.JustifySpaces;
  }

  // 4. The selected range of the line, in offsets of the paragraph and in x.
  const bool showSel = selLength_ != 0 && (!hideSelection_ || focused_);
  int selFrom = 0, selTo = 0;  // offsets, selTo may lie beyond the paragraph's end
  int selLeft = 0, selRight = 0;
  bool lineSel = false;
  if (showSel && columnBlock_) {
    // A column block: the same columns on every row, lines being paragraphs.
    const int tab = tabStops_ > 0 ? tabStops_ : std::max(1, -tabStops_ / metrics_.SpaceWidth);
    // The block may have been dragged either way, so the columns are ordered first. Equal columns
    // select nothing.
    const int lo = std::min(blockAnchorCol_, blockCaretCol_);
    const int hi = std::max(blockAnchorCol_, blockCaretCol_);
    const int row = ParIndex;
    if (row >= selStartNav_->ParIndex() && row <= selEndNav_->ParIndex() && hi > lo) {
      auto xOfColumn = [&](int Column) {
        const int o = TLoomNavigator::OffsetOfColumn(par, Column, tab, codes);
        // Columns past the end of the paragraph have no offset of their own, so each adds one
        // SpaceWidth to the x of the end. This keeps the block's edge straight over short rows.
        Nav->SetPos(par->StartPos + o);
        return Nav->PixelX() +
               TLoomNavigator::ColumnsBeyondEnd(par, Column, tab, codes) * metrics_.SpaceWidth;
      };
      selFrom = TLoomNavigator::OffsetOfColumn(par, lo, tab, codes);
      selTo = TLoomNavigator::OffsetOfColumn(par, hi, tab, codes);
      selLeft = xOfColumn(lo);
      selRight = xOfColumn(hi);
      lineSel = true;
      if (winSel) {
        RECT r{std::max(selLeft, 0), 0, std::min(selRight, Width), lh};
        FillSolid(dc, r, selBackColor_);
      }
    }
  } else if (showSel) {
    // For a selection that begins or ends in another paragraph these offsets are negative or
    // beyond the length; the tests below rely on that.
    selFrom = selStartNav_->Pos() - par->StartPos;
    selTo = selEndNav_->Pos() - par->StartPos;
    // The last line also holds the paragraph's end, where a selection that
    // goes on selects the line break.
    const int limit = lastLine ? len + 1 : stop;
    // The range is half open: a selection ending exactly at the line's start does not touch it.
    // With length 10 the last line's limit is 11, so a selection starting at 10 still counts
    // there.
    lineSel = selFrom < limit && selTo > line.Start;
    if (lineSel) {
      if (selFrom >= line.Start) {
        Nav->SetPos(par->StartPos + selFrom);
        selLeft = Nav->PixelX();
      } else {
        selLeft = origin;
      }
      if (selTo < limit) {
        Nav->SetPos(par->StartPos + selTo);
        selRight = Nav->PixelX();
      } else {
        selRight = fullLine ? Width : origin + line.FullWidth;
      }
      if (winSel) {
        // Filled before the text, which is then drawn over it transparently. The rectangle is cut
        // to the bitmap, as either end may be scrolled out of view.
        RECT r{std::max(selLeft, 0), 0, std::min(selRight, Width), lh};
        FillSolid(dc, r, selBackColor_);
      }
    }
  }
  const bool breakSelected = lineSel && lastLine && selFrom <= len && selTo > len;
  // True only with the Windows selection colours. Otherwise the text is drawn as if unselected and
  // inverted at the end.
  auto inSelection = [&](int o) { return lineSel && winSel && o >= selFrom && o < selTo; };

  // 5. - 7. Runs, tabs and the special underline.
  int drawStop = stop;
  // Blanks at the end of a wrapped line are not drawn, but the loop still runs to stop, so their
  // width is counted.
  if (!lastLine && !showNonPrintChars_.Contains(lmNPSpace))
    while (drawStop > line.Start && text[drawStop - 1] == ' ') --drawStop;
  const int attrCount = par->AttrCount();
  int ai = line.StartAttrIndex;
  // ai is the index of the next record to take effect, so the one in force is ai - 1, or the start
  // attribute when ai is 0.
  const AttrRec* attr = ai > 0 && ai <= attrCount ? par->Attr(ai - 1) : par->GetStartAttr();
  uint8_t style = line.StartStyle;
  const int tabWidth = tabStops_ > 0 ? tabStops_ * metrics_.SpaceWidth : -tabStops_;
  const int chunk = std::max(1, metrics_.CharsPerCall);
  // Baseline alignment lets runs in fonts of different heights stand on the same line. The current
  // position is not used because x is tracked here.
  SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  int x = origin;
  int specStart = 0;
  bool inSpec = false;
  // Draws the underline from where it began up to the present x, so x must already be past the
  // last underlined run.
  auto endSpec = [&](HDC d) {
    if (!inSpec) return;
    inSpec = false;
    HGDIOBJ old = SelectObject(d, specUnderline_->Handle());
    DrawWavyLine(d, specStart, x, metrics_.WaveHeight, metrics_.SpecUnderlineLine);
    SelectObject(d, old);
  };
  uint8_t effective = 0;
  // Selecting a font comes first; the handle is then taken again and alignment and colours are set
  // on it. The underline is started or ended last and may span several runs, since specStart is
  // kept while the style bit stays set.
  auto applyFont = [&](int o) {
    effective = StyleOf(style, attr->Style);
    SelectStyleFont(canvas->Font(), effective);
    dc = canvas->Handle();
    SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    SetPaintColors(dc, effective, (attr->Style & asHighlight) ? attr : nullptr, parColor, parBack,
                   inSelection(o));
    if ((effective & 0x80) && !inSpec) {
      inSpec = true;
      specStart = x;
    } else if (!(effective & 0x80)) {
      endSpec(dc);
    }
  };
  int o = line.Start;
  while (o < stop) {
    while (ai < attrCount && par->Attr(ai)->Position <= o) attr = par->Attr(ai++);
    const char c = text[o];
    if (codes && IsFormatCode(c)) {
      // A code takes no width and toggles its style bit: the first occurrence switches it on, the
      // next one off.
      style ^= FormatCodeBit(c);
      ++o;
      continue;
    }
    applyFont(o);
    if (c == '\t') {
      const int rel = x - origin;
      // Stops are counted from the line's origin, so scrolling does not move them. With tabWidth
      // 40, rel 50 gives a gap of 30, and rel 40, already on a stop, gives a full 40. A zero
      // tabWidth makes a tab one space wide.
      const int w = tabWidth > 0 ? (rel / tabWidth + 1) * tabWidth - rel : metrics_.SpaceWidth;
      // No character is written over the gap, so an opaque background has to be filled in by hand.
      if (GetBkMode(dc) == OPAQUE) {
        RECT gap{x, 0, x + w, lh};
        FillSolid(dc, gap, static_cast<TColor>(GetBkColor(dc)));
      }
      if (showNonPrintChars_.Contains(lmNPTab)) TextOutA(dc, x, metrics_.Baseline, &kTabMark, 1);
      x += w;
      ++o;
      continue;
    }
    if (justify && c == ' ' && o >= line.JustifyFrom && spacesLeft > 0) {
      int w = CharWidth(dc, ' ') + extra;
      acc += rem;
      if (acc >= line.JustifySpaces) {
        ++w;
        acc -= line.JustifySpaces;
      }
      // Counted for blanks past drawStop too, since the stretching must follow the same sequence
      // whether or not they are drawn.
      --spacesLeft;
      if (o < drawStop) {
        if (GetBkMode(dc) == OPAQUE) {
          RECT cell{x, 0, x + w, lh};
          FillSolid(dc, cell, static_cast<TColor>(GetBkColor(dc)));
        }
        if (showNonPrintChars_.Contains(lmNPSpace))
          TextOutA(dc, x, metrics_.Baseline, &kSpaceMark, 1);
      }
      x += w;
      ++o;
      continue;
    }
    // The run ends at the next attribute record, selection boundary, code,
    // tab or stretched space.
    const int nextAttr = ai < attrCount ? par->Attr(ai)->Position : len + 1;
    // The run takes at least one character, so the outer loop always moves on.
    int end = o + 1;
    while (end < stop && end < nextAttr) {
      const char d = text[end];
      if (d == '\t' || (codes && IsFormatCode(d)) ||
          (justify && d == ' ' && end >= line.JustifyFrom && spacesLeft > 0))
        break;
      // The text colour changes at the selection's ends, so a run may not cross them. With
      // inversion there is no need to split.
      if (lineSel && winSel && (end == selFrom || end == selTo)) break;
      ++end;
    }
    // Characters of the run before drawStop. For a run from 10 to 20 and drawStop 17 that is 7;
    // the other 3 are only measured.
    const int drawn = std::clamp(drawStop - o, 0, end - o);
    if (showNonPrintChars_.Contains(lmNPSpace)) {
      // Spaces are shown as dots and advance by their own width.
      int p = o;
      while (p < end) {
        int q = p;
        while (q < end && text[q] != ' ') ++q;
        if (q > p) {
          TPoint pt{x, metrics_.Baseline};
          TextOutInChunks(dc, pt, text + p, 0, false, Width, chunk, q - p);
          x += TextWidthInChunks(dc, text + p, q - p, chunk);
        }
        if (q < end) {
          const int w = CharWidth(dc, ' ');
          if (GetBkMode(dc) == OPAQUE) {
            RECT cell{x, 0, x + w, lh};
            FillSolid(dc, cell, static_cast<TColor>(GetBkColor(dc)));
          }
          TextOutA(dc, x, metrics_.Baseline, &kSpaceMark, 1);
          x += w;
          ++q;
        }
        p = q;
      }
    } else {
      TPoint pt{x, metrics_.Baseline};
      if (drawn > 0) TextOutInChunks(dc, pt, text + o, 0, false, Width, chunk, drawn);
      // Writing measured what it wrote; only text beyond the right edge or
      // blanks left out are measured again.
      if (pt.X >= Width)
        x += TextWidthInChunks(dc, text + o, end - o, chunk);
      else
        x = pt.X + TextWidthInChunks(dc, text + o + drawn, end - o - drawn, chunk);
    }
    o = end;
  }
  // Closes an underline that reaches the end of the line.
  endSpec(dc);

  // 8. The end of the paragraph.
  if (lastLine) {
    const bool markShown = showNonPrintChars_.Contains(lmNPReturn);
    if (markShown) {
      // The mark takes the style in force at the end of the text, but no attribute colours.
      effective = StyleOf(style, attr->Style);
      SelectStyleFont(canvas->Font(), effective);
      dc = canvas->Handle();
      SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
      SetPaintColors(dc, effective, nullptr, parColor, parBack, false);
      const int w = CharWidth(dc, kReturnMark);
      if (breakSelected && !fullLine) {
        if (winSel) {
          RECT cell{x, 0, x + w, lh};
          FillSolid(dc, cell, selBackColor_);
          SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(selTextColor_)));
          SetBkMode(dc, TRANSPARENT);
        } else {
          // Widens the stretch inverted below so that it takes in the mark.
          selRight = std::max(selRight, x + w);
        }
      }
      TextOutA(dc, x, metrics_.Baseline, &kReturnMark, 1);
    }
    // 9.
    if (lineSel && !winSel) InvertX(dc, selLeft, selRight, 0, lh);
    // With neither a mark nor a full-line selection to show it, a selected line break gets a small
    // box. At line height 18 and SpaceWidth 8 it covers rows 6 to 11 and is 5 pixels wide.
    if (showEndParSelected_ && breakSelected && !fullLine && !markShown) {
      const int w = metrics_.SpaceWidth / 2 + 1;
      if (winSel) {
        RECT box{selRight, lh / 3, selRight + w, 2 * lh / 3};
        FillSolid(dc, box, selBackColor_);
      } else {
        InvertX(dc, selRight, selRight + w, lh / 3, 2 * lh / 3);
      }
    }
  } else if (lineSel && !winSel) {
    InvertX(dc, selLeft, selRight, 0, lh);
  }

  // 10.
  if (attachedCollapse_)
    attachedCollapse_->PaintLine(this, canvas, ParIndex, TRect(-metrics_.HorzOffset, 0, Width, lh));
}
