// Parsing of classic fixed-position masks and the placing, checking and
// extracting of texts against them.
#include "kxStandardMask.h"

#include <algorithm>

#include "FormatSettings.h"

namespace kxStandardMaskImpl {

// Only ASCII letters change case: the mask works on bytes of any code page.
char SmConvertCase(char Ch, TkxStandardMaskCaseConversion Conversion) {
  // Bytes above 127, digits and punctuation lie outside both letter ranges and come back
  // unchanged. 'b' is 98, so 98 - 97 + 65 gives 66, which is 'B'.
  if (Conversion == TkxStandardMaskCaseConversion::Upper && Ch >= 'a' && Ch <= 'z')
    return static_cast<char>(Ch - 'a' + 'A');
  if (Conversion == TkxStandardMaskCaseConversion::Lower && Ch >= 'A' && Ch <= 'Z')
    return static_cast<char>(Ch - 'A' + 'a');
  return Ch;
}

bool SmIsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }
bool SmIsLetter(char Ch) { return (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z'); }
// The literal item, or nil for a fill position.
TkxStandardMaskLiteralItem* SmLiteral(TkxStandardMaskCustomItem* Item) {
  return Is<TkxStandardMaskLiteralItem>(Item) ? static_cast<TkxStandardMaskLiteralItem*>(Item)
                                              : nullptr;
}

bool SmIsSaveFlag(char Ch) { return Ch == '0' || Ch == '1'; }

// Lower-case letters and '9' make the optional form of a class, upper-case letters and '0' the
// required one; '#' has only the optional form. nullptr tells Parse that the character is a
// control sign or a literal.
TOwnedPtr<TkxStandardMaskCustomItem> SmMakeFillItem(char MaskChar,
                                                    TkxStandardMaskCaseConversion Conversion) {
  switch (MaskChar) {
    case 'L':
    case 'l':
      return MakeOwned<TkxStandardMaskAlphaItem>(Conversion, MaskChar == 'l');
    case 'A':
    case 'a':
      return MakeOwned<TkxStandardMaskAlphaNumericItem>(Conversion, MaskChar == 'a');
    case 'C':
    case 'c':
      return MakeOwned<TkxStandardMaskASCIIItem>(Conversion, MaskChar == 'c');
    case '0':
    case '9':
      return MakeOwned<TkxStandardMaskNumericItem>(Conversion, MaskChar == '9');
    case '#':
      return MakeOwned<TkxStandardMaskNumericSymbolItem>(Conversion, true);
    default:
      return nullptr;
  }
}

}  // namespace kxStandardMaskImpl

using namespace kxStandardMaskImpl;

bool TkxStandardMaskManyItem::Matches(char& Ch) {
  const bool Result = Accepts(Ch);
  Ch = SmConvertCase(Ch, case_conversion_);
  return Result;
}

bool TkxStandardMaskAlphaItem::Accepts(char Ch) const { return SmIsLetter(Ch); }

bool TkxStandardMaskAlphaNumericItem::Accepts(char Ch) const {
  return SmIsLetter(Ch) || SmIsDigit(Ch);
}

bool TkxStandardMaskASCIIItem::Accepts(char) const { return true; }

bool TkxStandardMaskNumericItem::Accepts(char Ch) const { return SmIsDigit(Ch); }

bool TkxStandardMaskNumericSymbolItem::Accepts(char Ch) const {
  return SmIsDigit(Ch) || Ch == '+' || Ch == '-';
}

// Parse only appends items and touches the flags only when the mask names them, so it relies on
// these defaults being restored first.
void TkxStandardMask::ResetMask() {
  mask_.clear();
  leading_ = false;
  save_literals_ = true;
  blank_char_ = '_';
  items_.clear();
}

void TkxStandardMask::SetMask(const AnsiString& Mask) {
  ResetMask();
  mask_ = Mask;
  Parse(Mask);
}

// Fill characters are tried before the control signs, so a literal 'L', '0' or '#' has to follow a
// backslash. Each fill item stores the case conversion in force when it is made, so '>' and '<'
// affect only the positions after them.
void TkxStandardMask::Parse(const AnsiString& Mask) {
  const TFormatSettings& Settings = FormatSettings();
  auto AddLiteral = [this](char Ch) {
    items_.push_back(MakeOwned<TkxStandardMaskLiteralItem>(Ch));
  };
  auto Conversion = TkxStandardMaskCaseConversion::Unchanged;
  const std::size_t Length = Mask.size();
  std::size_t I = 0;
  // A '!' has its meaning only at the start; further on it becomes a literal.
  if (Length > 0 && Mask[0] == '!') {
    leading_ = true;
    I = 1;
  }
  for (; I < Length; ++I) {
    const char Ch = Mask[I];
    if (auto Item = SmMakeFillItem(Ch, Conversion)) {
      items_.push_back(std::move(Item));
      continue;
    }
    switch (Ch) {
      case '>':
        Conversion = TkxStandardMaskCaseConversion::Upper;
        break;
      case '<':
        // "<>" is one sign. Without the extra step the '>' would be read next and switch to upper
        // case.
        if (I + 1 < Length && Mask[I + 1] == '>') {
          Conversion = TkxStandardMaskCaseConversion::Unchanged;
          ++I;
        } else {
          Conversion = TkxStandardMaskCaseConversion::Lower;
        }
        break;
      case '\\':
        // The escaped character goes straight to a literal, past the fill test. A backslash that
        // ends the mask adds nothing.
        if (I + 1 < Length) AddLiteral(Mask[++I]);
        break;
      case '/':
        AddLiteral(Settings.DateSeparator);
        break;
      case ':':
        AddLiteral(Settings.TimeSeparator);
        break;
      case ';': {
        const std::size_t Rest = Length - I - 1;
        if (Rest == 3 && SmIsSaveFlag(Mask[I + 1]) && Mask[I + 2] == ';') {
          save_literals_ = Mask[I + 1] == '1';
          blank_char_ = Mask[I + 3];
          return;
        }
        if (Rest == 1 && SmIsSaveFlag(Mask[I + 1])) {
          save_literals_ = Mask[I + 1] == '1';
          return;
        }
        AddLiteral(Ch);
        break;
      }
      default:
        AddLiteral(Ch);
        break;
    }
  }
}

// Yields exactly one character per item, which lets Format write into the result by item index.
void TkxStandardMask::GetBlankText(AnsiString& Text) const {
  Text.clear();
  for (const auto& Item : items_) {
    if (auto* Literal = SmLiteral(Item.get()))
      Text += Literal->Literal();
    else
      Text += blank_char_;
  }
}

void TkxStandardMask::GetEmptyValue(AnsiString& Text) const {
  Text.clear();
  for (const auto& Item : items_) {
    if (auto* Literal = SmLiteral(Item.get())) {
      if (save_literals_) Text += Literal->Literal();
    } else {
      Text += blank_char_;
    }
  }
}

// Each character goes to the first unused position that takes it; one that no position takes is
// dropped. With "00/00" and '/' as the date separator, "1234" gives "12/34", and " 1" gives
// "_1/__".
void TkxStandardMask::Format(AnsiString& Text, bool UseConvertedChars) const {
  AnsiString Result;
  GetBlankText(Result);
  std::vector<bool> Used(items_.size(), false);
  for (const char Typed : Text) {
    char Ch = Typed;
    for (std::size_t I = 0; I < items_.size(); ++I) {
      if (Used[I]) continue;
      // A character equal to a literal still ahead uses up that literal's position.
      if (items_[I]->Matches(Ch)) {
        Result[I] = UseConvertedChars ? Ch : Typed;
        Used[I] = true;
        break;
      }
      // A blank or a space skips the next fill position, leaving it blank.
      if ((Typed == blank_char_ || Typed == ' ') && Is<TkxStandardMaskManyItem>(items_[I].get())) {
        Used[I] = true;
        break;
      }
    }
  }
  Text = std::move(Result);
}

bool TkxStandardMask::IsValid(AnsiString& Text) const {
  // A position is one byte, so a text of another length fails before its case is touched. A later
  // failure leaves the characters checked so far converted.
  if (static_cast<int>(Text.size()) != ItemCount()) return false;
  for (std::size_t I = 0; I < items_.size(); ++I) {
    char& Ch = Text[I];
    // Kept because Matches may rewrite Ch before the blank test below.
    const char Original = Ch;
    if (items_[I]->Matches(Ch)) continue;
    auto* Item = items_[I].get();
    if (Is<TkxStandardMaskManyItem>(Item) &&
        static_cast<TkxStandardMaskManyItem*>(Item)->Optional() &&
        (Original == blank_char_ || Original == ' '))
      continue;
    return false;
  }
  return true;
}

void TkxStandardMask::ExtractValue(AnsiString& Text) const {
  // A short text gives a short value, and characters past the last item are dropped. Without saved
  // literals and with '_' as blank, "12/_4" becomes "12 4".
  const std::size_t Count = std::min(Text.size(), items_.size());
  AnsiString Result;
  for (std::size_t I = 0; I < Count; ++I) {
    const char Ch = Text[I];
    if (Is<TkxStandardMaskLiteralItem>(items_[I].get())) {
      if (save_literals_) Result += Ch;
    } else {
      Result += Ch == blank_char_ ? ' ' : Ch;
    }
  }
  Text = std::move(Result);
}

// Covers the classes declared with KL_CLASS_EXTERN; the items made by the header's macro use
// KL_CLASS and are not listed.
KL_CLASS_IMPL(TkxStandardMaskCustomItem)
KL_CLASS_IMPL(TkxStandardMaskLiteralItem)
KL_CLASS_IMPL(TkxStandardMaskManyItem)
KL_CLASS_IMPL(TkxStandardMask)
