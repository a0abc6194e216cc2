// The editors bound to dataset fields: the defaults the provider reads from
// a field, and the text editor, check box and spin editor over the store's
// tables (reading, writing, edit state, refreshes, validation at post, field
// resolution errors) and over an in-memory table.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DBEditFixture.h"
#include "MemDataSet.h"
#include "TextEditFixture.h"
#include "kxDBEdit.h"

using namespace text_edit_fixture;
using db_edit_fixture::StoreCopy;
using dbtest::Column;
using dbtest::TMemDataSet;

namespace {

// Keeps every value a string field is given, before it stores it.
class TRecordingStringField : public TStringField {
  KL_CLASS(TRecordingStringField, TStringField)
 public:
  using TStringField::TStringField;
  // In the order given, so a test can see the exact variant a caller passed and not merely what
  // the field made of it.
  std::vector<Variant> given;

 protected:
  // Records first and then hands the same value on, so the field behaves as a plain string field
  // and an empty string can still be told from Null afterwards.
  void SetVarValue(const Variant& Value) override {
    given.push_back(Value);
    TStringField::SetVarValue(Value);
  }
};

// Derives from TObject so that its method can be bound to a field's OnGetText. The handler ignores
// the field and the display flag: its presence matters to the tests, not its words.
class TFieldTextSource : public TObject {
  KL_CLASS(TFieldTextSource, TObject)
 public:
  void GetText(TField*, AnsiString& Text, bool) { Text = "own text"; }
};

// ---------------------------------------------------------------------------
// The provider over an in-memory table

class DBProviderTest : public ::testing::Test {
 protected:
  // No fields are created by hand, so the dataset makes its own from Columns when it opens and
  // frees them when it closes. The tests below lean on both halves of that.
  void SetUp() override {
    ds = Create<TMemDataSet>(nullptr);
    ds->Columns = {{"S", ftString, 20}, {"I", ftInteger},       {"F", ftFloat},
                   {"B", ftBCD, 2},     {"D", ftDateTime},      {"M", ftMemo},
                   {"G", ftGraphic},    {"W", ftWideString, 30}};
    ds->AddRow({});
    ds->Open();
    provider = Create<TkxCustomDBEditDefaultValuesProvider>(nullptr);
  }
  // The provider goes first, while the field it may still hold is alive.
  void TearDown() override {
    provider->Free();
    ds->Free();
  }

