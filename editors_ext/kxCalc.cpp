/*
 * Draws a calculator keypad in a single control and runs the arithmetic behind it. Mouse and
 * keyboard input both end in ButtonClick, which edits the display as text for digits and reads it
 * back as a number for operations. Between clicks the engine keeps the pending operation, its left
 * operand, the memory and a state that tells a number being typed from a result or an error. The
 * popup variant uses its owning editor's text as the display and closes itself on certain keys.
 * Since event handlers may free the control, methods hold a TLiveToken and test it before they
 * touch the object again.
 */
#include "kxCalc.h"

#include <algorithm>
#include <cmath>

#include "Clipbrd.h"
#include "FloatFormat.h"
#include "FormatSettings.h"
#include "Forms.h"
#include "UIService.h"
#include "kxClasses.h"
#include "kxEditConsts.h"
#include "kxStandardPainters.h"

namespace {

// The fixed part of a button. The table below is indexed by button number, so its order has to
// follow the kxcb constants; the constructor copies entry i to button i.
struct TButtonDef {
  const char* Caption;
  TColor Color;
  TkxCalcButtonKind Kind;
};

// clMaroon, clRed, clBlue and clNavy as the buttons show them.
const TButtonDef kButtonDefs[kxcbCount] = {
    {"Back", clMaroon, cbkBack}, {"CE", clMaroon, cbkClear},     {"C", clMaroon, cbkClear},
    {"MC", clRed, cbkMemClear},  {"MR", clRed, cbkMemRecall},    {"MS", clRed, cbkMemStore},
    {"M+", clRed, cbkMemAdd},    {"0", clBlue, cbkDigit},        {"1", clBlue, cbkDigit},
    {"2", clBlue, cbkDigit},     {"3", clBlue, cbkDigit},        {"4", clBlue, cbkDigit},
    {"5", clBlue, cbkDigit},     {"6", clBlue, cbkDigit},        {"7", clBlue, cbkDigit},
    {"8", clBlue, cbkDigit},     {"9", clBlue, cbkDigit},        {"+/-", clBlue, cbkSign},
    {",", clBlue, cbkDecimal},   {"/", clRed, cbkOperator},      {"*", clRed, cbkOperator},
    {"-", clRed, cbkOperator},   {"+", clRed, cbkOperator},      {"sqrt", clNavy, cbkSqrt},
    {"%", clNavy, cbkOperator},  {"1/x", clNavy, cbkReciprocal}, {"=", clRed, cbkOperator},
};

// The keypad's rows, by column.
const int kKeypad[4][5] = {
    {kxcbDigit0 + 7, kxcbDigit0 + 8, kxcbDigit0 + 9, kxcbDiv, kxcbSqrt},
    {kxcbDigit0 + 4, kxcbDigit0 + 5, kxcbDigit0 + 6, kxcbMul, kxcbPercent},
    {kxcbDigit0 + 1, kxcbDigit0 + 2, kxcbDigit0 + 3, kxcbSub, kxcbRev},
    {kxcbDigit0, kxcbSign, kxcbDecimal, kxcbAdd, kxcbEqual},
};

// "%" and "=" do not count: they leave no operation waiting for a second operand.
bool IsArithmetic(int AOperation) {
  return AOperation == kxcbDiv || AOperation == kxcbMul || AOperation == kxcbSub ||
         AOperation == kxcbAdd;
}

// Every occurrence of APattern removed, in one pass over the text.
AnsiString RemoveAll(const AnsiString& AText, const AnsiString& APattern) {
  // An empty pattern is found at each position with length 0, so the loop below would never
  // advance.
  if (APattern.empty()) return AText;
  AnsiString result;
  result.reserve(AText.size());
  size_t pos = 0;
  for (;;) {
    size_t found = AText.find(APattern, pos);
    if (found == AnsiString::npos) break;
    result.append(AText, pos, found - pos);
    pos = found + APattern.size();
  }
  result.append(AText, pos, AnsiString::npos);
  return result;
}

void CalcBeep() { UIService()->Beep(0); }

}  // namespace

// ---------------------------------------------------------------------------
// TkxCustomCalculator

