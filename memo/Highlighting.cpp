/*
 * Describes highlighting as attribute records, each holding from its position to the next record.
 * ParseRange walks the paragraphs, lets StopScan and then StartScan close and open regions, and
 * hands each paragraph's end state to the next one as its start state. ApplyKeywords marks
 * keywords where those records leave room for them, so it relies on the parse, and writes its
 * matches through SetAttrRange. Nested regions live in a stack inside each record, where negative
 * entries stand for start-stop keys. The navigators in g_navs are shared by all memos, so two
 * threads must not run this code at once.
 */
#include "Highlighting.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "LoomHighlighter.h"
#include "LoomMemo.h"
#include "LoomNavigator.h"
#include "UpperCasing.h"

namespace {

// The character that stands in a keyword window where keywords may not match.
constexpr char kBlank = 5;

// Slots 0 and 1 serve ApplyParagraphKeywords, slots 2 and 3 serve ParseRange and FlushMatches.
// ApplyParagraphKeywords still holds its pair while ApplyKeywords flushes matches, so the pairs
// must stay apart: a slot used by both would be moved and then detached under its first user.
TLoomNavigator* g_navs[4] = {};

// Attaches shared navigators First .. First+Count-1 to a memo for one call.
class TSharedNavigators {
 public:
  TSharedNavigators(TLoomMemo* Memo, int First, int Count) : first_(First), count_(Count) {
    if (!g_navs[0])
      for (auto& nav : g_navs) nav = Create<TLoomNavigator>(nullptr);
    for (int i = first_; i < first_ + count_; ++i) g_navs[i]->AttachMemo(Memo);
  }
  ~TSharedNavigators() {
    for (int i = first_; i < first_ + count_; ++i) g_navs[i]->AttachMemo(nullptr);
  }
  TLoomNavigator* operator[](int I) const { return g_navs[I]; }

 private:
  int first_, count_;
};

const char* TextOf(const ParagraphRec* P) { return P->Text ? P->Text : ""; }

std::vector<AttrRec>* AttrsOf(ParagraphRec* P) {
  return P->HasExtra() ? &P->Extra->Attrs : nullptr;
}

// Records that start at or before O.
int AttrsUpTo(ParagraphRec* P, int O) {
  // Needs the records sorted by Position. With records at 0, 5 and 9, offset 5 gives 2 here and 1
  // in AttrsBefore; the choice between the two decides whether a record starting exactly at an
  // offset is kept or replaced.
  std::vector<AttrRec>* a = AttrsOf(P);
  if (!a) return 0;
  return static_cast<int>(std::upper_bound(a->begin(), a->end(), O,
                                           [](int o, const AttrRec& r) { return o < r.Position; }) -
                          a->begin());
}

// Records that start before O.
int AttrsBefore(ParagraphRec* P, int O) {
  std::vector<AttrRec>* a = AttrsOf(P);
  if (!a) return 0;
  return static_cast<int>(std::lower_bound(a->begin(), a->end(), O,
                                           [](const AttrRec& r, int o) { return r.Position < o; }) -
                          a->begin());
}

// The paragraph's own record that holds at O; nil when the start state holds.
AttrRec* RecordAt(ParagraphRec* P, int O) {
  int n = AttrsUpTo(P, O);
  return n > 0 ? P->Attr(n - 1) : nullptr;
}

void EraseAttrs(ParagraphRec* P, int From, int To) {
  // A paragraph without extra data gets 0 from both counting helpers, so this test also keeps a
  // nil Extra from being dereferenced.
  if (To <= From) return;
  P->Extra->Attrs.erase(P->Extra->Attrs.begin() + From, P->Extra->Attrs.begin() + To);
}

void InsertAttr(ParagraphRec* P, int Index, const AttrRec& A, int Position) {
  P->MakeExtra();
  AttrRec r = A;
  r.Position = Position;
  // The insert may move the vector's storage, so references and pointers from StateAt or RecordAt
  // into this paragraph are no longer valid afterwards.
  P->Extra->Attrs.insert(P->Extra->Attrs.begin() + Index, r);
}

bool IsOutsideHighlight(const AttrRec& A) { return (A.Style & asHighlight) && StateLevel(A) < 0; }

// Drops a navigator's cached indexes after the records under it changed.
void Refresh(TLoomNavigator* Nav) {
  int p = Nav->Pos();
  Nav->Forget();
  Nav->SetPos(p);
}

// The offset of Nav in paragraph Par: its offset there, the paragraph's end
// when it lies further on, Low when it lies before.
int OffsetIn(TLoomNavigator* Nav, int Par, int Len, int Low) {
  int pi = Nav->ParIndex();
  if (pi > Par) return Len;
  if (pi < Par) return Low;
  return std::clamp(Nav->ParOffset(), Low, Len);
}

bool Matches(const char* Text, const char* Key, int Length) {
  return std::memcmp(Text, Key, static_cast<size_t>(Length)) == 0;
}

}  // namespace