  TMemDataSet* ds = nullptr;
  TkxCustomDBEditDefaultValuesProvider* provider = nullptr;
  // A plain member of the fixture, so it is still there when TearDown frees the dataset whose
  // fields may have handlers bound to it.
  TFieldTextSource textSource;
};

// The expected result of the provider's questions for one field. The cases fill it by position, so
// a member that is added or moved here has to be added or moved in each row as well; neighbouring
// bools would otherwise swap meaning without a compile error.
struct TProviderAnswers {
  TAlignment alignment;
  int blobKind;
  bool canModify;
  const char* displayFormat;
  const char* editFormat;
  const char* editMask;
  bool isFloat;
  int maxLength;
  double maxValue;
  double minValue;
  int precision;
  bool readOnly;
  bool required;
  bool isBlob;
  // The answers of IsDisplayFormatDefined for true and for false. They differ for a field that has
  // its currency flag set but no format string: yes with true, no with false.
  bool formatDefinedWithCurrency;
  bool formatDefinedWithoutCurrency;
  bool onGetText;
};

// Uses the non-fatal EXPECT macros, so one run lists all the answers that differ for a field.
// IsDataStorage has no column in the table because it must be true even with no field set.
void ExpectAnswers(TkxCustomDBEditDefaultValuesProvider* p, const TProviderAnswers& a) {
  EXPECT_EQ(p->DefaultAlignment(), a.alignment);
  EXPECT_EQ(p->DefaultBlobKind(), a.blobKind);
  EXPECT_EQ(p->DefaultCanModify(), a.canModify);
  EXPECT_EQ(WideStringToString(p->DefaultDisplayFormat()), a.displayFormat);
  EXPECT_EQ(WideStringToString(p->DefaultEditFormat()), a.editFormat);
  EXPECT_EQ(WideStringToString(p->DefaultEditMask()), a.editMask);
  EXPECT_EQ(p->DefaultIsFloatValue(), a.isFloat);
  EXPECT_EQ(p->DefaultMaxLength(), a.maxLength);
  EXPECT_DOUBLE_EQ(p->DefaultMaxValue(), a.maxValue);
  EXPECT_DOUBLE_EQ(p->DefaultMinValue(), a.minValue);
  EXPECT_EQ(p->DefaultPrecision(), a.precision);
  EXPECT_EQ(p->DefaultReadOnly(), a.readOnly);
  EXPECT_EQ(p->DefaultRequired(), a.required);
  EXPECT_TRUE(p->IsDataStorage());
  EXPECT_EQ(p->IsBlob(), a.isBlob);
  EXPECT_EQ(p->IsDisplayFormatDefined(true), a.formatDefinedWithCurrency);
  EXPECT_EQ(p->IsDisplayFormatDefined(false), a.formatDefinedWithoutCurrency);
  EXPECT_EQ(p->IsOnGetTextAssigned(), a.onGetText);
}

// Runs one provider over a table of fields. Each row names a column, may adjust the opened field,
// and lists the answers expected from it afterwards.
TEST_F(DBProviderTest, AnswersFromTheField) {
  struct Case {
    const char* name;
    const char* field;
    // Null leaves the field as the dataset made it. The second argument is the fixture's
    // textSource, passed as a plain TObject, which the last case casts back to bind its handler.
    std::function<void(TField*, TObject*)> setUp;
    TProviderAnswers answers;
  };
  // The cast is unchecked, so it may be used just on fields that really are numeric, such as the
  // integer column here.
  auto numeric = [](TField* f) { return static_cast<TNumericField*>(f); };
  const Case cases[] = {
      {"plain text",
       "S",
       nullptr,
       {taLeftJustify, 0, true, "", "", "", false, 20, 0, 0, 15, false, false, false, false, false,
        false}},
      {"wide text",
       "W",
       nullptr,
       {taLeftJustify, 0, true, "", "", "", false, 30, 0, 0, 15, false, false, false, false, false,
        false}},
      {"read-only required masked centred text",
       "S",
       [](TField* f, TObject*) {
         // Being read-only shows up twice in the answers: canModify turns false and readOnly turns
         // true.
         f->SetReadOnly(true);
         f->SetRequired(true);
         f->SetEditMask("!99;1;_");
         f->SetAlignment(taCenter);
       },
       {taCenter, 0, false, "", "", "!99;1;_", false, 20, 0, 0, 15, true, true, false, false, false,
        false}},
      {"formatted integer with a range",
       "I",
       [numeric](TField* f, TObject*) {
         numeric(f)->SetDisplayFormat("#,##0");
         numeric(f)->SetEditFormat("0");
         // The range appears in the row with the maximum first, as 365 and then 1, following the
         // member order of TProviderAnswers.
         static_cast<TIntegerField*>(f)->SetMinValue(1);
         static_cast<TIntegerField*>(f)->SetMaxValue(365);
       },
       {taRightJustify, 0, true, "#,##0", "0", "", false, 0, 365, 1, 15, false, false, false, true,
        true, false}},
      {"currency float, its range rounded to its digits",
       "F",
       [](TField* f, TObject*) {
         auto* real = static_cast<TFloatField*>(f);
         real->SetCurrency(true);
         // Four significant digits, to which the provider rounds the bounds: 1234.5678 becomes
         // 1235 and -0.123456 becomes -0.1235. The same 4 comes back as the precision.
         real->SetPrecision(4);
         real->SetMinValue(-0.123456);
         real->SetMaxValue(1234.5678);
       },
       {taRightJustify, 0, true, "", "", "", true, 0, 1235, -0.1235, 4, false, false, false, true,
        false, false}},
      {"fixed-point with a range",
       "B",
       [](TField* f, TObject*) {
         auto* bcd = static_cast<TBCDField*>(f);
         // Ten digits hold both bounds in full, 1000.25 needing six, so the expected range equals
         // the one set.
         bcd->SetPrecision(10);
         bcd->SetMinValue(Currency(2.5));
         bcd->SetMaxValue(Currency(1000.25));
       },
       {taRightJustify, 0, true, "", "", "", true, 0, 1000.25, 2.5, 10, false, false, false, false,
        false, false}},
      {"fixed-point currency",
       "B",
       [](TField* f, TObject*) { static_cast<TBCDField*>(f)->SetCurrency(true); },
       {taRightJustify, 0, true, "", "", "", true, 0, 0, 0, 0, false, false, false, true, false,
        false}},
      {"formatted date",
       "D",
       [](TField* f, TObject*) { static_cast<TDateTimeField*>(f)->SetDisplayFormat("yyyy-mm-dd"); },
       {taLeftJustify, 0, true, "", "", "", false, 0, 0, 0, 15, false, false, false, true, true,
        false}},
      {"memo",
       "M",
       nullptr,
       {taLeftJustify, 3, true, "", "", "", false, 0, 0, 0, 15, false, false, true, false, false,
        false}},
      {"picture",
       "G",
       nullptr,
       {taLeftJustify, 2, true, "", "", "", false, 0, 0, 0, 15, false, false, true, false, false,
        false}},
      {"text made by a handler",
       "S",
       [](TField* f, TObject* source) {
         // With a handler assigned the display format counts as defined for both arguments,
         // although the format string itself stays empty.
         f->OnGetText =
             TFieldGetTextEvent(static_cast<TFieldTextSource*>(source), &TFieldTextSource::GetText);
       },
       {taLeftJustify, 0, true, "", "", "", false, 20, 0, 0, 15, false, false, false, true, true,
        true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing frees the fields the dataset made and opening makes new ones, so settings do not
    // leak between cases: the mask and the read-only flag put on S in the third case are gone when
    // the last case uses S again.
    ds->Close();
    ds->Open();
    TField* field = ds->FieldByName(c.field);
    if (c.setUp) c.setUp(field, &textSource);
    // Set after the adjustments. The pointer stays good until the next turn of the loop closes the
    // dataset, and the provider then has to let go of it by itself.
    provider->SetField(field);
    ExpectAnswers(provider, c.answers);
  }
}

// An integer field takes digits and refuses letters. The handler is assigned after SetField, so
// the second half also requires the provider to ask the field at the time of the call and not to
// remember its earlier answer.
TEST_F(DBProviderTest, ValidCharactersComeFromTheFieldUnlessItMakesItsText) {
  provider->SetField(ds->FieldByName("I"));
  EXPECT_TRUE(provider->IsValidChar('5'));
  EXPECT_FALSE(provider->IsValidChar('a'));
  ds->FieldByName("I")->OnGetText = TFieldGetTextEvent(&textSource, &TFieldTextSource::GetText);
  EXPECT_TRUE(provider->IsValidChar('a'));
}

// The answers must be the same whether there is no field at all or a field whose dataset is
// closed: nothing can be modified, read-only is true, lengths and ranges are 0 and the precision
// is 15.
TEST_F(DBProviderTest, NeutralAnswersWithoutData) {
  const TProviderAnswers none{taLeftJustify, 0,     false, "",    "",    "",   false, 0, 0, 0, 15,
                              true,          false, false, false, false, false};
  {
    SCOPED_TRACE("no field");
    EXPECT_FALSE(provider->IsDataAvailable());
    ExpectAnswers(provider, none);
    EXPECT_FALSE(provider->IsValidChar('a'));
  }
  {
    SCOPED_TRACE("a field of a closed dataset");
    // Made by hand and owned by the dataset, so unlike the fields the dataset makes itself it
    // survives Close. That gives the provider a live field pointer with no data behind it.
    TField* field = Create<TIntegerField>(ds);
    field->SetFieldName("I");
    // The field is attached while the dataset is closed, since the set of fields has to be settled
    // before opening.
    ds->Close();
    field->SetDataSet(ds);
    provider->SetField(field);
    EXPECT_FALSE(provider->IsDataAvailable());
    ExpectAnswers(provider, none);
  }
}

// The provider does not own its field, so it must forget the pointer when the field is destroyed.
// Reading Field after the dataset has closed would otherwise hand out freed memory.
TEST_F(DBProviderTest, AFreedFieldIsDropped) {
  provider->SetField(ds->FieldByName("S"));
  EXPECT_TRUE(provider->IsDataAvailable());
  // Closing frees the fields the dataset made itself.
  ds->Close();
  EXPECT_EQ(provider->Field(), nullptr);
  // Only the field set last is watched: the one set before may go.
  auto* other = Create<TMemDataSet>(nullptr);
  other->Columns = {{"N", ftInteger}};
  other->Open();
  ds->Open();
  provider->SetField(ds->FieldByName("S"));
  // Moves the provider from a field of one dataset to a field of another. Closing the first
  // dataset then frees S, which must not clear N; freeing the second one must.
  provider->SetField(other->FieldByName("N"));
  ds->Close();
  EXPECT_EQ(provider->Field(), other->FieldByName("N"));
  other->Free();
  EXPECT_EQ(provider->Field(), nullptr);
}

// ---------------------------------------------------------------------------
// Bound editors over the store's tables

class DBEditTest : public TextEditTest {
 protected:
  void SetUp() override {
    TextEditTest::SetUp();
    store.Open();
  }
  void TearDown() override {
    // The editors go with the form before the data sources they use.
    TextEditTest::TearDown();
    store.Close();
  }

  // Creates an editor and binds it. Parent and window come first, so the inner edit exists when
  // the binding shows the field's value. The source is set before the field name, so with an open
  // dataset the name is resolved, and a wrong one raises, inside SetDataField. A second editor
  // needs another ATop to avoid overlapping the first.
  template <class E>
  E* NewBound(TDataSource* ASource, const AnsiString& AField, int ATop = 10) {
    E* e = Create<E>(form);
    e->SetParent(form);
    e->SetBounds(10, ATop, 150, 24);
    e->HandleNeeded();
    e->DataBinding()->SetDataSource(ASource);
    e->DataBinding()->SetDataField(AField);
    return e;
  }
  // The text shown and the keys typed belong to the inner window, so the tests address that one
  // and not the outer editor.
  static TWinControl* InnerOf(TkxCustomEdit* AEdit) { return AEdit->InnerControl(); }
  // Replaces the inner edit's text as typed keys do.
  void Retype(TkxCustomEdit* AEdit, const AnsiString& AText) {
    // Messages are pumped so that the focus change is finished before the text is selected.
    // EM_SETSEL with 0 and -1 selects the whole text, and the Delete key is then the first
    // keystroke that asks the binding for edit state.
    AEdit->SetFocus();
    Pump();
    SendMessageA(InnerOf(AEdit)->Handle(), EM_SETSEL, 0, -1);
    Key(InnerOf(AEdit), VK_DELETE);
    Type(InnerOf(AEdit), AText);
  }

  StoreCopy store;
  edit_form_fixture::TEventLog events;
};

// One row whose Description the tests expect to be "Gmail". A test may post over it, because SetUp
// gives each test its own copy of the database.
constexpr char kGmail[] =
    "select PasswordID, GroupID, Description from Passwords where PasswordID = 1";

// StoreValue turns an empty string into Null for the integer field but passes it on as a string to
// the string field, where an empty text is a value of its own.
TEST_F(DBEditTest, AnEmptyStringBecomesNullOnlyForNonStringFields) {
  TQuery* q =
      store.Query("select GroupID, Password from Passwords where PasswordID = 1", true, false);
  // The query is still closed here. Fields created by hand before opening are used in place of
  // those the dataset would make, which is how the recording field class gets in.
  auto* group = Create<TIntegerField>(store.owner);
  group->SetFieldName("GroupID");
  group->SetDataSet(q);
  auto* password = Create<TRecordingStringField>(store.owner);
  password->SetFieldName("Password");
  password->SetSize(255);
  password->SetDataSet(q);
  q->Open();
  TDataSource* source = store.SourceOf(q);
  auto* spin = NewBound<TkxDBSpinEdit>(source, "GroupID");
  auto* box = NewBound<TkxDBCheckBox>(source, "Password", 40);
  // The column must hold something at the start, or the later check for Null would prove nothing.
  ASSERT_FALSE(group->IsNull());

  // Called directly, with no keystroke before it, so StoreValue itself has to put the query into
  // edit state.
  spin->DataBinding()->StoreValue(Variant(AnsiString()));
  EXPECT_EQ(q->State(), dsEdit);
  EXPECT_TRUE(group->IsNull());

  // Forgets whatever the field was given earlier, so the count of one below belongs to this
  // StoreValue alone.
  password->given.clear();
  box->DataBinding()->StoreValue(Variant(AnsiString()));
  // Fatal on failure because the lines below index the first element.
  ASSERT_EQ(password->given.size(), 1u);
  EXPECT_TRUE(VarIsString(password->given[0]));
  EXPECT_EQ(VarToStr(password->given[0]), "");
  q->Cancel();
}

// Days as the options page words them; the bare number for editing.
class TDaysText : public TObject {
  KL_CLASS(TDaysText, TObject)
 public:
  // For a value of 100 this gives "every 100 days" to display and "100" to edit. AsString reads
  // the raw value and not the display text, so the handler does not call itself.
  void GetText(TField* Sender, AnsiString& Text, bool DisplayText) {
    Text = DisplayText ? "every " + Sender->AsString() + " days" : Sender->AsString();
  }
};

// The editor keeps two things apart: EditValue stays the integer 100 throughout, while the text of
// the inner edit changes with the focus. Each case goes through unfocused, focused and unfocused
// again.
TEST_F(DBEditTest, UnfocusedShowsTheFieldsDisplayTextOverItsRawValue) {
  TDaysText days;
  struct Case {
    const char* name;
    bool handler;
    const char* unfocused;
    const char* focused;
  };
  // A display format formats the focused text as well; a field that makes
  // its own text leaves the bare number for editing.
  const Case cases[] = {{"display format", false, "100 days", "100 days"},
                        {"text handler", true, "every 100 days", "100"}};
  int top = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQuery* q = store.Query("select DBMaintFreq from Options", false);
    auto* field = static_cast<TIntegerField*>(q->FieldByName("DBMaintFreq"));
    if (c.handler)
      field->OnGetText = TFieldGetTextEvent(&days, &TDaysText::GetText);
    else
      field->SetDisplayFormat("0 days");
    auto* spin = NewBound<TkxDBSpinEdit>(store.SourceOf(q), "DBMaintFreq", top);
    top += 30;
    Pump();
    // Checks the variant's type too: the formatted text must not have replaced the number as the
    // editor's value.
    EXPECT_EQ(VarType(spin->EditValue()), varInteger);
    EXPECT_EQ(spin->EditValue().AsInteger(), 100);
    EXPECT_EQ(WindowText(InnerOf(spin)), c.unfocused);

    spin->SetFocus();
    Pump();
    EXPECT_EQ(WindowText(InnerOf(spin)), c.focused);
    EXPECT_EQ(spin->EditValue().AsInteger(), 100);

    // Moves the focus to another control of the form, which makes the editor go back from the text
    // for editing to the display text.
    other->SetFocus();
    Pump();
    EXPECT_EQ(WindowText(InnerOf(spin)), c.unfocused);
  }
}

// The data source's AutoEdit decides whether a keystroke may start editing. Without it the binding
// refuses, so neither the dataset's state, the field nor the Modified flag changes.
TEST_F(DBEditTest, TypingWithoutAutoEditLeavesABrowsingDatasetAlone) {
  TQuery* q = store.Query(kGmail);
  TDataSource* source = store.SourceOf(q);
  source->SetAutoEdit(false);
  auto* edit = NewBound<TkxDBTextEdit>(source, "Description");
  EXPECT_EQ(WindowText(InnerOf(edit)), "Gmail");
  Retype(edit, "Changed");
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(q->FieldByName("Description")->AsString(), "Gmail");
  EXPECT_FALSE(edit->DataBinding()->Modified());

  // With AutoEdit the same typing puts the dataset into edit state.
  source->SetAutoEdit(true);
  Retype(edit, "Changed");
  EXPECT_EQ(q->State(), dsEdit);
  EXPECT_TRUE(edit->DataBinding()->Modified());
  // Leaves edit state without writing, and the editor must drop the typed text and show the
  // field's value again.
  q->Cancel();
  EXPECT_EQ(WindowText(InnerOf(edit)), "Gmail");
}

// Typed text stays in the editor it was typed into until Post collects it. The second editor
// therefore shows "Gmail" before the post and "Mailbox" after it.
TEST_F(DBEditTest, AValuePostedByOneEditorShowsInTheOther) {
  TQuery* q = store.Query(kGmail);
  TDataSource* source = store.SourceOf(q);
  auto* first = NewBound<TkxDBTextEdit>(source, "Description");
  auto* second = NewBound<TkxDBTextEdit>(source, "Description", 40);
  Retype(first, "Mailbox");
  EXPECT_EQ(WindowText(InnerOf(second)), "Gmail");
  q->Post();
  EXPECT_EQ(WindowText(InnerOf(second)), "Mailbox");
  EXPECT_FALSE(first->DataBinding()->Modified());

  // Reads the row through a separate query, so the check covers what reached the table and not
  // just the buffer of the first query.
  TQuery* check = store.Query("select Description from Passwords where PasswordID = 1", false);
  EXPECT_EQ(check->FieldByName("Description")->AsString(), "Mailbox");
}

// When the name is checked depends on the link. With an open dataset SetDataField raises at once;
// with a closed one the name is accepted and the error comes from Open.
TEST_F(DBEditTest, AFieldNameTheDatasetLacksRaisesWhenTheLinkIsActive) {
  TQuery* open = store.Query(kGmail);
  auto* edit = NewBound<TkxDBTextEdit>(store.SourceOf(open), "Description");
  try {
    edit->DataBinding()->SetDataField("Missing");
    ADD_FAILURE() << "no error for a missing field";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Field 'Missing' not found"), std::string::npos)
        << e.what();
  }
  // The failed name is kept while the field is cleared, so the editor does not go on showing
  // Description under a name that says Missing.
  EXPECT_EQ(edit->DataBinding()->Field(), nullptr);
  EXPECT_EQ(edit->DataBinding()->DataField(), "Missing");

  TQuery* closed = store.Query(kGmail, true, false);
  auto* late = NewBound<TkxDBTextEdit>(store.SourceOf(closed), "Missing", 40);
  EXPECT_EQ(late->DataBinding()->Field(), nullptr);
  EXPECT_THROW(closed->Open(), EDatabaseError);
}

// The handler's refusal of "bad" surfaces when Post asks the editor for its value. Post still
// completes without an exception and the query returns to browsing, with the old text in the
// field, the editor and the table.
TEST_F(DBEditTest, AValueThatFailsValidationAtPostIsNotWritten) {
  TQuery* q = store.Query(kGmail);
  auto* edit = NewBound<TkxDBTextEdit>(store.SourceOf(q), "Description");
  edit->Properties()->OnValidate =
      TkxEditValidateEvent(&events, &edit_form_fixture::TEventLog::Validate);
  Retype(edit, "bad");
  EXPECT_TRUE(edit->DataBinding()->Modified());
  EXPECT_NO_THROW(q->Post());
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(q->FieldByName("Description")->AsString(), "Gmail");
  EXPECT_EQ(WindowText(InnerOf(edit)), "Gmail");
  TQuery* check = store.Query("select Description from Passwords where PasswordID = 1", false);
  EXPECT_EQ(check->FieldByName("Description")->AsString(), "Gmail");
}

TEST_F(DBEditTest, TheCheckBoxFollowsABooleanColumn) {
  TQuery* q = store.Query("select promptpassword from Options", true);
  auto* box = NewBound<TkxDBCheckBox>(store.SourceOf(q), "promptpassword");
  EXPECT_EQ(box->State(), cbsChecked);
  box->SetFocus();
  Pump();
  Key(box, VK_SPACE);
  // The check box is driven by a full key press, down and then up. The two top bits of the key
  // data mark the key as previously down and now being released, as Windows sets them for
  // WM_KEYUP.
  SendMessageA(box->Handle(), WM_KEYUP, VK_SPACE, KeyData(VK_SPACE) | 0xC0000000);
  EXPECT_EQ(box->State(), cbsUnchecked);
  EXPECT_EQ(q->State(), dsEdit);
  q->Post();
  TQuery* check = store.Query("select promptpassword from Options", false);
  EXPECT_FALSE(check->FieldByName("promptpassword")->AsBoolean());
  EXPECT_EQ(box->State(), cbsUnchecked);
}

// CM_GETDATALINK is how a container asks a control for its data link. Each kind of editor must
// return the very link of its binding, and must carry csReplicatable in its control style.
TEST_F(DBEditTest, EachEditorAnswersItsFieldDataLink) {
  TQuery* q = store.Query("select DBMaintFreq, promptpassword, style from Options", false);
  TDataSource* source = store.SourceOf(q);
  TkxCustomEdit* edits[] = {NewBound<TkxDBTextEdit>(source, "style"),
                            NewBound<TkxDBCheckBox>(source, "promptpassword", 40),
                            NewBound<TkxDBSpinEdit>(source, "DBMaintFreq", 70)};
  for (TkxCustomEdit* edit : edits) {
    SCOPED_TRACE(edit->ClassName().c_str());
    auto* binding = static_cast<TkxDBEditDataBinding*>(edit->DataBinding());
    EXPECT_EQ(edit->Perform(CM_GETDATALINK, 0, 0), reinterpret_cast<LRESULT>(binding->DataLink()));
    EXPECT_NE(binding->Field(), nullptr);
    EXPECT_TRUE(edit->ControlStyle().Contains(csReplicatable));
  }
}

// ---------------------------------------------------------------------------
// Over an in-memory table

class DBMemEditTest : public TextEditTest {
 protected:
  // After opening the first row is current, so freshly bound editors show 3, 1.5 and "one"; Next
  // moves to 7, 2.25 and "two".
  void SetUp() override {
    TextEditTest::SetUp();
    ds = Create<TMemDataSet>(nullptr);
    ds->Columns = {{"Count", ftInteger}, {"Rate", ftFloat}, {"Name", ftString, 20}};
    ds->AddRow({Variant(3), Variant(1.5), Variant(AnsiString("one"))});
    ds->AddRow({Variant(7), Variant(2.25), Variant(AnsiString("two"))});
    ds->Open();
    source = Create<TDataSource>(nullptr);
    source->SetDataSet(ds);
  }
  // The form and its editors go first, then the source, then the dataset. FreeAndNil is needed
  // because one test frees the source and the dataset itself and leaves null pointers here.
  void TearDown() override {
    TextEditTest::TearDown();
    FreeAndNil(source);
    FreeAndNil(ds);
  }
  template <class E>
  E* NewBound(const AnsiString& AField, int ATop = 10) {
    E* e = Create<E>(form);
    e->SetParent(form);
    e->SetBounds(10, ATop, 150, 24);
    e->HandleNeeded();
    e->DataBinding()->SetDataSource(source);
    e->DataBinding()->SetDataField(AField);
    return e;
  }
  static TWinControl* InnerOf(TkxCustomEdit* AEdit) { return AEdit->InnerControl(); }

  TMemDataSet* ds = nullptr;
  TDataSource* source = nullptr;
};

// The field's type picks the kind of number: integer for Count, floating point for Rate. Taking
// the source away from a bound editor must leave Null and not the last value read.
TEST_F(DBMemEditTest, TheSpinValueTypeFollowsTheField) {
  auto* count = NewBound<TkxDBSpinEdit>("Count");
  auto* rate = NewBound<TkxDBSpinEdit>("Rate", 40);
  EXPECT_EQ(count->ActiveProperties()->ValueType(), vtInt);
  EXPECT_EQ(rate->ActiveProperties()->ValueType(), vtFloat);
  EXPECT_EQ(count->EditValue().AsInteger(), 3);
  EXPECT_DOUBLE_EQ(rate->EditValue().AsDouble(), 1.5);
  // An unbound spin editor asks no field.
  count->DataBinding()->SetDataSource(nullptr);
  EXPECT_TRUE(count->EditValue().IsNull());
}

// These editors never get a source or a field name. Their value is Null, which the text editor
// shows as empty and the check box as grayed, and the data link must exist all the same.
TEST_F(DBMemEditTest, UnboundEditorsHoldNothing) {
  TkxCustomEdit* edits[] = {Create<TkxDBCheckBox>(form), Create<TkxDBSpinEdit>(form),
                            Create<TkxDBTextEdit>(form)};
  for (TkxCustomEdit* edit : edits) {
    SCOPED_TRACE(edit->ClassName().c_str());
    edit->SetParent(form);
    edit->HandleNeeded();
    EXPECT_TRUE(edit->EditValue().IsNull());
    EXPECT_EQ(edit->Perform(CM_GETDATALINK, 0, 0),
              reinterpret_cast<LRESULT>(
                  static_cast<TkxDBEditDataBinding*>(edit->DataBinding())->DataLink()));
    // Without a field nothing may be edited.
    EXPECT_FALSE(edit->DataBinding()->GetDefaultValuesProvider()->DefaultCanModify());
  }
  EXPECT_EQ(WindowText(InnerOf(edits[2])), "");
  EXPECT_EQ(static_cast<TkxDBCheckBox*>(edits[0])->State(), cbsGrayed);
}

// Follows one pair of editors through a move, a close and a reopening. The binding keeps the
// field's name when the field is freed, so Open finds the new field without being told again.
TEST_F(DBMemEditTest, EditorsFollowTheRecordAndTheDatasetsState) {
  auto* name = NewBound<TkxDBTextEdit>("Name");
  auto* count = NewBound<TkxDBSpinEdit>("Count", 40);
  EXPECT_EQ(WindowText(InnerOf(name)), "one");
  ds->Next();
  EXPECT_EQ(WindowText(InnerOf(name)), "two");
  EXPECT_EQ(count->EditValue().AsInteger(), 7);
  ds->Close();
  EXPECT_EQ(name->DataBinding()->Field(), nullptr);
  EXPECT_TRUE(count->EditValue().IsNull());
  EXPECT_EQ(WindowText(InnerOf(name)), "");
  ds->Open();
  EXPECT_EQ(WindowText(InnerOf(name)), "one");
  // A read-only field: the editor cannot start editing.
  ds->FieldByName("Name")->SetReadOnly(true);
  // Refusal is reported by the return value, and the dataset must not have been put into edit
  // state on the way.
  EXPECT_FALSE(name->DataBinding()->SetEditMode());
  EXPECT_EQ(ds->State(), dsBrowse);
}

// What the inner edit of a bound editor is sent while a refresh runs.
struct TInnerEditWatch {
  // The state is static because a window procedure is a plain callback with no object behind it.
  // It follows that one watch at a time may exist.
  static inline WNDPROC original = nullptr;
  static inline int moves = 0;
  static inline std::vector<std::string> texts;
  static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    // Counts a change of position or of size. A message with both flags set, such as one for a
    // change of stacking order, leaves the rectangle alone and is skipped.
    if (Msg == WM_WINDOWPOSCHANGED && !(reinterpret_cast<WINDOWPOS*>(L)->flags & SWP_NOMOVE &&
                                        reinterpret_cast<WINDOWPOS*>(L)->flags & SWP_NOSIZE))
      ++moves;
    // Copied into a string at once, because the sender's buffer need not outlive the message.
    if (Msg == WM_SETTEXT) texts.push_back(reinterpret_cast<const char*>(L));
    return CallWindowProcA(original, Wnd, Msg, W, L);
  }
  // Clears the results before the procedure is replaced, so they start with the first message this
  // watch sees. They stay readable in the statics.
  explicit TInnerEditWatch(HWND AWnd) : wnd(AWnd) {
    moves = 0;
    texts.clear();
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  // Puts the window's own procedure back. The watch has to go while the window still exists, which
  // is why the test keeps it in an inner block.
  ~TInnerEditWatch() { SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original)); }
  HWND wnd;
};

