/*
 * Saves an object's properties and its tree of child objects to the registry or a stream, and
 * restores them. TkxStorage walks the target, taking values from published property information or
 * from the object's own interfaces, and makes a child storage for each sub-object. It talks to
 * abstract readers and writers, naming every object by a slash-separated path such as
 * "Form1/Panel1". The registry classes map that path to nested keys and work at once; the stream
 * classes go through a tree in memory, so ReadObjects must run before reading and WriteObjects
 * after storing. Values come before children in both directions.
 */
#include "kxStorage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr release objects through FreeObj, so that the temporary lists, storages, readers
// and writers below are also freed when an exception passes through.
struct TFreer {
  void operator()(TObject* obj) const { FreeObj(obj); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreer>;

// The interface without taking a reference: counted objects that nobody
// holds through an interface must not be freed by a passing look.
template <class I>
I* InterfaceOf(TObject* obj) {
  void* p = nullptr;
  if (obj && obj->GetInterface(IIDOf<I>(), &p)) return static_cast<I*>(p);
  return nullptr;
}

std::vector<AnsiString> SplitName(const AnsiString& name, char separator) {
  // The result has at least one part, which is why callers may use back() and parts[0] unchecked:
  // "" gives one empty part, "a/b" gives "a" and "b", and "a//b" keeps the empty part in the
  // middle.
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = name.find(separator, start);
    parts.push_back(name.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
    if (end == AnsiString::npos) break;
    start = end + 1;
  }
  return parts;
}

AnsiString JoinKey(const AnsiString& key, const AnsiString& sub) {
  // The root path "\" already ends in a separator; adding another would put an empty component
  // into the key.
  if (!key.empty() && key.back() == '\\') return key + sub;
  return key + "\\" + sub;
}

AnsiString StorageKey(const AnsiString& path) {
  // TRegistry takes a key with a leading backslash as relative to the root key, and one without as
  // relative to the key now open. The readers and writers change the open key all the time, so
  // their base path must be absolute.
  return !path.empty() && path[0] == '\\' ? path : "\\" + path;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The class name lives in a subkey of its own under each object's key, so it cannot collide with a
// property called "ClassName". GetChildren has to skip this subkey, since it is no child object.
const char* const kClassNameKey = "[ClassName]";
const char* const kClassNameValue = "ClassName";

}  // namespace

// ---------------------------------------------------------------------------
// Conversions

AnsiString StringToHexString(const AnsiString& S) {
  static const char digits[] = "0123456789ABCDEF";
  AnsiString r;
  r.reserve(S.size() * 2);
  // The loop variable must be unsigned: with a signed char, bytes from 128 up would give a
  // negative index into digits. "A1" becomes "4131".
  for (unsigned char c : S) {
    r += digits[c >> 4];
    r += digits[c & 15];
  }
  return r;
}

AnsiString HexStringToString(const AnsiString& S) {
  AnsiString r;
  r.reserve(S.size() / 2);
  // Works in whole pairs, in either letter case: "4131" gives "A1". A single character left at the
  // end takes no part in the result.
  for (std::size_t i = 0; i + 1 < S.size(); i += 2) {
    int hi = HexValue(S[i]), lo = HexValue(S[i + 1]);
    if (hi < 0 || lo < 0) throw EkxHexStringConvertError(AnsiString());
    r += static_cast<char>(hi * 16 + lo);
  }
  return r;
}

bool StringToBoolean(const AnsiString& S) {
  // Letter case does not matter, but only these two words are accepted; "1", "yes" or an empty
  // string raises the error.
  if (SameText(S, "TRUE")) return true;
  if (SameText(S, "FALSE")) return false;
  throw EPropertyConvertError(SInvalidPropertyValue);
}

AnsiString SetToString(const void* ASet, int ASize, const std::vector<AnsiString>& ANames) {
  const auto* bytes = static_cast<const unsigned char*>(ASet);
  AnsiString r;
  // Element i is bit i % 8 of byte i / 8. With the names akLeft, akTop and akRight, a byte of 5
  // has bits 0 and 2 set and gives "[akLeft,akRight]"; no bits at all give "[]". A set bit without
  // a name raises an error rather than being lost.
  for (int i = 0; i < ASize * 8; ++i) {
    if (!((bytes[i / 8] >> (i % 8)) & 1)) continue;
    if (i >= static_cast<int>(ANames.size()))
      throw EPropertyConvertError(SInvalidPropertyElement, {IntToStr(i)});
    if (!r.empty()) r += ',';
    r += ANames[i];
  }
  return "[" + r + "]";
}

void StringToSet(const AnsiString& S, void* ASet, int ASize,
                 const std::vector<AnsiString>& ANames) {
  // The brackets are checked before the buffer is cleared, so malformed text leaves the caller's
  // set as it was.
  if (S.size() < 2 || S.front() != '[' || S.back() != ']')
    throw EPropertyConvertError(SInvalidPropertyValue);
  auto* bytes = static_cast<unsigned char*>(ASet);
  std::memset(bytes, 0, ASize);
  // Spaces around names and letter case are ignored, and so is a name that ANames does not hold.
  // "[]" yields one empty part, which matches no ordinary name and leaves the set empty.
  for (const AnsiString& part : SplitName(S.substr(1, S.size() - 2), ',')) {
    AnsiString name = Trim(part);
    // The second bound keeps the write inside the buffer when there are more names than bits: with
    // ASize 1 only the names 0 to 7 can be set.
    for (std::size_t i = 0; i < ANames.size() && static_cast<int>(i) < ASize * 8; ++i) {
      if (SameText(ANames[i], name)) {
        bytes[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Reader and writer bases

TkxCustomReader* TkxCustomReaderMeta::Create(const AnsiString& APath) const {
  (void)APath;
  // The base class has no storage to read, so a derived metaclass must override Create. There is
  // no return statement because control is not expected to come back from AbstractError.
  AbstractError(ClassName().c_str());
}

void TkxCustomReader::GetValueNames(const AnsiString& AObjectName, const AnsiString& AClassName,
                                    TStrings* ANames) {
  (void)AObjectName;
  (void)AClassName;
  (void)ANames;
}

void TkxCustomReader::ReadValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                                const AnsiString& AName, Variant& AValue) {
  (void)AObjectName;
  (void)AClassName;
  (void)AName;
  // Null is the sign for "no such value" throughout: InternalRestore skips it and the property
  // keeps what it has.
  AValue = Null();
}

void TkxCustomReader::GetChildren(const AnsiString& AObjectName, const AnsiString& AClassName,
                                  TStrings* ANames, TStrings* AClassNames) {
  (void)AObjectName;
  (void)AClassName;
  (void)ANames;
  (void)AClassNames;
}

TkxCustomWriter* TkxCustomWriterMeta::Create(const AnsiString& APath,
                                             bool AClearBeforeStore) const {
  (void)APath;
  (void)AClearBeforeStore;
  AbstractError(ClassName().c_str());
}

void TkxCustomWriter::BeginObject(const AnsiString& AObjectName, const AnsiString& AClassName) {
  (void)AObjectName;
  (void)AClassName;
}

void TkxCustomWriter::EndObject(const AnsiString& AObjectName, const AnsiString& AClassName) {
  (void)AObjectName;
  (void)AClassName;
}

void TkxCustomWriter::WriteValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                                 const Variant& AValue, const AnsiString& AName) {
  (void)AObjectName;
  (void)AClassName;
  (void)AValue;
  (void)AName;
}

// ---------------------------------------------------------------------------
// TkxRegistryReader

TkxRegistryReader::TkxRegistryReader(const AnsiString& APath)
    : TkxCustomReader(APath), registry_(Create<TRegistry>(KEY_READ)), path_(StorageKey(APath)) {
  // The result is not needed: each later access opens the full key of its object through
  // OpenObjectKey, which reports a missing key.
  registry_->OpenKeyReadOnly(path_);
}

TkxRegistryReader::~TkxRegistryReader() { registry_->Free(); }

// Makes AObjectName the open key and loads all its values at once, so that GetValueNames followed
// by one ReadValue per name enumerates the key only once. The cache holds a single object.
// registry_ must stay on that object's key, because GetChildren lists the subkeys of whatever is
// open.
bool TkxRegistryReader::OpenObjectKey(const AnsiString& AObjectName) {
  if (currentOpen_ && current_ == AObjectName) return true;
  AnsiString key = path_;
  // With the path "Software\App", "Form1/Panel1" opens "\Software\App\Form1\Panel1".
  for (const AnsiString& part : SplitName(AObjectName, '/')) key = JoinKey(key, part);
  current_ = AObjectName;
  currentOpen_ = registry_->OpenKeyReadOnly(key);
  // Cleared before the result is looked at, so a missing key cannot show the values of the object
  // read before it.
  values_.clear();
  if (!currentOpen_) return false;
  HKEY handle = registry_->CurrentKey();
  DWORD count = 0, maxName = 0, maxData = 0;
  // Asks for the longest name and the largest data first, so one pair of buffers serves every
  // value. If the query fails, the object still counts as open, with no values.
  if (RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
    return true;
  // The reported name length leaves out the terminating null, which RegEnumValueA does write;
  // hence the extra character.
  std::vector<char> name(maxName + 1);
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = 0; i < count; ++i) {
    // RegEnumValueA overwrites both sizes with the lengths it used, so they must be set again on
    // every round. Otherwise a short value would shrink the room offered to the next one.
    DWORD nameSize = maxName + 1, dataSize = maxData + 1, type = 0;
    if (RegEnumValueA(handle, i, name.data(), &nameSize, nullptr, &type, data.data(),
                      &dataSize) != ERROR_SUCCESS)
      break;
    values_.push_back({AnsiString(name.data(), nameSize), type,
                       std::vector<BYTE>(data.begin(), data.begin() + dataSize)});
  }
  return true;
}

const TkxRegistryReader::TValue* TkxRegistryReader::FindValue(const AnsiString& AName) const {
  // The comparison ignores case, as the registry does. The pointer goes into values_ and is good
  // only until OpenObjectKey loads another object.
  for (const TValue& v : values_)
    if (SameText(v.name, AName)) return &v;
  return nullptr;
}

void TkxRegistryReader::GetValueNames(const AnsiString& AObjectName, const AnsiString& AClassName,
                                      TStrings* ANames) {
  (void)AClassName;
  if (OpenObjectKey(AObjectName))
    for (const TValue& v : values_) ANames->Add(v.name);
}

void TkxRegistryReader::ReadValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                                  const AnsiString& AName, Variant& AValue) {
  (void)AClassName;
  AValue = Null();
  if (!OpenObjectKey(AObjectName)) return;
  const TValue* v = FindValue(AName);
  if (!v) return;
  switch (v->type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      // Text stays text: the property it goes to converts it by its own kind.
      AnsiString text(reinterpret_cast<const char*>(v->data.data()), v->data.size());
      // Registry text may be stored with one terminator, several or none. Cutting at the first
      // null handles all three: "abc\0" and "abc" both give "abc".
      AnsiString::size_type end = text.find('\0');
      AValue = end == AnsiString::npos ? text : text.substr(0, end);
      break;
    }
    case REG_DWORD:
      // Only a full four bytes are decoded; for any other length AValue stays Null. The copy
      // through memcpy avoids reading an integer from a byte buffer by a cast pointer.
      if (v->data.size() == sizeof(int32_t)) {
        int32_t value = 0;
        std::memcpy(&value, v->data.data(), sizeof value);
        AValue = static_cast<int>(value);
      }
      break;
    case REG_BINARY:
      // The counterpart of WriteFloat and WriteDateTime, which both store eight bytes. A date
      // therefore comes back as a plain double, and binary data of any other length stays Null.
      if (v->data.size() == sizeof(double)) {
        double value = 0;
        std::memcpy(&value, v->data.data(), sizeof value);
        AValue = value;
      }
      break;
    default:
      break;
  }
}

void TkxRegistryReader::GetChildren(const AnsiString& AObjectName, const AnsiString& AClassName,
                                    TStrings* ANames, TStrings* AClassNames) {
  (void)AClassName;
  if (!OpenObjectKey(AObjectName)) return;
  TOwned<TStringList> keys(Create<TStringList>());
  registry_->GetKeyNames(keys.get());
  // CurrentPath has no leading backslash, so one is added below to make the key absolute.
  AnsiString objectKey = registry_->CurrentPath();
  // A second registry object reads the class names, so that registry_ stays on this object's key
  // and the value cache remains in step with it.
  TOwned<TRegistry> classReader(Create<TRegistry>(KEY_READ));
  for (int i = 0; i < keys->Count(); ++i) {
    AnsiString name = keys->Strings(i);
    if (SameText(name, kClassNameKey)) continue;
    AnsiString className;
    if (classReader->OpenKeyReadOnly(JoinKey(JoinKey("\\" + objectKey, name), kClassNameKey)) &&
        classReader->GetDataType(kClassNameValue) == rdString)
      className = classReader->ReadString(kClassNameValue);
    // Both lists grow together, with an empty class name where none is stored, since the caller
    // pairs them by index.
    ANames->Add(name);
    AClassNames->Add(className);
  }
}

// ---------------------------------------------------------------------------
// TkxRegistryWriter

TkxRegistryWriter::TkxRegistryWriter(const AnsiString& APath, bool AClearBeforeStore)
    : TkxCustomWriter(APath, AClearBeforeStore),
      registry_(Create<TRegistry>()),
      path_(StorageKey(APath)) {}

TkxRegistryWriter::~TkxRegistryWriter() { registry_->Free(); }

void TkxRegistryWriter::AfterConstruction() {
  inherited::AfterConstruction();
  // Old data is removed once, before anything is written. An empty path turns into "\" in
  // StorageKey, and deleting that would mean the whole root key, so both forms are kept out.
  if (ClearBeforeStore() && !StorageName().empty() && path_ != "\\") registry_->DeleteKey(path_);
}

void TkxRegistryWriter::OpenOrFail(const AnsiString& AKey) {
  // The second argument creates the key if it is missing, so failure means it could neither be
  // opened nor created.
  if (!registry_->OpenKey(AKey, true)) throw EkxStorage(SkxCantCreateRegistryKey, {StorageName()});
}

void TkxRegistryWriter::BeginObject(const AnsiString& AObjectName, const AnsiString& AClassName) {
  // The first object goes under the storage path itself. Later ones rely on the key left open by
  // the calls before: BeginObject leaves the object's own key open and EndObject steps back to its
  // parent, so the calls must be strictly nested.
  if (!started_) {
    OpenOrFail(path_);
    started_ = true;
  }
  // Only the last part of the name is added, because the open key already stands for the parent.
  // For "Form1/Panel1" with "Form1" open, this is the key of Form1 plus "\Panel1".
  AnsiString key = JoinKey("\\" + registry_->CurrentPath(), SplitName(AObjectName, '/').back());
  OpenOrFail(JoinKey(key, kClassNameKey));
  registry_->WriteString(kClassNameValue, AClassName);
  // Returns from the class name subkey to the object's own key, where WriteValue writes without
  // opening anything.
  OpenOrFail(key);
}

void TkxRegistryWriter::EndObject(const AnsiString& AObjectName, const AnsiString& AClassName) {
  (void)AClassName;
  std::vector<AnsiString> parts = SplitName(AObjectName, '/');
  AnsiString key = path_;
  // Leaves out the last part: ending "A/B/C" opens "A\B" under the storage path, and ending "A"
  // opens the path itself. The next sibling's BeginObject depends on this.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) key = JoinKey(key, parts[i]);
  OpenOrFail(key);
}

void TkxRegistryWriter::WriteValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                                   const Variant& AValue, const AnsiString& AName) {
  (void)AObjectName;
  (void)AClassName;
  // A variant may refer to another one; the type that counts is that of the value at the end.
  const Variant& v = AValue.Deref();
  switch (v.Type()) {
    case varSmallint:
    case varInteger:
    case varByte:
      registry_->WriteInteger(AName, v.AsInteger());
      break;
    case varBoolean:
      // Stored as a number, so it reads back as an integer, not as a Boolean. TkxStorage turns
      // Booleans into the text "True" or "False" before they get here.
      registry_->WriteInteger(AName, v.AsBoolean() ? 1 : 0);
      break;
    case varSingle:
    case varDouble:
    // Currency goes as the double of its value: every 8-byte value reads
    // back as a double.
    case varCurrency:
      registry_->WriteFloat(AName, v.AsDouble());
      break;
    case varDate:
      registry_->WriteDateTime(AName, v.AsDateTime());
      break;
    case varString:
    case varOleStr:
      registry_->WriteString(AName, v.AsString());
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Stream tree

TkxStreamObjectData::~TkxStreamObjectData() {
  // A node owns its properties and children, so freeing the root frees the whole tree.
  for (TkxStreamPropertyData* p : properties_) p->Free();
  for (TkxStreamObjectData* c : children_) c->Free();
}

TkxStreamPropertyData* TkxStreamObjectData::AddProperty(const AnsiString& AName,
                                                        const Variant& AValue) {
  properties_.push_back(Create<TkxStreamPropertyData>(AName, AValue));
  return properties_.back();
}

TkxStreamObjectData* TkxStreamObjectData::AddChild(const AnsiString& AName,
                                                   const AnsiString& AClassName) {
  children_.push_back(Create<TkxStreamObjectData>(AName, AClassName));
  return children_.back();
}

// Takes over AChild, which the destructor will free; the caller must not keep ownership.
void TkxStreamObjectData::AddChild(TkxStreamObjectData* AChild) { children_.push_back(AChild); }

TkxStreamObjectData* TkxStreamObjectData::FindChild(const AnsiString& AName) const {
  // The first match wins, whatever its letter case, so of two children with equal names the second
  // cannot be reached by path.
  for (TkxStreamObjectData* c : children_)
    if (SameText(c->Name, AName)) return c;
  return nullptr;
}

TkxStreamPropertyData* TkxStreamObjectData::FindProperty(const AnsiString& AName) const {
  for (TkxStreamPropertyData* p : properties_)
    if (SameText(p->Name, AName)) return p;
  return nullptr;
}

// ---------------------------------------------------------------------------
// TkxStreamWriter

namespace {

// The type code of a value, 0 for values without an encoding.
int StreamValueType(const Variant& v) {
  switch (v.Type()) {
    case varBoolean:
      return kxsvBoolean;
    case varByte:
      return kxsvChar;
    case varCurrency:
      return kxsvCurrency;
    case varDate:
      return kxsvDate;
    case varDouble:
      return kxsvFloat;
    case varSmallint:
    case varInteger:
      return kxsvInteger;
    case varSingle:
      return kxsvSingle;
    case varString:
      return kxsvString;
    case varOleStr:
      return kxsvWideString;
    default:
      return 0;
  }
}

}  // namespace

TkxStreamWriter::~TkxStreamWriter() { FreeObj(root_); }

void TkxStreamWriter::BeginObject(const AnsiString& AObjectName, const AnsiString& AClassName) {
  std::vector<AnsiString> parts = SplitName(AObjectName, '/');
  // A name without a slash is a root object. It replaces a tree not yet written, so one writer
  // holds one root at a time.
  if (parts.size() == 1) {
    FreeObj(root_);
    root_ = Create<TkxStreamObjectData>(AObjectName, AClassName);
    current_ = root_;
    return;
  }
  if (!root_) root_ = Create<TkxStreamObjectData>(parts[0], AnsiString());
  TkxStreamObjectData* node = root_;
  // Walks down to the parent, leaving out the root in parts[0] and the new object at the end. A
  // level that is not found is passed over, and the child lands under the deepest node reached.
  for (std::size_t i = 1; i + 1 < parts.size(); ++i)
    if (TkxStreamObjectData* child = node->FindChild(parts[i])) node = child;
  current_ = node->AddChild(parts.back(), AClassName);
}

void TkxStreamWriter::WriteValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                                 const Variant& AValue, const AnsiString& AName) {
  (void)AObjectName;
  (void)AClassName;
  // Values without an encoding are left out rather than written as something else.
  const Variant& v = AValue.Deref();
  // The value goes to the object begun last, not to the one AObjectName names. Nothing steps back
  // to the parent when a child ends, so an object's values must be written before its children
  // begin, as InternalStore does.
  if (current_ && StreamValueType(v) != 0) current_->AddProperty(AName, v);
}

void TkxStreamWriter::WriteObjects() {
  // Nothing reaches the stream before this call: each object starts with its counts, which are
  // known only when the tree is complete. The tree is dropped afterwards, so a second call writes
  // nothing.
  if (root_ && writer_) WriteObject(root_);
  FreeAndNil(root_);
  current_ = nullptr;
}

// Writes depth first: name, class name, property count, then name, type code and value of each
// property, then child count and the children in the same form. ReadObject must read exactly this
// order.
void TkxStreamWriter::WriteObject(TkxStreamObjectData* AObject) {
  writer_->WriteString(AObject->Name);
  writer_->WriteString(AObject->ObjectClassName());
  writer_->WriteInteger(AObject->PropertyCount());
  for (int i = 0; i < AObject->PropertyCount(); ++i) {
    TkxStreamPropertyData* p = AObject->Properties(i);
    const Variant& v = p->Value;
    int type = StreamValueType(v);
    writer_->WriteString(p->Name);
    writer_->WriteInteger(type);
    switch (type) {
      case kxsvBoolean:
        writer_->WriteBoolean(v.AsBoolean());
        break;
      case kxsvChar:
        writer_->WriteChar(static_cast<char>(v.AsInteger()));
        break;
      case kxsvCurrency:
        writer_->WriteCurrency(v.AsCurrency());
        break;
      case kxsvDate:
        writer_->WriteDate(v.AsDateTime());
        break;
      case kxsvFloat:
        writer_->WriteFloat(v.AsDouble());
        break;
      case kxsvInteger:
        writer_->WriteInteger(v.AsInteger());
        break;
      case kxsvSingle:
        writer_->WriteSingle(static_cast<float>(v.AsDouble()));
        break;
      case kxsvString:
        writer_->WriteString(v.AsString());
        break;
      // Only wide strings arrive here, because WriteValue has already dropped values whose type
      // code is 0.
      default:
        writer_->WriteWideString(v.AsWideString());
        break;
    }
  }
  writer_->WriteInteger(AObject->ChildCount());
  for (int i = 0; i < AObject->ChildCount(); ++i) WriteObject(AObject->Children(i));
}

// ---------------------------------------------------------------------------
// TkxStreamReader

namespace {

// The fewest bytes a stored property (name, type code, value) and a stored
// object (name, class name, two counts) take.
constexpr int kMinPropertySize = 5;
// Taking two bytes for the shortest string or integer, an object needs 2 + 2 + 2 + 2 = 8 bytes,
// and a property 2 + 2 for name and type code plus at least 1 for the value. Lower these if the
// format ever gets more compact, or valid streams would be rejected.
constexpr int kMinObjectSize = 8;

}  // namespace

TkxStreamReader::~TkxStreamReader() { FreeObj(root_); }

void TkxStreamReader::ReadObjects() {
  // The cached node points into the old tree, so both go together. If reading fails below, root_
  // stays null and every lookup finds nothing.
  FreeAndNil(root_);
  cached_ = nullptr;
  cachedName_.clear();
  if (!reader_) return;
  try {
    root_ = ReadObject(0);
  } catch (const EReadError&) {
    throw EReadError(SReadError);
  }
}

int TkxStreamReader::ReadCount(int AMinItemSize) {
  int count = reader_->ReadInteger();
  TStream* stream = reader_->Stream();
  // Rejects a count that the rest of the stream cannot hold, before anything is built from it.
  // With 100 bytes left and 5 per item, 20 passes and 21 raises the error. The product is taken in
  // 64 bits, as a large count would overflow an int.
  if (count < 0 || int64_t{count} * AMinItemSize > stream->Size() - stream->Position())
    throw EReadError(SReadError);
  return count;
}

Variant TkxStreamReader::ReadTypedValue() {
  switch (reader_->ReadInteger()) {
    case kxsvBoolean:
      return Variant(reader_->ReadBoolean());
    case kxsvChar:
      // Going through unsigned char keeps the byte's value: 200 stays 200 instead of becoming -56.
      // The conversion to varByte restores the type the writer started from.
      return VarAsType(Variant(static_cast<int>(static_cast<unsigned char>(reader_->ReadChar()))),
                       varByte);
    case kxsvCurrency:
      return Variant(reader_->ReadCurrency());
    case kxsvDate:
      return VarFromDateTime(reader_->ReadDate());
    case kxsvFloat:
      return Variant(reader_->ReadFloat());
    case kxsvInteger:
      return Variant(reader_->ReadInteger());
    case kxsvSingle:
      return Variant(reader_->ReadSingle());
    case kxsvString:
      return Variant(reader_->ReadString());
    case kxsvWideString:
      return Variant(reader_->ReadWideString());
    default:
      // An unknown code cannot be skipped, since the length of its value is not known and
      // everything after it would be misread.
      throw EReadError(SReadError);
  }
}

TkxStreamObjectData* TkxStreamReader::ReadObject(int ADepth) {
  // Bounds the recursion, so deeply nested data ends in a read error instead of exhausting the
  // stack. The root is at depth 0.
  if (ADepth > MaxDepth) throw EReadError(SReadError);
  AnsiString name = reader_->ReadString();
  AnsiString className = reader_->ReadString();
  // The node is owned here until it is complete, so a read error part way frees it together with
  // the children already attached.
  TOwned<TkxStreamObjectData> node(Create<TkxStreamObjectData>(name, className));
  for (int i = ReadCount(kMinPropertySize); i > 0; --i) {
    // Read in a statement of its own: C++ does not fix the order in which arguments are evaluated,
    // and the name comes before the value in the stream.
    AnsiString propName = reader_->ReadString();
    node->AddProperty(propName, ReadTypedValue());
  }
  for (int i = ReadCount(kMinObjectSize); i > 0; --i) {
    node->AddChild(ReadObject(ADepth + 1));
  }
  return node.release();
}

TkxStreamObjectData* TkxStreamReader::FindObject(const AnsiString& AObjectName) {
  // A restore asks for the value names and then for each value of the same object, so remembering
  // the last node saves a walk from the root each time.
  if (cached_ && cachedName_ == AObjectName) return cached_;
  if (!root_) return nullptr;
  std::vector<AnsiString> parts = SplitName(AObjectName, '/');
  TkxStreamObjectData* node = root_;
  // The first part stands for the root, so the search starts at index 1. For a name of one part
  // the loop does nothing, and the comparison below checks the root's own name.
  for (std::size_t i = 1; i < parts.size() && node; ++i) node = node->FindChild(parts[i]);
  if (!node || !SameText(node->Name, parts.back())) return nullptr;
  cached_ = node;
  cachedName_ = AObjectName;
  return node;
}

void TkxStreamReader::GetValueNames(const AnsiString& AObjectName, const AnsiString& AClassName,
                                    TStrings* ANames) {
  (void)AClassName;
  if (TkxStreamObjectData* node = FindObject(AObjectName))
    for (int i = 0; i < node->PropertyCount(); ++i) ANames->Add(node->Properties(i)->Name);
}

void TkxStreamReader::ReadValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                                const AnsiString& AName, Variant& AValue) {
  (void)AClassName;
  AValue = Null();
  if (TkxStreamObjectData* node = FindObject(AObjectName))
    if (TkxStreamPropertyData* p = node->FindProperty(AName)) AValue = p->Value;
}

void TkxStreamReader::GetChildren(const AnsiString& AObjectName, const AnsiString& AClassName,
                                  TStrings* ANames, TStrings* AClassNames) {
  (void)AClassName;
  if (TkxStreamObjectData* node = FindObject(AObjectName)) {
    for (int i = 0; i < node->ChildCount(); ++i) {
      ANames->Add(node->Children(i)->Name);
      AClassNames->Add(node->Children(i)->ObjectClassName());
    }
  }
}

// ---------------------------------------------------------------------------
// TkxStorage

namespace {

// The kinds read and written through the published-property information;
// the others go through IkxStoringObject.
bool IsStoredKind(TTypeKind kind) {
  switch (kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkFloat:
    case tkString:
    case tkLString:
    case tkSet:
    case tkClass:
    case tkVariant:
      return true;
    default:
      return false;
  }
}

bool IsItemOf(TObject* AObject, TObject* ACollection) {
  // The cast is reached only for a collection item, because && stops at the first false operand.
  return Is<TCollectionItem>(AObject) &&
         static_cast<TCollectionItem*>(AObject)->Collection() == ACollection;
}

// The index a collection item is stored under; -1 for other names.
int64_t StoredIndex(const AnsiString& AName) {
  // Nine digits at most, so the index stays below 1,000,000,000 and fits an int as well. Signs,
  // spaces and letters make the name an ordinary one.
  if (AName.empty() || AName.size() > 9) return -1;
  int64_t v = 0;
  for (char c : AName) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Index names in numeric order first, the others after them as they came.
void SortByIndex(TStringList* ANames, TStringList* AClassNames) {
  // Names and class names are sorted as pairs, so they still match by index afterwards. "10",
  // "Font", "2", "1" comes out as "1", "2", "10", "Font".
  std::vector<std::pair<AnsiString, AnsiString>> entries;
  for (int i = 0; i < ANames->Count(); ++i)
    entries.emplace_back(ANames->Strings(i),
                         i < AClassNames->Count() ? AClassNames->Strings(i) : AnsiString());
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    int64_t x = StoredIndex(a.first), y = StoredIndex(b.first);
    // With at least one ordinary name, only an index before a non-index counts as less. Two
    // ordinary names compare equal, and the stable sort then keeps their order.
    if (x < 0 || y < 0) return x >= 0 && y < 0;
    return x < y;
  });
  ANames->Clear();
  AClassNames->Clear();
  for (const auto& e : entries) {
    ANames->Add(e.first);
    AClassNames->Add(e.second);
  }
}

}  // namespace

TkxStorageOptions TkxStorage::Options() {
  // The handler gets a copy and may change it for this call only; options_ keeps its value. As the
  // handler runs on every call, code that needs one consistent answer should keep the result.
  TkxStorageOptions value = options_;
  if (OnGetOptions) OnGetOptions(this, value);
  return value;
}

bool TkxStorage::InterfaceOnly() {
  bool value = interfaceOnly_;
  if (OnGetInterfaceOnly) OnGetInterfaceOnly(this, value);
  return value;
}

AnsiString TkxStorage::GetObjectName(TObject* AObject, const AnsiString& AName) {
  // An explicit name comes first, then the one the object gives through its interface, then the
  // component's Name, and "Object" as the last resort.
  if (!AName.empty()) return AName;
  if (IkxStoringObject* intf = InterfaceOf<IkxStoringObject>(AObject)) {
    AnsiString name;
    intf->GetObjectName(name);
    return name;
  }
  if (Is<TComponent>(AObject)) return static_cast<TComponent*>(AObject)->Name();
  return "Object";
}

AnsiString TkxStorage::GetFullName(const AnsiString& AObjectName) {
  AnsiString name = GetObjectName(target_, AObjectName);
  // The prefix belongs to the object's own part of the path: prefix "Main" and name "Grid1" give
  // "Main.Grid1". CreateChildStorage does not hand it down, so children show it only through their
  // parent path.
  if (!ownerPrefix_.empty()) name = ownerPrefix_ + "." + name;
  return parentPath_ + name;
}

void TkxStorage::GetPropertyNames(TStrings* ANames) {
  if (IkxStoringObject* intf = InterfaceOf<IkxStoringObject>(target_)) {
    // A true result means the object has named everything itself. On false, anything it added is
    // discarded and the published properties are used, without events.
    if (intf->GetProperties(ANames)) return;
    ANames->Clear();
  }
  for (PPropInfo p : GetPropList(target_))
    if (p->PropType()->Kind != tkMethod) ANames->Add(p->Name);
}

Variant TkxStorage::GetPropertyValue(const AnsiString& AName) {
  Variant value = Null();
  PPropInfo p = GetPropInfo(target_, AName);
  TTypeKind kind = p ? p->PropType()->Kind : tkUnknown;
  // A name without published information has kind tkUnknown and so goes to the object's interface,
  // which is how unpublished values can be stored. Object properties go there too, unless
  // component references are stored by name.
  if (InterfaceOnly() || !IsStoredKind(kind) || (kind == tkClass && !componentRefsByName_)) {
    if (IkxStoringObject* intf = InterfaceOf<IkxStoringObject>(target_))
      intf->GetPropertyValue(AName, value);
  } else {
    switch (kind) {
      case tkInteger:
      case tkChar:
      case tkWChar:
        // An unsigned value above the int range wraps to a negative one: 3000000000 is stored as
        // -1294967296. SetPropertyValue masks it back to 3000000000.
        value = static_cast<int>(GetOrdProp(target_, p));
        break;
      case tkEnumeration:
        value = GetEnumProp(target_, p);
        break;
      case tkFloat:
        value = GetFloatProp(target_, p);
        break;
      case tkString:
      case tkLString:
        value = GetStrProp(target_, p);
        break;
      case tkSet:
        value = GetSetProp(target_, p, true);
        break;
      case tkClass: {
        TObject* obj = GetObjectProp(target_, p);
        // Only the name of a component is stored. For any other object the value stays Null, and
        // InternalStore writes nothing.
        if (Is<TComponent>(obj)) value = static_cast<TComponent*>(obj)->Name();
        break;
      }
      default:
        value = GetVariantProp(target_, p);
        break;
    }
  }
  // Booleans leave as text in every storage, so they come back as a string that an enumeration
  // property can take by name.
  if (value.Deref().Type() == varBoolean) value = AnsiString(value.AsBoolean() ? "True" : "False");
  return value;
}

void TkxStorage::SetPropertyValue(const AnsiString& AName, const Variant& AValue) {
  if (VarIsNull(AValue)) return;
  PPropInfo p = GetPropInfo(target_, AName);
  TTypeKind kind = p ? p->PropType()->Kind : tkUnknown;
  // All conditions must hold before the text is taken as a component name. The kind is tested
  // first, so the property information is known to exist when its class is asked for.
  bool byName = kind == tkClass && componentRefsByName_ &&
                (AValue.Deref().Type() == varString || AValue.Deref().Type() == varOleStr) &&
                GetObjectPropClass(p)->InheritsFrom(&TComponent::StaticClass());
  if (InterfaceOnly() || !IsStoredKind(kind) || (kind == tkClass && !byName)) {
    if (IkxStoringObject* intf = InterfaceOf<IkxStoringObject>(target_)) {
      try {
        intf->SetPropertyValue(AName, AValue);
      } catch (const EVariantError&) {
        // A stored value of a type the object's own conversion cannot take.
        throw EPropertyConvertError(SInvalidPropertyValue);
      }
    }
    return;
  }
  // A published property without a writer keeps its value.
  if (!p->Writable()) return;
  try {
    switch (kind) {
      case tkInteger:
      case tkChar:
      case tkWChar: {
        int64_t v = AValue.AsInt64();
        // Unsigned 32-bit properties come back from their 32-bit storage.
        if (v < 0 && p->PropType()->MinValue >= 0) v &= 0xFFFFFFFF;
        SetOrdProp(target_, p, v);
        break;
      }
      case tkEnumeration:
        SetEnumProp(target_, p, VarToStr(AValue));
        break;
      case tkFloat:
        SetFloatProp(target_, p, AValue.AsDouble());
        break;
      case tkString:
      case tkLString:
        SetStrProp(target_, p, VarToStr(AValue));
        break;
      case tkSet:
        SetSetProp(target_, p, VarToStr(AValue));
        break;
      case tkClass:
        // Without a handler, or when it finds no component of that name, the reference keeps its
        // present value.
        if (OnFindComponent)
          if (TComponent* component = OnFindComponent(this, VarToStr(AValue)))
            SetObjectProp(target_, p, component);
        break;
      default:
        SetVariantProp(target_, p, AValue);
        break;
    }
  } catch (const EVariantError&) {
    // A stored value of a type the property cannot take.
    throw EPropertyConvertError(SInvalidPropertyValue);
  }
}

bool TkxStorage::AcceptClassProperty(const AnsiString& AName, TObject* AObject) {
  // Without a handler, every object property is accepted as a child.
  return !OnAcceptClassProperty || OnAcceptClassProperty(this, AName, AObject);
}

void TkxStorage::GetChildObjects(TStringList* AChildren) {
  // The children an object names itself are listed whatever the options say; collection items and
  // object properties need soClassProperties.
  if (IkxStoringParent* intf = InterfaceOf<IkxStoringParent>(target_)) intf->GetChildren(AChildren);
  if (!Options().Contains(soClassProperties)) return;
  if (auto* collection = Is<TCollection>(target_) ? static_cast<TCollection*>(target_) : nullptr)
    for (int i = 0; i < collection->Count(); ++i)
      AChildren->AddObject(IntToStr(i), collection->Items(i));
  for (PPropInfo p : GetPropList(target_)) {
    // Each object found here is stored as a child under the property's name, which is also how
    // InternalRestore finds it again.
    if (p->PropType()->Kind != tkClass) continue;
    TObject* obj = GetObjectProp(target_, p);
    if (obj && AcceptClassProperty(p->Name, obj)) AChildren->AddObject(p->Name, obj);
  }
}

// The caller owns the result. The child storage only borrows AChild, and its parent path ends in a
// slash, so GetFullName can simply append the name.
TkxStorage* TkxStorage::CreateChildStorage(const AnsiString& AParentFullName, TObject* AChild) {
  TkxStorage* storage = Create<TkxStorage>(path_);
  storage->parentPath_ = AParentFullName + "/";
  storage->target_ = AChild;
  storage->OnAcceptClassProperty = OnAcceptClassProperty;
  storage->OnFindComponent = OnFindComponent;
  // Takes the answer of the handler, not the bare field. The child has no OnGetOptions of its own,
  // so this answer holds for its whole branch.
  storage->options_ = Options();
  storage->componentRefsByName_ = componentRefsByName_;
  storage->clearBeforeStore_ = clearBeforeStore_;
  return storage;
}

void TkxStorage::InternalStore(TkxCustomWriter* AWriter, const AnsiString& AObjectName) {
  AnsiString fullName = GetFullName(AObjectName);
  AnsiString className = target_->ClassName();
  // The order matters to the writers: begin, the object's own values, its children, end. The
  // registry writer tracks the open key by it, and the stream writer attaches values to the object
  // begun last.
  AWriter->BeginObject(fullName, className);
  TOwned<TStringList> names(Create<TStringList>());
  GetPropertyNames(names.get());
  for (int i = 0; i < names->Count(); ++i) {
    Variant value = GetPropertyValue(names->Strings(i));
    if (!VarIsNull(value)) AWriter->WriteValue(fullName, className, value, names->Strings(i));
  }
  TOwned<TStringList> children(Create<TStringList>());
  GetChildObjects(children.get());
  for (int i = 0; i < children->Count(); ++i) {
    TOwned<TkxStorage> storage(CreateChildStorage(fullName, children->Objects(i)));
    storage->InternalStore(AWriter, children->Strings(i));
  }
  AWriter->EndObject(fullName, className);
}

void TkxStorage::InternalRestore(TkxCustomReader* AReader, const AnsiString& AObjectName) {
  AnsiString fullName = GetFullName(AObjectName);
  AnsiString className = target_->ClassName();
  TOwned<TStringList> names(Create<TStringList>());
  // The stored names drive the loop, not the object's properties, so a property that was never
  // stored is left alone.
  AReader->GetValueNames(fullName, className, names.get());
  for (int i = 0; i < names->Count(); ++i) {
    AnsiString name = names->Strings(i);
    if (name.empty()) continue;
    Variant value = Null();
    AReader->ReadValue(fullName, className, name, value);
    if (!VarIsNull(value)) SetPropertyValue(name, value);
  }
  TOwned<TStringList> storedNames(Create<TStringList>());
  TOwned<TStringList> storedClasses(Create<TStringList>());
  AReader->GetChildren(fullName, className, storedNames.get(), storedClasses.get());
  // The registry lists "10" before "2": items are created in index order so
  // that each lands at the index it was stored under.
  if (Is<TCollection>(target_)) SortByIndex(storedNames.get(), storedClasses.get());
  TOwned<TStringList> current(Create<TStringList>());
  GetChildObjects(current.get());
  // An unnamed child is stored under the name GetObjectName gives it, so the same name must be
  // used here for IndexOf to find it.
  for (int i = 0; i < current->Count(); ++i)
    if (current->Strings(i).empty())
      current->SetStrings(i, GetObjectName(current->Objects(i), AnsiString()));
  // Asked once, so creating and deleting below act on the same options even if the handler's
  // answer changes.
  TkxStorageOptions options = Options();
  IkxStoringParent* parent = InterfaceOf<IkxStoringParent>(target_);
  for (int i = 0; i < storedNames->Count(); ++i) {
    AnsiString name = storedNames->Strings(i);
    TObject* child = nullptr;
    int index = current->IndexOf(name);
    if (index >= 0) {
      child = current->Objects(index);
      // What has been matched leaves the list, so after the loop it holds just the objects that
      // have no stored counterpart. It also lets a second stored child of the same name match the
      // next object.
      current->Delete(index);
    } else if (options.Contains(soCreateChildren)) {
      if (parent)
        child = parent->CreateChild(
            name, i < storedClasses->Count() ? storedClasses->Strings(i) : AnsiString());
      // A new item goes to the end of the collection. With three items present and "0" to "4"
      // stored, the first three are matched, and "3" and "4" are added at exactly those positions.
      if (!child && Is<TCollection>(target_)) child = static_cast<TCollection*>(target_)->Add();
    }
    if (child) {
      TOwned<TkxStorage> storage(CreateChildStorage(fullName, child));
      storage->InternalRestore(AReader, name);
    }
  }
  // Runs after the whole loop, since only then is it known which objects were not stored. The list
  // is a separate copy, so freeing an item does not disturb the index.
  if (options.Contains(soDeleteChildren)) {
    for (int i = 0; i < current->Count(); ++i) {
      if (parent)
        parent->DeleteChild(current->Strings(i), current->Objects(i));
      else if (IsItemOf(current->Objects(i), target_))
        // Only the collection's own items: a class property's object
        // belongs to someone else.
        FreeObj(current->Objects(i));
    }
  }
}

void TkxStorage::RestoreFrom(TObject* AObject, TkxCustomReaderClass AReaderClass) {
  if (!AObject || !AReaderClass) return;
  // target_ is borrowed: the object must outlive the call, and the storage never frees it.
  target_ = AObject;
  TOwned<TkxCustomReader> reader(AReaderClass->Create(path_));
  InternalRestore(reader.get(), AnsiString());
}

void TkxStorage::RestoreFromStream(TObject* AObject, TkxStreamReader* AReader) {
  if (!AObject || !AReader) return;
  target_ = AObject;
  // The tree has to be loaded first, because the reader answers from memory only. A read error is
  // raised here, before the object has been changed.
  AReader->ReadObjects();
  InternalRestore(AReader, AnsiString());
}

void TkxStorage::StoreTo(TObject* AObject, TkxCustomWriterClass AWriterClass) {
  if (!AObject || !AWriterClass) return;
  target_ = AObject;
  // With clearBeforeStore_ set, creating the registry writer already deletes the old keys, so a
  // failure later in the store does not bring them back.
  TOwned<TkxCustomWriter> writer(AWriterClass->Create(path_, clearBeforeStore_));
  InternalStore(writer.get(), AnsiString());
}

void TkxStorage::StoreToStream(TObject* AObject, TkxStreamWriter* AWriter) {
  if (!AObject || !AWriter) return;
  target_ = AObject;
  InternalStore(AWriter, AnsiString());
  // Until this call the data exists only in the writer's tree. If storing throws before it, the
  // stream has received nothing from this object.
  AWriter->WriteObjects();
}

void TkxStorage::RestoreFromRegistry(TObject* AObject) {
  RestoreFrom(AObject, &TkxRegistryReader::StaticClass());
}

void TkxStorage::StoreToRegistry(TObject* AObject) {
  StoreTo(AObject, &TkxRegistryWriter::StaticClass());
}

KL_CLASS_IMPL(TkxCustomReader)
KL_CLASS_IMPL(TkxCustomWriter)
KL_CLASS_IMPL(TkxRegistryReader)
KL_CLASS_IMPL(TkxRegistryWriter)
KL_CLASS_IMPL(TkxStreamPropertyData)
KL_CLASS_IMPL(TkxStreamObjectData)
KL_CLASS_IMPL(TkxStreamReader)
KL_CLASS_IMPL(TkxStreamWriter)
KL_CLASS_IMPL(TkxStorage)
