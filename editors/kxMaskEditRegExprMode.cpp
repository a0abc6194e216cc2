/*
 * Edits text under a regular-expression mask by keeping two things in step: the shown text split
 * at the caret, and a matcher that has consumed the part before it. An editing key first runs
 * Resync to bring both to the real caret, then tries the change on the matcher and checks whether
 * the text behind the caret still matches; a tail that no longer does is cut off. The operation
 * returns true to let the inner edit make the same change, or makes it itself and returns false.
 * The derived mode also handles characters the mask forces, gathered through matcher events, and
 * treats a character with its forced followers as one unit. Writing to the editor can free it and
 * the mode, so the sending helpers report whether the mode survived.
 */
#include "kxMaskEditRegExprMode.h"

#include <algorithm>

#include "kxEditConsts.h"

// ---------------------------------------------------------------------------
// TkxMaskEditRegExprMode

bool TkxMaskEditRegExprMode::Send(WORD AKey) {
  // The result says whether this mode still exists. Without an editor nothing is sent, so nothing
  // can have freed it. After false the caller must return without touching a member.
  if (!Edit()) return true;
  // The change event may free the editor, and this mode with it.
  TLiveToken alive(this);
  Edit()->SendKeyDown(AKey);
  return static_cast<bool>(alive);
}

bool TkxMaskEditRegExprMode::SendText(const AnsiString& AText) {
  if (!Edit()) return true;
  TLiveToken alive(this);
  Edit()->SendText(AText);
  return static_cast<bool>(alive);
}

// Selects the characters and deletes the selection as one change. Backwards, the range is clipped
// at the start of the text: caret 5 and count 2 select two characters from 3, caret 1 and count 3
// select one character from 0. Forwards nothing is clipped here, so the caller limits the count.
bool TkxMaskEditRegExprMode::DeleteAtCaret(int ACount, bool AForward) {
  if (ACount <= 0) return true;
  const int start = SelStart();
  SetInnerSelStart(AForward ? start : std::max(0, start - ACount));
  SetInnerSelLength(AForward ? ACount : std::min(ACount, start));
  return DeleteSelection();
}

bool TkxMaskEditRegExprMode::DeleteSelection() {
  // Replaced in the inner edit itself: a Delete or Backspace key would be
  // read with the modifiers the user holds (Shift+Delete cuts).
  return SendText(AnsiString());
}

bool TkxMaskEditRegExprMode::ShiftHeld() { return Edit() && Edit()->ShiftPressed(); }

// The properties can change CaseInsensitive after the mode was built, so the flag is copied again
// before matching.
void TkxMaskEditRegExprMode::SyncCase() {
  if (Properties()) matcher_->SetCaseInsensitive(Properties()->CaseInsensitive());
}

TkxMaskEditRegExprMode::TkxMaskEditRegExprMode(TkxCustomMaskEdit* AEdit,
                                               TkxCustomMaskEditProperties* AProperties)
    : TkxMaskEditCustomMode(AEdit, AProperties), matcher_(MakeOwned<TkxRegExpr>()) {
  if (AProperties) matcher_->SetCaseInsensitive(AProperties->CaseInsensitive());
}

TkxMaskEditRegExprMode::~TkxMaskEditRegExprMode() = default;

// Passes the mask to the matcher through a stream and turns its exception into EkxMaskEditError.
// The error list carried by the exception is preferred; the matcher's own list is used when there
// is none.
void TkxMaskEditRegExprMode::CompileInto(TkxRegExpr* AMatcher, const AnsiString& ASource) {
  TMemoryStream stream;
  if (!ASource.empty()) stream.Write(ASource.data(), static_cast<int>(ASource.size()));
  // Writing leaves the stream at its end, where Compile would find nothing to read.
  stream.SetPosition(0);
  try {
    AMatcher->Compile(&stream);
  } catch (const EkxRegExprError& e) {
    throw EkxMaskEditError(MaskEditRegExprErrorsText(e.Errors() ? e.Errors() : AMatcher->Errors()));
  }
}

// The text is remembered before it is compiled, so Mask() already gives the new mask when
// CompileInto raises. A blank mask is remembered without being compiled.
void TkxMaskEditRegExprMode::CompileMask(const AnsiString& AMask) {
  SetMask(AMask);
  if (!TkxCustomMaskEditProperties::IsMaskBlank(AMask)) CompileInto(matcher_.get(), AMask);
}

// Runs the text through the matcher from its start and keeps what it accepts. A refused character
// is dropped and the ones after it are still tried. The result takes the character as given, not
// as Next may have rewritten it.
AnsiString TkxMaskEditRegExprMode::FormatText(const AnsiString& AText) {
  if (!IsCompiled()) return GetEmptyText();
  SyncCase();
  matcher_->Reset();
  AnsiString result;
  for (char c : AText) {
    char ch = c;
    if (matcher_->Next(ch)) result += c;
  }
  return result;
}

