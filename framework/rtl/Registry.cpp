/*
 * Keeps one registry key open and reads, writes, lists and deletes what lies below it. Names are
 * first split into relative or absolute and resolved against the current key or the root; a
 * successful open then replaces the current key and its path together. Typed reads and writes pass
 * through a small group of raw helpers that turn failures into ERegistryException, while queries
 * and deletions answer with a result. The access mask is shared state: it applies to later opens,
 * and a read-only open changes it.
 */
#include "Registry.h"

#include <cstring>

#include "Classes.h"

namespace {

const char* const SRegGetDataFailed = "Failed to get data for '%s'";
const char* const SRegSetDataFailed = "Failed to set data for '%s'";
const char* const SInvalidRegType = "Invalid data type for '%s'";

TRegDataType DataTypeToRegData(DWORD type) {
  switch (type) {
    case REG_SZ:
      return rdString;
    case REG_EXPAND_SZ:
      return rdExpandString;
    case REG_DWORD:
      return rdInteger;
    case REG_BINARY:
      return rdBinary;
    default:
      // Other types, REG_MULTI_SZ for instance, end up here; ReadBinaryData still accepts them as
      // raw bytes.
      return rdUnknown;
  }
}

// A key name without its leading "\" and whether it was relative.
bool SplitRelative(const AnsiString& key, AnsiString& rest) {
  // "\Software\X" is absolute and becomes "Software\X"; "Software\X" is relative and stays as it
  // is. An empty name counts as relative.
  bool relative = key.empty() || key[0] != '\\';
  rest = relative ? key : key.substr(1);
  return relative;
}

// Deletes a key and everything below it.
LONG DeleteTree(HKEY parent, const AnsiString& name) {
  HKEY key;
  if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    char sub[256];
    // Always the first subkey: each deletion renumbers the rest.
    for (;;) {
      DWORD len = sizeof(sub);
      // A child that cannot be deleted must end the loop, since index 0 would return the same
      // child forever. The final RegDeleteKeyA then fails too, because the key still has subkeys,
      // and its code reports the failure.
      if (RegEnumKeyExA(key, 0, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
          DeleteTree(key, AnsiString(sub, len)) != ERROR_SUCCESS)
        break;
    }
    RegCloseKey(key);
  }
  return RegDeleteKeyA(parent, name.c_str());
}

}  // namespace

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY key) {
  if (key == rootKey_) return;
  // The current key belongs to the old root, so it is closed before the root changes. Setting the
  // same root again keeps it open.
  CloseKey();
  rootKey_ = key;
}

HKEY TRegistry::BaseKey(bool relative) const {
  // An absolute name, or having no key open, resolves against the root.
  return (currentKey_ == nullptr || !relative) ? rootKey_ : currentKey_;
}

void TRegistry::ChangeKey(HKEY key, const AnsiString& path) {
  // Takes ownership of `key`. Callers must open the new key and build its path beforehand, because
  // closing the old key ends its handle and clears currentPath_.
  CloseKey();
  currentKey_ = key;
  currentPath_ = path;
}

void TRegistry::CloseKey() {
  if (!currentKey_) return;
  // The flush needs the handle still open, so it precedes the close. The root key is never closed
  // here.
  if (!lazyWrite_) RegFlushKey(currentKey_);
  RegCloseKey(currentKey_);
  currentKey_ = nullptr;
  currentPath_.clear();
}

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  AnsiString s;
  bool relative = SplitRelative(key, s);
  HKEY opened = nullptr;
  LONG result;
  // An empty name has nothing to create, so it is opened even when canCreate is set.
  if (!canCreate || s.empty())
    result = RegOpenKeyExA(BaseKey(relative), s.c_str(), 0, access_, &opened);
  else
    result = RegCreateKeyExA(BaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             access_, nullptr, &opened, nullptr);
  // A failed open leaves the current key and path as they were.
  if (result != ERROR_SUCCESS) return false;
  // With "Software\A" open, the relative name "B" gives the path "Software\A\B".
  if (currentKey_ && relative) s = currentPath_ + "\\" + s;
  ChangeKey(opened, s);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& key) {
  AnsiString s;
  bool relative = SplitRelative(key, s);
  HKEY opened = nullptr;
  // Keys that refuse full reading may still allow querying values.
  for (REGSAM access :
       {REGSAM(KEY_READ), REGSAM(STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS),
        REGSAM(KEY_QUERY_VALUE)}) {
    if (RegOpenKeyExA(BaseKey(relative), s.c_str(), 0, access, &opened) == ERROR_SUCCESS) {
      // The mask that worked stays in access_ and governs later opens, so it may be narrower than
      // KEY_READ. When all three attempts fail, access_ is unchanged.
      access_ = access;
      if (currentKey_ && relative) s = currentPath_ + "\\" + s;
      ChangeKey(opened, s);
      return true;
    }
  }
  return false;
}

