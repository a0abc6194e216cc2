// Registry mode against the registry of the build's Wine prefix: every test
// works below a key of its own process under HKEY_CURRENT_USER and deletes it.
#include <gtest/gtest.h>

#include <string>

#include "KlIni.h"
#include "KlIniFixtures.h"

using namespace kl_ini_fixtures;

namespace kl_ini_registry_tests {

// The registry outlives a test, so the tests work below one scratch key. sub_ holds its path as
// the Win32 calls take it, relative to HKEY_CURRENT_USER, and path_ the same path with the leading
// delimiter that the store and TRegistry are given. Raw, PutRaw and RawKeyExists go around the
// store, so what it writes is checked by other code than its own.
class KlIniRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart. Tests of one process share
    // the key, so each needs the TearDown of the one before.
    sub_ = "Software\\KeyloomTests\\KlIni_" + std::to_string(GetCurrentProcessId());
    path_ = "\\" + sub_;
  }
  void TearDown() override {
    auto reg = fixtures::Make<TRegistry>();
    reg->DeleteKey(path_);
  }
  Store RegistryStore() {
    Store store = MakeStore();
    store->SetUseRegistry(true);
    // Switching registry mode on moves a store without a path to \SOFTWARE, so the scratch path
    // has to be set after it. Otherwise the tests would write among the user's real settings.
    store->SetPath(path_);
    return store;
  }
  // The raw value below the scratch key.
  bool Raw(const std::string& key, const std::string& name, DWORD& type, std::string& data) {
    HKEY k;
    std::string full = sub_ + (key.empty() ? "" : "\\" + key);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, full.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
      return false;
    // The first query passes no buffer and only learns the type and the size; the second fills a
    // string of exactly that size. Terminators therefore stay in data and can be compared.
    DWORD size = 0;
    LONG r = RegQueryValueExA(k, name.c_str(), nullptr, &type, nullptr, &size);
    data.assign(size, '\0');
    if (r == ERROR_SUCCESS && size)
      r = RegQueryValueExA(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                           &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
  }
  void PutRaw(const std::string& name, DWORD type, const std::string& data) {
    HKEY k;
    // ASSERT_EQ returns from the function it stands in, so PutRaw must be void. A failure leaves
    // PutRaw but not the test that called it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, sub_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size()));
    RegCloseKey(k);
  }
  bool RawKeyExists(const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (sub_ + "\\" + key).c_str(), 0, KEY_READ, &k) !=
        ERROR_SUCCESS)
      return false;
    RegCloseKey(k);
    return true;
  }

  std::string sub_, path_;
};

TEST_F(KlIniRegistry, SwitchingOnAndPaths) {
  Store store = MakeStore();
  store->SetUseRegistry(true);
  EXPECT_EQ(store->Path(), "\\SOFTWARE");
  ASSERT_NE(store->Registry(), nullptr);
  // The trailing delimiter is dropped from Path. CurrentKey is counted from Path, so the key at
  // Path itself reads as a single delimiter.
  store->SetPath(path_ + "\\");
  EXPECT_EQ(store->Path(), path_);
  EXPECT_EQ(store->CurrentKey(), "\\");

  // A refused open must leave the current key as it was, which the next line checks.
  EXPECT_FALSE(store->OpenKey("\\a\\b", false));
  EXPECT_EQ(store->CurrentKey(), "\\");
  EXPECT_TRUE(store->OpenKey("\\a\\b", true));
  EXPECT_EQ(store->CurrentKey(), "\\a\\b");
  EXPECT_TRUE(RawKeyExists("a\\b"));
  EXPECT_TRUE(store->OpenKey("\\a", false));
  EXPECT_TRUE(store->OpenKey("b", false));  // relative
  EXPECT_EQ(store->CurrentKey(), "\\a\\b");
  EXPECT_TRUE(store->KeyExists("\\a"));
  EXPECT_EQ(store->CurrentKey(), "\\a\\b");

  EXPECT_FALSE(store->Load());  // the tree is not read nor written in registry mode
  store->SetUseRegistry(false);
  EXPECT_EQ(store->Registry(), nullptr);
}

