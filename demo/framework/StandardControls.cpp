/*
 * Builds a form holding a sample of the framework's standard controls and paints the parts that
 * are owner-drawn. The constructor sets up a status bar, a left panel, a splitter and a right
 * panel that takes the remaining space, then fills the panels mostly through one placement helper.
 * A single bitmap made in memory feeds three image controls. Painting comes back later through
 * events: the colour list and one status panel call the form's handlers, which share a colour
 * table, while the coloured button handles its own draw message.
 */
#include <memory>

#include "CheckLst.h"
#include "ComCtrls.h"
#include "DemoForms.h"
#include "ExtCtrls.h"
#include "Grids.h"
#include "StdCtrls.h"

namespace {

// A push button that draws itself: a coloured face with its caption.
class TColourButton : public TButton {
  KL_CLASS(TColourButton, TButton)
 public:
  using TButton::TButton;

 protected:
  // The type bits of a button style hold one kind, not separate flags, so the old kind is masked
  // out before the owner-draw kind goes in. Without that style Windows would paint the button
  // itself and send no draw request for CNDrawItem to answer.
  void CreateParams(TCreateParams& Params) override {
    TButton::CreateParams(Params);
    Params.Style = (Params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
  }
  // Paints from the back to the front: face, edge, caption, then the focus mark. The state bits in
  // the draw structure decide between a sunken and a raised edge, so a press shows only because
  // Windows asks for a new drawing.
  void CNDrawItem(TWMDrawItem& Message) override {
    DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
    RECT r = dis->rcItem;
    bool pressed = dis->itemState & ODS_SELECTED;
    HBRUSH face = CreateSolidBrush(RGB(70, 130, 180));
    FillRect(dis->hDC, &r, face);
    // The brush was never selected into the device context, so it can be deleted as soon as the
    // fill is done.
    DeleteObject(face);
    DrawEdge(dis->hDC, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    AnsiString text = Caption();
    SetBkMode(dis->hDC, TRANSPARENT);
    ::SetTextColor(dis->hDC, RGB(255, 255, 255));
    // The previous font is kept and selected back after the text, because the device context
    // belongs to the sender of the message and must be returned as it came.
    HGDIOBJ old = SelectObject(dis->hDC, Font()->Handle());
    DrawTextA(dis->hDC, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dis->hDC, old);
    if (dis->itemState & ODS_FOCUS) {
      InflateRect(&r, -4, -4);
      DrawFocusRect(dis->hDC, &r);
    }
    // A nonzero result tells Windows that the item has been drawn.
    Message.Result = 1;
  }
};

// The two tables are read by the same index, so a colour and its name must stay at the same
// position. DrawColourItem wraps its index at 6, and DrawStatusPanel takes the first four colours.
const TColor kSwatches[] = {clRed, clGreen, clBlue, clOlive, clPurple, clTeal};
const char* const kColourNames[] = {"Red", "Green", "Blue", "Olive", "Purple", "Teal"};

// Owner and parent are separate on purpose: the calls below pass the form as owner, and as parent
// the panel, group box or tab sheet in which the control appears. The position is relative to that
// parent.
template <class T>
T* Place(TComponent* Owner, TWinControl* Parent, int X, int Y, int W, int H) {
  T* c = Create<T>(Owner);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

// A small picture drawn in code: a sunset of bands with a lime corner for
// the transparent colour.
std::unique_ptr<TBitmap> MakePicture() {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(48, 48);
  TCanvas* c = b->Canvas();
  // Six bands of 8 pixels fill the 48-pixel height. Green falls by 30 and blue rises by 20 per
  // band, from RGB(255, 200, 40) at the top to RGB(255, 50, 140) at the bottom.
  for (int i = 0; i < 6; ++i) {
    c->Brush()->SetColor(static_cast<TColor>(RGB(255, 200 - i * 30, 40 + i * 20)));
    c->FillRect(TRect(0, i * 8, 48, i * 8 + 8));
  }
  c->Brush()->SetColor(clYellow);
  c->Pen()->SetColor(clMaroon);
  c->Ellipse(14, 14, 34, 34);
  return b;
}

}  // namespace

TStandardControlsForm::TStandardControlsForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("StandardControlsForm");
  SetBounds(20, 20, 900, 640);
  SetPosition(poDesigned);

  // --- status bar: a text, an owner-drawn swatch, a note
  auto* status = Create<TStatusBar>(this);
  status->SetParent(this);
  status->Panels()->Add()->SetText("Ready");
  status->Panels()->Items(0)->SetWidth(120);
  TStatusPanel* swatch = status->Panels()->Add();
  // DrawStatusPanel ignores which panel it is called for, so a second owner-drawn panel would get
  // the same swatches.
  swatch->SetStyle(psOwnerDraw);
  swatch->SetWidth(90);
  TStatusPanel* note = status->Panels()->Add();
  note->SetText("Every standard control");
  note->SetAlignment(taCenter);
  status->OnDrawPanel = TDrawPanelEvent(this, &TStandardControlsForm::DrawStatusPanel);

  // --- left: edits, memo and rich edit on a raised panel
  auto* left = Create<TPanel>(this);
  left->SetParent(this);
  left->SetAlign(alLeft);
  left->SetWidth(270);
  left->SetBevelOuter(bvRaised);
  left->SetBevelInner(bvLowered);
  left->SetBorderWidth(2);

  auto* editLabel = Place<TLabel>(this, left, 10, 10, 100, 15);
  editLabel->SetCaption("&Edit (right-aligned):");
  auto* edit = Place<TEdit>(this, left, 10, 28, 248, 21);
  edit->SetAlignment(taRightJustify);
  edit->SetText("12,345.67");
  // A label cannot take the focus, so its Alt+E shortcut is passed on to the edit linked here.
  editLabel->SetFocusControl(edit);
  auto* password = Place<TEdit>(this, left, 10, 54, 248, 21);
  password->SetPasswordChar('*');
  password->SetText("secret");

  Place<TLabel>(this, left, 10, 84, 100, 15)->SetCaption("Memo:");
  auto* memo = Place<TMemo>(this, left, 10, 102, 248, 110);
  memo->SetScrollBars(ssVertical);
  memo->Lines()->Add("A memo keeps its lines in the window's text.");
  memo->Lines()->Add("Second line");
  memo->Lines()->Add("Third line, long enough to wrap at the memo's right edge.");

  Place<TLabel>(this, left, 10, 220, 100, 15)->SetCaption("Rich edit:");
  auto* rich = Place<TRichEdit>(this, left, 10, 238, 248, 110);
  rich->SetScrollBars(ssVertical);
  rich->SetText("Rich text: bold, red and plain.\r\nA second paragraph.");
  // The attributes apply to the current selection, so each range is selected first. Counting from
  // 0, "bold" starts at 11 and has 4 characters, and "red" starts at 17 and has 3; a change to the
  // text must move these numbers too.
  rich->SetSelStart(11);
  rich->SetSelLength(4);
  rich->SelAttributes()->SetStyle(TFontStyles{fsBold});
  rich->SetSelStart(17);
  rich->SetSelLength(3);
  rich->SelAttributes()->SetColor(clRed);
  rich->SetSelStart(0);

  auto* wrap = Place<TLabel>(this, left, 10, 358, 248, 15);
  wrap->SetWordWrap(true);
  wrap->SetCaption(
      "A label that wraps its words at its width and takes the height its lines need.");
  auto* centred = Place<TLabel>(this, left, 10, 400, 248, 18);
  // With automatic sizing the label would shrink to its text, leaving no width to centre in.
  centred->SetAutoSize(false);
  centred->SetAlignment(taCenter);
  centred->SetColor(clInfoBk);
  centred->SetCaption("Centred, opaque label");

  // --- the splitter between the left panel and the rest
  auto* splitter = Create<TSplitter>(this);
  splitter->SetParent(this);
  // Placed just past the 270-wide left panel before it is aligned, so that it docks to the right
  // of that panel and not at the form's edge.
  splitter->SetLeft(271);
  splitter->SetAlign(alLeft);
  splitter->SetMinSize(150);

  // --- right: everything else
  auto* right = Create<TPanel>(this);
  right->SetParent(this);
  right->SetAlign(alClient);
  right->SetBevelOuter(bvNone);

  auto* group = Place<TGroupBox>(this, right, 8, 6, 200, 128);
  group->SetCaption("&Options");
  auto* check = Place<TCheckBox>(this, group, 10, 20, 180, 17);
  check->SetCaption("Checked check box");
  check->SetChecked(true);
  auto* grayed = Place<TCheckBox>(this, group, 10, 40, 180, 17);
  grayed->SetAllowGrayed(true);
  grayed->SetCaption("Grayed check box");
  grayed->SetState(cbGrayed);
  Place<TCheckBox>(this, group, 10, 60, 180, 17)->SetCaption("Unchecked check box");
  // Both radio buttons have the group box as parent, which makes them one set: checking one clears
  // the other.
  auto* radio1 = Place<TRadioButton>(this, group, 10, 82, 180, 17);
  radio1->SetCaption("Radio button, checked");
  radio1->SetChecked(true);
  Place<TRadioButton>(this, group, 10, 102, 180, 17)->SetCaption("Radio button");

  auto* ok = Place<TButton>(this, right, 216, 12, 90, 25);
  ok->SetCaption("Default");
  ok->SetDefault(true);
  Place<TButton>(this, right, 216, 42, 90, 25)->SetCaption("Push button");
  Place<TColourButton>(this, right, 216, 72, 90, 25)->SetCaption("Owner drawn");

  auto* raised = Place<TPanel>(this, right, 216, 104, 44, 30);
  raised->SetCaption("Up");
  auto* lowered = Place<TPanel>(this, right, 264, 104, 44, 30);
  lowered->SetBevelOuter(bvLowered);
  lowered->SetCaption("Down");

  auto* colours = Place<TListBox>(this, right, 318, 10, 130, 124);
  colours->SetStyle(lbOwnerDrawFixed);
  colours->SetItemHeight(19);
  // The names are still needed although the list is owner-drawn, because DrawColourItem reads its
  // text from the items.
  for (const char* name : kColourNames) colours->Items()->Add(name);
  colours->SetItemIndex(2);
  colours->OnDrawItem = TDrawItemEvent(this, &TStandardControlsForm::DrawColourItem);

  auto* checks = Place<TCheckListBox>(this, right, 456, 10, 130, 124);
  for (const char* s : {"Title", "User name", "Password", "URL", "Notes"}) checks->Items()->Add(s);
  checks->SetChecked(0, true);
  checks->SetChecked(2, true);
  checks->SetAllowGrayed(true);
  checks->SetState(3, cbGrayed);

  auto* combo = Place<TComboBox>(this, right, 8, 144, 150, 21);
  for (const char* s : {"Drop-down", "Second item", "Third item"}) combo->Items()->Add(s);
  // This text is not one of the items, which the editable style allows; the drop-down list beside
  // it can only show an item, so it is given an index instead.
  combo->SetText("Editable combo");
  auto* list = Place<TComboBox>(this, right, 166, 144, 150, 21);
  list->SetStyle(csDropDownList);
  for (const char* s : {"Drop-down list", "Second item"}) list->Items()->Add(s);
  list->SetItemIndex(0);
  auto* plain = Place<TListBox>(this, right, 324, 144, 262, 60);
  plain->SetColumns(2);
  for (const char* s : {"Standard", "list box", "in two", "columns", "of items", "sorted"})
    plain->Items()->Add(s);
  plain->SetSelected(1, true);

  auto* shape = Place<TShape>(this, right, 8, 176, 70, 28);
  shape->SetShape(stRoundRect);
  shape->Brush()->SetColor(clAqua);
  shape->Pen()->SetColor(clNavy);
  auto* circle = Place<TShape>(this, right, 86, 176, 28, 28);
  circle->SetShape(stCircle);
  circle->Brush()->SetColor(clFuchsia);
  auto* bevel = Place<TBevel>(this, right, 122, 176, 50, 28);
  bevel->SetShape(bsFrame);
  auto* line = Place<TBevel>(this, right, 180, 188, 50, 4);
  line->SetShape(bsTopLine);
  auto picture = MakePicture();
  // Stretching fits the square 48 by 48 picture into 76 by 28, so it appears flattened.
  auto* strip = Place<TImage>(this, right, 240, 176, 76, 28);
  strip->SetStretch(true);
  strip->Picture()->SetBitmap(picture.get());

  // --- pages: a grid, and the picture
  auto* pages = Place<TPageControl>(this, right, 8, 212, 578, 350);
  // Anchored on all four sides, the page control grows and shrinks with the right panel.
  pages->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  auto* gridSheet = Create<TTabSheet>(this);
  gridSheet->SetPageControl(pages);
  gridSheet->SetCaption("String grid");
  auto* pictureSheet = Create<TTabSheet>(this);
  pictureSheet->SetPageControl(pages);
  pictureSheet->SetCaption("Image");
  auto* hiddenSheet = Create<TTabSheet>(this);
  hiddenSheet->SetPageControl(pages);
  hiddenSheet->SetCaption("Hidden tab");
  hiddenSheet->SetTabVisible(false);
  pages->SetActivePage(gridSheet);

  auto* grid = Create<TStringGrid>(this);
  grid->SetParent(gridSheet);
  grid->SetAlign(alClient);
  grid->SetColCount(4);
  grid->SetRowCount(12);
  grid->SetDefaultColWidth(130);
  grid->SetDefaultRowHeight(20);
  const char* heads[] = {"", "Title", "User name", "Changed"};
  for (int c = 0; c < 4; ++c) grid->SetCells(c, 0, heads[c]);
  // Row 0 and column 0 hold the headings, so the data fills rows 1 to 11. Row 3, for instance,
  // gets "Account 3" and "user21".
  for (int r = 1; r < 12; ++r) {
    grid->SetCells(0, r, std::to_string(r));
    grid->SetCells(1, r, "Account " + std::to_string(r));
    grid->SetCells(2, r, "user" + std::to_string(r * 7));
    // The day runs from 10 to 18, so it has two digits in each row: row 8 gives 18 and row 9
    // starts again at 10.
    grid->SetCells(3, r, "2026-12-" + std::to_string(10 + r % 9));
  }

  auto* image = Place<TImage>(this, pictureSheet, 10, 10, 48, 48);
  image->Picture()->SetBitmap(picture.get());
  auto* stretched = Place<TImage>(this, pictureSheet, 70, 10, 160, 100);
  stretched->SetStretch(true);
  stretched->Picture()->SetBitmap(picture.get());

  EndLoading();
}

// Draws one row of the colour list as a framed swatch followed by its name. The cast requires a
// list box, so the handler must not be attached to another kind of control. The background is
// filled first, with the brush as it stands on entry, before the brush takes the swatch colour.
void TStandardControlsForm::DrawColourItem(TWinControl* Control, int Index, TRect Rect,
                                           TOwnerDrawState State) {
  TCanvas* c = static_cast<TListBox*>(Control)->Canvas();
  c->FillRect(Rect);
  TRect box(Rect.Left + 3, Rect.Top + 3, Rect.Left + 23, Rect.Bottom - 3);
  TColor text = c->Font()->Color();
  c->Brush()->SetColor(kSwatches[Index % 6]);
  c->Pen()->SetColor(State.Contains(odSelected) ? clHighlightText : clBlack);
  c->Rectangle(box);
  // Without a clear brush the name would be written on a background of the swatch colour.
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(text);
  c->TextOut(Rect.Left + 30, Rect.Top + 2,
             static_cast<TListBox*>(Control)->Items()->Strings(Index));
}

void TStandardControlsForm::DrawStatusPanel(TStatusBar* StatusBar, TStatusPanel* Panel,
                                            const TRect& Rect) {
  (void)Panel;
  TCanvas* c = StatusBar->Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect);
  for (int i = 0; i < 4; ++i) {
    c->Brush()->SetColor(kSwatches[i]);
    // Swatches 16 wide start every 20 pixels from 4, so the last covers 64 to 80 and fits the
    // panel's width of 90.
    int x = Rect.Left + 4 + i * 20;
    c->FillRect(TRect(x, Rect.Top + 3, x + 16, Rect.Bottom - 3));
  }
}
