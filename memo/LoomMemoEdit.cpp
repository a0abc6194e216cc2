// Editing the memo's text: the selection, the one replacement every change
// goes through (undo recording, moving the live positions, re-parsing), the
// undo list, the paragraph and line accessors and the consistency check.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "FormatPacer.h"
#include "Highlighting.h"
#include "LineLayout.h"
#include "LoomHighlighter.h"
#include "LoomMemo.h"
#include "LoomMemoStrings.h"
#include "LoomNavigator.h"
#include "ReplaceRange.h"

namespace loom_edit {

// An undo record's block: size (what it costs), start, end, chain flag,
// then the text and its terminator.
constexpr int kSizeAt = 0;
constexpr int kStartAt = 4;
constexpr int kEndAt = 8;
constexpr int kChainAt = 12;
// Three four-byte integers and one flag byte come before the text. A record for "abc" is allocated
// with 13 + 3 + 1 = 17 bytes, while its size field says 16, since the terminator isn't counted.
constexpr int kTextAt = 13;
// What a record costs besides its text.
constexpr int kRecordCost = 13;

// Copying the bytes avoids reading the char block through an int pointer.
int32_t ReadInt(const char* Block, int At) {
  int32_t v = 0;
  std::memcpy(&v, Block + At, sizeof v);
  return v;
}

void WriteInt(char* Block, int At, int32_t V) { std::memcpy(Block + At, &V, sizeof V); }

char* NewRecord(const char* Text, int Length, int Start) {
  // The trailing parentheses zero the block, which clears the chain flag and supplies the text's
  // terminator.
  char* block = new char[static_cast<size_t>(kTextAt + Length + 1)]();
  WriteInt(block, kSizeAt, Length + kRecordCost);
  WriteInt(block, kStartAt, Start);
  // The end equals the start until SetSelTextBuf has made the replacement and knows where the new
  // text ends.
  WriteInt(block, kEndAt, Start);
  if (Length > 0) std::memcpy(block + kTextAt, Text, static_cast<size_t>(Length));
  return block;
}

bool IsToggleCode(char C) { return C == 1 || C == 2 || C == 3 || C == 4 || C == 21; }

}  // namespace loom_edit

using namespace loom_edit;

// ---------------------------------------------------------------------------
// Selection

int TLoomMemo::SelStart() const { return caret_->Pos(); }

void TLoomMemo::SetSelStart(int Value) {
  // The old selection goes first, while caret_ still gives the position it is measured from. This
  // also ends a column block and repaints what was selected.
  SetSelLength(0);
  Value = std::clamp(Value, 0, TextLength());
  virtualSpaces_ = 0;
  keptCaretX_ = static_cast<int>(0x80000000u);
  selStartNav_->SetPos(Value);
  selEndNav_->SetPos(Value);
  caret_ = selStartNav_;
  // This is set even when the caret lands where it already stood, so the next edit starts an undo
  // record of its own.
  caretMoved_ = true;
  if (HasDisplay()) UpdateCaret(false);
}

void TLoomMemo::SetSelLength(int Value) {
  // Any new selection ends a column block.
  if (columnBlock_) {
    InvalidateBlockLines();
    columnBlock_ = false;
  }
  // The position is read before the navigators move, because caret_ may be one of them.
  const int pos = caret_->Pos();
  // The length is signed and counted from the caret, and is cut to the text: at position 8 a value
  // of -20 becomes -8.
  const int len = std::clamp(pos + Value, 0, TextLength()) - pos;
  if (len == selLength_) return;
  caretMoved_ = true;
  // The selection is invalidated before and after the change, so that both the old and the new
  // range are repainted.
  InvalidateSelection();
  selLength_ = len;
  // selStartNav_ stays the lower end whichever way the selection runs; the direction shows in the
  // sign and in which navigator caret_ points to. An empty selection has the caret on selEndNav_.
  if (selLength_ > 0) {
    selStartNav_->SetPos(pos);
    selEndNav_->SetPos(pos + len);
    caret_ = selStartNav_;
  } else {
    selStartNav_->SetPos(pos + len);
    selEndNav_->SetPos(pos);
    caret_ = selEndNav_;
  }
  InvalidateSelection();
}

