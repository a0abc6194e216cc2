// The record store: definitions added to and removed from filled records,
// internal records, comparisons, readers, layout changes and the lookup list.
#include "kxDataStorage.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kxVariants.h"

namespace {

// Checks that a record store keeps values, display texts and record indexes right while
// definitions, flags and records change under it. The fixture builds a fresh store for a test and
// frees it afterwards; Fill supplies two definitions and three records, and Column takes a
// snapshot that can be compared again after a layout change. Normal records are indexed from 0 up
// and internal ones from -1 down, each kind with its own list of definitions. Small helper classes
// act as value reader, event listener and owned object. The last tests cover the sorted lookup
// list and a store that overrides the layout step.
TkxValueTypeClass StringType = &TkxStringValueType::StaticClass();
TkxValueTypeClass IntegerType = &TkxIntegerValueType::StaticClass();
TkxValueTypeClass FloatType = &TkxFloatValueType::StaticClass();
TkxValueTypeClass ObjectType = &TkxObjectValueType::StaticClass();

// The destructor body frees the store before the members are destroyed, so the format settings in
// us_ still apply while the store is torn down.
class DataStorage : public ::testing::Test {
 protected:
  DataStorage() : storage(Create<TkxDataStorage>()) {}
  ~DataStorage() override { FreeObj(storage); }

  // Tests free a definition only when they mean to remove it; otherwise it goes with the store.
  // The nullptr is the link object, which matters only to the test that reads it back.
  TkxValueDef* AddDef(TkxValueTypeClass type, bool stored = true, bool textStored = false) {
    return storage->ValueDefs()->Add(type, stored, textStored, nullptr);
  }
  // Three records of a name and a number; the third never written (no buffer).
  void Fill() {
    // The order fixes the layout: name comes first, number second, and a definition added later
    // follows both.
    name = AddDef(StringType);
    number = AddDef(IntegerType);
    storage->SetRecordCount(3);
    storage->SetValue(0, name, "Banking");
    storage->SetValue(0, number, 10);
    storage->SetValue(1, name, "Mail");
    storage->SetValue(1, number, 20);
  }
  // Covers indexes 0 to RecordCount() - 1, so internal records are left out. The result holds its
  // own values and can be compared after the store has changed.
  std::vector<Variant> Column(TkxValueDef* def) {
    std::vector<Variant> r;
    for (int i = 0; i < storage->RecordCount(); ++i) r.push_back(storage->GetValue(i, def));
    return r;
  }
  // The sizes are compared first so that b is not read past its end. Null entries match only
  // because VarCompare gives 0 for two Nulls.
  static bool Same(const std::vector<Variant>& a, const std::vector<Variant>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (VarCompare(a[i], b[i]) != 0) return false;
    return true;
  }

