// A shown form with radio groups and radio buttons, the radio glyph measured
// once, and a recorder of the clicks and keys a group reports.
#pragma once

#include <windows.h>

#include "../framework/FormsFixture.h"
#include "ExtTestEnvironment.h"
#include "kxGroupBox.h"
#include "kxRadioGroup.h"

namespace radio_group_fixture {

class TRadioLog : public TObject {
  KL_CLASS(TRadioLog, TObject)
 public:
  void Click(TObject*) { ++clicks; }
  void Change(TObject*) { ++changes; }
  void KeyPress(TObject*, char& Key) { chars.push_back(Key); }
  void KeyDown(TObject*, WORD& Key, TShiftState) { keys.push_back(Key); }
  int clicks = 0;
  int changes = 0;
  std::vector<char> chars;
  std::vector<WORD> keys;
};

// Opens protected members to the tests.
class TTestRadioGroup : public TkxRadioGroup {
  KL_CLASS(TTestRadioGroup, TkxRadioGroup)
 public:
  using TkxRadioGroup::TkxRadioGroup;
};

// A button group that balances its columns as the button group does (the
// radio group keeps min(Columns, items) columns).
class TBalancedProperties : public TkxRadioGroupProperties {
  KL_CLASS(TBalancedProperties, TkxRadioGroupProperties)
 public:
  using TkxRadioGroupProperties::TkxRadioGroupProperties;
  int GetColumnCount() override { return TkxCustomButtonGroupProperties::GetColumnCount(); }
};
class TBalancedGroup : public TTestRadioGroup {
  KL_CLASS(TBalancedGroup, TTestRadioGroup)
 public:
  using TTestRadioGroup::TTestRadioGroup;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TBalancedProperties::StaticClass();
  }
};

class RadioGroupTest : public FormControlsTest {
 protected:
  static void SetUpTestSuite() {
    // The unit's start-up: the glyph measured, the properties registered.
    static const bool started = [] {
      InitializeRadioGroup();
      return true;
    }();
    (void)started;
  }
  void SetUp() override {
    FormControlsTest::SetUp();
    SetCursorPos(0, 0);
  }

  // A shown group with the captions given, Columns columns.
  template <class T = TTestRadioGroup>
  T* NewGroup(std::initializer_list<const char*> ACaptions, int AColumns = 1) {
    auto* g = Create<T>(form);
    g->SetParent(form);
    g->SetBounds(10, 10, 200, 120);
    g->Properties()->SetColumns(AColumns);
    for (const char* c : ACaptions) g->Properties()->Items()->Add()->SetCaption(c);
    ShowOnTop(form);
    g->HandleNeeded();
    g->OnClick = TNotifyEvent(&log, &TRadioLog::Click);
    return g;
  }
  static int FocusedIndex(TkxCustomRadioGroup* G) { return G->FocusedButtonIndex(); }

  TRadioLog log;
};

}  // namespace radio_group_fixture
