// The lookup combo box bound to a field of a main table: a lookup field of
// the main dataset defines the list, the settings it defines refuse other
// values, list sources that lead back to the editor's own dataset are
// refused, and choosing a row writes its key into the main table.
#include "DBLookupFixture.h"
#include "kxLookupComboBox.h"

namespace {

// Builds a main dataset over Items whose ColorName field looks its text up in Colors, and drives
// the combo box through that field and through the plain Note field. NewBound applies list
// settings, if given, and then binds the editor to mainSource, after which ActiveProperties
// answers with what the bound field defines. DatabaseErrorOf turns a refused setting into a text
// to compare. A chosen row travels from the list into the editor's value, from there into the
// dataset by PostEditValue, and into the table by Post. The datasets and sources belong to the
// base fixture's db_ and go with it.
class DBLookupComboBoxTest : public DBLookupFixture {
 protected:
  void SetUp() override {
    DBLookupFixture::SetUp();
    colors = Open("Select ID, Name From Colors");
    main = Create<TQuery>(db_);
    main->SetDatabaseName(alias_);
    main->SQL()->SetText("Select ID, ColorID, Note From Items Order By ID");
    // A live result can be edited, which the test that posts a chosen key needs.
    main->SetRequestLive(true);
    // Fields made before opening are the only ones.
    for (const char* name : {"ID", "ColorID"}) {
      TField* f = Create<TIntegerField>(main);
      f->SetFieldName(name);
      f->SetDataSet(main);
    }
    TField* note = Create<TStringField>(main);
    note->SetFieldName("Note");
    note->SetSize(40);
    note->SetDataSet(main);
    // ColorName holds no data of its own: the row's ColorID is matched with ID in Colors and Name
    // is the answer. Item 1 has ColorID 1 and so shows Red.
    TField* lookup = Create<TStringField>(main);
    lookup->SetFieldName("ColorName");
    lookup->SetFieldKind(fkLookup);
    lookup->SetKeyFields("ColorID");
    lookup->SetLookupDataSet(colors);
    lookup->SetLookupKeyFields("ID");
    lookup->SetLookupResultField("Name");
    lookup->SetDataSet(main);
    main->Open();
    mainSource = SourceOf(main);
  }
  TkxDBLookupComboBox* NewBound(const char* field, const char* listFields = nullptr) {
    auto* edit = Make<TkxDBLookupComboBox>();
    edit->SetBounds(10, 10, 150, 24);
    // The list settings come before the binding, because SetListSource raises once a lookup field
    // defines the list.
    if (listFields) {
      edit->Properties()->SetListSource(SourceOf(colors));
      edit->Properties()->SetListFieldNames(listFields);
    }
    edit->DataBinding()->SetDataSource(mainSource);
    edit->DataBinding()->SetDataField(field);
    edit->HandleNeeded();
    return edit;
  }
  static std::string Text(TkxCustomEdit* edit) { return AnsiString(edit->Text()).c_str(); }

