// The memo's clipboard commands, column blocks, blocks that stay selected
// while the caret edits elsewhere, and the commands that wrap the selection
// in formatting codes.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Clipbrd.h"
#include "LoomMemo.h"
#include "LoomNavigator.h"

namespace {

// The smallest int stands in keepStartCol_ as the mark of an ordinary, non-column selection.
// Otherwise that field holds a small column difference, which may be negative, so neither 0 nor -1
// could serve as the mark.
constexpr int kKeptStreamSelection = static_cast<int>(0x80000000u);
// The marker's value for text copied from a column block.
constexpr char kColumnBlockMark = 2;

// These are the same five codes that the toggle commands at the end of this file pass to
// ToggleFormatCode. Other control characters, tabs and line breaks among them, stay in the copied
// text.
bool IsClipToggleCode(char C) { return C == 1 || C == 2 || C == 3 || C == 4 || C == 21; }

AnsiString WithoutCodes(const AnsiString& S) {
  AnsiString out;
  out.reserve(S.size());
  for (char c : S)
    if (!IsClipToggleCode(c)) out += c;
  return out;
}

}  // namespace

// Columns count a tab up to its next stop; pixel tab stops are taken in
// space widths.
static int BlockTabColumns(const TLoomMemo* M) {
  // A positive setting is already a column count; zero or less is taken as pixels. With a setting
  // of -48 and a space width of 6 the result is 8 columns. The two max calls keep the divisor and
  // the result at 1 or more, so a setting of 0 gives 1.
  if (M->TabStops() > 0) return M->TabStops();
  return std::max(1, -M->TabStops() / std::max(1, M->Metrics().SpaceWidth));
}

// ---------------------------------------------------------------------------
// Clipboard

AnsiString TLoomMemo::ClipboardText() {
  if (selLength_ == 0) return AnsiString();
  AnsiString text = columnBlock_ ? GetBlockText() : GetSelText();
  // The codes are dropped from the copy only; the memo's own text keeps them.
  return options_.Contains(lmoPlainClipboard) ? WithoutCodes(text) : text;
}

void TLoomMemo::CopyToClipboard() {
  if (selLength_ == 0) return;
  // The text is built before the clipboard is opened, so an exception while building it leaves
  // nothing to close.
  const AnsiString text = ClipboardText();
  TClipboard* clip = Clipboard();
  clip->Open();
  try {
    clip->SetAsText(text);
    if (columnBlock_) {
      // The text alone doesn't show that it came from a column block, so a one-byte marker goes
      // beside it in a format of its own. If the allocation fails, the text is still there and
      // pastes as ordinary text.
      HGLOBAL mark = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 1);
      if (mark) {
        *static_cast<char*>(GlobalLock(mark)) = kColumnBlockMark;
        GlobalUnlock(mark);
        // Once the clipboard has taken the handle, the memory belongs to the system, which is why
        // it isn't freed here.
        clip->SetAsHandle(BlockClipboardFormat(), mark);
      }
    }
  } catch (...) {
    clip->Close();
    throw;
  }
  clip->Close();
}

void TLoomMemo::CutToClipboard() {
  // A read-only memo keeps its text.
  if (readOnly_ || selLength_ == 0) return;
  CopyToClipboard();
  ClearSelection();
}

void TLoomMemo::PasteFromClipboard() {
  if (readOnly_) return;
  // 1.
  const bool keep = options_.Contains(lmoNoOverwriteBlocks);
  // The selection is set aside before the paste, so that the text goes in at the caret instead of
  // replacing the block.
  if (keep) BeginKeepBlock();
  TClipboard* clip = Clipboard();
  // 2.
  bool column = false;
  AnsiString text;
  bool hasText = false;
  clip->Open();
  try {
    // Without lmoBlockSelection the marker isn't looked at, and the rows of a column block go in
    // as plain lines.
    if (options_.Contains(lmoBlockSelection) && clip->HasFormat(BlockClipboardFormat())) {
      column = MarksColumnBlock(clip->GetAsHandle(BlockClipboardFormat()));
    }
    hasText = clip->HasFormat(CF_TEXT);
    // The text is copied to a local and the clipboard closed before the edit, so the handlers an
    // edit can run don't run with the clipboard held open.
    if (hasText) text = clip->AsText();
  } catch (...) {
    clip->Close();
    if (keep) EndKeepBlock();
    throw;
  }
  clip->Close();
  // 3. The paste is an undo step of its own.
  if (hasText) {
    // SetSelTextBuf extends the last undo record only while caretMoved_ is false. Setting it here
    // parts the paste from earlier typing; setting it again afterwards parts it from what is typed
    // next.
    caretMoved_ = true;
    if (column)
      InsertColumnBlock(text.c_str());
    else
      SetSelText(text);
    caretMoved_ = true;
  }
  // 4.
  if (keep) EndKeepBlock();
}

