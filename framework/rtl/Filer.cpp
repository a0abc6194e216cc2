/*
 * Stores a component tree as a tagged binary stream and rebuilds the tree from it. TWriter writes
 * a component's published properties, then what DefineProperties adds, then recurses into the
 * children from GetChildren; TReader takes the parts back in the same order. A zero byte ends a
 * list, whether seen as vaNull or as an empty name. References between components travel as names,
 * which TReader gathers in fixups_ and resolves once the outermost component's data is complete;
 * ReadRootComponent calls Loaded after that. The reader's nested methods share depth_, and
 * propName_ connects ReadProperty with the DefineProperty callbacks.
 */
#include "Filer.h"

#include <cstring>

#include "ClassRegistry.h"

namespace {

// Being noreturn, it can end the default branch of a value-returning switch, as in ReadBoolean,
// without a return after it.
[[noreturn]] void PropValueError() { throw EReadError(SInvalidPropertyValue); }

// The tags accepted for the optional index in front of a collection item; ReadInteger reads
// exactly these three.
bool IsSmallInteger(TValueType v) { return v == vaInt8 || v == vaInt16 || v == vaInt32; }

// Restores a member on every way out of a scope.
template <class T>
class TRestore {
 public:
  // old_ is copied before var is overwritten, and value is passed by value, so the new value may
  // be computed from var itself, as WriteProperty does with propPath_.
  TRestore(T& var, T value) : var_(var), old_(var) { var = value; }
  ~TRestore() { var_ = old_; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& var_;
  T old_;
};

// One level deeper in a nested value, list, collection or component, for
// the length of a scope; past MaxStreamNesting the stream counts as damaged.
class TNesting {
 public:
  explicit TNesting(int& depth) : depth_(depth) {
    // The check comes before the increment: when a constructor throws, the destructor does not
    // run, so a depth already raised would stay raised.
    if (depth_ >= MaxStreamNesting) throw EReadError(SReadError);
    ++depth_;
  }
  ~TNesting() { --depth_; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

 private:
  int& depth_;
};

}  // namespace

// ---------------------------------------------------------------------------
// TWriter

void TWriter::DefineProperty(const AnsiString& Name, TReaderProc, TWriterProc WriteData,
                             bool HasData) {
  // Without data the name is left out too, since the reader expects a value after every property
  // name.
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  // The callback must write exactly one tagged value, because the reader takes the byte that
  // follows as the length of the next property name.
  WriteData(this);
}

void TWriter::DefineBinaryProperty(const AnsiString& Name, TStreamProc, TStreamProc WriteData,
                                   bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  // The bytes are collected in memory first: their length is stored in front of them and is not
  // known until WriteData returns.
  TMemoryStream data;
  WriteData(&data);
  if (data.Size() > INT32_MAX) throw EWriteError(SWriteError);
  auto size = static_cast<int32_t>(data.Size());
  WriteValue(vaBinary);
  Write(&size, sizeof size);
  Write(data.Memory(), size);
}

void TWriter::Write(const void* Buf, int Count) { Stream()->WriteBuffer(Buf, Count); }

void TWriter::WriteValue(TValueType Value) {
  uint8_t tag = Value;
  Write(&tag, 1);
}

void TWriter::WriteSignature() { Write(FilerSignature, sizeof FilerSignature); }

void TWriter::WriteStr(const AnsiString& Value) {
  // A longer name would come back cut short: refuse it instead.
  if (Value.size() > 255) throw EWriteError(SWriteError);
  auto length = static_cast<uint8_t>(Value.size());
  // The length byte goes out even for an empty string, and that single zero byte is what ends a
  // set or a list of properties.
  Write(&length, 1);
  Write(Value.data(), length);
}

void TWriter::WriteInteger(int64_t Value) {
  // The narrowest signed range that fits decides the tag: 127 goes out as vaInt8, 128 as vaInt16,
  // 40000 as vaInt32 and 3000000000 as vaInt64. The tests must run from narrow to wide.
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    auto v = static_cast<int8_t>(Value);
    WriteValue(vaInt8);
    Write(&v, sizeof v);
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    auto v = static_cast<int16_t>(Value);
    WriteValue(vaInt16);
    Write(&v, sizeof v);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    auto v = static_cast<int32_t>(Value);
    WriteValue(vaInt32);
    Write(&v, sizeof v);
  } else {
    WriteValue(vaInt64);
    Write(&Value, sizeof Value);
  }
}

void TWriter::WriteString(const AnsiString& Value) {
  // 255 is the largest length one byte can hold; a string of 256 characters takes the vaLString
  // form with a 4-byte length.
  if (Value.size() <= 255) {
    WriteValue(vaString);
    WriteStr(Value);
    return;
  }
  if (Value.size() > INT32_MAX) throw EWriteError(SWriteError);
  auto length = static_cast<int32_t>(Value.size());
  WriteValue(vaLString);
  Write(&length, sizeof length);
  Write(Value.data(), length);
}

void TWriter::WriteWideString(const WideString& Value) {
  // Half of INT32_MAX keeps the byte count below within an int: 1073741823 units give 2147483646
  // bytes.
  if (Value.size() > INT32_MAX / 2) throw EWriteError(SWriteError);
  auto count = static_cast<int32_t>(Value.size());
  WriteValue(vaWString);
  Write(&count, sizeof count);
  Write(Value.data(), count * 2);
}

void TWriter::WriteFloat(double Value) {
  // The stored form is the 10-byte extended format, so the double is converted before the tag is
  // written.
  uint8_t extended[10];
  DoubleToExtended(Value, extended);
  WriteValue(vaExtended);
  Write(extended, sizeof extended);
}

void TWriter::WriteSingle(float Value) {
  WriteValue(vaSingle);
  Write(&Value, sizeof Value);
}

void TWriter::WriteCurrency(Currency Value) {
  int64_t raw = Value.Raw();
  WriteValue(vaCurrency);
  Write(&raw, sizeof raw);
}

void TWriter::WriteDate(TDateTime Value) {
  WriteValue(vaDate);
  Write(&Value, sizeof Value);
}

void TWriter::WriteIdent(const AnsiString& Ident) {
  // These four identifiers shrink to a bare tag, and ReadIdent turns the tag back into the text.
  // The comparison ignores case, so "TRUE" comes back as "True".
  if (SameText(Ident, "False")) {
    WriteValue(vaFalse);
  } else if (SameText(Ident, "True")) {
    WriteValue(vaTrue);
  } else if (SameText(Ident, "Null")) {
    WriteValue(vaNull);
  } else if (SameText(Ident, "nil")) {
    WriteValue(vaNil);
  } else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

void TWriter::WriteSet(int64_t Value, PTypeInfo ElementType) {
  // SetToString checks that every member has an identifier.
  AnsiString names = SetToString(ElementType, Value);
  WriteValue(vaSet);
  std::size_t start = 0;
  // Splits the comma-separated names. For "A,B" the first pass finds the comma at 1, writes "A"
  // and moves start to 2; the second finds none, writes "B" and moves start to 4, past the end.
  while (start < names.size()) {
    std::size_t comma = names.find(',', start);
    if (comma == AnsiString::npos) comma = names.size();
    WriteStr(names.substr(start, comma - start));
    start = comma + 1;
  }
  // The empty name ends the set; ReadSet and SkipValue read names until they meet it.
  WriteStr(AnsiString());
}

// Deref comes first, so a variant that refers to another is stored by the value it refers to.
// Arrays recurse element by element, and neither their bounds nor their length is stored.
void TWriter::WriteVariant(const Variant& Value) {
  const Variant& v = Value.Deref();
  if (v.IsArray()) {
    if (VarArrayDimCount(v) != 1) throw EWriteError(SWriteError);
    WriteListBegin();
    for (int i = VarArrayLowBound(v, 1), high = VarArrayHighBound(v, 1); i <= high; ++i)
      WriteVariant(v.GetElement({i}));
    WriteListEnd();
    return;
  }
  switch (v.Type() & varTypeMask) {
    case varEmpty:
      WriteValue(vaNil);
      break;
    case varNull:
      WriteValue(vaNull);
      break;
    case varOleStr:
      WriteWideString(v.AsWideString());
      break;
    case varString:
      WriteString(v.AsString());
      break;
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
      WriteInteger(v.AsInt64());
      break;
    case varSingle:
      WriteSingle(v.Data().fltVal);
      break;
    case varDouble:
      WriteFloat(v.Data().dblVal);
      break;
    case varCurrency:
      WriteCurrency(v.AsCurrency());
      break;
    case varDate:
      WriteDate(v.Data().date);
      break;
    case varBoolean:
      WriteBoolean(v.AsBoolean());
      break;
    default:
      // Other types are stored as text if they convert; a failed conversion is turned into
      // EWriteError, so callers see a stream error rather than a variant error.
      try {
        WriteString(v.AsString());
      } catch (const EVariantError&) {
        throw EWriteError(SWriteError);
      }
  }
}

void TWriter::WriteCollection(TCollection* Value) {
  // The items' properties are named from the item, not from the owner's path.
  TRestore<AnsiString> path(propPath_, AnsiString());
  WriteValue(vaCollection);
  if (Value) {
    for (int i = 0; i < Value->Count(); ++i) {
      WriteListBegin();
      WriteProperties(Value->Items(i));
      WriteListEnd();
    }
  }
  WriteListEnd();
}

// Event properties are passed over here, matching ReadPropValue, which refuses them. The defined
// properties follow the published ones, and both kinds share one list that the caller must end
// with WriteListEnd.
void TWriter::WriteProperties(TPersistent* Instance) {
  for (PPropInfo p : GetPropList(Instance))
    if (p->PropType()->Kind != tkMethod && IsStoredProp(Instance, p)) WriteProperty(Instance, p);
  Instance->DefineProperties(this);
}

void TWriter::WriteProperty(TPersistent* Instance, PPropInfo PropInfo) {
  // What cannot be read back is not written. Objects held by the property
  // (collections, nested settings) are read through its reader.
  PTypeInfo type = PropInfo->PropType();
  // Class properties pass even when read-only, because a collection or nested object is filled in
  // place; the branch for component references checks Writable again.
  if (!PropInfo->Writable() && type->Kind != tkClass) return;
  switch (type->Kind) {
    case tkInteger:
    case tkInt64:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet: {
      int64_t value = GetOrdProp(Instance, PropInfo);
      // A value equal to the declared default is left out, so after reading the property holds
      // what the constructor gave it.
      if (PropInfo->HasDefault && value == PropInfo->DefaultValue) return;
      WritePropName(PropInfo->Name);
      if (type->Kind == tkChar)
        WriteChar(static_cast<char>(value));
      else if (type->Kind == tkWChar)
        WriteWideChar(static_cast<wchar_t>(value));
      else if (type->Kind == tkEnumeration)
        WriteIdent(GetEnumName(type, value));
      else if (type->Kind == tkSet)
        WriteSet(value, type);
      else
        WriteInteger(value);
      break;
    }
    case tkFloat: {
      double value = GetFloatProp(Instance, PropInfo);
      if (value == 0) return;
      WritePropName(PropInfo->Name);
      if (type->FloatType == ftSingle)
        WriteSingle(static_cast<float>(value));
      else if (type->FloatType == ftCurr)
        WriteCurrency(Currency(value));
      else
        WriteFloat(value);
      break;
    }
    case tkString:
    case tkLString: {
      AnsiString value = GetStrProp(Instance, PropInfo);
      if (value.empty()) return;
      WritePropName(PropInfo->Name);
      WriteString(value);
      break;
    }
    case tkWString: {
      WideString value = GetWideStrProp(Instance, PropInfo);
      if (value.empty()) return;
      WritePropName(PropInfo->Name);
      WriteWideString(value);
      break;
    }
    case tkVariant: {
      Variant value = GetVariantProp(Instance, PropInfo);
      if (value.IsEmpty()) return;
      WritePropName(PropInfo->Name);
      WriteVariant(value);
      break;
    }
    case tkClass: {
      TObject* value = GetObjectProp(Instance, PropInfo);
      if (!value) return;
      if (auto* component = Is<TComponent>(value) ? static_cast<TComponent*>(value) : nullptr) {
        // A reference to another component, by name.
        if (!PropInfo->Writable()) return;
        TComponent* lookup = LookupRoot();
        AnsiString name;
        // The name depends on where the component lives. Owned by the root it is "Button1"; the
        // root itself is "Owner"; owned by another named component it is "Form2.Table1"; with no
        // owner or an unnamed one it is "Table1.Owner". If no name results, the property is left
        // out, since a reference can be stored only by name.
        if (lookup && component->Owner() == lookup)
          name = component->Name();
        else if (component == lookup)
          name = "Owner";
        else if (component->Owner() && !component->Owner()->Name().empty() &&
                 !component->Name().empty())
          name = component->Owner()->Name() + "." + component->Name();
        else if (!component->Name().empty())
          name = component->Name() + ".Owner";
        if (name.empty()) return;
        WritePropName(PropInfo->Name);
        WriteIdent(name);
      } else if (Is<TCollection>(value)) {
        // An empty collection is written as well, because reading it clears the items the target
        // already has.
        WritePropName(PropInfo->Name);
        WriteCollection(static_cast<TCollection*>(value));
      } else if (Is<TPersistent>(value)) {
        // A nested object has no value of its own in the stream; its properties are written into
        // the same list with a longer path. With propPath_ at "Title.", the property Font makes it
        // "Title.Font.", and Size is stored as "Title.Font.Size".
        TRestore<AnsiString> path(propPath_, propPath_ + PropInfo->Name + ".");
        WriteProperties(static_cast<TPersistent*>(value));
      }
      break;
    }
    default:
      break;
  }
}

void TWriter::WriteComponent(TComponent* Component) {
  // References are named relative to the root, so a component written on its own becomes the root.
  // Children find it already set and leave it alone.
  if (!Root()) SetRoot(Component);
  Component->IncludeState(csWriting);
  try {
    WriteStr(Component->ClassName());
    WriteStr(Component->Name());
    WriteProperties(Component);
    WriteListEnd();
    // The method passes itself as the callback, so each child is written in full, with its own two
    // list ends, before the next one starts.
    Component->GetChildren(TGetChildProc(this, &TWriter::WriteComponent), Root());
    WriteListEnd();
  } catch (...) {
    Component->ExcludeState(csWriting);
    throw;
  }
  Component->ExcludeState(csWriting);
}

void TWriter::WriteRootComponent(TComponent* Root) {
  // The root is set before anything is written, because WriteProperty compares owners with it to
  // choose reference names.
  SetRoot(Root);
  WriteSignature();
  WriteComponent(Root);
}

void TWriter::WritePropName(const AnsiString& Name) { WriteStr(propPath_ + Name); }

// ---------------------------------------------------------------------------
// TReader: values

void TReader::Read(void* Buf, int Count) { Stream()->ReadBuffer(Buf, Count); }

TValueType TReader::ReadValue() {
  uint8_t tag;
  Read(&tag, 1);
  // vaInt64 is the last tag and the numbers have no gaps, so this one test makes the cast below
  // yield a named value.
  if (tag > vaInt64) throw EReadError(SReadError);
  return static_cast<TValueType>(tag);
}

TValueType TReader::NextValue() {
  TValueType v = ReadValue();
  // Stepping back one byte needs a stream that can seek; EndOfList and ReadString rely on the
  // same.
  Stream()->Seek(-1, soCurrent);
  return v;
}

// Reads a raw byte instead of calling NextValue, since the byte may be the length of a name: a
// name of 30 characters starts with 30, which ReadValue would refuse as a tag.
bool TReader::EndOfList() {
  uint8_t next;
  Read(&next, 1);
  Stream()->Seek(-1, soCurrent);
  return next == vaNull;
}

void TReader::CheckValue(TValueType Value) {
  // The tag is consumed even when it does not match, so after an error the stream stands behind
  // it.
  if (ReadValue() != Value) PropValueError();
}

void TReader::ReadSignature() {
  char signature[sizeof FilerSignature];
  Read(signature, sizeof signature);
  if (std::memcmp(signature, FilerSignature, sizeof signature) != 0)
    throw EReadError(SInvalidImage);
}

AnsiString TReader::ReadStr() {
  // No check against the rest of the stream is needed before allocating, as one byte limits the
  // length to 255.
  uint8_t length;
  Read(&length, 1);
  AnsiString s(length, '\0');
  Read(s.data(), length);
  return s;
}

int32_t TReader::ReadInt32() {
  int32_t v;
  Read(&v, sizeof v);
  return v;
}

namespace {

// A stored length must fit in what is left of the stream, so that a damaged
// length fails as a read error instead of a huge allocation.
int CheckedLength(TStream* stream, int32_t count, int unit) {
  // The product is taken in 64 bits, because a count of 2000000000 with a unit of 2 would overflow
  // an int. A negative count is refused before it can become a huge size.
  if (count < 0 || int64_t{count} * unit > stream->Size() - stream->Position())
    throw EReadError(SReadError);
  return count;
}

// Reads a value of a fixed size when the next tag is the given one.
template <class T>
bool ReadTagged(TReader& reader, TValueType tag, T& value) {
  // On a different tag nothing is consumed, so the caller can go on to try another form. T may be
  // an array, as in ReadFloat, and sizeof then gives its full 10 bytes.
  if (reader.NextValue() != tag) return false;
  reader.ReadValue();
  reader.Read(&value, sizeof value);
  return true;
}

}  // namespace

bool TReader::ReadBoolean() {
  switch (ReadValue()) {
    case vaTrue:
      return true;
    case vaFalse:
      return false;
    default:
      PropValueError();
  }
}

// Each width is read into a variable of its own signed type, so negative values extend correctly
// to int. vaInt64 is refused here; callers that accept it use ReadInt64.
int TReader::ReadInteger() {
  switch (ReadValue()) {
    case vaInt8: {
      int8_t v;
      Read(&v, sizeof v);
      return v;
    }
    case vaInt16: {
      int16_t v;
      Read(&v, sizeof v);
      return v;
    }
    case vaInt32:
      return ReadInt32();
    default:
      PropValueError();
  }
}

int64_t TReader::ReadInt64() {
  int64_t v;
  // The narrower tags go to ReadInteger, which is needed because WriteInteger picks the smallest
  // form even for a 64-bit property.
  return ReadTagged(*this, vaInt64, v) ? v : ReadInteger();
}

AnsiString TReader::ReadString() {
  switch (ReadValue()) {
    case vaString:
      return ReadStr();
    case vaLString: {
      int length = CheckedLength(Stream(), ReadInt32(), 1);
      AnsiString s(length, '\0');
      Read(s.data(), length);
      return s;
    }
    case vaWString:
      // ReadWideString reads the tag itself, so it is put back first. The two methods call each
      // other only for the other one's tags, so the calls cannot go round in circles.
      Stream()->Seek(-1, soCurrent);
      return WideStringToString(ReadWideString());
    default:
      PropValueError();
  }
}

WideString TReader::ReadWideString() {
  TValueType v = NextValue();
  if (v == vaString || v == vaLString) return StringToWideString(ReadString());
  CheckValue(vaWString);
  int count = CheckedLength(Stream(), ReadInt32(), 2);
  WideString s(count, L'\0');
  Read(s.data(), count * 2);
  return s;
}

char TReader::ReadChar() {
  AnsiString s = ReadString();
  // A character is stored as a string of length one; an empty string reads as the zero character,
  // and a longer one is an error rather than being cut.
  if (s.size() > 1) PropValueError();
  return s.empty() ? '\0' : s[0];
}

wchar_t TReader::ReadWideChar() {
  WideString s = ReadWideString();
  if (s.size() > 1) PropValueError();
  return s.empty() ? L'\0' : s[0];
}

double TReader::ReadFloat() {
  uint8_t extended[10];
  // Whole numbers are accepted where a float is expected, so a stored 3 reads as 3.0. vaSingle,
  // vaCurrency and vaDate are not accepted here; ReadPropValue tells them apart beforehand.
  if (!ReadTagged(*this, vaExtended, extended)) return static_cast<double>(ReadInt64());
  return ExtendedToDouble(extended);
}

float TReader::ReadSingle() {
  float v;
  return ReadTagged(*this, vaSingle, v) ? v : static_cast<float>(ReadInt64());
}

Currency TReader::ReadCurrency() {
  int64_t raw;
  if (ReadTagged(*this, vaCurrency, raw)) return Currency::FromRaw(raw);
  // An integer tag holds whole units, unlike the scaled number under vaCurrency, so it goes
  // through the normal conversion and not through FromRaw.
  return Currency(static_cast<double>(ReadInt64()));
}

TDateTime TReader::ReadDate() {
  TDateTime v;
  return ReadTagged(*this, vaDate, v) ? v : static_cast<TDateTime>(ReadInt64());
}

AnsiString TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent:
      return ReadStr();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    case vaNull:
      return "Null";
    default:
      PropValueError();
  }
}

