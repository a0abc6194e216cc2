/*
 * Stores each record as one raw byte buffer: a flags byte, then for each definition that takes
 * space a presence byte, the value slot and an optional text slot. Definitions work out their
 * offsets in Prepare, and the store rewrites existing buffers whenever a definition is added,
 * removed or changed. Normal records have indexes from 0 and internal ones negative indexes, with
 * separate definitions; each normal definition gets an internal twin, and DefFor translates
 * between them. Buffers are allocated on the first write, and a nil buffer reads as Null. The
 * lookup list at the end is a separate sorted table of values and texts.
 */
#include "kxDataStorage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kxVariants.h"

namespace {

constexpr int kTextSlotSize = sizeof(void*);
constexpr uint8_t kInternalInUse = 1;

// When realloc fails the old block stays valid, and since this throws before the caller assigns
// the result, the record still points to it.
TkxRecordBuffer Resize(TkxRecordBuffer Buffer, int Size) {
  auto* p = static_cast<TkxRecordBuffer>(std::realloc(Buffer, static_cast<size_t>(Size)));
  if (!p) throw std::bad_alloc();
  return p;
}

[[noreturn]] void RecordIndexError(int Index) { TList::Error(SListIndexError, Index); }

}  // namespace

// ---------------------------------------------------------------------------
// TkxValueDef

TkxValueDef* TkxValueDefMeta::Create(TkxValueDefs*, TkxValueTypeClass) const {
  AbstractError(ClassName().c_str());
}

TkxValueDef::~TkxValueDef() { Leave(); }

void TkxValueDef::BeforeDestruction() {
  // While the object is whole, so that the store sees its own class.
  Leave();
  inherited::BeforeDestruction();
}

// Clearing owner_ makes the second call, from the destructor after BeforeDestruction, do nothing.
void TkxValueDef::Leave() {
  if (TkxValueDefs* owner = owner_) {
    owner->Remove(this);
    owner_ = nullptr;
  }
}

// A definition not marked as stored still takes space unless the store is limited to stored
// values.
bool TkxValueDef::IsStored() {
  return stored_ || (owner_ && !owner_->DataStorage()->StoredValuesOnly());
}

void TkxValueDef::Assign(TPersistent* Source) {
  if (Is<TkxValueDef>(Source)) {
    auto* source = static_cast<TkxValueDef*>(Source);
    // Uses the setters, not the fields, so that the owner adapts the existing buffers to each
    // change.
    SetStored(source->stored_);
    SetTextStored(source->textStored_);
  } else {
    inherited::Assign(Source);
  }
}

void TkxValueDef::SetStored(bool Value) {
  if (stored_ == Value) return;
  stored_ = Value;
  // At this point the flag is new but the offset and size are still the old ones; ValueDefChanged
  // relies on that to read the old layout before preparing the new one.
  if (owner_) owner_->Changed(this, false);
}

void TkxValueDef::SetTextStored(bool Value) {
  if (textStored_ == Value) return;
  textStored_ = Value;
  if (owner_) owner_->Changed(this, true);
}

// A 4-byte value at offset 1 takes 1 + 4 = 5 bytes, so the next definition starts at 6; a text
// slot of 8 bytes makes it 13 and 14. A definition without space has size 0 and leaves the running
// offset alone.
void TkxValueDef::Prepare(int& RunningOffset) {
  dataSize_ = valueTypeClass_->ValueSize();
  offset_ = RunningOffset;
  bufferSize_ = IsStored() ? 1 + dataSize_ + (textStored_ ? kTextSlotSize : 0) : 0;
  RunningOffset += bufferSize_;
}

Variant TkxValueDef::GetValue(TkxRecordBuffer Buffer) {
  // The size has to be tested first: without space of its own, offset_ points at the next
  // definition's presence byte or past the end of the buffer.
  if (bufferSize_ == 0 || Buffer[offset_] == 0) return Null();
  return valueTypeClass_->ValueOf(ValueSlot(Buffer));
}

