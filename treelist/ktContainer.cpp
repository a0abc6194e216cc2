// The container, its hint window and the editor library's process-wide objects.
#include "ktContainer.h"

#include <commctrl.h>

#include "Forms.h"

namespace kt {

// --- the library ---------------------------------------------------------------------

namespace {

// Keeps a default edit style controller, a shadow brush and a replaceable key-state function for
// the whole process, the first two living between a counted start and stop. The container chooses
// flat or ordinary scroll bars whenever its window is created, and its scroll info calls follow
// that choice. Wheel messages turn into line scrolls that the container sends to itself. The hint
// window measures its text, fits itself onto the screen and later paints the caption stored while
// measuring.
struct ContainerUnitState {
  int starts = 0;
  TktEditStyleController* defaultController = nullptr;
  HBRUSH shadowBrush = nullptr;
  TktAsyncKeyStateFunction asyncKeyState = GetAsyncKeyState;
};

// The state is built on first use, so code running during static initialization can reach it
// whatever the order of the units.
ContainerUnitState& ContainerState() {
  static ContainerUnitState state;
  return state;
}

}  // namespace

TktEditStyleController* DefaultEditStyleController() { return ContainerState().defaultController; }

// Null before the first start and after the last stop. The colour is read once, at the first
// start.
HBRUSH EditShadowBrush() { return ContainerState().shadowBrush; }

// Returns a reference, so assigning to the result replaces the function for every later caller.
TktAsyncKeyStateFunction& AsyncKeyStateFunction() { return ContainerState().asyncKeyState; }

void ktContainerInitialize() {
  ContainerUnitState& state = ContainerState();
  if (state.starts++ > 0) return;
  state.shadowBrush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  state.defaultController = Create<TktEditStyleController>(nullptr);
}

// Stops must pair with starts: after two starts the first stop only lowers the count from 2 to 1,
// and the second frees the objects. A stop without a start does nothing.
void ktContainerFinalize() {
  ContainerUnitState& state = ContainerState();
  if (state.starts == 0 || --state.starts > 0) return;
  TktEditStyleController* controller = state.defaultController;
  // Cleared before the free, so code that runs during the destruction gets null, not a
  // half-destroyed controller.
  state.defaultController = nullptr;
  FreeObj(controller);
  DeleteObject(state.shadowBrush);
  state.shadowBrush = nullptr;
}

// --- the container -------------------------------------------------------------------

TktEditStyle* TCustomktContainer::CreateEditStyle(TktInplaceEdit* Edit) {
  return Create<TktEditStyle>(Edit);
}

void TCustomktContainer::ScrollByWheel(bool Up, int Lines) {
  // A line's scroll may reach a handler that frees the control.
  TLiveToken alive(this);
  for (int i = 0; i < Lines && alive; ++i) Perform(WM_VSCROLL, Up ? SB_LINEUP : SB_LINEDOWN, 0);
}

void TCustomktContainer::EditKeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

// The style is applied only in CreateWnd, so an existing window has to be recreated to show the
// change.
void TCustomktContainer::SetScrollBarStyle(int Style) {
  if (scrollBarStyle_ == Style) return;
  scrollBarStyle_ = Style;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomktContainer::CreateWnd() {
  TCustomControl::CreateWnd();
  // Reset first because a recreated window starts without flat bars; both early returns then leave
  // the plain scroll functions in use.
  flatScrollBars_ = false;
  // Right-to-left systems keep the plain scroll bars.
  if (GetSystemMetrics(SM_MIDEASTENABLED)) return;
  HWND wnd = WindowHandle();
  flatScrollBars_ = InitializeFlatSB(wnd) != FALSE;
  if (!flatScrollBars_) return;
  static const INT_PTR styles[3] = {FSB_REGULAR_MODE, FSB_ENCARTA_MODE, FSB_FLAT_MODE};
  // A style outside 0 to 2 falls back to the regular mode: 5 selects styles[0].
  const INT_PTR style = styles[scrollBarStyle_ >= 0 && scrollBarStyle_ <= 2 ? scrollBarStyle_ : 0];
  FlatSB_SetScrollProp(wnd, WSB_PROP_VSTYLE, style, FALSE);
  FlatSB_SetScrollProp(wnd, WSB_PROP_HSTYLE, style, FALSE);
}

bool TCustomktContainer::GetFlatScrollInfo(int Bar, SCROLLINFO& Info) {
  if (!HandleAllocated()) return false;
  if (flatScrollBars_) return FlatSB_GetScrollInfo(WindowHandle(), Bar, &Info) != FALSE;
  return GetScrollInfo(WindowHandle(), Bar, &Info) != FALSE;
}

int TCustomktContainer::SetFlatScrollInfo(int Bar, const SCROLLINFO& Info, bool Redraw) {
  SCROLLINFO info = Info;
  if (flatScrollBars_) return FlatSB_SetScrollInfo(Handle(), Bar, &info, Redraw);
  return SetScrollInfo(Handle(), Bar, &info, Redraw);
}

void TCustomktContainer::WMMouseWheel(TWMMouseWheel& Message) {
  TLiveToken alive(this);
  TCustomControl::WMMouseWheel(Message);
  // The inherited handling may free the control, so no member may be touched until the token has
  // been checked.
  if (!alive) return;
  UINT lines = 3;
  if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
  ScrollByWheel(Message.WheelDelta() > 0, static_cast<int>(lines));
}

// --- the hint window ------------------------------------------------------------------

TktContainerHintWindow::TktContainerHintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
  SetColor(clInfoBk);
  Canvas()->Brush()->SetStyle(bsClear);
}

void TktContainerHintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Assigned, not or-ed, so the inherited child and border styles are dropped and the client area
  // fills the whole popup.
  Params.Style = WS_POPUP;
  Params.WindowClass.style |= CS_SAVEBITS;
  Params.ExStyle |= WS_EX_TOOLWINDOW;
}

