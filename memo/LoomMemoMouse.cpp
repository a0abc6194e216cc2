// The memo's mouse: selecting by dragging, by double-click (whole words) and
// in the left margin (whole lines), moving or copying the selection by
// dragging it, scrolling while the button is held outside the text area and
// with the wheel, the cursors over the margin, the selection and context
// words, context clicks, and the built-in edit menu.
#include <windows.h>

#include <algorithm>

#include "Clipbrd.h"
#include "Forms.h"
#include "LoomMemo.h"
#include "LoomNavigator.h"
#include "Menus.h"

namespace {

// The last mouse position seen by any memo's move or release: the autoscroll
// replays moves from it.
TPoint g_lastMouse;

}  // namespace

// All memos share this one point, and it is in client coordinates of whichever memo stored it
// last.
TPoint TLoomMemo::LastMousePos() { return g_lastMouse; }

// MouseMove derives the speed as a third of the distance past the edge, at least 1: 10 pixels give
// speed 3 and 200 ms per line. From 24 pixels on the speed is above 7 and the delay 0, so lines
// follow each other without a wait.
int TLoomMemo::AutoScrollDelay(int Speed) {
  static constexpr int kDelays[] = {400, 300, 200, 130, 78, 48, 30};
  return Speed >= 1 && Speed <= 7 ? kDelays[Speed - 1] : 0;
}

// ---------------------------------------------------------------------------
// Positions and the selection

void TLoomMemo::TrackMouse(int X, int Y) {
  // The lower bound of 1 keeps the division below valid while the line height is still zero.
  const int lh = std::max(1, metrics_.LineHeight);
  const int top = topLineNav_->DisplayLine();
  // Turns the window's Y into a display line of the whole text. With TextTop 2, VertOffset 160 and
  // lines of 16, Y = 50 gives (50 - 2 + 160) / 16 = 13.
  int line = std::max((Y - metrics_.TextTop + metrics_.VertOffset) / lh, 0);
  // Below the window the line stays at the last one of the page, so a selection grows past it only
  // as the text scrolls.
  line = std::min(line, top + metrics_.LinesPerPage - 1);
  mouseNav_->SetDisplayLine(line);
  if (!(mouseNav_->Paragraph()->Flags & pfFormatted)) return;
  // The right side is the height of the text still below the scroll offset. Under it the position
  // is the end of the text, whatever X is: ten lines of 16 scrolled by 40 end 120 pixels below
  // TextTop.
  if (Y - metrics_.TextTop >= paragraphs_->DisplayLineCount * lh - metrics_.VertOffset)
    mouseNav_->SetPos(TextLength());
  else
    mouseNav_->SetFromX(X);
  mouseNav_->SkipAttrsAtOffset();
}

// Keeps the selection's invariant: the start navigator is never behind the end one, caret_ is one
// of the two, and selLength_ is the anchor minus the caret. So the anchor can be had back as caret
// plus selLength_. Anchor 10 and caret 4 give 4..10 with length 6; anchor 4 and caret 10 give the
// same range with length -6. It repaints nothing, so callers invalidate the lines themselves.
void TLoomMemo::PlaceSelection(int Anchor, int CaretAt) {
  caretMoved_ = true;
  if (Anchor >= CaretAt) {
    selStartNav_->SetPos(CaretAt);
    selEndNav_->SetPos(Anchor);
    caret_ = selStartNav_;
  } else {
    selStartNav_->SetPos(Anchor);
    selEndNav_->SetPos(CaretAt);
    caret_ = selEndNav_;
  }
  selLength_ = Anchor - CaretAt;
}

