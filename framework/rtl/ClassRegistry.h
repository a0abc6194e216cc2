// The streaming class registry: classes that stored descriptions and
// registries name are found here by class name and created from their class
// reference. The registry exists between the start-up and shut-down of its
// unit (entries of the program's start-up table); units register their
// classes from their own start-up entries, never from static constructors.
#pragma once

#include <initializer_list>

#include "Classes.h"
#include "StartupTable.h"

// The platform's RegisterClass macro would rename the registry's function in
// some units and not in others; window code calls RegisterClassA/ExA.
#undef RegisterClass

inline constexpr const char* SClassNotFound = "Class %s not found";
inline constexpr const char* SDuplicateClass = "A class named %s already exists";
inline constexpr const char* SClassRegistryNotStarted = "The class registry is not started";

// Start-up and shut-down of the unit. Calls nest: the registry lives from the
// first ClassRegistryInitialize to the matching last ClassRegistryFinalize.
void ClassRegistryInitialize();
void ClassRegistryFinalize();
// The entry of the program's start-up table.
inline constexpr TUnitEntry ClassRegistryUnit{"ClassRegistry", ClassRegistryInitialize,
                                              ClassRegistryFinalize};

// Registers the class and its ancestors up to TPersistent (stopping at one
// already registered). Another class of the same name (ignoring case) raises
// EFilerError, and then none of the classes of the call is registered;
// registering a class again does nothing. Outside the registry's lifetime
// EInvalidOperation.
void RegisterClass(TPersistentClass AClass);
void RegisterClasses(std::initializer_list<TPersistentClass> AClasses);
// Takes the class (not its ancestors) out; an unregistered class is ignored.
void UnRegisterClass(TPersistentClass AClass);
void UnRegisterClasses(std::initializer_list<TPersistentClass> AClasses);
// The registered class of that name, ignoring case; nil when there is none.
TPersistentClass GetClass(const AnsiString& AClassName);
// The same; an unknown name raises EClassNotFound "Class X not found".
TPersistentClass FindClass(const AnsiString& ClassName);
// A registered component class; EClassNotFound when unknown or not a component.
TComponentClass FindComponentClass(const AnsiString& ClassName);
