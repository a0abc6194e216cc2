// The text editors' settings: the readers and writers with their defaults
// from the provider, storing an assigned empty display format, copying, the
// lookup texts, the numeric display and range check, echo and character
// case, and the reformatting when the system's formats change.
#include <gtest/gtest.h>

#include <memory>

#include "EditTestEnvironment.h"
#include "Filer.h"
#include "FormatSettings.h"
#include "kxEdit.h"
#include "kxEditConsts.h"
#include "kxEditRepository.h"
#include "kxTextEditProperties.h"

namespace text_edit_properties_tests {

// Receives OnPropertiesChanged of the properties the fixture's New() makes. Since one recorder
// serves every such object in a test, a test that checks exact counts sets count back to zero once
// its setup is done.
class TChangeRecorder : public TObject {
  KL_CLASS(TChangeRecorder, TObject)
 public:
  void Changed(TObject* Sender) {
    ++count;
    // A sender that is not a text editor's properties gives null here and is recorded as false, so
    // each call adds one entry to guarded. Entry n belongs to notification n as long as count and
    // guarded are reset together.
    auto* p = dynamic_cast<TkxCustomTextEditProperties*>(Sender);
    guarded.push_back(p && p->InChangedGuarded());
  }
  int count = 0;
  std::vector<bool> guarded;
};

// Answers what a bound field would suggest.
class TTextProvider : public TkxCustomEditDefaultValuesProvider {
  // Plain fields stand behind the answers, so a test can change a suggestion at any moment, even
  // after the provider has been attached to the properties.
  KL_CLASS(TTextProvider, TkxCustomEditDefaultValuesProvider)
 public:
  using TkxCustomEditDefaultValuesProvider::TkxCustomEditDefaultValuesProvider;
  int DefaultMaxLength() override { return maxLength; }
  double DefaultMinValue() override { return minValue; }
  double DefaultMaxValue() override { return maxValue; }
  WideString DefaultDisplayFormat() override { return StringToWideString(displayFormat); }
  bool IsOnGetTextAssigned() override { return ownText; }
  // The answer is yes only when the caller accepts currency and the field is a currency one. A
  // caller passing false gets no, whatever currencyField holds.
  bool IsDisplayFormatDefined(bool AIsCurrencyAccepted) override {
    return AIsCurrencyAccepted && currencyField;
  }
  int maxLength = 0;
  double minValue = 0, maxValue = 0;
  AnsiString displayFormat;
  bool ownText = false;
  bool currencyField = false;
};

// A numeric kind that publishes its format and range, as the currency and
// spin editors do.
class TNumericProperties : public TkxTextEditProperties {
  KL_CLASS(TNumericProperties, TkxTextEditProperties)
  KL_PUBLISHED()
 public:
  using TkxTextEditProperties::TkxTextEditProperties;
  bool IsValueNumeric() override { return true; }
};

// Chains these three entries to the parent's table, so the inherited settings such as EchoMode and
// MaxLength are stored as well. Each StoredIf ties writing to the matching "is stored" method,
// which keeps a value that merely comes from the provider out of the stream.
const TPropTable& TNumericProperties::PublishedProperties() {
  using P = TNumericProperties;
  static constexpr TPropInfo props[] = {
      Published<&P::DisplayFormat, &P::SetDisplayFormat>("DisplayFormat")
          .StoredIf<&P::IsDisplayFormatStored>(),
      Published<&P::MaxValue, &P::SetMaxValue>("MaxValue").StoredIf<&P::IsMaxValueStored>(),
      Published<&P::MinValue, &P::SetMinValue>("MinValue").StoredIf<&P::IsMinValueStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// The editing style a combo box would answer.
class TStyledProperties : public TkxTextEditProperties {
  KL_CLASS(TStyledProperties, TkxTextEditProperties)
 public:
  using TkxTextEditProperties::TkxTextEditProperties;
  // Replaces the derived style by a plain field, so one object can be taken through several
  // styles. HideCursor therefore has no effect on the style of this class, unlike in the parent,
  // where it leads to esNoEdit.
  TkxEditEditingStyle GetEditingStyle() override { return style; }
  TkxEditEditingStyle style = esEdit;
};

class TNumericItem : public TkxEditRepositoryItem {
  KL_CLASS(TNumericItem, TkxEditRepositoryItem)
 public:
  using TkxEditRepositoryItem::TkxEditRepositoryItem;
  // Props() casts without a check and relies on the item's properties being of the class named
  // here. The two must be changed together.
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TNumericProperties::StaticClass();
  }
  TNumericProperties* Props() const { return static_cast<TNumericProperties*>(Properties()); }
};

// An editor that turns its text into a number, as a numeric editor does.
class TNumberEdit : public TkxCustomEdit {
  KL_CLASS(TNumberEdit, TkxCustomEdit)
 public:
  using TkxCustomEdit::TkxCustomEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TNumericProperties::StaticClass();
  }
  bool IsEditFocused() override { return focused; }
  // Parses the text, multiplies it by scale and keeps the focus flag it was given. With scale 1000
  // the text "0.5" becomes 500, a result that a plain conversion of the text could not give.
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override {
    focusSeen.push_back(AEditFocused);
    AEditValue = Variant(StrToFloat(VarToStr(ADisplayValue)) * scale);
  }
  bool focused = true;
  double scale = 1;
  std::vector<bool> focusSeen;
};

// Owns what the tests create through New, NewProvider and Make. An object created in another way
// has to be pushed onto objects_ by the test, or nothing frees it.
class TextEditPropertiesTest : public ::testing::Test {
 protected:
  // Frees in reverse order of creation. The recorder is a member of the fixture and outlives this
  // step, so a notification raised while objects are being freed still reaches a live receiver.
  void TearDown() override {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) (*it)->Free();
  }
  // Builds properties without an owner and connects the recorder before handing them out, so any
  // change a test makes afterwards is counted.
  template <class P = TkxTextEditProperties>
  P* New() {
    auto* p = Create<P>(static_cast<TPersistent*>(nullptr));
    p->OnPropertiesChanged = TNotifyEvent(&recorder, &TChangeRecorder::Changed);
    objects_.push_back(p);
    return p;
  }
  TTextProvider* NewProvider() {
    auto* p = Create<TTextProvider>(static_cast<TPersistent*>(nullptr));
    objects_.push_back(p);
    return p;
  }
  template <class T, class... A>
  T* Make(A... args) {
    T* o = Create<T>(args...);
    objects_.push_back(o);
    return o;
  }
  // Goes through DisplayValueFromEditValue because that call takes the focus state, which
  // GetDisplayText has no parameter for.
  static AnsiString Text(TkxCustomTextEditProperties* p, const Variant& v, bool focused) {
    Variant display;
    p->DisplayValueFromEditValue(v, focused, display);
    return VarToStr(display);
  }
  TChangeRecorder recorder;
  std::vector<TObject*> objects_;
};

