/*
 * Runs TRegistry against the real registry of the current user and checks what it stores, reads
 * back and refuses. Each test opens a key under a scratch path, works relative to that open key,
 * and leaves the clean-up to the fixture, which deletes the whole tree. Raw API calls are used
 * beside the class where a result needs an independent witness or where a value type has to be
 * written that the class reports as unknown. Failures show in two ways: as a false or empty
 * result, or as an ERegistryException, in places with its exact message.
 */
#include "Registry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Classes.h"

namespace {

// A scratch key below HKEY_CURRENT_USER, removed after each test.
class RegistryTest : public ::testing::Test {
 protected:
  // The process id keeps test programs that run at the same time out of each other's keys.
  const AnsiString scratch_ = "Software\\KeyloomTests\\rtl" + IntToStr(GetCurrentProcessId());
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str()); }

  // Looks past TRegistry, so a key it claims to have made or deleted is confirmed by the platform.
  // A failure to open for any reason counts as absent.
  bool RawKeyExists(const AnsiString& path) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
      return false;
    RegCloseKey(k);
    return true;
  }
};

TEST_F(RegistryTest, OpeningKeysRelativeAndAbsolute) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.KeyExists(scratch_));
  EXPECT_FALSE(reg.OpenKey(scratch_, false));
  ASSERT_TRUE(reg.OpenKey(scratch_, true));
  EXPECT_EQ(reg.CurrentPath(), scratch_);
  EXPECT_NE(reg.CurrentKey(), nullptr);
  // The leading backslash makes the path start at the root; without it the name would be looked up
  // below the key that is open.
  EXPECT_TRUE(reg.KeyExists("\\" + scratch_));

  EXPECT_TRUE(reg.CreateKey("sub\\deeper"));  // relative to the open key
  EXPECT_TRUE(RawKeyExists(scratch_ + "\\sub\\deeper"));
  EXPECT_TRUE(reg.HasSubKeys());
  ASSERT_TRUE(reg.OpenKey("sub", false));
  EXPECT_EQ(reg.CurrentPath(), scratch_ + "\\sub");
  ASSERT_TRUE(reg.OpenKey("\\" + scratch_, false));  // absolute again
  EXPECT_EQ(reg.CurrentPath(), scratch_);
  EXPECT_FALSE(reg.OpenKey("missing", false));
  EXPECT_EQ(reg.CurrentPath(), scratch_);  // a failed open keeps the current key

  reg.CloseKey();
  EXPECT_EQ(reg.CurrentKey(), nullptr);
  EXPECT_EQ(reg.CurrentPath(), "");
  // With no key open, a path without a leading backslash starts at the root as well.
  EXPECT_TRUE(reg.KeyExists(scratch_ + "\\sub"));

  ASSERT_TRUE(reg.OpenKey(scratch_, false));
  reg.SetRootKey(HKEY_LOCAL_MACHINE);  // changing the root closes the key
  EXPECT_EQ(reg.CurrentKey(), nullptr);
}

TEST_F(RegistryTest, TypedValues) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(scratch_, true));
  reg.WriteString("Path", "C:\\data\\db.qxdb");
  reg.WriteString("Exclusive", "True");
  reg.WriteString("Empty", "");
  reg.WriteExpandString("Expand", "%TEMP%\\x");
  reg.WriteInteger("MenuShowDelay", -400);
  reg.WriteBool("Flag", true);
  reg.WriteFloat("Float", 2.5);
  reg.WriteCurrency("Money", Currency(12.3456));
  reg.WriteDate("When", 46246.5);
  unsigned char font[64];
  // The largest value is 63 * 3 = 189, so every byte fits and all 64 differ, which would expose
  // shifted or missing data.
  for (int i = 0; i < 64; ++i) font[i] = static_cast<unsigned char>(i * 3);
  reg.WriteBinaryData("Font", font, sizeof(font));
  // The literal's own terminator follows the written zeros, giving 5 bytes and the double zero
  // that ends a multi-string.
  const char multi[] = "a\0b\0";
  RegSetValueExA(reg.CurrentKey(), "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi),
                 sizeof(multi));

  EXPECT_EQ(reg.ReadString("Path"), "C:\\data\\db.qxdb");
  EXPECT_EQ(reg.ReadString("Exclusive"), "True");
  EXPECT_EQ(reg.ReadString("Empty"), "");
  EXPECT_EQ(reg.ReadString("Expand"), "%TEMP%\\x");  // not expanded
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_EQ(reg.ReadInteger("MenuShowDelay"), -400);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  EXPECT_DOUBLE_EQ(reg.ReadFloat("Float"), 2.5);
  // Currency keeps four decimals as a whole number, so 12.3456 is 123456 in raw form.
  EXPECT_EQ(reg.ReadCurrency("Money").Raw(), 123456);
  EXPECT_DOUBLE_EQ(reg.ReadDate("When"), 46246.5);

  unsigned char back[64] = {};
  EXPECT_EQ(reg.ReadBinaryData("Font", back, sizeof(back)), 64);
  EXPECT_EQ(std::memcmp(back, font, 64), 0);
  EXPECT_THROW(reg.ReadBinaryData("Font", back, 63), ERegistryException);  // does not fit
  EXPECT_EQ(reg.ReadBinaryData("Missing", back, 64), 0);
  EXPECT_THROW(reg.ReadBinaryData("Path", back, 64), ERegistryException);

  // String sizes include the terminating zero: the path has 15 characters and takes 16 bytes. A
  // missing value has size -1, which also decides what ValueExists should answer.
  struct Row {
    const char* name;
    TRegDataType type;
    int size;
  } rows[] = {{"Path", rdString, 16}, {"Expand", rdExpandString, 9}, {"Flag", rdInteger, 4},
              {"Font", rdBinary, 64}, {"Multi", rdUnknown, 5},       {"Missing", rdUnknown, -1}};
  for (const Row& r : rows) {
    EXPECT_EQ(reg.GetDataType(r.name), r.type) << r.name;
    EXPECT_EQ(reg.GetDataSize(r.name), r.size) << r.name;
    EXPECT_EQ(reg.ValueExists(r.name), r.size >= 0) << r.name;
  }

  try {
    reg.ReadInteger("Path");
    // Reached only if nothing was raised; it ends the test as failed.
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'Path'");
  }
  try {
    reg.ReadInteger("Missing");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to get data for 'Missing'");
  }
  EXPECT_THROW(reg.ReadString("Flag"), ERegistryException);
  EXPECT_THROW(reg.ReadFloat("Font"), ERegistryException);  // 64 bytes, not 8
  EXPECT_THROW(reg.ReadFloat("Path"), ERegistryException);
}

