// Property storage: writes the published properties of an object and of its
// children to the registry or to a component stream and reads them back.
// Objects take part through their published-property information or through
// IkxStoringObject and IkxStoringParent, which let them name themselves, list
// and convert their own properties, and create, list and delete children.
#pragma once

#include <cstdint>
#include <vector>

#include "Classes.h"
#include "Filer.h"
#include "Registry.h"
#include "TypInfo.h"
#include "Variants.h"

KL_EXCEPTION(EkxStorage, Exception)
KL_EXCEPTION(EkxHexStringConvertError, Exception)

inline constexpr const char* SkxCantCreateRegistryKey = "Can't create the registry key: \\%s";

// ---------------------------------------------------------------------------
// Conversions used by the storing objects

// Every byte as two upper-case hexadecimal digits.
AnsiString StringToHexString(const AnsiString& S);
// Pairs of hexadecimal digits (either case) back to bytes; a last odd digit is
// ignored; any other character raises EkxHexStringConvertError.
AnsiString HexStringToString(const AnsiString& S);
// "TRUE" or "FALSE" in any letter case; anything else raises EPropertyConvertError.
bool StringToBoolean(const AnsiString& S);
// A set held in ASize bytes (bit n = element n) as "[name,name]"; a member
// without a name in ANames raises EPropertyConvertError.
AnsiString SetToString(const void* ASet, int ASize, const std::vector<AnsiString>& ANames);
// "[name,name]" into the ASize bytes at ASet: names match ANames ignoring
// case, unknown names are skipped; text without the brackets raises
// EPropertyConvertError.
void StringToSet(const AnsiString& S, void* ASet, int ASize, const std::vector<AnsiString>& ANames);

// ---------------------------------------------------------------------------
// The interfaces of objects that describe themselves

struct IkxStoringObject : IInterface {
  KL_INTERFACE_ID(IkxStoringObject, "{79A05009-CAC3-47E8-B454-F6F3D91F495D}")
  virtual void GetObjectName(AnsiString& Name) = 0;
  // False: the published properties are used instead.
  virtual bool GetProperties(TStrings* AProperties) = 0;
  virtual void GetPropertyValue(const AnsiString& Name, Variant& Value) = 0;
  virtual void SetPropertyValue(const AnsiString& Name, const Variant& Value) = 0;
};

struct IkxStoringParent : IInterface {
  KL_INTERFACE_ID(IkxStoringParent, "{6AF48CD0-3A0B-4BEC-AC88-5D323432A686}")
  virtual TObject* CreateChild(const AnsiString& AObjectName, const AnsiString& AClassName) = 0;
  virtual void DeleteChild(const AnsiString& AObjectName, TObject* AObject) = 0;
  // One entry per child: its name, with the child as the entry's object.
  virtual void GetChildren(TStringList* AChildren) = 0;
};

// ---------------------------------------------------------------------------
// Readers and writers. AObjectName is an object's full name: the names from
// the root down joined by "/".

class TkxCustomReader;
class TkxCustomWriter;

class TkxCustomReaderMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomReader* Create(const AnsiString& APath) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomReader* Create(const AnsiString& APath) const override;
  };
};
using TkxCustomReaderClass = const TkxCustomReaderMeta*;

class TkxCustomReader : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomReader, TObject, TkxCustomReaderMeta)
 public:
  explicit TkxCustomReader(const AnsiString& APath) : storageName_(APath) {}

  virtual void GetValueNames(const AnsiString& AObjectName, const AnsiString& AClassName,
                             TStrings* ANames);
  // Null when there is no such value.
  virtual void ReadValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                         const AnsiString& AName, Variant& AValue);
  virtual void GetChildren(const AnsiString& AObjectName, const AnsiString& AClassName,
                           TStrings* ANames, TStrings* AClassNames);

  const AnsiString& StorageName() const { return storageName_; }

 private:
  AnsiString storageName_;
};

class TkxCustomWriterMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomWriter* Create(const AnsiString& APath, bool AClearBeforeStore) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomWriter* Create(const AnsiString& APath, bool AClearBeforeStore) const override;
  };
};
using TkxCustomWriterClass = const TkxCustomWriterMeta*;

