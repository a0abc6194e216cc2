/*
 * Moves values between the slots of a record buffer and variants, streams and texts, and puts them
 * in order. A slot holds either the value's bytes or a pointer to a heap holder; ResolvePointer
 * hides the difference, so CompareSlots and ValueOf resolve first and pass the result to
 * CompareRaw and ValueAtPointer. A holder slot must be null or point to a live holder before any
 * call, because storing and releasing both read it first. The registry at the end is shared by
 * nested starts through a counter, and RegisterValueTypes must run before ValueTypeClassList is
 * asked for the list.
 */
#include "kxValueTypes.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "kxVariants.h"

namespace {

// Slots sit at any byte offset of a record buffer.
template <class T>
T Load(const void* Slot) {
  // Copying the bytes works at any address, where reading through a cast pointer needs an aligned
  // one. T must be trivially copyable.
  T value;
  std::memcpy(&value, Slot, sizeof(T));
  return value;
}

template <class T>
void Save(void* Slot, T value) {
  std::memcpy(Slot, &value, sizeof(T));
}

template <class T>
T* HolderOf(const void* Slot) {
  // The slot's bytes are themselves the pointer; null means that no value has been stored.
  return Load<T*>(Slot);
}

// A text a holder lets go of is wiped first: records hold the accounts'
// values, passwords among them. Variants wipe their own texts.
template <class T>
void WipeIfText(T& Value) {
  // The branch is resolved at compile time, so WipeText is not even looked up for a holder type
  // such as Variant.
  if constexpr (std::is_same_v<T, AnsiString> || std::is_same_v<T, WideString>) WipeText(Value);
}

// Stores Value into the holder of the slot, creating the holder when there is none.
template <class T>
void StoreInHolder(void* Slot, T Value) {
  // The slot is read before it is written, so a fresh buffer must be zeroed or its leftover bytes
  // would pass for a holder. Value is the function's own copy, so even a text taken from this same
  // holder outlives the wipe.
  if (T* holder = HolderOf<T>(Slot)) {
    // Must come before the assignment, which may free the old characters or leave some of them
    // behind a shorter new text.
    WipeIfText(*holder);
    *holder = std::move(Value);
  } else {
    Save<T*>(Slot, new T(std::move(Value)));
  }
}

template <class T>
void ReleaseHolder(void* Slot) {
  if (T* holder = HolderOf<T>(Slot)) {
    WipeIfText(*holder);
    delete holder;
  }
  // With the slot null again, a second release does nothing and the next store makes a new holder.
  Save<T*>(Slot, nullptr);
}

template <class T>
int Order(T a, T b) {
  // Compares instead of subtracting, since a difference can overflow: 2000000000 minus -2000000000
  // does not fit 32 bits.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// An absent holder sorts first.
template <class T>
int CompareHolders(const void* P1, const void* P2, auto compare) {
  const T* h1 = static_cast<const T*>(P1);
  const T* h2 = static_cast<const T*>(P2);
  // Two absent holders are equal. Absent is not the same as empty: a holder with an empty text
  // sorts after a missing one.
  if (!h1 || !h2) return h1 ? 1 : (h2 ? -1 : 0);
  return compare(*h1, *h2);
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxValueTypeMeta: the base behaviour

int TkxValueTypeMeta::CompareSlots(const void* P1, const void* P2) const {
  // CompareRaw takes resolved pointers, so a raw slot of a holder type must not be passed to it
  // directly.
  return CompareRaw(ResolvePointer(P1), ResolvePointer(P2));
}

// Text slots have the same form for every value type, so this does not depend on how the value
// itself is kept.
void TkxValueTypeMeta::ReleaseText(void* TextSlot) const { ReleaseHolder<AnsiString>(TextSlot); }

Variant TkxValueTypeMeta::ValueOf(const void* Slot) const {
  return ValueAtPointer(ResolvePointer(Slot));
}

AnsiString TkxValueTypeMeta::DisplayTextOf(const void* Slot) const {
  try {
    return VarToStr(ValueOf(Slot));
  } catch (const EVariantError&) {
    // A value with no text form shows as empty; only variant errors are caught, others pass
    // through.
    return AnsiString();
  }
}

AnsiString TkxValueTypeMeta::TextOf(const void* TextSlot) const {
  const AnsiString* holder = HolderOf<AnsiString>(TextSlot);
  return holder ? *holder : AnsiString();
}

void TkxValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  // The variant is read in full before the virtual StoreValue picks the slot form. The variant
  // value type has no ReadValue of its own and relies on this path.
  StoreValue(Slot, ReadVariantFromStream(Stream));
}

void TkxValueTypeMeta::ReadText(void* TextSlot, TStream* Stream) const {
  StoreText(TextSlot, ReadStringFromStream(Stream));
}

void TkxValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  (void)Slot;
  (void)Value;
}

void TkxValueTypeMeta::StoreText(void* TextSlot, const AnsiString& Text) const {
  // Text is copied into the by-value parameter, so the caller keeps its own string.
  StoreInHolder<AnsiString>(TextSlot, Text);
}

void TkxValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  // A variant slot without a holder is written as Null, because ValueOf already turns the missing
  // holder into one.
  WriteVariantToStream(Stream, ValueOf(Slot));
}

