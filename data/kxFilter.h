// Filter criteria: a tree of conditions joined by Boolean operators, each
// condition naming an item (through an opaque item link), an operator kind and
// an operand. The criteria evaluates the tree against a record, builds a
// machine filter text and a display caption from it, and stores it in the
// filter stream, alone or inside the component stream of a wrapper component
// (the ".flt" files of the filter dialogs).
//
// Filter stream, little-endian, values in the variant stream:
//   int32 -1 | byte root operator | int32 entry count | entries
//   entry: byte 1 (list) | byte operator | int32 count | entries
//          byte 0 (condition) | byte operator kind | string display text |
//          int32 item identifier | variant value
// An older layout has no -1 and no root operator: the first integer is the
// entry count and the root joins with AND.
#pragma once

#include <vector>

#include "Classes.h"
#include "TypInfo.h"
#include "kxVariants.h"

class TkxFilterCriteria;
class TkxFilterCriteriaItem;
class TkxFilterCriteriaItemList;
class TkxFilterOperator;

enum TkxFilterCriteriaOption {
  fcoCaseInsensitive,
  fcoShowOperatorDescription,
  fcoSoftNull,
  fcoSoftCompare
};
KL_ENUM_INFO(TkxFilterCriteriaOption, "fcoCaseInsensitive", "fcoShowOperatorDescription",
             "fcoSoftNull", "fcoSoftCompare")
using TkxFilterCriteriaOptions = TSet<TkxFilterCriteriaOption, 8>;

// The joins of a list; the NOT kinds negate the whole list.
enum TkxFilterBoolOperatorKind : uint8_t { fboAnd, fboOr, fboNotAnd, fboNotOr };

// The 26 operator kinds, stored as a byte.
enum TkxFilterOperatorKind : uint8_t {
  foEqual,
  foNotEqual,
  foLess,
  foLessEqual,
  foGreater,
  foGreaterEqual,
  foLike,
  foNotLike,
  foBetween,
  foNotBetween,
  foInList,
  foNotInList,
  foYesterday,
  foToday,
  foTomorrow,
  foLastWeek,
  foLastMonth,
  foLastYear,
  foThisWeek,
  foThisMonth,
  foThisYear,
  foNextWeek,
  foNextMonth,
  foNextYear,
  foNull,
  foNotNull
};
inline constexpr int kFilterOperatorKindCount = 26;

// The words of the texts, resource texts that a registered replacement may
// translate. Operator words are numbered as their table: kinds 0 to 25, then
// the four Like descriptions and their negations.
enum TkxFilterWord {
  fwAnd,
  fwOr,
  fwNot,
  fwBlank,
  fwAll,
  fwCustom,
  fwBlanks,
  fwNonBlanks,
};
AnsiString GetFilterResourceString(TkxFilterWord Word);
// The display word of an operator kind (for Like and not-Like the plain "like"
// and "not like").
AnsiString GetFilterOperatorDisplayWord(TkxFilterOperatorKind Kind);
// The Like descriptions: Description 0 like, 1 begins with, 2 ends with,
// 3 contains (the AnalyzeLikePattern answers); Negated for the not forms.
AnsiString GetFilterLikeDisplayWord(int Description, bool Negated);

// The characters of S from Pos (1-based) up to the next ";" or the end,
// trimmed; Pos then stands after that ";" (or after the end).
AnsiString ExtractSemicolonItem(const AnsiString& S, int& Pos);

// ---------------------------------------------------------------------------
// Operators

class TkxFilterOperatorMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxFilterOperator* Create(TkxFilterCriteriaItem* ACriteriaItem) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxFilterOperator* Create(TkxFilterCriteriaItem* ACriteriaItem) const override;
  };
};
using TkxFilterOperatorClass = const TkxFilterOperatorMeta*;

// The behaviour of one operator kind for one condition: matching, its words
// and the texts of its operand. D and V are the record value and the operand,
// both after the criteria's PrepareCompareValue.
class TkxFilterOperator : public TObject {
  KL_CLASS_META_EXTERN(TkxFilterOperator, TObject, TkxFilterOperatorMeta)
 public:
  explicit TkxFilterOperator(TkxFilterCriteriaItem* ACriteriaItem) : criteriaItem_(ACriteriaItem) {}