class TkxCustomWriter : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomWriter, TObject, TkxCustomWriterMeta)
 public:
  TkxCustomWriter(const AnsiString& APath, bool AClearBeforeStore)
      : storageName_(APath), clearBeforeStore_(AClearBeforeStore) {}

  virtual void BeginObject(const AnsiString& AObjectName, const AnsiString& AClassName);
  virtual void EndObject(const AnsiString& AObjectName, const AnsiString& AClassName);
  virtual void WriteValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                          const Variant& AValue, const AnsiString& AName);

  const AnsiString& StorageName() const { return storageName_; }
  bool ClearBeforeStore() const { return clearBeforeStore_; }

 private:
  AnsiString storageName_;
  bool clearBeforeStore_;
};

template <class Base, class C>
TkxCustomReader* TkxCustomReaderMeta::Ctor<Base, C>::Create(const AnsiString& APath) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, const AnsiString&>) {
    return Base::Create(APath);
  } else {
    return ::Create<C>(APath);
  }
}

template <class Base, class C>
TkxCustomWriter* TkxCustomWriterMeta::Ctor<Base, C>::Create(const AnsiString& APath,
                                                            bool AClearBeforeStore) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, const AnsiString&, bool>) {
    return Base::Create(APath, AClearBeforeStore);
  } else {
    return ::Create<C>(APath, AClearBeforeStore);
  }
}

// ---------------------------------------------------------------------------
// Registry storage below HKEY_CURRENT_USER: P\Root holds the root's values,
// P\Root\[ClassName] its class name, P\Root\Child the child's values...

class TkxRegistryReader : public TkxCustomReader {
  KL_CLASS_EXTERN(TkxRegistryReader, TkxCustomReader)
 public:
  explicit TkxRegistryReader(const AnsiString& APath);
  ~TkxRegistryReader() override;

  void GetValueNames(const AnsiString& AObjectName, const AnsiString& AClassName,
                     TStrings* ANames) override;
  void ReadValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                 const AnsiString& AName, Variant& AValue) override;
  void GetChildren(const AnsiString& AObjectName, const AnsiString& AClassName, TStrings* ANames,
                   TStrings* AClassNames) override;

 private:
  // Opens the key of the object; false when it does not exist.
  bool OpenObjectKey(const AnsiString& AObjectName);

  // The open key's values, read in one pass when it is opened: a layout of
  // many small values reads with one call per value.
  struct TValue {
    AnsiString name;
    DWORD type;
    std::vector<BYTE> data;
  };
  const TValue* FindValue(const AnsiString& AName) const;

  TRegistry* registry_;
  AnsiString path_;     // the storage key with its leading "\"
  AnsiString current_;  // the object whose key is open, when the last open worked
  bool currentOpen_ = false;
  std::vector<TValue> values_;
};

class TkxRegistryWriter : public TkxCustomWriter {
  KL_CLASS_EXTERN(TkxRegistryWriter, TkxCustomWriter)
 public:
  TkxRegistryWriter(const AnsiString& APath, bool AClearBeforeStore);
  ~TkxRegistryWriter() override;
  void AfterConstruction() override;

  void BeginObject(const AnsiString& AObjectName, const AnsiString& AClassName) override;
  void EndObject(const AnsiString& AObjectName, const AnsiString& AClassName) override;
  void WriteValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                  const Variant& AValue, const AnsiString& AName) override;

 private:
  void OpenOrFail(const AnsiString& AKey);

  TRegistry* registry_;
  AnsiString path_;
  bool started_ = false;
};

// ---------------------------------------------------------------------------
// Stream storage: the tree is kept in memory and written or read as a whole.

class TkxStreamPropertyData : public TObject {
  KL_CLASS_EXTERN(TkxStreamPropertyData, TObject)
 public:
  TkxStreamPropertyData(const AnsiString& AName, const Variant& AValue)
      : Name(AName), Value(AValue) {}
  AnsiString Name;
  Variant Value;
};

