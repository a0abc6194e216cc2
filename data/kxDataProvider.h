// The data provider between a data controller and the place its records come
// from: the controller's own store (this base), a dataset (the dataset
// provider overrides most operations) or a custom data source object. It
// keeps the editing state, answers what the outside source allows, moves
// through it in grid mode and turns its notifications into controller calls.
#pragma once

#include "kxDataFields.h"
#include "kxVariants.h"

class TkxCustomDataController;
class TkxCustomDataProvider;
class TkxCustomDataSource;

// Marks that no record is being edited. -1 and the other negative numbers are
// internal record indexes.
inline constexpr int NoEditingRecord = -2147483647;

// A record source of the program's own kind: the controller stores one handle
// per record (in its key data field) and asks the source for the values.
class TkxCustomDataSource : public TObject {
  KL_CLASS_EXTERN(TkxCustomDataSource, TObject)
 public:
  using TRecordHandle = intptr_t;
  using TItemHandle = intptr_t;

  ~TkxCustomDataSource() override;

  // The provider looks the returned handle up in the controller's store, so an implementation adds
  // it there, for instance with AddRecordHandle, before returning.
  virtual TRecordHandle AppendRecord() = 0;
  virtual void DeleteRecord(TRecordHandle AHandle) = 0;
  // Gets the record index and not a handle, unlike the neighbouring methods.
  virtual bool GetDetailHasChildren(int ARecordIndex, int ARelationIndex) {
    (void)ARecordIndex;
    (void)ARelationIndex;
    return false;
  }
  // By default the text is the value turned into a string; override it where the two differ.
  virtual AnsiString GetDisplayText(TRecordHandle AHandle, TItemHandle AItemHandle) {
    return VarToStr(GetValue(AHandle, AItemHandle));
  }
  // Whether a value is present; P is then the raw value.
  virtual bool GetValuePointer(TRecordHandle AHandle, TItemHandle AItemHandle, const void*& P) {
    (void)AHandle;
    (void)AItemHandle;
    // With this default the provider's CompareRawValues takes each value from the source as null,
    // so raw comparison needs an override.
    P = nullptr;
    return false;
  }
  virtual TItemHandle GetItemHandle(int AItemIndex);
  // While this is false the provider calls AppendRecord for insertions. A source that returns true
  // should also override InsertRecord, whose default appends too.
  virtual bool IsInsertSupported() { return false; }
  virtual Variant GetRecordId(TRecordHandle AHandle) {
    (void)AHandle;
    return Null();
  }
  virtual Variant GetValue(TRecordHandle AHandle, TItemHandle AItemHandle) = 0;
  virtual TRecordHandle InsertRecord(TRecordHandle ABeforeHandle) {
    (void)ABeforeHandle;
    return AppendRecord();
  }
  virtual bool IsNativeCompare() { return false; }
  virtual bool IsCustomCompare() { return false; }
  // The provider's SupportsRecordKeys gives this answer, so it belongs together with an override
  // of GetRecordId, which returns Null by default.
  virtual bool IsRecordIdSupported() { return false; }
  // Reports every record through AddHandle.
  virtual void LoadRecordHandles() {}
  // Fetches both values as variants on each call. A source that can compare its records more
  // cheaply overrides this.
  virtual int CompareValues(TRecordHandle AHandle1, TRecordHandle AHandle2,
                            TItemHandle AItemHandle) {
    return VarCompare(GetValue(AHandle1, AItemHandle), GetValue(AHandle2, AItemHandle));
  }
  virtual void SetRecordCount(int ACount) { (void)ACount; }
  virtual void SetValue(TRecordHandle AHandle, TItemHandle AItemHandle, const Variant& AValue) = 0;