  // The whole condition text when IsExpression; else the operand text.
  virtual void GetExpression(const Variant& AValue, AnsiString& AText);
  // The operand as machine text.
  virtual void FormatValueText(const Variant& AValue, AnsiString& AText);
  virtual void PrepareDisplayValue(AnsiString& AText) { (void)AText; }
  // Recomputes what depends on today's date.
  virtual void Prepare() {}
  // True when it produced the operand text itself.
  virtual bool GetCustomValueText(const Variant& AValue, AnsiString& AText);
  virtual bool IsMatch(const Variant& D, const Variant& V);
  virtual void GetDisplayOperatorText(AnsiString& AText) { GetOperatorText(AText); }
  virtual void GetOperatorText(AnsiString& AText) { AText.clear(); }
  virtual bool AlwaysShowDescription() { return false; }
  virtual bool IsExpression() { return false; }

  TkxFilterCriteriaItem* CriteriaItem() const { return criteriaItem_; }
  TkxFilterCriteria* Criteria() const;
  AnsiString DisplayOperatorText() {
    AnsiString s;
    GetDisplayOperatorText(s);
    return s;
  }
  AnsiString OperatorText() {
    AnsiString s;
    GetOperatorText(s);
    return s;
  }

 protected:
  // The machine text of one operand value, without the operator's own forms.
  AnsiString ValueText(const Variant& AValue);
  // The item's filter name.
  AnsiString FilterName();
  // The framework comparison: raises EVariantError for values it cannot compare.
  static int Compare(const Variant& A, const Variant& B);

 private:
  TkxFilterCriteriaItem* criteriaItem_;
};

// The common part of every operator class body.
#define KX_FILTER_OPERATOR(Cls, Parent) \
  KL_CLASS(Cls, Parent)                 \
 public:                                \
  using Parent::Parent;

class TkxFilterEqualOperator : public TkxFilterOperator {
  KX_FILTER_OPERATOR(TkxFilterEqualOperator, TkxFilterOperator)
  void GetExpression(const Variant& AValue, AnsiString& AText) override;
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
  bool IsExpression() override;
};

class TkxFilterNotEqualOperator : public TkxFilterEqualOperator {
  KX_FILTER_OPERATOR(TkxFilterNotEqualOperator, TkxFilterEqualOperator)
  void GetExpression(const Variant& AValue, AnsiString& AText) override;
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
};

class TkxFilterLessOperator : public TkxFilterOperator {
  KX_FILTER_OPERATOR(TkxFilterLessOperator, TkxFilterOperator)
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
};

class TkxFilterLessEqualOperator : public TkxFilterOperator {
  KX_FILTER_OPERATOR(TkxFilterLessEqualOperator, TkxFilterOperator)
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
};

class TkxFilterGreaterOperator : public TkxFilterOperator {
  KX_FILTER_OPERATOR(TkxFilterGreaterOperator, TkxFilterOperator)
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
};

class TkxFilterGreaterEqualOperator : public TkxFilterOperator {
  KX_FILTER_OPERATOR(TkxFilterGreaterEqualOperator, TkxFilterOperator)
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
};

class TkxFilterLikeOperator : public TkxFilterOperator {
  KX_FILTER_OPERATOR(TkxFilterLikeOperator, TkxFilterOperator)
  bool IsMatch(const Variant& D, const Variant& V) override;
  void PrepareDisplayValue(AnsiString& AText) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;

 protected:
  virtual bool Negated() const { return false; }
};

class TkxFilterNotLikeOperator : public TkxFilterLikeOperator {
  KX_FILTER_OPERATOR(TkxFilterNotLikeOperator, TkxFilterLikeOperator)
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetOperatorText(AnsiString& AText) override;

 protected:
  bool Negated() const override { return true; }
};

class TkxFilterBetweenOperator : public TkxFilterOperator {
  KX_FILTER_OPERATOR(TkxFilterBetweenOperator, TkxFilterOperator)
  void GetExpression(const Variant& AValue, AnsiString& AText) override;
  void PrepareDisplayValue(AnsiString& AText) override;
  bool GetCustomValueText(const Variant& AValue, AnsiString& AText) override;
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
  bool AlwaysShowDescription() override { return true; }
  bool IsExpression() override;
};

