// The record store under the data controller: value definitions place one
// value of one value type at a fixed offset in every record buffer, and the
// store owns the buffers and reads and writes values through them.
//
// A record buffer is a flat block, allocated on first write and zero-filled:
// byte 0 holds flags (bit 0: an internal record slot in use); then each stored
// definition's area: an assigned byte (0 = Null), the value slot and, when the
// definition keeps a display text, a text slot. Sorting compares the slots in
// place.
//
// Record indexes 0 and up are normal records; -1, -2... are internal records
// (scratch records of the controller), which use the internal twins of the
// definitions and so hold every value even when normal records keep stored
// values only.
#pragma once

#include <functional>
#include <vector>

#include "kxValueTypes.h"

class TkxDataStorage;
class TkxValueDef;
class TkxValueDefs;

// Class references of definitions: a virtual constructor taking the list and the value type.
class TkxValueDefMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxValueDef* Create(TkxValueDefs* AOwner, TkxValueTypeClass AValueTypeClass) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxValueDef* Create(TkxValueDefs* AOwner, TkxValueTypeClass AValueTypeClass) const override;
  };
};
using TkxValueDefClass = const TkxValueDefMeta*;

using TkxRecordBuffer = uint8_t*;

// One value of one type in every record of a definition list.
class TkxValueDef : public TPersistent {
  KL_CLASS_META_EXTERN(TkxValueDef, TPersistent, TkxValueDefMeta)
 public:
  TkxValueDef(TkxValueDefs* AOwner, TkxValueTypeClass AValueTypeClass)
      : owner_(AOwner), valueTypeClass_(AValueTypeClass) {}
  ~TkxValueDef() override;
  // Leaves the list, which takes the definition's area out of every record.
  void BeforeDestruction() override;

  virtual TObject* GetLinkObject() { return linkObject_; }
  // Stored, or every definition is stored because the store keeps more than stored values.
  virtual bool IsStored();
  virtual void SetLinkObject(TObject* Value) { linkObject_ = Value; }
  // Copies Stored and TextStored.
  void Assign(TPersistent* Source) override;

  TkxValueDefs* ValueDefs() const { return owner_; }
  TkxValueTypeClass ValueTypeClass() const { return valueTypeClass_; }
  bool Stored() const { return stored_; }
  void SetStored(bool Value);
  bool TextStored() const { return textStored_; }
  void SetTextStored(bool Value);
  TObject* LinkObject() { return GetLinkObject(); }
  int Offset() const { return offset_; }
  int DataSize() const { return dataSize_; }
  int BufferSize() const { return bufferSize_; }
  bool IsString() const { return valueTypeClass_->HoldsString(); }

  // Record-level access; Buffer is a whole record buffer of the definition's list.
  Variant GetValue(TkxRecordBuffer Buffer);
  // Null empties the value; anything else is converted (a failed conversion
  // raises and leaves the value as it was).
  void SetValue(TkxRecordBuffer Buffer, const Variant& Value);
  AnsiString GetDisplayText(TkxRecordBuffer Buffer);
  void SetDisplayText(TkxRecordBuffer Buffer, const AnsiString& Text);
  // Null equals Null and sorts before any value.
  int CompareRecordValues(TkxRecordBuffer Buffer1, TkxRecordBuffer Buffer2);
  // The same on values resolved by TkxDataStorage::GetValuePointer.
  int CompareValues(bool IsNull1, bool IsNull2, const void* P1, const void* P2);
  // Releases the value and the text the buffer holds for a stored definition.
  void FreeValue(TkxRecordBuffer Buffer);

 protected:
  uint8_t* ValueSlot(TkxRecordBuffer Buffer) const { return Buffer + offset_ + 1; }
  uint8_t* TextSlot(TkxRecordBuffer Buffer) const { return Buffer + offset_ + 1 + dataSize_; }

 private:
  friend class TkxValueDefs;
  friend class TkxDataStorage;
  void Prepare(int& RunningOffset);
  void Leave();

  TkxValueDefs* owner_;
  TkxValueTypeClass valueTypeClass_;
  bool stored_ = true;
  bool textStored_ = false;
  TObject* linkObject_ = nullptr;
  int offset_ = 0;
  int dataSize_ = 0;
  int bufferSize_ = 0;
};

