// The image editor: its value, clipboard, context menu, keys, files and scrolling.
#include <gtest/gtest.h>

#include "../framework/ScratchFolder.h"
#include "Clipbrd.h"
#include "ImageFixture.h"
#include "UIService.h"
#include "Variants.h"

using namespace image_fixture;

namespace {

// Records where the context menu would open instead of showing it.
class TRecordingImage : public TkxImage {
  // The using declarations below make the key handlers public, so a test can call them directly
  // without sending window messages.
  KL_CLASS(TRecordingImage, TkxImage)
 public:
  using TkxImage::KeyDown;
  using TkxImage::KeyPress;
  using TkxImage::TkxImage;
  // One entry per call, in order and in screen coordinates, as the comparisons with ClientToScreen
  // show.
  std::vector<TPoint> popups;

 protected:
  // The inherited method is not called: a real popup menu would hold the test until somebody
  // closed it.
  void PopupContextMenu(int X, int Y) override { popups.emplace_back(X, Y); }
};

class ImageEditTest : public ImageTest {
 protected:
  // The form is shown and the window handle created before the image is returned, so that messages
  // and client coordinates work at once.
  TRecordingImage* NewImage() {
    auto* image = Make<TRecordingImage>();
    image->SetLeft(10);
    image->SetTop(10);
    ShowOnTop(form);
    image->HandleNeeded();
    return image;
  }
  // Replaces what the system clipboard held. The temporary bitmap lives until the end of the
  // statement, long enough for Assign.
  static void PutBitmapOnClipboard(int W, int H) { Clipboard()->Assign(MakeBitmap(W, H).get()); }
};

}  // namespace

TEST_F(ImageEditTest, StartsEmptyAt140By100) {
  TRecordingImage* image = NewImage();
  EXPECT_EQ(image->Width(), 140);
  EXPECT_EQ(image->Height(), 100);
  EXPECT_FALSE(image->AutoSize());
  EXPECT_TRUE(image->IsPictureEmpty());
  EXPECT_TRUE(image->EditValue().IsNull());
  EXPECT_TRUE(image->CanAutoWidth());
}

TEST_F(ImageEditTest, EditValueRoundTripsThroughThePicture) {
  TRecordingImage* image = NewImage();
  const AnsiString bmp = BitmapFile(30, 20);
  // The value goes in with a header made from the size of the file and comes out as the bare file
  // bytes, so the header is not part of what is read back.
  image->SetEditValue(Variant(ValueHeader(static_cast<uint32_t>(bmp.size())) + bmp));
  EXPECT_EQ(image->Picture()->Width(), 30);
  // A value set by code does not count as a change by the user.
  EXPECT_FALSE(image->Modified());
  EXPECT_EQ(image->EditValue().AsString(), bmp);
  // A number is no picture: it empties the editor instead of raising an error, and the value reads
  // back as Null.
  image->SetEditValue(Variant(7));
  EXPECT_TRUE(image->IsPictureEmpty());
  EXPECT_TRUE(image->EditValue().IsNull());
}

TEST_F(ImageEditTest, PastedBitmapIsStoredAsJpegWithThatClass) {
  TRecordingImage* image = NewImage();
  // The class has to be set before the paste, because it decides what the bitmap from the
  // clipboard is turned into.
  image->Properties()->SetGraphicClassName("TJPEGImage");
  PutBitmapOnClipboard(24, 18);
  ASSERT_TRUE(image->IsMenuCommandEnabled(lmiPaste));
  image->ExecuteMenuCommand(lmiPaste);
  const Variant value = image->EditValue();
  ASSERT_EQ(VarType(value), varString);
  const AnsiString bytes = value.AsString();
  ASSERT_GE(bytes.size(), 2u);
  // FF D8 is the marker that starts a JPEG stream. The size is asserted first so that reading two
  // bytes stays in range.
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);
  TPicture decoded;
  LoadPictureFromValue(&decoded, &TJPEGImage::StaticClass(), value);
  // Only the size is compared, since JPEG compression may change the pixels.
  EXPECT_EQ(decoded.Width(), 24);
  EXPECT_EQ(decoded.Height(), 18);
  EXPECT_TRUE(image->ModifiedAfterEnter());
}