class TkxFilterNotBetweenOperator : public TkxFilterBetweenOperator {
  KX_FILTER_OPERATOR(TkxFilterNotBetweenOperator, TkxFilterBetweenOperator)
  void GetExpression(const Variant& AValue, AnsiString& AText) override;
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
};

class TkxFilterInListOperator : public TkxFilterOperator {
  KX_FILTER_OPERATOR(TkxFilterInListOperator, TkxFilterOperator)
  void GetExpression(const Variant& AValue, AnsiString& AText) override;
  void PrepareDisplayValue(AnsiString& AText) override;
  bool GetCustomValueText(const Variant& AValue, AnsiString& AText) override;
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
  bool AlwaysShowDescription() override { return true; }
  bool IsExpression() override;
};

class TkxFilterNotInListOperator : public TkxFilterInListOperator {
  KX_FILTER_OPERATOR(TkxFilterNotInListOperator, TkxFilterInListOperator)
  void GetExpression(const Variant& AValue, AnsiString& AText) override;
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
};

// The date kinds: a value not Null with Lower <= D < Upper, the bounds
// recomputed from today by Prepare. Their machine word is the display word.

class TkxFilterDateOperator : public TkxFilterOperator {
  KX_FILTER_OPERATOR(TkxFilterDateOperator, TkxFilterOperator)
  void GetExpression(const Variant& AValue, AnsiString& AText) override;
  void PrepareDisplayValue(AnsiString& AText) override;
  void Prepare() override;
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetOperatorText(AnsiString& AText) override;
  bool IsExpression() override { return true; }

  double Lower() const { return lower_; }
  double Upper() const { return upper_; }

 protected:
  // The operator's kind, for its word; and the bounds for Today.
  virtual TkxFilterOperatorKind Kind() const = 0;
  virtual void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) = 0;

 private:
  double lower_ = 0;
  double upper_ = 0;
};

class TkxFilterYesterdayOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterYesterdayOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foYesterday; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterTodayOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterTodayOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foToday; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterTomorrowOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterTomorrowOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foTomorrow; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterLastWeekOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterLastWeekOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foLastWeek; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterLastMonthOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterLastMonthOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foLastMonth; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterLastYearOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterLastYearOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foLastYear; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterThisWeekOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterThisWeekOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foThisWeek; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterThisMonthOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterThisMonthOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foThisMonth; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterThisYearOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterThisYearOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foThisYear; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterNextWeekOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterNextWeekOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foNextWeek; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterNextMonthOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterNextMonthOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foNextMonth; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterNextYearOperator : public TkxFilterDateOperator {
  KX_FILTER_OPERATOR(TkxFilterNextYearOperator, TkxFilterDateOperator)

 protected:
  TkxFilterOperatorKind Kind() const override { return foNextYear; }
  void CalculateBounds(TDateTime Today, double& ALower, double& AUpper) override;
};

class TkxFilterNullOperator : public TkxFilterEqualOperator {
  KX_FILTER_OPERATOR(TkxFilterNullOperator, TkxFilterEqualOperator)
  void PrepareDisplayValue(AnsiString& AText) override;
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  bool IsExpression() override { return false; }
};

class TkxFilterNotNullOperator : public TkxFilterNullOperator {
  KX_FILTER_OPERATOR(TkxFilterNotNullOperator, TkxFilterNullOperator)
  bool IsMatch(const Variant& D, const Variant& V) override;
  void GetDisplayOperatorText(AnsiString& AText) override;
  void GetOperatorText(AnsiString& AText) override;
};

// The class of the table row of a kind (nil out of range).
TkxFilterOperatorClass GetFilterOperatorClassOfKind(int AKind);

// ---------------------------------------------------------------------------
// Tree entries

class TkxCustomFilterCriteriaItem : public TObject {
  KL_CLASS_EXTERN(TkxCustomFilterCriteriaItem, TObject)
 public:
  explicit TkxCustomFilterCriteriaItem(TkxFilterCriteriaItemList* AParent) : parent_(AParent) {}
  // Leaves the parent list, which reports a change.
  void BeforeDestruction() override;