void TkxValueDef::SetValue(TkxRecordBuffer Buffer, const Variant& Value) {
  if (bufferSize_ == 0) return;
  if (VarIsNull(Value)) {
    if (Buffer[offset_]) valueTypeClass_->ReleaseValue(ValueSlot(Buffer));
    // Puts the slot back into the state of a newly allocated buffer once its value is released.
    std::memset(ValueSlot(Buffer), 0, dataSize_);
    Buffer[offset_] = 0;
  } else {
    // Marked only once stored: a failed conversion leaves the old value.
    valueTypeClass_->StoreValue(ValueSlot(Buffer), Value);
    Buffer[offset_] = 1;
  }
}

AnsiString TkxValueDef::GetDisplayText(TkxRecordBuffer Buffer) {
  if (bufferSize_ == 0) return AnsiString();
  // A stored text is read before the presence byte is looked at, so a Null value can still have a
  // display text.
  if (textStored_) return valueTypeClass_->TextOf(TextSlot(Buffer));
  if (Buffer[offset_] == 0) return AnsiString();
  return valueTypeClass_->DisplayTextOf(ValueSlot(Buffer));
}

void TkxValueDef::SetDisplayText(TkxRecordBuffer Buffer, const AnsiString& Text) {
  if (bufferSize_ != 0 && textStored_) valueTypeClass_->StoreText(TextSlot(Buffer), Text);
}

int TkxValueDef::CompareRecordValues(TkxRecordBuffer Buffer1, TkxRecordBuffer Buffer2) {
  if (bufferSize_ == 0) return 0;
  bool null1 = Buffer1[offset_] == 0, null2 = Buffer2[offset_] == 0;
  // Null sorts before a value, and two Nulls are equal.
  if (null1 || null2) return null1 == null2 ? 0 : (null1 ? -1 : 1);
  return valueTypeClass_->CompareSlots(ValueSlot(Buffer1), ValueSlot(Buffer2));
}

// Takes pointers already resolved by GetValuePointer instead of record slots, so values from
// differently laid out buffers can be compared.
int TkxValueDef::CompareValues(bool IsNull1, bool IsNull2, const void* P1, const void* P2) {
  if (IsNull1 || IsNull2) return IsNull1 == IsNull2 ? 0 : (IsNull1 ? -1 : 1);
  return valueTypeClass_->CompareRaw(P1, P2);
}

void TkxValueDef::FreeValue(TkxRecordBuffer Buffer) {
  if (bufferSize_ == 0) return;
  if (Buffer[offset_]) {
    valueTypeClass_->ReleaseValue(ValueSlot(Buffer));
    std::memset(ValueSlot(Buffer), 0, dataSize_);
    Buffer[offset_] = 0;
  }
  // The text slot is filled independently of the value, so it is released even when the value is
  // Null.
  if (textStored_) valueTypeClass_->ReleaseText(TextSlot(Buffer));
}

TObject* TkxInternalValueDef::GetLinkObject() {
  TkxValueDef* shadowed = ShadowedDef();
  return shadowed ? shadowed->GetLinkObject() : nullptr;
}

// ---------------------------------------------------------------------------
// TkxValueDefs

TkxValueDefs::~TkxValueDefs() { Clear(); }  // after Free: already empty

void TkxValueDefs::BeforeDestruction() {
  inherited::BeforeDestruction();
  Clear();
}

TkxValueDef* TkxValueDefs::Add(TkxValueTypeClass AValueTypeClass, bool AStored, bool ATextStored,
                               TObject* ALinkObject) {
  TkxValueDef* def = GetValueDefClass()->Create(this, AValueTypeClass);
  def->SetLinkObject(ALinkObject);
  // Set directly, because the setters would start a layout change for a definition that is not yet
  // in the list.
  def->stored_ = AStored;
  def->textStored_ = ATextStored;
  // Lays the definition out behind the current record end, which is where InsertValueDef adds the
  // new bytes to the existing buffers. It joins the list only after they have grown.
  int offset = recordSize_;
  def->Prepare(offset);
  dataStorage_->InsertValueDef(this, def);
  items_.push_back(def);
  dataStorage_->PrepareValueDefs(this);
  return def;
}

void TkxValueDefs::Remove(TkxValueDef* AValueDef) {
  if (std::find(items_.begin(), items_.end(), AValueDef) == items_.end()) return;
  // The definition must still be in the list here, since FreeBuffer releases values by walking the
  // list; erased first, its own values would be left unreleased. Offsets are recalculated only
  // after the bytes have been moved.
  dataStorage_->RemoveValueDef(this, AValueDef);
  std::erase(items_, AValueDef);
  dataStorage_->PrepareValueDefs(this);
}