TEST_F(RegistryTest, NamesOfSubkeysAndValues) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(scratch_, true));
  reg.CreateKey("Form1.View1");
  reg.CreateKey("Form1.View2");
  reg.WriteString("Path", "p");
  reg.WriteInteger("Exclusive", 1);
  TStringList* names = Create<TStringList>();
  // An entry that must vanish: GetKeyNames replaces the list's contents and does not add to them.
  names->Add("stale");
  reg.GetKeyNames(names);
  // The registry promises no order for the names, so they are sorted before the comparison.
  names->Sort();
  EXPECT_EQ(names->Text(), "Form1.View1\r\nForm1.View2\r\n");
  reg.GetValueNames(names);
  names->Sort();
  EXPECT_EQ(names->Text(), "Exclusive\r\nPath\r\n");
  ASSERT_TRUE(reg.OpenKey("Form1.View1", false));
  reg.GetKeyNames(names);
  EXPECT_EQ(names->Count(), 0);
  names->Free();
}

TEST_F(RegistryTest, DeletingAndRenaming) {
  TRegistry reg;
  // Creating the key also creates the levels above it, which gives DeleteKey a nested tree to
  // remove.
  ASSERT_TRUE(reg.OpenKey(scratch_ + "\\tree\\a\\b", true));
  reg.WriteString("v", "1");
  ASSERT_TRUE(reg.OpenKey("\\" + scratch_ + "\\tree\\c", true));
  ASSERT_TRUE(reg.OpenKey("\\" + scratch_, false));

  const char multi[] = "x\0y\0";
  RegSetValueExA(reg.CurrentKey(), "Old", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi),
                 sizeof(multi));
  reg.WriteString("Taken", "t");
  reg.RenameValue("Old", "Taken");  // the new name exists: nothing happens
  EXPECT_TRUE(reg.ValueExists("Old"));
  reg.RenameValue("Old", "New");
  EXPECT_FALSE(reg.ValueExists("Old"));
  EXPECT_EQ(reg.GetDataSize("New"), 5);
  DWORD type = 0;
  // Asked of the platform directly, because GetDataType reports a multi-string only as rdUnknown.
  RegQueryValueExA(reg.CurrentKey(), "New", nullptr, &type, nullptr, nullptr);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));  // the type survives
  EXPECT_TRUE(reg.DeleteValue("New"));
  EXPECT_FALSE(reg.DeleteValue("New"));

  // The name is relative to the open scratch key; a second attempt finds nothing and answers
  // false.
  EXPECT_TRUE(reg.DeleteKey("tree"));  // with every subkey
  EXPECT_FALSE(RawKeyExists(scratch_ + "\\tree"));
  EXPECT_FALSE(reg.DeleteKey("tree"));
  EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(RegistryTest, ReadOnlyKeysRefuseWrites) {
  {
    // The inner block ends the writer's life before the same key is opened for reading only.
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey(scratch_, true));
    writer.WriteString("Path", "p");
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(scratch_));
  EXPECT_EQ(reg.Access(), static_cast<REGSAM>(KEY_READ));
  EXPECT_EQ(reg.ReadString("Path"), "p");
  try {
    // The key was opened with KEY_READ, which does not include the right to set values, so the
    // write must raise and not fail silently.
    reg.WriteString("Path", "changed");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for 'Path'");
  }
  // Opening for reading never creates the key, so a missing one gives false.
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\" + scratch_ + "\\missing"));
}

}  // namespace
