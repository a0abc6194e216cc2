// The header's interaction: resizing by a section's edge, dragging a section
// to another place, clicks, the expand, filter and lookup buttons with the
// lookup box, hot tracking, the resize cursor, hints, popup menus, the
// framework's notifications, and the layout kept in a settings store.
#include <algorithm>
#include <cmath>

#include "Bitmaps.h"
#include "Cursors.h"
#include "Forms.h"
#include "KlHeader.h"
#include "KlImgFrm.h"

namespace kl {

namespace {

bool NoModifiers(TShiftState Shift) {
  return !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
}

}  // namespace

// Lightness falls by a quarter and is then capped, while hue and saturation stay. A lightness of
// 200 gives 150; with a Cap of 120 it gives 120.
TColor DraggedFaceColor(TColor Face, int Cap) {
  uint32_t hls = RGBToHLS(Face);
  int l = HLSLightness(hls);
  l = std::min(l - l / 4, Cap);
  return HLSToRGB(PackHLS(HLSHue(hls), l, HLSSaturation(hls)));
}

// Section edges are measured in unscrolled coordinates, mouse positions in client ones. With
// leftPos_ 50, a client X of 20 becomes 70. The locked section does not scroll, so its X is left
// alone.
int TCustomKlHeader::SectionX(TKlHeaderSection* Section, int X) const {
  return Section == lockedSection_ ? X : X + leftPos_;
}

// Membership is checked before the section is used, so callers may pass null or a section that has
// left the collection.
void TCustomKlHeader::RepaintSection(TKlHeaderSection* Section) {
  if (Section && sections_ && sections_->IndexOfSection(Section) >= 0) Section->UpdateSection();
}

// Walks by position, not by index, because only sections shown further right matter.
// HeaderMouseMove uses the sum to keep room for them when sections are sticky.
int TCustomKlHeader::GetFixedWidthAfter(TKlHeaderSection* Section) {
  int width = 0;
  for (int p = Section->Position() + 1; p < sections_->Count(); ++p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    if (!s->Resizable()) width += s->Width();
  }
  return width;
}

// --- messages

bool TCustomKlHeader::HandleHeaderMessage(TMessage& Message) {
  // The result tells the caller whether the message is finished. Each case that calls
  // inherited::Dispatch itself returns true, so returning false there would have the message
  // handled twice.
  if (!sections_) return false;
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: {
      TSmallPoint p = LParamToSmallPoint(Message.LParam);
      HeaderMouseDown(p.x, p.y);
      return false;
    }
    case WM_MOUSEMOVE: {
      TSmallPoint p = LParamToSmallPoint(Message.LParam);
      HeaderMouseMove(p.x, p.y);
      return false;
    }
    case WM_LBUTTONUP: {
      TSmallPoint p = LParamToSmallPoint(Message.LParam);
      HeaderMouseUp(p.x, p.y);
      return false;
    }
    case WM_LBUTTONDBLCLK:
      HeaderDblClick(LParamToSmallPoint(Message.LParam).x);
      return false;
    case WM_RBUTTONDOWN: {
      // Both right-button messages are swallowed during a resize, so no popup menu can open
      // halfway through it.
      if (resizing_) return true;
      TSmallPoint p = LParamToSmallPoint(Message.LParam);
      HeaderRButtonDown(p.x, p.y);
      return false;
    }
    case WM_RBUTTONUP:
      return resizing_;
    // A running drag or resize is ended through the normal button-up path, so capture, DC and
    // bitmaps are released in one place. The inherited code gets a matching button-up before the
    // cancel itself. The resize branch of HeaderMouseUp ignores X, so the -1 does not alter the
    // width.
    case WM_CANCELMODE: {
      TMessage up;
      up.Msg = WM_LBUTTONUP;
      up.LParam = SmallPointToLParam(-1, -1);
      if (allowDrag_ && !pressed_ && dragSection_) {
        HeaderMouseUp(-1, -1);
        inherited::Dispatch(up);
      }
      if (resizing_) {
        HeaderMouseUp(-1, -1);
        inherited::Dispatch(up);
      }
      inherited::Dispatch(Message);
      Message.Result = 0;
      return true;
    }
    case WM_KEYDOWN:
      inherited::Dispatch(Message);
      // GetKeyState is negative while a key is down, so this asks for Escape without Shift, Ctrl
      // or Alt. EndDrag(false) makes no move of its own, but moves already made under moveOnDrag_
      // stay.
      if (Message.WParam == VK_ESCAPE && dragSection_ && GetKeyState(VK_SHIFT) >= 0 &&
          GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0)
        EndDrag(false, 0);
      return true;
    case CM_MOUSEENTER:
      inherited::Dispatch(Message);
      // Leaving clears pressed_ but keeps pressedSection_, so coming back with the press still
      // open brings the pressed look back.
      if (pressedSection_ && !dragSection_) {
        pressed_ = true;
        RepaintSection(pressedSection_);
      }
      return true;
    case CM_MOUSELEAVE: {
      dropSection_ = nullptr;
      pressed_ = false;
      RepaintSection(pressedSection_);
      // The field is cleared before the repaint; otherwise PaintSection would still draw the
      // section as hot.
      if (TKlHeaderSection* hot = hotSection_) {
        hotSection_ = nullptr;
        RepaintSection(hot);
      }
      if (!resizing_ && Screen && Screen->Cursor() == crHSplit) Screen->SetCursor(Cursor());
      hintSection_ = nullptr;
      inherited::Dispatch(Message);
      return true;
    }
    case CM_EXIT:
      inherited::Dispatch(Message);
      // Losing the focus in mid-action is turned into a button-up at the current cursor position,
      // so the usual mouse-up code clears the state.
      if (pressed_ || resizing_ || dragSection_) {
        POINT p;
        GetCursorPos(&p);
        TPoint c = ScreenToClient(TPoint(p.x, p.y));
        Perform(WM_LBUTTONUP, 0, SmallPointToLParam(c.X, c.Y));
      }
      return true;
    case CM_HINTSHOW: {
      inherited::Dispatch(Message);
      THintInfo* info = Message.As<TCMHintShow>().HintInfo();
      if (!info) return true;
      TKlHeaderSection* s = SectionAt(info->CursorPos.X);
      if (s && !s->Hint().empty()) info->HintStr = WideStringToString(s->Hint());
      // Remembered even when null. HeaderMouseMove compares it with the section under the mouse to
      // decide when the hint must be renewed.
      hintSection_ = s;
      return true;
    }
    case CM_SYSCOLORCHANGE:
      inherited::Dispatch(Message);
      Invalidate();
      return true;
    case CM_DRAG: {
      inherited::Dispatch(Message);
      TDragMessage dm = Message.As<TCMDrag>().DragMessage();
      if (dm == dmDragLeave || dm == dmDragDrop || dm == dmDragCancel) {
        if (dm == dmDragCancel) dragSection_ = nullptr;
        if (TKlHeaderSection* drop = dropSection_) {
          dropSection_ = nullptr;
          RepaintSection(drop);
          Update();
        }
      }
      return true;
    }
    case WM_PAINT:
      // A paint message that carries a DC in WParam goes on to the inherited painting. One without
      // a DC is painted through the off-screen bitmap.
      if (Message.WParam) return false;
      PaintDoubleBuffered();
      Message.Result = 0;
      return true;
    case WM_ERASEBKGND:
      // A nonzero result tells Windows that the background is done. The off-screen copy covers the
      // area anyway, and erasing first would flicker.
      Message.Result = 1;
      return true;
    case IMGFORM_REPAINT:
      inherited::Dispatch(Message);
      Invalidate();
      Broadcast(Message);
      return true;
  }
  return false;
}

