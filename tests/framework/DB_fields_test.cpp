/*
 * Checks how typed dataset fields convert, validate, format and store their values. The fixture
 * opens an in-memory dataset with one column per tested type, one filled row and one row of Nulls,
 * and its tests reach the fields by name through F(). Writes go into a record put into edit state,
 * and several tests then read the stored row after Post to see what type and value arrived.
 * Expected texts such as "$2.25" rest on the format settings the fixture holds for its whole life.
 * Two further groups without the fixture cover field definitions, which create fields by hand, and
 * the splitting of field name lists.
 */
#include <gtest/gtest.h>

#include "MemDataSet.h"

using namespace dbtest;

namespace {

class FieldTest : public ::testing::Test {
 protected:
  // Runs before each test, so a test starts on the filled row of a freshly opened dataset and may
  // change it freely. Columns must be set before AddRow, and the rows before Open.
  void SetUp() override {
    owner = Create<TComponent>(nullptr);
    ds = Create<TMemDataSet>(owner);
    ds->SetName("Typed");
    // The order here is a contract: the tests address stored values by zero-based column number,
    // so Str is 0, Int 3, Bool 6, Float 7, Stamp 12 and Memo 13. A new column belongs at the end,
    // with a matching entry in the cases table and a new FieldCount.
    ds->Columns = {{"Str", ftString, 10}, {"Wide", ftWideString, 10}, {"Small", ftSmallint},
                   {"Int", ftInteger},    {"Word", ftWord},           {"Auto", ftAutoInc},
                   {"Bool", ftBoolean},   {"Float", ftFloat},         {"Cur", ftCurrency},
                   {"BCD", ftBCD},        {"Date", ftDate},           {"Time", ftTime},
                   {"Stamp", ftDateTime}, {"Memo", ftMemo},           {"Blob", ftBlob},
                   {"Graphic", ftGraphic}};
    // Values follow the column order. The blob text is given with its length of 3 because its
    // second byte is zero, where a plain C string would end.
    ds->AddRow(
        {Variant("abc"), Variant(L"wide"), Variant(-12), Variant(1234567), Variant(65000),
         Variant(7), Variant(true), Variant(1234.5), Variant(2.25), Variant(Currency(12.3456)),
         VarFromDateTime(EncodeDate(1990, 1, 2)), VarFromDateTime(EncodeTime(13, 45, 30, 0)),
         VarFromDateTime(EncodeDate(2024, 2, 29) + EncodeTime(8, 5, 0, 0)),
         Variant("line 1\r\nline 2"), Variant(AnsiString("\x01\x00\x02", 3)), Variant("GIF89a")});
    ds->AddRow({});  // all Null
    ds->Open();
  }
  // The dataset was created with owner as its owner, so freeing owner is the only cleanup a test
  // needs for it.
  void TearDown() override { owner->Free(); }
  TField* F(const char* name) { return ds->FieldByName(name); }

