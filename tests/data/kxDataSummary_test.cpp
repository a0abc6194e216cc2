// Footer and group summaries of a data controller.
#include <string>
#include <vector>

#include "DataControllerFixture.h"
#include "DateUtils.h"
#include "FormatSettings.h"
#include "kxDataUtils.h"

namespace {

// Drives the footer and group summaries of a data controller and checks their values, formats and
// texts. The fixture links summary items to columns, and the tests fill records, set options and
// read results by item index or by row. Values are computed first and then formatted, with the
// item's own format or a default one, and a text event may change the result last. Group tests
// depend on which rows are visible, so expanding a group changes what a row index means. Two small
// handler classes record the events.
class TTextHandler : public TObject {
 public:
  // Appends to the text it is given, so the result shows the formatted text, whether the call was
  // for a footer, and whether the value was Null.
  void GetText(TkxDataSummaryItem*, const Variant& V, bool AIsFooter, AnsiString& AText) {
    AText = AText + (AIsFooter ? "|f" : "|g") + (VarIsNull(V) ? "|null" : "");
  }
};

class TAfterHandler : public TObject {
 public:
  void After(TkxDataSummary*) { ++Fired; }
  int Fired = 0;
};

}  // namespace

// Summary items are read back by the order in which they were added, so the first AddFooter call
// of a test makes item 0.
class SummaryTest : public DataControllerTest {
 protected:
  TkxDataSummary* summary() { return dc->Summary(); }
  TkxDataSummaryItem* AddFooter(TObject* AColumn, TkxSummaryKind AKind) {
    TkxDataSummaryItem* item = summary()->FooterSummaryItems()->Add();
    item->SetItemLink(AColumn);
    item->SetKind(AKind);
    return item;
  }
  // Counts 1, Null, 2.
  void FillWithNull() {
    Fill({{"a", 1}, {"b", 0}, {"c", 2}});
    // Fill takes plain numbers, so the Null is written afterwards over the 0 of record 1.
    dc->SetValue(1, 1, Null());
  }
  TScopedFormatSettings us_{TFormatSettings()};
};

TEST_F(SummaryTest, NullValuesCountUnlessIgnored) {
  FillWithNull();
  AddFooter(columns[1], skSum);
  AddFooter(columns[1], skCount);
  AddFooter(columns[1], skAverage);
  AddFooter(columns[1], skMin);
  AddFooter(columns[1], skMax);
  struct Case {
    bool ignoreNull;
    int count;
    double average;
  };
  // The sum is 3 either way. The Null record counts in the first case, giving 3 / 3 = 1.0, and is
  // left out in the second, giving 3 / 2 = 1.5. The minimum stays 1 in both, so a Null is not
  // taken for 0 there.
  for (const Case& c : {Case{false, 3, 1.0}, Case{true, 2, 1.5}}) {
    summary()->SetOptions(c.ignoreNull ? TkxSummaryOptions{soNullIgnore} : TkxSummaryOptions());
    EXPECT_EQ(3, static_cast<int>(summary()->GetFooterSummaryValue(0))) << c.ignoreNull;
    EXPECT_EQ(c.count, static_cast<int>(summary()->GetFooterSummaryValue(1))) << c.ignoreNull;
    EXPECT_DOUBLE_EQ(c.average, static_cast<double>(summary()->GetFooterSummaryValue(2)));
    EXPECT_EQ(1, static_cast<int>(summary()->GetFooterSummaryValue(3)));
    EXPECT_EQ(2, static_cast<int>(summary()->GetFooterSummaryValue(4)));
  }
  // The texts are read with Nulls still ignored, as the last case left it.
  EXPECT_EQ("3.00", summary()->GetFooterSummaryText(0));
  EXPECT_EQ("2", summary()->GetFooterSummaryText(1));
  EXPECT_EQ("AVG=1.50", summary()->GetFooterSummaryText(2));
  // Five items exist, so index 5 is past the end and gives Null, with no exception.
  EXPECT_TRUE(VarIsNull(summary()->GetFooterSummaryValue(5)));
}

TEST_F(SummaryTest, AllNullRecords) {
  Fill({{"a", 0}, {"b", 0}});
  dc->SetValue(0, 1, Null());
  dc->SetValue(1, 1, Null());
  AddFooter(columns[1], skSum);
  AddFooter(columns[1], skMin);
  // Without the option a sum over Nulls alone is 0, while a minimum has no value to show and is
  // Null.
  EXPECT_EQ(0, static_cast<int>(summary()->GetFooterSummaryValue(0)));
  EXPECT_TRUE(VarIsNull(summary()->GetFooterSummaryValue(1)));
  summary()->SetOptions({soNullIgnore});
  // With Nulls ignored no record is left to add up, so the sum is Null as well and its text is
  // empty.
  EXPECT_TRUE(VarIsNull(summary()->GetFooterSummaryValue(0)));
  EXPECT_EQ("", summary()->GetFooterSummaryText(0));
}