// A dataset change that leaves the field as it was should cost the user nothing visible. Rewriting
// the same text is allowed; passing through an empty text or another rectangle is not.
TEST_F(DBMemEditTest, ADatasetChangeThatKeepsTheFieldNeitherEmptiesNorMovesTheEditor) {
  auto* name = NewBound<TkxDBTextEdit>("Name");
  form->Show();
  Pump();
  ASSERT_EQ(WindowText(InnerOf(name)), "one");
  const TRect placed = InnerOf(name)->BoundsRect();
  {
    TInnerEditWatch watch(InnerOf(name)->Handle());
    // Enabling the controls again tells every link the dataset changed.
    ds->DisableControls();
    ds->EnableControls();
    name->DataBinding()->DataSource()->DataSet()->Refresh();
    EXPECT_EQ(TInnerEditWatch::moves, 0);
    for (const std::string& text : TInnerEditWatch::texts) EXPECT_EQ(text, "one");
  }
  EXPECT_EQ(InnerOf(name)->BoundsRect(), placed);
  EXPECT_EQ(name->DataBinding()->Field(), ds->FieldByName("Name"));
  EXPECT_EQ(WindowText(InnerOf(name)), "one");
}

// Counts what the links of a data source hear.
class TEventCounter : public TDataLink {
  KL_CLASS(TEventCounter, TDataLink)
 public:
  using TDataLink::TDataLink;
  int events = 0;