bool TLoomMemo::MarksColumnBlock(HANDLE Marker) {
  // The presence of the format already speaks for a column block. Only a readable first byte other
  // than 2 says otherwise.
  if (!Marker || GlobalSize(Marker) == 0) return true;
  const char* p = static_cast<const char*>(GlobalLock(Marker));
  if (!p) return true;  // a discarded block holds nothing
  const bool column = p[0] == kColumnBlockMark;
  GlobalUnlock(Marker);
  return column;
}

void TLoomMemo::WMCopy(TMessage& Message) {
  (void)Message;
  CopyToClipboard();
}

void TLoomMemo::WMCut(TMessage& Message) {
  (void)Message;
  CutToClipboard();
}

void TLoomMemo::WMPaste(TMessage& Message) {
  (void)Message;
  PasteFromClipboard();
}

// ---------------------------------------------------------------------------
// Column blocks

AnsiString TLoomMemo::GetBlockText() {
  if (!columnBlock_ || selLength_ == 0) return AnsiString();
  // The caret may stand on either side of the anchor: anchor 7 and caret 3 give the columns from 3
  // up to 7.
  const int lo = std::min(blockAnchorCol_, blockCaretCol_);
  const int hi = std::max(blockAnchorCol_, blockCaretCol_);
  const int tab = BlockTabColumns(this);
  const bool codes = StaticFormat();
  AnsiString out;
  const int last = selEndNav_->ParIndex();
  for (int i = selStartNav_->ParIndex(); i <= last; ++i) {
    const ParagraphRec* p = paragraphs_->Par(i);
    if (TLoomNavigator::ColumnsBeyondEnd(p, lo, tab, codes) == 0) {
      // Columns are turned into offsets for each paragraph separately, since a tab makes the same
      // column fall on different offsets.
      const int from = TLoomNavigator::OffsetOfColumn(p, lo, tab, codes);
      const int to = TLoomNavigator::OffsetOfColumn(p, hi, tab, codes);
      if (to > from) out.append(p->Text + from, static_cast<size_t>(to - from));
    }
    // A paragraph too short for the block still gives an empty row, so the rows keep their places.
    // The last row has its CR LF too, so rows "ab" and "cd" give "ab\r\ncd\r\n".
    out += "\r\n";
  }
  return out;
}

void TLoomMemo::InsertColumnBlock(const char* Txt) {
  // The edits below can run handlers that destroy the memo. The token outlives it on the stack and
  // is tested before members are touched again.
  TLiveToken alive(this);
  // 1.
  const bool keep = options_.Contains(lmoNoOverwriteBlocks);
  if (keep) BeginKeepBlock();
  std::vector<AnsiString> rows;
  const char* s = Txt ? Txt : "";
  for (;;) {
    // Only CR LF parts rows; a lone CR or LF stays inside its row. "ab\r\ncd\r\n" gives two rows,
    // and a null or empty text gives one empty row.
    const char* br = std::strstr(s, "\r\n");
    if (!br) {
      // The rows a block copy gives end with CR LF: no empty row follows the last.
      if (*s || rows.empty()) rows.emplace_back(s);
      break;
    }
    rows.emplace_back(s, static_cast<size_t>(br - s));
    s = br + 2;
  }
  // 2.
  const int tab = BlockTabColumns(this);
  const bool codes = StaticFormat();
  // With a display the column is measured in space widths. A caret at pixel 44 with 2 virtual
  // spaces of width 8, no horizontal offset and a left margin of 4 gives (44 + 16 - 4) / 8 = 7.
  // Without a display it is counted from the characters before the caret.
  int column;
  if (HasDisplay())
    column = (caret_->PixelX() + virtualSpaces_ * metrics_.SpaceWidth + metrics_.HorzOffset -
              leftMargin_) /
             std::max(1, metrics_.SpaceWidth);
  else
    column = TLoomNavigator::ColumnOfOffset(caret_->Paragraph(), caret_->ParOffset(), tab, codes) +
             virtualSpaces_;
  column = std::max(column, 0);
  // The first paragraph is noted once, since each insertion below moves the caret.
  const int firstPar = caret_->ParIndex();
  BeginUpdate();
  try {
    for (size_t k = 0; k < rows.size(); ++k) {
      const int par = firstPar + static_cast<int>(k);
      // One break is enough: the row before went into the paragraph just above, so at most one
      // paragraph is lacking.
      if (par >= paragraphs_->Count()) {
        SetSelStart(TextLength());
        SetSelTextBuf("\r\n");
      }
      SetSelStart(ParagraphStart(par));
      const ParagraphRec* p = paragraphs_->Par(par);
      MoveToColumn(TLoomNavigator::OffsetOfColumn(p, column, tab, codes));
      // MoveToColumn takes an offset in characters, and in a short paragraph that can't reach the
      // column. Spaces make up the rest: with 4 columns missing, four spaces go in before the row.
      const int missing = TLoomNavigator::ColumnsBeyondEnd(p, column, tab, codes);
      SetSelTextBuf((AnsiString(static_cast<size_t>(missing), ' ') + rows[k]).c_str());
      if (!alive) return;
    }
  } catch (...) {
    if (alive) EndUpdate();
    throw;
  }
  EndUpdate();
  if (!alive) return;
  // 3.
  if (keep) EndKeepBlock();
  if (updateLock_ == 0) {
    UpdateCaret(false);
    ScrollInView();
  }
}

