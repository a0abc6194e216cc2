// Value types: classes used only through their class references, whose
// class-level operations know how one kind of value lives in a slot of a
// record buffer, becomes a variant and back, compares, shows as text and
// travels on a stream.
//
// A value slot is ValueSize bytes inside a record buffer, unaligned. The
// string, wide-string and variant types keep a pointer to a holder there,
// allocated on the first store; the others keep the value itself. A text
// slot is one pointer to a text holder (or nil).
#pragma once

#include <vector>

#include "Classes.h"
#include "StartupTable.h"
#include "Variants.h"

class TkxValueTypeMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;

  // Compares the values of two value slots.
  virtual int CompareSlots(const void* P1, const void* P2) const;
  // Releases what the value slot owns (the holder, an object) and zeroes it.
  virtual void ReleaseValue(void* Slot) const { (void)Slot; }
  virtual void ReleaseText(void* TextSlot) const;
  virtual int ValueSize() const { return 0; }
  virtual Variant ValueOf(const void* Slot) const;
  // The text of ValueOf; empty when it has none.
  virtual AnsiString DisplayTextOf(const void* Slot) const;
  virtual AnsiString TextOf(const void* TextSlot) const;
  virtual void ReadValue(void* Slot, TStream* Stream) const;
  virtual void ReadText(void* TextSlot, TStream* Stream) const;
  // Converts and stores; a failed conversion raises and leaves the slot as it was.
  virtual void StoreValue(void* Slot, const Variant& Value) const;
  virtual void StoreText(void* TextSlot, const AnsiString& Text) const;
  virtual void WriteValue(const void* Slot, TStream* Stream) const;
  virtual void WriteText(const void* TextSlot, TStream* Stream) const;
  // The class name without "Tkx" and "ValueType": "String", "DateTime"...
  virtual AnsiString TypeCaption() const;
  // Compares two values given as resolved pointers (ResolvePointer).
  virtual int CompareRaw(const void* P1, const void* P2) const;
  virtual Variant ValueAtPointer(const void* P) const;
  virtual TVarType VariantType() const { return varVariant; }
  // Converts Value in place to VariantType; false when it cannot. Null passes.
  virtual bool CoerceValue(Variant& Value) const;
  virtual bool HoldsString() const { return false; }
  // The pointer CompareRaw and ValueAtPointer take for a value slot.
  virtual const void* ResolvePointer(const void* P) const { return P; }
};
using TkxValueTypeClass = const TkxValueTypeMeta*;

class TkxValueType : public TObject {
  KL_CLASS_META_EXTERN(TkxValueType, TObject, TkxValueTypeMeta)
};