  TkxDataStorage* storage;
  TkxValueDef* name = nullptr;
  TkxValueDef* number = nullptr;
  // Makes default-constructed format settings current for the test, so that expected display texts
  // do not depend on the machine's regional settings.
  TScopedFormatSettings us_{TFormatSettings()};
};

TEST_F(DataStorage, RecordsAreNullUntilWritten) {
  TkxValueDef* def = AddDef(IntegerType);
  EXPECT_EQ(storage->AppendRecord(), 0);
  EXPECT_EQ(storage->AppendRecord(), 1);
  EXPECT_TRUE(VarIsNull(storage->GetValue(1, def)));
  // The text is converted to the definition's type on writing, so "7" comes back as the integer 7
  // and not as a string.
  storage->SetValue(1, def, "7");
  EXPECT_EQ(VarType(storage->GetValue(1, def)), varInteger);
  EXPECT_EQ(storage->GetValue(1, def).AsInteger(), 7);
  EXPECT_EQ(storage->GetDisplayText(1, def), "7");
  storage->SetValue(1, def, Null());
  EXPECT_TRUE(VarIsNull(storage->GetValue(1, def)));
  EXPECT_EQ(storage->GetDisplayText(1, def), "");
  // Two records exist, so index 2 is the first one out of range.
  EXPECT_THROW(storage->GetValue(2, def), EListError);
  EXPECT_THROW(storage->SetValue(-1, def, 1), EListError);  // no internal record yet
}

// The new slot, here with room for a text as well, must be fitted into records that already hold
// values.
TEST_F(DataStorage, DefinitionAddedToFilledRecordsReadsNull) {
  Fill();
  // Taken before the definition is added, since afterwards there is nothing left to compare with.
  std::vector<Variant> names = Column(name), numbers = Column(number);
  TkxValueDef* amount = AddDef(FloatType, true, true);
  // Records 0 and 1 have buffers and record 2 has none; the new definition must read Null in both
  // cases.
  EXPECT_TRUE(Same(Column(amount), {Null(), Null(), Null()}));
  EXPECT_EQ(storage->GetDisplayText(0, amount), "");
  EXPECT_TRUE(Same(Column(name), names));
  EXPECT_TRUE(Same(Column(number), numbers));
  storage->SetValue(1, amount, 2.5);
  // The display text is kept beside the value: setting "2.50 $" leaves 2.5 as it was.
  storage->SetDisplayText(1, amount, "2.50 $");
  EXPECT_EQ(storage->GetDisplayText(1, amount), "2.50 $");
  EXPECT_EQ(storage->GetValue(1, amount).AsDouble(), 2.5);
  EXPECT_EQ(storage->GetValue(1, name).AsString(), "Mail");
}

// The number sits between name and amount, so removing it forces the amount's value to move down
// in the filled records.
TEST_F(DataStorage, RemovingADefinitionKeepsTheOthers) {
  Fill();
  TkxValueDef* amount = AddDef(FloatType);
  storage->SetValue(0, amount, 1.25);
  std::vector<Variant> names = Column(name), amounts = Column(amount);
  // Freeing a definition takes it out of its list and takes its internal counterpart out of the
  // other one, so both counts drop from 3 to 2.
  number->Free();
  EXPECT_EQ(storage->ValueDefs()->Count(), 2);
  EXPECT_EQ(storage->InternalValueDefs()->Count(), 2);
  EXPECT_TRUE(Same(Column(name), names));
  EXPECT_TRUE(Same(Column(amount), amounts));
  // One leading byte, then one extra byte with each value: a pointer for the string and 8 bytes
  // for the double. With 8-byte pointers that is 1 + 9 + 9 = 19, and the amount starts at offset
  // 10, right after the name.
  EXPECT_EQ(storage->ValueDefs()->RecordSize(), 1 + (1 + int(sizeof(void*))) + (1 + 8));
  EXPECT_EQ(amount->Offset(), 1 + 1 + int(sizeof(void*)));
}

TEST_F(DataStorage, RemovingTheLastStoredDefinitionFreesTheBuffers) {
  Fill();
  storage->SetValue(2, name, Null());  // record 2 gets a buffer holding Null
  number->Free();
  // Record 2 holds Null in a buffer, record 3 below has none: both read Null
  // and tie; a record without buffer still sorts before a value.
  storage->AppendRecord();
  EXPECT_EQ(storage->CompareRecords(3, 2, name), 0);
  EXPECT_EQ(storage->CompareRecords(3, 0, name), -1);
  EXPECT_EQ(storage->CompareRecords(0, 3, name), 1);
  // With no definition left the records lose their buffers but not their places, so the count
  // stays 4.
  name->Free();
  EXPECT_EQ(storage->RecordCount(), 4);
  TkxValueDef* fresh = AddDef(IntegerType);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(VarIsNull(storage->GetValue(i, fresh)));
  EXPECT_EQ(storage->CompareRecords(3, 2, fresh), 0);  // none has a buffer now
  // These two held "Banking" and "Mail" before; a tie shows that nothing of the old values is
  // left.
  EXPECT_EQ(storage->CompareRecords(0, 1, fresh), 0);
}

TEST_F(DataStorage, RecordListOperations) {
  TkxValueDef* def = AddDef(IntegerType);
  storage->SetRecordCount(3);
  for (int i = 0; i < 3; ++i) storage->SetValue(i, def, i * 10);
  // Inserting at 1 moves the old records 1 and 2 up by one and leaves an unwritten record in the
  // gap.
  storage->InsertRecord(1);
  EXPECT_TRUE(Same(Column(def), {0, Null(), 10, 20}));
  storage->DeleteRecord(0);
  EXPECT_TRUE(Same(Column(def), {Null(), 10, 20}));
  // Shrinking cuts from the end, so the 20 is lost and the Null at the front stays.
  storage->SetRecordCount(2);
  EXPECT_TRUE(Same(Column(def), {Null(), 10}));
  // A negative count is taken as zero and does not throw.
  storage->SetRecordCount(-5);
  EXPECT_EQ(storage->RecordCount(), 0);
  // An index equal to the count is the last valid place to insert. The list is empty here, so 0
  // works and 1 throws.
  EXPECT_THROW(storage->InsertRecord(1), EListError);
  storage->InsertRecord(0);
  EXPECT_EQ(storage->RecordCount(), 1);
  // For deleting, the limit is one lower: with a single record, index 1 is already out of range.
  EXPECT_THROW(storage->DeleteRecord(1), EListError);
}

// Internal records are handed out from -1 downwards, and a deleted one leaves a free slot without
// renumbering the others.
TEST_F(DataStorage, InternalRecords) {
  TkxValueDef* def = AddDef(IntegerType);
  EXPECT_EQ(storage->AddInternalRecord(), -1);
  EXPECT_EQ(storage->AddInternalRecord(), -2);
  storage->SetValue(-1, def, 5);
  storage->SetValue(-2, def, 6);
  EXPECT_EQ(storage->GetValue(-1, def).AsInteger(), 5);
  storage->DeleteInternalRecord(-1);
  // Reading a deleted slot that is still within the list gives Null and no exception.
  EXPECT_TRUE(VarIsNull(storage->GetValue(-1, def)));
  // The free slot is used again before the list grows. With -1 and -2 both taken, the next call
  // has to answer -3.
  EXPECT_EQ(storage->AddInternalRecord(), -1);
  EXPECT_TRUE(VarIsNull(storage->GetValue(-1, def)));
  EXPECT_EQ(storage->AddInternalRecord(), -3);
  storage->DeleteRecord(-2);  // a negative index deletes the internal record
  EXPECT_EQ(storage->AddInternalRecord(), -2);
  EXPECT_TRUE(VarIsNull(storage->GetValue(-2, def)));

  // A slot written to after its record was deleted is not handed out with those values.
  storage->DeleteInternalRecord(-3);
  // The write to the deleted slot is accepted, so the slot has to be emptied again before it is
  // handed out.
  storage->SetValue(-3, def, 99);
  EXPECT_EQ(storage->AddInternalRecord(), -3);
  EXPECT_TRUE(VarIsNull(storage->GetValue(-3, def)));
}

TEST_F(DataStorage, InternalRecordsKeepValuesThatNormalRecordsDoNotStore) {
  TObject field;
  TkxValueDef* key = AddDef(IntegerType);
  // Not stored, and linked to an object. The stored flag has no effect until the store is told to
  // keep stored values only.
  TkxValueDef* note = storage->ValueDefs()->Add(StringType, false, false, &field);
  storage->SetRecordCount(1);
  storage->SetValue(0, note, "kept while all values are stored");
  EXPECT_EQ(storage->GetValue(0, note).AsString(), "kept while all values are stored");

  storage->SetStoredValuesOnly(true);  // the buffers are freed and laid out again
  EXPECT_TRUE(VarIsNull(storage->GetValue(0, note)));
  // In the normal layout the unstored definition now takes no room at all, so normal records have
  // nowhere to keep its value.
  EXPECT_EQ(note->BufferSize(), 0);
  storage->SetValue(0, key, 1);
  // The write is dropped without an error, and the key next to it must not be touched by it.
  storage->SetValue(0, note, "dropped");
  EXPECT_TRUE(VarIsNull(storage->GetValue(0, note)));
  EXPECT_EQ(storage->GetValue(0, key).AsInteger(), 1);

  // Internal records follow their own layout, in which the note still has a slot.
  int internal = storage->AddInternalRecord();
  storage->SetValue(internal, note, "scratch");
  storage->SetValue(internal, key, 1);
  EXPECT_EQ(storage->GetValue(internal, note).AsString(), "scratch");
  // The layouts differ, yet the two records compare by their values.
  EXPECT_EQ(storage->CompareRecords(internal, 0, key), 0);
  EXPECT_EQ(storage->CompareRecords(0, internal, note), -1);  // Null first
  // GetValuePointer returns true for a Null value. Only the false result from the second call
  // shows that p points to a value, so p is read after that.
  const void* p = nullptr;
  EXPECT_TRUE(storage->GetValuePointer(0, note, p));
  EXPECT_FALSE(storage->GetValuePointer(internal, note, p));
  EXPECT_EQ(*static_cast<const AnsiString*>(p), "scratch");
  // The internal twin reports the normal definition's link object.
  TkxInternalValueDef* twin = storage->InternalValueDefs()->FindByShadowedDef(note);
  ASSERT_NE(twin, nullptr);
  // The value can be reached through the internal definition as well as through the normal one it
  // shadows.
  EXPECT_EQ(storage->GetValue(internal, twin).AsString(), "scratch");
  EXPECT_EQ(twin->GetLinkObject(), &field);
  EXPECT_EQ(twin->ShadowedDef(), note);
}

TEST_F(DataStorage, CompareRecords) {
  TkxValueDef* def = AddDef(IntegerType);
  storage->SetRecordCount(5);
  // The two ends of the integer range rule out comparing by subtraction: 2147483647 -
  // (-2147483648) does not fit in an int and would typically wrap to -1, the wrong sign.
  storage->SetValue(0, def, 2147483647);
  // Written as a difference because 2147483648 does not fit in an int, so the negated literal
  // would have a wider type.
  storage->SetValue(1, def, -2147483647 - 1);
  storage->SetValue(2, def, Null());
  storage->SetValue(3, def, 2147483647);
  struct Row {
    int a, b, expected;
  } rows[] = {{0, 1, 1},
              {1, 0, -1},
              {0, 3, 0},
              {2, 1, -1},
              {1, 2, 1},
              // Record 4 was never written: all Null, tying with a written Null.
              {4, 2, 0},
              {2, 4, 0},
              {4, 4, 0},
              {4, 1, -1},
              {1, 4, 1}};
  // Only the sign is checked here, and pairs are tried in both directions so that a one-sided rule
  // shows up.
  for (const Row& r : rows)
    EXPECT_EQ(Sign(storage->CompareRecords(r.a, r.b, def)), r.expected) << r.a << " " << r.b;
  const void* p1;
  const void* p2;
  // The return values are the null flags that CompareValues expects together with the pointers.
  bool null1 = storage->GetValuePointer(0, def, p1);
  bool null2 = storage->GetValuePointer(1, def, p2);
  EXPECT_EQ(def->CompareValues(null1, null2, p1, p2), 1);
  // The flags decide before the values do, so the pointer of a Null side may be nullptr.
  EXPECT_EQ(def->CompareValues(true, false, nullptr, p2), -1);
  EXPECT_EQ(def->CompareValues(true, true, nullptr, nullptr), 0);
}

// 70000 is above the smallint limit of 32767. The conversion has to fail before the old value is
// touched, so that the 5 survives.
TEST_F(DataStorage, FailedConversionKeepsTheValue) {
  TkxValueDef* small = AddDef(&TkxSmallintValueType::StaticClass());
  storage->SetRecordCount(1);
  storage->SetValue(0, small, 5);
  EXPECT_THROW(storage->SetValue(0, small, 70000), EVariantError);
  EXPECT_EQ(storage->GetValue(0, small).AsInteger(), 5);
}

// Serves values and texts from maps keyed by definition, so a test can choose what ReadRecord
// finds. A definition without an entry gives Null or an empty text.
class TMapReader : public TkxValueDefReader {
  KL_CLASS(TMapReader, TkxValueDefReader)
 public:
  std::map<TkxValueDef*, Variant> values;
  std::map<TkxValueDef*, AnsiString> texts;
  TkxValueDef* internal = nullptr;
  Variant GetValue(TkxValueDef* def) override {
    auto it = values.find(def);
    return it == values.end() ? Null() : it->second;
  }
  AnsiString GetDisplayText(TkxValueDef* def) override { return texts[def]; }
  // With internal left at nullptr, no real definition counts as internal.
  bool IsInternalValueDef(TkxValueDef* def) override { return def == internal; }
};

TEST_F(DataStorage, ReadRecordFillsEveryDefinition) {
  TkxValueDef* key = AddDef(IntegerType);
  TkxValueDef* text = AddDef(StringType, true, true);
  storage->SetRecordCount(1);
  // A value different from the reader's 1 makes it visible whether the key was read or skipped.
  storage->SetValue(0, key, 99);
  TMapReader reader;
  reader.values = {{key, 1}, {text, "abc"}};
  reader.texts = {{text, "ABC"}};
  reader.internal = key;
  // The last argument asks ReadRecord to leave out the definitions that the reader reports as
  // internal; with false, below, the key is read too.
  storage->ReadRecord(0, &reader, true);
  EXPECT_EQ(storage->GetValue(0, key).AsInteger(), 99);  // skipped as internal
  EXPECT_EQ(storage->GetValue(0, text).AsString(), "abc");
  EXPECT_EQ(storage->GetDisplayText(0, text), "ABC");
  storage->ReadRecord(0, &reader, false);
  EXPECT_EQ(storage->GetValue(0, key).AsInteger(), 1);

  // The base reader supplies Null and an empty text, so reading through it overwrites what the
  // record held.
  TkxValueDefReader plain;
  storage->ReadRecord(0, &plain, false);
  EXPECT_TRUE(VarIsNull(storage->GetValue(0, key)));
  EXPECT_EQ(storage->GetDisplayText(0, text), "");

  std::vector<TkxValueDef*> seen;
  storage->EnumValueDefs(0, [&](TkxValueDef* d) { seen.push_back(d); });
  EXPECT_EQ(seen, (std::vector<TkxValueDef*>{key, text}));
  seen.clear();
  // The sign of the index alone picks the list: no internal record exists here, yet the internal
  // definitions are passed.
  storage->EnumValueDefs(-1, [&](TkxValueDef* d) { seen.push_back(d); });
  ASSERT_EQ(seen.size(), 2u);
  // The cast is valid because a negative index yields definitions from the internal list.
  EXPECT_EQ(static_cast<TkxInternalValueDef*>(seen[1])->ShadowedDef(), text);
}

// Keeps the number of calls and the last sender, so a test can tell both whether and by which
// store it was called.
class TClearListener : public TObject {
  KL_CLASS(TClearListener, TObject)
 public:
  int calls = 0;
  TObject* sender = nullptr;
  void Cleared(TObject* Sender) {
    ++calls;
    sender = Sender;
  }
};

TEST_F(DataStorage, ClearKeepsOrDropsInternalRecords) {
  Fill();
  TClearListener listener;
  storage->OnClearInternalRecords = TNotifyEvent(&listener, &TClearListener::Cleared);
  int internal = storage->AddInternalRecord();
  storage->SetValue(internal, name, "scratch");

  // With true, the normal records go while the internal ones keep their values, and the event
  // stays silent.
  storage->Clear(true);
  EXPECT_EQ(storage->RecordCount(), 0);
  EXPECT_EQ(listener.calls, 0);
  EXPECT_EQ(storage->GetValue(internal, name).AsString(), "scratch");

  // With false, the internal records go too, and the event fires once with the store as sender.
  storage->Clear(false);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.sender, storage);
  EXPECT_EQ(storage->InternalRecordCount(), 0);