void TLoomMemo::SetBlockSelection(int StartColumn, int StartLine, int EndLine, int EndColumn) {
  if (wordWrap_) return;
  const int lastPar = paragraphs_->Count() - 1;
  StartLine = std::clamp(StartLine, 0, lastPar);
  EndLine = std::clamp(EndLine, 0, lastPar);
  StartColumn = std::max(StartColumn, 0);
  EndColumn = std::max(EndColumn, 0);
  // The caret goes to the end line first and the selection then runs back to the start, so with
  // the start before the end SetSelLength gets a negative value. That leaves the caret on the end
  // line, where blockCaretCol_ belongs.
  TLoomNavigator* nav = workNavs_[3];
  nav->SetPos(paragraphs_->Par(EndLine)->StartPos);
  nav->SetLineOffset(EndColumn);
  const int endLength = paragraphs_->Par(EndLine)->GetLength();
  SetSelStart(nav->Pos());
  nav->SetPos(paragraphs_->Par(StartLine)->StartPos);
  nav->SetLineOffset(StartColumn);
  SetSelLength(nav->Pos() - SelStart());
  // These fields are set last, because SetSelStart clears virtualSpaces_ and SetSelLength ends a
  // column block. An end column of 12 in a paragraph of 9 characters gives 3 virtual spaces.
  virtualSpaces_ = std::max(EndColumn - endLength, 0);
  columnBlock_ = true;
  blockAnchorCol_ = StartColumn;
  blockCaretCol_ = EndColumn;
  InvalidateBlockLines();
  UpdateCaret(false);
}

void TLoomMemo::InvalidateBlockLines() {
  if (!HasDisplay()) return;
  InvalidateLines(selStartNav_->DisplayLine(), selEndNav_->DisplayLine(), false);
}

// ---------------------------------------------------------------------------
// Blocks kept through an edit at the caret

void TLoomMemo::BeginKeepBlock() {
  // Without persistent blocks there is nothing to restore: the selection collapses at the caret
  // and EndKeepBlock does nothing.
  if (!options_.Contains(lmoPersistentBlocks)) {
    SetSelLength(0);
    return;
  }
  if (keepStart_) return;  // already kept by an outer command
  if (columnBlock_) {
    // The anchor column belongs to the end the caret is not on.
    const bool caretAtStart = caret_ == selStartNav_;
    const int startCol = caretAtStart ? blockCaretCol_ : blockAnchorCol_;
    const int endCol = caretAtStart ? blockAnchorCol_ : blockCaretCol_;
    // The columns are kept as distances from the line offsets, so they follow text shifted by the
    // edit. An end column of 12 at offset 9 is kept as 3; if the edit moves that end to offset 11,
    // the block comes back with column 14.
    keepStartCol_ = startCol - selStartNav_->LineOffset();
    keepEndCol_ = endCol - selEndNav_->LineOffset();
  } else {
    keepStartCol_ = kKeptStreamSelection;
  }
  columnBlock_ = false;
  keepStart_ = Create<TLoomNavigator>(this);
  keepStart_->Assign(selStartNav_);
  keepEnd_ = Create<TLoomNavigator>(this);
  keepEnd_->Assign(selEndNav_);
  InvalidateSelection();
  selStartNav_->Assign(caret_);
  selEndNav_->Assign(caret_);
  caret_ = selStartNav_;
  selLength_ = 0;
  // This update stays open until EndKeepBlock closes it, so the two calls must be paired.
  BeginUpdate();
}