// Declares a value type class whose class-level operations are its metaclass's.
#define KX_VALUE_TYPE(Cls, Parent)        \
  class Cls : public Parent {             \
    KL_CLASS_META(Cls, Parent, Cls##Meta) \
  };

// Declares the operations through which a value type gives its values their
// slot size, conversions, order and stream form.
#define KX_VALUE_TYPE_OPERATIONS(Size, Type)                         \
  int ValueSize() const override { return Size; }                    \
  void ReadValue(void* Slot, TStream* Stream) const override;        \
  void StoreValue(void* Slot, const Variant& Value) const override;  \
  void WriteValue(const void* Slot, TStream* Stream) const override; \
  int CompareRaw(const void* P1, const void* P2) const override;     \
  Variant ValueAtPointer(const void* P) const override;              \
  TVarType VariantType() const override { return Type; }

class TkxStringValueTypeMeta : public TkxValueTypeMeta {
 public:
  using TkxValueTypeMeta::TkxValueTypeMeta;
  void ReleaseValue(void* Slot) const override;
  KX_VALUE_TYPE_OPERATIONS(sizeof(void*), varString)
  bool HoldsString() const override { return true; }
  const void* ResolvePointer(const void* P) const override;
};
KX_VALUE_TYPE(TkxStringValueType, TkxValueType)

class TkxWideStringValueTypeMeta : public TkxStringValueTypeMeta {
 public:
  using TkxStringValueTypeMeta::TkxStringValueTypeMeta;
  void ReleaseValue(void* Slot) const override;
  KX_VALUE_TYPE_OPERATIONS(sizeof(void*), varOleStr)
};
KX_VALUE_TYPE(TkxWideStringValueType, TkxStringValueType)

class TkxSmallintValueTypeMeta : public TkxValueTypeMeta {
 public:
  using TkxValueTypeMeta::TkxValueTypeMeta;
  // A value outside -32768..32767 raises the conversion overflow error.
  KX_VALUE_TYPE_OPERATIONS(2, varSmallint)
};
KX_VALUE_TYPE(TkxSmallintValueType, TkxValueType)

class TkxIntegerValueTypeMeta : public TkxValueTypeMeta {
 public:
  using TkxValueTypeMeta::TkxValueTypeMeta;
  KX_VALUE_TYPE_OPERATIONS(4, varInteger)
};
KX_VALUE_TYPE(TkxIntegerValueType, TkxValueType)

class TkxWordValueTypeMeta : public TkxValueTypeMeta {
 public:
  using TkxValueTypeMeta::TkxValueTypeMeta;
  // A value outside 0..65535 raises the conversion overflow error.
  KX_VALUE_TYPE_OPERATIONS(2, varWord)
};
KX_VALUE_TYPE(TkxWordValueType, TkxValueType)

class TkxBooleanValueTypeMeta : public TkxValueTypeMeta {
 public:
  using TkxValueTypeMeta::TkxValueTypeMeta;
  KX_VALUE_TYPE_OPERATIONS(1, varBoolean)
};
KX_VALUE_TYPE(TkxBooleanValueType, TkxValueType)

class TkxFloatValueTypeMeta : public TkxValueTypeMeta {
 public:
  using TkxValueTypeMeta::TkxValueTypeMeta;
  KX_VALUE_TYPE_OPERATIONS(8, varDouble)
};
KX_VALUE_TYPE(TkxFloatValueType, TkxValueType)

class TkxCurrencyValueTypeMeta : public TkxValueTypeMeta {
 public:
  using TkxValueTypeMeta::TkxValueTypeMeta;
  KX_VALUE_TYPE_OPERATIONS(8, varCurrency)
};
KX_VALUE_TYPE(TkxCurrencyValueType, TkxValueType)

class TkxDateTimeValueTypeMeta : public TkxValueTypeMeta {
 public:
  using TkxValueTypeMeta::TkxValueTypeMeta;
  KX_VALUE_TYPE_OPERATIONS(8, varDate)
};
KX_VALUE_TYPE(TkxDateTimeValueType, TkxValueType)

// Any variant, in a holder; stored on streams in the variant stream format.
class TkxVariantValueTypeMeta : public TkxValueTypeMeta {
 public:
  using TkxValueTypeMeta::TkxValueTypeMeta;
  void ReleaseValue(void* Slot) const override;
  int ValueSize() const override { return sizeof(void*); }
  void StoreValue(void* Slot, const Variant& Value) const override;
  int CompareRaw(const void* P1, const void* P2) const override;
  Variant ValueAtPointer(const void* P) const override;
  const void* ResolvePointer(const void* P) const override;
};
KX_VALUE_TYPE(TkxVariantValueType, TkxValueType)

// An object reference, kept as a pointer-sized integer; releasing the value
// frees the object. Nothing of it goes to a stream.
class TkxObjectValueTypeMeta : public TkxIntegerValueTypeMeta {
 public:
  using TkxIntegerValueTypeMeta::TkxIntegerValueTypeMeta;
  void ReleaseValue(void* Slot) const override;
  KX_VALUE_TYPE_OPERATIONS(sizeof(void*), sizeof(void*) == 8 ? varInt64 : varInteger)
};
KX_VALUE_TYPE(TkxObjectValueType, TkxIntegerValueType)

// The value type classes known to the program: each once, in registration order.
class TkxValueTypeClassList : public TObject {
  KL_CLASS_EXTERN(TkxValueTypeClassList, TObject)
 public:
  void Register(TkxValueTypeClass AValueTypeClass);
  void Unregister(TkxValueTypeClass AValueTypeClass);
  int Count() const { return static_cast<int>(items_.size()); }
  TkxValueTypeClass Items(int Index) const;

 private:
  std::vector<TkxValueTypeClass> items_;
};

inline constexpr const char* SValueTypesNotStarted = "The value type registry is not started";

// The program's list; it exists while the unit is started (EInvalidOperation
// outside).
TkxValueTypeClassList* ValueTypeClassList();

// Start-up: the list is made and the eleven value types enter it; shut-down:
// they leave it and the list is freed. Calls nest: the list lives from the
// first RegisterValueTypes to the matching last UnregisterValueTypes.
void RegisterValueTypes();
void UnregisterValueTypes();
// The entry of the program's start-up table.
inline constexpr TUnitEntry ValueTypesUnit{"kxValueTypes", RegisterValueTypes,
                                           UnregisterValueTypes};