TEST_F(KlIniRegistry, UnderTheRootItselfPathsKeepTheirDelimiter) {
  // This key lies directly under HKEY_CURRENT_USER, out of TearDown's reach, so the test deletes
  // it itself.
  const std::string name = "KlIniRoot_" + std::to_string(GetCurrentProcessId());
  Store store = RegistryStore();
  store->SetPath("\\");
  EXPECT_EQ(store->Path(), "\\");
  EXPECT_TRUE(store->OpenKey("\\" + name, true));
  EXPECT_EQ(store->CurrentKey(), "\\" + name);
  EXPECT_TRUE(store->OpenKey("\\", false));
  EXPECT_TRUE(store->Delete("\\" + name, ""));
  EXPECT_FALSE(store->KeyExists("\\" + name));
}

TEST_F(KlIniRegistry, TypedValues) {
  Store store = RegistryStore();
  EXPECT_TRUE(store->WriteBool("k", "b", true));
  EXPECT_TRUE(store->WriteInteger("k", "i", -5));
  EXPECT_TRUE(store->WriteString("k", "s", "text"));
  // Each write went to the relative key k and then returned to the root. Had k stayed current, the
  // next write would have landed in \k\k.
  EXPECT_EQ(store->CurrentKey(), "\\");

  DWORD type = 0;
  std::string data;
  ASSERT_TRUE(Raw("k", "b", type, data));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  // The length is given because the data holds zero bytes, at which a plain literal would end. The
  // number is stored lowest byte first, so true is 01 00 00 00 and -5, or FFFFFFFB, is FB FF FF
  // FF.
  EXPECT_EQ(data, std::string("\1\0\0\0", 4));
  ASSERT_TRUE(Raw("k", "i", type, data));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(data, "\xFB\xFF\xFF\xFF");
  ASSERT_TRUE(Raw("k", "s", type, data));
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(data, std::string("text\0", 5));

  bool b = false;
  EXPECT_TRUE(store->ReadBool("k", "b", b, false));
  EXPECT_TRUE(b);
  int i = 0;
  EXPECT_TRUE(store->ReadInteger("\\k", "i", i, 0));
  EXPECT_EQ(i, -5);
  EXPECT_FALSE(store->ReadInteger("\\k", "s", i, 7));
  EXPECT_EQ(i, 7);
  EXPECT_FALSE(store->ReadBool("\\missing", "b", b, false));

  PutRaw("multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9));
  PutRaw("empty", REG_SZ, std::string("\0", 1));
  PutRaw("bin", REG_BINARY, std::string("\x01\xAB", 2));
  PutRaw("qword", REG_QWORD, std::string(8, '\0'));
  // The size passed here leaves out the terminator; the read must still return all 13 characters.
  PutRaw("open", REG_SZ, "no terminator");
  // A boolean is stored as a REG_DWORD like an integer, so it reads back as "1", where the tree
  // gives "true". Each string of the multi value ends in a line break, and a type with no text
  // form, such as REG_QWORD, counts as not found and yields the default.
  struct Row {
    const char* key;
    const char* name;
    bool found;
    const char* text;
  } rows[] = {
      {"\\k", "s", true, "text"},     {"\\k", "i", true, "-5"},
      {"\\k", "b", true, "1"},        {"", "multi", true, "one\r\ntwo\r\n"},
      {"", "empty", true, ""},        {"", "bin", true, "454C 2 01 AB "},
      {"", "qword", false, "dflt"},   {"", "open", true, "no terminator"},
      {"", "missing", false, "dflt"},
  };
  for (const Row& r : rows) {
    AnsiString s;
    EXPECT_EQ(store->ReadString(r.key, r.name, s, "dflt"), r.found) << r.name;
    EXPECT_EQ(s, r.text) << r.name;
  }
}

TEST_F(KlIniRegistry, DeleteEnumerateClearAndRename) {
  Store store = RegistryStore();
  store->WriteInteger("\\a\\b\\c", "v", 1);
  store->WriteInteger("\\", "a", 2);  // a value named like the key
  store->WriteInteger("\\a", "w", 3);
  store->WriteInteger("\\a", "b", 4);  // a value named like a subkey

  auto names = fixtures::Make<TStringList>();
  EXPECT_TRUE(store->EnumSubKeys("\\a", names.get()));
  EXPECT_EQ(Joined(names.get()), "b");
  // The list still holds "b" from the call before, yet only "w" is expected: here the enumeration
  // replaces what the list held.
  EXPECT_TRUE(store->EnumValues("\\a", names.get()));
  EXPECT_EQ(Joined(names.get()), "w");  // b is a subkey's name too
  names->Clear();
  EXPECT_FALSE(store->EnumSubKeys("\\nope", names.get()));
  EXPECT_FALSE(RawKeyExists("nope"));

  EXPECT_TRUE(store->RenameValue("\\a", "w", "w2"));
  int v = 0;
  EXPECT_TRUE(store->ReadInteger("\\a", "w2", v, 0));
  EXPECT_EQ(v, 3);

  EXPECT_TRUE(store->Delete("\\a", "w2"));
  EXPECT_FALSE(store->Delete("\\a", "w2"));

  EXPECT_TRUE(store->Delete("\\a", ""));
  EXPECT_FALSE(RawKeyExists("a"));
  DWORD type;
  std::string data;
  // Deleting the key \a also takes the value named a from its parent, here the root.
  EXPECT_FALSE(Raw("", "a", type, data));

  // The parent of a key under the root is the root, whatever key is current.
  store->WriteInteger("\\r\\s", "v", 1);
  store->WriteInteger("\\", "r", 1);
  // This value is a decoy. ExtractParentKey gives an empty path for a top-level key, and an empty
  // path elsewhere means the current key, so a careless delete of \r would remove r from \x
  // instead of from the root.
  store->WriteInteger("\\x", "r", 1);
  store->OpenKey("\\x", false);
  EXPECT_TRUE(store->Delete("\\r", ""));
  EXPECT_FALSE(Raw("", "r", type, data));
  EXPECT_TRUE(Raw("x", "r", type, data));
  store->OpenKey("\\", false);

  store->WriteInteger("\\p\\q", "v", 1);
  store->WriteInteger("\\p", "x", 1);
  // Clearing removes subkeys and values but keeps the key itself, unlike Delete.
  EXPECT_TRUE(store->ClearKey("\\p"));
  EXPECT_TRUE(RawKeyExists("p"));
  EXPECT_FALSE(RawKeyExists("p\\q"));
  EXPECT_FALSE(Raw("p", "x", type, data));
  EXPECT_FALSE(store->ClearKey("\\nope"));
}

TEST_F(KlIniRegistry, RefusedOperationsRaiseTheirMessages) {
  Store store = RegistryStore();
  // Only EKlIniError is turned into text; an exception of another type escapes the lambda and
  // fails the test.
  auto message = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const EKlIniError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { store->CreateValue("", "v"); }),
            "CreateValue method is not available when using registry.");
  EXPECT_EQ(message([&] { store->GetValueEntry("", "v"); }),
            "GetValueEntry method is not available when using registry.");
  EXPECT_EQ(message([&] { store->RenameKey("\\a", "b"); }),
            "Key can not be renamed when using registry.");
  EXPECT_EQ(message([&] { store->SetDelimiter('/'); }),
            "Changing delimiter is not available when using registry.");
  EXPECT_EQ(message([&] { store->SetValueType("", "v", ivtString); }),
            "SetValueType method is not available when using registry.");
  // Setting the delimiter already in use changes nothing and is accepted. Save, below, reports
  // false instead of raising.
  EXPECT_EQ(message([&] { store->SetDelimiter('\\'); }), "no error");
  EXPECT_FALSE(store->Save());
}

}  // namespace kl_ini_registry_tests
