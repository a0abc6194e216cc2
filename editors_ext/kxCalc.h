// The calculator: a control of 27 painted push buttons over a four-function
// engine with memory, percent, square root and reciprocal, computed on 80-bit
// extended values. It has no display of its own: it reads and writes its
// number as text through two virtual operations, which the popup calculator
// binds to the text of the editor that owns it.
#pragma once

#include <windows.h>

#include <array>

#include "kxControls.h"
#include "kxEdit.h"
#include "kxLookAndFeelPainters.h"

// The buttons by number; kxcbNone stands for no button.
enum : int {
  kxcbBack,
  kxcbCE,
  kxcbC,
  kxcbMC,
  kxcbMR,
  kxcbMS,
  kxcbMPlus,
  kxcbDigit0,  // to kxcbDigit0 + 9
  kxcbSign = 17,
  kxcbDecimal,
  kxcbDiv,
  kxcbMul,
  kxcbSub,
  kxcbAdd,
  kxcbSqrt,
  kxcbPercent,
  kxcbRev,
  kxcbEqual,
  kxcbNone,
  kxcbCount = kxcbNone
};

// What a button does.
enum TkxCalcButtonKind {
  cbkBack,
  cbkClear,
  cbkMemClear,
  cbkMemRecall,
  cbkMemStore,
  cbkMemAdd,
  cbkDigit,
  cbkSign,
  cbkDecimal,
  cbkOperator,
  cbkSqrt,
  cbkReciprocal
};

// The engine's states.
enum : int {
  // The display shows a result; the next digit starts a new number.
  kxcsResult,
  // The display holds an operand being entered.
  kxcsEntering,
  kxcsError
};

struct TkxCalcButton {
  int Number = 0;
  AnsiString Caption;
  TColor Color = clBlack;
  TkxCalcButtonKind Kind = cbkDigit;
  TRect Bounds;
  bool Down = false;
  bool Grayed = false;
};

class TkxCustomCalculator;
using TkxCalcButtonClickEvent = TEvent<void(TObject* Sender, int& AButton)>;

class TkxCustomCalculator : public TkxControl {
  KL_CLASS_EXTERN(TkxCustomCalculator, TkxControl)
 public:
  explicit TkxCustomCalculator(TComponent* AOwner);
  void AfterConstruction() override;

  bool AutoFontSize() const { return autoFontSize_; }
  // A change runs the font change handling: new metrics and a new layout.
  void SetAutoFontSize(bool Value);
  bool BeepOnError() const { return beepOnError_; }
  void SetBeepOnError(bool Value) { beepOnError_ = Value; }
  // bsNone or bsSingle; it hides the control base's own border style.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  bool ShowFocusRect() const { return showFocusRect_; }
  void SetShowFocusRect(bool Value);
  // Significant digits shown, and the limit on typed digits.
  int Precision() const { return precision_; }
  void SetPrecision(int Value) { precision_ = static_cast<uint8_t>(Value); }

  // The metrics of the last layout, in pixels.
  int CalcFontSize() const { return fontSize_; }
  int ButtonWidth() const { return buttonWidth_; }
  int ButtonHeight() const { return buttonHeight_; }
  int WideButtonWidth() const { return wideButtonWidth_; }
  int HorzSpacing() const { return horzSpacing_; }
  int VertSpacing() const { return vertSpacing_; }
  int TotalWidth() const { return totalWidth_; }
  int TotalHeight() const { return totalHeight_; }

  long double Memory() const { return memory_; }
  long double Operand() const { return operand_; }
  int LastOperation() const { return lastOperation_; }
  int State() const { return state_; }
  const TkxCalcButton& Button(int ANumber) const { return buttons_[ANumber]; }
  int HotButton() const { return hotButton_; }
  int KeyButton() const { return keyButton_; }
  int MouseButton() const { return mouseButton_; }
  bool IsPopup() const { return isPopup_; }
  // The button under a client point, kxcbNone when none.
  int ButtonAt(const TPoint& P) const;