// --- the mouse

void TCustomKlHeader::HeaderMouseDown(int X, int Y) {
  // Ends any drag or resize still open, so the state set below starts fresh.
  Perform(WM_CANCELMODE, 0, 0);
  // While the lookup box is open, a press only closes it, unaccepted, and does nothing to the
  // section beneath.
  if (lookupShown_) {
    CloseLookup(false);
    return;
  }
  if (NoStdEvents()) return;
  TKlHeaderSection* s = nullptr;
  if (InResizeArea(X, s) && s && s->Resizable()) {
    resizing_ = true;
    resizeSection_ = s;
    if (TKlHeaderSection* hot = hotSection_) {
      hotSection_ = nullptr;
      RepaintSection(hot);
    }
    if (Screen) Screen->SetCursor(crHSplit);
    SetMouseCapture(true);
    // resizeX_ is the edge in client coordinates and resizeOffset_ is where it was grabbed. With
    // the edge at 100 and a press at 97 the offset is -3, so moving to 120 puts the edge at 123
    // and it does not jump to the cursor.
    resizeX_ = s->Right() - (s == lockedSection_ ? 0 : leftPos_);
    resizeOffset_ = X - resizeX_;
    // Without live resizing only a line follows the mouse. DCX_PARENTCLIP lets it run beyond the
    // header into the parent. The DC is held until HeaderMouseUp releases it.
    if (!resizeOnDrag_ && HandleAllocated()) {
      resizeDC_ =
          GetDCEx(WindowHandle(), nullptr, DCX_CACHE | DCX_PARENTCLIP | DCX_LOCKWINDOWUPDATE);
      DrawResizeLine();
    }
    DoSectionResizing(s, trsBegin, s->Width());
    return;
  }
  pressX_ = X;
  pressY_ = Y;
  pressed_ = true;
  if (TKlHeaderSection* old = pressedSection_) {
    pressedSection_ = nullptr;
    RepaintSection(old);
  }
  pressedSection_ = SectionAt(X);
  TKlHeaderSection* p = pressedSection_;
  if (!p) return;
  // The hit areas follow the places SectionLayout gives the buttons, which also start 4 pixels in
  // from the right. With the right edge at 100, r is 96 and the expand button takes X 89 to 96 and
  // Y 2 to 9.
  int r = p->Right() - (p == lockedSection_ ? 0 : leftPos_) - 4;
  bool click = true;
  bool wide = p->Width() > 14;
  if (p->Expandable() && wide && r - 7 <= X && X <= r && 2 <= Y && Y <= 9) {
    pressedSection_ = nullptr;
    click = false;
    // Expanding and its events can run handlers that free the header. The token is checked before
    // any member is touched again.
    TLiveToken alive(this);
    p->SetExpanded(!p->Expanded());
    if (p->Expanded())
      DoSectionExpand(p);
    else
      DoSectionCollapse(p);
    if (!alive) return;
  } else if (p->FilterEnabled() && wide && r - 6 <= X && X <= r && 12 <= Y && Y <= 16) {
    click = false;
    DoFilterCall(p);
  } else if (p->LookupEnabled() && p != lockedSection_ && wide && r - 7 <= X && X <= r && 12 <= Y &&
             Y <= 16) {
    click = false;
    OpenLookup(p);
  }
  // Dropping pressedSection_ means that the button-up raises no click and that no drag can start,
  // so a section that does not allow clicks cannot be dragged either.
  if (click && p->AllowClick())
    RepaintSection(p);
  else
    pressedSection_ = nullptr;
}

