// The filter builder's value adapters and rows over a table view with one
// column per editor kind: the operators each kind offers, the value check,
// the check-box and radio-group value lists, the adapter registry, rows built
// from a criteria and a criteria built from rows, the defaults when a
// condition's item or operator changes, and the failures.
#include "kxFilterControlRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridFixture.h"
#include "kxCalcEdit.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxCurrencyEdit.h"
#include "kxDataFilterCriteria.h"
#include "kxDateEdit.h"
#include "kxFilterControl.h"
#include "kxFilterValueContainer.h"
#include "kxGridTableView.h"
#include "kxImageComboBox.h"
#include "kxInplaceEdit.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"
#include "kxTimeEdit.h"
#include "kxVariants.h"

namespace filter_control_rows_tests {

// Text properties of a kind of its own that registers no adapter.
class TOwnTextProperties : public TkxTextEditProperties {
  // Derives from TkxTextEditProperties so that the registry test can look up a class the registry
  // has never been given. The lookup has to reach the text adapter through the parent.
  KL_CLASS(TOwnTextProperties, TkxTextEditProperties)
 public:
  using TkxTextEditProperties::TkxTextEditProperties;
};

// An item event to see that the value editor does not take it over.
struct TChangeHandler : TObject {
  // Does nothing. The test needs a real method to bind to OnChange, so that the source event is
  // set and an editor without it proves the event was left behind.
  void Changed(TObject*) {}
};

// Tries each code from 0 up to the operator count and keeps those in the set. The result is in
// ascending order, so it can be compared directly with the vectors Ranges builds.
std::vector<int> Codes(const TkxFilterConditionOperators& AOperators) {
  std::vector<int> codes;
  for (int code = 0; code < kFilterConditionOperatorCount; ++code)
    if (AOperators.Contains(static_cast<TkxFilterConditionOperator>(code))) codes.push_back(code);
  return codes;
}

// The codes of the ranges [first, last] given in pairs.
std::vector<int> Ranges(std::initializer_list<std::pair<int, int>> ARanges) {
  // Both ends are included: {{1, 6}, {9, 10}} gives 1 to 6, then 9 and 10. The pairs must be
  // passed in ascending order, because Codes yields ascending codes and the vectors are compared
  // element by element.
  std::vector<int> codes;
  for (auto [first, last] : ARanges)
    for (int code = first; code <= last; ++code) codes.push_back(code);
  return codes;
}

// Fixture for the tests below. SetUp builds a view with eight columns and a filter control on the
// form, but does not link the two. Each test links them itself, because linking reads the criteria
// the view holds at that moment into rows, and several tests must fill that criteria first.
class FilterControlRowsTest : public GridTest {
 protected:
  // The base comes first because it supplies the form and grid helpers used here, and the units
  // are initialized before the columns and the control are made. TearDown undoes the steps in
  // reverse order.
  void SetUp() override {
    GridTest::SetUp();
    units_.Initialize();
    grid = MakeGrid();
    view = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    view->SetName("TableView1");
    AddLevel(grid->RootLevel(), "Level1", view);
    text = AddColumn("Name", &TkxTextEditProperties::StaticClass(),
                     &TkxStringValueType::StaticClass());
    number = AddColumn("Count", &TkxTextEditProperties::StaticClass(),
                       &TkxIntegerValueType::StaticClass());
    date = AddColumn("Date", &TkxDateEditProperties::StaticClass(),
                     &TkxDateTimeValueType::StaticClass());
    memo =
        AddColumn("Notes", &TkxMemoProperties::StaticClass(), &TkxStringValueType::StaticClass());
    masked = AddColumn("Code", &TkxMaskEditProperties::StaticClass(),
                       &TkxStringValueType::StaticClass());
    // The mask is what sets this column apart from a mask edit without one. With it the adapter
    // leaves out codes 7 and 8, the two like operators, as the operator test shows by comparing
    // both.
    static_cast<TkxMaskEditProperties*>(masked->Properties())->SetEditMask("000");
    check = AddColumn("Active", &TkxCheckBoxProperties::StaticClass(),
                      &TkxStringValueType::StaticClass());
    // The stored values Y and N differ from the shown texts Yes and No, so a test can tell whether
    // an adapter returned the value or the text.
    auto* box = static_cast<TkxCheckBoxProperties*>(check->Properties());
    box->SetValueChecked(Variant(AnsiString("Y")));
    box->SetValueUnchecked(Variant(AnsiString("N")));
    box->SetDisplayChecked(L"Yes");
    box->SetDisplayUnchecked(L"No");
    radio = AddColumn("Kind", &TkxRadioGroupProperties::StaticClass(),
                      &TkxIntegerValueType::StaticClass());
    auto* group = static_cast<TkxRadioGroupProperties*>(radio->Properties());
    // Gives the items the captions kind a, kind b and kind c with the values 10, 20 and 30. A
    // value never equals its index, so mixing up the two shows in the tests.
    for (int i = 0; i < 3; ++i) {
      auto* item = static_cast<TkxRadioGroupItem*>(group->Items()->Add());
      item->SetCaption(AnsiString("kind ") + char('a' + i));
      item->SetValue(Variant(10 * (i + 1)));
    }
    // The default value 0 and its caption belong to none of the three items. They are what the
    // adapter reports when the value editor has no item selected.
    group->SetDefaultValue(Variant(0));
    group->SetDefaultCaption(L"none");
    lookup = AddColumn("Owner", &TkxLookupComboBoxProperties::StaticClass(),
                       &TkxIntegerValueType::StaticClass());
    control = Create<TkxFilterControl>(form);
    control->SetParent(form);
  }
  void TearDown() override {
    // The control goes before the units are finalized and before the base tears down the form it
    // sits on. The check covers a SetUp that stopped before the control was made.
    if (control) control->Free();
    control = nullptr;
    units_.Finalize();
    GridTest::TearDown();
  }

