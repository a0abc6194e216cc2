/*
 * Shows seven horizontal scroll bars in different looks and a vertical one whose thumb is held by
 * simulated mouse input. The constructor creates the bars and a stopped timer; the first Paint
 * starts the timer, and HoldThumb then presses and drags the thumb. While it is held, the bar asks
 * HintNeeded for the text of its track hint.
 */
#include "DemoForms.h"

using namespace kl;

namespace {

// Entry i belongs to bars_[i]: the constructor takes the bar's top from it, and Paint writes the
// caption beside the bar.
struct BarSpec {
  const char* caption;
  int top;
};

const BarSpec specs[] = {
    {"Default (flat)", 20},
    {"Flat off", 60},
    {"Second buttons: opposite", 100},
    {"Second buttons: page", 140},
    {"Second buttons: custom", 180},
    {"Owner-drawn thumb", 220},
    {"Disabled", 260},
};

}  // namespace

TScrollBarsForm::TScrollBarsForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(100, 100, 520, 340);
  SetColor(clBtnFace);
  // The count must match both specs and bars_; a new look needs an entry in each and a higher
  // limit here.
  for (int i = 0; i < 7; ++i) {
    TKlScrollBar* bar = Create<TKlScrollBar>(this);
    bar->SetParent(this);
    bar->SetUseXPThemes(false);
    bar->SetBounds(190, specs[i].top, 220, 17);
    bar->SetPosition(20 + 8 * i);
    bars_[i] = bar;
  }
  bars_[1]->SetFlat(false);
  for (int i = 2; i <= 4; ++i) {
    bars_[i]->SetSecondaryButtons(true);
    // Bars 2, 3 and 4 get the enum values 0, 1 and 2, so the captions in specs must follow the
    // order of TKlSecButtonsKind.
    bars_[i]->SetSecondBtnKind(static_cast<TKlSecButtonsKind>(i - 2));
  }
  bars_[5]->SetOwnerDraw(true);
  bars_[5]->OnDrawPart = TKlScrollDrawPartEvent(this, &TScrollBarsForm::DrawPart);
  bars_[6]->SetEnabled(false);
  vertical_ = Create<TKlScrollBar>(this);
  vertical_->SetParent(this);
  vertical_->SetUseXPThemes(false);
  vertical_->SetKind(sbVertical);
  vertical_->SetBounds(470, 20, 17, 257);
  vertical_->SetPosition(30);
  vertical_->SetShowTrackHint(true);
  holdTimer_ = Create<TTimer>(this);
  holdTimer_->SetEnabled(false);
  holdTimer_->SetInterval(300);
  holdTimer_->OnTimer = TNotifyEvent(this, &TScrollBarsForm::HoldThumb);
  vertical_->OnScrollHintNeeded = TKlScrollHintNeededEvent(this, &TScrollBarsForm::HintNeeded);
}

void TScrollBarsForm::DrawPart(TObject*, TCanvas* Canvas, const TRect& R, TKlScrollBarPart Part,
                               bool, bool, bool, bool& DefaultDraw) {
  // Other parts return with DefaultDraw untouched, which leaves them to the control; clearing it
  // below keeps the control from drawing over the blue thumb.
  if (Part != spThumb) return;
  Canvas->Brush()->SetColor(RGB(40, 110, 200));
  Canvas->FillRect(R);
  DefaultDraw = false;
}

void TScrollBarsForm::HintNeeded(TObject*, int TrackPosition, TKlFString& Hint) {
  Hint = L"Row " + std::to_wstring(TrackPosition);
}

void TScrollBarsForm::Paint() {
  // With a clear brush TextOut leaves the form's background visible behind the letters.
  Canvas()->Brush()->SetStyle(bsClear);
  for (const BarSpec& s : specs) Canvas()->TextOut(10, s.top + 1, s.caption);
  Canvas()->TextOut(300, 290, "Vertical bar, thumb held:");
  // Once on the screen, the vertical bar's thumb is taken and dragged a
  // little, so that its track hint shows.
  if (!held_) {
    held_ = true;
    holdTimer_->SetEnabled(true);
  }
}

void TScrollBarsForm::HoldThumb(TObject*) {
  // The timer would otherwise fire every 300 ms and start the drag again.
  holdTimer_->SetEnabled(false);
  HWND wnd = vertical_->Handle();
  const int y = vertical_->ThumbPos() + 3;
  // The pointer goes where the drag ends, so that its own moves keep the thumb there.
  const TPoint p = vertical_->ClientToScreen(TPoint(8, y + 40));
  SetCursorPos(p.X, p.Y);
  // SendMessageW returns only when the bar has handled the message, so the press is complete
  // before the move. No button-up follows, and that is what keeps the thumb held.
  SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, y));
  SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, y + 40));
}