  // Tells the criteria Changed.
  virtual void Changed();
  virtual TkxFilterCriteria* GetCriteria();
  virtual bool IsItemList() { return false; }
  // Runs after the entry is read from a stream and before every change event.
  virtual void PrepareItem() {}
  virtual void WriteData(TStream* AStream) = 0;

  TkxFilterCriteriaItemList* Parent() const { return parent_; }
  TkxFilterCriteria* Criteria() { return GetCriteria(); }

 private:
  friend class TkxFilterCriteriaItemList;
  friend class TkxFilterCriteria;
  TkxFilterCriteriaItemList* parent_;
};

class TkxFilterCriteriaItemList : public TkxCustomFilterCriteriaItem {
  KL_CLASS_EXTERN(TkxFilterCriteriaItemList, TkxCustomFilterCriteriaItem)
 public:
  TkxFilterCriteriaItemList(TkxFilterCriteriaItemList* AParent,
                            TkxFilterBoolOperatorKind ABoolOperatorKind)
      : TkxCustomFilterCriteriaItem(AParent), boolOperatorKind_(ABoolOperatorKind) {}
  ~TkxFilterCriteriaItemList() override;

  TkxFilterCriteria* GetCriteria() override;
  bool IsItemList() override { return true; }
  void WriteData(TStream* AStream) override;
  // Removes a child; reports a change when it was there.
  virtual void RemoveItem(TkxCustomFilterCriteriaItem* AItem);

  TkxFilterCriteriaItem* AddItem(TObject* AItemLink, TkxFilterOperatorKind AOperatorKind,
                                 const Variant& AValue, const AnsiString& ADisplayText);
  TkxFilterCriteriaItemList* AddItemList(TkxFilterBoolOperatorKind ABoolOperatorKind);
  // Frees every child, under the criteria's update lock.
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  // Nil for an index out of range.
  TkxCustomFilterCriteriaItem* Items(int Index) const;
  int IndexOf(TkxCustomFilterCriteriaItem* AItem) const;
  TkxFilterBoolOperatorKind BoolOperatorKind() const { return boolOperatorKind_; }
  void SetBoolOperatorKind(TkxFilterBoolOperatorKind Value);

 private:
  friend class TkxFilterCriteria;
  friend class TkxCustomFilterCriteriaItem;
  void Append(TkxCustomFilterCriteriaItem* AItem);

  TkxFilterBoolOperatorKind boolOperatorKind_;
  std::vector<TkxCustomFilterCriteriaItem*> items_;
  // The criteria of the root list.
  TkxFilterCriteria* criteria_ = nullptr;
};

class TkxFilterCriteriaItemMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxFilterCriteriaItem* Create(TkxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                        TkxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                        const AnsiString& ADisplayText) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxFilterCriteriaItem* Create(TkxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                  TkxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                  const AnsiString& ADisplayText) const override;
  };
};
using TkxFilterCriteriaItemClass = const TkxFilterCriteriaItemMeta*;

// One condition.
class TkxFilterCriteriaItem : public TkxCustomFilterCriteriaItem {
  KL_CLASS_META_EXTERN(TkxFilterCriteriaItem, TkxCustomFilterCriteriaItem, TkxFilterCriteriaItemMeta)
 public:
  TkxFilterCriteriaItem(TkxFilterCriteriaItemList* AParent, TObject* AItemLink,
                        TkxFilterOperatorKind AOperatorKind, const Variant& AValue,
                        const AnsiString& ADisplayText);
  // Creates the operator (virtual calls) and fills a blank display text.
  void AfterConstruction() override;
  ~TkxFilterCriteriaItem() override;

  void WriteData(TStream* AStream) override;

  // The value of the item in a record; supplied by the criteria that bind items.
  virtual Variant GetDataValue(int ARecordIndex);
  virtual AnsiString GetValueDisplayText();
  virtual AnsiString GetValueText(bool ADisplay);
  virtual AnsiString GetItemDisplayName();
  virtual AnsiString GetItemFilterName();
  virtual TkxFilterOperatorClass GetFilterOperatorClass();
  // The link that stands for the item in streams and texts.
  virtual TObject* GetItemLink() { return itemLink_; }
  // Frees the operator, creates one of GetFilterOperatorClass and reports a change.
  virtual void RecreateOperator();
  virtual bool IsNullValue(const Variant& AValue);

