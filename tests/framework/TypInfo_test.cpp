/*
 * Exercises run-time property information: type descriptions for enumerations and sets, property
 * lists per class, and reading or writing a property by its name. TTestBigPanel extends the shared
 * panel fixture with its own table, which is chained to the inherited one, so lookups can be
 * checked across two levels. The tests move from types to lists, then to stored and default flags,
 * to access by kind, and last to values and names that must be refused. Components are created
 * without an owner and freed by each test.
 */
#include <gtest/gtest.h>

#include "StreamingFixtures.h"

namespace {

// A descendant that publishes one more property and redeclares Kind with
// another default.
class TTestBigPanel : public TTestPanel {
  KL_CLASS(TTestBigPanel, TTestPanel)
  KL_PUBLISHED()
 public:
  using TTestPanel::TTestPanel;
  int Rows() const { return rows_; }
  void SetRows(int Value) { rows_ = Value; }
  // Makes storing depend on the value: the initial 1 is not stored, 3 is.
  bool IsRowsStored() const { return rows_ > 1; }
  int Count() const { return 7; }

 private:
  int rows_ = 1;
};

// Lists only what this class adds or changes; MakePropTable<inherited> supplies the rest. The
// parent has 11 properties. Kind takes the place of the inherited entry, and Rows and Count are
// appended, giving 13. Count has no setter, which makes it read-only.
const TPropTable& TTestBigPanel::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TTestBigPanel::Kind, &TTestBigPanel::SetKind>("Kind").Default(tkdAll),
      Published<&TTestBigPanel::Rows, &TTestBigPanel::SetRows>("Rows")
          .StoredIf<&TTestBigPanel::IsRowsStored>(),
      Published<&TTestBigPanel::Count>("Count"),
  };
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// A descendant that declares nothing: the parent's properties.
class TTestPlainPanel : public TTestPanel {
  KL_CLASS(TTestPlainPanel, TTestPanel)
 public:
  using TTestPanel::TTestPanel;
};

// Reduces a property list to its names, so one comparison checks content and order together.
std::vector<std::string> Names(const std::vector<PPropInfo>& list) {
  std::vector<std::string> names;
  for (PPropInfo p : list) names.push_back(p->Name);
  return names;
}

TEST(TypInfo, EnumerationIdentifiersBothWays) {
  PTypeInfo kind = TypeInfoOf<TTestKind>();
  EXPECT_EQ(kind->Kind, tkEnumeration);
  EXPECT_EQ(TypeName(kind), "TTestKind");
  EXPECT_EQ(GetEnumName(kind, tkdSome), "tkdSome");
  // An ordinal without an identifier gives an empty string, and an unknown name gives -1; neither
  // raises. Callers have to test for these results themselves. Names are matched without regard to
  // case, as "TKDALL" shows.
  EXPECT_EQ(GetEnumName(kind, 3), "");
  EXPECT_EQ(GetEnumValue(kind, "TKDALL"), tkdAll);
  EXPECT_EQ(GetEnumValue(kind, "tkdMany"), -1);
  EXPECT_EQ(GetEnumValue(kind, ""), -1);

  PTypeInfo boolean = TypeInfoOf<bool>();
  // bool is described as an enumeration with the identifiers False and True, so Boolean properties
  // go through the same calls as other enumerations.
  EXPECT_EQ(boolean->Kind, tkEnumeration);
  EXPECT_EQ(GetEnumName(boolean, 1), "True");
  EXPECT_EQ(GetEnumValue(boolean, "false"), 0);
}

TEST(TypInfo, SetsAsBracketedText) {
  PTypeInfo options = TypeInfoOf<TTestOptions>();
  EXPECT_EQ(options->Kind, tkSet);
  int64_t value = TTestOptions{toCaseInsensitive, toSoftNull}.ToInt();
  // The third argument asks for the brackets; without it the bare list is returned.
  EXPECT_EQ(SetToString(options, value, true), "[toCaseInsensitive,toSoftNull]");
  EXPECT_EQ(SetToString(options, value), "toCaseInsensitive,toSoftNull");
  EXPECT_EQ(SetToString(options, 0, true), "[]");

  // Reading is looser than writing: brackets are optional, spaces around a name and its case are
  // ignored, and both "[]" and an empty text give the empty set.
  struct Case {
    const char* text;
    TTestOptions expected;
  } cases[] = {
      {"[toCaseInsensitive,toSoftNull]", {toCaseInsensitive, toSoftNull}},
      {"[ TOSOFTCOMPARE , toshowdescription ]", {toSoftCompare, toShowDescription}},
      {"toSoftNull", {toSoftNull}},
      {"[]", {}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringToSet(options, c.text), static_cast<int64_t>(c.expected.ToInt())) << c.text;

  // One unknown member fails the whole text, even though toSoftNull before it is valid, and the
  // message names only the offending element.
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { StringToSet(options, "[toSoftNull,toFast]"); }),
            "Invalid property element: toFast");
  // A member without an identifier cannot be written as text.
  EXPECT_THROW(SetToString(options, 1 << 5), EPropertyConvertError);
}