TEST_F(TextEditPropertiesTest, DefaultsRegistrationAndSupportedOperations) {
  // The controller is shared, so other objects may already be listening. The checks compare with
  // this starting number and not with zero.
  const int listenersBefore = GetFormatController()->ListenerCount();
  TkxTextEditProperties* p = New();
  EXPECT_EQ(p->CharCase(), ecNormal);
  EXPECT_EQ(p->EchoMode(), eemNormal);
  EXPECT_TRUE(p->FixedListIncrementalSearch());
  EXPECT_TRUE(p->HideSelection());
  EXPECT_FALSE(p->HideCursor());
  EXPECT_EQ(p->MaxLength(), 0);
  EXPECT_FALSE(p->IsMaxLengthStored());
  EXPECT_EQ(p->GetEditingStyle(), esEdit);
  EXPECT_TRUE(p->CanResetEditValue());
  EXPECT_EQ(p->GetEditValueSource(true), 1);
  EXPECT_FALSE(p->UsesProviderDisplayFormat());
  // Auto height, filtering, alignment, incremental search, sorting.
  EXPECT_EQ(p->GetSupportedOperations(), 2 + 4 + 8 + 32 + 128);
  EXPECT_EQ(GetFormatController()->ListenerCount(), listenersBefore + 1);
  // A button adds the operation worth 16 to the mask, which goes from 174 to 190.
  p->Buttons()->Add();
  EXPECT_EQ(p->GetSupportedOperations(), 2 + 4 + 8 + 16 + 32 + 128) << "with a button";
  // Hiding the cursor is what turns the style into esNoEdit, and with it the value can no longer
  // be reset.
  p->SetHideCursor(true);
  EXPECT_EQ(p->GetEditingStyle(), esNoEdit);
  EXPECT_FALSE(p->CanResetEditValue());

  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  const int index = registry->GetIndexByClass(&TkxTextEditProperties::StaticClass());
  ASSERT_GE(index, 0);
  EXPECT_EQ(registry->GetDescription(index), "TextEdit|Represents a single line text editor");

  // The test frees p itself to watch the listener disappear, so p must leave the list first or
  // TearDown would free it a second time. Clearing the whole list is fine here because p is the
  // only entry.
  objects_.clear();
  p->Free();
  EXPECT_EQ(GetFormatController()->ListenerCount(), listenersBefore);
}

TEST_F(TextEditPropertiesTest, MaxLengthAgainstTheProvider) {
  // "stored" follows whether a length was assigned and not which length it is: a written 0 is
  // stored, while the provider's 40 is not.
  struct TCase {
    int providerLength;
    bool assign;
    int value;
    int expected;
    bool stored;
  } cases[] = {
      {0, true, -5, 0, true},     // a negative length means no limit
      {40, false, 0, 40, false},  // the bound field's size
      {40, true, 10, 10, true},   // an assigned length wins
      {40, true, 0, 0, true},     // even an assigned "no limit"
  };
  for (const TCase& c : cases) {
    TkxTextEditProperties* p = New();
    TTextProvider* provider = NewProvider();
    provider->maxLength = c.providerLength;
    p->SetDefaultValuesProvider(provider);
    if (c.assign) p->SetMaxLength(c.value);
    EXPECT_EQ(p->MaxLength(), c.expected) << c.providerLength << " " << c.value;
    EXPECT_EQ(p->IsMaxLengthStored(), c.stored);
  }
  // The first write of the default still marks the length as assigned.
  TkxTextEditProperties* p = New();
  recorder.count = 0;
  // The length already reads 0, so comparing values alone would skip this write. It still counts
  // as a change because it turns an unassigned length into an assigned one. The second write below
  // finds both the value and the assigned state unchanged and stays silent.
  p->SetMaxLength(0);
  EXPECT_TRUE(p->IsMaxLengthStored());
  EXPECT_EQ(recorder.count, 1);
  p->SetMaxLength(0);
  EXPECT_EQ(recorder.count, 1);
}