void TCustomKlHeader::HeaderMouseMove(int X, int Y) {
  if (pressed_ && allowDrag_ && pressedSection_ && pressedSection_ != lockedSection_ &&
      !dragSection_) {
    double dx = X - pressX_, dy = Y - pressY_;
    // A drag starts at 5 pixels of straight distance, so a move of 3 across and 4 down is just
    // enough. Smaller moves still count as a click.
    if (std::sqrt(dx * dx + dy * dy) >= 5.0) {
      hotSection_ = nullptr;
      dragSection_ = pressedSection_;
      // pressed_ off with dragSection_ set marks a running drag. The test below and the one in
      // WM_CANCELMODE rely on this pair.
      pressed_ = false;
      RepaintSection(dragSection_);
      // The image must be made before pressX_ is shifted, because SectionAt takes a client X.
      // After the shift pressX_ includes the scroll offset, as lastDragX_ must for MoveDragImage.
      CreateDragImage(pressX_);
      pressX_ += leftPos_;
      SetMouseCapture(true);
      dropSection_ = nullptr;
      lastDragX_ = pressX_;
      lastDragY_ = pressY_;
      dragRect_ = GetSectionRect(dragSection_->Index());
      dragRect_.Left -= leftPos_;
      dragRect_.Right -= leftPos_;
    }
  }
  if (allowDrag_ && !pressed_ && dragSection_) {
    dropSection_ = SectionAt(X);
    if (moveOnDrag_) {
      if (dropSection_ && dropSection_ != dragSection_) {
        // The swap waits until the dragged section would land under the cursor, or the two would
        // swap back and forth. Unscrolled, with a dragged width of 40 and a target ending at 200,
        // X must pass 160; the dragged section then covers 160 to 200.
        int dropPos = dropSection_->Position(), dragPos = dragSection_->Position();
        if ((dropPos > dragPos && dropSection_->Right() - dragSection_->Width() < X) ||
            (dropPos < dragPos && X < dropSection_->Left() + dragSection_->Width()))
          sections_->MoveSection(dragSection_, dropPos);
      } else if (!dropSection_) {
        sections_->MoveSection(dragSection_, sections_->Count() - 1);
      }
    }
    MoveDragImage(X);
    // Updated only after MoveDragImage, which takes the distance moved from the previous value.
    lastDragX_ = X + leftPos_;
  }
  bool designing = ComponentState().Contains(csDesigning);
  if ((tracking_ || IsThemeApplied()) && !resizing_ && !dragSection_ && !NoStdEvents() &&
      !designing) {
    TKlHeaderSection* s = SectionAt(X);
    if (s != hotSection_) {
      TKlHeaderSection* old = hotSection_;
      // Changed before both repaints, so the old section is drawn plain and the new one hot.
      // Either may be null, which RepaintSection ignores.
      hotSection_ = s;
      RepaintSection(old);
      RepaintSection(s);
    }
  }
  if (!pressed_ && !resizing_ && !dragSection_) {
    TKlHeaderSection* s = nullptr;
    bool handle = InResizeArea(X, s);
    if (Screen) {
      if (handle && !designing && s && s->Resizable()) {
        if (Screen->Cursor() != crHSplit) Screen->SetCursor(crHSplit);
      } else if (Screen->Cursor() == crHSplit) {
        Screen->SetCursor(Cursor());
      }
    }
    if (hintSection_ && s && s != hintSection_ && ShowHint() && !s->Hint().empty() && Application) {
      // The hint closes and opens again for the new section.
      TMessage m;
      m.Msg = WM_MOUSEMOVE;
      m.LParam = SmallPointToLParam(-10000, -10000);
      Application->HintMouseMessage(this, m);
      m.LParam = SmallPointToLParam(X, Y);
      Application->HintMouseMessage(this, m);
    }
  }
  if (resizing_ && resizeSection_) {
    TKlHeaderSection* s = resizeSection_;
    int l = s->Left();
    int p = SectionX(s, X);
    if (p - resizeOffset_ < l) return;
    // With sticky sections the edge must leave room for the fixed ones after it. At a header width
    // of 300 with 60 pixels of fixed sections, it must stay below 240.
    if (stickySections_ && p - resizeOffset_ >= Width() - GetFixedWidthAfter(s)) return;
    int w = p - l - resizeOffset_;
    // A width out of range is ignored, not clamped, so a fast move past the limit leaves the last
    // accepted width.
    if (w < s->MinWidth() || w > s->MaxWidth()) return;
    if (resizeOnDrag_) {
      s->SetWidth(w);
      InvalidateFrom(s->Index());
      Update();
      DoSectionResizing(s, trsMove, w);
    } else {
      // The line has to be erased while resizeX_ still holds the place where it was drawn.
      EraseResizeLine();
      resizeX_ = l + w - (s == lockedSection_ ? 0 : leftPos_);
      DrawResizeLine();
      DoSectionResizing(s, trsMove, w);
    }
  }
}

