/*
 * Paints three HTML captions one below the other and raises an HTML hint window beside them on the
 * first paint. A single renderer serves all captions, so each one is prepared, measured and drawn
 * before the next replaces it.
 */
#include "DemoForms.h"

using namespace kl;

namespace {

const wchar_t* const captions[] = {
    L"<html><b>Bold</b>, <i>italic</i>, <u>underlined</u> and <font color=red>red</font> "
    L"text<br><font name=\"Courier New\" size=+3 color=#008000>a larger green font</font> "
    L"and <font bgcolor=yellow>a yellow background</font>",
    L"<html>Things to keep:<ul><li>passwords<li>notes<li>links</ul><hr>below the rule",
    L"<html>Open the <a href=\"help\">help page</a> for more&nbsp;&nbsp;&copy; &euro; &trade;",
};

}  // namespace

THTMLCaptionsForm::THTMLCaptionsForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(100, 100, 620, 360);
  SetColor(clWindow);
  render_ = Create<TKlHTMLRender>();
  hint_ = Create<TKlHintWindow>(this);
  hint_->SetIsHTML(true);
  hint_->Font()->SetName("Arial");
  hint_->Font()->SetSize(9);
}

void THTMLCaptionsForm::BeforeDestruction() {
  // The renderer is created without an owner, unlike the hint window, so the form has to free it
  // itself.
  render_->Free();
  render_ = nullptr;
  TForm::BeforeDestruction();
}

void THTMLCaptionsForm::Paint() {
  TKlHTMLData* D = render_->Data();
  D->DefaultFont = "Arial";
  D->DefaultSize = 10;
  D->DefaultColor = clWindowText;
  int top = 10;
  for (const wchar_t* caption : captions) {
    render_->PrepareText(caption, 360, true);
    // The height is known only after PrepareText: a text 40 high at top 10 gets a rectangle down
    // to 54, and the next caption starts at 70.
    TRect R{10, top, 370, top + D->TextSize.cy + 4};
    render_->DrawText(Canvas(), TPoint{0, 0}, R);
    top = R.Bottom + 16;
  }
  // The hint goes up once the form is on the screen.
  if (!hintShown_) {
    // Set before the call, so a paint that comes while the hint goes up does not raise it again.
    hintShown_ = true;
    ShowHint();
  }
}

void THTMLCaptionsForm::ShowHint() {
  const WideString text = L"<html>A <b>hint</b> window with a <a href=go>link</a>";
  TRect R = hint_->CalcHintRectW(300, text);
  TPoint P = ClientToScreen(TPoint{390, 20});
  hint_->ActivateHintW(TRect{P.X, P.Y, P.X + R.Right, P.Y + R.Bottom}, text);
}