 protected:
  // Counts and then passes the event on, so the link goes on working as an ordinary one.
  void DataEvent(TDataEvent Event, intptr_t Info) override {
    ++events;
    TDataLink::DataEvent(Event, Info);
  }
};

// Limits how often the editors ask Windows which control has the focus: at most once per editor
// for each event of the data source. Eight editors and, say, three events allow 24 queries.
TEST_F(DBMemEditTest, EditorsAskTheSystemForTheFocusOnceAnEventEach) {
  std::vector<TkxCustomEdit*> edits;
  // Makes four text editors from 10 down to 100 and four spin editors from 130 down to 220, in
  // steps of 30, so none overlaps another.
  for (int i = 0; i < 4; ++i) {
    edits.push_back(NewBound<TkxDBTextEdit>("Name", 10 + 30 * i));
    edits.push_back(NewBound<TkxDBSpinEdit>("Count", 130 + 30 * i));
  }
  form->Show();
  edits[0]->SetFocus();
  Pump();
  ASSERT_TRUE(edits[0]->Focused());
  // Joins the same data source as the editors, so its count stands for the events their links
  // receive during a change.
  auto* counter = Create<TEventCounter>();
  counter->SetDataSource(source);
  struct TChange {
    const char* name;
    std::function<void()> run;
  };
  const TChange changes[] = {
      {"next record", [&] { ds->Next(); }},
      {"refresh", [&] { ds->Refresh(); }},
      {"controls enabled again",
       [&] {
         ds->DisableControls();
         ds->EnableControls();
       }},
      {"edit and cancel",
       [&] {
         ds->Edit();
         ds->Cancel();
       }},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.name);
    counter->events = 0;
    // The query counter is a running total, so the cost of a change is the difference between the
    // readings around it.
    const long long before = TFocusQueryScope::QueryCount();
    change.run();
    const long long queries = TFocusQueryScope::QueryCount() - before;
    // Guards the limit below: with no events the allowance would be zero and the change would have
    // tested nothing.
    EXPECT_GT(counter->events, 0);
    EXPECT_LE(queries, static_cast<long long>(counter->events * edits.size()));
  }
  // Each editor still knows which of them has the focus.
  EXPECT_TRUE(edits[0]->IsEditFocused());
  for (size_t i = 1; i < edits.size(); ++i) EXPECT_FALSE(edits[i]->IsEditFocused());
  // Freed here, while the source it is linked to still exists; TearDown frees the source later.
  FreeAndNil(counter);
}

