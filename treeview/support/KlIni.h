// TKlIniFile: a hierarchical store of typed values under named keys, kept in
// memory and saved to a text or a binary file, or kept directly under a root
// of the system registry. Key paths are separated by Delimiter; a path that
// begins with it counts from the root, any other from the current key. Keys
// and values share one namespace per key (names compare upper-cased and
// trimmed). The flat mode (Simple) keeps one level of keys whose names may
// hold the delimiter.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "KlList.h"
#include "Registry.h"
#include "TypInfo.h"

KL_EXCEPTION(EKlIniError, Exception)

inline constexpr const char* SKlIniCreateValue =
    "CreateValue method is not available when using registry.";
inline constexpr const char* SKlIniGetValueEntry =
    "GetValueEntry method is not available when using registry.";
inline constexpr const char* SKlIniRenameKey = "Key can not be renamed when using registry.";
inline constexpr const char* SKlIniDelimiter =
    "Changing delimiter is not available when using registry.";
inline constexpr const char* SKlIniSetValueType =
    "SetValueType method is not available when using registry.";
inline constexpr const char* SKlIniDefaultWarning =
    "Automatically generated file. DO NOT MODIFY!!!";

// The numbers are stored in the binary form.
enum TKlIniValueType : uint8_t {
  ivtNone,
  ivtBoolean,
  ivtInteger,
  ivtString,
  ivtStringList,
  ivtBinary,
  ivtIntPair
};

enum TRegRootType {
  rrtUnknown,
  rrtHKEY_CLASSES_ROOT,
  rrtHKEY_CURRENT_USER,
  rrtHKEY_LOCAL_MACHINE,
  rrtHKEY_USERS,
  rrtHKEY_CURRENT_CONFIG
};
KL_ENUM_INFO(TRegRootType, "rrtUnknown", "rrtHKEY_CLASSES_ROOT", "rrtHKEY_CURRENT_USER",
             "rrtHKEY_LOCAL_MACHINE", "rrtHKEY_USERS", "rrtHKEY_CURRENT_CONFIG")

// One node of the tree: a key or a value. An entry owns its children; taking
// a child out of the children list destroys it with its subtree.
class TKlIniEntry : public TObject {
  KL_CLASS_EXTERN(TKlIniEntry, TObject)
 public:
  TKlIniEntry(TKlIniEntry* Parent, const AnsiString& Name, bool IsKey);

  // The first child of either kind whose name matches (upper-cased, trimmed), or nil.
  TKlIniEntry* FindChild(const AnsiString& Name);
  // Children FindChild looked at or put into an index, counted for the
  // tests: a scan of every child for every line read is the quadratic fault.
  static inline uint64_t ChildrenVisited = 0;
  // Appends a new child.
  TKlIniEntry* AddChild(const AnsiString& Name, bool IsKey);
  // Takes the child out and destroys it with its subtree.
  void DeleteChild(TKlIniEntry* Child);
  void ClearChildren();
  int ChildCount() const { return children_->Count(); }
  TKlIniEntry* Child(int Index) { return static_cast<TKlIniEntry*>(children_->Get(Index)); }
  // True when Entry is this entry or lies below it.
  bool Contains(const TKlIniEntry* Entry) const;

  // Drops the value; the type becomes ivtNone.
  void ReleaseValue();

