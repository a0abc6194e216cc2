// Check boxes and the radio-button rule.
#include "RecordingTree.h"

namespace tree_tests {
namespace {

// One row of the table: siblings given as letter, type (c check box, t three
// state, r radio) and state (0, 1, 2 grayed); the operation on one of them;
// the states afterwards.
struct CheckCase {
  const char* what;
  bool underParent;   // siblings under an item instead of at the top level
  const char* types;  // one letter per sibling
  const char* before;
  int target;
  bool value;
  const char* after;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

class CheckBoxTest : public TreeTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckBoxTest, SetCheckedFollowsTheRadioRule) {
  const CheckCase& c = GetParam();
  TKlTreeItem* parent = c.underParent ? Add(nullptr, "P") : nullptr;
  std::vector<TKlTreeItem*> siblings;
  const char* names[] = {"S0", "S1", "S2", "S3", "S4"};
  for (int i = 0; c.types[i]; ++i) {
    TKlTreeItem* s = Add(parent, names[i]);
    s->SetCheckBoxType(c.types[i] == 'r'   ? cbtRadioButton
                       : c.types[i] == 't' ? cbtThreeState
                                           : cbtCheckBox);
    s->SetCheckBoxState(static_cast<TCheckBoxState>(c.before[i] - '0'));
    s->SetShowCheckBox(true);
    siblings.push_back(s);
  }
  // A radio item elsewhere in the tree is in another group.
  TKlTreeItem* other = Add(Add(nullptr, "Q"), "R");
  other->SetCheckBoxType(cbtRadioButton);
  other->SetChecked(true);
  tree->Take();

  siblings[c.target]->SetChecked(c.value);
  std::string after;
  for (TKlTreeItem* s : siblings) after += static_cast<char>('0' + s->CheckBoxState());
  EXPECT_EQ(after, c.after);
  EXPECT_TRUE(other->GetChecked());
  for (const std::string& entry : tree->Take()) {
    EXPECT_FALSE(entry.starts_with("change") || entry.starts_with("selected"))
        << "event fired: " << entry;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBoxTest,
    ::testing::Values(CheckCase{"CheckBox", true, "ccc", "010", 0, true, "110"},
                      CheckCase{"UncheckCheckBox", true, "ccc", "010", 1, false, "000"},
                      CheckCase{"ThreeStateFromGrayed", true, "tc", "20", 0, true, "10"},
                      CheckCase{"UncheckGrayedStaysGrayed", true, "tc", "21", 0, false, "21"},
                      CheckCase{"RadioUnchecksCheckedRadioSiblingsOnly", true, "rrrtc", "01211", 0,
                                true, "10211"},
                      CheckCase{"RadioAtTopLevelIsOneGroup", false, "rrr", "010", 2, true, "001"},
                      CheckCase{"UncheckRadioTouchesNobody", true, "rrc", "101", 0, false, "001"},
                      CheckCase{"CheckedRadioAgainNothing", true, "rr", "10", 0, true, "10"},
                      CheckCase{"GrayedRadioCheckedUnchecksOthers", true, "rr", "21", 0, true,
                                "10"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.what); });

TEST_F(TreeTest, CheckBoxRedrawGoesToTheMainColumnWithColumns) {
  BuildThreeLevels();
  TKlTreeItem* f = Item("F");  // row 5 in the recording view
  f->SetShowCheckBox(true);
  tree->Take();
  f->SetChecked(true);
  EXPECT_EQ(tree->Take(), (std::vector<std::string>{"redraw 0..200 row 5", "update view"}));
  tree->showColumns = true;
  tree->mainTreeColumn = 1;
  tree->leftPosition = 10;
  f->SetCheckBoxState(cbGrayed);
  EXPECT_EQ(tree->Take(), (std::vector<std::string>{"redraw 40..90 row 5", "update view"}));
  // Inside a bracket the row waits for its end.
  tree->SetUpdating(true);
  f->SetChecked(true);
  EXPECT_EQ(tree->Take(), (std::vector<std::string>{"redraw 40..90 row 5", "U"}));
  tree->SetUpdating(false);
  // No check box shown: nothing to redraw.
  f->SetShowCheckBox(false);
  tree->Take();
  f->SetChecked(false);
  EXPECT_TRUE(tree->Take().empty());
  f->SetShowCheckBox(true);
  tree->showCheckboxes = false;
  tree->Take();
  f->SetChecked(true);
  EXPECT_TRUE(tree->Take().empty());
}

TEST_F(TreeTest, ShowCheckBoxResizesTheMainColumn) {
  BuildThreeLevels();
  TKlTreeItem* a = Item("A");
  a->SetShowCheckBox(true);
  EXPECT_EQ(tree->Take(), (std::vector<std::string>{"autosize pending", "calc width",
                                                    "redraw 0..200 row 0", "update view"}));
  a->SetShowCheckBox(true);
  EXPECT_TRUE(tree->Take().empty());
  tree->showColumns = true;
  a->SetShowCheckBox(false);
  EXPECT_EQ(tree->Take(),
            (std::vector<std::string>{"autosize 0", "redraw 0..200 row 0", "update view"}));
  tree->showCheckboxes = false;
  a->SetShowCheckBox(true);
  EXPECT_TRUE(a->ShowCheckBox());
  EXPECT_TRUE(tree->Take().empty());
}

}  // namespace
}  // namespace tree_tests