TEST_F(ImageEditTest, PastedBitmapStaysABitmapByDefault) {
  TRecordingImage* image = NewImage();
  PutBitmapOnClipboard(12, 9);
  image->ExecuteMenuCommand(lmiPaste);
  ASSERT_FALSE(image->IsPictureEmpty());
  EXPECT_TRUE(image->Picture()->Graphic()->InheritsFrom(&TBitmap::StaticClass()));
  // A Windows bitmap file starts with the letters BM.
  EXPECT_EQ(image->EditValue().AsString().substr(0, 2), "BM");
}

TEST_F(ImageEditTest, IconClassDisablesCutCopyAndNeverPastes) {
  TRecordingImage* image = NewImage();
  image->Properties()->SetGraphicClassName("TIcon");
  image->SetEditValue(Variant(IconFile()));
  ASSERT_FALSE(image->IsPictureEmpty());
  // With a bitmap at hand, Paste is disabled because of the icon class and not because the
  // clipboard is empty.
  PutBitmapOnClipboard(8, 8);
  EXPECT_FALSE(image->IsMenuCommandEnabled(lmiCut));
  EXPECT_FALSE(image->IsMenuCommandEnabled(lmiCopy));
  EXPECT_FALSE(image->IsMenuCommandEnabled(lmiPaste));
  EXPECT_TRUE(image->IsMenuCommandEnabled(lmiDelete));
  EXPECT_TRUE(image->IsMenuCommandEnabled(lmiSave));
  EXPECT_FALSE(image->CanPasteFromClipboard());
  // Through the keys too nothing is pasted.
  WORD key = VK_INSERT;
  // Shift+Insert is the paste key. Had it worked, the graphic would no longer be a TIcon.
  image->KeyDown(key, TShiftState{ssShift});
  EXPECT_TRUE(image->Picture()->Graphic()->InheritsFrom(&TIcon::StaticClass()));
}

TEST_F(ImageEditTest, MenuItemsFollowTheStateAndTheLayout) {
  TRecordingImage* image = NewImage();
  // Paste follows the clipboard, so it must be empty for Paste to be expected disabled below.
  Clipboard()->Clear();
  bool handled = false;
  image->DoContextPopup(TPoint(5, 6), handled);
  ASSERT_TRUE(handled);
  TPopupMenu* menu = image->ContextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Items()->Count(), 9);
  const char* captions[] = {"Cu&t", "&Copy",    "&Paste",      "&Delete",
                            "-",    "&Load...", "Save &As...", "-"};
  // The loop stops before the ninth item, the custom one, whose caption is set and checked further
  // down.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(menu->Items()->Items(i)->Caption(), captions[i]);
  // Empty picture: only Load works; Custom and its separator are hidden.
  const bool enabled[] = {false, false, false, false, true, true, false, true, true};
  // Only the six commands are checked. The entries of the table for the separators, 4 and 7, and
  // for Custom, 8, are not read.
  for (int i : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(menu->Items()->Items(i)->Enabled(), enabled[i]) << i;
  EXPECT_FALSE(menu->Items()->Items(7)->Visible());
  EXPECT_FALSE(menu->Items()->Items(8)->Visible());

  image->SetEditValue(Variant(BitmapFile(4, 4)));
  // Only Copy and Custom remain, so the first separator is hidden along with Cut, and the one
  // before Custom appears.
  image->Properties()->PopupMenuLayout()->SetMenuItems({lmiCopy, lmiCustom});
  image->Properties()->PopupMenuLayout()->SetCustomMenuItemCaption("Mine");
  // Read-only rules out the commands that change the picture: Cut and Delete are off although
  // there is one now, while Copy stays enabled.
  image->Properties()->SetReadOnly(true);
  image->DoContextPopup(TPoint(5, 6), handled);
  EXPECT_FALSE(menu->Items()->Items(0)->Visible());
  EXPECT_TRUE(menu->Items()->Items(1)->Enabled());
  EXPECT_FALSE(menu->Items()->Items(4)->Visible());
  EXPECT_TRUE(menu->Items()->Items(7)->Visible());
  EXPECT_EQ(menu->Items()->Items(8)->Caption(), "Mine");
  EXPECT_FALSE(image->IsMenuCommandEnabled(lmiCut));
  EXPECT_FALSE(image->IsMenuCommandEnabled(lmiDelete));

  int customClicks = 0;
  // The event needs an object and a method, and this local type supplies both. The counter must
  // outlive the Click below, as the event points to it.
  struct TCounter : TObject {
    int* n;
    void Click(TObject*) { ++*n; }
  } counter;
  counter.n = &customClicks;
  image->Properties()->OnCustomClick = TNotifyEvent(&counter, &TCounter::Click);
  menu->Items()->Items(8)->Click();
  EXPECT_EQ(customClicks, 1);
}