  TObject* ItemLink() const { return itemLink_; }
  void SetItemLink(TObject* Value);
  TkxFilterOperatorKind OperatorKind() const { return operatorKind_; }
  void SetOperatorKind(TkxFilterOperatorKind Value);
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& Value);
  const AnsiString& DisplayValue() const { return displayValue_; }
  void SetDisplayValue(const AnsiString& Value);
  TkxFilterOperator* Operator() const { return operator_; }

 private:
  TObject* itemLink_;
  TkxFilterOperatorKind operatorKind_;
  Variant value_;
  AnsiString displayValue_;
  TkxFilterOperator* operator_ = nullptr;
};

template <class Base, class C>
TkxFilterCriteriaItem* TkxFilterCriteriaItemMeta::Ctor<Base, C>::Create(
    TkxFilterCriteriaItemList* AParent, TObject* AItemLink, TkxFilterOperatorKind AOperatorKind,
    const Variant& AValue, const AnsiString& ADisplayText) const {
  if constexpr (std::is_abstract_v<C> ||
                !std::is_constructible_v<C, TkxFilterCriteriaItemList*, TObject*,
                                         TkxFilterOperatorKind, const Variant&,
                                         const AnsiString&>) {
    return Base::Create(AParent, AItemLink, AOperatorKind, AValue, ADisplayText);
  } else {
    return ::Create<C>(AParent, AItemLink, AOperatorKind, AValue, ADisplayText);
  }
}

template <class Base, class C>
TkxFilterOperator* TkxFilterOperatorMeta::Ctor<Base, C>::Create(
    TkxFilterCriteriaItem* ACriteriaItem) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxFilterCriteriaItem*>) {
    return Base::Create(ACriteriaItem);
  } else {
    return ::Create<C>(ACriteriaItem);
  }
}

// Entry kinds of a value list.
enum : uint8_t {
  fviAll = 0,
  fviCustom = 1,
  fviBlanks = 2,
  fviNonBlanks = 3,
  fviUser = 4,
  fviValue = 5,
  fviTop = 6,
  fviTopSeparator = 7,
};

struct TkxFilterValueListEntry {
  uint8_t Kind = fviValue;
  Variant Value;
  AnsiString DisplayText;
};

class TkxFilterValueList;
class TkxFilterValueListMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxFilterValueList* Create(TkxFilterCriteria* ACriteria) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxFilterValueList* Create(TkxFilterCriteria* ACriteria) const override;
  };
};
using TkxFilterValueListClass = const TkxFilterValueListMeta*;

// The choices offered for one item (the filter drop-down of a grid column):
// fixed entries, then the distinct values, sorted, each with its text; top
// entries and their separator stand above everything.
class TkxFilterValueList : public TObject {
  KL_CLASS_META_EXTERN(TkxFilterValueList, TObject, TkxFilterValueListMeta)
 public:
  explicit TkxFilterValueList(TkxFilterCriteria* ACriteria) : criteria_(ACriteria) {}
  ~TkxFilterValueList() override { Clear(); }
  // The entry at AIndex against a value and its text (by text or by value).
  virtual int Compare(int AIndex, const Variant& AValue, const AnsiString& ADisplayText);
  virtual void Add(uint8_t AKind, const Variant& AValue, bool AAppendUnsorted,
                   const AnsiString& ADisplayText);
  virtual void Clear();
  // Adds value entries as Add (kind 5, sorted) would one after the other, in
  // one sorted pass: no duplicates, no value a top entry holds, and under
  // MaxValueListCount the values met first.
  void AddValues(const std::vector<TkxFilterValueListEntry>& AValues);
  // True with the index of an equal entry; otherwise AIndex is the insertion point.
  virtual bool Find(const Variant& AValue, const AnsiString& ADisplayText, int& AIndex);
  // The entry that stands for a condition, or -1.
  virtual int GetIndexByCriteriaItem(TkxFilterCriteriaItem* AItem);

  int GetCount() const { return static_cast<int>(entries_.size()); }
  const TkxFilterValueListEntry& GetItem(int AIndex) const { return entries_.at(AIndex); }
  // The first entry of the kind, or -1.
  int IndexOfKind(uint8_t AKind) const;
  TkxFilterCriteria* Criteria() const { return criteria_; }
  bool SortByDisplayText() const { return sortByDisplayText_; }
  void SetSortByDisplayText(bool Value) { sortByDisplayText_ = Value; }
  // The entries compared and moved aside by insertions so far: the work of
  // building the list, which tests count to see it grow as n log n.
  int64_t WorkCount() const { return workCount_; }