TEST_F(TextEditPropertiesTest, MinAndMaxValueClampEachOther) {
  // The fields first and second follow the order of writing, not minimum and maximum. The bound
  // written first stands and the later one is moved to it: with "min,max", 5 and 2, the minimum
  // stays 5 and the maximum 2 is raised to 5.
  struct TCase {
    const char* order;  // which bound is written first
    double first, second;
    double expectedMin, expectedMax;
  } cases[] = {
      {"max,min", 10, 20, 10, 10},  // a minimum above the maximum stores the maximum
      {"min,max", 5, 2, 5, 5},      // a maximum below the minimum stores the minimum
      {"max,min", 10, 3, 3, 10},
      {"min,max", 3, 10, 3, 10},
  };
  for (const TCase& c : cases) {
    TkxTextEditProperties* p = New();
    // The conversion to AnsiString makes this a comparison of contents. Comparing the two const
    // char pointers directly would compare addresses.
    if (AnsiString(c.order) == "max,min") {
      p->SetMaxValue(c.first);
      p->SetMinValue(c.second);
    } else {
      p->SetMinValue(c.first);
      p->SetMaxValue(c.second);
    }
    EXPECT_EQ(p->MinValue(), c.expectedMin) << c.order << " " << c.first << " " << c.second;
    EXPECT_EQ(p->MaxValue(), c.expectedMax) << c.order << " " << c.first << " " << c.second;
  }
  // Unassigned bounds come from the provider and do not clamp.
  TkxTextEditProperties* p = New();
  TTextProvider* provider = NewProvider();
  provider->minValue = 100;
  provider->maxValue = 200;
  p->SetDefaultValuesProvider(provider);
  EXPECT_EQ(p->MinValue(), 100);
  EXPECT_EQ(p->MaxValue(), 200);
  // The written maximum of 50 lies below the provider's minimum of 100, yet neither moves.
  // Clamping looks at assigned bounds, so the readers can return a minimum above the maximum while
  // one of them still comes from the provider.
  p->SetMaxValue(50);
  EXPECT_EQ(p->MaxValue(), 50);
  EXPECT_EQ(p->MinValue(), 100);
}

TEST_F(TextEditPropertiesTest, ClampToRange) {
  TkxTextEditProperties* p = New();
  Variant result;
  // With nothing assigned and no provider both bounds are equal, which counts as no range at all,
  // so 50 passes unchanged.
  p->ClampToRange(Variant(50.0), result);
  EXPECT_EQ(result.AsDouble(), 50.0) << "an empty range clamps nothing";
  p->SetMinValue(1);
  p->SetMaxValue(9);
  // A value that is moved takes the type of the bound: integer 0 becomes the double 1.0. A value
  // inside the range keeps its own type, as integer 4 does. The text "100" is beyond 9 but passes
  // untouched, because texts and Null are not clamped.
  struct TCase {
    Variant value;
    Variant expected;
  } cases[] = {
      {Variant(0), Variant(1.0)}, {Variant(12.5), Variant(9.0)},
      {Variant(4), Variant(4)},   {Variant("100"), Variant("100")},
      {Null(), Null()},
  };
  for (const TCase& c : cases) {
    p->ClampToRange(c.value, result);
    // The type needs its own check, since an integer 4 and a double 4.0 read the same once turned
    // into text.
    EXPECT_EQ(result.Type(), c.expected.Type()) << VarToStr(c.value);
    EXPECT_TRUE(VarToStr(result) == VarToStr(c.expected)) << VarToStr(c.value);
  }
}

TEST_F(TextEditPropertiesTest, DisplayFormatResolution) {
  TkxTextEditProperties* p = New();
  TTextProvider* provider = NewProvider();
  p->SetDefaultValuesProvider(provider);
  EXPECT_EQ(p->DisplayFormat(), "");
  // Changed after the first read on purpose: the properties ask the provider at each read and keep
  // no copy of its answer.
  provider->displayFormat = "0.00";
  EXPECT_EQ(p->DisplayFormat(), "0.00");
  p->SetDisplayFormat("");
  EXPECT_TRUE(p->IsDisplayFormatStored());
  EXPECT_EQ(p->DisplayFormat(), "") << "an assigned empty format hides the provider's";
  // Clears the assigned state along with the text, which is why the provider's format shows
  // through again.
  p->RestoreDefaults();
  EXPECT_FALSE(p->IsDisplayFormatStored());
  EXPECT_EQ(p->DisplayFormat(), "0.00");
}