  // Being a member, this takes effect before SetUp and lasts until after TearDown. It shields the
  // expected date, number and currency texts from the settings of the machine that runs the tests.
  TScopedFormatSettings us{TFormatSettings()};
  TComponent* owner;
  TMemDataSet* ds;
};

TEST_F(FieldTest, FieldClassesFollowTheColumnTypes) {
  // One entry per column, in the order of Columns, because the loop uses the same index for both.
  // The numeric widths match the longest value of the type: 6 for -32768, 11 for -2147483648, 5
  // for 65535. Cur is kept as a double, while BCD is kept as a currency value.
  struct Case {
    const char* field;
    const char* cls;
    TVarType varType;
    bool blob;
    TAlignment alignment;
    int width;
  } cases[] = {
      {"Str", "TStringField", varString, false, taLeftJustify, 10},
      {"Wide", "TWideStringField", varOleStr, false, taLeftJustify, 10},
      {"Small", "TSmallintField", varInteger, false, taRightJustify, 6},
      {"Int", "TIntegerField", varInteger, false, taRightJustify, 11},
      {"Word", "TWordField", varInteger, false, taRightJustify, 5},
      {"Auto", "TAutoIncField", varInteger, false, taRightJustify, 11},
      {"Bool", "TBooleanField", varBoolean, false, taLeftJustify, 5},
      {"Float", "TFloatField", varDouble, false, taRightJustify, 16},
      {"Cur", "TCurrencyField", varDouble, false, taRightJustify, 16},
      {"BCD", "TBCDField", varCurrency, false, taRightJustify, 10},
      {"Date", "TDateField", varDate, false, taLeftJustify, 10},
      {"Time", "TTimeField", varDate, false, taLeftJustify, 10},
      {"Stamp", "TDateTimeField", varDate, false, taLeftJustify, 10},
      {"Memo", "TMemoField", varString, true, taLeftJustify, 10},
      {"Blob", "TBlobField", varString, true, taLeftJustify, 10},
      {"Graphic", "TGraphicField", varString, true, taLeftJustify, 10},
  };
  // An assertion that stops the test, since the loop relies on table, columns and fields having
  // the same length.
  ASSERT_EQ(ds->FieldCount(), 16);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.field);
    TField* f = F(c.field);
    EXPECT_EQ(f->ClassName(), c.cls);
    EXPECT_EQ(f->DataType(), ds->Columns[i].Type);
    EXPECT_EQ(f->Value().Type(), c.varType);
    EXPECT_EQ(f->IsBlob(), c.blob);
    EXPECT_EQ(f->Alignment(), c.alignment);
    EXPECT_EQ(f->DisplayWidth(), c.width);
    // Fields are created in column order, so a field's index equals its position in the table.
    EXPECT_EQ(f->Index(), static_cast<int>(i));
    EXPECT_EQ(f->FieldKind(), fkData);
    EXPECT_EQ(f->Owner(), ds);  // made by the dataset
  }
  // Class relations that other code can rely on for casts: a BCD field is numeric, and a currency
  // field is a float field with its currency flag already set.
  EXPECT_TRUE(Is<TNumericField>(F("BCD")));
  EXPECT_TRUE(Is<TFloatField>(F("Cur")));
  EXPECT_TRUE(F("Cur")->IsCurrency());
  EXPECT_FALSE(F("Float")->IsCurrency());
  EXPECT_EQ(static_cast<TBlobField*>(F("Memo"))->BlobType(), ftMemo);
  EXPECT_EQ(static_cast<TBlobField*>(F("Blob"))->BlobSize(), 3);
  // Formatted memos share the plain memo's class. A cursor column has no class at all, which is
  // why CreateField refuses one in the FieldDefinitions test.
  EXPECT_EQ(DefaultFieldClass(ftFmtMemo), &TMemoField::StaticClass());
  EXPECT_EQ(DefaultFieldClass(ftCursor), nullptr);
}

