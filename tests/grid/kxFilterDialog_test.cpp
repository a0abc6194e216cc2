// The custom filter dialog over a table view of four columns: which dialog a
// filter opens and what the custom one shows of it, the conditions OK
// writes, the value check that keeps the form open, the wildcard rule, the
// stored layout and the owner window.
#include "kxFilterDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterDialogFixture.h"
#include "kxTextEdit.h"

namespace filter_dialog_tests {

using filter_dialog_fixture::ClickAsUser;
using filter_dialog_fixture::FilterDialogTest;
using filter_dialog_fixture::ModalScript;

// Gives null for a form of another class. Seen relies on that to tell the dialogs apart, while the
// scripted steps use the result unchecked, so their filters must be ones that open the custom
// dialog.
TkxFilterDialog* AsDialog(TCustomForm* AForm) { return dynamic_cast<TkxFilterDialog*>(AForm); }

std::string ListText(TkxComboBox* AList) {
  const int index = AList->ItemIndex();
  return index < 0 ? std::string("<none>")
                   : std::string(AList->Properties()->Items()->Strings(index));
}

// Left, top and right of a control: editors fit their height to the font.
TRect Place(TControl* AControl) {
  // The bottom is fixed at 0 so that heights never take part in a comparison: a list at left 8,
  // top 46 and 193 wide gives (8, 46, 201, 0).
  return TRect(AControl->Left(), AControl->Top(), AControl->Left() + AControl->Width(), 0);
}

// Each list entry carries its operator code in its object pointer, so entries are found by code
// and not by caption. A code the list does not hold gives index -1, which selects nothing.
void Choose(TkxComboBox* AList, TkxFilterConditionOperator ACode) {
  AList->SetItemIndex(AList->Properties()->Items()->IndexOfObject(
      reinterpret_cast<TObject*>(static_cast<intptr_t>(ACode))));
}

// What opened for the filter, and what the custom dialog showed of it.
std::string Seen(TCustomForm* AForm) {
  if (TkxFilterDialog* d = AsDialog(AForm))
    return "custom: " + ListText(d->cbOperator1) + " '" + std::string(d->ValueEdit1()->Text()) +
           "' " + (d->rbOr->Checked() ? "OR" : "AND") + " " + ListText(d->cbOperator2) + " '" +
           std::string(d->ValueEdit2()->Text()) + "'";
  if (dynamic_cast<TfmFilterControlDialog*>(AForm))
    return "builder: " + std::string(AForm->Caption());
  return "other";
}

// Each case is checked twice: by asking NeedsFilterBuilder directly, then by opening the dialog
// through the view and describing the form that appears.
TEST_F(FilterDialogTest, TheFilterDecidesWhichDialogOpensAndWhatItShows) {
  struct Case {
    const char* name;
    std::function<void(FilterDialogTest*)> make;
    bool builder;
    const char* seen;
  } cases[] = {
      {"a like condition",
       [](FilterDialogTest* t) {
         t->Filter()->AddItem(nullptr, t->name, foLike, Variant(AnsiString("a%")), "a%");
       },
       false, "custom: like 'a%' AND  ''"},
      {"an OR pair on the item",
       [](FilterDialogTest* t) {
         // Two conditions on one item still fit the custom dialog when they share a list of their
         // own. The Login condition beside them does not matter.
         TkxFilterCriteriaItemList* pair = t->Filter()->Root()->AddItemList(fboOr);
         t->Filter()->AddItem(pair, t->name, foEqual, Variant(AnsiString("x")), "x");
         t->Filter()->AddItem(pair, t->name, foLike, Variant(AnsiString("y%")), "y%");
         t->Filter()->AddItem(nullptr, t->login, foEqual, Variant(AnsiString("l")), "l");
       },
       false, "custom: equals 'x' OR like 'y%'"},
      {"two separate conditions on the item",
       [](FilterDialogTest* t) {
         // The same kind of pair placed side by side, without a list of its own, goes to the
         // builder.
         t->Filter()->AddItem(nullptr, t->name, foEqual, Variant(AnsiString("x")), "x");
         t->Filter()->AddItem(nullptr, t->name, foEqual, Variant(AnsiString("y")), "y");
       },
       true, "builder: Filter builder - [untitled.flt]"},
      {"a between condition",
       [](FilterDialogTest* t) {
         // This condition is on count, yet the dialog below is opened for name: a between anywhere
         // in the filter is enough to need the builder.
         t->Filter()->AddItem(nullptr, t->count, foBetween,
                              VarBetweenArrayCreate(Variant(1), Variant(5)), "1;5");
       },
       true, "builder: Filter builder - [untitled.flt]"},
      {"a root joined with OR",
       [](FilterDialogTest* t) {
         // One plain condition would fit the custom dialog, as the first case shows, so here the
         // root's operator alone decides.
         t->Filter()->Root()->SetBoolOperatorKind(fboOr);
         t->Filter()->AddItem(nullptr, t->name, foEqual, Variant(AnsiString("x")), "x");
       },
       true, "builder: Filter builder - [untitled.flt]"},
  };
  for (const Case& c : cases) {
    Filter()->Clear();
    c.make(this);
    EXPECT_EQ(NeedsFilterBuilder(Filter()), c.builder) << c.name;
    std::string seen;
    // The script must exist before the dialog runs, because the modal call returns only once a
    // step has closed the form.
    ModalScript script({[&](TCustomForm* f) {
      seen = Seen(f);
      f->SetModalResult(mrCancel);
    }});
    view->Filtering()->RunCustomizeDialog(name);
    // If no form opened, seen is still empty and matches no case.
    EXPECT_EQ(seen, c.seen) << c.name;
    EXPECT_FALSE(script.LeftOpen()) << c.name;
  }
}

// Describe prints item, operator number, value and display text for each condition. In these cases
// 0 is equals, 1 is not equal and 6 is like.
TEST_F(FilterDialogTest, OkWritesTheChosenConditions) {
  struct Case {
    const char* name;
    std::function<void(TkxFilterDialog*)> choose;
    const char* filter;
  } cases[] = {
      {"is blank",
       [](TkxFilterDialog* d) {
         // Blank has no operator of its own in the filter: it is written as equals (0) with a null
         // value and the display text 'blank'.
         Choose(d->cbOperator1, copIsBlank);
         d->cbOperator2->SetItemIndex(0);
       },
       "Login 0 l 'l' and Name 0 null 'blank'"},
      {"an empty second list",
       [](TkxFilterDialog* d) {
         Choose(d->cbOperator1, copEqual);
         d->ValueEdit1()->SetText("abc");
         // Entry 0 is the empty one. It switches the second condition off, so the text typed
         // beside it is not written.
         d->cbOperator2->SetItemIndex(0);
         d->ValueEdit2()->SetText("ignored");
       },
       "Login 0 l 'l' and Name 0 abc 'abc'"},
      {"an OR pair",
       [](TkxFilterDialog* d) {
         Choose(d->cbOperator1, copLike);
         d->ValueEdit1()->SetText("a%");
         d->rbOr->SetChecked(true);
         Choose(d->cbOperator2, copNotEqual);
         // An empty text is a value too: it is stored as an empty string, not null, but is
         // displayed as 'blank'.
         d->ValueEdit2()->SetText("");
       },
       "Login 0 l 'l' and (Name 6 a% 'a%' or Name 1  'blank')"},
  };
  for (const Case& c : cases) {
    // The item's pair goes; the other item's condition stays.
    Filter()->Clear();
    // The pair is added before the Login condition, yet the expected texts start with Login: the
    // old pair is removed and the new conditions go to the end.
    TkxFilterCriteriaItemList* pair = Filter()->Root()->AddItemList(fboAnd);
    Filter()->AddItem(pair, name, foEqual, Variant(AnsiString("x")), "x");
    Filter()->AddItem(pair, name, foEqual, Variant(AnsiString("y")), "y");
    Filter()->AddItem(nullptr, login, foEqual, Variant(AnsiString("l")), "l");
    ModalScript script({[&](TCustomForm* f) {
      c.choose(AsDialog(f));
      ClickAsUser(AsDialog(f)->btnOK);
    }});
    EXPECT_TRUE(RunFor(name)) << c.name;
    EXPECT_EQ(Describe(), c.filter) << c.name;
    EXPECT_TRUE(errors.messages.empty()) << c.name;
  }
}

TEST_F(FilterDialogTest, AValueTheItemCannotTakeKeepsTheFormOpen) {
  // Both start false and are set only in the second step, so a form that closed on the first OK
  // fails the checks below.
  bool stayed = false, focused = false;
  ModalScript script({
      [](TCustomForm* f) {
        AsDialog(f)->ValueEdit1()->SetText("abc");
        ClickAsUser(AsDialog(f)->btnOK);
      },
      [&](TCustomForm* f) {
        stayed = f->Visible();
        // The rejected editor must have the focus again, although OK was clicked last.
        focused = AsDialog(f)->ValueEdit1()->Focused();
        AsDialog(f)->ValueEdit1()->SetText("12");
        ClickAsUser(AsDialog(f)->btnOK);
      },
  });
  EXPECT_TRUE(RunFor(count));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(focused);
  // Exactly one message: "abc" is refused for count, and the second OK with "12" adds none.
  EXPECT_EQ(errors.messages, std::vector<AnsiString>{"Invalid value"});
  EXPECT_EQ(Describe(), "Count 0 12 '12'");
}

TEST_F(FilterDialogTest, LikeShowsTheWildcardsAndOtherOperatorsDropThem) {
  // Inside this test the name hides the Seen function above.
  struct Seen {
    bool single, series, percentValid;
    std::string text;
  };
  std::vector<Seen> seen;
  auto look = [&](TkxFilterDialog* d) {
    // The cast is unchecked, so look may only be used while the first editor is a text edit, as it
    // is for the name item.
    auto* edit = static_cast<TkxCustomTextEdit*>(d->ValueEdit1());
    seen.push_back({d->lblSingle->Visible(), d->lblSeries->Visible(),
                    edit->ActiveProperties()->ValidChars().test('%'), std::string(edit->Text())});
  };
  AnsiString single, series;
  ModalScript script({[&](TCustomForm* f) {
                        TkxFilterDialog* d = AsDialog(f);
                        single = d->lblSingle->Caption();
                        series = d->lblSeries->Caption();
                        d->ValueEdit1()->SetText("a%b_c");
                        look(d);  // like: a text item opens with it
                        Choose(d->cbOperator1, copEqual);
                        look(d);
                        Choose(d->cbOperator1, copNotLike);
                        look(d);
                        // The first list leaves like here, so labels seen in the next step can
                        // only come from the second list.
                        Choose(d->cbOperator1, copGreater);
                        // The second list reports its choice as a change of its value.
                        Choose(d->cbOperator2, copLike);
                        d->cbOperator2->Properties()->OnChange(d->cbOperator2);
                      },
                      [&](TCustomForm* f) {
                        look(AsDialog(f));  // the second list's like shows the labels too
                        f->SetModalResult(mrCancel);
                      }});
  EXPECT_FALSE(RunFor(name));
  EXPECT_EQ(single, "Use _ to represent any single character");
  EXPECT_EQ(series, "Use % to represent any series of characters");
  // An assert, because the checks below index all four entries.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].single && seen[0].series && seen[0].percentValid);
  EXPECT_EQ(seen[0].text, "a%b_c");
  EXPECT_FALSE(seen[1].single || seen[1].series || seen[1].percentValid);
  // Leaving like strips both wildcards from the text already typed: "a%b_c" becomes "abc".
  EXPECT_EQ(seen[1].text, "abc");
  EXPECT_TRUE(seen[2].single && seen[2].percentValid);
  EXPECT_TRUE(seen[3].single && seen[3].series);
  // The labels serve both conditions, but the permitted characters belong to each editor: the
  // first one is on greater and still refuses '%'.
  EXPECT_FALSE(seen[3].percentValid);
  // Cancel changes nothing.
  EXPECT_EQ(Describe(), "");
}

TEST_F(FilterDialogTest, TheFormKeepsItsStoredLayout) {
  TRect edit1, edit2;
  std::vector<TWinControl*> order;
  TkxFilterDialog* dialog = nullptr;
  ModalScript script({[&](TCustomForm* f) {
    dialog = AsDialog(f);
    // The places are copied while the form is open, since they are compared after RunFor has
    // returned.
    edit1 = Place(dialog->ValueEdit1());
    edit2 = Place(dialog->ValueEdit2());
    f->GetTabOrderList(order);
    EXPECT_EQ(f->ClientWidth(), 414);
    EXPECT_EQ(f->ClientHeight(), 175);
    EXPECT_EQ(f->Caption(), "Custom Filter");
    EXPECT_EQ(dialog->lblTitle->Caption(), "Show rows where:");
    EXPECT_EQ(dialog->lblColumnCaption->Caption(), "Date ");
    EXPECT_EQ(dialog->rbAnd->Caption(), "AND");
    EXPECT_EQ(dialog->rbOr->Caption(), "OR");
    EXPECT_EQ(dialog->btnOK->Caption(), "OK");
    EXPECT_EQ(dialog->btnCancel->Caption(), "Cancel");
    EXPECT_EQ(Place(dialog->cbOperator1), TRect(8, 46, 201, 0));
    EXPECT_EQ(dialog->btnOK->BoundsRect(), TRect(248, 144, 323, 167));
    EXPECT_EQ(dialog->Font()->Name(), "MS Sans Serif");
    // A date item without like: equals first, no wildcard labels.
    EXPECT_EQ(ListText(dialog->cbOperator1), "equals");
    EXPECT_FALSE(dialog->lblSingle->Visible());
    EXPECT_EQ(ListText(dialog->cbOperator2), "");
    // The tab order list also holds windows nested inside the controls, such as an editor's inner
    // edit. Only direct children of the form are compared.
    order.erase(std::remove_if(order.begin(), order.end(),
                               [&](TWinControl* c) { return c->Parent() != f; }),
                order.end());
    // The min keeps resize from padding a short list with null pointers. Controls after the eighth
    // are not checked.
    order.resize(std::min<size_t>(order.size(), 8));
    std::vector<TWinControl*> expected{
        dialog->cbOperator1, dialog->ValueEdit1(), dialog->rbAnd, dialog->rbOr,
        dialog->cbOperator2, dialog->ValueEdit2(), dialog->btnOK, dialog->btnCancel};
    EXPECT_TRUE(order == expected);
    f->SetModalResult(mrCancel);
  }});
  EXPECT_FALSE(RunFor(date));
  EXPECT_EQ(edit1, TRect(208, 46, 401, 0));
  EXPECT_EQ(edit2, TRect(208, 96, 401, 0));
}

TEST_F(FilterDialogTest, WithoutAnAdapterNoDialogOpens) {
  // Should a dialog open after all, this step closes it, so the test fails on the step count and
  // does not hang.
  ModalScript script({[](TCustomForm* f) { f->SetModalResult(mrCancel); }});
  EXPECT_FALSE(RunCustomFilterDialog(Filter(), name, nullptr, nullptr,
                                     &TkxStringValueType::StaticClass(), "Name"));
  EXPECT_EQ(script.StepsRun(), 0u);
}

TEST_F(FilterDialogTest, TheDialogBelongsToTheActiveFormUnlessAnotherStaysOnTop) {
  form->Show();
  SetForegroundWindow(form->Handle());
  SetActiveWindow(form->Handle());
  // Activation arrives through window messages, so they are pumped until the form is active. The
  // first pass expects that form as the owner.
  ASSERT_TRUE(PumpUntil([&] { return Screen->ActiveCustomForm() == form; }));
  for (bool stayOnTop : {false, true}) {
    // The second form is never shown. Its mere existence with the stay on top style changes the
    // result.
    TForm* other = Create<TForm>(nullptr);
    if (stayOnTop) other->SetFormStyle(fsStayOnTop);
    auto* dialog = Create<TkxFilterDialog>(Application);
    EXPECT_EQ(dialog->DialogParentWindow(), stayOnTop ? nullptr : form->Handle()) << stayOnTop;
    // With no parent window from the dialog, the application's window becomes the owner.
    EXPECT_EQ(GetWindow(dialog->Handle(), GW_OWNER),
              stayOnTop ? Application->Handle() : form->Handle())
        << stayOnTop;
    // A child window would have a parent and no owner, so the dialog must be a top-level window.
    EXPECT_EQ(GetWindowLongPtrA(dialog->Handle(), GWL_STYLE) & WS_CHILD, 0) << stayOnTop;
    dialog->Free();
    other->Free();
  }
}

}  // namespace filter_dialog_tests