const AttrRec& StateAt(ParagraphRec* P, int O) {
  // When several records share a position, the last one decides. The result refers to a live
  // record or to the start state, so a caller that goes on to erase or insert must copy it first.
  int n = AttrsUpTo(P, O);
  return n > 0 ? *P->Attr(n - 1) : *P->GetStartAttr();
}

// ---- states

int StateLevel(const AttrRec& State) {
  // Both bits are needed: a highlight without asContext has level -1, which is how
  // IsOutsideHighlight tells it from a parsed region. The bound keeps the result usable as an
  // index into Stack.
  if ((State.Style & (asHighlight | asContext)) != (asHighlight | asContext)) return -1;
  return std::min<int>(State.Level, kMaxContexts - 1);
}

bool StartKeysRecognised(const AttrRec& State) {
  int level = StateLevel(State);
  // Start-stop entries are negative, so no further start key opens inside such a region, while
  // entries of 0 and above let start keys through.
  return level < 0 || State.Stack[level] >= 0;
}

bool KeywordsRecognised(const AttrRec& State) {
  return !((State.Style & asHighlight) && State.Context != 0);
}

bool SameState(const AttrRec& A, const AttrRec& B) {
  // Colours, cursor and key lengths are left out, so a difference in looks alone does not make
  // ParseRange queue the next paragraph.
  const uint8_t bits = asHighlight | asContext;
  if ((A.Style & bits) != (B.Style & bits)) return false;
  if (!(A.Style & asHighlight)) return true;
  if (A.Level != B.Level || A.Context != B.Context) return false;
  for (int i = 0; i <= std::min<int>(A.Level, kMaxContexts - 1); ++i)
    if (A.Stack[i] != B.Stack[i]) return false;
  return true;
}

AttrRec PushState(const AttrRec& Base, int16_t Entry, uint8_t Style, int16_t Cursor,
                  int32_t Foreground, int32_t Background, int32_t Context, int KeyLength,
                  int StopLength) {
  AttrRec r = Base;
  // A base at level -1 gives level 0 on a cleared stack; a base at level 0 gives level 1 and keeps
  // Stack[0]. The caller must refuse a base at kMaxContexts - 1, or the new entry would be written
  // past the stack.
  int level = StateLevel(Base);
  if (level < 0) std::fill(std::begin(r.Stack), std::end(r.Stack), int16_t{0});
  ++level;
  r.Position = 0;
  r.Style = Style | asHighlight | asContext;
  r.Level = static_cast<int8_t>(level);
  r.HighlightDepth = 0;
  r.HighlightFlags = 0;
  r.Stack[level] = Entry;
  r.Cursor = Cursor;
  r.Foreground = Foreground;
  r.Background = Background;
  r.Context = Context;
  r.KeyLength = static_cast<uint8_t>(std::clamp(KeyLength, 0, 255));
  r.StopLength = static_cast<uint8_t>(std::clamp(StopLength, 0, 255));
  return r;
}

// ---- start and stop keys

