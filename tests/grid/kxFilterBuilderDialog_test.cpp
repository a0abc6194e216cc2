// The filter builder dialog over a table view of four columns: its texts and
// file dialogs, the bounds kept for the rest of the run, opening and saving
// filter files (answered through the scripted user-interface service), Esc,
// Apply and Cancel, and OK with an incomplete row, which keeps the dialog
// open and the grid's filter as it was.
#include "kxFilterBuilderDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/ScratchFolder.h"
#include "FilterDialogFixture.h"
#include "kxFilterControlRows.h"

namespace filter_builder_dialog_tests {

using filter_dialog_fixture::ClickAsUser;
using filter_dialog_fixture::FilterDialogTest;
using filter_dialog_fixture::ModalScript;

// Gives null when the form is of another class.
TfmFilterControlDialog* AsDialog(TCustomForm* AForm) {
  return dynamic_cast<TfmFilterControlDialog*>(AForm);
}

// Counts the filter's applications.
class TApplyCounter : public TObject {
 public:
  // Has the signature of a notify event; the sender is not used.
  void Applied(TObject*) { ++count; }
  int count = 0;
};

class FilterBuilderDialogTest : public FilterDialogTest {
 protected:
  // True when the dialog ended with OK, false when it was cancelled. It returns after the dialog
  // has closed, so a ModalScript must be set up beforehand to end it.
  bool Run() {
    return RunFilterBuilderDialog(view, nullptr, clDefault,
                                  TNotifyEvent(&counter, &TApplyCounter::Applied), TNotifyEvent(),
                                  "C:\\filters");
  }
  // A member of the fixture, so each test starts from zero and the counter outlives the dialog
  // that calls it.
  TApplyCounter counter;
};

TEST_F(FilterBuilderDialogTest, TextsAndFileDialogs) {
  ModalScript script({[](TCustomForm* f) {
    TfmFilterControlDialog* d = AsDialog(f);
    EXPECT_EQ(f->Caption(), "Filter builder - [untitled.flt]");
    EXPECT_EQ(d->btOpen->Caption(), "&Open...");
    EXPECT_EQ(d->btSave->Caption(), "&Save As...");
    EXPECT_EQ(d->btApply->Caption(), "&Apply");
    EXPECT_EQ(d->btOk->Caption(), "OK");
    EXPECT_EQ(d->btCancel->Caption(), "Cancel");
    EXPECT_EQ(d->btOpen->Hint(), "Open|Opens an existing filter");
    EXPECT_EQ(d->OpenDialog->Title(), "Open an existing filter");
    EXPECT_EQ(d->SaveDialog->Title(), "Save the active filter to file");
    // The save dialog is cast to its base class because the braced list needs a single element
    // type.
    for (TOpenDialog* dialog : {d->OpenDialog, static_cast<TOpenDialog*>(d->SaveDialog)}) {
      EXPECT_EQ(dialog->DefaultExt(), "flt");
      EXPECT_EQ(dialog->Filter(), "Filters (*.flt)|*.flt");
      EXPECT_EQ(dialog->InitialDir(), "C:\\filters");
    }
    EXPECT_TRUE(d->SaveDialog->Options().Contains(ofOverwritePrompt));
    EXPECT_EQ(d->FilterControl()->Align(), alClient);
    EXPECT_EQ(d->FilterControl()->Parent(), f);
    EXPECT_EQ(d->Constraints()->MinWidth(), 520);
    EXPECT_EQ(d->Constraints()->MinHeight(), 165);
    // Ends the modal loop; without a result the dialog would stay open and Run would not return.
    f->SetModalResult(mrCancel);
  }});
  EXPECT_FALSE(Run());
  // The expectations above sit inside the step, so this makes sure that the step really ran.
  EXPECT_EQ(script.StepsRun(), 1u);
}

TEST_F(FilterBuilderDialogTest, TheFirstOpeningIsCentredAndLaterOnesReuseTheLastBounds) {
  TRect first, second;
  ModalScript script({[&](TCustomForm* f) {
    first = f->BoundsRect();
    // The dialog is moved and then cancelled, which shows that its bounds are kept even without
    // OK.
    f->SetBounds(30, 40, 600, 420);
    f->SetModalResult(mrCancel);
  }});
  Run();
  EXPECT_EQ(first.Width(), 526);
  EXPECT_EQ(first.Height(), 363);
  // Half of the space left over on each axis: on a screen of 1920 by 1080 the corner is at 697,
  // 358.
  EXPECT_EQ(first.Left, (GetSystemMetrics(SM_CXSCREEN) - 526) / 2);
  EXPECT_EQ(first.Top, (GetSystemMetrics(SM_CYSCREEN) - 363) / 2);
  ModalScript again({[&](TCustomForm* f) {
    second = f->BoundsRect();
    f->SetModalResult(mrOk);
  }});
  EXPECT_TRUE(Run());
  // The rectangle holds edges, not sizes: left 30 plus width 600 is 630, and top 40 plus height
  // 420 is 460.
  EXPECT_EQ(second, TRect(30, 40, 630, 460));
}

TEST_F(FilterBuilderDialogTest, AnOpenedFileNamesTheCaptionAndIsProposedBySaveAs) {
  ScratchFolder folder;
  const AnsiString path = folder / "names.flt";
  {
    // A filter file of the view's items.
    Filter()->AddItem(nullptr, name, foLike, Variant(AnsiString("a%")), "a%");
    // A separate control linked to the same view writes the file, so the dialog under test has no
    // part in making it.
    TkxFilterControl* source = Create<TkxFilterControl>(form);
    source->SetParent(form);
    source->SetLinkComponent(view);
    source->SaveToFile(path);
    source->Free();
    // Emptied so that the rows seen after opening must come from the file, and so that the check
    // after Cancel can tell whether the grid's filter was touched.
    Filter()->Clear();
  }
  AnsiString caption;
  int rows = 0;
  // Answers are used in the order they are queued: the open dialog accepts with the path, and the
  // save dialog is then declined (0).
  ui.Answer(TScriptedUIService::ukFile, 1, path);
  ui.Answer(TScriptedUIService::ukFile, 0);
  ModalScript script({[&](TCustomForm* f) {
    ClickAsUser(AsDialog(f)->btOpen);
    caption = f->Caption();
    rows = AsDialog(f)->FilterControl()->RowCount();
    ClickAsUser(AsDialog(f)->btSave);
    f->SetModalResult(mrCancel);
  }});
  EXPECT_FALSE(Run());
  EXPECT_EQ(caption, "Filter builder - [" + path + "]");
  // One row for the group and one for the condition read from the file.
  EXPECT_EQ(rows, 2);
  auto files = ui.RequestsOf(TScriptedUIService::ukFile);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Caption, "open");
  // Nothing has been opened yet, so no name is proposed; after opening, the save dialog starts
  // from the opened path.
  EXPECT_EQ(files[0].Text, "");
  EXPECT_EQ(files[1].Caption, "save");
  EXPECT_EQ(files[1].Text, path);
  // Cancel leaves the grid's filter alone.
  EXPECT_TRUE(Filter()->IsEmpty());
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(FilterBuilderDialogTest, EscInTheControlCancels) {
  Filter()->AddItem(nullptr, name, foLike, Variant(AnsiString("a%")), "a%");
  ModalScript script({[](TCustomForm* f) {
    // The key goes to the focused window, so the control must have the focus first.
    AsDialog(f)->FilterControl()->SetFocus();
    // The key is posted and handled after this step returns. The step sets no modal result, so it
    // is Esc that has to close the dialog.
    PostKey(VK_ESCAPE);
  }});
  EXPECT_FALSE(Run());
  EXPECT_FALSE(script.LeftOpen());
  EXPECT_EQ(Describe(), "Name 6 a% 'a%'");
}

TEST_F(FilterBuilderDialogTest, ApplyFiltersWithoutClosingAndCancelKeepsWhatWasApplied) {
  Filter()->AddItem(nullptr, name, foLike, Variant(AnsiString("a%")), "a%");
  bool open = false;
  std::string applied;
  ModalScript script({[&](TCustomForm* f) {
    // The condition now asks for "b%".
    auto* row = dynamic_cast<TkxConditionViewInfo*>(AsDialog(f)->FilterControl()->Rows(1));
    // The value and its display text are separate fields, and Describe prints both, so both are
    // changed.
    row->Values->Values(0)->Value = Variant(AnsiString("b%"));
    row->Values->Values(0)->ValueText = "b%";
    ClickAsUser(AsDialog(f)->btApply);
    open = f->Visible();
    // Read while the dialog is still open, to show that Apply has already reached the grid's
    // filter.
    applied = Describe();
    f->SetModalResult(mrCancel);
  }});
  EXPECT_FALSE(Run());
  EXPECT_TRUE(open);
  EXPECT_EQ(applied, "Name 6 b% 'b%'");
  // Cancel does not roll back what was applied, and the count of 1 below shows that it does not
  // apply anything again either.
  EXPECT_EQ(applied, Describe());
  EXPECT_EQ(counter.count, 1);
}

// OK used to close with mrOk while the grid kept its old filter.
TEST_F(FilterBuilderDialogTest, OkWithAnIncompleteRowKeepsTheDialogOpenAndTheFilter) {
  Filter()->AddItem(nullptr, name, foLike, Variant(AnsiString("a%")), "a%");
  // An item without a caption leaves a row without a column to show.
  TkxGridColumn* untitled =
      AddColumn("", &TkxTextEditProperties::StaticClass(), &TkxStringValueType::StaticClass());
  // Stays -1 if the column is not among the link's items.
  int untitledIndex = -1;
  // SetItemIndex below takes a position in the link's own item list, so the column is looked up
  // there.
  IkxFilterControl* link = view;
  for (int i = 0; i < link->GetCount(); ++i)
    if (link->GetItemLink(i) == untitled) untitledIndex = i;
  bool open = false, focused = false;
  // The second step needs the dialog to be still open after OK; had OK closed it, the flags would
  // stay false and the test would fail.
  ModalScript script({
      [&](TCustomForm* f) {
        TkxCustomFilterControl* control = AsDialog(f)->FilterControl();
        control->SetFocus();
        // Insert adds a condition row and moves the focus to it, which is how the next line finds
        // the new row.
        WORD insert = VK_INSERT;
        control->KeyDown(insert, {});
        dynamic_cast<TkxConditionViewInfo*>(control->FocusedHit().Row)->SetItemIndex(untitledIndex);
        // The new row has no column to show, so this click must be refused.
        ClickAsUser(AsDialog(f)->btOk);
      },
      [&](TCustomForm* f) {
        open = f->Visible();
        // After the refusal the focus has moved from the button back to the control, where the row
        // can be completed.
        focused = AsDialog(f)->FilterControl()->Focused();
        f->SetModalResult(mrCancel);
      },
  });
  EXPECT_FALSE(Run());
  EXPECT_TRUE(open);
  EXPECT_TRUE(focused);
  EXPECT_EQ(errors.messages,
            std::vector<AnsiString>{"Incomplete condition: choose a column and an operator"});
  // Neither the complete row nor the incomplete one was applied: the old condition is still there
  // and the counter below was never called.
  EXPECT_EQ(Describe(), "Name 6 a% 'a%'");
  EXPECT_EQ(counter.count, 0);
}

TEST_F(FilterBuilderDialogTest, TheViewOpensTheBuilderForItsWholeFilter) {
  std::string seen;
  ModalScript script({[&](TCustomForm* f) {
    // The cast gives null for another kind of control, and the text then becomes "other".
    auto* control = dynamic_cast<TkxFilterControl*>(AsDialog(f)->FilterControl());
    seen = control && control->LinkComponent() == view ? "builder over the view" : "other";
    f->SetModalResult(mrCancel);
  }});
  // Opened through the view itself instead of Run, so this covers the view's own way to the
  // dialog. The null argument names no single column.
  view->Filtering()->RunCustomizeDialog(nullptr);
  EXPECT_EQ(seen, "builder over the view");
}

}  // namespace filter_builder_dialog_tests