// Frees the dataset while the source still points to it, and then the source while the editors
// still point to that. Each step must clear the pointers above it, so that later focus changes
// reach no freed object.
TEST_F(DBMemEditTest, EditorsOutliveTheirDataSourceAndDataset) {
  auto* name = NewBound<TkxDBTextEdit>("Name");
  auto* count = NewBound<TkxDBSpinEdit>("Count", 40);
  FreeAndNil(ds);
  EXPECT_EQ(name->DataBinding()->Field(), nullptr);
  EXPECT_TRUE(count->EditValue().IsNull());
  FreeAndNil(source);
  EXPECT_EQ(name->DataBinding()->DataSource(), nullptr);
  EXPECT_EQ(count->DataBinding()->DataSource(), nullptr);
  // Nothing left to reach: entering and leaving only show nothing.
  count->SetFocus();
  Pump();
  other->SetFocus();
  Pump();
  EXPECT_TRUE(count->EditValue().IsNull());
  EXPECT_EQ(WindowText(InnerOf(name)), "");
}

// Assigning a binding copies the source and the field name, not the link: both editors then show
// "one", each through a data link of its own.
TEST_F(DBMemEditTest, AssigningABindingCopiesItsSourceAndField) {
  auto* first = NewBound<TkxDBTextEdit>("Name");
  auto* second = Create<TkxDBTextEdit>(form);
  second->SetParent(form);
  second->SetBounds(10, 40, 150, 24);
  second->SetDataBinding(first->DataBinding());
  EXPECT_EQ(second->DataBinding()->DataSource(), source);
  EXPECT_EQ(second->DataBinding()->DataField(), "Name");
  EXPECT_EQ(WindowText(InnerOf(second)), "one");
  EXPECT_NE(second->DataBinding()->DataLink(), first->DataBinding()->DataLink());
}

}  // namespace