int64_t TReader::ReadSet(PTypeInfo ElementType) {
  CheckValue(vaSet);
  // Accepts either the set type or its element type, as names are looked up in the element type.
  PTypeInfo element = ElementType->Kind == tkSet ? ElementType->CompType() : ElementType;
  uint64_t set = 0;
  for (;;) {
    AnsiString name = ReadStr();
    if (name.empty()) break;
    int ord = GetEnumValue(element, name);
    // Checked before the shift, since GetEnumValue gives a negative number for an unknown name and
    // a shift by 64 or more is undefined. Ordinals 0 and 3 give 1 + 8 = 9; a repeated name changes
    // nothing.
    if (ord < 0 || ord > 63) PropValueError();
    set |= uint64_t{1} << ord;
  }
  return static_cast<int64_t>(set);
}

Variant TReader::ReadVariant() {
  // The tag is only peeked at, because the methods called below read it again themselves. Nil and
  // Null have no such method, so their tags are consumed here.
  switch (NextValue()) {
    case vaNil:
      ReadValue();
      return Variant();
    case vaNull:
      ReadValue();
      return Null();
    case vaInt8:
    case vaInt16:
      // Both small tags become varSmallint whatever type was stored: a Byte of 200 is written as
      // vaInt16 and comes back as a Smallint of 200.
      return VarAsType(Variant(ReadInteger()), varSmallint);
    case vaInt32:
      return Variant(ReadInteger());
    case vaInt64:
      return Variant(static_cast<long long>(ReadInt64()));
    case vaExtended:
      return Variant(ReadFloat());
    case vaSingle:
      return Variant(ReadSingle());
    case vaCurrency:
      return Variant(ReadCurrency());
    case vaDate:
      return VarFromDateTime(ReadDate());
    case vaString:
    case vaLString:
      return Variant(ReadString());
    case vaWString:
      return Variant(ReadWideString());
    case vaFalse:
    case vaTrue:
      return Variant(ReadBoolean());
    case vaList: {
      TNesting nesting(depth_);
      ReadListBegin();
      // The stream does not say how many elements follow, so they are gathered first and the array
      // is created afterwards. Its lower bound is 0, whatever the bound was when written: 1..3
      // comes back as 0..2.
      std::vector<Variant> items;
      while (!EndOfList()) items.push_back(ReadVariant());
      ReadListEnd();
      Variant a = VarArrayCreate({0, static_cast<int>(items.size()) - 1}, varVariant);
      for (int i = 0; i < static_cast<int>(items.size()); ++i) a.PutElement({i}, items[i]);
      return a;
    }
    default:
      ReadValue();
      throw EReadError(SReadError);
  }
}