void TLoomMemo::SelectAll() {
  // The caret ends at the end of the text.
  SetSelStart(TextLength());
  // The negative length selects backwards from the end, which leaves the caret there.
  SetSelLength(-TextLength());
}

AnsiString TLoomMemo::GetSelText() {
  if (selLength_ == 0) return AnsiString();
  const int n = std::abs(selLength_);
  // The buffer has one char more than is asked for, for a terminator, and is then cut to the count
  // that CopyText returns.
  AnsiString out(static_cast<size_t>(n) + 1, '\0');
  out.resize(static_cast<size_t>(selStartNav_->CopyText(out.data(), n)));
  return out;
}

int TLoomMemo::GetSelTextBuf(char* Buffer, int BufSize) {
  if (!Buffer || BufSize <= 0) return 0;
  // BufSize includes the terminator: a buffer of 5 receives at most 4 characters.
  const int n = std::min(BufSize - 1, std::abs(selLength_));
  if (n <= 0) {
    Buffer[0] = 0;
    return 0;
  }
  return selStartNav_->CopyText(Buffer, n);
}

void TLoomMemo::SetSelText(const AnsiString& S) {
  // A caret past the end of its line has no real characters before it. Three columns past the end,
  // "x" goes in as three spaces and "x". This must happen here, since SetSelTextBuf sets
  // virtualSpaces_ to 0.
  if (virtualSpaces_ > 0 && options_.Contains(lmoPutExtraSpaces)) {
    const AnsiString padded = AnsiString(static_cast<size_t>(virtualSpaces_), ' ') + S;
    SetSelTextBuf(padded.c_str());
  } else {
    SetSelTextBuf(S.c_str());
  }
}

void TLoomMemo::ClearSelection() { SetSelText(AnsiString()); }

void TLoomMemo::SetTextBuf(const char* Txt) {
  // Replacing the whole text is an ordinary edit of a full selection, so it runs OnBeforeChange
  // and is recorded for undo like other edits.
  SelectAll();
  SetSelTextBuf(Txt);
}

void TLoomMemo::SetText(const AnsiString& S) { SetTextBuf(S.c_str()); }

void TLoomMemo::Clear() { SetTextBuf(""); }

// Every paragraph, CR LF between them, whatever break the memo saves with.
AnsiString TLoomMemo::GetText() { return GetTextRange(0, TextLength()); }

AnsiString TLoomMemo::GetTextRange(int StartPos, int EndPos) {
  StartPos = std::max(StartPos, 0);
  EndPos = std::min(EndPos, TextLength());
  if (StartPos >= EndPos) return AnsiString();
  // This work navigator is shared with CharAt, MoveToLine, GetLineText and SetBlockSelection, so
  // its position can't be relied on across calls to them.
  TLoomNavigator* nav = workNavs_[3];
  nav->SetPos(StartPos);
  AnsiString out(static_cast<size_t>(EndPos - StartPos) + 1, '\0');
  out.resize(static_cast<size_t>(nav->CopyText(out.data(), EndPos - StartPos)));
  return out;
}

char TLoomMemo::CharAt(int Pos) {
  if (Pos < 0 || Pos >= TextLength()) return 0;
  TLoomNavigator* nav = workNavs_[3];
  nav->SetPos(Pos);
  // The break takes two positions that aren't stored in the paragraph. In a paragraph of 5
  // characters offset 5 gives CR and offset 6 gives LF.
  const int off = nav->ParOffset();
  ParagraphRec* p = nav->Paragraph();
  const int len = p->GetLength();
  if (off < len) return p->Text[off];
  return off == len ? '\r' : '\n';
}

// ---------------------------------------------------------------------------
// The replacement