  TkxGridColumn* AddColumn(const char* ACaption, const TkxCustomEditPropertiesMeta* AProperties,
                           TkxValueTypeClass AValueType) {
    // The properties class decides which adapter the column gets, and the value type decides how
    // typed values are converted and whether like is offered. The two are set separately, so Name
    // and Count share an editor kind but differ in type.
    TkxGridColumn* column = view->CreateColumn();
    column->SetCaption(ACaption);
    column->SetPropertiesClass(AProperties);
    column->DataBinding()->SetValueTypeClass(AValueType);
    return column;
  }
  TkxDataFilterCriteria* Filter() { return view->GetCriteria(); }
  // Finds the position of a column in the item list the view offers through IkxFilterControl. That
  // position is what SetItemIndex expects, so tests go through here instead of assuming it equals
  // the column order. Gives -1 for a column the link does not list.
  int LinkIndex(TkxGridColumn* AColumn) {
    IkxFilterControl* link = view;
    for (int i = 0; i < link->GetCount(); ++i)
      if (link->GetItemLink(i) == AColumn) return i;
    return -1;
  }
  TkxCustomFilterEditHelperClass AdapterOf(TkxGridColumn* AColumn) {
    return GetFilterAdapterRegistry()->Find(AColumn->Properties()->ClassType());
  }
  // A new condition of the root on AColumn.
  TkxConditionViewInfo* AddCondition(TkxGridColumn* AColumn) {
    // The row is attached to the root group and moved to its item first. RebuildRowList then
    // refreshes the flat list, which Rows and RowCount read, so that the new row can be found by
    // index.
    auto* row = Create<TkxConditionViewInfo>(control, nullptr, control->Root());
    row->SetItemIndex(LinkIndex(AColumn));
    control->RebuildRowList();
    return row;
  }
  // Row 0 is the root group, so conditions start at index 1. The result is null when the row at
  // that index is a group, which is why callers check it before use.
  TkxConditionViewInfo* Condition(int ARow) {
    return dynamic_cast<TkxConditionViewInfo*>(control->Rows(ARow));
  }
  // Gives null when the entry is a nested list and not a single condition. Nested lists are cast
  // by the tests themselves.
  TkxFilterCriteriaItem* Written(TkxFilterCriteriaItemList* AList, int AIndex) {
    return dynamic_cast<TkxFilterCriteriaItem*>(AList->Items(AIndex));
  }

  TkxGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
  TkxGridColumn* text = nullptr;
  TkxGridColumn* number = nullptr;
  TkxGridColumn* date = nullptr;
  TkxGridColumn* memo = nullptr;
  TkxGridColumn* masked = nullptr;
  TkxGridColumn* check = nullptr;
  TkxGridColumn* radio = nullptr;
  TkxGridColumn* lookup = nullptr;
  TkxFilterControl* control = nullptr;

