/*
 * Turns a stream into paragraph records and back, and keeps the running totals that edits rely on.
 * Loading reads the text into large buffers and cuts it in place: a paragraph break is overwritten
 * with a terminator and the record points into the buffer, which therefore has to outlive that
 * record. Start positions and line numbers are running sums over the paragraphs, so an edit first
 * notes its dirty range, while the old line records still stand, and then shifts the paragraphs
 * behind it. Clearing and destruction release what the records own before the loading buffers go.
 */
#include "ParagraphsList.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "SysUtils.h"

namespace {

bool ProgressPresent(TParagraphsProgress Progress) {
  return reinterpret_cast<uintptr_t>(Progress) >= 65536;
}

char* AllocText(size_t Size) {
  char* p = static_cast<char*>(std::malloc(Size));
  if (!p) throw EOutOfMemory("Out of memory");
  return p;
}

// Removes each code that is switched back before any text follows it: both
// members of the pair go and the scan looks at the same place again.
void TidyCodePairs(std::string& S) {
  // With codes 2 1 2 1 both 2s go first, then the two 1s that now stand at the same place, and
  // nothing is left. With 2 1 2 x the result is 1 x.
  size_t i = 0;
  while (i < S.size()) {
    if (!IsFormatCode(S[i])) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < S.size() && IsFormatCode(S[j]) && S[j] != S[i]) ++j;
    if (j < S.size() && S[j] == S[i]) {
      // The later member goes first, so that i still points at the earlier one.
      S.erase(j, 1);
      S.erase(i, 1);
    } else {
      ++i;
    }
  }
}

const char* BreakChars(TLoomLineBreak Kind) {
  switch (Kind) {
    case pbLFCR:
      return "\n\r";
    case pbCR:
      return "\r";
    case pbLF:
      return "\n";
    default:
      return "\r\n";
  }
}

}  // namespace

TParagraphsList::TParagraphsList() : TDynArray2(sizeof(ParagraphRec), sizeof(ParagraphRec)) {}

TParagraphsList::~TParagraphsList() {
  // The records are raw memory, so nothing frees their extensions and own texts unless it is done
  // here. Texts that lie in a loading buffer go with that buffer instead.
  ForEachFrom(0, [](char* p) { reinterpret_cast<ParagraphRec*>(p)->FreeContents(); });
  FreeTextBuffers();
}

void TParagraphsList::FreeTextBuffers() {
  for (char* b : textBuffers_) std::free(b);
  textBuffers_.clear();
}

// The text is not copied: the record points at Text, and the byte at Text[Len] must be writable.
// It is either a trimmed blank, the break character, or the byte after the text read so far.
// Trimming comes first, so positions count the shortened paragraph.
void TParagraphsList::AddLoaded(char* Text, int Len, uint8_t Style, bool Last, bool Discard) {
  if (Discard) {
    while (Len > 0 && IsBlank(Text[Len - 1])) --Len;
  }
  Text[Len] = 0;
  ParagraphRec rec{};
  rec.Text = Len > 0 ? Text : nullptr;
  rec.StartPos = TextLength;
  // Until layout has run a paragraph counts as one line, so its line number equals its index.
  rec.FirstLine = Count();
  ParagraphRec* p = Par(Add(&rec));
  p->SetLength(Len);
  LineRec line{};
  line.Stop = Len;
  line.JustifyFrom = Len;
  line.StartStyle = Style;
  p->SetLine0(line);
  // The last paragraph has no break after it: "ab" followed by a last "c" gives start positions 0
  // and 4 and a TextLength of 5.
  TextLength += Last ? Len : Len + 2;
}