TkxCustomCalculator::TkxCustomCalculator(TComponent* AOwner) : TkxControl(AOwner) {
  // Double clicks are not asked for, which agrees with CreateParams: a quick second press counts
  // as an ordinary one.
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque});
  SetColor(clBtnFace);
  SetParentColor(false);
  // Asks for keys that a form would otherwise use for its default and cancel buttons and for
  // moving the focus; KeyDown needs Enter and Esc.
  SetWantedKeys(TkxWantedKeys{kxwkAll, kxwkArrows, kxwkChars, kxwkTab});
  for (int i = 0; i < kxcbCount; ++i) {
    TkxCalcButton& b = buttons_[i];
    b.Number = i;
    b.Caption = kButtonDefs[i].Caption;
    b.Color = kButtonDefs[i].Color;
    b.Kind = kButtonDefs[i].Kind;
  }
}

void TkxCustomCalculator::AfterConstruction() {
  TkxControl::AfterConstruction();
  SetTabStop(true);
  // The size without the sizing rule: the buttons keep the default metrics
  // until the first real resize.
  sizing_ = true;
  SetBounds(Left(), Top(), 198, 131);
  sizing_ = false;
  // While sizing_ was set, CalculateMetrics returned at once, so the buttons get their rectangles
  // only here.
  CalculateLayout();
}

void TkxCustomCalculator::SetAutoFontSize(bool Value) {
  if (autoFontSize_ == Value) return;
  autoFontSize_ = Value;
  // A step: the calculator takes a new size, whose handlers may free it.
  RunStep(this, [&] {
    CalculateMetrics();
    Invalidate();
  });
}

void TkxCustomCalculator::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  // The border is a window style chosen in CreateParams, so the window has to be made again to
  // show it.
  RecreateWnd();
}

void TkxCustomCalculator::SetShowFocusRect(bool Value) {
  if (showFocusRect_ == Value) return;
  showFocusRect_ = Value;
  // The focus rectangle is drawn on the "=" button alone.
  InvalidateButton(kxcbEqual);
}

TkxCustomLookAndFeelPainterClass TkxCustomCalculator::GetButtonPainter() {
  return &TkxStandardLookAndFeelPainter::StaticClass();
}

void TkxCustomCalculator::HidePopup() {
  if (OnHidePopup) OnHidePopup(this);
}

// Gaps between buttons give kxcbNone. Grayed buttons are still found, so callers check for them.
int TkxCustomCalculator::ButtonAt(const TPoint& P) const {
  for (const TkxCalcButton& b : buttons_)
    if (PtInRect(b.Bounds, P)) return b.Number;
  return kxcbNone;
}

AnsiString TkxCustomCalculator::DisplayText() {
  AnsiString text;
  GetDisplayText(text);
  return text;
}

// ---------------------------------------------------------------------------
// The engine

long double TkxCustomCalculator::GetValue() {
  // In the error state the display holds a message, not a number.
  if (state_ == kxcsError) return 0;
  AnsiString text = Trim(DisplayText());
  if (text.empty()) text = "0";
  // A display the user typed that is no number (a lone "-") counts as 0
  // rather than failing every button.
  long double value = 0;
  if (!TextToFloat(text, value)) value = 0;
  return value;
}

// Shows a value rounded to the precision, at least 2 digits. The display text is what later steps
// read back, so rounded digits are gone: at precision 2, 1/3 shows as 0.33, and three times that
// gives 0.99.
void TkxCustomCalculator::SetValue(long double AValue) {
  // An overflow has no text that reads back as a number.
  if (!std::isfinite(AValue)) return Error();
  AnsiString text = FloatToStrF(AValue, ffGeneral, std::max<int>(2, precision_), 0);
  // An unchanged text raises no event and leaves the popup's editor unmodified.
  if (text == DisplayText()) return;
  // The popup's display is its editor, whose change handler may free both.
  TLiveToken alive(this);
  SetDisplayText(text);
  if (alive && OnDisplayChange) OnDisplayChange(this);
}

void TkxCustomCalculator::Error() {
  // Set before the text changes, so a handler that reads the value during the change gets 0
  // instead of a parsed message.
  state_ = kxcsError;
  TLiveToken alive(this);
  SetDisplayText(LoadResourceStringText(&SkxCalcError));
  if (!alive) return;
  if (beepOnError_) CalcBeep();
  if (OnError) OnError(this);
}