 private:
  // Holds the one unit whose startup the tests depend on. SetUp initializes it and TearDown
  // finalizes it, so each test starts from a fresh startup.
  TStartupTable units_{{kxFilterValueContainerUnit}};
};

// ---------------------------------------------------------------------------
// Adapters

TEST_F(FilterControlRowsTest, EachKindOffersItsOperators) {
  // A mask edit without a mask, to set against the masked column. It belongs to no column and has
  // no owner, so the test frees it at the end.
  auto* unmasked = Create<TkxMaskEditProperties>(nullptr);
  struct Case {
    const char* name;
    TkxCustomEditProperties* properties;
    TkxCustomFilterEditHelperClass adapter;
    // Codes expected when the second argument of GetAllowedOperators is false and when it is true.
    // For text the extended set adds 11 to 14, between to not in. For dates it runs on to 26 and
    // so takes in the periods from yesterday to next year. Memo and check box get nothing extra.
    std::vector<int> plain, extended;
  } cases[] = {
      {"text", text->Properties(), &TkxFilterTextEditHelper::StaticClass(), Ranges({{1, 10}}),
       Ranges({{1, 14}})},
      {"memo", memo->Properties(), &TkxFilterMemoHelper::StaticClass(), Ranges({{7, 10}}),
       Ranges({{7, 10}})},
      {"masked", masked->Properties(), &TkxFilterMaskEditHelper::StaticClass(),
       Ranges({{1, 6}, {9, 10}}), Ranges({{1, 6}, {9, 14}})},
      {"unmasked", unmasked, &TkxFilterMaskEditHelper::StaticClass(), Ranges({{1, 10}}),
       Ranges({{1, 14}})},
      {"date", date->Properties(), &TkxFilterDateEditHelper::StaticClass(),
       Ranges({{1, 6}, {9, 10}}), Ranges({{1, 6}, {9, 26}})},
      {"check box", check->Properties(), &TkxFilterCheckBoxHelper::StaticClass(),
       Ranges({{1, 2}, {9, 10}}), Ranges({{1, 2}, {9, 10}})},
      {"radio group", radio->Properties(), &TkxFilterRadioGroupHelper::StaticClass(),
       Ranges({{1, 2}, {9, 10}}), Ranges({{1, 2}, {9, 10}, {13, 14}})},
      {"lookup", lookup->Properties(), &TkxFilterLookupComboBoxHelper::StaticClass(),
       Ranges({{1, 2}, {9, 10}}), Ranges({{1, 2}, {9, 10}})},
  };
  for (const Case& c : cases) {
    TkxCustomFilterEditHelperClass adapter =
        GetFilterAdapterRegistry()->Find(c.properties->ClassType());
    ASSERT_EQ(adapter, c.adapter) << c.name;
    EXPECT_EQ(Codes(adapter->GetAllowedOperators(c.properties, false)), c.plain) << c.name;
    EXPECT_EQ(Codes(adapter->GetAllowedOperators(c.properties, true)), c.extended) << c.name;
  }
  unmasked->Free();
}

// A registration covers the branch below the class parent of the class
// registered; the custom bases themselves look above it.
TEST_F(FilterControlRowsTest, TheRegistryFindsTheNearestRegisteredBranch) {
  // The text adapter is registered for TkxTextEditProperties, so it serves that class and its
  // descendants but not TkxCustomTextEditProperties, which finds nothing.
  // TkxCustomDateEditProperties in turn is above the class the date adapter is registered for, so
  // the search goes on upwards and ends at the mask adapter.
  struct Case {
    TClass properties;
    TClass adapter;
  } cases[] = {
      {&TkxTextEditProperties::StaticClass(), &TkxFilterTextEditHelper::StaticClass()},
      {&TOwnTextProperties::StaticClass(), &TkxFilterTextEditHelper::StaticClass()},
      {&TkxCustomTextEditProperties::StaticClass(), nullptr},
      {&TkxCustomDateEditProperties::StaticClass(), &TkxFilterMaskEditHelper::StaticClass()},
      {&TkxDateEditProperties::StaticClass(), &TkxFilterDateEditHelper::StaticClass()},
      {&TkxSpinEditProperties::StaticClass(), &TkxFilterSpinEditHelper::StaticClass()},
      {&TkxTimeEditProperties::StaticClass(), &TkxFilterTimeEditHelper::StaticClass()},
      {&TkxComboBoxProperties::StaticClass(), &TkxFilterComboBoxHelper::StaticClass()},
      {&TkxMRUEditProperties::StaticClass(), &TkxFilterMRUEditHelper::StaticClass()},
      {&TkxLookupComboBoxProperties::StaticClass(), &TkxFilterLookupComboBoxHelper::StaticClass()},
      {&TkxCheckBoxProperties::StaticClass(), &TkxFilterCheckBoxHelper::StaticClass()},
  };
  TkxFilterEditsController* registry = GetFilterAdapterRegistry();
  // Pins the number of registrations, so one added or lost shows up here even if its class is not
  // among the cases.
  EXPECT_EQ(registry->Count(), 15);
  for (const Case& c : cases)
    EXPECT_EQ(registry->Find(c.properties), c.adapter) << c.properties->ClassName();
}

// Typed values are converted to the item's type; an empty text is no value;
// keys and patterns are taken as they are.
TEST_F(FilterControlRowsTest, ConditionValuesAreCheckedAgainstTheValueType) {
  // The form has to be on screen, because the failing case checks that the editor holds the focus
  // afterwards.
  ShowOnTop(form);
  TkxCustomFilterEditHelperClass textAdapter = &TkxFilterTextEditHelper::StaticClass();
  // One editor serves all the cases. The adapter, operator and value type are passed to the check
  // separately, so the editor matters here just as the control that receives the focus after a
  // failure.
  TkxCustomEdit* edit = CreateValueEditor(textAdapter, number->Properties(), nullptr);
  edit->SetParent(form);
  // The same text ends differently depending on the rest of the row. An empty text becomes Null
  // for an integer item, but stays an empty text for a string item or without a value type. The
  // text abc fails for a number, yet passes untouched as a lookup key. With like, a% is kept
  // although the type is integer.
  struct Case {
    const char* name;
    Variant value;
    TkxFilterConditionOperator op;
    TkxCustomFilterEditHelperClass adapter;
    TkxValueTypeClass type;
    bool fails;
    Variant expected;
  } cases[] = {
      {"text for a number", Variant(AnsiString("abc")), copEqual, textAdapter,
       &TkxIntegerValueType::StaticClass(), true, Variant()},
      {"empty text", Variant(AnsiString("")), copEqual, textAdapter,
       &TkxIntegerValueType::StaticClass(), false, Null()},
      {"digits", Variant(AnsiString("5")), copEqual, textAdapter,
       &TkxIntegerValueType::StaticClass(), false, Variant(5)},
      {"empty text of a string item", Variant(AnsiString("")), copEqual, textAdapter,
       &TkxStringValueType::StaticClass(), false, Variant(AnsiString(""))},
      {"a lookup key", Variant(AnsiString("abc")), copEqual,
       &TkxFilterLookupComboBoxHelper::StaticClass(), &TkxIntegerValueType::StaticClass(), false,
       Variant(AnsiString("abc"))},
      {"like", Variant(AnsiString("a%")), copLike, textAdapter, &TkxIntegerValueType::StaticClass(),
       false, Variant(AnsiString("a%"))},
      {"not like", Variant(AnsiString("a%")), copNotLike, textAdapter,
       &TkxIntegerValueType::StaticClass(), false, Variant(AnsiString("a%"))},
      {"no value type", Variant(AnsiString("")), copEqual, textAdapter, nullptr, false,
       Variant(AnsiString(""))},
  };
  for (const Case& c : cases) {
    // Takes the focus away from the editor before each case, so that finding it focused after a
    // failure proves the check put it there.
    form->SetFocus();
    // The check converts the value in place, so it works on a copy and the table stays as written.
    Variant value = c.value;
    if (c.fails) {
      try {
        ValidateConditionValue(edit, value, c.op, c.adapter, c.type);
        ADD_FAILURE() << c.name << ": no error";
      } catch (const EkxFilterControlError& e) {
        EXPECT_EQ(e.Message(), "Invalid value") << c.name;
      }
      EXPECT_TRUE(edit->Focused()) << c.name;
      continue;
    }
    EXPECT_NO_THROW(ValidateConditionValue(edit, value, c.op, c.adapter, c.type)) << c.name;
    EXPECT_TRUE(VarEqualsExact(value, c.expected)) << c.name << ": " << VarToStr(value);
    // The type is compared as well, so the text 5 left unconverted cannot pass for the integer 5.
    EXPECT_EQ(VarType(value), VarType(c.expected)) << c.name;
  }
  edit->Free();
}

// The editor takes the item's settings, less what would stop a filter value
// being typed: no read-only, no beep, no buttons unless it drops down, none
// of the item's events.
TEST_F(FilterControlRowsTest, ValueEditorsTakeTheItemsSettingsForFiltering) {
  auto* source = static_cast<TkxTextEditProperties*>(text->Properties());
  // Each setting here is the opposite of what the value editor should end up with, so a plain copy
  // of the source would fail the checks below.
  source->SetReadOnly(true);
  source->SetBeepOnError(true);
  source->Alignment()->SetHorz(taRightJustify);
  source->Buttons()->Add();
  TChangeHandler handler;
  source->OnChange = TNotifyEvent(&handler, &TChangeHandler::Changed);
  // Without an edit list the editor has no owner and belongs to the caller, which must free it.
  TkxCustomEdit* edit = CreateValueEditor(&TkxFilterTextEditHelper::StaticClass(), source, nullptr);
  ASSERT_TRUE(Is<TkxTextEdit>(edit));
  EXPECT_EQ(edit->Owner(), nullptr);
  TkxCustomEditProperties* p = edit->GetActiveProperties();
  EXPECT_FALSE(p->GetReadOnly());
  EXPECT_FALSE(p->BeepOnError());
  EXPECT_TRUE(p->ValidateOnEnter());
  EXPECT_EQ(p->Alignment()->Horz(), taLeftJustify);
  EXPECT_EQ(p->Buttons()->Count(), 0);
  EXPECT_FALSE(static_cast<bool>(p->OnChange));
  edit->Free();

  auto* dateSource = static_cast<TkxDateEditProperties*>(date->Properties());
  // A date editor drops down, so it keeps its buttons. The count is taken from the source and
  // compared, not written in as a number.
  const int dateButtons = dateSource->Buttons()->Count();
  // With a list, the editor is kept for reuse: a second call for the same adapter and source
  // returns the same editor and the list still counts one. The test does not free this editor,
  // because the list holds it.
  TkxInplaceEditList list;
  TkxCustomEdit* dateEdit =
      CreateValueEditor(&TkxFilterDateEditHelper::StaticClass(), dateSource, &list);
  ASSERT_TRUE(Is<TkxDateEdit>(dateEdit));
  auto* dp = static_cast<TkxDateEditProperties*>(dateEdit->GetActiveProperties());
  EXPECT_EQ(dp->Buttons()->Count(), dateButtons);
  EXPECT_EQ(dp->DateOnError(), deNull);
  EXPECT_EQ(dp->InputKind(), ikRegExpr);
  EXPECT_TRUE(dp->SaveTime());
  EXPECT_TRUE(dp->DateButtons().Contains(btnClear) && dp->DateButtons().Contains(btnToday));
  EXPECT_EQ(CreateValueEditor(&TkxFilterDateEditHelper::StaticClass(), dateSource, &list),
            dateEdit);
  EXPECT_EQ(list.Count(), 1);
}

// A check box is edited through a combo box with two entries, checked first and unchecked second.
// The adapter translates both ways between the entry index and the stored value: entry 0 stands
// for Y and Yes, entry 1 for N and No, and no selection for Null and an empty text.
TEST_F(FilterControlRowsTest, CheckBoxValuesAreAFixedListOfTwoTexts) {
  TkxCustomFilterEditHelperClass adapter = AdapterOf(check);
  auto* source = static_cast<TkxCheckBoxProperties*>(check->Properties());
  auto* combo = dynamic_cast<TkxComboBox*>(CreateValueEditor(adapter, source, nullptr));
  ASSERT_NE(combo, nullptr);
  combo->SetParent(form);
  auto* p = static_cast<TkxComboBoxProperties*>(combo->GetActiveProperties());
  EXPECT_EQ(p->DropDownListStyle(), lsFixedList);
  ASSERT_EQ(p->Items()->Count(), 2);
  EXPECT_EQ(p->Items()->Strings(0), "Yes");
  EXPECT_EQ(p->Items()->Strings(1), "No");
  EXPECT_TRUE(adapter->UsesValueText());

  struct Read {
    int index;
    Variant value;
    AnsiString text;
  } reads[] = {
      {-1, Null(), ""}, {0, Variant(AnsiString("Y")), "Yes"}, {1, Variant(AnsiString("N")), "No"}};
  for (const Read& r : reads) {
    combo->SetItemIndex(r.index);
    // Both results start as a question mark, so a call that leaves one of them unset cannot pass,
    // not even in the case that expects an empty text.
    AnsiString text = "?";
    Variant value = Variant(AnsiString("?"));
    adapter->ReadEditorValue(combo, source, text, value);
    EXPECT_TRUE(VarEqualsExact(value, r.value)) << r.index;
    EXPECT_EQ(text, r.text) << r.index;
  }
  struct Write {
    Variant value;
    int index;
  } writes[] = {{Variant(AnsiString("N")), 1}, {Variant(AnsiString("Y")), 0}, {Null(), -1}};
  for (const Write& w : writes) {
    // Moves the selection off the expected index first. For N, expected at 1, it starts at 0, and
    // for Y, expected at 0, it starts at 1. The write therefore has to change the index for the
    // check to pass.
    combo->SetItemIndex(w.index == 0 ? 1 : 0);
    adapter->WriteEditorValue(combo, source, w.value);
    EXPECT_EQ(combo->ItemIndex(), w.index) << VarToStr(w.value);
  }
  combo->Free();
}

// Like a check box, a radio group is edited through a combo box, here with one entry per item. The
// difference is the empty selection, which gives the group's default value and caption where the
// check box gives Null.
TEST_F(FilterControlRowsTest, RadioGroupValuesAreTheItemsCaptions) {
  TkxCustomFilterEditHelperClass adapter = AdapterOf(radio);
  auto* source = static_cast<TkxRadioGroupProperties*>(radio->Properties());
  auto* combo = dynamic_cast<TkxComboBox*>(CreateValueEditor(adapter, source, nullptr));
  ASSERT_NE(combo, nullptr);
  combo->SetParent(form);
  TStrings* items = static_cast<TkxComboBoxProperties*>(combo->GetActiveProperties())->Items();
  ASSERT_EQ(items->Count(), 3);
  EXPECT_EQ(items->Strings(2), "kind c");

  AnsiString text;
  Variant value;
  combo->SetItemIndex(-1);
  adapter->ReadEditorValue(combo, source, text, value);
  EXPECT_TRUE(VarEqualsExact(value, Variant(0)));
  EXPECT_EQ(text, "none");
  // Entry 1 is the second item, so it reads as 20 and kind b. Writing 30 goes the other way and
  // selects entry 2.
  combo->SetItemIndex(1);
  adapter->ReadEditorValue(combo, source, text, value);
  EXPECT_TRUE(VarEqualsExact(value, Variant(20)));
  EXPECT_EQ(text, "kind b");
  adapter->WriteEditorValue(combo, source, Variant(30));
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->Free();
}

// The codes at the edges of each range are checked. 0 and 27 lie outside the known operators and
// give an empty text instead of failing. 128 + 2 gives the text of code 2, so the added 128 does
// not affect the text.
TEST_F(FilterControlRowsTest, OperatorTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{0, ""},
               {1, "equals"},
               {8, "not like"},
               {9, "is blank"},
               {10, "is not blank"},
               {11, "between"},
               {14, "not in"},
               {15, "is yesterday"},
               {26, "is next year"},
               {27, ""},
               {128 + 2, "does not equal"}};
  for (const Case& c : cases) EXPECT_EQ(GetConditionOperatorText(c.code), c.text) << c.code;
  // The position in the array is the number of the Boolean operator, so the order of these texts
  // has to match the order of the operator kinds.
  const char* bools[] = {"AND", "OR", "NOT AND", "NOT OR"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetFilterBoolOperatorText(i), bools[i]) << i;
}

