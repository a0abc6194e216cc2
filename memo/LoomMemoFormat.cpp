// Handing paragraphs to the line layout: the format queue and the operations
// that fill and drain it (at once, on need, or in slices between messages),
// the repair after an edit, loading and saving through streams, and the
// change and progress events.
#include <windows.h>

#include <algorithm>

#include "FormatPacer.h"
#include "Highlighting.h"
#include "LineLayout.h"
#include "LoomMemo.h"
#include "LoomNavigator.h"

namespace {

// Longest run of one formatting slice, in milliseconds of the system tick.
constexpr DWORD kSliceBudget = 25;

// The memo's OnProgress as the paragraph store's progress routine.
void MemoProgress(void* Data, TParagraphsList*) {
  auto* memo = static_cast<TLoomMemo*>(Data);
  if (memo->OnProgress) memo->OnProgress(memo);
}

// Raises a flag of the memo for the lifetime of the guard and puts back what
// it was, unless an event handler freed the memo meanwhile.
class TFlagGuard {
 public:
  // old_ takes the flag's value before the body raises it, so a guard inside another one puts back
  // true and the outer run stays marked. The token is held by reference and has to outlive the
  // guard: declare it first.
  TFlagGuard(const TLiveToken& Alive, bool& Flag) : alive_(Alive), flag_(Flag), old_(Flag) {
    Flag = true;
  }
  ~TFlagGuard() {
    if (alive_) flag_ = old_;
  }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  const TLiveToken& alive_;
  bool& flag_;
  bool old_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Measuring

TCanvas* TLoomMemo::LayoutCanvas() const {
  // A canvas being painted on takes precedence over the control's own. With neither, the result is
  // null and is handed on to the layout as it is.
  if (paintCanvas_) return paintCanvas_;
  return HasDisplay() ? Canvas() : nullptr;
}

int TLoomMemo::LayoutWidth() {
  if (paintCanvas_ && paintWidth_ > 0) return paintWidth_;
  return metrics_.TextAreaWidth > 0 ? metrics_.TextAreaWidth : ClientWidth();
}

// FirstLine goes in by reference and is read again after the layout, so the count starts at
// whatever line the layout left there: FirstLine 2 and LastLine 5 add 4 lines.
// FormatWaitingThrough compares Layouts to see whether work was done, so a layout made past this
// method would be missed there.
TLayoutResult TLoomMemo::LayOut(TCanvas* Canvas, ParagraphRec* Par, int& FirstLine, bool RedoToEnd,
                                int LastEdited) {
  const TLayoutResult r =
      LayoutParagraph(this, Canvas, Par, FirstLine, LayoutWidth(), RedoToEnd, LastEdited);
  ++formatStats_.Layouts;
  formatStats_.LinesLaidOut += r.LastLine - FirstLine + 1;
  return r;
}

// The tick is taken before the handler runs, so time spent in the handler counts towards the next
// interval. The handler may free the memo: callers test their live token before they touch a
// member again.
void TLoomMemo::FireProgress() {
  lastProgressTick_ = GetTickCount();
  if (OnProgress) OnProgress(this);
}

// ---------------------------------------------------------------------------
// The mode and the whole text

void TLoomMemo::SetUpdateMode(TlmUpdateMode Value) {
  if (Value == updateMode_) return;
  // The old pacer goes before the mode changes. A new one is made for umBackground alone, and
  // started when paragraphs are already waiting.
  StopFormatPacer();
  updateMode_ = Value;
  if (ComponentState().Contains(csDesigning) || !HasDisplay()) return;
  TParagraphsList* L = paragraphs_;
  if (Value == umImmediate) {
    // All is false, so paragraphs that still carry pfFormatted keep their lines and are just
    // renumbered.
    FormatParagraphs(L->FormatFrom, L->FormatTo, true, false);
  } else if (Value == umBackground) {
    pacer_ = Create<TlmFormatPacer>(this);
    if (L->FormatQueued()) pacer_->Start();
  }
}

// Forgets the widest line and the margin anchor, then either formats the whole text now or marks
// it unformatted. While loading or under an update lock it does no more than mark. A paint canvas
// or the designer formats at once, whatever the update mode.
void TLoomMemo::ReformatAll() {
  TParagraphsList* L = paragraphs_;
  metrics_.WidestLine = 0;
  metrics_.WidestLineAt = -1;
  marginAnchor_ = -1;
  if (HasDisplay()) UpdateHorzScrollBar();
  if (!ComponentState().Contains(csLoading) && updateLock_ == 0) {
    const bool designing = ComponentState().Contains(csDesigning);
    if (paintCanvas_ || (designing && HasDisplay())) {
      FormatParagraphs(0, L->Count() - 1, true, true);
      return;
    }
    if (HasDisplay() && updateMode_ == umImmediate) {
      FormatParagraphs(0, L->Count() - 1, true, true);
      // FormatParagraphs puts FormatFrom back when its run did not begin at the head of the queue.
      // With FormatFrom at 500 a run from 0 would leave 500 behind, so the queue is emptied here.
      L->EmptyFormatQueue();
      return;
    }
    if (HasDisplay() && updateMode_ == umBackground) {
      L->MarkAllUnformatted();
      if (pacer_ && L->FormatQueued()) pacer_->Start();
      return;
    }
  }
  L->MarkAllUnformatted();
}

void TLoomMemo::ReApplyKeywords() {
  for (int i = 0; i < paragraphs_->Count(); ++i) {
    ParagraphRec* p = paragraphs_->Par(i);
    // The three flags fall together: a paragraph left with pfParsed or pfKeywords would be skipped
    // by ParseParagraphs and keep its old attributes.
    p->Flags &= ~(pfFormatted | pfParsed | pfKeywords);
    if (p->HasExtra()) {
      p->SetAttrCount(0);
      p->SetStartAttr(DefaultAttr(), false);
    }
  }
  TLoomNavigator::InvalidateNavigators(navigators_, -1, paragraphs_->Count());
  // ParseParagraphs starts at ParsedTo + 1. Without this reset it would not come back to the
  // paragraphs whose flags were just cleared.
  paragraphs_->ParsedTo = -1;
  ReformatAll();
  if (HandleAllocated()) Invalidate();
}

// Brings regions and keywords up to date from the first unparsed paragraph through Index. ParsedTo
// is the high-water mark: with ParsedTo at 12, a call for 20 walks 13 to 20 and a call for 9 does
// nothing. Paragraphs before Index cannot be left out, because a region opened in one may run on
// into the next.
void TLoomMemo::ParseParagraphs(int Index) {
  TParagraphsList* L = paragraphs_;
  Index = std::min(Index, L->Count() - 1);
  const bool regions = applyStartStopKeys_ && startStopKeys_->Count() > 0;
  // As the layout does before it lays out a paragraph.
  const bool words = applyKeyWords_ || highlighter_;
  TLoomNavigator* s = workNavs_[0];
  TLoomNavigator* e = workNavs_[1];
  for (int i = L->ParsedTo + 1; i <= Index; ++i) {
    ParagraphRec* p = L->Par(i);
    if (p->Flags & pfParsed) continue;
    if (regions) {
      s->SetPos(p->StartPos);
      e->SetPos(p->StartPos + p->GetLength());
      AttrRec expected{};
      // The state at the paragraph's end may go on into the next one, which
      // is then parsed (and flagged) as well.
      ParseRange(s, e, expected);
    }
    // The record is asked for again after ParseRange, and once more after ApplyKeywords, instead
    // of keeping a pointer across calls that work on its attributes.
    p = L->Par(i);
    p->Flags |= pfParsed;
    if (words && !(p->Flags & pfKeywords)) {
      s->SetPos(p->StartPos);
      e->SetPos(p->StartPos + p->GetLength());
      ApplyKeywords(s, e);
      L->Par(i)->Flags |= pfKeywords;
    }
  }
  if (Index > L->ParsedTo) L->ParsedTo = Index;
}

// ---------------------------------------------------------------------------
// Formatting runs

void TLoomMemo::FormatParagraphs(int First, int Last, bool Progress, bool All) {
  // Renumbers First to Last, lays out those that need it (with All, the whole range), and adds the
  // differences to the line totals. FormatFrom moves along with the loop, and step 7 decides
  // whether that advance may stand.
  TParagraphsList* L = paragraphs_;
  const int count = L->Count();
  // 1.
  Last = std::min(Last, count - 1);
  // What lies before FormatFrom is not waiting. With FormatFrom at 10, a request for 3 to 20
  // starts at 10, and one for 3 to 8 returns below.
  if (!All) First = std::max(First, L->FormatFrom);
  First = std::max(First, 0);
  if (Last < First) return;
  // 2.
  const bool progress = Progress && static_cast<bool>(OnProgress);
  // Without progress events the range is parsed in one go. With them each paragraph is parsed
  // inside the loop, so that the handler gets its turn between paragraphs.
  if (!progress) ParseParagraphs(Last);
  // 3.
  TLiveToken alive(this);
  const bool painting = paintCanvas_ != nullptr;
  TFlagGuard suppress(alive, suppressRepaint_);
  // While this flag is up WMFormatSlice returns at once, so a handler that pumps messages cannot
  // start a second run over the same queue.
  TFlagGuard busy(alive, formatting_);
  TCanvas* canvas = LayoutCanvas();
  const int fromAtEntry = L->FormatFrom;
  const int caretPar = caret_->ParIndex();
  const int oldWidest = metrics_.WidestLine;
  bool caretDone = false;
  bool any = false;
  int allDelta = 0, shownDelta = 0;
  // The display line on which the next paragraph starts. From 10, a shown paragraph of 3 lines
  // moves it to 13; a hidden one of 4 lines leaves it at 13, since hidden paragraphs take no
  // display lines.
  int running = L->Par(First)->FirstLine;
  // 4.
  for (int i = First; i <= Last; ++i) {
    ParagraphRec* p = L->Par(i);
    p->FirstLine = running;
    int lines;
    if (!All && (p->Flags & pfFormatted)) {
      // Already wrapped: the layout is spared, but FirstLine had to be set above because
      // paragraphs before it may have gained or lost lines.
      lines = p->LineCountOf();
    } else {
      if (progress) {
        ParseParagraphs(i);
        if (GetTickCount() - lastProgressTick_ > progressInterval_) {
          FireProgress();
          if (!alive) return;
        }
        p = L->Par(i);
      }
      int line = 0;
      const TLayoutResult r = LayOut(canvas, p, line, true);
      lines = r.LineCount;
      allDelta += r.LineDelta;
      if (!p->Hidden()) shownDelta += r.LineDelta;
      if (i == caretPar) caretDone = true;
      any = true;
    }
    // Moved on after each paragraph, so an OnProgress handler called for the next one finds the
    // queue up to date.
    L->FormatFrom = i + 1;
    if (!p->Hidden()) running += lines;
  }
  // 5.
  if (any) {
    const int endLine = running - shownDelta;  // where the formatted part ended before
    if (marginAnchor_ >= 0)
      marginAnchor_ = marginAnchor_ >= endLine ? marginAnchor_ + allDelta : -1;
    TLoomNavigator::InvalidateNavigators(navigators_, L->Par(First)->StartPos - 1, Last);
    L->LineCount += allDelta;
    L->DisplayLineCount += shownDelta;
    if (shownDelta != 0) {
      // Paragraphs after Last were not walked, so their first lines are moved by the difference
      // instead.
      if (Last + 1 < count) L->ShiftFirstLine(Last + 1, shownDelta);
      if (!painting && HasDisplay()) {
        KeepTopLine();
        const bool widthChanged = UpdateVertScrollBar();
        // The queue then belongs to the new run, so step 7 must not put fromAtEntry back over it.
        if (!alive || widthChanged) return;  // the width changed: everything is wrapped anew
      }
    }
    // 6.
    if (!painting && HasDisplay()) {
      if (caretDone) UpdateCaret(false);
      if (!alive) return;
      if (metrics_.WidestLine != oldWidest && (!wordWrap_ || columnWrap_ > 0)) {
        UpdateHorzScrollBar();
        if (!alive) return;
        SetHorzThumb();
      }
    }
  }
  // 7.
  if (First == fromAtEntry) {
    if (!L->FormatQueued()) {
      L->EmptyFormatQueue();
      if (progress) FireProgress();
    }
  } else {
    L->FormatFrom = fromAtEntry;
  }
}

// Formats a short stretch from the head of the queue, settles totals, scroll bars and caret for
// it, and leaves the pacer running while paragraphs remain. When the queue is used up the pacer is
// paused and a last progress event goes out.
void TLoomMemo::WMFormatSlice(TMessage& Message) {
  (void)Message;
  // 1. Nothing while an update lock is held, or inside another formatting run
  // (an OnProgress handler that pumps messages).
  if (updateLock_ > 0 || formatting_) return;
  TParagraphsList* L = paragraphs_;
  const int count = L->Count();
  // 6.
  if (L->FormatFrom >= count) {
    if (pacer_) pacer_->Pause();
    L->EmptyFormatQueue();
    return;
  }
  // 2.
  TLiveToken alive(this);
  {
    TFlagGuard busy(alive, formatting_);
    TCanvas* canvas = LayoutCanvas();
    const int first = L->FormatFrom;
    const int last = std::min(L->FormatTo, count - 1);
    const int caretPar = caret_->ParIndex();
    const int oldWidest = metrics_.WidestLine;
    bool caretDone = false;
    bool any = false;
    int allDelta = 0, shownDelta = 0;
    int running = L->Par(first)->FirstLine;
    // The unsigned difference of two ticks stays right when the counter wraps to zero. With
    // paragraphs of 10 ms the loop starts a third one at 20 ms and ends at 30; one paragraph of 40
    // ms makes up a slice by itself.
    const DWORD start = GetTickCount();
    // At least one paragraph, then more until the budget is spent.
    while (L->FormatFrom <= last &&
           (L->FormatFrom == first || GetTickCount() - start < kSliceBudget)) {
      const int i = L->FormatFrom;
      ParagraphRec* p = L->Par(i);
      p->FirstLine = running;
      int lines;
      if (p->Flags & pfFormatted) {
        lines = p->LineCountOf();
      } else {
        if (!(p->Flags & pfParsed)) {
          ParseParagraphs(i);
          p = L->Par(i);
        }
        int line = 0;
        const TLayoutResult r = LayOut(canvas, p, line, true);
        lines = r.LineCount;
        allDelta += r.LineDelta;
        if (!p->Hidden()) shownDelta += r.LineDelta;
        if (i == caretPar) caretDone = true;
        any = true;
      }
      L->FormatFrom = i + 1;
      if (!p->Hidden()) running += lines;
    }
    // 3.
    if (any) {
      const int endLine = running - shownDelta;
      if (marginAnchor_ >= 0)
        marginAnchor_ = marginAnchor_ >= endLine ? marginAnchor_ + allDelta : -1;
      L->LineCount += allDelta;
      L->DisplayLineCount += shownDelta;
      TLoomNavigator::InvalidateNavigators(navigators_, L->Par(first)->StartPos - 1,
                                           L->FormatFrom - 1);
      // FormatFrom now names the first paragraph the slice did not reach, so the shift starts
      // there.
      if (shownDelta != 0 && L->FormatFrom < count) L->ShiftFirstLine(L->FormatFrom, shownDelta);
      if (HasDisplay()) {
        const int lh = std::max(1, metrics_.LineHeight);
        const int oldTop = metrics_.VertOffset;
        const bool widthChanged = UpdateVertScrollBar();
        if (!alive) return;
        if (!widthChanged) {
          KeepTopLine();
          if (caretDone) UpdateCaret(false);
          if (!alive) return;
          if (metrics_.WidestLine != oldWidest && (!wordWrap_ || columnWrap_ > 0)) {
            UpdateHorzScrollBar();
            if (!alive) return;
            SetHorzThumb();
          }
          // What is on the page changed when the slice reached it or moved it.
          const int pageEnd = metrics_.VertOffset / lh + metrics_.LinesPerPage;
          if (L->Par(first)->FirstLine <= pageEnd || metrics_.VertOffset != oldTop) Invalidate();
        }
      }
    }
  }
  // The block above has ended, so formatting_ has its former value again before the events below
  // are raised.
  if (!alive) return;
  // 4.
  if (OnProgress && GetTickCount() - lastProgressTick_ > progressInterval_) {
    FireProgress();
    if (!alive) return;
  }
  // 5.
  if (L->FormatQueued()) return;
  if (pacer_) pacer_->Pause();
  L->EmptyFormatQueue();
  if (OnProgress) FireProgress();
}

void TLoomMemo::FormatCaretParagraph() {
  const int p = caret_->ParIndex();
  if (!(paragraphs_->Par(p)->Flags & pfFormatted)) FormatParagraphs(p, p, false, false);
}

// Formats from the head of the queue through LastPar and tells whether a paragraph was laid out.
// The result is false when nothing waits that early, and also when the paragraphs walked were
// still formatted.
bool TLoomMemo::FormatWaitingThrough(int LastPar) {
  TParagraphsList* L = paragraphs_;
  if (!L->FormatQueued() || LastPar < L->FormatFrom) return false;
  // Progress is counted in layouts: a run that re-wrapped everything (the
  // text area changed its width) starts the queue over.
  const int64_t layouts = formatStats_.Layouts;
  FormatParagraphs(L->FormatFrom, LastPar, false, false);
  return formatStats_.Layouts != layouts;
}

// ---------------------------------------------------------------------------
// After an edit

void TLoomMemo::ReformatChanged() {
  // Lays out the changed paragraph and the rest of the visible page now, leaves what is further
  // down to the queue, and moves or repaints the affected part of the window. The dirty marks are
  // cleared before Change is raised, so a handler that edits again starts from a clean state.
  TParagraphsList* L = paragraphs_;
  TLiveToken alive(this);
  const int count = L->Count();
  // 1.
  if (L->DirtyToPar >= 0) {
    const int lh = std::max(1, metrics_.LineHeight);
    const int first = std::clamp(L->DirtyFromPar, 0, count - 1);
    const int dirtyTo = std::clamp(L->DirtyToPar, first, count - 1);
    const int topPar = topLineNav_->ParIndex();
    const int pageLast = metrics_.VertOffset / lh + metrics_.LinesPerPage;
    // a. Keywords and regions are known down to the end of the page.
    int beyond = topPar;
    while (beyond < count - 1 && L->Par(beyond)->FirstLine <= pageLast) ++beyond;
    ParseParagraphs(std::max(beyond, first));
    // b. The first changed paragraph from its changed line; when nothing but
    // line records inside it moved, the layout may stop where old and new
    // line ends meet.
    TCanvas* canvas = LayoutCanvas();
    const int oldWidest = metrics_.WidestLine;
    ParagraphRec* fp = L->Par(first);
    int line = std::max(0, L->DirtyFromLine - fp->FirstLine);
    const bool redo = !(first >= dirtyTo && L->LinesShifted && !L->DirtySeveral);
    TLayoutResult r = LayOut(canvas, fp, line, redo, redo ? -1 : L->LastPatchedLine);
    // line is read after LayOut, which takes it by reference and may have moved it from the line
    // asked for.
    const int changedLine = fp->FirstLine + (fp->Hidden() ? 0 : line);
    int allDelta = r.LineDelta;
    int shownDelta = fp->Hidden() ? 0 : r.LineDelta;
    int running = fp->FirstLine + (fp->Hidden() ? 0 : r.LineCount);
    int last = first;
    // An edit that lies wholly above the page needs no more layout here; its remaining paragraphs
    // are queued.
    if (first >= topPar || dirtyTo >= topPar) {
      // The rest of the visible page, and what the edit changed on it.
      while (last + 1 < count && running <= pageLast) {
        ParagraphRec* np = L->Par(last + 1);
        // From the end of the change on, a paragraph that is still formatted keeps its line
        // breaks. The walk stops there, and ShiftFirstLine corrects the numbers of the rest.
        if (last + 1 >= dirtyTo && (np->Flags & pfFormatted)) break;
        ++last;
        np->FirstLine = running;
        int l0 = 0;
        const TLayoutResult nr = LayOut(canvas, np, l0, true);
        allDelta += nr.LineDelta;
        if (!np->Hidden()) {
          shownDelta += nr.LineDelta;
          running += nr.LineCount;
        }
      }
    }
    // The queue takes the rest.
    L->FormatFrom = L->FormatFrom == first ? last + 1 : std::min(L->FormatFrom, last + 1);
    L->FormatTo = std::max(L->FormatTo, dirtyTo);
    if (!L->FormatQueued()) L->EmptyFormatQueue();
    // c.
    if (shownDelta != 0 && last + 1 < count) L->ShiftFirstLine(last + 1, shownDelta);
    L->LineCount += allDelta;
    L->DisplayLineCount += shownDelta;
    TLoomNavigator::InvalidateNavigators(navigators_, fp->StartPos - 1, last);
    // d.
    if (HasDisplay()) {
      const int oldTop = metrics_.VertOffset;
      KeepTopLine();
      const int lineShift = L->DirtyLineShift + shownDelta;
      const int topMove = metrics_.VertOffset - oldTop;
      // Two more lines at a height of 15 move the text below by 30 pixels. If KeepTopLine moved
      // the top by the same 30, dy is 0 and nothing on the screen needs to be scrolled.
      const int dy = lineShift * lh - topMove;
      if (dy != 0 && HandleAllocated()) {
        // What stood below the changed lines moves with them.
        const int below = running * lh - metrics_.VertOffset + metrics_.TextTop;
        const int from = std::max(0, std::min(below, below - dy));
        RECT area{0, from, std::max(metrics_.TextAreaWidth, ClientWidth()), ClientHeight()};
        if (area.top < area.bottom) {
          // With a background picture the area is painted anew, because ScrollWindowEx would carry
          // the picture's pixels along with the text.
          if (backgroundBmp_->Graphic() && !backgroundBmp_->Graphic()->Empty())
            InvalidateRect(Handle(), &area, FALSE);
          else if (dy > -32768 && dy < 32768)
            ScrollWindowEx(Handle(), 0, dy, &area, &area, nullptr, nullptr, SW_INVALIDATE);
          else
            InvalidateRect(Handle(), &area, FALSE);
        }
      }
      const bool widthChanged = UpdateVertScrollBar();
      if (!alive) return;
      if (!widthChanged) SetVertThumb();
      if ((!wordWrap_ || columnWrap_ > 0) && metrics_.WidestLineAt == -1) {
        // The widest line was in the changed text: measure every paragraph again.
        int widest = 0, at = -1;
        for (int i = 0; i < count; ++i) {
          const ParagraphRec* p = L->Par(i);
          const int n = p->LineCountOf();
          for (int k = 0; k < n; ++k) {
            // The first line lives in the paragraph record itself and the following ones in Extra,
            // hence k - 1.
            const int w = k == 0 ? p->GetLine0().Width : p->Extra->Lines[k - 1].Width;
            if (w > widest) {
              widest = w;
              at = p->FirstLine;
            }
          }
        }
        metrics_.WidestLine = widest;
        metrics_.WidestLineAt = at;
      }
      if (metrics_.WidestLine != oldWidest) {
        UpdateHorzScrollBar();
        if (!alive) return;
        SetHorzThumb();
      }
      InvalidateLines(changedLine, std::max(changedLine, running - 1), false);
      if (widthChanged || last < dirtyTo) {
        if (updateMode_ == umImmediate) {
          FormatParagraphs(L->FormatFrom, L->FormatTo, false, false);
          if (!alive) return;
        } else if (updateMode_ == umBackground && !ComponentState().Contains(csDesigning) &&
                   pacer_ && L->FormatQueued())
          pacer_->Start();
      }
    }
  }
  // 2.
  L->DirtyFromLine = L->LineCount;
  L->DirtyFromPar = L->Count();
  L->DirtyToPar = -1;
  L->DirtyLineShift = 0;
  L->DirtySeveral = 0;
  // 3.
  if (L->FormatChanged) {
    // Lowered before the event, so that a change made by the handler can raise it again without
    // being lost.
    L->FormatChanged = 0;
    Change();
    if (!alive) return;
  }
  // 4.
  if (HasDisplay()) UpdateCaret(false);
}

// Calls nest, and the last one repairs what was gathered under the lock. A call without a lock
// leaves the count at 0 and still runs the repair.
void TLoomMemo::EndUpdate() {
  if (updateLock_ > 0) --updateLock_;
  if (updateLock_ == 0) ReformatChanged();
}

// ---------------------------------------------------------------------------
// Text, streams and change

void TLoomMemo::ResetContent() {
  paragraphs_->ClearParagraphs();
  // The navigators still refer to the paragraphs just cleared, so they have to let go before they
  // are used again.
  for (int i = 0; i < navigators_->Count(); ++i) {
    auto* nav = static_cast<TLoomNavigator*>(navigators_->Items(i));
    nav->Forget();
  }
  DropUpperCaseCache();
  ClearUndo();
}

void TLoomMemo::LoadFromStream(TStream* Stream) {
  // The progress handler may free the memo: loading then stops, and nothing
  // of the memo is touched again.
  TLiveToken alive(this);
  // 1.
  modified_ = true;
  // FinishLoad lowers this lock again. Both ways out of the load, success and exception, go
  // through it while the memo lives.
  ++updateLock_;
  ResetContent();
  // 2. The view is reset also when reading fails; the exception then goes on.
  try {
    const TLoomLineBreak kind = paragraphs_->LoadParagraphs(
        Stream, nullReplacement_, progressInterval_, OnProgress ? &MemoProgress : nullptr, this,
        options_.Contains(lmoDiscardTrailingSpaces));
    if (!alive) return;
    // 3.
    if (options_.Contains(lmoAutoLineBreak)) lineBreak_ = kind;
  } catch (...) {
    // Resets the view and releases the lock for whatever was read. No change event is raised on
    // this path.
    if (alive) FinishLoad();
    throw;
  }
  // 7.
  if (FinishLoad()) Change();
}

bool TLoomMemo::FinishLoad() {
  TLiveToken alive(this);
  TParagraphsList* L = paragraphs_;
  if (L->Count() == 0) {
    // Nothing was read: the memo holds one empty paragraph.
    ParagraphRec empty{};
    // The clamps to Count() - 1 and the reads of paragraph 0 elsewhere need at least one
    // paragraph.
    L->Add(&empty);
    L->TextLength = 0;
    L->LineCount = 1;
    L->DisplayLineCount = 1;
    L->MarkAllUnformatted();
  }
  // 4.
  metrics_.WidestLine = 0;
  metrics_.WidestLineAt = -1;
  marginAnchor_ = -1;
  selLength_ = 0;
  virtualSpaces_ = 0;
  caret_ = selStartNav_;
  keptCaretX_ = static_cast<int>(0x80000000u);
  for (int i = 0; i < navigators_->Count(); ++i) {
    auto* nav = static_cast<TLoomNavigator*>(navigators_->Items(i));
    nav->Forget();
    nav->SetPos(0);
  }
  // 5.
  if (OnParse) OnParse(this, 0, TextLength());
  if (!alive) return false;
  --updateLock_;
  metrics_.VertOffset = 0;
  metrics_.HorzOffset = 0;
  if (OnProgress) FireProgress();
  if (!alive) return false;
  // 6.
  if (updateLock_ > 0) return true;
  L->DirtyFromLine = L->LineCount;
  L->DirtyFromPar = L->Count();
  L->DirtyToPar = -1;
  L->DirtyLineShift = 0;
  L->DirtySeveral = 0;
  if (ComponentState().Contains(csLoading)) return true;
  const bool designing = ComponentState().Contains(csDesigning);
  if (paintCanvas_ || (designing && HasDisplay())) {
    FormatParagraphs(0, L->Count() - 1, true, true);
    if (!alive) return false;
  } else if (HasDisplay()) {
    Invalidate();
    if (updateMode_ == umImmediate) {
      FormatParagraphs(0, L->Count() - 1, true, true);
      if (!alive) return false;
      // Needed for the same reason as in ReformatAll: a run over the whole text may have put an
      // old FormatFrom back.
      L->EmptyFormatQueue();
    } else if (updateMode_ == umBackground && pacer_ && L->FormatQueued()) {
      pacer_->Start();
    }
  }
  if (HasDisplay()) {
    ++updateLock_;
    try {
      UpdateVertScrollBar();
      SetVertThumb();
      UpdateHorzScrollBar();
      SetHorzThumb();
      // Under the lock this lays nothing out: loading returns before the
      // background formatting has begun.
      UpdateCaret(false);
    } catch (...) {
      if (alive) --updateLock_;
      throw;
    }
    if (!alive) return false;
    --updateLock_;
  }
  return true;
}

// lineBreak_ may have been set by the load under lmoAutoLineBreak, and a text is then written back
// with the kind of break it was read with.
void TLoomMemo::SaveToStream(TStream* Stream) {
  paragraphs_->SaveParagraphs(Stream, true, progressInterval_, OnProgress ? &MemoProgress : nullptr,
                              this, lineBreak_, options_.Contains(lmoDiscardTrailingSpaces));
}

// Hooks first, then the message, then OnChange. Any of them may free the memo, hence the test
// after each step before the next member is used.
void TLoomMemo::Change() {
  TLiveToken alive(this);
  NotifyHooks(eventHooks_, lmnChange);
  if (!alive) return;
  if (messageHooks_->Count() > 0) Perform(CM_TEXTCHANGED, 0, 0);
  if (!alive) return;
  if (OnChange) OnChange(this);
}