// Widens the selection to word boundaries and leaves the caret on its side. The navigators move
// only at the end, because the invalidations still need the old lines. It overwrites workNavs_[1],
// so callers can't keep a position there.
void TLoomMemo::ExtendToWords(bool BothEnds) {
  TLoomNavigator* work = workNavs_[1];
  const int oldStart = selStartNav_->Pos();
  const int oldEnd = selEndNav_->Pos();
  int start = oldStart;
  int end = oldEnd;
  work->Assign(selStartNav_);
  work->WordStart(separators_);
  if (work->Pos() != oldStart) {
    InvalidateLines(work->DisplayLine(), selStartNav_->DisplayLine(), false);
    start = work->Pos();
  }
  if (BothEnds) {
    work->Assign(selEndNav_);
    work->WordEnd(separators_);
    if (work->Pos() != oldEnd) {
      InvalidateLines(selEndNav_->DisplayLine(), work->DisplayLine(), false);
      end = work->Pos();
    }
  }
  // The sign of selLength_ must match the caret's side: 7..12 widened to 5..15 with the caret at
  // the end gives -10.
  const bool caretAtStart = caret_ == selStartNav_;
  selStartNav_->SetPos(start);
  selEndNav_->SetPos(end);
  selLength_ = caretAtStart ? end - start : start - end;
}

// ---------------------------------------------------------------------------
// Cursors

void TLoomMemo::RestoreCursor() { SetCursor(savedCursor_); }

// Expects mouseNav_ to be at the mouse already. The memo's own cursor is saved only when neither
// the selection's nor a context word's cursor is showing, so going from one to the other doesn't
// save a special cursor as the one to restore.
void TLoomMemo::HoverCursor(int X) {
  if (X < leftMargin_ - metrics_.HorzOffset - 2 && !options_.Contains(lmoNoLineSelection)) {
    // The margin's cursor comes from WM_SETCURSOR.
    if (!contextCursor_ && !overSelection_) savedCursor_ = Cursor();
    if (contextCursor_ || overSelection_) RestoreCursor();
    // Doubles as a flag: 0 or more means the mouse is in the margin, and the value is the line a
    // press there starts from. It follows the mouse until the button goes down, as drags don't
    // come through here.
    marginAnchor_ = mouseNav_->DisplayLine();
    contextCursor_ = false;
    overSelection_ = false;
    return;
  }
  if (marginAnchor_ >= 0) {
    marginAnchor_ = -1;
    RestoreCursor();
  }
  const int pos = mouseNav_->Pos();
  if (!options_.Contains(lmoNoDragnDrop)) {
    // The end is exclusive: with 5..9 selected, position 9 is already outside. A column block and
    // text that can't be edited offer no dragging.
    const bool onSelection = selLength_ != 0 && selStartNav_->Pos() <= pos &&
                             pos < selEndNav_->Pos() && !columnBlock_ && !readOnly_ &&
                             !displayOnly_;
    if (onSelection) {
      if (!overSelection_) {
        if (!contextCursor_) savedCursor_ = Cursor();
        overSelection_ = true;
        contextCursor_ = false;
        SetCursor(crArrow);
      }
    } else if (overSelection_) {
      // Goes on to the context test below, so moving from the selection straight onto a context
      // word saves the restored cursor again and then shows the word's.
      overSelection_ = false;
      RestoreCursor();
    }
  }
  if (overSelection_ || marginAnchor_ >= 0) return;
  // At the end of the text there is no character whose attribute could be asked for.
  const AttrRec* attr = pos < TextLength() ? mouseNav_->CurrentAttr() : nullptr;
  if (attr && (attr->Style & asHighlight) && attr->Cursor != 0) {
    if (!contextCursor_) savedCursor_ = Cursor();
    contextCursor_ = true;
    SetCursor(attr->Cursor);
  } else if (contextCursor_) {
    contextCursor_ = false;
    RestoreCursor();
  }
}

// The margin's arrow bypasses the Cursor property. It is limited to the memo's own client area, so
// borders and scroll bars keep their cursors; the result 1 stops Windows from setting another one.
void TLoomMemo::WMSetCursor(TWMSetCursor& Message) {
  if (Message.CursorWnd() == WindowHandle() && Message.HitTest() == HTCLIENT &&
      marginAnchor_ >= 0) {
    ::SetCursor(RightArrowCursor());
    Message.Result = 1;
    return;
  }
  TCustomControl::WMSetCursor(Message);
}

// ---------------------------------------------------------------------------
// Moves

