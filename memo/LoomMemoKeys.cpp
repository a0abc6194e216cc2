// The memo's keyboard: key-down messages move the caret, select, delete and
// run clipboard and format commands; character messages type text, line
// breaks and tabs. A move puts a work navigator on its target first; one
// common step then takes the caret there.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "Forms.h"
#include "LoomMemo.h"
#include "LoomNavigator.h"

namespace {

// Means that no x is kept: the next vertical move then takes the caret's present x. Left, Right,
// Home, End and the deleting keys set it.
constexpr int kNoKeptX = static_cast<int>(0x80000000u);

// Callers treat these bytes as codes only while StaticFormat() holds; otherwise they are stepped
// over like other characters.
bool IsKeyCode(char C) { return C == 1 || C == 2 || C == 3 || C == 4 || C == 21; }
bool IsKeyBlank(char C) { return C == ' ' || C == '\t'; }
bool IsArrowKey(WORD Key) {
  return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN;
}

// Counts characters, not columns: a tab followed by two spaces gives 3. An empty string gives 0.
int KeyLeadingBlanks(const AnsiString& S) {
  int n = 0;
  while (n < static_cast<int>(S.size()) && IsKeyBlank(S[static_cast<size_t>(n)])) ++n;
  return n;
}

// A navigator of the memo's in no list: a key's target, which no edit meets.
class TKeyNavigator {
 public:
  // Created without an owner, so the destructor has to free it; copying is ruled out because two
  // copies would free the same navigator.
  explicit TKeyNavigator(TLoomMemo* Memo) : nav_(Create<TLoomNavigator>(nullptr)) {
    nav_->AttachMemo(Memo);
  }
  ~TKeyNavigator() { nav_->Free(); }
  TKeyNavigator(const TKeyNavigator&) = delete;
  TKeyNavigator& operator=(const TKeyNavigator&) = delete;
  TLoomNavigator* operator->() const { return nav_; }
  TLoomNavigator* get() const { return nav_; }