void TCustomKlHeader::HeaderMouseUp(int X, int) {
  if (NoStdEvents()) return;
  if (resizing_) {
    // Cleared before capture is released and events run, so a WM_CANCELMODE arriving meanwhile
    // does not end the resize again.
    resizing_ = false;
    if (Screen) Screen->SetCursor(Cursor());
    TKlHeaderSection* s = resizeSection_;
    SetMouseCapture(false);
    if (!resizeOnDrag_) {
      EraseResizeLine();
      if (resizeDC_) {
        ReleaseDC(HandleAllocated() ? WindowHandle() : nullptr, resizeDC_);
        resizeDC_ = nullptr;
      }
      // Turns the line's client position back into a width. A line at 130, a section starting at
      // 50 and a scroll of 20 give 130 - 50 + 20 = 100.
      if (s) s->SetWidth(resizeX_ - s->Left() + (s == lockedSection_ ? 0 : leftPos_));
    }
    if (s) {
      DoSectionResizing(s, trsEnd, s->Width());
      DoSectionResize(s);
    }
    resizeSection_ = nullptr;
    Invalidate();
    Update();
    return;
  }
  if (dragSection_) {
    EndDrag(true, X);
    return;
  }
  pressed_ = false;
  TKlHeaderSection* s = pressedSection_;
  pressedSection_ = nullptr;
  if (!s) return;
  RepaintSection(s);
  // A click needs press and release over the same section. pressX_ is still a client position
  // here, since only the start of a drag shifts it.
  if (SectionAt(pressX_) == SectionAt(X)) DoSectionClick(s);
}

