// Painting of windowed controls, bevels and borders; control canvases,
// TCustomControl, TGraphicControl and the hint window.
#include "Controls.h"
#include "ControlsState.h"
#include "Forms.h"

namespace {

// Shifts the origin so that what is drawn at (0, 0) lands at (DX, DY). From an origin of 0 a DX of
// 10 gives a window origin of -10, and logical 0 maps to 10. The current origin is read first, so
// nested shifts add up.
void MoveWindowOrg(HDC DC, int DX, int DY) {
  POINT p;
  GetWindowOrgEx(DC, &p);
  SetWindowOrgEx(DC, p.x - DX, p.y - DY, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Painting

void TWinControl::Invalidate() { Perform(CM_INVALIDATE, 0, 0); }

// Invalidate only marks the area. Update then has the paint done before this returns.
void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::WMPaint(TWMPaint& Message) {
  // A device context in the message means that someone else chose the surface. The buffered path
  // below relies on this: it calls WMPaint again with its memory context, and that call takes this
  // branch.
  if (!doubleBuffered_ || Message.DC()) {
    // With no child controls and no custom painting, the default handler does the whole paint.
    // CustomPaint sets csCustomPaint to force the way through PaintHandler.
    if (!ControlState().Contains(csCustomPaint) && controls_.empty())
      DefaultHandler(Message);
    else
      PaintHandler(Message);
    return;
  }
  // Double-buffered: the whole client area is painted into a bitmap first.
  RECT client;
  ::GetClientRect(handle_, &client);
  // The bitmap is made to match the screen's context. A fresh memory context holds a monochrome
  // bitmap, and one made to match that would have no colours.
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HDC memDC = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memDC, bitmap);
  PAINTSTRUCT ps;
  // A handler called while painting may free the control: the paint then
  // ends without touching it.
  const HWND wnd = handle_;
  TLiveToken alive(this);
  HDC dc = BeginPaint(wnd, &ps);
  try {
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memDC), reinterpret_cast<LPARAM>(memDC));
    if (alive) {
      // The message carries the buffer only for the inner call and is cleared again afterwards.
      Message.SetDC(memDC);
      WMPaint(Message);
      Message.SetDC(nullptr);
    }
    if (alive) BitBlt(dc, 0, 0, client.right, client.bottom, memDC, 0, 0, SRCCOPY);
  } catch (...) {
    EndPaint(wnd, &ps);
    // The old bitmap goes back first: a bitmap still selected into a context cannot be deleted.
    SelectObject(memDC, old);
    DeleteDC(memDC);
    DeleteObject(bitmap);
    throw;
  }
  // This runs even when the control is gone, as BeginPaint must be matched. It uses the saved
  // window handle and not the member.
  EndPaint(wnd, &ps);
  SelectObject(memDC, old);
  DeleteDC(memDC);
  DeleteObject(bitmap);
}

// Paints the control itself first and its graphic children over it. BeginPaint and EndPaint are
// called only when the message brought no context of its own.
void TWinControl::PaintHandler(TWMPaint& Message) {
  HDC dc = Message.DC();
  PAINTSTRUCT ps;
  const HWND wnd = handle_;
  TLiveToken alive(this);
  if (!dc) dc = BeginPaint(wnd, &ps);
  try {
    if (controls_.empty()) {
      PaintWindow(dc);
    } else {
      int saved = SaveDC(dc);
      int clip = SIMPLEREGION;
      // Opaque graphic children cover their part: the control does not paint it.
      for (TControl* c : controls_) {
        if (c->Visible() && c->ControlStyle().Contains(csOpaque)) {
          clip = ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(),
                                 c->Top() + c->Height());
          if (clip == NULLREGION) break;
        }
      }
      if (clip != NULLREGION) PaintWindow(dc);
      // Takes the excluded rectangles back before the children are painted. Otherwise the opaque
      // children would be clipped out of their own places.
      RestoreDC(dc, saved);
    }
    if (alive) PaintControls(dc, nullptr);
  } catch (...) {
    if (!Message.DC()) EndPaint(wnd, &ps);
    throw;
  }
  if (!Message.DC()) EndPaint(wnd, &ps);
}

