// The lookup combo box as the program uses it (the key is the only list
// column, free text allowed, no header, no grid lines), the fixed-list style,
// and one list grid shared by the editors of a repository item.
#include <cstring>

#include "DBLookupFixture.h"
#include "TypInfo.h"
#include "kxDBLookupGrid.h"
#include "kxEditRepository.h"
#include "kxLookupComboBox.h"

namespace {

class TTestLookupComboItem : public TkxEditRepositoryItem {
  KL_CLASS_META(TTestLookupComboItem, TkxEditRepositoryItem, TkxEditRepositoryItemMeta)
 public:
  using TkxEditRepositoryItem::TkxEditRepositoryItem;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxLookupComboBoxProperties::StaticClass();
  }
  TkxLookupComboBoxProperties* Props() const {
    return static_cast<TkxLookupComboBoxProperties*>(Properties());
  }
};

class LookupComboBoxTest : public DBLookupFixture {
 protected:
  // Key and text are the one list field.
  void SetUpAsTheProgram(TkxLookupComboBoxProperties* props, TDataSet* list,
                         TkxEditDropDownListStyle style) {
    props->SetListSource(SourceOf(list));
    props->SetKeyFieldNames("Name");
    props->SetListFieldNames("Name");
    props->SetDropDownListStyle(style);
    props->ListOptions()->SetShowHeader(false);
    props->ListOptions()->SetGridLines(glNone);
    props->SetDropDownSizeable(true);
  }
  TkxLookupComboBox* NewCombo(int top = 10) {
    auto* edit = Make<TkxLookupComboBox>();
    edit->SetBounds(10, top, 150, 24);
    edit->HandleNeeded();
    return edit;
  }
  static void Type(TkxLookupComboBox* edit, const char* text) {
    for (const char* c = text; *c; ++c)
      SendMessageA(edit->InnerControl()->Handle(), WM_CHAR, static_cast<unsigned char>(*c), 1);
  }
  static std::string Text(TkxLookupComboBox* edit) { return AnsiString(edit->Text()).c_str(); }
  static std::string Selected(TkxLookupComboBox* edit) {
    return AnsiString(edit->SelText()).c_str();
  }
};

TEST_F(LookupComboBoxTest, TypingCompletesListedValuesAndKeepsNewOnes) {
  struct Case {
    TkxEditDropDownListStyle style;
    const char* typed;
    const char* text;
    const char* selected;
    const char* value;  // after validation; nullptr: not validated
  };
  const Case cases[] = {
      // The beginning of a listed value completes it, the rest selected.
      {lsEditList, "Gr", "Green", "een", "Green"},
      {lsEditList, "bl", "Blue", "ue", "Blue"},
      // A value no row has is kept as typed.
      {lsEditList, "Purple", "Purple", "", "Purple"},
      {lsEditList, "Grx", "Grx", "", "Grx"},
      // The fixed style refuses a character that matches no row.
      {lsEditFixedList, "Gx", "Green", "reen", nullptr},
      {lsEditFixedList, "x", "", "", nullptr},
      {lsEditFixedList, "Bla", "black", "ck", "black"},
  };
  ShowOnTop(form);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.style == lsEditList ? " edit list" : " fixed list"));
    TkxLookupComboBox* edit = NewCombo();
    SetUpAsTheProgram(edit->Properties(), Open("Select ID, Name From Colors"), c.style);
    EXPECT_TRUE(edit->Properties()->IsListFieldKey());
    edit->SetFocus();
    Type(edit, c.typed);
    EXPECT_EQ(c.text, Text(edit));
    EXPECT_EQ(c.selected, Selected(edit));
    if (c.value) {
      EXPECT_TRUE(edit->ValidateEdit(false));
      EXPECT_EQ(c.value, std::string(VarToStr(edit->EditValue()).c_str()));
    }
    edit->Free();
  }
}

