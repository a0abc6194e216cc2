// The memo's view of its lines: the offsets it is scrolled by (at once or
// animated), the scroll bars scaled to stay within their 16-bit range, the
// strip of lines to repaint, the system caret that follows the caret
// navigator, and the line metrics the font gives.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "LoomMemo.h"
#include "LoomNavigator.h"
#include "MemoScrollMath.h"

// ---------------------------------------------------------------------------
// Offsets

void TLoomMemo::ScrollTo(int Top, int Left, int Time) {
  // dx and dy are old minus new, the way the pixels and the caret travel: going from offset 100 to
  // 130 gives -30, so the caret moves 30 pixels left or up with the text. The caret can thus be
  // shifted without measuring again.
  const int oldTop = metrics_.VertOffset;
  const int oldLeft = metrics_.HorzOffset;
  const int dx = oldLeft - Left;
  const int dy = oldTop - Top;
  // The floor of 1 keeps the divisions below valid while the line height is still 0.
  const int lh = std::max(1, metrics_.LineHeight);
  // 1.
  if (dx != 0) {
    caretX_ += dx;
    // The smallest int is a marker here, not a position. Shifting it would turn it into an
    // ordinary X and the comparison would no longer recognise it.
    if (keptCaretX_ != static_cast<int>(0x80000000u)) keptCaretX_ += dx;
    metrics_.HorzOffset = Left;
    if (HasDisplay()) SetHorzThumb();
  }
  // 2.
  if (dy != 0) {
    metrics_.VertOffset = Top;
    if (HasDisplay()) {
      topLineNav_->SetDisplayLine(std::max(Top / lh, 0));
      SetVertThumb();
    }
    caretY_ += dy;
  }
  // 3.
  if (!HasDisplay() || (dx == 0 && dy == 0)) return;
  // Painting and the event handlers called from here on may destroy the memo. After such a call
  // the token must be tested before a member is touched again.
  TLiveToken alive(this);
  // 4. Quick repeats are not animated.
  const bool quick =
      Time == 0 || (scrollNoAnim_ && scrolledOnce_ && GetTickCount() - lastScrollTick_ < 201);
  // The tick difference is unsigned, so the comparison also holds when the tick count wraps to
  // zero. scrolledOnce_ keeps a lastScrollTick_ that was not yet set from counting as a recent
  // scroll.
  if (quick || !HandleAllocated()) {
    lastScrollSteps_ = 1;
    ScrollTextArea(dx, dy);
  } else {
    // 5. The caret would be dragged along with the pixels: it is hidden
    // meanwhile and placed afterwards.
    const bool hideCaret = focused_ && !displayOnly_;
    if (hideCaret) HideCaret(Handle());
    AnimateScroll(oldTop, oldLeft, Top, Left, Time);
    if (!alive) return;
    if (hideCaret) ShowCaret(Handle());
  }
  // 6.
  if (scrollNoAnim_) {
    // Stamped after the animation has ended, so the 200 milliseconds are counted from the end of
    // the movement rather than its start.
    lastScrollTick_ = GetTickCount();
    scrolledOnce_ = true;
  }
  topLineNav_->SetDisplayLine(std::max(metrics_.VertOffset / lh, 0));
  if (focused_) PlaceCaret();
  int32_t codes = 0;
  if (dx != 0) {
    codes |= lmnHScroll;
    if (OnHScroll) OnHScroll(this);
    if (!alive) return;
  }
  if (dy != 0) {
    codes |= lmnVScroll;
    if (OnVScroll) OnVScroll(this);
    if (!alive) return;
  }
  // The hooks get one call with both codes combined. It comes last, so no member is used after it
  // and no further test of the token is needed.
  NotifyHooks(eventHooks_, codes);
}