// ---------------------------------------------------------------------------
// Rows and criteria

// Blank conditions read as the builder's blank tests and are written back
// as equal and not equal with a Null value.
TEST_F(FilterControlRowsTest, BlankConditionsRoundTrip) {
  // Equal or not equal with Null is how a criteria stores a blank test. The display texts are left
  // empty here, and the checks at the end expect the builder to write the word blank instead.
  Filter()->AddItem(nullptr, text, foEqual, Null(), "");
  Filter()->AddItem(nullptr, number, foNotEqual, Null(), "");
  control->SetLinkComponent(view);
  // The root group takes row 0, so two conditions make three rows and condition i is found at row
  // i + 1.
  ASSERT_EQ(control->RowCount(), 3);
  struct Row {
    const char* item;
    TkxFilterConditionOperator op;
    const char* opText;
  } rows[] = {{"Name", copIsBlank, "is blank"}, {"Count", copIsNotBlank, "is not blank"}};
  for (int i = 0; i < 2; ++i) {
    TkxConditionViewInfo* row = Condition(i + 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ItemText, rows[i].item);
    EXPECT_EQ(row->Operator, rows[i].op);
    EXPECT_EQ(row->OperatorText, rows[i].opText);
    EXPECT_FALSE(row->HasValues());
    // A blank test shows no values, but the row still keeps one cell. Code that walks the cells
    // must ask HasValues and not rely on the count.
    EXPECT_EQ(row->Values->Count(), 1);
  }
  control->BuildCriteria();
  TkxFilterCriteriaItemList* root = control->Criteria()->Root();
  ASSERT_EQ(root->Count(), 2);
  const TkxFilterOperatorKind kinds[] = {foEqual, foNotEqual};
  TObject* items[] = {text, number};
  for (int i = 0; i < 2; ++i) {
    TkxFilterCriteriaItem* c = Written(root, i);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ItemLink(), items[i]);
    EXPECT_EQ(c->OperatorKind(), kinds[i]);
    EXPECT_TRUE(c->Value().IsNull());
    EXPECT_EQ(c->DisplayValue(), "blank");
  }
}

