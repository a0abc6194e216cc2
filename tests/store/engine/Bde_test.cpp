// The engine binding: the search for the library, start-up and shutdown with
// their use count, binding entries on their first call, and the result codes.
#include "Bde.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FakeEngine.h"

namespace {

// Cuts the test program's full path at its last backslash, so the result has none at its end;
// Place adds its own before the variant's folder.
std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.rfind('\\'));
}

// The buffer starts zeroed, so a failed call gives an empty string. A null module would give the
// test program's own path, hence the tests check the module before asking.
std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  return path;
}

// Windows file names ignore case, and the path reported for a loaded module need not have the case
// of the path the test built.
bool SamePath(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// RegisterPath creates this key under HKEY_LOCAL_MACHINE; SetUp and TearDown both delete it, so no
// DLLPATH passes from one test to the next.
const char kRegistryKey[] = "Software\\Opus\\DirectAccess\\ODAPI";

// Each test starts in an empty current folder without DLLPATH, with library
// folders prepared on request, and leaves the engine stopped.
class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the current folder changes below, as TearDown returns to it.
    GetCurrentDirectoryA(MAX_PATH, previous_);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id and the test's name keep apart runs going on at the same time. GetTempPathA's
    // result already ends in a backslash.
    root_ = std::string(temp) + "keyloom-bde-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(root_.c_str(), nullptr);
    current_ = Folder("current");
    ASSERT_TRUE(SetCurrentDirectoryA(current_.c_str()));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRegistryKey);
  }

  // The order matters: a loaded library's file cannot be deleted, so the engine stops first; a
  // process's current folder cannot be removed, so it is left before the folders go; and
  // RemoveDirectoryA takes only empty folders, so the files go before them.
  void TearDown() override {
    while (Bde::EngineUseCount() > 0) Bde::StopEngine();
    EXPECT_EQ(GetModuleHandleA(ODA_LIBRARY_NAME), nullptr) << "a test left the library loaded";
    SetCurrentDirectoryA(previous_);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRegistryKey);
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    // Backwards, so that a folder made inside another goes before the one that holds it; root_,
    // which holds them all, goes last.
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryA(it->c_str());
    RemoveDirectoryA(root_.c_str());
  }

  // Returns the path without a trailing backslash and notes it for TearDown. A folder that already
  // exists is simply used.
  std::string Folder(const std::string& name) {
    std::string folder = root_ + "\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    folders_.push_back(folder);
    return folder;
  }

  // Copies the library variant ("real", "good", "initfail", "noinit") into folder.
  std::string Place(const std::string& variant, const std::string& folder) {
    // The copy has the library's own name whatever the variant, since the search goes by that
    // name; only the source folder tells the variants apart.
    std::string target = folder + "\\" + ODA_LIBRARY_NAME;
    EXPECT_TRUE(CopyFileA((ProgramFolder() + "\\" + variant + "\\" + ODA_LIBRARY_NAME).c_str(),
                          target.c_str(), FALSE))
        << variant;
    // A test may delete the copy earlier itself; TearDown's second DeleteFileA then fails without
    // effect.
    files_.push_back(target);
    return target;
  }

  void RegisterPath(const std::string& folder) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts its terminating null, hence the + 1.
    RegSetValueExA(key, "DLLPATH", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
  }

  // Looks the library up anew on each call, so after a stop and a new start the module loaded now
  // answers. It throws because gtest's ASSERT macros return void and cannot be used in a function
  // that returns a reference.
  static FakeCounters& Counters() {
    HMODULE module = GetModuleHandleA(ODA_LIBRARY_NAME);
    auto counters = reinterpret_cast<FakeEngineCountersFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "FakeEngineCounters")));
    if (!counters) throw std::runtime_error("no fake engine loaded");
    return *counters();
  }

  char previous_[MAX_PATH] = {};
  std::string root_, current_;
  std::vector<std::string> files_, folders_;
};

TEST(Binding, TheOrdinalTableIsTheEnginesOwn) {
  // A set drops duplicates: two entries sharing one ordinal would leave it one short of
  // EntryCount.
  std::set<uint16_t> distinct(Bde::OrdinalTable, Bde::OrdinalTable + Bde::EntryCount);
  EXPECT_EQ(distinct.size(), static_cast<size_t>(Bde::EntryCount));
  EXPECT_EQ(Bde::OrdinalTable[Bde::Index_OdaOpenDatabase], ODA_ORD_OdaOpenDatabase);
  EXPECT_EQ(Bde::OrdinalTable[Bde::Index_OdaRefresh], ODA_ORD_OdaRefresh);
  const Bde::EngineLibraryRecord& record = Bde::EngineLibrary();
  EXPECT_EQ(record.EntryCount, Bde::EntryCount);
  EXPECT_STREQ(record.LibraryName, "ODA323x.DLL");
}