// Matches with a separate matcher, because the live one has to keep its place at the caret. Empty
// text is valid. Text that is only the beginning of a match is valid only with IgnoreMaskBlank:
// for a mask asking for two digits, "1" passes with that flag and fails without it.
bool TkxMaskEditRegExprMode::IsTextValid(const AnsiString& AText) {
  if (AText.empty()) return true;
  if (!IsCompiled()) return false;
  TkxRegExpr fresh;
  SyncCase();
  fresh.SetCaseInsensitive(matcher_->CaseInsensitive());
  try {
    CompileInto(&fresh, Mask());
  } catch (const Exception&) {
    return false;
  }
  for (char c : AText) {
    char ch = c;
    if (!fresh.Next(ch)) return false;
  }
  return (Properties() && Properties()->IgnoreMaskBlank()) || fresh.IsComplete();
}

bool TkxMaskEditRegExprMode::IsCursorAtBegin() { return SelStart() == 0; }

bool TkxMaskEditRegExprMode::IsCursorAtEnd() {
  return SelStart() == static_cast<int>(Text().size());
}

// Moves the split and the matcher to the real caret; the key operations call it before they rely
// on either. It returns early when the split already stands there, unless resyncNeeded_ demands a
// rebuild.
void TkxMaskEditRegExprMode::Resync() {
  if (!InnerEdit() || !IsCompiled()) return;
  SyncCase();
  const AnsiString text = Text();
  const int caret = std::min(CaretPosition(), static_cast<int>(text.size()));
  // A selection set straight in the inner edit (by code or the mouse) reaches
  // no operation of this mode: the split is checked against the real text and
  // caret, not only against the marks the editor leaves.
  if (!resyncNeeded_ && SplitIsAt(text, caret)) return;
  resyncNeeded_ = false;
  // The same text with the matcher one step per character before the caret:
  // the split moves from where it is, instead of feeding the text from its
  // start again (a caret moved to the end of a long text costs nothing).
  if (matcher_->Automat() &&
      matcher_->Automat()->HistoryCount() == static_cast<int>(textBeforeCaret_.size()) &&
      SplitIsText(text)) {
    // With text "12345", split after "12" and caret at 4, the matcher takes "3" and "4" and the
    // split becomes "1234" and "5". With the caret at 1 it takes one step back instead.
    const int before = static_cast<int>(textBeforeCaret_.size());
    int reached = before;
    while (reached > caret) {
      matcher_->Prev();
      --reached;
    }
    while (reached < caret) {
      char ch = text[reached];
      if (!matcher_->Next(ch)) break;
      ++reached;
    }
    // The split is cut once, not a character at a time.
    if (reached != before) {
      textBeforeCaret_ = text.substr(0, reached);
      textAfterCaret_ = text.substr(reached);
    }
    if (reached == caret) return;
  }
  // Reached when the split belongs to another text, the history does not agree with it, or a
  // character was refused on the way. The answers of Next are ignored here, because the split must
  // follow the caret even across characters the mask refuses.
  matcher_->Reset();
  for (int i = 0; i < caret; ++i) {
    char ch = text[i];
    matcher_->Next(ch);
  }
  textBeforeCaret_ = text.substr(0, caret);
  textAfterCaret_ = text.substr(caret);
}

bool TkxMaskEditRegExprMode::SplitIsText(const AnsiString& AText) const {
  return AText.size() == textBeforeCaret_.size() + textAfterCaret_.size() &&
         AText.compare(0, textBeforeCaret_.size(), textBeforeCaret_) == 0 &&
         AText.compare(textBeforeCaret_.size(), AnsiString::npos, textAfterCaret_) == 0;
}

bool TkxMaskEditRegExprMode::SplitIsAt(const AnsiString& AText, int APosition) const {
  return static_cast<int>(textBeforeCaret_.size()) == APosition && SplitIsText(AText);
}

// Matcher and split must move together: one step back for the one character that changes sides.
void TkxMaskEditRegExprMode::MoveLeftOne() {
  if (textBeforeCaret_.empty()) return;
  matcher_->Prev();
  textAfterCaret_.insert(textAfterCaret_.begin(), textBeforeCaret_.back());
  textBeforeCaret_.pop_back();
}

// The split advances even if the matcher refuses the character, since the caret passes over it all
// the same.
void TkxMaskEditRegExprMode::MoveRightOne() {
  if (textAfterCaret_.empty()) return;
  char ch = textAfterCaret_[0];
  matcher_->Next(ch);
  textBeforeCaret_ += textAfterCaret_[0];
  textAfterCaret_.erase(0, 1);
}