TEST_F(DBMemEditTest, ResetDropsWhatWasTypedAndShowsTheFieldAgain) {
  auto* name = NewBound<TkxDBTextEdit>("Name");
  name->SetFocus();
  Pump();
  SendMessageA(InnerOf(name)->Handle(), EM_SETSEL, 0, -1);
  Type(InnerOf(name), "typed");
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_TRUE(name->DataBinding()->Modified());
  // Works on the editor's side: the typed text and the Modified flag go. The Post that follows
  // would otherwise collect "typed" and write it to the record.
  name->DataBinding()->Reset();
  EXPECT_EQ(WindowText(InnerOf(name)), "one");
  EXPECT_FALSE(name->DataBinding()->Modified());
  // Nothing typed reaches the record.
  ds->Post();
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "one");
}

TEST_F(DBMemEditTest, AFieldsFocusRequestFocusesItsEditor) {
  auto* name = NewBound<TkxDBTextEdit>("Name");
  auto* count = NewBound<TkxDBSpinEdit>("Count", 40);
  // Starts with the focus on a control that is bound to nothing here, so the first request really
  // has to move it.
  other->SetFocus();
  Pump();
  ds->FieldByName("Count")->FocusControl();
  Pump();
  EXPECT_TRUE(count->Focused());
  ds->FieldByName("Name")->FocusControl();
  Pump();
  EXPECT_TRUE(name->Focused());
}