void TLoomMemo::SetSelTextBuf(const char* Txt) {
  TLiveToken alive(this);
  // Undo and Redo read this flag to learn whether a record was written, so it is cleared ahead of
  // the early returns.
  undoWritten_ = false;
  // 1.
  if (OnBeforeChange) {
    OnBeforeChange(this, Txt);
    if (!alive) return;
  }
  const bool noText = !Txt || !*Txt;
  // 2.
  if (selLength_ == 0 && noText) return;
  TParagraphsList* L = paragraphs_;
  // 4.
  virtualSpaces_ = 0;
  keptCaretX_ = static_cast<int>(0x80000000u);
  modified_ = true;
  // A position on the LF of a break is taken as the start of the next
  // paragraph, as the replacement itself does: the record must name the
  // range that really goes.
  for (TLoomNavigator* nav : {selStartNav_, selEndNav_})
    if (nav->ParOffset() > nav->Paragraph()->GetLength() && nav->ParIndex() < L->Count() - 1)
      nav->GoToParagraph(nav->ParIndex() + 1);
  // The range must not run backwards, because its length sizes the buffer for the replaced text.
  if (selEndNav_->Pos() < selStartNav_->Pos()) selEndNav_->Assign(selStartNav_);
  const int oldStart = selStartNav_->Pos();
  const int oldEnd = selEndNav_->Pos();
  const int startPar = selStartNav_->ParIndex();
  const int endPar = selEndNav_->ParIndex();
  {
    // The attributes behind the range are read now, while the old text is still in place.
    TLoomNavigator* after = workNavs_[0];
    after->Assign(selEndNav_);
    after->SkipAttrsAtOffset();
    after->CopyCurrentAttr(lastEditAttr_);
  }
  // If the widest line lies in the paragraphs about to change, what is known of it is dropped, as
  // the edit may shorten that line.
  if (metrics_.WidestLineAt >= 0 && metrics_.WidestLineAt >= L->Par(startPar)->FirstLine &&
      metrics_.WidestLineAt <= L->Par(endPar)->FirstLine + L->Par(endPar)->LineCountOf()) {
    metrics_.WidestLineAt = -1;
    metrics_.WidestLine = 0;
  }
  marginAnchor_ = -1;

  // 5. Undo recording.
  char* record = nullptr;
  // While loading or designing, or with a level limit below 1, record stays null and step 8 writes
  // nothing.
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csDesigning) &&
      undoMaxLevel_ >= 1) {
    // A new edit makes the records from undoIndex_ upwards, those waiting to be redone,
    // meaningless, so they go. Undo and Redo themselves must keep them.
    if (!undoRunning_)
      while (undoList_->Count() > undoIndex_) DeleteUndo(undoList_->Count() - 1);
    // Typing in one run shares a record. If the last one covers 10 to 11 and another character
    // goes in at 11, that record is reused and its end later becomes 12, so one Undo takes both
    // away. A pure deletion has equal start and end and isn't extended.
    if (selLength_ == 0 && undoIndex_ > 0 && !undoRunning_ && !caretMoved_) {
      char* last = static_cast<char*>(undoList_->Items(undoIndex_ - 1));
      if (ReadInt(last, kEndAt) == oldStart && ReadInt(last, kEndAt) != ReadInt(last, kStartAt))
        record = last;
    }
    caretMoved_ = false;
    if (!record) {
      const int n = oldEnd - oldStart;
      AnsiString replaced(static_cast<size_t>(n) + 1, '\0');
      replaced.resize(static_cast<size_t>(selStartNav_->CopyText(replaced.data(), n)));
      // The record holds the text that goes and, once step 8 has run, the range of the text that
      // came. Replacing "abc" at 10 with "xy" keeps "abc" with 10 and 12; Undo selects 10 to 12
      // and puts "abc" back.
      record = NewRecord(replaced.c_str(), static_cast<int>(replaced.size()), oldStart);
      // While undoing or redoing, this slot holds the very record being applied. Its inverse takes
      // the place; the caller works from a copy, so the old block can be freed.
      if (undoRunning_ && undoIndex_ < undoList_->Count()) {
        char* old = static_cast<char*>(undoList_->Items(undoIndex_));
        undoBytes_ -= ReadInt(old, kSizeAt);
        delete[] old;
        undoList_->SetItems(undoIndex_, record);
      } else {
        // Room for the new record within the level limit.
        while (undoIndex_ > 0 && undoIndex_ >= undoMaxLevel_) DeleteUndo(0);
        undoList_->Insert(undoIndex_, record);
      }
      undoBytes_ += ReadInt(record, kSizeAt);
      ++undoIndex_;
      // Over the space limit, records waiting to be redone go first, from the far end, and then
      // the oldest ones. A record larger than the whole limit ends up deleting itself.
      while (undoBytes_ > undoMaxSpace_) {
        if (undoList_->Count() > undoIndex_)
          DeleteUndo(undoList_->Count() - 1);
        else if (undoIndex_ > 0)
          DeleteUndo(0);
        else
          break;
      }
      // If the trimming has deleted the new record, the pointer is dropped so that step 8 doesn't
      // write into freed memory.
      if (undoIndex_ == 0 || undoList_->Items(undoIndex_ - 1) != record) record = nullptr;
    }
  }

  // 6.
  const int countBefore = L->Count();
  const TReplaceResult r =
      ReplaceRange(L, noText ? nullptr : Txt, selStartNav_, selEndNav_,
                   !formatToggling_ && StaticFormat(), options_.Contains(lmoDiscardTrailingSpaces));
  const int parDelta = L->Count() - countBefore;

  // 7.
  ShiftNavigators(oldStart, oldEnd, r.CharDelta, startPar, endPar, parDelta);
  // The cached paragraph index is kept in step: with the cache on paragraph 8, an edit in
  // paragraph 3 that adds two paragraphs moves it to 10. A cache inside the edited range is
  // dropped, and one before it stays.
  if (ucPar_ >= 0) {
    if (ucPar_ > endPar)
      ucPar_ += parDelta;
    else if (ucPar_ >= startPar)
      DropUpperCaseCache();
  }

  // 8.
  if (record) {
    WriteInt(record, kEndAt, selEndNav_->Pos());
    undoWritten_ = true;
  }

  // 9.
  const int newStart = selStartNav_->Pos();
  // The ends are kept as plain numbers, because Reparse moves work navigators and may run a
  // handler.
  const int newEnd = selEndNav_->Pos();
  Reparse(newStart, newEnd, startPar == selEndNav_->ParIndex() && parDelta == 0);
  if (!alive) return;

  // 10.
  virtualSpaces_ = 0;
  selLength_ = 0;
  // The removals made by RemoveEmptyFormatPairs come back through this method and stop here;
  // without this they would start the same clean-up again from inside itself.
  if (skipPostEdit_) return;

  // 11. The end is kept in a registered navigator: removing codes moves it.
  TLoomNavigator* end = workNavs_[2];
  end->SetPos(newEnd);
  if (StaticFormat()) {
    // The loop starts at the first paragraph the edit touched, held within the current count
    // because the edit may have removed paragraphs.
    const int lastPar = end->ParIndex();
    for (int i = std::min(startPar, L->Count() - 1); i <= lastPar && i < L->Count(); ++i)
      RemoveEmptyFormatPairs(i);
  }

  // 12.
  selStartNav_->SetPos(end->Pos());
  selEndNav_->SetPos(end->Pos());
  caret_ = selStartNav_;

  // 13.
  if (updateLock_ == 0) {
    // While updateLock_ is above zero, layout and scrolling are left to whoever holds the lock.
    ReformatChanged();
    if (!alive) return;
    ScrollInView();
  }
}