void TktContainerHintWindow::ShowHintAt(const TPoint& Point, const AnsiString& Text, TFont* Font) {
  ShowHintText(Point, 0, false, Font, Text);
}

void TktContainerHintWindow::ShowHintText(const TPoint& Point, int MaxWidth, bool UseFontSize,
                                          TFont* Font, const AnsiString& Text) {
  SetCaption(Text);
  TFont* font = Canvas()->Font();
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
    font->SetHandle(CreateFontIndirectA(&metrics.lfStatusFont));
  else
    font->SetSize(8);
  font->SetColor(clInfoText);
  if (Font) {
    font->SetName(Font->Name());
    font->SetCharset(Font->Charset());
    if (UseFontSize) font->SetSize(Font->Size());
  }
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (MaxWidth <= 0) MaxWidth = screenWidth;
  // DT_CALCRECT keeps this width as the wrapping limit and reports the size needed in right and
  // bottom.
  RECT r{0, 0, MaxWidth, 0};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font->Handle());
  DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The 6 pixels cover the insets in Paint: text 100 wide gives a window 106 wide, of which Paint
  // leaves 102, so lines break as measured.
  const int width = r.right + 6, height = r.bottom + 6;
  int x = Point.X, y = Point.Y;
  // With a screen 1920 wide, a hint 106 wide asked for at 1900 moves to 1814. The tests against 0
  // come last, so an oversized hint keeps its top left corner visible.
  if (x + width > screenWidth) x = screenWidth - width;
  if (y + height > screenHeight) y = screenHeight - height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  SetBounds(x, y, width, height);
  // SWP_NOACTIVATE leaves the focus with the control the user is working in.
  SetWindowPos(Handle(), HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
}

void TktContainerHintWindow::Paint() {
  TCanvas* canvas = Canvas();
  RECT r = ClientRect();
  DrawEdge(canvas->Handle(), &r, BDR_RAISEDOUTER, BF_RECT);
  InflateRect(&r, -1, -1);
  r.left += 2;
  r.top += 2;
  const AnsiString text = Caption();
  SetBkMode(canvas->Handle(), TRANSPARENT);
  DrawTextA(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
}

// Lets mouse messages pass to the window of the same thread beneath the hint.
void TktContainerHintWindow::WMNCHitTest(TWMNCHitTest& Message) { Message.Result = HTTRANSPARENT; }

}  // namespace kt

KL_CLASS_IMPL(kt::TktStyleController)
KL_CLASS_IMPL(kt::TktEditStyleController)
KL_CLASS_IMPL(kt::TktEditStyle)
KL_CLASS_IMPL(kt::TktEditViewData)
KL_CLASS_IMPL(kt::TktInplaceEdit)
KL_CLASS_IMPL(kt::TCustomktContainer)
KL_CLASS_IMPL(kt::TktContainerHintWindow)