// Nothing is erased here: a freed definition takes itself out of the list through Leave and
// Remove, and that ends the loop.
void TkxValueDefs::Clear() {
  while (!items_.empty()) FreeObj(items_.back());
}

TkxValueDef* TkxValueDefs::Items(int Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(SListIndexError, Index);
  return items_[Index];
}

int TkxValueDefs::StoredCount() const {
  return static_cast<int>(
      std::count_if(items_.begin(), items_.end(), [](TkxValueDef* d) { return d->IsStored(); }));
}

void TkxValueDefs::Changed(TkxValueDef* AValueDef, bool AIsTextStoredChange) {
  dataStorage_->ValueDefChanged(AValueDef, AIsTextStoredChange);
}

void TkxValueDefs::Prepare(int AStartOffset) {
  recordOffset_ = AStartOffset;
  int offset = AStartOffset;
  for (TkxValueDef* def : items_) def->Prepare(offset);
  // The record size includes the bytes before AStartOffset, so with a start of 1 it covers the
  // flags byte even without definitions.
  recordSize_ = offset;
}

TkxInternalValueDef* TkxInternalValueDefs::FindByShadowedDef(TkxValueDef* AValueDef) const {
  for (int i = Count() - 1; i >= 0; --i) {
    auto* def = static_cast<TkxInternalValueDef*>(Items(i));
    if (def->ShadowedDef() == AValueDef) return def;
  }
  return nullptr;
}

void TkxInternalValueDefs::RemoveByShadowedDef(TkxValueDef* AValueDef) {
  FreeObj(FindByShadowedDef(AValueDef));
}

// ---------------------------------------------------------------------------
// TkxDataStorage: records

TkxDataStorage::TkxDataStorage() {
  valueDefs_ = Create<TkxValueDefs>(this);
  internalValueDefs_ = Create<TkxInternalValueDefs>(this);
}

TkxDataStorage::~TkxDataStorage() { FreeContents(); }  // after Free: nothing left

void TkxDataStorage::AfterConstruction() {
  inherited::AfterConstruction();
  // A descendant's layout applies from the start.
  PrepareValueDefs(valueDefs_);
  PrepareValueDefs(internalValueDefs_);
}

void TkxDataStorage::BeforeDestruction() {
  inherited::BeforeDestruction();
  // While the store is whole: the definitions leave through its own layout members.
  FreeContents();
}

void TkxDataStorage::FreeContents() {
  ++version_;
  destroying_ = true;
  // The records go first, because releasing their values needs the definitions.
  if (valueDefs_) Clear(false);
  // Normal definitions are freed before the internal list, because removing each one also removes
  // its twin there.
  FreeAndNil(valueDefs_);
  FreeAndNil(internalValueDefs_);
}

std::vector<TkxRecordBuffer>& TkxDataStorage::BuffersOf(TkxValueDefs* AValueDefs) {
  return AValueDefs == internalValueDefs_ ? internalRecords_ : records_;
}

// Index -1 is internal slot 0 and -3 is slot 2. The result is a reference so that callers can put
// a new buffer in place; it holds only until the record list changes.
TkxRecordBuffer& TkxDataStorage::BufferSlot(int RecordIndex) {
  if (RecordIndex >= 0) {
    if (RecordIndex >= RecordCount()) RecordIndexError(RecordIndex);
    return records_[RecordIndex];
  }
  int slot = -RecordIndex - 1;
  if (slot >= InternalRecordCount()) RecordIndexError(RecordIndex);
  return internalRecords_[slot];
}

TkxRecordBuffer TkxDataStorage::AllocBuffer(TkxValueDefs* AValueDefs) {
  // Zeroed bytes mean that every value is Null and the in-use flag is clear.
  auto* p = static_cast<TkxRecordBuffer>(std::calloc(AValueDefs->RecordSize(), 1));
  if (!p) throw std::bad_alloc();
  return p;
}

// Only the buffer goes; the record keeps its place in the list with a nil pointer and reads as
// Null.
void TkxDataStorage::FreeBuffer(TkxValueDefs* AValueDefs, TkxRecordBuffer& Buffer) {
  if (!Buffer) return;
  for (int i = 0; i < AValueDefs->Count(); ++i) AValueDefs->Items(i)->FreeValue(Buffer);
  std::free(Buffer);
  Buffer = nullptr;
}

