/*
 * Replaces the text between two navigators with new text that may hold paragraph breaks, and keeps
 * positions, line records, attributes and counters in step. It splits the new text into pieces,
 * reads all it needs from the navigators, and then takes one of two ways. An edit within one
 * paragraph and without breaks changes the text and patches the line records. Any other edit
 * builds new paragraph records and puts them in the place of the old ones. Both ways end by
 * shifting the paragraphs behind the edit and setting the navigators again.
 */
#include "ReplaceRange.h"

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LoomNavigator.h"
#include "ParagraphsList.h"
#include "SysUtils.h"

namespace {

struct TPiece {
  const char* Text;
  int Length;
};

char* AllocParText(int64_t Length) {
  int size = ParTextAllocSize(Length);
  char* p = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  if (!p) throw EOutOfMemory("Out of memory");
  return p;
}

// A new own text made of the given parts; nil when they are all empty.
char* JoinText(std::initializer_list<TPiece> Parts, int& Length) {
  int64_t n = 0;
  for (const TPiece& p : Parts) n += p.Length;
  char* t = nullptr;
  if (n > 0) {
    t = AllocParText(n);
    char* d = t;
    for (const TPiece& p : Parts) {
      if (p.Length > 0) std::memcpy(d, p.Text, static_cast<size_t>(p.Length));
      d += p.Length;
    }
    *d = 0;
  }
  Length = static_cast<int>(n);
  return t;
}

// Codes toggle, so a second bold code undoes the first. Characters that are no codes contribute 0.
uint8_t StyleAfter(uint8_t Style, const char* Text, int Length) {
  for (int i = 0; i < Length; ++i) Style ^= FormatCodeBit(Text[i]);
  return Style;
}

// A navigator on the LF of a break stands at the start of the next paragraph
// instead, so that a range never holds half a break.
void OffTheLineFeed(TParagraphsList* List, TLoomNavigator* Nav) {
  ParagraphRec* p = Nav->Paragraph();
  // In a paragraph of length 5, offset 5 is the CR and counts as its end, while 6 is the LF and
  // moves on. The last paragraph has no break and is left alone.
  if (Nav->ParOffset() > p->GetLength() && Nav->ParIndex() < List->Count() - 1)
    Nav->GoToParagraph(Nav->ParIndex() + 1);
}

LineRec& LineOf(ParagraphRec* P, int I) {
  return I == 0 ? P->Extra->Line0 : P->Extra->Lines[static_cast<size_t>(I - 1)];
}

}  // namespace

int ParTextAllocSize(int64_t Length) {
  // One byte is for the terminator and a 64th of the length is room to grow: 640 characters get
  // 651 bytes.
  int64_t size = Length + Length / 64 + 1;
  if (Length < 0 || size > INT_MAX) throw Exception("Text too long");
  return static_cast<int>(size);
}