// Hands the painting to the default handler with the context in WParam. TCustomControl overrides
// this to call Paint.
void TWinControl::PaintWindow(HDC DC) {
  TMessage m;
  m.Msg = WM_PAINT;
  m.WParam = reinterpret_cast<WPARAM>(DC);
  DefaultHandler(m);
}

// Paints from First to the end of the list, which is from that control upwards in z-order. A nil
// First, or one that is not in the list, means the whole list.
void TWinControl::PaintControls(HDC DC, TControl* First) {
  auto it = controls_.begin();
  if (First) it = std::find(controls_.begin(), controls_.end(), First);
  if (it == controls_.end()) it = controls_.begin();
  // A child's painting may free or move other children (or this control):
  // each is painted only while it still lives here.
  std::vector<std::pair<TControl*, TLiveToken>> list;
  for (; it != controls_.end(); ++it) list.emplace_back(*it, TLiveToken(*it));
  TLiveToken alive(this);
  for (auto& [c, childAlive] : list) {
    if (!alive) return;
    // The token is asked first, since the other tests read the child.
    if (!childAlive || c->Freeing() || c->Parent() != this || !c->Visible()) continue;
    RECT r = c->BoundsRect();
    // A child wholly outside the clip region is skipped without a message.
    if (!RectVisible(DC, &r)) continue;
    // The child shares the copy state of its parent for the length of its own paint.
    if (ControlState().Contains(csPaintCopy)) c->controlState_.Include(csPaintCopy);
    int saved = SaveDC(DC);
    // From here the child draws in its own coordinates, with (0, 0) at its corner, and cannot draw
    // outside its bounds. The saved state brings back the parent's origin and clipping.
    MoveWindowOrg(DC, c->Left(), c->Top());
    IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    try {
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    } catch (...) {
      RestoreDC(DC, saved);
      if (childAlive) c->controlState_.Exclude(csPaintCopy);
      throw;
    }
    RestoreDC(DC, saved);
    if (childAlive) c->controlState_.Exclude(csPaintCopy);
  }
}

void TWinControl::WMEraseBkgnd(TWMEraseBkgnd& Message) {
  // A double-buffered control erases only its buffer (the buffered paint
  // passes the buffer in both parameters): erasing the visible window first
  // would show the bare background before every paint.
  if (doubleBuffered_ && Message.LParam != static_cast<LPARAM>(Message.WParam)) {
    // A non-zero result tells the window system that the background needs no further erasing.
    Message.Result = 1;
    return;
  }
  RECT r;
  ::GetClientRect(handle_, &r);
  FillRect(Message.DC(), &r, BrushHandle());
  Message.Result = 1;
}

void TWinControl::WMPrintClient(TWMPrintClient& Message) {
  // PRF_CHECKVISIBLE asks for a print only if the control is visible. Without that flag a hidden
  // control is painted too.
  if ((Message.LParam & PRF_CHECKVISIBLE) == 0 || Visible())
    PaintHandler(Message);
  else
    DefaultHandler(Message);
}

