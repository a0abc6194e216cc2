// Classic fixed-position edit masks: one mask character per text position.
// The mask is parsed into position items (fixed literals and positions the
// user fills); the mask places typed or pasted characters into the positions
// that accept them, converts their letter case, tells whether a text fills
// the mask and extracts the value to store.
#pragma once

#include <cstdint>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"

class TkxStandardMaskCustomItem : public TObject {
  KL_CLASS_EXTERN(TkxStandardMaskCustomItem, TObject)
 public:
  // Whether the position takes Ch; a fill position converts Ch in place by
  // its case conversion, whether it takes it or not.
  virtual bool Matches(char& Ch) = 0;
};

class TkxStandardMaskLiteralItem : public TkxStandardMaskCustomItem {
  KL_CLASS_EXTERN(TkxStandardMaskLiteralItem, TkxStandardMaskCustomItem)
 public:
  explicit TkxStandardMaskLiteralItem(char ALiteral) : literal_(ALiteral) {}
  bool Matches(char& Ch) override { return Ch == literal_; }
  char Literal() const { return literal_; }

 private:
  char literal_;
};

enum class TkxStandardMaskCaseConversion : std::uint8_t { Upper, Lower, Unchanged };

class TkxStandardMaskManyItem : public TkxStandardMaskCustomItem {
  KL_CLASS_EXTERN(TkxStandardMaskManyItem, TkxStandardMaskCustomItem)
 public:
  TkxStandardMaskManyItem(TkxStandardMaskCaseConversion ACaseConversion, bool AOptional)
      : case_conversion_(ACaseConversion), optional_(AOptional) {}
  bool Matches(char& Ch) final;
  TkxStandardMaskCaseConversion CaseConversion() const { return case_conversion_; }
  bool Optional() const { return optional_; }

 protected:
  // Whether the class accepts Ch as it arrives, before the case conversion.
  virtual bool Accepts(char Ch) const = 0;

 private:
  TkxStandardMaskCaseConversion case_conversion_;
  bool optional_;
};

#define KX_STANDARD_MASK_ITEM(Cls)                          \
  class Cls : public TkxStandardMaskManyItem {              \
    KL_CLASS(Cls, TkxStandardMaskManyItem)                  \
   public:                                                  \
    using TkxStandardMaskManyItem::TkxStandardMaskManyItem; \
                                                            \
   protected:                                               \
    bool Accepts(char Ch) const override;                   \
  };

// "L" / "l": letters.
KX_STANDARD_MASK_ITEM(TkxStandardMaskAlphaItem)
// "A" / "a": letters and digits.
KX_STANDARD_MASK_ITEM(TkxStandardMaskAlphaNumericItem)
// "C" / "c": any character.
KX_STANDARD_MASK_ITEM(TkxStandardMaskASCIIItem)
// "0" / "9": digits.
KX_STANDARD_MASK_ITEM(TkxStandardMaskNumericItem)
// "#": digits and signs, always optional.
KX_STANDARD_MASK_ITEM(TkxStandardMaskNumericSymbolItem)

#undef KX_STANDARD_MASK_ITEM

class TkxStandardMask : public TObject {
  KL_CLASS_EXTERN(TkxStandardMask, TObject)
 public:
  // Clears the mask, keeps Mask as its text and parses it. The date and
  // time separators are those current now.
  void SetMask(const AnsiString& Mask);
  void ResetMask();

  int ItemCount() const { return static_cast<int>(items_.size()); }
  TkxStandardMaskCustomItem* Items(int Index) const { return items_[Index].get(); }
  char BlankChar() const { return blank_char_; }
  bool Leading() const { return leading_; }
  bool SaveLiterals() const { return save_literals_; }
  const AnsiString& Mask() const { return mask_; }

  // The text shown while nothing is typed: literals and blank characters.
  void GetBlankText(AnsiString& Text) const;
  // The stored value of an untouched input.
  void GetEmptyValue(AnsiString& Text) const;
  // Places the characters of Text into the free positions that take them.
  void Format(AnsiString& Text, bool UseConvertedChars = true) const;
  // Whether Text fills the mask; converts the case of Text in place.
  bool IsValid(AnsiString& Text) const;
  // Turns a masked text into the value to store.
  void ExtractValue(AnsiString& Text) const;

 private:
  void Parse(const AnsiString& Mask);

  char blank_char_ = '_';
  std::vector<TOwnedPtr<TkxStandardMaskCustomItem>> items_;
  bool leading_ = false;
  bool save_literals_ = true;
  AnsiString mask_;
};
