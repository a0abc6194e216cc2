#include "LoomMemo.h"

#include <algorithm>

#include "Cursors.h"
#include "LoomHighlighter.h"
#include "LoomNavigator.h"

TLoomMemo::TLoomMemo(TComponent* AOwner)
    : TCustomControl(AOwner),
      paragraphs_(Create<TParagraphsList>()),
      navigators_(Create<TList>()),
      altFont_(Create<TFont>()),
      keywords_(Create<TKeywordList>()),
      startStopKeys_(Create<TStartStopKeyList>()) {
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
  SetHighlighter(nullptr);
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
  keywords_->Free();
  startStopKeys_->Free();
}

void TLoomMemo::SetSeparatorSet(const TSysCharSet& Value) {
  separators_ = Value;
  startStopKeys_->SetPrepared(false);
}

void TLoomMemo::SetHighlighter(TLoomHighlighter* Value) {
  if (highlighter_) highlighter_->Memos()->Remove(this);
  highlighter_ = Value;
  if (highlighter_ && highlighter_->Memos()->IndexOf(this) < 0) highlighter_->Memos()->Add(this);
}

void TLoomMemo::SetUpperCaseType(TlmUpperCase Value) {
  if (Value != upperCaseType_) DropUpperCaseCache();
  upperCaseType_ = Value;
  keywords_->SetUpperCaseType(Value);
  startStopKeys_->SetUpperCaseType(Value);
}

void TLoomMemo::DropUpperCaseCache() {
  ucText_.clear();
  ucPar_ = -1;
  ucStart_ = 0;
  ucLength_ = 0;
}

const char* TLoomMemo::UpperCaseText(int ParIndex, const ParagraphRec* Par, int Offset,
                                     int Length) {
  if (!Par) Par = paragraphs_->Par(ParIndex);
  const int len = Par->GetLength();
  Offset = std::clamp(Offset, 0, len);
  Length = std::clamp(Length, 0, len - Offset);
  const char* text = Par->Text ? Par->Text : "";
  auto converted = [&](int From, int To) {
    AnsiString part(text + From, static_cast<size_t>(To - From));
    UpperCaseBy(upperCaseType_, part.data(), To - From);
    return part;
  };
  const int end = Offset + Length;
  const int cachedEnd = ucStart_ + ucLength_;
  if (ucPar_ != ParIndex || Offset > cachedEnd || end < ucStart_) {
    ucText_ = converted(Offset, end);
    ucPar_ = ParIndex;
    ucStart_ = Offset;
    ucLength_ = Length;
  } else if (Offset < ucStart_) {
    AnsiString joined = converted(Offset, ucStart_) + ucText_;
    if (end > cachedEnd) joined += converted(cachedEnd, end);
    ucText_ = std::move(joined);
    ucLength_ = std::max(end, cachedEnd) - Offset;
    ucStart_ = Offset;
  } else if (end > cachedEnd) {
    ucText_ += converted(cachedEnd, end);
    ucLength_ = end - ucStart_;
  }
  return ucText_.c_str() + (Offset - ucStart_);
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