TEST_F(TextEditPropertiesTest, AnAssignedEmptyDisplayFormatSurvivesStoringAndLoading) {
  // An assigned empty format looks like the default, so its text alone cannot tell a reader that
  // it was assigned. The first row therefore expects an extra flag in the stream. A format such as
  // "0.0" proves its own assignment and needs no flag, and an unassigned one must not leave any
  // trace of it.
  struct TCase {
    bool assign;
    const char* format;
    bool flagWritten;
  } cases[] = {{true, "", true}, {true, "0.0", false}, {false, "", false}};
  for (const TCase& c : cases) {
    TNumericItem* source = Make<TNumericItem>(static_cast<TComponent*>(nullptr));
    source->SetName("Item");
    if (c.assign) source->Props()->SetDisplayFormat(c.format);
    TMemoryStream* stream = Make<TMemoryStream>();
    WriteComponentToStream(stream, source);
    // Built with an explicit length because the stream is binary, and a zero byte inside it would
    // otherwise cut the search short.
    const std::string bytes(static_cast<const char*>(stream->Memory()),
                            static_cast<size_t>(stream->Size()));
    EXPECT_EQ(bytes.find("IsDisplayFormatAssigned") != std::string::npos, c.flagWritten)
        << c.assign << " '" << c.format << "'";

    // Loaded where the bound field suggests a format of its own.
    TNumericItem* target = Make<TNumericItem>(static_cast<TComponent*>(nullptr));
    TTextProvider* provider = NewProvider();
    // A format that differs from those in the table makes a lost flag visible: the first row would
    // then read "#,##0" instead of an empty text.
    provider->displayFormat = "#,##0";
    target->Props()->SetDefaultValuesProvider(provider);
    // Writing leaves the position at the end, so the stream has to be rewound before it is read.
    stream->SetPosition(0);
    ReadComponentFromStream(stream, target);
    EXPECT_EQ(target->Props()->IsDisplayFormatStored(), c.assign) << c.format;
    EXPECT_EQ(target->Props()->DisplayFormat(), c.assign ? c.format : "#,##0") << c.format;
  }
}

TEST_F(TextEditPropertiesTest, AssignCopiesResolvedLengthAndOnlyAssignedBounds) {
  TStyledProperties* source = New<TStyledProperties>();
  TTextProvider* provider = NewProvider();
  // No length is assigned in the source, so its 25 is purely the provider's. The target has no
  // provider, and the copy must hold the 25 as its own assigned value.
  provider->maxLength = 25;
  source->SetDefaultValuesProvider(provider);
  source->SetCharCase(ecUpperCase);
  source->SetEchoMode(eemPassword);
  source->SetFixedListIncrementalSearch(false);
  source->SetHideCursor(true);
  source->SetHideSelection(false);
  source->SetOEMConvert(true);
  source->SetImmediateUpdateText(true);
  // The maximum is the one bound assigned in the source. The assigned state is copied too, which
  // is why the target loses its own minimum of -3 and its format "0.0" below.
  source->SetMaxValue(7);
  source->ValidChars().set('#');
  source->LookupItems()->Add("b");
  source->LookupItems()->Add("a");
  // Switched on after "b" and "a" were added, so the existing lines are put in order and the
  // target's first line is "a". The target's "old" is replaced and not merged, which leaves two
  // lines.
  source->SetLookupItemsSorted(true);

  TkxTextEditProperties* target = New();
  target->SetMinValue(-3);
  target->SetDisplayFormat("0.0");
  target->LookupItems()->Add("old");
  // The target's setup has already raised changes, so the count starts again just before the copy.
  recorder.count = 0;
  target->Assign(source);
  EXPECT_EQ(recorder.count, 1) << "one change for the whole copy";
  EXPECT_EQ(target->MaxLength(), 25);
  EXPECT_TRUE(target->IsMaxLengthStored()) << "the resolved length becomes an assigned one";
  EXPECT_EQ(target->CharCase(), ecUpperCase);
  EXPECT_EQ(target->EchoMode(), eemPassword);
  EXPECT_FALSE(target->FixedListIncrementalSearch());
  EXPECT_TRUE(target->HideCursor());
  EXPECT_FALSE(target->HideSelection());
  EXPECT_TRUE(target->OEMConvert());
  EXPECT_TRUE(target->ImmediateUpdateText());
  EXPECT_TRUE(target->ValidChars().test('#'));
  EXPECT_TRUE(target->IsMaxValueStored());
  EXPECT_EQ(target->MaxValue(), 7);
  EXPECT_FALSE(target->IsMinValueStored()) << "not assigned in the source";
  EXPECT_FALSE(target->IsDisplayFormatStored());
  EXPECT_TRUE(target->LookupItemsSorted());
  ASSERT_EQ(target->LookupItems()->Count(), 2);
  EXPECT_EQ(target->LookupItems()->Strings(0), "a");

  // Settings of another editor kind go to the base only.
  auto* plain = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
  objects_.push_back(plain);
  plain->SetBeepOnError(true);
  // Only what both kinds share is taken over: BeepOnError arrives, while the character case from
  // the earlier copy stays as it was.
  target->Assign(plain);
  EXPECT_TRUE(target->BeepOnError());
  EXPECT_EQ(target->CharCase(), ecUpperCase);
}