// Reads go first, while the row still holds the values from SetUp. The second half then overwrites
// the same fields and ends with Post, so the stored row can be checked.
TEST_F(FieldTest, ValuesAndConversionsOfTheCurrentRecord) {
  EXPECT_EQ(F("Str")->AsString(), "abc");
  EXPECT_EQ(F("Wide")->AsWideString(), L"wide");
  EXPECT_EQ(F("Wide")->AsString(), "wide");
  EXPECT_EQ(F("Small")->AsInteger(), -12);
  EXPECT_EQ(F("Int")->AsString(), "1234567");
  EXPECT_DOUBLE_EQ(F("Int")->AsFloat(), 1234567.0);
  EXPECT_EQ(F("Word")->AsInteger(), 65000);
  EXPECT_TRUE(F("Bool")->AsBoolean());
  EXPECT_EQ(F("Bool")->AsString(), "True");
  EXPECT_DOUBLE_EQ(F("Float")->AsFloat(), 1234.5);
  EXPECT_EQ(F("Float")->AsInteger(), 1234);  // rounded half to even
  EXPECT_EQ(F("Float")->AsString(), "1234.5");
  EXPECT_EQ(F("BCD")->AsCurrency(), Currency(12.3456));
  EXPECT_EQ(F("BCD")->AsString(), "12.3456");
  EXPECT_DOUBLE_EQ(F("Date")->AsDateTime(), EncodeDate(1990, 1, 2));
  EXPECT_EQ(F("Stamp")->AsString(), "2/29/2024 8:05:00 AM");
  EXPECT_DOUBLE_EQ(F("Stamp")->AsFloat(), EncodeDate(2024, 2, 29) + EncodeTime(8, 5, 0, 0));
  EXPECT_EQ(F("Memo")->AsString(), "line 1\r\nline 2");
  EXPECT_EQ(F("Blob")->AsString(), AnsiString("\x01\x00\x02", 3));
  EXPECT_EQ(F("Str")->AsVariant().AsString(), "abc");

  // A text field converts its text.
  ds->Edit();
  // The same text field is read as whatever its current text spells: "42" as an integer, "yes" as
  // a boolean. Writing other types works the other way round, so false becomes "False" and 2.5
  // becomes "2.5".
  F("Str")->SetAsString("42");
  EXPECT_EQ(F("Str")->AsInteger(), 42);
  F("Str")->SetAsString("yes");
  EXPECT_TRUE(F("Str")->AsBoolean());
  F("Str")->SetAsBoolean(false);
  EXPECT_EQ(F("Str")->AsString(), "False");
  F("Str")->SetAsFloat(2.5);
  EXPECT_EQ(F("Str")->AsString(), "2.5");
  // The leading blank is accepted, so " -5" gives -5.
  F("Int")->SetAsString(" -5");
  EXPECT_EQ(F("Int")->Value().AsInteger(), -5);
  F("Int")->SetAsFloat(2.5);
  EXPECT_EQ(F("Int")->AsInteger(), 2);
  // A variant holding text is converted to the field's own type on the way in; the check of the
  // stored type after Post shows that an integer was kept, not the text "17".
  F("Int")->SetValue(Variant("17"));
  EXPECT_EQ(F("Int")->AsInteger(), 17);
  F("Float")->SetAsString("1E3");
  EXPECT_DOUBLE_EQ(F("Float")->AsFloat(), 1000.0);
  F("BCD")->SetAsFloat(1.23456);
  // A currency value has four decimals and is held as a whole number of ten-thousandths, so
  // 1.23456 rounds to 1.2346, raw 12346.
  EXPECT_EQ(F("BCD")->AsCurrency(), Currency::FromRaw(12346));
  F("Bool")->SetValue(Variant("False"));
  EXPECT_FALSE(F("Bool")->AsBoolean());
  ds->Post();
  // Row 1 is the edited first row. Column 3 is Int, which holds 17 from its last write, and column
  // 0 is Str, which stays a string although a float was the last thing written to it.
  EXPECT_EQ(ds->Stored(1, 3).AsInteger(), 17);
  EXPECT_EQ(ds->Stored(1, 3).Type(), varInteger);
  EXPECT_EQ(ds->Stored(1, 0).Type(), varString);
}