 private:
  void Insert(int AIndex, uint8_t AKind, const Variant& AValue, const AnsiString& ADisplayText);

  TkxFilterCriteria* criteria_;
  std::vector<TkxFilterValueListEntry> entries_;
  bool sortByDisplayText_ = false;
  int64_t workCount_ = 0;
};

template <class Base, class C>
TkxFilterValueList* TkxFilterValueListMeta::Ctor<Base, C>::Create(
    TkxFilterCriteria* ACriteria) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxFilterCriteria*>) {
    return Base::Create(ACriteria);
  } else {
    return ::Create<C>(ACriteria);
  }
}

// ---------------------------------------------------------------------------
// The criteria

class TkxFilterCriteria : public TPersistent {
  KL_CLASS_META_EXTERN(TkxFilterCriteria, TPersistent, TPublishedMeta<TMetaClass>)
  KL_PUBLISHED()
 public:
  TkxFilterCriteria();
  ~TkxFilterCriteria() override;

  // Another criteria: its options and wildcards, its tree and its events.
  void Assign(TPersistent* Source) override;

  virtual void Changed();
  virtual void CheckChanges();
  virtual void GetBooleanDisplayText(const Variant& AValue, AnsiString& AText);
  virtual void FormatValue(const Variant& AValue, AnsiString& AText);
  // Applied to every operand text of the machine text; nothing here.
  virtual void FormatFilterTextValue(TkxFilterCriteriaItem* AItem, const Variant& AValue,
                                     AnsiString& AText);
  virtual AnsiString GetFilterCaption();
  virtual void BuildFilterText(bool ADisplay, AnsiString& AText);
  virtual AnsiString GetFilterText();
  // The 32-bit identifier of an item link in the stream; supplied by the
  // criteria that bind items.
  virtual int GetIDByItemLink(TObject* AItemLink);
  virtual TkxFilterCriteriaItemClass GetItemClass();
  virtual void GetItemExpression(TkxFilterCriteriaItem* AItem, bool ADisplay, AnsiString& AText);
  virtual void GetItemLinkText(TkxFilterCriteriaItem* AItem, bool ADisplay, AnsiString& AText);
  virtual void GetOperatorText(TkxFilterCriteriaItem* AItem, bool ADisplay, AnsiString& AText);
  virtual void GetValueText(TkxFilterCriteriaItem* AItem, bool ADisplay, AnsiString& AText);
  virtual TObject* GetItemLinkByID(int AID);
  virtual TkxFilterValueListClass GetValueListClass();
  // Date bounds follow today's date.
  virtual void PrepareItems();
  virtual void PrepareCompareValue(const Variant& AValue, Variant& AResult);
  // The whole stream is read and checked first: an entry type, Boolean
  // operator or operator byte out of its range, an operand that does not fit
  // its operator (Between without exactly two values, In without any) or a
  // damaged count or value raises "Stream read error" and leaves the
  // conditions as they were.
  virtual void ReadData(TStream* AStream);
  virtual void ReadDataCompleted() {}
  virtual void DoChanged();
  virtual void WriteData(TStream* AStream);
  virtual void AssignEvents(TPersistent* Source);
  virtual void AssignCriteria(TkxFilterCriteria* Source);
  virtual TkxFilterCriteriaItem* AddItem(TkxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                         TkxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                         const AnsiString& ADisplayText);
  virtual TkxFilterCriteriaItem* FindItemByItemLink(TObject* AItemLink);
  virtual bool IsEmpty();
  // The ".flt" envelope: the criteria as the Filter of a TFilterWrapper.
  virtual void LoadFromStream(TStream* AStream);
  virtual void RestoreDefaults();
  virtual void SaveToStream(TStream* AStream);
  virtual bool IsValueNull(const Variant& AValue);