TEST_F(TextEditPropertiesTest, WritersReportOnlyRealChanges) {
  TStyledProperties* p = New<TStyledProperties>();
  recorder.count = 0;
  p->SetCharCase(ecLowerCase);
  p->SetCharCase(ecLowerCase);
  EXPECT_EQ(recorder.count, 1);
  p->SetImmediateUpdateText(true);
  EXPECT_EQ(recorder.count, 1) << "the popup reads it when it opens";
  p->SetFixedListIncrementalSearch(false);
  EXPECT_EQ(recorder.count, 1) << "only the fixed-list style shows the search";
  // The false written above was kept although no change was reported. Writing true is therefore a
  // real change, and under this style it is reported.
  p->style = esFixedList;
  p->SetFixedListIncrementalSearch(true);
  EXPECT_EQ(recorder.count, 2);
  p->LookupItems()->Add("x");
  EXPECT_EQ(recorder.count, 3);
  TStringList* items = Make<TStringList>();
  items->Add("1");
  items->Add("2");
  // Replaces "x" with two lines in a single notification, not one for each line. The list passed
  // in still belongs to the test and is freed with the other objects.
  p->SetLookupItems(items);
  EXPECT_EQ(recorder.count, 4);
  EXPECT_EQ(p->LookupItems()->Count(), 2);
  // The write goes to the alignment object and not to the properties, but it must still end in a
  // change of the owning properties.
  p->Alignment()->SetHorz(taRightJustify);
  EXPECT_EQ(recorder.count, 5);
  EXPECT_EQ(p->GetAlignment()->Horz(), taRightJustify);
}

TEST_F(TextEditPropertiesTest, LookupTextsByEditingStyle) {
  // An accepted text comes back in the editor's character case and a refused one exactly as typed,
  // so "Gamma" is not turned into "GAMMA". The list styles compare without regard to case and need
  // a full match: "alpha" finds "Alpha", while "bet" does not find "Beta". The edit and no-edit
  // styles accept texts outside the list, and a fixed list accepts an empty one.
  struct TCase {
    TkxEditEditingStyle style;
    const char* text;
    bool accepted;
    const char* result;
  } cases[] = {
      {esEdit, "gamma", true, "GAMMA"},
      {esEdit, "", true, ""},
      {esEditList, "alpha", true, "ALPHA"},
      {esEditList, "Gamma", false, "Gamma"},
      {esFixedList, "BETA", true, "BETA"},
      {esFixedList, "bet", false, "bet"},
      {esFixedList, "", true, ""},
      // Accented letters keep their case; only ASCII letters change.
      {esEditList, "caf\xE9", true, "CAF\xE9"},
      {esNoEdit, "caf\xC9 x", true, "CAF\xC9 X"},
  };
  TStyledProperties* p = New<TStyledProperties>();
  p->LookupItems()->Add("Alpha");
  p->LookupItems()->Add("Beta");
  p->LookupItems()->Add("Caf\xE9");
  p->SetCharCase(ecUpperCase);
  for (const TCase& c : cases) {
    p->style = c.style;
    // A fresh copy for each row, because ValidateLookupText rewrites the text it is given.
    AnsiString text = c.text;
    EXPECT_EQ(p->ValidateLookupText(text, true), c.accepted) << c.style << " " << c.text;
    EXPECT_EQ(text, c.result) << c.style << " " << c.text;
    Variant value(AnsiString(c.text));
    EXPECT_EQ(p->IsEditValueValid(value, false), c.accepted) << c.style << " " << c.text;
  }
  p->style = esFixedList;
  Variant number(5);
  EXPECT_TRUE(p->IsEditValueValid(number, false)) << "only texts are checked";
  Variant null = Null();
  EXPECT_TRUE(p->IsEditValueValid(null, false));
  // A text outside a fixed list is still shown, in the editor's case.
  EXPECT_EQ(p->GetDisplayText(Variant("gamma"), true), L"GAMMA");
  p->SetCharCase(ecLowerCase);
  // The result "alpha" is neither the typed "ALPHA" nor the list's "Alpha": the match comes from
  // the list, but the spelling handed back follows CharCase.
  Variant accepted("ALPHA");
  EXPECT_TRUE(p->IsEditValueValid(accepted, true));
  EXPECT_EQ(VarToStr(accepted), "alpha") << "the accepted text is handed back converted";
}