// Moves what is on the screen by Dx and Dy; the offsets themselves must already hold their new
// values, because the uncovered strip is painted from them.
void TLoomMemo::ScrollTextArea(int Dx, int Dy) {
  if (!HandleAllocated() || (Dx == 0 && Dy == 0)) return;
  // A distance outside the signed 16-bit range is answered by repainting the whole area instead of
  // moving pixels.
  if (Dx >= -32768 && Dx <= 32767 && Dy >= -32768 && Dy <= 32767)
    ScrollWindowEx(Handle(), Dx, Dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  else
    Invalidate();
}

// ScrollTo has already stored the final offsets. They are set back to the old ones here, since the
// loop measures its progress by them and each repaint has to show the intermediate place.
void TLoomMemo::AnimateScroll(int OldTop, int OldLeft, int Top, int Left, int Time) {
  TLiveToken alive(this);
  const int lh = std::max(1, metrics_.LineHeight);
  metrics_.VertOffset = OldTop;
  metrics_.HorzOffset = OldLeft;
  const int distY = Top - OldTop;
  const int distX = Left - OldLeft;
  const DWORD start = GetTickCount();
  // Widened before the absolute value is taken, because the smallest int has no positive
  // counterpart in 32 bits. The sign of Time still reaches ScrollAnimationStep.
  const DWORD duration = static_cast<DWORD>(std::llabs(static_cast<long long>(Time)));
  DWORD tick = start;
  lastScrollSteps_ = 0;
  // No messages are handled meanwhile: the loop only waits for the tick to
  // move on and repaints after each step.
  while (metrics_.VertOffset != Top || metrics_.HorzOffset != Left) {
    DWORD now;
    while ((now = GetTickCount()) == tick) Sleep(0);
    // Unsigned differences stay right when the tick count wraps. The wait above makes sinceTick at
    // least 1.
    const DWORD sinceTick = now - tick;
    const DWORD sinceStart = now - start;
    tick = now;
    // The full remainder is the default step. The first tick at or after the duration therefore
    // lands on the target and ends the loop, whatever ScrollAnimationStep returned before.
    int stepY = Top - metrics_.VertOffset;
    int stepX = Left - metrics_.HorzOffset;
    // At the end time the rest is made in one step.
    if (sinceStart < duration) {
      stepY = ScrollAnimationStep(stepY, distY, Time, sinceStart, sinceTick);
      stepX = ScrollAnimationStep(stepX, distX, Time, sinceStart, sinceTick);
    }
    ++lastScrollSteps_;
    metrics_.VertOffset += stepY;
    metrics_.HorzOffset += stepX;
    if (stepY != 0) topLineNav_->SetDisplayLine(std::max(metrics_.VertOffset / lh, 0));
    // Signs are turned round: a growing offset moves the text up or left. UpdateWindow then paints
    // at once, as no message loop runs in between, and that painting is why the token is tested
    // next.
    ScrollTextArea(-stepX, -stepY);
    UpdateWindow(Handle());
    if (!alive) return;
  }
}

void TLoomMemo::SetVertOffset(int Value) { ScrollTo(Value, metrics_.HorzOffset, scrollTime_); }

void TLoomMemo::SetHorzOffset(int Value) { ScrollTo(metrics_.VertOffset, Value, scrollTime_); }

int TLoomMemo::TopLine() { return topLineNav_->LineNumber(); }

void TLoomMemo::SetTopLine(int Line) {
  topLineNav_->SetLineNumber(Line);
  SetVertOffset(topLineNav_->DisplayLine() * std::max(1, metrics_.LineHeight));
}

// Gathers the caret's place and the view's measures, lets ScrollInViewTarget choose the offsets
// and hands them to ScrollTo. The caret's paragraph is formatted first, as its layout decides on
// which display line the caret stands.
void TLoomMemo::ScrollInView() {
  if (updateLock_ > 0 || !HasDisplay()) return;
  TLiveToken alive(this);
  // 1.
  FormatCaretParagraph();
  if (!alive) return;
  // 2., 3.
  TScrollInViewInput in;
  in.CaretX = caretX_;
  // TextTop is taken off the caret's Y here and off the client height below, so the calculation
  // works with a text area that begins at 0.
  in.CaretY = caretY_ - metrics_.TextTop;
  in.CaretLine = caret_->DisplayLine();
  in.LastLine = in.CaretLine >= paragraphs_->DisplayLineCount - 1;
  in.SpaceWidth = metrics_.SpaceWidth;
  in.TextAreaWidth = metrics_.TextAreaWidth;
  in.ClientWidth = ClientWidth();
  in.ClientHeight = ClientHeight() - metrics_.TextTop;
  in.LineHeight = metrics_.LineHeight;
  in.LinesPerPage = metrics_.LinesPerPage;
  in.HorzOffset = metrics_.HorzOffset;
  in.VertOffset = metrics_.VertOffset;
  // Text wrapped to the window has nothing to the side. Right-aligned or centred text is held
  // still just while its offset is 0; once scrolled, it may be moved back.
  in.NoHorzScroll =
      (wordWrap_ && columnWrap_ <= 0) ||
      ((alignment_ == taRightJustify || alignment_ == taCenter) && metrics_.HorzOffset == 0);
  in.NoFineScroll = options_.Contains(lmoNoFineScroll);
  const TScrollTarget t = ScrollInViewTarget(in);
  // 4.
  ScrollTo(t.Top, t.Left, scrollTime_);
}

void TLoomMemo::KeepTopLine() {
  const int lh = std::max(1, metrics_.LineHeight);
  const int part = metrics_.VertOffset % lh;
  metrics_.VertOffset = topLineNav_->DisplayLine() * lh + part;
  SetVertThumb();
}

// Redrawing a bar costs more than a keystroke's whole layout: a thumb that
// stays where it is is left alone.
void TLoomMemo::SetVertThumb() {
  if (!HandleAllocated() || !vertScrollBar_) return;
  // The bar counts in units of several pixels, so that long texts fit its range. With a unit of 3,
  // offset 1000 is position 333.
  const int pos = metrics_.VertOffset / std::max(1, vertScrollUnit_);
  if (GetScrollPos(Handle(), SB_VERT) != pos) SetScrollPos(Handle(), SB_VERT, pos, TRUE);
}

void TLoomMemo::SetHorzThumb() {
  if (!HandleAllocated() || !horzScrollBar_) return;
  const int pos = metrics_.HorzOffset / std::max(1, horzScrollUnit_);
  if (GetScrollPos(Handle(), SB_HORZ) != pos) SetScrollPos(Handle(), SB_HORZ, pos, TRUE);
}

// ---------------------------------------------------------------------------
// Scroll bars

void TLoomMemo::UpdateHorzScrollBar() {
  // 1., 2.
  THorzBarInput in;
  in.WidestLine = metrics_.WidestLine;
  in.LeftMargin = leftMargin_;
  in.RightMargin = rightMargin_;
  in.TextAreaWidth = metrics_.TextAreaWidth;
  in.WrapToWindow = wordWrap_ && columnWrap_ == 0;
  in.AutoScrollBars = options_.Contains(lmoAutoScrollBars);
  in.NotLeftAligned = alignment_ == taRightJustify || alignment_ == taCenter;
  const TMemoScrollBarValues v = HorzBarValues(in);
  // Kept even without a bar or a window handle, because SetHorzThumb and the thumb tracking in
  // WMHScroll convert with it.
  horzScrollUnit_ = v.Unit;
  if (horzScrollBar_ && HandleAllocated()) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = std::max(0, v.Max);
    si.nPage = static_cast<UINT>(v.Page);
    {
      // Changing the range can show or hide the bar, which resizes the client area during the
      // call. The flag marks that span, and its former value is put back so that nested updates do
      // not clear it early.
      const bool old = inScrollBarUpdate_;
      inScrollBarUpdate_ = true;
      SetScrollInfo(Handle(), SB_HORZ, &si, FALSE);
      inScrollBarUpdate_ = old;
    }
    // When the widest line fits, there is no bar left to scroll back with, so a remaining offset
    // would keep the start of the lines out of view.
    if (v.Max < v.Page && metrics_.HorzOffset != 0) SetHorzOffset(0);
  }
  // 3.
  metrics_.LinesPerPage =
      metrics_.LineHeight > 0 ? std::max(0, ClientHeight()) / metrics_.LineHeight + 1 : 1;
}