  // 0 in the error state, else the display text as a number.
  long double GetValue();
  // Shows the number with Precision digits (at least 2); OnDisplayChange when
  // the text changed. A number that is no longer finite is an error.
  void SetValue(long double AValue);
  void CopyToClipboard();
  // The clipboard's text less every currency string, as a number being entered.
  void PasteFromClipboard();
  // The engine: one press of button AButton.
  void ButtonClick(int AButton);

  TNotifyEvent OnDisplayChange;
  TkxCalcButtonClickEvent OnButtonClick;
  TNotifyEvent OnError;
  TNotifyEvent OnResult;
  TNotifyEvent OnHidePopup;

  // The table of virtual operations.
  virtual TkxCustomLookAndFeelPainterClass GetButtonPainter();
  virtual void GetDisplayText(AnsiString& AText) { AText.clear(); }
  virtual void SetDisplayText(const AnsiString& AText) { (void)AText; }
  virtual void HidePopup();

 protected:
  // The popup calculator sets it in its constructor.
  void SetIsPopup(bool Value) { isPopup_ = Value; }
  // The layout of every button from the metrics; clears the memory and the
  // pending operation.
  void CalculateLayout();
  // The metrics from the client size (or the font), then the client size
  // forced to the total size.
  void CalculateMetrics();

  bool UsesOwnScrollBars() override { return false; }
  bool FocusesOnMouseDown() override;
  bool AllowUnfocusedMouseDown() override { return true; }
  void CreateParams(TCreateParams& Params) override;
  void Resize() override;
  void Paint() override;
  void FontChanged() override;
  void FocusChanged() override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void InvalidateButton(int ANumber);
  AnsiString DisplayText();
  void Error();
  void BeginNumber();
  // Shows AText followed by ACharacter when that is still a number.
  void AppendToDisplay(const AnsiString& AText, char ACharacter);
  void RefreshMemoryButtons();
  // The keyboard's press of a mapped button (kxcbNone: not mapped).
  void PressKeyButton(int AButton);
  void ReleaseKeyButton();
  void SetHotButton(int AButton);
  TkxButtonState ButtonState(int ANumber);

  bool autoFontSize_ = true;
  bool beepOnError_ = true;
  TBorderStyle borderStyle_ = bsNone;
  bool showFocusRect_ = true;
  int fontSize_ = 8;
  int buttonWidth_ = 28;
  int buttonHeight_ = 22;
  int wideButtonWidth_ = 47;
  int horzSpacing_ = 3;
  int vertSpacing_ = 3;
  int totalWidth_ = 198;
  int totalHeight_ = 131;
  long double memory_ = 0;
  int lastOperation_ = kxcbEqual;
  long double operand_ = 0;
  uint8_t precision_ = 15;
  int state_ = kxcsResult;
  std::array<TkxCalcButton, kxcbCount> buttons_;
  int hotButton_ = kxcbNone;
  int mouseButton_ = kxcbNone;
  int keyButton_ = kxcbNone;
  bool tracking_ = false;
  bool isPopup_ = false;
  bool sizing_ = false;
};

// The calculator in the drop-down window of a calculator editor: its display
// is the editor's text.
class TkxPopupCalculator : public TkxCustomCalculator {
  KL_CLASS_EXTERN(TkxPopupCalculator, TkxCustomCalculator)
 public:
  explicit TkxPopupCalculator(TComponent* AOwner);

  TkxCustomEdit* Edit() const { return edit_; }
  void SetEdit(TkxCustomEdit* Value) { edit_ = Value; }

  // The editor's look and feel.
  TkxCustomLookAndFeelPainterClass GetButtonPainter() override;
  void GetDisplayText(AnsiString& AText) override;
  // Only when the editor allows editing: into its inner control, and the
  // editor counts as modified since it was entered.
  void SetDisplayText(const AnsiString& AText) override;
  // Whether "=" closes the popup; the calculator editor answers its properties' QuickClose.
  virtual bool QuickClose() { return false; }

 protected:
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;

 private:
  TkxCustomEdit* edit_ = nullptr;
};
