/*
 * Shows a scrolling sheet with its own scroll bars next to four horizontal and four vertical
 * stand-alone bars in different looks. TCellSheet keeps its scroll offset in left_ and top_:
 * ComputeScrollBarParams reports them to the bars, ScrollContent stores a new position and
 * invalidates, and Paint draws the cells shifted by them. The form's constructor walks one table
 * of looks twice, once for each direction.
 */
#include <string>

#include "DemoForms.h"
#include "StdCtrls.h"
#include "kxControls.h"
#include "kxScrollBar.h"

namespace {

// With cells of 50 pixels this makes 18 columns and 14 rows.
constexpr int kContentWidth = 900;
constexpr int kContentHeight = 700;
constexpr int kCell = 50;

// A sheet of numbered cells larger than the control, scrolled by its own bars.
class TCellSheet : public TkxControl {
  KL_CLASS(TCellSheet, TkxControl)
 public:
  explicit TCellSheet(TComponent* AOwner) : TkxControl(AOwner) {}

 protected:
  void ComputeScrollBarParams() override {
    TRect r;
    GetContentBounds(r);
    // Both ends of the range count, so a width of 900 runs from 0 to 899. The page is the visible
    // width, which changes as the control is resized.
    SetScrollBarInfo(sbHorizontal, 0, kContentWidth - 1, 10, r.Width(), left_, true, true);
    SetScrollBarInfo(sbVertical, 0, kContentHeight - 1, 10, r.Height(), top_, true, true);
  }
  void ScrollContent(TScrollBarKind AKind, TScrollCode, int& AScrollPos) override {
    (AKind == sbHorizontal ? left_ : top_) = AScrollPos;
    Invalidate();
  }
  void Paint() override {
    TkxControl::Paint();
    TRect r;
    GetContentBounds(r);
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWindow);
    c->FillRect(r);
    c->Font()->Assign(Font());
    for (int y = 0; y < kContentHeight; y += kCell)
      for (int x = 0; x < kContentWidth; x += kCell) {
        // Content coordinates become control coordinates by subtracting the offset. With left_ at
        // 120, the column at x = 150 is drawn 30 pixels right of the content edge.
        const TRect cell(r.Left + x - left_, r.Top + y - top_, r.Left + x - left_ + kCell,
                         r.Top + y - top_ + kCell);
        c->Brush()->SetColor((x / kCell + y / kCell) % 2 ? TColor(0xF5E8D8) : clWindow);
        c->Pen()->SetColor(clBtnShadow);
        // Rectangle leaves out its right and bottom edges, so the extra pixel makes adjoining
        // cells share one border line.
        c->Rectangle(cell.Left, cell.Top, cell.Right + 1, cell.Bottom + 1);
        // Row, then column, both counted from 1: y = 50 and x = 100 give "2.3".
        c->TextOut(cell.Left + 6, cell.Top + 6,
                   std::to_string(y / kCell + 1) + "." + std::to_string(x / kCell + 1));
      }
  }

 private:
  // The sheet starts scrolled, with the third column cut by 20 pixels and, through top_, the
  // second row by 30.
  int left_ = 120;
  int top_ = 80;
};

}  // namespace

TScrollBarForm::TScrollBarForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("ScrollBarForm");
  SetBounds(20, 20, 640, 470);
  SetPosition(poDesigned);
  SetColor(clBtnFace);

  AddLabel(this, 16, 10, "Own scroll bars and size grip");
  TCellSheet* sheet = Create<TCellSheet>(this);
  sheet->SetParent(this);
  sheet->SetBounds(16, 30, 360, 250);
  sheet->SetBorderStyle(kxcbsDefault);
  sheet->LookAndFeel()->SetKind(lfStandard);

  struct Bar {
    const char* caption;
    TkxLookAndFeelKind kind;
    bool native;
    int position;
  } bars[] = {
      {"Flat", lfFlat, false, 20},
      {"Standard", lfStandard, false, 40},
      {"Ultra-flat", lfUltraFlat, false, 60},
      {"Native (theme)", lfStandard, true, 80},
  };
  int y = 300;
  for (const Bar& b : bars) {
    AddLabel(this, 16, y + 2, b.caption);
    TkxScrollBar* h = Create<TkxScrollBar>(this);
    h->SetParent(this);
    // The system's own bar thickness, so the bars follow the user's settings.
    h->SetBounds(120, y, 256, GetSystemMetrics(SM_CYHSCROLL));
    h->LookAndFeel()->SetKind(b.kind);
    h->LookAndFeel()->SetNativeStyle(b.native);
    h->SetScrollParams(0, 100, 20, b.position);
    y += 36;
  }
  int x = 420;
  for (const Bar& b : bars) {
    TkxScrollBar* v = Create<TkxScrollBar>(this);
    v->SetParent(this);
    v->SetKind(sbVertical);
    v->SetBounds(x, 30, GetSystemMetrics(SM_CXVSCROLL), 250);
    v->LookAndFeel()->SetKind(b.kind);
    v->LookAndFeel()->SetNativeStyle(b.native);
    v->SetScrollParams(0, 100, 0, b.position);
    x += 50;
  }
  EndLoading();
}
