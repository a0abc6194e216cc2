/*
 * Holds the alias name in one string for the whole process and reads or writes the registry values
 * below that alias's key. The key is opened anew on each call, so a changed alias takes effect
 * with the next read or write of the path.
 */
#include "DatabasePath.h"

#include <memory>

#include "Registry.h"
#include "StoreHelpers.h"

namespace {

// A local static is made at the first call, so it is ready even for a caller that runs during
// static initialization.
AnsiString& Alias() {
  static AnsiString alias = "qx";
  return alias;
}

// The alias key, opened (and created when missing) for reading and writing.
TOwned<TRegistry> OpenAliasKey() {
  TOwned<TRegistry> registry = CreateOwned<TRegistry>();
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
  TOwned<TRegistry> registry = OpenAliasKey();
  registry->WriteString("Path", Path);
  registry->WriteString("Exclusive", "True");
}