// Makes way for typing: a result on display gives place to "0", while a number already being typed
// stays. After 2 + 3 = shows 5, typing 7 therefore gives 7 and not 57.
void TkxCustomCalculator::BeginNumber() {
  if (state_ != kxcsResult) return;
  state_ = kxcsEntering;
  SetDisplayText("0");
}

void TkxCustomCalculator::AppendToDisplay(const AnsiString& AText, char ACharacter) {
  // A result shown in scientific form may be typed on ("1E-5"), but the
  // display must stay a number: a separator after the exponent or exponent
  // digits beyond the extended range are refused like a digit too many.
  const AnsiString text = AText + ACharacter;
  // Only whether the text parses matters; the number itself is dropped.
  long double value;
  if (TextToFloat(text, value)) {
    SetDisplayText(text);
  } else if (beepOnError_) {
    CalcBeep();
  }
}

// A memory of 0 counts as empty, so storing 0 or adding up to 0 grays MC and MR again.
void TkxCustomCalculator::RefreshMemoryButtons() {
  const bool empty = memory_ == 0;
  buttons_[kxcbMC].Grayed = empty;
  buttons_[kxcbMR].Grayed = empty;
  InvalidateButton(kxcbMC);
  InvalidateButton(kxcbMR);
}

// Operations run strictly from left to right: an operator first finishes the pending one, then
// becomes pending itself. For 2 + 3 * 4 =, "*" computes 5 and "=" computes 20.
void TkxCustomCalculator::ButtonClick(int AButton) {
  // The button's handler, the display's change (a popup's display is its
  // editor), an error and a result may each free the calculator: every step
  // that can reach one is followed by a check before the calculator is
  // touched again.
  TLiveToken alive(this);
  if (OnButtonClick) OnButtonClick(this, AButton);
  if (!alive || AButton < 0 || AButton >= kxcbCount) return;
  // Only CE and C lead out of the error state; other buttons show and report the error again.
  if (state_ == kxcsError && AButton != kxcbCE && AButton != kxcbC) return Error();
  const char separator = FormatSettings().DecimalSeparator;
  // Handled ahead of the switch. After a result the separator goes on a fresh "0", and a second
  // separator in the same number is ignored.
  if (AButton == kxcbDecimal) {
    BeginNumber();
    if (!alive) return;
    AnsiString text = DisplayText();
    if (text.find(separator) == AnsiString::npos) AppendToDisplay(text, separator);
    return;
  }
  // True in both states where the display stands for a number.
  const bool operand = state_ == kxcsResult || state_ == kxcsEntering;
  switch (buttons_[AButton].Kind) {
    case cbkDigit: {
      BeginNumber();
      if (!alive) return;
      AnsiString text = DisplayText();
      // A lone "0" is replaced rather than extended, so that typing 7 gives "7" and not "07".
      if (text == "0") {
        text.clear();
        SetDisplayText(text);
        if (!alive) return;
      }
      // A minus sign does not use up a place, but a decimal separator does. At precision 4, "-123"
      // has size 4 against a limit of 5 and takes one more digit, while "1234" is full.
      const size_t limit = (text.find('-') != AnsiString::npos ? 1 : 0) +
                           static_cast<size_t>(std::max<int>(2, precision_));
      if (text.size() < limit)
        AppendToDisplay(text, static_cast<char>('0' + AButton - kxcbDigit0));
      else if (beepOnError_)
        CalcBeep();
      break;
    }
    case cbkBack: {
      BeginNumber();
      if (!alive) return;
      AnsiString text = DisplayText();
      // The last digit of a negative number takes its sign along: "-5" becomes "0", not a lone
      // "-".
      if (text.size() <= 1 || (text.size() == 2 && text[0] == '-'))
        SetDisplayText("0");
      else
        SetDisplayText(text.substr(0, text.size() - 1));
      break;
    }
    case cbkSign:
      // The state is kept, so a number can change sign halfway: 1, 2, +/-, 3 gives -123.
      SetValue(-GetValue());
      break;
    // CE and C share this path. The pending operation is dropped and an error ended, but the
    // memory stays.
    case cbkClear:
      state_ = kxcsResult;
      SetValue(0);
      if (!alive) return;
      lastOperation_ = kxcbEqual;
      break;
    case cbkSqrt:
    case cbkReciprocal: {
      if (!operand) break;
      // With an operation pending the outcome counts as its typed second operand: 9 + 16 sqrt =
      // takes 4 as the operand and gives 13. Otherwise it is a result, which the next digit
      // replaces.
      state_ = IsArithmetic(lastOperation_) ? kxcsEntering : kxcsResult;
      const long double value = GetValue();
      if (buttons_[AButton].Kind == cbkSqrt) {
        if (value < 0)
          Error();
        else
          SetValue(std::sqrt(value));
      } else if (value == 0) {
        Error();
      } else {
        SetValue(1 / value);
      }
      break;
    }
    case cbkMemClear:
      memory_ = 0;
      RefreshMemoryButtons();
      break;
    case cbkMemStore:
    case cbkMemAdd:
      if (!operand) break;
      // The stored number becomes a result, so the next digit starts a new one.
      state_ = kxcsResult;
      if (buttons_[AButton].Kind == cbkMemStore)
        memory_ = GetValue();
      else
        memory_ += GetValue();
      // An overflowing sum is no memory to recall.
      if (!std::isfinite(memory_)) memory_ = 0;
      RefreshMemoryButtons();
      break;
    case cbkMemRecall:
      if (!operand) break;
      // Passing through the result state makes BeginNumber start afresh, so the recalled value
      // replaces what was typed and counts as an operand. With 5 in memory, 2 + MR = gives 7.
      state_ = kxcsResult;
      BeginNumber();
      if (!alive) return;
      SetValue(memory_);
      break;
    case cbkOperator: {
      // Without a newly typed operand nothing is computed and the operator merely replaces the
      // pending one: 6 * + 2 = gives 8.
      if (state_ == kxcsEntering) {
        // Set before computing, because a division by zero moves the state on to the error state.
        state_ = kxcsResult;
        long double x = GetValue();
        // After "*" or "/" the percentage is a plain fraction, after "+" or "-" a share of the
        // left operand. 200 * 10 % uses 0.1 and gives 20; 200 + 10 % uses 20 and gives 220.
        if (AButton == kxcbPercent) {
          if (lastOperation_ == kxcbDiv || lastOperation_ == kxcbMul)
            x = x / 100;
          else if (lastOperation_ == kxcbSub || lastOperation_ == kxcbAdd)
            x = operand_ * x / 100;
        }
        switch (lastOperation_) {
          case kxcbDiv:
            if (x == 0)
              Error();
            else
              SetValue(operand_ / x);
            break;
          case kxcbMul:
            SetValue(operand_ * x);
            break;
          case kxcbSub:
            SetValue(operand_ - x);
            break;
          case kxcbAdd:
            SetValue(operand_ + x);
            break;
          default:
            break;
        }
        if (!alive) return;
      }
      lastOperation_ = AButton;
      // Read back from the display, so the next operation starts from the rounded number the user
      // sees.
      operand_ = GetValue();
      // Raised for "=" and "%" even if no operation was pending. It comes last, because its
      // handler may free the calculator.
      if ((AButton == kxcbPercent || AButton == kxcbEqual) && OnResult) OnResult(this);
      break;
    }
    case cbkDecimal:
      break;
  }
}

