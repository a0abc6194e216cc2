/*
 * Measures, places and paints a hint, with plain text going through DrawTextWide and HTML text
 * through the renderer. The caller first gets a size from CalcHintRectW or CalcHintRect and then
 * passes a rectangle to ActivateHintW, which stores the text for Paint. The renderer is shared by
 * measuring, painting and the link test, so each of these refreshes its defaults first.
 */
#include "KlHintWnd.h"

#include "Forms.h"
#include "KlVCLUtils.h"

namespace kl {

TKlHintWindow::TKlHintWindow(TComponent* AOwner) : THintWindow(AOwner) {
  font_ = Create<TFont>();
  render_ = Create<TKlHTMLRender>();
}

TKlHintWindow::~TKlHintWindow() {
  font_->Free();
  render_->Free();
}

void TKlHintWindow::ApplyRenderDefaults() {
  TKlHTMLData* D = render_->Data();
  D->DefaultColor = font_->Color();
  D->DefaultBgColor = Color();
  D->DefaultStyle = font_->Style();
  D->DefaultSize = font_->Size();
  D->DefaultFont = font_->Name();
}

void TKlHintWindow::DoLinkClick(const WideString& HRef) {
  if (OnLinkClick) OnLinkClick(this, HRef);
}

TRect TKlHintWindow::CalcHintRectW(int MaxWidth, const WideString& Hint) {
  TRect R;
  if (isHTML_) {
    ApplyRenderDefaults();
    render_->PrepareText(Hint, 0, false);
    R = TRect{0, 0, render_->Data()->TextSize.cx, render_->Data()->TextSize.cy + 2};
  } else {
    Canvas()->SetFont(font_);
    R = TRect{0, 0, MaxWidth, 0};
    DrawTextWide(Canvas()->Handle(), Hint.c_str(), -1, R,
                 DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DrawTextBiDiModeFlagsReadingOnly());
  }
  // The extra space holds the margins: plain text of 100 by 13 gives 106 by 15, and Paint starts 2
  // pixels in from the left and the top.
  R.Right += 6;
  R.Bottom += 2;
  return R;
}

TRect TKlHintWindow::CalcHintRect(int MaxWidth, const AnsiString& AHint, void* AData) {
  if (!isHTML_) {
    Canvas()->SetFont(font_);
    return THintWindow::CalcHintRect(MaxWidth, AHint, AData);
  }
  WideString wide;
  if (!AHint.empty()) {
    // The first conversion only counts the characters and the second fills the buffer. The
    // explicit length keeps a terminator out of the count.
    int n =
        MultiByteToWideChar(CP_ACP, 0, AHint.data(), static_cast<int>(AHint.size()), nullptr, 0);
    wide.resize(n);
    MultiByteToWideChar(CP_ACP, 0, AHint.data(), static_cast<int>(AHint.size()), wide.data(), n);
  }
  return CalcHintRectW(MaxWidth, wide);
}

void TKlHintWindow::ActivateHintW(TRect R, const WideString& Hint) {
  // While this flag is set, CMTextChanged returns at once, so a text change cannot resize the
  // window in the middle of its placement.
  activating_ = true;
  try {
    wideCaption_ = Hint;
    R.Bottom += 4;
    UpdateBoundsRect(R);
    const int w = Width(), h = Height();
    const int deskLeft = Screen->DesktopLeft(), deskTop = Screen->DesktopTop();
    if (R.Top + h > Screen->DesktopHeight()) R.Top = Screen->DesktopHeight() - h;
    if (R.Left + w > Screen->DesktopWidth()) R.Left = Screen->DesktopWidth() - w;
    // The left and top limits come last, so a window larger than the desktop still shows its upper
    // left corner.
    if (R.Left < deskLeft) R.Left = deskLeft;
    if (R.Top < deskTop) R.Top = deskTop;
    SetWindowPos(Handle(), HWND_TOPMOST, R.Left, R.Top, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  } catch (...) {
    activating_ = false;
    throw;
  }
  activating_ = false;
  Invalidate();
}

void TKlHintWindow::Paint() {
  Canvas()->SetFont(font_);
  TRect R = TRect(GetClientRect());
  R.Left += 2;
  R.Top += 2;
  if (isHTML_) {
    ApplyRenderDefaults();
    render_->PrepareText(wideCaption_, 0, false);
    render_->DrawText(Canvas(), TPoint{0, 0}, R);
  } else {
    DrawTextWide(Canvas()->Handle(), wideCaption_.c_str(), -1, R, DT_WORDBREAK | DT_NOPREFIX);
  }
}

void TKlHintWindow::CMTextChanged(TMessage& Message) {
  (void)Message;
  if (activating_) return;
  // 10000 is wide enough that ordinary plain text breaks only at its own line ends.
  TRect R = CalcHintRectW(10000, wideCaption_);
  SetBounds(Left(), Top(), R.Right - R.Left, R.Bottom - R.Top);
}

void TKlHintWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  ApplyRenderDefaults();
  TRect R{2, 2, ClientWidth() - 2, ClientHeight() - 2};
  WideString HRef;
  // The 2 pixels taken off match the inset at which Paint draws. A click on a link ends here and
  // does not reach the inherited handler.
  if (render_->IsCursorOverLink(TPoint{X - 2, Y - 2}, TPoint{0, 0}, R, HRef)) {
    DoLinkClick(HRef);
    return;
  }
  THintWindow::MouseDown(Button, Shift, X, Y);
}

}  // namespace kl

KL_CLASS_IMPL(kl::TKlHintWindow)