TEST_F(TextEditPropertiesTest, NumericDisplayTable) {
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  // In a format the comma and the point are fixed placeholders, and the system's separators are
  // put in when the text is made. So ",0.00" turns 1234.5 into "1,234.50" with the usual settings
  // and into "1.234,50" with the swapped ones. Text values are read with the same separators,
  // which is how "2,5" becomes "2,50".
  struct TCase {
    Variant value;
    bool focused;
    const char* assigned;  // nullptr: DisplayFormat not assigned
    const char* providerFormat;
    bool ownText;
    bool currencyField;
    bool commaSettings;
    const char* expected;
  } cases[] = {
      {Null(), false, ",0.00", "", false, false, false, ""},
      {Variant(""), true, nullptr, "", false, false, false, ""},
      {Variant(1234.5), false, nullptr, "", false, false, false, "1234.5"},
      {Variant(1234.5), false, ",0.00", "", false, false, false, "1,234.50"},
      {Variant(1234.5), false, nullptr, "0.000", false, false, false, "1234.500"},
      {Variant("12.5"), false, "0.00", "", false, false, false, "12.50"},
      {Variant(7), false, "000", "", false, false, false, "007"},
      {Variant(1234.5), true, nullptr, "", false, false, false, "1234.5"},
      {Variant(1234.5), true, "0.000", "", false, false, false, "1234.500"},
      {Variant(1234.5), true, nullptr, "0.0", false, false, false, "1234.5"},
      // The bound field makes its own text: the editor shows the bare number.
      {Variant(1234.5), true, "0.000", "", true, false, false, "1234.5"},
      // A currency field: its format shown, and while focused the amount
      // with the system's currency decimals.
      {Variant(1234.5), false, nullptr, "$,0.00;($,0.00)", false, true, false, "$1,234.50"},
      {Variant(-1234.5), false, nullptr, "$,0.00;($,0.00)", false, true, false, "($1,234.50)"},
      {Variant(1234.5), true, nullptr, "", false, true, false, "1234.50"},
      {Variant(Currency(3.25)), true, nullptr, "", false, false, false, "3.25"},
      // The system's separators.
      {Variant(1234.5), false, ",0.00", "", false, false, true, "1.234,50"},
      {Variant(1234.5), true, nullptr, "", false, true, true, "1234,50"},
      {Variant("2,5"), false, "0.00", "", false, false, true, "2,50"},
  };
  for (const TCase& c : cases) {
    // Declared first inside the loop so that the swapped separators cover everything done for the
    // row, and released when the row ends so that they do not leak into what follows.
    std::unique_ptr<TScopedFormatSettings> scope;
    if (c.commaSettings) scope = std::make_unique<TScopedFormatSettings>(comma);
    TNumericProperties* p = New<TNumericProperties>();
    TTextProvider* provider = NewProvider();
    provider->displayFormat = c.providerFormat;
    provider->ownText = c.ownText;
    provider->currencyField = c.currencyField;
    p->SetDefaultValuesProvider(provider);
    // A null entry leaves the format unassigned, which lets the provider's format take effect.
    // Writing an empty text instead would hide it.
    if (c.assigned) p->SetDisplayFormat(c.assigned);
    EXPECT_EQ(Text(p, c.value, c.focused), c.expected)
        << VarToStr(c.value) << " focused " << c.focused << " format "
        << (c.assigned ? c.assigned : "-") << "/" << c.providerFormat;
  }
  // Texts of a non-numeric kind are never formatted.
  TkxTextEditProperties* text = New();
  text->SetDisplayFormat("0.00");
  // The format would give "1.50" if it were applied, so the plain "1.5" shows that it was ignored.
  EXPECT_EQ(Text(text, Variant(1.5), false), "1.5");
}

TEST_F(TextEditPropertiesTest, ValuesANumericEditorCannotShowRaise) {
  TNumericProperties* p = New<TNumericProperties>();
  // The boolean and the date have numbers behind them but are still refused, as is a text that
  // does not parse.
  const Variant values[] = {Variant(true), VarFromDateTime(45000.0), Variant("twelve")};
  for (const Variant& v : values) {
    // Caught by hand because the message matters as well as the type, and EXPECT_THROW checks just
    // the type.
    try {
      p->GetDisplayText(v, true);
      ADD_FAILURE() << "no error for " << VarToStr(v);
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Could not convert to numeric value") << VarToStr(v);
    }
  }
}

TEST_F(TextEditPropertiesTest, RangeValidation) {
  // Both bounds belong to the range, so "10" and "0" pass for 0..10. Equal bounds switch the check
  // off even when they were assigned, which lets "100" pass for 5..5 and "-1" for 0..0.
  struct TCase {
    double minValue, maxValue;
    const char* text;
    bool error;
  } cases[] = {
      {0, 10, "11", true}, {0, 10, "-0.5", true}, {0, 10, "10", false},
      {0, 10, "0", false}, {5, 5, "100", false},  // an empty range checks nothing
      {0, 0, "-1", false},
  };
  for (const TCase& c : cases) {
    TNumericProperties* p = New<TNumericProperties>();
    // No row has a minimum above its maximum, so the mutual clamping leaves both bounds as
    // written.
    p->SetMaxValue(c.maxValue);
    p->SetMinValue(c.minValue);
    Variant display(AnsiString(c.text));
    AnsiString errorText;
    bool error = false;
    // Without an editor the properties turn the text into a number themselves. The test after this
    // one covers the path through an editor.
    p->ValidateDisplayValue(display, errorText, error, nullptr);
    EXPECT_EQ(error, c.error) << c.minValue << ".." << c.maxValue << " " << c.text;
    // The general message is filled in even when the value is accepted. A caller must look at the
    // error flag and not at whether the text is empty.
    EXPECT_EQ(errorText, c.error ? "Value out of bounds"
                                 : "Invalid input value. Use escape key to abandon changes")
        << c.text;
  }
  // A non-numeric kind has no range.
  TkxTextEditProperties* text = New();
  text->SetMaxValue(1);
  Variant display("5");
  AnsiString errorText;
  bool error = false;
  text->ValidateDisplayValue(display, errorText, error, nullptr);
  EXPECT_FALSE(error);
}