// Takes the selection out of whichever half holds it and remembers the side for PutSelectionBack.
// A selection behind the split was never fed, so the matcher stays. One in front of it was, so it
// is stepped back: selection start 2, length 3 and split at 5 leave two characters before the
// caret and cost three steps. If the split is at neither end, nothing is cut.
void TkxMaskEditRegExprMode::CutSelection() {
  const int start = SelStart(), length = SelLength();
  const int before = static_cast<int>(textBeforeCaret_.size());
  if (start == before) {
    selectedText_ = textAfterCaret_.substr(0, length);
    textAfterCaret_.erase(0, selectedText_.size());
    selectionAtStart_ = true;
  } else if (start + length == before) {
    selectedText_ = textBeforeCaret_.substr(before - length);
    textBeforeCaret_.resize(before - length);
    for (int i = 0; i < length; ++i) matcher_->Prev();
    selectionAtStart_ = false;
  }
}

// Undoes CutSelection after a refused key. Text taken from before the caret is fed to the matcher
// again, so that it stands at the same place as before the cut.
void TkxMaskEditRegExprMode::PutSelectionBack() {
  if (selectionAtStart_) {
    textAfterCaret_.insert(0, selectedText_);
    return;
  }
  for (char c : selectedText_) {
    char ch = c;
    matcher_->Next(ch);
  }
  textBeforeCaret_ += selectedText_;
}

// Leaves the matcher behind the last accepted character of the tail. The caller has to take back
// the returned number of steps to bring it to the caret again.
int TkxMaskEditRegExprMode::FeedTail() {
  int fed = 0;
  for (char c : textAfterCaret_) {
    char ch = c;
    if (!matcher_->Next(ch)) break;
    ++fed;
  }
  return fed;
}

// A trial only: the matcher ends where it started. An empty tail fits.
bool TkxMaskEditRegExprMode::TailFits() {
  const int fed = FeedTail();
  for (int i = 0; i < fed; ++i) matcher_->Prev();
  return fed == static_cast<int>(textAfterCaret_.size());
}

// Removes the unfitting tail from the display value and puts the caret at the end of what is left.
// Where a key is still to be handled by the inner edit, it acts at that caret. False means that
// writing the value freed the mode.
bool TkxMaskEditRegExprMode::CutTail() {
  TkxCustomMaskEdit* edit = Edit();
  if (!edit || textAfterCaret_.empty()) {
    textAfterCaret_.clear();
    return true;
  }
  Variant value;
  edit->DataBinding()->GetDisplayValue(value);
  AnsiString text = VarToStr(value);
  const int start = std::min(SelStart(), static_cast<int>(text.size()));
  // Counted from the caret: "abcd" with the caret at 2 and the tail "cd" becomes "ab".
  text.erase(start, textAfterCaret_.size());
  // Writing the value back runs TextChanged, which starts the split over;
  // the split is rebuilt from the caret at the next key.
  const AnsiString before = textBeforeCaret_;
  TLiveToken alive(this);
  edit->DataBinding()->SetDisplayValue(Variant(text));
  if (!alive) return false;
  SetInnerSelStart(static_cast<int>(text.size()));
  textAfterCaret_.clear();
  if (textBeforeCaret_ != before) {
    textBeforeCaret_.clear();
    matcher_->Reset();
    resyncNeeded_ = true;
  }
  return true;
}

// Feeds the rest of the text so that the split stands at its end, where End puts the caret too;
// PressEnd shares this for that reason.
void TkxMaskEditRegExprMode::RegExprBeforeSelectAll() {
  Resync();
  for (char c : textAfterCaret_) {
    char ch = c;
    matcher_->Next(ch);
  }
  textBeforeCaret_ += textAfterCaret_;
  textAfterCaret_.clear();
}

void TkxMaskEditRegExprMode::BeforeSelectAll() {
  if (IsCompiled()) RegExprBeforeSelectAll();
}

// Starts the split over for the new text. Normally all of it goes behind the caret, and the next
// Resync walks to the real position. After a paste the split is moved behind the pasted part at
// once.
void TkxMaskEditRegExprMode::TextChanged(const AnsiString& AText) {
  if (!IsCompiled()) return;
  matcher_->Reset();
  const int pasted = PastedLength();
  if (pasted == 0 || AText.empty()) {
    textBeforeCaret_.clear();
    textAfterCaret_ = AText;
    return;
  }
  // With the selection start at 2, three characters pasted and the text "ab123cd", the count is 5
  // and the split becomes "ab123" and "cd". The limit keeps the count inside a text shorter than
  // that.
  const int count = std::min(SelStart() + pasted, static_cast<int>(AText.size()));
  textBeforeCaret_.clear();
  textAfterCaret_ = AText;
  for (int i = 0; i < count; ++i) MoveRightOne();
  // The length counts for one change only; left set, the next change would be split as a paste as
  // well.
  SetPastedLength(0);
}