void TkxValueTypeMeta::WriteText(const void* TextSlot, TStream* Stream) const {
  WriteStringToStream(Stream, TextOf(TextSlot));
}

AnsiString TkxValueTypeMeta::TypeCaption() const {
  AnsiString caption = ClassName();
  if (caption.starts_with("Tkx")) caption.erase(0, 3);
  // 9 is the length of "ValueType". TkxDateTimeValueType becomes DateTimeValueType and then
  // DateTime; TkxValueType itself ends up empty.
  if (caption.ends_with("ValueType")) caption.erase(caption.size() - 9);
  return caption;
}

int TkxValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  // The slow general path through variants, for types that bring no comparison of their own.
  return VarCompare(ValueAtPointer(P1), ValueAtPointer(P2));
}

Variant TkxValueTypeMeta::ValueAtPointer(const void* P) const {
  (void)P;
  return Null();
}

bool TkxValueTypeMeta::CoerceValue(Variant& Value) const {
  // varVariant stands for a type that takes any value, so there is nothing to convert.
  if (VarIsNull(Value) || VariantType() == varVariant) return true;
  try {
    // The assignment happens only after the conversion has succeeded, so on false Value is still
    // what the caller passed.
    Value = VarAsType(Value, VariantType());
    return true;
  } catch (const EVariantError&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Strings

void TkxStringValueTypeMeta::ReleaseValue(void* Slot) const { ReleaseHolder<AnsiString>(Slot); }

void TkxStringValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  StoreInHolder<AnsiString>(Slot, ReadStringFromStream(Stream));
}

void TkxStringValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  // The conversion runs before StoreInHolder touches the slot, so an error leaves the old text in
  // place.
  StoreInHolder<AnsiString>(Slot, Value.AsString());
}

void TkxStringValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  const AnsiString* holder = HolderOf<AnsiString>(Slot);
  // A missing holder is written as an empty string; reading that back gives a holder with an empty
  // text, not a null value.
  WriteStringToStream(Stream, holder ? *holder : AnsiString());
}

int TkxStringValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  // std::string compares its bytes as unsigned characters: the ordinal order.
  return CompareHolders<AnsiString>(
      P1, P2, [](const AnsiString& a, const AnsiString& b) { return Sign(a.compare(b)); });
}

Variant TkxStringValueTypeMeta::ValueAtPointer(const void* P) const {
  const AnsiString* holder = static_cast<const AnsiString*>(P);
  return holder ? Variant(*holder) : Null();
}

const void* TkxStringValueTypeMeta::ResolvePointer(const void* P) const {
  // Returns the holder's address, or null. The wide-string type inherits this, since fetching the
  // pointer does not depend on what it points to.
  return HolderOf<void>(P);
}