// Draws a picture of the control into a foreign context: its edge, its background, its own
// painting, then its windowed children by recursion. csPaintCopy is set meanwhile, so painting
// code can tell a copy from the screen.
void TWinControl::PaintTo(HDC DC, int X, int Y) {
  // A handler of the paint may free this control, a child or the form: what
  // is touched after each message or child is checked first.
  RunStep(this, [&] {
    TLiveToken alive(this);
    controlState_.Include(csPaintCopy);
    const int saved = SaveDC(DC);
    try {
      MoveWindowOrg(DC, X, Y);
      IntersectClipRect(DC, 0, 0, Width(), Height());
      HWND wnd = Handle();
      UINT edge = 0, flags = 0;
      if (GetWindowLongPtrA(wnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
        edge = EDGE_SUNKEN;
        flags = BF_RECT | BF_ADJUST;
      } else if (GetWindowLongPtrA(wnd, GWL_STYLE) & WS_BORDER) {
        edge = BDR_OUTER;
        flags = BF_RECT | BF_ADJUST | BF_MONO;
      }
      if (flags) {
        RECT r{0, 0, Width(), Height()};
        // BF_ADJUST shrinks r to the space inside the edge. A sunken edge is two pixels wide, so
        // 100 by 50 becomes (2, 2, 98, 48), and what follows is shifted by 2 and clipped to 96 by
        // 46.
        DrawEdge(DC, &r, edge, flags);
        MoveWindowOrg(DC, r.left, r.top);
        IntersectClipRect(DC, 0, 0, r.right - r.left, r.bottom - r.top);
      }
      // Drawn off the screen like a buffer: a double-buffered control erases it too.
      Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
      EndPathIfFreed(alive);
      Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
      EndPathIfFreed(alive);
      std::vector<std::pair<TWinControl*, TLiveToken>> children;
      // The children are listed with tokens beforehand, since painting one may change
      // winControls_.
      for (TWinControl* c : winControls_) children.emplace_back(c, TLiveToken(c));
      for (auto& [child, childAlive] : children) {
        // Left and Top are enough here, because the origin of the context has already been moved
        // to this control.
        if (childAlive && child->Visible()) child->PaintTo(DC, child->Left(), child->Top());
        EndPathIfFreed(alive);
      }
    } catch (...) {
      RestoreDC(DC, saved);
      if (alive) controlState_.Exclude(csPaintCopy);
      throw;
    }
    RestoreDC(DC, saved);
    controlState_.Exclude(csPaintCopy);
  });
}

// ---------------------------------------------------------------------------
// Bevels and border

void TWinControl::SetBevelEdges(TBevelEdges Value) { SetBorderValue(bevelEdges_, Value); }
void TWinControl::SetBevelInner(TBevelCut Value) { SetBorderValue(bevelInner_, Value); }
void TWinControl::SetBevelOuter(TBevelCut Value) { SetBorderValue(bevelOuter_, Value); }
void TWinControl::SetBevelKind(TBevelKind Value) { SetBorderValue(bevelKind_, Value); }
void TWinControl::SetBevelWidth(TBevelWidth Value) { SetBorderValue(bevelWidth_, Value); }
void TWinControl::SetBorderWidth(TBorderWidth Value) { SetBorderValue(borderWidth_, Value); }

// The width of the bevel on one side. With a bevelWidth_ of 2, both cuts give 4 and one cut gives
// 2. The kind bkNone gives 0 whatever the cuts are.
int TWinControl::BevelEdgeSize() const {
  if (bevelKind_ == bkNone) return 0;
  int size = 0;
  if (bevelInner_ != bvNone) size += bevelWidth_;
  if (bevelOuter_ != bvNone) size += bevelWidth_;
  return size;
}

void TWinControl::WMNCCalcSize(TWMNCCalcSize& Message) {
  // The default handler first takes off the standard frame. The bevel and the border then come off
  // what is left.
  DefaultHandler(Message);
  // The first rectangle is the client area in either form of the message.
  RECT& r = *reinterpret_cast<RECT*>(Message.LParam);
  int edge = BevelEdgeSize();
  if (edge) {
    if (bevelEdges_.Contains(beLeft)) r.left += edge;
    if (bevelEdges_.Contains(beTop)) r.top += edge;
    if (bevelEdges_.Contains(beRight)) r.right -= edge;
    if (bevelEdges_.Contains(beBottom)) r.bottom -= edge;
  }
  // The border is taken from four sides, the bevel only from its chosen edges. A width of 100 with
  // a bevel of 4 left and right and a border of 3 leaves 100 - 8 - 6 = 86.
  InflateRect(&r, -borderWidth_, -borderWidth_);
}

// Paints the strips that WMNCCalcSize took from the client area. It works outwards from the client
// area, first the border and then the bevel, so the two methods must agree on sizes and edges.
void TWinControl::WMNCPaint(TMessage& Message) {
  DefaultHandler(Message);
  int edge = BevelEdgeSize();
  if (!edge && !borderWidth_) return;
  HDC dc = GetWindowDC(handle_);
  RECT window;
  GetWindowRect(handle_, &window);
  POINT origin{0, 0};
  ::ClientToScreen(handle_, &origin);
  RECT client;
  ::GetClientRect(handle_, &client);
  // A window context has its origin at the window's corner. With the window at (100, 100) and the
  // client origin at (108, 130), the client rectangle moves by (8, 30).
  OffsetRect(&client, origin.x - window.left, origin.y - window.top);
  // Keeps the fill below from painting over the client area.
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  RECT r = client;
  InflateRect(&r, borderWidth_, borderWidth_);
  FillRect(dc, &r, BrushHandle());
  if (edge) {
    // Grows by the edges that WMNCCalcSize shrank, which gives the outer rectangle of the bevel.
    if (bevelEdges_.Contains(beLeft)) r.left -= edge;
    if (bevelEdges_.Contains(beTop)) r.top -= edge;
    if (bevelEdges_.Contains(beRight)) r.right += edge;
    if (bevelEdges_.Contains(beBottom)) r.bottom += edge;
    // These tables are indexed by the values of bevelInner_, bevelOuter_ and bevelKind_, so they
    // depend on the order of those enumerations.
    static const UINT inner[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
    static const UINT outer[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
    static const UINT kind[] = {0, 0, BF_SOFT, BF_FLAT};
    UINT sides = (bevelEdges_.Contains(beLeft) ? BF_LEFT : 0) |
                 (bevelEdges_.Contains(beTop) ? BF_TOP : 0) |
                 (bevelEdges_.Contains(beRight) ? BF_RIGHT : 0) |
                 (bevelEdges_.Contains(beBottom) ? BF_BOTTOM : 0);
    DrawEdge(dc, &r, inner[bevelInner_] | outer[bevelOuter_],
             sides | kind[bevelKind_] | (Ctl3D() ? 0 : BF_MONO));
  }
  ReleaseDC(handle_, dc);
}

// Prepares the context for text in the control's colours and returns the brush for the background.
// The brush still belongs to brush_.
LRESULT TWinControl::ControlColors(HDC DC) {
  SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
  SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
  return reinterpret_cast<LRESULT>(brush_->Handle());
}

HBRUSH TWinControl::BrushHandle() { return brush_->Handle(); }

void TWinControl::ApplyFontToWindow(bool Redraw) {
  if (handle_) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), Redraw);
}

void TWinControl::ColorChangedForBrush() { brush_->SetColor(Color()); }

HDC TWinControl::GetDeviceContext(HWND& WindowHandle) {
  HDC dc = GetDC(Handle());
  if (!dc) throw EOutOfMemory(SWindowDCError);
  // The window is handed back with the context because ReleaseDC needs both: TControlCanvas keeps
  // the pair until FreeHandle.
  WindowHandle = handle_;
  return dc;
}

void TWinControl::WMSysCommand(TWMSysCommand& Message) {
  // The Alt key of a form other than the main form goes to the application's hooks.
  WORD key = LOWORD(Message.LParam);
  // The low four bits of a system command are used by the window system itself and are masked off.
  // Alt with Space or with the minus key opens a window's system menu, so those two stay with the
  // default handler.
  if ((Message.CmdType() & 0xFFF0) == SC_KEYMENU && key != VK_SPACE && key != '-' &&
      !IsIconic(handle_) && !GetCapture() && (!Application || Application->MainForm() != this)) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_APPSYSCOMMAND, 0, reinterpret_cast<LPARAM>(&Message)) != 0) return;
  }
  DefaultHandler(Message);
}

