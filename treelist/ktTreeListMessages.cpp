// The tree list's answers to window and framework messages: focus, size,
// timers, cursor, the one-pixel frame of the flat looks, colour and font
// changes and the design-time hits.
#include "Cursors.h"
#include "Forms.h"
#include "ktTreeList.h"

namespace kt {

namespace ktmessages {

// Answers messages mostly by running the inherited handler and then bringing focus drawing, the
// in-place editor, scroll bars, hot tracking or layout into line with the new situation. Where a
// call may end the tree's life, a local bracket is set up first and tested afterwards, and the
// handler leaves without touching members once it reports false. Handlers share state_, which
// steers the cursor, the design-time answer and what a focus loss resets, and lastHitPoint_, which
// the hit test stores for the cursor choice.
bool IsSizingState(TktTreeListState State, bool Vertical) {
  // Vertical is the direction of the mouse movement: heights change here and get crVSplit, while
  // column and band widths get crHSplit.
  if (Vertical)
    return State == tsBandPanelSizing || State == tsHeaderPanelSizing || State == tsRowSizing;
  return State == tsColumnSizing || State == tsBandSizing;
}

// Whether the editor window is the window the focus came from or goes to.
bool IsEditorWindow(TktInplaceEdit* Editor, HWND Wnd) {
  // A null Wnd, which Windows passes when no window loses or gains the focus, never counts as the
  // editor.
  return Editor && Wnd && Editor->HandleAllocated() && Editor->WindowHandle() == Wnd;
}

}  // namespace ktmessages

// True means the message is finished, inherited handling included, even if the tree went away
// meanwhile; false leaves it to the caller.
bool TCustomktTreeList::HandleHostingMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_TIMER: {
      const TktTreeListBracket alive(this);
      TCustomktContainer::WndProc(Message);
      if (!alive) return true;
      if (Message.WParam == ktTimerEditorShow) EditorShowTimerFired();
      return true;
    }
    case WM_IME_STARTCOMPOSITION: {
      const TktTreeListBracket alive(this);
      TCustomktContainer::WndProc(Message);
      // The composed text goes to the editor.
      if (alive) ShowEditor();
      return true;
    }
    case CM_CANCELMODE: {
      const TktTreeListBracket alive(this);
      CancelMouseOperation();
      if (!alive) return true;
      // Read after the cancel, so no editor pointer from before that call is used.
      if (TktInplaceEdit* editor = inplaceEditor_)
        editor->Perform(Message.Msg, Message.WParam, Message.LParam);
      if (alive) TCustomktContainer::WndProc(Message);
      return true;
    }
    default:
      return false;
  }
}

void TCustomktTreeList::WMEraseBkgnd(TWMEraseBkgnd& Message) {
  // Painting covers the whole client area: erasing would only flicker.
  Message.Result = 1;
}

void TCustomktTreeList::WMSetFocus(TWMSetFocus& Message) {
  const TktTreeListBracket alive(this);
  TCustomktContainer::WMSetFocus(Message);
  if (!alive) return;
  // With no node visible this stays null, hence the test before the row is invalidated.
  if (!focusedNode_) focusedNode_ = topVisibleNode_;
  // When the focus returns from the tree's own editor, the focused row and the editor are left as
  // they are.
  if (!ktmessages::IsEditorWindow(inplaceEditor_, Message.FocusedWnd())) {
    if (focusedNode_) InvalidateNode(focusedNode_, false);
    UpdateInplaceEditor(false);
    if (!alive) return;
  }
  if (IsMultiSelect() && GetSelectedCount() > 0) InvalidateSelection();
  if (IsNewItemRowVisible()) InvalidateNewItemRow();
}

void TCustomktTreeList::WMKillFocus(TWMKillFocus& Message) {
  // The keys went elsewhere (another control, a modal box): the wait of a
  // click ends with them.
  KillEditorShowTimer();
  const TktTreeListBracket alive(this);
  TCustomktContainer::WMKillFocus(Message);
  // Focus moving into the in-place editor stays within the tree; without this exit, entering the
  // editor would close it.
  if (!alive || ktmessages::IsEditorWindow(inplaceEditor_, Message.FocusedWnd())) return;
  if (focusedNode_) InvalidateNode(focusedNode_, false);
  if (inplaceEditor_) CloseEditor();
  if (!alive) return;
  // The selection changes to its inactive colours.
  if (IsMultiSelect() && GetSelectedCount() > 0) InvalidateSelection();
  if (IsNewItemRowVisible()) InvalidateNewItemRow();
  // Only a pressed node is given up; sizing and dragging states are left alone.
  if (state_ == tsNodeDown) state_ = tsNone;
}

