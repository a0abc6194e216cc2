#include "LoomMemo.h"

#include "Cursors.h"
#include "LoomNavigator.h"

TLoomMemo::TLoomMemo(TComponent* AOwner)
    : TCustomControl(AOwner),
      paragraphs_(Create<TParagraphsList>()),
      navigators_(Create<TList>()),
      altFont_(Create<TFont>()) {
  SetControlStyle(ControlStyle() + csCaptureMouse + csClickEvents + csDoubleClicks +
                  csReplicatable);
  // A memo is never without a paragraph: an empty text is one empty paragraph.
  ParagraphRec empty{};
  paragraphs_->Add(&empty);
  paragraphs_->LineCount = 1;
  paragraphs_->DisplayLineCount = 1;
  SetSeparators("\t\n\r $%&,./:;<=>");
  SetCursor(crIBeam);
  SetParentColor(false);
  SetParentFont(false);
  Font()->SetName("Arial");
  SetColor(clWindow);
  SetWidth(100);
  SetHeight(60);
  SetTabStop(true);
}

TLoomMemo::~TLoomMemo() {
  // Navigators still listed belong to others; cut their link so that freeing
  // one does not reach back into this memo.
  while (navigators_->Count() > 0) {
    auto* nav = static_cast<TLoomNavigator*>(navigators_->Last());
    navigators_->Delete(navigators_->Count() - 1);
    nav->DetachMemo();
    nav->Free();
  }
  navigators_->Free();
  paragraphs_->Free();
  altFont_->Free();
}

AnsiString TLoomMemo::Separators() const {
  AnsiString s;
  for (int c = 0; c < 256; ++c)
    if (separators_.Contains(static_cast<char>(c))) s += static_cast<char>(c);
  return s;
}

void TLoomMemo::SetSeparators(const AnsiString& Value) {
  TSysCharSet set;
  for (char c : Value) set.Include(c);
  SetSeparatorSet(set);
}

void TLoomMemo::SetLineHeight(int Value) {
  if (Value > 65535) Value = 65535;
  if (Value <= 0) {
    autoLineHeight_ = true;
  } else {
    autoLineHeight_ = false;
    metrics_.LineHeight = Value;
  }
}

TCanvas* TLoomMemo::MeasuringCanvas() const { return paintCanvas_ ? paintCanvas_ : Canvas(); }

void TLoomMemo::SelectStyleFont(TFont* Target, uint8_t Style) const {
  Target->Assign((Style & 0x20) ? altFont_ : Font());
  TFontStyles styles = TFontStyles::FromInt(Style & 0x0F);
  if (Target->Style() != styles) Target->SetStyle(styles);
}

uint8_t TLoomMemo::StyleOf(uint8_t StaticStyle, uint8_t AttrStyle) const {
  if (AttrStyle & asHighlight) {
    if ((AttrStyle & 0x08) && (AttrStyle & 0x10))
      return AttrStyle & (0x01 | 0x02 | 0x04 | 0x20 | 0x80);
    return AttrStyle & 0x3F;
  }
  return StaticStyle ^ static_cast<uint8_t>(Font()->Style().ToInt());
}
