// Two card views over the same twenty accounts: above, cards in card columns
// flowing to the right; below, cards in card rows flowing down. Each card has
// a caption row ("Sign-in:") and one row without its caption, which shows
// "<Notes>" for an account without notes.
#include "DemoLauncher.h"
#include "kxGrid.h"
#include "kxGridCardView.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"
#include "kxVariants.h"

namespace {

class TCardViewForm : public TForm {
  KL_CLASS(TCardViewForm, TForm)
 public:
  explicit TCardViewForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(20, 20, 920, 700);
    SetColor(clBtnFace);
    AddCards(TRect(12, 12, 892, 332), ldHorizontal);
    AddCards(TRect(12, 344, 892, 664), ldVertical);
  }

 private:
  void AddCards(const TRect& ABounds, TkxGridCardViewLayoutDirection ADirection) {
    TkxGrid* grid = Create<TkxGrid>(this);
    grid->SetParent(this);
    grid->SetBoundsRect(ABounds);
    auto* view =
        static_cast<TkxGridCardView*>(TkxGridCardView::StaticClass().CreateForControl(grid));
    grid->RootLevel()->Add(this)->SetGridView(view);
    view->SetLayoutDirection(ADirection);
    view->GetOptionsView()->SetCardWidth(ADirection == ldHorizontal ? 210 : 190);
    const char* captions[] = {"Account",     "Sign-in",  "User name",
                              "Web address", "Strength", "Notes"};
    for (const char* caption : captions) {
      TkxGridCardViewRow* row = view->CreateRow();
      row->SetCaption(caption);
      row->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      row->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    }
    // The caption row heads the sign-in rows.
    view->GetRow(1)->SetKind(rkCaption);
    view->GetRow(5)->GetOptions()->SetShowCaption(false);
    const char* sites[] = {"bank", "mail", "shop", "office", "forum"};
    TkxCustomDataController* dc = view->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(20);
    for (int r = 0; r < 20; ++r) {
      const std::string site = sites[r % 5];
      dc->SetValue(r, 0, Variant(AnsiString(site + " account " + std::to_string(r + 1))));
      dc->SetValue(r, 2, Variant(AnsiString("user" + std::to_string(r % 7))));
      dc->SetValue(r, 3, Variant(AnsiString("https://" + site + ".example.org")));
      dc->SetValue(r, 4, Variant(AnsiString(std::to_string(20 + (r * 37) % 80))));
      if (r % 3 == 0) dc->SetValue(r, 5, Variant(AnsiString("PIN in the safe")));
    }
    dc->EndUpdate();
    dc->ChangeFocusedRowIndex(1);
  }
};

}  // namespace

TCustomForm* CreateCardViewForm() { return CreateMainForm<TCardViewForm>(); }