void TReader::SkipValue() {
  auto skip = [&](int64_t count) {
    // A seek past the end need not fail by itself, so the count is compared with what is left
    // before moving.
    if (count < 0 || count > Stream()->Size() - Stream()->Position()) throw EReadError(SReadError);
    Stream()->Seek(count, soCurrent);
  };
  auto skipList = [&] {
    TNesting nesting(depth_);
    while (!EndOfList()) SkipValue();
    ReadListEnd();
  };
  switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      break;
    case vaList:
      skipList();
      break;
    case vaInt8:
      skip(1);
      break;
    case vaInt16:
      skip(2);
      break;
    case vaInt32:
    case vaSingle:
      skip(4);
      break;
    case vaExtended:
      skip(10);
      break;
    case vaCurrency:
    case vaDate:
    case vaInt64:
      skip(8);
      break;
    case vaString:
    case vaIdent:
      ReadStr();
      break;
    case vaBinary:
    case vaLString:
      skip(ReadInt32());
      break;
    case vaWString:
      // Widened before doubling, so that a large count cannot overflow and slip past the check in
      // skip.
      skip(int64_t{ReadInt32()} * 2);
      break;
    case vaSet:
      while (!ReadStr().empty()) {
      }
      break;
    // Mirrors ReadCollection without creating items: an optional index, then a list of name and
    // value pairs for each item. Names are plain short strings, so ReadStr passes over them and
    // SkipValue takes what follows.
    case vaCollection: {
      TNesting nesting(depth_);
      while (!EndOfList()) {
        if (IsSmallInteger(NextValue())) ReadInteger();
        ReadListBegin();
        while (!EndOfList()) {
          ReadStr();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// TReader: properties and components

void TReader::DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc, bool) {
  // ReadProperty puts the wanted name in propName_ and calls DefineProperties, which offers its
  // properties one after another. The one that matches reads the value and empties propName_; the
  // emptied name tells ReadProperty that the value was taken and makes later offers do nothing.
  if (propName_.empty() || !ReadData || !SameText(Name, propName_)) return;
  ReadData(this);
  propName_.clear();
}

void TReader::DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc,
                                   bool) {
  if (propName_.empty() || !ReadData || !SameText(Name, propName_)) return;
  CheckValue(vaBinary);
  int size = CheckedLength(Stream(), ReadInt32(), 1);
  // The callback gets a copy of the bytes, so however much of it is read, the main stream already
  // stands at the next property.
  TMemoryStream data;
  data.SetSize(size);
  Read(data.Memory(), size);
  // Rewound so that the callback starts at the first byte.
  data.SetPosition(0);
  ReadData(&data);
  propName_.clear();
}

// Expects the vaCollection tag to have been consumed. BeginUpdate is matched by EndUpdate on both
// ways out, so a failed read does not leave the collection locked in its update state.
void TReader::ReadCollection(TCollection* Collection) {
  TNesting nesting(depth_);
  Collection->BeginUpdate();
  try {
    // The stored items replace the present ones, also when none are stored.
    Collection->Clear();
    while (!EndOfList()) {
      if (IsSmallInteger(NextValue())) ReadInteger();  // an item index, not used
      TCollectionItem* item = Collection->Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    Collection->EndUpdate();
    throw;
  }
  Collection->EndUpdate();
}

void TReader::ReadProperty(TPersistent* Instance) {
  AnsiString path = ReadStr();
  TPersistent* instance = Instance;
  std::size_t start = 0;
  // Walks the path one name at a time. For "Font.Size" the dot is at 4, so "Font" is looked up,
  // its object becomes the instance and start moves to 5; "Size" has no further dot and is read
  // into that object.
  for (;;) {
    std::size_t dot = path.find('.', start);
    AnsiString name = path.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start);
    PPropInfo p = GetPropInfo(instance, name);
    if (dot == AnsiString::npos) {
      if (p) return ReadPropValue(instance, p);
      // Not published: one of the properties the object defines.
      propName_ = name;
      try {
        // propName_ holds only the last part of the path, since the object offers its names
        // without a prefix. If it is still set afterwards, nobody took the value and the name is
        // unknown. It is cleared on errors too, so that a later DefineProperties call cannot match
        // a stale name.
        instance->DefineProperties(this);
      } catch (...) {
        propName_.clear();
        throw;
      }
      if (propName_.empty()) return;
      propName_.clear();
      throw EReadError(SUnknownProperty, {path});
    }
    if (!p) throw EReadError(SUnknownProperty, {path});
    TObject* obj = p->PropType()->Kind == tkClass ? GetObjectProp(instance, p) : nullptr;
    if (!Is<TPersistent>(obj)) throw EReadError(SInvalidPropertyPath);
    instance = static_cast<TPersistent*>(obj);
    start = dot + 1;
  }
}

void TReader::ReadPropValue(TPersistent* Instance, PPropInfo PropInfo) {
  PTypeInfo type = PropInfo->PropType();
  // Event handlers are bound in code, never from a stream.
  if (type->Kind == tkMethod) PropValueError();
  // A collection is read into the object the property holds.
  bool collection = type->Kind == tkClass && NextValue() == vaCollection;
  if (!PropInfo->Writable() && !collection) throw EReadError(SReadOnlyProperty, {PropInfo->Name});
  switch (type->Kind) {
    case tkInteger:
    case tkInt64:
      SetOrdProp(Instance, PropInfo, ReadInt64());
      break;
    case tkChar:
      // Converted through unsigned char so that a character such as 0xE9 is set as ordinal 233,
      // not -23.
      SetOrdProp(Instance, PropInfo, static_cast<unsigned char>(ReadChar()));
      break;
    case tkWChar:
      SetOrdProp(Instance, PropInfo, static_cast<uint16_t>(ReadWideChar()));
      break;
    case tkEnumeration: {
      int ord = GetEnumValue(type, ReadIdent());
      if (ord < 0) PropValueError();
      SetOrdProp(Instance, PropInfo, ord);
      break;
    }
    case tkSet:
      SetOrdProp(Instance, PropInfo, ReadSet(type));
      break;
    case tkFloat: {
      double value;
      // The tag chooses the reader rather than the declared float type, so a property stored as a
      // single can be read after it has become a double.
      switch (NextValue()) {
        case vaSingle:
          value = ReadSingle();
          break;
        case vaCurrency:
          value = ReadCurrency().ToDouble();
          break;
        case vaDate:
          value = ReadDate();
          break;
        default:
          value = ReadFloat();
      }
      SetFloatProp(Instance, PropInfo, value);
      break;
    }
    case tkString:
    case tkLString:
      SetStrProp(Instance, PropInfo, ReadString());
      break;
    case tkWString:
      SetWideStrProp(Instance, PropInfo, ReadWideString());
      break;
    case tkVariant:
      SetVariantProp(Instance, PropInfo, ReadVariant());
      break;
    case tkClass:
      if (collection) {
        ReadValue();
        TObject* obj = GetObjectProp(Instance, PropInfo);
        if (!Is<TCollection>(obj)) PropValueError();
        ReadCollection(static_cast<TCollection*>(obj));
      } else if (NextValue() == vaNil) {
        ReadValue();
        SetObjectProp(Instance, PropInfo, nullptr);
      } else {
        // A component named here may come later in the stream.
        fixups_.push_back({Instance, PropInfo, ReadIdent()});
      }
      break;
    default:
      PropValueError();
  }
}

void TReader::ResolveFixups() {
  std::vector<TFixup> fixups;
  // The list is moved out first, so the loop walks a local copy that the property setters it runs
  // cannot change.
  fixups.swap(fixups_);
  TComponent* root = Root();
  for (const TFixup& f : fixups) {
    TComponent* target = nullptr;
    std::size_t dot = f.name.find('.');
    if (!root) {
      // Nothing to resolve against.
    } else if (SameText(f.name, "Owner")) {
      target = root;
    } else if (dot == AnsiString::npos) {
      target = root->FindComponent(f.name);
    } else if (SameText(f.name.substr(0, dot), root->Name())) {
      target = root->FindComponent(f.name.substr(dot + 1));
    }
    // Names outside the root stay unresolved, as the property was.
    if (target) SetObjectProp(f.instance, f.prop, target);
  }
}

void TReader::ReadData(TComponent* Instance) {
  // A DefineProperties callback or a child may lead back here while a component is being read.
  // Just the outermost call resolves references, when the whole tree exists, and just that call
  // resets the state after an error.
  bool outer = !reading_;
  reading_ = true;
  try {
    while (!EndOfList()) ReadProperty(Instance);
    ReadListEnd();
    {
      // Components read in this loop get Instance as their parent; the block restores the previous
      // one before references are resolved.
      TRestore<TComponent*> parent(parent_, Instance);
      while (!EndOfList()) ReadComponent(nullptr);
    }
    ReadListEnd();
    if (outer) ResolveFixups();
  } catch (...) {
    if (outer) {
      reading_ = false;
      fixups_.clear();
    }
    throw;
  }
  if (outer) reading_ = false;
}

TComponent* TReader::ReadComponent(TComponent* Component) {
  TNesting nesting(depth_);
  AnsiString className = ReadStr();
  AnsiString name = ReadStr();
  TComponent* result = Component;
  bool created = !result;
  if (created) {
    // The new component is owned by owner_, or by the root if none is set, while its parent comes
    // from parent_; owner and parent can therefore differ for deeper children.
    result = FindComponentClass(className)->Create(owner_ ? owner_ : Root());
    result->IncludeState(csLoading);
    loaded_.push_back({result, TLiveToken(result)});
  }
  // Reading runs property setters and callbacks that may destroy the component, so the token is
  // asked before it is touched again. A component passed in has no entry in loaded_, hence this
  // separate token.
  TLiveToken alive(result);
  try {
    result->IncludeState(csReading);
    if (created) result->SetName(name);
    if (parent_) result->SetParentComponent(parent_);
    ReadData(result);
  } catch (...) {
    // The component is freed only if it was created here. Its entry in loaded_ stays, but the
    // token there marks it as gone.
    if (alive) {
      result->ExcludeState(csReading);
      if (created) result->Free();
    }
    throw;
  }
  if (alive) result->ExcludeState(csReading);
  return result;
}

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  TNesting nesting(depth_);
  ReadSignature();
  // A new root gets no owner, so the caller has to free it. The class name is read in both cases,
  // because the component name follows it.
  TComponent* result = Root ? Root : FindComponentClass(ReadStr())->Create(nullptr);
  if (Root) ReadStr();  // the given root's class is taken as it is
  TLiveToken alive(result);
  loaded_.clear();
  try {
    result->SetName(ReadStr());
    SetRoot(result);
    // Components created further down are owned by the root, which is what lets ResolveFixups find
    // them by name.
    owner_ = result;
    result->IncludeState(csLoading);
    result->IncludeState(csReading);
    loaded_.push_back({result, TLiveToken(result)});
    ReadData(result);
    result->ExcludeState(csReading);
    // The root first, then the others in reading order; Loaded may free some.
    for (std::size_t i = 0; i < loaded_.size(); ++i) {
      TLoaded& l = loaded_[i];
      if (!l.alive) continue;
      // csLoading is still set while Loaded runs and is cleared right after, if the component has
      // survived the call.
      l.component->Loaded();
      if (l.alive) l.component->ExcludeState(csLoading);
    }
  } catch (...) {
    for (TLoaded& l : loaded_)
      if (l.alive) {
        l.component->ExcludeState(csLoading);
        l.component->ExcludeState(csReading);
      }
    loaded_.clear();
    // A root given by the caller is left to the caller, with its loading and reading states
    // cleared above; a new one is freed, as nobody else has a pointer to it yet.
    if (!Root && alive) result->Free();
    throw;
  }
  loaded_.clear();
  return result;
}

// ---------------------------------------------------------------------------

void WriteComponentToStream(TStream* Stream, TComponent* Instance) {
  TWriter writer(Stream);
  writer.WriteRootComponent(Instance);
}

// Reading starts at the stream's current position, which must be at the signature. The reader
// lives only for this call, so no state carries over to the next component read from the same
// stream.
TComponent* ReadComponentFromStream(TStream* Stream, TComponent* Instance) {
  TReader reader(Stream);
  return reader.ReadRootComponent(Instance);
}

KL_CLASS_IMPL(TFiler)
KL_CLASS_IMPL(TWriter)
KL_CLASS_IMPL(TReader)