TEST_F(TextEditPropertiesTest, TheEditorConvertsTheDisplayValueForTheRangeCheck) {
  TNumberEdit* edit = Make<TNumberEdit>(static_cast<TComponent*>(nullptr), false);
  // The cast holds because TNumberEdit names TNumericProperties as its properties class.
  auto* p = static_cast<TNumericProperties*>(edit->Properties());
  p->SetMinValue(0);
  p->SetMaxValue(100);
  // The plain number 0.5 lies inside 0..100, while the editor's 500 does not. The error therefore
  // proves that the range check used the editor's own conversion.
  edit->scale = 1000;  // "0.5" means 500 to this editor
  // Set away from the default of true, so the recorded flag shows that the editor was really asked
  // for its focus state.
  edit->focused = false;
  Variant display("0.5");
  AnsiString errorText;
  bool error = false;
  p->ValidateDisplayValue(display, errorText, error, edit);
  EXPECT_TRUE(error);
  EXPECT_EQ(errorText, "Value out of bounds");
  ASSERT_EQ(edit->focusSeen.size(), 1u);
  EXPECT_FALSE(edit->focusSeen[0]) << "the editor's own focus state";
}

TEST_F(TextEditPropertiesTest, EchoAndCharacterCaseOfTheDisplayText) {
  TkxTextEditProperties* p = New();
  p->SetEchoMode(eemPassword);
  EXPECT_EQ(p->GetDisplayText(Variant("secret"), true), L"******");
  // Null has no text, so there is nothing to mask and no asterisk appears.
  EXPECT_EQ(p->GetDisplayText(Null(), true), L"");

  // Three double-byte characters of code page 932 are three characters.
  const TSysLocale japanese = SysLocaleForCodePage(932);
  const TSysLocale western = SysLocaleForCodePage(1252);
  // The double-byte rows rest on 0x82 being a lead byte in this locale, so the test stops here if
  // that does not hold.
  ASSERT_TRUE(japanese.LeadBytes[0x82]);
  // Masking gives one asterisk for each character and not for each byte. The same six bytes are
  // three lead and trail pairs under 932 but six single characters under 1252. In the mixed row
  // "a", one pair and "z" make three. The locale is passed in, so the result does not depend on
  // the machine's code page.
  struct TCase {
    const char* text;
    const TSysLocale* locale;
    const char* expected;
  } cases[] = {
      {"\x82\xA0\x82\xA2\x82\xA4", &japanese, "***"},
      {"a\x82\xA0z", &japanese, "***"},
      {"\x82\xA0\x82\xA2\x82\xA4", &western, "******"},
      {"", &japanese, ""},
  };
  for (const TCase& c : cases) {
    AnsiString text = c.text;
    p->ApplyEchoModeAndCharCase(text, *c.locale);
    EXPECT_EQ(text, c.expected);
  }

  p->SetEchoMode(eemNormal);
  p->SetCharCase(ecUpperCase);
  // The expected text takes the same conversion to wide characters as the display text, so the
  // comparison holds whatever the system's code page is.
  EXPECT_EQ(p->GetDisplayText(Variant("abc \xE9z"), true), StringToWideString("ABC \xE9Z"));
  p->SetCharCase(ecLowerCase);
  EXPECT_EQ(p->GetDisplayText(Variant("ABC \xC9Z"), true), StringToWideString("abc \xC9z"));
  // A katakana character whose trail byte reads as "A" stays whole.
  AnsiString dbcs = "X\x83\x41Y";
  // Lowering byte by byte would turn the trail byte 0x41 into 0x61 and so produce a different
  // character. The pair has to be skipped as a unit, while the "X" and "Y" around it still change.
  p->ApplyEchoModeAndCharCase(dbcs, japanese);
  EXPECT_EQ(dbcs, "x\x83\x41y");
  p->SetCharCase(ecUpperCase);
  // The literal is split because "b" is a hexadecimal digit: written in one piece, it would be
  // read as part of the escape before it.
  dbcs =
      "a\x83\x61"
      "b";
  p->ApplyEchoModeAndCharCase(dbcs, japanese);
  EXPECT_EQ(dbcs,
            "A\x83\x61"
            "B");
}

