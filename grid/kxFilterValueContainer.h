// The value editors of filter conditions. A condition's values are typed in
// an editor that matches the filtered item's own editor kind; for each kind
// an adapter class decides which editor to create, how its settings follow
// the item's, how a value goes into and out of it, which operators the kind
// offers and whether a value fits the item's value type. The adapters are
// found by the item's properties class in one program-wide registry.
#pragma once

#include "StartupTable.h"
#include "SysUtils.h"
#include "kxClasses.h"
#include "kxEdit.h"
#include "kxValueTypes.h"

class TkxInplaceEditList;

// The filter builder's failures ("Invalid value", "Can't build filter from source").
KL_EXCEPTION(EkxFilterControlError, Exception)

// The operators a condition row offers, one byte each. Codes 9 and 10 are
// equal and not equal with a Null value; the date codes need no value.
enum TkxFilterConditionOperator : uint8_t {
  copNone,
  copEqual,
  copNotEqual,
  copLess,
  copLessEqual,
  copGreater,
  copGreaterEqual,
  copLike,
  copNotLike,
  copIsBlank,
  copIsNotBlank,
  copBetween,
  copNotBetween,
  copInList,
  copNotInList,
  copYesterday,
  copToday,
  copTomorrow,
  copLastWeek,
  copLastMonth,
  copLastYear,
  copThisWeek,
  copThisMonth,
  copThisYear,
  copNextWeek,
  copNextMonth,
  copNextYear
};
inline constexpr int kFilterConditionOperatorCount = 27;
using TkxFilterConditionOperators = TSet<TkxFilterConditionOperator, 32>;

// The codes AFirst to ALast.
TkxFilterConditionOperators FilterConditionOperatorRange(TkxFilterConditionOperator AFirst,
                                                         TkxFilterConditionOperator ALast);

// The class-level operations of an adapter; the adapters keep no data.
class TkxCustomFilterEditHelperMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;

  // Clears OnButtonClick, OnChange, OnEditValueChanged and OnValidate.
  virtual void DetachPropertiesEvents(TkxCustomEditProperties* AProperties) const;
  // Derives AEdit's active properties from the item's ASource.
  virtual void PrepareValueEditor(TkxCustomEdit* AEdit, TkxCustomEditProperties* ASource) const;
  // Drop-down and spin editors keep their buttons.
  virtual bool KeepsButtons(TkxCustomEditProperties* AProperties) const;
  virtual TkxCustomEditClass GetValueEditorClass() const { return nullptr; }
  // The value of AEdit and its text as the item's AProperties show it.
  virtual void ReadEditorValue(TkxCustomEdit* AEdit, TkxCustomEditProperties* AProperties,
                               AnsiString& AText, Variant& AValue) const;
  // AExtended: the filter builder's set; else the one-item dialog's.
  virtual TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                          bool AExtended) const;
  virtual void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                       TkxCustomEditProperties* ASource, bool AKeepButtons) const;
  // Converts AValue in place to AValueType's variant type; false when it cannot.
  virtual bool AcceptsValue(TkxValueTypeClass AValueType, Variant& AValue) const;
  virtual void WriteEditorValue(TkxCustomEdit* AEdit, TkxCustomEditProperties* AProperties,
                                const Variant& AValue) const;
  // The builder draws the stored text of a value instead of the value.
  virtual bool UsesValueText() const { return false; }
};
using TkxCustomFilterEditHelperClass = const TkxCustomFilterEditHelperMeta*;

class TkxCustomFilterEditHelper : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomFilterEditHelper, TObject, TkxCustomFilterEditHelperMeta)
 public:
  TkxCustomFilterEditHelper() = delete;
};