namespace {

// An editor whose value is the key of a lookup field, as lookup editors bind
// theirs; it shows nothing, so a key of several fields is just held.
class TKeySourceProperties : public TkxCustomEditProperties {
  KL_CLASS(TKeySourceProperties, TkxCustomEditProperties)
 public:
  using TkxCustomEditProperties::TkxCustomEditProperties;
  // Ignores its argument, so the binding gets the same answer whichever way it asks.
  int GetEditValueSource(bool) override { return 2; }
};

class TKeySourceEdit : public TkxCustomEdit {
  KL_CLASS(TKeySourceEdit, TkxCustomEdit)
 public:
  using TkxCustomEdit::TkxCustomEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TKeySourceProperties::StaticClass();
  }
  // Selects the dataset-bound binding for this editor. The unchecked cast in Binding is valid
  // because of this choice, so the two have to change together.
  static TkxEditDataBindingClass ClassGetDataBindingClass() {
    return &TkxDBEditDataBinding::StaticClass();
  }
  TkxDBEditDataBinding* Binding() const {
    return static_cast<TkxDBEditDataBinding*>(DataBinding());
  }
};

// Sets up a table with two key columns and two lookup fields, one keyed by both columns and one by
// B alone. The lookup fields name no table to look in, as the tests use just their key fields.
class DBKeyEditTest : public TextEditTest {
 protected:
  void SetUp() override {
    TextEditTest::SetUp();
    ds = Create<TMemDataSet>(nullptr);
    ds->Columns = {{"A", ftInteger}, {"B", ftInteger}};
    ds->AddRow({Variant(1), Variant(2)});
    // Lookup fields have to be made by hand, and once a dataset has such fields it does not add
    // its own. A and B are therefore created here too.
    for (const char* name : {"A", "B"}) {
      TField* key = Create<TIntegerField>(ds);
      key->SetFieldName(name);
      key->SetDataSet(ds);
    }
    auto AddLookup = [this](const char* AName, const char* AKeys) {
      TField* lookup = Create<TStringField>(ds);
      lookup->SetFieldName(AName);
      lookup->SetSize(20);
      lookup->SetFieldKind(fkLookup);
      lookup->SetKeyFields(AKeys);
      lookup->SetDataSet(ds);
    };
    // Key fields are separated by semicolons, and their order is the order of the elements in the
    // key array.
    AddLookup("Pair", "A;B");
    AddLookup("Single", "B");
    ds->Open();
    source = Create<TDataSource>(nullptr);
    source->SetDataSet(ds);
  }
  void TearDown() override {
    TextEditTest::TearDown();
    source->Free();
    ds->Free();
  }
  TKeySourceEdit* NewKeyEdit(const AnsiString& AField) {
    auto* e = NewEdit<TKeySourceEdit>();
    e->Binding()->SetDataSource(source);
    e->Binding()->SetDataField(AField);
    return e;
  }