void TLoomMemo::ShiftNavigators(int OldStart, int OldEnd, int CharDelta, int StartPar, int EndPar,
                                int ParDelta) {
  (void)StartPar;
  (void)EndPar;
  (void)ParDelta;
  // The old positions describe the text before the replacement, but this runs after it. With 10 to
  // 13 replaced and CharDelta 2, a navigator at 20 goes to 22, one from 10 to 13 goes to the start
  // of the new text, and one at 9 stays.
  const int start = selStartNav_->Pos();
  for (int i = 0; i < navigators_->Count(); ++i) {
    auto* nav = static_cast<TLoomNavigator*>(navigators_->Items(i));
    // The replacement has placed these two itself, and the caller reads the new range from them.
    if (nav == selStartNav_ || nav == selEndNav_) continue;
    int p = nav->Pos();
    if (p > OldEnd)
      p += CharDelta;
    else if (p >= OldStart)
      p = start;
    // Paragraph records moved: whatever it cached is refetched.
    nav->Forget();
    // SetPos finds the paragraph afresh from the position, so it must come after Forget. The clamp
    // keeps the position inside the new text.
    nav->SetPos(std::clamp(p, 0, TextLength()));
  }
}

void TLoomMemo::Reparse(int StartPos, int EndPos, bool SamePar) {
  TParagraphsList* L = paragraphs_;
  TLoomNavigator* s = workNavs_[0];
  TLoomNavigator* e = workNavs_[1];
  s->SetPos(StartPos);
  e->SetPos(EndPos);
  // Keywords and regions are found again over whole paragraphs, so that one
  // the edit cut into or joined is seen entire.
  s->SetParOffset(0);
  e->SetParOffset(e->Paragraph()->GetLength());
  const int first = s->ParIndex();
  const int last = e->ParIndex();
  L->Par(first)->Flags &= static_cast<uint8_t>(~pfFormatted);
  // A FormatTo below FormatFrom means that nothing is waiting, so the range starts anew. Otherwise
  // it only grows: with 4 to 6 waiting, an edit in paragraph 2 makes it 2 to 6.
  if (L->FormatTo < L->FormatFrom || first < L->FormatFrom) L->FormatFrom = first;
  if (L->FormatTo < last) L->FormatTo = last;
  if (OnParse) {
    TLiveToken alive(this);
    // With the lock raised, edits made by the handler neither lay out nor parse at once. The count
    // is lowered again only if the memo still exists.
    ++updateLock_;
    try {
      OnParse(this, StartPos, EndPos);
    } catch (...) {
      if (alive) --updateLock_;
      throw;
    }
    if (!alive) return;
    --updateLock_;
  }
  // Under a lock, parsing is put off: the flags are cleared and ParsedTo is drawn back to just
  // before the first changed paragraph. With first at 5 and ParsedTo at 9 it becomes 4.
  if (updateLock_ > 0) {
    for (int i = first; i <= last; ++i)
      L->Par(i)->Flags &= static_cast<uint8_t>(~(pfFormatted | pfParsed | pfKeywords));
    if (L->ParsedTo >= first) L->ParsedTo = first - 1;
    return;
  }
  // The work navigators are set anew because the handler, or an edit it made, may have moved them.
  // They are set once more before the keywords, after ParseRange has used them.
  s->SetPos(L->Par(first)->StartPos);
  e->SetPos(L->Par(last)->StartPos + L->Par(last)->GetLength());
  if (SamePar && highlighter_) highlighter_->BeforeReparse(s, e);
  if (applyStartStopKeys_ && startStopKeys_->Count() > 0) {
    AttrRec expected{};
    ParseRange(s, e, expected);
  }
  if (applyKeyWords_ && (keywords_->Count() > 0 || highlighter_)) {
    s->SetPos(L->Par(first)->StartPos);
    e->SetPos(L->Par(last)->StartPos + L->Par(last)->GetLength());
    ApplyKeywords(s, e);
    for (int i = first; i <= last; ++i) L->Par(i)->Flags |= pfKeywords;
  }
}