TLoomLineBreak TParagraphsList::LoadParagraphs(TStream* Stream, char NullReplacement,
                                               unsigned ProgressInterval,
                                               TParagraphsProgress Progress, void* ProgressData,
                                               bool DiscardTrailingBlanks) {
  // The progress routine may free the list (with the memo that owns it):
  // nothing of it is touched afterwards and reading stops.
  TLiveToken alive(this);
  // The counters describe whatever was read, also when reading fails half-way.
  struct TFinish {
    TParagraphsList* L;
    const TLiveToken& alive;
    ~TFinish() {
      if (!alive) return;
      L->FormatChanged = 0;
      L->DirtyFromLine = 0;
      L->DirtyFromPar = 0;
      L->DirtyToPar = L->Count() - 1;
      L->DirtyLineShift = 0;
      L->DirtySeveral = 0;
      L->ParsedTo = -1;
      L->FormatFrom = 0;
      L->FormatTo = L->Count();
      L->LineCount = L->Count();
      L->DisplayLineCount = L->Count();
    }
  } finish{this, alive};

  const bool hasProgress = ProgressPresent(Progress);
  DWORD lastTick = GetTickCount();
  int64_t remaining = std::max<int64_t>(0, Stream->Size() - Stream->Position());

  // A stream that fails ends the text where it failed: what it delivered
  // before is kept, and the failure is raised once that is stored.
  std::exception_ptr failure;
  // Reads up to Room bytes of the stream into Dest.
  auto readPart = [&](char* Dest, size_t Room) -> size_t {
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(Room), remaining));
    size_t got = 0;
    while (got < want) {
      int n = 0;
      try {
        // Read may deliver less than was asked for, so the loop goes on until want is reached or
        // nothing more comes.
        n = Stream->Read(Dest + got, static_cast<int>(std::min<size_t>(want - got, 1 << 30)));
      } catch (...) {
        failure = std::current_exception();
        want = got;
        break;
      }
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A short read or a failure counts as the end of the stream, whatever size it reported, so the
    // main loop does not ask again.
    remaining = failure || got < want ? 0 : remaining - static_cast<int64_t>(got);
    if (NullReplacement != 0) std::replace(Dest, Dest + got, '\0', NullReplacement);
    return got;
  };

  textBuffers_.push_back(nullptr);
  char* buf = textBuffers_.back() = AllocText(kLoadBufferSize);
  size_t bufSize = kLoadBufferSize;
  // The byte held back takes the terminator when the text ends exactly at the end of the buffer.
  size_t len = readPart(buf, bufSize - 1);
  int firstParInBuf = Count();
  size_t parStart = 0;  // offset of the unfinished paragraph in buf
  size_t i = 0;
  uint8_t style = 0;      // running formatting-code style
  uint8_t parStyle = 0;   // style at the start of the unfinished paragraph
  char pendingBreak = 0;  // CR or LF that ended a paragraph, its partner not yet seen
  TLoomLineBreak kind = pbCRLF;

  for (;;) {
    if (i == len) {
      if (remaining == 0) break;
      if (len < bufSize - 1) {
        len += readPart(buf + len, bufSize - 1 - len);
        continue;
      }
      // The buffer is full: the unfinished paragraph moves to a new one. A
      // paragraph longer than a buffer at least doubles its room each time.
      size_t unfinished = len - parStart;
      // With 100 unfinished characters the new buffer gets 65601 bytes, with 70000 it gets 140000.
      size_t newSize = unfinished + std::max<size_t>(kLoadBufferSize, unfinished);
      textBuffers_.push_back(nullptr);
      char* nb = textBuffers_.back() = AllocText(newSize);
      std::memcpy(nb, buf + parStart, unfinished);
      char*& old = textBuffers_[textBuffers_.size() - 2];
      if (parStart == 0) {
        std::free(old);
        textBuffers_.erase(textBuffers_.end() - 2);
      } else if (parStart < 57313) {
        // Few finished paragraphs: keep their text in an exactly sized copy.
        char* exact = AllocText(parStart);
        std::memcpy(exact, buf, parStart);
        // The finished paragraphs keep their offsets: a text at buf + 200 is now at exact + 200.
        // This has to happen before the old buffer is freed.
        for (int k = firstParInBuf; k < Count(); ++k) {
          ParagraphRec* p = Par(k);
          if (p->Text) p->Text = exact + (p->Text - buf);
        }
        std::free(old);
        old = exact;
      }
      buf = nb;
      bufSize = newSize;
      len = unfinished;
      i = unfinished;
      parStart = 0;
      firstParInBuf = Count();
      len += readPart(buf + len, bufSize - 1 - len);
      continue;
    }

    char c = buf[i];
    // A break ends its paragraph at its first character; whether a partner follows is decided
    // here, one character later. The state survives a change of buffer, so a CR at the end of one
    // and an LF at the start of the next still make one break.
    if (pendingBreak) {
      char partner = pendingBreak == '\r' ? '\n' : '\r';
      bool pair = c == partner;
      if (pendingBreak == '\r')
        kind = pair ? pbCRLF : pbCR;
      else
        kind = pair ? pbLFCR : pbLF;
      pendingBreak = 0;
      // In "a\r\nb" the LF is skipped and b starts at offset 3. In "a\n\nb" the second LF is no
      // partner, so it falls through and ends an empty paragraph.
      if (pair) {
        parStart = ++i;
        continue;
      }
    }
    if (c == 0) {
      // The text ends at a NUL; the stream goes back to it.
      Stream->Seek(-static_cast<int64_t>(len - i), soCurrent);
      break;
    }
    if (c == '\r' || c == '\n') {
      AddLoaded(buf + parStart, static_cast<int>(i - parStart), parStyle, false,
                DiscardTrailingBlanks);
      pendingBreak = c;
      parStart = ++i;
      // Codes stay in force across breaks, so the next paragraph starts with the style reached so
      // far.
      parStyle = style;
      // The clock is read at multiples of 16 paragraphs. The unsigned difference stays right when
      // the tick count wraps.
      if (hasProgress && Count() % 16 == 0 && GetTickCount() - lastTick >= ProgressInterval) {
        Progress(ProgressData, this);
        if (!alive) return kind;
        lastTick = GetTickCount();
      }
      continue;
    }
    if (StaticFormat && IsFormatCode(c)) style ^= FormatCodeBit(c);
    ++i;
  }
  if (pendingBreak) kind = pendingBreak == '\r' ? pbCR : pbLF;
  AddLoaded(buf + parStart, static_cast<int>(i - parStart), parStyle, true, DiscardTrailingBlanks);
  // The rest of the text is stored by now, and the counters are set by finish while the exception
  // leaves.
  if (failure) std::rethrow_exception(failure);
  return kind;
}