// ---------------------------------------------------------------------------
// TCustomControl and TGraphicControl

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* AControl) {
  if (control_ == AControl) return;
  // The held context belongs to the old control's window, so it is given back before the control
  // changes.
  FreeHandle();
  control_ = AControl;
}

void TControlCanvas::CreateHandle() {
  if (!control_) return;
  if (!deviceContext_) {
    // Only a few device contexts are held at a time: the oldest goes back
    // first, but never one whose canvas is locked (drawing with it now).
    auto& canvases = ControlsState().canvases;
    // When each held canvas is locked none is freed, and the list grows past four.
    if (canvases.size() >= 4) {
      for (TControlCanvas* c : canvases)
        if (c->LockCount() == 0) {
          c->FreeHandle();
          // The loop must end here, because FreeHandle has just erased an entry from the list
          // being walked.
          break;
        }
    }
    // The canvas joins the list only once it has a context, so an exception here leaves no empty
    // entry behind.
    deviceContext_ = control_->GetDeviceContext(windowHandle_);
    canvases.push_back(this);
  }
  SetHandle(deviceContext_);
  UpdateTextFlags();
}

void TControlCanvas::FreeHandle() {
  if (!deviceContext_) return;
  // The canvas lets go of the context before it is released, so it keeps no handle to a context
  // that is no longer its own.
  SetHandle(nullptr);
  ReleaseDC(windowHandle_, deviceContext_);
  deviceContext_ = nullptr;
  windowHandle_ = nullptr;
  std::erase(ControlsState().canvases, this);
}