// Both drop and cancel end here. A drop right of the sections moves the dragged one to the last
// position. All section pointers are cleared before the repaint, and the whole window is
// invalidated to wipe away the floating image.
void TCustomKlHeader::EndDrag(bool Drop, int X) {
  if (Drop && dragSection_) {
    TKlHeaderSection* drop = SectionAt(X);
    if (drop != dragSection_)
      sections_->MoveSection(dragSection_, drop ? drop->Position() : sections_->Count() - 1);
  }
  pressedSection_ = hotSection_ = dragSection_ = dropSection_ = nullptr;
  pressed_ = false;
  FreeDragBitmaps();
  SetMouseCapture(false);
  if (HandleAllocated()) {
    windowChanged_ = true;
    InvalidateRect(WindowHandle(), nullptr, TRUE);
  }
  Update();
}

void TCustomKlHeader::HeaderDblClick(int X) {
  TKlHeaderSection* s = nullptr;
  if (InResizeArea(X, s) && s && s->Resizable()) DoSectionAutoSize(s);
}

void TCustomKlHeader::HeaderRButtonDown(int X, int Y) {
  TPoint p = ClientToScreen(TPoint(X, Y));
  TKlHeaderSection* s = SectionAt(X);
  // A section's own menu takes precedence. Even when its AutoPopup is off the method returns, so
  // the header's menu does not open in its place.
  if (s && s->PopupMenu()) {
    if (s->PopupMenu()->AutoPopup()) s->PopupMenu()->PopupForControl(this, p.X, p.Y);
    return;
  }
  IControlPopupMenu* menu = nullptr;
  if (PopupMenu() &&
      PopupMenu()->GetInterface(IIDOf<IControlPopupMenu>(), reinterpret_cast<void**>(&menu)) &&
      menu && menu->AutoPopupMenu())
    menu->PopupForControl(this, p.X, p.Y);
}

// --- the resize line

void TCustomKlHeader::DrawResizeLine() {
  // DSTINVERT flips the pixels, so drawing a second time at the same place restores them.
  // lineShown_ keeps draws and erases in pairs; the height must be worked out alike in both
  // methods.
  if (!resizeDC_) return;
  int height = Parent() ? Parent()->ClientHeight() : ClientHeight();
  PatBlt(resizeDC_, resizeX_, 0, 1, std::max(height, ClientHeight()), DSTINVERT);
  lineShown_ = true;
}

void TCustomKlHeader::EraseResizeLine() {
  if (!lineShown_ || !resizeDC_) return;
  int height = Parent() ? Parent()->ClientHeight() : ClientHeight();
  PatBlt(resizeDC_, resizeX_, 0, 1, std::max(height, ClientHeight()), DSTINVERT);
  lineShown_ = false;
}