void TCustomktTreeList::WMLButtonDown(TWMLButtonDown& Message) {
  // Stopped before the inherited handler runs, so a timer started for this new click is not killed
  // along with the old one.
  KillEditorShowTimer();
  const TktTreeListBracket alive(this);
  TCustomktContainer::WMLButtonDown(Message);
  if (!alive) return;
  // The editor treats a click right after it opened as a double click.
  if (TktInplaceEdit* editor = inplaceEditor_)
    editor->SetClickTime(static_cast<DWORD>(GetMessageTime()));
}

void TCustomktTreeList::WMCancelMode(TWMCancelMode& Message) {
  const TktTreeListBracket alive(this);
  CancelMouseOperation();
  if (alive) TCustomktContainer::WMCancelMode(Message);
}

void TCustomktTreeList::WMSize(TWMSize& Message) {
  const TktTreeListBracket alive(this);
  RefreshNodes();
  HideEditor();
  if (!alive) return;
  FitScrollBarStyle();
  TCustomktContainer::WMSize(Message);
  if (!alive) return;
  // A new client size changes how far the tree can scroll, so a position that was valid may now
  // lie past the end. Ranges come first, then the clamp, as in RecalcMetrics.
  UpdateScrollBars();
  ClampScrollPositions();
}

// --- the non-client frame of the flat looks --------------------------------------------------

void TCustomktTreeList::WMNCCalcSize(TWMNCCalcSize& Message) {
  if (borderStyle_ == bsSingle && lookAndFeel_ != lfStandard) {
    RECT* r = Message.CalcValidRects() ? &Message.CalcSize_Params()->rgrc[0]
                                       : reinterpret_cast<RECT*>(Message.LParam);
    // Reserves the frame before the base class takes its own share: a 200 by 100 window at the
    // origin becomes 1,1 to 199,99.
    InflateRect(r, -1, -1);
  }
  TCustomktContainer::WMNCCalcSize(Message);
}

void TCustomktTreeList::WMNCHitTest(TWMNCHitTest& Message) {
  TCustomktContainer::WMNCHitTest(Message);
  // Kept in screen coordinates for WMSetCursor, whose message carries no mouse position.
  lastHitPoint_ = TPoint(Message.XPos(), Message.YPos());
}

void TCustomktTreeList::WMNCPaint(TMessage& Message) {
  TCustomktContainer::WMNCPaint(Message);
  // The inherited painting has already run, so the frame goes on top of it.
  if (borderStyle_ != bsSingle || lookAndFeel_ == lfStandard || !HandleAllocated()) return;
  HDC dc = GetWindowDC(WindowHandle());
  if (!dc) return;
  PaintNonClientBorder(dc);
  ReleaseDC(WindowHandle(), dc);
}

