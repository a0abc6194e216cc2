// A popup or BLOB editor whose OnExit frees the editor or its form, left as
// a user or a program leaves it: by Tab or a click on the edit beside it, and
// with its popup open by a click beside or hidden from code (the popup closes
// and the focus leaves). What hides it, and what moves the focus, must end
// there. Freed memory is
// filled with a pattern meanwhile and access faults are counted (also those
// the message loop swallows); nothing may reach the program.
#include <string>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "../editors/RealMouse.h"
#include "../framework/FormsFixture.h"
#include "ExtCtrls.h"
#include "PopupEditForm.h"
#include "RealKeys.h"
#include "StdCtrls.h"
#include "kxBlobEdit.h"
#include "kxPopupEdit.h"

namespace editor_exit_freed_test {

enum TLeave { lvHide, lvTab, lvClickBeside };

struct TExitCase {
  bool blob, popupOpen, freesForm;
  TLeave leave;
  std::string Name() const {
    static const char* const leaves[] = {"HiddenByCode", "Tab", "ClickBeside"};
    return std::string(blob ? "BlobEdit" : "PopupEdit") + (popupOpen ? "_PopupOpen_" : "_") +
           leaves[leave] + (freesForm ? "_FreesItsForm" : "_FreesItself");
  }
};

std::vector<TExitCase> ExitCases() {
  std::vector<TExitCase> cases;
  for (bool blob : {false, true})
    for (bool open : {false, true})
      for (TLeave leave : {lvHide, lvTab, lvClickBeside}) {
        // Hidden with its popup closed, the editor keeps no focus to leave
        // (the form forgets it, OnExit comes not); Tab in an open popup stays
        // in the popup, and the BLOB editor keeps Tab for itself.
        if ((leave == lvHide) != open && leave != lvClickBeside) continue;
        if (blob && leave == lvTab) continue;
        for (bool form : {false, true}) cases.push_back({blob, open, form, leave});
      }
  return cases;
}

class TExitFreer : public TObject {
  KL_CLASS(TExitFreer, TObject)
 public:
  void Notify(TObject*) {
    if (++calls == 1) victim->Free();
  }
  TObject* victim = nullptr;
  int calls = 0;
};

class EditorExitFreedTest : public PopupEditFormTest,
                            public ::testing::WithParamInterface<TExitCase> {
 protected:
  void SetUp() override {
    PopupEditFormTest::SetUp();
    kxBlobEditUnit.Initialize();
  }
  void TearDown() override {
    kxBlobEditUnit.Finalize();
    PopupEditFormTest::TearDown();
  }
};

TEST_P(EditorExitFreedTest, LeavingTheEditorEndsOnceOnExitFreedIt) {
  const TExitCase& c = GetParam();
  const TPopupEditForm made = MakePopupEditForm([&](TForm* AForm) {
    return c.blob ? static_cast<TkxCustomPopupEdit*>(Create<TkxBlobEdit>(AForm))
                  : Create<TkxPopupEdit>(AForm);
  });
  TForm* form = made.form;
  TLiveToken formAlive(form);
  TPanel* panel = made.panel;
  TkxCustomPopupEdit* e = made.editor;
  TEdit* other = made.other;
  if (!c.blob) static_cast<TkxPopupEdit*>(e)->Properties()->SetPopupControl(panel);
  Application->ProcessMessages();
  real_mouse::TRealMouse mouse;
  mouse.Click(e->InnerControl(), TPoint(10, 8));
  ASSERT_TRUE(PumpUntil([e] { return e->Focused(); }, 10000));
  if (c.popupOpen) {
    e->DropDown();
    ASSERT_TRUE(PumpUntil([e] { return e->HasPopupWindow(); }, 10000));
  }
  TLiveToken alive(e);
  TExitFreer freer;
  freer.victim = c.freesForm ? static_cast<TObject*>(form) : e;
  {
    poison_tests::TFaultCounter faults;
    TFreedMemoryPoison poison;
    e->OnExit = TNotifyEvent(&freer, &TExitFreer::Notify);
    switch (c.leave) {
      case lvHide:
        e->Hide();
        break;
      case lvTab:
        KeyInput(VK_TAB, false);
        KeyInput(VK_TAB, true);
        break;
      case lvClickBeside:
        mouse.Click(other, TPoint(10, 10));
        break;
    }
    PumpUntil([&] { return freer.calls > 0; }, 5000);
    Application->ProcessMessages();
    // The program goes on with the form's other controls.
    if (formAlive) other->SetBounds(20, 250, 100, 24);
    Application->ProcessMessages();
    EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
  }
  EXPECT_EQ(freer.calls, 1) << "OnExit ran once";
  EXPECT_FALSE(alive);
  EXPECT_EQ(static_cast<bool>(formAlive), !c.freesForm);
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
  if (formAlive) form->Free();
  Application->ProcessMessages();
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorExitFreedTest, ::testing::ValuesIn(ExitCases()),
                         [](const ::testing::TestParamInfo<TExitCase>& AInfo) {
                           return AInfo.param.Name();
                         });

}  // namespace editor_exit_freed_test