TEST_F(FieldTest, NullValuesReadAsEmptyZeroOrFalse) {
  // Moves to the second row, where every column is Null.
  ds->Next();
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields()->Fields(i);
    SCOPED_TRACE(f->FieldName());
    EXPECT_TRUE(f->IsNull());
    EXPECT_TRUE(f->Value().IsNull());
    // Only fields that are not blobs must show an empty text here. A Null memo shows a placeholder
    // instead, which DisplayAndEditTexts checks.
    EXPECT_EQ(f->DisplayText(), f->IsBlob() ? f->DisplayText() : AnsiString());
  }
  EXPECT_EQ(F("Str")->AsString(), "");
  EXPECT_EQ(F("Str")->AsInteger(), 0);
  EXPECT_EQ(F("Int")->AsInteger(), 0);
  EXPECT_EQ(F("Int")->AsString(), "");
  EXPECT_EQ(F("Float")->AsFloat(), 0.0);
  EXPECT_FALSE(F("Bool")->AsBoolean());
  EXPECT_EQ(F("Bool")->AsString(), "");
  EXPECT_EQ(F("Stamp")->AsDateTime(), 0.0);
  EXPECT_EQ(F("Stamp")->AsString(), "");
  EXPECT_EQ(F("Memo")->AsString(), "");

  // Writing Null, Unassigned or empty text clears.
  ds->First();
  ds->Edit();
  // Each line clears its field by a different route or for a different type. The columns checked
  // after Post are these six: Str 0, Int 3, Bool 6, Float 7, Stamp 12 and Memo 13.
  F("Int")->SetValue(Null());
  F("Float")->SetValue(Unassigned());
  F("Str")->SetAsString("");
  F("Memo")->SetAsString("");
  F("Stamp")->SetAsString("");
  F("Bool")->Clear();
  ds->Post();
  for (int column : {0, 3, 6, 7, 12, 13}) EXPECT_TRUE(ds->Stored(1, column).IsNull()) << column;
}

TEST_F(FieldTest, UnsupportedConversionsAndBadTextRaise) {
  // The record is in edit state from the start, so a refused write can only be due to its type,
  // text or range.
  ds->Edit();
  // The first five cases fail because of the type alone, whatever the value: the field class
  // offers no such conversion, for reading or for writing.
  ExpectRaises([&] { F("Int")->AsBoolean(); }, "Cannot access field 'Int' as type Boolean");
  ExpectRaises([&] { F("Bool")->AsDateTime(); }, "Cannot access field 'Bool' as type DateTime");
  ExpectRaises([&] { F("Memo")->AsInteger(); }, "Cannot access field 'Memo' as type Integer");
  ExpectRaises([&] { F("Int")->SetAsDateTime(1.0); }, "Cannot access field 'Int' as type DateTime");
  ExpectRaises([&] { F("Bool")->SetAsInteger(1); }, "Cannot access field 'Bool' as type Integer");
  ExpectRaises([&] { F("Int")->SetAsString("12x"); },
               "'12x' is not a valid integer value for field 'Int'");
  ExpectRaises([&] { F("Float")->SetAsString("1.5.1"); },
               "'1.5.1' is not a valid floating point value for field 'Float'");
  ExpectRaises([&] { F("Bool")->SetAsString("maybe"); },
               "'maybe' is not a valid boolean value for field 'Bool'");
  // 40000 would fit a 32-bit integer, so it is the limit of the field's own type that refuses it,
  // and the message names that range.
  ExpectRaises(
      [&] { F("Small")->SetAsInteger(40000); },
      "40000 is not a valid value for field 'Small'. The allowed range is -32768 to 32767");
  ExpectRaises([&] { F("Word")->SetAsInteger(-1); },
               "-1 is not a valid value for field 'Word'. The allowed range is 0 to 65535");
  // The text is a proper number, only too large for 32 bits. It therefore gets the range message
  // and not the "not a valid integer value" one that "12x" gets.
  ExpectRaises([&] { F("Int")->SetAsString("99999999999"); },
               "99999999999 is not a valid value for field 'Int'. The allowed range is "
               "-2147483648 to 2147483647");
  EXPECT_THROW(F("Stamp")->SetAsString("not a date"), EConvertError);
  // Reading can fail as well as writing: "abc" is a string the field may hold but not one that
  // converts to a number.
  EXPECT_THROW(F("Str")->AsFloat(), EConvertError);  // "abc"

  auto* intField = static_cast<TIntegerField*>(F("Int"));
  // Limits set on the field replace the type's range in both check and message. They are
  // inclusive, so 11 is refused and 10 is taken.
  intField->SetMinValue(1);
  intField->SetMaxValue(10);
  ExpectRaises([&] { intField->SetAsInteger(11); },
               "11 is not a valid value for field 'Int'. The allowed range is 1 to 10");
  intField->SetAsInteger(10);
  auto* floatField = static_cast<TFloatField*>(F("Float"));
  // Only the upper limit is set, and the message shows the untouched lower one as 0.
  floatField->SetMaxValue(1.5);
  ExpectRaises([&] { floatField->SetAsFloat(2); },
               "2 is not a valid value for field 'Float'. The allowed range is 0 to 1.5");
  // Nothing of the refused writes arrived.
  EXPECT_EQ(F("Bool")->AsBoolean(), true);
  EXPECT_EQ(F("Small")->AsInteger(), -12);
}