void TCustomktTreeList::PaintNonClientBorder(HDC DC) {
  if (borderStyle_ != bsSingle || lookAndFeel_ == lfStandard || !HandleAllocated()) return;
  const HWND wnd = WindowHandle();
  RECT r;
  GetWindowRect(wnd, &r);
  // A window DC has its origin at the window's top left corner, not the screen's.
  OffsetRect(&r, -r.left, -r.top);
  if (lookAndFeel_ == lfUltraFlat) {
    FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    RECT edge = r;
    DrawEdge(DC, &edge, BDR_SUNKENOUTER, BF_RECT);
  }
  const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
  // Neither bar paints this square. In a 200 by 100 window with 17-pixel bars it runs from 182,82
  // to 199,99.
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
    // The square where the two bars meet, inside the frame.
    RECT corner{r.right - 1 - GetSystemMetrics(SM_CXVSCROLL),
                r.bottom - 1 - GetSystemMetrics(SM_CYHSCROLL), r.right - 1, r.bottom - 1};
    FillRect(DC, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

// --- the cursor ---------------------------------------------------------------------------------

void TCustomktTreeList::WMSetCursor(TWMSetCursor& Message) {
  // Child windows pass this message up to their parent, and borders and scroll bars report other
  // hit codes; those cases go to the base class.
  if (Message.CursorWnd() == WindowHandle() && Message.HitTest() == HTCLIENT) {
    TCursor cursor = crDefault;
    // When idle or editing, the part under the mouse decides; during sizing the state alone does,
    // wherever the mouse is.
    if (state_ == tsNone || state_ == tsEditing) {
      TktTreeListHitInfo hit;
      GetHitInfo(ScreenToClient(lastHitPoint_), hit);
      if (hit.Code == htColumnEdge || (hit.Code == htBandEdge && hit.Band >= 0))
        cursor = crHSplit;
      else if (hit.Code == htBandPanelEdge || hit.Code == htHeaderPanelEdge ||
               hit.Code == htRowEdge)
        cursor = crVSplit;
    } else if (ktmessages::IsSizingState(state_, false)) {
      cursor = crHSplit;
    } else if (ktmessages::IsSizingState(state_, true)) {
      cursor = crVSplit;
    }
    // crDefault means no special cursor was chosen, so the base class decides.
    if (cursor != crDefault && Screen) {
      ::SetCursor(Screen->Cursors(cursor));
      Message.Result = 1;
      return;
    }
  }
  TCustomktContainer::WMSetCursor(Message);
}

// --- framework messages -------------------------------------------------------------------------

void TCustomktTreeList::CMColorChanged(TMessage& Message) {
  TCustomktContainer::CMColorChanged(Message);
  // Also invalidates the window at its end, but does nothing under an update lock or inside
  // another recalculation.
  RecalcLayout();
}

void TCustomktTreeList::CMCtl3DChanged(TMessage& Message) {
  TCustomktContainer::CMCtl3DChanged(Message);
  // Only the standard single border depends on the 3-D look.
  if (borderStyle_ == bsSingle && lookAndFeel_ == lfStandard && HandleAllocated()) RecreateWnd();
}

void TCustomktTreeList::CMDesignHitTest(TMessage& Message) {
  Message.Result = 0;
  if (!ComponentState().Contains(csDesigning)) return;
  // A running operation keeps the mouse even when it has moved off the header or edge where it
  // began.
  switch (state_) {
    case tsColumnSizing:
    case tsColumnDragging:
    case tsColumnDown:
    case tsBandSizing:
    case tsBandDragging:
    case tsBandDown:
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
    case tsRowSizing:
      Message.Result = 1;
      return;
    default:
      break;
  }
  // The packed coordinates are signed: a low word of 0xFFFF means -1, not 65535.
  TktTreeListHitInfo hit;
  GetHitInfo(TPoint(static_cast<short>(LOWORD(Message.LParam)),
                    static_cast<short>(HIWORD(Message.LParam))),
             hit);
  switch (hit.Code) {
    case htColumnHeader:
    case htColumnEdge:
    case htBand:
    case htBandEdge:
    case htBandPanelEdge:
    case htHeaderPanelEdge:
    case htRowEdge:
      Message.Result = 1;
      break;
    default:
      break;
  }
}

void TCustomktTreeList::CMMouseEnter(TMessage& Message) {
  const TktTreeListBracket alive(this);
  TCustomktContainer::CMMouseEnter(Message);
  if (!alive || !HandleAllocated()) return;
  POINT p;
  GetCursorPos(&p);
  TktTreeListHitInfo hit;
  GetHitInfo(ScreenToClient(TPoint(p.x, p.y)), hit);
  UpdateHotTrack(hit);
}

void TCustomktTreeList::CMMouseLeave(TMessage& Message) {
  const TktTreeListBracket alive(this);
  TCustomktContainer::CMMouseLeave(Message);
  // A default hit info replaces a measured one, as the mouse is no longer over the tree.
  if (alive) UpdateHotTrack(TktTreeListHitInfo());
}

void TCustomktTreeList::CMParentFontChanged(TMessage& Message) {
  const TktTreeListBracket alive(this);
  TCustomktContainer::CMParentFontChanged(Message);
  if (!alive || !ParentFont()) return;
  // Following the parent's font is no own choice of font.
  copyingParentFonts_ = true;
  // The flag must be cleared on both paths, or later font changes would still pass for copies of
  // the parent's.
  try {
    bandFont_->Assign(Font());
    headerFont_->Assign(Font());
    // Copied piece by piece, because Assign would also bring the parent's colour, while the
    // preview text is set to blue.
    previewFont_->SetName(Font()->Name());
    previewFont_->SetSize(Font()->Size());
    previewFont_->SetStyle(Font()->Style());
    previewFont_->SetColor(clBlue);
  } catch (...) {
    copyingParentFonts_ = false;
    throw;
  }
  copyingParentFonts_ = false;
  RecalcLayout();
}

void TCustomktTreeList::CMSysColorChange(TMessage& Message) {
  TCustomktContainer::CMSysColorChange(Message);
  // The expand buttons are drawn in system colours.
  BuildButtonBitmaps();
}

}  // namespace kt