// Sets range and page of the bar, then follows the change of width this may cause. Returns true
// when the text area got a new width, after the lines were wrapped or the horizontal bar adapted,
// unless updates are locked or a rewrap is already running.
bool TLoomMemo::UpdateVertScrollBar() {
  // 1.
  const TMemoScrollBarValues v =
      VertBarValues(paragraphs_->DisplayLineCount, metrics_.LineHeight, ClientHeight(),
                    options_.Contains(lmoAutoScrollBars));
  vertScrollUnit_ = v.Unit;
  // 2.
  if (vertScrollBar_ && HandleAllocated()) {
    SCROLLINFO cur{};
    cur.cbSize = sizeof cur;
    cur.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(Handle(), SB_VERT, &cur);
    // Setting the bar redraws it, so it is left alone while range and page are unchanged.
    if (cur.nMin != 0 || cur.nMax != v.Max || cur.nPage != static_cast<UINT>(v.Page)) {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_RANGE | SIF_PAGE;
      si.nMin = 0;
      si.nMax = v.Max;
      si.nPage = static_cast<UINT>(v.Page);
      const bool old = inScrollBarUpdate_;
      inScrollBarUpdate_ = true;
      SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
      inScrollBarUpdate_ = old;
    }
  }
  // 3. A scroll bar that came or went changes the room for the text.
  if (!HasDisplay()) return false;
  const int width = ClientWidth();
  metrics_.TextAreaWidth = width;
  // The bitmap's width doubles as the record of the width last laid out for. If it still matches,
  // neither wrapping nor repainting is needed.
  if (std::max(1, width) == lineBitmap_->Width()) return false;
  lineBitmap_->SetWidth(std::max(1, width));
  // Wrapping anew may make the bar come or go once more; that second change
  // is not followed, so that the two widths cannot chase each other.
  if (updateLock_ == 0 && !rewrapping_) {
    const bool old = rewrapping_;
    rewrapping_ = true;
    // The destructor puts the flag back on every way out of the block, also when ReformatAll
    // throws.
    struct TRestore {
      bool& flag;
      bool value;
      ~TRestore() { flag = value; }
    } restore{rewrapping_, old};
    // Wrapped lines depend on the width and are laid out again. Unwrapped right-aligned or centred
    // lines merely start elsewhere and need a repaint, while left-aligned ones keep their place
    // and just the horizontal bar's page changes.
    if (wordWrap_ || alignment_ != taLeftJustify) {
      if (wordWrap_) ReformatAll();
      Invalidate();
    } else {
      UpdateHorzScrollBar();
    }
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    // The range is read back from the window because the new layout may have changed it. If the
    // text now fits one page, the view returns to its top.
    if (HandleAllocated() && vertScrollBar_ && GetScrollInfo(Handle(), SB_VERT, &si) &&
        static_cast<int>(si.nPage) >= si.nMax && metrics_.VertOffset != 0)
      SetVertOffset(0);
  }
  return true;
}