void TLoomMemo::EndKeepBlock() {
  // When a paste and the column insertion inside it both keep the block, the inner call restores
  // it and frees keepStart_. The outer call then returns here, which keeps the single BeginUpdate
  // matched by a single EndUpdate.
  if (!options_.Contains(lmoPersistentBlocks) || !keepStart_) return;
  TLiveToken alive(this);
  // caret_ may point at selStartNav_, which the next line overwrites, so its position is copied
  // out first.
  savedCaretNav_->Assign(caret_);
  selStartNav_->Assign(keepStart_);
  selEndNav_->Assign(keepEnd_);
  const int startPar = keepStart_->ParIndex();
  const int endPar = keepEnd_->ParIndex();
  FreeAndNil(keepStart_);
  FreeAndNil(keepEnd_);
  if (keepStartCol_ == kKeptStreamSelection) {
    caret_ = selStartNav_;
    selLength_ = selEndNav_->Pos() - selStartNav_->Pos();
  } else {
    const int startCol = keepStartCol_ + selStartNav_->LineOffset();
    const int endCol = keepEndCol_ + selEndNav_->LineOffset();
    SetBlockSelection(startCol, startPar, endPar, endCol);
  }
  // SetBlockSelection may have set virtual spaces for the block's end, but the caret doesn't stay
  // there.
  virtualSpaces_ = 0;
  // The block stays shown; the caret stands where the edit ended.
  caret_ = savedCaretNav_;
  InvalidateSelection();
  EndUpdate();
  if (!alive) return;
  if (updateLock_ == 0) {
    UpdateCaret(false);
    if (!alive) return;
    ScrollInView();
  }
}

// ---------------------------------------------------------------------------
// Format toggles

void TLoomMemo::ToggleFormatCode(char Code) {
  if (!StaticFormat()) return;
  TLiveToken alive(this);
  // 1. Nothing before the selection changes, so its start stays put.
  const int from = selStartNav_->Pos();
  // The sign is needed later: a negative length means the caret stands at the end of the
  // selection.
  const int L = selLength_;
  const AnsiString wrapped = AnsiString(1, Code) + GetSelText() + AnsiString(1, Code);
  // 2.
  formatToggling_ = true;
  // With nothing selected the two codes stand side by side, and the clean-up in SetSelTextBuf
  // would remove them as an empty pair. Skipping it also skips the reformatting and scrolling,
  // which are therefore done below.
  skipPostEdit_ = L == 0;
  try {
    SetSelTextBuf(wrapped.c_str());
  } catch (...) {
    if (alive) formatToggling_ = skipPostEdit_ = false;
    throw;
  }
  if (!alive) return;
  formatToggling_ = skipPostEdit_ = false;
  // 3.
  const int to = from + static_cast<int>(wrapped.size());
  if (L == 0) {
    // Between the two codes, so that what is typed next is formatted.
    selStartNav_->SetPos(to - 1);
    selEndNav_->SetPos(to - 1);
    caret_ = selStartNav_;
    caretMoved_ = true;
    if (updateLock_ == 0) {
      ReformatChanged();
      if (!alive) return;
      UpdateCaret(false);
      if (!alive) return;
      ScrollInView();
    }
  } else if (L < 0) {
    // Selecting from the end backwards puts the caret back on the side where it stood.
    SetSelStart(to);
    SetSelLength(from - to);
  } else {
    SetSelStart(from);
    SetSelLength(to - from);
  }
}

// A code passed here must also be listed in IsClipToggleCode and IsToggleCode, or plain copies
// would keep it and its empty pairs would stay in the text.
void TLoomMemo::ToggleBold() { ToggleFormatCode(2); }
void TLoomMemo::ToggleItalic() { ToggleFormatCode(1); }
void TLoomMemo::ToggleUnderline() { ToggleFormatCode(21); }
void TLoomMemo::ToggleHighlight() { ToggleFormatCode(3); }
void TLoomMemo::ToggleAltFont() { ToggleFormatCode(4); }