// Has to replace the inherited release, which would delete the wide holder as an AnsiString.
void TkxWideStringValueTypeMeta::ReleaseValue(void* Slot) const { ReleaseHolder<WideString>(Slot); }

void TkxWideStringValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  StoreInHolder<WideString>(Slot, ReadWideStringFromStream(Stream));
}

void TkxWideStringValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  StoreInHolder<WideString>(Slot, Value.AsWideString());
}

void TkxWideStringValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  const WideString* holder = HolderOf<WideString>(Slot);
  WriteWideStringToStream(Stream, holder ? *holder : WideString());
}

int TkxWideStringValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  return CompareHolders<WideString>(
      P1, P2, [](const WideString& a, const WideString& b) { return Sign(a.compare(b)); });
}

Variant TkxWideStringValueTypeMeta::ValueAtPointer(const void* P) const {
  // The pointer comes from the inherited ResolvePointer untyped, so this cast must name the same
  // type that StoreValue allocates.
  const WideString* holder = static_cast<const WideString*>(P);
  return holder ? Variant(*holder) : Null();
}

// ---------------------------------------------------------------------------
// Integers and Booleans

void TkxSmallintValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  // Save takes its width from the reader's return type, which must therefore match the slot's two
  // bytes.
  Save(Slot, ReadSmallintFromStream(Stream));
}

void TkxSmallintValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  // Converting to the 16-bit type itself raises the overflow error for values
  // out of its range, where keeping the low bits would store another number.
  Save<int16_t>(Slot, VarAsType(Value, varSmallint).Data().iVal);
}

void TkxSmallintValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  WriteSmallintToStream(Stream, Load<int16_t>(Slot));
}

int TkxSmallintValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  // Both operands widen to int, so the extreme -32768 - 32767 = -65535 still fits. Callers may
  // rely on the sign only, not on -1, 0 or 1.
  return Load<int16_t>(P1) - Load<int16_t>(P2);
}

Variant TkxSmallintValueTypeMeta::ValueAtPointer(const void* P) const {
  return Variant(static_cast<int>(Load<int16_t>(P)));
}

void TkxIntegerValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  Save(Slot, ReadIntegerFromStream(Stream));
}

void TkxIntegerValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  Save<int32_t>(Slot, Value.AsInteger());
}

void TkxIntegerValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  WriteIntegerToStream(Stream, Load<int32_t>(Slot));
}

int TkxIntegerValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  // Unlike the 16-bit types, a plain difference of two 32-bit values could overflow int.
  return Order(Load<int32_t>(P1), Load<int32_t>(P2));
}

Variant TkxIntegerValueTypeMeta::ValueAtPointer(const void* P) const {
  return Variant(static_cast<int>(Load<int32_t>(P)));
}

void TkxWordValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  Save(Slot, ReadWordFromStream(Stream));
}

void TkxWordValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  Save<uint16_t>(Slot, VarAsType(Value, varWord).Data().uiVal);
}

void TkxWordValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  WriteWordToStream(Stream, Load<uint16_t>(Slot));
}

int TkxWordValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  // The values widen to int before the subtraction, so 0 - 65535 gives -65535 and does not wrap.
  return Load<uint16_t>(P1) - Load<uint16_t>(P2);
}

Variant TkxWordValueTypeMeta::ValueAtPointer(const void* P) const {
  return Variant(static_cast<int>(Load<uint16_t>(P)));
}

void TkxBooleanValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  // Stored as exactly 0 or 1; CompareRaw subtracts the bytes and needs true to have a single form.
  Save<uint8_t>(Slot, ReadBooleanFromStream(Stream) ? 1 : 0);
}

void TkxBooleanValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  Save<uint8_t>(Slot, Value.AsBoolean() ? 1 : 0);
}

void TkxBooleanValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  WriteBooleanToStream(Stream, Load<uint8_t>(Slot) != 0);
}

int TkxBooleanValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  // False sorts before true: 0 - 1 = -1.
  return Load<uint8_t>(P1) - Load<uint8_t>(P2);
}

Variant TkxBooleanValueTypeMeta::ValueAtPointer(const void* P) const {
  return Variant(Load<uint8_t>(P) != 0);
}

// ---------------------------------------------------------------------------
// Floats, currency and dates: eight bytes each, on streams as in the slot

void TkxFloatValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  // Floats and dates share one stream form, a double, so the date-time reader serves here too.
  Save(Slot, ReadDateTimeFromStream(Stream));
}

void TkxFloatValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  Save<double>(Slot, Value.AsDouble());
}

void TkxFloatValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  WriteDateTimeToStream(Stream, Load<double>(Slot));
}

int TkxFloatValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  return Order(Load<double>(P1), Load<double>(P2));
}

Variant TkxFloatValueTypeMeta::ValueAtPointer(const void* P) const {
  return Variant(Load<double>(P));
}

void TkxCurrencyValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  // The slot keeps the currency's raw 64-bit integer, so no amount passes through a double on its
  // way in or out.
  Save<int64_t>(Slot, ReadCurrencyFromStream(Stream).Raw());
}

void TkxCurrencyValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  Save<int64_t>(Slot, Value.AsCurrency().Raw());
}

void TkxCurrencyValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  WriteCurrencyToStream(Stream, Currency::FromRaw(Load<int64_t>(Slot)));
}

int TkxCurrencyValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  // Both raw integers have the same scale, so they order as the amounts do.
  return Order(Load<int64_t>(P1), Load<int64_t>(P2));
}

Variant TkxCurrencyValueTypeMeta::ValueAtPointer(const void* P) const {
  return Variant(Currency::FromRaw(Load<int64_t>(P)));
}

void TkxDateTimeValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  Save(Slot, ReadDateTimeFromStream(Stream));
}

void TkxDateTimeValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  Save<double>(Slot, Value.AsDateTime());
}

void TkxDateTimeValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  WriteDateTimeToStream(Stream, Load<double>(Slot));
}

int TkxDateTimeValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  return Order(Load<double>(P1), Load<double>(P2));
}

Variant TkxDateTimeValueTypeMeta::ValueAtPointer(const void* P) const {
  // The one point where a date differs from a float on the way out: the variant is marked as a
  // date, though the slot holds a plain double.
  return VarFromDateTime(Load<double>(P));
}

// ---------------------------------------------------------------------------
// Variants and objects

void TkxVariantValueTypeMeta::ReleaseValue(void* Slot) const { ReleaseHolder<Variant>(Slot); }

void TkxVariantValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  // Deref makes the holder keep the value itself where the variant is only a reference to a
  // variable of the caller.
  StoreInHolder<Variant>(Slot, Value.Deref());
}

int TkxVariantValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  // VarCompare runs only when both holders exist, so a missing holder sorts even before one that
  // contains Null.
  return CompareHolders<Variant>(P1, P2, VarCompare);
}

Variant TkxVariantValueTypeMeta::ValueAtPointer(const void* P) const {
  const Variant* holder = static_cast<const Variant*>(P);
  return holder ? *holder : Null();
}

const void* TkxVariantValueTypeMeta::ResolvePointer(const void* P) const {
  return HolderOf<void>(P);
}

void TkxObjectValueTypeMeta::ReleaseValue(void* Slot) const {
  // The slot owns the object. Clearing it afterwards keeps a second release from freeing the same
  // object again.
  FreeObj(Load<TObject*>(Slot));
  Save<TObject*>(Slot, nullptr);
}

// Deliberately empty: the inherited integer version would take bytes from the stream and put them
// in the slot as an address. WriteValue is empty to match, so the stream stays in step.
void TkxObjectValueTypeMeta::ReadValue(void* Slot, TStream* Stream) const {
  (void)Slot;
  (void)Stream;
}