void TParagraphsList::SaveParagraphs(TStream* Stream, bool TidyCodes, unsigned ProgressInterval,
                                     TParagraphsProgress Progress, void* ProgressData,
                                     TLoomLineBreak LineBreak, bool DiscardTrailingBlanks) {
  const bool hasProgress = ProgressPresent(Progress);
  TLiveToken alive(this);
  DWORD lastTick = GetTickCount();
  const char* brk = BreakChars(LineBreak);
  const int brkLen = static_cast<int>(std::strlen(brk));
  std::string work;
  for (int k = 0; k < Count(); ++k) {
    ParagraphRec* p = Par(k);
    const char* text = p->Text;
    int len = text ? p->GetLength() : 0;
    if (TidyCodes && StaticFormat && len > 0) {
      work.assign(text, static_cast<size_t>(len));
      TidyCodePairs(work);
      text = work.data();
      len = static_cast<int>(work.size());
    }
    // Tidying comes first because it can expose blanks: "a " followed by a pair of bold codes
    // becomes "a " and then "a".
    if (DiscardTrailingBlanks) {
      while (len > 0 && IsBlank(text[len - 1])) --len;
    }
    if (len > 0) Stream->WriteBuffer(text, len);
    if (k < Count() - 1) Stream->WriteBuffer(brk, brkLen);
    if (hasProgress && GetTickCount() - lastTick > ProgressInterval) {
      Progress(ProgressData, this);
      if (!alive) return;
      lastTick = GetTickCount();
    }
  }
  // This call comes whatever the interval, and nothing of the list is used after it, since the
  // routine may free the list.
  if (hasProgress) Progress(ProgressData, this);
}

void TParagraphsList::ClearParagraphs() {
  // The contents go while the records still exist; after SetCount(0) their pointers could no
  // longer be reached.
  ForEachFrom(0, [](char* p) { reinterpret_cast<ParagraphRec*>(p)->FreeContents(); });
  TextLength = 0;
  LineCount = 0;
  DisplayLineCount = 0;
  SetCount(0);
  SetCapacity(0);
  FreeTextBuffers();
  FormatTo = -1;
}

void TParagraphsList::MarkAllUnformatted() {
  ForEachFrom(0, [](char* p) { reinterpret_cast<ParagraphRec*>(p)->Flags &= ~pfFormatted; });
  FormatFrom = 0;
  // For an empty list this gives -1, the value for an empty queue.
  FormatTo = Count() - 1;
}

// Must run before the edit changes the records, as it reads the old line number of First. Ranges
// are merged: 3 .. 5 followed by 1 .. 1 gives 1 .. 5 and sets DirtySeveral.
void TParagraphsList::NoteEdit(int First, int LineInFirst, int Last) {
  if (DirtyToPar != -1) DirtySeveral = 1;
  if (DirtyToPar == -1) {
    // With no range pending both lower bounds start past the end, so the comparisons below take
    // the values of this edit.
    DirtyFromPar = Count();
    if (Count() > 0) {
      ParagraphRec* last = Par(Count() - 1);
      DirtyFromLine = last->FirstLine + last->LineCountOf();
    } else {
      DirtyFromLine = 0;
    }
  }
  if (First < DirtyFromPar) DirtyFromPar = First;
  int line = Par(First)->FirstLine + LineInFirst;
  if (line < DirtyFromLine) DirtyFromLine = line;
  if (Last > DirtyToPar) DirtyToPar = Last;
  // The parse of First and of what follows no longer holds, so it has to resume at First.
  if (ParsedTo >= First) ParsedTo = First - 1;
  LinesShifted = 0;
}

void TParagraphsList::ShiftStartPos(int Index, int Delta) {
  ForEachFrom(Index, [Delta](char* p) { reinterpret_cast<ParagraphRec*>(p)->StartPos += Delta; });
}

void TParagraphsList::ShiftFirstLine(int Index, int Delta) {
  ForEachFrom(Index, [Delta](char* p) { reinterpret_cast<ParagraphRec*>(p)->FirstLine += Delta; });
}

// Does the work of the two shifts above in one pass, for edits that change both the text length
// and the number of displayed lines.
void TParagraphsList::ShiftStartPosAndLine(int Index, int PosDelta, int LineDelta) {
  ForEachFrom(Index, [PosDelta, LineDelta](char* p) {
    ParagraphRec* r = reinterpret_cast<ParagraphRec*>(p);
    r->StartPos += PosDelta;
    r->FirstLine += LineDelta;
  });
}

KL_CLASS_IMPL(TParagraphsList)