TEST_F(FieldTest, DisplayAndEditTexts) {
  auto* intField = static_cast<TIntegerField*>(F("Int"));
  EXPECT_EQ(intField->DisplayText(), "1234567");
  // A display format changes the text only; the value stays 1234567. Text() is what an editor
  // would show, and it has its own format once SetEditFormat is called.
  intField->SetDisplayFormat("#,##0");
  EXPECT_EQ(intField->DisplayText(), "1,234,567");
  EXPECT_EQ(intField->Text(), "1,234,567");  // no edit format: the display format
  intField->SetEditFormat("0");
  EXPECT_EQ(intField->Text(), "1234567");

  auto* cur = static_cast<TFloatField*>(F("Cur"));
  // The currency symbol belongs to the display text; the text for editing is the plain number.
  EXPECT_EQ(cur->DisplayText(), "$2.25");
  EXPECT_EQ(cur->Text(), "2.25");
  auto* flt = static_cast<TFloatField*>(F("Float"));
  EXPECT_EQ(flt->DisplayText(), "1234.5");
  // With the currency flag on, 1234.5 is shown with symbol, thousands separator and two decimals.
  // The flag is switched off again before the explicit format is tried, so the two are tested
  // apart.
  flt->SetCurrency(true);
  EXPECT_EQ(flt->DisplayText(), "$1,234.50");
  flt->SetCurrency(false);
  flt->SetDisplayFormat("0.000");
  EXPECT_EQ(flt->DisplayText(), "1234.500");
  auto* bcd = static_cast<TBCDField*>(F("BCD"));
  EXPECT_EQ(bcd->DisplayText(), "12.3456");
  // Two decimals apply to both texts of a BCD field, so 12.3456 shows as 12.35 even for editing,
  // while the value itself was not written.
  bcd->SetCurrency(true);
  EXPECT_EQ(bcd->DisplayText(), "$12.35");
  EXPECT_EQ(bcd->Text(), "12.35");

  auto* stamp = static_cast<TDateTimeField*>(F("Stamp"));
  EXPECT_EQ(stamp->DisplayText(), "2/29/2024 8:05:00 AM");
  stamp->SetDisplayFormat("mmmm dd, yyyy");
  EXPECT_EQ(stamp->DisplayText(), "February 29, 2024");
  EXPECT_EQ(stamp->Text(), "2/29/2024 8:05:00 AM");  // editing ignores the display format
  EXPECT_EQ(F("Date")->DisplayText(), "1/2/1990");
  EXPECT_EQ(F("Time")->DisplayText(), "1:45:30 PM");

  auto* flag = static_cast<TBooleanField*>(F("Bool"));
  // The text before the semicolon stands for true, the one after it for false. The display width
  // follows the longer of the two, here 3 for "Yes".
  flag->SetDisplayValues("Yes;No");
  EXPECT_EQ(flag->DisplayText(), "Yes");
  EXPECT_EQ(flag->DisplayWidth(), 3);
  ds->Edit();
  flag->SetText("n");  // a beginning of either text
  EXPECT_FALSE(flag->AsBoolean());
  // Case does not matter: "YE" begins "Yes" as "n" begins "No".
  flag->SetText("YE");
  EXPECT_TRUE(flag->AsBoolean());
  // Drops the flag's changes, so the remaining checks see the record as SetUp stored it.
  ds->Cancel();

  // Blob fields show a placeholder for their kind, not their content. Capitals mean there is
  // content; the Null memo in the next row shows "(Memo)".
  EXPECT_EQ(F("Memo")->DisplayText(), "(MEMO)");
  EXPECT_EQ(F("Memo")->Text(), "(MEMO)");
  EXPECT_EQ(F("Blob")->DisplayText(), "(BLOB)");
  EXPECT_EQ(F("Graphic")->DisplayText(), "(GRAPHIC)");
  ds->Next();
  EXPECT_EQ(F("Memo")->DisplayText(), "(Memo)");
  EXPECT_EQ(F("Stamp")->DisplayText(), "");
}

