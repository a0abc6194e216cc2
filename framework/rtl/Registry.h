// TRegistry: one open key of the system registry at a time, with typed reads
// and writes of its values.
#pragma once

#include <windows.h>

#include <vector>

#include "SysUtils.h"

class TStrings;

KL_EXCEPTION(ERegistryException, Exception)

inline constexpr const char* SRegCreateFailed = "Failed to create key %s";

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int DataSize = 0;
};

struct TRegKeyInfo {
  int NumSubKeys = 0;
  int MaxSubKeyLen = 0;
  int NumValues = 0;
  int MaxValueLen = 0;
  int MaxDataLen = 0;
  FILETIME FileTime{};
};

class TRegistry : public TObject {
  KL_CLASS_EXTERN(TRegistry, TObject)
 public:
  // The root key is HKEY_CURRENT_USER; keys open with `access`.
  TRegistry() : TRegistry(KEY_ALL_ACCESS) {}
  explicit TRegistry(REGSAM access) : access_(access) {}
  ~TRegistry() override;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return rootKey_; }
  void SetRootKey(HKEY key);  // closes the current key
  HKEY CurrentKey() const { return currentKey_; }
  // The path of the current key below the root, without a leading "\".
  const AnsiString& CurrentPath() const { return currentPath_; }
  REGSAM Access() const { return access_; }
  void SetAccess(REGSAM access) { access_ = access; }
  // Off: closing a key flushes it to disk.
  bool LazyWrite() const { return lazyWrite_; }
  void SetLazyWrite(bool lazy) { lazyWrite_ = lazy; }

  // Key names are relative to the current key, or to the root when they start
  // with "\" (or when no key is open).
  bool OpenKey(const AnsiString& key, bool canCreate);
  // Opens with read access only; the access stays KEY_READ afterwards.
  bool OpenKeyReadOnly(const AnsiString& key);
  // Creates a key without opening it; ERegistryException "Failed to create key %s".
  bool CreateKey(const AnsiString& key);
  // Deletes the key with all its subkeys.
  bool DeleteKey(const AnsiString& key);
  bool KeyExists(const AnsiString& key);
  void CloseKey();
  bool HasSubKeys();
  bool GetKeyInfo(TRegKeyInfo& info);
  // The names of the subkeys / values of the current key (the list is cleared first).
  void GetKeyNames(TStrings* strings);
  void GetValueNames(TStrings* strings);

  bool ValueExists(const AnsiString& name);
  bool DeleteValue(const AnsiString& name);
  // Gives the value a new name with its data and type; nothing happens when
  // the old name is missing or the new one exists.
  void RenameValue(const AnsiString& oldName, const AnsiString& newName);
  bool GetDataInfo(const AnsiString& name, TRegDataInfo& info);
  int GetDataSize(const AnsiString& name);  // -1 when the value is missing
  TRegDataType GetDataType(const AnsiString& name);

  // Reads raise ERegistryException "Failed to get data for 'name'" when the
  // value cannot be read and "Invalid data type for 'name'" for another type;
  // ReadString gives "" for a missing value and also reads REG_EXPAND_SZ.
  // Writes raise "Failed to set data for 'name'".
  AnsiString ReadString(const AnsiString& name);
  void WriteString(const AnsiString& name, const AnsiString& value);
  void WriteExpandString(const AnsiString& name, const AnsiString& value);
  int ReadInteger(const AnsiString& name);  // REG_DWORD
  void WriteInteger(const AnsiString& name, int value);
  bool ReadBool(const AnsiString& name);  // an integer, non-zero is true
  void WriteBool(const AnsiString& name, bool value);
  // Floats, currency and dates are 8-byte binary values.
  double ReadFloat(const AnsiString& name);
  void WriteFloat(const AnsiString& name, double value);
  Currency ReadCurrency(const AnsiString& name);
  void WriteCurrency(const AnsiString& name, Currency value);
  TDateTime ReadDateTime(const AnsiString& name);
  void WriteDateTime(const AnsiString& name, TDateTime value);
  TDateTime ReadDate(const AnsiString& name) { return ReadDateTime(name); }
  void WriteDate(const AnsiString& name, TDateTime value) { WriteDateTime(name, value); }
  TDateTime ReadTime(const AnsiString& name) { return ReadDateTime(name); }
  void WriteTime(const AnsiString& name, TDateTime value) { WriteDateTime(name, value); }
  // Reads a REG_BINARY (or untyped) value into the buffer and returns its size;
  // 0 for a missing value; ERegistryException when it does not fit.
  int ReadBinaryData(const AnsiString& name, void* buffer, int bufSize);
  void WriteBinaryData(const AnsiString& name, const void* buffer, int bufSize);

 protected:
  // Opens a key relative to the current key (or absolute) with the access; 0 on failure.
  HKEY GetKey(const AnsiString& key);
  // Makes `key` the current key for a while without changing the path; the
  // caller restores the old one.
  void SetCurrentKey(HKEY key) { currentKey_ = key; }
  void ChangeKey(HKEY key, const AnsiString& path);

 private:
  HKEY BaseKey(bool relative) const;
  std::vector<AnsiString> EnumNames(bool keys);
  int GetData(const AnsiString& name, void* buffer, DWORD size, DWORD& type);
  void PutData(const AnsiString& name, const void* buffer, DWORD size, DWORD type);
  void ReadFixed(const AnsiString& name, void* buffer, DWORD size, DWORD type);

  HKEY rootKey_ = HKEY_CURRENT_USER;
  HKEY currentKey_ = nullptr;
  AnsiString currentPath_;
  REGSAM access_;
  bool lazyWrite_ = true;
};
