#include "ClassRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct TRegistry {
  std::mutex lock;
  std::vector<TClass> classes;  // in registration order
};

// Owned by the unit's start-up entry.
TRegistry* registry = nullptr;
int starts = 0;

TRegistry& Started() {
  if (!registry) throw EInvalidOperation(SClassRegistryNotStarted);
  return *registry;
}

TClass Lookup(const TRegistry& r, const AnsiString& name) {
  for (TClass c : r.classes)
    if (SameText(c->ClassName(), name)) return c;
  return nullptr;
}

}  // namespace

void ClassRegistryInitialize() {
  if (starts++ == 0) registry = new TRegistry;
}

void ClassRegistryFinalize() {
  if (starts == 0 || --starts > 0) return;
  delete registry;
  registry = nullptr;
}

void RegisterClass(TPersistentClass AClass) {
  TRegistry& r = Started();
  std::lock_guard<std::mutex> guard(r.lock);
  for (TClass c = AClass; c && c != &TObject::StaticClass(); c = c->ClassParent()) {
    if (std::find(r.classes.begin(), r.classes.end(), c) != r.classes.end()) break;
    if (Lookup(r, c->ClassName())) throw EFilerError(SDuplicateClass, {c->ClassName()});
    r.classes.push_back(c);
    if (c == &TPersistent::StaticClass()) break;
  }
}

void RegisterClasses(std::initializer_list<TPersistentClass> AClasses) {
  for (TPersistentClass c : AClasses) RegisterClass(c);
}

void UnRegisterClass(TPersistentClass AClass) {
  if (!registry) return;
  std::lock_guard<std::mutex> guard(registry->lock);
  std::erase(registry->classes, AClass);
}

void UnRegisterClasses(std::initializer_list<TPersistentClass> AClasses) {
  for (TPersistentClass c : AClasses) UnRegisterClass(c);
}

TPersistentClass GetClass(const AnsiString& AClassName) {
  if (!registry) return nullptr;
  std::lock_guard<std::mutex> guard(registry->lock);
  return Lookup(*registry, AClassName);
}

TPersistentClass FindClass(const AnsiString& ClassName) {
  TPersistentClass c = GetClass(ClassName);
  if (!c) throw EClassNotFound(SClassNotFound, {ClassName});
  return c;
}

TComponentClass FindComponentClass(const AnsiString& ClassName) {
  auto c = dynamic_cast<TComponentClass>(FindClass(ClassName));
  if (!c) throw EClassNotFound(SClassNotFound, {ClassName});
  return c;
}