void TLoomMemo::RemoveEmptyFormatPairs(int Index) {
  if (Index < 0 || Index >= paragraphs_->Count()) return;
  // Only codes between two equal codes count as an empty pair. For the codes 2, 1, 1, 2 the outer
  // pair goes first; the scan then stays at the same place and finds 1, 1, which goes too.
  int at = 0;
  for (;;) {
    // The paragraph is fetched again on each pass, since the removals below change its text.
    ParagraphRec* p = paragraphs_->Par(Index);
    const int len = p->GetLength();
    if (at >= len) return;
    const char c = p->Text[at];
    int k = at + 1;
    if (IsToggleCode(c)) {
      while (k < len && IsToggleCode(p->Text[k]) && p->Text[k] != c) ++k;
      if (k < len && p->Text[k] == c) {
        const int base = p->StartPos;
        // The flags are saved because the caller may have set them itself. Both are raised so that
        // each removal is a bare replacement without another clean-up.
        const bool skip = skipPostEdit_, toggling = formatToggling_;
        skipPostEdit_ = formatToggling_ = true;
        // The second offset is k - 1 because removing the first code has moved the other one place
        // to the left: with codes at 4 and 6, characters 4 and then 5 are removed.
        for (int off : {at, k - 1}) {
          selStartNav_->SetPos(base + off);
          selEndNav_->SetPos(base + off + 1);
          caret_ = selStartNav_;
          // The length is set directly, without SetSelLength, so this inner selection isn't
          // repainted and doesn't set caretMoved_.
          selLength_ = 1;
          SetSelTextBuf(nullptr);
        }
        skipPostEdit_ = skip;
        formatToggling_ = toggling;
        continue;  // the same place again
      }
    }
    ++at;
  }
}

// ---------------------------------------------------------------------------
// Undo