  TKlIniEntry* Parent() const { return parent_; }
  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& Value);
  bool IsKey() const { return isKey_; }
  void SetIsKey(bool Value) { isKey_ = Value; }
  TKlIniValueType ValueType() const { return valueType_; }
  void SetValueType(TKlIniValueType Value) { valueType_ = Value; }

  bool BoolValue() const { return boolValue_; }
  void SetBool(bool Value);
  int32_t IntValue() const { return intValue_; }
  void SetInteger(int32_t Value);
  const AnsiString& StrValue() const { return strValue_; }
  void SetString(const AnsiString& Value);
  // The list of an ivtStringList entry (nil for other types).
  TStringList* List() const { return list_.get(); }
  // Makes the entry an ivtStringList with an empty list, keeping one it has.
  TStringList* MakeList();
  const uint8_t* Binary() const { return binary_.get(); }
  int32_t BinarySize() const { return first_; }
  void SetBinary(std::unique_ptr<uint8_t[]> Buffer, int32_t Size);
  int32_t First() const { return first_; }
  int32_t Second() const { return second_; }
  void SetIntPair(int32_t First, int32_t Second);

 protected:
  void Unlink() override;

 private:
  void ChildDeleted(TObject* Sender, void* Item);
  // Moves the children into Into without freeing them.
  void TakeChildren(std::vector<TKlIniEntry*>& Into);

  TOwnedPtr<TKlList> children_;
  // The first child of each normalised name, made when a key has many
  // children so that reading a long section stays linear; nil while unused
  // and dropped whenever a child goes or is renamed.
  std::unique_ptr<std::unordered_map<AnsiString, TKlIniEntry*>> index_;
  bool isKey_;
  TKlIniEntry* parent_;
  TKlIniValueType valueType_ = ivtNone;
  bool boolValue_ = false;
  int32_t intValue_ = 0;
  AnsiString strValue_;
  TOwnedPtr<TStringList> list_;
  std::unique_ptr<uint8_t[]> binary_;
  int32_t first_ = 0;  // the binary size, or the first integer of a pair
  int32_t second_ = 0;
  AnsiString name_;
};

class TKlIniFile : public TComponent {
  KL_CLASS_META_EXTERN(TKlIniFile, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TKlIniFile(TComponent* AOwner);
  ~TKlIniFile() override;
  // Saves a modified store when LazyWrite is on; a failing save is ignored.
  void BeforeDestruction() override;
  // Loads a non-empty Path outside registry mode; errors are ignored.
  void Loaded() override;

  // Makes Key the current key; with CanCreate missing keys are created. False
  // when a key is missing without CanCreate or a path component is empty.
  bool OpenKey(const AnsiString& Key, bool CanCreate);

  // Reads answer whether the value was found; otherwise Value is Default.
  bool ReadBool(const AnsiString& Key, const AnsiString& ValueName, bool& Value, bool Default);
  bool ReadInteger(const AnsiString& Key, const AnsiString& ValueName, int& Value, int Default);
  bool ReadString(const AnsiString& Key, const AnsiString& ValueName, AnsiString& Value,
                  const AnsiString& Default);
  // Writes open Key with creation; false when it cannot be opened.
  bool WriteBool(const AnsiString& Key, const AnsiString& ValueName, bool Value);
  bool WriteInteger(const AnsiString& Key, const AnsiString& ValueName, int Value);
  bool WriteString(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Value);

  // The named entry of Key (created with the key when missing) with its value
  // released; nil when Key cannot be opened. Not in registry mode.
  TKlIniEntry* CreateValue(const AnsiString& Key, const AnsiString& ValueName);
  // The named child of Key, or Key's own entry for an empty name (nil for the root).
  virtual TKlIniEntry* GetValueEntry(const AnsiString& Key, const AnsiString& ValueName);
  virtual void SetValueType(const AnsiString& Key, const AnsiString& ValueName,
                            TKlIniValueType ValueType);
  // Deletes a value, or with an empty ValueName the key with its subtree.
  bool Delete(const AnsiString& Key, const AnsiString& ValueName);
  virtual bool ClearKey(const AnsiString& Key);
  virtual bool RenameKey(const AnsiString& Key, const AnsiString& NewName);
  virtual bool RenameValue(const AnsiString& Key, const AnsiString& OldName,
                           const AnsiString& NewName);
  // Add the names of Key's subkeys / values; false (nothing added) when Key is missing.
  bool EnumSubKeys(const AnsiString& Key, TStrings* Strings);
  bool EnumValues(const AnsiString& Key, TStrings* Strings);
  bool KeyExists(const AnsiString& Key);
  AnsiString GetFullKeyPath(const AnsiString& Key);
  AnsiString ExtractKeyName(const AnsiString& Key);
  AnsiString ExtractParentKey(const AnsiString& Key);

  // The file named by Path; false in registry mode (Save: also without a Path).
  bool Load();
  bool Save();
  // Splits one line of the text form.
  virtual void ParseLine(const AnsiString& Line, AnsiString& Name, bool& HasValue,
                         AnsiString& Value);
  void SaveKeyText(TStream* Stream, const AnsiString& Path, TKlIniEntry* Entry);
  void LoadFromTextLines(TStrings* Lines, int FirstIndex);
  void SaveKeyBinary(TStream* Stream, const AnsiString& Path, TKlIniEntry* Entry);
  void LoadFromBinaryStream(TStream* Stream);

  // Properties.
  bool BinaryMode() const { return binaryMode_; }
  void SetBinaryMode(bool Value) { binaryMode_ = Value; }
  const AnsiString& Comment() const { return comment_; }
  void SetComment(const AnsiString& Value) { comment_ = Value; }
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char Value);
  char DivChar() const { return divChar_; }
  void SetDivChar(char Value) { divChar_ = Value; }
  bool LazyWrite() const { return lazyWrite_; }
  void SetLazyWrite(bool Value);
  const AnsiString& Path() const { return path_; }
  void SetPath(const AnsiString& Value);
  bool Simple() const { return simple_; }
  void SetSimple(bool Value);
  TRegRootType GetRegRoot() const;
  void SetRegRoot(TRegRootType Value);
  bool UseRegistry() const { return useRegistry_; }
  void SetUseRegistry(bool Value);
  const AnsiString& WarningMessage() const { return warningMessage_; }
  void SetWarningMessage(const AnsiString& Value) { warningMessage_ = Value; }
  const AnsiString& CurrentKey() const { return currentKey_; }
  bool Modified() const { return modified_; }
  // The registry accessor while in registry mode, else nil.
  TRegistry* Registry() const { return registry_.get(); }
  TKlIniEntry* RootEntry() const { return root_.get(); }