void TControlCanvas::UpdateTextFlags() {}

void FreeDeviceContexts() {
  // A locked canvas is drawing with its context: it keeps it.
  std::vector<TControlCanvas*> list = ControlsState().canvases;
  // The walk is over a copy, since FreeHandle erases from the shared list.
  for (TControlCanvas* c : list)
    if (c->LockCount() == 0) c->FreeHandle();
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TCustomControl::~TCustomControl() = default;

void TWinControl::CustomPaint(TWMPaint& Message) {
  TLiveToken alive(this);
  // The flag sends WMPaint through PaintHandler even without child controls, and so to PaintWindow
  // and Paint.
  controlState_.Include(csCustomPaint);
  try {
    TWinControl::WMPaint(Message);
  } catch (...) {
    if (alive) controlState_.Exclude(csCustomPaint);
    throw;
  }
  if (alive) controlState_.Exclude(csCustomPaint);
}

void TCustomControl::WMPaint(TWMPaint& Message) { CustomPaint(Message); }

void TCustomControl::PaintWindow(HDC DC) {
  PaintWithCanvas(canvas_.get(), DC, [this] { Paint(); });
}

void TCustomControl::DestroyWnd() {
  // The canvas may hold a context of this window, so it must give it back while the window still
  // exists.
  canvas_->FreeHandle();
  TWinControl::DestroyWnd();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT)
    WMPaint(Message.As<TWMPaint>());
  else
    TControl::Dispatch(Message);
}

void TGraphicControl::WMPaint(TWMPaint& Message) {
  // A graphic control has no window and paints only into a context that it is given, as
  // PaintControls does.
  if (Message.DC() && !ComponentState().Contains(csDestroying))
    PaintWithCanvas(canvas_.get(), Message.DC(), [this] { Paint(); });
}

// ---------------------------------------------------------------------------
// THintWindow

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clInfoBk);
  if (Screen) Canvas()->SetFont(Screen->HintFont());
  // A clear brush lets the text be drawn without filling the background behind it.
  Canvas()->Brush()->SetStyle(bsClear);
}

void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // A popup window without a parent is not clipped to a form. CS_SAVEBITS has the window system
  // keep the pixels beneath, which spares a repaint when the hint goes.
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW;
  Params.WindowClass.style |= CS_SAVEBITS;
  Params.WndParent = nullptr;
}

void THintWindow::Dispatch(TMessage& Message) { TCustomControl::Dispatch(Message); }

