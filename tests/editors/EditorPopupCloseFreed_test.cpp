// A popup editor whose popup is open when the user clicks the edit beside
// it, and whose focus handler frees the editor or its form: hiding the popup
// moves the focus and runs the handler, so the popup's close must end there.
// Freed memory is filled with a pattern meanwhile and access faults are
// counted; nothing may reach the program.
#include <string>

#include "../controls/PoisonOnFree.h"
#include "ExtCtrls.h"
#include "FreedMemoryPoison.h"
#include "RealMouse.h"
#include "kxComboBoxFixture.h"

namespace {

using namespace combo_fixture;

class TPopupFreer : public TObject {
  KL_CLASS(TPopupFreer, TObject)
 public:
  void Notify(TObject*) {
    if (++calls == 1) victim->Free();
  }
  TObject* victim = nullptr;
  int calls = 0;
};

// The popup editor's popup takes the focus: hiding it gives the focus back
// to the editor on its way to the edit beside, and the editor's
// OnFocusChanged runs inside the hide. (Its OnExit, and a combo box's popup,
// which keeps no focus, run their handlers after the close.)
struct TPopupCase {
  bool freesForm;
  std::string Name() const {
    return std::string("PopupEdit_OnFocusChanged_ByAClickBeside") +
           (freesForm ? "_FreesItsForm" : "_FreesItself");
  }
};

class EditorPopupCloseFreedTest : public ComboTest,
                                  public ::testing::WithParamInterface<TPopupCase> {
 protected:
  TkxPopupEdit* NewEditor() {
    auto* panel = Create<TPanel>(form);
    panel->SetParent(form);
    panel->SetBounds(200, 10, 140, 90);
    auto* e = Create<TkxPopupEdit>(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 150, 24);
    e->HandleNeeded();
    // The focus-taking popup's own message loop would hold the test.
    e->PopupWindow()->SetModalLoop(false);
    e->Properties()->SetPopupControl(panel);
    return e;
  }
};

TEST_P(EditorPopupCloseFreedTest, ThePopupsCloseEndsOnceTheHandlerFreedTheEditor) {
  const TPopupCase& c = GetParam();
  TkxPopupEdit* e = NewEditor();
  Enter(e);
  e->DropDown();
  ASSERT_TRUE(PumpUntil([e] { return e->HasPopupWindow(); }, 30000));
  TLiveToken alive(e), formAlive(form);
  TPopupFreer freer;
  freer.victim = c.freesForm ? static_cast<TObject*>(form) : e;
  const TNotifyEvent handler(&freer, &TPopupFreer::Notify);
  {
    poison_tests::TFaultCounter faults;
    TFreedMemoryPoison poison;
    e->OnFocusChanged = handler;
    real_mouse::TRealMouse mouse;
    mouse.Click(other, TPoint(10, 10));
    Pump();
    EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
  }
  EXPECT_EQ(freer.calls, 1) << "the handler ran once";
  EXPECT_FALSE(alive);
  EXPECT_EQ(static_cast<bool>(formAlive), !c.freesForm);
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
  if (!formAlive) form = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorPopupCloseFreedTest,
                         ::testing::Values(TPopupCase{false}, TPopupCase{true}),
                         [](const ::testing::TestParamInfo<TPopupCase>& AInfo) {
                           return AInfo.param.Name();
                         });

}  // namespace
