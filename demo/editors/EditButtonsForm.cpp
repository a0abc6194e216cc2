/*
 * Lays out 42 editors in seven rows and six columns: the column picks the button style, the row
 * the border style, and the last row is disabled. The constructor places the editors and Paint
 * writes the captions around them from the same layout constants, so a change to those moves both.
 * One glyph bitmap is made for the form and handed to the glyph button of each editor.
 */
#include "Bitmaps.h"
#include "DemoForms.h"
#include "kxEdit.h"

namespace {

constexpr int kLeft = 96;
constexpr int kTop = 30;
constexpr int kCellWidth = 128;
constexpr int kCellHeight = 34;
constexpr int kEditWidth = 118;
constexpr int kEditHeight = 22;

// Indexed by the row number that the constructor casts to TkxEditBorderStyle, so a caption is
// right only while this order follows the enumeration. The button names depend on the column in
// the same way.
const char* const kBorderNames[] = {"ebsNone", "ebsSingle", "ebsThick",
                                    "ebsFlat", "ebs3D",     "ebsUltraFlat"};
const char* const kButtonNames[] = {"btsDefault", "bts3D",      "btsFlat",
                                    "btsSimple",  "btsHotFlat", "btsUltraFlat"};

// The base editor: it draws its frame and buttons and nothing else.
class TButtonsDemoEdit : public TkxCustomEdit {
  KL_CLASS(TButtonsDemoEdit, TkxCustomEdit)
 public:
  using TkxCustomEdit::TkxCustomEdit;
};

// An 8 by 8 diamond on a transparent background (the bottom-left colour).
TBitmap* MakeGlyph() {
  TBitmap* glyph = Create<TBitmap>();
  glyph->SetSize(9, 9);
  TCanvas* c = glyph->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 9, 9));
  for (int y = 0; y < 9; ++y) {
    // The half width grows from 0 at y = 0 to 4 at y = 4 and falls back to 0 at y = 8; row 2, for
    // example, fills x = 2 to 6. The corners keep the background colour.
    const int half = y <= 4 ? y : 8 - y;
    for (int x = 4 - half; x <= 4 + half; ++x) c->SetPixels(x, y, clNavy);
  }
  glyph->SetTransparent(true);
  return glyph;
}

}  // namespace

TEditButtonsForm::TEditButtonsForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("EditButtonsForm");
  SetBounds(20, 20, kLeft + 6 * kCellWidth + 16, kTop + 7 * kCellHeight + 48);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
  glyph_ = MakeGlyph();
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 6; ++col) {
      auto* edit = Create<TButtonsDemoEdit>(this);
      edit->SetParent(this);
      edit->SetBounds(kLeft + col * kCellWidth, kTop + row * kCellHeight, kEditWidth, kEditHeight);
      TkxCustomEditStyle* style = edit->Style();
      // Rows 0 to 5 are border styles by number; row 6 has none of its own and takes ebs3D.
      style->SetBorderStyle(static_cast<TkxEditBorderStyle>(row < 6 ? row : ebs3D));
      style->SetButtonStyle(static_cast<TkxEditButtonStyle>(col));
      TkxEditButtons* buttons = edit->Properties()->Buttons();
      buttons->Add()->SetKind(bkEllipsis);
      TkxEditButton* glyph = buttons->Add();
      glyph->SetKind(bkGlyph);
      glyph->SetGlyph(glyph_);
      buttons->Add()->SetKind(bkDown);
      // The last row: the same editors disabled, their glyph button on the left.
      if (row == 6) {
        glyph->SetLeftAlignment(true);
        edit->SetEnabled(false);
      }
    }
  }
}

// The bitmap was created without an owner, so the form has to free it.
TEditButtonsForm::~TEditButtonsForm() { FreeAndNil(glyph_); }

void TEditButtonsForm::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  c->Brush()->SetStyle(bsClear);
  for (int col = 0; col < 6; ++col) c->TextOut(kLeft + col * kCellWidth, 10, kButtonNames[col]);
  for (int row = 0; row < 7; ++row)
    c->TextOut(10, kTop + row * kCellHeight + 4, row < 6 ? kBorderNames[row] : "disabled");
}
