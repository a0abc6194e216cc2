// The dataset lookup editor over small tables of the engine: keys of one and
// of two fields, the list columns named by field names, grid mode searching
// the dataset, and the key-to-text cache of grid mode.
#include "DBLookupFixture.h"
#include "kxDBLookupEdit.h"
#include "kxLookupComboBox.h"

namespace {

// A key as text: Null as "<null>", an array as "[a,b]".
std::string KeyText(const Variant& v) {
  // Arrays are taken first and their elements go through this same function, so a pair of 1 and
  // Null becomes "[1,<null>]". The bounds are read from the array, so it need not start at 0.
  if (VarIsArray(v)) {
    std::string s = "[";
    for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) {
      if (i > VarArrayLowBound(v, 1)) s += ",";
      s += KeyText(VarArrayGet(v, {i}));
    }
    return s + "]";
  }
  if (v.IsNull()) return "<null>";
  if (v.IsEmpty()) return "<empty>";
  return VarToStr(v).c_str();
}

// The combos here are not bound to a main table. Tests give a key with SetEditValue and read the
// text, or go the other way with KeyOf.
class DBLookupEditTest : public DBLookupFixture {
 protected:
  TkxLookupComboBox* NewCombo(TDataSet* list, const char* keys, const char* fields) {
    auto* edit = Make<TkxLookupComboBox>();
    edit->SetBounds(10, 10, 150, 24);
    TkxLookupComboBoxProperties* props = edit->Properties();
    props->SetListSource(SourceOf(list));
    props->SetKeyFieldNames(keys);
    props->SetListFieldNames(fields);
    // The window is created last, when source, keys and columns are in place.
    edit->HandleNeeded();
    return edit;
  }
  // The key the editor makes of a text.
  static std::string KeyOf(TkxLookupComboBox* edit, const char* text) {
    Variant key;
    // The key comes back through the second argument, so the conversion from text to key can be
    // checked without reading the editor's value.
    edit->PrepareEditValue(Variant(AnsiString(text)), key, true);
    return KeyText(key);
  }
  static std::string Text(TkxLookupComboBox* edit) { return AnsiString(edit->Text()).c_str(); }
};

