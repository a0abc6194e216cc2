/*
 * Answers filter conditions by reading field values where the data storage keeps them, instead of
 * fetching each as a variant. Building a matcher walks the criteria's tree once and keeps, for
 * each condition whose Init succeeds, a prepared TStoredCondition beside the item it came from.
 * Match then looks the item up, reads the record's value and compares it with the prepared
 * operands. Conditions that Init refuses are left out, and Match returns false for them so that
 * the caller evaluates them itself. The prepared state is not refreshed, so a changed condition
 * needs a new matcher.
 */
#include "kxDataFilterMatcher.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kxDataController.h"
#include "kxDataFields.h"
#include "kxDBDataFilter.h"
#include "kxDataFilterCriteria.h"
#include "kxDataStorage.h"
#include "kxLikeMatch.h"
#include "kxValueTypes.h"
#include "kxVariants.h"

namespace kx_filter_match {

// How a value compares: the classes of the variant comparison that a stored
// value or an operand of the fast tests can have.
enum class TValueClass { Null, Integer, Real, Text };

// Class decides which members count: an Integer fills both Integer and Real, a Real fills Real
// alone, a Text fills Text, and a Null fills none.
struct TOperand {
  TValueClass Class = TValueClass::Null;
  int64_t Integer = 0;
  double Real = 0;  // also set for Integer: the comparison with a real goes through doubles
  AnsiString Text;
};

// An operand as the variant comparison sees it; false for a value it would
// compare otherwise (Empty, Boolean, Currency, arrays, other types).
bool ReadOperand(const Variant& AValue, TOperand& AOperand) {
  // A variant that refers to another is followed first, so the switch sees the type of the value
  // itself.
  const Variant& v = AValue.Deref();
  if (v.IsArray()) return false;
  switch (v.Type()) {
    case VT_NULL:
      AOperand.Class = TValueClass::Null;
      return true;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      AOperand.Class = TValueClass::Integer;
      AOperand.Integer = v.AsInt64();
      AOperand.Real = static_cast<double>(AOperand.Integer);
      return true;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      AOperand.Class = TValueClass::Real;
      AOperand.Real = v.AsDouble();
      return true;
    case VT_BSTR:
    case varString:
      AOperand.Class = TValueClass::Text;
      AOperand.Text = v.AsString();
      return true;
    // VT_UI8 also ends up here; its upper half would not fit the signed Integer member.
    default:
      return false;
  }
}

template <class T>
int Order(T A, T B) {
  // Gives -1, 0 or 1 using less-than alone, so 3 against 5 gives -1.
  return A < B ? -1 : (B < A ? 1 : 0);
}

template <class T>
T LoadAt(const void* P) {
  // Copying the bytes keeps the read valid whatever the alignment of the address.
  T value;
  std::memcpy(&value, P, sizeof(T));
  return value;
}

// The operators the fast tests know, by the class of the condition's operator
// object (which the condition picks from its kind and its value).
enum class TTest {
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Like,
  NotLike,
  Between,
  NotBetween,
  InList,
  NotInList,
  Null,
  NotNull
};

// Needs the exact class: an operator derived from a listed one is not found, since it could test
// differently, and its condition stays with the criteria. ATest is untouched when the result is
// false.
bool TestOf(TkxFilterOperator* AOperator, TTest& ATest) {
  static const struct {
    const TMetaClass* Class;
    TTest Test;
  } kTests[] = {
      {&TkxFilterEqualOperator::StaticClass(), TTest::Equal},
      {&TkxFilterNotEqualOperator::StaticClass(), TTest::NotEqual},
      {&TkxFilterLessOperator::StaticClass(), TTest::Less},
      {&TkxFilterLessEqualOperator::StaticClass(), TTest::LessEqual},
      {&TkxFilterGreaterOperator::StaticClass(), TTest::Greater},
      {&TkxFilterGreaterEqualOperator::StaticClass(), TTest::GreaterEqual},
      {&TkxFilterLikeOperator::StaticClass(), TTest::Like},
      {&TkxFilterNotLikeOperator::StaticClass(), TTest::NotLike},
      {&TkxFilterBetweenOperator::StaticClass(), TTest::Between},
      {&TkxFilterNotBetweenOperator::StaticClass(), TTest::NotBetween},
      {&TkxFilterInListOperator::StaticClass(), TTest::InList},
      {&TkxFilterNotInListOperator::StaticClass(), TTest::NotInList},
      {&TkxFilterNullOperator::StaticClass(), TTest::Null},
      {&TkxFilterNotNullOperator::StaticClass(), TTest::NotNull},
  };
  if (!AOperator) return false;
  for (const auto& entry : kTests)
    if (AOperator->ClassType() == entry.Class) {
      ATest = entry.Test;
      return true;
    }
  return false;
}

// A condition tested on the stored values of its field.
class TStoredCondition {
 public:
  // False when the condition cannot be tested this way.
  bool Init(TkxDataFilterCriteria* ACriteria, TkxFilterCriteriaItem* AItem);
  bool IsMatch(int ARecordIndex);