  // Adds a second pair of definitions and points name and number at them.
  Fill();
  // Unlike Clear, ClearRecords empties the records but keeps their number.
  storage->ClearRecords(false);
  EXPECT_EQ(storage->RecordCount(), 3);
  EXPECT_TRUE(VarIsNull(storage->GetValue(0, name)));
  // The listener is a local and is gone before the fixture frees the store, so the event is
  // detached first.
  storage->OnClearInternalRecords = nullptr;
}

TEST_F(DataStorage, ChangingTextStoredKeepsTheValues) {
  Fill();
  int internal = storage->AddInternalRecord();
  storage->SetValue(internal, number, 7);
  // The number's slot grows by a text, so normal and internal records must both be laid out again
  // with their values kept.
  number->SetTextStored(true);
  EXPECT_TRUE(Same(Column(name), {"Banking", "Mail", Null()}));
  EXPECT_TRUE(Same(Column(number), {10, 20, Null()}));
  storage->SetDisplayText(0, number, "ten");
  storage->SetDisplayText(internal, number, "seven");
  EXPECT_EQ(storage->GetDisplayText(0, number), "ten");
  EXPECT_EQ(storage->GetDisplayText(internal, number), "seven");
  EXPECT_EQ(storage->GetValue(internal, number).AsInteger(), 7);

  // A later definition moves with the text slot, its values intact.
  TkxValueDef* extra = AddDef(IntegerType);
  storage->SetValue(1, extra, 3);
  // The slot shrinks again and extra moves back. The stored "ten" is lost, so the display text is
  // once more made from the value and reads "10".
  number->SetTextStored(false);
  EXPECT_EQ(storage->GetValue(1, extra).AsInteger(), 3);
  EXPECT_EQ(storage->GetDisplayText(0, number), "10");
  EXPECT_TRUE(Same(Column(name), {"Banking", "Mail", Null()}));
}