void TkxCustomCalculator::CopyToClipboard() { Clipboard()->SetAsText(DisplayText()); }

void TkxCustomCalculator::PasteFromClipboard() {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  // The currency sign goes first and the blanks it may leave are trimmed after it. Text that still
  // is no number pastes as 0.
  const AnsiString text = Trim(RemoveAll(Clipboard()->AsText(), FormatSettings().CurrencyString));
  long double value = 0;
  if (!TextToFloat(text, value)) value = 0;
  // A value set from outside ends the error state.
  state_ = kxcsEntering;
  SetValue(value);
}

// ---------------------------------------------------------------------------
// Layout

void TkxCustomCalculator::CalculateMetrics() {
  if (sizing_) return;
  sizing_ = true;
  int h;
  if (autoFontSize_) {
    // The width is converted to a height in the proportion 131 to 198, and the tighter measure
    // decides. For a height of 131, t = 22 needs 128 (3 off), 23 needs 133 (2 off) and 24 needs
    // 138 (7 off), so 23 is taken. The result never falls below 22.
    const int n = std::min(MulDiv(ClientWidth(), 131, 198), ClientHeight());
    h = 22;
    int best = n;
    // The heights are tried upwards while each fits better than the last.
    for (int t = 22;; ++t) {
      const int d = std::abs(5 * t + 6 * MulDiv(t, 3, 22) - n);
      if (d >= best) break;
      h = t;
      best = d;
    }
  } else {
    TkxCanvas* canvas = GetPaintCanvas();
    canvas->SetFont(Font());
    h = 2 * canvas->TextHeight("Qq");
  }
  // The other measures scale with the height, rounded by MulDiv. A height of 22 gives a width of
  // 28, gaps of 3, wide buttons of 48 and font size 8, in total 196 by 128.
  buttonHeight_ = h;
  buttonWidth_ = MulDiv(h, 28, 22);
  horzSpacing_ = vertSpacing_ = MulDiv(h, 3, 22);
  wideButtonWidth_ = MulDiv(buttonWidth_, 17, 10);
  fontSize_ = MulDiv(h, 8, 22);
  totalHeight_ = 5 * h + 6 * vertSpacing_;
  // Six columns, their gaps and margins, and 4 extra pixels that set the memory column apart. This
  // has to agree with the positions CalculateLayout works out.
  totalWidth_ = 6 * buttonWidth_ + 8 * horzSpacing_ + 4;
  CalculateLayout();
  if (ClientWidth() != totalWidth_ || ClientHeight() != totalHeight_)
    MoveOwn(this, [&] { SetClientSize(TPoint(totalWidth_, totalHeight_)); });
  sizing_ = false;
}