  TNotifyEvent OnBeforeLoad;
  TNotifyEvent OnAfterSave;
  TNotifyEvent OnBeforeSave;
  TNotifyEvent OnAfterLoad;

 protected:
  virtual void DoBeforeSave();
  virtual void DoAfterLoad();
  virtual void DoBeforeLoad();
  virtual void DoAfterSave();

 private:
  class KeepKey;
  bool OpenFileKey(AnsiString Key, bool CanCreate);
  bool OpenRegistryKey(AnsiString Key, bool CanCreate);
  bool ReopenRegistry();
  AnsiString RootPath() const { return AnsiString(1, delimiter_); }
  AnsiString PathOf(TKlIniEntry* Entry) const;
  // Makes Entry's parent (or Entry) current when the current key lies inside what goes.
  void LeaveSubtree(TKlIniEntry* Entry, bool KeepEntry);
  template <class F>
  bool WriteValue(const AnsiString& Key, const AnsiString& ValueName, F&& Set);
  // RegQueryValueExA of the current registry key; false when it cannot be read.
  bool QueryRegistry(const AnsiString& Name, DWORD& Type, AnsiString& Data);
  bool SetRegistry(const AnsiString& Key, const AnsiString& Name, DWORD Type, const void* Data,
                   DWORD Size);
  void ReadTextValue(TKlIniEntry* Entry, const AnsiString& Value);

  bool binaryMode_ = false;
  AnsiString comment_ = ";";
  TKlIniEntry* current_ = nullptr;
  AnsiString currentKey_;
  char delimiter_ = '\\';
  char divChar_ = '=';
  bool lazyWrite_ = true;
  bool modified_ = false;
  AnsiString path_;
  TOwnedPtr<TRegistry> registry_;
  HKEY regRoot_ = HKEY_CURRENT_USER;
  bool useRegistry_ = false;
  TOwnedPtr<TKlIniEntry> root_;
  bool simple_ = false;
  AnsiString warningMessage_ = SKlIniDefaultWarning;
};