// A between pair is written in ascending order; an equal pair is swapped too.
TEST_F(FilterControlRowsTest, BetweenPairsAreWrittenInOrder) {
  // Values and texts are given separately to show that they move together. 9 and 3 with the texts
  // nine and three are written as 3 and 9 with three;nine. The pair 5 and 5 has nothing to sort,
  // but its texts come out as five-b;five-a, which shows the swap.
  struct Case {
    Variant first, second;
    const char* firstText;
    const char* secondText;
    int low, high;
    const char* display;
  } cases[] = {{Variant(9), Variant(3), "nine", "three", 3, 9, "three;nine"},
               {Variant(3), Variant(9), "three", "nine", 3, 9, "three;nine"},
               {Variant(5), Variant(5), "five-a", "five-b", 5, 5, "five-b;five-a"}};
  control->SetLinkComponent(view);
  for (const Case& c : cases) {
    // Empties the builder between cases, so the condition just added is item 0 of the written
    // criteria.
    control->Clear();
    TkxConditionViewInfo* row = AddCondition(number);
    // Selecting between gives the row its second cell, so it must come before the cells are
    // filled.
    row->SetOperator(copBetween, true);
    ASSERT_EQ(row->Values->Count(), 2);
    row->Values->Values(0)->Value = c.first;
    row->Values->Values(0)->ValueText = c.firstText;
    row->Values->Values(1)->Value = c.second;
    row->Values->Values(1)->ValueText = c.secondText;
    control->BuildCriteria();
    TkxFilterCriteriaItem* written = Written(control->Criteria()->Root(), 0);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->OperatorKind(), foBetween);
    const Variant& v = written->Value();
    ASSERT_TRUE(VarIsArray(v));
    // The bounds are read from the array instead of assuming that it starts at 0. A difference of
    // 1 means two elements.
    EXPECT_EQ(VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1), 1);
    EXPECT_EQ(v[VarArrayLowBound(v, 1)].AsInteger(), c.low);
    EXPECT_EQ(v[VarArrayHighBound(v, 1)].AsInteger(), c.high);
    EXPECT_EQ(written->DisplayValue(), c.display);
  }
}

// The criteria holds an in list as one array and one text joined with semicolons. Reading it
// splits both into a cell per element, so a;b;c gives three cells that each have their own value
// and text. Writing joins them again.
TEST_F(FilterControlRowsTest, InListsRoundTripThroughTheirTexts) {
  Variant list = VarListArrayCreate(Variant(AnsiString("a")));
  VarListArrayAddValue(list, Variant(AnsiString("b")));
  VarListArrayAddValue(list, Variant(AnsiString("c")));
  Filter()->AddItem(nullptr, text, foInList, list, "a;b;c");
  control->SetLinkComponent(view);
  TkxConditionViewInfo* row = Condition(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Operator, copInList);
  ASSERT_EQ(row->Values->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(VarToStr(row->Values->Values(i)->Value), AnsiString(1, char('a' + i)));
    EXPECT_EQ(row->Values->Values(i)->ValueText, AnsiString(1, char('a' + i)));
  }
  control->BuildCriteria();
  TkxFilterCriteriaItem* written = Written(control->Criteria()->Root(), 0);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->OperatorKind(), foInList);
  EXPECT_EQ(written->DisplayValue(), "a;b;c");
  ASSERT_TRUE(VarIsArray(written->Value()));
  EXPECT_EQ(VarArrayHighBound(written->Value(), 1) - VarArrayLowBound(written->Value(), 1), 2);
  // An empty text in a list is written as blank.
  row->Values->Values(1)->Value = Variant(AnsiString(""));
  // Only the value of the middle cell was changed and its text was not set again. The display
  // still turns to blank, so it is the empty value that decides here.
  control->BuildCriteria();
  EXPECT_EQ(Written(control->Criteria()->Root(), 0)->DisplayValue(), "a;blank;c");
}