int TkxDataStorage::AppendRecord() {
  ++version_;
  // The record takes no buffer until something is written to it.
  records_.push_back(nullptr);
  return RecordCount() - 1;
}

void TkxDataStorage::InsertRecord(int RecordIndex) {
  ++version_;
  if (RecordIndex < 0 || RecordIndex > RecordCount()) RecordIndexError(RecordIndex);
  records_.insert(records_.begin() + RecordIndex, nullptr);
}

void TkxDataStorage::DeleteRecord(int RecordIndex) {
  ++version_;
  if (RecordIndex < 0) return DeleteInternalRecord(RecordIndex);
  FreeBuffer(valueDefs_, BufferSlot(RecordIndex));
  records_.erase(records_.begin() + RecordIndex);
}

void TkxDataStorage::SetRecordCount(int Value) {
  ++version_;
  Value = std::max(Value, 0);
  while (RecordCount() > Value) {
    FreeBuffer(valueDefs_, records_.back());
    records_.pop_back();
  }
  records_.resize(Value, nullptr);
}

// Reuses the first slot not in use before adding one. With slots 0 and 1 taken, the new record
// gets slot 2 and index -3; if -1 is deleted afterwards, the next call returns -1 again.
int TkxDataStorage::AddInternalRecord() {
  int slot = 0;
  while (slot < InternalRecordCount() && internalRecords_[slot] &&
         (internalRecords_[slot][0] & kInternalInUse))
    ++slot;
  if (slot == InternalRecordCount()) internalRecords_.push_back(nullptr);
  TkxRecordBuffer& buffer = internalRecords_[slot];
  // A free slot written to by index still holds those values: start afresh.
  FreeBuffer(internalValueDefs_, buffer);
  buffer = AllocBuffer(internalValueDefs_);
  buffer[0] |= kInternalInUse;
  return -slot - 1;
}

void TkxDataStorage::DeleteInternalRecord(int RecordIndex) {
  if (RecordIndex >= 0) RecordIndexError(RecordIndex);
  // The slot stays in the list, unlike a deleted normal record, so the indexes of the other
  // internal records do not shift.
  FreeBuffer(internalValueDefs_, BufferSlot(RecordIndex));
}

void TkxDataStorage::FreeInternalRecords() {
  for (TkxRecordBuffer& buffer : internalRecords_) FreeBuffer(internalValueDefs_, buffer);
}

void TkxDataStorage::Clear(bool AKeepInternal) {
  if (!AKeepInternal) {
    FreeInternalRecords();
    internalRecords_.clear();
    // While the store is being destroyed its owner may be half gone already.
    if (!destroying_ && OnClearInternalRecords) OnClearInternalRecords(this);
  }
  ClearRecords(true);
}

void TkxDataStorage::ClearRecords(bool AEmptyList) {
  ++version_;
  for (TkxRecordBuffer& buffer : records_) FreeBuffer(valueDefs_, buffer);
  // Without AEmptyList the record count stays, and all the records read as Null.
  if (AEmptyList) records_.clear();
}

void TkxDataStorage::SetStoredValuesOnly(bool Value) {
  ++version_;
  if (storedValuesOnly_ == Value) return;
  // The values must be released under the old layout, before the switch changes which definitions
  // take space. The records stay but lose their values.
  ClearRecords(false);
  storedValuesOnly_ = Value;
  PrepareValueDefs(valueDefs_);
}

// ---------------------------------------------------------------------------
// TkxDataStorage: values

TkxValueDef* TkxDataStorage::DefFor(int RecordIndex, TkxValueDef* AValueDef) {
  // Callers may pass either a normal definition or its internal twin: the sign of the index
  // decides which of the two fits the record's layout. The result is nil when there is no
  // counterpart.
  if (!AValueDef) return nullptr;
  const bool isInternal = AValueDef->ValueDefs() == internalValueDefs_;
  if (RecordIndex < 0)
    return isInternal ? AValueDef : internalValueDefs_->FindByShadowedDef(AValueDef);
  return isInternal ? static_cast<TkxInternalValueDef*>(AValueDef)->ShadowedDef() : AValueDef;
}

