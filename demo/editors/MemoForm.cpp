/*
 * Builds a form with a memo holding ten lines of notes and a hyperlink editor below it. All the
 * work is done in the constructor; the form owns the controls it creates, so local pointers are
 * enough.
 */
#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxHyperLinkEdit.h"
#include "kxMemo.h"

TMemoForm::TMemoForm(TComponent* AOwner) : TForm(AOwner) {
  // Layout of the form's label and editor columns.
  constexpr int kLabelLeft = 16;
  // Shared by the memo and the link editor, so their left edges line up; with a width of 260 both
  // end at 370, inside the form's 400.
  constexpr int kEditLeft = 110;
  BeginLoading();
  SetName("MemoForm");
  SetBounds(20, 20, 400, 240);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();

  auto* notesLabel = Create<TLabel>(this);
  notesLabel->SetParent(this);
  notesLabel->SetBounds(kLabelLeft, 19, 90, 16);
  notesLabel->SetCaption("Notes");
  // Longer than the box: its own vertical bar lies over the memo's native one.
  auto* memo = Create<TkxMemo>(this);
  memo->SetParent(this);
  memo->SetBounds(kEditLeft, 16, 260, 120);
  memo->Properties()->SetScrollBars(ssVertical);
  memo->SetTabOrder(0);
  AnsiString notes;
  const char* const lines[] = {"Security question: first pet",
                               "Answer kept in the safe",
                               "Recovery codes:",
                               "  4711-0815-2342",
                               "  1337-4242-9001",
                               "Changed on moving house",
                               "Second account for the family",
                               "PIN reminder: birthday of grandmother",
                               "Support line open weekdays",
                               "Last login from the laptop"};
  // The break goes in front of each line except the first, when notes is still empty. Ten lines
  // therefore get nine breaks and the text does not end in an empty line.
  for (const char* line : lines) notes += AnsiString(notes.empty() ? "" : "\r\n") + line;
  memo->SetEditValue(Variant(notes));

  auto* linkLabel = Create<TLabel>(this);
  linkLabel->SetParent(this);
  // Three pixels below the top of its editor at 154, as with the notes label at 19 and the memo at
  // 16.
  linkLabel->SetBounds(kLabelLeft, 157, 90, 16);
  linkLabel->SetCaption("Web address");
  auto* link = Create<TkxHyperLinkEdit>(this);
  link->SetParent(this);
  link->SetBounds(kEditLeft, 154, 260, 21);
  link->SetTabOrder(1);
  link->SetText("https://www.example.com/login");
}