bool StartScan(TLoomNavigator* Pos, TLoomNavigator* Limit) {
  TLoomMemo* memo = Pos->Memo();
  const int pi = Pos->ParIndex();
  ParagraphRec* par = Pos->Paragraph();
  const int len = par->GetLength();
  const int o = std::min(Pos->ParOffset(), len);
  if (StateLevel(StateAt(par, o)) >= kMaxContexts - 1) return false;
  TStartStopKeyList* keys = memo->StartStopKeys();
  if (memo->ApplyStartStopKeys() && keys->Count() > 0) {
    if (!keys->Prepared()) keys->Prepare(memo->SeparatorSet());
    const TSysCharSet& seps = memo->SeparatorSet();
    const int limit = OffsetIn(Limit, pi, len, o);
    // The window reaches back so that a key is still found when the position falls inside it. With
    // a longest start key of 3, reach is 4 and a scan at offset 10 begins at 6. A key of 3 at
    // offset 6 ends, with its separator, at 10 and is passed over below, so a match at p == ws can
    // only be one at the paragraph start.
    const int reach = keys->MaxStartLength() + 1;
    const int ws = std::max(0, o - reach);
    const int we = static_cast<int>(std::min<int64_t>(len, int64_t{limit} + reach));
    const char* raw = TextOf(par);
    std::string upper;
    if (!(keys->AllFlags() & koCaseSensitive))
      upper.assign(memo->UpperCaseText(pi, par, ws, we - ws), static_cast<size_t>(we - ws));
    const int n = par->AttrCount();
    int ai = AttrsUpTo(par, ws);
    bool recognised = StartKeysRecognised(StateAt(par, ws));
    for (int p = ws; p < limit; ++p) {
      bool crossed = false;
      while (ai < n && par->Attr(ai)->Position <= p) {
        ++ai;
        crossed = true;
      }
      if (crossed) recognised = StartKeysRecognised(*par->Attr(ai - 1));
      if (!recognised) continue;
      for (int k = 0; k < keys->Count(); ++k) {
        const StartStopInfo* key = keys->Key(k);
        const int sl = key->StartLength;
        if (sl == 0 || p + sl > we) continue;
        // The key, or the separator it needs, must end past o. At o = 10 a key of 2 at offset 8 is
        // passed over and one at 9 is examined; if a separator must follow, the one at 8 is
        // examined too, because that separator would stand at 10.
        if (p + sl + (key->NeedSepAfterStart ? 1 : 0) <= o) continue;
        const char* at = (key->KeyOptions & koCaseSensitive) ? raw + p : upper.data() + (p - ws);
        if (!Matches(at, key->StartMatch, sl)) continue;
        if (key->NeedSepBeforeStart && p > ws && !seps.Contains(raw[p - 1])) continue;
        // Since p is below limit, a key can end at we only where we is the paragraph end, which
        // therefore counts as a separator.
        if (key->NeedSepAfterStart && p + sl < we && !seps.Contains(raw[p + sl])) continue;
        const AttrRec base = StateAt(par, p);
        // The stack holds sixteen contexts.
        if (StateLevel(base) >= kMaxContexts - 1) continue;
        // The outer run now ends where the nested region begins, not at its own stop key, so its
        // stop length is cleared.
        if (StateLevel(base) >= 0)
          if (AttrRec* holding = RecordAt(par, p)) holding->StopLength = 0;
        // Records that start inside the key text go, so that one state covers the whole key. The
        // erase moves the records behind it, which is why base is a copy.
        const int first = AttrsBefore(par, p);
        EraseAttrs(par, first, AttrsBefore(par, p + sl));
        AttrRec state = PushState(base, static_cast<int16_t>(k - kStartStopEntryBase), key->Style,
                                  key->Cursor, key->Foreground, key->Background, key->Context,
                                  sl + (key->NeedSepAfterStart ? 1 : 0), key->StopLength);
        InsertAttr(par, first, state, p);
        Refresh(Pos);
        // Limit reports the end of the key, and ParseRange goes on from there.
        Limit->SetPos(par->StartPos + p + sl);
        return true;
      }
    }
  }
  if (TLoomHighlighter* h = memo->Highlighter()) return h->ScanStart(Pos, Limit, keys->Count());
  return false;
}

namespace {

// Where a region was opened and the state that held before it.
struct TOpening {
  int par = -1;    // paragraph of the opening record; -1 not found
  int index = -1;  // its index among the paragraph's records
  AttrRec before{};
};

// Steps back from offset O of paragraph Par over the records of the region
// whose context is at Level until one with a lower level.
TOpening FindOpening(TParagraphsList* List, int Par, int O, int Level) {
  TOpening r;
  r.before = *DefaultAttr();
  int pi = Par;
  int i = AttrsUpTo(List->Par(pi), O) - 1;
  // The last record seen at this level or deeper, the earliest in the text, is taken as the
  // opening, so a region that went on under another key still leads back to its first record.
  // Earlier paragraphs are visited only while the start state still lies inside the region. If
  // only start states show the region, par stays -1 and the caller must test it.
  for (;;) {
    ParagraphRec* p = List->Par(pi);
    for (; i >= 0; --i) {
      const AttrRec& a = *p->Attr(i);
      if (StateLevel(a) < Level) {
        r.before = a;
        return r;
      }
      r.par = pi;
      r.index = i;
    }
    const AttrRec* start = p->GetStartAttr();
    if (StateLevel(*start) < Level || pi == 0) {
      r.before = *start;
      return r;
    }
    --pi;
    i = List->Par(pi)->AttrCount() - 1;
  }
}

}  // namespace

