/*
 * Fills a memo with sample release notes and sets it up to show its painting features. Notes
 * builds the text, putting a format code before and after each bold or italic stretch. The
 * constructor sets the memo's options and keywords, then loads that text and selects part of it.
 */
#include <string>

#include "DemoForms.h"
#include "ParagraphRec.h"

namespace {

const char kBold = static_cast<char>(kCodeBold);
const char kItalic = static_cast<char>(kCodeItalic);

std::string Notes() {
  std::string s;
  s += "Version 3.2 is available.\r\n";
  s += "\r\n";
  s += " New Features \r\n";
  s += "- The password generator keeps ";
  s += kBold;
  s += "your last settings";
  s += kBold;
  s += " between runs.\r\n";
  s += "- Expiry warnings can be\tsnoozed for a week.\r\n";
  s += " Enhancements \r\n";
  s += "- Faster search in ";
  s += kItalic;
  s += "large databases";
  s += kItalic;
  s += ", and the grid scrolls more smoothly when it holds thousands of accounts.\r\n";
  s += " Fixes \r\n";
  s += "- Importing a delimited file with quoted line breaks no longer splits records.";
  return s;
}

}  // namespace

TMemoPaintingForm::TMemoPaintingForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(100, 100, 520, 330);
  memo_ = Create<TLoomMemo>(this);
  memo_->SetParent(this);
  memo_->SetBounds(10, 10, 490, 270);
  memo_->Font()->SetName("Arial");
  memo_->Font()->SetSize(10);
  memo_->SetUpdateMode(umImmediate);
  memo_->SetStaticFormat(true);
  memo_->SetRightLinePos(60);
  memo_->SetShowNonPrintChars(TlmNonPrintChars{lmNPSpace, lmNPTab, lmNPReturn});
  memo_->SetHideSelection(false);
  // The keywords include the spaces around each heading, exactly as Notes writes them, so a
  // heading changed there must be changed here too.
  memo_->Keywords()->AddKeyword(" New Features ", 0, clYellow, clGreen, 0, 1, 1);
  memo_->Keywords()->AddKeyword(" Enhancements ", 0, clYellow, clBlue, 0, 1, 1);
  memo_->Keywords()->AddKeyword(" Fixes ", 0, clYellow, clRed, 0, 1, 1);
  memo_->SetText(Notes());
  // The position is looked up in the loaded text, so this must follow SetText; the 2 skips the
  // paragraph's first two characters.
  memo_->SetSelStart(memo_->ParagraphStart(7) + 2);
  memo_->SetSelLength(30);
}