// Declares an adapter class whose operations are those of its metaclass Cls##Meta.
#define KX_FILTER_EDIT_HELPER(Cls, Parent) \
  class Cls : public Parent {              \
    KL_CLASS_META(Cls, Parent, Cls##Meta)  \
   public:                                 \
    Cls() = delete;                        \
  };

class TkxFilterTextEditHelperMeta : public TkxCustomFilterEditHelperMeta {
 public:
  using TkxCustomFilterEditHelperMeta::TkxCustomFilterEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
  void WriteEditorValue(TkxCustomEdit* AEdit, TkxCustomEditProperties* AProperties,
                        const Variant& AValue) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterTextEditHelper, TkxCustomFilterEditHelper)

class TkxFilterMemoHelperMeta : public TkxFilterTextEditHelperMeta {
 public:
  using TkxFilterTextEditHelperMeta::TkxFilterTextEditHelperMeta;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterMemoHelper, TkxFilterTextEditHelper)

class TkxFilterMaskEditHelperMeta : public TkxFilterTextEditHelperMeta {
 public:
  using TkxFilterTextEditHelperMeta::TkxFilterTextEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterMaskEditHelper, TkxFilterTextEditHelper)

class TkxFilterComboBoxHelperMeta : public TkxFilterMaskEditHelperMeta {
 public:
  using TkxFilterMaskEditHelperMeta::TkxFilterMaskEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterComboBoxHelper, TkxFilterMaskEditHelper)

// A two-entry fixed list: the checked text, then the unchecked one.
class TkxFilterCheckBoxHelperMeta : public TkxCustomFilterEditHelperMeta {
 public:
  using TkxCustomFilterEditHelperMeta::TkxCustomFilterEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  void ReadEditorValue(TkxCustomEdit* AEdit, TkxCustomEditProperties* AProperties,
                       AnsiString& AText, Variant& AValue) const override;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
  void WriteEditorValue(TkxCustomEdit* AEdit, TkxCustomEditProperties* AProperties,
                        const Variant& AValue) const override;
  bool UsesValueText() const override { return true; }
};
KX_FILTER_EDIT_HELPER(TkxFilterCheckBoxHelper, TkxCustomFilterEditHelper)

class TkxFilterCalcEditHelperMeta : public TkxFilterMaskEditHelperMeta {
 public:
  using TkxFilterMaskEditHelperMeta::TkxFilterMaskEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterCalcEditHelper, TkxFilterMaskEditHelper)

class TkxFilterDateEditHelperMeta : public TkxFilterMaskEditHelperMeta {
 public:
  using TkxFilterMaskEditHelperMeta::TkxFilterMaskEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterDateEditHelper, TkxFilterMaskEditHelper)

class TkxFilterCurrencyEditHelperMeta : public TkxFilterTextEditHelperMeta {
 public:
  using TkxFilterTextEditHelperMeta::TkxFilterTextEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterCurrencyEditHelper, TkxFilterTextEditHelper)

class TkxFilterSpinEditHelperMeta : public TkxFilterMaskEditHelperMeta {
 public:
  using TkxFilterMaskEditHelperMeta::TkxFilterMaskEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterSpinEditHelper, TkxFilterMaskEditHelper)

class TkxFilterImageComboBoxHelperMeta : public TkxFilterComboBoxHelperMeta {
 public:
  using TkxFilterComboBoxHelperMeta::TkxFilterComboBoxHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterImageComboBoxHelper, TkxFilterComboBoxHelper)

// The value editor starts at midnight.
class TkxFilterTimeEditHelperMeta : public TkxFilterSpinEditHelperMeta {
 public:
  using TkxFilterSpinEditHelperMeta::TkxFilterSpinEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  void PrepareValueEditor(TkxCustomEdit* AEdit, TkxCustomEditProperties* ASource) const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterTimeEditHelper, TkxFilterSpinEditHelper)

// A plain text editor: the most-recently-used list is not offered.
class TkxFilterMRUEditHelperMeta : public TkxFilterTextEditHelperMeta {
 public:
  using TkxFilterTextEditHelperMeta::TkxFilterTextEditHelperMeta;
  bool KeepsButtons(TkxCustomEditProperties*) const override { return false; }
};
KX_FILTER_EDIT_HELPER(TkxFilterMRUEditHelper, TkxFilterTextEditHelper)

class TkxFilterHyperLinkEditHelperMeta : public TkxFilterTextEditHelperMeta {
 public:
  using TkxFilterTextEditHelperMeta::TkxFilterTextEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
};
KX_FILTER_EDIT_HELPER(TkxFilterHyperLinkEditHelper, TkxFilterTextEditHelper)

// The value is a lookup key: never tested against the item's value type.
class TkxFilterLookupComboBoxHelperMeta : public TkxFilterComboBoxHelperMeta {
 public:
  using TkxFilterComboBoxHelperMeta::TkxFilterComboBoxHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  void ReadEditorValue(TkxCustomEdit* AEdit, TkxCustomEditProperties* AProperties,
                       AnsiString& AText, Variant& AValue) const override;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
  bool AcceptsValue(TkxValueTypeClass, Variant&) const override { return true; }
};
KX_FILTER_EDIT_HELPER(TkxFilterLookupComboBoxHelper, TkxFilterComboBoxHelper)

// A fixed list of the radio items' captions.
class TkxFilterRadioGroupHelperMeta : public TkxCustomFilterEditHelperMeta {
 public:
  using TkxCustomFilterEditHelperMeta::TkxCustomFilterEditHelperMeta;
  TkxCustomEditClass GetValueEditorClass() const override;
  void ReadEditorValue(TkxCustomEdit* AEdit, TkxCustomEditProperties* AProperties,
                       AnsiString& AText, Variant& AValue) const override;
  TkxFilterConditionOperators GetAllowedOperators(TkxCustomEditProperties* AProperties,
                                                  bool AExtended) const override;
  void PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                               TkxCustomEditProperties* ASource, bool AKeepButtons) const override;
  void WriteEditorValue(TkxCustomEdit* AEdit, TkxCustomEditProperties* AProperties,
                        const Variant& AValue) const override;
  bool UsesValueText() const override { return true; }
};
KX_FILTER_EDIT_HELPER(TkxFilterRadioGroupHelper, TkxCustomFilterEditHelper)