// Groups keep their Boolean operators both ways; the rows list a group
// before its rows.
TEST_F(FilterControlRowsTest, NestedGroupsRoundTrip) {
  // Builds a tree three levels deep: the root is OR and holds the Name condition and a NOT AND
  // group, which holds the Count condition and a NOT OR group with the Date and Notes conditions.
  // Passing a null list to AddItem adds to the root.
  TkxDataFilterCriteria* f = Filter();
  f->Root()->SetBoolOperatorKind(fboOr);
  f->AddItem(nullptr, text, foLike, Variant(AnsiString("a%")), "a%");
  TkxFilterCriteriaItemList* outer = f->Root()->AddItemList(fboNotAnd);
  f->AddItem(outer, number, foGreater, Variant(3), "3");
  TkxFilterCriteriaItemList* inner = outer->AddItemList(fboNotOr);
  f->AddItem(inner, date, foToday, Null(), "");
  f->AddItem(inner, memo, foNotLike, Variant(AnsiString("x%")), "x%");
  control->SetLinkComponent(view);

  struct Row {
    int level;
    int boolOperator;  // -1 for conditions
    const char* text;  // the Boolean operator text or the item
  } rows[] = {{0, fboOr, "OR"},        {1, -1, "Name"}, {1, fboNotAnd, "NOT AND"}, {2, -1, "Count"},
              {2, fboNotOr, "NOT OR"}, {3, -1, "Date"}, {3, -1, "Notes"}};
  // Three groups and four conditions give seven rows. Each group is followed directly by its
  // contents one level deeper, so the level alone tells where a row belongs.
  ASSERT_EQ(control->RowCount(), 7);
  for (int i = 0; i < 7; ++i) {
    TkxCustomRowViewInfo* row = control->Rows(i);
    EXPECT_EQ(row->Level, rows[i].level) << i;
    if (rows[i].boolOperator >= 0) {
      auto* group = dynamic_cast<TkxGroupViewInfo*>(row);
      ASSERT_NE(group, nullptr) << i;
      EXPECT_EQ(group->BoolOperator, rows[i].boolOperator) << i;
      EXPECT_EQ(GetFilterBoolOperatorText(group->BoolOperator), rows[i].text) << i;
    } else {
      ASSERT_NE(Condition(i), nullptr) << i;
      EXPECT_EQ(Condition(i)->ItemText, rows[i].text) << i;
    }
  }
  EXPECT_EQ(Condition(5)->Operator, copToday);
  EXPECT_FALSE(Condition(5)->HasValues());

  // The caption and the text are taken from the view's criteria before the builder writes its own,
  // to compare with later. The caption is checked against the builder's criteria, the text after
  // the trip through the stream.
  const AnsiString caption = f->GetFilterCaption();
  const AnsiString filterText = f->GetFilterText();
  control->BuildCriteria();
  TkxFilterControlCriteria* c = control->Criteria();
  EXPECT_EQ(c->GetFilterCaption(), caption);
  EXPECT_EQ(c->Root()->BoolOperatorKind(), fboOr);
  // Item 0 of the root is the Name condition, so the nested group is item 1. The same holds one
  // level down, where the Count condition comes first.
  auto* writtenOuter = dynamic_cast<TkxFilterCriteriaItemList*>(c->Root()->Items(1));
  ASSERT_NE(writtenOuter, nullptr);
  EXPECT_EQ(writtenOuter->BoolOperatorKind(), fboNotAnd);
  auto* writtenInner = dynamic_cast<TkxFilterCriteriaItemList*>(writtenOuter->Items(1));
  ASSERT_NE(writtenInner, nullptr);
  EXPECT_EQ(writtenInner->BoolOperatorKind(), fboNotOr);
  EXPECT_EQ(Written(writtenInner, 1)->GetItemDisplayName(), "Notes");

  // The builder's stream names the items as the view's own criteria does.
  TMemoryStream stream;
  c->WriteData(&stream);
  // Writing leaves the position at the end, so it goes back to the start before reading. The
  // view's criteria is cleared as well, so the text compared at the end can only come from the
  // stream.
  stream.SetPosition(0);
  f->Clear();
  f->ReadData(&stream);
  EXPECT_EQ(f->GetFilterText(), filterText);
}

// The steps run one after another on the same row, each starting from the cells the previous one
// left. Going from a list of three to between drops c, and equals drops b. A blank test empties
// the one remaining cell, so the a does not come back when not between asks for two cells: both
// are Null.
TEST_F(FilterControlRowsTest, ChangingTheOperatorKeepsTheCellsThatFit) {
  control->SetLinkComponent(view);
  TkxConditionViewInfo* row = AddCondition(text);
  row->SetOperator(copInList, true);
  row->Values->Values(0)->Value = Variant(AnsiString("a"));
  // A new row already has its first cell, filled above, so only two more are added.
  for (const char* v : {"b", "c"}) row->Values->AddValue()->Value = Variant(AnsiString(v));
  struct Step {
    TkxFilterConditionOperator op;
    std::vector<AnsiString> values;  // "-" for Null
  } steps[] = {{copBetween, {"a", "b"}},
               {copEqual, {"a"}},
               {copNotInList, {"a"}},
               {copIsBlank, {"-"}},
               {copNotBetween, {"-", "-"}}};
  for (const Step& s : steps) {
    row->SetOperator(s.op, true);
    std::vector<AnsiString> values;
    for (int i = 0; i < row->Values->Count(); ++i) {
      const Variant& v = row->Values->Values(i)->Value;
      values.push_back(v.IsNull() ? AnsiString("-") : VarToStr(v));
    }
    EXPECT_EQ(values, s.values) << GetConditionOperatorText(s.op);
  }
}

// A new condition selects like on a text item and the lowest code elsewhere;
// a criteria without like never offers it.
TEST_F(FilterControlRowsTest, NewConditionsChooseTheirDefaultOperator) {
  control->SetLinkComponent(view);
  // The default follows from the operators left for the column. Memo offers codes 7 to 10, and
  // without like and not like the lowest left is 9, is blank. Masked text never offered like, so
  // it starts with equals even while the criteria supports it.
  struct Case {
    TkxGridColumn* column;
    bool supportedLike;
    TkxFilterConditionOperator op;
  } cases[] = {{text, true, copLike},    {number, true, copEqual}, {memo, true, copLike},
               {masked, true, copEqual}, {date, true, copEqual},   {text, false, copEqual},
               {memo, false, copIsBlank}};
  for (const Case& c : cases) {
    control->Clear();
    // Set before the condition is added, because the row settles its operators when it gets its
    // item.
    control->Criteria()->SetSupportedLike(c.supportedLike);
    TkxConditionViewInfo* row = AddCondition(c.column);
    EXPECT_EQ(row->Operator, c.op) << c.column->Caption() << " " << c.supportedLike;
    // Count uses the text adapter, whose own set includes both like operators. They are still
    // missing on this row, so the integer type of the column takes them out even when the criteria
    // supports them.
    if (!c.supportedLike || c.column == number) {
      EXPECT_FALSE(row->SupportedOperators.Contains(copLike)) << c.column->Caption();
      EXPECT_FALSE(row->SupportedOperators.Contains(copNotLike)) << c.column->Caption();
    }
    EXPECT_EQ(row->Values->Count(), 1);
    EXPECT_TRUE(row->IsValid());
  }
  // The last case switched like off, so it is turned back on for the part that follows.
  control->Criteria()->SetSupportedLike(true);

  // Another item takes that item's editor and fresh values.
  control->Clear();
  TkxConditionViewInfo* row = AddCondition(text);
  row->Values->Values(0)->Value = Variant(AnsiString("x"));
  // Moving the row to the date column replaces everything tied to the old item: adapter, editor
  // properties, value type and operator. The x typed for the text column is dropped, since it
  // would mean nothing to a date.
  row->SetItemIndex(LinkIndex(date));
  EXPECT_EQ(row->ItemText, "Date");
  EXPECT_EQ(row->ItemLink, date);
  EXPECT_EQ(row->EditorHelper, &TkxFilterDateEditHelper::StaticClass());
  EXPECT_TRUE(Is<TkxDateEditProperties>(row->EditorProperties));
  EXPECT_EQ(row->ValueType, &TkxDateTimeValueType::StaticClass());
  EXPECT_EQ(row->Operator, copEqual);
  ASSERT_EQ(row->Values->Count(), 1);
  EXPECT_TRUE(row->Values->Values(0)->Value.IsNull());
}