class THandlers : public TObject {
  KL_CLASS(THandlers, TObject)
 public:
  // DisplayText tells which of the two texts is wanted. The handler may read Sender->AsString
  // because that gives the value without passing through OnGetText; asking for Text() here would
  // call the handler again.
  void GetText(TField* Sender, AnsiString& Text, bool DisplayText) {
    Text = (DisplayText ? "show:" : "edit:") + Sender->AsString();
  }
  // Stores through SetAsString for the same reason: SetText would come straight back to this
  // handler.
  void SetText(TField* Sender, const AnsiString& Text) { Sender->SetAsString(UpperCase(Text)); }
};

TEST_F(FieldTest, GetAndSetTextHandlersReplaceTheTypesTexts) {
  THandlers* h = Create<THandlers>();
  TField* str = F("Str");
  // An event holds both the object and its method, so h must live for as long as the field may
  // call it.
  str->OnGetText = TFieldGetTextEvent(h, &THandlers::GetText);
  str->OnSetText = TFieldSetTextEvent(h, &THandlers::SetText);
  EXPECT_EQ(str->DisplayText(), "show:abc");
  EXPECT_EQ(str->Text(), "edit:abc");
  ds->Edit();
  // SetText goes through the handler, which turns "xyz" into "XYZ".
  str->SetText("xyz");
  EXPECT_EQ(str->AsString(), "XYZ");
  str->SetAsString("raw");  // AsString is not the text
  EXPECT_EQ(str->AsString(), "raw");
  ds->Cancel();
  // Without a handler the field makes its own text again, and Cancel has already brought back the
  // stored "abc".
  str->OnGetText = nullptr;
  EXPECT_EQ(str->Text(), "abc");
  h->Free();
}

TEST_F(FieldTest, TextFieldsKeepSizeAndTreatEmptyTextAsNull) {
  ds->Edit();
  // Thirteen characters go into a column of size 10. The text is cut to its first ten without an
  // error, and the wide field does the same.
  F("Str")->SetAsString("0123456789abc");
  EXPECT_EQ(F("Str")->AsString(), "0123456789");
  F("Wide")->SetAsWideString(L"0123456789abc");
  EXPECT_EQ(F("Wide")->AsWideString(), L"0123456789");
  F("Str")->SetAsString("");
  EXPECT_TRUE(F("Str")->IsNull());
  // A number variant is accepted by a text field and kept as its text.
  F("Str")->SetValue(Variant(42));
  EXPECT_EQ(F("Str")->AsString(), "42");
  F("Memo")->SetAsString(AnsiString(100000, 'm'));  // no size limit
  EXPECT_EQ(static_cast<TBlobField*>(F("Memo"))->BlobSize(), 100000);
  ds->Post();
  EXPECT_EQ(ds->Stored(1, 1).AsWideString(), L"0123456789");
  // The wide column keeps its wide string type in storage, where Str keeps a plain string.
  EXPECT_EQ(ds->Stored(1, 1).Type(), varOleStr);
}