// The adapters by editor properties class. Every operation takes the class
// parent of the class it is given, so a registration covers the parent's
// whole branch: registering the date editor's properties stores their custom
// base, below which every properties class finds the date adapter.
class TkxFilterEditsController : public TkxRegisteredClassList {
  KL_CLASS_EXTERN(TkxFilterEditsController, TkxRegisteredClassList)
 public:
  bool FindIndex(TClass AClass, int& Index) const override;
  void Register(TClass AClass, TClass AAssociatedClass) override;
  void Unregister(TClass AClass, TClass AAssociatedClass) override;
  // The adapter of APropertiesClass; nil when none is registered.
  TkxCustomFilterEditHelperClass Find(TClass APropertiesClass) const;
};

// The program's registry, made by the unit's start-up (nil before and after).
TkxFilterEditsController* GetFilterAdapterRegistry();

// A value editor for a condition on an item with AProperties: a new one
// without owner when AEditList is nil, else AEditList's editor cached for the
// editor class's properties class; prepared by AAdapter either way.
TkxCustomEdit* CreateValueEditor(TkxCustomFilterEditHelperClass AAdapter,
                                 TkxCustomEditProperties* AProperties,
                                 TkxInplaceEditList* AEditList);

// Checks and converts a value typed for an item of AValueType: an empty text
// of a non-string item becomes Null; a value that does not convert raises
// EkxFilterControlError "Invalid value" after AEdit took the focus. Like and
// not like take any text.
void ValidateConditionValue(TkxCustomEdit* AEdit, Variant& AValue,
                            TkxFilterConditionOperator AOperator,
                            TkxCustomFilterEditHelperClass AAdapter, TkxValueTypeClass AValueType);

// The display word of a condition code 1 to 26 (the code's low 7 bits); empty
// for 0 and for any other code.
AnsiString GetConditionOperatorText(int ACode);

// Registers the fifteen adapters (after the editor kinds' units).
extern const TUnitEntry kxFilterValueContainerUnit;
