/*
 * Builds an image combo box with five kinds and an MRU editor with three entries, then opens the
 * combo's list from a timer. The timer is a retry loop: a tick that finds the list closed tries to
 * focus the combo and open it, and a tick that finds it open stops the timer and raises the popup.
 */
#include "DemoForms.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "kxImageComboBox.h"
#include "kxMRUEdit.h"

namespace {

// A 16 by 16 glyph: a coloured disc on a transparent ground.
TOwnedPtr<TBitmap> MakeGlyph(TColor AColor) {
  TOwnedPtr<TBitmap> b(Create<TBitmap>());
  b->SetWidth(16);
  b->SetHeight(16);
  // The ground must be the same colour that the constructor passes to AddMasked as the mask, or it
  // would show as a coloured square.
  b->Canvas()->Brush()->SetColor(clFuchsia);
  b->Canvas()->FillRect(TRect(0, 0, 16, 16));
  b->Canvas()->Brush()->SetColor(AColor);
  b->Canvas()->Pen()->SetColor(clBlack);
  // The disc stops a pixel short of each edge, so a rim of the mask colour remains around it.
  b->Canvas()->Ellipse(1, 1, 15, 15);
  return b;
}

}  // namespace

TImageComboForm::TImageComboForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("ImageComboForm");
  SetBounds(20, 20, 420, 300);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();

  auto* images = Create<TImageList>(this);
  // Matches the 16 by 16 bitmaps that MakeGlyph returns; change both sizes together.
  images->SetSize(16, 16);
  for (TColor color : {clRed, clLime, clBlue, clYellow, clGray})
    images->AddMasked(MakeGlyph(color).get(), clFuchsia);

  auto* kindLabel = Create<TLabel>(this);
  kindLabel->SetParent(this);
  kindLabel->SetBounds(16, 23, 80, 16);
  kindLabel->SetCaption("Kind");
  combo_ = Create<TkxImageComboBox>(this);
  combo_->SetParent(this);
  combo_->SetBounds(100, 20, 220, 22);
  TkxImageComboBoxProperties* props = combo_->Properties();
  props->SetImages(images);
  const char* kinds[] = {"Bank account", "E-mail", "Web site", "Credit card", "Other"};
  for (int i = 0; i < 5; ++i) {
    TkxImageComboBoxItem* item = props->Items()->Add();
    item->SetDescription(kinds[i]);
    // Values start at 1 while the loop index starts at 0: "Bank account" is 1 and "Other" is 5.
    item->SetValue(Variant(i + 1));
  }
  // Selects by value and not by position, so 3 is "Web site", the item at index 2.
  combo_->SetEditValue(Variant(3));

  auto* recentLabel = Create<TLabel>(this);
  recentLabel->SetParent(this);
  recentLabel->SetBounds(16, 233, 80, 16);
  recentLabel->SetCaption("Recent");
  auto* mru = Create<TkxMRUEdit>(this);
  mru->SetParent(this);
  mru->SetBounds(100, 230, 220, 22);
  mru->Properties()->SetMaxItemCount(5);
  for (const char* text : {"mail.example.org", "bank.example.com", "shop.example.net"})
    mru->AddItem(text);
  mru->SetText("mail.example.org");

  opener_ = Create<TTimer>(this);
  opener_->SetInterval(300);
  opener_->OnTimer = TNotifyEvent(this, &TImageComboForm::OpenPopup);
}

void TImageComboForm::OpenPopup(TObject*) {
  // Tried again until the form shows and the list is open.
  if (combo_->DroppedDown()) {
    opener_->SetEnabled(false);
    // Without a window manager the popup can stack below the form: raise it.
    if (combo_->PopupWindow()->HandleAllocated())
      SetWindowPos(combo_->PopupWindow()->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  // The timer is still running here, so the next tick tries again 300 ms later.
  if (!combo_->CanFocus()) return;
  combo_->SetFocus();
  // The timer is not stopped yet; the next tick checks that the list really is open and ends the
  // loop there.
  combo_->SetDroppedDown(true);
}