TEST_F(ImageEditTest, KeyboardMenuOpensTenPixelsIntoTheClientArea) {
  TRecordingImage* image = NewImage();
  // Windows sends -1 as the position when the menu is asked for by keyboard, where there is no
  // mouse point to use.
  image->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(image->Handle()),
                 static_cast<LPARAM>(-1));
  ASSERT_EQ(image->popups.size(), 1u);
  EXPECT_EQ(image->popups[0], image->ClientToScreen(TPoint(10, 10)));
  // A mouse point is kept.
  const TPoint at = image->ClientToScreen(TPoint(30, 40));
  image->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(image->Handle()), MAKELPARAM(at.X, at.Y));
  ASSERT_EQ(image->popups.size(), 2u);
  EXPECT_EQ(image->popups[1], at);
  // No menu items: the editor's own menu is not shown.
  image->Properties()->PopupMenuLayout()->SetMenuItems({});
  image->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(image->Handle()),
                 static_cast<LPARAM>(-1));
  EXPECT_EQ(image->popups.size(), 2u);
}

TEST_F(ImageEditTest, KeysCopyCutAndPaste) {
  TRecordingImage* image = NewImage();
  image->SetEditValue(Variant(BitmapFile(10, 10)));
  Clipboard()->Clear();
  // Ctrl with a letter arrives as its place in the alphabet: C is 3 and V, below, is 22.
  char ctrlC = 3;
  image->KeyPress(ctrlC);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  WORD key = VK_DELETE;
  // Shift+Delete cuts, so the picture leaves the editor but can be pasted back from the clipboard.
  image->KeyDown(key, TShiftState{ssShift});
  EXPECT_TRUE(image->IsPictureEmpty());
  char ctrlV = 22;
  image->KeyPress(ctrlV);
  EXPECT_EQ(image->Picture()->Width(), 10);
}

TEST_F(ImageEditTest, ScrollsALargePictureByEightPixelsALine) {
  TRecordingImage* image = NewImage();
  // Without centring the picture starts at the top left corner, which the last check relies on.
  image->Properties()->SetCenter(false);
  image->SetEditValue(Variant(BitmapFile(400, 300)));
  Pump();
  const TRect client = image->ViewInfo()->ClientRect;
  ASSERT_GT(client.Width(), 0);
  ASSERT_TRUE(image->IsVScrollBarVisible());
  ASSERT_TRUE(image->IsHScrollBarVisible());
  // ScrollContent writes the new position back here. The steps give 8 and 16 down, then 8 to the
  // right, where scLineDown means right on the horizontal bar, and at last one line up, from 16 to
  // 8.
  int pos = 0;
  image->ScrollContent(sbVertical, scLineDown, pos);
  EXPECT_EQ(pos, 8);
  image->ScrollContent(sbVertical, scLineDown, pos);
  EXPECT_EQ(image->ScrollOffset(), TPoint(0, 16));
  image->ScrollContent(sbHorizontal, scLineDown, pos);
  EXPECT_EQ(image->ScrollOffset(), TPoint(8, 16));
  image->ScrollContent(sbVertical, scLineUp, pos);
  EXPECT_EQ(image->ScrollOffset(), TPoint(8, 8));
  // A position past the end stops at picture size less the page.
  const int limit = 300 - image->ViewInfo()->ClientRect.Height();
  pos = 10000;
  // For scTrack the position passed in is the wanted one, and 10000 has to be cut down to the
  // limit.
  image->ScrollContent(sbVertical, scTrack, pos);
  EXPECT_EQ(image->ScrollOffset().Y, limit);
  // The picture moves with the offset.
  auto* vi = static_cast<TkxImageViewInfo*>(image->ViewInfo());
  EXPECT_EQ(vi->PictureRect().Top, vi->ClientRect.Top - limit);
}