// --- the dragged section's floating image

void TCustomKlHeader::FreeDragBitmaps() {
  // The three bitmaps go together. A missing background tells MoveDragImage that the image has not
  // been put on the screen yet.
  if (dragImage_) FreeAndNil(dragImage_);
  if (dragBackground_) FreeAndNil(dragBackground_);
  if (dragMask_) FreeAndNil(dragMask_);
}

void TCustomKlHeader::MoveDragImage(int X) {
  // d is positive for a move to the left. The buffer spans the old and the new place: a width of
  // 80 moved right from 100 to 110 gives d = -10, a buffer 90 wide starting at 100, and the image
  // at 10 inside it.
  int d = lastDragX_ - (X + leftPos_);
  TRect old = dragRect_;
  dragRect_.Left -= d;
  dragRect_.Right -= d;
  if (!dragImage_ || !HandleAllocated() || d == 0) return;
  int w = dragImage_->Width(), h = dragImage_->Height();
  TPoint origin = ClientToScreen(TPoint(0, 0));
  int left = std::min(old.Left, dragRect_.Left);
  int bufferWidth = std::abs(d) + w;
  HDC screen = GetDC(nullptr);
  HDC buffer = CreateCompatibleDC(screen);
  HBITMAP bits = CreateCompatibleBitmap(screen, bufferWidth, h);
  HGDIOBJ oldBits = SelectObject(buffer, bits);
  BitBlt(buffer, 0, 0, bufferWidth, h, screen, origin.X + left, origin.Y + old.Top, SRCCOPY);
  // The old background goes back first. Otherwise the background saved next would contain part of
  // the image where the two places overlap.
  if (dragBackground_)
    BitBlt(buffer, old.Left - left, 0, w, h, dragBackground_->Canvas()->Handle(), 0, 0, SRCCOPY);
  if (!dragBackground_) {
    dragBackground_ = Create<TBitmap>();
    dragBackground_->SetSize(w, h);
  }
  int at = dragRect_.Left - left;
  BitBlt(dragBackground_->Canvas()->Handle(), 0, 0, w, h, buffer, at, 0, SRCCOPY);
  HDC image = dragImage_->Canvas()->Handle();
  // Where the mask bit is 1 the image is copied, and where it is 0 it is ANDed with what lies
  // beneath. If MaskBlt fails, the image is copied whole.
  bool masked = dragMask_ && MaskBlt(buffer, at, 0, w, h, image, 0, 0, dragMask_->Handle(), 0, 0,
                                     MAKEROP4(SRCCOPY, SRCAND));
  if (!masked) BitBlt(buffer, at, 0, w, h, image, 0, 0, SRCCOPY);
  BitBlt(screen, origin.X + left, origin.Y + old.Top, bufferWidth, h, buffer, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one is selected back
  // first.
  SelectObject(buffer, oldBits);
  DeleteObject(bits);
  DeleteDC(buffer);
  ReleaseDC(nullptr, screen);
}

// --- the lookup box

void TCustomKlHeader::OpenLookup(TKlHeaderSection* Section) {
  // The box is made once and then reused. lookupUpdating_ keeps LookupChange from treating the
  // clearing as typing.
  if (lookupBox_) {
    lookupUpdating_ = true;
    lookupBox_->SetText("");
    lookupUpdating_ = false;
  } else {
    // Owned by the header, which frees it (its handlers point here).
    lookupBox_ = Create<TKlAdvancedComboBox>(this);
    lookupBox_->SetFlat(flat_);
    lookupBox_->SetActiveBorderType(fbtSunkenOuter);
    lookupBox_->SetVisible(false);
    lookupBox_->SetStyle(csDropDown);
    lookupBox_->OnExit = TNotifyEvent(this, &TCustomKlHeader::LookupExit);
    lookupBox_->OnKeyDown = TKeyEvent(this, &TCustomKlHeader::LookupKeyDown);
    lookupBox_->OnChange = TNotifyEvent(this, &TCustomKlHeader::LookupChange);
    lookupBox_->OnKeyUp = TKeyEvent(this, &TCustomKlHeader::LookupKeyUp);
  }
  lookupBox_->SetParent(Parent());
  lookupBox_->Items()->Assign(Section->LookupHistory());
  lookupSection_ = Section;
  TRect r = GetSectionRect(Section->Index());
  // The box sits in the header's parent, so the header's own place is added and the scroll taken
  // off. Header at 10, scroll 30 and section at 100 give 80.
  int dx = Left() - (Section == lockedSection_ ? 0 : leftPos_);
  lookupBox_->Font()->Assign(Font());
  lookupBox_->Font()->SetHeight(std::abs(Font()->Height()) - 3);
  int height = std::max<int>(lookupBox_->Height(), r.Height() - 2);
  lookupBox_->SetBounds(r.Left + dx, r.Top + Top(), r.Width(), height);
  lookupShown_ = true;
  lookupBox_->Show();
  // Read before the box takes the focus, so that RestoreFocus can give it back. A failure to focus
  // the box is ignored and it stays open.
  savedFocus_ = GetFocus();
  try {
    if (lookupBox_->CanFocus()) lookupBox_->SetFocus();
  } catch (...) {
  }
}

void TCustomKlHeader::RestoreFocus() {
  try {
    if (savedFocus_ && IsWindow(savedFocus_)) ::SetFocus(savedFocus_);
  } catch (...) {
  }
}

void TCustomKlHeader::CloseLookup(bool Accepted) {
  // Cleared first, because hiding the box can take its focus away and run LookupExit, which would
  // otherwise close the lookup a second time.
  lookupShown_ = false;
  AnsiString text = lookupBox_ ? lookupBox_->Text() : AnsiString();
  TLiveToken alive(this);
  DoHeaderLookupDone(lookupSection_, text, Accepted);
  if (!alive) return;
  if (Accepted && lookupSection_) {
    TStrings* history = lookupSection_->LookupHistory();
    // Accepted text moves to the top without leaving a duplicate: accepting c in a, b, c gives c,
    // a, b.
    int at = history->IndexOf(text);
    if (at >= 0) history->Delete(at);
    history->Insert(0, text);
  }
  if (lookupBox_) lookupBox_->Hide();
  RestoreFocus();
}

void TCustomKlHeader::LookupChange(TObject*) {
  if (lookupUpdating_ || !lookupBox_) return;
  AnsiString text = lookupBox_->Text();
  AnsiString before = text;
  // The handler may change the text. It is written back under lookupUpdating_, so the change does
  // not call the handler again, and the flag is also reset if SetText throws.
  DoHeaderLookup(lookupSection_, text);
  if (text != before && lookupBox_) {
    lookupUpdating_ = true;
    try {
      lookupBox_->SetText(text);
    } catch (...) {
      lookupUpdating_ = false;
      throw;
    }
    lookupUpdating_ = false;
  }
}

void TCustomKlHeader::LookupKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  if (!NoModifiers(Shift)) return;
  // Key is set to 0 so that Enter or Escape, once used here, does nothing further. LookupKeyUp
  // swallows the matching release.
  if (Key == VK_RETURN) {
    Key = 0;
    CloseLookup(true);
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    CloseLookup(false);
  }
}