// Places the buttons and also resets the engine: the memory is emptied and the pending operation
// dropped, while the display text stays. Resizing and font changes come here through
// CalculateMetrics.
void TkxCustomCalculator::CalculateLayout() {
  const int w = buttonWidth_, h = buttonHeight_, l = wideButtonWidth_;
  const int gx = horzSpacing_, gy = vertSpacing_;
  const int f = w + 2 * gx + 4;
  // The top row, right-aligned with the "=" column.
  const int right = 5 * (w + gx) + f;
  // Filled from the right edge inwards. With the measures of height 22, right is 193, so C spans
  // 145 to 193, CE 94 to 142 and Back 43 to 91.
  buttons_[kxcbC].Bounds = TRect(right - l, gy, right, gy + h);
  buttons_[kxcbCE].Bounds = TRect(right - l - gy - l, gy, right - l - gy, gy + h);
  buttons_[kxcbBack].Bounds = TRect(right - 3 * l - 2 * gy, gy, right - 2 * l - 2 * gy, gy + h);
  // Row 0 is the top row; at height 22 and gap 3, row 1 runs from 28 to 50.
  auto rowTop = [&](int r) { return r * (h + gy) + gy; };
  auto rowBottom = [&](int r) { return (r + 1) * (h + gy); };
  const int memory[4] = {kxcbMC, kxcbMR, kxcbMS, kxcbMPlus};
  for (int r = 1; r <= 4; ++r) {
    buttons_[memory[r - 1]].Bounds = TRect(gx, rowTop(r), gx + w, rowBottom(r));
    for (int c = 0; c < 5; ++c) {
      const int left = gx + f + c * (w + gx);
      buttons_[kKeypad[r - 1][c]].Bounds = TRect(left, rowTop(r), left + w, rowBottom(r));
    }
  }
  // Replaces the table's comma with the separator that ButtonClick and KeyPress look for.
  buttons_[kxcbDecimal].Caption = AnsiString(1, FormatSettings().DecimalSeparator);
  memory_ = 0;
  lastOperation_ = kxcbEqual;
  state_ = kxcsResult;
  buttons_[kxcbMC].Grayed = true;
  buttons_[kxcbMR].Grayed = true;
  Invalidate();
}

void TkxCustomCalculator::Resize() {
  TLiveToken alive(this);
  TkxControl::Resize();
  if (alive) CalculateMetrics();
}

void TkxCustomCalculator::FontChanged() {
  // Outside loading, a font change ends the link to the parent's font.
  if (!ComponentState().Contains(csLoading)) SetParentFont(false);
  TLiveToken alive(this);
  TkxControl::FontChanged();
  // Without automatic font size the button height comes from the font, so the whole layout follows
  // it.
  if (alive) CalculateMetrics();
}