  void BeginUpdate() { ++lockCount_; }
  void EndUpdate();
  void CancelUpdate() { --lockCount_; }
  bool IsUpdating() const { return lockCount_ > 0; }
  // Frees every root entry, last first; the root joins with AND again.
  void Clear();
  virtual void RemoveItemByItemLink(TObject* AItemLink);
  // The conditions against a record; a list stops at the first entry that
  // decides it.
  bool IsRecordMatch(int ARecordIndex);
  // One condition against a record: its operator on the prepared record
  // value and operand. A comparison the values do not allow raises, or fails
  // the condition with fcoSoftCompare.
  virtual bool IsItemMatch(TkxFilterCriteriaItem* AItem, int ARecordIndex);
  // The root does not join with AND, or has entries.
  bool HasCriteria() const;

  TkxFilterCriteriaItemList* Root() const { return root_; }
  TkxFilterCriteriaOptions Options() const { return options_; }
  void SetOptions(TkxFilterCriteriaOptions Value);
  char PercentWildcard() const { return percentWildcard_; }
  void SetPercentWildcard(char Value);
  char UnderscoreWildcard() const { return underscoreWildcard_; }
  void SetUnderscoreWildcard(char Value);
  // The entries (conditions and lists) a stream may hold, 0 for any number:
  // ReadData refuses a stream of more with "Stream read error" as soon as the
  // count is passed, before the rest is read.
  int MaxStreamEntries() const { return maxStreamEntries_; }
  void SetMaxStreamEntries(int Value) { maxStreamEntries_ = Value; }
  // The entries and the values of their lists together that a stream may
  // hold, 0 for any number: refused likewise as soon as the count is passed,
  // so that a stream of any size is read or refused at once.
  int MaxStreamCells() const { return maxStreamCells_; }
  void SetMaxStreamCells(int Value) { maxStreamCells_ = Value; }
  int MaxValueListCount() const { return maxValueListCount_; }
  void SetMaxValueListCount(int Value) { maxValueListCount_ = Value; }
  AnsiString DateTimeFormat() const { return dateTimeFormat_; }
  void SetDateTimeFormat(const AnsiString& Value);
  bool SupportedLike() const { return supportedLike_; }
  void SetSupportedLike(bool Value) { supportedLike_ = Value; }
  bool TranslateBetween() const { return translateBetween_; }
  void SetTranslateBetween(bool Value) { translateBetween_ = Value; }
  bool TranslateIn() const { return translateIn_; }
  void SetTranslateIn(bool Value) { translateIn_ = Value; }

  TNotifyEvent OnChanged;

 protected:
  bool ChangedFlag() const { return changed_; }

 private:
  bool EvaluateList(TkxFilterCriteriaItemList* AList, int ARecordIndex);
  void BuildListText(TkxFilterCriteriaItemList* AList, bool ADisplay, AnsiString& AText);
  void PrepareList(TkxFilterCriteriaItemList* AList);
  TkxFilterCriteriaItem* FindInList(TkxFilterCriteriaItemList* AList, TObject* AItemLink);

 public:
  // An entry of the filter stream as read, before it becomes a condition.
  struct TStreamEntry;

 private:
  void AddStreamEntries(TkxFilterCriteriaItemList* AList,
                        const std::vector<TStreamEntry>& AEntries);

  TkxFilterCriteriaItemList* root_ = nullptr;
  TkxFilterCriteriaOptions options_;
  char percentWildcard_ = '%';
  char underscoreWildcard_ = '_';
  int maxValueListCount_ = 0;
  int maxStreamEntries_ = 0;
  int maxStreamCells_ = 0;
  AnsiString dateTimeFormat_;
  bool supportedLike_ = true;
  bool translateBetween_ = false;
  bool translateIn_ = false;
  int lockCount_ = 0;
  bool changed_ = false;
};

// The component whose stream carries a criteria in a ".flt" file: one
// published property, Filter, referring to the criteria.
class TFilterWrapper : public TComponent {
  KL_CLASS_META_EXTERN(TFilterWrapper, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  TFilterWrapper(TComponent* AOwner, TkxFilterCriteria* AFilter)
      : TComponent(AOwner), filter_(AFilter) {}
  TkxFilterCriteria* Filter() const { return filter_; }
  void SetFilter(TkxFilterCriteria* Value) { filter_ = Value; }

 private:
  TkxFilterCriteria* filter_;
};