 private:
  // The layout of the stored value, which tells ReadValue how to read the bytes; the three
  // whole-number forms all widen to 64 bits.
  enum class TForm { Int16, Int32, UInt16, Real, Text };

  // The record's value: its class, and the number or the text.
  TValueClass ReadValue(int ARecordIndex, int64_t& AInteger, double& AReal, const char*& AText,
                   size_t& ALength);
  int Compare(TValueClass AClass, int64_t AInteger, double AReal, const char* AText, size_t ALength,
              const TOperand& AOperand) const;

  TkxDataStorage* storage_ = nullptr;
  TkxValueDef* def_ = nullptr;
  TForm form_ = TForm::Int32;
  TTest test_ = TTest::Equal;
  // Empty for Null and NotNull, two for Between, one or more for In, and exactly one for the other
  // tests.
  std::vector<TOperand> operands_;
  bool upperCase_ = false;
  bool softNull_ = false;
  char anyRun_ = '%';
  char oneChar_ = '_';
  // The upper-cased text of the current record.
  std::string upper_;
};

// A false return can leave the object half filled, so a refused condition has to be thrown away,
// as AddConditions does.
bool TStoredCondition::Init(TkxDataFilterCriteria* ACriteria, TkxFilterCriteriaItem* AItem) {
  // Only the controller's own conditions read their values as the store holds them.
  if (AItem->ClassType() != &TkxDataFilterCriteriaItem::StaticClass() &&
      AItem->ClassType() != &TkxDBDataFilterCriteriaItem::StaticClass())
    return false;
  TTest test;
  if (!TestOf(AItem->Operator(), test)) return false;
  TkxCustomDataController* dc = ACriteria->DataController();
  auto* field = static_cast<TkxDataFilterCriteriaItem*>(AItem)->Field();
  if (!dc || !field || !dc->IsFilterValueStored(field)) return false;
  TkxValueDef* def = field->GetValueDef();
  if (!def) return false;

  storage_ = dc->DataStorage();
  def_ = def;
  test_ = test;
  // Value types are matched by exact class and the rest are refused, so ReadValue never interprets
  // bytes whose layout it does not know.
  TkxValueTypeClass type = def->ValueTypeClass();
  if (type == &TkxStringValueType::StaticClass())
    form_ = TForm::Text;
  else if (type == &TkxIntegerValueType::StaticClass())
    form_ = TForm::Int32;
  else if (type == &TkxSmallintValueType::StaticClass())
    form_ = TForm::Int16;
  else if (type == &TkxWordValueType::StaticClass())
    form_ = TForm::UInt16;
  else if (type == &TkxFloatValueType::StaticClass() ||
           type == &TkxDateTimeValueType::StaticClass())
    form_ = TForm::Real;
  else
    return false;
  const bool text = form_ == TForm::Text;
  upperCase_ = text && ACriteria->Options().Contains(fcoCaseInsensitive);
  softNull_ = ACriteria->Options().Contains(fcoSoftNull);
  anyRun_ = ACriteria->PercentWildcard();
  oneChar_ = ACriteria->UnderscoreWildcard();

  // The operands as the operators see them: a single value prepared as the
  // record value is; the elements of Between and In as they are.
  Variant value;
  ACriteria->PrepareCompareValue(AItem->Value(), value);
  const Variant& v = value.Deref();
  switch (test) {
    // These two tests look only at the record's value, so they leave operands_ empty and skip the
    // operand checks below.
    case TTest::Null:
    case TTest::NotNull:
      return true;
    case TTest::Between:
    case TTest::NotBetween:
    case TTest::InList:
    case TTest::NotInList:
      if (v.IsArray()) {
        if (VarArrayDimCount(v) != 1) return false;
        const int low = VarArrayLowBound(v, 1), high = VarArrayHighBound(v, 1);
        const bool between = test == TTest::Between || test == TTest::NotBetween;
        // Between needs exactly two elements: bounds 0 and 1 pass (1 - 0 + 1 = 2), bounds 0 and 2
        // do not. In needs at least one, so an empty list is left to the criteria.
        if (between ? high - low + 1 != 2 : high < low) return false;
        for (int i = low; i <= high; ++i) {
          TOperand operand;
          if (!ReadOperand(v.GetElement({i}), operand)) return false;
          operands_.push_back(std::move(operand));
        }
        break;
      }
      // A single value cannot bound a range, but In takes it as a list of one and continues in the
      // default branch.
      if (test == TTest::Between || test == TTest::NotBetween) return false;
      [[fallthrough]];
    default: {
      TOperand operand;
      if (!ReadOperand(v, operand)) return false;
      operands_.push_back(std::move(operand));
      break;
    }
  }
  for (const TOperand& operand : operands_) {
    // A Null operand goes with text and number fields alike, because Compare settles Null before
    // it looks at the other classes.
    if (operand.Class == TValueClass::Null) continue;
    // Texts compare with texts, numbers with numbers; anything else converts.
    if ((operand.Class == TValueClass::Text) != text) return false;
  }
  // A Null operand got through the loop above, but Like needs a real pattern: IsMatch reads
  // operands_[0].Text without looking at its class.
  if ((test == TTest::Like || test == TTest::NotLike) &&
      (!text || operands_[0].Class != TValueClass::Text))
    return false;
  return true;
}

// Fills only what belongs to the returned class: AInteger and AReal for Integer, AReal for Real,
// AText and ALength for Text, nothing for Null. Upper-cased text points into upper_, so it holds
// only until the next read through this condition; other text points into the store.
TValueClass TStoredCondition::ReadValue(int ARecordIndex, int64_t& AInteger, double& AReal,
                                   const char*& AText, size_t& ALength) {
  const void* p;
  // A true result means there is no value, so p is read only after false.
  if (storage_->GetValuePointer(ARecordIndex, def_, p)) return TValueClass::Null;
  switch (form_) {
    case TForm::Int16:
      AInteger = LoadAt<int16_t>(p);
      break;
    case TForm::Int32:
      AInteger = LoadAt<int32_t>(p);
      break;
    case TForm::UInt16:
      AInteger = LoadAt<uint16_t>(p);
      break;
    case TForm::Real:
      AReal = LoadAt<double>(p);
      return TValueClass::Real;
    case TForm::Text: {
      // A value without its holder reads as Null.
      if (!p) return TValueClass::Null;
      const AnsiString& s = *static_cast<const AnsiString*>(p);
      AText = s.data();
      ALength = s.size();
      if (upperCase_ && ALength > 0) {
        // Working on a copy leaves the stored text unchanged. CharUpperBuffA converts in place and
        // keeps the length, so ALength stays right.
        upper_.assign(AText, ALength);
        CharUpperBuffA(upper_.data(), static_cast<DWORD>(upper_.size()));
        AText = upper_.data();
      }
      return TValueClass::Text;
    }
  }
  // Only the whole-number forms get here. The double lets Compare set a stored 5 against an
  // operand 5.5 as 5.0 < 5.5.
  AReal = static_cast<double>(AInteger);
  return TValueClass::Integer;
}

// The variant comparison of the record value with an operand: Null first,
// whole numbers as integers, numbers with a real as doubles, texts by their
// bytes.
int TStoredCondition::Compare(TValueClass AClass, int64_t AInteger, double AReal, const char* AText,
                              size_t ALength, const TOperand& AOperand) const {
  // Two Nulls are equal and Null is below everything else: a Null record against the operand 5
  // gives -1, and a stored 5 against a Null operand gives 1.
  if (AClass == TValueClass::Null || AOperand.Class == TValueClass::Null)
    return AClass == AOperand.Class ? 0 : (AClass == TValueClass::Null ? -1 : 1);
  switch (AClass) {
    case TValueClass::Integer:
      if (AOperand.Class == TValueClass::Integer) return Order(AInteger, AOperand.Integer);
      return Order(AReal, AOperand.Real);
    case TValueClass::Real:
      return Order(AReal, AOperand.Real);
    case TValueClass::Text: {
      // memcmp orders bytes as unsigned values. When the common part is equal the shorter text
      // comes first, so AB against ABC gives -1.
      const size_t n = std::min(ALength, AOperand.Text.size());
      const int r = n ? std::memcmp(AText, AOperand.Text.data(), n) : 0;
      if (r != 0) return r < 0 ? -1 : 1;
      return Order(ALength, AOperand.Text.size());
    }
    default:
      return 0;
  }
}

// Reads the value once and takes most answers from the sign of Compare. As Null orders lowest, a
// Null record passes Less, LessEqual and NotEqual against an operand that is not Null.
bool TStoredCondition::IsMatch(int ARecordIndex) {
  int64_t integer = 0;
  double real = 0;
  // Stays in place when ReadValue returns Null, so Like is handed a valid empty text and not a
  // null pointer.
  const char* text = "";
  size_t length = 0;
  const TValueClass cls = ReadValue(ARecordIndex, integer, real, text, length);
  auto compare = [&](const TOperand& AOperand) {
    return Compare(cls, integer, real, text, length, AOperand);
  };
  switch (test_) {
    case TTest::Equal:
      return compare(operands_[0]) == 0;
    case TTest::NotEqual:
      return compare(operands_[0]) != 0;
    case TTest::Less:
      return compare(operands_[0]) < 0;
    case TTest::LessEqual:
      return compare(operands_[0]) <= 0;
    case TTest::Greater:
      return compare(operands_[0]) > 0;
    case TTest::GreaterEqual:
      return compare(operands_[0]) >= 0;
    case TTest::Like:
    case TTest::NotLike: {
      // A Null value matches as an empty text.
      if (cls == TValueClass::Null) length = 0;
      const AnsiString& pattern = operands_[0].Text;
      const bool match = LikeMatchChars(text, static_cast<int>(length), pattern.data(),
                                        static_cast<int>(pattern.size()), anyRun_, oneChar_, 0);
      return test_ == TTest::Like ? match : !match;
    }
    case TTest::Between:
    case TTest::NotBetween: {
      // Both ends count as inside: with bounds 10 and 20, the values 10 and 20 match. The bounds
      // are not swapped, so with 20 and 10 the value 15 already fails the first comparison.
      const bool inside = compare(operands_[0]) >= 0 && compare(operands_[1]) <= 0;
      return test_ == TTest::Between ? inside : !inside;
    }
    case TTest::InList:
    case TTest::NotInList: {
      bool found = false;
      // A Null element finds a Null record, as Compare calls two Nulls equal.
      for (const TOperand& operand : operands_)
        if (compare(operand) == 0) {
          found = true;
          break;
        }
      return test_ == TTest::InList ? found : !found;
    }
    case TTest::Null:
    case TTest::NotNull: {
      // With the soft null option an empty text counts as Null too, while a number such as 0 does
      // not.
      const bool null = cls == TValueClass::Null || (softNull_ && cls == TValueClass::Text && length == 0);
      return test_ == TTest::Null ? null : !null;
    }
  }
  return false;
}

}  // namespace kx_filter_match