  // The controller of the current (else the owning) provider, or nil.
  TkxCustomDataController* DataController() const;
  // The current provider goes before the owner, so with a shared source the handle lookups use the
  // controller of the provider that is asking.
  TkxCustomDataProvider* Provider() const { return current_ ? current_ : owner_; }
  TkxCustomDataProvider* CurrentProvider() const { return current_; }
  void SetCurrentProvider(TkxCustomDataProvider* Value) { current_ = Value; }
  TkxCustomDataProvider* OwnerProvider() const { return owner_; }
  void SetOwnerProvider(TkxCustomDataProvider* Value) { owner_ = Value; }

  // The handle of a record (its key data field), the record of a handle
  // (linear; -1) and a new record holding a handle.
  TRecordHandle GetRecordHandle(int ARecordIndex) const;
  int GetRecordIndexByHandle(TRecordHandle AHandle) const;
  int AddRecordHandle(TRecordHandle AHandle);

 private:
  // Neither provider is owned. Each clears its own links here when it is destroyed or switches to
  // another source, so the pointers do not outlive it.
  TkxCustomDataProvider* current_ = nullptr;
  TkxCustomDataProvider* owner_ = nullptr;
};

// Adds a virtual constructor to the metaclass, so code that holds a provider class as a value can
// create an instance without knowing its type.
class TkxCustomDataProviderMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomDataProvider* Create(TkxCustomDataController* ADataController) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    // Overridden for each concrete class C; the definition at the end of the file decides whether
    // C can be created at all.
    TkxCustomDataProvider* Create(TkxCustomDataController* ADataController) const override;
  };
};
using TkxCustomDataProviderClass = const TkxCustomDataProviderMeta*;