void TCustomKlHeader::LookupKeyUp(TObject*, WORD& Key, TShiftState Shift) {
  if (NoModifiers(Shift) && (Key == VK_RETURN || Key == VK_ESCAPE)) Key = 0;
}

void TCustomKlHeader::LookupExit(TObject*) {
  if (!lookupShown_) return;
  CloseLookup(false);
}

// --- the settings store

void TCustomKlHeader::SaveToStorage() {
  if (!storage_) return;
  // The store's current key is remembered and reopened at the end, so other users of the same
  // store find it where they left it.
  AnsiString previous = storage_->CurrentKey();
  if (!storage_->OpenKey(storagePath_ + storage_->Delimiter() + "KlHeader", true)) return;
  storage_->WriteInteger("", "Width", Width());
  for (int i = 0; i < sections_->Count(); ++i) {
    TKlHeaderSection* s = sections_->Item(i);
    if (!s) continue;
    // Sections are stored by index, not by position, and the order on screen is not stored. Index
    // 2 is kept under "Section2".
    AnsiString key = "Section" + std::to_string(i);
    storage_->WriteBool(key, "Visible", s->OwnVisible());
    storage_->WriteBool(key, "Expanded", s->Expanded());
    storage_->WriteInteger(key, "Width", s->Width());
    storage_->WriteInteger(key, "SortOrder", s->SortMode());
  }
  storage_->OpenKey(previous, false);
}