TEST_F(DataStorage, ChangingStoredInStoredValuesOnlyModeDropsOnlyThatValue) {
  Fill();
  storage->SetStoredValuesOnly(true);
  // Switching the mode freed the buffers that Fill had written, so record 0 is written again.
  storage->SetValue(0, name, "Banking");
  storage->SetValue(0, number, 10);
  // Only the name loses its slot and its value; the number is carried over to the new layout.
  name->SetStored(false);
  EXPECT_TRUE(VarIsNull(storage->GetValue(0, name)));
  EXPECT_EQ(storage->GetValue(0, number).AsInteger(), 10);
  // The slot comes back empty: the value dropped before is not restored.
  name->SetStored(true);
  EXPECT_TRUE(VarIsNull(storage->GetValue(0, name)));
  storage->SetValue(0, name, "Again");
  EXPECT_EQ(storage->GetValue(0, name).AsString(), "Again");
  EXPECT_EQ(storage->GetValue(0, number).AsInteger(), 10);
}

TEST_F(DataStorage, AssignCopiesTheFlags) {
  // Both flags are the opposite of those of the second definition, so neither check can pass
  // unless the flag was copied.
  TkxValueDef* a = AddDef(IntegerType, false, true);
  TkxValueDef* b = AddDef(StringType);
  b->Assign(a);
  EXPECT_FALSE(b->Stored());
  EXPECT_TRUE(b->TextStored());
  EXPECT_TRUE(b->IsStored());  // every value is stored unless the store says otherwise
  EXPECT_EQ(storage->ValueDefs()->StoredCount(), 2);
  storage->SetStoredValuesOnly(true);
  // Both definitions now have the flag off, so the count falls from 2 to 0 once the flag is
  // obeyed.
  EXPECT_EQ(storage->ValueDefs()->StoredCount(), 0);
  EXPECT_THROW(b->Assign(nullptr), EConvertError);
}