// ---------------------------------------------------------------------------
// Painting

void TkxCustomCalculator::InvalidateButton(int ANumber) {
  // Lets callers such as SetHotButton pass kxcbNone without a test of their own.
  if (ANumber < 0 || ANumber >= kxcbCount) return;
  InvalidateRect(buttons_[ANumber].Bounds, false);
}

// The first state that applies wins: disabled, pressed, hot, default, normal. A button held by the
// mouse but dragged off is not shown as hot.
TkxButtonState TkxCustomCalculator::ButtonState(int ANumber) {
  const TkxCalcButton& b = buttons_[ANumber];
  if (b.Grayed || !Enabled()) return kxbsDisabled;
  if (b.Down) return kxbsPressed;
  if (ANumber == hotButton_ && ANumber != mouseButton_) return kxbsHot;
  if (ANumber == kxcbEqual && Focused()) return kxbsDefault;
  return kxbsNormal;
}

void TkxCustomCalculator::Paint() {
  TkxCanvas* canvas = KxCanvas();
  TRect client = ClientRect();
  canvas->SetBrushColor(Color());
  canvas->FillRect(isPopup_ ? client : TRect(0, 0, Width(), Height()));
  canvas->SetFont(Font());
  if (autoFontSize_) {
    canvas->Font()->SetSize(fontSize_);
    // Bold starts at button height 27, where 27 * 8 / 22 rounds to 10; height 26 still gives 9.
    canvas->Font()->SetStyle(fontSize_ >= 10 ? TFontStyles{fsBold} : TFontStyles{});
  }
  TkxCustomLookAndFeelPainterClass painter = GetButtonPainter();
  for (const TkxCalcButton& b : buttons_) {
    if (!canvas->RectVisible(b.Bounds)) continue;
    const TkxButtonState state = ButtonState(b.Number);
    painter->PaintButton(canvas, b.Bounds, clDefault, clDefault, true, state);
    TRect text = b.Bounds;
    if (state == kxbsPressed) {
      const int shift = painter->PressedContentShift();
      OffsetRect(text, shift, shift);
    }
    // A clear brush keeps the caption from painting over the button face; the solid one is
    // restored for the next button.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(b.Color);
    canvas->DrawText(b.Caption, text, 0x264, state != kxbsDisabled);
    canvas->Brush()->SetStyle(bsSolid);
  }
  if (showFocusRect_ && Focused()) {
    TRect r = buttons_[kxcbEqual].Bounds;
    InflateRect(r, -3, -3);
    canvas->DrawFocusRect(r);
  }
}

void TkxCustomCalculator::FocusChanged() {
  TLiveToken alive(this);
  TkxControl::FocusChanged();
  // The "=" button shows the focus both by its default state and by the focus rectangle.
  if (alive) InvalidateButton(kxcbEqual);
}

void TkxCustomCalculator::CMEnabledChanged(TMessage& Message) {
  TkxControl::CMEnabledChanged(Message);
  Invalidate();
}