void TCustomKlHeader::LoadFromStorage() {
  ++storageLoading_;
  try {
    if (storage_) {
      AnsiString previous = storage_->CurrentKey();
      if (storage_->OpenKey(storagePath_ + storage_->Delimiter() + "KlHeader", false)) {
        int storedWidth = Width();
        // Starts from the present width, so a store without one leaves the scale at 1.
        storage_->ReadInteger("", "Width", storedWidth, Width());
        for (int i = 0; i < sections_->Count(); ++i) {
          TKlHeaderSection* s = sections_->Item(i);
          if (!s) continue;
          AnsiString key = "Section" + std::to_string(i);
          bool visible = s->visible_;
          storage_->ReadBool(key, "Visible", visible, s->visible_);
          s->visible_ = visible;
          bool expanded = s->expanded_;
          if (storage_->ReadBool(key, "Expanded", expanded, s->expanded_)) s->SetExpanded(expanded);
          int width = s->width_;
          // With sticky sections, resizable ones are scaled to the present header width. A section
          // stored as 100 in a header of 400 becomes 150 in a header of 600. Others take the
          // stored width unchanged.
          if (storage_->ReadInteger(key, "Width", width, s->width_)) {
            // A stored header width of 0 or less gives no scale.
            if (s->Resizable() && stickySections_ && storedWidth > 0)
              s->SetWidth(
                  static_cast<int>(std::trunc(static_cast<double>(Width()) / storedWidth * width)));
            else
              s->SetWidth(width);
          }
          int order = s->sortMode_;
          // Only the low byte counts, so 257 is read as 1. A value past hsmDescend leaves the
          // present order.
          if (storage_->ReadInteger(key, "SortOrder", order, s->sortMode_) &&
              (order & 0xFF) <= hsmDescend)
            s->SetSortMode(static_cast<TKlSSortMode>(order & 0xFF));
        }
        storage_->OpenKey(previous, false);
      }
    }
  } catch (...) {
    --storageLoading_;
    throw;
  }
  --storageLoading_;
  // The field is switched off before the setter gets the old value, so a sticky header goes
  // through a real change from off to on with the loaded widths.
  bool sticky = stickySections_;
  stickySections_ = false;
  SetStickySections(sticky);
}

// --- the drag image

void TCustomKlHeader::CreateDragImage(int X) {
  TKlHeaderSection* s = SectionAt(X);
  if (!s) return;
  dragRect_ = GetSectionRect(s->Index());
  FreeDragBitmaps();
  dragImage_ = Create<TBitmap>();
  // The bitmap is one pixel larger each way than the section. An 80 by 20 section is painted at
  // that size into 81 by 21, and the last row and column keep the header's colour.
  dragImage_->SetSize(dragRect_.Width() + 1, dragRect_.Height() + 1);
  TCanvas* c = dragImage_->Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect(TRect(0, 0, dragImage_->Width(), dragImage_->Height()));
  c->Font()->Assign(Font());
  PaintSection(c, s, true, TRect(0, 0, dragImage_->Width() - 1, dragImage_->Height() - 1));
  dragMask_ = Create<TBitmap>();
  dragMask_->Assign(dragImage_);
  // The face is chosen as in PaintSection and then darkened, since the mask separates the pixels
  // of that colour from the rest.
  TColor face = s->ParentColor() ? Color() : s->Color();
  dragMask_->Mask(DraggedFaceColor(face, 239));
}

}  // namespace kl