TEST_F(FieldTest, DateTextIsReadWithTheProgramsDateSettings) {
  ds->Edit();
  // The same text is used twice in this test. With the fixture's month-first settings it means
  // March 5; with day-first settings below it means May 3.
  F("Stamp")->SetAsString("03/05/2025");
  EXPECT_DOUBLE_EQ(F("Stamp")->AsDateTime(), EncodeDate(2025, 3, 5));
  F("Stamp")->SetValue(Variant("03/05/2025 10:30"));  // text values are read the same way
  EXPECT_DOUBLE_EQ(F("Stamp")->AsDateTime(), EncodeDate(2025, 3, 5) + EncodeTime(10, 30, 0, 0));
  // The fraction of a date value is the time of day, so 0.75 is 18:00. The date field drops it,
  // and the time field further down keeps nothing else.
  F("Date")->SetAsDateTime(EncodeDate(2025, 3, 5) + 0.75);  // a date field keeps the day
  EXPECT_DOUBLE_EQ(F("Date")->AsDateTime(), EncodeDate(2025, 3, 5));
  F("Time")->SetAsDateTime(EncodeDate(2025, 3, 5) + 0.75);  // a time field the time
  EXPECT_DOUBLE_EQ(F("Time")->AsDateTime(), 0.75);
  {
    TFormatSettings dmy;
    dmy.ShortDateFormat = "dd/MM/yyyy";
    // Replaces the fixture's settings until the end of this block, after which they apply again.
    TScopedFormatSettings scoped(dmy);
    F("Stamp")->SetAsString("03/05/2025");
    EXPECT_DOUBLE_EQ(F("Stamp")->AsDateTime(), EncodeDate(2025, 5, 3));
    // Display follows the settings in force when the text is asked for: the date written earlier
    // as March 5 now appears day first.
    EXPECT_EQ(F("Date")->DisplayText(), "05/03/2025");
  }
  ds->Post();
  EXPECT_EQ(ds->Stored(1, 12).Type(), varDate);
  // The day-first write was the last one, so May 3 is what Post stored.
  EXPECT_DOUBLE_EQ(ds->Stored(1, 12).AsDateTime(), EncodeDate(2025, 5, 3));
}

TEST_F(FieldTest, PresentationSettings) {
  TField* str = F("Str");
  EXPECT_EQ(str->DisplayLabel(), "Str");
  str->SetDisplayLabel("Text");
  EXPECT_EQ(str->DisplayName(), "Text");
  str->SetDisplayLabel("Str");  // the field name itself: back to the default
  EXPECT_EQ(str->DisplayLabel(), "Str");
  str->SetDisplayWidth(255);
  EXPECT_EQ(str->DisplayWidth(), 255);
  str->SetVisible(false);
  EXPECT_FALSE(str->Visible());
  str->SetEditMask("!999;1;_");
  EXPECT_EQ(str->EditMask(), "!999;1;_");
  str->SetOrigin("Typed.Str");
  EXPECT_EQ(str->Origin(), "Typed.Str");
  // Moves the field within the dataset's list. Lookups by name, as in the table below, are not
  // affected.
  str->SetIndex(3);
  EXPECT_EQ(ds->Fields()->Fields(3), str);
  EXPECT_FALSE(str->IsIndexField());

  // Characters are judged one at a time by field type. Integers take digits and a sign, floats add
  // the decimal point and the exponent letter, and BCD takes the point but no exponent.
  struct CharCase {
    const char* field;
    char ch;
    bool valid;
  } chars[] = {{"Str", 'x', true},   {"Int", '7', true},    {"Int", '-', true},
               {"Int", '.', false},  {"Int", 'e', false},   {"Float", '.', true},
               {"Float", 'E', true}, {"Float", 'x', false}, {"BCD", '.', true},
               {"BCD", 'E', false},  {"Stamp", '/', true}};
  for (const CharCase& c : chars)
    EXPECT_EQ(F(c.field)->IsValidChar(c.ch), c.valid) << c.field << " " << c.ch;

  // Lookup settings are kept as given.
  TField* lookup = Create<TStringField>(owner);
  lookup->SetFieldName("GroupName");
  lookup->SetLookup(true);
  lookup->SetKeyFields("GroupID");
  lookup->SetLookupDataSet(ds);
  lookup->SetLookupKeyFields("Int");
  lookup->SetLookupResultField("Str");
  EXPECT_EQ(lookup->FieldKind(), fkLookup);
  EXPECT_TRUE(lookup->Lookup());
  EXPECT_EQ(lookup->LookupDataSet(), ds);
  // Must stay the last use of ds: its own fields, such as str, are gone from here on, and only
  // lookup may still be read.
  ds->Free();  // the lookup forgets a freed dataset
  EXPECT_EQ(lookup->LookupDataSet(), nullptr);
}

