/*
 * Builds the toolbar at fixed pixel places and forwards the mouse events of its buttons to the
 * skin routines. Make creates the panel, then the pictures and captions, wires the buttons and
 * ends with Resize, which keeps Exit at the right edge. Pictures and captions are owned by the
 * form but shown on the panel, and Resize finds a caption through the form by its name. What a
 * click does is not set here.
 */
#include "PictureToolbar.h"

#include "Skins.h"

namespace {

constexpr int buttonSize = 36;
constexpr int bannerWidth = 78;
constexpr int bannerHeight = 16;
constexpr int saveSize = 24;

}  // namespace

// The form owns the bar and frees it with its other components; the pointer returned is for use
// only.
TPictureToolbar* TPictureToolbar::Make(TWinControl* Form) {
  TPictureToolbar* bar = Create<TPictureToolbar>(Form);
  bar->SetName("pnlToolbar");
  bar->SetCaption("");
  bar->SetBevelOuter(bvNone);
  bar->SetColor(clWhite);
  bar->SetHeight(58);
  bar->SetAlign(alTop);
  bar->SetParent(Form);
  // 16 + 2 = 18, so the buttons under a banner start at 20 and end at 56, just inside the bar's
  // height of 58.
  const int below = bannerHeight + 2;  // the buttons under a banner
  bar->TbFileOpen = bar->MakeImage("TbFileOpen", 4, 2, buttonSize, buttonSize);
  bar->MakeCaption(bar->TbFileOpen, "Open");
  bar->TBGenerate = bar->MakeImage("TBGenerate", 46, 2, buttonSize, buttonSize);
  bar->MakeCaption(bar->TBGenerate, "Generate");
  bar->tbGroupsBanner = bar->MakeImage("tbGroupsBanner", 90, 2, bannerWidth, bannerHeight);
  bar->TBGroupsAdd = bar->MakeImage("TBGroupsAdd", 92, 2 + below, buttonSize, buttonSize);
  bar->TBGroupsEdit = bar->MakeImage("TBGroupsEdit", 130, 2 + below, buttonSize, buttonSize);
  bar->TBOptions = bar->MakeImage("TBOptions", 176, 2, buttonSize, buttonSize);
  bar->MakeCaption(bar->TBOptions, "Options");
  bar->TBReport = bar->MakeImage("TBReport", 218, 2, buttonSize, buttonSize);
  bar->MakeCaption(bar->TBReport, "Reports");
  bar->TBLog = bar->MakeImage("TBLog", 260, 2, buttonSize, buttonSize);
  bar->MakeCaption(bar->TBLog, "Log");
  bar->TBFind = bar->MakeImage("TBFind", 302, 2, buttonSize, buttonSize);
  bar->MakeCaption(bar->TBFind, "Find");
  bar->TBPasswordBanner = bar->MakeImage("TBPasswordBanner", 346, 2, bannerWidth, bannerHeight);
  bar->TBPasswordAdd = bar->MakeImage("TBPasswordAdd", 348, 2 + below, buttonSize, buttonSize);
  bar->TBPasswordDel = bar->MakeImage("TBPasswordDel", 386, 2 + below, buttonSize, buttonSize);
  // Top 26 centres the 24-pixel picture on the 36-pixel buttons beside it: 26 + 12 and 20 + 18 are
  // both 38.
  bar->TBSave = bar->MakeImage("TBSave", 434, 2 + below + 6, saveSize, saveSize);
  bar->TBSave->SetHint("Save Data");
  bar->TBSave->SetShowHint(true);
  bar->TBExit = bar->MakeImage("TBExit", bar->Width() - buttonSize - 6, 2, buttonSize, buttonSize);
  bar->MakeCaption(bar->TBExit, "Exit");
  // The banners are pictures only.
  for (TMyImage* button : {bar->TbFileOpen, bar->TBGenerate, bar->TBGroupsAdd, bar->TBGroupsEdit,
                           bar->TBOptions, bar->TBReport, bar->TBLog, bar->TBFind,
                           bar->TBPasswordAdd, bar->TBPasswordDel, bar->TBSave, bar->TBExit})
    bar->WireButton(button);
  // Places Exit and its caption once more, now that both exist.
  bar->Resize();
  return bar;
}

TMyImage* TPictureToolbar::MakeImage(const char* Name, int Left, int Top, int Width, int Height) {
  TMyImage* image = Create<TMyImage>(Owner());
  image->SetName(Name);
  image->SetBounds(Left, Top, Width, Height);
  image->SetCenter(true);
  image->SetParent(this);
  return image;
}

void TPictureToolbar::MakeCaption(TMyImage* Button, const char* Caption) {
  TLabel* label = Create<TLabel>(Owner());
  // Resize looks for lblTBExit, so the prefix here and the name there must change together.
  label->SetName(AnsiString("lbl") + Button->Name());
  label->SetCaption(Caption);
  label->SetAutoSize(false);
  label->SetAlignment(taCenter);
  label->SetTransparent(true);
  // Four pixels wider on each side than the button: the 36-pixel button at 46 gets a 44-pixel
  // label at 42.
  label->SetBounds(Button->Left() - 4, Button->Top() + Button->Height() + 1, Button->Width() + 8,
                   14);
  label->SetParent(this);
}

void TPictureToolbar::WireButton(TMyImage* Button) {
  Button->OnMouseEnter = TNotifyEvent(this, &TPictureToolbar::ImageMouseEnter);
  Button->OnMouseLeave = TNotifyEvent(this, &TPictureToolbar::ImageMouseLeave);
  Button->OnMouseDown = TMouseEvent(this, &TPictureToolbar::ImageMouseDown);
  Button->OnMouseUp = TMouseEvent(this, &TPictureToolbar::ImageMouseUp);
}

void TPictureToolbar::Resize() {
  inherited::Resize();
  // Exit keeps to the right edge, with its caption.
  if (!TBExit) return;
  // TBExit is null until Make reaches it, so a resize during the building has already returned.
  int left = Width() - buttonSize - 6;
  TBExit->SetLeft(left);
  // The caption is made after its button and may not be there yet; the 4 repeats the overhang from
  // MakeCaption.
  if (auto* label = dynamic_cast<TControl*>(Owner()->FindComponent("lblTBExit")))
    label->SetLeft(left - 4);
}

void TPictureToolbar::ImageMouseEnter(TObject* Sender) {
  PictureButtonMouseEnter(Owner(), static_cast<TControl*>(Sender));
}

void TPictureToolbar::ImageMouseLeave(TObject* Sender) {
  PictureButtonMouseLeave(Owner(), static_cast<TControl*>(Sender));
}

void TPictureToolbar::ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  if (Button == mbLeft) ImageButtonMouseDown(static_cast<TControl*>(Sender));
}

void TPictureToolbar::ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  if (Button == mbLeft) ImageButtonMouseUp(static_cast<TControl*>(Sender));
}