void TLoomMemo::AddUndoBlock(int Size) {
  while (undoList_->Count() > undoIndex_) DeleteUndo(undoList_->Count() - 1);
  // The cost must at least cover the size field that DeleteUndo reads back. A Size of 2 counts as
  // 4, while 14 zeroed bytes are allocated for it.
  Size = std::max<int>(Size, sizeof(int32_t));
  // Never smaller than a record, so that undoing it reads only its own block.
  char* block = new char[static_cast<size_t>(std::max(Size, kTextAt + 1))]();
  WriteInt(block, kSizeAt, Size);
  undoList_->Add(block);
  undoBytes_ += Size;
  undoIndex_ = undoList_->Count();
  // The index was moved to the end first, so the new block counts as done, not as waiting to be
  // redone.
  TrimUndo(std::max(undoMaxLevel_, 0), undoMaxSpace_);
}

void TLoomMemo::DeleteUndo(int Index) {
  char* block = static_cast<char*>(undoList_->Items(Index));
  // The cost is read from the block before the block is freed, and must match what was added for
  // it. Index isn't checked here; the callers see to that.
  undoBytes_ -= ReadInt(block, kSizeAt);
  delete[] block;
  undoList_->Delete(Index);
  // undoIndex_ counts the records below it, so removing one of those lowers it: with the index at
  // 5, deleting record 0 makes it 4.
  if (Index < undoIndex_) --undoIndex_;
}

void TLoomMemo::DeleteUndoRecord(int Index) {
  if (Index < 0 || Index >= undoList_->Count())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  DeleteUndo(Index);
}

void TLoomMemo::ClearUndo() {
  while (undoList_->Count() > 0) DeleteUndo(undoList_->Count() - 1);
  undoIndex_ = 0;
  undoBytes_ = 0;
}

TLoomUndoRecord TLoomMemo::GetUndoRecord(int Index) {
  if (Index < 0 || Index >= undoList_->Count())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  const char* block = static_cast<const char*>(undoList_->Items(Index));
  TLoomUndoRecord r;
  // The fields are copied out, so the result stays valid when the block itself is deleted, as
  // happens during Undo and Redo.
  r.StartPos = ReadInt(block, kStartAt);
  r.EndPos = ReadInt(block, kEndAt);
  r.Chained = block[kChainAt] != 0;
  r.Text = block + kTextAt;
  return r;
}

void TLoomMemo::SetUndoChained(int Index, bool Chained) {
  if (Index < 0 || Index >= undoList_->Count())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  // A chained record is undone together with the one before it in the list: after undoing it, Undo
  // goes straight on to that one.
  static_cast<char*>(undoList_->Items(Index))[kChainAt] = Chained ? 1 : 0;
}

// During Undo, once the inverse is written, undoIndex_ stands one above where it will end, so a
// value of 2 there means one record is left to undo.
bool TLoomMemo::CanUndo() { return undoIndex_ >= (undoRunning_ ? 2 : 1); }

bool TLoomMemo::CanRedo() {
  return undoRunning_ ? undoIndex_ <= undoList_->Count() : undoIndex_ < undoList_->Count();
}

void TLoomMemo::Undo() {
  if (undoIndex_ <= 0) return;
  const TLoomUndoRecord r = GetUndoRecord(undoIndex_ - 1);
  // What the edit left is selected and then replaced by the text it removed. The record stores
  // both ends, so neither has to be worked out.
  SetSelStart(r.StartPos);
  SetSelLength(r.EndPos - r.StartPos);
  const bool running = undoRunning_;
  undoRunning_ = true;
  // The index goes down first so that SetSelTextBuf finds the undone record in its slot and
  // overwrites it. From 3 it goes to 2, writing the inverse raises it to 3, and the step below
  // brings it back to 2, with the inverse in slot 2 ready for Redo.
  --undoIndex_;
  try {
    SetSelTextBuf(r.Text.c_str());
  } catch (...) {
    undoRunning_ = running;
    throw;
  }
  // The inverse record took the slot; it is now one to redo. (A replacement
  // that changed nothing wrote none: the index already stands below it.)
  if (undoWritten_ && undoIndex_ > 0) --undoIndex_;
  undoRunning_ = running;
  if (r.Chained) {
    Undo();
    // An inverse record starts unchained. With two records of which the second is chained, both
    // are undone, the index is 0, and slot 1 gets its mark back, so that Redo takes the two
    // together again.
    if (undoIndex_ + 1 < undoList_->Count()) SetUndoChained(undoIndex_ + 1, true);
  }
}

