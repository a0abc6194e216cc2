// A style controller freed while it styles two editors: each style falls back
// to the default look, and a handler that this reaches (the first editor's
// look-and-feel changed) frees the editors' form. The controller's walk over
// its styles, and the first style's own fallback, end there. The same handler
// reached as an editor's style joins a controller ends the joining. Freed
// memory is filled with a pattern meanwhile and access faults are counted.
#include "../controls/PoisonOnFree.h"
#include "../framework/FormsFixture.h"
#include "FreedMemoryPoison.h"
#include "kxTextEdit.h"

namespace {

class TFormFreer : public TObject {
  KL_CLASS(TFormFreer, TObject)
 public:
  void Changed(TkxLookAndFeel*, TkxLookAndFeelValues) {
    if (++calls == 1) victim->Free();
  }
  TObject* victim = nullptr;
  int calls = 0;
};

TEST_F(FormsTest, AControllerFreedStopsTellingStylesWhoseEditorsAHandlerFreed) {
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(60, 60, 300, 200);
  // No form owns the controller: the handler frees the form, not it.
  auto* controller = Create<TkxEditStyleController>(nullptr);
  controller->Style()->LookAndFeel()->SetKind(lfStandard);
  TkxTextEdit* edits[2];
  for (int i = 0; i < 2; ++i) {
    edits[i] = Create<TkxTextEdit>(form);
    edits[i]->SetParent(form);
    edits[i]->SetBounds(10, 10 + 40 * i, 180, 24);
    edits[i]->Style()->SetStyleController(controller);
  }
  form->Show();
  Application->ProcessMessages();
  TLiveToken formAlive(form), second(edits[1]);
  TFormFreer freer;
  freer.victim = form;
  edits[0]->Style()->LookAndFeel()->OnChanged =
      TkxLookAndFeelChangedEvent(&freer, &TFormFreer::Changed);
  {
    poison_tests::TFaultCounter faults;
    TFreedMemoryPoison poison;
    controller->Free();
    Application->ProcessMessages();
    EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
  }
  EXPECT_EQ(freer.calls, 1);
  EXPECT_FALSE(formAlive);
  EXPECT_FALSE(second);
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
  if (formAlive) form->Free();
}

TEST_F(FormsTest, AStyleJoiningAControllerStopsOnceAHandlerFreedItsEditor) {
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(60, 60, 300, 200);
  auto* controller = Create<TkxEditStyleController>(nullptr);
  controller->Style()->LookAndFeel()->SetKind(lfStandard);
  auto* edit = Create<TkxTextEdit>(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 180, 24);
  form->Show();
  Application->ProcessMessages();
  TLiveToken formAlive(form);
  TFormFreer freer;
  freer.victim = form;
  edit->Style()->LookAndFeel()->OnChanged =
      TkxLookAndFeelChangedEvent(&freer, &TFormFreer::Changed);
  {
    poison_tests::TFaultCounter faults;
    TFreedMemoryPoison poison;
    edit->Style()->SetStyleController(controller);
    Application->ProcessMessages();
    EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
  }
  // The style leaving the controller as its editor is freed tells the
  // handler once more; what counts is that the joining ended there.
  EXPECT_GE(freer.calls, 1);
  EXPECT_FALSE(formAlive);
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
  if (formAlive) form->Free();
  controller->Free();
}

}  // namespace