// The comparison is between the texts as each side would display them, so each side's own echo
// mode and character case are applied before the two are compared.
TEST_F(TextEditPropertiesTest, CompareDisplayValues) {
  TkxTextEditProperties* a = New();
  TkxTextEditProperties* b = New();
  EXPECT_TRUE(a->CompareDisplayValues(Variant("abc"), b, Variant("abc")));
  EXPECT_FALSE(a->CompareDisplayValues(Variant("abc"), b, Variant("ABC"))) << "case counts";
  b->SetCharCase(ecLowerCase);
  EXPECT_TRUE(a->CompareDisplayValues(Variant("abc"), b, Variant("ABC")));
  a->SetEchoMode(eemPassword);
  b->SetEchoMode(eemPassword);
  // Both texts show as "***", so they compare equal although the values differ. "xy" shows as
  // "**", and the different length is enough to tell them apart.
  EXPECT_TRUE(a->CompareDisplayValues(Variant("abc"), b, Variant("xyz")));
  EXPECT_FALSE(a->CompareDisplayValues(Variant("abc"), b, Variant("xy")));
  auto* plain = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
  objects_.push_back(plain);
  // The texts are equal, but the other side is not a text editor's properties, and that alone
  // makes the result false.
  EXPECT_FALSE(a->CompareDisplayValues(Variant("abc"), plain, Variant("abc")));
}

TEST_F(TextEditPropertiesTest, ASystemFormatChangeReachesTheProperties) {
  TNumericProperties* p = New<TNumericProperties>();
  HWND window = GetFormatController()->WindowHandle();
  ASSERT_TRUE(IsWindow(window));
  recorder.count = 0;
  // Cleared together with the count, so that guarded[0] belongs to the first notification counted
  // from here.
  recorder.guarded.clear();
  Application->SetUpdateFormatSettings(true);
  // SendMessage returns after the window has handled the message, so the count can be checked at
  // once. The last parameter names the section that changed: "intl" stands for the regional
  // settings, and the "Policy" message further down must not raise a change.
  SendMessageA(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"));
  ASSERT_EQ(recorder.count, 1);
  EXPECT_TRUE(recorder.guarded[0]) << "the change is raised as a guarded one";
  // The guarded state covers just the notification itself and must be over once the message has
  // been handled.
  EXPECT_FALSE(p->InChangedGuarded());
  SendMessageA(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Policy"));
  EXPECT_EQ(recorder.count, 1);

  // Injected settings: the controller is told directly.
  {
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    TScopedFormatSettings scope(comma);
    // The count goes from 1 to 2 over this call and the next one together, so the pair raises a
    // single change.
    GetFormatController()->UpdateFormats();
    p->FormatChanged();
    EXPECT_EQ(recorder.count, 2);
    EXPECT_TRUE(recorder.guarded[1]);
    EXPECT_EQ(p->GetDisplayText(Variant(2.5), true), L"2,5");
  }
  // The injected settings are gone at this point. The controller has to read the formats again, or
  // later tests would still find the decimal comma in it.
  GetFormatController()->UpdateFormats();
}

}  // namespace text_edit_properties_tests

namespace text_edit_properties_tests {

TEST_F(TextEditPropertiesTest, PublishedSettingsSurviveStoringAndLoading) {
  std::vector<AnsiString> names;
  // The vectors are compared element by element, so this fixes the order of the published names as
  // well as the set: the settings alphabetically first, then the events. The display format and
  // the range are absent, which is why TNumericProperties has to publish them itself.
  for (PPropInfo info : GetPropList(&TkxTextEditProperties::StaticClass()))
    names.push_back(info->Name);
  const std::vector<AnsiString> expected = {
      "Alignment",       "AutoSelect",    "BeepOnError",        "CharCase",
      "EchoMode",        "HideSelection", "LookupItems",        "LookupItemsSorted",
      "MaxLength",       "OEMConvert",    "ReadOnly",           "UseLeftAlignmentOnEditing",
      "ValidateOnEnter", "OnChange",      "OnEditValueChanged", "OnNewLookupDisplayText",
      "OnValidate"};
  EXPECT_EQ(names, expected);

  // A master-password box's settings.
  TNumericItem* source = Make<TNumericItem>(static_cast<TComponent*>(nullptr));
  source->SetName("Password");
  TNumericProperties* p = source->Props();
  p->SetEchoMode(eemPassword);
  p->SetMaxLength(14);
  p->SetCharCase(ecLowerCase);
  p->SetHideSelection(false);
  p->LookupItems()->Add("one");
  p->LookupItems()->Add("two");
  // Only the minimum is assigned, so after loading the maximum must still count as unassigned and
  // not come back as a stored zero.
  p->SetMinValue(-2.5);
  TMemoryStream* stream = Make<TMemoryStream>();
  WriteComponentToStream(stream, source);
  stream->SetPosition(0);
  TNumericItem* target = Make<TNumericItem>(static_cast<TComponent*>(nullptr));
  ReadComponentFromStream(stream, target);
  TNumericProperties* q = target->Props();
  EXPECT_EQ(q->EchoMode(), eemPassword);
  EXPECT_EQ(q->MaxLength(), 14);
  EXPECT_TRUE(q->IsMaxLengthStored());
  EXPECT_EQ(q->CharCase(), ecLowerCase);
  EXPECT_FALSE(q->HideSelection());
  // Compared with the source's own list, which stays alive until TearDown, so both the lines and
  // their order must have come through.
  EXPECT_TRUE(q->LookupItems()->Equals(p->LookupItems()));
  EXPECT_EQ(q->MinValue(), -2.5);
  EXPECT_FALSE(q->IsMaxValueStored());
}

}  // namespace text_edit_properties_tests