void TLoomMemo::MouseMove(TShiftState Shift, int X, int Y) {
  // 1.
  g_lastMouse = TPoint(X, Y);
  // The position is stored even when the rest is skipped, so LastMousePos stays current under an
  // update lock.
  if (updateLock_ > 0 || !HasDisplay()) return TCustomControl::MouseMove(Shift, X, Y);
  TLiveToken alive(this);
  // 2., 3.
  TrackMouse(X, Y);
  // Both are needed: if the release never arrived, leftButtonDown_ is still set but ssLeft is
  // missing, and the move counts as hovering.
  if (!leftButtonDown_ || !Shift.Contains(ssLeft)) {
    // 4.
    HoverCursor(X);
  } else {
    // 5a.
    const int lh = std::max(1, metrics_.LineHeight);
    // Caps Y at the last pixel of the text, so a drag scrolls down only while text remains below
    // the window. Five lines of 16 give at most 79, which never passes the edge of a window 200
    // high.
    Y = std::min(Y, paragraphs_->DisplayLineCount * lh - metrics_.VertOffset - 1);
    // 5b. A later test overrides an earlier one.
    const int w = ClientWidth();
    const int h = ClientHeight();
    TAutoScrollDirection dir = asdNone;
    int distance = 0;
    // Selecting scrolls at any distance, but text being moved scrolls only in a narrow band around
    // the window. Farther out the direction stays asdNone, and DragOverText refuses the drop.
    if (X < 0 && (!dragMoving_ || X >= -23)) {
      dir = asdLeft;
      distance = -X;
    }
    if (X > w && (!dragMoving_ || X <= w + 24)) {
      dir = asdRight;
      distance = X - w;
    }
    const bool acrossOk = !dragMoving_ || (X >= -3 && X <= w + 3);
    if (Y < -3 && acrossOk && (!dragMoving_ || Y >= -26)) {
      dir = asdUp;
      distance = -Y;
    }
    if (Y > h && acrossOk && (!dragMoving_ || Y <= h + 24)) {
      dir = asdDown;
      distance = Y - h;
    }
    // Just past the edge is the slowest level, not the fastest.
    const int speed = dir == asdNone ? 0 : std::max(distance / 3, 1);
    // 5c.
    const TAutoScrollDirection before = autoScrollDir_;
    autoScrollDir_ = dir;
    autoScrollSpeed_ = speed;
    // The loop replays moves through this method. As their direction is unchanged they don't start
    // a second loop; a new direction does, and the loop around it ends once it sees the change.
    if (dir != asdNone && dir != before) {
      AutoScrollLoop();
      // The moves and the release handled meanwhile did the rest.
      if (!alive) return;
      // The button was released inside the loop, so the selection is already final and must not be
      // extended again.
      if (!leftButtonDown_) return TCustomControl::MouseMove(Shift, X, Y);
    }
    if (marginAnchor_ >= 0)
      MarginSelect();  // 5d.
    else if (dragMoving_)
      DragOverText(Shift, X, Y);  // 5e.
    else if (wordSelecting_)
      WordSelect();  // 5f.
    else
      SelectToMouse(X);
    if (!alive) return;
  }
  // 6.
  TCustomControl::MouseMove(Shift, X, Y);
}

void TLoomMemo::MarginSelect() {
  const int oldCaret = caret_->Pos();
  const int oldLength = selLength_;
  const int oldLine = caret_->DisplayLine();
  const int mouse = mouseNav_->Pos();
  const int mouseLine = mouseNav_->DisplayLine();
  TLoomNavigator* work = workNavs_[1];
  auto nextLineStart = [&] {
    // The last display line has no line after it, so its selection ends with the text.
    if (mouseLine >= paragraphs_->DisplayLineCount - 1) return TextLength();
    work->SetDisplayLine(mouseLine + 1);
    return work->Pos();
  };
  if (mouseLine > marginAnchor_)
    PlaceSelection(selStartNav_->Pos(), nextLineStart());
  else if (mouseLine == marginAnchor_)
    PlaceSelection(nextLineStart(), mouse);
  else
    PlaceSelection(selEndNav_->Pos(), mouse);
  // The length is compared too, because the anchor can change while the caret stays where it was.
  if (caret_->Pos() == oldCaret && selLength_ == oldLength) return;
  InvalidateLines(oldLine, caret_->DisplayLine(), false);
  UpdateCaret(false);
}