Variant TkxDataStorage::GetValue(int RecordIndex, TkxValueDef* AValueDef) {
  TkxValueDef* def = DefFor(RecordIndex, AValueDef);
  // Looked up even when there is no definition, so a bad index still raises the list index error.
  TkxRecordBuffer buffer = BufferSlot(RecordIndex);
  return def && buffer ? def->GetValue(buffer) : Null();
}

void TkxDataStorage::SetValue(int RecordIndex, TkxValueDef* AValueDef, const Variant& Value) {
  // Internal records are scratch space: they change no normal value.
  if (RecordIndex >= 0) ++version_;
  TkxValueDef* def = DefFor(RecordIndex, AValueDef);
  TkxRecordBuffer& buffer = BufferSlot(RecordIndex);
  // Checked before allocating, so a write to a definition without space does not create a buffer.
  if (!def || def->BufferSize() == 0) return;
  if (!buffer) buffer = AllocBuffer(def->ValueDefs());
  def->SetValue(buffer, Value);
}

AnsiString TkxDataStorage::GetDisplayText(int RecordIndex, TkxValueDef* AValueDef) {
  TkxValueDef* def = DefFor(RecordIndex, AValueDef);
  TkxRecordBuffer buffer = BufferSlot(RecordIndex);
  return def && buffer ? def->GetDisplayText(buffer) : AnsiString();
}

void TkxDataStorage::SetDisplayText(int RecordIndex, TkxValueDef* AValueDef,
                                    const AnsiString& Text) {
  if (RecordIndex >= 0) ++version_;
  TkxValueDef* def = DefFor(RecordIndex, AValueDef);
  TkxRecordBuffer& buffer = BufferSlot(RecordIndex);
  if (!def || def->BufferSize() == 0 || !def->TextStored()) return;
  if (!buffer) buffer = AllocBuffer(def->ValueDefs());
  def->SetDisplayText(buffer, Text);
}

// True means Null, and P is then nil. Otherwise P is resolved from the live slot, so it must not
// be kept across a write to the record or a layout change.
bool TkxDataStorage::GetValuePointer(int RecordIndex, TkxValueDef* AValueDef, const void*& P) {
  P = nullptr;
  TkxValueDef* def = DefFor(RecordIndex, AValueDef);
  TkxRecordBuffer buffer = BufferSlot(RecordIndex);
  if (!def || !buffer || def->BufferSize() == 0 || buffer[def->Offset()] == 0) return true;
  P = def->ValueTypeClass()->ResolvePointer(buffer + def->Offset() + 1);
  return false;
}

int TkxDataStorage::CompareRecords(int RecordIndex1, int RecordIndex2, TkxValueDef* AValueDef) {
  TkxRecordBuffer buffer1 = BufferSlot(RecordIndex1);
  TkxRecordBuffer buffer2 = BufferSlot(RecordIndex2);
  TkxValueDef* def1 = DefFor(RecordIndex1, AValueDef);
  TkxValueDef* def2 = DefFor(RecordIndex2, AValueDef);
  // The same definition on both sides means the same layout, so the slots can be compared in
  // place.
  if (buffer1 && buffer2 && def1 == def2)
    return def1 ? def1->CompareRecordValues(buffer1, buffer2) : 0;
  // A record never written reads as all Null, so it ties with a written Null
  // (the caller then keeps storage order); a normal and an internal record
  // are laid out differently. Both compare through the value pointers.
  const void* p1;
  const void* p2;
  bool null1 = GetValuePointer(RecordIndex1, AValueDef, p1);
  bool null2 = GetValuePointer(RecordIndex2, AValueDef, p2);
  if (null1 || null2) return null1 == null2 ? 0 : (null1 ? -1 : 1);
  // def1 cannot be nil here, because GetValuePointer reports Null for a missing definition.
  return def1->CompareValues(false, false, p1, p2);
}