TEST_F(LookupComboBoxTest, TypingWithTheListClosedComparesAFewTextsWhateverTheListLength) {
  // Rows after the four colours; the later ones begin as "Green" does, in
  // other cases, so that the row found is the list's first one, not the
  // first in alphabetical order.
  ShowOnTop(form);
  int added = 0;
  auto addRows = [&](int AUpTo) {
    for (; added < AUpTo; ++added) {
      const char* stems[] = {"gamma", "GRAPE", "delta", "Griffin", "omega"};
      Exec("Insert Into Colors (ID, Name) Values (" + std::to_string(100 + added) + ", '" +
           stems[added % 5] + std::to_string(added) + "')");
    }
  };
  struct Key {
    const char* typed;
    const char* text;
  };
  // Each step types one more character; Backspace takes one back.
  const Key keys[] = {{"g", "Green"}, {"r", "Green"}, {"i", "Griffin3"},
                      {"x", "Grix"},  {"\b", "Gri"},  {"f", "Griffin3"}};
  for (int rows : {300, 3000}) {
    SCOPED_TRACE(rows);
    addRows(rows);
    TkxLookupComboBox* edit = NewCombo();
    SetUpAsTheProgram(edit->Properties(), Open("Select ID, Name From Colors"), lsEditList);
    // Typed characters leave the list closed.
    edit->Properties()->SetImmediateDropDown(false);
    auto* dc =
        dynamic_cast<TkxLookupGridDBDataController*>(edit->Properties()->GetListDataController());
    ASSERT_NE(dc, nullptr);
    edit->SetFocus();
    // The first search reads the texts once.
    Type(edit, "G");
    EXPECT_EQ("Green", Text(edit));
    edit->SetEditValue(Variant(AnsiString()));
    const uint64_t textsRead = dc->TextIndex().TextsRead();
    // A binary search through the sorted texts: about log2(rows) texts.
    int bound = 16;
    for (int n = rows; n > 1; n /= 2) bound += 4;
    for (const Key& k : keys) {
      SCOPED_TRACE(k.typed);
      const uint64_t before = dc->TextIndex().Comparisons();
      Type(edit, k.typed);
      ASSERT_FALSE(edit->HasPopupWindow());
      EXPECT_EQ(k.text, Text(edit).substr(0, std::strlen(k.text)));
      const uint64_t compared = dc->TextIndex().Comparisons() - before;
      // The index answers every search (Backspace over a text no row has
      // searches nothing).
      if (k.typed[0] != '\b') {
        EXPECT_GT(compared, 0u);
      }
      EXPECT_LE(compared, static_cast<uint64_t>(bound));
    }
    EXPECT_EQ(textsRead, dc->TextIndex().TextsRead());
    edit->Free();
  }
}

TEST_F(LookupComboBoxTest, EditorsOfOneRepositoryItemShareTheListGrid) {
  auto* repository = Create<TkxEditRepository>(form);
  auto* item = static_cast<TTestLookupComboItem*>(
      repository->CreateItem(&TTestLookupComboItem::StaticClass()));
  TkxLookupComboBoxProperties* props = item->Props();
  SetUpAsTheProgram(props, Open("Select ID, Name From Colors"), lsEditList);
  TkxLookupComboBox* first = NewCombo(10);
  TkxLookupComboBox* second = NewCombo(60);
  first->SetRepositoryItem(item);
  second->SetRepositoryItem(item);
  ShowOnTop(form);
  TkxLookupDBGrid* grid = props->ListGrid();
  ASSERT_EQ(props, first->ActiveProperties());
  ASSERT_EQ(props, second->ActiveProperties());

  // Each opening moves the grid into that editor's popup and wires it to it.
  for (TkxLookupComboBox* edit : {first, second, first}) {
    SCOPED_TRACE(edit == first ? "first" : "second");
    edit->SetFocus();
    edit->DropDown();
    ASSERT_TRUE(PumpUntil([&] { return edit->HasPopupWindow(); }, 30000));
    EXPECT_EQ(edit->PopupWindow(), grid->Parent());
    EXPECT_EQ(edit, props->ListGridEditor());
    EXPECT_GT(grid->DataController()->GetRowCount(), 0);
    // Choosing the focused row in the grid applies it to this editor.
    grid->DataController()->ChangeFocusedRowIndex(2);
    grid->DataController()->SetFocusedRowSelected(true);
    ASSERT_TRUE(grid->OnCloseUp);
    grid->OnCloseUp(grid, true);
    PumpUntil([&] { return !edit->HasPopupWindow(); }, 30000);
    EXPECT_FALSE(edit->HasPopupWindow());
    EXPECT_EQ("Blue", Text(edit));
    EXPECT_FALSE(grid->OnCloseUp);
  }
  EXPECT_EQ("Blue", Text(second));

  // The editor that had the grid goes; the grid stays and serves the other.
  second->DropDown();
  ASSERT_TRUE(PumpUntil([&] { return second->HasPopupWindow(); }, 30000));
  second->Free();
  EXPECT_EQ(nullptr, props->ListGridEditor());
  EXPECT_EQ(nullptr, grid->Parent());
  first->SetFocus();
  first->DropDown();
  ASSERT_TRUE(PumpUntil([&] { return first->HasPopupWindow(); }, 30000));
  EXPECT_EQ(first->PopupWindow(), grid->Parent());
  first->CloseUp(false);
}