template <class Base, class C>
TkxValueDef* TkxValueDefMeta::Ctor<Base, C>::Create(TkxValueDefs* AOwner,
                                                    TkxValueTypeClass AValueTypeClass) const {
  if constexpr (std::is_abstract_v<C> ||
                !std::is_constructible_v<C, TkxValueDefs*, TkxValueTypeClass>) {
    return Base::Create(AOwner, AValueTypeClass);
  } else {
    return ::Create<C>(AOwner, AValueTypeClass);
  }
}

// The twin of a definition in the internal records: always stored; its link
// is the definition it shadows.
class TkxInternalValueDef : public TkxValueDef {
  KL_CLASS_EXTERN(TkxInternalValueDef, TkxValueDef)
 public:
  using TkxValueDef::TkxValueDef;
  // The data field of the shadowed definition, or nil.
  TObject* GetLinkObject() override;
  bool IsStored() override { return true; }
  TkxValueDef* ShadowedDef() { return static_cast<TkxValueDef*>(TkxValueDef::GetLinkObject()); }
};

// An ordered list of definitions and the record layout they make.
class TkxValueDefs : public TObject {
  KL_CLASS_EXTERN(TkxValueDefs, TObject)
 public:
  explicit TkxValueDefs(TkxDataStorage* ADataStorage) : dataStorage_(ADataStorage) {}
  ~TkxValueDefs() override;
  // Frees the definitions while the list is whole (the store lays it out again as each goes).
  void BeforeDestruction() override;

  // A new definition with its area added at the end of every record, reading Null.
  TkxValueDef* Add(TkxValueTypeClass AValueTypeClass, bool AStored, bool ATextStored,
                   TObject* ALinkObject);
  // Frees every definition, last first.
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TkxValueDef* Items(int Index) const;
  int StoredCount() const;
  int RecordOffset() const { return recordOffset_; }
  int RecordSize() const { return recordSize_; }
  TkxDataStorage* DataStorage() const { return dataStorage_; }

 protected:
  virtual void Changed(TkxValueDef* AValueDef, bool AIsTextStoredChange);
  virtual TkxValueDefClass GetValueDefClass() { return &TkxValueDef::StaticClass(); }
  // Lays the definitions out from StartOffset on.
  virtual void Prepare(int AStartOffset);

 private:
  friend class TkxValueDef;
  friend class TkxDataStorage;
  // Called as the definition leaves (its destructor).
  void Remove(TkxValueDef* AValueDef);

  TkxDataStorage* dataStorage_;
  std::vector<TkxValueDef*> items_;
  int recordOffset_ = 1;
  int recordSize_ = 1;
};

class TkxInternalValueDefs : public TkxValueDefs {
  KL_CLASS_EXTERN(TkxInternalValueDefs, TkxValueDefs)
 public:
  using TkxValueDefs::TkxValueDefs;
  // The twin of AValueDef (searching from the last), or nil.
  TkxInternalValueDef* FindByShadowedDef(TkxValueDef* AValueDef) const;
  void RemoveByShadowedDef(TkxValueDef* AValueDef);

 protected:
  TkxValueDefClass GetValueDefClass() override { return &TkxInternalValueDef::StaticClass(); }
};

// The source a record is filled from.
class TkxValueDefReader : public TObject {
  KL_CLASS_EXTERN(TkxValueDefReader, TObject)
 public:
  TkxValueDefReader() = default;
  virtual AnsiString GetDisplayText(TkxValueDef* AValueDef) {
    (void)AValueDef;
    return AnsiString();
  }
  virtual Variant GetValue(TkxValueDef* AValueDef) {
    (void)AValueDef;
    return Null();
  }
  virtual bool IsInternalValueDef(TkxValueDef* AValueDef) {
    (void)AValueDef;
    return false;
  }
};
using TkxValueDefReaderClass = TClass;

class TkxDataStorage : public TObject {
  KL_CLASS_EXTERN(TkxDataStorage, TObject)
 public:
  TkxDataStorage();
  ~TkxDataStorage() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TkxValueDefs* ValueDefs() const { return valueDefs_; }
  TkxInternalValueDefs* InternalValueDefs() const { return internalValueDefs_; }

  // Normal records.
  int AppendRecord();
  void InsertRecord(int RecordIndex);
  // A negative index deletes that internal record.
  void DeleteRecord(int RecordIndex);
  int RecordCount() const { return static_cast<int>(records_.size()); }
  // A negative count counts as 0.
  void SetRecordCount(int Value);

  // Internal records: a free slot (from -1 downward) or a new one.
  int AddInternalRecord();
  void DeleteInternalRecord(int RecordIndex);
  int InternalRecordCount() const { return static_cast<int>(internalRecords_.size()); }