// Puts the caret and the split at the end of the shown text and runs the matcher over it.
// AcceptText is called for its effect on the matcher; the accepted text is not used.
void TkxMaskEditRegExprMode::Resynchronize() {
  TkxMaskEditCustomMode::Resynchronize();
  if (!IsCompiled()) return;
  const AnsiString text = Text();
  SetInnerSelStart(static_cast<int>(text.size()));
  textBeforeCaret_ = text;
  textAfterCaret_.clear();
  matcher_->Reset();
  AnsiString accepted;
  matcher_->AcceptText(text, accepted);
}

// Nothing stands before the caret afterwards, so the matcher goes back to its start. The inner
// edit moves the caret itself.
bool TkxMaskEditRegExprMode::PressHome() {
  if (!IsCompiled()) return true;
  Resync();
  textAfterCaret_ = textBeforeCaret_ + textAfterCaret_;
  textBeforeCaret_.clear();
  matcher_->Reset();
  return true;
}

bool TkxMaskEditRegExprMode::PressEnd() {
  if (!IsCompiled()) return true;
  RegExprBeforeSelectAll();
  return true;
}

bool TkxMaskEditRegExprMode::PressLeft() {
  if (!IsCompiled()) return true;
  Resync();
  if (textBeforeCaret_.empty()) return true;
  const int start = SelStart(), length = SelLength();
  // Without Shift the arrow collapses the selection to its left end. A split at the right end
  // follows by the whole length: start 2, length 3 and split 5 give three steps back to 2. A split
  // already at the left end stays.
  if (length > 0 && !ShiftHeld()) {
    if (static_cast<int>(textBeforeCaret_.size()) == start + length)
      for (int i = 0; i < length; ++i) MoveLeftOne();
    return true;
  }
  MoveLeftOne();
  return true;
}

bool TkxMaskEditRegExprMode::PressRight() {
  if (!IsCompiled()) return true;
  Resync();
  if (textAfterCaret_.empty()) return true;
  const int start = SelStart(), length = SelLength();
  // The mirror of PressLeft: the selection collapses to its right end, so only a split at the left
  // end has to move.
  if (length > 0 && !ShiftHeld()) {
    if (static_cast<int>(textBeforeCaret_.size()) == start)
      for (int i = 0; i < length; ++i) MoveRightOne();
    return true;
  }
  MoveRightOne();
  return true;
}

// On true the inner edit inserts Ch, which the matcher may have rewritten. On false the key was
// refused, or the replacement was already made here.
bool TkxMaskEditRegExprMode::PressChar(char& Ch) {
  if (!IsCompiled()) return true;
  Resync();
  const bool hadSelection = SelLength() > 0;
  if (hadSelection) CutSelection();
  bool result;
  char ch = Ch;
  if (matcher_->Next(ch)) {
    Ch = ch;
    textBeforeCaret_ += Ch;
    result = true;
    if (!TailFits()) {
      // The selection has to be replaced before the tail is cut, because CutTail counts from the
      // caret and moves it, which would lose the selection. Without a selection the tail goes
      // first and the inner edit then types Ch at the end.
      if (hadSelection) {
        if (!SendText(AnsiString(1, Ch))) return false;
        result = false;
      }
      if (!CutTail()) return false;
    }
  } else {
    if (hadSelection) PutSelectionBack();
    BeepOnError();
    result = false;
  }
  selectedText_.clear();
  return result;
}

bool TkxMaskEditRegExprMode::PressBackspace() {
  if (!IsCompiled()) return true;
  Resync();
  if (SelLength() > 0) {
    CutSelection();
    selectedText_.clear();
    if (!TailFits()) {
      if (DeleteSelection()) CutTail();
      return false;
    }
    return true;
  }
  // The matcher steps back before the tail is tried, as the tail would then follow the shorter
  // text. If it does not fit, CutTail leaves the caret behind the character to delete, and the
  // inner edit still handles the key: "abcd" with the caret at 2 becomes "ab", then "a".
  if (!textBeforeCaret_.empty()) {
    matcher_->Prev();
    if (TailFits())
      textBeforeCaret_.pop_back();
    else if (!CutTail())
      return false;
  }
  return true;
}