TEST_F(SummaryTest, AnItemWithoutAFieldStaysEmpty) {
  Fill({{"a", 1}});
  TkxDataSummaryItem* item = summary()->FooterSummaryItems()->Add();
  item->SetKind(skCount);
  // The result here is Empty, not Null: without a linked column nothing is computed, even for a
  // count.
  EXPECT_TRUE(VarIsEmpty(summary()->GetFooterSummaryValue(0)));
}

TEST_F(SummaryTest, AverageOfDatesIsADate) {
  // The column must hold dates before any are written to it.
  dc->ChangeValueTypeClass(2, &TkxDateTimeValueType::StaticClass());
  Fill({{"a", 1}, {"b", 2}});
  dc->SetValue(0, 2, VarFromDateTime(EncodeDate(2024, 1, 1)));
  dc->SetValue(1, 2, VarFromDateTime(EncodeDate(2024, 1, 3)));
  AddFooter(columns[2], skAverage);
  // The mean of January 1 and January 3 is January 2. It has to keep the date type, or it would be
  // shown as a plain number.
  Variant average = summary()->GetFooterSummaryValue(0);
  EXPECT_EQ(varDate, VarType(average));
  EXPECT_DOUBLE_EQ(EncodeDate(2024, 1, 2), VarToDateTime(average));
  EXPECT_EQ("AVG=1/2/2024", summary()->GetFooterSummaryText(0));
}

TEST_F(SummaryTest, DefaultFormats) {
  TkxDataSummaryItems* items = summary()->FooterSummaryItems();
  // Taken from the current settings, so the expected currency formats follow them.
  AnsiString currency = GetCurrencyDisplayFormat();
  struct Case {
    TVarType type;
    TkxSummaryKind kind;
    bool footer;
    std::string format;
  };
  // A numeric format has a positive and a negative part, so the prefix is repeated in both. In a
  // footer, sums and counts go without a prefix, while minimum, maximum and average keep theirs.
  // For dates only the prefix remains.
  const Case cases[] = {
      {varInteger, skNone, false, ""},
      {varInteger, skSum, false, "SUM=0.00;SUM=-0.00"},
      {varDouble, skSum, true, "0.00;-0.00"},
      {varInteger, skMin, true, "MIN=0.00;MIN=-0.00"},
      {varInteger, skMax, false, "MAX=0.00;MAX=-0.00"},
      {varInteger, skCount, false, "COUNT=0"},
      {varInteger, skCount, true, "0"},
      {varInteger, skAverage, true, "AVG=0.00;AVG=-0.00"},
      {varDate, skSum, false, "SUM="},
      {varDate, skSum, true, ""},
      {varDate, skMin, true, "MIN="},
      {varDate, skCount, false, "COUNT=0"},
      {varDate, skCount, true, "0"},
      {varDate, skAverage, false, "AVG="},
      {varCurrency, skSum, false, "SUM=" + currency + ";SUM=-" + currency},
      {varCurrency, skSum, true, currency + ";-" + currency},
      {varCurrency, skMax, true, "MAX=" + currency + ";MAX=-" + currency},
      {varCurrency, skCount, true, "0"},
      {varCurrency, skAverage, false, "AVG=" + currency + ";AVG=-" + currency},
  };
  for (const Case& c : cases) {
    // A starting text that is no valid result shows that the format is set even when it should be
    // empty.
    AnsiString format = "x";
    items->GetDefaultFormat(c.type, c.kind, format, c.footer);
    EXPECT_EQ(c.format, format) << c.type << " " << c.kind << " " << c.footer;
  }
}

TEST_F(SummaryTest, FormatValueUsesTheItemsFormatAndTheTextEvent) {
  Fill({{"a", -4}});
  TkxDataSummaryItem* item = AddFooter(columns[1], skSum);
  EXPECT_EQ("-4.00", summary()->GetFooterSummaryText(0));
  // The part after the semicolon is used for negative numbers, so -4 is shown as "(4)" without a
  // minus sign.
  item->SetFormat("0;(0)");
  EXPECT_EQ("(4)", summary()->GetFooterSummaryText(0));
  TTextHandler handler;
  // The event runs after formatting and receives "(4)", to which the handler adds its mark.
  item->OnGetText = TkxDataSummaryItemGetTextEvent(&handler, &TTextHandler::GetText);
  EXPECT_EQ("(4)|f", summary()->GetFooterSummaryText(0));
  // A Null formats to an empty text but still reaches the event, so only the handler's marks are
  // seen.
  EXPECT_EQ("|g|null", item->FormatValue(Null(), false));
  item->SetKind(skNone);
  // Without a summary kind the value is passed on as it is, with no prefix.
  EXPECT_EQ("x|g", item->FormatValue("x", false));
}