void TLoomMemo::InvalidateLines(int A, int B, bool Erase) {
  if (!HandleAllocated()) return;
  const int lh = std::max(1, metrics_.LineHeight);
  const int64_t top = int64_t{std::min(A, B)} * lh - metrics_.VertOffset + metrics_.TextTop;
  const int64_t bottom =
      (int64_t{std::max(A, B)} + 1) * lh - metrics_.VertOffset + metrics_.TextTop;
  if (bottom <= 0 || top >= ClientHeight()) return;
  RECT r{0, static_cast<int>(std::max<int64_t>(top, 0)), metrics_.TextAreaWidth,
         static_cast<int>(std::min<int64_t>(bottom, ClientHeight()))};
  InvalidateRect(Handle(), &r, Erase ? TRUE : FALSE);
}

void TLoomMemo::RefreshDisplay() {
  if (!HasDisplay()) return;
  TLiveToken alive(this);
  // A view scrolled beyond the text comes back to its last page.
  const int limit = std::max(paragraphs_->DisplayLineCount - metrics_.LinesPerPage + 1, 0);
  // LinesPerPage counts the partly visible line too. With 100 lines and a page of 7 the limit is
  // 94, which leaves six whole lines in view.
  if (topLineNav_->DisplayLine() > limit) {
    topLineNav_->SetDisplayLine(limit);
    SetTopLine(topLineNav_->LineNumber());
    if (!alive) return;
  }
  Invalidate();
  Update();
  if (!alive) return;
  UpdateCaret(false);
}

// ---------------------------------------------------------------------------
// Scroll-bar messages