bool StopScan(TLoomNavigator* Pos, TLoomNavigator* Limit) {
  TLoomMemo* memo = Pos->Memo();
  TParagraphsList* list = memo->Paragraphs();
  const int pi = Pos->ParIndex();
  ParagraphRec* par = Pos->Paragraph();
  const int len = par->GetLength();
  const int o = std::min(Pos->ParOffset(), len);
  const AttrRec here = StateAt(par, o);
  const int level = StateLevel(here);
  if (level < 0) return false;
  TStartStopKeyList* keys = memo->StartStopKeys();
  const int16_t entry = here.Stack[level];
  if (entry > 0) {
    TLoomHighlighter* h = memo->Highlighter();
    return h ? h->ScanStop(Pos, Limit, keys->Count()) : false;
  }
  // The mask turns the stored entry back into the key's index; an index past the end of the list
  // closes nothing.
  const int k = entry & 0x7FFF;
  if (k >= keys->Count()) return false;
  if (!keys->Prepared()) keys->Prepare(memo->SeparatorSet());
  const TSysCharSet& seps = memo->SeparatorSet();
  const StartStopInfo* key = keys->Key(k);
  const int limit = OffsetIn(Limit, pi, len, o);
  const int sl = key->StopLength;
  const TOpening opening = FindOpening(list, pi, o, level);

  // The stop key may not overlap the start key that opened the region, and
  // must end after the position (what ends at it was looked at before).
  int from = std::max(0, o - sl);
  if (opening.par == pi) {
    const AttrRec& opener = *par->Attr(opening.index);
    // The region may have gone on under another key since it opened, so the start length comes
    // from the opening record's entry and not from k. A start key of 2 at offset 4 allows stop
    // keys from offset 6 on, so no character serves both keys.
    int opened = opener.Stack[level] & 0x7FFF;
    int startLength = opened < keys->Count() ? keys->Key(opened)->StartLength : opener.KeyLength;
    from = std::max(from, opener.Position + startLength);
  }
  const int we = static_cast<int>(
      std::min<int64_t>(len, int64_t{limit} + sl + (key->NeedSepAfterStop ? 1 : 0)));
  int close = -1;
  if (sl > 0 && from + sl <= we) {
    const char* raw = TextOf(par);
    std::string upper;
    if (!(key->KeyOptions & koCaseSensitive))
      upper.assign(memo->UpperCaseText(pi, par, from, we - from), static_cast<size_t>(we - from));
    for (int c = from; c + sl <= we; ++c) {
      // A stop key that ends exactly at o is accepted: with o = 10 and a length of 2, one at
      // offset 8 closes the region at 10. The scan then gains no ground, and ParseRange has to
      // allow for that.
      if (c + sl < o) continue;
      const char* at = upper.empty() ? raw + c : upper.data() + (c - from);
      if (!Matches(at, key->StopMatch, sl)) continue;
      if (key->NeedSepBeforeStop && c > 0 && !seps.Contains(raw[c - 1])) continue;
      if (key->NeedSepAfterStop && c + sl < len && !seps.Contains(raw[c + sl])) continue;
      EraseAttrs(par, AttrsBefore(par, c), AttrsBefore(par, c + sl));
      close = c + sl;
      break;
    }
  }
  if (close < 0) {
    // With no stop key found, the region closes only if its key ends with the paragraph and the
    // scan may run to the paragraph end; a limit short of it, as before a highlight set from
    // outside, leaves the region open.
    if (!(key->KeyFlags & kfParagraphEnd) || limit < len) return false;
    close = len;
  }
  if (opening.par >= 0)
    list->Par(opening.par)->Attr(opening.index)->StopLength =
        static_cast<uint8_t>(std::min(255, sl + (key->NeedSepBeforeStop ? 1 : 0)));

  // The state from before the opening comes back, even if it stems from an earlier paragraph,
  // unless a later key names k as its SameStartIndex. Only keys after k are tried, so
  // continuations move up the list and cannot go round in a circle.
  AttrRec after = opening.before;
  for (int j = k + 1; j < keys->Count(); ++j) {
    const StartStopInfo* next = keys->Key(j);
    if (next->SameStartIndex != k) continue;
    // The region goes on as the key with the same start.
    after = here;
    after.Stack[level] = static_cast<int16_t>(j - kStartStopEntryBase);
    after.Style = next->Style | asHighlight | asContext;
    after.HighlightDepth = 0;
    after.HighlightFlags = 0;
    after.Cursor = next->Cursor;
    after.Foreground = next->Foreground;
    after.Background = next->Background;
    after.StopLength = static_cast<uint8_t>(std::min<int>(255, next->StopLength));
    break;
  }
  // What this parse placed at the closing position gives way to the new
  // state; a highlight set from outside stays in force after it.
  int at = AttrsBefore(par, close);
  while (at < par->AttrCount() && par->Attr(at)->Position == close &&
         !IsOutsideHighlight(*par->Attr(at)))
    EraseAttrs(par, at, at + 1);
  // With close == len the record lies at the very end of the paragraph, where ParseRange reads the
  // state it passes on as the next paragraph's start state.
  InsertAttr(par, at, after, close);
  Refresh(Pos);
  Limit->SetPos(par->StartPos + close);
  return true;
}

