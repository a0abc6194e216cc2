// The memo's view of its lines: the offsets it is scrolled by, the scroll
// bars scaled to stay within their 16-bit range, the strip of lines to
// repaint, and the system caret that follows the caret navigator.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "LoomMemo.h"
#include "LoomNavigator.h"

namespace {

// Scroll-bar ranges stay below this many units.
constexpr int64_t kScrollRange = 32760;

}  // namespace

// ---------------------------------------------------------------------------
// Offsets

void TLoomMemo::ScrollTo(int Top, int Left, int Time) {
  (void)Time;  // every scroll is made in one step
  const int dx = metrics_.HorzOffset - Left;
  const int dy = metrics_.VertOffset - Top;
  // 1.
  if (dx != 0) {
    caretX_ += dx;
    if (keptCaretX_ != static_cast<int>(0x80000000u)) keptCaretX_ += dx;
    metrics_.HorzOffset = Left;
    if (HasDisplay()) SetHorzThumb();
  }
  // 2.
  if (dy != 0) {
    metrics_.VertOffset = Top;
    if (HasDisplay()) {
      topLineNav_->SetDisplayLine(std::max(Top / std::max(1, metrics_.LineHeight), 0));
      SetVertThumb();
    }
    caretY_ += dy;
  }
  // 3.
  if (!HasDisplay() || (dx == 0 && dy == 0)) return;
  // 4.
  if (HandleAllocated()) {
    if (dx > -32768 && dx < 32768 && dy > -32768 && dy < 32768)
      ScrollWindowEx(Handle(), dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    else
      Invalidate();
  }
  // 6.
  if (focused_) PlaceCaret();
  TLiveToken alive(this);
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
  NotifyHooks(eventHooks_, codes);
}

void TLoomMemo::SetVertOffset(int Value) { ScrollTo(Value, metrics_.HorzOffset, scrollTime_); }

void TLoomMemo::SetHorzOffset(int Value) { ScrollTo(metrics_.VertOffset, Value, scrollTime_); }

int TLoomMemo::TopLine() { return topLineNav_->LineNumber(); }

void TLoomMemo::SetTopLine(int Line) {
  topLineNav_->SetLineNumber(Line);
  SetVertOffset(topLineNav_->DisplayLine() * std::max(1, metrics_.LineHeight));
}

void TLoomMemo::KeepTopLine() {
  const int lh = std::max(1, metrics_.LineHeight);
  const int part = metrics_.VertOffset % lh;
  metrics_.VertOffset = topLineNav_->DisplayLine() * lh + part;
  SetVertThumb();
}

void TLoomMemo::SetVertThumb() {
  if (HandleAllocated() && vertScrollBar_)
    SetScrollPos(Handle(), SB_VERT, metrics_.VertOffset / std::max(1, vertScrollUnit_), TRUE);
}

void TLoomMemo::SetHorzThumb() {
  if (HandleAllocated() && horzScrollBar_)
    SetScrollPos(Handle(), SB_HORZ, metrics_.HorzOffset / std::max(1, horzScrollUnit_), TRUE);
}

// ---------------------------------------------------------------------------
// Scroll bars

void TLoomMemo::UpdateHorzScrollBar() {
  // 1.
  const int64_t total = int64_t{metrics_.WidestLine} + leftMargin_ + rightMargin_;
  horzScrollUnit_ = static_cast<int>(std::max<int64_t>(total, 0) / kScrollRange + 1);
  const int unit = horzScrollUnit_;
  const int overflow =
      static_cast<int>(std::max<int64_t>(0, (total - metrics_.TextAreaWidth) / unit));
  // 2.
  if (horzScrollBar_ && HandleAllocated()) {
    const int page = std::max(0, (metrics_.TextAreaWidth - leftMargin_ - rightMargin_) / unit);
    int maximum = overflow + page - 1;
    if (wordWrap_ && columnWrap_ == 0) maximum = page - 1;
    if (!options_.Contains(lmoAutoScrollBars)) ++maximum;
    if (alignment_ == taRightJustify || alignment_ == taCenter) maximum = page;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = std::max(0, maximum);
    si.nPage = static_cast<UINT>(page);
    {
      const bool old = inScrollBarUpdate_;
      inScrollBarUpdate_ = true;
      SetScrollInfo(Handle(), SB_HORZ, &si, FALSE);
      inScrollBarUpdate_ = old;
    }
    if (maximum < page && metrics_.HorzOffset != 0) SetHorzOffset(0);
  }
  // 3.
  metrics_.LinesPerPage =
      metrics_.LineHeight > 0 ? std::max(0, ClientHeight()) / metrics_.LineHeight + 1 : 1;
}

bool TLoomMemo::UpdateVertScrollBar() {
  const int lh = std::max(1, metrics_.LineHeight);
  // 1.
  const int64_t total = int64_t{paragraphs_->DisplayLineCount} * lh;
  vertScrollUnit_ = static_cast<int>(total / kScrollRange + 1);
  const int unit = vertScrollUnit_;
  int maximum = 0;
  // 2.
  if (vertScrollBar_ && HandleAllocated()) {
    maximum = std::max(static_cast<int>(total / unit), ClientHeight() - lh - 1);
    int page = std::max(0, (ClientHeight() - 3) / unit);
    if (!options_.Contains(lmoAutoScrollBars) && maximum < ClientHeight()) ++page;
    SCROLLINFO cur{};
    cur.cbSize = sizeof cur;
    cur.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(Handle(), SB_VERT, &cur);
    if (cur.nMin != 0 || cur.nMax != maximum || cur.nPage != static_cast<UINT>(page)) {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_RANGE | SIF_PAGE;
      si.nMin = 0;
      si.nMax = maximum;
      si.nPage = static_cast<UINT>(page);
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
  if (std::max(1, width) == lineBitmap_->Width()) return false;
  lineBitmap_->SetWidth(std::max(1, width));
  // Wrapping anew may make the bar come or go once more; that second change
  // is not followed, so that the two widths cannot chase each other.
  if (updateLock_ == 0 && !rewrapping_) {
    const bool old = rewrapping_;
    rewrapping_ = true;
    struct TRestore {
      bool& flag;
      bool value;
      ~TRestore() { flag = value; }
    } restore{rewrapping_, old};
    if (wordWrap_ || alignment_ != taLeftJustify) {
      if (wordWrap_) ReformatAll();
      Invalidate();
    } else {
      UpdateHorzScrollBar();
    }
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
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
  RECT r{0, static_cast<int>(std::max<int64_t>(top, 0)),
         std::max(metrics_.TextAreaWidth, ClientWidth()),
         static_cast<int>(std::min<int64_t>(bottom, ClientHeight()))};
  InvalidateRect(Handle(), &r, Erase ? TRUE : FALSE);
}

// ---------------------------------------------------------------------------
// The caret

uint8_t TLoomMemo::CaretStyle() {
  ParseParagraphs(caret_->ParIndex());
  const AttrRec* attr = caret_->CurrentAttr();
  return StyleOf(caret_->StaticStyleAtPos(), attr->Style);
}

int TLoomMemo::EffectiveCaretWidth() {
  if (selLength_ == 0 && overwrite_ && options_.Contains(lmoWideOverwriteCaret) && HasDisplay())
    return caret_->CharWidthAtPos();
  return caretWidth_;
}

void TLoomMemo::PlaceCaret() {
  if (!HandleAllocated()) return;
  int x = caretX_;
  if (wordWrap_ && x >= metrics_.TextAreaWidth) x = metrics_.TextAreaWidth - 1;
  SetCaretPos(x, caretY_);
}

void TLoomMemo::UpdateCaret(bool Recreate) {
  if (updateLock_ > 0) return;
  const int lh = std::max(1, metrics_.LineHeight);
  // 1.
  if (HandleAllocated() && HasDisplay()) {
    FormatCaretParagraph();
    caretX_ = caret_->PixelX() + virtualSpaces_ * metrics_.SpaceWidth;
  }
  // 2.
  caretY_ = caret_->DisplayLine() * lh - metrics_.VertOffset + metrics_.TextTop;
  // 3.
  if (focused_ && HandleAllocated() && !displayOnly_) {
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
    lastCaretPos_ = pos;
    lastVirtualSpaces_ = virtualSpaces_;
    if (OnSelMove) OnSelMove(this);
    if (!alive) return;
  }
  const uint8_t style = CaretStyle();
  if (style != lastCaretStyle_) {
    codes |= lmnStyleChange;
    lastCaretStyle_ = style;
    if (OnStyleChange) OnStyleChange(this);
    if (!alive) return;
  }
  if (codes) NotifyHooks(eventHooks_, codes);
}