// For example 0x274F gives 0x27, the low byte 0x4F being dropped; success, 0, has category 0.
TEST(Binding, ErrorCategoryIsTheHighByte) {
  struct {
    OdaResult code;
    uint8_t category;
  } cases[] = {{0x2108, 0x21}, {0x2501, 0x25}, {0x274F, 0x27}, {0x2203, 0x22}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(Bde::ErrorCategory(c.code), c.category) << c.code;
}

TEST_F(BindingTest, SearchesTheCurrentFolderThenDllPathThenTheStandardOrder) {
  std::string registered = Folder("registered");
  std::string inCurrent = Place("good", current_), inRegistered = Place("good", registered);
  RegisterPath(registered);
  struct Step {
    const char* what;
    std::string expected;  // the file loaded
    std::string removeAfter;
  } steps[] = {{"current folder first", inCurrent, inCurrent},
               {"then DLLPATH", inRegistered, inRegistered},
               {"then the standard order", "", ""}};
  // Both copies are there at first, so the first step shows which place wins. Each step then
  // deletes the file it found, which leaves the next place to answer.
  for (const Step& step : steps) {
    HMODULE module = Bde::SearchLibrary(nullptr, ODA_LIBRARY_NAME);
    if (step.expected.empty()) {
      EXPECT_EQ(module, nullptr) << step.what;  // nothing in the standard places
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    } else {
      ASSERT_NE(module, nullptr) << step.what;
      EXPECT_TRUE(SamePath(ModulePath(module), step.expected))
          << step.what << ": " << ModulePath(module);
      // Released before the delete below, which would fail on a loaded library.
      FreeLibrary(module);
    }
    if (!step.removeAfter.empty()) DeleteFileA(step.removeAfter.c_str());
  }
  // An explicit folder is searched before DLLPATH.
  std::string other = Folder("other");
  std::string inOther = Place("good", other);
  HMODULE module = Bde::SearchLibrary((other + "\\").c_str(), ODA_LIBRARY_NAME);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(SamePath(ModulePath(module), inOther));
  FreeLibrary(module);
}

TEST_F(BindingTest, TwoStartsNeedTwoStops) {
  Place("good", current_);
  char environment[588] = {};
  ASSERT_EQ(Bde::StartEngine(environment), 0);
  HMODULE module = Bde::EngineModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Counters().version, 500);
  // Compares addresses, not contents: the caller's own buffer reaches the library.
  EXPECT_EQ(Counters().environment, environment);
  ASSERT_EQ(Bde::StartEngine(environment), 0);
  EXPECT_EQ(Bde::EngineUseCount(), 2);
  EXPECT_EQ(Bde::EngineModule(), module);
  // The second start calls the library's initialization again, though the module stays the same.
  EXPECT_EQ(Counters().init, 2);
  ASSERT_EQ(Bde::StopEngine(), 0);
  EXPECT_EQ(Bde::EngineUseCount(), 1);
  EXPECT_EQ(GetModuleHandleA(ODA_LIBRARY_NAME), module);
  ASSERT_EQ(Bde::StopEngine(), 0);
  EXPECT_EQ(Bde::EngineUseCount(), 0);
  EXPECT_EQ(Bde::EngineModule(), nullptr);
  EXPECT_EQ(GetModuleHandleA(ODA_LIBRARY_NAME), nullptr);
  EXPECT_EQ(Bde::StopEngine(), Bde::ENTRY_MISSING);  // nothing to stop
}

// A code from the library's own initialization comes back unchanged, while a library without that
// entry and a missing library have codes of the binding's own.
TEST_F(BindingTest, AFailedStartLeavesNothingLoaded) {
  struct Case {
    const char* variant;
    OdaResult code;
  } cases[] = {
      {"initfail", 0x3101}, {"noinit", Bde::INIT_MISSING}, {nullptr, Bde::ENGINE_NOT_FOUND}};
  for (const Case& c : cases) {
    std::string placed = c.variant ? Place(c.variant, current_) : "";
    EXPECT_EQ(Bde::StartEngine(nullptr), c.code) << (c.variant ? c.variant : "none");
    EXPECT_EQ(Bde::EngineUseCount(), 0);
    EXPECT_EQ(Bde::EngineModule(), nullptr);
    EXPECT_EQ(GetModuleHandleA(ODA_LIBRARY_NAME), nullptr);
    // Otherwise the next case would find this copy, and the last one needs none at all.
    if (!placed.empty()) DeleteFileA(placed.c_str());
  }
}