// The conditions go straight into the builder's own criteria, since the view's criteria would not
// be the one to hold a column of another view. BuildRows then has to find a place in the link for
// each item and fails on the second.
TEST_F(FilterControlRowsTest, ACriteriaOnAnItemTheLinkLacksCannotBeBuilt) {
  control->SetLinkComponent(view);
  TkxGridTableView* other =
      static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
  TkxGridColumn* foreign = other->CreateColumn();
  TkxFilterControlCriteria* c = control->Criteria();
  // This item can be built and comes first, so one row already exists when the next item fails.
  // That makes the two rows counted below: the root and Name.
  c->AddItem(nullptr, text, foEqual, Variant(AnsiString("a")), "a");
  c->AddItem(nullptr, foreign, foEqual, Variant(AnsiString("b")), "b");
  try {
    control->BuildRows();
    ADD_FAILURE() << "no error";
  } catch (const EkxFilterControlError& e) {
    EXPECT_EQ(e.Message(), "Can't build filter from source");
  }
  // The rows made before the failure stay until the rows are cleared.
  ASSERT_EQ(control->RowCount(), 2);
  EXPECT_EQ(Condition(1)->ItemText, "Name");
  control->ClearRows();
  // Clearing removes the conditions but keeps the root group, so the row count goes back to 1 and
  // not to 0.
  EXPECT_EQ(control->RowCount(), 1);
  EXPECT_EQ(control->Root()->RowCount(), 0);
  // Without a link no condition can be built.
  control->SetLinkComponent(nullptr);
  // The same Name condition was built without trouble above. It fails now because there is no link
  // left to look the column up in.
  c->AddItem(nullptr, text, foEqual, Variant(AnsiString("a")), "a");
  EXPECT_THROW(control->BuildRows(), EkxFilterControlError);
}

// A row without an item text is incomplete: the rows tell which, and the
// criteria keeps what it had.
TEST_F(FilterControlRowsTest, IncompleteRowsLeaveTheCriteriaAsItWas) {
  // The empty caption gives the row an empty item text, which makes it incomplete. The column is
  // added before linking, so the link lists it.
  TkxGridColumn* untitled =
      AddColumn("", &TkxTextEditProperties::StaticClass(), &TkxStringValueType::StaticClass());
  Filter()->AddItem(nullptr, text, foEqual, Variant(AnsiString("a")), "a");
  control->SetLinkComponent(view);
  const AnsiString before = control->Criteria()->GetFilterText();
  // An empty text would make the later comparison pass without proving anything.
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(control->IsValid());
  EXPECT_EQ(control->FirstInvalidRow(), nullptr);

  // The incomplete row is followed by a complete one. BuildCriteria must then write neither of
  // them, since writing the complete part would silently change the meaning of the filter.
  TkxConditionViewInfo* row = AddCondition(untitled);
  AddCondition(number);
  EXPECT_FALSE(control->IsValid());
  EXPECT_EQ(control->FirstInvalidRow(), row);
  control->BuildCriteria();
  EXPECT_EQ(control->Criteria()->GetFilterText(), before);

  // Moving the row to a column with a caption completes it. The next build writes the original
  // condition and the two added ones, which makes three.
  row->SetItemIndex(LinkIndex(memo));
  EXPECT_TRUE(control->IsValid());
  control->BuildCriteria();
  EXPECT_EQ(control->Criteria()->Root()->Count(), 3);
}

// Without a link a new condition has no item and the control no items.
TEST_F(FilterControlRowsTest, WithoutALinkRowsHaveNoItem) {
  EXPECT_FALSE(control->HasItems());
  // Created directly and not through AddCondition, which would look the column up in the link and
  // set an item index.
  auto* row = Create<TkxConditionViewInfo>(control, nullptr, control->Root());
  control->RebuildRowList();
  // The index is 0 although there is no item, so it cannot tell whether a condition has one. The
  // empty item text does that, and it is also what makes the row invalid.
  EXPECT_EQ(row->ItemIndex, 0);
  EXPECT_TRUE(row->ItemText.empty());
  EXPECT_EQ(row->EditorHelper, &TkxFilterTextEditHelper::StaticClass());
  EXPECT_FALSE(row->IsValid());
  // Setting the link again, even to the null it already is, clears the conditions and leaves the
  // root.
  control->SetLinkComponent(nullptr);
  EXPECT_EQ(control->RowCount(), 1);
  EXPECT_EQ(control->Root()->RowCount(), 0);
}