void TLoomMemo::Redo() {
  if (undoIndex_ >= undoList_->Count()) return;
  // Unlike Undo, the index isn't lowered first: the record to redo already stands at undoIndex_,
  // and writing its inverse there moves the index past it.
  const TLoomUndoRecord r = GetUndoRecord(undoIndex_);
  SetSelStart(r.StartPos);
  SetSelLength(r.EndPos - r.StartPos);
  const bool running = undoRunning_;
  undoRunning_ = true;
  try {
    SetSelTextBuf(r.Text.c_str());
  } catch (...) {
    undoRunning_ = running;
    throw;
  }
  // Nothing written: the record stays to be redone, but is passed over.
  if (!undoWritten_) ++undoIndex_;
  undoRunning_ = running;
  // The chain mark sits on the later record, so Redo looks ahead at the next one. That one's
  // inverse comes back unchained and is marked again afterwards.
  if (undoIndex_ < undoList_->Count() && GetUndoRecord(undoIndex_).Chained) {
    Redo();
    if (undoIndex_ >= 1) SetUndoChained(undoIndex_ - 1, true);
  }
}

// ---------------------------------------------------------------------------
// Paragraphs and lines

int TLoomMemo::ParagraphStart(int Index) {
  // An index outside the list gives the first or last paragraph's start instead of failing.
  Index = std::clamp(Index, 0, paragraphs_->Count() - 1);
  return paragraphs_->Par(Index)->StartPos;
}

AnsiString TLoomMemo::GetParagraphText(int Index) {
  if (Index < 0 || Index >= paragraphs_->Count())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  const ParagraphRec* p = paragraphs_->Par(Index);
  return p->Text ? AnsiString(p->Text, static_cast<size_t>(p->GetLength())) : AnsiString();
}

int TLoomMemo::CaretParagraph() { return caret_->ParIndex(); }

void TLoomMemo::MoveToParagraph(int Index) {
  SetSelStart(ParagraphStart(std::min(Index, paragraphs_->Count() - 1)));
}

void TLoomMemo::SetParagraphText(int Index, const AnsiString& S) { SetParagraph(Index, S.c_str()); }

void TLoomMemo::SetParagraph(int Index, const char* Txt) {
  if (Index < 0) return;
  const int caretPar = CaretParagraph();
  // A caret inside the paragraph to be replaced goes to its start, since its old offset may not
  // exist in the new text.
  if (Index == caretPar) SetSelStart(ParagraphStart(Index));
  int savedStart = SelStart();
  const int savedLength = SelLength();
  const int before = TextLength();
  BeginUpdate();
  try {
    // Breaks are added at the end of the text until the paragraph exists: with 3 paragraphs and
    // Index 5, three breaks are added.
    while (Index >= ParagraphCount()) {
      SetSelStart(TextLength());
      SetSelTextBuf("\r\n");
    }
    // Only the paragraph's own change moves a later caret: the breaks above
    // were added after it.
    const int withBreaks = TextLength();
    SetSelStart(ParagraphStart(Index));
    // The length leaves out the CR LF, so the break after the paragraph survives the replacement.
    SetSelLength(paragraphs_->Par(Index)->GetLength());
    SetSelTextBuf(Txt);
    // If the paragraph grows from 10 to 14 characters, a caret in a later paragraph moves on by 4.
    // A caret in an earlier one stays.
    if (Index < caretPar) savedStart += TextLength() - withBreaks;
  } catch (...) {
    EndUpdate();
    throw;
  }
  (void)before;
  EndUpdate();
  SetSelStart(savedStart);
  if (Index != caretPar) SetSelLength(savedLength);
}

// Without word wrap the line is the paragraph's index, hidden paragraphs included.
int TLoomMemo::CaretLine() { return wordWrap_ ? caret_->DisplayLine() : caret_->ParIndex(); }

void TLoomMemo::MoveToLine(int Line) {
  if (!HandleAllocated() && Parent()) HandleNeeded();
  TLoomNavigator* nav = workNavs_[3];
  nav->Assign(caret_);
  // A paragraph not laid out counts one line: what stands before the line
  // is laid out until the line is found among laid-out paragraphs.
  do {
    nav->SetDisplayLine(Line);
  } while (FormatWaitingThrough(nav->ParIndex()));
  SetSelStart(nav->Pos());
}