class TkxStreamObjectData : public TObject {
  KL_CLASS_EXTERN(TkxStreamObjectData, TObject)
 public:
  TkxStreamObjectData(const AnsiString& AName, const AnsiString& AClassName)
      : Name(AName), className_(AClassName) {}
  ~TkxStreamObjectData() override;

  const AnsiString& ObjectClassName() const { return className_; }
  int PropertyCount() const { return static_cast<int>(properties_.size()); }
  TkxStreamPropertyData* Properties(int Index) const { return properties_[Index]; }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  TkxStreamObjectData* Children(int Index) const { return children_[Index]; }

  TkxStreamPropertyData* AddProperty(const AnsiString& AName, const Variant& AValue);
  TkxStreamObjectData* AddChild(const AnsiString& AName, const AnsiString& AClassName);
  // Takes the child over.
  void AddChild(TkxStreamObjectData* AChild);
  // The child of that name (ignoring case), or nil.
  TkxStreamObjectData* FindChild(const AnsiString& AName) const;
  TkxStreamPropertyData* FindProperty(const AnsiString& AName) const;

  AnsiString Name;

 private:
  AnsiString className_;
  std::vector<TkxStreamPropertyData*> properties_;
  std::vector<TkxStreamObjectData*> children_;
};

// The type codes of stored values.
enum TkxStreamValueType : int {
  kxsvBoolean = 1,
  kxsvChar = 2,
  kxsvCurrency = 3,
  kxsvDate = 4,
  kxsvFloat = 5,
  kxsvInteger = 6,
  kxsvSingle = 7,
  kxsvString = 8,
  kxsvWideString = 9
};

class TkxStreamReader : public TkxCustomReader {
  KL_CLASS_EXTERN(TkxStreamReader, TkxCustomReader)
 public:
  // Reads through the caller's component reader, which stays the caller's.
  explicit TkxStreamReader(TReader* AReader, const AnsiString& APath = AnsiString())
      : TkxCustomReader(APath), reader_(AReader) {}
  ~TkxStreamReader() override;

  // Loads the whole tree; a damaged stream raises EReadError "Stream read error".
  void ReadObjects();

  void GetValueNames(const AnsiString& AObjectName, const AnsiString& AClassName,
                     TStrings* ANames) override;
  void ReadValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                 const AnsiString& AName, Variant& AValue) override;
  void GetChildren(const AnsiString& AObjectName, const AnsiString& AClassName, TStrings* ANames,
                   TStrings* AClassNames) override;

  TkxStreamObjectData* Root() const { return root_; }

  // Deeper trees are refused as damaged.
  static constexpr int MaxDepth = 1000;

 private:
  TkxStreamObjectData* FindObject(const AnsiString& AObjectName);
  TkxStreamObjectData* ReadObject(int ADepth);
  Variant ReadTypedValue();
  // A stored count, refused when its items cannot fit in what is left.
  int ReadCount(int AMinItemSize);

  TReader* reader_;
  TkxStreamObjectData* root_ = nullptr;
  TkxStreamObjectData* cached_ = nullptr;
  AnsiString cachedName_;
};

class TkxStreamWriter : public TkxCustomWriter {
  KL_CLASS_EXTERN(TkxStreamWriter, TkxCustomWriter)
 public:
  // Writes through the caller's component writer, which stays the caller's.
  explicit TkxStreamWriter(TWriter* AWriter, const AnsiString& APath = AnsiString(),
                           bool AClearBeforeStore = true)
      : TkxCustomWriter(APath, AClearBeforeStore), writer_(AWriter) {}
  ~TkxStreamWriter() override;

  void BeginObject(const AnsiString& AObjectName, const AnsiString& AClassName) override;
  void WriteValue(const AnsiString& AObjectName, const AnsiString& AClassName,
                  const Variant& AValue, const AnsiString& AName) override;

  // Writes the tree depth-first and frees it.
  void WriteObjects();

  TkxStreamObjectData* Root() const { return root_; }

 private:
  void WriteObject(TkxStreamObjectData* AObject);

  TWriter* writer_;
  TkxStreamObjectData* root_ = nullptr;
  TkxStreamObjectData* current_ = nullptr;
};