TEST_F(SummaryTest, MinAndMaxOfTextsShowTheTexts) {
  Fill({{"pear", 1}, {"apple", 2}, {"quince", 3}});
  // Only record 1 gets a text in this column; the other two stay Null.
  dc->SetValue(1, 2, "note");
  AddFooter(columns[0], skMin);
  AddFooter(columns[0], skMax);
  TkxDataSummaryItem* formatted = AddFooter(columns[0], skMax);
  // The quoted part is literal, and the text takes the place of the 0.
  formatted->SetFormat("'Last:' 0");
  AddFooter(columns[0], skCount);
  // Null texts take no part.
  AddFooter(columns[2], skMin);
  EXPECT_EQ("MIN=apple", summary()->GetFooterSummaryText(0));
  EXPECT_EQ("MAX=quince", summary()->GetFooterSummaryText(1));
  EXPECT_EQ("Last: quince", summary()->GetFooterSummaryText(2));
  EXPECT_EQ("3", summary()->GetFooterSummaryText(3));
  EXPECT_EQ("MIN=note", summary()->GetFooterSummaryText(4));
  // In a group row too.
  TkxDataSummaryItem* groupMax = summary()->DefaultGroupSummaryItems()->Add();
  groupMax->SetItemLink(columns[0]);
  groupMax->SetKind(skMax);
  // The numbers 1, 2 and 3 differ, so each record forms its own group. Row 1 is the group of 2,
  // whose only text is "apple".
  dc->ChangeGroupIndex(1, 0);
  EXPECT_EQ("(MAX=apple)", summary()->GetGroupSummaryText(1));
}

// Groups five records by the first column, with a sum as item 0 and a count as item 1. The groups
// start collapsed, so row 0 is group a and row 1 is group b.
class GroupSummaryTest : public SummaryTest {
 protected:
  void SetUp() override {
    // a: 1, 4, 5 (sum 10); b: 2, 3.
    Fill({{"a", 1}, {"b", 2}, {"a", 4}, {"b", 3}, {"a", 5}});
    TkxDataGroupSummaryItems* items = summary()->DefaultGroupSummaryItems();
    TkxDataSummaryItem* sum = items->Add();
    sum->SetItemLink(columns[1]);
    sum->SetKind(skSum);
    TkxDataSummaryItem* count = items->Add();
    count->SetItemLink(columns[1]);
    count->SetKind(skCount);
    dc->ChangeGroupIndex(0, 0);
  }
};

TEST_F(GroupSummaryTest, GroupRowTextJoinsTheItems) {
  EXPECT_EQ("(SUM=10.00, COUNT=3)", summary()->GetGroupSummaryText(0));
  EXPECT_EQ("(SUM=5.00, COUNT=2)", summary()->GetGroupSummaryText(1));
  EXPECT_EQ(10, static_cast<int>(summary()->GetGroupSummaryValueByRow(0, 0, 0)));
  // The last argument is the item index; only items 0 and 1 exist.
  EXPECT_TRUE(VarIsNull(summary()->GetGroupSummaryValueByRow(0, 0, 2)));

  TkxDataGroupSummaryItems* items = summary()->DefaultGroupSummaryItems();
  // Only the semicolon is given, and a blank still follows it in the joined text.
  items->SetSeparator(";");
  items->SetBeginText("");
  items->SetEndText("]");
  EXPECT_EQ("SUM=10.00; COUNT=3]", summary()->GetGroupSummaryText(0));
  // A footer-positioned item leaves the row text; the first text stands alone.
  items->Items(0)->SetPosition(spFooter);
  EXPECT_EQ("COUNT=3]", summary()->GetGroupSummaryText(0));
  EXPECT_EQ(0, summary()->GetGroupFooterItemIndex(0, columns[1]));
  // In the group footer the sum loses its prefix, "10.00" instead of "SUM=10.00".
  EXPECT_EQ("10.00", summary()->GetGroupFooterSummaryText(0, 0, 0));
  // A data row shows no group text.
  dc->ChangeExpanding(0, true, false);
  EXPECT_EQ("", summary()->GetGroupSummaryText(1));
}