void TLoomMemo::WMVScroll(TWMVScroll& Message) {
  Message.Result = 0;
  if (updateLock_ > 0 || !HasDisplay()) return;
  TLiveToken alive(this);
  const bool oldNoAnim = scrollNoAnim_;
  // Lets ScrollTo skip the animation for messages that follow one another within 200 milliseconds,
  // as a held arrow sends them. A single click is still animated.
  scrollNoAnim_ = true;
  const int lh = std::max(1, metrics_.LineHeight);
  const int top = topLineNav_->DisplayLine();
  const int page = metrics_.LinesPerPage;
  const int lines = paragraphs_->DisplayLineCount;
  switch (Message.ScrollCode()) {
    case SB_LINEUP:
      // A top line that is cut off is first aligned: at height 16, offset 165 goes to 160, and the
      // next step to 144.
      if (metrics_.VertOffset % lh != 0)
        SetVertOffset(top * lh);
      else if (metrics_.VertOffset > 0)
        SetVertOffset((top - 1) * lh);
      break;
    case SB_LINEDOWN:
      if (top < lines - 1 && top < lines - page + 2) SetVertOffset((top + 1) * lh);
      break;
    case SB_PAGEUP: {
      const int first = std::max(top - page + 2, 0);
      // The lines scrolled into view are laid out before they are shown.
      TLoomNavigator* nav = Create<TLoomNavigator>(nullptr);
      // A separate navigator finds the new first paragraph, because topLineNav_ still has to name
      // the old top, which ends the range to be formatted. It is freed before the token is tested,
      // so an early return does not leak it.
      nav->AttachMemo(this);
      nav->SetDisplayLine(first);
      const int firstPar = nav->ParIndex();
      nav->Free();
      FormatParagraphs(firstPar, topLineNav_->ParIndex(), false, false);
      if (!alive) return;
      SetVertOffset(first * lh);
      break;
    }
    case SB_PAGEDOWN: {
      const int64_t byPage = int64_t{lh} * (top + page - 1);
      const int64_t last = std::max<int64_t>(0, int64_t{lines} * lh - ClientHeight() + 3);
      SetVertOffset(static_cast<int>(std::min(byPage, last)));
      break;
    }
    case SB_THUMBTRACK: {
      int64_t offset = int64_t{Message.Pos()} * vertScrollUnit_;
      // Rounds to the nearest line: at height 16, offset 170 becomes (170 + 8) / 16 = 11 lines,
      // that is 176.
      if (options_.Contains(lmoNoFineScroll)) offset = (offset + lh / 2) / lh * lh;
      SetVertOffset(static_cast<int>(offset));
      break;
    }
    default:
      break;
  }
  if (!alive) return;
  scrollNoAnim_ = oldNoAnim;
  Update();
}

void TLoomMemo::WMHScroll(TWMHScroll& Message) {
  Message.Result = 0;
  if (updateLock_ > 0 || !HasDisplay()) return;
  TLiveToken alive(this);
  const bool oldNoAnim = scrollNoAnim_;
  scrollNoAnim_ = true;
  const int w = ClientWidth();
  const int offset = metrics_.HorzOffset;
  switch (Message.ScrollCode()) {
    case SB_LINELEFT:
      // An arrow moves by a twentieth of the width and one pixel, 21 pixels at a width of 400. A
      // page there moves by 380, so 20 pixels of the old view stay visible.
      SetHorzOffset(std::max(offset - w / 20 - 1, 0));
      break;
    case SB_LINERIGHT:
      SetHorzOffset(offset + w / 20 + 1);
      break;
    case SB_PAGELEFT:
      SetHorzOffset(std::max(offset + w / 20 - w, 0));
      break;
    case SB_PAGERIGHT:
      SetHorzOffset(offset + w - w / 20);
      break;
    case SB_THUMBTRACK:
      // A time of 0 makes the text follow the dragged thumb directly, whatever scrollTime_ says.
      ScrollTo(metrics_.VertOffset, Message.Pos() * horzScrollUnit_, 0);
      break;
    default:
      break;
  }
  if (!alive) return;
  scrollNoAnim_ = oldNoAnim;
  Update();
}

// ---------------------------------------------------------------------------
// The caret