  // For a negative index the definition's internal twin is used; without one
  // nothing is read (Null, empty text) or written. A record without buffer reads Null.
  Variant GetValue(int RecordIndex, TkxValueDef* AValueDef);
  void SetValue(int RecordIndex, TkxValueDef* AValueDef, const Variant& Value);
  AnsiString GetDisplayText(int RecordIndex, TkxValueDef* AValueDef);
  void SetDisplayText(int RecordIndex, TkxValueDef* AValueDef, const AnsiString& Text);
  // Whether the value is Null; otherwise P is the value, resolved for CompareRaw.
  bool GetValuePointer(int RecordIndex, TkxValueDef* AValueDef, const void*& P);
  // Null first (a record never written is all Null), then the values of the
  // definition.
  int CompareRecords(int RecordIndex1, int RecordIndex2, TkxValueDef* AValueDef);
  // Fills the record from AReader, definition by definition.
  void ReadRecord(int RecordIndex, TkxValueDefReader* AReader, bool ASkipInternal);
  void EnumValueDefs(int RecordIndex, const std::function<void(TkxValueDef*)>& ACallback);

  // Frees the records (and, unless KeepInternal, the internal records).
  void Clear(bool AKeepInternal);
  // Frees every normal buffer; EmptyList also removes the records.
  void ClearRecords(bool AEmptyList);
  bool StoredValuesOnly() const { return storedValuesOnly_; }
  // Changing it frees the normal buffers and lays the normal records out again.
  void SetStoredValuesOnly(bool Value);
  void BeginLoad() {}
  void EndLoad() {}
  bool Destroying() const { return destroying_; }
  // The controller that owns the store.
  TObject* Owner() const { return owner_; }
  void SetOwner(TObject* Value) { owner_ = Value; }

  // Sender = the store: internal record indexes are gone.
  TNotifyEvent OnClearInternalRecords;

  // Counts every change of the normal records, their values and the
  // definitions: a reader that keeps something derived from the values
  // (a sorted index of their texts) knows it is still right while the
  // number stays the same.
  uint64_t Version() const { return version_; }

 protected:
  virtual void PrepareValueDefs(TkxValueDefs* AValueDefs);
  // A definition changed Stored or TextStored: the records are laid out again,
  // keeping the values the new layout still holds.
  virtual void ValueDefChanged(TkxValueDef* AValueDef, bool AIsTextStoredChange);
  virtual TkxValueDefs* GetValueDefs(int RecordIndex);

 private:
  friend class TkxValueDefs;
  uint64_t version_ = 0;
  void FreeContents();
  std::vector<TkxRecordBuffer>& BuffersOf(TkxValueDefs* AValueDefs);
  TkxRecordBuffer& BufferSlot(int RecordIndex);
  TkxRecordBuffer AllocBuffer(TkxValueDefs* AValueDefs);
  void FreeBuffer(TkxValueDefs* AValueDefs, TkxRecordBuffer& Buffer);
  // The definition that serves the record: the twin for internal records.
  TkxValueDef* DefFor(int RecordIndex, TkxValueDef* AValueDef);
  void InsertValueDef(TkxValueDefs* AValueDefs, TkxValueDef* AValueDef);
  void RemoveValueDef(TkxValueDefs* AValueDefs, TkxValueDef* AValueDef);
  void FreeInternalRecords();

  TkxValueDefs* valueDefs_ = nullptr;
  TkxInternalValueDefs* internalValueDefs_ = nullptr;
  std::vector<TkxRecordBuffer> records_;
  std::vector<TkxRecordBuffer> internalRecords_;
  bool storedValuesOnly_ = false;
  bool destroying_ = false;
  TObject* owner_ = nullptr;
};

// A list of (value, display text) items, kept sorted by value by its user.
struct TkxLookupItem {
  Variant Value;
  AnsiString DisplayText;
};

class TkxLookupList : public TObject {
  KL_CLASS_EXTERN(TkxLookupList, TObject)
 public:
  // Binary search with VarCompare: true with the index of an equal item, or
  // false with the index where Value belongs (0 for an empty list).
  bool Find(const Variant& Value, int& Index) const;
  void Insert(int Index, const Variant& Value, const AnsiString& DisplayText);
  const TkxLookupItem& Items(int Index) const;
  const TkxLookupItem& GetItem(int Index) const { return Items(Index); }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TkxLookupItem> items_;
};
