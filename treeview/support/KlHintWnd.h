// A hint window that shows UTF-16 text and HTML-subset text in a font of its
// own, and reports clicks on the links of an HTML hint.
#pragma once

#include "Controls.h"
#include "Graphics.h"
#include "HTMLRender.h"

namespace kl {

class TKlHintWindow : public THintWindow {
  KL_CLASS_EXTERN(TKlHintWindow, THintWindow)
 public:
  explicit TKlHintWindow(TComponent* AOwner);
  ~TKlHintWindow() override;

  TFont* Font() const { return font_; }
  void SetFont(TFont* Value) { font_->Assign(Value); }
  bool IsHTML() const { return isHTML_; }
  void SetIsHTML(bool Value) { isHTML_ = Value; }
  const WideString& WideCaption() const { return wideCaption_; }
  TKlHTMLRender* HTMLRender() const { return render_; }
  TKlHTMLLinkClickEvent OnLinkClick;

  virtual void DoLinkClick(const WideString& HRef);
  // Shows the window with Hint at R (4 pixels higher), kept on the desktop,
  // topmost and without taking the focus.
  virtual void ActivateHintW(TRect R, const WideString& Hint);
  // The rectangle from (0, 0) that shows Hint: plain text wraps within
  // MaxWidth, HTML text never wraps.
  TRect CalcHintRectW(int MaxWidth, const WideString& Hint);
  TRect CalcHintRect(int MaxWidth, const AnsiString& AHint, void* AData) override;

 protected:
  void Paint() override;
  void CMTextChanged(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  // The renderer's data takes the font and colour before every use.
  void ApplyRenderDefaults();

  TFont* font_ = nullptr;
  bool activating_ = false;
  WideString wideCaption_;
  TKlHTMLRender* render_ = nullptr;
  bool isHTML_ = false;
};

}  // namespace kl