bool TRegistry::CreateKey(const AnsiString& key) {
  AnsiString s;
  bool relative = SplitRelative(key, s);
  HKEY created = nullptr;
  // RegCreateKeyExA also succeeds for a key that already exists, so that case returns true as
  // well. Failure throws and never returns false.
  if (RegCreateKeyExA(BaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                      nullptr, &created, nullptr) != ERROR_SUCCESS)
    throw ERegistryException(SRegCreateFailed, {key});
  RegCloseKey(created);
  return true;
}

bool TRegistry::DeleteKey(const AnsiString& key) {
  AnsiString s;
  bool relative = SplitRelative(key, s);
  // An empty name is refused, since it would stand for the root or the current key itself.
  return !s.empty() && DeleteTree(BaseKey(relative), s) == ERROR_SUCCESS;
}

HKEY TRegistry::GetKey(const AnsiString& key) {
  AnsiString s;
  bool relative = SplitRelative(key, s);
  HKEY opened = nullptr;
  if (RegOpenKeyExA(BaseKey(relative), s.c_str(), 0, access_, &opened) != ERROR_SUCCESS)
    return nullptr;
  // The caller owns the handle and must close it.
  return opened;
}

bool TRegistry::KeyExists(const AnsiString& key) {
  REGSAM saved = access_;
  // Asks for read rights only, so a key that refuses writing is still found; the saved mask is put
  // back straight after. A key that cannot be opened even so counts as missing.
  access_ = STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
  HKEY k = GetKey(key);
  access_ = saved;
  if (k) RegCloseKey(k);
  return k != nullptr;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
  // Cleared first, so the counts are zero when the query fails, for example with no key open.
  info = TRegKeyInfo();
  DWORD subKeys, maxSubKeyLen, values, maxValueLen, maxDataLen;
  if (RegQueryInfoKeyA(currentKey_, nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr,
                       &values, &maxValueLen, &maxDataLen, nullptr,
                       &info.FileTime) != ERROR_SUCCESS)
    return false;
  info.NumSubKeys = static_cast<int>(subKeys);
  info.MaxSubKeyLen = static_cast<int>(maxSubKeyLen);
  info.NumValues = static_cast<int>(values);
  info.MaxValueLen = static_cast<int>(maxValueLen);
  info.MaxDataLen = static_cast<int>(maxDataLen);
  return true;
}

bool TRegistry::HasSubKeys() {
  TRegKeyInfo info;
  return GetKeyInfo(info) && info.NumSubKeys > 0;
}