void ParseRange(TLoomNavigator* Start, TLoomNavigator* End, AttrRec& Expected) {
  TLoomMemo* memo = Start->Memo();
  TParagraphsList* list = memo->Paragraphs();
  TStartStopKeyList* keys = memo->StartStopKeys();
  if (!keys->Prepared()) keys->Prepare(memo->SeparatorSet());
  const int count = list->Count();
  const int startPar = Start->ParIndex();
  int endPar = std::max(startPar, End->ParIndex());
  // Taken before SetStartAttr below can overwrite it; comparing it with the state reached at the
  // end shows whether the change runs on into the following paragraph.
  Expected = endPar + 1 < count ? *list->Par(endPar + 1)->GetStartAttr() : *DefaultAttr();

  TSharedNavigators navs(memo, 2, 2);
  TLoomNavigator* pos = navs[2];
  TLoomNavigator* lim = navs[3];
  bool changed = false;
  int pi = startPar;
  int cur = Start->ParOffset();
  for (;;) {
    ParagraphRec* par = list->Par(pi);
    const int len = par->GetLength();
    cur = std::clamp(cur, 0, len);
    // Where the work in a paragraph begins, only the state before it holds:
    // records placed there by an earlier parse go as well.
    bool fresh = true;
    int stalls = 0;
    while (cur < len) {
      if (IsOutsideHighlight(StateAt(par, cur))) {
        // A highlight set from outside the engine stays; go to its end.
        int next = AttrsUpTo(par, cur);
        cur = next < par->AttrCount() ? par->Attr(next)->Position : len;
        fresh = false;
        continue;
      }
      // With records at 0, 5 and 9 and cur = 5, a fresh start removes those at 5 and 9. Later
      // rounds remove only the one at 9, because the record at cur was then just written by a scan
      // or ends an outside highlight, and it sets the state there.
      const int first = fresh ? AttrsBefore(par, cur) : AttrsUpTo(par, cur);
      fresh = false;
      int i = first;
      while (i < par->AttrCount() && !IsOutsideHighlight(*par->Attr(i))) ++i;
      // Scanning stops short of the next outside highlight, which the following round steps over.
      const int limit = i < par->AttrCount() ? par->Attr(i)->Position : len;
      if (i > first) {
        EraseAttrs(par, first, i);
        changed = true;
      }
      pos->SetPos(par->StartPos + cur);
      lim->SetPos(par->StartPos + limit);
      // Stop keys go first. Inside a start-stop region no start key is recognised, so this order
      // passes over none, and outside every context StopScan returns at once.
      bool moved = StopScan(pos, lim) || StartScan(pos, lim);
      int reached = limit;
      if (moved) {
        changed = true;
        const int lp = lim->ParIndex();
        // The limit can come back in a later paragraph; the range then grows to include it, and
        // this paragraph counts as done.
        if (lp > pi) {
          endPar = std::max(endPar, lp);
          reached = len;
        } else if (lp == pi && lim->ParOffset() >= cur) {
          // A region closed where the scan stood changes the state there;
          // scan again from the same place (each close drops a level).
          reached = lim->ParOffset();
          // A close that continues under another key does not drop a level, so rounds without
          // progress are counted, and beyond 2 * kMaxContexts of them the scan jumps to the limit.
          // This keeps the loop finite.
          if (reached == cur && ++stalls > 2 * kMaxContexts) reached = limit;
        }
      }
      if (reached > cur) stalls = 0;
      cur = reached;
    }
    par->Flags |= pfParsed;
    const AttrRec& atEnd = StateAt(par, len);
    if (pi + 1 < count) {
      ParagraphRec* next = list->Par(pi + 1);
      // A paragraph without records of its own passes its start state on.
      next->SetStartAttr(&atEnd, par->AttrCount() > 0);
    }
    if (pi >= endPar) {
      list->ParsedTo = pi;
      // End tells the caller how far the parse really went, which can be further than asked.
      End->SetPos(par->StartPos + len);
      if (pi + 1 < count && !SameState(atEnd, Expected)) {
        // The next paragraph now starts in another state: it waits to be
        // parsed, keyworded and laid out again.
        ParagraphRec* next = list->Par(pi + 1);
        next->Flags &= static_cast<uint8_t>(~(pfFormatted | pfParsed | pfKeywords));
        list->FormatTo = std::max(list->FormatTo, pi + 1);
        // An empty queue starts at the paragraph count; it must reach the
        // waiting paragraph, or that is never done.
        list->FormatFrom = std::min(list->FormatFrom, pi + 1);
        changed = true;
      }
      break;
    }
    ++pi;
    cur = 0;
  }
  if (changed) {
    list->LinesShifted = 0;
    TLoomNavigator::InvalidateNavigators(memo->Navigators(), Start->Pos(), pi);
  }
}