void TkxDataStorage::ReadRecord(int RecordIndex, TkxValueDefReader* AReader, bool ASkipInternal) {
  // Internal records are scratch space: they change no normal value.
  if (RecordIndex >= 0) ++version_;
  // Chosen by the sign of the index, so DefFor passes each of these definitions through unchanged
  // in SetValue.
  TkxValueDefs* defs = GetValueDefs(RecordIndex);
  for (int i = 0; i < defs->Count(); ++i) {
    TkxValueDef* def = defs->Items(i);
    if (ASkipInternal && AReader->IsInternalValueDef(def)) continue;
    SetValue(RecordIndex, def, AReader->GetValue(def));
    if (def->TextStored()) SetDisplayText(RecordIndex, def, AReader->GetDisplayText(def));
  }
}

void TkxDataStorage::EnumValueDefs(int RecordIndex,
                                   const std::function<void(TkxValueDef*)>& ACallback) {
  TkxValueDefs* defs = GetValueDefs(RecordIndex);
  for (int i = 0; i < defs->Count(); ++i) ACallback(defs->Items(i));
}

TkxValueDefs* TkxDataStorage::GetValueDefs(int RecordIndex) {
  return RecordIndex < 0 ? internalValueDefs_ : valueDefs_;
}

// ---------------------------------------------------------------------------
// TkxDataStorage: layout

void TkxDataStorage::PrepareValueDefs(TkxValueDefs* AValueDefs) { AValueDefs->Prepare(1); }

void TkxDataStorage::InsertValueDef(TkxValueDefs* AValueDefs, TkxValueDef* AValueDef) {
  ++version_;
  // The twin is added as stored whatever the normal definition says, and links back to it. Its own
  // Add comes back here with the internal list, so the nesting ends after one level.
  if (AValueDefs == valueDefs_)
    internalValueDefs_->Add(AValueDef->ValueTypeClass(), true, AValueDef->TextStored(), AValueDef);
  const int grow = AValueDef->BufferSize();
  if (grow == 0) return;
  const int oldSize = AValueDefs->RecordSize();
  for (TkxRecordBuffer& buffer : BuffersOf(AValueDefs)) {
    // Unwritten records need no change; they get the new size when they are first allocated.
    if (!buffer) continue;
    buffer = Resize(buffer, oldSize + grow);
    // The zeroed block makes the new value Null in existing records. With a record size of 6 and a
    // definition of 5 bytes, the buffer grows to 11 and bytes 6 to 10 are cleared.
    std::memset(buffer + oldSize, 0, grow);
  }
}

void TkxDataStorage::RemoveValueDef(TkxValueDefs* AValueDefs, TkxValueDef* AValueDef) {
  ++version_;
  const bool internal = AValueDefs == internalValueDefs_;
  // The twin goes first, while the normal definition it is looked up by still exists.
  if (!internal) internalValueDefs_->RemoveByShadowedDef(AValueDef);
  const int size = AValueDef->BufferSize();
  if (size == 0) return;
  // If no other definition takes space, the buffers would hold nothing but the flags byte, so they
  // are freed and the records become unwritten again.
  bool lastStored = true;
  for (int i = 0; i < AValueDefs->Count(); ++i) {
    TkxValueDef* def = AValueDefs->Items(i);
    if (def != AValueDef && def->BufferSize() != 0) lastStored = false;
  }
  const int offset = AValueDef->Offset();
  const int recordSize = AValueDefs->RecordSize();
  for (TkxRecordBuffer& buffer : BuffersOf(AValueDefs)) {
    if (!buffer) continue;
    if (lastStored && !(internal && (buffer[0] & kInternalInUse))) {
      FreeBuffer(AValueDefs, buffer);
      continue;
    }
    // An internal record in use keeps its flags byte, so its slot is not handed out again.
    AValueDef->FreeValue(buffer);
    // Closes the gap after the value is released. For a 5-byte block at offset 6 in a 20-byte
    // record, the 9 bytes from 11 on move down to 6 and the buffer shrinks to 15.
    std::memmove(buffer + offset, buffer + offset + size, recordSize - offset - size);
    buffer = Resize(buffer, recordSize - size);
  }
}

