// The dataset lookup editor: the list rows are the records of a dataset
// reached through a data source, the key is the value of one or more key
// fields, the text the value of the list field. It can take its whole
// definition from a lookup field bound to the editor, and offers a grid mode
// in which the list is searched in the dataset instead of being loaded, with
// a cache of key-to-text results. The list itself (columns, data source, data
// controller) comes from the subclass through the virtual operations below.
#pragma once

#include "ControlRef.h"
#include "DB.h"
#include "kxDBDataController.h"
#include "kxDataStorage.h"
#include "kxLookupEdit.h"

class TkxCustomDBLookupEdit;

// Raised when a lookup field defines what the list settings would change.
inline constexpr const char* SkxPropDefByLookup = "Property already defined by lookup field";

// Whether ASource leads to ADataSet: its own dataset, a nested dataset of it,
// or a master of ADataSet reached through master data sources.
bool KxDataSourceReachesDataSet(TDataSource* ASource, TDataSet* ADataSet);

// The key as the key-to-text cache holds it: several key values become one
// text, since arrays cannot be ordered.
Variant LookupCacheKey(const Variant& AKey);

// ---------------------------------------------------------------------------
// TkxCustomDBLookupEditProperties

class TkxCustomDBLookupEditProperties : public TkxCustomLookupEditProperties {
  KL_CLASS_EXTERN(TkxCustomDBLookupEditProperties, TkxCustomLookupEditProperties)
 public:
  explicit TkxCustomDBLookupEditProperties(TPersistent* AOwner);
  void BeforeDestruction() override;
  ~TkxCustomDBLookupEditProperties() override;

  static TkxCustomEditClass ClassGetContainerClass();

  void Assign(TPersistent* Source) override;
  void Changed() override;

  // The table of virtual operations this class adds, in order.
  virtual void BeginListColumnsUpdate() {}
  virtual void AddListColumnForField(const AnsiString& AFieldName) { (void)AFieldName; }
  virtual void SetListColumnFieldNames(const AnsiString& AFieldNames) { (void)AFieldNames; }
  virtual void EndListColumnsUpdate() {}
  virtual TField* GetListColumnField(int AIndex) {
    (void)AIndex;
    return nullptr;
  }
  virtual void GetListColumnFieldName(int AIndex, AnsiString& AName) {
    (void)AIndex;
    AName.clear();
  }
  virtual int FindListColumnIndex(const AnsiString& AFieldName) {
    (void)AFieldName;
    return -1;
  }
  virtual TkxDBDataController* GetListDBDataController() { return nullptr; }
  // Binds the lookup field (or none), then checks for a circular link.
  virtual void UpdateLookupFieldBinding();
  virtual void AddLookupResultColumn();

  // The operations of the lookup base it answers.
  TClass GetLookupDataClass() override;
  int GetEditValueSource(bool AEditFocused) override;
  TAlignment GetDefaultHorzAlignment() override;
  int GetDefaultMaxLength() override;
  bool IsDefinedByLookupField() override { return LookupField() != nullptr; }
  bool IsListFieldKey() override;
  void SetListFieldIndexValue(int AIndex) override;
  void LockListDataController() override;
  void UnlockListDataController() override;
  bool UsesIncrementalFiltering() override;
  int GetStoredListFieldIndex() override;
  int FindListRecordByText(int AItemIndex, const AnsiString& AText, bool APartial) override;
  void GetDisplayTextForKey(const Variant& AKey, AnsiString& AText) override;
  void GetNullKey(Variant& AKey) override;
  // A change of the list's data also empties the key-to-text cache, so rows
  // added or renamed since show their text.
  void ListDataChanged() override;

  // The settings.
  AnsiString KeyFieldNames();
  void SetKeyFieldNames(const AnsiString& Value);
  AnsiString ListFieldNames();
  void SetListFieldNames(const AnsiString& Value);
  bool GridMode() const { return lookupCache_ != nullptr; }
  void SetGridMode(bool Value);

  // The field of the editor's dataset binding; nil when there is none.
  TField* BoundField();
  // The bound field while it is a lookup field.
  TField* LookupField() const { return lookupField_.Get(); }
  // The field of the list column that gives the text; nil without one.
  TField* ListField();
  TDataSet* ListDataSet();
  TkxLookupList* LookupCache() const { return lookupCache_; }
  // The first key field name the open list dataset lacks; empty when it
  // has them all or is not open.
  AnsiString MissingKeyFieldName();
  // Raises the dataset's field-not-found error for such a name.
  void CheckKeyFieldNames();
  // The lookup field no longer defines the list; its private source goes.
  void UnbindLookupField() { BindLookupField(nullptr); }
  int LocateCount() const { return locateCount_; }
  bool IsDefining() const { return defining_; }

 protected:
  // Raises the defined-by-lookup error unless the definition is being copied
  // from the lookup field.
  void CheckNotDefinedByLookup();

 private:
  void BindLookupField(TField* AField);
  void ClearLookupCache();

  int locateCount_ = 0;
  TControlRef<TField> lookupField_;
  TkxLookupList* lookupCache_ = nullptr;
  TDataSource* dataSource_ = nullptr;
  bool defining_ = false;
  // Set while this object moves the list dataset itself.
  bool inOwnLocate_ = false;
  bool bindingLookupField_ = false;
};

// ---------------------------------------------------------------------------
// TkxCustomDBLookupEditLookupData

class TkxCustomDBLookupEditLookupData : public TkxCustomLookupEditLookupData {
  KL_CLASS_EXTERN(TkxCustomDBLookupEditLookupData, TkxCustomLookupEditLookupData)
 public:
  using TkxCustomLookupEditLookupData::TkxCustomLookupEditLookupData;
  // The key is the record's key field values.
  void SetCurrentKeyFromRecord(int ARecordIndex) override;
  void LocateCurrentKey() override;
  // Checks the key field names first.
  void DropDown() override;
};

// ---------------------------------------------------------------------------
// TkxCustomDBLookupEdit

class TkxCustomDBLookupEdit : public TkxCustomLookupEdit {
  KL_CLASS_EXTERN(TkxCustomDBLookupEdit, TkxCustomLookupEdit)
 public:
  using TkxCustomLookupEdit::TkxCustomLookupEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();

  TkxCustomDBLookupEditProperties* ActiveProperties() {
    return static_cast<TkxCustomDBLookupEditProperties*>(GetActiveProperties());
  }
  void BeforeDestruction() override;
  bool IsValidChar(char Key) override;
  void LookupItemToEditValue(const Variant& AKey, Variant& AEditValue) override {
    AEditValue = AKey;
  }
};