// During a move caret_ is mouseNav_, so updating the caret is enough to show the drop point, and
// the selection stays as it is. Outside the window the drop is refused unless the text is
// scrolling that way.
void TLoomMemo::DragOverText(TShiftState Shift, int X, int Y) {
  if (X >= 0 && X < ClientWidth() && Y >= 0 && Y < ClientHeight()) {
    UpdateCaret(false);
    if (dropRefused_) {
      dropRefused_ = false;
      if (Screen) Screen->SetCursor(crDrag);
      if (Shift.Contains(ssCtrl) && DragCopyCursor()) ::SetCursor(DragCopyCursor());
    }
  } else if (autoScrollDir_ == asdNone) {
    if (Screen) Screen->SetCursor(crNoDrop);
    dropRefused_ = true;
  }
}

void TLoomMemo::WordSelect() {
  const int mouse = mouseNav_->Pos();
  const int oldLine = caret_->DisplayLine();
  if (mouseDownPos_ < mouse)
    PlaceSelection(std::min(mouseDownPos_, selStartNav_->Pos()), mouse);
  else
    PlaceSelection(std::max(mouseDownPos_, selEndNav_->Pos()), mouse);
  InvalidateLines(oldLine, caret_->DisplayLine(), false);
  // With the caret at the end, the end must grow to a word boundary as well; with the caret at the
  // start, the end is the anchor and already lies on one.
  ExtendToWords(mouse >= selEndNav_->Pos());
  UpdateCaret(false);
}

void TLoomMemo::SelectToMouse(int X) {
  const int mouse = mouseNav_->Pos();
  const int spaces =
      columnBlock_ ? std::max(X - mouseNav_->PixelX(), 0) / std::max(1, metrics_.SpaceWidth) : 0;
  const int oldCaret = caret_->Pos();
  // In a column block the mouse can move beyond a line's end without changing the position, so the
  // virtual spaces are compared as well. With X = 100, the line's end at 60 and spaces of 8, there
  // are 5 of them.
  if (mouse == oldCaret && spaces == virtualSpaces_) return;
  const int oldLine = caret_->DisplayLine();
  // Caret plus selLength_ is the anchor, which stays put while the caret goes to the mouse.
  PlaceSelection(oldCaret + selLength_, mouse);
  virtualSpaces_ = spaces;
  if (columnBlock_)
    Invalidate();
  else
    InvalidateLines(oldLine, caret_->DisplayLine(), false);
  UpdateCaret(false);
  // The column is counted in space widths from the text's left edge, scrolled part included:
  // caretX_ 90, HorzOffset 40, margin 10 and spaces of 8 give 120 / 8 = 15.
  if (columnBlock_)
    blockCaretCol_ =
        (caretX_ + metrics_.HorzOffset - leftMargin_) / std::max(1, metrics_.SpaceWidth);
}

