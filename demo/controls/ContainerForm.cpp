/*
 * Builds a form of containers that each hold a borderless edit, whose text names the look on show.
 * The left column goes through the border styles; the right one goes through the look-and-feel
 * kinds and then adds a hot-tracked and a shadowed container. A lambda gives each container the
 * same starting style, and the code after it changes only the setting being shown.
 */
#include <string>

#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxContainer.h"

namespace {

// A container around an edit that names its look.
class TDemoContainer : public TkxContainer {
  KL_CLASS(TDemoContainer, TkxContainer)
 public:
  explicit TDemoContainer(TComponent* AOwner) : TkxContainer(AOwner) {
    // The container owns the edit and frees it, so edit_ needs no cleanup of its own.
    edit_ = Create<TEdit>(this);
    edit_->SetTabStop(false);
    edit_->SetBorderStyle(bsNone);  // the container draws the border
    edit_->SetParent(this);
    SetInnerControl(edit_);
  }
  void SetCaptionText(const AnsiString& S) { edit_->SetText(S); }
  // Shown as if the mouse were over it.
  bool forceHot = false;

  void CalculateViewInfo(const TPoint& P, bool AHotTrackAllowed) override {
    // A fixed point and a true flag replace the real mouse state, so the hot look stays wherever
    // the mouse is.
    if (forceHot)
      TkxContainer::CalculateViewInfo(TPoint(5, 5), true);
    else
      TkxContainer::CalculateViewInfo(P, AHotTrackAllowed);
  }

 private:
  TEdit* edit_;
};

}  // namespace

TContainerForm::TContainerForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Controls container");
  SetBounds(80, 80, 560, 380);
  SetColor(clBtnFace);
  auto add = [this](int X, int Y, const AnsiString& Text) {
    auto* c = Create<TDemoContainer>(this);
    c->SetParent(this);
    c->SetBounds(X, Y, 240, 26);
    // Hot tracking is off from the start, so the hot sample below has to turn it on again.
    c->Style()->SetHotTrack(false);
    c->Style()->SetTransparentBorder(false);
    c->SetCaptionText(Text);
    return c;
  };
  const struct {
    TkxContainerBorderStyle style;
    const char* name;
  } borders[] = {{cbsNone, "cbsNone"}, {cbsSingle, "cbsSingle"}, {cbsThick, "cbsThick"},
                 {cbsFlat, "cbsFlat"}, {cbs3D, "cbs3D"},         {cbsUltraFlat, "cbsUltraFlat"}};
  int y = 16;
  for (const auto& b : borders) {
    TDemoContainer* c = add(16, y, b.name);
    c->Style()->SetBorderStyle(b.style);
    y += 44;
  }
  const struct {
    TkxLookAndFeelKind kind;
    const char* name;
  } kinds[] = {{lfFlat, "lfFlat"}, {lfStandard, "lfStandard"}, {lfUltraFlat, "lfUltraFlat"}};
  y = 16;
  for (const auto& k : kinds) {
    TDemoContainer* c = add(290, y, k.name);
    c->Style()->LookAndFeel()->SetKind(k.kind);
    y += 44;
  }
  // y carries on from the loop: three rows of 44 from 16 put this container at 148 and the
  // shadowed one at 192.
  TDemoContainer* hot = add(290, y, "cbsFlat, hot-tracked");
  hot->Style()->SetBorderStyle(cbsFlat);
  hot->Style()->SetHotTrack(true);
  hot->forceHot = true;
  y += 44;
  TDemoContainer* shadow = add(290, y, "cbsSingle with a shadow");
  shadow->Style()->SetBorderStyle(cbsSingle);
  shadow->Style()->SetShadow(true);
  // Three pixels taller than the 26 that add gives the others.
  shadow->SetHeight(29);
}
