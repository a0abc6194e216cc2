/*
 * Shows an image editor with a picture drawn in code, a button editor holding a path, and a blob
 * editor set up as a memo whose popup opens by itself. The constructor builds them all; the blob
 * editor and the timer are kept in members because the timer's handler uses them after the
 * constructor has returned.
 */
#include "Bitmaps.h"
#include "DemoForms.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxImage.h"

namespace {

// A small picture drawn in code: sky, ground and a sun, so the image editor
// has something of its own to show.
TOwnedPtr<TBitmap> MakeLandscape(int W, int H) {
  TOwnedPtr<TBitmap> b(Create<TBitmap>());
  b->SetWidth(W);
  b->SetHeight(H);
  TCanvas* c = b->Canvas();
  // A TColor holds blue in its high byte, then green, then red, so 0xE0B070 is a light blue and
  // 0x00D0FF below a yellow.
  c->Brush()->SetColor(TColor(0xE0B070));
  c->FillRect(TRect(0, 0, W, H * 2 / 3));
  c->Brush()->SetColor(TColor(0x40A040));
  // Both rectangles use the same H * 2 / 3, so sky and ground meet without a gap; at a height of
  // 120 the ground starts at 80.
  c->FillRect(TRect(0, H * 2 / 3, W, H));
  c->Brush()->SetColor(TColor(0x00D0FF));
  c->Pen()->SetColor(TColor(0x0090C0));
  // For 160 by 120 the sun's box runs from (106, 15) to (146, 55), a square of H / 3 = 40.
  c->Ellipse(W * 2 / 3, H / 8, W * 2 / 3 + H / 3, H / 8 + H / 3);
  return b;
}

}  // namespace

TImageBlobForm::TImageBlobForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("ImageBlobForm");
  SetBounds(20, 20, 520, 240);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();

  auto* image = Create<TkxImage>(this);
  image->SetParent(this);
  image->SetBounds(16, 16, 160, 120);
  image->Properties()->SetStretch(true);
  // The temporary owner keeps the bitmap until this statement ends, which covers the whole of
  // Assign.
  image->Picture()->Assign(MakeLandscape(160, 120).get());

  auto* label = Create<TLabel>(this);
  label->SetParent(this);
  label->SetBounds(200, 19, 90, 16);
  label->SetCaption("Key file");
  auto* button = Create<TkxButtonEdit>(this);
  button->SetParent(this);
  button->SetBounds(290, 16, 200, 21);
  button->SetText("C:\\Keys\\vault.key");

  label = Create<TLabel>(this);
  label->SetParent(this);
  label->SetBounds(200, 51, 90, 16);
  label->SetCaption("Notes");
  blob_ = Create<TkxBlobEdit>(this);
  blob_->SetParent(this);
  blob_->SetBounds(290, 48, 200, 21);
  blob_->Properties()->SetBlobEditKind(bekMemo);
  blob_->Properties()->SetBlobPaintStyle(bpsText);
  blob_->SetEditValue(Variant("Recovery codes are in the safe.\r\nRenew the key file in May."));

  opener_ = Create<TTimer>(this);
  opener_->SetInterval(300);
  opener_->OnTimer = TNotifyEvent(this, &TImageBlobForm::OpenPopup);
}

void TImageBlobForm::OpenPopup(TObject*) {
  // Stopped before the popup opens, so later ticks do not open it again.
  opener_->SetEnabled(false);
  if (blob_->CanFocus()) blob_->SetFocus();
  blob_->DropDown();
}
