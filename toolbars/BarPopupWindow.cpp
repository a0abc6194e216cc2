/*
 * Builds, places and paints the popup windows of menus and toolbar overflows. CreateItemPopup runs
 * the item's popup handlers, creates a window whose view is made in AfterConstruction, lays that
 * view out to learn its size, and then picks a position on the monitor that tries to keep the
 * parent item in sight. The window is handed to the parent view, if there is one, before it is
 * shown; showing it reaches CMShowingChanged, which may start an animation. Sizing, WM_NCCALCSIZE
 * and the submenu offsets share kPopupFrame, so the frame drawn by PaintPopupFrame must keep the
 * same thickness.
 */
#include "BarPopupWindow.h"

#include <mmsystem.h>

#include <algorithm>

#include "BarAccessibility.h"
#include "BarAnimation.h"
#include "BarCommon.h"
#include "BarInternal.h"
#include "BarItemViewer.h"
#include "Forms.h"
#include "UIService.h"

namespace {

// The animation of a popup shown with the mouse.
constexpr int kPopupAnimationTime = 150;

// A query that fails counts as a setting that is off.
bool SystemFlag(UINT Action) {
  BOOL on = FALSE;
  return BarSystemQueries().SystemParametersInfo(Action, 0, &on, 0) && on;
}

// The frame of a popup window, drawn into a DC of the whole window.
void PaintPopupFrame(HWND Wnd, HDC DC, void* Data) {
  auto* window = static_cast<TBarPopupWindow*>(Data);
  RECT r;
  GetWindowRect(Wnd, &r);
  // A window DC has its origin at the window's corner, so the screen rectangle is moved to (0, 0).
  OffsetRect(&r, -r.left, -r.top);
  if (FlatMenusOn()) {
    FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    // This brush is created here and must be deleted; the ones from GetSysColorBrush belong to the
    // system and must not be.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(window->Color())));
    // One shadow ring plus these two in the window's colour make the 3 pixels of kPopupFrame.
    for (int ring = 0; ring < 2; ++ring) {
      InflateRect(&r, -1, -1);
      FrameRect(DC, &r, brush);
    }
    DeleteObject(brush);
  } else {
    // The raised edge takes 2 pixels and BF_ADJUST shrinks r by them, so the FrameRect below fills
    // the third and last pixel of the frame.
    DrawEdge(DC, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The popup view

void TBarPopupView::SizeWindowToContent(int Width, int Height) {
  TWinControl* window = Window();
  if (!window) return;
  // SetBounds takes the outer size, so the frame is added on both sides: content of 100 by 200
  // gives a window of 106 by 206, which WMNCCalcSize turns back into a client area of 100 by 200.
  window->SetBounds(window->Left(), window->Top(), Width + 2 * kPopupFrame,
                    Height + 2 * kPopupFrame);
}

TFont* TBarPopupView::GetFont() { return Window() ? Window()->Font() : inherited::GetFont(); }

// ---------------------------------------------------------------------------
// Class references

TBarPopupWindow* TBarPopupWindowMeta::Create(TComponent*, TBarView*, TBarCustomItem*, bool) const {
  // Ctor falls back to its base's Create for a class that is abstract or lacks the four-argument
  // constructor; when that chain ends here, the call is an error.
  AbstractError(ClassName().c_str());
}

TBarViewClass TBarPopupWindowMeta::GetViewClass() const { return &TBarPopupView::StaticClass(); }

// ---------------------------------------------------------------------------
// The popup window

TBarPopupWindow::TBarPopupWindow(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AItem,
                                 bool ACustomizing)
    : TCustomControl(AOwner), parentView_(AParentView), item_(AItem), customizing_(ACustomizing) {
  SetVisible(false);
  TControlStyle style = ControlStyle();
  // The menu loop holds the mouse capture and ends when it is lost, so a press on the popup must
  // not take the capture for this control.
  style.Exclude(csCaptureMouse);
  SetControlStyle(style);
  SetShowHint(true);
  SetColor(clMenu);
}

TBarViewClass TBarPopupWindow::DefaultViewClass() { return &TBarPopupView::StaticClass(); }

void TBarPopupWindow::AfterConstruction() {
  inherited::AfterConstruction();
  // Asking the class reference lets a derived window supply another view class through its own
  // DefaultViewClass.
  TBarViewClass viewClass = static_cast<TBarPopupWindowClass>(ClassType())->GetViewClass();
  view_ = viewClass->Create(this, parentView_, item_, this, false, customizing_, false);
  TViewConditions state = view_->State();
  state.Include(vcInLoop);
  TViewTraits style = view_->Style();
  if (parentView_) {
    Font()->Assign(parentView_->GetFont());
    // A submenu continues the keyboard cue state of its parent. A popup at a point has none to
    // copy, so it starts with hidden cues and CreateWnd decides whether to show them.
    if (parentView_->Style().Contains(vtHiddenCues)) style.Include(vtHiddenCues);
    if (parentView_->State().Contains(vcCuesShown)) state.Include(vcCuesShown);
  } else {
    Font()->Assign(MenuFont());
    style.Include(vtHiddenCues);
  }
  view_->SetState(state);
  view_->SetStyle(style);
  HWND owner = Application ? Application->Handle() : nullptr;
  SetParentWindow(owner ? owner : GetDesktopWindow());
}

void TBarPopupWindow::BeforeDestruction() {
  // Open submenus go first, while this window and its view are still whole.
  if (view_) view_->CloseSubPopups();
  inherited::BeforeDestruction();
}

void TBarPopupWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // WS_POPUP replaces WS_CHILD, which makes the window top-level: it can reach beyond the parent's
  // client area, and its bounds are screen coordinates, as CreateItemPopup expects.
  Params.Style = (Params.Style & ~(WS_CHILD | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) | WS_POPUP;
  Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  Params.WindowClass.style |= CS_SAVEBITS;
  if (IsWindowsXPOrLater()) Params.WindowClass.style |= CS_DROPSHADOW;
}

void TBarPopupWindow::CreateWnd() {
  inherited::CreateWnd();
  // A popup at a point has no menu bar to take the keyboard cues from: it
  // asks the system once.
  if (view_ && !view_->ParentView() && !uiStateInitialised_) {
    // Set before the messages go out, so a handle created again later does not repeat the query.
    // UIS_INITIALIZE has to come before WM_QUERYUISTATE, which reads the state it sets up.
    uiStateInitialised_ = true;
    SendMessageA(WindowHandle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    if (!(SendMessageA(WindowHandle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL))
      view_->SetCuesVisible(true);
  }
}

void TBarPopupWindow::DestroyWindowHandle() {
  HWND wnd = WindowHandle();
  // The animation, the timers and the accessibility event all refer to the live handle, so they
  // are dealt with before the inherited call destroys it.
  EndPopupAnimation(wnd);
  if (view_) view_->StopTimers();
  NotifyWinEventIfAvailable(kEventSystemMenuPopupEnd, wnd, kObjIdClient, 0);
  inherited::DestroyWindowHandle();
}

void TBarPopupWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CLOSE:
      // Only the menu closes its popups.
      Message.Result = 0;
      return;
    case WM_ERASEBKGND:
    case WM_PAINT:
      // A regular paint ends a running animation first, then goes on to the inherited handling.
      EndPopupAnimation(WindowHandle());
      break;
    case WM_NCCALCSIZE:
      WMNCCalcSize(Message);
      return;
    case WM_NCPAINT:
      WMNCPaint(Message);
      return;
    case WM_PRINT:
      // Uses the same painter as WM_NCPAINT, so a printed image of the window has the same frame
      // as the one on screen.
      PrintNonClient(WindowHandle(), Message, PaintPopupFrame, this);
      return;
    case WM_PRINTCLIENT:
      PrintClientArea(this, Message);
      return;
    case WM_GETOBJECT:
      if (view_ && view_->AnswerAccessibilityQuery(Message)) return;
      break;
    case WM_BAR_ANIMATIONSTEP:
      PopupAnimationStep(Message.LParam);
      return;
    case CM_HINTSHOW:
      CMHintShow(Message);
      return;
    case WM_TIMER:
      // Timer ids are kBarTimerBase plus the timer kind. The upper bound relies on tmScrollDown
      // being the highest kind; one added above it would miss the view and go to the inherited
      // handler.
      if (Message.WParam >= kBarTimerBase && Message.WParam <= kBarTimerBase + tmScrollDown) {
        if (view_) view_->TimerExpired(static_cast<TBarTimerKind>(Message.WParam - kBarTimerBase));
        return;
      }
      break;
  }
  inherited::WndProc(Message);
}

void TBarPopupWindow::WMNCCalcSize(TMessage& Message) {
  // Both forms of the message start with the window's rectangle.
  auto* r = reinterpret_cast<RECT*>(Message.LParam);
  // Shrinking the proposed window rectangle by the frame leaves the client area, so view
  // coordinates start inside the frame.
  InflateRect(r, -kPopupFrame, -kPopupFrame);
  Message.Result = 0;
}

void TBarPopupWindow::WMNCPaint(TMessage& Message) {
  HWND wnd = WindowHandle();
  HDC dc = GetWindowDC(wnd);
  // WParam carries the region to be redrawn, which limits the painting to the part of the frame
  // that needs it.
  ClipToFrameUpdate(wnd, dc, reinterpret_cast<HRGN>(Message.WParam));
  PaintPopupFrame(wnd, dc, this);
  ReleaseDC(wnd, dc);
  Message.Result = 0;
}

void TBarPopupWindow::CMHintShow(TMessage& Message) {
  THintInfo* info = Message.As<TCMHintShow>().HintInfo();
  Message.Result = 0;
  if (!info) return;
  // One window shows many items, so the hint comes from the selected viewer. CursorRect is
  // narrowed to that viewer's bounds, so moving to another item asks for a new hint; with no
  // selection the text is empty.
  TBarItemViewer* selected = view_ ? view_->Selected() : nullptr;
  if (!selected) {
    info->HintStr = "";
    return;
  }
  info->CursorRect = selected->Bounds();
  info->HintStr = selected->GetHint();
}

void TBarPopupWindow::Paint() {
  if (!view_) return;
  view_->DrawAllItems(Canvas());
  // Drawn after the items so that the arrows stay on top.
  DrawScrollArrows();
}

void TBarPopupWindow::DrawScrollArrows() {
  if (!view_ || !HandleAllocated()) return;
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  const int centre = client.Width() / 2;
  canvas->Pen()->SetColor(clMenuText);
  canvas->Brush()->SetColor(clMenuText);
  canvas->Brush()->SetStyle(bsSolid);
  auto arrow = [&](int BandTop, bool Up) {
    // The arrow is 3 pixels high and sits at the middle of its 19-pixel band: for the top band, (0
    // + 19) / 2 - 1 = 8, so it spans rows 8 to 11.
    const int line = (2 * BandTop + kPopupArrowBand) / 2 - 1;
    if (Up)
      canvas->Polygon(
          {TPoint(centre, line), TPoint(centre - 3, line + 3), TPoint(centre + 3, line + 3)});
    else
      canvas->Polygon(
          {TPoint(centre - 3, line), TPoint(centre + 3, line), TPoint(centre, line + 3)});
  };
  if (view_->UpArrowShown()) arrow(0, true);
  if (view_->DownArrowShown()) arrow(client.Height() - kPopupArrowBand, false);
}

void TBarPopupWindow::CMShowingChanged(TMessage& Message) {
  HWND wnd = WindowHandle();
  TBarView* parent = view_ ? view_->ParentView() : nullptr;
  // Animates only a window that is about to appear with nothing selected; a popup opened with its
  // first item selected shows at once. With neither fade nor a slide direction it also falls
  // through to the plain show.
  if (Showing() && view_ && !view_->Selected() && !IsWindowVisible(wnd) &&
      SystemFlag(SPI_GETMENUANIMATION) && (!parent || !parent->State().Contains(vcNoAnimation))) {
    const bool fade = SystemFlag(SPI_GETMENUFADE);
    if (fade || animationDirection_ != 0) {
      // The animation shows the window itself.
      BeginPopupAnimation(wnd, kPopupAnimationTime, fade, animationDirection_);
      return;
    }
  }
  if (!Showing()) EndPopupAnimation(wnd);
  // Shown or hidden without activation, size, move or z-order change.
  inherited::CMShowingChanged(Message);
}

// ---------------------------------------------------------------------------
// Building and placing a popup

namespace {

// The placement of one popup: R the reference rectangle (the parent item, or
// the point), M the monitor it must stay on, W and H its size.
struct TPopupPlacement {
  TBarView* parentView;
  TRect R, M;
  int W, H;

  TRect At(int X, int Y) const { return TRect(X, Y, X + W, Y + H); }
  // The parent view's shown viewers that the popup at (X, Y) would cover
  // entirely.
  int Covered(int X, int Y) const {
    // Without a parent window nothing can be covered, so a popup at a point gets 0 for each
    // position.
    if (!parentView || !parentView->Window()) return 0;
    const TRect popup = At(X, Y);
    const TPoint origin = parentView->Window()->ClientToScreen(TPoint(0, 0));
    int count = 0;
    for (int i = 0; i < parentView->ViewerCount(); ++i) {
      TBarItemViewer* v = parentView->Viewers(i);
      if (!v->Shown()) continue;
      TRect r = v->Bounds();
      // Viewer bounds are relative to the parent's client area while the popup is in screen
      // coordinates. Viewers covered only in part do not count.
      OffsetRect(r.Ptr(), origin.X, origin.Y);
      if (r.Left >= popup.Left && r.Top >= popup.Top && r.Right <= popup.Right &&
          r.Bottom <= popup.Bottom)
        ++count;
    }
    return count;
  }
  bool Overlaps(int X, int Y) const {
    RECT out;
    const TRect popup = At(X, Y);
    // Rectangles that merely touch do not intersect, so a popup starting exactly at R.Bottom is
    // clear of its button. The empty rectangle of a popup at a point never overlaps.
    return IntersectRect(&out, popup.Ptr(), R.Ptr());
  }
};

void Include(TBarView* View, TViewCondition Condition) {
  TViewConditions state = View->State();
  state.Include(Condition);
  View->SetState(state);
}

}  // namespace

TBarPopupWindow* CreateItemPopup(TBarCustomItem* Item, TBarView* ParentView,
                                 TBarItemViewer* ParentViewer, bool PositionAsSubmenu,
                                 bool SelectFirstItem, bool Customizing, const TPoint& PopupPoint,
                                 int Alignment) {
  // 1. The handlers may still fill the submenu.
  if (TBarCustomItem* link = Item->LinkSubitems(); link && link != Item) link->DoPopup(Item, true);
  Item->DoPopup(Item, false);

  // 2. - 4.
  TBarView* source = Item->GetOverflowSourceView();
  // The overflow popup lists the children of the toolbar's own parent item instead of those of the
  // item that opened it.
  TBarCustomItem* listed = source ? source->ParentItem() : Item;
  const bool leftward = ParentView && ParentView->State().Contains(vcLeftward);
  TBarPopupWindow* window =
      Item->GetPopupWindowClass()->Create(ParentView, ParentView, listed, Customizing);
  try {
    TBarView* view = window->View();
    // 5. The overflow of a toolbar is shown as buttons.
    if (source) {
      view->SetOverflowSourceView(source);
      view->SetIsToolbar(true);
      if (source->Style().Contains(vtHintsAlways)) {
        TViewTraits style = view->Style();
        style.Include(vtHintsAlways);
        view->SetStyle(style);
      }
      window->SetColor(clBtnFace);
    }

    // 6.
    TPopupPlacement p{ParentView, TRect(), TRect(), 0, 0};
    if (ParentView) {
      // The parent's layout must be current before the viewer's bounds are read.
      ParentView->EnsureLayout();
      p.R = ParentViewer->Bounds();
      const TPoint origin = ParentView->Window()->ClientToScreen(TPoint(0, 0));
      OffsetRect(p.R.Ptr(), origin.X, origin.Y);
      // Taking over the parent's monitor keeps a chain of submenus on one screen; the item's own
      // monitor is looked up only when the parent has none recorded.
      p.M = ParentView->MonitorRect();
      if (p.M.IsEmpty()) p.M = MonitorRectForRect(p.R, false);
    } else {
      p.R = TRect(PopupPoint.X, PopupPoint.Y, PopupPoint.X, PopupPoint.Y);
      p.M = MonitorRectAtPoint(PopupPoint, false);
    }
    const TRect& R = p.R;
    const TRect& M = p.M;
    view->SetMonitorRect(M);

    // 7. A row of buttons wraps; a menu scrolls.
    if (source)
      view->SetWrapExtent(M.Width() - 2 * kPopupFrame);
    else
      view->SetMaxHeight(M.Height() - 2 * kPopupFrame);

    // 8.
    if (SelectFirstItem) view->Select(view->FirstEligible(), false);

    // 9.
    view->SetValidated(false);
    // The extent limits and the selection are set by now; this layout gives the window its size,
    // so W and H can be read only afterwards.
    view->EnsureLayout();
    p.W = window->Width();
    p.H = window->Height();
    const int W = p.W, H = p.H;

    // 10. The first position.
    const bool parentVertical = ParentView && ParentView->Orientation() == axVertical;
    int X, Y;
    if (!ParentView) {
      X = PopupPoint.X;
      Y = PopupPoint.Y;
      if (Alignment == 1)
        X -= W;
      else if (Alignment == 2)
        X -= W / 2;
    } else if (PositionAsSubmenu) {
      // The submenu overlaps its item by the frame's width, and its top is raised by the same 3
      // pixels, so an item at 100 puts the window at 97 and its first row at 100.
      X = R.Right - kPopupFrame;
      Y = R.Top - kPopupFrame;
    } else if (source) {
      if (source->Orientation() == axVertical) {
        X = R.Left - W;
        Y = R.Top;
      } else {
        X = R.Right - W;
        Y = R.Bottom;
      }
    } else if (parentVertical) {
      X = R.Left - W;
      Y = R.Top;
    } else {
      Y = R.Bottom;
      // A nonzero SM_MENUDROPALIGNMENT means the system aligns menus to the right edge of their
      // button.
      X = BarSystemQueries().GetSystemMetrics(SM_MENUDROPALIGNMENT) ? R.Right - W : R.Left;
    }

    // 11. Vertical fit: above when it does not fit below.
    if (Y + H > M.Bottom && !parentVertical) {
      // A submenu flipped upward lines its last row up with the parent item: with R.Bottom 1020
      // and H 300, Y is 723 and the window ends at 1023, frame included. Others end at R.Top.
      const int above = (PositionAsSubmenu ? R.Bottom + kPopupFrame : R.Top) - H;
      if (above >= M.Top) Y = above;
    }
    // The top limit is applied last, so a popup taller than the monitor keeps its top visible.
    Y = std::max<int>(std::min<int>(Y, M.Bottom - H), M.Top);

    if (PositionAsSubmenu) {
      // 12. Submenus keep the direction they took until an edge turns them.
      X = R.Right - kPopupFrame;
      // For an item from 800 to 1000, W 250 and a monitor ending at 1200, X = 997 would reach
      // 1247, so X becomes 800 + 3 - 250 = 553 and the view is marked vcLeftward for its own
      // submenus. An inherited leftward run that hits the left edge turns right again and leaves
      // the mark off.
      if (leftward || X + W > M.Right) {
        X = R.Left + kPopupFrame - W;
        if (leftward && X < M.Left)
          X = R.Right - kPopupFrame;
        else
          Include(view, vcLeftward);
      }
      X = std::max<int>(X, M.Left);
    } else {
      // 13.
      if (!ParentView && Alignment == 1 && X < M.Left) X += W;
      // A left-aligned popup at a point flips to end at the point; the others are pushed back to
      // the monitor's edge. With M.Right 1920 and W 200, a point at 1900 gives X = 1700, and a
      // centred popup there starts at 1720.
      if (X + W > M.Right) X = ParentView || Alignment != 0 ? M.Right - W : X - W;
      X = std::max<int>(X, M.Left);

      // 14. Keep the parent's button (and its neighbours) in sight.
      if (parentVertical) {
        // The other side of a vertical bar is taken when the popup fits there and either hides
        // fewer of the bar's viewers or the present place overlaps the button.
        if (R.Right + W <= M.Right && (p.Covered(R.Right, Y) < p.Covered(X, Y) || p.Overlaps(X, Y)))
          X = R.Right;
        // If the button is still overlapped, the popup moves below it, or above it when there is
        // no room below.
        if (p.Overlaps(X, Y))
          Y = std::max<int>(R.Bottom + H > M.Bottom ? R.Top - H : R.Bottom, M.Top);
      } else {
        // The same choice for a horizontal bar, turned by a right angle: first above the button,
        // then beside it.
        if (R.Top - H >= M.Top && (p.Covered(X, R.Top - H) < p.Covered(X, Y) || p.Overlaps(X, Y)))
          Y = R.Top - H;
        if (p.Overlaps(X, Y))
          X = std::max<int>(R.Right + W > M.Right ? R.Left - W : R.Right, M.Left);
      }
    }

    // 15. The slide comes from the parent's side.
    int direction = 0;
    if (PositionAsSubmenu) {
      // A submenu overlaps its item, so edges cannot tell the side; the centres are compared
      // instead. In the example above, 553 + 125 = 678 lies left of 900, which gives adLeftward.
      direction = X + W / 2 < (R.Left + R.Right) / 2 ? adLeftward : adRightward;
    } else {
      if (Y >= R.Bottom)
        direction = adDownward;
      else if (Y + H <= R.Top)
        direction = adUpward;
      // The horizontal bit joins the vertical one: a left-aligned popup opening at its point
      // satisfies both tests and slides diagonally.
      if (X >= R.Right)
        direction |= adRightward;
      else if (X + W <= R.Left)
        direction |= adLeftward;
    }
    window->SetAnimationDirection(direction);

    // 16.
    window->SetBounds(X, Y, W, H);
    if (ParentView) {
      window->FreeNotification(ParentView);
      // The parent view learns of the popup before it is shown, and a toolbar repaints the button
      // at once so that it already looks open when the popup appears.
      ParentView->SetOpened(ParentViewer, view, window);
      if (ParentView->IsToolbar()) {
        Include(ParentView, vcDropDownMode);
        ParentView->InvalidateViewer(ParentViewer);
        if (ParentView->Window() && ParentView->Window()->HandleAllocated())
          UpdateWindow(ParentView->Window()->Handle());
      }
    }

    // 17.
    Include(view, vcOrderedPaint);

    // 18. The first sound of a run is slow to start: the first popup shows
    // before it, later ones after it has started.
    const bool first = BarTakeFirstPopup();
    auto playSound = [] {
      // SND_ASYNC returns without waiting for the sound to end, and SND_NODEFAULT stays silent if
      // the alias has no sound.
      UIService()->PlayWave("MenuPopup", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
    };
    if (MenuSoundAssigned("MenuPopup")) {
      if (first) {
        window->SetVisible(true);
        window->Update();
        playSound();
      } else {
        playSound();
        window->SetVisible(true);
      }
    } else {
      window->SetVisible(true);
    }

    // 19.
    NotifyWinEventIfAvailable(kEventSystemMenuPopupStart, window->Handle(), kObjIdClient, 0);
    if (view->Selected()) view->ReportFocus();
  } catch (...) {
    window->Free();
    throw;
  }
  return window;
}

KL_CLASS_IMPL(TBarPopupView)
KL_CLASS_IMPL(TBarPopupWindow)