void TkxDataStorage::ValueDefChanged(TkxValueDef* AValueDef, bool AIsTextStoredChange) {
  ++version_;
  TkxValueDefs* defs = AValueDef->ValueDefs();
  struct Area {
    int offset, size;
    bool text;
  };
  auto areaOf = [](TkxValueDef* def) {
    // Whether a text slot exists is read from the size, because TextStored may already give the
    // new setting while the buffers still have the old layout.
    return Area{def->Offset(), def->BufferSize(), def->BufferSize() > 1 + def->DataSize()};
  };
  // Prepare overwrites the offsets and sizes, so the old layout is copied first; without it the
  // existing buffers could not be read any more.
  std::vector<Area> before;
  for (int i = 0; i < defs->Count(); ++i) before.push_back(areaOf(defs->Items(i)));
  PrepareValueDefs(defs);

  // A change that shifts nothing, such as the text setting of a definition without space, leaves
  // the buffers alone.
  bool moved = false;
  for (int i = 0; i < defs->Count(); ++i) {
    Area now = areaOf(defs->Items(i));
    moved = moved || now.offset != before[i].offset || now.size != before[i].size;
  }
  if (moved) {
    for (TkxRecordBuffer& buffer : BuffersOf(defs)) {
      if (!buffer) continue;
      TkxRecordBuffer fresh = AllocBuffer(defs);
      // The flags byte belongs to no definition, so it is carried over separately; an internal
      // record would otherwise lose its in-use mark.
      fresh[0] = buffer[0];
      for (int i = 0; i < defs->Count(); ++i) {
        TkxValueDef* def = defs->Items(i);
        TkxValueTypeClass type = def->ValueTypeClass();
        const Area was = before[i], now = areaOf(def);
        uint8_t* oldSlot = buffer + was.offset + 1;
        uint8_t* oldText = oldSlot + def->DataSize();
        // A definition that had no space before keeps the zero bytes of the new buffer and so
        // starts as Null.
        if (was.size == 0) continue;
        // The definition loses its space, so what its old slots hold is released here, as nothing
        // will refer to it afterwards.
        if (now.size == 0) {
          if (buffer[was.offset]) type->ReleaseValue(oldSlot);
          if (was.text) type->ReleaseText(oldText);
          continue;
        }
        // Moves the presence byte and the raw slot together; whatever the slot refers to now
        // belongs to the new buffer.
        std::memcpy(fresh + now.offset, buffer + was.offset, 1 + def->DataSize());
        // The text moves only when both layouts have a slot for it. A slot that is dropped is
        // released, and one that is new stays empty.
        if (was.text && now.text)
          std::memcpy(fresh + now.offset + 1 + def->DataSize(), oldText, kTextSlotSize);
        else if (was.text)
          type->ReleaseText(oldText);
      }
      // A plain free, not FreeBuffer, which would release the values that have just been handed to
      // the new buffer.
      std::free(buffer);
      buffer = fresh;
    }
  }
  // Internal records keep the display text as the normal records do.
  if (AIsTextStoredChange && defs == valueDefs_)
    if (TkxValueDef* twin = internalValueDefs_->FindByShadowedDef(AValueDef))
      twin->SetTextStored(AValueDef->TextStored());
}

// ---------------------------------------------------------------------------
// TkxLookupList

bool TkxLookupList::Find(const Variant& Value, int& Index) const {
  // Binary search, so the items must be in VarCompare order. On a miss Index is the place where
  // the value belongs: for 25 among 10, 20, 30 the search passes 20 and then 30 and ends with
  // Index 2.
  int low = 0, high = Count() - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    int c = VarCompare(items_[mid].Value, Value);
    if (c < 0) {
      low = mid + 1;
    } else if (c > 0) {
      high = mid - 1;
    } else {
      Index = mid;
      return true;
    }
  }
  Index = low;
  return false;
}

void TkxLookupList::Insert(int Index, const Variant& Value, const AnsiString& DisplayText) {
  // Index may equal Count(), which appends. The order is not checked here, so the position should
  // come from a failed Find; any other could break later searches.
  if (Index < 0 || Index > Count()) TList::Error(SListIndexError, Index);
  items_.insert(items_.begin() + Index, TkxLookupItem{Value, DisplayText});
}

const TkxLookupItem& TkxLookupList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(SListIndexError, Index);
  return items_[Index];
}

KL_CLASS_IMPL(TkxValueDef)
KL_CLASS_IMPL(TkxInternalValueDef)
KL_CLASS_IMPL(TkxValueDefs)
KL_CLASS_IMPL(TkxInternalValueDefs)
KL_CLASS_IMPL(TkxValueDefReader)
KL_CLASS_IMPL(TkxDataStorage)
KL_CLASS_IMPL(TkxLookupList)