AnsiString TLoomMemo::GetLineText(int Line) {
  if (Line < 0) return AnsiString();
  TLoomNavigator* nav = workNavs_[3];
  if (wordWrap_) {
    // Laying out text can change how many lines stand before the wanted one, so the search repeats
    // until nothing up to the target is waiting. A line past the present count makes the last
    // paragraph the target, as the count may still grow.
    for (;;) {
      int target = paragraphs_->Count() - 1;
      if (Line < LineCount()) {
        nav->SetDisplayLine(Line);
        target = nav->ParIndex();
      }
      if (!FormatWaitingThrough(target)) break;
    }
  }
  if (Line >= LineCount()) return AnsiString();
  nav->SetDisplayLine(Line);
  // If the navigator couldn't settle on the wanted line, the result is empty and not some other
  // line's text.
  if (nav->DisplayLine() != Line) return AnsiString();
  return nav->LineText();
}

void TLoomMemo::MoveToColumn(int Column) {
  SetSelLength(0);
  virtualSpaces_ = 0;
  Column = std::max(Column, 0);
  // Column counts characters of the line, without widening tabs. With lmoKeepColumnPos and no word
  // wrap, column 12 in a line of 9 puts the caret at offset 9 with 3 virtual spaces; otherwise it
  // simply stops at 9.
  const int lineLength = static_cast<int>(caret_->LineText().size());
  caret_->SetLineOffset(std::min(Column, lineLength));
  // caret_ may point at a navigator other than these two, so both take its position before caret_
  // is set to selStartNav_.
  selStartNav_->Assign(caret_);
  selEndNav_->Assign(caret_);
  caret_ = selStartNav_;
  if (options_.Contains(lmoKeepColumnPos) && !wordWrap_ && Column > lineLength)
    virtualSpaces_ = Column - lineLength;
  caretMoved_ = true;
  if (HasDisplay()) UpdateCaret(false);
}

// Virtual spaces are added back, so the column matches the one MoveToColumn was given, even past
// the end of the line.
int TLoomMemo::CaretColumn() { return caret_->LineOffset() + virtualSpaces_; }

// ---------------------------------------------------------------------------
// Consistency

void TLoomMemo::CheckIntegrity() {
  TParagraphsList* L = paragraphs_;
  // The positions and line counts are added up afresh and compared with the stored ones. Hidden
  // paragraphs count in all but not in shown, which is why a paragraph's FirstLine is held against
  // shown.
  int pos = 0, shown = 0, all = 0;
  auto where = [](int I) { return "paragraph " + IntToStr(I); };
  for (int i = 0; i < L->Count(); ++i) {
    ParagraphRec* p = L->Par(i);
    if (p->FirstLine != shown) throw Exception("Error 1");
    if (p->StartPos != pos) throw Exception("Error 2 in " + where(i));
    const int lines = p->LineCountOf();
    const int len = p->GetLength();
    int stop = 0;
    for (int k = 0; k < lines; ++k) {
      const LineRec line = k == 0 ? p->GetLine0() : p->Extra->Lines[static_cast<size_t>(k - 1)];
      // The lines must cover the paragraph without gap or overlap: each starts where the one
      // before stopped, and the last stops at the paragraph's length.
      if (line.Start != stop) throw Exception("Error 3 in " + where(i) + ", line " + IntToStr(k));
      stop = line.Stop;
    }
    if (stop != len) throw Exception("Error 4 in " + where(i));
    pos += len + 2;
    if (!p->Hidden()) shown += lines;
    all += lines;
  }
  const AnsiString total = "the totals";
  // The loop adds two for a break after each paragraph, but the last has none. Paragraphs of 5 and
  // 3 characters give 7 + 5 = 12, and TextLength must be 10.
  if (L->TextLength + 2 != pos) throw Exception("Error 5 in " + total);
  if (L->DisplayLineCount != shown) throw Exception("Error 6 in " + total);
  if (L->LineCount != all) throw Exception("Error 6.01 in " + total);
}

// ---------------------------------------------------------------------------
// Views

void TLoomMemo::SetLines(TStrings* Value) { linesStrings_->Assign(Value); }