void TkxObjectValueTypeMeta::StoreValue(void* Slot, const Variant& Value) const {
  // The variant carries the address as an integer. Only the address is replaced here; freeing an
  // object is left to ReleaseValue.
  Save<intptr_t>(Slot, static_cast<intptr_t>(Value.AsInt64()));
}

void TkxObjectValueTypeMeta::WriteValue(const void* Slot, TStream* Stream) const {
  (void)Slot;
  (void)Stream;
}

int TkxObjectValueTypeMeta::CompareRaw(const void* P1, const void* P2) const {
  // Orders by address, so equal means the same object, not equal contents.
  return Order(Load<intptr_t>(P1), Load<intptr_t>(P2));
}

Variant TkxObjectValueTypeMeta::ValueAtPointer(const void* P) const {
  // Follows VariantType: a 64-bit build uses the long long branch, as an int would cut the address
  // short.
  return sizeof(intptr_t) == 8 ? Variant(static_cast<long long>(Load<intptr_t>(P)))
                               : Variant(static_cast<int>(Load<intptr_t>(P)));
}

// ---------------------------------------------------------------------------
// The registry

void TkxValueTypeClassList::Register(TkxValueTypeClass AValueTypeClass) {
  // A class registered twice keeps its first position.
  if (std::find(items_.begin(), items_.end(), AValueTypeClass) == items_.end())
    items_.push_back(AValueTypeClass);
}

void TkxValueTypeClassList::Unregister(TkxValueTypeClass AValueTypeClass) {
  std::erase(items_, AValueTypeClass);
}

TkxValueTypeClass TkxValueTypeClassList::Items(int Index) const {
  // Error raises, so the access below is reached only with a valid index.
  if (Index < 0 || Index >= Count()) TList::Error(SListIndexError, Index);
  return items_[Index];
}

namespace {

// Owned by the unit's start-up entry.
TkxValueTypeClassList* classList = nullptr;
// Starts not yet matched by a stop; the list is there while this is above zero.
int starts = 0;

const TkxValueTypeClass* StandardValueTypes() {
  // The closing nullptr ends the loops in RegisterValueTypes and UnregisterValueTypes, so a new
  // type must go before it. The table is filled on the first call, not during static
  // initialization.
  static const TkxValueTypeClass types[] = {
      &TkxStringValueType::StaticClass(),   &TkxWideStringValueType::StaticClass(),
      &TkxSmallintValueType::StaticClass(), &TkxIntegerValueType::StaticClass(),
      &TkxWordValueType::StaticClass(),     &TkxBooleanValueType::StaticClass(),
      &TkxFloatValueType::StaticClass(),    &TkxCurrencyValueType::StaticClass(),
      &TkxDateTimeValueType::StaticClass(), &TkxVariantValueType::StaticClass(),
      &TkxObjectValueType::StaticClass(),   nullptr};
  return types;
}

}  // namespace

TkxValueTypeClassList* ValueTypeClassList() {
  if (!classList) throw EInvalidOperation(SValueTypesNotStarted);
  return classList;
}

void RegisterValueTypes() {
  // Only the first call sees 0 and builds the list; a second sees 1, leaves the count at 2 and
  // returns.
  if (starts++ > 0) return;
  classList = Create<TkxValueTypeClassList>();
  for (const TkxValueTypeClass* t = StandardValueTypes(); *t; ++t) classList->Register(*t);
}

void UnregisterValueTypes() {
  // A stop without a start returns at once and the count never goes negative. From 2 it drops to 1
  // and the list stays; from 1 it drops to 0 and the list is freed.
  if (starts == 0 || --starts > 0) return;
  for (const TkxValueTypeClass* t = StandardValueTypes(); *t; ++t) classList->Unregister(*t);
  FreeAndNil(classList);
}

KL_CLASS_IMPL(TkxValueType)
KL_CLASS_IMPL(TkxValueTypeClassList)