uint8_t TLoomMemo::CaretStyle() {
  // The attribute records must be up to date before CurrentAttr reads them. The style is then
  // combined from the format codes in the text and the record in force at the caret.
  ParseParagraphs(caret_->ParIndex());
  const AttrRec* attr = caret_->CurrentAttr();
  return StyleOf(caret_->StaticStyleAtPos(), attr->Style);
}

// For the wide overwrite caret this is the width of the character under it, which is 0 at the end
// of a paragraph. Callers therefore raise the result to at least 1.
int TLoomMemo::EffectiveCaretWidth() {
  if (selLength_ == 0 && overwrite_ && options_.Contains(lmoWideOverwriteCaret) && HasDisplay())
    return caret_->CharWidthAtPos();
  return caretWidth_;
}

void TLoomMemo::PlaceCaret() {
  if (!HandleAllocated()) return;
  int x = caretX_;
  // A wrapped line may reach past the edge; the caret is then shown on the last pixel column.
  // caretX_ itself keeps the unclipped value.
  if (wordWrap_ && x >= metrics_.TextAreaWidth) x = metrics_.TextAreaWidth - 1;
  SetCaretPos(x, caretY_);
}

// Computes the caret's place from its navigator, moves the system caret there and reports what
// changed since the last call. Nothing is reported while updates are locked; since the last values
// are kept, the next unlocked call catches up.
void TLoomMemo::UpdateCaret(bool Recreate) {
  if (updateLock_ > 0) return;
  const int lh = std::max(1, metrics_.LineHeight);
  // 1.
  if (HandleAllocated() && HasDisplay()) {
    FormatCaretParagraph();
    // Virtual spaces are columns beyond the end of the line that hold no text, so their width is
    // added to the measured one.
    caretX_ = caret_->PixelX() + virtualSpaces_ * metrics_.SpaceWidth;
  }
  // 2.
  caretY_ = caret_->DisplayLine() * lh - metrics_.VertOffset + metrics_.TextTop;
  // 3.
  if (focused_ && HandleAllocated() && !displayOnly_) {
    // A system caret has its size fixed when it is created. The wide one must match the character
    // under it and is therefore made anew each time; a new caret starts hidden and needs
    // ShowCaret.
    if (Recreate || (overwrite_ && options_.Contains(lmoWideOverwriteCaret))) {
      DestroyCaret();
      CreateCaret(Handle(), nullptr, std::max(1, EffectiveCaretWidth()), lh);
      ShowCaret(Handle());
    }
    PlaceCaret();
  }
  // 4.
  TLiveToken alive(this);
  int32_t codes = 0;
  const int pos = caret_->Pos();
  if (pos != lastCaretPos_ || virtualSpaces_ != lastVirtualSpaces_) {
    codes |= lmnSelMove;
    // Stored before the handler runs, so that a call of UpdateCaret from inside the handler does
    // not report the same move again.
    lastCaretPos_ = pos;
    lastVirtualSpaces_ = virtualSpaces_;
    if (OnSelMove) OnSelMove(this);
    if (!alive) return;
  }
  // Read after OnSelMove, since that handler may have moved the caret.
  const uint8_t style = CaretStyle();
  if (style != lastCaretStyle_) {
    codes |= lmnStyleChange;
    lastCaretStyle_ = style;
    if (OnStyleChange) OnStyleChange(this);
    if (!alive) return;
  }
  if (codes) NotifyHooks(eventHooks_, codes);
}

// ---------------------------------------------------------------------------
// Focus and the caret's width

void TLoomMemo::DoEnter() {
  TLiveToken alive(this);
  TCustomControl::DoEnter();
  // The inherited call may have destroyed the memo or already led to EnterFocus; a second run
  // would create the caret twice.
  if (alive && !focused_) EnterFocus();
}

void TLoomMemo::DoExit() {
  TLiveToken alive(this);
  TCustomControl::DoExit();
  if (alive && focused_) LeaveFocus();
}

void TLoomMemo::EnterFocus() {
  focused_ = true;
  if (HandleAllocated() && !displayOnly_) {
    CreateCaret(Handle(), nullptr, std::max(1, EffectiveCaretWidth()),
                std::max(1, metrics_.LineHeight));
    // Placed before it is shown, so that it does not appear at an old position first.
    PlaceCaret();
    ShowCaret(Handle());
  }
  // A selection that is hidden without focus has to be painted again when focus comes or goes.
  if (hideSelection_ && selLength_ != 0 && updateLock_ == 0 && HasDisplay())
    InvalidateLines(selStartNav_->DisplayLine(), selEndNav_->DisplayLine(), false);
}