TReplaceResult ReplaceRange(TParagraphsList* List, const char* NewText, TLoomNavigator* Start,
                            TLoomNavigator* End, bool CloseCodes, bool DiscardTrailingBlanks) {
  TReplaceResult res;
  const bool codes = List->StaticFormat != 0;
  OffTheLineFeed(List, Start);
  OffTheLineFeed(List, End);
  // A reversed range is not swapped; it becomes an empty one at Start, and the call inserts.
  if (End->Pos() < Start->Pos()) End->Assign(Start);

  List->FormatChanged = 1;
  // This needs the old paragraph and line numbers, so it precedes all changes. DirtyToPar is
  // converted to the new numbering further down.
  List->NoteEdit(Start->ParIndex(), Start->LineInParagraph(), End->ParIndex());
  const int oldCount = List->Count();

  // The pieces between the breaks of the new text, and the style change the
  // codes in it bring.
  uint8_t style = 0;
  // The pieces point into NewText, which must stay unchanged until they are copied. There is at
  // least one: "ab\r\ncd" gives two pieces and one break, and a text that ends in a break gives an
  // empty last piece.
  std::vector<TPiece> pieces;
  {
    const char* t = NewText ? NewText : "";
    const char* from = t;
    const char* p = t;
    while (*p) {
      char c = *p;
      if (c == '\r' || c == '\n') {
        pieces.push_back({from, static_cast<int>(p - from)});
        char partner = c == '\r' ? '\n' : '\r';
        if (*++p == partner) ++p;
        from = p;
        continue;
      }
      if (codes) style ^= FormatCodeBit(c);
      ++p;
    }
    pieces.push_back({from, static_cast<int>(p - from)});
  }
  const int breaks = static_cast<int>(pieces.size()) - 1;

  if (DiscardTrailingBlanks) {
    const TPiece& first = pieces.front();
    // An empty first piece passes this test too. Start moves back before the range is measured, so
    // the blanks count as removed text.
    if (breaks > 0 && std::all_of(first.Text, first.Text + first.Length, IsBlank)) {
      // Blanks before the insertion point would end a paragraph: they go too.
      ParagraphRec* p = Start->Paragraph();
      int o = std::min(Start->ParOffset(), p->GetLength());
      int k = o;
      while (k > 0 && IsBlank(p->Text[k - 1])) --k;
      if (k < o) Start->SetParOffset(k);
    }
    const bool endAtEnd = End->ParOffset() >= End->Paragraph()->GetLength();
    for (int i = 0; i <= breaks; ++i) {
      // A piece before a break ends a paragraph and is trimmed. The last piece does so only when
      // no text follows the range; otherwise its blanks separate words.
      if (i == breaks && !endAtEnd) break;
      TPiece& p = pieces[static_cast<size_t>(i)];
      while (p.Length > 0 && IsBlank(p.Text[p.Length - 1])) --p.Length;
    }
  }

  // Both ends of the range.
  const int sp = Start->ParIndex();
  const int so = Start->ParOffset();
  const int startLine = Start->LineInParagraph();
  const int startAttr = Start->AttrIndex();
  const int ep = End->ParIndex();
  const int eo = End->ParOffset();
  const int endLine = End->LineInParagraph();
  // From here on, attribute records below startAttr belong to the text before the range and those
  // from endAttr on to the text after it. The ones between are dropped.
  End->SkipAttrsAtOffset();
  const int endAttr = End->AttrIndex();
  // Breaks count as two: from offset 3 of a paragraph of length 5 to offset 2 of the next one is 2
  // + 2 + 2 = 6 characters.
  const int removed = End->Pos() - Start->Pos();
  ParagraphRec* spr = List->Par(sp);
  ParagraphRec* epr = List->Par(ep);

  // Codes removed with the range change the style after it as well.
  if (codes) {
    for (int k = sp; k <= ep; ++k) {
      const ParagraphRec* p = List->Par(k);
      int from = k == sp ? so : 0;
      // A break holds no codes, so the scan stops at the end of the text.
      int to = std::min(k == ep ? eo : p->GetLength(), p->GetLength());
      if (p->Text && to > from) style = StyleAfter(style, p->Text + from, to - from);
    }
  }
  if (sp == ep) {
    res.AttributesRemoved = endAttr > startAttr;
  } else {
    res.AttributesRemoved = spr->AttrCount() > startAttr || endAttr > 0;
    for (int k = sp + 1; k < ep && !res.AttributesRemoved; ++k)
      res.AttributesRemoved = List->Par(k)->AttrCount() > 0;
  }

  // Codes that switch the bits back, so the text after keeps its style.
  std::string closing;
  // The style now holds the bits whose toggles in the old and the new text differ. Removing one
  // bold code leaves bit 0 set and a bold code is added; if the new text has a bold code too, the
  // two cancel and nothing is added.
  if (CloseCodes && codes && style != 0) {
    if (style & 0x04) closing += static_cast<char>(kCodeUnderline);
    if (style & 0x02) closing += static_cast<char>(kCodeItalic);
    if (style & 0x01) closing += static_cast<char>(kCodeBold);
    if (style & 0x10) closing += static_cast<char>(kCodeHighlight);
    if (style & 0x20) closing += static_cast<char>(kCodeAltFont);
  }
  const TPiece closePiece{closing.data(), static_cast<int>(closing.size())};

  // Added codes count as inserted text and thus enter CharDelta and the final place of End.
  int64_t inserted64 = 2 * int64_t{breaks} + closePiece.Length;
  for (const TPiece& p : pieces) inserted64 += p.Length;
  if (inserted64 > INT_MAX) throw Exception("Text too long");
  const int inserted = static_cast<int>(inserted64);
  res.CharDelta = inserted - removed;
  int displayDelta = 0;
  int shiftFrom;

  if (breaks == 0 && sp == ep) {
    // One paragraph: its text changes in place where there is room, and its
    // line records are patched so that layout can stop early.
    ParagraphRec* p = spr;
    const int oldLen = p->GetLength();
    const TPiece& piece = pieces.front();
    const int64_t newLen64 = int64_t{oldLen} - (eo - so) + piece.Length + closePiece.Length;
    // Called for its check alone: a length that is too large throws before the paragraph is
    // touched.
    ParTextAllocSize(newLen64);
    const int newLen = static_cast<int>(newLen64);
    const int tail = oldLen - eo;
    // A loaded text lies inside a shared buffer, where it can be neither measured with _msize nor
    // freed. After this it is a block of its own.
    p->OwnText();
    const int cap = p->Text ? static_cast<int>(_msize(p->Text)) : 0;
    if (newLen == 0) {
      std::free(p->Text);
      p->Text = nullptr;
    } else if (newLen < cap && cap < newLen + newLen / 8) {
      // The tail moves before the new piece is written, or a longer piece would overwrite it.
      // Source and target may overlap.
      if (tail > 0) std::memmove(p->Text + newLen - tail, p->Text + eo, static_cast<size_t>(tail));
    } else {
      char* t = AllocParText(newLen);
      if (so > 0) std::memcpy(t, p->Text, static_cast<size_t>(so));
      if (tail > 0) std::memcpy(t + newLen - tail, p->Text + eo, static_cast<size_t>(tail));
      std::free(p->Text);
      p->Text = t;
    }
    if (p->Text) {
      if (piece.Length > 0)
        std::memcpy(p->Text + so, piece.Text, static_cast<size_t>(piece.Length));
      if (closePiece.Length > 0)
        std::memcpy(p->Text + so + piece.Length, closePiece.Text,
                    static_cast<size_t>(closePiece.Length));
      p->Text[newLen] = 0;
    }
    p->SetLength(newLen);

    if (p->HasExtra()) {
      auto& attrs = p->Extra->Attrs;
      // What follows the removed records lies behind the range and moves with the text.
      attrs.erase(attrs.begin() + startAttr, attrs.begin() + endAttr);
      for (size_t i = static_cast<size_t>(startAttr); i < attrs.size(); ++i)
        attrs[i].Position += res.CharDelta;

      const int lines = p->LineCountOf();
      // The navigators' line numbers are limited to lines that exist, with the end line not before
      // the start line.
      const int sl = std::min(startLine, lines - 1);
      const int el = std::clamp(endLine, sl, lines - 1);
      if (res.AttributesRemoved) {
        // The highlight changed: the lines after the start line are laid
        // out anew.
        const int dropped = lines - 1 - sl;
        p->Extra->Lines.resize(static_cast<size_t>(sl));
        // That line is the last one now, and a last line is never stretched.
        LineOf(p, sl).Stop = newLen;
        LineOf(p, sl).JustifyFrom = newLen;
        res.LineDelta = -dropped;
        if (!p->Hidden()) displayDelta = -dropped;
        List->LinesShifted = 0;
      } else {
        const int d = res.CharDelta;
        if (sl != el) {
          const int stop = so + inserted;
          LineOf(p, sl).Stop = stop;
          for (int i = sl + 1; i < el; ++i) {
            LineOf(p, i).Start = stop;
            LineOf(p, i).Stop = stop;
          }
          LineOf(p, el).Start = stop;
        }
        LineRec& last = LineOf(p, el);
        last.Stop += d;
        // A justification offset before the end of the range is not moved by the edit.
        if (last.JustifyFrom >= eo) last.JustifyFrom += d;
        for (int i = el + 1; i < lines; ++i) {
          LineRec& l = LineOf(p, i);
          l.Start += d;
          l.Stop += d;
          l.JustifyFrom += d;
        }
        List->LinesShifted = 1;
        List->LastPatchedLine = el;
      }
    }
    shiftFrom = sp + 1;
  } else {
    // Several paragraphs: the pieces become new paragraph records that take
    // the place of the paragraphs from Start to End.
    std::vector<ParagraphRec> made(static_cast<size_t>(breaks) + 1);
    auto freeMade = [&] {
      for (ParagraphRec& r : made) r.FreeContents();
    };
    const int endLen = epr->GetLength();
    // Prefix and suffix point into the old texts, so the old paragraphs may be freed only after
    // the joins.
    const TPiece suffix{epr->Text ? epr->Text + std::min(eo, endLen) : "",
                        std::max(0, endLen - eo)};
    const TPiece prefix{spr->Text ? spr->Text : "", so};
    int endPoint = 0;  // offset of the end of the insertion in the last new paragraph
    try {
      for (int i = 0; i <= breaks; ++i) {
        ParagraphRec& r = made[static_cast<size_t>(i)];
        const TPiece& piece = pieces[static_cast<size_t>(i)];
        int len = 0;
        // No break means that paragraphs are merged: one new record takes the start of the first
        // and the rest of the last.
        if (breaks == 0) {
          r.Text = JoinText({prefix, piece, closePiece, suffix}, len);
          endPoint = so + piece.Length + closePiece.Length;
        } else if (i == 0) {
          r.Text = JoinText({prefix, piece}, len);
        } else if (i == breaks) {
          r.Text = JoinText({piece, closePiece, suffix}, len);
          endPoint = piece.Length + closePiece.Length;
        } else {
          r.Text = JoinText({piece}, len);
        }
        r.Flags = pfOwnText;
        r.SetLength(len);
        LineRec l{};
        l.Stop = len;
        l.JustifyFrom = len;
        r.SetLine0(l);
      }
    } catch (...) {
      // The old paragraphs are still in place here, so dropping the new texts is enough.
      freeMade();
      throw;
    }

    // The first new paragraph continues the start paragraph.
    ParagraphRec& first = made.front();
    // pfFormatted is not taken over, because the single line record set above is a placeholder
    // until layout.
    first.Flags |= spr->Flags & (pfNoWrap | pfHidden | pfParsed | pfKeywords);
    first.SetStartStyle(spr->GetStartStyle());
    first.SetStartAttr(spr->GetStartAttr(), false);
    if (startAttr > 0) {
      first.MakeExtra();
      first.Extra->Attrs.assign(spr->Extra->Attrs.begin(), spr->Extra->Attrs.begin() + startAttr);
    }
    // The last one ends with the rest of the end paragraph and its records.
    const int endCount = epr->AttrCount();
    if (endAttr < endCount) {
      // Without breaks this is the same record as first, and the records are appended behind its
      // own, which keeps them ordered by position.
      ParagraphRec& last = made.back();
      last.MakeExtra();
      for (int k = endAttr; k < endCount; ++k) {
        AttrRec a = *epr->Attr(k);
        // With eo = 4 and endPoint = 10, a record at 7 moves to 13.
        a.Position += endPoint - eo;
        last.Extra->Attrs.push_back(a);
      }
    }
    // Later new paragraphs start in the state in force at the insertion point.
    const AttrRec* shared = nullptr;
    for (int i = 1; i <= breaks; ++i) {
      ParagraphRec& r = made[static_cast<size_t>(i)];
      if (startAttr == 0) {
        r.SetStartAttr(spr->GetStartAttr(), false);
      } else if (spr->Attr(startAttr - 1)->Style & asHighlight) {
        if (!shared) {
          // A record in the array uses Position as an offset, while a start attribute uses it as
          // its count. So a standalone copy is made once, and the remaining new paragraphs share
          // it.
          r.SetStartAttr(spr->Attr(startAttr - 1), true);
          shared = r.GetStartAttr();
        } else {
          r.SetStartAttr(shared, false);
        }
      }
      if (codes) {
        // The start style follows from the previous new paragraph, so the loop has to run in
        // ascending order.
        const ParagraphRec& prev = made[static_cast<size_t>(i - 1)];
        r.SetStartStyle(
            StyleAfter(prev.GetStartStyle(), prev.Text ? prev.Text : "", prev.GetLength()));
      }
    }

    // The range held ep - sp + 1 paragraphs and breaks + 1 replace them: sp = 2, ep = 4 and one
    // break give -1.
    const int parDelta = breaks + sp - ep;
    auto remapFormat = [&](int V, int Inside) {
      if (V > ep) return V + parDelta;
      if (V >= sp) return Inside;
      return V;
    };
    // Read before FormatTo is overwritten. With sp = 2, ep = 4 and one break, a queue of 3 .. 6
    // becomes 2 .. 5 and an empty one becomes 2 .. 3.
    const bool nothingWaited = List->FormatTo == -1;
    List->FormatFrom = remapFormat(List->FormatFrom, sp);
    List->FormatTo = List->FormatTo <= sp ? sp + breaks : remapFormat(List->FormatTo, sp + breaks);
    if (nothingWaited) List->FormatFrom = sp;

    int pos = spr->StartPos;
    int line = spr->FirstLine;
    for (ParagraphRec& r : made) {
      r.StartPos = pos;
      r.FirstLine = line;
      pos += r.GetLength() + 2;
      ++line;
    }

    // New paragraphs count one line each and the old lines are taken off: one paragraph in place
    // of two with 3 and 4 lines gives -6. Hidden old paragraphs had no displayed lines to take
    // off.
    res.LineDelta = breaks + 1;
    displayDelta = breaks + 1;
    for (int k = sp; k <= ep; ++k) {
      ParagraphRec* p = List->Par(k);
      const int lc = p->LineCountOf();
      res.LineDelta -= lc;
      if (!p->Hidden()) displayDelta -= lc;
      // The new records have taken their own uses of the start attribute by now, so releasing the
      // old ones cannot free an attribute still shared.
      p->FreeContents();
    }

    // The records after the range move in one pass; the new ones fill the gap.
    const int newCount = oldCount + parDelta;
    if (parDelta > 0) {
      List->SetCount(newCount);
      // Moving up runs from the last record down, so that none is overwritten before it has moved.
      // Moving down runs the other way, and the count shrinks after it.
      for (int k = oldCount - 1; k > ep; --k) List->WriteItem(k + parDelta, List->Items(k));
    } else if (parDelta < 0) {
      for (int k = ep + 1; k < oldCount; ++k) List->WriteItem(k + parDelta, List->Items(k));
      List->SetCount(newCount);
    }
    for (int i = 0; i <= breaks; ++i) List->WriteItem(sp + i, &made[static_cast<size_t>(i)]);
    // Surplus capacity is given back in larger steps: with 320 paragraphs, a capacity above 348 is
    // cut to 334.
    if (List->Count() + List->Count() / 16 + 8 < List->Capacity())
      List->SetCapacity(List->Count() + List->Count() / 32 + 4);
    shiftFrom = sp + breaks + 1;
    // NoteEdit left this at ep or later in the old numbering.
    List->DirtyToPar += parDelta;
  }

  if (displayDelta != 0)
    List->ShiftStartPosAndLine(shiftFrom, res.CharDelta, displayDelta);
  else
    List->ShiftStartPos(shiftFrom, res.CharDelta);
  // The shift adds up over the edits, while LineDelta also counts hidden lines and goes into
  // LineCount.
  List->DirtyLineShift += displayDelta;
  List->DisplayLineCount += displayDelta;
  List->TextLength += res.CharDelta;
  List->LineCount += res.LineDelta;

  // Start keeps its place; its cached line may be gone. End follows the
  // inserted text.
  Start->SetParOffset(Start->ParOffset());
  if (breaks == 0) {
    End->Assign(Start);
    End->SetParOffset(Start->ParOffset() + inserted);
  } else {
    End->GoToParagraph(sp + breaks);
    ParagraphRec* last = End->Paragraph();
    // The offset leaves out the old text that was joined on, so End stands right before it.
    int endPoint = pieces.back().Length + closePiece.Length;
    End->SetPos(last->StartPos + endPoint);
  }
  return res;
}