 private:
  TLoomNavigator* nav_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Key down

void TLoomMemo::KeyDown(WORD& Key, TShiftState Shift) {
  // Key is the caller's variable. Zero on return means the key was used up here; its old value
  // means it is left to others. Most moves put a work navigator on the target and end in
  // FinishMove.
  TLiveToken alive(this);
  // 1.
  TCustomControl::KeyDown(Key, Shift);
  if (!alive) return;
  const bool shiftAlt = Shift == TShiftState{ssShift, ssAlt};
  // Shift+Alt raises the flag, and it stays up while Alt is held. KeyPress then drops the
  // character that comes with the key.
  swallowChar_ = (swallowChar_ && Shift.Contains(ssAlt)) || shiftAlt;
  if (Key == 0) return;
  // 2.
  if (updateLock_ > 0) return;
  // 3.
  if (dragMoving_) {
    if (Key == VK_CONTROL) {
      if (!dropRefused_ && DragCopyCursor()) ::SetCursor(DragCopyCursor());
    } else if (Key == VK_ESCAPE) {
      dragMoving_ = false;
      if (Screen) Screen->SetCursor(crDefault);
      SetCursor(Cursor());
      SetSelStart(mouseNav_->Pos());
    }
    return;
  }
  // 4. Held keys repeat: their scrolls are not animated.
  scrollNoAnim_ = true;
  // The destructor turns the animation back on along each return below, and leaves the memo alone
  // if a handler freed it.
  struct TEndKey {
    TLoomMemo* memo;
    TLiveToken& alive;
    ~TEndKey() {
      if (alive) memo->SetScrollWithoutAnimation(false);
    }
  } endKey{this, alive};
  // 5.
  if (displayOnly_) {
    DisplayOnlyKey(Key, Shift);
    return;
  }
  const bool shift = Shift.Contains(ssShift);
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool alt = Shift.Contains(ssAlt);
  // 6.
  if (ctrl && !alt && !readOnly_ && enableHotKeys_) {
    const WORD hot = Key;
    // Taken before the command runs, so each case can return straight away. A combination without
    // a case gets its value back and goes on, as Ctrl+Home does.
    Key = 0;
    switch (hot) {
      case 'B':
        return ToggleBold();
      case 'I':
        return ToggleItalic();
      case 'U':
        return ToggleUnderline();
      case 'H':
        return ToggleHighlight();
      case 'F':
        return ToggleAltFont();
      case 'P':
        // A line of its own, empty: a control character there would be an
        // invisible byte in the notes and everything made from them.
        return SetSelText(AnsiString("\r\n\r\n"));
      case 'T':
        return SetSelText(AnsiString("\t"));
      case 'Z':
        if (shift)
          Redo();
        else
          Undo();
        return;
      default:
        Key = hot;
        break;
    }
  }
  // 7.
  if (Key > 47) return;
  // The moves below work with display lines, which are right only for a paragraph that has been
  // laid out.
  FormatCaretParagraph();
  if (!alive) return;
  TKeyNavigator work(this);
  work->Assign(caret_);
  // 8.
  if (shiftAlt && IsArrowKey(Key) && options_.Contains(lmoBlockSelection) && !wordWrap_ &&
      !columnBlock_) {
    columnBlock_ = true;
    // The block begins with no width. Virtual spaces count as columns: offset 4 with 3 virtual
    // spaces starts it at column 7.
    blockAnchorCol_ = blockCaretCol_ = caret_->ParOffset() + virtualSpaces_;
  }
  // 9.
  const WORD key = Key;
  // Consumed unless a case puts it back. Alt+Tab, Left at the start of the text, Up on the first
  // line and keys without a case do so; a plain break leaves 0.
  Key = 0;
  const int lh = std::max(1, metrics_.LineHeight);
  const int P = std::max(1, metrics_.LinesPerPage);
  auto caretOnScreen = [&] {
    return HasDisplay() && caretY_ + lh > metrics_.TextTop && caretY_ < ClientHeight();
  };
  switch (key) {
    case VK_BACK:
      if (readOnly_) break;
      return KeyBackspace(Shift);
    case VK_TAB:
      // Consumed: the character message inserts the tab.
      if (alt) Key = key;
      return;
    case VK_PRIOR: {
      if (alt) break;
      work->SetDisplayLine(std::max(caret_->DisplayLine() - P, 0));
      FormatParagraphs(work->ParIndex(), caret_->ParIndex(), false, false);
      if (!alive) return;
      if (!ctrl && caretOnScreen()) {
        // One line less than a page, so that a line of the old page stays in view. Ctrl moves the
        // caret without this scroll.
        ScrollTo(std::max(metrics_.VertOffset - (P - 1) * lh, 0), metrics_.HorzOffset, scrollTime_);
        if (!alive) return;
      }
      work->SetDisplayLine(std::max(caret_->DisplayLine() - P + 1, 0));
      MoveVertically(work.get(), shift);
      return FinishMove(work->Pos(), shift, work->AtLineEnd());
    }
    case VK_NEXT: {
      if (alt) break;
      const int last = paragraphs_->DisplayLineCount - 1;
      work->SetDisplayLine(std::min(caret_->DisplayLine() + P - 1, last));
      FormatParagraphs(caret_->ParIndex(), work->ParIndex(), false, false);
      if (!alive) return;
      if (!ctrl && caretOnScreen()) {
        const int limit =
            std::max(paragraphs_->DisplayLineCount * lh - ClientHeight() + metrics_.TextTop + 3, 0);
        ScrollTo(std::clamp(metrics_.VertOffset + (P - 1) * lh, 0, limit), metrics_.HorzOffset,
                 scrollTime_);
        if (!alive) return;
      }
      work->SetDisplayLine(
          std::min(caret_->DisplayLine() + P - 1, paragraphs_->DisplayLineCount - 1));
      MoveVertically(work.get(), shift);
      return FinishMove(work->Pos(), shift, work->AtLineEnd());
    }
    case VK_END:
    case VK_HOME:
      if (alt) break;
      virtualSpaces_ = 0;
      CollapseForMove(shift);
      keptCaretX_ = kNoKeptX;
      // Assigned again, because CollapseForMove may have changed the selection the caret belongs
      // to.
      work->Assign(caret_);
      // With Ctrl the move goes to an end of the text, otherwise to an end of the display line.
      // INT_MAX / 2 lies past the end of a line and still leaves room to add an offset without
      // overflow.
      if (ctrl)
        work->SetPos(key == VK_END ? TextLength() : 0);
      else
        work->SetLineOffset(key == VK_END ? INT_MAX / 2 : 0);
      return FinishMove(work->Pos(), shift, work->AtLineEnd());
    case VK_LEFT:
      if (alt && !columnBlock_) break;
      if (!KeyLeft(work.get(), Shift)) {
        Key = key;
        return;
      }
      return FinishMove(work->Pos(), shift, work->AtLineEnd());
    case VK_RIGHT:
      if (alt && !columnBlock_) break;
      KeyRight(work.get(), Shift);
      return FinishMove(work->Pos(), shift, work->AtLineEnd());
    case VK_UP: {
      if (alt && !columnBlock_) break;
      const int line = caret_->DisplayLine();
      if (line == 0) {
        // Left to the form (to move the focus, for one).
        Key = key;
        return;
      }
      const int par = caret_->ParIndex();
      // The line above belongs to the previous paragraph, whose last line is known only after its
      // layout. The target is taken from the caret's line afterwards, since that layout may have
      // shifted it.
      if (caret_->LineInParagraph() == 0 && par > 0) {
        FormatParagraphs(par - 1, par - 1, false, false);
        if (!alive) return;
      }
      work->SetDisplayLine(caret_->DisplayLine() - 1);
      MoveVertically(work.get(), shift);
      return FinishMove(work->Pos(), shift, work->AtLineEnd());
    }
    case VK_DOWN: {
      if (alt && !columnBlock_) break;
      // On the last line the key counts as used, unlike Up on the first line, which is handed
      // back.
      if (caret_->DisplayLine() >= paragraphs_->DisplayLineCount - 1) return;
      const int par = caret_->ParIndex();
      // Leaving the paragraph downwards: the next one is laid out first, so that the x lookup in
      // it meets real lines.
      if (caret_->LineInParagraph() == caret_->Paragraph()->LineCountOf() - 1 &&
          par + 1 < paragraphs_->Count()) {
        FormatParagraphs(par + 1, par + 1, false, false);
        if (!alive) return;
      }
      work->SetDisplayLine(caret_->DisplayLine() + 1);
      MoveVertically(work.get(), shift);
      return FinishMove(work->Pos(), shift, work->AtLineEnd());
    }
    case VK_INSERT:
      if (alt) break;
      if (shift && !readOnly_) {
        PasteFromClipboard();
      } else if (ctrl) {
        CopyToClipboard();
      } else if (options_.Contains(lmoInsertKeyActive)) {
        SetOverwrite(!overwrite_);
        if (OnStyleChange) OnStyleChange(this);
      }
      return;
    case VK_DELETE:
      if (readOnly_) break;
      return KeyDelete(Shift);
    default:
      // Every other key up to 47 goes on unchanged.
      Key = key;
      return;
  }
}

// An unshifted move drops the selection unless blocks are persistent. The block's lines are
// invalidated while columnBlock_ is still set, because afterwards they no longer count as a column
// block.
void TLoomMemo::CollapseForMove(bool Shift) {
  if (Shift || options_.Contains(lmoPersistentBlocks)) return;
  if (columnBlock_) {
    InvalidateBlockLines();
    columnBlock_ = false;
  }
  SetSelLength(0);
}

// Keeps the caret in its column across shorter lines: from x 200 over a line that ends at 80, the
// next long line is entered at 200 again. Work must already stand on the target line; this picks
// the place within it.
void TLoomMemo::MoveVertically(TLoomNavigator* Work, bool Shift) {
  virtualSpaces_ = 0;
  CollapseForMove(Shift);
  if (keptCaretX_ == kNoKeptX ||
      (!wordWrap_ && options_.Contains(lmoPutExtraSpaces) && !options_.Contains(lmoKeepColumnPos)))
    keptCaretX_ = caretX_;
  if (!HasDisplay()) return;
  Work->SetFromX(keptCaretX_);
  // A short line: the rest up to the kept x becomes virtual spaces.
  if ((columnBlock_ || options_.Contains(lmoKeepColumnPos)) &&
      (!Shift || columnBlock_ || options_.Contains(lmoPersistentBlocks))) {
    const int off = Work->ParOffset();
    const ParagraphRec* p = Work->Paragraph();
    // At a tab the caret also has empty space to its right, so it is treated like the end of the
    // line.
    if (off >= p->GetLength() || p->Text[off] == '\t') {
      const int x = Work->PixelX();
      // With a kept x of 200, a line end at 80 and spaces 8 wide this gives 15 virtual spaces.
      if (keptCaretX_ > x) virtualSpaces_ = (keptCaretX_ - x) / std::max(1, metrics_.SpaceWidth);
    }
  }
}

// Carries the caret to Target and the selection with it. selLength_ is signed: caret position plus
// selLength_ is the fixed end of the selection. caret_ therefore points to the end navigator when
// the length is negative and to the start navigator otherwise.
void TLoomMemo::FinishMove(int Target, bool Shift, bool AtLineEnd) {
  TLiveToken alive(this);
  const bool persistent = options_.Contains(lmoPersistentBlocks);
  if (Shift) {
    if (persistent) {
      if (caret_ == selStartNav_) {
        // Rebuilt from the two navigators by the same sign rule, since the block may have stayed
        // while the caret went elsewhere.
        selLength_ = selEndNav_->Pos() - selStartNav_->Pos();
      } else if (caret_ == selEndNav_) {
        selLength_ = selStartNav_->Pos() - selEndNav_->Pos();
      } else {
        // A free caret drops the block and starts a new one where it stands.
        InvalidateSelection();
        columnBlock_ = false;
        selLength_ = 0;
        selStartNav_->Assign(savedCaretNav_);
        selEndNav_->Assign(savedCaretNav_);
        caret_ = selStartNav_;
      }
    }
    if (columnBlock_) InvalidateBlockLines();
    // Read before the navigators move, so that the repaint covers the line left as well as the
    // line reached.
    const int oldLine = caret_->DisplayLine();
    // From caret 10 without a selection to 14: the length becomes -4, the block is 10 to 14 and
    // the caret its end. On to 7: -4 + 14 - 7 = 3, the block is 7 to 10 and the caret its start.
    selLength_ += caret_->Pos() - Target;
    if (selLength_ < 0) {
      selStartNav_->SetPos(Target + selLength_);
      selEndNav_->SetPos(Target);
      caret_ = selEndNav_;
    } else {
      selStartNav_->SetPos(Target);
      selEndNav_->SetPos(Target + selLength_);
      caret_ = selStartNav_;
    }
    caret_->SetAtLineEnd(AtLineEnd);
    if (columnBlock_)
      InvalidateBlockLines();
    else
      InvalidateLines(oldLine, caret_->DisplayLine(), false);
  } else if (selLength_ != 0 && persistent) {
    // The block stays; only the caret goes.
    savedCaretNav_->SetPos(Target);
    caret_ = savedCaretNav_;
    caret_->SetAtLineEnd(AtLineEnd);
  } else {
    // The spaces were worked out for this target by the caller, so they are set aside while the
    // selection is dropped and the navigators move.
    const int spaces = virtualSpaces_;
    SetSelLength(0);
    selStartNav_->SetPos(Target);
    selEndNav_->SetPos(Target);
    selStartNav_->SetAtLineEnd(AtLineEnd);
    selEndNav_->SetAtLineEnd(AtLineEnd);
    caret_ = selStartNav_;
    virtualSpaces_ = spaces;
  }
  caretMoved_ = true;
  UpdateCaret(false);
  if (!alive) return;
  if (columnBlock_ && Shift) {
    // Worked out after UpdateCaret, when caretX_ belongs to the new place. From a caret x of 208,
    // no horizontal offset, a margin of 8 and spaces 8 wide comes column 25.
    blockCaretCol_ = HasDisplay() ? (caretX_ + metrics_.HorzOffset - leftMargin_) /
                                        std::max(1, metrics_.SpaceWidth)
                                  : caret_->ParOffset() + virtualSpaces_;
    InvalidateBlockLines();
  }
  ScrollInView();
  if (!alive) return;
  keyUpSeen_ = false;
  // Windows hands out paint messages when no other input waits, so a held key would put the
  // repaint off; this paints at once.
  if (HandleAllocated()) Update();
  if (!alive) return;
  scrollNoAnim_ = false;
}

void TLoomMemo::DisplayOnlyKey(WORD Key, TShiftState Shift) {
  const int T = TopLine();
  const int P = std::max(1, metrics_.LinesPerPage);
  const int B = std::max(LineCount() - P + 1, 0);
  // A widest line of 900, a right margin of 10 and a window of 500 leave 410 pixels to scroll; if
  // the text fits, 0.
  const int W = std::max(metrics_.WidestLine + rightMargin_ - ClientWidth(), 0);
  const int step = ClientWidth() / 5 + 1;
  const int h = metrics_.HorzOffset;
  const bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_PRIOR:
      return SetTopLine(ctrl ? 0 : std::max(T - P + 1, 0));
    case VK_NEXT:
      return SetTopLine(ctrl ? B : std::min(T + P - 1, B));
    case VK_END:
      return SetHorzOffset(W);
    case VK_HOME:
      return SetHorzOffset(0);
    case VK_LEFT:
      return SetHorzOffset(std::max(h - step, 0));
    case VK_RIGHT:
      return SetHorzOffset(std::min(h + step, W));
    case VK_UP:
      return SetTopLine(std::max(T - 1, 0));
    case VK_DOWN:
      return SetTopLine(std::min(T + 1, B));
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Left and right

bool TLoomMemo::KeyLeft(TLoomNavigator* Work, TShiftState Shift) {
  // Puts Work one step to the left of the caret. False means the caret stood at the start of the
  // text with no virtual spaces; KeyDown then hands the key back.
  keptCaretX_ = kNoKeptX;
  CollapseForMove(Shift.Contains(ssShift));
  Work->Assign(caret_);
  if (Work->Pos() == 0 && virtualSpaces_ == 0) return false;
  if (Shift.Contains(ssCtrl)) {
    virtualSpaces_ = 0;
    Work->PrevWord(separators_);
  } else if (virtualSpaces_ > 0) {
    // Just a virtual space is given up; the position in the text stays the same.
    --virtualSpaces_;
  } else {
    const ParagraphRec* p = Work->Paragraph();
    const int len = p->GetLength();
    int o = std::min(Work->ParOffset(), len);
    const bool skipCodes = passOverCodes_ && StaticFormat();
    bool moved = false;
    if (o > 0) {
      --o;
      while (skipCodes && o > 0 && IsKeyCode(p->Text[o])) --o;
      // A paragraph that starts with two codes, with the caret at offset 2: the loop ends at 0,
      // still on a code, so no text was passed and the move goes on into the previous paragraph.
      moved = !(skipCodes && o == 0 && IsKeyCode(p->Text[0]));
      Work->SetParOffset(o);
    }
    if (!moved && !columnBlock_ && Work->ParIndex() > 0) {
      // Before the previous line break.
      Work->SetPos(p->StartPos - 2);
      if (options_.Contains(lmoDiscardTrailingSpaces)) {
        const ParagraphRec* q = Work->Paragraph();
        int k = q->GetLength();
        while (k > 0 && IsKeyBlank(q->Text[k - 1])) --k;
        Work->SetParOffset(k);
      }
    }
  }
  // The target lies in a hidden paragraph: the caret goes to the end of the line shown before it.
  if (!Work->ParagraphShown() && HasDisplay()) {
    const int line = std::max(Work->DisplayLine() - 1, 0);
    Work->SetDisplayLine(line);
    Work->SetLineOffset(INT_MAX / 2);
  }
  return true;
}

// Puts Work one step to the right of the caret. At the end of a paragraph the step adds a virtual
// space in a column block, or under lmoKeepColumnPos without lmoWrapCaret; otherwise it crosses
// the break.
void TLoomMemo::KeyRight(TLoomNavigator* Work, TShiftState Shift) {
  keptCaretX_ = kNoKeptX;
  CollapseForMove(Shift.Contains(ssShift));
  Work->Assign(caret_);
  const ParagraphRec* p = Work->Paragraph();
  const int len = p->GetLength();
  const int off = Work->ParOffset();
  if (Shift.Contains(ssCtrl)) {
    virtualSpaces_ = 0;
    Work->NextWord(separators_);
  } else if (off >= len &&
             ((options_.Contains(lmoKeepColumnPos) && !options_.Contains(lmoWrapCaret)) ||
              columnBlock_)) {
    ++virtualSpaces_;
  } else if (Work->Pos() < TextLength()) {
    virtualSpaces_ = 0;
    int o = std::min(off, len);
    if (StaticFormat() && passOverCodes_)
      while (o < len && IsKeyCode(p->Text[o])) ++o;
    if (options_.Contains(lmoDiscardTrailingSpaces) && !columnBlock_) {
      // In "ab" with two trailing spaces, from offset 2, k reaches the length 4 and the step below
      // crosses the break. In "ab  c" k stops at 4, before the length 5, so o stays 2 and a single
      // blank is passed.
      int k = o;
      while (k < len && IsKeyBlank(p->Text[k])) ++k;
      // Trailing blanks are passed in one step; others one by one.
      if (k == len) o = k;
    }
    // Standing on the CR of a break: over the whole break.
    const int next = o >= len ? p->StartPos + len + 2 : p->StartPos + o + 1;
    Work->SetPos(std::min(next, TextLength()));
  }
  if (!Work->ParagraphShown() && HasDisplay()) {
    // Hidden paragraphs take no display lines, so their line number is also that of the next line
    // shown. Setting it again brings Work there.
    Work->SetDisplayLine(Work->DisplayLine());
    Work->SetLineOffset(0);
  }
}

// ---------------------------------------------------------------------------
// Deleting

void TLoomMemo::KeyBackspace(TShiftState Shift) {
  // Selects what is to go, with a negative length because it lies before the caret, and lets
  // ClearSelection delete it. An existing selection is deleted as it stands.
  TLiveToken alive(this);
  keptCaretX_ = kNoKeptX;
  const bool keep = options_.Contains(lmoNoOverwriteBlocks);
  if (keep) BeginKeepBlock();
  if (selLength_ == 0) {
    const int pos = caret_->Pos();
    const int off = caret_->ParOffset();
    if (Shift.Contains(ssCtrl)) {
      TKeyNavigator work(this);
      work->Assign(caret_);
      work->PrevWord(separators_);
      SetSelLength(work->Pos() - pos);
    } else if (off > 0 || virtualSpaces_ > 0) {
      bool selected = false;
      if (options_.Contains(lmoBackIndent)) {
        const int column = CaretColumn();
        const int line = caret_->DisplayLine();
        // Holds when there are just blanks before the caret and text, or the line's end, right at
        // it. The search then goes up to the first line with a smaller indentation: at column 8
        // with lines of 8 and 4 blanks above, it picks 4 and selects four characters. An empty
        // line counts as 0.
        if (column > 0 && column == KeyLeadingBlanks(caret_->LineText())) {
          int indent = 0;
          for (int l = line - 1; l >= 0; --l) {
            const int n = KeyLeadingBlanks(GetLineText(l));
            if (n < column) {
              indent = n;
              break;
            }
          }
          const int lineOffset = caret_->LineOffset();
          if (indent < lineOffset) {
            virtualSpaces_ = 0;
            SetSelLength(indent - lineOffset);
            selected = selLength_ != 0;
          } else if (virtualSpaces_ > 0) {
            // The indentation lies in virtual spaces alone.
            virtualSpaces_ = std::max(indent - lineOffset, 0);
            selected = true;
          }
        }
      }
      if (!selected) {
        if (virtualSpaces_ > 0) {
          --virtualSpaces_;
        } else {
          SetSelLength(-1);
          if (StaticFormat()) {
            // Codes go together with the character before them: a letter followed by two codes
            // takes the length from -1 over -2 to -3. At the start of a paragraph the step is 2,
            // for the break.
            while (selStartNav_->Pos() > 0 && IsKeyCode(CharAt(selStartNav_->Pos())))
              SetSelLength(selLength_ - (selStartNav_->ParOffset() == 0 ? 2 : 1));
          }
        }
      }
    } else if (caret_->ParIndex() > 0) {
      SetSelLength(-2);
    }
  }
  // (Virtual spaces making up for the deleted characters would leave the caret
  // standing where it was: the caret goes back with the text.)
  if (selLength_ != 0) {
    ClearSelection();
    if (!alive) return;
  }
  UpdateCaret(false);
  if (!alive) return;
  if (keep) EndKeepBlock();
}

void TLoomMemo::KeyDelete(TShiftState Shift) {
  TLiveToken alive(this);
  int rememberedX = kNoKeptX;
  // Noted before the deletion so that the caret can be put back to this x with virtual spaces
  // afterwards.
  if (selLength_ == 0 && options_.Contains(lmoKeepColumnPos)) rememberedX = caretX_;
  if (Shift.Contains(ssShift)) {
    if (selLength_ != 0) return CutToClipboard();
    const int pos = caret_->Pos();
    if (pos > 0) SetSelLength(caret_->ParOffset() == 0 ? -2 : -1);
    return;
  }
  if (Shift.Contains(ssCtrl) && selStartNav_->DisplayLine() == selEndNav_->DisplayLine()) {
    // To the end of the line; nothing is deleted.
    InvalidateSelection();
    TKeyNavigator end(this);
    end->Assign(selStartNav_);
    end->SetLineOffset(INT_MAX / 2);
    if (columnBlock_) columnBlock_ = false;
    selEndNav_->Assign(end.get());
    caret_ = selStartNav_;
    selLength_ = selEndNav_->Pos() - selStartNav_->Pos();
    caretMoved_ = true;
    InvalidateSelection();
    UpdateCaret(false);
    return;
  }
  const bool keep = options_.Contains(lmoNoOverwriteBlocks);
  if (keep) BeginKeepBlock();
  if (selLength_ == 0) {
    const ParagraphRec* p = caret_->Paragraph();
    const int len = p->GetLength();
    const int off = caret_->ParOffset();
    if (off >= len) {
      // At the end of a paragraph the break is deleted, which joins it with the next one. The last
      // paragraph has no break to delete.
      if (caret_->ParIndex() < paragraphs_->Count() - 1) SetSelLength(2);
    } else {
      int o = off;
      if (StaticFormat())
        while (o < len && IsKeyCode(p->Text[o])) ++o;
      // Codes ahead of the character are deleted with it: with the caret at 3 and the character at
      // 5 the length is 3. If codes fill 3 and 4 and the text ends at 5, the length is 4, two
      // codes and the two characters of the break.
      int n = o - off + 1;
      // Nothing but codes up to the end: the break goes with them.
      if (o >= len) n = o - off + 2;
      SetSelLength(n);
    }
  }
  if (selLength_ != 0) {
    ClearSelection();
    if (!alive) return;
  }
  UpdateCaret(false);
  if (!alive) return;
  if (!wordWrap_ && rememberedX != kNoKeptX && rememberedX > caretX_) {
    // With a remembered x of 120, a caret at 80 and spaces 8 wide this gives 5 virtual spaces.
    virtualSpaces_ = (rememberedX - caretX_) / std::max(1, metrics_.SpaceWidth);
    UpdateCaret(false);
    if (!alive) return;
  }
  if (keep) EndKeepBlock();
}

// ---------------------------------------------------------------------------
// Characters

void TLoomMemo::KeyPress(char& Key) {
  TLiveToken alive(this);
  // 1.
  TCustomControl::KeyPress(Key);
  if (!alive) return;
  if (swallowChar_) {
    swallowChar_ = false;
    return;
  }
  if (Key == 0) return;
  // Unsigned, so that characters from 128 up do not turn negative and pass for control characters
  // in the test below 32.
  const unsigned char c = static_cast<unsigned char>(Key);
  // 2.
  if (updateLock_ > 0 || dragMoving_ || displayOnly_ || (readOnly_ && c != 3)) return;
  // 3.
  const bool keep = options_.Contains(lmoNoOverwriteBlocks) && c != 3 && c != 22 && c != 24;
  if (keep) BeginKeepBlock();
  // 4.
  // Below 32 nothing is text: the characters listed act, the others are
  // dropped rather than stored as invisible bytes.
  if (c < 32 || c == 127) {
    // Backspace arrives here too, as 8 or with Ctrl as 127. It falls to the default because
    // KeyDown has already deleted.
    switch (c) {
      case 3:
        CopyToClipboard();
        break;
      case 5:
        Invalidate();
        CheckIntegrity();
        break;
      case 9:
        // SetSelText replaces the selection, so the selected text is put back in front of the new
        // blanks.
        if (options_.Contains(lmoSmartTabs))
          SetSelText(GetSelText() + SmartTabText());
        else
          SetSelText(AnsiString("\t"));
        break;
      case 13:
        KeyEnter();
        break;
      case 22:
        PasteFromClipboard();
        break;
      case 24:
        CutToClipboard();
        break;
      default:
        break;
    }
  } else {
    // 5.
    const ParagraphRec* p = caret_->Paragraph();
    const bool atEnd = caret_->ParOffset() >= p->GetLength();
    // The next character is selected so that the new one replaces it. At the end of a paragraph
    // nothing is, or typing would swallow the break.
    if (overwrite_ && selLength_ == 0 && !atEnd) SetSelLength(1);
    if (c == ' ' && selLength_ == 0 && atEnd && options_.Contains(lmoDiscardTrailingSpaces) &&
        options_.Contains(lmoKeepColumnPos)) {
      ++virtualSpaces_;
      UpdateCaret(false);
      if (!alive) return;
      ScrollInView();
    } else {
      SetSelText(AnsiString(1, Key));
    }
  }
  if (!alive) return;
  // 6.
  if (keep) EndKeepBlock();
  if (!alive) return;
  // No key-up since the last character means that the key repeats or typing runs ahead, and the
  // repaint is forced. Otherwise the ordinary paint message does.
  if (keyUpSeen_)
    keyUpSeen_ = false;
  else if (HandleAllocated())
    Update();
}

void TLoomMemo::KeyEnter() {
  TLiveToken alive(this);
  // In overwrite mode Enter goes down a line and leaves the text as it is; on the last line it
  // adds a break at the very end.
  if (overwrite_ && selLength_ == 0) {
    const int line = caret_->DisplayLine();
    if (line < paragraphs_->DisplayLineCount - 1) {
      MoveToLine(line + 1);
      if (!alive) return;
      ScrollInView();
    } else {
      SetSelStart(TextLength());
      SetSelText(AnsiString("\r\n"));
    }
    return;
  }
  if (selLength_ == 0 && options_.Contains(lmoAutoIndent)) {
    AnsiString text;
    // The indentation comes from the nearest line, upwards from the caret's own, that is not
    // empty.
    for (int l = caret_->DisplayLine(); l >= 0; --l) {
      text = GetLineText(l);
      if (!text.empty()) break;
    }
    // Not more than stands before the caret: Enter at column 2 of a line with 4 leading blanks
    // carries over 2.
    const int count = std::min(KeyLeadingBlanks(text), CaretColumn());
    if (options_.Contains(lmoDiscardTrailingSpaces) &&
        caret_->ParOffset() >= caret_->Paragraph()->GetLength()) {
      int spaces = 0;
      // Blanks on an empty line would count as trailing and be discarded, so the indentation
      // becomes virtual spaces. A tab counts tabStops_ columns: with 8, a tab and two spaces make
      // 10. They are set after the break is inserted, when the caret is on the new line.
      for (int i = 0; i < count; ++i)
        spaces += text[static_cast<size_t>(i)] == '\t' && tabStops_ > 0 ? tabStops_ : 1;
      SetSelText(AnsiString("\r\n"));
      if (!alive) return;
      virtualSpaces_ = spaces;
      UpdateCaret(false);
      if (!alive) return;
      ScrollInView();
    } else {
      SetSelText("\r\n" + text.substr(0, static_cast<size_t>(count)));
    }
    return;
  }
  SetSelText(AnsiString("\r\n"));
}

// Returns the spaces that bring the caret under the next word of a line above. The result is empty
// in the first paragraph and when no paragraph above reaches past the caret's column.
AnsiString TLoomMemo::SmartTabText() {
  if (wordWrap_) return AnsiString("\t");
  const int par = caret_->ParIndex();
  if (par == 0) return AnsiString();
  // A negative tabStops_ is a width in pixels: -64 with spaces 8 wide gives 8 columns. The result
  // is at least 1.
  const int tab = tabStops_ > 0 ? tabStops_ : std::max(1, -tabStops_ / metrics_.SpaceWidth);
  const bool codes = StaticFormat();
  const int C =
      TLoomNavigator::ColumnOfOffset(caret_->Paragraph(), caret_->ParOffset(), tab, codes);
  for (int i = par - 1; i >= 0; --i) {
    const ParagraphRec* p = paragraphs_->Par(i);
    const int len = p->GetLength();
    if (TLoomNavigator::ColumnOfOffset(p, len, tab, codes) <= C) continue;
    // From the caret's column to the end of the word there, then over the blanks: above stands "ab
    // cd", the caret is at column 1, o goes from 1 to 2 to 4, and 3 spaces are returned.
    int o = TLoomNavigator::OffsetOfColumn(p, C, tab, codes);
    while (o < len && !IsKeyBlank(p->Text[o])) ++o;
    while (o < len && IsKeyBlank(p->Text[o])) ++o;
    const int target = TLoomNavigator::ColumnOfOffset(p, o, tab, codes);
    return AnsiString(static_cast<size_t>(std::max(target - C, 0)), ' ');
  }
  return AnsiString();
}

void TLoomMemo::KeyUp(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  keyUpSeen_ = true;
  // Copied first, because the inherited handler gets Key by reference and may change it.
  const WORD key = Key;
  TCustomControl::KeyUp(Key, Shift);
  if (!alive) return;
  // Releasing Ctrl turns a drag copy back into a move.
  if (dragMoving_ && key == VK_CONTROL && !dropRefused_)
    ::SetCursor(Screen ? Screen->Cursors(DragCursor()) : nullptr);
}