  TMemDataSet* ds = nullptr;
  TDataSource* source = nullptr;
};

// The value of such an editor is the key and not the lookup text: an array for several key fields,
// a single value for one. Reading and writing both go through A and B.
TEST_F(DBKeyEditTest, KeysAreReadAndWrittenThroughTheLookupFieldsKeyFields) {
  auto* pair = NewKeyEdit("Pair");
  Variant keys;
  pair->Binding()->GetStoredValue(keys);
  ASSERT_TRUE(keys.IsArray());
  EXPECT_EQ(keys.GetElement({0}).AsInteger(), 1);
  EXPECT_EQ(keys.GetElement({1}).AsInteger(), 2);

  // The bounds 0 and 1 make two elements, one for each key field; element 0 goes to A and element
  // 1 to B.
  Variant written = VarArrayCreate({0, 1}, varVariant);
  written.PutElement({0}, Variant(5));
  written.PutElement({1}, Variant(6));
  pair->Binding()->StoreValue(written);
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->FieldByName("A")->AsInteger(), 5);
  EXPECT_EQ(ds->FieldByName("B")->AsInteger(), 6);

  auto* single = NewKeyEdit("Single");
  Variant key;
  single->Binding()->GetStoredValue(key);
  // Gives 6 and not the original 2, because the binding reads the record being edited before it is
  // posted.
  EXPECT_EQ(key.AsInteger(), 6);
  // B is an integer field, so the empty string is stored as Null. A is no key of this lookup field
  // and keeps its 5.
  single->Binding()->StoreValue(Variant(AnsiString()));
  EXPECT_TRUE(ds->FieldByName("B")->IsNull());
  EXPECT_EQ(ds->FieldByName("A")->AsInteger(), 5);
  ds->Post();
  // The second index follows the order of Columns, 0 for A and 1 for B. This looks at the table's
  // own row, after Post has written the edited record.
  EXPECT_EQ(ds->Stored(1, 0).AsInteger(), 5);
  EXPECT_TRUE(ds->Stored(1, 1).IsNull());
}

}  // namespace

// Works through the published properties, as a form loader does. The value must not be published,
// since it comes from the field, while the binding must be reachable by name and take its source
// and field name the same way.
TEST_F(DBMemEditTest, TheBindingIsPublishedInPlaceOfTheValue) {
  auto* name = NewBound<TkxDBTextEdit>("Name");
  auto* box = Create<TkxDBCheckBox>(form);
  auto* spin = Create<TkxDBSpinEdit>(form);
  struct Case {
    TkxCustomEdit* edit;
    const char* valueProperty;
  };
  const Case cases[] = {{name, "Text"}, {box, "State"}, {spin, "Value"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit->ClassName().c_str());
    EXPECT_EQ(GetPropInfo(c.edit->ClassType(), c.valueProperty), nullptr);
    TObject* binding = GetObjectProp(c.edit, "DataBinding");
    // Fatal on failure because the lines below write through this pointer and cast it to the bound
    // class.
    ASSERT_EQ(binding, c.edit->DataBinding());
    SetObjectProp(binding, "DataSource", source);
    SetStrProp(binding, "DataField", "Name");
    EXPECT_EQ(GetStrProp(binding, "DataField"), "Name");
    EXPECT_EQ(static_cast<TkxDBEditDataBinding*>(binding)->Field(), ds->FieldByName("Name"));
  }
  EXPECT_EQ(WindowText(InnerOf(name)), "one");
}