TEST(TypInfo, PropertyListAndLookupByName) {
  TTestBigPanel* panel = Create<TTestBigPanel>(nullptr);
  EXPECT_EQ(Names(GetPropList(panel)),
            (std::vector<std::string>{"Name", "Tag", "Caption", "Hint", "Kind", "Visible", "Ratio",
                                      "Value", "Buddy", "Columns", "OnClick", "Rows", "Count"}));
  // The redeclared property replaces its ancestor's in place.
  PPropInfo kind = GetPropInfo(panel, "kind");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->DefaultValue, tkdAll);
  // The redeclaration belongs to the descendant alone: the parent class still reports its own
  // default, tkdNone.
  EXPECT_EQ(GetPropInfo(&TTestPanel::StaticClass(), "Kind")->DefaultValue, tkdNone);
  // A plain lookup reports a missing property with null, while PropType further down raises
  // EPropertyError for the same name.
  EXPECT_EQ(GetPropInfo(panel, "Nothing"), nullptr);
  EXPECT_TRUE(IsPublishedProp(panel, "ROWS"));

  EXPECT_EQ(PropType(panel, "Caption"), tkLString);
  EXPECT_EQ(PropType(panel, "Hint"), tkWString);
  EXPECT_EQ(PropType(panel, "Visible"), tkEnumeration);
  EXPECT_EQ(PropType(panel, "Ratio"), tkFloat);
  EXPECT_EQ(PropType(panel, "Value"), tkVariant);
  EXPECT_EQ(PropType(panel, "Buddy"), tkClass);
  EXPECT_EQ(PropType(panel, "OnClick"), tkMethod);
  EXPECT_EQ(PropType(panel, "Tag"), tkInt64);
  EXPECT_EQ(GetObjectPropClass(GetPropInfo(panel, "Buddy")), &TTestPanel::StaticClass());
  EXPECT_THROW(PropType(panel, "Nothing"), EPropertyError);

  TTestPlainPanel* plain = Create<TTestPlainPanel>(nullptr);
  // The 11 inherited properties and nothing more, against 13 for TTestBigPanel.
  EXPECT_EQ(GetPropList(plain).size(), 11u);
  // Classes without published information of their own: what their nearest
  // ancestor publishes, or nothing.
  EXPECT_EQ(Names(GetPropList(&TDataModule::StaticClass())),
            (std::vector<std::string>{"Name", "Tag"}));
  EXPECT_TRUE(GetPropList(&TStringList::StaticClass()).empty());
  plain->Free();
  panel->Free();
}

TEST(TypInfo, StoredAndDefaultFlags) {
  TTestBigPanel* panel = Create<TTestBigPanel>(nullptr);
  PPropInfo name = GetPropInfo(panel, "Name");
  PPropInfo rows = GetPropInfo(panel, "Rows");
  PPropInfo tag = GetPropInfo(panel, "Tag");
  PPropInfo caption = GetPropInfo(panel, "Caption");
  EXPECT_FALSE(IsStoredProp(panel, name));
  EXPECT_TRUE(IsStoredProp(panel, caption));
  // Rows is still 1, so IsRowsStored answers false. Setting it to 3 turns the answer round without
  // any change to the property information.
  EXPECT_FALSE(IsStoredProp(panel, rows));
  panel->SetRows(3);
  EXPECT_TRUE(IsStoredProp(panel, "rows"));
  // Zero is a real default here, so HasDefault must be asked first. Ratio has none, and its
  // DefaultValue should not be relied on.
  EXPECT_TRUE(tag->HasDefault);
  EXPECT_EQ(tag->DefaultValue, 0);
  EXPECT_FALSE(GetPropInfo(panel, "Ratio")->HasDefault);
  EXPECT_EQ(GetPropInfo(&TTestCriteria::StaticClass(), "PercentWildcard")->DefaultValue, '%');
  panel->Free();
}