TEST_F(BindingTest, EntriesBindOnTheirFirstCall) {
  Place("good", current_);
  ASSERT_EQ(Bde::StartEngine(nullptr), 0);
  // Starting the engine does not yet run the binder; the first call of an entry does.
  EXPECT_EQ(Counters().dllInit, 0);
  uint16_t code = 0;
  ASSERT_EQ(Bde::OdaGetErrorInfo(&code, nullptr, 0), 0);
  EXPECT_EQ(code, FAKE_MARK);
  const Bde::EngineLibraryRecord& record = Bde::EngineLibrary();
  EXPECT_EQ(record.Module, Bde::EngineModule());
  EXPECT_EQ(record.LoadedByBinder, 0);  // StartEngine had loaded it
  EXPECT_EQ(Counters().dllInit, 1);
  EXPECT_EQ(Counters().initVersion, 1);
  EXPECT_STREQ(Counters().initName, "ODA323x.DLL");
  EXPECT_EQ(Counters().callbackVersion, 1);
  ASSERT_EQ(Bde::OdaGetErrorInfo(&code, nullptr, 0), 0);
  // Both calls reached the library, yet its start hook ran once: the second went through the slot
  // already bound.
  EXPECT_EQ(Counters().entry, 2);
  EXPECT_EQ(Counters().dllInit, 1);
  EXPECT_NE(record.Slots[Bde::Index_OdaGetErrorInfo],
            record.ResetSlots[Bde::Index_OdaGetErrorInfo]);
  // A missing ordinal answers on every call and its slot keeps the stub.
  char path[64] = {};
  EXPECT_EQ(Bde::OdaResolveAlias("x", path, sizeof path), Bde::ENTRY_MISSING);
  EXPECT_EQ(Bde::OdaResolveAlias("x", path, sizeof path), Bde::ENTRY_MISSING);
  EXPECT_EQ(record.Slots[Bde::Index_OdaResolveAlias],
            record.ResetSlots[Bde::Index_OdaResolveAlias]);
}

TEST_F(BindingTest, ACallAfterTheEngineStoppedBindsAgainInsteadOfCrashing) {
  std::string placed = Place("good", current_);
  ASSERT_EQ(Bde::StartEngine(nullptr), 0);
  uint16_t code = 0;
  ASSERT_EQ(Bde::OdaGetErrorInfo(&code, nullptr, 0), 0);
  ASSERT_EQ(Bde::StopEngine(), 0);
  const Bde::EngineLibraryRecord& record = Bde::EngineLibrary();
  // The stop puts the stubs back in the slots, so a later call goes to the binder and not to an
  // address in the unloaded library.
  EXPECT_EQ(record.Module, nullptr);
  EXPECT_EQ(record.Slots[Bde::Index_OdaGetErrorInfo],
            record.ResetSlots[Bde::Index_OdaGetErrorInfo]);
  DeleteFileA(placed.c_str());
  EXPECT_EQ(Bde::OdaGetErrorInfo(&code, nullptr, 0), Bde::BIND_LOAD_FAILED);
  // With the library findable again, the binder loads it itself.
  Place("good", current_);
  // Cleared, so that the mark can only come from the call below.
  code = 0;
  ASSERT_EQ(Bde::OdaGetErrorInfo(&code, nullptr, 0), 0);
  EXPECT_EQ(code, FAKE_MARK);
  EXPECT_EQ(record.LoadedByBinder, 1);
  // Kept because LibraryExit clears record.Module without unloading the library, which must still
  // be freed below.
  HMODULE module = record.Module;
  // The library's own exit hook runs when the binder goes away.
  EXPECT_EQ(Bde::LibraryExit(), 0);
  EXPECT_EQ(Counters().dllExit, 1);
  EXPECT_EQ(record.Module, nullptr);
  EXPECT_EQ(record.LoadedByBinder, 0);
  // Clean up what the binder loaded: start and stop once more resets the slots.
  ASSERT_EQ(Bde::StartEngine(nullptr), 0);
  ASSERT_EQ(Bde::StopEngine(), 0);
  // Gives back the binder's own load; the stop above released only what its start had taken.
  // Without this TearDown would find the library still loaded.
  FreeLibrary(module);
}

TEST_F(BindingTest, RunsTheRealEngineThroughItsEntries) {
  Place("real", current_);
  ASSERT_EQ(Bde::StartEngine(nullptr), 0);
  std::string path = root_ + "\\bound.qxdb";
  ASSERT_EQ(Bde::OdaCreateDatabase(path.c_str(), "pw"), 0);
  hOdaDb db = nullptr;
  // The wrong password must be refused before the right one opens the same file.
  EXPECT_EQ(Bde::OdaOpenDatabase(path.c_str(), "nope", &db), ODA_ERR_PASSWORD);
  EXPECT_EQ(Bde::ErrorCategory(ODA_ERR_PASSWORD), 0x29);
  ASSERT_EQ(Bde::OdaOpenDatabase(path.c_str(), "pw", &db), 0);
  char opened[MAX_PATH] = {};
  EXPECT_EQ(Bde::OdaGetDatabasePath(db, opened, sizeof opened), 0);
  EXPECT_STRCASEEQ(opened, path.c_str());
  EXPECT_EQ(Bde::OdaCloseDatabase(db), 0);
  ASSERT_EQ(Bde::StopEngine(), 0);
  // Listed so that TearDown deletes it; a file left in root_ would keep that folder from being
  // removed.
  files_.push_back(path);
}

}  // namespace