// ---- keywords

namespace {

struct TKeywordMatch {
  int keyword;
  int par;
  int offset;
  int length;
};

// Writes the collected matches as keyword states.
void FlushMatches(TLoomMemo* Memo, std::vector<TKeywordMatch>& Matches, int& FirstPos) {
  if (Matches.empty()) return;
  TParagraphsList* list = Memo->Paragraphs();
  TKeywordList* keywords = Memo->Keywords();
  TSharedNavigators navs(Memo, 2, 2);
  for (const TKeywordMatch& m : Matches) {
    ParagraphRec* par = list->Par(m.par);
    // Read anew for each match and copied, because SetAttrRange rewrites the records it comes
    // from.
    const AttrRec base = StateAt(par, m.offset);
    if (StateLevel(base) >= kMaxContexts - 1) continue;
    if (StateLevel(base) >= 0)
      if (AttrRec* holding = RecordAt(par, m.offset)) holding->StopLength = 0;
    const TKeyInfoLen* k = keywords->Info(m.keyword);
    AttrRec state = PushState(base, static_cast<int16_t>(m.keyword), k->Style, k->Cursor,
                              k->Foreground, k->Background, k->Context, m.length, m.length);
    navs[2]->SetPos(par->StartPos + m.offset);
    navs[3]->SetPos(par->StartPos + m.offset + m.length);
    SetAttrRange(list, navs[2], navs[3], false, true, state);
    // Matches arrive keyword by keyword, not in text order, so the lowest position has to be
    // tracked for the caller's invalidation.
    FirstPos = std::min(FirstPos, par->StartPos + m.offset);
  }
  Matches.clear();
}

}  // namespace