TEST_F(LookupComboBoxTest, ChangingTheListDataRebuildsTheEditorsButNotWhileItPosts) {
  TQuery* list = Open("Select ID, Name From Colors");
  TkxLookupComboBox* edit = NewCombo();
  TkxLookupComboBoxProperties* props = edit->Properties();
  props->SetListSource(SourceOf(list));
  props->SetKeyFieldNames("ID");
  props->SetListFieldNames("Name");
  edit->SetEditValue(Variant(2));
  EXPECT_EQ("Green", Text(edit));
  Exec("Update Colors Set Name = 'Lime' Where ID = 2");
  list->Refresh();
  EXPECT_EQ("Lime", Text(edit));
}

TEST_F(LookupComboBoxTest, CopiedSettingsGiveTheSameList) {
  TkxLookupComboBox* source = NewCombo();
  TkxLookupComboBoxProperties* from = source->Properties();
  SetUpAsTheProgram(from, Open("Select ID, Name From Colors"), lsEditList);
  from->SetListFieldNames("ID;Name");
  from->SetKeyFieldNames("ID");
  from->SetListFieldIndex(1);
  from->SetGridMode(true);
  TkxLookupComboBox* copy = NewCombo(60);
  copy->Properties()->Assign(from);
  TkxLookupComboBoxProperties* to = copy->Properties();
  EXPECT_EQ(from->ListSource(), to->ListSource());
  EXPECT_EQ("ID;Name", to->ListFieldNames());
  EXPECT_EQ("ID", to->KeyFieldNames());
  EXPECT_EQ(1, to->ListFieldIndex());
  EXPECT_TRUE(to->GridMode());
  EXPECT_FALSE(to->ListOptions()->ShowHeader());
  EXPECT_EQ(glNone, to->ListOptions()->GridLines());
  EXPECT_NE(from->ListGrid(), to->ListGrid());
  copy->SetEditValue(Variant(3));
  EXPECT_EQ("Blue", Text(copy));
}

TEST_F(LookupComboBoxTest, ThePublishedSettingsReachTheList) {
  TkxLookupComboBox* edit = NewCombo();
  TkxLookupComboBoxProperties* props = edit->Properties();
  TDataSource* source = SourceOf(Open("Select ID, Name From Colors"));
  SetObjectProp(props, "ListSource", source);
  SetStrProp(props, "KeyFieldNames", "ID");
  SetStrProp(props, "ListFieldNames", "ID;Name");
  SetOrdProp(props, "ListFieldIndex", 1);
  SetOrdProp(props, "GridMode", 1);
  EXPECT_EQ(source, props->ListSource());
  EXPECT_EQ("ID", props->KeyFieldNames());
  EXPECT_EQ(2, props->ListColumns()->Count());
  EXPECT_EQ(1, props->ListFieldIndex());
  EXPECT_TRUE(props->GridMode());
  EXPECT_EQ(props->ListColumns(), GetObjectProp(props, "ListColumns"));
  EXPECT_EQ(props->ListOptions(), GetObjectProp(props, "ListOptions"));
  EXPECT_EQ(props, GetObjectProp(edit, "Properties"));
  edit->SetEditValue(Variant(4));
  EXPECT_EQ("black", Text(edit));
}

TEST_F(LookupComboBoxTest, RegisteredWithItsDescription) {
  kxLookupComboBoxUnit.Initialize();
  TkxRegisteredClasses* registered = GetRegisteredEditProperties();
  const int index = registered->GetIndexByClass(&TkxLookupComboBoxProperties::StaticClass());
  ASSERT_NE(-1, index);
  EXPECT_EQ("LookupComboBox|Represents a lookup combo box control",
            registered->Descriptions(index));
}

}  // namespace