TEST_F(ImageEditTest, StretchKeepsTheAspectAndCentres) {
  TRecordingImage* image = NewImage();
  image->Properties()->SetStretch(true);
  image->SetEditValue(Variant(BitmapFile(400, 100)));
  Pump();
  auto* vi = static_cast<TkxImageViewInfo*>(image->ViewInfo());
  const TRect c = vi->ClientRect;
  const TRect r = vi->PictureRect();
  EXPECT_EQ(r.Width(), c.Width());
  // The picture is 400 by 100, four times as wide as high, so filling the width leaves a quarter
  // of it as height. What remains of the client height is split evenly above and below.
  EXPECT_EQ(r.Height(), c.Width() / 4);
  EXPECT_EQ(r.Top - c.Top, (c.Height() - r.Height()) / 2);
  EXPECT_FALSE(image->IsVScrollBarVisible());
}

TEST_F(ImageEditTest, LoadsAndSavesThroughThePictureDialogs) {
  ScratchFolder folder;
  const AnsiString in = folder.Path() + "\\in.bmp";
  const AnsiString out = folder.Path() + "\\out.bmp";
  {
    // The inner block frees this bitmap before the editor loads the file.
    TOwnedPtr<TBitmap> b = MakeBitmap(13, 11);
    b->SaveToFile(in);
  }
  TScriptedUIService script;
  // The scripted service answers the file dialogs, so none waits for a user. It is a local object,
  // so the previous service must be back in place before the test returns.
  TUIService* previous = SetUIService(&script);
  TRecordingImage* image = NewImage();
  script.Answer(TScriptedUIService::ukFile, 1, in);
  image->ExecuteMenuCommand(lmiLoad);
  EXPECT_EQ(image->Picture()->Width(), 13);
  EXPECT_TRUE(image->ModifiedAfterEnter());
  script.Answer(TScriptedUIService::ukFile, 1, out);
  image->ExecuteMenuCommand(lmiSave);
  // Restored before the ASSERT below, which may leave the test early and would otherwise leave the
  // program with a pointer to the dead script.
  SetUIService(previous);
  ASSERT_EQ(script.RequestsOf(TScriptedUIService::ukFile).size(), 2u);
  TPicture back;
  back.LoadFromFile(out);
  EXPECT_EQ(back.Height(), 11);
  // A read-only editor does not ask.
  image->Properties()->SetReadOnly(true);
  // The script is put back only to count requests: the total has to stay at the two made by the
  // load and the save.
  SetUIService(&script);
  image->ExecuteMenuCommand(lmiLoad);
  SetUIService(previous);
  EXPECT_EQ(script.RequestsOf(TScriptedUIService::ukFile).size(), 2u);
}

TEST_F(ImageEditTest, RegisteredAsAnImageEditor) {
  TkxRegisteredClasses* reg = GetRegisteredEditProperties();
  bool found = false;
  for (int i = 0; i < reg->Count(); ++i)
    if (reg->Items(i) == &TkxImageProperties::StaticClass()) {
      found = true;
      EXPECT_EQ(reg->Descriptions(i), "Image|Represents an image editor");
    }
  EXPECT_TRUE(found);
  ASSERT_NE(GetImageMenuImages(), nullptr);
  // Six matches the menu's nine items less the two separators and Custom.
  EXPECT_EQ(GetImageMenuImages()->Count(), 6);
  EXPECT_EQ(GetImageMenuImages()->Width(), 16);
}