// Scrolls a line at a time and replays a mouse move after each, so the selection follows without
// the mouse moving. It runs inside MouseMove and handles messages itself; it ends when a move or
// the release changes autoScrollDir_, or when the memo is destroyed.
void TLoomMemo::AutoScrollLoop() {
  TLiveToken alive(this);
  const TAutoScrollDirection dir = autoScrollDir_;
  DWORD next = GetTickCount();
  for (;;) {
    // Waits for the next line, handling what comes meanwhile.
    for (;;) {
      // The signed difference stays right when the tick count wraps: next = 0x10 and now =
      // 0xFFFFFFF0 give 32 ms left.
      const int32_t left = static_cast<int32_t>(next - GetTickCount());
      if (left <= 0 || autoScrollDir_ != dir) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
      Application->ProcessMessages();
      if (!alive) return;
    }
    // With a delay of 0 the wait above is skipped, so this call is what lets the release through.
    Application->ProcessMessages();
    if (!alive || autoScrollDir_ != dir) return;
    // Read anew for each line, since moves handled meanwhile may have changed the speed.
    const int speed = autoScrollSpeed_;
    const int delay = AutoScrollDelay(speed);
    const int w = ClientWidth();
    const int h = ClientHeight();
    TPoint p = g_lastMouse;
    switch (dir) {
      case asdUp:
        Perform(WM_VSCROLL, SB_LINEUP, 0);
        p.Y = -3 * speed;
        break;
      case asdDown:
        Perform(WM_VSCROLL, SB_LINEDOWN, 0);
        // 3 * speed is a distance from which MouseMove works out the same speed again: speed 7
        // gives 21 pixels, and 21 / 3 is 7. When the end of the text comes into view, MouseMove's
        // cap on Y turns the direction to asdNone and the loop ends.
        p.Y = h + 3 * speed;
        break;
      case asdLeft:
        if (metrics_.HorzOffset > 0) Perform(WM_HSCROLL, SB_LINELEFT, 0);
        p.X = -3 * speed;
        break;
      default:
        if (metrics_.HorzOffset < metrics_.WidestLine - w) Perform(WM_HSCROLL, SB_LINERIGHT, 0);
        p.X = w + 3 * speed;
        break;
    }
    if (!alive) return;
    // Without ssLeft the replayed move would count as hovering. Ctrl is asked from the keyboard,
    // as no message brings its state here.
    TShiftState shift{ssLeft};
    if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
    MouseMove(shift, p.X, p.Y);
    if (!alive) return;
    // Counted from when this line was due, not from now, so slow painting doesn't add to the
    // delay.
    next += static_cast<DWORD>(delay);
  }
}

// ---------------------------------------------------------------------------
// Presses

void TLoomMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!alive) return;
  // MouseUp compares its point with this one to tell a click from a drag.
  pressPoint_ = TPoint(X, Y);
  if (Button == mbLeft && HasDisplay() && updateLock_ == 0) {
    // A press needs no move before it to be placed right.
    TrackMouse(X, Y);
    // 1.
    if (columnBlock_) {
      InvalidateBlockLines();
      columnBlock_ = false;
    }
    mouseDownPos_ = mouseNav_->Pos();
    keptCaretX_ = static_cast<int>(0x80000000u);
    // 2.
    if (!displayOnly_) {
      leftButtonDown_ = true;
      // The VCL calls DblClick before the second press arrives here. The word is selected by then,
      // and placing the caret anew would undo it.
      if (!wordSelecting_) {
        virtualSpaces_ = 0;
        if (overSelection_ && !readOnly_) {
          // 2b.
          dragMoving_ = true;
          dropRefused_ = false;
          // The caret now shows the drop point. selLength_ keeps its sign, from which EndDragMove
          // finds the caret's old side again.
          caret_ = mouseNav_;
          if (Screen) Screen->SetCursor(crDrag);
          UpdateCaret(true);
        } else {
          if (marginAnchor_ < 0) {
            // 2c.
            const bool shift = Shift.Contains(ssShift);
            const int oldCaret = caret_->Pos();
            const int oldLine = caret_->DisplayLine();
            // Worked out before the selection changes. With the caret at 10 and length -4 the
            // anchor is 6, and a Shift click at 20 selects 6..20.
            const int anchor = oldCaret + selLength_;
            if (!shift && selLength_ != 0) {
              InvalidateSelection();
              PlaceSelection(oldCaret, oldCaret);
            }
            // The sets must be equal, so Ctrl or Shift held along with Alt rules a block out.
            columnBlock_ = Shift == TShiftState{ssAlt, ssLeft} &&
                           options_.Contains(lmoBlockSelection) && !wordWrap_;
            TLoomNavigator* work = workNavs_[1];
            const int lh = std::max(1, metrics_.LineHeight);
            if (Y - metrics_.TextTop < paragraphs_->DisplayLineCount * lh - metrics_.VertOffset)
              work->SetFromPoint(TPoint(X, Y));
            else
              work->SetPos(TextLength());
            // The caret may stand beyond the text only where no visible character is: after the
            // paragraph's end or on a tab.
            if (options_.Contains(lmoKeepColumnPos) || columnBlock_) {
              const int off = work->ParOffset();
              ParagraphRec* par = work->Paragraph();
              if (off >= par->GetLength() || par->Text[off] == '\t')
                virtualSpaces_ = std::max(X - work->PixelX(), 0) / std::max(1, metrics_.SpaceWidth);
            }
            if (shift) {
              PlaceSelection(anchor, work->Pos());
              InvalidateLines(oldLine, caret_->DisplayLine(), false);
            } else {
              PlaceSelection(work->Pos(), work->Pos());
            }
          } else {
            // 2d. The display line under the mouse, with its break when it ends
            // a paragraph that is not the last.
            TLoomNavigator* work = workNavs_[1];
            work->Assign(mouseNav_);
            work->SetLineOffset(0);
            const int start = work->Pos();
            const LineRec* line = work->LinesOfParagraph()->LineAt(work->LineInParagraph());
            int end = work->Paragraph()->StartPos + line->Stop;
            // A paragraph break counts as two positions, and only a paragraph's last display line
            // includes it. A paragraph at 100 whose last line stops at 12 gives 112, or 114 with
            // the break.
            if (work->LineInParagraph() == work->Paragraph()->LineCountOf() - 1 &&
                work->ParIndex() < paragraphs_->Count() - 1)
              end += 2;
            SetSelStart(start);
            if (!alive) return;
            InvalidateSelection();
            PlaceSelection(end, start);
            InvalidateSelection();
          }
          // 2e.
          caretMoved_ = true;
          UpdateCaret(false);
          if (!alive) return;
          if (columnBlock_) {
            // Both columns start at the caret, so the block has no width until the mouse moves.
            blockAnchorCol_ =
                (caretX_ + metrics_.HorzOffset - leftMargin_) / std::max(1, metrics_.SpaceWidth);
            blockCaretCol_ = blockAnchorCol_;
          }
        }
      }
    }
    if (!alive) return;
    // 3.
    if (!Focused() && CanFocus()) SetFocus();
    if (!alive) return;
  }
  // 4.
  if (OnAfterMouseDown) OnAfterMouseDown(this, Button, Shift, X, Y);
}

// wordSelecting_ stays set until the release, so moves with the button held go on selecting by
// words.
void TLoomMemo::DblClick() {
  TLiveToken alive(this);
  if (!displayOnly_ && HasDisplay()) {
    wordSelecting_ = true;
    ExtendToWords(true);
    UpdateCaret(false);
    if (!alive) return;
  }
  TCustomControl::DblClick();
}

// ---------------------------------------------------------------------------
// Releases

void TLoomMemo::EndDragMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  dragMoving_ = false;
  if (Screen) Screen->SetCursor(crDefault);
  RestoreCursor();
  // caret_ was the mouse navigator during the move. It must be a selection navigator again before
  // the text is changed: a positive length means the caret was at the start.
  caret_ = selLength_ > 0 ? selStartNav_ : selEndNav_;
  if (!dropRefused_) {
    const int at = mouseNav_->Pos();
    if (at < selStartNav_->Pos() || at >= selEndNav_->Pos()) {
      // Fetched before the deletion below takes it out of the text.
      const AnsiString text = GetSelText();
      const bool copy = Shift.Contains(ssCtrl);
      BeginUpdate();
      try {
        // A copy only collapses the selection, so SetSelText inserts without replacing the
        // original. For a move of 5..9 dropped at 20, the deletion brings the mouse navigator to
        // 16, and the text ends up selected at 16..20.
        if (copy)
          PlaceSelection(caret_->Pos(), caret_->Pos());
        else
          ClearSelection();
        // The mouse navigator followed the deletion.
        SetSelStart(mouseNav_->Pos());
        SetSelText(text);
        const int end = caret_->Pos();
        PlaceSelection(end - static_cast<int>(text.size()), end);
        // A move is undone in one step with its deletion.
        if (undoIndex_ > 0) SetUndoChained(undoIndex_ - 1, !copy);
      } catch (...) {
        if (alive) EndUpdate();
        throw;
      }
      EndUpdate();
      if (!alive) return;
      Invalidate();
    } else {
      // A drop inside the selection itself changes no text and only places the caret there, as a
      // click would.
      SetSelStart(at);
      if (!alive) return;
      if (OnSelMove) OnSelMove(this);
      if (!alive) return;
    }
  }
  UpdateCaret(true);
  if (!alive) return;
  ScrollInView();
  if (!alive) return;
  overSelection_ = false;
  // The buttons are taken out of the shift state so that this counts as hovering and picks the
  // cursor for what is now under the mouse.
  MouseMove(Shift - TShiftState{ssLeft, ssRight, ssMiddle}, X, Y);
}