std::vector<AnsiString> TRegistry::EnumNames(bool keys) {
  std::vector<AnsiString> names;
  TRegKeyInfo info;
  if (!GetKeyInfo(info)) return names;
  // The reported lengths leave out the terminating null, hence the extra character.
  AnsiString buf((keys ? info.MaxSubKeyLen : info.MaxValueLen) + 1, '\0');
  for (DWORD i = 0;; ++i) {
    // `len` is the capacity going in and the name length coming out, so it has to be reset for
    // each name.
    DWORD len = static_cast<DWORD>(buf.size());
    LONG r =
        keys ? RegEnumKeyExA(currentKey_, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr)
             : RegEnumValueA(currentKey_, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(buf.data(), len);
  }
  return names;
}

void TRegistry::GetKeyNames(TStrings* strings) {
  strings->BeginUpdate();
  strings->Clear();
  for (const AnsiString& name : EnumNames(true)) strings->Add(name);
  strings->EndUpdate();
}

void TRegistry::GetValueNames(TStrings* strings) {
  strings->BeginUpdate();
  strings->Clear();
  for (const AnsiString& name : EnumNames(false)) strings->Add(name);
  strings->EndUpdate();
}

bool TRegistry::GetDataInfo(const AnsiString& name, TRegDataInfo& info) {
  DWORD type = 0, size = 0;
  info = TRegDataInfo();
  // Without a buffer the call delivers just type and size, so no data is copied.
  if (RegQueryValueExA(currentKey_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  info.RegData = DataTypeToRegData(type);
  info.DataSize = static_cast<int>(size);
  return true;
}

bool TRegistry::ValueExists(const AnsiString& name) {
  TRegDataInfo info;
  return GetDataInfo(name, info);
}

int TRegistry::GetDataSize(const AnsiString& name) {
  TRegDataInfo info;
  // -1 keeps a missing value apart from an existing one with 0 bytes.
  return GetDataInfo(name, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const AnsiString& name) {
  TRegDataInfo info;
  return GetDataInfo(name, info) ? info.RegData : rdUnknown;
}

bool TRegistry::DeleteValue(const AnsiString& name) {
  return RegDeleteValueA(currentKey_, name.c_str()) == ERROR_SUCCESS;
}

void TRegistry::RenameValue(const AnsiString& oldName, const AnsiString& newName) {
  if (!ValueExists(oldName) || ValueExists(newName)) return;
  AnsiString data(GetDataSize(oldName), '\0');
  DWORD type;
  // The raw registry type is carried over, so types that DataTypeToRegData does not know survive
  // the rename. A failed read throws before anything is written.
  int size = GetData(oldName, data.data(), static_cast<DWORD>(data.size()), type);
  // Written under the new name first, so that a failure loses nothing.
  PutData(newName, data.data(), size, type);
  DeleteValue(oldName);
}

int TRegistry::GetData(const AnsiString& name, void* buffer, DWORD size, DWORD& type) {
  // `size` is the buffer's capacity going in and the stored size coming out; a buffer that is too
  // small throws.
  if (RegQueryValueExA(currentKey_, name.c_str(), nullptr, &type, static_cast<BYTE*>(buffer),
                       &size) != ERROR_SUCCESS)
    throw ERegistryException(SRegGetDataFailed, {name});
  return static_cast<int>(size);
}

void TRegistry::PutData(const AnsiString& name, const void* buffer, DWORD size, DWORD type) {
  if (RegSetValueExA(currentKey_, name.c_str(), 0, type, static_cast<const BYTE*>(buffer), size) !=
      ERROR_SUCCESS)
    throw ERegistryException(SRegSetDataFailed, {name});
}

// Reads a value of one type and exactly `size` bytes.
void TRegistry::ReadFixed(const AnsiString& name, void* buffer, DWORD size, DWORD type) {
  DWORD actualType = 0, actualSize = 0;
  if (RegQueryValueExA(currentKey_, name.c_str(), nullptr, &actualType, nullptr, &actualSize) !=
      ERROR_SUCCESS)
    throw ERegistryException(SRegGetDataFailed, {name});
  // Checked before reading, so a mismatch leaves the caller's buffer untouched and is reported as
  // a wrong type, not as failed data.
  if (actualType != type || actualSize != size) throw ERegistryException(SInvalidRegType, {name});
  GetData(name, buffer, size, actualType);
}

AnsiString TRegistry::ReadString(const AnsiString& name) {
  int len = GetDataSize(name);
  if (len <= 0) return AnsiString();
  AnsiString s(len, '\0');
  DWORD type;
  GetData(name, s.data(), len, type);
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryException(SInvalidRegType, {name});
  // The stored size normally counts the terminating null: "abc" is read as 4 bytes and cut to 3.
  // Text after an embedded null is dropped.
  s.resize(std::strlen(s.c_str()));
  return s;
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  // The extra byte stores the terminating null, which registry strings are expected to have.
  PutData(name, value.c_str(), static_cast<DWORD>(value.size() + 1), REG_SZ);
}

void TRegistry::WriteExpandString(const AnsiString& name, const AnsiString& value) {
  PutData(name, value.c_str(), static_cast<DWORD>(value.size() + 1), REG_EXPAND_SZ);
}

int TRegistry::ReadInteger(const AnsiString& name) {
  int value = 0;
  ReadFixed(name, &value, sizeof(value), REG_DWORD);
  return value;
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
  PutData(name, &value, sizeof(value), REG_DWORD);
}

bool TRegistry::ReadBool(const AnsiString& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

double TRegistry::ReadFloat(const AnsiString& name) {
  double v;
  ReadFixed(name, &v, sizeof(v), REG_BINARY);
  return v;
}

void TRegistry::WriteFloat(const AnsiString& name, double value) {
  PutData(name, &value, sizeof(value), REG_BINARY);
}

Currency TRegistry::ReadCurrency(const AnsiString& name) {
  int64_t raw;
  ReadFixed(name, &raw, sizeof(raw), REG_BINARY);
  // The scaled integer is stored as it is, so amounts make the round trip exactly: 1.5 is kept as
  // 15000.
  return Currency::FromRaw(raw);
}

void TRegistry::WriteCurrency(const AnsiString& name, Currency value) {
  int64_t raw = value.Raw();
  PutData(name, &raw, sizeof(raw), REG_BINARY);
}

// Shares the 8-byte format of ReadFloat, so a value written either way can be read the other way.
TDateTime TRegistry::ReadDateTime(const AnsiString& name) { return ReadFloat(name); }

void TRegistry::WriteDateTime(const AnsiString& name, TDateTime value) { WriteFloat(name, value); }

int TRegistry::ReadBinaryData(const AnsiString& name, void* buffer, int bufSize) {
  TRegDataInfo info;
  if (!GetDataInfo(name, info)) return 0;
  // The size is compared before reading, so a value that does not fit throws with the buffer
  // untouched.
  if ((info.RegData != rdBinary && info.RegData != rdUnknown) || info.DataSize > bufSize)
    throw ERegistryException(SInvalidRegType, {name});
  DWORD type;
  return GetData(name, buffer, info.DataSize, type);
}

void TRegistry::WriteBinaryData(const AnsiString& name, const void* buffer, int bufSize) {
  PutData(name, buffer, static_cast<DWORD>(bufSize), REG_BINARY);
}

KL_CLASS_IMPL(TRegistry)