// The mouse passes through the hint to the window of the same thread below it.
void THintWindow::WMNCHitTest(TWMNCHitTest& Message) { Message.Result = HTTRANSPARENT; }

// Draws a thin raised edge in place of the default frame painting.
void THintWindow::WMNCPaint(TMessage& Message) {
  (void)Message;
  HDC dc = GetWindowDC(WindowHandle());
  RECT r{0, 0, Width(), Height()};
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
  ReleaseDC(WindowHandle(), dc);
}

void THintWindow::CMTextChanged(TMessage& Message) {
  TCustomControl::CMTextChanged(Message);
  // While ActivateHint sets the caption, the size comes from its rectangle. At other times the
  // window fits itself to the new text.
  if (activating_) return;
  AnsiString text = Caption();
  SetBounds(Left(), Top(), Canvas()->TextWidth(text) + 6, Canvas()->TextHeight(text) + 4);
}

void THintWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Application) Application->CancelHint();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void THintWindow::Paint() {
  RECT r = GetClientRect();
  // The text starts 2 pixels in, within the extra room that CalcHintRect adds.
  r.left += 2;
  r.top += 2;
  if (Screen) Canvas()->Font()->SetColor(Screen->HintFont()->Color());
  AnsiString text = Caption();
  DrawTextA(Canvas()->Handle(), text.c_str(), -1, &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

// Measures without drawing, using the same wrapping flags as Paint so that the lines break alike.
// A text of 120 by 13 gives 126 by 15, and ActivateHint adds 4 more to the height.
TRect THintWindow::CalcHintRect(int MaxWidth, const AnsiString& AHint, void* AData) {
  (void)AData;
  RECT r{0, 0, MaxWidth, 0};
  DrawTextA(Canvas()->Handle(), AHint.c_str(), -1, &r,
            DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  r.right += 6;
  r.bottom += 2;
  return TRect(r);
}

void THintWindow::ActivateHint(TRect Rect, const AnsiString& AHint) {
  activating_ = true;
  try {
    SetCaption(AHint);
    Rect.Bottom += 4;
    // This writes only the fields: Width and Height are already the new ones below, while the
    // window itself moves with SetWindowPos.
    UpdateBoundsRect(Rect);
    // Kept on the desktop.
    int deskLeft = GetSystemMetrics(SM_XVIRTUALSCREEN),
        deskTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The virtual screen spans the monitors and may start at negative coordinates.
    int deskRight = deskLeft + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int deskBottom = deskTop + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Right and bottom are corrected before left and top, so a hint larger than the desktop still
    // shows its beginning. With the desktop's right at 1920, a hint 100 wide at 1900 moves to
    // 1820.
    if (Rect.Top + Height() > deskBottom) Rect.Top = deskBottom - Height();
    if (Rect.Left + Width() > deskRight) Rect.Left = deskRight - Width();
    if (Rect.Left < deskLeft) Rect.Left = deskLeft;
    if (Rect.Top < deskTop) Rect.Top = deskTop;
    // The hint is shown on top without taking the activation from the current window.
    SetWindowPos(Handle(), HWND_TOPMOST, Rect.Left, Rect.Top, Width(), Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
  } catch (...) {
    activating_ = false;
    throw;
  }
  activating_ = false;
}

void THintWindow::ActivateHintData(TRect Rect, const AnsiString& AHint, void* AData) {
  (void)AData;
  ActivateHint(Rect, AHint);
}

bool THintWindow::IsHintMsg(const MSG& Msg) {
  UINT m = Msg.message;
  // A plain WM_MOUSEMOVE is left out by the strict comparison, while the buttons, the wheel, the
  // keys and moves over a window frame count.
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || m == CM_ACTIVATE || m == CM_DEACTIVATE ||
         m == CM_APPKEYDOWN || m == CM_APPSYSCOMMAND || m == WM_COMMAND ||
         (m > WM_MOUSEMOVE && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE;
}