// Returns whether a context word was hit, which keeps MouseUp from opening the built-in menu. It
// is also true when a hook destroyed the memo, so the caller has to check that first. mouseNav_
// must be at the click.
bool TLoomMemo::ContextClick(TMouseButton Button) {
  const int pos = mouseNav_->Pos();
  if (pos >= TextLength()) return false;
  const AttrRec* attr = mouseNav_->CurrentAttr();
  if (!(attr->Style & asHighlight) || attr->Context == 0) return false;
  // Copied because the hooks may change the text before OnContext gets the value.
  const int context = attr->Context;
  lastContext_ = context;
  TLiveToken alive(this);
  NotifyHooks(eventHooks_, Button == mbRight ? lmnContextRight : lmnContextLeft);
  if (!alive) return true;
  if (OnContext) {
    int start = 0;
    int stop = 0;
    MouseAttrRun(start, stop);
    OnContext(this, context, start, stop);
  }
  return true;
}

// Finds the run of text around the mouse with one attribute; without a later attribute it reaches
// to the end of the text. It overwrites workNavs_[1] and workNavs_[2].
void TLoomMemo::MouseAttrRun(int& Start, int& Stop) {
  TLoomNavigator* from = workNavs_[1];
  TLoomNavigator* to = workNavs_[2];
  from->Assign(mouseNav_);
  from->PrevAttrStart(0);
  to->Assign(mouseNav_);
  if (!to->NextAttrStart(TextLength())) to->SetPos(TextLength());
  Start = from->Pos();
  Stop = to->Pos();
}

void TLoomMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  // 1.
  if (wordSelecting_) {
    virtualSpaces_ = 0;
    UpdateCaret(false);
    if (!alive) return;
  }
  // Cleared before anything else runs: an AutoScrollLoop waiting further up the call stack ends on
  // asdNone, and its MouseMove sees that the button is up.
  leftButtonDown_ = false;
  wordSelecting_ = false;
  autoScrollDir_ = asdNone;
  if (Button == mbRight && overSelection_) {
    overSelection_ = false;
    RestoreCursor();
  }
  g_lastMouse = TPoint(X, Y);
  bool contextClick = false;
  if (HasDisplay() && updateLock_ == 0) {
    if (dragMoving_) {
      // 2.
      EndDragMove(Shift, X, Y);
      if (!alive) return;
    } else if (pressPoint_ == TPoint(X, Y) || Button == mbRight) {
      // 3.
      TrackMouse(X, Y);
      // A right press doesn't place mouseNav_ in MouseDown, hence the tracking just before. A left
      // click counts only if released on the very point of the press.
      contextClick = ContextClick(Button);
      if (!alive) return;
    }
  }
  // 4.
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (!alive) return;
  // 5.
  if (Button == mbRight && !contextClick && !PopupMenu() && !options_.Contains(lmoNoDefaultPopup)) {
    if (!defaultPopup_) CreateDefaultPopup();
    const TPoint screen = ClientToScreen(TPoint(X, Y));
    defaultPopup_->SetPopupComponent(this);
    // The menu handles messages while it is open, and a command chosen there may destroy the memo.
    defaultPopup_->Popup(screen.X, screen.Y);
    if (!alive) return;
  }
  // 6.
  if (!displayOnly_) ScrollInView();
}