TEST(TypInfo, ReadingAndWritingByKind) {
  TTestPanel* panel = Create<TTestPanel>(nullptr);
  TTestPanel* other = Create<TTestPanel>(nullptr);
  SetStrProp(panel, "Caption", "Accounts");
  SetEnumProp(panel, "kind", "TKDSOME");
  SetEnumProp(panel, "Visible", "false");
  SetFloatProp(panel, "Ratio", 0.25);
  SetWideStrProp(panel, "Hint", L"\u00e9t\u00e9");
  SetVariantProp(panel, "Value", Variant(12));
  SetObjectProp(panel, "Buddy", other);
  // Five billion does not fit in 32 bits, so this shows that ordinal values travel as 64-bit
  // numbers.
  SetOrdProp(panel, "Tag", 5000000000LL);

  EXPECT_EQ(panel->Caption(), "Accounts");
  EXPECT_EQ(panel->Kind(), tkdSome);
  EXPECT_FALSE(panel->Visible());
  EXPECT_EQ(GetEnumProp(panel, "Visible"), "False");
  EXPECT_EQ(GetOrdProp(panel, "Kind"), tkdSome);
  EXPECT_EQ(GetFloatProp(panel, "Ratio"), 0.25);
  EXPECT_EQ(GetWideStrProp(panel, "Hint"), L"\u00e9t\u00e9");
  EXPECT_EQ(GetStrProp(panel, "Caption"), "Accounts");
  EXPECT_EQ(GetVariantProp(panel, "Value").AsInteger(), 12);
  EXPECT_EQ(GetObjectProp(panel, "Buddy"), other);
  // The optional class acts as a filter: Buddy holds a TTestPanel, not a TDataModule, so the
  // result is null rather than an error.
  EXPECT_EQ(GetObjectProp(panel, "Buddy", &TDataModule::StaticClass()), nullptr);
  EXPECT_EQ(panel->Tag(), 5000000000LL);

  TTestCriteria* criteria = Create<TTestCriteria>();
  SetSetProp(criteria, "Options", "[toSoftCompare,TOCASEINSENSITIVE]");
  EXPECT_EQ(criteria->Options(), (TTestOptions{toCaseInsensitive, toSoftCompare}));
  // The text comes back in the set's own order and spelling, not in the order or case it was
  // written with.
  EXPECT_EQ(GetSetProp(criteria, "Options", true), "[toCaseInsensitive,toSoftCompare]");
  SetOrdProp(criteria, "PercentWildcard", '*');
  EXPECT_EQ(criteria->PercentWildcard(), '*');
  criteria->Free();

  other->Free();
  panel->Free();
}

TEST(TypInfo, ValuesThePropertyCannotTake) {
  TTestPanel* panel = Create<TTestPanel>(nullptr);
  TTestCriteria* criteria = Create<TTestCriteria>();
  TDataModule* module = Create<TDataModule>(nullptr);

  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetEnumProp(panel, "Kind", "tkdMany"); }),
            "Invalid property element: tkdMany");
  // The refused name left the property at its former value.
  EXPECT_EQ(panel->Kind(), tkdNone);
  EXPECT_THROW(SetOrdProp(panel, "Kind", 3), EPropertyConvertError);
  EXPECT_THROW(SetOrdProp(criteria, "Options", 1 << 4), EPropertyConvertError);
  // 1 << 40 is too large for this property and is refused instead of being cut down to its low
  // bits.
  EXPECT_THROW(SetOrdProp(criteria, "MaxValueListCount", 1LL << 40), EPropertyConvertError);
  EXPECT_THROW(SetObjectProp(panel, "Buddy", module), EPropertyConvertError);
  EXPECT_THROW(SetSetProp(criteria, "Options", "[toNothing]"), EPropertyConvertError);
  EXPECT_EQ(criteria->Options(), TTestOptions());

  // From here on the property itself is misused, not the value: wrong kind, unknown name or no
  // setter. These raise EPropertyError.
  EXPECT_EQ(MessageOf<EPropertyError>([&] { GetOrdProp(panel, "Caption"); }),
            "Invalid property type: AnsiString");
  EXPECT_EQ(MessageOf<EPropertyError>([&] { GetStrProp(panel, "Width"); }),
            "Property Width does not exist");
  TTestBigPanel* big = Create<TTestBigPanel>(nullptr);
  EXPECT_EQ(GetOrdProp(big, "Count"), 7);
  EXPECT_THROW(SetOrdProp(big, "Count", 8), EPropertyError);
  big->Free();

  module->Free();
  criteria->Free();
  panel->Free();
}

}  // namespace
