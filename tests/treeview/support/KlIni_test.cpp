/*
 * Checks the store in tree mode, where keys and values are entries in memory and a path without a
 * leading delimiter starts at the current key. Many tests run a table of rows through one loop;
 * some give each row a store of its own, others let the rows build on one another, so their order
 * matters. Most stores have no Path and never reach the disk; the lazy write test alone saves a
 * file and compares its bytes. The last tests bound the cost of large input: lookups among many
 * values, a very deep path on a small stack, and the work done for a long section.
 */
#include "KlIni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "KlIniFixtures.h"

using namespace kl_ini_fixtures;

namespace kl_ini_tree_tests {

// Every row gets a new store, so one row's prepare cannot affect the next. Modified is read after
// both prepare and OpenKey, which is why a refused open can still expect true: the preparation had
// already changed the store.
TEST(KlIniFile, OpenKeyTable) {
  struct Row {
    const char* name;
    std::function<void(TKlIniFile*)> prepare;
    const char* key;
    bool canCreate;
    bool result;
    const char* currentKey;  // afterwards, when the result is true
    bool modified;
  } rows[] = {
      {"two new keys, created", nullptr, "\\a\\b", true, true, "\\a\\b", true},
      {"two new keys, not created", nullptr, "\\a\\b", false, false, nullptr, false},
      {"relative", [](TKlIniFile* s) { s->OpenKey("\\a", true); }, "b\\c", true, true, "\\a\\b\\c",
       true},
      {"relative, existing, case ignored",
       [](TKlIniFile* s) {
         s->OpenKey("\\a\\b", true);
         // Stepping back to \a makes the relative "B" resolve to the existing \a\b. The current
         // path then shows the letters asked for, \a\B, not those the key was created with.
         s->OpenKey("\\a", false);
       },
       "B", false, true, "\\a\\B", true},
      {"trailing delimiter", nullptr, "\\a\\", true, true, "\\a", true},
      {"doubled delimiter, created", nullptr, "\\a\\\\b", true, false, nullptr, false},
      {"doubled delimiter, not created", [](TKlIniFile* s) { s->OpenKey("\\a\\b", true); },
       "\\a\\\\b", false, false, nullptr, true},
      {"a value turned into a key", [](TKlIniFile* s) { s->WriteInteger("\\", "v", 7); }, "\\v",
       true, true, "\\v", true},
      {"a value is no key without creation", [](TKlIniFile* s) { s->WriteInteger("\\", "v", 7); },
       "\\v", false, false, nullptr, true},
      {"simple mode: one flat key", [](TKlIniFile* s) { s->SetSimple(true); }, "\\a\\b", true, true,
       "\\a\\b", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Store store = MakeStore();
    if (r.prepare) r.prepare(store.get());
    EXPECT_EQ(store->OpenKey(r.key, r.canCreate), r.result);
    // Rows that expect a refusal hold a null currentKey, which must not reach the comparison.
    if (r.result) {
      EXPECT_EQ(store->CurrentKey(), r.currentKey);
    }
    EXPECT_EQ(store->Modified(), r.modified);
  }

  // The doubled delimiter created nothing; the value stays with its new key.
  Store store = MakeStore();
  store->OpenKey("\\a\\\\b", true);
  EXPECT_FALSE(store->KeyExists("\\a"));
  store->WriteInteger("\\", "v", 7);
  // Opening the value with creation allowed makes the same entry a key as well, so its 7 can still
  // be read under the old name.
  ASSERT_TRUE(store->OpenKey("\\v", true));
  int v = 0;
  EXPECT_TRUE(store->ReadInteger("\\", "v", v, -1));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(store->GetValueEntry("\\", "v")->IsKey());

  // Simple mode keeps the path as one key under the root.
  Store flat = MakeStore();
  flat->SetSimple(true);
  flat->OpenKey("\\a\\b", true);
  ASSERT_EQ(flat->RootEntry()->ChildCount(), 1);
  // The name keeps the inner delimiter but loses the leading one. No entry named a exists in
  // between, so \a is not found.
  EXPECT_EQ(flat->RootEntry()->Child(0)->Name(), "a\\b");
  EXPECT_FALSE(flat->KeyExists("\\a"));
}

TEST(KlIniFile, ReadsByType) {
  Store store = MakeStore();
  store->WriteString("\\k", "plus", "+12");
  store->WriteString("\\k", "word", "abc");
  store->WriteInteger("\\k", "zero", 0);
  store->WriteInteger("\\k", "neg", -7);
  store->WriteBool("\\k", "yes", true);
  // SetValueType creates the missing value and gives it its type; only then is it filled through
  // GetValueEntry.
  store->SetValueType("\\k", "list", ivtStringList);
  store->GetValueEntry("\\k", "list")->List()->Add("a");
  store->GetValueEntry("\\k", "list")->List()->Add("b");
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[2]{1, 0xAB});
  store->SetValueType("\\k", "bin", ivtBinary);
  // The buffer is moved into the entry, which owns it from here on; the size travels separately
  // because the array does not know it.
  store->GetValueEntry("\\k", "bin")->SetBinary(std::move(bytes), 2);
  store->SetValueType("\\k", "pair", ivtIntPair);
  // Read as a string, the pair comes out as "1.5", yet it is refused as an integer.
  store->GetValueEntry("\\k", "pair")->SetIntPair(1, 5);
  store->SetValueType("\\k", "none", ivtNone);

  int i = 0;
  EXPECT_FALSE(store->ReadInteger("\\k", "plus", i, 99));  // converted, yet not an integer
  EXPECT_EQ(i, 12);
  // The result tells whether an integer was stored, not whether a number came out. Both strings
  // give false, but "+12" still delivers 12, while "abc" cannot be converted and delivers the
  // default 99.
  EXPECT_FALSE(store->ReadInteger("\\k", "word", i, 99));
  EXPECT_EQ(i, 99);
  EXPECT_FALSE(store->ReadInteger("\\k", "pair", i, 99));
  EXPECT_EQ(i, 99);
  EXPECT_TRUE(store->ReadInteger("\\k", "neg", i, 99));
  EXPECT_EQ(i, -7);
  EXPECT_FALSE(store->ReadInteger("\\k", "missing", i, 98));
  EXPECT_EQ(i, 98);

  bool b = true;
  // For the two values that can be read, the default is the opposite of what is stored, so a
  // default returned by mistake would show.
  EXPECT_TRUE(store->ReadBool("\\k", "zero", b, true));
  EXPECT_FALSE(b);
  EXPECT_TRUE(store->ReadBool("\\k", "yes", b, false));
  EXPECT_TRUE(b);
  EXPECT_FALSE(store->ReadBool("\\k", "word", b, true));
  EXPECT_TRUE(b);

  // The value typed ivtNone exists, yet it reads as not found and gives the default, just as a
  // missing one does.
  struct Row {
    const char* name;
    bool found;
    const char* text;
  } rows[] = {
      {"plus", true, "+12"}, {"zero", true, "0"},          {"neg", true, "-7"},
      {"yes", true, "true"}, {"list", true, "a\r\nb\r\n"}, {"bin", true, "454C 2 01 AB "},
      {"pair", true, "1.5"}, {"none", false, "dflt"},      {"missing", false, "dflt"},
  };
  for (const Row& r : rows) {
    AnsiString s;
    EXPECT_EQ(store->ReadString("\\k", r.name, s, "dflt"), r.found) << r.name;
    EXPECT_EQ(s, r.text) << r.name;
  }
  EXPECT_EQ(store->CurrentKey(), "\\");  // every call reopened the key it found
}

TEST(KlIniFile, WritesReopenTheCurrentKeyAndSaveAtOnceWithoutLazyWrite) {
  TempFolder dir;
  Store store = MakeStore(dir / "w.ini");
  store->SetWarningMessage("");
  store->OpenKey("\\a", true);
  // The relative key b is created below \a for this write, and \a becomes current again
  // afterwards.
  EXPECT_TRUE(store->WriteInteger("b", "n", 1));
  EXPECT_EQ(store->CurrentKey(), "\\a");
  EXPECT_FALSE(Exists(dir / "w.ini"));                    // lazy: nothing written yet
  EXPECT_FALSE(store->WriteInteger("\\x\\\\y", "n", 1));  // a key that cannot be opened
  store->SetLazyWrite(false);
  // The empty key stands for the current one, \a. With lazy writing off, this write saves the
  // whole tree, including n from the earlier write.
  EXPECT_TRUE(store->WriteString("", "s", "t"));
  // Sections are named without the leading delimiter, and a key's own values come before its
  // subkeys' sections. There is no section for x, so the refused write above left nothing behind.
  EXPECT_EQ(FileBytes(dir / "w.ini"), "\r\n[a]\r\ns=t\r\n\r\n[a\\b]\r\nn=1\r\n");
  EXPECT_FALSE(store->Modified());
}

TEST(KlIniFile, DeleteClearAndRename) {
  Store store = MakeStore();
  store->OpenKey("\\a\\b\\c", true);
  store->WriteInteger("\\a", "v", 1);

  // Deleting the current key makes its parent current.
  store->OpenKey("\\a\\b\\c", false);
  EXPECT_TRUE(store->Delete("", ""));
  EXPECT_EQ(store->CurrentKey(), "\\a\\b");
  EXPECT_FALSE(store->KeyExists("\\a\\b\\c"));

  // A key whose subtree holds the current key: its parent becomes current.
  store->OpenKey("\\a\\b\\d\\e", true);
  EXPECT_TRUE(store->Delete("\\a\\b", ""));
  EXPECT_EQ(store->CurrentKey(), "\\a");
  EXPECT_TRUE(store->WriteInteger("", "w", 2));  // the current entry is alive
  EXPECT_FALSE(store->KeyExists("\\a\\b"));
  // With an empty value name GetValueEntry returns the entry of the key itself, whose children are
  // its values and subkeys together.
  EXPECT_EQ(store->GetValueEntry("\\a", "")->ChildCount(), 2);  // v and w
  EXPECT_TRUE(store->Delete("\\a", "w"));
  EXPECT_FALSE(store->Delete("\\a", "w"));
  EXPECT_FALSE(store->Delete("\\", ""));  // the root

  // A key with subkeys goes with its whole subtree.
  store->OpenKey("\\a\\x\\y", true);
  // The root is made current first, so this deletion does not involve the current key, unlike the
  // two above.
  store->OpenKey("\\", false);
  EXPECT_TRUE(store->Delete("\\a", ""));
  EXPECT_EQ(store->RootEntry()->ChildCount(), 0);

  EXPECT_FALSE(store->ClearKey("\\"));
  store->OpenKey("\\p\\q\\r", true);
  store->WriteInteger("\\p", "v", 1);
  EXPECT_TRUE(store->ClearKey("\\p"));
  // \p\q\r was current and has been removed, so the cleared key takes its place; otherwise the
  // store would point at a freed entry.
  EXPECT_EQ(store->CurrentKey(), "\\p");  // the current key was inside
  EXPECT_EQ(store->GetValueEntry("\\p", "")->ChildCount(), 0);
  EXPECT_FALSE(store->ClearKey("\\missing"));

  store->OpenKey("\\p\\q", true);
  store->OpenKey("\\p\\s", true);
  store->WriteInteger("\\p", "val", 1);
  struct Row {
    const char* key;
    const char* newName;
    bool result;
  } rows[] = {
      {"\\", "r", false},         // the root
      {"\\p\\q", "a\\b", false},  // a delimiter in the name
      {"\\p\\q", "S", false},     // a sibling key of that name
      {"\\p\\nope", "z", false},  // no such key
      {"\\p\\q", "Q", true},      // its own name in other letters
      {"\\p\\q", "val", true},    // only keys block a name
  };
  // The rows share one store and run in order. The fifth renames q to Q, and the sixth still finds
  // it as \p\q because case is ignored. The key val then stands beside the value val.
  for (const Row& r : rows)
    EXPECT_EQ(store->RenameKey(r.key, r.newName), r.result) << r.key << " -> " << r.newName;
  EXPECT_TRUE(store->KeyExists("\\p\\val"));

  // The current key is placed below \p so that renaming \p has a current path to rewrite.
  store->OpenKey("\\p\\s", false);
  EXPECT_TRUE(store->RenameKey("\\p", "t"));
  EXPECT_EQ(store->CurrentKey(), "\\t\\s");  // the current path follows the rename
  store->WriteInteger("\\t", "a", 1);
  store->WriteInteger("\\t", "b", 2);
  // Values, unlike keys, are blocked by another value of the same name, and case is ignored: "B"
  // collides with b. The next two are refused for the delimiter in the name and for the missing
  // value.
  EXPECT_FALSE(store->RenameValue("\\t", "a", "B"));
  EXPECT_FALSE(store->RenameValue("\\t", "a", "x\\y"));
  EXPECT_FALSE(store->RenameValue("\\t", "zz", "y"));
  EXPECT_TRUE(store->RenameValue("\\t", "a", "c"));
  int v = 0;
  EXPECT_TRUE(store->ReadInteger("\\t", "c", v, 0));
  EXPECT_EQ(v, 1);
}

TEST(KlIniFile, EnumerationsDoNotCreateKeys) {
  Store store = MakeStore();
  store->OpenKey("\\k\\s1", true);
  store->OpenKey("\\k\\s2", true);
  store->WriteInteger("\\k", "v1", 1);
  store->SetValueType("\\k", "v2", ivtNone);
  store->Save();  // no Path: false, Modified stays
  auto names = fixtures::Make<TStringList>();
  EXPECT_TRUE(store->EnumSubKeys("\\k", names.get()));
  EXPECT_EQ(Joined(names.get()), "s1,s2");
  names->Clear();
  EXPECT_TRUE(store->EnumValues("\\k", names.get()));
  // A value of type ivtNone is listed although ReadString does not find it.
  EXPECT_EQ(Joined(names.get()), "v1,v2");

  // A new store is needed because the setup above left the first one modified, which would hide a
  // change made by the enumeration.
  Store fresh = MakeStore();
  EXPECT_FALSE(fresh->EnumSubKeys("\\missing", names.get()));
  EXPECT_FALSE(fresh->EnumValues("\\missing", names.get()));
  // A failed enumeration leaves the list alone, so the names from the earlier call are still
  // there.
  EXPECT_EQ(Joined(names.get()), "v1,v2");
  EXPECT_FALSE(fresh->KeyExists("\\missing"));
  EXPECT_FALSE(fresh->Modified());
}

TEST(KlIniFile, KeyPathHelpers) {
  Store store = MakeStore();
  struct Row {
    const char* current;
    const char* key;
    const char *full, *name, *parent;
  } rows[] = {
      {"\\", "a", "\\a", "a", ""},
      {"\\", "\\a\\b\\", "\\a\\b", "b", "\\a"},
      {"\\x", "a\\b", "\\x\\a\\b", "b", "\\x\\a"},
      {"\\x", "", "\\x", "x", ""},
  };
  for (const Row& r : rows) {
    // Only the current key is created; the helpers work on the text of the path, so \a\b need not
    // exist. From \x, the key a\b gives the full path \x\a\b, the name b and the parent \x\a. A
    // top-level key has an empty parent, not the root's delimiter.
    store->OpenKey(r.current, true);
    EXPECT_EQ(store->GetFullKeyPath(r.key), r.full) << r.key;
    EXPECT_EQ(store->ExtractKeyName(r.key), r.name) << r.key;
    EXPECT_EQ(store->ExtractParentKey(r.key), r.parent) << r.key;
  }
}

TEST(KlIniFile, DelimiterAndPublishedProperties) {
  Store store = MakeStore();
  store->SetDelimiter('/');
  EXPECT_EQ(store->CurrentKey(), "/");
  store->OpenKey("/a/b", true);
  EXPECT_TRUE(store->KeyExists("/a"));
  // After the change the backslash is an ordinary character, so this asks for a key whose name
  // begins with one.
  EXPECT_FALSE(store->KeyExists("\\a"));

  std::string names;
  for (PPropInfo p : GetPropList(store.get())) names += std::string(p->Name) + " ";
  // The names are searched as one string, so the check covers their order and that no other
  // property stands between them.
  EXPECT_NE(names.find("BinaryMode Comment Delimiter DivChar LazyWrite Path Simple RegRoot "
                       "UseRegistry WarningMessage OnBeforeSave OnAfterLoad OnBeforeLoad "
                       "OnAfterSave"),
            std::string::npos)
      << names;
  Store plain = MakeStore();
  EXPECT_EQ(GetEnumProp(plain.get(), "RegRoot"), "rrtHKEY_CURRENT_USER");
  EXPECT_EQ(GetStrProp(plain.get(), "Comment"), ";");
  EXPECT_EQ(GetStrProp(plain.get(), "WarningMessage"),
            "Automatically generated file. DO NOT MODIFY!!!");
  // A streamed property equal to its declared default is left out, so the value a new store starts
  // with has to agree with that default.
  EXPECT_EQ(GetOrdProp(plain.get(), "LazyWrite"),
            GetPropInfo(plain.get(), "LazyWrite")->DefaultValue);
  SetEnumProp(plain.get(), "RegRoot", "rrtHKEY_LOCAL_MACHINE");
  EXPECT_EQ(plain->GetRegRoot(), rrtHKEY_LOCAL_MACHINE);
  plain->SetRegRoot(rrtUnknown);  // keeps the root
  EXPECT_EQ(plain->GetRegRoot(), rrtHKEY_LOCAL_MACHINE);
}

// Names are found through the key's index once a key has many children; the
// index follows additions, renames and deletions.
TEST(KlIniFile, ManyValuesOfOneKeyAreFoundAfterRenamesAndDeletions) {
  Store store = MakeStore();
  for (int i = 0; i < 40; ++i) store->WriteInteger("\\k", "v" + std::to_string(i), i);
  int value = -1;
  EXPECT_TRUE(store->ReadInteger("\\k", " V17 ", value, -1)) << "trimmed and upper-cased";
  EXPECT_EQ(value, 17);
  EXPECT_TRUE(store->RenameValue("\\k", "v17", "renamed"));
  EXPECT_FALSE(store->ReadInteger("\\k", "v17", value, -1));
  EXPECT_TRUE(store->ReadInteger("\\k", "renamed", value, -1));
  EXPECT_EQ(value, 17);
  EXPECT_TRUE(store->Delete("\\k", "v3"));
  EXPECT_FALSE(store->ReadInteger("\\k", "v3", value, -1));
  // The new v3 holds 333 instead of 3, so an index still leading to the deleted entry could not
  // pass.
  store->WriteInteger("\\k", "v3", 333);
  EXPECT_TRUE(store->ReadInteger("\\k", "v3", value, -1));
  EXPECT_EQ(value, 333);
  // v39 was the last child when v3 was deleted and has moved up one place since, from 39 to 38
  // counting from zero. An index with outdated positions would miss it.
  EXPECT_TRUE(store->ReadInteger("\\k", "v39", value, -1));
  EXPECT_EQ(value, 39);
}

// A key path of 20,000 levels (one 40 KB section line) is read, and the
// store is freed, on a thread whose stack holds far fewer levels than that:
// neither follows the path on the stack.
TEST(KlIniFile, AKeyPathTwentyThousandLevelsDeepIsReadAndFreed) {
  // CreateThread passes one pointer to a plain function, so the input and the results travel in
  // this struct and Run is static. The checks are made by the main thread after the wait.
  struct Work {
    std::string path;
    bool found = false, deleted = false;
    static DWORD WINAPI Run(void* Param) {
      Work& w = *static_cast<Work*>(Param);
      Store store = MakeStore();
      TStringList* lines = Create<TStringList>();
      lines->Add("[" + w.path + "]");
      lines->Add("Value=7");
      store->LoadFromTextLines(lines, 0);
      lines->Free();
      int value = 0;
      w.found = store->ReadInteger("\\" + w.path, "Value", value, 0) && value == 7;
      // Half the path deleted, then the rest freed with the store.
      w.deleted = store->Delete("\\" + w.path.substr(0, 2 * 10000 - 1), "") &&
                  !store->KeyExists("\\" + w.path);
      // The full path is loaded again so that the store once more holds all 20,000 levels when it
      // is freed.
      lines = Create<TStringList>();
      lines->Add("[" + w.path + "]");
      store->LoadFromTextLines(lines, 0);
      lines->Free();
      // The store is freed here, still on the small stack, which puts its destructor under the
      // same limit as the reading.
      store.reset();
      return 0;
    }
  } work;
  // Twenty thousand names and 19,999 delimiters make 39,999 characters. The 2 * 10000 - 1 = 19,999
  // characters that Run cuts off for Delete hold 10,000 names and 9,999 delimiters, so the cut
  // ends on a whole name.
  for (int i = 0; i < 20000; ++i) work.path += i ? "\\k" : "k";
  // With this flag the size is the stack's whole reservation; without it, it would only be the
  // part committed at first. 256 KB over 20,000 levels leaves about 13 bytes a level, too little
  // for a call frame each.
  HANDLE thread = CreateThread(nullptr, 256 * 1024, &Work::Run, &work,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_NE(thread, nullptr);
  // work lives on this function's stack, so the thread must have ended before the function may go
  // on.
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(work.found);
  EXPECT_TRUE(work.deleted);
}

// Reading the text form is linear in the lines of a section: four times the
// lines look at about four times the children, far below the sixteen of a
// reader that searches the section's values one by one for every line.
TEST(KlIniFile, ReadingALongSectionIsLinear) {
  auto visits = [](int Lines) {
    TStringList* lines = Create<TStringList>();
    lines->Add("[Section]");
    for (int i = 0; i < Lines; ++i)
      lines->Add("Name" + std::to_string(i) + "=" + std::to_string(i));
    Store store = MakeStore();
    // The counter belongs to the class and is not reset between stores, so the difference around
    // the load is taken. The lookup further down comes after the second reading and is not
    // counted.
    const uint64_t before = TKlIniEntry::ChildrenVisited;
    store->LoadFromTextLines(lines, 0);
    const uint64_t visited = TKlIniEntry::ChildrenVisited - before;
    lines->Free();
    int value = -1;
    store->ReadInteger("\\Section", "Name" + std::to_string(Lines - 1), value, -1);
    // Proves that all lines were taken in, so a low count cannot come from a reader that stopped
    // early.
    EXPECT_EQ(value, Lines - 1) << "the last line read";
    return visited;
  };
  const uint64_t small = visits(4000);
  const uint64_t large = visits(16000);
  // If nothing were counted, both numbers would be zero and the comparison below would hold
  // without proving anything.
  EXPECT_GT(small, 0u);
  // Linear reading gives a factor of about 4 and a search for every line about 16; the limit of 5
  // leaves room for fixed costs and still tells them apart.
  EXPECT_LE(large, 5 * small) << small << " children looked at for 4,000 lines, " << large
                              << " for 16,000";
}

}  // namespace kl_ini_tree_tests
