#include "DemoForms.h"

TBalloonHintsForm::TBalloonHintsForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(100, 100, 520, 320);
  settings_ = Create<TBalloonHint>(this);
  button_ = Create<TButton>(this);
  button_->SetParent(this);
  button_->SetBounds(60, 220, 120, 30);
  button_->SetCaption("Save");
}

void TBalloonHintsForm::Paint() {
  TForm::Paint();
  const AnsiString hint =
      "Saves every change to the database now, instead of when the database is closed.";
  TBitmap* picture = Create<TBitmap>();
  try {
    picture->Canvas()->SetFont(settings_->HintFont());
    // The rectangle the application asks a hint window for, rewrapped as the
    // balloon window rewraps it.
    TNewHint* window = Create<TNewHint>(nullptr);
    TRect text = window->CalcHintRect(settings_->HintWidth(), hint, nullptr);
    window->Free();
    const AnsiString wrapped =
        WrapBalloonText(picture->Canvas(), hint, text, settings_->HintWidth());
    // The sizes the hint window takes around its text, pointing down at the
    // middle of the button from above and to its right.
    const int w = text.Width() + 16, h = text.Height() + 20;
    picture->SetSize(w, h);
    const TPoint tip = TPoint{button_->Left() + button_->Width() / 2, button_->Top() + 8};
    const TPoint at{tip.X, tip.Y - h};
    picture->Canvas()->CopyRect(TRect(0, 0, w, h), Canvas(), TRect(at.X, at.Y, at.X + w, at.Y + h));
    TBalloonLook look;
    look.Direction = hdUpRight;
    look.Radius = settings_->HintRadius();
    look.Color = settings_->HintColor();
    look.ShadowColor = settings_->HintShadowColor();
    PaintBalloon(picture->Canvas(), w, h, look, settings_->HintFont(), wrapped);
    Canvas()->Draw(at.X, at.Y, picture);
  } catch (...) {
    picture->Free();
    throw;
  }
  picture->Free();
}