// Adds one to the caller's counter when destroyed; the counter must outlive the object.
class TStorageTracked : public TObject {
  KL_CLASS(TStorageTracked, TObject)
 public:
  explicit TStorageTracked(int* freed) : freed_(freed) {}
  ~TStorageTracked() override { ++*freed_; }

 private:
  int* freed_;
};

TEST_F(DataStorage, ObjectValuesAreFreedWithTheirRecords) {
  int freed = 0;
  TkxValueDef* def = AddDef(ObjectType);
  storage->SetRecordCount(3);
  // The object's address travels as an integer in the variant. From then on the store owns the
  // object and frees it with the value.
  for (int i = 0; i < 3; ++i)
    storage->SetValue(
        i, def,
        static_cast<long long>(reinterpret_cast<intptr_t>(Create<TStorageTracked>(&freed))));
  storage->DeleteRecord(1);
  EXPECT_EQ(freed, 1);
  // Overwriting an object value frees the old object, just as deleting its record does.
  storage->SetValue(0, def, Null());
  EXPECT_EQ(freed, 2);
  def->Free();  // the last stored definition: the buffers go, with their values
  EXPECT_EQ(freed, 3);
}

TEST_F(DataStorage, DestroyingTheStoreDoesNotCallTheOwnerBack) {
  TClearListener listener;
  // A separate store, so that it can be freed while the listener is still alive to be called.
  TkxDataStorage* other = Create<TkxDataStorage>();
  other->OnClearInternalRecords = TNotifyEvent(&listener, &TClearListener::Cleared);
  other->ValueDefs()->Add(StringType, true, true, nullptr);
  other->SetRecordCount(2);
  other->SetValue(1, other->ValueDefs()->Items(0), "x");
  // Gives the store an internal record to drop. Clear(false) would fire the event in this state,
  // but destruction must not.
  other->AddInternalRecord();
  other->Free();
  EXPECT_EQ(listener.calls, 0);
}