// Definitions are added by hand here, with no columns and without opening the dataset.
TEST(FieldDefinitions, DescribeTheColumnsAndMakeFields) {
  TComponent* owner = Create<TComponent>(nullptr);
  auto* ds = Create<TMemDataSet>(owner);
  // The name matters because the message for a missing field starts with it, as in "Q: Field
  // 'None' not found".
  ds->SetName("Q");
  TFieldDefs* defs = ds->FieldDefs();
  TFieldDef* def = defs->Add("Amount", ftBCD, 2, true);
  def->SetPrecision(12);
  defs->Add("Hidden", ftString, 5)->SetAttributes({faHiddenCol});
  // Names are found whatever their case. IndexOf counts from 0 but FieldNo from 1, so the second
  // definition has index 1 and number 2.
  EXPECT_EQ(defs->IndexOf("amount"), 0);
  EXPECT_EQ(defs->Items(1)->FieldNo(), 2);
  EXPECT_TRUE(def->Required());
  ExpectRaises([&] { defs->Find("None"); }, "Q: Field 'None' not found");
  // The new field copies size, precision and the required flag from the definition and joins the
  // definition's dataset, even though another component owns it.
  TField* f = def->CreateField(owner);
  EXPECT_EQ(f->ClassName(), "TBCDField");
  EXPECT_EQ(f->Size(), 2);
  EXPECT_EQ(static_cast<TBCDField*>(f)->Precision(), 12);
  EXPECT_TRUE(f->Required());
  EXPECT_EQ(f->DataSet(), ds);
  EXPECT_EQ(ds->FieldByName("Amount"), f);

  // Adding a definition of this type is allowed; the error comes only when a field is to be made
  // from it.
  TFieldDef* odd = defs->Add("Cursor", ftCursor);
  ExpectRaises([&] { odd->CreateField(owner); }, "Field 'Cursor' is of an unknown type");
  EXPECT_EQ(FieldTypeName(ftAutoInc), "AutoInc");
  EXPECT_EQ(FieldTypeVarType(ftDateTime), varDate);
  // The mapping is not symmetric: a wide string variant gives ftString, though a wide string field
  // holds that variant type.
  EXPECT_EQ(VarTypeToFieldType(varOleStr), ftString);
  owner->Free();
}

TEST(FieldNames, ExtractionSplitsAtSemicolonsAndTrims) {
  AnsiString names = " GroupID ; PasswordID;;Name";
  // Positions count from 1, and each call moves pos past the name and its semicolon. Here the
  // names start at 1, 11, 23 and 24. The one at 23 is empty because two semicolons meet, and it is
  // returned, not skipped.
  int pos = 1;
  std::vector<AnsiString> got;
  while (pos <= Length(names)) got.push_back(ExtractFieldName(names, pos));
  EXPECT_EQ(got, (std::vector<AnsiString>{"GroupID", "PasswordID", "", "Name"}));
  pos = 1;
  EXPECT_EQ(ExtractFieldName("", pos), "");
}

}  // namespace