void ApplyKeywords(TLoomNavigator* Start, TLoomNavigator* End) {
  TLoomMemo* memo = Start->Memo();
  TKeywordList* keywords = memo->Keywords();
  if (TLoomHighlighter* h = memo->Highlighter()) h->ScanRange(Start, End, keywords->Count());
  if (!memo->ApplyKeyWords() || keywords->Count() == 0) return;
  TParagraphsList* list = memo->Paragraphs();
  const TSysCharSet& seps = memo->SeparatorSet();
  const int startPar = Start->ParIndex();
  const int startOff = Start->ParOffset();
  const int endPar = End->ParIndex();
  const int endOff = End->ParOffset();
  const int reach = keywords->MaxKeyLength();
  const bool allCaseSensitive = keywords->AllFlags() & koCaseSensitive;
  std::vector<TKeywordMatch> matches;
  matches.reserve(kKeywordMatchBuffer);
  int firstPos = INT_MAX;
  for (int pi = startPar; pi <= endPar; ++pi) {
    ParagraphRec* par = list->Par(pi);
    const int len = par->GetLength();
    const int so = std::min(startOff, len);
    const int eo = std::min(endOff, len);
    // The window takes in a whole keyword on either side of the range, plus one character in front
    // for the separator test. With a longest key of 5 and a start at 20 it begins at 14.
    const int ws = pi == startPar ? std::max(0, so - reach - 1) : 0;
    const int we = pi == endPar ? std::min(len, eo + reach) : len;
    if (we <= ws) continue;
    const char* text = TextOf(par);
    std::string raw(text + ws, static_cast<size_t>(we - ws));
    std::string upper;
    if (!allCaseSensitive)
      upper.assign(memo->UpperCaseText(pi, par, ws, we - ws), static_cast<size_t>(we - ws));
    // Blank out what keywords may not match in.
    bool any = false;
    const int n = par->AttrCount();
    int ai = AttrsUpTo(par, ws);
    bool recognised = KeywordsRecognised(StateAt(par, ws));
    for (int p = ws; p < we; ++p) {
      bool crossed = false;
      while (ai < n && par->Attr(ai)->Position <= p) {
        ++ai;
        crossed = true;
      }
      // A keyword marked earlier carries a context other than 0, since keywords with context 0 are
      // not searched for, so it is blanked here and not marked a second time.
      if (crossed) recognised = KeywordsRecognised(*par->Attr(ai - 1));
      if (recognised) {
        any = true;
      } else {
        raw[p - ws] = kBlank;
        if (!upper.empty()) upper[p - ws] = kBlank;
      }
    }
    if (!any) continue;
    // A match is blanked in both copies, so when keywords overlap in the text the one earlier in
    // the list wins and later ones cannot claim any of its characters.
    for (int k = 0; k < keywords->Count(); ++k) {
      const TKeyInfoLen* info = keywords->Info(k);
      const int kl = info->KeyLength;
      if (info->Context == 0 || kl == 0) continue;
      const std::string& copy = (info->KeyOptions & koCaseSensitive) ? raw : upper;
      // Keywords that only touch the range are tested again, because a change at its edge can make
      // or break a whole word. With a key of 5 and a range from 20 to 30, matches may start from
      // 15 up to 30.
      const int from = pi == startPar ? std::max(ws, so - kl) : ws;
      const int cut = pi == endPar ? std::min(we, eo + kl) : we;
      size_t at = static_cast<size_t>(from - ws);
      for (;;) {
        size_t found = copy.find(info->MatchKey, at);
        if (found == std::string::npos || static_cast<int>(found) + kl > cut - ws) break;
        const int c = ws + static_cast<int>(found);
        const int e = c + kl;
        if (info->KeyOptions & koWholeWord) {
          // Inside the window the copy decides (blanked text is no
          // separator); beyond it, the paragraph's own neighbours do.
          bool ok = true;
          if (c > ws)
            ok = seps.Contains(copy[found - 1]);
          else if (c > 0)
            ok = seps.Contains(text[c - 1]);
          if (ok) {
            if (e < we)
              ok = seps.Contains(copy[found + kl]);
            else if (e < len)
              ok = seps.Contains(text[e]);
          }
          if (!ok) {
            // Only one character is skipped, since the next occurrence may overlap the rejected
            // one.
            at = found + 1;
            continue;
          }
        }
        matches.push_back({k, pi, c, kl});
        std::fill(raw.begin() + found, raw.begin() + found + kl, kBlank);
        if (!upper.empty()) std::fill(upper.begin() + found, upper.begin() + found + kl, kBlank);
        at = found + kl;
        // Flushing in the middle of a paragraph adds records, but the search goes on in the
        // blanked copies, which already hold what is excluded, and the offsets in the text do not
        // change.
        if (static_cast<int>(matches.size()) >= kKeywordMatchBuffer)
          FlushMatches(memo, matches, firstPos);
      }
    }
  }
  FlushMatches(memo, matches, firstPos);
  if (firstPos != INT_MAX) {
    TLoomNavigator::InvalidateNavigators(memo->Navigators(), firstPos, endPar);
    // The caller's navigators may have cached record indexes from before the new records went in.
    Refresh(Start);
    Refresh(End);
  }
}