TEST_F(GroupSummaryTest, SummaryGroupsTakeTheirItemsLevel) {
  TkxDataSummaryGroup* first = summary()->SummaryGroups()->Add();
  // The link ties this summary group to the first column. As the rows are grouped by that column,
  // level 0 uses its items instead of the default ones.
  first->Links()->Add()->SetItemLink(columns[0]);
  TkxDataSummaryItem* max = first->SummaryItems()->Add();
  max->SetItemLink(columns[1]);
  max->SetKind(skMax);
  EXPECT_EQ(first->SummaryItems(), summary()->GetGroupSummaryItems(0));
  // There is only one grouping level, so level 1 has no items to offer.
  EXPECT_EQ(nullptr, summary()->GetGroupSummaryItems(1));
  EXPECT_EQ("(MAX=5.00)", summary()->GetGroupSummaryText(0));

  // A second group linking the same item takes it from the first.
  TkxDataSummaryGroup* second = summary()->SummaryGroups()->Add();
  second->Links()->Add()->SetItemLink(columns[0]);
  EXPECT_EQ(nullptr, first->Links()->Items(0)->GetItemLink());
  EXPECT_EQ(second, summary()->SummaryGroups()->FindByItemLink(columns[0]));
  // The second group now serves this level but has no summary items, so the text is empty and the
  // defaults do not return.
  EXPECT_EQ("", summary()->GetGroupSummaryText(0));
}

TEST_F(SummaryTest, SelectedRecordsOnly) {
  Fill({{"a", 1}, {"b", 2}, {"a", 4}, {"b", 8}});
  AddFooter(columns[1], skSum);
  TkxDataSummaryItem* group = summary()->DefaultGroupSummaryItems()->Add();
  group->SetItemLink(columns[1]);
  group->SetKind(skSum);
  dc->SetMultiSelect(true);
  summary()->SetOptions({soSelectedRecords});
  dc->ChangeGroupIndex(0, 0);
  dc->FullExpand();
  // Rows: a, r0, r2, b, r1, r3; select record 2 (a, 4) and record 1 (b, 2).
  dc->ChangeRowSelection(2, true);
  dc->ChangeRowSelection(4, true);
  // The two selected records give 4 + 2 = 6. Each group adds up only its own selected record: 4
  // for a in row 0 and 2 for b in row 3.
  EXPECT_EQ(6, static_cast<int>(summary()->GetFooterSummaryValue(0)));
  EXPECT_EQ(4, static_cast<int>(summary()->GetGroupSummaryValueByRow(0, 0, 0)));
  EXPECT_EQ(2, static_cast<int>(summary()->GetGroupSummaryValueByRow(3, 0, 0)));
  dc->ClearSelection();
  // With nothing selected the sum is Null and not 0.
  EXPECT_TRUE(VarIsNull(summary()->GetFooterSummaryValue(0)));
}

TEST_F(SummaryTest, ChangesReachTheControllerAndTheAfterEventFires) {
  Fill({{"a", 1}});
  TAfterHandler handler;
  int& fired = handler.Fired;
  summary()->OnAfterSummary = TkxAfterSummaryEvent(&handler, &TAfterHandler::After);
  TkxDataSummaryItem* item = AddFooter(columns[1], skSum);
  // Outside an update block the event fires while the item is being set up; how often is left
  // open.
  EXPECT_GT(fired, 0);
  fired = 0;
  // Earlier notifications are removed so that only those from the update block are counted.
  control->Own.clear();
  // The two changes inside the block are held back, then lead to a single event and a single
  // layout notification.
  summary()->BeginUpdate();
  item->SetKind(skMax);
  item->SetFormat("0");
  EXPECT_EQ(0, fired);
  summary()->EndUpdate();
  EXPECT_EQ(1, fired);
  EXPECT_EQ(1u, control->Lines("layout").size());
  // Removing the item's column unlinks it.
  dc->RemoveItem(columns[1]);
  // The item itself stays in the list, without a link to the removed column.
  EXPECT_EQ(nullptr, item->GetItemLink());
}

TEST_F(SummaryTest, AssignCopiesDefinitionsToTheCorrespondingItems) {
  AddFooter(columns[1], skAverage)->SetFormat("0");
  summary()->SetOptions({soNullIgnore});
  auto* other = Create<TTestDataController>(nullptr);
  // The second controller gets the same columns in the same order, so that the copied links have
  // items to refer to.
  for (TTestColumn* c : columns) other->AddItem(c);
  other->Summary()->Assign(summary());
  TkxDataSummaryItem* copy = other->Summary()->FooterSummaryItems()->Items(0);
  EXPECT_EQ(skAverage, copy->Kind());
  EXPECT_EQ("0", copy->Format());
  EXPECT_EQ(columns[1], copy->GetItemLink());
  EXPECT_EQ(spFooter, copy->Position());
  EXPECT_TRUE(other->Summary()->Options().Contains(soNullIgnore));
  // The test created this controller itself, so it has to free it as well.
  other->Free();
}