bool TkxMaskEditRegExprMode::PressDelete() {
  if (!IsCompiled()) return true;
  Resync();
  if (SelLength() > 0) {
    CutSelection();
    selectedText_.clear();
    if (!TailFits()) {
      if (DeleteSelection()) CutTail();
      return false;
    }
    return true;
  }
  if (!textAfterCaret_.empty()) {
    textAfterCaret_.erase(0, 1);
    if (!TailFits()) {
      // CutTail leaves the caret behind the deleted character, which the
      // inner edit then deletes.
      if (!CutTail()) return false;
      // With "abcd" and the caret at 1 the remaining tail is "cd", so CutTail erases two
      // characters from 1 and leaves "ad" with the caret at 2. Moved to 1, the inner edit's Delete
      // takes the "d", and "a" remains.
      const int start = SelStart();
      if (start > 0) SetInnerSelStart(start - 1);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// TkxMaskEditRegExprExMode

TkxMaskEditRegExprExMode::TkxMaskEditRegExprExMode(TkxCustomMaskEdit* AEdit,
                                                   TkxCustomMaskEditProperties* AProperties)
    : TkxMaskEditRegExprMode(AEdit, AProperties) {
  // Switched on before the handlers are attached, while no mask is compiled yet, so this mode
  // receives no events from it.
  matcher_->SetAutoComplete(true);
  matcher_->OnAutoInsert = TkxRegExprAutoInsertEvent(this, &TkxMaskEditRegExprExMode::AutoInserted);
  matcher_->OnAutoRemove = TkxRegExprAutoRemoveEvent(this, &TkxMaskEditRegExprExMode::AutoRemoved);
}

void TkxMaskEditRegExprExMode::CompileMask(const AnsiString& AMask) {
  Clear();
  TkxMaskEditRegExprMode::CompileMask(AMask);
  // The standard mode's rule: a mode without an editor window yet gives
  // the initial value once it has one.
  SetNeedsInitialValue(!Edit() || !Edit()->InnerControl());
}

// Finds the characters every input must begin with, using a temporary matcher so that the live one
// keeps its place. If a match can only begin with "(", the result is "(". A mask that does not
// compile gives an empty text.
AnsiString TkxMaskEditRegExprExMode::LeadingForced() {
  TkxRegExpr temporary;
  SyncCase();
  temporary.SetCaseInsensitive(matcher_->CaseInsensitive());
  try {
    CompileInto(&temporary, Mask());
  } catch (const Exception&) {
    return AnsiString();
  }
  if (!temporary.IsCompiled()) return AnsiString();
  collected_.clear();
  // The handler must be in place before autocompletion is switched on, because the switch itself
  // reports the forced characters.
  temporary.OnAutoInsert = TkxRegExprAutoInsertEvent(this, &TkxMaskEditRegExprExMode::CollectInto);
  temporary.SetAutoComplete(true);
  temporary.OnAutoInsert = TkxRegExprAutoInsertEvent();
  AnsiString result = collected_;
  collected_.clear();
  return result;
}

AnsiString TkxMaskEditRegExprExMode::GetEmptyText() { return LeadingForced(); }

AnsiString TkxMaskEditRegExprExMode::FormatText(const AnsiString& AText) {
  if (!IsCompiled()) return GetEmptyText();
  AnsiString result;
  Quietly([&] {
    Clear();
    result = TkxMaskEditRegExprMode::FormatText(AText);
    Clear();
  });
  // The body ends with Clear, so the text added here was gathered as Quietly finished: the
  // characters forced after the formatted text.
  return result + autoInsertedText_;
}

bool TkxMaskEditRegExprExMode::IsTextValid(const AnsiString& AText) {
  if (AText.empty()) return true;
  if (!IsCompiled()) return false;
  // The untouched input, consisting of the leading forced characters alone, counts as valid
  // although it may not complete the mask.
  if (AText == LeadingForced()) return true;
  TkxRegExpr fresh;
  SyncCase();
  fresh.SetCaseInsensitive(matcher_->CaseInsensitive());
  try {
    CompileInto(&fresh, Mask());
  } catch (const Exception&) {
    return false;
  }
  fresh.Reset();
  for (char c : AText) {
    char ch = c;
    if (!fresh.Next(ch)) return false;
  }
  return (Properties() && Properties()->IgnoreMaskBlank()) || fresh.IsComplete();
}

void TkxMaskEditRegExprExMode::InitEditValue() {
  if (!NeedsInitialValue() || !Edit()) return;
  // Cleared before the value is changed, so that a call arriving during the change does not set
  // the initial value again.
  SetNeedsInitialValue(false);
  Edit()->ChangeEditValue(Variant(LeadingForced()));
}

void TkxMaskEditRegExprExMode::TextChanged(const AnsiString& AText) {
  if (!IsCompiled()) return;
  Quietly([&] {
    matcher_->Reset();
    for (char c : AText) {
      char ch = c;
      matcher_->Next(ch);
    }
    Clear();
  });
  // The split is first put at the end, together with the characters forced there. Resync then
  // compares it with the text really shown and walks to the caret.
  textBeforeCaret_ = AText + autoInsertedText_;
  textAfterCaret_.clear();
  Clear();
  if (InnerEdit()) {
    resyncNeeded_ = true;
    Resync();
  }
  SetPastedLength(0);
}

// Moves the split over one character and the forced ones it brings. If "1" brings ")", the tail
// "1)23" gives up "1)" in one go. A refused character moves alone, and the count never exceeds the
// tail.
void TkxMaskEditRegExprExMode::UnitRight() {
  if (textAfterCaret_.empty()) return;
  Clear();
  char ch = textAfterCaret_[0];
  const bool accepted = matcher_->Next(ch);
  size_t count = 1 + (accepted ? autoInsertedText_.size() : 0);
  count = std::min(count, textAfterCaret_.size());
  textBeforeCaret_ += textAfterCaret_.substr(0, count);
  textAfterCaret_.erase(0, count);
  Clear();
}

// Steps back over one unit: the characters reported as removed and the one that brought them. From
// "12)" with one removed, "2)" moves behind the caret. When the matcher reaches its start, all of
// the text before goes, including leading forced characters.
void TkxMaskEditRegExprExMode::UnitLeft() {
  if (textBeforeCaret_.empty()) return;
  Clear();
  matcher_->Prev();
  size_t count = static_cast<size_t>(autoRemovedCount_) + 1;
  if (matcher_->IsAtStart() || count > textBeforeCaret_.size()) count = textBeforeCaret_.size();
  const size_t keep = textBeforeCaret_.size() - count;
  textAfterCaret_.insert(0, textBeforeCaret_.substr(keep));
  textBeforeCaret_.erase(keep);
  Clear();
}

// Brings the split to the selection without leaving either end inside a unit. The start snaps left
// and the end snaps right, and the inner edit's selection is adjusted to match. With a selection,
// the split finishes at its end.
void TkxMaskEditRegExprExMode::Resync() {
  if (!HasWindow() || !IsCompiled()) return;
  SyncCase();
  const AnsiString text = Text();
  if (textBeforeCaret_.empty() && textAfterCaret_.empty() && !text.empty()) {
    textAfterCaret_ = text;
    matcher_->Reset();
    resyncNeeded_ = true;
  }
  // The split stands at the start of the selection, or at its end once a
  // resync has snapped that end to a unit; anything else was set straight in
  // the inner edit.
  const int start = SelStart(), length = SelLength();
  if (!resyncNeeded_ && (SplitIsAt(text, start) || (length > 0 && SplitIsAt(text, start + length))))
    return;
  if (!SplitIsText(text)) {
    textBeforeCaret_.clear();
    textAfterCaret_ = text;
    matcher_->Reset();
  }
  resyncNeeded_ = false;
  auto size = [this] { return static_cast<int>(textBeforeCaret_.size()); };
  while (size() < start && !textAfterCaret_.empty()) {
    UnitRight();
    // The start lay inside a unit. For "1)" at 0 to 2 and a start of 1, the step right reaches 2,
    // the step left returns to 0, and the selection start becomes 0.
    if (size() > start) {
      UnitLeft();
      SetInnerSelStart(size());
      break;
    }
  }
  while (size() > start) {
    UnitLeft();
    if (size() < start) {
      SetInnerSelStart(size());
      break;
    }
  }
  const int selStart = SelStart();
  const int selEnd = selStart + SelLength();
  if (selEnd > size()) {
    while (size() < selEnd && !textAfterCaret_.empty()) UnitRight();
    SetInnerSelLength(size() - selStart);
  }
}

// Expects the whole tail to have been fed already, so that autocompletion reports what is forced
// behind it. That text is inserted after the tail, and matcher and caret then return to where the
// edit happened.
bool TkxMaskEditRegExprExMode::ReinsertTail() {
  const int caret = SelStart();
  Clear();
  matcher_->SetAutoComplete(true);
  const AnsiString forced = autoInsertedText_;
  Clear();
  textAfterCaret_ += forced;
  if (!forced.empty()) {
    // For caret 3, tail "45" and forced "-" the tail is now "45-", and the insertion point is 3 +
    // 3 - 1 = 5, behind the "5".
    SetInnerSelStart(caret + static_cast<int>(textAfterCaret_.size() - forced.size()));
    if (!SendText(forced)) return false;
  }
  matcher_->SetAutoComplete(false);
  for (size_t i = 0; i < textAfterCaret_.size(); ++i) matcher_->Prev();
  SetInnerSelStart(caret);
  return true;
}

// Runs after a change made in the inner edit: completes a tail that still fits and cuts one that
// does not. False means the mode is gone, which is why Clear is skipped on the first return.
bool TkxMaskEditRegExprExMode::AfterEditRepair() {
  bool alive = true;
  // The tail is fed once: where all of it fits, the forced characters after
  // it follow from there.
  if (!Quietly([this, &alive] {
        const int fed = FeedTail();
        if (fed == static_cast<int>(textAfterCaret_.size())) {
          alive = ReinsertTail();
          return;
        }
        for (int i = 0; i < fed; ++i) matcher_->Prev();
        alive = CutTail();
      }))
    return false;
  Clear();
  return alive;
}

void TkxMaskEditRegExprExMode::BeforeSelectAll() {
  if (!IsCompiled()) return;
  Quietly([this] { TkxMaskEditRegExprMode::BeforeSelectAll(); });
  Clear();
}

bool TkxMaskEditRegExprExMode::PressHome() {
  if (!IsCompiled()) return true;
  Resync();
  Clear();
  TkxMaskEditRegExprMode::PressHome();
  return true;
}

bool TkxMaskEditRegExprExMode::PressEnd() {
  if (!IsCompiled()) return true;
  Resync();
  Clear();
  Quietly([this] { TkxMaskEditRegExprMode::PressEnd(); });
  Clear();
  return true;
}

void TkxMaskEditRegExprExMode::CutSelection() {
  Quietly([this] { TkxMaskEditRegExprMode::CutSelection(); });
  // Forced characters recorded as Quietly finished are not part of the split, so the matcher steps
  // back to stand at the caret again.
  if (!autoInsertedText_.empty()) {
    matcher_->Prev();
    Clear();
  }
}

void TkxMaskEditRegExprExMode::PutSelectionBack() {
  Quietly([this] { TkxMaskEditRegExprMode::PutSelectionBack(); });
  if (!autoInsertedText_.empty()) {
    matcher_->Prev();
    Clear();
  }
}

bool TkxMaskEditRegExprExMode::PressLeft() {
  if (!IsCompiled()) return true;
  Resync();
  Clear();
  const int start = SelStart(), length = SelLength();
  const bool shift = ShiftHeld();
  if (length > 0 && !shift && static_cast<int>(textBeforeCaret_.size()) == start + length) {
    Quietly([this] { TkxMaskEditRegExprMode::PressLeft(); });
    if (!autoInsertedText_.empty()) matcher_->Prev();
    Clear();
    return true;
  }
  if (length > 0 && !shift && static_cast<int>(textBeforeCaret_.size()) == start) return true;
  if (textBeforeCaret_.empty()) return true;
  TkxMaskEditRegExprMode::PressLeft();
  int count = autoRemovedCount_;
  // When only leading forced characters were passed, no typed one belongs to them, and the base
  // method has already moved one. With "(" and the caret at 1, the count of 1 drops to 0 and the
  // key alone does the move.
  if (matcher_->IsAtStart() && count == (start == 0 ? length : start)) --count;
  count = std::min(count, static_cast<int>(textBeforeCaret_.size()));
  if (count > 0) {
    textAfterCaret_.insert(0, textBeforeCaret_.substr(textBeforeCaret_.size() - count));
    textBeforeCaret_.resize(textBeforeCaret_.size() - count);
    // The key itself moves the caret by one, so only the extra characters need keys of their own.
    // For "12)" with the caret at 3, one is sent and the key makes the second step, to 1.
    for (int i = 0; i < count; ++i)
      if (!Send(VK_LEFT)) return true;
  }
  Clear();
  return true;
}

bool TkxMaskEditRegExprExMode::PressRight() {
  if (!IsCompiled()) return true;
  Resync();
  Clear();
  const int start = SelStart(), length = SelLength();
  const bool shift = ShiftHeld();
  if (length > 0 && !shift && static_cast<int>(textBeforeCaret_.size()) == start) {
    Quietly([this] { TkxMaskEditRegExprMode::PressRight(); });
    Clear();
    return true;
  }
  if (length > 0 && !shift && static_cast<int>(textBeforeCaret_.size()) == start + length)
    return true;
  if (textAfterCaret_.empty()) return true;
  TkxMaskEditRegExprMode::PressRight();
  // Copied before Clear empties it. One extra key is sent for each forced character; the user's
  // own key passes the character that brought them.
  const AnsiString forced = autoInsertedText_;
  Clear();
  for (size_t i = 0; i < forced.size() && !textAfterCaret_.empty(); ++i) {
    textBeforeCaret_ += textAfterCaret_[0];
    textAfterCaret_.erase(0, 1);
    if (!Send(VK_RIGHT)) return true;
  }
  return true;
}

// Protects the leading forced characters from a selection that starts at 0; called after
// CutSelection. With "(" forced and "(12" selected, "(" stays before the caret, "12" returns to
// the tail and the selection becomes start 1, length 2. On true the caller runs again with the
// smaller selection, which no longer starts at 0, so it does not repeat endlessly.
bool TkxMaskEditRegExprExMode::KeepLeadingForced() {
  if (SelStart() != 0) return false;
  const AnsiString leading = LeadingForced();
  if (leading.empty()) return false;
  // The selected text after the forced characters goes back behind the
  // caret; the selection shrinks to start after them.
  const AnsiString selected = selectedText_;
  const int length = SelLength();
  const int keep = std::min(static_cast<int>(leading.size()), static_cast<int>(selected.size()));
  selectedText_.clear();
  Quietly([&] {
    matcher_->Reset();
    textBeforeCaret_.clear();
    for (int i = 0; i < keep; ++i) {
      char ch = selected[i];
      matcher_->Next(ch);
      textBeforeCaret_ += selected[i];
    }
  });
  Clear();
  textAfterCaret_.insert(0, selected.substr(keep));
  if (keep == 0) return false;
  SetInnerSelStart(keep);
  SetInnerSelLength(std::max(0, length - keep));
  return true;
}

// With a compiled mask the result is false, as the character is written here. It goes to the inner
// edit together with its forced followers as one change: "3" that brings ")" is sent as "3)".
bool TkxMaskEditRegExprExMode::PressChar(char& Ch) {
  if (!IsCompiled()) return true;
  Resync();
  Clear();
  bool hadSelection = SelLength() > 0;
  if (hadSelection) {
    CutSelection();
    if (KeepLeadingForced()) return PressChar(Ch);
  }
  char ch = Ch;
  Clear();
  if (matcher_->Next(ch)) {
    Ch = ch;
    const AnsiString forced = autoInsertedText_;
    Clear();
    textBeforeCaret_ += Ch;
    textBeforeCaret_ += forced;
    if (!SendText(AnsiString(1, Ch) + forced)) return false;
    if (!AfterEditRepair()) return false;
  } else {
    if (hadSelection) PutSelectionBack();
    BeepOnError();
  }
  selectedText_.clear();
  Clear();
  return false;
}

bool TkxMaskEditRegExprExMode::PressBackspace() {
  if (!IsCompiled()) return true;
  Resync();
  Clear();
  if (SelLength() > 0) {
    CutSelection();
    if (KeepLeadingForced()) return PressBackspace();
    selectedText_.clear();
    if (DeleteSelection()) AfterEditRepair();
    return false;
  }
  if (!textBeforeCaret_.empty()) {
    Clear();
    matcher_->Prev();
    const int start = SelStart();
    // If the steps taken back equal the caret position, no typed character is left to delete. The
    // matcher is fed again and the key is refused with a beep.
    if (matcher_->IsAtStart() && start == autoRemovedCount_) {
      // Everything before the caret was forced.
      Clear();
      Quietly([this] {
        char ch = textBeforeCaret_[0];
        matcher_->Next(ch);
      });
      Clear();
      BeepOnError();
      return false;
    }
    // The forced characters go together with the one that brought them: in "12)" with the caret at
    // 3, one was removed automatically, so two are deleted and "1" remains.
    const int count = std::min(autoRemovedCount_ + 1, static_cast<int>(textBeforeCaret_.size()));
    Clear();
    textBeforeCaret_.resize(textBeforeCaret_.size() - count);
    if (!DeleteAtCaret(count, false)) return false;
    AfterEditRepair();
  }
  return false;
}

bool TkxMaskEditRegExprExMode::PressDelete() {
  if (!IsCompiled()) return true;
  Resync();
  Clear();
  if (SelLength() > 0) return PressBackspace();
  if (textAfterCaret_.empty()) return false;
  // At the start of the text the next character is a leading forced one, which may not be deleted.
  if (SelStart() == 0 && !LeadingForced().empty()) {
    BeepOnError();
    return false;
  }
  Clear();
  // Feeds the next character only to learn what it forces, so that both are deleted together: the
  // tail "3)4" loses "3)" and keeps "4". A refused character is deleted alone.
  char ch = textAfterCaret_[0];
  const bool accepted = matcher_->Next(ch);
  const AnsiString forced = accepted ? autoInsertedText_ : AnsiString();
  Clear();
  const size_t count = std::min(1 + forced.size(), textAfterCaret_.size());
  if (!DeleteAtCaret(static_cast<int>(count), true)) return false;
  textAfterCaret_.erase(0, count);
  // Back over the character and the forced ones it brought.
  if (accepted) matcher_->Prev();
  Clear();
  AfterEditRepair();
  return false;
}

KL_CLASS_IMPL(TkxMaskEditRegExprMode)
KL_CLASS_IMPL(TkxMaskEditRegExprExMode)