TEST_F(DBLookupEditTest, TextsBecomeKeysOfOneOrTwoFields) {
  struct Case {
    const char* sql;
    const char* keys;
    bool gridMode;
    const char* text;
    const char* key;
  };
  // A miss gives one Null for each key field: "None" over A;B becomes "[<null>,<null>]", while
  // "Purple" over ID is a plain Null. A hit takes its values from the row found, so "two-ONE" in
  // grid mode finds Two-one and gives "[2,1]".
  const Case cases[] = {
      {"Select ID, Name From Colors", "ID", false, "Green", "2"},
      {"Select ID, Name From Colors", "ID", false, "Purple", "<null>"},
      // Exact text only: a prefix names no row.
      {"Select ID, Name From Colors", "ID", false, "Gre", "<null>"},
      {"Select A, B, Name From Pairs", "A;B", false, "One-two", "[1,2]"},
      {"Select A, B, Name From Pairs", "A;B", false, "None", "[<null>,<null>]"},
      // Grid mode searches the dataset, ignoring case.
      {"Select ID, Name From Colors", "ID", true, "BLACK", "4"},
      {"Select ID, Name From Colors", "ID", true, "gReEn", "2"},
      {"Select ID, Name From Colors", "ID", true, "Purple", "<null>"},
      {"Select A, B, Name From Pairs", "A;B", true, "two-ONE", "[2,1]"},
      {"Select A, B, Name From Pairs", "A;B", true, "None", "[<null>,<null>]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.gridMode ? " grid mode" : ""));
    TkxLookupComboBox* edit = NewCombo(Open(c.sql), c.keys, "Name");
    edit->Properties()->SetGridMode(c.gridMode);
    // The setting is made on the properties but has to reach the list's data controller, which
    // does the work.
    EXPECT_EQ(c.gridMode, edit->Properties()->GetListDBDataController()->IsGridMode());
    EXPECT_EQ(c.key, KeyOf(edit, c.text));
    edit->Free();
  }
}

TEST_F(DBLookupEditTest, KeysShowTheirListText) {
  for (bool gridMode : {false, true}) {
    SCOPED_TRACE(gridMode ? "grid mode" : "loaded");
    TkxLookupComboBox* edit = NewCombo(Open("Select A, B, Name From Pairs"), "A;B", "Name");
    edit->Properties()->SetGridMode(gridMode);
    edit->SetEditValue(VarArrayOf({Variant(1), Variant(1)}));
    EXPECT_EQ("One-one", Text(edit));
    edit->SetEditValue(VarArrayOf({Variant(2), Variant(1)}));
    EXPECT_EQ("Two-one", Text(edit));
    // No pair has these values, so the text of the previous key must give way to an empty one.
    edit->SetEditValue(VarArrayOf({Variant(9), Variant(9)}));
    EXPECT_EQ("", Text(edit));
    // A key of the wrong shape, and the null key, find nothing and raise nothing.
    for (const Variant& key : {Variant(AnsiString("x")), VarArrayOf({Variant(1)}), Null()}) {
      // A key that is found goes in first, so the editor has a text to lose. Otherwise an empty
      // text could simply be left over from the round before.
      edit->SetEditValue(VarArrayOf({Variant(1), Variant(2)}));
      edit->SetEditValue(key);
      EXPECT_EQ("", Text(edit));
    }
    edit->Free();
  }
}

TEST_F(DBLookupEditTest, TheNullKeyNamesNoRowEvenWhereTheListHasEmptyKeys) {
  // A row with Null in both key fields would show "Nobody" if Null were matched with Null like any
  // other value.
  Exec("Insert Into Pairs (A, B, Name) Values (Null, Null, 'Nobody')");
  struct Case {
    const char* keys;
    Variant key;
  };
  const Case cases[] = {
      {"A", Null()},
      {"A;B", VarArrayOf({Null(), Null()})},
  };
  for (const Case& c : cases) {
    for (bool gridMode : {false, true}) {
      SCOPED_TRACE(std::string(c.keys) + (gridMode ? " grid mode" : " loaded"));
      TkxLookupComboBox* edit = NewCombo(Open("Select A, B, Name From Pairs"), c.keys, "Name");
      edit->Properties()->SetGridMode(gridMode);
      edit->SetEditValue(c.key);
      EXPECT_EQ("", Text(edit));
      // Starting from "x" proves that the call writes an empty text and does not just leave the
      // argument alone.
      AnsiString text = "x";
      edit->Properties()->GetDisplayTextForKey(c.key, text);
      EXPECT_EQ("", text);
      edit->Free();
    }
  }
}

TEST_F(DBLookupEditTest, AKeyTheListCannotCompareShowsNothingAndRaisesNothing) {
  for (bool gridMode : {false, true}) {
    SCOPED_TRACE(gridMode ? "grid mode" : "loaded");
    TkxLookupComboBox* edit = NewCombo(Open("Select ID, Name From Colors"), "ID", "Name");
    edit->Properties()->SetGridMode(gridMode);
    // A good key first shows that the list works, so the empty text below comes from the key that
    // cannot be turned into a number.
    edit->SetEditValue(Variant(2));
    EXPECT_EQ("Green", Text(edit));
    EXPECT_NO_THROW(edit->SetEditValue(Variant(AnsiString("not a number"))));
    EXPECT_EQ("", Text(edit));
    edit->Free();
  }
}

TEST_F(DBLookupEditTest, AKeyFieldTheListLacksIsRefusedWhenTheListOpens) {
  for (bool gridMode : {false, true}) {
    SCOPED_TRACE(gridMode ? "grid mode" : "loaded");
    TkxLookupComboBox* edit = NewCombo(Open("Select ID, Name From Colors"), "Code", "Name");
    edit->Properties()->SetGridMode(gridMode);
    // No key finds the first row through a field that is not there.
    edit->SetEditValue(Variant(1));
    EXPECT_EQ("", Text(edit));
    ShowOnTop(form);
    edit->SetFocus();
    // The message stays empty if DropDown raises nothing, and the search for "Code" then fails the
    // test.
    AnsiString message;
    try {
      edit->DropDown();
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_NE(message.find("Code"), AnsiString::npos) << message;
    // The refused drop-down must not leave a popup behind.
    EXPECT_FALSE(edit->HasPopupWindow());
    edit->Free();
  }
}

TEST_F(DBLookupEditTest, PageDownWithAHugeDropDownRowsGoesToTheLastRow) {
  TkxLookupComboBox* edit = NewCombo(Open("Select ID, Name From Colors"), "ID", "Name");
  // This is the largest 32-bit signed integer. Adding even 1 to it overflows, so a page move has
  // to be limited to the rows there are and not computed as position plus page size.
  edit->Properties()->SetDropDownRows(2147483647);
  edit->SetEditValue(Variant(1));
  ShowOnTop(form);
  edit->SetFocus();
  ASSERT_EQ("Red", Text(edit));
  // The key goes to the inner control, the window that takes the typing. One page down leads from
  // Red, ID 1, to black, ID 4, the last of the four seeded rows, and one page up leads back.
  SendMessageA(edit->InnerControl()->Handle(), WM_KEYDOWN, VK_NEXT, 1);
  EXPECT_EQ("black", Text(edit));
  SendMessageA(edit->InnerControl()->Handle(), WM_KEYDOWN, VK_PRIOR, 1);
  EXPECT_EQ("Red", Text(edit));
}

TEST_F(DBLookupEditTest, ListFieldNamesMakeTheColumnsAndReadBack) {
  TkxLookupComboBox* edit = NewCombo(Open("Select A, B, Name From Pairs"), "A;B", "A;B");
  TkxLookupComboBoxProperties* props = edit->Properties();
  // The count is asserted because the next lines index both columns.
  ASSERT_EQ(2, props->ListColumns()->Count());
  EXPECT_EQ("A", props->ListColumns()->Items(0)->FieldName());
  EXPECT_EQ("B", props->ListColumns()->Items(1)->FieldName());
  EXPECT_EQ("A;B", props->ListFieldNames());
  // The text column last: an index beyond the columns means the last one.
  props->SetListFieldIndex(1);
  // With a single column left, the index of 1 set before lies past the end and reads as 0. In the
  // same way 7 over the two columns of "A;Name" reads as 1 below.
  props->SetListFieldNames("Name");
  EXPECT_EQ(1, props->ListColumns()->Count());
  EXPECT_EQ(0, props->ListFieldIndex());
  props->SetListFieldNames("A;Name");
  props->SetListFieldIndex(7);
  EXPECT_EQ(1, props->ListFieldIndex());
  EXPECT_EQ("A;Name", props->ListFieldNames());
  // The text is taken from the column the limited index names: the pair 1, 2 shows One-two from
  // Name and not the value of A.
  edit->SetEditValue(VarArrayOf({Variant(1), Variant(2)}));
  EXPECT_EQ("One-two", Text(edit));
}

TEST_F(DBLookupEditTest, KeyFieldIsTheListFieldOnlyForOneFieldThatIsTheListField) {
  struct Case {
    const char* keys;
    const char* fields;
    bool listFieldKey;
  };
  // "ID;Name" fails although one of its fields is the list field, because a key of two fields
  // cannot be the shown text. "Name" over "ID;Name" holds because index 1 picks Name. Case does
  // not matter, and an empty key name matches nothing.
  const Case cases[] = {
      {"Name", "Name", true}, {"ID", "Name", false},     {"ID;Name", "Name", false},
      {"name", "Name", true}, {"Name", "ID;Name", true}, {"", "Name", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " / " + c.fields);
    TkxLookupComboBox* edit = NewCombo(Open("Select ID, Name From Colors"), c.keys, c.fields);
    // The same index serves all cases: with one column it falls back to column 0, with two it
    // picks the second.
    edit->Properties()->SetListFieldIndex(1);
    EXPECT_EQ(c.listFieldKey, edit->Properties()->IsListFieldKey());
    edit->Free();
  }
}

// In grid mode a key with no list row shows empty until the row exists, and
// the text follows a renamed row, without any change of the settings.
TEST_F(DBLookupEditTest, GridModeCacheKeepsOnlyFoundKeysAndFollowsTheListData) {
  TQuery* list = Open("Select ID, Name From Colors");
  TkxLookupComboBox* edit = NewCombo(list, "ID", "Name");
  TkxLookupComboBoxProperties* props = edit->Properties();
  props->SetGridMode(true);
  // The seeded colours end at ID 4, so this key has no row yet.
  edit->SetEditValue(Variant(5));
  EXPECT_EQ("", Text(edit));
  int index;
  // Had the miss been cached, the row inserted next would stay hidden behind it.
  EXPECT_FALSE(props->LookupCache()->Find(Variant(5), index));
  EXPECT_EQ(0, props->LookupCache()->Count());

  Exec("Insert Into Colors (ID, Name) Values (5, 'Violet')");
  // Exec works through a query of its own, so the open list sees the new row only after a refresh.
  // The editor's text must then follow without a new SetEditValue.
  list->Refresh();
  EXPECT_EQ("Violet", Text(edit));
  EXPECT_TRUE(props->LookupCache()->Find(Variant(5), index));

  // Key 5 is cached with Violet by now, so the new name can show only if the refresh drops that
  // entry.
  Exec("Update Colors Set Name = 'Purple' Where ID = 5");
  list->Refresh();
  EXPECT_EQ("Purple", Text(edit));
  // A found key is asked of the dataset once.
  edit->SetEditValue(Variant(3));
  EXPECT_EQ("Blue", Text(edit));
  EXPECT_TRUE(props->LookupCache()->Find(Variant(3), index));
}

// While the editor posts, changes of the list data rebuild nothing, yet the
// texts cached before them are not kept.
TEST_F(DBLookupEditTest, GridModeCacheEmptiesOnListDataChangesEvenWhileLocked) {
  TQuery* list = Open("Select ID, Name From Colors");
  TkxLookupComboBox* edit = NewCombo(list, "ID", "Name");
  TkxLookupComboBoxProperties* props = edit->Properties();
  props->SetGridMode(true);
  AnsiString text;
  props->GetDisplayTextForKey(Variant(1), text);
  EXPECT_EQ("Red", text);
  // One cached entry is needed here, or the zero count after the refresh would prove nothing.
  ASSERT_EQ(1, props->LookupCache()->Count());
  props->LockLookupData();
  Exec("Update Colors Set Name = 'Crimson' Where ID = 1");
  list->Refresh();
  EXPECT_EQ(0, props->LookupCache()->Count());
  // The lock is still held, so Crimson has to be looked up afresh in the changed data.
  props->GetDisplayTextForKey(Variant(1), text);
  EXPECT_EQ("Crimson", text);
  props->UnlockLookupData();
}

TEST_F(DBLookupEditTest, GridModeSwitchesTheCacheAndTheListController) {
  TkxLookupComboBox* edit = NewCombo(Open("Select ID, Name From Colors"), "ID", "Name");
  TkxLookupComboBoxProperties* props = edit->Properties();
  // The cache exists in grid mode alone and is gone again once the mode is switched off, so code
  // that uses it must allow for null.
  EXPECT_EQ(nullptr, props->LookupCache());
  EXPECT_TRUE(props->UsesIncrementalFiltering());
  props->SetGridMode(true);
  ASSERT_NE(nullptr, props->LookupCache());
  EXPECT_TRUE(props->GetListDBDataController()->IsGridMode());
  EXPECT_FALSE(props->UsesIncrementalFiltering());
  AnsiString text;
  props->GetDisplayTextForKey(Variant(1), text);
  EXPECT_EQ("Red", text);
  // One lookup has left one entry, which gives the next change of a setting something to clear.
  EXPECT_EQ(1, props->LookupCache()->Count());
  // Any change of the settings empties it.
  props->SetDropDownRows(5);
  EXPECT_EQ(0, props->LookupCache()->Count());
  props->SetGridMode(false);
  EXPECT_EQ(nullptr, props->LookupCache());
  EXPECT_FALSE(props->GetListDBDataController()->IsGridMode());
  // Locked only while a search runs.
  EXPECT_EQ(0, props->LocateCount());
}

}  // namespace
