/*
 * Builds a form that shows the push button in three columns, one for each look-and-feel kind, with
 * the same seven variants in each. A key picture drawn in code and one popup menu are made first
 * and shared by the columns. A small lambda creates each button and moves the position down, and
 * the loop then sets what makes that variant different.
 */
#include "DemoForms.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "kxButtons.h"

namespace {

// A 16 x 16 key on fuchsia (the bottom-left pixel: transparent).
TBitmap* MakeKeyGlyph() {
  // The caller owns the returned bitmap and must free it.
  auto* b = Create<TBitmap>();
  b->SetSize(16, 16);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 16, 16));
  // TColor holds blue, green, red from the high byte down, so this is red C0 with green 80, an
  // orange tone and not a blue.
  c->Brush()->SetColor(TColor(0x0080C0));
  c->Pen()->SetColor(clMaroon);
  c->Ellipse(1, 3, 10, 12);
  c->FillRect(TRect(8, 6, 15, 9));
  c->FillRect(TRect(12, 9, 14, 12));
  // Painting the hole of the ring in the background colour makes it transparent as well.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(4, 6, 7, 9));
  return b;
}

}  // namespace

void AddLabel(TForm* AForm, int X, int Y, const char* AText) {
  // The form is both owner, which frees the label, and parent, which shows it.
  TLabel* l = Create<TLabel>(AForm);
  l->SetParent(AForm);
  l->SetLeft(X);
  l->SetTop(Y);
  l->SetCaption(AText);
}

TButtonForm::TButtonForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Push button");
  SetBounds(40, 40, 600, 400);
  TPopupMenu* menu = Create<TPopupMenu>(this);
  for (const char* text : {"Copy user name", "Copy password", "Open web site"}) {
    auto* item = Create<TMenuItem>(menu);
    item->SetCaption(text);
    menu->Items()->Add(item);
  }
  TBitmap* glyph = MakeKeyGlyph();
  const struct {
    TkxLookAndFeelKind kind;
    const char* title;
  } looks[] = {{lfFlat, "Flat"}, {lfStandard, "Standard"}, {lfUltraFlat, "Ultra-flat"}};
  int x = 16;
  for (const auto& look : looks) {
    AddLabel(this, x, 10, look.title);
    int y = 32;
    auto add = [&](const char* caption, int height = 28) {
      auto* b = Create<TkxButton>(this);
      b->LookAndFeel()->SetKind(look.kind);
      b->SetParent(this);
      b->SetBounds(x, y, 170, height);
      b->SetCaption(caption);
      // A 28-pixel button moves the next one down by 36, the 48-pixel one by 56, so the last
      // button starts at 268.
      y += height + 8;
      return b;
    };
    add("System painted");
    add("Glyph left")->SetGlyph(glyph);
    TkxButton* top = add("Glyph on top", 48);
    top->SetGlyph(glyph);
    top->SetLayout(blGlyphTop);
    top->SetSpacing(2);
    TkxButton* dropDown = add("Drop-down");
    dropDown->SetKind(kxbkDropDown);
    dropDown->SetDropDownMenu(menu);
    TkxButton* split = add("Drop-down button");
    split->SetKind(kxbkDropDownButton);
    split->SetDropDownMenu(menu);
    TkxButton* def = add("Default");
    def->SetUseSystemPaint(false);
    def->SetDefault(true);
    TkxButton* disabled = add("Disabled");
    disabled->SetGlyph(glyph);
    disabled->SetEnabled(false);
    x += 190;
  }
  // The constructor owns the glyph throughout, so it is freed only after the last SetGlyph of the
  // last column.
  glyph->Free();
}