TEST(LookupList, FindGivesTheMatchOrTheInsertionPoint) {
  TkxLookupList list;
  // Find must set the index even when nothing is found; -1 would show that it had not.
  int index = -1;
  EXPECT_FALSE(list.Find(5, index));
  EXPECT_EQ(index, 0);
  // Inserting at the place Find reports keeps the list sorted, which later searches depend on.
  for (int v : {10, 20, 30}) {
    list.Find(v, index);
    list.Insert(index, v, "#" + IntToStr(v));
  }
  // A missing value gives the index of the first larger entry: 15 gives 1, and 35 gives 3, the end
  // of the list. Null sorts before the numbers, and the text "20" matches the integer 20.
  struct Row {
    Variant value;
    bool found;
    int index;
  } rows[] = {{5, false, 0}, {10, true, 0},  {15, false, 1},     {20, true, 1},
              {30, true, 2}, {35, false, 3}, {Null(), false, 0}, {"20", true, 1}};
  for (const Row& r : rows) {
    EXPECT_EQ(list.Find(r.value, index), r.found) << VarToStr(r.value);
    EXPECT_EQ(index, r.index) << VarToStr(r.value);
  }
  EXPECT_EQ(list.Items(2).DisplayText, "#30");
  // Three entries are present, so 3 is the last valid place to insert and 5 throws.
  EXPECT_THROW(list.Insert(5, 1, ""), EListError);
  EXPECT_THROW(list.Items(3), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace

namespace {

// A store that lays its lists out itself, and records when.
class TStorageWithOwnLayout : public TkxDataStorage {
  KL_CLASS(TStorageWithOwnLayout, TkxDataStorage)
 public:
  // The layout step also runs while the store is being freed, so the log must outlive the store.
  explicit TStorageWithOwnLayout(std::vector<int>* log) : log_(log) {}

 protected:
  // Notes how many definitions the list has at the time of the call, then leaves the actual layout
  // to the base class.
  void PrepareValueDefs(TkxValueDefs* AValueDefs) override {
    log_->push_back(AValueDefs->Count());
    TkxDataStorage::PrepareValueDefs(AValueDefs);
  }

 private:
  std::vector<int>* log_;
};

TEST(DataStorageLifetime, ADescendantsLayoutRunsFromCreationToFree) {
  std::vector<int> log;
  // A virtual call made from the base constructor would not reach this override, so the first
  // layout has to run after construction.
  TkxDataStorage* storage = Create<TStorageWithOwnLayout>(&log);
  EXPECT_EQ(log, (std::vector<int>{0, 0}));  // both lists, from the start
  storage->ValueDefs()->Add(IntegerType, true, false, nullptr);
  storage->ValueDefs()->Add(StringType, true, false, nullptr);
  // Drops the entries from creating and adding, so that what follows comes from the freeing alone.
  log.clear();
  storage->Free();
  // Each definition leaves through the descendant's layout, the store still whole.
  EXPECT_FALSE(log.empty());
  // The list held two definitions, so a first entry of 1 shows that the layout ran right after the
  // first of them left.
  EXPECT_EQ(log.front(), 1);
}

}  // namespace