// Editing has two levels: editingRecordIndex_ names the record, itemEditing_ tells that one of its
// items has pending data. modified_ and inserting_ qualify the record level, and ResetEditing
// clears all of them together. The controller is not owned.
class TkxCustomDataProvider : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomDataProvider, TObject, TkxCustomDataProviderMeta)
 public:
  explicit TkxCustomDataProvider(TkxCustomDataController* ADataController)
      : dataController_(ADataController) {}
  ~TkxCustomDataProvider() override;

  // What the source is and allows.
  virtual bool IsCustomDataSourceSupported() { return true; }
  virtual bool IsGridMode() { return false; }
  // A provider that answers true keeps no saved copy in BeginEditing and skips the automatic post
  // in BeginInserting, so it has to handle restoring and posting itself.
  virtual bool IsDataSourceOpen() { return false; }
  virtual bool IsDataSourceBusy() { return false; }
  virtual bool SupportsRecordKeys();
  virtual bool IsSyncMode() { return false; }
  virtual bool IsActive() { return customDataSource_ != nullptr; }
  virtual bool IsStructureAvailable() { return false; }
  virtual bool IsBOF() { return true; }
  virtual bool IsItemEditing() { return itemEditing_; }
  // Compares with the marker and not with zero, because the new item record is edited under a
  // negative index.
  virtual bool IsEditing() { return editingRecordIndex_ != NoEditingRecord; }
  virtual bool IsEOF() { return true; }
  virtual bool IsGridModeInserting() { return false; }
  // Needs both the record and the flag, so a leftover flag without an edited record does not count
  // as an insert.
  virtual bool IsInserting() { return IsEditing() && inserting_; }
  virtual bool IsModified() { return modified_; }
  virtual void RecordAppended(int ARecordIndex) { (void)ARecordIndex; }
  // Moving through the outside source.
  virtual void First() { fieldsRecreated_ = false; }
  virtual void Prior() {}
  virtual void Next() {}
  virtual void Last() {}
  virtual void MoveBy(int ADistance) { (void)ADistance; }
  virtual void Scroll(int ADistance) { (void)ADistance; }
  virtual void SavePosition() {}
  virtual void RestorePosition() {}
  virtual bool CanAppend() { return CanModify(); }
  // Depends on the record count and not on CanModify, so a read-only provider has to override this
  // as well.
  virtual bool CanDelete();
  virtual bool CanInitEditing(int ARecordIndex);
  virtual bool CanInsert() { return CanModify(); }
  // CanAppend and CanInsert follow this answer by default, so returning false here closes both.
  virtual bool CanModify() { return true; }
  // Editing.
  virtual void Append() { BeginInserting(true); }
  virtual void Cancel();
  virtual void Delete();
  virtual void DeleteRecords(const std::vector<int>& AList);
  virtual void DeleteSelection();
  // Goes through DoEdit to BeginEditing, each of them virtual, so a derived provider can step in
  // before the edit starts or replace the way it starts.
  virtual void Edit() { DoEdit(); }
  virtual Variant GetEditValue(int ARecordIndex, TkxCustomDataField* AField, int AValueSource);
  virtual void Insert() { BeginInserting(false); }
  virtual void Post();
  virtual void UpdateData();
  virtual bool SetEditValue(int ARecordIndex, TkxCustomDataField* AField, const Variant& AValue,
                            int AValueSource);
  virtual void AssignItemValue(int ARecordIndex, TkxCustomDataField* AField, const Variant& AValue);
  virtual void InitNewRecord(int ARecordIndex, const std::vector<Variant>& AGroupingValues);
  virtual void BeginEditing();
  virtual void BeginInserting(bool AAppend);
  virtual void ResetItemEditing() { itemEditing_ = false; }
  virtual void ResetEditing();
  virtual void ResetModified() { modified_ = false; }
  virtual void SetItemEditing() { itemEditing_ = true; }
  virtual void DoEdit() { BeginEditing(); }
  virtual void SetModified() { modified_ = true; }
  // Calls nest and must be paired, since nothing keeps the counter from falling below zero.
  virtual void BeginLocate() { ++locateCount_; }
  virtual void EndLocate() { --locateCount_; }
  // Calls nest: after two calls of Freeze and one of Unfreeze the count is 1 and IsFrozen still
  // answers true.
  virtual void Freeze() { ++freezeCount_; }
  virtual void Unfreeze() { --freezeCount_; }
  // The custom data source's records and values; neutral answers without one.
  virtual int AppendRecord();
  virtual void DeleteRecord(int ARecordIndex);
  virtual bool HasDetailChildren(int ARecordIndex, int ARelationIndex);
  virtual AnsiString GetDisplayText(int ARecordIndex, TkxCustomDataField* AField);
  virtual AnsiString GetGridModeDisplayText(int ARecordIndex, TkxCustomDataField* AField);
  virtual Variant GetGridModeValue(int ARecordIndex, TkxCustomDataField* AField);
  virtual Variant GetRecordId(int ARecordIndex);
  virtual int GetCurrentRecordIndex() { return -1; }
  virtual Variant GetValue(int ARecordIndex, TkxCustomDataField* AField);
  virtual TkxValueDefReaderClass GetValueDefReaderClass();
  virtual int InsertRecord(int ARecordIndex);
  virtual void LoadGridModeBuffer() {}
  // Accepts internal records as well as those of the source and compares raw values, while
  // CompareRecords leaves the whole comparison to the source and gives 0 without one.
  virtual int CompareRawValues(int ARecordIndex1, int ARecordIndex2, TkxCustomDataField* AField);
  virtual int CompareRecords(int ARecordIndex1, int ARecordIndex2, TkxCustomDataField* AField);
  virtual void SetDisplayText(int ARecordIndex, TkxCustomDataField* AField,
                              const AnsiString& AText);
  virtual void SetRecordCount(int ACount);
  virtual void SetValue(int ARecordIndex, TkxCustomDataField* AField, const Variant& AValue);
  // Notifications of the outside source.
  virtual void ActiveChanged(bool AActive);
  virtual void DataChanged(int AKind, int AItemIndex, int ARecordIndex);
  virtual void DataScrolled(int ADistance);
  virtual void LayoutChanged(int AKind);

  // Non-virtual helpers.
  void DeleteSavedRecord();
  // Keeps a copy of the record's values in an internal record.
  void SaveRecord(int ARecordIndex);
  int AddRecordHandle(TkxCustomDataSource::TRecordHandle AHandle);
  void LoadDataSourceRecordHandles();
  void SetCustomDataSource(TkxCustomDataSource* ASource);
  // The controller forgets the internal records (the store cleared them).
  void ForgetSavedRecord() { savedRecordIndex_ = 0; }

  TkxCustomDataController* DataController() const { return dataController_; }
  TkxCustomDataSource* CustomDataSource() const { return customDataSource_; }
  int EditingRecordIndex() const { return editingRecordIndex_; }
  // Sets the bare index: no copy is saved for Cancel and no neighbours are recorded, as
  // BeginEditing would do.
  void SetEditingRecordIndex(int Value) { editingRecordIndex_ = Value; }
  int PrevEditingRecordIndex() const { return prevEditingRecordIndex_; }
  int NextEditingRecordIndex() const { return nextEditingRecordIndex_; }
  // Post stores the index of the appended record here. ResetEditing leaves it alone, so it stays
  // readable after the post until ForgetInsertedRecord is called.
  int InsertedRecordIndex() const { return insertedRecordIndex_; }
  void ForgetInsertedRecord() { insertedRecordIndex_ = -1; }
  // The bare flag; IsInserting also requires an edited record.
  bool Inserting() const { return inserting_; }
  int LocateCount() const { return locateCount_; }
  int FreezeCount() const { return freezeCount_; }
  bool IsFrozen() const { return freezeCount_ > 0; }
  bool FieldsRecreated() const { return fieldsRecreated_; }
  void SetFieldsRecreated(bool Value) { fieldsRecreated_ = Value; }
  int SavedRecordIndex() const { return savedRecordIndex_; }
  bool OutsideInsert() const { return outsideInsert_; }
  void SetOutsideInsert(bool Value) { outsideInsert_ = Value; }
  bool GroupingActive() const { return groupingActive_; }
  void SetGroupingActive(bool Value) { groupingActive_ = Value; }
  bool DataChangedLocked() const { return dataChangedLocked_; }
  void SetDataChangedLocked(bool Value) { dataChangedLocked_ = Value; }

 private:
  TkxCustomDataSource::TItemHandle ItemHandleOf(TkxCustomDataField* AField);
  // Returns the source after making this provider its current one, or null when there is none. Use
  // it before the source needs the controller.
  TkxCustomDataSource* Source();

  // While set, Post and UpdateData first ask the controller for the pending item data.
  bool itemEditing_ = false;
  TkxCustomDataSource* customDataSource_ = nullptr;
  // Set by Post while it appends a record, so that DataChanged does not end the insert halfway.
  bool dataChangedLocked_ = false;
  TkxCustomDataController* dataController_;
  int editingRecordIndex_ = NoEditingRecord;
  // Record indexes of the neighbouring rows. BeginEditing fills one of the two, and ResetEditing
  // sets both back to the marker.
  int prevEditingRecordIndex_ = NoEditingRecord;
  int nextEditingRecordIndex_ = NoEditingRecord;
  int insertedRecordIndex_ = -1;
  bool inserting_ = false;
  int locateCount_ = 0;
  int freezeCount_ = 0;
  // Decides in Post whether an insert is stored or cancelled.
  bool modified_ = false;
  bool fieldsRecreated_ = false;
  // 0 can stand for none although it is a valid ordinary index, because the copies are internal
  // records with negative indexes.
  int savedRecordIndex_ = 0;
  bool outsideInsert_ = false;
  bool groupingActive_ = false;
};

template <class Base, class C>
TkxCustomDataProvider* TkxCustomDataProviderMeta::Ctor<Base, C>::Create(
    TkxCustomDataController* ADataController) const {
  // Creating an abstract class, or one without a constructor taking a controller, would not
  // compile. The branch is therefore chosen at compile time and such classes pass the call on to
  // Base.
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomDataController*>) {
    return Base::Create(ADataController);
  } else {
    // The leading :: selects the free function template; a plain Create would find this member
    // instead.
    return ::Create<C>(ADataController);
  }
}