// Each kind adjusts the editor it derives from the item's settings.
TEST_F(FilterControlRowsTest, EachAdapterAdjustsItsEditorsSettings) {
  // Creates new properties of the same class as the source and lets the adapter fill them. Because
  // the class is the same, callers can cast the result to the type they passed in. The result has
  // no owner and is freed at the end of the test.
  auto prepare = [](TkxCustomFilterEditHelperClass AAdapter, TkxCustomEditProperties* ASource) {
    auto* target =
        static_cast<TkxCustomEditPropertiesClass>(ASource->ClassType())->CreateProperties(nullptr);
    AAdapter->PrepareEditorProperties(target, ASource, true);
    return target;
  };

  auto* combo = Create<TkxComboBoxProperties>(nullptr);
  // These five settings differ from what the filter editor should get, so the checks show that the
  // adapter sets them itself and does not copy them: 20 rows become 7, and the fixed list becomes
  // one that can be typed into.
  combo->SetDropDownRows(20);
  combo->SetDropDownListStyle(lsFixedList);
  combo->SetImmediateDropDown(true);
  combo->SetRevertable(true);
  combo->SetPopupAlignment(taRightJustify);
  auto* c =
      static_cast<TkxComboBoxProperties*>(prepare(&TkxFilterComboBoxHelper::StaticClass(), combo));
  EXPECT_EQ(c->DropDownRows(), 7);
  EXPECT_EQ(c->DropDownListStyle(), lsEditList);
  EXPECT_FALSE(c->ImmediateDropDown());
  EXPECT_FALSE(c->Revertable());
  EXPECT_EQ(c->PopupAlignment(), taLeftJustify);

  auto* images = Create<TkxImageComboBoxProperties>(nullptr);
  // Switched off here to show that the adapter turns descriptions back on. Image combos also stay
  // a fixed list, unlike the plain combo above.
  images->SetShowDescriptions(false);
  auto* i = static_cast<TkxImageComboBoxProperties*>(
      prepare(&TkxFilterImageComboBoxHelper::StaticClass(), images));
  EXPECT_EQ(i->DropDownListStyle(), lsFixedList);
  EXPECT_TRUE(i->ImmediateDropDown());
  EXPECT_TRUE(i->ShowDescriptions());

  auto* l = static_cast<TkxLookupComboBoxProperties*>(
      prepare(&TkxFilterLookupComboBoxHelper::StaticClass(), lookup->Properties()));
  EXPECT_EQ(l->DropDownListStyle(), lsFixedList);
  EXPECT_TRUE(l->IncrementalFiltering());
  EXPECT_TRUE(l->DropDownSizeable());
  EXPECT_TRUE(l->DropDownAutoSize());

  auto* spin = Create<TkxSpinEditProperties>(nullptr);
  spin->SetCanEdit(false);
  auto* sp =
      static_cast<TkxSpinEditProperties*>(prepare(&TkxFilterSpinEditHelper::StaticClass(), spin));
  EXPECT_TRUE(sp->CanEdit());

  auto* currency = Create<TkxCurrencyEditProperties>(nullptr);
  // Limits meant for data entry must not restrict a filter value, so 5 and 10 both come back as 0.
  // Null is allowed again too, and its text is emptied.
  currency->SetMinValue(5);
  currency->SetMaxValue(10);
  currency->SetNullable(false);
  currency->SetNullString("n/a");
  auto* cu = static_cast<TkxCurrencyEditProperties*>(
      prepare(&TkxFilterCurrencyEditHelper::StaticClass(), currency));
  EXPECT_EQ(cu->MinValue(), 0);
  EXPECT_EQ(cu->MaxValue(), 0);
  EXPECT_TRUE(cu->Nullable());
  EXPECT_EQ(cu->NullString(), "");

  auto* calc = Create<TkxCalcEditProperties>(nullptr);
  auto* ca =
      static_cast<TkxCalcEditProperties*>(prepare(&TkxFilterCalcEditHelper::StaticClass(), calc));
  EXPECT_TRUE(ca->QuickClose());

  // A typed mask selects nothing on entry; a pattern mask takes the extended form.
  auto* pattern = Create<TkxMaskEditProperties>(nullptr);
  pattern->SetMaskKind(emkRegExpr);
  pattern->SetEditMask("\\d+");
  auto* pa = static_cast<TkxMaskEditProperties*>(
      prepare(&TkxFilterMaskEditHelper::StaticClass(), pattern));
  EXPECT_EQ(pa->MaskKind(), emkRegExprEx);
  EXPECT_FALSE(pa->AutoSelect());
  auto* ma = static_cast<TkxMaskEditProperties*>(
      prepare(&TkxFilterMaskEditHelper::StaticClass(), masked->Properties()));
  EXPECT_EQ(ma->MaskKind(), emkStandard);
  EXPECT_FALSE(ma->AutoSelect());

  // Drop-down and spin editors keep their buttons; the MRU list is never offered.
  EXPECT_TRUE(TkxFilterComboBoxHelper::StaticClass().KeepsButtons(combo));
  EXPECT_TRUE(TkxFilterSpinEditHelper::StaticClass().KeepsButtons(spin));
  EXPECT_FALSE(TkxFilterTextEditHelper::StaticClass().KeepsButtons(text->Properties()));
  auto* mru = Create<TkxMRUEditProperties>(nullptr);
  EXPECT_FALSE(TkxFilterMRUEditHelper::StaticClass().KeepsButtons(mru));

  // Frees the sources and results made here, as none has an owner. The lookup and masked sources
  // are missing from the list on purpose: they belong to their columns, and only the copies made
  // from them are freed.
  for (TkxCustomEditProperties* p : std::initializer_list<TkxCustomEditProperties*>{
           combo, c, images, i, l, spin, sp, currency, cu, calc, ca, pattern, pa, ma, mru})
    p->Free();
}

// A time value editor starts at midnight each time it is prepared.
TEST_F(FilterControlRowsTest, TimeEditorsStartAtMidnight) {
  auto* source = Create<TkxTimeEditProperties>(nullptr);
  TkxInplaceEditList list;
  TkxCustomFilterEditHelperClass adapter = GetFilterAdapterRegistry()->Find(source->ClassType());
  auto* edit = dynamic_cast<TkxTimeEdit*>(CreateValueEditor(adapter, source, &list));
  ASSERT_NE(edit, nullptr);
  // A time is a fraction of a day, so 0.5 is noon. The second call returns the same editor from
  // the list, and the time of 0 shows that it was prepared anew and not just handed back.
  edit->SetTime(0.5);
  EXPECT_EQ(CreateValueEditor(adapter, source, &list), edit);
  EXPECT_EQ(edit->Time(), 0);
  source->Free();
}

// A condition that moves to another item drops the value editor of the old one.
TEST_F(FilterControlRowsTest, AnotherItemDropsTheActiveValueEditor) {
  control->SetLinkComponent(view);
  TkxConditionViewInfo* row = AddCondition(text);
  EXPECT_EQ(control->Root()->Caption, "applies to the following conditions");
  EXPECT_EQ(control->Root()->ButtonCaption, "Filter");
  EXPECT_EQ(row->ButtonCaption, "...");
  // The editor is made through the control's own list, so the row can drop it from there when its
  // item changes.
  control->SetActiveEditor(
      CreateValueEditor(row->EditorHelper, row->GetItemProperties(), control->EditList()));
  ASSERT_EQ(control->EditList()->Count(), 1);
  // Selecting the item the row already has changes nothing, so the editor stays.
  row->SetItemIndex(LinkIndex(text));
  EXPECT_EQ(control->EditList()->Count(), 1);
  // Name and Count have the same editor kind, yet the editor is still dropped: a change of item is
  // enough. The active editor is reset as well, so the control is not left pointing at an editor
  // that is gone.
  row->SetItemIndex(LinkIndex(number));
  EXPECT_EQ(control->EditList()->Count(), 0);
  EXPECT_EQ(control->ActiveEditor(), nullptr);
}

}  // namespace filter_control_rows_tests