// ---------------------------------------------------------------------------
// TkxStorage

enum TkxStorageOption { soCreateChildren, soDeleteChildren, soClassProperties };
using TkxStorageOptions = TSet<TkxStorageOption, 8>;

using TkxGetStorageOptionsEvent = TEvent<void(TObject* Sender, TkxStorageOptions& Options)>;
using TkxGetInterfaceOnlyEvent = TEvent<void(TObject* Sender, bool& InterfaceOnly)>;
using TkxAcceptClassPropertyEvent =
    TEvent<bool(TObject* Sender, const AnsiString& Name, TObject* AObject)>;
using TkxFindComponentEvent = TEvent<TComponent*(TObject* Sender, const AnsiString& Name)>;

class TkxStorage : public TObject {
  KL_CLASS_EXTERN(TkxStorage, TObject)
 public:
  explicit TkxStorage(const AnsiString& APath) : path_(APath) {}

  virtual void InternalRestore(TkxCustomReader* AReader, const AnsiString& AObjectName);
  virtual void InternalStore(TkxCustomWriter* AWriter, const AnsiString& AObjectName);
  virtual void RestoreFrom(TObject* AObject, TkxCustomReaderClass AReaderClass);
  virtual void RestoreFromStream(TObject* AObject, TkxStreamReader* AReader);
  virtual void StoreTo(TObject* AObject, TkxCustomWriterClass AWriterClass);
  virtual void StoreToStream(TObject* AObject, TkxStreamWriter* AWriter);
  void RestoreFromRegistry(TObject* AObject);
  void StoreToRegistry(TObject* AObject);

  const AnsiString& Path() const { return path_; }
  void SetPath(const AnsiString& Value) { path_ = Value; }
  bool ClearBeforeStore() const { return clearBeforeStore_; }
  void SetClearBeforeStore(bool Value) { clearBeforeStore_ = Value; }
  TObject* Target() const { return target_; }
  void SetTarget(TObject* Value) { target_ = Value; }
  const AnsiString& OwnerPrefix() const { return ownerPrefix_; }
  void SetOwnerPrefix(const AnsiString& Value) { ownerPrefix_ = Value; }
  const AnsiString& ParentPath() const { return parentPath_; }
  void SetParentPath(const AnsiString& Value) { parentPath_ = Value; }
  // OnGetOptions answers when it is set.
  TkxStorageOptions Options();
  void SetOptions(TkxStorageOptions Value) { options_ = Value; }
  // OnGetInterfaceOnly answers when it is set.
  bool InterfaceOnly();
  void SetInterfaceOnly(bool Value) { interfaceOnly_ = Value; }
  bool ComponentRefsByName() const { return componentRefsByName_; }
  void SetComponentRefsByName(bool Value) { componentRefsByName_ = Value; }

  TkxGetStorageOptionsEvent OnGetOptions;
  TkxGetInterfaceOnlyEvent OnGetInterfaceOnly;
  TkxAcceptClassPropertyEvent OnAcceptClassProperty;
  TkxFindComponentEvent OnFindComponent;

 protected:
  // The object's own name (without prefix or parent path).
  AnsiString GetObjectName(TObject* AObject, const AnsiString& AName);
  // ParentPath, the prefix and the name.
  AnsiString GetFullName(const AnsiString& AObjectName);
  void GetPropertyNames(TStrings* ANames);
  Variant GetPropertyValue(const AnsiString& AName);
  void SetPropertyValue(const AnsiString& AName, const Variant& AValue);
  // Name and object of each child.
  void GetChildObjects(TStringList* AChildren);
  // A storage for a child, set up from this one.
  TkxStorage* CreateChildStorage(const AnsiString& AParentFullName, TObject* AChild);

 private:
  bool AcceptClassProperty(const AnsiString& AName, TObject* AObject);

  AnsiString path_;
  bool clearBeforeStore_ = true;
  TObject* target_ = nullptr;
  AnsiString ownerPrefix_;
  AnsiString parentPath_;
  TkxStorageOptions options_;
  bool interfaceOnly_ = false;
  bool componentRefsByName_ = false;
};