// ---------------------------------------------------------------------------
// The wheel

bool TLoomMemo::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  TLiveToken alive(this);
  if (HasDisplay()) {
    const int page = std::max(1, metrics_.LinesPerPage);
    int factor = mouseWheelFactor_;
    // A negative factor means the system's own setting, with 3 lines wherever that can't be read.
    if (factor < 0) {
      UINT lines = 3;
      if (LOBYTE(LOWORD(GetVersion())) >= 4 &&
          !SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        lines = 3;
      // "One page per notch" comes as an all-ones value: a page it is.
      factor = lines == WHEEL_PAGESCROLL || lines > static_cast<UINT>(page)
                   ? page
                   : std::max(static_cast<int>(lines), 1);
    }
    // Fine wheels send parts of a notch, so the rest is kept for the next message. At factor 3 a
    // delta of 40 makes 120, one line up; a full notch of -120 makes -360, three lines down.
    wheelRemainder_ += WheelDelta * factor;
    int n = topLineNav_->DisplayLine();
    while (wheelRemainder_ < -119) {
      wheelRemainder_ += 120;
      ++n;
    }
    while (wheelRemainder_ > 119) {
      wheelRemainder_ -= 120;
      --n;
    }
    // Even without fine scrolling, the top line can go only one line beyond the last full page.
    n = std::clamp(n, 0, std::max(paragraphs_->DisplayLineCount - page + 1, 0));
    const int lh = std::max(1, metrics_.LineHeight);
    int top = n * lh;
    if (!options_.Contains(lmoNoFineScroll))
      top = std::min(top, std::max(paragraphs_->DisplayLineCount * lh - ClientHeight() + 3, 0));
    ScrollTo(top, metrics_.HorzOffset, 0);
    if (!alive) return true;
  }
  TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
  return true;
}

// ---------------------------------------------------------------------------
// The built-in menu

void TLoomMemo::CreateDefaultPopup() {
  if (defaultPopup_) return;
  defaultPopup_ = Create<TPopupMenu>(this);
  defaultPopup_->OnPopup = TNotifyEvent(this, &TLoomMemo::DefaultPopupEvent);
  // DefaultPopupEvent finds the commands by their index here, separators included, so a change of
  // order must be made in both places.
  for (const char* caption :
       {"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "-", "&Select all"}) {
    TMenuItem* item = Create<TMenuItem>(defaultPopup_);
    item->SetCaption(caption);
    item->OnClick = TNotifyEvent(this, &TLoomMemo::DefaultPopupEvent);
    defaultPopup_->Items()->Add(item);
  }
}

// Serves both the menu's OnPopup and its items' OnClick; the sender tells them apart. Opening the
// menu only enables or disables the items, and a click runs the command at the item's index.
void TLoomMemo::DefaultPopupEvent(TObject* Sender) {
  if (!defaultPopup_) return;
  TMenuItem* items = defaultPopup_->Items();
  if (Sender == defaultPopup_) {
    const bool selection = selLength_ != 0;
    const bool editable = !readOnly_ && !displayOnly_;
    items->Items(0)->SetEnabled(CanUndo());
    items->Items(1)->SetEnabled(CanRedo());
    items->Items(3)->SetEnabled(selection && editable);
    items->Items(4)->SetEnabled(selection);
    items->Items(5)->SetEnabled(editable && Clipboard()->HasFormat(CF_TEXT));
    return;
  }
  switch (items->IndexOf(static_cast<TMenuItem*>(Sender))) {
    case 0:
      Undo();
      break;
    case 1:
      Redo();
      break;
    case 3:
      CutToClipboard();
      break;
    case 4:
      CopyToClipboard();
      break;
    case 5:
      PasteFromClipboard();
      break;
    case 7:
      SelectAll();
      break;
    default:
      break;
  }
}