void TkxCustomCalculator::CreateParams(TCreateParams& Params) {
  TkxControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  // Otherwise Windows would send the second of two quick presses as a double click instead of a
  // button press.
  Params.WindowClass.style &= ~CS_DBLCLKS;
  if (!isPopup_ && borderStyle_ == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

// ---------------------------------------------------------------------------
// Keyboard

void TkxCustomCalculator::ReleaseKeyButton() {
  if (keyButton_ == kxcbNone) return;
  buttons_[keyButton_].Down = false;
  InvalidateButton(keyButton_);
  keyButton_ = kxcbNone;
}

// Shows a button as pressed by the keyboard and clicks it. A held key sends the same button again,
// which is ignored until ReleaseKeyButton, so a held digit is entered once.
void TkxCustomCalculator::PressKeyButton(int AButton) {
  if (AButton == kxcbNone || AButton == keyButton_) return;
  ReleaseKeyButton();
  keyButton_ = AButton;
  buttons_[AButton].Down = true;
  InvalidateButton(AButton);
  // Paints the pressed look now, before the click runs its handlers.
  if (HandleAllocated()) Update();
  // "Back" is clicked after each key press instead, so that it repeats.
  if (AButton != kxcbBack) ButtonClick(AButton);
}

// Takes the keys known by their key code; digits and operator signs come through KeyPress as
// characters, whatever key produces them.
void TkxCustomCalculator::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TkxControl::KeyDown(Key, Shift);
  if (!alive) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  int button = kxcbNone;
  switch (Key) {
    case VK_RETURN:
      button = kxcbEqual;
      break;
    case VK_ESCAPE:
      button = kxcbC;
      break;
    case VK_DELETE:
      button = kxcbCE;
      break;
    case 'C':
      // Ctrl+C is left alone here, because it arrives in KeyPress as character 3 and copies.
      if (!ctrl) button = kxcbC;
      break;
    case 'L':
      if (ctrl) button = kxcbMC;
      break;
    case 'R':
      button = ctrl ? kxcbMR : kxcbRev;
      break;
    case 'M':
      if (ctrl) button = kxcbMS;
      break;
    case 'P':
      if (ctrl) button = kxcbMPlus;
      break;
    case VK_F9:
      button = kxcbSign;
      break;
    default:
      break;
  }
  PressKeyButton(button);
}

void TkxCustomCalculator::KeyPress(char& Key) {
  TLiveToken alive(this);
  TkxControl::KeyPress(Key);
  if (!alive) return;
  int button = kxcbNone;
  // Tested first, so the separator in force wins over the fixed characters below.
  if (Key == FormatSettings().DecimalSeparator) {
    button = kxcbDecimal;
  } else if (Key >= '0' && Key <= '9') {
    button = kxcbDigit0 + (Key - '0');
  } else {
    switch (Key) {
      case 8:
        button = kxcbBack;
        break;
      case '%':
        button = kxcbPercent;
        break;
      case '*':
        button = kxcbMul;
        break;
      case '+':
        button = kxcbAdd;
        break;
      case '-':
        button = kxcbSub;
        break;
      case '/':
        button = kxcbDiv;
        break;
      case '=':
        button = kxcbEqual;
        break;
      case '@':
        button = kxcbSqrt;
        break;
      // Characters 22 and 3 are what Ctrl+V and Ctrl+C produce.
      case 22:
        PasteFromClipboard();
        break;
      case 3:
        CopyToClipboard();
        break;
      default:
        break;
    }
  }
  PressKeyButton(button);
  // PressKeyButton leaves "Back" out, so both the first press and its repeats are clicked here.
  if (alive && keyButton_ == kxcbBack) ButtonClick(kxcbBack);
}

void TkxCustomCalculator::KeyUp(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TkxControl::KeyUp(Key, Shift);
  if (alive) ReleaseKeyButton();
}

// ---------------------------------------------------------------------------
// Mouse

bool TkxCustomCalculator::FocusesOnMouseDown() {
  // A click on the popup or in the form designer does not move the focus.
  if (IsDesigning() || isPopup_) return false;
  return CanFocus() || !GetParentForm(this);
}

void TkxCustomCalculator::SetHotButton(int AButton) {
  if (AButton != kxcbNone && buttons_[AButton].Grayed) AButton = kxcbNone;
  if (hotButton_ == AButton) return;
  const int old = hotButton_;
  hotButton_ = AButton;
  InvalidateButton(old);
  InvalidateButton(AButton);
}

// Only presses the button; the click follows in MouseUp, so the user can still drag away to cancel
// it.
void TkxCustomCalculator::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseDown(Button, Shift, X, Y);
  if (!alive || Button != mbLeft) return;
  const int b = ButtonAt(TPoint(X, Y));
  if (b == kxcbNone || buttons_[b].Grayed || !Enabled()) return;
  tracking_ = true;
  mouseButton_ = b;
  buttons_[b].Down = true;
  // Capture brings the moves and the release here even outside the control.
  SetMouseCapture(true);
  InvalidateButton(b);
}

void TkxCustomCalculator::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseMove(Shift, X, Y);
  if (!alive) return;
  const TPoint p(X, Y);
  if (tracking_) {
    // The held button pops up when the pointer leaves it and goes down again on return. Down
    // therefore tells MouseUp whether to click.
    const bool over = PtInRect(buttons_[mouseButton_].Bounds, p);
    if (buttons_[mouseButton_].Down != over) {
      buttons_[mouseButton_].Down = over;
      InvalidateButton(mouseButton_);
    }
  } else if (GetButtonPainter()->HotTrackEnabled() && Enabled() && !Dragging()) {
    SetHotButton(ButtonAt(p));
  }
}