// Ties the class that the header only declares to the implementation above, so the header needs
// none of its types.
class TkxDataFilterMatcher::TCondition : public kx_filter_match::TStoredCondition {};

// Flattens the tree by recursion. How groups nest and combine is not recorded, since Match answers
// for one condition at a time and leaves joining the answers to its caller.
void TkxDataFilterMatcher::AddConditions(TkxDataFilterCriteria* ACriteria,
                                         TkxFilterCriteriaItemList* AList) {
  for (int i = 0; i < AList->Count(); ++i) {
    TkxCustomFilterCriteriaItem* child = AList->Items(i);
    if (child->IsItemList()) {
      AddConditions(ACriteria, static_cast<TkxFilterCriteriaItemList*>(child));
    } else {
      auto* item = static_cast<TkxFilterCriteriaItem*>(child);
      auto condition = std::make_unique<TCondition>();
      if (condition->Init(ACriteria, item)) conditions_.emplace_back(item, std::move(condition));
    }
  }
}

TkxDataFilterMatcher::TkxDataFilterMatcher(TkxDataFilterCriteria* ACriteria) {
  AddConditions(ACriteria, ACriteria->Root());
}

// Defined here because destroying the unique_ptr elements needs the complete TCondition.
TkxDataFilterMatcher::~TkxDataFilterMatcher() = default;

// Items are compared by address. A false return says nothing about the record and leaves AResult
// unchanged.
bool TkxDataFilterMatcher::Match(TkxFilterCriteriaItem* AItem, int ARecordIndex, bool& AResult) {
  for (auto& [item, condition] : conditions_)
    if (item == AItem) {
      AResult = condition->IsMatch(ARecordIndex);
      return true;
    }
  return false;
}