void TLoomMemo::LeaveFocus() {
  focused_ = false;
  if (!displayOnly_) DestroyCaret();
  if (hideSelection_ && selLength_ != 0 && HasDisplay())
    InvalidateLines(selStartNav_->DisplayLine(), selEndNav_->DisplayLine(), false);
}

void TLoomMemo::SetCaretWidth(int Value) {
  autoCaretWidth_ = Value == 0;
  // 0 asks for a width that follows the line height: 16 / 14 + 1 = 2 pixels. UpdateMetrics applies
  // the same formula when the height changes.
  caretWidth_ = autoCaretWidth_ ? std::max(1, metrics_.LineHeight) / 14 + 1 : Value;
  if (focused_ && HandleAllocated() && !displayOnly_) {
    DestroyCaret();
    CreateCaret(Handle(), nullptr, std::max(1, caretWidth_), std::max(1, metrics_.LineHeight - 1));
    PlaceCaret();
    ShowCaret(Handle());
  }
}

// ---------------------------------------------------------------------------
// Metrics

void TLoomMemo::UpdateMetrics() {
  if (!HasDisplay()) return;
  // 1.
  TCanvas* canvas = MeasuringCanvas();
  canvas->SetFont(Font());
  TEXTMETRICA tm{};
  GetTextMetricsA(canvas->Handle(), &tm);
  // 2. - 6.
  const TMemoLineMetrics m =
      ComputeLineMetrics(tm, autoLineHeight_ ? 0 : metrics_.LineHeight,
                         paragraphs_->DisplayLineCount, specUnderline_->Width());
  // With automatic height, 0 was passed in so that the height comes from the font; otherwise the
  // present height was handed over as the one to use.
  metrics_.LineHeight = m.LineHeight;
  metrics_.Baseline = m.Baseline;
  metrics_.UnderlineBase = m.UnderlineBase;
  // The added 1 stands for the line cut off at the bottom: 100 pixels at height 16 give 6 + 1 = 7.
  metrics_.LinesPerPage = std::max(0, ClientHeight()) / m.LineHeight + 1;
  lineBitmap_->SetHeight(m.LineHeight);
  metrics_.SpaceWidth = std::max(1, canvas->TextWidth(" "));
  metrics_.CharsPerCall = m.CharsPerCall;
  metrics_.WaveHeight = m.WaveHeight;
  metrics_.SpecUnderlineLine = m.SpecUnderlineLine;
  if (autoCaretWidth_) caretWidth_ = m.LineHeight / 14 + 1;
}

void TLoomMemo::FontChanged() {
  TLiveToken alive(this);
  // A first value from the font's size, whose sign just tells which kind of height is meant: -13
  // gives 14. It serves while there is no display; otherwise UpdateMetrics replaces it.
  if (autoLineHeight_) metrics_.LineHeight = std::abs(Font()->Height()) + 1;
  if (HasDisplay()) {
    UpdateMetrics();
    Invalidate();
    ReformatAll();
    // The offsets are set directly instead of through ScrollTo: the whole area is already marked
    // for repainting, so there are no pixels worth moving or animating.
    metrics_.VertOffset = 0;
    metrics_.HorzOffset = 0;
    topLineNav_->SetPos(0);
    // The vertical bar goes first, because its coming or going changes the width that the
    // horizontal one is computed from.
    UpdateVertScrollBar();
    if (!alive) return;
    UpdateHorzScrollBar();
    if (!alive) return;
    // Passing 0 would switch the automatic width on, so a width set by hand is passed as it is.
    // The call also makes a visible caret anew for the changed line height.
    SetCaretWidth(autoCaretWidth_ ? 0 : caretWidth_);
    SetVertThumb();
    SetHorzThumb();
    if (OnVScroll) OnVScroll(this);
    if (!alive) return;
    UpdateCaret(false);
    if (!alive) return;
  }
  NotifyHooks(eventHooks_, lmnFontChange);
}
