// Combo boxes and popup editors on a shown form: helpers to fill, open and
// find the list of a combo box. The combo box unit's registration runs once
// for the whole test program.
#pragma once

#include "kxComboBox.h"
#include "kxDropDownEditFixture.h"
#include "kxPopupEdit.h"

namespace combo_fixture {

using namespace drop_down_fixture;

class ComboUnitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { units_.Initialize(); }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{kxComboBoxUnit}};
};

inline const auto* const comboUnit = ::testing::AddGlobalTestEnvironment(new ComboUnitEnvironment);

// Counts the combo box's clicks.
class TClickLog : public TObject {
  KL_CLASS(TClickLog, TObject)
 public:
  void Click(TObject*) { ++clicks; }
  int clicks = 0;
};

class ComboTest : public DropDownTest {
 protected:
  TkxComboBox* NewCombo(std::vector<AnsiString> AItems, int ATop = 10, int AWidth = 150) {
    auto* c = Create<TkxComboBox>(form);
    c->SetParent(form);
    c->SetBounds(10, ATop, AWidth, 24);
    c->HandleNeeded();
    TStrings* items = c->Properties()->Items();
    items->Clear();
    for (const AnsiString& s : AItems) items->Add(s);
    c->OnClick = TNotifyEvent(&clickLog, &TClickLog::Click);
    return c;
  }
  static std::vector<AnsiString> Numbered(int ACount) {
    std::vector<AnsiString> items;
    for (int i = 0; i < ACount; ++i) items.push_back("item " + IntToStr(i));
    return items;
  }
  static bool OpenCombo(TkxCustomComboBox* ACombo) {
    ACombo->DropDown();
    return PumpUntil([ACombo] { return ACombo->HasPopupWindow(); }, 30000);
  }
  static TkxComboBoxListBox* ListOf(TkxCustomComboBox* ACombo) {
    return ACombo->GetLookupDataObject()->ComboList();
  }
  // The height of row AIndex as the list window keeps it.
  static int RowHeight(TkxComboBoxListBox* AList, int AIndex) {
    return static_cast<int>(SendMessageA(AList->Handle(), LB_GETITEMHEIGHT, AIndex, 0));
  }
  static bool HasVerticalBar(TWinControl* AControl) {
    return (GetWindowLongA(AControl->Handle(), GWL_STYLE) & WS_VSCROLL) != 0;
  }

  TClickLog clickLog;
};

}  // namespace combo_fixture