// ---- writing one state over a range

void SetAttrRange(TParagraphsList* List, TLoomNavigator* From, TLoomNavigator* To, bool NoteEdit,
                  bool Highlight, AttrRec Record) {
  if (To->Pos() < From->Pos()) std::swap(From, To);
  const int fp = From->ParIndex();
  ParagraphRec* first = From->Paragraph();
  const int fo = std::min(From->ParOffset(), first->GetLength());
  const int tp = To->ParIndex();
  ParagraphRec* last = To->Paragraph();
  const int to = std::min(To->ParOffset(), last->GetLength());
  const int toAbs = last->StartPos + to;
  if (NoteEdit) List->NoteEdit(fp, From->LineInParagraph(), tp);

  // A copy, because the erasing and inserting below would leave a reference stale; it is needed
  // again as the state to restore.
  const AttrRec before = StateAt(first, fo);
  const bool beforeHighlighted = before.Style & asHighlight;
  // The depth grows by one over the state before the range only when bit 0 of HighlightFlags is
  // set, and is then held within the range of int8_t.
  int depth = (beforeHighlighted ? before.HighlightDepth : 0) + (Record.HighlightFlags & 1);
  Record.HighlightDepth = static_cast<int8_t>(std::clamp(depth, -128, 127));
  Record.HighlightFlags &= static_cast<uint8_t>(~2);
  Record.Style = Highlight ? (Record.Style | asHighlight) : 0;

  bool deleted = false;
  AttrRec lastDeleted{};
  int lastDeletedAbs = 0;
  const AttrRec* shared = nullptr;
  for (int pi = fp; pi <= tp; ++pi) {
    ParagraphRec* par = List->Par(pi);
    par->Flags &= static_cast<uint8_t>(~pfFormatted);
    // A record exactly at the start is replaced, while one exactly at the end is kept, since it
    // governs the text after the range.
    const int a = pi == fp ? AttrsBefore(par, fo) : 0;
    const int b = pi == tp ? AttrsBefore(par, to) : par->AttrCount();
    if (b > a) {
      lastDeleted = *par->Attr(b - 1);
      lastDeletedAbs = par->StartPos + lastDeleted.Position;
      deleted = true;
      EraseAttrs(par, a, b);
    }
    if (pi > fp) {
      // The first following paragraph receives its own copy of the record, and the others are
      // given that same start state instead of one copy each.
      if (!shared) {
        par->SetStartAttr(&Record, true);
        shared = par->GetStartAttr();
      } else {
        par->SetStartAttr(shared, false);
      }
    }
  }
  // Without Highlight a record is needed only if the text was highlighted before, to switch that
  // off.
  if (Highlight || beforeHighlighted) InsertAttr(first, AttrsBefore(first, fo), Record, fo);

  const bool endOfText = tp == List->Count() - 1 && to >= last->GetLength();
  AttrRec restore = before;
  // The last record removed is the state that held at the end of the range; with none removed, the
  // state before the range still held there. A removed record at 10 with KeyLength 4 and a range
  // ending at 12 has 2 key characters inside, so the restored record keeps a KeyLength of 2.
  if (deleted) {
    restore = lastDeleted;
    int inside = std::min(lastDeletedAbs + lastDeleted.KeyLength, toAbs) - lastDeletedAbs;
    restore.KeyLength = static_cast<uint8_t>(std::max(0, lastDeleted.KeyLength - inside));
  }
  // At the end of the text nothing follows that would need its state back. Elsewhere the restored
  // record goes in front of one already at this offset, which therefore still decides.
  if (!endOfText && (Highlight || (restore.Style & asHighlight)))
    InsertAttr(last, AttrsBefore(last, to), restore, to);
  Refresh(From);
  Refresh(To);
}

void ApplyParagraphKeywords(TLoomMemo* Memo, const ParagraphRec* Par) {
  TSharedNavigators navs(Memo, 0, 2);
  navs[0]->SetPos(Par->StartPos);
  navs[1]->SetPos(Par->StartPos + Par->GetLength());
  ApplyKeywords(navs[0], navs[1]);
}

void FinalizeHighlighting() {
  // The slots become nil, so a later TSharedNavigators would create a new set.
  for (auto& nav : g_navs) FreeAndNil(nav);
  SetUserUpperCaseProc(nullptr);
}
