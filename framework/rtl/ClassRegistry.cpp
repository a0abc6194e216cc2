#include "ClassRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct TClassTable {
  std::mutex lock;
  std::vector<TClass> classes;  // in registration order
};

// Owned by the unit's start-up entry.
TClassTable* classTable = nullptr;
int classTableStarts = 0;

TClassTable& Started() {
  if (!classTable) throw EInvalidOperation(SClassRegistryNotStarted);
  return *classTable;
}

TClass Lookup(const TClassTable& r, const AnsiString& name) {
  for (TClass c : r.classes)
    if (SameText(c->ClassName(), name)) return c;
  return nullptr;
}

}  // namespace

void ClassRegistryInitialize() {
  if (classTableStarts++ == 0) classTable = new TClassTable;
}

void ClassRegistryFinalize() {
  if (classTableStarts == 0 || --classTableStarts > 0) return;
  delete classTable;
  classTable = nullptr;
}

void RegisterClasses(std::initializer_list<TPersistentClass> AClasses) {
  TClassTable& r = Started();
  std::lock_guard<std::mutex> guard(r.lock);
  // Gathered and checked first, added together: a refused class leaves none
  // of the call registered.
  std::vector<TClass> added;
  auto known = [&](TClass c) {
    return std::find(r.classes.begin(), r.classes.end(), c) != r.classes.end() ||
           std::find(added.begin(), added.end(), c) != added.end();
  };
  for (TPersistentClass top : AClasses)
    for (TClass c = top; c && c != &TObject::StaticClass(); c = c->ClassParent()) {
      if (known(c)) break;
      bool clash = Lookup(r, c->ClassName()) ||
                   std::any_of(added.begin(), added.end(),
                               [&](TClass a) { return SameText(a->ClassName(), c->ClassName()); });
      if (clash) throw EFilerError(SDuplicateClass, {c->ClassName()});
      added.push_back(c);
      if (c == &TPersistent::StaticClass()) break;
    }
  r.classes.insert(r.classes.end(), added.begin(), added.end());
}

void RegisterClass(TPersistentClass AClass) { RegisterClasses({AClass}); }

void UnRegisterClass(TPersistentClass AClass) {
  if (!classTable) return;
  std::lock_guard<std::mutex> guard(classTable->lock);
  std::erase(classTable->classes, AClass);
}

void UnRegisterClasses(std::initializer_list<TPersistentClass> AClasses) {
  for (TPersistentClass c : AClasses) UnRegisterClass(c);
}

TPersistentClass GetClass(const AnsiString& AClassName) {
  if (!classTable) return nullptr;
  std::lock_guard<std::mutex> guard(classTable->lock);
  return Lookup(*classTable, AClassName);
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