  TQuery* colors = nullptr;
  TQuery* main = nullptr;
  TDataSource* mainSource = nullptr;
};

// Runs AAction and answers the message of the database error it raised.
template <class F>
std::string DatabaseErrorOf(F AAction) {
  // Other kinds of exception are not caught and fail the calling test.
  try {
    AAction();
  } catch (EDatabaseError& e) {
    return e.Message().c_str();
  }
  return "no error";
}

TEST_F(DBLookupComboBoxTest, ALookupFieldDefinesTheListAndRefusesOtherSettings) {
  TkxDBLookupComboBox* edit = NewBound("ColorName");
  TkxLookupComboBoxProperties* props = edit->ActiveProperties();
  EXPECT_EQ(main->FieldByName("ColorName"), props->LookupField());
  EXPECT_TRUE(props->IsDefinedByLookup());
  EXPECT_EQ("Name", props->ListFieldNames());
  EXPECT_EQ("ID", props->KeyFieldNames());
  EXPECT_EQ(0, props->ListFieldIndex());
  // The list comes straight from the lookup field's dataset, so no source is set even though
  // ListDataSet answers colors.
  EXPECT_EQ(nullptr, props->ListSource());
  EXPECT_EQ(colors, props->ListDataSet());
  // The key comes from the main dataset's key field while focused.
  EXPECT_EQ(2, props->GetEditValueSource(true));
  EXPECT_EQ(1, props->GetEditValueSource(false));

  const std::string defined = "Property already defined by lookup field";
  EXPECT_EQ(defined, DatabaseErrorOf([&] { props->SetKeyFieldNames("Name"); }));
  // The index is 0 already, so the refusal does not depend on the value being a change.
  EXPECT_EQ(defined, DatabaseErrorOf([&] { props->SetListFieldIndex(0); }));
  EXPECT_EQ(defined, DatabaseErrorOf([&] { props->SetListSource(SourceOf(colors)); }));
  // A refused call must leave the setting as it was.
  EXPECT_EQ("ID", props->KeyFieldNames());

  // Unbound, the settings are free again.
  edit->DataBinding()->SetDataField("Note");
  EXPECT_EQ(nullptr, props->LookupField());
  EXPECT_EQ("no error", DatabaseErrorOf([&] { props->SetKeyFieldNames("Name"); }));
}

TEST_F(DBLookupComboBoxTest, AColumnOfTheResultFieldIsNotAddedTwice) {
  struct Case {
    const char* listFields;
    const char* expected;
    int textColumn;
  };
  // "ID;Name" has the result field already and stays as it is, with the text in column 1. "ID"
  // lacks it, so Name is put in front as column 0. "name" matches in spite of its case and keeps
  // its spelling.
  const Case cases[] = {{"ID;Name", "ID;Name", 1}, {"ID", "Name;ID", 0}, {"name", "name", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listFields);
    TkxDBLookupComboBox* edit = NewBound("ColorName", c.listFields);
    TkxLookupComboBoxProperties* props = edit->ActiveProperties();
    EXPECT_EQ(c.expected, props->ListFieldNames());
    EXPECT_EQ(c.textColumn, props->ListFieldIndex());
    AnsiString text;
    // Key 3 must give Blue whatever the column order, which shows that the text column index
    // points at Name.
    props->GetDisplayTextForKey(Variant(3), text);
    EXPECT_EQ("Blue", text);
    edit->Free();
  }
}

TEST_F(DBLookupComboBoxTest, ListSourcesLeadingBackToTheBoundDatasetAreRefused) {
  const std::string circular = "Circular datalinks are not allowed";
  // Note is a plain field, so the list settings are open and a refusal can come from the circular
  // link alone.
  TkxDBLookupComboBox* edit = NewBound("Note");
  TkxLookupComboBoxProperties* props = edit->ActiveProperties();
  EXPECT_EQ(circular, DatabaseErrorOf([&] { props->SetListSource(mainSource); }));
  EXPECT_EQ(nullptr, props->ListSource());
  EXPECT_EQ("no error", DatabaseErrorOf([&] { props->SetListSource(SourceOf(colors)); }));

  // A detail bound to the editor: its master's source leads back too.
  TQuery* detail = Create<TQuery>(db_);
  detail->SetDatabaseName(alias_);
  detail->SQL()->SetText("Select Name From Colors Where ID = :ColorID");
  // The main row feeds the :ColorID parameter through this source, which makes detail depend on
  // main: for item 1 it selects the colour with ID 1.
  detail->SetDataSource(mainSource);
  detail->Open();
  TkxDBLookupComboBox* onDetail = Make<TkxDBLookupComboBox>();
  onDetail->DataBinding()->SetDataSource(SourceOf(detail));
  onDetail->DataBinding()->SetDataField("Name");
  EXPECT_EQ(circular,
            DatabaseErrorOf([&] { onDetail->ActiveProperties()->SetListSource(mainSource); }));
  // Colors takes nothing from main or detail, so a source on it closes no circle.
  EXPECT_EQ("no error", DatabaseErrorOf([&] {
              onDetail->ActiveProperties()->SetListSource(SourceOf(colors));
            }));
}

TEST_F(DBLookupComboBoxTest, ChoosingARowWritesItsKeyIntoTheMainTable) {
  ShowOnTop(form);
  TkxDBLookupComboBox* edit = NewBound("ColorName");
  TkxLookupComboBoxProperties* props = edit->ActiveProperties();
  edit->SetFocus();
  ASSERT_EQ(1, main->FieldByName("ID")->AsInteger());
  // The key comes from the main row's key field, the text from the list.
  EXPECT_EQ(1, edit->EditValue().AsInteger());
  EXPECT_EQ("Red", Text(edit));
  edit->DropDown();
  // The rest works on the open list, so the test stops here if the popup does not appear.
  ASSERT_TRUE(PumpUntil([&] { return edit->HasPopupWindow(); }, 30000));
  TkxCustomDataController* list = props->GetListDataController();
  // The row is found by its key, so the test does not rely on the order of the list.
  const int green = props->GetListDBDataController()->FindRecordIndexByKey(Variant(2));
  ASSERT_NE(-1, green);
  list->ChangeFocusedRecordIndex(green);
  list->SetFocusedRowSelected(true);
  // Calling the close-up handler directly with true stands in for the user picking the focused
  // row, with no mouse input needed.
  props->ListGrid()->OnCloseUp(props->ListGrid(), true);
  PumpUntil([&] { return !edit->HasPopupWindow(); }, 30000);
  EXPECT_EQ("Green", Text(edit));
  EXPECT_EQ(2, edit->EditValue().AsInteger());
  // The order matters: PostEditValue hands the chosen key to the dataset, and Post then writes the
  // row to the table, where ReadBack looks with a fresh query.
  edit->PostEditValue(true);
  main->Post();
  EXPECT_EQ(2, ReadBack("Select ColorID From Items Where ID = 1").AsInteger());
  // Item 2 still has its seeded ColorID of 3, so the key went into the current row and not into
  // its neighbour.
  EXPECT_EQ(3, ReadBack("Select ColorID From Items Where ID = 2").AsInteger());
  // The focused editor goes with the list it defined open before.
  try {
    edit->Free();
  } catch (Exception& e) {
    ADD_FAILURE() << "freeing: " << e.Message().c_str();
  }
}

TEST_F(DBLookupComboBoxTest, TheMouseEnteringAndLeavingIsReported) {
  auto* edit = Make<TMykxDBLookupComboBox>();
  // Logs the calls in order and marks a missing sender, so one comparison checks the order, the
  // count and the sender.
  struct TLog : TObject {
    std::vector<std::string> lines;
    void Enter(TObject* Sender) { lines.push_back(Sender ? "enter" : "enter nil"); }
    void Leave(TObject* Sender) { lines.push_back(Sender ? "leave" : "leave nil"); }
  };
  TOwnedPtr<TLog> log(Create<TLog>());
  edit->OnMouseEnter = TNotifyEvent(log.get(), &TLog::Enter);
  edit->OnMouseLeave = TNotifyEvent(log.get(), &TLog::Leave);
  edit->Perform(CM_MOUSEENTER, 0, 0);
  edit->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"enter", "leave"}), log->lines);
  // The field data link answers for the editor.
  edit->DataBinding()->SetDataSource(mainSource);
  edit->DataBinding()->SetDataField("Note");
  EXPECT_EQ(reinterpret_cast<LRESULT>(edit->DataBinding()->DataLink()),
            edit->Perform(CM_GETDATALINK, 0, 0));
}

}  // namespace
