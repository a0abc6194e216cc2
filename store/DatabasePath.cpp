#include "DatabasePath.h"

#include <memory>

#include "Registry.h"

namespace {

AnsiString& Alias() {
  static AnsiString alias = "qx";
  return alias;
}

using TRegistryPtr = std::unique_ptr<TRegistry, void (*)(TObject*)>;

// The alias key, opened (and created when missing) for reading and writing.
TRegistryPtr OpenAliasKey() {
  TRegistryPtr registry(Create<TRegistry>(), FreeObj);
  if (!registry->OpenKey(DatabaseAliasKey(), true))
    throw ERegistryException("Failed to create key " + DatabaseAliasKey());
  return registry;
}

}  // namespace

const AnsiString& DatabaseAlias() { return Alias(); }

void SetDatabaseAlias(const AnsiString& Value) { Alias() = Value; }

AnsiString DatabaseAliasKey() {
  return "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\" + DatabaseAlias();
}

AnsiString GetDatabasePath() { return OpenAliasKey()->ReadString("Path"); }

void SetDatabasePath(const AnsiString& Path) {
  TRegistryPtr registry = OpenAliasKey();
  registry->WriteString("Path", Path);
  registry->WriteString("Exclusive", "True");
}
