// What the data layer needs to talk to datasets: routines over field values
// and ';'-separated field name lists, the registries that pick an adapter by
// dataset class (the most specific registered ancestor), the adapter that
// writes null tests in their SQL form for query datasets, and the adapter
// that positions or requeries a detail dataset.
#pragma once

#include <vector>

#include "DB.h"
#include "StartupTable.h"
#include "kxFilter.h"

// --- Field routines -----------------------------------------------------------

// Whether every key field of a lookup field can be modified (and there is one).
bool CanModifyLookupField(TField* AField);
// A name that is not a valid identifier gets brackets.
void BracketFieldName(AnsiString& AName);
// None: Null; one: its value; several: a variant array of their values.
void ReadFieldValues(TDataSet* ADataSet, const std::vector<TField*>& AFields, Variant& AValues);
// Origin (unless AIgnoreOrigin), else the field name; bracketed when needed.
void FilterNameOfField(TField* AField, bool AIgnoreOrigin, AnsiString& AName);
bool SameFieldNames(const AnsiString& A, const AnsiString& B);
bool FieldAcceptsEditValue(TField* AField, bool AValueIsEnough);
bool FieldHasFormattedText(TField* AField, bool AAsText);
bool HasSeveralFieldNames(const AnsiString& ANames);
int GetFieldNamesCount(const AnsiString& ANames);
void GetFieldNames(const AnsiString& ANames, TStrings* AList);
void WriteFieldValues(TDataSet* ADataSet, const std::vector<TField*>& AFields,
                      const Variant& AValues);

// --- Adapter registries -------------------------------------------------------

class TkxDBAdapterItem;
class TkxDBAdapterItemMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxDBAdapterItem* Create(TClass ADataSetClass) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxDBAdapterItem* Create(TClass ADataSetClass) const override;
  };
};
using TkxDBAdapterItemClass = const TkxDBAdapterItemMeta*;

// Serves datasets of one class and its descendants.
class TkxDBAdapterItem : public TObject {
  KL_CLASS_META_EXTERN(TkxDBAdapterItem, TObject, TkxDBAdapterItemMeta)
 public:
  explicit TkxDBAdapterItem(TClass ADataSetClass) : dataSetClass_(ADataSetClass) {}
  TClass DataSetClass() const { return dataSetClass_; }

 private:
  TClass dataSetClass_;
};

template <class Base, class C>
TkxDBAdapterItem* TkxDBAdapterItemMeta::Ctor<Base, C>::Create(TClass ADataSetClass) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TClass>) {
    return Base::Create(ADataSetClass);
  } else {
    return ::Create<C>(ADataSetClass);
  }
}

// Adapters by dataset class; ancestors stand before their descendants.
class TkxDBAdapterList : public TObject {
  KL_CLASS_EXTERN(TkxDBAdapterList, TObject)
 public:
  ~TkxDBAdapterList() override { Clear(); }
  // The most specific entry for ADataSetClass or an ancestor of it.
  virtual bool Find(TClass ADataSetClass, int& AIndex);
  virtual void Register(TClass ADataSetClass, TkxDBAdapterItemClass AAdapterClass);
  virtual void Unregister(TClass ADataSetClass, TkxDBAdapterItemClass AAdapterClass);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TkxDBAdapterItem* Items(int AIndex) const { return items_.at(AIndex); }

 private:
  std::vector<TkxDBAdapterItem*> items_;
};

// --- SQL null tests -----------------------------------------------------------

// "IS" in place of "=" in machine filter text.
class TkxFilterSQLNullOperator : public TkxFilterNullOperator {
  KX_FILTER_OPERATOR(TkxFilterSQLNullOperator, TkxFilterNullOperator)
  void GetOperatorText(AnsiString& AText) override { AText = "IS"; }
};

// "IS NOT" in place of "<>" in machine filter text.
class TkxFilterSQLNotNullOperator : public TkxFilterNotNullOperator {
  KX_FILTER_OPERATOR(TkxFilterSQLNotNullOperator, TkxFilterNotNullOperator)
  void GetOperatorText(AnsiString& AText) override { AText = "IS NOT"; }
};

// Picks the operator class of a condition for a dataset.
class TkxDBFilterOperatorAdapter : public TkxDBAdapterItem {
  KL_CLASS_EXTERN(TkxDBFilterOperatorAdapter, TkxDBAdapterItem)
 public:
  using TkxDBAdapterItem::TkxDBAdapterItem;
  // Null tests on a dataset whose class name holds "Query" take the SQL form.
  virtual void PrepareOperatorClass(TkxFilterCriteriaItem* AItem, TDataSet* ADataSet,
                                    TkxFilterOperatorClass& AOperatorClass);
};

// Positions a detail dataset on its master's key, or requeries it with the
// key as parameter values.
class TkxDBProviderDetailFilterAdapter : public TkxDBAdapterItem {
  KL_CLASS_EXTERN(TkxDBProviderDetailFilterAdapter, TkxDBAdapterItem)
 public:
  using TkxDBAdapterItem::TkxDBAdapterItem;
  // Whether the dataset's parameters already hold AValues.
  virtual bool IsCurrentQuery(TDataSet* ADataSet, const AnsiString& AParamNames,
                              const Variant& AValues);
  virtual void ReopenWithParams(TDataSet* ADataSet, const AnsiString& AParamNames, bool& AReopened,
                                const Variant& AValues);
  virtual void DetailFirst(TDataSet* ADataSet, const AnsiString& AParamNames, bool& AReopened,
                           bool ASQLMode, const Variant& AValues);
};

// The registries, while their units are started (nil otherwise).
TkxDBAdapterList* FilterOperatorAdapters();
TkxDBAdapterList* DetailFilterAdapters();
// The adapter for the dataset's class, or nil (also for a nil dataset).
TkxDBFilterOperatorAdapter* GetFilterOperatorAdapter(TDataSet* ADataSet);
// Raises "DetailFilterController not found" when none serves the dataset.
TkxDBProviderDetailFilterAdapter* GetDetailFilterAdapter(TDataSet* ADataSet);

// The filter operator registry (with the adapter for every dataset).
extern const TUnitEntry kxDBFilterAdaptersUnit;
// The detail filter registry (with the adapter for every dataset).
extern const TUnitEntry kxDBDetailAdaptersUnit;