void TkxCustomCalculator::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  if (tracking_) {
    // The tracking fields are cleared before ButtonClick, which may free the calculator. Releasing
    // another mouse button also ends the tracking, but without a click.
    tracking_ = false;
    const int b = mouseButton_;
    mouseButton_ = kxcbNone;
    const bool wasDown = buttons_[b].Down;
    buttons_[b].Down = false;
    InvalidateButton(b);
    if (wasDown && Button == mbLeft) ButtonClick(b);
  }
  if (alive) TkxControl::MouseUp(Button, Shift, X, Y);
}

void TkxCustomCalculator::CMMouseLeave(TMessage& Message) {
  TLiveToken alive(this);
  TkxControl::CMMouseLeave(Message);
  if (alive) SetHotButton(kxcbNone);
}

// ---------------------------------------------------------------------------
// TkxPopupCalculator

namespace {

// Opens the editor's protected editing check to the calculator that shows
// the editor's text, without widening the editor's own interface.
struct TEditAccess : TkxCustomEdit {
  using TkxCustomEdit::DoEditing;
};

}  // namespace

// The owner serves as the display if it is an editor. With another owner edit_ is nil: the display
// reads as empty, counts as 0 and ignores writes.
TkxPopupCalculator::TkxPopupCalculator(TComponent* AOwner) : TkxCustomCalculator(AOwner) {
  SetIsPopup(true);
  edit_ = dynamic_cast<TkxCustomEdit*>(AOwner);
}

TkxCustomLookAndFeelPainterClass TkxPopupCalculator::GetButtonPainter() {
  if (!edit_) return TkxCustomCalculator::GetButtonPainter();
  return edit_->Style()->LookAndFeel()->GetPainterClass();
}

void TkxPopupCalculator::GetDisplayText(AnsiString& AText) {
  AText = edit_ ? WideStringToString(edit_->GetDisplayText()) : AnsiString();
}

// Writes into the editor as if the user had typed there: the editor is asked first, and if it
// refuses, its text stays. The token watches the editor, since its handlers may free it.
void TkxPopupCalculator::SetDisplayText(const AnsiString& AText) {
  if (!edit_) return;
  bool (TkxCustomEdit::*doEditing)() = &TEditAccess::DoEditing;
  TLiveToken alive(edit_);
  if (!(edit_->*doEditing)() || !alive) return;
  edit_->SetInnerControlValue(Variant(AText));
  if (alive) edit_->SetModifiedAfterEnter(true);
}

void TkxPopupCalculator::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  // Esc closes the popup here instead of clearing as in the base class; zeroing the key keeps it
  // from being handled further.
  if (Key == VK_ESCAPE) {
    Key = 0;
    HidePopup();
    return;
  }
  if (Key == VK_INSERT && Shift == TShiftState{ssShift}) {
    PasteFromClipboard();
  } else if (Key == VK_INSERT && Shift == TShiftState{ssCtrl}) {
    CopyToClipboard();
  } else if (Key == VK_F4 || ((Key == VK_UP || Key == VK_DOWN) && Shift == TShiftState{ssAlt})) {
    HidePopup();
    return;
  }
  // A paste shows its value, whose handlers may free the calculator.
  if (!alive) return;
  // The base method gets the key by reference and may change it, so a copy decides below.
  const WORD key = Key;
  TkxCustomCalculator::KeyDown(Key, Shift);
  // The base has already run "=", so the result is in the editor before the popup closes.
  if (alive && key == VK_RETURN) HidePopup();
}

void TkxPopupCalculator::KeyPress(char& Key) {
  TLiveToken alive(this);
  const char key = Key;
  TkxCustomCalculator::KeyPress(Key);
  // Typing "=" closes the popup only with QuickClose, whereas Enter in KeyDown closes it
  // regardless.
  if (alive && key == '=' && QuickClose()) HidePopup();
}

KL_CLASS_IMPL(TkxCustomCalculator)
KL_CLASS_IMPL(TkxPopupCalculator)
